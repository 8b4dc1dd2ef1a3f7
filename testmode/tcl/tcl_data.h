// The test mode's view of the platform's system records: one wrapper per
// record (static, network type, the network interfaces, credit settings,
// credit backup with its coin bookkeeping, boot record) over buffers the test
// task owns, loaded and saved with the duplicated backup-record calls, plus
// the machine's own facts. The bundle and each wrapper publish themselves
// through a static m_this, so pages reach the data without being handed it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "cabinet/platform/am_backup.h"
#include "cabinet/platform/am_jvs.h"
#include "cabinet/platform/am_sysdata.h"

// The boot program's record of the installed game.
struct AM_SYSDATA_BOOT {
    char gameId[4];
    uint8_t reserved;
    uint8_t model;  // 0 client, 1 server
    uint8_t rest[58];
};
static_assert(sizeof(AM_SYSDATA_BOOT) == 64, "boot record");
static_assert(offsetof(AM_SYSDATA_BOOT, model) == 5, "model byte");

class TCL_STATIC_INFO {
public:
    explicit TCL_STATIC_INFO(AM_SYSDATAwH_STATIC* record = nullptr);
    ~TCL_STATIC_INFO();
    // The platform call's result: 0, or a negative code.
    int Load();
    int Save();
    AM_SYSDATAwH_STATIC* GetRecord() const { return m_record; }

    static TCL_STATIC_INFO* m_this;

private:
    AM_SYSDATAwH_STATIC* m_record;
};

// Facts about the machine, read from the system layer at construction.
class TCL_OS_INFO {
public:
    TCL_OS_INFO();
    ~TCL_OS_INFO();
    // 1 when every fact was read; 0 at the first that could not be, leaving
    // the later ones as they were.
    int Load();

    char m_kernelRelease[24];
    int m_memoryMB;
    int m_diskMB;
    char m_diskModel[64];
    char m_graphics[64];
    char m_audio[64];

    static TCL_OS_INFO* m_this;
};

class TCL_NETWORK_TYPE {
public:
    explicit TCL_NETWORK_TYPE(AM_SYSDATAwH_NETWORK_TYPE* record = nullptr);
    ~TCL_NETWORK_TYPE();
    int Load();
    int Save();
    AM_SYSDATAwH_NETWORK_TYPE* GetRecord() const { return m_record; }

    static TCL_NETWORK_TYPE* m_this;

private:
    AM_SYSDATAwH_NETWORK_TYPE* m_record;
};

// One network interface's settings. Device 0 is the main interface; every
// other device number shows the extended interface's record.
class TCL_NETWORK_CONFIG {
public:
    TCL_NETWORK_CONFIG(int device, AM_SYSDATAwH_NETWORK* record = nullptr);
    int Load();
    int Save();
    void SelectDevice(int device);
    int GetDevice() const { return m_device; }
    const AM_BACKUP_RECORD* GetDescriptor() const { return m_descriptor; }
    AM_SYSDATAwH_NETWORK* GetRecord() const { return m_record; }

private:
    int m_device;
    const AM_BACKUP_RECORD* m_descriptor;
    AM_SYSDATAwH_NETWORK* m_record;
};

class TCL_CREDIT_CONFIG {
public:
    explicit TCL_CREDIT_CONFIG(AM_SYSDATAwH_CREDIT* record = nullptr);
    ~TCL_CREDIT_CONFIG();
    int Load();
    // Refreshes the backup record's copy of the live credits and coin
    // bookkeeping from the credit service (clearing its modified marks),
    // then writes the credit record and the backup record.
    int Save();
    AM_SYSDATAwH_CREDIT* GetRecord() const { return m_record; }

    static TCL_CREDIT_CONFIG* m_this;

private:
    AM_SYSDATAwH_CREDIT* m_record;
};

class TCL_BACKUP_INFO {
public:
    explicit TCL_BACKUP_INFO(AM_SYSDATAwH_BACKUP* record = nullptr);
    ~TCL_BACKUP_INFO();
    int Load();
    int Save();
    AM_SYSDATAwH_BACKUP* GetRecord() const { return m_record; }

    static TCL_BACKUP_INFO* m_this;

private:
    AM_SYSDATAwH_BACKUP* m_record;
};

class TCL_SWITCH_DATA {
public:
    TCL_SWITCH_DATA(uint8_t* switches = nullptr, _AM_JVS_NODE_INFO* nodeInfo = nullptr, AM_JVS_REQ* request = nullptr,
                    AM_JVS_ACK* ack = nullptr);
    ~TCL_SWITCH_DATA();

    uint8_t* m_switches;
    _AM_JVS_NODE_INFO* m_nodeInfo;
    AM_JVS_REQ* m_request;
    AM_JVS_ACK* m_ack;

    static TCL_SWITCH_DATA* m_this;
};

class TCL_JVS_CONTEXT {
public:
    TCL_JVS_CONTEXT();
    ~TCL_JVS_CONTEXT();

    uint32_t m_context[64];

    static TCL_JVS_CONTEXT* m_this;
};

// Reads the boot record of the running game into record: the game id of the
// release image the boot program started, from the boot id it left for the
// game (AM_DISK_BOOTID_FILE). The model byte stays 0 (client), since the
// boot id names no network role. 0, or -1 with the record all zero when
// there is no release boot id.
int tclReadBootRecord(AM_SYSDATA_BOOT* record);

class TCL_BOOT {
public:
    explicit TCL_BOOT(const AM_SYSDATA_BOOT* record = nullptr);
    ~TCL_BOOT();
    const AM_SYSDATA_BOOT& GetRecord() const { return m_record; }

    AM_SYSDATA_BOOT m_record;

    static TCL_BOOT* m_this;
};

class TCL_DATA {
public:
    TCL_DATA();
    TCL_DATA(AM_SYSDATAwH_STATIC* staticRecord, AM_SYSDATAwH_NETWORK_TYPE* networkType, AM_SYSDATAwH_NETWORK* network0,
             AM_SYSDATAwH_NETWORK* network1, AM_SYSDATAwH_NETWORK* network2, AM_SYSDATAwH_CREDIT* credit,
             AM_SYSDATAwH_BACKUP* backup);
    TCL_DATA(AM_SYSDATAwH_STATIC* staticRecord, AM_SYSDATAwH_NETWORK_TYPE* networkType, AM_SYSDATAwH_NETWORK* network0,
             AM_SYSDATAwH_NETWORK* network1, AM_SYSDATAwH_NETWORK* network2, AM_SYSDATAwH_CREDIT* credit,
             AM_SYSDATAwH_BACKUP* backup, uint8_t* switches, _AM_JVS_NODE_INFO* nodeInfo, AM_JVS_REQ* request,
             AM_JVS_ACK* ack);
    TCL_DATA(AM_SYSDATAwH_STATIC* staticRecord, AM_SYSDATAwH_NETWORK_TYPE* networkType, AM_SYSDATAwH_NETWORK* network0,
             AM_SYSDATAwH_NETWORK* network1, AM_SYSDATAwH_NETWORK* network2, AM_SYSDATAwH_CREDIT* credit,
             AM_SYSDATAwH_BACKUP* backup, const AM_SYSDATA_BOOT* boot);
    TCL_DATA(AM_SYSDATAwH_STATIC* staticRecord, AM_SYSDATAwH_NETWORK_TYPE* networkType, AM_SYSDATAwH_NETWORK* network0,
             AM_SYSDATAwH_NETWORK* network1, AM_SYSDATAwH_NETWORK* network2, AM_SYSDATAwH_CREDIT* credit,
             AM_SYSDATAwH_BACKUP* backup, const AM_SYSDATA_BOOT* boot, uint8_t* switches,
             _AM_JVS_NODE_INFO* nodeInfo, AM_JVS_REQ* request, AM_JVS_ACK* ack);
    // Clears m_this before the members go.
    ~TCL_DATA();

    TCL_STATIC_INFO m_staticInfo;
    TCL_OS_INFO m_osInfo;
    TCL_NETWORK_TYPE m_networkType;
    TCL_NETWORK_CONFIG m_networkConfig[3];
    TCL_CREDIT_CONFIG m_creditConfig;
    TCL_BACKUP_INFO m_backupInfo;
    TCL_SWITCH_DATA m_switchData;
    TCL_JVS_CONTEXT m_jvsContext;
    TCL_BOOT m_boot;

    static TCL_DATA* m_this;
};
