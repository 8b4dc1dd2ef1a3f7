// Mini game 16's hearts and skulls, and the game's three schedules: the
// computer car's speed orders, the enemy cars' offsets and the skull
// launches.
#include <array>

#include "game/pedalgames/carrace04/pedal_game04.h"
#include "game/pedalgames/carrace04/pedal_game04_local.h"

namespace {

using p04::Scale;

// The computer car's orders: each pattern opens with its fixed rows and
// goes on with alternating kinds at times spread up to its last row, the
// gaps alternating short and long so that fast and slow stretches differ.
struct ComTable {
    // Indexed by pattern, row and then time or kind; kind 1 speeds the car up and kind 0 slows it
    // down.
    float v[3][200][2];
};

// Copies the fixed rows and spreads the rest evenly on average, as a short and a long gap together
// make two mean gaps. Pattern 0 has 108 rows left between 386.8 and 3000, a mean of about 24.2, so
// its gaps alternate between 14.5 and 33.9. `total` must be larger than N and at most 200.
template <int N>
constexpr void fillPattern(float (&rows)[200][2], const float (&head)[N][2], int total, float last)
{
    const int headNum = N;
    for (int r = 0; r < 200; r++)
        rows[r][0] = rows[r][1] = 0.0f;
    for (int r = 0; r < headNum; r++) {
        rows[r][0] = head[r][0];
        rows[r][1] = head[r][1];
    }
    const int rest = total - headNum;
    const float from = head[headNum - 1][0];
    const float gap = (last - from) / static_cast<float>(rest);
    float t = from;
    float kind = head[headNum - 1][1];
    for (int k = 0; k < rest; k++) {
        const bool lastRow = k == rest - 1;
        // The last row gets its time directly, free of summed rounding. With an odd rest, as in
        // pattern 2, this also makes the last gap a whole mean gap and not 0.6 of one.
        t = lastRow ? last : t + gap * (k % 2 == 0 ? 0.6f : 1.4f);
        kind = kind == 1.0f ? 0.0f : 1.0f;
        rows[headNum + k][0] = t;
        rows[headNum + k][1] = kind;
    }
}

constexpr float kHead0[][2] = {{162.0f, 0}, {173.8f, 1}, {257.8f, 0}, {267.8f, 1}, {307.8f, 0}, {386.8f, 1}};
constexpr float kHead1[][2] = {{10.0f, 1}, {134.0f, 0}, {354.0f, 1}, {570.0f, 0}, {718.0f, 1}, {768.0f, 0}};
constexpr float kHead2[][2] = {{4.0f, 0},  {10.0f, 1}, {16.0f, 0},  {22.0f, 1},
                               {30.0f, 0}, {34.0f, 1}, {130.0f, 0}, {386.0f, 1}};

constexpr ComTable makeComTable()
{
    ComTable t{};
    fillPattern(t.v[0], kHead0, 114, 3000.0f);
    fillPattern(t.v[1], kHead1, 98, 2984.0f);
    fillPattern(t.v[2], kHead2, 137, 2994.0f);
    return t;
}

// Built at compile time, so the table is ready before any code runs, and a row written beyond its
// bounds would stop the build.
constexpr ComTable kComTable = makeComTable();

// Enemy schedules: rows k = 0..4 run from 120 + 180k to 180 + 180k; the
// offsets (from, to) by pattern, car and row.
struct EnyTable {
    // Indexed by pattern, car, row and then start, end, from and to. Rows 5 to 9 stay zero, and
    // EnyCarMove steps past them.
    int32_t v[3][4][10][4];
};

// Each row begins at the offset where the one before it ended. This must hold, because EnyCarMove
// adds the difference and never places the car at `from`. No offset lies between -3 and +2, the
// gap that the default move keeps free.
constexpr int kEnyOffsets[3][4][5][2] = {
    {{{-9, -5}, {-5, -4}, {-4, -3}, {-3, -9}, {-9, -5}},
     {{-9, -5}, {-5, -4}, {-4, -3}, {-3, -9}, {-9, -5}},
     {{8, 4}, {4, 3}, {3, 8}, {8, 2}, {2, 4}},
     {{8, 4}, {4, 4}, {4, 8}, {8, 2}, {2, 4}}},
    {{{-9, -5}, {-5, -4}, {-4, -9}, {-9, -3}, {-3, -5}},
     {{-9, -5}, {-5, -4}, {-4, -9}, {-9, -3}, {-3, -5}},
     {{8, 4}, {4, 3}, {3, 2}, {2, 8}, {8, 4}},
     {{8, 4}, {4, 3}, {3, 2}, {2, 8}, {8, 4}}},
    {{{-9, -5}, {-5, -4}, {-4, -3}, {-3, -9}, {-9, -5}},
     {{-9, -5}, {-5, -4}, {-4, -9}, {-9, -3}, {-3, -5}},
     {{8, 4}, {4, 3}, {3, 8}, {8, 2}, {2, 4}},
     {{8, 4}, {4, 3}, {3, 2}, {2, 8}, {8, 4}}},
};

constexpr EnyTable makeEnyTable()
{
    EnyTable t{};
    for (int p = 0; p < 3; p++)
        for (int c = 0; c < 4; c++)
            for (int k = 0; k < 5; k++) {
                // Row 2 runs from 480 to 540, for example: 60 units of movement, then 120 of rest
                // before the next row.
                t.v[p][c][k][0] = 120 + 180 * k;
                t.v[p][c][k][1] = 180 + 180 * k;
                t.v[p][c][k][2] = kEnyOffsets[p][c][k][0];
                t.v[p][c][k][3] = kEnyOffsets[p][c][k][1];
            }
    return t;
}

constexpr EnyTable kEnyTable = makeEnyTable();

// Skull launches, the same in every player mode: rows 0 to 11, then the
// closing (-1, -1, -1) row; the rest are zero.
struct SkullTable {
    float v[3][200][3];
};

// A row holds the leg, the time in that leg and a code that SkullInit splits into lane and
// direction. Neither the closing row nor the zero rows match leg 2 or 3, so they launch nothing.
constexpr float kSkullRows[13][3] = {
    {2, 60, 7},  {2, 240, 8}, {2, 360, 15}, {2, 600, 11}, {2, 675, 12}, {2, 970, 3},   {2, 1000, 0},
    {3, 60, 7},  {3, 240, 8}, {3, 460, 15}, {3, 700, 3},  {3, 730, 0},  {-1, -1, -1},
};

constexpr SkullTable makeSkullTable()
{
    SkullTable t{};
    for (int b = 0; b < 3; b++)
        for (int r = 0; r < 13; r++)
            for (int k = 0; k < 3; k++)
                t.v[b][r][k] = kSkullRows[r][k];
    return t;
}

constexpr SkullTable kSkullTable = makeSkullTable();

}  // namespace

// The tables are local to this file; these references give other files access and keep the array
// sizes in the type.
const float (&ComControl)[3][200][2] = kComTable.v;
const int32_t (&EnyPos)[3][4][10][4] = kEnyTable.v;
const float (&SkullControl_Inst)[3][200][3] = kSkullTable.v;

HEARTSTATE::HEARTSTATE() : catchable(0)
{
    position = KfVectorPoint(0.0f, 1.65f, 0.0f);
    rotation.Set(-0x4000, 0, 0);
    rotation.reserved = 0;
    scale = KfVectorPoint(0.2f, 0.2f, 0.2f);
}

SKULLSTATE::SKULLSTATE()
{
    position = KfVectorPoint(0.0f, 0.0f, 0.0f);
    rotation.Set(0, 0, 0);
    rotation.reserved = 0;
    scale = KfVectorPoint(2.0f, 2.0f, 2.0f);
    speed = KfVectorPoint(0.0f, 0.0f, 0.0f);
}

// Makes a new set on every call, whatever the count says. The first four hearts lie on player 1's
// side and the last four on player 2's. They begin uncatchable and so hidden, until HeartControl
// has sent them out from the computer car.
void CPedalGame04::InitHeart(int count)
{
    (void)count;
    delete[] hearts;
    hearts = new HEARTSTATE[PEDALGAME04_HEART_NUM];
    // The steps of 0.8 make the hearts arrive one after another. With the computer car at z 0 and
    // a drift of 0.03, heart 3 reaches -4 after about 37 units and heart 0 after about 117.
    static const float kOffset[PEDALGAME04_HEART_NUM] = {-0.5f, -1.3f, -2.1f, -2.9f, 0.5f, 1.3f, 2.1f, 2.9f};
    for (int i = 0; i < PEDALGAME04_HEART_NUM; i++) {
        HEARTSTATE& h = hearts[i];
        if (comCar)
            h.position = comCar->position;
        h.position.y = 3.0f;
        h.position.z += kOffset[i];
        h.catchable = 0;
        heartSpeedY[i] = 0.5f;
    }
}

void CPedalGame04::HeartControl()
{
    if (!hearts)
        return;
    const float s = Scale();
    for (int i = 0; i < PEDALGAME04_HEART_NUM; i++) {
        const bool left = i < 4;
        // The hearts of a player who is not in stand still and never become catchable here.
        if (!PlayerIn(left ? 0 : 1))
            continue;
        HEARTSTATE& h = hearts[i];
        h.rotation.z = static_cast<int>(static_cast<float>(h.rotation.z) + 910.0f * s);
        // The vertical speed is kept but moves nothing: the hearts hold the
        // height they were given.
        if (h.position.y >= 1.9f)
            heartSpeedY[i] -= 0.05f * s;
        else if (heartSpeedY[i] < 0.0f)
            heartSpeedY[i] = -heartSpeedY[i] * 4.0f / 5.0f;
        h.position.x += courseSpeed * s;
        // Moves the heart outwards and tests the edge in one expression, so the step is taken on
        // every pass.
        const bool back = left ? (h.position.z -= 0.03f * s) <= -4.0f : (h.position.z += 0.03f * s) >= 4.0f;
        if (back) {
            // At the edge the heart goes back to the computer car and becomes catchable again. A
            // caught heart drifts on unseen until it gets here, which sets the wait before it
            // returns.
            if (comCar)
                h.position = comCar->position;
            h.position.z += left ? -0.5f : 0.5f;
            h.position.y = 2.0f;
            heartSpeedY[i] = 0.4f;
            h.catchable = 1;
        }
    }
}

// Gives a heart to a car that is unprotected, in play and close enough in x, if the heart is
// within that player's strip of z.
void CPedalGame04::isGetHeart()
{
    if (!hearts || !cars)
        return;
    const float rate = Rate();
    for (int i = 0; i < PEDALGAME04_HEART_NUM; i++) {
        HEARTSTATE& h = hearts[i];
        if (h.catchable != 1)
            continue;
        for (int p = 0; p < 2; p++) {
            CPlayerCar& car = cars[p];
            // The heart is tested again for the second player, because the first may have taken it
            // in this same pass.
            if (car.protection != 0 || !PlayerIn(p) || h.catchable != 1)
                continue;
            // Strips around the cars' lanes: -1.8 with 0.3 to either side for player 1, and 2.1
            // with 0.4675 for player 2.
            const bool inLane = p == 0 ? (-2.1f <= h.position.z && h.position.z <= -1.5f)
                                       : (1.6325f <= h.position.z && h.position.z <= 2.5675f);
            if (!inLane || !(h.position.x - 1.0f <= car.position.x && car.position.x <= h.position.x + 1.0f))
                continue;
            IncSuccessGauge(static_cast<signed char>(p), rate, &car.position, 0, 1, 0);
            Combo(static_cast<signed char>(p));
            PedalStartEffect((p == 0 ? P04FX_CATCH_P1 : P04FX_CATCH_P2) + i, PEDALGAME04_BANK, 7, 18, 5,
                             car.position.x, car.position.y, car.position.z);
            h.catchable = 0;
        }
    }
}

// Launches the rows whose time is reached in this call; several may go at once. A subPhase other
// than 2 counts as leg 3, so it should be called in those two legs only.
void CPedalGame04::SkullLaunch()
{
    const float legValue = subPhase == 2 ? 2.0f : 3.0f;
    const float T = static_cast<float>(subPhase == 2 ? leg2Time : leg3Time);
    const float s = Scale();
    const int block = playerMode < 0 || playerMode > 2 ? 0 : playerMode;
    for (int r = 0; r < 200; r++) {
        const float* row = SkullControl_Inst[block][r];
        // The start of the window is left out and its end included. At a time of 59 and a scale of
        // 1 the row at 60 fires, and at 60 it does not fire again.
        if (row[0] == legValue && T < row[1] && row[1] <= T + s)
            SkullInit(r);
    }
}

void CPedalGame04::SkullInit(int row)
{
    if (!skulls || row < 0 || row >= 200)
        return;
    int k = -1;
    for (int i = 0; i < PEDALGAME04_SKULL_NUM; i++) {
        if (skullInUse[i] == 0) {
            k = i;
            break;
        }
    }
    // With no free slot the launch is dropped and not made up later.
    if (k < 0)
        return;
    const int block = playerMode < 0 || playerMode > 2 ? 0 : playerMode;
    const float code = SkullControl_Inst[block][row][2];
    SKULLSTATE& sk = skulls[k];
    skullInUse[k] = 1;
    sk.position.x = CourseX() + 9.0f;
    static const float kLaneZ[4] = {-1.9f, -1.0f, 1.0f, -2.1f};
    // The code divided by 4 gives the lane and its remainder the direction. Code 15 gives lane 3,
    // z -2.1, and the default case with speeds -0.05 and 0.1; code 8 gives lane 2, z 1.0, and case
    // 0.
    const int lane = static_cast<int>(code * 0.25f);
    sk.position.z = lane >= 0 && lane < 4 ? kLaneZ[lane] : 0.0f;
    switch (static_cast<int>(code) % 4) {
    case 0:
        sk.speed.x = -0.05f;
        sk.speed.z = -0.1f;
        break;
    case 1:
        sk.speed.x = -0.1f;
        sk.speed.z = -0.05f;
        break;
    case 2:
        sk.speed.x = -0.1f;
        sk.speed.z = 0.05f;
        break;
    default:
        sk.speed.x = -0.05f;
        sk.speed.z = 0.1f;
        break;
    }
}

void CPedalGame04::SkullMove()
{
    if (!skulls)
        return;
    const float s = Scale();
    for (int i = 0; i < PEDALGAME04_SKULL_NUM; i++) {
        if (!skullInUse[i])
            continue;
        SKULLSTATE& sk = skulls[i];
        // Turns the skull round before it would cross 4.5 on either side: at z 4.45 with speed 0.1
        // the next place would be 4.55, so the speed becomes -0.1.
        if (sk.position.z + sk.speed.z >= 4.5f || sk.position.z + sk.speed.z <= -4.5f)
            sk.speed.z = -sk.speed.z;
        sk.position.x += sk.speed.x * s;
        // The course speed is added on top, so the skull's own x speed is relative to the course,
        // and its negative values bring it towards the cars.
        sk.position.x += courseSpeed * s;
        sk.position.z += sk.speed.z * s;
        // Six behind the course the slot is released, and SkullInit can use it for a later launch.
        if (sk.position.x + sk.speed.x <= CourseX() - 6.0f)
            skullInUse[i] = 0;
    }
}
