// The course of mini game 18: its compiled-in area shapes and object sets,
// the course build at the end of Init, and the game's drawing (the figures,
// the scenery with its animation, the backdrop and the items).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/pedalgames/flying06/pedal_game06.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"

namespace pedal06 {

// ---------------------------------------------------------------------------
// Tables. Ground shapes 0 to 2 run from about x -105 to +102 of their area;
// vertical steps are walls. Ceiling shapes 0 and 2 are flat above the height
// limit; shape 1 dips into the flight band.

static const float Groud_area1_x[44] = {
    -105.5f, -103.8f, -98.3f, -98.3f, -90.1f, -82.6f, -71.4f, -71.4f, -60.25f, -55.7f, -47.3f, -47.3f, -38.9f,
    -31.2f, -24.6f, -24.6f, -16.35f, -10.8f, -3.45f, -3.45f, 4.2f, 9.95f, 17.6f, 17.6f, 26.3f, 33.15f, 40.7f,
    40.7f, 48.25f, 52.9f, 58.4f, 58.4f, 65.85f, 71.2f, 77.55f, 77.55f, 83.1f, 88.65f, 93.2f, 96.4f, 99.3f,
    100.6f, 101.7f, 101.95f,
};
// Pairs with Groud_area1_x by index, so an entry added to or taken from one must change in the
// other and in Groud_area_size. The rise against the run of a segment decides what a hit on it
// means in segmentHit: the first goes up 4.0 over 1.7 in x and is a wall, while the one from x
// -90.1 to -82.6 goes up 4.1 over 7.5 and is plain ground.
static const float Groud_area1_y[44] = {
    -68.45f, -64.45f, -64.3f, -56.4f, -56.4f, -52.3f, -52.3f, -45.6f, -45.6f, -49.8f, -49.8f, -58.15f,
    -58.15f, -54.4f, -54.4f, -41.25f, -41.25f, -36.9f, -36.9f, -47.7f, -47.7f, -51.35f, -51.35f, -60.2f,
    -60.2f, -55.85f, -55.85f, -44.6f, -44.6f, -39.75f, -39.75f, -50.3f, -50.3f, -53.9f, -53.9f, -46.35f,
    -46.35f, -43.7f, -43.7f, -45.05f, -44.1f, -43.2f, -42.8f, -68.75f,
};
static const float Groud_area2_x[29] = {
    -104.9f, -103.2f, -96.75f, -96.75f, -86.4f, -78.15f, -66.9f, -66.9f, -52.35f, -44.8f, -30.2f, -30.2f,
    -5.6f, 1.85f, 24.9f, 24.9f, 36.7f, 43.15f, 55.05f, 55.05f, 70.4f, 76.95f, 85.2f, 85.2f, 92.75f, 96.3f,
    99.85f, 101.2f, 102.05f,
};
static const float Groud_area2_y[29] = {
    -67.8f, -63.9f, -63.9f, -49.3f, -49.3f, -45.1f, -45.1f, -58.6f, -58.6f, -62.75f, -62.75f, -69.6f, -69.6f,
    -66.2f, -66.2f, -53.45f, -53.45f, -57.9f, -57.9f, -64.1f, -64.1f, -55.35f, -55.35f, -47.6f, -47.6f,
    -44.9f, -44.9f, -47.15f, -67.9f,
};
// Two entries with the same x make a segment of no width. The pair at -43.75 drops from -20.3 to
// -34.9, and a figure that has reached that x hits it as a wall while its bottom edge, y - 3, lies
// strictly between those two heights.
static const float Groud_area3_x[27] = {
    -105.2f, -103.5f, -95.6f, -95.6f, -84.3f, -76.9f, -65.45f, -65.45f, -56.8f, -52.1f, -43.75f, -43.75f,
    -31.6f, -22.35f, -9.7f, -9.7f, 6.45f, 14.9f, 27.3f, 27.3f, 39.85f, 47.2f, 63.15f, 63.15f, 84.6f, 96.05f,
    101.55f,
};
// The plateau at -20.3 is the highest ground of the three shapes. With the bottom edge 3 below the
// figure's y, y must be at least -17.3 to clear it.
static const float Groud_area3_y[27] = {
    -68.1f, -64.2f, -64.2f, -52.7f, -52.7f, -40.35f, -40.35f, -28.6f, -28.6f, -20.3f, -20.3f, -34.9f, -34.9f,
    -47.05f, -47.05f, -57.8f, -57.8f, -52.15f, -52.15f, -41.6f, -41.6f, -48.75f, -48.75f, -58.3f, -58.3f,
    -50.2f, -68.35f,
};
// Three points are enough for a flat line, because the height between two vertices is interpolated
// and comes out as 50.4 along the whole stretch.
static const float Sky_area1_x[3] = {-101.2f, -2.2f, 98.0f};
static const float Sky_area1_y[3] = {50.4f, 50.4f, 50.4f};
// x must not decrease from one vertex to the next here or in the other shapes, since Bg_col walks
// the line forward with an index that moves by at most one vertex per call.
static const float Sky_area2_x[16] = {
    -98.45f, -83.4f, -76.35f, -68.15f, -41.7f, -23.7f, -12.7f, 3.2f, 14.0f, 41.4f, 42.85f, 57.45f, 69.75f, 82.05f,
    95.75f, 99.65f,
};
// The lowest stretch is at 9.65, from x 3.2 to 14.0. The figure's top edge is y + 3, so there it
// hits the ceiling once y exceeds 6.65. The steepness rule holds for ceilings too: the drop from
// 25.8 to 13.4 takes 8.2 in x and is a wall, the rise from 13.4 to 24.45 takes 18 and is ceiling.
static const float Sky_area2_y[16] = {
    50.4f, 25.75f, 25.8f, 13.4f, 13.4f, 24.45f, 24.25f, 9.65f, 9.65f, 32.1f, 32.1f, 22.15f, 22.15f, 32.4f,
    38.45f, 50.45f,
};
static const float Sky_area3_x[3] = {-100.75f, -15.55f, 100.65f};
static const float Sky_area3_y[3] = {50.6f, 50.6f, 50.6f};

// Vertex counts by shape. The start tables below hold bare pointers without a length, so these
// numbers are what keeps appendLine inside the arrays and must match them exactly.
int Groud_area_size[3] = {44, 29, 27};
int Sky_area_size[3] = {3, 16, 3};
// Indexed by the shape numbers 0 to 2 from area_order. The open shape 3 has no entry, so it has to
// be filtered out before a lookup.
const float* Groud_area_x_start[3] = {Groud_area1_x, Groud_area2_x, Groud_area3_x};
const float* Groud_area_y_start[3] = {Groud_area1_y, Groud_area2_y, Groud_area3_y};
const float* Sky_area_x_start[3] = {Sky_area1_x, Sky_area2_x, Sky_area3_x};
const float* Sky_area_y_start[3] = {Sky_area1_y, Sky_area2_y, Sky_area3_y};

// Object sets: (x relative to the area start, y, type). Sets 8 to 14 and 23
// to 29 are single placeholders that no order selects; `_s` sets serve one
// player, `_m` sets two; the terrain is the shape the set is laid over (3
// for the open start areas).
static const float Objset_terrain0_x_s0[12] = {
    -25.4f, -18.55f, -11.75f, -5.05f, 1.7f, -1.55f, 29.5f, 36.25f, 43.0f, 49.75f, 56.5f, 42.8f,
};
// The sixth entry of a group stands 4.85 above or below its row: 4.2 + 4.85 = 9.05 for the first
// row and -6.5 - 4.85 = -11.35 for the second.
static const float Objset_terrain0_y_s0[12] = {
    4.2f, 4.2f, 4.2f, 4.2f, 4.2f, 9.05f, -6.5f, -6.5f, -6.5f, -6.5f, -6.5f, -11.35f,
};
static const int32_t Objset_terrain0_type_s0[12] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
// Three groups of six whose first entries are 60 apart (-75.5, -15.5, 44.5). Within a group five
// objects follow at steps of 6.75 and the sixth sits near the middle one.
static const float Objset_terrain1_x_s1[18] = {
    -75.5f, -68.75f, -62.0f, -55.25f, -48.5f, -62.2f, -15.5f, -8.75f, -2.0f, 4.75f, 11.5f, -1.85f, 44.5f,
    51.25f, 58.0f, 64.75f, 71.5f, 58.15f,
};
// The second row steps down from 1.8 to -1.35 for its last two objects, at x 4.75 and 11.5. Both
// lie beneath the 9.65 stretch of ceiling shape 1, over which this set is laid.
static const float Objset_terrain1_y_s1[18] = {
    -6.5f, -6.5f, -6.5f, -6.5f, -6.5f, -1.65f, 1.8f, 1.8f, 1.8f, -1.35f, -1.35f, 3.29f, -12.3f, -12.3f,
    -12.3f, -12.3f, -12.3f, -17.15f,
};
static const int32_t Objset_terrain1_type_s1[18] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
static const float Objset_terrain2_x_s2[19] = {
    -75.5f, -68.75f, -62.0f, -55.25f, -48.5f, -62.2f, -15.5f, -8.75f, -2.0f, 4.75f, 11.5f, -2.2f, 44.5f,
    51.25f, 58.0f, 64.75f, 71.5f, 57.8f, -33.5f,
};
static const float Objset_terrain2_y_s2[19] = {
    1.8f, 1.8f, 1.8f, 1.8f, 1.8f, 6.65f, -12.3f, -12.3f, -12.3f, -12.3f, -12.3f, -17.15f, 8.4f, 8.4f, 8.4f,
    8.4f, 8.4f, 3.55f, -4.0f,
};
// The x, y and type arrays of a set are read with the same index. The single 1 at index 18
// therefore belongs to the object at (-33.5, -4.0), in the gap between the first two rows.
static const int32_t Objset_terrain2_type_s2[19] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
};
static const float Objset_terrain0_x_s3[21] = {
    -75.5f, -68.75f, -62.0f, -55.25f, -48.5f, -62.2f, -15.5f, -8.75f, -2.0f, 4.75f, 11.5f, -1.85f, 44.5f,
    51.25f, 58.0f, 64.75f, 71.5f, 58.3f, -33.5f, 26.5f, 86.5f,
};
static const float Objset_terrain0_y_s3[21] = {
    -12.3f, -12.3f, -12.3f, -12.3f, -12.3f, -7.45f, 8.4f, 8.4f, 8.4f, 8.4f, 8.4f, 3.55f, -3.1f, -3.1f, -3.1f,
    -3.1f, -3.1f, 1.75f, -4.0f, 10.5f, -14.2f,
};
static const int32_t Objset_terrain0_type_s3[21] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1,
};
// This set has no rows: four objects of type 1 come first, then three of type 2. The order in the
// array need not follow x, since BuildCourse creates the objects by index and flyobj_draw tests
// each one's position by itself.
static const float Objset_terrain1_x_s4[7] = {
    -57.95f, -17.75f, 14.05f, 62.25f, -18.5f, 13.55f, 49.65f,
};
static const float Objset_terrain1_y_s4[7] = {
    -1.05f, -23.85f, -2.25f, -20.25f, 0.05f, -28.0f, 2.7f,
};
static const int32_t Objset_terrain1_type_s4[7] = {
    1, 1, 1, 1, 2, 2, 2,
};
static const float Objset_terrain2_x_s5[17] = {
    -60.5f, -53.75f, -47.0f, -40.25f, -33.5f, -46.7f, 29.5f, 36.25f, 43.0f, 49.75f, 56.5f, 43.3f, -3.5f,
    86.5f, -11.5f, 78.5f, -19.5f,
};
static const float Objset_terrain2_y_s5[17] = {
    -3.1f, -3.1f, -3.1f, -3.1f, -3.1f, -7.95f, 6.0f, 6.0f, 6.0f, 6.0f, 6.0f, 1.15f, -4.0f, 10.5f, -14.2f,
    2.6f, -9.8f,
};
static const int32_t Objset_terrain2_type_s5[17] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2,
};
static const float Objset_terrain0_x_s6[15] = {
    -60.5f, -53.75f, -47.0f, -40.25f, -33.5f, -46.7f, 29.5f, 36.25f, 43.0f, 49.75f, 56.5f, 43.15f, -3.5f,
    86.5f, -11.5f,
};
static const float Objset_terrain0_y_s6[15] = {
    6.0f, 6.0f, 6.0f, 6.0f, 6.0f, 10.85f, 4.2f, 4.2f, 4.2f, 4.2f, 4.2f, -0.65f, -4.0f, 10.5f, -14.2f,
};
static const int32_t Objset_terrain0_type_s6[15] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2,
};
static const float Objset_terrain1_x_s7[10] = {
    -60.5f, -53.75f, -47.0f, -40.25f, -33.5f, -46.85f, 29.5f, 36.25f, 43.0f, 49.75f,
};
static const float Objset_terrain1_y_s7[10] = {
    4.2f, 4.2f, 4.2f, 4.2f, 4.2f, 2.4f, -6.5f, -6.5f, -6.5f, -6.5f,
};
static const int32_t Objset_terrain1_type_s7[10] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
// The placeholders keep the set numbers fixed. Taking one out would shift the later entries of
// Objset_num and the three start tables, and the order lists would then select other sets.
static const float Objset_terrain0_x_s8[1] = {
    0.0f,
};
static const float Objset_terrain0_y_s8[1] = {
    0.0f,
};
static const int32_t Objset_terrain0_type_s8[1] = {
    0,
};
static const float Objset_terrain0_x_s9[1] = {
    0.0f,
};
static const float Objset_terrain0_y_s9[1] = {
    0.0f,
};
static const int32_t Objset_terrain0_type_s9[1] = {
    0,
};
static const float Objset_terrain0_x_s10[1] = {
    0.0f,
};
static const float Objset_terrain0_y_s10[1] = {
    0.0f,
};
static const int32_t Objset_terrain0_type_s10[1] = {
    0,
};
static const float Objset_terrain0_x_s11[1] = {
    0.0f,
};
static const float Objset_terrain0_y_s11[1] = {
    0.0f,
};
static const int32_t Objset_terrain0_type_s11[1] = {
    0,
};
static const float Objset_terrain0_x_s12[1] = {
    0.0f,
};
static const float Objset_terrain0_y_s12[1] = {
    0.0f,
};
static const int32_t Objset_terrain0_type_s12[1] = {
    0,
};
static const float Objset_terrain0_x_s13[1] = {
    0.0f,
};
static const float Objset_terrain0_y_s13[1] = {
    0.0f,
};
static const int32_t Objset_terrain0_type_s13[1] = {
    0,
};
static const float Objset_terrain0_x_s14[1] = {
    0.0f,
};
static const float Objset_terrain0_y_s14[1] = {
    0.0f,
};
static const int32_t Objset_terrain0_type_s14[1] = {
    0,
};
// Four groups with first entries 45 apart (-83, -38, 7, 52). The last group is cut to three
// objects, which gives 3 * 6 + 3 = 21.
static const float Objset_terrain0_x_m15[21] = {
    -83.0f, -76.25f, -69.5f, -62.75f, -56.0f, -69.7f, -38.0f, -31.25f, -24.5f, -17.75f, -11.0f, -24.2f, 7.0f,
    13.75f, 20.5f, 27.25f, 34.0f, 20.3f, 52.0f, 58.75f, 65.5f,
};
static const float Objset_terrain0_y_m15[21] = {
    -6.5f, -6.5f, -6.5f, -6.5f, -6.5f, -1.65f, 1.8f, 1.8f, 1.8f, 1.8f, 1.8f, 6.65f, -12.3f, -12.3f, -12.3f,
    -12.3f, -12.3f, -7.45f, 8.4f, 8.4f, 8.4f,
};
static const int32_t Objset_terrain0_type_m15[21] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
static const float Objset_terrain1_x_m16[18] = {
    -75.5f, -68.75f, -62.0f, -55.25f, -48.5f, -61.85f, -15.5f, -8.75f, -2.0f, 4.75f, 11.5f, -1.85f, 44.5f,
    51.25f, 58.0f, 64.75f, 71.5f, 58.15f,
};
static const float Objset_terrain1_y_m16[18] = {
    1.8f, 1.8f, 1.8f, 1.8f, 1.8f, -3.05f, -12.3f, -12.3f, -12.3f, -12.3f, -12.3f, -17.15f, 8.4f, 8.4f, 8.4f,
    8.4f, 8.4f, 11.15f,
};
static const int32_t Objset_terrain1_type_m16[18] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
static const float Objset_terrain2_x_m17[23] = {
    -83.0f, -76.25f, -69.5f, -62.75f, -56.0f, -69.2f, -38.0f, -31.25f, -24.5f, -17.75f, -11.0f, -24.35f, 7.0f,
    13.75f, 20.5f, 27.25f, 34.0f, 20.65f, 52.0f, 58.75f, 65.5f, -48.5f, -3.5f,
};
static const float Objset_terrain2_y_m17[23] = {
    -12.3f, -12.3f, -12.3f, -12.3f, -12.3f, -17.15f, 8.4f, 8.4f, 8.4f, 8.4f, 8.4f, 3.55f, -3.1f, -3.1f, -3.1f,
    -3.1f, -3.1f, 1.75f, 6.0f, 6.0f, 6.0f, -4.0f, 10.5f,
};
static const int32_t Objset_terrain2_type_m17[23] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2,
};
// Six objects 30 apart across the area, two of type 1 followed by four of type 2.
static const float Objset_terrain0_x_m18[6] = {
    -75.0f, -45.0f, -15.0f, 15.0f, 45.0f, 75.0f,
};
static const float Objset_terrain0_y_m18[6] = {
    -4.0f, 10.5f, -14.2f, 2.6f, -9.8f, 7.1f,
};
static const int32_t Objset_terrain0_type_m18[6] = {
    1, 1, 2, 2, 2, 2,
};
// Five groups with first entries 36 apart, the last cut to three, make 27 objects. Two of type 1
// follow at x -57.5 and -21.5, in the gaps between neighbouring groups, for 29 in total.
static const float Objset_terrain1_x_m19[29] = {
    -87.5f, -80.75f, -74.0f, -67.25f, -60.5f, -73.7f, -51.5f, -44.75f, -38.0f, -31.25f, -24.5f, -37.7f,
    -15.5f, -8.75f, -2.0f, 4.75f, 11.5f, -1.7f, 20.5f, 27.25f, 34.0f, 40.75f, 47.5f, 34.15f, 56.5f, 63.25f,
    70.0f, -57.5f, -21.5f,
};
static const float Objset_terrain1_y_m19[29] = {
    -3.1f, -3.1f, -3.1f, -3.1f, -3.1f, 1.75f, 2.4f, 2.4f, 6.0f, 6.0f, 6.0f, 4.86f, 4.2f, 4.2f, 4.2f, -1.35f,
    -1.35f, 3.15f, -6.5f, -6.5f, -6.5f, -6.5f, -6.5f, -11.35f, 1.8f, 1.8f, 1.8f, -4.0f, 10.5f,
};
static const int32_t Objset_terrain1_type_m19[29] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1,
};
static const float Objset_terrain2_x_m20[21] = {
    -75.5f, -68.75f, -62.0f, -55.25f, -48.5f, -61.7f, -15.5f, -8.75f, -2.0f, 4.75f, 11.5f, -1.85f, 44.5f,
    51.25f, 58.0f, 64.75f, 71.5f, 58.15f, -33.5f, 26.5f, 86.5f,
};
static const float Objset_terrain2_y_m20[21] = {
    6.0f, 6.0f, 6.0f, 6.0f, 6.0f, 10.85f, 4.2f, 4.2f, 4.2f, 4.2f, 4.2f, 9.05f, -6.5f, -6.5f, -6.5f, -6.5f,
    -6.5f, -1.65f, -4.0f, 10.5f, -14.2f,
};
static const int32_t Objset_terrain2_type_m20[21] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2,
};
static const float Objset_terrain0_x_m21[25] = {
    -83.0f, -76.25f, -69.5f, -62.75f, -56.0f, -69.7f, -38.0f, -31.25f, -24.5f, -17.75f, -11.0f, -24.2f, 7.0f,
    13.75f, 20.5f, 27.25f, 34.0f, 20.8f, 52.0f, 58.75f, 65.5f, 72.25f, 79.0f, 65.65f, -48.5f,
};
static const float Objset_terrain0_y_m21[25] = {
    4.2f, 4.2f, 4.2f, 4.2f, 4.2f, -0.65f, -6.5f, -6.5f, -6.5f, -6.5f, -6.5f, -11.35f, 1.8f, 1.8f, 1.8f, 1.8f,
    1.8f, -3.05f, -12.3f, -12.3f, -12.3f, -12.3f, -12.3f, -7.45f, -4.0f,
};
static const int32_t Objset_terrain0_type_m21[25] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
};
static const float Objset_terrain1_x_m22[16] = {
    -75.5f, -68.75f, -62.0f, -55.25f, -48.5f, -62.2f, -15.5f, -8.75f, -2.0f, 4.75f, 11.5f, -2.2f, 44.5f,
    51.25f, 58.0f, 64.75f,
};
static const float Objset_terrain1_y_m22[16] = {
    -6.5f, -6.5f, -6.5f, -6.5f, -6.5f, -1.65f, 1.8f, 1.8f, 1.8f, -1.35f, -1.35f, -3.05f, -12.3f, -12.3f,
    -12.3f, -12.3f,
};
static const int32_t Objset_terrain1_type_m22[16] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
static const float Objset_terrain0_x_m23[1] = {
    0.0f,
};
static const float Objset_terrain0_y_m23[1] = {
    0.0f,
};
static const int32_t Objset_terrain0_type_m23[1] = {
    0,
};
static const float Objset_terrain0_x_m24[1] = {
    0.0f,
};
static const float Objset_terrain0_y_m24[1] = {
    0.0f,
};
static const int32_t Objset_terrain0_type_m24[1] = {
    0,
};
static const float Objset_terrain0_x_m25[1] = {
    0.0f,
};
static const float Objset_terrain0_y_m25[1] = {
    0.0f,
};
static const int32_t Objset_terrain0_type_m25[1] = {
    0,
};
static const float Objset_terrain0_x_m26[1] = {
    0.0f,
};
static const float Objset_terrain0_y_m26[1] = {
    0.0f,
};
static const int32_t Objset_terrain0_type_m26[1] = {
    0,
};
static const float Objset_terrain0_x_m27[1] = {
    0.0f,
};
static const float Objset_terrain0_y_m27[1] = {
    0.0f,
};
static const int32_t Objset_terrain0_type_m27[1] = {
    0,
};
static const float Objset_terrain0_x_m28[1] = {
    0.0f,
};
static const float Objset_terrain0_y_m28[1] = {
    0.0f,
};
static const int32_t Objset_terrain0_type_m28[1] = {
    0,
};
static const float Objset_terrain0_x_m29[1] = {
    0.0f,
};
static const float Objset_terrain0_y_m29[1] = {
    0.0f,
};
static const int32_t Objset_terrain0_type_m29[1] = {
    0,
};
// Six groups with first entries 30 apart, from -90.5 to 59.5, the last cut to three: 5 * 6 + 3 =
// 33 objects.
static const float Objset_terrain3_x_m30[33] = {
    -90.5f, -83.75f, -77.0f, -70.25f, -63.5f, -76.7f, -60.5f, -53.75f, -47.0f, -40.25f, -33.5f, -46.7f,
    -30.5f, -23.75f, -17.0f, -10.25f, -3.5f, -16.7f, -0.5f, 6.25f, 13.0f, 19.75f, 26.5f, 13.15f, 29.5f,
    36.25f, 43.0f, 49.75f, 56.5f, 43.15f, 59.5f, 66.25f, 73.0f,
};
static const float Objset_terrain3_y_m30[33] = {
    1.8f, 1.8f, 1.8f, 1.8f, 1.8f, -3.05f, -12.3f, -12.3f, -12.3f, -12.3f, -12.3f, -7.45f, 8.4f, 8.4f, 8.4f,
    8.4f, 8.4f, 13.25f, -3.1f, -3.1f, -3.1f, -3.1f, -3.1f, 1.75f, 6.0f, 6.0f, 6.0f, 6.0f, 6.0f, 1.15f, 4.2f,
    4.2f, 4.2f,
};
static const int32_t Objset_terrain3_type_m30[33] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
static const float Objset_terrain3_x_m31[33] = {
    -90.5f, -83.75f, -77.0f, -70.25f, -63.5f, -77.2f, -60.5f, -53.75f, -47.0f, -40.25f, -33.5f, -47.2f,
    -30.5f, -23.75f, -17.0f, -10.25f, -3.5f, -17.2f, -0.5f, 6.25f, 13.0f, 19.75f, 26.5f, 12.8f, 29.5f, 36.25f,
    43.0f, 49.75f, 56.5f, 43.3f, 59.5f, 66.25f, 73.0f,
};
// The row heights are those of set 30 moved on by one group: this set starts with -12.3, the
// second row there, and ends with a new row at -6.5.
static const float Objset_terrain3_y_m31[33] = {
    -12.3f, -12.3f, -12.3f, -12.3f, -12.3f, -17.15f, 8.4f, 8.4f, 8.4f, 8.4f, 8.4f, 3.55f, -3.1f, -3.1f, -3.1f,
    -3.1f, -3.1f, 1.75f, 6.0f, 6.0f, 6.0f, 6.0f, 6.0f, 10.85f, 4.2f, 4.2f, 4.2f, 4.2f, 4.2f, 9.05f, -6.5f,
    -6.5f, -6.5f,
};
static const int32_t Objset_terrain3_type_m31[33] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
// The same plan as set 1, three groups of six with first entries 60 apart, but laid over an open
// area, so no ground or ceiling limits the heights.
static const float Objset_terrain3_x_s32[18] = {
    -75.5f, -68.75f, -62.0f, -55.25f, -48.5f, -62.2f, -15.5f, -8.75f, -2.0f, 4.75f, 11.5f, -2.2f, 44.5f,
    51.25f, 58.0f, 64.75f, 71.5f, 58.3f,
};
static const float Objset_terrain3_y_s32[18] = {
    8.4f, 8.4f, 8.4f, 8.4f, 8.4f, 13.25f, -3.1f, -3.1f, -3.1f, -3.1f, -3.1f, -7.95f, 6.0f, 6.0f, 6.0f, 6.0f,
    6.0f, 10.85f,
};
static const int32_t Objset_terrain3_type_s32[18] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
static const float Objset_terrain3_x_s33[18] = {
    -75.5f, -68.75f, -62.0f, -55.25f, -48.5f, -61.7f, -15.5f, -8.75f, -2.0f, 4.75f, 11.5f, -1.7f, 44.5f,
    51.25f, 58.0f, 64.75f, 71.5f, 58.15f,
};
static const float Objset_terrain3_y_s33[18] = {
    -3.1f, -3.1f, -3.1f, -3.1f, -3.1f, 1.75f, 6.0f, 6.0f, 6.0f, 6.0f, 6.0f, 10.85f, 4.2f, 4.2f, 4.2f, 4.2f,
    4.2f, -0.65f,
};
static const int32_t Objset_terrain3_type_s33[18] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// Object counts by set number. They must equal the lengths of the set's x, y and type arrays,
// because BuildCourse copies exactly this many entries through bare pointers. With the shown
// orders the course comes to 155 objects for one player and 225 for two.
int Objset_num[PEDALGAME06_SET_NUM] = {12, 18, 19, 21, 7, 17, 15, 10, 1, 1, 1, 1, 1, 1, 1, 21, 18, 23, 6, 29, 21, 25, 16, 1, 1, 1, 1, 1, 1, 1, 33, 33, 18, 18};
// The position in this table is the set number used by the order lists, and the y and type tables
// below must list the sets in the same sequence. A swapped entry in one of them would mix the
// positions of one set with the types of another.
const float* Objset_x_start[PEDALGAME06_SET_NUM] = {
    Objset_terrain0_x_s0, Objset_terrain1_x_s1, Objset_terrain2_x_s2, Objset_terrain0_x_s3,
    Objset_terrain1_x_s4, Objset_terrain2_x_s5, Objset_terrain0_x_s6, Objset_terrain1_x_s7,
    Objset_terrain0_x_s8, Objset_terrain0_x_s9, Objset_terrain0_x_s10, Objset_terrain0_x_s11,
    Objset_terrain0_x_s12, Objset_terrain0_x_s13, Objset_terrain0_x_s14, Objset_terrain0_x_m15,
    Objset_terrain1_x_m16, Objset_terrain2_x_m17, Objset_terrain0_x_m18, Objset_terrain1_x_m19,
    Objset_terrain2_x_m20, Objset_terrain0_x_m21, Objset_terrain1_x_m22, Objset_terrain0_x_m23,
    Objset_terrain0_x_m24, Objset_terrain0_x_m25, Objset_terrain0_x_m26, Objset_terrain0_x_m27,
    Objset_terrain0_x_m28, Objset_terrain0_x_m29, Objset_terrain3_x_m30, Objset_terrain3_x_m31,
    Objset_terrain3_x_s32, Objset_terrain3_x_s33,
};
const float* Objset_y_start[PEDALGAME06_SET_NUM] = {
    Objset_terrain0_y_s0, Objset_terrain1_y_s1, Objset_terrain2_y_s2, Objset_terrain0_y_s3,
    Objset_terrain1_y_s4, Objset_terrain2_y_s5, Objset_terrain0_y_s6, Objset_terrain1_y_s7,
    Objset_terrain0_y_s8, Objset_terrain0_y_s9, Objset_terrain0_y_s10, Objset_terrain0_y_s11,
    Objset_terrain0_y_s12, Objset_terrain0_y_s13, Objset_terrain0_y_s14, Objset_terrain0_y_m15,
    Objset_terrain1_y_m16, Objset_terrain2_y_m17, Objset_terrain0_y_m18, Objset_terrain1_y_m19,
    Objset_terrain2_y_m20, Objset_terrain0_y_m21, Objset_terrain1_y_m22, Objset_terrain0_y_m23,
    Objset_terrain0_y_m24, Objset_terrain0_y_m25, Objset_terrain0_y_m26, Objset_terrain0_y_m27,
    Objset_terrain0_y_m28, Objset_terrain0_y_m29, Objset_terrain3_y_m30, Objset_terrain3_y_m31,
    Objset_terrain3_y_s32, Objset_terrain3_y_s33,
};
const int32_t* Objset_type_start[PEDALGAME06_SET_NUM] = {
    Objset_terrain0_type_s0, Objset_terrain1_type_s1, Objset_terrain2_type_s2, Objset_terrain0_type_s3,
    Objset_terrain1_type_s4, Objset_terrain2_type_s5, Objset_terrain0_type_s6, Objset_terrain1_type_s7,
    Objset_terrain0_type_s8, Objset_terrain0_type_s9, Objset_terrain0_type_s10, Objset_terrain0_type_s11,
    Objset_terrain0_type_s12, Objset_terrain0_type_s13, Objset_terrain0_type_s14, Objset_terrain0_type_m15,
    Objset_terrain1_type_m16, Objset_terrain2_type_m17, Objset_terrain0_type_m18, Objset_terrain1_type_m19,
    Objset_terrain2_type_m20, Objset_terrain0_type_m21, Objset_terrain1_type_m22, Objset_terrain0_type_m23,
    Objset_terrain0_type_m24, Objset_terrain0_type_m25, Objset_terrain0_type_m26, Objset_terrain0_type_m27,
    Objset_terrain0_type_m28, Objset_terrain0_type_m29, Objset_terrain3_type_m30, Objset_terrain3_type_m31,
    Objset_terrain3_type_s32, Objset_terrain3_type_s33,
};

int areatotal = PEDALGAME06_AREA_NUM;
// Shape number of each area, copied from kAreaOrder by BuildCourse and read again by the drawing
// code, so the models shown and the lines tested for collision come from the same choice.
int area_order[PEDALGAME06_AREA_NUM];
int obj_order[PEDALGAME06_AREA_NUM];
// The ground of the whole course as one line in course x, filled by BuildCourse and read by
// Cplayer::Bg_col. Entries from groundPointCount on are not part of the line.
float Groud_area_x[PEDALGAME06_LINE_MAX];
float Groud_area_y[PEDALGAME06_LINE_MAX];
// The ceiling line, built like the ground line but with its own count. The vertices of the two do
// not correspond by index.
float Sky_area_x[PEDALGAME06_LINE_MAX];
float Sky_area_y[PEDALGAME06_LINE_MAX];
// The object sets of the areas laid end to end in course x. Objset_y and Objset_type run parallel
// to it, and total_obj tells how many entries are in use.
float Objset_x[PEDALGAME06_LINE_MAX];
float Objset_y[PEDALGAME06_LINE_MAX];
int32_t Objset_type[PEDALGAME06_LINE_MAX];
int total_obj = 0;

// Scenery models of bank 129.
const int Groud_obj[3] = {4, 20, 12};
// One model is enough because the drawing code shows a ceiling for shape 1 alone. The flat
// ceilings of shapes 0 and 2 exist just as collision lines.
const int Sky_obj = 28;
// Animated ground pieces, one row per shape, indexed by the step that Draw derives from the frame
// count. For shape 0, steps 0 to 6 show models 8, 9, 10, 11, 7, 11, 10, so the sequence runs out
// to 7 and turns back.
const int Groud_obj_line[3][8] = {
    {8, 9, 10, 11, 7, 11, 10, 9},
    {24, 25, 26, 27, 23, 27, 26, 25},
    {16, 17, 18, 19, 15, 19, 18, 17},
};
const int Sky_obj_line[8] = {32, 33, 34, 35, 31, 35, 34, 33};

// The light level by lightning countdown.
const float light_value[30] = {
    1, 5, 5, 5, 5, 5, 5, 1, 1, 1, 9, 9, 9, 1, 1, 1, 1, 5, 6, 7, 1, 1, 1, 5, 6, 7, 8, 8, 1, 5,
};

}  // namespace pedal06

using namespace pedal06;

namespace {

constexpr int B = PEDALGAME06_BANK;
// One past the last real shape. An area with this number adds no vertices and draws no scenery,
// and the shape tables, which have three entries, must not be indexed with it.
constexpr int kOpenShape = 3;
// The first two areas are open, then the shapes follow. With the sizes above this gives 273 ground
// vertices (three of shape 0, three of shape 1, two of shape 2) and 63 ceiling vertices.
constexpr int kAreaOrder[PEDALGAME06_AREA_NUM] = {3, 3, 0, 1, 2, 0, 0, 1, 2, 1};
// Set numbers by area. Each set must be one made for the shape at the same position of kAreaOrder:
// position 5 holds set 6, whose terrain is 0, matching shape 0 there. Otherwise objects could end
// up inside the ground or the ceiling.
constexpr int kObjOrderOne[PEDALGAME06_AREA_NUM] = {32, 33, 0, 1, 2, 6, 3, 4, 5, 7};
// Follows the same terrain sequence 3, 3, 0, 1, 2, 0, 0, 1, 2, 1 as the one-player list, so both
// modes fly the same landscape with different objects.
constexpr int kObjOrderTwo[PEDALGAME06_AREA_NUM] = {30, 31, 15, 16, 17, 21, 18, 19, 20, 22};
constexpr int kBackdropDay = 37;
constexpr int kBackdropNight = 38;
// Four copies at an even step of 1059.4988, starting left of the course origin. They are fixed in
// course x and do not move with the scroll.
constexpr float kBackdropX[4] = {-1079.4988f, -20.0f, 1039.4988f, 2098.9976f};
constexpr int kSmallItem = 0;
constexpr int kBigItem = 1;

// Set takes three components, so w is filled in separately to leave no part of the returned vector
// undefined.
KfVectorNNGL vec(float x, float y, float z)
{
    KfVectorNNGL v;
    v.Set(x, y, z);
    v.w = 1.0f;
    return v;
}

// Angles are in units of 0x10000 to the full turn: 0x4000 is a quarter turn, 0x8000 a half and
// 0xc000 three quarters. The reserved field is set as well, so that the whole value is defined.
KfRotationNNGL turn(int x, int y, int z)
{
    KfRotationNNGL r;
    r.Set(x, y, z);
    r.reserved = 0;
    return r;
}

// Queues 3-D object `index` of bank 129 when the bank holds it.
void drawObject(int index, const KfVectorNNGL& pos, const KfRotationNNGL& rot, const KfVectorNNGL& scl)
{
    if (HyObject3D* o = PedalGetObject3D(B, index))
        o->Draw(&pos, &rot, &scl);
}

// Gives the ground, ceiling, animated pieces and backdrop the same three-quarter turn and scale of
// 3. Changing either here keeps the pieces aligned with the models they belong to.
void drawScenery(int index, float x, float y)
{
    drawObject(index, vec(x, y, 0.0f), turn(0, 0xc000, 0), vec(3.0f, 3.0f, 3.0f));
}

// Appends `n` vertices moved by `dx` to a line; false when it would overflow.
bool appendLine(float* xs, float* ys, int& count, const float* sx, const float* sy, int n, float dx)
{
    // Checked before anything is written, so a shape is added whole or not at all, and on failure
    // `count` still describes a valid line.
    if (count + n > PEDALGAME06_LINE_MAX)
        return false;
    for (int k = 0; k < n; k++) {
        xs[count] = sx[k] + dx;
        ys[count] = sy[k];
        count++;
    }
    return true;
}

// Course x range in which an object is drawn, both ends excluded. It reaches further ahead than
// behind: at scroll 100 it covers x from 10 to 240.
bool inLiveWindow(float x, float scroll)
{
    return x > scroll - 90.0f && x < scroll + 140.0f;
}

}  // namespace

// Lays out the course in a fixed order: the area and set choices first, then the flat object
// arrays, the two collision lines, the figures' vertex counts and last the object instances. Later
// steps read what earlier ones stored. The figures must already exist, because they receive their
// counts here.
void CPedalGame06::BuildCourse()
{
    areatotal = PEDALGAME06_AREA_NUM;
    // Mode 2 takes the two-player sets; any other value falls back to the one-player list.
    const int* order = playerMode == 2 ? kObjOrderTwo : kObjOrderOne;
    for (int i = 0; i < areatotal; i++) {
        area_order[i] = kAreaOrder[i];
        obj_order[i] = order[i];
    }
    // The object arrays are refilled from the start, so a second build replaces the earlier
    // contents instead of adding to them.
    total_obj = 0;
    for (int i = 0; i < areatotal; i++) {
        const int k = obj_order[i];
        const int n = Objset_num[k];
        // The offset is a multiple of the area width, so area 0 has offset 0. Because the shapes
        // run from about -105 to +102, this point lies near the middle of the area. In one-player
        // mode area 2 uses set 0, whose first object lands at 2 * PEDALGAME06_AREA_WIDTH - 25.4.
        const float dx = static_cast<float>(i) * PEDALGAME06_AREA_WIDTH;
        // The second condition stops the copy when the arrays are full. Objects past that point
        // are dropped, and the outer loop then runs on without adding more.
        for (int j = 0; j < n && total_obj < PEDALGAME06_LINE_MAX; j++) {
            Objset_x[total_obj] = Objset_x_start[k][j] + dx;
            Objset_y[total_obj] = Objset_y_start[k][j];
            Objset_type[total_obj] = Objset_type_start[k][j];
            total_obj++;
        }
    }
    // Both counts go back to zero before appending, since appendLine writes at the current count
    // and raises it.
    groundPointCount = skyPointCount = 0;
    // Areas are appended in course order because Bg_col treats neighbouring entries as one
    // segment. The last vertex of an area is thereby joined to the first vertex of the next one
    // with a shape.
    for (int i = 0; i < areatotal; i++) {
        const int g = area_order[i];
        // Open areas add no vertices, so the line starts with the first shaped area. Until a
        // figure passes that first vertex its index stays 0 and Bg_col tests nothing.
        if (g == kOpenShape)
            continue;
        const float dx = static_cast<float>(i) * PEDALGAME06_AREA_WIDTH;
        appendLine(Groud_area_x, Groud_area_y, groundPointCount, Groud_area_x_start[g], Groud_area_y_start[g],
                   Groud_area_size[g], dx);
        appendLine(Sky_area_x, Sky_area_y, skyPointCount, Sky_area_x_start[g], Sky_area_y_start[g],
                   Sky_area_size[g], dx);
    }
    // Either pointer may be null, in which case that figure is skipped.
    for (Cplayer* f : {player1, player2}) {
        if (!f)
            continue;
        // A new Cplayer has both counts at zero, and with zero Bg_col neither advances nor tests.
        // This hand-over is what turns the terrain test on. Both figures share the lines but walk
        // them with their own indices.
        f->groundCount = groundPointCount;
        f->skyCount = skyPointCount;
    }
    // The CFlyobj constructor raises this static count, so it has to be zero before the loop for
    // it to match the filled part of flyObjects, which flyobj_draw relies on.
    CFlyobj::count = 0;
    int withEffect = 0;
    for (int i = 0; i < total_obj && i < PEDALGAME06_OBJ_MAX; i++) {
        CFlyobj* o = new CFlyobj(Objset_x[i], Objset_y[i], Objset_type[i]);
        // Objects other than the small ones get an effect id from a range of FLY_FX_OBJECT_NUM.
        // After the last id the counter returns to 0, so with more such objects than ids, later
        // ones share an id with earlier ones.
        if (o->type != CFlyobj::SMALL) {
            o->effectId = FLY_FX_OBJECT_FIRST + withEffect;
            withEffect = withEffect + 1 < FLY_FX_OBJECT_NUM ? withEffect + 1 : 0;
        }
        flyObjects[i] = o;
    }
}

// Draws the figures first, then the scenery and backdrop at a raised sort priority, then the items
// at the earlier one. It also changes state: each call eases a figure's roll by up to 500, so the
// turning speed depends on how often Draw runs.
void CPedalGame06::Draw()
{
    if (phase < MG_RETRYBONUS || phase > MG_CLOSE || !g_EnvMgr)
        return;
    HyEnv* env = g_EnvMgr->SetEnv(ENV_LAYER_MAIN);
    if (!env)
        return;
    // The attribute is stacked before it is changed, and the depth write settings are made on the
    // entry that is then current. The figures below are drawn with it.
    env->_stackAttribute();
    if (HyAttribute* a = env->GetCurrentAttribute())
        a->m_depthWriteOff[0] = a->m_depthWriteOff[1] = a->m_depthWriteOff[2] = 0;
    if (env->m_camera) {
        env->m_camera->SetPosition(&cameraPosition);
        env->m_camera->SetTarget(&cameraTarget);
        env->m_camera->SetUpVector(0.0f, 1.0f, 0.0f);
    }

    // The figures.
    for (int p = 0; p < 2; p++) {
        Cplayer* f = Figure(p);
        if (!f)
            continue;
        int z;
        if (f->state == Cplayer::ST_GLIDE) {
            // The target tilt follows the vertical speed: 0 gives 5000 and -0.5 gives 0. The roll
            // moves towards it by 500 per call and takes the exact value once it is within 500, so
            // it does not swing around the target.
            const float aim = static_cast<float>(static_cast<int>(f->speedY * 10000.0f + 5000.0f));
            if (f->roll > aim + 500.0f)
                f->roll -= 500.0f;
            else if (f->roll < aim - 500.0f)
                f->roll += 500.0f;
            else
                f->roll = aim;
            // The cap is on the drawn angle, not on the stored roll. In level flight roll settles
            // at 5000 but z stays at 2000; the tilt begins to change when roll falls below 2000,
            // which takes a speedY under -0.3.
            z = std::min(static_cast<int>(f->roll), 2000);
        } else {
            // Outside the glide the roll settles at 5000 whatever the speed is. From 3000 it goes
            // to 3500, 4000, 4500 and then straight to 5000, as 4500 is already inside the band.
            if (f->roll > 5500.0f)
                f->roll -= 500.0f;
            else if (f->roll < 4500.0f)
                f->roll += 500.0f;
            else
                f->roll = 5000.0f;
            // The 3000 taken off makes the resting roll of 5000 give z = 2000, the same angle as
            // the capped level glide. On the way there a roll of 3500 gives 500.
            z = std::min(static_cast<int>(f->roll - 3000.0f), 2000);
        }
        // Blinking through the safe time.
        if (f->steer == 1 && (f->safeTime % 5 == 3 || f->safeTime % 5 == 4))
            continue;
        // x + backX is the same position Bg_col uses for its segment tests, so the figure is drawn
        // where it collides, also while backX carries it behind its scroll position.
        const KfVectorNNGL pos = vec(f->x + f->backX, f->y, 0.0f);
        const KfRotationNNGL rot = turn(0, 0x4000, z);
        const KfVectorNNGL scl = vec(0.6f, 0.6f, 0.6f);
        if (f->bodyModel)
            f->bodyModel->Draw(&pos, &rot, &scl);
        if (f->subModel)
            f->subModel->Draw(&pos, &rot, &scl);
    }

    // The scenery one draw priority up, with its animated pieces for 35 of
    // every 45 frames.
    env->_stackAttribute();
    // Raised relative to the current value, not set to a fixed one. Bg_draw and the animated
    // pieces both depend on this and have to stay between here and the matching decrease.
    if (HyAttribute* a = env->GetCurrentAttribute())
        a->m_sortPriority = static_cast<int16_t>(a->m_sortPriority + 1);
    Bg_draw();
    // Each step lasts five frames and the cycle has nine steps. Frames 20 to 24 give step 4, which
    // shows model 7 for shape 0; frames 35 to 44 give steps 7 and 8, in which no piece is drawn.
    const int step = (frameCount / 5) % 9;
    if (step < 7) {
        for (int i = 0; i < areatotal && i < PEDALGAME06_AREA_NUM; i++) {
            const int m = area_order[i];
            // Keeps the open shape, and any number outside 0 to 2, away from the three-row model
            // tables.
            if (m < 0 || m >= kOpenShape)
                continue;
            const float x = static_cast<float>(i) * PEDALGAME06_AREA_WIDTH;
            // Uses the same x and the same height of -20 as the ground model in Bg_draw, so a
            // piece lies exactly on its ground. The two places must be changed together.
            drawScenery(Groud_obj_line[m][step], x, -20.0f);
            if (m == 1)
                drawScenery(Sky_obj_line[step], x, 0.0f);
        }
    }
    env->_stackAttribute();
    // Takes back the step added for the scenery, so the items are drawn without it.
    if (HyAttribute* a = env->GetCurrentAttribute())
        a->m_sortPriority = static_cast<int16_t>(a->m_sortPriority - 1);
    flyobj_draw();
}

// Draws the still part of the scenery. It sets no attributes of its own and relies on the raised
// sort priority that Draw has put in place before the call.
void CPedalGame06::Bg_draw()
{
    for (int i = 0; i < areatotal && i < PEDALGAME06_AREA_NUM; i++) {
        const int m = area_order[i];
        if (m < 0 || m >= kOpenShape)
            continue;
        const float x = static_cast<float>(i) * PEDALGAME06_AREA_WIDTH;
        drawScenery(Groud_obj[m], x, -20.0f);
        if (m == 1)
            drawScenery(Sky_obj, x, 0.0f);
    }
    // Sub-phase 0 picks the first backdrop and any other value the second. The choice is made anew
    // on each call, so a change of sub-phase shows at the next draw.
    const int backdrop = subPhase == 0 ? kBackdropDay : kBackdropNight;
    for (float x : kBackdropX)
        drawScenery(backdrop, x, -30.0f);
}

// Goes through the objects made by BuildCourse and draws those that are active and near the scroll
// position. Nothing is removed here, so an object outside the window appears as soon as the scroll
// brings it in.
void CPedalGame06::flyobj_draw()
{
    // count is raised by the constructor, while the second bound is the same limit BuildCourse
    // uses when it fills the array, so the index stays within flyObjects.
    for (int i = 0; i < CFlyobj::count && i < PEDALGAME06_OBJ_MAX; i++) {
        const CFlyobj* o = flyObjects[i];
        if (!o || !o->active || !inLiveWindow(o->x, scrollX))
            continue;
        // Objects of other types have no model here and are passed over, although BuildCourse gave
        // them an effect id.
        if (o->type != CFlyobj::SMALL && o->type != CFlyobj::BIG)
            continue;
        KfRotationNNGL rot = turn(0, 0, 0);
        float size = 2.0f;
        if (o->spin < 0x10000) {
            // One turn that swells to 3 at the half turn, then a rest.
            rot = turn(0, o->spin, 0);
            // The size falls off evenly on both sides of the half turn: spin 0 gives 2.0, 0x4000
            // gives 2.5, 0x8000 gives 3.0 and 0xc000 gives 2.5 again. Close to 0x10000 it is back
            // at about 2, so the change to the resting size of 2 shows no jump.
            size = 3.0f - std::fabs(static_cast<float>(o->spin - 0x8000)) / static_cast<float>(0x8000);
        }
        drawObject(o->type == CFlyobj::SMALL ? kSmallItem : kBigItem, vec(o->x, o->y, 0.0f), rot,
                   vec(size, size, size));
    }
}
