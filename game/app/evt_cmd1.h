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

// The first half of the command table (opcodes 0 to 75).
extern const EvtCommandFunc g_EvtCommandTable1[76];
// A reserved opcode: steps over itself.
int EvtCmd_Reserved(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);
// The stage clear of command 4.
void EvtStageClear(CEvtMgr* mgr, SEvtContext* ctx);
