/*
 * Draws small quads with a debug mode packed into the draw flags and reads pixels back to see
 * which colour the mode gave them. Expected colours are mostly not written out: the tests call the
 * same colour functions that the drawing uses and read the GL current colour, or replay the random
 * generator after reseeding it. That needs a current GL context, so such values are worked out
 * inside the test bodies. The wire colour is library state that outlives a test's context and is
 * reset on tear-down.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "model/DrawObj/nndrawdivcolor.h"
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

constexpr uint64_t debugMode(int mode)
{
    // The mode number sits from bit 12 upwards, so mode 3 becomes 0x3000.
    return static_cast<uint64_t>(mode) << 12;
}

struct Colour {
    int r, g, b;
};

// The GL colour that a debug colour call sets, as bytes.
template <typename F>
Colour colourOf(F set)
{
    set();
    // GL returns the colour as floats; adding 0.5 before the cast rounds to the nearest byte, so
    // 0.5 becomes 128 and not 127.
    float c[4];
    glGetFloatv(GL_CURRENT_COLOR, c);
    return {static_cast<int>(c[0] * 255.0f + 0.5f), static_cast<int>(c[1] * 255.0f + 0.5f),
            static_cast<int>(c[2] * 255.0f + 0.5f)};
}

::testing::AssertionResult shows(Rgba p, Colour c, int tolerance = 4)
{
    if (std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance && std::abs(p.b - c.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << p.r << ", " << p.g << ", " << p.b << ") is not (" << c.r
                                         << ", " << c.g << ", " << c.b << ")";
}

class DebugColourGL : public nntest::DrawGL {
protected:
    void TearDown() override
    {
        // White is the value the wire colour tests elsewhere expect to find at the start, and the
        // GL calls must come before the base class drops the frame buffer.
        nnSetWireColor(1, 1, 1, 1);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        DrawGL::TearDown();
    }
    // Red lit quads left (-0.9..-0.1) and right (0.1..0.9), one meshset each.
    NNS_OBJECT* twoQuads(ModelBuilder& b, const NNS_TEXINFO* left_texture = nullptr)
    {
        QuadVertex left[4], right[4];
        makeQuad(left, -0.9f, -0.5f, -0.1f, 0.5f);
        makeQuad(right, 0.1f, -0.5f, 0.9f, 0.5f);
        b.addMaterial(1, 0, 0, 1, 0x0, nullptr, left_texture);
        b.addMaterial(1, 0, 0, 1);
        b.addGLQuad(left);
        b.addGLQuad(right);
        b.addSubObject(kRigid, {{0, 0, 0, 0}, {0, 0, 1, 1}});
        return b.object(1);
    }
};

TEST_F(DebugColourGL, WireframeDrawsTheEdgesInTheWireColourAndLeavesLineMode)
{
    ModelBuilder b;
    QuadVertex q[4];
    makeQuad(q, -0.5f, -0.5f, 0.5f, 0.5f);
    b.addMaterial(1, 0, 0, 1);
    b.addGLQuad(q);
    b.addSubObject(kRigid, {{0, 0, 0, 0}});
    nnSetWireColor(0, 1, 0, 1);
    nnDrawObject(b.object(1), palette_, nullptr, 0x80000000u, debugMode(1));
    // Both points lie inside the quad but off the diagonal shared by the strip's two triangles,
    // which line mode draws as an edge too.
    EXPECT_TRUE(isBlack(at(0.0f, 0.25f)));
    EXPECT_TRUE(isBlack(at(-0.25f, -0.25f)));
    // The left edge lies on a pixel boundary: one of the two columns is lit.
    const Rgba a = frame_->pixel(15, 40), c = frame_->pixel(16, 40);
    // The edge at x = -0.5 falls at (-0.5 + 1) * 32 = 16, exactly between columns 15 and 16, so
    // rasterisation may pick either.
    EXPECT_TRUE(shows(a, {0, 255, 0}) || shows(c, {0, 255, 0}));
    GLint mode[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(GL_LINE, mode[0]);

    // Normal drawing fills again and shows the material.
    clear();
    nnDrawObject(b.object(1), palette_, nullptr, 0x80000000u, 0);
    EXPECT_GT(at(0.0f, 0.25f).r, 240);
}

TEST_F(DebugColourGL, TextureCountMaterialAndMeshsetModesColourEachMeshset)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    const NNS_TEXINFO info = {name, {0, 0, 0}};
    ModelBuilder b;
    NNS_OBJECT* obj = twoQuads(b, &info);
    // Mode 2 paints an untextured meshset black, which could not be told from a missing quad on
    // the usual black background. The gap between the quads, sampled at the centre, must keep this
    // grey.
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);

    // Mode 2 counts textures: one on the left gives blue, none on the right gives black. Mode 6
    // gives blue on both sides because rigid lists have no matrix index array.
    const struct {
        int mode;
        Colour left, right;
    } cases[] = {
        {2, {0, 0, 255}, {0, 0, 0}},
        {4, colourOf([] { nnPutColorMeshset(0, 0); }), colourOf([] { nnPutColorMeshset(1, 0); })},
        {5, colourOf([] { nnPutColorMaterial(0); }), colourOf([] { nnPutColorMaterial(1); })},
        {6, {0, 0, 255}, {0, 0, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        clear();
        nnDrawObject(obj, palette_, nullptr, 0x80000000u, debugMode(c.mode));
        EXPECT_TRUE(shows(at(-0.5f, 0.0f), c.left));
        EXPECT_TRUE(shows(at(0.5f, 0.0f), c.right));
        EXPECT_TRUE(shows(at(0.0f, 0.0f), {128, 128, 128}, 2));
    }
    glDeleteTextures(1, &name);
}

TEST_F(DebugColourGL, WeightCountModeColoursSkinnedListsByTheirMatrixIndices)
{
    ModelBuilder b;
    QuadVertex q[4];
    makeQuad(q, -0.5f, -0.5f, 0.5f, 0.5f);
    b.addMaterial(1, 0, 0, 1);
    // Each corner carries two matrix indices, and that array size of 2 is what makes the list
    // yellow. The palette holds unit matrices, so the blend leaves the quad in place.
    b.addGLQuad(q, {0, 1, 0, 1, 0, 1, 0, 1}, 2, {128, 128, 128, 128}, {0, 1});
    b.addSubObject(kSkinned, {{0, 0, 0, 0}});
    nnDrawObject(b.object(1), palette_, nullptr, 0x80000000u, debugMode(6));
    EXPECT_TRUE(shows(at(0.0f, 0.0f), {255, 255, 0}));
}

TEST_F(DebugColourGL, StripModeAlternatesTwoColoursPerStripVertex)
{
    ModelBuilder b;
    NNS_OBJECT* obj = twoQuads(b);
    nnDrawObject(obj, palette_, nullptr, 0x80000000u, debugMode(3));
    // The generator as the strip colouring reseeds it: the strip colour, then two vertex colours.
    for (int meshset = 0; meshset < 2; ++meshset) {
        SCOPED_TRACE(meshset);
        // This call seeds the generator and uses three values for the strip colour, so the next
        // six values are the two vertex colours. The loops must take them in exactly this order.
        nnPutColorStrip(0, meshset, 0);
        Colour c[2];
        for (Colour& k : c) {
            int v[3];
            for (int& x : v)
                x = static_cast<int>(static_cast<float>(std::rand()) * (1.0f / 2147483648.0f) * 255.0f + 0.5f);
            k = {v[0], v[1], v[2]};
        }
        // Strip order 0, 1, 3, 2: the left corners take the first colour, the right the second.
        const float x0 = meshset == 0 ? -0.88f : 0.12f, x1 = meshset == 0 ? -0.11f : 0.89f;
        // Colours blend across the quad, so the samples sit close to its sides. At -0.88 the point
        // is 0.02 into a width of 0.8, a blend of 2.5% or about 6 levels at most, which the
        // tolerance of 10 covers.
        EXPECT_TRUE(shows(at(x0, 0.0f), c[0], 10));
        EXPECT_TRUE(shows(at(x1, 0.0f), c[1], 10));
    }
}

}  // namespace
