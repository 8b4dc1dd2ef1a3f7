// The managers of a mini game on the headless display: MiniGameCreateMgr
// makes the twelve managers as children in their order, resets the glare
// and post-effect managers, and the managers die with the family. The
// last-boss task's drawing by phase with a recording phase object.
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
#include "game/app/pause_mgr.h"
#include "tests/game/lastboss_recorder.h"
#include "tests/game/minigame_fixture.h"
#include "tests/game/screen_effect_display_fixture.h"

namespace {

using MiniGameMgrDisplayTest = screeneffect::ScreenEffectDisplayTest;

// Reads the global pointers anew on each call. The same list thus gives nulls before the creation,
// the managers in the wanted order after it, and nulls again once the family is gone.
std::vector<MlTask*> managers()
{
    return {pBossMgr,   pCamCtrlMgr, pFogMgr,    pLightMgr,  pEnemyMgr,         pEnemyEffectMgr,
            pArticleMgr, pReflectMgr, pBlurMgr, pShadowMgr, g_pCAttackColliMgr, g_pCBodyColliMgr};
}

TEST_F(MiniGameMgrDisplayTest, CreatesTheTwelveManagersInOrderAndResetsGlareAndPostEffect)
{
    // These two hang under the root and not under the family: MiniGameCreateMgr resets them but
    // does not make them, so they must exist before.
    CGlareMgr* glare = new_GlareMgr(root_);
    CPEffectMgr* post = new_PEffectMgr(root_);
    ASSERT_NE(glare, nullptr);
    ASSERT_NE(post, nullptr);
    // Flags set by hand, so that the zeros below can only come from the reset.
    glare->on = 1;
    post->on = 1;
    post->fading = 1;
    for (MlTask* m : managers())
        ASSERT_EQ(m, nullptr) << "no manager before";
    MlTask* family = new MlTask(root_);
    MiniGameCreateMgr(family);
    std::vector<MlTask*> children;
    // Walks the siblings in order. The comparison of the pointers then covers parent, order and
    // number at once.
    for (MlTask* c = family->GetFirstChild(); c; c = c->GetNextSibling())
        children.push_back(c);
    EXPECT_EQ(children, managers());
    for (MlTask* m : managers())
        EXPECT_NE(m, nullptr);
    EXPECT_EQ(glare->on, 0);
    EXPECT_EQ(post->on, 0);
    EXPECT_EQ(post->fading, 0);
    family->Kill();
    // The pointers are checked after the clean-up, which completes the kill of the family and its
    // children.
    tasks_.ExecCleanUp();
    for (MlTask* m : managers())
        EXPECT_EQ(m, nullptr) << "every manager dies with the family";
}

// Draw hands the phase to the phase object's drawing (ClearDraw never), also
// while the pause manager holds the game, and nothing while layer 5 cannot
// render.
TEST_F(MiniGameMgrDisplayTest, LastBossDrawCallsThePhaseObjectsDrawingByPhase)
{
    mgtest::Calls calls;
    mgtest::Calls::current() = &calls;
    const MiniGameCalls recording = mgtest::recordingCalls();
    MiniGame_SetCalls(&recording);
    lbtest::Log log;
    lbtest::Log::current() = &log;
    {
        // The inner scope ends the task while the log is still installed, so the call from its
        // destructor is recorded.
        CLastBoss boss(root_, MINIGAME_LAST_BOSS, 0, 0);
        boss.subPhase = 0;
        // Put in place directly, without an INIT. The task owns it from here: its destructor
        // clears and deletes it.
        boss.phaseObject = lbtest::RecordingBoss::make(&boss);
        using Calls = std::vector<std::string>;
        // Indexed by phase number. Entry 6, the retry bonus, draws its own part and then that of
        // READY; the empty entries expect no call.
        const Calls want[MG_FINISH + 1] = {
            {}, {}, {}, {"InitDraw@0"}, {}, {}, {"ReTryDraw@0", "ReadyDraw@0"}, {"ReadyDraw@0"},
            {"Draw@0"}, {"SuccessDraw@0"}, {"FailDraw@0"}, {"ResultDraw@0"}, {"CloseDraw@0"}, {}, {},
        };
        // Held through the whole table: the pause that stops the logic does not stop the drawing.
        g_CPauseMgr.paused = 1;
        for (int p = 0; p <= MG_FINISH; p++) {
            SCOPED_TRACE(p);
            log.calls.clear();
            boss.phase = static_cast<int8_t>(p);
            boss.Draw();
            EXPECT_EQ(log.calls, want[p]);
        }
        g_CPauseMgr.paused = 0;
        HyEnv* layer5 = layer(5);
        HyCamera* cam = layer5->m_camera;
        // Without a camera the layer cannot render, so even LOOP, which drew above, must stay
        // silent. The camera is put back for the fixture.
        layer5->m_camera = nullptr;
        log.calls.clear();
        boss.phase = MG_LOOP;
        boss.Draw();
        EXPECT_TRUE(log.calls.empty());
        layer5->m_camera = cam;
        log.calls.clear();
    }
    EXPECT_EQ(log.calls, std::vector<std::string>({"Clear@0"})) << "the destructor clears it";
    EXPECT_EQ(log.deleted, 1);
    // The log and the call record are locals of this test, so the pointers to them are emptied
    // before they go.
    lbtest::Log::current() = nullptr;
    MiniGame_SetCalls(nullptr);
    mgtest::Calls::current() = nullptr;
}

}  // namespace
