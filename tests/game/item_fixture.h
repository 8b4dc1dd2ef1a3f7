// Test data of the item boxes: bank 62 as the game holds it (the base effect
// package at entries 0 and 3, the item models as objects 0 to 21, the bell's
// motion at entry 52 and the frog's at 53) and a stage effect package whose
// trunk 0 holds every break and rise branch the box table names. Rise and
// flight branches live a known number of frames; the others run until
// finished. Writing effect data needs the scene kit's heap.
#pragma once

#include <vector>

#include "game/stage/item00.h"
#include "tests/game/article_fixture.h"
#include "tests/game/effect_bank_fixture.h"
#include "tests/game/motion_bank_writer.h"

namespace itemtest {

const int kItemBank = ITEM_BANK;
const int kStageBank = arttest::kStageEffectBank;
const int kItemModels = 22;
const float kRiseLife = 5.0f;    // frames a rise branch lives
const float kFlightLife = 8.0f;  // frames a flight branch lives
const float kBellEnd = 12.0f;    // the bell's motion runs 0 to 12
const float kFrogEnd = 16.0f;    // the frog's 0 to 16

// A branch with one quiet leaf: `life` frames, -1 for ever.
inline ackw::Branch idBranch(int id, float life)
{
    ackw::Branch b;
    b.branchId = id;
    b.leaves = {effbank::quietLeaf(life)};
    return b;
}

// The base package: trunk 0 with the get branches (10, 11, 20, 21, for ever)
// and the flight branches (8000, 8001, 8100, 8101, kFlightLife frames).
inline ackw::Effect baseEffect()
{
    ackw::Trunk t;
    for (int id : {10, 11, 20, 21})
        t.branches.push_back(idBranch(id, -1));
    for (int id : {8000, 8001, 8100, 8101})
        t.branches.push_back(idBranch(id, kFlightLife));
    ackw::Effect e;
    e.trunks = {t};
    return e;
}

// The stage package: trunk 0 with the break branches 1000 to 6000 and their
// item branches +1 to +3 (for ever) and the rise branches 7000 to 7002
// (kRiseLife frames).
inline ackw::Effect stageEffect()
{
    ackw::Trunk t;
    for (int base = 1000; base <= 6000; base += 1000)
        for (int k = 0; k <= 3; k++)
            t.branches.push_back(idBranch(base + k, -1));
    for (int id : {7000, 7001, 7002})
        t.branches.push_back(idBranch(id, kRiseLife));
    ackw::Effect e;
    e.trunks = {t};
    return e;
}

// A motion of the item model's root over 0 to end.
inline std::vector<uint8_t> itemMotion(float end)
{
    return motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_Y, 0, {{0.0f, 0.0f}, {end, 1.0f}}}}, 0.0f, end);
}

// Without effects (for tests with no effect servers) the models come first
// and there is no base package.
inline banktest::BankLists itemBank(bool effects = true)
{
    std::vector<std::vector<uint8_t>> items;
    if (effects) {
        items.push_back(arttest::imageBytes(ackw::WriteABDA(baseEffect())));
        items.push_back(banktest::rawChunk("ZZZZ"));
        items.push_back(banktest::rawChunk("ZZZZ"));
        items.push_back(arttest::effectResources());
    }
    for (int i = 0; i < kItemModels; i++)
        items.push_back(arttest::quadModelChunk());
    while (items.size() < size_t(ITEM_BELL_MOTION_ENTRY))
        items.push_back(banktest::rawChunk("ZZZZ"));
    items.push_back(itemMotion(kBellEnd));
    items.push_back(itemMotion(kFrogEnd));
    return {items};
}

inline banktest::BankLists stageBank()
{
    return {{arttest::imageBytes(ackw::WriteABDA(stageEffect())), arttest::effectResources()}};
}

// An item record: box kind and item at (x, y, z).
inline SArticleCreateParam itemRecord(int kind, int item, float x = 0.0f, float y = 0.0f, float z = 0.0f,
                                      int id = 1)
{
    SArticleCreateParam p = arttest::record(id, ARTICLE_TYPE_ITEM00, x);
    p.pos[1] = y;
    p.pos[2] = z;
    p.param2 = ((kind + 1) << 8) | item;
    return p;
}

}  // namespace itemtest
