// Test writer of background collision mesh data: the body words (with or
// without the leading -1 and the group spheres it brings) of objects, groups,
// strips and slots, built from lists of triangles or raw strips, and the data
// block holding it behind a 16-byte chunk header whose word at byte 8 is the
// body offset.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace bgmesh {

struct Vtx {
    float x, y, z;
};

// One slot's vertices; an empty slot is written with `emptyCount` (negative).
struct Slot {
    std::vector<Vtx> v;
    int emptyCount = -1;
};
typedef std::vector<Slot> Strip;

struct Group {
    int material = 0;
    Vtx centre = {0, 0, 0};
    float radius = 0;
    std::vector<Strip> strips;
};

struct Object {
    std::vector<Group> groups;
};

struct Mesh {
    bool spheres = true;  // the -1 word and a sphere per group
    Vtx centre = {0, 0, 0};
    float radius = 1000;
    std::vector<Object> objects;
};

// A strip of three one-vertex slots: exactly the triangle (a, b, c).
inline Strip triangleStrip(Vtx a, Vtx b, Vtx c) { return {{{a}}, {{b}}, {{c}}}; }

// A group of the triangles, one strip each.
inline Group triangles(int material, const std::vector<std::vector<Vtx>>& tris, Vtx centre = {0, 0, 0},
                       float radius = 1000) {
    Group g;
    g.material = material;
    g.centre = centre;
    g.radius = radius;
    for (const std::vector<Vtx>& t : tris) {
        g.strips.push_back(triangleStrip(t[0], t[1], t[2]));
    }
    return g;
}

// The two triangles of a quad read as a strip: (a, b, c) and (c, b, d).
inline std::vector<std::vector<Vtx>> quad(Vtx a, Vtx b, Vtx c, Vtx d) { return {{a, b, c}, {c, b, d}}; }

inline void putFloat(std::vector<int32_t>& w, float f) {
    int32_t v;
    std::memcpy(&v, &f, 4);
    w.push_back(v);
}

inline void putVtx(std::vector<int32_t>& w, const Vtx& p) {
    putFloat(w, p.x);
    putFloat(w, p.y);
    putFloat(w, p.z);
}

inline std::vector<int32_t> body(const Mesh& mesh) {
    std::vector<int32_t> w;
    if (mesh.spheres) {
        w.push_back(-1);
    }
    putVtx(w, mesh.centre);
    putFloat(w, mesh.radius);
    w.push_back(int32_t(mesh.objects.size()));
    for (const Object& o : mesh.objects) {
        w.push_back(int32_t(o.groups.size()));
        for (const Group& g : o.groups) {
            w.push_back(g.material);
            if (mesh.spheres) {
                putVtx(w, g.centre);
                putFloat(w, g.radius);
            }
            w.push_back(int32_t(g.strips.size()));
            for (const Strip& s : g.strips) {
                w.push_back(int32_t(s.size()));
                for (const Slot& slot : s) {
                    if (slot.v.empty()) {
                        w.push_back(slot.emptyCount);
                        continue;
                    }
                    w.push_back(int32_t(slot.v.size()) - 1);
                    for (const Vtx& p : slot.v) {
                        putVtx(w, p);
                    }
                }
            }
        }
    }
    return w;
}

// The data block of a body: a chunk header ("HBCL", data size, header size
// 16 = the body offset, flags 0) and the body words.
inline std::vector<uint8_t> block(const std::vector<int32_t>& words) {
    std::vector<uint8_t> b(16 + words.size() * 4, 0);
    std::memcpy(b.data(), "HBCL", 4);
    const uint32_t head[2] = {uint32_t(words.size() * 4), 16};
    std::memcpy(b.data() + 4, head, 8);
    if (!words.empty()) {
        std::memcpy(b.data() + 16, words.data(), words.size() * 4);
    }
    return b;
}

inline std::vector<uint8_t> block(const Mesh& mesh) { return block(body(mesh)); }

}  // namespace bgmesh
