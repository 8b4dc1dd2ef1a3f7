// The in-game interface task over its banks, without a display: bank 112
// "minigameui" and bank 68 "gameover" written with the bank builder, every
// element entry a one-cell scene whose animation banks have known end
// frames and whose cell shows a picture of its own (crop `picture` of
// picture 0, told apart by the crop's left edge), the task under a task
// system, and the sound effects the elements play recorded.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/app/game_mgr.h"
#include "game/hud/game_ui.h"
#include "game/io/credit_mgr.h"
#include "tests/common/bank_builder.h"
#include "tests/game/bank_fixture.h"
#include "tests/game/game_ui_bank.h"
#include "toolkit/task/ml_task.h"

namespace uitest {


// Sound effects played by the elements.
struct Played {
    int id;
    float volume;
};

inline std::vector<Played>& played()
{
    static std::vector<Played> list;
    return list;
}

inline void recordSe(int id, float volume) { played().push_back({id, volume}); }

inline std::vector<int> playedIds()
{
    std::vector<int> ids;
    for (const Played& p : played())
        ids.push_back(p.id);
    return ids;
}

// The picture drawn by each in-use, visible cell of a sprite's draw queue.
inline int queuedPicture(CCsPlayer* sprite, int cell)
{
    const CellSprite::TDRAWQUEUE* q = sprite->GetDrawQueue(cell);
    if (q == nullptr || !q->inUse)
        return -1;
    return pictureOf(q->crop.left);
}

// The task over banks 112 and 68 loaded (both unless a test asks otherwise).
class GameUITest : public banktest::BankTest {
protected:
    void SetUp() override
    {
        BankTest::SetUp();
        if (HasFatalFailure())
            return;
        bankbuild::BankBuilder ui;
        addInterfaceEntries(ui);
        const std::vector<uint8_t> uiBytes = ui.build();
        dir_.write(std::string(DataBankTypeTable[GAMEUI_BANK].name) + ".bnk", uiBytes.data(), uiBytes.size());
        bankbuild::BankBuilder over;
        addGameOverEntries(over);
        const std::vector<uint8_t> overBytes = over.build();
        dir_.write(std::string(DataBankTypeTable[GAMEUI_BANK_GAMEOVER].name) + ".bnk", overBytes.data(),
                   overBytes.size());
        if (loadBanks()) {
            load(GAMEUI_BANK);
            load(GAMEUI_BANK_GAMEOVER);
            ASSERT_EQ(CDataManager::GetDataNum(GAMEUI_BANK), ui.count());
            ASSERT_EQ(CDataManager::GetDataNum(GAMEUI_BANK_GAMEOVER), over.count());
        }
        played().clear();
        GameUI_SetSePlayer(&recordSe);
        root_ = new MlTask(&system_);
        ui_ = new_GameUI(root_);
    }
    void TearDown() override
    {
        system_.KillAllTask();
        system_.ExecCleanUp();
        EXPECT_EQ(g_pGameUI, nullptr);
        idle_.KillAllTask();
        idle_.ExecCleanUp();
        pCreditMgr = nullptr;
        pGameMgr = nullptr;
        GameUI_SetSePlayer(nullptr);
        BankTest::TearDown();
    }
    virtual bool loadBanks() const { return true; }

    // One frame of the task system.
    void frame()
    {
        system_.ExecPre();
        system_.ExecMain();
        system_.ExecDraw();
        system_.ExecPost();
        system_.ExecCleanUp();
    }
    void frames(int n)
    {
        for (int i = 0; i < n; i++)
            frame();
    }

    // A credit manager and a game manager that the elements read; they sit
    // in a task system that never runs.
    CCreditMgr* credit()
    {
        if (pCreditMgr == nullptr)
            pCreditMgr = new CCreditMgr(idleRoot());
        return pCreditMgr;
    }
    CGameMgr* gameMgr()
    {
        if (pGameMgr == nullptr)
            new CGameMgr(idleRoot());
        return pGameMgr;
    }
    MlTask* idleRoot()
    {
        if (idleRoot_ == nullptr)
            idleRoot_ = new MlTask(&idle_);
        return idleRoot_;
    }

    MlTaskSystem system_;
    MlTask* root_ = nullptr;
    CGameUI* ui_ = nullptr;
    MlTaskSystem idle_;
    MlTask* idleRoot_ = nullptr;
};

}  // namespace uitest

namespace uitest {

// Streams the elements start (channel or port, id), for a test that installs
// recordStream where the element starts its streams.
struct Stream {
    int channel;
    int id;
};

inline std::vector<Stream>& streams()
{
    static std::vector<Stream> list;
    return list;
}

inline void recordStream(int channel, int id) { streams().push_back({channel, id}); }

}  // namespace uitest

namespace uitest {

// Writes a bank made with the bank builder under the bank's file name.
inline void writeBuiltBank(testenv::TempDir& dir, int bank, const bankbuild::BankBuilder& b)
{
    const std::vector<uint8_t> bytes = b.build();
    dir.write(std::string(DataBankTypeTable[bank].name) + ".bnk", bytes.data(), bytes.size());
}

}  // namespace uitest
