// The light and shadow managers on the headless display: render layers over
// a started graphics system bound to the camera set by the mode controller,
// with a 640 x 480 frame-buffer object standing for the screen. Objects drawn
// into layer 5 keep the light scene current when they were recorded; the
// shadow manager makes the depth textures of layers 2 and 3 once, and a
// floor looked up through shadow map 0 is dark where a pillar drawn into
// layer 2 hides it from the light.
#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "game/app/mode_ctrl.h"
#include "game/app/startup.h"
#include "game/players/camera/cam_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/shadow_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_objmanager.h"
#include "graphics/hy_pbuffer.h"
#include "graphics/hy_texture.h"
#include "graphics/kf_varn/kf_context.h"
#include "graphics/varn/hy_system_varn.h"
#include "graphics/varn/hy_texunit_varn.h"
#include "model/Math/Math/nnmath.h"
#include "model/System/nnsystem.h"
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

constexpr int kWidth = layerdisplay::kLayerWidth, kHeight = layerdisplay::kLayerHeight;

// A white quad facing the camera (+z) in normalised device coordinates,
// lit by whatever lights its entry carries.
struct LitQuad {
    float x0, y0, x1, y1;
};

int drawLitQuad(HySpkEnvEntry* entry, HyEnv*, unsigned char phase) {
    if (phase == 2) {
        return 1;
    }
    const LitQuad* q = static_cast<const LitQuad*>(entry->data);
    glUseProgramObjectARB(0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The lights go out with the layer's view as the model-view matrix; the
    // quad is drawn in device coordinates again after.
    KfSendContextLight();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHTING);
    const GLfloat white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    glVertex3f(q->x0, q->y0, 0);
    glVertex3f(q->x1, q->y0, 0);
    glVertex3f(q->x1, q->y1, 0);
    glVertex3f(q->x0, q->y1, 0);
    glEnd();
    glDisable(GL_LIGHTING);
    return 1;
}

using layerdisplay::recordEntry;

// The render layers as the game sets them up, with the main camera looking
// down -z from 10 units.
class LightDisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(LayerDisplayTest::SetUp());
        HyCamera* main = g_CamMgr->GetCamera(SHADOW_MAIN_CAMERA);
        main->SetPosition(0, 0, 10);
        main->SetTarget(0, 0, 0);
        main->SetUpVector(0, 1, 0);
        root_ = new MlTask(&tasks_);
    }
    void TearDown() override {
        delete root_;
        EXPECT_EQ(pLightMgr, nullptr);
        EXPECT_EQ(pShadowMgr, nullptr);
        LayerDisplayTest::TearDown();
    }
    nntest::Rgba pixel(int x, int y) {
        HySetPBufferDeactive();
        return frame_->pixel(x, y);
    }

    MlTask* root_ = nullptr;
};

TEST_F(LightDisplayTest, EachObjectKeepsTheLightSceneOfItsRecording) {
    CLightMgr* mgr = new_LightMgr(root_);
    ASSERT_NE(mgr, nullptr);
    KfVectorNNGL towards;
    towards.x = 0;
    towards.y = 0;
    towards.z = 1;  // the light reaches faces turned towards +z
    towards.w = 0;
    ASSERT_EQ(mgr->SetParallelLight(2, 0, 1, 0, 0, &towards, 1, 0, -1, -1), 1);
    ASSERT_EQ(mgr->SetGlobalAmbient(2, 0, 0, 0, 0), 1);
    ASSERT_EQ(mgr->SetGlobalAmbient(3, 0.5f, 0.5f, 0.5f, 0), 1);

    const LitQuad left{-0.8f, -0.4f, -0.2f, 0.4f}, right{0.2f, -0.4f, 0.8f, 0.4f};
    g_EnvMgr->SetSpkCamera(-1);
    mgr->SetLightScene(2);
    recordEntry(ENV_LAYER_MAIN, drawLitQuad, &left);
    mgr->SetLightScene(3);
    recordEntry(ENV_LAYER_MAIN, drawLitQuad, &right);
    g_EnvMgr->RenderEnv(-1);

    const nntest::Rgba red = pixel(kWidth / 4, kHeight / 2), grey = pixel(kWidth * 3 / 4, kHeight / 2);
    EXPECT_GT(red.r, 200);
    EXPECT_LT(red.g, 30);
    EXPECT_LT(red.b, 30);
    EXPECT_NEAR(grey.r, 128, 16);
    EXPECT_NEAR(grey.g, 128, 16);
    EXPECT_NEAR(grey.b, 128, 16);
    const nntest::Rgba outside = pixel(kWidth / 2, 20);
    EXPECT_LT(outside.r + outside.g + outside.b, 10);
    HySystemEndFrame();
}

TEST_F(LightDisplayTest, ShadowTexturesAreMadeOnceAndFreedWithTheManager) {
    CShadowMgr* mgr = new_ShadowMgr(root_);
    ASSERT_NE(mgr, nullptr);
    mgr->Main();
    EXPECT_EQ(g_EnvMgr->m_pDepthTex[2], nullptr) << "all off: nothing made";
    mgr->Enable(1);
    mgr->Main();
    HyTextureSurface* depth[2] = {g_EnvMgr->m_pDepthTex[2], g_EnvMgr->m_pDepthTex[3]};
    for (int n = 0; n < 2; n++) {
        ASSERT_NE(depth[n], nullptr) << n;
        EXPECT_EQ(depth[n]->GetUnit()->_getWidth(), 1024u);
        EXPECT_EQ(depth[n]->GetUnit()->_getHeight(), 1024u);
        EXPECT_NE(mgr->work[n].textureName, 0u);
        EXPECT_EQ(mgr->work[n].textureName, depth[n]->_getTexName());
        glBindTexture(GL_TEXTURE_2D, depth[n]->_getTexName());
        GLint compare = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &compare);
        EXPECT_EQ(compare, GL_COMPARE_R_TO_TEXTURE) << n;
        HyEnv* env = g_EnvMgr->GetEnv(n + 2);
        EXPECT_EQ(env->GetCurrentAttribute()->m_polygonOffset[0], -15.0f);
        EXPECT_EQ(env->GetSpkEnv()->shadowPolygonOffsetFactor, -15.0f);
        EXPECT_EQ(env->GetSpkEnv()->shadowPolygonOffsetUnits, 0.0f);
        EXPECT_EQ(g_EnvMgr->GetEnv(ENV_LAYER_MAIN)->GetShadowMap(n)->m_surface, depth[n]);
    }
    mgr->Main();
    EXPECT_EQ(g_EnvMgr->m_pDepthTex[2], depth[0]) << "made once";
    EXPECT_EQ(g_EnvMgr->m_pDepthTex[3], depth[1]);

    delete mgr;
    EXPECT_EQ(g_EnvMgr->m_pDepthTex[2], nullptr);
    EXPECT_EQ(g_EnvMgr->m_pDepthTex[3], nullptr);
    EXPECT_EQ(g_EnvMgr->GetEnv(ENV_LAYER_MAIN)->GetShadowMap(1)->m_surface, nullptr);
}

}  // namespace

namespace {

KfVectorNNGL point(float x, float y, float z) {
    KfVectorNNGL v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = 1.0f;
    return v;
}

// Shadow-map texture coordinates (u, v, r) of a world point seen by camera 5.
KfVectorNNGL shadowCoords(const KfMatrixNNGL& textureMatrix, const KfVectorNNGL& world) {
    KfMatrixNNGL view;
    g_CamMgr->GetCamera(SHADOW_MAIN_CAMERA)->GetMatrix(&view);
    float eye[4], t[4];
    const float w[4] = {world.x, world.y, world.z, 1.0f};
    for (int r = 0; r < 4; r++) {
        eye[r] = 0;
        for (int k = 0; k < 4; k++) eye[r] += view.m[k * 4 + r] * w[k];
    }
    for (int r = 0; r < 4; r++) {
        t[r] = 0;
        for (int k = 0; k < 4; k++) t[r] += textureMatrix.m[k * 4 + r] * eye[k];
    }
    return point(t[0] / t[3], t[1] / t[3], t[2] / t[3]);
}

// The pillar x, z in [-3, 3], y in [0, 20] drawn from camera 2 into layer 2.
int drawPillar(HySpkEnvEntry*, HyEnv*, unsigned char phase) {
    if (phase == 2) {
        return 1;
    }
    HyCamera* c = g_CamMgr->GetCamera(2);
    NNS_MTX44 projection;
    nnMakePerspectiveMatrix(&projection, c->GetNNFovy(), c->GetNNAspect(), c->GetNNZNear(), c->GetNNZFar());
    nnLoadProjectionMatrixGL(&projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(c->GetMatrix()->m);
    glUseProgramObjectARB(0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    const float x0 = -3, x1 = 3, y0 = 0, y1 = 20, z0 = -3, z1 = 3;
    const float faces[6][4][3] = {
        {{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}, {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}},
        {{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}}, {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}},
        {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}, {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}},
    };
    glBegin(GL_QUADS);
    for (const auto& f : faces) {
        for (const auto& v : f) glVertex3f(v[0], v[1], v[2]);
    }
    glEnd();
    glLoadIdentity();
    return 1;
}

// The floor y = 0 seen by camera 5 in layer 5, white where layer 5's shadow
// map 0 finds it lit and black where it finds it shadowed.
int drawShadowedFloor(HySpkEnvEntry*, HyEnv* env, unsigned char phase) {
    if (phase == 2) {
        return 1;
    }
    HyShadowMap* map = env->GetShadowMap(0);
    HyCamera* c = g_CamMgr->GetCamera(SHADOW_MAIN_CAMERA);
    NNS_MTX44 projection;
    nnMakePerspectiveMatrix(&projection, c->GetNNFovy(), c->GetNNAspect(), c->GetNNZNear(), c->GetNNZFar());
    nnLoadProjectionMatrixGL(&projection);
    glUseProgramObjectARB(0);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    // Eye-space coordinates as texture coordinates, taken into the shadow
    // map by its texture matrix.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLfloat planes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
    const GLenum gens[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
    for (int i = 0; i < 4; i++) {
        glTexGeni(coords[i], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        glTexGenfv(coords[i], GL_EYE_PLANE, planes[i]);
        glEnable(gens[i]);
    }
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(map->m_matrix.m);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(c->GetMatrix()->m);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, map->m_surface->_getTexName());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glVertex3f(-60, 0, -60);
    glVertex3f(60, 0, -60);
    glVertex3f(60, 0, 60);
    glVertex3f(-60, 0, 60);
    glEnd();
    for (GLenum g : gens) glDisable(g);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    return 1;
}

// Screen pixel (GL coordinates) of a world point seen by camera 5.
void screenOf(const KfVectorNNGL& world, int* x, int* y) {
    HyCamera* c = g_CamMgr->GetCamera(SHADOW_MAIN_CAMERA);
    const KfMatrixNNGL* v = c->GetMatrix();
    float eye[3];
    for (int r = 0; r < 3; r++) {
        eye[r] = v->m[r] * world.x + v->m[4 + r] * world.y + v->m[8 + r] * world.z + v->m[12 + r];
    }
    NNS_MTX44 p;
    nnMakePerspectiveMatrix(&p, c->GetNNFovy(), c->GetNNAspect(), c->GetNNZNear(), c->GetNNZFar());
    const float nx = p.m[0] * eye[0] / -eye[2], ny = p.m[5] * eye[1] / -eye[2];
    *x = int((nx + 1.0f) * 0.5f * kWidth);
    *y = int((ny + 1.0f) * 0.5f * kHeight);
}

TEST_F(LightDisplayTest, FloorInsideThePillarsShadowIsDarkerThanOutside) {
    CShadowMgr* mgr = new_ShadowMgr(root_);
    ASSERT_NE(mgr, nullptr);
    HyCamera* main = g_CamMgr->GetCamera(SHADOW_MAIN_CAMERA);
    main->SetPosition(8, 80, 5);
    main->SetTarget(8, 0, 5);
    main->SetUpVector(0, 0, -1);
    main->SetNNFovy(0x2000);
    main->SetNNAspect(float(kWidth) / float(kHeight));
    main->SetNNZNear(1);
    main->SetNNZFar(1000);
    // A light above and to the left, shining down to the right: the
    // pillar's shadow runs along +x on the floor, from x = 3 to about 13.
    ShadowParam p;
    p.kind = 1;
    const float dl = std::sqrt(5.0f);
    p.direction = point(1 / dl, -2 / dl, 0);
    p.direction.w = 0;
    p.position = point(-36, 92, -20);
    p.fovy = 0x3000;
    p.zNear = 10;
    p.zFar = 300;
    p.param[0] = p.param[1] = p.param[2] = 0.5f;
    ASSERT_EQ(mgr->SetShadowParam(0, &p), 1);
    mgr->Enable(0);
    mgr->Main();
    ASSERT_NE(g_EnvMgr->m_pDepthTex[2], nullptr);

    const KfVectorNNGL inside = point(7, 0, 0), outside = point(7, 0, 15);
    // Both lie in the part of the map the shared off-screen buffer covers.
    for (const KfVectorNNGL& w : {inside, outside, point(0, 20, 0)}) {
        const KfVectorNNGL t = shadowCoords(mgr->work[0].textureMatrix, w);
        ASSERT_GT(t.x, 0.05f);
        ASSERT_LT(t.x, 0.6f);
        ASSERT_GT(t.y, 0.05f);
        ASSERT_LT(t.y, 0.48f);
    }

    g_EnvMgr->SetSpkCamera(-1);
    recordEntry(2, drawPillar, nullptr);
    recordEntry(ENV_LAYER_MAIN, drawShadowedFloor, nullptr);
    g_EnvMgr->RenderEnv(-1);
    int ix, iy, ox, oy;
    screenOf(inside, &ix, &iy);
    screenOf(outside, &ox, &oy);
    ASSERT_TRUE(ix > 0 && ix < kWidth && iy > 0 && iy < kHeight);
    ASSERT_TRUE(ox > 0 && ox < kWidth && oy > 0 && oy < kHeight);
    const nntest::Rgba shadowed = pixel(ix, iy), lit = pixel(ox, oy);
    EXPECT_GT(lit.r, 200);
    EXPECT_LT(shadowed.r, 60);
    EXPECT_LT(shadowed.r + 100, lit.r);
    HySystemEndFrame();
    delete mgr;
}

}  // namespace
