// The star behind the players and its six chain nodes, stepped frame by
// frame as the controller steps them: the chain poses and the opening, the
// finale once every node is broken, node positions, hit reactions, ambient
// sounds and the two reserved sound slots.
#include <gtest/gtest.h>

#include <cmath>

#include "game/minigame/lastboss/lb1_common.h"
#include "tests/game/lastboss1_fixture.h"

namespace lb1test {
namespace {

// Runs the star for exact numbers of frames and compares its state, the sounds played, the slots
// stopped and the effects running. star() builds the star on its first call and keeps it, so
// anything the constructor should meet has to be set up before that call; emptying star_ lets a
// test start over. reset() starts the sequence that the frame numbers count from. The sound and
// stop records pile up until a test clears them, so they are cleared just before the step being
// checked.
class LastBoss1StarTest : public LastBoss1Test {
protected:
    // Frames until the chain state is s (at most `limit`); the frames run.
    int chainUntil(int s, int limit = 1000)
    {
        // Counts frames instead of just waiting, so a test can check how long a state lasts. A
        // chain already in state s gives 0 and runs no frame. After `limit` frames the check below
        // fails, so a chain that stays put cannot hang the test.
        int n = 0;
        while (star().chainState != s && n < limit) {
            starFrame();
            n++;
        }
        EXPECT_EQ(star().chainState, s);
        return n;
    }
    // Writes the hit points straight to 0 without elf_play, so no hit sound, effect or trunk mixes
    // into what a test records next.
    void breakAll()
    {
        for (auto& c : star().chain)
            c->hp = 0;
    }
    static float distance(const KfVectorNNGL& a, const KfVectorNNGL& b)
    {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    }
};

TEST_F(LastBoss1StarTest, ConstructionReservesTwoSoundSlotsAndSixNodes)
{
    C_lb_star& s = star();
    EXPECT_TRUE(near3(s.pos, 0, 50, 550));
    EXPECT_EQ(s.rot.y, 0x8000);
    EXPECT_EQ(s.active, 0);
    EXPECT_EQ(s.chainState, 0);
    EXPECT_GE(s.seLimitA, 120);
    EXPECT_LE(s.seLimitA, 180);
    EXPECT_EQ(s.seSlotA, 1);
    EXPECT_EQ(s.seSlotB, 2);
    EXPECT_EQ(sound_->seSlotInUse[1], 1);
    EXPECT_EQ(sound_->seSlotInUse[2], 1);
    for (auto& c : s.chain) {
        ASSERT_TRUE(c);
        EXPECT_EQ(c->hp, 100);
        EXPECT_EQ(c->active, 1);
        // Slot 2 is the star's seSlotB: the nodes share it instead of reserving their own, so a
        // hit on a node cuts off what the star plays there.
        EXPECT_EQ(c->seSlot, 2);
        EXPECT_EQ(c->trunk, nullptr);
        EXPECT_NE(c->damagedPackage, nullptr);
        EXPECT_NE(c->brokenPackage, nullptr);
    }
    for (HyObject3D* m : {s.bodyModel, s.chainModel, s.attachedModel, s.coreModel})
        EXPECT_NE(m, nullptr);

    // The copied pointer keeps node 0 alive past the star, so its count and hit points can still
    // be read once the star is destroyed.
    SharedPointer<C_lb_chain_node> kept = s.chain[0];
    star_ = SharedPointer<C_lb_star>();
    EXPECT_EQ(sound_->seSlotInUse[1], 0) << "freed with the star";
    EXPECT_EQ(sound_->seSlotInUse[2], 0);
    EXPECT_EQ(kept.GetCount(), 1) << "the star let go of its node once";
    EXPECT_EQ(kept->hp, 100);
}

TEST_F(LastBoss1StarTest, WithoutAFreeSlotTheSlottedSoundsGoToTheFirstFreeOne)
{
    // Filled before the first star() call because the constructor does the reserving. With nothing
    // free it keeps -1 for both slots, and the nodes carry the same value.
    for (int i = 0; i < 16; i++)
        sound_->seSlotInUse[i] = 1;
    C_lb_star& s = star();
    EXPECT_EQ(s.seSlotA, -1);
    EXPECT_EQ(s.seSlotB, -1);
    EXPECT_EQ(s.chain[3]->seSlot, -1);
    s.reset();
    EXPECT_TRUE(playedIn(-1, 1870015));
    s.chain[0]->hp = 65;
    s.chain[0]->elf_play();
    // A hit plays one of three sounds, so the sum must be 1 while the choice is left open.
    EXPECT_EQ(played(1870051) + played(1870055) + played(1870056), 1);
    EXPECT_TRUE(playedIn(-1, 1870051) || playedIn(-1, 1870055) || playedIn(-1, 1870056));
    EXPECT_TRUE(stops().empty()) << "no slot of its own to stop";
    star_ = SharedPointer<C_lb_star>();
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(sound_->seSlotInUse[i], 1) << "slots of others kept: " << i;
}

TEST_F(LastBoss1StarTest, ResetMakesTheStarWholeAtItsStartPoint)
{
    C_lb_star& s = star();
    s.reset();
    for (int i = 0; i < 120; i++)
        starFrame();
    // One node is left damaged and hit, another broken and inactive, so reset has both kinds to
    // restore.
    s.chain[2]->hp = 30;
    s.chain[2]->sprite.SetAnimBankNo(2);
    s.chain[2]->elf_play();
    s.chain[4]->hp = 0;
    s.chain[4]->active = 0;
    s.done = 1;
    s.coreCooldown = 40;
    sounds().clear();

    s.reset();
    EXPECT_EQ(s.active, 1);
    EXPECT_EQ(s.done, 0);
    EXPECT_TRUE(near3(s.pos, 0, 22, 470));
    EXPECT_TRUE(near3(s.focusPos, 0, 22, 470));
    EXPECT_EQ(s.chainState, 0);
    EXPECT_EQ(s.bodyState, 0);
    EXPECT_FLOAT_EQ(s.chainFrame, 0.0f);
    EXPECT_EQ(s.coreCooldown, 0);
    for (auto& c : s.chain) {
        EXPECT_EQ(c->hp, 100);
        EXPECT_EQ(c->active, 1);
        EXPECT_EQ(c->sprite.GetAnimBankNo(), 0);
        EXPECT_FLOAT_EQ(c->sprite.GetFrame(), 0.0f);
        EXPECT_EQ(c->trunk, nullptr);
    }
    EXPECT_EQ(effects(31008), 1) << "restarted, not added";
    const CAcrPlayBase* e = mgr_->Find(31008);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->param.packageEntry, 12);
    EXPECT_EQ(e->param.resourceEntry, 26);
    EXPECT_FLOAT_EQ(e->param.pos[2], 470.0f);
    EXPECT_TRUE(playedIn(s.seSlotA, 1870015));
}

TEST_F(LastBoss1StarTest, ChainsOpenAfterEightyFramesThenCycleTheirPoses)
{
    C_lb_star& s = star();
    s.reset();
    // The star opens on frame 82 after reset: 81 frames leave it closed and in place, the next
    // exposes it and already moves it by 3.
    for (int i = 0; i < 81; i++)
        starFrame();
    EXPECT_EQ(s.exposed, 0);
    EXPECT_TRUE(near3(s.pos, 0, 22, 470)) << "closed: it stays";
    starFrame();
    EXPECT_EQ(s.exposed, 1);
    const KfVectorNNGL goal = KfVectorPoint(0, 50, 550);
    // From (0, 22, 470) to (0, 50, 550) is 28 up and 80 along z, about 84.76; one step of 3 leaves
    // 81.76.
    EXPECT_NEAR(distance(s.pos, goal), std::sqrt(28.0f * 28.0f + 80.0f * 80.0f) - 3.0f, 1e-3);
    // State 3 is due 99 frames after reset and 82 have run, so 17 remain. From there the poses go
    // 3, 2, 1 and back to 3, lasting 49, 39 and 29 frames.
    EXPECT_EQ(chainUntil(3), 99 - 82);
    EXPECT_EQ(chainUntil(2), 49);
    EXPECT_EQ(chainUntil(1), 39);
    EXPECT_EQ(chainUntil(3), 29);
    EXPECT_EQ(s.exposed, 1);
    for (int i = 0; i < 40; i++)
        starFrame();
    EXPECT_TRUE(near3(s.pos, 0, 50, 550)) << "it reaches the open point and stays";
}

TEST_F(LastBoss1StarTest, CoreCooldownCountsDownOnlyWhileOpen)
{
    C_lb_star& s = star();
    s.reset();
    s.coreCooldown = 60;
    starFrame();
    EXPECT_EQ(s.coreCooldown, 60) << "closed";
    chainUntil(3);
    // Read afresh, since the star opened 17 frames before state 3 and the countdown may already
    // have begun.
    const int32_t before = s.coreCooldown;
    starFrame();
    EXPECT_EQ(s.coreCooldown, before - 1);
    // Two frames from 1 show that the count stops at 0 and does not go negative.
    s.coreCooldown = 1;
    starFrame();
    starFrame();
    EXPECT_EQ(s.coreCooldown, 0);
}

TEST_F(LastBoss1StarTest, NodesFollowTheChainModel)
{
    C_lb_star& s = star();
    s.reset();
    starFrame();
    starFrame();
    // The star is turned half about y: a node n along x lands at -n.
    for (int i = 0; i < 6; i++) {
        EXPECT_TRUE(near3(s.chain[i]->pos, -(i + 3), 23, 470)) << i;
        // m[12] is the x translation of the node's matrix, which has to agree with the position
        // stored beside it.
        EXPECT_FLOAT_EQ(s.chain[i]->matrix.m[12], s.chain[i]->pos.x);
    }
    EXPECT_TRUE(near3(s.focusPos, -2, 23, 470)) << "chain node 2 while closed";
    EXPECT_TRUE(near3(s.bodyNode1Pos, -1, 23, 470));
    EXPECT_TRUE(near3(s.attachedPos, -3, 23, 480));
    EXPECT_TRUE(near3(mgr_->GetPos(31008), -3, 23, 480)) << "the star's effect is moved to the attached point";
    chainUntil(3);
    EXPECT_TRUE(near3(s.focusPos, s.pos.x - 10, s.pos.y + 1, s.pos.z)) << "the core in the poses";
}

TEST_F(LastBoss1StarTest, AllBrokenFinishesThePoseAtDoubleSpeedThenPlaysTheFinale)
{
    C_lb_star& s = star();
    s.reset();
    chainUntil(3);
    breakAll();
    sounds().clear();
    starFrame();
    // The pose now advances by 2 a frame. This frame and the 24 below make 25, where state 3 lasts
    // 49 at normal speed.
    EXPECT_FLOAT_EQ(s.chainFrame, 2.0f);
    EXPECT_EQ(chainUntil(4), 24);
    EXPECT_EQ(stops(), std::vector<int>{s.seSlotA});
    EXPECT_TRUE(playedIn(-1, 1870012));
    // Frames of the finale count from the change to state 4: exposed through 121, closed with the
    // sound on 122, done on 141.
    for (int k = 1; k <= 121; k++) {
        starFrame();
        ASSERT_EQ(s.exposed, 1) << k;
    }
    EXPECT_EQ(played(1870078), 0);
    const KfVectorNNGL before = s.pos;
    starFrame();
    EXPECT_EQ(s.exposed, 0);
    EXPECT_EQ(played(1870078), 1);
    EXPECT_NEAR(distance(s.pos, before), 3.0f, 1e-3);
    EXPECT_GT(s.pos.y, before.y) << "it rises";
    for (int k = 123; k <= 140; k++) {
        starFrame();
        ASSERT_EQ(s.done, 0) << k;
    }
    starFrame();
    EXPECT_EQ(s.done, 1) << "more than 140 frames into the finale";
    EXPECT_EQ(played(1870078), 1);
}

TEST_F(LastBoss1StarTest, BodySwitchesOnlyAtTheEndOfItsMotionWithNoNodeWhole)
{
    for (bool broken : {false, true}) {
        SCOPED_TRACE(broken);
        star_ = SharedPointer<C_lb_star>();
        C_lb_star& s = star();
        s.reset();
        for (int i = 0; i < 10; i++)
            starFrame();
        if (broken)
            breakAll();
        // The end of the motion shows as a drop in the frame number. previous then holds the last
        // frame before the wrap, and the state must not have changed up to there even though the
        // nodes broke at frame 10.
        float previous = s.bodyFrame;
        while (s.bodyFrame >= previous) {
            EXPECT_EQ(s.bodyState, 0);
            previous = s.bodyFrame;
            starFrame();
        }
        EXPECT_FLOAT_EQ(previous, kBodyEnd[0] - 2.0f);
        EXPECT_EQ(s.bodyState, broken ? 1 : 0);
        EXPECT_FLOAT_EQ(s.bodyFrame, 0.0f);
    }
}

TEST_F(LastBoss1StarTest, AmbientSoundsRunOnlyInThePosesWhileANodeIsWhole)
{
    C_lb_star& s = star();
    s.reset();
    // Values well past the limits, so silence on the next frame comes from the chain state and not
    // from the timers.
    s.seTimerA = 1000;
    s.seTimerB = 1000;
    sounds().clear();
    starFrame();
    EXPECT_EQ(played(1870049) + played(1870050) + played(872032), 0) << "not in chain state 0";
    chainUntil(3);
    // A timer is raised first and must then exceed its limit: A goes to limit + 1 and plays, B
    // goes from limit - 1 to the limit and waits one more frame.
    s.seTimerA = s.seLimitA;
    s.seTimerB = s.seLimitB - 1;
    sounds().clear();
    stops().clear();
    starFrame();
    EXPECT_TRUE(playedIn(s.seSlotB, 1870049) || playedIn(s.seSlotB, 1870050));
    EXPECT_EQ(stops(), std::vector<int>{s.seSlotB});
    EXPECT_EQ(s.seTimerA, 0);
    EXPECT_GE(s.seLimitA, 240);
    EXPECT_LE(s.seLimitA, 300);
    EXPECT_EQ(played(872032), 0) << "the second timer reached its limit, not past it";
    starFrame();
    EXPECT_TRUE(playedIn(-1, 872032));
    EXPECT_GE(s.seLimitB, 200);
    EXPECT_LE(s.seLimitB, 300);

    breakAll();
    // Both timers are due on the next frame and the chain is still in its poses, so the broken
    // nodes alone keep it quiet.
    s.seTimerA = s.seLimitA;
    s.seTimerB = s.seLimitB;
    sounds().clear();
    starFrame();
    EXPECT_EQ(played(1870049) + played(1870050) + played(872032), 0) << "every node broken";
}

TEST_F(LastBoss1StarTest, ChainHitKillsEveryBossEffectAndShowsDamageOrBreak)
{
    struct Case {
        int hp;
        bool trunk;
        bool breakSound;
    };
    // The rows lower the hit points of one node: full shows no trunk, 65 and 1 show one, and 0
    // also plays the break sound. The full row comes first, while no earlier hit has left a trunk.
    const Case cases[] = {{100, false, false}, {65, true, false}, {1, true, false}, {0, true, true}};
    C_lb_star& s = star();
    s.reset();
    starFrame();
    C_lb_chain_node& node = *s.chain[1];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hp);
        // Package entries 7 and 5 mark these two effects; the hit's own has entry 0, so the checks
        // below can tell which one is left.
        lb1::Effect(31000, 7, 21, 5, KfVectorPoint(0, 0, 0));
        lb1::Effect(31000, 5, 19, 5, KfVectorPoint(0, 0, 0));
        sounds().clear();
        stops().clear();
        node.hp = c.hp;
        node.elf_play();
        EXPECT_EQ(effects(31000), 1) << "the boss's effects of the id end too";
        const CAcrPlayBase* e = mgr_->Find(31000);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->param.packageEntry, 0);
        EXPECT_FLOAT_EQ(e->param.pos[0], node.pos.x);
        EXPECT_FLOAT_EQ(e->param.pos[2], node.pos.z);
        EXPECT_TRUE(playedIn(-1, 1870014));
        EXPECT_EQ(stops(), std::vector<int>{s.seSlotB});
        EXPECT_TRUE(playedIn(s.seSlotB, 1870051) || playedIn(s.seSlotB, 1870055) ||
                    playedIn(s.seSlotB, 1870056));
        EXPECT_EQ(node.trunk != nullptr, c.trunk);
        EXPECT_EQ(played(1870013), c.breakSound ? 1 : 0);
    }
    // The last row left this node at 0, so from here on it is the broken one beside whole
    // neighbours.
    AckTrunk* trunk = node.trunk;
    const float frameBefore = node.sprite.GetFrame();
    const float wholeBefore = s.chain[0]->sprite.GetFrame();
    starFrame();
    EXPECT_EQ(node.trunk, trunk) << "the broken effect keeps running";
    EXPECT_FLOAT_EQ(node.sprite.GetFrame(), frameBefore) << "a broken node's marker stands still";
    EXPECT_FLOAT_EQ(s.chain[0]->sprite.GetFrame(), wholeBefore + 1.0f) << "whole markers animate";
}

}  // namespace
}  // namespace lb1test
