// Mini game 0, the stage-1 boss's teeth: the dealing of the tooth kinds by
// level, the models and trunks of each stage, the shots along rays at teeth
// placed on known head and chin matrices, the stage changes, the extra
// teeth of two players, and the boss's end effects, over a bank 69 written
// with effect packages and tooth and mouth models and a real effect-player
// manager.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "game/app/data_mgr.h"
#include "game/enemies/st1boss_ai.h"
#include "game/gungames/game00/gun_game01.h"
#include "game/gungames/gun01_flag.h"
#include "graphics/hy_objmanager.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "system/iz_collision.h"
#include "tests/game/acr_play_fixture.h"
#include "tests/game/minigame_fixture.h"
#include "tests/game/gungame01_bank.h"

namespace {

// Fixture that keeps one game at a time over the test bank, with the calls the game makes through
// the mini game hooks noted in calls_. A test gets its game from make or play, sets fields such as
// subPhase or hitCount by hand, then runs single steps or fires rays. The bank, the recorder and
// the two boss matrices must stand before a game is made, because its teeth take their models from
// the bank and their places from those matrices.
class GunGame01Test : public acrtest::AcrPlayTest {
protected:
    void SetUp() override
    {
        // A fatal assertion in the base set-up returns only from that function, so the failure has
        // to be asked for here before going on.
        AcrPlayTest::SetUp();
        if (HasFatalFailure())
            return;
        const std::vector<uint8_t> bytes = gg01test::bankBytes();
        dir_.write(std::string(DataBankTypeTable[GUNGAME01_BANK].name) + ".bnk", bytes.data(), bytes.size());
        load(GUNGAME01_BANK);
        ASSERT_EQ(DataMgr_IsLoadDataBank(GUNGAME01_BANK), 1);
        ASSERT_GE(CDataManager::GetObject3DNum(GUNGAME01_BANK), 14);
        // The recorder is emptied and made current before the hooks are set, so that no call can
        // arrive without a place to be noted.
        calls_.clear();
        mgtest::Calls::current() = &calls_;
        const MiniGameCalls recording = mgtest::recordingCalls();
        MiniGame_SetCalls(&recording);
        // The head at (100, 0, 0), the chin at (0, 50, 0), both unturned.
        KfUnitMatrix(&g_BossHeadMtx);
        KfUnitMatrix(&g_BossChinMtx);
        // Elements 12 to 14 of a matrix hold its translation. Head and chin are moved along
        // different axes, so a tooth placed on the wrong matrix would stand somewhere else.
        g_BossHeadMtx.m[12] = 100.0f;
        g_BossChinMtx.m[13] = 50.0f;
        // The boss pointer is static and could survive from an earlier test. Null means the game
        // runs without a boss; the boss test sets it by constructing one.
        CST1BOSSAI::ms_pCST1BOSSAI = nullptr;
    }
    void TearDown() override
    {
        // The game goes first, while the hooks, the recorder and the bank its models come from are
        // still there.
        delete game_;
        game_ = nullptr;
        MiniGame_SetCalls(nullptr);
        mgtest::Calls::current() = nullptr;
        freeBank(GUNGAME01_BANK);
        AcrPlayTest::TearDown();
    }
    // Replaces the fixture's game. The previous one is deleted, so a pointer from an earlier make
    // or play must not be used afterwards.
    CGunGame01* make(int playerMode, int level)
    {
        delete game_;
        game_ = new CGunGame01(root_, 0, static_cast<signed char>(playerMode), static_cast<signed char>(level));
        return game_;
    }
    // INIT's set-up with the dealing seeded, then stage 1 marked.
    CGunGame01* play(int playerMode, int level, unsigned seed = 7)
    {
        CGunGame01* g = make(playerMode, level);
        g->InitScene();
        // Seeding after InitScene makes the dealing below depend on the seed alone, whatever
        // random numbers were drawn before.
        std::srand(seed);
        // Code 3 marks a tooth as undealt. Every tooth and the counter are put back so that
        // InitToothType deals from a fresh start.
        for (int32_t& k : g->toothKinds)
            k = 3;
        g->kindCounter = 0;
        g->InitToothType();
        g->subPhase = 0;
        g->InitTooth();
        g->timeLeft = 1800.0f;
        // Both phase fields are set alike, so the game stands in play with no phase change
        // waiting.
        g->phase = g->nextPhase = MG_LOOP;
        // The shares as INIT leaves them: a side not playing holds its half.
        g->gauge[0] = g->gaugeTotal[0] = 0.0f;
        g->gauge[1] = g->gaugeTotal[1] = playerMode == 2 ? 0.0f : 0.5f;
        return g;
    }
    // Reads the tooth's place from the translation of its matrix at the time of the call, so it
    // follows the current head and chin matrices.
    static KfVectorNNGL centre(int i)
    {
        const KfMatrixNNGL m = CGunGame01::ToothMatrix(i);
        return KfVectorPoint(m.m[12], m.m[13], m.m[14]);
    }
    // A ray from 100 in front of the point (along z) through it, moved by dx.
    static IzCollisionLine rayAt(const KfVectorNNGL& p, float dx = 0.0f)
    {
        // The ray runs straight along negative z, so its distance from the point is exactly the
        // size of dx: 0.5 passes inside a radius of 0.8 and 0.9 passes outside.
        IzCollisionLine r = {};
        r.pos = KfVectorPoint(p.x + dx, p.y, p.z + 100.0f);
        r.vec = KfVectorDirection(0.0f, 0.0f, -1.0f);
        return r;
    }
    // Needs a game from make or play. Returns -1 when no tooth has the kind, which callers must
    // check before indexing.
    int firstOfKind(int kind) const
    {
        for (int i = 0; i < GUNGAME01_TEETH; i++)
            if (game_->teeth[i].kind == kind)
                return i;
        return -1;
    }
    static int liveCount(int id)
    {
        int n = 0;
        // A slot can be empty or still hold a player already marked as killed; neither counts as
        // running.
        for (CAcrPlayBase* p : pAcrPlayMgr->slots)
            if (p && !p->IsKilled() && p->param.id == id)
                n++;
        return n;
    }
    int countCode(int code) const
    {
        int n = 0;
        for (int32_t k : game_->toothKinds)
            n += k == code;
        return n;
    }

    mgtest::Calls calls_;
    CGunGame01* game_ = nullptr;
};

TEST_F(GunGame01Test, CountsTotalsAndGaugeStepsByLevelAndPlayers)
{
    // The first three counts add up to the one-player hits, and the fourth is added for two
    // players: level 3 gives 2 + 4 + 6 = 12 and 12 + 4 = 16. The gauge steps are the one-player
    // hits, except in mode 2, where they are half of the two-player hits: 16 / 2 = 8.
    struct Row {
        int level, playerMode;
        int8_t counts[4];
        int one, two, steps;
    };
    const Row rows[] = {
        {0, 0, {2, 4, 4, 0}, 10, 10, 10}, {3, 2, {2, 4, 6, 4}, 12, 16, 8}, {2, 1, {2, 4, 6, 2}, 12, 14, 12},
        {8, 2, {2, 6, 8, 6}, 16, 22, 11}, {13, 0, {2, 6, 10, 10}, 18, 28, 18}, {15, 2, {2, 6, 10, 10}, 18, 28, 14},
    };
    for (const Row& r : rows) {
        CGunGame01* g = make(r.playerMode, r.level);
        g->InitScene();
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(g->stageCounts[i], r.counts[i]) << "level " << r.level << " count " << i;
        EXPECT_EQ(g->onePlayerHits, r.one) << r.level;
        EXPECT_EQ(g->twoPlayerHits, r.two) << r.level;
        EXPECT_EQ(g->gaugeSteps, r.steps) << r.level;
        EXPECT_EQ(g_SuccessFlag_Gun01, 0);
        // The ids run on from 11001 by index, so the last of the 300 is 11001 + 299 = 11300.
        EXPECT_EQ(g->shotEffectIds[0], 11001);
        EXPECT_EQ(g->shotEffectIds[299], 11300);
        EXPECT_NE(g->mouthModel, nullptr);
        EXPECT_NE(g->trunk, nullptr) << "the mouth's looping effect runs";
        for (CAvpVizovezo* p : g->toothPackages)
            EXPECT_NE(p, nullptr);
    }
    // Filled with 9 so that zeros can only come from the call. The OR below is 0 only when all
    // four counts are 0.
    int8_t none[4] = {9, 9, 9, 9};
    CGunGame01::CountsOfLevel(16, none);
    EXPECT_EQ(none[0] | none[1] | none[2] | none[3], 0) << "levels above 15 give no teeth";
}

TEST_F(GunGame01Test, DealingGivesEachKindItsCountAndTheThirdPassOneDraw)
{
    for (unsigned seed = 1; seed <= 20; seed++) {
        // Each stage count includes the teeth of the stages before it, so a pass deals the
        // difference. Level 13 has 2, 6 and 10: two teeth of code 0, 6 - 2 = 4 of code 1 and 10 -
        // 6 = 4 of code 2, which leaves none undealt.
        play(0, 13, seed);
        EXPECT_EQ(countCode(0), 2) << seed;
        EXPECT_EQ(countCode(1), 4) << seed;
        EXPECT_EQ(countCode(2), 4) << seed;
        EXPECT_EQ(countCode(3), 0) << seed;
        EXPECT_EQ(game_->kindCounter, 4) << "not reset after the last pass";
    }
    // Level 0: the third pass's number is 0, yet its single draw deals the
    // tooth it picks when that tooth is undealt.
    int dealt = 0, missed = 0;
    for (unsigned seed = 1; seed <= 60; seed++) {
        play(0, 0, seed);
        EXPECT_EQ(countCode(0), 2) << seed;
        // Level 0 has stage counts 2, 4 and 4, so the second pass deals 4 - 2 = 2 teeth and the
        // third has a difference of 0.
        EXPECT_EQ(countCode(1), 2) << seed;
        const int twos = countCode(2);
        ASSERT_LE(twos, 1) << seed;
        EXPECT_EQ(game_->kindCounter, twos) << seed;
        (twos ? dealt : missed)++;
    }
    // Both outcomes must turn up among the 60 seeds, or the checks above would have covered only
    // one of them.
    EXPECT_GT(dealt, 0);
    EXPECT_GT(missed, 0);
}

TEST_F(GunGame01Test, BindModelFollowsTheKindTableAndReplacesItsCopy)
{
    // Pairs of tooth kind and object number. Kinds -1 and 10 both give object 1, and some
    // neighbouring kinds, such as 6 and 7, share an object.
    const int expected[][2] = {{-1, 1}, {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 4}, {5, 5},
                               {6, 6},  {7, 6}, {8, 7}, {9, 7}, {10, 1}};
    for (const auto& e : expected)
        EXPECT_EQ(CTooth::ObjectOfKind(e[0]), e[1]) << "kind " << e[0];
    CTooth t;
    EXPECT_EQ(t.kind, -1);
    EXPECT_EQ(t.model, nullptr);
    t.BindModel();
    ASSERT_NE(t.model, nullptr);
    // Counts of model containers taken as a baseline, so that a copy left behind by BindModel
    // would show as growth.
    const unsigned count = HyObjectManagerGetContainerCount();
    unsigned destroyed = HyObjectManagerGetDestroyedContainerCount();
    // Kinds 6 and 7 share an object, yet the second must still get a new copy. 255 narrows to -1
    // in the int8_t field and so gives object 1 again.
    for (int kind : {6, 7, 255, 1, 9}) {
        // Kept for comparing addresses only; BindModel destroys this copy, so it must not be
        // dereferenced afterwards.
        HyObject3D* old = t.model;
        t.kind = static_cast<int8_t>(kind);
        t.BindModel();
        EXPECT_NE(t.model, nullptr);
        EXPECT_NE(t.model, old);
        EXPECT_LE(HyObjectManagerGetContainerCount(), count) << "kind " << kind;
        EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), destroyed + 1) << "the old copy is destroyed";
        destroyed = HyObjectManagerGetDestroyedContainerCount();
    }
}

TEST_F(GunGame01Test, EachSubPhaseMarksItsTeethWithModelsAndTrunks)
{
    CGunGame01* g = make(0, 3);
    g->InitScene();
    // Dealt by hand so that the kind of each tooth is known. A code n below 3 is first marked at
    // sub-phase 2n and stays in the later stages; code 3 is left out of all three.
    const int32_t codes[10] = {0, 1, 2, 3, 1, 2, 0, 3, 2, 1};
    std::copy(std::begin(codes), std::end(codes), g->toothKinds);
    g->subPhase = 0;
    g->InitTooth();
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(g->teeth[i].kind, codes[i] == 0 ? 1 : 0) << i;
        EXPECT_NE(g->teeth[i].model, nullptr);
        EXPECT_EQ(g->toothTrunks[i], nullptr);
    }
    g->subPhase = 2;
    g->InitTooth();
    // Kinds of stage 2 by code: codes 0 and 1 are marked as 2 and 5, while codes 2 and 3 stay
    // plain. Only the marked ones get a trunk.
    const int8_t stage2[4] = {2, 5, 0, 0};
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(g->teeth[i].kind, stage2[codes[i]]) << i;
        EXPECT_EQ(g->toothTrunks[i] != nullptr, codes[i] <= 1) << i;
    }
    HyObject3D* keptModel = g->teeth[3].model;
    // Raised by hand to tell the two cases apart: the odd sub-phase must leave it at 1 and the
    // next even one must clear it.
    g->teethPhaseFlag = 1;
    g->subPhase = 3;
    g->InitTooth();
    EXPECT_EQ(g->teeth[0].kind, 2) << "an odd sub-phase changes nothing";
    EXPECT_EQ(g->teethPhaseFlag, 1);
    g->subPhase = 4;
    g->InitTooth();
    EXPECT_EQ(g->teethPhaseFlag, 0);
    const int8_t stage3[3] = {3, 6, 8};
    for (int i = 0; i < 10; i++) {
        if (codes[i] == 3)
            continue;
        EXPECT_EQ(g->teeth[i].kind, stage3[codes[i]]) << i;
        EXPECT_NE(g->toothTrunks[i], nullptr) << i;
    }
    EXPECT_EQ(g->teeth[3].kind, 0);
    EXPECT_EQ(g->teeth[3].model, keptModel) << "a code-3 tooth keeps its model";
    EXPECT_EQ(g->toothTrunks[3], nullptr);
}

TEST_F(GunGame01Test, ShotsScoreMarkedTeethOnlyAndMissesClearTheCombo)
{
    CGunGame01* g = play(0, 0);
    const int t = firstOfKind(1);
    ASSERT_GE(t, 0);
    EXPECT_EQ(g->ShotRay(0, rayAt(centre(t), 0.5f)), 1) << "within 0.8 of the centre";
    EXPECT_TRUE(calls_.played(247623));
    EXPECT_TRUE(calls_.played(247626));
    EXPECT_EQ(g->combo[0], 1);
    // One hit adds half the gauge divided by the steps, plus 0.0001: at level 0 that is 0.5 / 10 +
    // 0.0001 = 0.0501.
    EXPECT_NEAR(g->gauge[0], 0.5f / 10.0f + 0.0001f, 1e-6f);
    EXPECT_EQ(g->teeth[t].kind, 0);
    EXPECT_EQ(g->hitCount, 1);
    EXPECT_EQ(liveCount(GUNGAME01_EFFECT_HIT), 1);
    // The same tooth, now plain: near a tooth, so the combo stays.
    EXPECT_EQ(g->ShotRay(0, rayAt(centre(t))), 0);
    EXPECT_EQ(g->combo[0], 1);
    EXPECT_EQ(g->hitCount, 1);
    // 0.9 away is outside the radius: a miss clears the side's combo.
    EXPECT_EQ(g->ShotRay(0, rayAt(centre(t), 0.9f)), 0);
    EXPECT_EQ(g->combo[0], 0);
    // A ray starting at the origin tests no tooth: a miss.
    const KfVectorNNGL c = centre(t);
    IzCollisionLine fromOrigin = {};
    // The ray points straight at the tooth's centre, so the miss does not come from its aim. The
    // combo is set to 3 first so that its clearing can be seen.
    fromOrigin.vec = KfVectorDirection(c.x, c.y, c.z);
    g->combo[0] = 3;
    EXPECT_EQ(g->ShotRay(0, fromOrigin), 0);
    EXPECT_EQ(g->combo[0], 0);
}

TEST_F(GunGame01Test, OneShotAlongALineScoresBothTeeth)
{
    CGunGame01* g = play(2, 3);
    // Teeth 1 and 4 share x and y on the head: a ray along z passes both.
    g->subPhase = 4;
    for (int i : {1, 4})
        g->teeth[i].kind = 3;
    const float before = g->gauge[1];
    EXPECT_EQ(g->ShotRay(1, rayAt(centre(1))), 2);
    EXPECT_EQ(g->teeth[1].kind, 0);
    EXPECT_EQ(g->teeth[4].kind, 0);
    EXPECT_EQ(g->combo[1], 2);
    // Level 3 with two players has 8 gauge steps, so a hit adds 0.5 / 8 = 1/16 plus 0.0001, and
    // the two hits together add 0.1252.
    EXPECT_NEAR(g->gauge[1] - before, 2.0f * (1.0f / 16.0f + 0.0001f), 1e-5f);
}

TEST_F(GunGame01Test, ClearingAStageChangesItWithItsSoundAndMarksTheNextTeeth)
{
    CGunGame01* g = play(0, 0);
    // The indices are gathered before any shot, because a hit turns the tooth's kind to 0 and it
    // could no longer be found by kind.
    std::vector<int> stage1;
    for (int i = 0; i < 10; i++)
        if (g->teeth[i].kind == 1)
            stage1.push_back(i);
    ASSERT_EQ(stage1.size(), 2u);
    g->PlayStep();
    EXPECT_EQ(g->milestoneTrunk, nullptr) << "two teeth left";
    g->ShotRay(0, rayAt(centre(stage1[0])));
    g->PlayStep();
    EXPECT_NE(g->milestoneTrunk, nullptr) << "one tooth left";
    EXPECT_FALSE(calls_.played(247639));
    // The last hit of the stage changes it inside ShotRay itself: sound, sub-phase and new marks
    // are all there without another PlayStep.
    g->ShotRay(0, rayAt(centre(stage1[1])));
    EXPECT_EQ(calls_.count(247639), 1);
    EXPECT_EQ(g->subPhase, 2);
    EXPECT_EQ(g->milestoneTrunk, nullptr);
    int marked = 0;
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(g->teeth[i].kind, g->toothKinds[i] == 0 ? 2 : g->toothKinds[i] == 1 ? 5 : 0) << i;
        marked += CGunGame01::MarkedIn(g->teeth[i].kind, 2);
    }
    EXPECT_EQ(marked, 4);
    // The kind is read again before each shot, because one ray can score two teeth and the second
    // must not be shot at again. The 2 hits of stage 1 and these 4 make the 6 below.
    for (int i = 0; i < 10; i++)
        if (CGunGame01::MarkedIn(g->teeth[i].kind, 2))
            g->ShotRay(0, rayAt(centre(i)));
    EXPECT_EQ(g->hitCount, 6);
    EXPECT_EQ(calls_.count(247640), 1);
    EXPECT_EQ(g->subPhase, 4);
}

TEST_F(GunGame01Test, TwoPlayersMarkTheExtraTeethAfterTheStageTeeth)
{
    CGunGame01* g = play(2, 3);
    g->subPhase = 4;
    g->InitTooth();
    // Level 3 needs 12 one-player hits, so 11 is the last count without extra teeth. At 12 the
    // fourth stage count, 4, is marked on teeth 0 to 3.
    g->hitCount = 11;
    g->PlayStep();
    EXPECT_EQ(g->extraTeethOn, 0);
    g->hitCount = 12;
    g->PlayStep();
    ASSERT_EQ(g->extraTeethOn, 1);
    for (int i = 0; i < 4; i++) {
        const int code = g->toothKinds[i];
        EXPECT_EQ(g->teeth[i].kind, code == 0 ? 4 : code == 1 ? 7 : 9) << i;
        EXPECT_NE(g->toothTrunks[i], nullptr);
    }
    // An extra tooth hit is knocked out.
    g->ShotRay(0, rayAt(centre(0)));
    EXPECT_EQ(g->teeth[0].kind, 10);
    // One player never gets extra teeth.
    CGunGame01* one = play(0, 3);
    one->subPhase = 4;
    one->hitCount = 12;
    one->PlayStep();
    EXPECT_EQ(one->extraTeethOn, 0);
}

TEST_F(GunGame01Test, TheEndsStartTheirEffectOnceAndDropTheMouthEffect)
{
    CGunGame01* g = play(0, 0);
    // A failure effect is already running before the end, so BossFailed has to replace it rather
    // than add a second one.
    SAcrPlayCreateParam p = Kind0(GUNGAME01_EFFECT_FAILED, GUNGAME01_BANK, 0);
    p.resourceEntry = 8;
    ASSERT_NE(Create(p), 0);
    ASSERT_EQ(liveCount(GUNGAME01_EFFECT_FAILED), 1);
    g->BossFailed();
    EXPECT_EQ(liveCount(GUNGAME01_EFFECT_FAILED), 1) << "the old one killed, a new one started";
    EXPECT_EQ(g->trunk, nullptr);
    EXPECT_EQ(g->package, nullptr);
    EXPECT_EQ(g_SuccessFlag_Gun01, 0);

    CGunGame01* w = play(0, 0);
    w->BossSuccess();
    EXPECT_EQ(g_SuccessFlag_Gun01, 1);
    EXPECT_EQ(liveCount(GUNGAME01_EFFECT_SUCCESS), 1);
    EXPECT_EQ(w->successSoundPending, 1);
    EXPECT_EQ(w->trunk, nullptr);
}

TEST_F(GunGame01Test, WithTheBossTheStagesSlowItDownAndTheEndsSetItsFlags)
{
    SEnemyCreateParam p = {};
    p.type = ST1BOSS_TYPE;
    // The constructor enters the boss in the static pointer, through which the game finds it. The
    // test ends it with Kill rather than delete.
    CST1BOSSAI* boss = new CST1BOSSAI(root_, &p, nullptr);
    ASSERT_EQ(CST1BOSSAI::ms_pCST1BOSSAI, boss);
    CGunGame01* g = play(0, 0);
    EXPECT_EQ(boss->m_bSlowMotion, 0) << "stage 1 leaves the boss's pace";
    for (int sub : {2, 4}) {
        // Both fields are given values other than the expected ones, so the checks pass only if
        // InitTooth writes them.
        boss->m_bSlowMotion = 0;
        boss->m_fSlowTimer = 9.0f;
        g->subPhase = sub;
        g->InitTooth();
        EXPECT_EQ(boss->m_bSlowMotion, 1) << sub;
        EXPECT_EQ(boss->m_fSlowTimer, 0.0f) << sub;
    }
    g->BossFailed();
    EXPECT_EQ(boss->m_bGameEnd, 1);
    EXPECT_EQ(boss->m_bGameCueDone, 1) << "the boss plays no further cue";
    EXPECT_EQ(g_SuccessFlag_Gun01, 0);
    // Cleared so that the success end has to set the flag itself and not inherit it from the
    // failure.
    boss->m_bGameEnd = 0;
    CGunGame01* w = play(0, 0);
    w->BossSuccess();
    EXPECT_EQ(boss->m_bGameEnd, 1);
    EXPECT_EQ(g_SuccessFlag_Gun01, 1);
    boss->Kill();
}

TEST_F(GunGame01Test, ShotEffectsCycleThroughTheirIdsReusingTheFirstAfter300)
{
    CGunGame01* g = play(0, 0);
    const KfVectorNNGL aim = KfVectorPoint(0.0f, 0.0f, 100.0f);
    EXPECT_EQ(g->FireShotEffect(0, aim), 11001);
    EXPECT_EQ(g->FireShotEffect(1, aim), 11002);
    // Both sides draw from one run of ids. Two shots are already fired, and these 298 use up the
    // rest to 11300, so the next one wraps to 11001 while shotCount goes on to 301.
    for (int i = 2; i < 300; i++)
        g->FireShotEffect(0, aim);
    ASSERT_EQ(liveCount(11001), 1);
    EXPECT_EQ(g->FireShotEffect(0, aim), 11001) << "the 301st shot";
    EXPECT_EQ(liveCount(11001), 1) << "the running one was killed first";
    EXPECT_EQ(g->shotCount, 301);
}

TEST_F(GunGame01Test, TheCleanupWaits70FramesThenClearsTheStageOnce)
{
    CGunGame01* g = play(0, 0);
    g->PlayStep();
    // One hit out of the stage's 2 leaves one tooth, which starts the milestone effect that the
    // cleanup must drop.
    g->hitCount = 1;
    g->PlayStep();
    ASSERT_NE(g->milestoneTrunk, nullptr);
    g->endWorkDone = 0;
    g->CleanupStep();
    EXPECT_EQ(g->milestoneTrunk, nullptr);
    EXPECT_EQ(g->endWorkDone, 1);
    // With the call above these 69 make 70, and the step still waits; the 71st call moves it on.
    // Step 2 is the end, where further calls change nothing.
    for (int i = 1; i < 70; i++)
        g->CleanupStep();
    EXPECT_EQ(g->cleanupStep, 0) << "70 frames are not above 70";
    g->CleanupStep();
    EXPECT_EQ(g->cleanupStep, 1);
    g->CleanupStep();
    EXPECT_EQ(g->cleanupStep, 2);
    g->CleanupStep();
    EXPECT_EQ(g->cleanupStep, 2);
}

TEST_F(GunGame01Test, TheInstallRegistersGameZero)
{
    // The factory is removed first, so that the game made below can only come from the install.
    MiniGame_SetFactory(GUNGAME01_NO, nullptr);
    EXPECT_EQ(MiniGame_New(root_, 0, 0, 0), nullptr);
    GunGame01_InstallHooks();
    CMiniGame* made = MiniGame_New(root_, 0, 2, 3);
    ASSERT_NE(made, nullptr);
    CGunGame01* g = dynamic_cast<CGunGame01*>(made);
    ASSERT_NE(g, nullptr);
    // Level 3 has 4 as its fourth count and level 0 has 0, so this shows that the level reached
    // the constructor. InitScene has not run yet.
    EXPECT_EQ(g->stageCounts[3], 4);
    EXPECT_EQ(g->hitRadius, 0.8f);
    // This game never went into game_, so the test frees it itself and then takes the factory out
    // again for the tests that follow.
    delete made;
    MiniGame_SetFactory(GUNGAME01_NO, nullptr);
}

}  // namespace
