// Drawable model files for the kit's display tests: one node and one
// axis-aligned quad per subobject (its own type, lit only by the ambient light,
// optionally textured by entry 0 of the texture list), written with the NLIF
// writer as "NLTL", "NLOB" (and "NLMT" when asked), "NEND".
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/DrawObj/nnobject.h"
#include "model/Morph/nnmorph.h"
#include "model/Node/nnnode.h"
#include "model/Texture/nntexlist.h"
#include "tests/spangle/nlif_writer.h"

namespace nlif {

// An axis-aligned rectangle in the plane z = 0, given by two opposite corners. The colour is used
// as both ambient and diffuse.
struct Quad {
    float x0, y0, x1, y1;
    uint32_t subobjectType;  // 0x101 opaque, 0x102 translucent, 0x104 third kind
    float r, g, b;
    bool textured = false;
};

// With nodes at 0 the object gets no node array and its meshes refer to node -1. Nodes beyond the
// number of matrices get matrix id -1.
struct ModelOptions {
    int nodes = 1;
    int matrices = 1;
    bool morphTargets = false;
};

// Each structure is recorded with its counts filled in and its addresses null. The returned record
// number then serves w.pointer, which links a field, given by its byte offset, to another record.
// A value must therefore be complete before it is recorded, while links can follow in any order up
// to build.
inline Chunk BuildModel(const std::vector<Quad>& quads, const ModelOptions& opt = {})
{
    Writer w;
    const int k = int(quads.size());
    NNS_OBJECT object = {};
    object.radius = 2.0f;
    object.material_count = k;
    object.vtxlist_count = k;
    object.primlist_count = k;
    object.node_count = opt.nodes;
    object.matrix_count = opt.matrices;
    object.subobj_count = k;
    const int obj = w.record(object);
    // The list names no texture files, yet a textured quad refers to entry 0, so the texture list
    // for drawing has to come from elsewhere.
    const int files = w.record(NNS_TEXFILELIST{0, nullptr});

    // One entry per quad: a type word followed by a 4-byte pointer. The pointer of entry i is
    // therefore at i * 8 + 4, for example 20 for quad 2, which holds only with 32-bit pointers.
    std::vector<NNS_MATERIALPTR> matptrs(size_t(k), NNS_MATERIALPTR{NNE_MATERIALTYPE_GLDESC, nullptr});
    std::vector<NNS_VTXLISTPTR> vtxptrs(size_t(k), NNS_VTXLISTPTR{NNE_VTXLISTTYPE_GL, nullptr});
    std::vector<NNS_PRIMLISTPTR> primptrs(size_t(k), NNS_PRIMLISTPTR{NNE_PRIMLISTTYPE_GL, nullptr});
    const int mats = w.record(matptrs.data(), matptrs.size() * sizeof(NNS_MATERIALPTR));
    const int vtxs = w.record(vtxptrs.data(), vtxptrs.size() * sizeof(NNS_VTXLISTPTR));
    const int prims = w.record(primptrs.data(), primptrs.size() * sizeof(NNS_PRIMLISTPTR));
    w.pointer(obj, offsetof(NNS_OBJECT, materials), mats);
    w.pointer(obj, offsetof(NNS_OBJECT, vtxlists), vtxs);
    w.pointer(obj, offsetof(NNS_OBJECT, primlists), prims);

    // One filter record is shared by all textured quads.
    NNS_TEXMAP_FILTER nearest = {0x2600, 0x2600, 1.0f};
    const int filter = w.record(nearest);
    std::vector<NNS_SUBOBJ> subobjs(static_cast<size_t>(k));
    std::vector<int> meshes;
    for (int i = 0; i < k; ++i) {
        const Quad& q = quads[size_t(i)];
        NNS_MATERIAL_COLOR color = {};
        color.ambient = {q.r, q.g, q.b, 1};
        color.diffuse = {q.r, q.g, q.b, 1};
        color.specular = {0, 0, 0, 1};
        color.emission = {0, 0, 0, 1};
        color.shininess = 1.0f;
        const int col = w.record(color);
        NNS_MATERIAL_GLDESC desc = {};
        desc.flag = 0x1;  // two-sided
        desc.texdesc_count = q.textured ? 1 : 0;
        const int d = w.record(desc);
        w.pointer(d, offsetof(NNS_MATERIAL_GLDESC, color), col);
        if (q.textured) {
            NNS_TEXMAP_DESC t = {};
            t.type = 0x100;
            t.index = 0;
            t.env_mode = 0x1E01;  // replace: the texel's colour
            t.scale[0] = t.scale[1] = 1.0f;
            t.wrap_s = t.wrap_t = 0x812F;
            const int td = w.record(t);
            w.pointer(td, offsetof(NNS_TEXMAP_DESC, filter), filter);
            w.pointer(d, offsetof(NNS_MATERIAL_GLDESC, texdesc), td);
        }
        w.pointer(mats, uint32_t(i * 8 + 4), d);

        // The corners run around the rectangle from (x0, y0), and the texture coordinates follow
        // them from (0, 0) to (1, 1). All normals point along +z.
        const float pos[12] = {q.x0, q.y0, 0, q.x1, q.y0, 0, q.x1, q.y1, 0, q.x0, q.y1, 0};
        const float nrm[12] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
        const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        // Three packed blocks, not interleaved: positions at 0 and normals at 48, each 4 * 3 * 4 =
        // 48 bytes, then texture coordinates at 96 with 4 * 2 * 4 = 32, together 128.
        std::vector<uint8_t> data(128);
        std::memcpy(data.data(), pos, 48);
        std::memcpy(data.data() + 48, nrm, 48);
        std::memcpy(data.data() + 96, uv, 32);
        const int vdata = w.record(data.data(), data.size());
        NNS_VTXARRAY_GL_DESC arrays[3] = {{NNE_VTXTYPE_POSITION, 3, 0x1406, 12, nullptr},
                                          {NNE_VTXTYPE_NORMAL, 3, 0x1406, 12, nullptr},
                                          {NNE_VTXTYPE_TEXCOORD0, 2, 0x1406, 8, nullptr}};
        const int arr = w.record(arrays, sizeof(arrays));
        // An array descriptor is 20 bytes with its pointer at 16, so the three pointers are at 16,
        // 36 and 56. The last argument is the block's offset within the vertex data.
        w.pointer(arr, 16, vdata, 0);
        w.pointer(arr, 36, vdata, 48);
        w.pointer(arr, 56, vdata, 96);
        NNS_VTXLIST_GL_DESC list = {};
        list.type = NNE_VTXTYPE_POSITION | NNE_VTXTYPE_NORMAL | NNE_VTXTYPE_TEXCOORD0;
        list.vertex_count = 4;
        list.array_count = 3;
        list.data_size = 128;
        const int vl = w.record(list);
        w.pointer(vl, offsetof(NNS_VTXLIST_GL_DESC, arrays), arr);
        w.pointer(vl, offsetof(NNS_VTXLIST_GL_DESC, data), vdata);
        w.pointer(vtxs, uint32_t(i * 8 + 4), vl);

        // Since the corners run around the quad, the last two are swapped: triangles 0-1-3 and
        // 1-3-2 cover it, while 0, 1, 2, 3 would overlap and leave a gap.
        const uint16_t strip[4] = {0, 1, 3, 2};
        const int idx = w.record(strip, sizeof(strip));
        const int32_t count = 4;
        const int counts = w.record(count);
        // A pointer table of one word, for the one strip. The word is a placeholder until the next
        // line links it to the indices.
        const int ptrs = w.record(uint32_t(0));
        w.pointer(ptrs, 0, idx);
        NNS_PRIMLIST_GL_DESC pl = {};
        pl.mode = 0x0005;
        pl.index_type = 0x1403;
        pl.prim_count = 1;
        pl.data_size = 8;
        const int pd = w.record(pl);
        w.pointer(pd, offsetof(NNS_PRIMLIST_GL_DESC, index_counts), counts);
        w.pointer(pd, offsetof(NNS_PRIMLIST_GL_DESC, index_pointers), ptrs);
        w.pointer(pd, offsetof(NNS_PRIMLIST_GL_DESC, data), idx);
        w.pointer(prims, uint32_t(i * 8 + 4), pd);

        NNS_MESHSET m = {};
        m.radius = 2.0f;
        // All quads hang on node 0 and matrix 0, however many nodes there are.
        m.node_index = opt.nodes > 0 ? 0 : -1;
        m.matrix_index = 0;
        m.material_index = i;
        m.vtxlist_index = i;
        m.primlist_index = i;
        meshes.push_back(w.record(m));
        // The mesh pointer stays null here. The table is recorded once, after the loop, and only
        // then can its entries be linked to the kept mesh records.
        subobjs[size_t(i)] = {q.subobjectType, 1, nullptr, 0, nullptr};
    }
    const int subs = w.record(subobjs.data(), subobjs.size() * sizeof(NNS_SUBOBJ));
    for (int i = 0; i < k; ++i) {
        w.pointer(subs, uint32_t(i * sizeof(NNS_SUBOBJ) + offsetof(NNS_SUBOBJ, meshsets)), meshes[size_t(i)]);
    }
    w.pointer(obj, offsetof(NNS_OBJECT, subobjs), subs);
    if (opt.nodes > 0) {
        std::vector<NNS_NODE> nodes(size_t(opt.nodes));
        for (int n = 0; n < opt.nodes; ++n) {
            NNS_NODE& node = nodes[size_t(n)];
            node = {};
            // The nodes form one chain, each the child of the one before. With 3 nodes and 2
            // matrices the matrix ids are 0, 1 and -1; the first node's parent and the last node's
            // child are -1.
            node.matrix_id = int16_t(n < opt.matrices ? n : -1);
            node.parent = int16_t(n - 1);
            node.child = int16_t(n + 1 < opt.nodes ? n + 1 : -1);
            node.sibling = -1;
            node.scale = {1, 1, 1};
            // Identity, so the inverse initial matrix leaves the vertices where the quads put
            // them.
            node.inv_init_mtx.m[0] = node.inv_init_mtx.m[5] = node.inv_init_mtx.m[10] = node.inv_init_mtx.m[15] = 1;
        }
        const int nd = w.record(nodes.data(), nodes.size() * sizeof(NNS_NODE));
        w.pointer(obj, offsetof(NNS_OBJECT, nodes), nd);
    }
    w.chunk("NLTL", files);
    w.chunk("NLOB", obj);
    if (opt.morphTargets) {
        // One target whose vertex lists are the object's own.
        const int target = w.record(NNS_MORPHTARGET{0, nullptr});
        // Sharing the vertex lists means the target has the same shape as the object.
        w.pointer(target, offsetof(NNS_MORPHTARGET, vtxlists), vtxs);
        const int list = w.record(NNS_MORPHTARGETLIST{1, nullptr});
        w.pointer(list, offsetof(NNS_MORPHTARGETLIST, targets), target);
        w.chunk("NLMT", list);
    }
    // The end chunk has no record and must be added last, after the optional morph chunk.
    w.chunk("NEND");
    return w.build();
}

}  // namespace nlif
