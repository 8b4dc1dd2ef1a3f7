/*
 * Draws a model-library object as a scene spangle. Attached essences supply the shared model,
 * motions, textures and morph targets; ServerDraw then poses the nodes, applies morph and material
 * motion, builds matrix palettes, gathers a 64-bit draw flag word and issues the draw. Pose and
 * palette buffers are borrowed from the model essence, so spangles of one model share them and
 * each draw refills them before use. Light flags, the material callback flags and the after-draw
 * callback are globals that affect every object. A model has to be attached before morph targets
 * or a material motion can build their working objects.
 */
#include "spangle/nn/hy_spk_spangle_object.h"

#include <GL/gl.h>

#include <cstring>

#include "graphics/hy_nn_class_wrapper.h"
#include "model/DrawObj/nnbufferobject.h"
#include "model/Material/nnmaterial.h"
#include "model/Material/nnmaterialmotion.h"
#include "model/Matrix/nnmatrixpalette.h"
#include "model/Matrix/nntrs.h"
#include "model/Morph/nnmorph.h"
#include "model/Node/nnnode.h"
#include "model/Shader/nnshader.h"
#include "model/Shader/nnshaderbind.h"
#include "model/Texture/nntexlist.h"
#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_primitive.h"
#include "spangle/nn/hy_spk_essence_model.h"
#include "spangle/nn/hy_spk_essence_texture.h"
#include "spangle/nn/hy_spk_util.h"
#include "spangle/nn/hy_spk_util_essence.h"
#include "spangle/nn/varenholt/nnutil_varn.h"

void (*SpkNNSpangleObject::m_pCallback)(SpkNNSpangleObject*, void*) = nullptr;
void* SpkNNSpangleObject::m_pCallbackArg = nullptr;
// Carries the drawing object's primitive flags to UserMaterialCallBack, which receives only the
// library's draw value and has no object pointer. It is nonzero only while an object with such
// flags is being drawn.
uint32_t g_nMaterialFlag = 0;
// Light bits that start the flag word of every ServerDraw. The initial value has the first
// parallel light on and the second off.
uint64_t _spkFragLight = 0x10000;

namespace {

const uint64_t FRAG_PARALLEL_LIGHT_0 = 0x10000;
const uint64_t FRAG_PARALLEL_LIGHT_1 = 0x20000;
const uint32_t MASK_BASE = 0x300;
// The constants with HIGH in their name belong to the upper 32 bits of the flag word, the others
// to the lower 32. The same number can therefore mean two things: 0x4000000 is bit 26 as the LOD
// bias flag, but bit 58 as the first user sampler flag.
const uint32_t FLAG_STD_SHADER_HIGH = 0x2;
const uint32_t FLAG_USER_SAMPLER_HIGH = 0x4000000;
const uint32_t FLAG_SHADOW_CASTER = 0x40;
const uint32_t FLAG_SHADOW_MAP_1 = 0x20000000;
const uint32_t FLAG_SHADOW_MAP_2 = 0x40000000;
const uint32_t FLAG_TEX_LOD_BIAS = 0x4000000;
const uint32_t FLAG_TEX_OFFSET = 0x10000000;
const uint32_t FLAG_DIFFUSE = 0x100000;
const uint32_t FLAG_ALPHA = 0x800000;
const uint32_t FLAG_BLEND = 0x2000000;
const unsigned NODE_CLIP_FLAGS = 0x11;
const unsigned CORDINATE_NODE_MAX = 5000;

// Tags are compared as exactly four bytes, so a shorter tag needs its padding, as in "TEX " with
// the trailing space.
bool _isTag(const SpkBase* b, const char* tag) { return std::memcmp(b->tag, tag, 4) == 0; }

void _free(void* p)
{
    if (p) {
        SpkHeapFree(p, 0);
    }
}

}  // namespace

// The user uniform table is sized from the shader configuration as it stands now, so that has to
// be set up before objects are created; a later change does not resize the table. With a maximum
// of zero or less no table exists, and SetUserUniform ignores every index.
SpkNNSpangleObject::SpkNNSpangleObject()
    : drawObject(nullptr), essenceTexList(nullptr), ownTexListMemory(nullptr), ownTexList(nullptr), trsList(nullptr),
      linkTrsA(nullptr), linkTrsB(nullptr), matrixList(nullptr), matrixPalette(nullptr), viewPalette(nullptr),
      sparePalette(nullptr), nodeStatus(nullptr), morphWeights(nullptr), morphObject(nullptr), morphTargets(nullptr),
      nodeNames(nullptr), ownsMorphObject(0), ownsMorphWeights(0), lastMotionKind(0), nodeMotion(nullptr),
      morphMotion(nullptr), materialMotion(nullptr), materialMotionObject(nullptr), drawFlagsLow(0), drawFlagsHigh(0),
      texOffsets{}, texOffsetsInUse(0), previousMotion(nullptr), previousMotionFrame(0.0f), instanceCount(0),
      instancePalettes(nullptr), instanceStatus(nullptr), instanceMatrices(nullptr), modelEssence(nullptr),
      shadowCastOff(0), shadowCastForce(0), shadowReceiveOff(0), userUniformCount(0), userUniforms(nullptr),
      userSamplers{}, userProfile(0)
{
    SetTag("SBOB");
    sortFlags = SPK_SORT_BOTH_PASSES;
    SpkMatrixUnit(&drawMatrix);
    const int max = nngShaderConfig.maxUserUniform;
    if (max > 0) {
        userUniformCount = uint32_t(max);
        userUniforms = new ObjectUserUniformElement[userUniformCount];
        for (uint32_t i = 0; i < userUniformCount; ++i) {
            userUniforms[i].enabled = 0;
            userUniforms[i].value = SpVector(0.0f, 0.0f, 0.0f, 0.0f);
        }
    }
    nnSetUpObjectMeasure(&measure);
}

// Frees only what this object allocated itself. The pose buffers, palettes and node status belong
// to the model essence, and the instance matrices to the caller of InitMultiDrawObject, so they
// are left alone.
SpkNNSpangleObject::~SpkNNSpangleObject()
{
    _freeOwnMorph();
    _free(materialMotionObject);
    _free(ownTexListMemory);
    if (instancePalettes) {
        for (uint32_t i = 0; i < instanceCount; ++i) {
            _free(instancePalettes[i]);
        }
        _free(instancePalettes);
    }
    if (instanceStatus) {
        for (uint32_t i = 0; i < instanceCount; ++i) {
            _free(instanceStatus[i]);
        }
        _free(instanceStatus);
    }
    delete[] userUniforms;
}

SpkSpangleBase* SpkNNSpangleObject::SetUp() { return new SpkNNSpangleObject(); }
unsigned SpkNNSpangleObject::GetId() { return 0; }

// Reads the object pointer again from the shared essence. Attaching morph targets through another
// spangle of the same model can delete the essence's drawObject and put the file object in its
// place, which would leave a cached pointer dangling. Methods that use drawObject therefore call
// this first.
void SpkNNSpangleObject::_refreshDrawObject()
{
    if (modelEssence) {
        drawObject = modelEssence->drawObject;
    }
}

// The ownership flags tell buffers allocated for attached morph targets from those borrowed from
// the model essence. Borrowed ones are neither freed nor cleared here.
void SpkNNSpangleObject::_freeOwnMorph()
{
    if (ownsMorphObject) {
        _free(morphObject);
        morphObject = nullptr;
        ownsMorphObject = 0;
    }
    if (ownsMorphWeights) {
        _free(morphWeights);
        morphWeights = nullptr;
        ownsMorphWeights = 0;
    }
}

// Picks the attach step from the essence's tag. A result of 1 means only that the tag was
// recognised: a refused morph list or a failed allocation inside the step still returns 1, while
// null or an unknown tag returns 0.
int SpkNNSpangleObject::AttachResource(SpkEssenceBase* essence)
{
    if (essence == nullptr) {
        return 0;
    }
    if (_isTag(essence, "NXOB")) {
        _attachModel(static_cast<SpkEssenceModel*>(essence));
    } else if (_isTag(essence, "NXMO")) {
        _attachMotion(essence);
    } else if (_isTag(essence, "TEX ")) {
        _attachTexture(essence);
    } else if (_isTag(essence, "NXMT")) {
        _attachMorphTargets(essence);
    } else {
        return 0;
    }
    return 1;
}

void SpkNNSpangleObject::_attachModel(SpkEssenceModel* m)
{
    // This has to come before the pointers are overwritten below, or buffers owned by this object
    // would be lost. It also clears the ownership flags, so the essence's own morph buffers are
    // not freed later.
    _freeOwnMorph();
    modelEssence = m;
    drawObject = m->drawObject;
    trsList = m->trsList;
    linkTrsA = m->linkTrsA;
    linkTrsB = m->linkTrsB;
    matrixList = m->matrixList;
    matrixPalette = m->matrixPalette;
    viewPalette = m->viewPalette;
    sparePalette = m->sparePalette;
    nodeStatus = m->nodeStatus;
    morphWeights = m->morphWeights;
    morphObject = m->morphObject;
    morphTargets = m->morphTargets;
    nodeNames = m->nodeNames;
    if (drawObject) {
        nnCalcObjectMeasure(&measure, nullptr, drawObject, nullptr, nullptr, 0, 0);
    }
}

void SpkNNSpangleObject::_attachMotion(SpkEssenceBase* essence)
{
    auto* e = static_cast<SpkEssenceMotion*>(essence);
    lastMotionKind = e->kind;
    _refreshDrawObject();
    if (e->kind == SPK_MOTION_KIND_MORPH) {
        morphMotion = e->motion;
    } else if (e->kind == SPK_MOTION_KIND_MATERIAL) {
        // A node motion that is already playing is ignored here, so attaching it again keeps the
        // link source. On a real change the outgoing motion becomes the previous one, at the frame
        // it had reached. The very first motion has no predecessor and is recorded as its own, at
        // its last frame.
        materialMotion = e->motion;
    } else if (e->kind == SPK_MOTION_KIND_NODE && e->motion != nodeMotion) {
        if (previousMotion) {
            previousMotion = nodeMotion;
            previousMotionFrame = GetMotionFrame(0);
        } else {
            previousMotion = e->motion;
            previousMotionFrame = SpkMotionGetMaxFrame(essence);
        }
        nodeMotion = e->motion;
    }
    // The material motion works on its own object, built once and kept until destruction. Without
    // a draw object nothing is built, and ServerDraw then skips the material motion, so the model
    // has to be attached first.
    if (materialMotionObject == nullptr && lastMotionKind == SPK_MOTION_KIND_MATERIAL && drawObject) {
        const size_t bytes = nnCalcMaterialMotionObjectBufferSize(drawObject, materialMotion);
        materialMotionObject = static_cast<NNS_OBJECT*>(SpkHeapAlloc(unsigned(bytes), 0));
        if (materialMotionObject == nullptr) {
            SpkLogPrint("model object: no memory for the material motion\n");
            return;
        }
        // The new object's shader profiles are registered before the standard shaders are built,
        // so that the build covers them.
        nnInitMaterialMotionObject(materialMotionObject, drawObject, materialMotion);
        SpkRegistObjectShaderProfilesGL(materialMotionObject);
        SpkBuildStdShaderFromTransfer();
    }
}

void SpkNNSpangleObject::_attachTexture(SpkEssenceBase* essence)
{
    NNS_TEXLIST* list = static_cast<SpkEssenceTextureBase*>(essence)->texList;
    // The same list again keeps the private copy as it is. Otherwise the copy is rebuilt, because
    // its size depends on the list's texture count.
    if (list == essenceTexList) {
        return;
    }
    essenceTexList = list;
    _free(ownTexListMemory);
    ownTexListMemory = nullptr;
    ownTexList = nullptr;
    const int count = list && list->count > 0 ? list->count : 0;
    // A null or empty list still allocates, with a count of 0. If the allocation fails, ownTexList
    // stays null and _setTextures falls back to the essence's list.
    ownTexListMemory = SpkHeapAlloc(unsigned(nnEstimateTexlistSize(count)), 0);
    if (ownTexListMemory == nullptr) {
        SpkLogPrint("model object: no memory for %d textures\n", count);
        return;
    }
    nnSetUpTexlist(&ownTexList, count, ownTexListMemory);
}

// Targets are taken only once and only after a model: if the model brought its own targets, or
// some were attached before, the new ones are ignored. On success this object owns a morph object
// and a weight array, both freed by _freeOwnMorph.
void SpkNNSpangleObject::_attachMorphTargets(SpkEssenceBase* essence)
{
    NNS_MORPHTARGETLIST* targets = static_cast<SpkEssenceMorphTarget*>(essence)->morphTargets;
    if (morphTargets || modelEssence == nullptr || targets == nullptr) {
        return;
    }
    // The limit bounds the weight array: 0x10000 targets need 65536 * 4 + 4 = 262148 bytes.
    if (targets->count < 0 || targets->count > 0x10000) {
        SpkLogPrint("model object: %d morph targets refused\n", int(targets->count));
        return;
    }
    SpkEssenceModel* m = modelEssence;
    // The shared model draws its file object from now on: morphs need the
    // records themselves, not the bound copy. A model held in memory by the
    // caller already draws its own object.
    if (m->fileObject && m->drawObject != m->fileObject) {
        if (m->drawObject) {
            // The buffer objects are released while the object that refers to them still exists;
            // only then is its memory freed.
            nnDeleteBufferObjectGL(m->drawObject);
            SpkHeapFree(m->drawObject, 0);
        }
        m->drawObject = m->fileObject;
        if (m->drawObject) {
            SpkRegistObjectShaderProfilesGL(m->drawObject);
        }
    }
    drawObject = m->drawObject;
    if (drawObject == nullptr) {
        return;
    }
    _freeOwnMorph();
    morphTargets = targets;
    morphObject = SpkHeapAlloc(unsigned(nnCalcMorphObjectBufferSize(drawObject, targets, SPK_MORPH_FLAGS)), 0);
    // The extra 4 bytes keep the request above zero when the list has no targets.
    morphWeights = static_cast<float*>(SpkHeapAlloc(unsigned(targets->count) * 4 + 4, 0));
    ownsMorphObject = morphObject != nullptr;
    ownsMorphWeights = morphWeights != nullptr;
    if (morphObject == nullptr || morphWeights == nullptr) {
        SpkLogPrint("model object: no memory for the morph object\n");
        // Either allocation may have succeeded alone, so the ownership flags are set before this
        // test and the cleanup frees just the one that exists. Clearing morphTargets afterwards
        // lets a later attach try again.
        _freeOwnMorph();
        morphTargets = nullptr;
        return;
    }
    std::memset(morphWeights, 0, unsigned(targets->count) * 4 + 4);
    nnInitMorphObject(morphObject, drawObject, targets, SPK_MORPH_FLAGS);
    SpkBuildStdShaderFromTransfer();
}

// Measures to the origin of the world matrix, whose translation sits in elements 12 to 14. A null
// camera gives 0.
float SpkNNSpangleObject::GetDistanceToCamera(SpkCamera* camera)
{
    if (camera == nullptr) {
        return 0.0f;
    }
    SpVector position;
    camera->GetPosition(&position);
    SpVector t(worldMatrix.m[12], worldMatrix.m[13], worldMatrix.m[14], 1.0f);
    return SpkCollisionDistanceP2P(&position, &t);
}

// Depth of the model's centre along the camera's view axis. The camera looks down -z, so a view z
// of -25 gives 25, while a centre behind the camera, say at +3, gives 0. Without a draw object the
// local origin stands in for the centre.
float SpkNNSpangleObject::GetZDistanceToCamera(SpkCamera* camera)
{
    if (camera == nullptr) {
        return 0.0f;
    }
    SpVector centre(0.0f, 0.0f, 0.0f, 1.0f);
    _refreshDrawObject();
    if (drawObject) {
        centre = SpVector(drawObject->center.x, drawObject->center.y, drawObject->center.z, 1.0f);
    }
    SpVector world;
    SpkMatrixCalcPoint(&world, &worldMatrix, &centre);
    SpVector view;
    SpkMatrixCalcPoint(&view, camera->GetMatrix(), &world);
    return view.z < 0.0f ? -view.z : 0.0f;
}

// The node's matrix in model space, without the world matrix. It is calculated from the motion at
// its current frame, or from the object's rest data when there is no motion, so it does not depend
// on an earlier draw. Returns 0 and leaves out untouched for a node out of range; a node of -1
// arrives as 0xFFFFFFFF.
int SpkNNSpangleObject::_nodeMatrix(SpMatrix* out, unsigned node)
{
    _refreshDrawObject();
    if (drawObject == nullptr || node == 0xFFFFFFFFu || node >= unsigned(drawObject->node_count)) {
        return 0;
    }
    if (nodeMotion) {
        nnCalcNodeMatrixMotion(out, drawObject, int(node), nodeMotion, GetMotionFrame(0), nullptr);
    } else {
        nnCalcNodeMatrix(out, drawObject, int(node), nullptr);
    }
    return 1;
}

int SpkNNSpangleObject::GetNodeMatrix(SpMatrix* out, unsigned node) { return _nodeMatrix(out, node); }

int SpkNNSpangleObject::GetNodeConverted(SpMatrix* out, const SpMatrix* in, int node)
{
    SpMatrix local;
    if (!GetNodeMatrix(&local, unsigned(node))) {
        return 0;
    }
    SpkMatrixMul(out, in, &local);
    return 1;
}

int SpkNNSpangleObject::GetNodeMatrix(SpMatrix* out, char* name)
{
    const int index = nodeNames ? nnGetNodeIndex(nodeNames, name) : -1;
    return index == -1 ? 0 : GetNodeMatrix(out, unsigned(index));
}

// Unlike GetNodeMatrix by name, an unknown name does not fail here: it falls back to node 0, so
// the caller gets the first node's matrix.
int SpkNNSpangleObject::GetNodeConverted(SpMatrix* out, const SpMatrix* in, char* name)
{
    int index = nodeNames ? nnGetNodeIndex(nodeNames, name) : -1;
    if (index == -1) {
        index = 0;
    }
    return GetNodeConverted(out, in, index);
}

// Gives only the node's translation in the motion at the given frame; its rotation and scale are
// dropped. The output is set to the unit matrix first, so it is usable even when 0 is returned.
int SpkNNSpangleObject::GetCalculateMotionMoved(SpMatrix* out, unsigned node, float frame)
{
    SpkMatrixUnit(out);
    _refreshDrawObject();
    if (nodeMotion == nullptr || drawObject == nullptr || node >= unsigned(drawObject->node_count)) {
        return 0;
    }
    NNS_TRS trs;
    nnCalcTRSMotion(&trs, drawObject, int(node), nodeMotion, frame);
    const SpVector t(trs.translation.x, trs.translation.y, trs.translation.z, 1.0f);
    SpkMatrixTranslate(out, &t, nullptr);
    return 1;
}

// Slots count from 1 and slot 0 means all of them, so slot 1 writes texOffsets[0]. A slot above
// kTextureOffsets changes nothing and does not switch the offsets on.
void SpkNNSpangleObject::SetUV(unsigned slot, float u, float v)
{
    if (slot == 0) {
        for (unsigned i = 0; i < kTextureOffsets; ++i) {
            texOffsets[i][0] = u;
            texOffsets[i][1] = v;
        }
    } else if (slot <= kTextureOffsets) {
        texOffsets[slot - 1][0] = u;
        texOffsets[slot - 1][1] = v;
    } else {
        return;
    }
    texOffsetsInUse = 1;
}

void SpkNNSpangleObject::AddUV(unsigned slot, float du, float dv)
{
    if (slot == 0) {
        for (unsigned i = 0; i < kTextureOffsets; ++i) {
            texOffsets[i][0] += du;
            texOffsets[i][1] += dv;
        }
    } else if (slot <= kTextureOffsets) {
        texOffsets[slot - 1][0] += du;
        texOffsets[slot - 1][1] += dv;
    } else {
        return;
    }
    texOffsetsInUse = 1;
}

// Returns whether offsets were in use before the call, so a caller can tell if there was anything
// to clear.
int SpkNNSpangleObject::ClearUV()
{
    const uint32_t old = texOffsetsInUse;
    if (old) {
        std::memset(texOffsets, 0, sizeof(texOffsets));
        texOffsetsInUse = 0;
    }
    return int(old);
}

// Sets up instanced drawing with one palette and one node status list per instance. It works once
// per object: later calls return 0 and keep the first setup. The matrices are not copied but read
// at each draw, so the caller has to keep count of them alive. The buffers are sized for the model
// attached now.
int SpkNNSpangleObject::InitMultiDrawObject(int count, SpMatrix* matrices)
{
    _refreshDrawObject();
    if (instancePalettes || instanceStatus || count < 1 || drawObject == nullptr) {
        return 0;
    }
    const unsigned paletteBytes = unsigned(drawObject->matrix_count > 0 ? drawObject->matrix_count : 0) * 64;
    const unsigned statusBytes = unsigned(drawObject->node_count > 0 ? drawObject->node_count : 0) * 4;
    // The pointer arrays are sized at 4 bytes per entry, which holds only on a target with 32-bit
    // pointers. They are zeroed below so that the cleanup can tell filled entries from those never
    // reached.
    instancePalettes = static_cast<NNS_MTX44**>(SpkHeapAlloc(unsigned(count) * 4, 0));
    instanceStatus = static_cast<uint32_t**>(SpkHeapAlloc(unsigned(count) * 4, 0));
    if (instancePalettes) {
        std::memset(instancePalettes, 0, unsigned(count) * 4);
    }
    if (instanceStatus) {
        std::memset(instanceStatus, 0, unsigned(count) * 4);
    }
    instanceCount = uint32_t(count);
    bool ok = instancePalettes && instanceStatus;
    for (int i = 0; ok && i < count; ++i) {
        // Each palette takes 64 bytes per matrix, so 10 matrices need 640 + 4 bytes. The added 4
        // keeps the request above zero for an object without matrices or nodes.
        instancePalettes[i] = static_cast<NNS_MTX44*>(SpkHeapAlloc(paletteBytes + 4, 0));
        instanceStatus[i] = static_cast<uint32_t*>(SpkHeapAlloc(statusBytes + 4, 0));
        ok = instancePalettes[i] && instanceStatus[i];
    }
    if (!ok) {
        SpkLogPrint("model object: no memory for %d instances\n", count);
        for (uint32_t i = 0; i < instanceCount; ++i) {
            _free(instancePalettes ? instancePalettes[i] : nullptr);
            _free(instanceStatus ? instanceStatus[i] : nullptr);
        }
        _free(instancePalettes);
        _free(instanceStatus);
        instancePalettes = nullptr;
        instanceStatus = nullptr;
        instanceCount = 0;
        return 0;
    }
    instanceMatrices = matrices;
    return 1;
}

void SpkNNSpangleObject::DirectDrawInitial(SpMatrix*) {}

void SpkNNSpangleObject::SetShaderDrawUserProfile(unsigned profile) { userProfile = profile; }

// A texture of 0 switches the sampler off again, since ServerDraw raises flags only for nonzero
// entries.
void SpkNNSpangleObject::SetUserSampler(NNE_USER_SAMPLER sampler, unsigned texture)
{
    if (unsigned(sampler) < kUserSamplers) {
        userSamplers[sampler] = texture;
    }
}

void SpkNNSpangleObject::SetUserUniform(unsigned i, SpVector* v)
{
    if (v) {
        SetUserUniform(i, v->x, v->y, v->z, v->w);
    }
}

void SpkNNSpangleObject::SetUserUniform(unsigned i, float x, float y, float z, float w)
{
    // Setting a value also enables the slot, and ServerDraw sends only enabled slots. The index is
    // checked against the table size taken at construction.
    if (i < userUniformCount) {
        userUniforms[i].enabled = 1;
        userUniforms[i].value = SpVector(x, y, z, w);
    }
}

// Sets the library's material overrides together with the flag bits that turn them on, since a
// value and its bit have to go along in the same draw. The offset bit is also cleared when unused,
// so flags kept from an earlier call cannot leave it on.
void SpkNNSpangleObject::_controlMaterial(uint32_t* low)
{
    if (texOffsetsInUse) {
        *low |= FLAG_TEX_OFFSET;
        for (unsigned i = 0; i < kTextureOffsets; ++i) {
            nnSetMaterialControlTextureOffset(int(i), 1, texOffsets[i][0], texOffsets[i][1]);
        }
    } else {
        *low &= ~FLAG_TEX_OFFSET;
    }
    if (primitiveFlags & SPK_PRIM_MATERIAL_COLOR) {
        *low |= FLAG_DIFFUSE;
        nnSetMaterialControlDiffuse(1, materialColor.r, materialColor.g, materialColor.b);
        nnSetMaterialControlAmbient(1, materialColor.r, materialColor.g, materialColor.b);
        *low |= FLAG_ALPHA;
        nnSetMaterialControlAlpha(1, materialColor.a);
    }
    if (primitiveFlags & SPK_PRIM_ONE_PASS) {
        // Blend modes 4 and 6 become library mode 1, mode 5 becomes 2, and every other mode
        // becomes 0.
        const int mode = (blendMode == 4 || blendMode == 6) ? 1 : blendMode == 5 ? 2 : 0;
        *low |= FLAG_BLEND;
        nnSetMaterialControlBlendMode(mode);
    }
}

// Updates only the stored flags. ServerDraw resets them and applies the same overrides to its own
// word, so the bits set here do not carry into the next draw.
int SpkNNSpangleObject::ControlMaterial()
{
    _controlMaterial(&drawFlagsLow);
    return 1;
}

// Fills trsList with the pose that the matrix list is built from. With motion linking on, the
// current motion and the end of the previous one are evaluated into two separate lists and blended
// by the link rate; otherwise the motion, or the rest pose, is written directly.
void SpkNNSpangleObject::_pose()
{
    const int nodes = drawObject->node_count;
    if (nodes <= 0 || trsList == nullptr) {
        return;
    }
    if (nodeMotion == nullptr) {
        nnCalcTRSList(trsList, drawObject);
    } else if ((primitiveFlags & SPK_PRIM_MOTION_LINK) && previousMotion) {
        nnCalcTRSListMotion(linkTrsA, drawObject, nodeMotion, GetMotionFrame(0));
        // The previous motion is held at its last frame, one before end_frame: a motion ending at
        // 30 is taken at 29.
        nnCalcTRSListMotion(linkTrsB, drawObject, previousMotion, previousMotion->end_frame - 1.0f);
        nnLinkMotion(trsList, linkTrsB, linkTrsA, nodes, GetMotionLinkRate());
    } else {
        nnCalcTRSListMotion(trsList, drawObject, nodeMotion, GetMotionFrame(0));
    }
}

// Swaps in another texture of the list for texture 0 when a surface number is set. With four
// textures and surface 2, the private list becomes 2, 1, 2, 3. The change is made in the private
// copy because the essence's list may serve other objects. An unusable surface number or copy
// selects the essence's list unchanged.
void SpkNNSpangleObject::_setTextures()
{
    const int surface = GetTextureSurfaceNumber();
    if (surface < 1 || essenceTexList == nullptr || ownTexList == nullptr || surface >= essenceTexList->count ||
        ownTexList->count != essenceTexList->count) {
        nnSetTextureList(essenceTexList);
        return;
    }
    // All names are copied again on each draw, which also restores entry 0 after an earlier
    // surface and follows changes in the essence's list.
    for (int i = 0; i < essenceTexList->count; ++i) {
        ownTexList->entries[i].texname = essenceTexList->entries[i].texname;
    }
    ownTexList->entries[0].texname = essenceTexList->entries[surface].texname;
    nnSetTextureList(ownTexList);
}

// Places each instance by the environment's current matrix times its own matrix; the object's
// world matrix plays no part. The instances share one pose, taken from matrixPalette, which has to
// be filled beforehand.
void SpkNNSpangleObject::_drawInstances(uint32_t mask, uint64_t flags64)
{
    const SpMatrix* current = _gpCurrentEnv ? _gpCurrentEnv->GetCurrentMatrix() : nullptr;
    if (current == nullptr || instanceMatrices == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < instanceCount; ++i) {
        NNS_MTX44 local;
        nnMultiplyMatrix(&local, current, &instanceMatrices[i]);
        nnCalcMatrixPaletteMultiplyMatrix(instancePalettes[i], &local, matrixPalette, drawObject->matrix_count);
        nnSetUpNodeStatusList(instanceStatus[i], drawObject->node_count, 0);
    }
    nnDrawMultiObject(drawObject, instancePalettes, instanceStatus, mask, flags64, int(instanceCount));
}

// Draws the instances without posing them: it uses whatever pose the model's shared matrixPalette
// last received from a ServerDraw. The type is passed on as the complete draw mask, and the result
// is 1 even if nothing was drawn.
int SpkNNSpangleObject::DrawMultiDrawObject(unsigned type, unsigned long long flags64)
{
    _refreshDrawObject();
    if (drawObject && instancePalettes && instanceStatus) {
        _drawInstances(type, flags64);
    }
    return 1;
}

void SpkNNSpangleObject::ServerDraw(unsigned char pass)
{
    SpkEnv* env = _gpCurrentEnv;
    _refreshDrawObject();
    if (drawObject == nullptr || env == nullptr) {
        return;
    }
    const bool shadowDraw = env->drawShadowMap != 0;
    // In a shadow map pass only objects with a node motion cast by default, and shadowCastOff
    // stops them. shadowCastForce overrides both, so it also lets an object without motion cast.
    if (shadowDraw && !((nodeMotion && shadowCastOff == 0) || shadowCastForce)) {
        return;
    }
    const SpMatrix* current = env->GetCurrentMatrix();
    if (current == nullptr) {
        return;
    }
    drawFlagsLow = 0;
    drawFlagsHigh = 0;
    // Passes 1 and 2 split the full set of types between them: 5 and 2 together make 7. Any other
    // pass value draws everything at once, for a final mask of 0x307.
    const uint32_t type = pass == 1 ? 5 : pass == 2 ? 2 : 7;
    const uint32_t mask = type | MASK_BASE;

    drawMatrix = worldMatrix;
    NNS_MTX44 m;
    nnMultiplyMatrix(&m, current, &drawMatrix);
    const int nodes = drawObject->node_count > 0 && nodeStatus ? drawObject->node_count : 0;
    nnSetUpNodeStatusList(nodeStatus, nodes, 0);
    _pose();
    if (morphMotion && morphTargets && morphObject && morphWeights) {
        // Weights come first, because the morph object is built from them. Morph motion runs on
        // frame 1 and material motion on frame 2, while the node motion uses frame 0.
        nnCalcMorphMotion(morphWeights, morphTargets, morphMotion, GetMotionFrame(1));
        nnCalcMorphObject(static_cast<NNS_OBJECT*>(morphObject), drawObject, morphTargets, morphWeights,
                          SPK_MORPH_FLAGS);
    }
    if (materialMotion && materialMotionObject) {
        nnCalcMaterialMotion(materialMotionObject, drawObject, materialMotion, GetMotionFrame(2));
    }
    if (nodes > 0 && matrixList && matrixPalette && viewPalette) {
        // Each step feeds the next: the pose gives node matrices, these give the model-space
        // palette, and m moves that into view space. matrixPalette is kept apart from viewPalette
        // because _drawInstances multiplies it by other matrices.
        nnCalcMatrixListTRSList(matrixList, drawObject, trsList, nullptr);
        nnCalcMatrixPaletteMatrixList(matrixPalette, drawObject, matrixList, nullptr);
        nnCalcMatrixPaletteMultiplyMatrix(viewPalette, &m, matrixPalette, drawObject->matrix_count);
        // Nodes are clipped only for objects without a node motion; animated ones keep the status
        // list as it was set up above.
        if (nodeMotion == nullptr && env->nodeClipping != 0) {
            nnCalcNodeStatusListMatrixPalette(nodeStatus, viewPalette, drawObject, NODE_CLIP_FLAGS);
        }
    }
    _setTextures();

    const bool callback = (primitiveFlags & 0x54) != 0;
    if (callback) {
        g_nMaterialFlag = primitiveFlags;
        nnSetMaterialCallback(UserMaterialCallBack);
    } else {
        nnSetMaterialCallback(nullptr);
    }

    uint32_t low = uint32_t(_spkFragLight);
    uint32_t high = uint32_t(_spkFragLight >> 32);
    // The standard shader flag is used only for the plain object. Any morph motion or material
    // motion object rules it out, even if the object's type allows it.
    if (morphMotion == nullptr && materialMotionObject == nullptr && (drawObject->type & NNE_OBJTYPE_STDSHADER)) {
        high |= FLAG_STD_SHADER_HIGH;
    }
    for (unsigned k = 0; k < kUserSamplers; ++k) {
        if (userSamplers[k] != 0) {
            high |= FLAG_USER_SAMPLER_HIGH << k;
            nnSetMaterialControlUserSamplerGL(int(k), userSamplers[k]);
        }
    }
    // The environment can hide objects by flag. Only the light, standard shader and user sampler
    // bits are in the word yet, so the flags added below cannot hide an object. The material
    // callback has to be removed before leaving, or it would stay active with this object's flags.
    if ((low & uint32_t(env->hideUserSamplerFlags)) || (high & uint32_t(env->hideUserSamplerFlags >> 32))) {
        if (callback) {
            nnSetMaterialCallback(nullptr);
            g_nMaterialFlag = 0;
        }
        return;
    }
    for (uint32_t i = 0; i < userUniformCount; ++i) {
        if (userUniforms[i].enabled) {
            const SpVector& v = userUniforms[i].value;
            nnSetUserUniformGL(int(i), v.x, v.y, v.z, v.w);
        }
    }
    // The object's profile and the environment's byte share bits 2 to 9 of the upper word and are
    // combined, neither replacing the other: 0x01 and 0x02 together give 0x03, stored as 0x0C.
    high |= (userProfile & 0xFF) << 2;
    high |= (env->drawFlagByte & 0xFF) << 2;
    low |= env->drawFlagBits & 0x60;
    if (shadowDraw) {
        low |= uint32_t(env->shadowDrawObjFlags) | FLAG_SHADOW_CASTER;
        high |= uint32_t(env->shadowDrawObjFlags >> 32);
        // Offsets the polygons' depth while they are drawn into the shadow map. It is switched off
        // again after the draw so that later objects are not shifted.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(env->shadowPolygonOffsetFactor, env->shadowPolygonOffsetUnits);
    } else if (!(primitiveFlags & SPK_PRIM_NO_DEPTH_WRITE) && shadowReceiveOff == 0) {
        if (env->mapShadowMapCount == 1) {
            low |= FLAG_SHADOW_MAP_1;
        } else if (env->mapShadowMapCount == 2) {
            low |= FLAG_SHADOW_MAP_2;
        }
    }
    if (env->textureLodBias != 0.0f) {
        low |= FLAG_TEX_LOD_BIAS;
        for (int i = 0; i < NNMATCTRL_TEXSLOT_NUM; ++i) {
            nnSetMaterialControlTextureLodBiasGL(i, 2, env->textureLodBias);
        }
    }
    _controlMaterial(&low);
    drawFlagsLow = low;
    drawFlagsHigh = high;
    const uint64_t flags64 = uint64_t(high) << 32 | low;

    if (instancePalettes && instanceStatus) {
        _drawInstances(mask, flags64);
    } else {
        NNS_OBJECT_MEASURE local;
        // The measure covers the object really drawn, which may be the morph or material motion
        // object. Instanced draws are not measured.
        nnSetUpObjectMeasure(&local);
        NNS_OBJECT* drawn = drawObject;
        if (morphMotion && morphObject) {
            drawn = static_cast<NNS_OBJECT*>(morphObject);
            nnDrawMorphObject(drawn, viewPalette, nodeStatus, mask, flags64);
        } else if (materialMotion && materialMotionObject) {
            drawn = materialMotionObject;
            nnDrawMaterialMotionObject(drawn, viewPalette, nodeStatus, mask, flags64);
        } else {
            nnDrawObject(drawn, viewPalette, nodeStatus, mask, flags64);
        }
        nnCalcObjectMeasure(nullptr, &local, drawn, nullptr, nullptr, mask, 0);
        _AddObjectMeasureParam(&local);
    }
    if (shadowDraw) {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    // Runs after the draw but before the GL state is restored, so the write masks and depth test
    // set by the material callback may still be in force. Instanced draws do not call it.
    if (m_pCallback && !(instancePalettes && instanceStatus)) {
        m_pCallback(this, m_pCallbackArg);
    }
    if (callback) {
        BackUserMaterialCallBack();
    }
    SpkPopCurrentTexParameter();
}

// Lets the library apply the material first and then overrides the GL state, so that the
// material's own settings cannot undo the overrides.
int UserMaterialCallBack(NNS_DRAWCALLBACK_VAL* v)
{
    const int r = nnPutMaterialCore(v);
    if (g_nMaterialFlag & SPK_PRIM_NO_ALPHA_WRITE) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    }
    if (g_nMaterialFlag & SPK_PRIM_NO_DEPTH_TEST) {
        glDisable(GL_DEPTH_TEST);
    }
    if (g_nMaterialFlag & SPK_PRIM_NO_DEPTH_WRITE) {
        glDepthMask(GL_FALSE);
    }
    return r;
}

// Restores fixed defaults, not the state found before the draw: all colour channels written, depth
// test on, depth writes on. Clearing the flags last also makes a callback that is still installed
// do no more than the library's own step.
void BackUserMaterialCallBack()
{
    if (g_nMaterialFlag & SPK_PRIM_NO_ALPHA_WRITE) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    if (g_nMaterialFlag & SPK_PRIM_NO_DEPTH_TEST) {
        glEnable(GL_DEPTH_TEST);
    }
    if (g_nMaterialFlag & SPK_PRIM_NO_DEPTH_WRITE) {
        glDepthMask(GL_TRUE);
    }
    g_nMaterialFlag = 0;
}

void SpkObjectSetCallback(void (*fn)(SpkNNSpangleObject*, void*), void* arg)
{
    SpkNNSpangleObject::m_pCallback = fn;
    SpkNNSpangleObject::m_pCallbackArg = arg;
}

void SpkFragLightInit() { _spkFragLight = FRAG_PARALLEL_LIGHT_0; }
void SpkFragParaLightInit() { _spkFragLight = FRAG_PARALLEL_LIGHT_0; }
void SpkFragLightSet(uint64_t v) { _spkFragLight = v; }
void SpkFragLightSetAdd(uint64_t v) { _spkFragLight |= v; }
void SpkFragLightSetSub(uint64_t v) { _spkFragLight &= ~v; }
uint64_t SpkFragLightGet() { return _spkFragLight; }

// Sets how many parallel lights are on and leaves the other light bits alone: 0 or less gives
// none, 1 the first, 2 or more both.
void SpkFragParaLightSet(int n)
{
    _spkFragLight &= ~(FRAG_PARALLEL_LIGHT_0 | FRAG_PARALLEL_LIGHT_1);
    if (n >= 1) {
        _spkFragLight |= FRAG_PARALLEL_LIGHT_0;
    }
    if (n >= 2) {
        _spkFragLight |= FRAG_PARALLEL_LIGHT_1;
    }
}

// Returns the two light bits as a mask, not a count: after SpkFragParaLightSet(2) the result is 3.
int SpkFragParaLightGet() { return int((_spkFragLight >> 16) & 3); }

SpkCordinateObject::SpkCordinateObject() : nodeMatrixTable(nullptr) {}
SpkCordinateObject::~SpkCordinateObject() = default;

// Takes the node's matrix from the table when one is set, in place of any pose or motion. The
// table's length is unknown here, so it has to cover every node asked for; the fixed limit only
// stops indices above 5000, and it applies to the base class lookup as well.
int SpkCordinateObject::GetNodeMatrix(SpMatrix* out, unsigned node)
{
    if (node > CORDINATE_NODE_MAX) {
        return 0;
    }
    if (nodeMatrixTable) {
        nnCopyMatrix(out, &nodeMatrixTable[node]);
        return 1;
    }
    return SpkNNSpangleObject::GetNodeMatrix(out, node);
}
