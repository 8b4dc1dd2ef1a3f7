// The river crossing (game 22) run by the game manager on the simulated
// cabinet: a crossing played with timed pedal presses and the scroll that
// follows it frame by frame, the phase steps, the hearts and combo breaks
// turned into gauge and combo through the base, the ready phases, the
// targets, and the result scenes with their props and effects.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "game/players/camera/camera_ctrl.h"
#include "tests/game/pedalgame22_fixture.h"

namespace {

using namespace p22test;

// Positions of effect players kept by the test: the game moves the heroes'
// splashes through them.
std::map<int, KfVectorNNGL>& fxPos()
{
    static std::map<int, KfVectorNNGL> m;
    return m;
}

class RiverGameTest : public RiverTest {
protected:
    void SetUp() override
    {
        RiverTest::SetUp();
        if (HasFatalFailure())
            return;
        fxPos().clear();
        PedalGameCalls c = pgteardown::loggingCalls();
        c.getPos = [](int id, KfVectorNNGL* v) {
            auto it = fxPos().find(id);
            const bool live = it != fxPos().end() && pgtest::Rec::cur()->alive(id);
            *v = live ? it->second : KfVectorPoint(0.0f, 0.0f, 0.0f);
        };
        c.setPos = [](int id, const KfVectorNNGL* v) {
            if (pgtest::Rec::cur()->alive(id))
                fxPos()[id] = *v;
        };
        PedalGame_SetCalls(&c);
    }

    bankbuild::BankBuilder bank() const override { return bank134WithEffects(); }
    CPedalGame10* g() const { return dynamic_cast<CPedalGame10*>(mg()); }

    // Enters the game for the sides at the level and runs it to its first
    // play frame.
    void enter(bool p0, bool p1, int level)
    {
        ASSERT_NO_FATAL_FAILURE(startPlay(p0, p1));
        gm()->gameNo = PEDALGAME10_GAME_NO;
        gm()->level = level;
        gm()->EnterMiniGame();
        ASSERT_NE(g(), nullptr);
        for (int i = 0; i < 3000 && g() && g()->phase != MG_LOOP; i++) {
            if (g()->phase == MG_RULE) {
                button(p0 ? 0 : 1, gmtest::SW_START, true);
                frame();
                button(p0 ? 0 : 1, gmtest::SW_START, false);
            }
            frame();
        }
        ASSERT_NE(g(), nullptr);
        ASSERT_EQ(g()->phase, MG_LOOP);
    }
    // One frame of the task tree: Pre, Main and Draw, Post.
    void frame()
    {
        if (CMiniGame* m = mg())
            m->Pre();
        tick();
        if (CMiniGame* m = mg())
            m->Post();
    }
    // Keeps the play going however long the test runs.
    void holdClock()
    {
        g()->timeLeft = 1800.0f;
        g()->gauge[0] = g()->gauge[1] = 0.0f;
    }
    // Presses player p's pedal for one frame.
    void press(int p)
    {
        pedal(p, true);
        frame();
        pedal(p, false);
    }
    // Plays player 0's hero across until it reaches the front bank: a press
    // whenever it stands; false when it did not make it in `frames`.
    bool cross(int frames)
    {
        for (int i = 0; i < frames; i++) {
            holdClock();
            if (g()->curStage->farBank || g()->stageChange[PEDALGAME10_SCROLL_REQUEST])
                return true;
            if (g()->tovin->action == P10_ACT_STAND)
                press(0);
            else
                frame();
        }
        return false;
    }
    // Runs a scroll to its end with the far-bank flag set by the test.
    int scroll()
    {
        g()->curStage->farBank = 1;
        int n = 0;
        do {
            holdClock();
            frame();
            n++;
        } while (g()->stageChange[PEDALGAME10_SCROLL_REQUEST] && n < 200);
        return n;
    }
};

TEST_F(RiverGameTest, ACrossingScrollsTheWindowOneSegmentAndSnapsItToTheGrid)
{
    ASSERT_NO_FATAL_FAILURE(enter(true, false, 15));
    CPedalGame10* game = g();
    ASSERT_EQ(game->playerMode, 0);
    const float L = game->stageLength;
    EXPECT_FLOAT_EQ(game->prevStage->position.x, -L);
    EXPECT_FLOAT_EQ(game->curStage->position.x, 0.0f);
    EXPECT_FLOAT_EQ(game->nextStage->position.x, L);
    EXPECT_EQ(game->prevStage->tovin.Get(), nullptr) << "the set-up's previous segment holds no heroes";
    EXPECT_EQ(game->tovin.GetCount(), 3) << "the game, the current and the next segment";
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(game->laneMarks[i], 0) << "no marks before the first scroll";

    ASSERT_TRUE(cross(1500)) << "the hero never reached the front bank";
    // A splash of each hero alive somewhere: they travel with the world.
    for (int id : {26005, 26006}) {
        rec.live.push_back(id);
        fxPos()[id] = KfVectorPoint(20.0f, 1.0f, 3.0f);
    }
    const int pointers = Countable<SharedPointer<int>>::s_cnt;
    P10_Stage* oldCur = game->curStage.Get();
    P10_Stage* oldNext = game->nextStage.Get();
    const float heroX = game->tovin->position.x;

    int built = -1, settled = -1;
    bool startedBelowHalf = false;
    for (int f = 0; f < 200 && settled < 0; f++) {
        holdClock();
        const float before = game->curStage->position.x;
        P10_Stage* cur = game->curStage.Get();
        frame();
        ASSERT_TRUE(game->prevStage && game->curStage && game->nextStage);
        if (game->curStage.Get() != cur) {
            EXPECT_EQ(built, -1) << "a second new segment in one scroll";
            built = f;
            // The frame's scroll starts from where the last one left the
            // segment: the first frame that starts below -L/2 builds.
            EXPECT_LT(before, -L * 0.5f);
            EXPECT_FALSE(startedBelowHalf) << "built late";
            EXPECT_EQ(game->prevStage.Get(), oldCur);
            EXPECT_EQ(game->curStage.Get(), oldNext);
            EXPECT_EQ(game->stageNo, 3);
        } else if (built < 0 && before < -L * 0.5f) {
            startedBelowHalf = true;
        }
        // One holder per segment that holds the heroes, and the game's own:
        // the window keeps three segments, the one it lets go is deleted.
        EXPECT_EQ(game->tovin.GetCount(), built < 0 ? 3 : 4) << f;
        EXPECT_EQ(Countable<SharedPointer<int>>::s_cnt, pointers) << "three segments and no more, frame " << f;
        if (game->stageChange[PEDALGAME10_SCROLL_REQUEST] == 0) {
            settled = f;
            EXPECT_EQ(game->curStage->position.x, 0.0f);
            EXPECT_EQ(game->prevStage->position.x, -L);
            EXPECT_EQ(game->nextStage->position.x, L);
            EXPECT_LT(before - 4.0f, 0.0f) << "snapped on the first frame below 0";
            EXPECT_FALSE(game->curStage->hearts.empty() && game->curStage->goldHearts.empty())
                << "hearts of segment 1 placed on the settling frame";
            for (int i = 0; i < 4; i++)
                EXPECT_EQ(game->laneMarks[i], game->curStage->laneMarks[i]);
        } else {
            EXPECT_EQ(game->stageChange[PEDALGAME10_SCROLLING], 1);
            EXPECT_NEAR(game->curStage->position.x - game->curStage->startPosition.x, -4.0f, 1e-3f) << f;
            for (int i = 0; i < 4; i++)
                EXPECT_EQ(game->laneMarks[i], 0) << "no marks while scrolling";
        }
    }
    ASSERT_GE(built, 0);
    ASSERT_GE(settled, built);
    EXPECT_EQ(game->newStageAllowed, 1);
    EXPECT_EQ(game->scrollSettled, 0);
    for (int id : {26005, 26006}) {
        EXPECT_NEAR(fxPos()[id].x, 20.0f - L, 1e-2f) << id << " moved with the current segment";
        EXPECT_FLOAT_EQ(fxPos()[id].y, 1.0f);
        EXPECT_FLOAT_EQ(fxPos()[id].z, 3.0f);
    }
    EXPECT_LT(game->tovin->position.x, heroX - 100.0f) << "the hero went with the world";
    EXPECT_EQ(game->tovina.Get(), nullptr);
    EXPECT_EQ(rec.played(P10_SE_TOVINA_JUMP), 0);
    EXPECT_EQ(game->gauge[1], 0.0f);

    // Standing again: the next segment's crossing plays from here.
    holdClock();
    frame();
    EXPECT_EQ(game->stageChange[PEDALGAME10_SCROLLING], 0);
    EXPECT_EQ(game->curStage->position.x, 0.0f);
}

TEST_F(RiverGameTest, PhaseStepsComeAfterSegmentsThreeAndFiveBecomeCurrentAndNoMore)
{
    ASSERT_NO_FATAL_FAILURE(enter(true, true, 15));
    CPedalGame10* game = g();
    ASSERT_EQ(game->playerMode, 2);
    // Frame numbers at which the segment count and the play-phase marker
    // took each value, over seven scrolls driven by the far-bank flag.
    std::map<int, int> countAt, markerAt;
    int f = 0;
    for (int k = 0; k < 7; k++) {
        game->curStage->farBank = 1;
        do {
            holdClock();
            const int count = game->stageNo;
            const int marker = game->subPhase;
            frame();
            f++;
            if (game->stageNo != count)
                countAt[game->stageNo] = f;
            if (game->subPhase != marker)
                markerAt[game->subPhase] = f;
            EXPECT_EQ(game->tovin.GetCount(), k == 0 && game->stageNo == 2 ? 3 : 4) << "three segments, frame " << f;
            EXPECT_EQ(game->tovina.GetCount(), game->tovin.GetCount());
        } while (game->stageChange[PEDALGAME10_SCROLL_REQUEST] && f < 2000);
        holdClock();
        frame();
        f++;
    }
    EXPECT_EQ(game->stageNo, 9);
    ASSERT_EQ(countAt.count(5), 1u);
    ASSERT_EQ(countAt.count(7), 1u);
    EXPECT_EQ(markerAt[2], countAt[5] + 1);
    EXPECT_EQ(markerAt[4], countAt[7] + 1);
    EXPECT_EQ(markerAt.size(), 2u) << "no further step";
    EXPECT_EQ(game->phaseChanges, 2);
}

TEST_F(RiverGameTest, HeartsFillTheGaugeThroughTheBaseAndAFallBreaksTheCombo)
{
    ASSERT_NO_FATAL_FAILURE(enter(true, false, 0));
    CPedalGame10* game = g();
    ASSERT_EQ(game->heartTarget, 25);
    ASSERT_EQ(game->gaugeSteps, 25) << "the base rounds a retry bonus to whole points";
    const float before = game->gauge[0];
    game->curStage->pendingPoints[0] = 4;
    game->curStage->eventPosition[0] = KfVectorPoint(1.0f, 2.0f, 3.0f);
    frame();
    EXPECT_NEAR(game->gauge[0] - before, 4 * 0.02f + 0.0001f, 1e-6f);
    EXPECT_EQ(game->curStage->pendingPoints[0], -1);
    EXPECT_EQ(game->combo[0], 1);
    game->curStage->pendingPoints[0] = 1;
    frame();
    EXPECT_NEAR(game->gauge[0] - before, 5 * 0.02f + 0.0002f, 1e-6f);
    EXPECT_EQ(game->combo[0], 2);
    EXPECT_EQ(game->maxCombo[0], 2);

    // Into the river: jump from the rear bank and let the hero come down in
    // the water; the combo goes, the best stays.
    game->curStage->comboBreak[0] = 1;
    frame();
    EXPECT_EQ(game->combo[0], 0);
    EXPECT_EQ(game->curStage->comboBreak[0], 0);
    EXPECT_EQ(game->maxCombo[0], 2);
}

TEST_F(RiverGameTest, ARealFallIntoTheRiverBreaksThatPlayersCombo)
{
    ASSERT_NO_FATAL_FAILURE(enter(true, true, 15));
    CPedalGame10* game = g();
    game->combo[0] = game->combo[1] = 3;
    // Nothing floats on the current segment: a jump from the rear bank ends
    // in the water.
    P10_Stage& s = *game->curStage;
    for (CWoodbox* b : s.boxes)
        delete b;
    for (COilcan* c : s.cans)
        delete c;
    for (CCorpseFrog* fr : s.frogs)
        delete fr;
    s.boxes.clear();
    s.cans.clear();
    s.frogs.clear();
    for (int i = 0; i < 40 && game->tovin->action != P10_ACT_STAND; i++) {
        holdClock();
        frame();
    }
    holdClock();
    press(0);
    for (int i = 0; i < 120 && game->combo[0] != 0; i++) {
        holdClock();
        frame();
    }
    EXPECT_EQ(game->combo[0], 0);
    EXPECT_EQ(game->combo[1], 3) << "the other player keeps theirs";
    for (int i = 0; i < 5 && rec.createdCount(P10_FX_DROWN_SPLASH + 1) == 0; i++) {
        holdClock();
        frame();
    }
    EXPECT_EQ(rec.createdCount(P10_FX_DROWN_SPLASH + 1), 1) << "it went into the river";
    EXPECT_EQ(game->combo[0], 0);
}

TEST_F(RiverGameTest, ReadyPhasesRaiseTheEyeAndCreateTheReadyEffectOnce)
{
    ASSERT_NO_FATAL_FAILURE(startPlay(true, false));
    gm()->gameNo = PEDALGAME10_GAME_NO;
    gm()->EnterMiniGame();
    ASSERT_NE(g(), nullptr);
    for (int i = 0; i < 100 && g()->phase != MG_RULE; i++)
        frame();
    ASSERT_TRUE(g()->camera) << "made by the set-up";
    EXPECT_FLOAT_EQ(g()->camera->restPos.y, 50.0f);
    EXPECT_FLOAT_EQ(g()->camera->restPos.z, 0.0f);
    EXPECT_FLOAT_EQ(g()->camera->target.z, -20.0f);
    EXPECT_FLOAT_EQ(g()->camera->up.y, 1.0f);
    EXPECT_EQ(rec.createdCount(PEDALGAME10_FX_READY), 0);
    // Every frame of the ready phases raises the eye by 1.5 in y and z up to
    // 160 and 200; the effect is there from the first of them.
    int rises = 0;
    bool readySeen = false;
    for (int i = 0; i < 3000 && g() && g()->phase != MG_LOOP; i++) {
        const KfVectorNNGL before = g()->camera->restPos;
        const bool ready = g()->phase == MG_READY || g()->phase == MG_RETRYBONUS;
        readySeen = readySeen || ready;
        button(0, gmtest::SW_START, g()->phase == MG_RULE && i % 2 == 0);
        frame();
        const KfVectorNNGL& now = g()->camera->restPos;
        if (now.y == before.y && now.z == before.z)
            continue;
        rises++;
        EXPECT_FLOAT_EQ(now.y, std::min(160.0f, before.y + 1.5f)) << rises;
        EXPECT_FLOAT_EQ(now.z, std::min(200.0f, before.z + 1.5f)) << rises;
        EXPECT_FLOAT_EQ(now.x, 0.0f);
        EXPECT_EQ(rec.createdCount(PEDALGAME10_FX_READY), 1) << rises;
    }
    button(0, gmtest::SW_START, false);
    ASSERT_TRUE(readySeen);
    ASSERT_GT(rises, 0);
    EXPECT_FLOAT_EQ(g()->camera->restPos.y, std::min(160.0f, 50.0f + 1.5f * float(rises)));
    const SAcrPlayCreateParam* fx = rec.lastCreated(PEDALGAME10_FX_READY);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->bank, RACE10_BANK);
    EXPECT_EQ(fx->packageEntry, 10);
    EXPECT_EQ(fx->resourceEntry, 24);
    EXPECT_EQ(fx->layer, 5);
    EXPECT_EQ(fx->rot[1], 0x8000);
    EXPECT_EQ(rec.played(PEDALGAME10_SE_START), 1);
    EXPECT_EQ(rec.createdCount(PEDALGAME10_FX_READY), 1);
}

struct TargetCase {
    bool p1;
    int level, target;
};
class RiverTargetTest : public RiverGameTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(RiverTargetTest, TheTargetAndGaugeStepsFollowModeAndLevel)
{
    const TargetCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(enter(true, c.p1, c.level));
    EXPECT_EQ(g()->heartTarget, c.target);
    EXPECT_EQ(g()->gaugeSteps, c.target);
    for (int p = 0; p < (c.p1 ? 2 : 1); p++)
        EXPECT_EQ(g()->targetCount[p], c.target) << p;
}

INSTANTIATE_TEST_SUITE_P(ModesAndLevels, RiverTargetTest,
                         ::testing::Values(TargetCase{false, 0, 25}, TargetCase{false, 15, 85},
                                           TargetCase{true, 0, 18}, TargetCase{true, 15, 60}));

class RiverResultTest : public RiverGameTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RiverResultTest, ResultScenesBuildTheFivePropsAndTheirEffect)
{
    const bool success = GetParam();
    {
        ASSERT_NO_FATAL_FAILURE(enter(true, false, 0));
        CPedalGame10* game = g();
        const float L = game->stageLength;
        fxPos()[PEDALGAME10_FX_READY] = KfVectorPoint(0.0f, 5.0f, 0.0f);
        if (success) {
            // 50 points of target 25 fill the gauge; the success comes when
            // the time runs out on a full gauge.
            game->curStage->pendingPoints[0] = 50;
            frame();
            EXPECT_GE(game->gauge[0] + game->gauge[1], 1.0f) << "full";
        }
        game->timeLeft = 1.0f;
        for (int i = 0; i < 300 && game->phase == MG_LOOP; i++)
            frame();
        ASSERT_EQ(game->phase, success ? MG_SUCCESS : MG_FAILED);
        const int fx = success ? PEDALGAME10_FX_SUCCESS : PEDALGAME10_FX_FAILED;
        const SAcrPlayCreateParam* p = rec.lastCreated(fx);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->packageEntry, success ? 9 : 3);
        EXPECT_EQ(p->resourceEntry, success ? 23 : 17);
        EXPECT_FLOAT_EQ(p->pos[1], 13.0f);
        EXPECT_EQ(rec.createdCount(success ? PEDALGAME10_FX_FAILED : PEDALGAME10_FX_SUCCESS), 0);
        EXPECT_EQ(rec.played(PEDALGAME10_SE_RESULT), 1);
        EXPECT_FLOAT_EQ(fxPos()[PEDALGAME10_FX_READY].y, success ? 15.0f : 5.0f);
        EXPECT_FLOAT_EQ(game->camera->restPos.y, 0.0f);
        EXPECT_FLOAT_EQ(game->camera->restPos.z, 0.0f);

        struct Prop {
            CBackGround* prop;
            int object;
            float x, z;
        };
        const Prop props[] = {{game->endScene[0].Get(), 3, 0.0f, -11.0f},
                              {game->endScene[1].Get(), 11, 0.0f, 0.0f},
                              {game->endSceneArray[0].Get(), 6, -L, 0.0f},
                              {game->endSceneArray[1].Get(), 6, 0.0f, 0.0f},
                              {game->endSceneArray[2].Get(), 6, L, 0.0f}};
        for (const Prop& pr : props) {
            ASSERT_NE(pr.prop, nullptr);
            EXPECT_TRUE(copyOfObject(pr.prop->model, pr.object)) << pr.object;
            EXPECT_FLOAT_EQ(pr.prop->position.x, pr.x);
            EXPECT_FLOAT_EQ(pr.prop->position.z, pr.z);
            EXPECT_FLOAT_EQ(pr.prop->frontEdge, 75.0f);
            EXPECT_FLOAT_EQ(pr.prop->bankHeight, 17.0f);
            EXPECT_FLOAT_EQ(pr.prop->scale.y, 1.0f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SuccessAndFailure, RiverResultTest, ::testing::Bool());

TEST_F(RiverGameTest, HeadEffectsFollowTheHeroesAndFootEffectsOnlyWhileTheyStand)
{
    CPedalGame10* game =
        dynamic_cast<CPedalGame10*>(MiniGame_New(root, PEDALGAME10_GAME_NO, static_cast<signed char>(2), 0));
    ASSERT_NE(game, nullptr);
    game->camera = new CCameraCtrl();
    game->camera->restPos = KfVectorPoint(0.0f, 160.0f, 200.0f);
    game->Player_init(2);
    game->GetACROdata();
    for (int i = 0; i < PEDALGAME10_EFFECT_NUM; i++) {
        ASSERT_NE(game->effectPackage[i], nullptr) << i;
        EXPECT_TRUE(game->effectPackage[i]->IsLoaded());
        ASSERT_NE(game->effectTrunk[i], nullptr) << i;
    }
    struct Case {
        int action;
        bool foot;
    };
    const Case cases[] = {{P10_ACT_FIRST, true}, {P10_ACT_STAND, true}, {P10_ACT_JUMP, false},
                          {P10_ACT_WALK, false}, {P10_ACT_DROWN, false}};
    struct Hero {
        CPlayerRole* hero;
        int head, foot;
        float lift, drop;
    };
    const Hero heroes[2] = {{game->tovin.Get(), P10_FX_HEAD0, P10_FX_FOOT0, 35.0f, 34.0f},
                            {game->tovina.Get(), P10_FX_HEAD1, P10_FX_FOOT1, 28.0f, 27.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        for (const Hero& h : heroes)
            h.hero->action = c.action;
        game->UpdateACRO();
        for (const Hero& h : heroes) {
            // A trunk stepped this frame waits for its post step.
            EXPECT_EQ(game->effectTrunk[h.head]->status.execDone, 1u) << "the head effect steps";
            EXPECT_EQ(game->effectTrunk[h.foot]->status.execDone != 0, c.foot);
            const float* head = reinterpret_cast<const float*>(&game->effectTrunk[h.head]->status.matrix);
            EXPECT_NEAR(head[12], h.hero->position.x, 1e-3f);
            EXPECT_NEAR(head[13], h.hero->position.y + h.lift, 1e-3f);
            EXPECT_NEAR(head[14], h.hero->position.z, 1e-3f);
            // Turned half round about y and scaled 0.7: the x axis points
            // along -x.
            EXPECT_NEAR(head[0], -0.7f, 1e-3f);
            if (c.foot) {
                const float* foot = reinterpret_cast<const float*>(&game->effectTrunk[h.foot]->status.matrix);
                EXPECT_NEAR(foot[13], h.hero->position.y + h.lift - h.drop, 1e-3f);
                EXPECT_NEAR(foot[0], 1.0f, 1e-6f);
            }
        }
        game->Post();
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(game->effectTrunk[i]->status.execDone, 0u) << "post-stepped " << i;
    }
    // The head effect tilts by the angle the camera looks down at it.
    const KfVectorNNGL p = game->tovin->position;
    const float a = std::atan((p.y + 35.0f - 160.0f) / (p.z - 200.0f));
    const float* head = reinterpret_cast<const float*>(&game->effectTrunk[P10_FX_HEAD0]->status.matrix);
    EXPECT_NEAR(std::fabs(head[6]), 0.7f * std::fabs(std::sin(float(int(a * 10430.378f)) / 10430.378f)), 1e-3f);
    delete game;
}

TEST_F(RiverGameTest, InModeZeroTheSecondHerosEffectsExistButStayIdle)
{
    ASSERT_NO_FATAL_FAILURE(enter(true, false, 0));
    CPedalGame10* game = g();
    ASSERT_EQ(game->tovina.Get(), nullptr);
    for (int i = 0; i < PEDALGAME10_EFFECT_NUM; i++)
        ASSERT_NE(game->effectTrunk[i], nullptr) << i;
    const float f1 = game->effectTrunk[P10_FX_FOOT1]->runTime, h1 = game->effectTrunk[P10_FX_HEAD1]->runTime;
    const float h0 = game->effectTrunk[P10_FX_HEAD0]->runTime;
    for (int i = 0; i < 10; i++) {
        holdClock();
        frame();
    }
    EXPECT_GT(game->effectTrunk[P10_FX_HEAD0]->runTime, h0);
    EXPECT_EQ(game->effectTrunk[P10_FX_FOOT1]->runTime, f1);
    EXPECT_EQ(game->effectTrunk[P10_FX_HEAD1]->runTime, h1);
    // Player 2's pedal moves nothing.
    press(1);
    EXPECT_EQ(rec.played(P10_SE_TOVINA_JUMP), 0);
}

}  // namespace
