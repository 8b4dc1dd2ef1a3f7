// Morph containers: a morph target (the set of target shapes of a data bank),
// a morph whose weights the game sets, and a morph driven by morph-motion
// data. Binding a morph to a target builds the model library's morph object
// and a deformable copy that the drawing code calculates and draws.
#pragma once

#include <cstdint>

#include "graphics/hy_container.h"
#include "graphics/kf_varn/kfm_shape.h"
#include "model/DrawObj/nnobject.h"
#include "model/DrawObj/nnpliable.h"
#include "model/Morph/nnmorph.h"

// The morph kinds every morph call of these containers passes.
inline constexpr uint32_t HY_MORPH_KIND_MASK = 0x3FF;

enum KfMorphType : int {
    KF_MORPH_TYPE_NONE = 0,
};

class HyMorphTarget : public HyContainer {
public:
    // Resolves the chunk copy into the shape handle; a chunk that is not
    // model-library data: notification 68 and the container invalid.
    explicit HyMorphTarget(void* chunk);
    ~HyMorphTarget() override;

    void PreMoveChunk(void* oldChunk, const void* newChunk) override;
    // Moving is not supported: notification 119 when the handle exists.
    void PostMoveChunk(const void* oldChunk, void* newChunk) override;

    KfShapeHandle* _getShapeHandle() { return &m_shape; }
    // The resolved target list, or null.
    const NNS_MORPHTARGETLIST* GetTargetList() const;
    int GetShapeCount() const;

private:
    KfShapeHandle m_shape;
    uint32_t m_handleMade;
};

// Shared part of the two morphs: the handle, the model's object and the
// deformable copy, all bound by SetTarget.
class HyMorphBase : public HyContainer {
public:
    void SetNnObj(NNS_OBJECT* object);
    NNS_OBJECT* GetNnObj() const { return m_object; }
    // Frees a previous binding, then builds the morph object, the weights
    // (all 0) and the deformable copy; 0 with notification 70 for a null
    // target or short memory. The int form's index is ignored.
    int SetTarget(HyMorphTarget* target);
    int SetTarget(int index, HyMorphTarget* target);

    // The deformable copy of the current morph object; null, with the
    // pointer left null, when memory is short.
    NNS_PLIABLEOBJ* _allocPliableObj();
    // Releases the copy's GL buffers and frees it.
    void _freePliableObj();

    const KfMorphHandle* _getMorphHandle() const { return &m_handle; }
    NNS_OBJECT* GetMorphObject() const { return static_cast<NNS_OBJECT*>(m_handle.morphObject); }
    const NNS_MORPHTARGETLIST* GetTargetList() const;
    float* GetWeights() const { return m_handle.weights; }
    int GetWeightCount() const { return m_handle.weightCount; }
    NNS_PLIABLEOBJ* GetPliableObj() const { return m_pliable; }
    // True when a binding succeeded: the drawing code may calculate it.
    bool IsBound() const;

protected:
    explicit HyMorphBase(void* chunk);
    ~HyMorphBase() override;
    void _freeBinding();

    KfMorphHandle m_handle;
    uint32_t m_handleMade;
    NNS_OBJECT* m_object;
    NNS_PLIABLEOBJ* m_pliable;
};

class HyMorph : public HyMorphBase {
public:
    HyMorph();
    ~HyMorph() override;

    void PreMoveChunk(void* oldChunk, const void* newChunk) override;
    void PostMoveChunk(const void* oldChunk, void* newChunk) override;

    float GetRate(int index) const;
    int SetRate(int index, float value);
    int SetRateAll(float value);
    // Not implemented: notification 119; 1, the float untouched.
    int GetRate(float* value, int index, KfMorphType type) const;
    int SetRate(int index, KfMorphType type, float value);
};

class HyMorphMotion : public HyMorphBase {
public:
    // The chunk copy's motion data goes into the handle; bad data:
    // notification 69 and the container invalid.
    explicit HyMorphMotion(void* chunk);
    ~HyMorphMotion() override;

    void PreMoveChunk(void* oldChunk, const void* newChunk) override;
    void PostMoveChunk(const void* oldChunk, void* newChunk) override;

    // The motion's last frame; 0 without a handle.
    float GetMaxMotionFrame() const;
    const NNS_MOTION* GetMotion() const { return static_cast<const NNS_MOTION*>(m_handle.motion); }
};
