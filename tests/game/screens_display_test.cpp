// The attract screens run by the live mode controller on the headless
// display: the simulated cabinet (one JVS node, the EEPROM's static record
// with the region byte and main board identifier, the baseboard's
// information record with its serial), banks written with the bank builder,
// and every frame the job queue, the JVS exchange and the task system with
// the controller. The modes entered are read from the controller.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cabinet/platform/am_backup.h"
#include "cabinet/platform/am_sysdata.h"
#include "game/app/data_bank_table.h"
#include "game/app/data_mgr.h"
#include "game/app/evt_cmd2.h"
#include "game/app/evt_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/job_que.h"
#include "game/screens/advertise.h"
#include "game/screens/sprite_screen.h"
#include "game/screens/title.h"
#include "system/iz_fileserver.h"
#include "system/varn/iz_arcade_server.h"
#include "tests/game/game_ui_fixture.h"
#include "tests/game/io/gun_fixture.h"
#include "tests/game/layer_display_fixture.h"
#include "tests/game/screen_banks.h"
#include "varenholt/bootmark/vh_bootmark.h"
#include "varenholt/sysroot/vh_sysroot.h"

namespace {

constexpr int32_t kLogoEnd = 40;
constexpr int32_t kRatingEnd = 30;
const char kMainId[] = "TEST-MAIN-00042";  // 15 characters and the field's zero
const char kBaseSerial[] = "BASE-SERIAL-0077";

struct Stream {
    int channel, id;
    bool operator==(const Stream&) const = default;
};
std::vector<Stream> g_streams;

class LiveAttractTest : public guntest::CabinetFixture<layerdisplay::LayerDisplayTest> {
protected:
    void SetUp() override
    {
        CabinetFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(setPlatform(1));

        IzFileServerInitLibrary();
        ASSERT_EQ(IzFileServerInit(), 1);
        ASSERT_EQ(IzFileServerAssign("data+", IZFS_DEVICE_HOST, (dir_.path() + "/").c_str(), 0), 1);
        JobMgr_Init();
        DataMgr_Init();
        DataMgr_SetLanguage(0);
        banks_ = true;
        writeBanks();

        rate_.frameScale = 1.0f;
        pFrameRateMgr = &rate_;
        ModeCtrl = ctrl_.get();
        savedEvtLinks_ = EvtCmd2LinksGet();
        g_streams.clear();
        ScreenLinksGet().streamStart = [](int channel, int id) { g_streams.push_back({channel, id}); };
        Advertise_Finish_flag = 0;
    }
    void TearDown() override
    {
        if (!started_)
            return;
        // The mode task goes; the controller itself belongs to the layers' fixture.
        if (ctrl_ && ctrl_->m_pModeTask) {
            ctrl_->m_pModeTask->KillFamily();
            ctrl_->m_pModeTask->Kill();
            ctrl_->m_pModeTask = nullptr;
        }
        tasks_.ExecCleanUp();
        HySystemEndFrame();
        ModeCtrl = nullptr;
        EvtCmd2Links_Install(&savedEvtLinks_);
        ScreenLinks_Reset();
        Advertise_Finish_flag = 0;
        pFrameRateMgr = nullptr;
        if (banks_) {
            g_pJobMgr->ReqFreeAllDataBank();
            g_pJobMgr->Flush();
            DataMgr_Finish();
            JobMgr_Finish();
            IzFileServerFinish();
        }
        CabinetFixture::TearDown();
        std::memset(IzArcadeServerGetSharedContext(), 0, sizeof(ARCADE_CONTEXT));
    }

    // The region byte and main board identifier in the EEPROM's static
    // record and the credit settings in its credit record, read by the
    // arcade server's start; the serial in the baseboard's information
    // record.
    void setPlatform(int region)
    {
        AM_SYSDATAwH_STATIC record;
        amSysData_InitStatic(&record);
        record.region = uint8_t(region);
        std::memcpy(record.boardId, kMainId, sizeof(record.boardId));
        ASSERT_EQ(amBackupRecordWriteDup(&record, amSysDataRecord_Static), 0);
        // One common coin chute and service: the settings the game runs with.
        AM_SYSDATAwH_CREDIT credit;
        amSysData_InitCredit(&credit);
        credit.config[3] = 0;
        credit.config[4] = 0;
        ASSERT_EQ(amBackupRecordWriteDup(&credit, amSysDataRecord_Credit), 0);
        int init = -1;
        guntest::quietly([&] {
            IzArcadeServerFinish();
            IzArcadeServerStart();
            init = IzArcadeServerInitialize();
        });
        ASSERT_EQ(init, 0);
        cabinet_.exchange();
        ASSERT_EQ(IzArcadeServerGetSharedContext()->sysStatic.region, region);
        uint8_t info[240] = {};
        std::memcpy(info + 96, kBaseSerial, 16);
        lbbSimSetInfoRecord(info);
    }
    void writeBanks()
    {
        write(SCREEN_BANK_LOGO, screenbanks::logoBank(kLogoEnd, kRatingEnd));
        write(SCREEN_BANK_TITLE, screenbanks::titleBank());
        write(SCREEN_BANK_SE_TITLE, screenbanks::titleSoundBank());
    }
    void write(int bank, const bankbuild::BankBuilder& b)
    {
        const std::vector<uint8_t> bytes = b.build();
        dir_.write(std::string(DataBankTypeTable[bank].name) + ".bnk", bytes.data(), bytes.size());
    }

    // One game frame: queued jobs, the JVS exchange, the task system.
    void frame()
    {
        g_pJobMgr->Flush();
        cabinet_.exchange();
        tasks_.ExecPre();
        tasks_.ExecMain();
        tasks_.ExecDraw();
        HySystemEndFrame();
        tasks_.ExecPost();
        tasks_.ExecCleanUp();
        frames_++;
    }
    static void removeMarker(const char* path) { unlink((vhSysRoot() + path).c_str()); }
    // Frames until the controller enters another mode (at most limit); the mode.
    int nextMode(int limit)
    {
        const int from = ctrl_->m_CurrentMode;
        for (int i = 0; i < limit; i++) {
            frame();
            if (ctrl_->m_CurrentMode != from)
                return ctrl_->m_CurrentMode;
        }
        return -1;
    }

    bool banks_ = false;
    testenv::TempDir dir_;
    CFrameRateMgr rate_{};
    int frames_ = 0;
    EvtCmd2Links savedEvtLinks_{};
};

TEST_F(LiveAttractTest, TheControllerRunsLogoAdvertiseTitleRatingAndTutorialInTurn)
{
    removeMarker(BOOT_MARKER_MWLOGO);
    ASSERT_EQ(vhBootMarkerExists(BOOT_MARKER_MWLOGO), 0);
    ctrl_->SetNextMode(MODE_LOGO);
    frame();
    ASSERT_EQ(ctrl_->m_CurrentMode, MODE_LOGO);
    auto* logo = dynamic_cast<CLogoScreen*>(ctrl_->m_pModeTask);
    ASSERT_NE(logo, nullptr) << "the logo factory made the screen";
    EXPECT_EQ(vhBootMarkerExists(BOOT_MARKER_MWLOGO), 1);
    // The board-ID lines carry the identifiers of the simulated boards.
    EXPECT_EQ(std::string(logo->idLines[0]), std::string("MAIN BD ID ") + kMainId);
    EXPECT_EQ(std::string(logo->idLines[1]), std::string("BASE BD ID ") + kBaseSerial);
    frame();
    ASSERT_TRUE(logo->IsReady());
    EXPECT_EQ(g_streams, (std::vector<Stream>{{1, LOGO_STREAM}}));

    // Its scene ends: the advertise mode from the logo's row.
    const int start = frames_;
    ASSERT_EQ(nextMode(kLogoEnd + 10), MODE_ADVERTISE);
    EXPECT_GE(frames_ - start, kLogoEnd - 2);
    auto* advertise = dynamic_cast<CAdvertise*>(ctrl_->m_pModeTask);
    ASSERT_NE(advertise, nullptr);
    EXPECT_EQ(g_pAdvertise, advertise);
    // The advertise script runs under the event manager the screen starts;
    // its end sets the finish flag and the screen asks for the title.
    ASSERT_EQ(nextMode(600), MODE_TITLE);
    EXPECT_EQ(Advertise_Finish_flag, 1);
    EXPECT_EQ(g_pAdvertise, nullptr);
    auto* title = dynamic_cast<CTitle*>(ctrl_->m_pModeTask);
    ASSERT_NE(title, nullptr);
    frame();
    ASSERT_TRUE(title->IsReady()) << "value slot 0 and banks 206 and 308 came through the queue";
    const int titleReady = frames_;
    EXPECT_EQ(uitest::queuedPicture(&title->titleSprite, 0), 11) << "region 1: scene entry 1";

    // After 600 frames the title hands over: region 1 goes to the rating advisory.
    ASSERT_EQ(nextMode(TITLE_END_FRAME + 10), MODE_RATING_AD);
    EXPECT_GE(frames_ - titleReady, TITLE_END_FRAME - 1);
    EXPECT_EQ(std::count(g_streams.begin(), g_streams.end(), Stream{1, TITLE_CALL}), 1);
    auto* rating = dynamic_cast<CRatingScreen*>(ctrl_->m_pModeTask);
    ASSERT_NE(rating, nullptr);
    frame();
    ASSERT_TRUE(rating->IsReady());
    ASSERT_EQ(nextMode(kRatingEnd + 10), MODE_TUTORIAL) << "the rating advisory's row";
}

TEST_F(LiveAttractTest, Region0GoesFromTheTitleStraightToTheTutorial)
{
    ASSERT_NO_FATAL_FAILURE(setPlatform(0));
    ctrl_->SetNextMode(MODE_TITLE);
    frame();
    auto* title = dynamic_cast<CTitle*>(ctrl_->m_pModeTask);
    ASSERT_NE(title, nullptr);
    frame();
    ASSERT_TRUE(title->IsReady());
    EXPECT_EQ(uitest::queuedPicture(&title->titleSprite, 0), 12) << "region 0: scene entry 2";
    ASSERT_EQ(nextMode(TITLE_END_FRAME + 10), MODE_TUTORIAL);
}

TEST_F(LiveAttractTest, TheWarningFactoryWritesItsMarkerAndTheWarningAsksForTheLogo)
{
    removeMarker(BOOT_MARKER_WARNING);
    ASSERT_EQ(vhBootMarkerExists(BOOT_MARKER_WARNING), 0);
    rate_.frameScale = 2.0f;
    ctrl_->SetNextMode(MODE_WARNING);
    frame();
    ASSERT_NE(dynamic_cast<CWarnDisp*>(ctrl_->m_pModeTask), nullptr);
    EXPECT_EQ(vhBootMarkerExists(BOOT_MARKER_WARNING), 1);
    const int start = frames_;
    ASSERT_EQ(nextMode(400), MODE_LOGO);
    EXPECT_GE(frames_ - start, 299);
    EXPECT_LE(frames_ - start, 305);
    EXPECT_NE(dynamic_cast<CLogoScreen*>(ctrl_->m_pModeTask), nullptr);
}

}  // namespace
