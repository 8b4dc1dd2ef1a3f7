// SFD stream header analysis: recognises the 2048-byte header pack of a SFD
// movie (versions 1 and 2) and answers each of its fields as a plain number.
#pragma once
#include <cstdint>

enum { SFH_HDR_SIZE = 2048 };

// The analysis record, owned by the caller; it points at the caller's bytes.
struct SfhObj {
    int32_t stat;     // 0 unused, 1 created, 2 header recognised, -1 no header
    const uint8_t* hdr;
    int32_t size;
    int32_t toolver;  // major x 100 + minor
    int32_t hdrver;   // 100 for every version 1 header
    int32_t modver;   // 0 for version 1
};
static_assert(sizeof(SfhObj) == 24, "analysis record is 24 bytes");

extern const char SFH_sbver_str[];

void SFH_Init(void);
void SFH_Finish(void);
const char* SFH_GetSbverStr(void);
int32_t SFH_CheckStructSiz(void);

// Null when the record is null or the size is below 2048 (the record is then
// zeroed if it exists); else the record, set up over the bytes.
SfhObj* SFH_Create(const void* hdr, int32_t size, SfhObj* obj);
void SFH_Destroy(SfhObj* obj);
// 1 with valid 1 for a recognised header, else 0 with valid 0.
int32_t SFH_IsSfdHeader(SfhObj* obj, int32_t* valid);
int32_t SFH_GetToolVer(const SfhObj* obj);
int32_t SFH_GetHdrVer(const SfhObj* obj);
int32_t SFH_GetModuleVer(const SfhObj* obj);

// Header fields: 1 when read, else 0 with the outputs 0.
int32_t SFH_AnlyHdrToolVer(SfhObj* obj, int32_t* major, int32_t* minor);
int32_t SFH_AnlyHdrSfhVer(SfhObj* obj, int32_t* major, int32_t* minor);
int32_t SFH_AnlyHdrModuleVer(SfhObj* obj, int32_t* major, int32_t* minor);
// Version 1 writes 32 bytes, version 2 writes 64.
int32_t SFH_AnlyHdrToolInf(SfhObj* obj, char* buf);
int32_t SFH_AnalyHdrComment(SfhObj* obj, char* buf64);
int32_t SFH_AnlySfdFname(SfhObj* obj, char* buf16);
int32_t SFH_AnlySfdTimStmp(SfhObj* obj, char* buf16);
int32_t SFH_AnlyHdrSiz(SfhObj* obj, int32_t* out);
int32_t SFH_AnlyPackType(SfhObj* obj, int32_t* out);
int32_t SFH_AnlyPketSizLen(SfhObj* obj, int32_t* out);
int32_t SFH_AnlyPackSiz(SfhObj* obj, int32_t* out);
int32_t SFH_AnlyNumElemTot(SfhObj* obj, int32_t* out);
int32_t SFH_AnlyNumElemAud(SfhObj* obj, int32_t* out);
int32_t SFH_AnlyNumElemVid(SfhObj* obj, int32_t* out);
int32_t SFH_AnlyNumElemPrv(SfhObj* obj, int32_t* out);
int32_t SFH_AnlyByteRate(SfhObj* obj, int32_t* out);
int32_t SFH_AnlyMaxPlyLenAud(SfhObj* obj, int32_t* out);
int32_t SFH_AnlyMaxPlyLenVid(SfhObj* obj, int32_t* out);
int32_t SFH_AnlyMaxFrmNum(SfhObj* obj, int32_t* out);
int32_t SFH_AnlyMaxPicSiz(SfhObj* obj, int32_t* out);
int32_t SFH_AnlyAvrPicSiz(SfhObj* obj, int32_t* out);
int32_t SFH_AnlyDiffTime(SfhObj* obj, int32_t* out);

// Stream (element) fields by stream id (its low 8 bits).
int32_t SFH_IsExistStmId(SfhObj* obj, int32_t id, int32_t* out);
int32_t SFH_IsEffFtrInf(SfhObj* obj, int32_t id, int32_t* out);
int32_t SFH_AnlyElemFname(SfhObj* obj, int32_t id, char* buf16);
int32_t SFH_AnlyElemTimStmp(SfhObj* obj, int32_t id, char* buf16);
int32_t SFH_AnlyElemCodecAud(SfhObj* obj, int32_t id, int32_t* out);
int32_t SFH_AnlyElemLayer(SfhObj* obj, int32_t id, int32_t* out);
int32_t SFH_AnlyElemChNum(SfhObj* obj, int32_t id, int32_t* out);
int32_t SFH_AnlyElemSmpHz(SfhObj* obj, int32_t id, int32_t* out);
int32_t SFH_AnlyElemSmpleNum(SfhObj* obj, int32_t id, int32_t* high, int32_t* low);
int32_t SFH_AnlyElemBitRateAud(SfhObj* obj, int32_t id, int32_t* out);
int32_t SFH_AnlyElemCodecVid(SfhObj* obj, int32_t id, int32_t* out);
int32_t SFH_AnlyElemBitRate(SfhObj* obj, int32_t id, int32_t* out);
int32_t SFH_AnlyElemAvrBitRate(SfhObj* obj, int32_t id, int32_t* out);
int32_t SFH_AnlyElemMaxBitRate(SfhObj* obj, int32_t id, int32_t* out);
int32_t SFH_AnlyElemPicSz(SfhObj* obj, int32_t id, int32_t* width, int32_t* height);
int32_t SFH_AnlyElemPicNum(SfhObj* obj, int32_t id, int32_t* out);
int32_t SFH_AnlyElemPicRate(SfhObj* obj, int32_t id, int32_t* out);
int32_t SFH_AnlyFtrColType(SfhObj* obj, int32_t id, int32_t* out);
int32_t SFH_AnlyFtrPicType(SfhObj* obj, int32_t id, int32_t* out);
int32_t SFH_AnlyFtrExpand(SfhObj* obj, int32_t id, int32_t* out);
int32_t SFH_AnlyFtrFixFlg(SfhObj* obj, int32_t id, int32_t* out);
int32_t SFH_AnlyFtrShcFixFlg(SfhObj* obj, int32_t id, int32_t* out);
int32_t SFH_AnlyFtrGopN(SfhObj* obj, int32_t id, int32_t* out);
int32_t SFH_AnlyFtrGopM(SfhObj* obj, int32_t id, int32_t* out);
int32_t SFH_AnlyFtrFxType(SfhObj* obj, int32_t id, int32_t* out);
