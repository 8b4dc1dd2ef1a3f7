/*
 * Maps control values onto voice parameters. Table rows are turned into graphs of scaled points, a
 * pattern owns its graphs, a small per-slot object refers to a pattern without owning it, and a
 * group owns the slots. For a voice, the group finds the player's control by name for each filled
 * slot, gets a randomised value from it and passes that to the pattern, which evaluates its graphs
 * and folds the results into the parameter packet. The same graphs can also be queried by control
 * name and type without a packet. Graphs, patterns and groups are allocated first and initialised
 * second, and a failed second step destroys the half-built object.
 */
#include "middleware/audio/kelau_modac.h"

#include <cstring>

#include "middleware/audio/kelau_utility.h"
#include "middleware/base/kel_error.h"

KelAuModacGraph* KelAuModacGraph::Create(_kelheap_struct* heap, const KelAuTblIgrItem* row)
{
    KelAuModacGraph* g = new (heap, KEL_HEAP_TYPE_TEMPORARY, "KelAuModacGraph", 4) KelAuModacGraph();
    if (g == nullptr) {
        kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, "E2006082514", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    // The heap has to be stored before _initialize, which allocates from it, and before Destroy,
    // which frees the points through it.
    g->heap_ = heap;
    if (!g->_initialize(row)) {
        g->Destroy();
        return nullptr;
    }
    return g;
}

// The table object is needed only while the points are converted, so each path after its creation
// destroys it again. The points array of a failed call is left for Destroy to free.
int32_t KelAuModacGraph::_initialize(const KelAuTblIgrItem* row)
{
    type_ = row->graphType;
    // A row without a point table and a table that cannot be opened end in the same error report.
    _kel_utf_rtv_obj* t = row->pointTable != nullptr
                              ? kelUtfRtv_CreateWithHeapType(heap_, (KelHeapType)KEL_HEAP_TYPE_FIX, row->pointTable,
                                                             row->pointTableSize)
                              : nullptr;
    if (t == nullptr) {
        kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, "E2006082515", KEL_ERR_NO_MEMORY);
        return 0;
    }
    uint32_t n = (uint32_t)kelUtfRtv_GetNumRecord(t);
    if (n > 0) {
        points_ = (Point*)kelHeap_Alloc(heap_, (int32_t)(8 * n), "KelAuModacPointArray", 4,
                                        (KelHeapType)KEL_HEAP_TYPE_TEMPORARY);
        if (points_ == nullptr || n > 0x0FFFFFFF) {
            kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, "E2006082516", KEL_ERR_NO_MEMORY);
            kelUtfRtv_Destroy(t);
            return 0;
        }
    }
    for (uint32_t i = 0; i < n; i++) {
        // Both columns hold fractions in units of 1/10000 that are stretched over the row's
        // ranges. With inputMin 1 and inputMax 3, a stored 2500 becomes 0.25 and then 1 + 0.25 * 2
        // = 1.5.
        float in = (float)kelUtfRtv_GetDataUint16(t, (int32_t)i, 0) / 10000.0f;
        float out = (float)kelUtfRtv_GetDataUint16(t, (int32_t)i, 1) / 10000.0f;
        points_[i].input = row->inputMin + in * (row->inputMax - row->inputMin);
        points_[i].output = row->outputMin + out * (row->outputMax - row->outputMin);
    }
    // The count is set only once the array is filled, so a failed call leaves a graph that reports
    // no points.
    numPoints_ = n;
    kelUtfRtv_Destroy(t);
    return 1;
}

void KelAuModacGraph::Destroy()
{
    if (points_ != nullptr)
        kelHeap_Free(heap_, points_);
    delete this;
}

// Needs the points in ascending input order, because the two ends decide the flat parts and the
// scan stops at the first point not below x. For points (0, 0), (0.5, 1), (1, 0) and x = 0.75 it
// stops at the third point and returns 1 + 0.25 / 0.5 * (0 - 1) = 0.5.
float KelAuModacGraph::CalcOutputValue(float x) const
{
    if (numPoints_ == 0)
        return 0.0f;
    if (x <= points_[0].input)
        return points_[0].output;
    const Point& last = points_[numPoints_ - 1];
    if (x >= last.input)
        return last.output;
    for (uint32_t i = 1; i < numPoints_; i++) {
        const Point& b = points_[i];
        // Two points with the same input make a step. At exactly that input the earlier point's
        // output is returned, and just above it the later point's.
        if (b.input >= x) {
            const Point& a = points_[i - 1];
            float span = b.input - a.input;
            if (span == 0.0f)
                return b.output;
            return a.output + (x - a.input) / span * (b.output - a.output);
        }
    }
    // An ordinary x is below last.input here and has returned from the loop. A NaN fails each
    // comparison and ends up on this line.
    return last.output;
}

// The out parameters are left untouched when 0 is returned, so callers must test the result before
// reading them. The last input comes first in the argument list.
int32_t KelAuModacGraph::GetInputEnds(float* last, float* first) const
{
    if (numPoints_ == 0)
        return 0;
    *last = points_[numPoints_ - 1].input;
    *first = points_[0].input;
    return 1;
}

void KelAuModacPattern::Destroy()
{
    Finalize();
    delete this;
}

// Runs before the delete in Destroy because the destructor frees nothing. Clearing the pointer and
// the count makes a second call do nothing.
void KelAuModacPattern::Finalize()
{
    if (graphs_ != nullptr) {
        for (uint32_t i = 0; i < numGraphs_; i++)
            if (graphs_[i] != nullptr)
                graphs_[i]->Destroy();
        kelHeap_Free(heap_, graphs_);
    }
    graphs_ = nullptr;
    numGraphs_ = 0;
}

// Takes the highest last input and the lowest first input over the graphs that have points.
void KelAuModacPattern::GetInputRange(float* maximum, float* minimum) const
{
    float hi = 0.0f, lo = 0.0f;
    bool any = false;
    for (uint32_t i = 0; i < numGraphs_; i++) {
        float last, first;
        if (!graphs_[i]->GetInputEnds(&last, &first))
            continue;
        // The flag lets the first graph replace the starting zeros. Without it a single graph from
        // 2 to 5 would report a minimum of 0.
        if (!any || last > hi)
            hi = last;
        if (!any || first < lo)
            lo = first;
        any = true;
    }
    *maximum = hi;
    *minimum = lo;
}

// Counts newlines and adds one for a last entry that has none, so "a:b\nc:d" gives 2 with or
// without a closing newline. An empty line in the middle counts as an entry too.
int32_t KelAuModacPattern::GetNumModacFromListStr(const char* list)
{
    if (list == nullptr || list[0] == '\0')
        return 0;
    int32_t n = 0;
    size_t len = 0;
    for (; list[len] != '\0'; len++)
        if (list[len] == '\n')
            n++;
    // len is at least 1 here because the empty string has already returned.
    return list[len - 1] != '\n' ? n + 1 : n;
}

int32_t KelAuModacPattern::ExtractNameFromListStr(const char* list, int32_t index, char* out, int32_t capacity)
{
    // Terminating the buffer first gives the caller an empty string on each failure path, provided
    // there is room for one character.
    if (capacity > 0)
        out[0] = '\0';
    if (list == nullptr || index < 0 || capacity <= 0)
        return 0;
    const char* p = list;
    for (int32_t i = 0; i < index; i++) {
        p = strchr(p, '\n');
        if (p == nullptr)
            return 0;
        p++;
    }
    // The end of the string after a closing newline is not an entry, which agrees with
    // GetNumModacFromListStr. An empty line is one and succeeds with an empty name.
    if (*p == '\0')
        return 0;
    int32_t n = 0;
    // Stopping at capacity - 1 keeps room for the terminator. A capacity of 4 cuts "abcdef" to
    // "abc" and still returns 1.
    while (p[n] != '\0' && p[n] != '\n' && n < capacity - 1) {
        out[n] = p[n];
        n++;
    }
    out[n] = '\0';
    return 1;
}

// Splits "engine:rise:x" into "engine" and "rise". Both buffers must hold capacity characters, and
// both are set to empty strings before the entry is looked at.
void KelAuModacPattern::SplitName(const char* entry, char* control, char* pattern, int32_t capacity)
{
    if (capacity <= 0)
        return;
    control[0] = pattern[0] = '\0';
    if (entry == nullptr)
        return;
    const char* colon = strchr(entry, ':');
    // Without a colon the whole entry is the control name and the pattern name stays empty.
    size_t n = colon != nullptr ? (size_t)(colon - entry) : strlen(entry);
    if (n > (size_t)capacity - 1)
        n = (size_t)capacity - 1;
    memcpy(control, entry, n);
    control[n] = '\0';
    if (colon == nullptr)
        return;
    const char* p = colon + 1;
    // A run of colons counts as one separator, so "a::b" yields the pattern "b" and not an empty
    // name.
    while (*p == ':')
        p++;
    size_t m = 0;
    while (p[m] != '\0' && p[m] != ':' && m < (size_t)capacity - 1) {
        pattern[m] = p[m];
        m++;
    }
    pattern[m] = '\0';
}

KelAuModacPatternStandard* KelAuModacPatternStandard::Create(_kelheap_struct* heap, const KelAuTblModacItem* row)
{
    KelAuModacPatternStandard* p =
        new (heap, KEL_HEAP_TYPE_TEMPORARY, "AuModacPtnStd", 4) KelAuModacPatternStandard();
    if (p == nullptr) {
        kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, "E2006082509", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    p->heap_ = heap;
    // Only the name pointers are kept, so the text behind them must outlive the pattern and
    // everything that asks it for a name.
    p->controlName_ = row->controlName;
    p->patternName_ = row->patternName;
    p->randomRange_ = row->randomRange;
    if (!p->Initialize(row)) {
        p->Destroy();
        return nullptr;
    }
    return p;
}

// Builds one graph per record of the nested table. On failure the graphs made so far stay in the
// array, and Create's call to Destroy releases them.
int32_t KelAuModacPatternStandard::Initialize(const KelAuTblModacItem* row)
{
    _kel_utf_rtv_obj* t = row->graphTable != nullptr
                              ? kelUtfRtv_CreateWithHeapType(heap_, (KelHeapType)KEL_HEAP_TYPE_FIX, row->graphTable,
                                                             row->graphTableSize)
                              : nullptr;
    if (t == nullptr) {
        kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, "E2006082510", KEL_ERR_NO_MEMORY);
        return 0;
    }
    uint32_t n = (uint32_t)kelUtfRtv_GetNumRecord(t);
    // A table without records is valid. The pattern then leaves packets unchanged and GetValue
    // returns its neutral values.
    if (n == 0) {
        kelUtfRtv_Destroy(t);
        return 1;
    }
    graphs_ = n <= 0x0FFFFFFF ? (KelAuModacGraph**)kelHeap_Alloc(heap_, (int32_t)(4 * n), "KelAuModacGraphArray", 4,
                                                                  (KelHeapType)KEL_HEAP_TYPE_TEMPORARY)
                              : nullptr;
    if (graphs_ == nullptr) {
        kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, "E2006082511", KEL_ERR_NO_MEMORY);
        kelUtfRtv_Destroy(t);
        return 0;
    }
    // Zeroing the array and setting the count before the loop is what makes a partial failure
    // recoverable. If the third of five graphs fails, Finalize destroys two and skips three nulls.
    memset(graphs_, 0, 4 * n);
    numGraphs_ = n;
    for (uint32_t i = 0; i < n; i++) {
        KelAuTblIgrItem item;
        kelAuTbl_ReadIgrItem(t, (int32_t)i, &item);
        graphs_[i] = KelAuModacGraph::Create(heap_, &item);
        if (graphs_[i] == nullptr) {
            kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, "E2006082513", KEL_ERR_NO_MEMORY);
            kelUtfRtv_Destroy(t);
            return 0;
        }
    }
    // The graphs hold their own converted points by now, so the table object can go.
    kelUtfRtv_Destroy(t);
    return 1;
}

float KelAuModacPatternStandard::GetValue(float value, uint32_t graphType)
{
    for (uint32_t i = 0; i < numGraphs_; i++)
        if (graphs_[i]->GetType() == graphType)
            return graphs_[i]->CalcOutputValue(value);
    // These values change nothing in the caller's sum or product: a factor of 1 for volume and an
    // addend of 0 for the rest.
    return graphType == KelAu::MODAC_VOLUME ? 1.0f : 0.0f;
}

// Works on top of what the packet already holds, so several patterns applied in turn accumulate.
// Volume multiplies the gain; most other types scale the graph's output by the packet's gain for
// that parameter and add it to the offset.
void KelAuModacPatternStandard::SetVoiceParameters(KelAuVoiceParameterPacket* p, float value)
{
    // Dry sends are gathered first and added once after the loop. Two graphs for the same send
    // with outputs 0.2 and 0.7 therefore count as 0.7 within one pattern, whereas sends from
    // different patterns add up.
    float dry[8] = {};
    bool anyDry = false;
    for (uint32_t i = 0; i < numGraphs_; i++) {
        uint32_t type = graphs_[i]->GetType();
        float y = graphs_[i]->CalcOutputValue(value);
        if (type == KelAu::MODAC_VOLUME)
            p->volume.gain *= y;
        else if (type == KelAu::MODAC_PITCH)
            p->pitch.offset += p->pitch.gain * y;
        else if (type == KelAu::MODAC_PREDELAY)
            p->predelay.offset += p->predelay.gain * y;
        else if (type == KelAu::MODAC_LOW_CUTOFF)
            p->filterLowHigh.pair[0][0] += p->filterLowHigh.pair[0][1] * y;
        else if (type == KelAu::MODAC_HIGH_CUTOFF) {
            float* high = p->filterLowHigh.pair[1];
            // The high cutoff is lowered from its present value by high[1] * (1 - y), so y = 1
            // leaves it alone. With high[0] = 0.9, high[1] = 1 and y = 0.75 the result is 0.65.
            high[0] = 1.0f - ((1.0f - high[0]) + high[1] * (1.0f - y));
        } else if (type >= KelAu::MODAC_DRY_SEND_0 && type < KelAu::MODAC_WET_SEND_0) {
            dry[type - KelAu::MODAC_DRY_SEND_0] = y;
            anyDry = true;
        } else if (type >= KelAu::MODAC_WET_SEND_0 && type < KelAu::MODAC_PAN3D_ANGLE) {
            uint32_t w = type - KelAu::MODAC_WET_SEND_0;
            p->wetSendOffset[w] += p->wetSendGain[w] * y;
        } else if (type == KelAu::MODAC_PAN3D_ANGLE)
            p->pan3dAngle.offset += p->pan3dAngle.gain * y;
        else if (type == KelAu::MODAC_PAN3D_DISTANCE)
            p->pan3dDistance.offset += p->pan3dDistance.gain * y;
        else if (type == KelAu::MODAC_GATE) {
            p->modacGateValue += y;
            // Bit 4 of setFlags records that a gate value is present. modacGateOn is raised only
            // when the bit was still clear, while the gate values themselves add up.
            if ((p->setFlags & 4) == 0)
                p->modacGateOn = 1;
            p->setFlags |= 4;
        }
    }
    if (anyDry)
        for (int c = 0; c < 8; c++)
            p->drySendOffset[c] += p->drySendGain[c] * dry[c];
}

// The pattern is referred to and not owned: Destroy leaves it alone, so it must outlive this
// object. It must not be null either, since the forwarding methods use it untested;
// KelAuModacGroup::CreateModac checks that.
KelAuModac* KelAuModac::Create(_kelheap_struct* heap, KelAuModacPattern* pattern)
{
    KelAuModac* m = new (heap, KEL_HEAP_TYPE_TEMPORARY, "AuModac", 4) KelAuModac();
    if (m == nullptr) {
        kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, "E06092200", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    m->pattern_ = pattern;
    m->Initialize();
    return m;
}

void KelAuModac::Destroy()
{
    Finalize();
    delete this;
}

void KelAuModac::SetVoiceParameters(KelAuVoiceParameterPacket* packet, float value)
{
    pattern_->SetVoiceParameters(packet, value);
}

float KelAuModac::GetValue(float value, uint32_t graphType)
{
    return pattern_->GetValue(value, graphType);
}

const char* KelAuModac::GetControlName()
{
    return pattern_->GetControlName();
}

float KelAuModac::GetRandomRange()
{
    return pattern_->GetRandomRange();
}

// The comparison is exact and case-sensitive, and a null on either side never matches.
int32_t KelAuModac::IsControledBy(const char* name)
{
    const char* own = GetControlName();
    return name != nullptr && own != nullptr && strcmp(own, name) == 0;
}

// The value also seeds the kept randomised value, so GetRandomizedValue has a result to return
// before the first draw.
KelAuModacControl* KelAuModacControl::Create(_kelheap_struct* heap, float value)
{
    KelAuModacControl* c = new (heap, KEL_HEAP_TYPE_TEMPORARY, "AuModacControl", 4) KelAuModacControl(value);
    if (c == nullptr)
        kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, "E2008052000A", KEL_ERR_NO_MEMORY);
    return c;
}

void KelAuModacControl::Destroy()
{
    delete this;
}

// Takes effect at the next draw; the kept randomised value is not recomputed.
void KelAuModacControl::SetRandomRange(float offset, float gain)
{
    rangeOffset_ = offset;
    rangeGain_ = gain;
}

// With value 0.9, gain 1, offset 0 and range 0.2, the interval 0.7 to 1.1 is cut to 0.7 to 1.0,
// and r = 0.5 gives 0.85. Cutting the interval and not the result keeps draws from piling up at 0
// and 1.
float KelAuModacControl::Randomize(float range)
{
    float v = value_;
    float a = rangeGain_ * range + rangeOffset_;
    // A zero or negative width makes no draw and returns the control value as it is, without
    // clamping.
    if (a > 0.0f) {
        float lo = v - a < 0.0f ? 0.0f : v - a;
        float hi = v + a > 1.0f ? 1.0f : v + a;
        const KelAu::RandomFunctionObject* rnd = KelAu::RandomFunctionObject::GetInstance();
        float r = (float)rnd->Draw() / (float)rnd->GetMax();
        v = lo + r * (hi - lo);
    }
    randomized_ = v;
    return v;
}

float KelAuModacControl::GetRandomizedValue(float range)
{
    return controlFlag_ ? Randomize(range) : randomized_;
}

KelAuModacGroup* KelAuModacGroup::Create(_kelheap_struct* heap, uint32_t slots)
{
    KelAuModacGroup* g = new (heap, KEL_HEAP_TYPE_TEMPORARY, "AuModacGroup", 4) KelAuModacGroup();
    if (g == nullptr) {
        kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, "E06092600", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    g->heap_ = heap;
    // Initialize takes the slot count from this member, so it has to be set first.
    g->numSlots_ = slots;
    if (!g->Initialize()) {
        g->Destroy();
        return nullptr;
    }
    return g;
}

int32_t KelAuModacGroup::Initialize()
{
    // A group without slots is valid. Its loops do nothing and each slot index is refused as out
    // of range.
    if (numSlots_ == 0)
        return 1;
    slots_ = numSlots_ <= 0x0FFFFFFF ? (KelAuModac**)kelHeap_Alloc(heap_, (int32_t)(4 * numSlots_), "AuModac**", 4,
                                                                    (KelHeapType)KEL_HEAP_TYPE_TEMPORARY)
                                     : nullptr;
    if (slots_ == nullptr) {
        kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, "E06092601", KEL_ERR_NO_MEMORY);
        // Resetting the count keeps the loops that run up to numSlots_ away from the null array.
        numSlots_ = 0;
        return 0;
    }
    // Null marks a free slot, which CreateModac and all the slot loops rely on.
    memset(slots_, 0, 4 * numSlots_);
    return 1;
}

void KelAuModacGroup::Finalize()
{
    if (slots_ != nullptr) {
        for (uint32_t i = 0; i < numSlots_; i++)
            if (slots_[i] != nullptr)
                slots_[i]->Destroy();
        kelHeap_Free(heap_, slots_);
    }
    slots_ = nullptr;
    numSlots_ = 0;
}

void KelAuModacGroup::Destroy()
{
    Finalize();
    delete this;
}

// An occupied slot is refused and not replaced; call DestroyModac on it first.
int32_t KelAuModacGroup::CreateModac(KelAuModacPattern* pattern, uint32_t slot)
{
    if (slot >= numSlots_) {
        kelErr_Notify2(KEL_ERR_LEVEL_ERROR, "E06092601:Specified index(%d) exceeds the maximum number of MODACs(%d)",
                       (intptr_t)slot, (intptr_t)numSlots_);
        return 0;
    }
    if (slots_[slot] != nullptr) {
        kelErr_Notify1(KEL_ERR_LEVEL_ERROR, "E06092602:A MODAC already exist in specified index(%d)", (intptr_t)slot);
        return 0;
    }
    // A null pattern or a failed creation stores null, so the slot stays free for another try.
    slots_[slot] = pattern != nullptr ? KelAuModac::Create(heap_, pattern) : nullptr;
    if (slots_[slot] == nullptr) {
        kelErr_Notify1(KEL_ERR_LEVEL_ERROR, "E06092603:Failed to create a MODAC '%s'",
                       (intptr_t)(pattern != nullptr ? pattern->GetPatternName() : ""));
        return 0;
    }
    return 1;
}

// Destroys the slot's object but not its pattern. An empty slot is passed over without a report.
void KelAuModacGroup::DestroyModac(uint32_t slot)
{
    if (slot >= numSlots_) {
        kelErr_Notify2(KEL_ERR_LEVEL_ERROR, "E06092604:Specified index(%d) exceeds the maximum number of MODACs(%d)",
                       (intptr_t)slot, (intptr_t)numSlots_);
        return;
    }
    if (slots_[slot] != nullptr) {
        slots_[slot]->Destroy();
        slots_[slot] = nullptr;
    }
}

const char* KelAuModacGroup::GetControlName(uint32_t slot)
{
    if (slot >= numSlots_) {
        kelErr_Notify2(KEL_ERR_LEVEL_ERROR, "E06092604:Specified index(%d) exceeds the maximum number of MODACs(%d)",
                       (intptr_t)slot, (intptr_t)numSlots_);
        return nullptr;
    }
    return slots_[slot] != nullptr ? slots_[slot]->GetControlName() : nullptr;
}

// Applies the filled slots in index order to one packet, so their effects accumulate.
void KelAuModacGroup::_setVoiceParameters(KelAuVoiceParameterPacket* packet, int32_t forPlay)
{
    for (uint32_t i = 0; i < numSlots_; i++) {
        KelAuModac* m = slots_[i];
        if (m == nullptr)
            continue;
        KelAuModacControl* c = packet->player != nullptr ? packet->player->GetModacControl(m->GetControlName()) : nullptr;
        // Without a player, or without a control of that name, the graphs are still applied,
        // evaluated at 0.
        float value = 0.0f;
        if (c != nullptr)
            value = forPlay ? c->Randomize(m->GetRandomRange()) : c->GetRandomizedValue(m->GetRandomRange());
        m->SetVoiceParameters(packet, value);
    }
}

void KelAuModacGroup::SetVoiceParametersForPlay(KelAuVoiceParameterPacket* packet)
{
    _setVoiceParameters(packet, 1);
}

void KelAuModacGroup::SetVoiceParametersForUpdate(KelAuVoiceParameterPacket* packet)
{
    _setVoiceParameters(packet, 0);
}

int32_t KelAuModacGroup::IsExistControlName(const char* name)
{
    return GetNumUsed(name) > 0;
}

// found is only ever set to 1, so the caller must clear it beforehand. Two matching volume MODACs
// giving 0.5 and 0.8 return 0.4; for another type the same outputs would return 1.3.
float KelAuModacGroup::GetParameterValue(const char* name, uint32_t graphType, KelAuModacControl* control,
                                         int32_t* found)
{
    float result = graphType == KelAu::MODAC_VOLUME ? 1.0f : 0.0f;
    for (uint32_t i = 0; i < numSlots_; i++) {
        KelAuModac* m = slots_[i];
        if (m == nullptr || !m->IsControledBy(name))
            continue;
        *found = 1;
        // Uses the control's plain value and not the randomised one, so a query neither draws nor
        // disturbs the kept value.
        float y = m->GetValue(control != nullptr ? control->GetControlValue() : 0.0f, graphType);
        if (graphType == KelAu::MODAC_VOLUME)
            result *= y;
        else
            result += y;
    }
    return result;
}

uint32_t KelAuModacGroup::GetNumUsed(const char* name)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < numSlots_; i++)
        if (slots_[i] != nullptr && slots_[i]->IsControledBy(name))
            n++;
    return n;
}

// Returns the pattern's own string and not the argument, so the result stays usable after the
// caller's buffer is gone, as long as the pattern exists.
const char* KelAuModacGroup::GetControlNamePointer(const char* name)
{
    for (uint32_t i = 0; i < numSlots_; i++)
        if (slots_[i] != nullptr && slots_[i]->IsControledBy(name))
            return slots_[i]->GetControlName();
    return nullptr;
}
