// The graphics layer's wrappers of the model library's objects and motions,
// and the model draw settings every model draw passes on: draw type, 64-bit
// draw flag, duplicate, calculate-matrix, CS and view-clipping flags, with the
// draw statistics summed over everything drawn.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/DrawObj/nndrawobject.h"
#include "model/DrawObj/nnpliable.h"
#include "model/Morph/nnmorph.h"
#include "model/Node/nnmotion.h"
#include "model/Texture/nntexlist.h"

struct HyNnMatrixShot;
class HyMorph;
class HyMorphMotion;
class HyNnMotion;

// Draw-flag bit 33: the object is drawn whole, its deformable copy neither
// calculated nor drawn.
inline constexpr uint64_t HY_NN_DRAWFLAG_NO_PLIABLE = 1ULL << 33;

// The graphics layer's hold on one model object: in a model file chunk, an
// owned copy or an owned material-motion object; turns it into node matrices
// and draw calls with the module's draw settings.
class HyNnObject {
public:
    HyNnObject();
    // Set-up from a model file chunk; see Setup.
    HyNnObject(void* chunk, unsigned bind);
    HyNnObject(void* chunk, unsigned bind, size_t size);
    // A full copy of the object on the global heap (null object when short).
    explicit HyNnObject(const NNS_OBJECT* source);
    // A material-motion object of source's object for the motion.
    HyNnObject(const HyNnObject* source, const HyNnMotion* motion);
    ~HyNnObject();

    void init();
    // Relocates the chunk in place (once per chunk), takes the "NLTL" found
    // before the "NLOB", the object and the "NLMT", registers the object's
    // shader profiles, binds its GL buffers when bind is non-zero and sets up
    // its texture list. The form without a size takes the chunk's resource
    // size. A chunk whose header, offsets, chunks or records run past its
    // size is refused with a printed reason (0) and nothing is kept.
    int Setup(void* chunk, unsigned bind);
    int Setup(void* chunk, unsigned bind, size_t size);
    // As the copy and material-motion constructors; the previous object is not released.
    int SetupDuplicateNNSObject(const NNS_OBJECT* source);
    int SetupMatMotObj(NNS_OBJECT* source, NNS_MOTION* motion);
    void Cleanup();

    NNS_OBJECT* GetObject() const { return m_object; }
    NNS_TEXFILELIST* GetTexFileList() const { return m_texFileList; }
    NNS_TEXLIST* GetTexList() const { return m_texList; }
    NNS_MORPHTARGETLIST* GetMorphTargetList() const { return m_morphTargets; }
    const NNS_OBJECT_MEASURE& GetMeasure() const { return m_measure; }
    uint32_t IsCopyOwned() const { return m_copyOwned; }
    uint32_t IsMaterialObjectOwned() const { return m_matObjOwned; }
    NNS_OBJECT* GetMaterialSource() const { return m_matSource; }

    void GetNodeMatrix(NNS_MTX44* out, int node) const;
    void GetNodeMatrixMotion(NNS_MTX44* out, int node, const HyNnMotion* motion, float frame) const;
    // Word 4 of the whole object's measure; 0 without object.
    int GetVertexNum() const;
    // Only for a material-motion object: its materials at frame, 1; else 0.
    int ExecMaterialMotion(const HyNnMotion* motion, float frame);

    // Node matrices (unless the skip rule says no), then the palette; base
    // multiplies the whole palette from the front.
    void Calc(const NNS_MTX44* base, const NNS_MTX44* view, HyNnMatrixShot* shot);
    void CalcMotion(const NNS_MTX44* base, const NNS_MTX44* view, const HyNnMotion* motion, float frame,
                    HyNnMatrixShot* shot);
    // Links the link motion (rate 0) to the motion (rate 1).
    void CalcMotionLink(const NNS_MTX44* base, const NNS_MTX44* view, const HyNnMotion* linkMotion, float linkFrame,
                        const HyNnMotion* motion, float frame, float rate, HyNnMatrixShot* shot);
    // The palette from the node matrices already in the shot and the view.
    void Calc2(const NNS_MTX44* base, const NNS_MTX44* view, HyNnMatrixShot* shot);
    void CalcMotion2(const NNS_MTX44* base, const NNS_MTX44* view, const HyNnMotion* motion, float frame,
                     HyNnMatrixShot* shot);
    void CalcPliable(HyNnMatrixShot* shot, NNS_PLIABLEOBJ* copy);
    // Nothing for a morph without a successful binding.
    void CalcMorph(HyMorph* morph, HyNnMatrixShot* shot);
    void CalcMorphMotion(HyMorphMotion* morph, float frame, HyNnMatrixShot* shot);

    void DrawCalculated(HyNnMatrixShot* shot, NNS_PLIABLEOBJ* copy);
    void DrawCalculatedMorph(HyMorph* morph, HyNnMatrixShot* shot, NNS_PLIABLEOBJ* copy);
    void DrawCalculatedMorphMotion(HyMorphMotion* morph, HyNnMatrixShot* shot, NNS_PLIABLEOBJ* copy);
    void DrawInitialPose(HyNnMatrixShot* shot, const NNS_MTX44* view);
    void DrawInitialPoseNodeSort(HyNnMatrixShot* shot, const NNS_MTX44* view);
    void DrawMultitude(const NNS_MTX44* view, const NNS_MTX44* matrices, int count);
    void DrawMultitudeMatrixPalette(NNS_MTX44** palettes, int count);
    void DrawChain(const NNS_MTX44* view, void* chain, HyNnMatrixShot* shot, NNS_PLIABLEOBJ* copy);

    // 1 when the calculation steps recalculate the object's matrices.
    static int _hyNnGetModelCalcMtxFlag(const NNS_OBJECT* object);
    static void* _allocTexList(int count);
    static void _freeTexList(void* buffer);
    // Follows a set-up chunk that moved by delta bytes (its resolved words
    // moved already): the pointers into it move too.
    void _rebase(intptr_t delta);

private:
    void _drawWithCopy(NNS_OBJECT* object, HyNnMatrixShot* shot, NNS_PLIABLEOBJ* copy, bool morph);
    void _setMeasure();

    NNS_OBJECT* m_object;
    NNS_TEXFILELIST* m_texFileList;
    NNS_TEXLIST* m_texList;
    NNS_OBJECT_MEASURE m_measure;
    void* m_texListBuffer;
    uint32_t m_matObjOwned;
    uint32_t m_copyOwned;
    NNS_MORPHTARGETLIST* m_morphTargets;
    NNS_OBJECT* m_matSource;
    int32_t m_reserved[4];
};

static_assert(sizeof(HyNnObject) == 84, "three pointers, the measure and nine words");

// The graphics layer's hold on one motion record.
class HyNnMotion {
public:
    HyNnMotion() = default;
    explicit HyNnMotion(NNS_MOTION* motion) : m_motion(motion) {}
    explicit HyNnMotion(void* chunk);
    HyNnMotion(void* chunk, size_t size);
    ~HyNnMotion() {}

    // Relocates the chunk and takes the record of its first "NLMO", "NLMC",
    // "NLML" or "NLMA" chunk before "NEND"; 1. A chunk that runs past its
    // size (the resource size without one) leaves the motion null.
    int Setup(void* chunk);
    int Setup(void* chunk, size_t size);
    void Cleanup() {}

    NNS_MOTION* GetMotion() const { return m_motion; }
    // Follows its chunk that moved by delta bytes.
    void _rebase(intptr_t delta);

private:
    NNS_MOTION* m_motion;
};

// Frees the two matrix stacks set up by the first object wrapper.
void HyNnObjectFinish();
// The record of the first "NLMT" chunk of an "NLIF" file, found without
// relocating; null when there is none. 1 when found.
int smpBinSetUpMorphTargetList3(NNS_MORPHTARGETLIST** out, void* file);

// Each setter keeps the bits of mask and ORs value in.
uint32_t HyNnObjectGetDrawType();
void HyNnObjectSetDrawType(uint32_t mask, uint32_t value);
uint64_t HyNnObjectGetDrawFlag();
// The draw flag with the rendering environment's forced flags, as object draws send it.
uint64_t _hyNnDrawFlags();
void HyNnObjectSetDrawFlag(uint64_t mask, uint64_t value);
uint32_t HyNnObjectGetDuplicateFlag();
void HyNnObjectSetDuplicateFlag(uint32_t flag);
uint32_t HyNnObjectGetCalcMtxFlag();
void HyNnObjectSetCalcMtxFlag(uint32_t flag);
uint32_t HyNnObjectGetCsFlag();
// Returns the new value.
uint32_t HyNnObjectSetCsFlag(uint32_t mask, uint32_t value);
uint32_t HyNnGetViewClipping();
// Stores the switch and returns it.
uint32_t HyNnSetViewClipping(uint32_t flag);

// Draw statistics: nine counters summed over draws.
void HyNnResetObjectMeasureParam();
// Copies the counters to a non-null record; returns the record pointer.
NNS_OBJECT_MEASURE* HyNnGetObjectMeasureParam(NNS_OBJECT_MEASURE* measure);
// Counter 4, the vertex indices drawn.
int HyNnGetObjectMeasureNvtx();
// Adds, times times, what a draw of the object with the status list and draw
// type draws; nothing for a null object.
void HyNnAddObjectMeasureParam(const NNS_OBJECT* object, const uint32_t* nodeStatus, uint32_t drawType,
                               int times);
// Adds a non-null record's counters.
void _AddObjectMeasureParam(const NNS_OBJECT_MEASURE* measure);
