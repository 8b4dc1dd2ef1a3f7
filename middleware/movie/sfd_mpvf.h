// Decoded-frame pool of the movie player core: the frame objects the video
// decode unit decodes into, their states and output order, release by
// pointer or id, locks, readiness, picture user data, the library's
// frame-buffer parameters and the plane geometry of a frame buffer.
#pragma once
#include <cstdint>

#include "middleware/movie/sfd_buf.h"
#include "middleware/movie/sfd_tim.h"
#include "middleware/mpeg/mpvlib.h"

struct SFD_OBJ;
typedef SFD_OBJ* SFD_HANDLE;

enum : uint32_t {
    SFMPVF_ERR_RELNOTUSED = 0xFF000F0Eu,
    SFMPVF_ERR_RELOTHER = 0xFF000F0Fu,
    SFMPVF_ERR_PARA = 0xFF000F15u,
    SFMPVF_ERR_PICSIZE = 0xFF000F17u,
    SFMPVF_ERR_PICUSR = 0xFF000F1Du,
    SFMPVF_ERR_FRMID = 0xFF000F1Fu,
    SFMPVF_ERR_LOCK = 0xFF000F30u,
    SFMPVF_ERR_UNLOCK = 0xFF000F31u,
    SFMPVF_ERR_HN_ISNEXTFRMREADY = 0xFF000183u,
    SFMPVF_ERR_HN_SETPICUSRBUF = 0xFF000185u,
    SFMPVF_ERR_HN_GETNUMREMAINFRM = 0xFF000187u,
    SFMPVF_ERR_HN_LOCKFRM = 0xFF000188u,
    SFMPVF_ERR_HN_UNLOCKFRM = 0xFF000189u
};

// Frame states.
enum {
    SFMPVF_FREE = 0,
    SFMPVF_ALLOC = 1,    // being decoded, or an initial reference frame
    SFMPVF_STBY = 2,     // decoded, waiting for output
    SFMPVF_REFONLY = 3,  // output done, still a reference
    SFMPVF_REFSTBY = 4   // waiting for output and a reference
};

enum {
    SFMPVF_FRM_MAX = 16,
    SFMPVF_FMT3_MAX = 14,    // with buffer format 3, beside the two references
    SFMPVF_BUF_FMT_REF = 3,  // buffer format whose references live in the pool
    SFMPVF_PLANE_ALIGN = 128,
    SFMPVF_PLYINF_NLOCK = 0  // word of the player information's last unit words: locked frames
};

// Frame-buffer parameters as the movie layer gives them (9 words).
struct SfdMpvPara {
    int32_t chroma_width;   // not read by the pool
    int32_t chroma_height;
    int32_t max_width;
    int32_t max_height;
    char* ref_base;         // reference area, 0 in table mode
    int32_t width2;         // not read by the pool
    int32_t height2;
    int32_t nfrm;           // frame buffers, 1 to 16
    char* frm_base;         // frame area, 0 in table mode
};
static_assert(sizeof(SfdMpvPara) == 9 * 4, "frame-buffer parameters are 9 words");

// The parameters with the two reference addresses and the address table.
struct SfdMpvParaAll {
    SfdMpvPara para;
    char* ref[2];
    char* tbl[SFMPVF_FRM_MAX];
};

struct SfdPicUsrSlot {
    char* addr;
    int32_t len;
};

struct SfdPicUsrBuf {
    char* base;
    int32_t num;
    int32_t size;
    char* collect;       // where the decoder collects the current picture's user data
    int32_t collect_len;
    SfdPicUsrSlot slot[SFMPVF_FRM_MAX];  // slot i uses buffer i + 1
};

// One frame object (64 words).
struct SfdMpvfFrm {
    int32_t stat;
    int32_t lock;
    char* buf;
    int16_t width;
    int16_t height;
    int16_t mb_width;
    int16_t mb_height;
    int32_t ptype;
    SfdTimeRec time;
    int32_t frm_time;
    int32_t frm_tunit;
    int32_t dct_cnt1;
    int32_t dct_cnt2;
    int32_t concat_idx;
    int32_t rec_time;
    int32_t rec_time_concat;
    SfdPicUsrSlot* usr;
    int32_t id;              // -1 when none
    MPV_PICATR atr;
    uint32_t pts_lo;         // -1 and -1 when none
    int32_t pts_hi;
    int32_t seq_cnt;         // output order: concatenation index, sequence count,
    int32_t grp_cnt;         // group count, display key
    int32_t disp_key;
    int16_t dec_value;
    int16_t pad;
};
static_assert(sizeof(SfdMpvfFrm) == 64 * 4, "frame object is 64 words");

// The pool's record in the handle.
struct SfdMpvfWork {
    SfdMpvParaAll para;
    int32_t nfrm;            // frame objects in use
    int32_t termdec;         // decoding has terminated
    int32_t gopstat;         // 1 after a sequence, group or end code until the next picture
    SfdMpvfFrm* lastout;     // frame last handed out
    SfdPicUsrBuf usr;
};

// Fills a frame information record from a frame object.
typedef void (*SfmpvfFillFn)(SFD_HANDLE hn, const SfdMpvfFrm* frm, SfdFrmInf* inf);

// Library-wide parameters.
void SFMPVF_InitPool(void);
int32_t SFD_SetMpvParaTbl(const SfdMpvPara* para, char* const ref[2], char* const* tbl);
int32_t SFD_SetMpvPara(const SfdMpvPara* para);
// Copies the library's parameters into the handle; 0 or 0xFF000F15.
int32_t SFMPVF_ReadGlobalMpvPara(SFD_HANDLE hn);
void SFMPVF_WriteGlobalMpvPara(SFD_HANDLE hn);

// Geometry.
int32_t SFMPVF_CalcFrmSize(int32_t width, int32_t height);
void SFD_CalcYccPlane(char* base, int32_t width, int32_t height, MPV_PLANESET* plane);
// From a frame information record (width, height and the buffer in word 8);
// the size of one chroma plane.
int32_t SFD_MakeRfbInfo(const SfdFrmInf* src, MPV_PLANESET* plane);

// Pool life.
SfdMpvfWork* SFMPVF_GetWork(SFD_HANDLE hn);
SfdMpvfFrm* SFMPVF_GetFrmObj(SFD_HANDLE hn);
// At the video unit's creation: 16 frame objects over the address table and
// cleared counters; no frame is in use until the pool is set up.
void SFMPVF_InitFrmPool(SFD_HANDLE hn);
// At the first accepted sequence header: frame count and addresses for a
// w x h picture, and the descriptors of the two reference buffers. 0 or
// 0xFF000F17.
int32_t SFMPVF_SetupPool(SFD_HANDLE hn, int32_t width, int32_t height, MPV_PLANESET ref[2]);

// Frames.
SfdMpvfFrm* SFMPVF_AllocFrm(SFD_HANDLE hn);
void SFMPVF_FreeFrm(SfdMpvfFrm* frm);
void SFMPVF_StbyFrm(SfdMpvfFrm* frm);
void SFMPVF_RefStbyFrm(SfdMpvfFrm* frm);
void SFMPVF_EndRefFrm(SfdMpvfFrm* frm);
void SFMPVF_EndDrawFrm(SfdMpvfFrm* frm);
int32_t SFMPVF_GetNumFrm(SFD_HANDLE hn);
SfdMpvfFrm* SFMPVF_HoldFrm(SFD_HANDLE hn);
// The next due frame: *inf null when there is none; with the frame id
// interface the frame gets an id in *id.
int32_t SFMPVF_GetRead(SFD_HANDLE hn, SfdFrmInf** inf, int32_t* id, SfmpvfFillFn fill);
// Releases a frame by record (frame pointer interface) or by id.
int32_t SFMPVF_AddRead(SFD_HANDLE hn, SfdFrmInf* inf, int32_t id);
int32_t SFMPVF_IssueFrmId(SFD_HANDLE hn);
void SFMPVF_TermDec(SFD_HANDLE hn);
int32_t SFMPVF_IsTermDec(SFD_HANDLE hn);
void SFMPVF_SetGopStat(SFD_HANDLE hn, int32_t stat);
SfdMpvfFrm* SFMPVF_SearchFrmObj(SFD_HANDLE hn, const SfdFrmInf* inf);
SfdMpvfFrm* SFMPVF_SearchFrmObjFromId(SFD_HANDLE hn, int32_t id);
SfdVfrmRec* SFMPVF_SearchVfrmData(SFD_HANDLE hn, const SfdMpvfFrm* frm);
// The first and second waiting frames in output order, one held back while
// decoding runs; the number of waiting frames.
int32_t sfmpvf_SearchStbyFrm(SFD_HANDLE hn, SfdMpvfFrm** first, SfdMpvfFrm** second);
// While playing: the frame after the next one when it is due, else null.
SfdMpvfFrm* sfmpvf_ReferNextFrmReady(SFD_HANDLE hn);
void sfmpv_SetFrmInf(SFD_HANDLE hn, const SfdMpvfFrm* frm, SfdFrmInf* inf);

// Application queries. A locked frame is not allocated again until it is
// unlocked; both give 0 when the frame is found.
int32_t SFD_LockFrm(SFD_HANDLE hn, const SfdFrmInf* inf);
int32_t SFD_UnlockFrm(SFD_HANDLE hn, const SfdFrmInf* inf);
int32_t SFD_IsNextFrmReady(SFD_HANDLE hn);
int32_t SFD_GetNumRemainFrm(SFD_HANDLE hn);
void SFD_GetNextPicUsr(SFD_HANDLE hn, char** addr, int32_t* len);
// number buffers of size bytes from bufs: the first collects, the others are
// the frames' slots.
int32_t SFD_SetPicUsrBuf(SFD_HANDLE hn, char* bufs, int32_t number, int32_t size);
int32_t sfmpvf_SetPicUsrBuf(SFD_HANDLE hn, char* bufs, int32_t number, int32_t size);
void SFMPVF_ResetPicUsrBuf(SFD_HANDLE hn);
void SFMPVF_InitPicUsr(SFD_HANDLE hn);
// -1 refuses a picture size other than the movie's first, or one the
// handle's check function refuses; else 0.
int32_t SFMPVF_ChkImageSize(SFD_HANDLE hn, int32_t width, int32_t height);
