/*
 * Checks that models, node name lists and motions stored as relocatable blocks become usable in
 * place, and that damaged ones are refused. ImageWriter builds each block: records go in with null
 * pointers, then link ties a pointer field to the offset of its target, and offsets() lists the
 * fields to relocate. A test takes a copy through image(), hands it to a set-up function with that
 * list, and reads the records through the returned pointer. Refusal tests look for the reason on
 * stderr, and those for models and motions also compare the block with a saved copy. The record
 * layouts assume 4-byte pointers.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "model/DrawObj/nnimage.h"
#include "model/Math/Interpolate/nninterpolate.h"
#include "tests/model/nnimage_writer.h"

namespace {

using nntest::ImageWriter;

// A model of three nodes (root, child, grandchild), a fixed-function and a
// standard-shader material, a GL vertex list with a strip and a common vertex
// list with triangles, in one rigid subobject of two meshsets.
struct ModelImage {
    ImageWriter w;
    // Byte offsets from the start of the image, kept for records that tests patch or compare; a
    // pointer read back must equal the image's address plus the offset here.
    uint32_t object = 0, nodes = 0, meshsets = 0, gl_vtx = 0, common_vtx = 0, strip_prim = 0,
             tri_prim = 0, tri_indices = 0, color = 0, gl_material = 0;

    ModelImage()
    {
        // Only the space is taken here, as the offsets of the parts are not known yet; the
        // contents are filled in at the end.
        object = w.reserve(sizeof(NNS_OBJECT));

        NNS_MATERIAL_COLOR col = {};
        col.diffuse = {0.25f, 0.5f, 0.75f, 1.0f};
        col.shininess = 16.0f;
        color = w.add(col);
        NNS_MATERIAL_LOGIC logic = {};
        logic.flag = 0x11;
        logic.src_factor = 0x302;
        const uint32_t logic_off = w.add(logic);
        const NNS_TEXMAP_FILTER filter = {0x2601, 0x2703, 4.0f};
        const uint32_t filter_off = w.add(filter);
        NNS_TEXMAP_DESC tex = {};
        tex.type = 0x100;
        tex.index = 2;
        const uint32_t tex_off = w.add(tex);
        w.link(tex_off + offsetof(NNS_TEXMAP_DESC, filter), filter_off);
        NNS_MATERIAL_GLDESC gm = {};
        gm.texdesc_count = 1;
        gl_material = w.add(gm);
        w.link(gl_material + offsetof(NNS_MATERIAL_GLDESC, color), color);
        w.link(gl_material + offsetof(NNS_MATERIAL_GLDESC, logic), logic_off);
        w.link(gl_material + offsetof(NNS_MATERIAL_GLDESC, texdesc), tex_off);
        NNS_MATERIAL_STDSHADER_DESC sm = {};
        sm.user_profile = 0xABCD;
        const uint32_t std_material = w.add(sm);
        w.link(std_material + offsetof(NNS_MATERIAL_STDSHADER_DESC, color), color);
        const NNS_MATERIALPTR mats[2] = {{NNE_MATERIALTYPE_GLDESC, nullptr}, {0x7, nullptr}};
        const uint32_t mats_off = w.addArray(mats, 2);
        // A list entry is a 4-byte type and a 4-byte pointer, so the pointers of entries 0 and 1
        // lie at 4 and 8 + 4 = 12.
        w.link(mats_off + 4, gl_material);
        w.link(mats_off + 12, std_material);

        // Four corners of three floats make 4 * 12 = 48 bytes, the size given in the GL vertex
        // list below. That list's array, its data pointer and the common list's first channel all
        // lead here.
        const float positions[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        const uint32_t pos_off = w.addArray(positions, 4);
        NNS_VTXARRAY_GL_DESC array = {NNE_VTXTYPE_POSITION, 3, 0x1406, 12, nullptr};
        const uint32_t array_off = w.add(array);
        w.link(array_off + offsetof(NNS_VTXARRAY_GL_DESC, pointer), pos_off);
        const uint16_t mtx_list[2] = {0, 1};
        const uint32_t mtx_off = w.addArray(mtx_list, 2);
        NNS_VTXLIST_GL_DESC vl = {NNE_VTXTYPE_POSITION, 4, 1, nullptr, 48, nullptr, 2, nullptr, 0};
        gl_vtx = w.add(vl);
        w.link(gl_vtx + offsetof(NNS_VTXLIST_GL_DESC, arrays), array_off);
        w.link(gl_vtx + offsetof(NNS_VTXLIST_GL_DESC, data), pos_off);
        w.link(gl_vtx + offsetof(NNS_VTXLIST_GL_DESC, matrices), mtx_off);

        NNS_VTXLIST_COMMON_DESC cv = {};
        cv.channel[0] = {1, 12, 3, nullptr};
        common_vtx = w.add(cv);
        // Works with the bare field offset only because channel[0] lies at the start of the common
        // vertex list.
        w.link(common_vtx + offsetof(NNS_VTXCHANNEL, elements), pos_off);
        const NNS_VTXLISTPTR vls[2] = {{NNE_VTXLISTTYPE_GL, nullptr}, {0x10000, nullptr}};
        const uint32_t vls_off = w.addArray(vls, 2);
        w.link(vls_off + 4, gl_vtx);
        w.link(vls_off + 12, common_vtx);

        const uint16_t strip[4] = {0, 1, 2, 3};
        const uint32_t strip_idx = w.addArray(strip, 4);
        const int32_t counts[1] = {4};
        const uint32_t counts_off = w.addArray(counts, 1);
        // index_pointers leads to a table of pointers, so the table's single entry is itself a
        // linked word and has to be relocated as well.
        const uint32_t ptrs_off = w.reserve(4);
        w.link(ptrs_off, strip_idx);
        NNS_PRIMLIST_GL_DESC pl = {5, nullptr, 0x1403, nullptr, 1, 8, nullptr, 0};
        strip_prim = w.add(pl);
        w.link(strip_prim + offsetof(NNS_PRIMLIST_GL_DESC, index_counts), counts_off);
        w.link(strip_prim + offsetof(NNS_PRIMLIST_GL_DESC, index_pointers), ptrs_off);
        w.link(strip_prim + offsetof(NNS_PRIMLIST_GL_DESC, data), strip_idx);
        const uint16_t tri[3] = {0, 1, 2};
        tri_indices = w.addArray(tri, 3);
        NNS_PRIMLIST_TRIANGLE tl = {0, 1, 1, nullptr};
        tri_prim = w.add(tl);
        w.link(tri_prim + offsetof(NNS_PRIMLIST_TRIANGLE, indices), tri_indices);
        const NNS_PRIMLISTPTR pls[2] = {{NNE_PRIMLISTTYPE_GL, nullptr},
                                        {NNE_PRIMLISTTYPE_TRIANGLE, nullptr}};
        const uint32_t pls_off = w.addArray(pls, 2);
        w.link(pls_off + 4, strip_prim);
        w.link(pls_off + 12, tri_prim);

        NNS_NODE n[3] = {};
        // Gives a chain of nodes 0, 1, 2 with parents -1, 0, 1 and children 1, 2, -1. The last
        // node has matrix -1, so ids 0 and 1 match the object's matrix_count of 2.
        for (int i = 0; i < 3; ++i) {
            n[i].matrix_id = static_cast<int16_t>(i < 2 ? i : -1);
            n[i].parent = static_cast<int16_t>(i - 1);
            n[i].child = static_cast<int16_t>(i < 2 ? i + 1 : -1);
            n[i].sibling = -1;
            n[i].translation = {0.0f, static_cast<float>(i), 0.0f};
            n[i].scale = {1, 1, 1};
            n[i].inv_init_mtx = nngUnitMatrix;
            n[i].radius = 1.5f;
        }
        nodes = w.addArray(n, 3);

        NNS_MESHSET ms[2] = {};
        ms[0] = {{0, 0, 0}, 2.0f, 0, 0, 0, 0, 0, {}};
        // Names the second material, vertex list, primitive list and matrix, the last valid index
        // of each, as the object counts two.
        ms[1] = {{1, 0, 0}, 1.0f, 1, 1, 1, 1, 1, {}};
        meshsets = w.addArray(ms, 2);
        NNS_SUBOBJ sub = {NNE_SUBOBJTYPE_OPAQUE | NNE_SUBOBJTYPE_RIGID, 2, nullptr, 0, nullptr};
        const uint32_t sub_off = w.add(sub);
        w.link(sub_off + offsetof(NNS_SUBOBJ, meshsets), meshsets);

        NNS_OBJECT o = {};
        o.center = {0.5f, 0.5f, 0};
        o.radius = 2.0f;
        o.material_count = 2;
        o.vtxlist_count = 2;
        o.primlist_count = 2;
        o.node_count = 3;
        o.matrix_count = 2;
        o.subobj_count = 1;
        o.type = 0x11;
        o.version = 3;
        // set writes the whole record, null pointers included, so it has to come before the links
        // below.
        w.set(object, o);
        w.link(object + offsetof(NNS_OBJECT, materials), mats_off);
        w.link(object + offsetof(NNS_OBJECT, vtxlists), vls_off);
        w.link(object + offsetof(NNS_OBJECT, primlists), pls_off);
        w.link(object + offsetof(NNS_OBJECT, nodes), nodes);
        w.link(object + offsetof(NNS_OBJECT, subobjs), sub_off);
    }
};

// Relocates the image where it lies, so the object's pointers lead into the vector, which must
// outlive the object and must not grow. The size is passed in bytes, four for each word, and the
// offset list has to come from the writer that made the image.
NNS_OBJECT* _setUp(std::vector<uint32_t>& image, const ImageWriter& w, uint32_t object)
{
    return nnSetUpObjectImage(image.data(), image.size() * 4, w.offsets().data(),
                              static_cast<int>(w.offsets().size()), object);
}

// Follows the object's pointers down to plain values written by ModelImage, so a link that was
// relocated wrongly shows up as a wrong address or value.
TEST(NnImage, RelocatedModelReadsBackItsHierarchyMaterialsAndLists)
{
    ModelImage m;
    std::vector<uint32_t> image = m.w.image();
    const NNS_OBJECT* o = _setUp(image, m.w, m.object);
    ASSERT_NE(o, nullptr);
    const char* base = reinterpret_cast<const char*>(image.data());

    EXPECT_EQ(o->version, 3);
    EXPECT_EQ(o->type, 0x11u);
    ASSERT_EQ(o->node_count, 3);
    EXPECT_EQ(reinterpret_cast<const char*>(o->nodes), base + m.nodes);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(o->nodes[i].parent, i - 1);
        EXPECT_FLOAT_EQ(o->nodes[i].translation.y, static_cast<float>(i));
    }
    EXPECT_EQ(o->nodes[1].child, 2);

    ASSERT_EQ(o->material_count, 2);
    const auto* gm = static_cast<const NNS_MATERIAL_GLDESC*>(o->materials[0].material);
    EXPECT_EQ(reinterpret_cast<const char*>(gm), base + m.gl_material);
    EXPECT_FLOAT_EQ(gm->color->diffuse.g, 0.5f);
    EXPECT_EQ(gm->logic->src_factor, 0x302);
    ASSERT_EQ(gm->texdesc_count, 1);
    EXPECT_EQ(gm->texdesc[0].index, 2);
    EXPECT_EQ(gm->texdesc[0].filter->min_filter, 0x2703);
    // lod was never linked, so it has to stay null and not turn into the image's base address.
    EXPECT_EQ(gm->texdesc[0].lod, nullptr);
    const auto* sm = static_cast<const NNS_MATERIAL_STDSHADER_DESC*>(o->materials[1].material);
    EXPECT_EQ(sm->color, gm->color);  // shared colour record
    EXPECT_EQ(sm->user_profile, 0xABCDu);
    EXPECT_EQ(nnGetMaterialRecordSize(o->materials[1].type), 32u);

    const auto* vl = static_cast<const NNS_VTXLIST_GL_DESC*>(o->vtxlists[0].vtxlist);
    ASSERT_EQ(vl->vertex_count, 4);
    const float* pos = static_cast<const float*>(vl->arrays[0].pointer);
    // Three floats per vertex put vertex 3 at index 9, so this and the next line read x and y of
    // the corner (1, 1, 0).
    EXPECT_FLOAT_EQ(pos[9], 1.0f);
    EXPECT_FLOAT_EQ(pos[10], 1.0f);
    EXPECT_EQ(vl->matrices[1], 1);
    const auto* cv = static_cast<const NNS_VTXLIST_COMMON_DESC*>(o->vtxlists[1].vtxlist);
    EXPECT_EQ(cv->channel[0].elements, vl->data);

    const auto* pl = static_cast<const NNS_PRIMLIST_GL_DESC*>(o->primlists[0].primlist);
    ASSERT_EQ(pl->prim_count, 1);
    EXPECT_EQ(pl->index_counts[0], 4);
    EXPECT_EQ(static_cast<const uint16_t*>(pl->index_pointers[0])[3], 3);
    const auto* tl = static_cast<const NNS_PRIMLIST_TRIANGLE*>(o->primlists[1].primlist);
    EXPECT_EQ(tl->indices[2], 2);

    ASSERT_EQ(o->subobj_count, 1);
    EXPECT_TRUE(nnIsSubObjectDrawn(o->subobjs[0].type, NNE_SUBOBJTYPE_DEFAULT_MASK));
    EXPECT_EQ(o->subobjs[0].meshsets[1].primlist_index, 1);
    EXPECT_FLOAT_EQ(o->subobjs[0].meshsets[0].radius, 2.0f);
}

// Each case corrupts one field of the stored image; the set-up must refuse it,
// say why, and leave the image exactly as stored.
struct Corruption {
    const char* name;
    // Runs on a fresh ModelImage before the image is taken from it; it may change stored words,
    // the offset list or the object offset passed to the set-up.
    void (*apply)(ModelImage&);
    // Part of the text expected on stderr. It ties the refusal to the intended check, so a case
    // refused for another reason is noticed.
    const char* message;
};

// Material and matrix index 2 are the first invalid ones, as the model has two of each. The case
// that patches tri_indices writes one 32-bit word over two 16-bit triangle indices, which on a
// little-endian machine become 7 and 1. The last case leaves the stored bytes alone and only moves
// the starting offset.
const Corruption kCorruptions[] = {
    {"node count runs past the block",
     [](ModelImage& m) { m.w.set<int32_t>(m.object + offsetof(NNS_OBJECT, node_count), 1000); },
     "node array"},
    {"stored offset outside the block",
     [](ModelImage& m) { m.w.set<uint32_t>(m.object + offsetof(NNS_OBJECT, nodes), 0x100000); },
     "stored offset outside the image"},
    {"offset list entry outside the block",
     [](ModelImage& m) { m.w.offsets().push_back(0x7FFFFFF0); }, "offset list entry outside"},
    {"vertex count runs past its array",
     [](ModelImage& m) {
         m.w.set<int32_t>(m.gl_vtx + offsetof(NNS_VTXLIST_GL_DESC, vertex_count), 100000);
     },
     "vertex array data"},
    {"meshset names a missing material",
     [](ModelImage& m) { m.w.set<int32_t>(m.meshsets + offsetof(NNS_MESHSET, material_index), 2); },
     "meshset material index"},
    {"rigid meshset matrix beyond the palette",
     [](ModelImage& m) { m.w.set<int32_t>(m.meshsets + offsetof(NNS_MESHSET, matrix_index), 2); },
     "meshset matrix index"},
    {"strip index beyond its vertex list",
     [](ModelImage& m) { m.w.set<uint32_t>(m.tri_indices, 0x00010007); },
     "vertex index beyond its channel"},
    {"GL index beyond its vertex list",
     [](ModelImage& m) {
         // With three vertices the valid indices are 0 to 2, and the strip's last index is 3; the
         // shortened array itself still fits.
         m.w.set<int32_t>(m.gl_vtx + offsetof(NNS_VTXLIST_GL_DESC, vertex_count), 3);
     },
     "vertex index beyond its vertex list"},
    {"node sibling chain loops",
     [](ModelImage& m) {
         // Node 1 becomes its own sibling, the shortest possible loop; a walk without a check
         // would not end.
         m.w.set<int16_t>(m.nodes + sizeof(NNS_NODE) + offsetof(NNS_NODE, sibling), 1);
     },
     "node sibling chain loops"},
    {"node parent disagrees with its parent's child link",
     [](ModelImage& m) { m.w.set<int16_t>(m.nodes + sizeof(NNS_NODE) + offsetof(NNS_NODE, parent), 2); },
     "node child link broken"},
    {"root with a parent",
     [](ModelImage& m) { m.w.set<int16_t>(m.nodes + offsetof(NNS_NODE, parent), 0); },
     "node parent out of order"},
    {"misaligned colour record",
     [](ModelImage& m) {
         // The offset is still inside the image, so what is left to refuse is its alignment, 2
         // bytes off a word boundary.
         m.w.set<uint32_t>(m.gl_material + offsetof(NNS_MATERIAL_GLDESC, color), m.color + 2);
     },
     "misaligned record"},
    {"object offset beyond the block", [](ModelImage& m) { m.object = 0x100000; },
     "record offset beyond the image"},
};

TEST(NnImage, CorruptModelImagesAreRefusedWithAReasonAndLeftUnchanged)
{
    for (const Corruption& c : kCorruptions) {
        ModelImage m;
        c.apply(m);
        std::vector<uint32_t> image = m.w.image();
        const std::vector<uint32_t> stored = image;
        testing::internal::CaptureStderr();
        const NNS_OBJECT* o = _setUp(image, m.w, m.object);
        // Ending the capture in each round matters, because GoogleTest allows one stderr capture
        // at a time.
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(o, nullptr) << c.name;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
        // Holds only if no word is left relocated: a refusal that comes after relocation has to
        // turn the addresses back into offsets.
        EXPECT_TRUE(image == stored) << c.name;
    }
}

TEST(NnImage, RelocationAddsTheBlockAddressToListedWordsAndIgnoresLowBits)
{
    // Words 0 and 1 are listed below and hold offsets 8 and 12. Word 3 also holds a plausible
    // offset but is not listed, so it has to stay 4.
    alignas(4) uint32_t block[4] = {8, 12, 0, 4};
    const uint32_t list[2] = {0x0, 0x7};  // 0x7 names the word at 4
    ASSERT_EQ(nnRelocateImage(block, sizeof(block), list, 2), 1);
    const uint32_t base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block));
    EXPECT_EQ(block[0], base + 8);
    EXPECT_EQ(block[1], base + 12);
    EXPECT_EQ(block[2], 0u);
    EXPECT_EQ(block[3], 4u);
    nnUnrelocateImage(block, list, 2);
    EXPECT_EQ(block[0], 8u);
    EXPECT_EQ(block[1], 12u);

    // A word that straddles the end of the block is refused.
    const uint32_t past[1] = {12};
    testing::internal::CaptureStderr();
    // The word at 12 covers bytes 12 to 15, while a size of 14 ends after byte 13.
    EXPECT_EQ(nnRelocateImage(block, 14, past, 1), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("outside"), std::string::npos);
}

TEST(NnImage, NodeNameListsNeedTerminatedNamesInsideTheBlock)
{
    ImageWriter w;
    const uint32_t list = w.reserve(sizeof(NNS_NODENAMELIST));
    const uint32_t names = w.reserve(2 * sizeof(NNS_NODENAME));
    const uint32_t a = w.addString("hips");
    const uint32_t b = w.addString("head");
    // The header holds the sort kind, the count and the entry pointer at 0, 4 and 8. Each entry is
    // a node index and a name pointer, 8 bytes in all, so the second entry begins at names + 8.
    w.set<int32_t>(list, NNE_NODENAME_SORT_INDEX);
    w.set<int32_t>(list + 4, 2);
    w.link(list + 8, names);
    w.set<int32_t>(names, 0);
    w.link(names + 4, a);
    // The second entry carries node index 5, so a lookup that used the position in the list would
    // miss it.
    w.set<int32_t>(names + 8, 5);
    w.link(names + 12, b);

    std::vector<uint32_t> image = w.image();
    NNS_NODENAMELIST* l = nnSetUpNodeNameListImage(image.data(), image.size() * 4, w.offsets().data(),
                                                   static_cast<int>(w.offsets().size()), list);
    ASSERT_NE(l, nullptr);
    EXPECT_STREQ(nnGetNodeName(l, 5), "head");
    EXPECT_EQ(nnGetNodeIndex(l, "hips"), 0);

    // The last name loses its terminator at the very end of the block.
    ImageWriter cut = w;
    std::vector<uint32_t> bad = cut.image();
    // Overwrites everything from "head" to the end of the block, terminator and any padding
    // included. That string was added last, so no other record is damaged.
    std::memset(reinterpret_cast<char*>(bad.data()) + b, 'x', bad.size() * 4 - b);
    testing::internal::CaptureStderr();
    EXPECT_EQ(nnSetUpNodeNameListImage(bad.data(), bad.size() * 4, cut.offsets().data(),
                                       static_cast<int>(cut.offsets().size()), list),
              nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("unterminated node name"), std::string::npos);
}

// A motion of one submotion whose n keys of key_size bytes end the image, so
// that one key more runs past it.
struct OneChannelMotion {
    ImageWriter w;
    uint32_t motion = 0, sub = 0;

    OneChannelMotion(uint32_t motion_type, uint32_t type, uint32_t ip, int n, size_t key_size)
    {
        // Lays the records out as motion, submotion, keys. The keys must stay last: anything
        // behind them could leave room for one more key and hide the overrun.
        motion = w.reserve(sizeof(NNS_MOTION));
        // Camera and light evaluators do not read the target.
        const int32_t id = (motion_type & NNE_MOTIONTYPE_NODE) ? 0 : -1;
        sub = w.add(NNS_SUBMOTION{type, ip, id, 0, 10, 0, 10, n, static_cast<uint32_t>(key_size), nullptr});
        const uint32_t keys = w.reserve(n * key_size);
        w.link(sub + offsetof(NNS_SUBMOTION, keys), keys);
        w.set(motion, NNS_MOTION{motion_type, 0, 10, 1, nullptr});
        w.link(motion + offsetof(NNS_MOTION, submotions), sub);
    }

    // Relocates the caller's copy and leaves the writer as it is; the returned motion depends on
    // image, which has to stay alive.
    NNS_MOTION* setUp(std::vector<uint32_t>& image) const
    {
        return nnSetUpMotionImage(image.data(), image.size() * 4, w.offsets().data(),
                                  static_cast<int>(w.offsets().size()), motion);
    }
};

TEST(NnImage, CameraAndLightKeyArraysMustHoldWhatTheirEvaluatorsRead)
{
    const uint32_t CAM = NNE_MOTIONTYPE_CAMERA, LIT = NNE_MOTIONTYPE_LIGHT;
    // key_size is the number of bytes per key that the set-up is expected to demand for this
    // motion type, channel and interpolation. In the bounded linear rows a single value takes 8
    // bytes and a triple 16. The last row has the node bit as well, so its submotion gets target 0
    // instead of -1.
    const struct {
        uint32_t motion_type, type, ip;
        size_t key_size;  // 0: no evaluator reads the keys
    } cases[] = {
        {CAM, 0x100, NNE_MOTIONIP_LINEAR, 8},              // position x
        {CAM, 0x700, NNE_MOTIONIP_CONSTANT, 16},           // position
        {CAM, 0x700, NNE_MOTIONIP_BEZIER, 0},
        {CAM, 0x3810, NNE_MOTIONIP_QUAT_SLERP, 8},         // 16-bit rotation angles
        {CAM, 0x4000, NNE_MOTIONIP_QUAT_SQUAD, 20},        // quaternion
        {CAM, 0x1C0000, NNE_MOTIONIP_LINEAR, 16},          // target
        {CAM, 0x1C0000, NNE_MOTIONIP_BEZIER, 0},
        {CAM, 0x80000, NNE_MOTIONIP_BEZIER, 24},           // target y
        {CAM, 0x1C40000, NNE_MOTIONIP_CONSTANT, 16},       // a whole up-target group: three floats
        {CAM, 0xE000000, NNE_MOTIONIP_CONSTANT, 16},       // up vector
        {CAM, 0x800000, NNE_MOTIONIP_SISPLINE, 16},        // up-target y
        {CAM, 0x10000008, NNE_MOTIONIP_BEZIER, 24},        // field of view, 32-bit angles
        {CAM, 0x10000010, NNE_MOTIONIP_SISPLINE, 12},      // field of view, 16-bit angles
        {CAM, 0x10000010, NNE_MOTIONIP_BEZIER, 0},
        {CAM, 0x10000000, NNE_MOTIONIP_LINEAR, 0},         // no angle width
        {CAM, 0x200018, NNE_MOTIONIP_LINEAR, 8},           // roll: 32-bit wins
        {CAM, 0x80000000, NNE_MOTIONIP_SISPLINE, 16},      // aspect
        {CAM, 0x20000000, NNE_MOTIONIP_TRIGGER, 0},
        {CAM, 0x1, NNE_MOTIONIP_LINEAR, 0},                // no channel
        {LIT, 0xE00000, NNE_MOTIONIP_LINEAR, 16},          // colour
        {LIT, 0x240000, NNE_MOTIONIP_LINEAR, 8},           // red comes before the target
        {LIT, 0x400000, NNE_MOTIONIP_BEZIER, 24},          // green
        {LIT, 0x2000000, NNE_MOTIONIP_CONSTANT, 8},        // intensity
        {LIT, 0x700, NNE_MOTIONIP_LINEAR, 16},             // direction or position
        {LIT, 0x8000000, NNE_MOTIONIP_SISPLINE, 16},       // fall-off end
        {LIT, 0x1C0000, NNE_MOTIONIP_CONSTANT, 16},        // target
        {LIT, 0x100000, NNE_MOTIONIP_LINEAR, 8},           // target z
        {LIT, 0x10000008, NNE_MOTIONIP_CONSTANT, 8},       // inner angle
        {LIT, 0x20000010, NNE_MOTIONIP_SISPLINE, 12},      // outer angle
        {LIT, 0x800, NNE_MOTIONIP_BEZIER, 24},             // rotation x
        {LIT, 0x80000000, NNE_MOTIONIP_BEZIER, 24},        // range, second value
        {LIT, 0x20, NNE_MOTIONIP_LINEAR, 0},               // no channel
        {NNE_MOTIONTYPE_NODE | CAM, 0x1C0000, NNE_MOTIONIP_LINEAR, 16},  // the larger reader bounds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "motion " << c.motion_type << " type " << c.type
                                        << " kind " << c.ip);
        const OneChannelMotion fits(c.motion_type, c.type, c.ip, 5, c.key_size);
        std::vector<uint32_t> image = fits.w.image();
        EXPECT_NE(fits.setUp(image), nullptr);

        OneChannelMotion past(c.motion_type, c.type, c.ip, 5, c.key_size);
        // Raises the count without adding keys. At 16 bytes a key, six need 96 bytes while 5 * 16
        // = 80 are there; where the size is 0, even 100000 keys must be accepted.
        past.w.set<int32_t>(past.sub + offsetof(NNS_SUBMOTION, key_count), c.key_size ? 6 : 100000);
        image = past.w.image();
        const std::vector<uint32_t> stored = image;
        testing::internal::CaptureStderr();
        const NNS_MOTION* m = past.setUp(image);
        const std::string err = testing::internal::GetCapturedStderr();
        // Leaves before the checks for a refusal: an accepted image has been relocated, so it no
        // longer equals the stored copy.
        if (c.key_size == 0) {
            EXPECT_NE(m, nullptr) << "keys nobody reads are not bounded: " << err;
            continue;
        }
        EXPECT_EQ(m, nullptr);
        EXPECT_NE(err.find("submotion keys"), std::string::npos) << err;
        EXPECT_TRUE(image == stored);
    }
}

}  // namespace
