// Test fixture of the trail modules: a primitive leaf (kind 8) with one
// texture, a camera on +Z looking at the origin, parameter records built from
// the record structs with their colour and scale key lists, and a primitive
// spangle that keeps copies of the strips and sprites it is asked to draw.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_env.h"
#include "tests/utility/vuzurara/momentum/acm_texture_fixture.h"
#include "utility/vuzurara/momentum/acm_registration.h"

AcmModuleFamily AcmTrailModules();

namespace acmtr {

using acmtx::Fw;
using acmtx::Module;

using Keys = std::vector<std::vector<float>>;

// The record's words with key lists appended and aimed at from the pointer
// words at the given byte offsets (an empty list leaves a null pointer).
template <class R>
Module BuildRecord(unsigned id, const R& p, const std::vector<std::pair<size_t, Keys>>& lists, float end = -1)
{
    Module m{id, {}};
    m.end = end;
    std::vector<uint32_t> words(sizeof(p) / 4);
    std::memcpy(words.data(), &p, sizeof(p));
    for (const auto& [offset, keys] : lists)
        words[offset / 4] = 0;
    for (uint32_t w : words)
        m.block.W(w);
    for (const auto& [offset, keys] : lists) {
        if (keys.empty())
            continue;
        m.block.refs.push_back({uint32_t(offset / 4), 0});
        std::vector<std::vector<uint32_t>> records;
        for (const auto& k : keys) {
            records.emplace_back();
            for (float f : k)
                records.back().push_back(Fw(f));
        }
        m.block.List(m.block.refs.size() - 1, records);
    }
    return m;
}

struct Strip {
    std::vector<_spkPrimitivePolygon> vertices;
    unsigned stripLength;
};

// A primitive spangle that copies what it is asked to draw.
struct TrailPrimitive : SpkNNSpanglePrimitive {
    void DrawTexture3DPolygon(_spkPrimEntryTex3D* e) override
    {
        strips.push_back({std::vector<_spkPrimitivePolygon>(e->vertices, e->vertices + e->count), e->stripLength});
    }
    void DrawTextureParticle(_spkPrimEntryParticle* e) override
    {
        sprites.assign(e->particles, e->particles + e->count);
        spriteEntries++;
    }
    void DrawLeafPolygon() override {}
    std::vector<Strip> strips;
    std::vector<_spkPrimitiveParticle> sprites;
    unsigned spriteEntries = 0;
};
inline SpkSpangleBase* MakeTrailPrimitive() { return new TrailPrimitive; }
inline unsigned Kind8() { return 8; }

inline float Distance(const SpVector& a, const SpVector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

class AcmTrailTest : public acmtx::AcmModuleTest {
protected:
    void SetUp() override
    {
        acmtx::AcmModuleTest::SetUp();
        SpkEraseDefaultSpangleServer();
        delete spangles_;
        spangles_ = new SpkSpangleServer(0);
        ASSERT_EQ(spangles_->AttachSpangle(MakeTrailPrimitive, Kind8), 1);
        ASSERT_EQ(SpkSetDefaultSpangleServer(spangles_), 1);
        const AcmModuleFamily f = AcmTrailModules();
        for (unsigned i = 0; i < f.count; i++)
            ASSERT_EQ(moms_->AttachMomentum(f.entries[i].setup, f.entries[i].id), 1);
        saved_ = _gpCurrentEnv;
        env_ = new SpkEnv(4, 0);
        ASSERT_NE(env_->camera, nullptr);
        Camera(SpVector(0, 0, 10), SpVector(0, 0, 0));
    }
    void TearDown() override
    {
        _gpCurrentEnv = saved_;
        delete env_;
        acmtx::AcmModuleTest::TearDown();
    }

    void Camera(const SpVector& position, const SpVector& target)
    {
        env_->camera->SetPosition(position.x, position.y, position.z);
        env_->camera->SetTarget(target.x, target.y, target.z);
        env_->camera->SetUpVector(0, 1, 0);
        _gpCurrentEnv = env_;
    }

    // A primitive leaf with one texture of one surface running the modules.
    _ackLeaf* Load(const std::vector<Module>& modules)
    {
        ackw::Leaf leaf;
        leaf.resourceKind = 8;
        leaf.lists[0] = {0};
        ackw::Package pkg;
        ackw::Resource r;
        r.magic = "TXTR";
        r.payload = {1};
        pkg.resources.push_back(r);
        LoadRecord(modules, leaf, pkg);
        _ackLeaf* l = MakeIndexed(0, 1);
        EXPECT_FALSE(l->InError());
        return l;
    }

    // Forgets the leaf and the effect, for the next case of a table.
    void Unload()
    {
        for (_ackLeaf* l : leaves_)
            delete l;
        leaves_.clear();
        delete inst_;
        inst_ = nullptr;
    }

    static TrailPrimitive* Prim(_ackLeaf* l) { return static_cast<TrailPrimitive*>(l->status.spangle); }

    // One frame of the given step with the parent (and so the leaf) at `at`.
    void Step(_ackLeaf* l, float step, const SpVector* at = nullptr)
    {
        trunk_.step = step;
        if (at) {
            parent_.m[12] = at->x;
            parent_.m[13] = at->y;
            parent_.m[14] = at->z;
        }
        TrailPrimitive* p = Prim(l);
        p->strips.clear();
        p->sprites.clear();
        p->spriteEntries = 0;
        Frame(l);
    }

    bool HeapSound() { return heap_.CheckConsistency(0) == 1; }

    SpkEnv* env_ = nullptr;
    SpkEnv* saved_ = nullptr;
};

}  // namespace acmtr
