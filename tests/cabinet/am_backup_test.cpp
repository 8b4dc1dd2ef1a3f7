/*
 * Drives the backup module against a simulated EEPROM and a simulated backup memory, and compares
 * its answers with the bytes those devices hold. The fixture opens both devices before
 * amBackupInit; its helpers then build record images and look at or damage stored records directly
 * in the simulators. A table of copy states is run over both devices to pin down how a duplicated
 * read chooses and repairs a copy. The single tests cover device faults, ranges, ids and messages,
 * and the last two check the CRC routines without any device.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cabinet/platform/am_backup.h"
#include "tests/common/platform_fixture.h"

namespace {

using testenv::captureStderr;
using Bytes = std::vector<uint8_t>;

enum Device { EEPROM, SRAM };

const char* deviceName(Device d) { return d == EEPROM ? "Eeprom" : "Sram"; }

// The backup module over both devices, open and with the CRC table built.
class AmBackupTest : public testenv::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        openEeprom();
        openBaseboard();
        ASSERT_EQ(amBackupInit(), 0);
    }
    // Reads the stored bytes from the simulator instead of through the module, so the header is
    // seen as it lies on the device and no validity check can hide a damaged record.
    static Bytes raw(const AM_BACKUP_RECORD& r)
    {
        Bytes b(r.size);
        if (r.device == &amBackupDevInfo_MbEeprom)
            EXPECT_EQ(vhI2cSimPeek(r.start, b.data(), b.size()), 1);
        else
            EXPECT_EQ(lbbSimSramPeek(r.start, b.data(), b.size()), 1);
        return b;
    }
    // The offset counts from the start of the record, not of the device. A failed assertion here
    // leaves this helper but does not end the calling test.
    static void poke(const AM_BACKUP_RECORD& r, uint32_t offset, const Bytes& b)
    {
        if (r.device == &amBackupDevInfo_MbEeprom)
            ASSERT_EQ(vhI2cSimPoke(r.start + offset, b.data(), b.size()), 1);
        else
            ASSERT_EQ(lbbSimSramPoke(r.start + offset, b.data(), b.size()), 1);
    }
    // Different seeds give images that differ in every byte: seed 1 starts at 31 and seed 2 at 62.
    // The module overwrites the header part when it writes the record, so tests compare from byte
    // 12, after the 4-byte CRC and the 8-byte id.
    static Bytes image(uint32_t size, uint8_t seed)
    {
        Bytes b(size);
        for (uint32_t i = 0; i < size; i++)
            b[i] = (uint8_t)(seed * 31 + i);
        return b;
    }
    // Bytes after the header.
    static Bytes payload(const Bytes& b) { return Bytes(b.begin() + 12, b.end()); }
};

struct Pair {
    AM_BACKUP_RECORD r[2];
};

// Both records carry a CRC and an id. The EEPROM copies start at 0x1000 and 0x1100, so their high
// address bytes, 0x10 and 0x11, tell in the transfer log which copy was addressed. The
// backup-memory addresses and the size of 40 are multiples of 4, which that device requires.
Pair makePair(Device d)
{
    if (d == EEPROM)
        return {{{&amBackupDevInfo_MbEeprom, 0x1000, 40, 1, 1, "SETTING"},
                 {&amBackupDevInfo_MbEeprom, 0x1100, 40, 1, 1, "SETTING"}}};
    return {{{&amBackupDevInfo_BbBuSram, 0x8000, 40, 1, 1, "SETTING"},
             {&amBackupDevInfo_BbBuSram, 0x8100, 40, 1, 1, "SETTING"}}};
}

// OTHER_ID is a copy with a correct CRC under a different id, so the id check alone rejects it;
// BAD_CRC keeps the right id over a damaged payload.
enum CopyState { GOOD, BAD_CRC, OTHER_ID };

struct DupCase {
    const char* name;
    CopyState primary;
    CopyState duplicate;
    bool idStops;    // amBackupRecordReadDup_
    int result;
    int content;     // 0 the primary's, 1 the duplicate's, -1 not checked
    bool repaired;   // the primary was rewritten from the duplicate
};

// A bad CRC gives -14 and a foreign id -15. A bad primary CRC leads to the duplicate in both read
// variants, while a foreign id in the primary ends the strict variant at once. If the duplicate
// fails too, its own code is the result: a bad CRC followed by a foreign id gives -15.
const DupCase kDupCases[] = {
    {"BothGood", GOOD, GOOD, false, 0, 0, false},
    {"BadPrimaryCrc", BAD_CRC, GOOD, false, 0, 1, true},
    {"BadPrimaryCrcStrict", BAD_CRC, GOOD, true, 0, 1, true},
    {"BothBad", BAD_CRC, BAD_CRC, false, -14, -1, false},
    {"PrimaryOtherId", OTHER_ID, GOOD, false, 0, 1, true},
    {"PrimaryOtherIdStrict", OTHER_ID, GOOD, true, -15, -1, false},
    {"BadPrimaryDuplicateOtherId", BAD_CRC, OTHER_ID, false, -15, -1, false},
};

class AmBackupDupTest : public AmBackupTest, public ::testing::WithParamInterface<std::tuple<Device, DupCase>> {
protected:
    // Writes one copy in the given state.
    void store(const AM_BACKUP_RECORD& r, CopyState s, uint8_t seed)
    {
        // The foreign id is put into a copy of the descriptor, so the module computes a matching
        // CRC over it and the caller's record stays unchanged.
        Bytes b = image(r.size, seed);
        AM_BACKUP_RECORD as = r;
        if (s == OTHER_ID)
            strcpy(as.id, "RANKING");
        ASSERT_EQ(amBackupRecordWrite(b.data(), &as), 0);
        // Offset 20 lies in the payload. The image holds 0x33 0x34 there for seed 1 and 0x52 0x53
        // for seed 2, so these two bytes change the data in both cases and the stored CRC no
        // longer fits.
        if (s == BAD_CRC)
            poke(r, 20, {0xDE, 0xAD});
    }
};

TEST_P(AmBackupDupTest, ReadRule)
{
    Device d = std::get<0>(GetParam());
    const DupCase& c = std::get<1>(GetParam());
    Pair p = makePair(d);
    // The two seeds make the payloads differ, which lets the content check tell which copy was
    // delivered.
    store(p.r[0], c.primary, 1);
    store(p.r[1], c.duplicate, 2);
    Bytes primaryBefore = raw(p.r[0]), duplicateBefore = raw(p.r[1]);
    vhI2cSimClearLog();
    // The starting counts are taken after both copies are stored, so the setup writes are not
    // charged to the read under test.
    uint32_t writesBefore = vhI2cSimWriteCount();
    size_t sramBefore = lbbSimSramLog().size();

    alignas(4) uint8_t buffer[40] = {};
    int r = c.idStops ? amBackupRecordReadDup_(p.r, buffer) : amBackupRecordReadDup(p.r, buffer);
    EXPECT_EQ(r, c.result);
    if (c.content >= 0) {
        Bytes expect = payload(c.content == 0 ? primaryBefore : duplicateBefore);
        EXPECT_EQ(payload(Bytes(buffer, buffer + 40)), expect);
    }
    // The duplicate must stay as it was in all cases, since a repair goes from the duplicate to
    // the primary and not back.
    EXPECT_EQ(raw(p.r[1]), duplicateBefore);
    if (c.repaired) {
        EXPECT_EQ(raw(p.r[0]), raw(p.r[1]));
        // Equal bytes alone would also hold for two bad copies; reading the primary by itself
        // shows that the repaired record is valid.
        EXPECT_EQ(amBackupRecordRead(&p.r[0], buffer), 0);
    } else {
        EXPECT_EQ(raw(p.r[0]), primaryBefore);
        // Nothing was written at all.
        EXPECT_EQ(vhI2cSimWriteCount(), writesBefore);
        // This log was not cleared, so the scan begins at its earlier length. Read requests may
        // appear in it; write requests may not.
        for (size_t i = sramBefore; i < lbbSimSramLog().size(); i++)
            EXPECT_NE(lbbSimSramLog()[i].request, (uint32_t)LBB_IOC_SRAM_WRITE);
    }
}

// Two devices times seven rows give fourteen tests, with names such as EepromBothGood and
// SramBothBad.
INSTANTIATE_TEST_SUITE_P(Rules, AmBackupDupTest, ::testing::Combine(::testing::Values(EEPROM, SRAM), ::testing::ValuesIn(kDupCases)),
                         [](const auto& info) {
                             return std::string(deviceName(std::get<0>(info.param))) + std::get<1>(info.param).name;
                         });

TEST_F(AmBackupTest, EepromDeviceErrorOnThePrimaryIsReturnedAtOnce)
{
    Pair p = makePair(EEPROM);
    Bytes b = image(40, 5);
    ASSERT_EQ(amBackupRecordWriteDup(b.data(), p.r), 0);
    vhI2cSimSetWriteCycle(0);
    vhI2cSimClearLog();
    vhI2cSimFailTransfers(1, -1);  // the address goes out, no byte comes back
    // A transfer error says nothing about the stored data, so it is returned as -4 and does not
    // lead to the duplicate as a bad CRC would.
    EXPECT_EQ(amBackupRecordReadDup(p.r, b.data()), -4);
    vhI2cSimFailTransfers(0, 0);
    // Addressing the duplicate at 0x1100 would send 0x11 as the command byte; the primary at
    // 0x1000 sends 0x10.
    for (const VhI2cTransfer& t : vhI2cSimLog())
        EXPECT_FALSE(!t.read && t.kind == VH_I2C_SMBUS_BYTE_DATA && t.command == 0x11) << "duplicate read";
}

TEST_F(AmBackupTest, DuplicateWriteRules)
{
    // A duplicate outside the device: the primary is still written.
    AM_BACKUP_RECORD outside[2] = {{&amBackupDevInfo_MbEeprom, 0x0600, 32, 1, 0, ""},
                                   {&amBackupDevInfo_MbEeprom, 8176, 32, 1, 0, ""}};
    Bytes b = image(32, 7);
    // 8176 + 32 = 8208 runs past the 8192 bytes of the EEPROM. Such a refused range is passed over
    // and the result is that of the primary, here 0.
    EXPECT_EQ(amBackupRecordWriteDup(b.data(), outside), 0);
    EXPECT_EQ(amBackupRecordRead(&outside[0], b.data()), 0);
    AM_BACKUP_RECORD unaligned[2] = {{&amBackupDevInfo_BbBuSram, 0x9000, 32, 1, 0, ""},
                                     {&amBackupDevInfo_BbBuSram, 0x9102, 32, 1, 0, ""}};
    // 0x9102 leaves 2 when divided by 4, so this duplicate is refused for its alignment and
    // treated like the one out of range.
    EXPECT_EQ(amBackupRecordWriteDup(b.data(), unaligned), 0);
    EXPECT_EQ(amBackupRecordRead(&unaligned[0], b.data()), 0);

    // A failure of the device itself on the duplicate leaves the primary alone.
    Pair p = makePair(EEPROM);
    Bytes primaryBefore = raw(p.r[0]);
    Bytes full = image(p.r[0].size, 7);
    vhI2cSimSetWriteCycle(-1);
    vhI2cSimClearLog();
    // The duplicate is written first and its device error ends the call with -5. The primary
    // therefore still holds the old record whole, which is what makes an interrupted update
    // recoverable.
    EXPECT_EQ(amBackupRecordWriteDup(full.data(), p.r), -5);
    for (const VhI2cTransfer& t : vhI2cSimLog())
        EXPECT_NE(t.command, 0x10) << "primary touched";
    // The write cycle is set back before the remaining checks, so the simulated fault does not
    // reach beyond this step.
    vhI2cSimSetWriteCycle(1);
    EXPECT_EQ(raw(p.r[0]), primaryBefore);

    EXPECT_EQ(amBackupRecordWriteDup(nullptr, p.r), -11);
    EXPECT_EQ(amBackupRecordWriteDup(b.data(), nullptr), -11);
    EXPECT_EQ(amBackupRecordReadDup(nullptr, b.data()), -11);
    EXPECT_EQ(amBackupRecordReadDup_(p.r, nullptr), -11);
}

TEST_F(AmBackupTest, RecordOfSizeFourStoresTheEmptyCrc)
{
    const AM_BACKUP_RECORD r = {&amBackupDevInfo_BbBuSram, 0x9800, 4, 1, 0, ""};
    alignas(4) uint8_t b[4] = {1, 2, 3, 4};
    ASSERT_EQ(amBackupRecordWrite(b, &r), 0);
    // With no id, a record of 4 bytes is all CRC. The CRC over zero bytes is its start value
    // 0xFFFFFFFF, as there is no final inversion, and it replaces the 1, 2, 3, 4 of the caller.
    EXPECT_EQ(raw(r), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(amBackupRecordRead(&r, b), 0);
    // An unaligned backup-memory record never reaches the board.
    size_t transfers = lbbSimSramLog().size();
    alignas(4) uint8_t img[16] = {};
    const AM_BACKUP_RECORD offset = {&amBackupDevInfo_BbBuSram, 0x9802, 16, 1, 0, ""};
    const AM_BACKUP_RECORD odd = {&amBackupDevInfo_BbBuSram, 0x9800, 14, 1, 0, ""};
    // One record has a bad address, 0x9802, and the other a bad size, 14; each leaves 2 when
    // divided by 4, and either is enough for -13.
    EXPECT_EQ(amBackupRecordWrite(img, &offset), -13);
    EXPECT_EQ(amBackupRecordRead(&offset, img), -13);
    EXPECT_EQ(amBackupRecordWrite(img, &odd), -13);
    EXPECT_EQ(amBackupRecordRead(&odd, img), -13);
    EXPECT_EQ(lbbSimSramLog().size(), transfers);
    // A record too small for its header is refused, not hashed backwards.
    const AM_BACKUP_RECORD tiny = {&amBackupDevInfo_MbEeprom, 0x0700, 8, 1, 1, "X"};
    // CRC and id need 4 + 8 = 12 bytes, more than the 8 of this record. The refusal also comes
    // before the 4-byte buffer could be overrun.
    EXPECT_EQ(amBackupRecordWrite(b, &tiny), -13);
    EXPECT_EQ(amBackupRecordRead(&tiny, b), -13);
}

TEST_F(AmBackupTest, RawAccessChecksRangesAndOperations)
{
    struct Case {
        const AM_BACKUP_DEVICE* device;
        uint32_t address;
        uint32_t size;
        int result;
    };
    alignas(4) uint8_t b[64] = {};
    // The rows sit on both sides of each limit. 0xFFFFFFF0 + 32 wraps to 0x10 in 32 bits and must
    // still be refused, so the check cannot rely on the plain sum. The baseboard EEPROM gives -16
    // for a valid range but -13 for address 8192, which shows that the range is checked before the
    // missing support is reported.
    const Case cases[] = {
        {&amBackupDevInfo_MbEeprom, 8192 - 16, 16, 0},
        {&amBackupDevInfo_MbEeprom, 8192 - 15, 16, -13},
        {&amBackupDevInfo_MbEeprom, 0xFFFFFFF0u, 32, -13},
        {&amBackupDevInfo_MbEeprom, 3, 5, 0},
        {&amBackupDevInfo_BbBuSram, 0x100, 8, 0},
        {&amBackupDevInfo_BbBuSram, 0x102, 8, -13},
        {&amBackupDevInfo_BbBuSram, 0x100, 6, -13},
        {&amBackupDevInfo_BbBuSram, 262144 - 8, 8, 0},
        {&amBackupDevInfo_BbBuSram, 262144 - 4, 8, -13},
        {&amBackupDevInfo_BbEeprom, 0, 8, -16},
        {&amBackupDevInfo_BbEeprom, 8192, 8, -13},
        {nullptr, 0, 8, -11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.address << "+" << c.size);
        size_t sram = lbbSimSramLog().size();
        uint32_t eeprom = vhI2cSimLog().size();
        EXPECT_EQ(amBackupRead(c.device, c.address, b, c.size), c.result);
        EXPECT_EQ(amBackupWrite(c.device, b, c.address, c.size), c.result);
        // A refusal must come before any transfer, so neither device log may grow.
        if (c.result != 0) {
            EXPECT_EQ(lbbSimSramLog().size(), sram);
            EXPECT_EQ(vhI2cSimLog().size(), eeprom);
        }
    }
    EXPECT_EQ(amBackupRead(&amBackupDevInfo_MbEeprom, 0, nullptr, 4), -11);
    EXPECT_EQ(amBackupWrite(&amBackupDevInfo_BbBuSram, nullptr, 0, 4), -11);
    EXPECT_EQ(amBackupCopy(&amBackupDevInfo_BbBuSram, 0, 0x100, 16), -16);
    EXPECT_EQ(amBackupCopy(nullptr, 0, 0x100, 16), -11);
    // Both addresses of a copy are checked: here the second one oversteps with 8190 + 16 = 8206,
    // and in the message check below the first one does with 8190 + 4 = 8194.
    EXPECT_EQ(amBackupCopy(&amBackupDevInfo_MbEeprom, 0, 8190, 16), -13);
    amBackupDebugLevel = 1;
    EXPECT_EQ(captureStderr([&] { amBackupRead(&amBackupDevInfo_BbBuSram, 2, b, 4); }), "amBackupRead: invalid address.\n");
    EXPECT_EQ(captureStderr([&] { amBackupWrite(&amBackupDevInfo_BbBuSram, b, 2, 4); }), "amBackupWrite: invalid address.\n");
    EXPECT_EQ(captureStderr([&] { amBackupCopy(&amBackupDevInfo_MbEeprom, 8190, 0, 4); }), "amBackupCopy: invalid address.\n");
}

TEST_F(AmBackupTest, RecordCopyWithinTheEeprom)
{
    const AM_BACKUP_RECORD from = {&amBackupDevInfo_MbEeprom, 0x0800, 48, 1, 1, "RANK"};
    const AM_BACKUP_RECORD to = {&amBackupDevInfo_MbEeprom, 0x0A00, 48, 1, 1, "RANK"};
    Bytes b = image(48, 3);
    ASSERT_EQ(amBackupRecordWrite(b.data(), &from), 0);
    // The two descriptors share size, flags and id, so the bytes can be copied unchanged, CRC
    // included, and still be valid at the new place.
    EXPECT_EQ(amBackupRecordCopy(&from, &to), 0);
    EXPECT_EQ(raw(to), raw(from));
    EXPECT_EQ(amBackupRecordRead(&to, b.data()), 0);
    const AM_BACKUP_RECORD sram = {&amBackupDevInfo_BbBuSram, 0x0800, 48, 1, 1, "RANK"};
    EXPECT_EQ(amBackupRecordCopy(&sram, &sram), -16);
}

TEST_F(AmBackupTest, IdsRoundTripAndPrintBounded)
{
    // The list runs from the empty id to seven characters, the longest that leaves room for the
    // terminator in the 8-byte field.
    const char* ids[] = {"", "A", "BOOK", "ABCDEFG"};
    for (const char* id : ids) {
        SCOPED_TRACE(id);
        AM_BACKUP_RECORD r = {&amBackupDevInfo_BbBuSram, 0xA000, 24, 1, 1, ""};
        strcpy(r.id, id);
        Bytes b = image(24, 9);
        ASSERT_EQ(amBackupRecordWrite(b.data(), &r), 0);
        Bytes stored = raw(r);
        char field[8] = {};
        memcpy(field, id, strlen(id));
        EXPECT_EQ(memcmp(stored.data() + 4, field, 8), 0);  // zero-padded
        Bytes back(24);
        EXPECT_EQ(amBackupRecordRead(&r, back.data()), 0);
        EXPECT_EQ(back, stored);
    }
    // Without a CRC the id starts the image.
    AM_BACKUP_RECORD noCrc = {&amBackupDevInfo_BbBuSram, 0xA100, 16, 0, 1, "NOCRC"};
    Bytes b = image(16, 4);
    ASSERT_EQ(amBackupRecordWrite(b.data(), &noCrc), 0);
    EXPECT_EQ(memcmp(raw(noCrc).data(), "NOCRC\0\0\0", 8), 0);
    // The caller's own image passes the check because the write filled the id into it; without a
    // CRC flag the id is all there is to compare.
    EXPECT_EQ(amBackupRecordCheckValid(&noCrc, b.data()), 0);

    // Messages: only under the level, ids bounded, unprintable bytes as '?'.
    AM_BACKUP_RECORD r = {&amBackupDevInfo_BbBuSram, 0xA200, 24, 1, 1, "AB\x01" "D"};
    Bytes img = image(24, 2);
    // Eight bytes are copied, ending with D. The message shows seven of them, XYZ?ABC, so printing
    // stops at the field's text length even without a terminator. The literal is split because the
    // hex escape would otherwise take in the A.
    memcpy(img.data() + 4, "XYZ\x7F" "ABCDE", 8);  // a stored id without a terminator
    EXPECT_EQ(captureStderr([&] { EXPECT_EQ(amBackupRecordCheckValid(&r, img.data()), -15); }), "");
    amBackupDebugLevel = 1;
    // Both the CRC and the id are wrong here. Both are reported, and the id error decides the
    // result.
    std::string err = captureStderr([&] { EXPECT_EQ(amBackupRecordCheckValid(&r, img.data()), -15); });
    EXPECT_NE(err.find("amBackupRecordCheckValid: crc error. NewCrc="), std::string::npos);
    EXPECT_NE(err.find("amBackupRecordCheckValid: id error. NewId=AB?D OldId=XYZ?ABC\n"), std::string::npos);
    // Validating puts the id and a fresh CRC into the image in memory, after which the same check
    // succeeds and level 1 stays silent.
    ASSERT_EQ(amBackupRecordValidate(&r, img.data()), 0);
    EXPECT_EQ(captureStderr([&] { EXPECT_EQ(amBackupRecordCheckValid(&r, img.data()), 0); }), "");
    amBackupDebugLevel = 2;
    // Level 2 prints the record even on success; its size is in hexadecimal, so 24 appears as 18.
    EXPECT_EQ(captureStderr([&] { EXPECT_EQ(amBackupRecordCheckValid(&r, img.data()), 0); }),
              "  Record = { StartAdr=0000A200, Size=18, bCrc=y, UniqId=AB?D }\n"
              "  NewId=AB?D OldId=AB?D\n");
}

TEST(AmCrcTest, Crc32CheckValue)
{
    uint32_t table[256];
    amCrc32RCreateTable(table);
    EXPECT_EQ(table[1], 0x77073096u);
    // This is the usual CRC-32 check value 0xCBF43926 before its final inversion. Leaving the
    // inversion out lets a result serve directly as the start value of the next part.
    EXPECT_EQ(amCrc32RGet(table, 9, "123456789", 0xFFFFFFFFu), 0x340BC6D9u);
    // Running: two halves give the whole.
    uint32_t half = amCrc32RGet(table, 4, "1234", 0xFFFFFFFFu);
    EXPECT_EQ(amCrc32RGet(table, 5, "56789", half), 0x340BC6D9u);
    EXPECT_EQ(amCrc32RGet(table, 0, "", 0xFFFFFFFFu), 0xFFFFFFFFu);
}

TEST(AmCrcTest, Crc16TableAgreesWithABitwiseComputation)
{
    uint16_t table[256];
    amCrc16RCreateTable(table);
    // Works bit by bit with the reflected polynomial 0x8408, independently of the table, so an
    // error in the table cannot hide in the expected value.
    auto bitwise = [](const uint8_t* p, size_t n, uint16_t crc) {
        for (size_t i = 0; i < n; i++) {
            crc ^= p[i];
            for (int k = 0; k < 8; k++)
                crc = (crc & 1) ? (uint16_t)((crc >> 1) ^ 0x8408) : (uint16_t)(crc >> 1);
        }
        return crc;
    };
    for (int i = 0; i < 256; i++) {
        uint8_t byte = (uint8_t)i;
        // A single byte with start value 0 reduces the table method to one lookup, so each entry
        // can be compared alone.
        EXPECT_EQ(table[i], bitwise(&byte, 1, 0)) << i;
    }
    uint8_t data[300];
    for (int i = 0; i < 300; i++)
        data[i] = (uint8_t)(i * 131 + 7);
    EXPECT_EQ(amCrc16RGet(table, 300, data, 0x1D0F), bitwise(data, 300, 0x1D0F));
    EXPECT_EQ(amCrc16RGet(table, 9, "123456789", 0xFFFF), 0x6F91);  // X-25 before its final inversion
}

}  // namespace
