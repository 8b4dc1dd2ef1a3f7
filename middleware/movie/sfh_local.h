// Byte readers of the SFD header analysis and the interface between the
// version-independent calls and the two version readers.
#pragma once
#include <cstdint>

#include "middleware/movie/sfh.h"

// Unsigned little- and big-endian integers of n = 1 to 4 bytes. Another width
// is a coding error: it is reported and reads 0.
uint32_t SFHLOCAL_GetNbyteL(const uint8_t* p, int32_t n);
uint32_t SFHLOCAL_GetNbyteB(const uint8_t* p, int32_t n);
// end - start for a field of 1 to 4 bytes; another width is reported and gives 0.
int32_t SFHLOCAL_GetSizeofMember(int32_t start, int32_t end);

// The tool version in the "Ver." text of the n bytes at p (major x 100 +
// minor), or -1 when the text holds no "Ver.". The text ends at its first
// zero byte or after n bytes.
int32_t SFHLOCAL_FindToolVer(const uint8_t* p, int32_t n);

// Header fields that answer one or two numbers.
enum SfhHdrField {
    SFH_HF_TOOLVER,    // major, minor
    SFH_HF_SFHVER,     // major, minor
    SFH_HF_MODULEVER,  // major, minor
    SFH_HF_HDRSIZ,
    SFH_HF_PACKTYPE,
    SFH_HF_PKETSIZLEN,
    SFH_HF_PACKSIZ,
    SFH_HF_NELEM_TOT,
    SFH_HF_NELEM_AUD,
    SFH_HF_NELEM_VID,
    SFH_HF_NELEM_PRV,
    SFH_HF_BYTERATE,
    SFH_HF_MAXPLYLEN_AUD,
    SFH_HF_MAXPLYLEN_VID,
    SFH_HF_MAXFRMNUM,
    SFH_HF_MAXPICSIZ,
    SFH_HF_AVRPICSIZ,
    SFH_HF_DIFFTIME
};

// Header texts; the buffer sizes are those of the public calls.
enum SfhTextField { SFH_TF_TOOLINF, SFH_TF_COMMENT, SFH_TF_FNAME, SFH_TF_TIMSTMP };

// Stream fields that answer one or two numbers.
enum SfhElemField {
    SFH_EF_EXIST,
    SFH_EF_EFFFTR,
    SFH_EF_CODEC_AUD,
    SFH_EF_LAYER,
    SFH_EF_CHNUM,
    SFH_EF_SMPHZ,
    SFH_EF_SMPLNUM,  // high, low
    SFH_EF_BITRATE_AUD,
    SFH_EF_CODEC_VID,
    SFH_EF_BITRATE,
    SFH_EF_MAXBITRATE,
    SFH_EF_PICSZ,    // width, height
    SFH_EF_PICNUM,
    SFH_EF_PICRATE,
    SFH_EF_COLTYPE,
    SFH_EF_PICTYPE,
    SFH_EF_EXPAND,
    SFH_EF_FIXFLG,
    SFH_EF_SHCFIXFLG,
    SFH_EF_GOPN,
    SFH_EF_GOPM,
    SFH_EF_FXTYPE
};

enum SfhElemText { SFH_ET_FNAME, SFH_ET_TIMSTMP };

// Each reader answers 1 with its outputs set, or 0 leaving them to the caller
// (which clears them). The record has been recognised as that version.
int32_t SFH1_AnlyHdr(const SfhObj* obj, int32_t field, int32_t* a, int32_t* b);
int32_t SFH1_AnlyHdrText(const SfhObj* obj, int32_t field, char* buf);
int32_t SFH1_AnlyElem(const SfhObj* obj, int32_t id, int32_t field, int32_t* a, int32_t* b);
int32_t SFH1_AnlyElemText(const SfhObj* obj, int32_t id, int32_t field, char* buf);
int32_t SFH2_AnlyHdr(const SfhObj* obj, int32_t field, int32_t* a, int32_t* b);
int32_t SFH2_AnlyHdrText(const SfhObj* obj, int32_t field, char* buf);
int32_t SFH2_AnlyElem(const SfhObj* obj, int32_t id, int32_t field, int32_t* a, int32_t* b);

// GOP values of 64 and above are reported as -1.
inline int32_t SFHLOCAL_GopValue(uint8_t v) {
    return v >= 64 ? -1 : v;
}
