// The attract scene as the game's own start-up brings it up on the generated
// data tree: the advertise screen makes the in-game managers, the sub-weapon
// manager among them. A sub-weapon thrown into that scene before the camera,
// over a stretch of ground, draws its model (object 2 of bank 62) and its
// drop shadow (object 0, lying on the ground) in layer 5. The screen is read
// back as it stands once layer 5 has been pasted over it, before the later
// layers (the attract movie, the interface) draw over the scene.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/app/app_call.h"
#include "game/app/mode_ctrl.h"
#include "game/app/my_app.h"
#include "game/players/bg_colli_mgr.h"
#include "game/players/sub_weapon.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "model/Math/Math/nnmath.h"
#include "tests/common/raster_cut.h"
#include "tests/common/test_env.h"
#include "tests/play/play_harness.h"
#include "tools/make_fs/photo.h"
#include "varenholt/jvs/vh_jvs.h"

namespace {

// Frames of the advertise screen before the throw, and after it the frame
// photographed (the weapon has fallen a little and turned).
constexpr int kThrowAt = 20;
constexpr int kShotAfter = 2;
constexpr float kAhead = 20.0f;  // the weapon's distance before the camera
constexpr float kDrop = 4.0f;    // the ground's depth below it

// Where a part must show: the screen pixel of its place, and the colour of
// the first pixel within kNear of it that the throw changed (0: none).
struct Pixel {
    int x = -1, y = -1;  // rows from the top
    uint32_t shown = 0;
};
// A turning model may stand nearly edge-on: its place is looked for this
// many pixels around.
constexpr int kNear = 3;

int red(uint32_t c) { return int(c >> 16); }
int green(uint32_t c) { return int(c >> 8 & 0xFF); }
int blue(uint32_t c) { return int(c & 0xFF); }

class AttractThrow : public AppCallRecorder {
public:
    explicit AttractThrow(std::string photo) : photo_(std::move(photo)) {}

    bool Call(const char* name) override {
        if (std::strcmp(name, "RavurApplication::Initialize") == 0) {
            IzErrorSetOutputMode(IZ_ERROR_OUTPUT_CALLBACK);
            IzErrorSetOutputCallback(playrun::CollectLog);
            rastercut::Set(true);
        }
        // The ground lies under the weapon while the frame's tasks run (a
        // one-quad mesh lasts one frame).
        if (std::strcmp(name, "MlTaskSystem::ExecMain") == 0 && weapon() != nullptr) {
            lay();
        }
        const bool readBack = frame_ == beforeFrame() || frame_ == shotFrame();
        if (std::strcmp(name, "CEnvMgr::RenderEnv") == 0 && g_EnvMgr && readBack) {
            renderReadingTheScene();
            return false;
        }
        // The boot's counted screens (power-on, the warning, the logo) take
        // their frames without waiting out the wall clock.
        if (std::strcmp(name, "CFrameRateMgr::Exec") == 0) {
            playrun::idlewait::SkipIdleWaitOutsideMovies();
        }
        if (std::strcmp(name, "glXSwapBuffers") == 0) {
            endFrame();
        }
        return true;
    }

    bool thrown = false;
    bool photographed = false;
    int shadowOn = 0;
    float shadowStrength = 0;
    Pixel model, shadow;
    std::string cameraText;

private:
    static CSubWeapon* weapon() { return pSubWeaponMgr ? pSubWeaponMgr->slots[0] : nullptr; }
    // The frames read back, by the advertise frames done before them: the
    // last before the throw, and one kShotAfter frames after it.
    static int beforeFrame() { return kThrowAt - 1; }
    static int shotFrame() { return kThrowAt + kShotAfter; }

    void endFrame() {
        if (ModeCtrl == nullptr || ModeCtrl->m_CurrentMode != MODE_ADVERTISE) {
            if (frame_ > 0 && myapp) {
                myapp->_bQuit = 1;  // the advertise screen ended before the photograph
            }
            return;
        }
        frame_++;
        if (frame_ == kThrowAt) {
            throwOne();
        }
        // Only the two frames read back are rasterised.
        rastercut::Set(frame_ != beforeFrame() && frame_ != shotFrame());
        if (photographed && myapp) {
            myapp->_bQuit = 1;
        }
    }

    // A weapon at rest kAhead units before layer 5's camera, on its line of
    // sight (from the camera's view matrix): thrown straight, it falls under
    // gravity alone.
    void throwOne() {
        HyEnv* main = g_EnvMgr ? g_EnvMgr->GetEnv(ENV_LAYER_MAIN) : nullptr;
        if (pSubWeaponMgr == nullptr || main == nullptr || main->m_camera == nullptr) {
            return;
        }
        KfMatrixNNGL view;
        main->m_camera->GetMatrix(&view);
        const float* m = view.m;  // element (row r, column k) at m[k * 4 + r]
        float eye[3], ahead[3];
        for (int i = 0; i < 3; i++) {
            eye[i] = -(m[i * 4] * m[12] + m[i * 4 + 1] * m[13] + m[i * 4 + 2] * m[14]);
            ahead[i] = -m[i * 4 + 2];
        }
        KfVectorNNGL at = KfVectorPoint(eye[0] + ahead[0] * kAhead, eye[1] + ahead[1] * kAhead,
                                        eye[2] + ahead[2] * kAhead);
        KfVectorNNGL still = KfVectorPoint(0.0f, 0.0f, 0.0f);
        char text[160];
        std::snprintf(text, sizeof(text), "camera at %g %g %g looking along %g %g %g", eye[0], eye[1], eye[2],
                      ahead[0], ahead[1], ahead[2]);
        cameraText = text;
        // The stage script enables throwing in play; the attract scene's
        // manager starts with it disabled.
        pSubWeaponMgr->disabled = 0;
        thrown = SWMgr_CreateSubWeapon(0, &at, &still, 1) == 1;
    }

    // A level square of ground kDrop below the weapon, 40 units a side.
    void lay() {
        const KfVectorNNGL& p = weapon()->pos;
        KfMatrixNNGL m;
        KfUnitMatrix(&m);
        const KfVectorNNGL ground = KfVectorPoint(p.x, p.y - kDrop, p.z);
        KfSetMatrixTranslation(&m, &ground);
        IzVectorXYZ corners[4] = {{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20}};
        QuadCollisionAdd(&m, corners, eMATBG(0), nullptr);
    }

    // The frame's layers in the program's order, the screen read back once
    // layer 5 is pasted over it.
    void renderReadingTheScene() {
        for (int n = 0; n <= ENV_LAYER_MAIN; n++) {
            g_EnvMgr->RenderEnv(n);
        }
        const int w = myapp->_width, h = myapp->_height;
        const std::vector<uint8_t> rgb = photo::ReadBack(w, h);
        for (int n = ENV_LAYER_MAIN + 1; n < ENV_LAYER_NUM; n++) {
            g_EnvMgr->RenderEnv(n);
        }
        if (frame_ == beforeFrame()) {
            before_ = rgb;
            return;
        }
        CSubWeapon* sw = weapon();
        if (sw == nullptr || before_.empty()) {
            return;
        }
        photographed = true;
        photo::Save(photo_, w, h, rgb);
        shadowOn = sw->shadowOn;
        shadowStrength = sw->shadowStrength;
        model = project(sw->pos, w, h);
        shadow = project(sw->shadowPos, w, h);
        auto read = [&](const std::vector<uint8_t>& pixels, int x, int y) {
            return photo::PixelAt(pixels, w, h, x, y);
        };
        for (Pixel* p : {&model, &shadow}) {
            for (int y = p->y - kNear; y <= p->y + kNear && p->shown == 0; y++) {
                for (int x = p->x - kNear; x <= p->x + kNear && p->shown == 0; x++) {
                    if (x >= 0 && x < w && y >= 0 && y < h && read(rgb, x, y) != read(before_, x, y)) {
                        p->shown = read(rgb, x, y);
                    }
                }
            }
        }
    }

    // The screen pixel of a world point through layer 5's camera.
    static Pixel project(const KfVectorNNGL& point, int w, int h) {
        Pixel p;
        HyCamera* c = g_EnvMgr->GetEnv(ENV_LAYER_MAIN)->m_camera;
        KfMatrixNNGL view;
        c->GetMatrix(&view);
        NNS_MTX44 projection;
        nnMakePerspectiveMatrix(&projection, c->GetNNFovy(), c->GetNNAspect(), c->GetNNZNear(), c->GetNNZFar());
        const float world[4] = {point.x, point.y, point.z, 1.0f};
        float eye[4], clip[4];
        for (int r = 0; r < 4; r++) {
            eye[r] = 0;
            for (int k = 0; k < 4; k++) {
                eye[r] += view.m[k * 4 + r] * world[k];
            }
        }
        for (int r = 0; r < 4; r++) {
            clip[r] = 0;
            for (int k = 0; k < 4; k++) {
                clip[r] += projection.m[k * 4 + r] * eye[k];
            }
        }
        if (clip[3] <= 0.0f) {
            return p;
        }
        p.x = int(std::lround((clip[0] / clip[3] * 0.5f + 0.5f) * float(w)));
        p.y = int(std::lround((0.5f - clip[1] / clip[3] * 0.5f) * float(h)));
        return p;
    }

    std::string photo_;
    int frame_ = 0;  // frames of the advertise screen
    std::vector<uint8_t> before_;
};

TEST(AttractScene, AThrownSubWeaponDrawsItsModelAndItsShadowOnTheGround) {
    testenv::TempDir root;
    ASSERT_EQ(playrun::WriteRunTree(root.path()), "");
    VhJvsChain board(1);
    AttractThrow run(std::filesystem::absolute("attract-sub-weapon.ppm").string());
    playrun::idlewait::Install();
    EXPECT_EQ(playrun::RunGame(root.path(), board, run), 0);
    playrun::idlewait::Remove();
    rastercut::Set(false);  // the program's later cases draw without the cut
    std::printf("%s; model at %d,%d shows %06X; shadow (%d, strength %g) at %d,%d shows %06X\n",
                run.cameraText.c_str(), run.model.x, run.model.y, run.model.shown, run.shadowOn, run.shadowStrength,
                run.shadow.x, run.shadow.y, run.shadow.shown);
    ASSERT_TRUE(run.thrown) << playrun::GameLog();
    ASSERT_TRUE(run.photographed);
    EXPECT_EQ(run.shadowOn, 1) << "the ground lies within the shadow's reach";
    EXPECT_NEAR(run.shadowStrength, (30.0f - kDrop) / 30.0f, 0.05f);
    // The model's yellow (object 2) at its place; the shadow's red (object
    // 0), blended by its strength over the black scene, on the ground below.
    const uint32_t m = run.model.shown, sh = run.shadow.shown;
    EXPECT_TRUE(red(m) > 200 && green(m) > 150 && blue(m) < 100) << std::hex << m;
    EXPECT_TRUE(red(sh) > green(sh) + 64 && std::abs(green(sh) - blue(sh)) <= 8) << std::hex << sh;
    EXPECT_GT(run.shadow.y, run.model.y + 20) << "the shadow lies below the weapon";
}

}  // namespace
