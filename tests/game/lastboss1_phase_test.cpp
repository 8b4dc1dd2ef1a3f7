// The last boss's first phase played as game 29 through the last-boss task
// over the simulated cabinet: the set-up by level and player mode, shots at
// the boss's head (accepted, refused, node-only, both players in one frame,
// the floor before the boss comes close), the camera's turn to the star and
// back, the star's core and chains, landed attacks and the damage sprites.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/app/frame_rate_mgr.h"
#include "game/minigame/lastboss/last_boss01.h"
#include "tests/game/lastboss1_fixture.h"
#include "tests/game/lastboss_play_fixture.h"

namespace {

using lb1test::modelChunk;

// The star's chain model here: chain nodes 3 to 8 three apart along x (so
// that a shot at one also passes within 5 of its neighbour), the core (node
// 10) well above them.
NNS_VEC3 spreadChain(int n)
{
    if (n == LB_STAR_CORE_NODE)
        return {0, 30, 0};
    return {3.0f * float(n), 1, 0};
}

class LastBoss1PhaseTest : public lbplay::LastBossPlayTest {
protected:
    void SetUp() override
    {
        LastBossPlayTest::SetUp();
        if (HasFatalFailure())
            return;
        writeBytes(105, lbplay::backgroundBankBytes());
        bankbuild::BankBuilder boss = lb1test::bossBank();
        boss.raw(31, modelChunk(lb1test::kChainNodes, spreadChain));
        writeBytes(lb1test::kBank, boss.build());
        writeBytes(lb1test::kSpriteBank, lb1test::spriteBankBytes());
        LastBoss01_InstallHooks();
    }

    CLastBoss01* po() const { return boss() ? dynamic_cast<CLastBoss01*>(boss()->phaseObject) : nullptr; }
    bool cameraPose(KfVectorNNGL* pos, KfVectorNNGL* target, KfVectorNNGL* up) override
    {
        CLastBoss01* p = po();
        if (p == nullptr)
            return false;
        *pos = p->camPos;
        *target = p->camTarget;
        *up = p->camUp;
        return true;
    }

    // Game 29 in its first phase, run to the first play frame.
    void toLoop(bool p0, bool p1, int level = 0)
    {
        ASSERT_NO_FATAL_FAILURE(enter(0, p0, p1, level));
        ASSERT_TRUE(bossTo(MG_LOOP));
        ASSERT_NE(po(), nullptr);
        calls.clear();
    }
    // Frames until the condition holds (at most limit).
    template <class F>
    bool until(F cond, int limit = 3000)
    {
        for (int i = 0; i < limit && !cond(); i++)
            frame();
        return cond();
    }
    // The players' triggers pressed together on one frame, aimed at their
    // points beforehand, and released on the next.
    // The gun's channels are bytes: at the boss's distance the ray passes
    // within a few units of the point, at the star's within two.
    void shoot(const std::vector<std::pair<int, KfVectorNNGL>>& shots, float within = 10.0f)
    {
        for (const auto& s : shots)
            ASSERT_LT(aimAt(s.first, s.second), within) << "aimed at the point";
        for (const auto& s : shots)
            triggerDown(s.first);
        frame();
        for (const auto& s : shots)
            triggerUp(s.first);
        frame();
    }
    void shoot(int player, const KfVectorNNGL& at, float within = 10.0f) { shoot({{player, at}}, within); }
    C_lb_boss& b() { return *po()->boss; }
    C_lb_star& s() { return *po()->star; }
    int refusals() const { return calls.count(1870036) + calls.count(1870037); }
};

TEST_F(LastBoss1PhaseTest, InitSetsTheTablesSpritesAndBossByLevelAndPlayerMode)
{
    struct Row {
        int level, mode;
        float damage[3];
        int banks[4];  // attack, hit of player 1; attack, hit of player 2 (-1 not set up)
    } rows[] = {
        {0, 0, {0.25f, 0.5f, 0.167f}, {0, 4, -1, -1}},
        {5, 1, {0.125f, 0.25f, 0.1f}, {-1, -1, 0, 1}},
        {12, 0, {0.091f, 0.143f, 0.072f}, {0, 4, -1, -1}},
        {15, 2, {0.063f, 0.084f, 0.053f}, {5, 9, 2, 6}},
        {0, 2, {0.167f, 0.25f, 0.112f}, {5, 9, 2, 6}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "level " << r.level << " mode " << r.mode);
        again();
        ASSERT_NO_FATAL_FAILURE(enter(0, r.mode != 1, r.mode != 0, r.level));
        ASSERT_TRUE(bossTo(MG_INIT));
        CLastBoss01* p = po();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->owner, boss());
        const float step = r.mode == 2 ? 1.0f / 300.0f : 1.0f / 600.0f;
        for (int l = 0; l < LB1_LEVEL_NUM; l++)
            EXPECT_FLOAT_EQ(p->gaugeStep[l], step);
        for (int c = 0; c < 3; c++)
            EXPECT_FLOAT_EQ(p->bossDamage[c][r.level], r.damage[c]) << "cycle " << c;
        CCsPlayer* sprites[4] = {&p->p1AttackSprite, &p->p1HitSprite, &p->p2AttackSprite, &p->p2HitSprite};
        for (int i = 0; i < 4; i++) {
            SCOPED_TRACE(i);
            if (r.banks[i] < 0) {
                EXPECT_EQ(sprites[i]->scene, nullptr);
                EXPECT_EQ(sprites[i]->GetFrame(), -1.0f);
                continue;
            }
            ASSERT_NE(sprites[i]->scene, nullptr);
            EXPECT_EQ(sprites[i]->GetAnimBankNo(), r.banks[i]);
            EXPECT_EQ(sprites[i]->GetFrame(), 20.0f) << "parked at the end frame";
        }
        // Player 2 alone: its hit sprite lies in the second scene, its attack sprite in the first.
        if (r.mode == 1) {
            EXPECT_EQ(p->p2AttackSprite.scene, p->hitSceneA);
            EXPECT_EQ(p->p2HitSprite.scene, p->hitSceneB);
        }
        EXPECT_EQ(p->playing[0], r.mode != 1);
        EXPECT_EQ(p->playing[1], r.mode != 0);
        EXPECT_EQ(boss()->gaugeSteps, 100);
        EXPECT_EQ(p->cameraMode, 0);
        EXPECT_EQ(p->swingRadius, 100.0f);
        ASSERT_TRUE(p->boss);
        EXPECT_EQ(p->boss->active, 1);
        EXPECT_EQ(p->boss->cannotDie, 1);
        EXPECT_EQ(p->boss->iceFogOn, 1);
        for (AckTrunk* t : p->boss->iceFogTrunk)
            EXPECT_NE(t, nullptr);
        ASSERT_TRUE(p->star);
        EXPECT_EQ(p->star->active, 1);
        EXPECT_EQ(p->targetValueSet, 0);
    }
}

TEST_F(LastBoss1PhaseTest, HeadShotsAddToTheShareTheHurtingOneAHundredfoldAndHiddenOrNodeOnlyShotsNothing)
{
    ASSERT_NO_FATAL_FAILURE(toLoop(true, false));
    CLastBoss01* p = po();
    EXPECT_EQ(p->targetValueSet, 1) << "the ready frames set up the target values";
    const float step = 1.0f / 600.0f;
    EXPECT_EQ(b().cycle, 0);
    float share = boss()->gauge[0];
    // Approaching, still far: four hits of 0.25 leave HP 0, the fifth is floored at 0.01.
    ASSERT_TRUE(until([&] { return b().state == 2 && b().showTarget; }));
    calls.clear();
    for (int i = 1; i <= 5; i++) {
        SCOPED_TRACE(i);
        ASSERT_LE(b().pos.z, 100.0f);
        shoot(0, b().headPos);
        EXPECT_NEAR(boss()->gauge[0], share + float(i) * step, 1e-5f);
        EXPECT_EQ(boss()->combo[0], i);
        EXPECT_EQ(calls.count(1870029), i);
    }
    EXPECT_FLOAT_EQ(b().hp, 0.01f);
    EXPECT_EQ(b().state, 2) << "not hurt before it came close";
    EXPECT_EQ(b().cannotDie, 1);
    share = boss()->gauge[0];
    // A shot within a hit node's radius but not within 10 of the head: refused, nothing added.
    ASSERT_GT(std::fabs(b().nodePos[0].y - b().headPos.y), 20.0f);
    shoot(0, b().nodePos[0]);
    EXPECT_EQ(refusals(), 1);
    EXPECT_EQ(boss()->gauge[0], share);
    EXPECT_EQ(boss()->combo[0], 5);
    // Once past z 100 the floor is gone: the next hit hurts it.
    ASSERT_TRUE(until([&] { return b().pos.z > 100.0f; }));
    frame();
    EXPECT_EQ(b().cannotDie, 0);
    ASSERT_EQ(b().state, 2);
    shoot(0, b().headPos);
    EXPECT_EQ(b().state, 5);
    EXPECT_NEAR(boss()->gauge[0], share + step + 100.0f * step, 1e-5f);
    EXPECT_EQ(calls.count(1870027), 1);
    EXPECT_EQ(calls.count(1870029), 5);
    EXPECT_EQ(boss()->combo[0], 6);
    // Hurt, the marker is hidden: a shot at the head is refused and adds nothing.
    EXPECT_EQ(b().showTarget, 0);
    share = boss()->gauge[0];
    shoot(0, b().headPos);
    EXPECT_EQ(refusals(), 2);
    EXPECT_EQ(boss()->gauge[0], share);
    EXPECT_EQ(boss()->combo[0], 6);
}

TEST_F(LastBoss1PhaseTest, BothPlayersHittingInOneFrameEachGetTheirShareAndCombo)
{
    ASSERT_NO_FATAL_FAILURE(toLoop(true, true));
    ASSERT_TRUE(until([&] { return b().state == 2 && b().showTarget; }));
    const float g0 = boss()->gauge[0], g1 = boss()->gauge[1];
    calls.clear();
    shoot({{0, b().headPos}, {1, b().headPos}});
    EXPECT_NEAR(boss()->gauge[0], g0 + 1.0f / 300.0f, 1e-5f);
    EXPECT_NEAR(boss()->gauge[1], g1 + 1.0f / 300.0f, 1e-5f);
    EXPECT_EQ(boss()->combo[0], 1);
    EXPECT_EQ(boss()->combo[1], 1);
    EXPECT_EQ(calls.count(1870029), 2);
    EXPECT_FLOAT_EQ(b().hp, 1.0f - 2.0f * 0.167f);
}

// A landed attack by player mode: the combos cleared, the attack sprites'
// banks by the attack, both sprites of each playing side restarted, the
// sounds of the playing sides and three seconds off the clock; the sprites
// then run to their end frames and stop there.
TEST_F(LastBoss1PhaseTest, ALandedAttackClearsTheCombosRestartsTheSpritesAndCostsThreeSeconds)
{
    struct Row {
        int mode;
        int p1Bank, p2Bank;  // attack banks after the first attack (-1 not set up)
    } rows[] = {{0, 1, -1}, {1, -1, 1}, {2, 6, 3}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode);
        again();
        ASSERT_NO_FATAL_FAILURE(toLoop(r.mode != 1, r.mode != 0));
        // The boss brought close: its next walk loop ends beyond 200 (first attack).
        b().pos.z = 150.0f;
        ASSERT_TRUE(until([&] { return b().state == 6; }));
        boss()->combo[0] = 3;
        boss()->combo[1] = 2;
        calls.clear();
        float before = boss()->timeLeft;
        ASSERT_TRUE(until(
            [&] {
                if (b().attackSeLatch)
                    return true;
                before = boss()->timeLeft;
                return false;
            },
            200));
        EXPECT_EQ(boss()->combo[0], 0);
        EXPECT_EQ(boss()->combo[1], 0);
        EXPECT_EQ(b().attackLanded, 0) << "taken by the phase";
        EXPECT_FLOAT_EQ(before - boss()->timeLeft, 181.0f);
        EXPECT_EQ(calls.count(872069), r.mode != 1 ? 1 : 0);
        EXPECT_EQ(calls.count(872030), r.mode != 0 ? 1 : 0);
        CLastBoss01* p = po();
        const bool plays[2] = {r.mode != 1, r.mode != 0};
        CCsPlayer* attack[2] = {&p->p1AttackSprite, &p->p2AttackSprite};
        CCsPlayer* hit[2] = {&p->p1HitSprite, &p->p2HitSprite};
        for (int side = 0; side < 2; side++) {
            if (!plays[side])
                continue;
            EXPECT_EQ(attack[side]->GetAnimBankNo(), side == 0 ? r.p1Bank : r.p2Bank);
            EXPECT_FLOAT_EQ(attack[side]->GetFrame(), 1.0f) << "restarted and advanced once";
            EXPECT_FLOAT_EQ(hit[side]->GetFrame(), 1.0f);
        }
        frames(40);
        for (int side = 0; side < 2; side++) {
            if (!plays[side])
                continue;
            EXPECT_FLOAT_EQ(attack[side]->GetFrame(), 20.0f) << "held at its end frame";
            EXPECT_FLOAT_EQ(hit[side]->GetFrame(), 20.0f);
        }
    }
}

// The whole cycle: the hurt, the turn to the star (the target checked
// against the half circle integrated here), the core and the chains, the
// star's finale and the turn back to the boss.
TEST_F(LastBoss1PhaseTest, TheCameraTurnsToTheStarWhoseChainsAreBrokenAndBackToTheBoss)
{
    ASSERT_NO_FATAL_FAILURE(toLoop(true, false));
    CLastBoss01* p = po();
    b().cannotDie = 0;
    ASSERT_TRUE(until([&] { return b().state == 2 && b().showTarget; }));
    b().hp = 0.1f;
    shoot(0, b().headPos);
    ASSERT_EQ(b().state, 5);
    EXPECT_EQ(p->cameraMode, 0);
    calls.clear();
    ASSERT_TRUE(until([&] { return p->cameraMode == 2; }, 200));
    const float r = p->swingRadius;
    EXPECT_EQ(r, std::trunc(std::fabs(p->camPos.z - p->camTarget.z)));
    EXPECT_GT(r, 10.0f);
    EXPECT_EQ(calls.count(1870048), 1);
    EXPECT_EQ(s().active, 1);
    EXPECT_EQ(effects(31008), 1) << "the star's effect started with its reset";
    // The half turn, frame by frame.
    const KfVectorNNGL eye = p->camPos;
    KfVectorNNGL want = p->camTarget;
    int turnFrames = 0;
    for (bool ended = false; !ended && turnFrames < 500; turnFrames++) {
        const float scale = FrameRateMgr_GetScale();
        want.z += (want.x / r + 0.1f) * (r / 12.0f) * scale;
        const float d2 = (eye.z - want.z) * (eye.z - want.z);
        ended = d2 > r * r + 0.1f;
        want.x = ended ? 0.0f : std::sqrt(r * r - d2);
        frame();
        ASSERT_NEAR(p->camTarget.x, want.x, 1e-2f) << "frame " << turnFrames;
        ASSERT_NEAR(p->camTarget.z, want.z, 1e-2f) << "frame " << turnFrames;
        EXPECT_EQ(p->camPos.z, eye.z) << "the eye stays while turning";
        if (!ended) {
            ASSERT_EQ(p->cameraMode, 2);
            EXPECT_EQ(b().active, 1);
        }
    }
    EXPECT_GT(turnFrames, 5);
    EXPECT_EQ(p->cameraMode, 3);
    EXPECT_EQ(b().active, 0) << "frozen";
    EXPECT_EQ(b().iceFogOn, 0);
    EXPECT_EQ(calls.count(1870077), 1);
    const int frozenState = b().state;
    const float frozenFrame = b().frame;

    // The star opens; the core shot starts the cooldown and costs the combo and three seconds.
    ASSERT_TRUE(until([&] { return s().exposed && s().pos.z == 550.0f; }, 300));
    boss()->combo[0] = 4;
    calls.clear();
    const float clock = boss()->timeLeft;
    shoot(0, s().chainNodePos(LB_STAR_CORE_NODE), 4.0f);
    EXPECT_EQ(s().coreCooldown, 59) << "60, then one frame of the release";
    EXPECT_EQ(s().coreHit, 0) << "taken by the phase";
    EXPECT_EQ(calls.count(872030), 2) << "the shot and the penalty";
    EXPECT_EQ(boss()->combo[0], 0);
    EXPECT_FLOAT_EQ(clock - boss()->timeLeft, 182.0f);
    EXPECT_FLOAT_EQ(p->p1HitSprite.GetFrame(), 2.0f) << "restarted, advanced on two frames";
    for (const auto& c : s().chain)
        EXPECT_EQ(c->hp, 100);

    // Chain shots: the first whole node within 5 of the line, one per shot.
    auto chain = [&](int i) -> C_lb_chain_node& { return *s().chain[i]; };
    const KfVectorNNGL first = chain(0).pos;
    ASSERT_LT(std::fabs(chain(1).pos.x - first.x), 5.0f) << "its neighbour lies within reach too";
    const int hpAfter[3] = {65, 30, 0};
    const int bankAfter[3] = {1, 2, 2};
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        shoot(0, first, 4.0f);
        EXPECT_EQ(chain(0).hp, hpAfter[i]);
        EXPECT_EQ(chain(0).sprite.GetAnimBankNo(), bankAfter[i]);
        EXPECT_EQ(chain(1).hp, 100);
        EXPECT_EQ(boss()->combo[0], i + 1);
    }
    EXPECT_NE(chain(0).trunk, nullptr) << "the broken effect";
    shoot(0, first, 4.0f);
    EXPECT_EQ(chain(1).hp, 65) << "the broken node is passed over";
    EXPECT_EQ(chain(0).hp, 0);
    for (int i = 1; i < LB_STAR_CHAIN_NUM; i++)
        while (chain(i).hp > 0 && !HasFatalFailure())
            shoot(0, chain(i).pos, 4.0f);
    EXPECT_EQ(boss()->combo[0], 3 + 1 + 2 + 4 * 3);
    ASSERT_GE(s().seSlotB, 1);
    EXPECT_TRUE(calls.started(s().seSlotB, 1870057));
    EXPECT_NE(std::find(calls.seStops.begin(), calls.seStops.end(), s().seSlotB), calls.seStops.end());

    // The finale reports done: the turn back starts with the boss reset.
    const int cycle = b().cycle;
    ASSERT_TRUE(until([&] { return p->cameraMode == 1; }, 1000));
    EXPECT_EQ(b().cycle, cycle + 1);
    EXPECT_EQ(b().state, 1);
    EXPECT_NE(b().state, frozenState);
    (void)frozenFrame;
    EXPECT_EQ(p->swingRadius, std::trunc(std::fabs(p->camPos.z - p->camTarget.z)));
    ASSERT_TRUE(until([&] { return p->cameraMode == 0; }, 500));
    EXPECT_EQ(b().starTime, 0);
    EXPECT_EQ(s().active, 0);
    EXPECT_EQ(p->camTarget.x, 0.0f);
    EXPECT_EQ(effects(31008), 0) << "killed at the end of the turn back";
}

TEST_F(LastBoss1PhaseTest, TheBossIsFrozenWhileTheCameraIsOnTheStar)
{
    ASSERT_NO_FATAL_FAILURE(toLoop(true, false));
    CLastBoss01* p = po();
    ASSERT_TRUE(until([&] { return b().state == 2; }));
    b().starTime = 1;
    ASSERT_TRUE(until([&] { return p->cameraMode == 3; }, 300));
    const int state = b().state;
    const float f = b().frame;
    const float z = b().pos.z;
    frames(30);
    EXPECT_EQ(b().state, state);
    EXPECT_EQ(b().frame, f);
    EXPECT_EQ(b().pos.z, z);
    EXPECT_EQ(s().active, 1);
}

TEST_F(LastBoss1PhaseTest, SuccessStartsItsEffectOnceAndTheOwnerDeletesThePhaseObject)
{
    ASSERT_NO_FATAL_FAILURE(toLoop(true, false));
    boss()->gauge[0] = 0.499f;
    ASSERT_TRUE(until([&] { return b().state == 2 && b().showTarget; }));
    shoot(0, b().headPos);
    ASSERT_TRUE(until([&] { return bossPhase() == MG_SUCCESS; }, 10));
    CLastBoss01* p = po();
    ASSERT_NE(p, nullptr);
    frames(3);
    EXPECT_EQ(p->successEffectOn, 1);
    const CAcrPlayBase* e = effect(31000);
    int made = 0;
    for (CAcrPlayBase* a : acr_->slots)
        made += a != nullptr && a->param.id == 31000 && a->param.packageEntry == 9 && a->param.resourceEntry == 23;
    EXPECT_EQ(made, 1);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(bossTo(MG_CLEAR));
    frame();
    EXPECT_EQ(boss() ? boss()->phaseObject : nullptr, nullptr);
}

}  // namespace
