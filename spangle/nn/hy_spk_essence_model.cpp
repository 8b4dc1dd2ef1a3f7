/*
 * Turns model-library files carried in chunks into essences. SetUpNNDataInstance picks the class
 * by the file's kind tag, and the new object stays empty until its AttachChunkData locates the
 * file behind the chunk header and has the library set it up. A model goes further: it checks the
 * counts, builds a morph object or a buffer-bound copy, registers shaders and allocates the
 * palettes and node tables. Models and camera motions can also be attached from structures already
 * in memory. The attached flag stops a file from being set up twice by the same essence, and
 * ownership marks tell the destructors what came from the heap.
 */
#include "spangle/nn/hy_spk_essence_model.h"

#include <cstring>

#include "model/Camera/nncamera.h"
#include "model/DrawObj/nnbufferobject.h"
#include "model/DrawObj/nnobject.h"
#include "model/Light/nnlight.h"
#include "model/Matrix/nntrs.h"
#include "model/Morph/nnmorph.h"
#include "model/Node/nnmotion.h"
#include "model/Shader/nnshader.h"
#include "spangle/nn/hy_spk_util.h"
#include "spangle/nn/nnutil_bin.h"
#include "spangle/nn/varenholt/nnutil_varn.h"

namespace {

const unsigned CAMERA_BLOCK_SIZE = 64;
// Larger counts are taken for a corrupt model.
const int32_t MAX_MORPH_TARGETS = 0x10000;
const int32_t MAX_NODES = 0x10000;

// The counts the work buffers are sized by, and (for a model in a file) the
// node records they are read from, checked before anything is allocated.
bool _checkCounts(const NNS_OBJECT* object, const uint8_t* file, unsigned size)
{
    if (object->node_count < 0 || object->node_count > MAX_NODES || object->matrix_count < 0 ||
        object->matrix_count > MAX_NODES) {
        SpkLogPrint("model: %d nodes, %d matrices refused\n", int(object->node_count), int(object->matrix_count));
        return false;
    }
    if (file && object->node_count > 0) {
        const auto* nodes = reinterpret_cast<const uint8_t*>(object->nodes);
        const uint64_t bytes = uint64_t(object->node_count) * sizeof(NNS_NODE);
        // The position is tested first, so the subtraction cannot go negative. Comparing with the
        // bytes that remain avoids adding to a pointer: in a file of 1000 bytes with nodes at
        // offset 900, at most 100 bytes of records pass.
        if (nodes < file || nodes > file + size || bytes > uint64_t(file + size - nodes)) {
            SpkLogPrint("model: node records outside the file\n");
            return false;
        }
    }
    return true;
}

// An empty table still gets a block, so that null always means no memory.
template <typename T>
T* _alloc(size_t bytes)
{
    return static_cast<T*>(SpkHeapAlloc(unsigned(bytes > 4 ? bytes : 4), 0));
}

// Also clears the caller's pointer, so freeing the same member again does nothing.
template <typename T>
void _free(T*& p)
{
    if (p) {
        SpkHeapFree(const_cast<void*>(static_cast<const void*>(p)), 0);
        p = nullptr;
    }
}

}  // namespace

// The file starts headerSize bytes into the chunk, so a value below the base header size would
// place it inside the header itself. The size is written on success only.
void* _spkChunkFile(SpChunk* chunk, unsigned* size)
{
    if (chunk == nullptr || chunk->headerSize < SPK_CHUNK_BASE_HEADER_SIZE) {
        SpkLogPrint("model chunk without a whole header\n");
        return nullptr;
    }
    *size = chunk->dataSize;
    return reinterpret_cast<uint8_t*>(chunk) + chunk->headerSize;
}

// Answers 0 for a chunk without a usable header, which SetUpNNDataInstance then matches to no
// class.
unsigned GetNNDataInstanceType(SpChunk* chunk)
{
    unsigned size = 0;
    void* file = _spkChunkFile(chunk, &size);
    return file ? _nnuBinFileKind(file, size) : 0;
}

SpkEssenceBase* SetUpNNDataInstance(SpChunk* chunk)
{
    const uint32_t kind = GetNNDataInstanceType(chunk);
    if (kind == NnuBinTag("NLOB")) {
        return new SpkEssenceModel();
    }
    if (kind == NnuBinTag("NLMO")) {
        return new SpkEssenceMotion(SPK_MOTION_KIND_NODE);
    }
    if (kind == NnuBinTag("NLMM")) {
        return new SpkEssenceMotion(SPK_MOTION_KIND_MORPH);
    }
    if (kind == NnuBinTag("NLMA")) {
        return new SpkEssenceMotion(SPK_MOTION_KIND_MATERIAL);
    }
    if (kind == NnuBinTag("NLMC")) {
        return new SpkEssenceCameraMotion();
    }
    // Both tags lead to the same class; its attach fills a light pointer and a light motion from
    // one file.
    if (kind == NnuBinTag("NLLI") || kind == NnuBinTag("NLML")) {
        return new SpkEssenceLightData();
    }
    if (kind == NnuBinTag("NLMT")) {
        return new SpkEssenceMorphTarget();
    }
    return nullptr;
}

SpkEssenceModel::SpkEssenceModel()
    : external(0), drawObject(nullptr), texFileList(nullptr), morphTargets(nullptr), nodeNames(nullptr),
      fileObject(nullptr), trsList(nullptr), linkTrsA(nullptr), linkTrsB(nullptr), matrixList(nullptr),
      matrixPalette(nullptr), viewPalette(nullptr), sparePalette(nullptr), nodeStatus(nullptr), morphObject(nullptr),
      morphWeights(nullptr)
{
    SetTag("NXOB");
}

SpkEssenceModel::~SpkEssenceModel()
{
    // An object given to AttachModelData stays the caller's. For a file with morph targets
    // drawObject is the file's own object and must not go to the heap; without them it is a block
    // from _alloc.
    if (drawObject && external == 0) {
        nnDeleteBufferObjectGL(drawObject);
        if (drawObject != fileObject) {
            _free(drawObject);
        }
    }
    // The constructor nulls all of these, so an attach that stopped halfway releases just what it
    // had obtained.
    _free(viewPalette);
    _free(matrixPalette);
    _free(sparePalette);
    _free(nodeStatus);
    _free(trsList);
    _free(linkTrsA);
    _free(linkTrsB);
    _free(matrixList);
    _free(morphWeights);
    _free(morphObject);
}

unsigned SpkEssenceModel::GetMatchingId() { return SPK_ESSENCE_NN_ID; }

// Needs drawObject and morphTargets set. On failure the blocks stay in their members for the
// destructor to release.
int SpkEssenceModel::_makeMorph()
{
    if (morphTargets->count < 0 || morphTargets->count > MAX_MORPH_TARGETS) {
        SpkLogPrint("model: %d morph targets refused\n", int(morphTargets->count));
        return 0;
    }
    const size_t bytes = nnCalcMorphObjectBufferSize(drawObject, morphTargets, SPK_MORPH_FLAGS);
    morphObject = _alloc<void>(bytes);
    // Room for one float more than there are targets: 3 targets take 3 * 4 + 4 = 16 bytes. The
    // memset below must cover the same size.
    morphWeights = _alloc<float>(size_t(morphTargets->count) * 4 + 4);
    if (morphObject == nullptr || morphWeights == nullptr) {
        SpkLogPrint("model: no memory for the morph object\n");
        return 0;
    }
    std::memset(morphWeights, 0, size_t(morphTargets->count) * 4 + 4);
    // The flags must match those given to the size calculation, or the block may not fit what is
    // built in it.
    nnInitMorphObject(morphObject, drawObject, morphTargets, SPK_MORPH_FLAGS);
    return 1;
}

// The last step of both attach paths. Three palettes are sized by matrix_count and five tables by
// node_count, which is why _checkCounts has to run first.
int SpkEssenceModel::_allocWorkBuffers()
{
    const size_t palette = size_t(drawObject->matrix_count > 0 ? drawObject->matrix_count : 0) * sizeof(NNS_MTX44);
    viewPalette = _alloc<NNS_MTX44>(palette);
    matrixPalette = _alloc<NNS_MTX44>(palette);
    sparePalette = _alloc<NNS_MTX44>(palette);
    if (viewPalette == nullptr || matrixPalette == nullptr || sparePalette == nullptr) {
        SpkLogPrint("model: no memory for %d palette matrices\n", int(drawObject->matrix_count));
        return 0;
    }
    const int32_t n = drawObject->node_count;
    // Without nodes the tables stay null, so their users have to go by the node count.
    if (n > 0) {
        nodeStatus = _alloc<uint32_t>(size_t(n) * 4);
        trsList = _alloc<NNS_TRS>(size_t(n) * sizeof(NNS_TRS));
        linkTrsA = _alloc<NNS_TRS>(size_t(n) * sizeof(NNS_TRS));
        linkTrsB = _alloc<NNS_TRS>(size_t(n) * sizeof(NNS_TRS));
        matrixList = _alloc<NNS_MTX44>(size_t(n) * sizeof(NNS_MTX44));
        if (!nodeStatus || !trsList || !linkTrsA || !linkTrsB || !matrixList) {
            SpkLogPrint("model: no memory for %d nodes\n", int(n));
            return 0;
        }
    }
    // AttachModelData relies on this line for its flag; AttachChunkData has already set it.
    flags |= SPK_ESSENCE_FLAG_ATTACHED;
    return 1;
}

int SpkEssenceModel::AttachChunkData(SpChunk* chunk)
{
    // Set-up relocates the file in place, and a second pass would relocate pointers that are
    // already adjusted.
    if (flags & SPK_ESSENCE_FLAG_ATTACHED) {
        return 0;
    }
    unsigned size = 0;
    void* file = _spkChunkFile(chunk, &size);
    if (file == nullptr) {
        return 0;
    }
    NNS_OBJECT* object = nullptr;
    nnuBinSetUpObject(&object, &texFileList, file, size);
    // The file is relocated now, whatever follows.
    flags |= SPK_ESSENCE_FLAG_ATTACHED;
    if (object == nullptr) {
        SpkLogPrint("model file without an object\n");
        return 0;
    }
    // Comes before the morph and buffer work, which would otherwise size memory from unchecked
    // counts.
    if (!_checkCounts(object, static_cast<const uint8_t*>(file), size)) {
        return 0;
    }
    smpBinSetUpMorphTargetList2(&morphTargets, file, size);
    nnuBinSetUpNodeNameList2(&nodeNames, file, size);
    fileObject = object;
    // A null list means the file has no morph targets. With targets, drawObject must be set before
    // _makeMorph, which builds the morph object from it; without them, the file's object is bound
    // into a separate block.
    if (morphTargets) {
        drawObject = fileObject;
        nnRegistObjectShaderProfilesGL(drawObject, 0x10000, 0);
        if (!_makeMorph()) {
            return 0;
        }
        // Registers the object that _makeMorph has just initialised, so it cannot move above that
        // call.
        SpkRegistObjectShaderProfilesGL(static_cast<NNS_OBJECT*>(morphObject));
    } else {
        const size_t bytes = nnCalcBindBufferObjectSizeGL(fileObject, 0);
        drawObject = _alloc<NNS_OBJECT>(bytes);
        if (drawObject == nullptr) {
            SpkLogPrint("model: no memory for the bound object\n");
            return 0;
        }
        nnBindBufferObjectGL(drawObject, fileObject, 0);
        SpkRegistObjectShaderProfilesGL(drawObject);
    }
    // In mode 0 the shaders are built here, after registration; other modes skip the build in this
    // call.
    if (SpkGetBuildShaderSynchMode() == 0) {
        SpkBuildStdShaderFromTransfer();
    }
    return _allocWorkBuffers();
}

// The structures are used in place and must outlive the essence. With no file to measure against,
// only the counts are checked, not where the node records lie.
int SpkEssenceModel::AttachModelData(NNS_OBJECT* object, NNS_MORPHTARGETLIST* targets, NNS_TEXFILELIST* textures)
{
    if ((flags & SPK_ESSENCE_FLAG_ATTACHED) || object == nullptr || !_checkCounts(object, nullptr, 0)) {
        return 0;
    }
    external = 1;
    drawObject = object;
    morphTargets = targets;
    texFileList = textures;
    if (morphTargets) {
        if (!_makeMorph()) {
            return 0;
        }
        nnRegistObjectShaderProfilesGL(static_cast<NNS_OBJECT*>(morphObject), 0, 0);
    }
    return _allocWorkBuffers();
}

SpkEssenceMotion::SpkEssenceMotion(unsigned k) : motion(nullptr), kind(k) {}
SpkEssenceMotion::~SpkEssenceMotion() = default;
unsigned SpkEssenceMotion::GetMatchingId() { return SPK_ESSENCE_NN_ID; }

// The answer is 1 on every path; a refused chunk shows as a motion that is still null.
int SpkEssenceMotion::AttachChunkData(SpChunk* chunk)
{
    SetTag("NXMO");
    unsigned size = 0;
    void* file = _spkChunkFile(chunk, &size);
    if (file == nullptr || (flags & SPK_ESSENCE_FLAG_ATTACHED)) {
        return 1;
    }
    flags |= SPK_ESSENCE_FLAG_ATTACHED;
    // The library has a separate set-up for each kind, and the constructor's argument decides
    // which one runs. An unknown kind leaves motion as it was.
    if (kind == SPK_MOTION_KIND_NODE) {
        nnuBinSetUpMotion(&motion, file, size);
    } else if (kind == SPK_MOTION_KIND_MORPH) {
        nnuBinSetUpMorphMotion(&motion, file, size);
    } else if (kind == SPK_MOTION_KIND_MATERIAL) {
        nnuBinSetUpMaterialMotion(&motion, file, size);
    }
    return 1;
}

SpkEssenceCameraMotion::SpkEssenceCameraMotion() : motion(nullptr), cameraPointer(nullptr), owned(0) {}

// Only AttachCameraMotionData allocates the camera record; one obtained from a file is not the
// heap's to free.
SpkEssenceCameraMotion::~SpkEssenceCameraMotion()
{
    if (owned == 1) {
        _free(cameraPointer);
    }
}

unsigned SpkEssenceCameraMotion::GetMatchingId() { return SPK_ESSENCE_NN_ID; }

int SpkEssenceCameraMotion::AttachChunkData(SpChunk* chunk)
{
    SetTag("NXMC");
    unsigned size = 0;
    void* file = _spkChunkFile(chunk, &size);
    if (file == nullptr || (flags & SPK_ESSENCE_FLAG_ATTACHED)) {
        return 1;
    }
    flags |= SPK_ESSENCE_FLAG_ATTACHED;
    nnuBinSetUpCameraMotion(&cameraPointer, &motion, file, size);
    return 1;
}

int SpkEssenceCameraMotion::AttachCameraMotionData(NNS_MOTION* m, const NNS_CAMERAPTR* camera)
{
    motion = m;
    // Releases the record of an earlier call. Clearing owned before the allocation keeps the state
    // consistent if that fails: no record and nothing to free.
    if (owned == 1) {
        _free(cameraPointer);
        owned = 0;
    }
    cameraPointer = _alloc<NNS_CAMERAPTR>(CAMERA_BLOCK_SIZE);
    if (cameraPointer == nullptr) {
        SpkLogPrint("camera motion: no memory for the camera\n");
        return 0;
    }
    std::memset(cameraPointer, 0, CAMERA_BLOCK_SIZE);
    owned = 1;
    // Copies the record itself, so anything it points to must stay alive. Without a camera the
    // record remains zero.
    if (camera) {
        std::memcpy(cameraPointer, camera, sizeof(NNS_CAMERAPTR));
    }
    SetTag("NXMC");
    return 1;
}

SpkEssenceLightData::SpkEssenceLightData() : lightPointer(nullptr), lightMotion(nullptr) {}
SpkEssenceLightData::~SpkEssenceLightData() = default;
unsigned SpkEssenceLightData::GetMatchingId() { return SPK_ESSENCE_NN_ID; }

int SpkEssenceLightData::AttachChunkData(SpChunk* chunk)
{
    SetTag("NXLD");
    unsigned size = 0;
    void* file = _spkChunkFile(chunk, &size);
    if (file == nullptr || (flags & SPK_ESSENCE_FLAG_ATTACHED)) {
        return 1;
    }
    // Set before the set-up call, so the file is processed once whatever that call finds in it.
    flags |= SPK_ESSENCE_FLAG_ATTACHED;
    nnuBinSetUpLightMotion(&lightPointer, &lightMotion, file, size);
    return 1;
}

SpkEssenceMorphTarget::SpkEssenceMorphTarget() : morphTargets(nullptr) {}
SpkEssenceMorphTarget::~SpkEssenceMorphTarget() = default;
unsigned SpkEssenceMorphTarget::GetMatchingId() { return SPK_ESSENCE_NN_ID; }

// Holds a target list that comes in a file of its own, apart from a model; the list is not freed
// by the destructor.
int SpkEssenceMorphTarget::AttachChunkData(SpChunk* chunk)
{
    SetTag("NXMT");
    unsigned size = 0;
    void* file = _spkChunkFile(chunk, &size);
    if (file == nullptr || (flags & SPK_ESSENCE_FLAG_ATTACHED)) {
        return 1;
    }
    flags |= SPK_ESSENCE_FLAG_ATTACHED;
    nnuBinSetUpMorphTargetList(&morphTargets, file, size);
    return 1;
}
