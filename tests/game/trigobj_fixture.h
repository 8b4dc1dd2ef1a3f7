// Test data of the triggers, switches, branch container and placed objects:
// a stage package whose trunk i carries optionParam i (trunk 13 also holds
// branches 1000 and 2000), bank 62's base package of two trunks, the motion entries the
// classes name (bank 287 entry 14, bank 288 entries 52 and 53, bank 264
// entries 6 to 8 beside its two models), bank 159 with six models and the
// monitor's package in bank 241. The cabinet fixture runs them with the
// classes installed and a recording article type for the script ids.
#pragma once

#include <map>
#include <vector>

#include "game/stage/container_st2branch.h"
#include "game/stage/item00.h"
#include "game/stage/put01.h"
#include "game/stage/trigobj01.h"
#include "tests/game/item_fixture.h"
#include "tests/game/motion_bank_writer.h"
#include "tests/game/stage_cabinet_fixture.h"
#include "utility/vuzurara/ack_branch.h"
#include "utility/vuzurara/ack_trunk.h"

namespace trigtest {

const int kStageTrunks = 22;
const int kBaseBank = ARTICLE_BASE_VODOZUVI_BANK;
const int kMonitorBank = MONITOR_BANK;

// Motion ends by bank and entry (all start at frame 0).
inline const std::map<int, std::map<int, float>>& motionEnds()
{
    static const std::map<int, std::map<int, float>> ends = {
        {TRIGOBJ_MOTION_BANK, {{TRIGOBJ_MOTION_ENTRY, 10.0f}}},
        {LEVER_MOTION_BANK, {{LEVER_PULL_ENTRY, 10.0f}, {LEVER_RESET_ENTRY, 6.0f}}},
        {CONTAINER_BANK,
         {{CONTAINER_OPEN_ENTRY, 20.0f}, {CONTAINER_LOCK_SHAKE_ENTRY, 5.0f}, {CONTAINER_LOCK_OPEN_ENTRY, 15.0f}}},
    };
    return ends;
}

inline std::vector<uint8_t> motion(float end)
{
    return motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_Y, 0, {{0.0f, 0.0f}, {end, 1.0f}}}}, 0.0f, end);
}

// A motion bank: the named entries, models at entries 0 and 1 of bank 264,
// nothing elsewhere.
inline banktest::BankLists motionBank(int bank)
{
    const std::map<int, float>& entries = motionEnds().at(bank);
    std::vector<std::vector<uint8_t>> items;
    for (int i = 0; i <= entries.rbegin()->first; i++) {
        auto it = entries.find(i);
        if (it != entries.end())
            items.push_back(motion(it->second));
        else if (bank == CONTAINER_BANK && i <= CONTAINER_LOCK_ENTRY)
            items.push_back(arttest::quadModelChunk());
        else
            items.push_back(banktest::rawChunk("ZZZZ"));
    }
    return {items};
}

// A trunk of one branch started with it (a quiet leaf of `life` frames).
inline ackw::Trunk numberedTrunk(int n, float life)
{
    ackw::Trunk t = effbank::branchTrunk({effbank::quietLeaf(life)});
    t.optionParam = n;
    return t;
}

inline ackw::Effect stageEffect()
{
    ackw::Effect e;
    for (int i = 0; i < kStageTrunks; i++)
        e.trunks.push_back(numberedTrunk(i, -1.0f));
    for (int id : {ACRTRIGGER_BRANCH_IDLE, ACRTRIGGER_BRANCH_SWITCH}) {
        ackw::Branch b;
        b.branchId = id;
        b.leaves = {effbank::quietLeaf(-1)};
        e.trunks[ACRTRIGGER_EFFECT_START].branches.push_back(b);
    }
    return e;
}

inline ackw::Effect twoTrunks()
{
    ackw::Effect e;
    for (int i = 0; i < 2; i++)
        e.trunks.push_back(numberedTrunk(100 + i, -1.0f));
    return e;
}

inline std::vector<uint8_t> effectItem(const ackw::Effect& e) { return arttest::imageBytes(ackw::WriteABDA(e)); }

// Every bank of the tests (writing the effect data needs the kit's heap).
inline std::vector<std::pair<int, banktest::BankLists>> allBanks()
{
    std::vector<std::pair<int, banktest::BankLists>> banks;
    for (const auto& b : motionEnds())
        banks.push_back({b.first, motionBank(b.first)});
    banks.push_back({arttest::kStageEffectBank, {{effectItem(stageEffect()), arttest::effectResources()}}});
    banks.push_back({kBaseBank,
                     {{effectItem(twoTrunks()), banktest::rawChunk("ZZZZ"), banktest::rawChunk("ZZZZ"),
                       arttest::effectResources()}}});
    std::vector<std::vector<uint8_t>> monitor(MONITOR_RESOURCE_ENTRY + 1, banktest::rawChunk("ZZZZ"));
    monitor[MONITOR_DATA_ENTRY] = effectItem(twoTrunks());
    monitor[MONITOR_RESOURCE_ENTRY] = arttest::effectResources();
    banks.push_back({kMonitorBank, {monitor}});
    return banks;
}

// A record of the type with class parameters A and B at (x, y, z).
inline SArticleCreateParam record(int type, int paramA, KfVectorNNGL at = KfVectorPoint(0, 0, 0), int id = 50,
                                  int paramB = 0)
{
    SArticleCreateParam p = arttest::record(id, type);
    p.param2 = paramA;
    p.param3 = paramB;
    p.pos[0] = at.x;
    p.pos[1] = at.y;
    p.pos[2] = at.z;
    return p;
}

// The cabinet stage with every bank loaded, this work's classes and the item
// boxes installed, and arttest::TestArticle at type code 2 to log the
// messages of a script id.
class TrigTest : public stagecab::CabinetStageTest {
protected:
    void writeBanks() override
    {
        for (const auto& bank : allBanks()) {
            banktest::BankTestBase::writeBank(bank.first, bank.second);
            load(bank.first);
            ASSERT_EQ(DataMgr_IsLoadDataBank(bank.first), 1) << bank.first;
        }
    }
    void SetUp() override
    {
        for (int t = 0; t < ARTICLE_TYPE_NUM; t++)
            saved_[t] = ArticleMgr_GetTypeCreator(t);
        TrigObj_InstallHooks();
        Item_InstallHooks();
        ArticleMgr_RegisterType(recorder_, ArticleCreateOf<arttest::TestArticle>);
        arttest::log().clear();
        stagecab::CabinetStageTest::SetUp();
    }
    void TearDown() override
    {
        stagecab::CabinetStageTest::TearDown();
        for (int t = 0; t < ARTICLE_TYPE_NUM; t++)
            ArticleMgr_RegisterType(t, saved_[t]);
        arttest::log().clear();
    }
    // A recording article with the script id.
    arttest::TestArticle* recorder(int id) { return create<arttest::TestArticle>(record(recorder_, 0, KfVectorPoint(0, 0, 0), id)); }
    // The trunk number a trunk was started with; -1 for none or not started.
    static int trunkNo(const AckTrunk* t) { return t != nullptr && t->status.dataInst != nullptr ? int(t->trunkNo) : -1; }

    // Frames the trunk's first branch has run; -1 without one.
    static float branchTime(const AckTrunk* t)
    {
        return t != nullptr && t->branches != nullptr && t->branches[0] != nullptr ? t->branches[0]->status.branchTime
                                                                                  : -1.0f;
    }

    ArticleCreateFunc saved_[ARTICLE_TYPE_NUM] = {};
    // A code none of the classes under test uses; every code is put back.
    int recorder_ = 2;
};

}  // namespace trigtest
