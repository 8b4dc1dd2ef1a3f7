/*
 * Builds background collision meshes from loaded data-bank entries and files them in the static
 * map ms_pList, which owns them and which the queries walk. The create calls form a key, skip a
 * taken one, let _buildMesh check and parse the entry, and store the result only on success.
 * Static meshes take their placement into the triangles at build time, while moving ones are built
 * unplaced and carry a matrix. PostOut empties the one-quad key range, and the destructor deletes
 * whatever is left in the map.
 */
#include "game/players/bg_colli_mgr.h"

#include <cstring>

#include "game/app/data_container.h"
#include "game/app/data_mgr.h"
#include "system/iz_error.h"

namespace {

// Builds a mesh of entry (bank, index) with the placement m; null (with the
// reason printed) when the entry is not a loaded data block or its mesh data
// is refused.
CBgColliSub* _buildMesh(int bank, int index, KfMatrixNNGL* m) {
    HyContainer* entry = static_cast<HyContainer*>(DataMgr_GetDataAs(bank, index, DATA_KIND_HBCL));
    if (entry == nullptr || entry->GetTypeTag() != DATA_CONTAINER_TAG || entry->GetChunk() == nullptr) {
        IzErrorPrint("CBgColliMgr: entry (%d, %d) is not a loaded data block; no collision mesh.", bank, index);
        return nullptr;
    }
    // The container holds the chunk copy: header and data size words give its length.
    const uint8_t* block = static_cast<const uint8_t*>(entry->GetChunk());
    uint32_t sizes[2];
    std::memcpy(sizes, block + 4, sizeof(sizes));
    // Added in 64 bits so that bad sizes cannot wrap: 0xFFFFFFF0 + 0x20 gives 0x100000010 and is
    // refused, where 32 bits would leave 0x10.
    const uint64_t size = uint64_t(sizes[0]) + sizes[1];
    CBgColliSub* mesh = new CBgColliSub;
    if (size > 0xFFFFFFFFu || !mesh->BuildFromBlock(m, block, uint32_t(size))) {
        IzErrorPrint("CBgColliMgr: entry (%d, %d) gives no collision mesh.", bank, index);
        delete mesh;
        return nullptr;
    }
    return mesh;
}

// Keys are formed in unsigned arithmetic: copies 128 and up lie past INT_MAX.
int _key(unsigned copy, int bank, int index) {
    // Copy 2 of bank 3, index 5 gets the key 0x2030005.
    return int(copy * unsigned(BG_COLLI_COPY_STEP) + unsigned(bank) * 0x10000u + unsigned(index));
}

void _translation(KfMatrixNNGL* m, const KfVectorNNGL* pos) {
    KfUnitMatrix(m);
    if (pos) {
        m->m[12] = pos->x;
        m->m[13] = pos->y;
        m->m[14] = pos->z;
    }
}

}  // namespace

CBgColliMgr::CBgColliMgr(MlTask* parent) : MlTask(parent) {
    ms_iMoveBgCollisionIdx = 0;
    ms_iMeshCollisionIdx = 0;
    ms_pCBgColliMgr = this;
}

CBgColliMgr::~CBgColliMgr() {
    for (auto& entry : ms_pList) {
        delete entry.second;
    }
    ms_pList.clear();
    // A manager created later has already put itself in the pointer and must not be unregistered
    // by the older one.
    if (ms_pCBgColliMgr == this) {
        ms_pCBgColliMgr = nullptr;
    }
}

CBgColliMgr* new_BgColliMgr(MlTask* parent) { return new CBgColliMgr(parent); }

void CBgColliMgr::PostOut() {
    auto it = ms_pList.lower_bound(BG_COLLI_QUAD_KEY);
    while (it != ms_pList.end() && it->first <= BG_COLLI_QUAD_KEY_LAST) {
        delete it->second;
        it = ms_pList.erase(it);
    }
    ms_iMeshCollisionIdx = 0;
}

void CBgColliMgr::CreateBgCollision(int bank, int index, const KfVectorNNGL* pos, int rotY,
                                    const CColliHitMsg* receiver) {
    const int key = _key(0, bank, index);
    if (ms_pList.count(key)) {
        return;
    }
    KfMatrixNNGL m;
    _translation(&m, pos);
    CBgColliSub* mesh = _buildMesh(bank, index, &m);
    if (mesh) {
        ms_pList[key] = mesh;
    }
}

int CBgColliMgr::CreateBgCollisionMulti(int bank, int index, const KfVectorNNGL* pos, int rotY,
                                        const CColliHitMsg* receiver) {
    for (unsigned c = 0; c < BG_COLLI_COPIES; c++) {
        const int key = _key(c, bank, index);
        if (ms_pList.count(key)) {
            continue;
        }
        KfMatrixNNGL m;
        _translation(&m, pos);
        KfRotateMatrixY(&m, &m, rotY);
        CBgColliSub* mesh = _buildMesh(bank, index, &m);
        if (mesh == nullptr) {
            return 0;
        }
        // The pointer is only borrowed: the mesh does not delete it and the queries hand it out on
        // a hit, so the receiver has to outlive the mesh.
        mesh->receiver = const_cast<CColliHitMsg*>(receiver);
        ms_pList[key] = mesh;
        return key;
    }
    return 0;
}

int CBgColliMgr::CreateMoveBgCollision(int bank, int index, const KfMatrixNNGL* m, const CColliHitMsg* receiver) {
    const int key = BG_COLLI_MOVE_KEY + ms_iMoveBgCollisionIdx;
    if (!ms_pList.count(key)) {
        KfMatrixNNGL unit;
        KfUnitMatrix(&unit);
        // Built with the unit matrix so the triangles stay in the mesh's own space; MoveBg can
        // then swap the matrix without rebuilding, as the queries bring the line or sphere into
        // that space.
        CBgColliSub* mesh = _buildMesh(bank, index, &unit);
        if (mesh) {
            mesh->matrix = *m;
            mesh->moving = 1;
            ms_pList[key] = mesh;
        }
    }
    ms_iMoveBgCollisionIdx = (ms_iMoveBgCollisionIdx + 1) % BG_COLLI_COPIES;
    return key;
}

// Removes copy 0 only, whichever create call made it; further copies have to be destroyed by their
// own key.
void CBgColliMgr::DestroyBgCollision(int bank, int index) { DestroyBgCollisionMulti(_key(0, bank, index)); }
