// Render-state context: a cache of the settings the graphics layer hands to
// the model library and GL (fog, texture-layer scroll, stencil, material
// callback, LOD bias, texture disabling, shader user profile, eleven light
// slots). Setters store and invalidate; KfSendContext sends what is invalid.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/kf_varn/kfl_light.h"
#include "model/Material/nnmaterial.h"

// Parts of the context, as bits of the validity mask.
typedef uint32_t KfContextType;
enum : uint32_t {
    KF_CONTEXT_SYSTEM = 1,
    KF_CONTEXT_LIGHT = 16,
};

// Depth word index: 0 the opaque pass, 2 the translucent pass.
enum KfStoreType : int {
    KF_STORE_TYPE_0 = 0,
    KF_STORE_TYPE_1 = 1,
    KF_STORE_TYPE_2 = 2,
};

// 0 never, 1 less, 2 less-or-equal, 3 greater, 4 greater-or-equal, 5 equal,
// 6 not-equal, anything else always.
enum KfStencilTestType : int {
    KF_STENCIL_TEST_NEVER = 0,
    KF_STENCIL_TEST_LESS = 1,
    KF_STENCIL_TEST_LEQUAL = 2,
    KF_STENCIL_TEST_GREATER = 3,
    KF_STENCIL_TEST_GEQUAL = 4,
    KF_STENCIL_TEST_EQUAL = 5,
    KF_STENCIL_TEST_NOTEQUAL = 6,
    KF_STENCIL_TEST_ALWAYS = 7,
};

// Depth-pass operation: 1 increment, 2 decrement, 3 replace, anything else keep.
enum KfStencilOpType : int {
    KF_STENCIL_OP_KEEP = 0,
    KF_STENCIL_OP_INCR = 1,
    KF_STENCIL_OP_DECR = 2,
    KF_STENCIL_OP_REPLACE = 3,
};

// Slot 1 the ambient light, 2 a second ambient light, 3 to 10 the model
// library's lights 0 to 7; slot 0 is not used.
typedef int KfLightSlot;
enum : int {
    KF_LIGHT_SLOT_AMBIENT = 1,
    KF_LIGHT_SLOT_AMBIENT2 = 2,
    KF_LIGHT_SLOT_LIGHT0 = 3,
    KF_LIGHT_SLOT_COUNT = 11,
    KF_TEXTURE_LAYER_COUNT = 20,
};

typedef int KfDrawControlMode;

struct KfTextureLayerScroll {
    float u;
    float v;
};

struct KfSystemParam {
    KfTextureLayerScroll layer[KF_TEXTURE_LAYER_COUNT];
    uint32_t fogSwitch;
    uint32_t fogColor;  // 0x00RRGGBB
    uint32_t depthWrite[3];  // by store type
    uint32_t depthTest[3];
    float fogStart;
    float fogEnd;
    float fogDensity;
    int32_t stencilTest;
    int32_t stencilOp;
    int32_t stencilValue;
    uint32_t stencilMask;
    NNS_MATERIALCALLBACK_FUNC materialCallback;
    float lodBias;
    uint32_t textureDisableLow;
    uint32_t textureDisableHigh;
    uint32_t userProfile;
};

static_assert(sizeof(KfSystemParam) == 60 * 4, "60 words");
static_assert(offsetof(KfSystemParam, fogSwitch) == 40 * 4 && offsetof(KfSystemParam, fogStart) == 48 * 4 &&
                  offsetof(KfSystemParam, stencilTest) == 51 * 4 &&
                  offsetof(KfSystemParam, materialCallback) == 55 * 4 &&
                  offsetof(KfSystemParam, userProfile) == 59 * 4,
              "word positions of the system parameters");

struct KfLightParam {
    KfLightNNGL light[KF_LIGHT_SLOT_COUNT];
    uint32_t lightSwitch[KF_LIGHT_SLOT_COUNT];  // exactly 1 means on
};

static_assert(sizeof(KfLightParam) == 11 * 96 + 11 * 4, "eleven slots and their switches");

void KfInitContext();
void KfFinishContext();
void KfInitSystemContext();
void KfFinishSystemContext();
void KfInitLightContext();
void KfFinishLightContext();
// Sends the invalid parts: the system part, then the light part.
void KfSendContext();
void KfSendContextSystem();
// The fog steps alone, without the validity test.
void KfSendContextSystemFog();
void KfSendContextLight();
int KfCheckContextValid(KfContextType type);
void KfValidateContext(KfContextType type);
void KfInvalidateContext(KfContextType type);
void KfInvalidateAllContext();
uint32_t* KfGetSystemContext();
KfSystemParam* KfGetSystemParam();
KfLightParam* KfGetLightParam();

// System setters: store, then invalidate the system part.
void KfSetTextureLayerScroll(int layer, float u, float v);
void KfSetTextureScroll(float u, float v);
void KfSetZBufferMaskAll(int a, int b, int c);
void KfSetZBufferMask(KfStoreType type, int value);
void KfSetZBufferTestAll(int a, int b, int c);
void KfSetFogColorRGB(uint8_t r, uint8_t g, uint8_t b);
void KfSetFogColor(const KfColorNNGL* color);
void KfSetFogParam(float fogNear, float fogFar, float nearAmount, float farAmount);
void KfSetFogEnable();
void KfSetFogDisable();
void KfSetStencilTestType(KfStencilTestType type);
void KfSetStencilOpType(KfStencilOpType type);
void KfSetStencilVal(int value);
void KfSetStencilMask(uint32_t mask);
void KfSetMaterialCallBack(NNS_MATERIALCALLBACK_FUNC callback);
void KfSetTextureLODBias(float bias);
void KfSetTextureDisable(uint64_t flags);
void KfSetShaderUserProfile(uint32_t profile);

// Light setters: store, then invalidate the light part.
void KfSetLight(KfLightSlot slot, const KfLightHandle* handle);
void KfSetLightSwitch(KfLightSlot slot, uint32_t on);
uint32_t KfGetLightSwitch(KfLightSlot slot);

// Interface only: these do nothing.
void KfEnableFragmentPhong();
void KfDisableFragmentPhong();
void KfSetFragmentPhong(int on);
int KfGetFragmentPhong();
void KfEnableViewClipping();
void KfDisableViewClipping();
void KfSetViewClipping(int on);
int KfGetViewClipping();
void KfSetPrimitiveSize(float size);
void KfSetForceDrawControl(uint32_t control);
void KfSetDrawControlMode(KfDrawControlMode mode);
void KfSetEdgeAntialias(int on);
void KfSetFrameBufferMask(uint32_t a, uint32_t b);
void KfSetColorMaskRGBA(uint32_t mask);
void KfSetAlphaMask(uint32_t mask);
void KfSetColorMask(uint32_t mask);
void KfSetAlphaThreshold(float threshold);
