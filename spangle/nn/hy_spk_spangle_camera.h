// Camera and light spangles: scene objects that play model-library camera
// motions and light data into the current environment's camera and light
// records each time their owner runs them. They draw nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/kernel/hy_spk_spangle.h"

struct NNS_MOTION;
struct NNS_CAMERAPTR;
struct NNS_LIGHTPTR;
struct NNS_VEC3;

class SpkSpangleCamera : public SpkSpangleBase {
public:
    static constexpr unsigned kRecordSize = 64;
    static constexpr unsigned kDataSize = 56;

    SpkSpangleCamera();
    ~SpkSpangleCamera() override;

    // A new camera spangle with its record from the kit heap, or null; kind 5.
    static SpkSpangleBase* SetUp();
    static unsigned GetId();

    // Takes a camera-motion essence and sets the environment's camera from its
    // camera data at once; 0 only for a null essence.
    int AttachResource(SpkEssenceBase* essence) override;
    // Evaluates the motion at the frame and sets the channels it animates.
    void ServerExec() override;
    // Both set the one motion frame; the index is ignored.
    void SetMotionFrame(float frame) override;
    void SetMotionFrame(unsigned index, float frame) override;

    // The apply step for one camera type with a given channel mask.
    void SetCameraMotion_TGTUPVEC(unsigned mask);
    void SetCameraMotion_TGTUPTGT(unsigned mask);
    void SetCameraMotion_TGTROLL(unsigned mask);
    // The camera at p looking at t, placed by the world matrix w: its new
    // position and a target 100 units ahead of it.
    void CalcMatrixToCamera(SpVector* position, SpVector* target, const SpVector* p, const SpVector* t,
                            const SpMatrix* w);

    float motionFrame;
    NNS_MOTION* cameraMotion;
    NNS_CAMERAPTR* record;

private:
    void _apply(unsigned mask, unsigned upBit, const NNS_VEC3* up);
    // The apply step of the record's camera type; other types change nothing.
    void _applyType(unsigned mask);
};

class SpkSpangleLight : public SpkSpangleBase {
public:
    static constexpr unsigned kBufferSize = 176;

    SpkSpangleLight();
    ~SpkSpangleLight() override;

    // A new light spangle with its light buffer from the kit heap, or null; kind 7.
    static SpkSpangleBase* SetUp();
    static unsigned GetId();

    // Takes a light-data essence's light pointer and light motion; 0 only for null.
    int AttachResource(SpkEssenceBase* essence) override;
    // Fills a free light record of the current environment from the light
    // (evaluated at frame 0 when there is a light motion).
    void ServerExec() override;

    // 1 once a free record is filled; 0 without an environment, a free record
    // or light data.
    int SetParallelLight(NNS_LIGHTPTR* light);
    int SetPointLight(NNS_LIGHTPTR* light);
    void SetSpecularLight(NNS_LIGHTPTR* light);

    NNS_LIGHTPTR* lightPointer;
    NNS_MOTION* lightMotion;
    NNS_LIGHTPTR* lightBuffer;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(SpkSpangleCamera, motionFrame) == 128 && sizeof(SpkSpangleCamera) == 140);
static_assert(offsetof(SpkSpangleLight, lightPointer) == 128 && sizeof(SpkSpangleLight) == 140);
#pragma GCC diagnostic pop

// The angles that turn the +z axis toward to - from (16-bit turns): yaw in y,
// pitch in x, no roll. Returns the pitch.
int SpkVectorToRotation2(SpRotation* r, const SpVector* from, const SpVector* to);
int SpkVectorToRotation2(SpRotation* r, float x, float y, float z);
// out = a - b with w = 0.
void _spkPointToVector2(SpVector* out, const SpVector* a, const SpVector* b);
