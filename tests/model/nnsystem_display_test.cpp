/*
 * Configures the library on a real GL context and compares its global records, and the state GL
 * itself reports, with expected values. The fixture makes a context and configures 640 by 480
 * before each case, so a case starts from that screen. The extension record is filled once for the
 * process and outlives the contexts, so a case that alters it has to put it back.
 */
#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "model/System/nnsystem.h"
#include "model/Texture/nntexlist.h"
#include "tests/common/gl_context.h"

namespace {

class NnSystemGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the framework skip the case body, so no GL call runs
        // without a context.
        ASSERT_TRUE(gl_.ok()) << gl_.error();
        const NNS_SCREEN_CONFIG config = {640, 480};
        nnConfigureSystemGL(&config);
    }
    testenv::GLContext gl_;
};

TEST_F(NnSystemGL, ConfigureFor640x480SetsScreenClipRecordsAndFocusScale)
{
    EXPECT_FLOAT_EQ(nngScreen.center_x, 320.0f);
    EXPECT_FLOAT_EQ(nngScreen.center_y, 240.0f);
    EXPECT_FLOAT_EQ(nngScreen.width, 640.0f);
    EXPECT_FLOAT_EQ(nngScreen.height, 480.0f);
    EXPECT_FLOAT_EQ(nngScreen.proj_scale_x, 500.0f);
    EXPECT_FLOAT_EQ(nngScreen.proj_scale_y, -500.0f);
    EXPECT_FLOAT_EQ(nngScreen.inv_proj_scale_y, -1.0f / 500.0f);
    EXPECT_FLOAT_EQ(nngScreen.distance, 500.0f);

    // Far, near, right, left, bottom, top. The last pixel is the size minus one, and the 3D record
    // is the 2D one less the centre: 639 - 320 = 319 and 0 - 240 = -240.
    const float clip2d[6] = {10000.0f, 1.0f, 639.0f, 0.0f, 479.0f, 0.0f};
    const float clip3d[6] = {10000.0f, 1.0f, 319.0f, -320.0f, 239.0f, -240.0f};
    EXPECT_EQ(0, std::memcmp(&nngClip2d, clip2d, sizeof(clip2d)));
    EXPECT_EQ(0, std::memcmp(&nngClip3d, clip3d, sizeof(clip3d)));
    EXPECT_FLOAT_EQ(nnGetScreenFocusScale(), 1.0f);
}

TEST_F(NnSystemGL, ProbeRecordsUnitLimitAndExtensionFlagsOfTheContext)
{
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    EXPECT_GT(units, 0);
    EXPECT_EQ(nngGLExtensions.texture_units, units);
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    EXPECT_EQ(nngGLExtensions.half_float, nnSearchExtensionString(ext, "GL_NV_half_float"));
    EXPECT_EQ(nngGLExtensions.light_max_exponent,
              nnSearchExtensionString(ext, "GL_NV_light_max_exponent"));
    // 128 is the fixed-function limit for shininess; with the extension the limit is the driver's
    // own, so no number is expected.
    if (!nngGLExtensions.light_max_exponent) {
        EXPECT_FLOAT_EQ(nngGLExtensions.max_shininess, 128.0f);
    }
    // The circle table exists: the first point of the XY circle is (1, 0, 0).
    EXPECT_NEAR(nngCircumPoint[0].x, 1.0f, 1e-4f);
}

TEST_F(NnSystemGL, SecondConfigurationResetsScreenButDoesNotProbeAgain)
{
    // The probe's record is the process's: it is put back for the cases after.
    const NNS_GLEXTENSIONS probed = nngGLExtensions;
    // The search yields 0 or 1, so 77 can survive only if the configuration leaves the record
    // alone.
    nngGLExtensions.half_float = 77;
    nngScreen.center_x = 5.0f;
    nnSetScreenFocusScale(2.0f);
    const NNS_SCREEN_CONFIG config = {800, 600};
    nnConfigureSystemGL(&config);
    EXPECT_EQ(nngGLExtensions.half_float, 77);
    EXPECT_FLOAT_EQ(nngScreen.center_x, 400.0f);
    EXPECT_FLOAT_EQ(nngClip2d.right, 799.0f);
    EXPECT_FLOAT_EQ(nnGetScreenFocusScale(), 1.0f);
    nngGLExtensions = probed;
}

TEST_F(NnSystemGL, IdentityProjectionReachesGLWithThirdRowConverted)
{
    nnSetProjection(&nngUnitMatrix, NNE_PROJECTION_PERSPECTIVE);
    float gl[16];
    glGetFloatv(GL_PROJECTION_MATRIX, gl);
    EXPECT_FLOAT_EQ(gl[10], 2.0f);
    EXPECT_FLOAT_EQ(gl[14], 1.0f);
    EXPECT_FLOAT_EQ(gl[0], 1.0f);
    // The library keeps the matrix as it was given; only the copy handed to GL is converted.
    EXPECT_FLOAT_EQ(nngProjectionMatrix.m[10], 1.0f);
    EXPECT_FLOAT_EQ(nngProjectionMatrix.m[14], 0.0f);
    EXPECT_EQ(nngProjectionType, NNE_PROJECTION_PERSPECTIVE);
}

TEST_F(NnSystemGL, PerspectiveNearAndFarMapToGLDepthMinusOneAndOne)
{
    NNS_MTX44 p;
    nnMakePerspectiveMatrix(&p, 0x2000, 4.0f / 3.0f, 1.0f, 100.0f);
    nnSetProjection(&p, NNE_PROJECTION_PERSPECTIVE);
    float gl[16];
    glGetFloatv(GL_PROJECTION_MATRIX, gl);
    for (const auto& [z, depth] : {std::pair{-1.0f, -1.0f}, std::pair{-100.0f, 1.0f}}) {
        // Rows three and four of the column-major matrix applied to (0, 0, z, 1). In the standard
        // GL form for near 1 and far 100, z = -1 gives (101 - 200) / 99 = -1 over w = 1, and z =
        // -100 gives 100 over w = 100.
        const float cz = gl[10] * z + gl[14];
        const float cw = gl[11] * z + gl[15];
        EXPECT_NEAR(cz / cw, depth, 1e-5f) << "distance " << -z;
    }
}

TEST_F(NnSystemGL, TextureBindingHonoursTheUnitLimitAndTheCurrentList)
{
    GLuint names[2];
    glGenTextures(2, names);
    alignas(4) unsigned char block[8 + 2 * 16];
    NNS_TEXLIST* list = nullptr;
    nnSetUpTexlist(&list, 2, block);
    list->entries[0].texname = names[0];
    list->entries[1].texname = names[1];

    EXPECT_EQ(nnSetTexture(1, list, 1), 1);
    GLint active = 0, bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(active, GL_TEXTURE1);
    EXPECT_EQ(static_cast<GLuint>(bound), names[1]);

    NNS_TEXINFO info = {names[0], {0, 0, 0}};
    EXPECT_EQ(nnSetTexInfo(0, &info), 1);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(active, GL_TEXTURE0);
    EXPECT_EQ(static_cast<GLuint>(bound), names[0]);

    // A unit at the limit activates and binds nothing, and still succeeds.
    EXPECT_EQ(nnSetTexInfo(nngGLExtensions.texture_units, &info), 1);
    // Units count from 0, so the limit itself is the first one out of range. The entry comes from
    // the list that nnSetTexture made current above.
    EXPECT_EQ(nnSetTextureNum(nngGLExtensions.texture_units, 1), 1);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The current list lies in block on this stack frame, so it must be dropped before the case
    // returns.
    nnSetTextureList(nullptr);
    glDeleteTextures(2, names);
}

}  // namespace
