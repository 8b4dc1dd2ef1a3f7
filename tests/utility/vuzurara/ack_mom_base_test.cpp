/*
 * Checks the module base class through a Recorder that logs each callback with the module's clock.
 * The fixture writes a small effect and resource package, selects a record in the data instance,
 * and builds modules that bind to whatever is current at that moment. Frames then runs exec, draw
 * and the clock advance in that order, so the logged times show when a record's start-to-end
 * window opens, runs and closes. Modules share one trunk, branch and leaf status, so a change
 * there reaches all of them. The remaining tests call the static interpolation, colour and
 * translation functions with worked values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_essence.h"
#include "spangle/nn/hy_spk_util.h"
#include "tests/spangle/kit_heap_fixture.h"
#include "tests/utility/vuzurara/ack_data_writer.h"
#include "tests/utility/vuzurara/ack_effect_setup.h"
#include "utility/vuzurara/ack_data_inst.h"
#include "utility/vuzurara/ack_mom_base.h"

namespace {

// The one essence class the test server can create. It accepts its chunk unread, because the tests
// compare resource pointers and not their contents.
struct PlainEssence : SpkEssenceBase {
    unsigned GetMatchingId() override { return SpkMakeId('T', 'E', 'S', 'T'); }
    int AttachChunkData(SpChunk*) override { return 1; }
};
SpkEssenceBase* MakePlain(SpChunk*) { return new PlainEssence; }
unsigned IdTEST() { return SpkMakeId('T', 'E', 'S', 'T'); }

// The time is the module's localTime when the callback ran, not the step passed to it.
struct Call {
    std::string name;
    float time;
};

// A module that logs each operation with its clock at the call.
class Recorder : public _ackMomBase {
public:
    Recorder(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l, bool draws) : _ackMomBase(t, b, l)
    {
        // Added to the state the base constructor set up. Without this bit the draw phase calls
        // none of the draw callbacks.
        if (draws)
            state |= ACK_MOM_DRAWS;
    }
    void ExecCalling1st(SpMatrix*, float) override { log("ExecCalling1st"); }
    void ExecCallingNow(SpMatrix*, float) override { log("ExecCallingNow"); }
    void ExecCallingFinished(SpMatrix*, float) override { log("ExecCallingFinished"); }
    void ExecCallingAfter(SpMatrix*, float) override { log("ExecCallingAfter"); }
    void Exec(SpMatrix*, float) override { log("Exec"); }
    void DrawCalling1st(SpMatrix*, float) override { log("DrawCalling1st"); }
    void DrawCallingNow(SpMatrix*, float) override { log("DrawCallingNow"); }
    void DrawCallingFinished(SpMatrix*, float) override { log("DrawCallingFinished"); }
    void DrawCallingAfter(SpMatrix*, float) override { log("DrawCallingAfter"); }
    void Draw(SpMatrix*, float) override { log("Draw"); }
    void ControlCallback(int a, int b) override { log("Control" + std::to_string(a) + "," + std::to_string(b)); }

    // The local times of the calls of one operation.
    std::vector<float> times(const std::string& name) const
    {
        std::vector<float> out;
        for (const Call& c : calls)
            if (c.name == name)
                out.push_back(c.time);
        return out;
    }
    // Returns calls.size() when the name was never logged, so a missing callback sorts after all
    // logged ones in the order checks.
    size_t first(const std::string& name) const
    {
        for (size_t i = 0; i < calls.size(); i++)
            if (calls[i].name == name)
                return i;
        return calls.size();
    }

    std::vector<Call> calls;

private:
    void log(const std::string& n) { calls.push_back({n, localTime}); }
};

// Both ends are included: range(10, 20) holds eleven values. Whole numbers of this size are exact
// in a float, so the tests can compare with plain equality.
std::vector<float> range(float from, float to)
{
    std::vector<float> v;
    for (float t = from; t <= to; t += 1.0f)
        v.push_back(t);
    return v;
}

ackw::Mom Rec(float start, float end, uint32_t flags = 0, int32_t controlId = 0)
{
    ackw::Mom m;
    m.flags = flags;
    m.momentumId = 1;
    m.controlId = controlId;
    m.start = start;
    m.end = end;
    return m;
}

// One effect whose leaf 0 has the momentum records under test and leaf 1 the
// resource lists of a texture-list leaf; the package gives slots 0 to 3.
class AckMomBase : public KitHeapTest {
protected:
    AckMomBase() : KitHeapTest(256 * 1024, true) {}
    void SetUp() override
    {
        KitHeapTest::SetUp();
        // The default server is replaced and its class registered before the package is attached
        // below, so that the resources can be created from it.
        SpkEraseDefaultEssenceServer();
        server_ = new SpkEssenceServer;
        ASSERT_NE(server_, nullptr);
        ASSERT_EQ(server_->AttachEssence(MakePlain, IdTEST), 1);
        ASSERT_EQ(SpkSetDefaultEssenceServer(server_), 1);

        ackw::Leaf model;
        // GetGTCounter is checked against this start: branch time 40 gives 32.
        model.startTime = 8;
        model.resourceKind = 0;
        // Out of slot order on purpose of the check: entry 0 is slot 3, so a lookup that returned
        // the index itself as the slot would fail.
        model.lists[0] = {3, 1};  // models
        model.lists[3] = {2};     // textures
        ackw::MomList list;
        // Tests pick these by index: 0 is a plain window from 10 to 20, 1 the same but kept
        // working outside it, 2 open from 0 without end, 3 open from 5 on the fixed step, and 4
        // carries the debug and keep-affection flags, control id 7 and a negative start.
        list.moms = {Rec(10, 20), Rec(10, 20, ACK_MOMREC_KEEP_WORKING), Rec(0, -1), Rec(5, -1, ACK_MOMREC_FIXED_STEP),
                     Rec(-3, -1, ACK_MOMREC_DEBUG | ACK_MOMREC_KEEP_AFFECTION, 7)};
        model.momLists = {list};
        ackw::Leaf textures;
        textures.resourceKind = 8;
        // For kind 8 the first list holds textures, not models. The fourth list is filled too,
        // with a different length, so the counts reveal which of the two was read.
        textures.lists[0] = {0, 2, 3};
        textures.lists[3] = {1};
        textures.momLists = {list};
        effect_ = ackw::WriteABDA(ackt::OneBranchEffect({model, textures}));
        package_ = ackw::WriteABRS(ackw::Package{0, 2005080902, std::vector<ackw::Resource>(4)});

        inst_ = new AckDataInst(effect_.chunk(), 0, 0);
        ASSERT_NE(inst_, nullptr);
        ASSERT_NE(inst_->AttachResource(package_.chunk()), 0u);
        ASSERT_EQ(inst_->SetCurrentTrunkData(0), 1);
        ASSERT_EQ(inst_->SetCurrentBranchData(0), 1);
        ASSERT_EQ(inst_->SetCurrentLeafData(0), 1);

        // All flags and times start at zero, which lets tests compare leafFlags as a whole. The
        // casts to void* tell the compiler that overwriting these struct types bytewise is
        // intended.
        std::memset(static_cast<void*>(&trunk_), 0, sizeof(trunk_));
        std::memset(static_cast<void*>(&branch_), 0, sizeof(branch_));
        std::memset(static_cast<void*>(&leaf_), 0, sizeof(leaf_));
        trunk_.dataInst = inst_;
        trunk_.step = 1.0f;
        // Differs from the trunk step, so a module that used the wrong one would show it.
        trunk_.fixedStep = 0.5f;
        leaf_.localTimeRate = 1.0f;
        SpkMatrixUnit(&matrix_);
    }
    void TearDown() override
    {
        // Modules go first because they point at records held by inst_. The server is deleted
        // after it has been removed as the default, and the base TearDown comes last.
        for (_ackMomBase* m : made_)
            delete m;
        delete inst_;
        SpkEraseDefaultEssenceServer();
        delete server_;
        KitHeapTest::TearDown();
    }

    Recorder* Make(unsigned record, bool draws = true, unsigned leaf = 0)
    {
        // The leaf and record must be selected before the constructor runs, since the module binds
        // to the instance's current ones. leaf_ is shared, so making a module for another leaf
        // also changes what earlier modules see through leafStatus.
        EXPECT_EQ(inst_->SetCurrentLeafData(leaf), 1);
        EXPECT_EQ(inst_->SetCurrentMomData(-1, record), 1);
        leaf_.leafData = inst_->curLeaf;
        leaf_.resourceKind = inst_->curLeaf->resourceKind;
        leaf_.resourceList = &inst_->curLeaf->resources;
        auto* m = new Recorder(&trunk_, &branch_, &leaf_, draws);
        EXPECT_NE(m, nullptr);
        // made_ owns the module; TearDown deletes it.
        made_.push_back(m);
        return m;
    }

    // One frame as a leaf runs it: exec, draw, then the post-exec advance.
    void Frames(Recorder* m, int n)
    {
        for (int i = 0; i < n; i++) {
            // The step is read once, so exec, draw and the advance of a frame agree even if a
            // callback changed the rate. The clock moves last, so the first frame runs at 0 and
            // Frames(m, 40) with step 1 covers the times 0 to 39.
            const float step = m->_getStep();
            m->_serverExec(&matrix_, step);
            m->_serverDraw(&matrix_, step);
            m->ClearExternControlParam();
            m->localTime += step;
        }
    }

    SpkEssenceServer* server_ = nullptr;
    ackw::Image effect_, package_;
    AckDataInst* inst_ = nullptr;
    _ackTrunkStatus trunk_;
    _ackBranchStatus branch_;
    _ackLeafStatus leaf_;
    SpMatrix matrix_;
    std::vector<_ackMomBase*> made_;
    // Only the address matters: it gives leaf_.spangle a non-null value for the resource lookups
    // and must never be dereferenced as a spangle.
    int spangleStandIn_ = 0;
};

TEST_F(AckMomBase, ConstructionBindsTheCurrentRecords)
{
    // Record 4 has control id 7, unlike the others, so the check below shows that the selected
    // record was bound and not the first one.
    Recorder* m = Make(4);
    EXPECT_EQ(std::string(m->tag, 4), "AKMB");
    EXPECT_EQ(m->dataInst, inst_);
    EXPECT_EQ(m->momData, inst_->curMom);
    EXPECT_EQ(m->momData->controlId, 7);
    EXPECT_EQ(m->leafData, inst_->curLeaf);
    EXPECT_EQ(m->param, inst_->curMom->param);
    EXPECT_EQ(m->trunkStatus, &trunk_);
    EXPECT_EQ(m->branchStatus, &branch_);
    EXPECT_EQ(m->leafStatus, &leaf_);
    // Exact equality: a new module has no window bits set yet.
    EXPECT_EQ(m->state, ACK_MOM_DRAWS);
    EXPECT_EQ(m->localTime, 0.0f);
    EXPECT_EQ(m->next, nullptr);
    EXPECT_FALSE(m->IsOff());
}

TEST_F(AckMomBase, WindowTenToTwentyIsEnteredOnceAndReportedClosedOnce)
{
    Recorder* m = Make(0);
    // The end is inclusive, so the window runs for the eleven times 10 to 20 and is reported
    // closed at 21, the first frame past it. Forty frames leave a long tail in which nothing more
    // may be logged.
    Frames(m, 40);
    EXPECT_EQ(m->times("ExecCalling1st"), std::vector<float>{10});
    EXPECT_EQ(m->times("ExecCallingNow"), range(10, 20));
    EXPECT_EQ(m->times("Exec"), range(10, 20));
    EXPECT_EQ(m->times("ExecCallingFinished"), std::vector<float>{21});
    EXPECT_EQ(m->times("DrawCalling1st"), std::vector<float>{10});
    EXPECT_EQ(m->times("DrawCallingNow"), range(10, 20));
    EXPECT_EQ(m->times("Draw"), range(10, 20));
    EXPECT_EQ(m->times("DrawCallingFinished"), std::vector<float>{21});
    EXPECT_TRUE(m->times("ExecCallingAfter").empty());
    EXPECT_TRUE(m->times("DrawCallingAfter").empty());
    // Being the last entry, this close at 21 shows that frames 22 to 39 called nothing.
    EXPECT_EQ(m->calls.back().name, "DrawCallingFinished");
    EXPECT_LT(m->first("ExecCalling1st"), m->first("DrawCalling1st"));
    // At time 10 the exec phase has finished before the draw phase opens its own window.
    EXPECT_LT(m->first("ExecCallingNow"), m->first("DrawCalling1st"));
    // The full state is compared, so ACK_MOM_INSIDE must be gone once the window has closed.
    EXPECT_EQ(m->state, ACK_MOM_DRAWS | ACK_MOM_STARTED | ACK_MOM_DRAW_STARTED | ACK_MOM_FINISHED |
                            ACK_MOM_DRAW_FINISHED);
}

TEST_F(AckMomBase, KeepWorkingRecordRunsEveryFrameAndAfterTheWindow)
{
    Recorder* m = Make(1);
    Frames(m, 30);
    // Exec and Draw ignore the window here and run from time 0. The After callbacks start at 21,
    // in the same frame that reports the window closed, while the opening is still reported once
    // at 10.
    EXPECT_EQ(m->times("Exec"), range(0, 29));
    EXPECT_EQ(m->times("Draw"), range(0, 29));
    EXPECT_EQ(m->times("ExecCallingAfter"), range(21, 29));
    EXPECT_EQ(m->times("DrawCallingAfter"), range(21, 29));
    EXPECT_EQ(m->times("ExecCallingFinished"), std::vector<float>{21});
    EXPECT_EQ(m->times("ExecCalling1st"), std::vector<float>{10});
}

TEST_F(AckMomBase, NegativeEndNeverFinishesAndStartZeroOpensAtTheFirstExec)
{
    Recorder* m = Make(2);
    // Fifty frames give the times 0 to 49. With an end of -1 no close is reported and the inside
    // bit stays set.
    Frames(m, 50);
    EXPECT_EQ(m->times("ExecCalling1st"), std::vector<float>{0});
    EXPECT_EQ(m->times("ExecCallingNow"), range(0, 49));
    EXPECT_TRUE(m->times("ExecCallingFinished").empty());
    EXPECT_TRUE(m->times("DrawCallingFinished").empty());
    EXPECT_TRUE(m->state & ACK_MOM_INSIDE);
}

TEST_F(AckMomBase, WithoutTheDrawBitNothingRunsInTheDrawPhase)
{
    // Each of these records would draw within 25 frames if the bit were set, so the absence of
    // draw calls is down to the bit alone.
    for (unsigned record : {0u, 1u, 2u}) {
        Recorder* m = Make(record, false);
        Frames(m, 25);
        // rfind from position 0 matches at the start of the name only, so this tests for the
        // prefix "Draw". The Exec check after the loop makes sure the module did run.
        for (const Call& c : m->calls)
            EXPECT_EQ(c.name.rfind("Draw", 0), std::string::npos) << record << " " << c.name;
        EXPECT_FALSE(m->times("Exec").empty());
    }
}

TEST_F(AckMomBase, StepIsFixedUnderFlag4ElseTrunkStepTimesTheLeafRate)
{
    Recorder* plain = Make(2);
    Recorder* fixed = Make(3);
    trunk_.step = 2.0f;
    EXPECT_EQ(plain->_getStep(), 2.0f);
    EXPECT_EQ(fixed->_getStep(), 0.5f);
    // The rate is stored in the shared leaf status: 2 * 0.25 gives 0.5 for the plain module, which
    // happens to equal the fixed step. Raising the trunk step to 4 then separates them, 1.0
    // against 0.5, and shows that the step is worked out anew on each call.
    plain->SetLocalTimeRate(0.25f);
    EXPECT_EQ(leaf_.leafFlags & ACK_LEAF_TIME_RATE, ACK_LEAF_TIME_RATE);
    EXPECT_EQ(plain->_getStep(), 0.5f);
    EXPECT_EQ(fixed->_getStep(), 0.5f);
    trunk_.step = 4.0f;
    EXPECT_EQ(plain->_getStep(), 1.0f);
    EXPECT_EQ(fixed->_getStep(), 0.5f);
    plain->ResetLocalTimeRate();
    // Resetting turns the rate off but keeps its value: 0.25 is still stored, yet the step is the
    // full trunk step of 4.
    EXPECT_EQ(leaf_.localTimeRate, 0.25f);
    EXPECT_EQ(plain->_getStep(), 4.0f);
    // The fixed-step module's window (start 5) opens after ten frames of 0.5.
    Frames(fixed, 12);
    EXPECT_EQ(fixed->times("ExecCalling1st"), std::vector<float>{5.0f});
}

TEST_F(AckMomBase, ControlIdsReachOnlyTheMatchingRecord)
{
    Recorder* seven = Make(4);
    Recorder* zero = Make(0);
    // Three messages go out and one matches. Record 0 has control id 0 and must not take id 7 as
    // its own, nor may module seven answer to id 8.
    seven->_setMomentumControlId(7, 3, -4);
    zero->_setMomentumControlId(7, 1, 1);
    seven->_setMomentumControlId(8, 1, 1);
    ASSERT_EQ(seven->calls.size(), 1u);
    EXPECT_EQ(seven->calls[0].name, "Control3,-4");
    EXPECT_TRUE(zero->calls.empty());
}

TEST_F(AckMomBase, FlagsOfTheRecordAndTheLeaf)
{
    Recorder* debugRec = Make(4);
    Recorder* plain = Make(0);
    // The record's debug flag is not enough by itself; the trunk's debug switch must be on as
    // well, and a record without the flag stays quiet even then.
    EXPECT_FALSE(debugRec->IsDebug());
    trunk_.debug = 1;
    EXPECT_TRUE(debugRec->IsDebug());
    EXPECT_FALSE(plain->IsDebug());
    EXPECT_TRUE(debugRec->_isKeepAffection());
    EXPECT_FALSE(plain->_isKeepAffection());
    EXPECT_FALSE(plain->IsSendParam());
    plain->SetSendParam();
    EXPECT_TRUE(plain->IsSendParam());
    plain->DetachCoordinate();
    // The detach request lands in the shared leaf status. Equality also shows that SetSendParam
    // above left the leaf flags alone.
    EXPECT_EQ(leaf_.leafFlags, ACK_LEAF_DETACHED);
}

TEST_F(AckMomBase, AModuleWithoutARecordIsOffAndIgnoresThePhases)
{
    // With no current record the constructor has nothing to bind. This module lives on the stack,
    // so it is not added to made_, which deletes its entries.
    inst_->curMom = nullptr;
    Recorder m(&trunk_, &branch_, &leaf_, true);
    EXPECT_TRUE(m.IsOff());
    m._serverExec(&matrix_, 1.0f);
    m._serverDraw(&matrix_, 1.0f);
    // Id 0 is what a record without a control id carries, and even that must not reach a module
    // that is off.
    m._setMomentumControlId(0, 1, 1);
    EXPECT_TRUE(m.calls.empty());
}

TEST_F(AckMomBase, CountersForEveryKind)
{
    // For record 0 at local time 12: 12 - 10 = 2, then the branch time 40, then 40 less the leaf
    // start 8 = 32, then 32 - 10 = 22. With the start of -3 in record 4 the first counter treats
    // it as 0 and stays 12, whereas the last one subtracts it and gives 32 + 3 = 35.
    struct Case {
        unsigned record;  // window start 10, 0, 5 or -3
        float expect[4];
    } cases[] = {
        {0, {2, 40, 32, 22}},
        {2, {12, 40, 32, 32}},
        {3, {7, 40, 32, 27}},
        {4, {12, 40, 32, 35}},
    };
    branch_.branchTime = 40.0f;
    for (const Case& c : cases) {
        Recorder* m = Make(c.record);
        m->localTime = 12.0f;
        EXPECT_EQ(m->GetMyCounter(), c.expect[0]) << c.record;
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(m->GetGTCounter(static_cast<_GT_COUNTER>(k)), c.expect[k]) << c.record << " kind " << k;
    }
}

TEST_F(AckMomBase, LeafModelsAndTexturesComeFromTheirLists)
{
    std::vector<SpkEssenceBase*> slot;
    for (unsigned i = 0; i < 4; i++) {
        slot.push_back(inst_->GetResourcePtr(i));
        ASSERT_NE(slot.back(), nullptr);
    }
    auto* spangle = reinterpret_cast<SpkSpangleBase*>(&spangleStandIn_);

    Recorder* model = Make(0, true, 0);
    // The lookups depend on the leaf having a spangle, so it is set for the first half and cleared
    // below, where the model count drops to 0 and the getters return null.
    leaf_.spangle = spangle;
    EXPECT_EQ(model->GetLeafModelCount(), 2u);
    EXPECT_EQ(model->GetLeafModel(0), slot[3]);
    EXPECT_EQ(model->GetLeafModel(1), slot[1]);
    EXPECT_EQ(model->GetLeafModel(2), nullptr);
    EXPECT_EQ(model->GetLeafTextureCount(), 1u);
    EXPECT_EQ(model->GetLeafTexture(0), slot[2]);
    EXPECT_EQ(model->GetLeafTexture(1), nullptr);
    leaf_.spangle = nullptr;
    EXPECT_EQ(model->GetLeafModelCount(), 0u);
    EXPECT_EQ(model->GetLeafModel(0), nullptr);
    EXPECT_EQ(model->GetLeafTexture(0), nullptr);

    Recorder* prim = Make(0, true, 1);
    // Set again because it was cleared above and Make does not touch it.
    leaf_.spangle = spangle;
    EXPECT_EQ(prim->GetLeafModelCount(), 0u);
    EXPECT_EQ(prim->GetLeafModel(0), nullptr);
    EXPECT_EQ(prim->GetLeafTextureCount(), 3u);
    EXPECT_EQ(prim->GetLeafTexture(0), slot[0]);
    EXPECT_EQ(prim->GetLeafTexture(1), slot[2]);
    EXPECT_EQ(prim->GetLeafTexture(2), slot[3]);
    EXPECT_EQ(prim->GetLeafTexture(3), nullptr);
    leaf_.spangle = nullptr;
    EXPECT_EQ(prim->GetLeafTextureCount(), 1u);  // without a spangle the texture list is read
    EXPECT_EQ(prim->GetLeafTexture(0), nullptr);
}

TEST(AckMomBaseMath, GoalInterpolationRate)
{
    // A full turn is 65536 units, so 90 degrees is 16384 and 4 / 12 of that is 5461.33.
    const float a30 = SpkSin(5461);  // a third of 90 degrees: 5461.33 units, truncated
    struct Case {
        _GOAL_INTERPOLATION kind;
        float t, length;
        unsigned flag;
        float power, expect;
    } cases[] = {
        {ACK_GOAL_LINEAR, 3, 12, 0, 2, 0.25f},
        {ACK_GOAL_LINEAR, 3, 12, 1, 2, 0.25f},
        {ACK_GOAL_SINE, 4, 12, 0, 0, a30},
        {ACK_GOAL_SINE, 4, 12, 1, 0, 1.0f - SpkCos(5461)},
        {ACK_GOAL_SINE, -4, 12, 0, 0, SpkSin(-5461)},
        {ACK_GOAL_SINE, 12, 12, 0, 0, SpkSin(16384)},
        {ACK_GOAL_POWER, 3, 12, 1, 2, 0.0625f},
        {ACK_GOAL_POWER, 3, 12, 0, 2, 1.0f - 0.5625f},
        {static_cast<_GOAL_INTERPOLATION>(9), 6, 12, 0, 3, 0.875f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(_ackMomBase::CalcGoalInterpolationRate(c.kind, c.t, c.length, c.flag, c.power), c.expect)
            << c.kind << " t " << c.t << " flag " << c.flag;
    EXPECT_NEAR(a30, 0.5f, 1e-3f);
    EXPECT_NEAR(SpkSin(16384), 1.0f, 1e-6f);
}

TEST(AckMomBaseMath, SetColorModes)
{
    const SpColorReal value = [] {
        SpColorReal c;
        c.r = 0.5f, c.g = 0.25f, c.b = 2.0f, c.a = 1.0f;
        return c;
    }();
    // Mode 0 multiplies, 1 adds, 2 subtracts the value from the other operand, and 3 leaves the
    // output alone. The other operand is the base, or the output's old colour when the base is
    // null: red in mode 2 is 1 - 0.5 = 0.5 with it and 0.1 - 0.5 = -0.4 without. Results are not
    // clamped, as 2.5 and -1.7 show.
    struct Case {
        int mode;
        bool withBase;
        float expect[4];
    } cases[] = {
        {0, true, {0.5f, 0.5f, 1.0f, 0.25f}},   {0, false, {0.05f, 0.05f, 0.6f, 0.4f}},
        {1, true, {1.5f, 2.25f, 2.5f, 1.25f}},  {1, false, {0.6f, 0.45f, 2.3f, 1.4f}},
        {2, true, {0.5f, 1.75f, -1.5f, -0.75f}}, {2, false, {-0.4f, -0.05f, -1.7f, -0.6f}},
        {3, true, {0.1f, 0.2f, 0.3f, 0.4f}},    {3, false, {0.1f, 0.2f, 0.3f, 0.4f}},
    };
    SpColorReal base;
    base.r = 1.0f, base.g = 2.0f, base.b = 0.5f, base.a = 0.25f;
    for (const Case& c : cases) {
        // Refilled for each case, because without a base the old colour is an input.
        SpColorReal out;
        out.r = 0.1f, out.g = 0.2f, out.b = 0.3f, out.a = 0.4f;
        _ackMomBase::SetColor(&out, static_cast<_COLOR_BLEND_MODE>(c.mode), &value, c.withBase ? &base : nullptr);
        const float got[4] = {out.r, out.g, out.b, out.a};
        for (int i = 0; i < 4; i++)
            EXPECT_FLOAT_EQ(got[i], c.expect[i]) << "mode " << c.mode << " base " << c.withBase << " channel " << i;
    }
}

class AckTranslate : public KitHeapTest {
protected:
    AckTranslate() : KitHeapTest(128 * 1024) {}
    void SetUp() override
    {
        KitHeapTest::SetUp();
        // Stored before the new environment is made, and restored in TearDown before that
        // environment is deleted.
        saved_ = _gpCurrentEnv;
        env_ = new SpkEnv(4, 0);
        ASSERT_NE(env_, nullptr);
        ASSERT_NE(env_->camera, nullptr);
        // Looking along +X from the origin: the camera's forward (0, 0, -1) is world +X.
        env_->camera->SetPosition(0, 0, 0);
        env_->camera->SetTarget(5, 0, 0);
        env_->camera->SetUpVector(0, 1, 0);
    }
    void TearDown() override
    {
        _gpCurrentEnv = saved_;
        delete env_;
        KitHeapTest::TearDown();
    }
    SpkEnv* saved_ = nullptr;
    SpkEnv* env_ = nullptr;
};

TEST_F(AckTranslate, KindsZeroToFourAndUnknownWithAndWithoutCamera)
{
    // A matrix turned a quarter about Y (its X axis is world -Z) at (1, 2, 3).
    SpMatrix start;
    SpkMatrixUnit(&start);
    SpkMatrixRotateY(&start, 16384, nullptr);
    SpVector at(1, 2, 3);
    SpkMatrixSetTranslate(&start, &at);
    const SpVector v(0, 0, -2);  // camera kinds: two units forward = world (2, 0, 0)
    const SpVector local(1, 0, 0);
    // From (1, 2, 3), kind 0 turns the vector by the matrix, so local X becomes world -Z and z
    // drops to 2. Kind 1 adds it in world axes, z = 3 - 2 = 1, and kind 2 replaces the position
    // with it. Kinds 3 and 4 first turn it by the camera into (2, 0, 0), then add or replace.
    // Without a camera those two change nothing, nor do the kinds 7 and -1.
    struct Case {
        int kind;
        const SpVector* v;
        bool camera;
        float expect[3];
    } cases[] = {
        {0, &local, true, {1, 2, 2}},  {1, &v, true, {1, 2, 1}},     {2, &v, true, {0, 0, -2}},
        {3, &v, true, {3, 2, 3}},      {4, &v, true, {2, 0, 0}},     {3, &v, false, {1, 2, 3}},
        {4, &v, false, {1, 2, 3}},     {7, &v, true, {1, 2, 3}},     {-1, &v, true, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SCOPED_TRACE(c.camera);
        _gpCurrentEnv = c.camera ? env_ : nullptr;
        SpMatrix m = start;
        _ackMomBase::CalcTranslateVectorMain(&m, static_cast<_TRANS_VEC_TYPE>(c.kind), c.v, 0);
        EXPECT_NEAR(m.m[12], c.expect[0], 1e-4f);
        EXPECT_NEAR(m.m[13], c.expect[1], 1e-4f);
        EXPECT_NEAR(m.m[14], c.expect[2], 1e-4f);
        // Just the translation may change; the first twelve elements must stay bit for bit equal
        // in value.
        for (int i = 0; i < 12; i++)
            EXPECT_EQ(m.m[i], start.m[i]) << "rotation element " << i;
        // The draw variant gets the same inputs and must leave the whole matrix as it was for each
        // kind.
        SpMatrix d = start;
        _ackMomBase::CalcTranslateVectorDraw(&d, static_cast<_TRANS_VEC_TYPE>(c.kind), c.v, 0);
        EXPECT_EQ(std::memcmp(&d, &start, sizeof d), 0);
    }
    // An environment without a camera is the same as none.
    SpkCamera* cam = env_->camera;
    env_->camera = nullptr;
    _gpCurrentEnv = env_;
    SpMatrix m = start;
    _ackMomBase::CalcTranslateVectorMain(&m, ACK_TRANS_SET_CAMERA, &v, 0);
    EXPECT_EQ(std::memcmp(&m, &start, sizeof m), 0);
    env_->camera = cam;
}

}  // namespace
