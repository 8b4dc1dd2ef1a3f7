// Event-script commands 0 to 75 (script start and end, data banks,
// backgrounds, reflections, effect plays, lights and fog, subtitles, players,
// camera, boss stage, waits and flow control). The handlers follow the
// contract of evt_mgr.h.
#pragma once

#include <cstdint>

#include "game/app/evt_mgr.h"

// Opcodes the interpreter itself looks at.
enum EvtOpcode : int32_t {
    EVT_OP_END = 0,
    EVT_OP_SCENEINIT = 1,
    EVT_OP_SELECTINIT = 2,
    EVT_OP_EXIT = 3,
    EVT_OP_STAGECLEAR = 4,
    EVT_OP_HOLDMODEOFF = 38,
    EVT_OP_SCENECHANGE = 57,
    EVT_OP_NEXTSCENE = 58,
    EVT_OP_STAGEEND = 59,
    EVT_OP_WAIT = 60,
    EVT_OP_IF = 70,
    EVT_OP_ELSEIF = 71,
    EVT_OP_ELSE = 72,
    EVT_OP_ENDIF = 73,
    EVT_OP_LOOPMARK = 74,
    EVT_OP_JUMP = 75,
};

enum : int32_t {
    // Reflection planes of the reflection manager.
    EVT_REFLECT_SLOTS = 3,
    // Bank groups that command 7 accepts.
    EVT_BANK_GROUPS = 7,
};

// The stage bank-group table: one row {list, row count} per group; only
// group 0 (the stage-1 bank list) has a row.
struct SEvtBankGroup {
    const struct GameBankListEntry* list;
    int32_t count;
};
enum : int32_t { EVT_BANK_GROUP_ROWS = 1 };
extern const SEvtBankGroup GameStageBankTable[EVT_BANK_GROUP_ROWS];
// A reserved opcode: steps over itself.
int EvtCmd_Reserved(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);
// The stage clear of command 4 on the context's loop sounds; whole adds what
// the interpreter's full clear does besides (the enemy effects' children
// killed, the sub-weapons disabled) at their places in the order.
void EvtStageClear(CEvtMgr* mgr, SEvtContext* ctx, bool whole = false);
