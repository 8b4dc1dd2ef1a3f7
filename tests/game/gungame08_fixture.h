// The heart hunt's tests: banks 76 and 313 as gungame08_bank.h writes them
// and the game made by the game manager over the gun-game fixture.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "game/app/data_mgr.h"
#include "game/gungames/heart08/gun_game08.h"
#include "system/iz_collision.h"
#include "tests/game/gungame08_bank.h"
#include "tests/game/gungame_fixture.h"

namespace g08test {

inline float Dist(const KfVectorNNGL& a, const KfVectorNNGL& b)
{
    return IzCollisionDistanceP2P(&a, &b);
}

class HeartGameTest : public ggtest::GunGameTest {
protected:
    void SetUp() override
    {
        GunGameTest::SetUp();
        if (HasFatalFailure())
            return;
        writeBuilt(GUN08_BANK, heartBank());
        writeBuilt(GUN08_UI_BANK, uiBank());
        GunGame08_InstallHooks();
    }
    CGunGame08* g() const { return static_cast<CGunGame08*>(current()); }
    void play(bool p0 = true, bool p1 = false)
    {
        ASSERT_NO_FATAL_FAILURE(enterToLoop(GUN08_GAME_NO, p0, p1));
        ASSERT_NE(dynamic_cast<CGunGame08*>(current()), nullptr);
        std::srand(1234);
    }
    // Aims player p from above-behind at a ground point.
    void aimGround(int p, float x, float z) { aimAt(p, KfVectorPoint(x, 120.0f, z + 60.0f), KfVectorPoint(x, 0, z)); }
    // A still figure at a point (no boost, resting).
    void park(int p, float x, float z, float moveSpeed = 0.5f)
    {
        CRuleplayer* f = g()->rulePlayers[p].Get();
        ASSERT_NE(f, nullptr);
        f->position = KfVectorPoint(x, 0, z);
        f->moveSpeed = moveSpeed;
        f->stopped = 1;
        f->speedBoost = -0.5f;
    }
    // An enemy of a slot standing at a point in a state.
    CEnemy* place(int slot, float x, float z, int state)
    {
        CEnemy* e = g()->enemies[slot].Get();
        if (!e)
            return nullptr;
        e->position = KfVectorPoint(x, 0, z);
        e->rootPosition = e->position;
        e->state = state;
        return e;
    }
};

}  // namespace g08test
