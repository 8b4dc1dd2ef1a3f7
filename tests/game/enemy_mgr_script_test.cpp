// The enemy manager's script interface: kills, releases, push-down ends,
// cross-fades, counts and positions, the boss's creation point, the event
// script's enemy commands, and the start-up install.
#include <gtest/gtest.h>

#include "game/app/evt_cmd2.h"
#include "tests/game/enemy_mgr_fixture.h"
#include "tests/game/evt_fixture.h"

namespace {

using namespace enemymgrtest;

class EnemyScriptTest : public EnemyMgrTest {};

TEST_F(EnemyScriptTest, KillsByIdAllAndOffScreenClearTheReferencesFirst) {
    ZakoEnemy* a = zako(1, pt(0, 0, -30));
    // Slot 300 lies far beyond the first free one, so the kill has to walk past empty slots to
    // find it.
    ZakoEnemy* b = zako(1, pt(0, 0, -30), 300);
    ZakoEnemy* c = zako(2, pt(0, 0, -30));
    ZakoEnemy* d = zako(-1, pt(0, 0, -30));
    // The grab and throw records point at the two enemies about to be killed, to show that the
    // kill drops them at once and does not wait for cleanUp().
    mgr_->m_bGrab = 1;
    mgr_->m_pGrabEnemy = a;
    mgr_->m_bThrow = 1;
    mgr_->m_pThrowEnemy = b;

    EXPECT_EQ(EnemyMgr_KillZakoFromID(7), 0);
    // Two enemies die but the answer is 1: it says whether something was killed, not how many.
    EXPECT_EQ(EnemyMgr_KillZakoFromID(1), 1);
    EXPECT_TRUE(a->IsKilled());
    EXPECT_TRUE(b->IsKilled());
    EXPECT_FALSE(c->IsKilled());
    EXPECT_FALSE(d->IsKilled());
    EXPECT_EQ(mgr_->m_bGrab, 0);
    EXPECT_EQ(mgr_->m_pGrabEnemy, nullptr);
    EXPECT_EQ(mgr_->m_bThrow, 0);
    EXPECT_EQ(mgr_->m_pThrowEnemy, nullptr);

    EXPECT_EQ(EnemyMgr_KillZakoFromID(-1), 1) << "-1 is an id like any other";
    EXPECT_TRUE(d->IsKilled());
    EXPECT_FALSE(c->IsKilled());
    // Killed enemies stay in their slots until they are deleted here; only then do slots 0 and 300
    // read null.
    cleanUp();
    EXPECT_EQ(mgr_->m_pEnemy[0], nullptr);
    EXPECT_EQ(mgr_->m_pEnemy[300], nullptr);

    // Off screen only.
    ZakoEnemy* seen = zako(3, pt(0, 0, -30));
    ZakoEnemy* behind = zako(3, pt(0, 0, 30));
    // The screen test of this enemy kind answers from onScreen, so this flag decides and not the
    // position behind the camera.
    behind->onScreen = 0;
    c->onScreen = 0;
    EXPECT_EQ(EnemyMgr_KillZakoBackFromID(4), 0);
    // Both conditions must hold: seen has the id but is on screen, and c is off screen but has id
    // 2, so only behind dies.
    EXPECT_EQ(EnemyMgr_KillZakoBackFromID(3), 1);
    EXPECT_TRUE(behind->IsKilled());
    EXPECT_FALSE(seen->IsKilled());
    EXPECT_FALSE(c->IsKilled());
    cleanUp();
    // Without an id the screen test alone decides, so c goes now and seen stays.
    EXPECT_EQ(EnemyMgr_KillZakoBackAll(), 1);
    EXPECT_TRUE(c->IsKilled());
    EXPECT_FALSE(seen->IsKilled());
    cleanUp();
    EXPECT_EQ(EnemyMgr_KillZakoAll(), 1);
    EXPECT_TRUE(seen->IsKilled());
    cleanUp();
    EXPECT_EQ(EnemyMgr_KillZakoAll(), 0);
}

TEST_F(EnemyScriptTest, ReleaseCatchedFreesHoldersAndId164AndTheBoss) {
    ZakoEnemy* holder = zako(1, pt(0, 0, -30));
    ZakoEnemy* tagged = zako(164, pt(0, 0, -30));
    ZakoEnemy* other = zako(2, pt(0, 0, -30));
    TestBoss* b = boss(9);
    // Three cases in the slots: caught and jumping, jumping with id 164 but not caught, and merely
    // jumping. Only the last must be left alone.
    holder->m_bCatch = holder->m_bJump = 1;
    tagged->m_bJump = 1;
    other->m_bJump = 1;
    b->m_bCatch = b->m_bJump = 1;
    mgr_->m_bGrab = 1;
    mgr_->m_pGrabEnemy = holder;
    EnemyMgr_ReleaseCatched();
    EXPECT_EQ(holder->m_bCatch, 0);
    EXPECT_EQ(holder->m_bJump, 0);
    EXPECT_EQ(holder->releaseMsgs, 1);
    EXPECT_EQ(tagged->m_bJump, 0);
    EXPECT_EQ(tagged->releaseMsgs, 1);
    EXPECT_EQ(other->m_bJump, 1);
    EXPECT_EQ(other->releaseMsgs, 0);
    EXPECT_EQ(mgr_->m_bGrab, 0);
    EXPECT_EQ(mgr_->m_pGrabEnemy, nullptr);
    // The boss has its own slot outside m_pEnemy, so its release is checked separately.
    EXPECT_EQ(b->m_bCatch, 0);
    EXPECT_EQ(b->m_bJump, 0);
    EXPECT_EQ(b->releaseMsgs, 1);
}

TEST_F(EnemyScriptTest, PushDownEndTurnsPushDownsIntoAttacksUnlessLocked) {
    ZakoEnemy* a = zako(1, pt(0, 0, -30));
    ZakoEnemy* idle = zako(1, pt(0, 0, -30));
    a->m_bPushDown = 1;
    // Ending a push-down clears m_bPushDown, sets m_bPushDownAttack and passes the argument to
    // PushDownCancelMsg. Enemies that are not pushing get no message.
    EXPECT_EQ(EnemyMgr_PushDownEnd(1), 1) << "no boss pushing: the argument";
    EXPECT_EQ(a->m_bPushDown, 0);
    EXPECT_EQ(a->m_bPushDownAttack, 1);
    EXPECT_EQ(a->pushDownCancels, std::vector<unsigned>{1});
    EXPECT_TRUE(idle->pushDownCancels.empty());

    a->m_bPushDownAttack = 0;
    a->m_bPushDown = 1;
    // With the lock set a push-down still ends, but it does not become an attack. The boss is
    // pushing too, so its 42 replaces the argument as the answer.
    mgr_->m_bPushDownAttackLock = 1;
    TestBoss* b = boss(9);
    b->m_bPushDown = 1;
    b->pushDownAnswer = 42;
    EXPECT_EQ(EnemyMgr_PushDownEnd(1), 42) << "the boss's answer";
    EXPECT_EQ(a->m_bPushDownAttack, 0);
    EXPECT_EQ(b->m_bPushDownAttack, 0);
    EXPECT_EQ(b->m_bPushDown, 0);

    // The player manager's attack start goes through the same end.
    mgr_->m_bPushDownAttackLock = 0;
    a->m_bPushDown = 1;
    // The locked pass left m_bPushDownAttack at 0, so the 1 below can only come from this call.
    players_->PushDownAttackPlayer(2);
    EXPECT_EQ(a->m_bPushDownAttack, 1);
}

TEST_F(EnemyScriptTest, CrossFadeKillsWhatExistedAtItsStart) {
    ZakoEnemy* old = zako(1, pt(0, 0, -30));
    TestBoss* oldBoss = boss(9);
    // The start clears m_bNewScene on everything alive, while enemies made later begin with 1. The
    // finish kills whatever still has 0, so start, creation and finish must come in this order.
    EnemyMgr_StartCrossFade();
    EXPECT_EQ(old->m_bNewScene, 0);
    ZakoEnemy* made = zako(1, pt(0, 0, -30));
    EXPECT_EQ(made->m_bNewScene, 1);
    mgr_->m_bGrab = 1;
    mgr_->m_pGrabEnemy = old;
    EnemyMgr_FinishCrossFade();
    EXPECT_TRUE(old->IsKilled());
    EXPECT_TRUE(oldBoss->IsKilled());
    EXPECT_FALSE(made->IsKilled());
    EXPECT_EQ(mgr_->m_pGrabEnemy, old) << "the end kills without clearing the references";
    // The deletion empties the boss slot and the grab record, which the kill alone had left
    // pointing at a killed enemy.
    cleanUp();
    EXPECT_EQ(mgr_->m_pBoss, nullptr);
    EXPECT_EQ(mgr_->m_pGrabEnemy, nullptr) << "the destructor clears the grab record";
}

TEST_F(EnemyScriptTest, CountsWithAndWithoutTheManager) {
    ZakoEnemy* a = zako(1, pt(0, 0, -30));
    ZakoEnemy* dead = zako(1, pt(0, 0, -30));
    TestBoss* b = boss(9);
    // Flags are spread over a living enemy, one at 0 hit points and a boss at 0, so that each
    // count shows whom it takes in.
    dead->m_fHp = 0.0f;
    a->m_bAttack = dead->m_bAttack = 1;
    dead->m_bJump = 1;
    dead->m_bPushDown = a->m_bPushDown = 1;
    dead->m_bPushDownAttack = 1;
    b->m_fHp = 0.0f;
    b->m_bPushDown = b->m_bPushDownAttack = b->m_bCatch = 1;
    b->m_iMode = ENEMY_MODE_LYNCH;
    a->m_iMode = ENEMY_MODE_LYNCH;
    // Attack and jump counts ignore hit points: the dead enemy is one of the two attackers and the
    // only jumper.
    EXPECT_EQ(EnemyMgr_GetNumAttack(), 2);
    EXPECT_EQ(EnemyMgr_GetNumJump(), 1);
    EXPECT_EQ(EnemyMgr_GetNumCatched(), 1);
    EXPECT_EQ(EnemyMgr_GetNumPushDown(), 2) << "the living one and the boss at 0 hit points";
    EXPECT_EQ(EnemyMgr_GetNumPushDownAttack(), 1);
    EXPECT_EQ(EnemyMgr_GetNumLynch(), 1) << "the boss is not counted";
    // Only a has hit points left, so neither the dead enemy nor the boss at 0 is active.
    EXPECT_EQ(EnemyMgr_GetNumActive(), 1);
    EXPECT_EQ(EnemyMgr_IsPressure(), 1);

    // With argument 0 the boss is left out and a at z -30 gives 30. With argument 1 the boss
    // counts as well, so moving it to z -10 gives 10.
    EXPECT_NEAR(EnemyMgr_GetDistanceNearestZako(0), 30.0f, 1e-4);
    b->m_Pos = pt(0, 0, -10);
    EXPECT_NEAR(EnemyMgr_GetDistanceNearestZako(1), 10.0f, 1e-4) << "the boss whatever its hit points";
    a->m_fHp = 0.0f;
    // 1.0e8 is the answer when no enemy qualifies, so a caller comparing distances sees it as very
    // far away.
    EXPECT_EQ(EnemyMgr_GetDistanceNearestZako(0), 1.0e8f);

    // The enemies are child tasks of the manager, so a, dead and b must not be used after this
    // line.
    delete mgr_;
    mgr_ = nullptr;
    for (int n : {EnemyMgr_GetNumAttack(), EnemyMgr_GetNumCatched(), EnemyMgr_GetNumJump(),
                  EnemyMgr_GetNumPushDown(), EnemyMgr_GetNumPushDownAttack()}) {
        // These five counts answer -1 without a manager, which differs from a true count of 0. The
        // lynch count below answers 0 instead, so it cannot be told apart.
        EXPECT_EQ(n, -1);
    }
    EXPECT_EQ(EnemyMgr_GetNumLynch(), 0);
    EXPECT_EQ(EnemyMgr_GetDistanceNearestZako(1), 1.0e8f);
    KfVectorNNGL v = pt(5, 5, 5);
    EXPECT_EQ(EnemyMgr_GetPushDownFirstEnemyPosition(&v), 0);
    EXPECT_EQ(EnemyMgr_KillZakoAll(), 0);
    EXPECT_EQ(EnemyMgr_DeleteVizovezoAll(), 0);
    EXPECT_EQ(EnemyMgr_ChangeStateAll(1, 0), 0);
    EXPECT_EQ(EnemyMgr_PushDownEnd(1), 0);
    EXPECT_EQ(EnemyMgr_IsPressure(), 0);
}

TEST_F(EnemyScriptTest, CameraQueriesCountPresentAndLivingEnemiesAndTheBoss) {
    EXPECT_EQ(EnemyMgr_GetCamPresentCount(), 0);
    EXPECT_EQ(EnemyMgr_IsBossPresent(), 0);
    ZakoEnemy* a = zako(1, pt(0, 0, -30));
    ZakoEnemy* waiting = zako(1, pt(0, 0, -12));
    ZakoEnemy* dead = zako(1, pt(0, 0, -5));
    // An enemy with m_bBeforeShutter set is left out of the present count until m_bShutterCamCount
    // is set too. That is why the count is 2 here, the dead one included, and 3 later.
    waiting->m_bBeforeShutter = 1;
    dead->m_fHp = 0.0f;
    EXPECT_EQ(EnemyMgr_GetCamPresentCount(), 2);
    EXPECT_EQ(EnemyMgr_GetCamLiveCount(), 1);
    waiting->m_bShutterCamCount = 1;
    EXPECT_EQ(EnemyMgr_GetCamPresentCount(), 3);
    TestBoss* b = boss(9, pt(0, 0, -20));
    EXPECT_EQ(EnemyMgr_IsBossPresent(), 1);
    EXPECT_EQ(EnemyMgr_IsBossAlive(), 1);
    const KfVectorNNGL eye = pt(0, 0, 0);
    // Candidates are a at 30, waiting at 12 and the boss at 20, so waiting wins; the dead one at 5
    // would otherwise be nearest.
    EXPECT_NEAR(EnemyMgr_GetNearestEnemyDistance(&eye), 12.0f, 1e-4) << "the dead one is not counted";
    b->m_Pos = pt(0, 0, -8);
    EXPECT_NEAR(EnemyMgr_GetNearestEnemyDistance(&eye), 8.0f, 1e-4);
    // At 0 hit points the boss drops out of the search although it stands at 8, and the answer
    // goes back to 12.
    b->m_fHp = 0.0f;
    EXPECT_EQ(EnemyMgr_IsBossAlive(), 0);
    EXPECT_NEAR(EnemyMgr_GetNearestEnemyDistance(&eye), 12.0f, 1e-4);
    (void)a;
}

TEST_F(EnemyScriptTest, ThrowingEnemyNodesSwapHandsWhenMirroredAndNeedTheThrowFlag) {
    ZakoEnemy* t = zako(1, pt(1, 0, -30));
    // Starts away from zero to show that a failed query writes the zero vector instead of leaving
    // the caller's value.
    KfVectorNNGL v = pt(5, 5, 5);
    EXPECT_EQ(EnemyMgr_HasThrowingEnemy(), 0);
    EXPECT_EQ(EnemyMgr_GetThrowingEnemyNodeCenter(&v, 27, 4.0f), 0);
    EXPECT_TRUE(near3(v, 0, 0, 0));
    mgr_->m_bThrow = 1;
    mgr_->m_pThrowEnemy = t;
    EXPECT_EQ(EnemyMgr_HasThrowingEnemy(), 1);
    ASSERT_EQ(EnemyMgr_GetThrowingEnemyNodeCenter(&v, 27, 4.0f), 1);
    // The fixture adds the frame to x and the node number to y: 1 + 4 = 5 and 0 + 27 = 27. Node 31
    // below keeps x at 1, so the frame is not used for it.
    EXPECT_TRUE(near3(v, 5, 27, -30)) << "node 27 at frame 4";
    ASSERT_EQ(EnemyMgr_GetThrowingEnemyNodeCenter(&v, 31, 4.0f), 1);
    EXPECT_TRUE(near3(v, 1, 31, -30)) << "node 31 from the current pose";
    // Mirroring swaps nodes 27 and 38 both ways: asking for 27 reads height 38, and asking for 38
    // at frame 2 reads height 27 with x 1 + 2 = 3.
    t->m_bMirror = 1;
    ASSERT_EQ(EnemyMgr_GetThrowingEnemyNodeCenter(&v, 27, 4.0f), 1);
    EXPECT_TRUE(near3(v, 5, 38, -30));
    ASSERT_EQ(EnemyMgr_GetThrowingEnemyNodeCenter(&v, 38, 2.0f), 1);
    EXPECT_TRUE(near3(v, 3, 27, -30));
    EXPECT_EQ(EnemyMgr_GetThrowingEnemyFrameNo(), 0.0f) << "no motion";
    // Vanishing drops the throw record at once, before the enemy is deleted.
    t->Vanish();
    EXPECT_EQ(mgr_->m_bThrow, 0);
    EXPECT_EQ(mgr_->m_pThrowEnemy, nullptr);
    cleanUp();
}

TEST_F(EnemyScriptTest, PushDownFirstEnemyPositionByNodeOrPosition) {
    ZakoEnemy* later = zako(1, pt(9, 0, -30));
    ZakoEnemy* dead = zako(1, pt(8, 0, -30));
    // The wanted enemy sits in slot 400, behind one with order 1 and a dead one that also has
    // order 0. Neither slot order nor a dead pusher may decide the answer.
    ZakoEnemy* first = zako(1, pt(7, 0, -30), 400);
    later->m_bPushDown = 1;
    later->m_iPushDownOrder = 1;
    dead->m_bPushDown = 1;
    dead->m_iPushDownOrder = 0;
    dead->m_fHp = 0.0f;
    first->m_bPushDown = 1;
    first->m_iPushDownOrder = 0;
    // zako() sets this flag, so it is cleared here to make the position come from node 29, 29
    // units up in the fixture.
    first->m_bCenterIsPos = 0;
    KfVectorNNGL v;
    ASSERT_EQ(EnemyMgr_GetPushDownFirstEnemyPosition(&v), 1);
    EXPECT_TRUE(near3(v, 7, 29, -30)) << "node 29";
    first->m_bCenterIsPos = 1;
    ASSERT_EQ(EnemyMgr_GetPushDownFirstEnemyPosition(&v), 1);
    EXPECT_TRUE(near3(v, 7, 0, -30));
    first->m_bPushDown = 0;
    // The enemy with order 1 is still pushing, yet the answer is 0: the search wants order 0 and
    // does not fall back to the next in line.
    EXPECT_EQ(EnemyMgr_GetPushDownFirstEnemyPosition(&v), 0);
}

TEST_F(EnemyScriptTest, StateRequestsAtLevelFourAndSixForTheBoss) {
    ZakoEnemy* a = zako(1, pt(0, 0, -30));
    ZakoEnemy* other = zako(2, pt(0, 0, -30));
    TestBoss* b = boss(1);
    // The id is shared by an ordinary enemy and the boss, and one call reaches both, each at its
    // own level. The enemy with id 2 keeps level 0.
    EXPECT_EQ(EnemyMgr_ChangeStateAll(1, ST1BOSS_AREA01), 1);
    EXPECT_EQ(a->m_iNextState, ST1BOSS_AREA01);
    EXPECT_EQ(a->m_iStateLevel, STATE_LEVEL_MGR_ENEMY);
    EXPECT_EQ(b->m_iStateLevel, STATE_LEVEL_MGR_BOSS);
    EXPECT_EQ(other->m_iStateLevel, 0);
    a->m_fHp = 0.0f;
    b->m_fHp = 0.0f;
    EXPECT_EQ(EnemyMgr_ChangeStateAll(1, ST1BOSS_WAIT), 0) << "the dead refuse low levels";
}

TEST_F(EnemyScriptTest, BossCreationGoesThroughOneCreationPoint) {
    SEnemyCreateParam p = enemyRecord(9, pt(0, 0, -40), ENEMY_MGR_BOSS_TYPE);
    // The type is right but no factory is installed, so nothing is made and the slot stays null.
    EXPECT_EQ(EnemyMgr_CreateBoss(&p), 0) << "no boss kind yet";
    EXPECT_EQ(mgr_->m_pBoss, nullptr);

    EnemyMgr_SetBossFactory([](MlTask* parent, SEnemyCreateParam* param, CEnemyBase** slot) -> CEnemyBase* {
        // The test's boss does not fill the slot itself; it remembers the address and empties it
        // in its destructor.
        return new TestBoss(parent, param, slot);
    });
    p.type = 34;
    EXPECT_EQ(EnemyMgr_CreateBoss(&p), 0) << "only type 33";
    p.type = ENEMY_MGR_BOSS_TYPE;
    EXPECT_EQ(EnemyMgr_CreateBoss(&p), 1);
    CEnemyBase* first = mgr_->m_pBoss;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetParent(), mgr_);
    // The slot is still filled, so the call is refused and the first boss stays in place.
    EXPECT_EQ(EnemyMgr_CreateBoss(&p), 0) << "a second boss is refused";
    EXPECT_EQ(mgr_->m_pBoss, first);

    EXPECT_EQ(EnemyMgr_CreateZako(&p), 0);
    EXPECT_EQ(EnemyMgr_BossVanish(), 1);
    cleanUp();
    EXPECT_EQ(mgr_->m_pBoss, nullptr);
}

TEST_F(EnemyScriptTest, ScriptCommandsReachTheManager) {
    EnemyMgr_SetBossFactory([](MlTask* parent, SEnemyCreateParam* param, CEnemyBase** slot) -> CEnemyBase* {
        return new TestBoss(parent, param, slot);
    });
    ZakoEnemy* a = zako(4, pt(0, 0, -30));
    ZakoEnemy* b = zako(6, pt(0, 0, 30));
    ZakoEnemy* c = zako(8, pt(0, 0, -30));
    // Command 78 kills by id only when the enemy is off screen, so b needs this to die.
    b->onScreen = 0;
    // Without this entry the enemy would refuse the walk mode asked for by command 80.
    a->accept = {ENEMY_MODE_WALK};
    sound_.seSlotInUse[1] = 0;

    EvtScript s;
    s.Cmd(76, {0, 3, 1, 0, 0, 1.0f, 2.0f, 3.0f});           // ENEMYCREATE: nothing made
    s.Cmd(79, {4, ST1BOSS_AREA03});                          // ENEMYMESSAGE
    s.Cmd(80, {4, ENEMY_MODE_WALK});                         // ENEMYMODECHANGE
    s.Cmd(81, {4, 12, 34});                                  // ENEMYEVTMESSAGE
    // The boss is made before command 83 destroys it, so one script covers both ends of its life.
    s.Cmd(82, {9, ENEMY_MGR_BOSS_TYPE, 0, 0.0f, 0.0f, -60.0f, 0.0f, 0.0f, 0.0f});  // BOSSCREATE
    s.Cmd(84, {1, 20});                                      // SETTAIGUNSE
    s.Cmd(122, {5, 70, 0, 1});                               // SETENEMYVODOZUVI
    s.Cmd(127, {313, 1.5f});                                 // SETTEXTURELODBIAS
    s.Cmd(78, {6});                                          // ENEMYDESTROYBACK
    s.Cmd(77, {8});                                          // ENEMYDESTROY
    s.Cmd(83, {});                                           // BOSSDESTROY
    s.Cmd(0, {});
    EvtRig rig;
    rig.Start(s);
    // One frame runs the whole list, so the results below are the state after the last command.
    rig.Frame();

    // a, b and c hold slots 0 to 2, so slot 3 is where a new enemy would have gone.
    EXPECT_EQ(mgr_->m_pEnemy[3], nullptr) << "ENEMYCREATE makes nothing";
    EXPECT_EQ(a->m_iNextState, ST1BOSS_AREA03);
    EXPECT_EQ(a->m_iMode, ENEMY_MODE_WALK);
    // The script gives two values after the id, and the message's third value arrives as -1.
    EXPECT_EQ(a->messages, (std::vector<std::vector<int>>{{12, 34, -1}}));
    EXPECT_TRUE(c->messages.empty());
    // The killed boss stays in its slot until cleanUp(), so both its creation and its end can be
    // checked here.
    ASSERT_NE(mgr_->m_pBoss, nullptr);
    EXPECT_TRUE(mgr_->m_pBoss->IsKilled()) << "BOSSDESTROY";
    EXPECT_EQ(mgr_->m_iTaigunChannel, 1);
    EXPECT_EQ(mgr_->m_fTaigunTime, 20.0f);
    EXPECT_NE(mgr_->m_pVizovezo[5], nullptr);
    AckDataInst* data = nullptr;
    AckMomServer* mom = nullptr;
    AckLightServer* light = nullptr;
    // Slot 5 was filled by command 122, but a filled slot is not enough: the query still answers 0
    // when there is no effect data.
    EXPECT_EQ(EvtCmd2LinksGet().enemyEffectPackage(5, &data, &mom, &light), 0) << "no effect data in it";
    EXPECT_EQ(EvtCmd2LinksGet().enemyEffectPackage(39, &data, &mom, &light), 0);
    EXPECT_EQ(mgr_->m_fTexLODBias, 1.5f);
    EXPECT_TRUE(b->IsKilled());
    EXPECT_TRUE(c->IsKilled());
    EXPECT_FALSE(a->IsKilled());
    cleanUp();
}

TEST_F(EnemyScriptTest, TheInterpretersSceneClearAndHoldReachTheManager) {
    // No enemy has been made in this test, so the 1 speaks of the manager and not of enemies in
    // its slots.
    EXPECT_EQ(EvtLinksGet().enemyExists(), 1);
    // The interpreter's scene clear and hold reach the manager's flags.
    mgr_->m_bShutterMove = 0;
    EvtLinksGet().enemySetSceneReset();
    EXPECT_EQ(mgr_->m_bShutterMove, 1);
    EvtLinksGet().enemySetScriptHold(1);
    EXPECT_EQ(mgr_->m_bPushDownAttackLock, 1);
}

}  // namespace
