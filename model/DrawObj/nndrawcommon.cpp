// Common-vertex and CPU-blended drawing.
#define GL_GLEXT_PROTOTYPES 1
#include "model/DrawObj/nndrawcommon.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <cstring>

#include "model/DrawObj/nndrawdivcolor.h"
#include "model/DrawObj/nndrawstate.h"
#include "model/DrawObj/nndrawobject.h"

// Matrices are column-major, so element (row r, column c) sits at m[c * 4 + r] and the translation
// is m[12] to m[14]. The bottom row is ignored and there is no divide by w, so the matrix must be
// affine. out is written while p is still being read, so the two must not overlap.
void _nnMulPoint(float* out, const NNS_MTX44* m, const float* p)
{
    const float* a = m->m;
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] * p[0] + a[4 + i] * p[1] + a[8 + i] * p[2] + a[12 + i];
}

// Same layout as _nnMulPoint but without the translation column, as directions need. The result is
// not normalized; a scaling matrix changes its length.
void _nnMulVector(float* out, const NNS_MTX44* m, const float* v)
{
    const float* a = m->m;
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] * v[0] + a[4 + i] * v[1] + a[8 + i] * v[2];
}

// Builds the cofactor matrix of the upper 3x3, which equals the inverse transpose multiplied by
// the determinant. Directions come out right but lengths carry that factor, and a negative
// determinant flips them. Just the nine 3x3 elements of dst are written. All inputs are read into
// locals first, so dst may be src.
void nnInvertTransposeMatrix33NotNormalized(NNS_MTX44* dst, const NNS_MTX44* src)
{
    const float* s = src->m;
    // a(r, c) = s[c * 4 + r]; the cofactor C(r, c) lands at dst[c * 4 + r].
    const float a00 = s[0], a10 = s[1], a20 = s[2];
    const float a01 = s[4], a11 = s[5], a21 = s[6];
    const float a02 = s[8], a12 = s[9], a22 = s[10];
    float* d = dst->m;
    d[0] = a11 * a22 - a12 * a21;
    d[4] = a12 * a20 - a10 * a22;
    d[8] = a10 * a21 - a11 * a20;
    d[1] = a02 * a21 - a01 * a22;
    d[5] = a00 * a22 - a02 * a20;
    d[9] = a01 * a20 - a00 * a21;
    d[2] = a01 * a12 - a02 * a11;
    d[6] = a02 * a10 - a00 * a12;
    d[10] = a00 * a11 - a01 * a10;
}

// Divides the cofactors by the determinant, found by expanding along the first row. For a diagonal
// of 2, 4, 5 the cofactors are 20, 10, 8 and the determinant is 40, giving 0.5, 0.25, 0.2. A
// singular matrix yields nine zeros instead of a division by zero, so normals sent through it
// collapse to zero. The fourth row and column of dst keep their old contents.
void nnInvertTransposeMatrix33(NNS_MTX44* dst, const NNS_MTX44* src)
{
    NNS_MTX44 c;
    nnInvertTransposeMatrix33NotNormalized(&c, src);
    const float* s = src->m;
    const float det = s[0] * c.m[0] + s[4] * c.m[4] + s[8] * c.m[8];
    static const int idx[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int i = 0; i < 9; ++i)
        dst->m[idx[i]] = det == 0.0f ? 0.0f : c.m[idx[i]] / det;
}

// Any nonzero debug colour mode makes the drawing code hold back the vertex colours, so that they
// do not overwrite the debug colour.
static bool _nnDebugColor(uint64_t drawflag)
{
    return (drawflag & NNE_DRAWOBJ_FLAG_DEBUG_COLOR_MASK) != 0;
}

static int _nnDebugMode(uint64_t drawflag)
{
    return static_cast<int>((drawflag >> NND_DRAWOBJ_SHIFT_DEBUG_COLOR) & 7);
}

// Bytes the processor paths read from one element of a weighted or positional channel type.
static size_t _nnCommonElementBytes(uint32_t type)
{
    // The sizes follow from the float layout: position 3, optional normal 3, then blend data.
    // 0x1003 is 3 + 3 + 4 pairs x 2 = 14 floats, or 56 bytes; 0x403 is 3 + 3 + 3 = 9 floats, or 36
    // bytes. Types 0x1001 and 0x401 are the same without the normal. A new weighted type needs its
    // size here, or its blend data reads as zero.
    switch (type) {
    case 0x1003:
        return 56;
    case 0x1001:
        return 44;
    case 0x403:
        return 36;
    case 0x401:
    case 3:
        return 24;
    default:
        return 12;
    }
}

// Gives the caller two views of one element: a zero-padded float copy in out, and the returned
// pointer to the raw bytes. out must hold NNCOMMON_ELEMENT_FLOATS floats. Null means there is
// nothing to send, because the channel has no elements, the index is past the end or the element
// size is not positive; out is then untouched.
const uint8_t* _nnReadCommonElement(const NNS_VTXCHANNEL& ch, int idx, float* out)
{
    if (ch.elements == nullptr || idx >= ch.element_count || ch.element_size <= 0)
        return nullptr;
    const uint8_t* e = static_cast<const uint8_t*>(ch.elements) + static_cast<size_t>(idx) * ch.element_size;
    const size_t want = _nnCommonElementBytes(ch.type);
    // Copies the smaller of the stored element size and the size the type wants, so a short
    // element does not pull in bytes of its neighbour. The floats it lacks stay zero from the
    // memset.
    const size_t have = static_cast<size_t>(ch.element_size) < want ? static_cast<size_t>(ch.element_size) : want;
    std::memset(out, 0, NNCOMMON_ELEMENT_FLOATS * sizeof(float));
    std::memcpy(out, e, have);
    return e;
}

// Adds one matrix's weighted share to pos and nrm, so the caller must zero both before the first
// call. A null nrm skips the normal, and n is then not read. Normals go through the palette matrix
// itself, not its inverse transpose, and are not renormalized.
static void _nnBlendPair(float* pos, float* nrm, const NNS_MTX44* palette, const float* p, const float* n,
                         uint32_t mtx, float w)
{
    float t[3];
    _nnMulPoint(t, palette + mtx, p);
    for (int i = 0; i < 3; ++i)
        pos[i] += w * t[i];
    if (nrm != nullptr) {
        _nnMulVector(t, palette + mtx, n);
        for (int i = 0; i < 3; ++i)
            nrm[i] += w * t[i];
    }
}

// Sends one corner in immediate mode. indices[c] selects the element of channel c, and k is the
// number of indices per corner. Channels without a readable element are skipped, leaving the
// current GL value of that attribute in place.
void nnPutCommonVertex(const NNS_VTXLIST_COMMON_DESC* list, int k, const uint16_t* indices,
                       const NNS_MTX44* palette, uint64_t drawflag)
{
    // Runs from the last channel down because glVertex emits the corner with whatever attributes
    // are current at that moment. With the position in channel 0, colours, normals and texture
    // coordinates are already set when it is reached; counting upwards would give each corner the
    // attributes of the one before.
    for (int c = k - 1; c >= 0; --c) {
        if (c >= 4)
            continue;
        const NNS_VTXCHANNEL& ch = list->channel[c];
        float f[NNCOMMON_ELEMENT_FLOATS];
        const uint8_t* e = _nnReadCommonElement(ch, indices[c], f);
        if (e == nullptr)
            continue;
        switch (ch.type) {
        case 1:
            glVertex3fv(f);
            break;
        case 2:
            glNormal3fv(f);
            break;
        case 3:
            glNormal3fv(f + 3);
            glVertex3fv(f);
            break;
        case 0x401:
        case 0x403: {
            const bool with_normal = ch.type == 0x403;
            const float* n = f + 3;
            const float* pairs = with_normal ? f + 6 : f + 3;
            // Without a palette the stored position and normal go out unblended, to be transformed
            // by the current modelview matrix alone.
            if (palette == nullptr) {
                if (with_normal)
                    glNormal3fv(n);
                glVertex3fv(f);
                break;
            }
            // The two matrix numbers are integers stored in float slots, so their bits are copied
            // out rather than converted. One weight serves both matrices: with w = 0.75 the first
            // contributes 0.75 and the second 0.25.
            uint32_t ma, mb;
            std::memcpy(&ma, &pairs[0], 4);
            std::memcpy(&mb, &pairs[1], 4);
            const float w = pairs[2];
            float pos[3] = {0, 0, 0}, nrm[3] = {0, 0, 0};
            _nnBlendPair(pos, with_normal ? nrm : nullptr, palette, f, n, ma, w);
            _nnBlendPair(pos, with_normal ? nrm : nullptr, palette, f, n, mb, 1.0f - w);
            if (with_normal)
                glNormal3fv(nrm);
            glVertex3fv(pos);
            break;
        }
        case 0x1001:
        case 0x1003: {
            const bool with_normal = ch.type == 0x1003;
            const float* n = f + 3;
            const float* pairs = with_normal ? f + 6 : f + 3;
            if (palette == nullptr) {
                if (with_normal)
                    glNormal3fv(n);
                glVertex3fv(f);
                break;
            }
            float pos[3] = {0, 0, 0}, nrm[3] = {0, 0, 0};
            // Four interleaved pairs of matrix number and weight. The weights are applied as
            // stored, with no renormalizing, so the data has to make them sum to 1. Unused slots
            // still read a palette entry and therefore need a valid matrix number along with
            // weight 0.
            for (int j = 0; j < 4; ++j) {
                uint32_t m;
                std::memcpy(&m, &pairs[2 * j], 4);
                _nnBlendPair(pos, with_normal ? nrm : nullptr, palette, f, n, m, pairs[2 * j + 1]);
            }
            if (with_normal)
                glNormal3fv(nrm);
            glVertex3fv(pos);
            break;
        }
        // Colours and texture coordinates are read through the raw pointer e, since for these
        // types the copy in f holds at most 12 bytes, too few for four floats.
        case 8:
            if (!_nnDebugColor(drawflag))
                glColor4fv(reinterpret_cast<const float*>(e));
            break;
        case 0x10:
            if (!_nnDebugColor(drawflag))
                glSecondaryColor3fv(reinterpret_cast<const float*>(e));
            break;
        case 0x20:
            glMultiTexCoord2fv(GL_TEXTURE0, reinterpret_cast<const float*>(e));
            break;
        case 0x40:
            glMultiTexCoord2fv(GL_TEXTURE1, reinterpret_cast<const float*>(e));
            break;
        // One element carries two coordinate pairs: floats 0 and 1 for unit 0, floats 2 and 3 for
        // unit 1.
        case 0x60:
            glMultiTexCoord2fv(GL_TEXTURE0, reinterpret_cast<const float*>(e));
            glMultiTexCoord2fv(GL_TEXTURE1, reinterpret_cast<const float*>(e) + 2);
            break;
        default:
            break;
        }
    }
}

void _nnDisableAllArrays()
{
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    glDisableVertexAttribArray(6);
    glDisableVertexAttribArray(7);
    glDisableVertexAttribArray(1);
    glDisableVertexAttribArray(5);
    for (int unit = 0; unit < 4; ++unit) {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glClientActiveTexture(GL_TEXTURE0);
}

// Visits the corners in draw order and hands put a pointer to that corner's group of index_stride
// indices. With begin_end false it issues no GL calls of its own, so the same walk can serve code
// that merely needs the indices. Unknown list types are passed over.
void _nnWalkCommonPrimitives(const NNS_PRIMLISTPTR* prim, uint64_t drawflag,
                             void (*put)(const uint16_t* indices, void* ctx), void* ctx, bool begin_end)
{
    const bool strip_colors = begin_end && _nnDebugMode(drawflag) == 3;
    const NNS_DRAWCALLBACK_VAL& st = nngDrawCallbackVal;
    switch (prim->type) {
    case NNE_PRIMLISTTYPE_STRIP_CW:
    case NNE_PRIMLISTTYPE_STRIP: {
        const NNS_PRIMLIST_STRIP* p = static_cast<const NNS_PRIMLIST_STRIP*>(prim->primlist);
        // One pointer runs on through all strips, as their indices lie back to back. With a stride
        // of 2 and strips of 4 and 3 corners, the second strip starts at index 8.
        const uint16_t* idx = p->indices;
        for (int s = 0; s < p->strip_count; ++s) {
            if (strip_colors)
                nnPutColorStrip(s, st.meshset_index, st.subobj_index);
            if (begin_end)
                glBegin(GL_TRIANGLE_STRIP);
            for (int v = 0; v < p->strip_lengths[s]; ++v, idx += p->index_stride)
                put(idx, ctx);
            if (begin_end)
                glEnd();
        }
        break;
    }
    case NNE_PRIMLISTTYPE_TRIANGLE:
    case NNE_PRIMLISTTYPE_QUAD: {
        const NNS_PRIMLIST_TRIANGLE* p = static_cast<const NNS_PRIMLIST_TRIANGLE*>(prim->primlist);
        const int corners = prim->type == NNE_PRIMLISTTYPE_TRIANGLE ? 3 : 4;
        const uint16_t* idx = p->indices;
        if (begin_end)
            glBegin(corners == 3 ? GL_TRIANGLES : GL_QUADS);
        for (int i = 0; i < p->prim_count; ++i) {
            if (strip_colors)
                nnPutColorStrip(i, st.meshset_index, st.subobj_index);
            for (int v = 0; v < corners; ++v, idx += p->index_stride)
                put(idx, ctx);
        }
        if (begin_end)
            glEnd();
        break;
    }
    case NNE_PRIMLISTTYPE_TRIQUAD: {
        const NNS_PRIMLIST_TRIQUAD* p = static_cast<const NNS_PRIMLIST_TRIQUAD*>(prim->primlist);
        const uint16_t* idx = p->triangles;
        if (begin_end)
            glBegin(GL_TRIANGLES);
        for (int i = 0; i < p->triangle_count; ++i) {
            if (strip_colors)
                nnPutColorStrip(i, st.meshset_index, st.subobj_index);
            for (int v = 0; v < 3; ++v, idx += p->index_stride)
                put(idx, ctx);
        }
        if (begin_end)
            glEnd();
        idx = p->quads;
        if (begin_end)
            glBegin(GL_QUADS);
        // The primitive number passed for debug colouring starts again at 0 for the quads, so quad
        // 0 and triangle 0 get the same arguments.
        for (int i = 0; i < p->quad_count; ++i) {
            if (strip_colors)
                nnPutColorStrip(i, st.meshset_index, st.subobj_index);
            for (int v = 0; v < 4; ++v, idx += p->index_stride)
                put(idx, ctx);
        }
        if (begin_end)
            glEnd();
        break;
    }
    default:
        break;
    }
}

// This stride doubles as the channel count per corner, which is how nnDrawObjectCommonVertex uses
// it for k. An unknown type gives 0, and nnPutCommonVertex then sends nothing.
int _nnCommonIndexStride(const NNS_PRIMLISTPTR* prim)
{
    switch (prim->type) {
    case NNE_PRIMLISTTYPE_STRIP_CW:
    case NNE_PRIMLISTTYPE_STRIP:
        return static_cast<const NNS_PRIMLIST_STRIP*>(prim->primlist)->index_stride;
    case NNE_PRIMLISTTYPE_TRIANGLE:
    case NNE_PRIMLISTTYPE_QUAD:
        return static_cast<const NNS_PRIMLIST_TRIANGLE*>(prim->primlist)->index_stride;
    case NNE_PRIMLISTTYPE_TRIQUAD:
        return static_cast<const NNS_PRIMLIST_TRIQUAD*>(prim->primlist)->index_stride;
    default:
        return 0;
    }
}

// Carries the arguments of nnPutCommonVertex through the walker's untyped ctx pointer. It lives on
// the caller's stack for the length of one walk.
struct NNS_COMMON_PUT {
    const NNS_VTXLIST_COMMON_DESC* list;
    int k;
    const NNS_MTX44* palette;
    uint64_t drawflag;
};

static void _nnPutCommonOne(const uint16_t* indices, void* ctx)
{
    const NNS_COMMON_PUT* c = static_cast<const NNS_COMMON_PUT*>(ctx);
    nnPutCommonVertex(c->list, c->k, indices, c->palette, c->drawflag);
}

void nnDrawObjectCommonVertex(const NNS_VTXLISTPTR* vtx, const NNS_PRIMLISTPTR* prim, const NNS_MTX44* palette,
                              uint64_t drawflag)
{
    _nnDisableAllArrays();
    const NNS_VTXLIST_COMMON_DESC* list = static_cast<const NNS_VTXLIST_COMMON_DESC*>(vtx->vtxlist);
    if (prim->type == NNE_PRIMLISTTYPE_STRIP_CW)
        glFrontFace(GL_CW);
    // The blended positions already include the palette transform, so the modelview matrix must be
    // identity or they would be transformed twice. The mask covers the weighted types 0x401,
    // 0x403, 0x1001 and 0x1003. The old matrix is not restored, so a later draw that depends on
    // modelview has to load its own.
    if ((list->channel[0].type & 0x3E00) && palette != nullptr) {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    NNS_COMMON_PUT ctx = {list, _nnCommonIndexStride(prim), palette, drawflag};
    _nnWalkCommonPrimitives(prim, drawflag, _nnPutCommonOne, &ctx, true);
    // Returns to counter-clockwise, which this code takes as the normal state rather than querying
    // what was set before.
    if (prim->type == NNE_PRIMLISTTYPE_STRIP_CW)
        glFrontFace(GL_CCW);
}

// Reads vector number index from a tightly packed array; no stride is taken into account. False
// means the format is not supported, and out is then unchanged.
bool _nnReadVector3(float* out, uint32_t gl_type, int components, const uint8_t* base, int index, bool position)
{
    if (position && gl_type == GL_SHORT) {
        if (components < 4)
            return false;
        int16_t s[4];
        std::memcpy(s, base + static_cast<size_t>(index) * 8, 8);
        // Short positions are homogeneous, with the fourth component as a shared divisor: (200,
        // 100, 50, 100) becomes (2, 1, 0.5). It must not be zero.
        const float w = s[3];
        for (int i = 0; i < 3; ++i)
            out[i] = s[i] / w;
        return true;
    }
    if (gl_type == GL_FLOAT) {
        std::memcpy(out, base + static_cast<size_t>(index) * 12, 12);
        return true;
    }
    if (position)
        return false;
    if (gl_type == GL_BYTE) {
        const int8_t* b = reinterpret_cast<const int8_t*>(base) + static_cast<size_t>(index) * 3;
        // Maps the full signed range evenly onto -1 to 1: 127 gives 127.5 x 2 / 255 = 1 and -128
        // gives -1. Zero becomes about 0.004, not exactly 0. The short case below works the same
        // way with 65535.
        for (int i = 0; i < 3; ++i)
            out[i] = (b[i] + 0.5f) * (2.0f / 255.0f);
        return true;
    }
    if (gl_type == GL_SHORT) {
        int16_t s[3];
        std::memcpy(s, base + static_cast<size_t>(index) * 6, 6);
        for (int i = 0; i < 3; ++i)
            out[i] = (s[i] + 0.5f) * (2.0f / 65535.0f);
        return true;
    }
    return false;
}

static const uint8_t* _nnArrayBase(const NNS_VTXARRAY_GL_DESC* a, const uint8_t* base)
{
    return a == nullptr ? nullptr : _nnOffsetPointer(base, a->pointer);
}

// Entries for absent arrays stay null, which the later code uses as its test for presence. If a
// type occurs twice the last one wins. The results point into list and live no longer than it
// does.
void _nnFindBlendArrays(const NNS_VTXLIST_GL_DESC* list, NNS_BLEND_ARRAYS* out)
{
    std::memset(out, 0, sizeof(*out));
    for (int i = 0; i < list->array_count; ++i) {
        const NNS_VTXARRAY_GL_DESC* a = &list->arrays[i];
        switch (a->type) {
        case NNE_VTXTYPE_POSITION:
            out->position = a;
            break;
        case NNE_VTXTYPE_WEIGHT:
            out->weight = a;
            break;
        case NNE_VTXTYPE_MTXIDX:
            out->mtxidx = a;
            break;
        case NNE_VTXTYPE_NORMAL:
            out->normal = a;
            break;
        case NNE_VTXTYPE_TANGENT:
            out->tangent = a;
            break;
        case NNE_VTXTYPE_BINORMAL:
            out->binormal = a;
            break;
        default:
            break;
        }
    }
}

// Stored weights are bytes, and the last one is implied as 1 minus the others. With three matrices
// and bytes 128 and 64, the weights are about 0.502, 0.251 and 0.247. Without a weight array, or
// with fewer than two matrices, the first matrix takes everything. *n is at least 1.
void _nnBlendWeights(const NNS_BLEND_ARRAYS* arrays, const uint8_t* base, int v, float* weights, int* n)
{
    const int count = arrays->mtxidx != nullptr ? arrays->mtxidx->size : 0;
    *n = count < 1 ? 1 : count;
    if (count < 2 || arrays->weight == nullptr) {
        weights[0] = 1.0f;
        for (int j = 1; j < *n; ++j)
            weights[j] = 0.0f;
        return;
    }
    const uint8_t* w = _nnArrayBase(arrays->weight, base) + static_cast<size_t>(v) * arrays->weight->size;
    float sum = 0.0f;
    for (int j = 0; j < count - 1; ++j) {
        weights[j] = w[j] / 255.0f;
        sum += weights[j];
    }
    weights[count - 1] = 1.0f - sum;
}

// Checks what the blend loop relies on without testing again: matrix counts that fit its
// fixed-size arrays, enough stored weights for all but the implied last one, and formats that
// _nnReadVector3 can decode. Short positions need four components because of the divisor.
bool _nnBlendArraysUsable(const NNS_VTXLIST_GL_DESC* list, const NNS_BLEND_ARRAYS* a)
{
    if (a->position == nullptr || a->mtxidx == nullptr || list->matrix_count > NNCPUBLEND_MATRIX_MAX)
        return false;
    if (a->mtxidx->size < 1 || a->mtxidx->size > NNCPUBLEND_MATRIX_MAX)
        return false;
    if (a->weight != nullptr && a->weight->size < a->mtxidx->size - 1)
        return false;
    if (!(a->position->data_type == GL_FLOAT || (a->position->data_type == GL_SHORT && a->position->size >= 4)))
        return false;
    const NNS_VTXARRAY_GL_DESC* vecs[3] = {a->normal, a->tangent, a->binormal};
    for (const NNS_VTXARRAY_GL_DESC* d : vecs) {
        if (d != nullptr && d->data_type != GL_FLOAT && d->data_type != GL_SHORT && d->data_type != GL_BYTE)
            return false;
    }
    return true;
}

// Matrix index m of a vertex, by position in the list's matrix index list;
// false when it lies outside the list.
bool _nnBlendMatrixIndex(const NNS_VTXLIST_GL_DESC* list, const NNS_BLEND_ARRAYS* a, const uint8_t* base, int v,
                         int j, int* out)
{
    const int n = a->mtxidx->size;
    // Indices are single bytes, n per vertex with no padding: for n = 3, vertex 5 and j = 1 it
    // reads byte 16.
    const uint8_t m = _nnArrayBase(a->mtxidx, base)[static_cast<size_t>(v) * n + j];
    if (m >= list->matrix_count)
        return false;
    *out = m;
    return true;
}

// Skins on the processor and draws strips in immediate mode. glArrayElement supplies colours and
// texture coordinates from arrays, while position, normal, tangent and binormal are blended here
// and sent by hand. It returns without drawing when the palette is null or the arrays do not
// qualify.
void nnDrawObjectVertexBlend(const NNS_VTXLISTPTR* vtx, const NNS_PRIMLISTPTR* prim, const NNS_MTX44* palette,
                             uint64_t drawflag)
{
    const NNS_VTXLIST_GL_DESC* list = static_cast<const NNS_VTXLIST_GL_DESC*>(vtx->vtxlist);
    const NNS_PRIMLIST_GL_DESC* pl = static_cast<const NNS_PRIMLIST_GL_DESC*>(prim->primlist);
    NNS_BLEND_ARRAYS arrays;
    _nnFindBlendArrays(list, &arrays);
    if (palette == nullptr || !_nnBlendArraysUsable(list, &arrays))
        return;
    const bool debug = _nnDebugColor(drawflag);
    const bool strip_colors = _nnDebugMode(drawflag) == 3;

    const uint8_t* base = nullptr;
    const bool vbo = (vtx->type & NNE_VTXLISTTYPE_BUFFER_OBJECT) != 0;
    if (vbo) {
        glBindBuffer(GL_ARRAY_BUFFER, list->buffer_name);
        base = static_cast<const uint8_t*>(glMapBuffer(GL_ARRAY_BUFFER, GL_READ_ONLY));
        // Unbound straight after mapping, because the pointer calls below pass addresses in mapped
        // memory. With a buffer still bound, GL would take them as offsets into it.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        if (base == nullptr)
            return;
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }

    // These must be off: an enabled vertex array would make glArrayElement emit the unblended
    // position as an extra vertex.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableVertexAttribArray(6);
    glDisableVertexAttribArray(7);
    glDisableVertexAttribArray(1);
    glDisableVertexAttribArray(5);
    if ((list->type & NNE_VTXTYPE_COLOR) && !debug)
        glEnableClientState(GL_COLOR_ARRAY);
    else
        glDisableClientState(GL_COLOR_ARRAY);
    if ((list->type & NNE_VTXTYPE_SPECULAR) && !debug)
        glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
    else
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    for (int unit = 0; unit < 4; ++unit) {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        if (list->type & (NNE_VTXTYPE_TEXCOORD0 << unit))
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        else
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    for (int i = 0; i < list->array_count; ++i) {
        const NNS_VTXARRAY_GL_DESC* a = &list->arrays[i];
        const void* p = _nnArrayBase(a, base);
        if (a->type == NNE_VTXTYPE_COLOR)
            glColorPointer(a->size, a->data_type, a->stride, p);
        else if (a->type == NNE_VTXTYPE_SPECULAR)
            glSecondaryColorPointer(a->size, a->data_type, a->stride, p);
        else if (a->type >= NNE_VTXTYPE_TEXCOORD0 && a->type <= NNE_VTXTYPE_TEXCOORD3) {
            const int unit = a->type == NNE_VTXTYPE_TEXCOORD0 ? 0 : a->type == NNE_VTXTYPE_TEXCOORD1 ? 1
                             : a->type == NNE_VTXTYPE_TEXCOORD2 ? 2 : 3;
            glClientActiveTexture(GL_TEXTURE0 + unit);
            glTexCoordPointer(a->size, a->data_type, a->stride, p);
        }
    }
    glClientActiveTexture(GL_TEXTURE0);

    const uint8_t* ibase = nullptr;
    const bool ibo = (prim->type & NNE_PRIMLISTTYPE_BUFFER_OBJECT) != 0;
    if (ibo) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pl->buffer_name);
        ibase = static_cast<const uint8_t*>(glMapBuffer(GL_ELEMENT_ARRAY_BUFFER, GL_READ_ONLY));
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    const NNS_MTX44* pm[NNCPUBLEND_MATRIX_MAX];
    NNS_MTX44 nm[NNCPUBLEND_MATRIX_MAX];
    for (int j = 0; j < list->matrix_count; ++j) {
        // The vertices index the list's own short matrix table, and matrices[j] translates that to
        // a palette entry. Resolving it once per list also means one inversion per matrix instead
        // of one per vertex.
        pm[j] = palette + list->matrices[j];
        nnInvertTransposeMatrix33(&nm[j], pm[j]);
    }
    const bool no_normal = (list->type & NNE_VTXTYPE_NO_NORMAL) != 0;
    const float const_n[3] = {0, 0, 1}, const_t[3] = {1, 0, 0}, const_b[3] = {0, 1, 0};
    const uint8_t* pos_base = _nnArrayBase(arrays.position, base);

    // If mapping the index buffer failed, drawing is skipped but control still reaches the
    // unmapping of the vertex buffer below.
    if (!ibo || ibase != nullptr) {
        for (int i = 0; i < pl->prim_count; ++i) {
            float colors[2][3] = {};
            if (strip_colors) {
                nnPutColorStrip(i, nngDrawCallbackVal.meshset_index, nngDrawCallbackVal.subobj_index);
                for (int c = 0; c < 6; ++c)
                    colors[c / 3][c % 3] = static_cast<float>(rand()) * (1.0f / 2147483648.0f);
            }
            const uint16_t* idx =
                reinterpret_cast<const uint16_t*>(_nnOffsetPointer(ibase, pl->index_pointers[i]));
            glBegin(GL_TRIANGLE_STRIP);
            for (int j = 0; j < pl->index_counts[i]; ++j) {
                const int v = idx[j];
                if (v >= list->vertex_count)
                    continue;
                // Comes first so that the debug colour set next replaces any current colour, and
                // so that all attributes are in place before glVertex3fv.
                glArrayElement(v);
                if (strip_colors)
                    glColor3fv(colors[j % 2]);
                float p[3], n[3], t[3], b[3];
                _nnReadVector3(p, arrays.position->data_type, arrays.position->size, pos_base, v, true);
                if (arrays.normal)
                    _nnReadVector3(n, arrays.normal->data_type, 3, _nnArrayBase(arrays.normal, base), v, false);
                if (arrays.tangent)
                    _nnReadVector3(t, arrays.tangent->data_type, 3, _nnArrayBase(arrays.tangent, base), v, false);
                if (arrays.binormal)
                    _nnReadVector3(b, arrays.binormal->data_type, 3, _nnArrayBase(arrays.binormal, base), v, false);
                float w[NNCPUBLEND_MATRIX_MAX];
                int count;
                _nnBlendWeights(&arrays, base, v, w, &count);
                float ap[3] = {0, 0, 0}, an[3] = {0, 0, 0}, at[3] = {0, 0, 0}, ab[3] = {0, 0, 0};
                for (int m = 0; m < count; ++m) {
                    int mi;
                    // A matrix index outside the list is dropped together with its weight; the
                    // remaining weights are not rescaled.
                    if (!_nnBlendMatrixIndex(list, &arrays, base, v, m, &mi))
                        continue;
                    float r[3];
                    if (arrays.normal) {
                        _nnMulVector(r, &nm[mi], n);
                        for (int c = 0; c < 3; ++c) an[c] += w[m] * r[c];
                    }
                    if (arrays.tangent) {
                        _nnMulVector(r, &nm[mi], t);
                        for (int c = 0; c < 3; ++c) at[c] += w[m] * r[c];
                    }
                    if (arrays.binormal) {
                        _nnMulVector(r, &nm[mi], b);
                        for (int c = 0; c < 3; ++c) ab[c] += w[m] * r[c];
                    }
                    // Lists flagged as having no normals get a constant frame instead, with normal
                    // +z, tangent +x and binormal +y, blended by the same matrices.
                    if (no_normal) {
                        _nnMulVector(r, &nm[mi], const_n);
                        for (int c = 0; c < 3; ++c) an[c] += w[m] * r[c];
                        _nnMulVector(r, &nm[mi], const_t);
                        for (int c = 0; c < 3; ++c) at[c] += w[m] * r[c];
                        _nnMulVector(r, &nm[mi], const_b);
                        for (int c = 0; c < 3; ++c) ab[c] += w[m] * r[c];
                    }
                    _nnMulPoint(r, pm[mi], p);
                    for (int c = 0; c < 3; ++c) ap[c] += w[m] * r[c];
                }
                if (arrays.normal)
                    glNormal3fv(an);
                if (arrays.tangent)
                    glVertexAttrib3fv(6, at);
                if (arrays.binormal)
                    glVertexAttrib3fv(7, ab);
                if (no_normal) {
                    if (list->type & NNE_VTXTYPE_TANGENT_NEGATIVE)
                        for (int c = 0; c < 3; ++c) at[c] = -at[c];
                    glNormal3fv(an);
                    glVertexAttrib3fv(6, at);
                    glVertexAttrib3fv(7, ab);
                }
                glVertex3fv(ap);
            }
            glEnd();
        }
    }
    if (vbo) {
        // The buffer was unbound after mapping and has to be bound again to be unmapped. The index
        // buffer has stayed bound since its mapping, so it can be unmapped directly.
        glBindBuffer(GL_ARRAY_BUFFER, list->buffer_name);
        glUnmapBuffer(GL_ARRAY_BUFFER);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    if (ibo && ibase != nullptr)
        glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
}
