/*
 * Drives the render environment on a real GL context and checks what it leaves behind: queued
 * entries, attribute and light stacks, uniforms, draw matrices, shadow maps and pixels. A drawing
 * case queues quads, points the environment at a camera and screen where it needs them, calls
 * Render and then reads the draw log, the GL state or the frame buffer. Several cases go through
 * process-wide state, such as the current environment pointer and the model library's uniform and
 * shadow-map tables, so they plant markers there first or reset the pointers afterwards. Cameras
 * and screens are detached from the environment before the test destroys them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_nn_class_wrapper.h"
#include "graphics/hy_pbuffer.h"
#include "graphics/hy_screen.h"
#include "graphics/hy_texture.h"
#include "graphics/varn/hy_texunit_varn.h"
#include "graphics/hy_vector_util.h"
#include "graphics/kf_varn/kf_notify.h"
#include "model/DrawObj/nndrawstate.h"
#include "model/Math/Math/nnmath.h"
#include "model/Shader/nnshaderbind.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_sortmanager.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "tests/graphics/hy_env_fixture.h"
#include "tests/system/iz_print_capture.h"

namespace {

using hyenvtest::DrawLog;
using hyenvtest::Quad;

class HyEnvTest : public hyenvtest::EnvFixture {};

// Compares all 16 elements and names the one that differs. With eps 0 the values must be equal,
// which the cases that expect a plain copy or the same computation rely on.
void expectMatrixNear(const float* a, const float* b, float eps = 1e-4f) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(a[i], b[i], eps) << "element " << i;
    }
}

TEST_F(HyEnvTest, QueuingPastTheTableGivesNullAndCode88AndTheFrameEndEmptiesIt) {
    HyEnv env(16);
    Quad q{1, {1, 1, 1, 1}, 1};
    for (int i = 0; i < 16; ++i) {
        ASSERT_NE(queue(&env, &q, 0.0f), nullptr) << i;
    }
    // The return value works as a running count of notifications, so the test compares it with a
    // reading taken just before. Notifications raised by earlier tests then do not matter.
    const int before = _hyNotifyGetLast(nullptr, nullptr);
    int code = 0;
    EXPECT_EQ(queue(&env, &q, 0.0f), nullptr);
    EXPECT_EQ(_hyNotifyGetLast(nullptr, &code), before + 1);
    EXPECT_EQ(code, 88);
    // The frame end takes no environment argument, yet it empties this one's table: the count
    // drops from 16 to 0 and the next queue call succeeds again.
    endFrame();
    EXPECT_EQ(env.GetEntryCount(), 0);
    EXPECT_NE(queue(&env, &q, 0.0f), nullptr);
}

TEST_F(HyEnvTest, AttributeChangedAfterQueuingLeavesTheSnapshotAndFoldsBackAtFrameEnd) {
    HyEnv env(4);
    env.GetCurrentAttribute()->m_lodBias = 1.0f;
    Quad q{1, {1, 1, 1, 1}, 1};
    HySpkEnvEntry* e = queue(&env, &q, 0.0f);
    ASSERT_NE(e, nullptr);
    // The entry holds a pointer to the base attribute and not a copy of its values. That is why
    // the current attribute has to be moved elsewhere before it may change.
    EXPECT_EQ(e->attribute, env.GetBaseAttribute());
    // Must come before the write. An entry already refers to the base, so this switches the
    // current attribute to a separate copy, and the 2.0 written next leaves the entry's 1.0 alone.
    env._stackAttribute();
    env.GetCurrentAttribute()->m_lodBias = 2.0f;
    EXPECT_NE(env.GetCurrentAttribute(), env.GetBaseAttribute());
    EXPECT_EQ(e->attribute->m_lodBias, 1.0f);
    // A second change without a new entry goes into the same copy.
    HyAttribute* copy = env.GetCurrentAttribute();
    env._stackAttribute();
    EXPECT_EQ(env.GetCurrentAttribute(), copy);
    endFrame();
    // The frame end makes the base current again and carries the last values into it, so a change
    // made in mid-frame (2.0 here) lasts into the next frame.
    EXPECT_EQ(env.GetCurrentAttribute(), env.GetBaseAttribute());
    EXPECT_EQ(env.GetBaseAttribute()->m_lodBias, 2.0f);
}

TEST_F(HyEnvTest, AttributeStackUsesUnitsOfThirtyAndReportsUnderflow) {
    HyEnv env(4);
    IzPrintCapture printed;
    // 31 pushes are one more than a unit holds. The first unit fills up with 30 and the last push
    // opens a second unit with 1. Each level stores its own index as the LOD bias, so the pops can
    // prove their order.
    for (int i = 0; i < 31; ++i) {
        env.GetCurrentAttribute()->m_lodBias = float(i);
        ASSERT_EQ(env.PushAttribute(), 1);
    }
    ASSERT_NE(env.GetAttributeStack(), nullptr);
    ASSERT_NE(env.GetAttributeStack()->next, nullptr);
    EXPECT_EQ(env.GetAttributeStack()->count, 30);
    EXPECT_EQ(env.GetAttributeStack()->next->count, 1);
    EXPECT_EQ(env.GetAttributeStack()->next->next, nullptr);
    for (int i = 30; i >= 0; --i) {
        ASSERT_EQ(env.PopAttribute(), 1);
        EXPECT_EQ(env.GetCurrentAttribute()->m_lodBias, float(i));
    }
    // The pop that takes the last element also drops the unit, so an empty stack is a null pointer
    // and not a unit with count 0.
    EXPECT_EQ(env.GetAttributeStack(), nullptr);
    EXPECT_EQ(printed.text().find("attr stack under."), std::string::npos);
    // One pop too many returns 0, prints the message and leaves the current attribute as the last
    // good pop set it, at 0.0.
    EXPECT_EQ(env.PopAttribute(), 0);
    EXPECT_NE(printed.text().find("attr stack under."), std::string::npos);
    EXPECT_EQ(env.GetCurrentAttribute()->m_lodBias, 0.0f);
}

TEST_F(HyEnvTest, StacksLeftAtTheFrameEndAreReportedAndKept) {
    HyEnv env(4);
    IzPrintCapture printed;
    ASSERT_EQ(env.PushAttribute(), 1);
    ASSERT_EQ(env.PushLight(), 1);
    // The frame end only reports unbalanced stacks. The pushed levels survive it, so the first
    // PopLight below still returns 1 and only the second one runs under.
    endFrame();
    EXPECT_NE(printed.text().find("Attr stack was left."), std::string::npos);
    EXPECT_NE(printed.text().find("Light stack was left."), std::string::npos);
    EXPECT_NE(env.GetAttributeStack(), nullptr);
    EXPECT_EQ(env.PopLight(), 1);
    EXPECT_EQ(env.PopLight(), 0);
    EXPECT_NE(printed.text().find("light stack under."), std::string::npos);
}

TEST_F(HyEnvTest, MatrixUniformThatDoesNotFitIsReportedAndSlotZeroAloneIsSent) {
    HyEnv env(4);
    ASSERT_EQ(env.GetUserUniformCount(), 4);
    HyUserUniform* table = env.GetCurrentUserUniform();
    table[0] = {0, {1.0f, 2.0f, 3.0f, 4.0f}};
    // A matrix takes four consecutive slots. Starting at slot 1 it would need slots 1 to 4, but
    // the table ends at 3, hence the 4 in the message checked below.
    table[1] = {HY_USER_UNIFORM_MATRIX, {9, 9, 9, 9}};
    table[2] = {0, {9, 9, 9, 9}};
    table[3] = {0, {9, 9, 9, 9}};
    for (int n = 0; n < 4; ++n) {
        // The -1 marks slots that were not written. Slots 2 and 3 hold plain vectors, yet they
        // must keep the mark too, because the matrix that does not fit claims them.
        nnSetUserUniformGL(n, -1, -1, -1, -1);
    }
    IzPrintCapture printed;
    // The return value is 1 even though the matrix was rejected, so a caller learns of the bad
    // table only from the printed message.
    ASSERT_EQ(env._setupUserUniform(table), 1);
    EXPECT_NE(printed.text().find("uniform number [4] out of range."), std::string::npos) << printed.text();
    EXPECT_EQ(nngUserUniform[0][0], 1.0f);
    EXPECT_EQ(nngUserUniform[0][3], 4.0f);
    for (int n = 1; n < 4; ++n) {
        EXPECT_EQ(nngUserUniform[n][0], -1.0f) << "slot " << n;
    }
}

TEST_F(HyEnvTest, UserUniformKindsAreSentInViewSpace) {
    HyEnv env(4);
    HyCamera* camera = makeCamera();
    env.m_camera = camera;
    HyUserUniform* table = env.GetCurrentUserUniform();
    // A point at the camera's target and the direction toward it.
    table[0] = {HY_USER_UNIFORM_POINT, {0.0f, 0.0f, 0.0f, 7.0f}};
    table[1] = {HY_USER_UNIFORM_DIRECTION, {0.0f, 0.0f, -1.0f, 0.0f}};
    table[2] = {5, {1.0f, 2.0f, 3.0f, 4.0f}};
    ASSERT_EQ(env._setupUserUniform(table), 1);
    // The camera stands at z = 10 and looks down -z, so the world origin lies at z = -10 in view
    // space. The point's w of 7 passes through unchanged.
    EXPECT_NEAR(nngUserUniform[0][2], -10.0f, 1e-4f);
    EXPECT_EQ(nngUserUniform[0][3], 7.0f);
    // A direction is only rotated. If the camera's translation were applied as well, z would come
    // out as -11 and not -1.
    EXPECT_NEAR(nngUserUniform[1][2], -1.0f, 1e-4f);
    // Kind 5 is neither point, direction nor matrix, and its four values arrive as they were
    // given.
    EXPECT_EQ(nngUserUniform[2][1], 2.0f);
    // The same table again sends nothing.
    nnSetUserUniformGL(2, 0, 0, 0, 0);
    // Slot 2 was zeroed behind the environment's back. It stays zero because a set-up with the
    // table that was sent last is skipped, so code that writes these slots directly cannot count
    // on this call to restore them.
    env._setupUserUniform(table);
    EXPECT_EQ(nngUserUniform[2][1], 0.0f);
    env.m_camera = nullptr;
    camera->Destroy();
}

TEST_F(HyEnvTest, DrawMatrixFollowsTheControlFlags) {
    HyEnv env(8);
    HyCamera* camera = makeCamera();
    const KfMatrixNNGL* view = camera->GetMatrix();
    KfMatrixNNGL world;
    KfUnitMatrix(&world);
    KfRotateMatrixY(&world, &world, 0x1000);
    world.m[12] = 3.0f;
    world.m[13] = -2.0f;
    world.m[14] = -4.0f;
    env.SetCurrentMatrix(&world);
    // The expected product, with the view on the left. The camera only shifts z by -10, so the
    // translation becomes (3, -2, -14) and the rotation stays that of the world matrix.
    KfMatrixNNGL viewWorld;
    nnMultiplyMatrix(&viewWorld, view, &world);

    struct Case {
        uint32_t control;
        const char* what;
    } cases[] = {{0, "view x world"}, {0x800, "world"}, {0x4000, "facing"}, {0x100, "translation of world"},
                 {0x200, "rotation of world"}};
    for (const Case& c : cases) {
        // Each round queues an entry that keeps referring to its attribute. Without a fresh copy
        // here, writing the next control value would also change the entries queued before.
        env._stackAttribute();
        env.GetCurrentAttribute()->m_control = c.control;
        HySpkEnvEntry* e = env._getHySpkEntryPrimitive();
        ASSERT_NE(e, nullptr);
        // The draw matrix is worked out here from the entry's stored world matrix, its attribute's
        // control bits and the view passed in, so no full render is needed.
        e->_setDrawMatrix(view);
        const float* d = e->GetDrawMatrix()->m;
        SCOPED_TRACE(c.what);
        switch (c.control) {
        case 0:
            expectMatrixNear(d, viewWorld.m);
            break;
        case 0x800:
            expectMatrixNear(d, world.m);
            break;
        case 0x4000: {
            // The -z axis points from the object back at the camera's eye
            // (the origin of view space): z axis parallel to the position.
            const float* p = &viewWorld.m[12];
            const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            // The third column must be the unit vector from the object to the eye. With p = (3,
            // -2, -14) the length is about 14.46, which gives roughly (-0.21, 0.14, 0.97).
            EXPECT_NEAR(d[8], -p[0] / len, 1e-4f);
            EXPECT_NEAR(d[9], -p[1] / len, 1e-4f);
            EXPECT_NEAR(d[10], -p[2] / len, 1e-4f);
            EXPECT_NEAR(d[12], p[0], 1e-4f);
            break;
        }
        case 0x100:
            // The translation skips the view, so z stays -4. With the view applied it would be
            // -14.
            EXPECT_NEAR(d[12], 3.0f, 1e-5f);
            EXPECT_NEAR(d[14], -4.0f, 1e-5f);
            EXPECT_NEAR(d[0], viewWorld.m[0], 1e-5f);
            break;
        case 0x200:
            EXPECT_NEAR(d[0], world.m[0], 1e-5f);
            EXPECT_NEAR(d[2], world.m[2], 1e-5f);
            // The opposite mix: the rotation comes from the world matrix alone, while the
            // translation goes through the view and z becomes -14.
            EXPECT_NEAR(d[14], viewWorld.m[14], 1e-4f);
            break;
        }
    }
    camera->Destroy();
}

// Seen from z = 10 the distances are white 7, green 8, red 12 and blue 15. Nearest first therefore
// starts with white (id 4), and farthest first gives the ids 3, 1, 2, 4.
TEST_F(HyEnvTest, NearOpaqueHidesFarAndTranslucentBlendsBackToFront) {
    HyEnv env(16);
    HyCamera* camera = makeCamera();
    HyScreen* screen = makeScreen();
    env.m_camera = camera;
    env.m_screen = screen;
    Quad farRed{1, {1, 0, 0, 1}, 2};
    Quad nearGreen{2, {0, 1, 0, 1}, 1};
    Quad blue{3, {0, 0, 1, 0.5f}, 3};
    Quad white{4, {1, 1, 1, 0.5f}, 3};
    ASSERT_NE(queue(&env, &nearGreen, 2.0f), nullptr);
    ASSERT_NE(queue(&env, &farRed, -2.0f), nullptr);
    // Both translucent quads lie behind the opaque ones only at the edges.
    ASSERT_NE(queue(&env, &white, 3.0f), nullptr);
    ASSERT_NE(queue(&env, &blue, -5.0f), nullptr);
    KfColorNNGL black;
    black.r = black.g = black.b = 0.0f;
    black.a = 1.0f;
    HySystemSetBackColorRGBA(&black);
    ASSERT_EQ(env.Render(1, 1, 1), 1);
    // Each quad is logged in both passes, even where it draws nothing, so the last four records
    // are the whole translucent pass.
    const std::vector<DrawLog> translucent(hyenvtest::drawLog().end() - 4, hyenvtest::drawLog().end());
    EXPECT_EQ(hyenvtest::drawLog().front(), (DrawLog{4, 1}));  // opaque pass: nearest first
    EXPECT_EQ(translucent, (std::vector<DrawLog>{{3, 2}, {1, 2}, {2, 2}, {4, 2}}));
    // Centre: green (near) under white over it; edge: blue over black, then white.
    const auto centre = pixel(32, 32);
    // White at alpha 0.5 over green gives (0.5, 1, 0.5), or about (128, 255, 128). Blue adds
    // nothing here, because the opaque quads in front of it have already written their depth.
    EXPECT_NEAR(centre[0], 128, 3);
    EXPECT_NEAR(centre[1], 255, 3);
    EXPECT_NEAR(centre[2], 128, 3);
    // Beside the green quad the red one shows, under the white.
    const auto red = pixel(32 + 11, 32);
    EXPECT_NEAR(red[0], 255, 3);
    EXPECT_NEAR(red[1], 128, 3);
    // Outside both opaque quads: black, blue at half, white at half on top.
    const auto edge = pixel(32 + 14, 32);
    EXPECT_NEAR(edge[0], 128, 3);
    EXPECT_NEAR(edge[1], 128, 3);
    // Half blue over black is (0, 0, 0.5). Half white on top makes it (0.5, 0.5, 0.75), and 0.75 x
    // 255 is about 191. Drawn in the other order, the two quads would give a different colour.
    EXPECT_NEAR(edge[2], 191, 3);
    env.m_camera = nullptr;
    env.m_screen = nullptr;
    camera->Destroy();
    screen->Destroy();
}

TEST_F(HyEnvTest, EmptyEnvironmentClearsOnceUntilItGetsAnEntry) {
    HyEnv env(4);
    KfColorNNGL red;
    red.r = 1.0f;
    red.g = red.b = 0.0f;
    red.a = 1.0f;
    HySystemSetBackColorRGBA(&red);
    ASSERT_EQ(env.Render(1, 1, 0), 1);
    EXPECT_EQ(pixel(5, 5)[0], 255);
    // Paints the target blue by hand. If the second render cleared again, the pixel would turn
    // back to the red background colour.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    endFrame();
    bindTarget();
    ASSERT_EQ(env.Render(1, 1, 0), 1);
    EXPECT_EQ(pixel(5, 5)[2], 255) << "an empty environment is skipped after its first render";
    // The quad is tiny so that pixel (5, 5) shows the clear and not the quad.
    Quad q{1, {0, 1, 0, 1}, 0.01f};
    ASSERT_NE(queue(&env, &q, 0.0f), nullptr);
    ASSERT_EQ(env.Render(1, 1, 0), 1);
    EXPECT_EQ(pixel(5, 5)[0], 255);
}

TEST_F(HyEnvTest, WithoutCameraTheUnitViewAndDefaultClipsAreUsedAndNoProjectionIsSent) {
    HyEnv env(4);
    Quad q{1, {1, 1, 1, 1}, 1};
    HySpkEnvEntry* e = queue(&env, &q, -3.0f);
    ASSERT_NE(e, nullptr);
    // Fills the matrix with a byte pattern that no real projection would produce. The byte
    // comparison after the render then shows whether anything was stored there.
    std::memset(static_cast<void*>(&env.GetSpkEnv()->projectionMatrix), 0x7F, sizeof(SpMatrix));
    const SpMatrix marker = env.GetSpkEnv()->projectionMatrix;
    ASSERT_EQ(env.Render(1, 0, 0), 1);
    EXPECT_EQ(env.m_renderNear, 0.0f);
    EXPECT_EQ(env.m_renderFar, 1000000.0f);
    expectMatrixNear(e->GetDrawMatrix()->m, e->GetWorldMatrix()->m, 0.0f);
    EXPECT_EQ(std::memcmp(&marker, &env.GetSpkEnv()->projectionMatrix, sizeof(SpMatrix)), 0);
    // With no camera the distance is the negated z of the entry's position: -3 gives 3.
    EXPECT_EQ(e->GetZDistanceToCamera(nullptr), 3.0f);
}

TEST_F(HyEnvTest, ViewportAndScissorAreRestoredAfterARenderWithAScreen) {
    HyEnv env(4);
    HyScreen* screen = makeScreen();
    screen->SetRect(10.0f, 10.0f, 30.0f, 30.0f);
    env.m_screen = screen;
    // These boxes differ from each other and from the screen's rectangle, so a value left over
    // from the render, or a mix-up of the two, would show.
    glViewport(1, 2, 30, 40);
    glScissor(3, 4, 20, 10);
    ASSERT_EQ(env.Render(1, 1, 0), 1);
    GLint viewport[4], scissor[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    EXPECT_EQ((std::vector<GLint>(viewport, viewport + 4)), (std::vector<GLint>{1, 2, 30, 40}));
    EXPECT_EQ((std::vector<GLint>(scissor, scissor + 4)), (std::vector<GLint>{3, 4, 20, 10}));
    env.m_screen = nullptr;
    screen->Destroy();
}

TEST_F(HyEnvTest, OrthographicCameraTakesItsProjectionFromTheScreen) {
    HyEnv env(4);
    HyCamera* camera = makeCamera();
    // A field of view of 0 selects the orthographic projection.
    camera->SetNNFovy(0);
    HyScreen* screen = makeScreen();
    screen->SetRect(8.0f, 4.0f, 56.0f, 60.0f);
    screen->SetCenter(30.0f, 34.0f);
    screen->SetOrthoRate(0.5f, 2.0f);
    env.m_camera = camera;
    env.m_screen = screen;
    ASSERT_EQ(env.Render(1, 1, 0), 1);
    NNS_MTX44 expected;
    // Each edge is taken relative to the screen centre and scaled by the rate of its axis: -11 to
    // 13 across and -60 to 52 in height. The near and far values 1 and 100 are the camera's own.
    nnMakeOrthoMatrix(&expected, (8.0f - 30.0f) * 0.5f, (56.0f - 30.0f) * 0.5f, (4.0f - 34.0f) * 2.0f,
                      (60.0f - 34.0f) * 2.0f, 1.0f, 100.0f);
    expectMatrixNear(reinterpret_cast<const float*>(&env.GetSpkEnv()->projectionMatrix), expected.m, 0.0f);
    env.m_camera = nullptr;
    env.m_screen = nullptr;
    camera->Destroy();
    screen->Destroy();
}

TEST_F(HyEnvTest, CameraTestsFallBackToTheCurrentEnvironmentsScreen) {
    HyEnv env(4);
    HyCamera* camera = makeCamera();
    KfVectorNNGL target;
    target.x = target.y = target.z = 0.0f;
    target.w = 1.0f;
    KfMatrixNNGL unit;
    KfUnitMatrix(&unit);
    float sx = -1, sy = -1;
    _hy_env_current = nullptr;
    // With neither an environment nor a screen to fall back on, the call returns 0.
    EXPECT_EQ(camera->CalculateProjection(&unit, &target, &sx, &sy), 0);
    HyScreen* screen = makeScreen();
    env.m_screen = screen;
    _hy_env_current = &env;
    EXPECT_EQ(camera->CalculateProjection(&unit, &target, &sx, &sy), 1);
    // The camera looks straight at the target point, so it lands on the screen centre, which is
    // half of 64.
    EXPECT_NEAR(sx, 32.0f, 1e-3f);
    EXPECT_NEAR(sy, 32.0f, 1e-3f);
    // The pointer is global and the environment is a local, so it is reset before the test ends.
    _hy_env_current = nullptr;
    env.m_screen = nullptr;
    camera->Destroy();
    screen->Destroy();
}

TEST_F(HyEnvTest, ShadowMapsNeedASurfaceAndAUnitBelowTwo) {
    HyShadowMap map;
    // Without a surface the set-up is refused even for a valid unit. With one, unit 2 is still
    // refused, and unit 1 stores the surface's texture name in its slot.
    EXPECT_EQ(map._setup(0), 0);
    HyTextureSurface* surface = new HyTextureSurface(16, 16, HY_TEXTURE_FORMAT_DEPTH << 24, nullptr);
    map.m_surface = surface;
    EXPECT_EQ(map._setup(2), 0);
    EXPECT_EQ(map._setup(1), 1);
    EXPECT_EQ(nngMatCtrlShadowMap[1].texture, surface->_getTexName());
    surface->Destroy();
}

TEST_F(HyEnvTest, ShadowControlBitsSetUpAtMostTwoMapsAndCountThem) {
    HyEnv env(4);
    HyTextureSurface* surfaces[4];
    for (int k = 0; k < 4; ++k) {
        surfaces[k] = new HyTextureSurface(16, 16, HY_TEXTURE_FORMAT_DEPTH << 24, nullptr);
        env.GetShadowMap(k)->m_surface = surfaces[k];
    }
    HyAttribute attribute;
    attribute.m_control = HY_ATTR_SHADOW_MAPS;
    // The attribute's set-up call takes no environment, so the shadow maps are found through this
    // global. It is reset right after the call.
    _hy_env_render = &env;
    attribute._setupControlModel();
    _hy_env_render = nullptr;
    // The number of maps set up is kept in bits 29 and 30 of the draw flag. All four maps have
    // surfaces, yet the count stops at 2 and maps 0 and 1 are the ones used.
    EXPECT_EQ((HyNnObjectGetDrawFlag() >> 29) & 3, 2u);
    EXPECT_EQ(nngMatCtrlShadowMap[0].texture, surfaces[0]->_getTexName());
    EXPECT_EQ(nngMatCtrlShadowMap[1].texture, surfaces[1]->_getTexName());
    for (HyTextureSurface* s : surfaces) {
        s->Destroy();
    }
}

TEST_F(HyEnvTest, ForcedDrawFlagsAreMaskedAndMirroredIntoTheKitEnvironment) {
    HyEnv env(4);
    SpkEnv* kit = env.GetSpkEnv();
    env.SetForceDrawObjFaceCulling(0xFFu);
    // Only bits 5 and 6 survive the mask, in the getter and in the kit copy alike.
    EXPECT_EQ(env.GetForceDrawObjFaceCulling(), 0x60u);
    EXPECT_EQ(kit->drawFlagBits, 0x60u);
    env.SetForceDrawObjShaderUserProfile(0x1234);
    // Here the two sides differ: the getter returns the low byte 0x34, while the kit environment
    // holds the full 0x1234.
    EXPECT_EQ(env.GetForceDrawObjShaderUserProfile(), 0x34u);
    EXPECT_EQ(kit->drawFlagByte, 0x1234u);
    env.SetHideUserSampleredObject(~0ULL);
    // Only the top six bits, 58 to 63, are kept.
    EXPECT_EQ(env.GetHideUserSampleredObject(), 0xFC00000000000000ULL);
    EXPECT_EQ(kit->hideUserSamplerFlags, 0xFC00000000000000ULL);
    env.SetClippingEnable(5);
    EXPECT_EQ(env.GetClippingEnable(), 5);
    // The getter gives back the 5 as it was set, but the kit side stores it as a plain 0 or 1.
    EXPECT_EQ(kit->nodeClipping, 1);
}

// An effect leaf's spangle: records the shadow-map and texture-offset state
// it finds when drawn, then spoils it so a repeated set-up would show.
class EffectSpangle : public SpkSpangleBase {
public:
    explicit EffectSpangle(float z_) : z(z_) { sortFlags = SPK_SORT_BOTH_PASSES; }
    int AttachResource(SpkEssenceBase*) override { return 0; }
    float GetZDistanceToCamera(SpkCamera*) override { return z; }
    void ServerDraw(unsigned char call) override {
        // The sort flags allow both passes, so draws with another call value are ignored. Each
        // spangle then adds exactly one record per opaque draw.
        if (call != 1) {
            return;
        }
        shadowTexture.push_back(nngMatCtrlShadowMap[1].texture);
        offsetMode.push_back(nngMatCtrlTexOffsetGL[3].mode);
        nngMatCtrlShadowMap[1].texture = 0;
        nnSetMaterialControlTextureOffsetGL(3, 1, 0.5f, 0.5f);
    }
    float z;
    // Shared by both spangles, so the records line up in draw order. The test clears them before
    // it draws.
    static std::vector<uint32_t> shadowTexture;
    static std::vector<int> offsetMode;
};
std::vector<uint32_t> EffectSpangle::shadowTexture;
std::vector<int> EffectSpangle::offsetMode;

TEST_F(HyEnvTest, EffectEntriesSetUpShadowMapsOncePerRunAndResetTextureOffsetsEachTime) {
    HyEnv env(4);
    HyTextureSurface* surfaces[2];
    for (int k = 0; k < 2; ++k) {
        surfaces[k] = new HyTextureSurface(16, 16, HY_TEXTURE_FORMAT_DEPTH << 24, nullptr);
        env.GetShadowMap(k)->m_surface = surfaces[k];
    }
    env.SetSpkMapShadowMap(2);
    SpkSpangleSortManager* sorter = _spkGetDefaultSpangleServer()->m_pSortManager;
    EffectSpangle first(1.0f), second(2.0f);
    _hySpkSetSortManagerCurrentEnv(&env);
    // The environment and this flag must be set while the spangles are attached, since that is
    // when the sorter can tie them to an entry. The flag goes back to 0 right after.
    _hySpkSetSortManagerCurrentSpkFlag(1);
    ASSERT_EQ(sorter->AttachSpangle(&first), 1);
    ASSERT_EQ(sorter->AttachSpangle(&second), 1);
    _hySpkSetSortManagerCurrentSpkFlag(0);
    sorter->Sort(env.GetSpkEnv()->camera);
    EffectSpangle::shadowTexture.clear();
    EffectSpangle::offsetMode.clear();
    // Spoils the offset before the first draw as well, so the first recorded 0 also proves a
    // reset.
    nnSetMaterialControlTextureOffsetGL(3, 1, 0.5f, 0.5f);
    sorter->DrawOpaque(0.0f, 1);
    sorter->Release();
    _hySpkSetSortManagerCurrentEnv(nullptr);
    // Both spangles belong to one run. The first sees the map's texture, and the second sees the 0
    // that the first left behind, because the maps are not set up again within the run. The offset
    // mode is 0 both times, so that reset is done for each entry.
    EXPECT_EQ(EffectSpangle::shadowTexture, (std::vector<uint32_t>{surfaces[1]->_getTexName(), 0u}));
    EXPECT_EQ(EffectSpangle::offsetMode, (std::vector<int>{0, 0}));
    for (HyTextureSurface* s : surfaces) {
        s->Destroy();
    }
}

}  // namespace
