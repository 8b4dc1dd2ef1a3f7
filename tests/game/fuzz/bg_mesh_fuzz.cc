// libFuzzer target of the background collision mesh builder and the queries
// on what it builds. The first input byte chooses the framing and the query
// settings; the rest is the data block, copied into an allocation of exactly
// its size, so AddressSanitizer sees any read past its end. An odd first byte puts the rest behind a 16-byte chunk
// header, so the fuzzer reaches the body without a corpus. A built mesh is
// queried as a static, moving and one-quad mesh by lines and swept spheres
// through its centre; a reported line fraction must lie in 0-1, and the
// mesh is deleted with the map emptied after every input.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "game/players/bg_colli_mgr.h"

// The render-state context is not linked; the math file's set-up calls it,
// and this target never calls that set-up.
void KfInitContext() {}
void KfFinishContext() {}

namespace {

KfVectorNNGL _vec(float x, float y, float z) {
    KfVectorNNGL v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = 1.0f;
    return v;
}

void _queries(const KfVectorNNGL& centre, float radius, unsigned flags) {
    const eColOrder order = eColOrder((flags >> 4) & 15);
    const float reach = std::isfinite(radius) && std::fabs(radius) < 1e6f ? std::fabs(radius) + 1.0f : 10.0f;
    const KfVectorNNGL c = std::isfinite(centre.x + centre.y + centre.z) ? centre : _vec(0, 0, 0);
    const KfVectorNNGL dirs[3] = {_vec(1, 0, 0), _vec(0, -1, 0), _vec(0.6f, 0.0f, 0.8f)};
    for (const KfVectorNNGL& d : dirs) {
        IzCollisionLine line = {c - d * reach, d * (2.0f * reach)};
        if (CBgColliMgr::CheckCollision(&line, 0, order, flags & 8) && !(sLineIntersection >= 0.0f && sLineIntersection <= 1.0f)) {
            __builtin_trap();
        }
        IzCollisionSphere sphere = {c + d * (0.25f * reach), 0.5f * reach};
        KfVectorNNGL from = c - d * reach;
        KfVectorNNGL mode;
        CBgColliMgr::CheckCollision(&sphere, &from, flags & 2, nullptr, order, flags & 8);
        CBgColliMgr::CheckCollision(&sphere, &from, flags & 4, &mode, order, 0);
    }
}

void _clearMap() {
    for (auto& entry : CBgColliMgr::ms_pList) {
        delete entry.second;
    }
    CBgColliMgr::ms_pList.clear();
    CBgColliMgr::ms_iMeshCollisionIdx = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) {
        return 0;
    }
    const unsigned flags = data[0];
    std::vector<uint8_t> block;
    if (flags & 1) {
        block.assign(16, 0);
        std::memcpy(block.data(), "HBCL", 4);
        const uint32_t head[2] = {uint32_t(size - 1), 16};
        std::memcpy(block.data() + 4, head, 8);
    }
    block.insert(block.end(), data + 1, data + size);

    std::unique_ptr<uint8_t[]> copy(new uint8_t[block.size()]);
    if (!block.empty()) {
        std::memcpy(copy.get(), block.data(), block.size());
    }
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    if (flags & 2) {
        KfRotateMatrixY(&m, &m, int(flags) * 0x0123);
        m.m[12] = 3.0f;
    }
    CBgColliSub* mesh = new CBgColliSub;
    const int built = mesh->BuildFromBlock(&m, copy.get(), uint32_t(block.size()));
    copy.reset();
    if (!built) {
        if (!mesh->groups.empty()) {
            __builtin_trap();
        }
        delete mesh;
        return 0;
    }
    for (const CMeshDevide* g : mesh->groups) {
        for (const CTriData& t : g->triangles) {
            if (t.minX > t.maxX || t.minY > t.maxY || t.minZ > t.maxZ) {
                __builtin_trap();
            }
        }
    }
    const KfVectorNNGL centre = mesh->centre;
    const float radius = mesh->radius;
    if (flags & 4) {
        mesh->moving = 1;
        mesh->matrix = m;
        CBgColliMgr::ms_pList[0x9F0000] = mesh;
    } else {
        CBgColliMgr::ms_pList[0x10000] = mesh;
    }
    // The first triangle's corners and the centre as a one-quad mesh.
    if (!mesh->groups.empty() && !mesh->groups[0]->triangles.empty()) {
        const CTriData& t = mesh->groups[0]->triangles[0];
        IzVectorXYZ corners[4] = {{t.corner0.x, t.corner0.y, t.corner0.z},
                                  {t.corner1.x, t.corner1.y, t.corner1.z},
                                  {t.corner2.x, t.corner2.y, t.corner2.z},
                                  {centre.x, centre.y, centre.z}};
        QuadCollisionAdd(&m, corners, t.material, nullptr);
    }
    _queries(centre, radius, flags);
    _clearMap();
    return 0;
}
