// Bank 126 of the spider game as the game tests write it: the effects of the
// stamps, needle hits and golden burst (entries 0 to 7 and 20 to 27) and of
// the spiders (16 to 19 and 36 to 39) as small effect data, camera motions at data items 40 and 41, the 193 spider bank
// objects as floor quads from data item 42 on (object n is data item 42 + n;
// the base 8 and the figure 4 cyan, the scroll object 2 magenta, the rest as
// the spider objects' colours), and figure motions at items 237 to 239.
#pragma once

#include <cstdint>
#include <vector>

#include "game/pedalgames/spider03/spider.h"
#include "tests/common/bank_builder.h"
#include "tests/game/acr_play_fixture.h"
#include "tests/game/cam_fixture.h"
#include "tests/game/motion_bank_writer.h"
#include "tests/game/pedalgame15_bank.h"

namespace pg15bank {

constexpr int kFirstObject = 42;
constexpr int kObjects = 193;
// Frames of the figure motions, and of the opening and success camera
// motions by default.
constexpr float kFigureEnd = 30.0f;
constexpr float kCameraEnd = 20.0f;

struct Options {
    float openingCameraEnd = kCameraEnd;  // 0: no camera motions at all
    bool effects = true;
    bool motions = true;
    std::vector<int> cameraAt;  // effect items written as camera motions instead
};

inline std::vector<uint8_t> bank126(const Options& o = Options())
{
    bankbuild::BankBuilder b;
    if (o.effects) {
        // The game's, and the spiders' own splashes and needles.
        for (int e : {0, 2, 4, 5, 7, 16, 17, 19})
            b.raw(e, acrtest::Bytes(ackw::WriteABDA(acrtest::Effect(1000))));
        for (int e : {20, 22, 24, 25, 27, 36, 37, 39})
            b.raw(e, acrtest::Bytes(ackw::WriteABRS(acrtest::Resources())));
    }
    for (int e : o.cameraAt)
        b.raw(e, camtest::motionImage({kCameraEnd, 5, 5, 40, 20, 5, 0, 5}));
    if (o.openingCameraEnd > 0.0f) {
        // The camera sits above the field looking down at its middle.
        b.raw(40, camtest::motionImage({o.openingCameraEnd, 5, 5, 60, 25, 5, 0, 5}));
        b.raw(41, camtest::motionImage({kCameraEnd, 5, 5, 40, 20, 5, 0, 5}));
    }
    for (int n = 0; n < kObjects; n++) {
        NNS_RGBA c = {1, 0, 0, 1};
        if (n >= 5 && n <= 7)
            c = {0, 1, 0, 1};
        for (int g : g_Spider_ModelGoldenTbl)
            if (g == n)
                c = {1, 1, 0, 1};
        if (n == 4 || n == 8)
            c = {0, 1, 1, 1};
        if (n == 2)
            c = {1, 0, 1, 1};
        b.raw(kFirstObject + n, spider15bank::floorQuad(c));
    }
    if (o.motions) {
        const motiontest::Channel still = {NNE_SMOTTYPE_TRANSLATION_X, 0, {{0.0f, 0.0f}, {kFigureEnd, 0.0f}}};
        for (int m : {237, 238, 239})
            b.raw(m, motiontest::motionChunk({still}, 0.0f, kFigureEnd));
    }
    return b.build();
}

}  // namespace pg15bank
