// The managers of a mini game on the headless display: MiniGameCreateMgr
// makes the twelve managers as children in their order, resets the glare
// and post-effect managers, and the managers die with the family.
#include <gtest/gtest.h>

#include <vector>

#include "game/enemies/boss_mgr.h"
#include "game/enemies/enemy_base.h"
#include "game/enemies/enemy_mgr.h"
#include "game/minigame/mini_game_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/camera/cam_mgr.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "game/render/blur_mgr.h"
#include "game/render/fog_mgr.h"
#include "game/render/glare_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/peffect_mgr.h"
#include "game/render/reflect_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/stage/article_mgr.h"
#include "tests/game/screen_effect_display_fixture.h"

namespace {

using MiniGameMgrDisplayTest = screeneffect::ScreenEffectDisplayTest;

std::vector<MlTask*> managers()
{
    return {pBossMgr,   pCamCtrlMgr, pFogMgr,    pLightMgr,  pEnemyMgr,         pEnemyEffectMgr,
            pArticleMgr, pReflectMgr, pBlurMgr, pShadowMgr, g_pCAttackColliMgr, g_pCBodyColliMgr};
}

TEST_F(MiniGameMgrDisplayTest, CreatesTheTwelveManagersInOrderAndResetsGlareAndPostEffect)
{
    CGlareMgr* glare = new_GlareMgr(root_);
    CPEffectMgr* post = new_PEffectMgr(root_);
    ASSERT_NE(glare, nullptr);
    ASSERT_NE(post, nullptr);
    glare->on = 1;
    post->on = 1;
    post->fading = 1;
    for (MlTask* m : managers())
        ASSERT_EQ(m, nullptr) << "no manager before";
    MlTask* family = new MlTask(root_);
    MiniGameCreateMgr(family);
    std::vector<MlTask*> children;
    for (MlTask* c = family->GetFirstChild(); c; c = c->GetNextSibling())
        children.push_back(c);
    EXPECT_EQ(children, managers());
    for (MlTask* m : managers())
        EXPECT_NE(m, nullptr);
    EXPECT_EQ(glare->on, 0);
    EXPECT_EQ(post->on, 0);
    EXPECT_EQ(post->fading, 0);
    family->Kill();
    tasks_.ExecCleanUp();
    for (MlTask* m : managers())
        EXPECT_EQ(m, nullptr) << "every manager dies with the family";
}

}  // namespace
