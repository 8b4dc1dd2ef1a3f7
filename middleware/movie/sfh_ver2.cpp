// Reader of version 2 SFD headers: big-endian fields, 32 audio records of 16
// bytes, 16 video records of 64 bytes and two private records of 32 bytes.
#include <cstddef>
#include <cstring>

#include "middleware/movie/sfh_local.h"

// Answers header and stream queries straight from the 2048 raw header bytes, without keeping any
// state of its own. Header queries read fixed offsets, while stream queries first locate a record
// by its id in the audio, video and private tables. The record's length is then checked against
// the byte span of the field before anything is read from it. Codec bytes are decoded in one of
// two ways, depending on the header version in the SfhObj. Outputs are written only when the
// answer is 1, apart from the existence test, which answers 1 even for a missing stream.
enum {
    SFH2_OFS_PACKSIZ = 18,
    SFH2_OFS_VER = 56,
    SFH2_OFS_TOOLINF = 64,
    SFH2_OFS_COMMENT = 128,
    // As in version 1, four count bytes follow each other here: total, audio, video, private.
    SFH2_OFS_NELEM = 192,
    SFH2_OFS_BYTERATE = 196,
    SFH2_OFS_MAXPLYLEN_AUD = 200,
    SFH2_OFS_MAXPLYLEN_VID = 204,
    SFH2_OFS_MAXFRMNUM = 208,
    SFH2_OFS_MAXPICSIZ = 212,
    SFH2_OFS_AVRPICSIZ = 216,
    SFH2_OFS_DIFFTIME = 220,
    SFH2_OFS_AUD = 448,
    SFH2_AUD_NUM = 32,
    SFH2_AUD_SIZE = 16,
    SFH2_OFS_VID = 960,
    SFH2_VID_NUM = 16,
    SFH2_VID_SIZE = 64,
    SFH2_OFS_PRV = 1984,
    SFH2_PRV_NUM = 2,
    SFH2_PRV_SIZE = 32
};
static_assert(SFH2_OFS_AUD + SFH2_AUD_NUM * SFH2_AUD_SIZE == SFH2_OFS_VID, "audio records end at the video records");
static_assert(SFH2_OFS_VID + SFH2_VID_NUM * SFH2_VID_SIZE == SFH2_OFS_PRV, "video records end at the private records");
static_assert(SFH2_OFS_PRV + SFH2_PRV_NUM * SFH2_PRV_SIZE == SFH_HDR_SIZE, "version 2 ends at byte 2048");

// Made of bytes only, so it has no padding. The struct documents and checks the layout; the code
// below reads records through byte offsets, which must be kept in step with it.
struct Sfh2Aud {
    uint8_t stmid;
    uint8_t codec;
    uint8_t ch_smphz[3];  // channels in bits 23-20, rate in bits 19-0
    uint8_t smplnum_hi;
    uint8_t smplnum_lo[4];
    uint8_t bitrate[4];
    uint8_t reserved[2];
};
static_assert(sizeof(Sfh2Aud) == SFH2_AUD_SIZE, "version 2 audio record is 16 bytes");

// Bytes 32 to 39 hold the same fields at the same offsets as a version 1 element record. The lower
// part differs: width and height have 16 bits each, and there is a picture count and a maximum bit
// rate.
struct Sfh2Vid {
    uint8_t stmid;
    uint8_t codec;
    uint8_t width[2];
    uint8_t height[2];
    uint8_t picnum[4];
    uint8_t picrate[2];
    uint8_t avrbitrate[4];
    uint8_t maxbitrate[4];
    uint8_t reserved0[12];
    uint8_t effftr;
    uint8_t coltype;
    uint8_t pictype;
    uint8_t flags;
    uint8_t expand;
    uint8_t gopn;
    uint8_t gopm;
    uint8_t fxtype;
    uint8_t reserved1[24];
};
static_assert(sizeof(Sfh2Vid) == SFH2_VID_SIZE, "version 2 video record is 64 bytes");
static_assert(offsetof(Sfh2Vid, effftr) == 32 && offsetof(Sfh2Vid, fxtype) == 39, "version 2 video record layout");

// Headers with exactly this version keep the codec in the upper four bits of the codec byte and
// the audio layer in the lower four. Other versions use the whole byte as one code.
enum { SFH2_HDRVER_NIBBLE = 200 };

// Four-byte values with the top bit set become negative; shorter ones always stay positive or
// zero.
static int32_t _sfh2Be(const uint8_t* p, int32_t n) {
    return (int32_t)SFHLOCAL_GetNbyteB(p, n);
}

int32_t SFH2_AnlyHdr(const SfhObj* obj, int32_t field, int32_t* a, int32_t* b) {
    const uint8_t* h = obj->hdr;
    switch (field) {
    case SFH_HF_TOOLVER:
        *a = obj->toolver / 100;
        *b = obj->toolver % 100;
        return 1;
    case SFH_HF_SFHVER:
        *a = h[SFH2_OFS_VER];
        *b = h[SFH2_OFS_VER + 1];
        return 1;
    case SFH_HF_MODULEVER:
        *a = h[SFH2_OFS_VER + 2];
        *b = h[SFH2_OFS_VER + 3];
        return 1;
    // One 16-bit field answers both questions, so header size and pack size are always equal in
    // this version.
    case SFH_HF_HDRSIZ:
    case SFH_HF_PACKSIZ:
        *a = _sfh2Be(h + SFH2_OFS_PACKSIZ, 2);
        return 1;
    // Pack type and the packet size length are not read from the header; version 2 answers the
    // constants 0 and 2.
    case SFH_HF_PACKTYPE:
        *a = 0;
        return 1;
    case SFH_HF_PKETSIZLEN:
        *a = 2;
        return 1;
    // The enumerators must stay consecutive: SFH_HF_NELEM_PRV is 3 past the total and reads byte
    // 195.
    case SFH_HF_NELEM_TOT:
    case SFH_HF_NELEM_AUD:
    case SFH_HF_NELEM_VID:
    case SFH_HF_NELEM_PRV:
        *a = h[SFH2_OFS_NELEM + (field - SFH_HF_NELEM_TOT)];
        return 1;
    case SFH_HF_BYTERATE:
        *a = _sfh2Be(h + SFH2_OFS_BYTERATE, 4);
        return 1;
    case SFH_HF_MAXPLYLEN_AUD:
        *a = _sfh2Be(h + SFH2_OFS_MAXPLYLEN_AUD, 4);
        return 1;
    case SFH_HF_MAXPLYLEN_VID:
        *a = _sfh2Be(h + SFH2_OFS_MAXPLYLEN_VID, 4);
        return 1;
    case SFH_HF_MAXFRMNUM:
        *a = _sfh2Be(h + SFH2_OFS_MAXFRMNUM, 4);
        return 1;
    case SFH_HF_MAXPICSIZ:
        *a = _sfh2Be(h + SFH2_OFS_MAXPICSIZ, 4);
        return 1;
    case SFH_HF_AVRPICSIZ:
        *a = _sfh2Be(h + SFH2_OFS_AVRPICSIZ, 4);
        return 1;
    case SFH_HF_DIFFTIME:
        *a = _sfh2Be(h + SFH2_OFS_DIFFTIME, 4);
        return 1;
    default:
        return 0;
    }
}

// Both texts copy 64 bytes, twice the length of the version 1 tool text, and add no terminator.
// buf must have room for all 64.
int32_t SFH2_AnlyHdrText(const SfhObj* obj, int32_t field, char* buf) {
    switch (field) {
    case SFH_TF_TOOLINF:
        memcpy(buf, obj->hdr + SFH2_OFS_TOOLINF, 64);
        return 1;
    case SFH_TF_COMMENT:
        memcpy(buf, obj->hdr + SFH2_OFS_COMMENT, 64);
        return 1;
    default:
        return 0;  // no file name or time stamp in version 2
    }
}

// The first record with the id: audio, then video, then private records.
// *size gets the length of the record kind, which bounds every field read.
static const uint8_t* _sfh2Find(const SfhObj* obj, int32_t id, int32_t* size) {
    static const struct {
        int32_t ofs, num, size;
    } kinds[3] = {{SFH2_OFS_AUD, SFH2_AUD_NUM, SFH2_AUD_SIZE},
                  {SFH2_OFS_VID, SFH2_VID_NUM, SFH2_VID_SIZE},
                  {SFH2_OFS_PRV, SFH2_PRV_NUM, SFH2_PRV_SIZE}};
    for (const auto& k : kinds) {
        for (int32_t i = 0; i < k.num; i++) {
            const uint8_t* r = obj->hdr + k.ofs + i * k.size;
            // Each record kind starts with its stream id, so one comparison serves all three
            // tables. An id outside 0 to 255 never matches.
            if (r[0] == id) {
                *size = k.size;
                return r;
            }
        }
    }
    return nullptr;
}

// Both branches yield the same set of codes. With the nibble form, raw 0x43 has upper half 4 and
// gives code 3; in the other form 0x24 gives code 3. An unlisted value gives 0.
static int32_t _sfh2AudioCode(const SfhObj* obj, uint8_t raw) {
    if (obj->hdrver == SFH2_HDRVER_NIBBLE) {
        switch (raw >> 4) {
        case 1: return 1;
        case 4: return 3;
        case 5: return 4;
        case 6: return 5;
        case 7: return 6;
        case 2: return 7;
        case 3: return 8;
        default: return 0;
        }
    }
    switch (raw) {
    case 0x21: return 1;
    case 0x24: return 3;
    case 0x25: return 4;
    case 0x26: return 5;
    case 0x27: return 6;
    case 0x22: return 7;
    case 0x23: return 8;
    default: return 0;
    }
}

// Works like the audio mapping: 0x2 in the upper half, or the full byte 0x42, gives 3.
static int32_t _sfh2VideoCode(const SfhObj* obj, uint8_t raw) {
    if (obj->hdrver == SFH2_HDRVER_NIBBLE) {
        switch (raw >> 4) {
        case 1: return 1;
        case 2: return 3;
        case 3: return 4;
        case 7: return 5;
        case 8: return 6;
        default: return 0;
        }
    }
    switch (raw) {
    case 0x41: return 1;
    case 0x42: return 3;
    case 0x43: return 4;
    case 0x47: return 5;
    case 0x48: return 6;
    default: return 0;
    }
}

// Bytes [first, first + n) of the stream fields, by field.
struct Sfh2Span {
    int32_t first;
    int32_t n;
};

// Must agree with the offsets used in SFH2_AnlyElem, because the bounds check trusts this table. A
// new stream field needs an entry here too, or it is refused.
static Sfh2Span _sfh2Span(int32_t field) {
    switch (field) {
    case SFH_EF_CODEC_AUD:
    case SFH_EF_LAYER:
    case SFH_EF_CODEC_VID: return {1, 1};
    case SFH_EF_CHNUM:
    case SFH_EF_SMPHZ: return {2, 3};
    // One high byte at 5 and four low bytes at 6 to 9 are checked as one span.
    case SFH_EF_SMPLNUM: return {5, 5};
    case SFH_EF_BITRATE_AUD: return {10, 4};
    case SFH_EF_PICSZ: return {2, 4};
    case SFH_EF_PICNUM: return {6, 4};
    case SFH_EF_PICRATE: return {10, 2};
    case SFH_EF_BITRATE: return {12, 4};
    case SFH_EF_MAXBITRATE: return {16, 4};
    case SFH_EF_EFFFTR: return {32, 1};
    case SFH_EF_COLTYPE: return {33, 1};
    case SFH_EF_PICTYPE: return {34, 1};
    case SFH_EF_FIXFLG:
    case SFH_EF_SHCFIXFLG: return {35, 1};
    case SFH_EF_EXPAND: return {36, 1};
    case SFH_EF_GOPN: return {37, 1};
    case SFH_EF_GOPM: return {38, 1};
    case SFH_EF_FXTYPE: return {39, 1};
    default: return {0, 0};
    }
}

// All bits set is turned into 0, so callers do not see it as -1.
static int32_t _sfh2NoFF(const uint8_t* p) {
    uint32_t v = SFHLOCAL_GetNbyteB(p, 4);
    return v == 0xFFFFFFFFu ? 0 : (int32_t)v;
}

int32_t SFH2_AnlyElem(const SfhObj* obj, int32_t id, int32_t field, int32_t* a, int32_t* b) {
    int32_t size = 0;
    const uint8_t* r = _sfh2Find(obj, id, &size);
    // This comes before the null test so that a missing stream answers 0 as a result and not as a
    // failure.
    if (field == SFH_EF_EXIST) {
        *a = r != nullptr ? 1 : 0;
        return 1;
    }
    if (r == nullptr)
        return 0;
    // A field that lies beyond the record found (a video field asked of an
    // audio or private id) is not read: the last private record ends the header.
    Sfh2Span span = _sfh2Span(field);
    // The maximum bit rate ends at byte 20 and is refused for a 16-byte audio record; the last
    // flag byte ends at 40 and is refused for a 32-byte private one. The test compares lengths
    // only, not the kind of stream.
    if (span.n == 0 || span.first + span.n > size)
        return 0;
    switch (field) {
    case SFH_EF_EFFFTR:
        // Only the MPEG video ids are accepted here, and any nonzero byte counts as set, whereas
        // version 1 also takes audio ids and wants exactly 1.
        if (id < 0xE0 || id > 0xEF)
            return 0;
        *a = r[32] != 0 ? 1 : 0;
        return 1;
    case SFH_EF_CODEC_AUD:
        *a = _sfh2AudioCode(obj, r[1]);
        return 1;
    case SFH_EF_LAYER:
        if (obj->hdrver == SFH2_HDRVER_NIBBLE) {
            *a = r[1] & 0x0F;
            return 1;
        }
        // In the full-byte form the codes 0x24 to 0x26 carry the layer themselves: 0x25 - 0x23
        // gives layer 2. Other codes have no layer.
        if (r[1] < 0x24 || r[1] > 0x26)
            return 0;
        *a = r[1] - 0x23;
        return 1;
    case SFH_EF_CHNUM:
        *a = r[2] >> 4;
        return 1;
    // Channels and rate share three bytes: 20 BB 80 gives 2 channels from the top four bits and
    // 0x0BB80 = 48000 from the remaining 20.
    case SFH_EF_SMPHZ:
        *a = _sfh2Be(r + 2, 3) & 0xFFFFF;
        return 1;
    // The count has 40 bits and is split as high x 2^32 + low. The low part is returned in a
    // signed integer, so it must be read as unsigned when the two are joined.
    case SFH_EF_SMPLNUM:
        *a = r[5];
        *b = _sfh2Be(r + 6, 4);
        return 1;
    case SFH_EF_BITRATE_AUD:
        *a = _sfh2Be(r + 10, 4);
        return 1;
    case SFH_EF_CODEC_VID:
        *a = _sfh2VideoCode(obj, r[1]);
        return 1;
    case SFH_EF_BITRATE:
        *a = _sfh2NoFF(r + 12);
        return 1;
    case SFH_EF_MAXBITRATE:
        *a = _sfh2NoFF(r + 16);
        return 1;
    case SFH_EF_PICSZ:
        *a = _sfh2Be(r + 2, 2);
        *b = _sfh2Be(r + 4, 2);
        return 1;
    case SFH_EF_PICNUM:
        *a = _sfh2Be(r + 6, 4);
        return 1;
    // The 16-bit value is returned as stored, with no code table as in version 1.
    case SFH_EF_PICRATE:
        *a = _sfh2Be(r + 10, 2);
        return 1;
    // These single-byte fields take their offset from the span, so the table above is their only
    // definition.
    case SFH_EF_COLTYPE:
    case SFH_EF_PICTYPE:
    case SFH_EF_EXPAND:
    case SFH_EF_FXTYPE:
        *a = r[span.first];
        return 1;
    case SFH_EF_FIXFLG:
        *a = r[35] & 1;
        return 1;
    case SFH_EF_SHCFIXFLG:
        *a = (r[35] >> 4) & 1;
        return 1;
    case SFH_EF_GOPN:
    case SFH_EF_GOPM:
        *a = SFHLOCAL_GopValue(r[span.first]);
        return 1;
    default:
        return 0;
    }
}
