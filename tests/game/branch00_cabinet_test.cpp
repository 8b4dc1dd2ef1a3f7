// Route-branch selection with both guns read from the simulated cabinet:
// the JVS node's guns are aimed and fired, the gun manager reads them each
// frame, and the branch picks and decides its side from those readings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "tests/cabinet/gun_fixture.h"
#include "tests/game/branch00_fixture.h"

namespace branchtest {
namespace {

// The simulated cabinet, started and stopped by the branch fixture.
class CabinetGuns : public guntest::JvsGunTest {
public:
    void Start() { SetUp(); }
    void Stop() { TearDown(); }
    void TestBody() override {}
    using JvsGunTest::exchange;
    using JvsGunTest::node;
};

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
        uint8_t sw = trigger ? VH_JVS_TRIGGER : 0;
        if (offScreen)
            sw |= VH_JVS_OFFSCREEN;
        cabinet_.node().SetGun(p, rx, ry);
        cabinet_.node().SetSwitch(p, 0, sw);
        cabinet_.node().SetSwitch(p, 1, 0);
        cabinet_.exchange();
        gun_->Main();
    }
    // The raw reading of one axis that the gun manager turns into target
    // (0 to 255), found by bisection over the calibrated, monotonic mapping.
    uint16_t rawFor(int p, int axis, int target)
    {
        auto value = [&](uint16_t r) {
            read(p, axis == 0 ? r : 32768, axis == 0 ? 32768 : r, false, false);
            return int(axis == 0 ? gun_->input[p].x : gun_->input[p].y);
        };
        const bool rising = value(60000) > value(5000);
        uint32_t lo = 0, hi = 65535;
        while (lo < hi) {
            const uint32_t mid = (lo + hi) / 2;
            const int v = value(uint16_t(mid));
            if ((rising && v < target) || (!rising && v > target))
                lo = mid + 1;
            else
                hi = mid;
        }
        return uint16_t(lo);
    }
    // Raw aim of gun p at the screen pixel (x, y) of 640 x 480.
    void rawAt(int p, float x, float y, uint16_t* rx, uint16_t* ry)
    {
        *rx = rawFor(p, 0, int(std::lround(x / 640.0f * 255.0f)));
        *ry = rawFor(p, 1, int(std::lround(y / 480.0f * 255.0f)));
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
        for (int s = 0; s < 2; s++)
            rawAt(p, panel(s).cx(), panel(s).cy(), &panelX[p][s], &panelY[p][s]);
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
                const Rect r = panel(aim);
                EXPECT_NEAR(gun_->input[p].x, r.cx() / 640.0f * 255.0f, 1.0f) << p;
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
