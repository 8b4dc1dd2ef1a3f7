// MODAC patterns of a cue sheet: a control name and graphs that map the
// control's value onto voice parameters, and the MODAC list strings of synths.
#pragma once
#include <cstdint>

#include "middleware/audio/kelau_player.h"
#include "middleware/audio/kelau_tbl.h"
#include "middleware/base/kel_allocator.h"

namespace KelAu {
enum ModacGraphType {
    MODAC_VOLUME = 0,
    MODAC_PITCH = 1,
    MODAC_PREDELAY = 2,
    MODAC_LOW_CUTOFF = 3,
    MODAC_HIGH_CUTOFF = 4,
    MODAC_DRY_SEND_0 = 5,
    MODAC_WET_SEND_0 = 13,
    MODAC_PAN3D_ANGLE = 21,
    MODAC_PAN3D_DISTANCE = 22,
    MODAC_GATE = 23,
};
}

class KelAuModacGraph : public KelAllocator {
public:
    struct Point {
        float input;
        float output;
    };
    // Null (reported) when the point table cannot be read or the memory is short.
    static KelAuModacGraph* Create(_kelheap_struct* heap, const KelAuTblIgrItem* row);
    void Destroy();
    uint32_t GetType() const { return type_; }
    uint32_t GetNumPoints() const { return numPoints_; }
    // Linear between the points, held flat outside them; 0 without points.
    float CalcOutputValue(float x) const;
    // Inputs of the last and the first point; 0 without points.
    int32_t GetInputEnds(float* last, float* first) const;

private:
    KelAuModacGraph() {}
    int32_t _initialize(const KelAuTblIgrItem* row);

    _kelheap_struct* heap_ = nullptr;
    uint32_t type_ = 0;
    uint32_t numPoints_ = 0;
    Point* points_ = nullptr;
};

class KelAuModacPattern : public KelAllocator {
public:
    enum { NAME_SIZE = 128 };
    virtual void Destroy();
    virtual void SetVoiceParameters(KelAuVoiceParameterPacket* packet, float value) = 0;
    virtual float GetValue(float value, uint32_t graphType) = 0;
    virtual ~KelAuModacPattern() {}

    const char* GetControlName() const { return controlName_; }
    const char* GetPatternName() const { return patternName_; }
    float GetRandomRange() const { return randomRange_; }
    uint32_t GetNumGraphs() const { return numGraphs_; }
    // 0 and 0 without graphs.
    void GetInputRange(float* maximum, float* minimum) const;

    // MODAC lists: entries separated by newlines, each "control:pattern".
    static int32_t GetNumModacFromListStr(const char* list);
    // Entry index of the list into out (at most capacity - 1 characters);
    // 0 when the list has no such entry.
    static int32_t ExtractNameFromListStr(const char* list, int32_t index, char* out, int32_t capacity);
    // The control name before the first colon and the pattern name after it
    // up to the next colon; each at most capacity - 1 characters.
    static void SplitName(const char* entry, char* control, char* pattern, int32_t capacity);

protected:
    virtual int32_t Initialize(const KelAuTblModacItem* row) = 0;
    virtual void Finalize();

    _kelheap_struct* heap_ = nullptr;
    const char* controlName_ = nullptr;
    const char* patternName_ = nullptr;
    float randomRange_ = 0.0f;
    uint32_t numGraphs_ = 0;
    KelAuModacGraph** graphs_ = nullptr;
};

class KelAuModacPatternStandard : public KelAuModacPattern {
public:
    // Null (reported) when a graph cannot be read or the memory is short.
    static KelAuModacPatternStandard* Create(_kelheap_struct* heap, const KelAuTblModacItem* row);
    void SetVoiceParameters(KelAuVoiceParameterPacket* packet, float value) override;
    // The first graph of the type; 1.0 for volume and 0 otherwise without one.
    float GetValue(float value, uint32_t graphType) override;
    ~KelAuModacPatternStandard() override {}

protected:
    int32_t Initialize(const KelAuTblModacItem* row) override;

private:
    KelAuModacPatternStandard() {}
};
