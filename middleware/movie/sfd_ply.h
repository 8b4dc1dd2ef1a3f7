// Movie player core library: start-up and shut-down with the transfer units,
// the table of 8 player handles, the handle record, the condition table,
// callbacks, error recording and the information getters.
#pragma once
#include <cstdint>

#include "middleware/movie/sfd_buf.h"
#include "middleware/movie/sfd_tim.h"
#include "middleware/movie/sfd_trn.h"
#include "middleware/movie/sfd_tst.h"
#include "middleware/movie/uty_tmr.h"
#include "middleware/mpeg/mps.h"

enum { SFD_MAX_HN = 8, SFD_COND_NUM = 100 };

// Indices of the condition table that the core reads.
enum {
    SFD_COND_VPLAY = 5,
    SFD_COND_APLAY = 6,
    SFD_COND_KEEP_WRITE = 8,
    SFD_COND_DISP_SYNC = 14,
    SFD_COND_SYNC_MODE = 15,
    SFD_COND_END_TIME = 20,
    SFD_COND_END_TUNIT = 21,
    SFD_COND_ETRG = 25,
    SFD_COND_FRM_OFFSET = 44,
    SFD_COND_DRAW_OFFSET = 45,
    SFD_COND_DUE_TOL = 46,
    SFD_COND_HEAD_ANALY = 47,
    SFD_COND_CONCAT = 49,
    SFD_COND_STAGNANT_SEC = 51,
    SFD_COND_LIMIT_MS = 54,
    SFD_COND_SKIP_SYS_END = 56,
    SFD_COND_SKIP_VID_END = 57,
    SFD_COND_TST_LEN = 62,
    SFD_COND_TST_TOL = 63,
    SFD_COND_TST_EXCESS = 64,
    SFD_COND_TST_START = 65,
    SFD_COND_TST_POFF = 66,
    SFD_COND_UF_PAUSE = 67,
    SFD_COND_UPDATE_VB = 71,
    SFD_COND_TST = 72
};

// Handle states; an error stores the negative of the state it happened in.
enum {
    SFD_STAT_NONE = 0,
    SFD_STAT_STOP = 1,
    SFD_STAT_PREP = 2,
    SFD_STAT_PREPEND = 3,
    SFD_STAT_PLAYING = 4,
    SFD_STAT_PLAYEND = 6
};

// Error codes of the core (the dead-handle codes are 0xFF0001xx by operation).
enum : uint32_t {
    SFD_ERR_RESET = 0xFF000202u,
    SFD_ERR_NOBUF = 0xFF000204u,
    SFD_ERR_WORKSIZE = 0xFF000205u,
    SFD_ERR_NOSLOT = 0xFF000206u,
    SFD_ERR_FRMIF = 0xFF000207u,
    SFD_ERR_TCODE = 0xFF000221u,
    SFD_ERR_STAGNANT = 0xFF000222u,
    SFD_ERR_SFH = 0xFF000232u,
    SFD_ERR_TRSETUP = 0xFF000302u,
    SFD_ERR_BUF_SETUP = 0xFF000401u,
    SFD_ERR_ARING_WRITE = 0xFF000406u,
    SFD_ERR_ARING_READ = 0xFF000407u,
    SFD_ERR_SUPPLY = 0xFF000408u,
    SFD_ERR_SUPPLY_TARGET = 0xFF000409u,
    SFD_ERR_SJ_CREATE = 0xFF00040Au,
    SFD_ERR_RING_MOVE = 0xFF00040Bu,
    SFD_ERR_RING_XTR = 0xFF00040Cu,
    SFD_ERR_PTS_FULL = 0xFF000421u,
    SFD_ERR_CON_CREATE = 0xFF000F61u,
    SFD_ERR_CON_ENTER = 0xFF000F62u,
    SFD_ERR_CON_LEAVE = 0xFF000F63u
};

// Smallest control work a handle may be created in, and the largest.
enum { SFD_WORK_MIN = 14336, SFD_WORK_MAX = 28672 };

struct SfdInitPara {
    const SfdTrIf* const* trentry;  // up to 15 unit tables, null-terminated
    int32_t vsync_mhz;              // vertical-blank rate in millihertz
};

struct SfdCrePara {
    const SfdTrIf* const* trsetup;  // 9 unit tables, one per transfer slot
    char* buf;                      // buffer area
    int32_t bufsize[SFD_BUF_NUM];
    int32_t pack_size;
    int32_t nfrm_pool;
    int32_t max_width;
    int32_t max_height;
    int32_t buf_fmt;
    void* work;                     // control work the handle is built in
    int32_t worksize;
};
static_assert(sizeof(SfdCrePara) == 17 * 4, "creation record is 17 words");

typedef void (*SfdErrFn)(void* obj, int32_t code);

struct SfdErrInf {
    SfdErrFn func;
    void* obj;
    int32_t code;  // first error recorded, 0 until then
    int32_t reserved[2];
};
static_assert(sizeof(SfdErrInf) == 5 * 4, "error record is 5 words");

struct SfdMvInf {
    int32_t width;
    int32_t height;
    int32_t mb_width;
    int32_t mb_height;
    int32_t bitrate;
    int32_t frate_code;
    int32_t mux_rate;      // units of 50 bytes per second
    int32_t fixed;         // fixed flag of the video-only system header, 1 at first
    int32_t vbv_size;
    int32_t nstm_audio;    // -1 until known
    int32_t nstm_video;
    int32_t nstm_private;
    int32_t reserved[4];
};
static_assert(sizeof(SfdMvInf) == 16 * 4, "movie information is 16 words");

// A 64-bit flow count kept as two halves for the bytes in and out of a buffer.
struct SfdFlowCnt {
    uint32_t in_lo;
    int32_t in_hi;
    uint32_t out_lo;
    int32_t out_hi;
    int32_t unit[2];
};

struct SfdPlyInf {
    int32_t ndec;        // decoded pictures
    int32_t nskip;       // skipped pictures
    int32_t unit0[4];
    int32_t nout;        // frames handed out
    int32_t nrel;        // frames released
    int32_t uf_pause;    // underflow pause in effect
    int32_t uf_count;
    int32_t uf_word[3];  // the first is read by the underflow rule
    SfdFlowCnt flow[4];
    int32_t unit1[4];
};
static_assert(sizeof(SfdPlyInf) == 41 * 4, "player information is 41 words");

typedef void (*SfdSfdHdrFn)(void* obj, const char* hdr, int32_t len);
typedef void (*SfdPesFn)(void* obj, const void* rec);
// Called with the sequence header and what follows it up to and including
// the first slice start code.
typedef void (*SfdShcFn)(void* obj, const void* shc, int32_t len);
typedef void (*SfdPicFn)(void* obj, intptr_t arg, const SfdPlyInf* ply);
typedef int32_t (*SfdImgSizeFn)(void* obj, int32_t width, int32_t height);

struct SfdCbBlk {
    SfdSfdHdrFn sfdhdr_fn;
    void* sfdhdr_obj;
    MPS_SYSFN system_fn;
    void* system_obj;
    MPS_PSMAPFN psmap_fn;
    void* psmap_obj;
    MPS_PSMAPFN tsmap_fn;
    void* tsmap_obj;
    SfdPesFn pes_fn;
    void* pes_obj;
    SfdShcFn shc_fn;
    void* shc_obj;
    SfdPicFn dec_fn;
    void* dec_obj;
    SfdPicFn skip_fn;
    void* skip_obj;
    SfdImgSizeFn imgsize_fn;
    void* imgsize_obj;
    intptr_t mb[3];  // macroblock callback, its user value, a third word
    const char* aux_shc;
    int32_t aux_shc_len;
};
static_assert(sizeof(SfdCbBlk) == 23 * 4, "callback block is 23 words");

struct SfdTmrInf {
    UTY_TSUM tsum[6];     // 0 to 4 decoding per picture kind, 5 execution passes
    int64_t tmr_first;    // timer at the first frame handed out
    int64_t tmr_measure;  // timer at the measurement
    int64_t tmr_unit;     // timer ticks per second
    int32_t nout_measure;
    float fps;            // measured frame rate
};
static_assert(sizeof(SfdTmrInf) == 50 * 4, "timer block is 50 words");

enum { SFD_FHD_HDR_MAX = 2048 };

// The SFD header of a stream and its analysis.
struct SfdFhd {
    int32_t processed;
    int32_t ver_major;
    int32_t ver_minor;
    int32_t byte_rate;
    int32_t hdr_size;
    int32_t pack_type;
    int32_t pketlen_size;
    int32_t pack_size;
    int32_t nelem_tot;
    int32_t nelem_aud;
    int32_t nelem_vid;
    int32_t nelem_prv;
    int32_t maxlen_aud;
    int32_t maxlen_vid;
    int32_t max_frm;
    int32_t stm_bd;
    int32_t stm_bf;
    int32_t aud_stmid;
    int32_t vid_stmid;
    int32_t aud_codec;
    int32_t aud_layer;
    int32_t aud_nch;
    int32_t aud_sfreq;
    int32_t vid_codec;
    int32_t vid_bitrate;
    int32_t width;
    int32_t height;
    int32_t pic_rate;
    int32_t ftr_valid;
    int32_t col_type;
    int32_t pic_type;
    int32_t fix_flg;
    int32_t shc_fix_flg;
    int32_t expand;
    int32_t gop_n;
    int32_t gop_m;
    int32_t hdr_len;
    char hdr[SFD_FHD_HDR_MAX];
};
static_assert(sizeof(SfdFhd) == 37 * 4 + SFD_FHD_HDR_MAX, "SFD header record");

// I-picture start record.
struct SfdIpic {
    int32_t active;
    int32_t nskip;
    int32_t start_idx;
    int32_t ndec;
    const int32_t* table;
    int32_t table_size;
    int32_t align;
};

// Sizes of the unit-private records kept in the handle, in words.
enum {
    SFD_MPS_WORK_WORDS = 160,
    SFD_MPV_WORK_WORDS = 224,
    SFD_KDXT_WORK_WORDS = 48,
    SFD_AOAP_WORK_WORDS = 8,
    SFD_UO_WORK_WORDS = 16,
    SFD_MPVF_FRM_WORDS = 64,
    SFD_MPVF_WORK_WORDS = 96
};

typedef void (*SfdReadPackFn)(void* obj, const char* pack, int32_t len);

// The player handle record, built at the first 32-byte boundary of the
// caller's control work.
struct SFD_OBJ {
    SfdCrePara cp;
    int32_t exec_req;    // the next execution pass has something to see
    int32_t stat;
    int32_t reqstat;
    int32_t pause_usr;
    int32_t pause_cnt;
    int32_t pause_dec;
    int32_t frm_if;      // 0 none, 1 frame pointers, 2 frame ids
    int32_t frm_id;
    int32_t stop_req;
    int32_t reserved[5];
    SfdFhd fhd;
    SfdMvInf mvinf;
    SfdPlyInf plyinf;
    SfdErrInf errinf;
    int32_t cond[SFD_COND_NUM];   // working conditions
    int32_t ucond[SFD_COND_NUM];  // values set through SFD_SetCond
    SfdCbBlk cb;
    SfdTimRec tim;
    SfdBufRec buf[SFD_BUF_NUM];
    SfdVfrmRec vfrm[SFD_VFRM_MAX];
    SfdTrSlot tr[SFD_TRSLOT_NUM];
    int32_t mps_work[SFD_MPS_WORK_WORDS];
    int32_t mpv_work[SFD_MPV_WORK_WORDS];
    int32_t kdxt_work[SFD_KDXT_WORK_WORDS];
    int32_t aoap_work[SFD_AOAP_WORK_WORDS];
    int32_t uo_work[SFD_UO_WORK_WORDS];
    void* seek;
    int32_t seek_tgt[3];
    SfdIpic ipic;
    SfdTmrInf tmr;
    int32_t mpvf_frm[SFD_VFRM_MAX][SFD_MPVF_FRM_WORDS];
    int32_t mpvf_work[SFD_MPVF_WORK_WORDS];
    SfdReadPackFn readpack_fn;
    void* readpack_obj;
    void* readpack_obj2;
};
// The movie interface builds every handle in a control work of 16384 bytes.
static_assert(sizeof(SFD_OBJ) + 31 <= 16384, "handle record fits the movie interface's control work");

// Library work.
struct SfdLibWork {
    int32_t dfl_cond[SFD_COND_NUM];
    SfdInitPara initpara;
    int32_t svrstat;
    SfdErrInf errinf;
    SfdLibClock clock;
    const SfdTrIf* trentry[SFD_TRENTRY_MAX];
    int32_t reset_flg;
    void* kept_player;
    SFD_HANDLE hn[SFD_MAX_HN];
    int32_t worksize;  // control work size of the first creation
};
extern SfdLibWork SFLIB_libwork;

extern const int32_t SFPLY_cond_dfl[SFD_COND_NUM];

// Library.
int32_t SFD_Init(const SfdInitPara* para);
int32_t SFD_Finish(void);
int32_t SFD_IsVersionCompatible(const char* version, int32_t hnsize);
const char* SFD_GetVersionStr(void);

// An optional log object; it receives the version text and entry and exit
// records of the library's main operations.
struct SfdLog {
    void (*text)(void* obj, const char* text);
    void (*record)(void* obj, const char* name, int32_t phase, int32_t value);
    void* obj;
};
int32_t SFD_AttachLog(const SfdLog* log);
int32_t SFD_DetachLog(void);
// Passes one record to the attached log: phase 0 entry, 1 exit.
void SFLIB_LogRecord(const char* name, int32_t phase, int32_t value);

// Handles.
SFD_HANDLE SFD_Create(const SfdCrePara* cp, int32_t flag);
// Builds a handle in the creation record's control work (creation and the
// rebuild of a stop); null on failure.
SFD_HANDLE sfply_InitHn(const SfdCrePara* cp, int32_t flag);
// Empties the handle's slot in the library table.
void SFLIB_ReleaseSlot(SFD_HANDLE hn);
int32_t SFD_Destroy(SFD_HANDLE hn);

// Errors.
int32_t SFD_SetErrFn(SFD_HANDLE hn, SfdErrFn fn, void* obj);
int32_t SFD_GetErrInf(SFD_HANDLE hn, SfdErrInf* out);
int32_t SFLIB_SetErr(SFD_HANDLE hn, int32_t code);
// 0 for a live handle, -1 otherwise.
int32_t SFLIB_CheckHn(SFD_HANDLE hn);
void SFLIB_LockCs(void);
void SFLIB_UnlockCs(void);

// Conditions.
int32_t SFD_SetCond(SFD_HANDLE hn, int32_t idx, int32_t value);
int32_t SFD_GetCond(SFD_HANDLE hn, int32_t idx, int32_t* value);
// Working table only; 1 when stored, 0 when refused.
int32_t SFSET_SetCond(SFD_HANDLE hn, int32_t idx, int32_t value);
int32_t SFSET_GetCond(SFD_HANDLE hn, int32_t idx);

// Callback setters (read by the units).
int32_t SFD_SetSfdHeaderFn(SFD_HANDLE hn, SfdSfdHdrFn fn, void* obj);
int32_t SFD_SetSystemFn(SFD_HANDLE hn, MPS_SYSFN fn, void* obj);
int32_t SFD_SetPsMapFn(SFD_HANDLE hn, MPS_PSMAPFN fn, void* obj);
int32_t SFD_SetTsMapFn(SFD_HANDLE hn, MPS_PSMAPFN fn, void* obj);
int32_t SFD_SetPesFn(SFD_HANDLE hn, SfdPesFn fn, void* obj);
int32_t SFD_SetShcFn(SFD_HANDLE hn, SfdShcFn fn, void* obj);
int32_t SFD_SetDecFn(SFD_HANDLE hn, SfdPicFn fn, void* obj);
int32_t SFD_SetSkipFn(SFD_HANDLE hn, SfdPicFn fn, void* obj);
int32_t SFD_SetImageSizeCheckFn(SFD_HANDLE hn, SfdImgSizeFn fn, void* obj);
int32_t SFD_SetAuxShc(SFD_HANDLE hn, const char* data, int32_t len);

// Picture counts, called by the video unit.
void SFPLY_AddDecPic(SFD_HANDLE hn, int32_t count, intptr_t arg);
void SFPLY_AddSkipPic(SFD_HANDLE hn, int32_t count, intptr_t arg);

// Information.
int32_t SFD_GetHnStat(SFD_HANDLE hn);
int32_t SFD_GetSvrStat(void);
int32_t SFPLY_DecideSvrStat(void);
int32_t SFD_GetMvInf(SFD_HANDLE hn, SfdMvInf* out);
int32_t SFD_GetPlyInf(SFD_HANDLE hn, SfdPlyInf* out);
int32_t SFD_GetTmrInf(SFD_HANDLE hn, SfdTmrInf* out);
int32_t SFD_GetTrHn(SFD_HANDLE hn, int32_t slot, intptr_t* out);
int32_t SFSET_GetTrHn(SFD_HANDLE hn, int32_t slot, intptr_t* out);
int32_t SFD_GetSfdHeader(SFD_HANDLE hn, const char** data, int32_t* len);
void SFPLY_MeasureFps(SFD_HANDLE hn);

void SFPLY_SetResetFlg(int32_t flag);
int32_t SFPLY_GetResetFlg(void);

// Stream supply through a joint.
int32_t SFD_SetSupplySj(SFD_HANDLE hn, const SfdSupply* supply);
