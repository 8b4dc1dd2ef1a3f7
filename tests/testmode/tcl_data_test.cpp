// The data bundle over the simulated backup memory and EEPROM, and the
// machine facts read from a fixture system folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cabinet/platform/am_credit.h"
#include "testmode/tcl/tcl_data.h"
#include "tests/common/platform_fixture.h"
#include "varenholt/sysroot/vh_sysroot.h"

namespace {

// The fixture owns the records and the bundle works on them through pointers. A test can therefore
// change or clear a record directly and then let a wrapper save or load it.
class TclDataStore : public testenv::PlatformTest {
protected:
    void SetUp() override
    {
        testenv::PlatformTest::SetUp();
        openEeprom();
        openBaseboard();
        ASSERT_EQ(amBackupInit(), 0);
        // These records start as zeros, while the credit and backup records below start with the
        // platform's defaults.
        memset(&staticRecord, 0, sizeof staticRecord);
        memset(&networkType, 0, sizeof networkType);
        memset(network, 0, sizeof network);
        amSysData_InitCredit(&credit);
        amSysData_InitBackup(&backup);
    }
    void TearDown() override
    {
        // Ends the credit service that a test may have started, before the platform fixture goes
        // away.
        amCreditExit();
        testenv::PlatformTest::TearDown();
    }
    AM_SYSDATAwH_STATIC staticRecord;
    AM_SYSDATAwH_NETWORK_TYPE networkType;
    AM_SYSDATAwH_NETWORK network[3];
    AM_SYSDATAwH_CREDIT credit;
    AM_SYSDATAwH_BACKUP backup;
};

TEST_F(TclDataStore, SavingCreditsAlsoStoresTheLiveCreditsAndCoinCountersAndClearsTheirMarks)
{
    // Player 1 starts with 2 credits and the first counter below with 7. One coin on the second
    // chute and one counted coin raise them to 3 and 8, the values expected in the store.
    const AM_CREDIT_DATA players[4] = {{2, 1, 1, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}};
    uint32_t book[16] = {7, 0, 0, 0, 7, 9, 2, 11};
    ASSERT_EQ(amCreditInit(credit.config, players, book), 0);
    amCreditAddCoin(1, 1);
    amCreditBookAddCoin(0, 1, 1);
    TCL_DATA data(&staticRecord, &networkType, &network[0], &network[1], &network[2], &credit, &backup);
    ASSERT_EQ(TCL_CREDIT_CONFIG::m_this, &data.m_creditConfig);
    // The change is made in the fixture's record after the coin was added, so the save has to
    // combine a new setting with live counts that the record itself does not hold.
    credit.config[11] = 3;  // coins per credit
    EXPECT_EQ(TCL_CREDIT_CONFIG::m_this->Save(), 0);
    EXPECT_EQ(amCreditIsModified(1), 0) << "the credit mark was read and cleared by the save";
    EXPECT_EQ(amCreditIsModified(2), 0) << "and the bookkeeping mark";

    // The live values are read from the credit service and the stored ones from backup memory, so
    // neither side of the comparison comes from the fixture's own records.
    AM_CREDIT_DATA live[4] = {};
    uint32_t liveBook[16] = {};
    ASSERT_EQ(amCreditLoadData(live), 0);
    ASSERT_EQ(amCreditLoadBookkeeping(liveBook), 0);
    AM_SYSDATAwH_CREDIT storedCredit;
    AM_SYSDATAwH_BACKUP storedBackup;
    ASSERT_EQ(amBackupRecordReadDup(amSysDataRecord_Credit, &storedCredit), 0);
    ASSERT_EQ(amBackupRecordReadDup(amSysDataRecord_Backup, &storedBackup), 0);
    EXPECT_EQ(storedCredit.config[11], 3);
    EXPECT_EQ(memcmp(storedBackup.credit, live, sizeof live), 0) << "byte 12 on: the live credit data";
    EXPECT_EQ(storedBackup.credit[0][0], 3) << "the coin on the common chute became a credit";
    EXPECT_EQ(memcmp(storedBackup.bookkeeping, liveBook, sizeof liveBook), 0) << "byte 32 on: the bookkeeping";
    EXPECT_EQ(storedBackup.bookkeeping[0], 8u);

    // Clearing the marks must not switch them off: a new coin sets the credit mark again.
    amCreditAddCoin(0, 1);
    EXPECT_EQ(amCreditIsModified(1), 1) << "the marks still work after the save";
}

TEST_F(TclDataStore, NetworkDevicesOneAndTwoAreViewsOfOneRecord)
{
    // The three entries have separate buffers in memory, but entries 1 and 2 share one stored
    // record.
    TCL_DATA data(&staticRecord, &networkType, &network[0], &network[1], &network[2], &credit, &backup);
    EXPECT_EQ(data.m_networkConfig[0].GetDescriptor(), amSysDataRecord_Eth0);
    EXPECT_EQ(data.m_networkConfig[1].GetDescriptor(), amSysDataRecord_Eth1);
    EXPECT_EQ(data.m_networkConfig[2].GetDescriptor(), amSysDataRecord_Eth1);
    amSysData_InitNetwork0(&network[0]);
    ASSERT_EQ(data.m_networkConfig[0].Save(), 0);
    amSysData_InitNetwork1(&network[2]);
    network[2].address = 0x0A01A8C0;
    ASSERT_EQ(data.m_networkConfig[2].Save(), 0);

    // The buffer is cleared first, so the address can only come from the store, where entry 2 put
    // it.
    memset(&network[1], 0, sizeof network[1]);
    ASSERT_EQ(data.m_networkConfig[1].Load(), 0);
    EXPECT_EQ(network[1].address, 0x0A01A8C0u) << "device 1 shows what device 2 saved";
    memset(&network[0], 0, sizeof network[0]);
    ASSERT_EQ(data.m_networkConfig[0].Load(), 0);
    EXPECT_NE(network[0].address, 0x0A01A8C0u) << "device 0 keeps its own record";

    // Choosing another device also switches the stored record the entry works on.
    data.m_networkConfig[1].SelectDevice(0);
    EXPECT_EQ(data.m_networkConfig[1].GetDescriptor(), amSysDataRecord_Eth0);
}

TEST_F(TclDataStore, EachWrapperLoadsWhatItSavedAndReportsThePlatformResult)
{
    TCL_DATA data(&staticRecord, &networkType, &network[0], &network[1], &network[2], &credit, &backup);
    // This save also writes the backup record, so it comes before 123 is set and the backup
    // wrapper saves. The credit service is not started in this test.
    ASSERT_EQ(TCL_CREDIT_CONFIG::m_this->Save(), 0) << "no credit service: the records are still written";
    amSysData_InitStatic(&staticRecord);
    staticRecord.region = 2;
    networkType.networkType = 1;
    backup.bookkeeping[4] = 123;
    ASSERT_EQ(TCL_STATIC_INFO::m_this->Save(), 0);
    ASSERT_EQ(TCL_NETWORK_TYPE::m_this->Save(), 0);
    ASSERT_EQ(TCL_BACKUP_INFO::m_this->Save(), 0);
    // All four buffers are wiped, so every value checked afterwards must have been loaded.
    memset(&staticRecord, 0, sizeof staticRecord);
    memset(&networkType, 0, sizeof networkType);
    memset(&backup, 0, sizeof backup);
    memset(&credit, 0, sizeof credit);
    EXPECT_EQ(TCL_STATIC_INFO::m_this->Load(), 0);
    EXPECT_EQ(TCL_NETWORK_TYPE::m_this->Load(), 0);
    EXPECT_EQ(TCL_BACKUP_INFO::m_this->Load(), 0);
    EXPECT_EQ(TCL_CREDIT_CONFIG::m_this->Load(), 0);
    EXPECT_EQ(staticRecord.region, 2);
    EXPECT_EQ(networkType.networkType, 1u);
    EXPECT_EQ(backup.bookkeeping[4], 123u);
    EXPECT_EQ(credit.config[0], 99) << "the platform default written by the credit save";

    // A bundle built without records holds null pointers, and its wrappers answer with the
    // argument error instead of touching memory.
    TCL_DATA empty;
    EXPECT_EQ(empty.m_staticInfo.Load(), AM_BACKUP_ERR_ARGUMENT);
    EXPECT_EQ(empty.m_networkConfig[2].Save(), AM_BACKUP_ERR_ARGUMENT);
}

// Each block builds the bundle with another constructor and ends its life at the closing brace.
// The static pointers must follow the bundle that is alive and be null once it is gone.
TEST(TclData, EveryConstructorPublishesTheBundleAndDestructionClearsEveryPointer)
{
    AM_SYSDATA_BOOT boot;
    memset(&boot, 0, sizeof boot);
    // The game ID is four characters without a terminator, so it is copied and compared by length
    // and not as a string.
    memcpy(boot.gameId, "SBXX", 4);
    boot.model = 1;
    uint8_t switches[4] = {};
    // These objects stay unfilled, since the test compares only their addresses.
    _AM_JVS_NODE_INFO node;
    AM_JVS_REQ request;
    AM_JVS_ACK ack;
    AM_SYSDATAwH_BACKUP backup;
    {
        TCL_DATA plain;
        EXPECT_EQ(TCL_DATA::m_this, &plain);
        EXPECT_EQ(plain.m_backupInfo.GetRecord(), nullptr);
        EXPECT_EQ(plain.m_switchData.m_switches, nullptr);
        EXPECT_EQ(plain.m_jvsContext.m_context[0], 0u);
    }
    EXPECT_EQ(TCL_DATA::m_this, nullptr);
    {
        TCL_DATA withBoot(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &backup, &boot);
        EXPECT_EQ(TCL_BOOT::m_this, &withBoot.m_boot);
        EXPECT_EQ(memcmp(TCL_BOOT::m_this->GetRecord().gameId, "SBXX", 4), 0);
        EXPECT_EQ(TCL_BOOT::m_this->GetRecord().model, 1);
        EXPECT_EQ(withBoot.m_backupInfo.GetRecord(), &backup);
    }
    {
        TCL_DATA withSwitches(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, switches, &node, &request,
                              &ack);
        EXPECT_EQ(TCL_SWITCH_DATA::m_this->m_switches, switches);
        EXPECT_EQ(TCL_SWITCH_DATA::m_this->m_ack, &ack);
        // The bundle before this one had model 1, so a 0 here shows that nothing of its boot
        // record is left.
        EXPECT_EQ(TCL_BOOT::m_this->GetRecord().model, 0) << "no boot record given";
    }
    {
        TCL_DATA full(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &boot, switches, &node, &request,
                      &ack);
        EXPECT_EQ(TCL_DATA::m_this, &full);
        EXPECT_EQ(TCL_STATIC_INFO::m_this, &full.m_staticInfo);
        EXPECT_EQ(TCL_OS_INFO::m_this, &full.m_osInfo);
        EXPECT_EQ(TCL_NETWORK_TYPE::m_this, &full.m_networkType);
        EXPECT_EQ(TCL_CREDIT_CONFIG::m_this, &full.m_creditConfig);
        EXPECT_EQ(TCL_BACKUP_INFO::m_this, &full.m_backupInfo);
        EXPECT_EQ(TCL_JVS_CONTEXT::m_this, &full.m_jvsContext);
        EXPECT_EQ(TCL_SWITCH_DATA::m_this->m_nodeInfo, &node);
        EXPECT_EQ(TCL_BOOT::m_this->GetRecord().model, 1);
        EXPECT_EQ(full.m_networkConfig[2].GetDevice(), 2);
    }
    EXPECT_EQ(TCL_DATA::m_this, nullptr);
    EXPECT_EQ(TCL_STATIC_INFO::m_this, nullptr);
    EXPECT_EQ(TCL_OS_INFO::m_this, nullptr);
    EXPECT_EQ(TCL_NETWORK_TYPE::m_this, nullptr);
    EXPECT_EQ(TCL_CREDIT_CONFIG::m_this, nullptr);
    EXPECT_EQ(TCL_BACKUP_INFO::m_this, nullptr);
    EXPECT_EQ(TCL_SWITCH_DATA::m_this, nullptr);
    EXPECT_EQ(TCL_JVS_CONTEXT::m_this, nullptr);
    EXPECT_EQ(TCL_BOOT::m_this, nullptr);
}

// The facts are read from small files in a temporary folder that stands in for the system root, so
// the results do not depend on the host.
class TclOsInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        vhSysReset();
        vhSysSetRoot(root.path().c_str());
        root.write("proc/sys/kernel/osrelease", "2.6.18-tarq\n");
        root.write("proc/meminfo", "MemTotal:      1034751 kB\nMemFree:        500000 kB\n");
        root.write("proc/pci", "  Bus  1, device   0, function  0:\n    VGA compatible controller: nVidia Corporation NV43\n");
        // The capacity is in blocks of 512 bytes, 2048 to a megabyte: 78165360 / 2048 is 38166
        // rounded down.
        root.write("proc/ide/hdb/capacity", "78165360\n");
        root.write("proc/ide/hdb/model", "ST380011A\n");
        // Percent signs divide the fields of this line, and the audio name is the third field,
        // after the maker.
        root.write(".tools/lspci", "01:05.0 Multimedia audio controller: %Creative%SB Audigy LS%\n");
    }
    void TearDown() override
    {
        vhSysReset();
        vhSysSetRoot(nullptr);
    }
    testenv::TempDir root;
};

TEST_F(TclOsInfo, FactsComeFromTheSystemFolderWithoutLineEnds)
{
    TCL_OS_INFO info;
    EXPECT_EQ(TCL_OS_INFO::m_this, &info);
    EXPECT_EQ(info.Load(), 1);
    EXPECT_STREQ(info.m_kernelRelease, "2.6.18-tarq");
    EXPECT_EQ(info.m_memoryMB, 1010) << "1034751 / 1024 rounded down";
    EXPECT_EQ(info.m_diskMB, 38166);
    EXPECT_STREQ(info.m_diskModel, "ST380011A");
    EXPECT_STREQ(info.m_graphics, "Corporation");
    EXPECT_STREQ(info.m_audio, "SB Audigy LS");
}

// The length counts the line end. "SB Live!" makes 9 bytes and hands over to the wider probe,
// which returns both devices; "SB Audigy" makes 10 and is kept alone. In the joined answer the
// inner line end stays and only the last one is removed.
TEST_F(TclOsInfo, TheWiderAudioProbeAnswersWhenTheFirstGivesNineBytesOrFewer)
{
    struct Case {
        const char* lspci;
        const char* audio;
    } cases[] = {
        {"00:1f.5 Multimedia audio controller: %Intel%ICH5%\n", "ICH5"},
        // The first probe's "SB Live!" and its line end: 9 bytes.
        {"01:05.0 Multimedia audio controller: %Creative%SB Live!%\n"
         "00:1f.5 Multimedia audio controller: %Intel%ICH5%\n",
         "SB Live!\nICH5"},
        {"01:05.0 Multimedia audio controller: %Creative%SB Audigy%\n"
         "00:1f.5 Multimedia audio controller: %Intel%ICH5%\n",
         "SB Audigy"},
    };
    for (const Case& c : cases) {
        root.write(".tools/lspci", c.lspci);
        // No Load call is needed here, because the constructor already gathers the facts.
        TCL_OS_INFO info;
        EXPECT_STREQ(info.m_audio, c.audio) << c.lspci;
    }
}

TEST_F(TclOsInfo, AMissingFactStopsTheLoadAndLeavesTheRestUnset)
{
    // Memory and audio are read before the disk, so they are still there. The model file exists
    // too, but comes after the missing capacity and is never reached.
    unlink(root.file("proc/ide/hdb/capacity").c_str());
    TCL_OS_INFO noDisk;
    EXPECT_EQ(noDisk.Load(), 0);
    EXPECT_EQ(noDisk.m_memoryMB, 1010);
    EXPECT_STREQ(noDisk.m_audio, "SB Audigy LS");
    EXPECT_EQ(noDisk.m_diskMB, 0);
    EXPECT_STREQ(noDisk.m_diskModel, "");

    // The kernel release is the first fact read, so without it even the memory size stays 0
    // although its file is present.
    unlink(root.file("proc/sys/kernel/osrelease").c_str());
    TCL_OS_INFO nothing;
    EXPECT_EQ(nothing.Load(), 0);
    EXPECT_STREQ(nothing.m_kernelRelease, "");
    EXPECT_EQ(nothing.m_memoryMB, 0);
    EXPECT_STREQ(nothing.m_audio, "");
}

}  // namespace
