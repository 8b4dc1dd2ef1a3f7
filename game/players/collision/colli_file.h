// Character collision data: the primitive records and node tables that a
// data-bank entry carries, and the cache of their copies by collision kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "graphics/kf_varn/kf_vector.h"
#include "system/iz_collision.h"

// Primitive types of the data file (5 is the placed special triangle).
enum : int32_t {
    COLLI_PRIM_CAPSULE = 1,
    COLLI_PRIM_SPHERE = 2,
    COLLI_PRIM_TRI = 3,
    COLLI_PRIM_RECT = 4,
    COLLI_PRIM_SPECIAL_TRI = 5,
};

// ---- Records as stored (little-endian, vectors 16 bytes) ----
struct ColliFileVec {
    float x, y, z, w;
};
struct ColliFilePrimHeader {
    int32_t type;
    int32_t node;
    float offset[3];
    int32_t unused;
};
struct ColliFileCapsule {
    ColliFilePrimHeader h;
    ColliFileVec start, end;
    float radius;
    float boundRadius;
    ColliFileVec boundCentre;
};
struct ColliFileSphere {
    ColliFilePrimHeader h;
    float radius;
};
struct ColliFileTri {
    ColliFilePrimHeader h;
    ColliFileVec v[3];
    float boundRadius;
    ColliFileVec boundCentre;
};
struct ColliFileRect {
    ColliFilePrimHeader h;
    ColliFileVec a, b;
    float radiusA;
    ColliFileVec centreA;
    float radiusB;
    ColliFileVec centreB;
};
// Per-node entry: hit class first; the other words are not read.
struct ColliNodeEntry {
    int32_t hitClass;
    int32_t unused[2];
};
struct ColliTableAEntry {
    int32_t w[4];
};
struct ColliTableBEntry {
    int32_t w[3];
};
struct ColliFileBodyHeader {
    int32_t unused0;
    int32_t primBytes;   // S
    int32_t tableCount;  // N
    uint16_t unused1;
    uint16_t primCount;  // P
};
static_assert(sizeof(ColliFilePrimHeader) == 24);
static_assert(sizeof(ColliFileCapsule) == 80 && offsetof(ColliFileCapsule, radius) == 56 &&
              offsetof(ColliFileCapsule, boundCentre) == 64);
static_assert(sizeof(ColliFileSphere) == 28);
static_assert(sizeof(ColliFileTri) == 92 && offsetof(ColliFileTri, boundRadius) == 72 &&
              offsetof(ColliFileTri, boundCentre) == 76);
static_assert(sizeof(ColliFileRect) == 96 && offsetof(ColliFileRect, radiusA) == 56 &&
              offsetof(ColliFileRect, centreA) == 60 && offsetof(ColliFileRect, radiusB) == 76 &&
              offsetof(ColliFileRect, centreB) == 80);
static_assert(sizeof(ColliNodeEntry) == 12);
static_assert(sizeof(ColliTableAEntry) == 16 && sizeof(ColliTableBEntry) == 12);
static_assert(sizeof(ColliFileBodyHeader) == 16 && offsetof(ColliFileBodyHeader, primCount) == 14);

// Size of a stored record of the type: 80, 28, 92, 96, or 24 for any other.
uint32_t ColliFileRecordSize(int32_t type);

// ---- Bodies as kept in memory, in node space ----
namespace collision {
// Bounding sphere of a shape: radius, then centre.
struct Culling {
    Culling() = default;
    float radius;
    KfVectorNNGL centre;
};
struct CollisionCapsule {
    IzCollisionCapsule capsule;
    Culling culling;
};
struct CollisionSphere {
    float radius;
};
struct CollisionTri {
    KfVectorNNGL v[3];
    Culling culling;
};
struct CollisionRect {
    KfVectorNNGL a, b;
    Culling cullingA, cullingB;
};
}  // namespace collision

class CCollisionFileManage {
public:
    // One cached primitive: header fields and the body of its type (only the
    // one matching type is set; none for types other than 1 to 4).
    struct Primitive {
        int32_t type;
        int32_t node;
        float offset[4];
        std::unique_ptr<collision::CollisionCapsule> capsule;
        std::unique_ptr<collision::CollisionSphere> sphere;
        std::unique_ptr<collision::CollisionTri> tri;
        std::unique_ptr<collision::CollisionRect> rect;
    };
    struct EnemyCollision {
        std::vector<Primitive> primitives;
        int32_t count = 0;
        int32_t tableCount = 0;
        std::vector<ColliTableAEntry> tableA;
        std::vector<ColliTableBEntry> tableB;
        std::vector<ColliNodeEntry> nodeTable;
    };

    // Copies the collision block of data-bank entry (bank, index) under key;
    // nothing when key is -1 or already cached, or when the entry is not a
    // loaded block or the block is refused.
    static void Create(int bank, int index, int key);
    // As Create from a block of `size` bytes in memory. Reads nothing outside
    // it: counts, offsets or records running past the end refuse the block
    // with a message. 1 when an entry was stored, 0 otherwise.
    static int CreateFromBlock(const void* block, uint32_t size, int key);
    // Primitives under key and their count; logs the miss and gives null with
    // count 0 for an unknown key.
    static const Primitive* GetPtr(int key, int* count);
    // Entry under key, or null (no message).
    static const EnemyCollision* GetEntry(int key);
    static void DestroyAll();

    static std::map<int, std::unique_ptr<EnemyCollision>> EnemyCollisionDataList;
};
