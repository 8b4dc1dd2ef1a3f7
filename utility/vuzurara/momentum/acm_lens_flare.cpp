/*
 * Draws a lens flare: textured quads along the line from the light's screen point through the
 * screen centre, then a white full-screen flash. The constructor takes the parameter record and
 * checks the element list, ExecCalling1st allocates a quad, position and colour per element,
 * ExecCallingNow stores the leaf's position as the light, and DrawCallingNow projects it and
 * draws. Positions and the clock in total advance only in a draw that gets past its early returns.
 * A failed check or allocation sets the off flag.
 */
#include "utility/vuzurara/momentum/acm_lens_flare.h"

#include <cmath>
#include <new>

#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/nn/hy_spk_essence_texture.h"
#include "spangle/nn/hy_spk_util.h"
#include "spangle/nn/hy_spk_util_essence.h"
#include "utility/vuzurara/ack_mom_lib.h"
#include "utility/vuzurara/momentum/acm_particle.h"

namespace {

// The blend mode of the element quads: additive.
constexpr uint32_t kFlareBlend = 4;

float _distance2(float ax, float ay, float bx, float by)
{
    const float dx = ax - bx;
    const float dy = ay - by;
    return std::sqrt(dx * dx + dy * dy);
}

// The value of a two-point curve at x: below the lower point its value,
// beyond the upper its value, linear between. Two points at one distance
// give the lower point's value rather than dividing by zero.
float _twoPointCurve(float x, float p1, float v1, float p2, float v2)
{
    float pa = p1, va = v1, pb = p2, vb = v2;
    if (pb < pa) {
        pa = p2, va = v2, pb = p1, vb = v1;
    }
    // Tested before the equal-point case: with both points at 1, an x of 2 gives vb and an x of 1
    // gives va.
    if (x > pb)
        return vb;
    if (x < pa || pb <= pa)
        return va;
    // Points (1, 2) and (3, 4) at x = 2 give 2 + 2 * 1 / 2 = 3.
    return va + (vb - va) * (x - pa) / (pb - pa);
}

void _unit(SpVector* v)
{
    const float l = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    // A zero vector stays zero, which avoids a division by zero and makes its dot products 0.
    if (l > 0.0f) {
        v->x /= l;
        v->y /= l;
        v->z /= l;
    }
}

void _setQuad(_acmFlareQuad* q, float x, float y, float w, float h, uint32_t color, uint32_t surface)
{
    // Each row is a corner: the signs of its x and y offsets, then u and v. With x = 100 and w =
    // 40 the sides lie at 80 and 120.
    static const float kCorner[4][4] = {{-1, -1, 0, 0}, {-1, 1, 0, 1}, {1, -1, 1, 0}, {1, 1, 1, 1}};
    for (int i = 0; i < 4; i++) {
        _spkPrimitivePolygon& v = q->vertices[i];
        v.x = x + kCorner[i][0] * w / 2.0f;
        v.y = y + kCorner[i][1] * h / 2.0f;
        v.z = 0.0f;
        v.color = color;
        v.u = kCorner[i][2];
        v.v = kCorner[i][3];
    }
    // The entry points at this quad's own vertices, so a copied quad would still refer to the old
    // ones.
    q->entry = _spkPrimEntryTex2D{q->vertices, 4, 0, int32_t(surface), 0};
}

}  // namespace

_acmLensFlare::_acmLensFlare(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf),
      quads(nullptr),
      lightPos(0.0f, 0.0f, 0.0f),
      element(nullptr),
      elementNum(0),
      texture(0),
      scale(1.0f),
      total(0.0f),
      colors(nullptr),
      positions(nullptr),
      p_(nullptr)
{
    SetTag("MLFL");
    state |= ACK_MOM_DRAWS;
    flash = _acmFlareQuad{};
    p_ = static_cast<const _acmLensFlareParam*>(AcmParamRecord(this, sizeof(_acmLensFlareParam)));
    if (!p_)
        return;
    // The later methods read the list after testing only IsOff(), so a missing or invalid one has
    // to switch the module off here.
    if (!p_->elements) {
        SpkLogPrint("[Doz][Err]Momentum 613: no element list.\n");
        flags |= ACK_MOM_FLAG_OFF;
    } else if (!AcmGoalKeysValid(this, p_->elements, sizeof(_acmLensFlareElement))) {
        flags |= ACK_MOM_FLAG_OFF;
    }
}

_acmLensFlare::~_acmLensFlare() { _release(); }

_ackMomBase* _acmLensFlare::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmLensFlare(trunk, branch, leaf);
}

unsigned _acmLensFlare::GetId() { return 613; }

float _acmLensFlare::_GetValueRandom(float a, float b) const { return a + SpkRandom(b - a); }

const _acmLensFlareElement* _acmLensFlare::_element(int32_t i) const
{
    // No checks here: i must be below elementNum, and the constructor has already checked the
    // list.
    return static_cast<const _acmLensFlareElement*>(p_->elements->entries[i]->record);
}

// Runs after a failed set-up and again from the destructor; clearing the pointers keeps the second
// run from freeing anything twice.
void _acmLensFlare::_release()
{
    if (colors)
        SpkHeapFree(colors, 0);
    if (positions)
        SpkHeapFree(positions, 0);
    delete[] quads;
    colors = nullptr;
    positions = nullptr;
    quads = nullptr;
}

void _acmLensFlare::ExecCalling1st(SpMatrix*, float)
{
    if (IsOff())
        return;
    // Every element is served, however many: the tables are sized by the count.
    elementNum = int32_t(p_->elements->count);
    SpkSpangleBase* sp = leafStatus ? leafStatus->spangle : nullptr;
    if (elementNum > 0) {
        const unsigned n = unsigned(elementNum);
        quads = new (std::nothrow) _acmFlareQuad[n]();
        colors = static_cast<SpColorReal*>(SpkHeapAlloc(n * sizeof(SpColorReal), 0));
        positions = static_cast<float*>(SpkHeapAlloc(n * sizeof(float), 0));
    }
    // One failed allocation gives up all three tables. An empty list needs none, but a spangle is
    // required, as the draw reads leafStatus->spangle without a null test.
    if (!sp || (elementNum > 0 && (!quads || !colors || !positions))) {
        _release();
        flags |= ACK_MOM_FLAG_OFF;
        return;
    }
    // The random colours are drawn once, so an element keeps its colour from frame to frame.
    for (int32_t i = 0; i < elementNum; i++) {
        const _acmLensFlareElement* e = _element(i);
        positions[i] = e->start;
        colors[i].r = _GetValueRandom(e->red[0], e->red[1]);
        colors[i].g = _GetValueRandom(e->green[0], e->green[1]);
        colors[i].b = _GetValueRandom(e->blue[0], e->blue[1]);
        colors[i].a = 1.0f;
    }
    // The quads are screen pixels, so the spangle's world matrix is not used.
    sp->primitiveFlags |= SPK_PRIM_NO_WORLD_MATRIX;
    AcmStartApply(this);
}

void _acmLensFlare::ExecCallingNow(SpMatrix* m, float)
{
    if (IsOff() || !m)
        return;
    lightPos = SpVector(m->m[12], m->m[13], m->m[14]);
}

void _acmLensFlare::ExecCallingAfter(SpMatrix*, float) { AcmAfterWindow(this); }

void _acmLensFlare::Exec(SpMatrix*, float) {}

void _acmLensFlare::DrawCallingNow(SpMatrix* m, float step)
{
    // An empty list draws nothing at all, the flash included.
    if (IsOff() || elementNum <= 0 || !m)
        return;
    SpkSpangleBase* sp = leafStatus->spangle;
    auto* prim = dynamic_cast<SpkSpanglePrimitive*>(sp);
    SpkEnv* env = _gpCurrentEnv;
    SpkCamera* cam = env ? env->camera : nullptr;
    if (!prim || !cam)
        return;
    const uint32_t screenW = env->screenWidth;
    const uint32_t screenH = env->screenHeight;
    const float hw = float(screenW / 2);
    const float hh = float(screenH / 2);
    // hw is the unit of the screen distances and a divisor below, so it must not be 0.
    if (hw <= 0.0f)
        return;
    float lx = hw;
    float ly = hh;
    SpVector light = lightPos;
    SpkCalculateProjection(cam, &light, &lx, &ly);
    const SpVector c = cam->position;
    const float a = float(uint32_t(AcmTruncate(sp->materialColor.a * 255.0f)) & 0xffu);
    const float lc = _distance2(lx, ly, hw, hh);
    const SpVector toCamera(c.x - lightPos.x, c.y - lightPos.y, c.z - lightPos.z);
    const float e = std::sqrt(toCamera.x * toCamera.x + toCamera.y * toCamera.y + toCamera.z * toCamera.z);
    float k = 1.0f;
    if (p_->facingRange > 0) {
        SpVector u = toCamera;
        _unit(&u);
        SpVector f(m->m[8], m->m[9], m->m[10]);
        _unit(&f);
        // Facing towards or away counts the same. With a range of 45 this is 2 * |cos| - 1: 1 when
        // the leaf's third axis points along the line to the camera, 0 at 60 degrees and clamped
        // below that.
        k = (std::fabs(u.x * f.x + u.y * f.y + u.z * f.z) - 1.0f) * 90.0f / float(p_->facingRange) + 1.0f;
        if (k < 0.0f)
            k = 0.0f;
    }
    const bool colorSet = (leafStatus->leafFlags & ACK_LEAF_COLOR_SET) != 0;
    // Sizes only from a texture essence; anything else gives size 0.
    SpkEssenceBase* images = prim->GetTexture();
    for (int32_t i = 0; i < elementNum; i++) {
        element = _element(i);
        texture = element->surface;
        const float p = positions[i];
        // p may pass 1, which puts the quad beyond the centre: with lx = 100, hw = 320, p = 2 and
        // the light level with the centre, x is 640 - 100 = 540 and d is 440 / 320 = 1.375.
        const float x = hw * p + lx * (1.0f - p);
        const float y = hh * p + ly * (1.0f - p);
        const float d = _distance2(x, y, lx, ly) / hw;
        scale = _twoPointCurve(d, element->sizeP1, element->sizeAtP1, element->sizeP2, element->sizeAtP2);
        scale *= _twoPointCurve(e, p_->camDistance1, p_->camSize1, p_->camDistance2, p_->camSize2);
        const float w = float(SpkTexGetSizeW(images, texture)) * scale;
        const float h = float(SpkTexGetSizeH(images, texture)) * scale;
        int32_t q;
        // Opacity runs from the near value to the middle one: a = 200, values 1 and 0.5, near 0,
        // middle 1 and d = 0.5 give 100 + 100 * 0.5 = 150. The divisors cannot be 0, since each
        // branch is reached only with d between its two bounds.
        if (d < element->opacityNear) {
            q = AcmTruncate(element->opacityBelowNear * a);
        } else if (d < element->opacityMiddle) {
            const float mid = element->opacityAtMiddle * a;
            const float near = element->opacityBelowNear * a;
            q = AcmTruncate(mid + float(AcmTruncate(near - mid)) * (element->opacityMiddle - d) /
                                      (element->opacityMiddle - element->opacityNear));
        } else if (d < element->opacityFar) {
            // Falls to 0 towards opacityFar; from there on opacityBeyondFar applies, so the
            // opacity can jump.
            q = AcmTruncate(float(AcmTruncate(element->opacityAtMiddle * a)) * (element->opacityFar - d) /
                            (element->opacityFar - element->opacityMiddle));
        } else {
            q = AcmTruncate(element->opacityBeyondFar * a);
        }
        if (p_->facingRange > 0)
            q = AcmTruncate(float(q) * k);
        // The value is joined to the low byte of the packed colour, so anything over 255 would
        // spill into the colour bits.
        q = q < 0 ? 0 : (q > 255 ? 255 : q);
        SpColorReal col = colors[i];
        if (colorSet) {
            SpColorReal blended = colors[i];  // an unknown mode keeps the element's colour
            _ackMomBase::SetColor(&blended, _COLOR_BLEND_MODE(p_->colorBlendMode), &colors[i], &sp->materialColor);
            _ackColorRealClipUnderZero(&colors[i]);
            // Clipped too, so a sum beyond 1 stays bright instead of wrapping.
            _ackColorRealClipUnderZero(&blended);
            col = blended;
        }
        _setQuad(&quads[i], x, y, w, h, AcmPackColor(col.r, col.g, col.b, 0.0f) | uint32_t(q), texture);
        prim->SetTextureSurfaceNumber(texture);
        sp->blendMode = kFlareBlend;
        prim->DrawPrimitiveEntry(SPK_PRIM_ENTRY_TEX_2D, &quads[i].entry);
        // Moving after the quad is queued lets the first draw show the start position; total is
        // still the time before this step.
        if (element->moveTime >= 0.0f && element->moveTime <= total)
            positions[i] += element->speed * step;
    }
    total += step;
    const float strongest = p_->flashOpacity * 255.0f;
    // Strongest with the light at the centre: for hw = 320, reach 1, opacity 0.8 and lc = 160 it
    // is 0.5 * 204 = 102. Beyond the reach it turns negative and is set to 0 below.
    const int32_t g = p_->flashReach != 0.0f ? AcmTruncate((1.0f - lc / (p_->flashReach * hw)) * strongest) : 0;
    int32_t flashAlpha = AcmTruncate(float(g) * k);
    if (float(flashAlpha) > strongest)
        flashAlpha = AcmTruncate(strongest);
    else if (flashAlpha <= 0)
        flashAlpha = 0;
    if (flashAlpha > 255)
        flashAlpha = 255;
    const float fw = float(screenW);
    const float fh = float(screenH);
    // Centred at half the full size, the quad spans 0 to fw and 0 to fh; the colour is white with
    // the alpha in the low byte.
    _setQuad(&flash, fw / 2.0f, fh / 2.0f, fw, fh, 0xffffff00u | (uint32_t(flashAlpha) & 0xffu), texture);
    prim->DrawPrimitiveEntry(SPK_PRIM_ENTRY_2D, &flash.entry);
}
