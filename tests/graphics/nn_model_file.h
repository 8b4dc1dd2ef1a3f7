// Writes model-library model and motion files as the wrappers read them: an
// "NLIF" header (chunk count, data area, offset list), data chunks whose
// records keep their pointer fields as offsets from the data area, the offset
// list ("NOF0") and "NEND". Also the records of small test models: a node
// hierarchy with an optional emissive quad drawn by node 0, a texture file
// list, morph targets and node motions.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "model/DrawObj/nnobject.h"
#include "model/Morph/nnmorph.h"
#include "model/Math/Interpolate/nninterpolate.h"
#include "model/Node/nnmotion.h"
#include "model/Texture/nntexlist.h"
#include "tests/model/nnimage_writer.h"

namespace hytest {

inline uint32_t tagWord(const char* tag) {
    uint32_t v;
    std::memcpy(&v, tag, 4);
    return v;
}

class ModelFile {
public:
    // Starts a data chunk; records added after it belong to it.
    uint32_t beginChunk(const char* tag) {
        uint32_t at = w.reserve(16);
        w.set<uint32_t>(at, tagWord(tag));
        chunks_.push_back(at);
        return at;
    }
    void setRecord(uint32_t chunk, uint32_t record) { w.set<uint32_t>(chunk + 8, record); }

    // The whole file in 4-byte aligned words.
    std::vector<uint32_t> build(const char* magic = "NLIF") {
        const uint32_t header = 32;
        const uint32_t end = uint32_t(w.size());
        for (size_t i = 0; i < chunks_.size(); i++) {
            uint32_t next = i + 1 < chunks_.size() ? chunks_[i + 1] : end;
            w.set<uint32_t>(chunks_[i] + 4, next - chunks_[i] - 8);
        }
        const std::vector<uint32_t>& offsets = w.offsets();
        const uint32_t listOffset = header + end;
        const uint32_t nendOffset = listOffset + 16 + 4 * uint32_t(offsets.size());
        std::vector<uint32_t> file((nendOffset + 16) / 4, 0);
        uint8_t* b = reinterpret_cast<uint8_t*>(file.data());
        put(b, 0, tagWord(magic));
        put(b, 4, header - 8);
        put(b, 8, uint32_t(chunks_.size()) + 3);
        put(b, 12, header);
        put(b, 20, listOffset);
        std::vector<uint32_t> data = w.image();
        std::memcpy(b + header, data.data(), end);
        put(b, listOffset, tagWord("NOF0"));
        put(b, listOffset + 4, 8 + 4 * uint32_t(offsets.size()));
        put(b, listOffset + 8, uint32_t(offsets.size()));
        for (size_t i = 0; i < offsets.size(); i++) {
            put(b, listOffset + 16 + 4 * uint32_t(i), offsets[i]);
        }
        put(b, nendOffset, tagWord("NEND"));
        put(b, nendOffset + 4, 8);
        return file;
    }

    nntest::ImageWriter w;

private:
    static void put(uint8_t* b, uint32_t at, uint32_t v) { std::memcpy(b + at, &v, 4); }
    std::vector<uint32_t> chunks_;
};

// A node: parent, translation, rotation (16-bit turns), scale and flags.
struct NodeSpec {
    int parent;
    NNS_VEC3 t;
    NNS_ANGLE3 r;
    NNS_VEC3 s;
    uint32_t flags = 0;
};

// The scale of a node drawn at its own size.
inline constexpr NNS_VEC3 kUnitScale = {1, 1, 1};

// Adds the object record and everything it points to; returns its offset.
// With a quad, node 0 draws an emissive quad from (-h, -h) to (h, h) at z 0
// in the given colour (morphTargetFile writes morph targets for that quad).
// With a texture index (GL material only) the quad also carries u and v from
// 0 to 1 and its material maps that entry of the texture list over it,
// texels replacing the colour. With depthTest the GL material also carries
// the logic record of an opaque game material (depth test on, GL_LEQUAL);
// without it the material switches the depth test off, and what is drawn
// later covers the quad whatever its depth. quadZ moves the quad's vertices
// along z: a model drawn without a motion is drawn in its initial pose,
// whose vertices are already in model space, so node translations do not
// move it. A flat quad (untextured) lies in the x-z plane instead, facing +y,
// at height quadZ: ground seen from above. A cross (untextured, not flat)
// adds two more quads through the centre, in the y-z and x-z planes, so that
// the figure shows however it is turned or looked at. quadY raises an
// untextured upright quad or cross along y: a figure standing on its node.
inline uint32_t addObject(ModelFile& f, const std::vector<NodeSpec>& specs, uint32_t type, bool quad = false,
                          float h = 0.5f, NNS_RGBA colour = {1, 0, 0, 1}, int palette = -1,
                          bool stdShader = false, int texture = -1, bool depthTest = false, float quadZ = 0.0f,
                          bool flat = false, bool cross = false, float quadY = 0.0f) {
    nntest::ImageWriter& w = f.w;
    std::vector<NNS_NODE> nodes(specs.size());
    for (size_t i = 0; i < specs.size(); i++) {
        NNS_NODE& n = nodes[i];
        n = {};
        n.type = specs[i].flags;
        n.matrix_id = int16_t(palette < 0 || int(i) < palette ? int(i) : -1);
        n.parent = int16_t(specs[i].parent);
        n.child = n.sibling = -1;
        n.translation = specs[i].t;
        n.rotation = specs[i].r;
        n.scale = specs[i].s;
        n.inv_init_mtx = nngUnitMatrix;
    }
    for (int i = int(nodes.size()) - 1; i > 0; --i) {
        if (nodes[i].parent >= 0) {
            NNS_NODE& p = nodes[nodes[i].parent];
            nodes[i].sibling = p.child;
            p.child = int16_t(i);
        }
    }
    NNS_OBJECT object = {};
    object.node_count = int32_t(nodes.size());
    object.matrix_count = palette >= 0 ? palette : int32_t(nodes.size());
    object.type = type;
    // The bounding sphere holds the quad's corners, so a large quad is not
    // clipped away while part of it shows.
    object.radius = quad ? std::max(2.0f, 1.5f * h + std::fabs(quadY)) : 2.0f;
    uint32_t at = 0;
    uint32_t nodesAt = w.addArray(nodes.data(), nodes.size());
    if (!quad) {
        at = w.add(object);
        w.link(at + offsetof(NNS_OBJECT, nodes), nodesAt);
        return at;
    }
    NNS_MATERIAL_COLOR colour_ = {};
    colour_.diffuse = colour;
    colour_.emission = colour;
    colour_.ambient = {0, 0, 0, 1};
    colour_.specular = {0, 0, 0, 1};
    colour_.shininess = 1.0f;
    uint32_t colourAt = w.add(colour_);
    uint32_t descAt = 0;
    if (stdShader) {
        NNS_MATERIAL_STDSHADER_DESC desc = {};
        desc.flag = 0x1;
        descAt = w.add(desc);
        w.link(descAt + offsetof(NNS_MATERIAL_STDSHADER_DESC, color), colourAt);
    } else {
        uint32_t texAt = 0;
        if (texture >= 0) {
            const NNS_TEXMAP_FILTER filter = {0x2600, 0x2600, 1.0f};  // nearest
            const uint32_t filterAt = w.add(filter);
            NNS_TEXMAP_DESC map = {};
            map.type = 0x100;
            map.index = texture;
            map.env_mode = 0x1E01;  // replace
            map.scale[0] = map.scale[1] = 1.0f;
            map.wrap_s = map.wrap_t = 0x812F;  // clamp to edge
            texAt = w.add(map);
            w.link(texAt + offsetof(NNS_TEXMAP_DESC, filter), filterAt);
        }
        NNS_MATERIAL_GLDESC desc = {};
        desc.flag = 0x1;
        desc.texdesc_count = texture >= 0 ? 1 : 0;
        descAt = w.add(desc);
        w.link(descAt + offsetof(NNS_MATERIAL_GLDESC, color), colourAt);
        if (depthTest) {
            NNS_MATERIAL_LOGIC logic = {};
            logic.flag = 0x10;
            logic.depth_func = 0x0203;  // GL_LEQUAL
            w.link(descAt + offsetof(NNS_MATERIAL_GLDESC, logic), w.add(logic));
        }
        if (texture >= 0) {
            w.link(descAt + offsetof(NNS_MATERIAL_GLDESC, texdesc), texAt);
        }
    }
    NNS_MATERIALPTR mat = {stdShader ? NNE_MATERIALTYPE_STDSHADER : NNE_MATERIALTYPE_GLDESC, nullptr};
    uint32_t matAt = w.add(mat);
    w.link(matAt + 4, descAt);

    uint32_t posAt = 0;
    uint32_t arrAt = 0;
    NNS_VTXLIST_GL_DESC list = {};
    list.type = NNE_VTXTYPE_POSITION;
    list.vertex_count = 4;
    const bool crossed = cross && !flat && texture < 0;
    if (texture < 0) {
        const float lo = quadY - h, hi = quadY + h, mid = quadY;
        const float upright[36] = {-h, lo,  quadZ, h, lo,  quadZ, h, hi,  quadZ, -h, hi,  quadZ,  // x-y
                                   0,  lo,  -h,    0, lo,  h,     0, hi,  h,     0,  hi,  -h,     // y-z
                                   -h, mid, h,     h, mid, h,     h, mid, -h,    -h, mid, -h};    // x-z
        const float ground[12] = {-h, quadZ, h, h, quadZ, h, h, quadZ, -h, -h, quadZ, -h};
        const int floats = crossed ? 36 : 12;
        posAt = w.addArray(flat ? ground : upright, size_t(floats));
        NNS_VTXARRAY_GL_DESC arr = {NNE_VTXTYPE_POSITION, 3, 0x1406, 12, nullptr};
        arrAt = w.add(arr);
        w.link(arrAt + offsetof(NNS_VTXARRAY_GL_DESC, pointer), posAt);
        list.array_count = 1;
        list.vertex_count = floats / 3;
        list.data_size = floats * 4;
    } else {
        // Interleaved: x, y, z, u, v per vertex.
        const float vtx[20] = {-h, -h, quadZ, 0, 0, h, -h, quadZ, 1, 0, h, h, quadZ, 1, 1, -h, h, quadZ, 0, 1};
        posAt = w.addArray(vtx, 20);
        const NNS_VTXARRAY_GL_DESC arrs[2] = {{NNE_VTXTYPE_POSITION, 3, 0x1406, 20, nullptr},
                                              {NNE_VTXTYPE_TEXCOORD0, 2, 0x1406, 20, nullptr}};
        arrAt = w.addArray(arrs, 2);
        w.link(arrAt + offsetof(NNS_VTXARRAY_GL_DESC, pointer), posAt);
        w.link(arrAt + uint32_t(sizeof(NNS_VTXARRAY_GL_DESC)) + offsetof(NNS_VTXARRAY_GL_DESC, pointer), posAt + 12);
        list.type |= NNE_VTXTYPE_TEXCOORD0;
        list.array_count = 2;
        list.data_size = 80;
    }
    uint32_t listAt = w.add(list);
    w.link(listAt + offsetof(NNS_VTXLIST_GL_DESC, arrays), arrAt);
    w.link(listAt + offsetof(NNS_VTXLIST_GL_DESC, data), posAt);
    NNS_VTXLISTPTR vptr = {NNE_VTXLISTTYPE_GL, nullptr};
    uint32_t vptrAt = w.add(vptr);
    w.link(vptrAt + 4, listAt);

    // One strip; a cross joins its three quads by degenerate triangles.
    const uint16_t strip[16] = {0, 1, 3, 2, 2, 4, 4, 5, 7, 6, 6, 8, 8, 9, 11, 10};
    const int32_t count = crossed ? 16 : 4;
    uint32_t stripAt = w.addArray(strip, size_t(count));
    uint32_t countAt = w.add(count);
    uint32_t pointerAt = w.add(uint32_t(0));
    w.link(pointerAt, stripAt);
    NNS_PRIMLIST_GL_DESC prim = {};
    prim.mode = 0x0005;
    prim.index_type = 0x1403;
    prim.prim_count = 1;
    prim.data_size = uint32_t(count) * 2;
    uint32_t primAt = w.add(prim);
    w.link(primAt + offsetof(NNS_PRIMLIST_GL_DESC, index_counts), countAt);
    w.link(primAt + offsetof(NNS_PRIMLIST_GL_DESC, index_pointers), pointerAt);
    w.link(primAt + offsetof(NNS_PRIMLIST_GL_DESC, data), stripAt);
    NNS_PRIMLISTPTR pptr = {NNE_PRIMLISTTYPE_GL, nullptr};
    uint32_t pptrAt = w.add(pptr);
    w.link(pptrAt + 4, primAt);

    NNS_MESHSET mesh = {};
    mesh.node_index = 0;
    mesh.matrix_index = 0;
    uint32_t meshAt = w.add(mesh);
    NNS_SUBOBJ sub = {NNE_SUBOBJTYPE_OPAQUE | NNE_SUBOBJTYPE_RIGID, 1, nullptr, 0, nullptr};
    uint32_t subAt = w.add(sub);
    w.link(subAt + offsetof(NNS_SUBOBJ, meshsets), meshAt);

    object.material_count = 1;
    object.vtxlist_count = 1;
    object.primlist_count = 1;
    object.subobj_count = 1;
    at = w.add(object);
    w.link(at + offsetof(NNS_OBJECT, nodes), nodesAt);
    w.link(at + offsetof(NNS_OBJECT, materials), matAt);
    w.link(at + offsetof(NNS_OBJECT, vtxlists), vptrAt);
    w.link(at + offsetof(NNS_OBJECT, primlists), pptrAt);
    w.link(at + offsetof(NNS_OBJECT, subobjs), subAt);
    return at;
}

// A texture file list of count entries; returns its offset.
inline uint32_t addTexFileList(ModelFile& f, int count) {
    nntest::ImageWriter& w = f.w;
    std::vector<NNS_TEXFILE> files(size_t(count), NNS_TEXFILE{});
    uint32_t filesAt = w.addArray(files.data(), files.size());
    NNS_TEXFILELIST list = {count, nullptr};
    uint32_t at = w.add(list);
    w.link(at + 4, filesAt);
    return at;
}

// Keys of a node motion's channel: frame then value (floats), or frame then
// a 16-bit angle.
struct KeyF {
    float frame;
    float value;
};

// A node motion over frames 0 to 10 whose submotions each move one node's
// translation x (or the axis `type` names) linearly through the keys;
// returns the motion's offset.
inline uint32_t addTranslateXMotion(ModelFile& f, const std::vector<std::pair<int, std::vector<KeyF>>>& channels,
                                    float start = 0.0f, float end = 10.0f,
                                    uint32_t type = NNE_SMOTTYPE_TRANSLATION_X) {
    nntest::ImageWriter& w = f.w;
    std::vector<uint32_t> keysAt;
    for (const auto& c : channels) {
        keysAt.push_back(w.addArray(c.second.data(), c.second.size()));
    }
    std::vector<NNS_SUBMOTION> subs;
    for (size_t i = 0; i < channels.size(); i++) {
        NNS_SUBMOTION s = {};
        s.type = type;
        s.ip_type = NNE_MOTIONIP_LINEAR | NNE_MOTIONTYPE_REPEAT;
        s.id = channels[i].first;
        s.start_frame = start;
        s.end_frame = end;
        s.key_start_frame = start;
        s.key_end_frame = end;
        s.key_count = int32_t(channels[i].second.size());
        s.key_size = sizeof(KeyF);
        subs.push_back(s);
    }
    uint32_t subsAt = w.addArray(subs.data(), subs.size());
    for (size_t i = 0; i < subs.size(); i++) {
        w.link(subsAt + uint32_t(i * sizeof(NNS_SUBMOTION)) + offsetof(NNS_SUBMOTION, keys), keysAt[i]);
    }
    NNS_MOTION m = {NNE_MOTIONTYPE_NODE | NNE_MOTIONTYPE_REPEAT, start, end, int32_t(subs.size()), nullptr};
    uint32_t at = w.add(m);
    w.link(at + offsetof(NNS_MOTION, submotions), subsAt);
    return at;
}

// A morph target file for the four-vertex quad of addObject: shapes
// targets, each moving the quad's x by shift (deltas).
inline std::vector<uint32_t> morphTargetFile(int shapes, float shift, const char* magic = "NLIF") {
    hytest::ModelFile f;
    nntest::ImageWriter& w = f.w;
    uint32_t chunk = f.beginChunk("NLMT");
    const float delta[12] = {shift, 0, 0, shift, 0, 0, shift, 0, 0, shift, 0, 0};
    uint32_t dataAt = w.addArray(delta, 12);
    NNS_VTXARRAY_GL_DESC arr = {NNE_VTXTYPE_POSITION | NNE_MORPH_DELTA, 3, 0x1406, 0, nullptr};
    uint32_t arrAt = w.add(arr);
    w.link(arrAt + offsetof(NNS_VTXARRAY_GL_DESC, pointer), dataAt);
    NNS_VTXLIST_GL_DESC list = {};
    list.type = NNE_VTXTYPE_POSITION;
    list.vertex_count = 4;
    list.array_count = 1;
    uint32_t listAt = w.add(list);
    w.link(listAt + offsetof(NNS_VTXLIST_GL_DESC, arrays), arrAt);
    NNS_VTXLISTPTR entry = {NNE_VTXLISTTYPE_GL | 0x2, nullptr};
    uint32_t entryAt = w.add(entry);
    w.link(entryAt + 4, listAt);
    std::vector<NNS_MORPHTARGET> targets(size_t(shapes), NNS_MORPHTARGET{0, nullptr});
    uint32_t targetsAt = w.addArray(targets.data(), targets.size());
    for (int i = 0; i < shapes; i++) {
        w.link(targetsAt + 8 * uint32_t(i) + 4, entryAt);
    }
    NNS_MORPHTARGETLIST record = {shapes, nullptr};
    uint32_t recordAt = w.add(record);
    w.link(recordAt + 4, targetsAt);
    f.setRecord(chunk, recordAt);
    return f.build(magic);
}

// A model file of one "NLOB" chunk.
inline std::vector<uint32_t> modelFile(const std::vector<NodeSpec>& specs, uint32_t type = 0, bool quad = false,
                                       int palette = -1) {
    ModelFile f;
    uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, addObject(f, specs, type, quad, 0.5f, {1, 0, 0, 1}, palette));
    return f.build();
}

// A motion file of one "NLMO" chunk moving nodes along x (or `type`'s axis).
inline std::vector<uint32_t> motionFile(const std::vector<std::pair<int, std::vector<KeyF>>>& channels,
                                        float start = 0.0f, float end = 10.0f,
                                        uint32_t type = NNE_SMOTTYPE_TRANSLATION_X) {
    ModelFile f;
    uint32_t chunk = f.beginChunk("NLMO");
    f.setRecord(chunk, addTranslateXMotion(f, channels, start, end, type));
    return f.build();
}

}  // namespace hytest
