// The JVS manager over the simulated cabinet: the gate flags, the recoil
// pulses, the output word as the I/O board receives it, every lamp writer
// keeping to its own bits, the I/O check over a table of node features, and
// the two I/O modes (power-on and error screen) over a stand-in controller.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "cabinet/platform/am_credit.h"
#include "cabinet/platform/am_jvs.h"
#include "game/app/config_mgr.h"
#include "game/app/job_que.h"
#include "game/app/jvs_flags.h"
#include "game/app/startup.h"
#include "game/io/jvs_game_host.h"
#include "game/io/jvs_mgr.h"
#include "game/io/jvs_mode.h"
#include "game/io/panel_mgr.h"
#include "game/io/pedal_lamp_mgr.h"
#include "system/varn/iz_arcade_server.h"
#include "testmode/pages/test_mode.h"
#include "tests/common/platform_fixture.h"
#include "tests/game/io/jvs_host_double.h"
#include "varenholt/jvs/vh_jvs.h"

namespace {

// Runs the JVS manager against simulated I/O nodes and checks what it lets through, sends to the
// board and reports as an error. The fixtures build on each other: JvsMgrTest starts the arcade
// server over a node chain in the order main and power-on use, and JvsConTest replaces the server
// start with a mode-controller double. Data goes from m_ReqBit through ExecServer to m_OutBit, and
// from there as an output command to the node, which records it. The flags bHaveJvs and
// bEnableJvs, g_JvsErrNo and the shared arcade context are global, so set-up and tear-down put
// them in a known state.
void noSleep(uint32_t) {}

// Runs fn with file descriptor 1, where the arcade server logs, on /dev/null.
template <typename F>
void quiet(F fn)
{
    // Text that stdio still holds is written out first; otherwise a flush during fn would send it
    // to /dev/null as well.
    fflush(stdout);
    int saved = dup(1);
    int sink = open("/dev/null", O_WRONLY);
    dup2(sink, 1);
    // Descriptor 1 now refers to /dev/null by itself, so the extra one can be closed without
    // ending the redirection.
    close(sink);
    fn();
    // Puts the real output back on descriptor 1; the saved copy is then closed so that repeated
    // calls don't use up descriptors.
    dup2(saved, 1);
    close(saved);
}

// The manager and the flags as start-up leaves them, with the arcade server
// started over a chain of simulated nodes.
class JvsMgrTest : public testenv::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // Installed before any server start, so that the JVS code's waits take no time in the
        // tests.
        amJvsSetSleep(noSleep);
        amCreditDebugLevel = 0;
        bHaveJvs = 1;
        bEnableJvs = 0;
        // No check in these tests reports -1, so a test can tell an error 0 that was written from
        // a number nobody touched.
        g_JvsErrNo = -1;
    }
    void TearDown() override
    {
        // The server is finished while the chain it talks to is still installed; the chain goes
        // only after the manager and the flags.
        quiet([] { IzArcadeServerFinish(); });
        amJvsSetSleep(nullptr);
        delete pJvsMgr;
        pJvsMgr = nullptr;
        bHaveJvs = 0;
        bEnableJvs = 0;
        chain.reset();
        PlatformTest::TearDown();
    }
    // main's JVS steps, then the first power-on step's initialisation; the
    // chain's nodes are set up by the test beforehand when it needs to.
    void startCabinet(int nodes = 1)
    {
        // A chain that the test has already built and given its features is kept, and the nodes
        // argument then has no effect.
        if (!chain) {
            chain = std::make_unique<VhJvsChain>(nodes);
            chain->Install();
        }
        JvsMgr_Init();
        int started = 0;
        quiet([&] { started = JvsMgr_PowOnInit(); });
        // The server has to stand at status 2 before it is initialised. A failing assertion leaves
        // only this helper, not the test that called it.
        ASSERT_EQ(started, 2);
        ASSERT_EQ(IzArcadeServerGetStatus(), 2);
        quiet([] { IzArcadeServerInitialize(); });
    }
    // startCabinet, JVS enabled, the first requests prepared, and the credit
    // configuration's chute and service types common, as the settings store
    // leaves them at power-on (the platform's own default has individual
    // service).
    void enableCabinet(int nodes = 1)
    {
        startCabinet(nodes);
        // This call is what sets bEnableJvs; until then the manager serves and sends nothing.
        ASSERT_EQ(JvsMgr_CheckStart(), 1);
        // Has to follow the start check: it prepares the requests that the first frame() will
        // exchange with the nodes.
        quiet([] { IzArcadeServerIdleExecute(); });
        // Bytes 3 and 4 are the chute and service types, 0 meaning common. CheckIoValid refuses
        // any other value with error 3, which would hide the verdicts that the tests are after.
        ctx().sysCredit.config[3] = 0;
        ctx().sysCredit.config[4] = 0;
    }
    // The manager's share of one frame: the service, then the frame end.
    void frame()
    {
        // The order matters: ExecServer turns requests into m_OutBit, the next call queues that
        // word as a command, and only then does the server exchange data. Queued any later, the
        // command would miss this frame, and the tests that expect one command per frame() would
        // fail.
        pJvsMgr->ExecServer();
        if (bHaveJvs && bEnableJvs) {
            pJvsMgr->JvspReqGeneralOutput1();
            quiet([] {
                IzArcadeServerExecute();
                IzArcadeServerIdleExecute();
            });
        }
    }
    // The server's own context, not a copy, so tests can read its state and also plant values in
    // it.
    ARCADE_CONTEXT& ctx() { return *IzArcadeServerGetSharedContext(); }
    std::unique_ptr<VhJvsChain> chain;
};

TEST_F(JvsMgrTest, InitCreatesOnceAndClearsWordsAndCounters)
{
    JvsMgr_Init();
    CJvsMgr* first = pJvsMgr;
    ASSERT_NE(first, nullptr);
    // Dirty values in all four fields, a negative counter among them, show that a second Init
    // keeps the object but clears its contents. Fixtures rely on this when they call Init again.
    first->m_ReqBit = 0x1234;
    first->m_OutBit = 0x5678;
    first->m_PulseP1 = 2;
    first->m_PulseP2 = -7;
    JvsMgr_Init();
    EXPECT_EQ(pJvsMgr, first);
    EXPECT_EQ(pJvsMgr->m_ReqBit, 0u);
    EXPECT_EQ(pJvsMgr->m_OutBit, 0u);
    EXPECT_EQ(pJvsMgr->m_PulseP1, 0);
    EXPECT_EQ(pJvsMgr->m_PulseP2, 0);
}

TEST_F(JvsMgrTest, ContextAnswersWhenForcedBeforeJvsUseIsEnabled)
{
    startCabinet();
    // Argument 1 asks for the context regardless of bEnableJvs; with 0 the manager answers null
    // until JVS use is enabled.
    EXPECT_EQ(pJvsMgr->GetArcadeContext(1), &ctx());
    EXPECT_EQ(pJvsMgr->GetArcadeContext(0), nullptr);
    EXPECT_EQ(pJvsMgr->GetNodeDataPtr(0), nullptr);
    // 5 is a value the flag setter doesn't write in this test, so finding it unchanged proves that
    // the call did nothing while JVS was off.
    ctx().testMode = 5;
    pJvsMgr->SetTestModeFlag(0);
    EXPECT_EQ(ctx().testMode, 5);

    ASSERT_EQ(JvsMgr_CheckStart(), 1);
    EXPECT_EQ(bEnableJvs, 1);
    EXPECT_EQ(pJvsMgr->GetArcadeContext(0), &ctx());
    // The chain has one node, and index 7 still answers node 0.
    EXPECT_EQ(pJvsMgr->GetNodeDataPtr(7), &ctx().node[0]);
    pJvsMgr->SetTestModeFlag(0);
    EXPECT_EQ(ctx().testMode, 0);
    pJvsMgr->SetTestModeFlag(1);
    EXPECT_EQ(ctx().testMode, 1);
}

TEST_F(JvsMgrTest, LeavingTheSettingsTestModeClearsTheTestModeWord)
{
    enableCabinet();
    ctx().testMode = 1;
    CJobManager* savedJobs = g_pJobMgr;
    // The job manager is taken away only for this call and put back right after it, so later tests
    // find the pointer as it was.
    g_pJobMgr = nullptr;
    CConfigMgr settings;
    settings.ExitTestMode();
    g_pJobMgr = savedJobs;
    EXPECT_EQ(ctx().testMode, 0);
}

TEST_F(JvsMgrTest, CheckStartWaitsForStatusThreeAndAJvsBoard)
{
    // The start-up steps are written out here because startCabinet would run the server's
    // initialisation too, and the status 2 in between is what has to be seen.
    chain = std::make_unique<VhJvsChain>(1);
    chain->Install();
    JvsMgr_Init();
    int started = 0;
    quiet([&] { started = JvsMgr_PowOnInit(); });
    ASSERT_EQ(started, 2);
    EXPECT_EQ(JvsMgr_CheckStart(), 0);  // status 2: not initialised
    EXPECT_EQ(bEnableJvs, 0);
    quiet([] { IzArcadeServerInitialize(); });
    // The server is initialised by now, so the refusal can only come from the missing board flag.
    // Each refusal must also leave bEnableJvs at 0.
    bHaveJvs = 0;
    EXPECT_EQ(JvsMgr_CheckStart(), 0);
    EXPECT_EQ(bEnableJvs, 0);
    bHaveJvs = 1;
    EXPECT_EQ(JvsMgr_CheckStart(), 1);
    EXPECT_EQ(bEnableJvs, 1);
}

TEST_F(JvsMgrTest, WhileJvsIsOffNothingIsServedOrSent)
{
    startCabinet();
    // The low byte is all ones and so includes the recoil bits. The word coming back whole shows
    // that a switched-off service doesn't even consume the pulses.
    pJvsMgr->m_ReqBit = 0xC0FF;
    uint8_t before = ctx().node[0].req.length;
    pJvsMgr->ExecServer();
    EXPECT_EQ(pJvsMgr->m_ReqBit, 0xC0FFu);
    EXPECT_EQ(pJvsMgr->m_OutBit, 0u);
    EXPECT_EQ(pJvsMgr->JvspReqGeneralOutput1(), 0);
    EXPECT_EQ(ctx().node[0].req.length, before);
    // 0x32 is the general output command; looking for it in the node's request confirms that none
    // was queued, beyond the unchanged length.
    EXPECT_EQ(amJvspCheckCommand(&ctx().node[0].req, 0x32), AM_JVS_ERR_NO_COMMAND);
}

TEST_F(JvsMgrTest, RecoilRequestedEveryRunPulsesOnceEveryThreeRuns)
{
    enableCabinet();
    // A pulse in runs 0, 3 and 6: each one blocks the two runs after it.
    const bool expected[] = {true, false, false, true, false, false, true, false};
    for (size_t run = 0; run < sizeof expected; run++) {
        pJvsMgr->m_ReqBit |= JVS_OUT_RECOIL_P1 | JVS_OUT_RECOIL_P2;
        // Clears the records of earlier runs, so the count of one command below belongs to this
        // frame alone.
        chain->Node(0).ClearRecords();
        frame();
        uint32_t pulse = expected[run] ? JVS_OUT_RECOIL_P1 | JVS_OUT_RECOIL_P2 : 0;
        EXPECT_EQ(pJvsMgr->m_OutBit & (JVS_OUT_RECOIL_P1 | JVS_OUT_RECOIL_P2), pulse) << "run " << run;
        // The request is consumed whether it went out or was dropped.
        EXPECT_EQ(pJvsMgr->m_ReqBit & (JVS_OUT_RECOIL_P1 | JVS_OUT_RECOIL_P2), 0u) << "run " << run;
        ASSERT_EQ(chain->Node(0).OutputCommands().size(), 1u) << "run " << run;
        // Bytes 0 and 1 are the command code and the byte count; byte 2 is the low byte of the
        // word, where both recoil bits lie.
        EXPECT_EQ(chain->Node(0).OutputCommands()[0][2], pulse) << "run " << run;
    }
}

TEST_F(JvsMgrTest, PulsesOfTheTwoPlayersRunOnTheirOwnCounters)
{
    enableCabinet();
    // Player 1 fires in runs 0 and 2, player 2 in runs 1 and 2: run 2's
    // request of player 1 falls in its blocked runs and is dropped; player
    // 2's request of run 2 is blocked too.
    const uint32_t requests[] = {JVS_OUT_RECOIL_P1, JVS_OUT_RECOIL_P2, JVS_OUT_RECOIL_P1 | JVS_OUT_RECOIL_P2, 0,
                                 JVS_OUT_RECOIL_P1 | JVS_OUT_RECOIL_P2};
    // Run 3 stays empty although run 2 asked for both, so a blocked request is forgotten and not
    // sent late. In run 4 both fire: player 1 has been free since run 3, and player 2, who fired
    // in run 1, is free again just then.
    const uint32_t outputs[] = {JVS_OUT_RECOIL_P1, JVS_OUT_RECOIL_P2, 0, 0, JVS_OUT_RECOIL_P1 | JVS_OUT_RECOIL_P2};
    for (size_t run = 0; run < 5; run++) {
        pJvsMgr->m_ReqBit |= requests[run];
        pJvsMgr->ExecServer();
        EXPECT_EQ(pJvsMgr->m_OutBit, outputs[run]) << "run " << run;
    }
}

TEST_F(JvsMgrTest, IdlePulseCountersStopAtTheBottom)
{
    enableCabinet();
    // Idle counters count down by one per run. Player 1 reaches the bottom in the first run and
    // player 2 starts there; one more step would overflow a signed integer, so the count has to
    // stop.
    pJvsMgr->m_PulseP1 = INT32_MIN + 1;
    pJvsMgr->m_PulseP2 = INT32_MIN;
    pJvsMgr->ExecServer();
    pJvsMgr->ExecServer();
    EXPECT_EQ(pJvsMgr->m_PulseP1, INT32_MIN);
    EXPECT_EQ(pJvsMgr->m_PulseP2, INT32_MIN);
    // A counter resting at the bottom must still mean free: the next request fires at once.
    pJvsMgr->m_ReqBit = JVS_OUT_RECOIL_P1;
    pJvsMgr->ExecServer();
    EXPECT_EQ(pJvsMgr->m_OutBit, JVS_OUT_RECOIL_P1);
}

TEST_F(JvsMgrTest, OutputWordReachesTheBoardAsOneThreeByteCommandLowByteFirst)
{
    enableCabinet();
    pJvsMgr->m_ReqBit = 0xFF12A5B7;  // no recoil bits: the word goes out as requested
    chain->Node(0).ClearRecords();
    frame();
    EXPECT_EQ(pJvsMgr->m_OutBit, 0xFF12A5B7u);
    const auto& commands = chain->Node(0).OutputCommands();
    ASSERT_EQ(commands.size(), 1u);
    // The count byte is 3, so bits 24 to 31, here 0xFF, are not sent. The rest goes low byte
    // first: 0xB7, 0xA5, 0x12.
    EXPECT_EQ(commands[0], (std::vector<uint8_t>{0x32, 3, 0xB7, 0xA5, 0x12}));
    EXPECT_EQ(chain->Node(0).GeneralOutputs(), (std::vector<uint8_t>{0xB7, 0xA5, 0x12}));

    // Every frame carries the word again, once.
    pJvsMgr->m_ReqBit = 0x8080;
    chain->Node(0).ClearRecords();
    frame();
    ASSERT_EQ(chain->Node(0).OutputCommands().size(), 1u);
    // The third byte is sent as 0x00 and replaces the 0x12 of the frame before; the command always
    // carries all three bytes, not just those that changed.
    EXPECT_EQ(chain->Node(0).GeneralOutputs(), (std::vector<uint8_t>{0x80, 0x80, 0x00}));
}

TEST_F(JvsMgrTest, WithoutANodeTheOutputCommandIsNotQueued)
{
    // With no node on the chain, enabling still succeeds; it is the output request that has to
    // return 0 and leave the request buffer empty.
    enableCabinet(0);
    pJvsMgr->m_OutBit = 0x80;
    EXPECT_EQ(pJvsMgr->JvspReqGeneralOutput1(), 0);
    EXPECT_EQ(ctx().node[0].req.length, 0);
}

// A lamp writer and the request-word bits it may change.
struct LampWriter {
    const char* name;
    // Mask of the bits the writer may set or clear; a change outside it fails the test.
    uint32_t own;
    // A plain function pointer, so the lambdas in the table can't capture and work on the global
    // managers instead.
    void (*write)();
};

class JvsLampWriters : public JvsMgrTest, public ::testing::WithParamInterface<LampWriter> {};

TEST_P(JvsLampWriters, ChangeOnlyTheirOwnBits)
{
    JvsMgr_Init();
    testenv::JvsHostDouble host;
    // Mode 1 is an attract mode; without it pedal mode 5 would fall back to mode 0 and its pattern
    // would not be written.
    host.currentMode = 1;
    new_PedalLampMgr(host.root);
    new_PanelMgr(host.root);
    // A start of all ones exposes bits cleared wrongly, all zeros exposes bits set wrongly, and
    // the two alternating words mix both. All ones has to come first: the Finish writers delete
    // their manager in the first pass, and later passes delete a null pointer, which does nothing.
    for (uint32_t start : {0xFFFFFFFFu, 0u, 0xA5A5A5A5u, 0x5A5A5A5Au}) {
        pJvsMgr->m_ReqBit = start;
        GetParam().write();
        // The exclusive or leaves the bits that changed; those outside the writer's own mask must
        // be zero.
        EXPECT_EQ((pJvsMgr->m_ReqBit ^ start) & ~GetParam().own, 0u) << std::hex << start;
    }
}

// The rows set m_Mode directly instead of using ChangeMode, so no counter is restarted. PanelIdp
// uses mode 26, which leaves the panel outputs alone, to show the IDP override by itself.
INSTANTIATE_TEST_SUITE_P(
    Writers, JvsLampWriters,
    ::testing::Values(
        LampWriter{"StartLampP1On", 0x90, [] { OutputPlStartLamp(1, 0); }},
        LampWriter{"StartLampBoth", 0x90, [] { OutputPlStartLamp(3, -1); }},
        LampWriter{"StartLampsOff", 0x90, [] { OutputPlStartLamp(0, 0); }},
        LampWriter{"PedalOn", 0x24, [] { CPedalLampMgr::m_Mode = 1; CPedalLampMgr::Exec(); }},
        LampWriter{"PedalOff", 0x24, [] { CPedalLampMgr::m_Mode = 0; CPedalLampMgr::Exec(); }},
        LampWriter{"PedalAttract", 0x24, [] { CPedalLampMgr::m_Mode = 5; CPedalLampMgr::Exec(); }},
        LampWriter{"PedalFinish", 0x24, [] { delete g_pTPedalLampMgr; }},
        LampWriter{"PanelAllOn", 0xFE00, [] { CPanelMgr::m_Mode = 1; CPanelMgr::Exec(); }},
        LampWriter{"PanelScan", 0xFE00, [] { CPanelMgr::m_Mode = 8; CPanelMgr::Exec(); }},
        LampWriter{"PanelTable", 0xFE00, [] { CPanelMgr::m_Mode = 23; CPanelMgr::Exec(); }},
        LampWriter{"PanelIdp", 0xFE00, [] { CPanelMgr::m_Mode = 26; CPanelMgr::m_IdpPanelMode = 1; CPanelMgr::Exec(); }},
        LampWriter{"PanelFinish", 0xFE00, [] { delete g_pTPanelMgr; }}),
    [](const ::testing::TestParamInfo<LampWriter>& info) { return std::string(info.param.name); });

TEST_F(JvsMgrTest, StartLampsFollowTheirArguments)
{
    JvsMgr_Init();
    const struct {
        int p1, p2;
        uint32_t bits;
    } rows[] = {{1, 0, 0x80}, {0, 1, 0x10}, {7, -3, 0x90}, {0, 0, 0}};
    for (const auto& row : rows) {
        OutputPlStartLamp(row.p1, row.p2);
        EXPECT_EQ(pJvsMgr->m_ReqBit & 0x90, row.bits) << row.p1 << "," << row.p2;
    }
}

// One node's features and the I/O check's verdict.
struct IoRow {
    const char* name;
    uint8_t players, switches, coins, analog, outputs;
    int valid;
    // Compared only when valid is 0; the rows that pass carry a 0 here which isn't checked.
    int errNo;
};

class JvsIoCheck : public JvsMgrTest, public ::testing::WithParamInterface<IoRow> {};

TEST_P(JvsIoCheck, NodeFeatures)
{
    const IoRow& row = GetParam();
    chain = std::make_unique<VhJvsChain>(1);
    VhJvsNode& node = chain->Node(0);
    // Removes the node's built-in features so that the row alone decides what the board reports.
    // This must happen before enableCabinet, whose server start reads the node.
    node.ClearFeatures();
    node.AddFeature(0x01, row.players, row.switches, 0);
    node.AddFeature(0x02, row.coins, 0, 0);
    node.AddFeature(0x03, row.analog, 16, 0);
    // A row with 0 outputs leaves the feature out completely, which is a different case from
    // reporting it with a small count.
    if (row.outputs)
        node.AddFeature(0x12, row.outputs, 0, 0);
    chain->Install();
    enableCabinet();
    EXPECT_EQ(CheckIoValid(), row.valid);
    if (!row.valid) {
        EXPECT_EQ(g_JvsErrNo, row.errNo);
    }
}

// Minimum is the lowest board that passes: 2 players, 4 switches, 2 coin slots, 4 analog channels,
// 2 outputs. Each failing row takes exactly one of these below its limit and keeps the others
// ample, so its error 1 can have only that cause.
INSTANTIATE_TEST_SUITE_P(Features, JvsIoCheck,
                         ::testing::Values(IoRow{"Cabinet", 2, 13, 2, 8, 3, 1, 0},
                                           IoRow{"SixOutputs", 2, 13, 2, 8, 6, 1, 0},
                                           IoRow{"Minimum", 2, 4, 2, 4, 2, 1, 0},
                                           IoRow{"OneOutputSlot", 2, 13, 2, 8, 1, 0, 1},
                                           IoRow{"NoOutputs", 2, 13, 2, 8, 0, 0, 1},
                                           IoRow{"ThreeAnalogChannels", 2, 13, 2, 3, 3, 0, 1},
                                           IoRow{"OneCoinSlot", 2, 13, 1, 8, 3, 0, 1},
                                           IoRow{"OnePlayer", 1, 13, 2, 8, 3, 0, 1},
                                           IoRow{"ThreeSwitches", 2, 3, 2, 8, 3, 0, 1}),
                         [](const ::testing::TestParamInfo<IoRow>& info) { return std::string(info.param.name); });

TEST_F(JvsMgrTest, IoCheckFailsWithErrorZeroWithoutUsableJvs)
{
    startCabinet();
    // startCabinet doesn't set these two bytes as enableCabinet does; left alone they could make
    // the later passing check end in error 3.
    ctx().sysCredit.config[3] = 0;
    ctx().sysCredit.config[4] = 0;
    EXPECT_EQ(CheckIoValid(), 0);  // not enabled yet
    EXPECT_EQ(g_JvsErrNo, 0);
    ASSERT_EQ(JvsMgr_CheckStart(), 1);
    // Back to -1, to show that a check which passes leaves the error number untouched.
    g_JvsErrNo = -1;
    EXPECT_EQ(CheckIoValid(), 1);
    EXPECT_EQ(g_JvsErrNo, -1);

    ctx().errorRun = 1000;  // the error window latched
    // Confirms that the planted count really makes the server report an error before the check is
    // asked about it.
    ASSERT_EQ(IzArcadeServerGetJvsError(), 1);
    EXPECT_EQ(CheckIoValid(), 0);
    EXPECT_EQ(g_JvsErrNo, 0);
}

TEST_F(JvsMgrTest, IoCheckFailsWithErrorZeroWithoutANode)
{
    enableCabinet(0);
    EXPECT_EQ(CheckIoValid(), 0);
    // A missing node counts as unusable JVS, error 0, and not as a board lacking features, error
    // 1.
    EXPECT_EQ(g_JvsErrNo, 0);
}

TEST_F(JvsMgrTest, IoCheckRefusesIndividualCoinChutesOrServiceWithErrorThree)
{
    enableCabinet();
    for (int byte : {3, 4}) {
        ctx().sysCredit.config[byte] = 1;
        g_JvsErrNo = -1;
        EXPECT_EQ(CheckIoValid(), 0) << byte;
        EXPECT_EQ(g_JvsErrNo, 3) << byte;
        // Set back within the loop, so that byte 4 is tried with byte 3 in order.
        ctx().sysCredit.config[byte] = 0;
    }
    EXPECT_EQ(CheckIoValid(), 1);
    // Only the first failing condition is reported.
    ctx().sysCredit.config[3] = 1;
    // Written into the node data the server has already read, so no restart is needed. One output
    // slot gives error 1 and byte 3 alone would give error 3; the answer 1 shows that the features
    // are checked first.
    ctx().node[0].info.function.generalOut.slots = 1;
    EXPECT_EQ(CheckIoValid(), 0);
    EXPECT_EQ(g_JvsErrNo, 1);
}

// The power-on mode over a stand-in controller.
class JvsConTest : public JvsMgrTest {
protected:
    void SetUp() override
    {
        JvsMgrTest::SetUp();
        JvsMgr_Init();
        // Set by hand, since these tests start no arcade server and so never pass
        // JvsMgr_CheckStart.
        bEnableJvs = 1;
        host = std::make_unique<testenv::JvsHostDouble>();
        // Mode 0 is the power-on row of the double's mode table.
        host->currentMode = 0;
        // The region byte lives in the shared context, which outlasts the test, so it is saved
        // here and restored in TearDown.
        savedRegion = ctx().sysStatic.region;
    }
    void TearDown() override
    {
        ctx().sysStatic.region = savedRegion;
        host.reset();
        JvsMgrTest::TearDown();
    }
    std::unique_ptr<testenv::JvsHostDouble> host;
    uint8_t savedRegion = 0;
};

TEST_F(JvsConTest, FactoryHandsANewTaskToTheControllerAndClearsGameSounds)
{
    NewJVS_CON();
    ASSERT_EQ(host->modeTasks.size(), 1u);
    CJvsCon* task = dynamic_cast<CJvsCon*>(host->modeTasks[0]);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->GetParent(), host->root);
    EXPECT_EQ(task->m_Frame, 0);
    EXPECT_EQ(task->m_Step, 0);
    EXPECT_EQ(host->soundClears, 1);
}

TEST_F(JvsConTest, StepsTheStartUpFrameByFrameThenRequestsTheRegionsNextMode)
{
    NewJVS_CON();
    CJvsCon* task = static_cast<CJvsCon*>(host->modeTasks.at(0));
    // Each result becomes the argument of the next call, beginning with 0, and -1 ends the
    // start-up. Repeating a number, as 2 does, models a step that needs several frames.
    host->script = {1, 2, 2, 2, 3, 3, -1};
    for (int i = 0; i < 7; i++) {
        // Checked before each frame, so the request can come no earlier than the seventh, whose
        // step returns -1. The 9 expected afterwards is column 0 of the double's power-on row.
        EXPECT_TRUE(host->nextModes.empty()) << "frame " << i;
        host->frame();
    }
    EXPECT_EQ(host->steps, (std::vector<int>{0, 1, 2, 2, 2, 3, 3}));
    EXPECT_EQ(host->nextModes, (std::vector<int>{9}));
    EXPECT_EQ(task->m_Frame, 7);
    // Finished: the mode change is pending; the start-up is not run again.
    host->frame();
    EXPECT_EQ(host->steps.size(), 7u);
    EXPECT_EQ(host->nextModes.size(), 1u);
    EXPECT_EQ(task->m_Frame, 8);
}

TEST_F(JvsConTest, RegionByteSelectsTheColumnOfTheModeTable)
{
    const struct {
        int haveJvs;
        uint8_t region;
        int next;
    } rows[] = {{1, 0, 9}, {1, 1, 10}, {1, 2, 10}, {1, 3, 9}, {1, 0xFF, 9}, {0, 1, 9}};
    for (const auto& row : rows) {
        bHaveJvs = row.haveJvs;
        ctx().sysStatic.region = row.region;
        host->nextModes.clear();
        CJvsCon* con = new CJvsCon(host->root);
        // One result of -1 finishes the start-up in the first Main call, so the task needs no
        // frames and can be deleted straight away.
        host->script = {-1};
        con->Main();
        delete con;
        EXPECT_EQ(host->nextModes, (std::vector<int>{row.next})) << int(row.region) << " jvs " << row.haveJvs;
    }
}

// A start that took the boot program's marker: the finished power-on makes
// the test task below the power-on task in place of the mode change, once.
TEST_F(JvsConTest, BootTestRequestOpensTheTestTaskBelowThePowerOnTaskInsteadOfTheNextMode)
{
    // The pass without a request comes second; it must take the normal way to mode 9, which also
    // shows that the first pass left nothing behind.
    for (int requested : {1, 0}) {
        SCOPED_TRACE(requested);
        g_BootTestMode = requested;
        host->nextModes.clear();
        CJvsCon* con = new CJvsCon(host->root);
        host->script = {-1};
        // Whatever the test task prints while it is made, and again while it is deleted, is caught
        // so that it doesn't mix with the report.
        testing::internal::CaptureStdout();
        con->Main();
        testing::internal::GetCapturedStdout();
        CTestMode* test = dynamic_cast<CTestMode*>(con->GetFirstChild());
        EXPECT_EQ(test != nullptr, requested == 1);
        EXPECT_EQ(host->nextModes, requested ? std::vector<int>{} : std::vector<int>{9});
        EXPECT_EQ(g_BootTestMode, 0) << "taken";
        testing::internal::CaptureStdout();
        delete con;  // with its test task
        testing::internal::GetCapturedStdout();
        // Clears the test-mode word in the shared context, so the next pass and later tests don't
        // start in test mode. It works here because the fixture has set bEnableJvs.
        JvsMgr_SetTestModeFlag(0);
    }
}

TEST(JvsErrScreen, AnimationBankFollowsTheErrorAndTheAspectClass)
{
    // Aspect classes 2 and 4 keep banks 0, 1, 3, 4; every other class shows
    // 5, 6, 3, 8.
    const int errors[] = {0, 1, 3, 2, 7, -1};
    const int wide[] = {0, 1, 3, 4, 4, 4};
    const int other[] = {5, 6, 3, 8, 8, 8};
    for (int aspect : {-1, 0, 1, 2, 3, 4, 5}) {
        bool keeps = aspect == 2 || aspect == 4;
        for (size_t i = 0; i < sizeof errors / sizeof errors[0]; i++)
            EXPECT_EQ(CJvsErr::ChooseAnimBank(errors[i], aspect), keeps ? wide[i] : other[i])
                << "error " << errors[i] << " aspect " << aspect;
    }
}

TEST_F(JvsConTest, ErrorScreenRequestsItsBankAndWaitsForIt)
{
    CJobManager* saved = g_pJobMgr;
    // A queue of the test's own takes the request and is never run, so the bank can't arrive. It
    // is in place only while NewJVS_ERR queues its job.
    CJobManager jobs;
    jobs.Init();
    g_pJobMgr = &jobs;
    host->currentMode = 11;
    NewJVS_ERR();
    g_pJobMgr = saved;
    ASSERT_EQ(host->modeTasks.size(), 1u);
    CJvsErr* task = dynamic_cast<CJvsErr*>(host->modeTasks[0]);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->GetParent(), host->root);
    EXPECT_EQ(host->soundClears, 1);
    ASSERT_NE(jobs.GetHead(), nullptr);
    EXPECT_EQ(jobs.GetHead()->category, JOB_CATEGORY_DATABANK);
    EXPECT_EQ(jobs.GetHead()->kind, JOB_KIND_ENTRY);
    // The job key holds more than the bank number, so the mask picks the bank out before it is
    // compared.
    EXPECT_EQ(jobs.GetHead()->key & int(JOB_KEY_BANK_MASK), JVS_ERR_BANK);
    // The bank never loads here: the screen stays unset and its time stands.
    for (int i = 0; i < 3; i++)
        host->frame();
    EXPECT_EQ(task->m_Ready, 0);
    EXPECT_EQ(task->m_Time, 0.0f);
    EXPECT_TRUE(host->nextModes.empty());
}

}  // namespace
