// The balloon pump game's objects over the pedal-game fixture: banks 135,
// 136 and 322 written (and 135 and 136 loaded for the objects' own tests),
// a frame-time scale the test chooses, and look-ups of what a copy was made
// from.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/app/job_que.h"
#include "game/pedalgames/balloon20/pedal_game20.h"
#include "graphics/hy_object3d.h"
#include "tests/game/pedalgame23_bank.h"
#include "tests/game/pedalgame_fixture.h"
#include "tests/game/test_frame_rate.h"

namespace pg23test {

class BalloonTest : public pgtest::PedalGameTest {
protected:
    void SetUp() override
    {
        PedalGameTest::SetUp();
        if (HasFatalFailure())
            return;
        PedalGame20_InstallHooks();
        rate_.Install(1.0f);
        write(P20_BANK, pg23bank::bank135());
        write(P20_OBJ_BANK, pg23bank::bank136());
        write(P20_UI_BANK, pg23bank::bank322(false));
    }
    void TearDown() override
    {
        if (pGameMgr && pGameMgr->miniGame) {
            pGameMgr->miniGame->Kill();
            pGameMgr->miniGame = nullptr;
            modeTasks.ExecCleanUp();
            tasks.ExecCleanUp();
        }
        for (int bank : loaded_)
            g_pJobMgr->ReqFreeDataBank(bank, 0);
        if (!loaded_.empty())
            g_pJobMgr->Flush();
        loaded_.clear();
        rate_.Restore();
        PedalGameTest::TearDown();
    }
    void write(int bank, const std::vector<uint8_t>& bytes)
    {
        dir_.write(std::string(DataBankTypeTable[bank].name) + ".bnk", bytes.data(), bytes.size());
    }
    // Loads banks 135 and 136 without a game.
    void loadObjectBanks()
    {
        for (int bank : {P20_BANK, P20_OBJ_BANK}) {
            g_pJobMgr->ReqEntryDataBank(bank, 0, 0);
            g_pJobMgr->Flush();
            ASSERT_EQ(DataMgr_IsLoadDataBank(bank), 1) << bank;
            loaded_.push_back(bank);
        }
    }
    void setScale(float s) { rate_.Install(s); }

    // The model an object draws, for telling copies apart.
    static HyModel* modelOf(const HyObject3D* o) { return o ? o->GetDrawState().model : nullptr; }
    static HyModel* bankModel(int object) { return modelOf(DataMgr_GetObject3D(P20_OBJ_BANK, object)); }
    static HyMotion* motion135(int item) { return DataMgr_GetMotion(P20_BANK, item); }
    static HyMotion* motionOf(const HyObject3D* o) { return o ? o->GetDrawState().motion : nullptr; }

    pgtest::TestFrameRate rate_;
    std::vector<int> loaded_;
};

}  // namespace pg23test
