/*
 * Sends fog settings from an SpkEnv and reads them back with GL queries, so the real driver state
 * is tested and not the environment's own fields. The GL context and the kit heap belong to the
 * fixture, and both exist before an environment is made. GL fog state outlives each SpkEnv, so
 * what the first one sent is still there when the second takes over.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "spangle/kernel/hy_spk_env.h"
#include "spangle/nn/hy_spk_util.h"
#include "tests/common/gl_context.h"
#include "tests/spangle/kit_heap_fixture.h"

namespace {

class KitEnvGL : public KitHeapTest {
protected:
    KitEnvGL() : KitHeapTest(32 * 1024, true) {}
    testenv::GLContext gl_{64, 64};
};

TEST_F(KitEnvGL, FogParametersReachGL)
{
    ASSERT_TRUE(gl_.ok()) << gl_.error();
    SpkEnv* env = new SpkEnv(-1, 3);
    ASSERT_NE(env, nullptr);
    env->fogSwitch = 1;
    env->fogColor.r = 0.25f;
    env->fogColor.g = 0.5f;
    env->fogColor.b = 0.75f;
    env->fogColor.a = 1.0f;
    env->fogStart = 120.0f;
    env->fogEnd = 640.0f;
    env->SetCurentFogParam();
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    GLfloat start = 0, end = 0, color[4] = {};
    GLint mode = 0;
    glGetFloatv(GL_FOG_START, &start);
    glGetFloatv(GL_FOG_END, &end);
    glGetFloatv(GL_FOG_COLOR, color);
    glGetIntegerv(GL_FOG_MODE, &mode);
    EXPECT_EQ(start, 120.0f);
    EXPECT_EQ(end, 640.0f);
    EXPECT_EQ(mode, GL_LINEAR);
    EXPECT_FLOAT_EQ(color[0], 0.25f);
    EXPECT_FLOAT_EQ(color[1], 0.5f);
    EXPECT_FLOAT_EQ(color[2], 0.75f);

    // The default environment's fog is off, and its range is what the next
    // fog-on set-up sends.
    SpkEnv* plain = new SpkEnv(-1, 3);
    ASSERT_NE(plain, nullptr);
    plain->SetCurentFogParam();
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    // Turning the switch on sends no range here, so reading 300 to 1000 instead of the earlier 120
    // to 640 shows that plain had already replaced the range while its own fog was off.
    SpkFogSetSwitch(1);
    glGetFloatv(GL_FOG_START, &start);
    glGetFloatv(GL_FOG_END, &end);
    EXPECT_EQ(start, 300.0f);
    EXPECT_EQ(end, 1000.0f);
    SpkFogSetSwitch(0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    delete plain;
    delete env;
}

}  // namespace
