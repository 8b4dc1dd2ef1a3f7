/*
 * Exercises the EEPROM module against a simulated I2C adapter, checking return codes, error text
 * and the exact transfers that reach the bus. A test usually opens the device, clears the transfer
 * log, makes one call, then compares the log or the whole memory image with what it expects. The
 * module keeps its state in the global amEepromContext, so settings changed through
 * amEepromSetWorkaround stay in force for later calls in the same test. Time is read from a
 * stepping clock, which lets the busy-wait limits be checked as numbers. Simulator faults are
 * switched on just before the call they should hit.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "cabinet/platform/am_eeprom.h"
#include "tests/common/platform_fixture.h"

namespace {

using testenv::captureStderr;
using Bytes = std::vector<uint8_t>;

class AmEepromTest : public testenv::PlatformTest {
protected:
    // Steps by 7 modulo 256, so no value repeats within 256 bytes and a shifted or swapped byte
    // shows up in a comparison. pattern(3, 1) gives 1, 8, 15.
    static Bytes pattern(size_t n, uint8_t seed)
    {
        Bytes b(n);
        for (size_t i = 0; i < n; i++)
            b[i] = (uint8_t)(seed + i * 7);
        return b;
    }
};

TEST_F(AmEepromTest, OpeningSelectsTheDeviceAndFollowsTheBlockReadBit)
{
    openEeprom();
    EXPECT_EQ(amEepromContext.opened, 1);
    EXPECT_GT(amEepromContext.fd, 0);
    EXPECT_EQ(amEepromContext.flushBeforeRead, 1);
    EXPECT_EQ(amEepromContext.writePause, 0u);
    EXPECT_NE(amEepromContext.pageWrite, 0);
    amEepromExit();
    EXPECT_EQ(vhI2cSimIsOpen(), 0);
    EXPECT_EQ(amEepromContext.fd, 0);

    // The adapter now lacks just the block read bit. The opening still succeeds but leaves
    // pageWrite at 0, so the three bytes below must go out as word writes.
    vhI2cSimSetFunctions(0x0EFF0001 & ~VH_I2C_FUNC_SMBUS_READ_I2C_BLOCK);
    openEeprom();
    EXPECT_EQ(amEepromContext.pageWrite, 0);
    Bytes data = pattern(3, 1);
    ASSERT_EQ(amEepromWrite(data.data(), 0x40, 3), 0);
    for (const VhI2cTransfer& t : acknowledged())
        EXPECT_EQ(t.kind, (uint32_t)VH_I2C_SMBUS_WORD_DATA);
}

TEST_F(AmEepromTest, OpeningFailsWithoutEachNeededFunction)
{
    const uint32_t needed[] = {0x00020000, 0x00100000, 0x00400000, 0x08000000};
    for (uint32_t bit : needed) {
        SCOPED_TRACE(bit);
        // Each pass takes one bit away from the full set, so a check that ignored that bit would
        // let the opening succeed here.
        vhI2cSimSetFunctions(0x0EFF0001 & ~bit);
        amEepromDebugLevel = 1;
        std::string err = captureStderr([] { EXPECT_EQ(amEepromInit(), -2); });
        // This failure prints nothing even at debug level 1, unlike the ioctl and open failures in
        // the next test.
        EXPECT_EQ(err, "");
        EXPECT_EQ(vhI2cSimIsOpen(), 0);
        // A failed opening leaves fd at -1, whereas amEepromExit leaves it at 0.
        EXPECT_EQ(amEepromContext.fd, -1);
    }
}

TEST_F(AmEepromTest, OpeningFailuresAndTheirMessages)
{
    amEepromDebugLevel = 1;
    vhI2cSimFailFunctionQuery(1);
    EXPECT_EQ(captureStderr([] { EXPECT_EQ(amEepromInit(), -2); }), "amEepromInit: ioctl(func) failed.\n");
    // Cleared first, so that the next failure can come only from the select.
    vhI2cSimFailFunctionQuery(0);
    vhI2cSimFailSelect(1);
    EXPECT_EQ(captureStderr([] { EXPECT_EQ(amEepromInit(), -2); }), "amEepromInit: ioctl(port) failed.\n");
    EXPECT_EQ(vhI2cSimIsOpen(), 0);
    vhI2cSimFailSelect(0);
    // The stand-in's adapter opens once; a second opening fails like a
    // missing adapter.
    int fd = vhI2cOpen(VH_I2C_ADAPTER_PATH, 2);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(captureStderr([] { EXPECT_EQ(amEepromInit(), -1); }), "amEepromInit: open failed.\n");
    vhI2cClose(fd);
    amEepromDebugLevel = 0;
    // The result -2 rather than -1 shows that the adapter could be opened again after vhI2cClose
    // and that the select failed. At level 0 the same failure is silent.
    vhI2cSimFailSelect(1);
    EXPECT_EQ(captureStderr([] { EXPECT_EQ(amEepromInit(), -2); }), "");
}

TEST_F(AmEepromTest, ReadSetsTheAddressThenReceivesBytesWithAFlushEach)
{
    Bytes stored = pattern(3, 0x30);
    ASSERT_EQ(vhI2cSimPoke(0x1234, stored.data(), 3), 1);
    openEeprom();
    vhI2cSimClearLog();
    Bytes got(3);
    ASSERT_EQ(amEepromRead(0x1234, got.data(), 3), 0);
    EXPECT_EQ(got, stored);
    auto log = acknowledged();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].read, 0);
    EXPECT_EQ(log[0].kind, (uint32_t)VH_I2C_SMBUS_BYTE_DATA);
    // The address travels in two halves: 0x1234 puts 0x12 in the command byte and 0x34 in the data
    // byte.
    EXPECT_EQ(log[0].command, 0x12);
    EXPECT_EQ(log[0].data, Bytes{0x34});
    for (int i = 1; i < 4; i++) {
        EXPECT_EQ(log[i].read, 1);
        EXPECT_EQ(log[i].kind, (uint32_t)VH_I2C_SMBUS_BYTE);
        EXPECT_EQ(log[i].data, Bytes{stored[i - 1]});
    }
    // One flush for each of the three received bytes; the address set adds none.
    EXPECT_EQ(vhI2cSimFlushCount(), 3u);

    // With the workaround off, a second read of the same length leaves the count at 3.
    amEepromSetWorkaround("enableflush", 0);
    ASSERT_EQ(amEepromRead(0x1234, got.data(), 3), 0);
    EXPECT_EQ(vhI2cSimFlushCount(), 3u);
}

TEST_F(AmEepromTest, ByteWriteIsAWordDataWriteOfDataAndLowAddress)
{
    openEeprom();
    amEepromSetWorkaround("enablepagewrite", 0);
    vhI2cSimClearLog();
    const uint8_t data[2] = {0xA5, 0x5A};
    // The two bytes straddle a 256-byte boundary. The high address must be worked out again for
    // each byte: 0x01FF sends command 0x01, then 0x0200 sends command 0x02.
    ASSERT_EQ(amEepromWrite(data, 0x01FF, 2), 0);
    auto log = acknowledged();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].kind, (uint32_t)VH_I2C_SMBUS_WORD_DATA);
    EXPECT_EQ(log[0].command, 0x01);
    EXPECT_EQ(log[0].data, (Bytes{0xFF, 0xA5}));  // the word 0xA5FF, low byte first
    EXPECT_EQ(log[1].command, 0x02);
    EXPECT_EQ(log[1].data, (Bytes{0x00, 0x5A}));
    uint8_t back[2];
    ASSERT_EQ(vhI2cSimPeek(0x01FF, back, 2), 1);
    EXPECT_EQ(memcmp(back, data, 2), 0);
}

TEST_F(AmEepromTest, PageWriteSplitsAtPageBoundaries)
{
    openEeprom();
    Bytes before = eepromImage();
    vhI2cSimClearLog();
    Bytes data = pattern(40, 3);
    // Pages are 16 bytes. From 0x0105 there are 11 bytes to the page end at 0x0110, then a full
    // 16, then the remaining 13, which makes 40.
    ASSERT_EQ(amEepromWrite(data.data(), 0x0105, 40), 0);
    auto log = acknowledged();
    ASSERT_EQ(log.size(), 3u);
    const uint8_t lows[3] = {0x05, 0x10, 0x20};
    const size_t sizes[3] = {11, 16, 13};
    size_t at = 0;
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log[i].kind, (uint32_t)VH_I2C_SMBUS_I2C_BLOCK_DATA);
        EXPECT_EQ(log[i].command, 0x01);
        ASSERT_EQ(log[i].data.size(), sizes[i] + 1);  // block length n + 1
        EXPECT_EQ(log[i].data[0], lows[i]);
        EXPECT_EQ(Bytes(log[i].data.begin() + 1, log[i].data.end()), Bytes(data.begin() + at, data.begin() + at + sizes[i]));
        at += sizes[i];
    }
    Bytes after = eepromImage();
    // Patching the earlier image and comparing all of it also catches bytes written outside the
    // requested range.
    std::copy(data.begin(), data.end(), before.begin() + 0x105);
    EXPECT_EQ(after, before);
}

TEST_F(AmEepromTest, PageWriteAcrossItsPageIsRefused)
{
    openEeprom();
    Bytes before = eepromImage();
    vhI2cSimClearLog();
    const uint8_t data[17] = {};
    // The device would wrap inside the page and overwrite its first bytes.
    EXPECT_EQ(amEepromM24CxxWritePage(amEepromContext.fd, 0x010E, 4, data), -5);
    EXPECT_EQ(amEepromM24CxxWritePage(amEepromContext.fd, 0x0100, 17, data), -5);
    EXPECT_EQ(amEepromM24CxxWritePage(amEepromContext.fd, 0x0100, 0, data), 0);
    // The empty log proves that both refusals and the zero count were decided before anything went
    // to the bus.
    EXPECT_TRUE(vhI2cSimLog().empty());
    EXPECT_EQ(amEepromM24CxxWritePage(amEepromContext.fd, 0x0100, 16, data), 0);
    EXPECT_EQ(acknowledged().size(), 1u);
    // The data is all zeros, so a successful full page shows as sixteen zero bytes in the image.
    std::fill(before.begin() + 0x100, before.begin() + 0x110, 0);
    EXPECT_EQ(eepromImage(), before);
}

TEST_F(AmEepromTest, ZeroCountAndMissingBuffer)
{
    openEeprom();
    vhI2cSimClearLog();
    uint8_t b;
    EXPECT_EQ(amEepromRead(0x10, &b, 0), 0);
    EXPECT_TRUE(vhI2cSimLog().empty());
    // A missing buffer gives -1 at either debug level; only the message depends on the level.
    EXPECT_EQ(captureStderr([] { EXPECT_EQ(amEepromRead(0x10, nullptr, 4), -1); }), "");
    amEepromDebugLevel = 1;
    EXPECT_EQ(captureStderr([] { EXPECT_EQ(amEepromRead(0x10, nullptr, 4), -1); }), "amEepromRead: argument error.\n");
    EXPECT_EQ(captureStderr([] { EXPECT_EQ(amEepromWrite(nullptr, 0x10, 4), -1); }), "amEepromWrite: argument error.\n");
    EXPECT_TRUE(vhI2cSimLog().empty());
}

TEST_F(AmEepromTest, CopyMovesChunksOf256)
{
    Bytes source = pattern(600, 9);
    ASSERT_EQ(vhI2cSimPoke(0x0400, source.data(), source.size()), 1);
    openEeprom();
    Bytes before = eepromImage();
    vhI2cSimClearLog();
    ASSERT_EQ(amEepromCopy(0x0400, 0x1000, 600), 0);
    // Each chunk: one address set at the source, its byte reads, then its
    // page writes.
    std::vector<size_t> reads;
    std::vector<uint32_t> seeks;
    for (const VhI2cTransfer& t : acknowledged()) {
        // An address set is the one write of this kind in a copy. It opens a new chunk entry, and
        // the reads that follow are counted into it. Page writes match neither branch.
        if (!t.read && t.kind == VH_I2C_SMBUS_BYTE_DATA) {
            seeks.push_back((uint32_t)t.command << 8 | t.data[0]);
            reads.push_back(0);
        } else if (t.read) {
            // Calling back() on an empty vector is undefined, so a read that came before any
            // address set must stop the test here.
            ASSERT_FALSE(reads.empty());
            reads.back()++;
        }
    }
    EXPECT_EQ(seeks, (std::vector<uint32_t>{0x0400, 0x0500, 0x0600}));
    // 600 bytes split as 256 + 256 + 88, the last chunk being the remainder.
    EXPECT_EQ(reads, (std::vector<size_t>{256, 256, 88}));
    std::copy(source.begin(), source.end(), before.begin() + 0x1000);
    EXPECT_EQ(eepromImage(), before);
}

TEST_F(AmEepromTest, BusyDeviceIsWaitedOutWithinTheWindow)
{
    openEeprom();
    // The device refuses six transfers after each page. The 32 bytes fill two pages, and the read
    // that follows must also cope with a device that may still be busy.
    vhI2cSimSetWriteCycle(6);
    Bytes data = pattern(32, 1);
    ASSERT_EQ(amEepromWrite(data.data(), 0x0200, 32), 0);
    Bytes got(32);
    ASSERT_EQ(amEepromRead(0x0200, got.data(), 32), 0);
    EXPECT_EQ(got, data);
    size_t refused = 0;
    for (const VhI2cTransfer& t : vhI2cSimLog())
        refused += !t.ok;
    EXPECT_EQ(refused, 12u);  // six after each page
}

TEST_F(AmEepromTest, DeviceThatNeverAnswersEndsAfterTheWindow)
{
    struct Case {
        bool pageWrite;
        const char* message;
    };
    const Case cases[] = {
        {true, "amEepromM24CxxWritePage: write error. (adr=0123)\n"
               "amEepromM24CxxWritePages: write error. (adr=0123)\n"},
        {false, "amEepromM24CxxWriteByte: write error. (adr=0123)\n"
                "amEepromM24CxxWriteBytes: write error. (adr=0123)\n"},
    };
    openEeprom();
    vhI2cSimSetWriteCycle(-1);
    amEepromDebugLevel = 1;
    for (const Case& c : cases) {
        amEepromSetWorkaround("enablepagewrite", c.pageWrite);
        uint8_t b[4] = {1, 2, 3, 4};
        int64_t start = testenv::SteppingClock::nowUs();
        EXPECT_EQ(captureStderr([&] { EXPECT_EQ(amEepromWrite(b, 0x0123, 4), -5); }), c.message);
        // The limits are in microseconds. Giving up takes at least 10000, and staying under 20000
        // shows that a byte write stops at its first failed byte: waiting out all four would take
        // 40000.
        EXPECT_GE(testenv::SteppingClock::nowUs() - start, 10000);
        EXPECT_LT(testenv::SteppingClock::nowUs() - start, 20000);
    }
    uint8_t b[4];
    // The read fails while setting the address, so it returns -3 and no byte is received.
    EXPECT_EQ(captureStderr([&] { EXPECT_EQ(amEepromRead(0x0123, b, 4), -3); }),
              "amEepromM24CxxSetCurrentAddress: error. (adr=0123)\n"
              "amEepromRead: seek error. (adr=0123)\n");
    // Closed, every transfer fails the same way.
    amEepromExit();
    // Lets the device answer again, so the failures below come from the closed handle and not from
    // a busy device.
    vhI2cSimSetWriteCycle(1);
    amEepromDebugLevel = 0;
    EXPECT_EQ(amEepromRead(0x0123, b, 4), -3);
    EXPECT_EQ(amEepromWrite(b, 0x0123, 4), -5);
}

TEST_F(AmEepromTest, FailedTransfersLeaveEarlierBytesDone)
{
    openEeprom();
    Bytes before = eepromImage();
    Bytes data = pattern(40, 0x51);
    // Page writes: the third page is never acknowledged.
    vhI2cSimStopAfterWrites(2);
    EXPECT_EQ(amEepromWrite(data.data(), 0x0105, 40), -5);
    vhI2cSimStopAfterWrites(-1);
    Bytes expect = before;
    // Two pages got through, 11 + 16 = 27 bytes. A failed write is not rolled back.
    std::copy(data.begin(), data.begin() + 27, expect.begin() + 0x105);
    EXPECT_EQ(eepromImage(), expect);
    // Byte writes: the sixth byte fails.
    amEepromSetWorkaround("enablepagewrite", 0);
    Bytes other = pattern(10, 0xC0);
    vhI2cSimStopAfterWrites(5);
    EXPECT_EQ(amEepromWrite(other.data(), 0x0300, 10), -5);
    vhI2cSimStopAfterWrites(-1);
    std::copy(other.begin(), other.begin() + 5, expect.begin() + 0x300);
    EXPECT_EQ(eepromImage(), expect);
    // A read whose third byte fails keeps the first two.
    vhI2cSimSetWriteCycle(0);
    Bytes got(6, 0xEE);
    // Three transfers pass first, the address set and two bytes. The failure therefore falls on
    // the byte at 0x0105 + 2 = 0x0107, the address in the second message.
    vhI2cSimFailTransfers(3, -1);
    amEepromDebugLevel = 1;
    EXPECT_EQ(captureStderr([&] { EXPECT_EQ(amEepromRead(0x0105, got.data(), 6), -4); }),
              "amEepromM24CxxReadCurrentAddress: read error 2. (adr=??\?)\n"
              "amEepromRead: read error. (adr=0107)\n");
    // The 0xEE fill shows that the buffer is untouched from the failed byte on.
    EXPECT_EQ(got, (Bytes{data[0], data[1], 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST_F(AmEepromTest, WorkaroundSettings)
{
    openEeprom();
    AM_EEPROM_CONTEXT before = amEepromContext;
    EXPECT_EQ(captureStderr([] { amEepromSetWorkaround("sleep", 7); }),
              "amEepromSetWorkaround: Invalid workaround keyword, sleep.\n");
    // Comparing the whole context shows that an unknown keyword alters no setting.
    EXPECT_EQ(memcmp(&before, &amEepromContext, sizeof before), 0);

    amEepromSetWorkaround("i2csleep", 5000);
    EXPECT_EQ(amEepromContext.writePause, 5000u);
    uint8_t b[20] = {};
    int64_t start = testenv::SteppingClock::nowUs();
    // From 0x0008 the first page takes 8 bytes and the second 12, so two pauses of 5000 make up
    // the 10000 checked below.
    ASSERT_EQ(amEepromWrite(b, 0x0008, 20), 0);  // two pages, a pause after each
    EXPECT_GE(testenv::SteppingClock::nowUs() - start, 10000);
}

TEST_F(AmEepromTest, SmbusWrappersFrameTheirTransfers)
{
    openEeprom();
    vhI2cSimSetWriteCycle(0);  // the wrappers make one attempt each
    int fd = amEepromContext.fd;
    Bytes stored = pattern(40, 0x20);
    ASSERT_EQ(vhI2cSimPoke(0x0700, stored.data(), stored.size()), 1);
    vhI2cSimClearLog();
    const uint8_t three[3] = {7, 8, 9};
    EXPECT_EQ(amEepromWriteBlockData(fd, 0x11, 3, three), 0);
    EXPECT_EQ(amEepromWriteByte(fd, 0x42), 0);
    auto log = acknowledged();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].kind, (uint32_t)VH_I2C_SMBUS_BLOCK_DATA);
    EXPECT_EQ(log[0].command, 0x11);
    // The block form puts its count in front of the data, here 3 before 7, 8, 9.
    EXPECT_EQ(log[0].data, (Bytes{3, 7, 8, 9}));
    EXPECT_EQ(log[1].kind, (uint32_t)VH_I2C_SMBUS_BYTE);
    EXPECT_EQ(log[1].command, 0);

    // Reads run on from the address counter.
    ASSERT_EQ(amEepromM24CxxSetCurrentAddress(fd, 0x0700), 0);
    uint16_t word = 0;
    EXPECT_EQ(amEepromReadWordData(fd, 0x07, &word), 0);
    // The word arrives low byte first: 0x20 then 0x27 gives 0x2720. It uses up two bytes, so the
    // byte read returns stored[2] and the block starts at stored[3].
    EXPECT_EQ(word, (uint16_t)(stored[0] | stored[1] << 8));
    uint8_t byte = 0;
    EXPECT_EQ(amEepromReadByteData(fd, 0x07, &byte), 0);
    EXPECT_EQ(byte, stored[2]);
    uint8_t block[32];
    EXPECT_EQ(amEepromReadI2cBlock(fd, 0x07, block), 32);
    EXPECT_EQ(Bytes(block, block + 32), Bytes(stored.begin() + 3, stored.begin() + 35));
    // This call sets its own address, so it goes back to 0x0701 although the counter had moved on
    // past the block.
    EXPECT_EQ(amEepromM24CxxReadRandomAddress(fd, 0x0701, &byte), 0);
    EXPECT_EQ(byte, stored[1]);

    // Fails just the next transfer. The -6 followed by a success shows that the wrapper does not
    // retry by itself.
    vhI2cSimFailTransfers(0, 1);
    EXPECT_EQ(amEepromReadByte(fd, &byte), -6);
    EXPECT_EQ(amEepromReadByte(fd, &byte), 0);
}

}  // namespace
