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

void evt_link::enemyKillEffectChildren() {
    if (pEnemyEffectMgr) {
        pEnemyEffectMgr->KillChild();
    }
}

