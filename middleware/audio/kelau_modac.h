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
    KelAuModacGraph() = default;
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
    KelAuModacPatternStandard() = default;
};

// One use of a pattern in a group slot.
class KelAuModac : public KelAllocator {
public:
    // Null (reported) when the memory is short.
    static KelAuModac* Create(_kelheap_struct* heap, KelAuModacPattern* pattern);
    virtual void Destroy();
    virtual void SetVoiceParameters(KelAuVoiceParameterPacket* packet, float value);
    virtual float GetValue(float value, uint32_t graphType);
    virtual const char* GetControlName();
    virtual float GetRandomRange();
    virtual ~KelAuModac() {}
    int32_t IsControledBy(const char* name);

protected:
    virtual int32_t Initialize() { return 1; }
    virtual void Finalize() {}

private:
    KelAuModac() = default;
    KelAuModacPattern* pattern_ = nullptr;
};

// A player's value of one control name, with its random range and the
// counts of who uses it; linked in the player's control list.
class KelAuModacControl : public KelAllocator, public KelListItem {
public:
    // Null (reported) when the memory is short.
    static KelAuModacControl* Create(_kelheap_struct* heap, float value);
    virtual void Destroy();
    virtual void SetPlayerReferenceCounter(uint32_t count) { playerReferences_ = count; }
    virtual uint32_t GetPlayerReferenceCounter() { return playerReferences_; }
    virtual void SetSynthReferenceFlag(uint32_t flag) { synthReference_ = flag; }
    virtual uint32_t GetSynthReferenceFlag() { return synthReference_; }
    virtual void SetControlFlag(uint32_t flag) { controlFlag_ = flag; }
    virtual void SetControlValue(float value) { value_ = value; }
    virtual float GetControlValue() { return value_; }
    virtual void SetRandomRange(float offset, float gain);
    virtual float GetRandomRangeOffset() { return rangeOffset_; }
    virtual float GetRandomRangeGain() { return rangeGain_; }
    virtual void SetControlName(const char* name) { name_ = name; }
    virtual const char* GetControlName() { return name_; }
    // Draws a new randomised value within gain x range + offset of the
    // control value, clamped to [0, 1], keeps it and returns it.
    virtual float Randomize(float range);
    // A new draw while the control flag is set, else the kept value.
    virtual float GetRandomizedValue(float range);
    virtual ~KelAuModacControl() {}

private:
    explicit KelAuModacControl(float value) : value_(value), randomized_(value) {}
    uint32_t playerReferences_ = 0;
    uint32_t synthReference_ = 0;
    float rangeOffset_ = 0.0f;
    float rangeGain_ = 1.0f;
    float value_;
    float randomized_;
    const char* name_ = nullptr;
    uint32_t controlFlag_ = 1;
};

// Slots of MODACs used by one player or synth, evaluated at the values of
// the owning player's controls.
class KelAuModacGroup : public KelAllocator {
public:
    enum { DEFAULT_SLOTS = 8 };
    // Null (reported) when the memory is short.
    static KelAuModacGroup* Create(_kelheap_struct* heap, uint32_t slots);
    static KelAuModacGroup* Create(_kelheap_struct* heap) { return Create(heap, DEFAULT_SLOTS); }
    virtual void Destroy();
    // 1 on success; 0 (reported) for a slot out of range or occupied, or a
    // failed creation.
    virtual int32_t CreateModac(KelAuModacPattern* pattern, uint32_t slot);
    virtual void DestroyModac(uint32_t slot);
    // Null for an empty slot or one out of range (reported).
    virtual const char* GetControlName(uint32_t slot);
    virtual void SetVoiceParametersForPlay(KelAuVoiceParameterPacket* packet);
    virtual void SetVoiceParametersForUpdate(KelAuVoiceParameterPacket* packet);
    virtual int32_t IsExistControlName(const char* name);
    // Volume graphs multiply from 1.0, every other type adds from 0; found
    // becomes 1 when a MODAC of the name exists.
    virtual float GetParameterValue(const char* name, uint32_t graphType, KelAuModacControl* control, int32_t* found);
    virtual uint32_t GetNumUsed(const char* name);
    virtual const char* GetControlNamePointer(const char* name);
    virtual ~KelAuModacGroup() {}
    uint32_t GetNumSlots() const { return numSlots_; }

protected:
    virtual int32_t Initialize();
    virtual void Finalize();

private:
    KelAuModacGroup() = default;
    void _setVoiceParameters(KelAuVoiceParameterPacket* packet, int32_t forPlay);
    _kelheap_struct* heap_ = nullptr;
    uint32_t numSlots_ = 0;
    KelAuModac** slots_ = nullptr;
};
