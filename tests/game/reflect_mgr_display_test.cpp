// The reflection manager on the headless display: a kind-0 plane's layer
// renders into its small texture, which the manager pastes mirrored left to
// right behind the main scene, with the fog bit off for the paste alone.
#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "game/app/mode_ctrl.h"
#include "game/app/startup.h"
#include "game/players/camera/cam_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/reflect_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_objmanager.h"
#include "graphics/hy_pbuffer.h"
#include "graphics/hy_screen.h"
#include "graphics/hy_texture.h"
#include "graphics/varn/hy_system_varn.h"
#include "graphics/varn/hy_texunit_varn.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "spangle/kernel/hy_spk_transfer.h"
#include "system/iz_heap.h"
#include "tests/game/game_gl_context.h"
#include "tests/game/layer_display_fixture.h"
#include "tests/graphics/hy_system_fixture.h"
#include "tests/model/nnframe_fixture.h"
#include "toolkit/task/ml_task.h"

namespace {


using Rgb = std::array<int, 3>;
const Rgb kRed = {255, 0, 0}, kBlue = {0, 0, 255}, kYellow = {255, 255, 0};

// A rectangle in the layer's normalised device coordinates at depth z, in
// one colour; it is depth-tested and writes depth when `depth` is set.
struct Quad {
    float x0, y0, x1, y1, z;
    Rgb colour;
    bool depth;
};

int drawQuad(HySpkEnvEntry* entry, HyEnv*, unsigned char phase) {
    if (phase == 2) {
        return 1;  // opaque: drawn in the opaque pass only
    }
    const Quad* q = static_cast<const Quad*>(entry->data);
    glUseProgramObjectARB(0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    if (q->depth) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glColor4f(q->colour[0] / 255.0f, q->colour[1] / 255.0f, q->colour[2] / 255.0f, 1.0f);
    glBegin(GL_QUADS);
    glVertex3f(q->x0, q->y0, q->z);
    glVertex3f(q->x1, q->y0, q->z);
    glVertex3f(q->x1, q->y1, q->z);
    glVertex3f(q->x0, q->y1, q->z);
    glEnd();
    return 1;
}

void record(int n, const Quad* quad) { layerdisplay::recordEntry(n, drawQuad, quad); }

class ReflectDisplayTest : public layerdisplay::LayerDisplayTest {};

TEST_F(ReflectDisplayTest, PlaneTexturesBySizeAndReleasedWithThePlane) {
    MlTask root(&tasks_);
    CReflectMgr* mgr = new_ReflectMgr(&root);
    ASSERT_NE(mgr, nullptr);
    ReflectPlane p;
    p.point.Set(0, 0, 0);
    p.normal.Set(0, 1, 0);
    const struct {
        int kind;
        unsigned size[2];
    } cases[] = {{0, {80, 60}}, {1, {128, 128}}, {2, {512, 512}}, {3, {1024, 1024}}};
    for (const auto& k : cases) {
        ASSERT_EQ(mgr->StartReflect(&p, 0, 1, 1, k.kind, 0), 1) << k.kind;
        HyTextureSurface* t = g_EnvMgr->m_pColorTex[1];
        ASSERT_NE(t, nullptr) << k.kind;
        EXPECT_EQ(width(t), k.size[0]) << k.kind;
        EXPECT_EQ(height(t), k.size[1]) << k.kind;
    }
    // Restarting the plane on another layer frees the first layer's texture.
    ASSERT_EQ(mgr->StartReflect(&p, 0, 4, 4, 1, 0), 1);
    EXPECT_EQ(g_EnvMgr->m_pColorTex[1], nullptr);
    EXPECT_NE(g_EnvMgr->m_pColorTex[4], nullptr);
    ASSERT_EQ(mgr->StartReflect(&p, 2, 6, 6, 2, 0), 1);
    delete mgr;
    EXPECT_EQ(g_EnvMgr->m_pColorTex[4], nullptr);
    EXPECT_EQ(g_EnvMgr->m_pColorTex[6], nullptr);
    EXPECT_EQ(pReflectMgr, nullptr);
}

TEST_F(ReflectDisplayTest, KindZeroIsPastedMirroredBehindTheMainScene) {
    MlTask root(&tasks_);
    CReflectMgr* mgr = new_ReflectMgr(&root);
    ASSERT_NE(mgr, nullptr);
    ReflectPlane p;
    p.point.Set(0, 0, 0);
    p.normal.Set(0, 1, 0);
    ASSERT_EQ(mgr->StartReflect(&p, 0, 1, 1, 0, 0), 1);

    // The reflection: red on the left half, blue on the right.
    const Quad left{-1, -1, 0, 1, 0, kRed, false};
    const Quad right{0, -1, 1, 1, 0, kBlue, false};
    // The main scene: a square in the middle, nearer than the paste.
    const Quad object{-0.25f, -0.25f, 0.25f, 0.25f, 0.0f, kYellow, true};
    record(1, &left);
    record(1, &right);

    HyEnv* main = g_EnvMgr->GetEnv(ENV_LAYER_MAIN);
    main->_stackAttribute();
    main->GetCurrentAttribute()->m_control |= HY_ATTR_FOG;
    const int before = main->GetEntryCount();
    mgr->Draw();
    ASSERT_EQ(main->GetEntryCount(), before + 1) << "one batch for the paste";
    HySpkEnvEntry* paste = main->GetEntry(before);
    ASSERT_NE(paste->attribute, nullptr);
    EXPECT_EQ(paste->attribute->m_control & HY_ATTR_FOG, 0u) << "the paste is recorded without fog";
    EXPECT_NE(main->GetCurrentAttribute()->m_control & HY_ATTR_FOG, 0u) << "fog is on again after the paste";
    // Recorded after the paste: an entry this test fills by hand right
    // before the paste would take in the paste's primitive batch.
    record(ENV_LAYER_MAIN, &object);

    clearScreen();
    g_EnvMgr->SetSpkCamera(-1);
    g_EnvMgr->RenderEnv(-1);
    // Mirrored: the right half of the reflection shows on the left.
    EXPECT_EQ(pixel(100, 240), kBlue);
    EXPECT_EQ(pixel(540, 240), kRed);
    EXPECT_EQ(pixel(320, 240), kYellow) << "the nearer object covers the paste";
    HySystemEndFrame();
    delete mgr;
}

}  // namespace
