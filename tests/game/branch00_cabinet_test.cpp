// Route-branch selection with both guns read from the simulated cabinet:
// the JVS node's guns are aimed and fired, the gun manager reads them each
// frame, and the branch picks and decides its side from those readings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "tests/game/branch00_fixture.h"
#include "tests/game/io/gun_fixture.h"

namespace branchtest {
namespace {

using guntest::CabinetGuns;

class BranchCabinetTest : public BranchTest {
protected:
    void SetUp() override
    {
        cabinet_.Start();
        if (HasFatalFailure())
            return;
        started_ = true;
        BranchTest::SetUp();
    }
    void TearDown() override
    {
        if (started_) {
            BranchTest::TearDown();
            cabinet_.Stop();
        }
    }
    // The gun manager's reading of gun p after one exchange with the raw aim.
    void read(int p, uint16_t rx, uint16_t ry, bool trigger, bool offScreen)
    {
        cabinet_.Aim(p, rx, ry, trigger, offScreen);
        cabinet_.exchange();
        gun_->Main();
    }
    // Raw aim of gun p at the screen pixel (x, y) of 640 x 480.
    void rawAt(int p, float x, float y, uint16_t* rx, uint16_t* ry) { cabinet_.RawAt(gun_, p, x, y, rx, ry); }
    // Where the mapping shows the centre of side s's panel (a layout
    // rectangle) on the 640 x 480 screen.
    void panelOnScreen(int s, float* x, float* y)
    {
        CsLayoutToScreen(panel(s).cx(), panel(s).cy(), 640.0f, 480.0f, x, y);
    }

    CabinetGuns cabinet_;
    bool started_ = false;
};

TEST_F(BranchCabinetTest, SelectionFrameByFrameFromTheCabinetsGuns)
{
    make();
    toCountdown();
    uint16_t panelX[2][2], panelY[2][2];  // [player][side]
    for (int p = 0; p < 2; p++)
        for (int s = 0; s < 2; s++) {
            float x = 0.0f, y = 0.0f;
            panelOnScreen(s, &x, &y);
            rawAt(p, x, y, &panelX[p][s], &panelY[p][s]);
        }
    struct Step {
        int aim0, aim1;  // -2 off the screen, else the panel
        bool pull0, pull1;
        int side;
        bool decided;
        const char* what;
    } steps[] = {
        {-2, -2, false, false, -1, false, "both guns off the screen: no side"},
        {1, 0, false, false, 1, false, "different panels: player 0's side"},
        {1, 0, false, false, 1, false, "kept while player 0 stays"},
        {0, 0, false, false, 0, false, "both on side 0"},
        {1, 0, true, false, 0, false, "player 0 fires at the other side: no decision"},
        {1, 0, false, true, 0, true, "player 1 fires at the chosen side: decided"},
    };
    bool held[2] = {false, false};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        for (int p = 0; p < 2; p++) {
            const int aim = p == 0 ? s.aim0 : s.aim1;
            const bool pull = p == 0 ? s.pull0 : s.pull1;
            if (aim == -2)
                read(p, 32768, 32768, pull, true);
            else
                read(p, panelX[p][aim], panelY[p][aim], pull, false);
            // The player's shot is the trigger's press edge on the reading.
            const bool on = gun_->input[p].trigger != 0;
            players_->players[p]->shotThisFrame = on && !held[p] ? 1 : 0;
            held[p] = on;
            if (aim >= 0) {
                float x = 0.0f, y = 0.0f;
                panelOnScreen(aim, &x, &y);
                EXPECT_NEAR(gun_->input[p].x, x / 640.0f * 255.0f, 1.0f) << p;
                EXPECT_EQ(gun_->input[p].offScreen, 0) << p;
            } else {
                EXPECT_NE(gun_->input[p].offScreen, 0) << p;
            }
        }
        frame();
        EXPECT_EQ(branch_->m_Side, s.side);
        EXPECT_EQ(branch_->m_Decided, s.decided ? 1 : 0);
    }
}

}  // namespace
}  // namespace branchtest
