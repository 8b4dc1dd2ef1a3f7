// The reflection manager without a display: the mirrored cameras against
// positions worked out here, the layer rectangles by plane kind, starting,
// changing and asking planes, and the release of layers and lights.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/camera/cam_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/reflect_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_light.h"
#include "graphics/hy_screen.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "tests/game/cam_fixture.h"

namespace {

using camtest::v3;

// The normal is stored as given, at any length; making it a unit vector is left to the manager,
// and several tests rely on that.
ReflectPlane plane(KfVectorNNGL point, KfVectorNNGL normal) {
    ReflectPlane p;
    p.point = point;
    p.normal = normal;
    return p;
}

void expectVec(const KfVectorNNGL& got, float x, float y, float z, const char* what) {
    EXPECT_NEAR(got.x, x, 1e-4f) << what;
    EXPECT_NEAR(got.y, y, 1e-4f) << what;
    EXPECT_NEAR(got.z, z, 1e-4f) << what;
}

// Each test gets a real environment, camera control, light and reflection manager but no display,
// so results are read from cameras, screens, light packs and the manager's work array. The fixture
// owns the three managers through raw pointers and deletes them in TearDown.
class ReflectMgrTest : public camtest::CamTest {
protected:
    void SetUp() override {
        camtest::CamTest::SetUp();
        // The block is counted in 32-bit words: 16 MiB / 4 = 4194304 words, plus 16 spare ones, so
        // the size given to the heap ends inside the block.
        kitBlock_.assign(kKitHeapBytes / 4 + 16, 0);
        _spkHeapSystemInit();
        kitHeap_ = std::make_unique<SpkHeap>(kitBlock_.data(), kKitHeapBytes, 32);
        // The heap becomes the global one before the environment manager starts, and TearDown
        // resets it after that manager has gone.
        _spkHeapSetGlobal(kitHeap_.get());
        EnvMgrInit();
        ASSERT_NE(g_EnvMgr, nullptr);
        // Layers 0 to 5 get their cameras and screens; 6 and up have none.
        for (int n = 0; n <= ENV_LAYER_MAIN; n++) {
            // The layer and the camera manager share these objects, so a camera moved through one
            // is seen moved through the other.
            g_EnvMgr->GetEnv(n)->m_camera = g_CamMgr->GetCamera(n);
            g_EnvMgr->GetEnv(n)->m_screen = g_CamMgr->GetScreen(n);
        }
        camCtrl_ = new_CamCtrlMgr(root_);
        ASSERT_NE(camCtrl_, nullptr);
        light_ = new_LightMgr(root_);
        ASSERT_NE(light_, nullptr);
        mgr_ = new_ReflectMgr(root_);
        ASSERT_NE(mgr_, nullptr);
        ASSERT_EQ(pReflectMgr, mgr_);
    }
    void TearDown() override {
        // The reflection manager goes first because its destructor clears lights in the layers,
        // which needs the environment manager still there. A test that has already deleted it sets
        // mgr_ to null, and the delete then does nothing.
        delete mgr_;
        EXPECT_EQ(pReflectMgr, nullptr);
        delete light_;
        delete camCtrl_;
        EnvMgrExit();
        _spkHeapSystemFinish();
        kitHeap_.reset();
        camtest::CamTest::TearDown();
    }
    // Moves the main camera and leaves its field of view and clip distances alone. A mirror camera
    // follows at the next call of Main.
    void placeMain(KfVectorNNGL p, KfVectorNNGL t, KfVectorNNGL u) {
        HyCamera* c = camera(REFLECT_MAIN_CAMERA);
        c->SetPosition(&p);
        c->SetTarget(&t);
        c->SetUpVector(&u);
    }
    HyLightPack* pack(int layer) { return g_EnvMgr->GetEnv(layer)->GetCurrentLightPack(); }
    // Left and top are checked to be 0, which is what allows right and bottom to be returned as
    // width and height.
    void screenSize(int layer, float* w, float* h) {
        float l, t, r, b;
        g_EnvMgr->GetEnv(layer)->m_screen->GetRect(&l, &t, &r, &b);
        EXPECT_EQ(l, 0.0f);
        EXPECT_EQ(t, 0.0f);
        *w = r;
        *h = b;
    }

    CCamCtrlMgr* camCtrl_ = nullptr;
    CLightMgr* light_ = nullptr;
    CReflectMgr* mgr_ = nullptr;
    static constexpr unsigned kKitHeapBytes = 16u << 20;
    std::vector<uint32_t> kitBlock_;
    std::unique_ptr<SpkHeap> kitHeap_;
};

// The mirror image of v in the plane through q with unit normal n.
KfVectorNNGL mirrored(KfVectorNNGL v, KfVectorNNGL q, KfVectorNNGL n) {
    // d is the signed distance from the plane, and going back twice that distance along n lands on
    // the mirror image. With v = (0, 10, 0), the plane y = 0 and n = (0, 1, 0), d is 10 and the
    // result is (0, -10, 0). A normal that is not of unit length would give a wrong distance.
    const float d = (v.x - q.x) * n.x + (v.y - q.y) * n.y + (v.z - q.z) * n.z;
    return v3(v.x - 2 * d * n.x, v.y - 2 * d * n.y, v.z - 2 * d * n.z);
}

TEST_F(ReflectMgrTest, NewManagerHasThreeInactivePlanesAndTheLatestOneIsGlobal) {
    for (const CReflectMgr::REFLECT_WORK& w : mgr_->work) EXPECT_EQ(w.active, 0);
    // The newest manager takes over the global pointer. Deleting it leaves the pointer null and
    // does not bring the earlier manager back.
    CReflectMgr* second = new_ReflectMgr(root_);
    EXPECT_EQ(pReflectMgr, second);
    delete second;
    EXPECT_EQ(pReflectMgr, nullptr);
    // Puts the fixture's manager back as the global one before TearDown.
    pReflectMgr = mgr_;
}

TEST_F(ReflectMgrTest, PlaneMirrorCameraOfTheMainCamera) {
    // The eye is 10 above the plane y = 0 and must come out 10 below it; the target lies in the
    // plane and stays where it is, and the up vector turns over.
    placeMain(v3(0, 10, 0), v3(0, 0, 5), v3(0, 1, 0));
    HyCamera* main = camera(REFLECT_MAIN_CAMERA);
    // Field of view and clip distances are not mirrored: they must arrive unchanged in the mirror
    // camera.
    main->SetNNFovy(5000);
    main->SetNNZNear(2.0f);
    main->SetNNZFar(3000.0f);
    // An unnormalised normal: the start makes it a unit one.
    ReflectPlane p = plane(v3(0, 0, 0), v3(0, 2, 0));
    // The arguments after the plane are the slot, the layer, the camera, the kind and the mask.
    // Starting sets the plane up, and Main then places the camera.
    ASSERT_EQ(mgr_->StartReflect(&p, 0, 1, 1, 1, REFLECT_MASK_PLAYER), 1);
    mgr_->Main();
    HyCamera* c = camera(1);
    expectVec(*c->GetPosition(), 0, -10, 0, "position");
    expectVec(*c->GetTarget(), 0, 0, 5, "target");
    expectVec(*c->GetUpVector(), 0, -1, 0, "up");
    EXPECT_EQ(c->GetNNFovy(), 5000);
    EXPECT_EQ(c->GetNNZNear(), 2.0f);
    EXPECT_EQ(c->GetNNZFar(), 3000.0f);

    // A tilted plane off the origin, and the camera keeps following.
    const KfVectorNNGL q = v3(1, 2, 3);
    const float s = 1.0f / std::sqrt(3.0f);
    const KfVectorNNGL n = v3(s, s, s);
    ReflectPlane tilted = plane(q, v3(1, 1, 1));
    // The new normal is again not of unit length, and the expected values use the unit one, so
    // ChangeReflectParam has to normalise as well.
    ASSERT_EQ(mgr_->ChangeReflectParam(&tilted, 0), 1);
    placeMain(v3(7, -4, 20), v3(-3, 1, 2), v3(0, 1, 0));
    mgr_->Main();
    // The eye is (6, -6, 17) from q, which gives d = 17 / sqrt(3). Each coordinate therefore drops
    // by 2 x 17 / 3 = 11.333, to about (-4.333, -15.333, 8.667).
    const KfVectorNNGL ep = mirrored(v3(7, -4, 20), q, n);
    const KfVectorNNGL et = mirrored(v3(-3, 1, 2), q, n);
    // The up vector is a direction, so it is mirrored in a parallel plane through the origin;
    // using q would add the plane's offset to it.
    const KfVectorNNGL eu = mirrored(v3(0, 1, 0), v3(0, 0, 0), n);
    expectVec(*c->GetPosition(), ep.x, ep.y, ep.z, "tilted position");
    expectVec(*c->GetTarget(), et.x, et.y, et.z, "tilted target");
    expectVec(*c->GetUpVector(), eu.x, eu.y, eu.z, "tilted up");
}

TEST_F(ReflectMgrTest, TubeMirrorTurnsTowardsTheCamera) {
    // The line along z through (0, 1, 0); the camera 4 units off it in x.
    ReflectPlane line = plane(v3(0, 1, 0), v3(0, 0, 5));
    ASSERT_EQ(mgr_->StartReflect(&line, 2, 4, 4, 3, REFLECT_MASK_BACKGROUND), 1);
    const struct {
        KfVectorNNGL eye;
        KfVectorNNGL normal;
    } cases[] = {
        {v3(4, 1, 2), v3(1, 0, 0)},
        {v3(0, -5, 8), v3(0, -1, 0)},
        {v3(3, 5, -1), v3(0.6f, 0.8f, 0)},
    };
    for (const auto& k : cases) {
        placeMain(k.eye, v3(0, 1, 20), v3(0, 1, 0));
        mgr_->Main();
        // The mirror plane stands 3 units from the line on the camera's side. In the first case it
        // is x = 3, so the eye (4, 1, 2) goes to (2, 1, 2).
        const KfVectorNNGL q = v3(3 * k.normal.x, 1 + 3 * k.normal.y, 3 * k.normal.z);
        const KfVectorNNGL ep = mirrored(k.eye, q, k.normal);
        const KfVectorNNGL et = mirrored(v3(0, 1, 20), q, k.normal);
        const KfVectorNNGL eu = mirrored(v3(0, 1, 0), v3(0, 0, 0), k.normal);
        expectVec(mgr_->work[2].derivedNormal, k.normal.x, k.normal.y, k.normal.z, "derived normal");
        expectVec(*camera(4)->GetPosition(), ep.x, ep.y, ep.z, "position");
        expectVec(*camera(4)->GetTarget(), et.x, et.y, et.z, "target");
        expectVec(*camera(4)->GetUpVector(), eu.x, eu.y, eu.z, "up");
        int layer = -1, mask = -1;
        ReflectPlane out;
        // The caller gets the derived normal together with the line's original point, not the
        // point 3 units out where the mirror plane stands.
        ASSERT_EQ(mgr_->IsReflect(2, &layer, &mask, &out), 1);
        EXPECT_EQ(layer, 4);
        EXPECT_EQ(mask, int(REFLECT_MASK_BACKGROUND));
        expectVec(out.normal, k.normal.x, k.normal.y, k.normal.z, "reported normal");
        expectVec(out.point, 0, 1, 0, "reported point");
    }
}

TEST_F(ReflectMgrTest, CopyKindFollowsTheMainCameraEveryFrame) {
    ReflectPlane p = plane(v3(0, 0, 0), v3(0, 1, 0));
    // Kind 4 copies the main camera without mirroring. A mirrored camera would show at once, as
    // the first eye would come out at y = -10.
    ASSERT_EQ(mgr_->StartReflect(&p, 1, 3, 3, 4, 0), 1);
    const KfVectorNNGL eyes[] = {v3(0, 10, 0), v3(5, -3, 12), v3(-8, 2, -6)};
    for (const KfVectorNNGL& e : eyes) {
        placeMain(e, v3(1, 2, 3), v3(0, 1, 0));
        mgr_->Main();
        expectVec(*camera(3)->GetPosition(), e.x, e.y, e.z, "position");
        expectVec(*camera(3)->GetTarget(), 1, 2, 3, "target");
        expectVec(*camera(3)->GetUpVector(), 0, 1, 0, "up");
    }
}

TEST_F(ReflectMgrTest, LayerRectangleAndCameraAspectByKind) {
    const struct {
        int kind;
        float w, h;
    } cases[] = {{0, 80, 60}, {1, 128, 128}, {2, 512, 512}, {3, 1024, 1024}, {4, 1024, 1024}, {5, 1024, 1024}};
    for (const auto& k : cases) {
        // The aspect is reset before each start, so the 4:3 value checked below must come from
        // that start. It stays 4:3 even where the texture is square.
        camera(0)->SetNNAspect(1.0f);
        ReflectPlane p = plane(v3(0, 0, 0), v3(0, 1, 0));
        EXPECT_EQ(mgr_->StartReflect(&p, 0, 0, 0, k.kind, 0), 1) << k.kind;
        float w = 0, h = 0;
        screenSize(0, &w, &h);
        EXPECT_EQ(w, k.w) << k.kind;
        EXPECT_EQ(h, k.h) << k.kind;
        float cx = 0, cy = 0;
        g_EnvMgr->GetEnv(0)->m_screen->GetCenter(&cx, &cy);
        EXPECT_EQ(cx, k.w / 2) << k.kind;
        EXPECT_EQ(cy, k.h / 2) << k.kind;
        EXPECT_FLOAT_EQ(camera(0)->GetNNAspect(), 640.0f / 480.0f) << k.kind;
    }
    // Kind 0 follows layer 5's screen.
    g_EnvMgr->GetEnv(ENV_LAYER_MAIN)->m_screen->SetRect(0, 0, 300, 170);
    ReflectPlane p = plane(v3(0, 0, 0), v3(0, 1, 0));
    EXPECT_EQ(mgr_->StartReflect(&p, 0, 1, 1, 0, 0), 1);
    float w = 0, h = 0;
    screenSize(1, &w, &h);
    // Kind 0 takes an eighth of the main layer's size and drops the fraction: 300 / 8 = 37.5 gives
    // 37 and 170 / 8 = 21.25 gives 21. The 80 by 60 above is 640 by 480 divided the same way.
    EXPECT_EQ(w, 37.0f);
    EXPECT_EQ(h, 21.0f);
    // An unknown kind makes no texture.
    mgr_->work[0].kind = 6;
    EXPECT_EQ(mgr_->CreateReflectTex(0), 0);
}

TEST_F(ReflectMgrTest, StartRefusalsAndFailures) {
    ReflectPlane p = plane(v3(0, 0, 0), v3(0, 1, 0));
    CReflectMgr::REFLECT_WORK before[REFLECT_PLANE_NUM];
    // Slots run from 0 to 2. A slot outside that range or a null plane must be refused before
    // anything is written, so the whole work array is compared byte by byte.
    std::memcpy(static_cast<void*>(before), mgr_->work, sizeof(before));
    EXPECT_EQ(mgr_->StartReflect(&p, 3, 1, 1, 1, 0), 0);
    EXPECT_EQ(mgr_->StartReflect(&p, -1, 1, 1, 1, 0), 0);
    EXPECT_EQ(mgr_->StartReflect(nullptr, 0, 1, 1, 1, 0), 0);
    EXPECT_EQ(std::memcmp(before, mgr_->work, sizeof(before)), 0);

    // Layer 7 has no screen here: the plane does not stay active.
    EXPECT_EQ(mgr_->StartReflect(&p, 0, 7, 1, 1, 0), 0);
    EXPECT_EQ(mgr_->work[0].active, 0);
    EXPECT_EQ(mgr_->IsReflect(0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(mgr_->StartReflect(&p, 0, 30, 1, 1, 0), 0);
    EXPECT_EQ(mgr_->work[0].active, 0);

    // Camera 18 does not exist: refused after the layer was sized.
    EXPECT_EQ(mgr_->StartReflect(&p, 1, 2, 18, 2, 0), 0);
    float w = 0, h = 0;
    screenSize(2, &w, &h);
    EXPECT_EQ(w, 512.0f);
    EXPECT_EQ(h, 512.0f);
    // Main stops at a missing camera without touching others.
    const KfVectorNNGL before2 = *camera(2)->GetPosition();
    mgr_->Main();
    expectVec(*camera(2)->GetPosition(), before2.x, before2.y, before2.z, "camera 2");

    // A negative layer is the current environment.
    g_EnvMgr->SetEnv(3);
    EXPECT_EQ(mgr_->StartReflect(&p, 2, -1, 3, 1, 0), 1);
    screenSize(3, &w, &h);
    EXPECT_EQ(w, 128.0f);
}

TEST_F(ReflectMgrTest, RestartReleasesTheOldLayerAndLightsTheNewOne) {
    KfVectorNNGL down = v3(0, -1, 0);
    ASSERT_EQ(light_->SetParallelLight(4, 0, 1, 0, 0, &down, 1, 0, -1, -1), 1);
    HyLight* sceneLight = light_->GetpLight(4, 0);
    ASSERT_NE(sceneLight, nullptr);
    // Setting a light in the light manager does not put it into a layer's pack; starting a plane
    // on that layer does.
    EXPECT_EQ(pack(1)->lights[0], nullptr);

    ReflectPlane p = plane(v3(0, 0, 0), v3(0, 1, 0));
    ASSERT_EQ(mgr_->StartReflect(&p, 1, 1, 1, 1, 0), 1);
    EXPECT_EQ(pack(1)->lights[0], sceneLight);
    // Restarting slot 1 on another layer clears layer 1 and then lights layer 4 with the same
    // light object, so clearing a pack must not destroy the light.
    ASSERT_EQ(mgr_->StartReflect(&p, 1, 4, 4, 1, 0), 1);
    EXPECT_EQ(pack(1)->lights[0], nullptr) << "the first layer's lights are cleared";
    EXPECT_EQ(pack(4)->lights[0], sceneLight);
    EXPECT_EQ(mgr_->work[1].layer, 4);
    EXPECT_EQ(mgr_->work[1].active, 1);
}

TEST_F(ReflectMgrTest, IsReflectAndChangeReflectParam) {
    // The marker values 77 and 9 show that IsReflect leaves its outputs alone when it returns 0.
    int layer = 77, mask = 77;
    ReflectPlane out = plane(v3(9, 9, 9), v3(9, 9, 9));
    for (int n = 0; n < REFLECT_PLANE_NUM; n++) EXPECT_EQ(mgr_->IsReflect(n, &layer, &mask, &out), 0) << n;
    EXPECT_EQ(mgr_->IsReflect(3, &layer, &mask, &out), 0);
    EXPECT_EQ(layer, 77);
    EXPECT_EQ(mask, 77);
    expectVec(out.point, 9, 9, 9, "untouched point");

    ReflectPlane changed = plane(v3(1, 2, 3), v3(0, 0, 3));
    // Parameters can be changed only on a started plane: slot 0 is still inactive here, and slot 5
    // does not exist.
    EXPECT_EQ(mgr_->ChangeReflectParam(&changed, 0), 0);
    EXPECT_EQ(mgr_->ChangeReflectParam(&changed, 5), 0);

    ReflectPlane p = plane(v3(0, 0, 0), v3(0, 1, 0));
    ASSERT_EQ(mgr_->StartReflect(&p, 0, 2, 2, 1, REFLECT_MASK_ENEMY | REFLECT_MASK_EFFECT), 1);
    ASSERT_EQ(mgr_->ChangeReflectParam(&changed, 0), 1);
    ASSERT_EQ(mgr_->IsReflect(0, &layer, &mask, &out), 1);
    EXPECT_EQ(layer, 2);
    // The two mask bits are 4 and 8, and they come back combined exactly as they were passed in.
    EXPECT_EQ(mask, 12);
    expectVec(out.point, 1, 2, 3, "point");
    expectVec(out.normal, 0, 0, 1, "normalised normal");
    // Null outputs are allowed.
    EXPECT_EQ(mgr_->IsReflect(0, nullptr, nullptr, nullptr), 1);
    // A plane that stopped following is not reported.
    mgr_->work[0].follow = 0;
    EXPECT_EQ(mgr_->IsReflect(0, &layer, nullptr, nullptr), 0);
}

TEST_F(ReflectMgrTest, DestructorReleasesEveryActivePlane) {
    KfVectorNNGL down = v3(0, -1, 0);
    ASSERT_EQ(light_->SetParallelLight(4, 0, 1, 0, 0, &down, 1, 0, -1, -1), 1);
    ReflectPlane p = plane(v3(0, 0, 0), v3(0, 1, 0));
    ASSERT_EQ(mgr_->StartReflect(&p, 0, 1, 1, 1, 0), 1);
    // Slots 0 and 2 are used and slot 1 stays inactive, so the destructor has to go past a gap to
    // reach the last plane.
    ASSERT_EQ(mgr_->StartReflect(&p, 2, 3, 3, 1, 0), 1);
    // Layer 4 is lit by someone else and is not a plane's: it keeps its lights.
    light_->SetGameLightToEnv(4, 4);
    ASSERT_NE(pack(1)->lights[0], nullptr);
    ASSERT_NE(pack(3)->lights[0], nullptr);
    delete mgr_;
    // Keeps TearDown from deleting the manager a second time.
    mgr_ = nullptr;
    EXPECT_EQ(pReflectMgr, nullptr);
    EXPECT_EQ(pack(1)->lights[0], nullptr);
    EXPECT_EQ(pack(3)->lights[0], nullptr);
    EXPECT_NE(pack(4)->lights[0], nullptr);
}

}  // namespace
