/*
 * Checks on which render layer an enemy's model lands, in which frame, and with which attributes.
 * SetUp puts a heap, the cameras and the layers under the enemy fixture. A test notes a layer's
 * entry count, runs a frame and looks at the entries added since. An entry keeps the attributes it
 * was drawn with, while the layer's current attribute must be back at its defaults afterwards, or
 * one enemy's tint would reach the next draw.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/enemies/enemy_base.h"
#include "game/players/camera/cam_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/shadow_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "tests/game/enemy_fixture.h"

namespace {

using namespace enemytest;

constexpr unsigned kKitHeapBytes = 8u << 20;

// The enemies over the render layers: the scene kit's heap, the camera set
// and the layer owner, with layers 4 and 5 on their cameras.
class EnemyDrawTest : public EnemyTestBase {
protected:
    void SetUp() override {
        EnemyTestBase::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before anything is built on it.
        if (HasFatalFailure()) {
            return;
        }
        // The block is counted in 4-byte words: 8 MiB is 2,097,152 of them, and 16 more leave 64
        // bytes beyond the size given to the heap.
        kitBlock_.assign(kKitHeapBytes / 4 + 16, 0);
        _spkHeapSystemInit();
        kitHeap_ = std::make_unique<SpkHeap>(kitBlock_.data(), kKitHeapBytes, 32);
        _spkHeapSetGlobal(kitHeap_.get());
        CamMgrInit();
        ASSERT_NE(g_CamMgr, nullptr);
        EnvMgrInit();
        ASSERT_NE(g_EnvMgr, nullptr);
        for (int n : {ENEMY_LAYER_OLD, ENEMY_LAYER_NEW}) {
            layer(n)->m_camera = g_CamMgr->GetCamera(n);
            layer(n)->m_screen = g_CamMgr->GetScreen(n);
        }
        // The list is static and outlives a test, so calls recorded by an earlier one are dropped.
        lodCalls().clear();
    }
    void TearDown() override {
        // The tasks go first, then the managers in the reverse order of SetUp, and the heap object
        // only after its system has finished. root_ is set to null so that the delete in the base
        // TearDown does nothing.
        delete root_;
        root_ = nullptr;
        delete shadowRoot_;
        shadowRoot_ = nullptr;
        EnvMgrExit();
        CamMgrExit();
        _spkHeapSystemFinish();
        kitHeap_.reset();
        EnemyTestBase::TearDown();
    }
    static HyEnv* layer(int n) { return g_EnvMgr->GetEnv(n); }
    static std::vector<unsigned>& lodCalls() {
        static std::vector<unsigned> calls;
        return calls;
    }
    void installLodBias() {
        EnemyMgrLinks links = {};
        links.setTextureLodBias = [](unsigned on) { lodCalls().push_back(on); };
        EnemyMgrLinks_Install(&links);
    }
    void shadowManager(uint32_t castBits) {
        // This root belongs to a task system that frame() does not run, so the values set below
        // stay as the test wrote them.
        shadowRoot_ = new Root(&shadowTasks_);
        ASSERT_NE(new_ShadowMgr(shadowRoot_), nullptr);
        pShadowMgr->allOff = 0;
        pShadowMgr->castBits = castBits;
    }
    // The entries a frame added to layer n.
    std::vector<HySpkEnvEntry*> drawn(int n, int before) {
        // The result holds pointers to the layer's own entries, not copies.
        std::vector<HySpkEnvEntry*> out;
        for (int i = before; i < layer(n)->GetEntryCount(); i++) {
            out.push_back(layer(n)->GetEntry(i));
        }
        return out;
    }
    static void expectRestored(HyEnv* env) {
        const HyAttribute* a = env->GetCurrentAttribute();
        EXPECT_EQ(a->m_alpha, 1.0f);
        EXPECT_EQ(a->m_color[0], 0.0f);
        EXPECT_EQ(a->m_color[1], 0.0f);
        EXPECT_EQ(a->m_color[2], 0.0f);
        EXPECT_EQ(a->m_control & (ENEMY_ATTR_DIFFUSE | ENEMY_ATTR_TINT | ENEMY_ATTR_SHADOW_CAST), 0u);
    }

    std::vector<uint32_t> kitBlock_;
    std::unique_ptr<SpkHeap> kitHeap_;
    MlTaskSystem shadowTasks_;
    Root* shadowRoot_ = nullptr;
};

TEST_F(EnemyDrawTest, EnemyDrawsItsMotionObjectAtItsPlaceOnLayerFive) {
    installLodBias();
    TestEnemy* e = create(0, point(3, 1, -4), 0x4000);
    ASSERT_EQ(e->ChangeMotion(MOTION_IDLE, 0, 0.0f, 1.0f, -1, 0), 1);
    const int before5 = layer(5)->GetEntryCount();
    const int before4 = layer(4)->GetEntryCount();
    frame();
    const std::vector<HySpkEnvEntry*> entries = drawn(5, before5);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(layer(4)->GetEntryCount(), before4);
    const KfMatrixNNGL* world = entries[0]->GetWorldMatrix();
    // Elements 12 to 14 are the translation. The y is the record's 1, without the root height of
    // 10.
    EXPECT_NEAR(world->m[12], 3.0f, 1e-4);
    EXPECT_NEAR(world->m[13], 1.0f, 1e-4);
    EXPECT_NEAR(world->m[14], -4.0f, 1e-4);
    // Element 8 is the x part of the turned z axis: a quarter turn points local z along world x.
    EXPECT_NEAR(world->m[8], 1.0f, 1e-4) << "turned a quarter turn about y";
    const HyEnvEntryModel* model = static_cast<const HyEnvEntryModel*>(entries[0]->data);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->state.model, e->m_pMotionObj->GetDrawState().model);
    EXPECT_NE(entries[0]->controlFlags & ENEMY_ATTR_DIFFUSE, 0u);
    EXPECT_EQ(entries[0]->controlFlags & ENEMY_ATTR_TINT, 0u);
    // One draw switches the texture bias on before it and off after it.
    EXPECT_EQ(lodCalls(), (std::vector<unsigned>{1, 0}));
    expectRestored(layer(5));
}

TEST_F(EnemyDrawTest, OldSceneEnemyDrawsOnLayerFourAndAHiddenOneNowhere) {
    TestEnemy* old = create();
    old->m_bNewScene = 0;
    // Both enemies are drawn in the same frame, so one entry on layer 4 and none on layer 5 shows
    // that the hidden one added nothing.
    create(ENEMY_CREATE_HIDE);
    const int before5 = layer(5)->GetEntryCount();
    const int before4 = layer(4)->GetEntryCount();
    frame();
    EXPECT_EQ(drawn(4, before4).size(), 1u);
    EXPECT_EQ(drawn(5, before5).size(), 0u);
    expectRestored(layer(4));
}

TEST_F(EnemyDrawTest, FirstDrawComesWhenTheLiveTimeReachesTheDrawDelay) {
    SEnemyCreateRideParam p = record();
    setWordFloat(&p.base.extra[1], 30.0f);
    create(p);
    int firstFrame = -1;
    for (int f = 1; f <= 32 && firstFrame < 0; f++) {
        const int before = layer(5)->GetEntryCount();
        frame();
        if (layer(5)->GetEntryCount() > before) {
            firstFrame = f;
        }
    }
    // Live time grows by the frame scale of 1 in a frame, and the draw comes as soon as it equals
    // the delay, so frame 30 is drawn and not 31.
    EXPECT_EQ(firstFrame, 30);
}

TEST_F(EnemyDrawTest, TintAndShadowCastingLastOnlyForTheEnemysDraw) {
    shadowManager(0x20000);
    TestEnemy* e = create();
    e->m_fTintLevel = 0.5f;
    e->m_fTintR = 0.25f;
    e->m_fTintG = 0.5f;
    e->m_fTintB = 0.75f;
    // The second pass would show a tint or a shadow bit left over from the first.
    for (int f = 0; f < 2; f++) {
        const int before = layer(5)->GetEntryCount();
        frame();
        const std::vector<HySpkEnvEntry*> entries = drawn(5, before);
        ASSERT_EQ(entries.size(), 1u);
        const HyAttribute* a = entries[0]->attribute;
        // The tint level is added to the normal alpha: 1 + 0.5. The shadow bit checked below comes
        // from the manager's castBits.
        EXPECT_EQ(a->m_alpha, 1.5f);
        EXPECT_EQ(a->m_color[0], 0.25f);
        EXPECT_EQ(a->m_color[1], 0.5f);
        EXPECT_EQ(a->m_color[2], 0.75f);
        EXPECT_EQ(entries[0]->controlFlags & (ENEMY_ATTR_DIFFUSE | ENEMY_ATTR_TINT | ENEMY_ATTR_SHADOW_CAST),
                  ENEMY_ATTR_DIFFUSE | ENEMY_ATTR_TINT | 0x20000u);
        expectRestored(layer(5));
    }
}

TEST_F(EnemyDrawTest, InScreenByTheMainCamerasView) {
    HyCamera* camera = g_CamMgr->GetCamera(ENEMY_LAYER_NEW);
    camera->SetPosition(0, 0, 100);
    camera->SetTarget(0, 0, 0);
    camera->SetUpVector(0, 1, 0);
    g_EnvMgr->SetEnv(ENEMY_LAYER_NEW);
    struct Case {
        float z;
        int want;
    };
    // The camera at z 100 looks towards the origin, so 0 and -50 lie in front of it and 300 lies
    // behind.
    const Case cases[] = {{0.0f, 1}, {-50.0f, 1}, {300.0f, 0}};
    for (const Case& c : cases) {
        TestEnemy* e = create(0, point(0, 0, c.z));
        EXPECT_EQ(e->IsInScreen(5.0f), c.want) << c.z;
        delete e;
    }
}

}  // namespace
