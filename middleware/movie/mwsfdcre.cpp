// Movie handles: work size, creation over a work area, destruction.
#include "middleware/movie/mwsfdcre.h"

#include <cstring>

#include "middleware/kdx/sj_mem.h"
#include "middleware/kdx/sj_rbf.h"
#include "middleware/movie/mwsfdlib.h"
#include "middleware/movie/mwsfdply.h"
#include "middleware/movie/mwsfdsfx.h"
#include "middleware/movie/mwsfdsst.h"
#include "middleware/movie/mwsfdstm.h"
#include "middleware/movie/mwsfdsvm.h"
#include "middleware/movie/sfd_aoap.h"
#include "middleware/movie/sfd_cre.h"
#include "middleware/movie/sfd_kdxt.h"
#include "middleware/movie/sfd_mem.h"
#include "middleware/movie/sfd_mpv.h"
#include "middleware/movie/sfd_mpvf.h"
#include "middleware/movie/sfd_uo.h"
#include "middleware/movie/sfd_vom.h"

// Sizes, creates and destroys movie handles that live in a fixed array in the library work. A
// caller asks for the work size, then creates a handle over its own area or through the registered
// allocator. Creation runs in three stages, each relying on the one before: carve the buffers,
// build the player core, then add the joints, reader, loop controller and converter. A failed
// stage and a normal destroy share one release routine, which copes with half-built handles. The
// used flag is set last on creation and cleared before teardown, so other code sees finished
// handles.
static int32_t mwsfcre_pack_size = 2048;

// The size is read while a handle is being created, so it must be set beforehand. It is taken out
// of the input ring as the extra area and must therefore stay below the ring size.
void mwPlySetPackSize(int32_t size) {
    mwsfcre_pack_size = size;
}

int32_t MWSFCRE_GetPackSize(void) {
    return mwsfcre_pack_size;
}

// Rounds the picture up to 16-pixel blocks and its full and half widths up to 128 bytes. For 640 x
// 480, mbw = 40 and mbh = 30 give a = 5 and b = 3, so the result is 8 * 30 * 2048 + 128 = 491648.
int32_t mwPlyCalcOuterFrmPool(int32_t w, int32_t h) {
    if (w < 0)
        w = 0;
    if (h < 0)
        h = 0;
    const int32_t mbw = (w + 15) / 16;
    const int32_t mbh = (h + 15) / 16;
    const int32_t a = (16 * mbw + 127) / 128;
    const int32_t b = (8 * mbw + 127) / 128;
    return (a + b) * mbh * 2048 + 128;
}

// Kinds listed here get no audio buffer and no audio work. Sizing and allocation both ask this
// function, which keeps them in step.
static int32_t _mwsfcreIsNoAudio(int32_t kind) {
    return kind == 2 || kind == 3 || kind == 6 || kind == 7 || kind == 8;
}

int32_t MWSFCRE_IsVideoEs(int32_t kind) {
    return kind == 2 || kind == 6 || kind == 8;
}

static int32_t _mwsfcreNeedsAinf(int32_t compo) {
    return compo == MWSFD_COMPO_AUTO || compo == MWSFD_COMPO_Z;
}

// 1 when the caller's frame buffers are to be used; reports what is wrong
// with them otherwise.
static int32_t _mwsfcreUseOuterPool(const MwsfdCrePrm* cprm) {
    // With all three fields unset there is no outer pool and nothing is reported. Setting any of
    // them starts the checks, and a failed check falls back to frame buffers from the work, in
    // sizing and creation alike.
    if (cprm->outer_frmpool_count <= 0 && cprm->outer_frmpool_size <= 0 && cprm->outer_frmpool_ptr == nullptr)
        return 0;
    int32_t ok = 1;
    if (cprm->outer_frmpool_size < mwPlyCalcOuterFrmPool(cprm->max_width, cprm->max_height)) {
        MWSFSVM_Error("E6081102 outer_frmpool_size error");
        ok = 0;
    }
    for (int32_t i = 0; i < cprm->outer_frmpool_count; i++) {
        if (cprm->outer_frmpool_ptr == nullptr || cprm->outer_frmpool_ptr[i] == nullptr) {
            MWSFSVM_Error("E6081103 outer_frmpool_ptr error");
            ok = 0;
            break;
        }
    }
    return ok;
}

// A unit of 16384 bits is 2048 bytes, so this is the stream's data for the given seconds, rounded
// down to whole units. At 1000000 bits per second and one second, 61 units give 124928 bytes.
static int32_t _mwsfcreRingSize(const MwsfdCrePrm* cprm) {
    const int32_t sec = cprm->input_ring_sec > 0 ? cprm->input_ring_sec : 1;
    return sec * (cprm->max_bps / 16384) * 2048;
}

// About half a second of stream plus 2048 bytes: 61 units give 64512.
static int32_t _mwsfcreVibSize(const MwsfdCrePrm* cprm) {
    return MWSFCRE_IsVideoEs(cprm->stream_kind) ? 0 : (cprm->max_bps / 16384) * 1024 + 2048;
}

static int32_t _mwsfcreAibSize(const MwsfdCrePrm* cprm) {
    return _mwsfcreIsNoAudio(cprm->stream_kind) ? 0 : MWSFD_SIZE_AIB;
}

// Adds up what _mwsfcreAllocBufs will take, so a new or larger allocation there needs a matching
// change here. The 2 stands for the two reference pictures that come on top of the frame pool.
int32_t mwPlyCalcWorkSfd(const MwsfdCrePrm* cprm) {
    if (cprm == nullptr)
        return 0;
    int32_t size = _mwsfcreRingSize(cprm) + _mwsfcreVibSize(cprm) + _mwsfcreAibSize(cprm);
    if (!_mwsfcreIsNoAudio(cprm->stream_kind))
        size += MWSFD_SIZE_KDX_IN + MWSFD_SIZE_KDX_WK;
    if (!_mwsfcreUseOuterPool(cprm))
        size += (2 + cprm->nfrm_pool_wk) * mwPlyCalcOuterFrmPool(cprm->max_width, cprm->max_height);
    size += MWSFD_SIZE_CTRL + MWSFD_SIZE_KEY + MWSFD_SIZE_EXTRA + MWSFD_FNAME_SIZE + MWSFD_SIZE_SLACK;
    return size;
}

int32_t mwPlyCalcWorkCompo(const MwsfdCrePrm* cprm) {
    if (cprm == nullptr)
        return 0;
    // Both pieces are allocated in _mwsfcreCreateParts, under the same composition test.
    return MWSFD_SIZE_SFX + (_mwsfcreNeedsAinf(cprm->composition) ? MWSFD_SIZE_AINF : 0);
}

int32_t mwPlyCalcWorkCprmSfd(const MwsfdCrePrm* cprm) {
    if (cprm == nullptr) {
        MWSFSVM_Error("E1122613 mwPlyCalcWorkCprmSfd: cprm is NULL.");
        return 0;
    }
    // The kinds refused here and below have no unit table in _mwsfcreTemplate either, so creating
    // a handle for them fails as well.
    if (cprm->stream_kind == MWSFD_FTYPE_M4V || cprm->stream_kind == MWSFD_FTYPE_SFD_M4V) {
        MWSFSVM_Error("E7092501 mwPlyCalcWorkCprmSfd: M4V is not support.");
        return 0;
    }
    if (cprm->stream_kind == MWSFD_FTYPE_H264 || cprm->stream_kind == MWSFD_FTYPE_SFD_H264) {
        MWSFSVM_Error("E7092502 mwPlyCalcWorkCprmSfd: H264 is not support.");
        return 0;
    }
    return mwPlyCalcWorkSfd(cprm) + mwPlyCalcWorkCompo(cprm);
}

int32_t MWSFD_IsValidHn(const MWPLY* ply) {
    const MwsfdLibWork* lib = MWSFLIB_GetLibWorkPtr();
    // The range test comes first so that a null or foreign pointer is rejected without being read.
    // A handle still under construction is invalid too, as its used flag is not yet set.
    if (ply < &lib->ply[0] || ply >= &lib->ply[MWSFD_MAX_HN])
        return 0;
    return __atomic_load_n(&ply->used, __ATOMIC_SEQ_CST) == 1 ? 1 : 0;
}

// Takes the next bytes of the caller's work area, or calls the registered allocator when there is
// none. Each block is recorded in the handle for mwsfcre_AllFree. Work-area blocks get no
// alignment of their own, so a caller that needs it must ask for extra bytes.
void* MWSFD_Malloc(MWPLY* ply, int32_t size) {
    if (size < 0)
        return nullptr;
    if (ply->nalloc >= MWSFD_MAX_ALLOC) {
        MWSFSVM_Error("E2053001 MWSFD_Malloc: cnt over.");
        return nullptr;
    }
    void* p = nullptr;
    if (ply->wk != nullptr) {
        // The sum is made in 64 bits so that a large size cannot wrap and pass the test.
        if ((int64_t)ply->wk_used + size <= ply->wksize) {
            p = ply->wk_next;
            ply->wk_next += size;
            ply->wk_used += size;
        }
    } else {
        const MwsfdLibWork* lib = MWSFLIB_GetLibWorkPtr();
        if (lib->malloc_fn != nullptr)
            p = lib->malloc_fn(lib->malloc_obj, (uint32_t)size);
    }
    if (p == nullptr) {
        MWSFSVM_Error("E2053001 MWSFD_Malloc: cnt over.");
        return nullptr;
    }
    ply->alloc[ply->nalloc++] = p;
    return p;
}

void mwsfcre_AllFree(MWPLY* ply) {
    const MwsfdLibWork* lib = MWSFLIB_GetLibWorkPtr();
    // Goes from the newest block to the oldest. Blocks from a work area are just forgotten, since
    // the caller owns that memory. The count drops once per recorded block, so anything but zero
    // afterwards means the list and the count disagree, which the release routine reports.
    for (int32_t i = MWSFD_MAX_ALLOC - 1; i >= 0; i--) {
        if (ply->alloc[i] == nullptr)
            continue;
        if (ply->wk == nullptr && lib->free_fn != nullptr)
            lib->free_fn(lib->malloc_obj, ply->alloc[i]);
        ply->alloc[i] = nullptr;
        ply->nalloc--;
    }
}

void MWSFCRE_SetSupplySj(MWPLY* ply) {
    if (ply->sj_in == nullptr)
        return;
    SfdSupply sup;
    memset(&sup, 0, sizeof(sup));
    sup.sj = ply->sj_in;
    // The description depends on which joint is the current input, so sj_in and the matching
    // address and size fields must be set before the call. A memory source leaves xtrsize at the
    // zero from memset.
    if (ply->sj_in == ply->sj_mem) {
        sup.kind = 1;
        sup.buf = (char*)ply->mem_addr;
        sup.bufsize = ply->mem_size;
    } else if (ply->sj_in == ply->sj_ring) {
        sup.kind = 0;
        sup.buf = ply->ring_buf;
        sup.bufsize = ply->ring_usable;
        sup.xtrsize = ply->ring_extra;
    } else {
        sup.kind = ply->usr_supply.kind;
        sup.buf = ply->usr_supply.buf;
        sup.bufsize = ply->usr_supply.size;
        sup.xtrsize = ply->usr_supply.xtrsize;
    }
    if (SFD_SetSupplySj(ply->sfd, &sup) != 0) {
        MWSFLIB_SetErrCode(MWSFD_ERR_SFD_SUPPLY);
        MWSFSVM_Error("E20010703B MWSFCRE_SetSupplySj");
    }
}

void mwsfcre_AttachPicUsrBuf(MWPLY* ply) {
    const MwsfdPicUsr* pu = ply->pu;
    if (pu == nullptr) {
        MWSFSVM_Error("E02120501 Internal Error: mwsfcre_AttachPicUsrBuf().");
        return;
    }
    // Uses the handle's own frame count, which creation may have derived from the outer pool. With
    // 4 frames the buffer must hold 7 slots. A short buffer is reported and not attached, but
    // creation carries on.
    const int32_t num = ply->cprm.nfrm_pool_wk + 3;
    if (pu->size < pu->slot * num) {
        MWSFSVM_Error("E02120502 mwsfcre_AttachPicUsrBuf(): usrdatbuf is short.");
        return;
    }
    if (MWSFD_GetUsePicUsr() == 1 && ply->sfd != nullptr)
        SFD_SetPicUsrBuf(ply->sfd, pu->buf, num, pu->slot);
}

int32_t MWSFCRE_SetSfdErrFn(MWPLY* ply) {
    return SFD_SetErrFn(ply->sfd, MWSFLIB_SfdErrFunc, ply);
}

// Destroys what a handle holds, gives its work back and clears the record.
static void _mwsfcreRelease(MWPLY* ply) {
    // The order matters: the loop controller and reader were created over the ring joint and go
    // before it, and the core goes before the memory its buffers lie in. The record is cleared
    // last because freeing still needs wk and the block list. Null checks let this run on a handle
    // whose creation stopped midway.
    MWSFTAG_DestroyAinfSj(ply);
    if (ply->sfx != nullptr)
        SFX_Destroy(ply->sfx);
    if (ply->lsc != nullptr)
        LSC_Destroy(ply->lsc);
    if (ply->stm != nullptr)
        MWSTM_Destroy(ply->stm);
    if (ply->sj_ring != nullptr)
        ply->sj_ring->vtbl->Destroy(ply->sj_ring);
    if (ply->sj_mem != nullptr)
        ply->sj_mem->vtbl->Destroy(ply->sj_mem);
    ply->key = nullptr;
    if (ply->sfd != nullptr && SFD_Destroy(ply->sfd) != 0) {
        MWSFLIB_SetErrCode(MWSFD_ERR_SFD_DESTROY);
        MWSFSVM_Error("E20010703E MWSFCRE_DestroySfd");
    }
    ply->sfd = nullptr;
    for (int32_t i = 0; i < MWSFD_NSST; i++)
        MWSST_Destroy(&ply->sst[i]);
    mwsfcre_AllFree(ply);
    if (ply->nalloc != 0)
        MWSFSVM_Error("E2053005 forgot free.");
    memset(ply, 0, sizeof(*ply));
}

// Unit tables by transfer slot for each stream kind; null for other kinds.
static const SfdTrIf* const* _mwsfcreTemplate(int32_t kind) {
    // The tables are static because the core is handed a pointer to one of them, not a copy made
    // here.
    static const SfdTrIf* const sfd[SFD_TRSLOT_NUM] = {
        &SFD_tr_in_mem, &SFD_tr_sd_mps,  &SFD_tr_vd_mpv,    &SFD_tr_ad_kdxt, nullptr,
        nullptr,        &SFD_tr_vo_manu, &SFD_tr_ao_auto_p, &SFD_tr_uo};
    static const SfdTrIf* const mpv[SFD_TRSLOT_NUM] = {
        &SFD_tr_in_mem, nullptr, &SFD_tr_vd_mpv, nullptr, nullptr, nullptr, &SFD_tr_vo_manu, nullptr, nullptr};
    static const SfdTrIf* const sfd_nosound[SFD_TRSLOT_NUM] = {
        &SFD_tr_in_mem, &SFD_tr_sd_mps, &SFD_tr_vd_mpv, nullptr, nullptr, nullptr, &SFD_tr_vo_manu, nullptr,
        &SFD_tr_uo};
    switch (kind) {
    case MWSFD_FTYPE_SFD:
        return sfd;
    case MWSFD_FTYPE_MPV:
        return mpv;
    case MWSFD_FTYPE_SFD_NOSOUND:
        return sfd_nosound;
    default:
        return nullptr;
    }
}

// The pieces of work laid out by creation before the core exists.
struct MwsfcreBufs {
    // These pointers own nothing: blocks from MWSFD_Malloc are recorded in the handle, and outer
    // frame buffers stay with the caller. The structure can therefore live on the stack of
    // mwPlyCreateSfd.
    char* corebuf;
    char* ring;
    char* ref[2];
    char* frm[SFMPVF_FRM_MAX];
    char* kdx_in;
    char* kdx_wk;
    char* picusr;
    char* ctrl;
    char* key;
    char* extra;
    char* fname;
};

// Allocates the pieces in creation order; 0 after reporting what is missing.
static int32_t _mwsfcreAllocBufs(MWPLY* ply, int32_t outer, MwsfcreBufs* b) {
    const MwsfdCrePrm* c = &ply->cprm;
    const int32_t fsize = mwPlyCalcOuterFrmPool(c->max_width, c->max_height);
    const int32_t sjb = _mwsfcreRingSize(c);
    const int32_t n = c->nfrm_pool_wk;
    int32_t ok = 1;
    memset(b, 0, sizeof(*b));
    b->corebuf = (char*)MWSFD_Malloc(ply, _mwsfcreVibSize(c) + _mwsfcreAibSize(c) + 128);
    char* ring = (char*)MWSFD_Malloc(ply, sjb + 64);
    // Rounds up to a 64-byte boundary. At most 63 bytes are lost, which the 64 extra ones cover,
    // leaving the full ring size usable.
    if (ring != nullptr)
        b->ring = (char*)(((uintptr_t)ring + 63) & ~(uintptr_t)63);
    ok = b->corebuf != nullptr && b->ring != nullptr;
    // Guards the frm array. An outer pool of one buffer gives n = -1, and a large one can exceed
    // the array, since the limit in mwPlyCreateSfd tests just the caller's own count.
    if (n < 0 || n > SFMPVF_FRM_MAX) {
        ok = 0;
    } else if (outer) {
        if (c->outer_frmpool_count >= 2 && c->outer_frmpool_size >= fsize) {
            // The first two outer buffers become the reference pictures and the rest the frame
            // pool.
            b->ref[0] = c->outer_frmpool_ptr[0];
            b->ref[1] = c->outer_frmpool_ptr[1];
            for (int32_t i = 0; i < n; i++)
                b->frm[i] = c->outer_frmpool_ptr[2 + i];
        } else {
            ok = 0;
        }
    } else {
        for (int32_t i = 0; i < 2; i++)
            if ((b->ref[i] = (char*)MWSFD_Malloc(ply, fsize)) == nullptr)
                ok = 0;
        for (int32_t i = 0; i < n; i++)
            if ((b->frm[i] = (char*)MWSFD_Malloc(ply, fsize)) == nullptr)
                ok = 0;
    }
    // Audio work has its own flag so that its shortage gets a separate message; the general
    // shortage is reported first.
    int32_t kdx_ok = 1;
    if (!_mwsfcreIsNoAudio(c->stream_kind)) {
        b->kdx_in = (char*)MWSFD_Malloc(ply, MWSFD_SIZE_KDX_IN);
        b->kdx_wk = (char*)MWSFD_Malloc(ply, MWSFD_SIZE_KDX_WK);
        kdx_ok = b->kdx_in != nullptr && b->kdx_wk != nullptr;
    }
    b->picusr = (char*)MWSFD_Malloc(ply, MWSFD_SIZE_PICUSR);
    b->ctrl = (char*)MWSFD_Malloc(ply, MWSFD_SIZE_CTRL);
    b->key = (char*)MWSFD_Malloc(ply, MWSFD_SIZE_KEY);
    b->extra = (char*)MWSFD_Malloc(ply, MWSFD_SIZE_EXTRA);
    b->fname = (char*)MWSFD_Malloc(ply, MWSFD_FNAME_SIZE);
    ok = ok && b->picusr != nullptr && b->ctrl != nullptr && b->key != nullptr && b->extra != nullptr &&
         b->fname != nullptr;
    if (!ok) {
        MWSFSVM_Error("E2053002 not enough work");
        return 0;
    }
    if (!kdx_ok) {
        MWSFSVM_Error("E4041301 not enough work");
        return 0;
    }
    return 1;
}

// Builds the player core for the handle; 0 after a report.
static int32_t _mwsfcreCreateSfd(MWPLY* ply, const MwsfcreBufs* b) {
    const MwsfdCrePrm* c = &ply->cprm;
    const int32_t n = c->nfrm_pool_wk;
    SfdMpvPara mp;
    // Rounds half the width up to a multiple of 32: 720 gives 360, then 384.
    mp.chroma_width = ((c->max_width / 2) + 31) / 32 * 32;
    mp.chroma_height = c->max_height / 2;
    mp.max_width = c->max_width;
    mp.max_height = c->max_height;
    mp.ref_base = nullptr;
    mp.width2 = c->max_width;
    mp.height2 = c->max_height;
    mp.nfrm = n;
    mp.frm_base = nullptr;
    SFD_SetMpvParaTbl(&mp, b->ref, b->frm);
    if (c->stream_kind == MWSFD_FTYPE_SFD || c->stream_kind == MWSFD_FTYPE_SFD_H264) {
        SfdKdxtPara kp = {MWSFD_SIZE_AIB, 288, b->kdx_in, 2, 48000, MWSFD_SIZE_KDX_WK, b->kdx_wk};
        SFD_SetKdxtPara(&kp);
    }
    const int32_t pack = MWSFCRE_GetPackSize();
    const int32_t sjb = _mwsfcreRingSize(c);
    const int32_t xtr = c->stream_kind == MWSFD_FTYPE_MPV ? 2048 : pack;
    ply->ring_buf = b->ring;
    // The extra area is cut from the end of the ring and not added to it, so the two sizes sum to
    // the allocated bytes. A ring of 124928 with 2048 extra leaves 122880 usable.
    ply->ring_usable = sjb - xtr;
    ply->ring_extra = xtr;
    const SfdTrIf* const* tmpl = _mwsfcreTemplate(c->stream_kind);
    if (tmpl != nullptr) {
        SfdCrePara cp;
        memset(&cp, 0, sizeof(cp));
        cp.trsetup = tmpl;
        cp.buf = b->corebuf;
        cp.bufsize[SFD_BUF_SYSTEM] = 0;
        cp.bufsize[SFD_BUF_VIDEO] = _mwsfcreVibSize(c);
        cp.bufsize[SFD_BUF_AUDIO] = _mwsfcreAibSize(c);
        cp.pack_size = pack;
        cp.nfrm_pool = n;
        cp.max_width = c->max_width;
        cp.max_height = c->max_height;
        // Creation accepts formats 0 and 3, and both reach the core as 3.
        cp.buf_fmt = c->buffmt == 0 || c->buffmt == 3 ? 3 : c->buffmt;
        cp.work = b->ctrl;
        cp.worksize = MWSFD_SIZE_CTRL;
        ply->sfd = SFD_Create(&cp, 0);
    }
    // A missing core ends creation at the later null test, while a failed error callback is
    // reported and creation continues.
    if (ply->sfd == nullptr) {
        MWSFLIB_SetErrCode(MWSFD_ERR_SFD_CREATE);
        MWSFSVM_Error("E20010703C mwPlyCreateSfd: create error");
    } else if (MWSFCRE_SetSfdErrFn(ply) != 0) {
        MWSFLIB_SetErrCode(MWSFD_ERR_SFD_ERRFN);
        MWSFSVM_Error("E20010703D mwPlyCreateSfd: set errcb");
    }
    ply->key = b->key;
    memset(ply->key, 0, MWSFD_SIZE_KEY);
    ply->fname = b->fname;
    ply->fname_size = MWSFD_FNAME_SIZE;
    ply->fname[0] = '\0';
    ply->pu_dfl.buf = b->picusr;
    ply->pu_dfl.size = MWSFD_SIZE_PICUSR;
    ply->pu_dfl.slot = MWSFD_SIZE_PICUSR_SLOT;
    ply->pu = &ply->pu_dfl;
    ply->frm_if = 0;
    ply->stop_req = 0;
    if (ply->sfd == nullptr) {
        MWSFSVM_Error("E2012 mwPlyCreate:can't create SFD");
        return 0;
    }
    mwsfcre_AttachPicUsrBuf(ply);
    const MwsfdLibWork* lib = MWSFLIB_GetLibWorkPtr();
    const int32_t ofst = 1000 * lib->display_cycle * lib->display_latency;
    static const int32_t conds[][2] = {{8, 0}, {1, 1}, {0, 0}, {23, 4}, {15, 2}, {51, 0}, {14, 0}, {28, 0}};
    for (const auto& cv : conds)
        SFD_SetCond(ply->sfd, cv[0], cv[1]);
    SFD_SetCond(ply->sfd, 45, ofst);
    SFD_SetCond(ply->sfd, 44, ofst);
    SFD_SetCond(ply->sfd, 42, ofst);
    SFD_SetMpvCond(ply->sfd, 5, 0);
    return 1;
}

// Creates the joints, the reader, the loop controller and the converter.
static int32_t _mwsfcreCreateParts(MWPLY* ply) {
    ply->sj_ring = SJRBF_Create(ply->ring_buf, ply->ring_usable, ply->ring_extra);
    if (ply->sj_ring == nullptr) {
        MWSFSVM_Error("E2013 mwPlyCreate:can't create SJ");
        return 0;
    }
    ply->sj_mem = SJMEM_Create(nullptr, 0);
    if (ply->sj_mem == nullptr) {
        MWSFSVM_Error("E2020 mwPlyCreate:can't create SJ");
        return 0;
    }
    ply->stat = MWSFD_STAT_STOP;
    ply->active = 0;
    ply->compo_usr = ply->compo = ply->cprm.composition;
    ply->frm_sync = 1;
    ply->ring_total = _mwsfcreRingSize(&ply->cprm);
    ply->vplay = ply->aplay = 1;
    ply->link_flg = ply->term_pending = ply->pause_flg = ply->reserved_byte = 0;
    ply->svr_bdr_req = ply->in_svr = ply->sfd_in_svr = 0;
    ply->ndrop_disp = 0;
    // A kind without an audio unit is no error here; the handle then simply holds 0.
    intptr_t kdxt = 0;
    if (SFD_GetTrHn(ply->sfd, SFD_TRSLOT_ADEC, &kdxt) != 0)
        kdxt = 0;
    ply->kdxt = kdxt;
    ply->stm = MWSTM_Create(ply->sj_ring);
    if (ply->stm == nullptr) {
        MWSFSVM_Error("mwPlyCreateSfd: can't create the stream reader.");
        return 0;
    }
    MWSFPLY_SetFlowLimit(ply);
    // Unlike the reader, the loop controller is optional: without it lsc stays null and creation
    // succeeds.
    ply->lsc = LSC_Create(ply->sj_ring);
    if (ply->lsc != nullptr)
        LSC_SetStmHndl(ply->lsc, ply->stm);
    ply->nentry = 0;
    ply->sfx_work = MWSFD_Malloc(ply, MWSFD_SIZE_SFX);
    if (ply->sfx_work == nullptr) {
        MWSFSVM_Error("E2053003 not enough work: sfx_wk");
        return 0;
    }
    ply->sfx_wksize = MWSFD_SIZE_SFX;
    if (_mwsfcreNeedsAinf(ply->cprm.composition)) {
        // The buffer has to exist before the joint calls further down, which run under the same
        // composition test.
        ply->ainf_buf = (char*)MWSFD_Malloc(ply, MWSFD_SIZE_AINF);
        if (ply->ainf_buf == nullptr) {
            MWSFSVM_Error("E2053004 not enough work: ainfsj_buf");
            return 0;
        }
        ply->ainf_bsize = MWSFD_SIZE_AINF;
    }
    ply->sfx = SFX_Create(ply->sfx_work, ply->sfx_wksize);
    if (ply->sfx == nullptr) {
        MWSFSVM_Error("E201185 can't create SfxHn");
        return 0;
    }
    SFX_SetCompoMode(ply->sfx, ply->cprm.composition);
    if (_mwsfcreNeedsAinf(ply->cprm.composition)) {
        if (!MWSFTAG_CreateAinfSj(ply)) {
            MWSFSVM_Error("E201211 mwPlyCreate: can't create AddInfSJ");
            return 0;
        }
        if (!MWSFTAG_SetAinfSj(ply)) {
            MWSFSVM_Error("E201212 mwPlyCreate: can't set AddInfSJ");
            return 0;
        }
    }
    return 1;
}

MWPLY* mwPlyCreateSfd(MwsfdCrePrm* cprm) {
    MWSFLIB_Log("mwPlyCreateSfd", 0);
    if (cprm == nullptr) {
        MWSFSVM_Error("E1122612 mwPlyCreateSfd : cprm is NULL.");
        return nullptr;
    }
    if (cprm->buffmt != 0 && cprm->buffmt != 3) {
        MWSFSVM_Error("E3012102 Buffer format is invalid.");
        return nullptr;
    }
    if (cprm->nfrm_pool_wk > MWSFD_MAX_NFRM_POOL) {
        MWSFSVM_Error("E4110901 Number of frame pool exceeds 14.");
        return nullptr;
    }
    MwsfdLibWork* lib = MWSFLIB_GetLibWorkPtr();
    // The lock is held from the slot search to the end. The chosen slot is not marked used until
    // everything is built, so a second creation let in earlier could pick the same one.
    MWSFCRS_Enter();
    MWPLY* ply = nullptr;
    for (int32_t i = 0; i < MWSFD_MAX_HN && ply == nullptr; i++)
        if (lib->ply[i].used != 1)
            ply = &lib->ply[i];
    if (ply == nullptr) {
        MWSFCRS_Leave();
        MWSFLIB_SetErrCode(MWSFD_ERR_NOHN);
        MWSFSVM_Error("E4061801 mwPlyCreateSfd: Number of MWPLY handles exceeds its maximum number.");
        return nullptr;
    }
    if (cprm->work_area == nullptr && (lib->malloc_fn == nullptr || lib->free_fn == nullptr)) {
        MWSFCRS_Leave();
        MWSFSVM_Error("E2053006 mwPlyCreateSfd: Didn't set malloc/free func.");
        return nullptr;
    }
    // Clearing the whole record lets the release routine tell what was created from what was not.
    memset(ply, 0, sizeof(*ply));
    ply->wk = cprm->work_area;
    ply->wksize = cprm->work_area_size;
    ply->wk_next = (char*)cprm->work_area;
    ply->cprm = *cprm;
    const int32_t outer = _mwsfcreUseOuterPool(cprm);
    // Changes the handle's copy and leaves the caller's parameters alone. Two buffers are set
    // aside for references, so a pool of 6 leaves 4 frames.
    if (outer)
        ply->cprm.nfrm_pool_wk = cprm->outer_frmpool_count - 2;
    ply->created = 1;
    MwsfcreBufs bufs;
    // Evaluation stops at the first stage that fails, and one release undoes whatever the earlier
    // ones built.
    if (!_mwsfcreAllocBufs(ply, outer, &bufs) || !_mwsfcreCreateSfd(ply, &bufs) || !_mwsfcreCreateParts(ply)) {
        _mwsfcreRelease(ply);
        MWSFCRS_Leave();
        MWSFLIB_Log("mwPlyCreateSfd", 1);
        return nullptr;
    }
    MWSFTAG_InitTagInf(ply);
    MWSFFRM_InitSfhInfTable(ply);
    MWSFFRM_SetShfCbFn(ply);
    ply->sl_sw = ply->lp_active = ply->lp_restart = ply->lp_kind = ply->lp_phase = 0;
    ply->lp_cnt = 0;
    ply->lp_reltime = -1;
    ply->sync6 = ply->cyc_pending = ply->cyc_num = ply->cyc_den = 0;
    // Comes after all fields are set, because this store is what makes MWSFD_IsValidHn accept the
    // handle.
    __atomic_store_n(&ply->used, 1, __ATOMIC_SEQ_CST);
    MWSFCRS_Leave();
    MWSFLIB_Log("mwPlyCreateSfd", 1);
    return ply;
}

void mwPlyDestroy(MWPLY* ply) {
    const MwsfdLibWork* lib = MWSFLIB_GetLibWorkPtr();
    if (ply == nullptr || ply < &lib->ply[0] || ply >= &lib->ply[MWSFD_MAX_HN])
        return;
    MWSFLIB_Log("mwPlyDestroy", 0);
    MWSFCRS_Enter();
    // Server work is held off while decoding stops and the handle is withdrawn. Decoding is
    // stopped while the handle still counts as valid, and the flag drops before the server is
    // allowed again, so the teardown that follows works on a handle no longer marked as used.
    MWSFD_SetProhibitServer(1);
    mwSfdStopDec(ply);
    __atomic_store_n(&ply->used, 0, __ATOMIC_SEQ_CST);
    MWSFD_SetProhibitServer(0);
    _mwsfcreRelease(ply);
    MWSFCRS_Leave();
    MWSFLIB_Log("mwPlyDestroy", 1);
}

int32_t MWSFD_CountUsedHn(void) {
    const MwsfdLibWork* lib = MWSFLIB_GetLibWorkPtr();
    int32_t n = 0;
    // Handles still being created are not counted, as their flag is not set yet.
    for (const MWPLY& ply : lib->ply)
        n += __atomic_load_n(&ply.used, __ATOMIC_SEQ_CST) == 1 ? 1 : 0;
    return n;
}
