/*
 * Draws a textured quad in screen coordinates whose corners and colours move between keyed start
 * and end values and whose texture can scroll. ExecCalling1st allocates the buffers, copies the
 * parameter head and lets the subclass set up four corner and four colour controls. ExecCallingNow
 * advances the controls and rebuilds the vertices, and DrawCallingNow passes them to the leaf's
 * primitive object. The subclasses differ in the source of the corners: one keyed rectangle, or
 * four corners keyed one by one. Their constructors check the keys first and turn the module off
 * if a list is bad, because later steps read the keys unchecked.
 */
#include "game/render/acm_tex_screen_game.h"

#include <cstring>

#include "game/app/startup.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "utility/vuzurara/momentum/acm_particle.h"

namespace {

// Keeps the low eight bits, so values wrap instead of clamping: 256 becomes 0 and -1 becomes 255.
// Components are therefore expected on a 0 to 255 scale.
uint32_t _byte(float v) { return uint32_t(AcmTruncate(v)) & 0xffu; }

// c0..c3 packed c1, c2, c3, c0 from the high byte down.
uint32_t _packElementColor(const float c[4]) { return _byte(c[1]) << 24 | _byte(c[2]) << 16 | _byte(c[3]) << 8 | _byte(c[0]); }

}  // namespace

_acmTexScreenGameBase::_acmTexScreenGameBase(_ackTrunkStatus* trunk, _ackBranchStatus* branch,
                                             _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf),
      entry{nullptr, 4, 0, -1, 0},
      vertices(nullptr),
      cornerCtrls(nullptr),
      colorCtrls(nullptr),
      mode(0),
      word1(0),
      word9(0),
      word3(0),
      scrollU(0),
      scrollV(0),
      scrollStart(0),
      scrollEnd(0),
      ready(0),
      blend(0),
      useLeafColor(0)
{
    SetTag("MPBE");
    state |= ACK_MOM_DRAWS;
}

_acmTexScreenGameBase::~_acmTexScreenGameBase() { _release(); }

// Serves both the destructor and a partly failed allocation. The pointers are cleared, so a second
// call frees nothing twice.
void _acmTexScreenGameBase::_release()
{
    if (vertices)
        SpkHeapFree(vertices, 0);
    if (cornerCtrls)
        SpkHeapFree(cornerCtrls, 0);
    if (colorCtrls)
        SpkHeapFree(colorCtrls, 0);
    vertices = nullptr;
    cornerCtrls = nullptr;
    colorCtrls = nullptr;
    ready = 0;
}

// Turns the module off at the first list that is missing, empty or invalid. The test for an empty
// list is what lets _firstRecord read entry 0.
int _acmTexScreenGameBase::_checkKeys(const _acmGoalKeyList* const* lists, unsigned count, unsigned recordSize)
{
    for (unsigned i = 0; i < count; i++) {
        if (!lists[i] || lists[i]->count == 0 || !AcmGoalKeysValid(this, lists[i], recordSize)) {
            flags |= ACK_MOM_FLAG_OFF;
            return 0;
        }
    }
    return 1;
}

// Only the first key of a list is used; further entries have no effect.
const void* _acmTexScreenGameBase::_firstRecord(const _acmGoalKeyList* list) { return list->entries[0]->record; }

// _InitElement takes no arguments, so the values and times must be in the control before it is
// called.
void _acmTexScreenGameBase::_init(_ElementCtrl* c, const float start[4], const float end[4], int32_t t0, int32_t t1)
{
    std::memcpy(c->start, start, sizeof(c->start));
    std::memcpy(c->end, end, sizeof(c->end));
    c->startTime = t0;
    c->endTime = t1;
    c->_InitElement();
}

// Without an environment the size is 0 by 0, which puts all percentage positions at 0.
void _acmTexScreenGameBase::_screenSize(float* w, float* h) const
{
    *w = _gpCurrentEnv ? float(_gpCurrentEnv->screenWidth) : 0.0f;
    *h = _gpCurrentEnv ? float(_gpCurrentEnv->screenHeight) : 0.0f;
}

void _acmTexScreenGameBase::ExecCalling1st(SpMatrix*, float)
{
    if (IsOff())
        return;
    vertices = static_cast<_spkPrimitivePolygon*>(SpkHeapAlloc(4 * sizeof(_spkPrimitivePolygon), 0));
    cornerCtrls = static_cast<_ElementCtrl*>(SpkHeapAlloc(4 * sizeof(_ElementCtrl), 0));
    colorCtrls = static_cast<_ElementCtrl*>(SpkHeapAlloc(4 * sizeof(_ElementCtrl), 0));
    // All three buffers or none: a single failure frees the others and turns the module off for
    // good.
    if (!vertices || !cornerCtrls || !colorCtrls) {
        _release();
        flags |= ACK_MOM_FLAG_OFF;
        return;
    }
    std::memset(static_cast<void*>(vertices), 0, 4 * sizeof(_spkPrimitivePolygon));
    const _acmTexScreenGameHead* p = _head();
    // Must be set before _screenSize below, because _acmTexScreenP chooses its screen by mode.
    mode = p->mode;
    word1 = p->word1;
    word9 = p->word9;
    word3 = p->word3;
    // The sign is turned, so a positive parameter lowers the coordinate: 0.01 moves u by -0.01 at
    // each scrolling call.
    scrollU = -p->scrollU;
    scrollV = -p->scrollV;
    scrollStart = p->scrollStart;
    scrollEnd = p->scrollEnd;
    blend = p->blend;
    useLeafColor = _useLeafColorWord();
    float w = 0, h = 0;
    _screenSize(&w, &h);
    _initElements(w, h);
    // Corner order is left top, left bottom, right top, right bottom. The corner positions from
    // _initElements must use the same order, or the picture is twisted.
    const float u[4] = {p->leftU, p->leftU, p->rightU, p->rightU};
    const float v[4] = {p->topV, p->bottomV, p->topV, p->bottomV};
    for (unsigned k = 0; k < 4; k++) {
        vertices[k].u = u[k];
        vertices[k].v = v[k];
    }
    ready = 1;
    // Fills positions and colours without scrolling, so a draw that comes before the first step
    // already has valid vertices.
    _refreshPolygon(0);
}

void _acmTexScreenGameBase::ExecCallingNow(SpMatrix*, float step)
{
    // A step of 0 leaves vertices and scroll as they are, so the quad stands still.
    if (IsOff() || !ready || step == 0.0f)
        return;
    const int t = AcmTruncate(GetMyCounter());
    for (unsigned k = 0; k < 4; k++) {
        cornerCtrls[k]._CalcCurElemnt(t, step);
        colorCtrls[k]._CalcCurElemnt(t, step);
    }
    // Both ends count: start 10 and end 20 scroll from t = 10 through 20. An end of -1 means no
    // end, and equal values turn scrolling off.
    const bool scrolling = scrollStart != scrollEnd && t >= scrollStart && (t <= scrollEnd || scrollEnd == -1);
    _refreshPolygon(scrolling ? 1 : 0);
}

void _acmTexScreenGameBase::_refreshPolygon(unsigned scroll)
{
    const SpkSpangleBase* sp = leafStatus ? leafStatus->spangle : nullptr;
    for (unsigned k = 0; k < 4; k++) {
        _spkPrimitivePolygon& v = vertices[k];
        v.x = cornerCtrls[k].current[0];
        v.y = cornerCtrls[k].current[1];
        v.z = 0.0f;
        // The leaf's colour replaces the keyed one for all four corners. Without a scene object
        // the keyed colour is used even if the leaf's was asked for.
        if (useLeafColor && sp) {
            const SpColorReal& c = sp->generalColor;
            v.color = AcmPackColor(c.r, c.g, c.b, c.a);
        } else {
            v.color = _packElementColor(colorCtrls[k].current);
        }
    }
    if (!scroll)
        return;
    // If one corner falls below -1, all four move up by 1 together, which keeps the span between
    // them. With scroll -0.01, u values -0.995 and 0.005 become -1.005 and -0.005, then -0.005 and
    // 0.995. On a repeating texture the jump cannot be seen.
    bool wrapU = false, wrapV = false;
    for (unsigned k = 0; k < 4; k++) {
        vertices[k].u += scrollU;
        vertices[k].v += scrollV;
        wrapU = wrapU || vertices[k].u < -1.0f;
        wrapV = wrapV || vertices[k].v < -1.0f;
    }
    for (unsigned k = 0; k < 4; k++) {
        if (wrapU)
            vertices[k].u += 1.0f;
        if (wrapV)
            vertices[k].v += 1.0f;
    }
}

void _acmTexScreenGameBase::DrawCallingNow(SpMatrix*, float)
{
    if (IsOff() || !ready || !leafStatus)
        return;
    // A leaf whose scene object is of another type draws nothing.
    auto* prim = dynamic_cast<SpkSpanglePrimitive*>(leafStatus->spangle);
    if (!prim)
        return;
    // Rebuilt on each draw from the current buffer and flag. The vertices still belong to this
    // module.
    entry = _spkPrimEntryTex2D{vertices, 4, 0, -1, _flag()};
    prim->blendMode = blend;
    prim->DrawPrimitiveEntry(SPK_PRIM_ENTRY_TEX_2D, &entry);
}

// ---- one keyed rectangle ----

_acmTexScreen_2::_acmTexScreen_2(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _acmTexScreenGameBase(trunk, branch, leaf)
{
    if (!AcmParamRecord(this, sizeof(_acmTexScreen_2Param)))
        return;
    // The single list pointer is passed as an array of one, so both subclasses can share the
    // check.
    _checkKeys(&AcmParam<_acmTexScreen_2Param>(this)->keys, 1, sizeof(_acmTexScreen_2Key));
}

_ackMomBase* _acmTexScreen_2::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmTexScreen_2(trunk, branch, leaf);
}

unsigned _acmTexScreen_2::GetId() { return 5021; }

const _acmTexScreenGameHead* _acmTexScreen_2::_head() const { return &AcmParam<_acmTexScreen_2Param>(this)->head; }

uint32_t _acmTexScreen_2::_useLeafColorWord() const { return AcmParam<_acmTexScreen_2Param>(this)->useLeafColor; }

void _acmTexScreen_2::_initElements(float w, float h)
{
    const auto* k = static_cast<const _acmTexScreen_2Key*>(_firstRecord(AcmParam<_acmTexScreen_2Param>(this)->keys));
    // Positions are percentages of the screen: startX 50 on a width of 640 gives 320. This point
    // is the right top corner, and the rectangle extends from it to the left and towards larger y.
    const float x0 = k->startX * w / 100.0f, y0 = k->startY * h / 100.0f;
    const float x1 = k->endX * w / 100.0f, y1 = k->endY * h / 100.0f;
    // Width 200 at scale 50 gives 100, so with x0 = 320 the corners lie at 220 and 320. The same
    // size serves start and end: the rectangle moves but does not grow.
    const float t = float(k->width) * k->widthScale / 100.0f;
    const float hh = float(k->height) * k->heightScale / 100.0f;
    const float from[4][2] = {{x0 - t, y0}, {x0 - t, y0 + hh}, {x0, y0}, {x0, y0 + hh}};
    const float to[4][2] = {{x1 - t, y1}, {x1 - t, y1 + hh}, {x1, y1}, {x1, y1 + hh}};
    // All four corners share the same times and colours, so the rectangle keeps its shape and has
    // one colour throughout.
    for (unsigned i = 0; i < 4; i++) {
        const float a[4] = {from[i][0], from[i][1], 0, 0};
        const float b[4] = {to[i][0], to[i][1], 0, 0};
        _init(&cornerCtrls[i], a, b, k->positionStart, k->positionEnd);
        _init(&colorCtrls[i], k->startColor, k->endColor, k->colorStart, k->colorEnd);
    }
}

int32_t _acmTexScreen_2::_flag() const { return (mode == 0 || mode == 1) ? 1 : 0; }

// ---- four keyed corners ----

_acmTexScreenP::_acmTexScreenP(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _acmTexScreenGameBase(trunk, branch, leaf)
{
    if (!AcmParamRecord(this, sizeof(_acmTexScreenPParam)))
        return;
    _checkKeys(AcmParam<_acmTexScreenPParam>(this)->keys, 4, sizeof(_acmTexScreenPKey));
}

_ackMomBase* _acmTexScreenP::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmTexScreenP(trunk, branch, leaf);
}

unsigned _acmTexScreenP::GetId() { return 5022; }

const _acmTexScreenGameHead* _acmTexScreenP::_head() const { return &AcmParam<_acmTexScreenPParam>(this)->head; }

uint32_t _acmTexScreenP::_useLeafColorWord() const { return AcmParam<_acmTexScreenPParam>(this)->useLeafColor; }

void _acmTexScreenP::_screenSize(float* w, float* h) const
{
    // Modes 3 to 5 key their corners to the resolution's screen, whatever the
    // environment's screen.
    if (mode >= 3 && mode <= 5) {
        const SCREEN_SIZE& s = GetCurrentScreenSize();
        *w = float(s.gameWidth);
        *h = float(s.gameHeight);
        return;
    }
    _acmTexScreenGameBase::_screenSize(w, h);
}

void _acmTexScreenP::_initElements(float w, float h)
{
    const auto* p = AcmParam<_acmTexScreenPParam>(this);
    // List i drives vertex i, so the lists must come in the order left top, left bottom, right
    // top, right bottom to match the texture coordinates. Each corner has its own path, times and
    // colours, so the quad can change shape and shade between corners.
    for (unsigned i = 0; i < 4; i++) {
        const auto* k = static_cast<const _acmTexScreenPKey*>(_firstRecord(p->keys[i]));
        // Percentages again: startX 25 on a width of 1280 gives 320. Values below 0 or above 100
        // place the corner off the screen.
        const float a[4] = {k->startX * w / 100.0f, k->startY * h / 100.0f, 0, 0};
        const float b[4] = {w * k->endX / 100.0f, h * k->endY / 100.0f, 0, 0};
        _init(&cornerCtrls[i], a, b, k->positionStart, k->positionEnd);
        _init(&colorCtrls[i], k->startColor, k->endColor, k->colorStart, k->colorEnd);
    }
}

int32_t _acmTexScreenP::_flag() const { return (mode == 0 || mode == 1 || mode == 3 || mode == 4) ? 1 : 0; }
