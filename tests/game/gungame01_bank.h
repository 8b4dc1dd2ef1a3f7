// Bank 69 of mini game 0 as the tests write it: effect packages at entries 0
// to 7 with their resources 8 entries on (the tooth effect of entry 7 ends
// after 3 frames, the others after 30), and objects 0 to 13 at entries 16
// to 29: flat quads facing +z. Object 1 (the plain tooth) is red, object 13 (the
// mouth) green, the rest blue.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/common/bank_builder.h"
#include "tests/game/acr_play_fixture.h"
#include "tests/game/bank_fixture.h"
#include "tests/game/motion_bank_writer.h"
#include "tests/utility/vuzurara/ack_data_writer.h"

namespace gg01test {

constexpr int kModelEntry = 16;
constexpr float kQuadHalf = 0.3f;
constexpr int kToothEffectLife = 3;

inline std::vector<uint8_t> bankBytes()
{
    bankbuild::BankBuilder b;
    for (int e = 0; e < 8; e++) {
        b.raw(e, acrtest::Bytes(ackw::WriteABDA(acrtest::Effect(e == 7 ? float(kToothEffectLife) : 30.0f))));
        b.raw(e + 8, acrtest::Bytes(ackw::WriteABRS(acrtest::Resources())));
    }
    for (int o = 0; o < 14; o++) {
        const NNS_RGBA c = o == 1 ? NNS_RGBA{1, 0, 0, 1} : o == 13 ? NNS_RGBA{0, 1, 0, 1} : NNS_RGBA{0, 0, 1, 1};
        b.raw(kModelEntry + o, motiontest::flatQuadChunk(kQuadHalf, c));
    }
    return b.build();
}

}  // namespace gg01test
