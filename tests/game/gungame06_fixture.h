// The nailed-door game's tests: banks 74 and 311 as they write them, and
// the game made by the game manager over the gun-game fixture. In the banks:
// the
// door's rig with its thirty nail nodes on a grid, nail models whose node 2
// sits in front of the mount point, a figure and two hands with their
// sphere nodes at known places (hand 1's node 2 on camera 5's line of sight
// to nail 4), motions of known lengths, camera motion 36 and the nails'
// gauge and mark scenes.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/app/data_mgr.h"
#include "game/gungames/door05/gun_game06.h"
#include "tests/game/gungame_fixture.h"

namespace g06test {

// Camera 5's eye in play.
const KfVectorNNGL kEye = KfVectorPoint(-5.0f, 12.0f, 38.0f);
// Motion lengths.
const float kDoorEnd = 30.0f;   // items 60, 61, 62, 75, 76, 77
const float kLeaveEnd = 25.0f;  // items 68, 69, 72, 73, 93, 94
const float kAppearEnd = 20.0f; // items 67, 71, 92
const float kIdleEnd = 40.0f;   // items 66, 70, 95
const float kPartEnd = 50.0f;   // items 97, 99, 101
const float kNailEnd = 101.0f;  // item 74: frames 0 to 100 from in to out
const float kNailTipZ = 1.5f;   // node 2 of the nail models

// Nail i's mount point: a grid of 6 x 5, 4 apart.
inline KfVectorNNGL NailPos(int i) { return KfVectorPoint(-10.0f + 4.0f * float(i % 6), 2.0f + 4.0f * float(i / 6), 0.0f); }

// Figure node n (1 to 21): well away from every nail's line of sight.
inline KfVectorNNGL FigureNode(int n) { return KfVectorPoint(30.0f + float(n), 40.0f, 2.0f); }

// Hand h's (0 or 1) node n (1 to 4). Hand 1's node 2 lies on the line from
// the eye to nail 4's tip, at z 6.
inline KfVectorNNGL HandNode(int h, int n)
{
    if (h == 0 && n == 2) {
        const KfVectorNNGL tip = KfVectorPoint(NailPos(3).x, NailPos(3).y, kNailTipZ);
        const float t = (kEye.z - 6.0f) / (kEye.z - tip.z);
        return KfVectorPoint(kEye.x + (tip.x - kEye.x) * t, kEye.y + (tip.y - kEye.y) * t, 6.0f);
    }
    if (n == 1)
        return KfVectorPoint(0.0f, 0.0f, 0.0f);
    return KfVectorPoint(h == 0 ? 40.0f + float(n) : -40.0f - float(n), -30.0f, 0.0f);
}

inline HyMotion* ItemOf(int n) { return static_cast<HyMotion*>(DataMgr_GetData(GUN06_BANK, n)); }

inline void expectAt(const KfVectorNNGL& v, const KfVectorNNGL& want, const char* what)
{
    EXPECT_NEAR(v.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(v.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(v.z, want.z, 1e-3f) << what;
}

// Model colours of the display tests.
const NNS_RGBA kRestColour = {0, 1, 0, 1};
const NNS_RGBA kOutColour = {1, 0, 1, 1};
const NNS_RGBA kSceneryColour = {0.2f, 0.2f, 0.2f, 1};

// Objects 0 to 21 at entries 102 to 123 (items 0 to 101 are motions, 36 the
// camera motion).
const int kFirstModelEntry = 102;

inline bankbuild::BankBuilder doorBank()
{
    bankbuild::BankBuilder b;
    std::map<int, float> ends;
    for (int i : {60, 61, 62, 75, 76, 77})
        ends[i] = kDoorEnd;
    for (int i : {68, 69, 72, 73, 93, 94})
        ends[i] = kLeaveEnd;
    for (int i : {67, 71, 92})
        ends[i] = kAppearEnd;
    for (int i : {66, 70, 95})
        ends[i] = kIdleEnd;
    for (int i : {97, 99, 101})
        ends[i] = kPartEnd;
    ends[74] = kNailEnd;
    ends[78] = 200.0f;
    ends[63] = 100.0f;
    for (int i : {91, 64, 65})
        ends[i] = 60.0f;
    for (int i = 0; i < kFirstModelEntry; i++) {
        if (i == 36) {
            b.raw(i, ggtest::cameraMotion(100.0f, -5.0f, 30.0f, 60.0f, -5.0f, 12.0f, 0.0f));
            continue;
        }
        const auto it = ends.find(i);
        b.raw(i, ggtest::stillMotion(0.0f, it == ends.end() ? 30.0f : it->second));
    }
    std::vector<KfVectorNNGL> rig, figure, hand1, hand2;
    for (int i = 0; i < GUN06_NAIL_NUM; i++)
        rig.push_back(NailPos(i));
    for (int n = 1; n <= 21; n++)
        figure.push_back(FigureNode(n));
    for (int n = 1; n <= 4; n++) {
        hand1.push_back(HandNode(0, n));
        hand2.push_back(HandNode(1, n));
    }
    const std::vector<KfVectorNNGL> nailNodes = {KfVectorPoint(0, 0, 0), KfVectorPoint(0, 0, kNailTipZ)};
    for (int o = 0; o <= 21; o++) {
        std::vector<uint8_t> model;
        switch (o) {
        case 6:
            model = ggtest::nodeModel(figure, kSceneryColour, 0.1f);
            break;
        case 8:
            model = ggtest::nodeModel(hand1, kSceneryColour, 0.1f);
            break;
        case 18:
            model = ggtest::nodeModel(hand2, kSceneryColour, 0.1f);
            break;
        case 9:
            model = ggtest::nodeModel(nailNodes, kRestColour, 0.8f);
            break;
        case 11:
            model = ggtest::nodeModel(nailNodes, kOutColour, 0.8f);
            break;
        case 12:
            model = ggtest::nodeModel(rig, kSceneryColour, 0.01f);
            break;
        default:
            model = ggtest::nodeModel({}, kSceneryColour, 0.01f);
            break;
        }
        b.raw(kFirstModelEntry + o, model);
    }
    return b;
}

// Gauge (entry 0, 120 frames) and mark (entry 1) scenes with their crops;
// the texture (entry 3) only where a display makes textures.
inline bankbuild::BankBuilder spriteBank(bool texture = false)
{
    bankbuild::BankBuilder b;
    b.scene(0, uitest::spriteScene(1, {120}));
    b.scene(1, uitest::spriteScene(1, {20}));
    b.crops(2, {uitest::pictureCrops()});
    if (texture)
        b.texture(3, 4, 4, std::vector<uint32_t>(16, 0xffffffffu));
    return b;
}

// The game registered for number 5 over the gun-game fixture with banks 74
// and 311 written; the tests hammer nails in through their extensions.
class DoorGameTest : public ggtest::GunGameTest {
protected:
    void SetUp() override
    {
        GunGameTest::SetUp();
        if (HasFatalFailure())
            return;
        writeBuilt(GUN06_BANK, doorBank());
        writeBuilt(GUN06_SPRITE_BANK, spriteBank());
        GunGame06_InstallHooks();
    }
    CGunGame06* g() const { return static_cast<CGunGame06*>(current()); }
    CNail& nail(int i) const { return *g()->door->nails[i]; }
    void hammerAll() const
    {
        for (int i = 0; i < GUN06_NAIL_NUM; i++)
            nail(i).extension = 0.0f;
    }
    // Numbers (1 to 30) of the nails sticking out.
    std::vector<int> outNails() const
    {
        std::vector<int> out;
        for (int i = 0; i < GUN06_NAIL_NUM; i++)
            if (nail(i).extension > 0.0f)
                out.push_back(i + 1);
        return out;
    }
    // Into play with the sides; the first play frame has run.
    void play(bool p0 = true, bool p1 = false)
    {
        ASSERT_NO_FATAL_FAILURE(enterToLoop(GUN06_GAME_NO, p0, p1));
        ASSERT_NE(dynamic_cast<CGunGame06*>(current()), nullptr);
    }
};

}  // namespace g06test
