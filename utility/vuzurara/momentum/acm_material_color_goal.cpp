/*
 * Two colour modules that move red, green, blue and alpha separately, each along its own key list.
 * The constructor checks all four lists and loads key 0 of each, ExecCalling1st gives the channels
 * their start time, and ExecCallingNow steps them and puts the four values together as one colour.
 * The first module has fixed targets and takes control messages that jump chosen channels to
 * another key; the second draws its values at random. A null key marks a channel that no longer
 * moves.
 */
#include "utility/vuzurara/momentum/acm_material_color.h"

namespace {

// Key lists of red, green, blue and alpha at +0 to +12.
constexpr unsigned kGoalCounter = 16;
constexpr unsigned kRandomKind = 16;
constexpr unsigned kRandomCounter = 20;

// A channel before its first key: from and to at 1, so the first segment
// runs from full intensity to key 0's target.
void _startChannel(AcmScalarWalk* w)
{
    w->key = nullptr;
    w->value = 1.0f;
    w->from = 1.0f;
    w->to = 1.0f;
    w->keyIndex = 0;
    w->duration = 0.0f;
    w->remaining = 0.0f;
    w->advance = 0.0f;
    w->power = 0.0f;
}

// One update of a channel; a walk that would stop keeps its last target.
void _walkChannel(AcmScalarWalk* w, const AcmParamList* keys, float step, const AcmScalarDraw* draw)
{
    if (!w->key)
        return;
    if (AcmScalarStep(w, keys, step, draw) == ACM_SCALAR_STOPPED) {
        w->value = w->to;
        // With key cleared, later updates return at the top and the value stays at the last
        // target.
        w->key = nullptr;
    }
}

}  // namespace

_acmMaterialColorGoal::_acmMaterialColorGoal(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _acmMaterialColorBase(t, b, l, 28, 20)
{
    SetTag("MMCG");
    for (AcmScalarWalk& w : channels)
        _startChannel(&w);
    for (unsigned c = 0; c < 4; ++c) {
        // A bad list ends the constructor before a key is loaded, so all four channels keep a null
        // key.
        if (!AcmNeedList(this, _list(4 * c), sizeof(AcmScalarKey), 1))
            return;
    }
    for (unsigned c = 0; c < 4; ++c)
        _SetParam(c, 0);
}

_acmMaterialColorGoal::~_acmMaterialColorGoal() = default;

_ackMomBase* _acmMaterialColorGoal::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmMaterialColorGoal(t, b, l);
}

unsigned _acmMaterialColorGoal::GetId() { return 204; }

void _acmMaterialColorGoal::_SetParam(unsigned channel, unsigned i)
{
    AcmScalarLoad(&channels[channel], _list(4 * channel), i, nullptr);
}

void _acmMaterialColorGoal::ExecCalling1st(SpMatrix*, float)
{
    const float g = _counter(kGoalCounter);
    for (AcmScalarWalk& w : channels)
        w.advance = g;
    AcmStartApply(this);
}

void _acmMaterialColorGoal::ExecCallingNow(SpMatrix*, float step)
{
    if (IsOff())
        return;
    for (unsigned c = 0; c < 4; ++c)
        _walkChannel(&channels[c], _list(4 * c), step, nullptr);
    _setColor(channels[0].value, channels[1].value, channels[2].value, channels[3].value);
}

void _acmMaterialColorGoal::ControlCallback(int kind, int value)
{
    if (IsOff())
        return;
    // The high 16 bits hold a key index and the low four bits choose channels: 0x00020005 sends
    // index 2 to channels 0 and 2, red and blue.
    const int index = static_cast<int>((static_cast<uint32_t>(value) >> 16) & 0xffffu);
    for (unsigned c = 0; c < 4; ++c) {
        if (!(value & (1 << c)))
            continue;
        AcmScalarWalk& w = channels[c];
        const AcmParamList* keys = _list(4 * c);
        const int i = AcmScalarControlIndex(&w, keys, kind, index, false);
        // A negative index leaves the channel on its present key.
        if (i >= 0)
            AcmScalarJump(&w, keys, static_cast<unsigned>(i), w.value, nullptr);
    }
}

_acmMaterialColorRandomGoal::_acmMaterialColorRandomGoal(_ackTrunkStatus* t, _ackBranchStatus* b,
                                                         _ackLeafStatus* l)
    : _acmMaterialColorBase(t, b, l, 32, 24)
{
    SetTag("MCRG");
    for (AcmScalarWalk& w : channels)
        _startChannel(&w);
    for (unsigned c = 0; c < 4; ++c) {
        if (!AcmNeedList(this, _list(4 * c), sizeof(AcmScalarRandomKey), 1))
            return;
    }
    for (unsigned c = 0; c < 4; ++c) {
        const AcmScalarDraw d = _draw(c);
        AcmScalarLoad(&channels[c], _list(4 * c), 0, &d);
    }
}

_acmMaterialColorRandomGoal::~_acmMaterialColorRandomGoal() = default;

_ackMomBase* _acmMaterialColorRandomGoal::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmMaterialColorRandomGoal(t, b, l);
}

unsigned _acmMaterialColorRandomGoal::GetId() { return 205; }

AcmScalarDraw _acmMaterialColorRandomGoal::_draw(unsigned channel) const
{
    return AcmScalarDraw{this, static_cast<int>(_u32(kRandomKind)), channel};
}

void _acmMaterialColorRandomGoal::ExecCalling1st(SpMatrix*, float)
{
    if (IsOff())
        return;
    const float g = _counter(kRandomCounter);
    for (AcmScalarWalk& w : channels)
        w.advance = g;
    AcmStartApply(this);
}

void _acmMaterialColorRandomGoal::ExecCallingNow(SpMatrix*, float step)
{
    if (IsOff())
        return;
    // Read once for all four channels and before the flag is set at the end, so the first update
    // keeps the values drawn by the constructor and every channel redraws in the same update.
    const bool redraw = static_cast<int>(_u32(kRandomKind)) == 3 && step != 0.0f && AcmUpdatedOnce(this);
    for (unsigned c = 0; c < 4; ++c) {
        const AcmScalarDraw d = _draw(c);
        // A finished channel has no key to draw from and keeps its last target.
        if (redraw && channels[c].key)
            AcmScalarRedraw(&channels[c], &d);
        _walkChannel(&channels[c], _list(4 * c), step, &d);
    }
    _setColor(channels[0].value, channels[1].value, channels[2].value, channels[3].value);
    AcmSetUpdatedOnce(this);
}
