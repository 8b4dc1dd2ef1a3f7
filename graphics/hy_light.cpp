/*
 * Keeps lights as Kfl handles, animates them from motion data and switches them into the
 * renderer's light slots. The shaping calls build a KfLightNNGL record and install it through
 * _putRecord, while the plain setters write straight to the handle. ExecMotion evaluates a
 * HyLightMotion at its current frame into a scratch light, which is then turned into such a
 * record. A HyLightPack takes lights with _setLight, numbers them with _updateLightSlot, and then
 * turns them on with _setup or _setupLightMask; that order matters, since switching reads the
 * numbers. The m_kind of a light decides both how the pack prepares its handle and whether it
 * takes a slot.
 */
#include "graphics/hy_light.h"

#include <cstring>
#include <new>

#include "graphics/hy_nn_shader_manager.h"
#include "graphics/hy_objmanager.h"
#include "graphics/kf_varn/kf_notify.h"
#include "model/DrawObj/nnimage.h"
#include "system/iz_const.h"
#include "system/iz_error.h"
#include "system/iz_heap.h"

namespace {

const int NOTIFY_LEVEL = 3;
const int CODE_NOT_IMPLEMENTED = 119;
const uint32_t HEAP_TAG = 0;
// Room for what nnCalcLightMotion writes: the pointer record and the largest light.
const unsigned LIGHT_SCRATCH_SIZE = 176;
static_assert(LIGHT_SCRATCH_SIZE >= sizeof(NNS_LIGHT_COPY), "scratch holds a light copy");

// The first letter is the lowest byte (0x4E is 'N'), so the value matches the four characters as a
// little-endian 32-bit read sees them.
const uint32_t TAG_NLLI = 0x494C4C4Eu;  // "NLLI"
const uint32_t TAG_NLML = 0x4C4D4C4Eu;  // "NLML"

// Shared start values for new lights, filled once by the constructor; the references below are
// aliases of the members. The zero colour also serves as the specular of the kinds that have none.
struct HyLightDefaults {
    KfVectorNNGL point;
    KfColorNNGL color;
    KfColorNNGL specular;
    KfColorNNGL zero;
    HyLightDefaults() {
        point.x = 0.0f;
        point.y = 0.0f;
        point.z = -1.0f;
        point.w = 1.0f;
        color.r = color.g = color.b = color.a = 1.0f;
        specular = color;
        zero.r = zero.g = zero.b = zero.a = 0.0f;
    }
};

const HyLightDefaults s_defaults;
const KfVectorNNGL& DefaultPoint = s_defaults.point;
const KfColorNNGL& DefaultColor = s_defaults.color;
const KfColorNNGL& DefaultSpecular = s_defaults.specular;
const KfColorNNGL& _col_zero = s_defaults.zero;

// Limits a colour component to 0..1, so 1.5 gives 1 and -0.2 gives 0. A NaN comes back unchanged,
// since both comparisons are false for it.
float _hyClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
float _hyNotNegative(float v) { return v < 0.0f ? 0.0f : v; }

// The parts of a record every light-shaping operation fills; the rest is 0.
KfLightNNGL _hyMakeRecord(uint32_t code, const NNS_VEC3& position, const NNS_RGBA& color, const NNS_RGBA& specular) {
    KfLightNNGL r;
    // Fields that a kind does not set, such as the target and angles of a point light, are then 0
    // and not stack contents.
    std::memset(&r, 0, sizeof(r));
    r.type = code;
    r.position.x = position.x;
    r.position.y = position.y;
    r.position.z = position.z;
    r.position.w = 1.0f;
    r.color = color;
    r.intensity = 1.0f;
    r.specular = specular;
    r.rangeFar = 1.0f;
    return r;
}

// A parallel record has no place, so its position field carries the vector opposite to the light's
// travel: a light shining along (0, -1, 0) is stored with position (0, 1, 0).
NNS_VEC3 _hyNegate(float x, float y, float z) { return NNS_VEC3{-x, -y, -z}; }

KfLightNNGL _hyParallelRecord(float dx, float dy, float dz, const NNS_RGBA& color, const NNS_RGBA& specular) {
    return _hyMakeRecord(KF_LIGHT_CODE_PARALLEL, _hyNegate(dx, dy, dz), color, specular);
}

// Stores the squares of both distances as attenuation next to the plain distances: a range of 10
// to 20 gives 100 and 400. The spot record fills the same two fields by a different formula, so
// their meaning depends on the type code.
KfLightNNGL _hyPointRecord(uint32_t code, const NNS_VEC3& position, const NNS_RGBA& color, const NNS_RGBA& specular,
                           float rangeNear, float rangeFar) {
    KfLightNNGL r = _hyMakeRecord(code, position, color, specular);
    r.attenuation0 = rangeNear * rangeNear;
    r.attenuation1 = rangeFar * rangeFar;
    r.rangeNear = rangeNear;
    r.rangeFar = rangeFar;
    return r;
}

KfLightNNGL _hySpotRecord(const NNS_VEC3& position, const NNS_VEC3& target, const NNS_RGBA& color, float rangeNear,
                          float rangeFar, int inner, int outer) {
    KfLightNNGL r = _hyMakeRecord(KF_LIGHT_CODE_TARGET_SPOT, position, color, _col_zero);
    r.target.x = target.x;
    r.target.y = target.y;
    r.target.z = target.z;
    r.target.w = 1.0f;
    r.innerAngle = inner;
    r.outerAngle = outer;
    // The two attenuation values describe the line attenuation0 * d + attenuation1, which is 1 at
    // the near distance and 0 at the far one. For 10 to 20 they are -0.1 and 2, giving 1 at d = 10
    // and 0 at d = 20. When both distances are equal the division is skipped and the line is
    // constantly 1.
    float span = rangeFar - rangeNear;
    if (span != 0.0f) {
        r.attenuation0 = -1.0f / span;
        r.attenuation1 = rangeFar / span;
    } else {
        r.attenuation0 = 0.0f;
        r.attenuation1 = 1.0f;
    }
    r.rangeNear = rangeNear;
    r.rangeFar = rangeFar;
    return r;
}

NNS_VEC3 _hyVec3(const KfVectorNNGL* v) { return NNS_VEC3{v->x, v->y, v->z}; }

// The direction that the angles turn (0, 0, 1) to, in the light's rotation order.
NNS_VEC3 _hyRotationDirection(int order, const NNS_ANGLE3& angle) {
    float sx, cx, sy, cy, sz, cz;
    nnSinCos(angle.x, &sx, &cx);
    nnSinCos(angle.y, &sy, &cy);
    nnSinCos(angle.z, &sz, &cz);
    // Turns about x first, then z, then y. With only y turned by a quarter, this and the two other
    // orders all give (1, 0, 0).
    if (order == 1) {
        return NNS_VEC3{cy * sz * sx + sy * cx, -cz * sx, cy * cx - sy * sz * sx};
    }
    // Turns about z, then x, then y. The z turn comes first and leaves (0, 0, 1) where it is, so
    // sz and cz do not appear.
    if (order == 4) {
        return NNS_VEC3{sy * cx, -sx, cy * cx};
    }
    // Any other order value is handled as x, then y, then z.
    return NNS_VEC3{cz * sy * cx + sz * sx, sz * sy * cx - cz * sx, cy * cx};
}

}  // namespace

HyLight::HyLight() : HyContainer(nullptr) {
    _initialize();
    // An error status left by the base keeps the light from becoming ready. READY is what the
    // destructor and _putRecord test before destroying the handle, and what ExecMotion demands.
    if (!TestStatus(IZ_STATUS_ERROR)) {
        m_destroyDelay = 0;
        SetStatus(IZ_STATUS_READY);
    }
}

HyLight::HyLight(void* data, HyLightType) : HyContainer(data) {
    _initialize();
    if (!TestStatus(IZ_STATUS_ERROR)) {
        HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED);
        m_destroyDelay = 0;
        SetStatus(IZ_STATUS_READY);
    }
}

HyLight::~HyLight() {
    if (TestStatus(IZ_STATUS_READY)) {
        KflDestroyLightHandle(&m_handle);
    }
}

// Gives the handle its start state: a white parallel light with range 10 to 20 and intensity 1.
// KflInitLightHandle has to come before the Kfl setters, which write into the handle. The specular
// starts white too, although the plain parallel kind has none; the pack clears it when it takes
// the light.
void HyLight::_initialize() {
    SetTypeTag(HY_TAG_LIGHT);
    ClearStatus(IZ_STATUS_READY);
    KflInitLightHandle(&m_handle);
    m_kind = HY_LIGHT_TYPE_PARALLEL;
    KflSetLightPosition(&m_handle, &DefaultPoint);
    KflSetLightDiffuseColor(&m_handle, &DefaultColor);
    KflSetLightSpecularColor(&m_handle, &DefaultSpecular);
    KflSetLightRange(&m_handle, 10.0f, 20.0f);
    KflSetLightIntensity(&m_handle, 1.0f);
}

HyLightType HyLight::GetLightType() const { return m_kind; }
// Changes only the kind held here. The type inside the handle follows when a pack takes the light
// in _setLight, so after a change of kind the light must be set in its pack again and the slots
// renumbered.
void HyLight::SetLightType(HyLightType type) { m_kind = type; }
float HyLight::GetIntensity() const { return KflGetLightIntensity(&m_handle); }
void HyLight::SetIntensity(float intensity) { KflSetLightIntensity(&m_handle, intensity); }
float HyLight::GetRangeNear() const { return KflGetLightRangeNear(&m_handle); }
float HyLight::GetRangeFar() const { return KflGetLightRangeFar(&m_handle); }

void HyLight::GetRange(float* rangeNear, float* rangeFar) const {
    *rangeNear = GetRangeNear();
    *rangeFar = GetRangeFar();
}

// A negative distance is stored as 0. Near and far are not compared with each other, here or in
// SetRange, so their order is up to the caller.
void HyLight::SetRangeNear(float rangeNear) { KflSetLightRangeNear(&m_handle, _hyNotNegative(rangeNear)); }
void HyLight::SetRangeFar(float rangeFar) { KflSetLightRangeFar(&m_handle, _hyNotNegative(rangeFar)); }

void HyLight::SetRange(float rangeNear, float rangeFar) {
    KflSetLightRange(&m_handle, _hyNotNegative(rangeNear), _hyNotNegative(rangeFar));
}

void HyLight::GetPoint(KfVectorNNGL* v) const { KflGetLightPosition(v, &m_handle); }
void HyLight::SetPoint(const KfVectorNNGL* v) { KflSetLightPosition(&m_handle, v); }
void HyLight::GetVector(KfVectorNNGL* v) const { KflGetLightVector(v, &m_handle); }
void HyLight::SetVector(const KfVectorNNGL* v) { KflSetLightVector(&m_handle, v); }
void HyLight::GetTarget(KfVectorNNGL* v) const { KflGetLightTarget(v, &m_handle); }
void HyLight::SetTarget(const KfVectorNNGL* v) { KflSetLightTarget(&m_handle, v); }
int HyLight::GetInnerAngle() const { return KflGetLightInnerAngle(&m_handle); }
void HyLight::SetInnerAngle(int angle) { KflSetLightInnerAngle(&m_handle, angle); }
int HyLight::GetOuterAngle() const { return KflGetLightOuterAngle(&m_handle); }
void HyLight::SetOuterAngle(int angle) { KflSetLightOuterAngle(&m_handle, angle); }
void HyLight::GetColor(KfColorNNGL* c) const { KflGetLightDiffuseColor(c, &m_handle); }
void HyLight::SetColor(const KfColorNNGL* c) { KflSetLightDiffuseColor(&m_handle, c); }

// Limits each component to 0..1 before storing, so (1.5, -0.2, 0.5, 1) becomes (1, 0, 0.5, 1).
// SetColor hands its values on without such a limit.
void HyLight::SetColorRGBA(float r, float g, float b, float a) {
    KfColorNNGL c;
    c.r = _hyClamp01(r);
    c.g = _hyClamp01(g);
    c.b = _hyClamp01(b);
    c.a = _hyClamp01(a);
    SetColor(&c);
}

void HyLight::GetSpecular(KfColorNNGL* c) const { KflGetLightSpecularColor(c, &m_handle); }
void HyLight::SetSpecular(const KfColorNNGL* c) { KflSetLightSpecularColor(&m_handle, c); }

void HyLight::SetSpecularRGBA(float r, float g, float b, float a) {
    KfColorNNGL c;
    c.r = _hyClamp01(r);
    c.g = _hyClamp01(g);
    c.b = _hyClamp01(b);
    c.a = _hyClamp01(a);
    SetSpecular(&c);
}

// Replaces the whole handle by one made from the record. The old handle is destroyed first, and
// only when the light is ready; the status itself is not touched. The kind is set in the same step
// because the pack goes by m_kind and not by the record's type code.
void HyLight::_putRecord(const KfLightNNGL* record, HyLightType kind) {
    if (TestStatus(IZ_STATUS_READY)) {
        KflDestroyLightHandle(&m_handle);
    }
    KflCreateLightHandle(&m_handle, record);
    m_kind = kind;
}

// Ambient light has neither place nor direction, so the record carries code NONE, a zero position
// and a zero specular; only the colour differs from one ambient light to the next.
void HyLight::SetLightAmbient(const KfColorNNGL* color) {
    KfLightNNGL r = _hyMakeRecord(KF_LIGHT_CODE_NONE, NNS_VEC3{0.0f, 0.0f, 0.0f}, *color, _col_zero);
    _putRecord(&r, HY_LIGHT_TYPE_AMBIENT);
}

// The direction is the way the light travels; the record stores its opposite. It is not normalised
// here, so its length carries over.
void HyLight::SetLightParallel(const KfVectorNNGL* direction, const KfColorNNGL* color) {
    KfLightNNGL r = _hyParallelRecord(direction->x, direction->y, direction->z, *color, _col_zero);
    _putRecord(&r, HY_LIGHT_TYPE_PARALLEL);
}

void HyLight::SetLightParallelSpecular(const KfVectorNNGL* direction, const KfColorNNGL* color,
                                       const KfColorNNGL* specular) {
    KfLightNNGL r = _hyParallelRecord(direction->x, direction->y, direction->z, *color, *specular);
    _putRecord(&r, HY_LIGHT_TYPE_PARALLEL_SPECULAR);
}

// The distances go into the record as given, without the lower limit of 0 that SetRange applies.
void HyLight::SetLightPoint(const KfVectorNNGL* position, const KfColorNNGL* color, float rangeNear,
                            float rangeFar) {
    KfLightNNGL r = _hyPointRecord(KF_LIGHT_CODE_POINT, _hyVec3(position), *color, _col_zero, rangeNear, rangeFar);
    _putRecord(&r, HY_LIGHT_TYPE_POINT);
}

void HyLight::SetLightPointSpecular(const KfVectorNNGL* position, const KfColorNNGL* color,
                                    const KfColorNNGL* specular, float rangeNear, float rangeFar) {
    KfLightNNGL r = _hyPointRecord(KF_LIGHT_CODE_POINT, _hyVec3(position), *color, *specular, rangeNear, rangeFar);
    _putRecord(&r, HY_LIGHT_TYPE_POINT_SPECULAR);
}

void HyLight::SetLightPseudoPoint(const KfVectorNNGL* position, const KfColorNNGL* color, float rangeNear,
                                  float rangeFar) {
    KfLightNNGL r =
        _hyPointRecord(KF_LIGHT_CODE_PSEUDO_POINT, _hyVec3(position), *color, _col_zero, rangeNear, rangeFar);
    _putRecord(&r, HY_LIGHT_TYPE_PSEUDO_POINT);
}

void HyLight::SetLightTargetSpot(const KfVectorNNGL* position, const KfVectorNNGL* target, const KfColorNNGL* color,
                                 float rangeNear, float rangeFar, int inner, int outer) {
    KfLightNNGL r = _hySpotRecord(_hyVec3(position), _hyVec3(target), *color, rangeNear, rangeFar, inner, outer);
    _putRecord(&r, HY_LIGHT_TYPE_TARGET_SPOT);
}

// Translates an evaluated motion light into a record by its kind bits. An unknown kind returns 0
// before anything is written, so the light keeps its former state.
int HyLight::_setNnLight(const NNS_LIGHTPTR* light) {
    const uint32_t type = light->type & NNE_LIGHTTYPE_KIND_MASK;
    KfLightNNGL r;
    HyLightType kind;
    switch (type) {
    case NNE_LIGHTTYPE_PARALLEL: {
        const auto* p = static_cast<const NNS_LIGHT_PARALLEL*>(light->light);
        r = _hyParallelRecord(p->direction.x, p->direction.y, p->direction.z, p->color, _col_zero);
        kind = HY_LIGHT_TYPE_PARALLEL;
        break;
    }
    case NNE_LIGHTTYPE_POINT: {
        const auto* p = static_cast<const NNS_LIGHT_POINT*>(light->light);
        r = _hyPointRecord(KF_LIGHT_CODE_POINT, p->position, p->color, _col_zero, p->falloff_start, p->falloff_end);
        kind = HY_LIGHT_TYPE_POINT;
        break;
    }
    case NNE_LIGHTTYPE_TARGET_SPOT: {
        const auto* p = static_cast<const NNS_LIGHT_TARGET_SPOT*>(light->light);
        r = _hySpotRecord(p->position, p->target, p->color, p->falloff_start, p->falloff_end, p->inner, p->outer);
        kind = HY_LIGHT_TYPE_TARGET_SPOT;
        break;
    }
    case NNE_LIGHTTYPE_ROTATION_SPOT:
        return 1;
    case NNE_LIGHTTYPE_TARGET_DIRECTIONAL: {
        const auto* p = static_cast<const NNS_LIGHT_TARGET_DIRECTIONAL*>(light->light);
        // Only the line from position to target counts, so this becomes a parallel light: position
        // (0, 10, 0) with target (0, 0, 0) gives direction (0, -10, 0). The difference goes in at
        // its full length.
        r = _hyParallelRecord(p->target.x - p->position.x, p->target.y - p->position.y, p->target.z - p->position.z,
                              p->color, _col_zero);
        kind = HY_LIGHT_TYPE_PARALLEL;
        break;
    }
    case NNE_LIGHTTYPE_ROTATION_DIRECTIONAL: {
        const auto* p = static_cast<const NNS_LIGHT_ROTATION_DIRECTIONAL*>(light->light);
        NNS_VEC3 d = _hyRotationDirection(p->rotation_type, p->rotation);
        KfVectorNNGL v;
        v.x = d.x;
        v.y = d.y;
        v.z = d.z;
        v.w = 0.0f;
        // The turned unit vector already has length 1 apart from rounding; normalising removes
        // what the sines and cosines added.
        KfNormalizeVector(&v, nullptr);
        r = _hyParallelRecord(v.x, v.y, v.z, p->color, _col_zero);
        kind = HY_LIGHT_TYPE_PARALLEL;
        break;
    }
    default:
        return 0;
    }
    _putRecord(&r, kind);
    // This must follow _putRecord, because each record is built with intensity 1 and would
    // overwrite the motion's value. The field is read through the parallel layout whatever the
    // kind, so the light structures handled above must all keep intensity at the same offset.
    KflSetLightIntensity(&m_handle, static_cast<const NNS_LIGHT_PARALLEL*>(light->light)->intensity);
    return 1;
}

// Applies the motion at its current frame; the frame is advanced separately with AddFrame or
// SetFrame. A ready motion may still lack its light or motion record, so both are checked besides
// the two ready states, and 0 is returned when one is missing.
int HyLight::ExecMotion(HyLightMotion* motion) {
    if (motion == nullptr || !TestStatus(IZ_STATUS_READY) || !motion->TestStatus(IZ_STATUS_READY)) {
        return 0;
    }
    const HyNnLightMotion* nn = motion->_getNnMotion();
    if (nn == nullptr || nn->GetLight() == nullptr || nn->GetMotion() == nullptr) {
        return 0;
    }
    _execNnMotion(motion);
    return 1;
}

int HyLight::_execNnMotion(HyLightMotion* motion) {
    const HyNnLightMotion* nn = motion ? motion->_getNnMotion() : nullptr;
    if (nn == nullptr || nn->GetLight() == nullptr || nn->GetMotion() == nullptr) {
        return 0;
    }
    // The evaluated light goes to scratch memory so that the source light in the motion's image
    // stays unchanged and can be evaluated again at another frame.
    void* scratch = IzHeapAlloc(LIGHT_SCRATCH_SIZE, HEAP_TAG);
    if (scratch == nullptr) {
        return 0;
    }
    NNS_LIGHTPTR* light = static_cast<NNS_LIGHTPTR*>(scratch);
    nnCalcLightMotion(light, nn->GetLight(), nn->GetMotion(), motion->GetFrame());
    _setNnLight(light);
    // Can be released at once, since _setNnLight copies the values it needs into a record of its
    // own.
    IzHeapFree(scratch, HEAP_TAG);
    return 1;
}

// The handle is filled from values and not from pointers into the chunk, so a move needs no work
// for a light.
void HyLight::PreMoveChunk(void*, const void*) {}
void HyLight::PostMoveChunk(const void*, void*) {}

// Stores a light, or clears the entry when given null, and ignores an index outside the array. It
// also writes to the light itself: the handle gets the type that fits its kind, and the kinds
// without specular lose that colour, which affects every other pack holding the same light. No
// slot is assigned here; _updateLightSlot has to run afterwards.
void HyLightPack::_setLight(int index, HyLight* light) {
    if (index < 0 || index >= NNLIGHT_MAX) {
        return;
    }
    lights[index] = light;
    if (light == nullptr) {
        return;
    }
    KfLightHandle* h = light->GetHandle();
    switch (light->GetLightType()) {
    case HY_LIGHT_TYPE_PARALLEL:
        KflSetLightSpecularColor(h, &_col_zero);
        KflSetLightType(h, KF_LIGHT_TYPE_PARALLEL);
        break;
    case HY_LIGHT_TYPE_PARALLEL_SPECULAR:
        KflSetLightType(h, KF_LIGHT_TYPE_PARALLEL);
        break;
    case HY_LIGHT_TYPE_POINT:
        KflSetLightSpecularColor(h, &_col_zero);
        KflSetLightType(h, KF_LIGHT_TYPE_POINT);
        break;
    case HY_LIGHT_TYPE_POINT_SPECULAR:
        KflSetLightType(h, KF_LIGHT_TYPE_POINT);
        break;
    case HY_LIGHT_TYPE_PSEUDO_POINT:
        KflSetLightSpecularColor(h, &_col_zero);
        KflSetLightType(h, KF_LIGHT_TYPE_PSEUDO_POINT);
        break;
    case HY_LIGHT_TYPE_TARGET_SPOT:
        KflSetLightType(h, KF_LIGHT_TYPE_TARGET_SPOT);
        break;
    // Kinds that take no slot keep their handle as it is.
    default:
        break;
    }
}

// Only the pointer is stored. Null switches ambient light off, since _switch tests for it.
void HyLightPack::_setLightAmbient(HyLight* light) { ambient = light; }
void HyLightPack::_setLightEmission(HyLight* light) { emission = light; }

namespace {

// Tests a range of enum values, so it depends on the order of HyLightType: a slot-taking kind has
// to lie between PARALLEL and TARGET_SPOT. A null entry takes no slot.
bool _hyTakesSlot(const HyLight* light) {
    return light && light->GetLightType() >= HY_LIGHT_TYPE_PARALLEL &&
           light->GetLightType() <= HY_LIGHT_TYPE_TARGET_SPOT;
}

}  // namespace

// Numbers the slot-taking lights without gaps and returns how many there are. With a parallel
// light at 0, nothing at 1 and a point light at 2, entries 0 and 2 get LIGHT0 and the slot after
// it, and the result is 2. Passed-over entries keep their old number, which _switch does not use
// because it makes the same test first. Run it again whenever a light or its kind changes.
int HyLightPack::_updateLightSlot() {
    KfLightSlot next = KF_LIGHT_SLOT_LIGHT0;
    for (int i = 0; i < NNLIGHT_MAX; i++) {
        if (_hyTakesSlot(lights[i])) {
            slots[i] = next++;
        }
    }
    return next - KF_LIGHT_SLOT_LIGHT0;
}

// Turns on the lights that both the pack's mask and the caller's mask allow. Bit 0 stands for
// ambient and bit i + 2 for lights[i], so lights[3] needs bit 5, 0x20. With send false only the
// switches change; with send true the matrix and the light values go out too.
void HyLightPack::_switch(const KfMatrixNNGL* viewMatrix, uint32_t callerMask, bool send) const {
    const uint32_t m = mask & callerMask;
    // Everything goes off first, otherwise lights of a pack used earlier would stay lit in slots
    // this one leaves free.
    for (KfLightSlot slot = KF_LIGHT_SLOT_AMBIENT; slot < KF_LIGHT_SLOT_COUNT; slot++) {
        KfSetLightSwitch(slot, 0);
    }
    if (send) {
        // A null view matrix stands for the unit matrix. The matrix is set before the first
        // KfSetLight of the call; keep that order.
        nnSetLightMatrix(viewMatrix ? viewMatrix : reinterpret_cast<const NNS_MTX44*>(IZ_UNIT_MATRIX));
    }
    if (ambient && (m & 1u)) {
        KfSetLightSwitch(KF_LIGHT_SLOT_AMBIENT, 1);
        if (send) {
            KfSetLight(KF_LIGHT_SLOT_AMBIENT, ambient->GetHandle());
        }
    }
    for (int i = 0; i < NNLIGHT_MAX; i++) {
        // A member that never got a slot of its own is passed over.
        if (!_hyTakesSlot(lights[i]) || !(m & (1u << (i + 2))) || slots[i] < KF_LIGHT_SLOT_LIGHT0 ||
            slots[i] >= KF_LIGHT_SLOT_COUNT) {
            continue;
        }
        // The slot number comes from _updateLightSlot and can be lower than the index i, while the
        // mask bit tested above goes by i.
        KfSetLightSwitch(slots[i], 1);
        if (send) {
            KfSetLight(slots[i], lights[i]->GetHandle());
        }
    }
}

// Changes switches only, so it relies on an earlier _setup having sent this pack's light values to
// the same slots.
void HyLightPack::_setupLightMask(uint32_t callerMask) const { _switch(nullptr, callerMask, false); }

void HyLightPack::_setup(const KfMatrixNNGL* viewMatrix, uint32_t callerMask) const {
    _switch(viewMatrix, callerMask, true);
}

HyNnLightMotion::HyNnLightMotion(void* data) : m_light(nullptr), m_motion(nullptr) { SetUp(data); }

HyNnLightMotion::HyNnLightMotion(void* data, size_t size) : m_light(nullptr), m_motion(nullptr) {
    SetUp(data, size);
}

// Both pointers lead into the image given to SetUp, which this object does not own, so nothing is
// freed.
HyNnLightMotion::~HyNnLightMotion() {
    m_light = nullptr;
    m_motion = nullptr;
}

int HyNnLightMotion::SetUp(void* data) {
    // Without a size from the caller, the bounds come from the image's own size information; null
    // data counts as size 0.
    return SetUp(data, data ? HyNnGetResourceSize(data) : 0);
}

// Finds the light and the motion record in an image and keeps pointers to them, so the image must
// stay in place or be followed with _rebase. The result is 1 on every path; whether something was
// found shows only in GetLight and GetMotion. The two records are judged separately, so one can be
// kept while the other stays null.
int HyNnLightMotion::SetUp(void* data, size_t size) {
    m_light = nullptr;
    m_motion = nullptr;
    // Pointers inside the image have to be resolved before the records are used, because
    // light->light is followed below.
    if (data == nullptr || HyNnBinResolvePointerChecked(data, size) == nullptr) {
        return 1;
    }
    const uint32_t tags[2] = {TAG_NLLI, TAG_NLML};
    const size_t sizes[2] = {sizeof(NNS_LIGHTPTR), sizeof(NNS_MOTION)};
    void* records[2];
    // The records come back in the order of the tags: light first, motion second.
    HyNnFindChunkRecords(data, size, tags, sizes, records, 2);
    const uint8_t* begin = static_cast<const uint8_t*>(data);
    if (auto* light = static_cast<NNS_LIGHTPTR*>(records[0])) {
        // The light's own data must lie in the image too.
        const uint8_t* at = static_cast<const uint8_t*>(light->light);
        size_t need = nnEstimateLightBufferSize(light->type);
        // The start is tested against both ends first, so the subtraction cannot go negative and
        // wrap as size_t. In an image of 256 bytes, light data at offset 240 has 16 bytes left and
        // is refused if it needs 32. The address must also be a multiple of 4.
        if (at >= begin && at <= begin + size && size_t(begin + size - at) >= need &&
            reinterpret_cast<uintptr_t>(at) % 4 == 0) {
            m_light = light;
        } else {
            IzErrorPrint("HyNnLightMotion: the light record's data lies outside the image.");
        }
    }
    if (auto* motion = static_cast<NNS_MOTION*>(records[1])) {
        if (nnCheckMotionImage(motion, data, size)) {
            m_motion = motion;
        }
    }
    return 1;
}

// Follows an image that was moved from oldImage to newImage. The bytes must already be at the new
// place, because the pointers inside them are adjusted there. The two record pointers then shift
// by the same distance: from 0x1000 to 0x1800 each grows by 0x800.
void HyNnLightMotion::_rebase(const void* oldImage, void* newImage) {
    if (m_light == nullptr && m_motion == nullptr) {
        return;
    }
    const intptr_t delta = static_cast<uint8_t*>(newImage) - static_cast<const uint8_t*>(oldImage);
    HyNnBinRebasePointer(newImage, delta);
    if (m_light) {
        m_light = reinterpret_cast<NNS_LIGHTPTR*>(reinterpret_cast<uint8_t*>(m_light) + delta);
    }
    if (m_motion) {
        m_motion = reinterpret_cast<NNS_MOTION*>(reinterpret_cast<uint8_t*>(m_motion) + delta);
    }
}

int HyNnLightMotion::Cleanup() {
    m_light = nullptr;
    m_motion = nullptr;
    return 0;
}

// Becomes ready only when the base reported no error, there is a chunk and the allocation
// succeeded. Ready does not promise that the chunk held a light and a motion, which is why the
// frame getters and ExecMotion check further.
HyLightMotion::HyLightMotion(void* data) : HyContainer(data) {
    _init();
    if (!TestStatus(IZ_STATUS_ERROR) && m_chunk) {
        m_motion = new (std::nothrow) HyNnLightMotion(m_chunk, size_t(HyObjectManager::_getChunkCopySize(m_chunk)));
        if (m_motion) {
            m_destroyDelay = 0;
            SetStatus(IZ_STATUS_READY);
        }
    }
}

HyLightMotion::~HyLightMotion() {
    // The motion object is created in the same step that sets READY, so without that status there
    // is nothing to delete.
    if (TestStatus(IZ_STATUS_READY)) {
        delete m_motion;
        m_motion = nullptr;
    }
}

void HyLightMotion::_init() {
    SetTypeTag(HY_TAG_LIGHT_MOTION);
    // Cleared before the constructor can stop early, so PostMoveChunk and the getters find null
    // and not a stray pointer.
    m_motion = nullptr;
    ClearStatus(IZ_STATUS_READY);
    m_frame = 0.0f;
}

// Gives 0 when no motion was found, the same value a motion starting at frame 0 would give.
float HyLightMotion::GetMinMotionFrame() const {
    if (!TestStatus(IZ_STATUS_READY) || m_motion == nullptr || m_motion->GetMotion() == nullptr) {
        return 0.0f;
    }
    return m_motion->GetMotion()->start_frame;
}

float HyLightMotion::GetMaxMotionFrame() const {
    if (!TestStatus(IZ_STATUS_READY) || m_motion == nullptr || m_motion->GetMotion() == nullptr) {
        return 0.0f;
    }
    return m_motion->GetMotion()->end_frame;
}

float HyLightMotion::GetFrame() const { return m_frame; }
void HyLightMotion::SetFrame(float frame) { m_frame = frame; }

// Adds without wrapping or limiting: from 59.5 a step of 1 gives 60.5 even if the motion ends at
// 60. A caller that wants a loop has to compare with GetMinMotionFrame and GetMaxMotionFrame.
// Returning this allows chained calls.
HyLightMotion* HyLightMotion::AddFrame(float step) {
    m_frame += step;
    return this;
}

// Nothing to prepare: the pointers are adjusted in PostMoveChunk, once the new chunk is in place.
void HyLightMotion::PreMoveChunk(void*, const void*) {}

void HyLightMotion::PostMoveChunk(const void* oldChunk, void* newChunk) {
    if (m_motion) {
        m_motion->_rebase(oldChunk, newChunk);
    }
}

// Starts with every slot dark, ambient included, so nothing is lit until a pack is set up.
int _hyLightSystemOpenLibrary() {
    for (KfLightSlot slot = KF_LIGHT_SLOT_AMBIENT; slot < KF_LIGHT_SLOT_COUNT; slot++) {
        KfSetLightSwitch(slot, 0);
    }
    return 1;
}

int _hyLightSystemCloseLibrary() { return 1; }
