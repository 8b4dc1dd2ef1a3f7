// Bank 134 of the river crossing (game 22) as the tests write it: flat
// quads of distinct colours as its 3-D objects 0 to 20 and motions of known
// start and end frames at the entries the game reads.
#pragma once

#include <gtest/gtest.h>

#include "game/app/data_mgr.h"
#include "game/pedalgames/race10/race_objects.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_vector.h"
#include "tests/common/bank_builder.h"
#include "tests/game/acr_play_fixture.h"
#include "tests/game/motion_bank_writer.h"

namespace p22test {

// A motion entry of the test bank and its frame range.
struct MotionSpan {
    int entry;
    float start, end;
};
// Frog motions 47 and 61, the heroes' drown, jump, first, walk and stand
// motions 51 to 55 (CTovina) and 56 to 60 (CTovin).
inline constexpr MotionSpan kMotions[] = {
    {47, 5.0f, 25.0f},   {51, 0.0f, 30.0f},  {52, 0.0f, 80.0f}, {53, 2.0f, 12.0f},
    {54, 0.0f, 20.0f},   {55, 0.0f, 24.0f},  {56, 0.0f, 30.0f}, {57, 0.0f, 80.0f},
    {58, 2.0f, 12.0f},   {59, 0.0f, 20.0f},  {60, 0.0f, 24.0f}, {61, 10.0f, 50.0f},
};
inline MotionSpan span(int entry)
{
    for (const MotionSpan& m : kMotions)
        if (m.entry == entry)
            return m;
    ADD_FAILURE() << "no motion " << entry;
    return {entry, 0.0f, 0.0f};
}

// Colour of 3-D object i of the test bank: opaque and distinct per object.
inline NNS_RGBA colourOf(int object)
{
    const float r = float((object * 53) % 256) / 255.0f;
    const float g = float((object * 97 + 40) % 256) / 255.0f;
    const float b = float((object * 151 + 90) % 256) / 255.0f;
    return {r, g, b, 1.0f};
}

// Half side of the test bank's quads.
inline constexpr float kQuadHalf = 4.0f;

inline bankbuild::BankBuilder bank134()
{
    bankbuild::BankBuilder b;
    for (int o = 0; o <= 20; o++)
        b.raw(o, motiontest::flatQuadChunk(kQuadHalf, colourOf(o)));
    for (const MotionSpan& m : kMotions)
        b.raw(m.entry, motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_X, 0, {{m.start, 0.0f}, {m.end, 1.0f}}}},
                                               m.start, m.end));
    return b;
}

// The bank laid out as the game's: one-trunk effects at entries 2 to 12
// with their resources 14 entries on (16 to 26), 3-D objects 0 to 18 at
// entries 27 to 45 and the motions as above.
inline bankbuild::BankBuilder bank134WithEffects()
{
    bankbuild::BankBuilder b;
    for (int e = 2; e <= 12; e++) {
        b.raw(e, acrtest::Bytes(ackw::WriteABDA(acrtest::Effect(1000))));
        b.raw(e + 14, acrtest::Bytes(ackw::WriteABRS(acrtest::Resources())));
    }
    for (int o = 0; o <= 18; o++)
        b.raw(27 + o, motiontest::flatQuadChunk(kQuadHalf, colourOf(o)));
    for (const MotionSpan& m : kMotions)
        b.raw(m.entry, motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_X, 0, {{m.start, 0.0f}, {m.end, 1.0f}}}},
                                               m.start, m.end));
    return b;
}

inline KfVectorNNGL vec(float x, float y, float z)
{
    return KfVectorPoint(x, y, z);
}
inline KfRotationNNGL rot(int x, int y, int z)
{
    KfRotationNNGL r;
    r.Set(x, y, z);
    r.reserved = 0;
    return r;
}

// True when `copy` is a copy of 3-D object `index` of the game's bank.
inline bool copyOfObject(const HyObject3D* copy, int index)
{
    const HyObject3D* source = DataMgr_GetObject3D(RACE10_BANK, index);
    return copy && source && copy->GetDrawState().model == source->GetDrawState().model;
}

}  // namespace p22test
