// The JVS arcade server: opens the platform library's modules, enumerates the
// JVS I/O nodes, loads the system records, starts the credit service, and each
// frame posts one request per node and turns the answers into switches,
// analog values and credits held in one shared record.
#pragma once
#include <cstddef>
#include <cstdint>
#include <sys/time.h>

#include "cabinet/platform/am_jvs.h"
#include "cabinet/platform/am_sysdata.h"

// One switch byte with its previous value and edges.
struct JVS_SWITCH {
    uint8_t current;
    uint8_t previous;
    uint8_t pressed;   // current AND NOT previous
    uint8_t released;  // previous AND NOT current
};
static_assert(sizeof(JVS_SWITCH) == 4, "switch byte");

struct JVS_ANALOG {
    uint16_t current;
    uint16_t previous;
    int16_t delta;  // current - previous modulo 2^16
};

struct JVS_NODE {
    uint8_t address;  // 1 to 31; 0 = no node in this record
    _AM_JVS_NODE_INFO info;
    JVS_SWITCH sysSw;
    JVS_SWITCH plSw[2][2];
    JVS_ANALOG analog[8];
    int32_t requested;
    struct timeval sendTime;
    AM_JVS_REQ req;
    AM_JVS_ACK ack;
};

enum { IZ_ARCADE_MAX_NODES = 31, IZ_ARCADE_ERROR_RING = 600 };

struct ARCADE_CONTEXT {
    int32_t libStatus;
    int32_t baseboardAvailable;
    int32_t dipswStatus;
    uint8_t dipswAtStart;
    JVS_SWITCH dipsw;
    int32_t hmStatus;
    int32_t eepromStatus;
    int32_t jvsStatus;
    int32_t nodeCount;
    JVS_NODE node[IZ_ARCADE_MAX_NODES];
    int32_t errorRun;
    int32_t errorRingPos;
    int32_t errorRing[IZ_ARCADE_ERROR_RING];
    uint8_t creditNode[2];
    int32_t backupStatus;
    AM_SYSDATAwH_STATIC sysStatic;
    AM_SYSDATAwH_NETWORK_TYPE sysNetworkType;
    AM_SYSDATAwH_NETWORK sysNetwork[2];
    AM_SYSDATAwH_BACKUP sysBackup;
    AM_SYSDATAwH_CREDIT sysCredit;
    AM_SYSDATAwH_BOOTIDCRC sysBoot;
    int32_t backupDirty;
    int32_t testMode;
};

void IzArcadeServerStart();
int IzArcadeServerInitialize();
// Send step: posts each polled node's request.
void IzArcadeServerExecute();
// Receive step: DIP switches, answers, next requests, credit events, backup.
void IzArcadeServerIdleExecute();
void IzArcadeServerFinish();
ARCADE_CONTEXT* IzArcadeServerGetSharedContext();
int IzArcadeServerGetStatus();
int IzArcadeServerGetJvsError();

// Test hook: told each module's name ("backup", "credit", "jvs", "eeprom",
// "hwmon", "dipsw", "library") just before the finish closes it; null removes it.
typedef void (*IzArcadeCloseHook)(const char* module);
void IzArcadeServerSetCloseHook(IzArcadeCloseHook hook);

int __AmInitFunction1();
void JvsReceive(JVS_NODE* first);
void JvsNodeReceive(JVS_NODE* node);
JVS_NODE* JvsNodeReceiveSkip(JVS_NODE* node);
void JvsNodeSend(JVS_NODE* node);
