// The last boss's first-phase boss stepped frame by frame as its controller
// steps it: its cycle of entrance, pause, approach, attack and retreat, the
// shots it accepts and refuses, the hurt state and the HP bar.
#include <gtest/gtest.h>

#include "game/app/frame_rate_mgr.h"
#include "graphics/hy_object3d.h"
#include "tests/game/lastboss1_fixture.h"

namespace lb1test {
namespace {

// States as these tests meet them: 0 entrance, 1 pause, 2 approach, 3 retreat, 5 hurt, and 6 to 8
// the attacks of cycles 0 to 2. Entering a state and setting its flags can be one step apart,
// which is why several tests take an extra frame after bossUntil.
class LastBoss1BossTest : public LastBoss1Test {
protected:
    // Into the approach with its target shown (one frame in state 2).
    void approaching()
    {
        // bossUntil stops on the step that enters state 2, where showTarget is still 0; the next
        // frame sets it. A failed assertion here leaves just this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        bossUntil(2);
        bossFrame();
        ASSERT_EQ(boss().state, 2);
        ASSERT_EQ(boss().showTarget, 1);
    }
    // The effect player of an id whose package item is `item`.
    CAcrPlayBase* effect(int id, int item) const
    {
        // Slots may be empty, hence the null check. Several players share the id 31000, so the
        // package item is needed to tell them apart; the first match wins.
        for (CAcrPlayBase* p : mgr_->slots)
            if (p != nullptr && p->param.id == id && p->param.packageEntry == item)
                return p;
        return nullptr;
    }
    int iceFogTrunks()
    {
        int n = 0;
        // Counts the trunk pointers the boss holds: 6 while the ice fog is on, 0 once it has been
        // released.
        for (AckTrunk* t : boss().iceFogTrunk)
            n += t != nullptr ? 1 : 0;
        return n;
    }
};

TEST_F(LastBoss1BossTest, ConstructionLeavesTheEntranceAtTheFarEnd)
{
    C_lb_boss& b = boss();
    EXPECT_EQ(b.state, 0);
    EXPECT_FLOAT_EQ(b.pos.z, -150.0f);
    EXPECT_FLOAT_EQ(b.hp, 1.0f);
    EXPECT_EQ(b.cycle, 0);
    EXPECT_FLOAT_EQ(b.frame, 0.0f);
    // Full HP corresponds to bar frame 0, so a new bar starts from the far end and has to run down
    // to 0 to look full.
    EXPECT_FLOAT_EQ(b.hpBarFrame, float(kHpBarEnd)) << "the bar starts from its bank's end frame";
    EXPECT_NE(b.model, nullptr);
    for (int s : {0, 1, 2, 3, 5, 6, 7, 8})
        EXPECT_NE(b.motion[s], nullptr) << s;
    EXPECT_EQ(b.motion[4], nullptr);
    // Both tables are indexed by slot, not by node: slot 12 is node 64 with radius 10. Node 60
    // fills slots 15 and 17 to 19, so a node id does not identify one slot.
    const int32_t ids[20] = {6, 8, 9, 11, 15, 16, 18, 22, 23, 27, 28, 30, 64, 65, 67, 60, 58, 60, 60, 60};
    const float radii[20] = {15, 10, 10, 10, 10, 10, 10, 18, 18, 10, 8, 8, 10, 8, 8, 15, 15, 1, 1, 1};
    for (int i = 0; i < 20; i++) {
        EXPECT_EQ(b.nodeId[i], ids[i]) << i;
        EXPECT_FLOAT_EQ(b.nodeRadius[i], radii[i]) << i;
    }
    EXPECT_EQ(effects(31000), 0) << "nothing starts before the first step";
}

TEST_F(LastBoss1BossTest, EntranceEffectsStartOnlyFromFrameZero)
{
    bossFrame();
    EXPECT_EQ(effects(31000), 3);
    for (int item : {13, 5, 6})
        EXPECT_NE(effect(31000, item), nullptr) << item;
    const CAcrPlayBase* under = effect(31000, 5);
    ASSERT_NE(under, nullptr);
    EXPECT_FLOAT_EQ(under->param.pos[1], -20.0f);
    EXPECT_FLOAT_EQ(under->param.pos[2], -150.0f);
    EXPECT_EQ(under->param.rot[1], 0x8000);
    bossFrame();
    EXPECT_EQ(effects(31000), 3) << "only the first step starts them";

    // Clears the first boss's effects, so that the count below can come only from the new one.
    // That boss is still in state 0, but at frame 0.5.
    AcrPlyMgr_KillAcrPlayAll();
    boss_ = SharedPointer<C_lb_boss>();
    boss().frame = 0.5f;
    bossFrame();
    EXPECT_EQ(effects(31000), 0) << "an entrance not at frame 0 starts nothing";
}

TEST_F(LastBoss1BossTest, EntranceSoundsAndThePauseLeadIntoTheApproach)
{
    // Thirty steps bring the motion to frame 30 exactly. The sound needs the frame to be past the
    // mark, so it comes with step 31.
    for (int i = 0; i < 30; i++)
        bossFrame();
    EXPECT_EQ(played(1870038), 0) << "at frame 30 the mark is not passed";
    bossFrame();
    EXPECT_EQ(played(1870038), 1);
    // The entrance takes 199 steps in all, 31 of which are already done. The pause below is
    // counted the same way: 39 steps, less the 21 spent on the fog check.
    EXPECT_EQ(bossUntil(1), 199 - 31) << "the entrance ends one frame before its end frame";
    EXPECT_EQ(played(1870038), 1) << "once";
    EXPECT_EQ(played(1870079), 1);
    EXPECT_FLOAT_EQ(boss().frame, 0.0f);

    for (int i = 0; i < 20; i++)
        bossFrame();
    EXPECT_EQ(boss().iceFogOn, 0);
    bossFrame();
    EXPECT_EQ(boss().iceFogOn, 1) << "more than 20 frames into the pause";
    EXPECT_EQ(iceFogTrunks(), 6);
    EXPECT_EQ(bossUntil(2), 39 - 21);
    EXPECT_EQ(effect(31000, 7) != nullptr, true) << "the approach's effect";
    EXPECT_EQ(boss().showTarget, 0) << "set by the next step";
    bossFrame();
    EXPECT_EQ(boss().showTarget, 1);
    EXPECT_EQ(boss().showHpBar, 1);
}

// Cycle by cycle: the attack chosen, its moment and the retreat to a new cycle.
TEST_F(LastBoss1BossTest, EachCycleAttacksByItsNumberAndRetreatsIntoTheNext)
{
    struct Case {
        int state;
        float zAtAttack;
        int moment;
    };
    // The attack state is 6 plus the cycle number. `moment` is the number of steps from entering
    // that state until attackLanded is set; the loop below counts them and gives up at 300.
    const Case cases[3] = {{6, 250.0f, 92}, {7, 250.0f, 52}, {8, 250.0f, 115}};
    for (int c = 0; c < 3; c++) {
        SCOPED_TRACE(c);
        EXPECT_EQ(boss().cycle, c);
        // Sound counts add up over the whole test, so they are cleared to make the checks below
        // hold per cycle.
        sounds().clear();
        bossUntil(cases[c].state);
        EXPECT_FLOAT_EQ(boss().pos.z, cases[c].zAtAttack);
        EXPECT_EQ(played(1870009), 1);
        EXPECT_NE(boss().attackTrunk, nullptr) << "the attack's effect runs";
        int n = 0;
        while (!boss().attackLanded && n < 300) {
            bossFrame();
            n++;
            if (!boss().attackLanded) {
                EXPECT_EQ(boss().showTarget, 1) << n;
            }
        }
        EXPECT_EQ(n, cases[c].moment);
        EXPECT_EQ(played(1870010), 1);
        EXPECT_EQ(boss().iceFogOn, 0);
        EXPECT_EQ(iceFogTrunks(), 0);
        EXPECT_EQ(boss().showTarget, 0);
        EXPECT_EQ(boss().showHpBar, 0);
        boss().attackLanded = 0;  // the controller's take_dam clears it
        bossFrame();
        EXPECT_EQ(boss().attackLanded, 0) << "the moment is handled once";
        EXPECT_EQ(played(1870010), 1);
        EXPECT_FALSE(boss().take_damage(0.1f)) << "the marker stays hidden after the moment";
        bossUntil(3);
        EXPECT_EQ(boss().attackTrunk, nullptr);
        bossUntil(1);
        // The next approach therefore starts from 50 and not from the far end, yet still attacks
        // at 250.
        EXPECT_FLOAT_EQ(boss().pos.z, 50.0f) << "two retreat loops: the second brings it below 100";
        EXPECT_EQ(boss().cycle, c + 1);
        EXPECT_FLOAT_EQ(boss().hp, 1.0f);
    }
}

TEST_F(LastBoss1BossTest, WalkLoopSoundsOncePerLoop)
{
    bossUntil(2);
    sounds().clear();
    // A walk loop takes 59 steps, so exactly two loops pass and each of the two sounds is due
    // twice.
    for (int i = 0; i < 59 * 2; i++)
        bossFrame();
    EXPECT_EQ(played(1870032), 2);
    EXPECT_EQ(played(1870033), 2);
    EXPECT_FLOAT_EQ(boss().pos.z, 50.0f);
}

// The shots at the head.
TEST_F(LastBoss1BossTest, TakeDamageRefusesOutsideTheTargetWindow)
{
    struct Case {
        const char* name;
        // Each case spoils one condition on a boss that would otherwise accept the shot, so a
        // refusal can be put down to that condition alone. Lambdas without captures convert to
        // this plain function pointer.
        void (*prepare)(C_lb_boss&);
    };
    const Case cases[] = {
        {"dying", [](C_lb_boss& b) { b.dying = 1; }},
        {"target hidden", [](C_lb_boss& b) { b.showTarget = 0; }},
        {"head low",
         [](C_lb_boss& b) {
             // A whole bossFrame also refreshes headPos from the model, which would undo the
             // forced height. Running the state control by itself lets it judge -18.5 against the
             // limit of -18.
             b.headPos.y = -18.5f;
             b.boss_state_control();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boss_ = SharedPointer<C_lb_boss>();
        ASSERT_NO_FATAL_FAILURE(approaching());
        c.prepare(boss());
        const int32_t state = boss().state;
        sounds().clear();
        EXPECT_FALSE(boss().take_damage(0.25f));
        EXPECT_FLOAT_EQ(boss().hp, 1.0f);
        EXPECT_EQ(boss().state, state);
        EXPECT_EQ(boss().hitTrunk, nullptr);
        EXPECT_EQ(played(1870039), 0);
    }
    // The counterpart to the refusals: the same preparation with the head at -17.5 must let the
    // shot through, which shows that the height made the difference.
    boss_ = SharedPointer<C_lb_boss>();
    ASSERT_NO_FATAL_FAILURE(approaching());
    boss().headPos.y = -17.5f;
    boss().boss_state_control();
    EXPECT_TRUE(boss().take_damage(0.25f)) << "a head just above -18 is a target";
}

TEST_F(LastBoss1BossTest, FourQuarterHitsLeaveZeroAndTheFifthHurts)
{
    ASSERT_NO_FATAL_FAILURE(approaching());
    C_lb_boss& b = boss();
    AcrPlyMgr_KillAcrPlayAll();
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(b.take_damage(0.25f)) << i;
        EXPECT_NE(b.hitTrunk, nullptr) << "the spark restarts";
    }
    // 0.25 is exact in binary, so four hits take 1.0 to a true 0 and plain equality is fair. Zero
    // HP does not hurt the boss yet; the fifth hit goes below 0 and does.
    EXPECT_EQ(b.hp, 0.0f) << "exactly 0";
    EXPECT_EQ(b.state, 2);
    EXPECT_EQ(b.dying, 0);
    EXPECT_EQ(played(1870039), 4);
    EXPECT_EQ(iceFogTrunks(), 6);

    EXPECT_TRUE(b.take_damage(0.25f));
    EXPECT_EQ(played(1870039), 5);
    EXPECT_EQ(b.state, 5);
    EXPECT_EQ(b.dying, 1);
    EXPECT_EQ(b.showTarget, 0);
    EXPECT_EQ(b.iceFogOn, 0);
    EXPECT_EQ(iceFogTrunks(), 0);
    const CAcrPlayBase* hurt = effect(31000, 8);
    ASSERT_NE(hurt, nullptr);
    EXPECT_EQ(hurt->param.layer, 15);
    EXPECT_EQ(hurt->param.resourceEntry, 22);
    EXPECT_FALSE(b.take_damage(0.25f)) << "dying";
}

TEST_F(LastBoss1BossTest, CannotDieFloorsTheHitAtOneHundredth)
{
    ASSERT_NO_FATAL_FAILURE(approaching());
    C_lb_boss& b = boss();
    b.cannotDie = 1;
    // 0.1 - 0.25 would be -0.15, so the floor applies and leaves 0.01. The floor is no general
    // minimum: the next hit gives 0.01 - 0.005 = 0.005, which is above 0 and stands.
    b.hp = 0.1f;
    EXPECT_TRUE(b.take_damage(0.25f));
    EXPECT_FLOAT_EQ(b.hp, 0.01f);
    EXPECT_EQ(b.state, 2);
    EXPECT_EQ(b.dying, 0);
    EXPECT_TRUE(b.take_damage(0.005f));
    EXPECT_FLOAT_EQ(b.hp, 0.005f) << "a hit that stays above 0 is taken as it is";
}

TEST_F(LastBoss1BossTest, HurtBacksOffCallsTheStarAndStartsANewCycle)
{
    ASSERT_NO_FATAL_FAILURE(approaching());
    C_lb_boss& b = boss();
    // Walks far enough forward that the 98 backward steps below end at 52, well clear of the limit
    // at -150 that would cut them short.
    while (b.pos.z < 150.0f)
        bossFrame();
    ASSERT_EQ(b.state, 2);
    b.hp = 0.1f;
    ASSERT_TRUE(b.take_damage(0.25f));
    ASSERT_EQ(b.state, 5);
    for (int n = 1; n <= 98; n++) {
        const float z = b.pos.z;
        bossFrame();
        ASSERT_EQ(b.state, 5) << n;
        EXPECT_FLOAT_EQ(b.pos.z, z - 1.0f) << n;
        // starTime comes on with step 51, when more than 50 frames of the hurt state have passed,
        // and stays on until the state ends.
        EXPECT_EQ(b.starTime, n > 50 ? 1 : 0) << n;
    }
    // Step 99 ends the hurt state without moving the boss, so the distance stays at 98. It refills
    // the HP and advances the cycle, as the end of a retreat does.
    bossFrame();
    EXPECT_EQ(b.state, 1);
    EXPECT_FLOAT_EQ(b.pos.z, 150.0f - 98.0f);
    EXPECT_FLOAT_EQ(b.hp, 1.0f);
    EXPECT_EQ(b.cycle, 1);
    EXPECT_EQ(b.dying, 0);
}

TEST_F(LastBoss1BossTest, HurtStopsBackingOffAtTheFarEnd)
{
    ASSERT_NO_FATAL_FAILURE(approaching());
    C_lb_boss& b = boss();
    // The limit is tested before the move: -149.5 is not yet past -150, so one full step follows
    // and overshoots to -150.5. The next step finds the boss past the limit and leaves it there.
    b.pos.z = -149.5f;
    b.hp = 0.1f;
    ASSERT_TRUE(b.take_damage(0.25f));
    bossFrame();
    EXPECT_FLOAT_EQ(b.pos.z, -150.5f);
    bossFrame();
    EXPECT_FLOAT_EQ(b.pos.z, -150.5f) << "no further once past -150";
}

TEST_F(LastBoss1BossTest, ResetStartsANewCycleAtOnceWithTheIceFog)
{
    ASSERT_NO_FATAL_FAILURE(approaching());
    C_lb_boss& b = boss();
    b.hp = 0.1f;
    ASSERT_TRUE(b.take_damage(0.25f));
    // Sixty steps are past the 50 that set starTime but short of the 99 that end the hurt state,
    // so reset has to break it off midway.
    for (int i = 0; i < 60; i++)
        bossFrame();
    ASSERT_EQ(b.starTime, 1);
    b.active = 0;
    const float z = b.pos.z;
    b.reset();
    EXPECT_EQ(b.active, 1);
    EXPECT_EQ(b.state, 1);
    EXPECT_FLOAT_EQ(b.frame, 0.0f);
    EXPECT_FLOAT_EQ(b.pos.z, z) << "node 4 stands still in the hurt motion";
    EXPECT_FLOAT_EQ(b.hp, 1.0f);
    EXPECT_EQ(b.cycle, 1);
    EXPECT_EQ(b.dying, 0);
    // Reset shows the target and the fog at once, whereas a pause entered from the entrance brings
    // the fog only after more than 20 frames.
    EXPECT_EQ(b.showTarget, 1);
    EXPECT_EQ(b.iceFogOn, 1);
    EXPECT_EQ(iceFogTrunks(), 6);
}

TEST_F(LastBoss1BossTest, NodeRefreshFollowsTheModel)
{
    bossFrame();
    C_lb_boss& b = boss();
    EXPECT_TRUE(near3(b.headPos, 0, kHeadY, -150));
    EXPECT_TRUE(near3(b.nodePos[0], 0, 6, -150)) << "node 6";
    EXPECT_TRUE(near3(b.nodePos[12], 0, 4, -150)) << "node 64";
    EXPECT_TRUE(near3(b.focusPos, 0, 0, -150)) << "state 0 focuses node 60";
    // No step runs after this change, so the 5 in the result shows that cal_node_pos works from
    // the present pos and not from stored node positions. Id 99 yields the head's place.
    b.pos.x = 5.0f;
    EXPECT_TRUE(near3(b.cal_node_pos(99), 5, kHeadY, -150));
}

// The HP bar moves at most two frames per frame (times the scale) toward
// (1 - HP) x 100; 100 when HP is outside (0, 1].
TEST_F(LastBoss1BossTest, HpBarFollowsTheHitPointsByAtMostTwoScaledFrames)
{
    struct Case {
        float hp, from, scale, want;
    };
    // The step is 2 times the scale and never passes the goal. HP 0.5 aims at 50, so 49 moves by 1
    // only; HP 1.5 is out of range and aims at 100, so 80 becomes 82; HP 0.75 at scale 0.5 aims at
    // 25 and moves by 1, from 20 to 21.
    const Case cases[] = {
        {1.0f, 100.0f, 1.0f, 98.0f}, {0.5f, 40.0f, 1.0f, 42.0f},  {0.5f, 49.0f, 1.0f, 50.0f},
        {0.0f, 60.0f, 1.0f, 62.0f},  {-0.2f, 99.5f, 1.0f, 100.0f}, {1.5f, 80.0f, 1.0f, 82.0f},
        {1.0f, 100.0f, 2.0f, 96.0f}, {0.75f, 20.0f, 0.5f, 21.0f},
    };
    CFrameRateMgr rate;
    pFrameRateMgr = &rate;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hp << " from " << c.from << " at scale " << c.scale);
        rate.frameScale = c.scale;
        boss().hp = c.hp;
        boss().hpBarFrame = c.from;
        const float marker = boss().targetSprite.GetFrame();
        boss().hp_bar_cal();
        EXPECT_FLOAT_EQ(boss().hpBarFrame, c.want);
        EXPECT_FLOAT_EQ(boss().hpBarSprite.GetFrame(), c.want);
        EXPECT_NE(boss().targetSprite.GetFrame(), marker) << "the target marker animates";
    }
    // `rate` lives on this function's stack, so the global pointer has to be cleared before it
    // goes out of scope.
    pFrameRateMgr = nullptr;
}

}  // namespace
}  // namespace lb1test
