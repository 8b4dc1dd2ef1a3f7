// MPEG-1 video decoder library: the work area and its pool of handles, the
// handle record shared by the decoder's modules, conditions and error records.
#pragma once
#include <cstddef>
#include <cstdint>

#include "middleware/kdx/sj.h"
#include "middleware/mpeg/mpvvlc.h"

// Results of the library calls on bad handles (reported through the library's
// error record) and of the self-checks of MPV_Init.
constexpr int MPV_ERR_INIT = (int)0xff030200;
constexpr int MPV_ERR_DESTROY = (int)0xff030201;
constexpr int MPV_ERR_SETCOND = (int)0xff030202;
constexpr int MPV_ERR_SETERRFN = (int)0xff030203;
constexpr int MPV_ERR_GETERRINF = (int)0xff030204;
constexpr int MPV_ERR_DECFRM = (int)0xff030209;
constexpr int MPV_ERR_SKIPFRM = (int)0xff03020a;
constexpr int MPV_ERR_PICATR = (int)0xff03020c;
constexpr int MPV_ERR_BITRATE = (int)0xff03020d;
constexpr int MPV_ERR_LINKFLG = (int)0xff03020e;
constexpr int MPV_ERR_VBVBUF = (int)0xff03020f;
constexpr int MPV_ERR_GETCOND = (int)0xff030210;
constexpr int MPV_ERR_REQSTOP = (int)0xff030211;
constexpr int MPV_ERR_NODATA = (int)0xff030305;
constexpr int MPV_ERR_VLCSIZE = (int)0xff03ff03;
constexpr int MPV_ERR_VERSION = (int)0xff03ff07;

// Decoding results.
constexpr int MPV_RES_MPEG2 = -1;
constexpr int MPV_RES_END = -2;
constexpr int MPV_RES_NODATA = -3;

constexpr int MPV_HN_SIZE = MPVDEC_OBJ_SIZE;
constexpr int MPV_WORK_ALIGN = MPVDEC_OBJ_ALIGN;
// Bytes of caller memory MPV_Init needs for n handles.
constexpr int MPV_CalcWorkSize(int n) { return (n + 1) * MPV_HN_SIZE + MPV_WORK_ALIGN; }

constexpr int MPV_NUM_COND = 19;  // words 0 to 15, callback period, callback, argument
constexpr int MPV_NUM_DFLCOND = 16;
enum {
    MPV_COND_RECOVER = 1,
    MPV_COND_FASTHALF = 3,
    MPV_COND_INTRAOUT = 4,
    MPV_COND_CCNT = 5,
    MPV_COND_FAMILY = 6,
    MPV_COND_MBCB_EVERY = 16,
    MPV_COND_MBCB_FUNC = 17,
    MPV_COND_MBCB_ARG = 18,
};

// Picture attribute record, 32 words, copied whole to callers.
struct MPV_PICATR {
    int32_t hsize, vsize;       // 0, 1
    int32_t mbw, mbh;           // 2, 3 macroblock columns and rows
    int32_t frate;              // 4 frame rate code
    int32_t tref, pictype;      // 5, 6 temporal reference, 1 I 2 P 3 B 4 D
    int32_t drop, hour, minute, second, picture;  // 7 to 11 GOP time code
    int32_t ngop, nseq;         // 12, 13 headers read
    int32_t fixed14[4];         // 14 to 17: 3, 1, 1, 1
    int32_t bitrate;            // 18 units of 400 bit/s
    int32_t vbvsize;            // 19 units of 16 kbit
    int16_t fixed20[2];         // 20: -1, -1
    uint8_t fixed21[4];         // 21: 0, 255, 255, 255
    uint8_t aspect[4];          // 22: 0, pel aspect ratio, constrained flag, 0
    uint8_t fixed23[4];         // 23: 0, 255, 255, 255
    uint8_t fixed24[4];         // 24: 255, 0, 255, 255
    uint8_t fixed25[4];         // 25: 255, 0, 0, 0
    int32_t dispkey;            // 26 display key
    int32_t zero27[5];          // 27 to 31
};
static_assert(sizeof(MPV_PICATR) == 128, "picture attribute record is 32 words");
static_assert(offsetof(MPV_PICATR, bitrate) == 18 * 4 && offsetof(MPV_PICATR, dispkey) == 26 * 4,
              "attribute words in place");

// One frame buffer set: plane starts and pitches (bytes from row to row).
struct MPV_PLANESET {
    uint8_t* cb;
    uint8_t* cr;
    uint8_t* y;
    int16_t cpitch;
    int16_t ypitch;
};

// Frame request of a picture decode, 17 words on the 32-bit target: the frame
// description (forward and backward references, output set, base), the area
// that receives the attribute record, and three outputs.
struct MPV_FRMREQ {
    MPV_PLANESET fwd;
    MPV_PLANESET bwd;
    MPV_PLANESET out;
    uint8_t* base;
    MPV_PICATR* atr;
    int32_t errinc;   // how much this decode raised the error count
    int32_t rcvinc;   // how much it raised the recovery count
    int32_t nslice;   // slices decoded (16 bits used)
};
static_assert(sizeof(void*) != 4 || sizeof(MPV_FRMREQ) == 17 * 4, "frame request is 17 words");

struct MPV_HANDLE;
typedef void (*MPV_ERRFN)(void* user, int code);
typedef void (*MPV_MBCBFN)(int argument);
typedef void (*MPV_USRFN)(void* user, int level);

struct MPV_ERRREC {
    MPV_ERRFN func;
    void* user;
    int32_t code;    // last code
    int32_t errcnt;  // incomplete pictures and block data errors
    int32_t rcvcnt;  // recoveries
};

// Bit reader over the coded data, most significant bit first: win holds the
// current 32 bits, nxt the following 32, pos the bits of win already used.
// Words are loaded from ptr; bytes at or after end read as zero.
struct MPV_BITRD {
    uint32_t win;
    uint32_t nxt;
    int32_t pos;
    const uint8_t* ptr;
    const uint8_t* end;
};

// Block decoding context of one macroblock.
struct MPV_BCTX {
    int32_t run, level, sign, len;
    int32_t first;  // natural index of the first coefficient decoded
    int32_t last;   // natural index of the last coefficient written
    int16_t* dst;
    const uint8_t* matrix;
    int32_t qscale;
    int32_t* dcpred;
    const uint8_t* dctab;
    int32_t nintra;
};

typedef int (*MPV_BLKFN)(MPV_HANDLE* h, MPV_BCTX* ctx);
typedef int (*MPV_LOOPFN)(MPV_HANDLE* h);
typedef void (*MPV_IDCTFN)(const short* input, short* output, int count);
typedef int (*MPV_MBDECFN)(MPV_HANDLE* h, SJ_HANDLE sj);
typedef void (*MPV_SKIPFN)(MPV_HANDLE* h, int increment);
typedef void (*MPV_RECFN)(MPV_HANDLE* h);

// Decoding functions of one picture coding type, chosen at each picture
// header; intra[] is picked by condition word 4.
struct MPV_PICFUNCS {
    MPV_MBDECFN mbdec;
    MPV_SKIPFN skip;
    MPV_RECFN intra[2];
    MPV_RECFN forward;
    MPV_RECFN backward;
    MPV_RECFN bidirect;
};
// By picture coding type 0 to 4, for the function family 3 (condition 6);
// filled by the picture decoding when the library starts.
extern MPV_PICFUNCS mpvdec_picfuncs[5];

// Motion-vector parameters and state of one direction.
struct MPV_MVREC {
    int32_t fullpel;
    int32_t fcode1;  // f_code - 1
    int32_t shift;   // 28 - f_code
    int32_t f;       // 2^(f_code - 1)
    int32_t predx, predy;
    int32_t x, y;
};

struct MPV_USRSLOT {
    SJ_HANDLE sj;
    MPV_USRFN func;
    void* user;
};

// Per-handle reconstruction state of the motion compensation.
struct MPV_MCREC {
    MPV_PLANESET outpl;
    uint8_t* dest[6];     // Cb, Cr, Y0, Y1, Y2, Y3 of the current macroblock
    int32_t stride[6];
    uint8_t* kdst;        // kernel context
    int32_t kpitch;
    const uint8_t* ksrc0;
    const uint8_t* ksrc1;
    int32_t ccnt[2];
};

struct MPV_HANDLE_BODY {
    // Block and prediction buffers, matrices, bit reader and reconstruction.
    alignas(16) int16_t coef[6][64];   // Y0, Y1, Y2, Y3, Cb, Cr
    alignas(16) int16_t resid[6][64];  // Cb, Cr, Y0, Y1, Y2, Y3
    uint8_t pred[2][6][64];            // Cb, Cr, Y0, Y1, Y2, Y3
    uint8_t iqm[64];                   // natural order
    uint8_t nqm[64];
    MPV_BITRD br;
    MPV_BCTX bctx;
    MPV_BLKFN intrablk, nintrablk;     // frame-start slots
    const uint8_t* ydctab;
    const uint8_t* cdctab;
    MPV_IDCTFN idct;
    MPV_LOOPFN intraloop, nintraloop;
    int16_t* blkdst[6];                // residual block of each coefficient block
    const uint8_t* scan;               // null before the first sequence header
    const uint16_t* bitmsk;
    const uint8_t* clip;               // clip[v] is v clamped to 0..255, v in -384..639
    const uint32_t* rl8;
    const uint16_t* rl4;
    const uint16_t* rl2;
    const uint16_t* rl1;
    const uint16_t* rl0a;
    const uint16_t* rl0b;
    const uint16_t* rl0c;
    int32_t acerr;
    int32_t acerrcnt;
    int32_t dctcnt[2];
    // The block decoders' dequantisation table for the intra (0) and
    // non-intra (1) blocks: by scan position, the natural index (bits 0-7)
    // and the quantiser scale times its weight (bits 8-31), with the scale
    // (plus 1; 0 before the first), weights and scan it was made from.
    struct {
        alignas(16) uint8_t matrix[64];
        uint8_t scan[64];
        int32_t qkey;
        uint32_t tab[64];
    } qtab[2];
    MPV_MCREC mc;

    // Library and header state.
    int32_t state;  // 1 free, 2 in use
    intptr_t cond[MPV_NUM_COND];
    MPV_PICATR atr;
    MPV_ERRREC err;
    MPV_FRMREQ req;
    int32_t aspect, bitrate, vbvsize, constrained;
    int32_t closedgop, brokenlink;
    int32_t vbvdelay;
    MPV_MBDECFN mbdec;
    MPV_SKIPFN skip;
    MPV_RECFN intra, forward, backward, bidirect, lastpred;
    int32_t qscale;
    MPV_MVREC fmv, bmv;
    int32_t mbaddr, mbrow, mbcol, mblast, mbtype;
    uint32_t cbp;
    int32_t dcpred[3];  // Y, Cb, Cr
    int32_t version;    // 0 not known, 1 MPEG-1, 2 MPEG-2
    int32_t stc[3];
    const uint8_t* ckdata;  // current chunk
    int32_t cklen;
    int32_t bitoff;
    int32_t idcprec;        // 0 8-bit DC precision, else 11-bit
    int32_t mbcount;        // macroblock callback countdown
    int32_t usrlevel;       // 0 none, 1 sequence, 2 GOP, 3 picture
    MPV_USRSLOT usr[4];
    uint8_t* picusr;
    int32_t picusrsize;
    int32_t picusrlen;
    int32_t refcnt;  // I and P pictures since the last sequence or GOP header
    int32_t bcnt;    // B pictures since the last I or P picture
    int32_t stop;
};

// One handle: the record padded to the library's handle stride.
struct MPV_HANDLE : MPV_HANDLE_BODY {
    uint8_t reserved[MPV_HN_SIZE - sizeof(MPV_HANDLE_BODY)];
};
static_assert(sizeof(MPV_HANDLE) == MPV_HN_SIZE, "a handle fills its stride exactly");

// Library start: the caller's work area of MPV_CalcWorkSize(handles) bytes.
// 0, or a nonzero code when a self-check fails or the arguments are unusable
// (nothing is then written to the work area).
int MPV_Init(int handles, void* work);
void MPV_Finish(void);
MPV_HANDLE* MPV_Create(void);
int MPV_Destroy(MPV_HANDLE* h);
// With a null handle: words 0 to 15 of every handle in use and of the library
// defaults. Indexes outside the handle's words (0 to 18, or 0 to 15 with a
// null handle) and condition 3 outside 0 and 1 are refused with
// MPV_ERR_SETCOND and change nothing.
int MPV_SetCond(MPV_HANDLE* h, int index, int value);
int MPV_GetCond(MPV_HANDLE* h, int index, int* value);
void MPV_SetMbCb(MPV_HANDLE* h, int every, MPV_MBCBFN func, int argument);
int MPV_SetErrFunc(MPV_HANDLE* h, MPV_ERRFN func, void* user);
int MPV_GetErrInf(MPV_HANDLE* h, int out[5]);
void MPV_SetUsrSj(MPV_HANDLE* h, int level, SJ_HANDLE sj, MPV_USRFN func, void* user);
void MPV_SetPicUsrBuf(MPV_HANDLE* h, void* buffer, int size);
void MPV_GetPicUsr(MPV_HANDLE* h, void** buffer, int* length);
int MPV_RequestStop(MPV_HANDLE* h);
void MPV_GetDctCnt(MPV_HANDLE* h, int* first, int* second);
uint8_t* MPV_GetIqmAdr(MPV_HANDLE* h);
uint8_t* MPV_GetNqmAdr(MPV_HANDLE* h);
const char* MPV_GetVersionStr(void);

// 1 when h is a handle of the pool and in use.
int MPVLIB_IsValidHn(const MPV_HANDLE* h);
// Reports a bad-handle code through the library's error record; returns it.
int MPVLIB_SetLibErr(int code);
// Stores a decoding result in the handle's error record, calls its callback
// when the code is not 0, and returns the code.
int MPVERR_SetCode(MPV_HANDLE* h, int code);
// The library's clipping table base: base[v] is v clamped to 0..255.
const uint8_t* MPVLIB_GetClipTbl(void);

// MPEG-2 video is recognised and refused: these are its stubs.
void MPVM2V_Init(void);
void MPVM2V_Finish(void);
int MPVM2V_IsSetup(void);
int MPVM2V_Create(void);
void MPVM2V_Destroy(void);
void MPVM2V_SetCond(void);
void MPVM2V_SetMbCb(void);
void MPVM2V_RequestStop(void);
int MPVM2V_DecodePicAtr(void);
int MPVM2V_DecodeFrm(void);
