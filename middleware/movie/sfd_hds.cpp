// SFD header handling: the header record of a handle and its analysis.
#include "middleware/movie/sfd_hds.h"

#include <cstring>

#include "middleware/movie/sfd_see.h"
#include "middleware/movie/sfh.h"

// Finds the SFD header that arrives in a private stream 2 packet and turns it into the handle's
// header record through the SFH analyser. SFHDS_SetHdr is the way in from the demultiplexer: it
// checks the bytes, shows them to the caller's callback and, while no header has been processed
// yet, copies and analyses them. The result is also kept in the seek record, from which
// SFHDS_ReprocessHdr rebuilds the handle's record later. The getters look at the processed flag
// first, since the other fields mean nothing before that.
enum { SFHDS_AUD_FIRST = 0xC0, SFHDS_AUD_LAST = 0xDF, SFHDS_VID_FIRST = 0xE0, SFHDS_VID_LAST = 0xEF };

void SFHDS_Init(void) {
    SFH_Init();
}

void SFHDS_Finish(void) {
    SFH_Finish();
}

void SFHDS_InitFhd(SfdFhd* fhd) {
    fhd->processed = 0;
    fhd->hdr_len = 0;
}

void SFHDS_FinishFhd(SfdFhd* fhd) {
    SFHDS_InitFhd(fhd);
}

int32_t SFHDS_IsSfdHeader(const void* data, int32_t len) {
    SfhObj obj;
    if (SFH_Create(data, len, &obj) == nullptr)
        return 0;
    int32_t valid = 0;
    SFH_IsSfdHeader(&obj, &valid);
    SFH_Destroy(&obj);
    return valid;
}

// The value of an analyser call, or -1 when it fails.
static int32_t _sfhdsOr(int32_t ok, int32_t v) {
    return ok ? v : -1;
}

// Ids are tried in ascending order, so the lowest existing one wins. Zero can stand for "none"
// because the searched ranges start at 0xC0 and 0xE0.
static int32_t _sfhdsFirstId(SfhObj* o, int32_t first, int32_t last) {
    for (int32_t id = first; id <= last; id++) {
        int32_t exist = 0;
        if (SFH_IsExistStmId(o, id, &exist) && exist)
            return id;
    }
    return 0;
}

static int32_t _sfhdsStmInUse(SfhObj* o, int32_t id) {
    int32_t exist = 0;
    return SFH_IsExistStmId(o, id, &exist) && exist ? id : 0;
}

// A value the analyser cannot deliver becomes -1, so one missing field does not fail the whole
// record. The processed flag is set at the very end and cleared when no analyser object can be
// made.
int32_t SFHDS_ProcessHdr(SfdFhd* f) {
    SfhObj obj;
    SfhObj* o = SFH_Create(f->hdr, f->hdr_len, &obj);
    if (o == nullptr) {
        f->processed = 0;
        return (int32_t)SFD_ERR_SFH;
    }
    int32_t valid = 0;
    SFH_IsSfdHeader(o, &valid);
    int32_t v, w;
    int32_t ok = SFH_AnlyHdrToolVer(o, &v, &w);
    f->ver_major = _sfhdsOr(ok, v);
    f->ver_minor = _sfhdsOr(ok, w);
    // Version 1.09 gives 109 and negates the rate, 1.10 gives 110 and keeps it. An unreadable
    // version gives -1 * 100 - 1 = -101, so its rate is negated too.
    ok = SFH_AnlyByteRate(o, &v);
    // Muxers up to 1.09 wrote no usable rate: it is kept, negated.
    f->byte_rate = !ok ? -1 : f->ver_major * 100 + f->ver_minor <= 109 ? -v : v;
    f->hdr_size = SFH_AnlyHdrSiz(o, &v) ? v : -1;
    f->pack_type = SFH_AnlyPackType(o, &v) ? v : -1;
    // Unlike its neighbours this field falls back to 2, also when the analyser reports 0.
    f->pketlen_size = SFH_AnlyPketSizLen(o, &v) && v != 0 ? v : 2;
    f->pack_size = SFH_AnlyPackSiz(o, &v) ? v : -1;
    f->nelem_tot = SFH_AnlyNumElemTot(o, &v) ? v : -1;
    f->nelem_aud = SFH_AnlyNumElemAud(o, &v) ? v : -1;
    f->nelem_vid = SFH_AnlyNumElemVid(o, &v) ? v : -1;
    f->nelem_prv = SFH_AnlyNumElemPrv(o, &v) ? v : -1;
    f->maxlen_aud = SFH_AnlyMaxPlyLenAud(o, &v) ? v : -1;
    f->maxlen_vid = SFH_AnlyMaxPlyLenVid(o, &v) ? v : -1;
    f->max_frm = SFH_AnlyMaxFrmNum(o, &v) ? v : -1;
    f->stm_bd = _sfhdsStmInUse(o, 0xBD);
    f->stm_bf = _sfhdsStmInUse(o, 0xBF);
    f->aud_stmid = _sfhdsFirstId(o, SFHDS_AUD_FIRST, SFHDS_AUD_LAST);
    f->vid_stmid = _sfhdsFirstId(o, SFHDS_VID_FIRST, SFHDS_VID_LAST);
    // Preset here because the queries below are skipped when the file has no audio stream.
    f->aud_codec = f->aud_layer = f->aud_nch = f->aud_sfreq = -1;
    if (f->aud_stmid != 0) {
        f->aud_codec = SFH_AnlyElemCodecAud(o, f->aud_stmid, &v) ? v : -1;
        f->aud_layer = SFH_AnlyElemLayer(o, f->aud_stmid, &v) ? v : -1;
        f->aud_nch = SFH_AnlyElemChNum(o, f->aud_stmid, &v) ? v : -1;
        f->aud_sfreq = SFH_AnlyElemSmpHz(o, f->aud_stmid, &v) ? v : -1;
    }
    const int32_t vid = f->vid_stmid;
    f->vid_codec = SFH_AnlyElemCodecVid(o, vid, &v) ? v : -1;
    f->vid_bitrate = SFH_AnlyElemBitRate(o, vid, &v) ? v : -1;
    ok = SFH_AnlyElemPicSz(o, vid, &v, &w);
    f->width = _sfhdsOr(ok, v);
    f->height = _sfhdsOr(ok, w);
    f->pic_rate = SFH_AnlyElemPicRate(o, vid, &v) ? v : -1;
    f->ftr_valid = SFH_IsEffFtrInf(o, vid, &v) ? v : -1;
    // The two arrays are paired by index, so an entry added to one needs its partner at the same
    // place in the other and a new loop bound.
    int32_t* ftr[] = {&f->col_type, &f->pic_type, &f->fix_flg, &f->shc_fix_flg, &f->expand, &f->gop_n, &f->gop_m};
    int32_t (*fn[])(SfhObj*, int32_t, int32_t*) = {SFH_AnlyFtrColType, SFH_AnlyFtrPicType, SFH_AnlyFtrFixFlg,
                                                   SFH_AnlyFtrShcFixFlg, SFH_AnlyFtrExpand, SFH_AnlyFtrGopN,
                                                   SFH_AnlyFtrGopM};
    for (int i = 0; i < 7; i++)
        *ftr[i] = f->ftr_valid == 1 && fn[i](o, vid, &v) ? v : -1;
    SFH_Destroy(o);
    f->processed = 1;
    return 0;
}

// A file concatenation has happened once the video unit met a boundary.
static int32_t _sfhdsConcatenated(SFD_HANDLE hn) {
    return hn->tim.concat_cnt > 0;
}

static void _sfhdsTakeCounts(SFD_HANDLE hn) {
    hn->mvinf.nstm_audio = hn->fhd.nelem_aud;
    hn->mvinf.nstm_video = hn->fhd.nelem_vid;
    hn->mvinf.nstm_private = hn->fhd.nelem_prv;
}

int32_t SFHDS_SetHdr(SFD_HANDLE hn, int32_t kind, const char* payload, int32_t len, int32_t* done) {
    if (done != nullptr)
        *done = 0;
    if (kind != 2 || payload == nullptr || len <= 0)
        return 0;
    static const uint8_t pket2[4] = {0x00, 0x00, 0x01, 0xBF};
    const char* pket;
    if (memcmp(payload - 6, pket2, 4) == 0)
        pket = payload - 6;
    else if (memcmp(payload - 8, pket2, 4) == 0)
        pket = payload - 8;
    else
        return 0;
    // The pack header takes the 12 bytes before the packet. With the packet 6 bytes before the
    // payload, 2030 payload bytes give 2030 + 18 = 2048 header bytes.
    const char* hdr = pket - 12;
    int32_t hlen = len + (int32_t)(payload - hdr);
    if (!SFHDS_IsSfdHeader(hdr, hlen))
        return 0;
    // Called before the processed test, so repeated headers reach the callback as well.
    if (hn->cb.sfdhdr_fn != nullptr)
        hn->cb.sfdhdr_fn(hn->cb.sfdhdr_obj, hdr, hlen);
    if (hn->fhd.processed)
        return 1;
    SfdFhd* f = &hn->fhd;
    f->hdr_len = hlen < SFD_FHD_HDR_MAX ? hlen : SFD_FHD_HDR_MAX;
    memcpy(f->hdr, hdr, f->hdr_len);
    int32_t ret = SFHDS_ProcessHdr(f);
    if (ret != 0) {
        SFLIB_SetErr(hn, ret);
        return 1;
    }
    _sfhdsTakeCounts(hn);
    // After a concatenation the header belongs to a later file and must not replace the one saved
    // for seeking.
    SfdSeekRec* seek = (SfdSeekRec*)hn->seek;
    if (seek != nullptr && !_sfhdsConcatenated(hn))
        seek->fhd = *f;
    if (done != nullptr)
        *done = 1;
    return 1;
}

int32_t SFHDS_ReprocessHdr(SFD_HANDLE hn) {
    SfdSeekRec* seek = (SfdSeekRec*)hn->seek;
    if (seek == nullptr || _sfhdsConcatenated(hn) || !seek->fhd.processed)
        return 0;
    hn->fhd = seek->fhd;
    // An out-of-range length is cut to 0 so that the analysis cannot run past the stored bytes.
    if (hn->fhd.hdr_len < 0 || hn->fhd.hdr_len > SFD_FHD_HDR_MAX)
        hn->fhd.hdr_len = 0;
    int32_t ret = SFHDS_ProcessHdr(&hn->fhd);
    if (ret != 0)
        return SFLIB_SetErr(hn, ret);
    _sfhdsTakeCounts(hn);
    return 0;
}

int32_t SFHDS_GetPketLenField(void) {
    return 2;
}

int32_t SFHDS_GetMuxVerNum(SFD_HANDLE hn) {
    return hn->fhd.processed ? hn->fhd.ver_major * 100 + hn->fhd.ver_minor : 0;
}

int32_t SFHDS_GetColType(SFD_HANDLE hn) {
    return hn->fhd.processed && hn->fhd.ftr_valid == 1 ? hn->fhd.col_type : -1;
}
