// The mode controller's start-up binding of the render layers: cameras and
// screens by layer, the two scene cameras, the default lights of layers 14
// to 21 and every layer's user uniforms.
#include <gtest/gtest.h>

#include <cmath>

#include "game/app/mode_ctrl.h"
#include "game/app/my_app.h"
#include "game/players/camera/cam_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_light.h"
#include "graphics/hy_screen.h"
#include "graphics/varn/hy_system_varn.h"
#include "model/Math/Math/nnmath.h"
#include "tests/game/app_call_log.h"
#include "tests/game/bank_display_fixture.h"
#include "toolkit/task/ml_task.h"

namespace {

// A started graphics system with the camera set, 25 environments as the
// render layers, and a controller to bind them.
class ModeCtrlEnvTest : public banktest::BankDisplayTestBase {
protected:
    void SetUp() override {
        BankDisplayTestBase::SetUp();
        // A fatal assertion in the base set-up only returns from that function. Without this check
        // the set-up would go on with no graphics system behind it.
        if (HasFatalFailure()) {
            return;
        }
        CamMgrInit();
        savedUniforms = _hySystemGetContext()->userUniformNum;
        // An environment fixes its number of user uniforms when it is constructed, so the count
        // has to be 4 before the layers are made. The old value is kept for TearDown because the
        // context is shared.
        _hySystemGetContext()->userUniformNum = 4;
        for (int i = 0; i < 25; i++) {
            layers[i] = new HyEnv(0);  // no draw entries: the binding needs none
        }
        // The layer hook is a lambda without captures and cannot reach the fixture's members, so
        // the array is passed to it through a static pointer. Numbers outside 0 to 24 give null.
        s_layers = layers;
        g_ModeCtrlHooks = ModeCtrlHooksReal;
        g_ModeCtrlHooks.getLayer = [](int n) { return n >= 0 && n < 25 ? s_layers[n] : nullptr; };
        ctrl = new CModeCtrl(&system);
    }
    void TearDown() override {
        delete ctrl;
        g_ModeCtrlHooks = ModeCtrlHooksReal;
        // The layers still point at cameras and screens of the camera manager, so they are deleted
        // before CamMgrExit.
        for (HyEnv*& env : layers) {
            delete env;
        }
        _hySystemGetContext()->userUniformNum = savedUniforms;
        CamMgrExit();
        BankDisplayTestBase::TearDown();
    }
    MlTaskSystem system;
    CModeCtrl* ctrl = nullptr;
    HyEnv* layers[25] = {};
    uint32_t savedUniforms = 0;
    static HyEnv** s_layers;
};
HyEnv** ModeCtrlEnvTest::s_layers = nullptr;

void _expectVec(const KfVectorNNGL* v, float x, float y, float z) {
    EXPECT_NEAR(v->x, x, 1e-5);
    EXPECT_NEAR(v->y, y, 1e-5);
    EXPECT_NEAR(v->z, z, 1e-5);
}

void _expectColor(HyLight* light, float c) {
    KfColorNNGL color;
    light->GetColor(&color);
    EXPECT_NEAR(color.r, c, 1e-5);
    EXPECT_NEAR(color.g, c, 1e-5);
    EXPECT_NEAR(color.b, c, 1e-5);
    EXPECT_NEAR(color.a, 1.0f, 1e-5);
}

TEST_F(ModeCtrlEnvTest, BindsLayersToCamerasSetsTheSceneCamerasLightsAndUniforms) {
    ctrl->SetEnv();
    // The index is the layer. Layers 0 to 6 take the camera of their own number, but 7 to 9 take
    // 11 to 13 and 10 to 13 take 7 to 10. Layer 14 has camera 14 to itself, and 15 to 22 share
    // camera 15.
    const int cameraOf[23] = {0, 1, 2, 3, 4, 5, 6, 11, 12, 13, 7, 8, 9, 10, 14, 15, 15, 15, 15, 15, 15, 15, 15};
    for (int l = 0; l < 23; l++) {
        EXPECT_EQ(layers[l]->m_camera, g_CamMgr->GetCamera(cameraOf[l])) << l;
        EXPECT_EQ(layers[l]->m_screen, g_CamMgr->GetScreen(cameraOf[l])) << l;
    }
    EXPECT_EQ(layers[23]->m_camera, nullptr) << "layer 23 is bound at start-up, 24 keeps its own";
    EXPECT_EQ(layers[24]->m_camera, nullptr);

    for (int c : {14, 15}) {
        HyCamera* cam = g_CamMgr->GetCamera(c);
        _expectVec(cam->GetPosition(), 0, 0, 200);
        _expectVec(cam->GetTarget(), 0, 0, 0);
        _expectVec(cam->GetUpVector(), 0, 1, 0);
        EXPECT_EQ(cam->GetNNFovy(), 0x1FFF);
        EXPECT_EQ(cam->GetRoll(), 0);
    }

    HyLightPack* pack = layers[14]->GetBaseLightPack();
    ASSERT_NE(pack->ambient, nullptr);
    ASSERT_NE(pack->lights[0], nullptr);
    _expectColor(pack->ambient, 0.7f);
    _expectColor(pack->lights[0], 0.3f);
    KfVectorNNGL dir;
    pack->lights[0]->GetVector(&dir);
    // Three equal components of a vector of length 1 are each 1 / sqrt(3), about 0.577.
    const float third = 1.0f / std::sqrt(3.0f);
    _expectVec(&dir, third, third, third);

    HyLight* ambient = layers[15]->GetBaseLightPack()->ambient;
    HyLight* parallel = layers[15]->GetBaseLightPack()->lights[0];
    ASSERT_NE(ambient, nullptr);
    ASSERT_NE(parallel, nullptr);
    // Layer 14 has an ambient light of its own, so changing it leaves the shared one of layers 15
    // to 21 as it was.
    EXPECT_NE(ambient, pack->ambient);
    for (int l = 15; l <= 21; l++) {
        EXPECT_EQ(layers[l]->GetBaseLightPack()->ambient, ambient) << "layers 15 to 21 share their lights";
        EXPECT_EQ(layers[l]->GetBaseLightPack()->lights[0], parallel);
    }
    _expectColor(ambient, 0.7f);
    _expectColor(parallel, 1.0f);
    parallel->GetVector(&dir);
    // An angle counts 0x10000 steps to a turn, so 0xD700 is about 302.3 degrees. Its cosine is
    // 0.535 and its sine -0.845, which the minus sign turns into a positive z.
    _expectVec(&dir, 0.0f, nnCos(0xD700), -nnSin(0xD700));
    // The plain numbers are checked as well, because an error in nnCos or nnSin could otherwise
    // appear on both sides and cancel out.
    EXPECT_NEAR(dir.y, 0.535f, 1e-3);
    EXPECT_NEAR(dir.z, 0.845f, 1e-3);
    // These layers lie just outside 14 to 21 and must come out of SetEnv without an ambient light.
    for (int l : {13, 22, 23}) {
        EXPECT_EQ(layers[l]->GetBaseLightPack()->ambient, nullptr) << l;
    }

    for (int l = 0; l < 25; l++) {
        SCOPED_TRACE(l);
        const HyUserUniform* u = layers[l]->GetUserUniformTable();
        ASSERT_EQ(layers[l]->GetUserUniformCount(), 4);
        // The fourth uniform carries the size of the layer's screen, and a layer without a screen
        // gets 640 by 480.
        const float w = layers[l]->m_screen ? layers[l]->m_screen->GetWidth() : 640.0f;
        const float h = layers[l]->m_screen ? layers[l]->m_screen->GetHeight() : 480.0f;
        const float want[4][4] = {{0, 1, 0, 0}, {1, 1, 1, 1}, {1, 1, 1, 4}, {w, h, 0, 0}};
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(u[i].kind, 0);
            for (int k = 0; k < 4; k++) {
                EXPECT_FLOAT_EQ(u[i].v[k], want[i][k]) << "uniform " << i;
            }
        }
    }
}

TEST_F(ModeCtrlEnvTest, ALayerWithFewerUniformsGetsOnlyThoseItHas) {
    delete layers[3];
    // Only the new layer 3 is built while the count is 2. The context is back at 4 before SetEnv
    // runs, so the binding has to go by the layer's own count and not by the context's.
    _hySystemGetContext()->userUniformNum = 2;
    layers[3] = new HyEnv(0);
    _hySystemGetContext()->userUniformNum = 4;
    // SetEnv should write 0 here. The 9 makes sure that the 0 read afterwards was written and not
    // simply left from construction.
    layers[3]->GetUserUniformTable()[0].v[3] = 9.0f;
    ctrl->SetEnv();
    ASSERT_EQ(layers[3]->GetUserUniformCount(), 2);
    EXPECT_FLOAT_EQ(layers[3]->GetUserUniformTable()[0].v[3], 0.0f);
    EXPECT_FLOAT_EQ(layers[3]->GetUserUniformTable()[1].v[0], 1.0f);
}

TEST_F(ModeCtrlEnvTest, StartUpGivesTheInterfaceLayerCameraAndScreenSixteen) {
    apptest::CallLog log;
    // Naming the call here lets the real function run, since the checks look at what it did to
    // layer 23.
    log.run = {"BindInterfaceLayer"};
    InitVizuza(0);
    EXPECT_EQ(layers[23]->m_camera, g_CamMgr->GetCamera(16));
    EXPECT_EQ(layers[23]->m_screen, g_CamMgr->GetScreen(16));
    for (int l = 0; l < 23; l++) {
        EXPECT_EQ(layers[l]->m_camera, nullptr) << "only the interface layer: " << l;
    }
    // SetEnv comes after the start-up binding, so it must pass over layer 23 to keep camera 16
    // there.
    ctrl->SetEnv();
    EXPECT_EQ(layers[23]->m_camera, g_CamMgr->GetCamera(16)) << "the mode controller leaves it";
}

}  // namespace
