// The model and motion containers: a model-library model or motion chunk kept
// in the object manager's memory with the wrapper built over it.
#pragma once

#include <cstdint>

#include "graphics/hy_container.h"
#include "graphics/hy_nn_class_wrapper.h"
#include "graphics/kf_varn/kf_matrix.h"

class HyMotion;

class HyModel : public HyContainer {
public:
    // A copy of the chunk with the wrapper set up over it (flags: bind GL
    // buffers when non-zero); destruction delay 1.
    HyModel(void* chunk, unsigned flags);
    // A wrapper over a copy of the source's model data, when the source
    // owns a wrapper with data.
    explicit HyModel(const HyModel* source);
    // A material-motion object of the source's model for the motion.
    HyModel(const HyModel* source, const HyMotion* motion);
    ~HyModel() override;

    void PreMoveChunk(void* oldChunk, const void* newChunk) override;
    // The chunk's resolved words and the wrapper follow the move; a model
    // whose GL buffers were bound cannot follow (printed).
    void PostMoveChunk(const void* oldChunk, void* newChunk) override;
    int GetVersion() const override;

    // 1 when the wrapper's material motion ran.
    int ExecMaterialMotion(const HyMotion* motion, float frame);
    int GetVertexNum() const;
    // The model data's bounding-sphere radius; 0 without model data.
    float GetRadius() const;
    int SearchNode(int node) const;
    int GetNodeCount() const { return m_nodeCount; }

    HyNnObject* _getNnObject() const { return m_object; }
    uint32_t _ownsWrapper() const { return m_owns; }

private:
    void _init();
    void _finish(HyNnObject* object);

    HyNnObject* m_object;
    uint32_t m_owns;
    uint32_t m_relocated;  // the chunk was set up in place
    int32_t m_nodeCount;
    uint32_t m_words[40];
};

static_assert(sizeof(HyModel) == 56 + 4 * 44, "the container and 44 words");

class HyMotion : public HyContainer {
public:
    explicit HyMotion(void* chunk);
    // Over given motion data; no chunk.
    explicit HyMotion(NNS_MOTION* motion);
    ~HyMotion() override;

    void PreMoveChunk(void* oldChunk, const void* newChunk) override;
    // The chunk's resolved words and the wrapper follow the move.
    void PostMoveChunk(const void* oldChunk, void* newChunk) override;
    int GetVersion() const override;

    // Start and end frame of the motion data; 0 when no wrapper or data.
    float GetStartMotionFrame() const;
    float GetMaxMotionFrame() const;
    // Notification 119 when it owns a wrapper; 0.
    int GetMotionLoopType() const;
    // The node's matrix of the model posed by this motion at frame; 1.
    int GetLocalMatrix(KfMatrixNNGL* out, const HyModel* model, float frame, int node) const;

    HyNnMotion* _getNnMotion() const { return m_motion; }

private:
    void _finish(HyNnMotion* motion);

    HyNnMotion* m_motion;
    uint32_t m_owns;
};

static_assert(sizeof(HyMotion) == 64, "the container and two words");
