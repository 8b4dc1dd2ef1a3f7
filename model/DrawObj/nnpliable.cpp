// Pliable objects: layout, skinning kernels and drawing.
#define GL_GLEXT_PROTOTYPES 1
#include "model/DrawObj/nnpliable.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <initializer_list>

#include "model/DrawObj/nnbufferobject.h"
#include "model/DrawObj/nncopyobject.h"
#include "model/DrawObj/nndrawcommon.h"
#include "model/DrawObj/nndrawnormal.h"
#include "model/DrawObj/nndrawobject.h"
#include "model/Material/nnmaterial.h"

namespace {

// Weights (0x2) and matrix indices (0x4) are left out: once the vertices are skinned, drawing no
// longer needs them.
constexpr uint32_t kKeptKinds = NNE_VTXTYPE_POSITION | 0xFF8;  // position and bits 3-11
// These arrays are rewritten by skinning and are therefore always stored as three floats per
// vertex, whatever type the source had.
constexpr uint32_t kVectorKinds = NNE_VTXTYPE_POSITION | NNE_VTXTYPE_NORMAL | NNE_VTXTYPE_TANGENT | NNE_VTXTYPE_BINORMAL;
constexpr uint32_t kFrameKinds = NNE_VTXTYPE_NORMAL | NNE_VTXTYPE_TANGENT | NNE_VTXTYPE_BINORMAL;

// Stands in for matrices a list does not have; an influence that selects it adds nothing to the
// vertex.
const NNS_MTX44 kZeroMatrix = {};

bool _nnVectorKind(uint32_t kind)
{
    // The second test accepts a single bit only: for 0x8 the AND with 0x7 is 0, while a combined
    // value such as 0x9 leaves 0x8 and is refused.
    return (kind & kVectorKinds) != 0 && (kind & (kind - 1)) == 0;
}

bool _nnKeptKind(uint32_t kind)
{
    return (kind & kKeptKinds) != 0 && (kind & (kind - 1)) == 0;
}

int32_t* _nnNodeMap(const NNS_PLIABLEOBJ* pliable)
{
    // The map has no pointer of its own. It is found directly behind the entry table, so the
    // entries and the map must stay adjacent and in this order in _nnInitPliable.
    return reinterpret_cast<int32_t*>(pliable->vtxlists + pliable->object->vtxlist_count);
}

bool _nnPliableSource(const NNS_VTXLISTPTR* entry)
{
    // An object list that fails these tests gets no pliable list. Its entry stays zeroed, which
    // the calculation and drawing loops recognise and skip.
    if (!(entry->type & 0xFFFF) || !(entry->type & NNE_VTXLISTTYPE_GL) || entry->vtxlist == nullptr)
        return false;
    const NNS_VTXLIST_GL_DESC* list = static_cast<const NNS_VTXLIST_GL_DESC*>(entry->vtxlist);
    return (list->type & (NNE_VTXTYPE_WEIGHT | NNE_VTXTYPE_MTXIDX)) != 0;
}

// The pliable list of one weighted object list: header, descriptors and data.
void _nnBuildPliableList(NNS_BLOCK_CURSOR* cur, NNS_VTXLISTPTR* entry, const NNS_VTXLISTPTR* src_entry,
                         uint32_t flags)
{
    const NNS_VTXLIST_GL_DESC* s = static_cast<const NNS_VTXLIST_GL_DESC*>(src_entry->vtxlist);
    const bool frame = (s->type & NNE_VTXTYPE_NO_NORMAL) != 0;
    uint32_t present = 0;
    int kept = 0;
    for (int i = 0; i < s->array_count; ++i) {
        if (_nnKeptKind(s->arrays[i].type)) {
            present |= s->arrays[i].type;
            ++kept;
        }
    }
    // Only directions the source lacks are appended. A frame list that already stores a normal
    // (0x8) gets 0xC0, tangent and binormal, so no kind appears twice.
    const uint32_t appended = frame ? (kFrameKinds & ~present) : 0;
    const int arrays = kept + __builtin_popcount(appended);

    // On the size pass the cursor has no destination and these pointers are null, so every size
    // below has to be worked out without reading through them.
    NNS_VTXLIST_GL_DESC* d = static_cast<NNS_VTXLIST_GL_DESC*>(cur->put(nullptr, sizeof(NNS_VTXLIST_GL_DESC)));
    NNS_VTXARRAY_GL_DESC* a =
        static_cast<NNS_VTXARRAY_GL_DESC*>(cur->put(nullptr, static_cast<size_t>(arrays) * sizeof(*a)));
    const bool buffer = (flags & NNE_PLIABLE_BUFFER_OBJECT) != 0;
    // Taken before the data is reserved, since its size is known only after the descriptors have
    // been walked; nothing else may be put on the cursor in between.
    uint8_t* data = buffer ? nullptr : static_cast<uint8_t*>(cur->here());

    // Descriptors with offsets from the data start; sizes of each array.
    size_t offset = 0;
    int k = 0;
    const int count = s->vertex_count > 0 ? s->vertex_count : 0;
    auto add = [&](const NNS_VTXARRAY_GL_DESC& desc) {
        // The pointer holds an offset for now. A buffer object list keeps it that way, as GL
        // expects; a list in client memory has it turned into an address further down.
        if (a != nullptr) {
            a[k] = desc;
            a[k].pointer = reinterpret_cast<void*>(offset);
        }
        // With 5 vertices a vector array takes 60 bytes whatever the source format, so the next
        // array starts at 60. Rounding up to 4 keeps the float arrays aligned after, say,
        // byte-sized data.
        const size_t n = _nnVectorKind(desc.type) ? static_cast<size_t>(count) * 12 : _nnArrayBytes(s, &desc);
        offset += _nnRound4(n);
        ++k;
    };
    // The copy loop at the end walks the source in this same order with the same filter; the two
    // must agree, or k would point at the wrong descriptor.
    for (int i = 0; i < s->array_count; ++i) {
        const NNS_VTXARRAY_GL_DESC& src = s->arrays[i];
        if (!_nnKeptKind(src.type))
            continue;
        if (_nnVectorKind(src.type))
            add({src.type, 3, GL_FLOAT, 12, nullptr});
        else
            add(src);
    }
    // Appended arrays come after the kept ones, so the positions of the copied arrays do not
    // shift.
    for (uint32_t kind : {NNE_VTXTYPE_NORMAL, NNE_VTXTYPE_TANGENT, NNE_VTXTYPE_BINORMAL}) {
        if (appended & kind)
            add({kind, 3, GL_FLOAT, 12, nullptr});
    }
    const size_t total = offset;
    // Data in a buffer object takes no room in the block, which is why the flags change the
    // measured size.
    if (!buffer)
        cur->put(nullptr, total);
    // The size pass ends here, before any GL object is created.
    if (d == nullptr)
        return;

    *d = {};
    // For a source type of 0x40000107 the kept bits are 0x101 and the frame adds 0xC8, giving
    // 0x1C9; the weight, index and flag bits are gone.
    d->type = (s->type & kKeptKinds) | (frame ? kFrameKinds : 0);
    d->vertex_count = s->vertex_count;
    d->array_count = arrays;
    d->arrays = arrays != 0 ? a : nullptr;
    d->data_size = static_cast<int32_t>(total);
    entry->type = NNE_VTXLISTTYPE_GL;
    entry->vtxlist = d;

    uint8_t* out = data;
    if (buffer) {
        GLuint name = 0;
        glGenBuffers(1, &name);
        d->buffer_name = name;
        entry->type |= NNE_VTXLISTTYPE_BUFFER_OBJECT;
        glBindBuffer(GL_ARRAY_BUFFER, name);
        // Storage is reserved without contents and filled through the mapping.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(total), nullptr, GL_STATIC_DRAW);
        out = total != 0 ? static_cast<uint8_t*>(glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY)) : nullptr;
        // The buffer stays mapped while unbound. That frees the binding for reading a source list
        // that may itself sit in a buffer object.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        d->data = total != 0 ? data : nullptr;
        for (int i = 0; i < arrays; ++i)
            a[i].pointer = data + reinterpret_cast<uintptr_t>(a[i].pointer);
    }
    // Null when there are no bytes to fill or the mapping gave no address; leaving here also skips
    // the unmap, which needs a mapped buffer.
    if (out == nullptr)
        return;
    // Vector arrays start zeroed; the others are copied once from the object.
    std::memset(out, 0, total);
    uint8_t* src_base = nullptr;
    const bool readable = _nnMapVertexListGL(src_entry, GL_READ_ONLY, &src_base);
    k = 0;
    for (int i = 0; i < s->array_count && readable; ++i) {
        const NNS_VTXARRAY_GL_DESC& src = s->arrays[i];
        if (!_nnKeptKind(src.type))
            continue;
        if (!_nnVectorKind(src.type)) {
            // Recovers the offset from the data start in both cases: a buffer list still stores
            // it, a client list stores an address from which the start is subtracted.
            const uintptr_t at = buffer ? reinterpret_cast<uintptr_t>(a[k].pointer)
                                        : static_cast<uintptr_t>(static_cast<uint8_t*>(a[k].pointer) - data);
            // The descriptor was taken over whole, with the source's type and stride, so the bytes
            // can be copied without conversion.
            std::memcpy(out + at, _nnOffsetPointer(src_base, src.pointer), _nnArrayBytes(s, &src));
        }
        // Counts vector arrays too, although they are not copied, to stay in step with the
        // descriptors.
        ++k;
    }
    if (readable)
        _nnUnmapVertexListGL(src_entry, src_base);
    if (buffer) {
        // glUnmapBuffer works on the bound buffer, so the list's own buffer has to be bound again
        // first.
        glBindBuffer(GL_ARRAY_BUFFER, d->buffer_name);
        glUnmapBuffer(GL_ARRAY_BUFFER);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

size_t _nnInitPliable(void* destination, NNS_OBJECT* object, uint32_t flags)
{
    // One walk serves both measuring and building. With a null destination the cursor only
    // advances and the final position is the size needed; keeping a single path means the two
    // results cannot drift apart.
    NNS_BLOCK_CURSOR cur = {static_cast<uint8_t*>(destination), 0};
    const int lists = object->vtxlists != nullptr && object->vtxlist_count > 0 ? object->vtxlist_count : 0;
    NNS_PLIABLEOBJ* p = static_cast<NNS_PLIABLEOBJ*>(cur.put(nullptr, sizeof(NNS_PLIABLEOBJ)));
    NNS_VTXLISTPTR* entries = static_cast<NNS_VTXLISTPTR*>(cur.put(nullptr, static_cast<size_t>(lists) * 8));
    int32_t* node_map = static_cast<int32_t*>(cur.put(nullptr, static_cast<size_t>(lists) * 4));
    // A zeroed entry means "no pliable list here", and the later loops rely on that for the lists
    // _nnBuildPliableList is not called for.
    if (cur.writing()) {
        std::memset(entries, 0, static_cast<size_t>(lists) * 8);
        std::memset(node_map, 0, static_cast<size_t>(lists) * 4);
        // From version 3 the map is fixed here: list index to node index, with -1 for a list no
        // meshset uses. If several meshsets share a list, the last one decides. Older objects keep
        // zeros, and the map is refilled at each calculation.
        if (object->version >= 3) {
            for (int i = 0; i < lists; ++i)
                node_map[i] = -1;
            for (int s = 0; object->subobjs != nullptr && s < object->subobj_count; ++s) {
                const NNS_SUBOBJ& sub = object->subobjs[s];
                for (int m = 0; m < sub.meshset_count; ++m) {
                    const NNS_MESHSET& ms = sub.meshsets[m];
                    if (ms.vtxlist_index >= 0 && ms.vtxlist_index < lists)
                        node_map[ms.vtxlist_index] = ms.node_index;
                }
            }
        }
    }
    for (int i = 0; i < lists; ++i) {
        if (_nnPliableSource(&object->vtxlists[i]))
            _nnBuildPliableList(&cur, entries != nullptr ? &entries[i] : nullptr, &object->vtxlists[i], flags);
    }
    if (p != nullptr) {
        p->flags = flags;
        // The object is referenced, not copied: its vertex lists are read at every calculation and
        // its meshsets at every draw, so it must outlive the pliable object.
        p->object = object;
        p->size = static_cast<int32_t>(cur.pos);
        p->vtxlists = entries;
    }
    return cur.pos;
}

// Weights of vertex v: bytes / 255, the last one 1 less the others.
inline void _nnWeightsOf(const NNS_PLIABLE_WORK* w, int n, int v, float* wt)
{
    // A single influence needs no stored weight, and the weight pointer may be null in this case.
    if (n == 1) {
        wt[0] = 1.0f;
        return;
    }
    // Only n - 1 bytes are stored per vertex, packed without gaps: for n = 3, vertex 4 starts at
    // byte 8.
    const uint8_t* b = w->weight + static_cast<size_t>(v) * (n - 1);
    float sum = 0.0f;
    for (int k = 0; k < n - 1; ++k) {
        wt[k] = b[k] * (1.0f / 255.0f);
        sum += wt[k];
    }
    // Keeps the sum at 1, so the translations blend correctly. Bytes 128 and 64 give about 0.502
    // and 0.251, leaving 0.247 for the last influence.
    wt[n - 1] = 1.0f - sum;
}

template <int N>
inline void _nnWeights(const NNS_PLIABLE_WORK* w, int v, float* wt)
{
    _nnWeightsOf(w, N, v, wt);
}

inline void _nnAddPoint(float* acc, const NNS_MTX44* m, const float* p, float w)
{
    // The matrix is column-major with the translation in elements 12 to 14. The result is added to
    // acc, so the caller has to zero it before the first influence.
    const float* a = m->m;
    acc[0] += w * (a[0] * p[0] + a[4] * p[1] + a[8] * p[2] + a[12]);
    acc[1] += w * (a[1] * p[0] + a[5] * p[1] + a[9] * p[2] + a[13]);
    acc[2] += w * (a[2] * p[0] + a[6] * p[1] + a[10] * p[2] + a[14]);
}

inline void _nnAddVector(float* acc, const NNS_MTX44* m, const float* p, float w)
{
    // The same sum without elements 12 to 14, because a direction must not move with the
    // translation.
    const float* a = m->m;
    acc[0] += w * (a[0] * p[0] + a[4] * p[1] + a[8] * p[2]);
    acc[1] += w * (a[1] * p[0] + a[5] * p[1] + a[9] * p[2]);
    acc[2] += w * (a[2] * p[0] + a[6] * p[1] + a[10] * p[2]);
}

inline void _nnAddColumn(float* acc, const NNS_MTX44* m, int column, float w)
{
    // A column is the image of a unit axis: column 2 equals the matrix applied to (0, 0, 1),
    // without the multiplications.
    const float* a = m->m + column * 4;
    acc[0] += w * a[0];
    acc[1] += w * a[1];
    acc[2] += w * a[2];
}

// Float sources, N influences: position and the chosen directions. The
// influences' matrices are blended first and applied once, which gives the
// same sums in another order at half the multiplications.
template <int N, bool NRM, bool TAN, bool BIN>
void _nnSkinFloat(const NNS_PLIABLE_WORK* w)
{
    // Sources are read as packed triples of floats, three per vertex, and no stride is consulted.
    // The callers check the types first, but only for the directions they ask for.
    const float* pos = reinterpret_cast<const float*>(w->position);
    const float* nrm = reinterpret_cast<const float*>(w->normal);
    const float* tan = reinterpret_cast<const float*>(w->tangent);
    const float* bin = reinterpret_cast<const float*>(w->binormal);
    constexpr bool kDirections = NRM || TAN || BIN;
    for (int v = 0; v < w->vertex_count; ++v) {
        float wt[N];
        _nnWeights<N>(w, v, wt);
        // Each vertex has N index bytes, one more than its stored weight bytes when N is above 1.
        const uint8_t* idx = w->mtxidx + static_cast<size_t>(v) * N;
        float m[12], n[12];
        {
            const float* a = w->matrix[idx[0]]->m;
            const float* b = w->normal_matrix[idx[0]]->m;
            for (int e = 0; e < 12; ++e) {
                // Packs the 4x4 matrix into 12 values by leaving out the bottom row, elements 3,
                // 7, 11 and 15: e = 4 reads a[5] and e = 11 reads a[14].
                m[e] = wt[0] * a[e < 3 ? e : e < 6 ? e + 1 : e < 9 ? e + 2 : e + 3];
                if (kDirections)
                    n[e] = wt[0] * b[e < 3 ? e : e < 6 ? e + 1 : e < 9 ? e + 2 : e + 3];
            }
        }
        for (int k = 1; k < N; ++k) {
            const float* a = w->matrix[idx[k]]->m;
            const float* b = w->normal_matrix[idx[k]]->m;
            for (int e = 0; e < 12; ++e) {
                m[e] += wt[k] * a[e < 3 ? e : e < 6 ? e + 1 : e < 9 ? e + 2 : e + 3];
                if (kDirections)
                    n[e] += wt[k] * b[e < 3 ? e : e < 6 ? e + 1 : e < 9 ? e + 2 : e + 3];
            }
        }
        const float* p = pos + 3 * v;
        float* dp = w->dst_position + 3 * v;
        for (int i = 0; i < 3; ++i)
            dp[i] = m[i] * p[0] + m[3 + i] * p[1] + m[6 + i] * p[2] + m[9 + i];
        auto direction = [&n, v](float* dst, const float* src) {
            const float* d = src + 3 * v;
            float* o = dst + 3 * v;
            // Uses the first three columns only. The result is not normalised, so its length
            // follows the blended matrices.
            for (int i = 0; i < 3; ++i)
                o[i] = n[i] * d[0] + n[3 + i] * d[1] + n[6 + i] * d[2];
        };
        if (NRM)
            direction(w->dst_normal, nrm);
        if (TAN)
            direction(w->dst_tangent, tan);
        if (BIN)
            direction(w->dst_binormal, bin);
    }
}

// The specialised loop for 1 to 4 influences; false for any other count.
template <bool NRM, bool TAN, bool BIN>
bool _nnSkinFloatBy(const NNS_PLIABLE_WORK* w)
{
    switch (w->influences) {
    case 1:
        _nnSkinFloat<1, NRM, TAN, BIN>(w);
        return true;
    case 2:
        _nnSkinFloat<2, NRM, TAN, BIN>(w);
        return true;
    case 3:
        _nnSkinFloat<3, NRM, TAN, BIN>(w);
        return true;
    case 4:
        _nnSkinFloat<4, NRM, TAN, BIN>(w);
        return true;
    default:
        return false;
    }
}

// Float positions, N influences: the constant frame carried through.
template <int N>
void _nnSkinFloatFrame(const NNS_PLIABLE_WORK* w)
{
    const float* pos = reinterpret_cast<const float*>(w->position);
    for (int v = 0; v < w->vertex_count; ++v) {
        float wt[N];
        _nnWeights<N>(w, v, wt);
        const uint8_t* idx = w->mtxidx + static_cast<size_t>(v) * N;
        float p[3] = {0, 0, 0}, n[3] = {0, 0, 0}, t[3] = {0, 0, 0}, b[3] = {0, 0, 0};
        for (int k = 0; k < N; ++k) {
            _nnAddPoint(p, w->matrix[idx[k]], pos + 3 * v, wt[k]);
            // The constant normal, tangent and binormal are the z, x and y axes, hence columns 2,
            // 0 and 1. No source directions are read.
            _nnAddColumn(n, w->normal_matrix[idx[k]], 2, wt[k]);
            _nnAddColumn(t, w->normal_matrix[idx[k]], 0, wt[k]);
            _nnAddColumn(b, w->normal_matrix[idx[k]], 1, wt[k]);
        }
        std::memcpy(w->dst_position + 3 * v, p, 12);
        if (w->dst_normal != nullptr)
            std::memcpy(w->dst_normal + 3 * v, n, 12);
        if (w->dst_tangent != nullptr)
            std::memcpy(w->dst_tangent + 3 * v, t, 12);
        if (w->dst_binormal != nullptr)
            std::memcpy(w->dst_binormal + 3 * v, b, 12);
    }
}

// Any types, any number of influences: missing source directions are the
// constant frame, and only existing destinations are written.
void _nnSkinGeneric(const NNS_PLIABLE_WORK* w)
{
    static const float kN[3] = {0, 0, 1}, kT[3] = {1, 0, 0}, kB[3] = {0, 1, 0};
    const int n_inf = w->influences;
    for (int v = 0; v < w->vertex_count; ++v) {
        // Sized for the largest influence count _nnSkinList lets through; a caller filling the
        // work record itself must keep to the same limit.
        float wt[NNCPUBLEND_MATRIX_MAX];
        _nnWeightsOf(w, n_inf, v, wt);
        float sp[3] = {0, 0, 0}, sn[3], st[3], sb[3];
        _nnReadVector3(sp, w->position_type, 4, w->position, v, true);
        // Falls back to the constant axis both when the array is absent and when the reader
        // reports a type it cannot handle.
        if (w->normal == nullptr || !_nnReadVector3(sn, w->normal_type, 3, w->normal, v, false))
            std::memcpy(sn, kN, 12);
        if (w->tangent == nullptr || !_nnReadVector3(st, w->tangent_type, 3, w->tangent, v, false))
            std::memcpy(st, kT, 12);
        if (w->binormal == nullptr || !_nnReadVector3(sb, w->binormal_type, 3, w->binormal, v, false))
            std::memcpy(sb, kB, 12);
        const uint8_t* idx = w->mtxidx + static_cast<size_t>(v) * n_inf;
        // Zeroed for each vertex because the helpers accumulate into them.
        float p[3] = {0, 0, 0}, n[3] = {0, 0, 0}, t[3] = {0, 0, 0}, b[3] = {0, 0, 0};
        for (int k = 0; k < n_inf; ++k) {
            _nnAddPoint(p, w->matrix[idx[k]], sp, wt[k]);
            _nnAddVector(n, w->normal_matrix[idx[k]], sn, wt[k]);
            _nnAddVector(t, w->normal_matrix[idx[k]], st, wt[k]);
            _nnAddVector(b, w->normal_matrix[idx[k]], sb, wt[k]);
        }
        std::memcpy(w->dst_position + 3 * v, p, 12);
        if (w->dst_normal != nullptr)
            std::memcpy(w->dst_normal + 3 * v, n, 12);
        if (w->dst_tangent != nullptr)
            std::memcpy(w->dst_tangent + 3 * v, t, 12);
        if (w->dst_binormal != nullptr)
            std::memcpy(w->dst_binormal + 3 * v, b, 12);
    }
}

const NNS_VTXARRAY_GL_DESC* _nnFindArray(const NNS_VTXLIST_GL_DESC* list, uint32_t kind)
{
    // Compares the whole type word, so a descriptor with several kind bits is not found; the first
    // match wins.
    for (int i = 0; i < list->array_count; ++i) {
        if (list->arrays[i].type == kind)
            return &list->arrays[i];
    }
    return nullptr;
}

enum PliableKernel { kTangentSpace, kPosNrm, kObjectSpace, kGeneral };

PliableKernel _nnChooseKernel(uint32_t src_format, const NNS_PLIABLE_WORK* w, bool src_normal)
{
    const bool frame = (src_format & NNE_VTXTYPE_NO_NORMAL) != 0;
    const bool dn = w->dst_normal != nullptr, dt = w->dst_tangent != nullptr, db = w->dst_binormal != nullptr;
    // Without a normal on both sides there is nothing to transform: a frame list uses its constant
    // axes, another list goes to the general kernel.
    if (!src_normal || !dn)
        return frame ? kObjectSpace : kGeneral;
    // A frame list never ends here after _nnBuildPliableList, since that always gives it tangent
    // and binormal arrays.
    if (!dt && !db)
        return kPosNrm;
    if (db && !dt)
        return frame ? kObjectSpace : kGeneral;
    if (frame)
        return kObjectSpace;
    // The fast tangent-space kernel needs source and destination for all three directions; if one
    // is missing, the general kernel fills in the constant axis.
    if (w->tangent != nullptr && w->binormal != nullptr && db)
        return kTangentSpace;
    return kGeneral;
}

void _nnSkinList(NNS_VTXLISTPTR* src_entry, NNS_VTXLISTPTR* dst_entry, const NNS_MTX44* palette,
                 NNS_PLIABLE_WORK* w)
{
    const NNS_VTXLIST_GL_DESC* s = static_cast<const NNS_VTXLIST_GL_DESC*>(src_entry->vtxlist);
    const NNS_VTXLIST_GL_DESC* d = static_cast<const NNS_VTXLIST_GL_DESC*>(dst_entry->vtxlist);
    const NNS_VTXARRAY_GL_DESC* pos = _nnFindArray(s, NNE_VTXTYPE_POSITION);
    const NNS_VTXARRAY_GL_DESC* idx = _nnFindArray(s, NNE_VTXTYPE_MTXIDX);
    const NNS_VTXARRAY_GL_DESC* wgt = _nnFindArray(s, NNE_VTXTYPE_WEIGHT);
    const NNS_VTXARRAY_GL_DESC* dpos = _nnFindArray(d, NNE_VTXTYPE_POSITION);
    // The index array's size is the influence count. Weights are required only from two influences
    // on, matching _nnWeightsOf.
    if (pos == nullptr || idx == nullptr || dpos == nullptr || idx->size < 1 || idx->size > NNCPUBLEND_MATRIX_MAX ||
        (idx->size > 1 && wgt == nullptr))
        return;
    if (pos->data_type != GL_FLOAT && !(pos->data_type == GL_SHORT && pos->size >= 4))
        return;
    uint8_t *sbase = nullptr, *dbase = nullptr;
    if (!_nnMapVertexListGL(src_entry, GL_READ_ONLY, &sbase))
        return;
    // If the destination cannot be mapped, the source mapping has to be released before leaving.
    if (!_nnMapVertexListGL(dst_entry, GL_READ_WRITE, &dbase)) {
        _nnUnmapVertexListGL(src_entry, sbase);
        return;
    }
    auto src = [sbase](const NNS_VTXARRAY_GL_DESC* a) {
        return a != nullptr ? _nnOffsetPointer(sbase, a->pointer) : nullptr;
    };
    auto dst = [dbase, d](uint32_t kind) {
        const NNS_VTXARRAY_GL_DESC* a = _nnFindArray(d, kind);
        return a != nullptr ? reinterpret_cast<float*>(const_cast<uint8_t*>(_nnOffsetPointer(dbase, a->pointer)))
                            : nullptr;
    };
    const NNS_VTXARRAY_GL_DESC* nrm = _nnFindArray(s, NNE_VTXTYPE_NORMAL);
    const NNS_VTXARRAY_GL_DESC* tan = _nnFindArray(s, NNE_VTXTYPE_TANGENT);
    const NNS_VTXARRAY_GL_DESC* bin = _nnFindArray(s, NNE_VTXTYPE_BINORMAL);
    // The smaller count bounds both the reads and the writes.
    w->vertex_count = s->vertex_count < d->vertex_count ? s->vertex_count : d->vertex_count;
    w->influences = idx->size;
    // The work record is reused from list to list, so absent arrays are written as null and type 0
    // too; otherwise pointers into a previous, unmapped list would remain.
    w->mtxidx = src(idx);
    w->weight = src(wgt);
    w->position = src(pos);
    w->position_type = pos->data_type;
    w->normal = src(nrm);
    w->normal_type = nrm != nullptr ? nrm->data_type : 0;
    w->tangent = src(tan);
    w->tangent_type = tan != nullptr ? tan->data_type : 0;
    w->binormal = src(bin);
    w->binormal_type = bin != nullptr ? bin->data_type : 0;
    w->dst_position = dst(NNE_VTXTYPE_POSITION);
    w->dst_normal = dst(NNE_VTXTYPE_NORMAL);
    w->dst_tangent = dst(NNE_VTXTYPE_TANGENT);
    w->dst_binormal = dst(NNE_VTXTYPE_BINORMAL);

    // Matrix index bytes past the list's entries (at most 16) select a zero matrix.
    NNS_MTX44 normal[NNCPUBLEND_MATRIX_MAX];
    const int count = s->matrices == nullptr ? 0
                      : s->matrix_count < NNCPUBLEND_MATRIX_MAX ? s->matrix_count
                                                                : NNCPUBLEND_MATRIX_MAX;
    const bool negate = (s->type & (NNE_VTXTYPE_TANGENT_NEGATIVE | NNE_VTXTYPE_NO_NORMAL)) ==
                        (NNE_VTXTYPE_TANGENT_NEGATIVE | NNE_VTXTYPE_NO_NORMAL);
    // An index byte can be 0 to 255, so filling all slots spares the kernels a range check and
    // drops pointers left by the previous list.
    for (int j = 0; j < 256; ++j) {
        w->matrix[j] = &kZeroMatrix;
        w->normal_matrix[j] = &kZeroMatrix;
    }
    for (int j = 0; j < count; ++j) {
        w->matrix[j] = &palette[s->matrices[j]];
        // Cleared first so that elements the 3x3 inversion does not set are zero. The inverse
        // transpose keeps normals perpendicular to the surface under uneven scaling.
        normal[j] = kZeroMatrix;
        nnInvertTransposeMatrix33(&normal[j], w->matrix[j]);
        if (negate) {
            for (int e = 0; e < 3; ++e)
                normal[j].m[e] = -normal[j].m[e];
        }
        w->normal_matrix[j] = &normal[j];
    }
    switch (_nnChooseKernel(s->type, w, nrm != nullptr)) {
    case kTangentSpace:
        nnCalcPliableTangentSpaceNormal(w);
        break;
    case kPosNrm:
        nnCalcPliablePosNrm(w);
        break;
    case kObjectSpace:
        nnCalcPliableObjectSpaceNormal(w);
        break;
    case kGeneral:
        nnCalcPliableVerticesGeneral(w);
        break;
    }
    _nnUnmapVertexListGL(src_entry, sbase);
    _nnUnmapVertexListGL(dst_entry, dbase);
}

bool _nnHidden(const uint32_t* status, int node)
{
    // Bit 0 hides a node. With no status list, or with a negative node index, the result is
    // "visible".
    return status != nullptr && node >= 0 && (status[node] & 0x1);
}

void _nnBeginPliableDraw(NNS_OBJECT* object, uint32_t* status, uint32_t mask, uint64_t df)
{
    NNS_DRAWCALLBACK_VAL& st = nngDrawCallbackVal;
    st.object = object;
    st.matrix_palette = nullptr;
    st.node_status = status;
    st.subobj_type = mask;
    st.drawflag = df;
    // No list has index -1, so nothing appears to carry over from an object drawn earlier.
    st.prev_material_index = -1;
    st.prev_vtxlist_index = -1;
    glShadeModel(GL_SMOOTH);
    glPolygonMode(GL_FRONT_AND_BACK, ((df >> NND_DRAWOBJ_SHIFT_DEBUG_COLOR) & 7) == 1 ? GL_LINE : GL_FILL);
}

void _nnFillPliableState(const NNS_PLIABLEOBJ* pliable, int s, int m, const NNS_MESHSET* ms)
{
    NNS_DRAWCALLBACK_VAL& st = nngDrawCallbackVal;
    NNS_OBJECT* object = pliable->object;
    st.subobj_index = s;
    st.meshset_index = m;
    st.node_index = ms->node_index;
    st.material_index = ms->material_index;
    st.material = &object->materials[ms->material_index];
    st.vtxlist_index = ms->vtxlist_index;
    // Material and indices come from the object, but the vertex list is the skinned one, so later
    // steps see the deformed vertices.
    st.vtxlist = &pliable->vtxlists[ms->vtxlist_index];
    st.reset = 0;
    // Cleared for each meshset; the draw loops run another pass over the same meshset for as long
    // as this is set after a pass.
    st.repeat = 0;
}

bool _nnPliableSubobjDrawn(uint32_t type, uint32_t mask)
{
    // The skinned bit is read from the type alone, so a mask of 0x7 still draws type 0x201. This
    // differs from nnIsSubObjectDrawn, where the draw bits must be in the mask as well.
    return (type & mask & NNE_SUBOBJTYPE_KIND_MASK) != 0 && (type & NNE_SUBOBJTYPE_SKINNED) != 0;
}

// Draws one meshset from a pliable list already set up (or its normals).
void _nnDrawPliableMeshset(const NNS_PLIABLEOBJ* pliable, const NNS_MESHSET* ms, uint64_t df)
{
    const NNS_VTXLISTPTR* vtx = &pliable->vtxlists[ms->vtxlist_index];
    const NNS_PRIMLISTPTR* prim = &pliable->object->primlists[ms->primlist_index];
    if (df & NNE_DRAWOBJ_FLAG_NORMAL_DISPLAY_MASK)
        nnDrawObjectNormal(vtx, prim, nullptr, df);
    else
        nnDrawObjectPrimitiveList(prim, df);
}

}  // namespace

void nnCalcPliableTangentSpaceNormal(const NNS_PLIABLE_WORK* w)
{
    const bool floats = w->position_type == GL_FLOAT && w->normal_type == GL_FLOAT && w->tangent_type == GL_FLOAT &&
                        w->binormal_type == GL_FLOAT && w->dst_normal && w->dst_tangent && w->dst_binormal;
    // The float loop runs only if the types fit, and it reports false above 4 influences; either
    // way the generic loop then does the whole list.
    if (!floats || !_nnSkinFloatBy<true, true, true>(w))
        _nnSkinGeneric(w);
}

void nnCalcPliablePosNrm(const NNS_PLIABLE_WORK* w)
{
    const bool floats = w->position_type == GL_FLOAT && w->normal_type == GL_FLOAT && w->dst_normal != nullptr;
    if (floats && _nnSkinFloatBy<true, false, false>(w))
        return;
    // The generic loop writes any destination that is set, so the other two are cleared in a copy
    // and the caller's record stays untouched.
    NNS_PLIABLE_WORK copy = *w;
    copy.dst_tangent = nullptr;
    copy.dst_binormal = nullptr;
    _nnSkinGeneric(&copy);
}

void nnCalcPliableObjectSpaceNormal(const NNS_PLIABLE_WORK* w)
{
    // Positions that are not floats are turned into count 0, which leads to the default case along
    // with counts above 4.
    switch (w->position_type == GL_FLOAT ? w->influences : 0) {
    case 1:
        _nnSkinFloatFrame<1>(w);
        break;
    case 2:
        _nnSkinFloatFrame<2>(w);
        break;
    case 3:
        _nnSkinFloatFrame<3>(w);
        break;
    case 4:
        _nnSkinFloatFrame<4>(w);
        break;
    default: {
        NNS_PLIABLE_WORK copy = *w;
        // Without source directions the generic loop uses its constant axes, the same result the
        // frame kernels give.
        copy.normal = copy.tangent = copy.binormal = nullptr;
        _nnSkinGeneric(&copy);
        break;
    }
    }
}

void nnCalcPliableVerticesGeneral(const NNS_PLIABLE_WORK* w)
{
    _nnSkinGeneric(w);
}

size_t nnCalcPliableObjectBufferSize(const NNS_OBJECT* object, uint32_t flags)
{
    // The cast is harmless because nothing is written with a null destination. The flags must be
    // the same ones later passed to nnInitPliableObject, or the size will not match.
    return _nnInitPliable(nullptr, const_cast<NNS_OBJECT*>(object), flags);
}

size_t nnInitPliableObject(void* destination, NNS_OBJECT* object, uint32_t flags)
{
    return _nnInitPliable(destination, object, flags);
}

void nnCalcPliableObject(NNS_PLIABLEOBJ* pliable, const NNS_MTX44* palette, const void*)
{
    // A null status list turns off the visibility test, so lists used only by hidden nodes are
    // skinned too.
    nnCalcPliableObjectNodeStatusList(pliable, palette, nullptr);
}

void nnCalcPliableObjectNodeStatusList(NNS_PLIABLEOBJ* pliable, const NNS_MTX44* palette,
                                       const uint32_t* node_status)
{
    NNS_OBJECT* object = pliable->object;
    const int lists = object->vtxlists != nullptr && object->vtxlist_count > 0 ? object->vtxlist_count : 0;
    int32_t* node_map = _nnNodeMap(pliable);
    const bool versioned = object->version >= 3;
    // For older objects the map holds flags, not nodes: it is rebuilt on each call, and a list
    // gets 1 as soon as one visible meshset uses it.
    if (node_status != nullptr && !versioned) {
        std::memset(node_map, 0, static_cast<size_t>(lists) * 4);
        for (int s = 0; object->subobjs != nullptr && s < object->subobj_count; ++s) {
            const NNS_SUBOBJ& sub = object->subobjs[s];
            for (int m = 0; m < sub.meshset_count; ++m) {
                const NNS_MESHSET& ms = sub.meshsets[m];
                if (!_nnHidden(node_status, ms.node_index) && ms.vtxlist_index >= 0 && ms.vtxlist_index < lists)
                    node_map[ms.vtxlist_index] = 1;
            }
        }
    }
    NNS_PLIABLE_WORK work;
    for (int i = 0; i < lists; ++i) {
        if (node_status != nullptr) {
            // Skips work nobody will see: from version 3 a list with no user or a hidden node,
            // below it a list left unflagged. Its vertices keep the values of the last
            // calculation.
            if (versioned ? (node_map[i] < 0 || _nnHidden(node_status, node_map[i])) : node_map[i] == 0)
                continue;
        }
        NNS_VTXLISTPTR* src = &object->vtxlists[i];
        NNS_VTXLISTPTR* dst = &pliable->vtxlists[i];
        if (!(src->type & 0xFFFF) || src->vtxlist == nullptr || dst->vtxlist == nullptr)
            continue;
        _nnSkinList(src, dst, palette, &work);
    }
}

void nnDrawPliableObject(NNS_PLIABLEOBJ* pliable, const NNS_MTX44* modelview, uint32_t* node_status, uint32_t mask,
                         uint64_t drawflag)
{
    NNS_OBJECT* object = pliable->object;
    if ((drawflag & NNE_DRAWOBJ_FLAG_DRAW_NOTHING) || object->subobj_count <= 0 || object->subobjs == nullptr)
        return;
    _nnBeginPliableDraw(object, node_status, mask, drawflag);
    // This value stands for all three kinds. The draw state set just before keeps the mask as it
    // was passed in.
    if (mask == 0x80000000u)
        mask = NNE_SUBOBJTYPE_KIND_MASK;
    glMatrixMode(GL_MODELVIEW);
    if (modelview != nullptr)
        glLoadMatrixf(modelview->m);
    else
        glLoadIdentity();
    // Index of the vertex list whose arrays are set and locked, or -1 for none.
    int current = -1;
    NNS_DRAWCALLBACK_VAL& st = nngDrawCallbackVal;
    for (int s = 0; s < object->subobj_count; ++s) {
        const NNS_SUBOBJ* sub = &object->subobjs[s];
        if (!_nnPliableSubobjDrawn(sub->type, mask))
            continue;
        for (int m = 0; m < sub->meshset_count; ++m) {
            const NNS_MESHSET* ms = &sub->meshsets[m];
            if (_nnHidden(node_status, ms->node_index))
                continue;
            _nnFillPliableState(pliable, s, m, ms);
            do {
                if (!nnPutMaterial(&st))
                    continue;
                st.prev_material_index = st.material_index;
                st.prev_vtxlist_index = st.vtxlist_index;
                const NNS_VTXLISTPTR* vtx = &pliable->vtxlists[ms->vtxlist_index];
                if (!(vtx->type & NNE_VTXLISTTYPE_GL))
                    continue;
                // Consecutive meshsets on the same list share one setup. Normal display sets no
                // arrays here and so never locks any.
                if (!(drawflag & NNE_DRAWOBJ_FLAG_NORMAL_DISPLAY_MASK) && ms->vtxlist_index != current) {
                    // The old arrays must be unlocked before new ones are specified and locked.
                    if (current >= 0)
                        glUnlockArraysEXT();
                    nnDrawObjectVertexListInitialPose(vtx, drawflag);
                    glLockArraysEXT(0, static_cast<const NNS_VTXLIST_GL_DESC*>(vtx->vtxlist)->vertex_count);
                    current = ms->vtxlist_index;
                }
                _nnDrawPliableMeshset(pliable, ms, drawflag);
            } while (st.repeat != 0);
        }
    }
    // Releases the lock of the last list drawn, so it does not reach into later drawing.
    if (current >= 0)
        glUnlockArraysEXT();
}

void nnDrawMultiPliableObject(NNS_PLIABLEOBJ** pliables, const NNS_MTX44* const* modelviews,
                              uint32_t* const* node_status, uint32_t mask, uint64_t drawflag, int count)
{
    if (pliables == nullptr || count <= 0 || pliables[0] == nullptr)
        return;
    // The first object's subobjects and meshsets drive the loop for all instances, so the others
    // must have vertex and primitive lists at the same indices.
    NNS_OBJECT* object = pliables[0]->object;
    if ((drawflag & NNE_DRAWOBJ_FLAG_DRAW_NOTHING) || object->subobj_count <= 0 || object->subobjs == nullptr)
        return;
    _nnBeginPliableDraw(object, node_status != nullptr ? node_status[0] : nullptr, mask, drawflag);
    if (mask == 0x80000000u)
        mask = NNE_SUBOBJTYPE_KIND_MASK;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    NNS_DRAWCALLBACK_VAL& st = nngDrawCallbackVal;
    for (int s = 0; s < object->subobj_count; ++s) {
        const NNS_SUBOBJ* sub = &object->subobjs[s];
        if (!_nnPliableSubobjDrawn(sub->type, mask))
            continue;
        for (int m = 0; m < sub->meshset_count; ++m) {
            const NNS_MESHSET* ms = &sub->meshsets[m];
            _nnFillPliableState(pliables[0], s, m, ms);
            do {
                if (!nnPutMaterial(&st))
                    continue;
                st.prev_material_index = st.material_index;
                st.prev_vtxlist_index = st.vtxlist_index;
                // The material is set once per meshset and then shared by the instances, which
                // saves state changes compared with drawing them one after another.
                for (int k = 0; k < count; ++k) {
                    const NNS_PLIABLEOBJ* p = pliables[k];
                    // Visibility is judged per instance: a node hidden in one still draws in the
                    // others. Null instances are passed over.
                    if (p == nullptr || _nnHidden(node_status != nullptr ? node_status[k] : nullptr, ms->node_index))
                        continue;
                    const NNS_VTXLISTPTR* vtx = &p->vtxlists[ms->vtxlist_index];
                    if (!(vtx->type & NNE_VTXLISTTYPE_GL))
                        continue;
                    // A null entry loads nothing, so the instance is drawn with the matrix already
                    // in place.
                    if (modelviews != nullptr && modelviews[k] != nullptr)
                        glLoadMatrixf(modelviews[k]->m);
                    // Each instance has its own skinned vertices, so the arrays are set up for
                    // every draw, without the caching and locking of the single-object path.
                    if (!(drawflag & NNE_DRAWOBJ_FLAG_NORMAL_DISPLAY_MASK))
                        nnDrawObjectVertexListInitialPose(vtx, drawflag);
                    _nnDrawPliableMeshset(p, ms, drawflag);
                }
            } while (st.repeat != 0);
        }
    }
}

void nnExitPliableObject(NNS_PLIABLEOBJ* pliable)
{
    const int lists = pliable->object->vtxlist_count > 0 ? pliable->object->vtxlist_count : 0;
    for (int i = 0; i < lists; ++i) {
        NNS_VTXLISTPTR* e = &pliable->vtxlists[i];
        // Lists in client memory keep their data in the caller's block and own nothing to release
        // here. The block itself is not freed.
        if (!(e->type & NNE_VTXLISTTYPE_BUFFER_OBJECT) || e->vtxlist == nullptr)
            continue;
        NNS_VTXLIST_GL_DESC* list = static_cast<NNS_VTXLIST_GL_DESC*>(e->vtxlist);
        if (list->buffer_name == 0)
            continue;
        GLuint name = list->buffer_name;
        glBindBuffer(GL_ARRAY_BUFFER, name);
        glBufferData(GL_ARRAY_BUFFER, 0, nullptr, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDeleteBuffers(1, &name);
        // Makes a repeated call skip this list instead of deleting a name GL may have handed out
        // again.
        list->buffer_name = 0;
    }
}

void nnDeleteBufferPliableObjectGL(NNS_PLIABLEOBJ* pliable)
{
    nnExitPliableObject(pliable);
}
