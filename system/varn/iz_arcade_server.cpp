/*
 * Brings up the platform library and the JVS nodes, then runs a request and answer cycle whose
 * results land in the static s_Context. IzArcadeServerStart has to come first, because it clears
 * that record and opens the library; IzArcadeServerInitialize then finds the nodes, loads the
 * stored records and starts the credit service. After that, IzArcadeServerExecute posts the packet
 * each polled node has ready, and IzArcadeServerIdleExecute collects the answers, builds the next
 * packets and saves changed credits. Both return at once unless the status is 3.
 */
#include "system/varn/iz_arcade_server.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "cabinet/platform/am_backup.h"
#include "cabinet/platform/am_credit.h"
#include "cabinet/platform/am_dipsw.h"
#include "cabinet/platform/am_eeprom.h"
#include "cabinet/platform/am_hm.h"
#include "cabinet/platform/am_lib.h"
#include "cabinet/platform/am_misc.h"

static ARCADE_CONTEXT s_Context;
static int32_t s_Status;

// The credit event taken from the credit service and not yet handled.
static AM_CREDIT_EVENT s_pendingEvent;
static int s_eventPending;

static const int32_t JVS_ANSWER_WAIT_US = 15000;
static const int32_t JVS_ERROR_RUN_LIMIT = 10;
static const int32_t JVS_ERROR_RING_LIMIT = 60;

// One write per line on file descriptor 1.
static void _izArcadeLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
static void _izArcadeLog(const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0)
        return;
    // vsnprintf returns the length the whole line would have had, which can exceed the buffer. A
    // 300-character line is cut to the 255 characters that were stored, and the terminator is not
    // written.
    size_t length = (size_t)n < sizeof line ? (size_t)n : sizeof line - 1;
    ssize_t written = write(1, line, length);
    (void)written;
}

// Edges come from comparing the new byte with the last one: going from 0x41 to 0xC0 gives pressed
// 0x80 and released 0x01, while bit 0x40, set in both, appears in neither.
static void _izSwitchUpdate(JVS_SWITCH* sw, uint8_t value)
{
    uint8_t old = sw->current;
    sw->previous = old;
    sw->current = value;
    sw->pressed = (uint8_t)(value & ~old);
    sw->released = (uint8_t)(old & ~value);
}

// Used when no fresh byte is available: the level stays, so a held button remains held, but the
// edges are cleared so that one press is not reported twice.
static void _izSwitchHold(JVS_SWITCH* sw)
{
    sw->previous = sw->current;
    sw->pressed = 0;
    sw->released = 0;
}

// Outside test mode only the first two records are polled. They are the ones with the highest
// addresses, and the same ones that __AmInitFunction1 enters in creditNode.
static int _izPolledCount()
{
    int n = s_Context.nodeCount;
    if (!s_Context.testMode && n > 2)
        n = 2;
    return n;
}

// The error holds after 10 failed answers in a row, or 60 failures among the last 600 recorded
// results. The ring counts results, not frames, so two polled nodes fill it twice as fast as one.
static bool _izErrorLatched()
{
    if (s_Context.errorRun >= JVS_ERROR_RUN_LIMIT)
        return true;
    int failures = 0;
    for (int32_t v : s_Context.errorRing)
        failures += v == 1;
    return failures >= JVS_ERROR_RING_LIMIT;
}

static void _izErrorRecord(bool failed)
{
    // Once the limit is reached nothing more is recorded, so later good answers cannot clear the
    // error; the counters stay as they are until IzArcadeServerStart zeroes the context.
    if (_izErrorLatched())
        return;
    if (failed) {
        s_Context.errorRun++;
    } else {
        s_Context.errorRun = 0;
    }
    s_Context.errorRing[s_Context.errorRingPos] = failed ? 1 : 0;
    s_Context.errorRingPos = (s_Context.errorRingPos + 1) % IZ_ARCADE_ERROR_RING;
}

void IzArcadeServerStart()
{
    s_Status = 1;
    // Zero is the empty state the rest relies on: a node address of 0 means no node, and requested
    // 0 means no answer is awaited.
    memset(&s_Context, 0, sizeof s_Context);
    s_eventPending = 0;
    s_Context.libStatus = amLibInit(nullptr);
    if (s_Context.libStatus != 0) {
        _izArcadeLog("ArcadeInit: Fatal error.\n");
    } else {
        s_Context.dipswStatus = amDipswInit();
        if (s_Context.dipswStatus >= 0)
            amDipswGetData(&s_Context.dipswAtStart);
    }
    s_Status = 2;
}

// Posts a node's request and waits for its answer; the baseboard ends every
// exchange with an answer or an error.
static int _izExchange(JVS_NODE* node)
{
    int r = amJvsSendRequest(&node->req);
    if (r < 0)
        return r;
    do {
        r = amJvsRecvAcknowledge(&node->req, &node->ack);
    } while (r == AM_JVS_NOT_YET);
    return r;
}

// Runs two exchanges through the same packet pair, first the I/O id and then the node information.
// Each answer has to be parsed before the request is cleared for the next exchange. The function
// information gathered here later decides what JvsNodeSend asks for.
static int _izEnumerate(JVS_NODE* node, uint8_t address)
{
    node->address = address;
    if (amJvspClearPacket(&node->req, address) < 0 || amJvspReqIoId(&node->req) < 0)
        return -1;
    if (_izExchange(node) < 0 || amJvspAckIoId(&node->req, &node->ack, node->info.ioId) < 0)
        return -1;
    if (amJvspClearPacket(&node->req, address) < 0 || amJvspReqNodeInfo(&node->req) < 0)
        return -1;
    if (_izExchange(node) < 0 || amJvspAckNodeInfo(&node->req, &node->ack, &node->info) < 0)
        return -1;
    return 0;
}

// One row of the load table: where a record is stored, where it lands in the context, how its
// default is made and which device has to be open to reach it.
struct IzSysRecord {
    const char* name;             // as the lines name it
    const AM_BACKUP_RECORD* record;
    void* buffer;
    int (*init)(void*);
    bool eeprom;
    bool writeBack;  // a default taken for a broken record is stored
    bool skipLine;   // a line when the memory is not open
};

// Wraps a typed initialiser in a function taking void*, so that the table can hold them all under
// one pointer type without calling any through a mismatched one.
template <typename T, int (*F)(T*)>
static int _izInit(void* record)
{
    return F((T*)record);
}

static void _izLoadRecords()
{
    ARCADE_CONTEXT& c = s_Context;
    const IzSysRecord records[] = {
        {"AM_SYSDATA_STATIC", amSysDataRecord_Static, &c.sysStatic,
         _izInit<AM_SYSDATAwH_STATIC, amSysData_InitStatic>, true, false, true},
        {"AM_SYSDATA_NETWORK_TYPE", amSysDataRecord_NetworkType, &c.sysNetworkType,
         _izInit<AM_SYSDATAwH_NETWORK_TYPE, amSysData_InitNetworkType>, true, true, true},
        {"AM_SYSDATA_NETWORK eth0", amSysDataRecord_Eth0, &c.sysNetwork[0],
         _izInit<AM_SYSDATAwH_NETWORK, amSysData_InitNetwork0>, true, true, true},
        {"AM_SYSDATA_NETWORK eth1", amSysDataRecord_Eth1, &c.sysNetwork[1],
         _izInit<AM_SYSDATAwH_NETWORK, amSysData_InitNetwork1>, true, true, true},
        {"AM_SYSDATA_NETWORK boot id crc", amSysDataRecord_BootIdCrc, &c.sysBoot,
         _izInit<AM_SYSDATAwH_BOOTIDCRC, amSysData_InitBootIdCrc>, true, true, false},
        {"AM_SYSDATA_CREDIT", amSysDataRecord_Credit, &c.sysCredit,
         _izInit<AM_SYSDATAwH_CREDIT, amSysData_InitCredit>, true, true, true},
        {"AM_SYSDATA_BACKUP", amSysDataRecord_Backup, &c.sysBackup,
         _izInit<AM_SYSDATAwH_BACKUP, amSysData_InitBackup>, false, true, true},
    };
    for (const IzSysRecord& r : records) {
        // Rows marked eeprom depend on the EEPROM having opened; the remaining row, the backup
        // record, depends on the baseboard.
        bool open = r.eeprom ? c.eepromStatus >= 0 : c.baseboardAvailable != 0;
        if (!open) {
            // This flag governs the default as well as the line: the boot id crc row has it false,
            // so its buffer keeps what it already held.
            if (r.skipLine) {
                _izArcadeLog("ArcadeInit: amBackupRecordReadDup(%s) skipped.\n", r.name);
                r.init(r.buffer);
            }
            continue;
        }
        int result = amBackupRecordReadDup(r.record, r.buffer);
        if (result < 0) {
            _izArcadeLog("ArcadeInit: %s broken.(code=%d, use default)\n", r.name, result);
            r.init(r.buffer);
            // The static record holds the board's factory data (serial,
            // region, model type): its default serves in memory only, so
            // that one failed read does not overwrite that data for good.
            if (r.writeBack)
                amBackupRecordWriteDup(r.buffer, r.record);
        }
    }
}

int __AmInitFunction1()
{
    ARCADE_CONTEXT& c = s_Context;
    c.baseboardAvailable = amLibIsBasebdAvailable();
    c.hmStatus = amHmInit();
    c.eepromStatus = amEepromInit();
    amEepromSetWorkaround("i2csleep", 5000);

    if (!c.baseboardAvailable) {
        c.jvsStatus = -1;
        _izArcadeLog("ArcadeInit: amJvsInit skipped.\n");
    } else {
        c.jvsStatus = amJvsInit();
        if (c.jvsStatus == 0) {
            c.nodeCount = amJvsGetNodes();
            if (c.nodeCount < 0)
                c.nodeCount = 0;
            _izArcadeLog("(I)ArcadeInit: %d JVS node(s) found.\n", c.nodeCount);
            // The records hold the JVS address range; nodes beyond it are not kept.
            if (c.nodeCount > IZ_ARCADE_MAX_NODES)
                c.nodeCount = IZ_ARCADE_MAX_NODES;
            // Records run from the highest address down: with three nodes, node[0] has address 3,
            // node[1] has 2 and node[2] has 1. A node that fails to answer ends the function
            // before the records are loaded and the credit service starts.
            for (int i = 0; i < c.nodeCount; i++)
                if (_izEnumerate(&c.node[i], (uint8_t)(c.nodeCount - i)) < 0)
                    return -1;
        }
    }

    c.backupStatus = amBackupInit();
    // Without the backup library no record can be read, so every buffer gets its default and the
    // credit service below still starts from initialised data.
    if (c.backupStatus < 0) {
        c.backupStatus = -1;
        amSysData_InitStatic(&c.sysStatic);
        amSysData_InitNetwork(&c.sysNetwork[0]);
        amSysData_InitNetwork(&c.sysNetwork[1]);
        amSysData_InitNetworkType(&c.sysNetworkType);
        amSysData_InitBootIdCrc(&c.sysBoot);
        amSysData_InitCredit(&c.sysCredit);
        amSysData_InitBackup(&c.sysBackup);
        _izArcadeLog("ArcadeInit: amBackupInit skipped.\n");
    } else {
        _izLoadRecords();
    }

    // Has to follow the loading of the records, because the credit service starts from their
    // configuration, credits and bookkeeping.
    amCreditInit(c.sysCredit.config, (const AM_CREDIT_DATA*)c.sysBackup.credit, c.sysBackup.bookkeeping);

    // creditNode maps credit positions 1 and 2 to node addresses; with three nodes these are 3 and
    // 2. With a single node the second entry stays 0, which matches no polled node.
    if (c.nodeCount == 1) {
        amCreditSetDistribution(0x20, 0);
        c.creditNode[0] = 1;
    } else if (c.nodeCount >= 2) {
        amCreditSetDistribution(0x10, 0x11);
        c.creditNode[0] = (uint8_t)c.nodeCount;
        c.creditNode[1] = (uint8_t)(c.nodeCount - 1);
    }
    c.testMode = 0;
    return 0;
}

int IzArcadeServerInitialize()
{
    int result = __AmInitFunction1();
    s_Status = 3;
    return result;
}

void IzArcadeServerExecute()
{
    if (s_Status != 3)
        return;
    int polled = _izPolledCount();
    for (int i = 0; i < polled; i++) {
        JVS_NODE* node = &s_Context.node[i];
        if (!node->address)
            continue;
        // A node has at most one request outstanding. The flag is set only after a successful
        // send, so JvsReceive does not wait for an answer to a packet that never left.
        if (node->requested) {
            _izArcadeLog("JvsSend: already requested.(node%d skipped)\n", node->address);
            continue;
        }
        int r = amJvsSendRequest(&node->req);
        if (r < 0) {
            _izArcadeLog("JvsSend: err=%d\n", r);
            continue;
        }
        node->requested = 1;
        amTimerGet(&node->sendTime);
    }
}

JVS_NODE* JvsNodeReceiveSkip(JVS_NODE* node)
{
    _izSwitchHold(&node->sysSw);
    for (auto& player : node->plSw)
        for (JVS_SWITCH& sw : player)
            _izSwitchHold(&sw);
    for (JVS_ANALOG& a : node->analog) {
        a.previous = a.current;
        a.delta = 0;
    }
    return node;
}

void JvsNodeReceive(JVS_NODE* node)
{
    uint8_t bytes[2];
    if (amJvspAckSwInput(&node->req, &node->ack, 0xFF, 1, bytes) >= 0)
        _izSwitchUpdate(&node->sysSw, bytes[0]);
    else
        _izSwitchHold(&node->sysSw);
    for (int p = 0; p < 2; p++) {
        if (amJvspAckSwInput(&node->req, &node->ack, (uint8_t)p, 2, bytes) >= 0) {
            _izSwitchUpdate(&node->plSw[p][0], bytes[0]);
            _izSwitchUpdate(&node->plSw[p][1], bytes[1]);
        } else {
            _izSwitchHold(&node->plSw[p][0]);
            _izSwitchHold(&node->plSw[p][1]);
        }
    }
    for (int ch = 0; ch < 8; ch++) {
        JVS_ANALOG& a = node->analog[ch];
        if (amJvspAckAnalogInput(&node->req, &node->ack, ch, bytes) >= 0) {
            uint16_t value = (uint16_t)(bytes[0] * 256 + bytes[1]);
            a.previous = a.current;
            a.current = value;
            // The subtraction wraps at 16 bits, so a counter passing its end still gives a small
            // step: from 0xFFFE to 0x0003 the delta is 5, not -65531.
            a.delta = (int16_t)(uint16_t)(value - a.previous);
        } else {
            a.previous = a.current;
            a.delta = 0;
        }
    }

    uint32_t position = 0;
    if (node->address == s_Context.creditNode[0])
        position = 1;
    else if (node->address == s_Context.creditNode[1])
        position = 2;
    if (!position)
        return;
    // The coins array has two entries, so further slots the node reports are left out.
    int n = node->info.function.coin.slots;
    if (n > 2)
        n = 2;
    uint16_t coins[2] = {0, 0};
    uint32_t flags = 0;
    if (s_Context.testMode) {
        coins[0] = coins[1] = 0x8000;
    } else {
        for (int slot = 1; slot <= n; slot++) {
            // A failed slot drops the whole update for this node, so the credit service is not
            // handed a count for one slot and a leftover 0 for the other.
            if (amJvspAckCoinInput(&node->req, &node->ack, slot, bytes) < 0)
                return;
            coins[slot - 1] = (uint16_t)(bytes[0] * 256 + bytes[1]);
        }
        // The level is tested, not the edge, so the flag is passed in every update while the bit
        // stays set.
        if (node->plSw[0][0].current & 0x40)
            flags |= 0x10;
        if (node->plSw[1][0].current & 0x40)
            flags |= 0x20;
    }
    amCreditUpdate(position, (uint32_t)n, coins, flags);
}

// Polls each outstanding request until it is answered, fails or reaches 15 ms. The time runs from
// the node's own send, so whatever passed between IzArcadeServerExecute and this call already
// counts.
void JvsReceive(JVS_NODE* first)
{
    int polled = _izPolledCount();
    for (int i = 0; i < polled; i++) {
        JVS_NODE* node = first + i;
        if (!node->address || !node->requested)
            continue;
        int r;
        for (;;) {
            r = amJvsRecvAcknowledge(&node->req, &node->ack);
            if (r != AM_JVS_NOT_YET)
                break;
            struct timeval now;
            amTimerGet(&now);
            int32_t elapsed = amTimerDiffUsec(&node->sendTime, &now);
            if (elapsed >= JVS_ANSWER_WAIT_US) {
                _izArcadeLog("JvsReceive: time out (%d.%06d)\n", elapsed / 1000000, elapsed % 1000000);
                break;
            }
        }
        // After a time-out requested stays set, so no second request is posted, and the next call
        // looks for the same answer again. With sendTime unchanged, that call gives up after one
        // look if there is still nothing. A time-out enters the error record neither as a failure
        // nor as a success.
        if (r == AM_JVS_NOT_YET) {
            JvsNodeReceiveSkip(node);
        } else if (r >= 0) {
            _izErrorRecord(false);
            node->requested = 0;
            JvsNodeReceive(node);
        } else {
            _izArcadeLog("JvsReceive: err=%d\n", r);
            node->requested = 0;
            _izErrorRecord(true);
            JvsNodeReceiveSkip(node);
        }
    }
}

// Builds the request that the next IzArcadeServerExecute posts, asking only for inputs the node
// reported during enumeration. It runs after JvsReceive because the answer parsers are given req
// as well as ack, and clearing it sooner would take away the request they read against.
void JvsNodeSend(JVS_NODE* node)
{
    const AM_JVS_FUNCTION_INFO& f = node->info.function;
    amJvspClearPacket(&node->req, node->address);
    if (f.sw.present && f.sw.players)
        amJvspReqSwInput(&node->req, 2, 2);
    if (f.analog.present)
        amJvspReqAnalogInput(&node->req, 8);
    if (f.coin.present)
        amJvspReqCoinInput(&node->req, f.coin.slots);
}

// Handles at most one event per call. A coin decrement stays pending until it has been added to a
// node's packet, so it is tried again in later frames, and events behind it wait until then.
static void _izCreditEvent()
{
    if (!s_eventPending) {
        const AM_CREDIT_EVENT* e = amCreditGetEvent();
        if (!e)
            return;
        // The event is copied because it may have to outlast this call.
        s_pendingEvent = *e;
        s_eventPending = 1;
    }
    const AM_CREDIT_EVENT& e = s_pendingEvent;
    if (e.type == 1) {
        _izArcadeLog("Credit Event - CoinDecrement [%X][%X][%X]\n", e.value[0], e.value[1], e.value[2]);
        int nodes = amJvsGetNodes();
        if (nodes < 1) {
            _izArcadeLog("Err: JVS node was not found\n");
            return;
        }
        // The first value is a credit position, turned into a node address through creditNode. Any
        // other position leaves the address at 0, which stops the search below before it starts
        // and ends in the not found line.
        uint8_t address = 0;
        if (e.value[0] == 1)
            address = s_Context.creditNode[0];
        else if (e.value[0] == 2)
            address = s_Context.creditNode[1];
        if (nodes > IZ_ARCADE_MAX_NODES)
            nodes = IZ_ARCADE_MAX_NODES;
        JVS_NODE* target = nullptr;
        for (int i = 0; i < nodes && address; i++)
            if (s_Context.node[i].address == address)
                target = &s_Context.node[i];
        if (!target) {
            _izArcadeLog("Err: JVS node was not found\n");
            return;
        }
        if (amJvspReqCoinDecrement(&target->req, (uint8_t)(e.value[1] & 0xFF), (uint16_t)(e.value[2] & 0xFFFF)) >= 0)
            s_eventPending = 0;
    } else if (e.type == 2) {
        uint32_t m = e.value[0];
        _izArcadeLog("Credit Event - CoinCounter [%d%d%d%d]\n", (int)(m & 1), (int)((m >> 1) & 1),
                     (int)((m >> 2) & 1), (int)((m >> 3) & 1));
        s_eventPending = 0;
    } else {
        _izArcadeLog("Credit Event - Unknown [%X]\n", e.type);
        s_eventPending = 0;
    }
}

// Copies the service's credits and bookkeeping into the backup record, and writes the record only
// when one of them changed.
static void _izCreditBackup()
{
    ARCADE_CONTEXT& c = s_Context;
    amCreditLoadData((AM_CREDIT_DATA*)c.sysBackup.credit);
    if (amCreditIsModified(1))
        c.backupDirty = 1;
    amCreditLoadBookkeeping(c.sysBackup.bookkeeping);
    if (amCreditIsModified(2))
        c.backupDirty = 1;
    // The dirty flag outlives the call: it is cleared only by a successful write, so a failed one
    // is repeated on the next pass even if nothing has changed since.
    if (!c.backupDirty)
        return;
    if (amBackupRecordWriteDup(&c.sysBackup, amSysDataRecord_Backup) >= 0) {
        c.backupDirty = 0;
        _izArcadeLog("backup updated\n");
    }
}

void IzArcadeServerIdleExecute()
{
    if (s_Status != 3)
        return;
    ARCADE_CONTEXT& c = s_Context;
    uint8_t dip;
    if (amDipswGetData(&dip) >= 0)
        _izSwitchUpdate(&c.dipsw, dip);
    else
        _izSwitchHold(&c.dipsw);

    JvsReceive(&c.node[0]);

    int polled = _izPolledCount();
    for (int i = 0; i < polled; i++)
        if (c.node[i].address)
            JvsNodeSend(&c.node[i]);

    // In test mode credit events are left untouched and the backup record is not written.
    if (c.testMode)
        return;
    // This has to come after JvsNodeSend, which clears the packets: a coin decrement added earlier
    // would be wiped before IzArcadeServerExecute could post it.
    _izCreditEvent();
    _izCreditBackup();
}

static IzArcadeCloseHook s_closeHook;

void IzArcadeServerSetCloseHook(IzArcadeCloseHook hook) { s_closeHook = hook; }

static void _izClosing(const char* module)
{
    if (s_closeHook)
        s_closeHook(module);
}

// The library was opened first and is closed last, after the modules that were started on top of
// it. Apart from the credit service, a module is closed only if its status is not negative;
// without a baseboard, for instance, jvsStatus is -1 and amJvsExit is not called.
void IzArcadeServerFinish()
{
    ARCADE_CONTEXT& c = s_Context;
    if (c.backupStatus >= 0) {
        _izClosing("backup");
        amBackupExit();
    }
    _izClosing("credit");
    amCreditExit();
    if (c.jvsStatus >= 0) {
        _izClosing("jvs");
        amJvsExit();
    }
    if (c.eepromStatus >= 0) {
        _izClosing("eeprom");
        amEepromExit();
    }
    if (c.hmStatus >= 0) {
        _izClosing("hwmon");
        amHmExit();
    }
    if (c.dipswStatus >= 0) {
        _izClosing("dipsw");
        amDipswExit();
    }
    if (c.libStatus >= 0) {
        _izClosing("library");
        amLibExit();
    }
}

// Hands out the live record, not a copy, so readers see each frame's changes and anything they
// write takes effect here, testMode included.
ARCADE_CONTEXT* IzArcadeServerGetSharedContext() { return &s_Context; }

int IzArcadeServerGetStatus() { return s_Status; }

int IzArcadeServerGetJvsError() { return _izErrorLatched() ? 1 : 0; }
