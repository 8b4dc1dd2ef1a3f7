// Relocation and bounds checks of model and motion images.
#include "model/DrawObj/nnimage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "model/Math/Interpolate/nninterpolate.h"

namespace {

// The block an image lives in; every check names what it tests in its message.
struct NNImage {
    // Start of the block. Pointers under test are absolute addresses compared with this one, so
    // the image must already be relocated when its records are checked.
    const char* base;
    size_t size;
    // Function name put in front of each message, so a failure deep in a nested check still shows
    // which entry point started it.
    const char* caller;

    // Returns false so that a check can print and fail in one statement. The offset is signed: a
    // pointer 4 bytes before the block gives -4, which the hexadecimal format prints as
    // 0xfffffffffffffffc.
    bool fail(const char* what, const void* p) const
    {
        const long long off = static_cast<const char*>(p) - base;
        std::fprintf(stderr, "%s: %s at offset 0x%llx lies outside the image of %u bytes.\n", caller,
                     what, off, static_cast<unsigned>(size));
        return false;
    }

    // Counterpart of fail for bad values rather than bad addresses; it also returns false, and the
    // number in brackets is the offending value or the position of the record that holds it.
    bool error(const char* what, long long value) const
    {
        std::fprintf(stderr, "%s: %s (%lld).\n", caller, what, value);
        return false;
    }

    // [p, p + bytes) inside the block and p aligned; null only when allowed.
    bool span(const void* p, unsigned long long bytes, size_t align, const char* what,
              bool may_be_null = false) const
    {
        // Null is settled before any address arithmetic: it passes for optional records and gets
        // its own message for required ones.
        if (p == nullptr) {
            if (may_be_null)
                return true;
            std::fprintf(stderr, "%s: %s is missing.\n", caller, what);
            return false;
        }
        const uintptr_t a = reinterpret_cast<uintptr_t>(p);
        const uintptr_t b = reinterpret_cast<uintptr_t>(base);
        // The three tests depend on their order. Once the start is known to lie within the block,
        // size - (a - b) cannot wrap, and comparing bytes with that remainder avoids an
        // overflowing p + bytes. With size 100, 8 bytes at offset 96 fail because only 4 remain,
        // while 0 bytes at offset 100 pass.
        if (a < b || a - b > size || bytes > size - (a - b))
            return fail(what, p);
        // Alignment is tested on the absolute address, not on the offset; the two agree for
        // alignments up to 4 when the block itself is 4-byte aligned, as nnRelocateImage demands.
        if (align > 1 && (a % align) != 0)
            return error("misaligned record", static_cast<long long>(a - b));
        return true;
    }

    // count elements of elem bytes; a count of 0 or less is an empty array.
    bool array(const void* p, int32_t count, size_t elem, size_t align, const char* what) const
    {
        // The pointer of an empty array is not looked at, so it may hold anything. Callers must
        // therefore loop on the same count and not touch the pointer when it is 0 or less.
        if (count <= 0)
            return true;
        // The count is widened before the multiplication, so a huge count gives a huge byte length
        // that span rejects instead of a product wrapped to 32 bits.
        return span(p, static_cast<unsigned long long>(count) * elem, align, what);
    }

    // Accepts 0 to count - 1. A count of 0 or less rejects every value, so a reference into an
    // empty array fails here.
    bool index(int32_t value, int32_t count, const char* what) const
    {
        if (value < 0 || value >= count)
            return error(what, value);
        return true;
    }
};

// Bytes of one component of a vertex array. The 0 for an unlisted type is a signal that
// _nnCheckVtxList turns into an error.
size_t _nnGLTypeSize(uint32_t type)
{
    switch (type) {
    case 0x1400:  // GL_BYTE
    case 0x1401:  // GL_UNSIGNED_BYTE
        return 1;
    case 0x1402:  // GL_SHORT
    case 0x1403:  // GL_UNSIGNED_SHORT
    case 0x140B:  // GL_HALF_FLOAT
        return 2;
    case 0x1404:  // GL_INT
    case 0x1405:  // GL_UNSIGNED_INT
    case 0x1406:  // GL_FLOAT
        return 4;
    case 0x140A:  // GL_DOUBLE
        return 8;
    default:
        return 0;
    }
}

// Smallest element that a common vertex channel of this type may have. The channel's own
// element_size may be larger, as it is the distance between elements; 0 marks a type that
// _nnCheckVtxList refuses.
size_t _nnChannelElementSize(uint32_t type)
{
    switch (type) {
    case 1:
    case 2:
        return 12;
    case 3:
    case 0x401:
        return 24;
    case 0x403:
        return 36;
    case 0x1001:
        return 44;
    case 0x1003:
        return 56;
    case 8:
    case 0x10:
    case 0x60:
        return 16;
    case 0x20:
    case 0x40:
        return 8;
    default:
        return 0;
    }
}

// Tests the four records that both kinds of texture descriptor can point to. Each is optional, so
// null passes, but a pointer that is set must have its whole record inside the image.
bool _nnCheckTexmapCommon(const NNImage& im, const float* border, const NNS_TEXMAP_FILTER* filter,
                          const NNS_TEXMAP_LOD* lod, const NNS_TEXINFO* info)
{
    return im.span(border, 16, 4, "texture border colour", true) &&
           im.span(filter, sizeof(NNS_TEXMAP_FILTER), 4, "texture filter", true) &&
           im.span(lod, sizeof(NNS_TEXMAP_LOD), 4, "texture LOD record", true) &&
           im.span(info, sizeof(NNS_TEXINFO), 4, "texture info", true);
}

// Checks one material from the outside in: the record itself, then what it points to, then each
// texture descriptor. Each step makes the reads of the next one possible.
bool _nnCheckMaterial(const NNImage& im, const NNS_MATERIALPTR& entry)
{
    // The record size depends on the type bits. A size of 0 accepts the entry without looking at
    // its pointer.
    const size_t bytes = nnGetMaterialRecordSize(entry.type);
    if (bytes == 0)
        return true;
    if (!im.span(entry.material, bytes, 4, "material record"))
        return false;
    // This bit is tested first and decides the layout; any other type with a nonzero record size
    // is read as NNS_MATERIAL_GLDESC.
    if (entry.type & NNE_MATERIALTYPE_STDSHADER) {
        const auto* m = static_cast<const NNS_MATERIAL_STDSHADER_DESC*>(entry.material);
        if (!im.span(m->color, sizeof(NNS_MATERIAL_COLOR), 4, "material colour", true) ||
            !im.span(m->logic, sizeof(NNS_MATERIAL_LOGIC), 4, "material logic", true) ||
            !im.array(m->texdesc, m->texdesc_count, sizeof(NNS_TEXMAP_STDSHADER_DESC), 4,
                      "texture descriptors"))
            return false;
        // The descriptors may be read here only because the array check above has covered all
        // texdesc_count of them.
        for (int i = 0; i < m->texdesc_count; ++i) {
            const NNS_TEXMAP_STDSHADER_DESC& t = m->texdesc[i];
            if (!_nnCheckTexmapCommon(im, t.border_color, t.filter, t.lod, t.texinfo))
                return false;
        }
        return true;
    }
    const auto* m = static_cast<const NNS_MATERIAL_GLDESC*>(entry.material);
    if (!im.span(m->color, sizeof(NNS_MATERIAL_COLOR), 4, "material colour", true) ||
        !im.span(m->back_color, sizeof(NNS_MATERIAL_COLOR), 4, "material back colour", true) ||
        !im.span(m->logic, sizeof(NNS_MATERIAL_LOGIC), 4, "material logic", true) ||
        !im.array(m->texdesc, m->texdesc_count, sizeof(NNS_TEXMAP_DESC), 4, "texture descriptors"))
        return false;
    for (int i = 0; i < m->texdesc_count; ++i) {
        const NNS_TEXMAP_DESC& t = m->texdesc[i];
        // The combine record needs only 2-byte alignment, unlike the other texture records, which
        // need 4.
        if (!im.span(t.combine, sizeof(NNS_TEXMAP_COMBINE), 2, "texture combine record", true) ||
            !_nnCheckTexmapCommon(im, t.border_color, t.filter, t.lod, t.texinfo))
            return false;
    }
    return true;
}

// Checks one vertex list of either family. palette_size is the object's matrix_count, the limit
// for the matrix indices stored in a GL list.
bool _nnCheckVtxList(const NNImage& im, const NNS_VTXLISTPTR& entry, int32_t palette_size)
{
    if (entry.type & NNE_VTXLISTTYPE_GL) {
        const auto* v = static_cast<const NNS_VTXLIST_GL_DESC*>(entry.vtxlist);
        if (!im.span(v, sizeof(*v), 4, "vertex list"))
            return false;
        // With a buffer object the array pointers are offsets into that buffer, not addresses in
        // the image, so the data and pointer tests are skipped. The descriptor arrays and matrix
        // indices still live in the image and are checked in both cases.
        const bool in_buffer = (entry.type & NNE_VTXLISTTYPE_BUFFER_OBJECT) != 0;
        if (!im.array(v->arrays, v->array_count, sizeof(NNS_VTXARRAY_GL_DESC), 4, "vertex arrays") ||
            !im.array(v->matrices, v->matrix_count, sizeof(uint16_t), 2, "vertex matrix indices"))
            return false;
        if (!in_buffer && v->data_size > 0 && !im.span(v->data, v->data_size, 1, "vertex data"))
            return false;
        for (int i = 0; i < v->matrix_count; ++i)
            if (v->matrices[i] >= palette_size)
                return im.error("vertex matrix index beyond the palette", v->matrices[i]);
        // With no vertices there is nothing to measure, and vertex_count - 1 in the length below
        // needs a count of at least 1.
        if (in_buffer || v->vertex_count <= 0)
            return true;
        for (int i = 0; i < v->array_count; ++i) {
            const NNS_VTXARRAY_GL_DESC& a = v->arrays[i];
            const size_t unit = _nnGLTypeSize(a.data_type);
            // A negative size or stride must be stopped before the casts to unsigned below, which
            // would turn it into an enormous length.
            if (unit == 0 || a.size <= 0 || a.stride < 0)
                return im.error("vertex array with an unknown layout", static_cast<long long>(a.data_type));
            const unsigned long long elem = unit * static_cast<unsigned long long>(a.size);
            // As in OpenGL, a stride of 0 means tightly packed, so the element size takes its
            // place.
            const unsigned long long stride = a.stride ? static_cast<unsigned long long>(a.stride) : elem;
            // The last vertex needs only its element, not a full stride, so interleaved arrays may
            // end flush with the data. Three floats with stride 32 and 10 vertices need 32 * 9 +
            // 12 = 300 bytes, not 320; with stride 0 they need 12 * 9 + 12 = 120.
            if (!im.span(a.pointer, stride * static_cast<unsigned long long>(v->vertex_count - 1) + elem,
                         1, "vertex array data"))
                return false;
        }
        return true;
    }
    if ((entry.type & NNE_VTXLISTTYPE_COMMON_MASK) == 0)
        return true;
    const auto* c = static_cast<const NNS_VTXLIST_COMMON_DESC*>(entry.vtxlist);
    if (!im.span(c, sizeof(*c), 4, "common vertex list"))
        return false;
    for (const NNS_VTXCHANNEL& ch : c->channel) {
        // An unused channel is fine in itself. If a primitive list does index it,
        // _nnCheckCommonIndices reports that later.
        if (ch.elements == nullptr || ch.element_count <= 0)
            continue;
        const size_t need = _nnChannelElementSize(ch.type);
        // The stored element size must hold at least what the type needs. A type 1 channel needs
        // 12 bytes, so 16 is accepted and 8 is refused.
        if (need == 0 || ch.element_size < static_cast<int32_t>(need))
            return im.error("vertex channel with an unknown or short element", static_cast<long long>(ch.type));
        // The extent is measured with the stored element size, padding included: 10 elements of 16
        // bytes must have 160 bytes in the image.
        if (!im.array(ch.elements, ch.element_count, static_cast<size_t>(ch.element_size), 4,
                      "vertex channel elements"))
            return false;
    }
    return true;
}

// Only the unsigned byte, short and int types of OpenGL can be index types; anything else gives 0,
// which _nnCheckPrimList rejects before the size is used.
size_t _nnIndexTypeSize(uint32_t type)
{
    return (type == 0x1401) ? 1 : (type == 0x1403) ? 2 : (type == 0x1405) ? 4 : 0;
}

// k is the number of indices stored for each vertex, one per channel. The limit keeps the channel
// subscripts in _nnCheckCommonIndices within 0 to 3 and, because it excludes negative values,
// keeps the byte sizes computed from k from wrapping.
bool _nnCheckIndexStride(const NNImage& im, int32_t k)
{
    if (k < 1 || k > 4)
        return im.error("common primitive list with a bad index count per vertex", k);
    return true;
}

// Checks that the tables and index arrays of a primitive list lie in the image. The index values
// themselves need a vertex list to compare with, so they wait for _nnCheckMeshsetIndices.
bool _nnCheckPrimList(const NNImage& im, const NNS_PRIMLISTPTR& entry)
{
    const uint32_t type = entry.type;
    if (type & NNE_PRIMLISTTYPE_GL) {
        const auto* p = static_cast<const NNS_PRIMLIST_GL_DESC*>(entry.primlist);
        if (!im.span(p, sizeof(*p), 4, "primitive list"))
            return false;
        const size_t isize = _nnIndexTypeSize(p->index_type);
        if (isize == 0)
            return im.error("primitive list with an unknown index type", static_cast<long long>(p->index_type));
        // Both tables have one 4-byte entry per primitive, and both must be known to be readable
        // before the loop below walks them in step.
        if (!im.array(p->index_counts, p->prim_count, 4, 4, "primitive index counts") ||
            !im.array(p->index_pointers, p->prim_count, 4, 4, "primitive index pointers"))
            return false;
        // For a buffer object the entries of index_pointers do not address the image, so only the
        // tables holding them are checked.
        if (type & NNE_PRIMLISTTYPE_BUFFER_OBJECT)
            return true;
        if (p->data_size > 0 && !im.span(p->data, p->data_size, 1, "index data"))
            return false;
        for (int i = 0; i < p->prim_count; ++i) {
            // array would take a negative count for an empty array and pass it, so it is refused
            // here first.
            if (p->index_counts[i] < 0)
                return im.error("negative primitive index count", p->index_counts[i]);
            // The index size also serves as the alignment, so 2-byte indices must start on an even
            // address and 4-byte ones on a multiple of 4.
            if (!im.array(p->index_pointers[i], p->index_counts[i], isize, isize, "primitive indices"))
                return false;
        }
        return true;
    }
    switch (type) {
    case NNE_PRIMLISTTYPE_STRIP_CW:
    case NNE_PRIMLISTTYPE_STRIP: {
        const auto* p = static_cast<const NNS_PRIMLIST_STRIP*>(entry.primlist);
        if (!im.span(p, sizeof(*p), 4, "strip list") || !_nnCheckIndexStride(im, p->index_stride) ||
            !im.array(p->strip_lengths, p->strip_count, 2, 2, "strip lengths"))
            return false;
        // All strips share one run of indices, so its length comes from the sum of the strip
        // lengths. Strips of 5 and 4 vertices with 2 indices per vertex need 9 * 2 * 2 = 36 bytes.
        unsigned long long total = 0;
        for (int i = 0; i < p->strip_count; ++i)
            total += p->strip_lengths[i];
        // When every strip is empty the indices pointer is not examined, and may be null.
        return total == 0 || im.span(p->indices, total * p->index_stride * 2, 2, "strip indices");
    }
    case NNE_PRIMLISTTYPE_TRIANGLE:
    case NNE_PRIMLISTTYPE_QUAD: {
        const auto* p = static_cast<const NNS_PRIMLIST_TRIANGLE*>(entry.primlist);
        // Triangles and quads share one record layout and differ only in corners. With 3 indices
        // per vertex a triangle takes 2 * 3 * 3 = 18 bytes and a quad 2 * 4 * 3 = 24.
        const int corners = (type == NNE_PRIMLISTTYPE_QUAD) ? 4 : 3;
        return im.span(p, sizeof(*p), 4, "triangle list") && _nnCheckIndexStride(im, p->index_stride) &&
               im.array(p->indices, p->prim_count, 2u * corners * p->index_stride, 2, "triangle indices");
    }
    case NNE_PRIMLISTTYPE_TRIQUAD: {
        const auto* p = static_cast<const NNS_PRIMLIST_TRIQUAD*>(entry.primlist);
        // The order matters: the record must be readable before index_stride is read, and the
        // stride must be in range before it is multiplied into an element size.
        return im.span(p, sizeof(*p), 4, "triangle and quad list") &&
               _nnCheckIndexStride(im, p->index_stride) &&
               im.array(p->triangles, p->triangle_count, 6u * p->index_stride, 2, "triangle indices") &&
               im.array(p->quads, p->quad_count, 8u * p->index_stride, 2, "quad indices");
    }
    default:
        return true;
    }
}

// Every index of a common primitive list names an element of its channel.
bool _nnCheckCommonIndices(const NNImage& im, const uint16_t* idx, unsigned long long vertices,
                           int32_t k, const NNS_VTXLIST_COMMON_DESC* v)
{
    // Indices are interleaved by vertex, k at a time, with slot c naming an element of channel c.
    // With k = 2, vertex 3 uses idx[6] for channel 0 and idx[7] for channel 1.
    for (unsigned long long i = 0; i < vertices; ++i)
        for (int c = 0; c < k; ++c)
            if (idx[i * k + c] >= v->channel[c].element_count || v->channel[c].elements == nullptr)
                return im.error("vertex index beyond its channel", idx[i * k + c]);
    return true;
}

// Compares each index of each primitive with the number of vertices. It reads through
// index_pointers, so _nnCheckPrimList must have accepted the list first, and the list must not use
// a buffer object.
bool _nnCheckGLIndices(const NNImage& im, const NNS_PRIMLIST_GL_DESC* p, int32_t vertex_count)
{
    const size_t isize = _nnIndexTypeSize(p->index_type);
    for (int i = 0; i < p->prim_count; ++i) {
        const unsigned char* base = static_cast<const unsigned char*>(p->index_pointers[i]);
        for (int j = 0; j < p->index_counts[i]; ++j) {
            // Cleared for each index because memcpy fills only isize bytes; the others must be 0
            // for a 1-byte or 2-byte index to come out right, which relies on little-endian byte
            // order.
            uint32_t v = 0;
            std::memcpy(&v, base + static_cast<size_t>(j) * isize, isize);
            if (v >= static_cast<uint32_t>(vertex_count))
                return im.error("vertex index beyond its vertex list", v);
        }
    }
    return true;
}

// The index values a meshset draws, against the vertex list it draws them from.
bool _nnCheckMeshsetIndices(const NNImage& im, const NNS_VTXLISTPTR& vl, const NNS_PRIMLISTPTR& pl)
{
    if ((vl.type & NNE_VTXLISTTYPE_GL) && (pl.type & NNE_PRIMLISTTYPE_GL)) {
        // The index values are in the buffer object, so there is nothing in the image to read.
        if (pl.type & NNE_PRIMLISTTYPE_BUFFER_OBJECT)
            return true;
        const auto* v = static_cast<const NNS_VTXLIST_GL_DESC*>(vl.vtxlist);
        return _nnCheckGLIndices(im, static_cast<const NNS_PRIMLIST_GL_DESC*>(pl.primlist),
                                 v->vertex_count);
    }
    if ((vl.type & NNE_VTXLISTTYPE_GL) || (vl.type & NNE_VTXLISTTYPE_COMMON_MASK) == 0 ||
        (pl.type & NNE_PRIMLISTTYPE_GL))
        return true;
    const auto* v = static_cast<const NNS_VTXLIST_COMMON_DESC*>(vl.vtxlist);
    switch (pl.type) {
    case NNE_PRIMLISTTYPE_STRIP_CW:
    case NNE_PRIMLISTTYPE_STRIP: {
        const auto* p = static_cast<const NNS_PRIMLIST_STRIP*>(pl.primlist);
        // Summed again just as in _nnCheckPrimList, so the loop reads exactly the indices whose
        // extent was checked there.
        unsigned long long total = 0;
        for (int i = 0; i < p->strip_count; ++i)
            total += p->strip_lengths[i];
        return _nnCheckCommonIndices(im, p->indices, total, p->index_stride, v);
    }
    case NNE_PRIMLISTTYPE_TRIANGLE:
    case NNE_PRIMLISTTYPE_QUAD: {
        const auto* p = static_cast<const NNS_PRIMLIST_TRIANGLE*>(pl.primlist);
        const int corners = (pl.type == NNE_PRIMLISTTYPE_QUAD) ? 4 : 3;
        // A count of 0 or less must be caught before the product, which is unsigned and would turn
        // a negative count into a huge one. The 1ull factor makes the product 64 bits wide.
        return p->prim_count <= 0 ||
               _nnCheckCommonIndices(im, p->indices, 1ull * p->prim_count * corners, p->index_stride, v);
    }
    case NNE_PRIMLISTTYPE_TRIQUAD: {
        const auto* p = static_cast<const NNS_PRIMLIST_TRIQUAD*>(pl.primlist);
        return (p->triangle_count <= 0 ||
                _nnCheckCommonIndices(im, p->triangles, 3ull * p->triangle_count, p->index_stride, v)) &&
               (p->quad_count <= 0 ||
                _nnCheckCommonIndices(im, p->quads, 4ull * p->quad_count, p->index_stride, v));
    }
    default:
        return true;
    }
}

// Links name real nodes, parents come before their children, every child and
// sibling names the parent it hangs from, and no sibling chain loops.
bool _nnCheckNodes(const NNImage& im, const NNS_NODE* nodes, int32_t count, int32_t palette_size)
{
    for (int i = 0; i < count; ++i) {
        const NNS_NODE& n = nodes[i];
        // -1 is allowed and stands for a node without a matrix; other values must be below the
        // palette size.
        if (n.matrix_id < -1 || n.matrix_id >= palette_size)
            return im.error("node matrix index beyond the palette", n.matrix_id);
        // Node 0 is the only root. A parent index below the node's own means that one forward pass
        // meets each parent before its children, and that every walk up the parents ends at node
        // 0.
        if (i == 0 ? n.parent != -1 : (n.parent < 0 || n.parent >= i))
            return im.error("node parent out of order", i);
        // The range is tested before nodes[n.child] is read. 0 is refused because node 0 is the
        // root and cannot be a child.
        if (n.child != -1 && (n.child <= 0 || n.child >= count || nodes[n.child].parent != i))
            return im.error("node child link broken", i);
        // Siblings must share a parent. Node 0 can have no sibling: that node would need parent -1
        // too, and would then fail the parent test on its own turn.
        if (n.sibling != -1 &&
            (n.sibling <= 0 || n.sibling >= count || nodes[n.sibling].parent != n.parent))
            return im.error("node sibling link broken", i);
    }
    // Needs the pass above to have finished, because it follows sibling links without testing
    // their range.
    for (int i = 0; i < count; ++i) {
        int steps = 0;
        for (int s = nodes[i].sibling; s != -1; s = nodes[s].sibling)
            if (++steps > count)
                return im.error("node sibling chain loops", i);
    }
    return true;
}

// Works from the object record down to the index values. Materials, vertex lists, primitive lists
// and nodes come before the subobjects, whose meshsets refer to them by index.
bool _nnCheckObject(const NNImage& im, const NNS_OBJECT* o)
{
    // The record must be tested first: the conditions after it read its fields and run only if it
    // lies inside the image.
    if (!im.span(o, sizeof(*o), 4, "object record") ||
        !im.array(o->materials, o->material_count, sizeof(NNS_MATERIALPTR), 4, "material list") ||
        !im.array(o->vtxlists, o->vtxlist_count, sizeof(NNS_VTXLISTPTR), 4, "vertex list array") ||
        !im.array(o->primlists, o->primlist_count, sizeof(NNS_PRIMLISTPTR), 4, "primitive list array") ||
        !im.array(o->nodes, o->node_count, sizeof(NNS_NODE), 4, "node array") ||
        !im.array(o->subobjs, o->subobj_count, sizeof(NNS_SUBOBJ), 4, "subobject array"))
        return false;
    // Comes before _nnCheckNodes, whose sibling walk restarts at every node, so its cost can grow
    // with the square of this count.
    if (o->node_count > 0x7FFF)
        return im.error("too many nodes", o->node_count);
    for (int i = 0; i < o->material_count; ++i)
        if (!_nnCheckMaterial(im, o->materials[i]))
            return false;
    for (int i = 0; i < o->vtxlist_count; ++i)
        if (!_nnCheckVtxList(im, o->vtxlists[i], o->matrix_count))
            return false;
    for (int i = 0; i < o->primlist_count; ++i)
        if (!_nnCheckPrimList(im, o->primlists[i]))
            return false;
    if (!_nnCheckNodes(im, o->nodes, o->node_count, o->matrix_count))
        return false;
    for (int s = 0; s < o->subobj_count; ++s) {
        const NNS_SUBOBJ& sub = o->subobjs[s];
        if (!im.array(sub.meshsets, sub.meshset_count, sizeof(NNS_MESHSET), 4, "meshset array") ||
            !im.array(sub.texture_indices, sub.texture_index_count, 4, 4, "subobject index list"))
            return false;
        for (int m = 0; m < sub.meshset_count; ++m) {
            const NNS_MESHSET& ms = sub.meshsets[m];
            // These four indices must be in range before _nnCheckMeshsetIndices is called below,
            // which uses two of them as subscripts.
            if (!im.index(ms.node_index, o->node_count, "meshset node index") ||
                !im.index(ms.material_index, o->material_count, "meshset material index") ||
                !im.index(ms.vtxlist_index, o->vtxlist_count, "meshset vertex list index") ||
                !im.index(ms.primlist_index, o->primlist_count, "meshset primitive list index"))
                return false;
            // matrix_index is tested only for rigid subobjects; in others it may hold any value.
            if ((sub.type & NNE_SUBOBJTYPE_RIGID) &&
                !im.index(ms.matrix_index, o->matrix_count, "meshset matrix index"))
                return false;
            if (!_nnCheckMeshsetIndices(im, o->vtxlists[ms.vtxlist_index], o->primlists[ms.primlist_index]))
                return false;
        }
    }
    return true;
}

// Checks a motion and the key array of each submotion. Key sizes come from the same functions that
// are exported for node, camera and light motions.
bool _nnCheckMotion(const NNImage& im, const NNS_MOTION* m)
{
    if (!im.span(m, sizeof(*m), 4, "motion record") ||
        !im.array(m->submotions, m->submotion_count, sizeof(NNS_SUBMOTION), 4, "submotion array"))
        return false;
    for (int i = 0; i < m->submotion_count; ++i) {
        const NNS_SUBMOTION& s = m->submotions[i];
        if (s.type == 0)
            continue;
        // A motion is read by the evaluator of each kind its type names; the
        // largest key any of them reads bounds the array.
        const size_t node_key =
            (m->type & NNE_MOTIONTYPE_NODE) ? nnGetNodeSubMotionKeySize(s.type, s.ip_type) : 0;
        size_t key = node_key;
        if (m->type & NNE_MOTIONTYPE_CAMERA)
            key = std::max(key, nnGetCameraSubMotionKeySize(s.type, s.ip_type));
        if (m->type & NNE_MOTIONTYPE_LIGHT)
            key = std::max(key, nnGetLightSubMotionKeySize(s.type, s.ip_type));
        // None of the kinds named by the motion has a key size for this submotion, so its length
        // is unknown. Its pointer must still be null or point into the image, hence the span of 0
        // bytes.
        if (key == 0) {
            if (!im.span(s.keys, 0, 1, "submotion keys", true))
                return false;
            continue;
        }
        // The target id is tested only when the node key size is nonzero; a camera or light
        // submotion may carry a negative one.
        if (node_key != 0 && s.id < 0)
            return im.error("submotion target below 0", s.id);
        // Needed because array would accept an empty key list.
        if (s.key_count < 1)
            return im.error("submotion without keys", i);
        // Key sizes that are a multiple of 4 need 4-byte alignment; others, such as a 6-byte key,
        // need only 2.
        if (!im.array(s.keys, s.key_count, key, key % 4 == 0 ? 4 : 2, "submotion keys"))
            return false;
    }
    return true;
}

bool _nnCheckNodeNames(const NNImage& im, const NNS_NODENAMELIST* l)
{
    if (!im.span(l, sizeof(*l), 4, "node name list") ||
        !im.array(l->names, l->count, sizeof(NNS_NODENAME), 4, "node names"))
        return false;
    for (int i = 0; i < l->count; ++i) {
        const char* name = l->names[i].name;
        // One byte must be inside the image, which makes room below at least 1 and keeps the
        // search from starting at or past the end.
        if (!im.span(name, 1, 1, "node name"))
            return false;
        // The search stops at the end of the image. For a name at offset 96 of a 100-byte image,
        // the terminator must be among the last 4 bytes.
        const size_t room = im.size - static_cast<size_t>(name - im.base);
        if (std::memchr(name, 0, room) == nullptr)
            return im.fail("unterminated node name", name);
    }
    return true;
}

// Shared path of the three set-up functions: relocate, check, then either return the record or put
// the offsets back. On failure the block holds its original contents, so the caller may try again
// or discard it.
template <typename Record, typename Check>
Record* _nnSetUpImage(void* block, size_t size, const uint32_t* entries, int count,
                      uint32_t record_offset, const char* caller, Check check)
{
    // Must come before the check, which expects absolute addresses. When it fails it has written
    // nothing, so there is nothing to undo.
    if (!nnRelocateImage(block, size, entries, count))
        return nullptr;
    const NNImage im = {static_cast<const char*>(block), size, caller};
    Record* record = reinterpret_cast<Record*>(static_cast<char*>(block) + record_offset);
    // An offset beyond the image stops the condition before check is called. An offset inside it
    // but too near the end is caught by the span test of the record.
    if (record_offset > size || !check(im, record)) {
        // check prints its own message, so only the offset failure still needs one.
        if (record_offset > size)
            im.error("record offset beyond the image", record_offset);
        nnUnrelocateImage(block, entries, count);
        return nullptr;
    }
    return record;
}

}  // namespace

// Turns the offsets stored at the listed positions into addresses by adding the block address. One
// pass validates every entry and a second one writes, so a bad entry leaves the block untouched.
// Returns 1 on success and 0 on failure.
int nnRelocateImage(void* block, size_t size, const uint32_t* entries, int count)
{
    const NNImage im = {static_cast<const char*>(block), size, "nnRelocateImage"};
    // The comma expression prints the message, drops the false that error returns and yields 0 as
    // the int result.
    if (block == nullptr || (reinterpret_cast<uintptr_t>(block) & 3) != 0)
        return im.error("image block missing or not aligned to 4 bytes", 0), 0;
    if (count > 0 && entries == nullptr)
        return im.error("offset list missing", count), 0;
    for (int i = 0; i < count; ++i) {
        // The low two bits of an entry are ignored: 0x43 refers to the word at 0x40.
        // nnUnrelocateImage must mask in the same way to find the same words.
        const uint32_t off = entries[i] & ~3u;
        // The first test keeps the subtraction from wrapping. In a 100-byte image offset 96 is the
        // last one accepted, as a whole 4-byte word must fit.
        if (off > size || size - off < 4)
            return im.error("offset list entry outside the image", static_cast<long long>(off)), 0;
        uint32_t stored;
        std::memcpy(&stored, im.base + off, 4);
        // An offset equal to the size is let through here; it becomes a one-past-the-end pointer,
        // which span later accepts only for 0 bytes.
        if (stored > size)
            return im.error("stored offset outside the image", static_cast<long long>(stored)), 0;
    }
    const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block));
    for (int i = 0; i < count; ++i) {
        char* word = static_cast<char*>(block) + (entries[i] & ~3u);
        uint32_t v;
        std::memcpy(&v, word, 4);
        // With the block at 0x10000000, a stored 0x40 becomes 0x10000040. A stored 0 becomes the
        // block address, not null, so a pointer meant to stay null must not be in the list.
        v += address;
        std::memcpy(word, &v, 4);
    }
    return 1;
}

// Exact inverse of nnRelocateImage. It tests nothing, so call it only after that function has
// succeeded, with the same entries and with the block still at the same address; otherwise the
// subtraction does not give back the stored offsets.
void nnUnrelocateImage(void* block, const uint32_t* entries, int count)
{
    const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block));
    for (int i = 0; i < count; ++i) {
        char* word = static_cast<char*>(block) + (entries[i] & ~3u);
        uint32_t v;
        std::memcpy(&v, word, 4);
        v -= address;
        std::memcpy(word, &v, 4);
    }
}

// For an image that is already relocated: object must point into block, and the block is only
// read. Returns 1 if every check passes, else 0 after a message on stderr.
int nnCheckObjectImage(const NNS_OBJECT* object, const void* block, size_t size)
{
    const NNImage im = {static_cast<const char*>(block), size, "nnCheckObjectImage"};
    return _nnCheckObject(im, object) ? 1 : 0;
}

// Same contract as nnCheckObjectImage, for a motion record.
int nnCheckMotionImage(const NNS_MOTION* motion, const void* block, size_t size)
{
    const NNImage im = {static_cast<const char*>(block), size, "nnCheckMotionImage"};
    return _nnCheckMotion(im, motion) ? 1 : 0;
}

// Same contract as nnCheckObjectImage, for a node name list; success also means that each name
// ends inside the block.
int nnCheckNodeNameListImage(const NNS_NODENAMELIST* list, const void* block, size_t size)
{
    const NNImage im = {static_cast<const char*>(block), size, "nnCheckNodeNameListImage"};
    return _nnCheckNodeNames(im, list) ? 1 : 0;
}

// Relocates the block in place and returns the record at record_offset bytes from its start, or
// null. The result points into block, so the block must stay alive and unmoved while the object is
// in use.
NNS_OBJECT* nnSetUpObjectImage(void* block, size_t size, const uint32_t* entries, int count,
                               uint32_t record_offset)
{
    return _nnSetUpImage<NNS_OBJECT>(block, size, entries, count, record_offset, "nnSetUpObjectImage",
                                     _nnCheckObject);
}

NNS_MOTION* nnSetUpMotionImage(void* block, size_t size, const uint32_t* entries, int count,
                               uint32_t record_offset)
{
    return _nnSetUpImage<NNS_MOTION>(block, size, entries, count, record_offset, "nnSetUpMotionImage",
                                     _nnCheckMotion);
}

NNS_NODENAMELIST* nnSetUpNodeNameListImage(void* block, size_t size, const uint32_t* entries,
                                           int count, uint32_t record_offset)
{
    return _nnSetUpImage<NNS_NODENAMELIST>(block, size, entries, count, record_offset,
                                           "nnSetUpNodeNameListImage", _nnCheckNodeNames);
}

namespace {

// How a camera or light motion evaluates a channel group.
enum _NNChannelRule : uint8_t {
    _NN_TRANSLATION,    // the node translation channel
    _NN_ROTATION,       // the node rotation channel
    _NN_CAMERA_VECTOR,  // three floats when any camera group is whole, else one
    _NN_LIGHT_VECTOR,   // three floats when this group is whole, else one
    _NN_ANGLE,          // one angle of 32 or 16 bits
    _NN_SCALAR,         // one float
};

struct _NNChannel {
    // Bits of the submotion type that belong to this group. One shared bit is enough to select the
    // entry.
    uint32_t mask;
    _NNChannelRule rule;
};

// The groups in the order the evaluators test them; the first with a bit set
// decides.
const _NNChannel _nnCameraChannels[] = {
    {0x700, _NN_TRANSLATION},     {0x7800, _NN_ROTATION},     {0x1C0000, _NN_CAMERA_VECTOR},
    {0x10000000, _NN_ANGLE},      {0x200000, _NN_ANGLE},      {0x1C00000, _NN_CAMERA_VECTOR},
    {0xE000000, _NN_CAMERA_VECTOR}, {0xE0000000, _NN_SCALAR},
};
// The order differs from the camera table and must be kept, and the same bit can mean another
// thing: 0x200000 is an angle for a camera but part of a vector group here.
const _NNChannel _nnLightChannels[] = {
    {0xE00000, _NN_LIGHT_VECTOR}, {0x2000000, _NN_SCALAR},     {0x700, _NN_TRANSLATION},
    {0xC000000, _NN_SCALAR},      {0x1C0000, _NN_LIGHT_VECTOR}, {0x30000000, _NN_ANGLE},
    {0x7800, _NN_ROTATION},       {0xC0000000, _NN_SCALAR},
};

// Key size for one interpolated float. As in the other size helpers, 0 means that the
// interpolation kind has no such key.
size_t _nnF1KeySize(uint32_t kind)
{
    switch (kind) {
    case NNE_MOTIONIP_LINEAR:
    case NNE_MOTIONIP_CONSTANT:
        return sizeof(NNS_KEY_F1);
    case NNE_MOTIONIP_BEZIER:
        return sizeof(NNS_KEY_BEZIER_F1);
    case NNE_MOTIONIP_SISPLINE:
        return sizeof(NNS_KEY_SISPLINE_F1);
    default:
        return 0;
    }
}

// Three-float keys exist only for linear and constant interpolation; Bezier and SI-spline give 0
// and are available for single floats only.
size_t _nnF3KeySize(uint32_t kind)
{
    return (kind == NNE_MOTIONIP_LINEAR || kind == NNE_MOTIONIP_CONSTANT) ? sizeof(NNS_KEY_F3) : 0;
}

// One angle of a rotation, field of view, roll or cone channel.
size_t _nnOneAngleKeySize(bool angle16, uint32_t kind)
{
    const bool lin_const = kind == NNE_MOTIONIP_LINEAR || kind == NNE_MOTIONIP_CONSTANT;
    // 16-bit angles have no Bezier key, so that kind gives 0 here although it is valid for 32-bit
    // angles.
    if (angle16)
        return lin_const                       ? sizeof(NNS_KEY_A16_1)
               : kind == NNE_MOTIONIP_SISPLINE ? sizeof(NNS_KEY_SISPLINE_A16)
                                               : 0;
    return lin_const                       ? sizeof(NNS_KEY_A32_1)
           : kind == NNE_MOTIONIP_BEZIER   ? sizeof(NNS_KEY_BEZIER_A32)
           : kind == NNE_MOTIONIP_SISPLINE ? sizeof(NNS_KEY_SISPLINE_A32)
                                           : 0;
}

// Finds the first group that shares a bit with type and sizes the key by its rule. Later groups
// are not consulted even when that rule yields 0, so the table order is part of the result.
size_t _nnChannelKeySize(const _NNChannel* channels, size_t count, uint32_t type, uint32_t ip_type)
{
    const uint32_t kind = ip_type & NNE_MOTIONIP_MASK;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t group = channels[i].mask;
        if ((type & group) == 0)
            continue;
        switch (channels[i].rule) {
        case _NN_TRANSLATION:
            // Only the translation bits are passed on, because nnGetNodeSubMotionKeySize tests
            // rotation first and a stray rotation bit would change the answer.
            return nnGetNodeSubMotionKeySize(type & NNE_SMOTTYPE_TRANSLATION_MASK, ip_type);
        case _NN_ROTATION:
            // The angle format bits go along with the rotation bits, as they choose between 16-bit
            // and 32-bit keys.
            return nnGetNodeSubMotionKeySize(
                type & (NNE_SMOTTYPE_ROTATION_MASK | NNE_SMOTTYPE_ANGLE_FORMAT_MASK), ip_type);
        case _NN_CAMERA_VECTOR: {
            // All three camera vector groups are examined, not just the matching one. Type
            // 0x1C40000 matches 0x1C0000 with a single bit, yet counts as whole because 0x1C00000
            // is complete.
            const bool whole = (type & 0x1C0000) == 0x1C0000 || (type & 0x1C00000) == 0x1C00000 ||
                               (type & 0xE000000) == 0xE000000;
            return whole ? _nnF3KeySize(kind) : _nnF1KeySize(kind);
        }
        case _NN_LIGHT_VECTOR:
            // Here only the matching group counts: 0xE00000 gives a three-float key, while
            // 0x200000 alone gives a single float.
            return (type & group) == group ? _nnF3KeySize(kind) : _nnF1KeySize(kind);
        case _NN_ANGLE:
            // 32-bit keys by bit 3, else 16-bit keys by bit 4.
            if (type & 0x8)
                return _nnOneAngleKeySize(false, kind);
            return (type & 0x10) ? _nnOneAngleKeySize(true, kind) : 0;
        case _NN_SCALAR:
            return _nnF1KeySize(kind);
        }
    }
    return 0;
}

}  // namespace

// Key size of a node submotion, or 0 if the combination of type and interpolation has none.
// Rotation is tested first, then translation, scale, user data and node hiding; the first one
// present decides, and the bits of the rest are ignored.
size_t nnGetNodeSubMotionKeySize(uint32_t type, uint32_t ip_type)
{
    const uint32_t kind = ip_type & NNE_MOTIONIP_MASK;
    const bool lin_const = kind == NNE_MOTIONIP_LINEAR || kind == NNE_MOTIONIP_CONSTANT;
    const bool quat = kind == NNE_MOTIONIP_QUAT_LERP || kind == NNE_MOTIONIP_QUAT_SLERP ||
                      kind == NNE_MOTIONIP_QUAT_SQUAD;
    // Any angle format other than the 16-bit one is sized as 32-bit.
    const bool angle16 = (type & NNE_SMOTTYPE_ANGLE_FORMAT_MASK) == NNE_SMOTTYPE_ANGLE_16;
    if (const uint32_t r = type & NNE_SMOTTYPE_ROTATION_MASK) {
        if (r == NNE_SMOTTYPE_ROTATION_X || r == NNE_SMOTTYPE_ROTATION_Y || r == NNE_SMOTTYPE_ROTATION_Z)
            return _nnOneAngleKeySize(angle16, kind);
        // The quaternion interpolation kinds are also accepted for XYZ angle triples, with the
        // same key layout as linear and constant.
        if (r == NNE_SMOTTYPE_ROTATION_XYZ)
            return (lin_const || quat) ? (angle16 ? sizeof(NNS_KEY_A16_3) : sizeof(NNS_KEY_A32_3)) : 0;
        // Quaternion keys accept constant and the three quaternion kinds, but not plain linear.
        if (r == NNE_SMOTTYPE_QUATERNION)
            return (kind == NNE_MOTIONIP_CONSTANT || quat) ? sizeof(NNS_KEY_QUAT) : 0;
        return 0;
    }
    const uint32_t t = type & NNE_SMOTTYPE_TRANSLATION_MASK;
    const uint32_t s = type & NNE_SMOTTYPE_SCALE_MASK;
    if (t || s) {
        // If any translation bit is set, the scale bits are ignored, here and in the two lines
        // below.
        const bool all = t ? t == NNE_SMOTTYPE_TRANSLATION_XYZ : s == NNE_SMOTTYPE_SCALE_XYZ;
        const uint32_t c = t ? t : s;
        const bool single = t ? (c == 0x100 || c == 0x200 || c == 0x400)
                              : (c == 0x8000 || c == 0x10000 || c == 0x20000);
        if (all)
            return _nnF3KeySize(kind);
        // Exactly one axis gives a single float. Two axes, such as 0x300, are neither whole nor
        // single and give 0.
        return single ? _nnF1KeySize(kind) : 0;
    }
    if (const uint32_t u = type & NNE_SMOTTYPE_USER_MASK) {
        // Trigger interpolation is accepted only for this integer type; the float user type goes
        // through the ordinary single-float sizes.
        if (u == NNE_SMOTTYPE_USER_UINT32)
            return (lin_const || kind == NNE_MOTIONIP_TRIGGER) ? sizeof(NNS_KEY_U1) : 0;
        return u == NNE_SMOTTYPE_USER_FLOAT ? _nnF1KeySize(kind) : 0;
    }
    if (type & NNE_SMOTTYPE_NODEHIDE)
        return kind == NNE_MOTIONIP_CONSTANT ? sizeof(NNS_KEY_S32) : 0;
    return 0;
}

// Camera view of the same type bits; 0 means that no group matches or that the interpolation kind
// does not suit the group.
size_t nnGetCameraSubMotionKeySize(uint32_t type, uint32_t ip_type)
{
    return _nnChannelKeySize(_nnCameraChannels, std::size(_nnCameraChannels), type, ip_type);
}

size_t nnGetLightSubMotionKeySize(uint32_t type, uint32_t ip_type)
{
    return _nnChannelKeySize(_nnLightChannels, std::size(_nnLightChannels), type, ip_type);
}
