// Picture, slice and macroblock decoding of the MPEG-1 video decoder: decodes
// the slices of a picture whose headers have been read into the frame buffers
// of a frame request, or passes over a picture's data.
#pragma once
#include <cstdint>

#include "middleware/kdx/sj.h"
#include "middleware/mpeg/mpvhdec.h"
#include "middleware/mpeg/mpvlib.h"

// Reported (not returned) when a picture cannot be decoded: a coding type
// without macroblock decoder, a function family without reconstruction
// functions, no usable picture size or reference frames missing. The
// picture's data is passed over and it counts as incomplete.
constexpr int MPV_ERR_PICFUNC = (int)0xff03020b;

// Macroblock type flags.
enum {
    MPV_MB_INTRA = 0x01,
    MPV_MB_PATTERN = 0x02,
    MPV_MB_BACKWARD = 0x04,
    MPV_MB_FORWARD = 0x08,
    MPV_MB_QUANT = 0x10,
    MPV_MB_INCLUDED = 0x20,
};

// What one slice left: whether it reached the picture's last macroblock and
// how much it raised the error and recovery counts.
struct MPVSL_OUT {
    int32_t complete;
    int32_t errinc;
    int32_t rcvinc;
};

// Fills mpvdec_picfuncs (from MPV_Init).
void MPVDEC_InitPicFuncs(void);

// Decodes the picture whose headers were read last. 0 when it was decoded,
// completely or not, or stopped; -3 (-2 with condition word 1 cleared) when
// the data ran out between slices; -1 for MPEG-2; MPV_ERR_DECFRM for a bad
// handle or request. The slices are read in place in the joint's chunks; bits
// past a chunk read as zero, so nothing beyond the joint's data is read.
int MPV_DecodeFrmSj(MPV_HANDLE* h, SJ_HANDLE sj, MPV_FRMREQ* req);
int MPV_DecodeFrm(MPV_HANDLE* h, const MPV_STMBUF* buf, int* used, MPV_FRMREQ* req);
// Passes over a picture's data: 0 with the joint at the next picture, GOP,
// sequence header or end code; MPV_ERR_NODATA when the data runs out.
int MPV_SkipFrmSj(MPV_HANDLE* h, SJ_HANDLE sj);
int MPV_SkipFrm(MPV_HANDLE* h, const MPV_STMBUF* buf, int* used);

void MPVSL_Init(void);
void MPVSL_Finish(void);
void MPVSL_Create(void);
void MPVSL_Destroy(void);
int MPVSL_DecPicture(MPV_HANDLE* h, SJ_HANDLE sj);
int MPVSL_DecSliceOne(MPV_HANDLE* h, SJ_HANDLE sj, MPVSL_OUT* out);

// Macroblocks of one slice; the flags of the start code after it.
int MPVDEC_DecIpicMb(MPV_HANDLE* h, SJ_HANDLE sj);
int MPVDEC_DecPpicMb(MPV_HANDLE* h, SJ_HANDLE sj);
int MPVDEC_DecBpicMb(MPV_HANDLE* h, SJ_HANDLE sj);

void MPVDEC_ResetMv(MPV_MVREC* mv);
void MPVDEC_ResetDc(MPV_HANDLE* h);
// One motion vector component: the new predictor and vector; 0, or -1 for an
// invalid motion code.
int MPVDEC_DecMvComp(MPV_HANDLE* h, const MPV_MVREC* mv, int32_t* pred, int32_t* vec);
