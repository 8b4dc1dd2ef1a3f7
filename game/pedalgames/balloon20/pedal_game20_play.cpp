// The balloon pump game's set-up and play: the data it takes from banks 135,
// 136 and 322, the queues and balloons of each slot, the pedal-held pumping
// with its Great, Good and burst judgement and the cooldown to the next
// balloon, the queue refill, and the success and failure shows.
#include <algorithm>

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/hud/game_ui.h"
#include "game/pedalgames/balloon20/pedal_game20.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "spangle/cellsprite/cs_data.h"

namespace {

constexpr int B = P20_BANK;
constexpr int O = P20_OBJ_BANK;

// Constant block: balloon size, Good amount and Great base by kind; the
// Great and Good windows.
const float kSize[P20_KINDS] = {16.0f, 23.0f, 34.0f};
const float kGood[P20_KINDS] = {0.015f, 0.015f, 0.025f};
const float kGreat[P20_KINDS] = {0.03f, 0.03f, 0.04f};
// The pedal let go at a level from 0.9 up to and including 1.0 is Great, and from 0.75 to below
// 0.9 Good; a level over 1.0 has already burst.
constexpr float kGreatFrom = 0.9f;
constexpr float kGoodFrom = 0.75f;
constexpr float kStreakStep = 0.0075f;

// The fourth entry is only a start value, because _pump rewrites it from the fill level.
const float kColour[P20_KINDS][4] = {{-1, 0, -1, 1}, {0, -1, -1, 1}, {-1, -1, 0, 1}};

// Bank items: the balloon's carrier motions 0 to 4; the burst motion.
const int kCarrierMotion[P20_CARRIER_MOTIONS] = {26, 29, 39, 42, 70};
constexpr int kBurstMotion = 49;
constexpr int kMarkedFlyObject = 10;
constexpr int kMarkedFlyMotion = 22;

// The creators by player mode: body object, motions 0 to 10, place, prop
// motions A and B.
struct CreatorRow {
    int body;
    int motions[P20_CREATOR_MOTIONS];
    float x;
    int propA, propB;
};
const CreatorRow kCreator0[2] = {
    {17, {69, 80, 78, 75, 83, 85, 64, 66, 87, 73, 73}, 5.0f, 82, 77},
    {16, {53, 59, 58, 56, 61, 62, 50, 51, 63, 55, 55}, 6.345f, 60, 57},
};
const CreatorRow kCreator1 = {17, {72, 81, 79, 76, 84, 86, 65, 67, 88, 74, 68}, -5.0f, 82, 77};
constexpr int kPropObject = 13;
constexpr int kModePropObject = 12;

// The package number sits above the low 16 bits and the cue in them: cue 1 of package 23 is
// 1507329.
constexpr int kSeCue(int cue)
{
    return P20_SE_PACKAGE * 65536 + cue;
}

float Scale()
{
    return FrameRateMgr_GetScale();
}

// The slot must hold null or a copy owned here, never a bank object, as its old value is destroyed
// first. That lets the set-up run again without leaking the earlier copies. Callers test the new
// pointer before using it.
void releaseAndCopy(HyObject3D*& slot, int object)
{
    PedalDestroyObject(slot);
    slot = PedalDuplicateObject3D(O, object);
}

void setScale(KfVectorNNGL& v, float s)
{
    v.x = v.y = v.z = s;
}

void destroyCombo(int player)
{
    if (g_pGameUI)
        g_pGameUI->DestroyCombo(static_cast<signed char>(player));
}

}  // namespace

// ---------------------------------------------------------------------------
// Small look-ups.

int CPedalGame20::CabinetPlayer(int slot) const
{
    // With two players the order is crossed: slot 0 is cabinet player 1 and slot 1 is cabinet
    // player 0. Pedal, combo and success gauge take the cabinet number, while sounds, effects and
    // the arrays here take the slot.
    if (keptMode == 0)
        return 0;
    if (keptMode == 2)
        return slot == 0 ? 1 : 0;
    return 1;
}

int CPedalGame20::KindOfSize(float size) const
{
    // Exact comparison works because sizes are copied unchanged from balloonSize.
    // updateClearBalloon shrinks a size so that it matches no entry, but the pumping and judging
    // that rely on this test do not run in the end phases.
    if (size == balloonSize[0])
        return 0;
    if (size == balloonSize[1])
        return 1;
    return 2;
}

float CPedalGame20::RiseRate(int kind) const
{
    return kind == 0 ? motionRate[0] : kind == 1 ? motionRate[1] : motionRate[4];
}

float CPedalGame20::LevelCoef(int kind) const
{
    return kind == 0 ? motionRate[2] : kind == 1 ? motionRate[3] : motionRate[5];
}

int CPedalGame20::_kindAt(int slot, int queuePos) const
{
    // The result stays -1 when nobody stands at the position, and callers must test for that
    // before using it as an index in _applyKind.
    int kind = -1;
    for (int k = 0; k < ZombiesToFree(); k++)
        if (zombies[slot][k].queuePos == queuePos)
            kind = zombies[slot][k].kind;
    return kind;
}

// The rates go to the player and the colour and size to the balloon, so this has to be called with
// the balloon about to be pumped. The scale is left alone; _pump rebuilds it from the size.
void CPedalGame20::_applyKind(int slot, CP20_Balloon& balloon, int kind)
{
    for (int c = 0; c < 4; c++)
        balloon.colourOffset[c] = kColour[kind][c];
    balloon.size = balloonSize[kind];
    players[slot].riseRate = RiseRate(kind);
    players[slot].levelCoef = LevelCoef(kind);
}

// ---------------------------------------------------------------------------
// Set-up.

void CPedalGame20::LoadData()
{
    const int slots = PlayersToFree();
    delete gaugeCrops;
    gaugeCrops = CsNewCrops(P20_UI_BANK, 7, 9);
    for (int j = 0; j < slots; j++) {
        // The sprite lets go of the old scene before it is deleted, so it is not left pointing at
        // freed memory.
        gaugeSprite[j].SetScene(nullptr);
        delete gaugeScene[j];
        gaugeScene[j] = CsNewScene(P20_UI_BANK, 3);
        CCsPlayer& p = gaugeSprite[j];
        p.Initialize(gaugeCrops, gaugeScene[j], 1, 1.0f, CS_DEFAULT_PRIORITY);
        p.SetAnimBankNo(0);
        p.SetFrame(0.0f);
        p.CalcScene(false);
        p.SetLoop(false);
    }

    for (int j = 0; j < slots; j++) {
        for (int b = 0; b < P20_BALLOONS_PER_PLAYER; b++) {
            CP20_Balloon& balloon = balloons[P20_BALLOONS_PER_PLAYER * j + b];
            releaseAndCopy(balloon.body, 6);
            releaseAndCopy(balloon.carrier, 8);
            for (int m = 0; m < P20_CARRIER_MOTIONS; m++)
                balloon.carrierMotions[m] = DataMgr_GetMotion(B, kCarrierMotion[m]);
            if (balloon.carrier) {
                balloon.carrier->SetMotion(balloon.carrierMotions[0]);
                balloon.carrier->SetFrameMotion(0.0f);
            }
            balloon.frame = 0.0f;
        }
        releaseAndCopy(stand[j], 15);
        releaseAndCopy(sizeGuide[j], 5);
        releaseAndCopy(burst[j], 7);
        burstMotion[j] = DataMgr_GetMotion(B, kBurstMotion);
        if (burst[j]) {
            burst[j]->SetMotion(burstMotion[j]);
            burst[j]->SetFrameMotion(0.0f);
        }
    }
    background[0] = PedalGetObject3D(B, 0);
    background[1] = PedalGetObject3D(B, 1);

    auto setCreator = [](CP20_Creator& c, const CreatorRow& row) {
        releaseAndCopy(c.body, row.body);
        for (int m = 0; m < P20_CREATOR_MOTIONS; m++)
            c.motions[m] = DataMgr_GetMotion(B, row.motions[m]);
        c.position = KfVectorPoint(row.x, 0.0f, -20.0f);
        releaseAndCopy(c.prop, kPropObject);
        c.propMotionA = DataMgr_GetMotion(B, row.propA);
        c.propMotionB = DataMgr_GetMotion(B, row.propB);
        if (c.body)
            c.body->SetMotion(c.motions[0]);
        if (c.prop)
            c.prop->SetMotion(c.propMotionA);
    };
    setCreator(creators[0], kCreator0[keptMode == 0 ? 0 : 1]);
    if (keptMode == 2)
        setCreator(creators[1], kCreator1);
    modeProp = keptMode == 0 ? nullptr : PedalGetObject3D(O, kModePropObject);
}

void CPedalGame20::Init()
{
    InitCombo();
    // The kind tables must be filled before the loop below, which reads balloonSize directly and
    // through _applyKind.
    for (int k = 0; k < P20_KINDS; k++) {
        balloonSize[k] = kSize[k];
        goodAmount[k] = kGood[k];
        greatAmount[k] = kGreat[k];
    }
    greatFrom = kGreatFrom;
    goodFrom = kGoodFrom;
    speedFactor = 1.0f;

    const int row = ZombiesToFree();
    for (int j = 0; j < PlayersToFree(); j++) {
        creators[j].init();
        S_P20_Player& p = players[j];
        p = S_P20_Player{};
        p.riseRate = RiseRate(0);
        p.levelCoef = LevelCoef(0);
        gaugeFrame[j] = cooldownElapsed[j] = burstFrame[j] = 0.0f;
        balloonHidden[j] = 0;
        flyGroups[j].count = 0;
        curBalloon[j] = 0;
        serialCounter[j] = 0;

        for (int k = 0; k < row; k++) {
            CP20_Zombie& z = zombies[j][k];
            // init comes first because it resets the fields that the next lines fill, such as slot
            // and serial. It leaves advance as it was, so that is cleared separately.
            z.init();
            z.slot = static_cast<uint8_t>(j);
            z.rowLength = static_cast<uint8_t>(row);
            z.serial = serialCounter[j]++;
            z.CreateZombie(keptLevel);
            // A row of seven stands at 3, 2, 1, 0, -1 and -2, and a row of five at 3, 2, 1 and 0.
            // The last zombie of either row is then marked gone, as the spare that
            // CreateZombieGrup brings in after the first advance.
            z.queuePos = static_cast<int16_t>(3 - k);
            z.advance = 0;
        }
        if (row > 0)
            zombies[j][row - 1].queuePos = P20_QUEUE_GONE;

        for (int b = 0; b < P20_BALLOONS_PER_PLAYER; b++) {
            CP20_Balloon& balloon = balloons[P20_BALLOONS_PER_PLAYER * j + b];
            balloon.size = balloonSize[0];
            for (int c = 0; c < 4; c++)
                balloon.colourOffset[c] = kColour[0][c];
            balloon.active = b == 0 ? 1 : 0;
            InitBalloon(&balloon, static_cast<unsigned char>(j));
        }
        // burstPending has just been cleared, so position 2 is read. The kind found there replaces
        // the kind 0 values set above.
        const int kind = _kindAt(j, p.burstPending == 1 ? 3 : 2);
        if (kind >= 0)
            _applyKind(j, CurrentBalloon(j), kind);

        flyGroups[j].init(static_cast<signed char>(side[j]));
        initShadow(static_cast<unsigned char>(j));
    }
    endSub = 0;
    endTimer = 0.0f;
    fade = 1.0f;
}

// Size, colour and active are not touched here, so callers set them themselves.
void CPedalGame20::InitBalloon(CP20_Balloon* balloon, unsigned char slot)
{
    balloon->position = KfVectorPoint(slot == 0 ? 12.0f : -12.0f, 13.5f, -20.0f);
    balloon->rotation.Init();
    balloon->scale = KfVectorPoint(1.0f, 1.0f, 1.0f);
    balloon->released = 0;
    balloon->frame = 0.0f;
}

void CPedalGame20::initShadow(unsigned char slot)
{
    releaseAndCopy(standShadow[slot][0], 14);
    releaseAndCopy(standShadow[slot][1], 14);
    for (int k = 0; k < ZombiesToFree(); k++)
        releaseAndCopy(zombieShadow[slot][k], 14);
}

void CPedalGame20::_setCamera(const KfVectorNNGL* up)
{
    // The target shares the camera's x and y, so raising camPos.y shifts the whole view up instead
    // of tilting it.
    KfVectorNNGL target = KfVectorPoint(camPos.x, camPos.y, 0.0f);
    KfVectorNNGL upCopy;
    if (up)
        upCopy = *up;
    CamCtrlMgr_SetFixPosition(&camPos, &target, up ? &upCopy : nullptr);
}

// ---------------------------------------------------------------------------
// The task.

bool CPedalGame20::PhaseMain()
{
    switch (phase) {
    case MG_INIT: {
        LoadData();
        Init();
        PedalSetParallelLight(0, 0, 2.0f, 1.6f, 1.0f, 0.0f, -100.0f, 100.0f);
        if (pLightMgr) {
            KfVectorNNGL at = KfVectorPoint(0.0f, 0.0f, 10.0f);
            pLightMgr->SetPointLight(0, 1, 1.0f, 1.0f, 1.0f, &at, 1.0f, 50.0f, 1, 0.0f);
        }
        camPos = KfVectorPoint(centreX, 21.0f, 57.0f);
        const KfVectorNNGL up = KfVectorDirection(0.0f, 1.0f, 0.0f);
        _setCamera(&up);
        break;
    }
    case MG_READY:
    case MG_LOOP:
        _playFrame();
        break;
    case MG_SUCCESS:
        _endFrame(true);
        break;
    case MG_FAILED:
        _endFrame(false);
        break;
    default:
        break;
    }
    return true;
}

// The order within a frame matters. The pump step comes first, so a balloon released in it already
// moves this frame, and the gauge sprite shows the frame number just set. The refill comes before
// the zombies' machines, so a recycled zombie handles its Wait request and its advance in the same
// frame.
void CPedalGame20::_playFrame()
{
    const float s = Scale();
    for (int j = 0; j < PlayersToFree(); j++) {
        _pumpStep(j);
        for (int b = 0; b < P20_BALLOONS_PER_PLAYER; b++) {
            CP20_Balloon& balloon = balloons[P20_BALLOONS_PER_PLAYER * j + b];
            if (balloon.released)
                balloon.frame += s;
            // The slot's own carrier motion measures every balloon's flight.
            if (balloon.frame >= P20_MotionLength(balloon.carrierMotions[j]))
                balloon.active = 0;
            if (balloon.carrier)
                balloon.carrier->SetFrameMotion(balloon.frame);
        }
        creators[j].update();
        flyGroups[j].update();
    }
    for (int j = 0; j < PlayersToFree(); j++) {
        gaugeSprite[j].SetFrame(gaugeFrame[j]);
        gaugeSprite[j].CalcScene(false);
        CreateZombieGrup(static_cast<unsigned char>(j));
        for (int k = 0; k < ZombiesToFree(); k++)
            zombies[j][k].Machine().Exec();
    }
}

// A slot goes from P20_PUMP to Great, Good or burst, then to P20_COOLDOWN and back. The state is
// read once per call, so a result found by _pump is judged on the next frame.
void CPedalGame20::_pumpStep(int slot)
{
    switch (players[slot].state) {
    case P20_PUMP:
        _pump(slot);
        break;
    case P20_GREAT:
    case P20_GOOD:
    case P20_BURST:
        _judge(slot);
        break;
    case P20_COOLDOWN:
        _cooldown(slot);
        break;
    default:
        break;
    }
}

void CPedalGame20::_pump(int slot)
{
    S_P20_Player& p = players[slot];
    CP20_Balloon& balloon = CurrentBalloon(slot);
    const int cab = CabinetPlayer(slot);
    const float step = Scale() * speedFactor;
    // The gauge animation has one block for kind 0 from frame 0 and one for the other kinds from
    // 90. Within a block Great plays from 0, Good from 30 and a burst from 60, since _judge adds
    // that offset and _cooldown runs on for 30 frames.
    gaugeFrame[slot] = balloon.size == balloonSize[0] ? 0.0f : 90.0f;
    if (PedalHeld(cab)) {
        // Motion and sound start only on the first frame of a press, not on every held frame.
        if (p.held != 1) {
            creators[slot].SetMotionCreator(1);
            PedalSeStop(slot);
            PedalSeStart(slot, kSeCue(1), 1.0f);
        }
        p.held = 1;
        // The coefficients are negative, so a balloon fills faster the fuller it is. For kind 0 at
        // the easy levels a step adds 0.026 when empty and 0.026 + 0.005 * 0.5 = 0.0285 at half
        // full.
        p.level += (p.riseRate - p.levelCoef * p.level) * step;
        if (p.level > 1.0f) {
            combo[cab] = 0;
            destroyCombo(cab);
            p.state = P20_BURST;
            PedalSeStop(slot);
        }
    } else {
        if (p.held)
            creators[slot].SetMotionCreator(3);
        if (p.level <= 0.0f)
            PedalSeStop(slot);
        // Without the pedal the level only falls, so these windows can be met only on the frame of
        // release. An idle balloon is already below goodFrom.
        if (p.level >= greatFrom) {
            p.state = P20_GREAT;
            PedalSeStop(slot);
            Combo(static_cast<signed char>(cab));
        } else if (p.level >= goodFrom) {
            p.state = P20_GOOD;
            PedalSeStop(slot);
            combo[cab] = 0;
            destroyCombo(cab);
        } else {
            // Letting go too early breaks the combo and the streak once, on the release frame;
            // later idle frames only deflate.
            if (p.held) {
                combo[cab] = 0;
                destroyCombo(cab);
                p.greatStreak = 0;
                PedalSeStop(slot);
                PedalSeStart(slot, kSeCue(0), 1.0f);
            }
            p.state = P20_PUMP;
            // Air leaves at twice the rate it would enter at this level, 0.057 a step for kind 0
            // at half full on the easy levels, and stops at 0.
            p.level = std::max(0.0f, p.level - 2.0f * (p.riseRate - p.levelCoef * p.level) * step);
        }
        p.held = 0;
    }
    // An empty balloon has scale 1 and a full one 1 + size, so 17 for kind 0. The fourth colour
    // value drops from 1 to 0.8 over the same range.
    setScale(balloon.scale, 1.0f + p.level * balloon.size);
    balloon.colourOffset[3] = 1.0f - 0.2f * p.level;
}

// Reads the current balloon, so it has to be called before _cooldown swaps the two. The 3.8 lift
// matches the one used when the body is drawn.
void CPedalGame20::_effect(int slot, int effect, int resources, const KfVectorNNGL& scale)
{
    const CP20_Balloon& balloon = CurrentBalloon(slot);
    if (PedalCreateEffect(slot, B, effect, resources, 5, balloon.position.x, balloon.position.y + 3.8f,
                          balloon.position.z))
        PedalSetEffectScl(slot, scale);
}

// A full group ignores further zombies. For kinds 0 and 1 the count grows but no model is fetched
// here.
void CPedalGame20::_addFlyZombie(int slot, int kind)
{
    CP20_FlyZombieGrup& g = flyGroups[slot];
    if (g.count >= P20_FLY_ZOMBIE_NUM)
        return;
    const int i = g.count;
    g.marked[i] = kind == 2 ? 1 : 0;
    if (g.marked[i]) {
        CP20_FlyZombie& z = g.members[i];
        releaseAndCopy(z.model, kMarkedFlyObject);
        z.motion = DataMgr_GetMotion(B, kMarkedFlyMotion);
        if (z.model) {
            z.model->SetMotion(z.motion);
            z.model->SetFrameMotion(z.frame);
        }
    }
    g.count++;
}

// Runs for one frame per balloon: it pays out the result, starts the shows and hands over to
// _cooldown through the timer.
void CPedalGame20::_judge(int slot)
{
    S_P20_Player& p = players[slot];
    CP20_Balloon& balloon = CurrentBalloon(slot);
    const int cab = CabinetPlayer(slot);
    const int kind = KindOfSize(balloon.size);
    const uint8_t state = p.state;
    KfVectorNNGL point = KfVectorPoint(side[slot] * 12.0f, 20.0f, -20.0f);
    for (int k = 0; k < ZombiesToFree(); k++) {
        // The state numbers 1, 2 and 3 double as the zombies' judgement codes, so the two sets
        // must stay equal. On a burst the queue is told to advance at once; after Great or Good
        // that waits until the cooldown ends.
        zombies[slot][k].judgement = static_cast<int16_t>(state);
        if (state == P20_BURST)
            zombies[slot][k].advance = 1;
    }
    if (state == P20_BURST) {
        p.timer = 60.0f;
        gaugeFrame[slot] += 60.0f;
        creators[slot].SetMotionCreator(10);
        p.burstPending = 1;
        balloonHidden[slot] = 1;
        burstFrame[slot] = 0.0f;
        _effect(slot, 0, 9, balloon.scale);
        PedalSeStart(-1, kSeCue(2), 2.0f);
        PedalSeStart(-1, kSeCue(4), 2.0f);
        p.greatStreak = 0;
        p.state = P20_COOLDOWN;
        return;
    }
    const bool great = state == P20_GREAT;
    // The streak is read before it grows: the first Great of kind 0 earns 0.03, the second 0.0375,
    // and from the sixth on 0.03 + 5 * 0.0075 = 0.0675.
    const float amount = great ? greatAmount[kind] + kStreakStep * p.greatStreak : goodAmount[kind];
    IncSuccessGauge(static_cast<signed char>(cab), amount, &point, 0, 1, 0);
    // Kind 2 has its own pair of carrier motions, 0 for Great and 1 for Good; the other kinds
    // share 2 and 3.
    const int carrierMotion = kind == 2 ? (great ? 0 : 1) : (great ? 2 : 3);
    if (balloon.carrier)
        balloon.carrier->SetMotion(balloon.carrierMotions[carrierMotion]);
    _addFlyZombie(slot, kind);
    p.timer = 30.0f;
    creators[slot].SetMotionCreator(3);
    const KfVectorNNGL scale = KfVectorPoint(balloon.scale.x, balloon.scale.y, balloon.scale.z);
    if (great) {
        // Streaks 0 to 4 play effects 3 to 7 with cues 9 to 13. Once the streak is 5, further
        // Greats still score but play neither.
        if (p.greatStreak < P20_GAUGE_MAX_STEPS) {
            const int s = p.greatStreak;
            _effect(slot, 3 + s, 12 + s, scale);
            PedalSeStart(-1, kSeCue(9 + s), 2.0f);
            p.greatStreak++;
        }
    } else {
        gaugeFrame[slot] += 30.0f;
        PedalSeStart(-1, kSeCue(3), 1.0f);
        p.greatStreak = 0;
        _effect(slot, 2, 11, scale);
    }
    // The frame stands still until the balloon is released, and the first step after that brings
    // it to 0 at a rate scale of 1, so the flight starts at the motion's beginning.
    balloon.frame = -1.0f;
    p.state = P20_COOLDOWN;
}

void CPedalGame20::_cooldown(int slot)
{
    S_P20_Player& p = players[slot];
    if (p.timer > 0.0f) {
        const float step = speedFactor * Scale();
        p.timer -= step;
        burstFrame[slot] = std::min(27.0f, burstFrame[slot] + step);
        cooldownElapsed[slot] += step;
        // The gauge moves only for the first 30 units, so in the 60 of a burst it holds still for
        // the second half instead of running into the next block.
        if (cooldownElapsed[slot] <= 30.0f)
            gaugeFrame[slot] += step;
        // Clearing held makes a pedal that is still down count as a new press on the next balloon,
        // so its motion and sound start again.
        if (p.timer <= 16.0f) {
            creators[slot].SetMotionCreator(0);
            p.held = 0;
        }
        return;
    }
    // Reached once, on the first frame that finds the timer used up. The frame that brings it to 0
    // or below has already returned above.
    p.state = P20_PUMP;
    p.level = 0.0f;
    p.timer = 0.0f;
    cooldownElapsed[slot] = 0.0f;
    const unsigned char s = static_cast<unsigned char>(slot);
    CP20_Balloon& old = CurrentBalloon(slot);
    // A burst balloon is put back and switched off. A scored one is released to fly away, and only
    // now does the queue move up.
    if (p.burstPending == 1) {
        InitBalloon(&old, s);
        old.active = 0;
    } else {
        old.released = 1;
        for (int k = 0; k < ZombiesToFree(); k++)
            zombies[slot][k].advance = 1;
    }
    // The two balloons take turns. InitBalloon also clears released, so a flight that lasted until
    // the balloon's next turn would be cut off here.
    curBalloon[slot] = static_cast<uint8_t>(1 - curBalloon[slot]);
    CP20_Balloon& next = CurrentBalloon(slot);
    InitBalloon(&next, s);
    next.active = 1;
    // After a burst the advance was ordered back in _judge, so the next zombie is looked up at the
    // front. Otherwise it was ordered just above and the machines have not run yet, so the next
    // zombie still stands at 2. burstPending must therefore be cleared after this.
    const int kind = _kindAt(slot, p.burstPending == 1 ? 3 : 2);
    if (kind >= 0)
        _applyKind(slot, next, kind);
    balloonHidden[slot] = 0;
    p.burstPending = 0;
}

void CPedalGame20::CreateZombieGrup(unsigned char slot)
{
    const int row = ZombiesToFree();
    // Starting from 3 keeps zombies that are leaving (5) or gone (4) out of the search for the
    // rearmost place.
    int m = 3;
    int r = -1;
    for (int k = 0; k < row; k++) {
        const CP20_Zombie& z = zombies[slot][k];
        if (z.queuePos < m)
            m = z.queuePos;
        if (z.queuePos == P20_QUEUE_GONE)
            r = k;
    }
    if (r < 0)
        return;
    int at, advance;
    // In a row of five the rearmost zombie starts at 0, so nothing happens until it has reached 1;
    // the spare then fills place 0. If the rearmost is already at 2, the newcomer is also told to
    // advance, which closes the gap. The longer row does the same with -1, 0 and place -2.
    if (zombiesPerPlayer == P20_ZOMBIE_ROW_2P) {
        if (m != 1 && m != 2)
            return;
        at = 0;
        advance = m == 2 ? 1 : 0;
    } else {
        if (m != -1 && m != 0)
            return;
        at = -2;
        advance = m == 0 ? 1 : 0;
    }
    CP20_Zombie& z = zombies[slot][r];
    serialCounter[slot]++;
    z.serial = serialCounter[slot];
    z.CreateZombie(keptLevel);
    z.Request(CP20_Zombie::s_Wait);
    z.queuePos = static_cast<int16_t>(at);
    z.advance = advance;
    if (advance) {
        z.delay = 0.0f;
        z.delayRunning = 0;
    }
}

// ---------------------------------------------------------------------------
// The end phases.

void CPedalGame20::updateClearBalloon(CP20_Balloon* balloon, unsigned char slot)
{
    const S_P20_Player& p = players[slot];
    // A slot caught in its cooldown has not yet released its balloon, so that is done here, as
    // _cooldown no longer runs.
    if (p.state == P20_COOLDOWN)
        balloon->released = 1;
    if (balloon->released) {
        balloon->frame += Scale();
        if (balloon->frame >= P20_MotionLength(balloon->carrierMotions[slot]))
            balloon->active = 0;
    }
    if (p.state == P20_PUMP) {
        // The slot's current balloon, whichever was passed.
        CP20_Balloon& cur = CurrentBalloon(slot);
        // _endFrame passes both balloons of the slot, so the current one shrinks twice per frame,
        // from 16 to 14.44 in the first. The scale has no base of 1 here, so a balloon with level
        // 0 vanishes at once.
        cur.size *= 0.95f;
        setScale(cur.scale, p.level * cur.size * 1.05f);
    }
    if (balloon->carrier)
        balloon->carrier->SetFrameMotion(balloon->frame);
}

void CPedalGame20::_endFrame(bool success)
{
    const int slots = PlayersToFree();
    for (int j = 0; j < slots; j++) {
        CP20_FlyZombieGrup& g = flyGroups[j];
        g.update();
        // The height grows by a factor and not by a fixed step, so zombies that are higher up
        // climb faster.
        if (success)
            for (int i = 0; i < g.count && i < P20_FLY_ZOMBIE_NUM; i++)
                g.members[i].position.y *= 1.005f;
        for (int b = 0; b < P20_BALLOONS_PER_PLAYER; b++)
            updateClearBalloon(&balloons[P20_BALLOONS_PER_PLAYER * j + b], static_cast<unsigned char>(j));
    }
    // The size guides fade out in 50 calls, whatever the frame rate scale.
    fade = std::max(0.0f, fade - 0.02f);
    endTimer += Scale();

    // One-time start of the show, which runs on into the next block in the same frame. Only slots
    // in cooldown send off their front zombie, since elsewhere no balloon has just been judged.
    if (endSub == 0) {
        for (int j = 0; j < slots; j++) {
            gaugeSprite[j].SetFrame(0.0f);
            creators[j].SetMotionCreator(success ? 4 : 6);
            if (players[j].state != P20_COOLDOWN)
                continue;
            for (int k = 0; k < ZombiesToFree(); k++) {
                CP20_Zombie& z = zombies[j][k];
                if (z.queuePos != P20_QUEUE_FRONT)
                    continue;
                if (!success) {
                    // A zombie just sent off still takes its balloon away.
                    if (z.motionFrame >= 2.0f)
                        continue;
                    CP20_Balloon& cur = CurrentBalloon(j);
                    // These are the Great motions that _judge picks: 0 for kind 2 and 2 for the
                    // others.
                    if (cur.carrier)
                        cur.carrier->SetMotion(cur.carrierMotions[z.kind == 2 ? 0 : 2]);
                }
                z.Request(CP20_Zombie::s_Great);
            }
        }
        endSub = 1;
    }

    // Success stays in this step: after 70 the camera rests while pumpers and zombies keep moving.
    // Failure goes on to step 2 at 140, where the fly groups play their failure motion.
    if (endSub == 1) {
        const float limit = success ? 70.0f : 140.0f;
        if (endTimer < limit) {
            // The failure show rises half as fast for twice as long, so both end about 9.7 higher
            // at a rate scale of 1.
            camPos.y += success ? 0.14f : 0.07f;
            _setCamera(nullptr);
            // The groups were already updated at the top, so on failure they get a second update
            // per frame during this step.
            if (!success)
                for (int j = 0; j < slots; j++)
                    flyGroups[j].update();
        } else if (!success) {
            for (int j = 0; j < slots; j++)
                flyGroups[j].initFaild();
            endSub = 2;
        }
    } else if (endSub == 2 && !success) {
        for (int j = 0; j < slots; j++)
            flyGroups[j].updateFaild();
    } else {
        return;
    }

    for (int j = 0; j < slots; j++) {
        creators[j].update();
        for (int k = 0; k < ZombiesToFree(); k++) {
            CP20_Zombie& z = zombies[j][k];
            // Raised before each Exec, so the machines run with the signal already set from the
            // first frame of the end show.
            z.successSignal = 1;
            z.Machine().Exec();
        }
    }
}
