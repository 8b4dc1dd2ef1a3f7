// Test fixture of the texture-animation and placement modules: effect leaves
// whose scene object records what it is told, texture essences with a chosen
// number of surfaces, and parameter blocks that refer to lists laid out
// inside them (patched to addresses once the effect data is relocated).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "spangle/nn/hy_spk_essence_texture.h"
#include "tests/utility/vuzurara/ack_effect_fixture.h"
#include "utility/vuzurara/momentum/acm_registration.h"

namespace acmtx {

// A texture essence of n surfaces without GL textures; n is the first payload
// word of its "TXTR" chunk.
struct TestTexture : SpkEssenceTextureBase {
    ~TestTexture() override
    {
        if (texList)
            texList->entries = nullptr;  // no GL names to delete
    }
    unsigned GetMatchingId() override { return SpkMakeId('T', 'X', 'T', 'R'); }
    int AttachChunkData(SpChunk* chunk) override
    {
        uint32_t n = 0;
        std::memcpy(&n, reinterpret_cast<const uint8_t*>(chunk) + 16, 4);
        return _SetUpTextureList(int(n));
    }
};
inline SpkEssenceBase* MakeTexture(SpChunk*) { return new TestTexture; }
inline unsigned TextureId() { return SpkMakeId('T', 'X', 'T', 'R'); }

// What a scene object was told, in order, and what it shows now.
struct Told {
    enum Kind { ATTACH, SURFACE, UV } kind;
    SpkEssenceBase* texture;
    unsigned surface;
    float uv[4];
};

struct RecordingSpangle : SpkSpangleBase {
    int AttachResource(SpkEssenceBase* e) override
    {
        told.push_back({Told::ATTACH, e, 0, {}});
        texture = e;
        return 1;
    }
    void SetTextureSurfaceNumber(unsigned s) override
    {
        told.push_back({Told::SURFACE, nullptr, s, {}});
        surface = s;
    }
    void SetUV(unsigned slot, float u0, float v0, float u1, float v1) override
    {
        if (slot != 0)
            return;
        told.push_back({Told::UV, nullptr, 0, {u0, v0, u1, v1}});
        uv[0] = u0, uv[1] = v0, uv[2] = u1, uv[3] = v1;
    }
    int ClearUV() override
    {
        uv[0] = uv[1] = 0.0f, uv[2] = uv[3] = 1.0f;
        return 1;
    }
    std::vector<Told> told;
    SpkEssenceBase* texture = nullptr;
    unsigned surface = ~0u;
    float uv[4] = {0, 0, 1, 1};
};
inline SpkSpangleBase* MakeRecording() { return new RecordingSpangle; }
inline unsigned Kind0() { return 0; }

// A parameter block in words; Ref words are turned into the address of a byte
// offset of the block once the effect is loaded.
struct Block {
    std::vector<uint32_t> words;
    std::vector<std::pair<uint32_t, uint32_t>> refs;  // word index, target offset

    uint32_t Here() const { return uint32_t(words.size() * 4); }
    Block& W(uint32_t v)
    {
        words.push_back(v);
        return *this;
    }
    Block& I(int32_t v) { return W(uint32_t(v)); }
    Block& F(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return W(v);
    }
    // A reference word to be aimed later; returns its slot.
    size_t Ref()
    {
        refs.push_back({uint32_t(words.size()), 0});
        words.push_back(0);
        return refs.size() - 1;
    }
    void Aim(size_t slot, uint32_t target) { refs[slot].second = target; }
    // Appends a list of records (count, table, entries, records) and aims slot at it.
    void List(size_t slot, const std::vector<std::vector<uint32_t>>& records)
    {
        Aim(slot, Here());
        W(uint32_t(records.size()));
        const size_t table = Ref();
        Aim(table, Here());
        std::vector<size_t> entries;
        for (size_t i = 0; i < records.size(); i++)
            entries.push_back(Ref());
        std::vector<size_t> recordRefs;
        for (size_t i = 0; i < records.size(); i++) {
            Aim(entries[i], Here());
            W(0xE0 + uint32_t(i));
            recordRefs.push_back(Ref());
        }
        for (size_t i = 0; i < records.size(); i++) {
            Aim(recordRefs[i], Here());
            for (uint32_t w : records[i])
                W(w);
        }
    }
};

inline uint32_t Fw(float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// A momentum record running module id from frame 0 on, with its block.
struct Module {
    unsigned id;
    Block block;
    uint32_t flags = 0;
    float start = 0;
    float end = -1;
    int32_t controlId = 0;
};

// The record of a module as the effect writer takes it: the block's
// reference words hold their target offsets, written as references.
inline ackw::Mom WrittenMom(const Module& m)
{
    ackw::Mom mom;
    mom.flags = m.flags;
    mom.momentumId = m.id;
    mom.controlId = m.controlId;
    mom.start = m.start;
    mom.end = m.end;
    mom.param = m.block.words;
    for (const auto& [word, target] : m.block.refs) {
        mom.param[word] = target;
        mom.paramRefs.push_back(4 * word);
    }
    return mom;
}

class AcmModuleTest : public ackt::AckEffectTest {
protected:
    void SetUp() override
    {
        ackt::AckEffectTest::SetUp();
        ASSERT_EQ(essences_->AttachEssence(MakeTexture, TextureId), 1);
        SpkEraseDefaultSpangleServer();
        delete spangles_;
        spangles_ = new SpkSpangleServer(0);
        ASSERT_EQ(spangles_->AttachSpangle(MakeRecording, Kind0), 1);
        ASSERT_EQ(spangles_->AttachSpangle(ackt::MakePrimitive, ackt::Kind8), 1);
        ASSERT_EQ(SpkSetDefaultSpangleServer(spangles_), 1);
        for (AcmModuleFamily f : {AcmTextureModules(), AcmPlacementModules()})
            for (unsigned i = 0; i < f.count; i++)
                ASSERT_EQ(moms_->AttachMomentum(f.entries[i].setup, f.entries[i].id), 1);
    }

    // Loads one leaf record (kind 0) running the modules on a texture list of
    // textures with the given surface counts (resource slot i = texture i).
    void LoadLeaf(const std::vector<Module>& modules, const std::vector<uint32_t>& surfaces)
    {
        ackw::Leaf leaf;
        leaf.resourceKind = 0;
        for (size_t i = 0; i < surfaces.size(); i++)
            leaf.lists[3].push_back(int32_t(i));
        ackw::Package pkg;
        for (uint32_t n : surfaces) {
            ackw::Resource r;
            r.magic = "TXTR";
            r.payload = {n};
            pkg.resources.push_back(r);
        }
        if (pkg.resources.empty())
            pkg.resources.push_back(ackw::Resource{});
        LoadRecord(modules, leaf, pkg);
    }

    // Loads the leaf record with one momentum list of the modules, and the package.
    void LoadRecord(const std::vector<Module>& modules, ackw::Leaf leaf, const ackw::Package& pkg)
    {
        ackw::MomList list;
        for (const Module& m : modules) {
            ackw::Mom mom;
            mom.flags = m.flags;
            mom.momentumId = m.id;
            mom.start = m.start;
            mom.end = m.end;
            mom.controlId = m.controlId;
            mom.param = m.block.words;
            list.moms.push_back(mom);
        }
        leaf.momLists = {list};
        effect_ = ackw::WriteABDA(ackt::OneBranchEffect({leaf}));
        package_ = ackw::WriteABRS(pkg);
        inst_ = new AckDataInst(effect_.chunk(), 0, 0);
        ASSERT_NE(inst_->AttachResource(package_.chunk()), 0u);
        ASSERT_EQ(inst_->SetCurrentTrunkData(0), 1);
        ASSERT_EQ(inst_->SetCurrentBranchData(0), 1);
        ASSERT_EQ(inst_->SetCurrentLeafData(0), 1);
        for (size_t i = 0; i < modules.size(); i++) {
            ASSERT_EQ(inst_->SetCurrentMomData(-1, unsigned(i)), 1);
            auto* base = reinterpret_cast<uint8_t*>(inst_->curMom->param);
            for (const auto& [word, target] : modules[i].block.refs) {
                const uint32_t address = uint32_t(reinterpret_cast<uintptr_t>(base + target));
                std::memcpy(base + 4 * word, &address, 4);
            }
        }
        ackt::BindStatus(&trunk_, &branch_, inst_, moms_);
        SpkMatrixUnit(&parent_);
    }

    // Leaf index of a batch of count made together.
    _ackLeaf* MakeIndexed(unsigned index, unsigned count)
    {
        EXPECT_EQ(inst_->SetCurrentLeafData(0), 1);
        _ackLeafSetup s{count, index, 0, 0, 0};
        auto* l = new _ackLeaf(&trunk_, &branch_, &s);
        leaves_.push_back(l);
        return l;
    }

    static RecordingSpangle* Shown(_ackLeaf* l) { return static_cast<RecordingSpangle*>(l->status.spangle); }
    SpkEssenceBase* Texture(unsigned i) { return inst_->GetResourcePtr(i); }
};

}  // namespace acmtx
