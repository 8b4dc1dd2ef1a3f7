// Looping stream controller: reads a queue of file ranges back to back into
// one stream joint through one stream reader, optionally queuing each file
// again once it has been read.
#pragma once
#include <cstdint>

#include "middleware/kdx/kdx_stmc.h"
#include "middleware/kdx/sj.h"

enum {
    LSC_MAX_OBJ = 32,
    LSC_MAX_ENTRY = 16,
    LSC_MSG_SIZE = 256,
};

enum {
    LSC_STAT_STOP = 0,
    LSC_STAT_WAIT = 1,
    LSC_STAT_EXEC = 2,
    LSC_STAT_ERR = 3,
};

enum {
    LSC_ENTRY_WAIT = 0,
    LSC_ENTRY_READING = 1,
    LSC_ENTRY_READ = 2,
};

typedef void (*LSC_ERRFN)(void* obj, const char* msg);
typedef void (*LSC_STATFN)(int32_t first, int32_t second);

struct LSC_ENTRY {
    int32_t id;
    const char* fname;  // the caller's string, kept unchanged until read
    int32_t checksum;   // sum of the name's bytes
    void* dir;
    int32_t start_sct;
    int32_t nsct;  // 0xFFFFF: the whole file
    int32_t stat;
    int32_t rdsct;
};

struct LSC_OBJ {
    uint8_t used;
    uint8_t stat;
    uint8_t running;  // the controller started the reader
    uint8_t loop;
    uint8_t pause;
    SJ_HANDLE sj;
    int32_t flow_limit;
    int32_t total;
    int32_t wr_idx;
    int32_t rd_idx;
    int32_t count;
    KDXSTM_HANDLE stm;
    int32_t cur_nsct;
    LSC_ENTRY entry[LSC_MAX_ENTRY];
};
typedef LSC_OBJ* LSC_HANDLE;

void LSC_Init(void);
void LSC_Finish(void);
LSC_HANDLE LSC_Create(SJ_HANDLE sj);
void LSC_SetStmHndl(LSC_HANDLE lsc, KDXSTM_HANDLE stm);
void LSC_Destroy(LSC_HANDLE lsc);

// The new entry's stream id, or -1 (a full queue, or a parameter error).
int32_t LSC_EntryFileRange(LSC_HANDLE lsc, const char* fname, void* dir, int32_t start_sct, int32_t nsct);
int32_t LSC_EntryFname(LSC_HANDLE lsc, const char* fname);
// Empties the queue; only while stopped.
void LSC_ResetEntry(LSC_HANDLE lsc);

void LSC_Start(LSC_HANDLE lsc);
void LSC_Stop(LSC_HANDLE lsc);
void LSC_Pause(LSC_HANDLE lsc, int32_t sw);
int32_t LSC_GetStat(LSC_HANDLE lsc);
int32_t LSC_GetNumStm(LSC_HANDLE lsc);
// Id of the entry `no` places after the current one.
int32_t LSC_GetStmId(LSC_HANDLE lsc, int32_t no);
const char* LSC_GetStmFname(LSC_HANDLE lsc, int32_t id);
int32_t LSC_GetStmStat(LSC_HANDLE lsc, int32_t id);
int32_t LSC_GetStmRdSct(LSC_HANDLE lsc, int32_t id);
void LSC_SetFlowLimit(LSC_HANDLE lsc, int32_t bytes);
int32_t LSC_GetFlowLimit(LSC_HANDLE lsc);
void LSC_SetLpFlg(LSC_HANDLE lsc, int32_t sw);

void LSC_EntryErrFunc(LSC_ERRFN fn, void* obj);
void LSC_CallErrFunc_(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LSC_EntryChgStatFunc(LSC_STATFN fn, int32_t first, int32_t second);
void LSC_CallStatFunc(void);

void LSC_ExecServer(void);

void LSC_Enter(void);
void LSC_Leave(void);
void LSC_LockCrs(void);
void LSC_UnlockCrs(void);
void lsc_EntrySvrInt(void);
void lsc_DeleteSvrInt(void);
const char* LSC_GetVersion(void);
