// Video decode unit: the header step (attributes, PTS, time codes, movie
// information) and the times of decoded frames.
#include <cstring>

#include "middleware/movie/sfd_mpv.h"
#include "middleware/movie/sfd_ply.h"
#include "middleware/movie/sfd_see.h"
#include "middleware/movie/sfd_trn.h"
#include "middleware/movie/uty.h"
#include "middleware/mpeg/mpvhdec.h"

// Turns each picture header into display times for the movie core. The header step decodes the
// attributes, derives a PTS relative to the stream base, counts extra fields, and picks either the
// group time code or a synthesised one. The result goes into the handle's time records (first,
// previous, current), which later pictures are measured against, so the sub-steps must run in the
// order shown. Decoded frames then copy the current record and get their output time from the
// start record. The first accepted sequence header also fills the movie information and sets up
// the frame pool.
const int32_t sfmpv_conv_29_97[8] = {107892, 17982, 1800, 1798, 28, 30, 10, 2};
const int32_t sfmpv_conv_59_94[8] = {215784, 35964, 3600, 3596, 56, 60, 10, 4};
const int32_t sfmpv_fps_round[SFD_PRATE_NUM] = {0, 24, 24, 25, 30, 30, 50, 60, 60};

enum { _TRIX_FIRST = 0, _TRIX_PREV = 1, _TRIX_CUR = 3 };

SfdMpvWork* sfmpv_GetWork(SFD_HANDLE hn) {
    // The work record lives in storage inside the handle, so enlarging it means enlarging mpv_work
    // too; this check stops the build otherwise.
    static_assert(sizeof(SfdMpvWork) <= sizeof(hn->mpv_work), "video work fits the handle");
    return (SfdMpvWork*)hn->mpv_work;
}

// The decoder handle is saved around the clear because the record holds it. A last_ngop of -1
// makes the first picture with another group number count as a new group, and the 0xff fill sets
// every ring entry to -1, the unknown mark.
void sfmpv_InitWork(SfdMpvWork* w) {
    MPV_HANDLE* mpv = w->mpv;
    memset(w, 0, sizeof(*w));
    w->mpv = mpv;
    w->refstat = SFMPV_REF_BOTH;
    w->hdrstat = SFMPV_HDR_WAITSEQ;
    memset(&w->atr, 0xff, sizeof(w->atr));
    w->last_ngop = -1;
    w->prep_amount = 0x7FFFFFFF;
    w->ptsrec.last.pts = -1;
    w->fwd_idx = 0;
    w->bwd_idx = 1;
    w->pts_lo = 0xFFFFFFFFu;
    w->pts_hi = -1;
    memset(w->fring, 0xff, sizeof(w->fring));
}

// Truncates: 30 frames at 29970 give 90090. An unknown rate yields 0, so callers then add no
// offset instead of dividing by zero.
int64_t sfmpv_Nfrm2Pts(int64_t frames, int32_t rate) {
    if (rate <= 0)
        return 0;
    return frames * 90000000 / rate;
}

static int32_t _sfmpvFps(int32_t code) {
    return code > 0 && code < SFD_PRATE_NUM ? sfmpv_fps_round[code] : 0;
}

void sfmpv_NextTc(const SfdTcode* src, SfdTcode* dst) {
    int32_t fps = _sfmpvFps(src->rate_code);
    int32_t b = src->half0 + src->fields;
    // Extra fields are folded into frames in pairs, and the odd one is handed on in dst->fields.
    // With half0 1 and fields 2, b is 3: one more frame, one field left over.
    int32_t frames = src->pictures + src->add_pictures + b / 2 + 1;
    int32_t h = src->hours, m = src->minutes, s = src->seconds, p = frames;
    if (fps > 0) {
        // Carries whole seconds out of the frame count. At code 4 (30 per second), pictures 0 plus
        // add_pictures 29 plus 1 is 30, giving picture 0 of the next second. With an unknown rate
        // the count stays in pictures.
        p = frames % fps;
        s += frames / fps;
    }
    m += s / 60;
    s %= 60;
    h += m / 60;
    m %= 60;
    if (src->drop && s == 0 && m % 10 != 0 && p < 2)
        p = 2;
    dst->rate_code = src->rate_code;
    dst->drop = src->drop;
    dst->hours = h;
    dst->minutes = m;
    dst->seconds = s;
    dst->pictures = p;
    // The destination keeps its own temporal reference and field count: they
    // place the following picture within its group.
    dst->fields = (int16_t)(b % 2);
}

// Only the clock fields, rate code and drop flag are written; add_pictures, half0 and fields stay
// as the caller set them.
void sfmpv_Frm2Tc(int32_t n, int32_t rate_code, int32_t drop, SfdTcode* tc) {
    int32_t fps = _sfmpvFps(rate_code);
    int32_t rate = rate_code > 0 && rate_code < SFD_PRATE_NUM ? SFTIM_prate[rate_code] : 0;
    tc->rate_code = rate_code;
    tc->drop = drop;
    if (fps == 0) {
        tc->hours = tc->minutes = tc->seconds = tc->pictures = 0;
        return;
    }
    const int32_t* cv = rate == 29970 ? sfmpv_conv_29_97 : rate == 59940 ? sfmpv_conv_59_94 : nullptr;
    if (!drop || cv == nullptr) {
        int32_t secs = n / fps;
        tc->pictures = n % fps;
        tc->seconds = secs % 60;
        tc->minutes = secs / 60 % 60;
        tc->hours = secs / 3600;
        return;
    }
    tc->hours = n / cv[0];
    int32_t r = n % cv[0];
    int32_t q = r % cv[1];
    // The first minute of each 10-minute block drops no numbers, so it is split off before the
    // shorter minutes. At 29.97, frame 1799 is 0:59 picture 29; frame 1800 leaves q 0 after the
    // subtraction and becomes 1:00 picture 2.
    if (q < cv[2]) {
        tc->minutes = 0;
        tc->seconds = q / cv[5];
        tc->pictures = q % cv[5];
    } else {
        q -= cv[2];
        tc->minutes = q / cv[3] + 1;
        int32_t m = q % cv[3];
        // The first second of a dropped minute is short and its numbering starts at cv[7]. At
        // 29.97, m 27 is picture 29 of second 0, and m 28 is picture 0 of second 1.
        if (m < cv[4]) {
            tc->seconds = 0;
            tc->pictures = m + cv[7];
        } else {
            m -= cv[4];
            tc->seconds = m / cv[5] + 1;
            tc->pictures = m % cv[5];
        }
    }
    // Adds the whole 10-minute blocks: frame 17982 at 29.97 has r / cv[1] equal to 1 and q 0, so
    // it reads 10:00 picture 0.
    tc->minutes += r / cv[1] * cv[6];
}

// t/u minus the first time code's time, in unit u.
static int32_t _sfmpvRelTime(SFD_HANDLE hn, int32_t t, int32_t u) {
    const SfdTimeRec* first = &hn->tim.vtime[_TRIX_FIRST];
    if (!first->valid)
        return t;
    // A unit of 0 or less would divide by zero below, so the first time is then subtracted
    // unscaled. Otherwise it is converted: 60 in unit 30 counts as 120 in unit 60.
    if (first->tunit == u || first->tunit <= 0)
        return t - first->time;
    return t - (int32_t)((int64_t)first->time * u / first->tunit);
}

static void _sfmpvTcTime(SFD_HANDLE hn, const SfdTcode* tc, SfdTimeRec* rec) {
    int32_t t = 0, u = 1;
    SFTIM_Tc2Time(tc, &t, &u);
    rec->valid = 1;
    rec->tcode = *tc;
    rec->time = _sfmpvRelTime(hn, t, u);
    rec->tunit = u;
}

// Makes rec the previous picture's record when it is not earlier than it.
static void _sfmpvAdvancePrev(SFD_HANDLE hn, const SfdTimeRec* rec) {
    SfdTimeRec* prev = &hn->tim.vtime[_TRIX_PREV];
    // Pictures arrive in decode order, so a B picture shown before its reference must not pull
    // this record back. It therefore holds the latest time in display order, which is what the
    // next group continues from.
    if (!prev->valid || SFD_CmpTime(prev->time, prev->tunit, rec->time, rec->tunit))
        *prev = *rec;
}

int32_t sfmpv_ChkDecResult(SFD_HANDLE hn, int32_t r, int32_t used, int32_t code) {
    if (used > 0) {
        SfdMpvWork* w = sfmpv_GetWork(hn);
        SFBUF_AddRtotSj(hn, SFD_BUF_VIDEO, used);
        // The 64-bit byte total is kept in two halves; a low half smaller than before means it
        // wrapped, so the high half takes the carry.
        uint32_t lo = w->vread_lo + (uint32_t)used;
        if (lo < w->vread_lo)
            w->vread_hi++;
        w->vread_lo = lo;
    }
    if (r == 0)
        return 0;
    // These two results are tolerated as long as the call consumed bytes. With none consumed a
    // retry would see the same data, so the result itself is raised as the error; other failures
    // raise the caller's code.
    if (r == -2 || r == -3)
        return used > 0 ? 0 : SFLIB_SetErr(hn, r);
    return SFLIB_SetErr(hn, code);
}

// Offset of the first start code 00 00 01 xx with xx in [lo, hi], or -1.
static int32_t _sfmpvFindSc(const char* p, int32_t len, int lo, int hi) {
    const uint8_t* b = (const uint8_t*)p;
    for (int32_t i = 0; i + 3 < len; i++)
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1 && b[i + 3] >= lo && b[i + 3] <= hi)
            return i;
    return -1;
}

// Step 8: the picture's PTS; *rel gets the PTS relative to the base, -1 for none.
static void _sfmpvPicPts(SFD_HANDLE hn, SfdMpvWork* w, const char* chunk, int32_t len, int64_t* rel) {
    *rel = -1;
    // Cleared first, so the pair holds a PTS only for the picture that brought a new one. Pictures
    // sharing an earlier PTS leave it at -1.
    w->pts_lo = 0xFFFFFFFFu;
    w->pts_hi = -1;
    int32_t at = _sfmpvFindSc(chunk, len, 0x00, 0x00);
    if (at < 0)
        return;
    SfdPtsEntry e;
    SFPTS_ReadPtsQue(hn, SFD_BUF_VIDEO, chunk + at, &e);
    if (e.pts < 0)
        return;
    int32_t code = w->atr.frate;
    int32_t rate = code > 0 && code < SFD_PRATE_NUM ? SFTIM_prate[code] : 0;
    int32_t tref = w->atr.tref;
    if (hn->tim.vpts_base < 0) {
        // The base is moved back to where temporal reference 0 would be shown. A first picture
        // with reference 2 at 29.97 lowers it by 6006. It is set once, and clamped because a
        // negative base means not set.
        int64_t base = e.pts - sfmpv_Nfrm2Pts(tref, rate);
        hn->tim.vpts_base = base < 0 ? 0 : base;
    }
    int64_t r = e.pts - hn->tim.vpts_base;
    if (r < 0)
        r = 0;
    SfdMpvPtsRec* pr = &w->ptsrec;
    // The same PTS again means this picture has none of its own, so its time is extrapolated by
    // frame distance. If reference 0 carried the PTS, reference 3 gets three frames more. When a
    // new group follows, acc becomes 4 and its reference 0 lands four frames after the PTS.
    if ((uint32_t)e.pts == (uint32_t)pr->last.pts) {
        if (w->newgop) {
            pr->acc += pr->maxd + 1;
            pr->base_tref = 0;
            pr->maxd = 0;
        }
        int32_t d = tref - pr->base_tref;
        if (d > pr->maxd)
            pr->maxd = d;
        r += sfmpv_Nfrm2Pts(d + pr->acc, rate);
        if (r < 0)
            r = 0;
    } else {
        pr->last = e;
        pr->acc = 0;
        pr->base_tref = tref;
        // A B picture starts at 1 because its later reference, already decoded, is still to be
        // shown after it and must be counted when a new group begins.
        pr->maxd = w->atr.pictype == 3 ? 1 : 0;
        w->pts_lo = (uint32_t)e.pts;
        w->pts_hi = (int32_t)(e.pts >> 32);
    }
    *rel = r;
}

// Step 11: the field-count ring and the current record's cumulative count.
static void _sfmpvFieldRing(SFD_HANDLE hn, SfdMpvWork* w, SfdTcode* tc) {
    int32_t tref = w->atr.tref & 1023;
    int32_t ptype = w->atr.pictype;
    int16_t(*ring)[2] = w->fring;
    if (w->newgop) {
        memset(ring, 0xff, sizeof(w->fring));
    } else if ((ptype == 1 || ptype == 2) && w->newer != nullptr) {
        int32_t from = (w->newer->atr.tref & 1023) + 1;
        int32_t to = tref - 1;
        // Temporal references wrap at 1024. From a newer reference of 1022 to a current 1, the
        // range becomes 1023 to 1024 and clears slots 63 and 0. Without the clearing, the search
        // below could pick up counts from 64 pictures earlier.
        if (to < from - 1)
            to += 1024;
        for (int32_t i = from; i <= to && i - from < SFMPV_FRING; i++) {
            ring[i % SFMPV_FRING][0] = -1;
            ring[i % SFMPV_FRING][1] = -1;
        }
    }
    int32_t fc = tc->half0;
    int32_t cum = 0;
    // Looks back for the nearest slot with a known count and continues its total; skipped pictures
    // leave -1 and are passed over. The first picture of a group starts at 0, and the last step is
    // excluded because it is the picture's own slot.
    if (!w->newgop && !(tref == 0 && ring[0][0] == -1)) {
        for (int32_t k = 1; k <= SFMPV_FRING; k++) {
            int32_t i = (tref - k + 1024 * 64) % SFMPV_FRING;
            if (k < SFMPV_FRING && ring[i][0] != -1) {
                cum = fc + ring[i][1];
                break;
            }
        }
    }
    ring[tref % SFMPV_FRING][0] = (int16_t)fc;
    ring[tref % SFMPV_FRING][1] = (int16_t)cum;
    tc->fields = (int16_t)cum;
    // The newer reference was decoded before this B picture but is shown after it, so extra fields
    // here delay it. Its time record is rebuilt first, since the frame time is computed from it.
    if (ptype == 3 && fc != 0 && w->newer != nullptr) {
        SfdMpvfFrm* ref = w->newer;
        int32_t v = fc + cum;
        ring[(ref->atr.tref & 1023) % SFMPV_FRING][1] = (int16_t)v;
        SfdTcode rtc = ref->time.tcode;
        rtc.fields = (int16_t)v;
        _sfmpvTcTime(hn, &rtc, &ref->time);
        _sfmpvAdvancePrev(hn, &ref->time);
        sfmpv_CalcFrmTime(hn, ref);
    }
}

// Step 12: whether the group time codes can be kept.
static void _sfmpvChkTcSrc(SFD_HANDLE hn, SfdMpvWork* w, const SfdTcode* tc, int64_t rel) {
    if (hn->cond[SFMPV_COND_TC_SRC] != 0)
        return;
    // A usable PTS alone is enough to switch. The switch is sticky: this step does nothing once
    // the condition is nonzero.
    int32_t sw = rel >= 0 || w->atr.ngop == 0 || w->atr.fixed21[3] != 0;
    const SfdTimeRec* prev = &hn->tim.vtime[_TRIX_PREV];
    if (!sw && w->newgop && prev->valid) {
        SfdTcode g = *tc;
        g.add_pictures = 0;
        g.half0 = g.fields = 0;
        // Both times are recomputed from time codes because prev->time is relative to the first
        // record, while the group's code is absolute.
        SfdTcode p = prev->tcode;
        int32_t gt = 0, gu = 1, pt = 0, pu = 1;
        SFTIM_Tc2Time(&g, &gt, &gu);
        SFTIM_Tc2Time(&p, &pt, &pu);
        int64_t lim = (int64_t)hn->cond[SFMPV_COND_TC_JUMP];
        // Cross-multiplying compares different units without division. In unit 30, times 600 and
        // 300 with a limit of 10 give 9000 against 9000, so a jump of exactly the limit switches.
        if (SFD_CmpTime(gt, gu, pt, pu) ||
            ((int64_t)gt * pu - (int64_t)pt * gu) >= lim * gu * pu)
            sw = 1;
    }
    if (sw)
        hn->cond[SFMPV_COND_TC_SRC] = 1;
}

// Step 13: the synthesised time code.
static void _sfmpvSynthTc(SFD_HANDLE hn, SfdMpvWork* w, SfdTcode* tc, int64_t rel) {
    const SfdTimeRec* prev = &hn->tim.vtime[_TRIX_PREV];
    int32_t code = tc->rate_code;
    int32_t rate = code > 0 && code < SFD_PRATE_NUM ? SFTIM_prate[code] : 0;
    if (w->newgop && rel >= 0 && rate > 0) {
        // Counts in half frames and rounds, as PTS values are truncated. A rel of 90090 at 29.97
        // gives 60, so frame 30; with temporal reference 2 the group starts at frame 28.
        // Truncation would give 59 and a stray field.
        int64_t f = UTY_MulDivRound64(rel, 2LL * rate, 90000000LL);
        int64_t n = f / 2 - w->atr.tref;
        if (n < 0)
            n = 0;
        if (n > 0x7FFFFFFF)
            n = 0x7FFFFFFF;
        sfmpv_Frm2Tc((int32_t)n, code, w->atr.drop, tc);
        tc->fields = (int16_t)(f & 1);
    } else if (!prev->valid) {
        tc->drop = 0;
        tc->hours = tc->minutes = tc->seconds = tc->pictures = 0;
    } else if (w->newgop) {
        // With no PTS, the new group continues after the latest shown picture. The leftover field
        // is seeded into the ring, which the field step has already cleared, so that later
        // pictures of the group accumulate from it.
        sfmpv_NextTc(&prev->tcode, tc);
        w->fring[0][1] = tc->fields;
        w->fring[(w->atr.tref & 1023) % SFMPV_FRING][1] = tc->fields;
    } else {
        // Within a group the clock part is the group's start and is shared; the picture's own
        // add_pictures and field count set it apart.
        tc->rate_code = prev->tcode.rate_code;
        tc->drop = prev->tcode.drop;
        tc->hours = prev->tcode.hours;
        tc->minutes = prev->tcode.minutes;
        tc->seconds = prev->tcode.seconds;
        tc->pictures = prev->tcode.pictures;
    }
}

// Step 16: movie information and frame pool at the first accepted sequence header.
static int32_t _sfmpvFirstSeq(SFD_HANDLE hn, SfdMpvWork* w, const char* chunk, int32_t len) {
    int br = 0, bytes = 0, delay = 0, occ = 0;
    if (MPV_GetBitRate(w->mpv, &br) != 0)
        return SFLIB_SetErr(hn, (int32_t)SFMPV_ERR_BITRATE);
    MPV_GetVbvBufSiz(w->mpv, &bytes, &delay, &occ);
    if (hn->cond[SFMPV_COND_PREP_VBV] != 0) {
        int32_t amount = occ == -1 ? bytes : occ;
        int32_t ring = SFBUF_GetRingBufSiz(hn, SFD_BUF_VIDEO);
        // The amount is capped at the ring size, since more than that could never be buffered.
        w->prep_amount = amount < ring ? amount : ring;
    } else {
        w->prep_amount = 0;
    }
    SfdSeekRec* seek = (SfdSeekRec*)hn->seek;
    if (seek != nullptr && !seek->vid.valid) {
        int32_t n = len < SFD_SEEK_SHC_MAX ? len : SFD_SEEK_SHC_MAX;
        memcpy(seek->vid.shc, chunk, n > 0 ? n : 0);
        seek->vid.shc_len = n;
        if (br == 0x3FFFF) {
            seek->vid.rate = 0;
            seek->vid.word = 0;
        } else {
            seek->vid.rate = br * 50;
            seek->vid.word = 1;
        }
        // The first time record is already valid here because the header step fills it before
        // calling this function.
        seek->vid.time = hn->tim.vtime[_TRIX_FIRST];
        seek->vid.valid = 1;
    }
    SfdMvInf* mi = &hn->mvinf;
    mi->width = w->atr.hsize;
    mi->height = w->atr.vsize;
    mi->mb_width = w->atr.mbw;
    mi->mb_height = w->atr.mbh;
    // A nonzero bit rate here is also what keeps the header step from running this again.
    mi->bitrate = br;
    mi->frate_code = w->atr.frate;
    mi->vbv_size = bytes;
    if (SFMPVF_SetupPool(hn, w->atr.hsize, w->atr.vsize, w->refbuf) != 0)
        return SFLIB_SetErr(hn, (int32_t)SFMPV_ERR_PICSIZE);
    return 0;
}

// The return value reports errors only, while *result tells the caller how decoding went; a return
// of 0 can come with a nonzero result, and then the attributes are not taken over.
int32_t sfmpv_DecodePicAtr(SFD_HANDLE hn, const char* chunk, int32_t len, SJ_HANDLE sj,
                           int32_t kind, int32_t* result) {
    SfdMpvWork* w = sfmpv_GetWork(hn);
    SfdMpvfWork* pw = SFMPVF_GetWork(hn);
    pw->usr.collect_len = 0;
    MPV_SetPicUsrBuf(w->mpv, pw->usr.collect, pw->usr.collect != nullptr ? pw->usr.size : 0);
    int32_t in0 = 0, out0 = 0, in1 = 0, out1 = 0;
    SFBUF_GetFlowCnt(sj, &in0, &out0);
    int32_t r = MPV_DecodePicAtrSj(w->mpv, sj);
    SFBUF_GetFlowCnt(sj, &in1, &out1);
    *result = r;
    // Consumption is measured as the difference in the stream's output count around the call, so
    // the totals stay right even when decoding fails.
    int32_t err = sfmpv_ChkDecResult(hn, r, out1 - out0, (int32_t)SFMPV_ERR_HDRDEC);
    if (err != 0)
        return err;
    if (r == -2) {
        return 0;
    }
    if (r != 0)
        return 0;
    if (MPV_GetPicAtr(w->mpv, &w->atr) != 0)
        return SFLIB_SetErr(hn, (int32_t)SFMPV_ERR_PICATR);
    if ((kind & SFMPV_SC_SEQ) && SFMPVF_ChkImageSize(hn, w->atr.hsize, w->atr.vsize) == -1) {
        *result = -2;
        return 0;
    }
    w->torder = 0;
    if (hn->cp.buf_fmt == SFMPVF_BUF_FMT_REF && w->newer != nullptr && w->atr.pictype != 1) {
        int32_t rt = w->newer->atr.tref;
        // Marks pictures out of temporal order. A P picture with reference 3 after a newer 5 is
        // marked; reference 1 after 1022 is a wrap and is not, thanks to the 512 limit. A B
        // picture must come before the newer reference.
        if ((w->atr.pictype == 2 && rt < 512 && w->atr.tref < rt) ||
            (w->atr.pictype == 3 && w->atr.tref >= rt))
            w->torder = 1;
    }
    void* ubuf = nullptr;
    int ulen = 0;
    MPV_GetPicUsr(w->mpv, &ubuf, &ulen);
    pw->usr.collect_len = ulen;
    // Must be settled before the PTS, field and time code steps, which all branch on it.
    w->newgop = w->atr.ngop != w->last_ngop ? 1 : 0;
    w->last_ngop = w->atr.ngop;
    if ((kind & SFMPV_SC_SEQ) && hn->cb.shc_fn != nullptr) {
        int32_t slice = _sfmpvFindSc(chunk, len, 0x01, 0xAF);
        // The callback gets the headers up to and including the four bytes of the first slice
        // start code.
        if (slice >= 0)
            hn->cb.shc_fn(hn->cb.shc_obj, chunk, slice + 4);
    }
    int64_t rel = -1;
    _sfmpvPicPts(hn, w, chunk, len, &rel);
    // PTS tracking has run by now even for pictures that are turned away. While waiting for a
    // sequence (0xC0), a plain picture start (0x04) ends here and leaves the time records
    // untouched.
    if ((kind & w->hdrstat) == 0)
        return 0;
    SfdTcode tc;
    tc.rate_code = w->atr.frate;
    tc.drop = w->atr.drop;
    tc.hours = w->atr.hour;
    tc.minutes = w->atr.minute;
    tc.seconds = w->atr.second;
    tc.pictures = w->atr.picture;
    tc.add_pictures = w->atr.tref;
    tc.half0 = (int8_t)w->atr.fixed21[0];
    tc.fields = 0;
    _sfmpvFieldRing(hn, w, &tc);
    _sfmpvChkTcSrc(hn, w, &tc, rel);
    if (hn->cond[SFMPV_COND_TC_SRC] == 1)
        _sfmpvSynthTc(hn, w, &tc, rel);
    SfdTimRec* tim = &hn->tim;
    if (!tim->vtime[_TRIX_FIRST].valid) {
        SfdTcode f = tc;
        // The first record stands for temporal reference 0 of the group, so a first picture with
        // reference 2 gets a relative time of two frames. It must be stored before the current
        // record, whose time is taken relative to it.
        f.add_pictures = 0;
        int32_t t = 0, u = 1;
        SFTIM_Tc2Time(&f, &t, &u);
        tim->vtime[_TRIX_FIRST] = {1, f, t, u};
    }
    tim->tcode = tc;
    _sfmpvTcTime(hn, &tc, &tim->vtime[_TRIX_CUR]);
    _sfmpvAdvancePrev(hn, &tim->vtime[_TRIX_CUR]);
    if ((kind & SFMPV_SC_SEQ) && hn->mvinf.bitrate == 0)
        return _sfmpvFirstSeq(hn, w, chunk, len);
    return 0;
}

// Sets the start time once; later calls find the record valid and leave it. In the branch below
// the start moves back to the group's picture 0.
void sfmpv_SetStartTtu(SFD_HANDLE hn) {
    SfdTimeRec* st = &hn->tim.vtime[SFTIM_VTIME_START];
    if (st->valid)
        return;
    SfdMpvWork* w = sfmpv_GetWork(hn);
    SfdTcode tc = hn->tim.tcode;
    if (w->refstat == SFMPV_REF_BOTH && hn->cond[SFMPV_COND_DEC_B] != 0)
        tc.add_pictures = 0;
    _sfmpvTcTime(hn, &tc, st);
}

void sfmpv_FixedStartTtu(SFD_HANDLE hn) {
    SfdTimeRec* st = &hn->tim.vtime[SFTIM_VTIME_START];
    // 0x7FFFFFFF marks a start time not yet given, which must not be made valid.
    if (st->time != 0x7FFFFFFF)
        st->valid = 1;
}

void sfmpv_CalcFrmTime(SFD_HANDLE hn, SfdMpvfFrm* frm) {
    const SfdTimRec* tim = &hn->tim;
    const SfdTimeRec* st = &tim->vtime[SFTIM_VTIME_START];
    int32_t u = frm->time.tunit;
    int32_t start = st->time;
    // The start is brought to the frame's unit before subtraction: start 30 in unit 30 becomes 60
    // for a frame in unit 60, so time 90 gives 30 plus concat_time. The latter is added unscaled
    // and has to be in the frame's unit.
    if (st->tunit > 0 && st->tunit != u)
        start = (int32_t)((int64_t)start * u / st->tunit);
    frm->frm_tunit = u;
    frm->rec_time = frm->time.time;
    frm->frm_time = frm->time.time - start + tim->concat_time;
    frm->rec_time_concat = frm->time.time + tim->concat_time;
    // Keeps the latest frame time seen, so a B picture decoded after its reference does not lower
    // it; -5 lets the first frame in unconditionally.
    if (tim->lastdec_count == -5 ||
        !SFD_CmpTime(frm->frm_time, u, tim->lastdec_count, tim->lastdec_ticks)) {
        hn->tim.lastdec_count = frm->frm_time;
        hn->tim.lastdec_ticks = u;
    }
}

void sfmpv_SetFrmTime(SFD_HANDLE hn, SfdMpvfFrm* frm) {
    // The current record is overwritten by the next accepted header, so the frame takes its copy
    // before that.
    frm->time = hn->tim.vtime[_TRIX_CUR];
    sfmpv_CalcFrmTime(hn, frm);
}
