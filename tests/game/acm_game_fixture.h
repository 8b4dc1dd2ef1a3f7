// Test fixture of the game's momentum modules: the game's momentum server
// (every module registered by the game's list), a recording primitive
// object for kind-8 leaves, a 640 x 480 scene environment, the scene kit's
// buffer manager, and effects of one trunk written with the effect writer
// and played frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/render/acm_attach_all.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/kernel/hy_spk_transfer.h"
#include "tests/utility/vuzurara/momentum/acm_screen_fixture.h"
#include "utility/vuzurara/ack_trunk.h"

namespace acmgame {

using acmtx::Block;
using acmtx::Module;

// A texture of n surfaces typed "TEX " whose entries name GL textures
// 101, 102, ... that do not exist (nothing here draws it).
struct NamedTexture : acmtx::TestTexture {
    unsigned GetMatchingId() override { return SpkMakeId('T', 'X', 'N', 'M'); }
    int AttachChunkData(SpChunk* chunk) override
    {
        if (!TestTexture::AttachChunkData(chunk))
            return 0;
        for (int32_t i = 0; i < texList->count; i++)
            texList->entries[i].texname = 101 + uint32_t(i);
        SetTag("TEX ");
        return 1;
    }
};
inline SpkEssenceBase* MakeNamedTexture(SpChunk*) { return new NamedTexture; }
inline unsigned NamedTextureId() { return SpkMakeId('T', 'X', 'N', 'M'); }

// A translation module (0) placing the leaf at (x, y, z).
inline Module Translate(float x, float y, float z)
{
    Module m{0, {}};
    m.block.F(x).F(y).F(z).W(0).W(0);
    return m;
}

class AcmGameTest : public acmtx::PrimitiveLeafTest {
protected:
    AcmGameTest() : PrimitiveLeafTest(acmsc::MakeScreenPrimitive, {}) {}
    void SetUp() override
    {
        PrimitiveLeafTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(essences_->AttachEssence(MakeNamedTexture, NamedTextureId), 1);
        // The game's server in place of the fixture's.
        delete moms_;
        moms_ = new AckMomServer;
        _acvAttachAllSystemMomentums(moms_);
        env_->screenWidth = 640;
        env_->screenHeight = 480;
        _spkBufferManagerInit();
    }
    void TearDown() override
    {
        delete player_;
        player_ = nullptr;
        _spkBufferManagerExit();
        PrimitiveLeafTest::TearDown();
    }

    // A primitive leaf running the modules, showing texture 0 of the package.
    static ackw::Leaf PrimitiveRecord(const std::vector<Module>& modules)
    {
        ackw::Leaf leaf;
        leaf.resourceKind = 8;
        leaf.flags = 0x002;  // no leaf polygon: only what the modules queue
        leaf.lists[0] = {0};
        ackw::MomList list;
        for (const Module& m : modules)
            list.moms.push_back(acmtx::WrittenMom(m));
        leaf.momLists = {list};
        return leaf;
    }
    // A package of one texture of the magic with the surface count as payload.
    static ackw::Package OneTexture(const char* magic = "TXNM", uint32_t surfaces = 2)
    {
        ackw::Package pkg;
        ackw::Resource r;
        r.magic = magic;
        r.payload = {surfaces};
        pkg.resources.push_back(r);
        return pkg;
    }

    // Starts a trunk of one branch (started with the trunk) holding the leaf
    // records, on the game's server.
    void Play(const std::vector<ackw::Leaf>& leaves, const ackw::Package& pkg = OneTexture())
    {
        ackw::Branch branch;
        branch.flags = 0x1;
        branch.leaves = leaves;
        ackw::Trunk trunk;
        trunk.branches = {branch};
        effect_ = ackw::WriteABDA(ackt::OneTrunkEffect(trunk));
        package_ = ackw::WriteABRS(pkg);
        inst_ = new AckDataInst(effect_.chunk(), 0, 0);
        ASSERT_NE(inst_->AttachResource(package_.chunk()), 0u);
        player_ = new AckTrunk(1.0f);
        ASSERT_EQ(player_->Start(inst_, 0, nullptr, moms_, nullptr), 1);
    }
    void PlayModules(const std::vector<Module>& modules, const ackw::Package& pkg = OneTexture())
    {
        Play({PrimitiveRecord(modules)}, pkg);
    }
    // Ends the effect: the trunk, then its data.
    void Stop()
    {
        delete player_;
        player_ = nullptr;
        delete inst_;
        inst_ = nullptr;
    }

    // One frame of the trunk; what the first leaf of `record` drew in it.
    std::vector<acmsc::Drawn> Step(float step = 1.0f, unsigned record = 0)
    {
        acmsc::ScreenPrimitive* p = Primitive(record);
        if (p)
            p->drawn.clear();
        player_->ServerExec(step);
        player_->ServerDraw();
        p = Primitive(record);
        std::vector<acmsc::Drawn> drawn = p ? p->drawn : std::vector<acmsc::Drawn>{};
        player_->ServerPostExec();
        return drawn;
    }
    // The first leaf made from leaf record `record`, or null.
    _ackLeaf* LeafOf(unsigned record = 0) const
    {
        if (!player_ || !player_->branches || !player_->branches[0] || !player_->branches[0]->leafLists)
            return nullptr;
        return player_->branches[0]->leafLists[record];
    }
    acmsc::ScreenPrimitive* Primitive(unsigned record = 0) const
    {
        _ackLeaf* l = LeafOf(record);
        return l ? dynamic_cast<acmsc::ScreenPrimitive*>(l->status.spangle) : nullptr;
    }
    // The leaf's module of class M, or null.
    template <class M>
    M* ModuleOf(unsigned record = 0) const
    {
        _ackLeaf* l = LeafOf(record);
        for (_ackMomBase* m = l ? l->momentumList : nullptr; m; m = m->next)
            if (auto* found = dynamic_cast<M*>(m))
                return found;
        return nullptr;
    }

    // Gives the default spangle server a sort manager, for modules that
    // attach scene objects of their own to this frame's sort list.
    void AttachSortManager(int capacity)
    {
        spangles_->m_pSortManager = new SpkSpangleSortManager(capacity);
        ASSERT_NE(spangles_->m_pSortManager, nullptr);
    }
    // A frame of the trunk on an emptied sort list.
    void SortedFrame()
    {
        spangles_->m_pSortManager->Release();
        Step();
    }

    SpkHeapStatus HeapStatus()
    {
        SpkHeapStatus s;
        heap_.GetStatus(&s, 0);
        return s;
    }

    // Takes every block the kit heap can still give; Refill returns them.
    void Exhaust()
    {
        testing::internal::CaptureStderr();  // the heap reports the last failure
        for (unsigned size = 64 * 1024; size >= 4; size /= 2)
            while (void* p = SpkHeapAlloc(size, 0))
                held_.push_back(p);
        testing::internal::GetCapturedStderr();
    }
    void Refill()
    {
        for (void* p : held_)
            SpkHeapFree(p, 0);
        held_.clear();
    }

    AckTrunk* player_ = nullptr;
    std::vector<void*> held_;
};

}  // namespace acmgame
