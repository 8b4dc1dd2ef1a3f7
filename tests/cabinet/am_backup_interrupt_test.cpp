#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "cabinet/platform/am_sysdata.h"
#include "tests/common/killed_write.h"
#include "tests/common/platform_fixture.h"

// Duplicated writes cut off after each of their device transfers: the device
// stops answering there, or the writing process is killed there (in a child,
// at a hook in the stand-ins' state writes). Afterwards a fresh opening over
// the same state folder must find one good copy, old or new and never a mix,
// and nothing else on the device may have changed.

namespace {

using Bytes = std::vector<uint8_t>;

struct Target {
    const char* name;
    const AM_BACKUP_RECORD* pair;
    const char* stateFile;
    uint32_t deviceSize;
    bool pageWrite;
};

const Target kTargets[] = {
    {"EepromPages", amSysDataRecord_Eth0, VH_I2C_SIM_STATE_FILE, VH_I2C_SIM_EEPROM_SIZE, true},
    {"Sram", amSysDataRecord_Backup, "lbb-sram.bin", LBB_SIM_DEFAULT_SRAM_SIZE, true},
};

class AmBackupInterruptTest : public testenv::PlatformTest, public ::testing::WithParamInterface<Target> {
protected:
    bool sram() const { return GetParam().pair[0].device == &amBackupDevInfo_BbBuSram; }
    uint32_t size() const { return GetParam().pair[0].size; }

    void open()
    {
        if (sram()) {
            openBaseboard();
        } else {
            openEeprom();
            amEepromSetWorkaround("enablepagewrite", GetParam().pageWrite);
        }
        ASSERT_EQ(amBackupInit(), 0);
    }
    void close()
    {
        amBackupExit();
        amEepromExit();
        amLibExit();
    }
    Bytes device() const
    {
        Bytes image(GetParam().deviceSize);
        EXPECT_EQ(vhStateRead(GetParam().stateFile, image.data(), image.size()), (long)image.size());
        return image;
    }
    static Bytes record(uint8_t seed, uint32_t size)
    {
        Bytes b(size, 0);
        for (uint32_t i = 4; i < size; i++)
            b[i] = (uint8_t)(seed + i * 13);
        return b;
    }
    // Writes the old record to both copies and leaves the devices closed.
    void prepare()
    {
        // Something beside the pair, to see that it stays.
        Bytes fill(GetParam().deviceSize);
        for (size_t i = 0; i < fill.size(); i++)
            fill[i] = (uint8_t)(i * 7 + 1);
        ASSERT_EQ(vhStateWriteAtomic(GetParam().stateFile, fill.data(), fill.size()), 1);
        open();
        Bytes old = oldRecord;
        ASSERT_EQ(amBackupRecordWriteDup(old.data(), GetParam().pair), 0);
        close();
        base = device();
    }
    // Writes the new record as an interrupted run would; returns the write's result.
    int writeNew()
    {
        open();
        Bytes b = newRecord;
        return amBackupRecordWriteDup(b.data(), GetParam().pair);
    }
    // What a fresh opening finds after the interruption.
    void verify(const std::string& where)
    {
        SCOPED_TRACE(where);
        close();
        Bytes after = device();  // whole: the state file is never torn
        const AM_BACKUP_RECORD* pair = GetParam().pair;
        for (size_t i = 0; i < after.size(); i++) {
            bool inPair = (i >= pair[0].start && i < pair[0].start + size()) ||
                          (i >= pair[1].start && i < pair[1].start + size());
            if (!inPair && after[i] != base[i]) {
                ADD_FAILURE() << "byte " << i << " changed";
                break;
            }
        }
        open();
        alignas(4) uint8_t buffer[96];
        ASSERT_EQ(amBackupRecordReadDup(pair, buffer), 0);
        Bytes got(buffer + 4, buffer + size());
        Bytes oldPayload(oldRecord.begin() + 4, oldRecord.end());
        Bytes newPayload(newRecord.begin() + 4, newRecord.end());
        EXPECT_TRUE(got == oldPayload || got == newPayload) << "a mix of old and new";
        // The primary now holds a good copy of what was read; a duplicate
        // that differs is either the new record or unreadable.
        alignas(4) uint8_t copy[96];
        ASSERT_EQ(amBackupRecordRead(&pair[0], copy), 0);
        EXPECT_EQ(Bytes(copy + 4, copy + size()), got);
        if (amBackupRecordRead(&pair[1], copy) == 0) {
            Bytes duplicate(copy + 4, copy + size());
            EXPECT_TRUE(duplicate == got || duplicate == newPayload);
        }
        // Writing again brings the pair together.
        Bytes b = newRecord;
        ASSERT_EQ(amBackupRecordWriteDup(b.data(), pair), 0);
        close();
        after = device();
        Bytes primary(after.begin() + pair[0].start, after.begin() + pair[0].start + size());
        Bytes duplicate(after.begin() + pair[1].start, after.begin() + pair[1].start + size());
        EXPECT_EQ(primary, duplicate);
        for (size_t i = 0; i < after.size(); i++) {
            bool inPair = (i >= pair[0].start && i < pair[0].start + size()) ||
                          (i >= pair[1].start && i < pair[1].start + size());
            if (!inPair && after[i] != base[i]) {
                ADD_FAILURE() << "byte " << i << " changed after the repair";
                break;
            }
        }
    }
    // Transfers of one uninterrupted duplicated write.
    int countTransfers()
    {
        prepare();
        const int transfers =
            testenv::CountReplacements(GetParam().stateFile, [&] { EXPECT_EQ(writeNew(), 0); });
        close();
        return transfers;
    }

    Bytes oldRecord = record(0x10, 96);
    Bytes newRecord = record(0x80, 96);
    Bytes base;
};

TEST_P(AmBackupInterruptTest, DeviceStopsAnswering)
{
    oldRecord.resize(size());
    newRecord.resize(size());
    int transfers = countTransfers();
    ASSERT_GE(transfers, 2);
    for (int k = 0; k <= transfers; k++) {
        prepare();
        if (sram())
            lbbSimFailRequest(LBB_IOC_SRAM_WRITE, k, -1);
        else
            vhI2cSimStopAfterWrites(k);
        int r = writeNew();
        if (k == transfers) {
            EXPECT_EQ(r, 0);
        } else if (!sram()) {
            EXPECT_EQ(r, -5);
        }
        lbbSimFailRequest(LBB_IOC_SRAM_WRITE, 0, 0);
        vhI2cSimStopAfterWrites(-1);
        verify("stopped after transfer " + std::to_string(k));
    }
}

TEST_P(AmBackupInterruptTest, WriterKilled)
{
    oldRecord.resize(size());
    newRecord.resize(size());
    int transfers = countTransfers();
    ASSERT_GE(transfers, 2);
    for (int k = 1; k <= transfers + 1; k++) {
        for (int stage : {VH_STATE_TEMP_WRITTEN, VH_STATE_REPLACED}) {
            prepare();
            const testenv::KilledWrite run = testenv::RunKilledAt(GetParam().stateFile, k, stage, nullptr, [&] {
                Bytes b = newRecord;
                AM_BACKUP_RECORD pair[2];
                memcpy(pair, GetParam().pair, sizeof pair);
                if (sram()) {
                    if (amLibInit(nullptr) != 0)
                        return 2;
                } else {
                    if (amEepromInit() != 0)
                        return 2;
                    amEepromSetWorkaround("enablepagewrite", GetParam().pageWrite);
                }
                amBackupInit();
                return amBackupRecordWriteDup(b.data(), pair) == 0 ? 0 : 3;
            });
            if (k <= transfers) {
                ASSERT_TRUE(run.stopped) << "the child passed its stop point";
                EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGKILL);
            } else {
                EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0);
            }
            verify("killed at transfer " + std::to_string(k) + " stage " + std::to_string(stage));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, AmBackupInterruptTest, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
