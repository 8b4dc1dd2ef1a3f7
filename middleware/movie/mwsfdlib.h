// Movie library: counted start and finish over the player core, the library
// record with its 8 handle slots, error texts and codes, and the switches
// shared by all handles.
#pragma once
#include <cstdint>

#include "middleware/kdx/kel_err.h"
#include "middleware/movie/mwsfdcre.h"

struct MwsfdInitPrm {
    float refresh_hz;
    int32_t display_cycle;
    int32_t display_latency;
    int32_t decode_in_main;
    int32_t reserved[4];
};
static_assert(sizeof(MwsfdInitPrm) == 8 * 4, "initialisation record is 8 words");

typedef void* (*MwsfdMallocFn)(void* obj, uint32_t size);
typedef void (*MwsfdFreeFn)(void* obj, void* ptr);
typedef void (*MwsfdSvrCbFn)(int32_t arg);

struct MwsfdLibWork {
    int32_t reserved0;
    float refresh_hz;
    int32_t display_cycle;
    int32_t display_latency;
    int32_t decode_in_main;
    int32_t reserved1[4];
    int32_t svr_bdr_req;
    MwsfdMallocFn malloc_fn;
    MwsfdFreeFn free_fn;
    void* malloc_obj;
    int32_t seek_flg;
    int32_t use_picusr;
    int32_t pause_bdr;
    MwsfdSvrCbFn cb_before;
    int32_t cb_before_arg;
    MwsfdSvrCbFn cb_after;
    int32_t cb_after_arg;
    MwsfdSvrCbFn cb_rest;
    int32_t cb_rest_arg;
    int32_t dec_busy;
    int32_t vsync_busy;
    int32_t reserved2[2];
    int32_t err_code;
    MWPLY ply[MWSFD_MAX_HN];
    int32_t prohibit_svr;
};

// Error codes kept by MWSFLIB_SetErrCode.
enum {
    MWSFD_ERR_NOHN = -11,
    MWSFD_ERR_INVALID_HN = -12,
    MWSFD_ERR_STM_INIT = -101,
    MWSFD_ERR_STM_START = -102,
    MWSFD_ERR_SFD_INIT = -301,
    MWSFD_ERR_SFD_ERRFN = -303,
    MWSFD_ERR_SFD_CREATE = -305,
    MWSFD_ERR_SFD_DESTROY = -306,
    MWSFD_ERR_SFD_START = -307,
    MWSFD_ERR_SFD_STOP = -308,
    MWSFD_ERR_SFD_GETTIME = -309,
    MWSFD_ERR_SFD_PAUSE = -310,
    MWSFD_ERR_SFD_STANDBY = -311,
    MWSFD_ERR_SFD_SUPPLY = -312,
};

enum { MWSFD_NERR_RING = 16 };

void mwPlyInitSfdFx(MwsfdInitPrm* iprm);
void mwPlyResetSfdFx(MwsfdInitPrm* iprm);
void mwPlyFinishSfdFx(void);
void mwPlySetMallocFn(MwsfdMallocFn alloc, MwsfdFreeFn free, void* obj);
void mwPlyEntryErrFn(KELERR_CBFN fn, void* obj);
const char* mwPlyGetVersionStr(void);

// A log object receives the entry and exit of each interface call.
struct MwsfdLog {
    void (*record)(void* obj, const char* name, int32_t phase);
    void* obj;
};
void mwPlyAttachLog(const MwsfdLog* log);
void mwPlyDetachLog(void);
void MWSFLIB_Log(const char* name, int32_t phase);

MwsfdLibWork* MWSFLIB_GetLibWorkPtr(void);
int32_t MWSFLIB_IsInit(void);
int32_t MWSFLIB_GetInitCnt(void);
void MWSFLIB_SetErrCode(int32_t code);
int32_t MWSFD_GetErrCode(void);
// The player core's error callback: keeps the code and reports its text.
void MWSFLIB_SfdErrFunc(void* obj, int32_t code);
// The last player-core error codes, oldest first, and their count.
const int32_t* MWSFLIB_GetSfdErrRing(int32_t* count);
MWPLY* MWSFD_GetErrMwplyHn(void);

void MWSFLIB_SetSeekFlg(int32_t flg);
int32_t MWSFLIB_GetSeekFlg(void);
void MWSFD_SetUsePicUsr(int32_t sw);
int32_t MWSFD_GetUsePicUsr(void);
void MWSFD_SetPauseBdr(int32_t sw);
void MWSFD_SetCbDecSvr(MwsfdSvrCbFn before, int32_t before_arg, MwsfdSvrCbFn after, int32_t after_arg);
void MWSFD_SetCbRestDecSvr(MwsfdSvrCbFn fn, int32_t arg);
void MWSFD_SetProhibitServer(int32_t flg);
int32_t MWSFD_GetProhibitServer(void);
