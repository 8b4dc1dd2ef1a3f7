/*
 * Computes a colour from a parameter record and blends it into the leaf's scene object. The base
 * class holds the current colour, reads record fields by byte offset and applies the colour in
 * Exec; the derived classes only decide what the colour is. ExecCalling1st prepares their values
 * and ends with AcmStartApply, and the changing variants refresh the colour in ExecCallingNow. The
 * random variants use kind 3 to draw anew while running instead of only at the start. A separate
 * function looks a colour up in a keyed table.
 */
#include "utility/vuzurara/momentum/acm_material_color.h"

#include <cstring>

#include "spangle/kernel/hy_spk_spangle.h"
#include "spangle/nn/hy_spk_util.h"

namespace {

// Sin: period, then (high, low) per channel from +4, phase, counter kind.
constexpr unsigned kSinPeriod = 0;
// Each channel takes 8 bytes, high before low, so blue (channel 2) has its high at 20 and its low
// at 24.
constexpr unsigned kSinPairs = 4;
constexpr unsigned kSinPhase = 36;
constexpr unsigned kSinCounter = 40;
// Random normal: a range per channel, random kind.
constexpr unsigned kRandomKind = 32;
// Random sin: period range, high ranges per channel at +8 + 16c, low ranges
// at +16 + 16c, phase range, random kind, counter kind.
constexpr unsigned kRsPeriod = 0;
// High and low ranges alternate, each being two floats. Channel 1 has its high range at 24 and 28
// and its low range at 32 and 36.
constexpr unsigned kRsHigh = 8;
constexpr unsigned kRsLow = 16;
constexpr unsigned kRsPhase = 72;
constexpr unsigned kRsKind = 80;
constexpr unsigned kRsCounter = 84;

// Laid directly over the table data, so the field order and the 20-byte size are part of the data
// format.
struct _ColorEntry {
    float key;
    float rgba[4];
};

static_assert(sizeof(_ColorEntry) == 20, "colour table entry");

}  // namespace

void AcmColorTableLookup(const AcmParamList* table, float x, SpColorReal* out)
{
    if (!table || table->count == 0)
        return;
    const _ColorEntry* prev = nullptr;
    for (uint32_t i = 0; i < table->count; ++i) {
        const auto* e = static_cast<const _ColorEntry*>(table->Data(i));
        if (e->key >= x) {
            // At or below the first key there is nothing to blend with, so the first colour is
            // used unchanged.
            if (!prev) {
                out->r = e->rgba[0];
                out->g = e->rgba[1];
                out->b = e->rgba[2];
                out->a = e->rgba[3];
                return;
            }
            // prev failed the test above, so its key is below x and the divisor is positive. Keys
            // 10 and 20 with x = 15 give 0.5, and x = 20 gives exactly the later colour.
            const float f = (x - prev->key) / (e->key - prev->key);
            out->r = prev->rgba[0] + (e->rgba[0] - prev->rgba[0]) * f;
            out->g = prev->rgba[1] + (e->rgba[1] - prev->rgba[1]) * f;
            out->b = prev->rgba[2] + (e->rgba[2] - prev->rgba[2]) * f;
            out->a = prev->rgba[3] + (e->rgba[3] - prev->rgba[3]) * f;
            return;
        }
        prev = e;
    }
    // The table is not empty, so prev holds the last entry here.
    out->r = prev->rgba[0];
    out->g = prev->rgba[1];
    out->b = prev->rgba[2];
    out->a = prev->rgba[3];
}

// targetOffset is the byte position of the target word, with the blend mode 4 bytes after it. The
// constructors below place the two in the last 8 bytes of the record, for example offset 16 in a
// record of 24. The colour is white until a derived class sets it.
_acmMaterialColorBase::_acmMaterialColorBase(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l,
                                             unsigned paramBytes, unsigned targetOffset)
    : _ackMomBase(t, b, l), targetOffset_(targetOffset)
{
    _setColor(1.0f, 1.0f, 1.0f, 1.0f);
    AcmParamRecord(this, paramBytes);
}

void _acmMaterialColorBase::ExecCallingAfter(SpMatrix*, float) { AcmAfterWindow(this); }

void _acmMaterialColorBase::Exec(SpMatrix*, float)
{
    // The window test and the object are checked first, as the target and blend mode are needed
    // only when there is something to colour.
    if (!AcmApplies(this) || !leafStatus || !leafStatus->spangle)
        return;
    SpkSpangleBase* s = leafStatus->spangle;
    const auto mode = static_cast<SPK_COLOR_BLEND_MODE>(_u32(targetOffset_ + 4));
    if (_u32(targetOffset_) == 0) {
        s->CtrlMaterialColor(mode, &color);
        s->primitiveFlags |= SPK_PRIM_MATERIAL_COLOR;
        leafStatus->leafFlags |= ACK_LEAF_COLOR_SET;
    } else {
        s->CtrlGeneralColor(mode, &color);
    }
}

// Copies the bytes instead of casting the pointer, which avoids alignment and aliasing trouble.
// The offset must lie within the record size given to the constructor.
float _acmMaterialColorBase::_f32(unsigned offset) const
{
    float v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(param) + offset, sizeof(v));
    return v;
}

uint32_t _acmMaterialColorBase::_u32(unsigned offset) const
{
    uint32_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(param) + offset, sizeof(v));
    return v;
}

const AcmParamList* _acmMaterialColorBase::_list(unsigned offset) const
{
    const AcmParamList* list;
    std::memcpy(&list, reinterpret_cast<const uint8_t*>(param) + offset, sizeof(list));
    return list;
}

// The record word at offset is the kind of counter to read, not a counter value.
float _acmMaterialColorBase::_counter(unsigned offset) const { return AcmCounter(this, _u32(offset)); }

void _acmMaterialColorBase::_setColor(float r, float g, float b, float a)
{
    color.r = r;
    color.g = g;
    color.b = b;
    color.a = a;
}

_acmMaterialColorNormal::_acmMaterialColorNormal(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _acmMaterialColorBase(t, b, l, 24, 16)
{
    SetTag("MMCN");
}

_acmMaterialColorNormal::~_acmMaterialColorNormal() = default;

_ackMomBase* _acmMaterialColorNormal::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmMaterialColorNormal(t, b, l);
}

unsigned _acmMaterialColorNormal::GetId() { return 200; }

// The four floats at the start of the record are the colour. Nothing here changes it later, so
// this class has no ExecCallingNow.
void _acmMaterialColorNormal::ExecCalling1st(SpMatrix*, float)
{
    _setColor(_f32(0), _f32(4), _f32(8), _f32(12));
    AcmStartApply(this);
}

_acmMaterialColorSin::_acmMaterialColorSin(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _acmMaterialColorBase(t, b, l, 52, 44), speed(0.0f), halfRange{0.0f, 0.0f, 0.0f, 0.0f}
{
    SetTag("MMCS");
}

_acmMaterialColorSin::~_acmMaterialColorSin() = default;

_ackMomBase* _acmMaterialColorSin::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmMaterialColorSin(t, b, l);
}

unsigned _acmMaterialColorSin::GetId() { return 201; }

void _acmMaterialColorSin::ExecCalling1st(SpMatrix*, float)
{
    // Converts the period to degrees per counter unit; a period of 90 gives 4.
    speed = 360.0f / _f32(kSinPeriod);
    for (unsigned c = 0; c < 4; ++c)
        halfRange[c] = (_f32(kSinPairs + 8 * c) - _f32(kSinPairs + 8 * c + 4)) * 0.5f;
    AcmStartApply(this);
}

void _acmMaterialColorSin::ExecCallingNow(SpMatrix*, float)
{
    const float s = AcmOscillation(speed, _f32(kSinPhase), _counter(kSinCounter), 1.0f, 1.0f);
    float v[4];
    // The low value is the base and the oscillation scales half the range. High 1.0 and low 0.2
    // give a half range of 0.4, so a factor of 0 yields 0.2 and a factor of 2 yields 1.0.
    for (unsigned c = 0; c < 4; ++c)
        v[c] = halfRange[c] * s + _f32(kSinPairs + 8 * c + 4);
    _setColor(v[0], v[1], v[2], v[3]);
}

_acmMaterialColorRandomNormal::_acmMaterialColorRandomNormal(_ackTrunkStatus* t, _ackBranchStatus* b,
                                                             _ackLeafStatus* l)
    : _acmMaterialColorBase(t, b, l, 44, 36)
{
    SetTag("MCRN");
}

_acmMaterialColorRandomNormal::~_acmMaterialColorRandomNormal() = default;

_ackMomBase* _acmMaterialColorRandomNormal::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmMaterialColorRandomNormal(t, b, l);
}

unsigned _acmMaterialColorRandomNormal::GetId() { return 202; }

// k numbers the draw, 0 to 3 here, one for each channel.
float _acmMaterialColorRandomNormal::_GetValueRandom(float a, float b, unsigned k) const
{
    return AcmRandomValue(this, static_cast<int32_t>(_u32(kRandomKind)), a, b, k);
}

// Channel c has its range in the two floats at 8 * c and 8 * c + 4, so alpha uses 24 and 28.
void _acmMaterialColorRandomNormal::_SetValueRandomVector()
{
    float v[4];
    for (unsigned c = 0; c < 4; ++c)
        v[c] = _GetValueRandom(_f32(8 * c), _f32(8 * c + 4), c);
    _setColor(v[0], v[1], v[2], v[3]);
}

void _acmMaterialColorRandomNormal::ExecCalling1st(SpMatrix*, float)
{
    // Kind 3 leaves the drawing to ExecCallingNow, so the colour stays white until the first call
    // there with a nonzero step.
    if (static_cast<int32_t>(_u32(kRandomKind)) != 3)
        _SetValueRandomVector();
    AcmStartApply(this);
}

void _acmMaterialColorRandomNormal::ExecCallingNow(SpMatrix*, float step)
{
    // The step test keeps the colour steady while time stands still.
    if (static_cast<int32_t>(_u32(kRandomKind)) == 3 && step != 0.0f)
        _SetValueRandomVector();
}

_acmMaterialColorRandomSin::_acmMaterialColorRandomSin(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _acmMaterialColorBase(t, b, l, 96, 88), speed(0.0f), low{0.0f, 0.0f, 0.0f, 0.0f},
      halfRange{0.0f, 0.0f, 0.0f, 0.0f}, phase(0.0f)
{
    SetTag("MCRS");
}

_acmMaterialColorRandomSin::~_acmMaterialColorRandomSin() = default;

_ackMomBase* _acmMaterialColorRandomSin::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmMaterialColorRandomSin(t, b, l);
}

unsigned _acmMaterialColorRandomSin::GetId() { return 203; }

float _acmMaterialColorRandomSin::_GetValueRandom(float a, float b, unsigned k) const
{
    return AcmRandomValue(this, static_cast<int32_t>(_u32(kRsKind)), a, b, k);
}

// Gives each value its own draw number: 0 for the period, 1 to 4 for the lows, 5 to 8 for the
// highs and 9 for the phase. Changing the numbering would change which draw feeds which value.
void _acmMaterialColorRandomSin::_SetRandomParam()
{
    speed = 360.0f / _GetValueRandom(_f32(kRsPeriod), _f32(kRsPeriod + 4), 0);
    // The lows have to be drawn first, because each half range below is measured from its low.
    for (unsigned c = 0; c < 4; ++c)
        low[c] = _GetValueRandom(_f32(kRsLow + 16 * c), _f32(kRsLow + 16 * c + 4), 1 + c);
    for (unsigned c = 0; c < 4; ++c) {
        const float high = _GetValueRandom(_f32(kRsHigh + 16 * c), _f32(kRsHigh + 16 * c + 4), 5 + c);
        halfRange[c] = (high - low[c]) * 0.5f;
    }
    phase = _GetValueRandom(_f32(kRsPhase), _f32(kRsPhase + 4), 9);
}

// Turns counter value g into a colour from the drawn parameters, so _SetRandomParam must have run
// before.
void _acmMaterialColorRandomSin::_SetResult(float g)
{
    const float s = AcmOscillation(speed, phase, g, 1.0f, 1.0f);
    _setColor(halfRange[0] * s + low[0], halfRange[1] * s + low[1], halfRange[2] * s + low[2],
              halfRange[3] * s + low[3]);
}

void _acmMaterialColorRandomSin::ExecCalling1st(SpMatrix*, float)
{
    _SetRandomParam();
    // Sets a drawn colour at once, so the white default is already replaced before ExecCallingNow
    // first runs.
    _SetResult(_counter(kRsCounter));
    AcmStartApply(this);
}

void _acmMaterialColorRandomSin::ExecCallingNow(SpMatrix*, float step)
{
    // The updated-once mark is set at the end of this method, so the first call still uses the
    // parameters from ExecCalling1st and kind 3 redraws from the second call on. With a step of 0
    // the parameters stay, but the colour is still worked out from the counter.
    if (static_cast<int32_t>(_u32(kRsKind)) == 3 && step != 0.0f && AcmUpdatedOnce(this))
        _SetRandomParam();
    _SetResult(_counter(kRsCounter));
    AcmSetUpdatedOnce(this);
}
