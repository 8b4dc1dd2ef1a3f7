// The drawable 3-D object: a model posed by a motion (with link, blend and
// per-node overrides) whose draw calls queue a snapshot of its draw state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/hy_container.h"
#include "graphics/hy_shot.h"
#include "graphics/kf_varn/kf_matrix.h"

class HyModel;
class HyMotion;
class HyTexture;
class HyTextureUnit;
class HyTextureSurface;
struct KfVectorNNGL;
struct KfRotationNNGL;
class HyMorph;
class HyMorphMotion;
struct NNS_PLIABLEOBJ;

inline constexpr uint32_t HY_OBJECT3D_TAG = IzMakeTypeTag('H', 'O', 'B', 'J');
inline constexpr int HY_OBJECT3D_UV_LAYERS = 20;
inline constexpr int HY_OBJECT3D_SAMPLERS = 6;
inline constexpr uint32_t HY_OBJECT3D_NODE_HIDE = 4;
inline constexpr uint32_t HY_OBJECT3D_NODE_CALLBACK = 0x40000;

// Override applied to an evaluated node matrix before its children use it.
enum HyObject3DNodeCalculateType : int32_t {
    HY_NODE_CALC_NONE = -1,
    HY_NODE_CALC_MULTIPLY = 0,
    HY_NODE_CALC_REPLACE = 1,
    HY_NODE_CALC_TRANSLATION = 2,
    HY_NODE_CALC_ROTATION = 3,
    HY_NODE_CALC_ZERO_TRANSLATION = 4,
    HY_NODE_CALC_UNIT_ROTATION = 5,
    HY_NODE_CALC_ZERO_XY = 6,
    HY_NODE_CALC_ZERO_YZ = 7,
    HY_NODE_CALC_ZERO_XZ = 8,
    HY_NODE_CALC_ZERO_X = 9,
    HY_NODE_CALC_ZERO_Y = 10,
    HY_NODE_CALC_ZERO_Z = 11,
};

struct HyObject3DNodeCalculate {
    int32_t type;
    KfMatrixNNGL operand;
};
static_assert(sizeof(HyObject3DNodeCalculate) == 68);

// The part of the object every draw entry copies whole.
struct HyObject3DDrawState {
    uint32_t reserved;
    HyModel* model;
    HyTexture* texture;
    HyMotion* motion;
    float frame;
    int32_t textureNumber;
    HyMorph* morph;
    HyMorphMotion* morphMotion;
    float morphFrame;
    HyMotion* linkMotion;
    float linkFrame;
    float linkRate;
    float uOffset[HY_OBJECT3D_UV_LAYERS];
    float vOffset[HY_OBJECT3D_UV_LAYERS];
    HyNnMatrixShot* matrixShot;
    _tHyNnTree* nodeList;
    NNS_PLIABLEOBJ* pliable;
    uint32_t duplicate;
};
static_assert(sizeof(HyObject3DDrawState) == 224);

struct _tKfDrawChain;

// A queued draw of an object: its draw state at the time of the call and
// what the entry draw needs to pose it.
struct HyEnvEntryModel {
    HyObject3DDrawState state;
    HyTextureUnit* samplers[HY_OBJECT3D_SAMPLERS];
    uint32_t samplerReserved[2];
    HyEnvEntryModel* next;
    HyEnvEntryModel* parent;
    uint32_t drawControl;
    HyNnMatrixShot* nodeShot;
    HyMotion** motionList;
    float* frameList;
    KfMatrixNNGL* matrixList;
    int32_t count;
    _tKfDrawChain* chain;
    HyNnMatrixShot** shotList;
    void* extraData;
    uint32_t extraDataSize;
};
static_assert(sizeof(HyEnvEntryModel) == 304);
static_assert(offsetof(HyEnvEntryModel, next) == 256);

// Draw control by draw-control index; 51 sorts the plain model draw by node.
extern const uint32_t _hy_draw_control_table[3];

// dst = base x T(position) x R(rotation angles, X then Y then Z) x S(scale); null parts are skipped.
void HyObject3DComposeTRS(KfMatrixNNGL* dst, const KfMatrixNNGL* base, const KfVectorNNGL* position,
                          const KfRotationNNGL* rotation, const KfVectorNNGL* scale);

// Applies a node calculate type to m (types outside 0..11 change nothing).
void HyObject3DApplyNodeCalculate(KfMatrixNNGL* m, int type, const KfMatrixNNGL* operand);

class HyObject3D : public HyContainer {
public:
    HyObject3D();
    explicit HyObject3D(HyModel* model);
    HyObject3D(HyModel* model, HyMotion* motion);
    HyObject3D(HyModel* model, HyTexture* texture);
    HyObject3D(HyModel* model, HyMotion* motion, HyTexture* texture);
    // A copy over the source's model, motion and texture, marked duplicate.
    explicit HyObject3D(HyObject3D* source);
    ~HyObject3D() override;

    void PreMoveChunk(void*, const void*) override {}
    void PostMoveChunk(const void*, void*) override {}

    void Set(HyModel* model, HyMotion* motion, HyTexture* texture);
    // A new model drops all node data; the same model keeps it.
    void SetModel(HyModel* model);
    void SetMotion(HyMotion* motion);
    void SetFrameMotion(float frame);
    float GetFrameMotionMax() const;
    void SetTexture(HyTexture* texture);
    // A non-null morph needs a model and is bound to its object; clears the morph motion.
    void SetMorph(HyMorph* morph);
    // A non-null morph motion needs a model and is bound to its object; clears the morph.
    void SetMorphMotion(HyMorphMotion* morphMotion);
    void SetFrameMorphMotion(float frame) { m_draw.morphFrame = frame; }
    float GetFrameMorphMotionMax() const;
    // Sampler units 0 to 5 (others are ignored); 1.
    int SetStageTexture(int sampler, HyTexture* texture, int index);
    int SetStageTextureUnit(int sampler, HyTextureUnit* unit);
    int SetStageTextureSurface(int sampler, HyTextureSurface* surface);
    HyTextureUnit* GetStageTextureUnit(int sampler) const;
    int GetTextureSurfaceNumber() const { return m_draw.textureNumber; }
    void SetTextureSurfaceNumber(int number) { m_draw.textureNumber = number; }

    // The rate is the weight of the current motion, clamped to 0..1.
    void SetLink(HyMotion* motion, float frame, float rate);
    void SetLink(float frame, float rate);
    // Starts a link from the previous motion only when none is set.
    void SetLink(float rate);
    void ResetLink();
    void SetMotionBlend(HyMotion* motion, float rate);
    // Only when a blend motion is set.
    void SetMotionBlend(float rate);
    void ResetMotionBlend();
    // On: the pose is evaluated through posture shots.
    void SetHigherRankMotionLink(unsigned on);
    uint32_t GetHigherRankMotionLink() const { return m_blendOn; }
    void MakeHigherRankMotionLinkShot();

    int GetNodeCount() const;
    // 0 for a bad node or no model, with the identity written to out.
    int GetNodeMatrix(KfMatrixNNGL* out, int node) const;
    // out = base x node matrix; 0 and out unchanged for a bad node.
    int GetNodeConverted(KfMatrixNNGL* out, const KfMatrixNNGL* base, int node) const;
    // out = T(position) x R(rotation) x S(scale) x node matrix, each optional.
    int GetNodeConverted(KfMatrixNNGL* out, const KfVectorNNGL* position, const KfRotationNNGL* rotation,
                         const KfVectorNNGL* scale, int node) const;
    void GetNodePureTopMatrix(KfMatrixNNGL* out);
    int CopyNodeMatrix(const KfMatrixNNGL* matrices, int count);
    // 0 with notification 108 for a bad node or no model.
    int SetNodeHide(int node, unsigned hide);
    void SetNodeCalculateMatrixType(int node, int type);
    void ResetNodeCalculateMatrixType(int node);
    void ResetNodeCalculateMatrixTypeAll();
    // The node's operand for the caller to fill; null for a bad node.
    KfMatrixNNGL* GetNodeCalculateMatrix(int node, unsigned reset, int type);
    int AddCallback(int node, uint32_t parameter);
    int DeleteAllCallback();

    void SetUvOffset(float u, float v);
    // Layer counted from 0; a negative layer sets all.
    void SetUvOffset(int layer, float u, float v);
    void AddUvOffset(float du, float dv);
    // Layer counted from 1; 0 adds to layers 0 and 1.
    void AddUvOffset(int layer, float du, float dv);
    void GetUvOffset(float* u, float* v) const;
    // Layer counted from 1; 0 reads layer 0.
    void GetUvOffset(int layer, float* u, float* v) const;

    // Each queues an entry on the current environment (nothing without a
    // model, with a model not ready, or without an object entry); 0.
    int Draw();
    int Draw(const KfMatrixNNGL* matrix);
    int Draw(const KfVectorNNGL* position, const KfRotationNNGL* rotation, const KfVectorNNGL* scale);
    int DrawMultitude(KfMatrixNNGL* matrices, int count);
    int DrawMultiMotion(KfMatrixNNGL* matrices, int count, HyMotion** motions, float* frames);
    int DrawMultiMatrixShot(KfMatrixNNGL* matrices, HyNnMatrixShot** shots, int count);
    int DrawChain(_tKfDrawChain* chain);
    int Post() { return 0; }

    // Draw kinds of the private draw forms; only the plain draw queues.
    enum __DrawType : int32_t { DRAW_TYPE_NORMAL = 0 };
    int _drawSub(__DrawType type, const KfMatrixNNGL* matrix);
    int _drawSub(__DrawType type, const KfVectorNNGL* position, const KfRotationNNGL* rotation,
                 const KfVectorNNGL* scale);
    int _drawMain(__DrawType type, KfMatrixNNGL* matrices, int count, _tKfDrawChain* chain, HyMotion** motions,
                  float* frames, HyNnMatrixShot** shots);
    int _callDrawCollision() { return 0; }
    // Draws the model's initial pose at once (not queued); used while loading.
    int DrawDirectInitialPose(const KfMatrixNNGL* matrix, uint64_t flag);
    // Brings the node matrices the model library draws from up to date.
    int Calc();
    // Queues the object's entry tree without an environment entry; the first entry or null.
    HyEnvEntryModel* _callDraw();

    const HyObject3DDrawState& GetDrawState() const { return m_draw; }
    HyNnMatrixShot* GetNodeMemory() const { return m_nodeMemory; }
    uint32_t GetRecalculationFlag() const { return m_recalc; }
    HyMotion* GetPreviousMotion() const { return m_prevMotion; }
    float GetPreviousFrame() const { return m_prevFrame; }

    int _calculateNodeMatrix();
    int _checkNodeMemory() const { return m_nodeMemory != nullptr; }
    int _checkLinkMemory() const { return m_postureA != nullptr; }
    int _checkNodeCalculateMemory() const { return m_nodeCalc != nullptr; }
    int _checkNodeFlagWork() const { return m_nodeFlagWork != nullptr; }

private:
    void _init();
    int _allocLinkMemory();
    void _freeLinkMemory();
    void _freeNodeData();
    int _allocNodeMemory();
    int _allocNodeCalculateMemory();
    bool _validNode(int node) const;
    bool _canDraw() const;
    int _queue(KfMatrixNNGL* matrices, int count, _tKfDrawChain* chain, HyMotion** motions, float* frames,
               HyNnMatrixShot** shots);
    static HyEnvEntryModel** _setEntryTree(HyObject3D* object, KfMatrixNNGL* matrices, int count,
                                           _tKfDrawChain* chain, HyMotion** motions, float* frames,
                                           HyNnMatrixShot** shots, HyEnvEntryModel* parent,
                                           HyEnvEntryModel** slot);
    void _setNodeCallbackFlag();
    void _resetNodeCallbackFlag();
    static void _calculateNodeCallbackFunction(int node, KfMatrixNNGL* matrix, uint32_t parameter);

    HyObject3DDrawState m_draw;
    HyTextureUnit* m_samplers[HY_OBJECT3D_SAMPLERS];
    uint32_t m_samplerReserved[2];
    HyObject3D* m_firstAttached;
    HyObject3D* m_nextAttached;
    int32_t m_drawControlIndex;
    void* m_extraData;
    uint32_t m_extraDataSize;
    uint32_t m_blendOn;
    HyMotion* m_blendMotion;
    float m_blendRate;
    HyMotion* m_prevMotion;
    float m_prevFrame;
    HyNnMatrixShot* m_nodeMemory;
    uint32_t m_recalc;
    HyPostureShot* m_postureA;
    HyPostureShot* m_postureB;
    HyMotion* m_lastLinkMotion;
    uint32_t m_capturedLink;
    uint16_t* m_nodeFlagWork;
    HyObject3DNodeCalculate* m_nodeCalc;
    KfMatrixNNGL m_pureTop;
    NNS_PLIABLEOBJ* m_ownPliable;
    HyNnMatrixShot* m_ownShot;
    _tHyNnTree* m_ownNodeList;
};
