// The managers of a mini game and the registration of the game classes.
#include "game/minigame/mini_game_mgr.h"

#include "game/app/game_links.h"
#include "game/app/mini_game_tbl.h"
#include "game/enemies/boss_mgr.h"
#include "game/enemies/enemy_base.h"
#include "game/enemies/enemy_mgr.h"
#include "game/minigame/lastboss/last_boss.h"
#include "game/minigame/mini_game.h"
#include "game/minigame/sample.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "game/render/blur_mgr.h"
#include "game/render/fog_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/peffect_mgr.h"
#include "game/render/reflect_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/stage/article_mgr.h"

// Builds the set of managers under the given parent task and fills the factory table with the game
// classes. MiniGame_InstallHooks calls the registration, after which MiniGame_New can create these
// games.
void MiniGameCreateMgr(MlTask* parent)
{
    new_BossMgr(parent);
    new_CamCtrlMgr(parent);
    new_FogMgr(parent);
    new_LightMgr(parent);
    new_EnemyMgr(parent);
    new_EnemyEffectMgr(parent);
    new_ArticleMgr(parent);
    new_ReflectMgr(parent);
    new_BlurMgr(parent);
    ScreenEffects_PrepareForPlay();
    new_ShadowMgr(parent);
    new_AttackColliMgr(parent);
    new_BodyColliMgr(parent);
}

void MiniGame_InstallGames()
{
    MiniGame_SetFactory(MINIGAME_SAMPLE_NO, CSample::Make);
    // The range includes both ends, and one factory serves every number in it. MiniGame_New passes
    // the number on, so the factory receives the one that was asked for.
    for (int g = LASTBOSS_FIRST_GAME; g <= MINIGAME_LAST_BOSS; g++)
        MiniGame_SetFactory(g, CLastBoss::Make);
}
