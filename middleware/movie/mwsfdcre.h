// Movie handles: the creation parameters, the work-size calculation, the
// handle record with everything one player owns, creation and destruction.
#pragma once
#include <cstdint>

#include "middleware/kdx/kdx_stmc.h"
#include "middleware/kdx/lsc.h"
#include "middleware/kdx/sj.h"
#include "middleware/movie/sfd_ply.h"
#include "middleware/movie/sfx_cnv.h"

// Stream kinds of MwsfdCrePrm::stream_kind.
enum {
    MWSFD_FTYPE_NONE = 0,
    MWSFD_FTYPE_SFD = 1,
    MWSFD_FTYPE_MPV = 2,
    MWSFD_FTYPE_SFD_NOSOUND = 3,
    MWSFD_FTYPE_M4V = 6,
    MWSFD_FTYPE_SFD_M4V = 7,
    MWSFD_FTYPE_H264 = 8,
    MWSFD_FTYPE_SFD_H264 = 9,
};

enum {
    MWSFD_MAX_HN = 8,
    MWSFD_MAX_NFRM_POOL = 14,
    MWSFD_MAX_ALLOC = 32,
    MWSFD_FNAME_SIZE = 256,
    MWSFD_NHDR_RING = 8,
    MWSFD_NAUD_TBL = 32,
    MWSFD_NSST = 2,
    MWSFD_COMPO_AUTO = 0,
    MWSFD_COMPO_Z = 257,
    MWSFD_MAX_SCT = 0xFFFFF,
};

// Fixed pieces of a handle's work.
enum {
    MWSFD_SIZE_AIB = 24012,
    MWSFD_SIZE_KDX_IN = 24332,
    MWSFD_SIZE_KDX_WK = 33216,
    MWSFD_SIZE_CTRL = 16384,
    MWSFD_SIZE_KEY = 256,
    MWSFD_SIZE_EXTRA = 1536,
    MWSFD_SIZE_PICUSR = 2048,
    MWSFD_SIZE_PICUSR_SLOT = 64,
    MWSFD_SIZE_SLACK = 128 + 64 + 2048,
    MWSFD_SIZE_SFX = 8223,
    MWSFD_SIZE_AINF = 0x20000,
};

struct MwsfdCrePrm {
    int32_t stream_kind;
    int32_t max_bps;
    int32_t max_width;
    int32_t max_height;
    int32_t nfrm_pool_wk;
    int32_t input_ring_sec;
    void* work_area;
    int32_t work_area_size;
    int32_t composition;
    int32_t buffmt;
    int32_t outer_frmpool_count;
    int32_t outer_frmpool_size;
    char** outer_frmpool_ptr;
    int32_t reserved[2];
};
static_assert(sizeof(MwsfdCrePrm) == 15 * 4, "creation parameters are 15 words");

// What one SFD header of the played stream said (one entry per linked file).
struct MwsfdHdrRingEnt {
    int32_t valid;
    int32_t seq;
    int32_t width;
    int32_t height;
    int32_t coladj;
    int32_t hsyuv;
    int32_t total_frm;
    int32_t fx_type;
    int32_t avbps;
    int32_t max_picsiz;
};
static_assert(sizeof(MwsfdHdrRingEnt) == 10 * 4, "header-ring entry is 10 words");

struct MwsfdAudTblEnt {
    int32_t exists;
    int32_t codec;
    int32_t nch;
    int32_t sfreq;
};
static_assert(sizeof(MwsfdAudTblEnt) == 4 * 4, "audio-table entry is 4 words");

struct MwsfdPicUsr {
    char* buf;
    int32_t size;
    int32_t slot;
};

// Operations of an attached sound player; a null operation is skipped.
struct MwsfdSstIf {
    void (*init)(void);
    void (*finish)(int32_t type);
    int32_t (*worksize)(int32_t* core, int32_t* sj, int32_t* extra);
    void* (*create)(void* work, int32_t size);
    void (*destroy)(void* core, void* core2);
    void (*start_sj)(void* core, SJ_HANDLE sj);
    void (*stop)(void* core);
    int32_t (*get_stat)(void* core);
    int32_t (*get_time)(void* core);
    void (*pause)(void* core, int32_t sw);
    void (*set_outvol)(void* core, int32_t vol);
    int32_t (*get_outvol)(void* core);
    void (*set_lnksw)(void* core, int32_t sw);
    void (*term_supply)(void* core);
};
static_assert(sizeof(MwsfdSstIf) == 14 * 4, "sound-stream interface is 14 operations");

struct MwsfdSstSlot {
    int32_t created;
    int32_t type;
    const MwsfdSstIf* iface;
    void* work;
    int32_t wksize;
    SJ_HANDLE sj;
    int32_t play_sw;
    int32_t ch;
    void* core;
};
static_assert(sizeof(MwsfdSstSlot) == 9 * 4, "sound-stream slot is 9 words");

// Supply of a caller's stream joint: kind and three words.
struct MwsfdUsrSupply {
    int32_t kind;
    char* buf;
    int32_t size;
    int32_t xtrsize;
};

// The movie handle.
struct MWPLY_OBJ {
    int32_t used;  // enable flag: 1 while the handle is valid
    int32_t stat;
    MwsfdCrePrm cprm;
    int32_t created;
    SFD_HANDLE sfd;
    KDXSTM_HANDLE stm;
    intptr_t kdxt;
    LSC_HANDLE lsc;
    int32_t compo_usr;
    int32_t compo;
    int32_t frm_sync;
    int32_t ring_total;
    int32_t svr_bdr_req;
    int32_t in_svr;
    int32_t sfd_in_svr;
    int32_t active;
    int32_t vplay;
    int32_t aplay;
    uint8_t link_flg;
    uint8_t term_pending;
    uint8_t pause_flg;
    uint8_t reserved_byte;
    int32_t nentry;
    // frame taking
    void* cur_frm;
    int32_t ntaken;
    int32_t nrel;
    int32_t ndrop_disp;
    int32_t picdet[8];
    // converter
    SFX_HN sfx;
    void* sfx_work;
    int32_t sfx_wksize;
    // header ring and audio table
    int32_t nhdr;
    int32_t cur_file;
    int32_t ring_pos;
    MwsfdHdrRingEnt hdr[MWSFD_NHDR_RING];
    int32_t aud_tbl_flg;
    MwsfdAudTblEnt aud[MWSFD_NAUD_TBL];
    // picture user data
    MwsfdPicUsr pu_dfl;
    MwsfdPicUsr pu_usr;
    MwsfdPicUsr* pu;
    // additional information and tags
    SJ_HANDLE ainf_sj;
    char* ainf_buf;
    int32_t ainf_bsize;
    char* ainf_usrbuf;
    int32_t ainf_usrsize;
    int32_t tag_file;
    int32_t tag_taken;
    const char* tag_ptr;
    int32_t tag_len;
    int32_t reserved1;
    // deferred file start
    char* fname;
    int32_t fname_size;
    int32_t req_flg;
    void* req_dir;
    int32_t req_sct;
    int32_t req_nsct;
    // stream joints
    SJ_HANDLE sj_in;
    SJ_HANDLE sj_ring;
    char* ring_buf;
    int32_t ring_usable;
    int32_t ring_extra;
    MwsfdUsrSupply usr_supply;
    SJ_HANDLE sj_mem;
    const void* mem_addr;
    int32_t mem_size;
    // work allocator
    void* wk;
    int32_t wksize;
    char* wk_next;
    int32_t wk_used;
    int32_t reserved2;
    int32_t nalloc;
    void* alloc[MWSFD_MAX_ALLOC];
    MwsfdSstSlot sst[MWSFD_NSST];
    int32_t reserved3[2];
    int32_t dec_word;
    void* key;
    int32_t frm_if;
    // looped play
    int32_t sl_sw;
    int32_t lp_active;
    int32_t lp_restart;
    int32_t lp_kind;
    int32_t lp_phase;
    int32_t lp_pid;
    int32_t lp_fid;
    int32_t lp_start;
    int32_t lp_num;
    int32_t lp_reltime;
    int32_t lp_cnt;
    // cyclic output (sync mode 6)
    int32_t sync6;
    int32_t cyc_pending;
    int32_t cyc_num;
    int32_t cyc_den;
    int32_t stop_req;
};
typedef MWPLY_OBJ MWPLY;

// The frame buffer size F for a w x h picture.
int32_t mwPlyCalcOuterFrmPool(int32_t w, int32_t h);
int32_t mwPlyCalcWorkCprmSfd(const MwsfdCrePrm* cprm);
int32_t mwPlyCalcWorkSfd(const MwsfdCrePrm* cprm);
int32_t mwPlyCalcWorkCompo(const MwsfdCrePrm* cprm);
void mwPlySetPackSize(int32_t size);
int32_t MWSFCRE_GetPackSize(void);

MWPLY* mwPlyCreateSfd(MwsfdCrePrm* cprm);
void mwPlyDestroy(MWPLY* ply);

// Work allocation of a handle: pieces of its work area, or the allocation
// callbacks without one; at most 32 recorded.
void* MWSFD_Malloc(MWPLY* ply, int32_t size);
void mwsfcre_AllFree(MWPLY* ply);

// 1 for a handle in use in one of the library's slots.
int32_t MWSFD_IsValidHn(const MWPLY* ply);
// Handles of the library in use.
int32_t MWSFD_CountUsedHn(void);

// Gives the core the record of where its input joint's data lives.
void MWSFCRE_SetSupplySj(MWPLY* ply);
// Gives the core the picture user-data slots of the record in use.
void mwsfcre_AttachPicUsrBuf(MWPLY* ply);
// Installs the library's error callback on the handle's core.
int32_t MWSFCRE_SetSfdErrFn(MWPLY* ply);

// 1 for the video elementary-stream kinds (no system stream around them).
int32_t MWSFCRE_IsVideoEs(int32_t kind);

// Header-ring operations of the frame module that creation relies on.
void MWSFFRM_InitSfhInfTable(MWPLY* ply);
void MWSFFRM_SetShfCbFn(MWPLY* ply);
