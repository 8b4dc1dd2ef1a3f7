/*
 * Draws quads with the flags that show normals or tangent frames as lines, then samples pixels
 * along and just past each expected line. The quads' normals lie in the screen plane, since a line
 * along z would shrink to a point under the unit matrices. Vertex positions, the palette matrix
 * and the set length together fix where a line starts and ends. Lengths and colours are library
 * state that carries over between tests, so the fixture resets them before each one.
 */
#include <gtest/gtest.h>

#include "model/DrawObj/nndrawnormal.h"
#include "model/DrawObj/nndrawobject.h"
#include "tests/model/nndraw_fixture.h"
#include "tests/model/nndrawgl_fixture.h"

namespace {

using nntest::makeQuad;
using nntest::ModelBuilder;
using nntest::QuadVertex;
using nntest::Rgba;

constexpr uint32_t kRigid = 0x101;
constexpr uint32_t kSkinned = 0x201;
// These bits lie below the debug mode field, which starts at bit 12, and each replaces the surface
// with lines.
constexpr uint64_t kNormals = 1ull << 8;
constexpr uint64_t kFrames = 1ull << 9;

// Corners on pixel centres, so lines through them light whole pixel rows and columns.
constexpr float kX0 = -0.484375f, kY0 = -0.484375f;  // pixel 16
// Pixel 32 has its centre at 32.5 / 32 - 1 = 0.015625; in the same way 16.5 / 32 - 1 gives
// -0.484375.
constexpr float kX1 = 0.015625f, kY1 = 0.015625f;    // pixel 32

bool isColour(Rgba p, int r, int g, int b)
{
    return std::abs(p.r - r) < 8 && std::abs(p.g - g) < 8 && std::abs(p.b - b) < 8;
}

class NormalDisplayGL : public nntest::DrawGL {
protected:
    void SetUp() override
    {
        DrawGL::SetUp();
        nnSetNormalLength(1.0f);
        nnSetTangentLength(1.0f);
        nnSetBinormalLength(1.0f);
        nnSetNormalColor(1, 1, 1, 1);
        nnSetTangentColor(1, 0, 0, 1);
        nnSetBinormalColor(0, 1, 0, 1);
    }
    // A quad whose corners have normals along +x; the surface itself is red.
    NNS_OBJECT* sidewaysQuad(ModelBuilder& b, uint32_t type = kRigid, const std::vector<uint8_t>& mtxidx = {})
    {
        QuadVertex q[4];
        makeQuad(q, kX0, kY0, kX1, kY1);
        for (QuadVertex& v : q) {
            v.nx = 1.0f;
            v.nz = 0.0f;
        }
        b.addMaterial(1, 0, 0, 1);
        // With indices given, the list's only matrix entry is palette matrix 1, so a vertex index
        // of 0 means palette_[1] and not palette_[0].
        if (mtxidx.empty())
            b.addGLQuad(q);
        else
            b.addGLQuad(q, mtxidx, 1, {}, {1});
        b.addSubObject(type, {{0, 0, 0, 0}});
        return b.object(1);
    }
    // The cast holds only for objects whose first list was added with addGLQuad. The result points
    // into the object, so flags set through it affect later draws.
    static NNS_VTXLIST_GL_DESC* glList(NNS_OBJECT* obj) { return static_cast<NNS_VTXLIST_GL_DESC*>(obj->vtxlists[0].vtxlist); }
};

TEST_F(NormalDisplayGL, NormalsAreLinesOfTheSetLengthAndColourInsteadOfTheSurface)
{
    ModelBuilder b;
    NNS_OBJECT* obj = sidewaysQuad(b);
    nnSetNormalLength(0.25f);
    nnSetNormalColor(0, 1, 1, 1);
    nnDrawObject(obj, palette_, nullptr, 0x80000000u, kNormals);
    // The bottom-right corner's line runs from x1 to x1 + 0.25 on the bottom row.
    EXPECT_TRUE(isColour(at(kX1 + 0.2f, kY0), 0, 255, 255));
    // The line ends at 0.015625 + 0.25 = 0.265625, between the two samples at about 0.216 and
    // 0.316. The left corners' lines on the same row end near -0.234 and cannot light either
    // sample.
    EXPECT_TRUE(isBlack(at(kX1 + 0.3f, kY0)));
    EXPECT_TRUE(isColour(at(kX1 + 0.2f, kY1), 0, 255, 255));
    // The surface is not drawn.
    EXPECT_TRUE(isBlack(at(-0.3f, -0.2f)));

    clear();
    nnSetNormalLength(0.5f);
    nnDrawObject(obj, palette_, nullptr, 0x80000000u, kNormals);
    EXPECT_TRUE(isColour(at(kX1 + 0.45f, kY0), 0, 255, 255));
    EXPECT_TRUE(isBlack(at(kX1 + 0.55f, kY0)));
}

TEST_F(NormalDisplayGL, LinesArePlacedByTheModelViewWhichIsRestoredAfterwards)
{
    ModelBuilder b;
    NNS_OBJECT* obj = sidewaysQuad(b);
    nnSetNormalLength(0.25f);
    palette_[0] = nntest::translationMatrix(0.0f, 0.25f);
    nnDrawObject(obj, palette_, nullptr, 0x80000000u, kNormals);
    EXPECT_TRUE(isBlack(at(kX1 + 0.2f, kY0)));
    EXPECT_TRUE(isColour(at(kX1 + 0.2f, kY0 + 0.25f), 255, 255, 255));
    float mv[16];
    // The model-view must hold the palette matrix of the drawn meshset, not the unit matrix the
    // fixture loaded, so any change made just for the lines has been undone.
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(palette_[0].m[i], mv[i]) << i;
}

TEST_F(NormalDisplayGL, SkinnedNormalsFollowTheirPaletteMatrix)
{
    ModelBuilder b;
    NNS_OBJECT* obj = sidewaysQuad(b, kSkinned, {0, 0, 0, 0});
    nnSetNormalLength(0.25f);
    palette_[1] = nntest::translationMatrix(-0.25f, 0.0f);
    nnDrawObject(obj, palette_, nullptr, 0x80000000u, kNormals);
    // Moved by -0.25, the right corner's line runs from kX1 - 0.25 to kX1. With palette_[0] it
    // would start at kX1 instead, and both checks would turn round.
    EXPECT_TRUE(isColour(at(kX1 - 0.05f, kY0), 255, 255, 255));
    EXPECT_TRUE(isBlack(at(kX1 + 0.1f, kY0)));
}

TEST_F(NormalDisplayGL, FramesNeedTangentArraysOrTheConstantFrameFlag)
{
    ModelBuilder b;
    NNS_OBJECT* obj = sidewaysQuad(b);
    nnSetTangentLength(0.3f);
    nnSetBinormalLength(0.3f);
    nnSetTangentColor(0, 0, 1, 1);
    nnSetBinormalColor(1, 1, 0, 1);
    // The list has neither tangent arrays nor the flag yet, so no line may appear. The samples lie
    // halfway along the 0.3 long lines that the later draws produce.
    nnDrawObject(obj, palette_, nullptr, 0x80000000u, kFrames);
    for (float x : {kX0 + 0.15f, kX1 + 0.15f})
        for (float y : {kY0, kY0 + 0.15f, kY1})
            EXPECT_TRUE(isBlack(at(x, y))) << x << ", " << y;

    // With the constant frame: tangents along +x, binormals along +y.
    glList(obj)->type |= NNE_VTXTYPE_NO_NORMAL;
    nnDrawObject(obj, palette_, nullptr, 0x80000000u, kFrames);
    EXPECT_TRUE(isColour(at(kX0 + 0.15f, kY0), 0, 0, 255));
    EXPECT_TRUE(isColour(at(kX0, kY0 + 0.15f), 255, 255, 0));
    EXPECT_TRUE(isColour(at(kX1, kY1 + 0.15f), 255, 255, 0));
    EXPECT_TRUE(isBlack(at(kX0 - 0.15f, kY0)));

    // A negative-tangent list points its tangents along -x.
    clear();
    glList(obj)->type |= NNE_VTXTYPE_TANGENT_NEGATIVE;
    // Both flags are now set, since the second was added to the first. The clear above matters
    // because the old +x lines would otherwise still light the pixel checked for black.
    nnDrawObject(obj, palette_, nullptr, 0x80000000u, kFrames);
    EXPECT_TRUE(isColour(at(kX0 - 0.15f, kY0), 0, 0, 255));
    EXPECT_TRUE(isBlack(at(kX0 + 0.1f, kY0)));
}

TEST_F(NormalDisplayGL, CommonVertexNormalsNeedANormalAndTakeTheCurrentColour)
{
    // Position and normal in one channel (type 3), normals along +y.
    const float corners[4][2] = {{kX0, kY0}, {kX1, kY0}, {kX1, kY1}, {kX0, kY1}};
    float with_normals[4][6], positions[4][3];
    for (int v = 0; v < 4; ++v) {
        // One element is six floats, position then normal, which gives the stride of 24 bytes; the
        // position-only list takes the first three floats, 12 bytes.
        const float e[6] = {corners[v][0], corners[v][1], 0, 0, 1, 0};
        std::copy(e, e + 6, with_normals[v]);
        std::copy(e, e + 3, positions[v]);
    }
    ModelBuilder b;
    b.addMaterial(1, 0, 0, 1);
    b.addCommonQuad(3, 24, with_normals);
    b.addCommonQuad(1, 12, positions);
    b.addSubObject(kRigid, {{0, 0, 0, 0}});
    // A type of its own lets the draw mask pick the list without normals separately from the first
    // one.
    b.addSubObject(0x102, {{0, 0, 0, 1}});
    NNS_OBJECT* obj = b.object(1);
    nnSetNormalLength(0.25f);
    // Common vertex lists take this current colour, magenta, and not the white that the fixture
    // set as normal colour.
    glColor4f(1, 0, 1, 1);
    nnDrawObject(obj, palette_, nullptr, 0x101, kNormals);
    EXPECT_TRUE(isColour(at(kX0, kY1 + 0.2f), 255, 0, 255));
    EXPECT_TRUE(isBlack(at(kX0, kY1 + 0.3f)));
    EXPECT_TRUE(isBlack(at(-0.2f, -0.2f)));

    // Positions alone draw no lines.
    clear();
    nnDrawObject(obj, palette_, nullptr, 0x102, kNormals);
    const std::vector<uint8_t> rgba = frame_->rgba();
    // No line is expected anywhere, so the whole frame is scanned; four bytes make a pixel and
    // alpha is ignored.
    int lit = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        lit += rgba[i] > 8 || rgba[i + 1] > 8 || rgba[i + 2] > 8;
    EXPECT_EQ(0, lit);
}

}  // namespace
