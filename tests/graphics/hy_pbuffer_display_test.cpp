/*
 * Drives off-screen buffers and the environment's renders into colour, depth and cube surfaces,
 * then reads the result back from GL. The active buffer and the current GL drawable are global
 * state, so tests that change them check them again afterwards, and the teardown resets them. A
 * render test queues quads on an environment, renders into a surface, and compares single texels
 * with the quad and back colours. The environment only points at its camera and screen, which the
 * tests detach before destroying them.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_pbuffer.h"
#include "graphics/hy_screen.h"
#include "graphics/hy_texture.h"
#include "graphics/kf_varn/kf_notify.h"
#include "graphics/varn/hy_system_varn.h"
#include "graphics/varn/hy_texunit_varn.h"
#include "tests/graphics/hy_env_fixture.h"

namespace {

using hyenvtest::Quad;

class HyPBufferTest : public hyenvtest::EnvFixture {
protected:
    // Deactivation comes before the base teardown because a failed ASSERT leaves a test early,
    // possibly with a buffer still active. It succeeds with nothing active too, so tests that
    // already deactivated lose nothing.
    void TearDown() override {
        HySetPBufferDeactive();
        hyenvtest::EnvFixture::TearDown();
    }
    void setBackColor(float r, float g, float b) {
        KfColorNNGL c;
        c.r = r;
        c.g = g;
        c.b = b;
        c.a = 1.0f;
        HySystemSetBackColorRGBA(&c);
    }
    // Reads level 0 as tightly packed RGBA bytes, four per texel, sized from the surface's texture
    // unit. For a cube face the two GL calls need different targets: the bind takes the whole cube
    // map, the read takes the face.
    static std::vector<uint8_t> texels(HyTextureSurface* s, GLenum target = GL_TEXTURE_2D) {
        const HyTextureUnit* unit = s->GetUnit();
        std::vector<uint8_t> out(unit->_getWidth() * unit->_getHeight() * 4);
        glBindTexture(target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP, s->_getTexName());
        glGetTexImage(target, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        return out;
    }
    // Rows are stored one after another, so in a 512 wide image texel (32, 32) starts at byte (32
    // * 512 + 32) * 4 = 65664. There is no range check; callers pass coordinates inside the image.
    static std::array<uint8_t, 4> texel(const std::vector<uint8_t>& t, int width, int x, int y) {
        const uint8_t* p = &t[(y * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

TEST_F(HyPBufferTest, ActivationSwitchesOnlyWhenNeeded) {
    HyPBuffer a(64, 64, 0);
    HyPBuffer b(64, 64, 0);
    ASSERT_NE(a.GetDrawable(), 0u);
    ASSERT_NE(a.GetContext(), nullptr);
    // The counter is compared relative to this reading, since making the two buffers or the
    // fixture's setup may already have moved it.
    unsigned switches = _hyPBufferGetSwitchCount();
    EXPECT_EQ(HySetPBufferDeactive(), 1);
    EXPECT_EQ(_hyPBufferGetSwitchCount(), switches) << "nothing active: nothing changes";

    ASSERT_EQ(a.SetPBufferActive(), 1);
    EXPECT_EQ(_hyPBufferGetSwitchCount(), switches + 1);
    EXPECT_EQ(a.SetPBufferActive(), 1);
    EXPECT_EQ(_hyPBufferGetSwitchCount(), switches + 1) << "the same buffer again makes nothing current";
    EXPECT_EQ(testenv::currentGL().drawable, a.GetDrawable());

    ASSERT_EQ(b.SetPBufferActive(), 1);
    EXPECT_EQ(_hyPBufferGetSwitchCount(), switches + 3) << "back to the window, then B";
    EXPECT_EQ(HyGetActivePBuffer(), &b);
    EXPECT_EQ(testenv::currentGL().drawable, b.GetDrawable());

    EXPECT_EQ(HySetPBufferDeactive(), 1);
    EXPECT_EQ(HyGetActivePBuffer(), nullptr);
    EXPECT_EQ(testenv::currentGL().drawable, HySystemGetWindowHandle());
}

TEST_F(HyPBufferTest, ABufferThatCannotBeMadeHasNoDrawableAndDoesNotActivate) {
    // 1 << 16 asks for 65536 pixels a side. The constructor reports no error itself; failure shows
    // as a zero drawable, a null context and an activation that returns 0.
    HyPBuffer huge(1 << 16, 1 << 16, 0);
    EXPECT_EQ(huge.GetDrawable(), 0u);
    EXPECT_EQ(huge.GetContext(), nullptr);
    EXPECT_EQ(huge.SetPBufferActive(), 0);
    EXPECT_EQ(HyGetActivePBuffer(), nullptr);
}

TEST_F(HyPBufferTest, SharedBufferRenderCopiesColourAndDepthIntoSurfaces) {
    HyPBuffer shared(512, 512, 0);
    ASSERT_NE(shared.GetDrawable(), 0u);
    // The format goes in the top byte of the third argument, hence the shift by 24.
    HyTextureSurface* color = new HyTextureSurface(512, 512, HY_TEXTURE_FORMAT_COLOR << 24, nullptr);
    HyTextureSurface* depth = new HyTextureSurface(512, 512, HY_TEXTURE_FORMAT_DEPTH << 24, nullptr);
    HyEnv env(4);
    HyCamera* camera = makeCamera();
    HyScreen* screen = makeScreen();
    env.m_camera = camera;
    env.m_screen = screen;
    Quad green{1, {0, 1, 0, 1}, 1};
    ASSERT_NE(queue(&env, &green, 0.0f), nullptr);
    setBackColor(1, 0, 0);
    ASSERT_EQ(env.Render(color, depth, 0, 0, 1, &shared, 0), 1);
    EXPECT_EQ(HyGetActivePBuffer(), &shared) << "the shared buffer stays active";
    // The texels are read through the window's context, so the shared buffer is switched off
    // before the surfaces are bound.
    HySetPBufferDeactive();

    const std::vector<uint8_t> c = texels(color);
    // Texel (32, 32) lies under the green quad and (2, 2) outside it, where the red back colour
    // must show. Together they prove both the clear and the quad reached the surface.
    EXPECT_EQ(texel(c, 512, 32, 32), (std::array<uint8_t, 4>{0, 255, 0, 255}));
    EXPECT_EQ(texel(c, 512, 2, 2), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    std::vector<float> d(512 * 512);
    glBindTexture(GL_TEXTURE_2D, depth->_getTexName());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, d.data());
    // The quad must lie strictly between the near and far ends of the depth range, while the
    // uncovered texel keeps the cleared value of exactly 1. An unwritten depth surface could not
    // meet both.
    EXPECT_LT(d[32 * 512 + 32], 0.99f);
    EXPECT_GT(d[32 * 512 + 32], 0.0f);
    EXPECT_EQ(d[2 * 512 + 2], 1.0f);

    // The environment is a local that is destroyed at the end of the scope, after these Destroy
    // calls, so its pointers are cleared first.
    env.m_camera = nullptr;
    env.m_screen = nullptr;
    camera->Destroy();
    screen->Destroy();
    color->Destroy();
    depth->Destroy();
}

TEST_F(HyPBufferTest, PrivateTargetIsKeptForTheSameSurfaceAndDroppedForTheWindowCopy) {
    HyTextureSurface* color = new HyTextureSurface(64, 64, HY_TEXTURE_FORMAT_COLOR << 24, nullptr);
    HyEnv env(4);
    HyScreen* screen = makeScreen();
    env.m_screen = screen;
    Quad q{1, {0, 1, 0, 1}, 1};

    ASSERT_NE(queue(&env, &q, 0.0f), nullptr);
    // With 0 as the sixth argument the environment makes a buffer of its own, which it keeps after
    // the render.
    ASSERT_EQ(env.Render(color, nullptr, 0, 0, 1, 0, 0), 1);
    HyPBuffer* first = env.GetPrivatePBuffer();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->GetDrawable(), 0u);
    EXPECT_EQ(testenv::currentGL().drawable, HySystemGetWindowHandle()) << "the window is current after the copy";

    ASSERT_EQ(env.Render(color, nullptr, 0, 0, 1, 0, 0), 1);
    // The same pointer for the same surface shows the private buffer was kept.
    EXPECT_EQ(env.GetPrivatePBuffer(), first);

    bindTarget();
    // With 1 as the sixth argument the render goes by way of the window target bound just above,
    // and the environment gives up its private buffer.
    ASSERT_EQ(env.Render(color, nullptr, 0, 0, 1, 1, 0), 1);
    EXPECT_EQ(env.GetPrivatePBuffer(), nullptr);
    env.m_screen = nullptr;
    screen->Destroy();
    color->Destroy();
}

TEST_F(HyPBufferTest, ColourSurfaceWithoutGLTextureFailsWithCode94) {
    HyTextureSurface* none = new HyTextureSurface(16, 16, HY_TEXTURE_FORMAT_NONE << 24, nullptr);
    ASSERT_EQ(none->_getTexName(), 0u);
    HyEnv env(4);
    Quad q{1, {0, 1, 0, 1}, 1};
    ASSERT_NE(queue(&env, &q, 0.0f), nullptr);
    EXPECT_EQ(env.Render(none, nullptr, 0, 0, 1, 0, 0), 0);
    // Starting from 0 makes the check fail if no code gets written.
    int code = 0;
    _hyNotifyGetLast(nullptr, &code);
    EXPECT_EQ(code, 94);
    // An empty draw log shows that the render gave up before the queued quad's draw function ran.
    EXPECT_TRUE(hyenvtest::drawLog().empty());
    none->Destroy();
}

TEST_F(HyPBufferTest, CubeMapFacesShowWhatTheirCamerasLookAt) {
    HyTextureSurface* cube = new HyTextureSurface(32, 32, HY_TEXTURE_FORMAT_CUBE << 24, nullptr);
    HyFBOFrameBuffer fbo;
    fbo.m_surface[0] = cube;
    HyEnv env(8);
    // The cube's camera keeps this camera's orientation: looking down -z with y up.
    HyCamera* camera = makeCamera();
    camera->SetTarget(0.0f, 0.0f, -10.0f);
    env.m_camera = camera;
    // Six camera-facing quads, one on each axis, each its own colour.
    struct Placed {
        Quad quad;
        float x, y, z;
    } placed[6] = {
        {{0, {1, 0, 0, 1}, 2}, 5, 0, 0},  {{1, {0, 1, 0, 1}, 2}, -5, 0, 0}, {{2, {0, 0, 1, 1}, 2}, 0, 5, 0},
        {{3, {1, 1, 0, 1}, 2}, 0, -5, 0}, {{4, {1, 0, 1, 1}, 2}, 0, 0, 5}, {{5, {0, 1, 1, 1}, 2}, 0, 0, -5},
    };
    env.GetCurrentAttribute()->m_control = 0x4000;
    for (Placed& p : placed) {
        KfMatrixNNGL m;
        KfUnitMatrix(&m);
        // Elements 12 to 14 hold the translation, so the matrix only moves the quad along its
        // axis.
        m.m[12] = p.x;
        m.m[13] = p.y;
        m.m[14] = p.z;
        env.SetCurrentMatrix(&m);
        HySpkEnvEntry* e = env._getHySpkEntryPrimitive();
        ASSERT_NE(e, nullptr);
        e->drawFunc = hyenvtest::drawQuad;
        // The entry keeps a pointer into the placed array, which works because p is a reference
        // and the array outlives the render.
        e->data = &p.quad;
    }
    setBackColor(0.2f, 0.2f, 0.2f);
    KfVectorNNGL centre;
    centre.x = centre.y = centre.z = 0.0f;
    centre.w = 1.0f;
    ASSERT_EQ(env.RenderCubeMap(&fbo, &centre, nullptr, 1, 1, 0), 1);
    EXPECT_EQ(env.m_camera, camera) << "the environment's camera comes back";

    // GL's face order is +x, -x, +y, -y, +z, -z: face k looks at quad k.
    for (int face = 0; face < 6; ++face) {
        // The six face targets are consecutive GL constants, so adding the index selects the face.
        const std::vector<uint8_t> t = texels(cube, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face);
        const std::array<uint8_t, 4> c = texel(t, 32, 16, 16);
        // Stays -1 when no quad matches, for instance when the centre shows the grey back colour.
        int id = -1;
        for (const Placed& p : placed) {
            // The quad colours use only 0 and 1, which scale to exactly 0 and 255, so an exact
            // comparison is enough.
            if (c[0] == uint8_t(p.quad.rgba[0] * 255) && c[1] == uint8_t(p.quad.rgba[1] * 255) &&
                c[2] == uint8_t(p.quad.rgba[2] * 255)) {
                id = p.quad.id;
            }
        }
        EXPECT_EQ(id, face) << "centre texel " << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
    }
    env.m_camera = nullptr;
    camera->Destroy();
    cube->Destroy();
}

}  // namespace
