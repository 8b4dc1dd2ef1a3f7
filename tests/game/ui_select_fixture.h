// The selection and loading elements of the interface task over their
// banks: the map banks 232 to 235 (every scene entry shows picture entry + 1
// and has 24 animation banks ending at kSelectEnd), bank 115 (the enemy),
// the stage banks 121 to 124 (loading panels showing picture 70 + entry,
// ending at kLoadingEnd) and bank 112 with the loading-rule entries (scene
// entry e shows picture e). The game manager's tables the elements read are
// restored after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/app/game_links.h"
#include "game/app/game_mgr.h"
#include "game/app/game_select.h"
#include "game/app/mini_game_tbl.h"
#include "tests/game/game_ui_fixture.h"

namespace selecttest {

constexpr int32_t kSelectEnd = 30;
constexpr int32_t kLoadingEnd = 200;
constexpr int32_t kRuleEnd = 200;
constexpr int kEnemyPicture = 60;
constexpr int kLoadingBanks[4] = {121, 122, 123, 124};
const std::vector<int> kRuleEntries = {61, 62, 75, 76, 77, 78, 133};

// A map bank: crops at the map and path crops entries, scenes 0 to 44.
inline void addSelectStage(bankbuild::BankBuilder& b, int stage)
{
    static const int kCrops[4][2] = {{24, 25}, {35, 36}, {41, 42}, {25, 26}};
    for (int e = 0; e <= 44; e++) {
        if (e == kCrops[stage][0] || e == kCrops[stage][1])
            b.crops(e, {uitest::pictureCrops()});
        else
            b.scene(e, uitest::spriteScene(e + 1, std::vector<int32_t>(24, kSelectEnd)));
    }
}

inline void addMiniSelect(bankbuild::BankBuilder& b)
{
    b.crops(3, {uitest::pictureCrops()});
    b.scene(1, uitest::spriteScene(kEnemyPicture, {kSelectEnd}));
}

inline void addLoadingStage(bankbuild::BankBuilder& b, int stage)
{
    b.crops(stage == 3 ? 13 : 9, {uitest::pictureCrops()});
    for (int e = 0; e <= 6; e++)
        if (!(stage == 3 && e < 2))
            b.scene(e, uitest::spriteScene(70 + e, {kLoadingEnd}));
}

inline void addRuleEntries(bankbuild::BankBuilder& b)
{
    b.crops(211, {uitest::pictureCrops()});
    for (int e : kRuleEntries)
        b.scene(e, uitest::spriteScene(e, {kRuleEnd}));
}

// Saves and restores the game manager's tables.
struct TableGuard {
    TableGuard()
    {
        std::memcpy(select, g_SelectTbl, sizeof(select));
        std::memcpy(path, g_PathState, sizeof(path));
        std::memcpy(g_MiniGameTbl, g_MiniGameTblInit, sizeof(g_MiniGameTbl));
    }
    ~TableGuard()
    {
        std::memcpy(g_SelectTbl, select, sizeof(select));
        std::memcpy(g_PathState, path, sizeof(path));
        std::memcpy(g_MiniGameTbl, g_MiniGameTblInit, sizeof(g_MiniGameTbl));
    }
    SELECT_TBL select[SELECT_STAGE_NUM][SELECT_STEP_NUM][SELECT_ROW_NUM];
    int32_t path[PATH_STATE_NUM];
};

// Streams started through the game manager's links.
using uitest::recordStream;
using uitest::streams;

// Music fades the loading screen starts.
struct Fade {
    int port;
    unsigned frames;
    float target;
};
inline std::vector<Fade>& fades()
{
    static std::vector<Fade> list;
    return list;
}
inline void recordFade(int port, unsigned frames, float target, int, int) { fades().push_back({port, frames, target}); }

class SelectTest : public uitest::GameUITest {
protected:
    void SetUp() override
    {
        GameUITest::SetUp();
        if (HasFatalFailure())
            return;
        freeBank(GAMEUI_BANK);
        bankbuild::BankBuilder ui;
        uitest::addInterfaceEntries(ui);
        addRuleEntries(ui);
        writeAndLoad(GAMEUI_BANK, ui);
        for (int s = 0; s < 4; s++) {
            bankbuild::BankBuilder map;
            addSelectStage(map, s);
            writeAndLoad(BANK_SELECT_ST01 + s, map);
            bankbuild::BankBuilder stage;
            addLoadingStage(stage, s);
            writeAndLoad(kLoadingBanks[s], stage);
        }
        bankbuild::BankBuilder enemy;
        addMiniSelect(enemy);
        writeAndLoad(BANK_MINISELECT, enemy);
        savedLinks_ = GameLinks();
        GameMgrLinks links = savedLinks_;
        links.streamStart = &recordStream;
        GameLinks_Install(&links);
        streams().clear();
        fades().clear();
        GameUILoading_SetFadeFunc(&recordFade);
    }
    void TearDown() override
    {
        GameUILoading_SetFadeFunc(nullptr);
        GameUISelect_SetDrawWatch(nullptr);
        GameLinks_Install(&savedLinks_);
        GameUITest::TearDown();
    }

    void writeAndLoad(int bank, const bankbuild::BankBuilder& b)
    {
        const std::vector<uint8_t> bytes = b.build();
        dir_.write(std::string(DataBankTypeTable[bank].name) + ".bnk", bytes.data(), bytes.size());
        load(bank);
        ASSERT_EQ(CDataManager::GetDataNum(bank), b.count());
    }

    // The game manager at a stage, position and previous route.
    CGameMgr* at(int stage, int pos, int route)
    {
        CGameMgr* m = gameMgr();
        m->stage = stage;
        m->clearCount = pos;
        m->prevPathRow = route;
        return m;
    }

    TableGuard tables_;
    GameMgrLinks savedLinks_{};
};

}  // namespace selecttest
