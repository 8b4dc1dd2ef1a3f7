// Test fixture of the ribbon modules (billboard tail, blur belt): a primitive
// leaf (kind 8) with a texture whose scene object keeps the strips it is asked
// to draw, a camera on +Z looking at the origin, a stand-in model whose node
// matrices follow a law of the motion frame, and parameter records built
// from the record structs.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_spangle.h"
#include "tests/utility/vuzurara/momentum/acm_primitive_leaf_fixture.h"
#include "utility/vuzurara/momentum/acm_billboard_tail.h"
#include "utility/vuzurara/momentum/acm_blur_belt.h"
#include "utility/vuzurara/momentum/acm_registration.h"

namespace acmrb {

// A model whose node matrices are law(out, node, motion frame 0); the test
// sets the frame with SetMotionFrame.
struct StandInModel : SpkSpangleObject {
    using Law = std::function<void(SpMatrix*, unsigned, float)>;
    explicit StandInModel(Law l) : law(std::move(l)) {}
    int GetNodeMatrix(SpMatrix* out, unsigned node) override
    {
        law(out, node, GetMotionFrame(0));
        return 1;
    }
    int GetNodeConverted(SpMatrix* out, const SpMatrix* base, int node) override
    {
        SpMatrix n;
        law(&n, unsigned(node), GetMotionFrame(0));
        SpkMatrixMul(out, base, &n);
        return 1;
    }
    Law law;
};

// A node law: node i sits at origin[i] + velocity[i] x frame, unturned.
inline StandInModel::Law MovingNodes(std::vector<SpVector> origin, std::vector<SpVector> velocity)
{
    return [origin, velocity](SpMatrix* out, unsigned node, float f) {
        SpkMatrixUnit(out);
        if (node >= origin.size())
            return;
        const SpVector& o = origin[node];
        const SpVector& v = velocity[node];
        const SpVector t(o.x + v.x * f, o.y + v.y * f, o.z + v.z * f, 1.0f);
        SpkMatrixSetTranslate(out, &t);
    };
}

// A primitive spangle that keeps the textured strips it is asked to draw.
struct StripRecorder : SpkNNSpanglePrimitive {
    void DrawTexture3DPolygon(_spkPrimEntryTex3D* e) override
    {
        strip.assign(e->vertices, e->vertices + e->count);
        stripLength = e->stripLength;
        entries++;
    }
    void DrawLeafPolygon() override {}
    // With a held rectangle the leaf's reset to (0, 0, 1, 1) at the start of
    // each frame keeps the held one, as a texture module earlier in the list
    // would leave it.
    void SetUV(unsigned slot, float u0, float v0, float u1, float v1) override
    {
        if (held)
            SpkNNSpanglePrimitive::SetUV(slot, heldUV[0], heldUV[1], heldUV[2], heldUV[3]);
        else
            SpkNNSpanglePrimitive::SetUV(slot, u0, v0, u1, v1);
    }
    using SpkNNSpanglePrimitive::SetUV;
    bool held = false;
    float heldUV[4] = {0, 0, 1, 1};
    std::vector<_spkPrimitivePolygon> strip;
    unsigned stripLength = ~0u;
    unsigned entries = 0;
};
inline SpkSpangleBase* MakeStripRecorder() { return new StripRecorder; }

template <class R>
acmtx::Module Record(unsigned id, const R& p, float start = 0, float end = -1)
{
    acmtx::Module m{id, {}};
    m.start = start;
    m.end = end;
    std::vector<uint32_t> words(sizeof(p) / 4);
    std::memcpy(words.data(), &p, sizeof(p));
    for (uint32_t w : words)
        m.block.W(w);
    return m;
}

// A tail of 4 history points and 4 segments in one section, white, 1 wide,
// linear, following the leaf from time 0 on and never fading.
inline _acmBillboardTailParam TailParam()
{
    _acmBillboardTailParam p;
    std::memset(&p, 0, sizeof(p));
    p.endTime = -1;
    p.fadeTime = 1;
    p.historyPoints = 4;
    p.segments = 4;
    p.blendMode = 4;
    p.node = -1;
    p.headWidth = p.tailWidth = 1;
    p.linear = 1;
    p.color[0] = p.color[1] = p.color[2] = 1;
    p.headAlpha = 1;
    p.sections = 1;
    return p;
}

// A belt of history 8 and 16 segments between nodes 0 and 1, white, never
// fading, started at time 0.
inline _acmBlurBeltParam BeltParam()
{
    _acmBlurBeltParam p;
    std::memset(&p, 0, sizeof(p));
    p.fadeStart = -1;
    p.fadeTime = 10;
    p.history = 8;
    p.segments = 16;
    p.blendMode = 4;
    p.edge[0].node = 0;
    p.edge[1].node = 1;
    for (_acmBlurBeltEdge& e : p.edge)
        e.color[0] = e.color[1] = e.color[2] = e.color[3] = 1;
    return p;
}

class RibbonTest : public acmtx::PrimitiveLeafTest {
protected:
    RibbonTest() : PrimitiveLeafTest(MakeStripRecorder, {AcmRibbonModules}) {}
    void TearDown() override
    {
        delete model_;
        model_ = nullptr;
        PrimitiveLeafTest::TearDown();
    }

    // A primitive leaf with one texture running the module.
    _ackLeaf* Load(const acmtx::Module& module)
    {
        _ackLeaf* l = LoadPrimitive({module});
        if (model_)
            branch_.coordinateObject = model_;
        return l;
    }
    _ackLeaf* LoadTail(const _acmBillboardTailParam& p) { return Load(Record(_acmBillboardTail::GetId(), p)); }
    _ackLeaf* LoadBelt(const _acmBlurBeltParam& p) { return Load(Record(_acmBlurBelt::GetId(), p)); }

    // The stand-in model the branch follows (set before Load).
    void Model(StandInModel::Law law)
    {
        delete model_;
        model_ = new StandInModel(std::move(law));
        branch_.coordinateObject = model_;
    }

    static StripRecorder* Strip(_ackLeaf* l) { return static_cast<StripRecorder*>(l->status.spangle); }
    static _acmBillboardTail* Tail(_ackLeaf* l) { return static_cast<_acmBillboardTail*>(l->ModuleAt(0)); }
    static _acmBlurBelt* Belt(_ackLeaf* l) { return static_cast<_acmBlurBelt*>(l->ModuleAt(0)); }

    // One frame with the leaf at (x, y, 0) and the model at motion frame
    // `frame`; the strip drawn in it (empty when none was drawn).
    std::vector<_spkPrimitivePolygon> Run(_ackLeaf* l, float x = 0, float y = 0, float frame = 0)
    {
        StripRecorder* s = Strip(l);
        s->strip.clear();
        s->entries = 0;
        SpkMatrixUnit(&parent_);
        const SpVector at(x, y, 0, 1);
        SpkMatrixSetTranslate(&parent_, &at);
        if (model_)
            model_->SetMotionFrame(frame);
        Frame(l);
        EXPECT_LE(s->entries, 1u);
        return s->strip;
    }

    StandInModel* model_ = nullptr;
};

}  // namespace acmrb
