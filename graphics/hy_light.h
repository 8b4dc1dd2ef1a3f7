// Lights of the graphics layer: the light container with its Kf light record
// and light-shaping operations, the light pack that hands up to eight lights
// and an ambient light to the render-state context's slots, light motions from
// model-library images, and the light module's open and close.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/hy_container.h"
#include "graphics/kf_varn/kf_context.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kfl_light.h"
#include "model/Light/nnlight.h"

// What a light was last made into.
enum HyLightType : int {
    HY_LIGHT_TYPE_AMBIENT = 0,
    HY_LIGHT_TYPE_PARALLEL = 2,
    HY_LIGHT_TYPE_PARALLEL_SPECULAR = 3,
    HY_LIGHT_TYPE_POINT = 4,
    HY_LIGHT_TYPE_POINT_SPECULAR = 5,
    HY_LIGHT_TYPE_PSEUDO_POINT = 6,
    HY_LIGHT_TYPE_TARGET_SPOT = 7,
};

class HyLightMotion;

class HyLight : public HyContainer {
public:
    // A parallel light (kind 2) at (0, 0, -1), white, range 10 to 20.
    HyLight();
    // As HyLight(); the data goes to the container and is otherwise not read.
    HyLight(void* data, HyLightType type);
    ~HyLight() override;

    void _initialize();

    // The kind field only; the record is not touched.
    HyLightType GetLightType() const;
    void SetLightType(HyLightType type);
    float GetIntensity() const;
    void SetIntensity(float intensity);
    float GetRangeNear() const;
    float GetRangeFar() const;
    void GetRange(float* rangeNear, float* rangeFar) const;
    // Negative ranges become 0; the attenuation terms take the squares.
    void SetRangeNear(float rangeNear);
    void SetRangeFar(float rangeFar);
    void SetRange(float rangeNear, float rangeFar);
    void GetPoint(KfVectorNNGL* v) const;
    void SetPoint(const KfVectorNNGL* v);
    // The position words read as a direction: stored and read negated.
    void GetVector(KfVectorNNGL* v) const;
    void SetVector(const KfVectorNNGL* v);
    void GetTarget(KfVectorNNGL* v) const;
    void SetTarget(const KfVectorNNGL* v);
    int GetInnerAngle() const;
    void SetInnerAngle(int angle);
    int GetOuterAngle() const;
    void SetOuterAngle(int angle);
    void GetColor(KfColorNNGL* c) const;
    void SetColor(const KfColorNNGL* c);
    // Components clamped to 0 .. 1.
    void SetColorRGBA(float r, float g, float b, float a);
    void GetSpecular(KfColorNNGL* c) const;
    void SetSpecular(const KfColorNNGL* c);
    void SetSpecularRGBA(float r, float g, float b, float a);

    // Each builds the whole record.
    void SetLightAmbient(const KfColorNNGL* color);
    void SetLightParallel(const KfVectorNNGL* direction, const KfColorNNGL* color);
    void SetLightParallelSpecular(const KfVectorNNGL* direction, const KfColorNNGL* color,
                                  const KfColorNNGL* specular);
    void SetLightPoint(const KfVectorNNGL* position, const KfColorNNGL* color, float rangeNear, float rangeFar);
    void SetLightPointSpecular(const KfVectorNNGL* position, const KfColorNNGL* color, const KfColorNNGL* specular,
                               float rangeNear, float rangeFar);
    void SetLightPseudoPoint(const KfVectorNNGL* position, const KfColorNNGL* color, float rangeNear,
                             float rangeFar);
    // A far range equal to the near one gives the terms 0 and 1 (no falloff).
    void SetLightTargetSpot(const KfVectorNNGL* position, const KfVectorNNGL* target, const KfColorNNGL* color,
                            float rangeNear, float rangeFar, int inner, int outer);

    // Makes the light from a model-library light; 1 when the type is handled.
    int _setNnLight(const NNS_LIGHTPTR* light);
    // Plays the motion at its frame: 0 unless both are ready and the motion
    // holds its light and motion records; 1 otherwise (also when the scratch
    // record cannot be had, the light then unchanged).
    int ExecMotion(HyLightMotion* motion);
    // The same without the ready tests; 0 when the scratch record cannot be had.
    int _execNnMotion(HyLightMotion* motion);

    void PreMoveChunk(void* oldChunk, const void* newChunk) override;
    void PostMoveChunk(const void* oldChunk, void* newChunk) override;

    KfLightHandle* GetHandle() { return &m_handle; }
    const KfLightHandle* GetHandle() const { return &m_handle; }

private:
    // Replaces the record and sets the kind.
    void _putRecord(const KfLightNNGL* record, HyLightType kind);

    KfLightHandle m_handle;
    HyLightType m_kind;
};

// The lights one environment sends: the ambient light to Kf slot 1, members
// 0 to 7 to the slots _updateLightSlot gives them. Zero-initialised by its owner.
struct HyLightPack {
    // Bit 0 the ambient light, bits 2 to 9 members 0 to 7.
    uint32_t mask;
    HyLight* ambient;
    HyLight* emission;
    HyLight* lights[NNLIGHT_MAX];
    KfLightSlot slots[NNLIGHT_MAX];

    // Sets member index (0 to 7; others are refused) and gives the light the
    // Kf light type of its kind.
    void _setLight(int index, HyLight* light);
    void _setLightAmbient(HyLight* light);
    void _setLightEmission(HyLight* light);
    // Slots from 3 up to the present members of kinds 2 to 7, in order.
    int _updateLightSlot();
    // Switches the slots of the members the two masks allow; _setup also sets
    // the light matrix (null: unit) and sends the lights.
    void _setupLightMask(uint32_t mask) const;
    void _setup(const KfMatrixNNGL* viewMatrix, uint32_t mask) const;

private:
    void _switch(const KfMatrixNNGL* viewMatrix, uint32_t mask, bool send) const;
};

// The light and the motion of a model-library light-motion image, pointing
// into the (relocated) image.
class HyNnLightMotion {
public:
    HyNnLightMotion(void* data);
    HyNnLightMotion(void* data, size_t size);
    ~HyNnLightMotion();

    // Relocates the image and keeps the first "NLLI" and "NLML" records; 1.
    // The form without a size takes the image's resource size.
    int SetUp(void* data);
    int SetUp(void* data, size_t size);
    int Cleanup();
    // Follows the image after it moved from oldImage to newImage: its
    // resolved pointers and the two records.
    void _rebase(const void* oldImage, void* newImage);

    NNS_LIGHTPTR* GetLight() const { return m_light; }
    NNS_MOTION* GetMotion() const { return m_motion; }

private:
    NNS_LIGHTPTR* m_light;
    NNS_MOTION* m_motion;
};

class HyLightMotion : public HyContainer {
public:
    // Copies the image into the object manager's memory and reads it there.
    explicit HyLightMotion(void* data);
    ~HyLightMotion() override;

    void _init();
    // Start and end frame of the motion; 0 without one.
    float GetMinMotionFrame() const;
    float GetMaxMotionFrame() const;
    float GetFrame() const;
    void SetFrame(float frame);
    // No wrapping and no clamping.
    HyLightMotion* AddFrame(float step);

    void PreMoveChunk(void* oldChunk, const void* newChunk) override;
    // The image's resolved pointers follow the move.
    void PostMoveChunk(const void* oldChunk, void* newChunk) override;

    HyNnLightMotion* _getNnMotion() const { return m_motion; }

private:
    HyNnLightMotion* m_motion;
    float m_frame;
};

// Switches Kf light slots 1 to 10 off; 1.
int _hyLightSystemOpenLibrary();
int _hyLightSystemCloseLibrary();
