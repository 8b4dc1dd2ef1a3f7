// Attack and body collision managers: queued attacks (shots, spheres,
// sub-weapons, boss attacks) resolved once per frame against every holder's
// placed shapes sorted by distance from the camera and against the background,
// and the pairwise push-apart of body capsules.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "game/players/collision/chara_colli.h"

enum : int32_t {
    ATKTYPE_LINE = 0,
    ATKTYPE_SPHERE = 1,
    ATKTYPE_SUBWEAPON = 2,
    ATKTYPE_BOSSSPHERE = 3,
    ATKTYPE_ST3BOSS = 4,
    ATKTYPE_FICTITIOUS = 5,
};

// A sub-weapon's swept segment this frame.
struct CAttackSegment {
    KfVectorNNGL first;
    KfVectorNNGL second;
};

// A queued attack: type, player, done flag and seven words whose meaning
// depends on the type (accessors below).
struct CAttackRequest {
    int32_t type;
    int32_t player;
    int32_t done;
    union {
        float f[7];
        int32_t i[7];
        uint32_t ref[7];
    } u;

    // Line and fictitious line: origin (3-5) and unit direction (6-8).
    static CAttackRequest Line(int type, int player, const KfVectorNNGL& origin, const KfVectorNNGL& dir);
    // Sphere: centre (3-5), radius (6), scans left (7).
    static CAttackRequest Sphere(int player, const KfVectorNNGL& centre, float radius, int scans);
    // Sub-weapon: segment (3), receiver (4), id (5).
    static CAttackRequest SubWeapon(int player, const CAttackSegment* seg, CColliHitMsg* weapon, int id);
    // Boss background sphere: index (3), live position (4), radius (5).
    static CAttackRequest BossSphere(int index, const KfVectorNNGL* pos, float radius);
    // Boss capsule: start (3-5), end (6-8), radius (9).
    static CAttackRequest St3Boss(const KfVectorNNGL& start, const KfVectorNNGL& end, float radius);

    KfVectorNNGL Vec(int word) const;  // words word..word+2 (word 3 or 6)
    const CAttackSegment* Segment() const { return reinterpret_cast<const CAttackSegment*>(uintptr_t(u.ref[0])); }
    CColliHitMsg* Weapon() const { return reinterpret_cast<CColliHitMsg*>(uintptr_t(u.ref[1])); }
    const KfVectorNNGL* LivePos() const { return reinterpret_cast<const KfVectorNNGL*>(uintptr_t(u.ref[1])); }
};
static_assert(sizeof(CAttackRequest) == 10 * 4);

// One element of the sorted primitive lists.
struct CIzFloat32Distance {
    float key;
    CCharaCollision* holder;
    const ColliPartsPrim* primitive;
    int32_t hasCentre;
    int32_t special;
    KfVectorNNGL centre;
};
struct CPredicateMultiSet {
    bool operator()(const CIzFloat32Distance& a, const CIzFloat32Distance& b) const { return a.key < b.key; }
};
typedef std::multiset<CIzFloat32Distance, CPredicateMultiSet> CIzDistanceList;

// Source of the camera position (the camera control manager's): 1 with the
// position written, 0 when there is none. Unset means no camera position.
typedef int (*AttackColliCamPosFn)(KfVectorNNGL* out);
extern AttackColliCamPosFn g_pfnAttackColliGetCamPosition;

class CAttackColliMgr : public CCharaColliMgrBase {
public:
    explicit CAttackColliMgr(MlTask* parent);
    ~CAttackColliMgr() override;

    void Scan() override;
    void DestroyPartsCollisionVsJoint() override;

    // A copy joins the queue resolved by the next scan.
    void ReqAttack(const CAttackRequest* req);
    // A copy waits until the running scan ends (for requests made from a
    // hit receiver), then joins the queue for the next frame.
    void ReqAttackAfterLoop(const CAttackRequest* req);

    void SetPartsCollision();
    void DestroyPartsCollision();
    void SortCollision(const KfVectorNNGL* camera);
    void ScanVsJoint();
    void SortCollisionVsJoint(const KfVectorNNGL* camera);
    int CheckVsJoint(const KfVectorNNGL* centre, const float* radius, KfVectorNNGL* out);

    void ScanATKTYPE_LINE(const CAttackRequest* req);
    int ScanATKTYPE_SPHERE(CAttackRequest* req);
    void ScanATKTYPE_SUBWEAPON(const CAttackRequest* req);
    void ScanATKTYPE_ST3BOSS(const CAttackRequest* req);
    void ScanATKTYPE_BOSSSPHERE(const CAttackRequest* req);
    // Entry point of the line into the sphere: 0 beyond the limit (or no
    // camera), 1 the line misses, 2 point and normal written.
    int GetIntersection(IzCollisionSphere sphere, IzCollisionLine line, float limit, KfVectorNNGL* point,
                        KfVectorNNGL* normal);

    void DestroyAllList();
    void DestroyAttackList();
    void DestroyBossSphereReqAttack();

    float range = 300.0f;
    int32_t jointsBuilt = 0;
    std::vector<CAttackRequest> m_Requests;
    std::vector<CAttackRequest> m_AfterLoop;
    int32_t m_HasCamera = 0;
    KfVectorNNGL m_Camera;

    static CIzDistanceList m_DMSList;
    static CIzDistanceList m_DMSVsJointList;

private:
    void _sort(const std::vector<CCharaCollision*>& list, bool joint, const KfVectorNNGL* camera,
               CIzDistanceList* out);
};

class CBodyColliMgr : public CCharaColliMgrBase {
public:
    explicit CBodyColliMgr(MlTask* parent);
    ~CBodyColliMgr() override;
    void Scan() override;
    void DestroyAllList();
};

extern CAttackColliMgr* g_pCAttackColliMgr;
extern CBodyColliMgr* g_pCBodyColliMgr;

CAttackColliMgr* new_AttackColliMgr(MlTask* parent);
CBodyColliMgr* new_BodyColliMgr(MlTask* parent);

// Releases a parts record with its primitives.
void CharaColliReleaseParts(ColliParts* parts);
