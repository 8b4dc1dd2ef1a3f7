// Event-script commands 76 to 138 (enemies, stage objects, telops, sound,
// camera waits and fades, collision, screen effects, check points, system
// and movies). The handlers follow the contract of evt_mgr.h.
#pragma once

#include <cstdint>

#include "game/app/evt_mgr.h"

int EvtCmd_ENEMYCREATE(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 76
int EvtCmd_ENEMYDESTROY(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 77
int EvtCmd_ENEMYDESTROYBACK(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 78
int EvtCmd_ENEMYMESSAGE(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 79
int EvtCmd_ENEMYMODECHANGE(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 80
int EvtCmd_ENEMYEVTMESSAGE(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 81
int EvtCmd_BOSSCREATE(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 82
int EvtCmd_BOSSDESTROY(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 83
int EvtCmd_SETTAIGUNSE(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 84
int EvtCmd_ARTICLECREATE(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 85
int EvtCmd_ARTICLEDESTROY(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 86
int EvtCmd_ARTICLEMESSAGE(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 87
int EvtCmd_ARTICLESETPARAM(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 88
int EvtCmd_ARTICLEMESSAGERANDOM(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 89
int EvtCmd_ARTICLESETITEMVODOZUVI(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 90
int EvtCmd_ARTICLECREATEMULTI(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 91
int EvtCmd_ARTICLECREATEMULTIEND(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 92
int EvtCmd_ARTICLECREATEMULTIITEM(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 93
int EvtCmd_TELOPCREATE(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 94
int EvtCmd_TELOPDESTROY(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 95
int EvtCmd_SOUNDREQUEST(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 96
int EvtCmd_BGMREQUEST(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 97
int EvtCmd_BGMSTOP(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 98
int EvtCmd_LOOPSOUNDREQUEST(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 99
int EvtCmd_LOOPSOUNDSTOP(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 100
int EvtCmd_RESERVED101(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 101
int EvtCmd_WAITCAMFRAME(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 102
int EvtCmd_WHITEOUT(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 103
int EvtCmd_WHITEIN(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 104
int EvtCmd_BLACKOUT(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 105
int EvtCmd_BLACKIN(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 106
int EvtCmd_FADEOFF(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 107
int EvtCmd_CREATEBGCOLLISION(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 108
int EvtCmd_DESTROYBGCOLLISION(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 109
int EvtCmd_DESTROYBGCOLLISIONALL(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 110
int EvtCmd_SETENEMYCOLLISION(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 111
int EvtCmd_RESERVED112(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 112
int EvtCmd_SETSUBWEAPONCOLLISION(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 113
int EvtCmd_RESERVED114(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 114
int EvtCmd_ENABLESUBWEAPON(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 115
int EvtCmd_SCREENEFFECTON(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 116
int EvtCmd_SCREENEFFECTOFF(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 117
int EvtCmd_SCREENEFFECTONINTER(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 118
int EvtCmd_SCREENEFFECTOFFINTER(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 119
int EvtCmd_SHADOWON(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 120
int EvtCmd_SHADOWOFF(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 121
int EvtCmd_SETENEMYVODOZUVI(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 122
int EvtCmd_DESTROYENEMYVODOZUVI(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 123
int EvtCmd_PASSCHECKPOINT(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 124
int EvtCmd_SETSUBCHECKPOINTCOUNT(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 125
int EvtCmd_PASSSUBCHECKPOINT(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 126
int EvtCmd_SETTEXTURELODBIAS(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 127
int EvtCmd_SETFRAMERATE(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 128
int EvtCmd_SETEXTRASERVEREXEC(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 129
int EvtCmd_SETCREDITDISP(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 130
int EvtCmd_SHOWSERIALID(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 131
int EvtCmd_DECIDEENDINGPATTERN(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 132
int EvtCmd_MOVIELOAD(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 133
int EvtCmd_MOVIELOADNEXT(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 134
int EvtCmd_MOVIEPLAY(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 135
int EvtCmd_MOVIEPAUSE(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 136
int EvtCmd_MOVIERELEASE(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 137
int EvtCmd_EFFECTOFF(CEvtMgr* mgr, SEvtContext* ctx, const int32_t* cmd);  // 138
