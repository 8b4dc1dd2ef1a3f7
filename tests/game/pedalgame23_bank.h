// Banks 135, 136 and 322 of the balloon pump game as its tests write them.
// Bank 135: node motions of known lengths at items 21 to 88 (the runs move
// node 1 by (3, 0, 9) over their length), then the two background objects
// (items 89 and 90, objects 0 and 1). Bank 136: objects 0 to 17, each a
// two-node figure whose node 0 draws a flat quad in a colour of its own.
// Bank 322: the gauge scene at item 3, crops at 7 and a white texture at 9
// (written only for the display).
#pragma once

#include <cstdint>
#include <vector>

#include "tests/common/bank_builder.h"
#include "tests/game/game_ui_bank.h"
#include "tests/game/motion_bank_writer.h"

namespace pg23bank {

constexpr int kFirstMotion = 21;
constexpr int kLastMotion = 88;
constexpr int kBackground0 = 89;
constexpr int kObjects = 18;

// Known lengths; every other motion lasts 20 frames.
constexpr float WAIT_END = 20.0f;
constexpr float WAIT2_END = 24.0f;
constexpr float RUN_END = 12.0f;
constexpr float GREAT_END = 16.0f;
constexpr float GOOD_END = 18.0f;
constexpr float BAD_END = 14.0f;
constexpr float SUCCESS_START_END = 10.0f;
constexpr float SUCCESS_LOOP_END = 6.0f;
constexpr float HOLD_START_END = 6.0f;  // creator motion 1
constexpr float PUMP_END = 5.0f;        // creator motion 2, the pumping loop
constexpr float RELEASE_END = 10.0f;    // creator motion 3
constexpr float BURST_HOLD_END = 9.0f;  // creator motion 10 (and 9)
constexpr float CARRIER_END = 30.0f;    // carrier motions 0 and 1
constexpr float BURST_OBJECT_END = 40.0f;
constexpr float FLY_END = 30.0f;
constexpr float OTHER_END = 20.0f;
constexpr float kRunX = 3.0f;
constexpr float kRunZ = 9.0f;

inline bool isRun(int item) { return item == 48 || item == 35; }

inline float motionEnd(int item)
{
    switch (item) {
    case 47:
        return WAIT_END;
    case 34:
        return WAIT2_END;
    case 48:
    case 35:
        return RUN_END;
    case 37:
    case 24:
        return GREAT_END;
    case 40:
    case 27:
        return GOOD_END;
    case 36:
    case 23:
        return BAD_END;
    case 43:
    case 45:
    case 30:
    case 32:
        return SUCCESS_START_END;
    case 44:
    case 46:
    case 31:
    case 33:
        return SUCCESS_LOOP_END;
    // Creator motions 1, 2, 3 and 10 of every creator table.
    case 80:
    case 59:
    case 81:
        return HOLD_START_END;
    case 78:
    case 58:
    case 79:
        return PUMP_END;
    case 75:
    case 56:
    case 76:
        return RELEASE_END;
    case 73:
    case 55:
    case 68:
    case 74:
        return BURST_HOLD_END;
    case 26:
    case 29:
        return CARRIER_END;
    case 49:
        return BURST_OBJECT_END;
    case 21:
    case 22:
        return FLY_END;
    default:
        return OTHER_END;
    }
}

inline std::vector<uint8_t> motion(int item)
{
    const float end = motionEnd(item);
    if (isRun(item))
        return motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_X, 1, {{0.0f, 0.0f}, {end, kRunX}}},
                                        {NNE_SMOTTYPE_TRANSLATION_Z, 1, {{0.0f, 0.0f}, {end, kRunZ}}}},
                                       0.0f, end);
    return motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_Y, 1, {{0.0f, 0.0f}, {end, 0.0f}}}}, 0.0f, end);
}

// A figure: node 0 draws a quad of half side `half` in `colour` at its rest
// place `at` turned by `turnY` about y, node 1 is its child at the origin
// (the node the game measures).
inline std::vector<uint8_t> figure(float half, NNS_RGBA colour, NNS_VEC3 at = {0, 0, 0}, int turnY = 0)
{
    const NNS_VEC3 one = {1, 1, 1};
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f, {{-1, at, {0, turnY, 0}, one}, {0, {0, 0, 0}, {0, 0, 0}, one}}, 1, true,
                                         half, colour));
    return banktest::izChunk("HMDL", f.build());
}

// The balloon body and carrier are drawn turned by 0xc000 on the right:
// their quads are turned back to face the camera, and the carrier's node 0
// stands 2 above its place, so the body hangs at 2 + 3.8 above the balloon's
// place and the carrier's quad at 2 above it.
constexpr int kFaceRight = 0x4000;
constexpr float kCarrierLift = 2.0f;

// Colours of bank 136's objects: distinct primaries and mixes for the ones
// the display reads, grey for the rest.
inline NNS_RGBA colourOf(int object)
{
    switch (object) {
    case 6:  // balloon body
        return {1, 1, 1, 1};
    case 8:  // carrier
        return {0, 1, 0, 1};
    case 15:  // stand
        return {0, 0, 1, 1};
    case 14:  // shadow
        return {1, 1, 1, 1};
    case 7:  // burst object
        return {1, 0, 1, 1};
    default:
        return {0.5f, 0.5f, 0.5f, 1};
    }
}

// Half sides: the objects the display reads are large enough to see; the
// others are specks.
inline float halfOf(int object)
{
    switch (object) {
    case 6:
    case 8:
    case 15:
    case 14:
    case 7:
        return 1.0f;
    default:
        return 0.01f;
    }
}

inline std::vector<uint8_t> bank135()
{
    bankbuild::BankBuilder b;
    for (int item = kFirstMotion; item <= kLastMotion; item++)
        b.raw(item, motion(item));
    b.raw(kBackground0, figure(0.01f, {0.5f, 0.5f, 0.5f, 1}));
    b.raw(kBackground0 + 1, figure(0.01f, {0.5f, 0.5f, 0.5f, 1}));
    return b.build();
}

inline std::vector<uint8_t> bank136()
{
    bankbuild::BankBuilder b;
    for (int o = 0; o < kObjects; o++) {
        if (o == 6)
            b.raw(o, figure(halfOf(o), colourOf(o), {0, 0, 0}, kFaceRight));
        else if (o == 8)
            b.raw(o, figure(halfOf(o), colourOf(o), {0, kCarrierLift, 0}, kFaceRight));
        else
            b.raw(o, figure(halfOf(o), colourOf(o)));
    }
    return b.build();
}

// The gauge: one white cell of 40 x 40 with its corner at (400, 200) of
// the screen, 181 frames.
constexpr int kGaugeX = 400;
constexpr int kGaugeY = 200;
constexpr int kGaugeEdge = 40;

inline std::vector<uint8_t> bank322(bool texture = true)
{
    bankbuild::BankBuilder b;
    b.scene(3, bankbuild::cellScene({{float(kGaugeX), float(kGaugeY), kGaugeEdge, kGaugeEdge, 1}}, {180}, 1));
    b.crops(7, {uitest::pictureCrops()});
    if (texture)
        b.texture(9, 4, 4, std::vector<uint32_t>(16, 0xffffffffu));
    return b.build();
}

}  // namespace pg23bank
