// The shadow manager without a display: the enable count in the shadow
// bits of a draw attribute, placing a work's camera, the one-time shadow
// textures, the texture matrix against a product built here and the
// hand-over to layer 5's shadow maps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "game/players/camera/cam_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/shadow_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_pbuffer.h"
#include "graphics/hy_screen.h"
#include "graphics/hy_texture.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "tests/game/cam_fixture.h"

namespace {

using camtest::v3;

// Column-major 4 x 4 product a x b.
KfMatrixNNGL mul(const KfMatrixNNGL& a, const KfMatrixNNGL& b) {
    KfMatrixNNGL r;
    // Element (row, c) is stored at c * 4 + row, so entry 12 is row 0 of the last column, where
    // these matrices keep the x translation. The result is built in a local, so neither operand
    // changes while it is being read.
    for (int c = 0; c < 4; c++)
        for (int row = 0; row < 4; row++) {
            float s = 0;
            for (int k = 0; k < 4; k++) s += a.m[k * 4 + row] * b.m[c * 4 + k];
            r.m[c * 4 + row] = s;
        }
    return r;
}

KfMatrixNNGL identity() {
    KfMatrixNNGL m;
    // With four entries per column the diagonal falls on indices 0, 5, 10 and 15, the multiples of
    // 5.
    for (int i = 0; i < 16; i++) m.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    return m;
}

// Inverse of a rotation-and-translation view matrix.
KfMatrixNNGL rigidInverse(const KfMatrixNNGL& v) {
    KfMatrixNNGL r = identity();
    // A rotation's inverse is its transpose. This holds only while the 3 x 3 part has no scale or
    // skew.
    for (int row = 0; row < 3; row++)
        for (int c = 0; c < 3; c++) r.m[c * 4 + row] = v.m[row * 4 + c];
    // The inverse translation is the negated old one, turned by the transposed rotation. It reads
    // the entries written by the loop above, so it has to come second.
    for (int row = 0; row < 3; row++)
        r.m[12 + row] = -(r.m[row] * v.m[12] + r.m[4 + row] * v.m[13] + r.m[8 + row] * v.m[14]);
    return r;
}

bool isIdentity(const KfMatrixNNGL& m) {
    const KfMatrixNNGL i = identity();
    // This compares bits with no tolerance, so even a -0.0f in place of 0.0f fails. Neutral
    // matrices must be written as such, not come out of a calculation that is nearly right.
    return std::memcmp(&m, &i, sizeof(m)) == 0;
}

// Builds the managers in order of dependence, with cameras from the base fixture first, then the
// kit heap, the environments and last the shadow manager, and takes them down in reverse.
class ShadowMgrTest : public camtest::CamTest {
protected:
    void SetUp() override {
        camtest::CamTest::SetUp();
        // The layers' scene-kit environments come from a kit heap.
        kitBlock_.assign(kKitHeapBytes / 4 + 16, 0);
        _spkHeapSystemInit();
        kitHeap_ = std::make_unique<SpkHeap>(kitBlock_.data(), kKitHeapBytes, 32);
        // The heap has to be the global one before EnvMgrInit runs, because the environments made
        // there are allocated from it.
        _spkHeapSetGlobal(kitHeap_.get());
        EnvMgrInit();
        ASSERT_NE(g_EnvMgr, nullptr);
        // Layer n draws with camera n and screen n, so a test that moves camera(2) is also moving
        // the view of layer 2.
        for (int n = 0; n <= ENV_LAYER_MAIN; n++) {
            g_EnvMgr->GetEnv(n)->m_camera = g_CamMgr->GetCamera(n);
            g_EnvMgr->GetEnv(n)->m_screen = g_CamMgr->GetScreen(n);
        }
        // The texture matrix and following-work tests rebuild their expected values from this
        // exact placement, so changing it means changing them too.
        HyCamera* main = camera(5);
        main->SetPosition(0, 50, 100);
        main->SetTarget(0, 0, 0);
        main->SetUpVector(0, 1, 0);
        // Cleared first, so that the -15 expected by the first test can only have been written
        // while the manager was made.
        g_shadowOffset = 0.0f;
        mgr_ = new_ShadowMgr(root_);
        ASSERT_NE(mgr_, nullptr);
    }
    void TearDown() override {
        // A test may have deleted the manager already. It then leaves mgr_ null, which makes this
        // delete harmless, and the global pointer must be null either way.
        delete mgr_;
        EXPECT_EQ(pShadowMgr, nullptr);
        EnvMgrExit();
        _spkHeapSystemFinish();
        kitHeap_.reset();
        camtest::CamTest::TearDown();
    }
    HyEnv* layer(int n) { return g_EnvMgr->GetEnv(n); }
    // A frame as if the depth textures were made already (making them needs
    // the display; see the display test).
    void frame() {
        mgr_->texturesMade = 1;
        mgr_->Main();
    }
    HyShadowMap* map(int n) { return layer(ENV_LAYER_MAIN)->GetShadowMap(n); }
    ShadowParam spot(const KfVectorNNGL& pos, const KfVectorNNGL& dir) {
        ShadowParam p;
        p.kind = 1;
        p.position = pos;
        p.direction = dir;
        p.fovy = 0x2000;
        p.zNear = 10.0f;
        p.zFar = 500.0f;
        // Three different values, none of them the neutral 1, so that a swapped, skipped or
        // defaulted parameter shows up in the checks.
        p.param[0] = 0.25f;
        p.param[1] = 0.5f;
        p.param[2] = 0.75f;
        return p;
    }

    CShadowMgr* mgr_ = nullptr;
    static constexpr unsigned kKitHeapBytes = 16u << 20;
    // Backing memory for kitHeap_, counted in 4-byte words with 64 bytes to spare. It must outlive
    // the heap, and being declared first it is also destroyed after it.
    std::vector<uint32_t> kitBlock_;
    std::unique_ptr<SpkHeap> kitHeap_;
};

TEST_F(ShadowMgrTest, NewManagerIsAllOffWithNeutralWorks) {
    EXPECT_EQ(pShadowMgr, mgr_);
    EXPECT_EQ(g_shadowOffset, -15.0f);
    EXPECT_EQ(mgr_->allOff, 1);
    EXPECT_EQ(mgr_->castBits, 0u);
    for (const ShadowWork& w : mgr_->work) {
        EXPECT_EQ(w.enabled, 0);
        EXPECT_TRUE(isIdentity(w.lightView));
        EXPECT_TRUE(isIdentity(w.textureMatrix));
        EXPECT_EQ(w.param[0], 1.0f);
        // A work enabled without parameters stays on the neutral values.
        EXPECT_EQ(w.kind, 1);
    }
    // All off: Main changes nothing and makes no texture.
    mgr_->Main();
    // The manager still has allOff set here, and texturesMade staying 0 shows that Main stopped
    // before the step that needs the display.
    EXPECT_EQ(mgr_->texturesMade, 0);
    EXPECT_EQ(g_EnvMgr->m_pDepthTex[2], nullptr);
}

TEST_F(ShadowMgrTest, ShadowCastWritesTheCountOfEnabledWorks) {
    HyEnv* env = layer(ENV_LAYER_MAIN);
    HyAttribute* a = env->GetCurrentAttribute();
    // The mask covers bits 17 to 20, so one enabled work adds 0x20000. Starting with the whole
    // field set makes a write visible, and the fog flag shows whether bits outside the field
    // survive.
    a->m_control = 0x1E0000u | HY_ATTR_FOG;
    EXPECT_EQ(ShadowMgr_SetShadowCast(env), 1);
    EXPECT_EQ(a->m_control, 0x1E0000u | HY_ATTR_FOG) << "untouched before the first Enable";

    struct Step {
        int enable;  // work to enable, or -1
        int disable;
        uint32_t bits;
    };
    // The counts run 1, 2, 1, 0. Work 1 goes first and alone gives 0x20000, so the field holds how
    // many works are on, not which ones.
    const Step steps[] = {{1, -1, 0x20000u}, {0, -1, 0x40000u}, {-1, 1, 0x20000u}, {-1, 0, 0x0u}};
    for (const Step& s : steps) {
        if (s.enable >= 0) { EXPECT_EQ(mgr_->Enable(s.enable), 1); }
        if (s.disable >= 0) { EXPECT_EQ(mgr_->Disable(s.disable), 1); }
        EXPECT_EQ(ShadowMgr_SetShadowCast(env), 1);
        EXPECT_EQ(env->GetCurrentAttribute()->m_control & 0x1E0000u, s.bits) << s.enable << "," << s.disable;
        EXPECT_EQ(env->GetCurrentAttribute()->m_control & HY_ATTR_FOG, HY_ATTR_FOG);
    }
    // The first Enable clears allOff for good. That is why the last step wrote a count of 0
    // instead of leaving the attribute alone as before.
    EXPECT_EQ(mgr_->allOff, 0) << "never set again";
    EXPECT_EQ(mgr_->enabledCount, 0);

    delete mgr_;
    mgr_ = nullptr;
    // This is a count of 3, which two works can't produce, so any rewrite without a manager would
    // be noticed.
    env->GetCurrentAttribute()->m_control = 0x60000u;
    EXPECT_EQ(ShadowMgr_SetShadowCast(env), 1);
    EXPECT_EQ(env->GetCurrentAttribute()->m_control, 0x60000u) << "no manager";
}

TEST_F(ShadowMgrTest, SetShadowParamPlacesTheWorksCamera) {
    ShadowParam p = spot(v3(0, 100, 0), v3(0, -1, 0));
    EXPECT_EQ(mgr_->SetShadowParam(16, &p), 0);
    EXPECT_EQ(mgr_->SetShadowParam(2, &p), 0) << "only works 0 and 1 exist";
    EXPECT_EQ(mgr_->SetShadowParam(-1, &p), 0);

    p.position = v3(20, 100, 5);
    ASSERT_EQ(mgr_->SetShadowParam(0, &p), 1);
    // Work 0 uses camera 2 and work 1 uses camera 3, the layer numbers whose depth textures they
    // fill.
    HyCamera* c = camera(2);
    camtest::expectVecNear(*c->GetPosition(), 20, 100, 5);
    // The target lies one unit from the position along the direction, so 100 - 1 gives 99.
    camtest::expectVecNear(*c->GetTarget(), 20, 99, 5);
    EXPECT_EQ(c->GetNNFovy(), 0x2000);
    EXPECT_EQ(c->GetNNAspect(), 1.0f);
    EXPECT_EQ(c->GetNNZNear(), 10.0f);
    EXPECT_EQ(c->GetNNZFar(), 500.0f);
    float l, t, r, b;
    layer(2)->m_screen->GetRect(&l, &t, &r, &b);
    EXPECT_EQ(l, 0.0f);
    EXPECT_EQ(r, 1024.0f);
    EXPECT_EQ(b, 1024.0f);
    EXPECT_EQ(mgr_->work[0].enabled, 0);
    EXPECT_EQ(mgr_->work[0].param[2], 0.75f);
    // The tolerance is 0 because the work's view has to match its camera's matrix exactly.
    camtest::expectMatrixNear(mgr_->work[0].lightView, *c->GetMatrix(), 0);

    // A light straight above the origin still gets a camera across its beam.
    p = spot(v3(0, 100, 0), v3(0, -1, 0));
    // Position and direction are parallel here, so their cross product, the usual up vector, has
    // no length and can't be normalised. The camera must get another unit vector across the beam,
    // and for a vertical beam that means y near 0.
    ASSERT_EQ(mgr_->SetShadowParam(0, &p), 1);
    for (float v : mgr_->work[0].lightView.m) EXPECT_TRUE(std::isfinite(v));
    const KfVectorNNGL* u = c->GetUpVector();
    EXPECT_NEAR(u->x * u->x + u->y * u->y + u->z * u->z, 1.0f, 1e-4f);
    EXPECT_NEAR(u->y, 0.0f, 1e-5f);

    // Without the main camera nothing is placed.
    HyContainer* saved = g_CamMgr->slot[5];
    g_CamMgr->slot[5] = nullptr;
    p.position = v3(1, 2, 3);
    EXPECT_EQ(mgr_->SetShadowParam(1, &p), 0);
    EXPECT_NE(camera(3)->GetPosition()->x, 1.0f);
    g_CamMgr->slot[5] = saved;
}

TEST_F(ShadowMgrTest, MainWaitsForTheMainCamera) {
    HyContainer* saved = g_CamMgr->slot[5];
    g_CamMgr->slot[5] = nullptr;
    mgr_->Enable(0);
    // A value that is neither neutral nor set by any work, so a hand-over of either kind would
    // overwrite it.
    map(0)->m_param[0] = 0.3f;
    mgr_->Main();
    EXPECT_EQ(mgr_->texturesMade, 0);
    EXPECT_EQ(g_EnvMgr->m_pDepthTex[2], nullptr);
    EXPECT_EQ(map(0)->m_param[0], 0.3f) << "nothing handed over";
    g_CamMgr->slot[5] = saved;
}

TEST_F(ShadowMgrTest, DisabledWorkHandsIdentityAndNeutralParametersEveryFrame) {
    ShadowParam p = spot(v3(0, 100, 0), v3(0, -1, 0));
    ASSERT_EQ(mgr_->SetShadowParam(1, &p), 1);
    mgr_->Enable(0);
    for (int f = 0; f < 3; f++) {
        // The map is spoiled before every frame, so a hand-over done only once would fail on the
        // second pass.
        std::memset(&map(1)->m_matrix, 0, sizeof(KfMatrixNNGL));
        map(1)->m_param[0] = map(1)->m_param[1] = map(1)->m_param[2] = 0.1f;
        frame();
        EXPECT_FALSE(isIdentity(mgr_->work[1].lightView)) << "placed but not enabled";
        EXPECT_TRUE(isIdentity(map(1)->m_matrix)) << f;
        for (float v : map(1)->m_param) EXPECT_EQ(v, 1.0f);
    }
    // Work 0, enabled without parameters, shows nothing either.
    for (float v : map(0)->m_param) EXPECT_EQ(v, 1.0f);
}

TEST_F(ShadowMgrTest, TextureMatrixOfAPlacedWorkIsTheBiasedLightProjection) {
    ShadowParam p = spot(v3(30, 200, -40), v3(0, -1, 0));
    const KfVectorNNGL d = v3(0.2f, -1.0f, 0.1f);
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    p.direction = v3(d.x / len, d.y / len, d.z / len);
    ASSERT_EQ(mgr_->SetShadowParam(0, &p), 1);
    mgr_->Enable(0);
    frame();

    KfVectorNNGL up;
    // The expected up vector is position x direction, normalised. The tilted direction keeps this
    // product away from zero.
    KfOuterProduct(&up, &p.position, &p.direction);
    const float ul = std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z);
    const KfVectorNNGL target = v3(p.position.x + p.direction.x, p.position.y + p.direction.y,
                                   p.position.z + p.direction.z);
    const KfMatrixNNGL view = camtest::lookAt(p.position, target, v3(up.x / ul, up.y / ul, up.z / ul));
    const KfMatrixNNGL mainView = camtest::lookAt(v3(0, 50, 100), v3(0, 0, 0), v3(0, 1, 0));
    KfMatrixNNGL proj;
    nnMakePerspectiveMatrix(&proj, p.fovy, 1.0f, p.zNear, p.zFar);
    // Maps x and y from -1..1 to 0..1 after the divide by w, so x = -1 becomes 0.5 * -1 + 0.5 = 0.
    // Depth keeps its scale and is raised by 1.
    KfMatrixNNGL bias = identity();
    bias.m[0] = bias.m[5] = 0.5f;
    bias.m[12] = bias.m[13] = 0.5f;
    bias.m[14] = 1.0f;
    camtest::expectMatrixNear(mgr_->work[0].lightView, view, 1e-4f);
    KfMatrixNNGL mainGot;
    camera(5)->GetMatrix(&mainGot);
    camtest::expectMatrixNear(mainGot, mainView, 1e-4f);
    // Read from the right, a point in the main camera's space goes back to the world, then into
    // the light's view, through its projection and into texture range.
    const KfMatrixNNGL want = mul(bias, mul(proj, mul(view, rigidInverse(mainView))));
    camtest::expectMatrixNear(mgr_->work[0].textureMatrix, want, 1e-3f);
    camtest::expectMatrixNear(map(0)->m_matrix, want, 1e-3f);
    EXPECT_EQ(map(0)->m_param[0], 0.25f);
    EXPECT_EQ(map(0)->m_param[2], 0.75f);
}

TEST_F(ShadowMgrTest, FollowingWorkSitsBehindTheFocusPointAlongItsDirection) {
    ShadowParam p = spot(v3(0, 0, 0), v3(0, -1, 0));
    p.kind = 0;
    p.direction = v3(0.6f, -0.8f, 0.0f);
    p.zNear = 20.0f;
    p.zFar = 900.0f;
    ASSERT_EQ(mgr_->SetShadowParam(1, &p), 1);
    mgr_->Enable(1);
    frame();
    // Main camera at (0, 50, 100) looking at the origin: focus 30 along the view.
    const float dl = std::sqrt(50.0f * 50.0f + 100.0f * 100.0f);
    // The view line is about 111.8 long, so the focus comes to roughly (0, 36.6, 73.2).
    const KfVectorNNGL focus = v3(0, 50 - 30 * 50 / dl, 100 - 30 * 100 / dl);
    HyCamera* c = camera(3);
    camtest::expectVecNear(*c->GetTarget(), focus.x, focus.y, focus.z);
    // The camera stands 400 back against the unit direction, which puts it at about (-240, 356.6,
    // 73.2). The position in the parameters plays no part for kind 0.
    camtest::expectVecNear(*c->GetPosition(), focus.x - 400 * 0.6f, focus.y + 400 * 0.8f, focus.z);
    // The angle is fixed for this kind, and the 0x2000 from the parameters is ignored, while the
    // far plane of 900 is still taken from them.
    EXPECT_EQ(c->GetNNFovy(), 3640);
    EXPECT_EQ(c->GetNNZFar(), 900.0f);
    camtest::expectMatrixNear(mgr_->work[1].lightView, *c->GetMatrix(), 0);
}

}  // namespace
