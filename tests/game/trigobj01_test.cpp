// Triggers, switches, the branch container and the placed objects, with the
// shots coming from the simulated cabinet's guns through the players and the
// attack collision manager. Per-hit messages are read from the players'
// statistics, the branch key from the event manager's script context and the
// script-id messages from recording articles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/hud/telop_mgr.h"
#include "game/players/bg_colli_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "tests/game/trigobj_fixture.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

using namespace trigtest;

// Returns a copy of the recording articles' log, so comparing it with a whole vector checks the
// text, the order and the number of messages at once.
std::vector<std::string> logLines() { return arttest::log().lines; }

// ---------------------------------------------------------------------------
// The shootable trigger

TEST_F(TrigTest, TriggersFireOnTheShotThatTakesTheirHitPointsBelowZero)
{
    // The firing shot is one more than the starting hit points, as the trigger fires below zero
    // and not at zero. With 5 points the fifth shot leaves 0 and nothing happens; the sixth leaves
    // -1 and fires.
    struct Case {
        int variant;
        int firingShot;
    } cases[] = {{TRIGOBJ_VARIANT_HP5, 6}, {TRIGOBJ_VARIANT_EFFECT, 11}, {0, 2}, {TRIGOBJ_VARIANT_MOTION, 2}};
    // One recorder serves all four cases. It has to exist before a trigger fires, because the
    // message to the partner id can only be logged by an article that carries that id.
    recorder(TRIGOBJ_PARTNER_ID);
    float x = -30.0f;
    // The triggers stand at x -15, 0, 15 and 30 and stay in the stage after their case. With a
    // capsule radius of 3, a shot aimed at one of them does not touch its neighbours.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "variant " << c.variant);
        x += 15.0f;
        // The previous case left its branch key and its log line behind. Both are cleared so that
        // the checks for key 0 and an empty log before the firing shot speak for this trigger
        // alone.
        evt_->main.vars[BRANCH_KEY_VAR] = 0;
        arttest::log().clear();
        CTRIGOBJ01* t = create<CTRIGOBJ01>(record(ARTICLE_TYPE_TRIGOBJ01, c.variant, KfVectorPoint(x, 0, 0)));
        ASSERT_NE(t, nullptr);
        EXPECT_FLOAT_EQ(t->m_Capsule.start.x, x);
        EXPECT_FLOAT_EQ(t->m_Capsule.radius, 3.0f);
        t->Message(TRIGOBJ_MSG_ARM, 0);
        const int before = hits(0);
        // Stops one shot short of firing: five shots for the first case, a single one for variant
        // 0. The checks after the loop pin the state just before the change.
        for (int n = 1; n < c.firingShot; n++)
            shoot(0, x);
        EXPECT_EQ(hits(0) - before, c.firingShot - 1) << "a per-hit message a shot";
        EXPECT_EQ(t->m_Fired, 0);
        EXPECT_EQ(branchKey(), 0);
        EXPECT_TRUE(logLines().empty());
        shoot(0, x);
        EXPECT_EQ(t->m_Fired, 1);
        EXPECT_EQ(branchKey(), TRIGOBJ_BRANCH_KEY);
        EXPECT_EQ(logLines(), std::vector<std::string>{"76:1:0"});
        EXPECT_EQ(t->disabled, 1);
        // One shot too many on purpose. The first case has counted 6 hits by now and must stay at
        // 6, since the firing set the trigger's disabled flag.
        shoot(0, x);
        EXPECT_EQ(hits(0) - before, c.firingShot) << "a fired trigger is no longer reached";
    }
}

TEST_F(TrigTest, ShotsBeforeArmingAfterDisarmingOrOfOtherKindsDoNotCount)
{
    CTRIGOBJ01* t = create<CTRIGOBJ01>(record(ARTICLE_TYPE_TRIGOBJ01, TRIGOBJ_VARIANT_HP5));
    // An unarmed trigger gives neither a loss of hit points nor a per-hit message, so both the
    // counter and the player's statistics are checked.
    for (int i = 0; i < 3; i++)
        shoot(1);
    EXPECT_EQ(t->m_HitPoints, 5) << "not armed";
    EXPECT_EQ(hits(1), 0);
    t->Message(TRIGOBJ_MSG_ARM, 0);
    t->Message(TRIGOBJ_MSG_DISARM, 0);
    shoot(1);
    EXPECT_EQ(t->m_HitPoints, 5) << "disarmed";
    EXPECT_EQ(t->disabled, 1);
    t->Message(TRIGOBJ_MSG_ARM, 0);
    EXPECT_EQ(t->disabled, 0);
    // What the guns cannot make: another attack type, no part number, and a
    // player number other than 0 and 1 (which counts without a message).
    HitMsgParam h = {};
    // A zeroed message is one that counts, so each block sets a single field away from zero and
    // resets the others. That way a rejected hit can only be due to that field.
    h.kind = HITMSG_BODY;
    t->ColliHitMsg(&h);
    h = {};
    h.part = -1;
    t->ColliHitMsg(&h);
    EXPECT_EQ(t->m_HitPoints, 5);
    h = {};
    // Player 2 has no statistics to write to, yet the hit is taken: the points go from 5 to 4
    // while both players' hit counts stay at 0.
    h.player = 2;
    t->ColliHitMsg(&h);
    EXPECT_EQ(t->m_HitPoints, 4);
    EXPECT_EQ(hits(0) + hits(1), 0);
    // A real shot afterwards shows that the rejected messages left the trigger working: the points
    // go from 4 to 3 and player 1 gets the first counted hit.
    shoot(1);
    EXPECT_EQ(t->m_HitPoints, 3);
    EXPECT_EQ(hits(1), 1);
}

TEST_F(TrigTest, MotionTriggerStopsDrawingAtItsMotionsEnd)
{
    CTRIGOBJ01* t = create<CTRIGOBJ01>(record(ARTICLE_TYPE_TRIGOBJ01, TRIGOBJ_VARIANT_MOTION));
    t->Message(TRIGOBJ_MSG_ARM, 0);
    shoot(0);
    EXPECT_EQ(t->m_Fired, 0);
    // The second shot is the firing one for this variant. It is written out as aim, pull, one
    // frame and release, so that the motion is looked at right after it starts and the frame count
    // below has a known beginning.
    aim(0, 0.0f);
    pull(0);
    frame();
    release(0);
    ASSERT_EQ(t->m_Fired, 1);
    EXPECT_EQ(t->m_MotionCtrl.m_MotionID[0][0], TRIGOBJ_MOTION_BANK);
    EXPECT_EQ(t->m_MotionCtrl.m_MotionID[0][1], TRIGOBJ_MOTION_ENTRY);
    ASSERT_NE(t->m_MotionCtrl.m_Motion[0], nullptr);
    EXPECT_EQ(t->m_MotionCtrl.m_Loop[0], 0);
    int frames = 0;
    // The limit of 30 only keeps the test from hanging if the motion never ends. The expected 10
    // is the end frame the fixture gives this motion entry, at one motion frame per game frame.
    while (!t->m_MotionEnded && frames < 30) {
        frame();
        frames++;
    }
    EXPECT_EQ(t->m_MotionEnded, 1);
    EXPECT_EQ(frames, 10) << "at the motion's max frame";
    EXPECT_EQ(t->Trunk(), nullptr) << "no effect for the motion trigger";
}

TEST_F(TrigTest, EffectTriggerPlaysEffect21AndTurnsTheBoxesOfId170IntoPoints)
{
    // Two boxes of id 170 with different contents show that the change reaches each article of the
    // id and not just the first one found. The box of id 171 is the control and keeps its bomb.
    CITEM00* a = create<CITEM00>(itemtest::itemRecord(1, ITEM_LIFE, -20.0f, 0.0f, 0.0f, 170));
    CITEM00* b = create<CITEM00>(itemtest::itemRecord(1, 5, -30.0f, 0.0f, 0.0f, 170));
    CITEM00* other = create<CITEM00>(itemtest::itemRecord(1, ITEM_BOMB, -40.0f, 0.0f, 0.0f, 171));
    CTRIGOBJ01* t = create<CTRIGOBJ01>(record(ARTICLE_TYPE_TRIGOBJ01, TRIGOBJ_VARIANT_EFFECT, KfVectorPoint(10, 0, 0)));
    t->Message(TRIGOBJ_MSG_ARM, 0);
    for (int i = 0; i < 11; i++)
        shoot(0, 10.0f);
    ASSERT_EQ(t->m_Fired, 1);
    EXPECT_EQ(trunkNo(t->Trunk()), TRIGOBJ_EFFECT);
    EXPECT_EQ(a->m_Inner->m_Item, ITEM_POINTS);
    EXPECT_EQ(b->m_Inner->m_Item, ITEM_POINTS);
    EXPECT_EQ(other->m_Inner->m_Item, ITEM_BOMB);
    EXPECT_EQ(t->m_MotionCtrl.m_Motion[0], nullptr) << "no motion for the effect trigger";
    // The end flag is raised by a motion running out. This variant starts none, so the flag stays
    // 0 however many frames pass and the trigger goes on being drawn.
    frame(5);
    EXPECT_EQ(t->m_MotionEnded, 0) << "drawn for the rest of its life";
}

TEST_F(TrigTest, AFiringWithoutArticleManagerStillSetsTheKey)
{
    CTRIGOBJ01* t = create<CTRIGOBJ01>(record(ARTICLE_TYPE_TRIGOBJ01, TRIGOBJ_VARIANT_EFFECT));
    recorder(TRIGOBJ_PARTNER_ID);
    CArticleMgr* mgr = pArticleMgr;
    // The manager is taken away only while the hits are delivered, and the hits go straight to the
    // trigger. It is put back before the checks so that the fixture's teardown finds it again.
    // Without it the partner message and the effect are skipped, but the branch key is still
    // written.
    pArticleMgr = nullptr;
    t->Message(TRIGOBJ_MSG_ARM, 0);
    HitMsgParam h = {};
    // Eleven hits, the same number the effect variant needs when it is shot with the guns.
    for (int i = 0; i < 11; i++)
        t->ColliHitMsg(&h);
    pArticleMgr = mgr;
    EXPECT_EQ(t->m_Fired, 1);
    EXPECT_EQ(branchKey(), TRIGOBJ_BRANCH_KEY);
    EXPECT_TRUE(logLines().empty());
    EXPECT_EQ(t->Trunk(), nullptr);
}

// ---------------------------------------------------------------------------
// The effect trigger and the poster

TEST_F(TrigTest, EffectTriggerVariant13WaitsForMessage1AndTheBaseEffect)
{
    CACRTRIGGER01* t = create<CACRTRIGGER01>(record(ARTICLE_TYPE_ACRTRIGGER01, ACRTRIGGER_VARIANT_BASE));
    EXPECT_EQ(t->Trunk(0), nullptr);
    EXPECT_EQ(t->Trunk(1), nullptr);
    t->Message(2, 0);
    EXPECT_EQ(t->Trunk(0), nullptr) << "only message 1 acts";
    t->Message(ACRTRIGGER_MSG, 0);
    ASSERT_NE(t->Trunk(0), nullptr);
    // The data instance is compared as well as the trunk number, because the stage package also
    // numbers its trunks from 0. The number alone would not tell which package the effect came
    // from.
    EXPECT_EQ(t->Trunk(0)->status.dataInst, arts_->m_BaseVodozuvi->GetDataInst());
    EXPECT_EQ(trunkNo(t->Trunk(0)), ACRTRIGGER_BASE_EFFECT);
    EXPECT_NE(t->Trunk(1), nullptr) << "trunk 1 made, not started";
    // The helper gives -1 for a trunk without a data instance, so together with the null check
    // above this means a trunk that exists but has not been started.
    EXPECT_EQ(trunkNo(t->Trunk(1)), -1);
}

TEST_F(TrigTest, EffectTriggerVariant7SwitchesByTheArgument)
{
    // Argument 1 starts the switch branch inside trunk 0 and leaves trunk 1 made but idle, hence
    // -1. Argument 0 leaves that branch alone and starts the switch effect in trunk 1 instead.
    struct Case {
        int arg;
        bool branch2000;
        int trunk1;
    } cases[] = {{1, true, -1}, {0, false, ACRTRIGGER_EFFECT_SWITCH}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        CACRTRIGGER01* t = create<CACRTRIGGER01>(record(ARTICLE_TYPE_ACRTRIGGER01, ACRTRIGGER_VARIANT_LOOP));
        ASSERT_NE(t->Trunk(0), nullptr);
        EXPECT_EQ(trunkNo(t->Trunk(0)), ACRTRIGGER_EFFECT_START);
        EXPECT_EQ(t->Trunk(1), nullptr);
        // The trunk is started at creation, but a frame has to run before its branches are asked
        // whether they are running. The same holds after the message below.
        frame();
        EXPECT_EQ(t->Trunk(0)->IsBranchRunning(ACRTRIGGER_BRANCH_IDLE), 1);
        EXPECT_EQ(t->Trunk(0)->IsBranchRunning(ACRTRIGGER_BRANCH_SWITCH), 0);
        t->Message(ACRTRIGGER_MSG, c.arg);
        frame();
        EXPECT_EQ(t->Trunk(0)->IsBranchRunning(ACRTRIGGER_BRANCH_SWITCH), c.branch2000 ? 1 : 0);
        ASSERT_NE(t->Trunk(1), nullptr);
        EXPECT_EQ(trunkNo(t->Trunk(1)), c.trunk1);
        t->Vanish();
        frame();
    }
}

TEST_F(TrigTest, APosterIsReplacedByEffect5Once)
{
    for (int msg : {POSTER_MSG_A, POSTER_MSG_B}) {
        SCOPED_TRACE(msg);
        CPOSTER01* p = create<CPOSTER01>(record(ARTICLE_TYPE_POSTER01, 0));
        ASSERT_NE(p, nullptr);
        p->Message(3, 0);
        EXPECT_EQ(p->Trunk(0), nullptr);
        p->Message(msg, 0);
        AckTrunk* first = p->Trunk(0);
        EXPECT_EQ(trunkNo(first), POSTER_EFFECT);
        // Three frames move the branch time away from zero, so that a restart by the second
        // message would show as a smaller time.
        frame(3);
        const float time = branchTime(first);
        EXPECT_GT(time, 0.0f);
        // The sum less the message already sent gives the other one: A + B - A is B. No frame runs
        // between reading the time and comparing it, so exact equality is right.
        p->Message(POSTER_MSG_A + POSTER_MSG_B - msg, 0);
        EXPECT_EQ(p->Trunk(0), first) << "the same trunk";
        EXPECT_EQ(branchTime(first), time) << "not restarted";
        p->Vanish();
        frame();
    }
}

// ---------------------------------------------------------------------------
// Handle, lever and pattern model

TEST_F(TrigTest, HandleStepsToTheNextEighthAndSpinsThirtyTurnsAlsoWhilePaused)
{
    CHANDLE01* h = create<CHANDLE01>(record(ARTICLE_TYPE_HANDLE01, 0));
    struct Case {
        // A full turn is 0x10000, so an eighth is 0x2000. The target is the next multiple strictly
        // above the angle: 0x2400 goes to 0x4000, and 0x2000, already a multiple, moves on to
        // 0x4000 rather than staying.
        int angle, target;
    } cases[] = {{0, 0x2000}, {0x2000, 0x4000}, {0x6000, 0x8000}, {0x2400, 0x4000}, {0x3FFF, 0x4000}};
    for (const Case& c : cases) {
        h->m_Angle = c.angle;
        h->Message(HANDLE_MSG_STEP, 0);
        EXPECT_EQ(h->m_Target, c.target) << std::hex << c.angle;
    }
    // The target here is 0x2000. After 3 paused and 10 normal frames the angle is only 6 steps on,
    // so the fifth step is still short of the target and the sixth reaches or passes it. The angle
    // is not pulled back to the exact target.
    h->m_Angle = 0;
    h->Message(HANDLE_MSG_STEP, 0);
    g_CPauseMgr.levels[g_CPauseMgr.depth] = 1;
    frame(3);
    EXPECT_EQ(h->m_Angle, 3 * HANDLE_SPEED) << "turns while paused";
    g_CPauseMgr.Init();
    frame(10);
    EXPECT_EQ(h->m_Angle, 6 * HANDLE_SPEED) << "stops once at or past the target";
    h->Message(HANDLE_MSG_SPIN, 0);
    // Thirty turns of 0x10000 make 0x1E0000. The angle already reached by the step does not appear
    // in this target.
    EXPECT_EQ(h->m_Target, 0x1E0000);
    h->Message(3, 0);
    EXPECT_EQ(h->m_Target, 0x1E0000);
}

TEST_F(TrigTest, LeverPullsResetsAndComesToRest)
{
    CLEVER01* l = create<CLEVER01>(record(ARTICLE_TYPE_LEVER01, 0));
    // Without a message the lever stays at rest and has no motion at all, which is the state a
    // pull needs to be accepted.
    frame(3);
    EXPECT_EQ(l->m_AtRest, 1);
    EXPECT_EQ(l->m_MotionCtrl.m_Motion[0], nullptr);
    l->Message(LEVER_MSG_PULL, 0);
    frame();
    EXPECT_EQ(l->m_AtRest, 0);
    EXPECT_EQ(l->m_MotionCtrl.m_MotionID[0][1], LEVER_PULL_ENTRY);
    frame(3);
    const float pulling = l->m_MotionCtrl.m_Frame[0];
    l->Message(LEVER_MSG_PULL, 0);
    frame();
    // A restarted motion would fall back towards frame 0. One more than the frame read before the
    // second pull shows that the running motion simply went on.
    EXPECT_FLOAT_EQ(l->m_MotionCtrl.m_Frame[0], pulling + 1.0f) << "a pull while pulling is ignored";
    // A reset during the pull restarts with the reset motion, also paused.
    l->Message(LEVER_MSG_RESET, 0);
    g_CPauseMgr.levels[g_CPauseMgr.depth] = 1;
    frame();
    EXPECT_EQ(l->m_MotionCtrl.m_MotionID[0][1], LEVER_RESET_ENTRY);
    EXPECT_FLOAT_EQ(l->m_MotionCtrl.m_Frame[0], 1.0f);
    // Starts at 1 because the frame that began the reset has already run. The count then reaches
    // 6, the end the fixture gives the reset motion. The pause stays on through the loop, so the
    // reset also finishes while paused.
    int frames = 1;
    while (!l->m_AtRest && frames < 30) {
        frame();
        frames++;
    }
    g_CPauseMgr.Init();
    EXPECT_EQ(l->m_AtRest, 1);
    EXPECT_EQ(frames, 6) << "at rest at the reset motion's end";
    l->Message(LEVER_MSG_PULL, 0);
    frame();
    EXPECT_EQ(l->m_MotionCtrl.m_MotionID[0][1], LEVER_PULL_ENTRY) << "pulled again once at rest";
}

TEST_F(TrigTest, PatternModelTakesOnlyEntriesItsBankHolds)
{
    SArticleCreateParam p = record(ARTICLE_TYPE_PAT01, 0);
    p.param13 = CONTAINER_BANK;
    p.param14 = 0;
    CPAT01* pat = create<CPAT01>(p);
    // The bank has nine entries, 0 to 8. Index 9 and index -1 are refused and keep the former
    // model, while 8 is taken. Entry 8 holds a motion and not a model, so it is the range that
    // decides, not the kind of data.
    const int entries = CDataManager::GetDataNum(CONTAINER_BANK);
    ASSERT_EQ(entries, CONTAINER_LOCK_OPEN_ENTRY + 1);
    pat->Message(PAT_MSG_ENTRY, 1);
    EXPECT_EQ(pat->m_ModelIndex, 1);
    pat->Message(PAT_MSG_ENTRY, entries);
    EXPECT_EQ(pat->m_ModelIndex, 1);
    pat->Message(PAT_MSG_ENTRY, -1);
    EXPECT_EQ(pat->m_ModelIndex, 1);
    pat->Message(PAT_MSG_ENTRY, entries - 1);
    EXPECT_EQ(pat->m_ModelIndex, entries - 1);
    pat->Message(8, 0);
    EXPECT_EQ(pat->m_ModelIndex, entries - 1);
}

// ---------------------------------------------------------------------------
// The branch container

class ContainerTest : public TrigTest {
protected:
    // The starting state travels in class parameter B of the record. The id 60 is the container's
    // own script id.
    CCONTAINER_ST2BRANCH* make(int state = CONTAINER_STATE_START)
    {
        return create<CCONTAINER_ST2BRANCH>(record(ARTICLE_TYPE_CONTAINER_ST2BRANCH, 0, KfVectorPoint(0, 0, 0), 60, state));
    }
    // One pull of player p at the lock.
    void shootLock(CCONTAINER_ST2BRANCH* c, int p = 0)
    {
        // The lock position is already set when the container is created, so this can be called
        // before the first frame.
        shoot(p, c->m_LockPosition.x, c->m_LockPosition.y);
    }
};

TEST_F(ContainerTest, SixShotsOpenTheLockAndTheKeyGoesFrom291To292)
{
    CCONTAINER_ST2BRANCH* c = make();
    // The first frame takes the container from its starting state to shut, and the second writes
    // the key. Checks of the key need both.
    frame();
    EXPECT_EQ(c->GetState(), CONTAINER_STATE_SHUT);
    frame();
    EXPECT_EQ(branchKey(), CONTAINER_KEY_SHUT);
    for (int n = 1; n <= 5; n++) {
        SCOPED_TRACE(n);
        // Wiping the key before each shot proves that 291 is written again and not just left over.
        // Shots alternate between the players, so their five hits are added up below.
        evt_->main.vars[BRANCH_KEY_VAR] = 0;
        shootLock(c, n % 2);
        EXPECT_EQ(c->m_HitCount, n);
        EXPECT_EQ(c->m_MotionCtrl.m_MotionID[1][1], CONTAINER_LOCK_SHAKE_ENTRY) << "the lock shakes";
        EXPECT_EQ(c->GetState(), CONTAINER_STATE_SHUT);
        EXPECT_EQ(branchKey(), CONTAINER_KEY_SHUT) << "held at 291 every frame";
    }
    EXPECT_EQ(hits(0) + hits(1), 5);
    EXPECT_EQ(c->Trunk(), nullptr);
    // The sixth shot is split up to see each step: the frame of the pull makes the request and
    // starts the burst, the next one enters the opening state with its two motions, and the one
    // after that is open with key 292.
    aim(0, c->m_LockPosition.x, c->m_LockPosition.y);
    pull(0);
    frame();
    release(0);
    EXPECT_EQ(c->m_OpenRequest, 1);
    EXPECT_EQ(trunkNo(c->Trunk()), CONTAINER_EFFECT) << "the burst";
    frame();
    EXPECT_EQ(c->GetState(), CONTAINER_STATE_OPENING);
    EXPECT_EQ(c->m_MotionCtrl.m_MotionID[0][1], CONTAINER_OPEN_ENTRY);
    EXPECT_EQ(c->m_MotionCtrl.m_MotionID[1][1], CONTAINER_LOCK_OPEN_ENTRY);
    EXPECT_EQ(branchKey(), CONTAINER_KEY_SHUT) << "291 also in the frame of the request";
    frame();
    EXPECT_EQ(c->GetState(), CONTAINER_STATE_OPEN);
    EXPECT_EQ(branchKey(), CONTAINER_KEY_OPEN);
    // A foreign value is put over the key. It survives three frames, so unlike 291 the open key is
    // written once and scripts may change it afterwards.
    evt_->main.vars[BRANCH_KEY_VAR] = 5;
    frame(3);
    EXPECT_EQ(branchKey(), 5) << "292 once";
    // A later hit restarts the burst.
    AckTrunk* burst = c->Trunk();
    const float ran = branchTime(burst);
    // Five frames have run since the burst began: one to opening, one to open and three with the
    // foreign key. A restart therefore drops the time clearly below 2.
    EXPECT_GE(ran, 5.0f);
    aim(0, c->m_LockPosition.x, c->m_LockPosition.y);
    pull(0);
    frame();
    release(0);
    EXPECT_EQ(c->Trunk(), burst);
    EXPECT_LT(branchTime(burst), 2.0f) << "restarted";
    EXPECT_EQ(c->GetState(), CONTAINER_STATE_OPEN);
}

TEST_F(ContainerTest, OpeningShowsTheCaptionWhichGoesWithTheContainer)
{
    struct Case {
        int aspect, anim;
    } cases[] = {{1, CONTAINER_TELOP_ANIM}, {2, CONTAINER_TELOP_ANIM_WIDE}, {4, CONTAINER_TELOP_ANIM_WIDE}};
    ASSERT_NE(new_TelopMgr(host_.root), nullptr);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.aspect);
        config_->aspectClass = k.aspect;
        CCONTAINER_ST2BRANCH* c = make();
        frame();
        c->Message(CONTAINER_MSG_OPEN, 0);
        // This frame only reaches the opening state. The caption belongs to the open state one
        // frame later, which is why slot 0 is checked before and after.
        frame();
        EXPECT_EQ(pTelopMgr->slot[0], nullptr) << "the caption comes with state 6";
        frame();
        ASSERT_NE(pTelopMgr->slot[0], nullptr);
        EXPECT_EQ(pTelopMgr->slot[0]->id, CONTAINER_TELOP_KIND);
        EXPECT_EQ(pTelopMgr->slot[0]->sprite.GetAnimBankNo(), k.anim);
        EXPECT_EQ(pTelopMgr->slot[1], nullptr) << "one caption";
        // Removing the container frees slot 0, which lets the next aspect case expect its own
        // caption in the same slot.
        c->Vanish();
        frame();
        EXPECT_EQ(pTelopMgr->slot[0], nullptr) << "removed with the container";
    }
}

TEST_F(ContainerTest, IgnoredHitsAndTheScriptsMessages)
{
    CCONTAINER_ST2BRANCH* c = make();
    HitMsgParam h = {};
    c->ColliHitMsg(&h);
    EXPECT_EQ(c->m_HitCount, 0) << "ignored in state 1";
    // Moves the container to the shut state, where a plain hit would count. Each of the three
    // messages that follow is thus refused for its own field and not for the state.
    frame();
    h.part = -1;
    c->ColliHitMsg(&h);
    h = {};
    h.player = 2;
    c->ColliHitMsg(&h);
    h = {};
    h.kind = HITMSG_BODY;
    c->ColliHitMsg(&h);
    EXPECT_EQ(c->m_HitCount, 0);
    EXPECT_EQ(c->m_ShakeRequest, 0);
    c->Message(CONTAINER_MSG_SHAKE, 0);
    frame();
    EXPECT_EQ(c->m_HitCount, 0) << "shaken without a count";
    EXPECT_EQ(c->m_Shaking, 1);
    EXPECT_EQ(c->m_MotionCtrl.m_MotionID[1][1], CONTAINER_LOCK_SHAKE_ENTRY);
    // The shake motion ends at frame 5, so six more frames are enough for the shaking flag to
    // drop.
    frame(6);
    EXPECT_EQ(c->m_Shaking, 0) << "the shake motion has ended";
    c->Message(CONTAINER_MSG_OPEN, 0);
    frame(2);
    EXPECT_EQ(c->GetState(), CONTAINER_STATE_OPEN) << "message 2 opens an unshot container";
    EXPECT_EQ(branchKey(), CONTAINER_KEY_OPEN);
    c->Message(CONTAINER_MSG_HIT_OFF, 0);
    EXPECT_EQ(c->disabled, 1);
}

TEST_F(ContainerTest, AnotherStartingStateNeverChangesNorWritesTheKeyYetCountsHits)
{
    // State 5 is neither the starting nor the shut state, so the container never moves on. The
    // first five hits are counted; the sixth gives the player a hit message and plays the burst
    // but leaves the count at 5.
    CCONTAINER_ST2BRANCH* c = make(5);
    evt_->main.vars[BRANCH_KEY_VAR] = 7;
    for (int i = 0; i < 6; i++)
        shootLock(c);
    frame(3);
    EXPECT_EQ(c->GetState(), 5);
    EXPECT_EQ(branchKey(), 7);
    EXPECT_EQ(c->m_HitCount, 5);
    EXPECT_EQ(hits(0), 6);
    EXPECT_EQ(c->m_MotionCtrl.m_Motion[0], nullptr) << "no opening motion";
    EXPECT_EQ(trunkNo(c->Trunk()), CONTAINER_EFFECT) << "the burst still plays";
}

TEST_F(ContainerTest, TheLockSitsAtItsOffsetAndFollowsTheContainerWhilePaused)
{
    EXPECT_EQ(CCONTAINER_ST2BRANCH::LockTurn(0), 5349);
    EXPECT_EQ(CCONTAINER_ST2BRANCH::LockTurn(1), 23069);
    EXPECT_EQ(CCONTAINER_ST2BRANCH::LockTurn(2), 2457);
    SArticleCreateParam p = record(ARTICLE_TYPE_CONTAINER_ST2BRANCH, 0, KfVectorPoint(10, 2, -5), 60, 1);
    p.rot[1] = 0x4000;
    CCONTAINER_ST2BRANCH* c = create<CCONTAINER_ST2BRANCH>(p);
    // A quarter turn about y takes the offset (3.403, 5.574, 24.903) to
    // (24.903, 5.574, -3.403).
    EXPECT_NEAR(c->m_LockPosition.x, 10.0f + 24.903f, 1e-3f);
    EXPECT_NEAR(c->m_LockPosition.y, 2.0f + 5.574f, 1e-3f);
    EXPECT_NEAR(c->m_LockPosition.z, -5.0f - 3.403f, 1e-3f);
    // The lock's own turn in X, Y, Z order by 5349, 23069 and 2457.
    KfMatrixNNGL expect;
    // Builds the expected turn in the order container first, then the lock's own angles. Swapping
    // the two calls would give another matrix, since turns about different axes do not commute.
    KfUnitMatrix(&expect);
    KfRotateMatrixY(&expect, &expect, 0x4000);
    KfRotateMatrixXYZ(&expect, &expect, 5349, 23069, 2457);
    for (int i = 0; i < 12; i++)
        EXPECT_NEAR(c->m_LockMatrix.m[i], expect.m[i], 1e-4f) << i;
    // The effect matrix carries the lock's turn scaled by 0.4, so its first value is 0.4 times the
    // expected one.
    EXPECT_NEAR(c->m_EffectMatrix.m[0], expect.m[0] * 0.4f, 1e-4f);
    // Starts a motion in slot 1 so that there is something for the pause to hold still.
    c->Message(CONTAINER_MSG_SHAKE, 0);
    frame(2);
    const float frame1 = c->m_MotionCtrl.m_Frame[1];
    g_CPauseMgr.levels[g_CPauseMgr.depth] = 1;
    // Moving the container while paused must still carry the lock's capsule along, here to x 20 +
    // 24.903 = 44.903, though the motion frame and the state stay put.
    c->m_Position.x = 20.0f;
    frame(3);
    EXPECT_NEAR(c->m_LockCapsule.start.x, 20.0f + 24.903f, 1e-3f) << "the capsule follows";
    EXPECT_FLOAT_EQ(c->m_MotionCtrl.m_Frame[1], frame1) << "no motion advances";
    EXPECT_EQ(c->GetState(), CONTAINER_STATE_SHUT);
    g_CPauseMgr.Init();
}

TEST_F(ContainerTest, TheWallQuadsStopALineEveryFrame)
{
    CBgColliMgr* bg = new_BgColliMgr(host_.root);
    ASSERT_NE(bg, nullptr);
    make();
    for (int f = 0; f < 3; f++) {
        // The task phases are run one by one because the line has to be tested after the pre phase
        // and before the main phase. Three rounds show that the walls are there in each frame, not
        // just the first.
        host_.tasks.ExecPre();
        // The first quad spans x -12 to 1 and y -11.5 to 13.5 in the plane z 0.
        IzCollisionLine l = {KfVectorPoint(-5.0f, 0.0f, 50.0f), KfVectorDirection(0, 0, -100.0f)};
        EXPECT_EQ(CBgColliMgr::CheckCollision(&l, 0, eColOrder(1), 0), 1) << "frame " << f;
        // Same line at x 5, beyond the quad's edge at x 1. It shows that the hit above comes from
        // the wall and not from something that stops every line.
        IzCollisionLine miss = {KfVectorPoint(5.0f, 0.0f, 50.0f), KfVectorDirection(0, 0, -100.0f)};
        EXPECT_EQ(CBgColliMgr::CheckCollision(&miss, 0, eColOrder(1), 0), 0) << "frame " << f;
        host_.tasks.ExecMain();
        host_.tasks.ExecPost();
        host_.tasks.ExecCleanUp();
    }
}

// ---------------------------------------------------------------------------
// Placed objects and the monitor

TEST_F(TrigTest, InstallEntersEveryTypeCode)
{
    // Each class has its own instance of the creator template, so comparing the function pointers
    // also catches two type codes that were swapped.
    const struct {
        int type;
        ArticleCreateFunc creator;
    } rows[] = {
        {ARTICLE_TYPE_TRIGOBJ01, &ArticleCreateOf<CTRIGOBJ01>},
        {ARTICLE_TYPE_ACRTRIGGER01, &ArticleCreateOf<CACRTRIGGER01>},
        {ARTICLE_TYPE_HANDLE01, &ArticleCreateOf<CHANDLE01>},
        {ARTICLE_TYPE_LEVER01, &ArticleCreateOf<CLEVER01>},
        {ARTICLE_TYPE_PAT01, &ArticleCreateOf<CPAT01>},
        {ARTICLE_TYPE_CONTAINER_ST2BRANCH, &ArticleCreateOf<CCONTAINER_ST2BRANCH>},
        {ARTICLE_TYPE_PUT01, &ArticleCreateOf<CPUT01>},
        {ARTICLE_TYPE_PRIMITIVEPUT, &ArticleCreateOf<CPRIMITIVEPUT>},
        {ARTICLE_TYPE_MONITOR00, &ArticleCreateOf<CMONITOR00>},
        {ARTICLE_TYPE_POSTER01, &ArticleCreateOf<CPOSTER01>},
    };
    for (const auto& r : rows)
        EXPECT_EQ(ArticleMgr_GetTypeCreator(r.type), r.creator) << r.type;
    EXPECT_EQ(ArticleMgr_GetTypeCreator(ARTICLE_TYPE_ITEM00), &ArticleCreateOf<CITEM00>) << "left as it was";
}

TEST_F(TrigTest, MonitorPictureRunsOffScreenAndStopsWhilePaused)
{
    CMONITOR00* m = create<CMONITOR00>(record(ARTICLE_TYPE_MONITOR00, 0));
    ASSERT_NE(m->m_Package, nullptr) << "bank 241's package";
    ASSERT_NE(m->m_Trunk[0], nullptr);
    ASSERT_NE(m->m_Trunk[1], nullptr);
    // These are the positions of the two trunks in the package, 0 and 1, not the option values 100
    // and 101 that the fixture writes into them.
    EXPECT_EQ(m->m_Trunk[0]->trunkNo, 0u);
    EXPECT_EQ(m->m_Trunk[1]->trunkNo, 1u);
    EXPECT_EQ(m->m_Layer[0], MONITOR_LAYER);
    EXPECT_EQ(m->m_TexWidth, 512);
    EXPECT_FLOAT_EQ(m->m_Aspect, 4.0f / 3.0f);
    // Frames without drawing: the picture runs.
    auto time = [](AckTrunk* t) { return branchTime(t); };
    // One frame runs before the start time is read. Four more must then add exactly 4 to it, in
    // both trunks.
    host_.tasks.ExecPre();
    host_.tasks.ExecMain();
    host_.tasks.ExecPost();
    const float t0 = time(m->m_Trunk[0]);
    for (int i = 0; i < 4; i++) {
        host_.tasks.ExecPre();
        host_.tasks.ExecMain();
        host_.tasks.ExecPost();
    }
    EXPECT_FLOAT_EQ(time(m->m_Trunk[0]), t0 + 4.0f);
    EXPECT_FLOAT_EQ(time(m->m_Trunk[1]), t0 + 4.0f);
    g_CPauseMgr.levels[g_CPauseMgr.depth] = 1;
    // Three paused frames add nothing: the time stays at the start plus 4 and does not become plus
    // 7.
    frame(3);
    EXPECT_FLOAT_EQ(time(m->m_Trunk[0]), t0 + 4.0f) << "stopped while paused";
    g_CPauseMgr.Init();
}

}  // namespace
