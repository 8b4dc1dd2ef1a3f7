// Reader of version 1 SFD headers: little-endian fields, 26 element records of
// 64 bytes at offset 384, and fields gated by the tool version.
#include <cstddef>
#include <cstring>

#include "middleware/movie/sfh_local.h"

// Header layout.
enum {
    // These offsets count from the start of the 2048-byte header. Reads go through obj->hdr plus
    // an offset, so a changed value moves the field for every caller of this reader.
    SFH1_OFS_FNAME = 64,
    SFH1_OFS_TIMSTMP = 76,
    SFH1_OFS_TOOLINF = 96,
    SFH1_OFS_HDRSIZ = 128,
    SFH1_OFS_PACKTYPE = 132,
    SFH1_OFS_PKETSIZLEN = 136,
    SFH1_OFS_PACKSIZ = 140,
    // Four single bytes start here: total, audio, video and private counts, in the order of the
    // SFH_HF_NELEM_ enumerators.
    SFH1_OFS_NELEM = 176,
    SFH1_OFS_BYTERATE = 180,
    SFH1_OFS_MAXPLYLEN_AUD = 184,
    SFH1_OFS_MAXPLYLEN_VID = 188,
    SFH1_OFS_MAXFRMNUM = 192,
    SFH1_OFS_MAXPICSIZ = 196,
    SFH1_OFS_AVRPICSIZ = 200,
    SFH1_OFS_COMMENT = 224,
    SFH1_OFS_ELEM = 384,
    SFH1_ELEM_NUM = 26,
    SFH1_ELEM_SIZE = 64
};
static_assert(SFH1_OFS_ELEM + SFH1_ELEM_NUM * SFH1_ELEM_SIZE == SFH_HDR_SIZE, "version 1 ends at byte 2048");

// Element record layout.
enum {
    SFH1_E_FNAME = 0,
    SFH1_E_TIMSTMP = 12,
    SFH1_E_STMID = 24,
    SFH1_E_CODEC = 25,
    // Audio and video records give different meanings to bytes 26 to 31, which is why some offsets
    // appear twice. Nothing in the record lookup tells the two layouts apart; the field asked for
    // decides how the bytes are read.
    SFH1_E_LAYER = 26,     // audio
    SFH1_E_BITRATE = 26,   // video, LE 2
    SFH1_E_CHNUM = 27,     // audio
    SFH1_E_SMPHZ = 28,     // audio, LE 4
    SFH1_E_PICSZ = 28,     // video, BE 3
    SFH1_E_PICRATE = 31,   // video
    SFH1_E_EFFFTR = 32,
    SFH1_E_COLTYPE = 33,
    SFH1_E_PICTYPE = 34,
    SFH1_E_FLAGS = 35,
    SFH1_E_EXPAND = 36,
    SFH1_E_GOPN = 37,
    SFH1_E_GOPM = 38,
    SFH1_E_FXTYPE = 39
};

// All members are bytes or byte arrays, so the struct has no padding and can be laid over the
// header at any address. Wider numbers are assembled by the byte readers and do not depend on the
// byte order of the machine.
struct Sfh1Elem {
    uint8_t fname[12];
    uint8_t timstmp[12];
    uint8_t stmid;
    uint8_t codec;
    uint8_t layer_or_bitrate[2];
    // An audio sample rate takes four bytes and so also covers picrate; a picture size takes just
    // these three.
    uint8_t smphz_or_picsz[3];
    uint8_t picrate;
    uint8_t effftr;
    uint8_t coltype;
    uint8_t pictype;
    uint8_t flags;
    uint8_t expand;
    uint8_t gopn;
    uint8_t gopm;
    uint8_t fxtype;
    uint8_t reserved[24];
};
static_assert(sizeof(Sfh1Elem) == SFH1_ELEM_SIZE, "version 1 element record is 64 bytes");
static_assert(offsetof(Sfh1Elem, stmid) == SFH1_E_STMID && offsetof(Sfh1Elem, fxtype) == SFH1_E_FXTYPE,
              "version 1 element record layout");

// Tool versions are major x 100 + minor, so 110 stands for 1.10. Version 107 is accepted for
// element records as a single exception below that limit.
enum { SFH1_TOOLVER_BYTERATE = 110, SFH1_TOOLVER_ELEM = 110, SFH1_TOOLVER_ELEM_OLD = 107,
       SFH1_TOOLVER_FXTYPE = 210, SFH1_TOOLVER_PICSIZ = 225 };

// Frames per 1000 seconds by picture-rate code.
static const int32_t sfh1_prate[9] = {0, 23976, 24000, 25000, 29970, 30000, 50000, 59940, 60000};

// The cast keeps the bit pattern: a four-byte field with its top bit set comes out negative, for
// example 0xFFFFFFFF as -1.
static int32_t _sfh1Le(const SfhObj* obj, int32_t ofs, int32_t n) {
    return (int32_t)SFHLOCAL_GetNbyteL(obj->hdr + ofs, n);
}

// Only the two version fields write *b. A field that the tool version does not cover returns 0
// before *a is touched, so the caller's cleared value stays.
int32_t SFH1_AnlyHdr(const SfhObj* obj, int32_t field, int32_t* a, int32_t* b) {
    const int32_t tv = obj->toolver;
    switch (field) {
    // The packed version is split again: 225 gives 2 and 25.
    case SFH_HF_TOOLVER:
        *a = tv / 100;
        *b = tv % 100;
        return 1;
    case SFH_HF_SFHVER:
        *a = 1;
        *b = 0;
        return 1;
    case SFH_HF_HDRSIZ:
        *a = _sfh1Le(obj, SFH1_OFS_HDRSIZ, 4);
        return 1;
    case SFH_HF_PACKTYPE:
        *a = obj->hdr[SFH1_OFS_PACKTYPE];
        return 1;
    case SFH_HF_PKETSIZLEN:
        *a = _sfh1Le(obj, SFH1_OFS_PKETSIZLEN, 2);
        return 1;
    case SFH_HF_PACKSIZ:
        *a = _sfh1Le(obj, SFH1_OFS_PACKSIZ, 4);
        return 1;
    // The field number doubles as an index, so these four enumerators must stay consecutive and in
    // this order: SFH_HF_NELEM_VID is 2 past the total and reads byte 178.
    case SFH_HF_NELEM_TOT:
    case SFH_HF_NELEM_AUD:
    case SFH_HF_NELEM_VID:
    case SFH_HF_NELEM_PRV:
        *a = obj->hdr[SFH1_OFS_NELEM + (field - SFH_HF_NELEM_TOT)];
        return 1;
    case SFH_HF_BYTERATE:
        if (tv < SFH1_TOOLVER_BYTERATE)
            return 0;
        *a = _sfh1Le(obj, SFH1_OFS_BYTERATE, 4);
        return 1;
    case SFH_HF_MAXPLYLEN_AUD:
        *a = _sfh1Le(obj, SFH1_OFS_MAXPLYLEN_AUD, 4);
        return 1;
    case SFH_HF_MAXPLYLEN_VID:
        *a = _sfh1Le(obj, SFH1_OFS_MAXPLYLEN_VID, 4);
        return 1;
    case SFH_HF_MAXFRMNUM:
        *a = _sfh1Le(obj, SFH1_OFS_MAXFRMNUM, 4);
        return 1;
    case SFH_HF_MAXPICSIZ:
    case SFH_HF_AVRPICSIZ:
        if (tv < SFH1_TOOLVER_PICSIZ)
            return 0;
        *a = _sfh1Le(obj, field == SFH_HF_MAXPICSIZ ? SFH1_OFS_MAXPICSIZ : SFH1_OFS_AVRPICSIZ, 4);
        return 1;
    default:
        return 0;  // module version, difference time: not in version 1
    }
}

// Texts are copied at fixed length. The 32-byte and 64-byte ones get no terminator here, so they
// end in a zero only if the header holds one.
int32_t SFH1_AnlyHdrText(const SfhObj* obj, int32_t field, char* buf) {
    switch (field) {
    case SFH_TF_TOOLINF:
        memcpy(buf, obj->hdr + SFH1_OFS_TOOLINF, 32);
        return 1;
    case SFH_TF_COMMENT:
        memcpy(buf, obj->hdr + SFH1_OFS_COMMENT, 64);
        return 1;
    case SFH_TF_FNAME:
    case SFH_TF_TIMSTMP:
        memcpy(buf, obj->hdr + (field == SFH_TF_FNAME ? SFH1_OFS_FNAME : SFH1_OFS_TIMSTMP), 12);
        // The 12 stored bytes are followed by four zeros, so buf must hold 16 bytes and the text
        // is terminated even when all 12 are used.
        memset(buf + 12, 0, 4);
        return 1;
    default:
        return 0;
    }
}

// Returns the first of the 26 records whose stream id matches, so a repeated id hides the later
// ones. stmid is a byte, so an id outside 0 to 255 finds nothing.
static const Sfh1Elem* _sfh1Search(const SfhObj* obj, int32_t id) {
    for (int32_t i = 0; i < SFH1_ELEM_NUM; i++) {
        const Sfh1Elem* e = (const Sfh1Elem*)(obj->hdr + SFH1_OFS_ELEM + i * SFH1_ELEM_SIZE);
        if (e->stmid == id)
            return e;
    }
    return nullptr;
}

// Element records other than the existence test are read only from tool
// versions that wrote them completely.
static const Sfh1Elem* _sfh1Find(const SfhObj* obj, int32_t id) {
    // Any state other than 2 hides the records from everything but the existence test, which calls
    // _sfh1Search directly.
    if (obj->stat != 2)
        return nullptr;
    if (obj->toolver < SFH1_TOOLVER_ELEM && obj->toolver != SFH1_TOOLVER_ELEM_OLD)
        return nullptr;
    return _sfh1Search(obj, id);
}

// Translates the raw codec byte to the code handed to callers; 0 stands for a raw value outside
// the list. SFH_EF_LAYER also relies on this mapping.
static int32_t _sfh1AudioCode(uint8_t raw) {
    switch (raw) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 6;
    case 3: return 7;
    case 4: return 8;
    default: return 0;
    }
}

static int32_t _sfh1VideoCode(uint8_t raw) {
    switch (raw) {
    case 0: return 1;
    // Two raw values share one answer, so callers cannot tell them apart.
    case 1:
    case 2: return 3;
    case 3: return 4;
    case 4: return 5;
    case 5: return 6;
    default: return 0;
    }
}

int32_t SFH1_AnlyElem(const SfhObj* obj, int32_t id, int32_t field, int32_t* a, int32_t* b) {
    // Existence is answered before _sfh1Find, so it works for any tool version and state, and a
    // missing stream is a valid answer of 0 with return value 1.
    if (field == SFH_EF_EXIST) {
        *a = _sfh1Search(obj, id) != nullptr ? 1 : 0;
        return 1;
    }
    const Sfh1Elem* e = _sfh1Find(obj, id);
    if (e == nullptr)
        return 0;
    const uint8_t* r = (const uint8_t*)e;
    switch (field) {
    case SFH_EF_EFFFTR:
        // _sfh1Find lets version 107 through, so the version is tested again here to exclude it.
        // The id range covers the MPEG audio and video stream ids.
        if (obj->toolver < SFH1_TOOLVER_ELEM || id < 0xC0 || id > 0xEF)
            return 0;
        *a = e->effftr == 1 ? 1 : 0;
        return 1;
    case SFH_EF_CODEC_AUD:
        *a = _sfh1AudioCode(e->codec);
        return 1;
    case SFH_EF_LAYER:
        // A layer is reported only for audio code 2, which is raw codec byte 1.
        if (_sfh1AudioCode(e->codec) != 2)
            return 0;
        *a = r[SFH1_E_LAYER];
        return 1;
    case SFH_EF_CHNUM:
        *a = r[SFH1_E_CHNUM];
        return 1;
    case SFH_EF_SMPHZ:
        *a = (int32_t)SFHLOCAL_GetNbyteL(r + SFH1_E_SMPHZ, 4);
        return 1;
    case SFH_EF_CODEC_VID:
        *a = _sfh1VideoCode(e->codec);
        return 1;
    case SFH_EF_BITRATE: {
        // 0xFFFF is turned into 0 instead of being passed on as 65535.
        uint32_t v = SFHLOCAL_GetNbyteL(r + SFH1_E_BITRATE, 2);
        *a = v == 0xFFFF ? 0 : (int32_t)v;
        return 1;
    }
    case SFH_EF_PICSZ: {
        // Two 12-bit numbers are packed into 24 bits, width first: bytes 28 01 E0 give 0x280 = 640
        // and 0x1E0 = 480.
        uint32_t v = SFHLOCAL_GetNbyteB(r + SFH1_E_PICSZ, 3);
        *a = (int32_t)(v >> 12);
        *b = (int32_t)(v & 0xFFF);
        return 1;
    }
    // The stored code indexes the rate table: 4 gives 29970, meaning 29.97 frames per second. The
    // bound keeps codes of 9 and above from reading past the table; they answer 0.
    case SFH_EF_PICRATE:
        *a = e->picrate < 9 ? sfh1_prate[e->picrate] : 0;
        return 1;
    case SFH_EF_COLTYPE:
        *a = e->coltype;
        return 1;
    case SFH_EF_PICTYPE:
        *a = e->pictype;
        return 1;
    case SFH_EF_EXPAND:
        *a = e->expand;
        return 1;
    case SFH_EF_FIXFLG:
        *a = e->flags & 1;
        return 1;
    // This flag is bit 4 of the same byte whose bit 0 answers SFH_EF_FIXFLG, so a byte of 0x11
    // sets both.
    case SFH_EF_SHCFIXFLG:
        *a = (e->flags >> 4) & 1;
        return 1;
    case SFH_EF_GOPN:
        *a = SFHLOCAL_GopValue(e->gopn);
        return 1;
    case SFH_EF_GOPM:
        *a = SFHLOCAL_GopValue(e->gopm);
        return 1;
    case SFH_EF_FXTYPE:
        if (obj->toolver < SFH1_TOOLVER_FXTYPE)
            return 0;
        *a = e->fxtype;
        return 1;
    default:
        return 0;  // sample count, audio bit rate, maximum bit rate, picture count
    }
}

// Any field other than SFH_ET_FNAME selects the time stamp. As in the header texts, buf receives
// 16 bytes, the last four zero; on failure it is left untouched.
int32_t SFH1_AnlyElemText(const SfhObj* obj, int32_t id, int32_t field, char* buf) {
    const Sfh1Elem* e = _sfh1Find(obj, id);
    if (e == nullptr)
        return 0;
    memcpy(buf, field == SFH_ET_FNAME ? e->fname : e->timstmp, 12);
    memset(buf + 12, 0, 4);
    return 1;
}
