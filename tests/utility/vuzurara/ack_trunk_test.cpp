/*
 * Plays effect trunks frame by frame without looking at pixels, and checks when branches and
 * leaves start and end, which messages and callbacks arrive, and what happens when memory runs
 * out. A test describes a trunk in plain structs, loads it into the fixture's instance, starts an
 * AckTrunk on it and drives exec, draw and post-exec in that order. Messages and callback indices
 * are collected in globals, because the callbacks are plain functions without a user pointer;
 * SetUp empties them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "tests/utility/vuzurara/ack_effect_fixture.h"

namespace {

using namespace ackt;

// In these tests kind 0 marks a message from the trunk's own timed list and kind 1 the one a
// branch sends when it starts. Times compare exactly because the frames advance in whole steps.
struct Msg {
    unsigned kind;
    float time;
    int v1, v2;
    bool operator==(const Msg& o) const { return std::tie(kind, time, v1, v2) == std::tie(o.kind, o.time, o.v1, o.v2); }
};
std::vector<Msg> g_msgs;
void Collect(unsigned kind, float time, int v1, int v2) { g_msgs.push_back({kind, time, v1, v2}); }

// Each callback adds its own offset of 0, 100 or 200, so one list shows both the branch index and
// which callback ran.
std::vector<unsigned> g_pre;
void PreA(unsigned i) { g_pre.push_back(i); }
void PreB(unsigned i) { g_pre.push_back(100 + i); }
void PreNever(unsigned i) { g_pre.push_back(200 + i); }

class AckTrunkTest : public AckEffectTest {
protected:
    void SetUp() override
    {
        AckEffectTest::SetUp();
        g_msgs.clear();
        g_pre.clear();
    }
    void TearDown() override
    {
        // The trunk goes first, while the instance and momentum server it was started with still
        // belong to a live base fixture. The callback list is static and outlives the trunk, so it
        // is emptied here to keep it from reaching the next test.
        delete trunk;
        AckReleasePreBranchExecCallback(nullptr);
        AckEffectTest::TearDown();
    }
    AckTrunk* Play(const ackw::Trunk& t)
    {
        LoadTrunk(t);
        trunk = new AckTrunk(1.0f);
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns one.
        EXPECT_EQ(trunk->Start(inst_, 0, nullptr, moms_, nullptr), 1);
        return trunk;
    }
    // Run time moves on in the post-exec, by the step given to the exec before it.
    void Frame(float step = 1.0f)
    {
        trunk->ServerExec(step);
        trunk->ServerDraw();
        trunk->ServerPostExec();
    }
    // Counts only the leaves made from the branch's first record, and gives 0 while the trunk has
    // no branch table, the branch does not exist or it has no lists.
    unsigned Leaves(unsigned branch) const
    {
        _ackBranch* b = trunk->branches ? trunk->branches[branch] : nullptr;
        unsigned n = 0;
        for (_ackLeaf* l = (b && b->leafLists) ? b->leafLists[0] : nullptr; l; l = l->next)
            ++n;
        return n;
    }
    AckTrunk* trunk = nullptr;
};

ackw::Leaf OneLeaf(float life)
{
    ackw::Leaf r = Record(life);
    r.resourceKind = 8;
    return r;
}

ackw::Branch WithTrunk(std::vector<ackw::Leaf> leaves, float life = -1)
{
    ackw::Branch b;
    // This flag starts the branch together with the trunk; a branch without it waits for a chain
    // to start it.
    b.flags = 0x1;
    b.life = life;
    b.leaves = std::move(leaves);
    return b;
}

TEST_F(AckTrunkTest, StartDelayThirtyRunsTheBranchesOnTheThirtyFirstExec)
{
    ackw::Trunk t;
    t.startDelay = 30;
    t.branches = {WithTrunk({OneLeaf(-1)})};
    Play(t);
    for (int i = 1; i <= 30; ++i) {
        trunk->ServerExec(1);
        trunk->ServerPostExec();
        ASSERT_EQ(Leaves(0), 0u) << "exec " << i;
    }
    trunk->ServerExec(1);
    EXPECT_EQ(Leaves(0), 1u);
}

TEST_F(AckTrunkTest, LifeEndsInThePostExecReachingItWithoutThatFramesMessages)
{
    ackw::Trunk t;
    t.life = 100;
    // After frame f the run time is f, so the trunk ends in frame 100 and the message due at 100
    // is dropped. The two messages due at 10 arrive in the order they are listed.
    t.messages = {{10, 1, 2}, {10, 3, 4}, {50, 5, 6}, {100, 7, 8}};
    t.branches = {WithTrunk({OneLeaf(-1)})};
    Play(t);
    trunk->SetMessageCallBack(Collect);
    for (int f = 1; f <= 99; ++f)
        Frame();
    EXPECT_FALSE(trunk->IsEnded());
    Frame();
    EXPECT_TRUE(trunk->IsEnded());
    const std::vector<Msg> want = {{0, 10, 1, 2}, {0, 10, 3, 4}, {0, 50, 5, 6}};
    EXPECT_EQ(g_msgs, want);
}

TEST_F(AckTrunkTest, ACallbackSetLateReceivesEveryDueMessageAtOnce)
{
    ackw::Trunk t;
    t.messages = {{2, 1, 0}, {4, 2, 0}, {9, 3, 0}};
    t.branches = {WithTrunk({OneLeaf(-1)})};
    Play(t);
    for (int f = 0; f < 5; ++f)
        Frame();
    trunk->SetMessageCallBack(Collect);
    Frame();
    // Both overdue messages carry the run time of their delivery, 6, and not their due times 2 and
    // 4. The one due at 9 has to wait.
    const std::vector<Msg> want = {{0, 6, 1, 0}, {0, 6, 2, 0}};
    EXPECT_EQ(g_msgs, want);
}

TEST_F(AckTrunkTest, SecondExecRunsWithStepZeroAndItsStepServesThePostExec)
{
    ackw::Trunk t;
    t.branches = {WithTrunk({OneLeaf(-1)})};
    Play(t);
    Frame();  // running from here
    trunk->ServerExec(1);
    EXPECT_FLOAT_EQ(trunk->status.step, 1.0f);
    trunk->ServerExec(3);
    EXPECT_FLOAT_EQ(trunk->status.step, 0.0f);
    trunk->ServerPostExec();
    // The first frame left the run time at 1. The post-exec adds the 3 of the latest exec, giving
    // 4, and the 1 of the exec before it is lost.
    EXPECT_FLOAT_EQ(trunk->runTime, 4.0f);
    // A negative step counts as zero, so the run time cannot go backwards.
    trunk->ServerExec(-1);
    EXPECT_FLOAT_EQ(trunk->status.step, 0.0f);
    trunk->ServerPostExec();
    EXPECT_FLOAT_EQ(trunk->runTime, 4.0f);
}

TEST_F(AckTrunkTest, RepeatCountThreeRunsThreeTimesAndStartsItsChainTargetEachTime)
{
    ackw::Branch first = WithTrunk({OneLeaf(-1)}, 2);
    first.repeatCount = 3;
    ackw::Chain link;
    link.flags = 0x1 | 0x2;  // restart the target even when it exists, hand over the matrix
    link.target = 1;
    first.chains = {link};
    first.flags |= 0x20;
    first.messageValue1 = 1;
    ackw::Branch target;
    target.flags = 0x20;
    target.messageValue1 = 2;
    target.leaves = {OneLeaf(-1)};
    ackw::Trunk t;
    t.branches = {first, target};
    LoadTrunk(t);
    trunk = new AckTrunk(1.0f);
    // The callback is set before Start so that it is in place for the first branch's opening
    // message; Play would start the trunk too early for that.
    trunk->SetMessageCallBack(Collect);
    ASSERT_EQ(trunk->Start(inst_, 0, nullptr, moms_, nullptr), 1);
    trunk->status.matrix.m[12] = 9;
    // Three runs of life 2 fit well within 12 frames, so a fourth run would show up in the counts.
    for (int f = 0; f < 12; ++f)
        Frame();
    unsigned firstRuns = 0, targetRuns = 0;
    for (const Msg& m : g_msgs) {
        firstRuns += m.kind == 1 && m.v1 == 1;
        targetRuns += m.kind == 1 && m.v1 == 2;
    }
    EXPECT_EQ(firstRuns, 3u);
    EXPECT_EQ(targetRuns, 3u);
    ASSERT_NE(trunk->branches[1], nullptr);
    EXPECT_TRUE(trunk->branches[1]->branchFlags & ACK_BRANCH_OWN_MATRIX);
    // The 9 was written to the trunk's matrix after Start, so finding it here shows that the chain
    // handed over the matrix as it stood when the link fired.
    EXPECT_FLOAT_EQ(trunk->branches[1]->initialMatrix.m[12], 9.0f);
}

TEST_F(AckTrunkTest, IsEndTurnsTrueOnlyAfterTheLastLeafDied)
{
    ackw::Leaf r = OneLeaf(3);
    r.startTime = 2;
    ackw::Trunk t;
    t.branches = {WithTrunk({r})};
    Play(t);
    // Frames 1 and 2 have no leaf yet but must not count as the end, since one is still to come.
    std::vector<bool> ends;
    for (int f = 0; f < 8; ++f) {
        Frame();
        ends.push_back(trunk->IsEnd());
    }
    // leaf made in frame 3 (branch time 2), dies in frame 5's post-exec
    const std::vector<bool> want = {false, false, false, false, true, true, true, true};
    EXPECT_EQ(ends, want);
}

TEST_F(AckTrunkTest, OnlyTheFirstPreBranchCallbackRunsBeforeEachBranchExecAndDraw)
{
    ackw::Trunk t;
    t.branches = {WithTrunk({OneLeaf(-1)}), WithTrunk({OneLeaf(-1)})};
    Play(t);
    // Both setters feed one list, and only its head is called, for exec and for draw alike. PreB
    // therefore stays silent until PreA is released, and then runs in both phases.
    AckSetPreBranchDrawCallback(PreA);
    AckSetPreBranchExecCallback(PreB);
    Frame();
    EXPECT_EQ(g_pre, (std::vector<unsigned>{0, 1, 0, 1}));
    g_pre.clear();
    AckReleasePreBranchDrawCallback(PreNever);  // not in the list: no change
    Frame();
    EXPECT_EQ(g_pre, (std::vector<unsigned>{0, 1, 0, 1}));
    g_pre.clear();
    AckReleasePreBranchDrawCallback(PreA);
    Frame();
    EXPECT_EQ(g_pre, (std::vector<unsigned>{100, 101, 100, 101}));
    g_pre.clear();
    // Null releases the whole list, including PreB, which was added through the exec setter.
    AckReleasePreBranchDrawCallback(nullptr);
    EXPECT_EQ(AckTrunk::_preBranchExec, nullptr);
    Frame();
    EXPECT_TRUE(g_pre.empty());
}

TEST_F(AckTrunkTest, DeletingATrunkThatPlayedAWholeEffectReturnsTheKitHeap)
{
    ackw::Trunk t;
    t.life = 20;
    ackw::Leaf r = OneLeaf(3);
    r.interval = 2;
    t.branches = {WithTrunk({r, OneLeaf(-1)})};
    LoadTrunk(t);
    // The snapshot follows LoadTrunk, so the instance's memory is in both readings and only the
    // trunk's own use is compared. The 25 frames run past the life of 20, so the heap is checked
    // after a regular end with one short-lived and one endless leaf record.
    SpkHeapStatus before;
    heap_.GetStatus(&before, 0);
    trunk = new AckTrunk(1.0f);
    ASSERT_EQ(trunk->Start(inst_, 0, nullptr, moms_, nullptr), 1);
    for (int f = 0; f < 25; ++f)
        Frame();
    EXPECT_TRUE(trunk->IsEnded());
    delete trunk;
    trunk = nullptr;
    SpkHeapStatus after;
    heap_.GetStatus(&after, 0);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
}

TEST_F(AckTrunkTest, StartIsRefusedTwiceForBadNumbersAndWithoutAnInstance)
{
    ackw::Trunk t;
    t.branches = {WithTrunk({OneLeaf(-1)})};
    Play(t);
    EXPECT_EQ(trunk->Start(inst_, 0, nullptr, moms_, nullptr), 0);
    // The effect holds a single trunk, so number 1 is out of range. After two refused starts this
    // object has nothing to restart, whereas the running trunk accepts a restart.
    AckTrunk other(1.0f);
    EXPECT_EQ(other.Start(inst_, 1, nullptr, moms_, nullptr), 0);
    EXPECT_EQ(other.Start(nullptr, 0, nullptr, moms_, nullptr), 0);
    EXPECT_EQ(other.Restart(), 0);
    EXPECT_EQ(trunk->Restart(), 1);
}

}  // namespace

namespace {

// Takes every block the kit heap still has; frees them on destruction.
struct HeapHog {
    // Sizes halve from 1 MiB down to 4 bytes, and each is requested until it fails, so large areas
    // go in few blocks and the remaining gaps are filled afterwards.
    HeapHog()
    {
        for (unsigned size = 1u << 20; size >= 4; size /= 2)
            while (void* p = SpkHeapAlloc(size, 0))
                blocks.push_back(p);
    }
    ~HeapHog()
    {
        for (void* p : blocks)
            SpkHeapFree(p, 0);
    }
    std::vector<void*> blocks;
};

TEST_F(AckTrunkTest, TrunkAndBranchWithoutHeapForTheirTablesStayInErrorThroughEveryPhase)
{
    ackw::Trunk t;
    t.branches = {WithTrunk({OneLeaf(-1)})};
    LoadTrunk(t);
    // Done while memory is still available, so that the branch built directly further down has its
    // data selected.
    ASSERT_EQ(inst_->SetCurrentBranchData(0), 1);
    // Declared before the trunk and the branch, so it is destroyed after them and they are torn
    // down with the heap still full.
    HeapHog hog;
    AckTrunk idle(1.0f);
    EXPECT_EQ(idle.Start(inst_, 0, nullptr, moms_, nullptr), 0);
    EXPECT_TRUE(idle.InError());
    for (int f = 0; f < 3; ++f) {
        idle.ServerExec(1);
        idle.ServerDraw();
        idle.ServerPostExec();
    }
    EXPECT_FLOAT_EQ(idle.runTime, 0.0f);
    // A trunk in error does not report its end, so code that waits for IsEnd has to look at
    // InError too.
    EXPECT_FALSE(idle.IsEnd());
    EXPECT_EQ(idle.StartBranch(-1, 1), 0);

    // Here trunk_ is the base fixture's member, not the trunk pointer that Play fills.
    _ackBranch branchInError(&trunk_, nullptr, nullptr);
    EXPECT_TRUE(branchInError.InError());
    for (int f = 0; f < 3; ++f) {
        branchInError.ServerExec();
        branchInError.ServerDraw();
        branchInError.ServerPostExec();
    }
    EXPECT_FALSE(branchInError.IsStarted());
    EXPECT_EQ(branchInError._isLeafsRunning(), 0);
}

TEST_F(AckTrunkTest, ModelAndTextureChangesReachTheLeavesOfTheAddressedBranchAndRecord)
{
    ackw::Leaf model = Record(-1);
    model.leafId = 9;
    // List 0 holds the model's resource slots and list 3 the texture's. A change call picks an
    // entry of its list, so entry 1 means slot 1 for the model and slot 3 for the texture.
    model.lists[0] = {0, 1};
    model.lists[3] = {2, 3};
    ackw::Branch b = WithTrunk({model});
    b.branchId = 4;
    ackw::Trunk t;
    t.branches = {b};
    Play(t);
    Frame();
    auto attached = [&]() {
        auto* s = dynamic_cast<CountingSpangle*>(trunk->branches[0]->leafLists[0]->status.spangle);
        return s ? s->attached : std::vector<SpkEssenceBase*>{};
    };
    auto res = [&](unsigned slot) { return inst_->GetResourcePtr(slot); };
    ASSERT_EQ(attached(), (std::vector<SpkEssenceBase*>{res(0), res(2)}));
    // The return value is 1 even when no branch or leaf id matches, so the test has to look at the
    // attached resources to see whether anything changed.
    EXPECT_EQ(trunk->ChangeCurrentModel(5, 9, 1), 1);
    EXPECT_EQ(trunk->ChangeCurrentModel(4, 8, 1), 1);
    EXPECT_EQ(attached(), (std::vector<SpkEssenceBase*>{res(0), res(2)})) << "another branch or leaf id";
    EXPECT_EQ(trunk->ChangeCurrentModel(4, 9, 1), 1);
    EXPECT_EQ(attached(), (std::vector<SpkEssenceBase*>{res(1), res(2)}));
    // A branch id of -1 reaches this branch although its id is 4, and the model set just before
    // stays attached.
    EXPECT_EQ(trunk->ChangeCurrentTexture(-1, 9, 1), 1);
    EXPECT_EQ(attached(), (std::vector<SpkEssenceBase*>{res(1), res(3)}));
}

}  // namespace
