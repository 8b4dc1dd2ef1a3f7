// The game's cell-sprite player without a display: stepping by the
// frame-time scale, the held rest, the queued bank, the backward skip, the
// end test, and the sprite resolution by aspect class.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/app/config_mgr.h"
#include "game/hud/cs_player.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"
#include "tests/common/bank_builder.h"

namespace {

// A sprite over a one-cell scene whose banks end at the given frames.
struct Sprite {
    // Each number in `ends` is the end frame of one bank, so {10, 4} gives bank 0 ending at frame
    // 10 and bank 1 ending at frame 4.
    explicit Sprite(const std::vector<int32_t>& ends, unsigned loop = 1)
        : sceneBytes(cstest::sceneBlock(bankbuild::cellScene({{10, 10, 8, 8}}, ends, int(ends.size())))),
          cropBytes(cstest::cropBlock({{0, "t", {{1, 0, 0, 1, 1}}}})),
          scene(sceneBytes.data(), unsigned(sceneBytes.size())),
          crops(cropBytes.data(), unsigned(cropBytes.size()))
    {
        EXPECT_EQ(CsSetup(&player, &crops, &scene, 0, loop), 1);
    }
    // The byte vectors stand before `scene` and `crops` because members are constructed in
    // declaration order and those two are built from the vectors' data().
    std::vector<uint8_t> sceneBytes, cropBytes;
    CellSprite::CScene scene;
    CCsTextureCrops crops;
    CCsPlayer player;
};

TEST(CsPlayerTest, NewPlayerCarriesItsDefaults)
{
    CCsPlayer p;
    EXPECT_EQ(p.flipH | p.flipV | p.controlFlag, 0u);
    EXPECT_EQ(p.colorR * p.colorG * p.colorB * p.colorA, 1.0f);
    EXPECT_EQ(p.blendMode, 2u);
    EXPECT_EQ(p.animate, 1u);
    EXPECT_EQ(p.visible, 1u);
    EXPECT_EQ(p.frameRest, 0.0f);
    EXPECT_EQ(p.priority, 5000);
    // -1 means that no bank is queued, since 0 is a valid bank number.
    EXPECT_EQ(p.nextAnimBank, -1);
    EXPECT_EQ(p.texCrops, nullptr);
    EXPECT_EQ(p.scene, nullptr);
    for (const CsTexExchange& e : p.texExchange) {
        EXPECT_EQ(e.cell, -1);
        EXPECT_EQ(e.surface, nullptr);
    }
}

TEST(CsPlayerTest, StepsMoveTheFrameByTheScaleUnlessHeldOrStopped)
{
    struct Case {
        const char* name;
        uint32_t animate;
        float rest;
        int steps;
        float frame;
    };
    // A rest uses up one step for each unit before the frame moves: with rest 3, six steps give 6
    // - 3 = 3 frames.
    const Case cases[] = {
        {"animating", 1, 0.0f, 5, 5.0f},
        {"animate 0 never moves", 0, 0.0f, 12, 0.0f},
        {"rest 3 holds three steps", 1, 3.0f, 3, 0.0f},
        {"rest 3 moves on the fourth step", 1, 3.0f, 4, 1.0f},
        {"rest 3, six steps", 1, 3.0f, 6, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The end frame 100 lies far beyond the 12 steps of the longest row, so the handling of a
        // bank's end plays no part here.
        Sprite s({100});
        s.player.animate = c.animate;
        s.player.frameRest = c.rest;
        for (int i = 0; i < c.steps; i++) {
            CsStep(&s.player);
        }
        EXPECT_FLOAT_EQ(s.player.GetFrame(), c.frame);
        EXPECT_EQ(s.player.frameRest, c.animate ? 0.0f : c.rest) << "the rest is used up by every advance";
    }
}

TEST(CsPlayerTest, QueuedBankIsTakenAtTheEndOfTheCurrentBankAndLoops)
{
    // Setup gets loop 0, so the IsLoop check further down sees what taking the queued bank turned
    // on.
    Sprite s({10, 4}, 0);
    s.player.nextAnimBank = 1;
    // Nine steps stop one frame short of bank 0's end, and the assertion names the step if the
    // queue is taken early.
    for (int i = 0; i < 9; i++) {
        CsStep(&s.player);
        ASSERT_EQ(s.player.GetAnimBankNo(), 0) << "step " << i + 1;
    }
    EXPECT_FLOAT_EQ(s.player.GetFrame(), 9.0f);
    EXPECT_EQ(s.player.nextAnimBank, 1);
    // One step does the whole change: the frame reaches 10, bank 1 starts at frame 0 and the queue
    // goes back to -1.
    CsStep(&s.player);
    EXPECT_EQ(s.player.GetAnimBankNo(), 1) << "the frame reached bank 0's end frame 10";
    EXPECT_FLOAT_EQ(s.player.GetFrame(), 0.0f);
    EXPECT_EQ(s.player.nextAnimBank, -1);
    EXPECT_TRUE(s.player.IsLoop());
    // Without a wrap five steps from 0 would leave the frame at 5.
    for (int i = 0; i < 5; i++) {
        CsStep(&s.player);
    }
    EXPECT_EQ(s.player.GetAnimBankNo(), 1);
    EXPECT_LT(s.player.GetFrame(), 4.0f) << "bank 1 loops past its end frame 4";
}

TEST(CsPlayerTest, FrameSkipMovesEitherWayAndNeverTakesTheQueuedBank)
{
    Sprite s({10, 4}, 0);
    s.player.SetFrame(5.0f);
    s.player.FrameSkip(-1.0f);
    EXPECT_FLOAT_EQ(s.player.GetFrame(), 4.0f);
    s.player.nextAnimBank = 1;
    // 4 + 6 lands exactly on bank 0's end frame, where CsStep would take the queued bank;
    // FrameSkip leaves both the bank and the queue alone.
    s.player.FrameSkip(6.0f);
    EXPECT_FLOAT_EQ(s.player.GetFrame(), 10.0f);
    EXPECT_EQ(s.player.GetAnimBankNo(), 0);
    EXPECT_EQ(s.player.nextAnimBank, 1);
    // animate 0 blocks a skip as it blocks a step: the frame stays at 10 instead of falling to 7.
    s.player.animate = 0;
    s.player.FrameSkip(-3.0f);
    EXPECT_FLOAT_EQ(s.player.GetFrame(), 10.0f);
}

TEST(CsPlayerTest, EndTestReadsTheCurrentBanksEndFrame)
{
    CCsPlayer none;
    EXPECT_EQ(CsGetEndFrame(&none), -1);
    EXPECT_EQ(CsIsEnd(&none), 1) << "a player without scene has ended";

    Sprite s({6, 20});
    EXPECT_EQ(CsIsEnd(&s.player), 0);
    s.player.SetFrame(6.0f);
    EXPECT_EQ(CsIsEnd(&s.player), 1);
    // The end test now compares with bank 1's 20, so frame 6, which ended bank 0, no longer counts
    // as the end.
    s.player.SetAnimBankNo(1);
    EXPECT_EQ(CsGetEndFrame(&s.player), 20);
    EXPECT_EQ(CsIsEnd(&s.player), 0);
    // The scene has banks 0 and 1. A bank number outside it gives end frame 0, which differs from
    // the -1 of a player without scene.
    s.player.SetAnimBankNo(7);
    EXPECT_EQ(CsGetEndFrame(&s.player), 0) << "a bank the scene lacks is not read";
}

TEST(CsPlayerTest, SpriteResolutionIs640By480ForEveryAspectClass)
{
    CConfigMgr config;
    // The global points at a local object during this test, so the old pointer has to be put back
    // before `config` goes out of scope.
    CConfigMgr* saved = pConfigMgr;
    pConfigMgr = &config;
    // Classes 0 to 5 come back as the return value and the others give -1, but the size is written
    // in both cases; w and h start at 0 to prove that.
    for (int aspect : {0, 1, 2, 3, 4, 5, -1, 6, 99}) {
        SCOPED_TRACE(aspect);
        config.aspectClass = aspect;
        unsigned w = 0, h = 0;
        EXPECT_EQ(GetSpriteResolution(&w, &h), aspect >= 0 && aspect <= 5 ? aspect : -1);
        EXPECT_EQ(w, 640u);
        EXPECT_EQ(h, 480u);
    }
    pConfigMgr = nullptr;
    unsigned w = 0, h = 0;
    EXPECT_EQ(GetSpriteResolution(&w, &h), -1) << "no settings manager";
    EXPECT_EQ(w * h, 640u * 480u);
    pConfigMgr = saved;
}

// The one mapping: the interface frame's corners, the sets' frames and the
// guns' full scale all reach the far corner of whatever screen size.
TEST(CsPlayerTest, TheLayoutFramesAndTheGunsMapOntoTheWholeScreen)
{
    struct Case {
        CsLayoutFrame frame;
        float width, height;
    } cases[] = {{CS_FRAME_INTERFACE, 640, 480}, {CS_FRAME_INTERFACE, 1024, 600}, {CS_FRAME_SMALL, 640, 480},
                 {CS_FRAME_LARGE, 800, 600}};
    for (const Case& c : cases) {
        float x = 0.0f, y = 0.0f;
        CsLayoutToScreen(c.frame.width, c.frame.height, c.width, c.height, &x, &y, c.frame);
        EXPECT_FLOAT_EQ(x, c.width);
        EXPECT_FLOAT_EQ(y, c.height);
        // The two axes use different fractions so that a swap would show: on a 640 by 480 screen
        // the point is (320, 120).
        CsLayoutToScreen(c.frame.width * 0.5f, c.frame.height * 0.25f, c.width, c.height, &x, &y, c.frame);
        EXPECT_FLOAT_EQ(x, c.width * 0.5f);
        EXPECT_FLOAT_EQ(y, c.height * 0.25f);
        float lx = 0.0f, ly = 0.0f;
        // Feeds the screen point just computed back through the inverse, which has to return the
        // layout point it came from.
        CsScreenToLayout(x, y, c.width, c.height, &lx, &ly, c.frame);
        EXPECT_FLOAT_EQ(lx, c.frame.width * 0.5f);
        EXPECT_FLOAT_EQ(ly, c.frame.height * 0.25f);
        CsGunToLayout(CS_GUN_FULL_SCALE, 0.0f, &lx, &ly, c.frame);
        EXPECT_FLOAT_EQ(lx, c.frame.width);
        EXPECT_FLOAT_EQ(ly, 0.0f);
    }
    float lx = 1.0f, ly = 1.0f;
    // The outputs start at 1, so the zeros show that they are written even when there is no size
    // to divide by.
    CsScreenToLayout(10.0f, 10.0f, 0.0f, 0.0f, &lx, &ly);
    EXPECT_EQ(lx, 0.0f) << "a screen without size";
    EXPECT_EQ(ly, 0.0f);
}

TEST(CsPlayerTest, AFrameScopeHoldsForItsLifeAndNests)
{
    EXPECT_EQ(CsCurrentFrame().width, CS_LAYOUT_WIDTH);
    {
        const CsFrameScope small(CS_FRAME_SMALL);
        EXPECT_EQ(CsCurrentFrame().width, 640.0f);
        {
            const CsFrameScope large(CS_FRAME_LARGE);
            EXPECT_EQ(CsCurrentFrame().width, 1280.0f);
        }
        // Closing the inner scope brings back the small frame that encloses it, not the default
        // layout.
        EXPECT_EQ(CsCurrentFrame().height, 480.0f);
    }
    EXPECT_EQ(CsCurrentFrame().height, CS_LAYOUT_HEIGHT);
}

}  // namespace
