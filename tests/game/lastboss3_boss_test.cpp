// The last boss's third-phase boss, its fire balls and ice ball stepped frame
// by frame: the normal cycle, the volleys, the ice ball's throws and kicks,
// the knock-down and the final cycle, the weak point, and the controller's
// handling of balls against shots and the shield.
#include <gtest/gtest.h>

#include "tests/game/lastboss3_fixture.h"

namespace lb3test {
namespace {

using lb1test::near3;

// Steps the boss, its balls and the controller by hand: a test puts one of them in a state, writes
// the motion frame, hp or ball state it needs, calls the update and reads back states, positions
// and sounds. A change of state takes two steps, as a call writes nextState and the following
// Update makes it the state, so many checks look at nextState. Volleys put their balls in a list,
// and the controller tests walk that list to settle shots, shields and arrivals. Sound checks
// count what was played, so the list of sounds is cleared just before the step under test.
class LastBoss3BossTest : public LastBoss3Test {};

// The climb covers 350 units, from -200 to 150, at 4 a frame: 87 frames reach 148, the next one
// would overshoot and is held at 150. The jump to z -1000 belongs to the entry of BS_CIRCLE, not
// to the climb.
TEST_F(LastBoss3BossTest, RiseThenCircleFromItsStartPoints)
{
    boss().Update();
    EXPECT_EQ(boss().state, BS_RISE);
    EXPECT_TRUE(near3(boss().position, 0, -196, -587.34f)) << "entered at y -200, then one step of 4";
    int frames = 1;
    // The bound of 200 ends the loop when the state never changes, so a broken climb shows as a
    // wrong count and not as a hang.
    while (boss().nextState == BS_RISE && frames < 200) {
        bossFrame();
        frames++;
    }
    EXPECT_EQ(frames, 89) << "87.5 frames of climbing, then the frame that stops at 150";
    EXPECT_FLOAT_EQ(boss().position.y, 150.0f);
    sounds().clear();
    bossFrame();
    EXPECT_EQ(boss().state, BS_CIRCLE);
    EXPECT_TRUE(near3(boss().position, 0, 150, -1000));
    EXPECT_EQ(boss().riseOn, 1);
    EXPECT_EQ(played(1870017), 1);
}

// The test writes motionFrame itself, one value per Update, so that each event of the circle can
// be tied to an exact frame. The last frame checked lies long after the third volley and after the
// end of the advance.
TEST_F(LastBoss3BossTest, CircleAdvancesThrowsThreeVolleysOnceAndHidesTheMarkFirst)
{
    enterState(BS_CIRCLE);
    boss().hp = 100;
    boss().cancel[0] = 10;
    std::vector<size_t> sizes;
    float prevZ = boss().position.z;
    for (int f = 1; f < 680; f++) {
        boss().motionFrame = float(f);
        boss().Update();
        if (f == 100) {
            // prevZ holds the depth after frame 99, so the difference is the step of frame 100
            // alone. At this pace the 780 units from -1000 to -1780 take 323 frames, so the
            // advance is over near frame 400 and the check after the loop sees the held limit.
            EXPECT_NEAR(prevZ - boss().position.z, 2.4148607f, 1e-3f) << "advance per frame past frame 77";
        }
        prevZ = boss().position.z;
        if (f == 150) {
            EXPECT_EQ(boss().markHidden, 1);
            // CancleBlood must leave hp alone while the mark is hidden. The same call at frame 181
            // takes cancel[0], 10 points, which shows that the flag makes the difference and not
            // the amount.
            EXPECT_FALSE(boss().CancleBlood()) << "a hidden mark takes no damage";
            EXPECT_FLOAT_EQ(boss().hp, 100);
        }
        if (f == 181) {
            EXPECT_EQ(boss().markHidden, 0);
            EXPECT_TRUE(boss().CancleBlood());
            EXPECT_FLOAT_EQ(boss().hp, 90);
            boss().hp = 100;
        }
        // Each volley is sampled on the frame before it and on its own frame: 0 to 3 at 190, 3 to
        // 6 at 210, 6 to 10 at 300. The sample at 500 shows that none is thrown again.
        if (f == 189 || f == 190 || f == 209 || f == 210 || f == 299 || f == 300 || f == 500)
            sizes.push_back(balls_.size());
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{0, 3, 3, 6, 6, 10, 10}));
    EXPECT_GE(boss().position.z, -1780.0f);
    EXPECT_FLOAT_EQ(boss().position.z, -1780.0f) << "the advance stops at its limit";
}

// The random source hands out each value from 0 to 99 once, so the counts are exact shares of the
// hundred draws and not a sample that could vary.
TEST_F(LastBoss3BossTest, ChargeDrawnFromOneToHundred)
{
    int counts[5] = {};
    // Static, because the lambda captures nothing and so can only read a variable that outlives
    // the stack frame.
    static int draw;
    lb3::SetRandom([](int) { return draw; });
    for (draw = 0; draw < 100; draw++) {
        enterState(BS_CIRCLE);
        boss().motionFrame = kCircleEnd;
        boss().Update();
        // These two are assertions that leave the test, since nextState is used as an index into
        // counts on the next line and a larger value would write past its five entries.
        ASSERT_GE(boss().nextState, 2);
        ASSERT_LE(boss().nextState, 4);
        counts[boss().nextState]++;
        EXPECT_FLOAT_EQ(boss().position.x, 0.0f);
        freeBalls();
    }
    EXPECT_EQ(counts[2], 33);
    EXPECT_EQ(counts[3], 34);
    EXPECT_EQ(counts[4], 33);
}

// A cell number gives column cell % 6 and row cell / 6 of a grid with steps of 0.2. Cell 12 is
// column 0, row 2, so u is -0.5 and v is 0.1: the ball starts at (10 - 300, 20 + 30, -1100), which
// is (-290, 50, -1100), and aims at (-5, 201.4, -15). The start spreads around node6Pos, 100 units
// behind it, the target around the view.
TEST_F(LastBoss3BossTest, VolleyZeroFromNodeSixAtTheCameraGrid)
{
    boss().Update();
    boss().node6Pos = pt(10, 20, -1000);
    boss().CraeteFireBall(0);
    ASSERT_EQ(balls_.size(), 3u);
    const int cells[3] = {12, 7, 2};
    int i = 0;
    for (CObjectBoss3* o : balls_) {
        CFireBall* b = static_cast<CFireBall*>(o);
        const float u = float(cells[i] % 6) * 0.2f - 0.5f, v = 0.5f - float(cells[i] / 6) * 0.2f;
        EXPECT_TRUE(near3(b->position, 10 + 600 * u, 20 + 300 * v, -1100)) << cells[i];
        EXPECT_TRUE(near3(b->target, 10 * u, 200 + 0.8f + 6 * v, -15)) << cells[i];
        EXPECT_EQ(b->state, FB_FLY);
        i++;
    }
    boss().CraeteFireBall(2);
    EXPECT_EQ(balls_.size(), 7u) << "volley 2 has four balls";
    boss().fireBalls = nullptr;
    boss().CraeteFireBall(1);
    EXPECT_EQ(balls_.size(), 7u) << "without a list nothing is made";
}

// attackHit is summed over eight frames around the hit, so a total of 1 means it is raised for one
// Update and not held. Inside the loop the hit may not come before its frame.
TEST_F(LastBoss3BossTest, ChargesLandOnceAtTheirFramesAndRearm)
{
    const struct {
        int state;
        float frame;
    } cases[] = {{BS_CHARGE_A, 640}, {BS_CHARGE_B, 380}, {BS_CHARGE_C, 634}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // The second round enters the same charge again after a stay in BS_HOVER. If the mark that
        // the hit was already dealt outlived the state, this round would count 0.
        for (int round = 0; round < 2; round++) {
            enterState(c.state);
            int hits = 0;
            for (float f = c.frame - 3; f < c.frame + 5; f += 1) {
                boss().motionFrame = f;
                boss().Update();
                hits += boss().attackHit;
                if (boss().attackHit) {
                    EXPECT_GE(f, c.frame);
                }
            }
            EXPECT_EQ(hits, 1);
            enterState(BS_HOVER);
        }
    }
}

// hp and eventFlag are set to known values before each call, so the values read afterwards come
// from that call: hp is refilled to 100 both times, the flag is raised only along with state 7.
TEST_F(LastBoss3BossTest, NextAttackAlternatesRiseAndIceThrowWithEventAndRefill)
{
    boss();
    std::vector<int> seq;
    std::vector<int> events;
    for (int i = 0; i < 4; i++) {
        boss().hp = 5;
        boss().eventFlag = 0;
        boss().NextAttack();
        seq.push_back(boss().nextState);
        events.push_back(boss().eventFlag);
        EXPECT_FLOAT_EQ(boss().hp, 100);
    }
    // Init already chose 0; the calls go on with 7, 0, 7, 0.
    EXPECT_EQ(seq, (std::vector<int>{7, 0, 7, 0}));
    EXPECT_EQ(events, (std::vector<int>{1, 0, 1, 0}));
    boss().Update();
    EXPECT_EQ(boss().eventFlag, 0) << "raised for one frame only";
}

// Twenty frames are swept and one sound is expected, which allows a single throw without fixing
// its frame. The target is the camera moved 100 units ahead: z 5 becomes -95, while x and y stay
// as they are.
TEST_F(LastBoss3BossTest, IceThrowFromSubModelAtTheCamera)
{
    enterState(BS_ICE_THROW);
    EXPECT_EQ(ice().speedRow, 0);
    boss().cameraPos = pt(1, 200, 5);
    sounds().clear();
    for (float f = 120; f < 140; f += 1) {
        boss().motionFrame = f;
        boss().Update();
    }
    EXPECT_EQ(played(1870022), 1);
    EXPECT_EQ(ice().nextState, IB_TO_PLAYERS);
    EXPECT_TRUE(near3(ice().start, 0, -150, -1000)) << "node 0 of the sub-model at the boss";
    EXPECT_TRUE(near3(ice().target, 1, 200, -95));
    boss().motionFrame = kIceEnd;
    boss().Update();
    EXPECT_EQ(boss().nextState, BS_HOVER);
}

// Each InitIceBall takes the flight time of the current speedRow and moves the row on. The times
// fall from 120 to 70 and then, from the twelfth throw, alternate between 30 and 70.
TEST_F(LastBoss3BossTest, IceBallRowsFlightAndSpin)
{
    CIceBall& b = ice();
    std::vector<float> frames;
    for (int i = 0; i < 16; i++) {
        b.InitIceBall(pt(0, 0, -1000), pt(0, 200, -100), IB_TO_PLAYERS);
        frames.push_back(b.flightTime);
    }
    EXPECT_EQ(frames, (std::vector<float>{120, 110, 100, 90, 80, 70, 70, 70, 70, 70, 70, 30, 70, 30, 70, 30}));

    // Back to row 0, so that the flight below has the known time T of 120 frames.
    b.speedRow = 0;
    const KfVectorNNGL from = pt(10, 20, -1000), to = pt(-50, 200, -100);
    b.InitIceBall(from, to, IB_TO_PLAYERS);
    // InitIceBall leaves state alone and writes nextState; the first Update switches over and also
    // makes the first step of the flight.
    EXPECT_EQ(b.state, IB_IDLE);
    b.rotation[0] = b.rotation[1] = b.rotation[2] = 0;
    b.Update();
    EXPECT_EQ(b.state, IB_TO_PLAYERS);
    // Depth runs evenly, 900 / 120 or 7.5 a frame, while x and y start at 5 and 2 and are slowed
    // so as to meet the target at T. For x, 10 + 5 * 120 - decelX * 120 * 120 / 2 must give -50,
    // so decelX is 660 / 7200, about 0.0917.
    EXPECT_TRUE(near3(b.position, (5 - b.decelX * 0.5f) + 10, (2 - b.decelY * 0.5f) + 20, -1000 + 900.0f / 120));
    // The spin per frame is the starting speed times 3 times 182.04444, cut to an integer: for x 5
    // * 3 * 182.04444 gives 2730.
    EXPECT_EQ(b.rotation[0], int(5 * 3 * 182.04444f));
    EXPECT_EQ(b.rotation[2], int(900.0f / 120 * 3 * 182.04444f));
    int reachedAt = -1;
    for (int f = 2; f <= 125 && reachedAt < 0; f++) {
        b.Update();
        if (f == 120) {
            EXPECT_TRUE(near3(b.position, -50, 200, -100, 1e-2)) << "the target at t = T";
        }
        if (b.reached)
            reachedAt = f;
    }
    EXPECT_EQ(reachedAt, 121) << "reached the frame after its z got to the target's";
    EXPECT_EQ(b.state, IB_TO_PLAYERS);
    EXPECT_EQ(b.nextState, IB_BREAK);
    b.Update();
    EXPECT_EQ(b.state, IB_BREAK);
    EXPECT_EQ(b.nextState, IB_IDLE) << "no effect player 30029: the break lasts one frame";
    b.Update();
    EXPECT_EQ(b.state, IB_IDLE);
}

// The target at z 3000 lies far behind the camera, so the ball leaves the view long before it
// could count as having reached its target. That leaves the view test as the way to IB_IDLE.
TEST_F(LastBoss3BossTest, IceBallLeavingTheViewGoesIdle)
{
    CIceBall& b = ice();
    b.InitIceBall(pt(0, 200, -1000), pt(0, 200, 3000), IB_TO_BOSS);
    int frames = 0;
    while (b.nextState != IB_IDLE && frames < 200) {
        b.Update();
        frames++;
    }
    EXPECT_LT(frames, 200);
    EXPECT_GT(b.position.z, 400.0f) << "behind the camera by more than the radius";
}

// The counter g_kickTime picks the foot, and each foot has its own offset from the ball so that
// the foot, not the middle of the boss, meets it. From a ball at (0, 200) the back foot gives (30,
// 150) and the other one (23, 273).
TEST_F(LastBoss3BossTest, KicksAlternateAndSendTheBallBack)
{
    enterState(BS_HOVER);
    g_kickTime = 7;
    boss().position = pt(0, 150, -1000);
    ice().InitIceBall(pt(0, 200, -300), pt(0, 200, -1000), IB_TO_BOSS);
    ice().Update();
    const KfVectorNNGL ball = pt(0, 200, -1000);
    boss().CallBossRushToBall(ball, 20);
    EXPECT_EQ(boss().nextState, BS_KICK_B) << "odd counter: back foot";
    EXPECT_EQ(g_kickTime, 8);
    EXPECT_TRUE(near3(boss().moveTarget, 30, 150, -1000));
    sounds().clear();
    boss().Update();
    EXPECT_EQ(boss().state, BS_KICK_B);
    // The run takes the frames the ball still needs, and the motion starts that much before frame
    // 45. With 20 frames it starts at 25, so that frame 45 falls on the arrival.
    EXPECT_FLOAT_EQ(boss().motionFrame, 25.0f) << "45 - frames";
    // One Update has already run, so these make 19 of the 20 frames; the next one arrives, kicks
    // and turns the ball back to the players.
    for (int f = 0; f < 18; f++)
        boss().Update();
    EXPECT_EQ(played(1870023), 0) << "the run lasts the frames given";
    boss().Update();
    EXPECT_TRUE(near3(boss().position, 30, 150, -1000));
    EXPECT_EQ(played(1870023), 1);
    EXPECT_EQ(boss().kickOn, 1);
    EXPECT_EQ(ice().nextState, IB_TO_PLAYERS);
    boss().Update();
    EXPECT_EQ(played(1870023), 1) << "one kick per run";
    boss().CallBossRushToBall(ball, 10);
    EXPECT_EQ(boss().nextState, BS_KICK_R);
    EXPECT_TRUE(near3(boss().moveTarget, 23, 273, -1000));
    // One below the limit: the call raises the counter to 65530, which is stored as 0.
    g_kickTime = 65529;
    boss().CallBossRushToBall(ball, 10);
    EXPECT_EQ(g_kickTime, 0) << "wraps at 65530";
}

// With the boss down the target is the ball itself, without a foot offset, because the boss is
// there to be struck. Eight updates outlast the five frames given, so a kick would have been
// heard.
TEST_F(LastBoss3BossTest, DownedBossAimsAtTheBallAndDoesNotKick)
{
    enterState(BS_HOVER);
    boss().hp = 0;
    boss().Update();
    EXPECT_EQ(boss().alive, 0);
    const KfVectorNNGL ball = pt(5, 6, -900);
    boss().CallBossRushToBall(ball, 5);
    EXPECT_TRUE(near3(boss().moveTarget, 5, 6, -900));
    sounds().clear();
    for (int f = 0; f < 8; f++)
        boss().Update();
    EXPECT_EQ(played(1870023), 0);
    EXPECT_EQ(boss().state, BS_DOWN);
}

// Emptying hp leads to BS_DOWN from the states of the first list, while 0 and 7 go on regardless.
// The rest follows one boss through the fall, the retreat and the final cycle.
TEST_F(LastBoss3BossTest, KnockDownByStateAndFinalCycle)
{
    for (int s : {1, 2, 3, 4, 8, 9, 10, 11, 12, 13, 14, 15, 16}) {
        SCOPED_TRACE(s);
        enterState(s);
        boss().hp = 0;
        boss().Update();
        boss().Update();
        EXPECT_EQ(boss().nextState, BS_DOWN);
    }
    for (int s : {0, 7}) {
        SCOPED_TRACE(s);
        enterState(s);
        boss().hp = 0;
        boss().Update();
        boss().Update();
        EXPECT_NE(boss().nextState, BS_DOWN);
    }
    // Down breaks every flying fire ball in the charges.
    enterState(BS_CHARGE_A);
    boss().CraeteFireBall(0);
    // One ball is set to arrived so that the knock-down can be seen to pick by state: flying balls
    // break, an arrived one keeps its state for the controller to settle.
    static_cast<CFireBall*>(balls_.front())->state = FB_ARRIVED;
    boss().hp = 0;
    boss().Update();
    boss().Update();
    std::vector<int> states;
    for (CObjectBoss3* o : balls_)
        states.push_back(static_cast<CFireBall*>(o)->state);
    EXPECT_EQ(states, (std::vector<int>{FB_ARRIVED, FB_BROKEN, FB_BROKEN}));
    // Down breaks an ice ball flying at the players in the ice states.
    enterState(BS_HOVER);
    ice().InitIceBall(pt(0, 0, -1000), pt(0, 0, -100), IB_TO_PLAYERS);
    // The ball needs one Update to be in IB_TO_PLAYERS as its state and not just as the next one.
    ice().Update();
    boss().hp = 0;
    boss().Update();
    boss().Update();
    EXPECT_EQ(ice().nextState, IB_BREAK);

    // 17 -> 18 -> NextAttack; with the gauge reached, the final cycle.
    sounds().clear();
    // Set before the retreat ends, as that is where the way to the final cycle is chosen in place
    // of the usual next attack.
    boss().gaugeReached = 1;
    bossUntil(BS_DOWN);
    EXPECT_EQ(played(1870084), 1);
    bossUntil(BS_RETREAT);
    const int before = boss().breakCount;
    bossUntil(BS_FINAL_RISE);
    EXPECT_EQ(boss().breakCount, before + 1);
    std::vector<int> order;
    // Only changes of state are recorded. Seven of them cover a full turn, 13, 14, 16, 15, and the
    // start of the second, which shows that the cycle closes on 13 and does not pass through the
    // final rise again.
    for (int f = 0; f < 5000 && order.size() < 7; f++) {
        const int s = boss().state;
        bossFrame();
        if (boss().state != s)
            order.push_back(boss().state);
    }
    EXPECT_EQ(order, (std::vector<int>{13, 14, 16, 15, 13, 14, 16}));
    // A knock-down in 14 resumes at 16; in 15 at 13.
    for (const auto& c : {std::pair<int, int>{14, 16}, std::pair<int, int>{15, 13}}) {
        enterState(c.first);
        boss().hp = 0;
        bossUntil(BS_FINAL_RISE);
        bossUntil(c.second);
        EXPECT_NE(boss().state, BS_ICE_THROW);
    }
}

// Regeneration is limited by time: 40 hp and 60 frames give 100. The second half stops after 30
// updates, the entry among them, and finds 70, so the refill is a steady point per frame and not a
// jump at the end.
TEST_F(LastBoss3BossTest, FinalRegenRefillsOnePointPerFrameForSixtyFrames)
{
    for (int s : {BS_FINAL_REGEN, BS_FINAL_SWING}) {
        SCOPED_TRACE(s);
        // nextState is written directly, so that hp can be set before the entry and the entry's
        // own Update is counted as the first of the 60 frames.
        boss().nextState = s;
        boss().hp = 40;
        boss().Update();
        ASSERT_EQ(boss().regenTime, 59) << "60 at entry, one frame taken";
        EXPECT_FLOAT_EQ(boss().hp, 41);
        for (int f = 0; f < 70; f++) {
            // Holding the motion at frame 2 keeps the state from running to its end while the
            // refill is counted.
            boss().motionFrame = 2;
            boss().Update();
        }
        EXPECT_FLOAT_EQ(boss().hp, 100);
        enterState(BS_HOVER);
        boss().nextState = s;
        boss().hp = 40;
        for (int f = 0; f < 30; f++) {
            boss().motionFrame = 2;
            boss().Update();
        }
        EXPECT_FLOAT_EQ(boss().hp, 70);
        enterState(BS_HOVER);
    }
}

// The four amounts differ, so the hp lost tells which entry of cancel was used: the first for
// states 0 to 6, the second for 7 to 11, the third for 13 and 14, the fourth for 15 and 16. State
// 12 accepts the hit but takes nothing, 17 and 18 refuse it.
TEST_F(LastBoss3BossTest, CancelBloodByState)
{
    boss().cancel[0] = 1;
    boss().cancel[1] = 2;
    boss().cancel[2] = 4;
    boss().cancel[3] = 8;
    const struct {
        int state;
        float taken;
        bool result;
    } cases[] = {{0, 1, true},  {2, 1, true},  {3, 1, true},  {4, 1, true},   {5, 1, true},   {6, 1, true},
                 {1, 1, true},  {7, 2, true},  {8, 2, true},  {9, 2, true},   {10, 2, true},  {11, 2, true},
                 {12, 0, true}, {13, 4, true}, {14, 4, true}, {15, 8, true},  {16, 8, true},  {17, 0, false},
                 {18, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // state is written directly and no Update runs, so the state logic cannot change
        // markHidden or hp before the call.
        boss().state = c.state;
        boss().markHidden = 0;
        boss().hp = 50;
        EXPECT_EQ(boss().CancleBlood(), c.result);
        EXPECT_FLOAT_EQ(boss().hp, 50 - c.taken);
    }
    boss().state = 1;
    boss().markHidden = 1;
    EXPECT_FALSE(boss().CancleBlood());
}

// At a depth of 1000 the radius is 1000 * 0.038167938, about 38.2, so it grows with the distance.
// The hit test compares the distance from the aim line to the weak point with it; in
// BS_FINAL_REGEN the radius is 9.
TEST_F(LastBoss3BossTest, WeakPointHitIsStrictAndRadiusFollowsDepth)
{
    enterState(BS_CIRCLE);
    EXPECT_TRUE(near3(boss().weakPointPos, 0, 150, -1000));
    EXPECT_FLOAT_EQ(boss().hitRadius, 1000 * 0.038167938f);
    boss().hitRadius = 10;
    IzCollisionLine line;
    line.pos = pt(10, 150, 0);
    line.vec = KfVectorDirection(0, 0, -1);
    KfVectorNNGL hit = pt(0, 0, 0);
    sounds().clear();
    EXPECT_FALSE(boss().CheckCollisonTarget(line, hit)) << "exactly the radius away misses";
    EXPECT_EQ(played(1870030), 0);
    line.pos.x = 9.9f;
    EXPECT_TRUE(boss().CheckCollisonTarget(line, hit));
    // The point handed back is the weak point itself, not the nearest point of the line, which
    // would have x 9.9.
    EXPECT_TRUE(near3(hit, 0, 150, -1000));
    EXPECT_EQ(boss().hitOn, 1);
    EXPECT_EQ(played(1870030), 1);
    enterState(BS_FINAL_REGEN);
    EXPECT_FLOAT_EQ(boss().hitRadius, 9);
    // The gauge frame from hp.
    const struct {
        float hp, frame;
    } gauges[] = {{0.4f, 100}, {99.5f, 0}, {50, 50}};
    // The values fit 100 minus hp rounded to a whole number: 99.5 counts as 100 and gives frame 0,
    // 0.4 counts as 0 and gives frame 100.
    for (const auto& g : gauges) {
        boss().hp = g.hp;
        boss().UpdateTarget();
        EXPECT_FLOAT_EQ(boss().hpGauge.GetFrame(), g.frame) << g.hp;
    }
}

// ---------------------------------------------------------------------------
// Fire balls

TEST_F(LastBoss3BossTest, FireBallDeceleratesOntoItsTarget)
{
    CFireBall b(pt(0, 0, -1100), pt(0, 0, -100), nullptr, nullptr);
    b.Update();
    EXPECT_NEAR(b.position.z, -1100 + 13.3f, 0.05f);
    for (int f = 2; f <= 150; f++)
        b.Update();
    EXPECT_NEAR(b.position.z, -100.0f, 1e-2f);
    // Still flying although it is on its target: arrival is judged by depth, and z -100 is short
    // of -16.
    EXPECT_EQ(b.state, FB_FLY);
    b.Update();
    EXPECT_NEAR(b.position.z, -100.0f + 0.5f * b.accel.z, 1e-3f) << "past frame 150 the formula turns back and the deceleration is added once";
}

TEST_F(LastBoss3BossTest, FireBallArrivesAtMinus16AndBrokenFliesOn)
{
    CFireBall a(pt(0, 0, -1000), pt(0, 0, -10), nullptr, nullptr);
    int arrived = 0;
    for (int f = 1; f <= 150 && a.state == FB_FLY; f++) {
        a.Update();
        arrived = f;
    }
    EXPECT_EQ(a.state, FB_ARRIVED);
    EXPECT_GE(a.position.z, -16.0f);
    EXPECT_LT(arrived, 150);
    a.Update();
    EXPECT_EQ(a.state, FB_DONE);

    CFireBall b(pt(0, 0, -1000), pt(0, 0, 0), nullptr, nullptr);
    b.state = FB_BROKEN;
    b.MakeBallBreak();
    int frames = 0;
    while (b.state != FB_DONE && frames < 100) {
        b.Update();
        frames++;
    }
    EXPECT_EQ(frames, 31);
    // A broken ball keeps its starting velocity and is no longer slowed: 31 frames at 13.33 carry
    // it about 413 units, to z -586.7.
    EXPECT_NEAR(b.position.z, -1000 + 31 * b.startVelocity.z, 1e-2f);
    EXPECT_NEAR(b.startVelocity.z, 2000.0f / 150, 1e-3f);
}

// Three balls of one volley take one course each: the first is shot, the second meets the shield,
// the third gets through.
TEST_F(LastBoss3BossTest, ControllerBreaksShotBallsAndShieldsArrivals)
{
    CLastBoss03& c = ctrl();
    c.boss->node6Pos = pt(0, 200, -1000);
    c.boss->CraeteFireBall(0);
    ASSERT_EQ(c.fireBalls.size(), 3u);
    CFireBall* first = static_cast<CFireBall*>(c.fireBalls.front());
    c.player->shotNow = 1;
    c.player->aimLine.pos = pt(0, 200, 0);
    c.player->aimLine.vec = lb3::Sub(first->position, pt(0, 200, 0));
    c.player->aimLine.vec.w = 0;
    owner_->combo[0] = 0;
    const float gauge = owner_->gauge[0];
    sounds().clear();
    c.UpdateFireBall();
    EXPECT_EQ(first->state, FB_BROKEN);
    EXPECT_EQ(played(1870014), 1);
    EXPECT_EQ(owner_->combo[0], 1);
    EXPECT_FLOAT_EQ(owner_->gauge[0], gauge) << "a ball break adds no gauge";
    // Arrival with the shield up: 1870034, done, the flash restarts.
    CFireBall* second = static_cast<CFireBall*>(*std::next(c.fireBalls.begin()));
    // The state is set by hand to spare the flight; the controller acts on FB_ARRIVED wherever the
    // ball is.
    second->state = FB_ARRIVED;
    c.player->shotNow = 0;
    c.player->shieldUp = 1;
    c.UpdateFireBall();
    EXPECT_EQ(played(1870034), 1);
    EXPECT_EQ(second->state, FB_DONE);
    EXPECT_EQ(c.flashOn, 1);
    EXPECT_EQ(c.cameraCtrl->mode, 5) << "the camera shakes";
    c.UpdateFireBall();
    // Only the shielded ball is removed. The shot one is still in FB_BROKEN, flying on, and counts
    // along with the third.
    EXPECT_EQ(c.fireBalls.size(), 2u) << "done balls go on the next pass";
    // Unshielded arrival: 1870018, the fire hit and the combo loss.
    CFireBall* third = static_cast<CFireBall*>(c.fireBalls.back());
    third->state = FB_ARRIVED;
    c.player->shieldUp = 0;
    owner_->combo[0] = 4;
    c.UpdateFireBall();
    EXPECT_EQ(played(1870018), 1);
    EXPECT_EQ(c.player->hitActive, 1);
    EXPECT_EQ(c.player->hitKind, LB3_HIT_FIRE);
    EXPECT_EQ(c.player->fireHitOn, 1);
    EXPECT_EQ(owner_->combo[0], 0);
}

// Same volley and same aim as for the player's shot that breaks a ball, but fired by the gun
// alone, as the player's shotNow is not set here.
TEST_F(LastBoss3BossTest, SecondGunNeverBreaksBalls)
{
    CLastBoss03& c = ctrl(2);
    c.gun = new CGun;
    c.boss->node6Pos = pt(0, 200, -1000);
    c.boss->CraeteFireBall(0);
    CFireBall* first = static_cast<CFireBall*>(c.fireBalls.front());
    c.gun->shotNow = 1;
    c.gun->aimLine.pos = pt(0, 200, 0);
    c.gun->aimLine.vec = lb3::Sub(first->position, pt(0, 200, 0));
    c.UpdateFireBall();
    EXPECT_EQ(first->state, FB_FLY);
}

// The random draw picks the point on the boss side to which the shield sends the ball. Draws 0 to
// 6 are tried in turn, each with a fresh throw from speed row 0.
TEST_F(LastBoss3BossTest, ShieldReturnsTheIceBallAndTheBossRushesOnce)
{
    CLastBoss03& c = ctrl();
    static int draw;
    lb3::SetRandom([](int) { return draw; });
    for (draw = 0; draw < 7; draw++) {
        SCOPED_TRACE(draw);
        c.iceBall->speedRow = 0;
        c.iceBall->InitIceBall(pt(0, 200, -1000), pt(0, 200, -100), IB_TO_PLAYERS);
        c.player->shieldUp = 1;
        sounds().clear();
        int rushes = 0, frames = 0;
        while (frames < 400) {
            const int before = c.boss->nextState;
            c.UpdateIceBall();
            frames++;
            if (c.boss->rushPending && before != c.boss->nextState)
                rushes++;
            if (c.iceBall->state == IB_TO_BOSS && c.iceBall->elapsed > 0 && played(1870035) == 1)
                break;
        }
        EXPECT_EQ(played(1870035), 1);
        EXPECT_EQ(c.iceBall->state, IB_TO_BOSS);
        const KfVectorNNGL want = Lb3_HitPoint(draw);
        EXPECT_TRUE(near3(c.iceBall->target, want.x, want.y, want.z));
        if (draw == 6) {
            EXPECT_TRUE(near3(c.iceBall->target, 0, 200, -1000)) << "a draw past the table takes row 0";
        }
        c.boss->rushPending = 0;
        int calls = 0;
        for (int f = 0; f < 200 && c.iceBall->state == IB_TO_BOSS; f++) {
            // Taken before the update, which uses up one frame itself; hence the boss is given
            // left - 1 frames. The call falls on the first frame with 30 or fewer left, so that a
            // remainder of 30 gives a run of 29.
            const float left = c.iceBall->flightTime - c.iceBall->elapsed;
            c.UpdateIceBall();
            if (c.boss->rushPending) {
                calls++;
                EXPECT_LE(left, 30.0f);
                EXPECT_GT(left, 29.0f);
                EXPECT_FLOAT_EQ(c.boss->moveTime, left - 1);
                // Cleared by hand, as the boss is not updated in this loop. A second call on the
                // same flight would raise the flag again and be counted.
                c.boss->rushPending = 0;
            }
        }
        EXPECT_EQ(calls, 1);
    }
}

// Without the shield the ball is not sent back: it breaks at the players, costs the combo, and the
// shield's sound 1870035 stays out.
TEST_F(LastBoss3BossTest, UnshieldedIceBallBreaksAndFellsTheBoss)
{
    CLastBoss03& c = ctrl();
    c.iceBall->InitIceBall(pt(0, 200, -1000), pt(0, 200, -100), IB_TO_PLAYERS);
    owner_->combo[0] = 3;
    sounds().clear();
    for (int f = 0; f < 300 && c.iceBall->state != IB_BREAK; f++)
        c.UpdateIceBall();
    EXPECT_EQ(c.iceBall->state, IB_BREAK);
    EXPECT_EQ(c.boss->nextState, BS_FALL);
    EXPECT_EQ(c.player->hitKind, LB3_HIT_ICE);
    EXPECT_EQ(owner_->combo[0], 0);
    EXPECT_EQ(played(1870035), 0);
}

// The ball must be nearer than twice hitRadius, here 20: at 20.5 it flies on, at 19 it breaks. The
// collision step is called alone, so state and nextState are both set first.
TEST_F(LastBoss3BossTest, ReturnedBallStrikesTheDownedBoss)
{
    CLastBoss03& c = ctrl();
    c.iceHitGauge = 0.1f;
    c.boss->state = BS_DOWN;
    c.boss->position = pt(0, 150, -1000);
    c.boss->hitRadius = 10;
    c.iceBall->state = c.iceBall->nextState = IB_TO_BOSS;
    c.iceBall->position = pt(0, 150, -1020.5f);
    c.UpdateIceBallCollisionBoss();
    EXPECT_EQ(c.iceBall->nextState, IB_TO_BOSS) << "20.5 is not within 2 x 10";
    c.iceBall->position = pt(0, 150, -1019);
    const float before = owner_->gauge[0];
    c.UpdateIceBallCollisionBoss();
    EXPECT_EQ(c.iceBall->nextState, IB_BREAK);
    // The sum of both gauge fields is compared, so the check holds whichever of them receives the
    // gain.
    EXPECT_GT(owner_->gauge[0] + owner_->gaugeTotal[0], before) << "the shield player's share grows";
    c.boss->state = BS_HOVER;
    c.iceBall->nextState = IB_TO_BOSS;
    c.UpdateIceBallCollisionBoss();
    EXPECT_EQ(c.iceBall->nextState, IB_TO_BOSS) << "passes a boss that is not down";
}

}  // namespace
}  // namespace lb3test
