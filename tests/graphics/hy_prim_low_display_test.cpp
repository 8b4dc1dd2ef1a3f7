/*
 * Checks the step-by-step primitive interface: begin opens a batch, setters change its state,
 * vertex calls add units, and end closes it for drawing. Each vertex call stores a copy of the
 * state at that moment, so the order of setters and vertex calls decides what a unit looks like.
 * The open batch is global, and its entry and units belong to the current environment until the
 * frame ends. Some tests inspect those records directly; the others render and probe pixels,
 * covering the kinds that draw, the phases, blending, textures and shader programs.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/hy_prim_low.h"
#include "graphics/kf_varn/kf_notify.h"
#include "graphics/hy_texture.h"
#include "tests/graphics/hy_prim_fixture.h"
#include "tests/graphics/tex_dds_writer.h"

namespace {

using namespace hyprimtest;
using HyPrimLowTest = PrimFixture;

TEST_F(HyPrimLowTest, CallsWithoutBeginReport104AndBeginWhileOpenReports102) {
    const KfMatrixNNGL m = identity();
    KfPolygonVertex v{0, 0, -10, kRed};
    // The lambdas capture nothing, so they convert to plain function pointers. They share one
    // signature, though only the vertex row uses its arguments.
    struct Case {
        const char* name;
        int (*call)(const KfPolygonVertex*, const KfMatrixNNGL*);
    };
    const Case cases[] = {
        {"type", [](const KfPolygonVertex*, const KfMatrixNNGL*) { return HyPrimitiveSetType(4, 0); }},
        {"multi num", [](const KfPolygonVertex*, const KfMatrixNNGL*) { return HyPrimitiveSetTextureMultiNum(1); }},
        {"blend", [](const KfPolygonVertex*, const KfMatrixNNGL*) { return HyPrimitiveSetBlendMode(4); }},
        {"shader", [](const KfPolygonVertex*, const KfMatrixNNGL*) { return HyPrimitiveSetShader(nullptr); }},
        {"vertex", [](const KfPolygonVertex* p, const KfMatrixNNGL* mm) { return HyPrimitiveSetPolygonVertex(p, 1, 1, mm); }},
        {"end", [](const KfPolygonVertex*, const KfMatrixNNGL*) { return HyPrimitiveEnd(); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(&v, &m), 0) << c.name;
        // The code is read after each call, but as the rows expect the same code, the return value
        // of 0 is what ties a failure to its own row.
        EXPECT_EQ(lastCode(), 104) << c.name;
    }
    ASSERT_EQ(HyPrimitiveBegin(), 1);
    HyPrimitiveEntryWork* open = _hyPrimitiveGetCurrentWork();
    ASSERT_EQ(HyPrimitiveSetType(4, 0), 1);
    // The refused second begin must not disturb the open batch: same work record, its kind still
    // 4, and no second entry in the environment.
    EXPECT_EQ(HyPrimitiveBegin(), 0);
    EXPECT_EQ(lastCode(), 102);
    EXPECT_EQ(_hyPrimitiveGetCurrentWork(), open);
    EXPECT_EQ(open->state.kind, 4);
    EXPECT_EQ(env_->GetEntryCount(), 1);
}

TEST_F(HyPrimLowTest, BeginDefaultsAndSettersStoreAsDocumented) {
    env_->GetCurrentAttribute()->m_blendMode = 5;
    // The texture mode packs the clamp mode from bit 3 upwards and the filter mode in the low
    // three bits: (2 << 3) | 3 = 19 gives clamp 2 and filter 3.
    env_->GetCurrentAttribute()->m_textureMode = (2 << 3) | 3;
    ASSERT_EQ(HyPrimitiveBegin(), 1);
    HyPrimitiveEntryWork* w = _hyPrimitiveGetCurrentWork();
    // Begin starts from fixed values for the kind, stage count and shader, but copies blend, clamp
    // and filter from the environment's current attribute.
    EXPECT_EQ(w->state.kind, 27);
    EXPECT_EQ(w->state.stageCount, -1);
    EXPECT_EQ(w->state.blendMode, 5);
    EXPECT_EQ(w->state.clampMode, 2);
    EXPECT_EQ(w->state.filterMode, 3);
    EXPECT_EQ(w->shader.program, -1);
    EXPECT_EQ(w->shader.floatValue[31], -1.0f);

    EXPECT_EQ(HyPrimitiveSetTextureMultiNum(9), 1);
    // A count of 9 is out of range and yet returns 1; it is stored as 0, while 7 is kept as given.
    EXPECT_EQ(w->state.stageCount, 0);
    EXPECT_EQ(HyPrimitiveSetTextureMultiNum(7), 1);
    EXPECT_EQ(w->state.stageCount, 7);
    const HyPrimitiveState before = w->state;
    // Stage index 8 is also accepted with 1 but stores nothing, which the byte comparison with the
    // earlier copy confirms.
    EXPECT_EQ(HyPrimitiveSetTextureSurfaceMulti(nullptr, 8), 1);
    EXPECT_EQ(std::memcmp(&before, &w->state, sizeof(before)), 0);

    // The setters write to two places, the batch state and the entry's own attribute, and the two
    // can hold different values.
    HyAttribute* entryAttribute = lastEntry()->attribute;
    EXPECT_EQ(HyPrimitiveSetTextureFilterMode(0x0C), 1);
    EXPECT_EQ(HyPrimitiveSetTextureClampMode(1), 1);
    EXPECT_EQ(HyPrimitiveSetBlendMode(0x104), 1);
    EXPECT_EQ(w->state.filterMode, 0x0C);
    // The attribute has room only for the low three bits of the filter, so 0x0C leaves 4 there,
    // and with clamp 1 the mode is 8 + 4 = 12. The batch state keeps the full 0x0C.
    EXPECT_EQ(entryAttribute->m_textureMode, (1 << 3) | 4);
    // The same split applies to the blend mode: the attribute holds 4, the batch state the whole
    // 0x104.
    EXPECT_EQ(entryAttribute->m_blendMode, 4);
    EXPECT_EQ(w->state.blendMode, 0x104);
}

TEST_F(HyPrimLowTest, EachVertexCallSnapshotsTheStateAndConvertsColoursToRGBA) {
    const KfMatrixNNGL m = identity();
    const KfPolygonVertex pv[2] = {{1, 2, 3, 0x80FF0011u}, {4, 5, 6, kGreen}};
    const KfTextureVertex tv[1] = {{7, 8, 9, 0.25f, 0.75f, 0x11223344u}};
    ASSERT_EQ(HyPrimitiveBegin(), 1);
    HyPrimitiveEntryWork* w = _hyPrimitiveGetCurrentWork();
    ASSERT_EQ(HyPrimitiveSetType(4, 0), 1);
    ASSERT_EQ(HyPrimitiveSetPolygonVertex(pv, 2, 2, &m), 1);
    ASSERT_EQ(HyPrimitiveSetType(3, 1), 1);
    ASSERT_EQ(HyPrimitiveSetTextureVertex(tv, 1, 1, &m), 1);
    // No vertex call follows this change, so it must not produce a third unit or alter the two
    // already stored.
    ASSERT_EQ(HyPrimitiveSetType(8, 0), 1);
    ASSERT_EQ(HyPrimitiveEnd(), 1);

    const HyPrimitiveEntryUnit* a = w->first;
    ASSERT_NE(a, nullptr);
    const HyPrimitiveEntryUnit* b = a->next;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->next, nullptr);
    EXPECT_EQ(w->closed, 1);
    // The first unit still has kind 4 although the batch moved on to 3 and then 8, so units hold
    // copies of the state.
    EXPECT_EQ(a->state.kind, 4);
    EXPECT_EQ(b->state.kind, 3);
    EXPECT_EQ(b->state.translucent, 1);
    const auto* pc = static_cast<const NNS_PRIM3D_PC*>(a->vertices);
    EXPECT_EQ(pc[0].color, 0xFF001180u);
    EXPECT_EQ(pc[1].pos.z, 6.0f);
    const auto* pct = static_cast<const NNS_PRIM3D_PCT*>(b->vertices);
    // Textured vertices get the same one-byte rotation to alpha last: 0x11223344 becomes
    // 0x22334411.
    EXPECT_EQ(pct[0].color, 0x22334411u);
    EXPECT_EQ(pct[0].u, 0.25f);
    EXPECT_EQ(pct[0].v, 0.75f);
    EXPECT_EQ(pct[0].pos.x, 7.0f);
}

TEST_F(HyPrimLowTest, ExhaustedVertexPoolLeavesAnEmptyUnitThatTheNextCallReuses) {
    const KfMatrixNNGL m = identity();
    // Sized to need just over the free pool at 16 bytes a vertex: with 1600 bytes free this makes
    // 101 vertices, or 1616 bytes.
    std::vector<KfPolygonVertex> many(HySystemGetVtxPoolFreeSize() / 16 + 1, KfPolygonVertex{0, 0, -10, kRed});
    ASSERT_EQ(HyPrimitiveBegin(), 1);
    HyPrimitiveEntryWork* w = _hyPrimitiveGetCurrentWork();
    ASSERT_EQ(HyPrimitiveSetType(4, 0), 1);
    EXPECT_EQ(HyPrimitiveSetPolygonVertex(many.data(), int(many.size()), 4, &m), 0);
    // The failed call has already linked its unit into the batch, but with no vertices and a count
    // of 0.
    HyPrimitiveEntryUnit* empty = w->first;
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->vertices, nullptr);
    EXPECT_EQ(empty->count, 0);
    const auto quad = rect(0, 0, kSize, kSize, kRed);
    EXPECT_EQ(HyPrimitiveSetPolygonVertex(quad.data(), 4, 4, &m), 1);
    // The next call fills the empty unit instead of adding one behind it, so the batch ends with a
    // single unit of four vertices.
    EXPECT_EQ(w->first, empty);
    EXPECT_EQ(empty->next, nullptr);
    EXPECT_EQ(empty->count, 4);
    ASSERT_EQ(HyPrimitiveEnd(), 1);
    render();
    expectColour(at(32, 32), 255, 0, 0, "reused unit drawn");
}

TEST_F(HyPrimLowTest, Kind4FillsTheRectangleInItsFirstVertexColour) {
    // The corners have different colours on purpose. The probe at (22, 38) is next to the green
    // fourth corner and would not be red if colours were interpolated.
    record(4, rect(8, 8, 24, 40, kRed, kGreen, kBlue, kGreen), 4);
    render();
    expectColour(at(10, 10), 255, 0, 0, "top left");
    expectColour(at(22, 38), 255, 0, 0, "bottom right");
    expectColour(at(30, 20), 0, 0, 0, "right of it");
    expectColour(at(16, 46), 0, 0, 0, "below it");
}

TEST_F(HyPrimLowTest, SixVerticesWithFourPerPrimitiveDrawOneQuad) {
    auto v = rect(0, 0, 16, 16, kGreen);
    v.push_back({32, 32, -10, kRed});
    v.push_back({63, 63, -10, kRed});
    // 6 / 4 = 1 whole quad, so the two red vertices are left over and must not draw.
    record(4, v, 4);
    render();
    expectColour(at(8, 8), 0, 255, 0, "quad");
    expectColour(at(48, 48), 0, 0, 0, "left-over vertices");
}

// Quad units of one state are drawn as one batch: overlapping translucent
// quads come out exactly as the same quads recorded each in a batch of its own.
TEST_F(HyPrimLowTest, QuadUnitsOfOneStateDrawAsTheyWouldOneBatchEach) {
    // The rectangles overlap and are half transparent, so a changed drawing order or a quad drawn
    // twice would alter the blended pixels.
    const std::vector<std::vector<KfPolygonVertex>> quads = {
        rect(4, 4, 40, 40, 0x80FF0000u), rect(16, 16, 52, 52, 0x8000FF00u), rect(28, 8, 60, 44, 0x800000FFu),
        rect(10, 30, 50, 60, 0x80FFFF00u)};
    // Renders, copies the whole target and ends the frame, so the next image starts without the
    // entries of this one.
    auto image = [&]() {
        render();
        std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4);
        glFinish();
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        endFrame();
        return pixels;
    };
    const KfMatrixNNGL m = identity();
    ASSERT_EQ(HyPrimitiveBegin(), 1);
    HyPrimitiveEntryWork* w = _hyPrimitiveGetCurrentWork();
    ASSERT_EQ(HyPrimitiveSetType(4, 1), 1);
    for (size_t i = 0; i < quads.size(); ++i) {
        if (i == 2) {
            // The stage count goes from its default of -1 to 0, enough to make the states differ.
            // Quads 0 and 1 form one run and 2 and 3 another.
            ASSERT_EQ(HyPrimitiveSetTextureMultiNum(0), 1);  // another state: a second run starts here
        }
        ASSERT_EQ(HyPrimitiveSetPolygonVertex(quads[i].data(), 4, 4, &m), 1);
    }
    ASSERT_EQ(HyPrimitiveEnd(), 1);
    int units = 0;
    for (const HyPrimitiveEntryUnit* u = w->first; u; u = u->next) {
        ++units;
    }
    // Joining happens when drawing, not when recording: the batch still holds one unit per vertex
    // call.
    EXPECT_EQ(units, 4);
    const std::vector<uint8_t> batched = image();
    for (const auto& q : quads) {
        // The same quads in the same order, but each in a batch and entry of its own.
        record(4, q, 4, 1);
    }
    const std::vector<uint8_t> apart = image();
    EXPECT_TRUE(batched == apart) << "the batched quads differ from the quads drawn one batch each";
    size_t lit = 0;
    for (size_t i = 0; i < batched.size(); i += 4) {
        // Counts pixels with any colour at all. Two black images would also compare equal, so more
        // than half the target has to be lit.
        lit += (batched[i] | batched[i + 1] | batched[i + 2]) != 0;
    }
    EXPECT_GT(lit, size_t(kSize) * kSize / 2) << "the quads were drawn";
}

TEST_F(HyPrimLowTest, HalfTransparentRedBlendsInEveryPolygonKind) {
    struct Case {
        int kind;
        std::vector<KfPolygonVertex> v;
        int perPrimitive;
        int x, y;
    };
    // Each row gives a kind, its vertices, the vertices per primitive and the pixel to probe.
    // Kinds 4 and 8 take screen coordinates, kinds 2 and 6 view-space positions.
    const Case cases[] = {
        {4, rect(0, 0, kSize, kSize, kHalfRed), 4, 32, 32},
        {8, {{0, 20.5f, -10, kHalfRed}, {kSize, 20.5f, -10, kHalfRed}}, 2, 32, 20},
        // View space: the camera looks down -z from z 10; the quad lies at z 0 around the origin.
        {2, {{-3, -3, 0, kHalfRed}, {3, -3, 0, kHalfRed}, {-3, 3, 0, kHalfRed}, {3, 3, 0, kHalfRed}}, 4, 32, 32},
        {6, {{-5, 0, 0, kHalfRed}, {5, 0, 0, kHalfRed}}, 2, 32, 32},
    };
    for (const Case& c : cases) {
        KfColorNNGL white;
        white.r = white.g = white.b = white.a = 1.0f;
        // White replaces the fixture's black, because over black the blend could not be told from
        // a plain dark red.
        HySystemSetBackColorRGBA(&white);
        record(c.kind, c.v, c.perPrimitive, 1);
        render();
        const auto p = at(c.x, c.y);
        // With an alpha of 128 / 255, red stays at 255 while green and blue drop to 255 * (1 -
        // 0.502), about 127.
        EXPECT_NEAR(p[0], 255, 3) << c.kind;
        EXPECT_NEAR(p[1], 127, 4) << c.kind;
        EXPECT_NEAR(p[2], 127, 4) << c.kind;
        endFrame();
    }
}

TEST_F(HyPrimLowTest, TranslucentUnitsDrawOnlyInPhase2UnlessControlBit25Or27) {
    struct Case {
        int translucent;
        uint32_t control;
        bool phase2;
    };
    // Bit 0x8 moves an opaque unit into phase 2, as the translucent flag does. Bit 25 (0x02000000)
    // holds a translucent unit in phase 1, and bit 27 (0x08000000) overrides 0x8.
    const Case cases[] = {
        {0, 0, false}, {1, 0, true}, {0, 0x8, true}, {1, 0x02000000, false}, {0, 0x08000008, false},
    };
    for (const Case& c : cases) {
        render();  // sets the projection and screen the 2-D placement reads
        HySpkEnvEntry* e = record(4, rect(0, 0, kSize, kSize, kRed), 4, c.translucent);
        ASSERT_NE(e, nullptr);
        // The control word is changed after recording, so this relies on the draw reading it from
        // the entry's attribute.
        e->attribute->m_control = c.control;
        for (int phase = 1; phase <= 2; ++phase) {
            // The phases are drawn by hand, and each gets a fresh clear so that a fill from phase
            // 1 is not counted for phase 2.
            bindTarget();
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            // The return value is 1 in both phases, including the one that draws nothing, so only
            // the pixel tells them apart.
            EXPECT_EQ(_hyDrawPrimitive(e, env_, phase), 1);
            const bool drawn = at(32, 32)[0] > 200;
            // Phase 1 must draw exactly when the row says false and phase 2 exactly when it says
            // true, so a unit drawn in both or in neither fails.
            EXPECT_EQ(drawn, (phase == 2) == c.phase2) << c.translucent << " " << c.control << " phase " << phase;
        }
        endFrame();
    }
}

TEST_F(HyPrimLowTest, UnendedBatchAndKindsWithoutDrawingDrawNothing) {
    HySpkEnvEntry* unended = nullptr;
    ASSERT_EQ(HyPrimitiveBegin(), 1);
    unended = lastEntry();
    const auto q = rect(0, 0, kSize, kSize, kRed);
    const KfMatrixNNGL m = identity();
    ASSERT_EQ(HyPrimitiveSetType(4, 0), 1);
    ASSERT_EQ(HyPrimitiveSetPolygonVertex(q.data(), 4, 4, &m), 1);
    // Rendered on purpose before the batch is ended: the unit has vertices, but an open batch must
    // be skipped.
    render();
    expectColour(at(32, 32), 0, 0, 0, "never ended");
    EXPECT_EQ(_hyDrawPrimitive(unended, env_, 1), 0);
    // Ended only now, so that the begin in the loop below is not refused with 102.
    ASSERT_EQ(HyPrimitiveEnd(), 1);
    endFrame();

    // No texture is set for these batches. Kind 3 does draw once it has one, as the next test
    // shows.
    for (int kind : {27, 5, 1, 3}) {
        ASSERT_EQ(HyPrimitiveBegin(), 1);
        const KfTextureVertex tv[4] = {{0, 0, -10, 0, 0, kRed}, {64, 0, -10, 1, 0, kRed}, {0, 64, -10, 0, 1, kRed},
                                       {64, 64, -10, 1, 1, kRed}};
        ASSERT_EQ(HyPrimitiveSetType(kind, 0), 1);
        ASSERT_EQ(HyPrimitiveSetTextureVertex(tv, 4, 4, &m), 1);
        ASSERT_EQ(HyPrimitiveEnd(), 1);
        // The returned number grows with each notification. Comparing it proves that this kind
        // raised its own 119, not one left from the kind before.
        const int before = _hyNotifyGetLast(nullptr, nullptr);
        render();
        expectColour(at(32, 32), 0, 0, 0, "no drawing");
        EXPECT_GT(_hyNotifyGetLast(nullptr, nullptr), before) << kind;
        EXPECT_EQ(lastCode(), 119) << kind;
        endFrame();
    }
}

TEST_F(HyPrimLowTest, Kind3KeepsEachVertexColourOnAWhiteTexture) {
    textest::DdsFile dds = textest::writeDds(textest::rgbaLayout(4, 4));
    const textest::DdsLevel* level = dds.find(0, 0);
    ASSERT_NE(level, nullptr);
    // Filling the texel bytes with 0xFF makes an opaque white texture, so the texel leaves the
    // vertex colour unchanged.
    std::memset(dds.bytes.data() + level->offset, 0xFF, level->size);
    HyTexture* texture = new HyTexture(dds.bytes.data(), unsigned(dds.bytes.size()));
    ASSERT_TRUE(texture->TestStatus(IZ_STATUS_READY));
    const KfTextureVertex v[4] = {{0, 0, -10, 0, 0, kRed}, {64, 0, -10, 1, 0, kRed}, {0, 64, -10, 0, 1, kBlue},
                                  {64, 64, -10, 1, 1, kBlue}};
    const KfMatrixNNGL m = identity();
    ASSERT_EQ(HyPrimitiveBegin(), 1);
    ASSERT_EQ(HyPrimitiveSetType(3, 0), 1);
    ASSERT_EQ(HyPrimitiveSetTexture(texture, 0), 1);
    ASSERT_EQ(HyPrimitiveSetTextureVertex(v, 4, 4, &m), 1);
    ASSERT_EQ(HyPrimitiveEnd(), 1);
    render();
    // Colour runs from red at the top to blue at the bottom over 64 rows. Row 2 is about 4 percent
    // of the way down, giving red near 245 and blue near 10, well within the limits below; row 61
    // mirrors it.
    const auto top = at(32, 2);
    const auto bottom = at(32, 61);
    EXPECT_GT(top[0], 230);
    EXPECT_LT(top[2], 25);
    EXPECT_GT(bottom[2], 230);
    EXPECT_LT(bottom[0], 25);
    endFrame();
    // Destroyed only after the frame has ended, because the recorded unit refers to this texture.
    texture->Destroy();
}

// A texture whose every face holds one BGRA colour.
HyTexture* solidTexture(const std::vector<uint32_t>& faceBgra) {
    textest::DdsLayout layout = textest::rgbaLayout(4, 4);
    // Six colours ask for a cube map in the order +X, -X, +Y, -Y, +Z, -Z; with one colour the
    // texture stays a plain 2-D one.
    if (faceBgra.size() == 6) {
        layout.caps2 = textest::DDS_CAPS2_CUBE;
    }
    textest::DdsFile dds = textest::writeDds(layout);
    for (size_t face = 0; face < faceBgra.size(); ++face) {
        const textest::DdsLevel* level = dds.find(unsigned(face), 0);
        // Stops at once if the file has no such level, otherwise writes one four-byte texel at a
        // time.
        for (size_t i = 0; level && i < level->size; i += 4) {
            // Copies the word as it lies in memory. On a little-endian machine 0xFFFF0000 becomes
            // the bytes 00 00 FF FF, which is blue, green, red, alpha.
            std::memcpy(dds.bytes.data() + level->offset + i, &faceBgra[face], 4);
        }
    }
    // The file bytes are local and vanish on return, so the texture can rely on them only during
    // construction. The caller must Destroy the result.
    return new HyTexture(dds.bytes.data(), unsigned(dds.bytes.size()));
}

// Covers the whole 64 by 64 screen in strip order, with v growing downwards. White vertices leave
// texel colours as they are.
const KfTextureVertex kScreenQuad[4] = {{0, 0, -10, 0, 0, 0xFFFFFFFFu}, {64, 0, -10, 1, 0, 0xFFFFFFFFu},
                                        {0, 64, -10, 0, 1, 0xFFFFFFFFu}, {64, 64, -10, 1, 1, 0xFFFFFFFFu}};

TEST_F(HyPrimLowTest, TextureChangedBetweenVertexCallsGivesTwoUnitsAndAfterTheLastNone) {
    HyTexture* texture = solidTexture({0xFFFFFFFFu});
    const KfMatrixNNGL m = identity();
    ASSERT_EQ(HyPrimitiveBegin(), 1);
    HyPrimitiveEntryWork* w = _hyPrimitiveGetCurrentWork();
    ASSERT_EQ(HyPrimitiveSetTexture(texture, 0), 1);
    ASSERT_EQ(HyPrimitiveSetTextureVertex(kScreenQuad, 4, 4, &m), 1);
    // Clearing the texture between the vertex calls must affect the second unit only.
    ASSERT_EQ(HyPrimitiveSetTextureSurface(nullptr), 1);
    ASSERT_EQ(HyPrimitiveSetTextureVertex(kScreenQuad, 4, 4, &m), 1);
    // Set after the last vertex call, so no unit may pick it up.
    ASSERT_EQ(HyPrimitiveSetTexture(texture, 0), 1);
    ASSERT_EQ(HyPrimitiveEnd(), 1);
    ASSERT_NE(w->first, nullptr);
    ASSERT_NE(w->first->next, nullptr);
    // The state refers to the texture's unit 0, not to the texture object itself.
    EXPECT_EQ(w->first->state.texture, texture->_getTextureUnit(0));
    EXPECT_EQ(w->first->next->state.texture, nullptr);
    EXPECT_EQ(w->first->next->next, nullptr);
    // Nothing was rendered; ending the frame drops the recorded units before the texture they
    // refer to is destroyed.
    endFrame();
    texture->Destroy();
}

// A program of one fragment shader; deletes both objects when it goes.
struct FragmentProgram {
    // Compile errors are not checked here. They surface as a failed link, so tests must check that
    // linked is 1 before using the program.
    explicit FragmentProgram(const char* source) {
        shader = glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
        glShaderSourceARB(shader, 1, &source, nullptr);
        glCompileShaderARB(shader);
        program = glCreateProgramObjectARB();
        glAttachObjectARB(program, shader);
        glLinkProgramARB(program);
        glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    }
    // Runs at the end of the test, after rendering. A copy of this object would delete the same
    // handles again, so pass it by reference.
    ~FragmentProgram() {
        glDeleteObjectARB(program);
        glDeleteObjectARB(shader);
    }
    GLint uniform(const char* name) const { return glGetUniformLocationARB(program, name); }
    GLhandleARB shader = 0;
    GLhandleARB program = 0;
    GLint linked = 0;
};

TEST_F(HyPrimLowTest, Kind21DrawsThroughTheBatchProgramWithItsUniforms) {
    const FragmentProgram fp("uniform float g; uniform int b; void main() { gl_FragColor = vec4(0.0, g, float(b), 1.0); }");
    ASSERT_EQ(fp.linked, 1);
    const GLhandleARB program = fp.program;
    HyPrimitiveShaderSetting setting{};
    setting.program = int32_t(program);
    // GL uses -1 for a uniform that does not exist, which fits here since this program declares no
    // sampler.
    setting.samplerLocation = -1;
    setting.intCount = 1;
    // Locations are looked up by name, as the linker is free to number the uniforms in any order.
    setting.intLocation[0] = glGetUniformLocationARB(program, "b");
    setting.intValue[0] = 1;
    setting.floatCount = 1;
    setting.floatLocation[0] = glGetUniformLocationARB(program, "g");
    setting.floatValue[0] = 0.5f;
    HyTexture* texture = solidTexture({0xFFFFFFFFu});
    const KfMatrixNNGL m = identity();
    ASSERT_EQ(HyPrimitiveBegin(), 1);
    ASSERT_EQ(HyPrimitiveSetType(21, 0), 1);
    // The program never samples this white texture. Its colour showing at the probe would mean the
    // program was not used.
    ASSERT_EQ(HyPrimitiveSetTexture(texture, 0), 1);
    ASSERT_EQ(HyPrimitiveSetShader(&setting), 1);
    ASSERT_EQ(HyPrimitiveSetTextureVertex(kScreenQuad, 4, 4, &m), 1);
    ASSERT_EQ(HyPrimitiveEnd(), 1);
    render();
    // The program writes g to green and b to blue: 0.5 gives about 128 and 1 gives 255, with red
    // at 0.
    expectColour(at(32, 32), 0, 128, 255, "program output");
    endFrame();
    texture->Destroy();
}

// The shader kinds bind their extra stages on units 4 and up; the units must be
// off again after the draw, or a later untextured fill takes their texels.
TEST_F(HyPrimLowTest, ShaderKindsWithTwoStagesLeaveALaterUntexturedFillItsColour) {
    // Both samplers read the middle of their texture whatever the geometry, so the output depends
    // only on which texture sits on which unit.
    const FragmentProgram fp(
        "uniform sampler2D s0; uniform sampler2D s1;"
        "void main() { gl_FragColor = vec4(texture2D(s0, vec2(0.5)).r, 0.0, texture2D(s1, vec2(0.5)).b, 1.0); }");
    ASSERT_EQ(fp.linked, 1);
    HyPrimitiveShaderSetting setting{};
    setting.program = int32_t(fp.program);
    setting.samplerLocation = -1;
    setting.intCount = 2;
    setting.intLocation[0] = fp.uniform("s0");
    setting.intLocation[1] = fp.uniform("s1");
    // A sampler uniform takes a texture unit number as an integer, so s0 reads unit 4 and s1 unit
    // 5.
    setting.intValue[0] = 4;
    setting.intValue[1] = 5;
    // White, so sampling it instead of a stage would show: with the right stages green stays 0,
    // and red and blue come from different textures.
    HyTexture* base = solidTexture({0xFFFFFFFFu});
    HyTexture* red = solidTexture({0xFFFF0000u});
    HyTexture* blue = solidTexture({0xFF0000FFu});
    HyTextureSurface* stage0 = new HyTextureSurface(red, 0);
    HyTextureSurface* stage1 = new HyTextureSurface(blue, 0);
    const KfMatrixNNGL m = identity();
    struct Case {
        int kind;
        std::vector<KfTextureVertex> quad;  // screen rectangle for 21, view-space square for 23
    };
    // The kind 21 quad stops at x 40 and the fill starts at x 48, so the probes at 32 and 56 each
    // see one draw.
    const Case cases[] = {
        {21, {{0, 0, -10, 0, 0, kRed}, {40, 0, -10, 1, 0, kRed}, {0, 64, -10, 0, 1, kRed}, {40, 64, -10, 1, 1, kRed}}},
        {23, {{-1, -1, 0, 0, 0, kRed}, {1, -1, 0, 1, 0, kRed}, {-1, 1, 0, 0, 1, kRed}, {1, 1, 0, 1, 1, kRed}}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(HyPrimitiveBegin(), 1);
        ASSERT_EQ(HyPrimitiveSetType(c.kind, 0), 1);
        ASSERT_EQ(HyPrimitiveSetTexture(base, 0), 1);
        ASSERT_EQ(HyPrimitiveSetShader(&setting), 1);
        ASSERT_EQ(HyPrimitiveSetTextureMultiNum(2), 1);
        ASSERT_EQ(HyPrimitiveSetTextureSurfaceMulti(stage0, 0), 1);
        ASSERT_EQ(HyPrimitiveSetTextureSurfaceMulti(stage1, 1), 1);
        ASSERT_EQ(HyPrimitiveSetTextureVertex(c.quad.data(), 4, 4, &m), 1);
        // The fill follows in the same batch, so it is drawn right after the shader unit with
        // whatever GL state that one leaves.
        ASSERT_EQ(HyPrimitiveSetType(4, 0), 1);
        const auto fill = rect(48, 0, kSize, kSize, kGreen);
        ASSERT_EQ(HyPrimitiveSetPolygonVertex(fill.data(), 4, 4, &m), 1);
        ASSERT_EQ(HyPrimitiveEnd(), 1);
        render();
        // Red comes from the first stage and blue from the second, so magenta needs both; a
        // missing or swapped stage would lose at least one channel.
        expectColour(at(32, 32), 255, 0, 255, c.kind == 21 ? "21: both stages sampled" : "23: both stages sampled");
        expectColour(at(56, 32), 0, 255, 0, c.kind == 21 ? "21: fill after it" : "23: fill after it");
        GLint active = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        EXPECT_EQ(active, GLint(GL_TEXTURE0)) << c.kind;
        for (GLenum unit : {GL_TEXTURE4, GL_TEXTURE5}) {
            // The enable flag belongs to the active unit, so each unit has to be selected before
            // asking.
            glActiveTexture(unit);
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << c.kind << " unit " << unit - GL_TEXTURE0;
        }
        // Put back to unit 0, because the second pass through the loop draws again and expects the
        // state it would normally find.
        glActiveTexture(GL_TEXTURE0);
        endFrame();
    }
    // The stage surfaces were made from the red and blue textures, so they go before them.
    stage0->Destroy();
    stage1->Destroy();
    red->Destroy();
    blue->Destroy();
    base->Destroy();
}

TEST_F(HyPrimLowTest, Kind25DrawsTheCubeMapCrossWithEachFaceInItsArm) {
    // BGRA words of +X, -X, +Y, -Y, +Z, -Z.
    HyTexture* cube = solidTexture({0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu});
    // Guards against a cube file that failed to load, which would otherwise show up only as wrong
    // colours.
    ASSERT_TRUE(cube->TestStatus(IZ_STATUS_READY));
    const KfMatrixNNGL m = identity();
    ASSERT_EQ(HyPrimitiveBegin(), 1);
    ASSERT_EQ(HyPrimitiveSetType(25, 0), 1);
    ASSERT_EQ(HyPrimitiveSetTexture(cube, 0), 1);
    ASSERT_EQ(HyPrimitiveSetTextureVertex(kScreenQuad, 4, 4, &m), 1);
    ASSERT_EQ(HyPrimitiveEnd(), 1);
    render();
    struct Arm {
        const char* face;
        int x, y;
        int r, g, b;
    };
    // The cross takes four columns of 64 / 4 = 16 pixels and three rows of about 21. The middle
    // row holds -X, +Z, +X and -Z from left to right, so +X spans x 32 to 48 and is probed at 40.
    // The Y faces sit above and below +Z in the second column.
    const Arm arms[] = {{"+X", 40, 32, 255, 0, 0}, {"-X", 8, 32, 0, 255, 0},   {"+Y", 24, 10, 0, 0, 255},
                        {"-Y", 24, 53, 255, 255, 0}, {"+Z", 24, 32, 0, 255, 255}, {"-Z", 56, 32, 255, 0, 255}};
    for (const Arm& a : arms) {
        expectColour(at(a.x, a.y), a.r, a.g, a.b, a.face);
    }
    // The fourth column of the top row, a cell with no face, so the quad must leave the background
    // there even though it covers the screen.
    expectColour(at(56, 8), 0, 0, 0, "outside the cross");
    endFrame();
    cube->Destroy();
}

TEST_F(HyPrimLowTest, Kind8DrawsLineStripsAtTheirScreenPlace) {
    // Two vertices per primitive split the four into two separate lines. Coordinates ending in .5
    // run through pixel centres, lighting row 10 for the first line and column 4 for the second.
    record(8, {{4, 10.5f, -10, kGreen}, {60, 10.5f, -10, kGreen}, {4.5f, 50, -10, kRed}, {4.5f, 60, -10, kRed}}, 2);
    render();
    expectColour(at(30, 10), 0, 255, 0, "first line");
    expectColour(at(4, 55), 255, 0, 0, "second line");
    expectColour(at(30, 30), 0, 0, 0, "between");
}

}  // namespace
