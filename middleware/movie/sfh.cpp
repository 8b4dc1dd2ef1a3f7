// SFD header analysis: library, analysis record, recognition, the byte readers
// and the calls that dispatch on the header version.
#include "middleware/movie/sfh.h"

#include <cstdio>
#include <cstring>

#include "middleware/movie/sfh_local.h"

// Recognises a movie header by its mark and answers its fields through the reader that fits its
// version. SFH_Create ties a caller's record to the header bytes, SFH_IsSfdHeader then fills in
// the versions, and only after that do the SFH_Anly calls give results. The bytes are not copied,
// so they must stay in place and unchanged while the record is in use. Field calls go through a
// few shared helpers, which pick the reader and clear the outputs on failure. The init count
// serves only the version string and does not guard the analysis.
const char SFH_sbver_str[] = "\nSFH Ver.2.10 Build:Apr  9 2008 16:15:49\n";

static int32_t sfh_init_cnt;
// Null until the first SFH_Init; SFH_Finish does not clear it.
static const char* sfh_sbver;

// The marks at offset 32 that recognise the two versions.
static const uint8_t sfh_mark1[24] = {0x53, 0x6F, 0x66, 0x64, 0x65, 0x63, 0x53, 0x74, 0x72, 0x65, 0x61, 0x6D,
                                      ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' '};
// Differs from sfh_mark1 in the thirteenth byte alone, so a header can match at most one of the
// two.
static const uint8_t sfh_mark2[24] = {0x53, 0x6F, 0x66, 0x64, 0x65, 0x63, 0x53, 0x74, 0x72, 0x65, 0x61, 0x6D,
                                      0x32, ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' '};

// The 24-byte mark at 32 ends where the version bytes start, at 56. The tool text is searched over
// 32 bytes from 96 in version 1 and over 64 bytes from 64 in version 2, so both searches stop at
// 128.
enum { SFH_OFS_MARK = 32, SFH_OFS_VER = 56, SFH_OFS_TOOLINF1 = 96, SFH_OFS_TOOLINF2 = 64 };

void SFH_Init(void) {
    if (sfh_init_cnt++ == 0)
        sfh_sbver = SFH_sbver_str;
}

// The count never drops below 0, so a surplus call does not upset the next SFH_Init.
void SFH_Finish(void) {
    if (sfh_init_cnt > 0)
        sfh_init_cnt--;
}

const char* SFH_GetSbverStr(void) {
    return sfh_sbver;
}

// Nothing is tested at run time; the size of SfhObj is asserted at compile time in the header.
int32_t SFH_CheckStructSiz(void) {
    return 1;
}

// Reports the failed condition and lets the program go on. The 0 it returns becomes the caller's
// result, so a bad width can't be told from a real value of 0.
static int32_t _sfhBadWidth(const char* text) {
    fprintf(stderr, "SFH: assertion failed: %s\n", text);
    return 0;
}

// Least significant byte first: the loop starts at the last byte, so 0x34 0x12 with n 2 gives
// 0x1234. At most 4 bytes fit the result.
uint32_t SFHLOCAL_GetNbyteL(const uint8_t* p, int32_t n) {
    if (n <= 0 || n >= 5)
        return (uint32_t)_sfhBadWidth("(nbyte > 0) && (nbyte < 5)");
    uint32_t v = 0;
    for (int32_t i = n - 1; i >= 0; i--)
        v = (v << 8) | p[i];
    return v;
}

// Most significant byte first: 0x12 0x34 with n 2 gives 0x1234.
uint32_t SFHLOCAL_GetNbyteB(const uint8_t* p, int32_t n) {
    if (n <= 0 || n >= 5)
        return (uint32_t)_sfhBadWidth("(nbyte > 0) && (nbyte < 5)");
    uint32_t v = 0;
    for (int32_t i = 0; i < n; i++)
        v = (v << 8) | p[i];
    return v;
}

// Turns a field's start and end offsets into a width the byte readers accept, 1 to 4; offsets 56
// and 58 give 2.
int32_t SFHLOCAL_GetSizeofMember(int32_t start, int32_t end) {
    int32_t size = end - start;
    if (size <= 0 || size >= 5)
        return _sfhBadWidth("(size > 0) && (size < 5)");
    return size;
}

// Decimal digits from p[*i] while below n; large values stop growing.
static int32_t _sfhReadDigits(const uint8_t* p, int32_t n, int32_t* i) {
    int32_t v = 0;
    while (*i < n && p[*i] >= '0' && p[*i] <= '9') {
        // Stops the value at 999999 at most, so major * 100 + minor can't overflow. Further digits
        // are still stepped over, leaving *i behind the whole number: "1234567" reads as 123456.
        if (v < 100000)
            v = v * 10 + (p[*i] - '0');
        (*i)++;
    }
    return v;
}

// Gives major * 100 + minor from the first "Ver." in the text, or -1 when there is none.
// "Ver.2.10" gives 210, but "Ver.2.1" gives 201, because the minor part is read as a whole number.
int32_t SFHLOCAL_FindToolVer(const uint8_t* p, int32_t n) {
    int32_t len = 0;
    // The text ends at the first zero byte or after n bytes, so it need not be terminated.
    while (len < n && p[len] != 0)
        len++;
    for (int32_t at = 0; at + 4 <= len; at++) {
        if (memcmp(p + at, "Ver.", 4) != 0)
            continue;
        int32_t i = at + 4;
        int32_t major = _sfhReadDigits(p, len, &i);
        // Steps over the separator, whatever character it is. If the text ends after the major
        // number, minor stays 0: "Ver.2" gives 200.
        if (i < len)
            i++;
        int32_t minor = _sfhReadDigits(p, len, &i);
        return major * 100 + minor;
    }
    return -1;
}

SfhObj* SFH_Create(const void* hdr, int32_t size, SfhObj* obj) {
    if (obj == nullptr)
        return nullptr;
    // Cleared before the header is checked, so a refused header leaves stat 0 and the later calls
    // turn the record down.
    memset(obj, 0, sizeof(*obj));
    if (hdr == nullptr || size < SFH_HDR_SIZE)
        return nullptr;
    obj->stat = 1;
    obj->hdr = (const uint8_t*)hdr;
    obj->size = size;
    return obj;
}

// Clears only the record; the header bytes remain the caller's. With stat back at 0, the record
// needs SFH_Create before it can be used again.
void SFH_Destroy(SfhObj* obj) {
    if (obj != nullptr)
        memset(obj, 0, sizeof(*obj));
}

int32_t SFH_IsSfdHeader(SfhObj* obj, int32_t* valid) {
    if (valid != nullptr)
        *valid = 0;
    // Only stat 0 is turned away, so a record marked -1 or already recognised can be examined
    // again.
    if (obj == nullptr || obj->stat == 0)
        return 0;
    if (obj->hdr == nullptr || obj->size < SFH_HDR_SIZE) {
        obj->stat = -1;
        return 0;
    }
    const uint8_t* h = obj->hdr;
    int32_t toolver, hdrver, modver;
    if (memcmp(h + SFH_OFS_MARK, sfh_mark1, sizeof(sfh_mark1)) == 0) {
        toolver = SFHLOCAL_FindToolVer(h + SFH_OFS_TOOLINF1, 32);
        // Version 1 needs the "Ver." text; without it the header is not accepted.
        if (toolver < 0)
            return 0;
        // In version 1 these two bytes are a second source for the tool version, and the larger
        // one wins: text 150 with bytes 1 and 60 gives 160.
        int32_t bytes = h[SFH_OFS_VER] * 100 + h[SFH_OFS_VER + 1];
        if (bytes > toolver)
            toolver = bytes;
        hdrver = 100;
        modver = 0;
    } else if (memcmp(h + SFH_OFS_MARK, sfh_mark2, sizeof(sfh_mark2)) == 0) {
        toolver = SFHLOCAL_FindToolVer(h + SFH_OFS_TOOLINF2, 64);
        // In version 2 the tool text is optional, since the header version has its own bytes; 0
        // then stands for an unknown tool.
        if (toolver < 0)
            toolver = 0;
        // Bytes 2 and 10 give 210, the form _sfhReader compares.
        hdrver = h[SFH_OFS_VER] * 100 + h[SFH_OFS_VER + 1];
        modver = h[SFH_OFS_VER + 2] * 100 + h[SFH_OFS_VER + 3];
    } else {
        obj->stat = -1;
        return 0;
    }
    // Set only when every check has passed; _sfhReader accepts no other state.
    obj->stat = 2;
    obj->toolver = toolver;
    obj->hdrver = hdrver;
    obj->modver = modver;
    if (valid != nullptr)
        *valid = 1;
    return 1;
}

// Reads 0 for a null record and until the header has been recognised; the two calls below behave
// the same.
int32_t SFH_GetToolVer(const SfhObj* obj) {
    return obj != nullptr ? obj->toolver : 0;
}

int32_t SFH_GetHdrVer(const SfhObj* obj) {
    return obj != nullptr ? obj->hdrver : 0;
}

int32_t SFH_GetModuleVer(const SfhObj* obj) {
    return obj != nullptr ? obj->modver : 0;
}

// Which reader serves the record: 1, 2, or 0 for none (not recognised, or a
// header version of 3.00 and above).
static int32_t _sfhReader(const SfhObj* obj) {
    if (obj == nullptr || obj->stat != 2 || obj->hdr == nullptr || obj->size < SFH_HDR_SIZE)
        return 0;
    // The choice rests on the number, not on the mark: 100 goes to reader 1, 210 to reader 2 and
    // 300 to none.
    if (obj->hdrver < 200)
        return 1;
    if (obj->hdrver < 300)
        return 2;
    return 0;
}

// Sets the two outputs that exist; both read 0 when the call failed.
static int32_t _sfhPut(int32_t ok, int32_t va, int32_t vb, int32_t* a, int32_t* b) {
    if (a != nullptr)
        *a = ok ? va : 0;
    if (b != nullptr)
        *b = ok ? vb : 0;
    return ok;
}

// The reader writes to locals, so it never sees a caller's null pointer, and the caller's outputs
// are set once, in _sfhPut.
static int32_t _sfhHdr(SfhObj* obj, int32_t field, int32_t* a, int32_t* b) {
    int32_t va = 0, vb = 0;
    int32_t reader = _sfhReader(obj);
    int32_t ok = reader == 1 ? SFH1_AnlyHdr(obj, field, &va, &vb) : reader == 2 ? SFH2_AnlyHdr(obj, field, &va, &vb) : 0;
    return _sfhPut(ok, va, vb, a, b);
}

static int32_t _sfhHdrText(SfhObj* obj, int32_t field, char* buf, int32_t size) {
    if (buf == nullptr)
        return 0;
    int32_t ok = 0;
    switch (_sfhReader(obj)) {
    case 1:
        ok = SFH1_AnlyHdrText(obj, field, buf);
        break;
    case 2:
        ok = SFH2_AnlyHdrText(obj, field, buf);
        break;
    default:
        break;
    }
    // Also reached when no reader fits, so a failed call leaves an empty string, not old text.
    if (!ok)
        memset(buf, 0, size);
    return ok;
}

static int32_t _sfhElem(SfhObj* obj, int32_t id, int32_t field, int32_t* a, int32_t* b) {
    int32_t va = 0, vb = 0;
    int32_t reader = _sfhReader(obj);
    // Only the low 8 bits select the stream, so 0x1E0 and 0xE0 mean the same one.
    id &= 0xFF;
    int32_t ok = reader == 1   ? SFH1_AnlyElem(obj, id, field, &va, &vb)
                 : reader == 2 ? SFH2_AnlyElem(obj, id, field, &va, &vb)
                               : 0;
    return _sfhPut(ok, va, vb, a, b);
}

int32_t SFH_AnlyHdrToolVer(SfhObj* obj, int32_t* major, int32_t* minor) {
    return _sfhHdr(obj, SFH_HF_TOOLVER, major, minor);
}

int32_t SFH_AnlyHdrSfhVer(SfhObj* obj, int32_t* major, int32_t* minor) {
    return _sfhHdr(obj, SFH_HF_SFHVER, major, minor);
}

int32_t SFH_AnlyHdrModuleVer(SfhObj* obj, int32_t* major, int32_t* minor) {
    return _sfhHdr(obj, SFH_HF_MODULEVER, major, minor);
}

// The version decides how much is written, so a caller that doesn't know it must supply 64 bytes.
int32_t SFH_AnlyHdrToolInf(SfhObj* obj, char* buf) {
    // The size cleared on failure is the smaller of the two callers' buffers.
    return _sfhHdrText(obj, SFH_TF_TOOLINF, buf, 32);
}

int32_t SFH_AnalyHdrComment(SfhObj* obj, char* buf64) {
    return _sfhHdrText(obj, SFH_TF_COMMENT, buf64, 64);
}

int32_t SFH_AnlySfdFname(SfhObj* obj, char* buf16) {
    return _sfhHdrText(obj, SFH_TF_FNAME, buf16, 16);
}

int32_t SFH_AnlySfdTimStmp(SfhObj* obj, char* buf16) {
    return _sfhHdrText(obj, SFH_TF_TIMSTMP, buf16, 16);
}

// Like the other single-value calls, passes null for the second output, which _sfhPut skips.
int32_t SFH_AnlyHdrSiz(SfhObj* obj, int32_t* out) {
    return _sfhHdr(obj, SFH_HF_HDRSIZ, out, nullptr);
}

int32_t SFH_AnlyPackType(SfhObj* obj, int32_t* out) {
    return _sfhHdr(obj, SFH_HF_PACKTYPE, out, nullptr);
}

int32_t SFH_AnlyPketSizLen(SfhObj* obj, int32_t* out) {
    return _sfhHdr(obj, SFH_HF_PKETSIZLEN, out, nullptr);
}

int32_t SFH_AnlyPackSiz(SfhObj* obj, int32_t* out) {
    return _sfhHdr(obj, SFH_HF_PACKSIZ, out, nullptr);
}

int32_t SFH_AnlyNumElemTot(SfhObj* obj, int32_t* out) {
    return _sfhHdr(obj, SFH_HF_NELEM_TOT, out, nullptr);
}

int32_t SFH_AnlyNumElemAud(SfhObj* obj, int32_t* out) {
    return _sfhHdr(obj, SFH_HF_NELEM_AUD, out, nullptr);
}

int32_t SFH_AnlyNumElemVid(SfhObj* obj, int32_t* out) {
    return _sfhHdr(obj, SFH_HF_NELEM_VID, out, nullptr);
}

int32_t SFH_AnlyNumElemPrv(SfhObj* obj, int32_t* out) {
    return _sfhHdr(obj, SFH_HF_NELEM_PRV, out, nullptr);
}

int32_t SFH_AnlyByteRate(SfhObj* obj, int32_t* out) {
    return _sfhHdr(obj, SFH_HF_BYTERATE, out, nullptr);
}

int32_t SFH_AnlyMaxPlyLenAud(SfhObj* obj, int32_t* out) {
    return _sfhHdr(obj, SFH_HF_MAXPLYLEN_AUD, out, nullptr);
}

int32_t SFH_AnlyMaxPlyLenVid(SfhObj* obj, int32_t* out) {
    return _sfhHdr(obj, SFH_HF_MAXPLYLEN_VID, out, nullptr);
}

int32_t SFH_AnlyMaxFrmNum(SfhObj* obj, int32_t* out) {
    return _sfhHdr(obj, SFH_HF_MAXFRMNUM, out, nullptr);
}

int32_t SFH_AnlyMaxPicSiz(SfhObj* obj, int32_t* out) {
    return _sfhHdr(obj, SFH_HF_MAXPICSIZ, out, nullptr);
}

int32_t SFH_AnlyAvrPicSiz(SfhObj* obj, int32_t* out) {
    return _sfhHdr(obj, SFH_HF_AVRPICSIZ, out, nullptr);
}

int32_t SFH_AnlyDiffTime(SfhObj* obj, int32_t* out) {
    return _sfhHdr(obj, SFH_HF_DIFFTIME, out, nullptr);
}

// The return value says whether the field could be read; the answer itself is in out.
int32_t SFH_IsExistStmId(SfhObj* obj, int32_t id, int32_t* out) {
    return _sfhElem(obj, id, SFH_EF_EXIST, out, nullptr);
}

int32_t SFH_IsEffFtrInf(SfhObj* obj, int32_t id, int32_t* out) {
    return _sfhElem(obj, id, SFH_EF_EFFFTR, out, nullptr);
}

static int32_t _sfhElemText(SfhObj* obj, int32_t id, int32_t field, char* buf16) {
    if (buf16 == nullptr)
        return 0;
    // Only version 1 has a reader for stream texts, so a version 2 record gives 0 and 16 zero
    // bytes.
    int32_t ok = _sfhReader(obj) == 1 ? SFH1_AnlyElemText(obj, id & 0xFF, field, buf16) : 0;
    if (!ok)
        memset(buf16, 0, 16);
    return ok;
}

int32_t SFH_AnlyElemFname(SfhObj* obj, int32_t id, char* buf16) {
    return _sfhElemText(obj, id, SFH_ET_FNAME, buf16);
}

int32_t SFH_AnlyElemTimStmp(SfhObj* obj, int32_t id, char* buf16) {
    return _sfhElemText(obj, id, SFH_ET_TIMSTMP, buf16);
}

int32_t SFH_AnlyElemCodecAud(SfhObj* obj, int32_t id, int32_t* out) {
    return _sfhElem(obj, id, SFH_EF_CODEC_AUD, out, nullptr);
}

int32_t SFH_AnlyElemLayer(SfhObj* obj, int32_t id, int32_t* out) {
    return _sfhElem(obj, id, SFH_EF_LAYER, out, nullptr);
}

int32_t SFH_AnlyElemChNum(SfhObj* obj, int32_t id, int32_t* out) {
    return _sfhElem(obj, id, SFH_EF_CHNUM, out, nullptr);
}

int32_t SFH_AnlyElemSmpHz(SfhObj* obj, int32_t id, int32_t* out) {
    return _sfhElem(obj, id, SFH_EF_SMPHZ, out, nullptr);
}

// The number comes in two parts, so both outputs are used; either may be null.
int32_t SFH_AnlyElemSmpleNum(SfhObj* obj, int32_t id, int32_t* high, int32_t* low) {
    return _sfhElem(obj, id, SFH_EF_SMPLNUM, high, low);
}

int32_t SFH_AnlyElemBitRateAud(SfhObj* obj, int32_t id, int32_t* out) {
    return _sfhElem(obj, id, SFH_EF_BITRATE_AUD, out, nullptr);
}

int32_t SFH_AnlyElemCodecVid(SfhObj* obj, int32_t id, int32_t* out) {
    return _sfhElem(obj, id, SFH_EF_CODEC_VID, out, nullptr);
}

int32_t SFH_AnlyElemBitRate(SfhObj* obj, int32_t id, int32_t* out) {
    return _sfhElem(obj, id, SFH_EF_BITRATE, out, nullptr);
}

// Reads the same field as SFH_AnlyElemBitRate, so the two give the same number.
int32_t SFH_AnlyElemAvrBitRate(SfhObj* obj, int32_t id, int32_t* out) {
    return _sfhElem(obj, id, SFH_EF_BITRATE, out, nullptr);
}

int32_t SFH_AnlyElemMaxBitRate(SfhObj* obj, int32_t id, int32_t* out) {
    return _sfhElem(obj, id, SFH_EF_MAXBITRATE, out, nullptr);
}

int32_t SFH_AnlyElemPicSz(SfhObj* obj, int32_t id, int32_t* width, int32_t* height) {
    return _sfhElem(obj, id, SFH_EF_PICSZ, width, height);
}

int32_t SFH_AnlyElemPicNum(SfhObj* obj, int32_t id, int32_t* out) {
    return _sfhElem(obj, id, SFH_EF_PICNUM, out, nullptr);
}

int32_t SFH_AnlyElemPicRate(SfhObj* obj, int32_t id, int32_t* out) {
    return _sfhElem(obj, id, SFH_EF_PICRATE, out, nullptr);
}

// This and the Ftr calls below go straight to the reader; the answer of SFH_IsEffFtrInf is not
// consulted at this level.
int32_t SFH_AnlyFtrColType(SfhObj* obj, int32_t id, int32_t* out) {
    return _sfhElem(obj, id, SFH_EF_COLTYPE, out, nullptr);
}

int32_t SFH_AnlyFtrPicType(SfhObj* obj, int32_t id, int32_t* out) {
    return _sfhElem(obj, id, SFH_EF_PICTYPE, out, nullptr);
}

int32_t SFH_AnlyFtrExpand(SfhObj* obj, int32_t id, int32_t* out) {
    return _sfhElem(obj, id, SFH_EF_EXPAND, out, nullptr);
}

int32_t SFH_AnlyFtrFixFlg(SfhObj* obj, int32_t id, int32_t* out) {
    return _sfhElem(obj, id, SFH_EF_FIXFLG, out, nullptr);
}

int32_t SFH_AnlyFtrShcFixFlg(SfhObj* obj, int32_t id, int32_t* out) {
    return _sfhElem(obj, id, SFH_EF_SHCFIXFLG, out, nullptr);
}

int32_t SFH_AnlyFtrGopN(SfhObj* obj, int32_t id, int32_t* out) {
    return _sfhElem(obj, id, SFH_EF_GOPN, out, nullptr);
}

int32_t SFH_AnlyFtrGopM(SfhObj* obj, int32_t id, int32_t* out) {
    return _sfhElem(obj, id, SFH_EF_GOPM, out, nullptr);
}

int32_t SFH_AnlyFtrFxType(SfhObj* obj, int32_t id, int32_t* out) {
    return _sfhElem(obj, id, SFH_EF_FXTYPE, out, nullptr);
}
