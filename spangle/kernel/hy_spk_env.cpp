/*
 * Holds the settings of one render layer and passes them on: camera values to SpkCamera, matrix
 * calls to the stack, fog values to the kit's fog functions. The constructor may end up without a
 * stack, camera or light array, so the methods that use them allow for that and do nothing or
 * return null or 0. CheckInnerScreen depends on the camera's matrix and on the screen size fields
 * being up to date.
 */
#include "spangle/kernel/hy_spk_env.h"

#include <new>

#include "spangle/nn/hy_spk_util.h"

SpkEnv* _gpCurrentEnv = nullptr;

namespace {

void _takeCamera(SpkCamera* camera, const SpVector* position, const SpVector* target, int fieldOfView,
                 float nearClip, float farClip, float aspect)
{
    camera->SetPosition(position);
    camera->SetTarget(target);
    camera->fieldOfView = fieldOfView;
    camera->nearClip = nearClip;
    camera->farClip = farClip;
    camera->aspect = aspect;
}

}  // namespace

SpkEnv::SpkEnv(int stackDepth, unsigned count)
    : matrixStack(nullptr), camera(nullptr), lightCount(count), lights(nullptr), fogSwitch(0), fogStart(300.0f),
      fogEnd(1000.0f), backgroundColor(0), screenWidth(1024), screenHeight(768), drawShadowMap(0),
      mapShadowMapCount(0), shadowPolygonOffsetFactor(0.0f), shadowPolygonOffsetUnits(0.0f),
      shadowDrawObjFlags(SPK_ENV_DEFAULT_SHADOW_DRAW_FLAGS), textureLodBias(0.0f), drawFlagByte(0), nodeClipping(0),
      drawFlagBits(0), spareWord(0), hideUserSamplerFlags(0), primitiveSuppress(0)
{
    SetTag("SPSB");
    ambientColor.r = ambientColor.g = ambientColor.b = ambientColor.a = 0.0f;
    fogColor = ambientColor;
    SpkMatrixUnit(&projectionMatrix);

    matrixStack = new _spkMatrixStack(stackDepth < 0 ? SPK_ENV_DEFAULT_STACK_DEPTH : stackDepth);
    // A stack with no current matrix is dropped, so elsewhere a non-null matrixStack is enough to
    // go on.
    if (matrixStack && !matrixStack->current) {
        delete matrixStack;
        matrixStack = nullptr;
    }
    camera = new SpkCamera();
    if (!matrixStack || !camera)
        flags |= SPK_BASE_FLAG_NO_MEMORY;

    // The trailing () zeroes the records, so each starts with inUse 0 and GetEmptyLightData can
    // hand it out.
    lights = new (std::nothrow) _spkSpangleLightData[count]();
    // No flag is raised here; a count of 0 keeps GetEmptyLightData off the null array.
    if (!lights)
        lightCount = 0;
}

SpkEnv::~SpkEnv()
{
    delete matrixStack;
    delete camera;
    delete[] lights;
}

SpMatrix* SpkEnv::GetCurrentMatrix() { return matrixStack ? matrixStack->current : nullptr; }

void SpkEnv::SetCurrentMatrix(const SpMatrix* m)
{
    if (matrixStack)
        SpkMatrixCopy(matrixStack->current, m);
}

SpMatrix* SpkEnv::PushMatrix() { return matrixStack ? matrixStack->Push() : nullptr; }
SpMatrix* SpkEnv::PopMatrix() { return matrixStack ? matrixStack->Pop() : nullptr; }

_spkSpangleLightData* SpkEnv::GetEmptyLightData()
{
    for (unsigned i = 0; i < lightCount; i++) {
        if (lights[i].inUse == 0)
            return &lights[i];
    }
    return nullptr;
}

void SpkEnv::SetApplicationCamera(SpVector* position, SpVector* target, SpVector* up, int fieldOfView,
                                  float nearClip, float farClip, float aspect)
{
    if (!camera)
        return;
    camera->SetUpVector(up);
    _takeCamera(camera, position, target, fieldOfView, nearClip, farClip, aspect);
    camera->UpdateMatrix();
    // Cleared last, so it stays clear whatever the calls above do to the flag.
    camera->cameraChanged = 0;
}

void SpkEnv::SetApplicationCamera(SpVector* position, SpVector* target, int fieldOfView, float nearClip,
                                  float farClip, float aspect, int roll)
{
    if (!camera)
        return;
    _takeCamera(camera, position, target, fieldOfView, nearClip, farClip, aspect);
    camera->SetRoll(roll);
    camera->UpdateMatrix();
    camera->cameraChanged = 0;
}

// The range is stored before the switch, which is what sends it to GL, so the
// whole fog takes effect at once rather than at the next draw set-up.
void SpkEnv::SetCurentFogParam()
{
    SpkFogSetColor(&fogColor);
    SpkFogSetRange(fogStart, fogEnd);
    SpkFogSetSwitch(fogSwitch);
}

void SpkEnv::SetShadowDrawObjFlag(unsigned long long f)
{
    // The default 0x80000CC0 comes through unchanged, and 0 becomes 0x40, so that bit cannot be
    // switched off here.
    shadowDrawObjFlags = (uint32_t(f) & 0x80000C80u) | 0x40u;
}

int SpkEnv::CheckInnerScreen(SpVector* centre, float radius, float* screenX, float* screenY)
{
    if (!camera)
        return 0;
    const float w = float(screenWidth);
    const float h = float(screenHeight);
    const float t = SpkTan(int(float(camera->fieldOfView) * 0.5f));
    // Scale in pixels for a point at depth 1: a height of 768 with a half-angle tangent of 1 gives
    // 384. The width uses the same scale, so aspect plays no part.
    const float f = h / (2.0f * t);
    SpVector v;
    v.Init();
    SpkMatrixCalcPoint(&v, camera->GetMatrix(), centre);
    const float d = v.z - radius;
    if (d == 0.0f)
        return 0;
    const float k = -1.0f / d;
    const float a = f * k;
    // Screen y grows downwards, so b has the opposite sign to a. With that 384, v.z = -90 and
    // radius 10, d is -100 and a is 3.84: a centre at v.x = 10 on a 1024-wide screen lands at
    // 550.4.
    const float b = -f * k;
    if ((v.y - radius) * b + 0.5f * h < 0.0f || (v.y + radius) * b + 0.5f * h > h ||
        (v.x + radius) * a + 0.5f * w < 0.0f || (v.x - radius) * a + 0.5f * w > w)
        return 0;
    if (screenX)
        *screenX = 0.5f * w + v.x * a;
    if (screenY)
        *screenY = 0.5f * h + v.y * b;
    return 1;
}
