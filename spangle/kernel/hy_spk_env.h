// The scene kit's view of one render layer: its matrix stack (whose top is the
// current view matrix), camera, projection, screen size, fog, background and
// ambient colours, light records and the shadow and draw settings the graphics
// framework hands down. One environment is current at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/kernel/hy_spk_base.h"
#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_mtxstack.h"
#include "spangle/nn/hy_spk_math.h"

// A light of the environment, as the light spangle and the effect engine's
// light modules fill it.
struct _spkSpangleLightData {
    uint32_t inUse;
    uint32_t word;
    uint32_t kind;  // 0 parallel, 1 point
    float intensity;
    float rangeStart;  // point lights
    float rangeEnd;
    SpVector position;
    SpVector direction;
    SpColorReal color;
};

static_assert(sizeof(_spkSpangleLightData) == 72 && offsetof(_spkSpangleLightData, intensity) == 12 &&
              offsetof(_spkSpangleLightData, position) == 24 && offsetof(_spkSpangleLightData, direction) == 40 &&
              offsetof(_spkSpangleLightData, color) == 56);

enum : uint32_t {
    SPK_ENV_LIGHT_PARALLEL = 0,
    SPK_ENV_LIGHT_POINT = 1,
};

inline constexpr int SPK_ENV_DEFAULT_STACK_DEPTH = 64;
inline constexpr uint64_t SPK_ENV_DEFAULT_SHADOW_DRAW_FLAGS = 0x80000CC0u;

class SpkEnv : public SpkBase {
public:
    // A negative depth gives 64 matrices. Without its stack or camera the
    // environment carries SPK_BASE_FLAG_NO_MEMORY and the operations that need
    // them do nothing.
    SpkEnv(int stackDepth, unsigned lightCount);
    ~SpkEnv() override;
    SpkEnv(const SpkEnv&) = delete;
    SpkEnv& operator=(const SpkEnv&) = delete;

    // The stack's current matrix, or null without a stack.
    SpMatrix* GetCurrentMatrix();
    void SetCurrentMatrix(const SpMatrix* m);
    SpMatrix* PushMatrix();
    SpMatrix* PopMatrix();

    // The first record not in use, or null; the caller fills it and sets inUse.
    _spkSpangleLightData* GetEmptyLightData();

    // Hands the framework's camera to the kit: the camera takes the values and
    // rebuilds its matrix, and its changed flag is left clear so that the
    // framework does not copy it back.
    void SetApplicationCamera(SpVector* position, SpVector* target, SpVector* up, int fieldOfView, float nearClip,
                              float farClip, float aspect);
    void SetApplicationCamera(SpVector* position, SpVector* target, int fieldOfView, float nearClip, float farClip,
                              float aspect, int roll);

    // Applies the fog switch, colour and range to GL.
    void SetCurentFogParam();
    // The flags become (low word AND 0x80000C80) OR 0x40, high word 0.
    void SetShadowDrawObjFlag(unsigned long long flags);
    // 1 when the sphere overlaps the screen rectangle, with the centre's
    // screen position written to the non-null outputs; 0 otherwise.
    int CheckInnerScreen(SpVector* centre, float radius, float* screenX, float* screenY);

    _spkMatrixStack* matrixStack;
    SpkCamera* camera;
    SpColorReal ambientColor;
    uint32_t lightCount;
    _spkSpangleLightData* lights;
    uint32_t fogSwitch;
    SpColorReal fogColor;
    float fogStart;
    float fogEnd;
    uint32_t backgroundColor;  // red in the top byte, alpha in the low byte
    uint32_t screenWidth;
    uint32_t screenHeight;
    SpMatrix projectionMatrix;
    int32_t drawShadowMap;       // set while the layer renders a shadow map
    uint32_t mapShadowMapCount;  // 0, 1 or 2 shadow maps set up for drawing
    float shadowPolygonOffsetFactor;
    float shadowPolygonOffsetUnits;
    uint64_t shadowDrawObjFlags;
    float textureLodBias;
    uint32_t drawFlagByte;
    int32_t nodeClipping;
    uint32_t drawFlagBits;
    uint32_t spareWord;
    uint64_t hideUserSamplerFlags;
    int32_t primitiveSuppress;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(SpkEnv, matrixStack) == 16 && offsetof(SpkEnv, ambientColor) == 24 &&
              offsetof(SpkEnv, lightCount) == 40 && offsetof(SpkEnv, fogSwitch) == 48 &&
              offsetof(SpkEnv, fogColor) == 52 && offsetof(SpkEnv, fogStart) == 68 &&
              offsetof(SpkEnv, backgroundColor) == 76 && offsetof(SpkEnv, screenWidth) == 80 &&
              offsetof(SpkEnv, projectionMatrix) == 88 && offsetof(SpkEnv, drawShadowMap) == 152 &&
              offsetof(SpkEnv, shadowPolygonOffsetFactor) == 160 && offsetof(SpkEnv, shadowDrawObjFlags) == 168 &&
              offsetof(SpkEnv, textureLodBias) == 176 && offsetof(SpkEnv, drawFlagBits) == 188 &&
              offsetof(SpkEnv, hideUserSamplerFlags) == 196 && offsetof(SpkEnv, primitiveSuppress) == 204 &&
              sizeof(SpkEnv) == 208);
#pragma GCC diagnostic pop

// The current environment: the kit's default one after start, or the one the
// graphics framework made current for the layer it records or renders.
extern SpkEnv* _gpCurrentEnv;
