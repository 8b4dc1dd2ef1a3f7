// The screen-copy module played in small effects without a display: the copy
// object it places on the leaf every frame, its sort values, colours and
// draw flags by sort mode, and the grab box of each grab mode.
#include <gtest/gtest.h>

#include <cstring>

#include "game/render/acm_screen_copy.h"
#include "tests/game/acm_game_fixture.h"

namespace {

using acmgame::Translate;
using acmtx::Module;

Module Copy(int32_t buffer, int32_t grabMode, float size, int32_t sortMode, float sortOffset)
{
    Module m{810004, {}};
    m.block.I(buffer).I(grabMode).F(size).I(sortMode).F(sortOffset);
    return m;
}

// The camera sits at (0, 0, 10) looking at the origin; with a unit
// projection a point (x, y, z) lands at 320 + 320 x, 240 + 240 y (from the
// bottom left) and is in front while z < 10.
class AcmScreenCopyTest : public acmgame::AcmGameTest {
protected:
    void SetUp() override
    {
        AcmGameTest::SetUp();
        if (HasFatalFailure())
            return;
        AttachSortManager(16);
        if (HasFatalFailure())
            return;
        SpkMatrixUnit(&env_->projectionMatrix);
    }
    void Frame() { SortedFrame(); }
    SpkSpangleCopyTexture* Attached()
    {
        SpkSpangleSortManager* sort = spangles_->m_pSortManager;
        if (sort->GetFrameCount() != 1)
            return nullptr;
        return dynamic_cast<SpkSpangleCopyTexture*>(sort->GetFrameEntry(0)->spangle);
    }
    struct Box {
        int left, top, width, height;
        bool operator==(const Box&) const = default;
    };
    // The grab box of a copy module at the point, or nothing.
    bool GrabAt(int32_t mode, float size, float x, float y, float z, Box* box)
    {
        PlayModules({Translate(x, y, z), Copy(3, mode, size, 0, 0)});
        Frame();
        SpkSpangleCopyTexture* copy = Attached();
        EXPECT_NE(copy, nullptr);
        const bool ok = copy && copy->GrabBox(&box->left, &box->top, &box->width, &box->height);
        Stop();
        return ok;
    }
};

TEST_F(AcmScreenCopyTest, CopyObjectTakesTheParametersAndIsAttachedOnTheLeafEveryFrame)
{
    env_->screenWidth = 320;
    env_->screenHeight = 200;
    PlayModules({Translate(1, 2, 3), Copy(7, 2, 64.0f, 6, 2.5f)});
    auto* module = ModuleOf<_acmTextureCopy>();
    for (int f = 0; f < 3; f++) {
        Frame();
        module = ModuleOf<_acmTextureCopy>();
        ASSERT_NE(module, nullptr);
        ASSERT_NE(module->copy, nullptr);
        EXPECT_EQ(Attached(), module->copy) << "frame " << f;
    }
    EXPECT_EQ(std::memcmp(module->GetTag(), "TRSR", 4), 0);
    EXPECT_NE(module->state & ACK_MOM_DRAWS, 0u);
    SpkSpangleCopyTexture* c = module->copy;
    EXPECT_EQ(c->buffer, 7);
    EXPECT_EQ(c->grabMode, 2);
    EXPECT_EQ(c->size, 64.0f);
    EXPECT_EQ(c->sortMode, 6);
    EXPECT_EQ(c->sortOffset, 2.5f);
    EXPECT_EQ(c->screenWidth, 320);
    EXPECT_EQ(c->screenHeight, 200);
    EXPECT_EQ(c->worldMatrix.m[12], 1.0f);
    EXPECT_EQ(c->worldMatrix.m[14], 3.0f);
    EXPECT_EQ(c->AttachResource(nullptr), 0);
    const unsigned used = HeapStatus().usedCount;
    Stop();
    EXPECT_LT(HeapStatus().usedCount, used) << "the copy object goes with its module";
}

TEST_F(AcmScreenCopyTest, SortModesGiveTheirValuesColoursAndDrawFlags)
{
    struct Case {
        int32_t mode;
        float value;  // for d = 30 and sort offset 2.5
        float alpha;  // -1: unchanged
        uint8_t flags;
    };
    const Case cases[] = {
        {0, 30.01f, 0.99f, 8}, {1, 29.99f, 0.99f, 8}, {2, 29.99f, 1.0f, 4},      {3, 30.01f, 1.0f, 4},
        {4, 0.01f, 0.99f, 8},  {5, 999999.0f, 1.0f, 4}, {6, 32.5f, 0.99f, 8}, {7, 32.5f, 1.0f, 4},
        {8, 30.0f, -1.0f, 8},  {-1, 30.0f, -1.0f, 8},
    };
    for (const Case& c : cases) {
        // 30 in front of the camera along its view axis: both distances are 30.
        PlayModules({Translate(0, 0, -20), Copy(3, 0, 0, c.mode, 2.5f)});
        Frame();
        SpkSpangleCopyTexture* copy = Attached();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->sortFlags, SPK_SORT_NOT_OPAQUE) << "created translucent";
        copy->materialColor.a = 0.5f;
        EXPECT_NEAR(copy->GetZDistanceToCamera(env_->camera), c.value, 1e-3f) << c.mode;
        EXPECT_NEAR(copy->GetDistanceToCamera(env_->camera), c.value, 1e-3f) << c.mode;
        EXPECT_EQ(copy->sortFlags, c.flags) << c.mode;
        EXPECT_EQ(copy->materialColor.a, c.alpha < 0 ? 0.5f : c.alpha) << c.mode;
        if (c.alpha >= 0) {
            EXPECT_EQ(copy->materialColor.r, 1.0f);
            EXPECT_EQ(copy->materialColor.b, 1.0f);
        }
        Stop();
    }
}

TEST_F(AcmScreenCopyTest, DepthSortValueCountsOnlyWhatIsInFrontOfTheCamera)
{
    PlayModules({Translate(0, 0, 20), Copy(3, 0, 0, 0, 0)});
    Frame();
    SpkSpangleCopyTexture* copy = Attached();
    ASSERT_NE(copy, nullptr);
    EXPECT_NEAR(copy->GetZDistanceToCamera(env_->camera), 0.01f, 1e-6f) << "behind the camera: depth 0";
    EXPECT_NEAR(copy->GetDistanceToCamera(env_->camera), 10.01f, 1e-4f);
}

TEST_F(AcmScreenCopyTest, GrabBoxesByModeAreClippedToTheScreen)
{
    Box box{};
    // Square of 64 centred at (10, 20): the 42 x 52 corner at (0, 0).
    ASSERT_TRUE(GrabAt(2, 64.0f, -0.96875f, -0.9166667f, 0, &box));
    EXPECT_EQ(box, (Box{0, 0, 42, 52}));
    // Square past the top right: cut at the edges.
    ASSERT_TRUE(GrabAt(2, 64.0f, 0.96875f, 0.9166667f, 0, &box));
    EXPECT_EQ(box, (Box{598, 428, 42, 52}));
    // The unit cube at the origin spans 320 x 240 half sizes; a factor of
    // 0.25 takes 80 x 60 around the centre.
    ASSERT_TRUE(GrabAt(1, 0.25f, 0, 0, 0, &box));
    EXPECT_EQ(box, (Box{280, 210, 80, 60}));
    // Mode 0: the whole screen wherever the leaf is.
    ASSERT_TRUE(GrabAt(0, 0, 0, 0, 50, &box));
    EXPECT_EQ(box, (Box{0, 0, 640, 480}));
    // Across the camera plane: the whole screen.
    ASSERT_TRUE(GrabAt(1, 1.0f, 0, 0, 10, &box));
    EXPECT_EQ(box, (Box{0, 0, 640, 480}));
    // Behind the camera, or wholly off screen: nothing.
    EXPECT_FALSE(GrabAt(2, 64.0f, 0, 0, 20, &box));
    EXPECT_FALSE(GrabAt(1, 1.0f, 0, 0, 20, &box));
    EXPECT_FALSE(GrabAt(2, 16.0f, 3.0f, 0, 0, &box));
    EXPECT_FALSE(GrabAt(7, 16.0f, 0, 0, 0, &box)) << "no such grab mode";
}

TEST_F(AcmScreenCopyTest, NoCopyObjectWithoutRoomAndNothingAttached)
{
    // The window opens in the second frame, after the leaf is made.
    Module copy = Copy(3, 0, 0, 0, 0);
    copy.start = 1;
    PlayModules({copy});
    Frame();
    auto* module = ModuleOf<_acmTextureCopy>();
    ASSERT_NE(module, nullptr);
    Exhaust();
    Frame();
    Refill();
    EXPECT_EQ(module->copy, nullptr);
    EXPECT_EQ(spangles_->m_pSortManager->GetFrameCount(), 0);
    Frame();
    EXPECT_EQ(spangles_->m_pSortManager->GetFrameCount(), 0) << "made once, at the window's first exec";
}

}  // namespace
