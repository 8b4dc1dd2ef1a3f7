// KHX frame decoder: reads a KHX stream through the bit reader (the KDX
// header, then single-channel MPEG audio Layer II frames at the low sampling
// frequencies) and produces 16-bit PCM one granule of 96 samples at a time.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "middleware/kdx/kdx_hdr.h"
#include "middleware/kdx/khx_bsr.h"
#include "middleware/kdx/khx_sbf.h"

enum {
    KHXDCD_NCH = 2,
    KHXDCD_NSB = 32,
    KHXDCD_NCLS = 16,
    KHXDCD_NGRN = 12,          // granules per frame
    KHXDCD_GRN_SMPL = 96,      // samples per granule
    KHXDCD_FRM_SMPL = 1152,
    KHXDCD_HDR_BUF = 512,      // longest KDX header taken
    KHXDCD_SCF_NONE = 63,      // scale-factor index of a subband without allocation
};

// One quantisation class of a subband; class 0 is no allocation, and its nbit
// is the width of the subband's allocation field.
struct KHXDCD_ALC {
    int32_t nlevel;
    int32_t nbit;
    int32_t group;   // 1: three samples in one code word; 3: three codes
    int32_t cls;     // quantisation class: 1 for 3 levels up to 15 for 16383
    float step;      // 2 / nlevel
    float base;      // -(nlevel - 1) / nlevel
};

struct KHXDCD_ATBL {
    KHXDCD_ALC sb[KHXDCD_NSB][KHXDCD_NCLS];
};

// The Layer II allocation table of the low sampling frequencies: 30 subbands.
extern const KHXDCD_ATBL khxdcd_atbl;
// Grouped codes: for a code word w of L levels the samples w mod L,
// (w / L) mod L and w / L^2.
template <size_t N> using KHX_STBL = std::array<std::array<uint8_t, 3>, N>;
extern const KHX_STBL<27> khx_stbl3;
extern const KHX_STBL<125> khx_stbl5;
extern const KHX_STBL<729> khx_stbl9;

struct KHXDCD_DINF {
    int32_t from_hdr;    // taken from the KDX header
    int32_t nch;
    int32_t sfreq;
    int32_t total;
    int32_t sblimit;
    int32_t bound;
    const KHXDCD_ATBL* atbl;
    KDXHDR_PLAYPRM playprm[KHXDCD_NCH];
};

struct KHXDCD_OBJ {
    float* smpl;          // [channel][part][subband], on a 32-byte boundary in smpl_area
    int32_t version;
    int32_t layer;
    int32_t crc;
    int32_t bitrate;
    int32_t sfreq_idx;
    int32_t padding;
    int32_t priv;
    int32_t mode;
    int32_t mode_ext;
    int32_t copyright;
    int32_t original;
    int32_t emphasis;
    KHXBSR_HANDLE bsr;
    KHXSBF_HANDLE sbf;
    KHXDCD_DINF dinf;
    int32_t frame_valid;
    int32_t ngrn;         // granules of the frame used
    int32_t bitalloc[KHXDCD_NCH][KHXDCD_NSB];
    int32_t scfsi[KHXDCD_NCH][KHXDCD_NSB];
    int32_t scfidx[KHXDCD_NCH][3][KHXDCD_NSB];
    // Progress of a frame header whose bits have not all arrived, and of the
    // KDX header, so that a read waits without losing bits.
    int32_t frm_phase;
    int32_t khdr_len;
    int32_t khdr_need;
    uint8_t khdr[KHXDCD_HDR_BUF];
    alignas(8) uint8_t smpl_area[KHXDCD_NCH * 3 * KHXDCD_NSB * sizeof(float) + 32];
};
typedef KHXDCD_OBJ* KHXDCD_HANDLE;

// The decoder's part of its area and the whole area it needs (decoder, then
// synthesis filter), after the start is rounded up to a multiple of 8.
constexpr int32_t KHXDCD_OBJ_SIZE =
    sizeof(KHXDCD_OBJ) <= 3016 ? 3016 : (int32_t)((sizeof(KHXDCD_OBJ) + 7) / 8 * 8);
constexpr int32_t KHXDCD_WORK_SIZE = KHXDCD_OBJ_SIZE + KHXSBF_WORK_SIZE;
static_assert(sizeof(void*) != 4 || KHXDCD_OBJ_SIZE == 3016, "the frame decoder fits its 3016-byte area");
static_assert(sizeof(void*) != 4 || KHXDCD_WORK_SIZE == 7140, "decoder and filter need 7140 bytes");

// Results of the header readers.
enum { KHXDCD_ERR = -1, KHXDCD_WAIT = 0, KHXDCD_DONE = 1 };
enum { KHXDCD_FRM_OK = 0, KHXDCD_FRM_END = 1, KHXDCD_FRM_NONE = -1 };

// Counted; the first start prepares the tables.
void KHXDCD_Init(void);
void KHXDCD_Finish(void);
// Null when the area holds fewer than 7140 bytes after rounding.
KHXDCD_HANDLE KHXDCD_Create(void* work, int32_t size);
void KHXDCD_Destroy(KHXDCD_HANDLE h);
void KHXDCD_Reset(KHXDCD_HANDLE h);
void KHXDCD_SetBsr(KHXDCD_HANDLE h, KHXBSR_HANDLE bsr);

// The KDX header: KHXDCD_DONE when taken, KHXDCD_WAIT while its bytes have not
// all arrived (those read are kept), KHXDCD_ERR for a header that is not a KDX
// header, is longer than 512 bytes or has other than 1 or 2 channels.
int32_t KHXDCD_DecodeHeader(KHXDCD_HANDLE h);
// The next frame's header, allocation and scale factors: KHXDCD_FRM_OK,
// KHXDCD_FRM_END at the KDX end code, KHXDCD_FRM_NONE when no frame is at
// hand (no sync yet, a frame that is not single-channel Layer II, or bits still
// to arrive, which the next call waits for).
int32_t KHXDCD_DecodeFrmHdr(KHXDCD_HANDLE h);
// 96 samples into out, or 0 when the frame's granules are used up.
int32_t KHXDCD_DecodeData(KHXDCD_HANDLE h, int16_t* out);
// 1 when no granule of a frame is left to decode.
int32_t KHXDCD_IsEof(KHXDCD_HANDLE h);
// Bits the next granule reads.
int32_t KHXDCD_GetGrnBits(KHXDCD_HANDLE h);

// Steps of a frame.
int32_t KHXDCD_DecodeBhdr(KHXDCD_HANDLE h);
int32_t KHXDCD_BhdrToDinf(KHXDCD_HANDLE h);
void KHXDCD_DecodeBitalloc2(KHXDCD_HANDLE h);
void KHXDCD_DecodeScale2(KHXDCD_HANDLE h);
void KHXDCD_GetSample_Dequantize_Denormalize(KHXDCD_HANDLE h);
// Dequantised values of the last granule: [channel][part][subband].
const float* KHXDCD_GetSmplBuf(KHXDCD_HANDLE h);

// Table 0 is the only one: it and its 30 subbands, else null and 0.
int32_t KHXCMN_SetAlcInfTbl(int32_t idx, const KHXDCD_ATBL** tbl);
// Scale-factor multiplier of index i: 2 x 2^(-i/3), and 1e-20 for 63.
float KHXCMN_GetMultiple(int32_t idx);

int32_t KHXDCD_GetSfreq(KHXDCD_HANDLE h);
int32_t KHXDCD_GetNumChan(KHXDCD_HANDLE h);
int32_t KHXDCD_GetOutBps(KHXDCD_HANDLE h);
int32_t KHXDCD_GetNumDecSmpl(KHXDCD_HANDLE h);
int32_t KHXDCD_GetOutSmpl(KHXDCD_HANDLE h);
int32_t KHXDCD_GetNumFrmSmpl(KHXDCD_HANDLE h);
int32_t KHXDCD_GetTotalNumSmpl(KHXDCD_HANDLE h);
int32_t KHXDCD_GetOutVol(KHXDCD_HANDLE h);
int32_t KHXDCD_GetDrctLvl(KHXDCD_HANDLE h);
void KHXDCD_GetFx(KHXDCD_HANDLE h, int32_t* fx1, int32_t* fx2);
int32_t KHXDCD_GetOutPan(KHXDCD_HANDLE h, int32_t ch);
