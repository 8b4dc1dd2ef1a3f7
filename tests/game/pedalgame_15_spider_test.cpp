// The spiders of game 15 without a display: the path graphs and their shared
// cursors, spiders frame by frame against positions integrated here, the
// manager's stamps, marks, hops and lists, the splat pool's limit, and the
// spawn schedules with their timing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "game/pedalgames/pedal_frame.h"
#include "game/pedalgames/spider03/spider.h"
#include "game/pedalgames/spider03/spider_mgr.h"
#include "game/pedalgames/spider03/spider_path.h"
#include "tests/game/pedalgame_fixture.h"
#include "tests/game/test_frame_rate.h"

namespace {

using PointPtr = SharedPointer<CPathPoint>;

// The point has no connections yet, so a spider that reaches it finds its route at an end.
PointPtr point(float x, float z)
{
    PointPtr p = ObjectFactory::GetObject<CPathPoint>();
    p->position.Set(x, 0.0f, z);
    return p;
}

// The ASSERT keeps an empty holder from being dereferenced, but returns only from this helper, so
// the calling test goes on. x and z get a tolerance because they come from sines and cosines.
void expectAt(const PointPtr& p, float x, float z)
{
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->position.x, x, 1e-4f);
    EXPECT_FLOAT_EQ(p->position.y, 0.0f);
    EXPECT_NEAR(p->position.z, z, 1e-4f);
}

// Compares the objects and not their positions, since two points of the figure eight lie on the
// same spot.
bool connectsOnlyTo(const PointPtr& from, const PointPtr& to)
{
    return from->connections.size() == 1 && from->connections[0].Get() == to.Get();
}

// ---------------------------------------------------------------------------
// Path graph.

TEST(SpiderPath, CrossingGraphIsTwoOneWayRoutesOverAnEllipse)
{
    // Kinds 0 and 1 must build the same graph.
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        SharedPointer<CPathManager> m = ObjectFactory::GetObject<CPathManager>();
        EXPECT_FLOAT_EQ(m->radius, 3.0f);
        m->CreatePath(kind);
        ASSERT_EQ(m->points.size(), 16u);
        const auto& p = m->points;
        // The index counts sixteenths of a turn: point 4 is a quarter turn, z = 6 + 3, and point
        // 12 is three quarters, z = 6 - 3.
        expectAt(p[4], 5.0f, 9.0f);
        expectAt(p[12], 5.0f, 3.0f);
        // x = 5 + 2.2 r cos, z = 6 + r sin at the eighth of a turn.
        expectAt(p[2], 5.0f + 2.2f * 3.0f * std::sqrt(0.5f), 6.0f + 3.0f * std::sqrt(0.5f));
        // Points 0, 7, 8 and 15 leave the ellipse, whose x stays within 5 - 6.6 and 5 + 6.6. They
        // are the far ends of the two routes.
        expectAt(p[0], 35.0f, 2.0f);
        expectAt(p[7], -25.0f, 2.0f);
        expectAt(p[8], -25.0f, 10.0f);
        expectAt(p[15], 35.0f, 10.0f);
        EXPECT_EQ(m->GetSpecialPoint(0).Get(), p[0].Get());
        EXPECT_EQ(m->GetSpecialPoint(1).Get(), p[8].Get());
        // Points 0 to 7 form one route and 8 to 15 the other. Point 7 must not lead on to 8, or a
        // spider would start the second route instead of ending its first.
        for (int i = 0; i < 16; i++) {
            if (i == 7 || i == 15)
                EXPECT_TRUE(p[i]->connections.empty()) << i;
            else
                EXPECT_TRUE(connectsOnlyTo(p[i], p[i + 1])) << i;
        }
        EXPECT_FALSE(p[7]->GetNextConnectPoint());
        EXPECT_FALSE(p[15]->GetFirstConnectPoint());
    }
}

TEST(SpiderPath, FigureEightGraphJoinsTwoCirclesAtTheCentre)
{
    SharedPointer<CPathManager> m = ObjectFactory::GetObject<CPathManager>();
    m->CreatePath(2);
    ASSERT_EQ(m->points.size(), 18u);
    const auto& p = m->points;
    // Points 0 to 7 belong to the circle around (-7, 6) and 8 to 15 to the one around (17, 6); 16
    // and 17 are the entrances. The vector is contiguous, so a[5] is points[5] and b[5] is
    // points[13].
    const PointPtr* a = &p[0];
    const PointPtr* b = &p[8];
    const float h = 3.0f * std::sqrt(0.5f);
    expectAt(a[0], 5.0f, 6.0f);
    expectAt(a[1], h - 7.0f, 6.0f + h);
    expectAt(a[2], -7.0f, 9.0f);
    expectAt(a[4], -25.0f, 2.0f);
    expectAt(a[6], -7.0f, 3.0f);
    expectAt(b[0], 5.0f, 6.0f);
    expectAt(b[2], 17.0f, 9.0f);
    expectAt(b[4], 35.0f, 2.0f);
    // The second circle is numbered the opposite way round from the first: b[2] is at the top,
    // b[4] at the right-hand end, and b[5] an eighth of a turn below the circle's right side.
    expectAt(b[5], 17.0f + h, 6.0f - h);
    expectAt(p[16], -25.0f, 10.0f);
    expectAt(p[17], 35.0f, 10.0f);
    // Both lie at (5, 6) but must be separate points. With one shared point the two routes would
    // meet in one list of connections, and a spider could change routes at the crossing.
    EXPECT_NE(a[0].Get(), b[0].Get());
    EXPECT_EQ(m->GetSpecialPoint(0).Get(), p[16].Get());
    EXPECT_EQ(m->GetSpecialPoint(1).Get(), p[17].Get());
    // The 16 connections, in order, each point with exactly its one.
    const PointPtr& s0 = p[16];
    const PointPtr& s1 = p[17];
    // Two routes: from s0 through a[5] to a[7], then b[0] to b[4], and from s1 through b[5] to
    // b[7], then a[0] to a[4]. Each crosses from one circle to the other at the centre.
    const std::vector<std::pair<const PointPtr*, const PointPtr*>> links = {
        {&s0, &a[5]},   {&a[5], &a[6]}, {&a[6], &a[7]}, {&a[7], &b[0]}, {&b[0], &b[1]}, {&b[1], &b[2]},
        {&b[2], &b[3]}, {&b[3], &b[4]}, {&s1, &b[5]},   {&b[5], &b[6]}, {&b[6], &b[7]}, {&b[7], &a[0]},
        {&a[0], &a[1]}, {&a[1], &a[2]}, {&a[2], &a[3]}, {&a[3], &a[4]}};
    size_t total = 0;
    for (const PointPtr& q : p)
        total += q->connections.size();
    // The checks below look at 16 points, so the total is what rules out an extra connection on
    // the remaining two.
    EXPECT_EQ(total, links.size());
    for (size_t i = 0; i < links.size(); i++)
        EXPECT_TRUE(connectsOnlyTo(*links[i].first, *links[i].second)) << "link " << i;
    EXPECT_TRUE(a[4]->connections.empty());
    EXPECT_TRUE(b[4]->connections.empty());
}

TEST(SpiderPath, ASecondGraphAddsPointsAndOtherKindsChangeNothing)
{
    const int before = Countable<CPathPoint>::s_cnt;
    {
        SharedPointer<CPathManager> m = ObjectFactory::GetObject<CPathManager>();
        EXPECT_FALSE(m->GetSpecialPoint(0));
        EXPECT_FALSE(m->GetSpecialPoint(1));
        m->CreatePath(2);
        PointPtr firstS0 = m->GetSpecialPoint(0);
        // An unknown kind must leave both the points and the entrances as they were.
        for (int kind : {3, -1}) {
            m->CreatePath(kind);
            EXPECT_EQ(m->points.size(), 18u) << kind;
            EXPECT_EQ(m->GetSpecialPoint(0).Get(), firstS0.Get()) << kind;
        }
        // Raw pointers, so that this list does not itself keep the first graph's points alive.
        std::vector<CPathPoint*> first;
        for (const PointPtr& q : m->points)
            first.push_back(q.Get());
        // The new radius affects only the graph built after it: its top point lies at z = 6 + 9 =
        // 15, while the circle's centre stays at x -7.
        m->radius = 9.0f;
        m->CreatePath(2);
        ASSERT_EQ(m->points.size(), 36u);
        EXPECT_EQ(Countable<CPathPoint>::s_cnt, before + 36);
        for (size_t i = 0; i < first.size(); i++)
            EXPECT_EQ(m->points[i].Get(), first[i]) << "the first graph's point " << i << " still held";
        // The entrances move to the newest graph: 18 + 16 = 34 and 18 + 17 = 35.
        EXPECT_EQ(m->GetSpecialPoint(0).Get(), m->points[34].Get());
        EXPECT_EQ(m->GetSpecialPoint(1).Get(), m->points[35].Get());
        expectAt(m->points[18 + 2], -7.0f, 15.0f);  // A2 on the radius-9 circle
        EXPECT_FALSE(m->GetSpecialPoint(2));
    }
    // Connections hold their targets, so points linked in a ring would keep each other alive. Both
    // routes end at an unconnected point, which lets the count come back to where it was.
    EXPECT_EQ(Countable<CPathPoint>::s_cnt, before);
}

TEST(SpiderPath, ConnectionsAreHandedOutInTurnFromOneSharedCursor)
{
    PointPtr p = point(0, 0), x = point(1, 0), y = point(2, 0);
    EXPECT_FALSE(p->GetFirstConnectPoint());
    EXPECT_FALSE(p->GetNextConnectPoint());
    p->ConnectTo(x);
    EXPECT_EQ(p->GetNextConnectPoint().Get(), x.Get()) << "one connection always returns it";
    EXPECT_EQ(p->GetNextConnectPoint().Get(), x.Get());
    p->ConnectTo(y);
    EXPECT_EQ(x.GetCount(), 2) << "the connection holds its target";
    // The cursor is stepped before the connection is returned and wraps at the end. With x at 0, y
    // at 1 and the cursor on 0, the calls give y, x, y.
    EXPECT_EQ(p->GetNextConnectPoint().Get(), y.Get());
    EXPECT_EQ(p->GetNextConnectPoint().Get(), x.Get());
    EXPECT_EQ(p->GetNextConnectPoint().Get(), y.Get());
    EXPECT_EQ(p->GetFirstConnectPoint().Get(), x.Get());
    EXPECT_EQ(p->GetNextConnectPoint().Get(), y.Get()) << "the first call put the cursor back";
    // Connecting to itself adds nothing and leaves the cursor.
    p->ConnectTo(p);
    EXPECT_EQ(p->connections.size(), 2u);
    // The cursor stood on y, at 1, so the next step wraps to x. Had the refused connection reset
    // it to 0, this call would give y.
    EXPECT_EQ(p->GetNextConnectPoint().Get(), x.Get());
    // A new connection puts the cursor back on the first.
    p->GetNextConnectPoint();
    // The call before this one left the cursor on 1. Without a reset the next result would be the
    // new entry at 2, which is x; the y below shows that the cursor went back to 0.
    p->ConnectTo(x);
    EXPECT_EQ(p->connections.size(), 3u);
    EXPECT_EQ(p->GetNextConnectPoint().Get(), y.Get());
    EXPECT_EQ(p->GetNextConnectPoint().Get(), x.Get()) << "a twice-connected target counts twice";
    EXPECT_EQ(p->GetNextConnectPoint().Get(), x.Get());
}

// ---------------------------------------------------------------------------
// Fixture: a frame-time scale of our own and the pedal games' calls recorded.

class SpiderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Scale 1 makes a frame one step, which the frame counts in the tests rely on unless they
        // call setScale.
        rate_.Install(1.0f);
        Rec::cur() = &rec;
        const PedalGameCalls c = pgtest::recording();
        PedalGame_SetCalls(&c);
        spiders_ = Countable<CSpider>::s_cnt;
        points_ = Countable<CPathPoint>::s_cnt;
    }
    void TearDown() override
    {
        PedalGame_SetCalls(nullptr);
        Rec::cur() = nullptr;
        rate_.Restore();
        // Spiders and points held by a test body's locals are gone by now, because the body has
        // returned. A derived fixture must drop its own holders before it calls this TearDown.
        EXPECT_EQ(Countable<CSpider>::s_cnt, spiders_) << "every spider went";
        EXPECT_EQ(Countable<CPathPoint>::s_cnt, points_) << "every path point went";
    }
    void setScale(float s) { rate_.Install(s); }

    using Rec = pgtest::Rec;
    Rec rec;
    pgtest::TestFrameRate rate_;
    int spiders_ = 0;
    int points_ = 0;
};

// A lone spider outside any manager, heading along +x at 0.2 a step. It has no target, so unless
// the test sets one or a sub-state that needs none, its first Main makes it die.
SharedPointer<CSpider> spiderAt(float x, float z, float size = 0.9f)
{
    SharedPointer<CSpider> s = ObjectFactory::GetObject<CSpider>();
    s->position.Set(x, 0.0f, z);
    s->size = size;
    s->speed = 0.2f;
    s->direction.Set(1.0f, 0.0f, 0.0f);
    return s;
}

// The creep as the test expects it: per step, arrival strictly within one
// step, otherwise a turn of 0.3 of the way towards the target; then a step.
struct Walker {
    // (dx, dz) must be a unit vector; step() keeps it one.
    float x, z, dx, dz;
    // Starting at (0, 0) with heading (1, 0), target (0, 10) and speed 0.2, the blend is (0.7,
    // 0.3) with length 0.762, so the heading becomes (0.919, 0.394) and the walker moves to
    // (0.184, 0.079).
    void step(float tx, float tz, float speed)
    {
        const float ex = tx - x, ez = tz - z;
        // Besides telling arrival from turning, this keeps el at or above the speed, so the
        // divisions below cannot be by zero for a positive speed.
        if (ex * ex + ez * ez >= speed * speed) {
            const float el = std::sqrt(ex * ex + ez * ez);
            float nx = dx + 0.3f * (ex / el - dx), nz = dz + 0.3f * (ez / el - dz);
            // The length cannot vanish: even for a target straight behind, the blend of two unit
            // vectors is 0.7 - 0.3 = 0.4 long.
            const float nl = std::sqrt(nx * nx + nz * nz);
            dx = nx / nl;
            dz = nz / nl;
        }
        x += speed * dx;
        z += speed * dz;
    }
};

TEST_F(SpiderTest, CreepSteersTowardsItsTargetFrameByFrameAtEachScale)
{
    for (float s : {1.0f, 2.0f}) {
        SCOPED_TRACE(s);
        setScale(s);
        // Out of reach on purpose: at scale 2 the spider covers at most 20 * 2 * 0.2 = 8 of the 10
        // units, so it neither arrives nor dies.
        PointPtr t = point(0.0f, 10.0f);
        SharedPointer<CSpider> sp = spiderAt(0.0f, 0.0f);
        sp->SetTarget(t);
        Walker w = {0.0f, 0.0f, 1.0f, 0.0f};
        for (int f = 0; f < 20; f++) {
            const unsigned anim = sp->animFrame;
            sp->Main();
            // At scale 2 the creep is two full steps of 0.2, each with its own turn. One step of
            // 0.4 would follow a different curve.
            for (int i = 0; i < int(s); i++)
                w.step(0.0f, 10.0f, 0.2f);
            ASSERT_NEAR(sp->position.x, w.x, 1e-4f) << "frame " << f;
            ASSERT_NEAR(sp->position.z, w.z, 1e-4f) << "frame " << f;
            EXPECT_NEAR(std::hypot(sp->direction.x, sp->direction.z), 1.0f, 1e-5f);
            // The expected advance fits the scale once per creep step and once more in Main: 1 + 1
            // = 2 at scale 1, and 2 * 2 + 2 = 6 at scale 2. The frame number wraps at 60.
            EXPECT_EQ(sp->animFrame, (anim + (s == 2.0f ? 6u : 2u)) % 60u) << "two per step, one scale in Main";
        }
        EXPECT_EQ(sp->state, SPIDER_STATE_ALIVE);
        EXPECT_EQ(sp->timer, unsigned(20 * s));
    }
}

TEST_F(SpiderTest, ATargetExactlyOneStepAwayIsReachedOnlyOnTheNextStep)
{
    // The first point is exactly the speed away from the start, and its connection b lies off to
    // the side, so an early turn towards b would show in the direction.
    PointPtr a = point(0.2f, 0.0f), b = point(0.2f, 5.0f);
    a->ConnectTo(b);
    SharedPointer<CSpider> sp = spiderAt(0.0f, 0.0f);
    sp->SetTarget(a);
    sp->Main();
    EXPECT_EQ(sp->target.Get(), a.Get()) << "|diff| = speed is not within one step";
    EXPECT_FLOAT_EQ(sp->position.x, 0.2f);
    sp->Main();
    // The distance is now 0, less than one step, so the target moves on to the connection while
    // the step itself still follows the old heading, from 0.2 to 0.4.
    EXPECT_EQ(sp->target.Get(), b.Get());
    EXPECT_FLOAT_EQ(sp->direction.x, 1.0f) << "no turn in the step that reaches a point";
    EXPECT_FLOAT_EQ(sp->position.x, 0.4f);
    // At the route's end the spider dies.
    PointPtr end = point(0.0f, 0.0f);
    SharedPointer<CSpider> last = spiderAt(0.1f, 0.0f);
    last->SetTarget(end);
    last->Main();
    EXPECT_EQ(last->state, SPIDER_STATE_DYING);
    EXPECT_FALSE(last->target);
}

TEST_F(SpiderTest, AnEmptyTargetMakesTheSpiderDieWithoutMoving)
{
    SharedPointer<CSpider> sp = spiderAt(3.0f, 4.0f);
    // A value other than 0, so that the reset shows: without it the timer would read 8 afterwards.
    sp->timer = 7;
    sp->Main();
    EXPECT_EQ(sp->state, SPIDER_STATE_DYING);
    EXPECT_FLOAT_EQ(sp->position.x, 3.0f);
    EXPECT_FLOAT_EQ(sp->position.z, 4.0f);
    EXPECT_EQ(sp->timer, 1u) << "set to 0, then counted in Main";
}

TEST_F(SpiderTest, AHopRisesToItsTopAndLandsOnItsSixteenthFrame)
{
    // Straight ahead and far out of reach, so the walk under the hop is a plain 0.2 a frame, with
    // no turn and no arrival.
    PointPtr t = point(100.0f, 0.0f);
    SharedPointer<CSpider> sp = spiderAt(0.0f, 0.0f);
    sp->SetTarget(t);
    sp->subState = SPIDER_SUB_JUMP;
    sp->jumpSpeed = sp->jumpLaunchSpeed = 1.6f;
    float top = 0.0f;
    std::vector<float> heights;
    int landed = 0;
    // The loop ends at the landing; the limit of 20 only stops a hop that does not land, and
    // landed then stays 0 and fails the check.
    for (int f = 1; f <= 20 && !landed; f++) {
        sp->Main();
        heights.push_back(sp->position.y);
        top = std::max(top, sp->position.y);
        if (sp->subState == SPIDER_SUB_CREEP)
            landed = f;
    }
    // This fits a landing once the speed has fallen to minus the launch speed, 1.6 - 16 * 0.2 =
    // -1.6. Added up, the steps would still leave the spider 1.6 high, so the landing has to set
    // the height to 0.
    EXPECT_EQ(landed, 16);
    ASSERT_GE(heights.size(), 3u);
    EXPECT_NEAR(heights[0], 1.6f, 1e-5f);
    // The speed drops by 0.2 a frame, so the heights are 1.6, then 1.6 + 1.4 = 3.0, then 3.0 + 1.2
    // = 4.2. The rises down to 0.2 add up to the top of 7.2.
    EXPECT_NEAR(heights[1], 3.0f, 1e-5f);
    EXPECT_NEAR(heights[2], 4.2f, 1e-5f);
    EXPECT_NEAR(top, 7.2f, 1e-5f);
    EXPECT_FLOAT_EQ(sp->position.y, 0.0f);
    EXPECT_EQ(sp->timer, 1u) << "reset on landing, then counted in Main";
    // The speed is put back to the launch speed on landing, not left at its negative end value.
    EXPECT_FLOAT_EQ(sp->jumpSpeed, 1.6f);
    EXPECT_NEAR(sp->position.x, 16 * 0.2f, 1e-4f) << "the route is walked during the hop";
}

TEST_F(SpiderTest, AnEscapingSpiderRunsStraightAwayFromTheCentreAtAnyScale)
{
    for (float s : {1.0f, 2.0f}) {
        setScale(s);
        SharedPointer<CSpider> sp = spiderAt(8.0f, 10.0f);
        // No target is set, which would kill a creeping spider; an escaping one must not look for
        // it.
        sp->subState = SPIDER_SUB_ESCAPE;
        sp->Main();
        // (3, 4) from (5, 6): the unit (0.6, 0.8).
        EXPECT_NEAR(sp->position.x, 8.0f + 0.48f, 1e-5f) << s;
        EXPECT_NEAR(sp->position.z, 10.0f + 0.64f, 1e-5f) << s;
        EXPECT_NEAR(sp->direction.x, 0.6f, 1e-6f);
        EXPECT_EQ(sp->state, SPIDER_STATE_ALIVE) << "no route, no death";
    }
}

TEST_F(SpiderTest, ADyingSpiderFadesOverOneHundredFiftyFrames)
{
    SharedPointer<CSpider> sp = spiderAt(0, 0);
    sp->state = SPIDER_STATE_DYING;
    // The expected alpha is 1 - timer / 150, worked out before Main counts the timer: 75 gives 0.5
    // and 149 gives 1 / 150.
    sp->timer = 75;
    sp->Main();
    EXPECT_FLOAT_EQ(sp->alpha, 0.5f);
    sp->timer = 149;
    sp->Main();
    EXPECT_NEAR(sp->alpha, 1.0f / 150.0f, 1e-7f);
    EXPECT_EQ(sp->state, SPIDER_STATE_DYING);
    // The previous Main counted the timer from 149 to 150, so this one finds the fade complete and
    // changes the state.
    sp->Main();
    EXPECT_EQ(sp->state, SPIDER_STATE_DEAD);
    EXPECT_FLOAT_EQ(sp->alpha, 0.0f);
}

TEST_F(SpiderTest, EffectIdsSkipThoseInUseAndAStampedSpiderKillsItsOwn)
{
    // Ids are tried from 15200 upwards, so with these three live the first free one is the gap at
    // 15202.
    rec.live = {15200, 15201, 15203};
    SharedPointer<CSpider> a = spiderAt(0, 0);
    EXPECT_EQ(a->effectId, 15202);
    // With nothing live the search starts again at 15200: it is the live effects that block an id,
    // not the ids other spiders already hold.
    rec.live.clear();
    SharedPointer<CSpider> b = spiderAt(0, 0);
    EXPECT_EQ(b->effectId, 15200);
    b->Clear();
    EXPECT_TRUE(rec.kills.empty()) << "an unstamped spider kills nothing";
    a->stamped = 1;
    a->Clear();
    EXPECT_EQ(rec.kills, std::vector<int>{15202});
    EXPECT_EQ(a->model, nullptr);
    EXPECT_EQ(a->drawGate, nullptr);
}

TEST_F(SpiderTest, ShowSpiderHopLandsOnceAndMoveEscapeIgnoresTheScale)
{
    setScale(2.0f);
    SharedPointer<CSpider> sp = spiderAt(2.0f, 0.0f);
    // Launch and current speed are set together, because the hop ends when the speed has fallen to
    // minus the launch speed.
    sp->jumpSpeed = sp->jumpLaunchSpeed = 1.0f;
    int frames = 0;
    while (!sp->landed && frames < 50) {
        sp->JumpEscape();
        frames++;
    }
    EXPECT_EQ(frames, 5);  // 1.0 - 0.4 per call reaches -1.0 after five
    // A landed spider rests slightly above the floor here, unlike the hop in Main, which ends at
    // exactly 0.
    EXPECT_FLOAT_EQ(sp->position.y, 0.001f);
    // Gives the spider a fresh upward speed, so that only the landed flag can keep it down.
    sp->jumpSpeed = 1.0f;
    sp->JumpEscape();
    EXPECT_FLOAT_EQ(sp->position.y, 0.001f) << "one hop only";
    KfVectorNNGL from;
    // Same x as the spider, but higher and further along z. The whole move of 0.4 shows in z, so
    // the height difference takes no part in the direction.
    from.Set(2.0f, 5.0f, 3.0f);
    sp->MoveEscape(from);
    EXPECT_NEAR(sp->position.z, -0.4f, 1e-6f);
    EXPECT_FLOAT_EQ(sp->position.x, 2.0f);
    sp->LoadDataBank(73);
    EXPECT_EQ(sp->model, nullptr) << "no bank, no model";
}

// ---------------------------------------------------------------------------
// Manager.

class SpiderMgrTest : public SpiderTest {
protected:
    void SetUp() override
    {
        // The base goes first, so that its counts are taken before the manager and graph create
        // anything.
        SpiderTest::SetUp();
        mgr = ObjectFactory::GetObject<CSpiderManager>();
        graph = ObjectFactory::GetObject<CPathManager>();
        graph->CreatePath(0);
        mgr->LinkToPathMgr(graph);
    }
    void TearDown() override
    {
        // The manager owns the spiders and the graph holds the points, so both must go before the
        // base compares the counts.
        mgr = SharedPointer<CSpiderManager>();
        graph = SharedPointer<CPathManager>();
        SpiderTest::TearDown();
    }
    // A spider of `kind` placed at (x, z), creeping towards a far point.
    CSpider* add(int kind, float x, float z)
    {
        mgr->NewSpider(kind, 0);
        // Kinds 3 to 5 are kept in a list of their own, so the newest spider has to be looked for
        // there.
        const bool needle = kind >= 3 && kind <= 5;
        CSpider* s = needle ? static_cast<CSpider*>(mgr->needleList.back().Get()) : mgr->aliveList.back().Get();
        s->position.Set(x, 0.0f, z);
        // The lists own the spider, and the pointer lives as long as one of them holds it. A stamp
        // moves it to dyingList, so tests may still read it afterwards.
        return s;
    }

    SharedPointer<CSpiderManager> mgr;
    SharedPointer<CPathManager> graph;
};

TEST_F(SpiderMgrTest, StampsScoreByKindAndLeaveSplats)
{
    EXPECT_EQ(mgr->_killSpiderInArea(0, 0, 5, 8), 0);
    EXPECT_EQ(mgr->lastKillCount, 0);
    // A stale value, to show that a stamp which hits nothing also resets the count.
    mgr->lastKillCount = 9;
    EXPECT_EQ(mgr->_killSpiderInArea(0, 0, 5, 8), 0) << "an empty floor";
    EXPECT_EQ(mgr->lastKillCount, 0);

    CSpider* golden = add(SPIDER_GOLDEN, 1, 1);
    add(SPIDER_SMALL, 2, 2);
    add(SPIDER_SMALL, 3, 7);
    add(SPIDER_MEDIUM, 20, 20);  // far away
    // Set before the stamp, because the splat takes its rotation from the direction the spider had
    // when it was hit.
    golden->direction.Set(0.0f, 0.0f, 1.0f);
    // The golden spider gives 5 and the two small ones 1 each. The result is the score, while
    // lastKillCount is the number of spiders hit.
    EXPECT_EQ(mgr->_killSpiderInArea(0, 0, 5, 8), 7);
    EXPECT_EQ(mgr->lastKillCount, 3);
    EXPECT_EQ(mgr->nextSplat, 3);
    EXPECT_EQ(rec.played(SPIDER_SE_GOLDEN), 1);
    EXPECT_EQ(mgr->aliveList.size(), 1u);
    ASSERT_EQ(mgr->dyingList.size(), 3u);
    // No Main has run since the stamp, so the stamp itself moved them over and reset their timers.
    for (const auto& s : mgr->dyingList) {
        EXPECT_EQ(s->stamped, 1);
        EXPECT_EQ(s->state, SPIDER_STATE_DYING);
        EXPECT_EQ(s->timer, 0u);
    }
    const SpiderSplat& g = mgr->splat[0];
    EXPECT_EQ(g.active, 1);
    EXPECT_FLOAT_EQ(g.position.x, 1.0f);
    EXPECT_FLOAT_EQ(g.position.z, 1.0f);
    EXPECT_NEAR(g.position.y, -0.1f, 1e-6f);
    EXPECT_LT(mgr->splat[0].position.y, mgr->splat[1].position.y) << "each later splat a little higher";
    EXPECT_FLOAT_EQ(g.scale.x, 1.3f);
    EXPECT_EQ(g.rotation[1], Spider_HeadingYaw(golden->direction) - 16384);
    EXPECT_FALSE(mgr->lifeStamped);

    CSpider* life = add(SPIDER_LIFE, 30, 31);
    // A life spider scores 0 but still counts as a kill, so the return value alone does not tell
    // whether anything was hit. Its position is kept in lifePosition, and it leaves a splat too.
    EXPECT_EQ(mgr->_killSpiderInArea(28, 29, 33, 37), 0);
    EXPECT_EQ(mgr->lastKillCount, 1);
    EXPECT_EQ(mgr->lifeStamped, 1);
    EXPECT_FLOAT_EQ(mgr->lifePosition.x, 30.0f);
    EXPECT_FLOAT_EQ(mgr->lifePosition.z, 31.0f);
    EXPECT_EQ(life->state, SPIDER_STATE_DYING);
    EXPECT_EQ(mgr->nextSplat, 4);
}

TEST_F(SpiderMgrTest, TheReachIsStrictlyOneAndAQuarterSizesAroundTheArea)
{
    // The reach is 1.25 * 0.5 = 0.625 beyond each edge. 10.625 and the other limits are exact in
    // floating point, so these cases really test the strict comparison.
    struct Case {
        float x, z;
        bool hit;
    } cases[] = {
        {10.625f, 4.0f, false}, {10.62f, 4.0f, true},  {-0.625f, 4.0f, false}, {-0.62f, 4.0f, true},
        {2.0f, 8.625f, false},  {2.0f, 8.62f, true},   {2.0f, -0.625f, false}, {2.0f, -0.62f, true},
    };
    for (const Case& c : cases) {
        CSpider* s = add(SPIDER_SMALL, c.x, c.z);  // reach 0.625
        // Rect takes both x bounds and then both z bounds, while _killSpiderInArea takes two
        // corners, x and z alternating. Both calls here describe the same area.
        Rect area = {0, 10, 0, 8};
        EXPECT_EQ(CSpiderManager::IsInArea(*s, area), c.hit) << c.x << ", " << c.z;
        EXPECT_EQ(mgr->_killSpiderInArea(0, 0, 10, 8), c.hit ? 1 : 0) << c.x << ", " << c.z;
        // A missed spider would still be alive and could be hit by a later case; a hit one has
        // already moved to dyingList.
        mgr->aliveList.clear();
    }
}

TEST_F(SpiderMgrTest, NeedleSpidersAreCountedButNeverStampedOrMarked)
{
    CSpider* n = add(SPIDER_NEEDLE_MEDIUM, 2, 2);
    add(SPIDER_NEEDLE_SMALL, 50, 2);
    Rect area = {0, 5, 0, 8};
    // Only the spider at (2, 2) lies in the area; the one at x 50 shows that the position is
    // checked and not just the list's length.
    EXPECT_EQ(mgr->NeedleSpiderInAreaP1(area), 1);
    EXPECT_EQ(mgr->NeedleSpiderInAreaP2(area), 1);
    EXPECT_EQ(mgr->_killSpiderInArea(0, 0, 5, 8), 0);
    EXPECT_EQ(mgr->lastKillCount, 0);
    mgr->ExecuteIfSpiderIsInFootArea(area);
    mgr->ExecuteIfSpiderIsInFootArea(area, area);
    EXPECT_EQ(n->highlight, 0);
    EXPECT_EQ(n->state, SPIDER_STATE_ALIVE);
    EXPECT_EQ(mgr->needleList.size(), 2u);
}

TEST_F(SpiderMgrTest, FootAreasMarkTheSpidersUnderThem)
{
    CSpider* inTwo = add(SPIDER_SMALL, 22, 2);
    CSpider* inOne = add(SPIDER_MEDIUM, 2, 2);
    CSpider* odd = add(SPIDER_SMALL, 3, 3);
    // Its type is still SPIDER_SMALL and it stands inside the first area, so the missing mark
    // shows that marking goes by size and not by type.
    odd->size = 0.7f;  // no stampable size
    Rect a1 = {0, 5, 0, 8}, a2 = {20, 25, 0, 8};
    mgr->ExecuteIfSpiderIsInFootArea(a1, a2);
    EXPECT_EQ(inTwo->highlight, 1);
    EXPECT_EQ(inOne->highlight, 1);
    EXPECT_EQ(odd->highlight, 0);
    // The one-area call also clears marks: inTwo was marked a moment ago and lies outside a1.
    mgr->ExecuteIfSpiderIsInFootArea(a1);
    EXPECT_EQ(inTwo->highlight, 0) << "outside the one area";
    inTwo->highlight = 1;
    inOne->position.Set(50.0f, 0.0f, 50.0f);
    mgr->ExecuteIfSpiderIsInFootArea(a1, a2);
    EXPECT_EQ(inOne->highlight, 0) << "left both areas";
    EXPECT_EQ(inTwo->highlight, 1);
}

TEST_F(SpiderMgrTest, StampsMakeNearbySpidersHopUnlessTheyEscapeOrDie)
{
    KfVectorNNGL c;
    c.Set(0.0f, 0.0f, 0.0f);
    CSpider* s15 = add(SPIDER_SMALL, 15, 0);
    CSpider* s30 = add(SPIDER_SMALL, 0, 30);
    CSpider* s31 = add(SPIDER_SMALL, 31, 0);
    CSpider* n = add(SPIDER_NEEDLE_LARGE, 0, 15);
    // The second argument does not widen the reach: with 99 passed, the spider at 31 still creeps
    // on. The launch speed falls from 1.2 at distance 15 to 0 at 30.
    mgr->AliveSpiderJump(c, 99.0f);
    EXPECT_EQ(s15->subState, SPIDER_SUB_JUMP);
    EXPECT_NEAR(s15->jumpLaunchSpeed, 1.2f, 1e-6f);
    EXPECT_NEAR(s15->jumpSpeed, 1.2f, 1e-6f);
    EXPECT_EQ(s30->subState, SPIDER_SUB_JUMP);
    EXPECT_FLOAT_EQ(s30->jumpLaunchSpeed, 0.0f);
    EXPECT_EQ(s31->subState, SPIDER_SUB_CREEP);
    EXPECT_NEAR(n->jumpLaunchSpeed, 1.2f, 1e-6f) << "needle spiders hop too";
    // A spider in mid-hop is not restarted.
    s15->jumpSpeed = 0.5f;
    c.Set(15.0f, 0.0f, 0.0f);
    mgr->AliveSpiderJump(c, 30.0f);
    EXPECT_FLOAT_EQ(s15->jumpSpeed, 0.5f);
    // Killed in mid-hop: the splat lies on the floor.
    s15->position.y = 4.0f;
    EXPECT_EQ(mgr->_killSpiderInArea(14, -1, 16, 1), 1);
    EXPECT_NEAR(mgr->splat[0].position.y, -0.1f, 1e-6f);
    // Escape: the alive and needle spiders, not the dying one.
    mgr->AliveSpiderEscape();
    EXPECT_EQ(s31->subState, SPIDER_SUB_ESCAPE);
    EXPECT_EQ(n->subState, SPIDER_SUB_ESCAPE);
    EXPECT_EQ(s15->state, SPIDER_STATE_DYING);
    EXPECT_NE(s15->subState, SPIDER_SUB_ESCAPE);
    // Centred on the spider itself, where a hop would be strongest.
    c.Set(31.0f, 0.0f, 0.0f);
    mgr->AliveSpiderJump(c, 30.0f);
    EXPECT_EQ(s31->subState, SPIDER_SUB_ESCAPE) << "escaping spiders ignore hops";
    mgr->Main();
    EXPECT_EQ(s15->state, SPIDER_STATE_DYING) << "the dying stay dying";
}

TEST_F(SpiderMgrTest, SpidersPassThroughTheDyingListAndGo)
{
    const int base = Countable<CSpider>::s_cnt;
    mgr->spawnStop = 1;
    // Empty targets: both die on their first creep.
    PointPtr none;
    // NewSpider has already given the spider a route; the empty holder takes it away.
    add(SPIDER_SMALL, 0, 0)->SetTarget(none);
    CSpider* needle = add(SPIDER_NEEDLE_SMALL, 0, 0);
    needle->SetTarget(none);
    EXPECT_EQ(Countable<CSpider>::s_cnt, base + 2);
    mgr->Main();
    EXPECT_TRUE(mgr->aliveList.empty());
    EXPECT_TRUE(mgr->needleList.empty());
    ASSERT_EQ(mgr->dyingList.size(), 2u);
    EXPECT_EQ(mgr->dyingList.back().Get(), needle) << "the needle spider joins the dying list";
    EXPECT_EQ(mgr->dyingList.back().GetCount(), 1) << "the same counter, the needle list's holder gone";
    int frames = 1;
    // The limit of 400 only keeps a spider that never goes from hanging the test.
    while (!mgr->dyingList.empty() && frames < 400) {
        mgr->Main();
        frames++;
    }
    // The first Main makes them die and leaves the timer at 1. Frame n then sees n - 1, so frame
    // 151 sees 150 and turns them dead, and frame 152 takes them off the list.
    EXPECT_EQ(frames, 152) << "dead 150 frames after dying, removed in the next Main";
    EXPECT_EQ(Countable<CSpider>::s_cnt, base);
}

TEST_F(SpiderMgrTest, ThePoolKeepsTwoHundredSplatsAndReusesTheOldest)
{
    for (int i = 0; i < 205; i++) {
        // Earlier spiders have left aliveList by the time the next one is added, so each stamp
        // hits exactly one.
        add(SPIDER_SMALL, float(i), 0);
        ASSERT_EQ(mgr->_killSpiderInArea(float(i) - 0.1f, -0.1f, float(i) + 0.1f, 0.1f), 1);
        // Gives slot 0 the look of an old, half-faded splat, so that its reuse at i = 200 has
        // something to reset. The comma keeps both assignments under the if.
        if (i == 0)
            mgr->splat[0].age = 40, mgr->splat[0].alpha = 0.3f;
    }
    // nextSplat counts on past the pool, and the slot is its remainder by 200: the kill at i = 204
    // goes to slot 4, while slot 5 still holds the one at x 5.
    EXPECT_EQ(mgr->nextSplat, 205);
    EXPECT_FLOAT_EQ(mgr->splat[4].position.x, 204.0f) << "the 205th kill in the fifth slot";
    EXPECT_FLOAT_EQ(mgr->splat[0].position.x, 200.0f);
    EXPECT_EQ(mgr->splat[0].age, 0) << "a reused slot starts afresh";
    EXPECT_FLOAT_EQ(mgr->splat[0].alpha, 1.0f);
    EXPECT_FLOAT_EQ(mgr->splat[5].position.x, 5.0f);
}

// ---------------------------------------------------------------------------
// Schedules.

TEST_F(SpiderMgrTest, SchedulesAreChosenByTheSeventhOrFirstCharacter)
{
    mgr->CreateSpider("spider1.txt");
    EXPECT_EQ(mgr->entryCount, 35);
    // Both spawners read the same table; the second starts at entry 8 and the first at entry 0.
    EXPECT_EQ(mgr->entryIndex[1], 8);
    EXPECT_EQ(mgr->entryIndex[0], 0);
    EXPECT_EQ(mgr->schedule[11].type, 4);
    EXPECT_EQ(mgr->schedule[11].interval, 40);
    // start is the second spawner's first entry, and last is the type in the final entry, which
    // shows that the table was filled to its end.
    struct Case {
        const char* name;
        int count, start, type0, interval0, last;
    } cases[] = {
        {"spider2.txt", 83, 8, 1, 20, 0},  {"lxxxxx5.txt", 26, 11, 1, 30, 2}, {"spider3.txt", 26, 8, 1, 35, 2},
        {"spider9.txt", 26, 11, 4, 30, 2}, {"level00.txt", 121, 11, 4, 30, 4}, {"l12", 121, 11, 4, 30, 4},
    };
    for (const Case& c : cases) {
        // A heap copy of exactly the name's size, so that a read past its end shows.
        const size_t n = std::strlen(c.name) + 1;
        std::unique_ptr<char[]> name(new char[n]);
        std::memcpy(name.get(), c.name, n);
        // The seventh character wins over the first: lxxxxx5.txt gets the schedule for 5 although
        // it starts with l. l12 has no seventh character, so its first one decides, without a read
        // past the end.
        mgr->CreateSpider(name.get());
        EXPECT_EQ(mgr->entryCount, c.count) << c.name;
        EXPECT_EQ(mgr->entryIndex[1], c.start) << c.name;
        EXPECT_EQ(mgr->schedule[0].type, c.type0) << c.name;
        EXPECT_EQ(mgr->schedule[0].interval, c.interval0) << c.name;
        EXPECT_EQ(mgr->schedule[c.count - 1].type, c.last) << c.name;
    }
    mgr->CreateSpider("spider2.txt");
    EXPECT_EQ(mgr->schedule[78].interval, 30);
    EXPECT_EQ(mgr->schedule[79].interval, 8) << "the last block of the second schedule waits 8";
    EXPECT_EQ(mgr->schedule[82].interval, 40);
    // None of these has a matching seventh character or starts with l, so the schedule loaded just
    // before must stay, as it must for a null name.
    for (const char* other : {"abc", "spider0.txt", "xpider.txt", ""}) {
        const size_t n = std::strlen(other) + 1;
        std::unique_ptr<char[]> name(new char[n]);
        std::memcpy(name.get(), other, n);
        mgr->CreateSpider(name.get());
        EXPECT_EQ(mgr->entryCount, 83) << other << " changes nothing";
    }
    mgr->CreateSpider(nullptr);
    EXPECT_EQ(mgr->entryCount, 83);
}

TEST_F(SpiderMgrTest, SpawnersCreateOnScheduleAtTheirEntrances)
{
    mgr->CreateSpider("spider1.txt");
    std::set<int> seen;
    struct Birth {
        int frame, spawner, type;
    };
    std::vector<Birth> births;
    for (int f = 1; f <= 90; f++) {
        mgr->Main();
        for (const auto& s : mgr->aliveList) {
            // insert reports whether the id is new, so a spider is recorded once, in the frame it
            // first appears.
            if (seen.insert(s->GetID()).second)
                births.push_back({f, s->position.x > 0 ? 0 : 1, s->type});
        }
    }
    // Spawner 0: entry 1 after 30 + 1 frames, entry 2 41 frames later;
    // spawner 1: entry 9 after 30 + 15 + 1 frames, entry 10 16 frames later.
    ASSERT_EQ(births.size(), 4u);
    // A spawner steps to its next entry before it creates, so entries 0 and 8 themselves give
    // nothing at the start. The frames are 31 and 31 + 41 = 72 for spawner 0, and 46 and 46 + 16 =
    // 62 for spawner 1.
    const int frame[4] = {31, 46, 62, 72}, spawner[4] = {0, 1, 1, 0};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(births[size_t(i)].frame, frame[i]) << i;
        EXPECT_EQ(births[size_t(i)].spawner, spawner[i]) << i;
        EXPECT_EQ(births[size_t(i)].type, SPIDER_MEDIUM) << i;
    }
    const CSpider& first = *mgr->aliveList.front();
    EXPECT_FLOAT_EQ(first.size, 0.9f);
    EXPECT_FLOAT_EQ(first.speed, 0.2f);
    EXPECT_EQ(first.target.Get(), graph->points[1].Get()) << "walking to the entrance's first connection";
}

TEST_F(SpiderMgrTest, AKindSevenEntryCreatesNothingAndUniformSpeedAppliesToNewSpiders)
{
    for (int i = 0; i < 3; i++)
        mgr->schedule[i] = {7, 0};
    mgr->entryCount = 3;
    // Takes away the second spawner's starting delay, so that it too meets the entries within
    // these few frames.
    mgr->spawnTimer[1] = 0;
    for (int f = 0; f < 4; f++)
        mgr->Main();
    EXPECT_TRUE(mgr->aliveList.empty());
    EXPECT_TRUE(mgr->needleList.empty());
    // Starting at 0, four steps through three entries go 1, 2, 0, 1, so the index wraps at
    // entryCount.
    EXPECT_EQ(mgr->entryIndex[0], 1) << "4 frames with interval 0: a step each frame";
    mgr->NewSpider(7, 0);
    EXPECT_TRUE(mgr->aliveList.empty());

    // Created before the uniform speed is switched on, so it stays at the front of aliveList with
    // the speed of its own kind.
    mgr->NewSpider(SPIDER_SMALL, 0);
    mgr->speedMode = 3;
    mgr->uniformSpeed = 0.3f;
    for (int kind = 0; kind < SPIDER_TYPE_NUM; kind++)
        mgr->NewSpider(kind, 1);
    EXPECT_FLOAT_EQ(mgr->aliveList.front()->speed, 0.2f) << "the older spider keeps its speed";
    for (auto it = std::next(mgr->aliveList.begin()); it != mgr->aliveList.end(); ++it)
        EXPECT_FLOAT_EQ((*it)->speed, 0.3f);
    ASSERT_EQ(mgr->needleList.size(), 3u);
    for (const auto& n : mgr->needleList)
        EXPECT_FLOAT_EQ(n->speed, 0.3f);
}

TEST_F(SpiderMgrTest, SecondSchedulesNeverSendTheSpawnersPastWrittenEntries)
{
    mgr->CreateSpider("spider1.txt");
    // Moves both spawners well into the first schedule, so that the next load has to deal with
    // indices that are no longer at their start.
    for (int f = 0; f < 700; f++)
        mgr->Main();
    mgr->CreateSpider("spider2.txt");
    mgr->Main();
    mgr->CreateSpider("spider2.txt");
    EXPECT_EQ(mgr->entryCount, 83) << "a load replaces the count";
    // Filled with the spiders already there, so that made counts only those created from the
    // reloaded schedule.
    std::set<int> seen;
    for (const auto& s : mgr->aliveList)
        seen.insert(s->GetID());
    for (const auto& s : mgr->needleList)
        seen.insert(s->GetID());
    int made = 0;
    for (int f = 0; f < 5000; f++) {
        mgr->Main();
        for (int k = 0; k < 2; k++) {
            ASSERT_GE(mgr->entryIndex[k], 0);
            // An index at or past entryCount would read entries that the current load did not
            // write.
            ASSERT_LT(mgr->entryIndex[k], mgr->entryCount) << "frame " << f;
        }
        for (const auto& s : mgr->aliveList)
            if (seen.insert(s->GetID()).second) {
                made++;
                // The types allowed in aliveList under this schedule; another one would point to
                // an entry left over from elsewhere.
                ASSERT_TRUE(s->type == 0 || s->type == 1 || s->type == 2) << s->type;
            }
        for (const auto& s : mgr->needleList)
            if (seen.insert(s->GetID()).second)
                made++;
    }
    // Two spawners going once through 83 entries could make 166 spiders at most, so more than 200
    // means that the schedule is repeated.
    EXPECT_GT(made, 200);
}

TEST_F(SpiderMgrTest, NoEntranceOrNoGraphCreatesNothing)
{
    SharedPointer<CPathManager> empty = ObjectFactory::GetObject<CPathManager>();
    // This graph has no path yet and so no entrance; NewSpider must return without creating a
    // spider.
    mgr->LinkToPathMgr(empty);
    EXPECT_EQ(graph.GetCount(), 1) << "the previous graph released";
    mgr->NewSpider(SPIDER_SMALL, 0);
    // 2 is no entrance number in any graph, as GetSpecialPoint has just 0 and 1.
    mgr->NewSpider(SPIDER_SMALL, 2);
    EXPECT_TRUE(mgr->aliveList.empty());
    mgr->Clear();
    EXPECT_EQ(empty.GetCount(), 1) << "Clear releases the graph";
    // The manager now holds no graph at all, so NewSpider has to check for that before it asks for
    // an entrance.
    mgr->NewSpider(SPIDER_SMALL, 0);
    EXPECT_TRUE(mgr->aliveList.empty());
}

}  // namespace
