// Stream buffers of the movie player core: the byte rings over ring stream
// joints, frame routing, audio sample rings, user channels and the time-stamp
// queue that a ring can carry.
#pragma once
#include <cstdint>

#include "middleware/kdx/sj.h"

struct SFD_OBJ;
typedef SFD_OBJ* SFD_HANDLE;
struct SfdCrePara;

// Buffer roles.
enum {
    SFD_BUF_SYSTEM = 0,
    SFD_BUF_VIDEO = 1,
    SFD_BUF_AUDIO = 2,
    SFD_BUF_VFRM = 3,
    SFD_BUF_ADEC = 4,
    SFD_BUF_VFRM_FILTERED = 5,
    SFD_BUF_ADEC_FILTERED = 6,
    SFD_BUF_USER = 7,
    SFD_BUF_NUM = 8,
    SFD_BUF_NONE = 8
};

// Buffer kinds.
enum {
    SFBUF_KIND_VFRM = 1,
    SFBUF_KIND_ARING = 2,
    SFBUF_KIND_UOCH = 3,
    SFBUF_KIND_RING_WAIT = 4,  // byte ring waiting for a supplied joint
    SFBUF_KIND_RING_OWN = 5    // byte ring over a joint the handle created
};

// Argument of SFD_SetSupplySj and the supply of a byte ring.
struct SfdSupply {
    int32_t kind;     // 0 or 1; kind 0 needs a buffer and a positive size
    SJ_HANDLE sj;
    char* buf;
    int32_t bufsize;  // ring bytes
    int32_t xtrsize;  // extra bytes behind the ring
    int32_t word;     // with kind 0: 0 or negative
};
static_assert(sizeof(SfdSupply) == 6 * 4, "supply record is 6 words");

struct SfdRingWnd {
    char* ptr1;
    int32_t len1;
    char* ptr2;  // the part after the wrap
    int32_t len2;
    int32_t zero[3];
};
static_assert(sizeof(SfdRingWnd) == 7 * 4, "ring window is 7 words");

struct SfdAringWnd {
    int32_t value;   // sampling value given to SFBUF_FixAringBuf
    int32_t bits;
    int32_t nch;
    int32_t len1;    // samples
    int32_t len2;
    char* ch0_1;     // first part, channel 0 and 1
    char* ch1_1;
    char* ch0_2;     // second part
    char* ch1_2;
    int32_t wtot;    // samples
    int32_t rtot;
};
static_assert(sizeof(SfdAringWnd) == 11 * 4, "audio window is 11 words");

struct SfdUoch {
    SJ_HANDLE sj;
    void* func;
    void* obj;
    int32_t word;
};
static_assert(sizeof(SfdUoch) == 4 * 4, "user channel record is 4 words");

struct SfdPtsEntry {
    int64_t pts;     // 90 kHz; negative for none
    char* addr;
    int32_t len;
};
static_assert(sizeof(SfdPtsEntry) == 16, "time-stamp entry is 4 words");

struct SfdPtsQue {
    SfdPtsEntry* que;
    int32_t capacity;
    int32_t count;
    int32_t widx;
    int32_t ridx;
};

struct SfdRingRec {
    SfdSupply supply;
    char* dlm_ptr;
    int32_t dlm_value;
    int32_t wtot;     // bytes committed; negative stops counting
    int32_t rtot;     // bytes consumed; negative stops counting
};

struct SfdAringRec {
    char* buf;
    int32_t bufsize;
    int32_t value;
    int32_t bits;
    int32_t nch;
    char* ch0;
    char* ch1;
    int32_t capacity;  // samples per channel
    int32_t wpos;
    int32_t rpos;
    int32_t wtot;
    int32_t rtot;
};

// Frame information handed to the application for each frame.
struct SfdFrmInf {
    int32_t width;
    int32_t height;
    int32_t mb_width;
    int32_t mb_height;
    int32_t ptype;
    int32_t time;
    int32_t tunit;
    int32_t buf_fmt;
    char* buf;
    int32_t dct_cnt1;
    int32_t dct_cnt2;
    int32_t concat_idx;
    int32_t rec_time;
    int32_t rec_time_concat;
    void* usr_slot;
    int32_t atr16;
    int32_t atr17;
    int32_t fld_kind;
    uint32_t pts_lo;
    int32_t pts_hi;
    int32_t atr14;
    int32_t atr15;
    int32_t atr18;
    int32_t atr19;
    int16_t atr20_lo;
    int16_t atr20_hi;
    uint8_t atr_b85;
    uint8_t atr_b86;
    uint8_t atr_b87;
    uint8_t atr_b89_100[12];
    uint8_t pad;
    int16_t dec_value;
    int16_t pad2;
};
static_assert(sizeof(SfdFrmInf) == 30 * 4, "frame information record is 30 words");

enum { SFD_VFRM_MAX = 16 };

// Output record of one frame: in use while the application holds the frame.
struct SfdVfrmRec {
    int32_t inuse;
    SfdFrmInf inf;
};

struct SfdVfrmBuf {
    char* buf;
    int32_t bufsize;
    int32_t zero[2];
    SfdVfrmRec* rec;  // the handle's SFD_VFRM_MAX frame records
};

struct SfdBufRec {
    int32_t kind;
    int32_t setup;
    int32_t prep;
    int32_t term;
    union {
        SfdRingRec ring;
        SfdAringRec aring;
        SfdVfrmBuf vfrm;
        SfdUoch uoch[3];
        int32_t words[16];
    } u;
    SfdPtsQue pts;
    int32_t writer;  // transfer slot, 9 until joined
    int32_t reader;
    int32_t unit[8];
};
static_assert(sizeof(SfdBufRec) == 35 * 4, "buffer record is 35 words");

void SFBUF_Init(void);
void SFBUF_Finish(void);
// Lays the 8 buffers over the creation record's buffer area; 0 or a code
// (0xFF00040C ring not larger than its extra area, 0xFF00040A no ring joint).
int32_t SFBUF_InitHn(SFD_HANDLE hn, SfdBufRec* bufs, const SfdCrePara* cp);
// Destroys the joints that the handle created for buffers 0 to 2.
void SFBUF_DestroySj(SFD_HANDLE hn);
int32_t SFBUF_SetSupplySj(SFD_HANDLE hn, const SfdSupply* supply);
// Lays out an audio sample ring; the capacity in samples per channel.
int32_t SFBUF_FixAringBuf(SFD_HANDLE hn, int32_t b, int32_t bits, int32_t nch, int32_t value);

// Byte rings.
int32_t SFBUF_RingGetRead(SFD_HANDLE hn, int32_t b, SfdRingWnd* wnd);
int32_t SFBUF_RingGetWrite(SFD_HANDLE hn, int32_t b, SfdRingWnd* wnd);
int32_t SFBUF_RingAddRead(SFD_HANDLE hn, int32_t b, int32_t count);
int32_t SFBUF_RingAddWrite(SFD_HANDLE hn, int32_t b, int32_t count);
int32_t SFBUF_RingGetDataSiz(SFD_HANDLE hn, int32_t b);
int32_t SFBUF_RingGetFreeSiz(SFD_HANDLE hn, int32_t b);
void SFBUF_RingGetDlm(SFD_HANDLE hn, int32_t b, char** ptr, int32_t* value);
void SFBUF_RingSetDlm(SFD_HANDLE hn, int32_t b, char* ptr, int32_t value);
int32_t SFBUF_GetRingBufSiz(SFD_HANDLE hn, int32_t b);
int32_t SFBUF_GetRTot(SFD_HANDLE hn, int32_t b);
int32_t SFBUF_GetWTot(SFD_HANDLE hn, int32_t b);
void SFBUF_AddRtotSj(SFD_HANDLE hn, int32_t b, int32_t count);
int32_t SFBUF_RingGetSj(SFD_HANDLE hn, int32_t b, SJ_HANDLE* sj);

// Bytes that entered and left a joint (for a memory joint: its size and the
// part taken); 0 and 0 for other kinds.
void SFBUF_GetFlowCnt(SJ_HANDLE sj, int32_t* in, int32_t* out);
// Joins a 32-bit reading into a 64-bit count kept as low and high word: a
// reading below the low word carries into the high word.
void SFBUF_UpdateFlowCnt(uint32_t* lo, int32_t* hi, int32_t reading);

// Audio sample rings; 0xFF000401 when the buffer is not set up.
int32_t SFBUF_AringGetWrite(SFD_HANDLE hn, int32_t b, SfdAringWnd* wnd);
int32_t SFBUF_AringAddWrite(SFD_HANDLE hn, int32_t b, int32_t samples);
int32_t SFBUF_AringGetRead(SFD_HANDLE hn, int32_t b, SfdAringWnd* wnd);
int32_t SFBUF_AringAddRead(SFD_HANDLE hn, int32_t b, int32_t samples);

// Frame routing: reads go to the writer slot's unit, which owns the frames.
int32_t SFBUF_VfrmGetWrite(void);
void SFBUF_VfrmAddWrite(SfdVfrmRec* rec);
int32_t SFBUF_VfrmGetRead(SFD_HANDLE hn, int32_t b, intptr_t a, intptr_t c);
int32_t SFBUF_VfrmAddRead(SFD_HANDLE hn, int32_t b, intptr_t a, intptr_t c);

// User channels (0 to 2) of buffer 7.
int32_t SFBUF_SetUoch(SFD_HANDLE hn, int32_t b, int32_t ch, const SfdUoch* rec);
int32_t SFBUF_GetUoch(SFD_HANDLE hn, int32_t b, int32_t ch, SfdUoch* rec);

// Flags; for SFD_BUF_NONE the setters do nothing, prepared reads 0 and
// terminated reads 1.
void SFBUF_SetPrepFlg(SFD_HANDLE hn, int32_t b, int32_t flag);
int32_t SFBUF_GetPrepFlg(SFD_HANDLE hn, int32_t b);
void SFBUF_SetTermFlg(SFD_HANDLE hn, int32_t b, int32_t flag);
int32_t SFBUF_GetTermFlg(SFD_HANDLE hn, int32_t b);

// Time-stamp queue of a ring.
int32_t SFD_SetVideoPts(SFD_HANDLE hn, void* storage, int32_t size);
void SFPTS_InitPtsQue(SfdPtsQue* que);
void SFPTS_ResetPtsQue(SfdPtsQue* que);
int32_t SFPTS_WritePtsQue(SFD_HANDLE hn, int32_t b, const SfdPtsEntry* entry, int32_t* full);
// The oldest queued entry whose data holds the ring position (pts -1 when
// none); older entries are dropped.
int32_t SFPTS_ReadPtsQue(SFD_HANDLE hn, int32_t b, const char* pos, SfdPtsEntry* entry);
int32_t SFPTS_IsPtsQueFull(SFD_HANDLE hn, int32_t b);
