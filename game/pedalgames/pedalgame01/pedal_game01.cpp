/*
 * Runs a pedal game in which roses fall towards a band near the floor and a pedal press kicks
 * those inside it back up, each kick filling the gauge. PhaseMain picks the work for the base
 * phase; in play, PlayFrame reads the pedals, moves the roses through their states and lets
 * PadTouch kick before Update moves them and OutCheck bounces or misses them. The gauge sum then
 * drives Pedal01ChangePhase, which starts the sub-phases that add roses, and TubeRise. The methods
 * share roses, the per-rose timers, bandCounter and drawState. Init must run before play, since it
 * arms the one-time flags.
 */
#include "game/pedalgames/pedalgame01/pedal_game01.h"

#include <algorithm>
#include <cmath>

#include "game/app/frame_rate_mgr.h"
#include "game/hud/game_ui.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"

namespace {

enum : int {
    SE_TUBE_LIGHT = 947505,  // a kick lights the ready tubes
    SE_BOUNCE = 947506,
    SE_MISS_A = 947507,
    SE_MISS_B = 947508,
    SE_TUBE_UP = 947509,
    SE_SPAWN = 947510,
    SE_MISS_C = 947511,
    SE_SUB_PHASE = 947513,
    SE_CHARA = 947504,
};

// Walls stand at x = -11 and 11 with the players' halves meeting at 0. The speed limits below are
// per unit of frame scale, so they hold at any frame rate.
constexpr float kWallX = 11.0f;
constexpr float kSpeedMaxY = 0.4f;
constexpr float kSpeedMaxX = 0.8f;
constexpr int kPlayWait = 60;
constexpr int kRespawnWait = 60;
// A rose whose waitTimer is below this neither moves nor can start a kick; RosesInit sets the
// timer to 0 to begin the wait.
constexpr float kRoseWait = 30.0f;

float Scale()
{
    return FrameRateMgr_GetScale();
}

}  // namespace

// Gauge share of one kick by level, for one player. At 1/24 about 12 kicks fill half of the gauge,
// at 1/90 about 45.
const float CPedalGame01::m_ndiff[16] = {
    1.0f / 24, 1.0f / 28, 1.0f / 28, 1.0f / 30, 1.0f / 30, 1.0f / 32, 1.0f / 32, 1.0f / 38,
    1.0f / 44, 1.0f / 50, 1.0f / 56, 1.0f / 62, 1.0f / 68, 1.0f / 74, 1.0f / 80, 1.0f / 90,
};
const float CPedalGame01::m_ndiff_2P[16] = {
    1.0f / 20, 1.0f / 22, 1.0f / 22, 1.0f / 22, 1.0f / 24, 1.0f / 24, 1.0f / 24, 1.0f / 28,
    1.0f / 32, 1.0f / 36, 1.0f / 40, 1.0f / 44, 1.0f / 48, 1.0f / 52, 1.0f / 56, 1.0f / 60,
};

// The state runs in a cycle: 1 in play, 2 missed and waiting to respawn, 0 due for RosesInit,
// which puts it back to 1. Only state 1 can be missed, so one fall counts once.
SROSES::SROSES() : size(1.4f), state(1), kickable(1), shown(0), model(0)
{
    pos.Set(0.0f, 0.0f, 0.0f);
    vel.Set(0.0f, 0.0f, 0.0f);
    acc.Set(0.0f, 0.0f, 0.0f);
    pos.w = vel.w = acc.w = 0.0f;
}

CPedalGame01::TUBESTATE::TUBESTATE() : lit(0), shown(0), rising(0), ready(0), pos{0.0f, -92.0f, -77.0f} {}

// Asks the frame for one extra sound slot, which Pedal01ChangePhase uses. The models and motions
// stay null until Load runs in MG_INIT, so an object destroyed before that reaches Clear with null
// pointers.
CPedalGame01::CPedalGame01(MlTask* parent, int gameNo, signed char playerMode, signed char level)
    : CPedalGameFrame(parent, gameNo, playerMode, level, 1), roseNum(1), bandLine(-4.0f), bandHeight(2.0f),
      gravity(-0.005f), kickFactor(1.01f), bandCounter(0), waitTimer{}, respawnTimer{}, blinkCounter{}, inBand{},
      missPressDone{}, holdState{}, playFrame(0), trigger{1, 1}, charaCount(0), charaFrame(0.0f),
      charaPrevTime(-1.0f), charaMotion(nullptr), firstPlayFrame(1), playSetup(1), charaShown(1), roseFrame{},
      blooming{}, openingCam(-70.0f), openingSound(0), successStarted(0), successFirst(0), failedStarted(0),
      shadowA(nullptr), shadowB(nullptr), stage{}, tubeModel{}, tubeLitModel{}, roseModel{}, charaModel(nullptr),
      mainFigure(nullptr), figures{}, roseIdle(nullptr), roseBloom(nullptr), charaMotions{}, winMotion(nullptr),
      loseMotion(nullptr), figureMotions{}
{
    stageBase.Set(0.0f, -21.0f, -77.0f);
    stageBase.w = 1.0f;
    charaSpeed.Set(0.0f, 0.0f, 0.0f);
    Init();
}

CPedalGame01::~CPedalGame01()
{
    // The slot is given back before the freeing routine. Clear may have run already in MG_CLEAR,
    // so it must bear a second call.
    ReleaseExtraSlots();
    Clear();
}

// Called by the constructor and again at MG_INIT, so everything that must start afresh belongs
// here and not only in the initialiser list. It does not put the tubes' heights back.
void CPedalGame01::Init()
{
    const int lv = level;
    roseNum = playerMode == 2 ? 2 : 1;
    bandLine = -4.0f;
    bandHeight = 2.0f;
    gravity = -0.005f;
    if (lv <= 3)
        kickFactor = 1.01f;
    else if (lv <= 7)
        kickFactor = 1.015f;
    else if (lv <= 11)
        kickFactor = 1.02f;
    else if (lv <= 13)
        kickFactor = 1.025f;
    else
        kickFactor = 1.03f;
    bandCounter = 0;
    for (int i = 0; i < PEDALGAME01_ROSE_MAX; i++) {
        // Equal to kRoseWait, so a slot counts as past its wait until RosesInit clears the timer.
        waitTimer[i] = 30.0f;
        respawnTimer[i] = 0;
        blinkCounter[i] = 0;
        inBand[i] = 0;
        missPressDone[i] = 0;
        blooming[i] = 0;
    }
    holdState[0] = holdState[1] = 0;
    playFrame = 0;
    trigger[0] = trigger[1] = 1;
    stageBase.Set(0.0f, -21.0f, -77.0f);
    // Tubes 4 and 5 stand from the start; the others keep what they were.
    for (int j = 4; j < PEDALGAME01_TUBE_NUM; j++) {
        tubes[j].shown = 1;
        tubes[j].ready = 1;
    }
    chara.position.Set(0.0f, -21.0f, 5.0f);
    chara.rotation.Set(0, 0, 0);
    chara.scale.Set(0.8f, 0.8f, 0.8f);
    charaSpeed.Set(0.0f, 0.0f, 0.0f);
    charaCount = 0;
    charaPrevTime = -1.0f;
    firstPlayFrame = 1;
    playSetup = 1;
    charaShown = 1;
    for (SDRAWSTATE& d : drawState)
        d.scale.Set(0.3f, 0.3f, 0.3f);
    openingCam = -70.0f;
    openingSound = 0;
    successStarted = successFirst = failedStarted = 0;
}

float CPedalGame01::GetDifficultyNum() const
{
    // A level outside 0 to 15 reads entry 0 instead of running past the tables. The same rate
    // feeds the gauge steps, the target counter and each kick, so these agree only while all take
    // it from here.
    const int lv = level < 0 || level > 15 ? 0 : level;
    return playerMode == 2 ? m_ndiff_2P[lv] : m_ndiff[lv];
}

// A random yes whose chance grows with the level. The draw is cut to a whole number and compared
// with 0, so an even draw gives about one in 6 up to level 3 and one in 2 from level 13. It
// decides whether a wall bounce also flips the vertical speed and whether a kick goes the opposite
// way sideways.
bool CPedalGame01::GetDifficultyRate() const
{
    const int lv = level;
    float n;
    if (lv <= 3)
        n = 6.0f;
    else if (lv <= 6)
        n = 5.0f;
    else if (lv <= 9)
        n = 4.0f;
    else if (lv <= 12)
        n = 3.0f;
    else
        n = 2.0f;
    return static_cast<int>(KfRandom(n)) == 0;
}

// Puts rose i at its start height, at rest, and restarts its wait. With two players an even index
// lands in the left half and an odd one in the right, so each side gets its share; a single
// player's rose starts at a whole-number x around the middle. The caller decides when it is shown
// and kickable.
void CPedalGame01::RosesInit(int i)
{
    SROSES& r = roses[i];
    r.size = 1.4f;
    r.pos.y = 2.45f;
    r.pos.z = 0.0f;
    r.vel.x = r.acc.x = r.vel.y = 0.0f;
    r.acc.y = 0.0f;
    if (playerMode == 2) {
        const float v = KfRandom(8.2f);
        r.pos.x = i % 2 == 0 ? -v : v;
    } else {
        r.pos.x = static_cast<float>(static_cast<int>(KfRandom(8.0f)) - 4);
    }
    PedalStartEffect(14008 + i, PEDALGAME01_BANK, 0, 39, 5, r.pos.x, r.pos.y, r.pos.z);
    if (r.state == 0)
        r.state = 1;
    waitTimer[i] = 0.0f;
    blinkCounter[i] = 0;
    inBand[i] = 0;
    r.shown = 0;
    // The draw is capped at 4 in case it returns its upper limit, which keeps the model index
    // within 0 to 4.
    int m = static_cast<int>(KfRandom(5.0f));
    r.model = static_cast<uint8_t>(m >= 5 ? 4 : m);
}

// Tests the rose against the kick band and counts the contact. With size 1.4, line -4 and height
// 2, the band holds for y between -5.9 and -1.6. It is no pure query: each hit raises bandCounter,
// which all roses share and which speeds up later kicks, so an added call changes the play.
int CPedalGame01::IsLineTouch(int i)
{
    const SROSES& r = roses[i];
    const float y = r.pos.y;
    if (y - r.size - 1.0f < bandLine && bandLine - bandHeight < y + r.size - 1.5f) {
        bandCounter++;
        inBand[i] = 1;
        return 1;
    }
    inBand[i] = 0;
    return 0;
}

// Moves each rose past its wait by one frame. Vertical speed takes the rose's own acceleration
// plus gravity: after an ordinary kick, at scale 1, it loses 0.0008 + 0.005 = 0.0058 a frame.
// Missed roses keep falling too, as the state is not tested here.
void CPedalGame01::Update()
{
    const float s = Scale();
    for (int i = 0; i < roseNum; i++) {
        if (waitTimer[i] < kRoseWait)
            continue;
        SROSES& r = roses[i];
        const float v = r.vel.y + r.acc.y * s;
        // The limit is tested before gravity is added, so a fall can pass 0.4 slightly for one
        // frame and is then set back. The sign comes from the old speed, which keeps the
        // direction.
        if (v > kSpeedMaxY || v < -kSpeedMaxY) {
            if (r.vel.y < 0.0f)
                r.vel.y = -kSpeedMaxY;
            else if (r.vel.y > 0.0f)
                r.vel.y = kSpeedMaxY;
        } else {
            r.vel.y = v + gravity * s;
        }
        r.pos.y += r.vel.y * s;
        const float h = r.vel.x + r.acc.x * s;
        if (h < -kSpeedMaxX || h > kSpeedMaxX) {
            r.vel.x = r.vel.x > 0.0f ? kSpeedMaxX : -kSpeedMaxX;
            r.acc.x = 0.0f;
        } else {
            r.vel.x = h;
        }
        r.pos.x += r.vel.x * s;
        OutCheck(i);
        drawState[i].rotation.z = 0x8000 - KfArcTan2(r.vel.x, r.vel.y);
    }
}

void CPedalGame01::OutCheck(int i)
{
    SROSES& r = roses[i];
    const float rightEdge = r.pos.x + r.size;
    if (r.pos.x - r.size < -kWallX) {
        // The rose is set 0.1 inside the wall: at size 1.4 it is caught below x = -9.6 and put at
        // -9.5, so the next check does not find it outside again and flip it back. Touching a wall
        // also makes it kickable again.
        r.pos.x = r.size - 10.9f;
        r.vel.x = -r.vel.x;
        r.kickable = 1;
        PedalSeStart(-1, SE_BOUNCE);
        if (GetDifficultyRate())
            r.vel.y = -r.vel.y;
    }
    if (rightEdge > kWallX) {
        r.pos.x = 10.9f - r.size;
        r.kickable = 1;
        r.vel.x = -r.vel.x;
        PedalSeStart(-1, SE_BOUNCE);
        if (GetDifficultyRate())
            r.vel.y = -r.vel.y;
    }
    // The top edge is cut to a whole number before both tests. At size 1.4 the ceiling limit is
    // 8.05, so the bounce comes when the edge reaches 9, and the rose is then put back at y =
    // 6.65.
    const int top = static_cast<int>(r.pos.y + r.size);
    if (static_cast<float>(top) > 2.0f * r.size + 5.25f) {
        r.kickable = 1;
        r.pos.y = r.size + 5.25f;
        r.vel.y = -r.vel.y;
        PedalSeStart(-1, SE_BOUNCE);
    }
    // A miss comes when the top edge is at or below -4 - 2 = -6, which is y = -7.4 at size 1.4. By
    // then the rose is already below the band.
    if (r.state == 1 && static_cast<float>(top) <= bandLine - bandHeight) {
        PedalSeStart(-1, SE_MISS_A);
        PedalSeStart(-1, SE_MISS_B);
        const int side = drawState[i].position.x > 0.0f ? 1 : 0;
        // With two players the side on which the rose fell names the player who loses the combo;
        // otherwise it is the single player, whose index is playerMode itself.
        const int player = playerMode == 2 ? side : playerMode;
        const bool keep = playerMode != 2 && side == 0 && holdState[player] == 1;
        if (!keep) {
            combo[player] = 0;
            if (CGameUI* ui = g_pGameUI)
                ui->DestroyCombo(static_cast<signed char>(player));
        }
        MissEffects(i, side);
        PedalSeStart(-1, SE_MISS_C);
        // A miss takes away the speed gained from earlier band contacts, for all roses at once.
        // State 2 then stops this branch from running again while the rose falls on.
        bandCounter = 0;
        r.state = 2;
        missPressDone[i] = 0;
    }
}

// Kicks each kickable rose that is in the band and in half p, where 1 is the right half. A single
// player's press calls this for both halves; a rose at exactly x = 0 fits both, but the first kick
// clears kickable. The same flag stops repeats when PlayFrame calls this once for each active
// rose.
void CPedalGame01::PadTouch(SPAD p)
{
    for (int i = 0; i < roseNum; i++) {
        SROSES& r = roses[i];
        const int band = IsLineTouch(i);
        if (!band || !r.kickable)
            continue;
        if (p == 1 ? !(r.pos.x >= 0.0f && r.pos.x <= kWallX) : !(r.pos.x >= -kWallX && r.pos.x <= 0.0f))
            continue;
        // Ready tubes light at the kick.
        bool anyLit = false;
        for (TUBESTATE& t : tubes) {
            if (t.ready && !t.lit) {
                t.lit = 1;
                anyLit = true;
            }
        }
        (void)anyLit;
        PedalSeStart(-1, SE_TUBE_LIGHT);
        KickEffects(i, p);
        const int q = playerMode == 2 ? p : playerMode;
        IncSuccessGauge(static_cast<signed char>(q), GetDifficultyNum(), &drawState[i].position, 0, 1, 0);
        Combo(static_cast<signed char>(q));
        // Kick burst at the rose, kept above the floor.
        {
            const float by = r.pos.y <= -4.0f ? -5.0f : r.pos.y - 1.0f;
            PedalStartEffect(14078 + i, PEDALGAME01_BANK, 22, 61, 5, r.pos.x, by, r.pos.z);
            PedalSetEffectRot(14078 + i, 0, 0, 0);
        }
        float t;
        if (p == 1) {
            // The share is 0 at the middle of the half and 1 at the wall or the centre line, so a
            // rose kicked at x = 5.5 goes straight up. At x = 11 with a zero draw the speed is
            // -0.275 * 1 * 0.5 = -0.1375, towards the other half; the left half mirrors the
            // direction but draws from a wider range.
            t = std::fabs((r.pos.x - 5.5f) / 5.5f);
            const float rnd = KfRandom(0.18333334f);
            r.vel.x = (-0.275f - rnd) * t * 0.5f;
        } else {
            t = std::fabs((r.pos.x + 5.5f) / 5.5f);
            const float rnd = KfRandom(0.36666667f);
            r.vel.x = (rnd + 0.275f) * t * 0.5f;
        }
        r.vel.x *= kickFactor;
        if (GetDifficultyRate())
            r.vel.x = -r.vel.x;
        // The absolute value sends the rose up even when it was falling, and a little faster than
        // it came.
        r.vel.y = std::fabs(r.vel.y) * kickFactor;
        const int n = bandCounter;
        // Band contacts count more at higher levels. With 10 contacts, level 0 gives 1 + 10/100 =
        // 1.1 sideways and 1 + 10/250 = 1.04 upwards; level 15 takes 50 off both divisors, giving
        // 1.2 and 1.05.
        const int k = (level / 3) * 10;
        r.vel.x *= static_cast<float>(n) / static_cast<float>(100 - k) + 1.0f;
        r.vel.y *= static_cast<float>(n) / static_cast<float>(250 - k) + 1.0f;
        // Only the exact counts 3, 6 and 9 get a softer pull; each other count, including those in
        // between, takes the last value.
        if (n == 3)
            r.acc.y = -0.0005f;
        else if (n == 6)
            r.acc.y = -0.0006f;
        else if (n == 9)
            r.acc.y = -0.0007f;
        else
            r.acc.y = -0.0008f;
        // Blocks a second kick on the same pass through the band. A wall, the ceiling or a drawn
        // height above 0 makes the rose kickable again.
        r.kickable = 0;
    }
}

// One frame of play. It returns false until playFrame reaches 60, which holds the base's phase
// machine back during the lead-in; at scale 1 that is 59 frames. Presses are judged on the
// positions the last Update left, because the roses move only after the pedals are read.
bool CPedalGame01::PlayFrame()
{
    const float s = Scale();
    if (firstPlayFrame) {
        firstPlayFrame = 0;
        const int first = playerMode == 2 ? 2 : 1;
        for (int i = 0; i < first; i++) {
            RosesInit(i);
            roses[i].shown = 1;
        }
        PedalSeStart(-1, SE_SPAWN);
        // This must follow RosesInit, which has just set the timers to 0; otherwise the first
        // roses would wait another 30 after the lead-in.
        for (float& w : waitTimer)
            w = kRoseWait;
        KeepStandingEffects(-0.9f);
        PedalStartEffectPre(14076, PEDALGAME01_BANK, 23, 62, 0.0f, -0.5f, 0.0f);
        if (playerMode == 2) {
            PedalStartEffectPre(10, PEDALGAME01_BANK, 25, 64, -5.0f, -5.0f, 0.0f);
            PedalStartEffectPre(11, PEDALGAME01_BANK, 26, 65, 5.0f, -5.0f, 0.0f);
        } else {
            const int e = 25 + playerMode;
            PedalStartEffectPre(10, PEDALGAME01_BANK, e, e + 39, 0.0f, -5.0f, 0.0f);
        }
    }
    playFrame = PedalAdvance(playFrame, s);
    if (playFrame < kPlayWait)
        return false;

    MotionControl();

    for (int p = 0; p < 2; p++) {
        if (!(playerMode == 2 || playerMode == p))
            continue;
        if (PedalHeld(p))
            holdState[p] = 1;
        // A release counts only after a hold was seen. State 2 lasts just for this step, so
        // ReleaseEffect runs once for each release.
        if (holdState[p] == 1 && PedalRelease(p))
            holdState[p] = 2;
        if (holdState[p] == 2) {
            ReleaseEffect(p);
            holdState[p] = 0;
        }
    }

    for (int i = 0; i < roseNum; i++) {
        SROSES& r = roses[i];
        IsLineTouch(i);
        if (drawState[i].position.y > 0.0f)
            r.kickable = 1;
        if (r.state == 0) {
            RosesInit(i);
            PedalSeStart(-1, SE_SPAWN);
            r.kickable = 1;
        } else if (r.state == 1) {
            const float before = waitTimer[i];
            waitTimer[i] += s;
            // Runs once for each spawn, as the timer steps over 30 and keeps growing. The even
            // rose gets twice the downward speed of the odd one, so the two do not fall in step. A
            // single player's rose starts from rest under gravity alone.
            if (playerMode == 2 && before <= kRoseWait && waitTimer[i] > kRoseWait)
                r.vel.y = i % 2 == 0 ? -0.1f : -0.05f;
            if (waitTimer[i] >= kRoseWait) {
                r.shown = 1;
                if (playerMode == 2) {
                    for (int q = 0; q < 2; q++) {
                        if (PedalPress(q)) {
                            PressEffect(q);
                            PadTouch(q);
                        }
                    }
                } else if (PedalPress(playerMode)) {
                    PressEffect(playerMode);
                    PadTouch(0);
                    PadTouch(1);
                }
            }
        } else if (r.state == 2) {
            respawnTimer[i] = PedalAdvance(respawnTimer[i], s);
            // While the miss effect plays, a held pedal shows its press again.
            if (!missPressDone[i] &&
                (PedalEffectAlive(14027) || PedalEffectAlive(14028) || PedalEffectAlive(14029))) {
                for (int q = 0; q < 2; q++) {
                    if ((playerMode == 2 || playerMode == q) && holdState[q] == 1) {
                        const int id = playerMode == 2 ? 14024 + q : 14026;
                        const int e = playerMode == 2 ? 16 + q : 14 + playerMode;
                        PedalStartEffect(id, PEDALGAME01_BANK, e, e + 39, 5, 0.0f, -1.0f, 0.0f);
                        missPressDone[i] = 1;
                    }
                }
            }
            // After 60 counts the rose is only marked; the next frame's pass calls RosesInit,
            // where it waits again before it moves.
            if (respawnTimer[i] >= kRespawnWait) {
                r.state = 0;
                respawnTimer[i] = 0;
            }
        }
    }

    if (subPhase == 4)
        EnyAppear_3Phase();
    else
        EnyAppear();
    Update();
    Pedal01ChangePhase();
    return true;
}

// Starts the two sub-phase changes, each once, as the summed gauge passes its threshold. The early
// return keeps both from happening in one frame, even if the gauge jumps past both values.
void CPedalGame01::Pedal01ChangePhase()
{
    const float g = gauge[0] + gauge[1];
    const float first = playerMode == 2 ? 0.1f : 0.55f;
    const float second = playerMode == 2 ? 0.5f : 0.75f;
    if (trigger[0] && g > first) {
        trigger[0] = 0;
        ChangePhase();
        return;
    }
    if (!trigger[0] && trigger[1] && g > second) {
        trigger[1] = 0;
        ChangePhase();
        PedalSeStart(extraSlot[0], SE_SUB_PHASE);
    }
}

// Adds the roses of the new sub-phase. A single player goes from 1 to 2 and later to 3, two
// players from 2 to 4 in one step, one for each side. RosesInit takes the old roseNum as the new
// index, so the count goes up after the call.
void CPedalGame01::ChangePhaseInit()
{
    if (subPhase == 2) {
        if (roseNum <= 4) {
            RosesInit(roseNum);
            roseNum++;
            if (playerMode == 2 && roseNum < PEDALGAME01_ROSE_MAX) {
                RosesInit(roseNum);
                roseNum++;
            }
        }
    } else if (subPhase == 4) {
        if (playerMode != 2 && roseNum <= 4) {
            RosesInit(roseNum);
            roseNum++;
        }
        PedalSeStart(-1, SE_CHARA);
        chara.position.Set(0.0f, -4.0f, 5.0f);
        chara.rotation.Set(0, 0, 0);
        charaMotion = charaMotions[4];
        charaFrame = charaMotion ? charaMotion->GetStartMotionFrame() : 0.0f;
        if (charaModel && charaMotion)
            charaModel->SetMotion(charaMotion);
    }
}

// Advances the character's motion by the scale, looping; true at a loop end.
static bool advanceLoop(float& frame, HyMotion* motion, float s)
{
    if (!motion)
        return false;
    // The part of the step beyond the last frame is dropped when the motion loops.
    frame += s;
    if (frame > motion->GetMaxMotionFrame()) {
        frame = motion->GetStartMotionFrame();
        return true;
    }
    return false;
}

// Brings the character in during sub-phase 2 from a side chosen by the first rose's place, then
// plays the visit on charaCount: moving in down to 80, standing to 40, moving out to 0. From below
// at scale 1 it rises 40 * 0.16 = 6.4, from y = -10 to -3.6.
void CPedalGame01::EnyAppear()
{
    const float s = Scale();
    bool placed = false;
    if (charaPrevTime < 0.0f)
        charaPrevTime = timeLeft;
    if (subPhase == 2) {
        int prev = static_cast<int>(charaPrevTime) % 300;
        const int cur = static_cast<int>(timeLeft) % 300;
        // Detects timeLeft falling past a multiple of 300. From 600 to 599 the remainders are 0
        // and 299, so 0 becomes 300 and the test below passes; from 599 to 598 nothing is added
        // and it fails.
        if (prev < cur)
            prev += 300;
        if (prev >= 300 && cur < 300) {
            PedalSeStart(-1, SE_CHARA);
            const float x = roses[0].pos.x;
            const float y = roses[0].pos.y;
            auto place = [&](float px, float py, int rz, float vx, float vy, int motion) {
                chara.position.x = px;
                chara.position.y = py;
                chara.rotation.Set(0, 0, rz);
                charaSpeed.x = vx;
                charaSpeed.y = vy;
                charaMotion = charaMotions[motion];
                charaFrame = charaMotion ? charaMotion->GetStartMotionFrame() : 0.0f;
                if (charaModel && charaMotion)
                    charaModel->SetMotion(charaMotion);
                charaCount = 120;
                placed = true;
            };
            // The four tests are not exclusive: at exactly x = 4.5 or -4.5 a later placement
            // replaces an earlier one. A rose near the middle at exactly y = 0 places nothing.
            if (std::fabs(x) <= 4.5f && y < 0.0f)
                place(0.0f, -10.0f, 0, 0.0f, 0.16f, 1);
            if (std::fabs(x) <= 4.5f && y > 0.0f)
                place(0.0f, 6.0f, 0, 0.0f, -0.1925f, 2);
            if (x >= 4.5f)
                place(24.6f, 0.0f, 0x4000, -0.1925f, 0.0f, 0);
            if (x <= -4.5f)
                place(-12.6f, 0.0f, 0xC000, 0.065f, 0.0f, 3);
        }
    }
    charaPrevTime = timeLeft;
    if (!placed) {
        const int c = charaCount;
        if (c >= 80) {
            chara.position.x += charaSpeed.x * s;
            chara.position.y += charaSpeed.y * s;
        } else if (c >= 40) {
            // True in the one frame in which the count drops below 40. The speed is reversed and
            // doubled there, so the character leaves twice as fast as it came.
            if (static_cast<float>(c) - s < 40.0f) {
                charaSpeed.x = -charaSpeed.x * 2.0f;
                charaSpeed.y = -charaSpeed.y * 2.0f;
            }
        } else if (c >= 1) {
            chara.position.x += charaSpeed.x * s;
            chara.position.y += charaSpeed.y * s;
        } else {
            charaSpeed.x = charaSpeed.y = 0.0f;
        }
    }
    advanceLoop(charaFrame, charaMotion, s);
    // Held at 0 once run down, so that the byte never wraps back to a
    // moving count.
    if (charaCount > 0)
        charaCount = static_cast<int8_t>(std::max(0, static_cast<int>(static_cast<float>(charaCount) - s)));
}

// In this sub-phase the character stays where ChangePhaseInit put it and turns by 0x8000 each time
// its motion loops.
void CPedalGame01::EnyAppear_3Phase()
{
    if (advanceLoop(charaFrame, charaMotion, Scale()))
        chara.rotation.y = chara.rotation.y == 0 ? 0x8000 : 0;
}

void CPedalGame01::TubeRise()
{
    const float g = gauge[0] + gauge[1];
    static const float k1P[4] = {0.6f, 0.7f, 0.8f, 0.9f};
    static const float k2P[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    const float* th = playerMode == 2 ? k2P : k1P;
    // Searches from the highest threshold and marks one tube per call. Marks are never taken back
    // here, so tubes marked at lower gauge values go on rising.
    for (int j = 3; j >= 0; j--) {
        if (g > th[j]) {
            tubes[j].rising = 1;
            break;
        }
    }
    for (int j = 0; j < 4; j++) {
        TUBESTATE& t = tubes[j];
        if (!t.rising || t.ready)
            continue;
        t.shown = 1;
        // Climbs 8 units a call, whatever the frame scale. From -92 it reaches -28 after eight
        // calls, and the ninth would give -20, so it is set to -21 and becomes ready. Only a ready
        // tube can be lit by a kick.
        if (t.pos[1] + 8.0f >= -21.0f) {
            t.pos[1] = -21.0f;
            t.ready = 1;
            if (!t.lit) {
                t.lit = 1;
                PedalSeStart(-1, SE_TUBE_UP);
            }
        } else {
            t.pos[1] += 8.0f;
        }
    }
}

bool CPedalGame01::PhaseMain()
{
    // Only PlayFrame can turn this false; in each other phase the base runs as usual.
    bool runBase = true;
    switch (phase) {
    case MG_INIT:
        Init();
        for (int i = 0; i < roseNum; i++)
            roses[i].state = 1;
        Load();
        gaugeSteps = PedalTargetCount(GetDifficultyNum());
        break;
    case MG_RETRYBONUS:
    case MG_READY:
        // Done once per Init, in whichever of the two phases comes first, so the target counter
        // and lights are not set again each frame.
        if (playSetup) {
            playSetup = 0;
            init_target_value(PedalTargetCountD(GetDifficultyNum()));
            PedalSetParallelLight(2, 0, 1.2f, 1.4f, 1.4f, 0.0f, 1.0f, 0.5f);
            PedalSetParallelLight(2, 1, 0.1f, 0.4f, 0.1f, 0.0f, -1.0f, 0.0f);
            PedalSetGlobalAmbient(2, 0.0f, 0.1f, 0.0f);
            PedalSetParallelLight(0, 0, 0.8f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f);
        }
        KeepStandingEffects(-1.0f);
        if (phase == MG_READY) {
            const float s = Scale();
            openingCam += 0.5f * s;
            // The counter runs from -70 at half the scale, so tubes 4 and 5 start after 140 frames
            // at scale 1. Their last step is cut off at -21.
            if (openingCam >= 0.0f) {
                if (!openingSound) {
                    openingSound = 1;
                    PedalSeStart(-1, SE_TUBE_UP);
                }
                for (int j = 4; j < PEDALGAME01_TUBE_NUM; j++)
                    tubes[j].pos[1] = std::min(-21.0f, tubes[j].pos[1] + 8.0f * s);
            }
        }
        break;
    case MG_LOOP:
        runBase = PlayFrame();
        break;
    case MG_SUCCESS:
        SuccessFrame();
        break;
    case MG_FAILED:
        FailedFrame();
        break;
    case MG_CLOSE:
        CloseFrame();
        break;
    case MG_CLEAR:
        Clear();
        break;
    default:
        break;
    }
    // Also covers the phases after play, so a tube set off by the last kick can go on rising. The
    // range test relies on the order of the phase values.
    if (phase >= MG_LOOP && phase <= MG_FAILED) {
        TubeRise();
        KeepStandingEffects(-1.0f);
    }
    return runBase;
}

// Gives each rose the speed that takes it from its drawn place to the origin in 20 steps: x = 8
// gives -0.4. All slots are set, including those not in play.
void CPedalGame01::SuccessInit()
{
    for (int i = 0; i < PEDALGAME01_ROSE_MAX; i++) {
        roses[i].vel.x = -drawState[i].position.x / 20.0f;
        roses[i].vel.y = -drawState[i].position.y / 20.0f;
    }
}

namespace {

CMiniGame* newPedalGame01(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    return new CPedalGame01(parent, gameNo, playerMode, level);
}

}  // namespace

// Registers the factory under this game's number; each call of the factory makes a new object, and
// no pointer to it is kept here.
void PedalGame01_InstallHooks()
{
    MiniGame_SetFactory(PEDALGAME01_GAME_NO, newPedalGame01);
}
