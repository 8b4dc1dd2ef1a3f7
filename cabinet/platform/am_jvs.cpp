/*
 * Builds JVS request packets, posts them to the baseboard through shared memory and takes the
 * answers apart. A request is cleared, filled by one or more amJvspReq calls, posted by
 * amJvsSendRequest and polled with amJvsRecvAcknowledge, which also records where each command's
 * report starts. The parsers then read those reports, so they need the answer together with the
 * request that caused it. amJvsInit must succeed first, since it allocates the exchange slots and
 * gives the chain its addresses. One mutex guards the slots, open flag, node count and handler.
 */
#include "cabinet/platform/am_jvs.h"

#include <cstring>
#include <pthread.h>
#include <unistd.h>

#include "cabinet/baseboard/bc_cmd.h"
#include "cabinet/baseboard/bc_shm.h"
#include "cabinet/platform/am_lib.h"

namespace {

const uint32_t AM_JVS_BUFFER = 256;

// One exchange in flight. The buffers stay with the slot while the module is open; the other
// fields change with each request.
struct AmJvsSlot {
    uint32_t sendBuffer;  // shared-memory offsets, 0 when not allocated
    uint32_t recvBuffer;
    int32_t busy;
    // The handle bcCmdJvsUpdateRet polls; -1 once the exchange is over.
    int32_t handle;
    // amJvsRecvAcknowledge finds the slot by this, so a request's address must not change between
    // sending and receiving.
    uint8_t address;
};

struct AmJvsContext {
    int32_t initialised;
    // 0 is also valid while open: no board was found.
    int32_t nodes;
    AM_JVS_MAKER_UNIQUE handler;
    AmJvsSlot slot[AM_JVS_SLOTS];
};

// The mutex lives for the whole process, so the flag can be read under it
// before the first opening and after the last closing.
pthread_mutex_t s_mutex = PTHREAD_MUTEX_INITIALIZER;
AmJvsContext s_jvs = {0, 0, nullptr, {}};

void _amJvsRealSleep(uint32_t microseconds) { usleep(microseconds); }
AmJvsSleepFn s_sleep = _amJvsRealSleep;

// Holds s_mutex for a scope. The mutex is not recursive, so code in such a scope must not call
// amJvsCheckInit, amJvsSendRequest or another function that locks.
struct AmJvsLock {
    AmJvsLock() { pthread_mutex_lock(&s_mutex); }
    ~AmJvsLock() { pthread_mutex_unlock(&s_mutex); }
};

bool _amJvsNeedsEscape(uint8_t b) { return b == AM_JVS_SYNC || b == AM_JVS_MARK; }

// Escapes a packet (SYNC first) into out; the escaped length.
uint32_t _amJvsEscape(const uint8_t* packet, uint32_t length, uint8_t* out)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < length; i++) {
        // Only the leading SYNC goes out raw, so it can mark a packet's start. A later SYNC or
        // mark becomes two bytes, the mark and the value less one, so out needs up to twice the
        // length.
        if (i > 0 && _amJvsNeedsEscape(packet[i])) {
            out[n++] = AM_JVS_MARK;
            out[n++] = (uint8_t)(packet[i] - 1);
        } else {
            out[n++] = packet[i];
        }
    }
    return n;
}

// Unescapes in place; the reduced length, or -1 when a mark ends the packet.
int _amJvsUnescape(uint8_t* packet, uint32_t length)
{
    // n never passes i, since an escape pair shrinks to one byte, so no unread input is
    // overwritten.
    uint32_t n = 0;
    for (uint32_t i = 0; i < length; i++) {
        if (i > 0 && packet[i] == AM_JVS_MARK) {
            if (i + 1 >= length)
                return -1;
            packet[n++] = (uint8_t)(packet[++i] + 1);
        } else {
            packet[n++] = packet[i];
        }
    }
    return (int)n;
}

// The caller holds s_mutex. Offsets of 0 are skipped, so this also clears up a half-finished
// allocation. An exchange still posted is forgotten, and receiving it then gives
// AM_JVS_ERR_NOT_POSTED.
void _amJvsFreeSlots()
{
    for (AmJvsSlot& s : s_jvs.slot) {
        if (s.sendBuffer)
            bcShmFree(s.sendBuffer);
        if (s.recvBuffer)
            bcShmFree(s.recvBuffer);
        s = AmJvsSlot{0, 0, 0, -1, 0};
    }
}

// Sorts the baseboard's negative results by tens. A result of -12 fails the first test, passes the
// second and gives AM_JVS_ERR_BOARD2.
int _amJvsBoardError(int r)
{
    if (r >= -9)
        return AM_JVS_ERR_BOARD;
    if (r >= -19)
        return AM_JVS_ERR_BOARD2;
    if (r >= -29)
        return AM_JVS_ERR_ARGUMENT;
    return AM_JVS_ERR_RANGE;
}

// Posts a request and takes its answer, waiting for it; the receive's result.
int _amJvsExchange(AM_JVS_REQ* req, AM_JVS_ACK* ack)
{
    int r = amJvsSendRequest(req);
    if (r < 0) {
        amDebugPrint(amJvsDebugLevel, "amJvsSendRequest() : NG\n");
        return r;
    }
    // AM_JVS_NOT_YET leaves the slot busy, so asking again is right. The loop has no pause or time
    // limit of its own.
    do {
        r = amJvsRecvAcknowledge(req, ack);
    } while (r == AM_JVS_NOT_YET);
    if (r < 0)
        amDebugPrint(amJvsDebugLevel, "amJvsRecvAcknowledge() : NG\n");
    return r;
}

// Undoes a partial opening. It takes the lock itself, so amJvsInit calls it only after leaving its
// own locked block.
int _amJvsInitFail()
{
    AmJvsLock lock;
    _amJvsFreeSlots();
    s_jvs.initialised = 0;
    s_jvs.nodes = 0;
    s_jvs.handler = nullptr;
    return AM_JVS_ERR_INIT;
}

// Ends a successful opening. Until the flag is set here, amJvsSendRequest lets through only reset
// and address commands.
int _amJvsOpen(int nodes)
{
    AmJvsLock lock;
    s_jvs.nodes = nodes;
    s_jvs.initialised = 1;
    return AM_JVS_OK;
}

}  // namespace

// Replaces the wait between resets; null brings back usleep. The mutex does not guard this
// pointer, so set it before amJvsInit runs.
void amJvsSetSleep(AmJvsSleepFn sleep) { s_sleep = sleep ? sleep : _amJvsRealSleep; }

// Opens in three stages: allocates the slots under the lock, resets the chain twice, then hands
// out addresses from 1 until the sense value says the chain is done. A call while already open
// fails and changes nothing.
int amJvsInit()
{
    {
        AmJvsLock lock;
        if (s_jvs.initialised)
            return AM_JVS_ERR_INIT;
        _amJvsFreeSlots();
        s_jvs.nodes = 0;
        s_jvs.handler = nullptr;
        if (!amLibIsBasebdAvailable())
            return AM_JVS_ERR_INIT;
        for (AmJvsSlot& s : s_jvs.slot) {
            s.sendBuffer = bcShmAlloc(AM_JVS_BUFFER);
            s.recvBuffer = bcShmAlloc(AM_JVS_BUFFER);
            if (!s.sendBuffer || !s.recvBuffer) {
                _amJvsFreeSlots();
                return AM_JVS_ERR_INIT;
            }
        }
    }

    // The lock is released by now, because the sends and receives below take it themselves.
    static AM_JVS_REQ req;
    static AM_JVS_ACK ack;
    for (int i = 0; i < 2; i++) {
        amJvspClearPacket(&req, AM_JVS_BROADCAST);
        amJvspReqReset(&req);
        if (amJvsSendRequest(&req) < 0) {
            amDebugPrint(amJvsDebugLevel, "amJvsReqReset() : NG\n");
            return _amJvsInitFail();
        }
        // A reset has no answer; the transfer's end is all that is awaited.
        while (amJvsRecvAcknowledge(&req, &ack) == AM_JVS_NOT_YET) {
        }
        s_sleep(1000000);
    }

    // After the resets, 2 means no board and opens with 0 nodes, while 3 means boards are waiting
    // for addresses. The value 1 signals a finished chain in the loop below, so this early it is
    // an error.
    AM_JVS_SENSE sense = {};
    if (amJvsGetSense(&sense) < 0) {
        amDebugPrint(amJvsDebugLevel, "amJvsGetSense() : NG\n");
        return _amJvsInitFail();
    }
    if (sense.value == 2) {
        amDebugPrint(amJvsDebugLevel, "No JVS I/O Board\n");
        return _amJvsOpen(0);
    }
    if (sense.value == 1) {
        amDebugPrint(amJvsDebugLevel, "Reset Error1\n");
        return _amJvsInitFail();
    }
    if (sense.value != 3) {
        amDebugPrint(amJvsDebugLevel, "Reset Error2\n");
        return _amJvsInitFail();
    }

    // The JVS address range ends at 31: a chain still unaddressed after
    // that cannot be served.
    for (int address = 1; address <= AM_JVS_MAX_ADDRESS; address++) {
        // With two boards, address 1 is set and the sense value stays 3, then address 2 is set and
        // the value turns to 1, so the module opens with 2 nodes. The last address given is
        // therefore also the node count.
        amJvspClearPacket(&req, AM_JVS_BROADCAST);
        amJvspReqAddressSet(&req, (uint8_t)address);
        int r = _amJvsExchange(&req, &ack);
        if (r < 0) {
            amDebugPrint(amJvsDebugLevel, "Failed amJvsReqAddressSet()\n");
            return _amJvsInitFail();
        }
        if (amJvsGetSense(&sense) < 0) {
            amDebugPrint(amJvsDebugLevel, "amJvsGetSense() : NG\n");
            return _amJvsInitFail();
        }
        if (sense.value == 1)
            return _amJvsOpen(address);
        // 2 stood for an empty chain above, which contradicts the address just acknowledged.
        if (sense.value == 2)
            return _amJvsInitFail();
    }
    return _amJvsInitFail();
}

// Clears the flag and frees the buffers under one lock, so a send that passed its open check just
// before finds no buffers and stops.
int amJvsExit()
{
    AmJvsLock lock;
    if (!s_jvs.initialised)
        return AM_JVS_ERR_NOT_OPEN;
    s_jvs.initialised = 0;
    s_jvs.handler = nullptr;
    s_jvs.nodes = 0;
    _amJvsFreeSlots();
    return AM_JVS_OK;
}

int amJvsCheckInit()
{
    AmJvsLock lock;
    return s_jvs.initialised;
}

int amJvsGetNodes()
{
    AmJvsLock lock;
    return s_jvs.initialised ? s_jvs.nodes : AM_JVS_ERR_NOT_OPEN;
}

// Asks the baseboard directly, so it uses no slot and works before the module is open, as
// amJvsInit needs. sense is written only on success.
int amJvsGetSense(AM_JVS_SENSE* sense)
{
    if (!sense)
        return AM_JVS_ERR_ARGUMENT;
    int handle = bcCmdJvsSenseReq();
    if (handle < 0)
        return AM_JVS_ERR_INIT;
    uint32_t words[6] = {};
    // An error answer leaves no sense value; it fails like a failed post.
    if (bcWaitAck(handle, words, 1) <= 0)
        return AM_JVS_ERR_INIT;
    memset(sense, 0, sizeof *sense);
    sense->value = words[0];
    return AM_JVS_OK;
}

// Posts a built request and returns without waiting for the answer. Keep the request unchanged
// until that is received: its address finds the slot, and its commands tell how to divide the
// answer.
int amJvsSendRequest(AM_JVS_REQ* req)
{
    if (!req)
        return AM_JVS_ERR_ARGUMENT;
    // The shortest request is SYNC, address, length, one command byte and checksum.
    if (req->length < 5)
        return AM_JVS_ERR_ARGUMENT;
    // Offset 0 is the SYNC byte and never a command, so a 0 ends the list. Commands 0xF0 and 0xF1
    // pass on a closed module because amJvsInit sends them before it sets the flag; a single other
    // command makes the packet fail.
    for (int i = 0; i < 255 && req->commandOffset[i]; i++) {
        uint8_t code = req->packet[req->commandOffset[i]];
        if (code != 0xF0 && code != 0xF1 && !amJvsCheckInit())
            return AM_JVS_ERR_NOT_OPEN;
    }
    uint8_t escaped[2 * 256];
    uint32_t length = _amJvsEscape(req->packet, req->length, escaped);
    if (length > AM_JVS_MAX_PACKET)
        return AM_JVS_ERR_LENGTH;

    // Held from choosing a slot until it is marked busy, so two senders cannot take the same one.
    // With every slot busy the send fails instead of waiting.
    AmJvsLock lock;
    AmJvsSlot* slot = nullptr;
    for (AmJvsSlot& s : s_jvs.slot) {
        if (!s.busy) {
            slot = &s;
            break;
        }
    }
    if (!slot)
        return AM_JVS_ERR_RANGE;
    // Slots get their buffers when the module opens.
    if (!slot->sendBuffer || !slot->recvBuffer)
        return AM_JVS_ERR_NOT_OPEN;
    if (bcShmCopyTo(slot->sendBuffer, escaped, (int)length) != (int)length)
        return AM_JVS_ERR_BOARD;
    int handle = bcCmdJvsUpdateReq(slot->sendBuffer, length, slot->recvBuffer, AM_JVS_BUFFER);
    if (handle < 0)
        return _amJvsBoardError(handle);
    // Marked busy only now, so a failed copy or post leaves the slot free.
    slot->busy = 1;
    slot->address = req->address;
    slot->handle = handle;
    return AM_JVS_OK;
}

// Polls once for the answer to req. AM_JVS_NOT_YET keeps the slot; any other outcome from the
// baseboard frees it, even an error or a broken answer, so a retry must send again.
int amJvsRecvAcknowledge(AM_JVS_REQ* req, AM_JVS_ACK* ack)
{
    if (!req || !ack)
        return AM_JVS_ERR_ARGUMENT;
    uint8_t received[AM_JVS_BUFFER];
    int count;
    {
        AmJvsLock lock;
        AmJvsSlot* slot = nullptr;
        for (AmJvsSlot& s : s_jvs.slot) {
            // With several requests posted to one address, the first such slot in the array is
            // taken, which need not be the oldest.
            if (s.busy && s.address == req->address) {
                slot = &s;
                break;
            }
        }
        if (!slot)
            return AM_JVS_ERR_NOT_POSTED;
        uint32_t offset = 0;
        uint32_t length = 0;
        int r = bcCmdJvsUpdateRet(slot->handle, &offset, &length);
        if (r == 0)
            return AM_JVS_NOT_YET;
        slot->busy = 0;
        slot->handle = -1;
        if (r < 0)
            return _amJvsBoardError(r);
        count = length > AM_JVS_BUFFER ? (int)AM_JVS_BUFFER : (int)length;
        // Copied under the lock, because the slot is already free and another send could reuse its
        // buffers. A short copy counts as no answer and ends as AM_JVS_ERR_INVALID.
        if (count > 0 && bcShmCopyFrom(received, offset, count) != count)
            count = 0;
    }
    memcpy(ack->packet, received, (size_t)count);
    ack->length = (uint8_t)(count > 255 ? 255 : count);
    // An exchange that ended without answer bytes (a reset's) is invalid too.
    if (count < 1)
        return AM_JVS_ERR_INVALID;
    if (ack->packet[0] != AM_JVS_SYNC) {
        amDebugPrint(amJvsDebugLevel, "Doz SYNC Code Error\n");
        return AM_JVS_ERR_INVALID;
    }
    int length = _amJvsUnescape(ack->packet, (uint32_t)count);
    // SYNC, address, length, status and checksum at least; at most what the
    // length byte can count.
    if (length < 5 || length > AM_JVS_MAX_PACKET)
        return AM_JVS_ERR_INVALID;
    ack->length = (uint8_t)length;
    // The checksum is the low byte of the sum of everything between SYNC and itself. For SYNC 00
    // 03 01 01 05 that is 0 + 3 + 1 + 1 = 5, a match. Byte 3 is the status of the whole answer;
    // each report has its own, here at offset 4.
    uint8_t sum = 0;
    for (int i = 1; i < length - 1; i++)
        sum = (uint8_t)(sum + ack->packet[i]);
    if (sum != ack->packet[length - 1] || ack->packet[3] != 1)
        return AM_JVS_ERR_INVALID;
    int r = amJvspMakeReportIndex(req, ack);
    return r < 0 ? r : AM_JVS_OK;
}

// Length 0 tells amJvspAddCommand to write a header first. Without this call, a reused request
// keeps its old commands and new ones are appended.
int amJvspClearPacket(AM_JVS_REQ* req, uint8_t address)
{
    if (!req)
        return AM_JVS_ERR_ARGUMENT;
    memset(req, 0, sizeof *req);
    req->address = address;
    return AM_JVS_OK;
}

// Works out a report's length, status byte included, from the command's code and arguments. Codes
// not listed give 0.
int amJvspMakeReportLen(const uint8_t* command, int length, uint8_t* out)
{
    if (!command || !out || length < 1)
        return AM_JVS_ERR_ARGUMENT;
    uint8_t arg1 = length > 1 ? command[1] : 0;
    uint8_t arg2 = length > 2 ? command[2] : 0;
    switch (command[0]) {
    // These reports carry their own end, which amJvspMakeReportIndex searches for.
    case 0x10:
    case 0x14:
    case 0x15:
        *out = AM_JVS_REPORT_VARIABLE;
        break;
    case 0x11:
    case 0x12:
    case 0x13:
    case 0x24:
        *out = 2;
        break;
    // Status, one shared byte, then each player's bytes: 2 players with 2 bytes give 2 × 2 + 2 =
    // 6.
    case 0x20:
        *out = (uint8_t)(arg1 * arg2 + 2);
        break;
    // Status and two bytes per slot or channel, so 2 coin slots give 5.
    case 0x21:
    case 0x22:
    case 0x23:
        *out = (uint8_t)(2 * arg1 + 1);
        break;
    case 0x25:
    case 0x2E:
        *out = 5;
        break;
    case 0x26:
        *out = (uint8_t)(arg1 + 2);
        break;
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x33:
    case 0x34:
    case 0x35:
    case 0x36:
    case 0x37:
    case 0x38:
    case 0xF1:
        *out = 1;
        break;
    default:
        *out = 0;
        break;
    }
    return AM_JVS_OK;
}

// Appends a command and leaves the packet complete, checksum included. The work is done on a copy
// that is stored only at the end, so a refused command leaves the earlier ones intact.
int amJvspAddCommand(AM_JVS_REQ* req, const uint8_t* command, int length)
{
    if (!req || !command || length < 1)
        return AM_JVS_ERR_ARGUMENT;
    int p = req->length;
    if (p + length > AM_JVS_MAX_PACKET)
        return AM_JVS_ERR_LENGTH;
    uint8_t packet[256];
    memcpy(packet, req->packet, sizeof packet);
    // An empty packet is SYNC, address, length and checksum, 4 bytes. The length byte counts what
    // follows it, so it starts at 1 for the checksum alone.
    if (p == 0) {
        packet[0] = AM_JVS_SYNC;
        packet[1] = req->address;
        packet[2] = 1;
        packet[3] = 0;
        p = 4;
        if (p + length > AM_JVS_MAX_PACKET)
            return AM_JVS_ERR_LENGTH;
    }
    // p - 1 is the old checksum's place, which the command overwrites. On an empty request to
    // address 1, the bytes 20 02 02 land at 3 to 5, total is 7, the length byte becomes 4 and the
    // checksum at 6 is 1 + 4 + 0x20 + 2 + 2 = 0x29. A second command would start at 6.
    memcpy(packet + p - 1, command, (size_t)length);
    int total = p + length;
    packet[2] = (uint8_t)(packet[2] + length);
    uint8_t sum = 0;
    for (int i = 1; i < total - 1; i++)
        sum = (uint8_t)(sum + packet[i]);
    packet[total - 1] = sum;
    // amJvsSendRequest applies the same limit to the escaped packet, so a command that would
    // exceed it is refused here already. The checksum is counted too, as it may need an escape.
    int escapes = 0;
    for (int i = 1; i < total; i++)
        escapes += _amJvsNeedsEscape(packet[i]);
    if (total + escapes > AM_JVS_MAX_PACKET)
        return AM_JVS_ERR_LENGTH;
    int n = 0;
    while (n < 255 && req->commandOffset[n])
        n++;
    if (n >= 255)
        return AM_JVS_ERR_LENGTH;
    uint8_t reportLength = 0;
    amJvspMakeReportLen(command, length, &reportLength);
    req->commandOffset[n] = (uint8_t)(p - 1);
    req->reportLength[n] = reportLength;
    req->length = (uint8_t)total;
    memcpy(req->packet, packet, sizeof packet);
    return AM_JVS_OK;
}

// amJvsInit clears the handler, as does amJvsExit, so register it after opening. Null is refused,
// so a handler can be replaced here but not removed.
int amJvspAckSetMakerUnique(AM_JVS_MAKER_UNIQUE handler)
{
    if (!handler)
        return AM_JVS_ERR_ARGUMENT;
    AmJvsLock lock;
    s_jvs.handler = handler;
    return AM_JVS_OK;
}

int amJvspReqMakerUnique(AM_JVS_REQ* req, const uint8_t* bytes, int length)
{
    if (!req || !bytes || length <= 0)
        return AM_JVS_ERR_ARGUMENT;
    return amJvspAddCommand(req, bytes, length);
}

// Walks the request's commands and the answer side by side and stores where each report starts.
// Each start depends on the lengths of the reports before it, so one wrong length shifts all that
// follow.
int amJvspMakeReportIndex(const AM_JVS_REQ* req, AM_JVS_ACK* ack)
{
    if (!req || !ack)
        return AM_JVS_ERR_ARGUMENT;
    // Copied under the lock but called without it, so a handler may itself use functions that
    // lock.
    AM_JVS_MAKER_UNIQUE handler;
    {
        AmJvsLock lock;
        handler = s_jvs.handler;
    }
    const int length = ack->length;
    // Reports lie between the answer status and the checksum.
    const int end = length - 1;
    int offset = 4;
    for (int i = 0; i < 255 && req->commandOffset[i]; i++) {
        // Equality passes, because a command without a report may follow the last one. normal is
        // then false, as the byte at end is the checksum.
        if (offset > end)
            return AM_JVS_ERR_INVALID;
        ack->reportOffset[i] = (uint8_t)offset;
        const int cmdOffset = req->commandOffset[i];
        const uint8_t code = req->packet[cmdOffset];
        // A report whose status is not 1 is taken to be that single byte.
        const bool normal = offset < end && ack->packet[offset] == 1;
        switch (code) {
        case 0x11: case 0x12: case 0x13:
        case 0x20: case 0x21: case 0x22: case 0x23: case 0x24: case 0x25: case 0x26:
        case 0x2E:
        case 0x30: case 0x31: case 0x32: case 0x33: case 0x34: case 0x35: case 0x36: case 0x37: case 0x38:
        case 0xF1:
            offset += normal ? req->reportLength[i] : 1;
            break;
        case 0x10:
        case 0x15:
            if (normal) {
                // Skips to the closing zero. Without one, k stops at the checksum, offset becomes
                // end + 1 and the answer is refused.
                int k = offset + 1;
                while (k < end && ack->packet[k] != 0)
                    k++;
                offset = k + 1;
            } else {
                offset += 1;
            }
            break;
        case 0x14:
            if (normal) {
                // Entries are four bytes long and only the first byte of each is tested, so a zero
                // parameter does not end the list.
                int k = offset + 1;
                while (k < end && ack->packet[k] != 0)
                    k += 4;
                offset = k + 1;
            } else {
                offset += 1;
            }
            break;
        // These have no report, so offset stays where it is.
        case 0xF0:
        case 0xF2:
        case 0x2F:
            break;
        default: {
            if (!handler)
                return AM_JVS_ERR_UNKNOWN;
            int r = handler(req->packet + cmdOffset, length - cmdOffset, ack->packet + offset, length - offset);
            // The handler's result is the report's length; a negative one counts as a lone status
            // byte.
            offset += r < 0 ? 1 : r;
            break;
        }
        }
    }
    // Every report the request asked for must lie within the answer.
    return offset > end ? AM_JVS_ERR_INVALID : AM_JVS_OK;
}

// Finds the first match only, so when a code was added twice, the parsers reach just its first
// report.
int amJvspCheckCommand(const AM_JVS_REQ* req, uint8_t code)
{
    if (!req)
        return AM_JVS_ERR_ARGUMENT;
    for (int i = 0; i < 255 && req->commandOffset[i]; i++) {
        if (req->packet[req->commandOffset[i]] == code)
            return i;
    }
    return AM_JVS_ERR_NO_COMMAND;
}

// index and offset are filled in even when the result is AM_JVS_ERR_REPORT, but not when the
// request lacks the command.
int amJvspCheckAcknowledge(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, uint8_t code, int* index, int* offset)
{
    if (!req || !ack || !index || !offset)
        return AM_JVS_ERR_ARGUMENT;
    int i = amJvspCheckCommand(req, code);
    if (i < 0)
        return i;
    *index = i;
    *offset = ack->reportOffset[i];
    return ack->packet[*offset] == 1 ? AM_JVS_OK : AM_JVS_ERR_REPORT;
}

namespace {

// A parser's start: the command's index and the report's offset, and its
// result so far.
struct AmJvsReport {
    int result;
    int index;
    int offset;
    const uint8_t* command;  // the command's bytes in the request
    int commandLength;       // bytes of the request from the command on
};

// command stays null unless result is AM_JVS_OK, so parsers test the result before they ask for
// arguments.
AmJvsReport _amJvsFind(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, uint8_t code)
{
    AmJvsReport r = {AM_JVS_ERR_ARGUMENT, 0, 0, nullptr, 0};
    if (!req || !ack)
        return r;
    r.result = amJvspCheckAcknowledge(req, ack, code, &r.index, &r.offset);
    if (r.result == AM_JVS_OK) {
        const int at = req->commandOffset[r.index];
        r.command = req->packet + at;
        r.commandLength = 256 - at;
    }
    return r;
}

// The command's argument byte n (0 when the request ends before it).
uint8_t _amJvsArg(const AmJvsReport& r, int n) { return n < r.commandLength ? r.command[n] : 0; }

// The report's bytes from `from` on, n of them, when they lie within the
// answer's data; else null.
const uint8_t* _amJvsBytes(const AM_JVS_ACK* ack, const AmJvsReport& r, int from, int n)
{
    // Bytes may reach up to the checksum at ack->length - 1 but not include it. With a length of 9
    // and a report at 4, from = 1 allows 3 bytes, as 5 + 3 = 8.
    const int at = r.offset + from;
    if (n < 0 || at + n > ack->length - 1)
        return nullptr;
    return ack->packet + at;
}

int _amJvsAckStatus(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, uint8_t code)
{
    return _amJvsFind(req, ack, code).result;
}

int _amJvsAckByte(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, uint8_t code, uint8_t* out)
{
    if (!out)
        return AM_JVS_ERR_ARGUMENT;
    AmJvsReport r = _amJvsFind(req, ack, code);
    if (r.result != AM_JVS_OK)
        return r.result;
    const uint8_t* p = _amJvsBytes(ack, r, 1, 1);
    if (!p)
        return AM_JVS_ERR_INVALID;
    *out = p[0];
    return AM_JVS_OK;
}

int _amJvsAdd(AM_JVS_REQ* req, const uint8_t* bytes, int length)
{
    if (!req)
        return AM_JVS_ERR_ARGUMENT;
    return amJvspAddCommand(req, bytes, length);
}

int _amJvsAdd1(AM_JVS_REQ* req, uint8_t code)
{
    const uint8_t c[] = {code};
    return _amJvsAdd(req, c, 1);
}

int _amJvsAdd2(AM_JVS_REQ* req, uint8_t code, uint8_t a)
{
    const uint8_t c[] = {code, a};
    return _amJvsAdd(req, c, 2);
}

// The amount goes high byte first: 300 is 0x012C and is sent as 01 2C.
int _amJvsAddAmount(AM_JVS_REQ* req, uint8_t code, uint8_t slot, uint16_t amount)
{
    const uint8_t c[] = {code, slot, (uint8_t)(amount >> 8), (uint8_t)amount};
    return _amJvsAdd(req, c, 4);
}

// A command code, a count and count × size bytes.
int _amJvsAddList(AM_JVS_REQ* req, uint8_t code, uint8_t count, int size, const uint8_t* bytes)
{
    if (!req || (!bytes && count))
        return AM_JVS_ERR_ARGUMENT;
    // Holds 255 items of 2 bytes, the largest size used; amJvspAddCommand refuses what a packet
    // cannot take.
    uint8_t c[2 + 2 * 255];
    c[0] = code;
    c[1] = count;
    if (count)
        memcpy(c + 2, bytes, (size_t)(count * size));
    return _amJvsAdd(req, c, 2 + count * size);
}

// Two bytes of channel `channel`, counted from 0, at 2 × channel + 1.
int _amJvsAckChannel(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, uint8_t code, int channel, uint8_t* out, int outOfRange)
{
    if (!out)
        return AM_JVS_ERR_ARGUMENT;
    AmJvsReport r = _amJvsFind(req, ack, code);
    if (r.result != AM_JVS_OK)
        return r.result;
    // The limit is the channel count the request asked for, not one taken from the answer.
    if (channel < 0 || channel >= _amJvsArg(r, 1))
        return outOfRange;
    // Byte 0 is the status, so channel 1 lies at 3 and 4.
    const uint8_t* p = _amJvsBytes(ack, r, 2 * channel + 1, 2);
    if (!p)
        return AM_JVS_ERR_INVALID;
    out[0] = p[0];
    out[1] = p[1];
    return AM_JVS_OK;
}

}  // namespace

int amJvspReqReset(AM_JVS_REQ* req)
{
    if (!req)
        return AM_JVS_ERR_ARGUMENT;
    // Turns a request begun for one node into a broadcast. A header already written needs its
    // address byte changed as well, before amJvspAddCommand computes the checksum again.
    req->address = AM_JVS_BROADCAST;
    if (req->length)
        req->packet[1] = AM_JVS_BROADCAST;
    return _amJvsAdd2(req, 0xF0, 0xD9);
}

// address is the one to hand out, not the receiver; the packet goes to the broadcast address.
int amJvspReqAddressSet(AM_JVS_REQ* req, uint8_t address)
{
    if (!req)
        return AM_JVS_ERR_ARGUMENT;
    req->address = AM_JVS_BROADCAST;
    if (req->length)
        req->packet[1] = AM_JVS_BROADCAST;
    return _amJvsAdd2(req, 0xF1, address);
}

int amJvspAckAddressSet(const AM_JVS_REQ* req, const AM_JVS_ACK* ack) { return _amJvsAckStatus(req, ack, 0xF1); }

int amJvspReqIoId(AM_JVS_REQ* req) { return _amJvsAdd1(req, 0x10); }

int amJvspAckIoId(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, char* out)
{
    if (!out)
        return AM_JVS_ERR_ARGUMENT;
    AmJvsReport r = _amJvsFind(req, ack, 0x10);
    if (r.result != AM_JVS_OK)
        return r.result;
    const int from = r.offset + 1;
    const int end = ack->length - 1;
    // Looks for the zero before copying, so out stays untouched when the text is not closed. No
    // size is passed, so out must have room for the whole text and its zero.
    for (int k = from; k < end; k++) {
        if (ack->packet[k] == 0) {
            memcpy(out, ack->packet + from, (size_t)(k - from + 1));
            return AM_JVS_OK;
        }
    }
    return AM_JVS_ERR_RANGE;
}

int amJvspReqCommandRevision(AM_JVS_REQ* req) { return _amJvsAdd1(req, 0x11); }
int amJvspAckCommandRevision(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, uint8_t* out) { return _amJvsAckByte(req, ack, 0x11, out); }
int amJvspReqJvRevision(AM_JVS_REQ* req) { return _amJvsAdd1(req, 0x12); }
int amJvspAckJvRevision(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, uint8_t* out) { return _amJvsAckByte(req, ack, 0x12, out); }
int amJvspReqTransVersion(AM_JVS_REQ* req) { return _amJvsAdd1(req, 0x13); }
int amJvspAckTransVersion(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, uint8_t* out) { return _amJvsAckByte(req, ack, 0x13, out); }
int amJvspReqNodeFunctionInfo(AM_JVS_REQ* req) { return _amJvsAdd1(req, 0x14); }

int amJvspAckNodeFunctionInfo(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, AM_JVS_FUNCTION_INFO* out)
{
    if (!out)
        return AM_JVS_ERR_ARGUMENT;
    AmJvsReport r = _amJvsFind(req, ack, 0x14);
    if (r.result != AM_JVS_OK)
        return r.result;
    // Functions missing from the list keep present at 0. An unknown code ends the parse with an
    // error, but entries read before it remain in out.
    memset(out, 0, sizeof *out);
    const int end = ack->length - 1;
    for (int k = r.offset + 1; k < end && ack->packet[k] != 0; k += 4) {
        // An entry cut short by the checksum reads its missing parameters as 0.
        uint8_t e[4] = {ack->packet[k], 0, 0, 0};
        for (int j = 1; j < 4 && k + j < end; j++)
            e[j] = ack->packet[k + j];
        // The first byte is the function's code: 01 02 0D 00 sets sw to {1, 2, 13}. If a code
        // comes twice, the later entry wins.
        switch (e[0]) {
        case 0x01: out->sw = {1, e[1], e[2]}; break;
        case 0x02: out->coin = {1, e[1]}; break;
        case 0x03: out->analog = {1, e[1], e[2]}; break;
        case 0x04: out->rotary = {1, e[1]}; break;
        case 0x05: out->keycode = {1}; break;
        case 0x06: out->screenPos = {1, e[1], e[2], e[3]}; break;
        case 0x07: out->miscSw = {1, e[1], e[2]}; break;
        case 0x10: out->card = {1, e[1]}; break;
        case 0x11: out->hopper = {1, e[1]}; break;
        case 0x12: out->generalOut = {1, e[1]}; break;
        case 0x13: out->analogOut = {1, e[1]}; break;
        case 0x14: out->character = {1, e[1], e[2], e[3]}; break;
        case 0x15: out->backup = {1}; break;
        default: return AM_JVS_ERR_RANGE;
        }
    }
    return AM_JVS_OK;
}

int amJvspReqMainId(AM_JVS_REQ* req, const char* string, int length)
{
    if (!req || !string || length < 0 || length > 254)
        return AM_JVS_ERR_ARGUMENT;
    // The limit of 254 leaves one byte for the code. No closing zero is added to the text.
    uint8_t c[255];
    c[0] = 0x15;
    memcpy(c + 1, string, (size_t)length);
    return _amJvsAdd(req, c, 1 + length);
}

int amJvspAckMainId(const AM_JVS_REQ* req, const AM_JVS_ACK* ack) { return _amJvsAckStatus(req, ack, 0x15); }

int amJvspReqSwInput(AM_JVS_REQ* req, uint8_t players, uint8_t bytes)
{
    const uint8_t c[] = {0x20, players, bytes};
    return _amJvsAdd(req, c, 3);
}

int amJvspAckSwInput(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, uint8_t player, int length, uint8_t* out)
{
    if (!out || length < 0)
        return AM_JVS_ERR_ARGUMENT;
    AmJvsReport r = _amJvsFind(req, ack, 0x20);
    if (r.result != AM_JVS_OK)
        return r.result;
    // Cleared first, so if out is longer than the player's data the rest reads as 0.
    memset(out, 0, (size_t)length);
    // 0xFF selects the byte shared by all players, which stands before their own data.
    if (player == 0xFF) {
        const uint8_t* p = _amJvsBytes(ack, r, 1, 1);
        if (!p)
            return AM_JVS_ERR_INVALID;
        out[0] = p[0];
        return AM_JVS_OK;
    }
    const int players = _amJvsArg(r, 1);
    const int bytes = _amJvsArg(r, 2);
    if (player >= players)
        return AM_JVS_ERR_ARGUMENT;
    const int n = bytes < length ? bytes : length;
    // With 2 bytes each, player 1 starts at 2 + 1 × 2 = 4, after the status, the shared byte and
    // player 0.
    const uint8_t* p = _amJvsBytes(ack, r, 2 + player * bytes, n);
    if (!p)
        return AM_JVS_ERR_INVALID;
    memcpy(out, p, (size_t)n);
    return AM_JVS_OK;
}

int amJvspReqCoinInput(AM_JVS_REQ* req, uint8_t slots) { return _amJvsAdd2(req, 0x21, slots); }

int amJvspAckCoinInput(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, int slot, uint8_t* out)
{
    if (!out)
        return AM_JVS_ERR_ARGUMENT;
    AmJvsReport r = _amJvsFind(req, ack, 0x21);
    if (r.result != AM_JVS_OK)
        return r.result;
    // Slots count from 1, unlike the analog and rotary channels: slot 1 is at bytes 1 and 2, slot
    // 2 at 3 and 4.
    if (slot < 1 || slot > _amJvsArg(r, 1))
        return AM_JVS_ERR_ARGUMENT;
    const uint8_t* p = _amJvsBytes(ack, r, 2 * slot - 1, 2);
    if (!p)
        return AM_JVS_ERR_INVALID;
    out[0] = p[0];
    out[1] = p[1];
    return AM_JVS_OK;
}

int amJvspReqAnalogInput(AM_JVS_REQ* req, uint8_t channels) { return _amJvsAdd2(req, 0x22, channels); }

int amJvspAckAnalogInput(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, int channel, uint8_t* out)
{
    return _amJvsAckChannel(req, ack, 0x22, channel, out, AM_JVS_ERR_ARGUMENT);
}

int amJvspReqRotaryInput(AM_JVS_REQ* req, uint8_t channels) { return _amJvsAdd2(req, 0x23, channels); }

int amJvspAckRotaryInput(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, int channel, uint8_t* out)
{
    return _amJvsAckChannel(req, ack, 0x23, channel, out, AM_JVS_ERR_RANGE);
}

int amJvspReqKeyCodeInput(AM_JVS_REQ* req) { return _amJvsAdd1(req, 0x24); }
int amJvspAckKeyCodeInput(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, uint8_t* out) { return _amJvsAckByte(req, ack, 0x24, out); }
int amJvspReqDispPosInput(AM_JVS_REQ* req, uint8_t channel) { return _amJvsAdd2(req, 0x25, channel); }

int amJvspAckDispPosInput(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, uint8_t* out)
{
    if (!out)
        return AM_JVS_ERR_ARGUMENT;
    AmJvsReport r = _amJvsFind(req, ack, 0x25);
    if (r.result != AM_JVS_OK)
        return r.result;
    const uint8_t* p = _amJvsBytes(ack, r, 1, 4);
    if (!p)
        return AM_JVS_ERR_INVALID;
    memcpy(out, p, 4);
    return AM_JVS_OK;
}

int amJvspReqGeneralSwInput(AM_JVS_REQ* req, uint8_t bytes) { return _amJvsAdd2(req, 0x26, bytes); }

int amJvspAckGeneralSwInput(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, int length, uint8_t* out)
{
    if (!out || length < 0)
        return AM_JVS_ERR_ARGUMENT;
    AmJvsReport r = _amJvsFind(req, ack, 0x26);
    if (r.result != AM_JVS_OK)
        return r.result;
    memset(out, 0, (size_t)length);
    const int bytes = _amJvsArg(r, 1);
    // Copies no more than was asked for and out can take; the rest of out stays 0.
    const int n = bytes < length ? bytes : length;
    const uint8_t* p = _amJvsBytes(ack, r, 2, n);
    if (!p)
        return AM_JVS_ERR_INVALID;
    memcpy(out, p, (size_t)n);
    return AM_JVS_OK;
}

int amJvspReqPayoutBalance(AM_JVS_REQ* req, uint8_t slot) { return _amJvsAdd2(req, 0x2E, slot); }

int amJvspAckPayoutBalance(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, uint8_t* first, AM_JVS_PAYOUT_BALANCE* rest)
{
    if (!first || !rest)
        return AM_JVS_ERR_ARGUMENT;
    AmJvsReport r = _amJvsFind(req, ack, 0x2E);
    if (r.result != AM_JVS_OK)
        return r.result;
    // All four bytes must be there before either output is written.
    const uint8_t* p = _amJvsBytes(ack, r, 1, 4);
    if (!p)
        return AM_JVS_ERR_INVALID;
    *first = p[0];
    rest->balance[0] = p[1];
    rest->balance[1] = p[2];
    rest->last = p[3];
    return AM_JVS_OK;
}

int amJvspReqCoinDecrement(AM_JVS_REQ* req, uint8_t slot, uint16_t amount) { return _amJvsAddAmount(req, 0x30, slot, amount); }
int amJvspAckCoinDecrement(const AM_JVS_REQ* req, const AM_JVS_ACK* ack) { return _amJvsAckStatus(req, ack, 0x30); }
int amJvspReqPayoutIncrement(AM_JVS_REQ* req, uint8_t slot, uint16_t amount) { return _amJvsAddAmount(req, 0x31, slot, amount); }
int amJvspAckPayoutIncrement(const AM_JVS_REQ* req, const AM_JVS_ACK* ack) { return _amJvsAckStatus(req, ack, 0x31); }

int amJvspReqGeneralOutput1(AM_JVS_REQ* req, uint8_t count, const uint8_t* bytes)
{
    return _amJvsAddList(req, 0x32, count, 1, bytes);
}

int amJvspAckGeneralOutput1(const AM_JVS_REQ* req, const AM_JVS_ACK* ack) { return _amJvsAckStatus(req, ack, 0x32); }

int amJvspReqAnalogOutput(AM_JVS_REQ* req, uint8_t channels, const uint8_t* values)
{
    // Each channel takes two bytes, so 3 channels read 6 from values.
    return _amJvsAddList(req, 0x33, channels, 2, values);
}

int amJvspAckAnalogOutput(const AM_JVS_REQ* req, const AM_JVS_ACK* ack) { return _amJvsAckStatus(req, ack, 0x33); }

int amJvspReqCharacterOutput(AM_JVS_REQ* req, uint8_t count, const uint8_t* characters)
{
    return _amJvsAddList(req, 0x34, count, 1, characters);
}

int amJvspAckCharacterOutput(const AM_JVS_REQ* req, const AM_JVS_ACK* ack) { return _amJvsAckStatus(req, ack, 0x34); }
int amJvspReqCoinIncrement(AM_JVS_REQ* req, uint8_t slot, uint16_t amount) { return _amJvsAddAmount(req, 0x35, slot, amount); }
int amJvspAckCoinIncrement(const AM_JVS_REQ* req, const AM_JVS_ACK* ack) { return _amJvsAckStatus(req, ack, 0x35); }
int amJvspReqPayoutDecrement(AM_JVS_REQ* req, uint8_t slot, uint16_t amount) { return _amJvsAddAmount(req, 0x36, slot, amount); }
int amJvspAckPayoutDecrement(const AM_JVS_REQ* req, const AM_JVS_ACK* ack) { return _amJvsAckStatus(req, ack, 0x36); }

int amJvspReqGeneralOutput2(AM_JVS_REQ* req, uint8_t index, uint8_t value)
{
    const uint8_t c[] = {0x37, index, value};
    return _amJvsAdd(req, c, 3);
}

int amJvspAckGeneralOutput2(const AM_JVS_REQ* req, const AM_JVS_ACK* ack) { return _amJvsAckStatus(req, ack, 0x37); }

int amJvspReqGeneralOutput3(AM_JVS_REQ* req, uint8_t index, uint8_t value)
{
    const uint8_t c[] = {0x38, index, value};
    return _amJvsAdd(req, c, 3);
}

int amJvspAckGeneralOutput3(const AM_JVS_REQ* req, const AM_JVS_ACK* ack) { return _amJvsAckStatus(req, ack, 0x38); }

// Puts four commands in one packet. On a cleared request they stand at 3, 4, 5 and 6, and their
// reports start at 4, 6, 8 and 10 when all have status 1. After a failure, the commands already
// added stay in req.
int amJvspReqNodeInfo(AM_JVS_REQ* req)
{
    int r = amJvspReqCommandRevision(req);
    if (r == AM_JVS_OK)
        r = amJvspReqJvRevision(req);
    if (r == AM_JVS_OK)
        r = amJvspReqTransVersion(req);
    if (r == AM_JVS_OK)
        r = amJvspReqNodeFunctionInfo(req);
    return r;
}

// Stops at the first failure and keeps the fields read before it, so info is complete only on
// AM_JVS_OK.
int amJvspAckNodeInfo(const AM_JVS_REQ* req, const AM_JVS_ACK* ack, _AM_JVS_NODE_INFO* info)
{
    if (!info)
        return AM_JVS_ERR_ARGUMENT;
    int r = amJvspAckCommandRevision(req, ack, &info->commandRevision);
    if (r == AM_JVS_OK)
        r = amJvspAckJvRevision(req, ack, &info->jvsRevision);
    if (r == AM_JVS_OK)
        r = amJvspAckTransVersion(req, ack, &info->transVersion);
    if (r == AM_JVS_OK)
        r = amJvspAckNodeFunctionInfo(req, ack, &info->function);
    return r;
}

// Asks for the inputs that f lists, leaving out those with a count of 0. If none remains the
// result is still AM_JVS_OK, but a cleared request stays empty and amJvsSendRequest refuses it.
int amJvspReqNodeInput(AM_JVS_REQ* req, const AM_JVS_FUNCTION_INFO* f)
{
    if (!req || !f)
        return AM_JVS_ERR_ARGUMENT;
    int r = AM_JVS_OK;
    // Switches are packed eight to a byte, rounded up: 13 switches need (13 + 7) / 8 = 2 bytes.
    if (f->sw.present && f->sw.players && f->sw.switches)
        r = amJvspReqSwInput(req, f->sw.players, (uint8_t)((f->sw.switches + 7) / 8));
    if (r == AM_JVS_OK && f->coin.present && f->coin.slots)
        r = amJvspReqCoinInput(req, f->coin.slots);
    if (r == AM_JVS_OK && f->analog.present && f->analog.channels)
        r = amJvspReqAnalogInput(req, f->analog.channels);
    if (r == AM_JVS_OK && f->rotary.present && f->rotary.channels)
        r = amJvspReqRotaryInput(req, f->rotary.channels);
    if (r == AM_JVS_OK && f->keycode.present)
        r = amJvspReqKeyCodeInput(req);
    return r;
}
