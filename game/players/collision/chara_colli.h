// Character collision: the hit message and its interface, the collision
// holder that every hittable character derives from, the manager base with
// its main and vs-joint lists, and the world-space shapes placed each frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/players/collision/colli_file.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"
#include "system/iz_collision.h"
#include "toolkit/task/ml_task.h"

class HyObject3D;
struct HyNnMatrixShot;
class CCharaCollision;

// References travel in 32-bit words of the hit message and the attack request.
static_assert(sizeof(void*) == 4, "collision records carry references in 32-bit words");

enum : int32_t {
    HITMSG_SHOT = 0,
    HITMSG_BODY = 1,
    HITMSG_SUBWEAPON = 2,
    HITMSG_BOSS_BG_SPHERE = 3,
    HITMSG_BOSS_CAPSULE = 4,
    HITMSG_FICTITIOUS = 5,
    HITMSG_SPHERE_BG = 6,
};

// The hit message: 14 words, named as in a shot message. Kinds 1 and 2 put a
// vector in words 2-4 and kind 1 the other holder in word 1 (accessors below).
struct HitMsgParam {
    int32_t kind;
    int32_t player;
    int32_t noPosition;
    float dir[3];
    int32_t part;
    int32_t hitClass;
    float pos[3];
    float normal[3];

    void SetVector(const KfVectorNNGL& v) {
        const float f[3] = {v.x, v.y, v.z};
        std::memcpy(reinterpret_cast<char*>(this) + 8, f, sizeof(f));
    }
    KfVectorNNGL GetVector() const {
        float f[3];
        std::memcpy(f, reinterpret_cast<const char*>(this) + 8, sizeof(f));
        KfVectorNNGL v;
        v.x = f[0];
        v.y = f[1];
        v.z = f[2];
        v.w = 0.0f;
        return v;
    }
    void SetOther(CCharaCollision* other) { player = int32_t(reinterpret_cast<uintptr_t>(other)); }
    CCharaCollision* GetOther() const { return reinterpret_cast<CCharaCollision*>(uintptr_t(uint32_t(player))); }
};
static_assert(sizeof(HitMsgParam) == 14 * 4);
static_assert(offsetof(HitMsgParam, part) == 24 && offsetof(HitMsgParam, pos) == 32 &&
              offsetof(HitMsgParam, normal) == 44);

// The hit interface: told what touched the object. The record lives only for
// the call.
class CColliHitMsg {
public:
    virtual ~CColliHitMsg() {}
    virtual void ColliHitMsg(HitMsgParam*) {}
};

// Collision kinds handled specially; every other kind is a collision data key.
enum : int32_t {
    COLLI_KIND_JOINT_ALL = 33,
    COLLI_KIND_BOSS_CAPSULES = 35,
    COLLI_KIND_HANGING = 38,
    COLLI_KIND_SUBWEAPON = 256,
    COLLI_KIND_JOINT_ONLY = 257,
    COLLI_KIND_OBJ_CAPSULE = 258,
    COLLI_KIND_OBJ_CAPSULE2 = 259,
    COLLI_KIND_OBJ_BOSS_TARGET = 262,
    COLLI_KIND_OBJ_TRIANGLE = 263,
};

// 1 for the kinds whose holders are shaped by their body capsule or three points.
int CharaColliIsObjectKind(int kind);

// The no-model mark: a model reference that is not none and means "collision
// data without a model, placed by the matrix alone".
HyObject3D** CharaColliNoModel();

// ---- World-space shapes of one frame ----
struct tagCapsule {
    IzCollisionLine segment;
    IzCollisionCapsule capsule;
    KfVectorNNGL boundCentre;
    float boundRadius;
};
struct tagTri {
    KfVectorNNGL v[3];
    KfVectorNNGL boundCentre;
    float boundRadius;
};
struct tagRect {
    KfVectorNNGL triA[3];
    KfVectorNNGL triB[3];
    IzCollisionSphere boundA;
    IzCollisionSphere boundB;
};
// A placed primitive; the shape of its type is the one that is valid.
struct ColliPartsPrim {
    int32_t type;
    int32_t node;
    const ColliNodeEntry* nodeEntry;
    tagCapsule capsule;
    IzCollisionSphere sphere;
    tagTri tri;
    tagRect rect;
};
// One holder's placed primitives for one frame.
struct ColliParts {
    int32_t count = 0;
    std::vector<ColliPartsPrim> primitives;
    int32_t hasCentre = 0;
    int32_t special = 0;
    KfVectorNNGL centre;
};

// First base of a holder: where its shapes come from.
class CharaColliData {
public:
    virtual ~CharaColliData() {}

    const KfVectorNNGL* vertex0 = nullptr;
    const KfVectorNNGL* vertex1 = nullptr;
    const KfVectorNNGL* vertex2 = nullptr;
    const KfMatrixNNGL* matrix = nullptr;
    const IzCollisionCapsule* capsule = nullptr;
    HyObject3D** model = nullptr;  // owner's model slot, none, or CharaColliNoModel()
    int32_t kind = 0;
    int32_t disabled = 0;
    int32_t noShot = 0;
    HyNnMatrixShot** matrixSet = nullptr;
    ColliParts* parts = nullptr;
    ColliParts* jointParts = nullptr;
};

// Second base: the rag-doll record the enemies fill; the holder builds its
// flag and releases its two arrays.
class CRagDollData {
public:
    int32_t noRagDoll = 1;
    int32_t count = 0;
    int32_t kindCopy = 0;
    HyObject3D** modelCopy = nullptr;
    uint8_t* arrays[2] = {nullptr, nullptr};
};

// The collision holder. Built with a model (or the no-model mark) it enters
// its managers' lists by its kind; destroyed it leaves them by its kind.
class CCharaCollision : public CharaColliData, public CRagDollData, public CColliHitMsg {
public:
    CCharaCollision(const KfVectorNNGL* v0, const KfVectorNNGL* v1, const KfVectorNNGL* v2, const KfMatrixNNGL* m,
                    const IzCollisionCapsule* capsule, HyObject3D** model, int kind, HyNnMatrixShot** matrixSet);
    ~CCharaCollision() override;

    CCharaCollision(const CCharaCollision&) = delete;
    CCharaCollision& operator=(const CCharaCollision&) = delete;
};

// A holder that hands every message to another receiver, when it has one.
class CCharaCollisionPart : public CCharaCollision {
public:
    using CCharaCollision::CCharaCollision;
    void ColliHitMsg(HitMsgParam* msg) override {
        if (forward) {
            forward->ColliHitMsg(msg);
        }
    }
    CColliHitMsg* forward = nullptr;
};

// Base of the attack and body managers: two lists of holders; the scan runs
// in Post unless the game is paused, the joint parts are released in PostOut.
class CCharaColliMgrBase : public MlTask {
public:
    // Both lists empty.
    explicit CCharaColliMgrBase(MlTask* parent);

    void Post() override;
    void PostOut() override;
    virtual void Scan() = 0;
    virtual void DestroyPartsCollisionVsJoint() {}

    // Into the first empty entry, else appended; null is ignored; a holder
    // may be entered twice.
    void Add(CCharaCollision* h);
    void AddVsJoint(CCharaCollision* h);
    // The first entry of the holder leaves, later ones move up; absent: nothing.
    void Remove(CCharaCollision* h);
    void RemoveVsJoint(CCharaCollision* h);

    std::vector<CCharaCollision*> m_List;
    std::vector<CCharaCollision*> m_VsJointList;

private:
    static void _add(std::vector<CCharaCollision*>& list, CCharaCollision* h);
    static void _remove(std::vector<CCharaCollision*>& list, CCharaCollision* h);
};

// Placement of a holder's shapes in world space.
class CCollisionUtl {
public:
    // A new parts record for the holder (the caller owns it), or null.
    static ColliParts* SetNodeSubFunction(CCharaCollision* holder, const HyObject3D* model,
                                          const HyNnMatrixShot* matrices, int kind);
    static void MakeHitCapsule(tagCapsule* out, const IzCollisionCapsule* in);
    static void MakeHitTri(tagTri* out, const KfVectorNNGL* position, const collision::CollisionTri* in,
                           const KfMatrixNNGL* rotation);
    static void MakeHitRect(tagRect* out, const KfVectorNNGL* position, const collision::CollisionRect* in,
                            const KfMatrixNNGL* rotation);
    // Circumscribed circle; for three points on a line, the mean of the points
    // with the largest distance to one of them.
    static void GetTriCulling(collision::CollisionTri* tri);

    // Factor of key 38's nodes 77 and 78, kept between calls.
    static float s_Key38Factor;
};
