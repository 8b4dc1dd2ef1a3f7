/*
 * Runs an _ackBranch frame by frame over small effect records built in memory and checks how many
 * leaves it makes, when it starts and ends, and how its leaves link up. A test fills a record,
 * hands it to Start, steps with Frame or the single server calls, and then walks the leaf lists.
 * The trunk and the instance are shared state, so a test that loops over cases deletes the branch
 * and the instance before the next Start.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "spangle/kernel/hy_spk_env.h"
#include "spangle/nn/hy_spk_util.h"
#include "tests/utility/vuzurara/ack_effect_fixture.h"

namespace {

using namespace ackt;

class AckBranch : public AckEffectTest {
protected:
    void TearDown() override
    {
        // The branch goes while the environment and the base fixture's objects still exist. The
        // global is switched back before env_ is deleted, so it is not left pointing at a freed
        // environment.
        delete branch;
        _gpCurrentEnv = savedEnv_;
        delete env_;
        AckEffectTest::TearDown();
    }
    _ackBranch* Start(const ackw::Branch& b)
    {
        LoadBranch(b);
        branch = new _ackBranch(&trunk_, table_, nullptr);
        table_[0] = branch;
        return branch;
    }
    void Frame()
    {
        // Record 0 is selected again before each frame's calls. Post-exec comes last because ended
        // leaves are deleted there, after the draw.
        inst_->SetCurrentBranchData(0);
        branch->ServerExec();
        branch->ServerDraw();
        branch->ServerPostExec();
    }
    static unsigned Count(const _ackLeaf* l)
    {
        unsigned n = 0;
        for (; l; l = l->next)
            ++n;
        return n;
    }
    void Camera(float x)
    {
        // Only the first call swaps the environment in; a second swap would save env_ itself as
        // the one to restore.
        if (!env_) {
            savedEnv_ = _gpCurrentEnv;
            env_ = new SpkEnv(4, 0);
            _gpCurrentEnv = env_;
        }
        env_->camera->SetPosition(x, 0, 0);
        env_->camera->SetTarget(x + 5, 0, 0);
        env_->camera->SetUpVector(0, 1, 0);
    }

    _ackBranch* branch = nullptr;
    _ackBranch* table_[4] = {};
    SpkEnv* env_ = nullptr;
    SpkEnv* savedEnv_ = nullptr;
};

ackw::Leaf Maker(float startTime, float interval, float duration, float nearMin, float nearMax)
{
    // In the cases below an interval of 0 means a single making, a duration of -1 sets no limit,
    // and a negative nearMax makes the count exactly nearMin cut to an integer.
    ackw::Leaf r = Record(-1);
    r.resourceKind = 8;
    r.startTime = startTime;
    r.interval = interval;
    r.duration = duration;
    r.nearMin = nearMin;
    r.nearMax = nearMax;
    return r;
}

TEST_F(AckBranch, LeafMakingFollowsStartTimeIntervalDurationCountsAndCreationFlag)
{
    struct Case {
        const char* what;
        ackw::Leaf rec;
        bool creationOff;
        float step;
        unsigned leavesAfterTenFrames;
    };
    // With a step of 1, interval 2 and duration 5 allow makings at times 0, 2 and 4, hence 3
    // leaves; two leaves on each of ten frames give 20. At a step of 0.005 the timers stand still,
    // so the first making stays the only one.
    const Case cases[] = {
        {"interval 0 makes one batch at the start time", Maker(3, 0, -1, 1, -1), false, 1, 1},
        {"nearMax < 0 makes (int)nearMin", Maker(0, 0, -1, 2.7f, -1), false, 1, 2},
        {"interval 2 limited by duration 5", Maker(0, 2, 5, 1, -1), false, 1, 3},
        {"rate 100 always passes, min = max = 2", Maker(0, 1, -1, 2, 2), false, 1, 20},
        {"stopped creation keeps the first making", Maker(2, 1, -1, 1, -1), true, 1, 1},
        {"a step below 0.01 freezes the make timers", Maker(0, 1, -1, 1, -1), false, 0.005f, 1},
    };
    for (const Case& c : cases) {
        ackw::Branch b;
        b.leaves = {c.rec};
        Start(b);
        trunk_.step = c.step;
        // Cleared before the first frame, yet one leaf is expected: the flag stops the repeats,
        // not the first making at time 2.
        if (c.creationOff)
            branch->branchFlags &= ~ACK_BRANCH_CREATION_ON;
        for (int f = 0; f < 10; ++f)
            Frame();
        EXPECT_EQ(Count(branch->leafLists[0]), c.leavesAfterTenFrames) << c.what;
        delete branch;
        branch = nullptr;
        delete inst_;
        inst_ = nullptr;
        trunk_.step = 1;
    }
}

// A delay of 3 uses up frames 1 to 3, so the branch is first seen started in frame 4. A life of 4
// then covers frames 4 to 7, and the end shows after the post-exec of frame 7.
TEST_F(AckBranch, StartDelayAndLifeDecideTheFramesOfStartAndEnd)
{
    ackw::Branch b;
    b.startDelay = 3;
    b.life = 4;
    b.leaves = {Maker(0, 0, -1, 1, -1)};
    Start(b);
    std::vector<int> started, ended;
    for (int f = 1; f <= 10; ++f) {
        inst_->SetCurrentBranchData(0);
        branch->ServerExec();
        if (branch->IsStarted())
            started.push_back(f);
        branch->ServerPostExec();
        if (branch->IsEnded())
            ended.push_back(f);
    }
    ASSERT_FALSE(started.empty());
    EXPECT_EQ(started.front(), 4);
    ASSERT_FALSE(ended.empty());
    EXPECT_EQ(ended.front(), 7);
    EXPECT_EQ(branch->leafLists, nullptr);
    EXPECT_EQ(branch->_isLeafsRunning(), 0);
}

TEST_F(AckBranch, NearFarBlendCountsAtKnownSquaredDistances)
{
    struct Case {
        float cameraX;  // branch at the origin; squared distance cameraX^2
        unsigned count;
    };
    // The squared distance 25 lies below the blend and gives the near count 1; 150 is halfway and
    // gives 1 + 0.5 * 4 = 3; 400 lies beyond it and gives the far count 5.
    const Case cases[] = {{5, 1}, {std::sqrt(150.0f), 3}, {20, 5}};
    for (const Case& c : cases) {
        ackw::Leaf r = Maker(0, 0, -1, 1, -1);
        r.farMin = 5;
        r.farMax = -1;
        r.blendNear = 100;
        r.blendFar = 200;
        ackw::Branch b;
        b.leaves = {r};
        Start(b);
        Camera(c.cameraX);
        Frame();
        EXPECT_EQ(Count(branch->leafLists[0]), c.count) << "camera at " << c.cameraX;
        delete branch;
        branch = nullptr;
        delete inst_;
        inst_ = nullptr;
    }
}

// The count a making draws from the kit's random source, replayed after the
// same seed: the rate test first, then the number between the bounds.
int ExpectedCount(float rate, float lo, float hi)
{
    if (SpkRandom(100.0f) > rate)
        return 0;
    // The fraction of lo survives until the cast: with lo 2.5 and a rounded draw of 3, the sum 5.5
    // becomes 5.
    const int n = static_cast<int>(lo + SpkRoundOff(SpkRandom(hi + 1.0f - lo)));
    return n < 0 ? 0 : n;
}

TEST_F(AckBranch, SeededNearFarCountsFollowTheRandomSourceInEachDistanceBand)
{
    struct Case {
        float cameraX;  // squared distance cameraX^2; blend from 100 to 200
        float rate, lo, hi;
    };
    // near: 60 %, 1-6; far: 90 %, 4-10; at 150 halfway: 75 %, 2.5-8.
    const Case cases[] = {{5, 60, 1, 6}, {std::sqrt(150.0f), 75, 2.5f, 8}, {20, 90, 4, 10}};
    for (const Case& c : cases) {
        std::vector<unsigned> counts;
        for (unsigned seed = 1; seed <= 12; ++seed) {
            ackw::Leaf r = Maker(0, 0, -1, 1, 6);
            r.nearRate = 60;
            r.farRate = 90;
            r.farMin = 4;
            r.farMax = 10;
            r.blendNear = 100;
            r.blendFar = 200;
            ackw::Branch b;
            b.leaves = {r};
            Start(b);
            Camera(c.cameraX);
            // Seeded after Start and Camera so that this frame's draws begin the sequence. The
            // same seed is set again below so that ExpectedCount takes the same draws in the same
            // order.
            std::srand(seed);
            Frame();
            std::srand(seed);
            const int expected = ExpectedCount(c.rate, c.lo, c.hi);
            const unsigned made = Count(branch->leafLists[0]);
            EXPECT_EQ(made, static_cast<unsigned>(expected)) << "camera at " << c.cameraX << " seed " << seed;
            counts.push_back(made);
            delete branch;
            branch = nullptr;
            delete inst_;
            inst_ = nullptr;
        }
        // The smallest and largest counts must differ, or a fixed count could pass unnoticed. The
        // upper bound is hi + 1 because the draw spans hi + 1 - lo above lo.
        std::sort(counts.begin(), counts.end());
        EXPECT_LT(counts.front(), counts.back()) << "the count does not vary at " << c.cameraX;
        EXPECT_LE(counts.back(), static_cast<unsigned>(c.hi) + 1) << c.cameraX;
    }
}

TEST_F(AckBranch, MomentumListRequestReachesExistingAndLaterLeavesOnly)
{
    ackw::Leaf r = Maker(0, 1, -1, 1, -1);
    r.leafId = 7;
    ackw::MomList second;
    second.id = 4;
    second.moms = {ProbeRecord(), ProbeRecord()};
    r.momLists.push_back(second);
    ackw::Branch b;
    b.leaves = {r};
    Start(b);
    Frame();
    branch->_setCurrentMomlistId(99, 4);  // no record has this id
    Frame();
    for (_ackLeaf* l = branch->leafLists[0]; l; l = l->next)
        EXPECT_EQ(l->momlistId, -1);
    // Two leaves exist by now and two more follow, so the four leaves checked below cover both
    // those made before the request and those made after it.
    branch->_setCurrentMomlistId(7, 4);
    EXPECT_EQ(branch->leafLists[0]->momlistId, -1);  // applied by the next exec
    Frame();
    Frame();
    ASSERT_EQ(Count(branch->leafLists[0]), 4u);
    for (_ackLeaf* l = branch->leafLists[0]; l; l = l->next) {
        EXPECT_EQ(l->momlistId, 4);
        EXPECT_NE(l->ModuleAt(1), nullptr);
    }
}

TEST_F(AckBranch, NestedRecordsMakeChildrenPerParentAndFollowedLeavesLink)
{
    ackw::Leaf parent = Maker(0, 0, -1, 2, -1);
    ackw::Leaf child = Maker(0, 0, -1, 1, -1);
    child.flags = 0x200;
    child.coordControl = 0;
    ackw::Branch nested;
    // With 0x100 on the branch the second record is made once per leaf of the first: two parents
    // get one child each and list 1 stays null. Without the flag, in the flat branch below, the
    // same record fills list 1 with one leaf linked to the head of list 0.
    nested.flags = 0x100;
    nested.leaves = {parent, child};
    Start(nested);
    Frame();
    ASSERT_EQ(Count(branch->leafLists[0]), 2u);
    EXPECT_EQ(branch->leafLists[1], nullptr);
    for (_ackLeaf* l = branch->leafLists[0]; l; l = l->next) {
        ASSERT_EQ(Count(l->child), 1u);
        EXPECT_EQ(l->child->parent, l);
        EXPECT_EQ(l->child->coordLeaf, l);
    }
    delete branch;
    branch = nullptr;
    delete inst_;
    inst_ = nullptr;

    ackw::Branch flat;
    flat.leaves = {parent, child};
    Start(flat);
    Frame();
    ASSERT_EQ(Count(branch->leafLists[1]), 1u);
    EXPECT_EQ(branch->leafLists[1]->coordLeaf, branch->leafLists[0]);
}

TEST_F(AckBranch, ChildCoordModeOneFollowsANodeOfTheParentModel)
{
    ackw::Leaf parent = Maker(0, 0, -1, 1, -1);
    parent.resourceKind = 0;
    ackw::Leaf child = Maker(0, 0, -1, 1, -1);
    child.childCoordMode = 1;
    child.nodeIndex = 2;
    ackw::Branch b;
    b.flags = 0x100;
    b.leaves = {parent, child};
    Start(b);
    // The 4 is the value to follow: from the trunk to the parent, into its childMatrix and on to
    // the child's own matrix.
    trunk_.matrix.m[12] = 4;
    Frame();
    Frame();
    _ackLeaf* p = branch->leafLists[0];
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->child, nullptr);
    // the counting spangle has no nodes: the child matrix is parent x identity node
    ASSERT_NE(p->childMatrix, nullptr);
    EXPECT_FLOAT_EQ(p->childMatrix->m[12], 4.0f);
    EXPECT_FLOAT_EQ(p->child->matrix.m[12], 4.0f);
}

TEST_F(AckBranch, EndedLeavesAreDeletedAndTheKitHeapReturns)
{
    ackw::Leaf r = Maker(0, 1, -1, 1, -1);
    r.lifeMin = 2;
    ackw::Branch b;
    b.life = 6;
    b.leaves = {r};
    // Start is not used here, because the record has to be loaded before the heap is measured; the
    // comparison then covers just what the branch allocates.
    LoadBranch(b);
    SpkHeapStatus before;
    heap_.GetStatus(&before, 0);
    branch = new _ackBranch(&trunk_, table_, nullptr);
    for (int f = 0; f < 4; ++f)
        Frame();
    // each leaf ends, and is deleted, in its second post-exec: one lives between frames
    EXPECT_EQ(Count(branch->leafLists[0]), 1u);
    for (int f = 0; f < 4; ++f)
        Frame();
    EXPECT_TRUE(branch->IsEnded());
    delete branch;
    branch = nullptr;
    SpkHeapStatus after;
    heap_.GetStatus(&after, 0);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
}

TEST_F(AckBranch, QuickSortOrdersByDescendingKeyAndInsertionKeepsEqualKeysInOrder)
{
    std::vector<_ackPrimitiveControl> a;
    for (unsigned i = 0; i < 200; ++i)
        a.push_back({i, static_cast<float>((i * 37) % 23)});
    _ackBranch::_quickSort(a.data(), static_cast<unsigned>(a.size()));
    for (size_t i = 1; i < a.size(); ++i)
        ASSERT_GE(a[i - 1].key, a[i].key) << i;
    std::vector<_ackPrimitiveControl> s = {{0, 1}, {1, 3}, {2, 1}, {3, 3}};
    // The bounds are the first and last index, both inclusive, unlike the count _quickSort takes.
    // Keys 1, 3, 1, 3 become 3, 3, 1, 1, and the values 1, 3, 0, 2 show that ties keep their
    // order.
    _ackBranch::_insertSort(s.data(), 0, 3);
    const uint32_t order[] = {1, 3, 0, 2};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s[i].value, order[i]);
}

}  // namespace
