// Stream reader of the movie library over the KDX stream reader.
#include "middleware/movie/mwsfdstm.h"

// Maps the movie library's stream calls onto one KDX stream handle, so no state is kept here. The
// usual path is create, bind a file or sector range, start, poll the status, stop, destroy.
// Binding always releases the earlier file first and then sets the end of stream to match the new
// one.
int32_t MWSTM_Init(void) {
    return 0;
}

int32_t MWSTM_InitStatic(void) {
    return 0;
}

int32_t MWSTM_Finish(void) {
    return 0;
}

int32_t MWSTM_FinishStatic(void) {
    return 0;
}

int32_t MWSTM_SetTrSct(MWSTM, int32_t) {
    return 0;
}

int32_t MWSTM_ExecServer(void) {
    return 0;
}

MWSTM MWSTM_Create(SJ_HANDLE sj) {
    return KDXSTM_Create(sj, 0);
}

void MWSTM_Destroy(MWSTM stm) {
    KDXSTM_Destroy(stm);
}

void MWSTM_SetFileRange(MWSTM stm, const char* fname, void* dir, int32_t start_sct, int32_t num_sct) {
    // The byte length is formed in 64 bits and passed on as low and high halves, so a range of 4
    // GB or more keeps its upper part.
    const uint64_t len = (uint64_t)(uint32_t)num_sct * KDXSTM_SCT_LEN;
    KDXSTM_ReleaseFileNw(stm);
    KDXSTM_BindFileNw(stm, fname, dir, start_sct, (uint32_t)len, (int32_t)(len >> 32));
    KDXSTM_SetEos(stm, num_sct);
}

void MWSTM_SetFname(MWSTM stm, const char* fname) {
    KDXSTM_ReleaseFileNw(stm);
    KDXSTM_BindFileNw(stm, fname, nullptr, 0, KDXSTM_WHOLE_FILE, 0);
    KDXSTM_SetEos(stm, KDXSTM_NO_LIMIT);
}

int32_t MWSTM_ReqStart(MWSTM stm) {
    return KDXSTM_Start(stm);
}

// Drops the result of the start, so a caller that must know of a failure uses MWSTM_ReqStart or
// polls the status.
int32_t MWSTM_Start(MWSTM stm) {
    KDXSTM_Start(stm);
    return 0;
}

void MWSTM_ReqStop(MWSTM stm) {
    KDXSTM_StopNw(stm);
    KDXSTM_ReleaseFileNw(stm);
}

void MWSTM_Stop(MWSTM stm) {
    KDXSTM_Stop(stm);
    KDXSTM_ReleaseFile(stm);
}

int32_t MWSTM_GetStat(MWSTM stm) {
    return KDXSTM_GetStat(stm);
}

int32_t MWSTM_IsFsStatErr(MWSTM stm) {
    return MWSTM_GetStat(stm) == KDXSTM_STAT_ERR ? 1 : 0;
}

int32_t MWSTM_GetReadFlg(MWSTM stm) {
    return KDXSTM_IsOpenedFile(stm);
}

int32_t MWSTM_GetFsizeByte(MWSTM stm, int32_t* len) {
    int32_t n = KDXSTM_GetFileLen(stm);
    if (len != nullptr)
        *len = n;
    return n;
}

void MWSTM_SetFlowLimit(MWSTM stm, int32_t limit, int32_t size) {
    if (stm != nullptr)
        KDXSTM_SetBufSize(stm, limit, size);
}

void MWSTM_GetFlowLimit(MWSTM stm, int32_t* limit, int32_t* size) {
    KDXSTM_GetBufSize(stm, limit, size);
}

int32_t MWSTM_SetRdSct(MWSTM stm, int32_t nsct) {
    if (stm != nullptr)
        KDXSTM_SetReqRdSize(stm, nsct);
    return 0;
}

int32_t MWSTM_SeekSct(MWSTM stm, int32_t n, int32_t whence) {
    switch (whence) {
    case 0:
        KDXSTM_Seek(stm, n);
        break;
    case 1:
        KDXSTM_Seek(stm, KDXSTM_Tell(stm) + n);
        break;
    case 2: {
        int32_t len = KDXSTM_GetFileLen(stm);
        // Rounds the length up to whole sectors: KDXSTM_SCT_LEN + 1 bytes count as 2. The 64-bit
        // sum can't overflow for lengths near the int32_t limit.
        KDXSTM_Seek(stm, n + (int32_t)(((int64_t)len + KDXSTM_SCT_LEN - 1) / KDXSTM_SCT_LEN));
        break;
    }
    default:
        break;
    }
    return 0;
}
