// The stage-2 boss game over the pedal-game fixture: banks 132 and 320
// written, the game's millisecond clock driven by the test, a chosen
// frame-time scale, the simulated guns aimed through layer 5's camera, and
// helpers that put the star where a shot's actual aim ray passes.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/pedalgames/stage2boss08/pedal_game08.h"
#include "tests/game/gun_aim.h"
#include "tests/game/pedalgame20_bank.h"
#include "tests/game/pedalgame_fixture.h"
#include "tests/game/test_frame_rate.h"

namespace pg20test {

inline uint64_t& clockMs()
{
    static uint64_t ms = 0;
    return ms;
}

class PedalGame20Test : public gunaim::AimTest<pgtest::PedalGameTest> {
protected:
    void SetUp() override
    {
        AimTest::SetUp();
        if (HasFatalFailure())
            return;
        PedalGame08_InstallHooks();
        clockMs() = 100000;
        PedalGame08_SetClock([] { return clockMs(); });
        rate_.Install(1.0f);
        for (const auto& [bank, bytes] : {std::pair{PEDALGAME08_BANK, pg20bank::bank132()},
                                          std::pair{PEDALGAME08_UI_BANK, pg20bank::bank320()}})
            dir_.write(std::string(DataBankTypeTable[bank].name) + ".bnk", bytes.data(), bytes.size());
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
        PedalGame08_SetClock(nullptr);
        AimTest::TearDown();
    }

    CPedalGame08* g20() const { return dynamic_cast<CPedalGame08*>(mg()); }

    // One frame with the clock 16 ms on.
    void step()
    {
        clockMs() += 16;
        tick();
    }
    void steps(int n)
    {
        for (int i = 0; i < n; i++)
            step();
    }
    void setScale(float s) { rate_.Install(s); }

    // The game in its play phase with the star held on its path (so that a
    // test can place it) and the recording cleared.
    CPedalGame08* playing(bool p0 = true, bool p1 = false, int level = -2)
    {
        if (level != -2)
            gameLevel = level;
        startPlayLevel(p0, p1);
        if (HasFatalFailure())
            return nullptr;
        CPedalGame08* g = g20();
        EXPECT_NE(g, nullptr);
        if (!g)
            return nullptr;
        g->star->hold = true;
        step();
        rec = pgtest::Rec();
        return g;
    }

    // Enters game 20 at the fixture's level and runs it to its first play frame.
    void startPlayLevel(bool p0, bool p1)
    {
        ASSERT_NO_FATAL_FAILURE(startPlay(p0, p1));
        gm()->gameNo = PEDALGAME08_GAME_NO;
        gm()->level = static_cast<signed char>(gameLevel);
        gm()->EnterMiniGame();
        ASSERT_NE(mg(), nullptr);
        for (int i = 0; i < 3000 && mg() && mg()->phase != MG_LOOP; i++) {
            if (mg()->phase == MG_RULE) {
                button(p0 ? 0 : 1, gmtest::SW_START, true);
                step();
                button(p0 ? 0 : 1, gmtest::SW_START, false);
            }
            step();
        }
        ASSERT_NE(mg(), nullptr);
        ASSERT_EQ(mg()->phase, MG_LOOP);
    }

    // The player's aim ray as the game will read it.
    IzCollisionLine ray(int player)
    {
        IzCollisionLine l = {};
        EXPECT_EQ(Input_GetTarget(static_cast<signed char>(player), 5, 0, &l.pos, &l.vec, nullptr, nullptr, nullptr),
                  1);
        l.pos.w = 1.0f;
        l.vec.w = 0.0f;
        return l;
    }
    // The point of the ray at depth z.
    static KfVectorNNGL atZ(const IzCollisionLine& l, float z)
    {
        const float t = (z - l.pos.z) / l.vec.z;
        KfVectorNNGL p = l.pos + l.vec * t;
        p.w = 1.0f;
        return p;
    }
    // A unit vector across the ray, in the horizontal plane.
    static KfVectorNNGL across(const IzCollisionLine& l)
    {
        KfVectorNNGL a = KfVectorPoint(-l.vec.z, 0.0f, l.vec.x);
        a.w = 0.0f;
        a.Unit();
        return a;
    }
    // The star standing (matrix placed, yaw kept) with its weak point at `w`.
    static void weakPointAt(CStar& s, const KfVectorNNGL& w)
    {
        const float back = s.rotation.y == 0 ? 6.0f : -6.0f;  // node 42 is 3 in front, scale 2
        s.position = KfVectorPoint(w.x, w.y, w.z - back);
        s.StopInScreen();
        KfRotateMatrixY(&s.matrix, &s.matrix, s.rotation.y);
    }
    // Aims player p at the point (the ray passes within a few units).
    void aimNear(int p, const KfVectorNNGL& point) { aimAt(p, point, 4.0f); }
    // A one-frame trigger pull of player p.
    void pull(int p)
    {
        button(p, gmtest::SW_TRIGGER, true);
        step();
        button(p, gmtest::SW_TRIGGER, false);
        step();
    }

    int gameLevel = 0;

private:
    pgtest::TestFrameRate rate_;
};

}  // namespace pg20test
