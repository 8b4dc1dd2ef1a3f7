/*
 * Checks the debug colour functions without drawing anything: each one sets the GL current colour,
 * which the tests read back and compare. A test first sets a marker colour where it must tell a
 * call that sets a colour from one that leaves it alone. Random colours are compared with a replay
 * of the standard generator from the same seed. The wire colour is kept by the library between
 * tests, so the test that changes it also restores it.
 */
#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <vector>

#include "model/DrawObj/nndrawdivcolor.h"
#include "tests/common/gl_context.h"

namespace {

class DivColorGL : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gl_.ok()) << gl_.error(); }
    static std::vector<float> color()
    {
        std::vector<float> c(4);
        glGetFloatv(GL_CURRENT_COLOR, c.data());
        return c;
    }
    // Marks the current colour so that a call that sets none shows.
    static void mark() { glColor4f(0.5f, 0.25f, 0.125f, 0.5f); }

    testenv::GLContext gl_;
};

// The same values as mark() sets; all are exact in binary, so reading them back can be compared
// with equality.
const std::vector<float> kMark = {0.5f, 0.25f, 0.125f, 0.5f};

TEST_F(DivColorGL, TextureCountColoursSaturateAtWhite)
{
    // The colours step up to white at 7 and stay there. The largest unsigned count would be -1 if
    // it were handled as signed, so it checks that the upper limit still applies.
    const struct {
        uint32_t count;
        std::vector<float> rgba;
    } cases[] = {{0, {0, 0, 0, 1}}, {1, {0, 0, 1, 1}}, {4, {1, 1, 0, 1}}, {6, {1, 0, 1, 1}},
                 {7, {1, 1, 1, 1}}, {100, {1, 1, 1, 1}}, {0xFFFFFFFFu, {1, 1, 1, 1}}};
    for (const auto& c : cases) {
        mark();
        nnPutColorNTexture(c.count);
        EXPECT_EQ(c.rgba, color()) << c.count;
    }
}

TEST_F(DivColorGL, RandomColoursFollowTheSeededGenerator)
{
    nnSetDivColorRandom(9);
    const std::vector<float> nine = color();
    // The product wraps at 32 bits: 9 * 986956175 is 8882605575, which leaves 292670983 as the
    // seed.
    std::srand(9u * 986956175u);
    // Red, green and blue are three successive values, so the order of these lines matters.
    // Dividing by 2^31 maps them to 0..1; the largest values round up to 2^31 as floats and give
    // exactly 1.
    const float r = static_cast<float>(std::rand()) / 2147483648.0f;
    const float g = static_cast<float>(std::rand()) / 2147483648.0f;
    const float b = static_cast<float>(std::rand()) / 2147483648.0f;
    EXPECT_EQ((std::vector<float>{r, g, b, 1.0f}), nine);

    mark();
    nnPutColorMeshset(1, 2);
    EXPECT_EQ(nine, color());
    mark();
    nnPutColorStrip(0, 1, 2);
    EXPECT_EQ(nine, color());
    mark();
    nnPutColorMaterial(9);
    EXPECT_EQ(nine, color());
    // No marker is needed here: a call that did nothing would leave the colour of 9 and fail the
    // comparison.
    nnPutColorMaterial(10);
    EXPECT_NE(nine, color());
}

TEST_F(DivColorGL, ColourFromManyValuesDependsOnAllOfThem)
{
    const uint32_t values[4] = {1, 2, 3, 4};
    mark();
    // A count of zero or below gives opaque black and does not leave the old colour in place.
    nnSetDivColorRandomA(0, values);
    EXPECT_EQ((std::vector<float>{0, 0, 0, 1}), color());
    nnSetDivColorRandomA(-3, values);
    EXPECT_EQ((std::vector<float>{0, 0, 0, 1}), color());

    nnSetDivColorRandomA(4, values);
    const std::vector<float> all = color();
    nnSetDivColorRandomA(4, values);
    EXPECT_EQ(all, color());
    // Only the last value differs, so a result that skipped the end of the array would come out
    // the same.
    const uint32_t changed[4] = {1, 2, 3, 5};
    nnSetDivColorRandomA(4, changed);
    EXPECT_NE(all, color());
    for (float c : all) {
        EXPECT_GE(c, 0.0f);
        EXPECT_LT(c, 1.0f + 1e-6f);
    }
}

TEST_F(DivColorGL, WeightColoursOfGLAndCommonVertexLists)
{
    // The arrays have no data behind them: the colour follows from their types and sizes alone.
    // array_count decides how many are looked at, so lowering it to 2 hides the last index array
    // and the size 4 of the first one counts.
    NNS_VTXARRAY_GL_DESC arrays[3] = {};
    arrays[0].type = NNE_VTXTYPE_MTXIDX;
    arrays[0].size = 4;
    arrays[1].type = NNE_VTXTYPE_POSITION;
    arrays[1].size = 3;
    arrays[2].type = NNE_VTXTYPE_MTXIDX;
    arrays[2].size = 2;
    NNS_VTXLIST_GL_DESC gl_list = {};
    gl_list.array_count = 3;
    gl_list.arrays = arrays;
    NNS_VTXLISTPTR gl_ptr = {NNE_VTXLISTTYPE_GL, &gl_list};
    mark();
    nnPutColorNWeight(&gl_ptr);  // the last index array counts: 2, yellow
    EXPECT_EQ((std::vector<float>{1, 1, 0, 1}), color());
    gl_list.array_count = 2;
    nnPutColorNWeight(&gl_ptr);  // 4: red
    EXPECT_EQ((std::vector<float>{1, 0, 0, 1}), color());
    arrays[0].size = 9;  // beyond the table: clamped to its last colour
    nnPutColorNWeight(&gl_ptr);
    EXPECT_EQ((std::vector<float>{1, 0, 0, 1}), color());
    gl_list.array_count = 0;
    nnPutColorNWeight(&gl_ptr);
    EXPECT_EQ((std::vector<float>{0, 0, 1, 1}), color());

    NNS_VTXLIST_COMMON_DESC common = {};
    NNS_VTXLISTPTR common_ptr = {0x10000, &common};
    const struct {
        uint32_t type;
        // Bits above the low 0x3 select the colour: 0x400 gives yellow and 0x1000 red, as sizes 2
        // and 4 do in GL lists. 0x603 holds both 0x200 and 0x400, matches no single case and
        // leaves the marker.
        std::vector<float> rgba;
    } cases[] = {{0x1003, {1, 0, 0, 1}}, {0x403, {1, 1, 0, 1}}, {3, {0, 0, 1, 1}}, {0x203, {0, 1, 0, 1}},
                 {0x803, {1, 0, 1, 1}}, {0x603, kMark}};
    for (const auto& c : cases) {
        mark();
        common.channel[0].type = c.type;
        nnPutColorNWeight(&common_ptr);
        EXPECT_EQ(c.rgba, color()) << std::hex << c.type;
    }
    NNS_VTXLISTPTR neither = {0, &common};
    mark();
    nnPutColorNWeight(&neither);
    EXPECT_EQ(kMark, color());
}

TEST_F(DivColorGL, WireColourAndExplicitColour)
{
    mark();
    nnPutWireColor();
    EXPECT_EQ((std::vector<float>{1, 1, 1, 1}), color());
    nnSetWireColor(0.25f, 0.5f, 0.75f, 0.5f);
    mark();
    // Setting the wire colour only stores it; the GL colour changes when it is put.
    EXPECT_EQ(kMark, color());
    nnPutWireColor();
    EXPECT_EQ((std::vector<float>{0.25f, 0.5f, 0.75f, 0.5f}), color());
    nnSetWireColor(1, 1, 1, 1);
    nnSetDivColor(1.0f, 0.0f, 0.0f, 128.0f / 255.0f);
    EXPECT_EQ((std::vector<float>{1, 0, 0, 128.0f / 255.0f}), color());
}

TEST_F(DivColorGL, DisableTexturesTurnsOffUnitsOneToThreeOnly)
{
    for (GLenum u = 0; u < 4; ++u) {
        glClientActiveTexture(GL_TEXTURE0 + u);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    nnPutDisableTexturesGL();
    GLint active = 0;
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(static_cast<GLint>(GL_TEXTURE3), active);
    for (GLenum u = 0; u < 4; ++u) {
        glClientActiveTexture(GL_TEXTURE0 + u);
        EXPECT_EQ(u == 0, glIsEnabled(GL_TEXTURE_COORD_ARRAY) == GL_TRUE) << u;
    }
    // The loop above ends with unit 3 selected, so unit 0 has to be selected again before its
    // array can be switched off.
    glClientActiveTexture(GL_TEXTURE0);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

}  // namespace
