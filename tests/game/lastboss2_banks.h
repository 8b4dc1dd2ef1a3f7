// The banks of the last boss's second phase as the tests write them: bank
// 107 "lastboss02" (effects, camera motion, boss and climbers, motions),
// bank 108 "lastboss02_acr" (instruction effects) and bank 317 (the play
// animation).
#pragma once

#include <cstdint>
#include <vector>

#include "game/minigame/lastboss/last_boss02.h"
#include "tests/game/article_fixture.h"
#include "tests/game/cam_fixture.h"
#include "tests/game/lastboss1_fixture.h"

namespace lb2test {

constexpr float kClimbEnd = 30;  // climbing motions 28 and 29
constexpr float kTopEnd = 20;    // top motions 32 and 35
constexpr float kBossEnd = 50;   // 24
constexpr float kCamEnd = 100;   // camera motion 20
constexpr int32_t kSpriteEnd = 40;

// Bank 107: effect packages in items 0 to 9 with their resources in 10 to
// 19 (item 3 holds nine trunks), the camera motion in 20, the boss (object
// 0, 106 nodes) and the climbers (objects 1 and 2) in 21 to 23, the motions
// in 24, 28, 29, 32, 35. With `quads` the three models are the flat blue
// quads of the display tests.
inline std::vector<uint8_t> climbBankBytes(bool quads = false)
{
    bankbuild::BankBuilder b;
    ackw::Effect nine = acrtest::Effect(-1.0f);
    nine.trunks.assign(LB2_TRUNK_NUM, nine.trunks[0]);
    for (int i = 0; i < 10; i++) {
        b.raw(i, acrtest::Bytes(ackw::WriteABDA(i == 3 ? nine : acrtest::Effect(-1.0f))));
        b.raw(i + 10, acrtest::Bytes(ackw::WriteABRS(acrtest::Resources())));
    }
    b.raw(20, camtest::motionImage({kCamEnd, 0, 10, 20, 60, 0, 20, 0}));
    if (quads) {
        for (int i = 21; i <= 23; i++)
            b.raw(i, arttest::quadModelChunk());
    } else {
        b.raw(21, lb1test::modelChunk(106, [](int n) { return NNS_VEC3{0, float(n % 7), 0}; }));
        b.raw(22, lb1test::modelChunk(4, lb1test::chainNode));
        b.raw(23, lb1test::modelChunk(4, lb1test::chainNode));
    }
    b.raw(24, lb1test::still(kBossEnd));
    b.raw(28, lb1test::still(kClimbEnd));
    b.raw(29, lb1test::still(kClimbEnd));
    b.raw(32, lb1test::still(kTopEnd));
    b.raw(35, lb1test::still(kTopEnd));
    return b.build();
}

// Bank 108: the two instruction effects (items 0 and 1, resources 2 and 3).
inline std::vector<uint8_t> acrBankBytes()
{
    bankbuild::BankBuilder b;
    for (int i = 0; i < 2; i++) {
        b.raw(i, acrtest::Bytes(ackw::WriteABDA(acrtest::Effect(-1.0f))));
        b.raw(i + 2, acrtest::Bytes(ackw::WriteABRS(acrtest::Resources())));
    }
    return b.build();
}

// Bank 317: the play animation's scene (0) and crops (17).
inline std::vector<uint8_t> spriteBankBytes()
{
    bankbuild::BankBuilder b;
    b.crops(17, {uitest::pictureCrops()});
    b.scene(0, lb1test::markerScene(kSpriteEnd, 1));
    return b.build();
}

}  // namespace lb2test
