/*
 * Builds and runs one segment of the scrolling race: boxes, cans, frogs, hearts, a duck and three
 * background pieces, laid out from static tables picked by segment number and player mode.
 * initiate copies a table entry into layout, and the placement steps turn its cells into objects
 * at the stage position plus a row and lane offset. Hearts come from a separate Hearts_init call,
 * which needs the boxes and cans in place because it links hearts to them. After that SetStagePos
 * shifts the segment's objects by a common delta, while AllLogic advances their own motion.
 */
#include "game/pedalgames/race10/race_stage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/app/frame_rate_mgr.h"
#include "game/pedalgames/pedal_owned.h"
#include "graphics/kf_varn/kf_math.h"

namespace {

// Deletes every object of the array from its first entry on; the buffer is
// kept.
template <typename T>
void clearArray(std::vector<T*>& array)
{
    // The front pointer is deleted before it is erased, so it is still in the array while the
    // destructor runs. A null entry does no harm, since deleting null does nothing.
    while (!array.empty()) {
        delete array.front();
        array.erase(array.begin());
    }
}

}  // namespace

P10_Stage::P10_Stage()
    : laneMarks{0, 0, 0, 0}, canAmplitude(4.0f), canPeriod(60.0f), clock(0.0f), placed(0), farBank(0),
      pendingPoints{-1, -1}, comboBreak{0, 0}
{
    // A zero cell places nothing, so a segment for which no table entry is found stays without
    // boxes, cans, frogs and hearts.
    std::memset(layout, 0, sizeof(layout));
    std::memset(heartGrid, 0, sizeof(heartGrid));
    position.Set(0.0f, 0.0f, 0.0f);
    position.w = 1.0f;
    startPosition = position;
    eventPosition[0] = eventPosition[1] = position;
}

// The members then go in reverse order: the backgrounds from the last, the
// duck, the array buffers from the boxes back to the hearts, then player 2's
// character and player 1's.
P10_Stage::~P10_Stage()
{
    // The arrays hold raw pointers and would free only their buffers, so the objects have to be
    // deleted here.
    clear();
}

void P10_Stage::GetPlayer(SharedPointer<CTovin> p1, SharedPointer<CTovina> p2)
{
    // ParamReset drops both players, so they must be handed over after the constructor with
    // arguments has run, or again after any later reset.
    tovin = p1;
    tovina = p2;
}

void P10_Stage::clear()
{
    // Hearts go before the cans and boxes because their contact records may point at one of those
    // without owning it. The duck and the backgrounds are not touched here.
    clearArray(hearts);
    clearArray(goldHearts);
    clearArray(frogs);
    clearArray(cans);
    clearArray(boxes);
}

// ---------------------------------------------------------------------------
// Placement tables

#define P10_FROGS(dir, speed) {3, 3, 0, 3, 3, 0, 3, 3, dir, speed}
// Columns 0 to 3 are the lanes, where 5 places a can and 6 a box. Frog rows instead use columns 0
// to 7 as slots, with 3 for a frog, then column 8 for the swim direction and column 9 for fifty
// times the swim speed.
#define P10_LANES(a, b, c, d) {a, b, c, d, 0, 0, 0, 0, 0, 0}
#define P10_RESPAWN {0, 1, 2, 0, 0, 0, 0, 0, 0, 0}
#define P10_NONE {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}

// Indexed by entry, row and column. Rows 0 to 2 are the ones the placement loops read; the 1 and 2
// in row 3 place no object. Entries 0 to 2 are reached only in player mode 2, the later ones in
// the single-player modes too.
const int8_t P10_Can_Box_Table_Table[8][5][10] = {
    {P10_LANES(0, 6, 6, 0), P10_LANES(0, 6, 6, 0), P10_LANES(0, 6, 6, 0), P10_RESPAWN, P10_NONE},
    {P10_LANES(0, 6, 6, 0), P10_LANES(0, 5, 5, 0), P10_LANES(0, 6, 6, 0), P10_RESPAWN, P10_NONE},
    {P10_LANES(0, 5, 5, 0), P10_LANES(0, 6, 6, 0), P10_LANES(0, 5, 5, 0), P10_RESPAWN, P10_NONE},
    {P10_LANES(0, 6, 6, 0), P10_LANES(0, 6, 6, 0), P10_FROGS(3, 40), P10_RESPAWN, P10_NONE},
    {P10_FROGS(2, 45), P10_LANES(6, 0, 6, 0), P10_LANES(6, 0, 6, 0), P10_RESPAWN, P10_NONE},
    {P10_FROGS(3, 50), P10_LANES(0, 6, 6, 0), P10_FROGS(2, 45), P10_RESPAWN, P10_NONE},
    {P10_FROGS(3, 40), P10_FROGS(2, 70), P10_FROGS(3, 40), P10_RESPAWN, P10_NONE},
    {P10_FROGS(3, 50), P10_LANES(5, 5, 5, 5), P10_FROGS(2, 50), P10_RESPAWN, P10_NONE},
};

// Segments 0 to 2 for player mode 0: one object per row, all in lane 1. The object rows match the
// heart table of the same mode, so each ordinary heart has a box or can below it.
const int8_t P10_player1_ph1_Can_Box_table[3][5][10] = {
    {P10_LANES(0, 6, 0, 0), P10_LANES(0, 6, 0, 0), P10_LANES(0, 6, 0, 0), P10_LANES(0, 1, 0, 0), P10_NONE},
    {P10_LANES(0, 6, 0, 0), P10_LANES(0, 5, 0, 0), P10_LANES(0, 6, 0, 0), P10_LANES(0, 1, 0, 0), P10_NONE},
    {P10_LANES(0, 5, 0, 0), P10_LANES(0, 6, 0, 0), P10_LANES(0, 5, 0, 0), P10_LANES(0, 1, 0, 0), P10_NONE},
};

// The same three segments for player mode 1, with everything in lane 2 instead.
const int8_t P10_player2_ph1_Can_Box_table[3][5][10] = {
    {P10_LANES(0, 0, 6, 0), P10_LANES(0, 0, 6, 0), P10_LANES(0, 0, 6, 0), P10_LANES(0, 0, 2, 0), P10_NONE},
    {P10_LANES(0, 0, 6, 0), P10_LANES(0, 0, 5, 0), P10_LANES(0, 0, 6, 0), P10_LANES(0, 0, 2, 0), P10_NONE},
    {P10_LANES(0, 0, 5, 0), P10_LANES(0, 0, 6, 0), P10_LANES(0, 0, 5, 0), P10_LANES(0, 0, 2, 0), P10_NONE},
};

#undef P10_FROGS
#undef P10_LANES
#undef P10_RESPAWN
#undef P10_NONE

// 7 is an ordinary heart and 8 a golden one. The rows and lanes are those of the box table, so a 7
// should be moved together with the box or can under it. The fifth column and fifth row are not
// read by Hearts_init.
const int8_t Heart_Table_Table[8][5][5] = {
    {{0, 7, 7, 0, 0}, {0, 7, 7, 0, 0}, {0, 7, 7, 0, 0}, {0, 8, 8, 0, 0}, {0, 0, 0, 0, 0}},
    {{0, 7, 7, 0, 0}, {0, 7, 7, 0, 0}, {0, 7, 7, 0, 0}, {0, 8, 8, 0, 0}, {0, 0, 0, 0, 0}},
    {{0, 7, 7, 0, 0}, {0, 7, 7, 0, 0}, {0, 7, 7, 0, 0}, {0, 8, 8, 0, 0}, {0, 0, 0, 0, 0}},
    {{0, 7, 7, 0, 0}, {0, 7, 7, 0, 0}, {0, 7, 7, 0, 0}, {0, 0, 8, 8, 0}, {0, 0, 0, 0, 0}},
    {{7, 0, 7, 0, 0}, {7, 0, 7, 0, 0}, {7, 0, 7, 0, 0}, {8, 0, 8, 0, 0}, {0, 0, 0, 0, 0}},
    {{7, 7, 7, 7, 0}, {0, 7, 7, 0, 0}, {7, 7, 7, 7, 0}, {8, 0, 0, 8, 0}, {0, 0, 0, 0, 0}},
    {{7, 7, 7, 7, 0}, {7, 7, 7, 7, 0}, {7, 7, 7, 7, 0}, {0, 8, 8, 0, 0}, {0, 0, 0, 0, 0}},
    {{0, 7, 7, 0, 0}, {0, 0, 0, 0, 0}, {0, 8, 8, 0, 0}, {0, 8, 8, 0, 0}, {0, 0, 0, 0, 0}},
};

const int8_t P10_Player1_ph1_heart_table[3][5][5] = {
    {{0, 7, 0, 0, 0}, {0, 7, 0, 0, 0}, {0, 7, 0, 0, 0}, {0, 8, 0, 0, 0}, {0, 0, 0, 0, 0}},
    {{0, 7, 0, 0, 0}, {0, 7, 0, 0, 0}, {0, 7, 0, 0, 0}, {0, 8, 0, 0, 0}, {0, 0, 0, 0, 0}},
    {{0, 7, 0, 0, 0}, {0, 7, 0, 0, 0}, {0, 7, 0, 0, 0}, {0, 8, 0, 0, 0}, {0, 0, 0, 0, 0}},
};

const int8_t P10_Player2_ph1_heart_table[3][5][5] = {
    {{0, 0, 7, 0, 0}, {0, 0, 7, 0, 0}, {0, 0, 7, 0, 0}, {0, 0, 8, 0, 0}, {0, 0, 0, 0, 0}},
    {{0, 0, 7, 0, 0}, {0, 0, 7, 0, 0}, {0, 0, 7, 0, 0}, {0, 0, 8, 0, 0}, {0, 0, 0, 0, 0}},
    {{0, 0, 7, 0, 0}, {0, 0, 7, 0, 0}, {0, 0, 7, 0, 0}, {0, 0, 8, 0, 0}, {0, 0, 0, 0, 0}},
};

namespace {

// Which table and entry a segment number and player mode select: 0 the
// two-player table, 1 and 2 the single-player tables, -1 none.
int pickTable(int segmentNumber, signed char playerMode, int* entry)
{
    // Segments past the end of the table repeat its last entry: segment 12 gets the layout of
    // segment 7.
    if (segmentNumber >= 8) {
        *entry = 7;
        return 0;
    }
    *entry = segmentNumber;
    // Single-player modes leave their own tables at segment 3: in mode 1, segment 2 gives table 2,
    // entry 2, and segment 3 gives table 0, entry 3. For a negative segment the result is -1 and
    // entry holds that negative number, so the result must be checked before entry is used as an
    // index.
    if (segmentNumber >= 3 || playerMode == 2)
        return segmentNumber >= 0 ? 0 : -1;
    if (segmentNumber < 0)
        return -1;
    if (playerMode == 0)
        return 1;
    if (playerMode == 1)
        return 2;
    return -1;
}

KfVectorNNGL offset(const KfVectorNNGL& p, float x, float y, float z)
{
    // Starting from a copy of p keeps its w component, which the three additions do not touch.
    KfVectorNNGL v = p;
    v.x += x;
    v.y += y;
    v.z += z;
    return v;
}

KfRotationNNGL rot(int x, int y, int z)
{
    KfRotationNNGL r;
    r.Set(x, y, z);
    r.reserved = 0;
    return r;
}

// Lanes of boxes, cans and hearts; rows along the course.
float laneZ(int lane)
{
    // Four lanes centred on z = 0: -56.25, -18.75, 18.75 and 56.25.
    return -56.25f + 37.5f * static_cast<float>(lane);
}
float rowX(int row)
{
    // Rows 0 to 3 lie at -50, 0, 50 and 100 from the stage position; only hearts use the last one.
    return -50.0f + 50.0f * static_cast<float>(row);
}

template <typename T>
void moveAll(std::vector<T*>& list, const KfVectorNNGL& delta)
{
    // Goes through the virtual SetPosition rather than writing the field, because a heart also has
    // to rebuild its world matrix when it moves.
    for (T* o : list)
        if (o)
            o->SetPosition(offset(o->position, delta.x, delta.y, delta.z));
}

}  // namespace

const int8_t* P10_BoxTableEntry(int segmentNumber, signed char playerMode)
{
    // The pointer leads into a static table and is not to be freed; null means that no entry fits
    // the segment and mode.
    int entry = 0;
    switch (pickTable(segmentNumber, playerMode, &entry)) {
    case 0:
        return &P10_Can_Box_Table_Table[entry][0][0];
    case 1:
        return &P10_player1_ph1_Can_Box_table[entry][0][0];
    case 2:
        return &P10_player2_ph1_Can_Box_table[entry][0][0];
    default:
        return nullptr;
    }
}

const int8_t* P10_HeartTableEntry(int segmentNumber, signed char playerMode)
{
    int entry = 0;
    switch (pickTable(segmentNumber, playerMode, &entry)) {
    case 0:
        return &Heart_Table_Table[entry][0][0];
    case 1:
        return &P10_Player1_ph1_heart_table[entry][0][0];
    case 2:
        return &P10_Player2_ph1_heart_table[entry][0][0];
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Placement

P10_Stage::P10_Stage(float a, float b, const KfVectorNNGL& p, float depth, int segmentNumber,
                     signed char playerMode)
    : P10_Stage()
{
    // The reset has to come first: run after initiate, it would drop the new duck and backgrounds
    // and put the stage back at the origin.
    ParamReset();
    initiate(a, b, p, depth, segmentNumber, playerMode);
}

void P10_Stage::ParamReset()
{
    // Only the players, duck and backgrounds are released. The object arrays, the two grids and
    // startPosition keep their contents.
    PedalDrop(tovin);
    PedalDrop(tovina);
    PedalDrop(duck);
    for (auto& bg : backgrounds)
        PedalDrop(bg);
    clock = 0.0f;
    for (int32_t& m : laneMarks)
        m = 0;
    placed = 0;
    farBank = 0;
    comboBreak[0] = comboBreak[1] = 0;
    canAmplitude = 4.0f;
    canPeriod = 60.0f;
    pendingPoints[0] = pendingPoints[1] = -1;
    position = KfVectorPoint(0.0f, 0.0f, 0.0f);
    eventPosition[0] = eventPosition[1] = position;
}

void P10_Stage::initiate(float, float, const KfVectorNNGL& p, float depth, int segmentNumber,
                         signed char playerMode)
{
    // The position is set before any placement step because each of them reads it.
    position = p;
    startPosition = p;
    if (const int8_t* entry = P10_BoxTableEntry(segmentNumber, playerMode))
        std::memcpy(layout, entry, sizeof(layout));
    // Must be set before the next two calls, which return at once while it is 0.
    placed = 1;
    Box_Can_init(150.0f, 150.0f, depth);
    Frog_init(150.0f, P10_FROG_FIELD, depth);
    BG_init(segmentNumber);
    Duck_init(segmentNumber);
}

void P10_Stage::Box_Can_init(float, float, float depth)
{
    if (!placed)
        return;
    const KfVectorNNGL size = KfVectorPoint(2.5f, 2.5f, 2.5f);
    // depth is the height offset at which the objects start. Row 0, column 1 of the first
    // two-player entry is a 6, so a box appears at x - 50, z - 18.75 from the stage position, with
    // a random heading.
    for (int r = 0; r < 3; r++) {
        for (int j = 0; j < 4; j++) {
            const KfVectorNNGL at = offset(position, rowX(r), depth, laneZ(j));
            const KfRotationNNGL turn = rot(0, static_cast<int>(KfRandom(65536.0f)), 0);
            if (layout[r][j] == 6)
                boxes.push_back(new CWoodbox(at, turn, size));
            else if (layout[r][j] == 5)
                cans.push_back(new COilcan(RACE10_BANK, P10_MODEL_CAN, at, turn, size, 0));
        }
    }
}

void P10_Stage::Frog_init(float, float width, float depth)
{
    if (!placed)
        return;
    // The width is cut into eight equal slots and a frog sits in the middle of its slot. A width
    // of 160 would give a step of 20 and centres from -70 to 70. The zeros in slots 2 and 5 of a
    // frog row leave two gaps to pass through.
    const float step = width / 8.0f;
    const float first = -(width / 2.0f - step / 2.0f);
    const KfVectorNNGL size = KfVectorPoint(2.5f, 2.5f, 2.5f);
    for (int r = 0; r < 3; r++) {
        for (int j = 0; j < 8; j++) {
            if (layout[r][j] != 3)
                continue;
            const KfVectorNNGL at = offset(position, rowX(r), depth, first + step * static_cast<float>(j));
            // One frog in a hundred plays the other motion.
            const int motionIndex = KfRandomI(100) == 52 ? P10_MOTION_FROG_RARE : P10_MOTION_FROG;
            const float motionSpeed = KfRandom(1.0f) + 0.5f;
            // The table stores the swim speed as a whole number: 45 becomes 0.9.
            frogs.push_back(new CCorpseFrog(RACE10_BANK, P10_MODEL_FROG, motionIndex, at, rot(0, 0, 0), size,
                                            layout[r][8], motionSpeed, static_cast<float>(layout[r][9]) / 50.0f,
                                            false, 0));
            // The mark is the swim direction less one, 1 for towards -z and 2 for towards +z; a
            // row without frogs keeps its 0.
            if (layout[r][8] == 2)
                laneMarks[r] = 1;
            else if (layout[r][8] == 3)
                laneMarks[r] = 2;
        }
    }
}

void P10_Stage::BG_init(int segmentNumber)
{
    // The height of -11 units along z is fixed, so the stage's own z does not shift the
    // backgrounds at creation.
    const KfVectorNNGL at = KfVectorPoint(position.x, position.y, -11.0f);
    const KfVectorNNGL one = KfVectorPoint(1.0f, 1.0f, 1.0f);
    // Segments up to 2 get the first model, 3 and 4 the middle one and 5 onwards the late one.
    const int third = segmentNumber <= 2 ? P10_MODEL_BG3_FIRST
                      : segmentNumber <= 4 ? P10_MODEL_BG3_MIDDLE
                                           : P10_MODEL_BG3_LATE;
    backgrounds[0] = new CBackGround(P10_MODEL_BG1, at, rot(0, 0, 0), one);
    backgrounds[1] = new CBackGround(P10_MODEL_BG2, at, rot(0, 0, 0), one);
    backgrounds[2] = new CBackGround(third, at, rot(0, 0, 0), one);
}

void P10_Stage::Duck_init(int segmentNumber)
{
    // Only segments 1 to 4 can have a duck, and then in about half the cases. With none the
    // pointer stays empty, which AllLogic and SetStagePos check for.
    if (segmentNumber < 1 || segmentNumber > 4)
        return;
    if (KfRandomI(2) != 0)
        return;
    // These offsets fall halfway between the object rows at -50, 0 and 50, and halfway between the
    // lanes at 18.75 and 56.25 on either side, so the duck starts clear of the box and can
    // positions.
    const float dx = KfRandomI(2) == 0 ? 25.0f : -25.0f;
    const float dz = KfRandomI(2) == 0 ? 37.5f : -37.5f;
    const bool towardsMinusZ = KfRandomI(2) == 0;
    duck = new P10_Duck(offset(position, dx, 0.0f, dz), rot(0, towardsMinusZ ? -0x4000 : 0x4000, 0),
                        KfVectorPoint(2.0f, 2.0f, 2.0f), towardsMinusZ ? 2 : 3);
}

void P10_Stage::Hearts_init(float, float, int segmentNumber, signed char playerMode, int)
{
    // The table is read as a flat array with five bytes to a row, so row 2, lane 1 is byte 11.
    // Without an entry the grid keeps what it held.
    if (const int8_t* entry = P10_HeartTableEntry(segmentNumber, playerMode))
        for (int r = 0; r < 4; r++)
            for (int j = 0; j < 4; j++)
                heartGrid[r][j] = entry[r * 5 + j];
    for (int r = 0; r < 4; r++) {
        for (int j = 0; j < 4; j++) {
            // Hearts start 60 above the stage and fall to their hover height by themselves.
            const KfVectorNNGL base = offset(position, rowX(r), 60.0f, laneZ(j));
            if (heartGrid[r][j] == 7) {
                hearts.push_back(new P10Heart(P10_MODEL_HEART, base, 20.0f));
            } else if (heartGrid[r][j] == 8) {
                // The golden hearts of the last row hang higher, over the
                // front bank.
                if (r == 3)
                    goldHearts.push_back(new P10Heart(P10_MODEL_GOLD_HEART, offset(base, -10.0f, 0.0f, 0.0f), 27.1f));
                else
                    goldHearts.push_back(new P10Heart(P10_MODEL_GOLD_HEART, base, 20.0f));
            }
        }
    }
    // Has to follow the loop, since it walks the hearts just added.
    __init_heart_shadow();
}

void P10_Stage::__init_heart_shadow()
{
    for (P10Heart* h : hearts) {
        if (!h)
            continue;
        // Looks for the box, or failing that the can, at the same x and z as the heart. Only
        // ordinary hearts are matched; one above a frog row finds nothing and its record stays as
        // it was.
        P10_Object* support = nullptr;
        int32_t supportKind = 0;
        for (CWoodbox* b : boxes) {
            if (b && std::fabs(b->position.x - h->position.x) <= 0.1f &&
                std::fabs(b->position.z - h->position.z) <= 0.1f) {
                support = b;
                supportKind = P10_KIND_BOX;
                break;
            }
        }
        if (!support) {
            for (COilcan* c : cans) {
                // This comparison is exact. It holds when can and heart were both computed from
                // the same stage position with the same rowX and laneZ values.
                if (c && c->position.x == h->position.x && c->position.z == h->position.z) {
                    support = c;
                    supportKind = P10_KIND_CAN;
                    break;
                }
            }
        }
        if (support) {
            // For a heart, record 0 describes what lies beneath it, not a player. The partner is
            // borrowed and must outlive its use here.
            h->contact[0].kind = supportKind;
            h->contact[0].partner = support;
            h->contact[0].contact = 1;
        }
    }
}

// ---------------------------------------------------------------------------
// Per frame

void P10_Stage::SetStagePos(const KfVectorNNGL& p)
{
    // Objects are shifted, not placed anew, so their own drift and bobbing survive. Moving the
    // stage from x = 300 to 297 takes a box at 250 to 247. startPosition and eventPosition stay
    // where they are.
    KfVectorNNGL delta = p;
    delta.x -= position.x;
    delta.y -= position.y;
    delta.z -= position.z;
    moveAll(boxes, delta);
    moveAll(cans, delta);
    moveAll(frogs, delta);
    moveAll(hearts, delta);
    moveAll(goldHearts, delta);
    for (auto& bg : backgrounds)
        if (bg)
            bg->SetPosition(offset(bg->position, delta.x, delta.y, delta.z));
    if (duck)
        duck->SetPosition(offset(duck->position, delta.x, delta.y, delta.z));
    position = p;
}

void P10_Stage::AllLogic()
{
    // Steps the segment's objects only, not the players or backgrounds. The stage clock is read
    // but not advanced here, and sharing it keeps all hearts pulsing in step.
    for (CWoodbox* b : boxes)
        if (b)
            b->ExecMotion();
    CansMotionExec();
    for (CCorpseFrog* f : frogs)
        if (f)
            f->ExecAllMotion(0.0f);
    for (P10Heart* h : hearts)
        if (h)
            h->ExecAllMotion(clock);
    for (P10Heart* h : goldHearts)
        if (h)
            h->ExecAllMotion(clock);
    if (duck)
        _duckMotion();
}

void P10_Stage::_duckMotion()
{
    P10_Duck* d = duck.Get();
    const float s = FrameRateMgr_GetScale();
    // A turn requested at the end of one frame takes effect here in the next one.
    d->StatusStep();
    KfVectorNNGL p = d->position;
    // Slow towards -z, faster back.
    if (d->status == 2)
        p.z -= 0.15f * s;
    else if (d->status == 3)
        p.z += 0.35f * s;
    d->SetPosition(p);
    KfRotationNNGL r = d->rotation;
    // Rolls the duck from side to side by up to 4096 angle units; one full sway takes about 75
    // clock units (2 pi x 12).
    r.z = static_cast<int32_t>(std::sin(clock / 12.0f) * 4096.0f);
    d->SetRotation(r);
    // Turning, it takes a random one of its two lanes.
    if (p.z > 100.0f) {
        // The turning limits are absolute z values, while the new lane is taken relative to the
        // stage, which may have scrolled since the last turn.
        d->statusRequest = 2;
        r.y = -0x4000;
        p.x = KfRandomI(2) == 0 ? position.x + 25.0f : position.x - 25.0f;
    } else if (p.z < -200.0f) {
        d->statusRequest = 3;
        r.y = 0x4000;
        p.x = KfRandomI(2) == 0 ? position.x + 25.0f : position.x - 25.0f;
    }
    d->SetPosition(p);
    d->SetRotation(r);
}

void P10_Stage::CansMotionExec()
{
    const float s = FrameRateMgr_GetScale();
    for (COilcan* c : cans) {
        if (!c)
            continue;
        c->StatusStep();
        KfVectorNNGL p = c->position;
        if (c->status == 0) {
            // Status 0 is the first rise from the starting depth. On passing the rest height the
            // can is held there, and the request moves it to the dive cycle on the next frame.
            p.y += 0.3f * s;
            if (p.y > c->restHeight) {
                p.y = c->restHeight;
                c->statusRequest = 1;
            }
            c->SetPosition(p);
        } else if (c->status == 1) {
            // The dive timer runs one cycle: surfacing and wobbling from 160
            // down to 0, hopping to -19, diving to -90.
            c->diveTimer = static_cast<int32_t>(static_cast<float>(c->diveTimer) - s);
            // At a frame scale of 1 the timer steps from -90 to -91 and is set back to 160 in the
            // same frame, which then already counts as surfacing.
            if (c->diveTimer < -90)
                c->diveTimer = 160;
            if (c->diveTimer < 0) {
                // At a frame scale of 1, timer values -1 to -19 lift the can by about 5.7 in all
                // as a warning hop. From -20 on it sinks 0.7 a frame, with -30 as the lowest
                // point.
                if (c->diveTimer > -20)
                    p.y += 0.3f * s;
                else
                    p.y = std::max(-30.0f, p.y - 0.7f * s);
                c->SetPosition(p);
            } else {
                // The climb is 1 per scaled frame, and only a can above its rest height is handed
                // to the wobble, which then sets the height itself. At 4 clock units a call and a
                // period of 60, a full wave would take about 94 calls.
                p.y += s;
                if (p.y > c->restHeight) {
                    c->SetPosition(p);
                    c->Vibrate_Motion(0.0f, canAmplitude, canPeriod);
                } else {
                    // Keeping the clock at 0 while the can is at or below its rest height makes
                    // the wobble start from its phase each time the can surfaces.
                    c->wobbleClock = 0.0f;
                    c->SetPosition(p);
                }
            }
        }
    }
}
