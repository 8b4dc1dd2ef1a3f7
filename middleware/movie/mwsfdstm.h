// Stream reader of the movie library: a thin layer over the KDX stream reader
// that fills a handle's input ring from a file range.
#pragma once
#include <cstdint>

#include "middleware/kdx/kdx_stmc.h"
#include "middleware/kdx/sj.h"

typedef KDXSTM_HANDLE MWSTM;

int32_t MWSTM_Init(void);
int32_t MWSTM_InitStatic(void);
int32_t MWSTM_Finish(void);
int32_t MWSTM_FinishStatic(void);
int32_t MWSTM_SetTrSct(MWSTM stm, int32_t nsct);
int32_t MWSTM_ExecServer(void);

MWSTM MWSTM_Create(SJ_HANDLE sj);
void MWSTM_Destroy(MWSTM stm);
// Binds num_sct sectors of fname from start_sct (releasing the bound file
// without waiting) and sets the end of stream there.
void MWSTM_SetFileRange(MWSTM stm, const char* fname, void* dir, int32_t start_sct, int32_t num_sct);
void MWSTM_SetFname(MWSTM stm, const char* fname);
// -1 when the reader cannot start.
int32_t MWSTM_ReqStart(MWSTM stm);
int32_t MWSTM_Start(MWSTM stm);
void MWSTM_ReqStop(MWSTM stm);
void MWSTM_Stop(MWSTM stm);
int32_t MWSTM_GetStat(MWSTM stm);
int32_t MWSTM_IsFsStatErr(MWSTM stm);
int32_t MWSTM_GetReadFlg(MWSTM stm);
int32_t MWSTM_GetFsizeByte(MWSTM stm, int32_t* len);
void MWSTM_SetFlowLimit(MWSTM stm, int32_t limit, int32_t size);
void MWSTM_GetFlowLimit(MWSTM stm, int32_t* limit, int32_t* size);
int32_t MWSTM_SetRdSct(MWSTM stm, int32_t nsct);
// Moves to sector n (whence 0), the current sector + n (1) or n + the file's
// length in sectors (2); any other whence does nothing.
int32_t MWSTM_SeekSct(MWSTM stm, int32_t n, int32_t whence);
