// The fog manager without a display: fog set at once or faded, checked on
// layer 5's draw attribute and the clear colour, the enable bit holding a
// fade, and every operation without layer 5.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/app/evt_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/fog_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/varn/hy_system_varn.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "tests/game/cam_fixture.h"

namespace {

// Gives each test a fog manager with real layer environments and attributes, so results are read
// back from the state the fog manager writes instead of from a log.
class FogMgrTest : public camtest::CamTest {
protected:
    void SetUp() override {
        camtest::CamTest::SetUp();
        // The block is counted in 32-bit words: 4194304 words for the 16 MB heap and 16 more,
        // which makes it 64 bytes larger than the size the heap is given.
        kitBlock_.assign(kKitHeapBytes / 4 + 16, 0);
        _spkHeapSystemInit();
        kitHeap_ = std::make_unique<SpkHeap>(kitBlock_.data(), kKitHeapBytes, 32);
        // The global heap has to be in place before the environment manager starts, because the
        // layers' environments take their memory from it.
        _spkHeapSetGlobal(kitHeap_.get());
        EnvMgrInit();
        ASSERT_NE(g_EnvMgr, nullptr);
        ASSERT_NE(env5(), nullptr);
        g_CPauseMgr.Init();
        backColour(0.0f, 0.0f, 0.0f);
        mgr_ = new_FogMgr(root_);
        ASSERT_NE(mgr_, nullptr);
    }
    void TearDown() override {
        // Goes in the reverse order of SetUp: the fog manager first, then the environments, and
        // the heap they lived in last. A test may have deleted the manager already; it then leaves
        // null here, and deleting null does nothing.
        delete mgr_;
        EXPECT_EQ(pFogMgr, nullptr);
        g_CPauseMgr.Init();
        EnvMgrExit();
        _spkHeapSystemFinish();
        kitHeap_.reset();
        camtest::CamTest::TearDown();
    }

    // Looks the layer up on each call instead of caching it, so a test that empties the slot sees
    // the change. The two helpers below need the layer to be present.
    HyEnv* env5() { return g_EnvMgr->GetEnv(ENV_LAYER_MAIN); }
    HyAttribute* attr() { return env5()->GetCurrentAttribute(); }
    bool fogBit() { return (attr()->m_control & HY_ATTR_FOG) != 0; }
    static void backColour(float r, float g, float b) {
        KfColorNNGL c;
        c.r = r;
        c.g = g;
        c.b = b;
        c.a = 1.0f;
        HySystemSetBackColorRGBA(&c);
    }
    // The default tolerance of 0 demands exact equality, which suits values set at once. Faded
    // values pass a small tolerance for rounding.
    static void expectBack(float r, float g, float b, float tol = 0.0f) {
        const KfColorNNGL* c = HySystemGetBackColor();
        EXPECT_NEAR(c->r, r, tol);
        EXPECT_NEAR(c->g, g, tol);
        EXPECT_NEAR(c->b, b, tol);
        EXPECT_EQ(c->a, 1.0f);
    }
    // Fog on at once with a known range and colour.
    void fogOn(float r, float g, float b, float n, float f) {
        // A failed assertion here leaves this helper but not the calling test, which would go on
        // without fog.
        ASSERT_EQ(mgr_->FogSet(r, g, b, n, f, 0, 0.0f), 1);
        ASSERT_TRUE(fogBit());
    }

    static constexpr unsigned kKitHeapBytes = 16u << 20;  // every layer's scene-kit environment
    std::vector<uint32_t> kitBlock_;
    std::unique_ptr<SpkHeap> kitHeap_;
    CFogMgr* mgr_ = nullptr;
};

TEST_F(FogMgrTest, CreatedUnderTheParentWithoutAFade) {
    EXPECT_EQ(pFogMgr, mgr_);
    EXPECT_EQ(root_->GetFirstChild(), mgr_);
    EXPECT_EQ(mgr_->fading, 0);
    EXPECT_EQ(mgr_->GetFogEnable(), 0) << "a new layer has no fog";
}

// Every way of FogSet that applies at once: fade 0, a fade while fog is
// off, and a fade of no frames (which would divide by zero in its step).
TEST_F(FogMgrTest, FogSetAppliesAtOnce) {
    struct Case {
        const char* name;
        unsigned fade;
        bool fogBefore;
        float frames;
    };
    const Case cases[] = {
        {"no fade, fog off", 0, false, 30.0f},
        {"no fade, fog on", 0, true, 30.0f},
        {"fade while fog is off", 1, false, 30.0f},
        {"fade of 0 frames", 1, true, 0.0f},
        {"fade of negative frames", 1, true, -3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fogBefore) {
            fogOn(0.0f, 0.0f, 0.0f, 1.0f, 2.0f);
        } else {
            // The previous case leaves fog on, so it has to be switched off for the cases that
            // start without it.
            ASSERT_EQ(mgr_->FogOff(), 1);
        }
        mgr_->fading = 1;  // an earlier fade that the immediate set ends
        backColour(0.0f, 0.0f, 0.0f);
        EXPECT_EQ(mgr_->FogSet(1.0f, 0.5f, 0.25f, 10.0f, 200.0f, c.fade, c.frames), 1);
        EXPECT_TRUE(fogBit());
        EXPECT_EQ(mgr_->GetFogEnable(), 1);
        EXPECT_EQ(mgr_->fading, 0);
        EXPECT_EQ(attr()->m_fogNear, 10.0f);
        EXPECT_EQ(attr()->m_fogFar, 200.0f);
        EXPECT_EQ(attr()->m_fogNearAmount, 0.0f);
        EXPECT_EQ(attr()->m_fogFarAmount, 1.0f);
        // The channels are 255, 127.5 and 63.75, cut to FF, 7F and 3F. The clear colour keeps the
        // exact floats.
        EXPECT_EQ(attr()->m_fogColor, 0x00FF7F3Fu);
        expectBack(1.0f, 0.5f, 0.25f);
    }
}

TEST_F(FogMgrTest, ColourWordTakesEachChannelTruncatedWithAlphaZero) {
    struct Case {
        float r, g, b;
        uint32_t word;
    };
    // Truncation shows near whole steps: 0.999 gives 254.745 and so FE, 0.004 gives 1.02 and so
    // 01, and 0.0039 gives 0.9945 and so 00. The clear colour is neither cut nor limited, so 2.0
    // arrives there unchanged.
    const Case cases[] = {
        {1.0f, 0.5f, 0.25f, 0x00FF7F3Fu},
        {0.0f, 0.0f, 1.0f, 0x000000FFu},
        {0.999f, 0.004f, 0.0039f, 0x00FE0100u},
        {2.0f, 0.0f, 0.0f, 0x00FE0000u},  // 510 cut to its low byte
    };
    for (const Case& c : cases) {
        ASSERT_EQ(mgr_->FogSet(c.r, c.g, c.b, 1.0f, 2.0f, 0, 0.0f), 1);
        EXPECT_EQ(attr()->m_fogColor, c.word) << c.r << " " << c.g << " " << c.b;
        expectBack(c.r, c.g, c.b);
    }
}

TEST_F(FogMgrTest, EqualNearAndFarKeepThePreviousRange) {
    fogOn(0.2f, 0.2f, 0.2f, 10.0f, 100.0f);
    for (bool fogBefore : {true, false}) {
        if (!fogBefore) {
            ASSERT_EQ(mgr_->FogOff(), 1);
        }
        // A range of no width is ignored while the colour is still taken, and the call reports
        // success. The second pass shows that FogOff does not erase the stored range of 10 to 100.
        EXPECT_EQ(mgr_->FogSet(0.0f, 0.0f, 1.0f, 50.0f, 50.0f, 0, 0.0f), 1);
        EXPECT_TRUE(fogBit()) << fogBefore;
        EXPECT_EQ(attr()->m_fogNear, 10.0f) << fogBefore;
        EXPECT_EQ(attr()->m_fogFar, 100.0f) << fogBefore;
        EXPECT_EQ(attr()->m_fogColor, 0x000000FFu) << fogBefore;
        expectBack(0.0f, 0.0f, 1.0f);
    }
}

// A 30-frame fade at scale 1 (no frame-rate manager) from a colour stored
// as 8 bits: the start is 127/255, nothing changes when it is asked for,
// every step moves the attribute and the clear colour, and frame 30 lands
// exactly on the target. The game is paused throughout: the fade runs on.
TEST_F(FogMgrTest, FadeStepsToItsTargetOnTheLastFrameAlsoWhilePaused) {
    fogOn(0.5f, 0.0f, 1.0f, 10.0f, 100.0f);
    const uint32_t startWord = attr()->m_fogColor;
    ASSERT_EQ(mgr_->FogSet(1.0f, 0.5f, 0.0f, 20.0f, 300.0f, 1, 30.0f), 1);
    EXPECT_EQ(mgr_->fading, 1);
    EXPECT_EQ(mgr_->fadeTotal, 30.0f);
    EXPECT_EQ(mgr_->fadeRemain, 30.0f);
    EXPECT_EQ(attr()->m_fogColor, startWord) << "nothing is applied when the fade starts";
    EXPECT_EQ(attr()->m_fogNear, 10.0f);
    expectBack(0.5f, 0.0f, 1.0f);
    // The fade starts from the colour word, which holds 127 for the 0.5 set above, so the start is
    // 0.49804 and not 0.5.
    const float startR = 127.0f / 255.0f;
    EXPECT_NEAR(mgr_->startColor[0], startR, 1e-6f);
    EXPECT_NEAR(mgr_->startColor[2], 1.0f, 1e-6f);
    EXPECT_EQ(mgr_->startNear, 10.0f);
    EXPECT_EQ(mgr_->startFar, 100.0f);

    g_CPauseMgr.paused = 1;
    for (int frame = 1; frame <= 30; frame++) {
        SCOPED_TRACE(frame);
        mgr_->Main();
        // The share of the start value still left. On frame 15 it is 0.5, so near is 15 and far is
        // 200.
        const float t = float(30 - frame) / 30.0f;
        const float r = startR * t + 1.0f * (1.0f - t);
        const float g = 0.5f * (1.0f - t);
        const float b = 1.0f * t;
        EXPECT_NEAR(attr()->m_fogNear, 10.0f * t + 20.0f * (1.0f - t), 1e-4f);
        EXPECT_NEAR(attr()->m_fogFar, 100.0f * t + 300.0f * (1.0f - t), 1e-3f);
        expectBack(r, g, b, 1e-5f);
        EXPECT_EQ(mgr_->fading, frame < 30 ? 1 : 0);
    }
    EXPECT_EQ(mgr_->fadeRemain, 0.0f);
    EXPECT_EQ(attr()->m_fogNear, 20.0f);
    EXPECT_EQ(attr()->m_fogFar, 300.0f);
    EXPECT_EQ(attr()->m_fogColor, 0x00FF7F00u);
    expectBack(1.0f, 0.5f, 0.0f);
    // Over: later frames change nothing.
    backColour(0.0f, 0.0f, 0.0f);
    mgr_->Main();
    EXPECT_EQ(attr()->m_fogNear, 20.0f);
    expectBack(0.0f, 0.0f, 0.0f);
}

TEST_F(FogMgrTest, ClearedFogBitHoldsTheFadeAndFogOffEndsIt) {
    fogOn(0.0f, 0.0f, 0.0f, 0.0f, 100.0f);
    ASSERT_EQ(mgr_->FogSet(1.0f, 1.0f, 1.0f, 0.0f, 400.0f, 1, 30.0f), 1);
    // Ten of 30 frames leave 20, so far is 100 * 20/30 + 400 * 10/30 = 200.
    for (int i = 0; i < 10; i++) {
        mgr_->Main();
    }
    EXPECT_EQ(mgr_->fadeRemain, 20.0f);
    const float held = attr()->m_fogFar;
    EXPECT_NEAR(held, 200.0f, 1e-3f);

    FogMgr_SetFogEnable(0);
    EXPECT_EQ(mgr_->GetFogEnable(), 0);
    EXPECT_EQ(mgr_->fading, 1) << "clearing the bit does not end the fade";
    for (int i = 0; i < 5; i++) {
        mgr_->Main();
    }
    EXPECT_EQ(mgr_->fadeRemain, 20.0f);
    EXPECT_EQ(attr()->m_fogFar, held);
    EXPECT_EQ(attr()->m_fogNear, 0.0f);

    mgr_->SetFogEnable(1);
    EXPECT_EQ(mgr_->GetFogEnable(), 1);
    EXPECT_EQ(attr()->m_fogFar, held) << "setting the bit alone applies nothing";
    // The fade goes on from where it was held, without catching up the five frames in between: 19
    // are left and far moves from 200 to 210.
    mgr_->Main();
    EXPECT_EQ(mgr_->fadeRemain, 19.0f);
    EXPECT_NEAR(attr()->m_fogFar, 100.0f * 19.0f / 30.0f + 400.0f * 11.0f / 30.0f, 1e-3f);

    EXPECT_EQ(mgr_->FogOff(), 1);
    EXPECT_FALSE(fogBit());
    EXPECT_EQ(mgr_->fading, 0);
    // The bit has to be on again for this check. With it off, a fade that had survived FogOff
    // would be held and go unnoticed.
    mgr_->SetFogEnable(1);
    const float afterOff = attr()->m_fogFar;
    mgr_->Main();
    EXPECT_EQ(attr()->m_fogFar, afterOff) << "FogOff ended the fade for good";
    EXPECT_EQ(mgr_->fadeRemain, 19.0f);
}

TEST_F(FogMgrTest, WithoutLayerFiveNothingChanges) {
    fogOn(0.5f, 0.5f, 0.5f, 1.0f, 2.0f);
    ASSERT_EQ(mgr_->FogSet(1.0f, 1.0f, 1.0f, 5.0f, 9.0f, 1, 30.0f), 1);
    // The slot is emptied by hand and the pointer kept, since it must be back before the attribute
    // is read again and before the environments are torn down.
    HyEnv* saved = g_EnvMgr->m_pEnv[ENV_LAYER_MAIN];
    const HyAttribute before = *attr();
    g_EnvMgr->m_pEnv[ENV_LAYER_MAIN] = nullptr;
    backColour(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(mgr_->FogSet(0.0f, 1.0f, 0.0f, 3.0f, 4.0f, 0, 0.0f), 0);
    EXPECT_EQ(mgr_->FogOff(), 0);
    EXPECT_EQ(mgr_->GetFogEnable(), 0);
    mgr_->SetFogEnable(0);
    FogMgr_SetFogEnable(0);
    mgr_->Main();
    // The fade started above still has its full 30 frames, so neither FogOff nor Main touched it.
    EXPECT_EQ(mgr_->fading, 1) << "FogOff without the layer leaves the fade";
    EXPECT_EQ(mgr_->fadeRemain, 30.0f);
    expectBack(0.0f, 0.0f, 0.0f);
    g_EnvMgr->m_pEnv[ENV_LAYER_MAIN] = saved;
    EXPECT_EQ(attr()->m_control, before.m_control);
    EXPECT_EQ(attr()->m_fogColor, before.m_fogColor);
    EXPECT_EQ(attr()->m_fogNear, before.m_fogNear);

    // Without a manager the plain form does nothing.
    delete mgr_;
    // Leaves null for TearDown, which deletes this pointer as well.
    mgr_ = nullptr;
    EXPECT_EQ(pFogMgr, nullptr);
    FogMgr_SetFogEnable(0);
    EXPECT_TRUE(fogBit());
}

// A script command: opcode, argument count, float arguments.
std::vector<int32_t> command(int opcode, std::initializer_list<float> args) {
    std::vector<int32_t> cmd = {opcode, int32_t(args.size())};
    for (float f : args) {
        int32_t w;
        // Script words are integers, so a float argument travels as its bit pattern. A plain
        // conversion would turn 0.5 into 0.
        std::memcpy(&w, &f, sizeof w);
        cmd.push_back(w);
    }
    return cmd;
}

TEST_F(FogMgrTest, EventScriptFogCommandsReachTheManagerWithoutALink) {
    constexpr int kFogSet = 31, kFogOff = 32;
    EvtLinks_Install(nullptr);
    const std::vector<int32_t> first = command(kFogSet, {0.5f, 0.25f, 1.0f, -35.0f, -600.0f});
    // The handler is called straight from the command table with null for its first two arguments,
    // so it has to work from the command words and the global fog manager.
    EXPECT_EQ(g_EvtCommandTable[kFogSet](nullptr, nullptr, first.data()), EVT_NEXT);
    EXPECT_TRUE(fogBit()) << "fog was off: set at once";
    EXPECT_EQ(mgr_->fading, 0);
    EXPECT_EQ(attr()->m_fogColor, 0x007F3FFFu);
    EXPECT_EQ(attr()->m_fogNear, -35.0f);
    EXPECT_EQ(attr()->m_fogFar, -600.0f);

    const std::vector<int32_t> second = command(kFogSet, {1.0f, 1.0f, 1.0f, -10.0f, -100.0f});
    EXPECT_EQ(g_EvtCommandTable[kFogSet](nullptr, nullptr, second.data()), EVT_NEXT);
    EXPECT_EQ(mgr_->fading, 1) << "fog on: a fade";
    // The command has five arguments and no length, so the 30 frames are not taken from the script
    // here.
    EXPECT_EQ(mgr_->fadeTotal, 30.0f);
    EXPECT_EQ(mgr_->targetNear, -10.0f);

    const std::vector<int32_t> off = command(kFogOff, {});
    EXPECT_EQ(g_EvtCommandTable[kFogOff](nullptr, nullptr, off.data()), EVT_NEXT);
    EXPECT_FALSE(fogBit());
    EXPECT_EQ(mgr_->fading, 0);
}

}  // namespace
