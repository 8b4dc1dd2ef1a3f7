// The game-over route on the headless display: a stopped walker's band and
// its circles lie on the ground plane, seen from straight above, in colour
// A over the wider border in colour B, and nothing beyond the border.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/screens/game_over.h"
#include "tests/game/bank_fixture.h"
#include "tests/game/screen_display_fixture.h"
#include "toolkit/task/ml_task.h"

namespace {

constexpr int kW = 640, kH = 480;

class GameOverRouteDisplayTest : public banktest::BankTestBase {
protected:
    void startGraphics() override
    {
        ASSERT_NO_FATAL_FAILURE(rig_.start(kW, kH));
        screentest::ScreenRig::background(0.0f);
        // Straight down on the ground from 20 units above the origin.
        rig_.camera->SetPosition(0.0f, 20.0f, 0.0f);
        rig_.camera->SetTarget(0.0f, 0.0f, 0.0f);
        rig_.camera->SetUpVector(0.0f, 0.0f, -1.0f);
    }
    void finishGraphics() override { rig_.finish(); }
    static bool near(const nntest::Rgba& c, int r, int g, int b)
    {
        return std::abs(c.r - r) <= 3 && std::abs(c.g - g) <= 3 && std::abs(c.b - b) <= 3;
    }

    screentest::ScreenRig rig_;
};

TEST_F(GameOverRouteDisplayTest, BandAndCirclesOnTheGroundInColourAOverColourB)
{
    MlTaskSystem tasks;
    MlTask* root = new MlTask(&tasks);
    // A route along x through the origin; the walker stops at x = 6.
    auto* route = new CGameOverRoute(root, {-12.0f, 0.0f, 12.0f, 0.0f}, 1.0f, 18.0f, 0.0f);
    for (int i = 0; i < 30; i++)
        route->Main();
    ASSERT_FALSE(route->routeWalking);
    route->Draw();
    ASSERT_NO_FATAL_FAILURE(rig_.render());
    // The centre of the band at the origin is colour A (255, 64, 16).
    const nntest::Rgba centre = rig_.at(kW / 2, kH / 2);
    EXPECT_TRUE(near(centre, 255, 64, 16)) << centre.r << " " << centre.g << " " << centre.b;
    // Beyond the walker's stop, and far off the band, the ground is empty.
    int colourA = 0, colourB = 0, empty = 0;
    for (int y = 0; y < kH; y++) {
        const nntest::Rgba c = rig_.at(kW / 2, y);
        colourA += near(c, 255, 64, 16);
        colourB += near(c, 100, 24, 0);
        empty += near(c, 0, 0, 0);
    }
    EXPECT_GT(colourA, 0);
    EXPECT_GT(colourB, 0) << "the border shows on both sides of the band";
    EXPECT_GT(empty, kH / 2);
    // Across the column the A part is narrower than A and B together (1.0
    // against 1.5 of half-width).
    EXPECT_NEAR(float(colourA) / float(colourA + colourB), 1.0f / 1.5f, 0.12f);
    // The walked part reaches one edge of the screen (from x = -12); past
    // the walker's stop (x = 6) the other edge stays empty.
    const bool leftEmpty = near(rig_.at(2, kH / 2), 0, 0, 0);
    const bool rightEmpty = near(rig_.at(kW - 3, kH / 2), 0, 0, 0);
    EXPECT_NE(leftEmpty, rightEmpty);
    tasks.KillAllTask();
    tasks.ExecCleanUp();
}

}  // namespace
