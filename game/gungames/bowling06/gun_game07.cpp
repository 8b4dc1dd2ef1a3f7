// The bowling game: its tables, construction and teardown.
#include "game/gungames/bowling06/gun_game07.h"

#include "game/app/sound_mgr.h"
#include "game/gungames/gun_fx.h"
#include "game/minigame/mini_game_local.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"

// Rack units: lane position (2x, 2y + 1, 2z - 360).
const float CGunGame07::all_x[GUN07_PIN_NUM] = {0, 1, -1, 2, 0, -2, 3, 1, -1, -3};
const float CGunGame07::all_y[GUN07_PIN_NUM] = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
// Rows of one, two, three and four pins. By the formula above, the head pin stands at lane z -360
// and the last row at 2 * -5.16 - 360 = -370.32, with neighbours in a row 4 apart.
const float CGunGame07::all_z[GUN07_PIN_NUM] = {0, -1.72f, -1.72f, -3.44f, -3.44f, -3.44f, -5.16f, -5.16f, -5.16f, -5.16f};
// One entry a level, so an index has to be held to 0 to 15. The values never fall as the index
// grows, and each is more than twice its partner in kTargetTwo, as 24 against 10 or 50 against 24.
const int32_t CGunGame07::kTargetOne[16] = {24, 25, 25, 25, 26, 26, 26, 28, 30, 35, 40, 42, 44, 46, 48, 50};
const int32_t CGunGame07::kTargetTwo[16] = {10, 11, 11, 11, 12, 12, 12, 13, 14, 16, 18, 20, 21, 22, 23, 24};

// Builds no models, pins or ball. The pointers that the teardown deletes start null, so a game
// destroyed before those exist has nothing to delete.
CGunGame07::CGunGame07(MlTask* parent, int gameNo_, signed char playerMode_, signed char level_)
    : CMiniGame(parent, gameNo_, playerMode_, level_), lifeBoxTime(0), lifeBoxWindow(0),
      lifeBoxPos(KfVectorPoint(0, 0, 0)), lifeBoxScale(KfVectorPoint(1.0f, 1.0f, 1.0f)), lifeBoxRadius(0.0f),
      lifeBoxShown(1), lifeBoxEffectPending(1), bigOneSpeed(0.0f), bigOneState(0), boardFrameModelA(nullptr),
      boardFrameModelB(nullptr), boardBaseModel(nullptr), boardMotion(nullptr), boardFrame(0.0f),
      firstThrowDigits{}, firstThrowDigit(nullptr), secondThrowDigits{}, secondThrowDigit(nullptr),
      rackNumberDigits{}, rackNumberDigit(nullptr), rackTotalDigits{}, rackTotalDigit(nullptr), ballSeSlot(-1),
      boardMotionSpeed(0.0f), cseScene{}, cseCrops{}, spareFrame(0.0f), strikeFrame(0.0f),
      initPlayerMode(playerMode_), firstPlayerIn(0), secondPlayerIn(0), firstPlayerBallHits(0),
      secondPlayerBallHits(0), firstPlayerCredited(0), secondPlayerCredited(0), throwState(0), firstThrowOfRack(0),
      introStarted(0), startSePlayed(0), returnSePlayed(0), startSe2Played(0), allDown(0), noPinThisThrow(1),
      targetValueShown(0), rackNumber(0), pinsThisThrow(0), rackTotal(0), firstThrowPins(0), secondThrowPins(0),
      boardPosition(KfVectorPoint(0, 0, 0)), settleTimer(0), resultTimer(0), pins{}, cameraPosition{0, 0, 0},
      cameraOffset(0.0f), backdropSwapped(0), ballReturned(0), resultStarted(0), endCamera(0), ball(nullptr),
      gaugeStep{}, fogFar(0.0f), cameraTarget{0, 0, 0}
{
    lifeBoxRot.Set(0, 0, 0);
    // The ball's own sound slot, the first free one after the base's.
    ballSeSlot = pSoundMgr ? pSoundMgr->ReserveSeSlot() : -1;
}

void CGunGame07::_freeObjects()
{
    // The pointer is taken by reference, so the null is written to the array itself and a second
    // call deletes nothing twice.
    for (Ctarget*& p : pins) {
        delete p;
        p = nullptr;
    }
    delete ball;
    ball = nullptr;
    _freeSprites();
}

void CGunGame07::_freeSprites()
{
    for (CellSprite::CScene*& s : cseScene) {
        delete s;
        s = nullptr;
    }
    for (CCsTextureCrops*& c : cseCrops) {
        delete c;
        c = nullptr;
    }
}

CGunGame07::~CGunGame07()
{
    if (g_EnvMgr) {
        if (HyEnv* env = g_EnvMgr->SetEnv(5)) {
            env->_stackAttribute();
            // Clears just the fog bit and leaves the layer's other control bits as they were.
            if (HyAttribute* a = env->GetCurrentAttribute())
                a->m_control &= ~uint32_t(HY_ATTR_FOG);
        }
    }
    // The ball goes before the sound slot is given back, so it cannot outlive the reservation.
    _freeObjects();
    mg::killAllEffects();
    // A slot of -1, from a missing manager or a failed reservation, fails the range test and is
    // not released.
    if (pSoundMgr && ballSeSlot >= 0 && ballSeSlot < 16)
        pSoundMgr->ReleaseSeSlot(ballSeSlot);
    ballSeSlot = -1;
    // The sprite players go with the members, the last one first.
}


// ---------------------------------------------------------------------------
// Registration

namespace {
CMiniGame* MakeGunGame07(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    return new CGunGame07(parent, gameNo, playerMode, level);
}
}  // namespace

void GunGame07_InstallHooks() { MiniGame_SetFactory(GUN07_GAME_NO, MakeGunGame07); }
