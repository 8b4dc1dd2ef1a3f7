/*
 * Sends the light table and the fog settings to a real GL context and reads the GL state back. The
 * light fixture prepares the global table and switches all eight GL lights on; the tests fill
 * slots, call nnPutLightSettings and check which slot landed on which GL light and with what
 * values. Counters, falloff and cone scales are read from the library's globals, since fixed GL
 * state does not hold them. The fog test separates settings that reach GL at once from those that
 * wait for the switch.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>

#include "model/Fog/nnfog.h"
#include "model/Light/nnlight.h"
#include "model/System/nnsystem.h"
#include "tests/common/gl_context.h"

namespace {

struct GLLight {
    GLfloat ambient[4], diffuse[4], specular[4], position[4], spot_direction[3];
    GLfloat exponent, cutoff, constant, linear, quadratic;
    GLboolean enabled;
};

// Needs a current GL context. GL keeps light positions and spot directions in eye space, so they
// come back as transformed when the light was sent, not as the table stores them.
GLLight readLight(int k)
{
    const GLenum l = GL_LIGHT0 + static_cast<GLenum>(k);
    GLLight r;
    glGetLightfv(l, GL_AMBIENT, r.ambient);
    glGetLightfv(l, GL_DIFFUSE, r.diffuse);
    glGetLightfv(l, GL_SPECULAR, r.specular);
    glGetLightfv(l, GL_POSITION, r.position);
    glGetLightfv(l, GL_SPOT_DIRECTION, r.spot_direction);
    glGetLightfv(l, GL_SPOT_EXPONENT, &r.exponent);
    glGetLightfv(l, GL_SPOT_CUTOFF, &r.cutoff);
    glGetLightfv(l, GL_CONSTANT_ATTENUATION, &r.constant);
    glGetLightfv(l, GL_LINEAR_ATTENUATION, &r.linear);
    glGetLightfv(l, GL_QUADRATIC_ATTENUATION, &r.quadratic);
    r.enabled = glIsEnabled(l);
    return r;
}

class LightsGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl_.ok()) << gl_.error();
        nnInitLight();
        nnSetLightMatrix(nullptr);
        // Every GL light switched on beforehand, so disabling shows.
        for (int k = 0; k < 8; ++k)
            glEnable(GL_LIGHT0 + static_cast<GLenum>(k));
    }
    // The table is global; zeroing it leaves no lights of this test behind for others in the same
    // program.
    void TearDown() override { std::memset(&nngLight, 0, sizeof(nngLight)); }
    void parallel(int n, float x, float y, float z)
    {
        const NNS_RGBA c = {1, 1, 1, 1};
        const NNS_VEC3 d = {x, y, z};
        NNS_LIGHT_PARALLEL l = {};
        nnSetUpParallelLight(&l, &c, 1.0f, &d);
        nnSetLight(n, &l, NNE_LIGHTTYPE_PARALLEL);
        nnSetLightSwitch(n, 1);
    }
    void point(int n, float x, float y, float z)
    {
        const NNS_RGBA c = {0.5f, 0.25f, 1, 1};
        const NNS_VEC3 p = {x, y, z};
        NNS_LIGHT_POINT l = {};
        // With falloff from 2 to 12, the tests expect a quadratic attenuation of 1 / 2^2 = 0.25
        // and a falloff scale of 1 / (12 - 2) = 0.1.
        nnSetUpPointLight(&l, &c, 1.0f, &p, 2.0f, 12.0f);
        nnSetLight(n, &l, NNE_LIGHTTYPE_POINT);
        nnSetLightSwitch(n, 1);
    }
    testenv::GLContext gl_;
};

TEST_F(LightsGL, ClassLimitsOrderAndDisableTheGLLights)
{
    // Five parallel lights meet a limit of four: the fifth has its switch cleared in the table,
    // and the point light in slot 5 closes the gap and becomes GL light 4. Each slot has its own
    // direction length, so position z = 1 + k tells which slot reached light k.
    for (int n = 0; n < 5; ++n)
        parallel(n, 0, 0, -1.0f - n);
    point(5, 1, 2, 3);
    nnPutLightSettings();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(nngLight.light[4].on, 0);
    EXPECT_EQ(nngNumParallelLight, 4);
    EXPECT_EQ(nngNumPointLight, 1);
    EXPECT_EQ(nngNumSpotLight, 0);
    for (int k = 0; k < 4; ++k) {
        const GLLight l = readLight(k);
        EXPECT_TRUE(l.enabled) << k;
        EXPECT_FLOAT_EQ(l.position[2], 1.0f + k) << k;  // minus the direction
        EXPECT_FLOAT_EQ(l.position[3], 0.0f) << k;
        EXPECT_FLOAT_EQ(l.cutoff, 180.0f);
        EXPECT_FLOAT_EQ(l.constant, 1.0f);
        EXPECT_FLOAT_EQ(l.quadratic, 0.0f);
    }
    const GLLight p = readLight(4);
    EXPECT_TRUE(p.enabled);
    EXPECT_FLOAT_EQ(p.position[0], 1.0f);
    EXPECT_FLOAT_EQ(p.position[3], 1.0f);
    EXPECT_FLOAT_EQ(p.quadratic, 0.25f);
    EXPECT_FLOAT_EQ(p.diffuse[1], 0.25f);
    EXPECT_FLOAT_EQ(nngPointLightFallOffEnd[0], 12.0f);
    EXPECT_FLOAT_EQ(nngPointLightFallOffScale[0], 0.1f);
    for (int k = 5; k < 8; ++k)
        EXPECT_FALSE(readLight(k).enabled) << k;
}

TEST_F(LightsGL, ParallelLightsComeBeforePointLights)
{
    point(0, 1, 2, 3);
    parallel(1, 0, -1, 0);
    nnPutLightSettings();
    EXPECT_FLOAT_EQ(readLight(0).position[3], 0.0f);
    EXPECT_FLOAT_EQ(readLight(0).position[1], 1.0f);
    EXPECT_FLOAT_EQ(readLight(1).position[3], 1.0f);
    EXPECT_FALSE(readLight(2).enabled);
}

TEST_F(LightsGL, IntensityScalesColoursButNotAlphaAndTheLightMatrixPlacesLights)
{
    point(0, 1, 2, 3);
    nnSetLightAmbientGL(0, 0.2f, 0.4f, 0.6f);
    nnSetLightIntensity(0, 0.5f);
    nnSetLightAlpha(0, 0.75f);
    nnSetAmbientColor(0.3f, 0.2f, 0.1f);
    NNS_MTX44 m = nngUnitMatrix;
    // Element 14 is the z translation of a column-major matrix, so the light at z = 3 is placed at
    // 3 - 5 = -2.
    m.m[14] = -5.0f;
    nnSetLightMatrix(&m);
    nnPutLightSettings();
    const GLLight l = readLight(0);
    EXPECT_FLOAT_EQ(l.diffuse[0], 0.25f);
    EXPECT_FLOAT_EQ(l.diffuse[2], 0.5f);
    EXPECT_FLOAT_EQ(l.diffuse[3], 0.75f);
    EXPECT_FLOAT_EQ(l.ambient[1], 0.2f);
    EXPECT_FLOAT_EQ(l.specular[1], 0.125f);
    EXPECT_FLOAT_EQ(l.position[2], -2.0f);  // eye space: moved by the light matrix
    GLfloat model_ambient[4];
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, model_ambient);
    EXPECT_FLOAT_EQ(model_ambient[0], 0.3f);
    EXPECT_FLOAT_EQ(model_ambient[3], 1.0f);

    // Sending again at full intensity must give 0.5 and not something derived from the halved
    // 0.25: the scaling happens on the way to GL and leaves the table's colours alone.
    nnSetLightIntensity(0, 1.0f);
    nnSetLightMatrix(nullptr);
    nnPutLightSettings();
    EXPECT_FLOAT_EQ(readLight(0).diffuse[0], 0.5f);
    EXPECT_FLOAT_EQ(readLight(0).position[2], 3.0f);
}

TEST_F(LightsGL, SpotLightsSendConeAndShaderValues)
{
    const NNS_RGBA c = {1, 1, 1, 1};
    const NNS_VEC3 pos = {0, 10, 0}, target = {0, 0, 0};
    NNS_LIGHT_TARGET_SPOT spot = {};
    nnSetUpTargetSpotLight(&spot, &c, 1.0f, &pos, &target, 0x1000, 0x2000, 2.0f, 6.0f);
    nnSetLight(2, &spot, NNE_LIGHTTYPE_TARGET_SPOT);
    nnSetLightSwitch(2, 1);
    // Equal inner and outer angles make the cosine difference 0, so this light's scale is the
    // fixed -1e12 instead of a quotient. The first light, from 22.5 to 45 degrees, gives 1 /
    // (0.7071 - 0.9239), about -4.61.
    spot.inner = spot.outer = 0x1000;
    nnSetLight(3, &spot, NNE_LIGHTTYPE_TARGET_SPOT);
    nnSetLightSwitch(3, 1);
    nnPutLightSettings();
    EXPECT_EQ(nngNumSpotLight, 2);
    const GLLight l = readLight(0);
    EXPECT_FLOAT_EQ(l.cutoff, 45.0f);
    EXPECT_FLOAT_EQ(l.exponent, 0.0f);
    EXPECT_NEAR(l.spot_direction[1], -1.0f, 1e-6);
    EXPECT_FLOAT_EQ(l.quadratic, 0.25f);
    EXPECT_FLOAT_EQ(nngSpotLightFallOffEnd[0], 6.0f);
    EXPECT_FLOAT_EQ(nngSpotLightFallOffScale[0], 0.25f);
    EXPECT_NEAR(nngSpotLightAngleScale[0], 1.0f / (nnCos(0x2000) - nnCos(0x1000)), 1e-4);
    EXPECT_NEAR(nngSpotLightAngleScale[0], -4.614f, 2e-3);
    EXPECT_FLOAT_EQ(nngSpotLightAngleScale[1], -1e12f);
}

class FogGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl_.ok()) << gl_.error();
        const NNS_SCREEN_CONFIG config = {640, 480};
        nnConfigureSystemGL(&config);
    }
    float fogf(GLenum e)
    {
        GLfloat v;
        glGetFloatv(e, &v);
        return v;
    }
    testenv::GLContext gl_;
};

TEST_F(FogGL, ModeAndColourReachGLAtOnceRangeWhenSwitched)
{
    EXPECT_EQ(nnGetFogSwitch(), 0);
    // The mode is sent at once, but the range is only stored until the fog is switched on.
    nnSetFogLinearGL(10.0f, 100.0f);
    GLint mode;
    glGetIntegerv(GL_FOG_MODE, &mode);
    EXPECT_EQ(mode, GL_LINEAR);
    EXPECT_NE(fogf(GL_FOG_START), 10.0f);
    nnSetFogColor(0.25f, 0.5f, 0.75f);
    GLfloat color[4];
    glGetFloatv(GL_FOG_COLOR, color);
    EXPECT_FLOAT_EQ(color[1], 0.5f);
    EXPECT_FLOAT_EQ(color[3], 1.0f);

    nnSetFogDensityGL(0.125f);
    nnSetFogSwitch(1);
    EXPECT_EQ(nnGetFogSwitch(), 1);
    nnPutFogSwitchGL(nnGetFogSwitch());
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    EXPECT_FLOAT_EQ(fogf(GL_FOG_START), 10.0f);
    EXPECT_FLOAT_EQ(fogf(GL_FOG_END), 100.0f);
    EXPECT_FLOAT_EQ(fogf(GL_FOG_DENSITY), 0.125f);

    // Switching off also moves the range out to 10000 and zeroes the density, values that give a
    // fog factor of 1 at any nearer distance whichever mode is in force.
    nnPutFogSwitchGL(0);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_FLOAT_EQ(fogf(GL_FOG_START), 10000.0f);
    EXPECT_FLOAT_EQ(fogf(GL_FOG_END), 10001.0f);
    EXPECT_FLOAT_EQ(fogf(GL_FOG_DENSITY), 0.0f);

    nnSetFogExp2GL(0.5f);
    glGetIntegerv(GL_FOG_MODE, &mode);
    EXPECT_EQ(mode, GL_EXP2);
    nnSetFogExpGL(0.25f);
    glGetIntegerv(GL_FOG_MODE, &mode);
    EXPECT_EQ(mode, GL_EXP);
    EXPECT_FLOAT_EQ(nngFogDensity, 0.25f);
    nnSetFogRange(1.0f, 2.0f);
    EXPECT_FLOAT_EQ(nngFogStart, 1.0f);
    EXPECT_FLOAT_EQ(nngFogEnd, 2.0f);
    nnSetFogSwitch(0);
}

}  // namespace
