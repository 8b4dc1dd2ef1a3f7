// The odd-one-out game's tests: banks 77 and 314 written with the bank
// builder (95 crowd models, flat-coloured enemy models, motions of known
// lengths, effect packages, the signs', gauge's, READY's and aim frames'
// scenes and crops) and the game made by the game manager over the
// gun-game fixture, with helpers to reach a running turn and to aim at an
// enemy.
#pragma once

#include <gtest/gtest.h>

#include "game/app/data_mgr.h"
#include "game/gungames/circuit09/gun_game09.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"
#include "tests/game/acr_play_fixture.h"
#include "tests/game/gungame_fixture.h"

namespace g09test {

// 3-D objects 0 to 117 follow the data items.
const int kFirstModelEntry = 239;
const int kObjects = 118;
// Aim-frame scenes: banks 0 to 3 end at these frames.
const int32_t kFrameEnds[4] = {10, 12, 14, 8};
const int32_t kSignEnd = 30;
const float kHitFxLife = 60.0f;

// Motion e runs from frame 2 to 40 + e mod 7.
inline float MotionStart(int) { return 2.0f; }
inline float MotionEnd(int e) { return 40.0f + float(e % 7); }

const NNS_RGBA kLeaderColour = {1, 0, 0, 1};  // object 102
const NNS_RGBA kOtherColour = {0, 1, 0, 1};   // object 113
const NNS_RGBA kEnemyColour = {0, 0, 1, 1};   // the other enemy objects
const NNS_RGBA kGrey = {0.2f, 0.2f, 0.2f, 1};
const uint32_t kSignTexel = 0xffff00ffu;      // ARGB magenta
const uint32_t kOtherTexel = 0xff202020u;

inline NNS_RGBA ObjectColour(int o)
{
    if (o == 102)
        return kLeaderColour;
    if (o == 113)
        return kOtherColour;
    if (o >= 99 && o <= 117 && o != 106 && o != 107)
        return kEnemyColour;
    return kGrey;
}

// Without effects, entries 0 to 17 are placeholders.
inline bankbuild::BankBuilder GameBank(bool effects = true)
{
    bankbuild::BankBuilder b;
    for (int e = 0; e <= 8 && effects; e++) {
        b.raw(e, acrtest::Bytes(ackw::WriteABDA(acrtest::Effect(e == 1 ? kHitFxLife : 1000.0f))));
        b.raw(e + 9, acrtest::Bytes(ackw::WriteABRS(acrtest::Resources())));
    }
    for (int e = 18; e < kFirstModelEntry; e++)
        b.raw(e, ggtest::stillMotion(MotionStart(e), MotionEnd(e)));
    for (int o = 0; o < kObjects; o++) {
        const bool enemy = ObjectColour(o).r != kGrey.r;
        b.raw(kFirstModelEntry + o, ggtest::nodeModel({}, ObjectColour(o), enemy ? 3.0f : 0.01f));
    }
    return b;
}

// Textures only where a display makes them.
inline bankbuild::BankBuilder UiBank(bool textures = false)
{
    bankbuild::BankBuilder b;
    const std::vector<int32_t> frameEnds(kFrameEnds, kFrameEnds + 4);
    b.scene(1, uitest::spriteScene(1, frameEnds));
    b.scene(2, uitest::spriteScene(2, frameEnds));
    b.scene(3, uitest::spriteScene(3, {kSignEnd}));
    b.scene(6, uitest::spriteScene(6, {kSignEnd}));
    b.scene(7, uitest::spriteScene(7, {kSignEnd}));
    b.scene(8, uitest::spriteScene(8, {kSignEnd}));
    b.scene(9, uitest::spriteScene(9, {160}));
    for (int e : {11, 12, 14, 15})
        b.crops(e, {uitest::pictureCrops()});
    if (!textures)
        return b;
    b.texture(17, 4, 4, std::vector<uint32_t>(16, kOtherTexel));
    b.texture(18, 4, 4, std::vector<uint32_t>(16, kOtherTexel));
    b.texture(20, 4, 4, std::vector<uint32_t>(16, kSignTexel));
    b.texture(21, 4, 4, std::vector<uint32_t>(16, kOtherTexel));
    return b;
}

class Game09Test : public ggtest::GunGameTest {
protected:
    void SetUp() override
    {
        GunGameTest::SetUp();
        if (HasFatalFailure())
            return;
        writeBuilt(GUN09_BANK, GameBank());
        writeBuilt(GUN09_UI_BANK, UiBank());
        GunGame09_InstallHooks();
    }
    CGunGame09* g() const { return static_cast<CGunGame09*>(current()); }
    void play(bool p0 = true, bool p1 = false)
    {
        ASSERT_NO_FATAL_FAILURE(enterToLoop(GUN09_GAME_NO, p0, p1));
        ASSERT_NE(dynamic_cast<CGunGame09*>(current()), nullptr);
    }
    // One frame as the task tree runs the game: Pre, the fixture's frame
    // (Main and Draw), Post.
    void step()
    {
        if (CGunGame09* game = dynamic_cast<CGunGame09*>(current()))
            game->Pre();
        frame();
        if (CGunGame09* game = dynamic_cast<CGunGame09*>(current()))
            game->Post();
    }
    void steps(int n)
    {
        for (int i = 0; i < n; i++)
            step();
    }
    // A trigger pull of the player seen in one frame.
    void pull(int player)
    {
        button(player, gmtest::SW_TRIGGER, true);
        step();
        button(player, gmtest::SW_TRIGGER, false);
    }
    // Frames until a new turn runs (the camera stands and the turn time is on).
    void toTurn(int limit = 400)
    {
        for (int i = 0; i < limit; i++) {
            step();
            if (!g()->camera->turning && g()->turnTimer > 0.0f && g()->loadPending &&
                g()->turnTimer == g()->turnLength)
                return;
        }
        FAIL() << "no turn started";
    }
    G09EnemyGroup* group() const { return g()->CurrentGroup(); }
    // Aims player p along -x at height y through a point `off` to the side
    // of enemy i's vertical axis (the ray passes the axis at that distance).
    void aimEnemy(int p, int i, float y = 8.0f, float off = 0.0f)
    {
        const KfVectorNNGL e = group()->enemies[i]->position;
        const KfVectorNNGL d = g()->camera->lookAt - g()->camera->eye;
        // The ray runs along the camera's view, offset sideways.
        const float len = std::sqrt(d.x * d.x + d.z * d.z);
        const float nx = d.x / len, nz = d.z / len;
        const KfVectorNNGL at = KfVectorPoint(e.x - nz * off, y, e.z + nx * off);
        aimAt(p, KfVectorPoint(at.x - nx * 100.0f, y, at.z - nz * 100.0f), at);
    }
    int seCount(int id) const { return calls.count(id); }
    float seVolume(int id) const
    {
        for (const auto& s : calls.se)
            if (s.id == id)
                return s.volume;
        return -1.0f;
    }
};

}  // namespace g09test
