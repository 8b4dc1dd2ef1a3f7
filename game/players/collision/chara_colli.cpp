/*
 * Registers hittable holders with the attack and body managers and turns their collision data into
 * world-space shapes. A holder's kind picks its lists on construction and is read again on
 * destruction, so it must not change in between. The manager base runs the derived Scan in Post
 * and releases joint shapes in PostOut. SetNodeSubFunction builds the shapes of one holder: object
 * kinds use the holder's own points or capsule, while other kinds take cached primitives from
 * CCollisionFileManage and place them by holder matrix, node matrix and offset.
 */
#include "game/players/collision/chara_colli.h"

#include <algorithm>
#include <cmath>

#include "game/app/pause_mgr.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_shot.h"

// Written when node 77 of kind 38 is placed and read again for node 78; a single value shared by
// all holders.
float CCollisionUtl::s_Key38Factor = 0.0f;

namespace {

HyObject3D* s_noModelSlot = nullptr;

KfVectorNNGL _v(float x, float y, float z) {
    KfVectorNNGL r;
    r.x = x;
    r.y = y;
    r.z = z;
    r.w = 0.0f;
    return r;
}

KfVectorNNGL _rot(const KfMatrixNNGL* m, const KfVectorNNGL& v) {
    KfVectorNNGL r;
    KfCalcVector(&r, m, &v);
    r.w = 0.0f;
    return r;
}

KfMatrixNNGL _translation(const KfVectorNNGL& t) {
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    m.m[12] = t.x;
    m.m[13] = t.y;
    m.m[14] = t.z;
    return m;
}

// a x b: b acts first.
KfMatrixNNGL _mul(const KfMatrixNNGL& a, const KfMatrixNNGL& b) {
    KfMatrixNNGL r;
    // The operands go in swapped, which is what gives the order stated above.
    KfMulMatrix4x3(&r, &b, &a);
    return r;
}

// Node matrix of the set, identity outside it.
KfMatrixNNGL _node(const HyNnMatrixShot* set, int node) {
    KfMatrixNNGL m;
    if (set && set->nodeMatrices && node >= 0 && node < set->nodeCount) {
        m = set->nodeMatrices[node];
    } else {
        KfUnitMatrix(&m);
    }
    return m;
}

KfVectorNNGL _lerp(const KfVectorNNGL& a, const KfVectorNNGL& b, float t) { return a + (b - a) * t; }

}  // namespace

int CharaColliIsObjectKind(int kind) {
    return kind == COLLI_KIND_OBJ_CAPSULE || kind == COLLI_KIND_OBJ_CAPSULE2 || kind == COLLI_KIND_OBJ_BOSS_TARGET ||
           kind == COLLI_KIND_OBJ_TRIANGLE;
}

// Only the address of the slot matters: it is a unique non-null value to compare against, and the
// slot itself holds null.
HyObject3D** CharaColliNoModel() { return &s_noModelSlot; }

// ---- Holder ----

CCharaCollision::CCharaCollision(const KfVectorNNGL* v0, const KfVectorNNGL* v1, const KfVectorNNGL* v2,
                                 const KfMatrixNNGL* m, const IzCollisionCapsule* caps, HyObject3D** mdl, int k,
                                 HyNnMatrixShot** set) {
    vertex0 = v0;
    vertex1 = v1;
    vertex2 = v2;
    matrix = m;
    capsule = caps;
    model = mdl;
    kind = k;
    matrixSet = set;
    // Without a real model there is no rag-doll record, and the flag of 1 also keeps the
    // destructor away from the arrays.
    if (mdl == nullptr || mdl == CharaColliNoModel()) {
        noRagDoll = 1;
    } else {
        noRagDoll = 0;
        count = 0;
        kindCopy = k;
        modelCopy = mdl;
    }
    // A holder without a model keeps its fields but enters no list, so no manager ever reaches it
    // through the lists filled here.
    if (mdl == nullptr) {
        return;
    }
    if (k == COLLI_KIND_JOINT_ONLY) {
        if (g_pCAttackColliMgr) {
            g_pCAttackColliMgr->AddVsJoint(this);
        }
        return;
    }
    if (g_pCAttackColliMgr) {
        g_pCAttackColliMgr->Add(this);
        // Kind 33 sits in both lists of the attack manager, whereas kind 257 has already returned
        // with the vs-joint entry alone.
        if (k == COLLI_KIND_JOINT_ALL) {
            g_pCAttackColliMgr->AddVsJoint(this);
        }
    }
    if (g_pCBodyColliMgr) {
        g_pCBodyColliMgr->Add(this);
    }
}

CCharaCollision::~CCharaCollision() {
    if (kind == COLLI_KIND_JOINT_ONLY) {
        if (g_pCAttackColliMgr) {
            g_pCAttackColliMgr->RemoveVsJoint(this);
        }
    } else if (CharaColliIsObjectKind(kind)) {
        if (g_pCAttackColliMgr) {
            g_pCAttackColliMgr->Remove(this);
        }
    } else {
        if (g_pCAttackColliMgr) {
            g_pCAttackColliMgr->Remove(this);
            // Both entries of a kind 33 holder must go, or the vs-joint list would keep a pointer
            // to a destroyed object.
            if (kind == COLLI_KIND_JOINT_ALL) {
                g_pCAttackColliMgr->RemoveVsJoint(this);
            }
        }
        if (g_pCBodyColliMgr) {
            g_pCBodyColliMgr->Remove(this);
        }
    }
    // Shapes still held (a holder destroyed between placement and release).
    delete parts;
    delete jointParts;
    parts = jointParts = nullptr;
    // The arrays are owned only when a model was given and count is nonzero; the constructor
    // starts count at 0, so whoever fills them must use new[] and set count too.
    if (noRagDoll == 0 && count != 0) {
        delete[] arrays[0];
        delete[] arrays[1];
        arrays[0] = arrays[1] = nullptr;
    }
}

// ---- Manager base ----

CCharaColliMgrBase::CCharaColliMgrBase(MlTask* parent) : MlTask(parent) {}

void CCharaColliMgrBase::Add(CCharaCollision* h) { _add(m_List, h); }
void CCharaColliMgrBase::AddVsJoint(CCharaCollision* h) { _add(m_VsJointList, h); }
void CCharaColliMgrBase::Remove(CCharaCollision* h) { _remove(m_List, h); }
void CCharaColliMgrBase::RemoveVsJoint(CCharaCollision* h) { _remove(m_VsJointList, h); }

void CCharaColliMgrBase::Post() {
    if (g_CPauseMgr.paused) {
        return;
    }
    Scan();
}

// Runs without a pause check, so joint shapes are released even in frames where Post skipped the
// scan.
void CCharaColliMgrBase::PostOut() { DestroyPartsCollisionVsJoint(); }

void CCharaColliMgrBase::_add(std::vector<CCharaCollision*>& list, CCharaCollision* h) {
    if (h == nullptr) {
        return;
    }
    // Reusing an empty entry keeps the list from growing; push_back below may reallocate, so
    // iterators into the list do not survive an Add.
    for (CCharaCollision*& e : list) {
        if (e == nullptr) {
            e = h;
            return;
        }
    }
    list.push_back(h);
}

void CCharaColliMgrBase::_remove(std::vector<CCharaCollision*>& list, CCharaCollision* h) {
    auto it = std::find(list.begin(), list.end(), h);
    if (it != list.end()) {
        // Later holders shift down by one, so a loop walking this list by index or iterator must
        // allow for a removal made during the walk.
        list.erase(it);
    }
}

// ---- Placement ----

void CCollisionUtl::MakeHitCapsule(tagCapsule* out, const IzCollisionCapsule* in) {
    out->capsule = *in;
    // The bounding sphere sits at the midpoint and reaches past both caps: ends (0,0,0) and
    // (0,10,0) with radius 2 give centre (0,5,0) and radius 5 + 2 = 7. The segment field is not
    // set here; the caller fills it.
    out->boundCentre = (in->start + in->end) * 0.5f;
    out->boundRadius = (in->start - out->boundCentre).Length() + in->radius;
}

void CCollisionUtl::MakeHitTri(tagTri* out, const KfVectorNNGL* position, const collision::CollisionTri* in,
                               const KfMatrixNNGL* rotation) {
    for (int k = 0; k < 3; ++k) {
        out->v[k] = *position + _rot(rotation, in->v[k]);
    }
    out->boundCentre = *position + _rot(rotation, in->culling.centre);
    // The radius is copied unscaled, so the bound fits only when the matrix carries no scale.
    out->boundRadius = in->culling.radius;
}

void CCollisionUtl::MakeHitRect(tagRect* out, const KfVectorNNGL* position, const collision::CollisionRect* in,
                                const KfMatrixNNGL* rotation) {
    // a and b are half diagonals from the centre p, giving corners p+a, p+b, p-a and p-b, split
    // along the diagonal from p+a to p-a. With p at the origin, a = (2,0,0) and b = (0,1,0), triA
    // is (2,0,0), (0,1,0), (-2,0,0) and triB has (0,-1,0) in the middle. The two halves therefore
    // wind in opposite senses.
    const KfVectorNNGL a = _rot(rotation, in->a);
    const KfVectorNNGL b = _rot(rotation, in->b);
    const KfVectorNNGL& p = *position;
    out->triA[0] = p + a;
    out->triA[1] = p + b;
    out->triA[2] = p - a;
    out->triB[0] = p + a;
    out->triB[1] = p - b;
    out->triB[2] = p - a;
    out->boundA.center = p + _rot(rotation, in->cullingA.centre);
    out->boundA.radius = in->cullingA.radius;
    out->boundB.center = p + _rot(rotation, in->cullingB.centre);
    out->boundB.radius = in->cullingB.radius;
}

namespace {
KfVectorNNGL _cross(const KfVectorNNGL& a, const KfVectorNNGL& b) {
    return _v(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
}  // namespace

// Finds the circumcentre as the crossing of two perpendicular bisectors. Each line starts at the
// middle of an edge, and the double cross product gives a direction that lies in the triangle's
// plane at right angles to that edge. For (0,0,0), (6,0,0), (0,8,0) the lines meet at (3,4,0) and
// the radius is 5.
void CCollisionUtl::GetTriCulling(collision::CollisionTri* tri) {
    const KfVectorNNGL p0 = tri->v[0], p1 = tri->v[1], p2 = tri->v[2];
    IzCollisionLine l1, l2;
    l1.pos = (p0 + p2) * 0.5f;
    l1.vec = _cross(p2 - p0, _cross(p1 - p0, p2 - p0));
    l2.pos = (p1 + p2) * 0.5f;
    l2.vec = _cross(p2 - p1, _cross(p0 - p1, p2 - p1));
    KfVectorNNGL c;
    // Coinciding points or points in a row make the cross products vanish, and parallel bisectors
    // have no crossing to find.
    if (l1.vec.LengthSquare() < IZ_COLLISION_EPSILON || l2.vec.LengthSquare() < IZ_COLLISION_EPSILON ||
        IzCollisionIsParallelL2L(&l1, &l2)) {
        // Points on a line: no circumcircle; the mean and its farthest point.
        c = (p0 + p1 + p2) / 3.0f;
        tri->culling.centre = c;
        tri->culling.radius = std::max({(p0 - c).Length(), (p1 - c).Length(), (p2 - c).Length()});
        return;
    }
    KfVectorNNGL onL2;
    // The bisectors share a plane and cross, so the nearest point on l1 is the crossing itself and
    // the one on l2 is not needed.
    IzCollisionDistanceL2L(&l1, &l2, &c, &onL2);
    c.w = 0.0f;
    tri->culling.centre = c;
    // The centre is equally far from the three corners, so one distance is enough.
    tri->culling.radius = (p0 - c).Length();
}

ColliParts* CCollisionUtl::SetNodeSubFunction(CCharaCollision* holder, const HyObject3D* mdl,
                                              const HyNnMatrixShot* matrices, int kind) {
    if (holder == nullptr) {
        return nullptr;
    }
    if (kind == COLLI_KIND_OBJ_TRIANGLE) {
        if (!holder->vertex0 || !holder->vertex1 || !holder->vertex2) {
            return nullptr;
        }
        collision::CollisionTri t;
        t.v[0] = *holder->vertex0;
        t.v[1] = *holder->vertex1;
        t.v[2] = *holder->vertex2;
        GetTriCulling(&t);
        ColliParts* r = new ColliParts;
        r->count = 1;
        r->primitives.resize(1);
        ColliPartsPrim& p = r->primitives[0];
        p.type = COLLI_PRIM_SPECIAL_TRI;
        p.node = 0;
        p.nodeEntry = nullptr;
        // The three points are used as world positions already; the identity matrix and zero
        // position pass them through MakeHitTri unchanged.
        KfMatrixNNGL id;
        KfUnitMatrix(&id);
        const KfVectorNNGL zero = _v(0, 0, 0);
        MakeHitTri(&p.tri, &zero, &t, &id);
        r->hasCentre = 1;
        r->special = 1;
        r->centre = (t.v[0] + t.v[1] + t.v[2]) / 3.0f;
        return r;
    }
    if (kind == COLLI_KIND_OBJ_CAPSULE || kind == COLLI_KIND_OBJ_CAPSULE2 || kind == COLLI_KIND_OBJ_BOSS_TARGET) {
        if (!holder->capsule) {
            return nullptr;
        }
        ColliParts* r = new ColliParts;
        r->count = 1;
        r->primitives.resize(1);
        ColliPartsPrim& p = r->primitives[0];
        p.type = COLLI_PRIM_CAPSULE;
        p.node = 0;
        p.nodeEntry = nullptr;
        MakeHitCapsule(&p.capsule, holder->capsule);
        // MakeHitCapsule leaves the segment unset, so it is derived here from the same two ends.
        IzCollisionGetSegment(&p.capsule.segment, &holder->capsule->start, &holder->capsule->end);
        r->hasCentre = 1;
        r->special = 1;
        r->centre = (holder->capsule->start + holder->capsule->end) * 0.5f;
        return r;
    }

    const CCollisionFileManage::EnemyCollision* entry = CCollisionFileManage::GetEntry(kind);
    // nodeEntry pointers below lead into this cached table, so placed parts must not be used after
    // CCollisionFileManage::DestroyAll.
    const ColliNodeEntry* table = (entry && !entry->nodeTable.empty()) ? entry->nodeTable.data() : nullptr;
    const int tableCount = table ? entry->tableCount : 0;
    int count = 0;
    const CCollisionFileManage::Primitive* prims = CCollisionFileManage::GetPtr(kind, &count);
    if (prims == nullptr || count <= 0) {
        return nullptr;
    }
    // The mark arrives cast to a model pointer and is recognised by address alone. It must never
    // be dereferenced, which is why GetNodeMatrix is called only in the branch that rules it out.
    const bool noModel = mdl == reinterpret_cast<const HyObject3D*>(CharaColliNoModel());
    const bool useSet = !noModel && mdl != nullptr && matrices != nullptr;
    ColliParts* r = new ColliParts;
    r->count = count;
    r->primitives.resize(count);
    r->special = 0;
    if (noModel || mdl == nullptr) {
        // With the no-model mark the parts have no centre; with a null model they have one, at the
        // origin.
        r->hasCentre = noModel ? 0 : 1;
        r->centre = _v(0, 0, 0);
    } else {
        r->hasCentre = 1;
        KfMatrixNNGL n0;
        KfUnitMatrix(&n0);
        mdl->GetNodeMatrix(&n0, 0);
        r->centre = _v(n0.m[12], n0.m[13], n0.m[14]);
    }
    KfMatrixNNGL world;
    if (holder->matrix) {
        world = *holder->matrix;
    } else {
        KfUnitMatrix(&world);
    }
    for (int i = 0; i < count; ++i) {
        const CCollisionFileManage::Primitive& src = prims[i];
        ColliPartsPrim& p = r->primitives[i];
        p.type = src.type;
        p.node = src.node;
        // A node outside the table gets a null entry, so readers must test nodeEntry before taking
        // the hit class.
        p.nodeEntry = (table && src.node >= 0 && src.node < tableCount) ? &table[src.node] : nullptr;

        KfMatrixNNGL n;
        // For kind 38 these two nodes do not use their own matrices for placement: both hang from
        // node 6, at an offset whose z slides between 10 and 8 units on either side.
        if (useSet && kind == COLLI_KIND_HANGING && (src.node == 77 || src.node == 78)) {
            if (src.node == 77) {
                const KfVectorNNGL up = _v(0, 1, 0);
                KfMatrixNNGL m77 = _node(matrices, 77), m78 = _node(matrices, 78);
                const KfVectorNNGL y77 = _rot(&m77, up), y78 = _rot(&m78, up);
                // The factor measures how closely the y axes of nodes 77 and 78 line up, opposite
                // directions counting as aligned. A value of 0.441 or less gives 0 and z = -10,
                // 0.7205 gives 0.2795 / 0.559 = 0.5 and z = -9, and 1 gives z = -8.
                const float d = std::fabs(y77.Dot(&y78));
                const float c = std::min(std::max(d, 0.441f), 1.0f);
                s_Key38Factor = (c - 0.441f) / 0.559f;
                n = _mul(_node(matrices, 6), _translation(_lerp(_v(0, -11, -10), _v(0, -11, -8), s_Key38Factor)));
            } else {
                // Uses the factor left by node 77, so node 77 must come earlier in the primitive
                // list for both sides to match within one call.
                n = _mul(_node(matrices, 6), _translation(_lerp(_v(0, -11, 10), _v(0, -11, 8), s_Key38Factor)));
            }
        } else if (useSet) {
            n = _node(matrices, src.node);
        } else {
            KfUnitMatrix(&n);
        }
        // The offset is applied in the node's own axes, then the node matrix, then the holder's.
        // With an identity holder matrix, a node at (0,5,0) whose quarter turn takes x to y puts
        // offset (2,0,0) at (0,7,0).
        KfMatrixNNGL w = _mul(_mul(world, n), _translation(_v(src.offset[0], src.offset[1], src.offset[2])));
        const KfVectorNNGL pos = _v(w.m[12], w.m[13], w.m[14]);
        // The position is added separately to each turned point, so the matrix keeps only its
        // rotation part and the translation cannot count twice.
        w.m[12] = w.m[13] = w.m[14] = 0.0f;

        // The body pointer matching the type is used unchecked; CreateFromBlock sets it for types
        // 1 to 4.
        switch (src.type) {
        case COLLI_PRIM_SPHERE:
            p.sphere.center = pos;
            p.sphere.radius = src.sphere->radius;
            break;
        case COLLI_PRIM_TRI:
            MakeHitTri(&p.tri, &pos, src.tri.get(), &w);
            break;
        case COLLI_PRIM_RECT:
            MakeHitRect(&p.rect, &pos, src.rect.get(), &w);
            break;
        case COLLI_PRIM_CAPSULE: {
            tagCapsule& c = p.capsule;
            c.capsule.start = pos + _rot(&w, src.capsule->capsule.start);
            c.capsule.end = pos + _rot(&w, src.capsule->capsule.end);
            c.capsule.radius = src.capsule->capsule.radius;
            c.boundRadius = src.capsule->culling.radius;
            c.boundCentre = pos + _rot(&w, src.capsule->culling.centre);
            IzCollisionGetSegment(&c.segment, &c.capsule.start, &c.capsule.end);
            // Placing kind 35 has a side effect: each capsule also requests an attack, so a second
            // placement in the same frame requests it again.
            if (kind == COLLI_KIND_BOSS_CAPSULES && g_pCAttackColliMgr) {
                const CAttackRequest req = CAttackRequest::St3Boss(c.capsule.start, c.capsule.end, c.capsule.radius);
                g_pCAttackColliMgr->ReqAttack(&req);
            }
            break;
        }
        // The entry keeps its type and node, so indexes still match the cached primitives and
        // readers must check the type before using a shape.
        default:
            break;  // no body: not a shape
        }
    }
    return r;
}
