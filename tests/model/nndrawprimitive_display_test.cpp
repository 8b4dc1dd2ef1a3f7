/*
 * Draws small shapes through the nn primitive calls into a 64 x 64 OpenGL frame and checks single
 * pixels of the result. Each test sets its state first (matrix, material, blend, texture, depth
 * function), opens a begin/end bracket, issues draws inside it and then reads the frame back. The
 * settings are global and outlast a bracket, so the fixture resets a common set before each test,
 * and loops clear the frame between cases. The last test draws one mixed scene twice, by the fixed
 * path and by shaders, and compares the two whole pictures.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/DrawPrim/nndrawprimitive.h"
#include "model/Fog/nnfog.h"
#include "model/Light/nnlight.h"
#include "model/Print/nnprint.h"
#include "model/System/nnsystem.h"
#include "tests/model/nndrawgl_fixture.h"

namespace {

using nntest::Rgba;

// Colours are packed as red, green, blue, alpha from the top byte down, so 0xFF0000FF is opaque
// red. The blend test unpacks them with the same shifts of 24, 16 and 8.
constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kGreen = 0x00FF00FFu;
constexpr uint32_t kBlue = 0x0000FFFFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Compares colour only; alpha is ignored and has to be checked separately. The default tolerance
// of 6 steps out of 255 absorbs rounding in blending and interpolation.
bool near(const Rgba& p, int r, int g, int b, int tolerance = 6)
{
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

::testing::AssertionResult isColour(const Rgba& p, int r, int g, int b, int tolerance = 6)
{
    // Returning an AssertionResult instead of a bool lets EXPECT_TRUE print the pixel that was
    // read beside the colour that was wanted.
    if (near(p, r, g, b, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << p.r << ", " << p.g << ", " << p.b << ") is not (" << r
                                         << ", " << g << ", " << b << ")";
}

NNS_MTX44 translation(float x, float y, float z)
{
    NNS_MTX44 m;
    nnMakeTranslateMatrix(&m, x, y, z);
    return m;
}

// A 64 x 64 screen with a perspective projection (near 1, far 100) and a
// 2-D depth range of 2 to 50; the primitive settings back at their defaults.
class PrimitiveGL : public nntest::ViewGL {
protected:
    // Runs before each test, because the primitive settings are global and would otherwise carry
    // over from the previous one. The material and the 2-D depth mask are not in this list, so a
    // test that depends on the material sets it, and the one that turns the mask off turns it on
    // again.
    void SetUp() override
    {
        setUpView(100.0f, 2.0f, 50.0f);
        nnSetFogSwitch(0);
        nnSetPrimitiveBlend(NNE_PRIM_BLEND_ALPHA);
        // A null list with index -1 selects no texture, so a test draws untextured until it
        // chooses one itself.
        nnSetPrimitiveTexNum(nullptr, -1);
        nnSetPrimitiveTexState(0, 0, 0, 0);
        nnSetPrimitive2DDepthFuncGL(GL_LEQUAL);
        nnSetPrimitive3DDepthFuncGL(GL_LEQUAL);
        const NNS_MTX44 id = translation(0, 0, 0);
        nnSetPrimitive3DMatrix(&id);
    }

    // An axis-aligned rectangle of screen pixels as two coloured triangles.
    static void rect2D(float x0, float y0, float x1, float y1, uint32_t colour, float z)
    {
        // The corners run in a Z (top left, top right, bottom left, bottom right), which is the
        // order a four-vertex triangle strip needs. Passing 1 to the draw selects the strip; 0
        // takes separate triangles of three vertices each.
        const NNS_PRIM2D_PC v[4] = {{x0, y0, colour}, {x1, y0, colour}, {x0, y1, colour}, {x1, y1, colour}};
        nnDrawPrimitive2D(1, v, 4, z);
    }
};

TEST_F(PrimitiveGL, ScreenTrianglesCoverTheirPixelsAtAnyDepth)
{
    // -2 and -50 are the two ends of the 2-D depth range and -10 lies inside it. The same pixels
    // must be covered at each depth, so the perspective projection must not scale screen
    // coordinates.
    for (float z : {-2.0f, -10.0f, -50.0f}) {
        SCOPED_TRACE(z);
        clear();
        nnBeginDrawPrimitive2D(NNE_PRIM2D_PC, 0);
        // The two triangles share the diagonal from (30, 8) to (10, 20), red above it and green
        // below. Pixel (11, 9) falls in the red half and (29, 19) in the green one, so both
        // triangles are shown to be drawn.
        const NNS_PRIM2D_PC tri[6] = {{10, 8, kRed},   {30, 8, kRed},   {10, 20, kRed},
                                      {30, 8, kGreen}, {30, 20, kGreen}, {10, 20, kGreen}};
        nnDrawPrimitive2D(0, tri, 6, z);
        nnEndDrawPrimitive2D();
        EXPECT_TRUE(isColour(frame_->screenPixel(11, 9), 255, 0, 0));
        EXPECT_TRUE(isColour(frame_->screenPixel(29, 19), 0, 255, 0));
        // The four black samples lie just outside the left, right, top and bottom edges, which
        // catches a rectangle that is shifted or scaled.
        EXPECT_TRUE(isColour(frame_->screenPixel(9, 9), 0, 0, 0));
        EXPECT_TRUE(isColour(frame_->screenPixel(31, 19), 0, 0, 0));
        EXPECT_TRUE(isColour(frame_->screenPixel(20, 7), 0, 0, 0));
        EXPECT_TRUE(isColour(frame_->screenPixel(20, 21), 0, 0, 0));
    }
}

TEST_F(PrimitiveGL, DepthOutsideTheTwoDRangeDrawsNothing)
{
    // Both limits of the range count as inside. The values 0.01 beyond them must vanish, and so
    // must 1.0, which has the wrong sign for a point in front of the eye.
    const struct {
        float z;
        bool drawn;
    } cases[] = {{-2.0f, true}, {-50.0f, true}, {-1.99f, false}, {-50.01f, false}, {1.0f, false}};
    for (const auto& c : cases) {
        clear();
        nnBeginDrawPrimitive2D(NNE_PRIM2D_PC, 0);
        rect2D(16, 16, 48, 48, kWhite, c.z);
        nnEndDrawPrimitive2D();
        EXPECT_EQ(c.drawn, frame_->screenPixel(32, 32).r > 200) << c.z;
    }
}

TEST_F(PrimitiveGL, BlendModesMixTheSecondRectangleIntoTheFirst)
{
    // The overlay 0x0000FF80 has alpha 128/255, so it contributes 128 of blue. Adding it to red
    // gives (255, 0, 128); alpha blending also scales the red to 255 x 127/255 = 127; subtracting
    // it from white leaves 255 - 128 = 127 in blue. Mode 99 is no known mode and must give the
    // same result as alpha blending.
    const struct {
        int mode;
        uint32_t under, over;
        int r, g, b;
    } cases[] = {
        {NNE_PRIM_BLEND_ADD, kRed, 0x0000FF80u, 255, 0, 128},
        {NNE_PRIM_BLEND_ALPHA, kRed, 0x0000FF80u, 127, 0, 128},
        {NNE_PRIM_BLEND_SUB, kWhite, 0x0000FF80u, 255, 255, 127},
        {NNE_PRIM_BLEND_DST_ALPHA, kRed, kBlue, 0, 0, 255},
        {99, kRed, 0x0000FF80u, 127, 0, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        clear();
        // Both rectangles lie at depth -10, so GL_ALWAYS keeps the depth comparison out of the
        // result and only the blend mode decides it.
        nnSetPrimitive2DDepthFuncGL(GL_ALWAYS);
        nnSetPrimitiveBlend(c.mode);
        nnBeginDrawPrimitive2D(NNE_PRIM2D_PC, 0);
        rect2D(0, 0, 64, 64, c.under, -10);
        nnBeginDrawPrimitive2D(NNE_PRIM2D_PC, 1);
        rect2D(16, 16, 48, 48, c.over, -10);
        nnEndDrawPrimitive2D();
        EXPECT_TRUE(isColour(frame_->screenPixel(32, 32), c.r, c.g, c.b));
        // Pixel (4, 4) is outside the overlay and must still hold the first colour, which shows
        // that the first rectangle was drawn unchanged.
        EXPECT_TRUE(isColour(frame_->screenPixel(4, 4), (c.under >> 24) & 0xFF, (c.under >> 16) & 0xFF,
                             (c.under >> 8) & 0xFF));
    }
}

// The 2-D mode writes the vertex alpha into the frame and leaves red, green and blue as they were.
// The alpha test is off only between begin and end, so its state is read both inside the bracket
// and after it.
TEST_F(PrimitiveGL, WriteAlphaModeLeavesColourAndSuspendsTheAlphaTest)
{
    nnSetPrimitiveBlend(NNE_PRIM_BLEND_WRITE_ALPHA);
    nnBeginDrawPrimitive2D(NNE_PRIM2D_PC, 1);
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    rect2D(16, 16, 48, 48, 0xFFFFFF40u, -10);
    nnEndDrawPrimitive2D();
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    const Rgba p = frame_->screenPixel(32, 32);
    EXPECT_TRUE(isColour(p, 0, 0, 0));
    // The rectangle's alpha 0x40 (64) must arrive in the frame, while (4, 4), outside it, keeps
    // the cleared alpha of 255. The colour stays black although the vertices are white.
    EXPECT_NEAR(p.a, 0x40, 2);
    EXPECT_EQ(255, frame_->screenPixel(4, 4).a);

    // In a 3-D bracket the same mode blends as alpha and keeps the alpha test.
    clear();
    const NNS_MTX44 place = translation(0, 0, -10);
    nnSetPrimitive3DMatrix(&place);
    nnBeginDrawPrimitive3D(NNE_PRIM3D_PC, 1, 0, 0);
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    // At depth 10 the corners at -5 and 5 reach 16 pixels from the centre, so the quad covers (32,
    // 32). Blue at alpha 128/255 over black gives 128; had the colour writes been held back as in
    // 2-D, the pixel would stay black.
    const NNS_PRIM3D_PC quad[4] = {{{-5, -5, 0}, 0x0000FF80u}, {{5, -5, 0}, 0x0000FF80u},
                                   {{-5, 5, 0}, 0x0000FF80u}, {{5, 5, 0}, 0x0000FF80u}};
    nnDrawPrimitive3D(1, quad, 4);
    nnEndDrawPrimitive3D();
    EXPECT_TRUE(isColour(frame_->screenPixel(32, 32), 0, 0, 128));
}

TEST_F(PrimitiveGL, TwoDDepthFunctionDecidesWhichRectangleStays)
{
    // The near green rectangle is drawn first, then the far red one, and they overlap from 24 to
    // 40. With GL_LEQUAL red fails against the depth green left there and green stays; with
    // GL_ALWAYS the later red wins. Pixel (50, 50) lies in red alone, so it is red either way.
    const struct {
        uint32_t func;
        int r, g;
    } cases[] = {{GL_LEQUAL, 0, 255}, {GL_ALWAYS, 255, 0}};
    for (const auto& c : cases) {
        clear();
        nnSetPrimitive2DDepthFuncGL(c.func);
        nnBeginDrawPrimitive2D(NNE_PRIM2D_PC, 0);
        rect2D(8, 8, 40, 40, kGreen, -5);
        rect2D(24, 24, 56, 56, kRed, -20);
        nnEndDrawPrimitive2D();
        EXPECT_TRUE(isColour(frame_->screenPixel(32, 32), c.r, c.g, 0)) << c.func;
        EXPECT_TRUE(isColour(frame_->screenPixel(50, 50), 255, 0, 0));
    }
    // Depth writes off: the far rectangle drawn later is not hidden.
    clear();
    nnSetPrimitive2DDepthFuncGL(GL_LEQUAL);
    // With the mask off green leaves no depth behind, so red passes GL_LEQUAL against the cleared
    // depth even though it is farther away.
    nnSetPrimitive2DDepthMaskGL(0);
    nnBeginDrawPrimitive2D(NNE_PRIM2D_PC, 0);
    rect2D(8, 8, 40, 40, kGreen, -5);
    rect2D(24, 24, 56, 56, kRed, -20);
    nnEndDrawPrimitive2D();
    // The mask has to go back on here, since SetUp does not name it among the settings it resets.
    nnSetPrimitive2DDepthMaskGL(1);
    EXPECT_TRUE(isColour(frame_->screenPixel(32, 32), 255, 0, 0));
}

TEST_F(PrimitiveGL, ScreenLinesAndPointsLightTheirPixels)
{
    const NNS_RGBA yellow = {1, 1, 0, 1};
    nnBeginDrawPrimitiveLine2D(&yellow, 0);
    // A height of 40.5 is the centre of pixel row 40, so the line falls on that row and not on the
    // border between two. The dark samples two rows above and below bound its thickness.
    const NNS_PRIM2D_P line[2] = {{4.0f, 40.5f}, {60.0f, 40.5f}};
    nnDrawPrimitiveLine2D(0, line, 2, -10);
    nnEndDrawPrimitiveLine2D();
    EXPECT_TRUE(isColour(frame_->screenPixel(30, 40), 255, 255, 0));
    EXPECT_TRUE(isColour(frame_->screenPixel(30, 42), 0, 0, 0));
    EXPECT_TRUE(isColour(frame_->screenPixel(30, 38), 0, 0, 0));

    // The frame is not cleared between the three parts of this test, so the points sit on rows 10,
    // 20 and 50, away from the line on row 40.
    nnBeginDrawPrimitivePoint2D(NNE_PRIM2D_PC, nullptr, 0);
    // Coordinates ending in .5 are pixel centres: (10.5, 10.5) lights pixel (10, 10). The black
    // neighbour at (11, 10) shows that the point is one pixel wide.
    const NNS_PRIM2D_PC points[2] = {{10.5f, 10.5f, kRed}, {50.5f, 20.5f, kBlue}};
    nnDrawPrimitivePoint2D(points, 2, -10);
    nnEndDrawPrimitivePoint2D();
    EXPECT_TRUE(isColour(frame_->screenPixel(10, 10), 255, 0, 0));
    EXPECT_TRUE(isColour(frame_->screenPixel(50, 20), 0, 0, 255));
    EXPECT_TRUE(isColour(frame_->screenPixel(11, 10), 0, 0, 0));

    // A point begin with a colour paints uncoloured vertices in it.
    const NNS_RGBA cyan = {0, 1, 1, 1};
    nnBeginDrawPrimitivePoint2D(NNE_PRIM2D_P, &cyan, 0);
    const NNS_PRIM2D_P dot = {32.5f, 50.5f};
    nnDrawPrimitivePoint2D(&dot, 1, -10);
    nnEndDrawPrimitivePoint2D();
    EXPECT_TRUE(isColour(frame_->screenPixel(32, 50), 0, 255, 255));
}

TEST_F(PrimitiveGL, TexturedScreenQuadShowsItsTexelsOnlyWithATexture)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Two rows of two RGBA texels: red and green in row 0, blue and white in row 1.
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // The default minifying filter needs mipmaps, and with level 0 alone the texture would be
    // incomplete and not applied. Nearest sampling also keeps each quarter of the quad one pure
    // texel colour.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Unbinding makes sure that a texture seen later was bound through the list and is not left
    // over from this setup.
    glBindTexture(GL_TEXTURE_2D, 0);
    // The usable texture is entry 1 and entry 0 has name 0, so the check on nngDrawPrimTexName
    // also shows that the index is honoured.
    NNS_TEXINFO info[2] = {{0, {0, 0, 0}}, {name, {0, 0, 0}}};
    const NNS_TEXLIST list = {2, info};
    // Screen y grows downward, so v is 1 at y = 0 and 0 at y = 64. Pixel (16, 48) gets u of about
    // 0.26 and v of about 0.24, which is the red texel at column 0, row 0. White vertex colours
    // leave the texels unchanged, and they are what shows when no texture is used.
    const NNS_PRIM2D_PCT quad[4] = {{0, 0, kWhite, 0, 1}, {64, 0, kWhite, 1, 1}, {0, 64, kWhite, 0, 0},
                                    {64, 64, kWhite, 1, 0}};

    nnSetPrimitiveTexNum(&list, 1);
    EXPECT_EQ(name, nngDrawPrimTexName);
    nnSetPrimitiveTexState(0, 0, 1, 1);
    nnBeginDrawPrimitive2D(NNE_PRIM2D_PCT, 0);
    nnDrawPrimitive2D(1, quad, 4, -10);
    nnEndDrawPrimitive2D();
    // Texture row 0 is the bottom of the picture.
    EXPECT_TRUE(isColour(frame_->screenPixel(16, 48), 255, 0, 0));
    EXPECT_TRUE(isColour(frame_->screenPixel(48, 48), 0, 255, 0));
    EXPECT_TRUE(isColour(frame_->screenPixel(16, 16), 0, 0, 255));
    EXPECT_TRUE(isColour(frame_->screenPixel(48, 16), 255, 255, 255));

    // A negative index, or one past the list's entries, draws untextured.
    for (int index : {-1, 2}) {
        clear();
        nnSetPrimitiveTexNum(&list, index);
        nnBeginDrawPrimitive2D(NNE_PRIM2D_PCT, 0);
        nnDrawPrimitive2D(1, quad, 4, -10);
        nnEndDrawPrimitive2D();
        EXPECT_TRUE(isColour(frame_->screenPixel(16, 48), 255, 255, 255)) << index;
        EXPECT_TRUE(isColour(frame_->screenPixel(48, 48), 255, 255, 255)) << index;
    }
    glDeleteTextures(1, &name);
}

// Checks that vertices pass through the matrix stored before the bracket, and that the matrix can
// be replaced while the bracket is open.
TEST_F(PrimitiveGL, ModelSpaceTrianglesArePlacedByTheStoredMatrix)
{
    // A 2 x 2 square in model space, moved right and away from the eye.
    const NNS_PRIM3D_PC quad[4] = {{{-1, -1, 0}, kGreen}, {{1, -1, 0}, kGreen}, {{-1, 1, 0}, kGreen},
                                   {{1, 1, 0}, kGreen}};
    const NNS_MTX44 place = translation(3, 0, -10);
    nnSetPrimitive3DMatrix(&place);
    nnBeginDrawPrimitive3D(NNE_PRIM3D_PC, 0, 0, 0);
    nnDrawPrimitive3D(1, quad, 4);
    nnEndDrawPrimitive3D();
    // 90 degrees of view: x = 3 at depth 10 lies 0.3 of the half width right of the centre.
    EXPECT_TRUE(isColour(frame_->screenPixel(41, 32), 0, 255, 0));
    EXPECT_TRUE(isColour(frame_->screenPixel(32, 32), 0, 0, 0));
    EXPECT_TRUE(isColour(frame_->screenPixel(41, 20), 0, 0, 0));

    // nnChangePrimitive3DMatrix moves the next draw of the same bracket.
    clear();
    nnBeginDrawPrimitive3D(NNE_PRIM3D_PC, 0, 0, 0);
    const NNS_MTX44 left = translation(-3, 0, -10);
    // The bracket was opened while the matrix to the right was stored. Column 22 (32 - 9.6 = 22.4)
    // must now be green and column 41 black, so the replacement takes full effect.
    nnChangePrimitive3DMatrix(&left);
    nnDrawPrimitive3D(1, quad, 4);
    nnEndDrawPrimitive3D();
    EXPECT_TRUE(isColour(frame_->screenPixel(22, 32), 0, 255, 0));
    EXPECT_TRUE(isColour(frame_->screenPixel(41, 32), 0, 0, 0));
}

TEST_F(PrimitiveGL, UnlitPositionsTakeTheDiffuseColourAndCullingDropsBackFaces)
{
    const NNS_RGBA blue = {0, 0, 1, 1}, ambient = {0, 0, 0, 1};
    // This vertex format carries neither colour nor normal and the bracket is unlit, so the
    // diffuse colour of the material is the only source of the blue.
    nnSetPrimitive3DMaterial(&blue, &ambient, 0.0f);
    const NNS_MTX44 place = translation(0, 0, -10);
    nnSetPrimitive3DMatrix(&place);
    // Counter-clockwise as seen from the eye: a front face.
    const NNS_PRIM3D_P front[3] = {{{-2, -2, 0}}, {{2, -2, 0}}, {{0, 2, 0}}};
    // The same triangle with its last two vertices swapped, which reverses the winding and makes
    // it a back face.
    const NNS_PRIM3D_P back[3] = {{{-2, -2, 0}}, {{0, 2, 0}}, {{2, -2, 0}}};
    // Cull value 1 drops back faces, 2 drops front faces and 0 keeps both. Testing both windings
    // against 1 and 2 would expose a swapped mapping.
    const struct {
        const NNS_PRIM3D_P* tri;
        int cull;
        bool drawn;
    } cases[] = {{front, 1, true}, {back, 1, false}, {back, 2, true}, {front, 2, false}, {back, 0, true}};
    for (const auto& c : cases) {
        clear();
        nnBeginDrawPrimitive3D(NNE_PRIM3D_P, 0, 0, c.cull);
        nnDrawPrimitive3D(0, c.tri, 3);
        nnEndDrawPrimitive3D();
        const Rgba p = frame_->screenPixel(32, 33);
        EXPECT_EQ(c.drawn, near(p, 0, 0, 255)) << c.cull;
    }
    // A format beyond the table sets up as positions but draws nothing.
    clear();
    nnBeginDrawPrimitive3D(7, 0, 0, 0);
    // Culling is 0 and the triangle and matrix are those of the cases above, so only the unknown
    // format can account for the black pixel.
    nnDrawPrimitive3D(0, front, 3);
    nnEndDrawPrimitive3D();
    EXPECT_TRUE(isColour(frame_->screenPixel(32, 33), 0, 0, 0));
}

TEST_F(PrimitiveGL, LitTrianglesAreBrighterWhereTheirNormalsFaceTheLight)
{
    // A fourth component of 0 makes the light directional, here shining from the +x side.
    const float dir[4] = {1, 0, 0, 0}, white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
    glMatrixMode(GL_MODELVIEW);
    // OpenGL transforms a light position by the modelview matrix current at the call, so the
    // identity is loaded first to keep the direction in eye space.
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, dir);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    // The global ambient light is not black by default. Clearing it, along with the light's own
    // ambient term, leaves the diffuse term as the only source of brightness.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glEnable(GL_LIGHT0);
    const NNS_RGBA diffuse = {1, 1, 1, 1}, ambient = {0, 0, 0, 1};
    nnSetPrimitive3DMaterial(&diffuse, &ambient, 0.0f);
    const NNS_MTX44 place = translation(0, 0, -10);
    nnSetPrimitive3DMatrix(&place);
    // Left edge normals point away from the light, right edge normals at it.
    const NNS_PRIM3D_PN quad[4] = {{{-4, -2, 0}, {-1, 0, 0}}, {{4, -2, 0}, {1, 0, 0}},
                                   {{-4, 2, 0}, {-1, 0, 0}}, {{4, 2, 0}, {1, 0, 0}}};
    nnBeginDrawPrimitive3D(NNE_PRIM3D_PN, 0, NNE_PRIM3D_LIGHT_DIFFUSE, 0);
    nnDrawPrimitive3D(1, quad, 4);
    nnEndDrawPrimitive3D();
    glDisable(GL_LIGHT0);
    // The left normals give a dot product of -1 with the light, clamped to 0, and the right ones
    // give 1. The quad spans columns 19.2 to 44.8, so interpolation gives about 13 at column 20
    // and 252 at column 44, well clear of the limits 40 and 200.
    const Rgba left = frame_->screenPixel(20, 32), right = frame_->screenPixel(44, 32);
    EXPECT_GT(right.r, 200);
    EXPECT_LT(left.r, 40);
}

TEST_F(PrimitiveGL, LitTexturedModelSpaceQuadShowsItsTexels)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    NNS_TEXINFO info = {name, {0, 0, 0}};
    const NNS_TEXLIST list = {1, &info};
    nnSetPrimitiveTexNum(&list, 0);

    // The light shines from the eye's side along +z and the quad's normals are (0, 0, 1), so
    // diffuse lighting is full everywhere. White light on a white material then leaves the texel
    // colours as they are.
    const float front[4] = {0, 0, 1, 0}, white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, front);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glEnable(GL_LIGHT0);
    const NNS_RGBA diffuse = {1, 1, 1, 1}, ambient = {0, 0, 0, 1};
    nnSetPrimitive3DMaterial(&diffuse, &ambient, 0.0f);
    const NNS_MTX44 place = translation(0, 0, -10);
    nnSetPrimitive3DMatrix(&place);
    // Model-space y grows upward, so v rises with y here, the reverse of the screen quad. Texture
    // row 0 is again at the bottom, and pixel (20, 44) shows the red texel.
    const NNS_PRIM3D_PNT quad[4] = {{{-8, -8, 0}, {0, 0, 1}, 0, 0}, {{8, -8, 0}, {0, 0, 1}, 1, 0},
                                    {{-8, 8, 0}, {0, 0, 1}, 0, 1}, {{8, 8, 0}, {0, 0, 1}, 1, 1}};
    nnBeginDrawPrimitive3D(NNE_PRIM3D_PNT, 0, NNE_PRIM3D_LIGHT_DIFFUSE, 0);
    nnDrawPrimitive3D(1, quad, 4);
    nnEndDrawPrimitive3D();
    glDisable(GL_LIGHT0);
    EXPECT_TRUE(isColour(frame_->screenPixel(20, 44), 255, 0, 0));
    EXPECT_TRUE(isColour(frame_->screenPixel(44, 44), 0, 255, 0));
    EXPECT_TRUE(isColour(frame_->screenPixel(20, 20), 0, 0, 255));
    EXPECT_TRUE(isColour(frame_->screenPixel(44, 20), 255, 255, 255));
    glDeleteTextures(1, &name);
}

TEST_F(PrimitiveGL, ModelSpacePointsTakeTheirOwnOrTheBeginColour)
{
    const NNS_MTX44 place = translation(0, 0, -10);
    nnSetPrimitive3DMatrix(&place);
    // At depth 10 a unit is 3.2 pixels: x = 2.5 lands on pixel centre 40.5.
    const NNS_PRIM3D_PC coloured[2] = {{{2.5f / 3.2f, 0.5f / 3.2f, 0}, kRed}, {{-7.5f / 3.2f, 0.5f / 3.2f, 0}, kBlue}};
    nnBeginDrawPrimitivePoint3D(1, nullptr, 0);
    nnDrawPrimitivePoint3D(coloured, 2);
    nnEndDrawPrimitivePoint3D();
    EXPECT_TRUE(isColour(frame_->screenPixel(34, 31), 255, 0, 0));
    EXPECT_TRUE(isColour(frame_->screenPixel(24, 31), 0, 0, 255));

    const NNS_RGBA green = {0, 1, 0, 1};
    // The point lies 9.5 pixels below the centre, at row 41.5, and so lights pixel (32, 41). Its
    // vertex has no colour and takes the one given to the begin call.
    const NNS_PRIM3D_P plain = {{0.5f / 3.2f, -9.5f / 3.2f, 0}};
    nnBeginDrawPrimitivePoint3D(0, &green, 0);
    nnDrawPrimitivePoint3D(&plain, 1);
    nnEndDrawPrimitivePoint3D();
    EXPECT_TRUE(isColour(frame_->screenPixel(32, 41), 0, 255, 0));
}

TEST_F(PrimitiveGL, ModelSpaceLinesTakeTheLineColour)
{
    const NNS_MTX44 place = translation(0, 0, -10);
    nnSetPrimitive3DMatrix(&place);
    const NNS_RGBA magenta = {1, 0, 1, 1};
    nnBeginDrawPrimitiveLine3D(&magenta, 0);
    // Line vertices have no normals, so lighting must be off inside the bracket for the line
    // colour to come out unchanged.
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    // A strip along the top and down the right side.
    const NNS_PRIM3D_P strip[3] = {{{-8, 5, 0}}, {{5, 5, 0}}, {{5, -8, 0}}};
    nnDrawPrimitiveLine3D(1, strip, 3);
    nnEndDrawPrimitiveLine3D();
    // y = 5 at depth 10 is 16 pixels above the centre row, x = 5 is 16 right.
    int lit_top = 0, lit_right = 0;
    // The lines fall exactly on the border between two pixels, at 16.0 and 48.0, and rasterisation
    // may pick either side. One hit within a pixel of the border is therefore enough.
    for (int d = -1; d <= 1; ++d) {
        lit_top += near(frame_->screenPixel(32, 16 + d), 255, 0, 255);
        lit_right += near(frame_->screenPixel(48 + d, 32), 255, 0, 255);
    }
    EXPECT_GE(lit_top, 1);
    EXPECT_GE(lit_right, 1);
    // The centre lies inside the triangle formed by the three strip points, so black here shows
    // that the strip is drawn as lines and not filled.
    EXPECT_TRUE(isColour(frame_->screenPixel(32, 32), 0, 0, 0));
}

// Every primitive form and the debug text in one picture: lit and textured
// model-space quads, screen triangles with blending and a textured screen quad.
void drawPrimitiveScene(const NNS_TEXLIST* list)
{
    // The scene sets its own matrix, material, texture and blend mode, because it is drawn twice
    // and the second run must not depend on what the first left behind.
    const NNS_MTX44 place = translation(0, 0, -10);
    nnSetPrimitive3DMatrix(&place);
    const NNS_RGBA diffuse = {1, 0.5f, 0.25f, 1}, ambient = {0, 0, 0, 1};
    nnSetPrimitive3DMaterial(&diffuse, &ambient, 0.0f);
    // The normals are unit vectors (0.36 + 0.64 = 1) leaning left and right, so the shading varies
    // across the quad and a difference in the lighting calculation would show.
    const NNS_PRIM3D_PN lit[4] = {{{-9, 1, 0}, {-0.6f, 0, 0.8f}}, {{-1, 1, 0}, {0.6f, 0, 0.8f}},
                                  {{-9, 9, 0}, {-0.6f, 0, 0.8f}}, {{-1, 9, 0}, {0.6f, 0, 0.8f}}};
    nnSetPrimitiveTexNum(nullptr, -1);
    nnBeginDrawPrimitive3D(NNE_PRIM3D_PN, 0, NNE_PRIM3D_LIGHT_DIFFUSE, 0);
    nnDrawPrimitive3D(1, lit, 4);
    nnEndDrawPrimitive3D();

    nnSetPrimitiveTexNum(list, 0);
    const NNS_PRIM3D_PCT textured[4] = {{{1, 1, 0}, 0xFFFFFFFFu, 0, 0}, {{9, 1, 0}, 0xFFFFFFFFu, 1, 0},
                                        {{1, 9, 0}, 0xFFFF80FFu, 0, 1}, {{9, 9, 0}, 0xFFFF80FFu, 1, 1}};
    nnBeginDrawPrimitive3D(NNE_PRIM3D_PCT, 0, 0, 0);
    nnDrawPrimitive3D(1, textured, 4);
    nnEndDrawPrimitive3D();

    nnSetPrimitiveBlend(NNE_PRIM_BLEND_ALPHA);
    nnBeginDrawPrimitive2D(NNE_PRIM2D_PC, 1);
    const NNS_PRIM2D_PC tri[3] = {{2, 62, 0xFF000080u}, {30, 62, 0x00FF0080u}, {16, 36, 0x0000FFFFu}};
    nnDrawPrimitive2D(0, tri, 3, -10);
    nnEndDrawPrimitive2D();
    const NNS_PRIM2D_PCT quad[4] = {{34, 36, 0xFFFFFFFFu, 0, 0}, {62, 36, 0xFFFFFFFFu, 1, 0},
                                    {34, 62, 0x80FFFFFFu, 0, 1}, {62, 62, 0x80FFFFFFu, 1, 1}};
    nnBeginDrawPrimitive2D(NNE_PRIM2D_PCT, 1);
    nnDrawPrimitive2D(1, quad, 4, -10);
    nnEndDrawPrimitive2D();

    nnSetPrintSize(8, 8);
    nnSetPrintColor(0xFFFF00FFu);
    nnPrintC(4, 0, "Ab");
    nnFlushPrint();
}

// Draws the same scene with and without shaders and expects nearly equal pictures, so the fixed
// path serves as the reference for the shaders.
TEST_F(PrimitiveGL, PrimitiveAndPrintShadersDrawAsTheFixedPath)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // The last texel has alpha 128, so the blended screen quad also depends on how texture alpha
    // is combined with vertex alpha.
    const uint8_t texels[16] = {255, 64, 64, 255, 64, 255, 64, 255, 64, 64, 255, 255, 255, 255, 64, 128};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    NNS_TEXINFO info = {name, {0, 0, 0}};
    const NNS_TEXLIST list = {1, &info};
    // The scene prints two characters at a time, well within the eight entries. The vector is
    // declared at test scope so that it outlives the nnExitPrint call.
    std::vector<NNS_PRINT_CHAR> queue(8);
    nnInitPrint(queue.data(), 8, nullptr);

    nntest::setUpRightFrontLight();

    drawPrimitiveScene(&list);
    // The pixels are copied out before the frame is cleared and reused for the shader picture.
    const std::vector<uint8_t> fixed = frame_->rgba();

    {
        // The inner scope destroys the shader object before the lights, the print queue and the
        // texture are cleaned up.
        nntest::StdShaders shaders;
        ASSERT_TRUE(shaders.textsRead());
        ASSERT_TRUE(shaders.build());
        clear();
        drawPrimitiveScene(&list);
        // A program still being bound after the scene shows that the second picture came through
        // shaders; otherwise the fixed path could be compared with itself.
        EXPECT_NE(0u, glGetHandleARB(GL_PROGRAM_OBJECT_ARB));
        EXPECT_TRUE(frame_->savePng("nndrawprimitive_shaders.png"));
    }
    nnInitLight();
    nnPutLightSettings();
    nnExitPrint();
    glDeleteTextures(1, &name);
    // The frame still holds the shader picture, so nothing may draw or clear between the end of
    // the scope and this read.
    const nntest::PictureDiff d = nntest::comparePictures(fixed, frame_->rgba(), 12);
    // The two model-space quads cover about 655 pixels each, the triangle 364 and the screen quad
    // 728, roughly 2400 of 4096. The floor of 2000 keeps two blank pictures from passing as equal.
    EXPECT_GT(d.covered, 2000);
    EXPECT_LE(d.differing, 16);
}

}  // namespace
