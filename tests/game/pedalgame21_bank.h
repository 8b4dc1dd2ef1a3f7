// Bank 133 of the slot machine (game 21) as the tests write it with the
// chunk-archive writer: the payout effect at entries 2 and 11 (one trunk
// whose branches 1002 to 1100, in payout order, start with it), the lamp
// effect at 6 and 15 (the effect writer's one-trunk effect), 78 one-node
// quads at entries 16 to 93 (3-D objects 0 to 77) and the buttons' motions
// at entries 96 to 114, each running from frame kStart to kEnd. With
// `coloured`, object m is a small quad of its own colour (quadColour), so
// that a drawing test that puts the pieces where it likes (quadPlace) can
// tell them apart by reading pixels back.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/common/bank_builder.h"
#include "tests/game/motion_bank_writer.h"
#include "tests/game/pedalgame_teardown.h"

namespace pg21bank {

constexpr int kFirstModel = 16;
constexpr int kModels = 78;
constexpr int kFirstMotion = 96;
constexpr int kLastMotion = 114;
constexpr float kStart = 5.0f;
constexpr float kEnd = 45.0f;

// Payout branch ids in the order the payout effect holds them.
constexpr int kPayoutBranches[7] = {1002, 1005, 1010, 1020, 1030, 1050, 1100};

inline ackw::Effect payoutEffect()
{
    ackw::Trunk t;
    for (int id : kPayoutBranches) {
        ackw::Branch br;
        br.flags = 0x1;
        br.branchId = id;
        br.leaves.push_back(acrtest::Leaf(100.0f));
        t.branches.push_back(br);
    }
    return ackt::OneTrunkEffect(t);
}

// Place k of an 8 x 10 grid in the plane z = 0, 0.5 apart.
inline NNS_VEC3 quadPlace(int k)
{
    return {-1.75f + 0.5f * float(k % 8), 7.5f + 0.5f * float(k / 8), 0.0f};
}

// A saturated colour per object: its three low bits are red, green and
// blue; an object with none of them is half blue.
inline NNS_RGBA quadColour(int m)
{
    const float r = (m & 1) ? 1.0f : 0.0f;
    const float g = (m & 2) ? 1.0f : 0.0f;
    const float b = (m & 4) ? 1.0f : (m & 7) == 0 ? 0.5f : 0.0f;
    return {r, g, b, 1.0f};
}

inline bankbuild::BankBuilder bank133(bool coloured = false)
{
    bankbuild::BankBuilder b;
    b.raw(2, acrtest::Bytes(ackw::WriteABDA(payoutEffect())));
    b.raw(11, acrtest::Bytes(ackw::WriteABRS(acrtest::Resources())));
    pgteardown::putEffect(b, 6, 15);
    for (int o = 0; o < kModels; o++)
        b.raw(kFirstModel + o, motiontest::flatQuadChunk(coloured ? 0.2f : 1.0f,
                                                         coloured ? quadColour(o) : NNS_RGBA{1, 1, 1, 1}));
    for (int m = kFirstMotion; m <= kLastMotion; m++)
        b.raw(m, motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_X, 0, {{kStart, 0.0f}, {kEnd, 1.0f}}}}, kStart,
                                         kEnd));
    return b;
}

}  // namespace pg21bank
