#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_essence.h"
#include "spangle/kernel/hy_spk_spangle_primitive.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "tests/spangle/kit_heap_fixture.h"
#include "tests/utility/vuzurara/ack_data_writer.h"
#include "utility/vuzurara/ack_data_inst.h"
#include "utility/vuzurara/ack_leaf.h"
#include "utility/vuzurara/ack_mom_base.h"
#include "utility/vuzurara/ack_mom_server.h"

namespace {

struct TestEssence : SpkEssenceBase {
    unsigned GetMatchingId() override { return SpkMakeId('T', 'E', 'S', 'T'); }
    int AttachChunkData(SpChunk*) override { return 1; }
};
struct NxmtEssence : SpkEssenceBase {
    NxmtEssence() { SetTag("NXMT"); }
    unsigned GetMatchingId() override { return SpkMakeId('N', 'X', 'M', 'T'); }
    int AttachChunkData(SpChunk*) override { return 1; }
};
SpkEssenceBase* MakeTest(SpChunk*) { return new TestEssence; }
SpkEssenceBase* MakeNxmt(SpChunk*) { return new NxmtEssence; }
unsigned IdTest() { return SpkMakeId('T', 'E', 'S', 'T'); }
unsigned IdNxmt() { return SpkMakeId('N', 'X', 'M', 'T'); }

// A scene object that counts what the leaf asks of it.
struct CountingSpangle : SpkSpangleBase {
    explicit CountingSpangle(unsigned k) : kind(k) {}
    int AttachResource(SpkEssenceBase* e) override
    {
        attached.push_back(e);
        return 1;
    }
    void ServerExec() override { ++execs; }
    void ServerPostExec() override { ++postExecs; }
    void ServerDraw(unsigned char) override { ++draws; }
    unsigned kind;
    std::vector<SpkEssenceBase*> attached;
    int execs = 0, postExecs = 0, draws = 0;
};
template <unsigned K>
SpkSpangleBase* MakeSpangle()
{
    return new CountingSpangle(K);
}
template <unsigned K>
unsigned Kind()
{
    return K;
}
unsigned Kind8() { return 8; }
SpkSpangleBase* MakePrimitive() { return new SpkNNSpanglePrimitive; }

// A module that records the steps and clocks it runs with.
class Probe : public _ackMomBase {
public:
    Probe(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l) : _ackMomBase(t, b, l) {}
    void Exec(SpMatrix*, float step) override { steps.push_back(step); }
    std::vector<float> steps;
};
_ackMomBase* MakeProbe(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l) { return new Probe(t, b, l); }
unsigned ProbeId() { return 1; }

ackw::Mom ProbeRecord(uint32_t flags = 0)
{
    ackw::Mom m;
    m.flags = flags | ACK_MOMREC_KEEP_WORKING;
    m.momentumId = 1;
    m.start = 0;
    m.end = -1;
    return m;
}

class AckLeaf : public KitHeapTest {
protected:
    AckLeaf() : KitHeapTest(512 * 1024, true) {}
    void SetUp() override
    {
        KitHeapTest::SetUp();
        SpkEraseDefaultEssenceServer();
        SpkEraseDefaultSpangleServer();
        essences_ = new SpkEssenceServer;
        ASSERT_EQ(essences_->AttachEssence(MakeTest, IdTest), 1);
        ASSERT_EQ(essences_->AttachEssence(MakeNxmt, IdNxmt), 1);
        ASSERT_EQ(SpkSetDefaultEssenceServer(essences_), 1);
        spangles_ = new SpkSpangleServer(0);
        ASSERT_EQ(spangles_->AttachSpangle(MakeSpangle<0>, Kind<0>), 1);
        ASSERT_EQ(spangles_->AttachSpangle(MakeSpangle<4>, Kind<4>), 1);
        ASSERT_EQ(spangles_->AttachSpangle(MakeSpangle<5>, Kind<5>), 1);
        ASSERT_EQ(spangles_->AttachSpangle(MakeSpangle<7>, Kind<7>), 1);
        ASSERT_EQ(spangles_->AttachSpangle(MakePrimitive, Kind8), 1);
        ASSERT_EQ(SpkSetDefaultSpangleServer(spangles_), 1);
        moms_ = new AckMomServer;
        ASSERT_EQ(moms_->AttachMomentum(MakeProbe, ProbeId), 1);
    }
    void TearDown() override
    {
        for (_ackLeaf* l : leaves_)
            delete l;
        delete inst_;
        delete moms_;
        SpkEraseDefaultSpangleServer();
        delete spangles_;
        SpkEraseDefaultEssenceServer();
        delete essences_;
        KitHeapTest::TearDown();
    }

    // Writes an effect of one branch holding the records, with a package of
    // resources 0-3 "TEST" and 4 "NXMT", and binds the status records.
    void Load(const std::vector<ackw::Leaf>& records)
    {
        ackw::Branch branch;
        branch.leaves = records;
        ackw::Trunk trunk;
        trunk.branches = {branch};
        ackw::Effect effect;
        effect.trunks = {trunk};
        effect_ = ackw::WriteABDA(effect);
        ackw::Package pkg{0, 2005080902, std::vector<ackw::Resource>(5)};
        pkg.resources[4].magic = "NXMT";
        package_ = ackw::WriteABRS(pkg);
        inst_ = new AckDataInst(effect_.chunk(), 0, 0);
        ASSERT_NE(inst_->AttachResource(package_.chunk()), 0u);
        ASSERT_EQ(inst_->SetCurrentTrunkData(0), 1);
        ASSERT_EQ(inst_->SetCurrentBranchData(0), 1);
        std::memset(static_cast<void*>(&trunk_), 0, sizeof(trunk_));
        std::memset(static_cast<void*>(&branch_), 0, sizeof(branch_));
        trunk_.dataInst = inst_;
        trunk_.momServer = moms_;
        trunk_.step = 1.0f;
        trunk_.fixedStep = 1.0f;
        trunk_.color.r = trunk_.color.g = trunk_.color.b = trunk_.color.a = 1.0f;
        SpkMatrixUnit(&parent_);
    }

    _ackLeaf* Make(unsigned record, signed char modelNo = 0, signed char textureNo = 0)
    {
        EXPECT_EQ(inst_->SetCurrentLeafData(record), 1);
        _ackLeafSetup s{1, 0, record, modelNo, textureNo};
        auto* l = new _ackLeaf(&trunk_, &branch_, &s);
        leaves_.push_back(l);
        return l;
    }

    // One frame of a leaf with its record selected, as the branch runs it.
    void Frame(_ackLeaf* l)
    {
        inst_->SetCurrentLeafData(l->controlNo);
        l->ServerExec(&parent_);
        l->ServerDraw(nullptr);
        l->ServerPostExec();
    }

    SpkEssenceServer* essences_ = nullptr;
    SpkSpangleServer* spangles_ = nullptr;
    AckMomServer* moms_ = nullptr;
    ackw::Image effect_, package_;
    AckDataInst* inst_ = nullptr;
    _ackTrunkStatus trunk_;
    _ackBranchStatus branch_;
    SpMatrix parent_;
    std::vector<_ackLeaf*> leaves_;
};

ackw::Leaf Record(float lifeMin, float lifeMax = -1, std::vector<ackw::Mom> moms = {ProbeRecord()})
{
    ackw::Leaf r;
    r.resourceKind = 0;
    r.lifeMin = lifeMin;
    r.lifeMax = lifeMax;
    ackw::MomList list;
    list.moms = moms;
    r.momLists = {list};
    return r;
}

TEST_F(AckLeaf, LifeEndsInThePostExecWhereTimeReachesItAndNeverForMinusOneOrZero)
{
    struct Case {
        float lifeMin;
        int endsAfterFrames;  // 0: never within 10 frames
    };
    const Case cases[] = {{3, 3}, {1, 1}, {-1, 0}, {0, 0}};
    std::vector<ackw::Leaf> recs;
    for (const Case& c : cases)
        recs.push_back(Record(c.lifeMin));
    Load(recs);
    for (unsigned i = 0; i < std::size(cases); ++i) {
        _ackLeaf* l = Make(i);
        ASSERT_FALSE(l->InError());
        int endedAt = 0;
        for (int f = 1; f <= 10 && !endedAt; ++f) {
            Frame(l);
            if (l->IsEnded())
                endedAt = f;
        }
        EXPECT_EQ(endedAt, cases[i].endsAfterFrames) << "lifeMin " << cases[i].lifeMin;
    }
}

TEST_F(AckLeaf, HalfTimeRateAgesLeafAndModuleClocksExceptFixedStepRecords)
{
    Load({Record(-1, -1, {ProbeRecord(), ProbeRecord(ACK_MOMREC_FIXED_STEP)})});
    _ackLeaf* l = Make(0);
    ASSERT_FALSE(l->InError());
    trunk_.fixedStep = 2.0f;
    l->status.localTimeRate = 0.5f;
    l->status.leafFlags |= ACK_LEAF_TIME_RATE;
    for (int f = 0; f < 4; ++f) {
        Frame(l);
        l->status.leafFlags |= ACK_LEAF_TIME_RATE;  // exec clears only 0x01 and 0x02
    }
    EXPECT_FLOAT_EQ(l->time, 2.0f);
    auto* scaled = static_cast<Probe*>(l->ModuleAt(0));
    auto* fixed = static_cast<Probe*>(l->ModuleAt(1));
    EXPECT_FLOAT_EQ(scaled->localTime, 2.0f);
    EXPECT_FLOAT_EQ(fixed->localTime, 8.0f);
    EXPECT_EQ(scaled->steps, std::vector<float>(4, 0.5f));
    EXPECT_EQ(fixed->steps, std::vector<float>(4, 2.0f));
}

TEST_F(AckLeaf, UnknownModuleIdLeavesTheLeafInErrorUntouchedByEveryPhase)
{
    ackw::Mom unknown = ProbeRecord();
    unknown.momentumId = 99;
    Load({Record(-1, -1, {ProbeRecord(), unknown})});
    _ackLeaf* l = Make(0);
    EXPECT_TRUE(l->InError());
    EXPECT_EQ(l->momentumList, nullptr);
    auto* s = static_cast<CountingSpangle*>(l->status.spangle);
    ASSERT_NE(s, nullptr);
    for (int f = 0; f < 3; ++f)
        Frame(l);
    EXPECT_EQ(s->execs + s->postExecs + s->draws, 0);
    EXPECT_FLOAT_EQ(l->time, 0.0f);
    EXPECT_EQ(l->_setCurrentMomlistId(0), 0);
}

TEST_F(AckLeaf, DistanceClipSkipsTheExecOnceTheLeafIsNoLongerNew)
{
    struct Case {
        float nearDistance, farDistance;
        int execs;  // of three frames, the leaf 20 units from the camera
    };
    const Case cases[] = {{0, 100, 1}, {0, 1000, 3}, {1000, 0, 1}, {100, 0, 3}};
    std::vector<ackw::Leaf> recs;
    for (const Case& c : cases) {
        ackw::Leaf r = Record(-1);
        r.flags = 0x010 | 0x020;
        r.nearDistance = c.nearDistance;
        r.farDistance = c.farDistance;
        recs.push_back(r);
    }
    Load(recs);
    SpkEnv* saved = _gpCurrentEnv;
    SpkEnv env(4, 0);
    ASSERT_NE(env.camera, nullptr);
    env.camera->SetPosition(0, 0, 0);
    env.camera->SetTarget(5, 0, 0);
    env.camera->SetUpVector(0, 1, 0);
    _gpCurrentEnv = &env;
    parent_.m[12] = 20;
    for (unsigned i = 0; i < std::size(cases); ++i) {
        _ackLeaf* l = Make(i);
        auto* s = static_cast<CountingSpangle*>(l->status.spangle);
        ASSERT_NE(s, nullptr);
        for (int f = 0; f < 3; ++f)
            Frame(l);
        EXPECT_EQ(s->execs, cases[i].execs) << "case " << i;
        EXPECT_EQ((l->clipFlags & ACK_CLIP_DISTANCE) != 0, cases[i].execs == 1) << "case " << i;
    }
    _gpCurrentEnv = saved;
}

TEST_F(AckLeaf, DetachMatrixHoldsTheLeafWhereItWas)
{
    Load({Record(-1)});
    _ackLeaf* l = Make(0);
    parent_.m[12] = 5;
    Frame(l);
    l->status.leafFlags |= ACK_LEAF_DETACHED;
    parent_.m[12] = 7;
    Frame(l);  // captures the parent matrix of this exec
    parent_.m[12] = 40;
    Frame(l);
    EXPECT_FLOAT_EQ(l->matrix.m[12], 7.0f);
    EXPECT_FLOAT_EQ(l->status.spangle->worldMatrix.m[12], 7.0f);
}

TEST_F(AckLeaf, MomentumListCoordinateModesPlaceTheLeafFromTheListMatrix)
{
    ackw::Leaf r = Record(-1);
    ackw::MomList second;
    second.id = 3;
    second.coordMode = 1;
    second.moms = {ProbeRecord()};
    r.momLists.push_back(second);
    Load({r});
    _ackLeaf* l = Make(0);
    parent_.m[12] = 2;
    Frame(l);
    ASSERT_EQ(l->_setCurrentMomlistId(3), 1);
    ASSERT_NE(l->momlistMatrix, nullptr);
    EXPECT_FLOAT_EQ(l->momlistMatrix->m[12], 2.0f);
    ASSERT_NE(l->momentumList, nullptr);
    parent_.m[12] = 10;
    Frame(l);
    // momlistMatrix translated by the parent's translation
    EXPECT_FLOAT_EQ(l->matrix.m[12], 12.0f);
    EXPECT_EQ(l->_setCurrentMomlistId(8), 0);
}

TEST_F(AckLeaf, EachResourceKindMakesItsSpangleAndAttachesTheListedResources)
{
    struct Case {
        uint32_t kind;
        std::vector<int32_t> lists[4];
        signed char modelNo, textureNo;
        std::vector<int32_t> expected;  // resource slots attached, in order
    };
    const Case cases[] = {
        {0, {{0, 1}, {2}, {3, 4}, {1, 2}}, 1, 1, {1, 2, 2, 3, 4}},  // entry 1 of C is "NXMT"
        {0, {{0}, {}, {3, 2}, {}}, 0, 0, {0, 3}},                   // entry 1 of C not "NXMT"
        {4, {{1}, {2}, {}, {}}, 0, 0, {1}},                         // one B entry is not enough
        {4, {{1}, {2, 3}, {}, {}}, 0, 0, {1, 2, 3}},
        {5, {{1}, {2}, {}, {}}, 0, 0, {2}},
        {7, {{1}, {2}, {}, {}}, 0, 0, {1, 2}},
        {9, {{1}, {2}, {}, {}}, 0, 0, {}},
    };
    std::vector<ackw::Leaf> recs;
    for (const Case& c : cases) {
        ackw::Leaf r = Record(-1);
        r.resourceKind = c.kind;
        for (int i = 0; i < 4; ++i)
            r.lists[i] = c.lists[i];
        recs.push_back(r);
    }
    Load(recs);
    for (unsigned i = 0; i < std::size(cases); ++i) {
        _ackLeaf* l = Make(i, cases[i].modelNo, cases[i].textureNo);
        auto* s = static_cast<CountingSpangle*>(l->status.spangle);
        if (cases[i].kind == 9) {
            EXPECT_EQ(s, nullptr);
            continue;
        }
        ASSERT_NE(s, nullptr) << "case " << i;
        EXPECT_EQ(s->kind, cases[i].kind);
        std::vector<SpkEssenceBase*> expected;
        for (int32_t slot : cases[i].expected)
            expected.push_back(inst_->GetResourcePtr(slot));
        EXPECT_EQ(s->attached, expected) << "case " << i;
    }
}

TEST_F(AckLeaf, ModelSpangleTakesDrawTypeAndRecordFlags)
{
    ackw::Leaf r = Record(-1);
    r.drawType = 6;
    r.flags = 0x400 | 0x080 | 0x800;
    Load({r});
    _ackLeaf* l = Make(0);
    ASSERT_NE(l->status.spangle, nullptr);
    EXPECT_EQ(l->status.spangle->blendMode, 6u);
    EXPECT_EQ(l->status.spangle->primitiveFlags & 0x54u, 0x54u);
}

TEST_F(AckLeaf, PrimitiveLeafGetsItsQuadFromHalfSizesAndIsDrawnWithLeafFlag2)
{
    ackw::Leaf r = Record(-1);
    r.resourceKind = 8;
    r.halfWidth = 3;
    r.halfHeight = 2;
    r.flags = 0x002;
    r.lists[0] = {1};
    Load({r});
    _ackLeaf* l = Make(0);
    auto* p = dynamic_cast<SpkSpanglePrimitive*>(l->status.spangle);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->texture, inst_->GetResourcePtr(1));
    const float corners[4][2] = {{-3, 2}, {-3, -2}, {3, 2}, {3, -2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(p->leafPolygon[i].x, corners[i][0]);
        EXPECT_FLOAT_EQ(p->leafPolygon[i].y, corners[i][1]);
        EXPECT_FLOAT_EQ(p->leafPolygon[i].z, 0.0f);
    }
    EXPECT_FLOAT_EQ(p->leafHalfWidth, 3.0f);
    EXPECT_FLOAT_EQ(p->leafHalfHeight, 2.0f);
    trunk_.sortedDraw = 1;  // no sort manager: nothing queued, nothing drawn directly
    Frame(l);
    EXPECT_TRUE(p->primitiveFlags & SPK_PRIM_NO_LEAF_POLYGON);
}

TEST_F(AckLeaf, ColourClipClampsEachChannelIntoZeroToOne)
{
    SpColorReal c;
    c.r = -0.5f;
    c.g = 0.25f;
    c.b = 1.5f;
    c.a = 1.0f;
    _ackLeaf::_colorRealClip(&c);
    EXPECT_FLOAT_EQ(c.r, 0.0f);
    EXPECT_FLOAT_EQ(c.g, 0.25f);
    EXPECT_FLOAT_EQ(c.b, 1.0f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
}

TEST_F(AckLeaf, DeletingLeavesReturnsTheKitHeap)
{
    ackw::Leaf r = Record(-1);
    ackw::MomList second;
    second.id = 2;
    second.coordMode = 1;
    second.moms = {ProbeRecord()};
    r.momLists.push_back(second);
    Load({r});
    SpkHeapStatus before;
    heap_.GetStatus(&before, 0);
    _ackLeaf* l = Make(0);
    Frame(l);
    l->status.leafFlags |= ACK_LEAF_DETACHED;
    Frame(l);
    ASSERT_NE(l->_getCoordMatrixPtr(), nullptr);
    ASSERT_EQ(l->_setCurrentMomlistId(2), 1);
    ASSERT_NE(l->detachMatrix, nullptr);
    leaves_.clear();
    delete l;
    SpkHeapStatus after;
    heap_.GetStatus(&after, 0);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
}

}  // namespace
