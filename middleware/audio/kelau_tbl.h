// Cue sheet binary tables: the table objects over the nested @UTF tables of a
// CSB, the records their rows are read into, and the filter-frequency mapping.
#pragma once
#include <cstdint>

#include "middleware/base/kel_allocator.h"
#include "middleware/base/kel_utfrtv.h"

struct KelAuTblCueItem {
    const char* name;
    uint32_t id;
    const char* synthName;
    const char* userData;
    uint8_t flags;
};

struct KelAuTblSdlItem {
    const char* name;
    const void* data;
    uint32_t size;
    uint32_t format;
    uint32_t samplingRate;
    uint8_t channels;
    uint8_t streaming;
    uint32_t numSamples;
};

struct KelAuTblModacItem {
    const char* controlName;
    const char* patternName;
    uint32_t type;
    const void* graphTable;
    uint32_t graphTableSize;
    float randomRange;
};

struct KelAuTblIgrItem {
    uint32_t graphType;
    const void* pointTable;
    uint32_t pointTableSize;
    float inputMax;
    float inputMin;
    float outputMax;
    float outputMin;
};

// A filter record as the voice packet carries it: a type, three
// (offset, gain) pairs and a mode byte.
struct KelAuFilterRecord {
    uint32_t type;
    float pair[3][2];
    uint8_t mode;
};

struct KelAuTblSynItem {
    const char* name;
    uint32_t synthType;
    uint32_t playType;
    const char* soundElementOrChildren;
    const char* modacList;
    float volume;
    float pitch;
    float predelay;
    float envelope[6];  // delay, attack, hold, decay, release, sustain
    KelAuFilterRecord filter2;
    KelAuFilterRecord filterLowHigh;
    uint32_t refusalFlag;
    const char* voiceLimitGroupName;
    uint32_t priority;
    float priorityChangeDelay;
    int8_t priorityChangeAmount;
    uint32_t zero;
    float drySend[8];
    float drySendGain[8];
    const char* sendName20;
    const char* sendName21;
    float wetSend[8];
    float wetSendGain[8];
    const char* sendName30;
    const char* wetSendName[8];
    float pan3dVolume[2];    // offset, gain
    float pan3dAngle[2];     // offset, gain
    float pan3dDistance[2];  // offset, gain
};

// Column counts a table needs before its rows may be read.
enum {
    KELAU_TBL_CSB_COLUMNS = 3,
    KELAU_TBL_CUE_COLUMNS = 3,
    KELAU_TBL_SYN_COLUMNS = 52,
    KELAU_TBL_SDL_COLUMNS = 6,
    KELAU_TBL_VLG_COLUMNS = 2,
    KELAU_TBL_MODAC_COLUMNS = 4,
    KELAU_TBL_IGR_COLUMNS = 6,
    KELAU_TBL_POINT_COLUMNS = 2,
};

class KelAuTbl : public KelAllocator {
public:
    virtual void Destroy();
    virtual ~KelAuTbl() {}
    // 1 when the table opened; on failure reports, finalizes and gives 0.
    virtual int32_t Initialize(_kelheap_struct* heap, const void* data, uint32_t size);
    virtual void Finalize();

    _kel_utf_rtv_obj* GetRtv() const { return rtv_; }
    uint32_t GetNumRecords() const { return count_; }
    int32_t GetNumFields() const { return rtv_ != nullptr ? kelUtfRtv_GetNumField(rtv_) : 0; }

protected:
    _kel_utf_rtv_obj* rtv_ = nullptr;
    uint32_t count_ = 0;
};

class KelAuTblCsb : public KelAuTbl {
public:
    ~KelAuTblCsb() override {}
};

class KelAuTblCue : public KelAuTbl {
public:
    ~KelAuTblCue() override {}
    // 0 for a row not below the count.
    int32_t GetItem(uint32_t index, KelAuTblCueItem* item) const;
};

class KelAuTblSyn : public KelAuTbl {
public:
    ~KelAuTblSyn() override {}
    // 0 for a row not below the count.
    int32_t GetItem(uint32_t index, KelAuTblSynItem* item) const;
};

class KelAuTblSdl : public KelAuTbl {
public:
    ~KelAuTblSdl() override {}
    int32_t GetItem(uint32_t index, KelAuTblSdlItem* item) const;
};

class KelAuTblVoiceLimitGroup : public KelAuTbl {
public:
    ~KelAuTblVoiceLimitGroup() override {}
};

class KelAuTblModac : public KelAuTbl {
public:
    ~KelAuTblModac() override {}
    int32_t GetItem(uint32_t index, KelAuTblModacItem* item) const;
};

// A graph row of a MODAC graph table.
void kelAuTbl_ReadIgrItem(const _kel_utf_rtv_obj* rtv, int32_t row, KelAuTblIgrItem* item);

class KelAuFilter {
public:
    static const float f_low;
    static const float f_high;
    // Hertz to the normalised cutoff: 24 Hz is 0, 24000 Hz is 1, logarithmic
    // between.
    static float ConvertFreqToValue(float frequency);
};
