// The slot machine (game 21) over the pedal-game fixture: bank 133 written
// for the game manager to load, a chosen frame-time scale, and helpers that
// enter the game and run it to its set-up or its first play frame.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "game/pedalgames/slot09/pedal_game09.h"
#include "tests/game/pedalgame21_bank.h"
#include "tests/game/pedalgame_teardown.h"
#include "tests/game/test_frame_rate.h"

namespace pg21test {

class SlotGameTest : public pgteardown::TeardownTest {
protected:
    void SetUp() override
    {
        TeardownTest::SetUp();
        if (HasFatalFailure())
            return;
        PedalGame09_InstallHooks();
        rate_.Install(1.0f);
        writeBank();
    }
    void TearDown() override
    {
        if (pGameMgr && pGameMgr->miniGame) {
            pGameMgr->miniGame->Kill();
            pGameMgr->miniGame = nullptr;
            modeTasks.ExecCleanUp();
            tasks.ExecCleanUp();
        }
        rate_.Restore();
        TeardownTest::TearDown();
    }
    void writeBank()
    {
        const std::vector<uint8_t> bytes = pg21bank::bank133().build();
        dir_.write(std::string(DataBankTypeTable[SLOT09_BANK].name) + ".bnk", bytes.data(), bytes.size());
    }
    void setScale(float s) { rate_.Install(s); }
    CPedalGame09* g21() const { return dynamic_cast<CPedalGame09*>(mg()); }

    // Sides of a player mode: 0 player 1, 1 player 2, 2 both.
    static bool side0(int mode) { return mode != 1; }
    static bool side1(int mode) { return mode != 0; }

    // Enters game 21 at the level for the mode's sides and runs it until
    // its set-up phase has run.
    CPedalGame09* setUp(int mode = 0, int level = 0)
    {
        startPlay(side0(mode), side1(mode));
        if (HasFatalFailure())
            return nullptr;
        gm()->gameNo = PEDALGAME09_GAME_NO;
        gm()->level = static_cast<signed char>(level);
        gm()->EnterMiniGame();
        for (int i = 0; i < 3000 && mg() && mg()->phase <= MG_INIT; i++)
            tick();
        CPedalGame09* g = g21();
        EXPECT_NE(g, nullptr);
        if (g) {
            EXPECT_GT(g->phase, MG_INIT);
        }
        return g;
    }
    // The same, run on to the first play frame with the recording cleared.
    CPedalGame09* playing(int mode = 0, int level = 0)
    {
        CPedalGame09* g = setUp(mode, level);
        if (!g)
            return nullptr;
        const int p = side0(mode) ? 0 : 1;
        for (int i = 0; i < 3000 && mg() && mg()->phase != MG_LOOP; i++) {
            if (mg()->phase == MG_RULE) {
                button(p, gmtest::SW_START, true);
                tick();
                button(p, gmtest::SW_START, false);
            }
            tick();
        }
        EXPECT_EQ(g21(), g);
        if (g21() != g || g->phase != MG_LOOP)
            return nullptr;
        rec = pgtest::Rec();
        pgteardown::log().clear();
        return g;
    }

private:
    pgtest::TestFrameRate rate_;
};

}  // namespace pg21test
