// Banks 76 and 313 of the heart hunt as its tests and benchmark write them:
// flat quads of known colours for every object, the enemies' and figures'
// node 1 where the writer puts it, motions of known lengths, camera motions
// 38 and 39, effect packages whose trunks end after a set number of frames,
// and the sprites' scenes and crops. Free of the test fixtures.
#pragma once

#include <map>
#include <vector>

#include "game/gungames/heart08/gun_game08.h"
#include "tests/common/bank_builder.h"
#include "tests/game/effect_bank_fixture.h"
#include "tests/game/game_ui_bank.h"
#include "tests/game/gungame_bank.h"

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

// Bank 76; every effect trunk ends after `trunkLife` frames (-1: never).
inline bankbuild::BankBuilder heartBank(float trunkLife = kTrunkLife)
{
    bankbuild::BankBuilder b;
    for (int a = 0; a <= 18; a++) {
        b.raw(a, effbank::itemBytes(ackw::WriteABDA(effbank::trunksEffect(1, trunkLife))));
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

// Bank 313: the arrow and sign scenes of both players and their crops.
inline bankbuild::BankBuilder uiBank()
{
    bankbuild::BankBuilder b;
    for (int e = 0; e < 4; e++)
        b.scene(e, uitest::spriteScene(1, {30, 30}));
    b.crops(5, {uitest::pictureCrops()});
    return b;
}

}  // namespace g08test
