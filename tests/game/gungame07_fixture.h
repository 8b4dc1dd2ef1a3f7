// The bowling game's tests: banks 75 and 312 as they write them (flat quads
// of known colours for every object, motions of known lengths, the signs'
// scenes and crops) and the game made by the game manager over the
// gun-game fixture.
#pragma once

#include <gtest/gtest.h>

#include <map>

#include "game/app/data_mgr.h"
#include "game/gungames/bowling06/gun_game07.h"
#include "tests/game/gungame_fixture.h"

namespace g07test {

// Motion lengths.
const float kBigIdleEnd = 40.0f;     // item 95
const float kBigWaitEnd = 30.0f;     // item 96
const float kBigReturnEnd = 120.0f;  // item 97
const float kBoardEnd = 20.0f;       // item 108
const float kSignEnd = 30.0f;        // the signs' scenes

// Colours of the display tests.
const NNS_RGBA kBallColour = {1, 0, 1, 1};
const NNS_RGBA kOtherColour = {0.1f, 0.1f, 0.1f, 1};

// Objects 0 to 75 follow the 109 motion items.
const int kFirstModelEntry = 109;

inline HyMotion* ItemOf(int n) { return static_cast<HyMotion*>(DataMgr_GetData(GUN07_BANK, n)); }
inline HyObject3D* ObjectOf(int n) { return DataMgr_GetObject3D(GUN07_BANK, n); }

inline bankbuild::BankBuilder bowlingBank()
{
    bankbuild::BankBuilder b;
    std::map<int, float> ends = {{95, kBigIdleEnd}, {96, kBigWaitEnd}, {97, kBigReturnEnd}, {108, kBoardEnd},
                                 {98, 50.0f},       {99, 80.0f},       {107, 40.0f},         {100, 40.0f}};
    for (int i = 0; i < kFirstModelEntry; i++) {
        const auto it = ends.find(i);
        b.raw(i, ggtest::stillMotion(0.0f, it == ends.end() ? 30.0f : it->second));
    }
    for (int o = 0; o <= 75; o++) {
        const bool ball = o == 5 || o == 6 || o == 7;
        b.raw(kFirstModelEntry + o, ggtest::nodeModel({}, ball ? kBallColour : kOtherColour, ball ? 2.0f : 0.01f));
    }
    return b;
}

// The SPARE (entry 3) and STRIKE (entry 4) scenes with their crops (5) and,
// where a display makes textures, their texture (7).
inline bankbuild::BankBuilder signBank(bool texture = false)
{
    bankbuild::BankBuilder b;
    b.scene(3, uitest::spriteScene(1, {int32_t(kSignEnd)}));
    b.scene(4, uitest::spriteScene(1, {int32_t(kSignEnd)}));
    b.crops(5, {uitest::pictureCrops()});
    if (texture)
        b.texture(7, 4, 4, std::vector<uint32_t>(16, 0xffffffffu));
    return b;
}

inline KfVectorNNGL RackSpot(int i)
{
    return KfVectorPoint(2.0f * CGunGame07::all_x[i], 2.0f * CGunGame07::all_y[i] + 1.0f,
                         2.0f * CGunGame07::all_z[i] - 360.0f);
}

class BowlingGameTest : public ggtest::GunGameTest {
protected:
    void SetUp() override
    {
        GunGameTest::SetUp();
        if (HasFatalFailure())
            return;
        writeBuilt(GUN07_BANK, bowlingBank());
        writeBuilt(GUN07_SIGN_BANK, signBank());
        GunGame07_InstallHooks();
    }
    CGunGame07* g() const { return static_cast<CGunGame07*>(current()); }
    void play(bool p0 = true, bool p1 = false)
    {
        ASSERT_NO_FATAL_FAILURE(enterToLoop(GUN07_GAME_NO, p0, p1));
        ASSERT_NE(dynamic_cast<CGunGame07*>(current()), nullptr);
    }
    // Frames until the ball lies still on the lane.
    void settleBall()
    {
        for (int i = 0; i < 400; i++) {
            const Cball* b = g()->ball;
            if (b->landed && b->position.y == 2.2f && std::fabs(b->velocity.y) < 0.06f)
                return;
            frame();
        }
    }
    // Aims player p from in front of the ball straight at its centre.
    void aimAtBall(int p, float dx = 0.0f)
    {
        const KfVectorNNGL c = g()->ball->position;
        aimAt(p, KfVectorPoint(c.x + dx, c.y, c.z + 40.0f), KfVectorPoint(c.x + dx, c.y, c.z));
    }
    int knockedCount() const
    {
        int n = 0;
        for (const Ctarget* p : g()->pins)
            n += p && p->knocked;
        return n;
    }
};

}  // namespace g07test
