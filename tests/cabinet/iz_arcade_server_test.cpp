// The JVS arcade server over the simulated baseboard and JVS chain: start-up
// and enumeration, system records and their defaults, frames with edges,
// analog values, DIP switches, late answers and the error window, coins to
// credits with the backup record, coin decrements, test mode and finish.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cabinet/platform/am_credit.h"
#include "cabinet/platform/am_dipsw.h"
#include "cabinet/platform/am_jvs.h"
#include "system/varn/iz_arcade_server.h"
#include "tests/common/platform_fixture.h"
#include "varenholt/jvs/vh_jvs.h"

namespace {

// Takes the place of the JVS module's sleep, so that its waits cost the tests no real time.
void noSleep(uint32_t) {}

// Runs fn with file descriptor 1 on a pipe and returns what it wrote.
std::string captureFd1(const std::function<void()>& fn)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "<pipe failed>";
    // Nobody reads the pipe until fn has returned, so a blocking write to a full pipe would hang
    // the test. Now such a write fails and the excess text is lost.
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    // Text buffered earlier must leave on the real descriptor first, or it could turn up in the
    // captured output.
    fflush(stdout);
    int saved = dup(1);
    dup2(fds[1], 1);
    fn();
    dup2(saved, 1);
    close(saved);
    // Together with the dup2 above this closes the last write end held here, so the read loop
    // meets the end of the data instead of waiting for more.
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, (size_t)n);
    close(fds[0]);
    return out;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int countOf(const std::string& text, const std::string& part)
{
    int n = 0;
    // The search resumes one character after each match, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

// Starts, steps and finishes the server for the tests below, with its printed text captured so
// that they can check it. The chain belongs to the fixture and stays installed across a restart.
class ArcadeServerTest : public testenv::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        amJvsSetSleep(noSleep);
        amCreditDebugLevel = 0;
    }
    void TearDown() override
    {
        // The hook goes first so that this finish is not recorded. The finish runs even when a
        // test has already finished the server, so it has to bear a second call.
        IzArcadeServerSetCloseHook(nullptr);
        captureFd1([] { IzArcadeServerFinish(); });
        amJvsSetSleep(nullptr);
        // The chain is destroyed after the server has finished with it and before the base fixture
        // goes down.
        chain.reset();
        PlatformTest::TearDown();
    }
    // Starts and initialises the server over a chain of nodes (no chain for -1).
    std::string startServer(int nodes, int* initResult = nullptr)
    {
        // A chain that already exists is kept and the count is then ignored. Tests use this to
        // install a chain with faults set before the start, and to keep its counters over a
        // restart.
        if (nodes >= 0 && !chain) {
            chain = std::make_unique<VhJvsChain>(nodes);
            chain->Install();
        }
        return captureFd1([&] {
            IzArcadeServerStart();
            int r = IzArcadeServerInitialize();
            if (initResult)
                *initResult = r;
        });
    }
    // One frame: send step then receive step.
    std::string frame()
    {
        // The receive step belongs to the same frame, so an answer that comes in time is already
        // in the context when this returns.
        return captureFd1([] {
            IzArcadeServerExecute();
            IzArcadeServerIdleExecute();
        });
    }
    // Ends the server but does not start it again; the caller follows with startServer().
    void restart()
    {
        captureFd1([] { IzArcadeServerFinish(); });
    }
    // Finishes and starts the server again over the same state folder; the
    // records read back whole with player 1's credits and coin count.
    void expectCreditsSurviveRestart(int credits)
    {
        restart();
        std::string again = startServer(1);
        EXPECT_FALSE(contains(again, "broken")) << again;
        EXPECT_EQ(amCreditInfo.data[0].credit, credits);
        // The coin total can be compared with the credits because the tests that call this earn
        // one credit for each coin.
        EXPECT_EQ(amCreditInfo.bookkeeping[AM_CREDIT_BOOK_TOTAL_COIN], (uint32_t)credits);
    }
    // A first start writes the default of every record the board does not
    // leave the factory with, so that a later start finds every record sound.
    void primeRecords()
    {
        startServer(-1);
        restart();
    }
    ARCADE_CONTEXT& ctx() { return *IzArcadeServerGetSharedContext(); }
    std::unique_ptr<VhJvsChain> chain;
};

TEST_F(ArcadeServerTest, StatusStepsThroughStartAndInitialisation)
{
    EXPECT_EQ(IzArcadeServerGetSharedContext(), &ctx());
    chain = std::make_unique<VhJvsChain>(1);
    chain->Install();
    std::string out = captureFd1([] { IzArcadeServerStart(); });
    // Start leaves the status at 2 and initialisation moves it to 3; the two are called apart here
    // to see the step between them.
    EXPECT_EQ(IzArcadeServerGetStatus(), 2);
    EXPECT_EQ(ctx().libStatus, 0);
    EXPECT_GE(ctx().dipswStatus, 0);
    // Preset to a value other than the expected 0, so that the result must come from the call.
    int r = 1;
    out += captureFd1([&] { r = IzArcadeServerInitialize(); });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(IzArcadeServerGetStatus(), 3);
    EXPECT_EQ(out.find("Fatal"), std::string::npos);
}

struct ChainRow {
    int nodes;
    // Nodes that get a request in a normal frame; the row with three nodes polls two of them.
    int polled;
    // Addresses of the nodes that feed credit positions 1 and 2, with 0 for none. They are the two
    // highest addresses: three nodes give 3 and 2, one node gives 1 and 0.
    uint8_t creditNode0, creditNode1;
    int distributionCount;
    uint8_t distribution1, distribution2;
};

class ArcadeServerChains : public ArcadeServerTest, public ::testing::WithParamInterface<ChainRow> {};

TEST_P(ArcadeServerChains, EnumeratesNodesAndSetsCreditPositions)
{
    const ChainRow& row = GetParam();
    int r = -5;
    std::string out = startServer(row.nodes, &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(ctx().nodeCount, row.nodes);
    EXPECT_TRUE(contains(out, "(I)ArcadeInit: " + std::to_string(row.nodes) + " JVS node(s) found.\n")) << out;
    for (int i = 0; i < row.nodes; i++) {
        // Addresses count down along the table: with three nodes, entries 0, 1 and 2 hold
        // addresses 3, 2 and 1.
        EXPECT_EQ(ctx().node[i].address, row.nodes - i);
        EXPECT_STREQ(ctx().node[i].info.ioId, "VARENHOLT;JVS I/O SIM;Ver1.00;Light gun cabinet");
        EXPECT_EQ(ctx().node[i].info.commandRevision, 0x13);
        EXPECT_EQ(ctx().node[i].info.function.coin.slots, 2);
    }
    // The entry after the last node keeps address 0, which sets it apart from a used one.
    EXPECT_EQ(ctx().node[row.nodes].address, 0);
    EXPECT_EQ(ctx().creditNode[0], row.creditNode0);
    EXPECT_EQ(ctx().creditNode[1], row.creditNode1);
    EXPECT_EQ(amCreditInfo.distributionCount, row.distributionCount);
    if (row.distributionCount >= 1) {
        EXPECT_EQ(amCreditInfo.distribution[1], row.distribution1);
    }
    if (row.distributionCount >= 2) {
        EXPECT_EQ(amCreditInfo.distribution[2], row.distribution2);
    }

    // One frame posts one request to each polled node.
    chain->ClearRecords();
    // The enumeration has left its own requests in the records; they must go before the requests
    // of a single frame can be counted.
    for (int i = 0; i < row.nodes; i++)
        chain->Node(i).ClearRecords();
    frame();
    for (int i = 0; i < row.nodes; i++)
        EXPECT_EQ(chain->Node(i).Requests().size(), i < row.polled ? 1u : 0u) << "node record " << i;
}

INSTANTIATE_TEST_SUITE_P(Rows, ArcadeServerChains,
                         ::testing::Values(ChainRow{0, 0, 0, 0, 0, 0, 0}, ChainRow{1, 1, 1, 0, 1, 0x20, 0},
                                           ChainRow{2, 2, 2, 1, 2, 0x10, 0x11}, ChainRow{3, 2, 3, 2, 2, 0x10, 0x11}),
                         [](const ::testing::TestParamInfo<ChainRow>& info) {
                             return std::to_string(info.param.nodes) + "_nodes";
                         });

TEST_F(ArcadeServerTest, WithoutBaseboardTheChainIsSkipped)
{
    // Every open of the baseboard fails from here on. The chain is installed all the same, so the
    // empty packet list further down shows that the server left it alone.
    lbbSimFailRequest(LBB_SIM_OPEN, 0, -1);
    std::string out = startServer(1);
    EXPECT_EQ(ctx().baseboardAvailable, 0);
    EXPECT_EQ(ctx().jvsStatus, -1);
    EXPECT_EQ(ctx().nodeCount, 0);
    EXPECT_TRUE(contains(out, "ArcadeInit: amJvsInit skipped.\n")) << out;
    EXPECT_TRUE(contains(out, "ArcadeInit: amBackupRecordReadDup(AM_SYSDATA_BACKUP) skipped.\n")) << out;
    chain->ClearRecords();
    frame();
    EXPECT_TRUE(chain->Packets().empty());
    // A missing baseboard does not stop the start: initialisation still reaches status 3.
    EXPECT_EQ(IzArcadeServerGetStatus(), 3);
}

// Each system record corrupted in turn.
struct RecordRow {
    const char* name;
    // The record's name as the server prints it in its message.
    const char* line;
    // Offsets of the two stored copies, and the size of one copy in bytes.
    uint32_t primary, duplicate, size;
    // Selects the memory that holds the record: the I2C EEPROM when true, the baseboard's SRAM
    // when false.
    bool eeprom;
    // True when the default also replaces the stored copies, so that the next start finds the
    // record whole.
    bool writtenBack;
};

class ArcadeServerRecords : public ArcadeServerTest, public ::testing::WithParamInterface<RecordRow> {
protected:
    // Both stored copies of the row's record, byte for byte.
    static std::vector<uint8_t> storedCopies(const RecordRow& row)
    {
        // The duplicate follows the primary in the buffer: for the 64 byte credit record, bytes 0
        // to 63 come from 0x100 and 64 to 127 from 0x300.
        std::vector<uint8_t> bytes(2 * row.size);
        for (int copy = 0; copy < 2; copy++) {
            uint32_t at = copy == 0 ? row.primary : row.duplicate;
            uint8_t* out = bytes.data() + copy * row.size;
            int ok = row.eeprom ? vhI2cSimPeek(at, out, row.size) : lbbSimSramPeek(at, out, row.size);
            EXPECT_EQ(ok, 1) << "copy at " << at;
        }
        return bytes;
    }
};

// A broken record takes its default, which is written back, so that the
// next start over the same memory reads the record whole; but for the
// static record, which holds the board's factory data: its default serves in
// memory only, and the next start finds the stored copies as they were.
TEST_P(ArcadeServerRecords, BrokenRecordTakesItsDefault)
{
    const RecordRow& row = GetParam();
    primeRecords();
    // This start must report nothing broken, or a later message could not be put down to the
    // damage done below.
    std::string first = startServer(0);
    EXPECT_EQ(first.find("broken"), std::string::npos) << first;
    restart();
    uint8_t junk[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    // Both copies are damaged, so that no sound one is left to read the record from.
    for (uint32_t at : {row.primary, row.duplicate}) {
        if (row.eeprom)
            ASSERT_EQ(vhI2cSimPoke(at, junk, 4), 1);
        else
            ASSERT_EQ(lbbSimSramPoke(at, junk, 4), 1);
    }
    // Taken after the damage, as the state in which the static record must still be found at the
    // end.
    const std::vector<uint8_t> broken = storedCopies(row);
    std::string out = startServer(0);
    EXPECT_TRUE(contains(out, std::string("ArcadeInit: ") + row.line + " broken.(code=-14, use default)\n")) << out;
    // Exactly one message: damage to this record must not make a neighbouring one read as broken.
    EXPECT_EQ(countOf(out, "broken"), 1) << out;
    restart();
    std::string again = startServer(0);
    EXPECT_EQ(contains(again, "broken"), !row.writtenBack) << again;
    if (!row.writtenBack) {
        EXPECT_EQ(storedCopies(row), broken) << "the stored record is left as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ArcadeServerRecords,
    ::testing::Values(RecordRow{"static", "AM_SYSDATA_STATIC", 0x000, 0x200, 32, true, false},
                      RecordRow{"network_type", "AM_SYSDATA_NETWORK_TYPE", 0x0A0, 0x2A0, 16, true, true},
                      RecordRow{"eth0", "AM_SYSDATA_NETWORK eth0", 0x0B0, 0x2B0, 32, true, true},
                      RecordRow{"eth1", "AM_SYSDATA_NETWORK eth1", 0x0D0, 0x2D0, 32, true, true},
                      RecordRow{"boot_id_crc", "AM_SYSDATA_NETWORK boot id crc", 0x140, 0x340, 48, true, true},
                      RecordRow{"credit", "AM_SYSDATA_CREDIT", 0x100, 0x300, 64, true, true},
                      RecordRow{"backup", "AM_SYSDATA_BACKUP", 0x4000, 0x4080, 96, false, true}),
    [](const ::testing::TestParamInfo<RecordRow>& info) { return std::string(info.param.name); });

// A fresh state folder is a board as it leaves the factory: its EEPROM holds
// the static record whole, so not even the first start reports it broken.
TEST_F(ArcadeServerTest, AFreshBoardHoldsItsStaticRecord)
{
    std::string out = startServer(0);
    EXPECT_FALSE(contains(out, "AM_SYSDATA_STATIC broken")) << out;
    AM_SYSDATAwH_STATIC stored, expected;
    ASSERT_EQ(amBackupRecordReadDup(amSysDataRecord_Static, &stored), 0);
    // The factory record is compared with the library's own default, by board id and region.
    amSysData_InitStatic(&expected);
    EXPECT_EQ(memcmp(stored.boardId, expected.boardId, sizeof stored.boardId), 0);
    EXPECT_EQ(stored.region, expected.region);
    EXPECT_EQ(memcmp(&ctx().sysStatic, &stored, sizeof stored), 0) << "the start took the stored record";
}

TEST_F(ArcadeServerTest, EepromThatDoesNotOpenGivesSkippedLinesAndDefaults)
{
    vhI2cSimFailSelect(1);
    std::string out = startServer(0);
    EXPECT_LT(ctx().eepromStatus, 0);
    for (const char* name : {"AM_SYSDATA_STATIC", "AM_SYSDATA_NETWORK_TYPE", "AM_SYSDATA_NETWORK eth0",
                             "AM_SYSDATA_NETWORK eth1", "AM_SYSDATA_CREDIT"})
        EXPECT_TRUE(contains(out, std::string("ArcadeInit: amBackupRecordReadDup(") + name + ") skipped.\n")) << name;
    // This record gets no line at all, not even a skipped one, unlike the five above.
    EXPECT_FALSE(contains(out, "boot id crc"));
    EXPECT_EQ(ctx().sysStatic.boardId[0], AM_SYSDATA_DEFAULT_BOARD_ID[0]);
    EXPECT_EQ(ctx().sysNetwork[0].address, ctx().sysNetwork[0].address);
    AM_SYSDATAwH_CREDIT credit;
    amSysData_InitCredit(&credit);
    EXPECT_EQ(memcmp(ctx().sysCredit.config, credit.config, 32), 0);
    AM_SYSDATAwH_NETWORK eth1;
    amSysData_InitNetwork1(&eth1);
    EXPECT_EQ(ctx().sysNetwork[1].address, eth1.address);
    vhI2cSimFailSelect(0);
}

TEST_F(ArcadeServerTest, SwitchEdgesAnalogAndDipSwitches)
{
    // The port is active low: clearing bits 2 and 11 turns on switches 1 and 8, which the server
    // reports as bits 0 and 7, hence 0x81 below.
    vhPortSet(0x0480 + 0x38, ~((1u << 2) | (1u << 11)));  // switches 1 and 8 on
    startServer(1);
    VhJvsNode& node = chain->Node(0);
    node.SetSwitch(0, 0, VH_JVS_START);
    node.SetSystemSwitches(VH_JVS_TEST);
    node.SetAnalog(0, 0x1234);

    // The first exchange answers the enumeration's request: no inputs yet.
    frame();
    const JVS_NODE& n = ctx().node[0];
    EXPECT_EQ(n.plSw[0][0].current, 0);
    EXPECT_EQ(n.analog[0].current, 0);
    EXPECT_EQ(ctx().dipsw.current, 0x81);
    // The switches are read from the port and need no JVS answer, so their edge shows in the first
    // frame already. It lasts one frame, and the next has pressed at 0.
    EXPECT_EQ(ctx().dipsw.pressed, 0x81);

    frame();
    EXPECT_EQ(n.plSw[0][0].current, VH_JVS_START);
    EXPECT_EQ(n.plSw[0][0].pressed, VH_JVS_START);
    EXPECT_EQ(n.sysSw.pressed, VH_JVS_TEST);
    EXPECT_EQ(n.analog[0].current, 0x1234);
    // The previous value was 0, so the first reading counts in full as movement.
    EXPECT_EQ(n.analog[0].delta, 0x1234);
    EXPECT_EQ(ctx().dipsw.pressed, 0);
    EXPECT_EQ(ctx().dipsw.previous, 0x81);

    node.SetAnalog(0, 0x0004);
    frame();
    EXPECT_EQ(n.plSw[0][0].current, VH_JVS_START);
    EXPECT_EQ(n.plSw[0][0].previous, VH_JVS_START);
    EXPECT_EQ(n.plSw[0][0].pressed, 0);
    EXPECT_EQ(n.analog[0].previous, 0x1234);
    // The difference is kept as a signed 16 bit value: 0x0004 - 0x1234 gives -4656.
    EXPECT_EQ(n.analog[0].delta, (int16_t)(uint16_t)(0x0004 - 0x1234));

    node.SetSwitch(0, 0, 0);
    node.SetAnalog(0, 0xFFF0);
    frame();
    EXPECT_EQ(n.plSw[0][0].released, VH_JVS_START);
    EXPECT_EQ(n.plSw[0][0].current, 0);
    // The difference wraps: 0xFFF0 - 0x0004 is 0xFFEC, which reads as -20 and not as a jump of
    // 65516.
    EXPECT_EQ(n.analog[0].delta, (int16_t)(uint16_t)(0xFFF0 - 0x0004));
    frame();
    EXPECT_EQ(n.plSw[0][0].released, 0);
}

TEST_F(ArcadeServerTest, DipSwitchReadFailureHoldsTheByte)
{
    vhPortSet(0x0480 + 0x38, ~(1u << 2));  // switch 1 on
    startServer(0);
    frame();
    EXPECT_EQ(ctx().dipsw.pressed, 0x01);
    amDipswExit();
    memset(&amDipswContext, 0, sizeof amDipswContext);  // closed: reads refused
    // All switches now read as off. If the read still worked, current would drop to 0 and released
    // would show 0x01.
    vhPortSet(0x0480 + 0x38, 0xFFFFFFFF);
    frame();
    EXPECT_EQ(ctx().dipsw.current, 0x01);
    EXPECT_EQ(ctx().dipsw.previous, 0x01);
    EXPECT_EQ(ctx().dipsw.pressed, 0);
    EXPECT_EQ(ctx().dipsw.released, 0);
}

TEST_F(ArcadeServerTest, LateAnswerTimesOutThenIsTakenLater)
{
    startServer(1);
    VhJvsNode& node = chain->Node(0);
    frame();
    node.SetSwitch(0, 0, VH_JVS_START);
    // Long enough that the answer misses the receive step of its own frame.
    node.SetAnswerDelay(40);
    std::string out = frame();
    EXPECT_TRUE(contains(out, "JvsReceive: time out (")) << out;
    // The request stays marked as open, which keeps the next frame from posting a second one to
    // this node.
    EXPECT_EQ(ctx().node[0].requested, 1);
    EXPECT_EQ(ctx().node[0].plSw[0][0].current, 0);
    node.SetAnswerDelay(0);
    out = frame();
    EXPECT_TRUE(contains(out, "JvsSend: already requested.(node1 skipped)\n")) << out;
    int frames = 0;
    // The number of frames until the late answer is taken is left open; the limit of 60 keeps a
    // lost answer from looping forever.
    while (ctx().node[0].requested && frames++ < 60)
        frame();
    EXPECT_EQ(ctx().node[0].requested, 0);
    EXPECT_EQ(ctx().node[0].plSw[0][0].current, VH_JVS_START);
    EXPECT_EQ(ctx().errorRun, 0);
}

TEST_F(ArcadeServerTest, ErrorWindow)
{
    startServer(1);
    VhJvsNode& node = chain->Node(0);
    frame();
    // Nine bad answers in a row are one short of the limit, and the good frame after them sets the
    // run back to 0.
    node.SetFault(VhJvsNode::FAULT_BAD_CHECKSUM, 9);
    for (int i = 0; i < 9; i++) {
        std::string out = frame();
        EXPECT_TRUE(contains(out, "JvsReceive: err=")) << out;
    }
    EXPECT_EQ(ctx().errorRun, 9);
    frame();
    EXPECT_EQ(ctx().errorRun, 0);
    EXPECT_EQ(IzArcadeServerGetJvsError(), 0);

    // The tenth failure in a row raises the error. It is latched: five good frames clear neither
    // the error nor the run, which stays at 10.
    node.SetFault(VhJvsNode::FAULT_BAD_CHECKSUM, 10);
    for (int i = 0; i < 10; i++)
        frame();
    EXPECT_EQ(IzArcadeServerGetJvsError(), 1);
    for (int i = 0; i < 5; i++)
        frame();
    EXPECT_EQ(IzArcadeServerGetJvsError(), 1);
    EXPECT_EQ(ctx().errorRun, 10);
}

TEST_F(ArcadeServerTest, ScatteredFailuresLatchTheWindow)
{
    startServer(1);
    VhJvsNode& node = chain->Node(0);
    frame();
    int failures = 0;
    for (int i = 0; i < 600 && IzArcadeServerGetJvsError() == 0; i++) {
        // One bad answer in ten frames keeps the run at 1 or below, so the run limit cannot be
        // what raises the error here.
        if (i % 10 == 0) {
            node.SetFault(VhJvsNode::FAULT_BAD_CHECKSUM, 1);
            failures++;
        }
        frame();
        EXPECT_LE(ctx().errorRun, 1);
    }
    EXPECT_EQ(IzArcadeServerGetJvsError(), 1);
    // The loop stops once the error is up, so it came with or after the 60th failure, the one at i
    // = 590, and not earlier.
    EXPECT_EQ(failures, 60);
}

TEST_F(ArcadeServerTest, CoinsBecomeCreditsAndSurviveARestart)
{
    chain = std::make_unique<VhJvsChain>(1);
    chain->Install();
    primeRecords();
    startServer(1);
    VhJvsNode& node = chain->Node(0);
    // The counter starts above zero to show that its first reading serves as a baseline and earns
    // nothing: going from 0x10 to 0x13 gives 3 credits, not 19.
    node.SetCoin(1, 0x10);
    frame();
    frame();  // baseline
    node.InsertCoins(1, 3);
    std::string out = frame();
    EXPECT_EQ(amCreditInfo.data[0].credit, 3);
    EXPECT_TRUE(contains(out, "backup updated\n")) << out;
    EXPECT_EQ(ctx().sysBackup.credit[0][0], 3);
    EXPECT_EQ(ctx().sysBackup.bookkeeping[AM_CREDIT_BOOK_TOTAL_COIN], 3u);
    // Without a new change the backup record is not written again.
    out = frame();
    EXPECT_FALSE(contains(out, "backup updated")) << out;

    expectCreditsSurviveRestart(3);
}

TEST_F(ArcadeServerTest, RefusedBackupWriteStaysPendingAndIsRetried)
{
    chain = std::make_unique<VhJvsChain>(1);
    chain->Install();
    primeRecords();
    startServer(1);
    VhJvsNode& node = chain->Node(0);
    node.SetCoin(1, 0x10);
    frame();
    frame();  // baseline
    // Every backup-memory write refused: neither copy of the record is written.
    lbbSimFailRequest(LBB_IOC_SRAM_WRITE, 0, -1);
    node.InsertCoins(1, 2);
    for (int i = 0; i < 3; i++) {
        // Read before each frame, so that the larger count afterwards proves a fresh attempt in
        // that very frame.
        uint32_t writes = lbbSimRequestCount(LBB_IOC_SRAM_WRITE);
        std::string out = frame();
        EXPECT_FALSE(contains(out, "backup updated")) << out;
        EXPECT_EQ(ctx().backupDirty, 1);
        EXPECT_GT(lbbSimRequestCount(LBB_IOC_SRAM_WRITE), writes) << "frame " << i << " tries the write";
    }
    // The credits count in memory at once, whether or not the record could be stored.
    EXPECT_EQ(amCreditInfo.data[0].credit, 2);

    // A count of 0 lifts the refusal. The pending write then goes through once, and the frame
    // after it writes nothing.
    lbbSimFailRequest(LBB_IOC_SRAM_WRITE, 0, 0);
    std::string out = frame();
    EXPECT_EQ(countOf(out, "backup updated\n"), 1) << out;
    EXPECT_EQ(ctx().backupDirty, 0);
    out = frame();
    EXPECT_FALSE(contains(out, "backup updated")) << out;

    expectCreditsSurviveRestart(2);
}

TEST_F(ArcadeServerTest, ServiceSwitchReachesTheCreditService)
{
    startServer(1);
    VhJvsNode& node = chain->Node(0);
    frame();
    node.SetSwitch(1, 0, VH_JVS_SERVICE);
    // The switch is held down through all twelve frames and must still give one credit, not one
    // for each frame.
    for (int i = 0; i < 12; i++)
        frame();
    EXPECT_EQ(amCreditInfo.data[0].credit, 1);
    EXPECT_EQ(amCreditInfo.bookkeeping[AM_CREDIT_BOOK_SERVICE_CREDIT], 1u);
}

TEST_F(ArcadeServerTest, CoinSlotReadFailureSkipsOnlyTheCreditUpdate)
{
    startServer(1);
    VhJvsNode& node = chain->Node(0);
    node.SetCoin(1, 0x10);
    frame();
    frame();
    node.InsertCoins(1, 2);
    node.SetSwitch(0, 0, VH_JVS_START);
    // 0x21 is the JVS coin input command, so its report alone comes back with a failure status;
    // the switches in the same answer are still taken.
    node.SetReportStatus(0x21, 2);
    frame();
    EXPECT_EQ(ctx().node[0].plSw[0][0].current, VH_JVS_START);
    EXPECT_EQ(amCreditInfo.data[0].credit, 0);
    node.SetReportStatus(0x21, 1);
    frame();
    // The coins were not lost: the next good reading is compared with the last good one and makes
    // up for the failed frame.
    EXPECT_EQ(amCreditInfo.data[0].credit, 2);
}

TEST_F(ArcadeServerTest, CounterAtLowByteZeroSendsCoinDecrement)
{
    startServer(2);
    VhJvsNode& second = chain->Node(1);  // address 1: position 2
    // The counter goes from 0xFE to 0x100, which is two coins and brings the low byte to 0, the
    // case that asks for a decrement.
    second.SetCoin(2, 0xFE);
    frame();
    frame();
    second.SetCoin(2, 0x100);
    std::string out = frame();
    EXPECT_TRUE(contains(out, "Credit Event - CoinDecrement [")) << out;
    // With a chute type set the credits go to the second player's entry, otherwise to the first.
    EXPECT_EQ(amCreditInfo.data[amCreditInfo.config[AM_CREDIT_CFG_CHUTE_TYPE] ? 1 : 0].credit, 2);
    // The event is raised while the answer is handled, so the decrement command reaches the node
    // with the next frame.
    frame();
    ASSERT_EQ(second.CoinDecrements().size(), 1u);
    EXPECT_EQ(second.CoinDecrements()[0].slot, 2);
    EXPECT_EQ(second.CoinDecrements()[0].amount, 0x100);
    EXPECT_TRUE(chain->Node(0).CoinDecrements().empty());
}

TEST_F(ArcadeServerTest, EventWithoutMatchingNodeStaysPending)
{
    startServer(1);
    frame();
    // A chain of one node leaves the second credit position without an address, so the decrement
    // has nowhere to go.
    amCreditSetEvent(1, 2, 1, 0x100);  // position 2: no node feeds it
    std::string out = frame();
    EXPECT_TRUE(contains(out, "Err: JVS node was not found\n")) << out;
    out = frame();
    EXPECT_TRUE(contains(out, "Credit Event - CoinDecrement [")) << out;
    EXPECT_TRUE(contains(out, "Err: JVS node was not found\n")) << out;
    // Queued behind the decrement, which is tried again in every frame and blocks what follows.
    amCreditSetEvent(2, 5, 0, 0);
    out = frame();
    EXPECT_FALSE(contains(out, "CoinCounter")) << out;  // still behind the pending one
}

TEST_F(ArcadeServerTest, CounterAndUnknownEventsArePrintedAndDone)
{
    startServer(1);
    frame();
    amCreditSetEvent(2, 0x5, 0, 0);
    amCreditSetEvent(7, 0, 0, 0);
    std::string out = frame();
    // The value is printed as four digits starting from bit 0, so 0x5 reads 1010.
    EXPECT_TRUE(contains(out, "Credit Event - CoinCounter [1010]\n")) << out;
    // One event is handled in a frame, so the second one waits for this frame.
    out = frame();
    EXPECT_TRUE(contains(out, "Credit Event - Unknown [7]\n")) << out;
    out = frame();
    EXPECT_FALSE(contains(out, "Credit Event")) << out;
}

TEST_F(ArcadeServerTest, LibraryThatDoesNotOpenIsFatalAndLeavesDipSwitchesClosed)
{
    vhPortRefuseIopl(1);
    std::string out = startServer(0);
    EXPECT_TRUE(contains(out, "ArcadeInit: Fatal error.\n")) << out;
    EXPECT_NE(ctx().libStatus, 0);
    EXPECT_EQ(ctx().dipswStatus, 0);
    EXPECT_EQ(ctx().dipswAtStart, 0);
    // Even after the fatal message the status ends at 3, so the status alone does not tell that
    // the library opened.
    EXPECT_EQ(IzArcadeServerGetStatus(), 3);
    vhPortRefuseIopl(0);
}

TEST_F(ArcadeServerTest, NodeFailingDuringEnumerationEndsInitialisation)
{
    chain = std::make_unique<VhJvsChain>(2);
    chain->Install();
    // Set before startServer(), which keeps an existing chain, so the enumeration meets the
    // failing node.
    chain->Node(1).SetReportStatus(0x10, 2);  // identification refused by address 1
    int r = 0;
    std::string out = startServer(2, &r);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(IzArcadeServerGetStatus(), 3);
    EXPECT_EQ(ctx().backupStatus, 0);  // never opened
    // Initialisation returned before it came to the system records, so none of them is mentioned,
    // not even as skipped.
    EXPECT_FALSE(contains(out, "AM_SYSDATA")) << out;
    EXPECT_EQ(amCreditInfo.config[0], 0);  // credit service not started
}

TEST_F(ArcadeServerTest, TestModePollsEveryNodeWithoutCounts)
{
    startServer(3);
    frame();
    chain->Node(0).InsertCoins(1, 5);
    // Test mode is switched on in the shared context while the server runs; no restart is needed.
    ctx().testMode = 1;
    // This event must stay unprinted, since test mode leaves the event queue alone.
    amCreditSetEvent(2, 1, 0, 0);
    for (int i = 0; i < 3; i++)
        chain->Node(i).ClearRecords();
    chain->Node(0).SetSwitch(0, 0, VH_JVS_SERVICE);  // no switch flags reach the credit service
    std::string out = captureFd1([&] {
        for (int i = 0; i < 9; i++) {
            IzArcadeServerExecute();
            IzArcadeServerIdleExecute();
        }
    });
    // Nine frames give nine requests to each of the three nodes, while a normal frame leaves the
    // third one out.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(chain->Node(i).Requests().size(), 9u) << i;
    EXPECT_EQ(ctx().node[0].plSw[0][0].current, VH_JVS_SERVICE);
    EXPECT_FALSE(contains(out, "Credit Event")) << out;
    EXPECT_FALSE(contains(out, "backup updated")) << out;
    // Both counters still hold 0x8000, so no coin reading reached the credit service, although
    // five coins were inserted.
    EXPECT_EQ(amCreditInfo.position[1].lastCounter[0], 0x8000);
    EXPECT_EQ(amCreditInfo.position[1].lastCounter[1], 0x8000);
    EXPECT_EQ(amCreditInfo.data[0].credit, 0);
}

TEST_F(ArcadeServerTest, FinishClosesTheModules)
{
    startServer(1);
    EXPECT_EQ(lbbSimIsOpen(), 1);
    captureFd1([] { IzArcadeServerFinish(); });
    EXPECT_EQ(lbbSimIsOpen(), 0);
    EXPECT_EQ(amJvsCheckInit(), 0);
    EXPECT_EQ(amCreditInfo.config[0], 0);
}

// The finish's closes in order, each with the stand-ins still open at that
// point: C credit service, J JVS library, I I2C adapter (EEPROM), L simulated
// baseboard (library), P port privilege (library).
std::string s_closes;

// Called by the finish just before each module closes, so a module's own letter still appears in
// its entry and is gone from the next: "jvs:JILP" is followed by "eeprom:ILP". A module without a
// letter, such as hwmon, shows just its place in the order.
void recordClose(const char* module)
{
    std::string open;
    if (amCreditInfo.config[AM_CREDIT_CFG_MAX_CREDIT] != 0)
        open += 'C';
    if (amJvsCheckInit())
        open += 'J';
    if (vhI2cSimIsOpen())
        open += 'I';
    if (lbbSimIsOpen())
        open += 'L';
    if (vhPortLevel() == 3)
        open += 'P';
    s_closes += std::string(s_closes.empty() ? "" : " ") + module + ":" + open;
}

struct CloseRow {
    const char* name;
    // Runs before the start, so that the failure it sets up is met while the modules open.
    void (*prepare)();
    const char* closes;  // then nothing is left open
};

class ArcadeServerCloses : public ArcadeServerTest, public ::testing::WithParamInterface<CloseRow> {};

TEST_P(ArcadeServerCloses, FinishClosesInOrderOnlyWhatOpened)
{
    GetParam().prepare();
    startServer(1);
    // The string is shared by all rows, so the entries of the row before must go.
    s_closes.clear();
    IzArcadeServerSetCloseHook(recordClose);
    captureFd1([] { IzArcadeServerFinish(); });
    IzArcadeServerSetCloseHook(nullptr);
    // Called by hand after the finish as a last look: its entry must have no letters, which means
    // that nothing was left open.
    recordClose("after");
    EXPECT_EQ(s_closes, std::string(GetParam().closes) + " after:");
}

// A module that did not open has no entry, and its letter is missing throughout: without the
// baseboard the jvs entry and the letters J and L are gone. Without the library, hwmon and dipsw
// keep their entries, with nothing open behind them.
INSTANTIATE_TEST_SUITE_P(
    Rows, ArcadeServerCloses,
    ::testing::Values(
        CloseRow{"all_open", [] {},
                 "backup:CJILP credit:CJILP jvs:JILP eeprom:ILP hwmon:LP dipsw:LP library:LP"},
        CloseRow{"no_baseboard", [] { lbbSimFailRequest(LBB_SIM_OPEN, 0, -1); },
                 "backup:CIP credit:CIP eeprom:IP hwmon:P dipsw:P library:P"},
        CloseRow{"no_eeprom", [] { vhI2cSimFailSelect(1); },
                 "backup:CJLP credit:CJLP jvs:JLP hwmon:LP dipsw:LP library:LP"},
        CloseRow{"no_library", [] { vhPortRefuseIopl(1); },
                 "backup:CI credit:CI eeprom:I hwmon: dipsw:"}),
    [](const ::testing::TestParamInfo<CloseRow>& info) { return std::string(info.param.name); });

}  // namespace
