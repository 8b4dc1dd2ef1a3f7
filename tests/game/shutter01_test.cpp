// Shutters without a display: the idle loop of state 8, the closing effect
// started once, the side test of the shutter line, and kind 34 removing the
// enemies caught on the wrong side when it has closed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/enemies/enemy_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "tests/game/door01_fixture.h"
#include "tests/game/enemy_mgr_fixture.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

using namespace doortest;

// Adds a shutter factory and an accessor for the effect trunk to the door fixture. The tests step
// s->Main() by hand, so each call stands for one frame of that shutter alone.
class ShutterTest : public DoorBankTest {
protected:
    CSHUTTER01* shutter(int kind, int state, KfVectorNNGL at = KfVectorPoint(0, 0, 0), int rotY = 0)
    {
        // Only position and the y rotation differ from the door tests' record, and a default call
        // stands at the origin unturned, with its line along x at z 0.
        SArticleCreateParam p = doorRecord(ARTICLE_TYPE_SHUTTER01, kind, state);
        p.pos[0] = at.x;
        p.pos[1] = at.y;
        p.pos[2] = at.z;
        p.rot[1] = rotY;
        return w_->create<CSHUTTER01>(p);
    }
    // The count is checked before the slot is read, so null means that no effect has been started
    // yet.
    static AckTrunk* trunk(CDOOR01* d) { return d->m_Vodozuvi.m_Num > 0 ? d->m_Vodozuvi.m_Trunk[0] : nullptr; }

};

TEST_F(ShutterTest, Kind33IdlesInItsLoopUntilMessage3StartsTheClosingAndEffect1AtFrame38)
{
    CSHUTTER01* s = shutter(33, DOOR_STATE_IDLE);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_EffectStarted, 0);
    EXPECT_EQ(s->m_MotionCtrl.m_MotionID[0][0], 285);
    EXPECT_EQ(s->m_MotionCtrl.m_MotionID[0][1], 25);
    // The loop flag is 0 although the frame goes round below, so the flag does not tell whether
    // the idle motion repeats.
    EXPECT_EQ(s->m_MotionCtrl.m_Loop[0], 0);
    EXPECT_FLOAT_EQ(s->GetFrame(), 0.0f);
    // 285/25 runs 0 to 20: the frame reaches 20, then goes back to the start.
    std::vector<float> frames;
    // frames[i] is the frame after call i + 1: the 20th call gives 20, the 21st gives 0 and the
    // 23rd gives 2. Going back takes a call of its own, so one round is 21 calls.
    for (int i = 0; i < 23; i++) {
        s->Main();
        frames.push_back(s->GetFrame());
    }
    EXPECT_FLOAT_EQ(frames[19], 20.0f);
    EXPECT_FLOAT_EQ(frames[20], 0.0f);
    EXPECT_FLOAT_EQ(frames[22], 2.0f);
    EXPECT_EQ(s->GetState(), DOOR_STATE_IDLE);
    EXPECT_EQ(trunk(s), nullptr);

    // The message arrives at idle frame 2, and the closing motion still begins at frame 0.
    s->Message(DOOR_MSG_CLOSE, 0);
    EXPECT_EQ(s->GetState(), DOOR_STATE_CLOSING);
    EXPECT_EQ(s->m_MotionCtrl.m_MotionID[0][1], 31);
    EXPECT_FLOAT_EQ(s->GetFrame(), 0.0f);
    // The closing frame equals the number of calls, so these 37 calls end at frame 37 and the
    // single call after the loop is the one that reaches 38.
    for (int f = 1; f < 38; f++) {
        s->Main();
        ASSERT_EQ(trunk(s), nullptr) << f;
    }
    s->Main();
    EXPECT_FLOAT_EQ(s->GetFrame(), 38.0f);
    ASSERT_NE(trunk(s), nullptr) << "effect 1 at closing frame 38";
    EXPECT_EQ(trunk(s)->trunkNo, 1u);
    EXPECT_EQ(s->m_EffectStarted, 1);
    // From frame 38 to the last frame 59 is 21 steps. The bound of 30 leaves some room and keeps a
    // shutter that never closes from hanging the test.
    for (int i = 0; i < 30 && s->GetState() == DOOR_STATE_CLOSING; i++)
        s->Main();
    EXPECT_EQ(s->GetState(), DOOR_STATE_CLOSED);
    EXPECT_FLOAT_EQ(s->GetFrame(), 59.0f);
}

TEST_F(ShutterTest, Kind34StartsEffect2AtFrame80OnlyTheFirstTimeItCloses)
{
    CSHUTTER01* s = shutter(34, DOOR_STATE_OPEN);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_MotionCtrl.m_MotionID[0][1], 23) << "the idle motion replaces the pose";
    s->Message(DOOR_MSG_CLOSE, 0);
    ASSERT_EQ(s->GetState(), DOOR_STATE_CLOSING);
    // Kind 34 begins its closing at frame 10 rather than 0, so 69 calls bring it to 79 and the
    // next one to frame 80, where the effect is due.
    EXPECT_FLOAT_EQ(s->GetFrame(), 10.0f);
    while (s->GetFrame() < 79.0f)
        s->Main();
    EXPECT_EQ(trunk(s), nullptr);
    s->Main();
    ASSERT_NE(trunk(s), nullptr);
    EXPECT_EQ(trunk(s)->trunkNo, 2u);
    // Kept to show after the second closing that the slot still holds this same trunk.
    AckTrunk* first = trunk(s);
    while (s->GetState() == DOOR_STATE_CLOSING)
        s->Main();
    EXPECT_FLOAT_EQ(s->GetFrame(), 99.0f);

    s->Message(DOOR_MSG_OPEN, 0);
    EXPECT_EQ(s->GetState(), DOOR_STATE_OPEN) << "no opening motion: open at once";
    // No Main call is needed between the two messages, because the opening took effect within the
    // first one.
    s->Message(DOOR_MSG_CLOSE, 0);
    while (s->GetState() == DOOR_STATE_CLOSING)
        s->Main();
    EXPECT_EQ(trunk(s), first) << "the closing effect starts once in the shutter's life";
    EXPECT_EQ(trunk(s)->trunkNo, 2u);

    // Other kinds play no closing effect.
    CSHUTTER01* k9 = shutter(9, DOOR_STATE_OPEN);
    k9->Message(DOOR_MSG_CLOSE, 0);
    while (k9->GetState() == DOOR_STATE_CLOSING)
        k9->Main();
    EXPECT_EQ(trunk(k9), nullptr);
    EXPECT_EQ(k9->m_EffectStarted, 0);
}

TEST_F(ShutterTest, SideTestTellsWhichSideOfTheLineAPointLies)
{
    // side33 is the answer expected of kind 33; the one for kind 34 is worked out as 1 - side33,
    // so a 0 here demands a 1 there.
    struct Case {
        KfVectorNNGL point;
        int side33;
    };
    const Case cases[] = {
        {KfVectorPoint(0, 0, 10), 0},      // c.y = -1000
        {KfVectorPoint(0, 0, -10), 1},
        {KfVectorPoint(50, 0, 0), 0},      // on the line
        {KfVectorPoint(-300, 7, 0), 0},    // on the line, height ignored
        {KfVectorPoint(40, -50, 3), 0},
        {KfVectorPoint(40, 90, -3), 1},
    };
    CSHUTTER01* s33 = shutter(33, DOOR_STATE_CLOSED);
    CSHUTTER01* s34 = shutter(34, DOOR_STATE_CLOSED);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.point.x) + "," + std::to_string(c.point.z));
        // 7 is neither of the two answers, so a call that leaves out unwritten fails the
        // comparison.
        int out = 7;
        KfVectorNNGL in = c.point;
        s33->GetParam(SHUTTER_PARAM_SIDE, &in, &out);
        EXPECT_EQ(out, c.side33);
        s34->GetParam(SHUTTER_PARAM_SIDE, &in, &out);
        EXPECT_EQ(out, 1 - c.side33) << "kind 34 inverts the answer";
    }
    int untouched = 7;
    KfVectorNNGL in = KfVectorPoint(0, 0, 10);
    s33->GetParam(2, &in, &untouched);
    s33->GetParam(0, &in, &untouched);
    EXPECT_EQ(untouched, 7) << "other kinds leave out alone";

    // A moved and turned shutter turns its line with it: the answer for a
    // point moved and turned the same way is unchanged.
    const KfVectorNNGL at = KfVectorPoint(30, 4, -60);
    for (int rot : {0x4000, 0x2000, -0x3000, 0x8000}) {
        CSHUTTER01* turned = shutter(33, DOOR_STATE_CLOSED, at, rot);
        // m is built from the same position and rotation as the shutter, so it carries each case
        // point to the place it would have relative to the turned line, and side33 can be reused.
        KfMatrixNNGL m;
        KfUnitMatrix(&m);
        KfTranslateMatrix(&m, &m, &at);
        KfRotateMatrixY(&m, &m, rot);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(rot) + " " + std::to_string(c.point.x) + "," + std::to_string(c.point.z));
            if (c.point.z == 0.0f)
                continue;  // exactly on the line: rounding decides
            KfVectorNNGL moved;
            KfCalcPoint(&moved, &m, &c.point);
            int out = 7;
            turned->GetParam(SHUTTER_PARAM_SIDE, &moved, &out);
            EXPECT_EQ(out, c.side33);
        }
        // Each turned shutter is removed before the next rotation makes another at the same
        // position.
        turned->Vanish();
    }
}

TEST_F(ShutterTest, ShutterQuadsMessagesAndDrawAreTheDoors)
{
    CSHUTTER01* s = shutter(33, DOOR_STATE_IDLE);
    w_->frame();
    // At height 20 this line starts at z -50 and runs 100 along z, so it crosses the shutter's
    // plane at z 0 halfway.
    IzCollisionLine l = {KfVectorPoint(0, 20, -50), KfVectorDirection(0, 0, 100)};
    IzCollisionLine back = {KfVectorPoint(0, 20, 50), KfVectorDirection(0, 0, -100)};
    // Kind 33's quad follows node 0: without a model it stands at the shutter.
    const int hit = CBgColliMgr::CheckCollision(&l, 0, eColOrder(1), 0);
    EXPECT_EQ(hit, 1);
    EXPECT_EQ(int(sMaterialBG), 7);
    EXPECT_EQ(spColliHitMsg, static_cast<CColliHitMsg*>(s));
    w_->endFrame();
    EXPECT_EQ(CBgColliMgr::CheckCollision(&back, 0, eColOrder(1), 0), 0);
    s->Message(DOOR_MSG_MATERIAL, 14);
    // The new material is looked for after another frame() call, since the hit before it belonged
    // to a frame already ended.
    w_->frame();
    ASSERT_EQ(CBgColliMgr::CheckCollision(&l, 0, eColOrder(1), 0), 1);
    EXPECT_EQ(int(sMaterialBG), 14);
    w_->endFrame();
}

// Kind 34 over an enemy manager with test enemies in its slots.
class ShutterEnemyTest : public ShutterTest {
protected:
    void SetUp() override
    {
        ShutterTest::SetUp();
        // The manager hangs under the world's root, so the base SetUp has to build the world
        // first. Closing shutters find it through pEnemyMgr, which is why that global is checked
        // too.
        mgr_ = new_EnemyMgr(w_->world.root);
        ASSERT_EQ(pEnemyMgr, mgr_);
    }
    enemymgrtest::ZakoEnemy* enemy(int slot, int side)
    {
        SEnemyCreateParam p = enemymgrtest::enemyRecord(500 + slot, KfVectorPoint(float(slot), 0, 0));
        auto* e = new enemymgrtest::ZakoEnemy(mgr_, &p);
        // The side is written by hand, so these tests depend on the flag alone and not on where
        // the enemy stands. The slot entry is overwritten, so a slot should be used once per test.
        e->m_bShutterSide = side;
        mgr_->m_pEnemy[slot] = e;
        return e;
    }
    CEnemyMgr* mgr_ = nullptr;
};

TEST_F(ShutterEnemyTest, ClosingKind34KillsTheEnemiesOnTheFlaggedSideAndReleasesTheirRecords)
{
    enemymgrtest::ZakoEnemy* caught = enemy(0, 1);
    enemymgrtest::ZakoEnemy* safe = enemy(1, 0);
    enemymgrtest::ZakoEnemy* grabber = enemy(5, 1);
    // The occupied slots are 0, 1, 5, 7 and 511 with gaps between them, so a search that stopped
    // at the first empty slot would miss the grabber and the thrower.
    enemymgrtest::ZakoEnemy* thrower = enemy(511, 1);
    enemymgrtest::ZakoEnemy* safeGrab = enemy(7, 0);
    mgr_->m_bGrab = 1;
    mgr_->m_pGrabEnemy = grabber;
    mgr_->m_bThrow = 1;
    mgr_->m_pThrowEnemy = thrower;

    CSHUTTER01* s = shutter(34, DOOR_STATE_OPEN);
    s->Message(DOOR_MSG_CLOSE, 0);
    // The loop stops at frame 98, one short of the last closing frame 99, so the single Main call
    // after it must both change the state and kill the enemies.
    while (s->GetFrame() < 98.0f) {
        s->Main();
        ASSERT_EQ(s->GetState(), DOOR_STATE_CLOSING);
    }
    EXPECT_FALSE(caught->IsKilled()) << "nothing before the shutter has closed";
    s->Main();
    ASSERT_EQ(s->GetState(), DOOR_STATE_CLOSED);
    EXPECT_TRUE(caught->IsKilled());
    EXPECT_TRUE(grabber->IsKilled());
    EXPECT_TRUE(thrower->IsKilled());
    EXPECT_FALSE(safe->IsKilled());
    EXPECT_FALSE(safeGrab->IsKilled());
    // Flag and pointer are cleared together; a pointer left behind would name an enemy that has
    // been killed.
    EXPECT_EQ(mgr_->m_bGrab, 0);
    EXPECT_EQ(mgr_->m_pGrabEnemy, nullptr);
    EXPECT_EQ(mgr_->m_bThrow, 0);
    EXPECT_EQ(mgr_->m_pThrowEnemy, nullptr);

    // A grab held by a spared enemy stays, and a closed shutter kills no
    // more on the frames after.
    mgr_->m_bGrab = 1;
    mgr_->m_pGrabEnemy = safeGrab;
    // This enemy has the flagged side but appears after the closing, so a shutter that kept
    // killing while closed would take it on the next Main.
    enemymgrtest::ZakoEnemy* late = enemy(9, 1);
    s->Main();
    EXPECT_FALSE(late->IsKilled()) << "only the frame the state becomes 3";
    EXPECT_EQ(mgr_->m_pGrabEnemy, safeGrab);

    // A kind-33 shutter reaching state 3 kills nobody.
    CSHUTTER01* k33 = shutter(33, DOOR_STATE_OPEN);
    k33->Message(DOOR_MSG_CLOSE, 0);
    while (k33->GetState() == DOOR_STATE_CLOSING)
        k33->Main();
    // late still carries side 1, so it would have died here if kind 33 removed enemies as kind 34
    // does.
    EXPECT_FALSE(late->IsKilled());
}

TEST_F(ShutterTest, WithoutAnEnemyManagerClosingKind34KillsNothing)
{
    // This test uses the fixture without an enemy manager. The closing runs the same course as
    // above and has to get past the killing step with a null pEnemyMgr.
    ASSERT_EQ(pEnemyMgr, nullptr);
    CSHUTTER01* s = shutter(34, DOOR_STATE_OPEN);
    s->Message(DOOR_MSG_CLOSE, 0);
    while (s->GetState() == DOOR_STATE_CLOSING)
        s->Main();
    EXPECT_EQ(s->GetState(), DOOR_STATE_CLOSED);
}

}  // namespace
