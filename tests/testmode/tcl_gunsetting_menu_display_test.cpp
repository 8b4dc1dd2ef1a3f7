// The gun mark check's cross drawn through the game's back end on the
// headless display, read back from the frame, with the guns on the simulated
// cabinet.
#include "tests/testmode/testmode_display_fixture.h"

#include "graphics/kf_varn/kf_print.h"
#include "testmode/pages/tcl_gunsetting_menu.h"
#include "tests/game/io/gun_fixture.h"

namespace {

using tcltest::Rgba;

class GunMarkDisplay : public guntest::CabinetFixture<tcltest::TestmodeDrawDisplay> {
protected:
    static bool blue(const Rgba& p) { return p.b > 240 && p.r < 16 && p.g < 16; }
    static bool red(const Rgba& p) { return p.r > 240 && p.g < 16 && p.b < 16; }
    static bool black(const Rgba& p) { return p.r + p.g + p.b == 0; }
    Rgba at(int x, int y) const { return frame_->screenPixel(x, y); }
};

TEST_F(GunMarkDisplay, CrossesLandWhereTheDefaultCalibrationAims)
{
    GunAdjustSaveValueType adjust[2] = {DefaultGunAdjustValue, DefaultGunAdjustValue};
    cabinet_.Aim(0, 32768, 32768, false);
    cabinet_.Aim(1, 3072, 3072, false);
    cabinet_.exchange();
    GunMarkTest(adjust, -1);

    // Player 1 in blue through (321, 240): 40 pixels either side, 48 above
    // and below (a line's last pixel is not lit).
    EXPECT_TRUE(blue(at(321, 240)));
    EXPECT_TRUE(blue(at(281, 240)));
    EXPECT_TRUE(blue(at(360, 240)));
    EXPECT_TRUE(blue(at(321, 193)));
    EXPECT_TRUE(blue(at(321, 287)));
    EXPECT_TRUE(black(at(279, 240)));
    EXPECT_TRUE(black(at(321, 190)));
    EXPECT_TRUE(black(at(321 + 45, 240)));
    EXPECT_TRUE(black(at(321, 240 + 53)));
    EXPECT_TRUE(black(at(325, 244))) << "a cross, not a box";
    // Player 2 in red through (30, 32).
    EXPECT_TRUE(red(at(30, 32)));
    EXPECT_TRUE(red(at(0, 32)));
    EXPECT_TRUE(red(at(69, 32)));
    EXPECT_TRUE(red(at(30, 79)));
    EXPECT_TRUE(black(at(30 + 45, 32)));
}

TEST_F(GunMarkDisplay, AGunOffTheScreenShowsItsNoticeInsteadOfTheCross)
{
    GunAdjustSaveValueType adjust[2] = {DefaultGunAdjustValue, DefaultGunAdjustValue};
    cabinet_.Aim(0, 65535, 32768, false);
    cabinet_.exchange();
    GunMarkTest(adjust, 0);
    KfFlushPrint();
    int lit = 0;
    for (int column = 11; column < 29; column++)
        lit += whiteInCell(column, 8) > 0;
    EXPECT_GE(lit, 14) << "\"+OUT OF SCREEN P1+\" on row 8 from column 11";
    EXPECT_EQ(whiteInCell(10, 8), 0);
    EXPECT_EQ(whiteInCell(29, 8), 0);
    for (int x = 0; x < 640; x += 4)
        EXPECT_FALSE(blue(at(x, 240))) << x;
}

}  // namespace
