// The game's test task created under a task tree and run frame by frame on
// the simulated cabinet: the switches it turns into menu input, the top menu
// it renders, every page reached and left again, and leaving the test mode
// for the attract cycle, with what the pages stored read back after a
// restart.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cabinet/platform/am_backup.h"
#include "cabinet/platform/am_credit.h"
#include "game/app/mode_ctrl.h"
#include "system/varn/iz_arcade_server.h"
#include "testmode/pages/tcl_app_test_menu.h"
#include "testmode/pages/test_mode.h"
#include "testmode/pages/testmode_draw.h"
#include "testmode/tcl/tcl_test.h"
#include "tests/testmode/tcl_pages_fixture.h"
#include "tests/testmode/testmode_cabinet_fixture.h"
#include "toolkit/task/ml_task.h"
#include "varenholt/sysroot/vh_sysroot.h"

namespace {

using tcltest::DrawCall;

const char* const kCaptions[] = {
    "SYSTEM INFORMATION            ", "STORAGE INFORMATION           ", "MONITOR TEST                  ",
    "COIN ASSIGNMENTS              ", "CLOCK SETTING                 ", "NETWORK SETTING               ", "INPUT TEST                    ",
    "OUTPUT TEST                   ", "GAME ASSIGNMENTS              ", "CONTROLLER CALIBRATION SETTING",
    "BOOKKEEPING                   ", "BACKUP DATA CLEAR             ", "EXIT                          ",
};
static_assert(sizeof kCaptions / sizeof kCaptions[0] == TCL_APP_TEST_MENU::LINK_COUNT, "one caption per link");

std::vector<int>& modeRequests()
{
    static std::vector<int> requests;
    return requests;
}

// The mode controller as the test mode asks it for a mode on leaving.
struct RecordingModeCtrl : CModeCtrl {
    explicit RecordingModeCtrl(MlTaskSystem* system) : CModeCtrl(system) {}
    void SetNextMode(int mode) override { modeRequests().push_back(mode); }
};

class TestModeTask : public tcltest::TestmodeCabinet {
protected:
    void SetUp() override
    {
        TestmodeCabinet::SetUp();
        if (HasFatalFailure())
            return;
        modeCtrl = new RecordingModeCtrl(&modeTasks);
        ModeCtrl = modeCtrl;
        modeRequests().clear();
        // The pages' system queries answer from a fixture folder.
        vhSysReset();
        vhSysSetRoot(sysroot.path().c_str());
        system.reset(new MlTaskSystem);
        modeTask = new MlTask(system.get());
    }
    void TearDown() override
    {
        system.reset();
        record.reset();
        delete modeCtrl;
        vhSysReset();
        vhSysSetRoot(nullptr);
        TestmodeCabinet::TearDown();
    }
    // The task under the mode's task, drawing into a recording object.
    void start()
    {
        trace += tcltest::captureStdout([&] { task = new CTestMode(modeTask); });
        record = std::make_unique<tcltest::RecordingDraw>();
    }
    // One frame of the game: the JVS exchange, the task phases and the
    // clean-up, then the JVS manager's output service. A requested mode
    // change removes the mode's tasks, as the mode controller does.
    int taskFrame()
    {
        exchange();
        record->calls.clear();
        const size_t requests = modeRequests().size();
        trace += tcltest::captureStdout([&] {
            system->ExecPre();
            system->ExecMain();
            system->ExecDraw();
            system->ExecPost();
        });
        if (modeRequests().size() > requests && task && changeModes) {
            modeTask->KillFamily();
            task = nullptr;
        }
        system->ExecCleanUp();
        jvsMgr.ExecServer();
        jvsMgr.JvspReqGeneralOutput1();
        return task ? task->GetTest()->GetMenuCount() : 0;
    }
    void taskFrames(int n)
    {
        for (int i = 0; i < n; i++)
            taskFrame();
    }
    void pressTestOnTask()
    {
        setTest(true);
        taskFrame();
        setTest(false);
        taskFrame();
    }
    void pressServiceOnTask()
    {
        setService(true);
        taskFrame();
        setService(false);
        taskFrame();
    }
    // TEST on link k of the top menu, which shows page.
    void openFromTop(int link, TCL_MENU* page)
    {
        top()->SetCursor(link);
        taskFrame();
        pressTestOnTask();
        taskFrame();
        ASSERT_EQ(shownPage(), page);
    }
    // TEST on the page's cursor item k (negative k counts from the last).
    void decideOn(TCL_MENU* page, int item)
    {
        page->SetCursor(item);
        taskFrame();
        pressTestOnTask();
    }
    // EXIT of the top menu, and the frames up to the mode change.
    void leave()
    {
        top()->SetCursor(TCL_APP_TEST_MENU::LINK_COUNT - 1);
        taskFrame();
        pressTestOnTask();
        taskFrames(2);
    }
    // The shown text drawn at a cell in the last frame, "" when none.
    std::string recordedAt(int column, int row) const
    {
        for (const DrawCall& c : record->calls)
            if (c.kind == DrawCall::TEXT_CELL && c.cell.x == column && c.cell.y == row)
                return c.shown;
        return "";
    }
    const DrawCall* recorded(const std::string& part) const { return record->findText(part); }
    TCL_APP_TEST_MENU* top() const { return task->GetTopMenu(); }
    TCL_MENU* shownPage() const { return task->GetTest()->GetTopMenu(); }
    int testModeFlag() const { return IzArcadeServerGetSharedContext()->testMode; }

    testenv::TempDir sysroot;
    std::unique_ptr<MlTaskSystem> system;
    MlTask* modeTask = nullptr;
    CTestMode* task = nullptr;
    std::unique_ptr<tcltest::RecordingDraw> record;
    std::string trace;
    bool changeModes = true;

private:
    MlTaskSystem modeTasks;
    RecordingModeCtrl* modeCtrl = nullptr;
};

TEST_F(TestModeTask, TopMenuShowsTitleLinksAndGuide)
{
    start();
    EXPECT_EQ(testModeFlag(), 1) << "the JVS manager is in its test mode";
    EXPECT_EQ(taskFrame(), 1);
    const DrawCall* title = recorded("GAME TEST MODE");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->cell.y, 2);
    EXPECT_EQ(title->cell.x, (80 - 14) / 2) << "centred";
    for (int k = 0; k < TCL_APP_TEST_MENU::LINK_COUNT; k++) {
        SCOPED_TRACE(kCaptions[k]);
        const std::string shown = recordedAt(28, 4 + k);
        EXPECT_EQ(shown, std::string(k == 0 ? "->" : "  ") + kCaptions[k]);
    }
    EXPECT_EQ(recordedAt(28, 4 + TCL_APP_TEST_MENU::LINK_COUNT), "");
    const DrawCall* guide = recorded("SELECT WITH SERVICE BUTTON AND PRESS TEST BUTTON");
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->cell.y, 28) << "from row 27, after the guide's empty row";
    EXPECT_EQ(guide->align, TCL_TEXT_ALIGN_CENTER2);

    config->aspectClass = 4;
    taskFrame();
    guide = recorded("SELECT WITH SERVICE BUTTON AND PRESS TEST BUTTON");
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->cell.y, 22) << "from row 21 on the 24-row screens";
    EXPECT_EQ(recordedAt(28, 4), std::string("->") + kCaptions[0]);
}

TEST_F(TestModeTask, TestHeldAtStartOpensNothing)
{
    setTest(true);
    start();
    taskFrames(5);
    EXPECT_EQ(shownPage(), top());
    setTest(false);
    taskFrame();
    pressTestOnTask();
    taskFrame();
    EXPECT_EQ(shownPage(), &top()->m_systemInformation);
}

TEST_F(TestModeTask, ServiceWalksTheLinksAndWrapsFromExit)
{
    start();
    taskFrame();
    for (int k = 1; k <= TCL_APP_TEST_MENU::LINK_COUNT; k++) {
        pressServiceOnTask();
        const int expected = k % TCL_APP_TEST_MENU::LINK_COUNT;
        EXPECT_EQ(top()->GetItem(top()->GetCursor()), top()->GetLink(expected)) << k << " presses";
        EXPECT_EQ(recordedAt(28, 4 + expected), std::string("->") + kCaptions[expected]);
    }
    EXPECT_EQ(shownPage(), top()) << "SERVICE opens nothing";
}

TEST_F(TestModeTask, DipSwitchBit0ActsAsTestAndBit1AsService)
{
    start();
    taskFrame();
    for (int i = 0; i < 3; i++) {
        setDip(2);
        taskFrame();
        setDip(0);
        taskFrame();
    }
    EXPECT_EQ(recordedAt(28, 7), std::string("->") + kCaptions[3]);
    setDip(1);
    taskFrame();
    setDip(0);
    taskFrames(2);
    EXPECT_EQ(shownPage(), &top()->m_coinAssignments);
}

TEST_F(TestModeTask, EveryLinkOpensItsPageAndLeavingReturnsToTheTopMenu)
{
    start();
    taskFrame();
    TCL_APP_TEST_MENU& menu = *top();
    TCL_MENU* const pages[] = {&menu.m_systemInformation, &menu.m_storageInformation, &menu.m_monitorTest,
                               &menu.m_coinAssignments,   &menu.m_clockSetting,       &menu.m_networkSetting,     &menu.m_inputTest,
                               &menu.m_outputTest,        &menu.m_gameAssignments,    &menu.m_gunSetting,
                               &menu.m_bookkeeping,       &menu.m_backupClear};
    static_assert(sizeof pages / sizeof pages[0] == TCL_APP_TEST_MENU::LINK_COUNT - 1, "a page per link");
    for (int k = 0; k < TCL_APP_TEST_MENU::LINK_COUNT - 1; k++) {
        SCOPED_TRACE(kCaptions[k]);
        menu.SetCursor(k);
        taskFrame();
        pressTestOnTask();
        taskFrame();
        ASSERT_GE(task->GetTest()->GetMenuCount(), 2);
        EXPECT_TRUE(shownPage() == pages[k] || k == 2 || k == 10) << "the page itself, or its first sub-page";
        // Each page's last cursor item is its exit link, a page without one
        // closes on TEST, the input test on TEST with SERVICE.
        int presses = 0;
        for (; presses < 20 && shownPage() != &menu; presses++) {
            TCL_MENU* page = shownPage();
            page->SetCursor(-1);
            const bool both = page == &menu.m_inputTest;
            setTest(true);
            setService(both);
            taskFrame();
            setTest(false);
            setService(false);
            taskFrames(3);
        }
        EXPECT_EQ(shownPage(), &menu);
        EXPECT_EQ(task->GetTest()->GetMenuCount(), 1);
        EXPECT_TRUE(modeRequests().empty()) << "the test mode goes on";
    }
}

TEST_F(TestModeTask, ExitLeavesTheTestModeAndTheModeChangeDeletesTheTask)
{
    changeModes = false;
    start();
    taskFrame();
    for (int k = 0; k < TCL_APP_TEST_MENU::LINK_COUNT - 1; k++)
        pressServiceOnTask();
    ASSERT_EQ(recordedAt(28, 4 + TCL_APP_TEST_MENU::LINK_COUNT - 1), "->EXIT                          ");
    ASSERT_EQ(testModeFlag(), 1);
    setTest(true);
    EXPECT_EQ(taskFrame(), 1) << "TEST on EXIT: the top menu goes at the end of the next tick";
    EXPECT_TRUE(modeRequests().empty());
    EXPECT_EQ(testModeFlag(), 1);
    setTest(false);
    EXPECT_EQ(taskFrame(), 0);
    EXPECT_EQ(modeRequests(), std::vector<int>{1}) << "the advertise mode, on the next frame";
    EXPECT_EQ(testModeFlag(), 0);
    EXPECT_TRUE(record->calls.empty()) << "nothing left to render";
    taskFrames(2);
    EXPECT_EQ(modeRequests(), (std::vector<int>{1, 1, 1})) << "again on every frame while the task lives";

    ASSERT_NE(TCL_DATA::m_this, nullptr);
    modeTask->KillFamily();
    system->ExecCleanUp();
    EXPECT_EQ(modeTask->GetFirstChild(), nullptr) << "the task deleted";
    EXPECT_EQ(TCL_DRAW::m_this, nullptr);
    EXPECT_EQ(TCL_DATA::m_this, nullptr);
    EXPECT_EQ(TCL_BACKUP_INFO::m_this, nullptr);
    EXPECT_EQ(TCL_CREDIT_CONFIG::m_this, nullptr);
}

uint8_t storedCoinsPerCredit()
{
    AM_SYSDATAwH_CREDIT r;
    memset(&r, 0, sizeof r);
    EXPECT_EQ(amBackupRecordReadDup(amSysDataRecord_Credit, &r), 0);
    return reinterpret_cast<uint8_t*>(&r)[43];
}

TEST_F(TestModeTask, AWholePassStoresACoinRateAGameAssignmentAndACalibration)
{
    start();
    taskFrame();
    TCL_APP_TEST_MENU& menu = *top();
    auto open = [&](int link, TCL_MENU* page) { openFromTop(link, page); };
    auto decide = [&](TCL_MENU* page, int item) { decideOn(page, item); };
    auto shoot = [&](uint16_t x, uint16_t y) {
        setPlayer(0, 0x02, x, y);
        taskFrame();
        setPlayer(0, 0, x, y);
        taskFrame();
    };

    const uint8_t coinsBefore = storedCoinsPerCredit();
    open(3, &menu.m_coinAssignments);
    decide(&menu.m_coinAssignments, 2);  // one more coin per credit
    decide(&menu.m_coinAssignments, -1);
    taskFrames(2);
    ASSERT_EQ(shownPage(), &menu);
    const uint8_t coins = storedCoinsPerCredit();
    EXPECT_EQ(coins, coinsBefore + 1);

    const uint8_t difficultyBefore = settings().difficulty;
    open(8, &menu.m_gameAssignments);
    decide(&menu.m_gameAssignments, 0);  // difficulty + 1
    decide(&menu.m_gameAssignments, -1);
    taskFrames(2);
    ASSERT_EQ(shownPage(), &menu);
    const uint8_t difficulty = settings().difficulty;
    EXPECT_NE(difficulty, difficultyBefore);

    open(9, &menu.m_gunSetting);
    pressServiceOnTask();  // from the mark check to player 1's calibration
    pressTestOnTask();
    taskFrames(2);
    TCL_MENU* calibration = shownPage();
    ASSERT_NE(calibration, &menu.m_gunSetting);
    shoot(3000, 3100);
    shoot(62000, 62100);
    shoot(32000, 33000);
    taskFrames(61);
    setTest(true);
    taskFrame();
    setTest(false);
    taskFrames(3);
    ASSERT_EQ(shownPage(), &menu.m_gunSetting);
    decide(&menu.m_gunSetting, -1);
    taskFrames(2);
    ASSERT_EQ(shownPage(), &menu);
    const GunAdjustSaveValueType shots = {3000, 3100, 32000, 33000, 62000, 62100};
    EXPECT_EQ(memcmp(&settings().gun[0].position, &shots, sizeof shots), 0);

    leave();
    EXPECT_EQ(task, nullptr) << "left for the advertise mode";
    EXPECT_EQ(modeRequests().size(), 1u);
    runSettingsWriter();

    // Power off and on over the same state folder.
    pConfigMgr = nullptr;
    config.reset();
    tcltest::captureStdout([] {
        IzArcadeServerFinish();
        IzArcadeServerStart();
        IzArcadeServerInitialize();
    });
    config = powerOn();
    EXPECT_EQ(storedCoinsPerCredit(), coins);
    EXPECT_EQ(settings().difficulty, difficulty);
    EXPECT_EQ(config->GetDifficulty(), difficulty);
    EXPECT_EQ(memcmp(&settings().gun[0].position, &shots, sizeof shots), 0);
}

// Coin settings stored by the test mode reach the running credit service
// when the test mode is left, and the credits and coin counts the service
// held go on; leaving without a change keeps the service as it ran.
struct CreditRow {
    const char* name;
    bool changeRate;
};

class TestModeCredit : public TestModeTask, public ::testing::WithParamInterface<CreditRow> {};

TEST_P(TestModeCredit, CoinSettingsRunFromLeavingTheTestMode)
{
    const CreditRow& row = GetParam();
    uint8_t config[AM_CREDIT_CONFIG_SIZE];
    amCreditLoadConfig(config);
    const uint8_t rate = config[AM_CREDIT_CFG_COINS_PER_CREDIT];
    ASSERT_EQ(rate, 1);
    // Two coins in, as the arcade server counts them: two credits, booked.
    ASSERT_EQ(amCreditAddCoin(0, 2), 2);
    amCreditBookAddCoin(0, 2, 2);

    start();
    taskFrame();
    if (row.changeRate) {
        openFromTop(3, &top()->m_coinAssignments);
        decideOn(&top()->m_coinAssignments, 2);  // one more coin per credit
        decideOn(&top()->m_coinAssignments, -1);
        taskFrames(2);
        ASSERT_EQ(shownPage(), top());
        ASSERT_EQ(storedCoinsPerCredit(), rate + 1);
    }
    leave();
    ASSERT_EQ(task, nullptr) << "back in the attract cycle";

    const int expected = row.changeRate ? rate + 1 : rate;
    amCreditLoadConfig(config);
    EXPECT_EQ(config[AM_CREDIT_CFG_COINS_PER_CREDIT], expected);
    EXPECT_EQ(IzArcadeServerGetSharedContext()->sysCredit.config[AM_CREDIT_CFG_COINS_PER_CREDIT], expected);
    AM_CREDIT_DATA data[AM_CREDIT_PLAYERS];
    amCreditLoadData(data);
    EXPECT_EQ(data[0].credit, 2) << "the credits held go on";
    uint32_t book[AM_CREDIT_BOOK_WORDS];
    amCreditLoadBookkeeping(book);
    EXPECT_EQ(book[AM_CREDIT_BOOK_TOTAL_COIN], 2u) << "and the coin count";
    if (!row.changeRate) {
        EXPECT_EQ(amCreditGetSound(), 2) << "not restarted: the coin sound queued before is still there";
    }
    // The next coin counts at the rate in force.
    EXPECT_EQ(amCreditAddCoin(0, 1), row.changeRate ? 0 : 1);
    amCreditLoadData(data);
    EXPECT_EQ(data[0].remain, row.changeRate ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Leaving, TestModeCredit,
                         ::testing::Values(CreditRow{"WithANewCoinRate", true}, CreditRow{"Unchanged", false}),
                         [](const ::testing::TestParamInfo<CreditRow>& info) { return std::string(info.param.name); });

// The pages read the boot record of the running game through the bundle:
// the game id of the release the boot program started, from the boot id it
// left; nothing without one.
struct BootRow {
    const char* name;
    const char* magic;  // null: no boot id left
    const char* gameId;
};

class TestModeBoot : public TestModeTask, public ::testing::WithParamInterface<BootRow> {};

TEST_P(TestModeBoot, TheBundleHoldsTheBootRecordOfTheRunningGame)
{
    const BootRow& row = GetParam();
    if (row.magic) {
        // The boot id's first sector, as the boot program leaves it.
        std::string sector(512, '\0');
        sector.replace(8, 4, row.magic);
        sector.replace(16, 4, "SBZV");
        sysroot.write("tmp/tarqboot/bootid", sector);
    }
    start();
    taskFrame();
    ASSERT_NE(TCL_BOOT::m_this, nullptr);
    const AM_SYSDATA_BOOT& boot = TCL_BOOT::m_this->GetRecord();
    EXPECT_EQ(std::string(boot.gameId, sizeof boot.gameId), std::string(row.gameId, 4));
    EXPECT_EQ(boot.model, 0) << "a client";
}

INSTANTIATE_TEST_SUITE_P(BootIds, TestModeBoot,
                         ::testing::Values(BootRow{"Release", "BTID", "SBZV"},
                                           BootRow{"ControlImage", "SKIP", "\0\0\0\0"},
                                           BootRow{"None", nullptr, "\0\0\0\0"}),
                         [](const ::testing::TestParamInfo<BootRow>& info) { return std::string(info.param.name); });

}  // namespace
