// The settings, bookkeeping and ranking store over the simulated EEPROM and
// baseboard backup memory: power-on with defaults per region, region change,
// foreign ids and corrupt copies, the cabinet without a JVS board, getters
// with fallback, bookkeeping counters and histograms, the write-back service
// with interrupted writes, rankings, the test mode clock and the ranking
// summary.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cabinet/platform/am_credit.h"
#include "cabinet/platform/am_jvs.h"
#include "cabinet/platform/am_sysdata.h"
#include "game/app/app_clock.h"
#include "game/app/config_mgr.h"
#include "game/app/jvs_flags.h"
#include "game/app/mode_ctrl.h"
#include "game/app/data_mgr.h"
#include "system/varn/iz_arcade_server.h"
#include "tests/common/killed_write.h"
#include "tests/common/platform_fixture.h"
#include "tests/game/bank_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The clock behind the time-dependent tests, in microseconds. SetUp installs fakeNow as the clock
// source and sets 50,000,000; after that it moves when a test calls advanceMs and at no other
// time. This is why elapsed times can be checked to the exact millisecond, as with 2000 against
// 2001 ms.
IzTimerCount g_nowUs;
IzTimerCount fakeNow() { return g_nowUs; }
// Handed to the JVS layer in place of its sleep, so that its waits cost no real time. TearDown
// takes it out again.
void noSleep(uint32_t) {}

// Runs fn with standard output on a pipe (the arcade server's log) and drops it.
void quiet(const std::function<void()>& fn)
{
    // If no pipe can be made, fn still runs and its log simply goes to the real output. The tests
    // depend on what fn does, so it must not be skipped.
    int fds[2];
    if (pipe(fds) != 0) {
        fn();
        return;
    }
    // Nobody reads the pipe until fn has returned. With a blocking write end, a log longer than
    // the pipe's capacity would hang the test; non-blocking, the excess is dropped. The
    // non-blocking read end lets the drain loop stop on an empty pipe even if another process
    // still holds a copy of the write end.
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    // Text already buffered by stdio belongs to the real output, so it is flushed before
    // descriptor 1 is switched. The second flush, after fn, pushes the log into the pipe before
    // descriptor 1 is switched back; without it the log would appear on the real output later.
    fflush(stdout);
    int saved = dup(1);
    dup2(fds[1], 1);
    fn();
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(fds[1]);
    char buf[4096];
    while (read(fds[0], buf, sizeof buf) > 0) {
    }
    close(fds[0]);
}

// Base of the store tests. A test goes through startServer and powerOn, or boot for both, and may
// then call reboot, which closes everything and powers on again over the same simulated devices.
// What survives a reboot has therefore been through the EEPROM or the backup memory. The manager,
// the board flags and the clock are globals, so SetUp and TearDown both reset them.
class ConfigMgrTest : public testenv::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        amJvsSetSleep(noSleep);
        amCreditDebugLevel = 0;
        IzTimerInitialize(nullptr);  // counts in microseconds
        g_nowUs = 50000000;          // 50 s after the timers started
        AppClockSetSource(fakeNow, nullptr);
        // Tells the manager that the board is there, which makes DeviceStart and ExecServer use
        // the devices. The test of the cabinet without a board clears it again.
        bHaveJvs = 1;
        bEnableJvs = 0;
        // ConfigMgr_Init keeps a manager that already exists, so one left from elsewhere would
        // carry its old images into this test. Deleting a null pointer does nothing.
        delete pConfigMgr;
        pConfigMgr = nullptr;
        ConfigMgrPlayerStats = &ConfigMgrPlayerStatsReal;
    }
    void TearDown() override
    {
        // Same order as in shutDown: first the manager, then the platform library it works over.
        delete pConfigMgr;
        pConfigMgr = nullptr;
        // Some tests do not start the server and others have shut it down already, so it is
        // finished here when the flag says that it is still running.
        if (serverRunning)
            quiet([] { IzArcadeServerFinish(); });
        ConfigMgrPlayerStats = &ConfigMgrPlayerStatsReal;
        AppClockSetSource(nullptr, nullptr);
        bHaveJvs = 0;
        bEnableJvs = 0;
        // A failed assertion can leave a test in the middle of an injected fault. Both simulated
        // devices are set back to answering normally before the base fixture is torn down.
        lbbSimFailRequest(LBB_IOC_SRAM_WRITE, 0, 0);
        vhI2cSimStopAfterWrites(-1);
        amJvsSetSleep(nullptr);
        PlatformTest::TearDown();
    }

    // Adds to the fake clock without running anything: the operating time in the image changes at
    // the next ExecServer call, not here.
    void advanceMs(uint64_t ms) { g_nowUs += ms * 1000; }

    // Opens the platform library and the records as the power-on mode does,
    // with the cabinet's region byte.
    void startServer(uint8_t region)
    {
        // The region byte is set in the shared context after the library's initialization and
        // before DeviceStart, which picks the region's defaults from it. The step is separate from
        // powerOn so that a test can alter the context in between, as the region test does with a
        // credit.
        quiet([] {
            IzArcadeServerStart();
            IzArcadeServerInitialize();
        });
        serverRunning = true;
        ctx().sysStatic.region = region;
    }
    // The manager's power-on over the running server.
    CConfigMgr& powerOn()
    {
        // Init creates the manager with default images in memory, and DeviceStart then loads the
        // stored records or replaces them. Since Init keeps an existing manager, callers that want
        // a fresh power-on delete the old one first.
        ConfigMgr_Init(640, 480);
        pConfigMgr->DeviceStart();
        return *pConfigMgr;
    }
    CConfigMgr& boot(uint8_t region)
    {
        startServer(region);
        return powerOn();
    }
    // The manager deleted and the platform library closed, as at shut-down.
    void shutDown()
    {
        // Nothing is saved explicitly here. A test that wants its changes in the store marks the
        // record and calls ExecServer beforehand.
        delete pConfigMgr;
        pConfigMgr = nullptr;
        quiet([] { IzArcadeServerFinish(); });
        serverRunning = false;
    }
    // Shut-down and a new power-on over the same state folder.
    CConfigMgr& reboot(uint8_t region)
    {
        // The old manager is destroyed here, and with it whatever references a test holds to it or
        // its images. The tests copy the images and record descriptors they need before calling
        // this.
        shutDown();
        return boot(region);
    }
    ARCADE_CONTEXT& ctx() { return *IzArcadeServerGetSharedContext(); }

    // The stored record (header included) as a fresh duplicated read finds it.
    template <typename T>
    static int readStored(const AM_BACKUP_RECORD* pair, T* out)
    {
        // Reads the pair through the function that does not report a foreign id as such. Tests in
        // which the id matters call amBackupRecordReadDup_ directly, which can answer
        // AM_BACKUP_ERR_ID.
        return amBackupRecordReadDup(pair, out);
    }
    static Bytes payload(const void* image, size_t size)
    {
        // Skips the first 12 bytes, the record header, so that two images are compared by content
        // alone: a default image that was not stored can be held against one read back from a
        // device. The size passed in is that of the whole image, header included.
        const uint8_t* p = (const uint8_t*)image;
        return Bytes(p + 12, p + size);
    }

    // A store that differs from the defaults in all three records, written.
    void makeNonDefault(CConfigMgr& m)
    {
        // Each record gets values that its defaults do not have, so that a reset, a lost write or
        // a wrong fallback shows. The dirty flags are set by hand because writing a field,
        // counting a win or loss and inserting a ranking leave them alone; ExecServer then stores
        // all three. Counters and rankings build on what is there, so a second call over the same
        // store gives different contents.
        m.settings->difficulty = 4;
        m.settings->lifeInitial = 3;
        m.settings->gun[1].position.centerX = 33000;
        m.settingsDirty = 1;
        m.SetBookWin1st(0, 5);
        m.SetBookLose2nd(2, 30);
        m.bookkeeping->player[1].pedalPresses = 77;
        m.bookkeepingDirty = 1;
        tagRANKDATA entry = {99999, {1, 2, 3, 0}, 1};
        m.SetRankData(0, &entry);
        m.rankingsDirty = 1;
        m.ExecServer();
    }

    // Set by startServer and cleared by shutDown. TearDown reads it to decide whether the platform
    // library still has to be finished.
    bool serverRunning = false;
};

// Images of the three defaults of a region.
struct Defaults {
    // Copies held by value, so that they outlive the temporary manager in defaultsOf and the
    // expected region can be patched into them.
    ConfigSettingsData settings;
    ConfigBookkeepingData book;
    ConfigRankingData rank;
};
Defaults defaultsOf(int region)
{
    // A manager without the board holds the region-0 images; the settings of
    // other regions come from the table.
    CConfigMgr m;
    // The local manager is constructed but not started, so its images are the built-in ones. The
    // region must be 0 to 2, as it indexes the table. The settings come back with region byte
    // 0xff, and a test that expects a stored image has to put the real region there first.
    Defaults d;
    d.settings = ConfigDefaultSettings[region];
    d.book = *m.bookkeeping;
    d.rank = *m.rankings;
    return d;
}

// ---------------------------------------------------------------------------
// Power-on.

TEST_F(ConfigMgrTest, DefaultImagesHoldTheFixedTables)
{
    // Pins the built-in tables to literal values. Other tests take their expectations from
    // defaultsOf, so a changed table would pass unnoticed there and is caught here.
    Defaults d = defaultsOf(0);
    EXPECT_EQ(d.settings.region, 0xff);
    EXPECT_EQ(d.settings.difficulty, 2);
    EXPECT_EQ(d.settings.lifeInitial, 2);
    EXPECT_EQ(d.settings.lifeMax, 5);
    EXPECT_EQ(d.settings.reserved17, 1);
    const uint16_t gun[8] = {3072, 3072, 32768, 32768, 62464, 62464, 29952, 28672};
    for (int p = 0; p < 2; p++)
        EXPECT_EQ(memcmp(&d.settings.gun[p], gun, sizeof gun), 0) << "player " << p;
    for (int r = 0; r < 3; r++) {
        EXPECT_EQ(ConfigDefaultSettings[r].language, r == 0 ? 0 : 1);
        EXPECT_EQ(ConfigDefaultSettings[r].titleLanguage, r == 0 ? 0 : 1);
    }
    // Reads the whole bookkeeping image as 2230 words, header included. Everything is zero except
    // words 15 and 16, the two halves of the shortest player time: they start at all ones so that
    // the first finished play is shorter and takes the place.
    const uint32_t* words = (const uint32_t*)&d.book;
    for (int w = 0; w < 2230; w++)
        EXPECT_EQ(words[w], w == 15 || w == 16 ? 0xFFFFFFFFu : 0u) << "word " << w;
    const int pairScores[10] = {45000, 43000, 41000, 39000, 37000, 35000, 33000, 32000, 31000, 30000};
    // The solo scores run from 60000 down to 33000 in steps of 3000, and the sync rates from 100
    // down to 55 in steps of 5. The ranking tests rely on these gaps and on each pair entry having
    // two equal scores.
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(d.rank.solo[i].score, 60000 - 3000 * i);
        EXPECT_EQ(d.rank.pair[i].score1, pairScores[i]);
        EXPECT_EQ(d.rank.pair[i].score2, pairScores[i]);
        EXPECT_EQ(d.rank.pair[i].syncRate, 100 - 5 * i);
    }
}

// The byte found on the cabinet and what must follow from it. An unknown byte counts as region 0:
// byte 7 gives region 0 with its limit of 9 credits and language 0.
struct RegionRow {
    uint8_t regionByte;
    int region;
    int maxCredit;
    int language;
};

class ConfigMgrRegions : public ConfigMgrTest, public ::testing::WithParamInterface<RegionRow> {};

TEST_P(ConfigMgrRegions, EmptyMemoryGetsTheRegionDefaultsAndTheCreditConfiguration)
{
    const RegionRow& row = GetParam();
    // A credit left on the cabinet survives the credit service's restart.
    startServer(row.regionByte);
    // Placed between the server's start and the manager's power-on, as DeviceStart restarts the
    // credit service with the region's configuration. The 3 must turn up in amCreditInfo
    // afterwards.
    ctx().sysBackup.credit[0][0] = 3;
    CConfigMgr& m = powerOn();
    EXPECT_EQ(ConfigMgr_GetRegion(), row.region);
    EXPECT_EQ(m.started, 1);
    EXPECT_EQ(m.clockRunning, 1);

    // The records are read back from the devices instead of from the manager, which proves that
    // power-on over empty memory stores the defaults and does not just use them.
    Defaults d = defaultsOf(row.region);
    ConfigSettingsData s;
    ConfigBookkeepingData b;
    ConfigRankingData r;
    ASSERT_EQ(amBackupRecordReadDup_(m.settingsRecord, &s), 0);
    ASSERT_EQ(readStored(m.bookkeepingRecord, &b), 0);
    ASSERT_EQ(readStored(m.rankingsRecord, &r), 0);
    // The table holds 0xff here, while the stored settings carry the region they were made for.
    // That byte is what lets a later power-on notice a change of region.
    d.settings.region = (uint8_t)row.region;
    EXPECT_EQ(payload(&s, sizeof s), payload(&d.settings, sizeof s));
    EXPECT_EQ(payload(&b, sizeof b), payload(&d.book, sizeof b));
    EXPECT_EQ(payload(&r, sizeof r), payload(&d.rank, sizeof r));
    // All eight bytes are compared, so the padding after the four letters must be zero as well.
    EXPECT_EQ(memcmp(s.id, "KTVQ\0\0\0\0", 8), 0);
    EXPECT_EQ(m.GetLanguage(), row.language);

    // The credit configuration: the default bytes with the region's limits.
    uint8_t expected[32];
    memcpy(expected, ConfigDefaultCreditConfig, 32);
    // Byte 0 is the one that depends on the region: 9 for region 0, 24 for regions 1 and 2. The
    // same 32 bytes must then be in the shared context, in the running credit service and in the
    // stored credit record.
    expected[0] = (uint8_t)row.maxCredit;
    EXPECT_EQ(memcmp(ctx().sysCredit.config, expected, 32), 0);
    EXPECT_EQ(memcmp(amCreditInfo.config, expected, 32), 0);
    EXPECT_EQ(amCreditInfo.data[0].credit, 3);
    EXPECT_EQ(amCreditInfo.distributionCount, 1);
    EXPECT_EQ(amCreditInfo.distribution[1], 0x20);
    AM_SYSDATAwH_CREDIT stored;
    ASSERT_EQ(amBackupRecordReadDup(amSysDataRecord_Credit, &stored), 0);
    EXPECT_EQ(memcmp(stored.config, expected, 32), 0);

    // The operating time starts at 0 and runs with the clock.
    advanceMs(2001);
    // Nothing is marked as changed, so this write happens because of the time alone: more than
    // 2000 ms must have passed, and 2001 is the first value that does it. The operating time is a
    // 64-bit count of milliseconds, low word first.
    m.ExecServer();
    ASSERT_EQ(readStored(m.bookkeepingRecord, &b), 0);
    EXPECT_EQ(b.operatingTime[0], 2001u);
    EXPECT_EQ(b.operatingTime[1], 0u);
}

// The cases are named after the region byte, which differs in each row; the region itself would
// give 0 twice, for bytes 0 and 7.
INSTANTIATE_TEST_SUITE_P(Regions, ConfigMgrRegions,
                         ::testing::Values(RegionRow{0, 0, 9, 0}, RegionRow{1, 1, 24, 1}, RegionRow{2, 2, 24, 1},
                                           RegionRow{7, 0, 9, 0}),
                         [](const ::testing::TestParamInfo<RegionRow>& info) {
                             return "byte_" + std::to_string(info.param.regionByte);
                         });

TEST_F(ConfigMgrTest, RestartKeepsEveryRecordAndTheOperatingTime)
{
    CConfigMgr& first = boot(0);
    makeNonDefault(first);
    advanceMs(7000);
    first.ExecServer();
    // Copies, because reboot deletes the manager that these images belong to.
    ConfigSettingsData s = *first.settings;
    ConfigBookkeepingData b = *first.bookkeeping;
    ConfigRankingData r = *first.rankings;
    EXPECT_EQ(b.operatingTime[0], 7000u);

    // The fake clock runs on while no manager exists. The minute must not be counted: 7000 ms
    // stored plus 2500 ms after the restart makes 9500, where counting the gap would give 69500.
    advanceMs(60000);  // switched off for a minute
    CConfigMgr& m = reboot(0);
    EXPECT_EQ(payload(m.settings, sizeof s), payload(&s, sizeof s));
    EXPECT_EQ(payload(m.bookkeeping, sizeof b), payload(&b, sizeof b));
    EXPECT_EQ(payload(m.rankings, sizeof r), payload(&r, sizeof r));
    EXPECT_EQ(m.GetDifficulty(), 4);
    // The clock goes on from the stored time.
    advanceMs(2500);
    m.ExecServer();
    EXPECT_EQ(m.bookkeeping->operatingTime[0], 9500u);
}

TEST_F(ConfigMgrTest, MovingTheBoardToAnotherRegionResetsAllThreeRecords)
{
    // The old store is intact and readable, so the reset that follows comes from the region alone:
    // the settings say region 0 and the cabinet says 1. Bookkeeping and rankings go with the
    // settings even though their own copies are good.
    makeNonDefault(boot(0));
    CConfigMgr& m = reboot(1);
    Defaults d = defaultsOf(1);
    d.settings.region = 1;
    EXPECT_EQ(payload(m.settings, sizeof d.settings), payload(&d.settings, sizeof d.settings));
    EXPECT_EQ(payload(m.bookkeeping, sizeof d.book), payload(&d.book, sizeof d.book));
    EXPECT_EQ(payload(m.rankings, sizeof d.rank), payload(&d.rank, sizeof d.rank));
    EXPECT_EQ(amCreditInfo.config[0], 24);
    // And the new defaults are what the memory holds.
    ConfigRankingData r;
    // Read back from the devices, so that the new defaults would also be found by the power-on
    // after this one.
    ASSERT_EQ(readStored(m.rankingsRecord, &r), 0);
    EXPECT_EQ(r.solo[0].score, 60000);
    ConfigSettingsData s;
    ASSERT_EQ(readStored(m.settingsRecord, &s), 0);
    EXPECT_EQ(s.region, 1);
}

TEST_F(ConfigMgrTest, SettingsUnderAnotherIdAreRefusedAndReplaced)
{
    CConfigMgr& first = boot(0);
    makeNonDefault(first);
    // The same settings written under another id into the primary; the
    // duplicate still holds a good copy under the game's id, which the
    // refusing read must not fall back to.
    AM_BACKUP_RECORD foreign = first.settingsRecord[0];
    // The descriptor is a copy with its id replaced and its address kept. Writing through it puts
    // a record with a valid checksum but the wrong id where the primary lives, and the manager's
    // own descriptor is not touched.
    memset(foreign.id, 0, sizeof foreign.id);
    memcpy(foreign.id, "ABCD", 4);
    ConfigSettingsData other = *first.settings;
    ASSERT_EQ(amBackupRecordWrite(&other, &foreign), 0);
    ConfigSettingsData duplicate;
    ASSERT_EQ(amBackupRecordRead(&first.settingsRecord[1], &duplicate), 0);
    EXPECT_EQ(duplicate.difficulty, 4);
    ConfigSettingsData probe;
    // The refusal is reported as an id error although the duplicate would pass. With a fallback to
    // the duplicate the call would return 0 and the difficulty would read 4 instead of the default
    // 2.
    ASSERT_EQ(amBackupRecordReadDup_(first.settingsRecord, &probe), AM_BACKUP_ERR_ID);

    CConfigMgr& m = reboot(0);
    EXPECT_EQ(m.settings->difficulty, 2);
    EXPECT_EQ(m.settings->region, 0);
    // A refused settings record resets the other two records as well: the win counted by
    // makeNonDefault is gone and the top score is back to 60000.
    EXPECT_EQ(m.bookkeeping->single.win1st[5], 0u);
    EXPECT_EQ(m.rankings->solo[0].score, 60000);
    ASSERT_EQ(amBackupRecordReadDup_(m.settingsRecord, &probe), 0);
    EXPECT_EQ(probe.difficulty, 2);
}

// Picks one of the three records and one of its two copies, six cases in all. The record number
// also selects the device, EEPROM for 0 and backup memory for 1 and 2.
struct CorruptRow {
    const char* name;
    int record;  // 0 settings, 1 bookkeeping, 2 rankings
    int copy;    // 0 primary, 1 duplicate
};

class ConfigMgrCorrupt : public ConfigMgrTest, public ::testing::WithParamInterface<CorruptRow> {};

TEST_P(ConfigMgrCorrupt, OneBadCopyIsRepairedFromTheOther)
{
    const CorruptRow& row = GetParam();
    CConfigMgr& first = boot(2);
    makeNonDefault(first);
    ConfigSettingsData s = *first.settings;
    ConfigBookkeepingData b = *first.bookkeeping;
    ConfigRankingData r = *first.rankings;
    // Taken from the first manager and copied into a local pair, since the descriptors are needed
    // again after the reboot has deleted that manager.
    const AM_BACKUP_RECORD* pairs[3] = {first.settingsRecord, first.bookkeepingRecord, first.rankingsRecord};
    AM_BACKUP_RECORD pair[2];
    memcpy(pair, pairs[row.record], sizeof pair);

    // One byte of the copy's body flipped on the device.
    uint32_t at = pair[row.copy].start + 20;
    // The byte lies at offset 20, beyond the 12-byte header, so the checksum fails while the id
    // stays right. XOR with a non-zero value changes the byte whatever it held, and poking the
    // simulated device goes around the record functions, which would have written a new checksum.
    uint8_t byte;
    if (row.record == 0) {
        ASSERT_EQ(vhI2cSimPeek(at, &byte, 1), 1);
        byte ^= 0x5A;
        ASSERT_EQ(vhI2cSimPoke(at, &byte, 1), 1);
    } else {
        ASSERT_EQ(lbbSimSramPeek(at, &byte, 1), 1);
        byte ^= 0x5A;
        ASSERT_EQ(lbbSimSramPoke(at, &byte, 1), 1);
    }
    // Shared by all three record types, so it has the size of the bookkeeping image: 2230 words of
    // 4 bytes are 8920. It is aligned for the words of the records read into it.
    alignas(4) uint8_t probe[8920];
    ASSERT_EQ(amBackupRecordRead(&pair[row.copy], probe), AM_BACKUP_ERR_CRC);

    CConfigMgr& m = reboot(2);
    EXPECT_EQ(payload(m.settings, sizeof s), payload(&s, sizeof s));
    EXPECT_EQ(payload(m.bookkeeping, sizeof b), payload(&b, sizeof b));
    EXPECT_EQ(payload(m.rankings, sizeof r), payload(&r, sizeof r));
    // The primary is good again at once; the next write of the record
    // brings both copies together.
    EXPECT_EQ(amBackupRecordRead(&pair[0], probe), 0);
    // Marking all three records makes ExecServer write each of them in both copies. The duplicate
    // is checked after this and not before, because power-on is held only to a good primary.
    m.settingsDirty = m.bookkeepingDirty = m.rankingsDirty = 1;
    m.ExecServer();
    for (int c = 0; c < 2; c++)
        EXPECT_EQ(amBackupRecordRead(&pair[c], probe), 0) << "copy " << c;
}

INSTANTIATE_TEST_SUITE_P(Copies, ConfigMgrCorrupt,
                         ::testing::Values(CorruptRow{"SettingsPrimary", 0, 0}, CorruptRow{"SettingsDuplicate", 0, 1},
                                           CorruptRow{"BookkeepingPrimary", 1, 0},
                                           CorruptRow{"BookkeepingDuplicate", 1, 1},
                                           CorruptRow{"RankingsPrimary", 2, 0}, CorruptRow{"RankingsDuplicate", 2, 1}),
                         [](const ::testing::TestParamInfo<CorruptRow>& info) { return std::string(info.param.name); });

TEST_F(ConfigMgrTest, WithoutTheBoardNothingIsReadOrWritten)
{
    // The devices are open and the region byte says USA, yet without the
    // board flag the store runs on the region-0 defaults and stays off them.
    CConfigMgr& first = boot(0);
    // The devices are filled with non-default contents first. If the manager read them in spite of
    // the missing board, the images would differ from the defaults below.
    makeNonDefault(first);
    delete pConfigMgr;
    pConfigMgr = nullptr;
    ctx().sysStatic.region = 1;
    // Both the contents and the transfer counts are recorded. The contents alone would not show a
    // write of identical bytes, and the backup memory's log would show a read as well.
    Bytes eeprom = eepromImage();
    Bytes sram = sramImage();
    uint32_t eepromWrites = vhI2cSimWriteCount();
    size_t sramTransfers = lbbSimSramLog().size();

    // Cleared while the server is still running and before the manager starts, so the flag alone
    // decides; the devices themselves would answer.
    bHaveJvs = 0;
    CConfigMgr& m = powerOn();
    Defaults d = defaultsOf(0);
    // Whole images are compared here, headers included. Without a write or a read, nothing has
    // changed the headers from the built-in ones.
    EXPECT_EQ(memcmp(m.settings, &d.settings, sizeof d.settings), 0);
    EXPECT_EQ(memcmp(m.bookkeeping, &d.book, sizeof d.book), 0);
    EXPECT_EQ(memcmp(m.rankings, &d.rank, sizeof d.rank), 0);
    EXPECT_EQ(ConfigMgr_GetRegion(), 0);
    EXPECT_EQ(m.GetLanguage(), 0);
    EXPECT_EQ(m.GetTitleLanguage(), 0);
    EXPECT_EQ(m.started, 1);
    EXPECT_EQ(m.clockRunning, 0);

    m.SetBookWin1st(0, 1);
    // Both reasons for a write are given at once, the marks on all records and ten seconds gone
    // by. ExecServer still has to leave the devices and the operating time alone.
    m.settingsDirty = m.bookkeepingDirty = m.rankingsDirty = 1;
    advanceMs(10000);
    EXPECT_EQ(ConfigMgr_ExecServer(), 0);
    EXPECT_EQ(m.bookkeeping->operatingTime[0], 0u);
    EXPECT_EQ(vhI2cSimWriteCount(), eepromWrites);
    EXPECT_EQ(lbbSimSramLog().size(), sramTransfers);
    EXPECT_EQ(eepromImage(), eeprom);
    EXPECT_EQ(sramImage(), sram);
}

// ---------------------------------------------------------------------------
// Getters.

struct SettingsRow {
    // The first group of numbers is the raw bytes put into the settings, the second is what the
    // getters must return for them in that region.
    const char* name;
    int region;
    uint8_t difficulty, lifeInitial, lifeMax, blood, adver, language, titleLanguage;
    int getDifficulty, getLifeInitial, getLifeMax, getBlood, getAdver, getLanguage, getTitle;
};

class ConfigMgrGetters : public ConfigMgrTest, public ::testing::WithParamInterface<SettingsRow> {};

TEST_P(ConfigMgrGetters, OutOfRangeBytesReadAsTheRegionDefault)
{
    const SettingsRow& row = GetParam();
    CConfigMgr& m = boot((uint8_t)row.region);
    ConfigSettingsData& s = *m.settings;
    s.difficulty = row.difficulty;
    s.lifeInitial = row.lifeInitial;
    s.lifeMax = row.lifeMax;
    s.bloodColor = row.blood;
    s.adverSound = row.adver;
    s.language = row.language;
    s.titleLanguage = row.titleLanguage;
    // Taken after the raw bytes are set. The comparison at the end shows that a getter replaces a
    // bad value in its answer and not in the image, so a bad byte is not silently turned into a
    // stored one.
    ConfigSettingsData before = s;
    EXPECT_EQ(m.GetDifficulty(), row.getDifficulty);
    EXPECT_EQ(m.GetLifeInitial(), row.getLifeInitial);
    EXPECT_EQ(ConfigMgr_GetLifeInitial(), row.getLifeInitial);
    EXPECT_EQ(m.GetLifeMax(), row.getLifeMax);
    EXPECT_EQ(m.GetBloodColor(), row.getBlood);
    EXPECT_EQ(m.GetAdverSound(), row.getAdver);
    EXPECT_EQ(m.GetLanguage(), row.getLanguage);
    EXPECT_EQ(m.GetTitleLanguage(), row.getTitle);
    EXPECT_EQ(m.GetOperation(), 0);
    // Reading repairs nothing.
    EXPECT_EQ(memcmp(&s, &before, sizeof s), 0);
}

// The rows mark the edges of the ranges. Lives of 0 and 10 fall back to 2 at the start and 5 at
// most, and a difficulty of 5 falls back to 2. Initial 6 with maximum 5 gives a maximum of 6,
// since it is raised to the initial lives. Regions 0 and 1 ignore the language bytes; in region 2,
// language 2 forces title 2, and language 0 turns title 2 into 1.
INSTANTIATE_TEST_SUITE_P(
    Rows, ConfigMgrGetters,
    ::testing::Values(
        //           region diff init max blood adv lang title -> diff init max blood adv lang title
        SettingsRow{"InRange", 0, 4, 3, 7, 1, 3, 2, 2, 4, 3, 7, 1, 3, 0, 0},
        SettingsRow{"Difficulty7", 0, 7, 2, 5, 0, 0, 0, 0, 2, 2, 5, 0, 0, 0, 0},
        SettingsRow{"InitialAboveMax", 0, 0, 6, 5, 0, 0, 0, 0, 0, 6, 6, 0, 0, 0, 0},
        SettingsRow{"AllOutOfRange", 1, 5, 0, 10, 2, 5, 9, 9, 2, 2, 5, 0, 0, 1, 1},
        SettingsRow{"LivesTenAndZero", 0, 1, 10, 0, 1, 4, 0, 0, 1, 2, 5, 1, 4, 0, 0},
        SettingsRow{"ExportLanguage2", 2, 2, 2, 5, 0, 0, 2, 0, 2, 2, 5, 0, 0, 2, 2},
        SettingsRow{"ExportLanguage1Title0", 2, 2, 2, 5, 0, 0, 1, 0, 2, 2, 5, 0, 0, 1, 0},
        SettingsRow{"ExportLanguage0", 2, 2, 2, 5, 0, 0, 0, 2, 2, 2, 5, 0, 0, 0, 1},
        SettingsRow{"ExportLanguageOutOfRange", 2, 2, 2, 5, 0, 0, 200, 0, 2, 2, 5, 0, 0, 1, 0},
        SettingsRow{"UsaIgnoresLanguageBytes", 1, 2, 2, 5, 0, 0, 0, 0, 2, 2, 5, 0, 0, 1, 1}),
    [](const ::testing::TestParamInfo<SettingsRow>& info) { return std::string(info.param.name); });

TEST_F(ConfigMgrTest, AttractSoundIsSilentBeforeThePowerOnStart)
{
    ConfigMgr_Init(640, 480);
    // Before DeviceStart the getter answers 0 although the byte is a valid 3. DeviceStart loads
    // the settings anew, which is why the byte has to be set a second time before the last check.
    pConfigMgr->settings->adverSound = 3;
    EXPECT_EQ(pConfigMgr->GetAdverSound(), 0);
    startServer(0);
    pConfigMgr->DeviceStart();
    pConfigMgr->settings->adverSound = 3;
    EXPECT_EQ(pConfigMgr->GetAdverSound(), 3);
}

TEST_F(ConfigMgrTest, PlainFunctionsWithoutAManagerAnswerZero)
{
    tagRANKDATA_BOTH both = {1, 1, {}, {}, 50};
    // SetUp has left pConfigMgr null. Each of these functions must notice that and return without
    // creating a manager, which the last line checks; sorting answers 0 here, not the -1 that
    // means no place.
    EXPECT_EQ(ConfigMgr_GetLifeInitial(), 0);
    EXPECT_EQ(ConfigMgr_GetRankDataSort(&both), 0);
    EXPECT_EQ(ConfigMgr_ExecServer(), 0);
    ConfigMgr_SetRankData(0, &both);
    ConfigMgr_SetBookWinTimeHistogram(0, 0, 1.0f);
    ConfigMgr_ExitTestMode();
    EXPECT_EQ(pConfigMgr, nullptr);
}

struct AspectRow {
    unsigned width, height;
    int aspect;
};

// The class follows from an exact ratio, not the nearest one: 1280 x 720 and 1920 x 1080 share
// class 5, while 1366 x 768 is slightly off that ratio and gives -1. A height of 0 also gives -1.
// One manager serves all rows, so Init must update the size and class of a manager that exists.
TEST_F(ConfigMgrTest, AspectClassAndScreenSizeFromTheWindow)
{
    const AspectRow rows[] = {{1280, 1024, 0}, {640, 480, 1},  {800, 600, 1},   {800, 480, 2},
                              {1024, 600, 3},  {1360, 768, 4}, {1280, 720, 5},  {1920, 1080, 5},
                              {1000, 1000, -1}, {1366, 768, -1}, {640, 0, -1}};
    for (const AspectRow& row : rows) {
        ConfigMgr_Init(row.width, row.height);
        EXPECT_EQ(pConfigMgr->aspectClass, row.aspect) << row.width << " x " << row.height;
        EXPECT_EQ(pConfigMgr->screenWidth, row.width);
        EXPECT_EQ(pConfigMgr->screenHeight, row.height);
    }
    // A second Init keeps the one manager.
    CConfigMgr* first = pConfigMgr;
    ConfigMgr_Init(640, 480);
    EXPECT_EQ(pConfigMgr, first);
}

// ---------------------------------------------------------------------------
// Bookkeeping.

struct PlayerTimeRow {
    // Duration of one play and the bucket it must land in.
    uint64_t ms;
    int bucket;
};

// A bucket covers 30000 ms with its lower edge included: 29999 goes to 0, 30000 to 1 and 900000 to
// 30. Bucket 30 is the last and takes everything longer, so 1200000, which would divide to 40,
// lands there too.
TEST_F(ConfigMgrTest, PlayerTimesFallInThirtySecondBuckets)
{
    const PlayerTimeRow rows[] = {{29999, 0}, {30000, 1}, {59999, 1}, {899999, 29}, {900000, 30}, {1200000, 30}};
    CConfigMgr& m = boot(0);
    uint64_t total = 0;
    for (const PlayerTimeRow& row : rows) {
        uint32_t before = m.bookkeeping->playerTimeHistogram[row.bucket];
        // Stands in for the player's start, so that the end of the play sees exactly the row's
        // duration.
        m.playerStart[1] = CConfigMgr::NowMilli();
        advanceMs(row.ms);
        m.SetBookPlGameEnd(1);
        total += row.ms;
        EXPECT_EQ(m.bookkeeping->playerTimeHistogram[row.bucket], before + 1) << row.ms << " ms";
    }
    // With six plays the buckets must add up to 6, which rules out a play counted in a second
    // bucket.
    uint32_t sum = 0;
    for (uint32_t n : m.bookkeeping->playerTimeHistogram)
        sum += n;
    EXPECT_EQ(sum, 6u);
    EXPECT_EQ(m.bookkeeping->totalPlayerTime[0], (uint32_t)total);
    // The shortest time began at all ones in both words, so the first row, 29999, replaced it and
    // cleared the high word.
    EXPECT_EQ(m.bookkeeping->longestPlayerTime[0], 1200000u);
    EXPECT_EQ(m.bookkeeping->shortestPlayerTime[0], 29999u);
    EXPECT_EQ(m.bookkeeping->shortestPlayerTime[1], 0u);
    EXPECT_EQ(m.bookkeepingDirty, 1);
}

TEST_F(ConfigMgrTest, PlayFlagsAreCountedOnceAtTheGameEnd)
{
    CConfigMgr& m = boot(0);
    ConfigBookkeepingData& b = *m.bookkeeping;
    // Player 1 starts paid; the credit manager sets its flags.
    m.playStart = CConfigMgr::NowMilli();
    m.playerStart[0] = m.playStart;
    // Set by hand in place of the credit manager. The end of a play turns these flags into counts
    // and clears them, and that is why the later end without flags adds nothing to the number of
    // plays.
    m.playFlags[0][CONFIG_PLAY_PAID_START] = 1;
    m.playFlags[0][CONFIG_PLAY_PLAYED] = 1;
    advanceMs(40000);
    m.SetBookPlGameEnd(0);
    EXPECT_EQ(b.paidStarts, 1u);
    EXPECT_EQ(b.playsEnded, 1u);
    EXPECT_EQ(b.continuedPlays, 0u);
    EXPECT_EQ(b.continues, 0u);
    // Two continues in the play: one continued play, two continues.
    for (int i = 0; i < 2; i++) {
        // These 5 s lie between the end and the continue and are no player time, because the
        // continue starts the player's time afresh. The total is 40 + 10 + 10 = 60 s. They do
        // count toward the whole play, which runs from playStart to SetBookGmGameEnd.
        advanceMs(5000);
        m.SetBookPlGameCont(0);
        advanceMs(10000);
        m.SetBookPlGameEnd(0);
    }
    EXPECT_EQ(b.paidStarts, 1u);
    EXPECT_EQ(b.playsEnded, 3u);
    EXPECT_EQ(b.continuedPlays, 1u);
    EXPECT_EQ(b.continues, 2u);
    EXPECT_EQ(b.totalPlayerTime[0], 60000u);
    // The flags are gone; a second end counts nothing.
    advanceMs(1000);
    m.SetBookPlGameEnd(0);
    EXPECT_EQ(b.playsEnded, 3u);
    advanceMs(4000);
    m.SetBookGmGameEnd();
    // The whole play, start to end: 40 + 2 x 15 + 5 s.
    EXPECT_EQ(b.totalPlayTime[0], 75000u);
    // This per-play memory is what keeps the second continue from counting as another continued
    // play. The end of the game clears it, so the next play's first continue raises the count to
    // 2.
    EXPECT_EQ(m.continueSeen[0], 0);
    // A later play's first continue counts as a continued play again.
    m.playStart = CConfigMgr::NowMilli();
    m.SetBookPlGameCont(0);
    m.SetBookPlGameEnd(0);
    EXPECT_EQ(b.continuedPlays, 2u);
}

struct HistRow {
    float value;
    int bucket;  // -1 not counted
};

// Here the upper edge belongs to the bucket, unlike with the player times. Clear times use 5 s
// steps: 5.0 goes to 0, 5.01 to 1 and 60 to 11, while bucket 12 takes what is above 60 up to 1000.
// Loss rates use steps of 10: 10.0 goes to 0, 10.5 to 1 and 100 to 9. Larger values are not
// counted.
TEST_F(ConfigMgrTest, ClearTimesAndLossRatesFallInTheirBuckets)
{
    const HistRow clear[] = {{0.0f, 0}, {5.0f, 0}, {5.01f, 1}, {30.0f, 5}, {60.0f, 11}, {60.5f, 12},
                             {1000.0f, 12}, {1000.5f, -1}, {1001.0f, -1}};
    const HistRow rate[] = {{0.0f, 0}, {10.0f, 0}, {10.5f, 1}, {99.0f, 9}, {100.0f, 9}, {100.5f, -1}};
    CConfigMgr& m = boot(0);
    struct ModeRow {
        int mode;
        ConfigBookGameTables* tables;
    };
    // Modes 0 and 1, one player alone, share the single table; mode 2 has its own.
    const ModeRow modes[] = {{0, &m.bookkeeping->single}, {1, &m.bookkeeping->single}, {2, &m.bookkeeping->both}};
    // Each row counts in its bucket of the mode's table, or changes nothing.
    auto check = [&](const char* what, const HistRow* rows, size_t n,
                     const std::function<void(int, float)>& count,
                     const std::function<uint32_t(const ConfigBookGameTables&, int)>& bucket) {
        for (const ModeRow& mode : modes) {
            for (size_t i = 0; i < n; i++) {
                const HistRow& row = rows[i];
                // Copied anew for each row because the counts pile up: modes 0 and 1 hit the same
                // buckets, and several rows share one. The matching table inside the copy is then
                // found by comparing pointers, since mode.tables points into the live image.
                ConfigBookkeepingData before = *m.bookkeeping;
                const ConfigBookGameTables& old = mode.tables == &m.bookkeeping->single ? before.single : before.both;
                count(mode.mode, row.value);
                if (row.bucket >= 0)
                    EXPECT_EQ(bucket(*mode.tables, row.bucket), bucket(old, row.bucket) + 1)
                        << what << " mode " << mode.mode << " value " << row.value;
                else
                    EXPECT_EQ(memcmp(&before, m.bookkeeping, sizeof before), 0) << what << " value " << row.value;
            }
        }
    };
    check("clear time", clear, sizeof clear / sizeof clear[0],
          [](int mode, float v) { ConfigMgr_SetBookWinTimeHistogram(mode, 12, v); },
          [](const ConfigBookGameTables& t, int b) { return t.clearTime[12][b]; });
    check("loss rate", rate, sizeof rate / sizeof rate[0],
          [](int mode, float v) { ConfigMgr_SetBookLoseRateHistogram(mode, 3, v); },
          [](const ConfigBookGameTables& t, int b) { return t.loseRate[3][b]; });
    // Other modes and games count nothing, and nothing marks the image.
    ConfigBookkeepingData before = *m.bookkeeping;
    // Valid values with a mode or game outside the range. Games run from 0 to 30, so 31 is the
    // first that must be refused; counting it would write past its row into a neighbouring table.
    ConfigMgr_SetBookWinTimeHistogram(3, 0, 1.0f);
    ConfigMgr_SetBookWinTimeHistogram(-1, 0, 1.0f);
    ConfigMgr_SetBookWinTimeHistogram(0, 31, 1.0f);
    ConfigMgr_SetBookLoseRateHistogram(0, -1, 1.0f);
    EXPECT_EQ(memcmp(&before, m.bookkeeping, sizeof before), 0);
    // These calls change the image but do not ask for a write. The counts reach the memory with
    // the next write of the bookkeeping, which comes after 2000 ms at the latest if the service
    // keeps running.
    EXPECT_EQ(m.bookkeepingDirty, 0);
}

TEST_F(ConfigMgrTest, WinsAndLossesByFirstTryAndRetry)
{
    CConfigMgr& m = boot(0);
    ConfigBookkeepingData& b = *m.bookkeeping;
    struct Row {
        std::function<void(int, int)> call;
        uint32_t* single;
        uint32_t* both;
    };
    // Each row pairs one counting function with the arrays it must change, for the single and the
    // two-player tables.
    const Row rows[] = {{[&](int mode, int game) { m.SetBookWin1st(mode, game); }, b.single.win1st, b.both.win1st},
                        {[&](int mode, int game) { m.SetBookWin2nd(mode, game); }, b.single.win2nd, b.both.win2nd},
                        {[&](int mode, int game) { m.SetBookLose1st(mode, game); }, b.single.lose1st, b.both.lose1st},
                        {[&](int mode, int game) { m.SetBookLose2nd(mode, game); }, b.single.lose2nd, b.both.lose2nd}};
    for (size_t i = 0; i < 4; i++) {
        // Every row uses its own game, 7 to 10, so a function that wrote to another row's array
        // would be seen. Modes 0 and 1 add two to the single array, mode 2 adds one to the other,
        // and modes 3 and -1 and the bad games add nothing.
        int game = (int)(7 + i);
        for (int mode : {0, 1, 2, 3, -1})
            rows[i].call(mode, game);
        rows[i].call(2, 31);
        rows[i].call(0, -1);
        EXPECT_EQ(rows[i].single[game], 2u) << "row " << i;
        EXPECT_EQ(rows[i].both[game], 1u) << "row " << i;
    }
    // Each count landed only in its own table.
    uint32_t sum = 0;
    // Words 17 to 47 are the player time histogram and 48 to 2217 the per-game tables. Four
    // functions with three valid calls each make 12, so a stray count in that range would raise
    // the sum.
    const uint32_t* words = (const uint32_t*)&b;
    for (int w = 17; w < 2218; w++)
        sum += words[w];
    EXPECT_EQ(sum, 12u);
}

TEST_F(ConfigMgrTest, ResultGradesByMode)
{
    CConfigMgr& m = boot(0);
    ConfigBookkeepingData& b = *m.bookkeeping;
    // The two grades belong to players 1 and 2. Mode 0 looks at the first and mode 1 at the
    // second, so the other grade may be anything; mode 2 needs both within 0 to 3 or counts
    // neither.
    m.SetBookRankHistogram(0, 4, 2, 3);   // player 1 alone: grade 1 only
    m.SetBookRankHistogram(0, 4, -1, 1);  // skipped
    m.SetBookRankHistogram(1, 4, 0, 3);   // player 2 alone: grade 2 only
    m.SetBookRankHistogram(2, 4, 1, 0);   // both
    m.SetBookRankHistogram(2, 4, 1, -1);  // skipped: one grade missing
    m.SetBookRankHistogram(2, 4, 4, 0);   // out of range: skipped
    m.SetBookRankHistogram(5, 4, 1, 1);   // other modes count nothing
    EXPECT_EQ(b.single.grade[4][0][2], 1u);
    EXPECT_EQ(b.single.grade[4][1][3], 1u);
    EXPECT_EQ(b.both.grade[4][0][1], 1u);
    EXPECT_EQ(b.both.grade[4][1][0], 1u);
    // One count from each of the two valid single calls and two from the valid two-player call
    // make 4. The range runs to the end of the image this time, so the players' own counters are
    // covered as well.
    const uint32_t* words = (const uint32_t*)&b;
    uint32_t sum = 0;
    for (int w = 17; w < 2230; w++)
        sum += words[w];
    EXPECT_EQ(sum, 4u);
}

TEST_F(ConfigMgrTest, TriggerPressesAndTheFirstPressTime)
{
    // The counter goes up with each press, while the time is kept from the first press until the
    // end of the game clears triggerDown. The press after that takes a new time, t0 + 300, since
    // the clock has not moved since the second press.
    CConfigMgr& m = boot(0);
    uint64_t t0 = CConfigMgr::NowMilli();
    m.SetBookPlGunTriggerPress(1);
    advanceMs(300);
    m.SetBookPlGunTriggerPress(1);
    EXPECT_EQ(m.bookkeeping->player[1].triggerPresses, 2u);
    EXPECT_EQ(m.bookkeeping->player[0].triggerPresses, 0u);
    EXPECT_EQ(m.triggerFirstPress[1], t0);
    EXPECT_EQ(m.triggerDown[1], 1);
    m.SetBookGmGameEnd();
    EXPECT_EQ(m.triggerDown[1], 0);
    m.SetBookPlGunTriggerPress(1);
    EXPECT_EQ(m.triggerFirstPress[1], t0 + 300);
    m.SetBookPlGunTriggerPress(2);  // no such player
    EXPECT_EQ(m.bookkeeping->player[1].triggerPresses, 3u);
}

TEST_F(ConfigMgrTest, BookkeepingViewInSeconds)
{
    CConfigMgr& m = boot(0);
    tagBOOKKEEPING_DATA view;
    // With no plays the average must be 0, not a division by zero, and the untouched shortest
    // time, all ones in the image, must be shown as 0.
    m.GetBookkeepingData(&view);
    EXPECT_EQ(view.averagePlayerSeconds, 0);
    EXPECT_EQ(view.shortestPlayerSeconds, 0);

    ConfigBookkeepingData& b = *m.bookkeeping;
    // Milliseconds are cut down to whole seconds, not rounded: 125999 becomes 125, 4999 becomes 4
    // and 7999 becomes 7. The average is 9000 ms over 3 plays, 3 s. The operating time uses both
    // words, 4294967312 ms, and becomes 4294967; from the low word alone it would be 0.
    b.playsEnded = 3;
    b.paidStarts = 2;
    b.continues = 1;
    b.operatingTime[0] = 0x00000010;  // 2^32 + 16 ms
    b.operatingTime[1] = 1;
    b.totalPlayTime[0] = 125999;
    b.totalPlayerTime[0] = 9000;  // 3 s per play
    b.longestPlayerTime[0] = 4999;
    b.shortestPlayerTime[0] = 1000;
    b.shortestPlayerTime[1] = 0;
    b.playerTimeHistogram[30] = 6;
    b.player[0].triggerPresses = 11;
    b.player[1].shownTime[0] = 7999;
    b.player[1].shownCount = 12;
    b.player[1].assignCount = 13;
    b.player[1].pedalPresses = 14;
    b.single.win1st[0] = 21;
    b.both.grade[30][1][3] = 22;
    m.GetBookkeepingData(&view);
    // The view is checked as plain words to pin its layout: 8 summary words, 31 histogram words
    // from 8, then 5 words per player from 39. The shown time takes one word here and two in the
    // image, so the players need 10 words, not 12.
    const int32_t* w = (const int32_t*)&view;
    const int32_t summary[8] = {3, 2, 1, (int32_t)((0x100000010ull) / 1000), 125, 3, 4, 1};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(w[i], summary[i]) << "summary word " << i;
    EXPECT_EQ(w[8 + 30], 6);
    const int32_t players[10] = {11, 0, 0, 0, 0, 0, 7, 12, 13, 14};
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(w[39 + i], players[i]) << "player word " << i;
    // The per-game tables follow unchanged, one word further on.
    EXPECT_EQ(memcmp(&w[49], &((const uint32_t*)&b)[48], 2170 * 4), 0);
    EXPECT_EQ(w[49], 21);
}

// ---------------------------------------------------------------------------
// The write-back service.

TEST_F(ConfigMgrTest, TheWriterWritesOnlyChangedRecords)
{
    CConfigMgr& m = boot(0);
    // Ends of the address ranges that hold both copies of a record, used to tell from the transfer
    // log which record a write belonged to.
    const uint32_t sramEnd[2] = {CONFIG_BOOKKEEPING_DUPLICATE + CONFIG_BOOKKEEPING_SIZE,
                                 CONFIG_RANKINGS_DUPLICATE + CONFIG_RANKINGS_SIZE};
    // Looks only at log entries added since the given position, so that the writes of power-on and
    // of earlier steps are left out.
    auto sramWrites = [&](size_t from, uint32_t lo, uint32_t hi) {
        std::vector<LbbSimTransfer> log = lbbSimSramLog();
        int n = 0;
        for (size_t i = from; i < log.size(); i++)
            if (log[i].request == LBB_IOC_SRAM_WRITE && log[i].address >= lo && log[i].address < hi)
                n++;
        return n;
    };
    // One run of the service: how far the clock moves before it, which flags are set, and which
    // records must have been written.
    struct Step {
        const char* what;
        uint64_t advanceMs;
        int settings, book, rank;  // dirty flags set before the run
        bool wroteSettings, wroteBook, wroteRank;
    };
    // The times add up from power-on: 100 + 1900 is exactly 2000 ms and not yet enough, one more
    // makes 2001 and writes the bookkeeping unasked. That write starts the interval again, so the
    // later steps, 10 ms apart, show the effect of the flags alone. A marked record is written
    // alone, without the other two.
    const Step steps[] = {
        {"nothing changed", 100, 0, 0, 0, false, false, false},
        {"exactly 2000 ms", 1900, 0, 0, 0, false, false, false},
        {"2001 ms", 1, 0, 0, 0, false, true, false},
        {"bookkeeping marked", 10, 0, 1, 0, false, true, false},
        {"settings marked", 10, 1, 0, 0, true, false, false},
        {"rankings marked", 10, 0, 0, 1, false, false, true},
        {"all marked", 10, 1, 1, 1, true, true, true},
        {"marks cleared", 10, 0, 0, 0, false, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        advanceMs(s.advanceMs);
        // All three flags are set by the step itself, so nothing is inherited from the run before.
        m.settingsDirty = s.settings;
        m.bookkeepingDirty = s.book;
        m.rankingsDirty = s.rank;
        uint32_t eeprom = vhI2cSimWriteCount();
        size_t from = lbbSimSramLog().size();
        EXPECT_EQ(ConfigMgr_ExecServer(), 0);
        EXPECT_EQ(vhI2cSimWriteCount() > eeprom, s.wroteSettings);
        EXPECT_EQ(sramWrites(from, CONFIG_BOOKKEEPING_PRIMARY, sramEnd[0]) > 0, s.wroteBook);
        EXPECT_EQ(sramWrites(from, CONFIG_RANKINGS_PRIMARY, sramEnd[1]) > 0, s.wroteRank);
        // A written record loses its mark, otherwise it would be written again on each run.
        EXPECT_EQ(m.settingsDirty + m.bookkeepingDirty + m.rankingsDirty, 0);
    }
}

TEST_F(ConfigMgrTest, ARefusedSettingsOrRankingsWriteIsTriedAgain)
{
    CConfigMgr& m = boot(0);
    m.rankings->solo[9].score = 1234;
    m.rankingsDirty = 1;
    // Refuses every backup memory write from the first one on; the second number is how many are
    // let through before that, and 0 in both places ends the fault. The mark must outlive the
    // failed run, since it is what makes the next run try again.
    lbbSimFailRequest(LBB_IOC_SRAM_WRITE, 0, -1);
    m.ExecServer();
    EXPECT_EQ(m.rankingsDirty, 1);
    lbbSimFailRequest(LBB_IOC_SRAM_WRITE, 0, 0);
    advanceMs(10);
    m.ExecServer();
    EXPECT_EQ(m.rankingsDirty, 0);
    ConfigRankingData r;
    ASSERT_EQ(readStored(m.rankingsRecord, &r), 0);
    EXPECT_EQ(r.solo[9].score, 1234);
}

// The record that is being written when the interruption comes.
struct InterruptRow {
    const char* name;
    int record;  // 0 settings (EEPROM), 1 bookkeeping, 2 rankings (backup memory)
};

// Shared steps of the interruption tests. prepare leaves an old store and remembers how the old
// and the changed contents look, the test repeats the change and breaks off its write, and verify
// powers on and compares. These tests do not move the clock, so the operating time cannot make two
// bookkeeping images differ.
class ConfigMgrInterrupt : public ConfigMgrTest, public ::testing::WithParamInterface<InterruptRow> {
protected:
    bool eeprom() const { return GetParam().record == 0; }
    // The file that keeps the state of the device under test. Each transfer that changes the
    // device replaces it, which is what countTransfers counts and where the writer is killed.
    const char* stateFile() const { return eeprom() ? VH_I2C_SIM_STATE_FILE : "lbb-sram.bin"; }
    // Changes the record's image to the new contents and marks it.
    void changeRecord(CConfigMgr& m)
    {
        // Every value differs from what makeNonDefault leaves, so old and new can be told apart.
        // The change depends only on the image it starts from: made in prepare and again after the
        // next boot, it gives the same new contents.
        switch (GetParam().record) {
        case 0:
            m.settings->difficulty = 0;
            m.settings->gun[0].accel.fullScale2 = 1111;
            m.settingsDirty = 1;
            break;
        case 1:
            for (int g = 0; g < CONFIG_GAME_NUM; g++)
                m.bookkeeping->both.lose1st[g] += 100;
            m.bookkeepingDirty = 1;
            break;
        default: {
            tagRANKDATA_BOTH e = {50000, 50000, {1, 1, 1, 0}, {2, 2, 2, 0}, 77};
            m.SetRankData(0, &e);
            m.rankingsDirty = 1;
            break;
        }
        }
    }
    // The old store (non-default, written) and the images of old and new.
    void prepare()
    {
        // The store carries over from one round to the next, and makeNonDefault adds to the
        // counters and rankings already there. Both images are therefore taken anew in each round.
        // No ExecServer follows the change, so the new contents are at first known only to
        // newImages.
        CConfigMgr& m = boot(0);
        makeNonDefault(m);
        oldImages = images(m);
        changeRecord(m);
        newImages = images(m);
        shutDown();
    }
    // Full copies of the three images, so they remain valid after the manager is deleted.
    struct Images {
        ConfigSettingsData s;
        ConfigBookkeepingData b;
        ConfigRankingData r;
    };
    static Images images(const CConfigMgr& m) { return Images{*m.settings, *m.bookkeeping, *m.rankings}; }
    // After the interruption a fresh power-on finds the changed record old or
    // new, and the others as they were.
    void verify(const std::string& where)
    {
        SCOPED_TRACE(where);
        CConfigMgr& m = reboot(0);
        Images got = images(m);
        const int rec = GetParam().record;
        // Compared without the headers. For the record that was being written either contents will
        // do, but a mixture of the two or a fall back to the defaults fails; the other records
        // must be unchanged.
        auto same = [](const void* a, const void* b, size_t n) { return payload(a, n) == payload(b, n); };
        bool sOld = same(&got.s, &oldImages.s, sizeof got.s), sNew = same(&got.s, &newImages.s, sizeof got.s);
        bool bOld = same(&got.b, &oldImages.b, sizeof got.b), bNew = same(&got.b, &newImages.b, sizeof got.b);
        bool rOld = same(&got.r, &oldImages.r, sizeof got.r), rNew = same(&got.r, &newImages.r, sizeof got.r);
        EXPECT_TRUE(rec == 0 ? sOld || sNew : sOld) << "settings";
        EXPECT_TRUE(rec == 1 ? bOld || bNew : bOld) << "bookkeeping";
        EXPECT_TRUE(rec == 2 ? rOld || rNew : rOld) << "rankings";
        shutDown();
    }
    // Device transfers of one uninterrupted write of the record.
    int countTransfers()
    {
        // Runs the same steps as an interrupted round, without the interruption, so that the count
        // matches the transfers the tests then stop at. ExecServer alone is inside the count; the
        // writes of power-on are not.
        prepare();
        CConfigMgr& m = boot(0);
        changeRecord(m);
        const int seen = testenv::CountReplacements(stateFile(), [&] { m.ExecServer(); });
        shutDown();
        return seen;
    }
    Images oldImages, newImages;
};

TEST_P(ConfigMgrInterrupt, DeviceStopsAnsweringMidWrite)
{
    int transfers = countTransfers();
    // With fewer than two transfers there would be no point between the copies at which to break
    // off, and the loop would prove little.
    ASSERT_GE(transfers, 2);
    // k is the number of transfers that still succeed. 0 stops the device before the first and k =
    // transfers lets the whole write through, so both ends are covered along with every point
    // between.
    for (int k = 0; k <= transfers; k++) {
        prepare();
        CConfigMgr& m = boot(0);
        changeRecord(m);
        if (eeprom())
            vhI2cSimStopAfterWrites(k);
        else
            lbbSimFailRequest(LBB_IOC_SRAM_WRITE, k, -1);
        m.ExecServer();
        // Both faults are lifted before the next power-on: verify is to judge what the
        // interruption left on the device, not how a dead device is handled.
        vhI2cSimStopAfterWrites(-1);
        lbbSimFailRequest(LBB_IOC_SRAM_WRITE, 0, 0);
        shutDown();
        verify("stopped after transfer " + std::to_string(k));
    }
}

TEST_P(ConfigMgrInterrupt, WriterKilledMidWrite)
{
    int transfers = countTransfers();
    ASSERT_GE(transfers, 2);
    for (int k = 1; k <= transfers; k++) {
        // Each transfer is tried at two moments, with the new state file written beside the old
        // one and with it already in place. The first leaves the device before the transfer, the
        // second after it.
        for (int stage : {VH_STATE_TEMP_WRITTEN, VH_STATE_REPLACED}) {
            prepare();
            const testenv::KilledWrite run = testenv::RunKilledAt(
                stateFile(), k, stage,
                [&] {
                    // The child powers on by itself because prepare has shut everything down in
                    // the parent. Setting up and writing are handed over separately, since k was
                    // counted over ExecServer alone.
                    startServer(0);
                    ConfigMgr_Init(640, 480);
                    pConfigMgr->DeviceStart();
                    changeRecord(*pConfigMgr);
                },
                [] {
                    pConfigMgr->ExecServer();
                    return 0;
                });
            // If the child ran to its end, nothing was interrupted and the check that follows
            // would pass without meaning anything, so this stops the test. The signal check then
            // makes sure that the child was killed and did not exit in some other way.
            ASSERT_TRUE(run.stopped) << "the child passed its stop point";
            EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGKILL);
            verify("killed at transfer " + std::to_string(k) + " stage " + std::to_string(stage));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Records, ConfigMgrInterrupt,
                         ::testing::Values(InterruptRow{"Settings", 0}, InterruptRow{"Bookkeeping", 1},
                                           InterruptRow{"Rankings", 2}),
                         [](const ::testing::TestParamInfo<InterruptRow>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// Rankings.

TEST_F(ConfigMgrTest, OnePlayerScoreEqualToAnEntryTakesItsPlace)
{
    // A new score goes in front of an equal one: 60000 gives place 0, and so does 60001. Adding 1
    // cannot reach the entry above, which is 3000 higher. One point below the last entry, 32999,
    // finds no place and gives -1.
    CConfigMgr& m = boot(0);
    for (int k = 0; k < 10; k++) {
        tagRANKDATA e = {m.rankings->solo[k].score, {}, 0};
        EXPECT_EQ(ConfigMgr_GetRankDataSort(&e), k) << "equal to entry " << k;
        e.score += 1;
        EXPECT_EQ(ConfigMgr_GetRankDataSort(&e), k) << "above entry " << k;
    }
    tagRANKDATA low = {m.rankings->solo[9].score - 1, {}, 0};
    EXPECT_EQ(ConfigMgr_GetRankDataSort(&low), -1);
}

TEST_F(ConfigMgrTest, TwoPlayerPositionBySumThenSyncRate)
{
    CConfigMgr& m = boot(0);
    // A reference into the live table. The new entry further down must be built from it before the
    // insertion, which moves the entries and changes what it refers to.
    const tagRANKDATA_BOTH& e3 = m.rankings->pair[3];  // 39000 + 39000, sync 85
    struct Row {
        int32_t s1, s2, sync;
        int position;
    };
    // The sum decides first: 40000 + 38000 is the same 78000 as entry 3, and 78001 beats it even
    // with a sync rate of 50. With equal sums the sync rate decides, where an equal rate goes in
    // front and 84 against 85 goes behind, to place 4.
    const Row rows[] = {
        {e3.score1, e3.score2, e3.syncRate, 3},      // equal total and sync
        {e3.score1 + 1000, e3.score2 - 1000, 85, 3}, // same total split differently
        {e3.score1, e3.score2, e3.syncRate - 1, 4},  // lower sync: after entry 3
        {e3.score1, e3.score2 + 1, 50, 3},           // higher total
        {100000, 100000, 50, 0},
        {30000, 30000, 55, 9},                       // equal to the last entry
        {30000, 30000, 54, -1},
        {0, 0, 100, -1},
    };
    for (const Row& row : rows) {
        tagRANKDATA_BOTH e = {row.s1, row.s2, {}, {}, row.sync};
        EXPECT_EQ(ConfigMgr_GetRankDataSort(&e), row.position) << row.s1 << "+" << row.s2 << " sync " << row.sync;
    }

    // Insertion at 3 pushes the old entries down and drops the last.
    ConfigRankingData before = *m.rankings;
    tagRANKDATA_BOTH mine = {e3.score1, e3.score2, {4, 5, 6, -999}, {7, 8, 9, 123}, e3.syncRate};
    // The position goes straight from the search to the insertion. The insertion moves the later
    // entries down by one and leaves the solo table alone; it does not mark the record, which is
    // left to the caller.
    ConfigMgr_SetRankData(ConfigMgr_GetRankDataSort(&mine), &mine);
    EXPECT_EQ(memcmp(&m.rankings->pair[3], &mine, sizeof mine), 0);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(memcmp(&m.rankings->pair[i], &before.pair[i], sizeof mine), 0) << i;
    for (int i = 4; i < 10; i++)
        EXPECT_EQ(memcmp(&m.rankings->pair[i], &before.pair[i - 1], sizeof mine), 0) << i;
    EXPECT_EQ(memcmp(m.rankings->solo, before.solo, sizeof before.solo), 0);
    EXPECT_EQ(m.rankingsDirty, 0);
}

TEST_F(ConfigMgrTest, InsertionStoresExactlyTheRecordAndSurvivesARestart)
{
    CConfigMgr& m = boot(1);
    ConfigRankingData before = *m.rankings;
    // 45000 equals default entry 5, so this is its proper place. The pair scores of 1 and 2 do not
    // deserve place 0, which shows that the insertion trusts the position and does not compare
    // scores.
    tagRANKDATA solo = {45000, {25, 26, -1, -999}, 1};
    tagRANKDATA last = {33000, {1, 2, 3, 4}, 0};
    tagRANKDATA_BOTH pair = {1, 2, {3, 4, 5, 6}, {7, 8, 9, 10}, 11};
    ConfigMgr_SetRankData(5, &solo);
    ConfigMgr_SetRankData(9, &last);
    ConfigMgr_SetRankData(0, &pair);
    // Positions outside 0 to 9 must change nothing. This matters for -1 above all, since the
    // search returns it for an entry without a place and the result may be passed on unchecked.
    for (int bad : {-1, 10, 1000}) {
        ConfigMgr_SetRankData(bad, &solo);
        ConfigMgr_SetRankData(bad, &pair);
    }
    EXPECT_EQ(memcmp(&m.rankings->solo[5], &solo, sizeof solo), 0);
    EXPECT_EQ(memcmp(&m.rankings->solo[6], &before.solo[5], sizeof solo), 0);
    // The first insertion had pushed the old entry 8 down to place 9. The second one puts its own
    // entry there, with nothing below it to move.
    EXPECT_EQ(memcmp(&m.rankings->solo[9], &last, sizeof last), 0);
    EXPECT_EQ(memcmp(&m.rankings->pair[0], &pair, sizeof pair), 0);
    EXPECT_EQ(memcmp(&m.rankings->pair[1], &before.pair[0], sizeof pair), 0);
    EXPECT_EQ(memcmp(&m.rankings->pair[9], &before.pair[8], sizeof pair), 0);
    ConfigRankingData inserted = *m.rankings;

    // The name entry marks the record when it closes; the next run writes it.
    m.rankingsDirty = 1;
    advanceMs(10);
    ConfigMgr_ExecServer();
    CConfigMgr& again = reboot(1);
    EXPECT_EQ(payload(again.rankings, sizeof inserted), payload(&inserted, sizeof inserted));
}

// ---------------------------------------------------------------------------
// Operator test mode.

// A mode controller that notes the modes asked of it.
struct RecordingModeCtrl : CModeCtrl {
    // SetNextMode is overridden to store the request instead of acting on it, so the test can
    // check both the mode asked for and how often.
    explicit RecordingModeCtrl(MlTaskSystem* system) : CModeCtrl(system) {}
    void SetNextMode(int mode) override { requests.push_back(mode); }
    std::vector<int> requests;
};

TEST_F(ConfigMgrTest, TestModeFreezesAndResumesTheOperatingClock)
{
    CConfigMgr& m = boot(0);
    makeNonDefault(m);
    ConfigSettingsData settings = *m.settings;
    advanceMs(30000);
    m.ExecServer();
    EXPECT_EQ(m.bookkeeping->operatingTime[0], 30000u);

    m.playFlags[0][CONFIG_PLAY_PLAYED] = 1;
    // Clears bookkeeping and rankings, keeps the settings and marks the two cleared records, so
    // the next service run stores them at once. It also stops the operating clock, which stays at
    // 0 until the test mode is left.
    m.ClearUserBackupData();
    Defaults d = defaultsOf(0);
    EXPECT_EQ(payload(m.rankings, sizeof d.rank), payload(&d.rank, sizeof d.rank));
    EXPECT_EQ(m.bookkeeping->single.win1st[5], 0u);
    EXPECT_EQ(memcmp(m.settings, &settings, sizeof settings), 0);
    EXPECT_EQ(m.bookkeepingDirty, 1);
    EXPECT_EQ(m.rankingsDirty, 1);
    m.ExecServer();
    ConfigRankingData r;
    ASSERT_EQ(readStored(m.rankingsRecord, &r), 0);
    EXPECT_EQ(r.solo[0].score, 60000);

    // Frozen at 0 while the test mode lasts.
    advanceMs(45000);
    m.ExecServer();
    EXPECT_EQ(m.bookkeeping->operatingTime[0], 0u);

    MlTaskSystem modeTasks;
    // The test sets the global ModeCtrl itself, and deleting the controller must clear it again.
    // The later ConfigMgr_ExitTestMode calls therefore run without a mode controller.
    RecordingModeCtrl* modes = new RecordingModeCtrl(&modeTasks);
    ModeCtrl = modes;
    ConfigMgr_ExitTestMode();
    EXPECT_EQ(modes->requests, std::vector<int>{MODE_ADVERTISE});
    delete modes;
    EXPECT_EQ(ModeCtrl, nullptr);
    EXPECT_EQ(m.playFlags[0][CONFIG_PLAY_PLAYED], 0);
    EXPECT_EQ(m.testStart, 0u);

    // The clock resumes from 0; the test task's repeated calls leave it alone.
    advanceMs(3000);
    // If each call restarted the clock, the result would be 2000 or 0. The expected 5000 ms is the
    // whole time since the first call, 3000 + 2000.
    ConfigMgr_ExitTestMode();
    advanceMs(2000);
    ConfigMgr_ExitTestMode();
    m.ExecServer();
    EXPECT_EQ(m.bookkeeping->operatingTime[0], 5000u);
    EXPECT_EQ(m.bookkeeping->operatingTime[1], 0u);
}

// Coin settings stored by the test mode run from leaving it, and whatever
// the credit service held goes on: credits, the coin counted toward the next
// credit (at the new rate), the bonus and service counts, the queued coin
// sounds and events and the pending coin-meter pulse.
struct StoredCreditRow {
    // The operator's new coin setting and what the same held coins must amount to under it.
    const char* name;
    uint8_t coinsPerCredit;  // the operator's new setting
    uint8_t credit, remain;
    const char* shown;
};

class ConfigMgrStoredCredit : public ConfigMgrTest, public ::testing::WithParamInterface<StoredCreditRow> {
protected:
    // The credit record as the test mode's coin pages store it, and the
    // test mode left.
    void leaveWithStored(uint8_t coinsPerCredit, uint8_t bonusAdder)
    {
        // Starts from the current credit record and changes two bytes, so the rest of the
        // configuration stays as it is. The record goes to the store and not to the running
        // service: leaving the test mode has to bring it in, and the checks below confirm that it
        // did. Assertions here end only this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        AM_SYSDATAwH_CREDIT stored = ctx().sysCredit;
        stored.config[AM_CREDIT_CFG_COINS_PER_CREDIT] = coinsPerCredit;
        stored.config[AM_CREDIT_CFG_BONUS_ADDER] = bonusAdder;
        ASSERT_EQ(amBackupRecordWriteDup(&stored, amSysDataRecord_Credit), 0);
        ctx().testMode = 1;
        ConfigMgr_ExitTestMode();
        uint8_t running[AM_CREDIT_CONFIG_SIZE];
        amCreditLoadConfig(running);
        ASSERT_EQ(running[AM_CREDIT_CFG_COINS_PER_CREDIT], coinsPerCredit);
        ASSERT_EQ(running[AM_CREDIT_CFG_BONUS_ADDER], bonusAdder);
    }
};

TEST_P(ConfigMgrStoredCredit, NothingTheServiceHeldIsLost)
{
    const StoredCreditRow& row = GetParam();
    boot(0);
    // Two coins a credit and a bonus coin every three coins.
    ASSERT_NO_FATAL_FAILURE(leaveWithStored(2, 3));
    // One coin through player 1's coin switch: a coin of two toward the
    // next credit, a coin toward the bonus, a meter pulse pending and a coin
    // sound queued; then a service credit with its count and sound; then an
    // event queued for the coin mechanism.
    ASSERT_EQ(amCreditUpdate(0, 0, nullptr, 0x01), 0);
    // The switch is let go again after being closed for one update, so the pair of calls makes a
    // single coin.
    ASSERT_EQ(amCreditUpdate(0, 0, nullptr, 0x00), 0);
    ASSERT_EQ(amCreditAddService(0, 1), 1);
    ASSERT_EQ(amCreditSetEvent(1, 1, 1, 0x0100), 0);
    // Confirms that there is something to lose: one coin of two and a meter pulse under way.
    // Without these the checks after the second exit could pass on an empty service.
    ASSERT_EQ(amCreditInfo.data[0].remain, 1);
    ASSERT_EQ(amCreditInfo.position[0].lastCounter[0], 1);

    ASSERT_NO_FATAL_FAILURE(leaveWithStored(row.coinsPerCredit, 3));
    const AM_CREDIT_DATA& d = amCreditInfo.data[0];
    EXPECT_EQ(d.credit, row.credit);
    EXPECT_EQ(d.remain, row.remain) << "the coin already in";
    EXPECT_EQ(d.coinToCredit, row.coinsPerCredit);
    // The bonus count stays at one coin of three in both rows, even where the coin itself has
    // become a credit under the new rate.
    EXPECT_EQ(d.bonusRemain, 1) << "the coin toward the bonus";
    EXPECT_EQ(d.serviceCount, 1);
    EXPECT_STREQ(amCreditGetCreditString(0), row.shown);
    EXPECT_EQ(amCreditInfo.position[0].lastCounter[0], 1) << "the meter pulse still pending";
    EXPECT_EQ(amCreditInfo.bookkeeping[AM_CREDIT_BOOK_TOTAL_COIN], 1u);
    // The two sounds come out in the order they were queued, and the 0 after them shows an empty
    // queue, so nothing was lost or queued twice. The event queue is checked the same way, ending
    // in a null pointer.
    EXPECT_EQ(amCreditGetSound(), 1) << "the coin's sound";
    EXPECT_EQ(amCreditGetSound(), 2) << "the service credit's sound";
    EXPECT_EQ(amCreditGetSound(), 0);
    const AM_CREDIT_EVENT* event = amCreditGetEvent();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->type, 1u);
    EXPECT_EQ(event->value[2], 0x0100u);
    EXPECT_EQ(amCreditGetEvent(), nullptr);
    // The credit record holds the setting in force; the arcade server hears
    // of changed credit data through the service's modified flag.
    AM_SYSDATAwH_CREDIT stored;
    ASSERT_EQ(readStored(amSysDataRecord_Credit, &stored), 0);
    EXPECT_EQ(stored.config[AM_CREDIT_CFG_COINS_PER_CREDIT], row.coinsPerCredit);
    EXPECT_EQ(memcmp(ctx().sysCredit.config, stored.config, sizeof stored.config), 0);
}

// One service credit and one loose coin are held in both cases. At three coins a credit, the coin
// is one third of the next, shown as "1 1/3". At one coin a credit, it is worth a credit by
// itself: 1 + 1 = 2 with nothing left over.
INSTANTIATE_TEST_SUITE_P(Rows, ConfigMgrStoredCredit,
                         ::testing::Values(StoredCreditRow{"ThreeCoinsACredit", 3, 1, 1, "1 1/3"},
                                           StoredCreditRow{"OneCoinACredit", 1, 2, 0, "2 "}),
                         [](const ::testing::TestParamInfo<StoredCreditRow>& info) {
                             return std::string(info.param.name);
                         });

// Leaving the test mode reloads the resident language banks (64 and 112) in
// the current language, whether they were loaded or not.
class ConfigMgrBankTest : public banktest::BankTest {
protected:
    void TearDown() override
    {
        // The manager is deleted before the bank fixture is torn down, as in the other fixture.
        delete pConfigMgr;
        pConfigMgr = nullptr;
        BankTest::TearDown();
    }
};

TEST_F(ConfigMgrBankTest, LeavingTheTestModeReloadsTheLanguageBanks)
{
    using banktest::rawChunk;
    // The number of chunks tells the files apart after loading: one for either bank in the first
    // language, two for bank 64 in English and three for bank 112 in English.
    writeBank(64, {{rawChunk("HCCL")}});
    writeBank(29, {{rawChunk("HCCL"), rawChunk("HBCL")}});  // bank 64 in English
    writeBank(112, {{rawChunk("HCCL")}});
    writeBank(434, {{rawChunk("HCCL"), rawChunk("HBCL"), rawChunk("HBCL")}});  // bank 112 in English
    // Only bank 64 is loaded beforehand, in the first language. It has to be replaced, while bank
    // 112 has to be loaded for the first time.
    load(64);
    ASSERT_EQ(CDataManager::GetDataNum(64), 1);
    ConfigMgr_Init(640, 480);
    DataMgr_SetLanguage(1);
    ConfigMgr_ExitTestMode();
    EXPECT_EQ(DataMgr_IsLoadDataBank(64), 1);
    EXPECT_EQ(CDataManager::GetDataNum(64), 2);
    EXPECT_EQ(DataMgr_IsLoadDataBank(112), 1);
    EXPECT_EQ(CDataManager::GetDataNum(112), 3);
    // The English data is filed under the number of the bank it stands for, so bank 29 itself does
    // not count as loaded. The job manager must have no job left in hand either.
    EXPECT_EQ(DataMgr_IsLoadDataBank(29), 0);
    EXPECT_EQ(g_pJobMgr->GetTaken(), 0u);
}

// ---------------------------------------------------------------------------
// The players' ranking summary.

struct FakeStats {
    // Values for one stage, given alike for each stage except the rank. The summary adds up six
    // stages, so 100 shots here become 600 in the result.
    int mode;
    int shots, hits, score;
    int chain[6];       // sub-kinds 1 to 5 (index 0 unused), per stage
    int stageRank[6];   // parameter 16 per stage
};
FakeStats g_stats;

// Answers for the player manager through the ConfigMgrPlayerStats pointer. The player number is
// ignored, so a test sees from the mode alone whether a player counts as taking part.
int fakeMode() { return g_stats.mode; }
int fakeParam(int player, int kind, int stage, int sub)
{
    (void)player;
    switch (kind) {
    case 9:
        return g_stats.score;
    case 10:
        return g_stats.shots;
    case 11:
        return g_stats.hits;
    case 15:
        // Sub-kinds outside 1 to 5 read as 0, so index 0 of the array, which is not used, cannot
        // slip into a sum.
        return sub >= 1 && sub <= 5 ? g_stats.chain[sub] : 0;
    case 16:
        return g_stats.stageRank[stage];
    default:
        return 0;
    }
}
const ConfigPlayerStatsSource kFakeStats = {fakeMode, fakeParam};

// The per-stage input, the player asked about, and the fields the summary must hold for it.
struct SummaryRow {
    const char* name;
    FakeStats stats;
    int player;
    int valid, accuracyGrade, qualityGrade, score, scoreGrade, rankPoints, overall;
    float accuracy, quality;
};

TEST_F(ConfigMgrTest, RankingSummaryGrades)
{
    // Stage ranks give points: six stages at rank 0 make 60 and six at rank 1 make 48. Chain hits
    // of sub-kind 1 alone give quality 0, those of sub-kind 5 alone 8.0. A player who is not in
    // the play is marked invalid but still gets his figures and grades, as the second row shows.
    const SummaryRow rows[] = {
        // 6 stages x 100 shots, 75 hits: 75 %; chains 10,10,10,10,10 -> quality 3.0
        {"Best", {0, 100, 75, 100000, {0, 10, 10, 10, 10, 10}, {0, 0, 0, 0, 0, 0}}, 0,
         1, 0, 1, 600000, 0, 60, 0, 75.0f, 3.0f},
        {"OtherPlayerAlone", {1, 100, 75, 100000, {0, 10, 10, 10, 10, 10}, {0, 0, 0, 0, 0, 0}}, 0,
         0, 0, 1, 600000, 0, 60, 0, 75.0f, 3.0f},
        // Hits above shots cap at 100 %; no chain hits: quality 0 (grade 4);
        // score grade: 0.5 x 164500 x 1.43 = 117617.5 <= 120000 when both play.
        {"BothCapped", {2, 10, 20, 20000, {0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}}, 1,
         1, 0, 4, 120000, 1, 48, 2, 100.0f, 0.0f},
        // No shots: accuracy 0 (grade 4); ranks out of range add nothing.
        {"NoShots", {0, 0, 0, 0, {0, 1, 0, 0, 0, 0}, {6, -1, 5, 5, 5, 5}}, 0,
         1, 4, 4, 0, 4, 4, 7, 0.0f, 0.0f},
        // Score capped at 9,999,999.
        {"ScoreCap", {0, 50, 27, 2000000, {0, 0, 0, 0, 0, 1}, {2, 2, 2, 2, 2, 3}}, 0,
         1, 2, 0, 9999999, 0, 34, 4, 54.0f, 8.0f},
    };
    ConfigMgrPlayerStats = &kFakeStats;
    for (const SummaryRow& row : rows) {
        SCOPED_TRACE(row.name);
        g_stats = row.stats;
        TPLRANKPLAYERINFO info;
        // Filled with a pattern first, so that a field the function leaves unset fails its check
        // instead of passing on a lucky zero.
        memset(&info, 0x7F, sizeof info);
        int result = CalcPlayerRankingInfo(&info, row.player);
        EXPECT_EQ(info.valid, row.valid);
        EXPECT_EQ(info.shots, row.stats.shots * 6);
        // The plain sum is kept even when the hits exceed the shots: 120 hits on 60 shots stay
        // 120, and the cap applies to the accuracy alone.
        EXPECT_EQ(info.hits, row.stats.hits * 6);
        EXPECT_FLOAT_EQ(info.accuracy, row.accuracy);
        EXPECT_EQ(info.accuracyGrade, row.accuracyGrade);
        for (int n = 2; n <= 5; n++)
            EXPECT_EQ(info.chainHits[n - 2], row.stats.chain[n] * 6);
        EXPECT_FLOAT_EQ(info.hitQuality, row.quality);
        EXPECT_EQ(info.hitQualityGrade, row.qualityGrade);
        EXPECT_EQ(info.score, row.score);
        EXPECT_EQ(info.scoreGrade, row.scoreGrade);
        EXPECT_EQ(info.rankPoints, row.rankPoints);
        EXPECT_EQ(info.overallRank, row.overall);
        EXPECT_EQ(result, row.overall);
    }
    // Without a player manager: nothing counted, full rank points, and no
    // player is valid.
    ConfigMgrPlayerStats = &ConfigMgrPlayerStatsReal;
    TPLRANKPLAYERINFO info;
    EXPECT_EQ(CalcPlayerRankingInfo(&info, 0), 0);
    EXPECT_EQ(info.valid, 0);
    EXPECT_EQ(info.shots, 0);
    EXPECT_EQ(info.rankPoints, 60);
    EXPECT_EQ(info.scoreGrade, 4);
}

}  // namespace
