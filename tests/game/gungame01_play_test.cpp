// Mini game 0 made by the game manager after the stage-1 boss's managers and
// played frame by frame over the simulated cabinet: bank 69 written by the
// tests, the boss's head and chin matrices at known places, the gun aimed at
// the teeth through render layer 5's camera looking down on them, a real
// effect-player manager; the stages, the win with the boss told, and a join
// that clears the scene and restarts the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/app/evt_mgr.h"
#include "game/app/game_mgr.h"
#include "game/enemies/boss_mgr.h"
#include "game/enemies/enemy_mgr.h"
#include "game/enemies/st1boss_ai.h"
#include "game/gungames/game00/gun_game01.h"
#include "game/gungames/gun01_flag.h"
#include "game/render/acr_play_mgr.h"
#include "game/render/blur_mgr.h"
#include "game/render/reflect_mgr.h"
#include "game/stage/bg_mgr.h"
#include "tests/game/gun_aim.h"
#include "tests/game/gungame01_bank.h"
#include "tests/game/minigame_fixture.h"

namespace {

using gmtest::SW_START;
using gmtest::SW_TRIGGER;

// Set by the managers' link: whether the game existed when they were made.
int s_gameBeforeManagers = -1;

class GunGame01PlayTest : public gunaim::AimTest<mgtest::MiniGameTest> {
protected:
    void SetUp() override
    {
        AimTest::SetUp();
        if (HasFatalFailure())
            return;
        const std::vector<uint8_t> bytes = gg01test::bankBytes();
        dir_.write(std::string(DataBankTypeTable[GUNGAME01_BANK].name) + ".bnk", bytes.data(), bytes.size());
        new_AcrPlayMgr(root);
        ASSERT_NE(pAcrPlayMgr, nullptr);
        s_gameBeforeManagers = -1;
        GameMgrLinks links = GameLinks();
        links.st1BossCreateMgr = [](MlTask* parent) {
            s_gameBeforeManagers = pGameMgr && pGameMgr->miniGame ? 1 : 0;
            St1BossCreateMgr(parent);
            // A blur left on by the stage before; the game's set-up turns it off.
            if (pBlurMgr)
                pBlurMgr->level = pBlurMgr->targetLevel = 0.7f;
            SEnemyCreateParam p = {};
            p.type = ST1BOSS_TYPE;
            // The boss, as the enemy manager's own boss enemy.
            if (pEnemyMgr)
                pEnemyMgr->m_pBoss = new CST1BOSSAI(pEnemyMgr, &p, &pEnemyMgr->m_pBoss);
        };
        GameLinks_Install(&links);
        GunGame01_InstallHooks();
        // The head 40 in front of the origin, the chin 6 to its left and 3
        // lower: seen from above no two teeth lie within 1.2 of each other.
        KfUnitMatrix(&g_BossHeadMtx);
        KfUnitMatrix(&g_BossChinMtx);
        g_BossHeadMtx.m[14] = -40.0f;
        g_BossChinMtx.m[12] = -6.0f;
        g_BossChinMtx.m[13] = -3.0f;
        g_BossChinMtx.m[14] = -40.0f;
        pose(KfVectorPoint(3.0f, 40.0f, -40.0f), KfVectorPoint(3.0f, 0.0f, -40.0f), KfVectorDirection(0, 0, -1));
    }
    void TearDown() override
    {
        if (pGameMgr && pGameMgr->miniGame) {
            pGameMgr->miniGame->Kill();
            pGameMgr->miniGame = nullptr;
        }
        modeTasks.ExecCleanUp();
        AimTest::TearDown();
        CST1BOSSAI::ms_pCST1BOSSAI = nullptr;
    }

    CGunGame01* g0() const { return pGameMgr ? dynamic_cast<CGunGame01*>(pGameMgr->miniGame) : nullptr; }
    void tick()
    {
        frameWith([this] { return g0(); }, true);
    }
    // Runs until the game's phase is p, pressing START on a rule screen.
    bool runTo(int p, int limit = 3000)
    {
        for (int i = 0; i < limit && g0() && g0()->phase != p; i++) {
            if (g0()->phase == MG_RULE) {
                button(0, SW_START, true);
                tick();
                button(0, SW_START, false);
            }
            tick();
        }
        return g0() && g0()->phase == p;
    }
    void enter(int level, bool p0, bool p1)
    {
        ASSERT_NO_FATAL_FAILURE(startPlay(p0, p1));
        gm()->level = level;
        gm()->gameNo = GUNGAME01_NO;
        gm()->EnterMiniGame();
        ASSERT_NE(g0(), nullptr);
        ASSERT_TRUE(runTo(MG_LOOP));
        calls.clear();
        phases.clear();
    }
    static KfVectorNNGL centre(int i)
    {
        const KfMatrixNNGL m = CGunGame01::ToothMatrix(i);
        return KfVectorPoint(m.m[12], m.m[13], m.m[14]);
    }
    void shootAt(int player, const KfVectorNNGL& p)
    {
        ASSERT_NO_FATAL_FAILURE(aimAt(player, p, 0.4f));
        button(player, SW_TRIGGER, true);
        tick();
        button(player, SW_TRIGGER, false);
        tick();
    }
    std::vector<int> marked() const
    {
        std::vector<int> r;
        for (int i = 0; i < GUNGAME01_TEETH; i++)
            if (CGunGame01::MarkedIn(g0()->teeth[i].kind, g0()->subPhase))
                r.push_back(i);
        return r;
    }
    static bool alive(int id) { return AcrPlyMgr_IsAliveTheID(id) == 1; }
    static int liveEffects()
    {
        int n = 0;
        for (CAcrPlayBase* p : pAcrPlayMgr->slots)
            n += p && !p->IsKilled();
        return n;
    }
};

TEST_F(GunGame01PlayTest, OnePlayerShootsTheThreeStagesAndTheBossIsToldOfTheWin)
{
    ASSERT_NO_FATAL_FAILURE(enter(0, true, false));
    CGunGame01* g = g0();
    EXPECT_EQ(s_gameBeforeManagers, 0) << "the boss's managers come first";
    ASSERT_NE(pBlurMgr, nullptr);
    EXPECT_EQ(pBlurMgr->level, 0.0f) << "the game's set-up ran after the managers were made";
    CST1BOSSAI* boss = CST1BOSSAI::ms_pCST1BOSSAI;
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(g->gaugeSteps, 10);
    ASSERT_EQ(marked().size(), 2u);
    EXPECT_EQ(g->subPhase, 0);

    // A shot near no tooth: the shot effect starts, the combo is cleared.
    g->combo[0] = 4;
    ASSERT_NO_FATAL_FAILURE(shootAt(0, KfVectorPoint(3.0f, 0.0f, -32.0f)));
    EXPECT_EQ(g->combo[0], 0);
    EXPECT_EQ(g->shotCount, 1);
    EXPECT_TRUE(alive(11001));
    EXPECT_EQ(g->hitCount, 0);

    // A shot at an unmarked tooth scores nothing and keeps the combo.
    int plain = 0;
    while (g->teeth[plain].kind != 0)
        plain++;
    g->combo[0] = 3;
    ASSERT_NO_FATAL_FAILURE(shootAt(0, centre(plain)));
    EXPECT_EQ(g->combo[0], 3);
    EXPECT_EQ(g->hitCount, 0);
    EXPECT_FALSE(calls.played(247623));
    g->combo[0] = 0;

    // The three stages: each tooth's hit, the milestone while one is left.
    const int stageSound[3] = {247639, 247640, 0};
    // Stage 3 holds the four code-0 and code-1 teeth, and a code-2 tooth
    // when the third pass's single draw dealt one; ten hits fill the gauge.
    const size_t stageTeeth[3] = {2, 4, 4};
    int hits = 0;
    for (int stage = 0; stage < 3; stage++) {
        SCOPED_TRACE(stage);
        const std::vector<int> teeth = marked();
        ASSERT_EQ(teeth.size() - (stage == 2 ? size_t(g->kindCounter) : 0), stageTeeth[stage]);
        EXPECT_EQ(g->milestoneTrunk, nullptr);
        for (size_t k = 0; k < teeth.size() && hits < 10; k++) {
            const float before = g->gauge[0];
            const float time = g->timeLeft;
            calls.clear();
            ASSERT_NO_FATAL_FAILURE(shootAt(0, centre(teeth[k])));
            hits++;
            EXPECT_EQ(g->hitCount, hits);
            EXPECT_TRUE(calls.played(247623) && calls.played(247626));
            EXPECT_EQ(g->combo[0], hits);
            if (hits < 10)
                EXPECT_NEAR(g->gauge[0] - before, 0.5f / 10.0f + 0.0001f, 1e-5f);
            else
                EXPECT_EQ(g->gauge[0] + g->gauge[1], 1.0f) << "the tenth hit fills it";
            if (k + 1 < teeth.size()) {
                EXPECT_EQ(g->teeth[teeth[k]].kind, 0) << "a hit stage tooth turns plain";
            }
            if (hits < 10) {
                // One hit short of a stage's end (a - 1, a + b - 1, a + b + c - 1).
                EXPECT_EQ(g->milestoneTrunk != nullptr, hits == 1 || hits == 5 || hits == 9) << hits;
                if (k + 1 == teeth.size()) {
                    EXPECT_EQ(calls.count(stageSound[stage]), 1);
                    EXPECT_EQ(g->subPhase, 2 * (stage + 1));
                    EXPECT_GT(g->timeLeft, time) << "the stage's time bonus";
                } else {
                    EXPECT_FALSE(calls.played(247639) || calls.played(247640));
                }
            }
        }
    }
    // The gauge is full: game 0 succeeds at once.
    EXPECT_EQ(g->nextPhase == MG_SUCCESS || g->phase == MG_SUCCESS, true);
    ASSERT_TRUE(runTo(MG_SUCCESS, 10));
    // A reflection that follows the camera stops following in the clean-up.
    ASSERT_NE(pReflectMgr, nullptr);
    pReflectMgr->work[0].active = 1;
    pReflectMgr->work[0].follow = 1;
    calls.clear();
    int frames = 0;
    while (g0() == g && g->phase == MG_SUCCESS && !g_SuccessFlag_Gun01 && frames < 200) {
        tick();
        frames++;
    }
    ASSERT_EQ(g_SuccessFlag_Gun01, 1);
    EXPECT_NEAR(frames, 60, 2) << "60 frames into SUCCESS";
    EXPECT_EQ(boss->m_bGameEnd, 1);
    EXPECT_TRUE(alive(GUNGAME01_EFFECT_SUCCESS));
    EXPECT_EQ(g->trunk, nullptr);
    int soundAt = -1;
    for (int i = 1; i <= 100 && g0() == g && g->phase == MG_SUCCESS; i++) {
        tick();
        if (soundAt < 0 && calls.played(247643))
            soundAt = i;
    }
    EXPECT_EQ(calls.count(247643), 1);
    EXPECT_EQ(soundAt, 71) << "when the scene timer passes 70";
    for (int i = 0; i < 3000 && g0() == g && g->cleanupStep != 2; i++)
        tick();
    EXPECT_EQ(g->cleanupStep, 2);
    EXPECT_EQ(boss->m_bSuspended, 1) << "the boss's stop flag";
    EXPECT_EQ(pReflectMgr->work[0].follow, 0);
    EXPECT_EQ(pReflectMgr->work[0].active, 1);
    pReflectMgr->work[0].active = 0;
    phases.clear();
    for (int i = 0; i < 3000 && g0(); i++)
        tick();
    EXPECT_EQ(g0(), nullptr);
    EXPECT_NE(std::find(phases.begin(), phases.end(), int(MG_CLEAR)), phases.end());
}

TEST_F(GunGame01PlayTest, AJoinClearsTheSceneAndRestartsTheGameForTwoPlayers)
{
    ASSERT_NO_FATAL_FAILURE(enter(3, true, false));
    CGunGame01* g = g0();
    ASSERT_NE(pEnemyMgr, nullptr);
    ASSERT_NE(pEnemyMgr->m_pBoss, nullptr);
    ASSERT_NE(pBgMgr, nullptr);
    pBgMgr->m_Model[0].use = 1;
    ASSERT_NO_FATAL_FAILURE(shootAt(0, centre(marked()[0])));
    ASSERT_GT(liveEffects(), 0);
    coin();
    button(1, SW_START, true);
    tick();
    button(1, SW_START, false);
    tick();
    ASSERT_EQ(g->joined, 1);
    // The state right after the frame whose Main ran the CLEAR phase (the
    // game manager hands the phase over at the start of a frame).
    bool cleared = false;
    int effectsAfterClear = -1, bgUse = -1;
    HyObject3D* mouth = nullptr;
    for (int i = 0; i < 600 && g0() == g && g->phase != MG_INIT; i++) {
        tick();
        if (g->phase == MG_CLEAR && !cleared) {
            cleared = true;
            effectsAfterClear = liveEffects();
            bgUse = pBgMgr->m_Model[0].use;
            mouth = g->mouthModel;
        }
    }
    ASSERT_EQ(g0(), g) << "the same task";
    ASSERT_TRUE(cleared);
    EXPECT_EQ(g->phase, MG_INIT) << "the game restarts at INIT";
    EXPECT_EQ(effectsAfterClear, 0) << "every effect player stopped";
    EXPECT_EQ(bgUse, 0) << "the background cleared";
    EXPECT_EQ(mouth, nullptr);
    EXPECT_EQ(pEnemyMgr->m_pBoss, nullptr) << "the boss enemy vanished";
    EXPECT_EQ(CST1BOSSAI::ms_pCST1BOSSAI, nullptr);
    ASSERT_TRUE(runTo(MG_LOOP));
    EXPECT_EQ(g->playerMode, 2);
    EXPECT_EQ(g->hitCount, 0);
    EXPECT_EQ(g->twoPlayerHits, 16);
    EXPECT_EQ(g->gaugeSteps, 8);
    EXPECT_EQ(marked().size(), 2u);
}

}  // namespace
