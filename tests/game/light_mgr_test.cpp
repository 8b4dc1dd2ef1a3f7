// The light manager without a display: light set 0 and light scenes 1 to 4
// checked on render layer 5's light pack and the light objects, the frame
// update (light motions from model-library images in a data bank, fades,
// extra light types, the uniform hand-over) and the shadow placement of
// extra types 9 and 10.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "game/app/frame_rate_mgr.h"
#include "game/app/mode_ctrl.h"
#include "game/app/pause_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/player.h"
#include "game/players/player_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/shadow_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_objmanager.h"
#include "graphics/hy_screen.h"
#include "graphics/kf_varn/kf_math.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/varn/hy_system_varn.h"
#include "model/Light/nnlight.h"
#include "model/Node/nnmotion.h"
#include "model/Math/Interpolate/nninterpolate.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "tests/game/cam_fixture.h"

namespace {

using camtest::v3;
using hytest::floatWord;

// SetUp writes this bank and the enum below numbers its entries, so the order of the images in the
// writeBank call must stay the same as the order of the enum. The third entry is a raw chunk that
// is not a light motion, there for the refusal case.
const int LIGHT_BANK = 201;
enum { PARALLEL_MOTION = 0, SPOT_MOTION = 1, NOT_A_MOTION = 2 };

// Spot light of the shadow motion.
const float kSpotPos[3] = {10.0f, 100.0f, 20.0f};
// Straight below kSpotPos, so the spot's direction is (0, -1, 0). The shadow test relies on this
// when it expects a camera target exactly one unit under the position.
const float kSpotTarget[3] = {10.0f, 0.0f, 20.0f};
const int kSpotOuter = 0x1000;
const float kSpotNear = 5.0f, kSpotFar = 300.0f;

// A light-motion image over frames 0 to 10 whose colour runs linearly from
// (0, 0, 0) to (1, 0.5, 0.25), on a parallel light or on a target spot.
std::vector<uint8_t> lightMotionImage(bool spot) {
    // Builds two chunks, the light and the motion that animates it, and wraps the pair as one
    // "HLIT" chunk. The word lists are laid out by position, so adding or removing a word also
    // moves the indices given in pointers.
    hytest::ChunkLayout light;
    light.tag = "NLLI";
    if (spot) {
        light.words = {NNE_LIGHTTYPE_TARGET_SPOT, 2, 0, floatWord(1), floatWord(1), floatWord(1), floatWord(1),
                       floatWord(1), floatWord(kSpotPos[0]), floatWord(kSpotPos[1]), floatWord(kSpotPos[2]),
                       floatWord(kSpotTarget[0]), floatWord(kSpotTarget[1]), floatWord(kSpotTarget[2]), 0x800,
                       uint32_t(kSpotOuter), floatWord(kSpotNear), floatWord(kSpotFar)};
    } else {
        // The colour words of the parallel light are 0, the same as the motion's first key. A test
        // that sees white on this light therefore knows that the colour did not come from the
        // image.
        light.words = {NNE_LIGHTTYPE_PARALLEL, 2, 0, floatWord(0), floatWord(0), floatWord(0), floatWord(1),
                       floatWord(1), floatWord(0), floatWord(-1), floatWord(0)};
    }
    // Word 1 holds 2, the index of the word right after it, where the light's own data starts.
    // Pointers names the word that holds such an index, not its target.
    light.pointers = {1};
    hytest::ChunkLayout motion;
    motion.tag = "NLML";
    motion.words = {NNE_MOTIONTYPE_LIGHT | NNE_MOTIONTYPE_REPEAT, floatWord(0), floatWord(10), 1, 5};
    // These ten words land at indices 5 to 14. The 2 among them is the number of keys, and the
    // last one, 15, is the index at which the keys begin.
    for (uint32_t w : {0xE00000u, uint32_t(NNE_MOTIONIP_LINEAR | NNE_MOTIONTYPE_REPEAT), 0u, floatWord(0),
                       floatWord(10), floatWord(0), floatWord(10), 2u, 0u, 15u}) {
        motion.words.push_back(w);
    }
    // Two keys of four floats each, a frame number followed by r, g and b. Linear interpolation
    // gives (0.5, 0.25, 0.125) at frame 5, and r equals frame / 10 throughout, which the playback
    // test uses as its clock.
    for (float f : {0.0f, 0.0f, 0.0f, 0.0f, 10.0f, 1.0f, 0.5f, 0.25f}) motion.words.push_back(floatWord(f));
    // Word 4 holds 5, where the ten pushed words start, and word 14 holds 15, where the keys
    // start. Both entries must follow any change to the words before them.
    motion.pointers = {4, 14};
    hytest::ChunkImage image = hytest::makeChunkImage({motion, light});
    return banktest::izChunk("HLIT", image.bytes(), image.size);
}

// Clears w whatever v3 puts there, so that the result serves as a direction as well as a point.
KfVectorNNGL vec(float x, float y, float z) {
    KfVectorNNGL v = v3(x, y, z);
    v.w = 0.0f;
    return v;
}


KfColorNNGL colourOf(HyLight* l) {
    KfColorNNGL c;
    l->GetColor(&c);
    return c;
}

KfVectorNNGL vectorOf(HyLight* l) {
    KfVectorNNGL v;
    l->GetVector(&v);
    return v;
}

// Alpha is not compared. A tol of 0 demands exact equality, which the fade test uses for a
// finished ambient fade.
void expectRgb(const KfColorNNGL& c, float r, float g, float b, float tol = 1e-5f) {
    EXPECT_NEAR(c.r, r, tol);
    EXPECT_NEAR(c.g, g, tol);
    EXPECT_NEAR(c.b, b, tol);
}

// The extra types' tilted direction from a yaw, built from the formula.
KfVectorNNGL tiltedFromYaw(int yaw) {
    // Angles are counted with 65536 to a full turn, so the -55040 below is the same rotation as
    // 10496. The matrix holds rotations only, and their order matters: the yaw comes first, then
    // the fixed X and Y turns.
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    KfRotateMatrixY(&m, &m, yaw);
    KfRotateMatrixX(&m, &m, -55040);
    KfRotateMatrixY(&m, &m, 3312);
    const KfVectorNNGL f = vec(0, 0, -1);
    KfVectorNNGL d;
    KfCalcPoint(&d, &m, &f);
    return d;
}

// Type 7's direction from v, built from the formula.
KfVectorNNGL type7From(const KfVectorNNGL& v) {
    // Adding 8192, an eighth of a turn, and testing bit 16384 picks the branch by the quarter that
    // yaw lies nearest to. Yaw 0 gives 8192 and takes the z branch; yaw 16384 gives 24576 and
    // takes the x branch. The pitch is thus worked out from the larger horizontal component, never
    // from one close to zero.
    const int yaw = KfArcTan2(v.x, v.z);
    float k;
    int pitch;
    if (((yaw + 8192) & 16384) == 0) {
        // With h as the horizontal length, v.z equals h * cos(yaw). Scaling -v.y by the same
        // cosine keeps the ratio at -v.y / h, the slope wanted, without a square root. The other
        // branch does the same with the sine and v.x.
        k = KfCos(yaw);
        pitch = KfArcTan2(-v.y * k, v.z);
    } else {
        k = KfSin(yaw);
        pitch = KfArcTan2(-v.y * k, v.x);
    }
    // A negative k has flipped the sign of both arctangent arguments, which puts the pitch half a
    // turn off. For v = (0, 1, -1) the yaw is half a turn, k is -1 and the pitch comes out as
    // 24576; adding 32768 gives 57344, which wraps to -8192 in 16 bits, the true downward eighth
    // of a turn.
    if (k < 0.0f) {
        pitch = int16_t(uint16_t(pitch + 32768));
    }
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    KfRotateMatrixY(&m, &m, yaw);
    KfRotateMatrixY(&m, &m, 7437);
    KfRotateMatrixX(&m, &m, pitch);
    KfRotateMatrixX(&m, &m, 57053);
    const KfVectorNNGL f = vec(0, 0, 1);
    KfVectorNNGL d;
    KfCalcVector(&d, &m, &f);
    return d;
}

// Fixture that brings up a data bank, the render layers and a light manager for each test. Shadow
// manager, players and camera control are made only by the tests that need them and stay null
// otherwise; TearDown deletes them all the same, since deleting null does nothing.
class LightMgrTest : public camtest::CamTest {
protected:
    void SetUp() override {
        camtest::CamTest::SetUp();
        // Entries are in the order of PARALLEL_MOTION, SPOT_MOTION and NOT_A_MOTION.
        writeBank(LIGHT_BANK, {{lightMotionImage(false), lightMotionImage(true), banktest::rawChunk("ZZZZ")}});
        load(LIGHT_BANK);
        ASSERT_EQ(DataMgr_GetKind(LIGHT_BANK, PARALLEL_MOTION), DATA_KIND_HLIT);
        g_CPauseMgr.Init();
        // Without a frame rate manager one call of Main advances the fades and motions by exactly
        // one frame. Tests that want another step call useScale.
        pFrameRateMgr = nullptr;
        // The layers' scene-kit environments come from a kit heap.
        kitBlock_.assign(kKitHeapBytes / 4 + 16, 0);
        // The kit heap has to be in place as the global one before EnvMgrInit, because the layers'
        // environments allocate from it. The block behind it is 16 words larger than the size
        // handed to the heap.
        _spkHeapSystemInit();
        kitHeap_ = std::make_unique<SpkHeap>(kitBlock_.data(), kKitHeapBytes, 32);
        _spkHeapSetGlobal(kitHeap_.get());
        EnvMgrInit();
        ASSERT_NE(g_EnvMgr, nullptr);
        ASSERT_NE(env5(), nullptr);
        // Gives layers 0 to 5 the camera and screen of the same number. The shadow test reads its
        // results from camera 2 and from layer 2's screen.
        for (int n = 0; n <= ENV_LAYER_MAIN; n++) {
            g_EnvMgr->GetEnv(n)->m_camera = g_CamMgr->GetCamera(n);
            g_EnvMgr->GetEnv(n)->m_screen = g_CamMgr->GetScreen(n);
        }
        // The difference in container count around the constructor call is the number of light
        // objects the manager made, so nothing else may create objects between these lines.
        const size_t before = HyObjectManagerGetContainerCount();
        mgr_ = new_LightMgr(root_);
        ASSERT_NE(mgr_, nullptr);
        createdLights_ = HyObjectManagerGetContainerCount() - before;
    }
    void TearDown() override {
        // The light manager goes first, while the layers whose light packs it filled still exist.
        // The layers go before the kit heap that they were allocated from.
        delete mgr_;
        EXPECT_EQ(pLightMgr, nullptr);
        delete shadow_;
        delete players_;
        delete cam_;
        // The global is cleared before its object is deleted, so it never points at a dead mode
        // controller.
        ModeCtrl = nullptr;
        delete modeCtrl_;
        EnvMgrExit();
        _spkHeapSystemFinish();
        kitHeap_.reset();
        g_CPauseMgr.Init();
        pFrameRateMgr = nullptr;
        camtest::CamTest::TearDown();
    }

    HyEnv* env5() { return g_EnvMgr->GetEnv(ENV_LAYER_MAIN); }
    // The light pack of a layer. Slots 0 to 3 take the lights of the current scene and slots 4 to
    // 7 those of light set 0.
    HyLightPack* pack(int layer = ENV_LAYER_MAIN) { return g_EnvMgr->GetEnv(layer)->GetCurrentLightPack(); }
    HyLight* light(int set, int idx) { return mgr_->GetpLight(set, idx); }
    // Maps a set number to its storage: set 0 is an array of its own and sets 1 to 4 live in
    // scene[0] to scene[3], so rec(2, 1) is scene[1].lights[1]. Nothing is range-checked; set must
    // be 0 to 4 and idx 0 to 3.
    LIGHT_SET& rec(int set, int idx) {
        return set == 0 ? mgr_->lightSet0[idx] : mgr_->scene[set - 1].lights[idx];
    }
    // For sets 1 to 4 only. Set 0 would index scene[-1]; its fade records are in lightSet0Inters.
    CLightMgr::LIGHT_INTER& fade(int set, int idx) { return mgr_->scene[set - 1].lightInters[idx]; }
    void frame(int n = 1) {
        for (int i = 0; i < n; i++) mgr_->Main();
    }
    // The last two arguments name another light, by set and index, that a fade may start from.
    // Passing -1 for both starts it from the light's own current state.
    int parallel(int set, int idx, float r, float g, float b, KfVectorNNGL dir, float frames = 0.0f) {
        return mgr_->SetParallelLight(set, idx, r, g, b, &dir, 1, frames, -1, -1);
    }
    // Puts the fixture's own frame rate manager in place, so the scale stays in force until the
    // test ends and TearDown clears the pointer.
    void useScale(float scale) {
        rate_.frameScale = scale;
        pFrameRateMgr = &rate_;
    }
    // Works on local copies because SetFixPosition takes non-const pointers. Main runs once so
    // that the camera holds the fixed position before the light manager reads it.
    void startCamera(const KfVectorNNGL& p, const KfVectorNNGL& t) {
        cam_ = new_CamCtrlMgr(root_);
        ASSERT_NE(cam_, nullptr);
        KfVectorNNGL pp = p, tt = t, u = v3(0, 1, 0);
        ASSERT_EQ(cam_->SetFixPosition(&pp, &tt, &u), 1);
        cam_->Main();
    }
    // The mode controller is set to game mode before the player manager is made. Making that
    // manager also switches light 0 of set 0 off, so a test must set that light up after this
    // call, not before it.
    void startPlayers() {
        modeCtrl_ = new CModeCtrl(&modeTasks_);
        ModeCtrl = modeCtrl_;
        modeCtrl_->m_CurrentMode = MODE_GAME;
        players_ = new_PlayerMgr(root_);
        ASSERT_NE(players_, nullptr);
        ASSERT_NE(players_->players[0], nullptr);
    }
    // Remakes layer 5's tables so that it offers `count` user uniforms.
    void userUniforms(unsigned count) {
        // Create sizes the layer by the system context's uniform count, so the count is changed
        // for the length of that call and then put back for other layers. Pointers to the layer's
        // uniforms fetched earlier must be fetched again afterwards.
        const unsigned saved = _hySystemGetContext()->userUniformNum;
        _hySystemGetContext()->userUniformNum = count;
        ASSERT_EQ(env5()->Create(EnvMgrLayerCapacity(ENV_LAYER_MAIN)), 1);
        _hySystemGetContext()->userUniformNum = saved;
        ASSERT_EQ(env5()->GetUserUniformCount(), int(count));
    }

    CLightMgr* mgr_ = nullptr;
    CShadowMgr* shadow_ = nullptr;
    CPlayerMgr* players_ = nullptr;
    CCamCtrlMgr* cam_ = nullptr;
    MlTaskSystem modeTasks_;
    CModeCtrl* modeCtrl_ = nullptr;
    CFrameRateMgr rate_;
    size_t createdLights_ = 0;
    static constexpr unsigned kKitHeapBytes = 16u << 20;
    // Memory behind kitHeap_. It is declared first so that it is destroyed last, and it must not
    // be resized while the heap is alive.
    std::vector<uint32_t> kitBlock_;
    std::unique_ptr<SpkHeap> kitHeap_;
};

TEST_F(LightMgrTest, NewManagerHoldsItsLightsAndStartsOnSceneFourWithLayerFiveOnSceneOne) {
    EXPECT_EQ(pLightMgr, mgr_);
    EXPECT_EQ(createdLights_, size_t(LIGHT_OBJECT_COUNT));
    // Collects the twenty lights of sets 0 to 4 and then each scene's ambient, to show that no two
    // records share a light object.
    std::vector<HyLight*> seen;
    for (int set = 0; set < 5; set++) {
        for (int i = 0; i < 4; i++) {
            ASSERT_NE(light(set, i), nullptr);
            seen.push_back(light(set, i));
            EXPECT_EQ(rec(set, i).on, 0);
            EXPECT_EQ(rec(set, i).motion, nullptr);
        }
    }
    for (const LIGHT_SCENE& s : mgr_->scene) seen.push_back(s.ambient);
    for (size_t a = 0; a < seen.size(); a++)
        for (size_t b = a + 1; b < seen.size(); b++) EXPECT_NE(seen[a], seen[b]);
    EXPECT_EQ(mgr_->GetpLight(5, 0), nullptr);
    EXPECT_EQ(mgr_->GetpLight(-1, 0), nullptr);

    // The recorded scene number is 4 although layer 5 shows the ambient of scene 1. Until another
    // scene is asked for, the two do not agree.
    EXPECT_EQ(mgr_->currentScene, 4);
    EXPECT_EQ(mgr_->uniform1[0], 0.0f);
    EXPECT_EQ(mgr_->uniform2[0], 1.0f);
    EXPECT_EQ(mgr_->uniform2[2], 1.0f);
    EXPECT_EQ(mgr_->uniform2W, 4.0f);
    EXPECT_EQ(pack()->ambient, mgr_->scene[0].ambient);
    expectRgb(colourOf(pack()->ambient), 1, 1, 1);
    for (HyLight* l : pack()->lights) EXPECT_EQ(l, nullptr);

    // Scene 4 is current already: asking for it changes nothing until
    // another scene has been current.
    parallel(4, 0, 1, 0, 0, vec(0, -1, 0));
    // Emptying the slots makes a skipped call visible: if SetLightScene(4) did any work here, slot
    // 0 would hold the light again.
    LightMgr_ResetEnvLight(ENV_LAYER_MAIN);
    mgr_->SetLightScene(4);
    EXPECT_EQ(pack()->lights[0], nullptr);
    mgr_->SetLightScene(1);
    mgr_->SetLightScene(4);
    EXPECT_EQ(pack()->lights[0], light(4, 0));
    EXPECT_EQ(pack()->ambient, mgr_->scene[3].ambient);
}

TEST_F(LightMgrTest, InitLightEmptiesLayerFiveWhateverSceneIsCurrent) {
    // Sets up something for InitLight to undo in each area: a scene light in slot 1, a set 0 light
    // in slot 7 (4 + 3), a coloured ambient and an extra type on a scene that is not current.
    mgr_->SetLightScene(2);
    parallel(2, 1, 1, 0, 0, vec(1, 0, 0));
    parallel(0, 3, 0, 1, 0, vec(1, 0, 0));
    mgr_->SetGlobalAmbient(2, 0.2f, 0.3f, 0.4f, 0.0f);
    mgr_->SetLightExtraType(1, 0, 5, 1, 1, 1, 0);
    ASSERT_EQ(pack()->lights[1], light(2, 1));
    ASSERT_EQ(pack()->lights[7], light(0, 3));

    EXPECT_EQ(mgr_->InitLight(), 1);
    EXPECT_EQ(LightMgr_InitLight(), 1);
    EXPECT_EQ(mgr_->currentScene, 2) << "InitLight keeps the scene number";
    EXPECT_EQ(pack()->ambient, mgr_->scene[0].ambient);
    for (HyLight* l : pack()->lights) EXPECT_EQ(l, nullptr);
    for (const LIGHT_SCENE& s : mgr_->scene) expectRgb(colourOf(s.ambient), 1, 1, 1);
    EXPECT_EQ(rec(2, 1).on, 0);
    EXPECT_EQ(rec(1, 0).extraType, 0);
    // Scene 2 is still the recorded one: asking again does nothing.
    mgr_->SetLightScene(2);
    // Had the call applied scene 2, its own ambient would be here instead of scene 1's.
    EXPECT_EQ(pack()->ambient, mgr_->scene[0].ambient);
}

TEST_F(LightMgrTest, ScenesOutsideOneToFourAreRecordedWithoutTouchingALight) {
    parallel(2, 0, 1, 0, 0, vec(0, -1, 0));
    mgr_->SetLightScene(2);
    ASSERT_EQ(pack()->lights[0], light(2, 0));
    for (int n : {0, 5}) {
        // The reset takes the lights out of the slots but leaves the ambient, which is why scene
        // 2's ambient is still expected below after an unknown scene number.
        LightMgr_ResetEnvLight(ENV_LAYER_MAIN);
        mgr_->SetLightScene(n);
        EXPECT_EQ(mgr_->currentScene, n);
        EXPECT_EQ(pack()->lights[0], nullptr) << n;
        EXPECT_EQ(pack()->ambient, mgr_->scene[1].ambient) << n;
        // Scene 2 is applied again because the recorded number is now n. Without the detour the
        // call would return early, as it does for a scene that is already current.
        mgr_->SetLightScene(2);
        EXPECT_EQ(pack()->lights[0], light(2, 0)) << "the previous scene applies again after " << n;
    }
}

TEST_F(LightMgrTest, ParallelLightOnSetZeroAppliesAtOnceIntoItsSlot) {
    // Runs with 0 and with 30 frames and expects the same result, since set 0 takes the new colour
    // and direction at once whatever fade length is passed.
    for (float frames : {0.0f, 30.0f}) {
        for (int i = 0; i < 4; i++) {
            const float r = 0.1f * float(i + 1);
            ASSERT_EQ(parallel(0, i, r, 0.5f, 0.25f, vec(0, 0, -1), frames), 1);
            EXPECT_EQ(pack()->lights[4 + i], light(0, i)) << i;
            expectRgb(colourOf(light(0, i)), r, 0.5f, 0.25f);
            const KfVectorNNGL v = vectorOf(light(0, i));
            EXPECT_FLOAT_EQ(v.z, -1.0f);
            EXPECT_EQ(rec(0, i).on, 1);
        }
        EXPECT_EQ(mgr_->lightSet0Inters[0].active, 0) << "light set 0 has no fades";
    }
}

TEST_F(LightMgrTest, FadedParallelLightStartsFromTheLightAndZeroFramesStopsIt) {
    // Keeps scene 1 current so that the calls on set 2 change the light object without putting it
    // into a slot.
    mgr_->SetLightScene(1);
    parallel(2, 0, 1, 0, 0, vec(1, 0, 0));
    ASSERT_EQ(pack()->lights[0], nullptr) << "scene 2 is not current";
    expectRgb(colourOf(light(2, 0)), 1, 0, 0);

    parallel(2, 0, 0, 0, 1, vec(0, 0, -1), 30.0f);
    EXPECT_EQ(fade(2, 0).active, 1);
    expectRgb(colourOf(light(2, 0)), 1, 0, 0);
    KfVectorNNGL v = vectorOf(light(2, 0));
    EXPECT_FLOAT_EQ(v.x, 1.0f) << "a faded call leaves the light object";
    // In the same frame the scene shows the fade's start: the old colour and
    // the old direction (the start vector is not negated).
    mgr_->SetLightScene(2);
    EXPECT_EQ(pack()->lights[0], light(2, 0));
    expectRgb(colourOf(light(2, 0)), 1, 0, 0);
    v = vectorOf(light(2, 0));
    EXPECT_NEAR(v.x, 1.0f, 1e-5f);
    EXPECT_NEAR(v.z, 0.0f, 1e-5f);

    // Half way the direction lies between the two.
    frame(15);
    // Only loose bounds for the direction, because the test does not fix how the two vectors are
    // blended. The colour is exact: 15 of 30 frames from (1, 0, 0) to (0, 0, 1) gives (0.5, 0,
    // 0.5).
    v = vectorOf(light(2, 0));
    EXPECT_GT(v.x, 0.1f);
    EXPECT_LT(v.z, -0.1f);
    expectRgb(colourOf(light(2, 0)), 0.5f, 0, 0.5f);

    // From another light as the source.
    parallel(3, 1, 0, 1, 0, vec(0, 1, 0));
    // Here v is only the target direction. The start comes from light 1 of set 3, so the fade
    // record must hold that light's green and its upward direction rather than the state of light
    // (2, 0).
    mgr_->SetParallelLight(2, 0, 1, 1, 1, &v, 1, 10.0f, 3, 1);
    EXPECT_FLOAT_EQ(fade(2, 0).start.g, 1.0f);
    EXPECT_FLOAT_EQ(fade(2, 0).startVector.y, 1.0f);

    // Zero frames stop the running fade and apply at once.
    parallel(2, 0, 0, 1, 1, vec(0, -1, 0));
    EXPECT_EQ(fade(2, 0).active, 0);
    // A fade that was still running would overwrite the colour within these frames.
    frame(3);
    expectRgb(colourOf(light(2, 0)), 0, 1, 1);
    EXPECT_FLOAT_EQ(vectorOf(light(2, 0)).y, -1.0f);
}

// Each case is a captureless lambda, so it can be held as a plain function pointer, together with
// the on flag expected afterwards. Only switching the light off clears the flag; a motion number
// that yields no motion still returns 1 and leaves the light on.
TEST_F(LightMgrTest, EveryLightOperationDetachesTheMotion) {
    struct Case {
        const char* name;
        int (*op)(CLightMgr*);
        int on;
    };
    const Case cases[] = {
        {"parallel", [](CLightMgr* m) { KfVectorNNGL d = vec(0, -1, 0); return m->SetParallelLight(1, 2, 1, 1, 1, &d, 1, 0, -1, -1); }, 1},
        {"point", [](CLightMgr* m) { KfVectorNNGL p = vec(0, 5, 0); return m->SetPointLight(1, 2, 1, 1, 1, &p, 10, 20, 0, 0); }, 1},
        {"off", [](CLightMgr* m) { return m->SetLightOff(1, 2); }, 0},
        {"extra type", [](CLightMgr* m) { return m->SetLightExtraType(1, 2, 3, 1, 1, 1, 0); }, 1},
        {"motion -1", [](CLightMgr* m) { return m->SetLightMotion(1, 2, LIGHT_BANK, -1, 0, 0); }, 1},
        {"not a motion", [](CLightMgr* m) { return m->SetLightMotion(1, 2, LIGHT_BANK, NOT_A_MOTION, 0, 0); }, 1},
    };
    for (const Case& c : cases) {
        // Attached anew for each case, because the previous case has just removed the motion.
        ASSERT_EQ(mgr_->SetLightMotion(1, 2, LIGHT_BANK, PARALLEL_MOTION, 0, 0), 1);
        ASSERT_NE(rec(1, 2).motion, nullptr);
        EXPECT_EQ(rec(1, 2).on, 1);
        EXPECT_EQ(c.op(mgr_), 1) << c.name;
        EXPECT_EQ(rec(1, 2).motion, nullptr) << c.name;
        EXPECT_EQ(rec(1, 2).on, c.on) << c.name;
    }
}

// Two kinds of bad number are told apart. An index outside 0 to 3 or an extra type of -1 or 15
// returns 0, while an unknown set or scene returns 1 and is ignored. In both cases the stored
// lights must stay byte for byte the same.
TEST_F(LightMgrTest, RefusedAndIgnoredNumbers) {
    KfVectorNNGL d = vec(0, -1, 0);
    float r = -7, g = -7, b = -7;
    KfVectorNNGL out = vec(9, 9, 9);
    struct Case {
        const char* name;
        int got, want;
    };
    std::vector<uint8_t> before(sizeof(mgr_->scene) + sizeof(mgr_->lightSet0));
    auto snapshot = [&] {
        std::vector<uint8_t> s(before.size());
        std::memcpy(s.data(), mgr_->lightSet0, sizeof(mgr_->lightSet0));
        std::memcpy(s.data() + sizeof(mgr_->lightSet0), mgr_->scene, sizeof(mgr_->scene));
        return s;
    };
    // Must be taken before the table below, because the calls run while the table is being
    // initialised, in the order written.
    before = snapshot();
    const Case cases[] = {
        {"extra type 15", mgr_->SetLightExtraType(1, 0, 15, 1, 1, 1, 0), 0},
        {"extra type -1", mgr_->SetLightExtraType(1, 0, -1, 1, 1, 1, 0), 0},
        {"extra type set 5", mgr_->SetLightExtraType(5, 0, 3, 1, 1, 1, 0), 1},
        {"extra type index 4", mgr_->SetLightExtraType(1, 4, 3, 1, 1, 1, 0), 0},
        {"parallel set 5", mgr_->SetParallelLight(5, 0, 1, 1, 1, &d, 1, 0, -1, -1), 1},
        {"parallel index 4", mgr_->SetParallelLight(1, 4, 1, 1, 1, &d, 1, 0, -1, -1), 0},
        {"parallel index -1", mgr_->SetParallelLight(1, -1, 1, 1, 1, &d, 1, 0, -1, -1), 0},
        {"point set -1", mgr_->SetPointLight(-1, 0, 1, 1, 1, &d, 1, 2, 0, 0), 1},
        {"point index 4", mgr_->SetPointLight(2, 4, 1, 1, 1, &d, 1, 2, 0, 0), 0},
        {"off set 5", mgr_->SetLightOff(5, 0), 1},
        {"off index 4", mgr_->SetLightOff(0, 4), 0},
        {"motion index 4", mgr_->SetLightMotion(1, 4, LIGHT_BANK, PARALLEL_MOTION, 0, 0), 0},
        {"motion set 5", mgr_->SetLightMotion(5, 0, LIGHT_BANK, PARALLEL_MOTION, 0, 0), 1},
        {"ambient scene 0", mgr_->SetGlobalAmbient(0, 0, 0, 0, 0), 1},
        {"parallel of a light that is off", mgr_->GetParallelLight(1, 0, &r, &g, &b, &out), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
    EXPECT_TRUE(snapshot() == before) << "none of them changed a light";
    // The refused GetParallelLight must not have written to its outputs, so they still hold the
    // values they were given at the top.
    EXPECT_EQ(r, -7.0f);
    EXPECT_EQ(out.x, 9.0f);

    parallel(2, 0, 0.25f, 0.5f, 0.75f, vec(0, 0, 1));
    ASSERT_EQ(mgr_->GetParallelLight(2, 0, &r, &g, &b, &out), 1);
    EXPECT_FLOAT_EQ(g, 0.5f);
    EXPECT_FLOAT_EQ(out.z, 1.0f);
    EXPECT_EQ(mgr_->GetGlobalAmbient(2, &r, &g, &b), 1);
    EXPECT_FLOAT_EQ(r, 1.0f);
}

TEST_F(LightMgrTest, WithoutLayerFiveTheLayerOperationsReturnZero) {
    // The layer pointer is taken out only for these checks and put back before the manager is
    // deleted, because teardown works on the layers again.
    HyEnv* saved = g_EnvMgr->m_pEnv[ENV_LAYER_MAIN];
    g_EnvMgr->m_pEnv[ENV_LAYER_MAIN] = nullptr;
    KfVectorNNGL d = vec(0, -1, 0);
    EXPECT_EQ(mgr_->InitLight(), 0);
    EXPECT_EQ(mgr_->SetParallelLight(1, 0, 1, 1, 1, &d, 1, 0, -1, -1), 0);
    EXPECT_EQ(mgr_->SetPointLight(1, 0, 1, 1, 1, &d, 1, 2, 0, 0), 0);
    EXPECT_EQ(mgr_->SetLightOff(1, 0), 0);
    EXPECT_EQ(mgr_->SetGlobalAmbient(1, 0, 0, 0, 0), 0);
    mgr_->SetLightScene(2);
    // A scene change that cannot be applied is not recorded either, so the number stays at its
    // starting value of 4.
    EXPECT_EQ(mgr_->currentScene, 4);
    frame();
    EXPECT_EQ(rec(1, 0).on, 0);
    g_EnvMgr->m_pEnv[ENV_LAYER_MAIN] = saved;

    // Clearing mgr_ keeps TearDown from deleting the manager twice. The free function must then
    // cope with having no manager and return 0.
    delete mgr_;
    mgr_ = nullptr;
    EXPECT_EQ(LightMgr_InitLight(), 0);
}

TEST_F(LightMgrTest, ResetEnvLightAndGameLightToOtherLayers) {
    parallel(1, 0, 1, 0, 0, vec(0, -1, 0));
    parallel(0, 2, 0, 1, 0, vec(0, -1, 0));
    // Fills another layer's pack from scene 1 and set 0 by the same slot rule as layer 5: light 2
    // of set 0 goes to slot 6, and a light that is off leaves its slot null.
    mgr_->SetGameLightToEnv(1, 7);
    EXPECT_EQ(pack(7)->lights[0], light(1, 0));
    EXPECT_EQ(pack(7)->lights[6], light(0, 2));
    EXPECT_EQ(pack(7)->lights[4], nullptr);
    EXPECT_EQ(pack(7)->ambient, mgr_->scene[0].ambient);
    EXPECT_EQ(mgr_->currentScene, 4) << "the scene number is not changed";

    // A layer number out of range is ignored, while -1 stands for the environment last chosen with
    // SetEnv, here layer 7.
    LightMgr_ResetEnvLight(25);
    EXPECT_EQ(pack(7)->lights[0], light(1, 0));
    g_EnvMgr->SetEnv(7);
    LightMgr_ResetEnvLight(-1);
    for (HyLight* l : pack(7)->lights) EXPECT_EQ(l, nullptr);
    EXPECT_EQ(pack(7)->ambient, mgr_->scene[0].ambient) << "the ambient stays";
}

TEST_F(LightMgrTest, FinishLightEmptiesLayersZeroToThirteenOnly) {
    parallel(1, 0, 1, 0, 0, vec(0, -1, 0));
    // Puts scene 1 on each layer first, so that a layer which FinishLight skips can be told from
    // one that was empty anyway.
    for (int n = 0; n < ENV_LAYER_NUM; n++) mgr_->SetGameLightToEnv(1, n);
    EXPECT_EQ(mgr_->FinishLight(), 1);
    for (int n = 0; n < ENV_LAYER_NUM; n++) {
        if (n <= 13) {
            EXPECT_EQ(pack(n)->lights[0], nullptr) << n;
            EXPECT_EQ(pack(n)->ambient, nullptr) << n;
        } else {
            EXPECT_NE(pack(n)->lights[0], nullptr) << n;
            EXPECT_NE(pack(n)->ambient, nullptr) << n;
        }
    }
    EXPECT_EQ(light(1, 0), nullptr);
    EXPECT_EQ(mgr_->scene[2].ambient, nullptr);
    // Layers from 14 up still point at lights that the manager no longer holds. Their slots and
    // ambients are cleared by hand so that nothing in teardown meets those pointers.
    for (int n = 14; n < ENV_LAYER_NUM; n++) LightMgr_ResetEnvLight(n);
    for (int n = 14; n < ENV_LAYER_NUM; n++) {
        pack(n)->_setLightAmbient(nullptr);
    }
}

TEST_F(LightMgrTest, NothingMovesWhileTheGameIsPaused) {
    startCamera(v3(0, 0, 0), v3(0, 0, -50));
    parallel(1, 0, 1, 0, 0, vec(1, 0, 0));
    // The second call fades from the red just set, giving the pause test a fade in progress next
    // to an ambient fade, a uniform fade, a motion and both turning types.
    parallel(1, 0, 0, 0, 1, vec(0, 0, -1), 30.0f);
    mgr_->SetGlobalAmbient(2, 0, 0, 0, 10.0f);
    mgr_->SetLightUniform1(1, 1, 1, 10.0f);
    mgr_->SetLightMotion(0, 0, LIGHT_BANK, PARALLEL_MOTION, 0, 0);
    mgr_->SetLightExtraType(0, 1, 5, 1, 1, 1, 0);
    mgr_->SetLightExtraType(0, 2, 6, 1, 1, 1, 0);
    // One running frame first, so that the values compared below have already left their starting
    // points; the elapsed counts stand at 1.
    frame();
    const float motionFrame = rec(0, 0).motionFrame;
    const uint32_t phase5 = rec(0, 1).extraPhase, phase6 = rec(0, 2).extraPhase;
    const float elapsed = fade(1, 0).elapsed;
    const KfColorNNGL c = colourOf(light(1, 0));
    g_CPauseMgr.paused = 1;
    frame(5);
    EXPECT_EQ(rec(0, 0).motionFrame, motionFrame);
    EXPECT_EQ(rec(0, 1).extraPhase, phase5);
    EXPECT_EQ(rec(0, 2).extraPhase, phase6);
    EXPECT_EQ(fade(1, 0).elapsed, elapsed);
    EXPECT_EQ(mgr_->scene[1].ambientInter.elapsed, 1.0f);
    EXPECT_EQ(mgr_->uniform1Inter.elapsed, 1.0f);
    EXPECT_EQ(colourOf(light(1, 0)).b, c.b);
    g_CPauseMgr.paused = 0;
    frame();
    // Exactly one more frame: the five paused ones are not made up for afterwards.
    EXPECT_EQ(fade(1, 0).elapsed, elapsed + 1.0f);
}

// A fade of 30 frames shows its target on frame 30 while still marked active, and the flag drops
// on frame 31. Code that waits for the flag therefore sees the end one frame after the colour has
// arrived.
TEST_F(LightMgrTest, FadesReachTheirTargetOnTheLastFrameAndStopOnTheNext) {
    parallel(1, 0, 0, 0, 0, vec(1, 0, 0));
    parallel(1, 0, 0.3f, 0.6f, 0.9f, vec(0, 0, -1), 30.0f);
    mgr_->SetGlobalAmbient(3, 0.2f, 0.4f, 0.8f, 30.0f);
    mgr_->SetLightUniform1(2, 4, 6, 30.0f);
    mgr_->SetLightUniform2(3, 5, 7, 10, 30.0f);
    frame(29);
    EXPECT_NE(colourOf(light(1, 0)).r, 0.3f);
    frame();
    for (int f = 30; f <= 31; f++) {
        SCOPED_TRACE(f);
        const KfColorNNGL c = colourOf(light(1, 0));
        // Compared exactly, without a tolerance, so the last step has to land on the target itself
        // and not on a sum of rounded steps.
        EXPECT_EQ(c.r, 0.3f);
        EXPECT_EQ(c.g, 0.6f);
        EXPECT_EQ(c.b, 0.9f);
        const KfVectorNNGL v = vectorOf(light(1, 0));
        EXPECT_NEAR(v.z, -1.0f, 1e-5f);
        EXPECT_NEAR(v.x, 0.0f, 1e-5f);
        expectRgb(colourOf(mgr_->scene[2].ambient), 0.2f, 0.4f, 0.8f, 0.0f);
        EXPECT_EQ(mgr_->uniform1[1], 4.0f);
        EXPECT_EQ(mgr_->uniform2[2], 7.0f);
        EXPECT_EQ(mgr_->uniform2W, 10.0f);
        const int active = f == 30 ? 1 : 0;
        EXPECT_EQ(fade(1, 0).active, active);
        EXPECT_EQ(mgr_->scene[2].ambientInter.active, active);
        EXPECT_EQ(mgr_->uniform1Inter.active, active);
        EXPECT_EQ(mgr_->uniform2Inter.active, active);
        frame();
    }
    // Half-way points scale with the frame time.
    useScale(2.0f);
    // At scale 2 two frames count as 4 of the 10, leaving 0.6 of the way to zero. The first
    // component goes from 3 to 1.8 and the fourth from 10 to 6.
    mgr_->SetLightUniform2(0, 0, 0, 0, 10.0f);
    frame(2);
    EXPECT_NEAR(mgr_->uniform2[0], 3.0f * 0.6f, 1e-5f);
    EXPECT_NEAR(mgr_->uniform2W, 6.0f, 1e-5f);
    KfColorNNGL out;
    // The current value of a running fade is reported as a colour. Its alpha comes back 0 even
    // though uniform2W is 6 at this point, so the fourth number has to be read from uniform2W.
    EXPECT_EQ(mgr_->LightInterGet(&mgr_->uniform2Inter, &out), 1);
    EXPECT_NEAR(out.r, 1.8f, 1e-5f);
    EXPECT_EQ(out.a, 0.0f);
    out.r = -1;
    // A fade that is not active returns 0 and leaves the output alone, which the -1 shows.
    EXPECT_EQ(mgr_->LightInterGet(&mgr_->uniform1Inter, &out), 0);
    EXPECT_EQ(out.r, -1.0f);
}

TEST_F(LightMgrTest, MotionPlaysFromItsFirstFrameWrapsAndFollowsTheFrameTime) {
    ASSERT_EQ(mgr_->SetLightMotion(0, 1, LIGHT_BANK, PARALLEL_MOTION, 0, 0), 1);
    EXPECT_EQ(rec(0, 1).motionFrame, 0.0f);
    EXPECT_EQ(rec(0, 1).motionSpeed, 1.0f);
    EXPECT_EQ(pack()->lights[5], nullptr) << "the slot waits for the frame";
    for (int f = 0; f < 10; f++) {
        frame();
        // Main plays the stored frame and then advances it, so the first call shows frame 0 and
        // the tenth shows frame 9. The stored number by then is 10 and has wrapped to 0.
        EXPECT_NEAR(colourOf(light(0, 1)).r, f / 10.0f, 1e-5f) << "frame " << f << " played";
    }
    EXPECT_EQ(pack()->lights[5], light(0, 1));
    EXPECT_EQ(rec(0, 1).motionFrame, 0.0f) << "frame 10 wraps to the first";
    useScale(0.5f);
    frame(3);
    // Three half steps store 0.5, 1.0 and 1.5, but the last frame played was 1.0, hence the colour
    // 0.1 and not 0.15.
    EXPECT_EQ(rec(0, 1).motionFrame, 1.5f);
    EXPECT_NEAR(colourOf(light(0, 1)).r, 0.1f, 1e-5f);

    // A scene's motion goes into its slot only while the scene is current.
    mgr_->SetLightScene(1);
    ASSERT_EQ(mgr_->SetLightMotion(3, 2, LIGHT_BANK, PARALLEL_MOTION, 0, 0), 1);
    frame();
    EXPECT_EQ(pack()->lights[2], nullptr);
    mgr_->SetLightScene(3);
    // Empties the slot that the scene change may have filled, so that the check below shows Main
    // itself putting the light in.
    LightMgr_ResetEnvLight(ENV_LAYER_MAIN);
    frame();
    EXPECT_EQ(pack()->lights[2], light(3, 2));
}

TEST_F(LightMgrTest, MotionWithADirectionTypePlaysOneFrame) {
    startCamera(v3(0, 10, 0), v3(0, 10, -50));
    for (int type = 1; type <= 8; type++) {
        // Attached anew for each type, because types 1 to 8 drop the motion after a single frame.
        // The type remains and goes on steering the light, and the white expected below is not the
        // image's colour, which is black at frame 0.
        ASSERT_EQ(mgr_->SetLightMotion(0, 0, LIGHT_BANK, PARALLEL_MOTION, type, 0), 1);
        frame();
        EXPECT_EQ(rec(0, 0).motion, nullptr) << type;
        EXPECT_EQ(rec(0, 0).extraType, type) << "the type stays";
        EXPECT_EQ(pack()->lights[4], light(0, 0));
        expectRgb(colourOf(light(0, 0)), 1, 1, 1);
    }
}

TEST_F(LightMgrTest, TurningTypesKeepTheirPace) {
    startCamera(v3(0, 0, 0), v3(0, 0, -50));
    mgr_->SetLightExtraType(0, 0, 5, 1, 1, 1, 0);
    mgr_->SetLightExtraType(0, 1, 6, 1, 1, 1, 0);
    useScale(3.0f);  // neither follows the frame time
    int wrapped = 0;
    // Type 6 packs two 16-bit angles into extraPhase. The high half grows by 1024 a frame and is
    // back at 0 after 64 frames; the low half grows by 128 and needs 512, so both are 0 together
    // at the end of this loop.
    for (int f = 1; f <= 512; f++) {
        frame();
        float phase;
        // Type 5 keeps a float in the bits of the same field, so it is copied out bytewise rather
        // than converted.
        std::memcpy(&phase, &rec(0, 0).extraPhase, 4);
        if (phase == 0.0f && wrapped == 0) wrapped = f;
        if (f == 64) { EXPECT_EQ(rec(0, 1).extraPhase >> 16, 0u) << "the Y angle turned once"; }
        if (f == 1) {
            const KfVectorNNGL v = vectorOf(light(0, 0));
            // The phase runs from 0 to 1 and is scaled to an angle, with the fraction cut off. The
            // light must use the phase as it stands after the step, since it is read here once the
            // frame is over.
            const KfVectorNNGL e = tiltedFromYaw(int(phase * 65535.0f));
            EXPECT_NEAR(v.x, e.x, 1e-5f);
            EXPECT_NEAR(v.y, e.y, 1e-5f);
            EXPECT_NEAR(v.z, e.z, 1e-5f);
            EXPECT_EQ(rec(0, 1).extraPhase, (1024u << 16) | 128u);
        }
    }
    // A range and not one number, because the phase is a sum of small float steps and rounding
    // decides on which frame it wraps.
    EXPECT_GE(wrapped, 199);
    EXPECT_LE(wrapped, 202);
    EXPECT_EQ(rec(0, 1).extraPhase, 0u) << "the Z angle turned once in 512 frames";
}

TEST_F(LightMgrTest, AmbientTypesColourTheSceneAmbientShownWhenCurrent) {
    mgr_->SetLightScene(1);
    for (int type = 11; type <= 14; type++) {
        // Types 11 to 14 belong to scenes 1 to 4. The colour expected is the one set on the light
        // by the parallel call, not the 1, 1, 1 passed along with the type.
        const int s = type - 10;
        parallel(0, 0, 0.1f * float(s), 0.2f, 0.3f, vec(0, -1, 0));
        mgr_->SetLightExtraType(0, 0, type, 1, 1, 1, 0);
        frame();
        expectRgb(colourOf(mgr_->scene[s - 1].ambient), 0.1f * float(s), 0.2f, 0.3f);
        if (s != 1) {
            EXPECT_EQ(pack()->ambient, mgr_->scene[0].ambient) << "shown only when its scene is current";
            mgr_->SetLightScene(s);
            EXPECT_EQ(pack()->ambient, mgr_->scene[s - 1].ambient);
            mgr_->SetLightScene(1);
        }
    }
}

TEST_F(LightMgrTest, UniformsReachLayerFiveByTheUniformsItOffers) {
    mgr_->SetLightUniform1(0.1f, 0.2f, 0.3f, 0);
    mgr_->SetLightUniform2(0.4f, 0.5f, 0.6f, 7.0f, 0);
    for (unsigned count : {1u, 2u, 3u}) {
        SCOPED_TRACE(count);
        userUniforms(count);
        HyUserUniform* u = env5()->GetCurrentUserUniform();
        ASSERT_NE(u, nullptr);
        // Fills the entries with 9 so that one the light manager did not write can be recognised.
        // With one uniform nothing is written, with two only entry 1, with three entries 1 and 2.
        for (unsigned i = 0; i < count; i++) u[i] = HyUserUniform{9, {9, 9, 9, 9}};
        frame();
        // Fetched again after the frame instead of reusing the pointer from before it.
        u = env5()->GetCurrentUserUniform();
        EXPECT_EQ(u[0].kind, 9) << "entry 0 untouched";
        EXPECT_EQ(u[0].v[0], 9.0f);
        if (count >= 2) {
            EXPECT_EQ(u[1].kind, 0);
            EXPECT_FLOAT_EQ(u[1].v[0], 0.1f);
            EXPECT_FLOAT_EQ(u[1].v[2], 0.3f);
            // The first light uniform has three components, so its fourth is expected to be 0; the
            // second carries uniform2W there.
            EXPECT_EQ(u[1].v[3], 0.0f);
        }
        if (count == 2) {
            EXPECT_EQ(env5()->GetUserUniformCount(), 2);
        }
        if (count >= 3) {
            EXPECT_EQ(u[2].kind, 0);
            EXPECT_FLOAT_EQ(u[2].v[1], 0.5f);
            EXPECT_FLOAT_EQ(u[2].v[3], 7.0f);
        }
    }
}

TEST_F(LightMgrTest, DirectionTypesFromTheCameraWithoutAPlayer) {
    startCamera(v3(3, 20, 40), v3(-5, 2, -10));
    // The points the camera control manager reports.
    KfVectorNNGL p, t;
    ASSERT_EQ(cam_->GetCamPosition(&p), 1);
    ASSERT_EQ(cam_->GetCamTarget(&t), 1);
    // Makes sure the view has a clear slope; with a level one, a wrong sign on y could slip
    // through the comparisons below.
    ASSERT_GT(std::fabs(p.y - t.y), 1.0f);
    const KfVectorNNGL back = vec(p.x - t.x, p.y - t.y, p.z - t.z);
    const KfVectorNNGL ahead = vec(t.x - p.x, t.y - p.y, t.z - p.z);
    // Rebuilds type 6 after its first frame: the camera's rotation without its translation,
    // inverted, then turned by one step about Z (128) and one about Y (1024). The loop sets the
    // type afresh and runs one frame, so exactly one step applies.
    KfMatrixNNGL m, inv;
    cam_->currentCamera->GetMatrix(&m);
    KfUnitMatrixTranslation(&m);
    nnInvertMatrix(&inv, &m);
    KfRotateMatrixZ(&inv, &inv, 128);
    KfRotateMatrixY(&inv, &inv, 1024);
    const KfVectorNNGL forward = vec(0, 0, -1);
    KfVectorNNGL type6;
    KfCalcPoint(&type6, &inv, &forward);
    struct Case {
        int type;
        KfVectorNNGL want;
    };
    // With no player, types 1 and 2 give the same direction, from the target back to the camera,
    // and 3 and 8 the opposite one. Type 5 is not in the table because it turns by its own phase.
    const Case cases[] = {{1, back},
                          {2, back},
                          {3, ahead},
                          {4, tiltedFromYaw(KfArcTan2(-back.x, -back.z))},
                          {6, type6},
                          {7, type7From(back)},
                          {8, ahead}};
    for (const Case& c : cases) {
        mgr_->SetLightExtraType(2, 1, c.type, 0.5f, 0.25f, 1.0f, 0);
        mgr_->SetLightExtraType(0, 3, c.type, 0.5f, 0.25f, 1.0f, 0);
        frame();
        // The same type on a scene that is not current and on set 0 must give the same light. Only
        // the set 0 light is also placed in the pack.
        for (HyLight* l : {light(2, 1), light(0, 3)}) {
            const KfVectorNNGL v = vectorOf(l);
            EXPECT_NEAR(v.x, c.want.x, 1e-4f) << c.type;
            EXPECT_NEAR(v.y, c.want.y, 1e-4f) << c.type;
            EXPECT_NEAR(v.z, c.want.z, 1e-4f) << c.type;
            expectRgb(colourOf(l), 0.5f, 0.25f, 1.0f);
        }
        EXPECT_EQ(pack()->lights[7], light(0, 3));
        EXPECT_EQ(pack()->lights[1], nullptr) << "scene 2 is not current";
    }
}

TEST_F(LightMgrTest, DirectionTypesFollowThePlayersShot) {
    // The camera looks along -z, so a direction taken from it would have no x or y part. The aim
    // and mirror vectors below differ from it clearly, which shows that the player was the source.
    startCamera(v3(0, 0, 0), v3(0, 0, -50));
    startPlayers();
    CPlayer* pl = players_->players[0];
    pl->state = PLSTATE_PLAY;
    // Guards the setup: the player in the play state must be the one the manager reports,
    // otherwise the directions would not come from it.
    ASSERT_EQ(players_->GetNowPlayer(0), 0);
    pl->aimDir = vec(0.6f, -0.8f, 0.0f);
    pl->mirrorDir = vec(0.0f, 0.6f, -0.8f);
    const KfVectorNNGL a = pl->aimDir, m = pl->mirrorDir;
    struct Case {
        int type;
        KfVectorNNGL want;
    };
    // Types 1 and 7 start from the reversed aim, type 2 from the reversed mirror direction, and
    // type 3 takes the aim as it is.
    const Case cases[] = {{1, vec(-a.x, -a.y, -a.z)},
                          {2, vec(-m.x, -m.y, -m.z)},
                          {3, a},
                          {7, type7From(vec(-a.x, -a.y, -a.z))}};
    for (const Case& c : cases) {
        mgr_->SetLightExtraType(0, 0, c.type, 1, 1, 1, 0);
        frame();
        const KfVectorNNGL v = vectorOf(light(0, 0));
        EXPECT_NEAR(v.x, c.want.x, 1e-5f) << c.type;
        EXPECT_NEAR(v.y, c.want.y, 1e-5f) << c.type;
        EXPECT_NEAR(v.z, c.want.z, 1e-5f) << c.type;
    }
}

TEST_F(LightMgrTest, NewPlayerManagerSwitchesLightZeroOfSetZeroOff) {
    parallel(0, 0, 1, 1, 1, vec(0, -1, 0));
    ASSERT_EQ(pack()->lights[4], light(0, 0));
    // Creating the player manager is enough; no frame is run before the flag and the slot are
    // checked.
    startPlayers();
    EXPECT_EQ(rec(0, 0).on, 0);
    EXPECT_EQ(pack()->lights[4], nullptr);
}

TEST_F(LightMgrTest, DirectionTypesWithoutACameraLeaveTheLight) {
    parallel(0, 0, 0.5f, 0.5f, 0.5f, vec(1, 0, 0));
    // Type 5 is left out because it needs no camera. The others must leave direction and colour as
    // they were, even though a different colour is passed with each type.
    for (int type : {1, 2, 3, 4, 6, 7, 8, 9, 10}) {
        mgr_->SetLightExtraType(0, 0, type, 1, 0, 0, 0);
        frame();
        EXPECT_FLOAT_EQ(vectorOf(light(0, 0)).x, 1.0f) << type;
        expectRgb(colourOf(light(0, 0)), 0.5f, 0.5f, 0.5f);
    }
    // Types 9 and 10 must also stay silent here, so the message about a bad light type cannot come
    // from a missing camera or shadow manager.
    EXPECT_EQ(capture_.text().find("ShadowSet"), std::string::npos);
}

TEST_F(LightMgrTest, SpotMotionPlacesShadowWorkAndAParallelOneIsRefused) {
    shadow_ = new_ShadowMgr(root_);
    ASSERT_NE(shadow_, nullptr);
    // Type 9 writes shadow work 0 and type 10 writes work 1. Both need a spot light, because the
    // shadow camera's opening and range are taken from it.
    ASSERT_EQ(mgr_->SetLightMotion(1, 0, LIGHT_BANK, SPOT_MOTION, 9, 0), 1);
    frame();
    HyCamera* cam2 = g_CamMgr->GetCamera(2);
    camtest::expectVecNear(*cam2->GetPosition(), kSpotPos[0], kSpotPos[1], kSpotPos[2]);
    // The target is the position plus the spot's unit direction, (10, 99, 20), not the light's own
    // target 100 units below.
    camtest::expectVecNear(*cam2->GetTarget(), kSpotPos[0], kSpotPos[1] - 1.0f, kSpotPos[2]);
    // The outer angle is measured from the axis, so the full opening is twice that. The next check
    // keeps the comparison from passing with both sides at zero.
    EXPECT_EQ(cam2->GetNNFovy(), 2 * light(1, 0)->GetOuterAngle());
    EXPECT_NE(light(1, 0)->GetOuterAngle(), 0);
    float rn, rf;
    light(1, 0)->GetRange(&rn, &rf);
    EXPECT_EQ(cam2->GetNNZNear(), rn);
    EXPECT_EQ(cam2->GetNNZFar(), rf);
    EXPECT_GT(rf, rn);
    float l, t, r, b;
    g_EnvMgr->GetEnv(2)->m_screen->GetRect(&l, &t, &r, &b);
    EXPECT_EQ(r, 1024.0f);
    EXPECT_EQ(b, 1024.0f);
    EXPECT_EQ(shadow_->work[0].kind, 1);
    EXPECT_EQ(shadow_->work[0].param[1], 0.5f);
    EXPECT_EQ(shadow_->work[0].enabled, 0) << "placing does not enable";
    EXPECT_NE(rec(1, 0).motion, nullptr) << "the shadow types keep their motion";

    // Copied before the refused call so that the whole record can be compared afterwards; a
    // parallel light may only produce the message.
    const ShadowWork before = shadow_->work[1];
    ASSERT_EQ(mgr_->SetLightMotion(2, 3, LIGHT_BANK, PARALLEL_MOTION, 10, 0), 1);
    frame();
    EXPECT_EQ(count(capture_.text(), "ShadowSet LightType Bad.\n"), 1);
    EXPECT_EQ(std::memcmp(&before, &shadow_->work[1], sizeof(before)), 0) << "work 1 left as it was";
}

}  // namespace
