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
#include "tests/utility/vuzurara/momentum/acm_primitive_leaf_fixture.h"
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

inline float Distance(const SpVector& a, const SpVector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

class AcmTrailTest : public acmtx::PrimitiveLeafTest {
protected:
    AcmTrailTest() : PrimitiveLeafTest(MakeTrailPrimitive, {AcmTrailModules}) {}

    // A primitive leaf with one texture of one surface running the modules.
    _ackLeaf* Load(const std::vector<Module>& modules) { return LoadPrimitive(modules); }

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
};

}  // namespace acmtr
