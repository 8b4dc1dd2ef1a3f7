// Mini game 25 through the game manager with the simulated cabinet: banks
// 138 and 323 written by the tests' writer, the frame-time scale 1.0, and a
// frame that also runs the game's child task (the camera task) after the
// game's Main, as the task tree does.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "game/pedalgames/piedodge22/p22_config.h"
#include "game/pedalgames/piedodge22/pedal_game22.h"
#include "tests/game/pedalgame25_bank.h"
#include "tests/game/pedalgame_fixture.h"
#include "tests/game/test_frame_rate.h"

namespace pg25test {

class PieGameTest : public pgtest::PedalGameTest {
protected:
    void SetUp() override
    {
        PedalGameTest::SetUp();
        if (HasFatalFailure())
            return;
        PedalGame22_InstallHooks();
        for (const auto& [bank, bytes] :
             {std::pair{PEDALGAME22_BANK, pg25bank::bank138()}, std::pair{PEDALGAME22_UI_BANK, pg25bank::bank323()}})
            dir_.write(std::string(DataBankTypeTable[bank].name) + ".bnk", bytes.data(), bytes.size());
        rate_.Install(1.0f);
    }
    void TearDown() override
    {
        rate_.Restore();
        PedalGameTest::TearDown();
        MiniGame_SetFactory(PEDALGAME22_GAME_NO, nullptr);
    }

    CPedalGame22* g25() const { return dynamic_cast<CPedalGame22*>(mg()); }

    // One frame; the game's children run after its Main.
    void frame()
    {
        CPedalGame22* g = g25();
        tick();
        if (g && g25() == g && !g->IsKilled())
            for (MlTask* c = g->GetFirstChild(); c; c = c->GetNextSibling())
                if (!c->IsKilled())
                    c->Main();
    }
    void frames(int n)
    {
        for (int i = 0; i < n; i++)
            frame();
    }

    // The game in its first play frame for the sides.
    CPedalGame22* playing(bool p0 = true, bool p1 = false)
    {
        toPlay(PEDALGAME22_GAME_NO, p0, p1);
        if (HasFatalFailure())
            return nullptr;
        CPedalGame22* g = g25();
        EXPECT_NE(g, nullptr);
        return g;
    }

    pgtest::TestFrameRate rate_;
};

}  // namespace pg25test
