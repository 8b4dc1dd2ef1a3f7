/*
 * Prepares model files in place: it checks the header, turns the listed offsets into addresses and
 * walks the chunks to find the records a caller wants. The public set-up functions differ only in
 * their target tables, in whether they clear the output first and in whether they relocate; one
 * shared routine does the work. The pointers handed out lie inside the caller's buffer, which must
 * outlive them. Relocation adds the block's address to the stored words, so it may run only once
 * on a given buffer.
 */
#include "spangle/nn/nnutil_bin.h"

#include <cstring>

#include "model/Camera/nncamera.h"
#include "model/DrawObj/nnobject.h"
#include "model/Light/nnlight.h"
#include "model/Morph/nnmorph.h"
#include "model/Node/nnmotion.h"
#include "model/Node/nnnode.h"
#include "model/Texture/nntexlist.h"
#include "spangle/nn/hy_spk_util.h"

namespace {

const uint32_t TAG_NEND = NnuBinTag("NEND");
const uint32_t TAG_NLOB = NnuBinTag("NLOB");
const unsigned CHUNK_HEADER = 8;   // tag and body size
const unsigned CHUNK_RECORD = 12;  // and the record offset
const unsigned LIST_HEADER = 16;   // tag, word, count, word

// One record a walk looks for: its tag, where it goes, its size in the file
// and whether the walk ends once it is stored.
struct _nnuBinTarget {
    uint32_t tag;
    void** out;
    unsigned recordSize;
    bool returnAtIt;
};

// Does no bounds check: callers prove that at + 4 lies inside the file first. The word is read in
// the machine's own byte order.
uint32_t _read(const uint8_t* file, uint64_t at)
{
    uint32_t w;
    std::memcpy(&w, file + at, 4);
    return w;
}

bool _aligned(uint64_t v) { return (v & 3) == 0; }

// The header's data base and chunk count, after the checks every walk needs.
bool _header(const uint8_t* file, unsigned size, uint64_t* dataBase, int32_t* count)
{
    if (size < NNU_BIN_HEADER_SIZE || !_aligned(reinterpret_cast<uintptr_t>(file))) {
        SpkLogPrint("model file: header not whole or not aligned\n");
        return false;
    }
    *dataBase = _read(file, 12);
    *count = int32_t(_read(file, 8));
    // A data base equal to the size passes here and leaves an empty block, which the first chunk
    // check then refuses. Later code relies on this test when it subtracts the base from the size.
    if (*dataBase > size || !_aligned(*dataBase)) {
        SpkLogPrint("model file: chunk list outside the file\n");
        return false;
    }
    return true;
}

// Checks the offset list of a block of size bytes without writing: every
// listed word must lie in the block. Fills the entry count and entries.
bool _checkList(unsigned size, const uint8_t* list, uint64_t listSize, int32_t* n)
{
    if (listSize < LIST_HEADER || !_aligned(reinterpret_cast<uintptr_t>(list))) {
        SpkLogPrint("model file: offset list outside the file\n");
        return false;
    }
    *n = int32_t(_read(list, 8));
    // An empty or negative count means there is nothing to relocate, which is a success.
    if (*n <= 0) {
        return true;
    }
    // Computed in 64 bits so that a huge count cannot wrap past the test. Three offsets need 16 +
    // 12 = 28 bytes.
    if (LIST_HEADER + uint64_t(*n) * 4 > listSize) {
        SpkLogPrint("model file: %d offsets run past the file\n", *n);
        return false;
    }
    for (int32_t i = 0; i < *n; ++i) {
        // The two low bits are dropped here exactly as in _applyList; the two masks must stay the
        // same, or the word checked is not the word written.
        const uint64_t at = _read(list, LIST_HEADER + uint64_t(i) * 4) & ~3u;
        if (at + 4 > size) {
            SpkLogPrint("model file: offset 0x%x outside the file\n", unsigned(at));
            return false;
        }
    }
    return true;
}

void _applyList(uint8_t* base, const uint8_t* list, int32_t n)
{
    const uint32_t address = uint32_t(reinterpret_cast<uintptr_t>(base));
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t at = _read(list, LIST_HEADER + uint64_t(i) * 4) & ~3u;
        // Addresses are 32-bit words: 0x40 in a block loaded at 0x10000 becomes 0x10040. An offset
        // listed twice would have the base added twice.
        const uint32_t w = _read(base, at) + address;
        std::memcpy(base + at, &w, 4);
    }
}

// The shared set-up: checks and (when asked) relocates, then walks the chunk
// list storing the targets. The result as the header describes.
int _setUp(void* file, unsigned size, bool relocate, const _nnuBinTarget* targets, int targetCount)
{
    auto* f = static_cast<uint8_t*>(file);
    if (f == nullptr || size < 4) {
        SpkLogPrint("model file: no file\n");
        return 0;
    }
    const uint32_t magic = _read(f, 0);
    if (magic != NNU_BIN_MAGIC) {
        // A foreign file gives back its own first word, so a nonzero result is a count of records
        // only when the magic matched.
        return int(magic);
    }
    uint64_t dataBase = 0;
    int32_t count = 0;
    if (!_header(f, size, &dataBase, &count)) {
        return 0;
    }
    uint8_t* base = f + dataBase;
    const unsigned baseSize = unsigned(size - dataBase);
    // Done before the walk so that the records handed out already hold addresses. The list is
    // checked whole before the first write, so a refused list leaves the file as it was.
    if (relocate) {
        const uint64_t listAt = _read(f, 20);
        if (listAt > size) {
            SpkLogPrint("model file: offset list outside the file\n");
            return 0;
        }
        int32_t n = 0;
        if (!_checkList(baseSize, f + listAt, size - listAt, &n)) {
            return 0;
        }
        _applyList(base, f + listAt, n);
    }
    int stored = 0;
    uint64_t at = 0;
    for (int32_t i = 0; i < count; ++i) {
        // From here on a damaged chunk ends the walk but keeps what was found: the result is the
        // number stored so far, not 0.
        if (at + CHUNK_HEADER > baseSize || !_aligned(at)) {
            SpkLogPrint("model file: chunk %d runs past the file\n", i);
            return stored;
        }
        const uint32_t tag = _read(base, at);
        if (tag == TAG_NEND) {
            return stored;
        }
        for (int t = 0; t < targetCount; ++t) {
            if (targets[t].tag != tag) {
                continue;
            }
            // The record offset is needed only for a wanted chunk, so other chunks may be as short
            // as their 8-byte header.
            if (at + CHUNK_RECORD > baseSize) {
                SpkLogPrint("model file: chunk %d runs past the file\n", i);
                return stored;
            }
            const uint64_t record = _read(base, at + 8);
            // The offset counts from the data base, not from the chunk. Only the record's own
            // fixed size is checked, not the data it points to.
            if (!_aligned(record) || record + targets[t].recordSize > baseSize) {
                SpkLogPrint("model file: record of chunk %d outside the file\n", i);
                return stored;
            }
            // A null output is skipped and not counted, yet its chunk can still end the walk
            // below.
            if (targets[t].out) {
                *targets[t].out = base + record;
                ++stored;
            }
            if (targets[t].returnAtIt) {
                return stored;
            }
            // Leaves only the search through the targets; the walk goes on, and a later chunk with
            // the same tag overwrites the output and is counted again.
            break;
        }
        // The body size excludes the header: a body of 24 at 0 puts the next chunk at 32. The
        // 64-bit sum cannot wrap back, and even an empty body moves on by 8.
        at += CHUNK_HEADER + uint64_t(_read(base, at + 4));
    }
    return stored;
}

template <typename T>
void** _slot(T** out)
{
    return reinterpret_cast<void**>(out);
}

}  // namespace

// Returns 2 when the file holds one of each. An output whose chunk is missing keeps its old value,
// so callers set both beforehand.
int nnuBinSetUpObject(NNS_OBJECT** object, NNS_TEXFILELIST** texfiles, void* file, unsigned size)
{
    const _nnuBinTarget t[] = {{TAG_NLOB, _slot(object), sizeof(NNS_OBJECT), false},
                               {NnuBinTag("NLTL"), _slot(texfiles), sizeof(NNS_TEXFILELIST), false}};
    return _setUp(file, size, true, t, 2);
}

// All four tags share one output and none ends the walk, so the last motion in the file wins: NLMO
// followed by NLMM leaves the second and returns 2.
int nnuBinSetUpMotion(NNS_MOTION** motion, void* file, unsigned size)
{
    const _nnuBinTarget t[] = {{NnuBinTag("NLMO"), _slot(motion), sizeof(NNS_MOTION), false},
                               {NnuBinTag("NLMM"), _slot(motion), sizeof(NNS_MOTION), false},
                               {NnuBinTag("NLMA"), _slot(motion), sizeof(NNS_MOTION), false},
                               {NnuBinTag("NLMC"), _slot(motion), sizeof(NNS_MOTION), false}};
    return _setUp(file, size, true, t, 4);
}

int nnuBinSetUpMorphMotion(NNS_MOTION** motion, void* file, unsigned size)
{
    const _nnuBinTarget t[] = {{NnuBinTag("NLMM"), _slot(motion), sizeof(NNS_MOTION), false}};
    return _setUp(file, size, true, t, 1);
}

// The output is cleared first, so it is null whenever no record is found. The first NLMA ends the
// walk, so the first one wins.
int nnuBinSetUpMaterialMotion(NNS_MOTION** motion, void* file, unsigned size)
{
    if (motion == nullptr) {
        return 0;
    }
    *motion = nullptr;
    const _nnuBinTarget t[] = {{NnuBinTag("NLMA"), _slot(motion), sizeof(NNS_MOTION), true}};
    return _setUp(file, size, true, t, 1);
}

// The walk ends at the motion, so the camera is found only if its chunk comes earlier: camera then
// motion returns 2, motion first returns 1.
int nnuBinSetUpCameraMotion(NNS_CAMERAPTR** camera, NNS_MOTION** motion, void* file, unsigned size)
{
    const _nnuBinTarget t[] = {{NnuBinTag("NLCA"), _slot(camera), sizeof(NNS_CAMERAPTR), false},
                               {NnuBinTag("NLMC"), _slot(motion), sizeof(NNS_MOTION), true}};
    return _setUp(file, size, true, t, 2);
}

int nnuBinSetUpCameraPtr(NNS_CAMERAPTR** camera, void* file, unsigned size)
{
    const _nnuBinTarget t[] = {{NnuBinTag("NLCA"), _slot(camera), sizeof(NNS_CAMERAPTR), true}};
    return _setUp(file, size, true, t, 1);
}

// As with the camera pair, the light chunk must precede its motion to be found.
int nnuBinSetUpLightMotion(NNS_LIGHTPTR** light, NNS_MOTION** motion, void* file, unsigned size)
{
    const _nnuBinTarget t[] = {{NnuBinTag("NLLI"), _slot(light), sizeof(NNS_LIGHTPTR), false},
                               {NnuBinTag("NLML"), _slot(motion), sizeof(NNS_MOTION), true}};
    return _setUp(file, size, true, t, 2);
}

int nnuBinSetUpLightPtr(NNS_LIGHTPTR** light, void* file, unsigned size)
{
    const _nnuBinTarget t[] = {{NnuBinTag("NLLI"), _slot(light), sizeof(NNS_LIGHTPTR), true}};
    return _setUp(file, size, true, t, 1);
}

int nnuBinSetUpNodeNameList(NNS_NODENAMELIST** names, void* file, unsigned size)
{
    if (names == nullptr) {
        return 0;
    }
    *names = nullptr;
    const _nnuBinTarget t[] = {{NnuBinTag("NLNN"), _slot(names), sizeof(NNS_NODENAMELIST), true}};
    return _setUp(file, size, true, t, 1);
}

int nnuBinSetUpMorphTargetList(NNS_MORPHTARGETLIST** targets, void* file, unsigned size)
{
    const _nnuBinTarget t[] = {{NnuBinTag("NLMT"), _slot(targets), sizeof(NNS_MORPHTARGETLIST), false}};
    return _setUp(file, size, true, t, 1);
}

// Finds the names without relocating, for a buffer that another set-up call has already relocated;
// pointer words in the record are left as they stand.
int nnuBinSetUpNodeNameList2(NNS_NODENAMELIST** names, void* file, unsigned size)
{
    if (names == nullptr) {
        return 0;
    }
    *names = nullptr;
    const _nnuBinTarget t[] = {{NnuBinTag("NLNN"), _slot(names), sizeof(NNS_NODENAMELIST), true}};
    return _setUp(file, size, false, t, 1);
}

int smpBinSetUpMorphTargetList2(NNS_MORPHTARGETLIST** targets, void* file, unsigned size)
{
    const _nnuBinTarget t[] = {{NnuBinTag("NLMT"), _slot(targets), sizeof(NNS_MORPHTARGETLIST), false}};
    return _setUp(file, size, false, t, 1);
}

// Relocates a block whose offset list is held separately, each with its own size. An empty list
// also returns 1.
int nnuBinResolvePointer(void* base, unsigned size, const void* offsetList, unsigned listSize)
{
    if (base == nullptr || offsetList == nullptr) {
        return 0;
    }
    auto* b = static_cast<uint8_t*>(base);
    const auto* list = static_cast<const uint8_t*>(offsetList);
    int32_t n = 0;
    if (!_aligned(reinterpret_cast<uintptr_t>(b)) || !_checkList(size, list, listSize, &n)) {
        return 0;
    }
    _applyList(b, list, n);
    return 1;
}

// Only reads, so it can run before or after set-up. An object chunk wins if it comes before the
// end chunk; an end chunk reached first gives NEND; with neither, the last counted chunk's tag is
// returned. Unlike the set-up walk, a chunk past the file gives 0.
uint32_t _nnuBinFileKind(const void* file, unsigned size)
{
    const auto* f = static_cast<const uint8_t*>(file);
    if (f == nullptr || size < 4 || _read(f, 0) != NNU_BIN_MAGIC) {
        return 0;
    }
    uint64_t dataBase = 0;
    int32_t count = 0;
    if (!_header(f, size, &dataBase, &count) || count < 1) {
        return 0;
    }
    const uint8_t* base = f + dataBase;
    const uint64_t baseSize = size - dataBase;
    uint32_t tag = 0;
    uint64_t at = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (at + CHUNK_HEADER > baseSize || !_aligned(at)) {
            SpkLogPrint("model file: chunk %d runs past the file\n", i);
            return 0;
        }
        tag = _read(base, at);
        if (tag == TAG_NLOB || tag == TAG_NEND) {
            return tag;
        }
        at += CHUNK_HEADER + uint64_t(_read(base, at + 4));
    }
    return tag;
}
