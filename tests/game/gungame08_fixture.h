// The heart hunt's tests: banks 76 and 313 as they write them (flat quads of
// known colours for every object, the enemies' and figures' node 1 where the
// test puts it, motions of known lengths, camera motions 38 and 39, effect
// packages whose trunks end after a known number of frames, the sprites'
// scenes and crops) and the game made by the game manager over the gun-game
// fixture.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

#include "game/app/data_mgr.h"
#include "game/gungames/heart08/gun_game08.h"
#include "system/iz_collision.h"
#include "tests/game/effect_bank_fixture.h"
#include "tests/game/gungame_fixture.h"

namespace g08test {

// Motion lengths (end frames; every motion starts at 0).
const float kDefaultEnd = 30.0f;
const std::map<int, float> kEnds = {
    {63, 20.0f}, {94, 30.0f}, {95, 40.0f}, {96, 25.0f}, {73, 50.0f}, {74, 30.0f}, {75, 30.0f},
    {76, 20.0f}, {77, 80.0f}, {82, 30.0f}, {70, 20.0f}, {66, 20.0f},
};
inline float EndOf(int item)
{
    const auto it = kEnds.find(item);
    return it == kEnds.end() ? kDefaultEnd : it->second;
}
// Effect trunks end after this many frames.
const float kTrunkLife = 5.0f;
// The 3-D objects follow the 97 data items.
const int kFirstModelEntry = 97;

// Colours of the display tests.
const NNS_RGBA kEnemyColour = {1, 0, 0, 1};
const NNS_RGBA kHeartColour = {0, 1, 0, 1};
const NNS_RGBA kShadowColour = {0, 0, 1, 1};
const NNS_RGBA kOtherColour = {0.05f, 0.05f, 0.05f, 1};

// Where node 1 of the enemy model (20) stands from its origin.
inline KfVectorNNGL& EnemyNode()
{
    static KfVectorNNGL n = KfVectorPoint(0, 0, 0);
    return n;
}

inline bankbuild::BankBuilder heartBank()
{
    bankbuild::BankBuilder b;
    for (int a = 0; a <= 18; a++) {
        b.raw(a, effbank::itemBytes(ackw::WriteABDA(effbank::trunksEffect(1, kTrunkLife))));
        b.raw(a + 19, effbank::itemBytes(ackw::WriteABRS(effbank::virtualPackage({}))));
    }
    b.raw(38, ggtest::cameraMotion(60.0f, 0, 100, 100, 0, 0, 0));
    b.raw(39, ggtest::cameraMotion(60.0f, 0, 80, 80, 0, 0, 0));
    for (int i = 40; i < kFirstModelEntry; i++)
        b.raw(i, ggtest::stillMotion(0.0f, EndOf(i)));
    for (int o = 0; o <= 20; o++) {
        const NNS_RGBA c = o == 20 ? kEnemyColour : o == 10 ? kHeartColour : o == 12 ? kShadowColour : kOtherColour;
        const float half = o == 20 || o == 10 ? 1.5f : o == 12 ? 3.0f : 0.01f;
        b.raw(kFirstModelEntry + o, ggtest::nodeModel({EnemyNode()}, c, half));
    }
    return b;
}

inline bankbuild::BankBuilder uiBank()
{
    bankbuild::BankBuilder b;
    for (int e = 0; e < 4; e++)
        b.scene(e, uitest::spriteScene(1, {30, 30}));
    b.crops(5, {uitest::pictureCrops()});
    return b;
}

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
