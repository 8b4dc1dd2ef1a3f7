// The render layers on the headless display, as the game sets them up: the
// owner over a started graphics system on the program's one GL context, its
// layers bound to the camera set by the mode controller, the game screen
// sized, and a 640 x 480 frame-buffer object standing for the screen.
#pragma once

#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "game/app/mode_ctrl.h"
#include "game/app/startup.h"
#include "game/players/camera/cam_mgr.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_objmanager.h"
#include "graphics/hy_pbuffer.h"
#include "graphics/hy_texture.h"
#include "graphics/varn/hy_system_varn.h"
#include "graphics/varn/hy_texunit_varn.h"
#include "model/Math/Math/nnmath.h"
#include "model/System/nnsystem.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "spangle/kernel/hy_spk_transfer.h"
#include "system/iz_heap.h"
#include "tests/game/game_gl_context.h"
#include "tests/graphics/hy_system_fixture.h"
#include "tests/model/nnframe_fixture.h"
#include "toolkit/task/ml_task.h"

namespace layerdisplay {

constexpr int kLayerWidth = 640, kLayerHeight = 480;
// The layers' tables come from the global heap and the scene kit's heap, as
// in the game (which gives the kit 32 MB).
constexpr unsigned kLayerKitHeapBytes = 32u << 20;
constexpr unsigned kLayerGlobalHeapBytes = 64u << 20;

using Rgb = std::array<int, 3>;

// Screen pixel (GL coordinates, y upwards) of a world point seen by camera n
// of the camera set on the 640 x 480 screen.
inline std::pair<int, int> projectOnCamera(int n, float x, float y, float z) {
    HyCamera* c = g_CamMgr->GetCamera(n);
    KfMatrixNNGL view;
    c->GetMatrix(&view);
    NNS_MTX44 projection;
    nnMakePerspectiveMatrix(&projection, c->GetNNFovy(), c->GetNNAspect(), c->GetNNZNear(), c->GetNNZFar());
    const float w[4] = {x, y, z, 1.0f};
    float eye[4], clip[4];
    for (int r = 0; r < 4; r++) {
        eye[r] = 0;
        for (int k = 0; k < 4; k++) eye[r] += view.m[k * 4 + r] * w[k];
    }
    for (int r = 0; r < 4; r++) {
        clip[r] = 0;
        for (int k = 0; k < 4; k++) clip[r] += projection.m[k * 4 + r] * eye[k];
    }
    return {int(std::lround((clip[0] / clip[3] * 0.5f + 0.5f) * kLayerWidth)),
            int(std::lround((clip[1] / clip[3] * 0.5f + 0.5f) * kLayerHeight))};
}

// Records one entry drawn by func into layer n, the way a drawing task does.
inline void recordEntry(int n, HySpkEnvDrawFunc func, const void* data) {
    HyEnv* env = g_EnvMgr->SetEnv(n);
    ASSERT_NE(env, nullptr) << n;
    HySpkEnvEntry* e = env->_getHySpkEntryPrimitive();
    ASSERT_NE(e, nullptr) << n;
    e->drawFunc = func;
    e->data = const_cast<void*>(data);
}

class LayerDisplayTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gametest::glContext().ok()) << gametest::glContext().error();
        ASSERT_TRUE(gametest::glContext().makeCurrent());
        heapArea_.resize(kLayerGlobalHeapBytes);
        heap_ = std::make_unique<IzHeap>(heapArea_.data(), kLayerGlobalHeapBytes, 32);
        previousHeap_ = IzHeapGetGlobal();
        IzHeapSetGlobal(heap_.get());
        kitBlock_.assign(kLayerKitHeapBytes / 4 + 16, 0);
        _spkHeapSystemInit();
        kitHeap_ = std::make_unique<SpkHeap>(kitBlock_.data(), kLayerKitHeapBytes, 32);
        _spkHeapSetGlobal(kitHeap_.get());
        _spkBufferManagerInit();
        // The render width as start-up lowers it to the screen's.
        savedGameWidth_ = GameScreenWidth;
        SetInitialResolution(0, nullptr);
        // The context's own display, drawable and context, so that the
        // off-screen buffer shares textures with it.
        HySystemConfigure c = hytest::gameConfiguration();
        const size_t size = size_t(HySystemCalcBufferSize(&c)) + 64;
        buffer_ = static_cast<uint8_t*>(std::aligned_alloc(64, (size + 63) & ~size_t(63)));
        const testenv::CurrentGL gl = testenv::currentGL();
        ASSERT_EQ(HySystemInit(gl.display, gl.drawable, gl.context, &c, buffer_), 1);
        graphics_ = true;
        // The model library configured for the screen as start-up does
        // after the graphics system: without it the library knows no
        // texture units and binds no material's texture.
        const NNS_SCREEN_CONFIG screen = {kLayerWidth, kLayerHeight};
        nnConfigureSystemGL(&screen);
        server_ = std::make_unique<SpkSpangleServer>(4096);
        SpkSetDefaultSpangleServer(server_.get());
        frame_ = std::make_unique<nntest::FrameTarget>(kLayerWidth, kLayerHeight);
        ASSERT_TRUE(frame_->ok());
        glScissor(0, 0, kLayerWidth, kLayerHeight);

        savedHooks_ = g_ModeCtrlHooks;
        g_ModeCtrlHooks = ModeCtrlHooksReal;
        CamMgrInit();
        ASSERT_NE(g_CamMgr, nullptr);
        EnvMgrInit();
        ASSERT_NE(g_EnvMgr, nullptr);
        // As at start-up: layer 23 on camera 16, then the mode controller
        // binds 0 to 22 and sizes the game screen.
        HyEnv* ui = g_ModeCtrlHooks.getLayer(ENV_LAYER_UI_EVENT);
        ASSERT_NE(ui, nullptr);
        ui->m_camera = g_CamMgr->GetCamera(16);
        ui->m_screen = g_CamMgr->GetScreen(16);
        ctrl_ = std::make_unique<CModeCtrl>(&tasks_);
        ctrl_->SetEnv();
        setBackColour(0.0f, 0.0f, 0.0f);
    }
    void TearDown() override {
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
        if (heap_) {
            IzHeapSetGlobal(previousHeap_);
            heap_.reset();
        }
    }

    static void setBackColour(float r, float g, float b) {
        KfColorNNGL c;
        c.r = r;
        c.g = g;
        c.b = b;
        c.a = 1.0f;
        HySystemSetBackColorRGBA(&c);
    }
    // The screen cleared to green, as if something was there before.
    void clearScreen() {
        HySetPBufferDeactive();
        glViewport(0, 0, kLayerWidth, kLayerHeight);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Screen pixel in GL coordinates (y upwards).
    Rgb pixel(int x, int y) {
        HySetPBufferDeactive();
        const nntest::Rgba p = frame_->pixel(x, y);
        return {p.r, p.g, p.b};
    }
    // Whether the screen pixel shows the pure blue of the test quads.
    bool blue(int x, int y) {
        const Rgb p = pixel(x, y);
        return p[2] > 200 && p[0] < 40 && p[1] < 40;
    }
    static Rgb texel(HyTextureSurface* s, int x, int y) {
        const HyTextureUnit* unit = s->GetUnit();
        const int w = int(unit->_getWidth()), h = int(unit->_getHeight());
        std::vector<uint8_t> t(size_t(w) * size_t(h) * 4);
        glBindTexture(GL_TEXTURE_2D, s->_getTexName());
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.data());
        const uint8_t* p = &t[(size_t(y) * size_t(w) + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    static unsigned width(HyTextureSurface* s) { return s->GetUnit()->_getWidth(); }
    static unsigned height(HyTextureSurface* s) { return s->GetUnit()->_getHeight(); }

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
};

}  // namespace layerdisplay
