// The title over its background movie: the mode controller's title factory
// loads movie 89 (made with mpeg2enc and the SFD writer, with a sound
// stream) into row 0
// of the movie manager and queues the title's banks and value slot; the
// title starts the movie and mutes it to -960 once its own frame count has
// passed 60, also when one large frame step jumps over 60.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "game/app/data_bank_table.h"
#include "game/app/data_mgr.h"
#include "game/app/evt_cmd2.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/job_que.h"
#include "game/app/mode_ctrl.h"
#include "game/screens/title.h"
#include "graphics/hy_objmanager.h"
#include "middleware/movie/mwsfdset.h"
#include "tests/game/game_ui_fixture.h"
#include "tests/game/screen_banks.h"
#include "tests/game/sfd_mgr_fixture.h"

namespace {

constexpr int kTitleMovie = 89;
constexpr int kMovieFrames = 150;

class TitleMovieTest : public sfdtest::SfdMgrTest {
protected:
    void SetUp() override
    {
        sfdtest::SfdMgrTest::SetUp();
        if (!ready())
            return;
        SfdMgr_SetMovieFactory(sfdtest::makeTexturelessMovie);
        const sfdw::Bytes& movie = movieOf(kMovieFrames, true);
        ASSERT_FALSE(movie.empty());
        writeMovie(kTitleMovie, movie);
        // Attract sound setting 1: the movie starts at -60.
        setRegion(0, 0, 1);

        ASSERT_EQ(mkdir((dir.path() + "/data").c_str(), 0755), 0);
        ASSERT_EQ(IzFileServerAssign("data+", IZFS_DEVICE_HOST, (dir.path() + "/data/").c_str(), 0), 1);
        ASSERT_EQ(_hyObjectManagerOpenLibrary(), 1);
        ASSERT_EQ(_hyObjectManagerInit(nullptr), 1);
        JobMgr_Init();
        DataMgr_Init();
        banks_ = true;
        writeBank(SCREEN_BANK_TITLE, screenbanks::titleBank());
        writeBank(SCREEN_BANK_SE_TITLE, screenbanks::titleSoundBank());

        rate_.frameScale = 1.0f;
        pFrameRateMgr = &rate_;
        savedHooks_ = g_ModeCtrlHooks;
        g_ModeCtrlHooks = ModeCtrlHooksReal;
        savedEvtLinks_ = EvtCmd2LinksGet();
        ctrl_ = new CModeCtrl(&modeTasks_);
        ModeCtrl = ctrl_;
        ctrl_->m_CurrentMode = MODE_TITLE;
        // The controller parents the mode task; its own steps (the I/O
        // check and mode changes) are left out here.
        ctrl_->SetFlags(ctrl_->GetFlags() | ML_TASK_FLAG_PRE_SKIP_OWN | ML_TASK_FLAG_MAIN_SKIP_OWN |
                        ML_TASK_FLAG_POST_SKIP_OWN);
    }
    void TearDown() override
    {
        modeTasks_.KillAllTask();
        modeTasks_.ExecCleanUp();
        ModeCtrl = nullptr;
        g_ModeCtrlHooks = savedHooks_;
        EvtCmd2Links_Install(&savedEvtLinks_);
        pFrameRateMgr = nullptr;
        if (banks_) {
            g_pJobMgr->ReqFreeAllDataBank();
            g_pJobMgr->Flush();
            DataMgr_Finish();
            JobMgr_Finish();
            for (int i = 0; i < 3; i++)
                _hyObjectManagerServer();
            _hyObjectManagerFinish();
            _hyObjectManagerCloseLibrary();
        }
        sfdtest::SfdMgrTest::TearDown();
    }

    void writeBank(int bank, const bankbuild::BankBuilder& b)
    {
        const std::vector<uint8_t> bytes = b.build();
        hostFile("data/" + std::string(DataBankTypeTable[bank].name) + ".bnk",
                 std::string(bytes.begin(), bytes.end()));
    }
    // One game frame: the queued jobs, the movie servers and manager, then
    // the mode task.
    void gameFrame()
    {
        g_pJobMgr->Flush();
        frame();
        modeTasks_.ExecPre();
        modeTasks_.ExecMain();
        modeTasks_.ExecDraw();
        modeTasks_.ExecPost();
        modeTasks_.ExecCleanUp();
    }
    // The title made by the controller's factory, ready over its playing movie.
    CTitle* readyTitle()
    {
        NewTITLE();
        auto* title = dynamic_cast<CTitle*>(ctrl_->m_pModeTask);
        EXPECT_NE(title, nullptr);
        if (title == nullptr)
            return nullptr;
        EXPECT_NE(mgr_->slot[0].movie, nullptr) << "movie 89 loads into row 0";
        for (int i = 0; i < 300 && !title->IsReady(); i++)
            gameFrame();
        EXPECT_TRUE(title->IsReady());
        EXPECT_EQ(mgr_->slot[0].playRequest, 1);
        return title;
    }
    int32_t volume() { return mwPlyGetOutVol(mgr_->slot[0].movie->GetHandle()); }

    CFrameRateMgr rate_{};
    ModeCtrlHooks savedHooks_{};
    MlTaskSystem modeTasks_;
    CModeCtrl* ctrl_ = nullptr;
    bool banks_ = false;
    EvtCmd2Links savedEvtLinks_{};
};

TEST_F(TitleMovieTest, TheMovieIsMutedOnceTheTitlePasses60Frames)
{
    if (!ready())
        GTEST_SKIP();
    CTitle* title = readyTitle();
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(title->IsReady());
    ASSERT_TRUE(frameUntil([&] { return mgr_->slot[0].state == SFD_STATE_PLAYING; }));
    ASSERT_LE(title->titleElapsed, 60.0f) << "the movie plays before the title's 60th frame";
    ASSERT_NE(mgr_->slot[0].movie, nullptr);
    EXPECT_EQ(volume(), -60) << "the settings' attract volume";
    for (int i = 0; i < 100 && title->titleElapsed <= 60.0f; i++) {
        EXPECT_EQ(volume(), -60) << title->titleElapsed;
        gameFrame();
    }
    EXPECT_FLOAT_EQ(title->titleElapsed, 61.0f);
    EXPECT_EQ(volume(), -960);
    // Set again from elsewhere: the title does not mute a second time.
    mwPlySetOutVol(mgr_->slot[0].movie->GetHandle(), -120);
    for (int i = 0; i < 20 && mgr_->slot[0].movie != nullptr; i++) {
        gameFrame();
        if (mgr_->slot[0].movie != nullptr) {
            EXPECT_EQ(volume(), -120) << title->titleElapsed;
        }
    }
}

TEST_F(TitleMovieTest, ALargeFrameStepOverFrame60MutesOnce)
{
    if (!ready())
        GTEST_SKIP();
    rate_.frameScale = 7.0f;
    CTitle* title = readyTitle();
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(title->IsReady());
    for (int i = 0; i < 20 && title->titleElapsed <= 60.0f; i++) {
        ASSERT_NE(mgr_->slot[0].movie, nullptr);
        EXPECT_NE(volume(), -960) << title->titleElapsed;
        gameFrame();
    }
    EXPECT_FLOAT_EQ(title->titleElapsed, 63.0f) << "56 to 63 in one step";
    ASSERT_NE(mgr_->slot[0].movie, nullptr);
    EXPECT_EQ(volume(), -960);
    mwPlySetOutVol(mgr_->slot[0].movie->GetHandle(), -150);
    gameFrame();
    gameFrame();
    if (mgr_->slot[0].movie != nullptr) {
        EXPECT_EQ(volume(), -150);
    }
}

}  // namespace
