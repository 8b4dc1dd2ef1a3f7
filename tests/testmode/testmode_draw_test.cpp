// The game's drawing back end's grid: cell sizes from the settings store's
// screen size and aspect class, handed to the debug print.
#include <gtest/gtest.h>

#include <memory>

#include "game/app/config_mgr.h"
#include "graphics/hy_dprint.h"
#include "testmode/pages/testmode_draw.h"

namespace {

TEST(TestmodeDraw, InitTakesTheGridFromTheScreenSizeAndAspectClass)
{
    // Expected cells follow from integer division: 640 / 80 = 8 wide, and 400 / 24 = 16 high with
    // the remainder dropped.
    struct Case {
        unsigned width, height;
        int vertical;
        int rows, charX, charY;
    } cases[] = {
        {640, 480, 0, 30, 8, 16},   // 4:3
        {640, 400, 0, 24, 8, 16},   // no known aspect class
        {1280, 720, 0, 24, 16, 30}, // 16:9
        {640, 480, 1, 30, 16, 8},   // vertical: the cell sizes swap
    };
    for (const Case& c : cases) {
        auto config = std::make_unique<CConfigMgr>();
        config->Init(c.width, c.height);
        pConfigMgr = config.get();
        TESTMODE_DRAW draw;
        // The constructor alone publishes the object in m_this, before Init runs.
        EXPECT_EQ(TCL_DRAW::m_this, &draw);
        draw.Init(c.vertical);
        // The store is withdrawn before the getters are called, so they must answer from what Init
        // took over. It also keeps the global from pointing at a store that is freed at the end of
        // the round.
        pConfigMgr = nullptr;
        EXPECT_EQ(draw.GetColumns(), 80);
        EXPECT_EQ(draw.GetRows(), c.rows) << c.width << "x" << c.height;
        EXPECT_EQ(draw.GetCharaSizeX(), c.charX) << c.width << "x" << c.height;
        EXPECT_EQ(draw.GetCharaSizeY(), c.charY) << c.width << "x" << c.height;
        EXPECT_EQ(draw.IsVertical(), c.vertical);
        // The debug print keeps the unswapped size: in the vertical case it stays 8 x 16 while the
        // getters above give 16 x 8.
        EXPECT_EQ(HyDPrintGetWidth(), (int)c.width / 80) << "the character width, vertical or not";
        EXPECT_EQ(HyDPrintGetHeight(), (int)c.height / c.rows);
        EXPECT_EQ(draw.GetScreenWidth(), (int)c.width);
        EXPECT_EQ(draw.GetScreenHeight(), (int)c.height);
    }
    // Each round's drawing object has left its scope by now, and its destructor must have cleared
    // the pointer.
    EXPECT_EQ(TCL_DRAW::m_this, nullptr);
}

TEST(TestmodeDraw, WithoutASettingsStoreTheGameScreenIsAssumed)
{
    // Relies on pConfigMgr being null here, which the test above restores in every round.
    TESTMODE_DRAW draw;
    draw.Init(0);
    EXPECT_EQ(draw.GetRows(), 30);
    EXPECT_EQ(draw.GetCharaSizeX(), 8);
    EXPECT_EQ(draw.GetCharaSizeY(), 16);
}

}  // namespace
