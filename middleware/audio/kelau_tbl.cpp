/*
 * Turns rows of UTF cue sheet tables into plain item structs the rest of the audio code can read
 * without knowing column numbers. Initialize builds a reader over the raw table and caches its
 * record count; after that each GetItem checks its index against that count and fills the item
 * column by column. Tables with fewer columns are accepted by testing the field count and filling
 * in defaults. The filter conversion at the top serves the synth rows, whose cutoffs may be stored
 * as frequencies.
 */
#include "middleware/audio/kelau_tbl.h"

#include <cmath>

#include "middleware/base/kel_error.h"

const float KelAuFilter::f_low = 24.0f;
const float KelAuFilter::f_high = 24000.0f;

// Maps a frequency to its logarithmic position between f_low and f_high, which equals ln(f / 24) /
// ln(1000). So 240 gives about 0.333 and 2400 about 0.667.
float KelAuFilter::ConvertFreqToValue(float frequency)
{
    float f = frequency;
    // The negated test also catches NaN, which fails every comparison and so becomes f_low.
    if (!(f >= f_low))
        f = f_low;
    if (f > f_high)
        f = f_high;
    float lnLow = logf(f_low);
    float value = (logf(f) / lnLow - 1.0f) / (logf(f_high) / lnLow - 1.0f);
    // Results within 1/65536 of either end snap to exactly 0 or 1, so rounding in the logarithms
    // cannot leave a limit slightly off.
    if (value <= 1.0f / 65536.0f)
        return 0.0f;
    if (value >= 65535.0f / 65536.0f)
        return 1.0f;
    return value;
}

void KelAuTbl::Destroy()
{
    Finalize();
    delete this;
}

// Expects no reader to be held yet, since rtv_ is overwritten without a release. Null data takes
// the same failure path as a reader that could not be created.
int32_t KelAuTbl::Initialize(_kelheap_struct* heap, const void* data, uint32_t size)
{
    rtv_ = data != nullptr ? kelUtfRtv_CreateWithHeapType(heap, (KelHeapType)KEL_HEAP_TYPE_TEMPORARY, data, size)
                           : nullptr;
    if (rtv_ == nullptr) {
        kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, "E2006082500", KEL_ERR_NO_MEMORY);
        Finalize();
        return 0;
    }
    count_ = (uint32_t)kelUtfRtv_GetNumRecord(rtv_);
    return 1;
}

// Can be called repeatedly or after a failed Initialize. Zeroing the count makes each later
// GetItem return 0 before it touches the null reader.
void KelAuTbl::Finalize()
{
    if (rtv_ != nullptr)
        kelUtfRtv_Destroy(rtv_);
    rtv_ = nullptr;
    count_ = 0;
}

// A cell of another type, an unreadable one or one with null data yields null and size 0, so the
// two outputs always agree.
static void _getData(const _kel_utf_rtv_obj* rtv, int32_t row, int32_t field, const void** data, uint32_t* size)
{
    KelUtfCval v = {};
    if (kelUtfRtv_GetCellVal(rtv, row, field, &v) && v.type == KEL_UTF_TYPE_VLDATA && v.val.data != nullptr) {
        *data = v.val.data;
        *size = v.val2;
        return;
    }
    *data = nullptr;
    *size = 0;
}

int32_t KelAuTblCue::GetItem(uint32_t index, KelAuTblCueItem* item) const
{
    // An index past the end returns 0 and leaves the item as it was.
    if (index >= count_)
        return 0;
    int32_t r = (int32_t)index;
    item->name = kelUtfRtv_GetDataStr(rtv_, r, 0);
    item->id = kelUtfRtv_GetDataUint32(rtv_, r, 1);
    item->synthName = kelUtfRtv_GetDataStr(rtv_, r, 2);
    item->userData = GetNumFields() > 3 ? kelUtfRtv_GetDataStr(rtv_, r, 3) : nullptr;
    item->flags = kelUtfRtv_GetDataUint8(rtv_, r, 4);
    return 1;
}

int32_t KelAuTblSdl::GetItem(uint32_t index, KelAuTblSdlItem* item) const
{
    if (index >= count_)
        return 0;
    int32_t r = (int32_t)index;
    item->name = kelUtfRtv_GetDataStr(rtv_, r, 0);
    _getData(rtv_, r, 1, &item->data, &item->size);
    item->format = kelUtfRtv_GetDataUint8(rtv_, r, 2);
    item->channels = kelUtfRtv_GetDataUint8(rtv_, r, 3);
    item->streaming = kelUtfRtv_GetDataUint8(rtv_, r, 4);
    item->samplingRate = kelUtfRtv_GetDataUint32(rtv_, r, 5);
    // Tables with six columns or fewer carry no sample count, which is reported as 0.
    item->numSamples = GetNumFields() > 6 ? kelUtfRtv_GetDataUint32(rtv_, r, 6) : 0;
    return 1;
}

int32_t KelAuTblModac::GetItem(uint32_t index, KelAuTblModacItem* item) const
{
    if (index >= count_)
        return 0;
    int32_t r = (int32_t)index;
    item->controlName = kelUtfRtv_GetDataStr(rtv_, r, 0);
    item->patternName = kelUtfRtv_GetDataStr(rtv_, r, 1);
    item->type = kelUtfRtv_GetDataUint8(rtv_, r, 2);
    _getData(rtv_, r, 3, &item->graphTable, &item->graphTableSize);
    // The byte 0 to 255 becomes 0.0 to 1.0, for example 51 gives 0.2.
    item->randomRange = GetNumFields() > 4 ? (float)kelUtfRtv_GetDataUint8(rtv_, r, 4) / 255.0f : 0.0f;
    return 1;
}

// The row is not checked here, so the caller must keep it within the table's record count. Each
// maximum is stored in the column before its minimum.
void kelAuTbl_ReadIgrItem(const _kel_utf_rtv_obj* rtv, int32_t row, KelAuTblIgrItem* item)
{
    item->graphType = kelUtfRtv_GetDataUint8(rtv, row, 0);
    item->inputMax = kelUtfRtv_GetDataFloat32(rtv, row, 1);
    item->inputMin = kelUtfRtv_GetDataFloat32(rtv, row, 2);
    item->outputMax = kelUtfRtv_GetDataFloat32(rtv, row, 3);
    item->outputMin = kelUtfRtv_GetDataFloat32(rtv, row, 4);
    _getData(rtv, row, 5, &item->pointTable, &item->pointTableSize);
}

static void _setFilter(KelAuFilterRecord* f, uint32_t type, float a0, float a1, float b0, float b1, float c0, float c1,
                       uint8_t mode)
{
    f->type = type;
    f->pair[0][0] = a0;
    f->pair[0][1] = a1;
    f->pair[1][0] = b0;
    f->pair[1][1] = b1;
    f->pair[2][0] = c0;
    f->pair[2][1] = c1;
    f->mode = mode;
}

int32_t KelAuTblSyn::GetItem(uint32_t index, KelAuTblSynItem* item) const
{
    if (index >= count_)
        return 0;
    const _kel_utf_rtv_obj* t = rtv_;
    int32_t r = (int32_t)index;
    // Both helpers return float, so the divisions below keep their fractions.
    auto u16 = [t, r](int32_t c) { return (float)kelUtfRtv_GetDataUint16(t, r, c); };
    auto s16 = [t, r](int32_t c) { return (float)kelUtfRtv_GetDataSint16(t, r, c); };

    item->name = kelUtfRtv_GetDataStr(t, r, 0);
    item->synthType = kelUtfRtv_GetDataUint8(t, r, 1);
    item->playType = kelUtfRtv_GetDataUint8(t, r, 2);
    item->soundElementOrChildren = kelUtfRtv_GetDataStr(t, r, 3);
    item->modacList = kelUtfRtv_GetDataStr(t, r, 4);
    // Stored in signed thousandths: 1000 becomes 1.0.
    item->volume = s16(5) / 1000.0f;
    item->pitch = s16(6);
    item->predelay = (float)kelUtfRtv_GetDataUint32(t, r, 7);
    // Columns 9 to 13 are taken unscaled; only the sixth envelope value, column 14, is in
    // thousandths.
    for (int32_t i = 0; i < 5; i++)
        item->envelope[i] = u16(9 + i);
    item->envelope[5] = u16(14) / 1000.0f;
    item->sendName20 = kelUtfRtv_GetDataStr(t, r, 20);
    item->sendName21 = kelUtfRtv_GetDataStr(t, r, 21);
    // Dry levels fill columns 22 to 29 and wet levels 31 to 38, because column 30 holds a name. A
    // stored 255 becomes 1.0.
    for (int32_t i = 0; i < 8; i++) {
        item->drySend[i] = u16(22 + i) / 255.0f;
        item->wetSend[i] = u16(31 + i) / 255.0f;
        item->wetSendName[i] = kelUtfRtv_GetDataStr(t, r, 39 + i);
    }
    item->sendName30 = kelUtfRtv_GetDataStr(t, r, 30);
    item->voiceLimitGroupName = kelUtfRtv_GetDataStr(t, r, 47);
    item->refusalFlag = kelUtfRtv_GetDataUint8(t, r, 48);
    item->priority = kelUtfRtv_GetDataUint8(t, r, 49);
    item->priorityChangeDelay = u16(50);
    item->priorityChangeAmount = kelUtfRtv_GetDataSint8(t, r, 51);
    item->zero = 0;

    // Columns from 52 up are read only when the table is wider than the basic layout; otherwise
    // the item gets fixed defaults, so its fields are filled either way.
    if (GetNumFields() > KELAU_TBL_SYN_COLUMNS) {
        for (int32_t i = 0; i < 8; i++) {
            item->drySendGain[i] = u16(58 + i) / 255.0f;
            item->wetSendGain[i] = u16(66 + i) / 255.0f;
        }
        _setFilter(&item->filter2, kelUtfRtv_GetDataUint8(t, r, 74), u16(75) / 1000.0f, u16(76) / 1000.0f, 0.0f,
                   1.0f, u16(77) / 1000.0f, u16(78) / 1000.0f, 2);
        float a = u16(16) / 1000.0f;
        float b = u16(17) / 1000.0f;
        float low, lowGain, high, highGain;
        // Two zero cutoffs mean the band is stored ready-made, as positions and gains in
        // thousandths; otherwise the positions are converted from the cutoffs and both gains are
        // 1.
        if (a == 0.0f && b == 0.0f) {
            low = u16(80) / 1000.0f;
            lowGain = u16(81) / 1000.0f;
            high = u16(82) / 1000.0f;
            highGain = u16(83) / 1000.0f;
        } else {
            low = KelAuFilter::ConvertFreqToValue(a);
            lowGain = 1.0f;
            high = KelAuFilter::ConvertFreqToValue(b);
            highGain = 1.0f;
        }
        _setFilter(&item->filterLowHigh, 5, low, lowGain, high, highGain, 0.0f, 1.0f,
                   kelUtfRtv_GetDataUint8(t, r, 19));
        item->pan3dVolume[0] = s16(52) / 1000.0f;
        item->pan3dVolume[1] = s16(53) / 1000.0f;
        item->pan3dAngle[0] = s16(54);
        item->pan3dAngle[1] = s16(55) / 1000.0f;
        item->pan3dDistance[0] = s16(56) / 1000.0f;
        item->pan3dDistance[1] = s16(57) / 1000.0f;
    } else {
        for (int32_t i = 0; i < 8; i++) {
            // 1.0 is what a stored 255 gives in the wider layout.
            item->drySendGain[i] = 1.0f;
            item->wetSendGain[i] = 1.0f;
        }
        _setFilter(&item->filter2, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2);
        float a = u16(16);
        float b = u16(17);
        float low = 0.0f, high = 1.0f;
        // Equal cutoffs, including two zeros, leave the band fully open at 0 to 1. Cutoffs of 240
        // and 2400 would give about 0.333 and 0.667.
        if (a != b) {
            low = KelAuFilter::ConvertFreqToValue(a);
            high = KelAuFilter::ConvertFreqToValue(b);
        }
        _setFilter(&item->filterLowHigh, 5, low, 1.0f, high, 1.0f, 0.0f, 1.0f, 2);
        for (int32_t i = 0; i < 2; i++)
            item->pan3dVolume[i] = item->pan3dAngle[i] = item->pan3dDistance[i] = 0.0f;
    }
    return 1;
}
