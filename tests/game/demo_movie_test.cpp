// The demonstration over a real movie (mpeg2enc and the SFD writer of the
// movie tests) and a sound list written by the test: the movie starts once
// the sound bank is in, each movie frame's record plays once in step with
// the movie, and the ranking is asked for when the movie stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/app/mode_ctrl.h"
#include "game/screens/demo.h"
#include "game/screens/screen_common.h"
#include "system/iz_fileserver.h"
#include "tests/game/sfd_mgr_fixture.h"
#include "tests/game/sound_list_writer.h"

namespace {

std::vector<int> g_played;

class DemoMovieTest : public sfdtest::SfdMgrTest {
protected:
    void beforeManager() override
    {
        ASSERT_EQ(IzFileServerAssign("data+", IZFS_DEVICE_HOST, (dir.path() + "/").c_str(), 0), 1);
    }
    void SetUp() override
    {
        sfdtest::SfdMgrTest::SetUp();
        if (!ready())
            return;
        SfdMgr_SetMovieFactory(sfdtest::makeTexturelessMovie);
        ctrl_ = new CModeCtrl(&idle_);
        ModeCtrl = ctrl_;
        ctrl_->m_CurrentMode = MODE_DEMO;
        g_played.clear();
        ScreenLinksGet().seStart = [](int, int id, float) { g_played.push_back(id); };
        savedBank_ = DataBankEntryInfo[demoSEBank[0]];
        s_demoCnt = 0;
        config_.aspectClass = 1;
    }
    void TearDown() override
    {
        if (ready()) {
            DataBankEntryInfo[demoSEBank[0]] = savedBank_;
            ScreenLinks_Reset();
            idle_.KillAllTask();
            idle_.ExecCleanUp();
            ModeCtrl = nullptr;
            s_demoCnt = 0;
        }
        sfdtest::SfdMgrTest::TearDown();
    }
    // The sound bank's load state as the data manager keeps it.
    void soundBankLoaded(bool on) { DataBankEntryInfo[demoSEBank[0]].state = on ? int(DATA_BANK_STATE_LOADED) : 0; }

    MlTaskSystem idle_;
    CModeCtrl* ctrl_ = nullptr;
    DATABANKENTRYINFO savedBank_{};
};

TEST_F(DemoMovieTest, RecordsFollowTheMovieFramesAndTheRankingFollowsItsEnd)
{
    if (!ready())
        return;
    constexpr int kFrames = 24;
    writeMovie(demoStSc[1][0], movieOf(kFrames));
    std::vector<soundlist::Record> records;
    for (int f = 0; f < kFrames; f++)
        records.push_back(soundlist::record({{0x30000 + f, 1.0f, -1}}));
    const std::vector<uint8_t> list = soundlist::file(records);
    hostFile(demoSEBinName[0], std::string(list.begin(), list.end()));

    CDemo* demo = new CDemo(root_);
    ASSERT_EQ(demo->seRecordCount, kFrames);
    ASSERT_NE(mgr_->slot[0].movie, nullptr) << "movie 76 on a 4:3 screen";
    for (int i = 0; i < 20; i++) {
        frame();
        demo->Main();
    }
    EXPECT_EQ(demo->demoStarted, 0) << "waits for the sound bank";
    EXPECT_EQ(mgr_->slot[0].playRequest, 0);
    soundBankLoaded(true);
    std::vector<int> seen;
    int calls = 0;
    while (!ctrl_->m_ChangeRequest && calls < 600) {
        frame();
        const int f = int(mgr_->GetFrame(0));
        demo->Main();
        if (demo->demoStarted && f >= 0 && (seen.empty() || seen.back() != f))
            seen.push_back(f);
        calls++;
    }
    ASSERT_EQ(ctrl_->m_ChangeRequest, 1);
    EXPECT_EQ(ctrl_->m_NextMode, MODE_RANKING);
    EXPECT_LT(calls, 200) << "the movie's end, not the 1200-frame limit";
    ASSERT_GE(seen.size(), size_t(kFrames / 2));
    std::vector<int> want;
    for (int f : seen)
        want.push_back(0x30000 + f);
    EXPECT_EQ(g_played, want) << "one record per movie frame seen, in order";
    delete demo;
    EXPECT_EQ(pDemoMgr, nullptr);
    EXPECT_EQ(mgr_->slot[0].movie, nullptr) << "movie row 0 released";
}

}  // namespace
