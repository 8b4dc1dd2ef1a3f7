// Test helper of the SFD header analysis: every analysis call over one record,
// for tests and the fuzzer that check no call reads outside the header.
#pragma once
#include "middleware/movie/sfh.h"

namespace sfhtest {

// Every analysis call over one record, for every stream id of a few kinds.
inline void callEverything(SfhObj* o)
{
    int32_t x, y;
    char buf[64];
    SFH_AnlyHdrToolVer(o, &x, &y);
    SFH_AnlyHdrSfhVer(o, &x, &y);
    SFH_AnlyHdrModuleVer(o, &x, &y);
    SFH_AnlyHdrToolInf(o, buf);
    SFH_AnalyHdrComment(o, buf);
    SFH_AnlySfdFname(o, buf);
    SFH_AnlySfdTimStmp(o, buf);
    int32_t (*hdr[])(SfhObj*, int32_t*) = {
        SFH_AnlyHdrSiz,    SFH_AnlyPackType,     SFH_AnlyPketSizLen,   SFH_AnlyPackSiz,   SFH_AnlyNumElemTot,
        SFH_AnlyNumElemAud, SFH_AnlyNumElemVid,  SFH_AnlyNumElemPrv,   SFH_AnlyByteRate,  SFH_AnlyMaxPlyLenAud,
        SFH_AnlyMaxPlyLenVid, SFH_AnlyMaxFrmNum, SFH_AnlyMaxPicSiz,    SFH_AnlyAvrPicSiz, SFH_AnlyDiffTime};
    for (auto f : hdr)
        f(o, &x);
    int32_t (*elem[])(SfhObj*, int32_t, int32_t*) = {
        SFH_IsExistStmId,   SFH_IsEffFtrInf,     SFH_AnlyElemCodecAud, SFH_AnlyElemLayer,     SFH_AnlyElemChNum,
        SFH_AnlyElemSmpHz,  SFH_AnlyElemBitRateAud, SFH_AnlyElemCodecVid, SFH_AnlyElemBitRate, SFH_AnlyElemAvrBitRate,
        SFH_AnlyElemMaxBitRate, SFH_AnlyElemPicNum, SFH_AnlyElemPicRate, SFH_AnlyFtrColType, SFH_AnlyFtrPicType,
        SFH_AnlyFtrExpand,  SFH_AnlyFtrFixFlg,   SFH_AnlyFtrShcFixFlg, SFH_AnlyFtrGopN,       SFH_AnlyFtrGopM,
        SFH_AnlyFtrFxType};
    for (int id : {0xBD, 0xBF, 0xC0, 0xC5, 0xE0, 0xEF, 0x00, 0xFF}) {
        for (auto f : elem)
            f(o, id, &x);
        SFH_AnlyElemSmpleNum(o, id, &x, &y);
        SFH_AnlyElemPicSz(o, id, &x, &y);
        SFH_AnlyElemFname(o, id, buf);
        SFH_AnlyElemTimStmp(o, id, buf);
    }
}

}  // namespace sfhtest
