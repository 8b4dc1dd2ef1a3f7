// Test fixture of the effect engine's leaves, branches and trunks: kit heap,
// essence, spangle and momentum servers with counting stand-ins, and an
// effect written by the test writer.
#pragma once

#include <gtest/gtest.h>

#include <iterator>
#include <cstring>
#include <string>
#include <vector>

#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_essence.h"
#include "spangle/kernel/hy_spk_spangle_primitive.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "tests/spangle/kit_heap_fixture.h"
#include "tests/utility/vuzurara/ack_data_writer.h"
#include "tests/utility/vuzurara/ack_effect_setup.h"
#include "utility/vuzurara/ack_data_inst.h"
#include "utility/vuzurara/ack_branch.h"
#include "utility/vuzurara/ack_leaf.h"
#include "utility/vuzurara/ack_trunk.h"
#include "utility/vuzurara/ack_mom_base.h"
#include "utility/vuzurara/ack_mom_server.h"

namespace ackt {


// Accepts a chunk without reading it, so a package entry needs only its id to load; the payload
// may be empty.
struct TestEssence : SpkEssenceBase {
    unsigned GetMatchingId() override { return SpkMakeId('T', 'E', 'S', 'T'); }
    int AttachChunkData(SpChunk*) override { return 1; }
};
struct NxmtEssence : SpkEssenceBase {
    // Unlike TestEssence, it also sets the base's tag, so code that looks at the tag rather than
    // at GetMatchingId() can tell the two apart.
    NxmtEssence() { SetTag("NXMT"); }
    unsigned GetMatchingId() override { return SpkMakeId('N', 'X', 'M', 'T'); }
    int AttachChunkData(SpChunk*) override { return 1; }
};
inline SpkEssenceBase* MakeTest(SpChunk*) { return new TestEssence; }
inline SpkEssenceBase* MakeNxmt(SpChunk*) { return new NxmtEssence; }
inline unsigned IdTest() { return SpkMakeId('T', 'E', 'S', 'T'); }
inline unsigned IdNxmt() { return SpkMakeId('N', 'X', 'M', 'T'); }

// A scene object that counts what the leaf asks of it.
struct CountingSpangle : SpkSpangleBase {
    explicit CountingSpangle(unsigned k) : kind(k) {}
    // Stores the pointers in the order they are handed over and does not own them; a test compares
    // them with the instance's resources.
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
// The server takes plain functions, which cannot carry the kind as data, so each kind gets its own
// instantiation. MakeSpangle<K> and Kind<K> must be attached with the same K.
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
// Kind 8 makes a real primitive, so the object of such a leaf must not be cast to CountingSpangle.
inline unsigned Kind8() { return 8; }
inline SpkSpangleBase* MakePrimitive() { return new SpkNNSpanglePrimitive; }

// A module that records the steps and clocks it runs with.
class Probe : public _ackMomBase {
public:
    Probe(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l) : _ackMomBase(t, b, l) {}
    // The matrix is ignored and left as it was; steps.size() is the number of runs so far.
    void Exec(SpMatrix*, float step) override { steps.push_back(step); }
    std::vector<float> steps;
};
inline _ackMomBase* MakeProbe(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l) { return new Probe(t, b, l); }
inline unsigned ProbeId() { return 1; }

// The id must equal ProbeId(), under which SetUp attaches MakeProbe. ACK_MOMREC_KEEP_WORKING is
// added to whatever flags the caller passes.
inline ackw::Mom ProbeRecord(uint32_t flags = 0)
{
    ackw::Mom m;
    m.flags = flags | ACK_MOMREC_KEEP_WORKING;
    m.momentumId = 1;
    m.start = 0;
    m.end = -1;
    return m;
}

class AckEffectTest : public KitHeapTest {
protected:
    AckEffectTest() : KitHeapTest(512 * 1024, true) {}
    void SetUp() override
    {
        KitHeapTest::SetUp();
        // The defaults are process-wide and may be left from an earlier test, so both are dropped
        // before this fixture installs its own.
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
    // Runs in reverse of the set-up: leaves first, since they were built on status records that
    // point at the instance and the momentum server. Each default server is unregistered before it
    // is deleted, so the global does not refer to a freed object.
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
        // Load wraps the records in a branch, LoadBranch wraps that in a trunk, and LoadTrunk does
        // the writing and binding for all three.
        ackw::Branch branch;
        branch.leaves = records;
        LoadBranch(branch);
    }
    void LoadBranch(const ackw::Branch& branch)
    {
        ackw::Trunk trunk;
        trunk.branches = {branch};
        LoadTrunk(trunk);
    }
    // Overwrites inst_ without deleting it, so call Reset() before loading a second effect. A
    // failed ASSERT leaves only this function; the calling test runs on.
    void LoadTrunk(const ackw::Trunk& trunk)
    {
        // The images are members, not locals, so that the chunks handed to the instance outlive
        // this call.
        effect_ = ackw::WriteABDA(OneTrunkEffect(trunk));
        ackw::Package pkg{0, 2005080902, std::vector<ackw::Resource>(5)};
        pkg.resources[4].magic = "NXMT";
        package_ = ackw::WriteABRS(pkg);
        inst_ = new AckDataInst(effect_.chunk(), 0, 0);
        ASSERT_NE(inst_->AttachResource(package_.chunk()), 0u);
        ASSERT_EQ(inst_->SetCurrentTrunkData(0), 1);
        ASSERT_EQ(inst_->SetCurrentBranchData(0), 1);
        // BindStatus clears both records first, so a test must make its own changes to trunk_ or
        // branch_ after loading.
        BindStatus(&trunk_, &branch_, inst_, moms_);
        SpkMatrixUnit(&parent_);
    }

    // Selects the record before constructing the leaf, and passes the same number in the setup so
    // that Frame can select it again. The fixture owns the result; a test must not delete it. The
    // check is an EXPECT because ASSERT cannot be used in a function that returns a value.
    _ackLeaf* Make(unsigned record, signed char modelNo = 0, signed char textureNo = 0)
    {
        EXPECT_EQ(inst_->SetCurrentLeafData(record), 1);
        _ackLeafSetup s{1, 0, record, modelNo, textureNo};
        auto* l = new _ackLeaf(&trunk_, &branch_, &s);
        leaves_.push_back(l);
        return l;
    }

    // Forgets the leaves and the effect, for the next case of a table.
    void Reset()
    {
        for (_ackLeaf* l : leaves_)
            delete l;
        // Cleared along with the deletes, and inst_ set to null, so TearDown does not free them a
        // second time. The servers stay for the next load.
        leaves_.clear();
        delete inst_;
        inst_ = nullptr;
    }

    // One frame of a leaf with its record selected, as the branch runs it.
    void Frame(_ackLeaf* l)
    {
        // The instance has one current leaf shared by the whole effect. After Make(0) and Make(1)
        // record 1 is current, so running the first leaf needs record 0 selected again.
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

// Kind 0 is one that SetUp attaches as a CountingSpangle, and the default module is the Probe, so
// a plain Record(life) gives a leaf whose calls and steps can both be counted.
inline ackw::Leaf Record(float lifeMin, float lifeMax = -1, std::vector<ackw::Mom> moms = {ProbeRecord()})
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

}  // namespace ackt
