/*
 * Parses collision blocks into a cache of primitives and node tables, looked up by key.
 * CreateFromBlock checks each offset and size before reading, copies what it needs so the block
 * can be freed afterwards, and stores the entry only once the whole block has been accepted.
 * GetPtr and GetEntry hand out pointers into that cache; the cache keeps ownership, and DestroyAll
 * invalidates them.
 */
#include "game/players/collision/colli_file.h"

#include <cstring>

#include "system/iz_error.h"

std::map<int, std::unique_ptr<CCollisionFileManage::EnemyCollision>> CCollisionFileManage::EnemyCollisionDataList;

namespace {

KfVectorNNGL _vec(const ColliFileVec& v) {
    KfVectorNNGL r;
    r.x = v.x;
    r.y = v.y;
    r.z = v.z;
    r.w = 0.0f;
    return r;
}

template <typename T>
T _read(const uint8_t* p) {
    // Copying the bytes avoids any alignment demand on the block, whose body may start at any
    // offset. T must be trivially copyable, and the bytes are taken in the machine's own order.
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

}  // namespace

uint32_t ColliFileRecordSize(int32_t type) {
    switch (type) {
    case COLLI_PRIM_CAPSULE:
        return sizeof(ColliFileCapsule);
    case COLLI_PRIM_SPHERE:
        return sizeof(ColliFileSphere);
    case COLLI_PRIM_TRI:
        return sizeof(ColliFileTri);
    case COLLI_PRIM_RECT:
        return sizeof(ColliFileRect);
    default:
        // A type without a body takes up just its header, which lets the walk step over it to the
        // next record.
        return sizeof(ColliFilePrimHeader);
    }
}

int CCollisionFileManage::CreateFromBlock(const void* blockPtr, uint32_t size, int key) {
    // The first block stored under a key stays: a second one is ignored without a message until
    // the cache is cleared.
    if (key == -1 || EnemyCollisionDataList.count(key)) {
        return 0;
    }
    const uint8_t* block = static_cast<const uint8_t*>(blockPtr);
    // Twelve bytes are the least that hold the body offset, read from bytes 8 to 11.
    if (block == nullptr || size < 12) {
        IzErrorPrint("CCollisionFileManage: block of %u bytes is too short for its header.", size);
        return 0;
    }
    const uint32_t bodyOffset = _read<uint32_t>(block + 8);
    // The sum is made in 64 bits because in 32 bits an offset of 0xFFFFFFF8 plus 16 would wrap to
    // 8 and pass the check.
    if (uint64_t(bodyOffset) + sizeof(ColliFileBodyHeader) > size) {
        IzErrorPrint("CCollisionFileManage: body offset %u runs past the block of %u bytes.", bodyOffset, size);
        return 0;
    }
    const uint8_t* body = block + bodyOffset;
    const uint64_t bodySize = uint64_t(size) - bodyOffset;
    const ColliFileBodyHeader bh = _read<ColliFileBodyHeader>(body);
    // Must come before the unsigned conversions below: a primBytes of -1 would wrap and place the
    // tables at 15, inside the body header.
    if (bh.primBytes < 0 || bh.tableCount < 0) {
        IzErrorPrint("CCollisionFileManage: negative section size %d or table count %d.", bh.primBytes,
                     bh.tableCount);
        return 0;
    }
    const uint64_t tablesAt = sizeof(ColliFileBodyHeader) + uint64_t(bh.primBytes);
    // Each table index costs 40 bytes over the three tables. With 160 primitive bytes and 10
    // entries the tables start at 16 + 160 = 176 and end at 576.
    const uint64_t tablesEnd = tablesAt + uint64_t(bh.tableCount) * (16 + 12 + 12);
    if (tablesEnd > bodySize) {
        IzErrorPrint("CCollisionFileManage: %d primitive bytes and %d table entries run past the body of %u bytes.",
                     bh.primBytes, bh.tableCount, uint32_t(bodySize));
        return 0;
    }

    // Every record takes at least its 24-byte header, so 10 primitives need 240 bytes or more.
    // Checking this first keeps a false count from sizing the vector.
    if (uint64_t(bh.primCount) * sizeof(ColliFilePrimHeader) > uint64_t(bh.primBytes)) {
        IzErrorPrint("CCollisionFileManage: %u primitives cannot fit in the %d-byte primitive section; it runs past the "
                     "section.",
                     unsigned(bh.primCount), bh.primBytes);
        return 0;
    }
    std::unique_ptr<EnemyCollision> e(new EnemyCollision);
    e->primitives.resize(bh.primCount);
    uint64_t at = 0;  // within the primitive section
    for (uint32_t i = 0; i < bh.primCount; ++i) {
        // The header must fit before its type can be read, and only the type tells the full record
        // size checked next. Two capsules, for example, move the position from 0 to 80 to 160.
        if (at + sizeof(ColliFilePrimHeader) > uint64_t(bh.primBytes)) {
            IzErrorPrint("CCollisionFileManage: primitive %u of %u runs past the %d-byte primitive section.", i,
                         unsigned(bh.primCount), bh.primBytes);
            // The unfinished entry is freed by its unique_ptr and the map stays untouched.
            return 0;
        }
        const uint8_t* rec = body + sizeof(ColliFileBodyHeader) + at;
        const ColliFilePrimHeader h = _read<ColliFilePrimHeader>(rec);
        const uint32_t recSize = ColliFileRecordSize(h.type);
        if (at + recSize > uint64_t(bh.primBytes)) {
            IzErrorPrint("CCollisionFileManage: primitive %u (type %d) runs past the %d-byte primitive section.", i,
                         h.type, bh.primBytes);
            return 0;
        }
        Primitive& p = e->primitives[i];
        p.type = h.type;
        p.node = h.node;
        // Sixteen bytes from byte 8 run exactly to the end of the header, so the fourth float
        // receives the bits of the unused word.
        std::memcpy(p.offset, rec + 8, sizeof(p.offset));
        switch (h.type) {
        case COLLI_PRIM_CAPSULE: {
            const ColliFileCapsule r = _read<ColliFileCapsule>(rec);
            p.capsule.reset(new collision::CollisionCapsule);
            p.capsule->capsule.start = _vec(r.start);
            p.capsule->capsule.end = _vec(r.end);
            p.capsule->capsule.radius = r.radius;
            p.capsule->culling.radius = r.boundRadius;
            p.capsule->culling.centre = _vec(r.boundCentre);
            break;
        }
        case COLLI_PRIM_SPHERE:
            p.sphere.reset(new collision::CollisionSphere);
            // A sphere record has no centre of its own; the offset in its header places it.
            p.sphere->radius = _read<ColliFileSphere>(rec).radius;
            break;
        case COLLI_PRIM_TRI: {
            const ColliFileTri r = _read<ColliFileTri>(rec);
            p.tri.reset(new collision::CollisionTri);
            for (int k = 0; k < 3; ++k) {
                p.tri->v[k] = _vec(r.v[k]);
            }
            p.tri->culling.radius = r.boundRadius;
            p.tri->culling.centre = _vec(r.boundCentre);
            break;
        }
        case COLLI_PRIM_RECT: {
            const ColliFileRect r = _read<ColliFileRect>(rec);
            p.rect.reset(new collision::CollisionRect);
            p.rect->a = _vec(r.a);
            p.rect->b = _vec(r.b);
            p.rect->cullingA.radius = r.radiusA;
            p.rect->cullingA.centre = _vec(r.centreA);
            p.rect->cullingB.radius = r.radiusB;
            p.rect->cullingB.centre = _vec(r.centreB);
            break;
        }
        default:
            break;
        }
        at += recSize;
    }
    e->count = bh.primCount;
    e->tableCount = bh.tableCount;
    const uint32_t n = uint32_t(bh.tableCount);
    // The tables are found from primBytes and not from where the walk ended, so spare bytes after
    // the last record do no harm.
    const uint8_t* t = body + tablesAt;
    if (n) {
        e->tableA.resize(n);
        e->tableB.resize(n);
        e->nodeTable.resize(n);
        // The tables lie one after another: for n = 10 they start at 0, 160 and 280. The 32-bit
        // products cannot overflow, since the size check has already fitted 40 * n bytes into the
        // block.
        std::memcpy(e->tableA.data(), t, n * 16);
        std::memcpy(e->tableB.data(), t + n * 16, n * 12);
        std::memcpy(e->nodeTable.data(), t + n * 28, n * 12);
    }
    EnemyCollisionDataList[key] = std::move(e);
    return 1;
}

const CCollisionFileManage::Primitive* CCollisionFileManage::GetPtr(int key, int* count) {
    auto it = EnemyCollisionDataList.find(key);
    if (it == EnemyCollisionDataList.end()) {
        IzLogPrint("ENEMY NO [%d] COLLISION MISS", key);
        if (count) {
            *count = 0;
        }
        return nullptr;
    }
    if (count) {
        *count = it->second->count;
    }
    // For an entry with no primitives this pointer may be null or not, so callers should go by the
    // count.
    return it->second->primitives.data();
}

// Unlike GetPtr this makes no log entry, so a caller using both for one key reports a miss once.
const CCollisionFileManage::EnemyCollision* CCollisionFileManage::GetEntry(int key) {
    auto it = EnemyCollisionDataList.find(key);
    return it == EnemyCollisionDataList.end() ? nullptr : it->second.get();
}

void CCollisionFileManage::DestroyAll() { EnemyCollisionDataList.clear(); }
