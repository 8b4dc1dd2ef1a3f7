/*
 * Keeps a copy of the fog, texture, stencil and light state and passes it to the model library and
 * OpenGL on request. Setters write into two static records and clear the matching bit of
 * _kf_context_valid; KfSendContext sends a group whose bit is clear and then sets the bit, so an
 * unchanged group is not sent again. KfInitContext comes first and gives the records their
 * starting values. After that, callers set state and call KfSendContext before drawing. Nothing is
 * locked, so setters and senders must not run at the same time on different threads.
 */
#include "graphics/kf_varn/kf_context.h"

#include <GL/gl.h>

#include <cstring>

#include "graphics/hy_nn_class_wrapper.h"
#include "graphics/kf_varn/kf_notify.h"
#include "model/DrawObj/nndrawstate.h"
#include "model/Fog/nnfog.h"
#include "model/Light/nnlight.h"

namespace {

// One bit per KfContextType. A set bit means that the library already has the record's values.
uint32_t _kf_context_valid;
KfSystemParam _kf_system_param;
KfLightParam _kf_light_param;

const int KF_NOTIFY_LEVEL = 3;
const int KF_CODE_BAD_SCROLL_LAYER = 21;
const int KF_CODE_BAD_ARGUMENT = 54;
const int MATERIAL_CONTROL_MODE = 2;
const uint64_t DRAW_FLAG_TEXTURE_SCROLL = 1ULL << 28;
const uint64_t DRAW_FLAG_LOD_BIAS = 1ULL << 26;
// Bit 11 and bits 42 to 57. The two masks below are the same set cut into 32-bit halves: 0x800 is
// bit 11, and 0x3FFFC00 is bits 10 to 25 of the high word. Change them together.
const uint64_t DRAW_FLAG_TEXTURE_DISABLE = (1ULL << 11) | (0xFFFFULL << 42);
// Bits 34 to 41, directly below the upper texture-disable bits, so a wider profile would run into
// them.
const uint64_t DRAW_FLAG_USER_PROFILE = 0xFFULL << 34;
const uint32_t TEXTURE_DISABLE_LOW_MASK = 0x800;
const uint32_t TEXTURE_DISABLE_HIGH_MASK = 0x3FFFC00;

GLenum _kfStencilFunction(int type) {
    switch (type) {
    case KF_STENCIL_TEST_NEVER: return GL_NEVER;
    case KF_STENCIL_TEST_LESS: return GL_LESS;
    case KF_STENCIL_TEST_LEQUAL: return GL_LEQUAL;
    case KF_STENCIL_TEST_GREATER: return GL_GREATER;
    case KF_STENCIL_TEST_GEQUAL: return GL_GEQUAL;
    case KF_STENCIL_TEST_EQUAL: return GL_EQUAL;
    case KF_STENCIL_TEST_NOTEQUAL: return GL_NOTEQUAL;
    // Takes KF_STENCIL_TEST_ALWAYS as well as values outside the enumeration, since the setter
    // stores its argument unchecked.
    default: return GL_ALWAYS;
    }
}

GLenum _kfStencilOperation(int type) {
    switch (type) {
    case KF_STENCIL_OP_INCR: return GL_INCR;
    case KF_STENCIL_OP_DECR: return GL_DECR;
    case KF_STENCIL_OP_REPLACE: return GL_REPLACE;
    // KF_STENCIL_OP_KEEP and unknown values end up here.
    default: return GL_KEEP;
    }
}

bool _kfValidSlot(KfLightSlot slot) {
    if (slot < 0 || slot >= KF_LIGHT_SLOT_COUNT) {
        KfNotify(KF_NOTIFY_LEVEL, KF_CODE_BAD_ARGUMENT);
        return false;
    }
    return true;
}

// Just the value 1 counts as on, although KfSetLightSwitch stores the word as given: a 2 reads
// back as 2 but leaves the light off.
bool _kfLightOn(KfLightSlot slot) { return _kf_light_param.lightSwitch[slot] == 1; }

// Differs also when either side is a NaN.
bool _kfScrollChanged(const KfTextureLayerScroll& stored, float u, float v) {
    return !(stored.u == u) || !(stored.v == v);
}

NNS_RGBA _kfSlotColor(const KfLightNNGL& light) {
    NNS_RGBA color = {light.color.r, light.color.g, light.color.b, 1.0f};
    return color;
}

// After nnSetLight, which fills the slot's specular colour from the light
// colour: sent before it, the record's own specular colour would be lost.
void _kfSendSpecular(int number, const KfLightNNGL& light) {
    nnSetLightSpecularGL(number, light.specular.r, light.specular.g, light.specular.b);
}

// Builds a library record of the matching kind on the stack and hands it to nnSetLight under the
// given light number.
void _kfSendLight(int number, const KfLightNNGL& light) {
    NNS_RGBA color = _kfSlotColor(light);
    NNS_VEC3 position = {light.position.x, light.position.y, light.position.z};
    // The low byte alone selects the kind of light; higher bits of type are ignored.
    switch (light.type & 0xFFu) {
    case KF_LIGHT_CODE_PARALLEL:
    case KF_LIGHT_CODE_PARALLEL2: {
        NNS_LIGHT_PARALLEL record;
        NNS_VEC3 direction;
        // A parallel light keeps its direction in the position field, in any length but zero, and
        // it is brought to unit length here.
        nnNormalizeVector(&direction, &position);
        nnSetUpParallelLight(&record, &color, light.intensity, &direction);
        nnSetLight(number, &record, NNE_LIGHTTYPE_PARALLEL);
        _kfSendSpecular(number, light);
        return;
    }
    case KF_LIGHT_CODE_POINT:
    case KF_LIGHT_CODE_POINT2: {
        NNS_LIGHT_POINT record;
        nnSetUpPointLight(&record, &color, light.intensity, &position, light.rangeNear, light.rangeFar);
        nnSetLight(number, &record, NNE_LIGHTTYPE_POINT);
        _kfSendSpecular(number, light);
        return;
    }
    case KF_LIGHT_CODE_TARGET_SPOT: {
        NNS_LIGHT_TARGET_SPOT record;
        NNS_VEC3 target = {light.target.x, light.target.y, light.target.z};
        nnSetUpTargetSpotLight(&record, &color, light.intensity, &position, &target, light.innerAngle,
                               light.outerAngle, light.rangeNear, light.rangeFar);
        nnSetLight(number, &record, NNE_LIGHTTYPE_TARGET_SPOT);
        _kfSendSpecular(number, light);
        return;
    }
    default:
        return;
    }
}

}  // namespace

// The records are zeroed before the setters run, because some setters compare with the stored
// value first. Zeroing also leaves each light switch off.
void KfInitContext() {
    _kf_context_valid = 0;
    std::memset(&_kf_system_param, 0, sizeof(_kf_system_param));
    std::memset(&_kf_light_param, 0, sizeof(_kf_light_param));
    KfInitSystemContext();
    KfInitLightContext();
}

void KfFinishContext() {
    KfFinishLightContext();
    KfFinishSystemContext();
}

void KfInitSystemContext() {
    // The mask arguments are inverted and the test arguments are not: this stores depthWrite 1, 1,
    // 0 and depthTest 1, 1, 1.
    KfSetZBufferMaskAll(0, 0, 1);
    KfSetZBufferTestAll(1, 1, 1);
    KfSetTextureScroll(0.0f, 0.0f);
    // Gives density 0.5 / 1000 = 0.0005, start 0 and end 0 + 0.5 / 0.0005 = 1000.
    KfSetFogParam(0.0f, 1000.0f, 0.0f, 0.5f);
    KfSetFogColorRGB(255, 255, 255);
    // Written directly, so the next line clears the valid bit whatever the switch held before.
    _kf_system_param.fogSwitch = 0;
    KfInvalidateContext(KF_CONTEXT_SYSTEM);
    KfSetStencilMask(255);
    KfSetStencilVal(0);
    KfSetStencilOpType(KF_STENCIL_OP_KEEP);
    KfSetStencilTestType(KF_STENCIL_TEST_ALWAYS);
    KfSetMaterialCallBack(nullptr);
    KfSetTextureLODBias(0.0f);
    KfSetTextureDisable(0);
    KfSetShaderUserProfile(0);
}

void KfFinishSystemContext() { KfInvalidateContext(KF_CONTEXT_SYSTEM); }

void KfInitLightContext() {}

void KfFinishLightContext() { KfInvalidateContext(KF_CONTEXT_LIGHT); }

void KfSendContext() {
    KfSendContextSystem();
    KfSendContextLight();
}

// Does not look at the valid bit or change it, so it can be called alone to send the fog again.
// The colour is unpacked from 0xRRGGBB to 0..1.
void KfSendContextSystemFog() {
    const KfSystemParam& p = _kf_system_param;
    nnSetFogSwitch(int(p.fogSwitch));
    nnSetFogColor(float((p.fogColor >> 16) & 0xFF) / 255.0f, float((p.fogColor >> 8) & 0xFF) / 255.0f,
                  float(p.fogColor & 0xFF) / 255.0f);
    nnSetFogRange(p.fogStart, p.fogEnd);
    nnSetFogDensityGL(p.fogDensity);
}

// Sends the whole system group or nothing: one changed value causes all of it to go out again.
void KfSendContextSystem() {
    if (KfCheckContextValid(KF_CONTEXT_SYSTEM)) {
        return;
    }
    const KfSystemParam& p = _kf_system_param;
    KfSendContextSystemFog();

    bool scrolled = false;
    for (int i = 0; i < KF_TEXTURE_LAYER_COUNT; i++) {
        if (p.layer[i].u != 0.0f || p.layer[i].v != 0.0f) {
            scrolled = true;
        }
    }
    // One draw flag covers the offsets of all layers, so as soon as one layer is scrolled the
    // others are sent too, with their zeros; otherwise they would keep older offsets.
    if (scrolled) {
        for (int i = 0; i < KF_TEXTURE_LAYER_COUNT; i++) {
            nnSetMaterialControlTextureOffsetGL(i, MATERIAL_CONTROL_MODE, p.layer[i].u, p.layer[i].v);
        }
        HyNnObjectSetDrawFlag(~0ULL, DRAW_FLAG_TEXTURE_SCROLL);
    } else {
        HyNnObjectSetDrawFlag(~DRAW_FLAG_TEXTURE_SCROLL, 0);
    }

    glStencilFunc(_kfStencilFunction(p.stencilTest), p.stencilValue, p.stencilMask);
    // Just the third operation is variable: a fragment that fails the stencil or depth test leaves
    // the stencil value as it was.
    glStencilOp(GL_KEEP, GL_KEEP, _kfStencilOperation(p.stencilOp));

    nnSetMaterialCallback(p.materialCallback);

    // The bias is one value for all layers. At 0 the flag is dropped and the per-layer values are
    // not sent.
    if (p.lodBias != 0.0f) {
        HyNnObjectSetDrawFlag(~0ULL, DRAW_FLAG_LOD_BIAS);
        for (int i = 0; i < KF_TEXTURE_LAYER_COUNT; i++) {
            nnSetMaterialControlTextureLodBiasGL(i, MATERIAL_CONTROL_MODE, p.lodBias);
        }
    } else {
        HyNnObjectSetDrawFlag(~DRAW_FLAG_LOD_BIAS, 0);
    }

    uint64_t disable = (uint64_t(p.textureDisableHigh) << 32) | p.textureDisableLow;
    // The complement mask covers the whole group, so bits left out since the last send go off as
    // well as new ones on.
    HyNnObjectSetDrawFlag(~DRAW_FLAG_TEXTURE_DISABLE, disable);

    // Profile 3 becomes bits 34 and 35.
    HyNnObjectSetDrawFlag(~DRAW_FLAG_USER_PROFILE, uint64_t(p.userProfile) << 34);

    // Comes last, once the whole group has gone out.
    KfValidateContext(KF_CONTEXT_SYSTEM);
}

void KfSendContextLight() {
    if (KfCheckContextValid(KF_CONTEXT_LIGHT)) {
        return;
    }
    const KfLightParam& p = _kf_light_param;
    float x = 0.0f;
    if (_kfLightOn(KF_LIGHT_SLOT_AMBIENT)) {
        const NNS_RGBA& c = p.light[KF_LIGHT_SLOT_AMBIENT].color;
        nnSetAmbientColor(c.r, c.g, c.b);
        x = c.r;
    }
    if (_kfLightOn(KF_LIGHT_SLOT_AMBIENT2)) {
        const NNS_RGBA& c = p.light[KF_LIGHT_SLOT_AMBIENT2].color;
        nnSetAmbientColor(c.r + x, c.g + x, c.b + x);
    }
    // Light number i is fed from slot KF_LIGHT_SLOT_LIGHT0 + i. Unused numbers are switched off
    // explicitly, so a light from an earlier send does not stay on.
    for (int i = 0; i < NNLIGHT_MAX; i++) {
        KfLightSlot slot = KF_LIGHT_SLOT_LIGHT0 + i;
        if (_kfLightOn(slot)) {
            _kfSendLight(i, p.light[slot]);
            nnSetLightSwitch(i, 1);
        } else {
            nnSetLightSwitch(i, 0);
        }
    }
    // Must follow the loop, as it puts into effect the settings collected above.
    nnPutLightSettings();
    KfValidateContext(KF_CONTEXT_LIGHT);
}

// For a mask of several bits this gives 1 as soon as one of them is set.
int KfCheckContextValid(KfContextType type) { return (_kf_context_valid & type) ? 1 : 0; }
void KfValidateContext(KfContextType type) { _kf_context_valid |= type; }
void KfInvalidateContext(KfContextType type) { _kf_context_valid &= ~type; }
void KfInvalidateAllContext() { _kf_context_valid = 0; }
uint32_t* KfGetSystemContext() { return &_kf_context_valid; }
// Writes through this pointer bypass the setters, so the caller must clear KF_CONTEXT_SYSTEM
// itself for them to be sent. The same holds for KfGetLightParam and KF_CONTEXT_LIGHT.
KfSystemParam* KfGetSystemParam() { return &_kf_system_param; }
KfLightParam* KfGetLightParam() { return &_kf_light_param; }

void KfSetTextureLayerScroll(int layer, float u, float v) {
    if (layer < 0 || layer >= KF_TEXTURE_LAYER_COUNT) {
        KfNotify(KF_NOTIFY_LEVEL, KF_CODE_BAD_SCROLL_LAYER);
        return;
    }
    KfTextureLayerScroll& stored = _kf_system_param.layer[layer];
    // An unchanged scroll keeps the valid bit, so setting the same value each frame causes no new
    // send.
    if (!_kfScrollChanged(stored, u, v)) {
        return;
    }
    stored.u = u;
    stored.v = v;
    KfInvalidateContext(KF_CONTEXT_SYSTEM);
}

void KfSetTextureScroll(float u, float v) {
    bool changed = false;
    for (int i = 0; i < KF_TEXTURE_LAYER_COUNT; i++) {
        KfTextureLayerScroll& stored = _kf_system_param.layer[i];
        if (_kfScrollChanged(stored, u, v)) {
            stored.u = u;
            stored.v = v;
            changed = true;
        }
    }
    if (changed) {
        KfInvalidateContext(KF_CONTEXT_SYSTEM);
    }
}

// A non-zero argument masks depth writing off, hence the == 0: arguments 0, 0, 1 store 1, 1, 0.
void KfSetZBufferMaskAll(int a, int b, int c) {
    _kf_system_param.depthWrite[0] = a == 0;
    _kf_system_param.depthWrite[1] = b == 0;
    _kf_system_param.depthWrite[2] = c == 0;
    KfInvalidateContext(KF_CONTEXT_SYSTEM);
}

void KfSetZBufferMask(KfStoreType type, int value) {
    if (type < KF_STORE_TYPE_0 || type > KF_STORE_TYPE_2) {
        KfNotify(KF_NOTIFY_LEVEL, KF_CODE_BAD_ARGUMENT);
        return;
    }
    _kf_system_param.depthWrite[type] = value == 0;
    KfInvalidateContext(KF_CONTEXT_SYSTEM);
}

void KfSetZBufferTestAll(int a, int b, int c) {
    _kf_system_param.depthTest[0] = a != 0;
    _kf_system_param.depthTest[1] = b != 0;
    _kf_system_param.depthTest[2] = c != 0;
    KfInvalidateContext(KF_CONTEXT_SYSTEM);
}

void KfSetFogColorRGB(uint8_t r, uint8_t g, uint8_t b) {
    _kf_system_param.fogColor = (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
    KfInvalidateContext(KF_CONTEXT_SYSTEM);
}

// Truncates instead of rounding, so 0.5 becomes 127. Components must lie in 0 to 1: 1.1 gives 280,
// which wraps to 24 as a byte.
void KfSetFogColor(const KfColorNNGL* color) {
    KfSetFogColorRGB(uint8_t(int(color->r * 255.0f)), uint8_t(int(color->g * 255.0f)),
                     uint8_t(int(color->b * 255.0f)));
}

void KfSetFogParam(float fogNear, float fogFar, float nearAmount, float farAmount) {
    // The signs are dropped, so distances along a negative view axis work too: -1000 counts as
    // 1000.
    float n = fogNear < 0.0f ? -fogNear : fogNear;
    float f = fogFar < 0.0f ? -fogFar : fogFar;
    KfSystemParam& p = _kf_system_param;
    if (f - n > 0.0f) {
        // The density is the slope of the fog amount over distance. Near 100, far 500 and amounts
        // 0 and 0.5 give 0.00125, start 100 and end 100 + 400 = 500. The two amounts must differ,
        // because the density is a divisor in the next lines.
        p.fogDensity = (farAmount - nearAmount) / (f - n);
        p.fogStart = n - nearAmount / p.fogDensity;
        p.fogEnd = n + farAmount / p.fogDensity;
    } else {
        // Without a positive distance between near and far there is no slope, so both are stored
        // as they are with density 1.
        p.fogStart = n;
        p.fogEnd = f;
        p.fogDensity = 1.0f;
    }
    KfInvalidateContext(KF_CONTEXT_SYSTEM);
}

void KfSetFogEnable() {
    // Tested first, so enabling fog repeatedly does not force the system group out again.
    if (_kf_system_param.fogSwitch != 1) {
        _kf_system_param.fogSwitch = 1;
        KfInvalidateContext(KF_CONTEXT_SYSTEM);
    }
}

void KfSetFogDisable() {
    if (_kf_system_param.fogSwitch != 0) {
        _kf_system_param.fogSwitch = 0;
        KfInvalidateContext(KF_CONTEXT_SYSTEM);
    }
}

void KfSetStencilTestType(KfStencilTestType type) {
    _kf_system_param.stencilTest = type;
    KfInvalidateContext(KF_CONTEXT_SYSTEM);
}

void KfSetStencilOpType(KfStencilOpType type) {
    _kf_system_param.stencilOp = type;
    KfInvalidateContext(KF_CONTEXT_SYSTEM);
}

void KfSetStencilVal(int value) {
    _kf_system_param.stencilValue = value;
    KfInvalidateContext(KF_CONTEXT_SYSTEM);
}

void KfSetStencilMask(uint32_t mask) {
    _kf_system_param.stencilMask = mask;
    KfInvalidateContext(KF_CONTEXT_SYSTEM);
}

void KfSetMaterialCallBack(NNS_MATERIALCALLBACK_FUNC callback) {
    _kf_system_param.materialCallback = callback;
    KfInvalidateContext(KF_CONTEXT_SYSTEM);
}

void KfSetTextureLODBias(float bias) {
    _kf_system_param.lodBias = bias;
    KfInvalidateContext(KF_CONTEXT_SYSTEM);
}

void KfSetTextureDisable(uint64_t flags) {
    // Bits outside the two masks are dropped here, so a caller cannot touch other draw flags. Bit
    // 42 is stored as 0x400 in the high half and returns to bit 42 when sent.
    _kf_system_param.textureDisableLow = uint32_t(flags) & TEXTURE_DISABLE_LOW_MASK;
    _kf_system_param.textureDisableHigh = uint32_t(flags >> 32) & TEXTURE_DISABLE_HIGH_MASK;
    KfInvalidateContext(KF_CONTEXT_SYSTEM);
}

void KfSetShaderUserProfile(uint32_t profile) {
    // Keeps the low 8 bits, which is what the draw flag field holds: 0x123 becomes 0x23.
    _kf_system_param.userProfile = profile & 0xFF;
    KfInvalidateContext(KF_CONTEXT_SYSTEM);
}

void KfSetLight(KfLightSlot slot, const KfLightHandle* handle) {
    // The slot is tested first, so a bad slot is notified even with a null handle; a null handle
    // alone is ignored silently.
    if (!_kfValidSlot(slot) || handle == nullptr) {
        return;
    }
    // Stores the contents, so later changes to the caller's handle need another call. The switch
    // is separate: the light is not sent until KfSetLightSwitch sets it to 1.
    _kf_light_param.light[slot] = *handle;
    KfInvalidateContext(KF_CONTEXT_LIGHT);
}

void KfSetLightSwitch(KfLightSlot slot, uint32_t on) {
    if (!_kfValidSlot(slot)) {
        return;
    }
    _kf_light_param.lightSwitch[slot] = on;
    KfInvalidateContext(KF_CONTEXT_LIGHT);
}

uint32_t KfGetLightSwitch(KfLightSlot slot) {
    if (!_kfValidSlot(slot)) {
        // A bad slot thus reads as switched off, after the notification.
        return 0;
    }
    return _kf_light_param.lightSwitch[slot];
}

// From here on the setters do nothing and the getters return constants, so no call below clears a
// valid bit or changes what is sent.
void KfEnableFragmentPhong() {}
void KfDisableFragmentPhong() {}
void KfSetFragmentPhong(int) {}
int KfGetFragmentPhong() { return 0; }
void KfEnableViewClipping() {}
void KfDisableViewClipping() {}
void KfSetViewClipping(int) {}
// Stays 1 whatever KfSetViewClipping or KfDisableViewClipping was asked for.
int KfGetViewClipping() { return 1; }
void KfSetPrimitiveSize(float) {}
void KfSetForceDrawControl(uint32_t) {}
void KfSetDrawControlMode(KfDrawControlMode) {}
void KfSetEdgeAntialias(int) {}
void KfSetFrameBufferMask(uint32_t, uint32_t) {}
void KfSetColorMaskRGBA(uint32_t) {}
void KfSetAlphaMask(uint32_t) {}
void KfSetColorMask(uint32_t) {}
void KfSetAlphaThreshold(float) {}
