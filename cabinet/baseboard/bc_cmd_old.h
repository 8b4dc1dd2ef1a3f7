// The old driver interface (before 0.15): the library numbers commands by
// slot, posts them through the command area and files arriving answers by
// slot until their own wait collects them. Called under the command lock.
#pragma once
#include <cstdint>

#include "cabinet/baseboard/bc_lib.h"

extern const char bcCmdOldVersion[];

enum {
    BC_OLD_SLOTS = 128,
    BC_OLD_AREA_WAIT_US = 5000,
};

// Posts by slot: the slot, -1 when the post request fails, -21 when the
// command area stays busy for 5000 us or no slot of the range is free.
int bcWriteHostCommand(const BC_CMD* command);
// Waits up to 10 s for one answer and files it by its slot.
void bcReadTargetCommand();
// As bcWaitAck; -22 for a slot above 127. A filed answer's status is
// returned as it stands, negative values included, and its slot released.
int bcWaitAckOld(uint32_t slot, uint32_t* words, uint32_t flags);
// Releases a slot: clears its bits in both masks and its answer's word 0.
void bcCmdUnlock(uint32_t slot);
// Clears both masks and the filed answers; 1.
int bcLibInitOld();
