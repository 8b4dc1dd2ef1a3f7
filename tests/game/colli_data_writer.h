// Test writer of character collision data: a block (16-byte header whose word
// at byte 8 is the body offset) holding a body of primitive records of types
// 1 to 4 (or any raw type), and the three node tables, built from lists.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace collidata {

struct V3 {
    float x, y, z;
};

struct Prim {
    int32_t type;
    int32_t node;
    V3 offset;
    std::vector<float> body;  // words after the 24-byte header
};

inline void pushVec(std::vector<float>& b, V3 v) {
    b.insert(b.end(), {v.x, v.y, v.z, 0.0f});
}

inline Prim capsule(int node, V3 offset, V3 start, V3 end, float radius, float boundRadius, V3 boundCentre) {
    Prim p{1, node, offset, {}};
    pushVec(p.body, start);
    pushVec(p.body, end);
    p.body.push_back(radius);
    p.body.push_back(boundRadius);
    pushVec(p.body, boundCentre);
    return p;
}

inline Prim sphere(int node, V3 offset, float radius) { return Prim{2, node, offset, {radius}}; }

inline Prim tri(int node, V3 offset, V3 a, V3 b, V3 c, float boundRadius, V3 boundCentre) {
    Prim p{3, node, offset, {}};
    pushVec(p.body, a);
    pushVec(p.body, b);
    pushVec(p.body, c);
    p.body.push_back(boundRadius);
    pushVec(p.body, boundCentre);
    return p;
}

inline Prim rect(int node, V3 offset, V3 a, V3 b, float radiusA, V3 centreA, float radiusB, V3 centreB) {
    Prim p{4, node, offset, {}};
    pushVec(p.body, a);
    pushVec(p.body, b);
    p.body.push_back(radiusA);
    pushVec(p.body, centreA);
    p.body.push_back(radiusB);
    pushVec(p.body, centreB);
    return p;
}

// A record of another type: header only.
inline Prim raw(int type, int node) { return Prim{type, node, {0, 0, 0}, {}}; }

struct Data {
    std::vector<Prim> prims;
    std::vector<int32_t> hitClasses;  // node table, one entry per node (N = size)
    int32_t primBytesDelta = 0;       // added to the true S
    int32_t tableCountOverride = -1;  // N written instead of the table size when >= 0
    int32_t primCountOverride = -1;   // P written instead of the list size when >= 0
};

inline void putWord(std::vector<uint8_t>& out, uint32_t w) {
    uint8_t b[4];
    std::memcpy(b, &w, 4);
    out.insert(out.end(), b, b + 4);
}
inline void putFloat(std::vector<uint8_t>& out, float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    putWord(out, w);
}

inline std::vector<uint8_t> block(const Data& d) {
    std::vector<uint8_t> recs;
    for (const Prim& p : d.prims) {
        putWord(recs, uint32_t(p.type));
        putWord(recs, uint32_t(p.node));
        putFloat(recs, p.offset.x);
        putFloat(recs, p.offset.y);
        putFloat(recs, p.offset.z);
        putWord(recs, 0);
        for (float f : p.body) {
            putFloat(recs, f);
        }
    }
    const uint32_t n = uint32_t(d.hitClasses.size());
    std::vector<uint8_t> out;
    putWord(out, 0x4C4F4343u);  // header words; only byte 8 is read
    putWord(out, 0);
    putWord(out, 16);
    putWord(out, 0);
    putWord(out, 0);
    putWord(out, uint32_t(int32_t(recs.size()) + d.primBytesDelta));
    putWord(out, d.tableCountOverride >= 0 ? uint32_t(d.tableCountOverride) : n);
    const uint32_t p = d.primCountOverride >= 0 ? uint32_t(d.primCountOverride) : uint32_t(d.prims.size());
    putWord(out, p << 16);
    out.insert(out.end(), recs.begin(), recs.end());
    for (uint32_t i = 0; i < n; ++i) {  // table A
        for (int k = 0; k < 4; ++k) putWord(out, 0xA0000000u + i);
    }
    for (uint32_t i = 0; i < n; ++i) {  // table B
        for (int k = 0; k < 3; ++k) putWord(out, 0xB0000000u + i);
    }
    for (uint32_t i = 0; i < n; ++i) {  // node table
        putWord(out, uint32_t(d.hitClasses[i]));
        putWord(out, 0xEEEEEEEEu);
        putWord(out, 0xEEEEEEEEu);
    }
    return out;
}

}  // namespace collidata
