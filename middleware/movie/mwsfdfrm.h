// Frame interface of a movie handle: taking and giving back decoded frames,
// the frame record handed to the caller, drop counters, plane addresses of a
// frame buffer, the per-file header ring and the picture user data.
#pragma once
#include <cstdint>

#include "middleware/movie/mwsfdcre.h"
#include "middleware/movie/sfd_buf.h"

struct MwsfdFrmObj {
    char* bufadr;
    int32_t frmid;
    int32_t buffmt;
    int32_t width;
    int32_t height;
    int32_t x_mb;
    int32_t y_mb;
    int32_t ptype;
    int32_t fps;
    int32_t fno;
    int32_t time;
    int32_t tunit;
    int32_t concat_cnt;
    int32_t fno_per_file;
    int32_t time_per_file;
    int32_t errcnt;
    int32_t rcvcnt;
    char* usrdatbuf;
    int32_t usrdatlen;
    int32_t frmtype;
    int32_t coltype;
    int32_t zmin;
    int32_t zmax;
    int32_t detail[13];
    const char* sudbuf;
    int32_t sudlen;
};
static_assert(sizeof(MwsfdFrmObj) == 38 * 4, "frame record is 38 words");
static_assert(offsetof(MwsfdFrmObj, detail) == 23 * 4, "core detail starts at word 24");

struct MwsfdYccPlane {
    char* y_ptr;
    char* cb_ptr;
    char* cr_ptr;
    int32_t y_width;
    int32_t cb_width;
    int32_t cr_width;
};
static_assert(sizeof(MwsfdYccPlane) == 6 * 4, "plane record is 6 words");

// Slots of MWPLY::picdet: the picture detail of the last frame taken.
enum {
    MWSFD_PD_PSTRUCT,
    MWSFD_PD_CHROMA,
    MWSFD_PD_B85,
    MWSFD_PD_B86,
    MWSFD_PD_B87,
    MWSFD_PD_CPOS16,
    MWSFD_PD_CPOS17,
};

// Frame-interface kinds of a start.
enum { MWSFD_FRMIF_NONE = 0, MWSFD_FRMIF_CUR = 1, MWSFD_FRMIF_ID = 2 };

void mwPlyGetCurFrm(MWPLY* ply, MwsfdFrmObj* frm);
void mwPlyRelCurFrm(MWPLY* ply);
int32_t mwPlyIsNextFrmReady(MWPLY* ply);
void mwPlySetFrmSync(MWPLY* ply, int32_t sw);
int32_t mwPlyGetFrmSync(MWPLY* ply);

int32_t mwPlyGetFrm(MWPLY* ply, int32_t* id, MwsfdFrmObj* frm);
void mwPlyRelFrm(MWPLY* ply, int32_t id);

int32_t mwPlyGetNumSkipDisp(MWPLY* ply);
int32_t mwPlyGetNumSkipDec(MWPLY* ply);
int32_t mwPlyGetNumDropFrm(MWPLY* ply);
int32_t mwPlyGetNumRemainFrm(MWPLY* ply);
int32_t mwPlyGetTotalFrmNum(MWPLY* ply);
int32_t mwPlyGetFxType(MWPLY* ply);
void mwPlyCalcYccPlane(void* buf, int32_t width, int32_t height, MwsfdYccPlane* out);
void mwPlyAttachPicUsrBuf(MWPLY* ply, void* buf, int32_t size, int32_t slot);
void mwPlyGetNextPicUsr(MWPLY* ply, void** data, int32_t* len);

// Fixes the frame-interface kind of this start; mixing kinds is reported.
void mwsffrm_SetFrmApi(MWPLY* ply, int32_t kind);
// Called by the core with every SFD header: fills the header ring and, once
// per start, the audio table with the audio decisions.
void mwsffrm_CallbackAnalyzeSfdHeader(void* obj, const char* data, int32_t size);

int32_t MWSFD_GetFramePoolStatusByBufferAddress(MWPLY* ply, const void* addr, int32_t* index);
int32_t MWSFD_GetFramePoolStatusByBufferId(MWPLY* ply, int32_t id);
// Taken/released bookkeeping of the current-frame interface.
int32_t MWSFD_GetLastFrmCnt(const MWPLY* ply);
int32_t MWSFD_GetPlayingFileIdx(MWPLY* ply);
// Header-ring entry of a file number (modulo the ring).
const MwsfdHdrRingEnt* MWSFFRM_GetRingEnt(const MWPLY* ply, int32_t file);
// Inverse of the frame-record conversion.
void mwl_convFrmInfToSFD(const MwsfdFrmObj* frm, SfdFrmInf* inf);
