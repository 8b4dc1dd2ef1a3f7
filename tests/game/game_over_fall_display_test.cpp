// The staged game over with real figures on the headless display's render
// layers: models of the model writer in bank 365, node motions of known
// lengths in banks 354 and 357, the figures walked to the route's end and
// then given their falling motions. What layer 5 received is read back: the
// bodies and second objects with the falling motions and frames, held at
// their ends, and no figure for a player who did not join.
#include <gtest/gtest.h>

#include <vector>

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/players/player.h"
#include "game/players/player_mgr.h"
#include "game/screens/game_over.h"
#include "graphics/hy_model_draw.h"
#include "graphics/hy_object3d.h"
#include "tests/game/article_fixture.h"
#include "tests/game/motion_bank_writer.h"
// clang-format off
#include "tests/game/layer_display_fixture.h"
// clang-format on

namespace {

// Motion entry e of banks 354 and 357 runs from start(e) to 20 + e.
float motionStart(int entry) { return entry == 12 || entry == 28 ? 3.0f : 0.0f; }
float motionEnd(int entry) { return 20.0f + float(entry); }

banktest::BankLists motionBank(int count)
{
    banktest::BankLists lists(1);
    for (int e = 0; e < count; e++)
        lists[0].push_back(motiontest::motionChunk(
            {{NNE_SMOTTYPE_TRANSLATION_Z, 1, {{motionStart(e), 0.0f}, {motionEnd(e), 4.0f}}}}, motionStart(e),
            motionEnd(e)));
    return lists;
}

class GameOverFallDisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LayerDisplayTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(banks_.start());
        rate_.frameScale = 1.0f;
        savedRate_ = pFrameRateMgr;
        pFrameRateMgr = &rate_;
        // Four figures' objects told apart by their quads.
        banks_.write(GAMEOVER_BANK_ZPALL, motiontest::modelBank());
        banks_.write(GAMEOVER_BANK_ZP01A, motionBank(14));
        banks_.write(GAMEOVER_BANK_ZP02A, motionBank(31));
        for (int bank : {GAMEOVER_BANK_ZPALL, GAMEOVER_BANK_ZP01A, GAMEOVER_BANK_ZP02A})
            arttest::Banks::load(bank);
        ASSERT_EQ(CDataManager::GetObject3DNum(GAMEOVER_BANK_ZPALL), 4);
        ASSERT_EQ(DataMgr_GetKind(GAMEOVER_BANK_ZP02A, 30), DATA_KIND_HMOT);
        players_ = new_PlayerMgr(new MlTask(&idle_));
        root_ = new MlTask(&system_);
    }
    void TearDown() override
    {
        system_.KillAllTask();
        system_.ExecCleanUp();
        idle_.KillAllTask();
        idle_.ExecCleanUp();
        HySystemEndFrame();
        pFrameRateMgr = savedRate_;
        banks_.finish();
        _hy_env_current = nullptr;
        LayerDisplayTest::TearDown();
    }

    static HyMotion* motion(int bank, int entry) { return static_cast<HyMotion*>(DataMgr_GetData(bank, entry)); }

    // The creator's game over: object k of bank 365 as figure k's body and
    // object k + 2 as its second object, walking motion entry 0 of each
    // figure's bank, a short route towards -z.
    CGameOver* make()
    {
        GameOverSetup setup;
        setup.state = 2;
        setup.routePoints = {0, 0, 0, -6};
        setup.routeSpeed = 1.0f;
        for (int k = 0; k < 2; k++) {
            const int bank = k == 0 ? GAMEOVER_BANK_ZP01A : GAMEOVER_BANK_ZP02A;
            setup.figure[k].body = CDataManager::DuplicateObject3D(GAMEOVER_BANK_ZPALL, k);
            setup.figure[k].second = CDataManager::DuplicateObject3D(GAMEOVER_BANK_ZPALL, k + 2);
            setup.figure[k].bodyMotion = motion(bank, 0);
            setup.figure[k].secondMotion = motion(bank, 1);
            bodies_[k] = setup.figure[k].body->GetDrawState().model;
            seconds_[k] = setup.figure[k].second->GetDrawState().model;
        }
        return new CGameOver(root_, setup);
    }
    void join(bool first, bool second)
    {
        players_->players[0]->joined = first ? 1 : 0;
        players_->players[1]->joined = second ? 1 : 0;
    }

    // The models one frame of the tasks queued in layer 5, in draw order.
    std::vector<HyObject3DDrawState> frame()
    {
        system_.ExecPre();
        system_.ExecMain();
        HyEnv* env = g_EnvMgr->GetEnv(5);
        const int before = env->GetEntryCount();
        system_.ExecDraw();
        std::vector<HyObject3DDrawState> out;
        for (int i = before; i < env->GetEntryCount(); i++) {
            const HySpkEnvEntry* e = env->GetEntry(i);
            if (e->data != nullptr && e->drawFunc == &_hyEntryDrawModel)
                out.push_back(static_cast<const HyEnvEntryModel*>(e->data)->state);
        }
        HySystemEndFrame();
        system_.ExecPost();
        system_.ExecCleanUp();
        return out;
    }
    // Frames until the walk has given way to the fall.
    std::vector<HyObject3DDrawState> walkToFall(CGameOver* go)
    {
        std::vector<HyObject3DDrawState> drawn;
        for (int n = 0; n < 40 && go->goState != 3; n++)
            drawn = frame();
        EXPECT_EQ(go->goState, 3);
        return drawn;
    }

    arttest::Banks banks_;
    CFrameRateMgr rate_{};
    CFrameRateMgr* savedRate_ = nullptr;
    MlTaskSystem system_;
    MlTaskSystem idle_;
    MlTask* root_ = nullptr;
    CPlayerMgr* players_ = nullptr;
    const HyModel* bodies_[2] = {};
    const HyModel* seconds_[2] = {};
};

TEST_F(GameOverFallDisplayTest, BothFiguresFallWithTheirMotionsAndHoldTheLastFrame)
{
    join(true, true);
    CGameOver* go = make();
    std::vector<HyObject3DDrawState> drawn = frame();
    ASSERT_EQ(drawn.size(), 4u) << "two bodies and two second objects while walking";
    EXPECT_EQ(drawn[0].model, bodies_[0]);
    EXPECT_EQ(drawn[0].motion, motion(GAMEOVER_BANK_ZP01A, 0));
    EXPECT_EQ(drawn[1].model, seconds_[0]);
    EXPECT_EQ(drawn[1].motion, motion(GAMEOVER_BANK_ZP01A, 1));
    EXPECT_EQ(drawn[2].motion, motion(GAMEOVER_BANK_ZP02A, 0));

    walkToFall(go);
    // The frame after the switch: the falling motions from their start
    // frames, one step on.
    drawn = frame();
    ASSERT_EQ(drawn.size(), 4u);
    struct Want {
        const HyModel* model;
        int bank, entry;
    };
    const Want want[4] = {{bodies_[0], GAMEOVER_BANK_ZP01A, 12},
                          {seconds_[0], GAMEOVER_BANK_ZP01A, 13},
                          {bodies_[1], GAMEOVER_BANK_ZP02A, 27},
                          {seconds_[1], GAMEOVER_BANK_ZP02A, 30}};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawn[size_t(i)].model, want[i].model);
        EXPECT_EQ(drawn[size_t(i)].motion, motion(want[i].bank, want[i].entry));
    }
    // Body and second object take the body motion's frame: figure 1 from 3,
    // figure 2 from 0.
    const float f0 = drawn[0].frame, f1 = drawn[2].frame;
    EXPECT_GT(f0, motionStart(12));
    EXPECT_LE(f0, motionStart(12) + 2.0f);
    EXPECT_FLOAT_EQ(drawn[1].frame, f0);
    EXPECT_GT(f1, 0.0f);
    EXPECT_LE(f1, 2.0f);
    EXPECT_FLOAT_EQ(drawn[3].frame, f1);
    drawn = frame();
    EXPECT_FLOAT_EQ(drawn[0].frame, f0 + 1.0f);
    EXPECT_FLOAT_EQ(drawn[2].frame, f1 + 1.0f);

    // No loop: each falling motion holds its last frame.
    for (int n = 0; n < 60; n++)
        drawn = frame();
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_FLOAT_EQ(drawn[0].frame, motionEnd(12));
    EXPECT_FLOAT_EQ(drawn[1].frame, motionEnd(12));
    EXPECT_FLOAT_EQ(drawn[2].frame, motionEnd(27));
    EXPECT_FLOAT_EQ(drawn[3].frame, motionEnd(27));
    EXPECT_FALSE(go->IsKilled());
}

TEST_F(GameOverFallDisplayTest, OnlyTheJoinedPlayersFigureIsDrawnAndFalls)
{
    struct Case {
        const char* what;
        bool first, second;
        int shown;  // the figure drawn
        int bodyEntry, secondEntry;
    };
    const Case cases[] = {
        {"player 1 alone", true, false, 0, 12, 13},
        {"player 2 alone: its own falling motions", false, true, 1, 28, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        join(c.first, c.second);
        CGameOver* go = make();
        std::vector<HyObject3DDrawState> drawn = frame();
        ASSERT_EQ(drawn.size(), 2u);
        EXPECT_EQ(drawn[0].model, bodies_[c.shown]);
        EXPECT_EQ(drawn[1].model, seconds_[c.shown]);
        EXPECT_EQ(go->goFigure[1 - c.shown]->figVisible, 0u);
        walkToFall(go);
        drawn = frame();
        ASSERT_EQ(drawn.size(), 2u) << "the hidden figure stays hidden in the fall";
        const int bank = c.shown == 0 ? GAMEOVER_BANK_ZP01A : GAMEOVER_BANK_ZP02A;
        EXPECT_EQ(drawn[0].model, bodies_[c.shown]);
        EXPECT_EQ(drawn[0].motion, motion(bank, c.bodyEntry));
        EXPECT_EQ(drawn[1].motion, motion(bank, c.secondEntry));
        // Its end frees the figures' banks: load them again for the next case.
        go->Kill();
        system_.ExecCleanUp();
        g_pJobMgr->Flush();
        for (int b : {GAMEOVER_BANK_ZPALL, GAMEOVER_BANK_ZP01A, GAMEOVER_BANK_ZP02A})
            arttest::Banks::load(b);
    }
}

}  // namespace
