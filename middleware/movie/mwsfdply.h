// Movie playback control: starts from files, ranges, AFS entries, memory and
// stream joints, stops, pause and step, the status, sync modes, the output
// cycle, the playback time, and the request and server passes of a handle.
#pragma once
#include <cstdint>

#include "middleware/movie/mwsfdcre.h"

enum {
    MWSFD_STAT_STOP = 0,
    MWSFD_STAT_PREP = 1,
    MWSFD_STAT_PLAYING = 2,
    MWSFD_STAT_PLAYEND = 3,
    MWSFD_STAT_ERROR = 4,
};

enum {
    MWSFD_SYNCMODE_NONE = 0,
    MWSFD_SYNCMODE_VSYNC = 1,
    MWSFD_SYNCMODE_AUDIO = 2,
    MWSFD_SYNCMODE_USRTIME = 4,
    MWSFD_SYNCMODE_EXTCLOCK = 5,
    MWSFD_SYNCMODE_CYCLE = 6,
};

void mwPlyStartFname(MWPLY* ply, const char* fname);
void mwPlyStartFnameRange(MWPLY* ply, const char* fname, int32_t start_sct, int32_t num_sct);
void mwPlyStartLsn(MWPLY* ply, int32_t lsn, uint32_t size);
void mwPlyStartAfs(MWPLY* ply, int32_t pid, int32_t fid);
// The archive look-up of mwPlyStartAfs: KDXF_GetFnameRangeEx, unless a test
// puts a function of its own in its place (and puts the real one back).
typedef int32_t (*MwsfdAfsLookup)(int32_t pid, int32_t fid, char* fname_out, void** dir, int32_t* start_sct,
                                  int32_t* nsct);
extern MwsfdAfsLookup mwsfply_afs_lookup;
void mwPlyStartMem(MWPLY* ply, const void* addr, int32_t size);
void mwPlyStartSj(MWPLY* ply, SJ_HANDLE sj);
// Plays the I pictures of entries start .. start + num - 1 of a table of
// (byte offset, picture number) pairs with count entries.
void mwPlyStartIpicture(MWPLY* ply, const char* fname, int32_t start, int32_t num, const int32_t* table,
                        int32_t count);

void mwPlyStop(MWPLY* ply);
void mwPlyRequestStop(MWPLY* ply);
void mwPlyPause(MWPLY* ply, int32_t sw);
int32_t mwPlyIsPause(MWPLY* ply);
void mwPlyStepFrame(MWPLY* ply);
void mwPlyControlVideoDecoding_ext(MWPLY* ply, int32_t sw);
void mwPlyTermSupply(MWPLY* ply);
void mwPlyLinkStm(MWPLY* ply, int32_t sw);

int32_t mwPlyGetStat(MWPLY* ply);
int32_t mwPlyGetRareStat(MWPLY* ply);
void mwPlySetSyncMode(MWPLY* ply, int32_t mode);
int32_t mwPlyGetSyncMode(MWPLY* ply);
void mwPlySetFrameOutputCycle(MWPLY* ply, int32_t num, int32_t den);
void mwPlyGetTime(MWPLY* ply, int32_t* time, int32_t* tunit);

void MWSFD_StartInternalSj(MWPLY* ply, SJ_HANDLE sj);
void MWSFD_StartUserSj(MWPLY* ply, SJ_HANDLE sj);
// Stops the core, the sound streams, the reader and the loop controller; the
// first step of every start, of stop and of destruction.
void mwSfdStopDec(MWPLY* ply);
// The common part of every start, once the source's joint is the core's input.
void mw_sfd_start_ex(MWPLY* ply);
void MWSFPLY_SetFlowLimit(MWPLY* ply);
void MWSFPLY_RecordFname(MWPLY* ply, const char* fname);
void MWSFSET_ExecSetCyclicFrameOutput(MWPLY* ply);
// Opens deferred file starts and completes requested stops.
void mwPlyExecRequestServer(void);
// One server pass of a handle (under the API lock); 1 when it wants another.
int32_t mwsfd_ExecSvrHndl(MWPLY* ply);
