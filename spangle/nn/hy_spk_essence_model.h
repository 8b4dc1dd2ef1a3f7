// Essences made from model-library files held in data chunks: a model with
// the per-node work buffers every object drawing it shares, node, morph and
// material motions, camera motions, light data and morph-target lists. One
// factory chooses the class by what the file holds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/kernel/hy_spk_essence.h"

struct NNS_OBJECT;
struct NNS_TEXFILELIST;
struct NNS_MORPHTARGETLIST;
struct NNS_NODENAMELIST;
struct NNS_TRS;
struct NNS_MOTION;
struct NNS_CAMERAPTR;
struct NNS_LIGHTPTR;
struct NNS_MTX44;

// 'NXIF': what every essence of this family answers to GetMatchingId.
inline constexpr uint32_t SPK_ESSENCE_NN_ID = 0x4E584946;
// Set once a model is attached: a model file is relocated exactly once.
inline constexpr uint16_t SPK_ESSENCE_FLAG_ATTACHED = 0x4;
// Channels every morph object is built and blended with.
inline constexpr uint32_t SPK_MORPH_FLAGS = 1023;

enum : unsigned {
    SPK_MOTION_KIND_NODE = 0,
    SPK_MOTION_KIND_MORPH = 1,
    SPK_MOTION_KIND_MATERIAL = 2,
};

class SpkEssenceModel : public SpkEssenceBase {
public:
    SpkEssenceModel();
    // Deletes the bound copy's GL buffers and frees every buffer it owns.
    ~SpkEssenceModel() override;

    unsigned GetMatchingId() override;
    // Relocates the file, binds its object and allocates the work buffers.
    // 0 when already attached, or (with a message) when the file is refused,
    // holds no object or the kit heap cannot supply a buffer.
    int AttachChunkData(SpChunk* chunk) override;
    // A model already in memory, not owned. 0 when already attached or a
    // buffer cannot be had.
    virtual int AttachModelData(NNS_OBJECT* object, NNS_MORPHTARGETLIST* targets, NNS_TEXFILELIST* textures);

    uint32_t external;
    NNS_OBJECT* drawObject;
    NNS_TEXFILELIST* texFileList;
    NNS_MORPHTARGETLIST* morphTargets;
    NNS_NODENAMELIST* nodeNames;
    NNS_OBJECT* fileObject;
    NNS_TRS* trsList;
    NNS_TRS* linkTrsA;
    NNS_TRS* linkTrsB;
    NNS_MTX44* matrixList;
    NNS_MTX44* matrixPalette;
    NNS_MTX44* viewPalette;
    NNS_MTX44* sparePalette;
    uint32_t* nodeStatus;
    void* morphObject;
    float* morphWeights;

private:
    int _makeMorph();
    int _allocWorkBuffers();
};

class SpkEssenceMotion : public SpkEssenceBase {
public:
    explicit SpkEssenceMotion(unsigned kind);
    ~SpkEssenceMotion() override;

    unsigned GetMatchingId() override;
    // Finds the motion of the essence's kind (a kind above 2 finds nothing);
    // 1 also when the file holds none. The file is set up on the first call only.
    int AttachChunkData(SpChunk* chunk) override;

    NNS_MOTION* motion;
    uint32_t kind;
};

class SpkEssenceCameraMotion : public SpkEssenceBase {
public:
    SpkEssenceCameraMotion();
    // Frees the camera block when it owns it.
    ~SpkEssenceCameraMotion() override;

    unsigned GetMatchingId() override;
    int AttachChunkData(SpChunk* chunk) override;
    // Keeps the motion and a 64-byte copy of the camera's type and data
    // pointer; 0 when the kit heap cannot supply the block.
    int AttachCameraMotionData(NNS_MOTION* motion, const NNS_CAMERAPTR* camera);

    NNS_MOTION* motion;
    NNS_CAMERAPTR* cameraPointer;
    uint32_t owned;
};

class SpkEssenceLightData : public SpkEssenceBase {
public:
    SpkEssenceLightData();
    ~SpkEssenceLightData() override;

    unsigned GetMatchingId() override;
    int AttachChunkData(SpChunk* chunk) override;

    NNS_LIGHTPTR* lightPointer;
    NNS_MOTION* lightMotion;
};

class SpkEssenceMorphTarget : public SpkEssenceBase {
public:
    SpkEssenceMorphTarget();
    ~SpkEssenceMorphTarget() override;

    unsigned GetMatchingId() override;
    int AttachChunkData(SpChunk* chunk) override;

    NNS_MORPHTARGETLIST* morphTargets;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(SpkEssenceModel, external) == 16 && offsetof(SpkEssenceModel, fileObject) == 36 &&
              offsetof(SpkEssenceModel, nodeStatus) == 68 && sizeof(SpkEssenceModel) == 80);
static_assert(offsetof(SpkEssenceMotion, motion) == 16 && sizeof(SpkEssenceMotion) == 24);
static_assert(offsetof(SpkEssenceCameraMotion, cameraPointer) == 20 && sizeof(SpkEssenceCameraMotion) == 28);
static_assert(offsetof(SpkEssenceLightData, lightPointer) == 16 && sizeof(SpkEssenceLightData) == 24);
static_assert(sizeof(SpkEssenceMorphTarget) == 20);
#pragma GCC diagnostic pop

// The file inside a chunk (its data at the header size) and its size; null
// when the chunk header is not whole.
void* _spkChunkFile(SpChunk* chunk, unsigned* size);

// The kind tag of the model file in a chunk, as stored (little-endian): 0
// when the data is not "NLIF"; see _nnuBinFileKind.
unsigned GetNNDataInstanceType(SpChunk* chunk);
// The factory registered under 'NLIF': a new essence of the class the file's
// kind tag selects, from the kit heap; null for other kinds or no memory.
SpkEssenceBase* SetUpNNDataInstance(SpChunk* chunk);
