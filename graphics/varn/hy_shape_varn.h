// Debug and HUD solids (ellipsoids, capsules, boxes, rings and discs) in
// filled, wire and wide-line forms, recorded through the strip and list drawers.
#pragma once

#include <cstdint>

#include "graphics/kf_varn/kf_vector.h"
#include "graphics/kf_varn/kf_vertex.h"

// An ellipsoid about the origin. latitude counts the steps from pole to pole along z, and
// longitude + 1 the columns around, so 4 and 7 give 5 rings, poles included, and 8 columns. Both
// counts must be above 0 and the radii non-zero, or the drawers return 0.
struct HySphereData {
    KfVectorNNGL radii;
    uint32_t color;
    int32_t latitude;
    int32_t longitude;
};

// radii.x and radii.y give the side's cross-section and radii.z the height of the caps. An odd
// latitude is rounded up to an even one when drawn.
struct HyCapsuleData {
    KfVectorNNGL start;
    KfVectorNNGL end;
    KfVectorNNGL radii;
    uint32_t color;
    int32_t latitude;
    int32_t longitude;
};

// An axis-aligned box with a and b as opposite corners.
struct HySolidData {
    KfVectorNNGL a;
    KfVectorNNGL b;
    uint32_t color;
};

// Lies in the plane z = 0. At least 3 divisions are needed; the line forms read only the outer
// edge and also refuse an outer radius of 0.
struct HyCircleData {
    float outerX, outerY;
    uint32_t outerColor;
    float innerX, innerY;
    uint32_t innerColor;
    int32_t divisions;
};

// These sizes leave no room for padding: with a 16-byte vector the sphere is 16 + 3 * 4 = 28 and
// the capsule 3 * 16 + 12 = 60. Field order matters too, as the sphere and solid structures are
// brace-initialised by position.
static_assert(sizeof(HySphereData) == 28);
static_assert(sizeof(HyCapsuleData) == 60);
static_assert(sizeof(HySolidData) == 36);
static_assert(sizeof(HyCircleData) == 28);

// Each returns 1 when every entry it needs was recorded, else 0 (parts
// recorded before a failure stay). The argument forms without a colour take
// the current attribute's primitive colour.
int HyPolygon3DDrawSphere(const HySphereData* data, unsigned translucent);
// Only the data forms check for null; pointers passed to the other forms must be valid.
int HyPolygon3DDrawSphere(const KfVectorNNGL* radii, int latitude, int longitude, unsigned translucent);
int HyLine3DDrawSphere(const HySphereData* data, unsigned translucent);
int HyLine3DDrawSphere(const KfVectorNNGL* radii, int latitude, int longitude, unsigned translucent);
int HyPolyLine3DDrawSphere(const HySphereData* data, unsigned translucent);
int HyPolyLine3DDrawSphere(const KfVectorNNGL* radii, int latitude, int longitude, unsigned translucent);

int HyPolygon3DDrawCapsule(const HyCapsuleData* data, unsigned translucent);
int HyPolygon3DDrawCapsule(const KfVectorNNGL* start, const KfVectorNNGL* end, const KfVectorNNGL* radii,
                           int latitude, int longitude, unsigned translucent);
int HyLine3DDrawCapsule(const HyCapsuleData* data, unsigned translucent);
int HyLine3DDrawCapsule(const KfVectorNNGL* start, const KfVectorNNGL* end, const KfVectorNNGL* radii,
                        int latitude, int longitude, unsigned translucent);

int HyPolygon3DDrawSolid(const HySolidData* data, unsigned translucent);
int HyPolygon3DDrawSolid(const KfVectorNNGL* a, const KfVectorNNGL* b, unsigned translucent);
int HyLine3DDrawSolid(const HySolidData* data, unsigned translucent);
int HyLine3DDrawSolid(const KfVectorNNGL* a, const KfVectorNNGL* b, unsigned translucent);
int HyPolyLine3DDrawSolid(const HySolidData* data, unsigned translucent);
int HyPolyLine3DDrawSolid(const KfVectorNNGL* a, const KfVectorNNGL* b, unsigned translucent);

int HyPolygon3DDrawCircle(const HyCircleData* data, unsigned translucent);
int HyPolygon3DDrawCircle(const KfPolygonVertex* outer, const KfPolygonVertex* inner, int divisions,
                          unsigned translucent);
int HyPolygon3DDrawCircle(float outerX, float outerY, unsigned outerColor, float innerX, float innerY,
                          unsigned innerColor, int divisions, unsigned translucent);
int HyLine3DDrawCircle(const HyCircleData* data, unsigned translucent);
int HyLine3DDrawCircle(const KfVectorNNGL* radii, int divisions, unsigned translucent);
int HyPolyLine3DDrawCircle(const HyCircleData* data, unsigned translucent);
int HyPolyLine3DDrawCircle(const KfVectorNNGL* radii, int divisions, unsigned translucent);
