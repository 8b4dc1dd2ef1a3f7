/*
 * Exercises the record, SRAM and flash operations built on the baseboard channel, with the
 * simulated lbb driver standing in for the board. A test arms the simulator, calls the bc
 * functions, then compares return values with the simulator's transfer logs, command log and
 * config sector, so both the result and what reached the driver are checked. The SRAM tests run on
 * BC_015, while the record tests repeat on BC_OLD, BC_015 and BC_100. Each fixture opens the
 * channel in SetUp, so sectors, statuses and failures are set afterwards. Many record tests end by
 * checking that the shared window holds no leftover allocation.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cabinet/baseboard/bc_cmd.h"
#include "cabinet/baseboard/bc_shm.h"
#include "tests/common/baseboard_fixture.h"
#include "varenholt/lbb/lbb.h"

namespace {

using testenv::BaseboardTest;
using testenv::BcInterface;

// Returns a copy of the whole simulated config sector, taken from the simulator and not through
// the board commands. It therefore works while reads are armed to fail, and a copy taken before an
// operation can be compared with one taken after it.
std::vector<uint8_t> sector()
{
    std::vector<uint8_t> s(LBB_SIM_SECTOR_SIZE);
    lbbSimGetConfigSector(s.data(), s.size());
    return s;
}

class BcSramTest : public BaseboardTest {
protected:
    void SetUp() override
    {
        BaseboardTest::SetUp();
        openChannel(testenv::BC_015);
    }
    // Aligned to four so that the offsets 1 and 2 added in the alignment test are what makes a
    // pointer unaligned.
    alignas(4) uint8_t buffer[4096] = {};
};

TEST_F(BcSramTest, UnalignedArgumentsMoveNothing)
{
    // Each case breaks one rule and keeps the others: buffer off by 1, buffer off by 2, address 2,
    // size 6, and size -4, which is a multiple of four and so tests the sign alone.
    struct {
        int bufferOffset;
        uint32_t address;
        int size;
    } cases[] = {{1, 0, 8}, {2, 0, 8}, {0, 2, 8}, {0, 0, 6}, {0, 0, -4}};
    for (const auto& c : cases) {
        EXPECT_EQ(bcSramCopyFrom(buffer + c.bufferOffset, c.address, c.size), -1);
        EXPECT_EQ(bcSramCopyTo(c.address, buffer + c.bufferOffset, c.size), -1);
    }
    // The fill has no buffer, so its address and its size are the values that must be multiples of
    // four.
    EXPECT_EQ(bcSramSet(2, 0x55, 8), -1);
    EXPECT_EQ(bcSramSet(0, 0x55, 10), -1);
    EXPECT_EQ(bcSramCopyTo(0, nullptr, 8), -1);
    // An empty log shows that the arguments are refused before the first chunk is sent, not after
    // part of the data has moved.
    EXPECT_TRUE(lbbSimSramLog().empty());
}

TEST_F(BcSramTest, TransfersGoOutInChunks)
{
    for (int i = 0; i < 4096; i++)
        buffer[i] = (uint8_t)(i * 7 + 1);
    // Writes are split at 1024 bytes and reads at 512. The 2500 bytes go out as 1024 + 1024 + 452,
    // and the 1300 read back come as 512 + 512 + 276, with each address advanced by the chunk
    // before it.
    EXPECT_EQ(bcSramCopyTo(0x100, buffer, 2500), 2500);
    alignas(4) uint8_t back[2500] = {};
    EXPECT_EQ(bcSramCopyFrom(back, 0x100, 1300), 1300);
    EXPECT_EQ(memcmp(back, buffer, 1300), 0);
    std::vector<LbbSimTransfer> log = lbbSimSramLog();
    ASSERT_EQ(log.size(), 6u);
    const uint32_t lengths[6] = {1024, 1024, 452, 512, 512, 276};
    const uint32_t addresses[6] = {0x100, 0x500, 0x900, 0x100, 0x300, 0x500};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(log[i].request, i < 3 ? (uint32_t)LBB_IOC_SRAM_WRITE : (uint32_t)LBB_IOC_SRAM_READ);
        EXPECT_EQ(log[i].length, lengths[i]);
        EXPECT_EQ(log[i].address, addresses[i]);
    }
    EXPECT_EQ(bcSramGetSize(), (int)LBB_SIM_DEFAULT_SRAM_SIZE);
    // The size query reports a refused request as -1, so a caller must check the sign before using
    // the result as a length.
    lbbSimFailRequest(LBB_IOC_SRAM_SIZE, 0, 1);
    EXPECT_EQ(bcSramGetSize(), -1);
}

// A transfer the driver refuses is reported, so the backup records never
// take a write that did not happen for a stored one; chunks before it moved.
TEST_F(BcSramTest, RefusedChunkFailsTheCopy)
{
    for (int i = 0; i < 4096; i++)
        buffer[i] = (uint8_t)(i * 5 + 3);
    // skip is how many requests pass before one is refused. For 2048 bytes a write has two chunks,
    // so skip 1 hits the last one; a read has four, so skip 2 hits the third.
    const struct {
        uint32_t request;
        int skip;
    } cases[] = {{LBB_IOC_SRAM_WRITE, 0}, {LBB_IOC_SRAM_WRITE, 1}, {LBB_IOC_SRAM_READ, 0}, {LBB_IOC_SRAM_READ, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skip);
        lbbSimFailRequest(c.request, c.skip, 1);
        alignas(4) uint8_t back[2048] = {};
        if (c.request == LBB_IOC_SRAM_WRITE) {
            // A partial copy also gives -1 and not the count that moved, so a caller can't tell
            // from the result how much of the range is new.
            EXPECT_EQ(bcSramCopyTo(0x1000, buffer, 2048), -1);
        } else {
            EXPECT_EQ(bcSramCopyFrom(back, 0x1000, 2048), -1);
        }
        // Disarms the request, so that a refusal not used up can't strike the next case.
        lbbSimFailRequest(c.request, 0, 0);
    }
    // A fill writes 256-byte chunks; the third is refused.
    lbbSimFailRequest(LBB_IOC_SRAM_WRITE, 2, 1);
    EXPECT_EQ(bcSramSet(0x2000, 0xAB, 1024), -1);
    lbbSimFailRequest(LBB_IOC_SRAM_WRITE, 0, 0);
    // Nothing refused: the whole size.
    EXPECT_EQ(bcSramCopyTo(0x1000, buffer, 2048), 2048);
    EXPECT_EQ(bcSramSet(0x2000, 0xAB, 1024), 1024);
}

TEST_F(BcSramTest, FillChangesExactlyItsBytes)
{
    // The background value 0x11 makes a byte written outside the fill visible. The fill covers
    // bytes 8 to 307, which go out as one chunk of 256 and one of 44.
    std::vector<uint8_t> ones(1024, 0x11);
    // Poking goes round the driver requests, so the log below holds just the two writes of the
    // fill.
    ASSERT_EQ(lbbSimSramPoke(0, ones.data(), ones.size()), 1);
    EXPECT_EQ(bcSramSet(8, 0xA5, 300), 300);
    std::vector<uint8_t> after(1024);
    lbbSimSramPeek(0, after.data(), after.size());
    for (int i = 0; i < 1024; i++)
        ASSERT_EQ(after[i], i >= 8 && i < 308 ? 0xA5 : 0x11) << "byte " << i;
    std::vector<LbbSimTransfer> log = lbbSimSramLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].length, 256u);
    EXPECT_EQ(log[1].length, 44u);
}

TEST_F(BcSramTest, WrittenBytesSurviveClosingAndOpening)
{
    for (int i = 0; i < 64; i++)
        buffer[i] = (uint8_t)(200 - i);
    // The range runs from 0x3FFC0 up to 0x40000.
    ASSERT_EQ(bcSramCopyTo(0x3FFC0, buffer, 64), 64);
    // The SDRAM test is split across the restart in the same way: its set-up runs before the
    // channel closes and its result is asked for after it opens again.
    EXPECT_EQ(bcCmdTestSdramSetup(), 12);
    // The channel is closed before the simulator is reset, and then opened anew, so the bytes must
    // outlive the library's state as well as the simulator's.
    bcLibExit();
    lbbSimReset();
    openChannel(testenv::BC_015);
    alignas(4) uint8_t back[64] = {};
    EXPECT_EQ(bcSramCopyFrom(back, 0x3FFC0, 64), 64);
    EXPECT_EQ(memcmp(back, buffer, 64), 0);
    EXPECT_EQ(bcCmdTestSdramResult(), 2);
    // Only the finished image is left in the state folder.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(state.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"lbb-sram.bin"}));
}

class BcRecordTest : public BaseboardTest, public ::testing::WithParamInterface<BcInterface> {
protected:
    void SetUp() override
    {
        BaseboardTest::SetUp();
        openChannel(GetParam());
    }
    // The window's allocations are all given back.
    void expectWindowUntouched()
    {
        // The bookkeeping is looked up in a different place for BC_100: the simulator counts the
        // blocks in use. For the other interfaces the library's own block list is read.
        if (GetParam() == testenv::BC_100) {
            EXPECT_EQ(lbbSimShmBlocksInUse(), 0u);
            return;
        }
        // Room for two entries, so a window left in pieces shows up as a count other than 1. Fully
        // merged, it is one free block from 0x1000 to 0x80000.
        BC_SHM_BLOCK_INFO b[2];
        ASSERT_EQ(bcShmGetBlocks(b, 2), 1);
        EXPECT_EQ(b[0].start, 0x1000u);
        EXPECT_EQ(b[0].size, 0x7F000u);
        EXPECT_EQ(b[0].used, 0);
    }
};

TEST_P(BcRecordTest, InformationRecordWordsAreByteReversed)
{
    uint8_t raw[240];
    for (int i = 0; i < 240; i++)
        raw[i] = (uint8_t)(i + 1);
    lbbSimSetInfoRecord(raw);
    BC_SYSINFO info;
    ASSERT_EQ(bcCmdSysInfoGet(&info), 1);
    const uint8_t* got = reinterpret_cast<const uint8_t*>(&info);
    for (int i = 0; i < 240; i++) {
        // Two runs of three 32-bit words, bytes 32 to 43 and 64 to 75, are reversed within each
        // word; the other bytes are copied as they are.
        bool swapped = (i >= 32 && i < 44) || (i >= 64 && i < 76);
        // Mirrors an index inside its word: byte 32 comes from 32 + 3 - 0 = 35, and byte 35 from
        // 32. Raw bytes 0x21 0x22 0x23 0x24 thus read as 0x21222324 on a little-endian host.
        int from = swapped ? (i & ~3) + 3 - (i & 3) : i;
        ASSERT_EQ(got[i], raw[from]) << "byte " << i;
    }
    EXPECT_EQ(info.firm1Version, 0x21222324u);
    expectWindowUntouched();
}

TEST_P(BcRecordTest, BoardPropertyRecord)
{
    std::vector<uint8_t> s(LBB_SIM_SECTOR_SIZE, 0);
    // The literal is split after \x9F because a hex escape would otherwise swallow the C and D
    // that follow. Its 32 characters fill the field with no room for a terminator.
    const char serial[] = "AB\xC3\x9F" "CD-0123456789-0123456789-ABC";
    static_assert(sizeof serial == 33);
    memcpy(s.data() + 272, serial, 32);
    memcpy(s.data() + 256, "\x00\x11\x22\x33\x44\x55", 6);
    ASSERT_EQ(lbbSimSetConfigSector(s.data(), s.size()), 1);
    uint8_t a[256] = {}, b[256] = {};
    // Eight marked bytes at offset 192 of each boot block are what the property read picks up, as
    // two little-endian words: A0 A1 A2 A3 becomes 0xA3A2A1A0.
    for (int i = 0; i < 8; i++) {
        a[192 + i] = (uint8_t)(0xA0 + i);
        b[192 + i] = (uint8_t)(0xB0 + i);
    }
    lbbSimSetBootBlock(LBB_SIM_BOOT_BLOCK_A, a);
    lbbSimSetBootBlock(LBB_SIM_BOOT_BLOCK_B, b);

    BC_BOARD_PROPERTY p;
    // A non-zero fill shows which members the read leaves alone; keep must still hold 0x77
    // afterwards.
    memset(&p, 0x77, sizeof p);
    int64_t start = testenv::SteppingClock::nowUs();
    ASSERT_EQ(bcCmdSysBaseboardPropertyRead(&p), 1);
    // The operation makes three memory reads, for the sector and the two boot blocks, and each one
    // brings a pause of 600000 microseconds.
    EXPECT_GE(testenv::SteppingClock::nowUs() - start, 3 * 600000);
    // The two bytes above 0x7F come back as zeros, and the last character, C, gives way to the
    // terminator. The explicit length of 32 keeps the comparison from stopping at the first
    // embedded zero.
    EXPECT_EQ(std::string(p.serial, 32), std::string("AB\0\0CD-0123456789-0123456789-AB\0", 32));
    EXPECT_EQ(p.serial[31], 0);
    EXPECT_EQ(memcmp(p.mac, "\x00\x11\x22\x33\x44\x55", 6), 0);
    EXPECT_EQ(p.keep[0], 0x77);
    EXPECT_EQ(p.keep[1], 0x77);
    EXPECT_EQ(p.blockA[0], 0xA3A2A1A0u);
    EXPECT_EQ(p.blockA[1], 0xA7A6A5A4u);
    EXPECT_EQ(p.blockB[0], 0xB3B2B1B0u);
    EXPECT_EQ(p.blockB[1], 0xB7B6B5B4u);
    expectWindowUntouched();
}

TEST_P(BcRecordTest, SectorWritesChangeOnlyTheirFields)
{
    std::vector<uint8_t> s(LBB_SIM_SECTOR_SIZE);
    // A varied pattern over the whole sector exposes a stray change at any offset, which a zeroed
    // sector could hide.
    for (size_t i = 0; i < s.size(); i++)
        s[i] = (uint8_t)(i * 13 + 5);
    ASSERT_EQ(lbbSimSetConfigSector(s.data(), s.size()), 1);

    const uint8_t mac[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(bcCmdSysMacWrite(mac), 1);
    // expect collects the edits one after another, so each later comparison also proves that the
    // fields written earlier were kept.
    std::vector<uint8_t> expect = s;
    memcpy(expect.data() + 256, mac, 6);
    EXPECT_EQ(sector(), expect);

    EXPECT_EQ(bcCmdSysProductSerialWrite("SERIAL-0123456789-0123456789-0123456789"), 1);
    // A long serial is cut to 31 characters and a zero, here ending in "-01".
    memcpy(expect.data() + 272, "SERIAL-0123456789-0123456789-01\0", 32);
    EXPECT_EQ(sector(), expect);
    EXPECT_EQ(bcCmdSysProductSerialWrite("S1"), 1);
    // The rest of the field is cleared for a short serial, or the tail of the longer one would
    // remain behind "S1".
    memset(expect.data() + 272, 0, 32);
    memcpy(expect.data() + 272, "S1", 2);
    EXPECT_EQ(sector(), expect);

    BC_NETWORK_PROPERTY net = {0x11223344, {192, 168, 10, 7}, {255, 255, 255, 0}, {5, 6, 7}};
    EXPECT_EQ(bcCmdSysNetworkPropertyWrite(&net), 1);
    const char line[] = "motfcc(0,0)host:/boot/lbb/image h=192.168.0.1 e=192.168.10.7:ffffff00"
                        " u=xcdpwxf pw=xcdpwxf tn=ads827x";
    // The line owns the first 256 bytes; clearing them first removes the old text and supplies the
    // terminator that sizeof line - 1 leaves out.
    memset(expect.data(), 0, 256);
    memcpy(expect.data(), line, sizeof line - 1);
    memcpy(expect.data() + 304, &net.word, 4);
    memcpy(expect.data() + 320, net.address, 20);
    EXPECT_EQ(sector(), expect);

    std::vector<LbbSimTransfer> flash = lbbSimFlashLog();
    // One flash write for the MAC, two for the serials and one for the network. Each rewrites the
    // full 0x10000 bytes, which is why an operation must have read the sector before it changes a
    // field.
    ASSERT_EQ(flash.size(), 4u);
    for (const LbbSimTransfer& f : flash) {
        EXPECT_EQ(f.address, 0x3F0000u);
        EXPECT_EQ(f.length, 0x10000u);
    }
    BC_NETWORK_PROPERTY back;
    EXPECT_EQ(bcCmdSysNetworkPropertyRead(&back), 1);
    EXPECT_EQ(memcmp(&back, &net, sizeof net), 0);
    expectWindowUntouched();
}

TEST_P(BcRecordTest, BootLineLoginIsASetting)
{
    bcSetBootLogin("operator", "s3cret");
    bcSetBootHost("10.0.0.2", "/srv/img");
    BC_NETWORK_PROPERTY net = {0, {10, 0, 0, 9}, {255, 0, 0, 0}, {}};
    EXPECT_EQ(bcCmdSysNetworkPropertyWrite(&net), 1);
    // Null arguments drop the login and host set above. The sector already holds the finished
    // line, so the check below isn't affected.
    bcSetBootLogin(nullptr, nullptr);
    bcSetBootHost(nullptr, nullptr);
    std::vector<uint8_t> s = sector();
    EXPECT_STREQ(reinterpret_cast<const char*>(s.data()),
                 "motfcc(0,0)host:/srv/img h=10.0.0.2 e=10.0.0.9:ff000000 u=operator pw=s3cret tn=ads827x");
    // A login too long for the line is cut at 255 characters.
    std::string longName(63, 'u');
    // With four settings of 63 characters the line would come to 309 characters, beyond the 256
    // bytes it has in the sector.
    bcSetBootLogin(longName.c_str(), (std::string(63, 'p')).c_str());
    bcSetBootHost(std::string(63, 'h').c_str(), std::string(63, 'i').c_str());
    EXPECT_EQ(bcCmdSysNetworkPropertyWrite(&net), 1);
    bcSetBootLogin(nullptr, nullptr);
    bcSetBootHost(nullptr, nullptr);
    s = sector();
    EXPECT_EQ(strnlen(reinterpret_cast<const char*>(s.data()), 256), 255u);
    EXPECT_EQ(s[255], 0);
    expectWindowUntouched();
}

// A failure on the way of every composite operation: the block comes back,
// nothing is written to flash when the sector was not read.
TEST_P(BcRecordTest, EveryPathGivesTheBlockBack)
{
    struct Failure {
        const char* name;
        std::function<void()> arm;
    };
    // The old interface posts through a request of its own, so a refusal has to be armed on the
    // code that the running parameter uses.
    const uint32_t postRequest = GetParam() == testenv::BC_OLD ? (uint32_t)LBB_IOC_OLD_POST : (uint32_t)LBB_IOC_POST;
    Failure failures[] = {
        {"memory read refused by the board", [] { lbbSimSetAnswerStatus(0xF60, -3); }},
        {"information refused by the board", [] { lbbSimSetAnswerStatus(0x120, -1); }},
        {"second memory read refused", [=] { lbbSimFailRequest(postRequest, 1, -1); }},
        {"third memory read refused", [=] { lbbSimFailRequest(postRequest, 2, -1); }},
        {"post refused", [=] { lbbSimFailRequest(postRequest, 0, -1); }},
        {"window read refused", [] { lbbSimFailRequest(LBB_SIM_READ, 0, -1); }},
        {"flash write refused", [] { lbbSimSetAnswerStatus(0x180, -1); }},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        // Taken before the failure is armed; it serves both as the reference and as the content
        // put back for the next failure.
        std::vector<uint8_t> before = sector();
        f.arm();
        BC_SYSINFO info;
        BC_BOARD_PROPERTY prop;
        BC_NETWORK_PROPERTY net = {1, {1, 2, 3, 4}, {255, 255, 0, 0}, {}};
        const uint8_t mac[6] = {9, 9, 9, 9, 9, 9};
        // Which calls succeed depends on the armed failure, so most results are ignored and what
        // must hold in each case is checked below.
        bcCmdSysInfoGet(&info);
        bcCmdSysBaseboardPropertyRead(&prop);
        int macWritten = bcCmdSysMacWrite(mac);
        bcCmdSysProductSerialWrite("X");
        bcCmdSysNetworkPropertyWrite(&net);
        int netRead = bcCmdSysNetworkPropertyRead(&net);
        // A failed read clears the structure, so the values net held before the call can't be
        // mistaken for an answer.
        if (!netRead) {
            BC_NETWORK_PROPERTY zero = {};
            EXPECT_EQ(memcmp(&net, &zero, sizeof net), 0);
        }
        // Compared after the serial and network writes too, so where the MAC write failed, those
        // two must have left the sector alone as well.
        if (!macWritten) {
            EXPECT_EQ(sector(), before);
        }
        // An ASSERT in a helper returns from the helper alone; this wrapper stops the test itself.
        ASSERT_NO_FATAL_FAILURE(expectWindowUntouched());
        // The reset clears the armed failure, and restoring the sector gives each failure the same
        // starting content.
        lbbSimReset();
        ASSERT_EQ(lbbSimSetConfigSector(before.data(), before.size()), 1);
    }
}

TEST_P(BcRecordTest, UnreadSectorIsNeverWrittenBack)
{
    lbbSimSetAnswerStatus(0xF60, -3);
    std::vector<uint8_t> before = sector();
    const uint8_t mac[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(bcCmdSysMacWrite(mac), 0);
    // These two return 1 although the flash log stays empty, while the MAC write returns 0. Their
    // result doesn't tell whether the sector was stored.
    EXPECT_EQ(bcCmdSysProductSerialWrite("S"), 1);
    BC_NETWORK_PROPERTY net = {7, {1, 1, 1, 1}, {255, 0, 0, 0}, {}};
    EXPECT_EQ(bcCmdSysNetworkPropertyWrite(&net), 1);
    EXPECT_EQ(bcCmdSysNetworkPropertyRead(&net), 0);
    BC_BOARD_PROPERTY prop;
    EXPECT_EQ(bcCmdSysBaseboardPropertyRead(&prop), 0);
    EXPECT_TRUE(lbbSimFlashLog().empty());
    EXPECT_EQ(sector(), before);
    expectWindowUntouched();
}

TEST_P(BcRecordTest, NoWindowLeftMeansNoOperation)
{
    // Takes all but 0x10 bytes of the window, too little for the block each operation needs. They
    // must then give up before posting, which the empty command log proves.
    uint32_t big = bcShmAlloc(0x7F000 - 0x10);
    ASSERT_NE(big, 0u);
    BC_SYSINFO info;
    const uint8_t mac[6] = {};
    BC_NETWORK_PROPERTY net = {};
    EXPECT_EQ(bcCmdSysInfoGet(&info), 0);
    EXPECT_EQ(bcCmdSysMacWrite(mac), 0);
    EXPECT_EQ(bcCmdSysProductSerialWrite("S"), 0);
    EXPECT_EQ(bcCmdSysNetworkPropertyWrite(&net), 0);
    EXPECT_EQ(bcCmdSysNetworkPropertyRead(&net), 0);
    EXPECT_TRUE(lbbSimCommandLog().empty());
    bcShmFree(big);
}

TEST_P(BcRecordTest, MemoryReadChecksAlignmentAndPauses)
{
    // One bad argument in each call: window offset 0x2002, an odd board address, and a length of
    // 255.
    EXPECT_EQ(bcCmdMemReadReq(0x2002, BC_BOOT_BLOCK_A, 256), -1);
    EXPECT_EQ(bcCmdMemReadReq(0x2000, BC_BOOT_BLOCK_A + 1, 256), -1);
    EXPECT_EQ(bcCmdMemReadReq(0x2000, BC_BOOT_BLOCK_A, 255), -1);
    EXPECT_TRUE(lbbSimCommandLog().empty());
    int64_t start = testenv::SteppingClock::nowUs();
    int handle = bcCmdMemReadReq(0x2000, BC_BOOT_BLOCK_B, 256);
    ASSERT_GE(handle, 0);
    int result;
    // 0 means not answered yet, so the loop ends on success as well as on a negative error.
    while ((result = bcCmdMemReadRet(handle)) == 0) {
    }
    EXPECT_GT(result, 0);
    EXPECT_GE(testenv::SteppingClock::nowUs() - start, 600000);
    std::vector<uint32_t> cmd = lbbSimCommandLog().back();
    // The top byte is masked off because the old interface keeps its slot number and a flag there.
    EXPECT_EQ(cmd[0] & 0xFFFFFF, 0xF60u);
    // The window offset is sent as a board address: 0x2000 + 0x00F00000.
    EXPECT_EQ(cmd[1], 0x00F02000u);
    EXPECT_EQ(cmd[2], 0xFFF10000u);
    EXPECT_EQ(cmd[3], 256u);
    EXPECT_EQ(bcShmReadb(0x2000), -1);  // the default block B starts with 0xFF
}

TEST_P(BcRecordTest, CombinedEepromAndFlashOperations)
{
    EXPECT_EQ(bcCmdMemEepromWrite(1, 2, 3), 1);
    EXPECT_EQ(bcCmdMemEepromRead(1, 2, 3), 1);
    // A negative status from the board becomes a plain 0 in the combined call.
    lbbSimSetAnswerStatus(0x370, -4);
    EXPECT_EQ(bcCmdMemEepromRead(1, 2, 3), 0);
    EXPECT_EQ(bcCmdSysFlashWrite(0x100000, 0x2000, 16, 0), -1);  // outside the sector
    EXPECT_EQ(bcCmdSysFlashWrite(0x3F0000, 0x2000, 16, 0), 1);
    // The pair is laid between the third and fourth arguments, giving seven argument words.
    // Without a pair, two zeros hold its place.
    const uint32_t pair[2] = {0x55, 0x66};
    int handle = bcCmdLogGetLogReq(1, 2, 3, pair, 4, 5);
    ASSERT_GE(handle, 0);
    std::vector<uint32_t> cmd = lbbSimCommandLog().back();
    EXPECT_EQ(std::vector<uint32_t>(cmd.begin() + 1, cmd.end()), (std::vector<uint32_t>{1, 2, 3, 0x55, 0x66, 4, 5}));
    uint32_t out1 = 9, out2 = 9;
    EXPECT_EQ(bcCmdLogGetLogRet(handle, &out1, &out2), 1);
    EXPECT_GE(bcCmdLogGetLogNumReq(1, 2, 3, nullptr), 0);
    cmd = lbbSimCommandLog().back();
    EXPECT_EQ(std::vector<uint32_t>(cmd.begin() + 1, cmd.end()), (std::vector<uint32_t>{1, 2, 3, 0, 0, 0, 0}));
}

// Runs each record test once for each interface, with the interface's name in the test name.
INSTANTIATE_TEST_SUITE_P(Interfaces, BcRecordTest,
                         ::testing::Values(testenv::BC_OLD, testenv::BC_015, testenv::BC_100),
                         [](const ::testing::TestParamInfo<BcInterface>& i) { return testenv::bcInterfaceName(i.param); });

}  // namespace
