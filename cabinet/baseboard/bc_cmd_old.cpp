/*
 * Carries commands over the old driver interface, where the library itself pairs answers with
 * commands. Posting waits for the command area, takes a slot and puts its number into the command;
 * the answer brings the number back, and reading files it under that slot until the wait for it
 * collects it and frees the slot. The two masks and the answer buffer are shared without a lock of
 * their own, so callers must hold the command lock, and bcLibInitOld must run before the first
 * post.
 */
#include "cabinet/baseboard/bc_cmd_old.h"

#include <cstring>

#include "cabinet/baseboard/bc_lib_p.h"
#include "varenholt/lbb/lbb.h"

const char bcCmdOldVersion[] = "\nbcCmdOld Ver.0.18 Build:" __DATE__ " " __TIME__ "\n";

static uint32_t s_vecBcLock;
static uint32_t s_vecBcRecv;
static BC_ACK s_aBcRecvBuf[BC_OLD_SLOTS];

static const long BC_OLD_ANSWER_WAIT_US = 10000000;

// The masks hold 32 bits for 128 slots, so slots 32 apart share a bit. A locked bit blocks all
// slots that share it: while slot 0 is in use, a command from 0x1000 up starts at 64, finds the
// bit taken and gets 65.
static uint32_t _bcSlotBit(uint32_t slot) { return 1u << (slot % 32); }

int bcWriteHostCommand(const BC_CMD* command)
{
    struct timeval first, now;
    int32_t status;
    bcGetTime(&first);
    for (;;) {
        // A failed status request counts as busy, as the negative value keeps the loop trying
        // until the time is up.
        if (lbbIoctl(g_fdBb, LBB_IOC_OLD_STATUS, (uintptr_t)&status) != 0)
            status = (int32_t)0x80000000u;
        if (status >= 0)
            break;
        bcGetTime(&now);
        if (bcSubTv(&now, &first) >= BC_OLD_AREA_WAIT_US)
            return BC_ERR_BUSY;
    }

    uint32_t first_slot = (command->code & 0xFFFF) >= 0x1000 ? 64 : 0;
    uint32_t slot = first_slot;
    while (slot < first_slot + 64 && (s_vecBcLock & _bcSlotBit(slot)))
        slot++;
    // All 32 bits are taken: no slot can come free while the command lock is
    // held, so the post ends as a busy command area would.
    if (slot == first_slot + 64)
        return BC_ERR_BUSY;
    s_vecBcLock |= _bcSlotBit(slot);

    BC_CMD record = *command;
    // Bit 31 is set, bits 24 to 30 hold the slot and the low 24 bits the code: 0x210 in slot 3
    // becomes 0x83000210.
    record.code = (command->code & 0x00FFFFFF) | 0x80000000u | ((slot << 24) & 0x7F000000u);
    if (lbbIoctl(g_fdBb, LBB_IOC_OLD_POST, (uintptr_t)&record) != 0) {
        // No answer will come for a refused post, so its slot is given back at once.
        s_vecBcLock &= ~_bcSlotBit(slot);
        return BC_ERR_REFUSED;
    }
    return (int)slot;
}

void bcReadTargetCommand()
{
    if (lbbWaitReadable(g_fdBb, BC_OLD_ANSWER_WAIT_US) <= 0)
        return;
    BC_ACK ack;
    if (lbbIoctl(g_fdBb, LBB_IOC_OLD_TAKE, (uintptr_t)&ack) != 0)
        return;
    // Seven bits give 0 to 127, which is exactly the range of the buffer.
    uint32_t slot = (ack.head >> 24) & 0x7F;
    s_vecBcRecv |= _bcSlotBit(slot);
    s_aBcRecvBuf[slot] = ack;
}

int bcWaitAckOld(uint32_t slot, uint32_t* words, uint32_t flags)
{
    if (slot >= BC_OLD_SLOTS)
        return BC_ERR_ARGUMENT;
    int result;
    do {
        result = 0;
        // Each pass may take in an answer for another slot, which stays filed for its own wait.
        // Even a single poll can block here for up to 10 s.
        bcReadTargetCommand();
        if (s_vecBcRecv & _bcSlotBit(slot)) {
            const BC_ACK& ack = s_aBcRecvBuf[slot];
            result = ack.status;
            if (words)
                memcpy(words, ack.value, sizeof(uint32_t) * _bcAnswerWords(flags));
            bcCmdUnlock(slot);
        }
    } while (result == 0 && !(flags & BC_WAIT_POLL));
    return result;
}

void bcCmdUnlock(uint32_t slot)
{
    if (slot >= BC_OLD_SLOTS)
        return;
    s_vecBcLock &= ~_bcSlotBit(slot);
    s_vecBcRecv &= ~_bcSlotBit(slot);
    s_aBcRecvBuf[slot].head = 0;
}

int bcLibInitOld()
{
    s_vecBcLock = 0;
    s_vecBcRecv = 0;
    memset(s_aBcRecvBuf, 0, sizeof s_aBcRecvBuf);
    return 1;
}
