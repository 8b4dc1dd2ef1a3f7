// Header information of a movie in memory and of a playing handle.
#include "middleware/movie/mwsfdhdr.h"

#include <cstring>

#include "middleware/movie/mwsfdsvm.h"
#include "middleware/movie/sfd_cre.h"
#include "middleware/movie/sfd_tim.h"

// Turns SFD header sectors into the caller's records. mwPlyGetHdrInf takes stream kind, picture
// size and rates from the creation analysis, then lets MWSFFRM_AnalyzeSfdHeader fill in the
// header's own words; mwPlyGetHdrAudioDetail probes the same two sectors for the audio table. Both
// probes open a sector through _mwsfhdrOpen and must destroy the object it hands back.
// mwPlyGetPlayingHdrInf parses nothing: it reads the header ring and audio table already kept in
// the handle, so its answer follows the file being played.
enum { MWSFHDR_VSTM = 0xE0, MWSFHDR_ASTM = 0xC0 };

int32_t MWSFHDR_ConvFxType(int32_t fx) {
    switch (fx) {
    case 1:
        return 33;
    case 3:
        return 81;
    case 6:
        return 97;
    default:
        return 17;
    }
}

// Codecs 2 to 5 fall together on 2, so the mapping cannot be undone: 4 gives 2, 7 gives 4 and 8
// gives 5. A value outside 1 to 8, such as 0 or 9, gives 0.
int32_t MWSFHDR_ConvAudioCodec(int32_t codec) {
    if (codec == 1)
        return MWSFD_ACODEC_KDX;
    if (codec >= 2 && codec <= 5)
        return 2;
    if (codec == 6)
        return 3;
    if (codec == 7)
        return 4;
    if (codec == 8)
        return MWSFD_ACODEC_KIX;
    return MWSFD_ACODEC_NONE;
}

// Leaves ent->valid untouched, so a caller that keeps the entry has to set it. The shared v is
// used only after a call has returned 1; otherwise the fallback is stored.
void MWSFHDR_ReadRingEnt(SfhObj* obj, MwsfdHdrRingEnt* ent) {
    int32_t w = 0, h = 0, col = 0, v = 0;
    SFH_AnlyElemPicSz(obj, MWSFHDR_VSTM, &w, &h);
    ent->width = w;
    ent->height = h;
    SFH_AnlyFtrColType(obj, MWSFHDR_VSTM, &col);
    ent->coladj = col == 3 ? 1 : 0;
    ent->hsyuv = col == 9 ? 1 : 0;
    ent->total_frm = SFH_AnlyMaxFrmNum(obj, &v) == 1 ? v : -1;
    ent->fx_type = SFH_AnlyFtrFxType(obj, MWSFHDR_VSTM, &v) == 1 ? MWSFHDR_ConvFxType(v) : 17;
    ent->avbps = SFH_AnlyByteRate(obj, &v) == 1 ? v * 8 : 0;
    ent->max_picsiz = SFH_AnlyMaxPicSiz(obj, &v) == 1 ? v : 0;
}

void MWSFHDR_ReadAudTbl(SfhObj* obj, MwsfdAudTblEnt* tbl) {
    for (int32_t i = 0; i < MWSFD_NAUD_TBL; i++) {
        // Declared inside the loop so that each stream starts from 0 and takes nothing over from
        // the one before. Entry i belongs to stream id 0xC0 + i, so entry 5 is 0xC5.
        int32_t exists = 0, codec = 0, nch = 0, sfreq = 0;
        SFH_IsExistStmId(obj, MWSFHDR_ASTM + i, &exists);
        SFH_AnlyElemCodecAud(obj, MWSFHDR_ASTM + i, &codec);
        SFH_AnlyElemChNum(obj, MWSFHDR_ASTM + i, &nch);
        SFH_AnlyElemSmpHz(obj, MWSFHDR_ASTM + i, &sfreq);
        tbl[i].exists = exists;
        tbl[i].codec = MWSFHDR_ConvAudioCodec(codec);
        tbl[i].nch = nch;
        tbl[i].sfreq = sfreq;
    }
}

// Opens the header in the sector at pos; null when it cannot be opened (after
// reporting with the given text) or it is not a SFD header.
static SfhObj* _mwsfhdrOpen(const uint8_t* d, int32_t size, int32_t pos, SfhObj* obj, const char* err) {
    if (pos + SFH_HDR_SIZE > size)
        return nullptr;
    if (SFH_Create(d + pos, size - pos, obj) == nullptr) {
        MWSFSVM_Error("%s", err);
        return nullptr;
    }
    int32_t valid = 0;
    // The call must succeed and also answer valid. A rejected object is destroyed here, so callers
    // destroy only what they get back non-null.
    if (SFH_IsSfdHeader(obj, &valid) != 1 || valid != 1) {
        SFH_Destroy(obj);
        return nullptr;
    }
    return obj;
}

void MWSFFRM_AnalyzeSfdHeader(const void* data, int32_t size, MwsfdHdrInf* inf) {
    inf->frmnum = -1;
    if (size < SFH_HDR_SIZE || data == nullptr)
        return;
    const uint8_t* d = (const uint8_t*)data;
    // Skips the sector at offset 0 and tries the next two, stopping at the first that holds a
    // header. A buffer of two sectors allows just the first try.
    for (int32_t pos = SFH_HDR_SIZE; pos <= 2 * SFH_HDR_SIZE; pos += SFH_HDR_SIZE) {
        SfhObj obj;
        if (_mwsfhdrOpen(d, size, pos, &obj, "E7060504 SFH_Create return NULL.") == nullptr) {
            // If both tries fail these stay -1 and the other words keep what the caller had put
            // there.
            inf->frmnum = -1;
            inf->fxtype = -1;
            continue;
        }
        MwsfdHdrRingEnt ent;
        MWSFHDR_ReadRingEnt(&obj, &ent);
        inf->frmnum = ent.total_frm;
        inf->fxtype = ent.fx_type;
        inf->avbps = ent.avbps;
        inf->max_picsiz = ent.max_picsiz;
        int32_t v = 0;
        inf->nvstm = SFH_AnlyNumElemVid(&obj, &v) == 1 ? v : -1;
        inf->nastm = SFH_AnlyNumElemAud(&obj, &v) == 1 ? v : -1;
        SFH_Destroy(&obj);
        return;
    }
}

static int32_t _mwsfhdrFps(int32_t rate) {
    static const int32_t rates[] = {23976, 24000, 25000, 29970, 30000, 50000, 59940, 60000};
    for (int32_t r : rates)
        if (r == rate)
            return r;
    return 0;
}

void mwPlyGetHdrInf(const void* data, int32_t size, MwsfdHdrInf* inf) {
    if (data == nullptr || inf == nullptr) {
        MWSFSVM_Error("E204161 mwPlyGetHdrInf(): NULL pointer");
        return;
    }
    // Cleared before the checks below, so every early return from here on leaves valid at 0.
    memset(inf, 0, sizeof(*inf));
    if (size < 1) {
        MWSFSVM_Error("E204162 mwPlyGetHdrInf(): bufsize error");
        return;
    }
    SfdCreInf ci;
    SFD_AnalyCreInf(data, size, &ci);
    if (ci.valid != 1 || ci.playable != 1)
        return;
    // sd decides first: with ad the kind is SFD, without it SFD_NOSOUND. vd alone is MPV; ad
    // without sd is NONE, which makes valid 0 below.
    if (ci.sd != nullptr)
        inf->ftype = ci.ad != nullptr ? MWSFD_FTYPE_SFD : MWSFD_FTYPE_SFD_NOSOUND;
    else if (ci.vd != nullptr && ci.ad == nullptr)
        inf->ftype = MWSFD_FTYPE_MPV;
    else
        inf->ftype = MWSFD_FTYPE_NONE;
    inf->width = ci.width;
    inf->height = ci.height;
    inf->fps = _mwsfhdrFps(ci.pic_rate);
    inf->sfreq = ci.sfreq;
    inf->nch = ci.nch;
    MWSFFRM_AnalyzeSfdHeader(data, size, inf);
    inf->valid = inf->ftype != MWSFD_FTYPE_NONE ? 1 : 0;
}

void mwPlyGetHdrAudioDetail(const void* data, int32_t size, MwsfdHdrAudioDetail* out) {
    if (data == nullptr || out == nullptr) {
        MWSFSVM_Error("E7060501 mwPlyGetHdrAudioDetail(): NULL pointer");
        return;
    }
    memset(out, 0, sizeof(*out));
    if (size < SFH_HDR_SIZE) {
        MWSFSVM_Error("E7060502 mwPlyGetHdrAudioDetail(): bsize is too small.");
        return;
    }
    const uint8_t* d = (const uint8_t*)data;
    for (int32_t pos = SFH_HDR_SIZE; pos <= 2 * SFH_HDR_SIZE; pos += SFH_HDR_SIZE) {
        SfhObj obj;
        if (_mwsfhdrOpen(d, size, pos, &obj, "E7060503 SFH_Create return NULL.") == nullptr)
            continue;
        MWSFHDR_ReadAudTbl(&obj, out->aud);
        out->valid = 1;
        SFH_Destroy(&obj);
        return;
    }
}

void mwPlyGetHdrInfWithKey(const void* data, int32_t size, const char* key, MwsfdHdrInf* inf) {
    (void)key;
    if (size <= 0 || size % 2048 != 0) {
        MWSFSVM_Error("E410251 mwPlyGetHdrInfWithKey: parameter is illigal.");
        if (inf != nullptr)
            memset(inf, 0, sizeof(*inf));
        return;
    }
    mwPlyGetHdrInf(data, size, inf);
}

void mwPlyGetPlayingHdrInf(MWPLY* ply, MwsfdHdrInf* inf) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E602201 mwPlyGetPlayingHdrInf: handle is invalid.");
        return;
    }
    if (inf == nullptr)
        return;
    // Only valid is reset; on a rejected kind the other fields keep the caller's old contents.
    inf->valid = 0;
    const int32_t kind = ply->cprm.stream_kind;
    if (kind != 1 && kind != 3 && kind != 7 && kind != 9)
        return;
    inf->valid = 1;
    inf->ftype = kind;
    // The unsigned cast keeps the index inside the ring even for a negative cur_file.
    const MwsfdHdrRingEnt* e = &ply->hdr[(uint32_t)ply->cur_file % MWSFD_NHDR_RING];
    inf->width = e->width;
    inf->height = e->height;
    inf->frmnum = e->total_frm;
    inf->fxtype = e->fx_type;
    inf->avbps = e->avbps;
    inf->max_picsiz = e->max_picsiz;
    int32_t fps = 0;
    if (ply->sfd != nullptr && SFD_GetFps(ply->sfd, &fps) == 0)
        inf->fps = fps;
    SfdMvInf mv;
    if (ply->sfd != nullptr && SFD_GetMvInf(ply->sfd, &mv) == 0) {
        inf->nvstm = mv.nstm_video;
        inf->nastm = mv.nstm_audio;
    }
    // The first existing stream supplies rate and channels; with none, both fields stay as they
    // were.
    for (int32_t i = 0; i < MWSFD_NAUD_TBL; i++) {
        if (ply->aud[i].exists) {
            inf->sfreq = ply->aud[i].sfreq;
            inf->nch = ply->aud[i].nch;
            break;
        }
    }
}
