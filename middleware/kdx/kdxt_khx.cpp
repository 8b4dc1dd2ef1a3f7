/*
 * Links a KHX decoder into a playback handle and passes send speaker levels through to the output
 * side. Attaching stops the handle, creates the decoder on the handle's input buffer and output
 * joints, and stores it in the basic decoder, along with the callbacks that drive it.
 * KHXLINK_ExecOneKhx then moves that basic decoder from start to exec to idle. Where both locks
 * are held, KDXCRS is taken before KDXM. kdxt_Stop enters KDXCRS again inside an attach, so that
 * lock has to nest.
 */
#include <cstdint>

#include "middleware/kdx/kdx_plat.h"
#include "middleware/kdx/kdxm.h"
#include "middleware/kdx/kel_crs.h"
#include "middleware/kdx/khx_sjd.h"

// Set while a KHX decoder link is installed; shared by all handles.
static void (*kdxt_khx_detach)(KDXT_HANDLE kdxt) = nullptr;
static int32_t kdxt_khx_libs = 0;  // KHX decoder library starts not yet finished

void KHXLINK_SetDecSmpl(void* khx, int32_t n) { KHXSJD_SetDecSmpl(static_cast<KHXSJD_HANDLE>(khx), n); }

void KHXLINK_TermSupply(void* khx) { KHXSJD_TermSupply(static_cast<KHXSJD_HANDLE>(khx)); }

static void _setInSj(void* khx, void* sj) { KHXSJD_SetInSj(static_cast<KHXSJD_HANDLE>(khx), static_cast<SJ_HANDLE>(sj)); }

void KHXLINK_ExecOneKhx(KDXB_HANDLE b)
{
    KHXSJD_HANDLE k = static_cast<KHXSJD_HANDLE>(KDXB_GetKhx(b));
    if (b == nullptr || k == nullptr)
        return;
    KDXM_Lock();
    // Clears the counts of a decoder at rest, so that the samples of the last job are not reported
    // again. A requested start is left to the branch below.
    if (KHXSJD_GetStat(k) == KHXSJD_STAT_STOP && b->stat != KDXB_STAT_START) {
        b->dec_nsmpl = 0;
        b->khx_decsmpl = 0;
        KHXSJD_Stop(k);
    }
    // Starting takes up a whole call; the first samples come from the next one, which finds EXEC.
    if (b->stat == KDXB_STAT_START) {
        b->khx_decsmpl = 0;
        KHXSJD_Start(k);
        b->stat = KDXB_STAT_EXEC;
    } else if (b->stat == KDXB_STAT_EXEC) {
        // The decoder reports a running total, so this job's share is the difference: 1000 before
        // and 2024 after give dec_nsmpl 1024 and khx_decsmpl 2024.
        const int32_t before = KHXSJD_GetDecNumSmpl(k);
        KHXSJD_ExecHndl(k);
        const int32_t total = KHXSJD_GetDecNumSmpl(k);
        b->dec_nsmpl = total - before;
        b->khx_decsmpl = total;
        b->dec_dtlen = KHXSJD_GetDecDtLen(k);
        if (KHXSJD_GetStat(k) == KHXSJD_STAT_END) {
            KHXSJD_Stop(k);
            b->stat = KDXB_STAT_IDLE;
        }
    }
    KDXM_Unlock();
}

void KHXLINK_DetachKhx(KDXT_HANDLE kdxt)
{
    if (kdxt == nullptr) {
        KELERR_CallErr("E2005092205 : NULL pointer is passed.");
        return;
    }
    if (kdxt->used)
        kdxt_Stop(kdxt);
    if (kdxt->sjd != nullptr) {
        KDXB_HANDLE b = kdxt->sjd->bsc;
        KHXSJD_HANDLE k = static_cast<KHXSJD_HANDLE>(KDXB_GetKhx(b));
        if (k != nullptr) {
            KDXM_Lock();
            KHXSJD_Stop(k);
            KHXSJD_Destroy(k);
            KDXB_SetKhx(b, nullptr);
            KDXM_Unlock();
            // The count keeps a detach from finishing the library more often than it was started.
            if (kdxt_khx_libs > 0) {
                kdxt_khx_libs--;
                KHXSJD_Finish();
            }
        }
    }
}

void KDXT_DetachKhx(KDXT_HANDLE kdxt)
{
    // The pointer is null until an attach has succeeded; before that a detach does nothing.
    if (kdxt_khx_detach != nullptr)
        kdxt_khx_detach(kdxt);
}

void KDXT_AttachKhx(KDXT_HANDLE kdxt, void* work, int32_t wksize)
{
    if (kdxt == nullptr || work == nullptr) {
        KELERR_CallErr("E2005092203 : NULL pointer is passed.");
        return;
    }
    if (wksize < KDXT_KHX_MIN_WORK) {
        KELERR_CallErr("E2005092204 : Work area size is too short.");
        return;
    }
    KDXCRS_Enter();
    kdxt_Stop(kdxt);
    // Destroys the decoder of an earlier attach first, since KDXB_SetKhx below replaces the
    // reference to it.
    KHXLINK_DetachKhx(kdxt);
    KHXSJD_Init();
    kdxt_khx_libs++;
    KDXM_Lock();
    KHXSJD_HANDLE k = KHXSJD_Create(kdxt->sjibuf, 1, kdxt->sjo, work, wksize);
    // A failed create undoes the Init and its count, and leaves the handle stopped without a KHX
    // decoder.
    if (k == nullptr) {
        KDXM_Unlock();
        kdxt_khx_libs--;
        KHXSJD_Finish();
        KELERR_CallErr("E2005092202 : KHXSJD_Create function failed.");
        KDXCRS_Leave();
        return;
    }
    kdxt_khx_detach = KHXLINK_DetachKhx;
    KDXB_EntryKhxFunc(_setInSj, KHXLINK_SetDecSmpl, KHXLINK_ExecOneKhx, KHXLINK_TermSupply);
    KDXB_SetKhx(kdxt->sjd->bsc, k);
    KHXSJD_EntryFltFunc(k, kdxt->sjd->flt_fn, kdxt->sjd->flt_obj);
    KDXM_Unlock();
    KDXCRS_Leave();
}

int32_t KDXT_GetSendSpeakerLevel(KDXT_HANDLE kdxt, int32_t ch, int32_t spk)
{
    if (kdxt == nullptr) {
        KELERR_CallErr("E2005061603 : NULL pointer is passed.");
        return 0;
    }
    // Both errors return 0, so a result of 0 does not by itself show that the call worked.
    if (!kdxt->used) {
        KELERR_CallErr("E2005061607 : Invalid handle is passed.");
        return 0;
    }
    KDXCRS_Enter();
    int32_t v = KDXRNA_GetSendSpeakerLevel(kdxt->rna, ch, spk);
    KDXCRS_Leave();
    return v;
}

void KDXT_SetSendSpeakerLevel(KDXT_HANDLE kdxt, int32_t ch, int32_t spk, int32_t level)
{
    if (kdxt == nullptr) {
        KELERR_CallErr("E2005061604 : NULL pointer is passed.");
        return;
    }
    if (!kdxt->used) {
        KELERR_CallErr("E2005061608 : Invalid handle is passed.");
        return;
    }
    KDXCRS_Enter();
    KDXRNA_SetSendSpeakerLevel(kdxt->rna, ch, spk, level);
    KDXCRS_Leave();
}

void KDXT_ResetAllSendSpeakerLevel(KDXT_HANDLE kdxt)
{
    if (kdxt == nullptr) {
        KELERR_CallErr("E2005102601 : NULL pointer is passed.");
        return;
    }
    if (!kdxt->used) {
        KELERR_CallErr("E2005102602 : Invalid handle is passed.");
        return;
    }
    KDXCRS_Enter();
    KDXRNA_ResetAllSendSpeakerLevel(kdxt->rna);
    KDXCRS_Leave();
}
