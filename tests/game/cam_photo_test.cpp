// Camera photos on their clocks: the fly-in corners, the fade, the texture
// coordinates of the viewfinder, a photo started again while it shows, and
// the post step leaving the 2-D set-up alone while both photos are idle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/players/camera/cam_photo.h"
#include "model/System/nnsystem.h"
#include "toolkit/task/ml_task.h"

namespace {

// Runs the photo manager without drawing: start fills in a photo as the game would, Main advances
// its clock, and CamPhoto_CalcQuad turns the clock and viewfinder into corners, texture
// coordinates and colour. Some tests write the clock directly to sample a moment, others step Main
// to check when a photo ends. The manager hangs from the task root, so deleting the root must also
// clear g_pCamPhotoMgr.
class CamPhotoTest : public testing::Test {
protected:
    void SetUp() override {
        root_ = new MlTask(&tasks_);
        mgr_ = new_CamPhotoMgr(root_);
        ASSERT_EQ(g_pCamPhotoMgr, mgr_);
    }
    void TearDown() override {
        delete root_;
        EXPECT_EQ(g_pCamPhotoMgr, nullptr);
    }
    // What the camera mini game writes to start a photo.
    void start(int p, float l, float t, float r, float b) {
        // The clock is left alone here, so calling this for a photo that is showing changes its
        // rectangle but not its timing.
        CCamPhoto* ph = mgr_->photo[p];
        ph->kind = p;
        ph->state = 1;
        ph->topLeft.x = l;
        ph->topLeft.y = t;
        ph->bottomRight.x = r;
        ph->bottomRight.y = b;
    }
    CamPhotoQuad quad(int p) {
        CamPhotoQuad q;
        CamPhoto_CalcQuad(mgr_->photo[p], &q);
        return q;
    }

    MlTaskSystem tasks_;
    MlTask* root_ = nullptr;
    CCamPhotoMgr* mgr_ = nullptr;
};

TEST_F(CamPhotoTest, PhotosStartIdle) {
    for (CCamPhoto* p : mgr_->photo) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->state, 0);
        EXPECT_EQ(p->kind, 0);
        EXPECT_EQ(p->time, 0.0f);
        EXPECT_EQ(p->topLeft.x, 0.0f);
        EXPECT_EQ(p->bottomRight.y, 0.0f);
    }
    mgr_->Main();
    EXPECT_EQ(mgr_->photo[0]->time, 0.0f) << "an idle clock does not run";
}

TEST_F(CamPhotoTest, FlyInGoesFromTheStartRectangleToTheTarget) {
    const float tl[2] = {100, 50};
    // Corners run top left, top right, bottom left, bottom right. The start rectangle is 460 x 325
    // from the viewfinder's top left corner, while the viewfinder passed in is 300 x 250.
    const float starts[4][2] = {{100, 50}, {560, 50}, {100, 375}, {560, 375}};
    const float targets[2][4][2] = {{{30, 336}, {630, 336}, {30, 758}, {630, 758}},
                                    {{730, 336}, {1330, 336}, {730, 758}, {1330, 758}}};
    for (int p = 0; p < 2; p++) {
        start(p, tl[0], tl[1], 400, 300);
        for (float t : {0.0f, 1.5f, 3.0f, 6.0f, 20.0f}) {
            SCOPED_TRACE(testing::Message() << "photo " << p << " clock " << t);
            mgr_->photo[p]->time = t;
            // The flight takes 6 clock steps and then stays on the target. At 1.5 it is a quarter
            // done, so photo 0 has its first corner at x = 100 - 70 / 4 = 82.5.
            const float f = t < 6 ? t / 6 : 1;
            const CamPhotoQuad q = quad(p);
            for (int k = 0; k < 4; k++) {
                EXPECT_NEAR(q.corner[k][0], starts[k][0] + (targets[p][k][0] - starts[k][0]) * f, 1e-3f);
                EXPECT_NEAR(q.corner[k][1], starts[k][1] + (targets[p][k][1] - starts[k][1]) * f, 1e-3f);
            }
        }
    }
    mgr_->photo[0]->time = 3.0f;
    EXPECT_NEAR(quad(0).corner[3][0], (560 + 630) / 2.0f, 1e-3f) << "halfway at 3";
}

TEST_F(CamPhotoTest, ClockRunsToNinetyWithTheFadeAndEndsOnTheNextStep) {
    start(1, 0, 0, 100, 100);
    for (int i = 1; i <= 90; i++) {
        mgr_->Main();
        ASSERT_EQ(mgr_->photo[1]->time, float(i));
        ASSERT_EQ(mgr_->photo[1]->state, 1);
        const uint32_t alpha = quad(1).color & 0xFF;
        // The fade is worked in 32-bit floats and truncated (18 / 54 of the way
        // gives 169.99998, so 169).
        const float left = 1.0f - (float(i) - 36.0f) / 54.0f;
        // Fully opaque up to 36, then falling over the 54 steps to 90.
        const uint32_t want = i <= 36 ? 255u : uint32_t(left * 255.0f);
        if (i > 36) {
            // Truncation can lose almost a whole step, so the tolerance against the exact value is
            // just over 1.
            EXPECT_NEAR(double(alpha), (1.0 - (i - 36) / 54.0) * 255.0, 1.001);
        }
        EXPECT_EQ(alpha, want) << "clock " << i;
        // The colour keeps alpha in its low byte and white in the 24 bits above.
        EXPECT_EQ(quad(1).color >> 8, 0xFFFFFFu) << "white";
    }
    mgr_->photo[1]->time = 63.0f;
    // At 63 the fade is half done: 127.5 truncates to 127.
    EXPECT_EQ(quad(1).color & 0xFF, 127u);
    mgr_->photo[1]->time = 90.0f;
    EXPECT_EQ(quad(1).color & 0xFF, 0u) << "drawn fully transparent at 90";
    // The clock reached 90 with the photo still on; the step after that switches it off and sets
    // the clock back to 0.
    mgr_->Main();
    EXPECT_EQ(mgr_->photo[1]->state, 0);
    EXPECT_EQ(mgr_->photo[1]->time, 0.0f);
    EXPECT_EQ(mgr_->photo[0]->time, 0.0f) << "the photos are independent";
}

TEST_F(CamPhotoTest, TextureCoordinatesAreTheViewfinderWithVFlippedAndKindZeroScaled) {
    start(0, 340, 192, 1020, 576);
    start(1, 340, 192, 1020, 576);
    const CamPhotoQuad a = quad(0), b = quad(1);
    // Order is left, top, right, bottom: 340 / 1360 = 0.25, 1 - 192 / 768 = 0.75, 1020 / 1360 =
    // 0.75 and 1 - 576 / 768 = 0.25.
    const float want[4] = {0.25f, 0.75f, 0.75f, 0.25f};
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(b.uv[i], want[i]);
        EXPECT_FLOAT_EQ(a.uv[i], want[i] * 0.625f);
    }
}

TEST_F(CamPhotoTest, StartingAgainReplacesTheRectangleAndKeepsTheClock) {
    start(0, 0, 0, 680, 384);
    for (int i = 0; i < 4; i++) {
        mgr_->Main();
    }
    start(0, 680, 384, 1360, 768);
    EXPECT_EQ(mgr_->photo[0]->time, 4.0f);
    const CamPhotoQuad q = quad(0);
    const float f = 4.0f / 6.0f;
    // Two thirds of the way from the new corner at 680 to the target at 30, about 246.7, so the
    // flight carries on from the new rectangle at the old clock.
    EXPECT_NEAR(q.corner[0][0], 680 * (1 - f) + 30 * f, 1e-3f);
    EXPECT_FLOAT_EQ(q.uv[0], 0.5f * 0.625f);
    EXPECT_FLOAT_EQ(q.uv[3], 0.0f);
    // These 86 steps and the 4 before the restart make 90, the last clock value at which the photo
    // is still on.
    for (int i = 0; i < 86; i++) {
        mgr_->Main();
    }
    EXPECT_EQ(mgr_->photo[0]->state, 1);
    mgr_->Main();
    EXPECT_EQ(mgr_->photo[0]->state, 0) << "neither fly-in nor fade restarted";
}

TEST_F(CamPhotoTest, PostWithBothPhotosIdleLeavesTheTwoDSetUpAlone) {
    NNS_MTX44 projection;
    // Values from 3 to 10.5 do not form a 2-D projection, so a Post that set one up would change
    // the bytes compared below.
    for (int i = 0; i < 16; i++) projection.m[i] = float(i) * 0.5f + 3;
    nnSetProjection(&projection, 0);
    NNS_SCREEN screen = nngScreen;
    screen.width = 123;
    screen.center_x = 45;
    nngScreen = screen;
    const NNS_CLIP clip = nngClip2d;
    const NNS_MTX44 projBefore = nngProjectionMatrix;
    const int typeBefore = nngProjectionType;
    mgr_->Post();
    EXPECT_EQ(std::memcmp(&projBefore, &nngProjectionMatrix, sizeof(projBefore)), 0);
    EXPECT_EQ(typeBefore, nngProjectionType);
    EXPECT_EQ(std::memcmp(&screen, &nngScreen, sizeof(screen)), 0);
    EXPECT_EQ(std::memcmp(&clip, &nngClip2d, sizeof(clip)), 0);
}

TEST_F(CamPhotoTest, LayoutUnitsAreScaledOntoTheScreen) {
    float x, y;
    CamPhoto_LayoutToScreen(1360, 768, &x, &y);
    EXPECT_FLOAT_EQ(x, 640);
    EXPECT_FLOAT_EQ(y, 480);
    // Each axis has its own scale: 680 * 640 / 1360 = 320 and 192 * 480 / 768 = 120.
    CamPhoto_LayoutToScreen(680, 192, &x, &y);
    EXPECT_FLOAT_EQ(x, 320);
    EXPECT_FLOAT_EQ(y, 120);
}

}  // namespace
