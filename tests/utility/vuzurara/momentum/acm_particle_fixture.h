// Test fixture of the particle emitters: one primitive leaf (kind 8) with a
// texture, a camera on +Z looking at the origin, parameter records built from
// the record struct with their key lists, and readers of the queued quads.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_env.h"
#include "tests/utility/vuzurara/momentum/acm_primitive_leaf_fixture.h"
#include "utility/vuzurara/momentum/acm_particle.h"
#include "utility/vuzurara/momentum/acm_registration.h"

AcmModuleFamily AcmParticleModules();

namespace acmpt {

using acmtx::Fw;
using acmtx::Module;

// A record that emits one particle a frame at the origin, 1 x 1, white,
// never dying and never moving, from a pool of 8.
inline _acmParticleParam DefaultParam()
{
    _acmParticleParam p;
    std::memset(&p, 0, sizeof(p));
    p.emitShape = 2;
    p.width = {1, 1};
    p.height = {1, 1};
    p.blendMode = 4;
    p.maxParticles = 8;
    p.interval = 1;
    p.emitCount = 1;
    p.rotationMode = 1;
    p.deathMode = 3;
    p.frameTime = 1;
    return p;
}

// Appends a list of the records and aims the pointer word at offset at it.
inline void AppendList(Module& m, uint32_t offset, const std::vector<std::vector<uint32_t>>& records)
{
    if (records.empty())
        return;
    m.block.refs.push_back({offset / 4, 0});
    m.block.List(m.block.refs.size() - 1, records);
}

inline std::vector<std::vector<uint32_t>> FloatRecords(const std::vector<std::vector<float>>& keys)
{
    std::vector<std::vector<uint32_t>> records;
    for (const auto& k : keys) {
        records.emplace_back();
        for (float f : k)
            records.back().push_back(Fw(f));
    }
    return records;
}

// The record with its key lists appended and the module's window end.
template <class R>
Module BuildRecord(unsigned id, R p, const std::vector<std::vector<float>>& scaleKeys,
                   const std::vector<std::vector<float>>& colorKeys, float end)
{
    Module m{id, {}};
    m.end = end;
    p.scaleKeys = nullptr;
    p.colorKeys = nullptr;
    std::vector<uint32_t> words(sizeof(p) / 4);
    std::memcpy(words.data(), &p, sizeof(p));
    for (uint32_t w : words)
        m.block.W(w);
    AppendList(m, offsetof(R, scaleKeys), FloatRecords(scaleKeys));
    AppendList(m, offsetof(R, colorKeys), FloatRecords(colorKeys));
    return m;
}

struct Emitter {
    _acmParticleParam param = DefaultParam();
    std::vector<std::vector<float>> scaleKeys;
    std::vector<std::vector<float>> colorKeys = {{0, 1, 1, 1, 1}};
    float end = -1;

    Module Build() const { return BuildRecord(_acmParticleBillboardEx::GetId(), param, scaleKeys, colorKeys, end); }
};

// The point-sprite record made from the billboard defaults.
inline _acmParticleParamPV DefaultParamPV()
{
    const _acmParticleParam b = DefaultParam();
    _acmParticleParamPV p;
    std::memset(&p, 0, sizeof(p));
    p.emitShape = b.emitShape;
    p.width = b.width;
    p.height = b.height;
    p.blendMode = b.blendMode;
    p.maxParticles = b.maxParticles;
    p.interval = b.interval;
    p.emitCount = b.emitCount;
    p.deathMode = b.deathMode;
    p.frameTime = b.frameTime;
    return p;
}

struct EmitterPV {
    _acmParticleParamPV param = DefaultParamPV();
    std::vector<std::vector<float>> scaleKeys;
    std::vector<std::vector<float>> colorKeys = {{0, 1, 1, 1, 1}};
    float end = -1;

    Module Build() const { return BuildRecord(_acmParticleBillboardPV::GetId(), param, scaleKeys, colorKeys, end); }
};

// The node emitter's record: one particle from each node entry once (the
// interval is long), 1 x 1, white, still, never ageing out, pool of 8.
inline _acmParticleParamND DefaultParamND()
{
    _acmParticleParamND p;
    std::memset(&p, 0, sizeof(p));
    p.width = {1, 1};
    p.height = {1, 1};
    p.blendMode = 4;
    p.maxParticles = 8;
    p.interval = 100;
    p.life = {-1, -1};
    p.frameTime = 1;
    return p;
}

inline _acmParticleNodeEntry NodeEntry(uint32_t node, int32_t count = 1)
{
    _acmParticleNodeEntry e;
    std::memset(&e, 0, sizeof(e));
    e.node = node;
    e.count = count;
    return e;
}

struct EmitterND {
    _acmParticleParamND param = DefaultParamND();
    std::vector<std::vector<float>> scaleKeys;
    std::vector<std::vector<float>> colorKeys = {{0, 1, 1, 1, 1}};
    std::vector<_acmParticleNodeEntry> nodes = {NodeEntry(0)};
    float end = -1;

    Module Build() const
    {
        _acmParticleParamND p = param;
        p.nodes = nullptr;
        Module m = BuildRecord(_acmParticleBillboardND::GetId(), p, scaleKeys, colorKeys, end);
        std::vector<std::vector<uint32_t>> records;
        for (const _acmParticleNodeEntry& e : nodes) {
            records.emplace_back(sizeof(e) / 4);
            std::memcpy(records.back().data(), &e, sizeof(e));
        }
        AppendList(m, offsetof(_acmParticleParamND, nodes), records);
        return m;
    }
};

// A scene object whose node matrices a test sets.
struct NodeObject : SpkSpangleBase {
    using SpkSpangleBase::GetNodeMatrix;
    int AttachResource(SpkEssenceBase*) override { return 1; }
    int GetNodeMatrix(SpMatrix* out, unsigned node) override
    {
        if (node >= nodes.size())
            return 0;
        *out = nodes[node];
        return 1;
    }
    std::vector<SpMatrix> nodes;
};

struct Quad {
    SpVector corner[4];
    uint32_t color;
    float uv[4];  // left, top, right, bottom
    SpVector Centre() const
    {
        SpVector c(0, 0, 0);
        for (const SpVector& v : corner)
            c.x += v.x / 4, c.y += v.y / 4, c.z += v.z / 4;
        return c;
    }
    float Width() const
    {
        const float dx = corner[2].x - corner[0].x, dy = corner[2].y - corner[0].y, dz = corner[2].z - corner[0].z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    float Height() const
    {
        const float dx = corner[0].x - corner[1].x, dy = corner[0].y - corner[1].y, dz = corner[0].z - corner[1].z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
};

// A primitive spangle that keeps the textured quads it is asked to draw.
struct RecordingPrimitive : SpkNNSpanglePrimitive {
    void DrawTexture3DPolygon(_spkPrimEntryTex3D* e) override
    {
        EXPECT_EQ(e->stripLength, 4u);
        EXPECT_EQ(e->count % 4, 0u);
        for (unsigned q = 0; q + 3 < e->count; q += 4) {
            Quad quad;
            for (unsigned i = 0; i < 4; i++) {
                const _spkPrimitivePolygon& v = e->vertices[q + i];
                quad.corner[i] = SpVector(v.x, v.y, v.z);
            }
            quad.color = e->vertices[q].color;
            quad.uv[0] = e->vertices[q].u;
            quad.uv[1] = e->vertices[q].v;
            quad.uv[2] = e->vertices[q + 3].u;
            quad.uv[3] = e->vertices[q + 3].v;
            quads.push_back(quad);
        }
        entries++;
    }
    void DrawTextureParticle(_spkPrimEntryParticle* e) override
    {
        sprites.assign(e->particles, e->particles + e->count);
        entries++;
    }
    void DrawLeafPolygon() override {}
    std::vector<Quad> quads;
    std::vector<_spkPrimitiveParticle> sprites;
    unsigned entries = 0;
};
inline SpkSpangleBase* MakeRecordingPrimitive() { return new RecordingPrimitive; }

class AcmParticleTest : public acmtx::PrimitiveLeafTest {
protected:
    AcmParticleTest() : PrimitiveLeafTest(MakeRecordingPrimitive, {AcmParticleModules}) {}

    // A primitive leaf with one texture of one surface running the modules.
    // keepRotation: the leaf keeps the parent's rotation and scale.
    _ackLeaf* Load(const std::vector<Module>& modules, uint32_t keepRotation = 0)
    {
        return LoadPrimitive(modules, keepRotation);
    }
    _ackLeaf* Load(const Emitter& e) { return Load(std::vector<Module>{e.Build()}); }

    static _acmParticleBillboardEx* Emitter0(_ackLeaf* l)
    {
        return static_cast<_acmParticleBillboardEx*>(l->ModuleAt(0));
    }
    static SpkSpanglePrimitive* Prim(_ackLeaf* l) { return static_cast<SpkSpanglePrimitive*>(l->status.spangle); }

    // Runs one frame and returns the quads drawn in it.
    std::vector<Quad> Run(_ackLeaf* l)
    {
        auto* s = static_cast<RecordingPrimitive*>(l->status.spangle);
        s->quads.clear();
        s->entries = 0;
        Frame(l);
        EXPECT_LE(s->entries, 1u);
        return s->quads;
    }

    // Runs one frame and returns the sprites drawn in it.
    std::vector<_spkPrimitiveParticle> RunSprites(_ackLeaf* l)
    {
        auto* s = static_cast<RecordingPrimitive*>(l->status.spangle);
        s->sprites.clear();
        s->entries = 0;
        Frame(l);
        EXPECT_LE(s->entries, 1u);
        return s->sprites;
    }
    _ackLeaf* Load(const EmitterPV& e, uint32_t keepRotation = 0)
    {
        return Load(std::vector<Module>{e.Build()}, keepRotation);
    }
    // A node emitter following object_ (none when withObject is false).
    _ackLeaf* Load(const EmitterND& e, bool withObject = true, uint32_t keepRotation = 0)
    {
        _ackLeaf* l = Load(std::vector<Module>{e.Build()}, keepRotation);
        branch_.coordinateObject = withObject ? &object_ : nullptr;
        return l;
    }
    static _acmParticleBillboardND* NodeEmitter(_ackLeaf* l)
    {
        return static_cast<_acmParticleBillboardND*>(l->ModuleAt(0));
    }
    // Node i of object_ placed at (x, y, z), unturned.
    void PlaceNode(unsigned i, float x, float y, float z)
    {
        if (object_.nodes.size() <= i)
            object_.nodes.resize(i + 1);
        SpkMatrixUnit(&object_.nodes[i]);
        object_.nodes[i].m[12] = x, object_.nodes[i].m[13] = y, object_.nodes[i].m[14] = z;
    }

    NodeObject object_;
};

}  // namespace acmpt
