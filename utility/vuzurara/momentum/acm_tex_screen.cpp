/*
 * Moves and recolours four corner vertices and hands them to the leaf's primitive spangle as one
 * quad. ExecCalling1st allocates the vertex and control arrays, loads them from the parameter
 * record and sets ready, without which ExecCallingNow and DrawCallingNow do nothing. Each call
 * with a nonzero step advances the controls, and _refreshPolygon copies their current values into
 * the vertices that DrawCallingNow submits. Texture coordinates are kept in the vertices alone, so
 * scrolling accumulates there from call to call.
 */
#include "utility/vuzurara/momentum/acm_tex_screen.h"

#include <cstring>

#include "spangle/kernel/hy_spk_heap.h"
#include "utility/vuzurara/momentum/acm_particle.h"

namespace {

// Keeps the low eight bits without clamping, so channels must already lie within 0 to 255; 256
// would come out as 0.
uint32_t _byte(float v) { return uint32_t(AcmTruncate(v)) & 0xffu; }

void _initCtrl(_acmTexScreen::_ElementCtrl* c, const float start[4], const float end[4], int32_t t0, int32_t t1)
{
    std::memcpy(c->start, start, sizeof(c->start));
    std::memcpy(c->end, end, sizeof(c->end));
    c->startTime = t0;
    c->endTime = t1;
    c->_InitElement();
}

}  // namespace

// A span of zero or negative length leaves active at 0, so current holds the start value and
// _CalcCurElemnt never divides by a zero duration.
void _acmTexScreen::_ElementCtrl::_InitElement()
{
    duration = endTime - startTime;
    remaining = float(duration);
    std::memset(delta, 0, sizeof(delta));
    std::memcpy(current, start, sizeof(current));
    active = duration > 0 ? 1 : 0;
    lastStep = 0.0f;
}

void _acmTexScreen::_ElementCtrl::_CalcCurElemnt(int time, float step)
{
    if (!active)
        return;
    if (time > endTime) {
        active = 0;
        std::memcpy(current, end, sizeof(current));
        return;
    }
    if (time <= startTime)
        return;
    // Takes off the previous step, not this one, so the first moving call still yields the start
    // value. With a span of 0 to 10 and steps of 1, time 1 gives k = 0, time 2 gives 0.1 and time
    // 10 gives 0.9; time 11 then snaps to the end value above.
    remaining -= lastStep;
    lastStep = step;
    const float k = (float(duration) - remaining) / float(duration);
    for (int i = 0; i < 4; i++) {
        delta[i] = (end[i] - start[i]) * k;
        current[i] = start[i] + delta[i];
    }
}

_acmTexScreen::_acmTexScreen(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf),
      quad{nullptr, 4, 0, -1, 0},
      vertices(nullptr),
      positionCtrls(nullptr),
      colorCtrls(nullptr),
      mode(0),
      scrollU(0.0f),
      scrollV(0.0f),
      scrollStart(0),
      scrollEnd(0),
      ready(0),
      blend(0),
      useSpangleColor(0),
      p_(nullptr)
{
    SetTag("MPBE");
    state |= ACK_MOM_DRAWS;
    p_ = static_cast<const _acmTexScreenParam*>(AcmParamRecord(this, sizeof(_acmTexScreenParam)));
    if (!p_)
        return;
    // _corner reads entries[0] of each list without a test, so one missing, empty or invalid list
    // turns the whole module off.
    for (const _acmGoalKeyList* list : p_->corners) {
        if (!list || list->count == 0 || !AcmGoalKeysValid(this, list, sizeof(_acmTexScreenCorner))) {
            flags |= ACK_MOM_FLAG_OFF;
            return;
        }
    }
}

_acmTexScreen::~_acmTexScreen() { _release(); }

_ackMomBase* _acmTexScreen::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmTexScreen(trunk, branch, leaf);
}

unsigned _acmTexScreen::GetId() { return 611; }

const _acmTexScreenCorner* _acmTexScreen::_corner(unsigned k) const
{
    return static_cast<const _acmTexScreenCorner*>(p_->corners[k]->entries[0]->record);
}

void _acmTexScreen::_release()
{
    if (vertices)
        SpkHeapFree(vertices, 0);
    if (positionCtrls)
        SpkHeapFree(positionCtrls, 0);
    if (colorCtrls)
        SpkHeapFree(colorCtrls, 0);
    // Cleared so that the destructor can run this again after a failed ExecCalling1st without
    // freeing twice.
    vertices = nullptr;
    positionCtrls = nullptr;
    colorCtrls = nullptr;
    ready = 0;
}

void _acmTexScreen::ExecCalling1st(SpMatrix* m, float)
{
    if (IsOff())
        return;
    vertices = static_cast<_spkPrimitivePolygon*>(SpkHeapAlloc(4 * sizeof(_spkPrimitivePolygon), 0));
    positionCtrls = static_cast<_ElementCtrl*>(SpkHeapAlloc(4 * sizeof(_ElementCtrl), 0));
    colorCtrls = static_cast<_ElementCtrl*>(SpkHeapAlloc(4 * sizeof(_ElementCtrl), 0));
    // One failure gives back whatever was allocated and turns the module off; _refreshPolygon
    // relies on this test when it reads the spangle.
    if (!vertices || !positionCtrls || !colorCtrls || !leafStatus || !leafStatus->spangle) {
        _release();
        flags |= ACK_MOM_FLAG_OFF;
        return;
    }
    mode = p_->mode;
    blend = p_->blend;
    useSpangleColor = p_->useSpangleColor;
    // The sign flips here: a positive scroll in the record lowers the coordinates.
    scrollU = -p_->scrollU;
    scrollV = -p_->scrollV;
    scrollStart = p_->scrollStart;
    scrollEnd = p_->scrollEnd;
    for (unsigned k = 0; k < 4; k++) {
        const _acmTexScreenCorner* c = _corner(k);
        const float from[4] = {c->start[0], c->start[1], 0.0f, 0.0f};
        const float to[4] = {c->end[0], c->end[1], 0.0f, 0.0f};
        _initCtrl(&positionCtrls[k], from, to, c->positionStart, c->positionEnd);
        _initCtrl(&colorCtrls[k], c->startColor, c->endColor, c->colorStart, c->colorEnd);
    }
    const float u[4] = {p_->u0, p_->u0, p_->u1, p_->u1};
    const float v[4] = {p_->v0, p_->v1, p_->v0, p_->v1};
    for (unsigned k = 0; k < 4; k++) {
        vertices[k].u = u[k];
        vertices[k].v = v[k];
    }
    ready = 1;
    _refreshPolygon(0, m);
}

void _acmTexScreen::ExecCallingNow(SpMatrix* m, float step)
{
    if (IsOff() || !ready)
        return;
    const int t = AcmTruncate(GetMyCounter());
    // Scrolling adds a fixed amount per call, not scaled by step, so without this exit the texture
    // would creep on while time stands still.
    if (step == 0.0f)
        return;
    for (unsigned k = 0; k < 4; k++) {
        positionCtrls[k]._CalcCurElemnt(t, step);
        colorCtrls[k]._CalcCurElemnt(t, step);
    }
    // Equal bounds mean no scrolling. Bounds of 10 and 20 scroll from time 10 through 20, and 10
    // and -1 scroll from 10 onwards.
    const bool scrolling = scrollStart != scrollEnd && t >= scrollStart && (scrollEnd == -1 || t <= scrollEnd);
    _refreshPolygon(scrolling ? 1 : 0, m);
}

void _acmTexScreen::_refreshPolygon(unsigned scroll, SpMatrix*)
{
    const SpkSpangleBase* sp = leafStatus->spangle;
    for (unsigned k = 0; k < 4; k++) {
        _spkPrimitivePolygon& v = vertices[k];
        v.x = positionCtrls[k].current[0];
        v.y = positionCtrls[k].current[1];
        v.z = 0.0f;
        if (useSpangleColor) {
            const SpColorReal& c = sp->generalColor;
            v.color = AcmPackColor(c.r, c.g, c.b, c.a);
        } else {
            const float* c = colorCtrls[k].current;  // alpha, red, green, blue
            // Packs red in the top byte and alpha in the lowest, though the array starts with
            // alpha: {255, 128, 0, 0} becomes 0x800000FF.
            v.color = _byte(c[1]) << 24 | _byte(c[2]) << 16 | _byte(c[3]) << 8 | _byte(c[0]);
        }
    }
    if (!scroll)
        return;
    for (unsigned k = 0; k < 4; k++) {
        _spkPrimitivePolygon& v = vertices[k];
        v.u += scrollU;
        v.v += scrollV;
        float du = 0.0f, dv = 0.0f;
        if (v.u > 1.0f)
            du = -1.0f;
        if (v.v > 1.0f)
            dv = -1.0f;
        if (v.u < -1.0f)
            du = 1.0f;
        if (v.v < -1.0f)
            dv = 1.0f;
        // All four corners shift by the same whole unit, which keeps the quad's extent. With u of
        // 0, 0, 1, 1 and a scroll of 0.1, corner 2 reaches 1.1 and pulls the set to -0.9, -0.9,
        // 0.1, 0; corner 3 then adds its own 0.1 and ends at 0.1.
        for (unsigned j = 0; j < 4; j++) {
            vertices[j].u += du;
            vertices[j].v += dv;
        }
    }
}

void _acmTexScreen::DrawCallingNow(SpMatrix*, float)
{
    if (IsOff() || !ready)
        return;
    // A leaf whose spangle is of another kind draws nothing.
    auto* prim = dynamic_cast<SpkSpanglePrimitive*>(leafStatus->spangle);
    if (!prim)
        return;
    quad = _spkPrimEntryTex2D{vertices, 4, 0, -1, mode <= 1 ? 1 : 0};
    prim->blendMode = blend;
    prim->DrawPrimitiveEntry(SPK_PRIM_ENTRY_TEX_2D, &quad);
}
