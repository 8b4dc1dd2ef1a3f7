// Normal display lines.
#define GL_GLEXT_PROTOTYPES 1
#include "model/DrawObj/nndrawnormal.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstring>

#include "model/DrawObj/nndrawcommon.h"
#include "model/DrawObj/nndrawstate.h"

// Draws direction lines at the vertices that a primitive list names, transforming them on the
// processor. GL vertex lists go through nnDrawObjectNormal, which maps the buffers, blends or
// transforms position and directions itself and emits the lines under an identity modelview
// matrix. Common lists go through nnDrawObjectCommonVertexNormal, which walks the primitives and
// has nnPutCommonVertexNormal emit a line per vertex. The lengths and colours here are shared
// state: the setters store them and later draws read them, so they must be set before drawing.
static float nnsNormalLength = 1.0f;
static float nnsTangentLength = 1.0f;
static float nnsBinormalLength = 1.0f;
static float nnsNormalColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
static float nnsTangentColor[4] = {1.0f, 0.0f, 0.0f, 1.0f};
static float nnsBinormalColor[4] = {0.0f, 1.0f, 0.0f, 1.0f};

void nnSetNormalLength(float length)
{
    nnsNormalLength = length;
}

void nnSetTangentLength(float length)
{
    nnsTangentLength = length;
}

void nnSetBinormalLength(float length)
{
    nnsBinormalLength = length;
}

static void _nnSetColor(float* dst, float r, float g, float b, float a)
{
    dst[0] = r;
    dst[1] = g;
    dst[2] = b;
    dst[3] = a;
}

void nnSetNormalColor(float r, float g, float b, float a)
{
    _nnSetColor(nnsNormalColor, r, g, b, a);
}

void nnSetTangentColor(float r, float g, float b, float a)
{
    _nnSetColor(nnsTangentColor, r, g, b, a);
}

void nnSetBinormalColor(float r, float g, float b, float a)
{
    _nnSetColor(nnsBinormalColor, r, g, b, a);
}

static void _nnNormalize(float* v)
{
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector is left as it is instead of being divided by zero; _nnPutLine then emits two
    // equal end points.
    if (len > 0.0f) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
}

// A line from q along the normalised direction d, len long.
static void _nnPutLine(const float* q, const float* d, float len)
{
    float n[3] = {d[0], d[1], d[2]};
    _nnNormalize(n);
    // Must run inside glBegin(GL_LINES), where two vertices make one line. With q (1, 0, 0), d (0,
    // 0, 2) and len 0.5 the line ends at (1, 0, 0.5), as the length of d does not count.
    glVertex3fv(q);
    glVertex3f(q[0] + n[0] * len, q[1] + n[1] * len, q[2] + n[2] * len);
}

static void _nnAddScaled(float* acc, float w, const float* v)
{
    for (int i = 0; i < 3; ++i)
        acc[i] += w * v[i];
}

void nnDrawObjectNormal(const NNS_VTXLISTPTR* vtx, const NNS_PRIMLISTPTR* prim, const NNS_MTX44* palette,
                        uint64_t drawflag)
{
    const NNS_VTXLIST_GL_DESC* list = static_cast<const NNS_VTXLIST_GL_DESC*>(vtx->vtxlist);
    const NNS_PRIMLIST_GL_DESC* pl = static_cast<const NNS_PRIMLIST_GL_DESC*>(prim->primlist);
    _nnDisableAllArrays();

    const bool vbo = (vtx->type & NNE_VTXLISTTYPE_BUFFER_OBJECT) != 0;
    const uint8_t* base = nullptr;
    if (vbo) {
        glBindBuffer(GL_ARRAY_BUFFER, list->buffer_name);
        base = static_cast<const uint8_t*>(glMapBuffer(GL_ARRAY_BUFFER, GL_READ_ONLY));
        if (base == nullptr)
            return;
    }
    NNS_BLEND_ARRAYS arrays;
    _nnFindBlendArrays(list, &arrays);
    // Flag bit 8 asks for normals and bit 9 for tangents and binormals. Clearing the pointers of a
    // kind not asked for keeps the vertex loop from reading its array.
    if (!(drawflag & (1ull << 8)))
        arrays.normal = nullptr;
    if (!(drawflag & (1ull << 9))) {
        arrays.tangent = nullptr;
        arrays.binormal = nullptr;
    }
    // Such a list stores no frame of its own, and the constant default directions below stand in
    // for it, so lines can be drawn without any of the three arrays.
    const bool constant_frame = (list->type & NNE_VTXTYPE_NO_NORMAL) != 0;
    const bool show_normals = (drawflag & (1ull << 8)) && (arrays.normal != nullptr || constant_frame);
    // One of the two arrays is enough; the other direction is then drawn from its default.
    const bool show_frames =
        (drawflag & (1ull << 9)) && (arrays.tangent != nullptr || arrays.binormal != nullptr || constant_frame);
    const bool skinned = arrays.mtxidx != nullptr && palette != nullptr && _nnBlendArraysUsable(list, &arrays);
    const bool readable = arrays.position != nullptr &&
                          (arrays.position->data_type == GL_FLOAT ||
                           (arrays.position->data_type == GL_SHORT && arrays.position->size >= 4));
    // Nothing may stay mapped on the way out, as GL cannot draw from a mapped buffer. A list with
    // matrix indices and a palette that fails the blend check is skipped rather than drawn
    // unblended.
    if ((!show_normals && !show_frames) || !readable || (arrays.mtxidx != nullptr && palette != nullptr && !skinned)) {
        if (vbo) {
            glUnmapBuffer(GL_ARRAY_BUFFER);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
        return;
    }
    const bool ibo = (prim->type & NNE_PRIMLISTTYPE_BUFFER_OBJECT) != 0;
    const uint8_t* ibase = nullptr;
    if (ibo) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pl->buffer_name);
        ibase = static_cast<const uint8_t*>(glMapBuffer(GL_ELEMENT_ARRAY_BUFFER, GL_READ_ONLY));
    }
    NNS_MTX44 mv;
    // The matrix is read before identity replaces it. The vertices below are already transformed
    // when they reach GL, so leaving it loaded would apply it a second time.
    glGetFloatv(GL_MODELVIEW_MATRIX, mv.m);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    const NNS_MTX44* pm[NNCPUBLEND_MATRIX_MAX];
    NNS_MTX44 nm[NNCPUBLEND_MATRIX_MAX];
    NNS_MTX44 mv_normal;
    if (skinned) {
        // pm and nm are indexed by position in the list's own matrix table, not by palette number:
        // with matrices {4, 9}, entry 1 is palette matrix 9. They hold NNCPUBLEND_MATRIX_MAX
        // entries, which matrix_count must not exceed.
        for (int j = 0; j < list->matrix_count; ++j) {
            pm[j] = palette + list->matrices[j];
            nnInvertTransposeMatrix33(&nm[j], pm[j]);
        }
    } else {
        // The inverse transpose keeps normals perpendicular to the surface under uneven scaling,
        // which the plain matrix would not.
        nnInvertTransposeMatrix33(&mv_normal, &mv);
    }
    // The same constants that _nnSetUpArrays gives GL for lists without normals, so the display
    // matches what is drawn there.
    const float tangent_default[3] = {(list->type & NNE_VTXTYPE_TANGENT_NEGATIVE) ? -1.0f : 1.0f, 0.0f, 0.0f};
    const float normal_default[3] = {0.0f, 0.0f, 1.0f};
    const float binormal_default[3] = {0.0f, 1.0f, 0.0f};

    if (!ibo || ibase != nullptr) {
        for (int i = 0; i < pl->prim_count; ++i) {
            // With a mapped index buffer the stored pointer is an offset into it; with ibase null
            // it is a plain address. Indices are read as 16 bits wide.
            const uint16_t* idx = reinterpret_cast<const uint16_t*>(_nnOffsetPointer(ibase, pl->index_pointers[i]));
            glBegin(GL_LINES);
            for (int j = 0; j < pl->index_counts[i]; ++j) {
                const int v = idx[j];
                // An index past the vertex count is skipped before any array is read with it.
                if (v >= list->vertex_count)
                    continue;
                float p[3], n[3], t[3], b[3];
                std::memcpy(n, normal_default, sizeof(n));
                std::memcpy(t, tangent_default, sizeof(t));
                std::memcpy(b, binormal_default, sizeof(b));
                _nnReadVector3(p, arrays.position->data_type, arrays.position->size,
                               _nnOffsetPointer(base, arrays.position->pointer), v, true);
                if (arrays.normal)
                    _nnReadVector3(n, arrays.normal->data_type, 3, _nnOffsetPointer(base, arrays.normal->pointer), v,
                                   false);
                if (arrays.tangent)
                    _nnReadVector3(t, arrays.tangent->data_type, 3, _nnOffsetPointer(base, arrays.tangent->pointer),
                                   v, false);
                if (arrays.binormal)
                    _nnReadVector3(b, arrays.binormal->data_type, 3,
                                   _nnOffsetPointer(base, arrays.binormal->pointer), v, false);
                // These start at zero because the blend adds into them.
                float ap[3] = {0, 0, 0}, an[3] = {0, 0, 0}, at[3] = {0, 0, 0}, ab[3] = {0, 0, 0};
                if (skinned) {
                    float w[NNCPUBLEND_MATRIX_MAX];
                    int count;
                    _nnBlendWeights(&arrays, base, v, w, &count);
                    // Sums each matrix's result times its weight. With weights 0.75 and 0.25 and a
                    // point that the two matrices take to x = 2 and x = 6, the blended x is 1.5 +
                    // 1.5 = 3.
                    for (int m = 0; m < count; ++m) {
                        int mi;
                        if (!_nnBlendMatrixIndex(list, &arrays, base, v, m, &mi))
                            continue;
                        float r[3];
                        _nnMulPoint(r, pm[mi], p);
                        _nnAddScaled(ap, w[m], r);
                        _nnMulVector(r, &nm[mi], n);
                        _nnAddScaled(an, w[m], r);
                        _nnMulVector(r, &nm[mi], t);
                        _nnAddScaled(at, w[m], r);
                        _nnMulVector(r, &nm[mi], b);
                        _nnAddScaled(ab, w[m], r);
                    }
                } else {
                    _nnMulPoint(ap, &mv, p);
                    _nnMulVector(an, &mv_normal, n);
                    _nnMulVector(at, &mv_normal, t);
                    _nnMulVector(ab, &mv_normal, b);
                }
                // The colour is set ahead of each line because the three kinds alternate within
                // one glBegin block. A vertex that several indices name gets its lines drawn again
                // for each of them.
                if (show_normals) {
                    glColor4fv(nnsNormalColor);
                    _nnPutLine(ap, an, nnsNormalLength);
                }
                if (show_frames) {
                    glColor4fv(nnsTangentColor);
                    _nnPutLine(ap, at, nnsTangentLength);
                    glColor4fv(nnsBinormalColor);
                    _nnPutLine(ap, ab, nnsBinormalLength);
                }
            }
            glEnd();
        }
    }
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    if (vbo) {
        // Unmapping acts on the bound buffer, so the list's buffer is bound again first.
        glBindBuffer(GL_ARRAY_BUFFER, list->buffer_name);
        glUnmapBuffer(GL_ARRAY_BUFFER);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    if (ibo && ibase != nullptr)
        glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
}

// Carries what nnPutCommonVertexNormal needs through the walker's untyped ctx pointer. It lives on
// the stack of nnDrawObjectCommonVertexNormal, which is enough because the walk ends before that
// returns.
struct NNS_NORMAL_PUT {
    const NNS_VTXLIST_COMMON_DESC* list;
    int k;
    const NNS_MTX44* palette;
};

static void _nnPutCommonNormalOne(const uint16_t* indices, void* ctx)
{
    const NNS_NORMAL_PUT* c = static_cast<const NNS_NORMAL_PUT*>(ctx);
    nnPutCommonVertexNormal(c->list, c->k, indices, c->palette);
}

void nnDrawObjectCommonVertexNormal(const NNS_VTXLISTPTR* vtx, const NNS_PRIMLISTPTR* prim, const NNS_MTX44* palette)
{
    const NNS_VTXLIST_COMMON_DESC* list = static_cast<const NNS_VTXLIST_COMMON_DESC*>(vtx->vtxlist);
    // For a blended position channel the palette does the whole transform, so the modelview matrix
    // must be identity. Other lists keep the matrix the caller loaded.
    if ((list->channel[0].type & 0x3E00) && palette != nullptr) {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    NNS_NORMAL_PUT ctx = {list, _nnCommonIndexStride(prim), palette};
    // One GL_LINES block encloses the whole walk. The last argument false stops the walker from
    // opening primitives of its own, which may not nest in this one.
    glBegin(GL_LINES);
    _nnWalkCommonPrimitives(prim, 0, _nnPutCommonNormalOne, &ctx, false);
    glEnd();
}

// The weighted position and (when with_normal) normal of a blended element.
static void _nnBlendCommon(float* pos, float* nrm, const NNS_MTX44* palette, const float* p, const float* n,
                           const float* pairs, int pair_count, bool two)
{
    // Adds into pos and nrm, so callers must pass them zeroed.
    for (int j = 0; j < pair_count; ++j) {
        uint32_t m;
        float w;
        // Two layouts exist. With two set, the floats are index, index, weight, and the second
        // weight is the remainder: 0.75 leaves 0.25. Otherwise index and weight alternate. An
        // index is stored as integer bits in a float slot, hence memcpy and not a conversion.
        if (two) {
            std::memcpy(&m, &pairs[j], 4);
            w = j == 0 ? pairs[2] : 1.0f - pairs[2];
        } else {
            std::memcpy(&m, &pairs[2 * j], 4);
            w = pairs[2 * j + 1];
        }
        float r[3];
        _nnMulPoint(r, palette + m, p);
        _nnAddScaled(pos, w, r);
        if (nrm != nullptr) {
            _nnMulVector(r, palette + m, n);
            _nnAddScaled(nrm, w, r);
        }
    }
}

void nnPutCommonVertexNormal(const NNS_VTXLIST_COMMON_DESC* list, int k, const uint16_t* indices,
                             const NNS_MTX44* palette)
{
    float remembered[3];
    bool have_normal = false;
    const float len = nnsNormalLength;
    // Runs from the highest channel down, at most four, so that a normal in a later channel is
    // remembered before the position in channel 0 needs it.
    for (int c = (k < 4 ? k : 4) - 1; c >= 0; --c) {
        const NNS_VTXCHANNEL& ch = list->channel[c];
        float f[NNCOMMON_ELEMENT_FLOATS];
        // An index outside its channel drops that channel alone; a separate position whose normal
        // was dropped then gets no line.
        if (_nnReadCommonElement(ch, indices[c], f) == nullptr)
            continue;
        switch (ch.type) {
        case 2:
            std::memcpy(remembered, f, sizeof(remembered));
            have_normal = true;
            break;
        case 1:
            if (have_normal)
                _nnPutLine(f, remembered, len);
            break;
        case 3:
            _nnPutLine(f, f + 3, len);
            break;
        // Position with blend data but no normal: the blend data starts at f + 3, after the three
        // position floats. 0x401 holds two matrices with one shared weight, 0x1001 four pairs.
        case 0x401:
        case 0x1001:
            if (!have_normal)
                break;
            if (palette != nullptr) {
                float pos[3] = {0, 0, 0};
                _nnBlendCommon(pos, nullptr, palette, f, nullptr, f + 3, ch.type == 0x401 ? 2 : 4, ch.type == 0x401);
                _nnPutLine(pos, remembered, len);
            } else {
                _nnPutLine(f, remembered, len);
            }
            break;
        // Here the normal takes f + 3 to f + 5 and the blend data starts at f + 6. The four pairs
        // of 0x1003 make 3 + 3 + 8 = 14 floats, the full size of f.
        case 0x403:
        case 0x1003:
            if (palette != nullptr) {
                float pos[3] = {0, 0, 0}, nrm[3] = {0, 0, 0};
                _nnBlendCommon(pos, nrm, palette, f, f + 3, f + 6, ch.type == 0x403 ? 2 : 4, ch.type == 0x403);
                _nnPutLine(pos, nrm, len);
            } else {
                _nnPutLine(f, f + 3, len);
            }
            break;
        default:
            break;
        }
    }
}
