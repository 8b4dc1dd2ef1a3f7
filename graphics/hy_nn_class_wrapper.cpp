/*
 * Loads model and motion files in place, then calculates and draws their objects. Setup resolves a
 * file's pointers, walks its chunks and checks the records before it keeps pointers into the
 * image; an object can instead own a duplicate or a material-motion block. Drawing a posed object
 * takes two steps: a Calc function fills the matrix shot's node matrices and palette, and a
 * DrawCalculated function reads them. Draw type, draw flags and the running measure are shared by
 * the objects and read at the time of the call.
 */
#include "graphics/hy_nn_class_wrapper.h"

#include <cstring>

#include "graphics/hy_env.h"
#include "graphics/hy_morph.h"
#include "graphics/hy_nn_shader_manager.h"
#include "graphics/hy_shot.h"
#include "graphics/kf_varn/kf_notify.h"
#include "model/DrawObj/nnbufferobject.h"
#include "model/DrawObj/nncopyobject.h"
#include "model/DrawObj/nnimage.h"
#include "model/Material/nnmaterialmotion.h"
#include "model/Matrix/nnmatrixpalette.h"
#include "system/iz_error.h"
#include "system/iz_heap.h"

namespace {

const int NOTIFY_LEVEL = 3;
const int CODE_NOT_IMPLEMENTED = 119;
const uint32_t HEAP_TAG = 0;
// Used as a pair by _drawWithCopy to split one draw type between the object and its deformable
// copy: 0x307 becomes 0x107 for the object and 0x207 for the copy.
const uint32_t DRAWTYPE_NO_SKINNED = ~0x200u;
const uint32_t DRAWTYPE_NO_RIGID = ~0x100u;
const uint32_t MATRIX_STACK_BYTES = 0x4000;
const uint32_t MATRIX_STACK_DEPTH = MATRIX_STACK_BYTES / sizeof(NNS_MTX44) - 1;

// Packs the first letter into the lowest byte, so the result equals the file's four bytes read as
// a little-endian word: "NEND" gives 0x444E454E.
constexpr uint32_t _hyTag(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
           uint32_t(uint8_t(t[3])) << 24;
}

const uint32_t TAG_NLIF = _hyTag("NLIF");
const uint32_t TAG_NLOB = _hyTag("NLOB");
const uint32_t TAG_NLTL = _hyTag("NLTL");
const uint32_t TAG_NLMT = _hyTag("NLMT");
const uint32_t TAG_NEND = _hyTag("NEND");
const uint32_t MOTION_TAGS[4] = {_hyTag("NLMO"), _hyTag("NLMC"), _hyTag("NLML"), _hyTag("NLMA")};

// File header: chunk count at byte 8, data area offset at byte 12.
const size_t HEADER_CHUNK_COUNT = 8;
const size_t HEADER_DATA_OFFSET = 12;
const size_t HEADER_SIZE = 24;
// A data chunk: tag, body size, record offset from the data area.
const size_t CHUNK_HEAD = 12;

NNS_MATRIX_STACK gMtxStack;
NNS_MATRIX_STACK gMtxRagStack;
void* pMtxStackBuf;
void* pMtxRagStackBuf;

uint32_t _nnobj_drawtype = 0x307;
uint64_t _nnobj_drawflag = 0xF0000;
uint32_t _nnobj_duplicateflag = 0;
uint32_t _nnobj_calcmtxpaletteflag = 1;
uint32_t _nnobj_nodeclipflag = 1;
uint32_t _nnobj_drawcs = 0;
NNS_OBJECT_MEASURE s_ObjectMeasure;

uint32_t _hyNnWord(const void* data, size_t offset) {
    // Copying the bytes allows any offset, aligned or not.
    uint32_t word;
    std::memcpy(&word, static_cast<const uint8_t*>(data) + offset, sizeof(word));
    return word;
}

// Calls visit(tag, record) for the data area's chunks, at most the header's
// chunk count, up to "NEND"; visit returns false to stop. A chunk or a
// record of recordSize(tag) bytes that runs past size ends the walk with a
// printed reason and false.
template <typename Visit, typename RecordSize>
bool _hyNnWalkChunks(const void* file, size_t size, RecordSize recordSize, Visit visit) {
    if (file == nullptr || size < HEADER_SIZE) {
        IzErrorPrint("HyNnObject: a model file of %u bytes has no whole header.", unsigned(size));
        return false;
    }
    const uint8_t* image = static_cast<const uint8_t*>(file);
    size_t base = _hyNnWord(image, HEADER_DATA_OFFSET);
    uint32_t chunks = _hyNnWord(image, HEADER_CHUNK_COUNT);
    size_t at = base;
    for (uint32_t n = 0; n < chunks; n++) {
        // The first test must come first: with at beyond size, size - at would wrap to a huge
        // number and pass.
        if (at > size || size - at < CHUNK_HEAD) {
            IzErrorPrint("HyNnObject: the chunk at %u runs past the model file of %u bytes.", unsigned(at),
                         unsigned(size));
            return false;
        }
        uint32_t tag = _hyNnWord(image, at);
        if (tag == TAG_NEND) {
            return true;
        }
        size_t need = recordSize(tag);
        // A size of 0 means the caller has no interest in this tag; the walk then steps over the
        // chunk without looking at its record.
        if (need) {
            size_t record = base + _hyNnWord(image, at + 8);
            // record < base catches an addition that wrapped, and testing record > size first
            // keeps the next subtraction from wrapping. The record must also start on a multiple
            // of 4 from the start of the image.
            if (record < base || record > size || size - record < need || record % 4) {
                IzErrorPrint("HyNnObject: the record of the chunk at %u lies outside the model file.", unsigned(at));
                return false;
            }
            if (!visit(tag, const_cast<uint8_t*>(image) + record)) {
                // Stopping early is a success, and the chunks after this one stay unchecked.
                return true;
            }
        }
        size_t body = _hyNnWord(image, at + 4);
        // The body is counted from behind the tag and size words. At least CHUNK_HEAD bytes are
        // left at this point, so size - at - 8 cannot wrap.
        if (body > size - at - 8) {
            IzErrorPrint("HyNnObject: the chunk at %u runs past the model file of %u bytes.", unsigned(at),
                         unsigned(size));
            return false;
        }
        // A chunk at 32 with a body of 24 bytes puts the next one at 32 + 8 + 24 = 64.
        at += 8 + body;
    }
    // Using up the header's chunk count without meeting "NEND" is accepted too.
    return true;
}

// True when count records of size bytes at p lie inside the file.
bool _hyNnInside(const void* p, size_t count, size_t size, const void* file, size_t fileSize) {
    const uint8_t* at = static_cast<const uint8_t*>(p);
    const uint8_t* begin = static_cast<const uint8_t*>(file);
    // An empty array passes whatever its pointer is, null included.
    if (count == 0) {
        return true;
    }
    if (at < begin || at > begin + fileSize || size == 0) {
        return false;
    }
    // Dividing the space left avoids the overflow that count * size could have: 100 bytes left and
    // records of 12 allow 8.
    return size_t(begin + fileSize - at) / size >= count;
}

bool _hyNnMorphListInside(const NNS_MORPHTARGETLIST* list, const void* file, size_t size) {
    return list->count >= 0 && _hyNnInside(list->targets, size_t(list->count), sizeof(NNS_MORPHTARGET), file, size);
}

// Runs for each object constructed but allocates only what is missing. A failed allocation leaves
// the pointer null, so the next object tries again.
void _hyNnSetUpMatrixStacks() {
    if (pMtxStackBuf == nullptr) {
        pMtxStackBuf = IzHeapAlloc(MATRIX_STACK_BYTES, HEAP_TAG);
        if (pMtxStackBuf) {
            nnSetUpMatrixStack(&gMtxStack, static_cast<NNS_MTX44*>(pMtxStackBuf), MATRIX_STACK_DEPTH);
        }
    }
    if (pMtxRagStackBuf == nullptr) {
        pMtxRagStackBuf = IzHeapAlloc(MATRIX_STACK_BYTES, HEAP_TAG);
        if (pMtxRagStackBuf) {
            nnSetUpMatrixStack(&gMtxRagStack, static_cast<NNS_MTX44*>(pMtxRagStackBuf), MATRIX_STACK_DEPTH);
        }
    }
}

bool _hyNnPliableOff() { return (_nnobj_drawflag & HY_NN_DRAWFLAG_NO_PLIABLE) != 0; }

// Expects shot->nodeMatrices to be filled. The view is applied only if it is not in those matrices
// yet, which is why Calc passes null and Calc2 passes the view. A base matrix, if given, is then
// multiplied onto the palette in place from the left.
void _hyNnCalcPalette(const NNS_OBJECT* object, const NNS_MTX44* base, const NNS_MTX44* view, HyNnMatrixShot* shot) {
    nnCalcMatrixPaletteMatrixList(shot->palette, object, shot->nodeMatrices, view);
    if (base) {
        nnCalcMatrixPaletteMultiplyMatrix(shot->palette, base, shot->palette, shot->paletteCount);
    }
}

}  // namespace

HyNnObject::HyNnObject() { init(); }

HyNnObject::HyNnObject(void* chunk, unsigned bind) {
    init();
    Setup(chunk, bind);
}

HyNnObject::HyNnObject(void* chunk, unsigned bind, size_t size) {
    init();
    Setup(chunk, bind, size);
}

HyNnObject::HyNnObject(const NNS_OBJECT* source) {
    init();
    SetupDuplicateNNSObject(source);
}

HyNnObject::HyNnObject(const HyNnObject* source, const HyNnMotion* motion) {
    init();
    SetupMatMotObj(source ? source->m_object : nullptr, motion ? motion->GetMotion() : nullptr);
}

HyNnObject::~HyNnObject() { Cleanup(); }

// Must run before any set-up, because the set-up functions leave some members alone; Cleanup
// relies on the ownership flags and the texture list buffer having a defined start value.
void HyNnObject::init() {
    _hyNnSetUpMatrixStacks();
    m_object = nullptr;
    m_texFileList = nullptr;
    m_texList = nullptr;
    nnSetUpObjectMeasure(&m_measure);
    m_texListBuffer = nullptr;
    m_matObjOwned = 0;
    m_copyOwned = 0;
    m_morphTargets = nullptr;
    m_matSource = nullptr;
    m_reserved[0] = 0;
    m_reserved[1] = m_reserved[2] = m_reserved[3] = -1;
}

int HyNnObject::Setup(void* chunk, unsigned bind) {
    // Without a size from the caller, the file's own data supplies it.
    return Setup(chunk, bind, chunk ? HyNnGetResourceSize(chunk) : 0);
}

// Results stay in locals until the checks have passed, so a refused file leaves the object,
// texture file list and morph targets null. An object already in use needs Cleanup first, since
// its pointers are overwritten here without being freed. A file without an object still succeeds,
// with m_object null.
int HyNnObject::Setup(void* chunk, unsigned bind, size_t size) {
    m_object = nullptr;
    m_texFileList = nullptr;
    m_morphTargets = nullptr;
    if (chunk == nullptr) {
        _setMeasure();
        return 0;
    }
    // Has to precede the checks below: they compare the records' pointers with the image's address
    // range, which works only after offsets have become addresses.
    if (HyNnBinResolvePointerChecked(chunk, size) == nullptr) {
        IzErrorPrint("HyNnObject: the model file is refused.");
        _setMeasure();
        return 0;
    }
    NNS_TEXFILELIST* texFileList = nullptr;
    NNS_OBJECT* object = nullptr;
    bool ok = _hyNnWalkChunks(
        chunk, size,
        [](uint32_t tag) -> size_t {
            if (tag == TAG_NLTL) {
                return sizeof(NNS_TEXFILELIST);
            }
            return tag == TAG_NLOB ? sizeof(NNS_OBJECT) : 0;
        },
        [&](uint32_t tag, void* record) {
            if (tag == TAG_NLTL) {
                texFileList = static_cast<NNS_TEXFILELIST*>(record);
                return true;
            }
            object = static_cast<NNS_OBJECT*>(record);
            // The first object ends the walk, so a texture file list is found only if its chunk
            // comes before the object's.
            return false;
        });
    if (ok && texFileList &&
        (texFileList->count < 0 ||
         !_hyNnInside(texFileList->files, size_t(texFileList->count), sizeof(NNS_TEXFILE), chunk, size))) {
        IzErrorPrint("HyNnObject: the texture file list runs past the model file.");
        ok = false;
    }
    if (ok && object && !nnCheckObjectImage(object, chunk, size)) {
        ok = false;
    }
    NNS_MORPHTARGETLIST* morphTargets = nullptr;
    // A second walk is needed because the first stops at the object, and morph targets can come
    // after it. Only files that begin with "NLIF" are searched.
    if (ok && _hyNnWord(chunk, 0) == TAG_NLIF) {
        ok = _hyNnWalkChunks(
            chunk, size, [](uint32_t tag) -> size_t { return tag == TAG_NLMT ? sizeof(NNS_MORPHTARGETLIST) : 0; },
            [&](uint32_t, void* record) {
                morphTargets = static_cast<NNS_MORPHTARGETLIST*>(record);
                return false;
            });
        if (ok && morphTargets && !_hyNnMorphListInside(morphTargets, chunk, size)) {
            IzErrorPrint("HyNnObject: the morph target list runs past the model file.");
            ok = false;
        }
    }
    if (!ok) {
        _setMeasure();
        return 0;
    }
    m_object = object;
    m_texFileList = texFileList;
    m_morphTargets = morphTargets;
    if (m_object) {
        HyNnRegistObjectShaderProfile(m_object);
        // Buffer objects are made only on request and when the object's type does not rule them
        // out. Cleanup goes by the type flag, not by bind, to decide whether to delete them.
        if (bind && !(m_object->type & NNE_OBJTYPE_NO_BUFFER_OBJECT)) {
            nnBindBufferObjectDirectGL(m_object, 0);
        }
    }
    m_texList = nullptr;
    if (m_texFileList) {
        m_texListBuffer = _allocTexList(m_texFileList->count);
        // Short memory here leaves m_texList null, but the set-up still returns 1.
        if (m_texListBuffer) {
            nnSetUpTexlist(&m_texList, m_texFileList->count, m_texListBuffer);
        }
    }
    _setMeasure();
    return 1;
}

int HyNnObject::SetupDuplicateNNSObject(const NNS_OBJECT* source) {
    m_object = nullptr;
    if (source) {
        size_t size = nnCalcObjectSize(source);
        // A calculated size of 0 still asks for 16 bytes, so a null result can only mean that
        // memory is short.
        void* copy = IzHeapAlloc(unsigned(size ? size : 16), HEAP_TAG);
        if (copy) {
            nnCopyObject(copy, source, 0);
            m_object = static_cast<NNS_OBJECT*>(copy);
        }
    }
    // Marks the object as a heap block of its own: Cleanup frees it, and _rebase leaves it where
    // it is.
    m_copyOwned = m_object ? 1 : 0;
    _setMeasure();
    return m_object ? 1 : 0;
}

int HyNnObject::SetupMatMotObj(NNS_OBJECT* source, NNS_MOTION* motion) {
    m_object = nullptr;
    m_matSource = nullptr;
    m_matObjOwned = 0;
    if (source) {
        size_t size = nnCalcMaterialMotionObjectBufferSize(source, motion);
        void* block = IzHeapAlloc(unsigned(size ? size : 16), HEAP_TAG);
        if (block) {
            nnInitMaterialMotionObject(block, source, motion);
            m_object = static_cast<NNS_OBJECT*>(block);
            m_matObjOwned = 1;
            // The source is borrowed. ExecMaterialMotion reads it again for each frame, so it must
            // outlive this object.
            m_matSource = source;
        }
    }
    _setMeasure();
    return m_object ? 1 : 0;
}

// Releases by ownership: a material-motion block is just freed, while any other object first loses
// its GL buffers, which needs the object still in memory, and is then freed if it is a duplicate.
// An object inside a file image is not freed, as the image belongs to the caller. Pointers and
// flags are cleared, so the destructor may follow an explicit call.
void HyNnObject::Cleanup() {
    if (m_matObjOwned) {
        IzHeapFree(m_object, HEAP_TAG);
        m_object = nullptr;
        m_matSource = nullptr;
        m_matObjOwned = 0;
    } else if (m_object && (m_object->type & NNE_OBJTYPE_BUFFER_OBJECT)) {
        nnDeleteBufferObjectGL(m_object);
    }
    if (m_copyOwned) {
        IzHeapFree(m_object, HEAP_TAG);
        m_copyOwned = 0;
    }
    m_object = nullptr;
    m_texFileList = nullptr;
    m_texList = nullptr;
    m_morphTargets = nullptr;
    _freeTexList(m_texListBuffer);
    m_texListBuffer = nullptr;
    m_reserved[1] = m_reserved[2] = m_reserved[3] = -1;
}

void HyNnObject::_setMeasure() {
    nnSetUpObjectMeasure(&m_measure);
    if (m_object) {
        nnCalcObjectMeasure(&m_measure, nullptr, m_object, nullptr, nullptr, 0, 0);
    }
}

void HyNnObject::GetNodeMatrix(NNS_MTX44* out, int node) const {
    // The unit matrix as base gives the node's matrix in the model's own space. An object must
    // have been set up.
    nnCalcNodeMatrix(out, m_object, node, &nngUnitMatrix);
}

void HyNnObject::GetNodeMatrixMotion(NNS_MTX44* out, int node, const HyNnMotion* motion, float frame) const {
    nnCalcNodeMatrixMotion(out, m_object, node, motion ? motion->GetMotion() : nullptr, frame, &nngUnitMatrix);
}

// The number is the index count taken by _setMeasure at set-up, so a vertex used by several
// indices counts several times.
int HyNnObject::GetVertexNum() const { return m_object ? m_measure.indices : 0; }

int HyNnObject::ExecMaterialMotion(const HyNnMotion* motion, float frame) {
    // Works only on an object made by SetupMatMotObj; others have no separate source to calculate
    // from, and get 0.
    if (!m_matObjOwned || m_object == nullptr || motion == nullptr || motion->GetMotion() == nullptr) {
        return 0;
    }
    nnCalcMaterialMotion(m_object, m_matSource, motion->GetMotion(), frame);
    return 1;
}

int HyNnObject::_hyNnGetModelCalcMtxFlag(const NNS_OBJECT* object) {
    // With the calc flag set or the duplicate flag clear, matrices are always calculated.
    // Otherwise the draw type must cover every kind bit of the object: kinds 3 with draw type
    // 0x305 leave 3 & ~0x305 = 2, so the result is 0 and the Calc functions return without
    // touching the shot.
    if (_nnobj_calcmtxpaletteflag || !_nnobj_duplicateflag) {
        return 1;
    }
    uint32_t kinds = object->type & NNE_OBJTYPE_KIND_MASK;
    return (kinds & ~_nnobj_drawtype) == 0 ? 1 : 0;
}

void HyNnObject::Calc(const NNS_MTX44* base, const NNS_MTX44* view, HyNnMatrixShot* shot) {
    if (m_object == nullptr || !_hyNnGetModelCalcMtxFlag(m_object)) {
        return;
    }
    nnCalcMatrixList(shot->nodeMatrices, m_object, view);
    // The view already went into the node matrices above, so null here keeps it from being applied
    // twice.
    _hyNnCalcPalette(m_object, base, nullptr, shot);
}

void HyNnObject::CalcMotion(const NNS_MTX44* base, const NNS_MTX44* view, const HyNnMotion* motion, float frame,
                            HyNnMatrixShot* shot) {
    if (m_object == nullptr || !_hyNnGetModelCalcMtxFlag(m_object)) {
        return;
    }
    const NNS_MOTION* data = motion ? motion->GetMotion() : nullptr;
    if (data) {
        nnCalcMatrixListMotion(shot->nodeMatrices, m_object, data, frame, view);
    } else {
        // Without motion data the object takes its rest pose.
        nnCalcMatrixList(shot->nodeMatrices, m_object, view);
    }
    _hyNnCalcPalette(m_object, base, nullptr, shot);
}

void HyNnObject::CalcMotionLink(const NNS_MTX44* base, const NNS_MTX44* view, const HyNnMotion* linkMotion,
                                float linkFrame, const HyNnMotion* motion, float frame, float rate,
                                HyNnMatrixShot* shot) {
    if (m_object == nullptr || !_hyNnGetModelCalcMtxFlag(m_object)) {
        return;
    }
    int n = m_object->node_count;
    // One block holds three lists of n transforms: the link motion's pose, the motion's pose and
    // their blend. With 10 nodes they start at entries 0, 10 and 20.
    size_t bytes = 3 * sizeof(NNS_TRS) * size_t(n > 0 ? n : 1);
    NNS_TRS* work = static_cast<NNS_TRS*>(IzHeapAlloc(unsigned(bytes), HEAP_TAG));
    if (work == nullptr) {
        HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED);
        // The shot keeps whatever matrices it held before.
        return;
    }
    const NNS_MOTION* lists[2] = {linkMotion ? linkMotion->GetMotion() : nullptr,
                                  motion ? motion->GetMotion() : nullptr};
    const float frames[2] = {linkFrame, frame};
    for (int i = 0; i < 2; i++) {
        if (lists[i]) {
            nnCalcTRSListMotion(work + i * n, m_object, lists[i], frames[i]);
        } else {
            nnCalcTRSList(work + i * n, m_object);
        }
    }
    // The blend is made on the separate transforms, before any matrix exists, and the matrices are
    // then built from the blended list alone.
    nnLinkMotion(work + 2 * n, work, work + n, n, rate);
    nnCalcMatrixListTRSList(shot->nodeMatrices, m_object, work + 2 * n, view);
    _hyNnCalcPalette(m_object, base, nullptr, shot);
    IzHeapFree(work, HEAP_TAG);
}

// Rebuilds only the palette from node matrices that the shot already holds, for instance for
// another view. Those matrices must have been calculated without a view, because it is applied
// here.
void HyNnObject::Calc2(const NNS_MTX44* base, const NNS_MTX44* view, HyNnMatrixShot* shot) {
    if (m_object == nullptr || !_hyNnGetModelCalcMtxFlag(m_object)) {
        return;
    }
    _hyNnCalcPalette(m_object, base, view, shot);
}

void HyNnObject::CalcMotion2(const NNS_MTX44* base, const NNS_MTX44* view, const HyNnMotion*, float,
                             HyNnMatrixShot* shot) {
    // The motion and frame are not needed: the pose is already in the shot's node matrices.
    Calc2(base, view, shot);
}

void HyNnObject::CalcPliable(HyNnMatrixShot* shot, NNS_PLIABLEOBJ* copy) {
    // Reads the palette, so a Calc function must have run first. _drawWithCopy tests the same
    // flag, so it must not change between the two calls, or a copy with an old pose would be
    // drawn.
    if (copy && !_hyNnPliableOff()) {
        nnCalcPliableObject(copy, shot->palette, nullptr);
    }
}

void HyNnObject::CalcMorph(HyMorph* morph, HyNnMatrixShot*) {
    if (m_object == nullptr || morph == nullptr || !morph->IsBound()) {
        return;
    }
    // Starts from the unmorphed object each time, and writes the result into the morph object, so
    // m_object itself keeps its shape.
    nnCalcMorphObject(morph->GetMorphObject(), m_object, morph->GetTargetList(), morph->GetWeights(),
                      HY_MORPH_KIND_MASK);
}

void HyNnObject::CalcMorphMotion(HyMorphMotion* morph, float frame, HyNnMatrixShot*) {
    if (m_object == nullptr || morph == nullptr || !morph->IsBound() || morph->GetMotion() == nullptr) {
        return;
    }
    // Must come first: it overwrites the weights for this frame, and the morph object is built
    // from them.
    nnCalcMorphMotion(morph->GetWeights(), morph->GetTargetList(), morph->GetMotion(), frame);
    nnCalcMorphObject(morph->GetMorphObject(), m_object, morph->GetTargetList(), morph->GetWeights(),
                      HY_MORPH_KIND_MASK);
}

void HyNnObject::_drawWithCopy(NNS_OBJECT* object, HyNnMatrixShot* shot, NNS_PLIABLEOBJ* copy, bool morph) {
    uint32_t type = _nnobj_drawtype;
    uint64_t flags = _hyNnDrawFlags();
    void (*draw)(NNS_OBJECT*, NNS_MTX44*, uint32_t*, uint32_t, uint64_t) = morph ? nnDrawMorphObject : nnDrawObject;
    // Without a usable copy the object is drawn with the full draw type. Otherwise it is drawn
    // with bit 0x200 cleared and the copy with bit 0x100 cleared, so that neither part appears
    // twice.
    if (copy == nullptr || _hyNnPliableOff()) {
        draw(object, shot->palette, shot->nodeStatus, type, flags);
    } else {
        draw(object, shot->palette, shot->nodeStatus, type & DRAWTYPE_NO_SKINNED, flags);
        nnDrawPliableObject(copy, nullptr, shot->nodeStatus, type & DRAWTYPE_NO_RIGID, flags);
    }
    // Counted once with the full draw type, even when two calls shared the drawing.
    HyNnAddObjectMeasureParam(object, shot->nodeStatus, type, 1);
}

void HyNnObject::DrawCalculated(HyNnMatrixShot* shot, NNS_PLIABLEOBJ* copy) {
    if (m_object) {
        _drawWithCopy(m_object, shot, copy, false);
    }
}

void HyNnObject::DrawCalculatedMorph(HyMorph* morph, HyNnMatrixShot* shot, NNS_PLIABLEOBJ* copy) {
    if (morph && morph->IsBound()) {
        // The morph object replaces m_object in the draw, but the palette is the one calculated
        // from m_object.
        _drawWithCopy(morph->GetMorphObject(), shot, copy, true);
    }
}

void HyNnObject::DrawCalculatedMorphMotion(HyMorphMotion* morph, HyNnMatrixShot* shot, NNS_PLIABLEOBJ* copy) {
    if (morph && morph->IsBound()) {
        _drawWithCopy(morph->GetMorphObject(), shot, copy, true);
    }
}

void HyNnObject::DrawInitialPose(HyNnMatrixShot* shot, const NNS_MTX44* view) {
    if (m_object == nullptr) {
        return;
    }
    // Takes the view directly and uses no palette, so no Calc call is needed before it.
    nnDrawObjectInitialPose(m_object, view ? view : &nngUnitMatrix, shot->nodeStatus, _nnobj_drawtype,
                            _hyNnDrawFlags());
    HyNnAddObjectMeasureParam(m_object, shot->nodeStatus, _nnobj_drawtype, 1);
}

void HyNnObject::DrawInitialPoseNodeSort(HyNnMatrixShot* shot, const NNS_MTX44* view) {
    if (m_object == nullptr) {
        return;
    }
    nnDrawObjectInitialPoseSort(m_object, view ? view : &nngUnitMatrix, shot->nodeStatus,
                                reinterpret_cast<const float*>(shot->nodeList2), _nnobj_drawtype, _hyNnDrawFlags());
    HyNnAddObjectMeasureParam(m_object, shot->nodeStatus, _nnobj_drawtype, 1);
}

void HyNnObject::DrawMultitude(const NNS_MTX44* view, const NNS_MTX44* matrices, int count) {
    if (m_object == nullptr || matrices == nullptr || count < 1) {
        return;
    }
    // Holds one view-times-instance matrix per instance for a single draw call. If memory is
    // short, nothing is drawn or counted.
    NNS_MTX44* list = static_cast<NNS_MTX44*>(IzHeapAlign(unsigned(sizeof(NNS_MTX44)) * unsigned(count), 16, HEAP_TAG));
    if (list == nullptr) {
        return;
    }
    for (int i = 0; i < count; i++) {
        nnMultiplyMatrix(&list[i], view ? view : &nngUnitMatrix, &matrices[i]);
    }
    nnDrawMultiObjectInitialPoseBaseMatrixList(m_object, list, nullptr, _nnobj_drawtype, _hyNnDrawFlags(), count);
    IzHeapFree(list, HEAP_TAG);
    HyNnAddObjectMeasureParam(m_object, nullptr, _nnobj_drawtype, count);
}

void HyNnObject::DrawMultitudeMatrixPalette(NNS_MTX44** palettes, int count) {
    if (m_object == nullptr || palettes == nullptr || count < 1) {
        return;
    }
    // The palettes must already contain the view, since none is passed here.
    nnDrawMultiObject(m_object, palettes, nullptr, _nnobj_drawtype, _hyNnDrawFlags(), count);
    HyNnAddObjectMeasureParam(m_object, nullptr, _nnobj_drawtype, count);
}

void HyNnObject::DrawChain(const NNS_MTX44*, void*, HyNnMatrixShot*, NNS_PLIABLEOBJ*) {}

void* HyNnObject::_allocTexList(int count) {
    size_t size = nnEstimateTexlistSize(count > 0 ? count : 0);
    return IzHeapAlloc(unsigned(size ? size : 16), HEAP_TAG);
}

void HyNnObject::_freeTexList(void* buffer) {
    if (buffer) {
        IzHeapFree(buffer, HEAP_TAG);
    }
}

namespace {

template <typename T>
T* _hyNnMoved(T* p, intptr_t delta) {
    // Null must stay null: adding delta would turn it into an address that passes the null tests.
    return p ? reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(p) + delta) : nullptr;
}

}  // namespace

// Follows a file image that moved by delta bytes, changing only this wrapper's pointers.
// Duplicates and material-motion objects live in their own heap blocks and stay put. For an image
// moved from 0x1000 to 0x1800, delta is 0x800.
void HyNnObject::_rebase(intptr_t delta) {
    if (!m_copyOwned && !m_matObjOwned) {
        m_object = _hyNnMoved(m_object, delta);
    }
    m_texFileList = _hyNnMoved(m_texFileList, delta);
    m_morphTargets = _hyNnMoved(m_morphTargets, delta);
}

void HyNnMotion::_rebase(intptr_t delta) { m_motion = _hyNnMoved(m_motion, delta); }

HyNnMotion::HyNnMotion(void* chunk) : m_motion(nullptr) { Setup(chunk); }

HyNnMotion::HyNnMotion(void* chunk, size_t size) : m_motion(nullptr) { Setup(chunk, size); }

int HyNnMotion::Setup(void* chunk) { return Setup(chunk, chunk ? HyNnGetResourceSize(chunk) : 0); }

// The result is 1 for a null or refused file as well; whether a motion was loaded shows in
// GetMotion, which is null after a failure.
int HyNnMotion::Setup(void* chunk, size_t size) {
    m_motion = nullptr;
    if (chunk == nullptr || HyNnBinResolvePointerChecked(chunk, size) == nullptr) {
        return 1;
    }
    NNS_MOTION* motion = nullptr;
    bool ok = _hyNnWalkChunks(
        chunk, size,
        [](uint32_t tag) -> size_t {
            for (uint32_t t : MOTION_TAGS) {
                if (tag == t) {
                    return sizeof(NNS_MOTION);
                }
            }
            return 0;
        },
        [&](uint32_t, void* record) {
            motion = static_cast<NNS_MOTION*>(record);
            // Only the first motion chunk of the file is used.
            return false;
        });
    if (ok && motion && nnCheckMotionImage(motion, chunk, size)) {
        m_motion = motion;
    }
    return 1;
}

// Call it after the last use of the matrix stacks, which point into these buffers. Nulling the
// pointers lets a later HyNnObject allocate them anew.
void HyNnObjectFinish() {
    if (pMtxStackBuf) {
        IzHeapFree(pMtxStackBuf, HEAP_TAG);
        pMtxStackBuf = nullptr;
    }
    if (pMtxRagStackBuf) {
        IzHeapFree(pMtxRagStackBuf, HEAP_TAG);
        pMtxRagStackBuf = nullptr;
    }
}

int smpBinSetUpMorphTargetList3(NNS_MORPHTARGETLIST** out, void* file) {
    *out = nullptr;
    if (file == nullptr || _hyNnWord(file, 0) != TAG_NLIF) {
        return 0;
    }
    size_t size = HyNnGetResourceSize(file);
    // The result can be ignored because a walk that fails before reaching a list leaves the output
    // null. Pointers inside the list are not resolved here, so the file must have been through
    // Setup before its targets are read.
    _hyNnWalkChunks(
        file, size, [](uint32_t tag) -> size_t { return tag == TAG_NLMT ? sizeof(NNS_MORPHTARGETLIST) : 0; },
        [&](uint32_t, void* record) {
            *out = static_cast<NNS_MORPHTARGETLIST*>(record);
            return false;
        });
    return *out ? 1 : 0;
}

uint32_t HyNnObjectGetDrawType() { return _nnobj_drawtype; }
// The mask names the bits to keep, not those to change: from 0x307, mask ~7 and value 1 give
// 0x301.
void HyNnObjectSetDrawType(uint32_t mask, uint32_t value) { _nnobj_drawtype = value | (_nnobj_drawtype & mask); }
uint64_t HyNnObjectGetDrawFlag() { return _nnobj_drawflag; }

uint64_t _hyNnDrawFlags() {
    uint64_t forced = 0;
    if (_hy_env_render) {
        forced = uint64_t(_hy_env_render->GetForceDrawObjShaderUserProfile()) |
                 _hy_env_render->GetForceDrawObjFaceCulling();
    }
    // The render environment's bits are only added for this draw; the stored flags stay as they
    // were set. Without an environment the stored flags are used alone.
    return _nnobj_drawflag | forced;
}
void HyNnObjectSetDrawFlag(uint64_t mask, uint64_t value) { _nnobj_drawflag = value | (_nnobj_drawflag & mask); }
uint32_t HyNnObjectGetDuplicateFlag() { return _nnobj_duplicateflag; }
void HyNnObjectSetDuplicateFlag(uint32_t flag) { _nnobj_duplicateflag = flag; }
uint32_t HyNnObjectGetCalcMtxFlag() { return _nnobj_calcmtxpaletteflag; }
void HyNnObjectSetCalcMtxFlag(uint32_t flag) { _nnobj_calcmtxpaletteflag = flag; }
uint32_t HyNnObjectGetCsFlag() { return _nnobj_drawcs; }

uint32_t HyNnObjectSetCsFlag(uint32_t mask, uint32_t value) {
    _nnobj_drawcs = value | (_nnobj_drawcs & mask);
    return _nnobj_drawcs;
}

uint32_t HyNnGetViewClipping() { return _nnobj_nodeclipflag; }

uint32_t HyNnSetViewClipping(uint32_t flag) {
    _nnobj_nodeclipflag = flag;
    return flag;
}

void HyNnResetObjectMeasureParam() { nnSetUpObjectMeasure(&s_ObjectMeasure); }

NNS_OBJECT_MEASURE* HyNnGetObjectMeasureParam(NNS_OBJECT_MEASURE* measure) {
    if (measure) {
        *measure = s_ObjectMeasure;
    }
    return measure;
}

int HyNnGetObjectMeasureNvtx() { return s_ObjectMeasure.indices; }

// Measures the object once and adds the result times over, so 3 instances of 600 indices add 1800.
// A null nodeStatus is passed for instanced draws, which have no single set of node states.
void HyNnAddObjectMeasureParam(const NNS_OBJECT* object, const uint32_t* nodeStatus, uint32_t drawType,
                               int times) {
    if (object == nullptr) {
        return;
    }
    NNS_OBJECT_MEASURE measure;
    nnSetUpObjectMeasure(&measure);
    nnCalcObjectMeasure(nullptr, &measure, object, nullptr, nodeStatus, drawType, 0);
    for (int i = 0; i < times; i++) {
        _AddObjectMeasureParam(&measure);
    }
}

void _AddObjectMeasureParam(const NNS_OBJECT_MEASURE* measure) {
    if (measure == nullptr) {
        return;
    }
    // The sums grow until HyNnResetObjectMeasureParam clears them.
    s_ObjectMeasure.objects += measure->objects;
    s_ObjectMeasure.subobjects += measure->subobjects;
    s_ObjectMeasure.nodes += measure->nodes;
    s_ObjectMeasure.matrices += measure->matrices;
    s_ObjectMeasure.indices += measure->indices;
    s_ObjectMeasure.primitives += measure->primitives;
    s_ObjectMeasure.meshsets += measure->meshsets;
    s_ObjectMeasure.materials += measure->materials;
    s_ObjectMeasure.textures += measure->textures;
}
