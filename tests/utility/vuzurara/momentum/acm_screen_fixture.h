// Test fixture of the lens flare, screen texture and lightning modules: one
// primitive leaf (kind 8) whose texture has surfaces of known sizes, a camera
// on +Z looking at the origin over a 640 x 480 screen, and a primitive
// spangle that keeps a copy of every entry it is asked to draw.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/nn/hy_spk_util_essence.h"
#include "tests/utility/vuzurara/momentum/acm_primitive_leaf_fixture.h"
#include "utility/vuzurara/momentum/acm_registration.h"

namespace acmsc {

using acmtx::Block;
using acmtx::Fw;
using acmtx::Module;

constexpr unsigned kScreenW = 640;
constexpr unsigned kScreenH = 480;

// A texture of n surfaces (first payload word) without GL textures; surface s
// is 8 (s + 1) texels wide and 4 (s + 1) high.
struct SizedTexture : SpkEssenceTextureBase {
    ~SizedTexture() override
    {
        if (texList)
            texList->entries = nullptr;
    }
    unsigned GetMatchingId() override { return SpkMakeId('T', 'X', 'S', 'Z'); }
    int AttachChunkData(SpChunk* chunk) override
    {
        uint32_t n = 0;
        std::memcpy(&n, reinterpret_cast<const uint8_t*>(chunk) + 16, 4);
        return _SetUpTextureList(int(n));
    }
    unsigned GetTextureSizeW(unsigned s) override { return 8 * (s + 1); }
    unsigned GetTextureSizeH(unsigned s) override { return 4 * (s + 1); }
};
inline SpkEssenceBase* MakeSizedTexture(SpChunk*) { return new SizedTexture; }
inline unsigned SizedTextureId() { return SpkMakeId('T', 'X', 'S', 'Z'); }

// One entry as drawn: its kind, a copy of its vertices, and the spangle's
// blend mode and surface at the draw.
struct Drawn {
    unsigned kind;
    std::vector<_spkPrimitivePolygon> v;
    int32_t surface = -1;
    int32_t useWorld = 0;
    unsigned stripLength = 0;
    uint32_t blend = 0;

    float CentreX() const { return (v[0].x + v[2].x) / 2; }
    float CentreY() const { return (v[0].y + v[1].y) / 2; }
    float Width() const { return v[2].x - v[0].x; }
    float Height() const { return v[1].y - v[0].y; }
    uint32_t Alpha() const { return v[0].color & 0xffu; }
};

struct ScreenPrimitive : SpkNNSpanglePrimitive {
    void DrawTexture3DPolygon(_spkPrimEntryTex3D* e) override
    {
        Drawn d{0, std::vector<_spkPrimitivePolygon>(e->vertices, e->vertices + e->count)};
        d.stripLength = e->stripLength;
        d.blend = blendMode;
        drawn.push_back(d);
    }
    void DrawTexture2DPolygon(_spkPrimEntryTex2D* e) override
    {
        Drawn d{2, std::vector<_spkPrimitivePolygon>(e->vertices, e->vertices + e->count)};
        d.surface = e->surface;
        d.useWorld = e->useWorld;
        d.blend = blendMode;
        drawn.push_back(d);
    }
    void Draw2DPolygon(_spkPrimEntryTex2D* e) override
    {
        Drawn d{3, std::vector<_spkPrimitivePolygon>(e->vertices, e->vertices + e->count)};
        d.surface = e->surface;
        d.blend = blendMode;
        drawn.push_back(d);
    }
    void DrawLeafPolygon() override {}
    std::vector<Drawn> drawn;
};
inline SpkSpangleBase* MakeScreenPrimitive() { return new ScreenPrimitive; }

// Appends a goal-key-style list of the records to the block and aims the
// reference word at index `word` at it.
inline void AimList(Block& b, uint32_t word, const std::vector<std::vector<uint32_t>>& records)
{
    b.refs.push_back({word, 0});
    b.List(b.refs.size() - 1, records);
}

// Appends an entry (unused word, reference) leading to the record and aims
// the reference word at index `word` at the entry.
inline void AimEntry(Block& b, uint32_t word, const std::vector<uint32_t>& record)
{
    b.refs.push_back({word, b.Here()});
    b.W(0xE0);
    const size_t recordRef = b.Ref();
    b.Aim(recordRef, b.Here());
    for (uint32_t w : record)
        b.W(w);
}

// A material colour module (200) that sets the leaf's colour to (r, g, b, 1)
// each frame, marking it set for the modules after it.
inline Module MaterialColour(float r, float g, float b)
{
    Module m{200, {}};
    m.block.F(r).F(g).F(b).F(1).W(0).W(3);
    return m;
}

template <class R>
std::vector<uint32_t> Words(const R& r)
{
    std::vector<uint32_t> w(sizeof(R) / 4);
    std::memcpy(w.data(), &r, sizeof(R));
    return w;
}

class AcmScreenTest : public acmtx::PrimitiveLeafTest {
protected:
    AcmScreenTest() : PrimitiveLeafTest(MakeScreenPrimitive, {AcmScreenModules, AcmMaterialColorModules}) {}
    void SetUp() override
    {
        PrimitiveLeafTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(essences_->AttachEssence(MakeSizedTexture, SizedTextureId), 1);
        env_->camera->nearClip = 1.0f;
        env_->camera->farClip = 1000.0f;
        env_->screenWidth = kScreenW;
        env_->screenHeight = kScreenH;
        // A perspective of 90 degrees across the height.
        SpMatrix& p = env_->projectionMatrix;
        std::memset(static_cast<void*>(&p), 0, sizeof(p));
        p.m[0] = float(kScreenH) / float(kScreenW);
        p.m[5] = 1.0f;
        p.m[10] = -1.0f;
        p.m[11] = -1.0f;
        p.m[14] = -2.0f;
        env_->SetCurrentMatrix(env_->camera->GetMatrix());
    }

    // A primitive leaf whose texture has `surfaces` surfaces, running the modules.
    _ackLeaf* Load(const std::vector<Module>& modules, uint32_t keepRotation = 0, uint32_t surfaces = 4)
    {
        return LoadPrimitive(modules, keepRotation, "TXSZ", surfaces);
    }
    // The effect and package of that leaf, without the leaf.
    void Prepare(const std::vector<Module>& modules, uint32_t keepRotation = 0, uint32_t surfaces = 4)
    {
        PreparePrimitive(modules, keepRotation, "TXSZ", surfaces);
    }

    // Runs one frame and returns what was drawn in it.
    std::vector<Drawn> Run(_ackLeaf* l)
    {
        auto* s = static_cast<ScreenPrimitive*>(l->status.spangle);
        s->drawn.clear();
        Frame(l);
        return s->drawn;
    }

    // The screen point of a world point, as the kit projects it.
    static void Project(const SpVector& p, float* x, float* y)
    {
        SpVector q = p;
        ASSERT_EQ(SpkCalculateProjection(_gpCurrentEnv->camera, &q, x, y), 1);
    }
};

}  // namespace acmsc
