// The river crossing (game 22) over the pedal-game teardown fixture: bank
// 134 written and loaded, the shared random generators seeded, and a
// frame-time scale chosen by the test.
#pragma once

#include <gtest/gtest.h>

#include "game/pedalgames/race10/pedal_game10.h"
#include "graphics/hy_objmanager.h"
#include "graphics/kf_varn/kf_math.h"
#include "tests/game/pedalgame22_bank.h"
#include "tests/game/pedalgame_teardown.h"
#include "tests/game/test_frame_rate.h"

namespace p22test {

class RiverTest : public pgteardown::TeardownTest {
protected:
    void SetUp() override
    {
        TeardownTest::SetUp();
        if (HasFatalFailure())
            return;
        rate_.Install(1.0f);
        ASSERT_NO_FATAL_FAILURE(load(RACE10_BANK, bank()));
        PedalGame10_InstallHooks();
        KfRandomSeed(22);
        KfRandomSeedI(22);
    }
    void TearDown() override
    {
        MiniGame_SetFactory(PEDALGAME10_GAME_NO, nullptr);
        rate_.Restore();
        TeardownTest::TearDown();
    }
    void setScale(float s) { rate_.Install(s); }
    // The bank 134 the test loads.
    virtual bankbuild::BankBuilder bank() const { return bank134(); }

    pgtest::TestFrameRate rate_;
};

}  // namespace p22test
