// Seamless and looped play of a movie handle: files entered into the loop
// controller play back to back as one linked stream, the one-call endless
// loop starts, and the single-loop pass that restarts a movie at its end.
#pragma once
#include <cstdint>

#include "middleware/movie/mwsfdcre.h"

// Start kinds of a looped play.
enum { MWSFLSC_KIND_FNAME = 1, MWSFLSC_KIND_AFS = 2, MWSFLSC_KIND_RANGE = 3 };

// The controller keeps names by reference: fname must stay valid while queued.
void mwPlyEntryFname(MWPLY* ply, const char* fname);
void mwPlyEntryFnameRange(MWPLY* ply, const char* fname, int32_t start_sct, int32_t num_sct);
void mwPlyEntryAfs(MWPLY* ply, int32_t pid, int32_t fid);
void mwPlyStartSeamless(MWPLY* ply);
// The controller start of mwPlyStartSeamless: LSC_Start, unless a test puts a
// function of its own in its place (and puts the real one back).
typedef void (*MwsflscStart)(LSC_HANDLE lsc);
extern MwsflscStart mwsflsc_lsc_start;
void mwPlySetSeamlessLp(MWPLY* ply, int32_t sw);
void mwPlyReleaseSeamless(MWPLY* ply);
void mwPlyReleaseLp(MWPLY* ply);

void mwPlyStartFnameLp(MWPLY* ply, const char* fname);
void mwPlyStartAfsLp(MWPLY* ply, int32_t pid, int32_t fid);
void mwPlyStartFnameRangeLp(MWPLY* ply, const char* fname, int32_t start_sct, int32_t num_sct);
void mwPlyStartLsnLp(MWPLY* ply, int32_t lsn, uint32_t size);

int32_t mwPlyGetNumSlFiles(MWPLY* ply);
// The name of entry n of the controller, or null.
const char* mwPlyGetSlFname(MWPLY* ply, int32_t n);
void mwPlySetInfiniteSingleLoop(MWPLY* ply, int32_t sw);
int32_t mwPlyGetInfiniteLoopCount(MWPLY* ply);

int32_t MWSFLSC_GetStat(MWPLY* ply);
int32_t MWSFLSC_GetStmId(MWPLY* ply, int32_t no);
const char* MWSFLSC_GetStmFname(MWPLY* ply, int32_t id);
int32_t MWSFLSC_GetStmStat(MWPLY* ply, int32_t id);
int32_t MWSFLSC_GetStmRdSct(MWPLY* ply, int32_t id);
// 1 when the controller reports an error.
int32_t MWSFLSC_IsFsStatErr(MWPLY* ply);
void MWSFLSC_SetFlowLimit(MWPLY* ply, int32_t bytes);
int32_t MWSFLSC_GetFlowLimit(MWPLY* ply);
void MWSFLSC_Pause(MWPLY* ply, int32_t sw);

// The single-loop pass of one handle, and of every handle (main server).
void mwPlyExecInfiniteLoopHandle(MWPLY* ply);
void mwPlyExecInfiniteLoopServer(void);
