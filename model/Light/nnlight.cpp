// The light table, light records and their transfer to GL's light state.
#include "model/Light/nnlight.h"

#include <GL/gl.h>

#include <cstring>

// Holds the light slots on the CPU side and turns them into GL light state on request. Slots are
// filled either field by field through the setters or from a whole record through nnSetLight, and
// none of this reaches GL until nnPutLightSettings runs. That call sorts the switched-on slots
// into classes, gives them consecutive GL light numbers and sends them under nngLightMtx, so the
// matrix must be set before it. It also refreshes the exported counts and the falloff and angle
// arrays. The nnSetUp functions at the end build records and do not touch the table.
NNS_LIGHT_TABLE nngLight;
NNS_MTX44 nngLightMtx = nngUnitMatrix;
// The counts and arrays from here on are results of the last nnPutLightSettings. The arrays are
// indexed by the light's number within its class, not by slot, and entries at or past the count
// keep older values.
int nngNumParallelLight;
int nngNumPointLight;
int nngNumSpotLight;
float nngPointLightFallOffEnd[4];
float nngPointLightFallOffScale[4];
float nngSpotLightFallOffEnd[4];
float nngSpotLightFallOffScale[4];
float nngSpotLightAngleScale[4];

// Gives null for a slot number outside 0 to 7, negative ones included. The callers test for null,
// which is how a bad slot number turns into a call that does nothing.
static NNS_LIGHT_STATE* _nnSlot(int n)
{
    return (n >= 0 && n < NNLIGHT_MAX) ? &nngLight.light[n] : nullptr;
}

// The rotation applied to (0, 0, -1).
static void _nnRotationDirection(NNS_VEC3* d, int rotation_type, const NNS_ANGLE3* a)
{
    // The axes turn a fixed start vector, so the formulas are the rotation product already
    // multiplied out. With a quarter turn about Y alone the default case gives (-1, 0, 0).
    float sx, cx, sy, cy, sz, cz;
    nnSinCos(a->x, &sx, &cx);
    nnSinCos(a->y, &sy, &cy);
    nnSinCos(a->z, &sz, &cz);
    switch (rotation_type) {
    // X is applied first, then Z, then Y.
    case 1:
        *d = {-cy * sz * sx - sy * cx, cz * sx, sy * sz * sx - cy * cx};
        break;
    // Z is applied first and leaves (0, 0, -1) where it is, so the Z angle does not appear in the
    // result.
    case 4:
        *d = {-sy * cx, sx, -cy * cx};
        break;
    // X, then Y, then Z. Type 0 and unlisted values both end here.
    default:
        *d = {-cz * sy * cx - sz * sx, -sz * sy * cx + cz * sx, -cy * cx};
        break;
    }
}

// GL divides brightness by constant + linear * d + quadratic * d * d. With constant 1 and linear
// 0, 1 / start² makes the light half as bright at distance start: start 10 gives 0.01, and 1 / (1
// + 0.01 * 100) is 0.5. A start of zero, near zero or below gets the fixed 1e12 instead of a
// division.
static float _nnQuadraticAttenuation(float start)
{
    return start > 1e-12f ? 1.0f / (start * start) : 1e12f;
}

// Angles count 65536 units to a full turn, so 0x4000 becomes 90 degrees. GL accepts a cutoff of 0
// to 90 or exactly 180, which makes 0x4000 the widest usable cone.
static float _nnCutoffDegrees(int outer)
{
    return static_cast<float>(outer) * 360.0f / 65536.0f;
}

// Takes effect at the next nnPutLightSettings, which may clear the switch again when the light's
// class is already full.
void nnSetLightSwitch(int n, int on)
{
    if (NNS_LIGHT_STATE* l = _nnSlot(n))
        l->on = on;
}

// Changes how the slot's stored fields are interpreted when sent; the fields themselves are
// neither converted nor reset.
void nnSetLightType(int n, uint32_t type)
{
    if (NNS_LIGHT_STATE* l = _nnSlot(n))
        l->type = type;
}

void nnSetLightIntensity(int n, float intensity)
{
    if (NNS_LIGHT_STATE* l = _nnSlot(n))
        l->intensity = intensity;
}

// Alpha is left alone, so a value stored by nnSetLightAlpha survives later colour changes.
static void _nnSetRGB(NNS_RGBA* c, float r, float g, float b)
{
    c->r = r;
    c->g = g;
    c->b = b;
}

// Diffuse and specular get the same colour; ambient keeps its own and has to be set through
// nnSetLightAmbientGL.
void nnSetLightColor(int n, float r, float g, float b)
{
    if (NNS_LIGHT_STATE* l = _nnSlot(n)) {
        _nnSetRGB(&l->diffuse, r, g, b);
        _nnSetRGB(&l->specular, r, g, b);
    }
}

void nnSetLightDiffuseGL(int n, float r, float g, float b)
{
    if (NNS_LIGHT_STATE* l = _nnSlot(n))
        _nnSetRGB(&l->diffuse, r, g, b);
}

void nnSetLightSpecularGL(int n, float r, float g, float b)
{
    if (NNS_LIGHT_STATE* l = _nnSlot(n))
        _nnSetRGB(&l->specular, r, g, b);
}

void nnSetLightAmbientGL(int n, float r, float g, float b)
{
    if (NNS_LIGHT_STATE* l = _nnSlot(n))
        _nnSetRGB(&l->ambient, r, g, b);
}

void nnSetLightAlpha(int n, float alpha)
{
    if (NNS_LIGHT_STATE* l = _nnSlot(n))
        l->diffuse.a = alpha;
}

// The direction is the way the light travels, not the way towards it; _nnPutLight flips it for
// parallel lights.
void nnSetLightDirection(int n, float x, float y, float z)
{
    if (NNS_LIGHT_STATE* l = _nnSlot(n))
        l->direction = {x, y, z};
}

// Forces w to 1, which GL reads as a real position. A STANDARD_GL record given to nnSetLight can
// store another w, and calling this afterwards overwrites it.
void nnSetLightPosition(int n, float x, float y, float z)
{
    if (NNS_LIGHT_STATE* l = _nnSlot(n))
        l->position = {x, y, z, 1.0f};
}

// Direction is worked out from position and target when the light is sent, so the two may be set
// in either order. Slots whose type is not one of the target kinds ignore it.
void nnSetLightTarget(int n, float x, float y, float z)
{
    if (NNS_LIGHT_STATE* l = _nnSlot(n))
        l->target = {x, y, z};
}

// The angles are turned into a direction right here, and it is the direction that is sent later. A
// following nnSetLightDirection therefore overrides the rotation.
void nnSetLightRotation(int n, int rotation_type, int ax, int ay, int az)
{
    if (NNS_LIGHT_STATE* l = _nnSlot(n)) {
        l->rotation_type = rotation_type;
        l->rotation = {ax, ay, az};
        _nnRotationDirection(&l->direction, rotation_type, &l->rotation);
    }
}

// GL gets a cone cut at the outer angle with no fading inside it, because the exponent is reset to
// 0. The inner angle matters solely for nngSpotLightAngleScale. Values from nnSetLightSpotEffectGL
// are lost here, so that setter has to come after this one.
static void _nnSetAngle(NNS_LIGHT_STATE* l, int inner, int outer)
{
    l->inner = inner;
    l->outer = outer;
    l->spot_exponent = 0.0f;
    l->spot_cutoff = _nnCutoffDegrees(outer);
}

void nnSetLightAngle(int n, int inner, int outer)
{
    if (NNS_LIGHT_STATE* l = _nnSlot(n))
        _nnSetAngle(l, inner, outer);
}

// GL's attenuation is derived from start alone; end goes to the exported falloff arrays. All three
// attenuation factors are overwritten, so nnSetLightAttenuationGL must be called later than this
// to have an effect.
static void _nnSetFallOff(NNS_LIGHT_STATE* l, float start, float end)
{
    l->falloff_start = start;
    l->falloff_end = end;
    l->constant_attenuation = 1.0f;
    l->linear_attenuation = 0.0f;
    l->quadratic_attenuation = _nnQuadraticAttenuation(start);
}

void nnSetLightFallOff(int n, float start, float end)
{
    if (NNS_LIGHT_STATE* l = _nnSlot(n))
        _nnSetFallOff(l, start, end);
}

void nnSetLightRange(int n, float first, float second)
{
    if (NNS_LIGHT_STATE* l = _nnSlot(n)) {
        l->range[0] = first;
        l->range[1] = second;
    }
}

void nnSetLightSpotEffectGL(int n, float exponent, float cutoff)
{
    if (NNS_LIGHT_STATE* l = _nnSlot(n)) {
        l->spot_exponent = exponent;
        l->spot_cutoff = cutoff;
    }
}

void nnSetLightAttenuationGL(int n, float constant, float linear, float quadratic)
{
    if (NNS_LIGHT_STATE* l = _nnSlot(n)) {
        l->constant_attenuation = constant;
        l->linear_attenuation = linear;
        l->quadratic_attenuation = quadratic;
    }
}

void nnSetAmbientColor(float r, float g, float b)
{
    _nnSetRGB(&nngLight.ambient, r, g, b);
}

// The matrix is copied, so the caller's may change or go away afterwards. Null selects the unit
// matrix.
void nnSetLightMatrix(const NNS_MTX44* m)
{
    nngLightMtx = m ? *m : nngUnitMatrix;
}

// Puts the slots into a switched-off, white, parallel state and leaves nngLightMtx as it is. The
// ambient of 0.2 equals GL's own default, and the 1e12 distances stand for a light that does not
// fade.
void nnInitLight()
{
    nngLight.ambient = {0.2f, 0.2f, 0.2f, 1.0f};
    for (NNS_LIGHT_STATE& l : nngLight.light) {
        l.on = 0;
        l.type = NNE_LIGHTTYPE_PARALLEL;
        l.intensity = 1.0f;
        l.ambient = {0.0f, 0.0f, 0.0f, 1.0f};
        l.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        l.specular = {1.0f, 1.0f, 1.0f, 1.0f};
        l.direction = {0.0f, 0.0f, -1.0f};
        l.position = {0.0f, 0.0f, 0.0f, 1.0f};
        l.target = {0.0f, 0.0f, 0.0f};
        l.rotation_type = 0;
        l.rotation = {0, 0, 0};
        l.inner = l.outer = 0x4000;
        l.range[0] = l.range[1] = 1e12f;
        l.falloff_start = l.falloff_end = 1e12f;
        l.constant_attenuation = 1.0f;
        l.linear_attenuation = 0.0f;
        l.quadratic_attenuation = 0.0f;
    }
}

// The record behind light must be of the struct that matches type, since the pointer is cast on
// the strength of type alone. Values are copied out, so the record need not outlive the call.
// Fields that a kind does not carry keep what the slot held before.
void nnSetLight(int n, const void* light, uint32_t type)
{
    NNS_LIGHT_STATE* l = _nnSlot(n);
    if (l == nullptr)
        return;
    // Stored with its extra bits and before the kind is checked, so an unknown kind still changes
    // the slot's type while the rest of the slot stays as it was.
    l->type = type;
    const uint32_t kind = type & NNE_LIGHTTYPE_KIND_MASK;
    if (kind == NNE_LIGHTTYPE_STANDARD_GL) {
        const auto* r = static_cast<const NNS_LIGHT_STANDARD_GL*>(light);
        // These records have no intensity; 1 makes _nnLightColor send their colours unscaled.
        l->intensity = 1.0f;
        l->ambient = r->ambient;
        l->diffuse = r->diffuse;
        l->specular = r->specular;
        // Copied with w, so a record with w 0 gives a directional light.
        l->position = r->position;
        l->direction = r->spot_direction;
        l->spot_exponent = r->spot_exponent;
        l->spot_cutoff = r->spot_cutoff;
        l->constant_attenuation = r->constant_attenuation;
        l->linear_attenuation = r->linear_attenuation;
        l->quadratic_attenuation = r->quadratic_attenuation;
        return;
    }
    if (kind != NNE_LIGHTTYPE_PARALLEL && kind != NNE_LIGHTTYPE_POINT &&
        kind != NNE_LIGHTTYPE_TARGET_SPOT && kind != NNE_LIGHTTYPE_ROTATION_SPOT &&
        kind != NNE_LIGHTTYPE_TARGET_DIRECTIONAL && kind != NNE_LIGHTTYPE_ROTATION_DIRECTIONAL)
        return;
    // The six lighting-model kinds share their first 36 bytes.
    const auto* common = static_cast<const NNS_LIGHT_PARALLEL*>(light);
    // The record's alpha is not taken over; the slot keeps the alpha it had.
    _nnSetRGB(&l->diffuse, common->color.r, common->color.g, common->color.b);
    _nnSetRGB(&l->specular, common->color.r, common->color.g, common->color.b);
    // Clears ambient colour that an earlier STANDARD_GL record may have left in the slot.
    _nnSetRGB(&l->ambient, 0.0f, 0.0f, 0.0f);
    l->intensity = common->intensity;
    if (kind == NNE_LIGHTTYPE_PARALLEL) {
        l->direction = common->direction;
        return;
    }
    // In the other five kinds the position sits at the same offset, 24, where the parallel record
    // has its direction, so this reads the position through the parallel layout.
    l->position = {common->direction.x, common->direction.y, common->direction.z, 1.0f};
    switch (kind) {
    case NNE_LIGHTTYPE_POINT: {
        const auto* r = static_cast<const NNS_LIGHT_POINT*>(light);
        _nnSetFallOff(l, r->falloff_start, r->falloff_end);
        break;
    }
    case NNE_LIGHTTYPE_TARGET_SPOT: {
        const auto* r = static_cast<const NNS_LIGHT_TARGET_SPOT*>(light);
        l->target = r->target;
        _nnSetAngle(l, r->inner, r->outer);
        _nnSetFallOff(l, r->falloff_start, r->falloff_end);
        break;
    }
    case NNE_LIGHTTYPE_ROTATION_SPOT: {
        const auto* r = static_cast<const NNS_LIGHT_ROTATION_SPOT*>(light);
        l->rotation_type = r->rotation_type;
        l->rotation = r->rotation;
        // The direction must be computed now, because _nnPutLight reads the stored direction and
        // not the angles.
        _nnRotationDirection(&l->direction, r->rotation_type, &r->rotation);
        _nnSetAngle(l, r->inner, r->outer);
        _nnSetFallOff(l, r->falloff_start, r->falloff_end);
        break;
    }
    case NNE_LIGHTTYPE_TARGET_DIRECTIONAL: {
        const auto* r = static_cast<const NNS_LIGHT_TARGET_DIRECTIONAL*>(light);
        l->target = r->target;
        l->range[0] = r->range[0];
        l->range[1] = r->range[1];
        break;
    }
    case NNE_LIGHTTYPE_ROTATION_DIRECTIONAL: {
        const auto* r = static_cast<const NNS_LIGHT_ROTATION_DIRECTIONAL*>(light);
        l->rotation_type = r->rotation_type;
        l->rotation = r->rotation;
        _nnRotationDirection(&l->direction, r->rotation_type, &r->rotation);
        l->range[0] = r->range[0];
        l->range[1] = r->range[1];
        break;
    }
    default:
        break;
    }
}

// Each size must equal the one asserted for its struct in the header. An unknown kind gets 100,
// the size of the largest record, so a buffer of that size can hold a record of each kind.
size_t nnEstimateLightBufferSize(uint32_t type)
{
    switch (type & NNE_LIGHTTYPE_KIND_MASK) {
    case NNE_LIGHTTYPE_PARALLEL:
        return 36;
    case NNE_LIGHTTYPE_POINT:
        return 44;
    case NNE_LIGHTTYPE_TARGET_SPOT:
    case NNE_LIGHTTYPE_TARGET_DIRECTIONAL:
        return 64;
    case NNE_LIGHTTYPE_ROTATION_SPOT:
    case NNE_LIGHTTYPE_ROTATION_DIRECTIONAL:
        return 68;
    default:
        return 100;
    }
}

// The values index the count, first and next arrays of nnPutLightSettings, so they must stay 0 to
// 3, and their order decides the order of GL light numbers.
enum { _NN_CLASS_PARALLEL, _NN_CLASS_POINT, _NN_CLASS_SPOT, _NN_CLASS_OTHER };

// Both directional kinds are classed as parallel, because they too are sent with w 0 and share the
// same limit of four.
static int _nnLightClass(uint32_t type)
{
    switch (type) {
    case NNE_LIGHTTYPE_PARALLEL:
    case NNE_LIGHTTYPE_TARGET_DIRECTIONAL:
    case NNE_LIGHTTYPE_ROTATION_DIRECTIONAL:
        return _NN_CLASS_PARALLEL;
    case NNE_LIGHTTYPE_POINT:
        return _NN_CLASS_POINT;
    case NNE_LIGHTTYPE_TARGET_SPOT:
    case NNE_LIGHTTYPE_ROTATION_SPOT:
        return _NN_CLASS_SPOT;
    // STANDARD_GL lights come here, as does each value that equals none of the cases above. This
    // class has no limit of its own and fills no falloff array.
    default:
        return _NN_CLASS_OTHER;
    }
}

// Intensity scales red, green and blue but not alpha. With intensity 0.5, (1, 0.8, 0.4, 1) is sent
// as (0.5, 0.4, 0.2, 1).
static void _nnLightColor(GLenum light, GLenum which, const NNS_RGBA& c, float intensity)
{
    GLfloat v[4] = {c.r, c.g, c.b, c.a};
    if (intensity != 1.0f) {
        v[0] *= intensity;
        v[1] *= intensity;
        v[2] *= intensity;
    }
    glLightfv(light, which, v);
}

// The reciprocal of the fade length: start 10 and end 30 give 0.05. When end is equal to start or
// below it, the large constant stands in and avoids dividing by zero or changing sign.
static float _nnFallOffScale(float start, float end)
{
    return (end - start > 1e-12f) ? 1.0f / (end - start) : 1e12f;
}

// Sends one switched-on slot as GL light number gl_index.
static void _nnPutLight(const NNS_LIGHT_STATE& l, int gl_index)
{
    // GL defines its light names as consecutive values, so adding the index is valid.
    const GLenum light = GL_LIGHT0 + static_cast<GLenum>(gl_index);
    glEnable(light);
    _nnLightColor(light, GL_AMBIENT, l.ambient, l.intensity);
    _nnLightColor(light, GL_DIFFUSE, l.diffuse, l.intensity);
    _nnLightColor(light, GL_SPECULAR, l.specular, l.intensity);

    GLfloat position[4];
    if (l.type == NNE_LIGHTTYPE_PARALLEL || l.type == NNE_LIGHTTYPE_ROTATION_DIRECTIONAL) {
        // With w 0 GL takes x, y, z as the direction towards the light, hence the sign change: a
        // light travelling along (0, 0, -1) is sent as (0, 0, 1, 0).
        position[0] = -l.direction.x;
        position[1] = -l.direction.y;
        position[2] = -l.direction.z;
        position[3] = 0.0f;
    } else if (l.type == NNE_LIGHTTYPE_TARGET_DIRECTIONAL) {
        // Position minus target already points towards the light, so no sign change is needed. The
        // two points must differ for a direction to exist.
        NNS_VEC3 d = {l.position.x - l.target.x, l.position.y - l.target.y,
                      l.position.z - l.target.z};
        nnNormalizeVector(&d, &d);
        position[0] = d.x;
        position[1] = d.y;
        position[2] = d.z;
        position[3] = 0.0f;
    } else {
        position[0] = l.position.x;
        position[1] = l.position.y;
        position[2] = l.position.z;
        position[3] = l.position.w;
    }
    glLightfv(light, GL_POSITION, position);

    // The spot axis points away from the light, so for a target spot the subtraction is the
    // reverse of the one above. A rotation spot uses the direction stored when its angles were
    // set.
    NNS_VEC3 spot = l.direction;
    if (l.type == NNE_LIGHTTYPE_TARGET_SPOT) {
        spot = {l.target.x - l.position.x, l.target.y - l.position.y, l.target.z - l.position.z};
        nnNormalizeVector(&spot, &spot);
    }
    const GLfloat spot_direction[3] = {spot.x, spot.y, spot.z};
    glLightfv(light, GL_SPOT_DIRECTION, spot_direction);

    const bool spot_light = l.type == NNE_LIGHTTYPE_TARGET_SPOT ||
                            l.type == NNE_LIGHTTYPE_ROTATION_SPOT ||
                            l.type == NNE_LIGHTTYPE_STANDARD_GL;
    glLightf(light, GL_SPOT_EXPONENT, spot_light ? l.spot_exponent : 0.0f);
    // A cutoff of 180 tells GL to shine in all directions.
    glLightf(light, GL_SPOT_CUTOFF, spot_light ? l.spot_cutoff : 180.0f);

    // The neutral values 1, 0, 0 have to be sent too, since the same GL light number may have
    // carried an attenuated light at the previous call.
    const bool attenuated = spot_light || l.type == NNE_LIGHTTYPE_POINT;
    glLightf(light, GL_CONSTANT_ATTENUATION, attenuated ? l.constant_attenuation : 1.0f);
    glLightf(light, GL_LINEAR_ATTENUATION, attenuated ? l.linear_attenuation : 0.0f);
    glLightf(light, GL_QUADRATIC_ATTENUATION, attenuated ? l.quadratic_attenuation : 0.0f);
}

// Works in two passes: the first counts lights per class and drops the surplus, the second sends
// them, because a light's GL number depends on the totals of the classes before it. On return the
// modelview matrix is the light matrix and the matrix mode is GL_MODELVIEW, so the caller must
// load its own matrix again.
void nnPutLightSettings()
{
    glMatrixMode(GL_MODELVIEW);
    // GL transforms light positions and spot directions by the modelview matrix at the moment they
    // are set, so this load must precede the _nnPutLight calls.
    glLoadMatrixf(nngLightMtx.m);
    const GLfloat ambient[4] = {nngLight.ambient.r, nngLight.ambient.g, nngLight.ambient.b,
                                nngLight.ambient.a};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);

    int count[4] = {0, 0, 0, 0};
    for (NNS_LIGHT_STATE& l : nngLight.light) {
        if (!l.on)
            continue;
        const int c = _nnLightClass(l.type);
        // Other lights are neither counted nor dropped, so count[3] stays 0.
        if (c == _NN_CLASS_OTHER)
            continue;
        // Four is also the length of the exported arrays. With point lights on in slots 0, 2, 3, 5
        // and 6, slot 6 loses out, and it stays off in the table until nnSetLightSwitch turns it
        // on again.
        if (count[c] < 4)
            ++count[c];
        else
            l.on = 0;
    }
    nngNumParallelLight = count[_NN_CLASS_PARALLEL];
    nngNumPointLight = count[_NN_CLASS_POINT];
    nngNumSpotLight = count[_NN_CLASS_SPOT];

    // GL numbers: the parallel class first, then point, spot and other lights.
    const int first[4] = {0, count[0], count[0] + count[1], count[0] + count[1] + count[2]};
    // With two parallel, one point and one spot light, first is {0, 2, 3, 4}. next moves on with
    // each light sent while first stays, and their difference gives the number within the class.
    int next[4] = {first[0], first[1], first[2], first[3]};
    int sent = 0;
    for (const NNS_LIGHT_STATE& l : nngLight.light) {
        if (!l.on)
            continue;
        const int c = _nnLightClass(l.type);
        const int gl_index = next[c]++;
        const int i = gl_index - first[c];  // number within the class
        _nnPutLight(l, gl_index);
        ++sent;
        if (c == _NN_CLASS_POINT) {
            nngPointLightFallOffEnd[i] = l.falloff_end;
            nngPointLightFallOffScale[i] = _nnFallOffScale(l.falloff_start, l.falloff_end);
        } else if (c == _NN_CLASS_SPOT) {
            nngSpotLightFallOffEnd[i] = l.falloff_end;
            nngSpotLightFallOffScale[i] = _nnFallOffScale(l.falloff_start, l.falloff_end);
            // The outer cosine is the smaller when outer is the wider angle, so d and the scale
            // are negative: inner 0x2000 and outer 0x4000 give 0 - 0.707 and a scale of about
            // -1.414. Equal or reversed angles get -1e12.
            const float d = nnCos(l.outer) - nnCos(l.inner);
            nngSpotLightAngleScale[i] = (d < -1e-12f) ? 1.0f / d : -1e12f;
        }
    }
    // The numbers sent have no gaps, so those from sent upwards are free; disabling them clears
    // lights left on by an earlier call.
    for (int k = sent; k < NNLIGHT_MAX; ++k)
        glDisable(GL_LIGHT0 + static_cast<GLenum>(k));
}

// Like the other nnSetUp functions, fills the caller's record except for user, which keeps its old
// content. The record does not note its own kind, so the matching NNE_LIGHTTYPE value has to be
// handed to nnSetLight with it.
void nnSetUpParallelLight(NNS_LIGHT_PARALLEL* light, const NNS_RGBA* color, float intensity,
                          const NNS_VEC3* direction)
{
    light->color = *color;
    light->intensity = intensity;
    light->direction = *direction;
}

void nnSetUpPointLight(NNS_LIGHT_POINT* light, const NNS_RGBA* color, float intensity,
                       const NNS_VEC3* position, float falloff_start, float falloff_end)
{
    light->color = *color;
    light->intensity = intensity;
    light->position = *position;
    light->falloff_start = falloff_start;
    light->falloff_end = falloff_end;
}

// The target is stored as a point; turning it into a direction is left to _nnPutLight.
void nnSetUpTargetSpotLight(NNS_LIGHT_TARGET_SPOT* light, const NNS_RGBA* color, float intensity,
                            const NNS_VEC3* position, const NNS_VEC3* target, int inner, int outer,
                            float falloff_start, float falloff_end)
{
    light->color = *color;
    light->intensity = intensity;
    light->position = *position;
    light->target = *target;
    light->inner = inner;
    light->outer = outer;
    light->falloff_start = falloff_start;
    light->falloff_end = falloff_end;
}

// The angles are stored untouched; nnSetLight derives the direction from them, so changing the
// record later needs another nnSetLight call.
void nnSetUpRotationSpotLight(NNS_LIGHT_ROTATION_SPOT* light, const NNS_RGBA* color,
                              float intensity, const NNS_VEC3* position, int rotation_type,
                              const NNS_ANGLE3* rotation, int inner, int outer,
                              float falloff_start, float falloff_end)
{
    light->color = *color;
    light->intensity = intensity;
    light->position = *position;
    light->rotation_type = rotation_type;
    light->rotation = *rotation;
    light->inner = inner;
    light->outer = outer;
    light->falloff_start = falloff_start;
    light->falloff_end = falloff_end;
}

void nnSetUpTargetDirectionalLight(NNS_LIGHT_TARGET_DIRECTIONAL* light, const NNS_RGBA* color,
                                   float intensity, const NNS_VEC3* position,
                                   const NNS_VEC3* target, float range_first, float range_second,
                                   float falloff_start, float falloff_end)
{
    light->color = *color;
    light->intensity = intensity;
    light->position = *position;
    light->target = *target;
    light->range[0] = range_first;
    light->range[1] = range_second;
    light->falloff_start = falloff_start;
    light->falloff_end = falloff_end;
}

void nnSetUpRotationDirectionalLight(NNS_LIGHT_ROTATION_DIRECTIONAL* light, const NNS_RGBA* color,
                                     float intensity, const NNS_VEC3* position, int rotation_type,
                                     const NNS_ANGLE3* rotation, float range_first,
                                     float range_second, float falloff_start, float falloff_end)
{
    light->color = *color;
    light->intensity = intensity;
    light->position = *position;
    light->rotation_type = rotation_type;
    light->rotation = *rotation;
    light->range[0] = range_first;
    light->range[1] = range_second;
    light->falloff_start = falloff_start;
    light->falloff_end = falloff_end;
}

void nnSetUpStandardLightGL(NNS_LIGHT_STANDARD_GL* light, const NNS_RGBA* ambient,
                            const NNS_RGBA* diffuse, const NNS_RGBA* specular,
                            const float* position, const NNS_VEC3* spot_direction,
                            float spot_exponent, float spot_cutoff, float constant, float linear,
                            float quadratic)
{
    light->ambient = *ambient;
    light->diffuse = *diffuse;
    light->specular = *specular;
    // position must point to four floats, the last being w: 0 for a directional light, 1 for a
    // light at a point.
    light->position = {position[0], position[1], position[2], position[3]};
    light->spot_direction = *spot_direction;
    light->spot_exponent = spot_exponent;
    light->spot_cutoff = spot_cutoff;
    light->constant_attenuation = constant;
    light->linear_attenuation = linear;
    light->quadratic_attenuation = quadratic;
}
