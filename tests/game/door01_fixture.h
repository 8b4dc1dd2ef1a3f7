// Test data and set-up of the table-driven doors and shutters: motion banks
// holding the entries the checked rows name with known frame ranges (each
// turns node 1 a quarter turn about y and moves node 2 along x), a door model
// with two leaf nodes under a root, a stage effect package of five trunks,
// and the article manager with the door classes installed and a background
// collision manager for the quads.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/players/bg_colli_mgr.h"
#include "game/stage/door01.h"
#include "game/stage/shutter01.h"
#include "tests/game/article_fixture.h"

namespace doortest {

using arttest::KitHeap;
using arttest::World;

// Frame ranges of the motions: bank -> entry -> (start, max).
struct Range {
    float start;
    float max;
};
inline const std::map<int, std::map<int, Range>>& motionRanges()
{
    static const std::map<int, std::map<int, Range>> ranges = {
        {239, {{79, {0, 20}}, {81, {0, 24}}, {83, {0, 20}}, {88, {0, 40}}}},
        {257, {{59, {0, 40}}, {62, {5, 60}}}},
        {261, {{14, {0, 60}}, {15, {0, 60}}, {16, {0, 60}}}},
        {285, {{23, {0, 50}}, {24, {10, 100}}, {25, {0, 20}}, {26, {0, 45}}, {29, {0, 30}}, {31, {0, 60}}}},
        {302, {{17, {0, 20}}}},
    };
    return ranges;
}

// Node 1 turns a quarter turn about y and node 2 moves -10 along x over the
// motion's range.
const int kQuarterTurn = 0x4000;
const float kLeafTravel = -10.0f;

inline std::vector<uint8_t> doorMotion(Range r)
{
    return motiontest::motionChunk({{NNE_SMOTTYPE_ROTATION_Y, 1, {{r.start, 0.0f}, {r.max, float(kQuarterTurn)}}},
                                    {NNE_SMOTTYPE_TRANSLATION_X, 2, {{r.start, 0.0f}, {r.max, kLeafTravel}}}},
                                   r.start, r.max);
}

// The bank's entries up to the highest motion; the others hold no motion.
inline banktest::BankLists motionBank(int bank)
{
    const std::map<int, Range>& entries = motionRanges().at(bank);
    std::vector<std::vector<uint8_t>> items;
    for (int i = 0; i <= entries.rbegin()->first; i++) {
        auto it = entries.find(i);
        items.push_back(it != entries.end() ? doorMotion(it->second) : banktest::rawChunk("ZZZZ"));
    }
    return {items};
}

// The door model: node 0 the root, nodes 1 and 2 its leaves at (-5, 0, 0)
// and (5, 0, 0), node 0 drawing a quad.
const float kLeafX = 5.0f;
inline std::vector<uint8_t> doorModelChunk()
{
    const NNS_VEC3 one = {1, 1, 1};
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f,
                                         {{-1, {0, 0, 0}, {0, 0, 0}, one},
                                          {0, {-kLeafX, 0, 0}, {0, 0, 0}, one},
                                          {0, {kLeafX, 0, 0}, {0, 0, 0}, one}},
                                         arttest::kObjectType, true, arttest::kQuadHalf, arttest::kQuadColour));
    return banktest::izChunk("HMDL", f.build());
}

// Bank of the door model (entry 0) beside the article fixture's models.
const int kDoorModelBank = 14;
const int kDoorModel = 0;

// The stage effect package: five trunks without branches, told apart by
// their trunk numbers once started.
const int kEffectBank = arttest::kStageEffectBank;
inline banktest::BankLists effectBank()
{
    ackw::Effect effect;
    for (int i = 0; i < 5; i++) {
        ackw::Trunk t;
        t.optionParam = i;
        effect.trunks.push_back(t);
    }
    return {{arttest::imageBytes(ackw::WriteABDA(effect)), arttest::effectResources()}};
}

// A door record: kind (class parameter A) and state (class parameter B).
inline SArticleCreateParam doorRecord(int type, int kind, int state, int id = 100, int model = -1)
{
    SArticleCreateParam p = arttest::record(id, type);
    p.param2 = kind;
    p.param3 = state;
    p.param13 = kDoorModelBank;
    p.param14 = model;
    return p;
}

// The door classes in the type table (their earlier creators put back), the
// background collision manager, frame-time scale 1 and no pause.
class DoorWorld {
public:
    DoorWorld()
    {
        for (int i = 0; i < 4; i++)
            saved_[i] = ArticleMgr_GetTypeCreator(kTypes[i]);
        Door_InstallHooks();
        rate_.frameScale = 1.0f;
        savedRate_ = pFrameRateMgr;
        pFrameRateMgr = &rate_;
        g_CPauseMgr.Init();
        bg = new_BgColliMgr(world.root);
    }
    ~DoorWorld()
    {
        // The articles go before the manager and its packages.
        ArticleMgr_KillArticleAll();
        world.cleanUp();
        g_CPauseMgr.Init();
        pFrameRateMgr = savedRate_;
        for (int i = 0; i < 4; i++)
            ArticleMgr_RegisterType(kTypes[i], saved_[i]);
    }

    // Creates the door in the first free slot; null when nothing was made.
    template <class T = CDOOR01>
    T* create(const SArticleCreateParam& p)
    {
        const int slot = world.mgr->FindFreeSlot();
        if (slot < 0 || world.create(p) != 1)
            return nullptr;
        return dynamic_cast<T*>(world.mgr->m_Slot[slot]);
    }
    template <class T = CDOOR01>
    T* door(int kind, int state, int type = ARTICLE_TYPE_DOOR01, int id = 100)
    {
        return create<T>(doorRecord(type, kind, state, id));
    }

    // One frame's Pre and Main (the quads stand until endFrame).
    void frame()
    {
        world.system.ExecPre();
        world.system.ExecMain();
    }
    void endFrame()
    {
        world.system.ExecPost();
        world.cleanUp();
    }
    void fullFrame()
    {
        frame();
        endFrame();
    }

    World world;
    CBgColliMgr* bg = nullptr;

private:
    static constexpr int kTypes[4] = {ARTICLE_TYPE_DOOR01, ARTICLE_TYPE_SHUTTER01, ARTICLE_TYPE_ACRYLDOOR01,
                                      ARTICLE_TYPE_TRAIN01DOOR};
    ArticleCreateFunc saved_[4] = {};
    CFrameRateMgr rate_;
    CFrameRateMgr* savedRate_ = nullptr;
};

// Every bank the door tests write: the motion banks, the effect package and
// the door model (writing the effect data needs the scene kit's heap).
inline std::vector<std::pair<int, banktest::BankLists>> doorBanks()
{
    std::vector<std::pair<int, banktest::BankLists>> banks;
    for (const auto& bank : motionRanges())
        banks.push_back({bank.first, motionBank(bank.first)});
    banks.push_back({kEffectBank, effectBank()});
    banks.push_back({kDoorModelBank, banktest::BankLists{{doorModelChunk()}}});
    return banks;
}

// The door banks on the data-bank fixture (no model objects without a
// display), the scene kit's heap, the door world and its stage package.
class DoorBankTest : public banktest::BankTest {
protected:
    void SetUp() override
    {
        banktest::BankTest::SetUp();
        kit_ = std::make_unique<KitHeap>();
        for (const auto& bank : doorBanks()) {
            writeBank(bank.first, bank.second);
            load(bank.first);
        }
        w_ = std::make_unique<DoorWorld>();
        ASSERT_EQ(w_->world.mgr->SetVodozuviData(kEffectBank, 0, 1), 1);
    }
    void TearDown() override
    {
        w_.reset();
        kit_.reset();
        banktest::BankTest::TearDown();
    }

    std::unique_ptr<KitHeap> kit_;
    std::unique_ptr<DoorWorld> w_;
};

}  // namespace doortest
