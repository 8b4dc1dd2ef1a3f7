/*
 * Checks where the system data records are kept, what their default contents are and how a display
 * setting maps to a screen size. The first tests need no device: they compare descriptors and the
 * records that the initialisers fill. The last one joins the parts on the simulated EEPROM and
 * baseboard, where it takes each record from its initialiser through a write of both copies to a
 * read that passes the check. Descriptor sizes, record types and initialisers must therefore
 * agree.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <functional>
#include <vector>

#include "cabinet/platform/am_sysdata.h"
#include "tests/common/platform_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(AmSysDataTest, DescriptorsPlaceEachPair)
{
    struct Case {
        const AM_BACKUP_RECORD* pair;
        const AM_BACKUP_DEVICE* device;
        uint32_t primary, duplicate, size;
    };
    // In the EEPROM each duplicate lies 0x200 above its primary, and the primaries do not overlap:
    // the network type at 0x0A0 with 16 bytes ends where eth0 begins, at 0x0B0. The backup record
    // lives in SRAM, with its copy 0x80 above, which leaves room for its 96 bytes.
    const Case cases[] = {
        {amSysDataRecord_Static, &amBackupDevInfo_MbEeprom, 0x000, 0x200, 32},
        {amSysDataRecord_NetworkType, &amBackupDevInfo_MbEeprom, 0x0A0, 0x2A0, 16},
        {amSysDataRecord_Eth0, &amBackupDevInfo_MbEeprom, 0x0B0, 0x2B0, 32},
        {amSysDataRecord_Eth1, &amBackupDevInfo_MbEeprom, 0x0D0, 0x2D0, 32},
        {amSysDataRecord_Credit, &amBackupDevInfo_MbEeprom, 0x100, 0x300, 64},
        {amSysDataRecord_BootIdCrc, &amBackupDevInfo_MbEeprom, 0x140, 0x340, 48},
        {amSysDataRecord_WexoCardId, &amBackupDevInfo_MbEeprom, 0x170, 0x370, 16},
        {amSysDataRecord_Backup, &amBackupDevInfo_BbBuSram, 0x4000, 0x4080, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.primary);
        for (int i = 0; i < 2; i++) {
            EXPECT_EQ(c.pair[i].device, c.device);
            EXPECT_EQ(c.pair[i].start, i == 0 ? c.primary : c.duplicate);
            EXPECT_EQ(c.pair[i].size, c.size);
            EXPECT_EQ(c.pair[i].bCrc, 1);
            EXPECT_EQ(c.pair[i].bId, 0);
        }
    }
    EXPECT_EQ(amBackupDevInfo_MbEeprom.capacity, 8192u);
    EXPECT_EQ(amBackupDevInfo_BbBuSram.capacity, 262144u);
    EXPECT_EQ(amBackupDevInfo_BbBuSram.unit, 4u);
    EXPECT_EQ(amBackupDevInfo_BbBuSram_2M.capacity, 2097152u);
    EXPECT_EQ(amBackupDevInfo_BbEeprom.read, nullptr);
}

TEST(AmSysDataTest, InitialisersFillTheDefaults)
{
    AM_SYSDATAwH_STATIC st;
    // Filled with 0xCC so that a field the initialiser skips does not pass as zero by chance. The
    // other records below are treated likewise, except the card id.
    memset(&st, 0xCC, sizeof st);
    EXPECT_EQ(amSysData_InitStatic(&st), 0);
    // A placeholder and not a checksum: the real value takes its place when the record is written,
    // as the store test shows.
    EXPECT_EQ(st.crc, 0x5555AAAAu);
    EXPECT_EQ(st.modelType, 0);
    EXPECT_EQ(st.region, 0);
    EXPECT_EQ(strlen(st.boardId), 16u);  // the byte after the field ends it
    // The id has the form XXXX-XXX followed by eight digits, where X is an upper-case letter or a
    // digit. Only the form is checked, not the value.
    for (int i = 0; i < 16; i++) {
        char ch = st.boardId[i];
        if (i == 4)
            EXPECT_EQ(ch, '-');
        else if (i < 8)
            EXPECT_TRUE(isupper((unsigned char)ch) || isdigit((unsigned char)ch)) << i;
        else
            EXPECT_TRUE(isdigit((unsigned char)ch)) << i;
    }

    AM_SYSDATAwH_NETWORK_TYPE nt;
    memset(&nt, 0xCC, sizeof nt);
    EXPECT_EQ(amSysData_InitNetworkType(&nt), 0);
    EXPECT_EQ(nt.networkType, 0u);

    struct NetCase {
        std::function<int(AM_SYSDATAwH_NETWORK*)> init;
        const char *address, *mask;
    };
    // The three differ only in address and mask. DHCP is on in each, and the addresses for the two
    // interfaces are neighbours in one network.
    const NetCase nets[] = {
        {amSysData_InitNetwork, "0.0.0.0", "0.0.0.0"},
        {amSysData_InitNetwork0, "10.0.0.1", "255.255.255.0"},
        {amSysData_InitNetwork1, "10.0.0.2", "255.255.255.0"},
    };
    for (const NetCase& c : nets) {
        AM_SYSDATAwH_NETWORK n;
        memset(&n, 0xCC, sizeof n);
        EXPECT_EQ(c.init(&n), 0);
        EXPECT_EQ(n.crc, 0x5555AAAAu);
        EXPECT_EQ(n.zero, 0u);
        EXPECT_EQ(n.bDhcp, 1u);
        EXPECT_EQ(n.address, inet_addr(c.address));
        EXPECT_EQ(n.netmask, inet_addr(c.mask));
        // The combined value is zero only if all three fields are.
        EXPECT_EQ(n.gateway | n.primaryDns | n.secondaryDns, 0u);
    }

    AM_SYSDATAwH_CREDIT cr;
    memset(&cr, 0xCC, sizeof cr);
    EXPECT_EQ(amSysData_InitCredit(&cr), 0);
    // Twenty values are listed. The other twelve are zero by the rules of array initialisation and
    // are compared as well.
    const uint8_t config[32] = {99, 9, 4, 0, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(Bytes(cr.config, cr.config + 32), Bytes(config, config + 32));
    // Parentheses make 28 zero bytes here, whereas the braces in the credit check below list
    // single values.
    EXPECT_EQ(Bytes(cr.zero, cr.zero + 28), Bytes(28, 0));

    AM_SYSDATAwH_BACKUP bk;
    memset(&bk, 0xCC, sizeof bk);
    EXPECT_EQ(amSysData_InitBackup(&bk), 0);
    for (int p = 0; p < 4; p++)
        EXPECT_EQ(Bytes(bk.credit[p], bk.credit[p] + 5), (Bytes{0, 0, 1, 0, 0})) << p;
    for (uint32_t counter : bk.bookkeeping)
        EXPECT_EQ(counter, 0u);

    AM_SYSDATAwH_BOOTIDCRC boot;
    memset(&boot, 0xCC, sizeof boot);
    EXPECT_EQ(amSysData_InitBootIdCrc(&boot), 0);
    for (uint32_t v : boot.value)
        EXPECT_EQ(v, 0u);

    AM_SYSDATAwH_WEXO_CARDID card;
    memset(&card, 0, sizeof card);
    EXPECT_EQ(amSysData_InitWexoCardId(&card), 0);
    EXPECT_EQ(card.zero, 0u);
    EXPECT_EQ(Bytes(card.cardId, card.cardId + 8), Bytes(8, 0xFF));

    // Without a record nothing happens.
    EXPECT_EQ(amSysData_InitStatic(nullptr), -1);
    EXPECT_EQ(amSysData_InitBootIdCrc(nullptr), -1);
    EXPECT_EQ(amSysData_InitWexoCardId(nullptr), -1);
}

TEST(AmSysDataTest, ResolutionBySetting)
{
    // Settings 0 to 7 each have their own size. From 8 on the default of 640 x 480 applies, which
    // 255 confirms below.
    const int32_t expect[10][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {800, 480},
                                   {1024, 600}, {1280, 768}, {1360, 768}, {640, 480}, {640, 480}};
    for (int s = 0; s < 10; s++) {
        int32_t w = 0, h = 0;
        EXPECT_EQ(amSysDataGetResolution((uint8_t)s, &w, &h), 0);
        EXPECT_EQ(w, expect[s][0]) << s;
        EXPECT_EQ(h, expect[s][1]) << s;
    }
    int32_t w = 7, h = 7;
    // Either pointer may be null as long as the other is given. Only a call with nothing to fill
    // is refused.
    EXPECT_EQ(amSysDataGetResolution(255, &w, nullptr), 0);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(amSysDataGetResolution(3, nullptr, &h), 0);
    EXPECT_EQ(h, 1024);
    EXPECT_EQ(amSysDataGetResolution(0, nullptr, nullptr), -1);
}

class AmSysDataStoreTest : public testenv::PlatformTest {};

TEST_F(AmSysDataStoreTest, DefaultRecordsWrittenAndReadBackPassTheCheck)
{
    openEeprom();
    openBaseboard();
    // Seven pairs lie in the EEPROM and the last one in the baseboard's SRAM, so both devices are
    // opened before the backup layer starts.
    ASSERT_EQ(amBackupInit(), 0);
    struct Case {
        const AM_BACKUP_RECORD* pair;
        std::function<void(void*)> init;
    };
    // Each initialiser takes its own record type. The lambdas cast a shared buffer to it, so that
    // one loop can drive them all.
    const Case cases[] = {
        {amSysDataRecord_Static, [](void* p) { amSysData_InitStatic(static_cast<AM_SYSDATAwH_STATIC*>(p)); }},
        {amSysDataRecord_NetworkType, [](void* p) { amSysData_InitNetworkType(static_cast<AM_SYSDATAwH_NETWORK_TYPE*>(p)); }},
        {amSysDataRecord_Eth0, [](void* p) { amSysData_InitNetwork0(static_cast<AM_SYSDATAwH_NETWORK*>(p)); }},
        {amSysDataRecord_Eth1, [](void* p) { amSysData_InitNetwork1(static_cast<AM_SYSDATAwH_NETWORK*>(p)); }},
        {amSysDataRecord_Credit, [](void* p) { amSysData_InitCredit(static_cast<AM_SYSDATAwH_CREDIT*>(p)); }},
        {amSysDataRecord_BootIdCrc, [](void* p) { amSysData_InitBootIdCrc(static_cast<AM_SYSDATAwH_BOOTIDCRC*>(p)); }},
        {amSysDataRecord_WexoCardId, [](void* p) { amSysData_InitWexoCardId(static_cast<AM_SYSDATAwH_WEXO_CARDID*>(p)); }},
        {amSysDataRecord_Backup, [](void* p) { amSysData_InitBackup(static_cast<AM_SYSDATAwH_BACKUP*>(p)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pair[0].start);
        uint32_t size = c.pair[0].size;
        // The largest record, the backup one, has 96 bytes. The alignment is needed because the
        // casts treat the buffer as structures with 32-bit fields.
        alignas(4) uint8_t record[96], back[96];
        c.init(record);
        // The first four bytes hold the checksum, which writing changes, so only the bytes after
        // it can be compared.
        Bytes defaults(record + 4, record + size);
        // A fresh device holds no valid copy but of the static record, which
        // a board leaves the factory with.
        EXPECT_EQ(amBackupRecordReadDup(c.pair, back) == 0, c.pair == amSysDataRecord_Static);
        ASSERT_EQ(amBackupRecordWriteDup(record, c.pair), 0);
        // Cleared so that bytes from the read before the write cannot make the comparison pass.
        memset(back, 0, sizeof back);
        ASSERT_EQ(amBackupRecordReadDup(c.pair, back), 0);
        uint32_t crc;
        memcpy(&crc, back, 4);
        EXPECT_NE(crc, 0x5555AAAAu);
        EXPECT_EQ(Bytes(back + 4, back + size), defaults);
        // Reads the second copy on its own, since a good result for the pair does not tell that
        // both copies were written.
        EXPECT_EQ(amBackupRecordRead(&c.pair[1], back), 0);
    }
}

}  // namespace
