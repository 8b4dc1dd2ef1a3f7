// The escalator, the elevator and the shutter lift without a display: the
// escalator's step positions, the elevator's travel and cage matrix, the
// lift's requests, effect and enemy removal, its wall quad and side test,
// and the two free elevator functions.
#include <gtest/gtest.h>

#include <vector>

#include "game/app/game_mgr.h"
#include "game/enemies/boss_mgr.h"
#include "game/enemies/enemy_mgr.h"
#include "game/players/bg_colli_mgr.h"
#include "tests/game/crane01_fixture.h"
#include "tests/game/enemy_mgr_fixture.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

using cranetest::CarrierTest;
using doortest::Range;

// Escalator motions (bank 275) and lift motions (bank 267): entry -> range.
const std::map<int, Range> kEscalatorMotions = {{7, {0, 10}}, {8, {0, 12}}, {9, {0, 16}}, {10, {2, 20}}};
// The lengths are chosen around the lift tests below: entry 7 has to run past frame 309 and entry
// 8 past frame 356, the frames at which the lift fires its effect, so shortening either range
// below those values would leave the loops that wait for them without an end.
const std::map<int, Range> kLiftMotions = {{4, {0, 20}}, {5, {0, 30}}, {6, {0, 25}}, {7, {0, 320}}, {8, {0, 370}}};

// Builds the items so that an item's index is its entry number, which is what the code under test
// asks for. Gaps get a filler chunk: for the lift motions, items 0 to 3 are filler and 4 to 8 are
// motions, nine items in all. The map must not be empty, since its last key sets the count.
banktest::BankLists bankOf(const std::map<int, Range>& entries)
{
    std::vector<std::vector<uint8_t>> items;
    for (int i = 0; i <= entries.rbegin()->first; i++) {
        auto it = entries.find(i);
        items.push_back(it != entries.end() ? doortest::doorMotion(it->second) : banktest::rawChunk("ZZZZ"));
    }
    return {items};
}

class CarrierBankTest : public CarrierTest {
protected:
    void SetUp() override
    {
        CarrierTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so the check here
        // keeps the banks from being written over a half-built fixture.
        if (HasFatalFailure())
            return;
        // Each bank file has to be written before its load.
        writeBank(ESCALATOR_MOTION_BANK, bankOf(kEscalatorMotions));
        load(ESCALATOR_MOTION_BANK);
        writeBank(LIFT_MOTION_BANK, bankOf(kLiftMotions));
        load(LIFT_MOTION_BANK);
    }
};

// ---------------------------------------------------------------------------
// Escalator

class EscalatorTest : public CarrierBankTest {
protected:
    CESCALATOR01* escalator(int code) { return make<CESCALATOR01>(ARTICLE_TYPE_ESCALATOR01, code, 0); }
};

// The numbers fit a ring of 47 steps: 50 wraps to 3, so the seat is 40 - 3 = 37, and its node is
// 37 + 3 + 1 = 41. Six counts later the node is 47, the one node of this climb that reports a
// reach; the next count wraps the sum to 0 and the node to 1.
TEST_F(EscalatorTest, Code3RiderAt40WithCounter50KeepsSeat37AndReachesNode47SixCyclesLater)
{
    CESCALATOR01* e = escalator(ESCALATOR_UP);
    ASSERT_NE(e, nullptr);
    e->m_StepCount = 50;
    const int m = e->GetMountNo(40);
    EXPECT_EQ(m, 37);
    EXPECT_EQ(e->Node(m), 41);
    for (int cycle = 1; cycle <= 6; cycle++) {
        EXPECT_EQ(e->IsReach(m), 0) << cycle;
        e->m_StepCount++;
        EXPECT_EQ(e->Node(m), 41 + cycle) << "the step climbs the node order";
    }
    EXPECT_EQ(e->Node(m), 47);
    EXPECT_EQ(e->IsReach(m), 1);
    e->m_StepCount++;
    EXPECT_EQ(e->Node(m), 1) << "over the top it comes round to node 1";
    EXPECT_EQ(e->IsReach(m), 0);
    EXPECT_EQ(e->IsEnd(), 0);
}

// Here the signs are turned round: the seat is 5 + 3 = 8 and the node 8 - 3 + 1 = 6, one less for
// each count. At counter 8 the node is 1, and at counter 9 it wraps to 47, where the reach ends
// again.
TEST_F(EscalatorTest, OtherCodesRunDownTheNodesAndReachAtNodes2And1)
{
    CESCALATOR01* e = escalator(0);
    e->m_StepCount = 3;
    const int m = e->GetMountNo(5);
    EXPECT_EQ(m, 8);
    EXPECT_EQ(e->Node(m), 6);
    const int expectNode[] = {6, 5, 4, 3, 2, 1, 47};
    const int expectReach[] = {0, 0, 0, 0, 1, 1, 0};
    for (int i = 0; i < 7; i++) {
        e->m_StepCount = 3 + i;
        EXPECT_EQ(e->Node(m), expectNode[i]) << "k = " << 3 + i;
        EXPECT_EQ(e->IsReach(m), expectReach[i]) << "k = " << 3 + i;
    }
}

// The counter grows without a reset, so seats and nodes must depend on it modulo 47 alone. Large
// counters with small n matter most for the climbing code: n 0 at counter 46 gives -46, which has
// to come out as seat 1 and not as a negative index, hence the range checks on m.
TEST_F(EscalatorTest, SeatsNodesAndMatricesRepeatWhenTheCounterWrapsAtMultiplesOf47)
{
    for (int code : {int(ESCALATOR_UP), 0}) {
        CESCALATOR01* e = escalator(code);
        for (int base : {0, 13, 46}) {
            for (int n : {0, 1, 23, 46}) {
                e->m_StepCount = base;
                const int m = e->GetMountNo(n);
                const int node = e->Node(m);
                const int reach = e->IsReach(m);
                const KfMatrixNNGL mat = e->GetMountMatrix(m);
                ASSERT_GE(m, 0);
                ASSERT_LT(m, ESCALATOR_STEP_NUM);
                for (int wrap : {47, 94, 470}) {
                    e->m_StepCount = base + wrap;
                    EXPECT_EQ(e->GetMountNo(n), m) << code << " " << base << " " << n << " " << wrap;
                    EXPECT_EQ(e->Node(m), node);
                    EXPECT_EQ(e->IsReach(m), reach);
                    // Compared exactly, not within a tolerance: an equal seat and node must lead
                    // to the same arithmetic and so to the same bits.
                    const KfMatrixNNGL again = e->GetMountMatrix(m);
                    for (int i = 0; i < 16; i++)
                        EXPECT_EQ(again.m[i], mat.m[i]);
                }
            }
        }
    }
}

TEST_F(EscalatorTest, TheMountMatrixIsThePlacementMovedByMinus4Plus2)
{
    SArticleCreateParam p = record(ARTICLE_TYPE_ESCALATOR01, 0, 0, KfVectorPoint(10, 20, 30));
    // A scale other than 1 shows that the step offset is taken in the article's own space: -4 and
    // +2 become -8 and +4 before the position is added, giving (2, 24, 30).
    p.scale[0] = p.scale[1] = p.scale[2] = 2.0f;
    CESCALATOR01* e = w_->create<CESCALATOR01>(p);
    const KfMatrixNNGL m = e->GetMountMatrix(4);
    // No model object without a display: the node matrix is the unit matrix.
    EXPECT_FLOAT_EQ(m.m[12], 10.0f - 8.0f);
    EXPECT_FLOAT_EQ(m.m[13], 20.0f + 4.0f);
    EXPECT_FLOAT_EQ(m.m[14], 30.0f);
}

TEST_F(EscalatorTest, Message10PicksTheMotionByCodeAndTheCounterGrowsOncePerCycle)
{
    const struct {
        int code;
        int entry;
    } cases[] = {{4, 7}, {5, 10}, {6, 8}, {3, 9}, {0, 9}};
    for (const auto& c : cases) {
        CESCALATOR01* e = escalator(c.code);
        // Sent before the start message, while the motion slot is still empty, so that a motion
        // set by the wrong message would show.
        e->Message(11, 0);
        EXPECT_EQ(e->m_MotionCtrl.m_Motion[0], nullptr) << "other messages are ignored";
        e->Message(ESCALATOR_MSG_START, 0);
        EXPECT_EQ(e->m_MotionCtrl.m_MotionID[0][0], ESCALATOR_MOTION_BANK);
        EXPECT_EQ(e->m_MotionCtrl.m_MotionID[0][1], c.entry) << "code " << c.code;
        EXPECT_EQ(e->m_MotionCtrl.m_Loop[0], 1);
        const Range r = kEscalatorMotions.at(c.entry);
        EXPECT_FLOAT_EQ(e->m_MotionCtrl.m_Frame[0], r.start);
        // One cycle is the end less the start, not the end itself. Entry 10 tells the two apart:
        // it runs from 2 to 20, so the counter first grows at frame 18 and stands at 3 after 54
        // frames.
        const int cycle = int(r.max - r.start);
        for (int f = 1; f <= 3 * cycle; f++) {
            e->Main();
            ASSERT_EQ(e->m_StepCount, f / cycle) << "code " << c.code << " frame " << f;
        }
        EXPECT_FLOAT_EQ(e->m_MotionCtrl.m_Frame[0], r.start) << "the loop wraps to its start";
    }
    // Without message 10 the counter never moves.
    CESCALATOR01* still = escalator(0);
    for (int f = 0; f < 40; f++)
        still->Main();
    EXPECT_EQ(still->m_StepCount, 0);
}

// ---------------------------------------------------------------------------
// Elevator

class ElevatorTest : public CarrierBankTest {
protected:
    // Door kind 9 (its own motions in bank 257) on parts row 0.
    CELEVATOR01* elevator(int kind = 9, int state = DOOR_STATE_CLOSED, KfVectorNNGL at = KfVectorPoint(4, 5, 6))
    {
        return make<CELEVATOR01>(ARTICLE_TYPE_ELEVATOR01, kind, state, at);
    }
};

// Kinds 38 and 41 are the neighbours of the two special kinds, so they catch a range test used in
// place of an exact match.
TEST_F(ElevatorTest, TheRowFollowsClassParameterA)
{
    EXPECT_EQ(CELEVATOR01::ChooseRow(39), CELEVATOR01::m_ElevatorPartsTable[1]);
    EXPECT_EQ(CELEVATOR01::ChooseRow(40), CELEVATOR01::m_ElevatorPartsTable[2]);
    for (int kind : {0, 9, 38, 41})
        EXPECT_EQ(CELEVATOR01::ChooseRow(kind), CELEVATOR01::m_ElevatorPartsTable[0]) << kind;
    // Column 3 is the effect, with -1 for none, and columns 4 and 5 are the bank and entry of the
    // travel motion, as the rows put in by the tests below show.
    const int32_t row0[6] = {268, 19, 20, -1, 257, 69};
    const int32_t row1[6] = {296, 1, -1, 2, 297, 50};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(CELEVATOR01::m_ElevatorPartsTable[0][i], row0[i]);
        EXPECT_EQ(CELEVATOR01::m_ElevatorPartsTable[1][i], row1[i]);
    }
    // Row 0 has no effect; kind 39's row starts effect 2.
    EXPECT_EQ(elevator(9)->m_Vodozuvi.m_Trunk[0], nullptr);
    CELEVATOR01* e39 = elevator(39);
    ASSERT_NE(e39->m_Vodozuvi.m_Trunk[0], nullptr);
    EXPECT_EQ(e39->m_Vodozuvi.m_Trunk[0]->trunkNo, 2u);
}

TEST_F(ElevatorTest, Message1PlaysTheTravelMotionOnceClampedAtItsEnd)
{
    CELEVATOR01* e = elevator();
    // The row is replaced after the elevator has been created, so the travel message must look up
    // the bank and entry when it arrives, not keep what the constructor saw.
    const int32_t row[6] = {268, -1, -1, -1, 257, 62};  // frames 5 to 60
    e->m_PartsRow = row;
    e->Main();
    EXPECT_EQ(e->m_TravelMotion, nullptr);
    EXPECT_EQ(e->m_Moving, 0);
    e->Message(ELEVATOR_MSG_TRAVEL, 0);
    ASSERT_NE(e->m_TravelMotion, nullptr);
    EXPECT_EQ(e->m_Moving, 1);
    EXPECT_FLOAT_EQ(e->m_TravelFrame, 5.0f);
    EXPECT_EQ(e->GetState(), DOOR_STATE_CLOSED) << "message 1 is not the door's open here";
    // From 5 to 60 takes 55 calls, one frame each, the first call already reaching 6. The 30 calls
    // after that would show a loop or an overrun.
    for (int f = 1; f <= 55; f++) {
        e->Main();
        ASSERT_FLOAT_EQ(e->m_TravelFrame, 5.0f + f);
    }
    for (int f = 0; f < 30; f++)
        e->Main();
    EXPECT_FLOAT_EQ(e->m_TravelFrame, 60.0f) << "held at the end";
}

TEST_F(ElevatorTest, ATravelEntryPastTheBankLeavesTheCarStill)
{
    // 99 lies beyond the entries of the bank and -1 is the table's mark for none; both must end in
    // a null motion that Main can live with.
    for (int entry : {99, -1}) {
        CELEVATOR01* e = elevator();
        const int32_t row[6] = {268, -1, -1, -1, 257, entry};
        e->m_PartsRow = row;
        e->Message(ELEVATOR_MSG_TRAVEL, 0);
        EXPECT_EQ(e->m_TravelMotion, nullptr) << entry;
        // Read after the message, because the test fixes no value for the frame after a failed
        // request, just that Main no longer changes it.
        const float frame = e->m_TravelFrame;
        for (int f = 0; f < 5; f++)
            e->Main();
        EXPECT_EQ(e->m_TravelFrame, frame) << entry;
    }
}

TEST_F(ElevatorTest, OtherMessagesAreTheDoorsAndTheCageMatrixIsTheDoorMatrix)
{
    SArticleCreateParam p = record(ARTICLE_TYPE_ELEVATOR01, 9, DOOR_STATE_CLOSED, KfVectorPoint(4, 5, 6));
    p.rot[1] = 0x4000;
    // The scale is there to be absent from the cage matrix: the turned x axis must keep a squared
    // length of 1, where a scaled matrix would give 9.
    p.scale[0] = p.scale[1] = p.scale[2] = 3.0f;
    CELEVATOR01* e = w_->create<CELEVATOR01>(p);
    e->Message(DOOR_MSG_OPEN2, 0);
    EXPECT_EQ(e->GetState(), DOOR_STATE_OPENING);
    e->Main();
    // translate(position) . rotate, without the article's scale.
    const KfMatrixNNGL& c = e->m_CageMatrix;
    EXPECT_FLOAT_EQ(c.m[12], 4.0f);
    EXPECT_FLOAT_EQ(c.m[13], 5.0f);
    EXPECT_FLOAT_EQ(c.m[14], 6.0f);
    KfVectorNNGL x;
    const KfVectorNNGL ex = KfVectorDirection(1, 0, 0);
    // 0x4000 is a quarter of the 0x10000 units in a full turn, so the x axis ends up on -z.
    KfCalcVector(&x, &c, &ex);
    EXPECT_NEAR(x.x, 0.0f, 1e-5);
    EXPECT_NEAR(x.z, -1.0f, 1e-5) << "a quarter turn about y";
    EXPECT_NEAR(x.x * x.x + x.y * x.y + x.z * x.z, 1.0f, 1e-5);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(e->m_DoorMatrix.m[i], c.m[i]);
    EXPECT_GT(e->GetFrame(), 0.0f) << "the door's own Main ran";
}

TEST_F(ElevatorTest, TheDoorsQuadsStayAtTheScaledArticleMatrix)
{
    // Kind 9's first quad spans y 0 to 25 and z 0 to 10 in the plane x = 0;
    // the article's scale 3 stretches it to y 75 and z 30, which the cage
    // matrix (no scale) would not.
    auto shotX = [](float y, float z) {
        // The same segment is shot from both ends, so the answer does not depend on which way the
        // quad faces.
        IzCollisionLine a = {KfVectorPoint(-50.0f, y, z), KfVectorDirection(100.0f, 0.0f, 0.0f)};
        IzCollisionLine b = {KfVectorPoint(50.0f, y, z), KfVectorDirection(-100.0f, 0.0f, 0.0f)};
        return CBgColliMgr::CheckCollision(&a, 0, eColOrder(1), 0) || CBgColliMgr::CheckCollision(&b, 0, eColOrder(1), 0);
    };
    SArticleCreateParam p = record(ARTICLE_TYPE_ELEVATOR01, 9, DOOR_STATE_CLOSED, KfVectorPoint(0, 0, 0));
    p.scale[0] = p.scale[1] = p.scale[2] = 3.0f;
    CELEVATOR01* e = w_->create<CELEVATOR01>(p);
    e->Main();
    EXPECT_FLOAT_EQ(e->m_DoorMatrix.m[5], 1.0f) << "the cage matrix carries no scale";
    // The quads stand for a single frame: they are put up here and taken down by endFrame, so the
    // shots have to come between the two.
    w_->frame();
    // This point is outside the unscaled quad (y 25, z 10) but inside the scaled one (y 75, z 30),
    // so it fails if the cage matrix is used. The next point is inside both, and y 80 is past even
    // the scaled edge.
    EXPECT_TRUE(shotX(50.0f, 20.0f));
    EXPECT_TRUE(shotX(10.0f, 5.0f));
    EXPECT_FALSE(shotX(80.0f, 20.0f));
    w_->endFrame();
}

// ---------------------------------------------------------------------------
// Lift

class LiftTest : public CarrierBankTest {
protected:
    CSHUTTER_ST2_LIFT* lift(int state = LIFT_STATE_IDLE, KfVectorNNGL at = KfVectorPoint(0, 0, 0), int rotY = 0)
    {
        SArticleCreateParam p = record(ARTICLE_TYPE_SHUTTER_ST2_LIFT, 0, state, at);
        p.rot[1] = rotY;
        return w_->create<CSHUTTER_ST2_LIFT>(p);
    }
    static int entry(CSHUTTER_ST2_LIFT* l) { return l->m_MotionCtrl.m_MotionID[0][1]; }
    static float frame(CSHUTTER_ST2_LIFT* l) { return l->m_MotionCtrl.m_Frame[0]; }
};

TEST_F(LiftTest, IdleLiftLoopsEntry5AndOtherStatesStartWithoutAMotion)
{
    EXPECT_EQ(CSHUTTER_ST2_LIFT::ReqMotTable[0], 4);
    EXPECT_EQ(CSHUTTER_ST2_LIFT::ReqMotTable[3], 8);
    CSHUTTER_ST2_LIFT* l = lift();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(entry(l), 5);
    EXPECT_EQ(l->m_MotionCtrl.m_Loop[0], 1);
    // The 30th call reaches the end and wraps to 0, and the 31st moves on to 1.
    for (int f = 0; f < 31; f++)
        l->Main();
    EXPECT_FLOAT_EQ(frame(l), 1.0f) << "30 frames wrap to the start";
    EXPECT_EQ(l->GetState(), LIFT_STATE_IDLE);
    EXPECT_EQ(lift(0)->m_MotionCtrl.m_Motion[0], nullptr);
}

// Message just stores a request; Main starts the motion, changes the state and clears the request.
// Until then the idle loop, entry 5, stays in place.
TEST_F(LiftTest, RequestsTakeEffectAtTheNextMainAndOnlyTheLastCounts)
{
    const struct {
        int msg;
        int entry;
        int state;
    } cases[] = {{2, 4, 6}, {15, 6, 9}, {13, 7, 10}, {14, 8, 11}};
    for (const auto& c : cases) {
        CSHUTTER_ST2_LIFT* l = lift();
        l->Message(c.msg, 0);
        EXPECT_EQ(entry(l), 5) << "nothing before Main";
        l->Main();
        EXPECT_EQ(entry(l), c.entry) << c.msg;
        EXPECT_EQ(l->GetState(), c.state) << c.msg;
        EXPECT_EQ(l->m_MotionCtrl.m_Loop[0], 0);
        EXPECT_EQ(l->m_Request, LIFT_REQ_NONE);
    }
    CSHUTTER_ST2_LIFT* l = lift();
    // Message 14 overwrites the pending 13, and the unknown 99 must leave the pending request
    // alone, so Main starts entry 8.
    l->Message(13, 0);
    l->Message(14, 0);
    l->Message(99, 0);
    l->Main();
    EXPECT_EQ(entry(l), 8);
    EXPECT_EQ(l->GetState(), 11);
}

// The Main that takes a request also advances the motion, so it leaves frame 1. Entry 4 therefore
// stands at its end, 20, after 20 calls and is still in state 6; a motion counts as over when a
// call tries to go beyond the end.
TEST_F(LiftTest, AMotionsEndReturnsStateOneAndANewRequestRestarts)
{
    CSHUTTER_ST2_LIFT* l = lift();
    l->Message(2, 0);
    for (int f = 0; f < 20; f++) {
        l->Main();
        ASSERT_EQ(l->GetState(), 6) << f;
    }
    l->Message(15, 0);
    l->Main();
    EXPECT_FLOAT_EQ(frame(l), 1.0f) << "restarted from entry 6's start";
    for (int f = 0; f < 24; f++)
        l->Main();
    EXPECT_EQ(l->GetState(), 9) << "frame 25 is the end, not past it";
    l->Main();
    EXPECT_EQ(l->GetState(), LIFT_STATE_IDLE);
    EXPECT_FLOAT_EQ(frame(l), 25.0f) << "clamped";
}

TEST_F(LiftTest, GetParam1AnswersTheSideIgnoringY)
{
    // 0x2000 is an eighth of a turn, so the dividing line through (10, 10) is x + z = 20. The
    // points (0, 0) and (-5, 10) lie below it, with sums 0 and 5, and the other four above it,
    // with sums from 30 to 80.
    CSHUTTER_ST2_LIFT* l = lift(LIFT_STATE_IDLE, KfVectorPoint(10, 0, 10), 0x2000);
    const struct {
        float x, z;
    } points[] = {{0, 0}, {30, 0}, {0, 40}, {10, 30}, {40, 40}, {-5, 10}};
    int sides[2] = {0, 0};
    for (const auto& p : points) {
        // Starts at a value that is no valid side, so a call that writes nothing fails the check
        // below.
        int32_t first = -1;
        KfVectorNNGL v = KfVectorPoint(p.x, -50.0f, p.z);
        l->GetParam(LIFT_PARAM_SIDE, &v, &first);
        ASSERT_TRUE(first == 0 || first == 1);
        sides[first]++;
        for (float y : {0.0f, 7.5f, 300.0f}) {
            int32_t again = -1;
            KfVectorNNGL w = KfVectorPoint(p.x, y, p.z);
            l->GetParam(LIFT_PARAM_SIDE, &w, &again);
            EXPECT_EQ(again, first) << p.x << "," << p.z << " y " << y;
        }
    }
    // Both sides must turn up, or a constant answer would pass the loop above.
    EXPECT_GT(sides[0], 0);
    EXPECT_GT(sides[1], 0);
    // Direct answers: the line runs from the position along the lift's x.
    CSHUTTER_ST2_LIFT* straight = lift(LIFT_STATE_IDLE, KfVectorPoint(0, 0, 0), 0);
    int32_t a = -1, b = -1, other = 77;
    KfVectorNNGL front = KfVectorPoint(50, 0, 10), back = KfVectorPoint(50, 0, -10);
    straight->GetParam(LIFT_PARAM_SIDE, &front, &a);
    straight->GetParam(LIFT_PARAM_SIDE, &back, &b);
    EXPECT_NE(a, b);
    straight->GetParam(2, &front, &other);
    EXPECT_EQ(other, 77) << "other codes write nothing";
}

// The wall is put up by the frame and not by the motion's advance, so it must also stand while the
// game is paused.
TEST_F(LiftTest, TheWallQuadFollowsNode1WhileAMotionIsSetAlsoWhilePaused)
{
    auto shot = [](float x) {
        IzCollisionLine l = {KfVectorPoint(x, 20.0f, -30.0f), KfVectorDirection(0.0f, 0.0f, 60.0f)};
        IzCollisionLine r = {KfVectorPoint(x, 20.0f, 30.0f), KfVectorDirection(0.0f, 0.0f, -60.0f)};
        return CBgColliMgr::CheckCollision(&l, 0, eColOrder(1), 0) || CBgColliMgr::CheckCollision(&r, 0, eColOrder(1), 0);
    };
    CSHUTTER_ST2_LIFT* none = lift(0, KfVectorPoint(100, 0, 0));
    CSHUTTER_ST2_LIFT* l = lift(LIFT_STATE_IDLE, KfVectorPoint(0, 0, 0));
    (void)none;
    // The pause level is global state, so it is raised for this one frame and reset by Init right
    // after it, before any check can end the test.
    g_CPauseMgr.levels[g_CPauseMgr.depth] = 1;
    w_->frame();
    g_CPauseMgr.Init();
    EXPECT_TRUE(shot(0.0f)) << "the lift with its idle motion stands a wall";
    EXPECT_TRUE(shot(19.0f));
    EXPECT_FALSE(shot(25.0f));
    EXPECT_FALSE(shot(100.0f)) << "no motion, no wall";
    w_->endFrame();
    EXPECT_FALSE(shot(0.0f)) << "one frame only";
    (void)l;
}

// Adds an enemy manager under the world's root. The enemies are put straight into its slots, and
// their before-shutter mark decides whether the lift removes them.
class LiftEnemyTest : public LiftTest {
protected:
    void SetUp() override
    {
        LiftTest::SetUp();
        if (HasFatalFailure())
            return;
        mgr_ = new_EnemyMgr(w_->world.root);
        // The lift is handed no manager, so the global pointer has to be this one.
        ASSERT_EQ(pEnemyMgr, mgr_);
    }
    enemymgrtest::ZakoEnemy* enemy(int slot, int beforeShutter)
    {
        SEnemyCreateParam p = enemymgrtest::enemyRecord(500 + slot, KfVectorPoint(float(slot), 0, 0));
        auto* e = new enemymgrtest::ZakoEnemy(mgr_, &p);
        e->m_bBeforeShutter = beforeShutter;
        mgr_->m_pEnemy[slot] = e;
        return e;
    }
    CEnemyMgr* mgr_ = nullptr;
};

// Message 14 leads to state 11 and entry 8. The loop stops at frame 355 with nothing fired, and
// the next Main, on reaching 356, starts the effect and removes the marked enemies. The thrower is
// marked too, so the manager's pointer to it must be cleared and not left on a killed enemy.
TEST_F(LiftEnemyTest, PastFrame356InState11TheEffectStartsAndMarkedEnemiesGoOnceInTheLiftsLife)
{
    enemymgrtest::ZakoEnemy* marked = enemy(0, 1);
    enemymgrtest::ZakoEnemy* thrower = enemy(3, 1);
    enemymgrtest::ZakoEnemy* spared = enemy(1, 0);
    mgr_->m_bThrow = 1;
    mgr_->m_pThrowEnemy = thrower;
    CSHUTTER_ST2_LIFT* l = lift();
    l->Message(14, 0);
    l->Main();
    while (frame(l) < 355.0f) {
        l->Main();
        ASSERT_EQ(l->m_EffectFired, 0);
    }
    EXPECT_FALSE(marked->IsKilled());
    EXPECT_EQ(l->Trunk(), nullptr);
    l->Main();
    EXPECT_FLOAT_EQ(frame(l), 356.0f);
    EXPECT_EQ(l->m_EffectFired, 1);
    ASSERT_NE(l->Trunk(), nullptr);
    EXPECT_EQ(l->Trunk()->trunkNo, unsigned(LIFT_EFFECT));
    EXPECT_TRUE(marked->IsKilled());
    EXPECT_TRUE(thrower->IsKilled());
    EXPECT_EQ(mgr_->m_pThrowEnemy, nullptr);
    EXPECT_FALSE(spared->IsKilled());

    // A later state-10 motion past 309 removes nobody.
    enemymgrtest::ZakoEnemy* late = enemy(9, 1);
    AckTrunk* first = l->Trunk();
    // State 10 would fire at 309, and 330 calls take entry 7 past that and past its end at 320.
    // The fired flag belongs to the lift, not to the motion, so the new marked enemy stays and the
    // trunk is still the first one.
    l->Message(13, 0);
    for (int f = 0; f < 330; f++)
        l->Main();
    EXPECT_FALSE(late->IsKilled());
    EXPECT_EQ(l->Trunk(), first);
}

TEST_F(LiftEnemyTest, State10FiresAtFrame309)
{
    enemymgrtest::ZakoEnemy* marked = enemy(2, 1);
    CSHUTTER_ST2_LIFT* l = lift();
    l->Message(13, 0);
    l->Main();
    while (frame(l) < 308.0f)
        l->Main();
    EXPECT_FALSE(marked->IsKilled());
    l->Main();
    EXPECT_FLOAT_EQ(frame(l), 309.0f);
    EXPECT_TRUE(marked->IsKilled());
    EXPECT_EQ(l->m_EffectFired, 1);
}

// The flag changes within Message itself, with no Main in between, unlike the motion requests. It
// is set to the opposite value before the checks of 13, 14 and the destructor, so that the change
// can be seen.
TEST_F(LiftEnemyTest, MessagesSetOrClearTheShutterMoveFlagAndTheDestructorSetsIt)
{
    CSHUTTER_ST2_LIFT* l = lift();
    for (int msg : {13, 14}) {
        mgr_->m_bShutterMove = 1;
        l->Message(msg, 0);
        EXPECT_EQ(mgr_->m_bShutterMove, 0) << msg;
    }
    l->Message(2, 0);
    EXPECT_EQ(mgr_->m_bShutterMove, 1);
    mgr_->m_bShutterMove = 0;
    l->Message(15, 0);
    EXPECT_EQ(mgr_->m_bShutterMove, 0) << "message 15 leaves it";
    l->Vanish();
    // Vanish alone does not destroy the lift; the clean-up runs the destructor, which must raise
    // the flag so that it does not stay cleared once the lift is gone.
    w_->world.cleanUp();
    EXPECT_EQ(mgr_->m_bShutterMove, 1);
}

// ---------------------------------------------------------------------------
// The free functions

TEST(ElevatorFunctions, CalcElevatorVectorLeavesEveryVectorUnchanged)
{
    // Points and directions are both tried, so a change to w would show as well.
    const KfVectorNNGL cases[] = {KfVectorPoint(0, 0, 0), KfVectorPoint(1.5f, -2.25f, 1e6f),
                                  KfVectorDirection(-3, 4, 5), KfVectorPoint(1e-20f, 7, -0.0f)};
    for (const KfVectorNNGL& c : cases) {
        KfVectorNNGL v = c;
        CalcElevatorVector(&v);
        EXPECT_EQ(v.x, c.x);
        EXPECT_EQ(v.y, c.y);
        EXPECT_EQ(v.z, c.z);
        EXPECT_EQ(v.w, c.w);
    }
}

// A script reduced to what the test needs: the four overrides answer 0 and the step is set from
// outside.
struct StepScript : CBossStageBase {
    using CBossStageBase::CBossStageBase;
    int BossAttackCancel() override { return 0; }
    int BossCatchCancel() override { return 0; }
    int CanBossAttackCancel() override { return 0; }
    int CanBossCatchCancel() override { return 0; }
};

// The first check has to run before any manager exists. Stage 2 with a running step shows that the
// index must equal 1 and not merely be non-zero, and step 36 that a late step still counts.
TEST(ElevatorFunctions, IsElevatorExistNeedsStageIndex1AndARunningScriptPastStep0)
{
    MlTaskSystem system;
    MlTask* root = new MlTask(&system);
    EXPECT_EQ(IsElevatorExist(), 0) << "no managers";
    new CGameMgr(root);
    ASSERT_NE(pGameMgr, nullptr);
    CBossMgr* boss = new_BossMgr(root);
    StepScript* script = new StepScript(boss);
    boss->m_pStage = script;
    const struct {
        int stage;
        int step;
        int expect;
    } cases[] = {{1, 3, 1}, {1, 0, 0}, {0, 3, 0}, {2, 3, 0}, {1, 36, 1}};
    for (const auto& c : cases) {
        pGameMgr->stage = c.stage;
        script->m_iStep = c.step;
        EXPECT_EQ(IsElevatorExist(), c.expect) << c.stage << " " << c.step;
    }
    pGameMgr->stage = 1;
    script->m_iStep = 5;
    // The boss manager still points at the script after this, so the function must look at the
    // task's killed state and not just at the pointer.
    script->Kill();
    EXPECT_EQ(IsElevatorExist(), 0) << "a killed script is not running";
    system.KillAllTask();
    system.ExecCleanUp();
    // The clean-up has destroyed the manager, so the global is cleared by hand; otherwise later
    // tests in the same process would find a dangling pointer.
    pGameMgr = nullptr;
}

}  // namespace
