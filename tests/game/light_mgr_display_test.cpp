// The light and shadow managers on the headless display: render layers over
// a started graphics system bound to the camera set by the mode controller,
// with a 640 x 480 frame-buffer object standing for the screen. Objects drawn
// into layer 5 keep the light scene current when they were recorded; the
// shadow manager makes the depth textures of layers 2 and 3 once.
#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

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
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "spangle/kernel/hy_spk_transfer.h"
#include "system/iz_heap.h"
#include "tests/game/game_gl_context.h"
#include "tests/graphics/hy_system_fixture.h"
#include "tests/model/nnframe_fixture.h"
#include "toolkit/task/ml_task.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr unsigned kKitHeapBytes = 32u << 20;
constexpr unsigned kGlobalHeapBytes = 64u << 20;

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

void record(const LitQuad* quad) {
    HyEnv* env = g_EnvMgr->SetEnv(ENV_LAYER_MAIN);
    ASSERT_NE(env, nullptr);
    HySpkEnvEntry* e = env->_getHySpkEntryPrimitive();
    ASSERT_NE(e, nullptr);
    e->drawFunc = drawLitQuad;
    e->data = const_cast<LitQuad*>(quad);
}

class LightDisplayTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gametest::glContext().ok()) << gametest::glContext().error();
        ASSERT_TRUE(gametest::glContext().makeCurrent());
        heapArea_.resize(kGlobalHeapBytes);
        heap_ = std::make_unique<IzHeap>(heapArea_.data(), kGlobalHeapBytes, 32);
        previousHeap_ = IzHeapGetGlobal();
        IzHeapSetGlobal(heap_.get());
        kitBlock_.assign(kKitHeapBytes / 4 + 16, 0);
        _spkHeapSystemInit();
        kitHeap_ = std::make_unique<SpkHeap>(kitBlock_.data(), kKitHeapBytes, 32);
        _spkHeapSetGlobal(kitHeap_.get());
        _spkBufferManagerInit();
        savedGameWidth_ = GameScreenWidth;
        SetInitialResolution(0, nullptr);
        HySystemConfigure c = hytest::gameConfiguration();
        const size_t size = size_t(HySystemCalcBufferSize(&c)) + 64;
        buffer_ = static_cast<uint8_t*>(std::aligned_alloc(64, (size + 63) & ~size_t(63)));
        ASSERT_EQ(HySystemInit(glXGetCurrentDisplay(), glXGetCurrentDrawable(), glXGetCurrentContext(), &c, buffer_),
                  1);
        graphics_ = true;
        server_ = std::make_unique<SpkSpangleServer>(4096);
        SpkSetDefaultSpangleServer(server_.get());
        frame_ = std::make_unique<nntest::FrameTarget>(kWidth, kHeight);
        ASSERT_TRUE(frame_->ok());
        glScissor(0, 0, kWidth, kHeight);

        savedHooks_ = g_ModeCtrlHooks;
        g_ModeCtrlHooks = {};
        CamMgrInit();
        ASSERT_NE(g_CamMgr, nullptr);
        EnvMgrInit();
        ASSERT_NE(g_EnvMgr, nullptr);
        ctrl_ = std::make_unique<CModeCtrl>(&tasks_);
        ctrl_->SetEnv();
        KfColorNNGL back;
        back.r = back.g = back.b = 0.0f;
        back.a = 1.0f;
        HySystemSetBackColorRGBA(&back);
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
        ctrl_.reset();
        EnvMgrExit();
        CamMgrExit();
        g_ModeCtrlHooks = savedHooks_;
        HySetPBufferDeactive();
        frame_.reset();
        if (server_) {
            SpkEraseDefaultSpangleServer();
            server_.reset();
        }
        if (graphics_) {
            for (int i = 0; i < 3; i++) {
                _hyObjectManagerServer();
            }
            HySystemFinish();
        }
        std::free(buffer_);
        _spkBufferManagerExit();
        _spkHeapSystemFinish();
        kitHeap_.reset();
        GameScreenWidth = savedGameWidth_;
        IzHeapSetGlobal(previousHeap_);
        heap_.reset();
    }
    nntest::Rgba pixel(int x, int y) {
        HySetPBufferDeactive();
        return frame_->pixel(x, y);
    }

    uint32_t savedGameWidth_ = 0;
    std::vector<unsigned char> heapArea_;
    std::unique_ptr<IzHeap> heap_;
    IzHeap* previousHeap_ = nullptr;
    std::vector<uint32_t> kitBlock_;
    std::unique_ptr<SpkHeap> kitHeap_;
    uint8_t* buffer_ = nullptr;
    bool graphics_ = false;
    std::unique_ptr<SpkSpangleServer> server_;
    std::unique_ptr<nntest::FrameTarget> frame_;
    ModeCtrlHooks savedHooks_{};
    MlTaskSystem tasks_;
    std::unique_ptr<CModeCtrl> ctrl_;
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
    record(&left);
    mgr->SetLightScene(3);
    record(&right);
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
