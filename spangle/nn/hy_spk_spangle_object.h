// The model spangle: a scene object drawing a model-library model with node,
// morph and material motions (linked from a previous motion when asked),
// texture surfaces, material controls, user samplers and uniforms, shadow
// casting and receiving and instancing; and a variant whose node matrices can
// come from an outside table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/DrawObj/nndrawobject.h"
#include "model/DrawObj/nndrawstate.h"
#include "spangle/kernel/hy_spk_spangle.h"

class SpkEssenceModel;
struct NNS_TRS;
struct NNS_MOTION;
struct NNS_MORPHTARGETLIST;
struct NNS_NODENAMELIST;

// One user uniform of an object: sent while enabled.
struct ObjectUserUniformElement {
    // Leaves both fields as they are (the object fills them); value
    // initialisation zeroes them.
    ObjectUserUniformElement() = default;
    uint32_t enabled;
    SpVector value;
};
static_assert(sizeof(ObjectUserUniformElement) == 20);

class SpkNNSpangleObject : public SpkSpangleObject {
public:
    static constexpr unsigned kTextureOffsets = 8;
    static constexpr unsigned kUserSamplers = 6;

    SpkNNSpangleObject();
    // Frees what the object owns, nothing of its essences.
    ~SpkNNSpangleObject() override;

    // A new object from the kit heap, or null; kind 0.
    static SpkSpangleBase* SetUp();
    static unsigned GetId();

    // Model, motion, texture or morph-target essence, by its tag; 0 for others.
    int AttachResource(SpkEssenceBase* essence) override;
    float GetDistanceToCamera(SpkCamera* camera) override;
    using SpkSpangleBase::GetDistanceToCamera;
    float GetZDistanceToCamera(SpkCamera* camera) override;
    // 0 for node -1 or past the model's nodes.
    int GetNodeMatrix(SpMatrix* out, unsigned node) override;
    int GetNodeConverted(SpMatrix* out, const SpMatrix* in, int node) override;
    int GetNodeMatrix(SpMatrix* out, char* name) override;
    int GetNodeConverted(SpMatrix* out, const SpMatrix* in, char* name) override;
    // out = the node's translation under the node motion at frame; 0 (out the
    // unit matrix) without a node motion or for a node outside the model.
    int GetCalculateMotionMoved(SpMatrix* out, unsigned node, float frame) override;
    // Pass 1 draws the opaque subobjects (mask 0x305), pass 2 the translucent
    // ones (0x302), any other pass all of them (0x307).
    void ServerDraw(unsigned char pass) override;
    // Slot 0 sets all eight texture offsets, slots 1 to 8 one; others nothing.
    void SetUV(unsigned slot, float u, float v) override;
    using SpkSpangleBase::SetUV;
    int ClearUV() override;
    void AddUV(unsigned slot, float du, float dv) override;
    using SpkSpangleBase::AddUV;
    // 0 when already set up, for a count below 1, without a model or memory.
    int InitMultiDrawObject(int count, SpMatrix* matrices) override;
    void DirectDrawInitial(SpMatrix* matrix) override;

    void SetShaderDrawUserProfile(unsigned profile);
    // Texture 0 turns the sampler off; samplers past 5 are ignored.
    void SetUserSampler(NNE_USER_SAMPLER sampler, unsigned texture);
    void SetUserUniform(unsigned i, SpVector* v);
    void SetUserUniform(unsigned i, float x, float y, float z, float w);
    // The texture-offset, material-colour and blend-mode controls of a draw.
    int ControlMaterial();
    // The instanced draw with the given mask and flags; needs InitMultiDrawObject.
    int DrawMultiDrawObject(unsigned type, unsigned long long drawFlags);

    static void (*m_pCallback)(SpkNNSpangleObject* object, void* arg);
    static void* m_pCallbackArg;

    NNS_OBJECT* drawObject;
    NNS_TEXLIST* essenceTexList;
    void* ownTexListMemory;
    NNS_TEXLIST* ownTexList;
    NNS_TRS* trsList;
    NNS_TRS* linkTrsA;
    NNS_TRS* linkTrsB;
    NNS_MTX44* matrixList;
    NNS_MTX44* matrixPalette;
    NNS_MTX44* viewPalette;
    NNS_MTX44* sparePalette;
    uint32_t* nodeStatus;
    float* morphWeights;
    void* morphObject;
    NNS_MORPHTARGETLIST* morphTargets;
    NNS_NODENAMELIST* nodeNames;
    uint32_t ownsMorphObject;
    uint32_t ownsMorphWeights;
    uint32_t lastMotionKind;
    NNS_MOTION* nodeMotion;
    NNS_MOTION* morphMotion;
    NNS_MOTION* materialMotion;
    NNS_OBJECT* materialMotionObject;
    SpMatrix drawMatrix;
    uint32_t drawFlagsLow;
    uint32_t drawFlagsHigh;
    float texOffsets[kTextureOffsets][2];
    uint32_t texOffsetsInUse;
    NNS_MOTION* previousMotion;
    float previousMotionFrame;
    uint32_t instanceCount;
    NNS_MTX44** instancePalettes;
    uint32_t** instanceStatus;
    SpMatrix* instanceMatrices;
    SpkEssenceModel* modelEssence;
    uint32_t shadowCastOff;
    uint32_t shadowCastForce;
    uint32_t shadowReceiveOff;
    uint32_t userUniformCount;
    ObjectUserUniformElement* userUniforms;
    uint32_t userSamplers[kUserSamplers];
    uint32_t userProfile;
    NNS_OBJECT_MEASURE measure;

private:
    // The shared model's draw object, which a morph-target attach on any
    // object drawing the model replaces: never a stale copy of it.
    void _refreshDrawObject();
    void _freeOwnMorph();
    void _attachModel(SpkEssenceModel* model);
    void _attachMotion(SpkEssenceBase* essence);
    void _attachTexture(SpkEssenceBase* essence);
    void _attachMorphTargets(SpkEssenceBase* essence);
    int _nodeMatrix(SpMatrix* out, unsigned node);
    void _pose();
    void _setTextures();
    void _controlMaterial(uint32_t* low);
    void _drawInstances(uint32_t mask, uint64_t drawFlags);
};

// Node matrices from an outside table when one is set (nodes up to 5000).
class SpkCordinateObject : public SpkNNSpangleObject {
public:
    SpkCordinateObject();
    ~SpkCordinateObject() override;

    int GetNodeMatrix(SpMatrix* out, unsigned node) override;
    using SpkNNSpangleObject::GetNodeMatrix;

    SpMatrix* nodeMatrixTable;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(SpkNNSpangleObject, drawObject) == 168 && offsetof(SpkNNSpangleObject, nodeNames) == 228 &&
              offsetof(SpkNNSpangleObject, drawMatrix) == 260 && offsetof(SpkNNSpangleObject, texOffsets) == 332 &&
              offsetof(SpkNNSpangleObject, previousMotion) == 400 &&
              offsetof(SpkNNSpangleObject, modelEssence) == 424 && offsetof(SpkNNSpangleObject, userSamplers) == 448 &&
              offsetof(SpkNNSpangleObject, measure) == 476 && sizeof(SpkNNSpangleObject) == 512);
static_assert(sizeof(SpkCordinateObject) == 516);
#pragma GCC diagnostic pop

// The process-wide draw state of model objects.
extern uint32_t g_nMaterialFlag;
extern uint64_t _spkFragLight;

void SpkObjectSetCallback(void (*fn)(SpkNNSpangleObject* object, void* arg), void* arg);
// The material callback a draw installs for primitive flags 0x4, 0x10 and
// 0x40, and the restore of the GL state it changes.
int UserMaterialCallBack(NNS_DRAWCALLBACK_VAL* v);
void BackUserMaterialCallBack();

// Fragment-light flags: the start value of every model draw's flags.
void SpkFragLightInit();
void SpkFragParaLightInit();
void SpkFragLightSet(uint64_t v);
void SpkFragLightSetAdd(uint64_t v);
void SpkFragLightSetSub(uint64_t v);
uint64_t SpkFragLightGet();
// n >= 1 turns parallel light 0 on, n >= 2 also light 1.
void SpkFragParaLightSet(int n);
int SpkFragParaLightGet();
