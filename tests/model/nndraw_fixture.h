// Small models built in memory for the drawing tests: quads and other GL
// vertex lists or common vertex lists, grouped in subobjects and meshsets.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <vector>

#include "model/DrawObj/nnobject.h"

namespace nntest {

struct QuadVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// Owns every record; pointers stay valid because storage is a deque.
class ModelBuilder {
public:
    // A fixed-function lit material of the colour; emissive makes it show its
    // colour without lights (the material step leaves the current colour white).
    int addMaterial(float r, float g, float b, float a, uint32_t flag = 0x0, const NNS_MATERIAL_LOGIC* logic = nullptr,
                    const NNS_TEXINFO* tex = nullptr, bool emissive = true)
    {
        NNS_MATERIAL_COLOR& c = colors_.emplace_back();
        c = {};
        c.diffuse = {r, g, b, a};
        c.ambient = {0, 0, 0, 1};
        c.specular = {0, 0, 0, 1};
        c.emission = emissive ? NNS_RGBA{r, g, b, a} : NNS_RGBA{0, 0, 0, 1};
        c.shininess = 1.0f;
        NNS_MATERIAL_GLDESC& d = descs_.emplace_back();
        d = {};
        d.flag = flag | 0x1;  // two-sided so the winding does not matter
        d.color = &c;
        if (logic != nullptr)
            d.logic = &logics_.emplace_back(*logic);
        if (tex != nullptr) {
            NNS_TEXMAP_DESC& t = texdescs_.emplace_back();
            t = {};
            t.type = 0x100;
            t.env_mode = GL_MODULATE_VALUE;
            t.wrap_s = t.wrap_t = 0x812F;  // clamp to edge
            t.texinfo = const_cast<NNS_TEXINFO*>(tex);
            filters_.push_back({0x2600, 0x2600, 1.0f});  // nearest
            t.filter = &filters_.back();
            d.texdesc_count = 1;
            d.texdesc = &t;
        }
        materials_.push_back({NNE_MATERIALTYPE_GLDESC, &d});
        return static_cast<int>(materials_.size()) - 1;
    }

    // One vertex array of a GL list: kind, components, GL type, stride and its bytes.
    struct Array {
        uint32_t kind;
        int32_t size;
        uint32_t type;
        int32_t stride;
        std::vector<uint8_t> bytes;
    };

    // A GL vertex list whose arrays lie one after another (4-byte aligned) in
    // one data block, as model files store them, drawn as one triangle strip
    // whose indices lie in the primitive list's data block.
    int addGLList(const std::vector<Array>& arrays, int vertex_count, const std::vector<uint16_t>& strip,
                  const std::vector<uint16_t>& matrices = {}, uint32_t extra_format = 0)
    {
        size_t total = 0;
        for (const Array& a : arrays)
            total += (a.bytes.size() + 3) & ~size_t{3};
        std::vector<uint8_t>& data = blobs_.emplace_back(total);
        std::vector<NNS_VTXARRAY_GL_DESC>& descs = arrays_.emplace_back();
        uint32_t format = extra_format;
        size_t offset = 0;
        for (const Array& a : arrays) {
            std::memcpy(data.data() + offset, a.bytes.data(), a.bytes.size());
            descs.push_back({a.kind, a.size, a.type, a.stride, data.data() + offset});
            format |= a.kind;
            offset += (a.bytes.size() + 3) & ~size_t{3};
        }
        NNS_VTXLIST_GL_DESC& list = gllists_.emplace_back();
        list = {};
        list.type = format;
        list.vertex_count = vertex_count;
        list.array_count = static_cast<int32_t>(descs.size());
        list.arrays = descs.data();
        list.data_size = static_cast<int32_t>(total);
        list.data = data.data();
        if (!matrices.empty()) {
            std::vector<uint16_t>& m = mtxlists_.emplace_back(matrices);
            list.matrix_count = static_cast<int32_t>(m.size());
            list.matrices = m.data();
        }
        vtxlists_.push_back({NNE_VTXLISTTYPE_GL, &list});

        std::vector<uint8_t>& ib = blobs_.emplace_back(strip.size() * 2);
        std::memcpy(ib.data(), strip.data(), ib.size());
        counts_.push_back(static_cast<int32_t>(strip.size()));
        pointers_.push_back(ib.data());
        NNS_PRIMLIST_GL_DESC& pl = glprims_.emplace_back();
        pl = {};
        pl.mode = 0x0005;  // triangle strip
        pl.index_counts = &counts_.back();
        pl.index_type = 0x1403;
        pl.index_pointers = &pointers_.back();
        pl.prim_count = 1;
        pl.data_size = static_cast<int32_t>(ib.size());
        pl.data = ib.data();
        primlists_.push_back({NNE_PRIMLISTTYPE_GL, &pl});
        return static_cast<int>(vtxlists_.size()) - 1;
    }

    // A quad as a GL vertex list of float positions, normals and texture
    // coordinates, with optional byte matrix indices and weights per vertex.
    int addGLQuad(const QuadVertex (&v)[4], const std::vector<uint8_t>& mtxidx = {}, int idx_per_vertex = 0,
                  const std::vector<uint8_t>& weights = {}, const std::vector<uint16_t>& matrices = {})
    {
        // Tightly packed arrays: the processor paths read them by index without strides.
        std::vector<Array> arrays = {{NNE_VTXTYPE_POSITION, 3, 0x1406, 12, std::vector<uint8_t>(12 * 4)},
                                     {NNE_VTXTYPE_NORMAL, 3, 0x1406, 12, std::vector<uint8_t>(12 * 4)},
                                     {NNE_VTXTYPE_TEXCOORD0, 2, 0x1406, 8, std::vector<uint8_t>(8 * 4)}};
        for (int i = 0; i < 4; ++i) {
            std::memcpy(arrays[0].bytes.data() + 12 * i, &v[i].x, 12);
            std::memcpy(arrays[1].bytes.data() + 12 * i, &v[i].nx, 12);
            std::memcpy(arrays[2].bytes.data() + 8 * i, &v[i].u, 8);
        }
        if (!mtxidx.empty()) {
            arrays.push_back({NNE_VTXTYPE_MTXIDX, idx_per_vertex, 0x1401, idx_per_vertex, mtxidx});
            if (!weights.empty())
                arrays.push_back({NNE_VTXTYPE_WEIGHT, idx_per_vertex - 1, 0x1401, idx_per_vertex - 1, weights});
        }
        // One strip 0, 1, 3, 2 over corners given counter-clockwise.
        return addGLList(arrays, 4, {0, 1, 3, 2}, mtxidx.empty() ? std::vector<uint16_t>{} : matrices);
    }

    // A common vertex list of one channel (type and raw elements) drawn as one quad 0, 1, 2, 3.
    int addCommonQuad(uint32_t channel_type, int element_size, const void* elements)
    {
        std::vector<uint8_t>& e = blobs_.emplace_back(static_cast<size_t>(element_size) * 4);
        std::memcpy(e.data(), elements, e.size());
        NNS_VTXLIST_COMMON_DESC& c = commons_.emplace_back();
        c = {};
        c.channel[0] = {channel_type, element_size, 4, e.data()};
        vtxlists_.push_back({0x10000, &c});
        std::vector<uint16_t>& idx = mtxlists_.emplace_back(std::vector<uint16_t>{0, 1, 2, 3});
        NNS_PRIMLIST_TRIANGLE& t = quads_.emplace_back();
        t = {0, 1, 1, idx.data()};
        primlists_.push_back({NNE_PRIMLISTTYPE_QUAD, &t});
        return static_cast<int>(vtxlists_.size()) - 1;
    }

    struct Mesh {
        int node, matrix, material, list;
    };
    void addSubObject(uint32_t type, std::initializer_list<Mesh> meshes)
    {
        std::vector<NNS_MESHSET>& ms = meshsets_.emplace_back();
        for (const Mesh& m : meshes) {
            NNS_MESHSET s = {};
            s.node_index = m.node;
            s.matrix_index = m.matrix;
            s.material_index = m.material;
            s.vtxlist_index = m.list;
            s.primlist_index = m.list;
            ms.push_back(s);
        }
        subobjs_.push_back({type, static_cast<int32_t>(ms.size()), ms.data(), 0, nullptr});
    }

    NNS_OBJECT* object(int nodes)
    {
        object_ = {};
        object_.material_count = static_cast<int32_t>(materials_.size());
        object_.materials = materials_.data();
        object_.vtxlist_count = static_cast<int32_t>(vtxlists_.size());
        object_.vtxlists = vtxlists_.data();
        object_.primlist_count = static_cast<int32_t>(primlists_.size());
        object_.primlists = primlists_.data();
        nodes_.assign(static_cast<size_t>(nodes), NNS_NODE{});
        for (int n = 0; n < nodes; ++n) {
            nodes_[static_cast<size_t>(n)].matrix_id = static_cast<int16_t>(n);
            nodes_[static_cast<size_t>(n)].parent = static_cast<int16_t>(n - 1);
            nodes_[static_cast<size_t>(n)].scale = {1, 1, 1};
        }
        object_.node_count = nodes;
        object_.nodes = nodes > 0 ? nodes_.data() : nullptr;
        object_.matrix_count = nodes;
        object_.subobj_count = static_cast<int32_t>(subobjs_.size());
        object_.subobjs = subobjs_.data();
        return &object_;
    }

    NNS_MATERIAL_COLOR& color(int material) { return colors_[static_cast<size_t>(material)]; }
    NNS_MATERIALPTR& material(int material) { return materials_[static_cast<size_t>(material)]; }
    NNS_VTXLISTPTR& vtxlist(int list) { return vtxlists_[static_cast<size_t>(list)]; }
    NNS_PRIMLISTPTR& primlist(int list) { return primlists_[static_cast<size_t>(list)]; }
    NNS_SUBOBJ& subobj(int s) { return subobjs_[static_cast<size_t>(s)]; }

    // Adds an entry of any kind (its record kept alive by the caller).
    int addMaterialEntry(uint32_t type, void* record)
    {
        materials_.push_back({type, record});
        return static_cast<int>(materials_.size()) - 1;
    }
    // Adds a vertex and a primitive list entry pair of any kind.
    int addListEntries(NNS_VTXLISTPTR vtx, NNS_PRIMLISTPTR prim)
    {
        vtxlists_.push_back(vtx);
        primlists_.push_back(prim);
        return static_cast<int>(vtxlists_.size()) - 1;
    }

private:
    static constexpr uint32_t GL_MODULATE_VALUE = 0x2100;
    std::deque<NNS_MATERIAL_COLOR> colors_;
    std::deque<NNS_MATERIAL_GLDESC> descs_;
    std::deque<NNS_MATERIAL_LOGIC> logics_;
    std::deque<NNS_TEXMAP_DESC> texdescs_;
    std::deque<NNS_TEXMAP_FILTER> filters_;
    std::deque<std::vector<uint8_t>> blobs_;
    std::deque<std::vector<NNS_VTXARRAY_GL_DESC>> arrays_;
    std::deque<std::vector<uint16_t>> mtxlists_;
    std::deque<NNS_VTXLIST_GL_DESC> gllists_;
    std::deque<NNS_VTXLIST_COMMON_DESC> commons_;
    std::deque<NNS_PRIMLIST_GL_DESC> glprims_;
    std::deque<NNS_PRIMLIST_TRIANGLE> quads_;
    std::deque<int32_t> counts_;
    std::deque<void*> pointers_;
    std::deque<std::vector<NNS_MESHSET>> meshsets_;
    std::vector<NNS_MATERIALPTR> materials_;
    std::vector<NNS_VTXLISTPTR> vtxlists_;
    std::vector<NNS_PRIMLISTPTR> primlists_;
    std::vector<NNS_SUBOBJ> subobjs_;
    std::vector<NNS_NODE> nodes_;
    NNS_OBJECT object_ = {};
};

// The bytes of a vector of values, for the arrays of addGLList.
template <typename T>
std::vector<uint8_t> bytesOf(const std::vector<T>& v)
{
    std::vector<uint8_t> b(v.size() * sizeof(T));
    std::memcpy(b.data(), v.data(), b.size());
    return b;
}

// The quad from (x0, y0) to (x1, y1) at depth z facing +z, corners counter-clockwise.
inline void makeQuad(QuadVertex (&v)[4], float x0, float y0, float x1, float y1, float z = 0.0f)
{
    v[0] = {x0, y0, z, 0, 0, 1, 0, 0};
    v[1] = {x1, y0, z, 0, 0, 1, 1, 0};
    v[2] = {x1, y1, z, 0, 0, 1, 1, 1};
    v[3] = {x0, y1, z, 0, 0, 1, 0, 1};
}

}  // namespace nntest
