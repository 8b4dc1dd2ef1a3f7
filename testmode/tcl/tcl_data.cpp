/*
 * Binds the platform's system records to caller-owned buffers and gathers facts about the machine.
 * Each record wrapper keeps a buffer pointer, and its Load and Save move data between that buffer
 * and the duplicated backup record. TCL_DATA constructs all the wrappers together, while the
 * static m_this pointers let other code find them. Saving the credit settings also reaches through
 * TCL_DATA to the backup wrapper, so that path needs a live bundle with a backup buffer.
 */
#include "testmode/tcl/tcl_data.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cabinet/platform/am_credit.h"
#include "cabinet/platform/am_disk.h"
#include "cabinet/platform/am_osinfo.h"
#include "varenholt/sysroot/vh_sysroot.h"

// Each pointer names the instance constructed last, and destroying an instance of that class sets
// it to null without checking which one it named. Keep one instance of each class at a time, and
// test for null before use.
TCL_DATA* TCL_DATA::m_this = nullptr;
TCL_STATIC_INFO* TCL_STATIC_INFO::m_this = nullptr;
TCL_OS_INFO* TCL_OS_INFO::m_this = nullptr;
TCL_NETWORK_TYPE* TCL_NETWORK_TYPE::m_this = nullptr;
TCL_CREDIT_CONFIG* TCL_CREDIT_CONFIG::m_this = nullptr;
TCL_BACKUP_INFO* TCL_BACKUP_INFO::m_this = nullptr;
TCL_SWITCH_DATA* TCL_SWITCH_DATA::m_this = nullptr;
TCL_JVS_CONTEXT* TCL_JVS_CONTEXT::m_this = nullptr;
TCL_BOOT* TCL_BOOT::m_this = nullptr;

TCL_STATIC_INFO::TCL_STATIC_INFO(AM_SYSDATAwH_STATIC* record) : m_record(record) { m_this = this; }
TCL_STATIC_INFO::~TCL_STATIC_INFO() { m_this = nullptr; }
// The argument order differs between the two calls: reading takes the descriptor first, writing
// takes the buffer first. The same holds for the other record wrappers.
int TCL_STATIC_INFO::Load() { return amBackupRecordReadDup(amSysDataRecord_Static, m_record); }
int TCL_STATIC_INFO::Save() { return amBackupRecordWriteDup(m_record, amSysDataRecord_Static); }

TCL_NETWORK_TYPE::TCL_NETWORK_TYPE(AM_SYSDATAwH_NETWORK_TYPE* record) : m_record(record) { m_this = this; }
TCL_NETWORK_TYPE::~TCL_NETWORK_TYPE() { m_this = nullptr; }
int TCL_NETWORK_TYPE::Load() { return amBackupRecordReadDup(amSysDataRecord_NetworkType, m_record); }
int TCL_NETWORK_TYPE::Save() { return amBackupRecordWriteDup(m_record, amSysDataRecord_NetworkType); }

TCL_NETWORK_CONFIG::TCL_NETWORK_CONFIG(int device, AM_SYSDATAwH_NETWORK* record)
    : m_device(0), m_descriptor(amSysDataRecord_Eth0), m_record(record)
{
    SelectDevice(device);
}

// Changes only the number and the descriptor; the buffer keeps its contents until Load is called.
// Devices 1 and 2 both map to the Eth1 record, so saving either one writes the same stored record.
void TCL_NETWORK_CONFIG::SelectDevice(int device)
{
    m_device = device;
    m_descriptor = device == 0 ? amSysDataRecord_Eth0 : amSysDataRecord_Eth1;
}

int TCL_NETWORK_CONFIG::Load() { return amBackupRecordReadDup(m_descriptor, m_record); }
int TCL_NETWORK_CONFIG::Save() { return amBackupRecordWriteDup(m_record, m_descriptor); }

TCL_BACKUP_INFO::TCL_BACKUP_INFO(AM_SYSDATAwH_BACKUP* record) : m_record(record) { m_this = this; }
TCL_BACKUP_INFO::~TCL_BACKUP_INFO() { m_this = nullptr; }
int TCL_BACKUP_INFO::Load() { return amBackupRecordReadDup(amSysDataRecord_Backup, m_record); }
int TCL_BACKUP_INFO::Save() { return amBackupRecordWriteDup(m_record, amSysDataRecord_Backup); }

TCL_CREDIT_CONFIG::TCL_CREDIT_CONFIG(AM_SYSDATAwH_CREDIT* record) : m_record(record) { m_this = this; }
TCL_CREDIT_CONFIG::~TCL_CREDIT_CONFIG() { m_this = nullptr; }
int TCL_CREDIT_CONFIG::Load() { return amBackupRecordReadDup(amSysDataRecord_Credit, m_record); }

int TCL_CREDIT_CONFIG::Save()
{
    // Without a backup record to take them, the credit service's live data
    // stay marked as modified for whoever stores them next.
    AM_SYSDATAwH_BACKUP* backup = TCL_DATA::m_this ? TCL_DATA::m_this->m_backupInfo.GetRecord() : nullptr;
    if (backup) {
        // The live credits and bookkeeping must be copied into the backup buffer before Save
        // writes it below; otherwise the stored record would hold older counts.
        amCreditLoadData(reinterpret_cast<AM_CREDIT_DATA*>(backup->credit));
        amCreditIsModified(1);
        amCreditLoadBookkeeping(backup->bookkeeping);
        amCreditIsModified(2);
    }
    int result = amBackupRecordWriteDup(m_record, amSysDataRecord_Credit);
    if (backup) {
        // The backup record is written even when the credit write failed. The first failure is
        // what the caller gets: if both writes fail, the credit record's code is returned and the
        // backup's is dropped.
        int backupResult = TCL_DATA::m_this->m_backupInfo.Save();
        if (result == 0)
            result = backupResult;
    }
    return result;
}

// Stores the four pointers without reading through them; each may be null, as in the shorter
// TCL_DATA constructors.
TCL_SWITCH_DATA::TCL_SWITCH_DATA(uint8_t* switches, _AM_JVS_NODE_INFO* nodeInfo, AM_JVS_REQ* request, AM_JVS_ACK* ack)
    : m_switches(switches), m_nodeInfo(nodeInfo), m_request(request), m_ack(ack)
{
    m_this = this;
}
TCL_SWITCH_DATA::~TCL_SWITCH_DATA() { m_this = nullptr; }

TCL_JVS_CONTEXT::TCL_JVS_CONTEXT()
{
    memset(m_context, 0, sizeof m_context);
    m_this = this;
}
TCL_JVS_CONTEXT::~TCL_JVS_CONTEXT() { m_this = nullptr; }

int tclReadBootRecord(AM_SYSDATA_BOOT* record)
{
    // Clearing first is what leaves the record all zero on the failure return, and the model byte
    // 0 on success.
    memset(record, 0, sizeof *record);
    // The file holds the boot id's first sector, which names the release.
    uint8_t header[512];
    // The signature is compared only after a successful read, because header is uninitialised
    // until then.
    if (amDiskBootIdReadTemporary(header) != 0 || memcmp(header + offsetof(AM_DISK_BOOTID, magic), "BTID", 4) != 0)
        return -1;
    // Copies exactly four characters with no terminator, so gameId must not be handled as a C
    // string.
    memcpy(record->gameId, header + offsetof(AM_DISK_BOOTID, gameId), sizeof record->gameId);
    return 0;
}

// Unlike the record wrappers, this one copies the data, so the caller's record need not outlive
// it. A null record leaves all zeros.
TCL_BOOT::TCL_BOOT(const AM_SYSDATA_BOOT* record)
{
    memset(&m_record, 0, sizeof m_record);
    if (record)
        m_record = *record;
    m_this = this;
}
TCL_BOOT::~TCL_BOOT() { m_this = nullptr; }

// Machine facts

TCL_OS_INFO::TCL_OS_INFO() : m_memoryMB(0), m_diskMB(0)
{
    // Every fact starts empty or zero because Load stops at its first failure and its result is
    // not kept here.
    m_kernelRelease[0] = '\0';
    m_diskModel[0] = '\0';
    m_graphics[0] = '\0';
    m_audio[0] = '\0';
    m_this = this;
    Load();
}

TCL_OS_INFO::~TCL_OS_INFO() { m_this = nullptr; }

// Copies at most size - 1 bytes of text as a terminated text, without a
// trailing line end.
static void _tclCopyLine(char* out, size_t size, const char* text, size_t length)
{
    // size must be at least 1, or size - 1 would wrap round. The cut comes before the line-end
    // test, and one line end at most is dropped: "2.6\n" has length 4 and becomes "2.6".
    length = std::min(length, size - 1);
    memcpy(out, text, length);
    if (length > 0 && out[length - 1] == '\n')
        length--;
    out[length] = '\0';
}

// Reads at most limit bytes of a system file below the system layer's root
// into out; false when the file cannot be opened.
static bool _tclReadSystemFile(const char* path, char* out, size_t size, size_t limit)
{
    FILE* f = vhSysFopen(path, "r");
    if (!f)
        return false;
    char buffer[128];
    // The local buffer caps the read at 128 bytes whatever the limit. An empty file gives an empty
    // text and still counts as success.
    size_t n = fread(buffer, 1, std::min(limit, sizeof buffer), f);
    fclose(f);
    _tclCopyLine(out, size, buffer, n);
    return true;
}

int TCL_OS_INFO::Load()
{
    char text[128];
    // Only the first 16 bytes of the release are taken, so a longer one is cut.
    if (!_tclReadSystemFile("/proc/sys/kernel/osrelease", text, sizeof text, 16))
        return 0;
    _tclCopyLine(m_kernelRelease, sizeof m_kernelRelease, text, strlen(text));

    // The memory total, the graphics device and the audio controller are
    // probed by the platform library through the same system layer.
    AM_SYSTEMINFO info;
    memset(&info, 0, sizeof info);
    // This call reports success as non-zero, the reverse of the record calls, which return 0.
    if (!amOsinfoGetSystemInformation(&info))
        return 0;
    m_memoryMB = (int)info.memoryMB;
    // strnlen stops after 64 bytes even without a terminator, and the copy then keeps at most 63
    // characters.
    _tclCopyLine(m_graphics, sizeof m_graphics, info.graphicsCard, strnlen(info.graphicsCard, 64));
    _tclCopyLine(m_audio, sizeof m_audio, info.soundController, strnlen(info.soundController, 64));

    if (!_tclReadSystemFile("/proc/ide/hdb/capacity", text, sizeof text, 32))
        return 0;
    // The capacity is in 512-byte sectors, 2048 to the megabyte, and the division rounds down:
    // 78125000 sectors give 38146.
    m_diskMB = (int)(strtol(text, nullptr, 10) / 2048);
    if (!_tclReadSystemFile("/proc/ide/hdb/model", text, sizeof text, 64))
        return 0;
    _tclCopyLine(m_diskModel, sizeof m_diskModel, text, strlen(text));
    return 1;
}

// The bundle

TCL_DATA::TCL_DATA() : TCL_DATA(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr)
{
}

TCL_DATA::TCL_DATA(AM_SYSDATAwH_STATIC* staticRecord, AM_SYSDATAwH_NETWORK_TYPE* networkType,
                   AM_SYSDATAwH_NETWORK* network0, AM_SYSDATAwH_NETWORK* network1, AM_SYSDATAwH_NETWORK* network2,
                   AM_SYSDATAwH_CREDIT* credit, AM_SYSDATAwH_BACKUP* backup)
    : TCL_DATA(staticRecord, networkType, network0, network1, network2, credit, backup, nullptr, nullptr, nullptr,
               nullptr, nullptr)
{
}

TCL_DATA::TCL_DATA(AM_SYSDATAwH_STATIC* staticRecord, AM_SYSDATAwH_NETWORK_TYPE* networkType,
                   AM_SYSDATAwH_NETWORK* network0, AM_SYSDATAwH_NETWORK* network1, AM_SYSDATAwH_NETWORK* network2,
                   AM_SYSDATAwH_CREDIT* credit, AM_SYSDATAwH_BACKUP* backup, uint8_t* switches,
                   _AM_JVS_NODE_INFO* nodeInfo, AM_JVS_REQ* request, AM_JVS_ACK* ack)
    : TCL_DATA(staticRecord, networkType, network0, network1, network2, credit, backup, nullptr, switches, nodeInfo,
               request, ack)
{
}

TCL_DATA::TCL_DATA(AM_SYSDATAwH_STATIC* staticRecord, AM_SYSDATAwH_NETWORK_TYPE* networkType,
                   AM_SYSDATAwH_NETWORK* network0, AM_SYSDATAwH_NETWORK* network1, AM_SYSDATAwH_NETWORK* network2,
                   AM_SYSDATAwH_CREDIT* credit, AM_SYSDATAwH_BACKUP* backup, const AM_SYSDATA_BOOT* boot)
    : TCL_DATA(staticRecord, networkType, network0, network1, network2, credit, backup, boot, nullptr, nullptr,
               nullptr, nullptr)
{
}

// Every other constructor ends up here, with null for whatever it was not given. Members are built
// in declaration order, so the system files are read by m_osInfo during construction, even for an
// empty bundle. m_this is set last, once all the members exist.
TCL_DATA::TCL_DATA(AM_SYSDATAwH_STATIC* staticRecord, AM_SYSDATAwH_NETWORK_TYPE* networkType,
                   AM_SYSDATAwH_NETWORK* network0, AM_SYSDATAwH_NETWORK* network1, AM_SYSDATAwH_NETWORK* network2,
                   AM_SYSDATAwH_CREDIT* credit, AM_SYSDATAwH_BACKUP* backup, const AM_SYSDATA_BOOT* boot,
                   uint8_t* switches, _AM_JVS_NODE_INFO* nodeInfo, AM_JVS_REQ* request, AM_JVS_ACK* ack)
    : m_staticInfo(staticRecord),
      m_networkType(networkType),
      m_networkConfig{{0, network0}, {1, network1}, {2, network2}},
      m_creditConfig(credit),
      m_backupInfo(backup),
      m_switchData(switches, nodeInfo, request, ack),
      m_boot(boot)
{
    m_this = this;
}

TCL_DATA::~TCL_DATA()
{
    m_this = nullptr;
}
