// The controller of the last boss's third phase: set-up and release, the
// phase slots the last-boss task calls, and the battle, cut-in and final
// cut-in states with their commentary voices and the music level.
#include "game/minigame/lastboss/last_boss03.h"

#include <algorithm>

#include "game/app/data_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/hud/game_ui.h"
#include "game/io/credit_mgr.h"
#include "game/io/game_input.h"
#include "game/minigame/lastboss/lb1_common.h"
#include "game/minigame/lastboss/lb3_balls.h"
#include "game/minigame/lastboss/lb3_common.h"
#include "game/minigame/lastboss/lb3_tables.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "spangle/cellsprite/cs_data.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

// In one-player mode, the gauge level at which UpdateBoss raises the boss's gaugeReached flag; two
// players are measured against Attack07 instead.
constexpr float kOneGauge = 0.3f;
constexpr float kVolumeRise = 0.02f;
constexpr float kVolumeFall = 0.05f;
// The cut-in tests this before it subtracts kVolumeFall, so the level can settle up to one step
// lower, at about 0.75, but goes no further down.
constexpr float kVolumeFloor = 0.8f;

// A sound id that is due when the cut-in sprite passes `frame`. PlayCommentarySE picks the row by
// the sprite's current animation bank.
struct Cue {
    float frame;
    int32_t id;
};
// Two cue points per cut-in bank 0 to 7.
const Cue kCues[8][2] = {
    {{1, 1870072}, {260, 1870064}}, {{1, 1870068}, {200, 1870071}}, {{1, 1870068}, {200, 1870072}},
    {{1, 1870065}, {460, 1870064}}, {{1, 1870065}, {460, 1870064}}, {{1, 1870073}, {260, 1870061}},
    {{1, 1870073}, {260, 1870061}}, {{1, 1870073}, {260, 1870061}},
};

void _setMusic(float level)
{
    if (pSoundMgr != nullptr)
        pSoundMgr->bgmFactor = level;
}

// Makes y the up direction of environment 5's camera again; both the success and the fail path
// call it once. It does nothing while the manager, the environment or its camera is missing.
void _sceneCameraUp()
{
    HyEnv* env = g_EnvMgr != nullptr ? g_EnvMgr->GetEnv(5) : nullptr;
    if (env != nullptr && env->m_camera != nullptr)
        env->m_camera->SetUpVector(0.0f, 1.0f, 0.0f);
}

bool _joined(int p) { return pCreditMgr != nullptr && pCreditMgr->inPlay[p] != 0; }

CBaseBoss* _make(CMiniGame* owner) { return new CLastBoss03(owner); }

}  // namespace

// The owned pointers start null because Init deletes whatever they hold before it builds new
// objects. The sound slot is reserved here rather than in Init, so it survives repeated Init and
// Clear calls.
CLastBoss03::CLastBoss03(CMiniGame* o)
    : owner(o),
      boss(nullptr),
      iceBall(nullptr),
      player(nullptr),
      gameState(GS_CUTIN),
      nextGameState(GS_CUTIN),
      cutInCrops(nullptr),
      cutInScene(nullptr),
      targetHitGauge(0.0f),
      finishGauge(0.0f),
      iceHitGauge(0.0f),
      soundSlot(lb1::ReserveSlot()),
      endEffectDone(0),
      phaseWon(0),
      cameraMotionSel(LB3_CAMERA_NONE),
      targetValueSet(0),
      gun(nullptr),
      flashPackage(nullptr),
      flashTrunk(nullptr),
      flashOn(0),
      bgmVolume(1.0f)
{
    viewPos = viewTarget = KfVectorPoint(0.0f, 50.0f, 0.0f);
    viewUp = KfVectorPoint(0.0f, 1.0f, 0.0f);
}

CLastBoss03::~CLastBoss03()
{
    // The slot is given back only after Clear and only here; Clear alone leaves it reserved for
    // the next Init.
    Clear();
    lb1::ReleaseSlot(soundSlot);
    soundSlot = -1;
}

// Builds the whole phase and may run again on a used object: each old part is closed and deleted
// before its replacement is made.
void CLastBoss03::Init()
{
    InitCamera();
    if (pLightMgr != nullptr) {
        KfVectorNNGL d0 = KfVectorDirection(-2.0f, 1.0f, -1.0f);
        KfVectorNNGL d1 = KfVectorDirection(2.5f, 1.0f, 1.0f);
        pLightMgr->SetParallelLight(0, 0, 2.0f, 1.6f, 1.126f, &d0, 1, 60.0f, -1, -1);
        pLightMgr->SetParallelLight(0, 1, 0.5f, 0.48f, 0.32f, &d1, 1, 60.0f, -1, -1);
        pLightMgr->SetGlobalAmbient(2, 0.007f, 0.396f, 0.824f, 60.0f);
        pLightMgr->SetLightExtraType(2, 0, 6, 1.77f, 0.35f, 0.5f, 60.0f);
    }
    sky = SharedPointer<CSKY>(new CSKY);

    if (boss != nullptr) {
        boss->Clear();
        delete boss;
    }
    boss = new CBOSS03;
    boss->Init();
    _deleteFireBalls();
    // The boss only borrows the controller's fire ball list, which is emptied first so that no
    // ball of an earlier run carries over.
    boss->fireBalls = &fireBalls;

    if (iceBall != nullptr) {
        iceBall->CloseTrunk();
        delete iceBall;
    }
    iceBall = new CIceBall;
    iceBall->Init();
    // Another borrowed pointer: the controller owns and deletes the ice ball, so the boss must be
    // given the new one whenever it is replaced.
    boss->iceBall = iceBall;

    if (player != nullptr) {
        player->Clear();
        delete player;
    }
    player = new CLB3Player;
    player->Init(owner->playerMode);

    // Both states are set equal, so Main sees no change and InitChangeGameState does not run for
    // the opening cut-in. That is why its sprite is set up right here.
    gameState = nextGameState = GS_CUTIN;
    delete cutInCrops;
    delete cutInScene;
    cutInCrops = CsNewCrops(lb3::SPRITE_BANK, 20, 25);
    cutInScene = CsNewScene(lb3::SPRITE_BANK, 4);
    // Two players open with bank 0, player mode 1 with bank 4 and any other mode with bank 3.
    const int opening = owner->playerMode == 2 ? 0 : owner->playerMode == 1 ? 4 : 3;
    CsSetup(&cutIn, cutInCrops, cutInScene, opening, 0);
    cutIn.nextAnimBank = -1;

    // A level outside the tables falls back to row 0, which keeps every lookup below in range.
    const int lv = owner->level >= 0 && owner->level < LB3_LEVEL_NUM ? owner->level : 0;
    const bool both = owner->playerMode == 2;
    targetHitGauge = both ? HIT_BOSS_HEART_PID_Both[lv] : HIT_BOSS_HEART_PID_ONE[lv];
    // The finishing hit is the normal hit scaled by a bonus for the level, so changing the hit
    // table changes both values.
    finishGauge = targetHitGauge * (both ? BOSS_HURT_BONUS_TWO_PLAYERS[lv] : BOSS_HURT_BONUS_ONE_PLAYER[lv]);
    iceHitGauge = ICE_COLLISION_HURT_BOSS[lv];
    boss->cancel[0] = both ? ATK05_CANCEL_TWO_PLAYERS[lv] : ATK05_CANCEL_ONE_PLAYER[lv];
    boss->cancel[1] = both ? ATK06_CANCEL_TWO_PLAYERS[lv] : ATK06_CANCEL_ONE_PLAYER[lv];
    boss->cancel[2] = both ? ATK07_A_CANCEL_TWO_PLAYERS[lv] : ATK07_A_CANCEL_ONE_PLAYER[lv];
    boss->cancel[3] = both ? ATK07_B_CANCEL_TWO_PLAYERS[lv] : ATK07_B_CANCEL_ONE_PLAYER[lv];

    endEffectDone = 0;
    cameraMotionSel = LB3_CAMERA_NONE;
    targetValueSet = 0;
    delete gun;
    gun = nullptr;

    // The range check protects the array index, as the slot may be negative. The in-use flag is
    // cleared before the opening sound is requested on the same slot.
    if (soundSlot >= 0 && soundSlot < SOUND_SE_SLOT_NUM && pSoundMgr != nullptr)
        pSoundMgr->seSlotInUse[soundSlot] = 0;
    lb1::Se(soundSlot, 1870044);

    phaseWon = 0;
    // The trunk plays from the package, so it is deleted first and restarted only once the new
    // package exists. Clear keeps the same order.
    lb1::TrunkDelete(&flashTrunk);
    lb3::PackageDelete(&flashPackage);
    flashPackage = lb3::Package(18, 38);
    lb1::TrunkRestart(&flashTrunk, flashPackage);
    flashOn = 0;
    bgmVolume = 1.0f;
    playedCues.clear();
    owner->gaugeSteps = 100;
}

// Can be called repeatedly, and also runs from the destructor: deleted pointers are set to null.
// With boss and player null, Main_Logic returns at once until Init has run again.
void CLastBoss03::Clear()
{
    if (iceBall != nullptr) {
        iceBall->CloseTrunk();
        delete iceBall;
        iceBall = nullptr;
    }
    if (player != nullptr) {
        player->Clear();
        delete player;
        player = nullptr;
    }
    delete gun;
    gun = nullptr;
    delete cutInCrops;
    cutInCrops = nullptr;
    delete cutInScene;
    cutInScene = nullptr;
    // The sprite still refers to the crops and scene just deleted, so it is reset to hold neither.
    cutIn.Initialize(nullptr, nullptr, 0, 1.0f, CS_DEFAULT_PRIORITY);
    _deleteFireBalls();
    lb3::KillPhaseEffects();
    lb1::TrunkDelete(&flashTrunk);
    lb3::PackageDelete(&flashPackage);
    if (boss != nullptr) {
        boss->Clear();
        delete boss;
        boss = nullptr;
    }
    bgmVolume = 1.0f;
    // A cut-in may have left the music lowered, and the sound manager outlives this phase, so the
    // full level is restored.
    _setMusic(1.0f);
    playedCues.clear();
}

// ---------------------------------------------------------------------------
// Phase slots

void CLastBoss03::InitDraw() {}

void CLastBoss03::ReadyLogic()
{
    // The target is set once per Init, by whichever of ReadyLogic and ReTryLogic runs first; the
    // flag makes later calls skip it.
    if (!targetValueSet) {
        owner->init_target_value(100);
        targetValueSet = 1;
    }
    // Started again whenever it is no longer alive, so the effect lasts for as long as the ready
    // slot is being called.
    if (!lb3::Alive(LB3_READY_EFFECT))
        lb3::Effect(LB3_READY_EFFECT, lb3::BANK, 12, 32, 5, lb3::ROT_HALF);
}

void CLastBoss03::ReadyDraw()
{
    if (sky.Get() != nullptr)
        sky->Draw();
}

void CLastBoss03::ReTryLogic()
{
    if (!targetValueSet) {
        owner->init_target_value(100);
        targetValueSet = 1;
    }
}

void CLastBoss03::ReTryDraw() {}

void CLastBoss03::SuccessLogic()
{
    // The flag is shared with FailLogic, so the end work happens once per Init even though
    // CloseLogic keeps calling back into this method.
    if (!endEffectDone) {
        endEffectDone = 1;
        lb3::KillPhaseEffects();
        lb1::Se(-1, 1870026);
        if (lb3::Alive(lb3::EFFECT_SUCCESS))
            lb3::Kill(lb3::EFFECT_SUCCESS);
        lb3::Effect(lb3::EFFECT_SUCCESS, lb3::BANK, 13, 33, 5, lb3::ROT_HALF);
        _sceneCameraUp();
    }
    // Set outside the guard on each call, since CloseLogic and CloseDraw choose their path by it.
    phaseWon = 1;
}

void CLastBoss03::SuccessDraw()
{
    for (int i = 0; i < 3; i++) {
        HyObject3D* m = DataMgr_GetObject3D(lb3::END_BANK, i);
        if (m == nullptr)
            continue;
        const KfVectorNNGL origin = KfVectorPoint(0.0f, 0.0f, 0.0f);
        const KfVectorNNGL one = KfVectorPoint(1.0f, 1.0f, 1.0f);
        KfRotationNNGL r;
        r.Set(0, 0, 0);
        r.reserved = 0;
        m->Draw(&origin, &r, &one);
    }
}

void CLastBoss03::FailLogic()
{
    if (!endEffectDone) {
        endEffectDone = 1;
        lb3::KillPhaseEffects();
        _sceneCameraUp();
    }
    phaseWon = 0;
}

void CLastBoss03::FailDraw() { ReadyDraw(); }

void CLastBoss03::CloseLogic()
{
    // phaseWon is 0 after Init, so closing without an earlier success takes the fail path.
    if (phaseWon)
        SuccessLogic();
    else
        FailLogic();
}

void CLastBoss03::CloseDraw()
{
    if (phaseWon)
        SuccessDraw();
    else
        FailDraw();
}

void CLastBoss03::ResultLogic() {}
void CLastBoss03::ResultDraw() { SuccessDraw(); }
void CLastBoss03::ClearDraw() {}

// ---------------------------------------------------------------------------
// Game states

void CLastBoss03::Main()
{
    // A state requested during one step takes effect at the start of the next. InitChangeGameState
    // runs while gameState still holds the old state, so it must look at nextGameState. The played
    // cues are cleared afterwards so the next cut-in can use the same sound ids again.
    if (gameState != nextGameState) {
        InitChangeGameState();
        gameState = nextGameState;
        playedCues.clear();
    }
    DealWithGameStae();
}

void CLastBoss03::DealWithGameStae()
{
    if (gameState == GS_BATTLE) {
        owner->clockStop = 0;
        Main_Logic();
        if (bgmVolume <= 1.0f)
            bgmVolume += kVolumeRise;
        else
            bgmVolume = 1.0f;
    } else if (gameState == GS_CUTIN || gameState == GS_FINAL) {
        // The clock stands still during both kinds of cut-in; the battle branch releases it on
        // each step.
        owner->clockStop = 1;
        for (int p = 0; p < 2; p++)
            if (_joined(p))
                pCreditMgr->lampRequest[p] = 1;
        CInputBase* source = g_InputMgr.GetCurrent();
        if (source != nullptr && g_InputMgr.IsEnable(source)) {
            // With two players either joined side can skip the cut-in with start. In modes 0 and 1
            // the mode is also the player index, so only that side's button counts.
            if (owner->playerMode == 2) {
                if (_joined(0) && source->StartPress(0))
                    nextGameState = GS_BATTLE;
                else if (_joined(1) && source->StartPress(1))
                    nextGameState = GS_BATTLE;
            } else if (owner->playerMode == 0 || owner->playerMode == 1) {
                const signed char p = owner->playerMode;
                if (_joined(p) && source->StartPress(p))
                    nextGameState = GS_BATTLE;
            }
        }
        // Only the ordinary cut-in hides the points; in the final one they stay as
        // InitChangeGameState showed them.
        if (gameState == GS_CUTIN && owner->playerMode == 2)
            for (int p = 0; p < 2; p++)
                _shootPoint(p, false);
        // Runs before the sprite advances, because the cue test looks ahead from the current
        // frame. Advancing first could step past a cue near the start.
        PlayCommentarySE();
        cutIn.NextFrameSkip(1.0f);
        cutIn.CalcScene(false);
        // Without a scene the end is -1, which any frame from 0 up has already reached, so the
        // battle starts instead of the state hanging.
        const int end = cutIn.scene != nullptr ? CsGetEndFrame(&cutIn) : -1;
        if (cutIn.GetFrame() >= float(end))
            nextGameState = GS_BATTLE;
        // The sprite is drawn on layer 16, then layer 5 is selected again for whatever draws next.
        lb3::Layer(16);
        lb3::SpriteAt(&cutIn, 0.0f, 0.0f);
        lb3::Layer(5);
        if (bgmVolume >= kVolumeFloor)
            bgmVolume -= kVolumeFall;
    }
    _setMusic(bgmVolume);
}

void CLastBoss03::_cutInBank(int bank)
{
    // Rewinds as well as switching, because the old bank's frame could already lie beyond the new
    // bank's end. The scene is recalculated at once to match frame 0.
    cutIn.SetAnimBankNo(bank);
    cutIn.nextAnimBank = -1;
    cutIn.SetFrame(0.0f);
    cutIn.CalcScene(false);
}

// Entry work for the state in nextGameState; going to battle needs none. An ordinary cut-in swaps
// the two players' roles, so with gunPlayer 0 the gun passes to player 1, the shield to player 0,
// and bank 1 plays.
void CLastBoss03::InitChangeGameState()
{
    if (player == nullptr)
        return;
    if (nextGameState == GS_CUTIN) {
        if (owner->playerMode != 2)
            return;
        if (player->gunPlayer == 0) {
            player->gunPlayer = 1;
            player->shieldPlayer = 0;
            _shootPoint(0, false);
            _cutInBank(1);
        } else {
            player->gunPlayer = 0;
            player->shieldPlayer = 1;
            _shootPoint(1, false);
            _cutInBank(2);
        }
    } else if (nextGameState == GS_FINAL) {
        if (lb3::Alive(LB3_SHIELD_EFFECT))
            lb3::Kill(LB3_SHIELD_EFFECT);
        // From here on Shielded() returns false even while the shield is raised.
        player->shieldDisabled = 1;
        if (owner->playerMode == 2) {
            // Both players shoot in the final stage: player 0 uses the gun in CLB3Player and
            // player 1 gets a separate CGun, which Main_Logic updates only in two-player mode.
            player->gunPlayer = 0;
            delete gun;
            gun = new CGun;
            gun->playerIndex = 1;
            gun->shotNow = 0;
            for (int p = 0; p < 2; p++)
                _shootPoint(p, true);
            _cutInBank(5);
        } else {
            _cutInBank(owner->playerMode == 1 ? 7 : 6);
        }
    }
}

void CLastBoss03::Main_Logic()
{
    if (boss == nullptr || player == nullptr)
        return;
    // The order of the step matters: the boss needs the camera position before its update, and
    // UpdateContrl must follow UpdateBoss to judge the boss's newest event and break count.
    boss->cameraPos = lb3::CameraPos();
    UpdateInput();
    UpdateBoss();
    player->Update();
    if (owner->playerMode == 2 && gun != nullptr)
        gun->Update();
    if (sky.Get() != nullptr)
        sky->Update();
    UpdateCamera();
    CheckShotCollision();
    UpdateFireBall();
    UpdateIceBall();
    UpdateContrl();
    CheckHitEffect();
    UpdateIceBallCollisionBoss();
    // During the final attacks the mark is hidden exactly while a hit animation is active.
    // BS_CIRCLE is left out so that its own setting is kept; in all other states the mark is
    // shown.
    if (boss->state == BS_FINAL_ATK_A || boss->state == BS_FINAL_ATK_B)
        boss->markHidden = player->hitActive ? 1 : 0;
    else if (boss->state != BS_CIRCLE)
        boss->markHidden = 0;
    UpdateTrunk();
}

void CLastBoss03::UpdateBoss()
{
    const int m = owner->playerMode;
    // Raised before boss->Update so the boss can react in the same step, and not lowered here
    // again. One player at exactly 0.3 qualifies; two players qualify by the sum of their gauges.
    if ((m == 0 || m == 1) && owner->gauge[m] >= kOneGauge)
        boss->gaugeReached = 1;
    else if (m == 2 && owner->gauge[0] + owner->gauge[1] >= Attack07)
        boss->gaugeReached = 1;
    boss->Update();
}

void CLastBoss03::UpdateContrl()
{
    if (!boss->eventFlag || gameState != GS_BATTLE)
        return;
    // With two players break count 0 leads to the role swap and 1 to the final cut-in. A single
    // player gets no cut-in at 0, and other counts change nothing.
    if (owner->playerMode == 2 && boss->breakCount == 0)
        nextGameState = GS_CUTIN;
    else if (boss->breakCount == 1)
        nextGameState = GS_FINAL;
}

void CLastBoss03::UpdateTrunk()
{
    if (!flashOn || flashTrunk == nullptr)
        return;
    // The end is tested before following, so a finished flash switches itself off. While it runs,
    // the unit matrix keeps it at the world origin.
    if (flashTrunk->IsEnd()) {
        flashOn = 0;
        return;
    }
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    lb1::TrunkFollow(flashTrunk, m);
}

// ---------------------------------------------------------------------------
// Commentary

bool CLastBoss03::CheckCSEPassValue(float value) const
{
    const float f = cutIn.GetFrame();
    // True when the cue lies between the current frame and one time step ahead, both ends
    // included. With a step of 1, a cue at 260 matches at frame 259 and again at 260, which is why
    // played ids are remembered.
    return f <= value && value <= f + lb1::Scale();
}

bool CLastBoss03::FindSeIdInlist(int32_t id) const
{
    return std::find(playedCues.begin(), playedCues.end(), id) != playedCues.end();
}

void CLastBoss03::PlayCommentarySE()
{
    const int bank = cutIn.GetAnimBankNo();
    if (bank < 0 || bank > 7)
        return;
    // At most one cue is handled per call: the first match ends the loop even if its sound has
    // already played.
    for (const Cue& c : kCues[bank]) {
        if (!CheckCSEPassValue(c.frame))
            continue;
        if (!FindSeIdInlist(c.id)) {
            lb1::Se(-1, c.id);
            playedCues.push_back(c.id);
        }
        break;
    }
}

// Only the factory is registered, for phase slot 4; the controller itself is created when that
// factory is called.
void LastBoss03_InstallHooks() { LastBoss_SetPhaseFactory(4, _make); }
