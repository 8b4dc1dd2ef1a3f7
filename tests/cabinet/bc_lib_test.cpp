/*
 * Pins down the channel library that the commands run on: opening and closing, version text,
 * timing, logging, and the cycle of posting a command and collecting its answer. Opening reads the
 * driver's version bytes, which set the two flags that select an interface. A request function
 * then posts and returns a handle, and the matching Ret function or bcWaitAck uses that handle to
 * fetch the answer. BcCommandTest covers behaviour on all three interfaces, and the tests that
 * open BC_OLD cover its slot handling. Expected slot numbers depend on the commands posted earlier
 * in the same test, so adding or moving a post changes them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cabinet/baseboard/bc_cmd.h"
#include "cabinet/baseboard/bc_cmd_old.h"
#include "cabinet/baseboard/bc_lib.h"
#include "cabinet/baseboard/bc_lib_p.h"
#include "tests/common/baseboard_fixture.h"
#include "varenholt/lbb/lbb.h"

namespace {

using testenv::BaseboardTest;
using testenv::BcInterface;

// The driver's version bytes, followed by what opening must make of them.
struct OpenCase {
    uint8_t bytes[4];
    uint32_t version;
    int use015;
    int use100;
    uint32_t starts;  // 0x300 requests sent
};

// Doesn't open the channel in a SetUp, because the version has to be set before bcLibInit reads
// it.
class BcOpenTest : public BaseboardTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(BcOpenTest, VersionBytesChooseTheInterface)
{
    const OpenCase& c = GetParam();
    lbbSimSetVersion(c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]);
    // Leaves three answers waiting before the open, as an earlier user of the driver might.
    lbbSimSetStrayAnswers(3);
    ASSERT_EQ(bcLibInit(), 1);
    // The four bytes are packed with the first one highest: {0, 0x99, 1, 2} gives 0x00990102.
    EXPECT_EQ(bcGetDriverVersion(), c.version);
    EXPECT_EQ(s_bUse015ioctl, c.use015);
    EXPECT_EQ(s_bUse100ioctl, c.use100);
    EXPECT_EQ(lbbSimRequestCount(LBB_IOC_START), c.starts);
    // Answers left waiting in an old driver are taken and dropped.
    EXPECT_EQ(lbbSimOutstanding(), 0u);
    // Three strays take exactly three requests to drain. The newer interfaces never send this
    // request.
    EXPECT_EQ(lbbSimRequestCount(LBB_IOC_OLD_TAKE), c.use015 ? 0u : 3u);
}

// The cases sit on both sides of each boundary: 0x14 still selects the old interface and 0x15 the
// next one, while a first byte of 1 or more sets both flags and sends no start request.
INSTANTIATE_TEST_SUITE_P(Versions, BcOpenTest,
                         ::testing::Values(OpenCase{{0, 0, 0, 0}, 0, 0, 0, 1},
                                           OpenCase{{0, 0x14, 0, 9}, 0x00140009, 0, 0, 1},
                                           OpenCase{{0, 0x15, 0, 0}, 0x00150000, 1, 0, 1},
                                           OpenCase{{0, 0x99, 1, 2}, 0x00990102, 1, 0, 1},
                                           OpenCase{{1, 0, 0, 0}, 0x01000000, 1, 1, 0},
                                           OpenCase{{2, 5, 0, 0}, 0x02050000, 1, 1, 0}));

TEST_F(BaseboardTest, FailedVersionRequestCountsAsVersionZero)
{
    lbbSimSetVersion(0, 0x15, 0, 0);
    // The simulator would report 0.15, so falling back to the old interface here can only come
    // from the refused request.
    lbbSimFailRequest(LBB_IOC_VERSION, 0, 1);
    ASSERT_EQ(bcLibInit(), 1);
    EXPECT_EQ(bcGetDriverVersion(), 0u);
    EXPECT_EQ(s_bUse015ioctl, 0);
    EXPECT_EQ(lbbSimRequestCount(LBB_IOC_START), 1u);
}

TEST_F(BaseboardTest, FailedOpeningStepsCloseTheDevice)
{
    lbbSimSetVersion(0, 0x15, 0, 0);
    // Each opening step fails in turn: the open itself, the start request, then the memory for the
    // window's block list. After each failure the next bcLibInit has to start again from a closed
    // device.
    lbbSimFailRequest(LBB_SIM_OPEN, 0, 1);
    EXPECT_EQ(bcLibInit(), 0);
    EXPECT_EQ(g_fdBb, -1);

    lbbSimFailRequest(LBB_IOC_START, 0, 1);
    EXPECT_EQ(bcLibInit(), 0);
    EXPECT_EQ(lbbSimIsOpen(), 0);
    EXPECT_EQ(g_fdBb, -1);
    EXPECT_EQ(bcShmGetBlocks(nullptr, 0), 0);

    // An allocator that returns null makes the opening fail after the device is open, so the
    // device must be closed again. The default is restored before the open that should succeed.
    bcShmSetNodeMemory([](size_t) -> void* { return nullptr; }, nullptr);
    EXPECT_EQ(bcLibInit(), 0);
    EXPECT_EQ(lbbSimIsOpen(), 0);
    bcShmSetNodeMemory(nullptr, nullptr);

    EXPECT_EQ(bcLibInit(), 1);
    EXPECT_EQ(lbbSimIsOpen(), 1);
    EXPECT_EQ(bcLibInit(), 1);
    // The count includes the refused open: one for each of the three failed attempts and one for
    // the success. The repeated bcLibInit adds none.
    EXPECT_EQ(lbbSimRequestCount(LBB_SIM_OPEN), 4u);  // no second open
    EXPECT_EQ(bcLibExit(), 1);
    EXPECT_EQ(lbbSimIsOpen(), 0);
}

TEST(BcVersionText, FormsOfTheVersionBytes)
{
    // Bytes print as hex digits, the second padded to two. A lowercase letter in the third byte
    // becomes a suffix, and an uppercase one is dropped. With a first byte of 0, non-zero trailing
    // bytes add the full version in parentheses; with the first two 0, the third and fourth print
    // in the form 0.0.3-4, and a zero fourth is left out.
    struct {
        uint8_t bytes[4];
        const char* text;
    } cases[] = {
        {{1, 2, 0x61, 0}, "1.02a"},
        {{1, 2, 0x41, 0}, "1.02"},
        {{0, 0x15, 0, 0}, "0.15"},
        {{0x12, 0x34, 0x7A, 9}, "12.34z"},
        {{0, 5, 1, 2}, "0.05 (00050102)"},
        {{0, 0, 3, 4}, "0.0.3-4"},
        {{0, 0, 3, 0}, "0.0.3"},
        {{0, 0, 0, 0}, "0.0.0"},
    };
    for (const auto& c : cases) {
        char text[24];
        bcGetVersionString(c.bytes, text);
        EXPECT_STREQ(text, c.text);
    }
    // The date bytes hold decimal digits as hex, so 0x20 0x05 reads as 2005. Month and day lose
    // their leading zero, so the length varies; the return value is the number of characters.
    const uint8_t date[4] = {0x20, 0x05, 0x12, 0x31};
    char text[12];
    EXPECT_EQ(bcGetBasefirmDateString(date, text), 10);
    EXPECT_STREQ(text, "2005/12/31");
    const uint8_t early[4] = {0x19, 0x99, 0x01, 0x07};
    bcGetBasefirmDateString(early, text);
    EXPECT_STREQ(text, "1999/1/7");
    // Of the four revision bytes the last alone is printed, and in decimal.
    const uint8_t revision[4] = {1, 2, 3, 201};
    EXPECT_EQ(bcGetRevisionString(revision, text), 3);
    EXPECT_STREQ(text, "201");
}

TEST(BcTiming, SubTvLimitsAndTimeout)
{
    // The result is in microseconds and stops at 2000000000, which still fits an int. 12.1 s -
    // 10.9 s borrows a second and gives 1200000, and 1999.999999 s is the last value below the
    // cap. A later time that lies before the earlier one also gives the cap and not a negative
    // number.
    struct {
        long s1, u1, s0, u0;
        int us;
    } cases[] = {
        {10, 500, 10, 200, 300},
        {12, 100000, 10, 900000, 1200000},
        {2009, 999999, 10, 0, 1999999999},
        {2010, 0, 10, 0, 2000000000},
        {10, 0, 10, 1, 2000000000},
        {9, 999999, 10, 0, 2000000000},
        {10, 0, 3000, 0, 2000000000},
    };
    for (const auto& c : cases) {
        struct timeval later = {c.s1, c.u1}, earlier = {c.s0, c.u0};
        EXPECT_EQ(bcSubTv(&later, &earlier), c.us) << c.s1 << "." << c.u1 << " - " << c.s0 << "." << c.u0;
    }
    // The limit is ten seconds and is itself still in time: 10.000 s passes and 10.001 s doesn't.
    // A clock that has gone backwards counts as timed out, so a wait can't go on for as long as
    // the clock is behind.
    struct timeval t0 = {100, 0}, at = {110, 0}, past = {110, 1000}, before = {99, 0};
    EXPECT_EQ(bcCmdTimeout(&at, &t0), 0);
    EXPECT_EQ(bcCmdTimeout(&past, &t0), 1);
    EXPECT_EQ(bcCmdTimeout(&t0, &t0), 0);
    EXPECT_EQ(bcCmdTimeout(&before, &t0), 1);
}

TEST_F(BaseboardTest, DelayAndStopwatchRunOnTheChannelClock)
{
    int64_t start = testenv::SteppingClock::nowUs();
    bcUDelay(300000);
    // The delay may run over but never under; the upper bound leaves 10 ms for the clock's own
    // steps.
    EXPECT_GE(testenv::SteppingClock::nowUs() - start, 300000);
    EXPECT_LT(testenv::SteppingClock::nowUs() - start, 310000);
    bcStartTime(7);
    bcUDelay(5000);
    int snap = bcSnapTime(7);
    EXPECT_GE(snap, 5000);
    EXPECT_LT(snap, 10000);
    // A stopwatch number of 256 gives 0.
    EXPECT_EQ(bcSnapTime(256), 0);
}

TEST(BcLog, WritesOnlyUnderTheMask)
{
    // bcSetLogMask returns the mask it replaces, which lets a caller put it back.
    EXPECT_EQ(bcSetLogMask(0), 0u);
    testing::internal::CaptureStdout();
    EXPECT_EQ(bcLog(1, "hidden %d\n", 1), 0);
    EXPECT_EQ(bcSetLogMask(6), 0u);
    // Mask 6 has bits 2 and 4, so level 1 prints nothing, and the return value equals the mask
    // instead of a length.
    EXPECT_EQ(bcLog(1, "hidden %d\n", 2), 6);
    // The count includes the five characters of the "(BC):" prefix: 5 + 8 for "shown 3" and its
    // newline.
    EXPECT_EQ(bcLog(4, "shown %d\n", 3), 13);
    std::string longText(400, 'x');
    // The message is cut at 255 characters and the prefix comes on top, so the cut text also loses
    // any newline at its end.
    EXPECT_EQ(bcLog(2, "%s", longText.c_str()), 5 + 255);
    EXPECT_EQ(bcSetLogMask(0), 6u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "(BC):shown 3\n(BC):" + std::string(255, 'x'));
}

class BcCommandTest : public BaseboardTest, public ::testing::WithParamInterface<BcInterface> {
protected:
    void SetUp() override
    {
        BaseboardTest::SetUp();
        openChannel(GetParam());
    }
    bool old() const { return GetParam() == testenv::BC_OLD; }
};

TEST_P(BcCommandTest, PollOnceLeavesTheCommandOutstanding)
{
    // Held answers keep the command pending, so that repeated polls can be seen to change neither
    // the output word nor the outstanding count.
    lbbSimHoldAnswers(1);
    int handle = bcCmdSysInitReq();
    ASSERT_GE(handle, 0);
    uint32_t out = 0xABCD;
    EXPECT_EQ(bcCmdSysInitRet(handle, &out), 0);
    EXPECT_EQ(bcCmdSysInitRet(handle, &out), 0);
    EXPECT_EQ(out, 0xABCDu);
    EXPECT_EQ(lbbSimOutstanding(), 1u);
    lbbSimHoldAnswers(0);
    EXPECT_EQ(bcCmdSysInitRet(handle, &out), 1);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(lbbSimOutstanding(), 0u);
}

TEST_P(BcCommandTest, DelayedAnswerComesAtItsPoll)
{
    // A delay of 2 means that two polls come back empty and the third finds the answer.
    lbbSimSetAnswerDelay(2);
    int handle = bcCmdTestEtherReq();
    ASSERT_GE(handle, 0);
    EXPECT_EQ(bcCmdTestEtherRet(handle), 0);
    EXPECT_EQ(bcCmdTestEtherRet(handle), 0);
    EXPECT_EQ(bcCmdTestEtherRet(handle), 1);
    // A blocking wait sees it through the same delay.
    handle = bcCmdTestUsbReq();
    EXPECT_EQ(bcWaitAck(handle, nullptr, 0), 1);
    EXPECT_EQ(bcCmdTestUart1(), 1);
}

TEST_P(BcCommandTest, StatusZeroReadsAsNotAnswered)
{
    // Status 0 shares its value with "nothing yet", so a caller that polls can't tell such an
    // answer from a pending one.
    lbbSimSetAnswerStatus(0xE30, 0);
    int handle = bcCmdTestEtherReq();
    ASSERT_GE(handle, 0);
    EXPECT_EQ(bcCmdTestEtherRet(handle), 0);
}

TEST_P(BcCommandTest, NegativeStatusByInterface)
{
    lbbSimSetAnswerStatus(0x110, -5);
    int handle = bcCmdSysInitReq();
    ASSERT_GE(handle, 0);
    uint32_t out = 0x1234;
    // The old interface passes on the board's own status, while the newer ones reduce it to -1.
    // The output word is left alone in both cases.
    EXPECT_EQ(bcCmdSysInitRet(handle, &out), old() ? -5 : -1);
    EXPECT_EQ(out, 0x1234u);
    EXPECT_EQ(bcCmdTestEther(), 1);
    lbbSimSetAnswerStatus(0xE30, -5);
    // The combined call hides this difference: a negative status gives 0 on each interface.
    EXPECT_EQ(bcCmdTestEther(), 0);
}

TEST_P(BcCommandTest, WaitFlagsCopyTheirAnswerWords)
{
    // Words copied for each flag value: 2 to 6 copy that many, while 0, 1 and 7 copy one. Callers
    // must size their buffer by this table.
    const int copied[8] = {1, 1, 2, 3, 4, 5, 6, 1};
    for (uint32_t n = 0; n < 8; n++) {
        // 0xF10 answers with its own arguments, so word i of the answer is 11 + i, and words not
        // copied keep the fill.
        BC_CMD cmd = {0xF10, {11, 12, 13, 14, 15, 16, 17}};
        int handle = bcSendBaseCommand(&cmd);
        ASSERT_GE(handle, 0);
        uint32_t words[7];
        std::fill(words, words + 7, 0xAAAAAAAAu);
        EXPECT_EQ(bcWaitAck(handle, words, n), 1);
        for (int i = 0; i < 7; i++)
            EXPECT_EQ(words[i], i < copied[n] ? 11u + i : 0xAAAAAAAAu) << "flags " << n << " word " << i;
    }
}

TEST_P(BcCommandTest, JvsTransferPostsItsFourWords)
{
    int handle = bcCmdJvsUpdateReq(0x2000, 7, 0x2100, 256);
    ASSERT_GE(handle, 0);
    std::vector<std::vector<uint32_t>> log = lbbSimCommandLog();
    ASSERT_FALSE(log.empty());
    std::vector<uint32_t> cmd = log.back();
    // The top byte differs between interfaces, so the code is compared without it and the full
    // word is then taken from the log itself.
    EXPECT_EQ(cmd[0] & 0x00FFFFFF, 0x220u);
    EXPECT_EQ(cmd, (std::vector<uint32_t>{cmd[0], 0x2000, 7, 0x2100, 256, 0, 0, 0}));
    uint32_t length = 0;
    // Missing outputs are refused before the answer is fetched, so the command stays outstanding
    // and can still be collected with proper pointers.
    EXPECT_EQ(bcCmdJvsUpdateRet(handle, nullptr, &length), BC_ERR_ARGUMENT);
    EXPECT_EQ(bcCmdJvsUpdateRet(handle, &length, nullptr), BC_ERR_ARGUMENT);
    EXPECT_EQ(lbbSimOutstanding(), 1u);
}

// A JVS chain of one node that answers a transfer with its packet reversed.
class ReversingChain : public LbbJvsPort {
public:
    LbbJvsReply Transfer(const uint8_t* packet, uint32_t length, uint8_t* answer, uint32_t capacity) override
    {
        // The answer is clipped to the room offered, and the count returned is the clipped one.
        uint32_t n = length < capacity ? length : capacity;
        for (uint32_t i = 0; i < n; i++)
            answer[i] = packet[length - 1 - i];
        // The last member is the delay, here in polls that find no answer yet.
        return {1, n, delay};
    }
    LbbJvsReply Sense(uint32_t* value) override
    {
        *value = 3;
        return {1, 0, 0};
    }
    uint32_t delay = 0;
};

TEST_P(BcCommandTest, JvsCommandsReachTheChain)
{
    uint32_t sense = 0;
    EXPECT_EQ(bcCmdJvsSense(&sense), 1);
    EXPECT_EQ(sense, 2u);  // no chain: no I/O board
    ReversingChain chain;
    chain.delay = 1;
    // The simulator keeps using this local object, so it is detached at the end of the test before
    // chain goes out of scope.
    lbbSimSetJvsPort(&chain);
    EXPECT_EQ(bcCmdJvsSense(&sense), 1);
    EXPECT_EQ(sense, 3u);

    const uint8_t packet[5] = {0xE0, 0x01, 0x02, 0xF0, 0xD9};
    ASSERT_EQ(bcShmCopyTo(0x3000, packet, 5), 5);
    // The arguments are the packet's window offset and length, then the offset and capacity for
    // the answer. The chain's data passes through the window, and the Ret call hands back where
    // the answer lies and how long it is.
    int handle = bcCmdJvsUpdateReq(0x3000, 5, 0x3100, 256);
    ASSERT_GE(handle, 0);
    uint32_t offset = 0, length = 0;
    EXPECT_EQ(bcCmdJvsUpdateRet(handle, &offset, &length), 0);
    EXPECT_EQ(bcCmdJvsUpdateRet(handle, &offset, &length), 1);
    EXPECT_EQ(offset, 0x3100u);
    ASSERT_EQ(length, 5u);
    uint8_t answer[5];
    ASSERT_EQ(bcShmCopyFrom(answer, offset, 5), 5);
    EXPECT_EQ(std::vector<uint8_t>(answer, answer + 5), (std::vector<uint8_t>{0xD9, 0xF0, 0x02, 0x01, 0xE0}));
    lbbSimSetJvsPort(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Interfaces, BcCommandTest,
                         ::testing::Values(testenv::BC_OLD, testenv::BC_015, testenv::BC_100),
                         [](const ::testing::TestParamInfo<BcInterface>& i) { return testenv::bcInterfaceName(i.param); });

TEST_F(BaseboardTest, NegativeHandleIsLoggedOnlyUnderMaskBitOne)
{
    openChannel(testenv::BC_015);
    testing::internal::CaptureStdout();
    // The error comes back whatever the mask is. Masks 0 and 2 print nothing, so the captured text
    // is the single line from mask 1, with -3 shown as FFFFFFFD.
    EXPECT_EQ(bcWaitAck(-3, nullptr, 0), BC_ERR_HANDLE);
    bcSetLogMask(2);
    EXPECT_EQ(bcWaitAck(-3, nullptr, 0), BC_ERR_HANDLE);
    bcSetLogMask(1);
    EXPECT_EQ(bcWaitAck(-3, nullptr, BC_WAIT_POLL), BC_ERR_HANDLE);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "(BC):[bcWaitAck] ID=FFFFFFFD\n");
    // A negative handle is rejected without asking the driver.
    EXPECT_EQ(lbbSimRequestCount(LBB_IOC_POLL), 0u);
    // A poll the driver refuses.
    EXPECT_EQ(bcWaitAck(12345, nullptr, 0), BC_ERR_HANDLE);
}

TEST_F(BaseboardTest, DriverRefusingThePostGivesMinusOne)
{
    openChannel(testenv::BC_015);
    // Two refusals, one for each post below.
    lbbSimFailRequest(LBB_IOC_POST, 0, 2);
    EXPECT_EQ(bcCmdSysInitReq(), BC_ERR_REFUSED);
    EXPECT_EQ(bcCmdTestEther(), 0);  // post failed: no wait
    EXPECT_EQ(lbbSimRequestCount(LBB_IOC_POLL), 0u);
}

TEST_F(BaseboardTest, OldInterfaceSlotsByCodeRange)
{
    openChannel(testenv::BC_OLD);
    // The low 16 bits of the code choose the range: 0xF60 gives a slot from 0 up, and 0x1000 or
    // above one from 64 up. Both ranges draw on the same bits, so the next command gets bit 1 even
    // though it is the first in the high range.
    EXPECT_EQ(bcCmdDbgMemCopyReq(BC_SHM_BOARD_BASE + 0x2000, BC_BOOT_BLOCK_A, 4), 0);  // 0xF60: low range
    BC_CMD high = {0x1000, {}};
    EXPECT_EQ(bcSendBaseCommand(&high), 64 + 1);         // bit 0 is taken
    BC_CMD higher = {0xAB1234, {}};
    EXPECT_EQ(bcSendBaseCommand(&higher), 64 + 2);
    EXPECT_EQ(bcCmdSysInitReq(), 3);
    BC_CMD lowBits = {0x010F10, {}};  // only the low 16 bits of the code count
    EXPECT_EQ(bcSendBaseCommand(&lowBits), 4);
    std::vector<std::vector<uint32_t>> log = lbbSimCommandLog();
    ASSERT_EQ(log.size(), 5u);
    // The posted word holds the top bit, the slot from bit 24 and the code in the low 24 bits:
    // slot 65 with code 0x1000 gives 0xC1001000.
    EXPECT_EQ(log[1][0], 0x80000000u | (65u << 24) | 0x1000);
    EXPECT_EQ(log[2][0], 0x80000000u | (66u << 24) | 0xAB1234);
    EXPECT_EQ(log[3][0], 0x80000000u | (3u << 24) | 0x110);
    // Once a slot's answer is collected its bit is free again.
    EXPECT_EQ(bcWaitAck(0, nullptr, 0), 1);
    // The lowest free bit is taken: 0 has just been released, and after that 1 to 4 are still
    // held, so 5 follows.
    EXPECT_EQ(bcCmdSysInitReq(), 0);
    EXPECT_EQ(bcCmdSysInitReq(), 5);
}

TEST_F(BaseboardTest, OldInterfaceRunsOutOfSlotsAt32)
{
    openChannel(testenv::BC_OLD);
    lbbSimHoldAnswers(1);
    for (int i = 0; i < 32; i++) {
        // Alternates between the two code ranges to show that they share one pool of 32 and don't
        // have 32 each.
        BC_CMD cmd = {(uint32_t)(i % 2 ? 0x1110 : 0x110), {}};
        EXPECT_GE(bcSendBaseCommand(&cmd), 0);
    }
    EXPECT_EQ(bcCmdSysInitReq(), BC_ERR_BUSY);
    // Still 32, so the command that found no slot was not posted.
    EXPECT_EQ(lbbSimOutstanding(), 32u);
}

TEST_F(BaseboardTest, OldInterfaceBusyCommandArea)
{
    openChannel(testenv::BC_OLD);
    // Three busy replies and then a free one make four status requests for a single post.
    lbbSimSetAreaBusy(3);
    EXPECT_EQ(bcCmdSysInitReq(), 0);
    EXPECT_EQ(lbbSimRequestCount(LBB_IOC_OLD_STATUS), 4u);

    // The area now stays busy, so the post gives up after at least 5000 microseconds. The post
    // count of 1 is from the command before.
    lbbSimSetAreaBusy(-1);
    int64_t start = testenv::SteppingClock::nowUs();
    EXPECT_EQ(bcCmdSysInitReq(), BC_ERR_BUSY);
    EXPECT_GE(testenv::SteppingClock::nowUs() - start, 5000);
    EXPECT_EQ(lbbSimRequestCount(LBB_IOC_OLD_POST), 1u);

    // A status request that fails counts as busy.
    lbbSimSetAreaBusy(0);
    lbbSimFailRequest(LBB_IOC_OLD_STATUS, 0, -1);
    EXPECT_EQ(bcCmdSysInitReq(), BC_ERR_BUSY);
    lbbSimFailRequest(LBB_IOC_OLD_STATUS, 0, 0);
    // A refused post frees its slot.
    lbbSimFailRequest(LBB_IOC_OLD_POST, 0, 1);
    EXPECT_EQ(bcCmdSysInitReq(), BC_ERR_REFUSED);
    // Slot 1, because the first command still holds slot 0 and neither the busy attempts nor the
    // refused post kept a slot.
    EXPECT_EQ(bcCmdSysInitReq(), 1);
}

TEST_F(BaseboardTest, OldInterfaceSlotAboveRangeTouchesNoDriver)
{
    openChannel(testenv::BC_OLD);
    // Opening the channel may already have waited, so the count is compared with this value and
    // not with zero.
    uint32_t waits = lbbSimRequestCount(LBB_SIM_WAIT);
    EXPECT_EQ(bcWaitAck(128, nullptr, 0), BC_ERR_ARGUMENT);
    // On this interface a negative handle gives the argument error, where BC_015 gives
    // BC_ERR_HANDLE.
    EXPECT_EQ(bcWaitAck(-1, nullptr, 0), BC_ERR_ARGUMENT);
    EXPECT_EQ(lbbSimRequestCount(LBB_SIM_WAIT), waits);
    EXPECT_EQ(lbbSimRequestCount(LBB_IOC_OLD_TAKE), 0u);
}

TEST_F(BaseboardTest, OldInterfaceFilesOtherSlotsAnswers)
{
    openChannel(testenv::BC_OLD);
    BC_CMD a = {0xF10, {1, 2, 3}};
    BC_CMD b = {0xF10, {4, 5, 6}};
    int slotA = bcSendBaseCommand(&a);
    int slotB = bcSendBaseCommand(&b);
    ASSERT_EQ(slotA, 0);
    ASSERT_EQ(slotB, 1);
    uint32_t words[3] = {};
    // Waiting for slotB also takes slotA's answer from the driver, as the outstanding count of 0
    // shows. That answer must be kept for its own slot, or a later wait on slotA would find
    // nothing.
    EXPECT_EQ(bcWaitAck(slotB, words, 3), 1);
    EXPECT_EQ(words[0], 4u);
    EXPECT_EQ(words[2], 6u);
    EXPECT_EQ(lbbSimOutstanding(), 0u);
    uint32_t takes = lbbSimRequestCount(LBB_IOC_OLD_TAKE);
    // The poll flag is combined with the word count. The answer comes from what was kept, so the
    // number of take requests doesn't grow.
    EXPECT_EQ(bcWaitAck(slotA, words, BC_WAIT_POLL | 3), 1);
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(words[2], 3u);
    EXPECT_EQ(lbbSimRequestCount(LBB_IOC_OLD_TAKE), takes);
    // Collected: the slot is released and a poll finds nothing more.
    EXPECT_EQ(bcWaitAck(slotA, words, BC_WAIT_POLL), 0);
}

}  // namespace
