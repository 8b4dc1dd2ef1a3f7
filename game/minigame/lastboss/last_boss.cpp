// The last boss's task.
#include "game/minigame/lastboss/last_boss.h"

#include "game/minigame/mini_game_local.h"
#include "game/render/acr_play_mgr.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_nn_shader_manager.h"

namespace {

// Slots 0, 1 and 2 belong to sub-phases 0, 2 and 4. They start empty, so a factory must be
// registered before its sub-phase reaches MG_INIT.
LastBossPhaseFactory s_phaseFactories[3] = {};

int _create(SAcrPlayCreateParam* p) { return AcrPlyMgr_CreateAcrPlay(p); }

const LastBossEffectCalls kDefaultEffects = {_create, AcrPlyMgr_IsAliveTheID, AcrPlyMgr_KillAcrPlayFromID};
LastBossEffectCalls s_effects = kDefaultEffects;

// Sub-phase 4 gives slot 2; 1, 3 or anything out of range gives -1, which callers must test before
// indexing.
int _factorySlot(int subPhase) { return subPhase == 0 || subPhase == 2 || subPhase == 4 ? subPhase / 2 : -1; }

void _killFailEffect()
{
    if (s_effects.alive(LASTBOSS_FAIL_EFFECT))
        s_effects.kill(LASTBOSS_FAIL_EFFECT);
}

}  // namespace

void LastBoss_SetPhaseFactory(int subPhase, LastBossPhaseFactory factory)
{
    const int slot = _factorySlot(subPhase);
    if (slot >= 0)
        s_phaseFactories[slot] = factory;
}

void LastBoss_SetEffectCalls(const LastBossEffectCalls* calls)
{
    // The set is copied, so the caller's struct need not outlive the call. The lines below fill
    // null members, which keeps all three pointers callable without a check.
    s_effects = calls ? *calls : kDefaultEffects;
    s_effects.create = s_effects.create ? s_effects.create : kDefaultEffects.create;
    s_effects.alive = s_effects.alive ? s_effects.alive : kDefaultEffects.alive;
    s_effects.kill = s_effects.kill ? s_effects.kill : kDefaultEffects.kill;
}

CLastBoss::CLastBoss(MlTask* parent, int gameNo, signed char playerMode, signed char level)
    : CMiniGame(parent, gameNo, playerMode, level), phaseObject(nullptr), failEffectOn(0)
{
}

CLastBoss::~CLastBoss() { _deletePhaseObject(); }

CMiniGame* CLastBoss::Make(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    return new CLastBoss(parent, gameNo, playerMode, level);
}

void CLastBoss::_deletePhaseObject()
{
    // Makes a second call harmless: after MG_CLEAR has removed the object, the destructor finds
    // null here.
    if (!phaseObject)
        return;
    phaseObject->Clear();
    delete phaseObject;
    phaseObject = nullptr;
}

// A sub-phase without a phase object keeps the current one. A new object
// replaces an existing one (a restart after a join), which is cleared and
// deleted first so that nothing is left behind.
void CLastBoss::_createPhaseObject()
{
    const int slot = _factorySlot(subPhase);
    LastBossPhaseFactory make = slot >= 0 ? s_phaseFactories[slot] : nullptr;
    if (make) {
        // The old object goes before the factory runs. If the factory returns null there is no
        // object at all, and Main and Draw skip their phase calls.
        _deletePhaseObject();
        phaseObject = make(this);
    }
}

void CLastBoss::Main()
{
    if (!mg::Paused()) {
        if (phase == MG_INIT) {
            _createPhaseObject();
            if (phaseObject)
                phaseObject->Init();
            // Re-arms the failure effect, so a restarted game can show it again.
            failEffectOn = 0;
        } else if (phaseObject) {
            switch (phase) {
            case MG_RETRYBONUS:
                // The retry bonus is played on top of the ready phase, so both steps run, retry
                // first; Draw keeps the same order.
                phaseObject->ReTryLogic();
                phaseObject->ReadyLogic();
                break;
            case MG_READY: phaseObject->ReadyLogic(); break;
            case MG_LOOP: phaseObject->Main(); break;
            case MG_SUCCESS: phaseObject->SuccessLogic(); break;
            case MG_FAILED:
                phaseObject->FailLogic();
                CommonFailLogic();
                break;
            case MG_RESULT: phaseObject->ResultLogic(); break;
            case MG_CLOSE: phaseObject->CloseLogic(); break;
            case MG_CLEAR: _deletePhaseObject(); break;
            default: break;
            }
        } else if (phase == MG_FAILED) {
            // Without a phase object the common failure effect still has to appear.
            CommonFailLogic();
        }
        // Tested apart from the switch so that the effect is also removed when there is no phase
        // object.
        if (phase == MG_CLEAR)
            _killFailEffect();
    }
    // Runs after the phase logic, and also while the game is paused.
    CMiniGame::Main();
}

void CLastBoss::Draw()
{
    if (!g_EnvMgr || !g_EnvMgr->IsEnableRender(5))
        return;
    // The environment is set before the object test, so it takes effect even when there is nothing
    // to draw.
    g_EnvMgr->SetEnv(5);
    if (!phaseObject)
        return;
    switch (phase) {
    case MG_INIT: phaseObject->InitDraw(); break;
    case MG_RETRYBONUS:
        phaseObject->ReTryDraw();
        phaseObject->ReadyDraw();
        break;
    case MG_READY: phaseObject->ReadyDraw(); break;
    case MG_LOOP: phaseObject->Draw(); break;
    case MG_SUCCESS: phaseObject->SuccessDraw(); break;
    case MG_FAILED: phaseObject->FailDraw(); break;
    case MG_RESULT: phaseObject->ResultDraw(); break;
    case MG_CLOSE: phaseObject->CloseDraw(); break;
    default: break;
    }
}

void CLastBoss::CommonFailLogic()
{
    // Main calls this on every unpaused frame of MG_FAILED; without the flag the effect would be
    // killed and created anew each time.
    if (failEffectOn)
        return;
    failEffectOn = 1;
    // The effect has a fixed id, so one left from an earlier failure is removed before the id is
    // used again.
    _killFailEffect();
    SAcrPlayCreateParam p = {};
    p.id = LASTBOSS_FAIL_EFFECT;
    p.kind = ACR_KIND_PACKAGE;
    p.bank = LASTBOSS_FAIL_BANK;
    p.packageEntry = 0;
    p.resourceEntry = 1;
    p.layer = 5;
    p.rot[1] = 0x8000;
    s_effects.create(&p);
    HyNnBuildStandardShader();
}
