/*
 * Checks results that can be read from plain memory: the extension search, the clip records and
 * side planes, the depth conversion, the wire circle table and the texture list. The clip cases
 * work through globals: they write the projection matrix and type, call nnSetClipPlane, which
 * derives the planes from both, and read nngClipPlane. The case that makes a list current clears
 * it again before the list's memory goes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "model/System/nnsystem.h"
#include "model/Texture/nntexlist.h"

namespace {

TEST(NnSystem, ExtensionSearchMatchesWholeNamesOnly)
{
    struct Case {
        const char* list;
        int found;
    } cases[] = {
        {"GL_NV_half_float", 1},
        {"GL_ARB_multitexture GL_NV_half_float", 1},
        {"GL_NV_half_float GL_ARB_multitexture", 1},
        {"GL_NV_half_float_extended GL_ARB_multitexture", 0},
        {"GL_NV_half_float_extended GL_NV_half_float", 1},
        {"XGL_NV_half_float", 0},
        {"", 0},
    };
    // A name counts only between spaces or string ends. In the fifth case the first hit is the
    // front of a longer name, so the search has to go on past it to find the real one.
    for (const Case& c : cases)
        EXPECT_EQ(nnSearchExtensionString(c.list, "GL_NV_half_float"), c.found) << c.list;
    EXPECT_EQ(nnSearchExtensionString(nullptr, "GL_NV_half_float"), 0);
}

class NnClipVolume : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_type_ = nngProjectionType;
        saved_matrix_ = nngProjectionMatrix;
    }
    void TearDown() override
    {
        nngProjectionType = saved_type_;
        nngProjectionMatrix = saved_matrix_;
        // The planes are derived from the projection, so restoring the matrix and type alone would
        // leave the planes of the last case behind.
        nnSetClipPlane();
    }
    int saved_type_;
    NNS_MTX44 saved_matrix_;
};

TEST_F(NnClipVolume, PerspectiveSidePlanesAreUnitNormalsFromTheScales)
{
    nngProjectionMatrix = nngUnitMatrix;
    nngProjectionMatrix.m[0] = 0.5f;  // kX = 2
    nngProjectionType = NNE_PROJECTION_PERSPECTIVE;
    nnSetClipPlane();
    const float r2 = 1.0f / std::sqrt(2.0f);
    const float r5 = 1.0f / std::sqrt(5.0f);
    // Pairs for top, bottom, right, left. A scale k gives (1, k) / sqrt(1 + k * k): y keeps k = 1,
    // and x has 1 / 0.5 = 2, hence 1 / sqrt(5) and 2 / sqrt(5).
    const float expect[8] = {r2, r2, -r2, r2, r5, 2 * r5, -r5, 2 * r5};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(nngClipPlane[i].p, expect[2 * i], 1e-6f) << "plane " << i;
        EXPECT_NEAR(nngClipPlane[i].q, expect[2 * i + 1], 1e-6f) << "plane " << i;
    }
}

TEST_F(NnClipVolume, OrthographicSidePlanesAreTheViewBoundaries)
{
    nnMakeOrthoMatrix(&nngProjectionMatrix, -100.0f, 300.0f, -50.0f, 150.0f, 1.0f, 100.0f);
    nngProjectionType = NNE_PROJECTION_ORTHOGRAPHIC;
    nnSetClipPlane();
    // Here p and q are no unit normal; their sum is the boundary. The view is 400 wide around x =
    // 100, so right is 100 + 200 and left is 100 - 200.
    const float bounds[4] = {150.0f, -50.0f, 300.0f, -100.0f};  // top, bottom, right, left
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(nngClipPlane[i].p + nngClipPlane[i].q, bounds[i], 1e-3f) << "plane " << i;
}

TEST_F(NnClipVolume, ClipZAndRectangleFillTheirWordsOnly)
{
    nngProjectionMatrix = nngUnitMatrix;
    nngProjectionType = NNE_PROJECTION_PERSPECTIVE;
    nnSetClipPlane();
    NNS_CLIP_PLANE planes[4];
    std::memcpy(planes, nngClipPlane, sizeof(planes));

    nnSetClipZ(1.0f, 5000.0f);
    EXPECT_FLOAT_EQ(nngClip2d.far_z, 5000.0f);
    EXPECT_FLOAT_EQ(nngClip2d.near_z, 1.0f);
    EXPECT_FLOAT_EQ(nngClip3d.far_z, 5000.0f);
    EXPECT_FLOAT_EQ(nngClip3d.near_z, 1.0f);

    // The 3D rectangle is the screen one less the centre, so the centre is fixed here first: 100 -
    // 320 = -220 and 300 - 240 = 60.
    nngScreen.center_x = 320.0f;
    nngScreen.center_y = 240.0f;
    const float rect[4] = {100.0f, 50.0f, 400.0f, 300.0f};
    nnSetClipScreenCoordinates(rect);
    EXPECT_FLOAT_EQ(nngClip2d.left, 100.0f);
    EXPECT_FLOAT_EQ(nngClip2d.top, 50.0f);
    EXPECT_FLOAT_EQ(nngClip2d.right, 400.0f);
    EXPECT_FLOAT_EQ(nngClip2d.bottom, 300.0f);
    EXPECT_FLOAT_EQ(nngClip3d.left, -220.0f);
    EXPECT_FLOAT_EQ(nngClip3d.top, -190.0f);
    EXPECT_FLOAT_EQ(nngClip3d.right, 80.0f);
    EXPECT_FLOAT_EQ(nngClip3d.bottom, 60.0f);
    EXPECT_EQ(0, std::memcmp(planes, nngClipPlane, sizeof(planes)));
}

TEST(NnSystem, ProjectionConversionMapsLibraryDepthToGLDepth)
{
    NNS_MTX44 gl;
    // The new third row is twice the old one plus the fourth, so with w = 1 a depth of -1 stays -1
    // and 0 becomes 1.
    nnConvertProjectionMatrixGL(&gl, &nngUnitMatrix);
    EXPECT_FLOAT_EQ(gl.m[10], 2.0f);
    EXPECT_FLOAT_EQ(gl.m[14], 1.0f);
    EXPECT_FLOAT_EQ(gl.m[2], 0.0f);
    EXPECT_FLOAT_EQ(gl.m[6], 0.0f);
}

TEST(NnSystem, WireCircleTableHoldsThreeUnitCirclesAsLineSegments)
{
    nnInitCircumsphere();
    for (int i = 0; i < NNCIRCUMPOINT_COUNT; ++i) {
        const NNS_VEC3& p = nngCircumPoint[i];
        EXPECT_NEAR(p.x * p.x + p.y * p.y + p.z * p.z, 1.0f, 2e-4f) << i;
    }
    // Segments join: the end of segment k is the start of segment k + 1.
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k + 1 < 20; ++k) {
            // Each circle takes 40 points, two for each of its 20 segments. k stops at 18, so the
            // end of the last segment is not compared with the circle's first point.
            const NNS_VEC3& a = nngCircumPoint[c * 40 + 2 * k + 1];
            const NNS_VEC3& b = nngCircumPoint[c * 40 + 2 * k + 2];
            EXPECT_FLOAT_EQ(a.x, b.x);
            EXPECT_FLOAT_EQ(a.y, b.y);
            EXPECT_FLOAT_EQ(a.z, b.z);
        }
    // XY circle: z = 0. YZ circle from the angle 0x3FFF: x small but not 0.
    // XZ circle: y = sin(0x7FFF), close to 0.
    for (int i = 0; i < 40; ++i)
        EXPECT_FLOAT_EQ(nngCircumPoint[i].z, 0.0f);
    EXPECT_GT(nngCircumPoint[40].x, 0.0f);
    // The cosine of 0x3FFF is the sine of one step of 65536 to the turn, about 9.6e-5.
    EXPECT_LT(nngCircumPoint[40].x, 2e-4f);
    EXPECT_NEAR(nngCircumPoint[40].z, 1.0f, 1e-4f);
    EXPECT_NEAR(nngCircumPoint[80].x, -1.0f, 1e-4f);
    EXPECT_NEAR(nngCircumPoint[80].y, 0.0f, 2e-4f);
}

TEST(NnTexlist, SizeAndSetUpPlaceClearedEntriesBehindTheListRecord)
{
    EXPECT_EQ(nnEstimateTexlistSize(0), 8u);
    EXPECT_EQ(nnEstimateTexlistSize(3), 56u);
    alignas(4) unsigned char block[64];
    // The pattern shows what gets written: 8 + 3 * 16 = 56 bytes belong to the list, and byte 56
    // must keep its 0xAA.
    std::memset(block, 0xAA, sizeof(block));
    NNS_TEXLIST* list = nullptr;
    nnSetUpTexlist(&list, 3, block);
    ASSERT_EQ(static_cast<void*>(list), static_cast<void*>(block));
    EXPECT_EQ(list->count, 3);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(list->entries), block + 8);
    for (int i = 8; i < 56; ++i)
        EXPECT_EQ(block[i], 0) << i;
    EXPECT_EQ(block[56], 0xAA);

    std::memset(block, 0xAA, sizeof(block));
    nnSetUpTexlist(&list, 0, block);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(block[8], 0xAA);
}

TEST(NnTexlist, CurrentListFollowsSetTextureOnlyForIndicesFromZero)
{
    alignas(4) unsigned char a[24], b[24];
    NNS_TEXLIST *la, *lb;
    nnSetUpTexlist(&la, 1, a);
    nnSetUpTexlist(&lb, 1, b);
    NNS_TEXLIST* got = nullptr;
    nnSetTextureList(nullptr);
    EXPECT_EQ(nnGetTextureList(&got), -1);
    EXPECT_EQ(nnSetTextureList(la), 1);
    EXPECT_EQ(nnGetTextureList(nullptr), -1);
    // A negative index still reports success but leaves the current list alone.
    EXPECT_EQ(nnSetTexture(0, lb, -1), 1);
    ASSERT_EQ(nnGetTextureList(&got), 1);
    EXPECT_EQ(got, la);
    EXPECT_EQ(nnSetTexture(0, lb, 0), 1);
    ASSERT_EQ(nnGetTextureList(&got), 1);
    EXPECT_EQ(got, lb);
    nnSetTextureList(nullptr);
}

}  // namespace
