/*
 * Checks the deep copy of a model object: its measured size, its contents, the sharing of records
 * and its independence from the source. One walker visits the pointers of an object in a fixed
 * order, so source and copy can be flattened into two lists and compared by index. A builder class
 * supplies an object with a wide mix of records, and a guarded block receives the copy and shows
 * writes past its measured end. Callers measure, allocate that many bytes, then copy; the list
 * functions measure when given a null output.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "model/DrawObj/nncopyobject.h"
#include "tests/model/nndraw_fixture.h"

namespace {

using nntest::makeQuad;
using nntest::ModelBuilder;
using nntest::QuadVertex;

// Every pointer a copy redirects, with the bytes it leads to (0 when only the address matters).
using PointerVisitor = std::function<void(const void* p, size_t bytes, const char* what)>;

// Visits a table before the records it leads to, and reports optional pointers even when null,
// with a size of 0, so two objects of the same shape give lists that line up by index. Sizes are
// literals for a layout with 4-byte pointers: an entry of 8 bytes is a type word and a pointer.
void walkObject(const NNS_OBJECT* o, const PointerVisitor& visit)
{
    visit(o->materials, 8u * o->material_count, "material entries");
    for (int i = 0; i < o->material_count; ++i) {
        const NNS_MATERIALPTR& e = o->materials[i];
        if (e.type & NNE_MATERIALTYPE_STDSHADER) {
            const auto* m = static_cast<const NNS_MATERIAL_STDSHADER_DESC*>(e.material);
            // The user profile adds one 4-byte word, and type bit 4 says whether it is there.
            // Reading 32 bytes without the bit could run past the record.
            visit(m, (e.type & 4) ? 32 : 28, "std material");
            visit(m->color, sizeof(*m->color), "std colour");
            visit(m->logic, m->logic ? sizeof(*m->logic) : 0, "std logic");
            visit(m->texdesc, 64u * m->texdesc_count, "std texdescs");
            for (int t = 0; t < m->texdesc_count; ++t) {
                visit(m->texdesc[t].border_color, 16, "std border");
                visit(m->texdesc[t].filter, m->texdesc[t].filter ? 8 : 0, "std filter");
                visit(m->texdesc[t].lod, m->texdesc[t].lod ? 20 : 0, "std lod");
            }
        } else {
            const auto* m = static_cast<const NNS_MATERIAL_GLDESC*>(e.material);
            visit(m, 28, "material");
            visit(m->color, sizeof(*m->color), "colour");
            visit(m->back_color, m->back_color ? 76 : 0, "back colour");
            visit(m->logic, m->logic ? sizeof(*m->logic) : 0, "logic");
            visit(m->texdesc, 80u * m->texdesc_count, "texdescs");
            for (int t = 0; t < m->texdesc_count; ++t) {
                visit(m->texdesc[t].combine, m->texdesc[t].combine ? 28 : 0, "combine");
                visit(m->texdesc[t].border_color, m->texdesc[t].border_color ? 16 : 0, "border");
                visit(m->texdesc[t].filter, m->texdesc[t].filter ? 8 : 0, "filter");
                visit(m->texdesc[t].lod, m->texdesc[t].lod ? 20 : 0, "lod");
            }
        }
    }
    visit(o->vtxlists, 8u * o->vtxlist_count, "vertex entries");
    for (int i = 0; i < o->vtxlist_count; ++i) {
        const NNS_VTXLISTPTR& e = o->vtxlists[i];
        if (e.type & NNE_VTXLISTTYPE_GL) {
            const auto* l = static_cast<const NNS_VTXLIST_GL_DESC*>(e.vtxlist);
            visit(l, 36, "vertex list");
            visit(l->arrays, 20u * l->array_count, "arrays");
            for (int a = 0; a < l->array_count; ++a)
                visit(l->arrays[a].pointer, static_cast<size_t>(l->vertex_count) * l->arrays[a].stride, "array");
            visit(l->matrices, 2u * l->matrix_count, "matrix list");
        } else {
            const auto* l = static_cast<const NNS_VTXLIST_COMMON_DESC*>(e.vtxlist);
            visit(l, 64, "common list");
            for (const NNS_VTXCHANNEL& c : l->channel)
                visit(c.elements, static_cast<size_t>(c.element_count) * c.element_size, "channel");
        }
    }
    visit(o->primlists, 8u * o->primlist_count, "primitive entries");
    for (int i = 0; i < o->primlist_count; ++i) {
        const NNS_PRIMLISTPTR& e = o->primlists[i];
        if (e.type & NNE_PRIMLISTTYPE_GL) {
            const auto* l = static_cast<const NNS_PRIMLIST_GL_DESC*>(e.primlist);
            visit(l, 32, "primitive list");
            visit(l->index_counts, 4u * l->prim_count, "index counts");
            visit(l->index_pointers, 4u * l->prim_count, "index pointers");
            visit(l->data, static_cast<size_t>(l->data_size), "index data");
            // The index pointers lead into the data block visited just above, so a copy has to
            // redirect them to its own block; the bytes they lead to are 16-bit indices.
            for (int p = 0; p < l->prim_count; ++p)
                visit(l->index_pointers[p], 2u * l->index_counts[p], "first index");
        } else if (e.type == NNE_PRIMLISTTYPE_STRIP) {
            const auto* l = static_cast<const NNS_PRIMLIST_STRIP*>(e.primlist);
            visit(l, 20, "strip list");
            visit(l->strip_lengths, 2u * l->strip_count, "strip lengths");
            // The index total is the sum of the strip lengths: 3 + 4 + 3 gives 10 indices, 20
            // bytes at a stride of 1.
            int n = 0;
            for (int s = 0; s < l->strip_count; ++s)
                n += l->strip_lengths[s];
            visit(l->indices, 2u * l->index_stride * n, "strip indices");
        } else if (e.type == NNE_PRIMLISTTYPE_TRIANGLE || e.type == NNE_PRIMLISTTYPE_QUAD) {
            const auto* l = static_cast<const NNS_PRIMLIST_TRIANGLE*>(e.primlist);
            visit(l, 16, "triangle list");
            // Both kinds share one record layout and differ in corners per face: five triangles
            // take 15 indices, 30 bytes.
            visit(l->indices, 2u * l->index_stride * l->prim_count * (e.type == NNE_PRIMLISTTYPE_QUAD ? 4 : 3),
                  "triangle indices");
        } else if (e.type == NNE_PRIMLISTTYPE_TRIQUAD) {
            const auto* l = static_cast<const NNS_PRIMLIST_TRIQUAD*>(e.primlist);
            visit(l, 24, "triquad list");
            visit(l->triangles, 6u * l->index_stride * l->triangle_count, "triquad triangles");
            visit(l->quads, 8u * l->index_stride * l->quad_count, "triquad quads");
        }
    }
    visit(o->nodes, 144u * o->node_count, "nodes");
    visit(o->subobjs, 20u * o->subobj_count, "subobjects");
    for (int s = 0; s < o->subobj_count; ++s) {
        visit(o->subobjs[s].meshsets, 48u * o->subobjs[s].meshset_count, "meshsets");
        visit(o->subobjs[s].texture_indices, 4u * o->subobjs[s].texture_index_count, "texture indices");
    }
}

// The pointers of an object in walk order, with their contents.
struct Walked {
    const void* p;
    std::vector<uint8_t> bytes;
    const char* what;
};

// Takes a snapshot: the bytes are copied out, so later changes to the object do not show in it. A
// null pointer gives an empty entry, which keeps the positions of the following ones.
std::vector<Walked> walked(const NNS_OBJECT* o)
{
    std::vector<Walked> out;
    walkObject(o, [&out](const void* p, size_t n, const char* what) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        out.push_back({p, b != nullptr ? std::vector<uint8_t>(b, b + n) : std::vector<uint8_t>(), what});
    });
    return out;
}

// An object with every kind of record the copy handles.
class RichObject {
public:
    // The order of the steps matters: colours must exist before the hand-made materials borrow
    // them, and the common vertex list before later entries reuse it. The records added here by
    // address are members, so they last as long as this object.
    RichObject()
    {
        QuadVertex q[4];
        makeQuad(q, -0.5f, -0.5f, 0.5f, 0.5f);
        logic_ = {};
        logic_.src_factor = 0x302;
        b.addMaterial(1, 0, 0, 1, 0, &logic_);
        b.addMaterial(0, 1, 0, 1);
        // A fixed-function material with a back colour and a fully described texture.
        combine_ = {0x2100, {{1, 4}, {2, 5}, {3, 6}}, 7, {{8, 11}, {9, 12}, {10, 13}}};
        filter_ = {0x2601, 0x2703, 4.0f};
        lod_ = {1, 5, 0.5f, 4.0f, -1.0f};
        tex_ = {};
        tex_.combine = &combine_;
        tex_.border_color = border_;
        tex_.filter = &filter_;
        tex_.lod = &lod_;
        back_ = {};
        back_.diffuse = {0.2f, 0.3f, 0.4f, 1};
        fixed_ = {};
        // The colour belongs to material 0, so two materials share one record; the sharing tests
        // build on this.
        fixed_.color = &b.color(0);
        fixed_.back_color = &back_;
        fixed_.texdesc_count = 1;
        fixed_.texdesc = &tex_;
        b.addMaterialEntry(NNE_MATERIALTYPE_GLDESC, &fixed_);
        // A standard-shader material with a user profile sharing material 1's colour.
        stdtex_ = {};
        stdtex_.border_color = border_;
        stdtex_.lod = &lod_;
        std_ = {};
        std_.color = &b.color(1);
        std_.texdesc_count = 1;
        std_.texdesc = &stdtex_;
        std_.user_profile = 7;
        b.addMaterialEntry(NNE_MATERIALTYPE_STDSHADER | NNE_MATERIALTYPE_USER_PROFILE, &std_);

        b.addGLQuad(q, {0, 1, 1, 0, 1, 0, 0, 1}, 2, {10, 20, 30, 40}, {0, 1});
        const float pos[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        b.addCommonQuad(1, 12, pos);
        // A three-strip list (odd count) and triangle and triangle-quad lists on the common list.
        strip_ = {0, 1, 3, strip_lengths_, strip_indices_};
        // Three strip lengths take 6 bytes, so the indices behind them start off a whole word in
        // the copy.
        b.addListEntries({0x10000, b.vtxlist(1).vtxlist}, {NNE_PRIMLISTTYPE_STRIP, &strip_});
        tris_ = {0, 1, 5, tri_indices_};
        b.addListEntries({0x10000, b.vtxlist(1).vtxlist}, {NNE_PRIMLISTTYPE_TRIANGLE, &tris_});
        // Likewise one triangle takes 6 bytes and puts the quads off a whole word.
        triquad_ = {0, 1, 1, tri_indices_, 1, quad_indices_};
        b.addListEntries({0x10000, b.vtxlist(1).vtxlist}, {NNE_PRIMLISTTYPE_TRIQUAD, &triquad_});
        b.addSubObject(0x101, {{0, 0, 0, 0}, {1, 1, 2, 1}});
        b.addSubObject(0x201, {{0, 0, 3, 2}});
        b.subobj(0).texture_index_count = 2;
        b.subobj(0).texture_indices = texture_indices_;
        object = b.object(3);
        object->radius = 2.5f;
        object->version = 3;
    }
    // The object's records hold addresses of this instance's members, so a copied instance would
    // still point into the first one.
    RichObject(const RichObject&) = delete;

    ModelBuilder b;
    NNS_OBJECT* object;

private:
    NNS_MATERIAL_LOGIC logic_;
    NNS_TEXMAP_COMBINE combine_;
    NNS_TEXMAP_FILTER filter_;
    NNS_TEXMAP_LOD lod_;
    float border_[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    NNS_TEXMAP_DESC tex_;
    NNS_MATERIAL_COLOR back_;
    NNS_MATERIAL_GLDESC fixed_;
    NNS_TEXMAP_STDSHADER_DESC stdtex_;
    NNS_MATERIAL_STDSHADER_DESC std_;
    // These must add up to the number of indices below, 10, because the walk sizes the index data
    // from their sum.
    uint16_t strip_lengths_[3] = {3, 4, 3};
    uint16_t strip_indices_[10] = {0, 1, 2, 0, 1, 3, 2, 1, 2, 3};
    NNS_PRIMLIST_STRIP strip_;
    uint16_t tri_indices_[15] = {0, 1, 2, 0, 2, 3, 1, 2, 3, 0, 1, 3, 3, 2, 1};
    uint16_t quad_indices_[4] = {0, 1, 2, 3};
    NNS_PRIMLIST_TRIANGLE tris_;
    NNS_PRIMLIST_TRIQUAD triquad_;
    int32_t texture_indices_[2] = {4, 9};
};

// A block of the measured size followed by guard bytes.
struct Block {
    // Rounds up to whole words with at least 64 guard bytes after the measured size: 88 gives 39
    // words, 156 bytes, so 68 guard bytes. Word storage keeps the start aligned for the records
    // placed in it.
    explicit Block(size_t size) : size(size), words((size + 64) / 4 + 1, 0xA5A5A5A5u) {}
    uint8_t* data() { return reinterpret_cast<uint8_t*>(words.data()); }
    bool guardIntact() const
    {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(words.data());
        // Starts at the measured size itself, so a single byte written just past it is found,
        // unless it happens to be 0xA5.
        for (size_t i = size; i < words.size() * 4; ++i) {
            if (b[i] != 0xA5)
                return false;
        }
        return true;
    }
    // Tests the start address alone, so the caller checks the end of a piece separately. An
    // address at the very end counts as outside.
    bool contains(const void* p) const
    {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(words.data());
        return p >= b && p < b + size;
    }
    size_t size;
    std::vector<uint32_t> words;
};

TEST(CopyObject, CopyIsSelfContainedExactlySizedAndEqualInContent)
{
    RichObject rich;
    const size_t size = nnCalcObjectSize(rich.object);
    Block block(size);
    // The measured size and the size returned by the copy must agree, since the block is allocated
    // from the first.
    ASSERT_EQ(size, nnCopyObject(block.data(), rich.object, 0));
    EXPECT_TRUE(block.guardIntact());
    const NNS_OBJECT* copy = reinterpret_cast<const NNS_OBJECT*>(block.data());

    const std::vector<Walked> src = walked(rich.object);
    const std::vector<Walked> dst = walked(copy);
    ASSERT_EQ(src.size(), dst.size());
    size_t end = 0;
    for (size_t i = 0; i < dst.size(); ++i) {
        SCOPED_TRACE(dst[i].what);
        if (dst[i].p == nullptr) {
            EXPECT_EQ(src[i].p, nullptr);
            continue;
        }
        EXPECT_TRUE(block.contains(dst[i].p));
        // Pieces start on whole words, but for 16-bit data that follows other 16-bit data directly.
        if (std::strcmp(dst[i].what, "strip indices") != 0 && std::strcmp(dst[i].what, "triquad quads") != 0) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(dst[i].p) % 4, 0u);
        }
        // Records holding pointers differ from the source in them; compare the plain data.
        static const char* const kRecords[] = {"material entries", "std material", "std texdescs", "material",
                                               "texdescs", "vertex entries", "vertex list", "arrays",
                                               "common list", "primitive entries", "primitive list",
                                               "index pointers", "strip list", "triangle list", "triquad list",
                                               "subobjects"};
        // Records with pointers in them are told apart by name, so a new kind of record in the
        // walk has to be added to the list if it holds addresses.
        bool record = false;
        for (const char* r : kRecords)
            record = record || std::strcmp(r, dst[i].what) == 0;
        if (!record) {
            EXPECT_EQ(dst[i].bytes, src[i].bytes);
        }
        // Offset just behind this piece; the maximum is kept, as walk order need not be memory
        // order.
        const size_t last = static_cast<size_t>(static_cast<const uint8_t*>(dst[i].p) - block.data()) + dst[i].bytes.size();
        end = last > end ? last : end;
    }
    // Together these two show that the size is tight: no piece ends past it, and at most 4 bytes
    // are unused at the end.
    EXPECT_LE(end, size);
    EXPECT_GE(end + 4, size);  // the last piece ends the block (up to its rounding)
    EXPECT_EQ(copy->type, rich.object->type | NNE_OBJTYPE_COPY);
    EXPECT_EQ(copy->radius, 2.5f);
    EXPECT_EQ(copy->version, 3);
    EXPECT_EQ(copy->materials[3].type, 6u);  // standard shader with its user profile
    EXPECT_EQ(static_cast<const NNS_MATERIAL_STDSHADER_DESC*>(copy->materials[3].material)->user_profile, 7u);
}

TEST(CopyObject, CopySharesWhatTheSourceSharesAndIsIndependentOfIt)
{
    RichObject rich;
    Block block(nnCalcObjectSize(rich.object));
    nnCopyObject(block.data(), rich.object, 0);
    NNS_OBJECT* copy = reinterpret_cast<NNS_OBJECT*>(block.data());
    auto gl = [](const NNS_OBJECT* o, int i) { return static_cast<NNS_MATERIAL_GLDESC*>(o->materials[i].material); };
    auto std_ = [](const NNS_OBJECT* o, int i) {
        return static_cast<NNS_MATERIAL_STDSHADER_DESC*>(o->materials[i].material);
    };
    // Material 2 points at material 0's colour, material 3 (standard shader) at material 1's.
    EXPECT_EQ(gl(copy, 2)->color, gl(copy, 0)->color);
    EXPECT_EQ(std_(copy, 3)->color, gl(copy, 1)->color);
    EXPECT_NE(gl(copy, 0)->color, gl(copy, 1)->color);

    // Writes go into the copy: the change shows through material 2, which shares the record, while
    // the source keeps green at 0 from its red material 0.
    gl(copy, 0)->color->diffuse.g = 0.75f;
    NNS_VTXLIST_GL_DESC* list = static_cast<NNS_VTXLIST_GL_DESC*>(copy->vtxlists[0].vtxlist);
    static_cast<float*>(list->arrays[0].pointer)[0] = 9.0f;
    EXPECT_EQ(gl(copy, 2)->color->diffuse.g, 0.75f);
    EXPECT_EQ(gl(rich.object, 0)->color->diffuse.g, 0.0f);
    const NNS_VTXLIST_GL_DESC* src = static_cast<const NNS_VTXLIST_GL_DESC*>(rich.object->vtxlists[0].vtxlist);
    EXPECT_EQ(static_cast<const float*>(src->arrays[0].pointer)[0], -0.5f);
}

TEST(CopyObject, ASharedColourRecordIsCopiedOnce)
{
    RichObject shared, apart;
    auto gl = [](const NNS_OBJECT* o, int i) { return static_cast<NNS_MATERIAL_GLDESC*>(o->materials[i].material); };
    // This colour has the same contents as material 0's but another address. The copy grows by one
    // 76-byte record, which shows that sharing is found by address, not by comparing contents.
    NNS_MATERIAL_COLOR own = *gl(apart.object, 2)->color;
    gl(apart.object, 2)->color = &own;
    EXPECT_EQ(nnCalcObjectSize(apart.object), nnCalcObjectSize(shared.object) + 76);
    EXPECT_EQ(nnCopyMaterialList(nullptr, apart.object->materials, 4),
              nnCopyMaterialList(nullptr, shared.object->materials, 4) + 76);
}

TEST(CopyObject, EmptyObjectCopiesToItsHeader)
{
    NNS_OBJECT empty = {};
    empty.type = 0x11;
    // The header alone is 88 bytes. The copy flag 0x80 turns type 0x11 into 0x91.
    EXPECT_EQ(88u, nnCalcObjectSize(&empty));
    Block block(88);
    EXPECT_EQ(88u, nnCopyObject(block.data(), &empty, 0));
    EXPECT_TRUE(block.guardIntact());
    const NNS_OBJECT* copy = reinterpret_cast<const NNS_OBJECT*>(block.data());
    EXPECT_EQ(copy->type, 0x91u);
    EXPECT_EQ(copy->materials, nullptr);
    EXPECT_EQ(copy->subobjs, nullptr);
}

TEST(CopyObject, ListPiecesAreRoundedToWholeWords)
{
    // Three vertices of a 2-byte stride: 6 bytes of data become 8.
    uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    NNS_VTXARRAY_GL_DESC array = {NNE_VTXTYPE_COLOR, 2, 0x1401, 2, bytes};
    NNS_VTXLIST_GL_DESC list = {};
    list.type = NNE_VTXTYPE_COLOR;
    list.vertex_count = 3;
    list.array_count = 1;
    list.arrays = &array;
    NNS_VTXLISTPTR entry = {NNE_VTXLISTTYPE_GL, &list};
    // Entry 8, list 36, one array record 20, and 6 data bytes rounded to 8 make 72.
    EXPECT_EQ(8u + 36 + 20 + 8, nnCopyVertexList(nullptr, &entry, 1));
    // The fill is nonzero so that a null pointer or a size found later must have been written by
    // the copy.
    std::vector<uint32_t> out(32, 0xFFFFFFFFu);
    ASSERT_EQ(72u, nnCopyVertexList(out.data(), &entry, 1));
    const auto* copy = static_cast<const NNS_VTXLIST_GL_DESC*>(reinterpret_cast<NNS_VTXLISTPTR*>(out.data())->vtxlist);
    EXPECT_EQ(8, copy->data_size);
    EXPECT_EQ(0, std::memcmp(copy->arrays[0].pointer, bytes, 6));
    EXPECT_EQ(nullptr, copy->matrices);

    // Five triangles of one index a corner: 30 bytes of indices copied as 32.
    uint16_t idx[15] = {};
    NNS_PRIMLIST_TRIANGLE tris = {0, 1, 5, idx};
    NNS_PRIMLISTPTR prim = {NNE_PRIMLISTTYPE_TRIANGLE, &tris};
    EXPECT_EQ(8u + 16 + 32, nnCopyPrimitiveList(nullptr, &prim, 1));
    // An entry of an unknown kind keeps its type word alone.
    NNS_PRIMLISTPTR odd = {0x4, &tris};
    EXPECT_EQ(8u, nnCopyPrimitiveList(nullptr, &odd, 1));
    // Starts uninitialised, so the null list pointer below has to come from the copy.
    NNS_PRIMLISTPTR copied[1];
    nnCopyPrimitiveList(copied, &odd, 1);
    EXPECT_EQ(0x4u, copied[0].type);
    EXPECT_EQ(nullptr, copied[0].primlist);
}

TEST(CopyObject, InterleavedArraysAreNotReadPastTheDataBlock)
{
    // Two arrays interleaved in a 4-vertex block of 8-byte vertices: the second
    // array's last vertex ends 4 bytes before a full stride would.
    std::vector<uint8_t> data(32);
    // Byte values start at 1 so that none is 0, which tells copied data from the zeroed output.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i + 1);
    NNS_VTXARRAY_GL_DESC arrays[2] = {{NNE_VTXTYPE_COLOR, 4, 0x1401, 8, data.data()},
                                      {NNE_VTXTYPE_SPECULAR, 4, 0x1401, 8, data.data() + 4}};
    NNS_VTXLIST_GL_DESC list = {};
    list.type = NNE_VTXTYPE_COLOR | NNE_VTXTYPE_SPECULAR;
    list.vertex_count = 4;
    list.array_count = 2;
    list.arrays = arrays;
    // The block's extent limits the copying: the second array starts at byte 4, and 4 vertices of
    // 8 bytes would end at 36, past 32.
    list.data_size = 32;
    list.data = data.data();
    NNS_VTXLISTPTR entry = {NNE_VTXLISTTYPE_GL, &list};
    std::vector<uint32_t> out(nnCopyVertexList(nullptr, &entry, 1) / 4);
    nnCopyVertexList(out.data(), &entry, 1);
    const auto* copy = static_cast<const NNS_VTXLIST_GL_DESC*>(reinterpret_cast<NNS_VTXLISTPTR*>(out.data())->vtxlist);
    const uint8_t* second = static_cast<const uint8_t*>(copy->arrays[1].pointer);
    EXPECT_EQ(0, std::memcmp(second, data.data() + 4, 28));
    // From offset 4 to the end of the block there are 28 bytes. The output vector starts zeroed,
    // so byte 28 is 0 unless something from past the block was copied.
    EXPECT_EQ(0, second[28]);
    // The arrays are separated in the copy, with a full 4 * 8 bytes for each, so the data grows
    // from 32 to 64.
    EXPECT_EQ(64, copy->data_size);
}

TEST(CopyObject, CopyOfACopyHasTheSameLayout)
{
    RichObject rich;
    const size_t size = nnCalcObjectSize(rich.object);
    Block first(size);
    nnCopyObject(first.data(), rich.object, 0);
    const NNS_OBJECT* a = reinterpret_cast<const NNS_OBJECT*>(first.data());
    // A copy must measure the same as its source, so shared records were not duplicated and no
    // padding was added.
    ASSERT_EQ(size, nnCalcObjectSize(a));
    Block second(size);
    nnCopyObject(second.data(), a, 0);
    const NNS_OBJECT* b = reinterpret_cast<const NNS_OBJECT*>(second.data());
    EXPECT_EQ(b->type & NNE_OBJTYPE_COPY, NNE_OBJTYPE_COPY);
    const std::vector<Walked> wa = walked(a), wb = walked(b);
    ASSERT_EQ(wa.size(), wb.size());
    for (size_t i = 0; i < wa.size(); ++i) {
        SCOPED_TRACE(wa[i].what);
        ASSERT_EQ(wa[i].p == nullptr, wb[i].p == nullptr);
        if (wa[i].p == nullptr)
            continue;
        // Offsets are compared, not addresses, since the blocks differ: equal offsets mean the
        // second copy puts its pieces in the same places.
        EXPECT_EQ(static_cast<const uint8_t*>(wa[i].p) - first.data(), static_cast<const uint8_t*>(wb[i].p) - second.data());
        EXPECT_EQ(wa[i].bytes.size(), wb[i].bytes.size());
    }
}

}  // namespace
