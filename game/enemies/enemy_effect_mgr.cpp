#include "game/app/evt_mgr.h"
#include "game/app/game_links.h"
#include "game/enemies/enemy_base.h"

// The enemy effect manager and the entries it fills in the start-up tables.

CEnemyEffectMgr* pEnemyEffectMgr = nullptr;

CEnemyEffectMgr::CEnemyEffectMgr(MlTask* parent) : MlTask(parent) {}

CEnemyEffectMgr::~CEnemyEffectMgr() {
    if (pEnemyEffectMgr == this) {
        pEnemyEffectMgr = nullptr;
    }
}

CEnemyEffectMgr* new_EnemyEffectMgr(MlTask* parent) {
    pEnemyEffectMgr = new CEnemyEffectMgr(parent);
    return pEnemyEffectMgr;
}

namespace {

void (*s_otherInitPart)(MlTask* parent, int part) = nullptr;

void _initPart(MlTask* parent, int part) {
    if (part == GAME_INIT_ENEMY_EFFECT_MGR) {
        new_EnemyEffectMgr(parent);
    } else if (s_otherInitPart) {
        s_otherInitPart(parent, part);
    }
}

void _killEffectChildren() {
    if (pEnemyEffectMgr) {
        pEnemyEffectMgr->KillChild();
    }
}

}  // namespace

void Enemy_InstallHooks() {
    GameMgrLinks game = GameLinks();
    if (game.newGameInitPart != _initPart) {
        s_otherInitPart = game.newGameInitPart;
        game.newGameInitPart = _initPart;
    }
    GameLinks_Install(&game);

    EvtLinks evt = EvtLinksGet();
    evt.enemyKillEffectChildren = _killEffectChildren;
    EvtLinks_Install(&evt);
}
