/*
 * Resolves queued attacks against characters and background, and pushes overlapping bodies apart.
 * A scan builds each enabled holder's shapes, sorts their primitives by distance from the camera,
 * runs the queued requests through the handler for their type, then frees the shapes again. Hits
 * leave as HitMsgParam messages to a holder, a background receiver or the attacking weapon. The
 * sorted lists hold raw pointers into the shapes, so they are valid only between building and
 * release. The joint shapes follow a separate cycle: ScanVsJoint builds them, CheckVsJoint queries
 * them and DestroyPartsCollisionVsJoint frees them.
 */
#include "game/players/collision/attack_colli_mgr.h"

#include <cfloat>
#include <cmath>

#include "game/players/bg_colli_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "graphics/hy_object3d.h"

// The shots are sorted by distance from the stage camera when one exists.
static int _attackColliStageCamPosition(KfVectorNNGL* out)
{
    return pCamCtrlMgr ? pCamCtrlMgr->GetCamPosition(out) : 0;
}

CAttackColliMgr* g_pCAttackColliMgr = nullptr;
CBodyColliMgr* g_pCBodyColliMgr = nullptr;
AttackColliCamPosFn g_pfnAttackColliGetCamPosition = _attackColliStageCamPosition;
// Static, so shared by all instances: constructing or destroying any manager empties both lists.
CIzDistanceList CAttackColliMgr::m_DMSList;
CIzDistanceList CAttackColliMgr::m_DMSVsJointList;

namespace {

KfVectorNNGL _v(float x, float y, float z) {
    KfVectorNNGL r;
    r.x = x;
    r.y = y;
    r.z = z;
    r.w = 0.0f;
    return r;
}

void _put(float* dst, const KfVectorNNGL& v) {
    dst[0] = v.x;
    dst[1] = v.y;
    dst[2] = v.z;
}

KfVectorNNGL _unit(const KfVectorNNGL& v) {
    const float l = v.Length();
    // A zero vector stays zero instead of being divided by its length.
    return l > 0.0f ? v / l : _v(0, 0, 0);
}

// Distance of a point from the infinite line {o, d}.
float _distToLine(const KfVectorNNGL& p, const KfVectorNNGL& o, const KfVectorNNGL& d) {
    IzCollisionLine l;
    l.pos = o;
    l.vec = d;
    KfVectorNNGL foot;
    return IzCollisionDistanceP2L(&p, &l, &foot);
}

// Segment-triangle test; on a crossing the point where the segment meets the
// triangle's plane and the plane's normal turned against the segment.
int _segTri(const IzCollisionLine& seg, const KfVectorNNGL* tri, KfVectorNNGL* pos, KfVectorNNGL* normal,
            int* havePos) {
    // On a miss the outputs are left untouched, so callers preset them.
    if (!IzCollisionCheckSG2T(&seg, tri)) {
        return 0;
    }
    KfVectorNNGL n;
    IzCollisionGetPlaneNormal2(&n, &tri[0], &tri[1], &tri[2]);
    n = _unit(n);
    float t = 0.0f;
    *havePos = CBgCollisionUtil::CalcCrossPoint(&seg, &tri[0], &n, pos, &t);
    // The triangle's winding does not matter to the receiver: a segment along (0, 0, 1) that meets
    // a normal of (0, 0, 1) reports (0, 0, -1), facing back along the shot.
    if (n.Dot(&seg.vec) > 0.0f) {
        n = -n;
    }
    *normal = n;
    pos->w = 0.0f;
    return 1;
}

void _releaseList(std::vector<CCharaCollision*>& list, bool joint) {
    for (CCharaCollision* h : list) {
        if (h == nullptr) {
            continue;
        }
        // A reference to the holder's own pointer, so setting it to null below clears the field
        // and a second release deletes nothing.
        ColliParts*& p = joint ? h->jointParts : h->parts;
        CharaColliReleaseParts(p);
        p = nullptr;
    }
}

}  // namespace

void CharaColliReleaseParts(ColliParts* parts) { delete parts; }

// ---- Requests ----

CAttackRequest CAttackRequest::Line(int type, int player, const KfVectorNNGL& origin, const KfVectorNNGL& dir) {
    CAttackRequest r = {};
    r.type = type;
    r.player = player;
    _put(&r.u.f[0], origin);
    _put(&r.u.f[3], dir);
    return r;
}

CAttackRequest CAttackRequest::Sphere(int player, const KfVectorNNGL& centre, float radius, int scans) {
    CAttackRequest r = {};
    r.type = ATKTYPE_SPHERE;
    r.player = player;
    _put(&r.u.f[0], centre);
    r.u.f[3] = radius;
    r.u.i[4] = scans;
    return r;
}

CAttackRequest CAttackRequest::SubWeapon(int player, const CAttackSegment* seg, CColliHitMsg* weapon, int id) {
    CAttackRequest r = {};
    r.type = ATKTYPE_SUBWEAPON;
    r.player = player;
    // Only the address is kept, not the segment. It must stay valid while the request is queued,
    // and each scan reads the values it holds at that moment.
    r.u.ref[0] = uint32_t(reinterpret_cast<uintptr_t>(seg));
    r.u.ref[1] = uint32_t(reinterpret_cast<uintptr_t>(weapon));
    r.u.i[2] = id;
    return r;
}

CAttackRequest CAttackRequest::BossSphere(int index, const KfVectorNNGL* pos, float radius) {
    CAttackRequest r = {};
    r.type = ATKTYPE_BOSSSPHERE;
    r.player = 0;
    r.u.i[0] = index;
    // The position is followed through its address, so the sphere moves with its owner without
    // being queued again; the owner must outlive the request.
    r.u.ref[1] = uint32_t(reinterpret_cast<uintptr_t>(pos));
    r.u.f[2] = radius;
    return r;
}

CAttackRequest CAttackRequest::St3Boss(const KfVectorNNGL& start, const KfVectorNNGL& end, float radius) {
    CAttackRequest r = {};
    r.type = ATKTYPE_ST3BOSS;
    r.player = 0;
    _put(&r.u.f[0], start);
    _put(&r.u.f[3], end);
    r.u.f[6] = radius;
    return r;
}

// Words are counted from the start of the request, where type, player and done are 0 to 2. Word 3
// therefore reads u.f[0] to u.f[2], and word 6 reads u.f[3] to u.f[5].
KfVectorNNGL CAttackRequest::Vec(int word) const { return _v(u.f[word - 3], u.f[word - 2], u.f[word - 1]); }

// ---- Manager ----

CAttackColliMgr::CAttackColliMgr(MlTask* parent) : CCharaColliMgrBase(parent) {
    m_DMSList.clear();
    m_DMSVsJointList.clear();
    m_Camera = _v(0, 0, 0);
    g_pCAttackColliMgr = this;
}

CAttackColliMgr::~CAttackColliMgr() {
    m_Requests.clear();
    m_AfterLoop.clear();
    m_DMSList.clear();
    m_DMSVsJointList.clear();
    // A manager created later may already have taken over the global, and destroying the older one
    // must not clear it.
    if (g_pCAttackColliMgr == this) {
        g_pCAttackColliMgr = nullptr;
    }
}

CAttackColliMgr* new_AttackColliMgr(MlTask* parent) { return new CAttackColliMgr(parent); }

// Scan rereads the queue size on each pass, so a request added by a hit receiver is resolved in
// the same scan. A receiver that answers each hit with a new one could keep that scan from ending;
// ReqAttackAfterLoop avoids this.
void CAttackColliMgr::ReqAttack(const CAttackRequest* req) {
    if (req) {
        m_Requests.push_back(*req);
    }
}

void CAttackColliMgr::ReqAttackAfterLoop(const CAttackRequest* req) {
    if (req) {
        m_AfterLoop.push_back(*req);
    }
}

void CAttackColliMgr::SetPartsCollision() {
    for (CCharaCollision* h : m_List) {
        if (h == nullptr) {
            continue;
        }
        CharaColliReleaseParts(h->parts);
        h->parts = nullptr;
        // Tested after the release, so a disabled holder loses its old shapes and gets no new
        // ones.
        if (h->disabled) {
            continue;
        }
        // The marker is compared before the model is dereferenced, since it stands in for a model
        // and is passed on as it is. A real model is a pointer to an object pointer, read anew at
        // each build.
        if (h->model == CharaColliNoModel()) {
            h->parts = CCollisionUtl::SetNodeSubFunction(h, reinterpret_cast<const HyObject3D*>(CharaColliNoModel()),
                                                         nullptr, h->kind);
        } else if (h->model != nullptr) {
            h->parts = CCollisionUtl::SetNodeSubFunction(h, *h->model, h->matrixSet ? *h->matrixSet : nullptr,
                                                         h->kind);
        } else if (CharaColliIsObjectKind(h->kind)) {
            h->parts = CCollisionUtl::SetNodeSubFunction(h, nullptr, nullptr, h->kind);
        }
    }
}

void CAttackColliMgr::DestroyPartsCollision() { _releaseList(m_List, false); }

// Adds one entry per primitive and does not empty the list first; the callers clear it. The
// multiset keeps primitives with equal keys side by side instead of dropping one.
void CAttackColliMgr::_sort(const std::vector<CCharaCollision*>& list, bool joint, const KfVectorNNGL* cam,
                            CIzDistanceList* out) {
    for (CCharaCollision* h : list) {
        if (h == nullptr || h->disabled) {
            continue;
        }
        const ColliParts* parts = joint ? h->jointParts : h->parts;
        if (parts == nullptr) {
            continue;
        }
        for (const ColliPartsPrim& p : parts->primitives) {
            float key;
            switch (p.type) {
            case COLLI_PRIM_CAPSULE: {
                key = IzCollisionDistanceSquared(&p.capsule.capsule.start, cam);
                const float e = IzCollisionDistanceSquared(&p.capsule.capsule.end, cam);
                if (e < key) {
                    key = e;
                }
                // Uses the nearer end of the capsule, not the nearest point on its axis. The key
                // is squared distance minus squared radius, good for ordering only: distance 10
                // and radius 2 give 96, not the squared gap of 64, and a camera inside the shape
                // can give a negative key.
                key -= p.capsule.capsule.radius * p.capsule.capsule.radius;
                break;
            }
            case COLLI_PRIM_SPHERE:
                key = IzCollisionDistanceSquared(&p.sphere.center, cam) - p.sphere.radius * p.sphere.radius;
                break;
            case COLLI_PRIM_TRI:
            case COLLI_PRIM_SPECIAL_TRI: {
                // Special triangles take no part in the joint list. This continue goes on to the
                // next primitive, not the next holder.
                if (joint && p.type == COLLI_PRIM_SPECIAL_TRI) {
                    continue;
                }
                const KfVectorNNGL c = (p.tri.v[0] + p.tri.v[1] + p.tri.v[2]) / 3.0f;
                key = IzCollisionDistanceSquared(&c, cam);
                break;
            }
            case COLLI_PRIM_RECT: {
                const KfVectorNNGL a = (p.rect.triA[0] + p.rect.triA[1] + p.rect.triA[2]) / 3.0f;
                const KfVectorNNGL b = (p.rect.triB[0] + p.rect.triB[1] + p.rect.triB[2]) / 3.0f;
                key = std::fmin(IzCollisionDistanceSquared(&a, cam), IzCollisionDistanceSquared(&b, cam));
                break;
            }
            default:
                continue;
            }
            CIzFloat32Distance e;
            e.key = key;
            e.holder = h;
            // Points into the holder's parts record, so the list must be emptied or left unread
            // once the parts are released.
            e.primitive = &p;
            e.hasCentre = parts->hasCentre;
            e.special = parts->special;
            e.centre = parts->centre;
            out->insert(e);
        }
    }
}

void CAttackColliMgr::SortCollision(const KfVectorNNGL* camera) { _sort(m_List, false, camera, &m_DMSList); }

void CAttackColliMgr::SortCollisionVsJoint(const KfVectorNNGL* camera) {
    _sort(m_VsJointList, true, camera, &m_DMSVsJointList);
}

// Runs the queue once, in order. Line and St3 boss requests last one scan, spheres last for their
// scan count, and sub-weapon and boss sphere requests stay until they are marked done or
// destroyed.
void CAttackColliMgr::Scan() {
    SetPartsCollision();
    m_DMSList.clear();
    m_HasCamera = g_pfnAttackColliGetCamPosition ? g_pfnAttackColliGetCamPosition(&m_Camera) : 0;
    // Without a camera the sorted list stays empty, so lines can only reach the background and the
    // sub-weapon and St3 boss handlers find nothing. Sphere requests still work, because they walk
    // m_List directly.
    if (m_HasCamera) {
        SortCollision(&m_Camera);
    }
    for (size_t i = 0; i < m_Requests.size();) {
        // A copy: a receiver queueing a request may move the queue's storage.
        CAttackRequest r = m_Requests[i];
        bool remove = false;
        switch (r.type) {
        case ATKTYPE_LINE:
        case ATKTYPE_FICTITIOUS:
            ScanATKTYPE_LINE(&r);
            remove = true;
            break;
        case ATKTYPE_SPHERE:
            remove = ScanATKTYPE_SPHERE(&r) != 0;
            // The handler counted down in the copy, so the remaining scans must be written back or
            // the sphere would never expire.
            m_Requests[i].u.i[4] = r.u.i[4];
            break;
        case ATKTYPE_SUBWEAPON:
            ScanATKTYPE_SUBWEAPON(&r);
            break;
        case ATKTYPE_BOSSSPHERE:
            ScanATKTYPE_BOSSSPHERE(&r);
            break;
        case ATKTYPE_ST3BOSS:
            ScanATKTYPE_ST3BOSS(&r);
            remove = true;
            break;
        default:
            remove = true;  // never queued by the system; dropped so it cannot stay forever
            break;
        }
        if (remove) {
            // Erasing moves the next request into slot i, which is why i advances only when the
            // request is kept.
            m_Requests.erase(m_Requests.begin() + i);
        } else {
            ++i;
        }
    }
    // Done sub-weapons are dropped in a second pass, after all handlers have run, so one marked
    // done by a receiver during this scan is also removed.
    for (size_t i = 0; i < m_Requests.size();) {
        if (m_Requests[i].type == ATKTYPE_SUBWEAPON && m_Requests[i].done) {
            m_Requests.erase(m_Requests.begin() + i);
        } else {
            ++i;
        }
    }
    // Appended only after the loop, which is what holds these requests back until the next scan.
    m_Requests.insert(m_Requests.end(), m_AfterLoop.begin(), m_AfterLoop.end());
    m_AfterLoop.clear();
    DestroyPartsCollision();
    m_DMSList.clear();
}

// Solves |o + d * t - centre|^2 = radius^2 and takes the smaller root, the entry side. From the
// origin along (0, 0, 1) to a sphere at z = 10 with radius 2: a = 1, b = -20, e = 96, D = 16, so t
// = (20 - 4) / 2 = 8. The normal written on a hit points from the entry point back to the line's
// origin; it is not the sphere's surface normal.
int CAttackColliMgr::GetIntersection(IzCollisionSphere sphere, IzCollisionLine line, float limit,
                                     KfVectorNNGL* point, KfVectorNNGL* normal) {
    if (!m_HasCamera) {
        return 0;
    }
    const KfVectorNNGL& o = line.pos;
    const KfVectorNNGL& d = line.vec;
    const KfVectorNNGL oc = o - sphere.center;
    const float a = d.Dot(&d);
    const float b = 2.0f * oc.Dot(&d);
    const float e = oc.Dot(&oc) - sphere.radius * sphere.radius;
    const float D = b * b - 4.0f * a * e;
    if (D < 0.0f) {
        return 1;
    }
    const float t = (-b - std::sqrt(D)) / (2.0f * a);
    *point = o + d * t;
    const float dist = (*point - m_Camera).Length();
    // Written as a negated test so that a NaN distance also returns 0, as a zero-length direction
    // gives 0 / 0 for t.
    if (!(dist <= limit)) {
        return 0;
    }
    *normal = -_unit(*point - o);
    return 2;
}

// Finds the background hit first, then walks the shapes from the nearest to the camera outwards.
// The first shape that passes its test takes the shot; the background gets it only if none does.
void CAttackColliMgr::ScanATKTYPE_LINE(const CAttackRequest* req) {
    const KfVectorNNGL origin = req->Vec(3);
    const KfVectorNNGL dirQueued = req->Vec(6);
    const KfVectorNNGL dir = _unit(dirQueued);
    const bool fict = req->type == ATKTYPE_FICTITIOUS;

    IzCollisionLine shot;
    shot.pos = origin;
    shot.vec = dir * range;
    IzCollisionLine bgLine = shot;
    float limit = FLT_MAX;
    const int bgHit = CBgColliMgr::CheckCollision(&bgLine, 0, eColOrder(1), 1);
    // The check leaves its results in shared variables. They are copied at once, before any other
    // check can overwrite them.
    const KfVectorNNGL bgPos = sPosInter;
    const KfVectorNNGL bgNorm = sColNorm;
    CColliHitMsg* const bgReceiver = bgHit ? spColliHitMsg : nullptr;
    if (bgHit) {
        // Turns the crossing parameter into a length: 0.25 with a range of 300 gives 75. With no
        // background hit the limit stays at FLT_MAX.
        limit = range * sLineIntersection;
    }

    // The background receiver always learns whose shot it was and where it
    // went: a door or target counting shots to the shooter needs both, also
    // when no character shape lay on the line.
    const int player = req->player;
    const KfVectorNNGL msgDir = dirQueued;
    for (const CIzFloat32Distance& e : m_DMSList) {
        CCharaCollision* h = e.holder;
        // A fictitious line also passes through holders whose parts are marked special.
        if (h == nullptr || h->disabled || h->noShot || (fict && e.special)) {
            continue;
        }
        const ColliPartsPrim& p = *e.primitive;
        int havePos = 0;
        KfVectorNNGL pos = _v(0, 0, 0), normal = _v(0, 0, 0);
        bool passed = false;
        int inter = -1;
        switch (p.type) {
        case COLLI_PRIM_CAPSULE: {
            // A cheap rejection against the bounding sphere, before the costlier segment test.
            if (_distToLine(p.capsule.boundCentre, origin, dir) > p.capsule.boundRadius) {
                break;
            }
            KfVectorNNGL onShot, onAxis;
            const float d = IzCollisionDistanceSG2SG(&onShot, &onAxis, &shot, &p.capsule.segment);
            if (d > p.capsule.capsule.radius) {
                break;
            }
            // The capsule is replaced by a sphere of the same radius at the axis point closest to
            // the shot, so the sphere routine can supply the entry point.
            IzCollisionSphere s;
            s.center = onAxis;
            s.radius = p.capsule.capsule.radius;
            inter = GetIntersection(s, shot, limit, &pos, &normal);
            // Set whatever GetIntersection returned: a result of 1 still counts as a hit here, but
            // is reported without a position.
            passed = true;
            break;
        }
        case COLLI_PRIM_SPHERE: {
            if (_distToLine(p.sphere.center, origin, dir) > p.sphere.radius) {
                break;
            }
            IzCollisionLine l;
            l.pos = origin;
            l.vec = dir;
            inter = GetIntersection(p.sphere, l, limit, &pos, &normal);
            passed = true;
            break;
        }
        case COLLI_PRIM_TRI:
        case COLLI_PRIM_SPECIAL_TRI:
            if (_distToLine(p.tri.boundCentre, origin, dir) > p.tri.boundRadius) {
                break;
            }
            // inter stays -1 for triangles and rectangles, so havePos comes from the plane
            // crossing and is not overridden below.
            if (_segTri(shot, p.tri.v, &pos, &normal, &havePos)) {
                passed = true;
                // A special triangle takes the hit, but its receiver is told there is no position.
                if (p.type == COLLI_PRIM_SPECIAL_TRI) {
                    havePos = 0;
                }
            }
            break;
        case COLLI_PRIM_RECT: {
            bool tested = false;
            if (_distToLine(p.rect.boundA.center, origin, dir) <= p.rect.boundA.radius) {
                tested = true;
                passed = _segTri(shot, p.rect.triA, &pos, &normal, &havePos) != 0;
            }
            // The second triangle is tried only when the first was ruled out by its bounds or not
            // crossed, so a shot on the shared edge keeps the first result.
            if ((!tested || !passed) && _distToLine(p.rect.boundB.center, origin, dir) <= p.rect.boundB.radius) {
                passed = _segTri(shot, p.rect.triB, &pos, &normal, &havePos) != 0;
            }
            break;
        }
        default:
            break;
        }
        if (!passed) {
            continue;
        }
        // The break below leaves the loop over the whole list, not just this shape, so shapes
        // farther from the camera are not tried.
        if (inter == 0) {
            // Entry beyond the background: nothing hit, the wall gets the shot.
            break;
        }
        if (inter == 2) {
            havePos = 1;
        } else if (inter == 1) {
            havePos = 0;
        }
        HitMsgParam m = {};
        m.kind = fict ? HITMSG_FICTITIOUS : HITMSG_SHOT;
        m.player = req->player;
        _put(m.dir, dirQueued);
        m.part = p.node;
        m.hitClass = p.nodeEntry ? p.nodeEntry->hitClass : 0;
        m.noPosition = havePos ? 0 : 1;
        if (havePos) {
            _put(m.pos, pos);
            // For nodes -1 and -2 the normal stays zero even though the position is filled in.
            if (p.node != -1 && p.node != -2) {
                _put(m.normal, normal);
            }
        }
        h->ColliHitMsg(&m);
        // One shot reaches one receiver; leaving here also skips the background message below.
        return;
    }
    // A fictitious line never notifies the background, though the background still limited how far
    // it reached.
    if (bgHit && !fict && bgReceiver) {
        HitMsgParam m = {};
        m.kind = HITMSG_SHOT;
        m.player = player;
        _put(m.dir, msgDir);
        m.noPosition = 0;
        m.part = 0;
        m.hitClass = 0;
        _put(m.pos, bgPos);
        _put(m.normal, bgNorm);
        bgReceiver->ColliHitMsg(&m);
    }
}

// Hits every enabled holder whose own capsule touches the sphere, not just the nearest, and needs
// neither built parts nor a camera. Returns 1 when the request has used up its scans.
int CAttackColliMgr::ScanATKTYPE_SPHERE(CAttackRequest* req) {
    IzCollisionSphere s;
    s.center = req->Vec(3);
    s.radius = req->u.f[3];
    for (size_t i = 0; i < m_List.size(); ++i) {
        CCharaCollision* h = m_List[i];
        if (h == nullptr || h->disabled || h->capsule == nullptr) {
            continue;
        }
        const KfVectorNNGL mid = (h->capsule->start + h->capsule->end) * 0.5f;
        KfVectorNNGL ref;
        // The reported direction aims at the matrix translation, elements 12 to 14. The listed
        // object kinds, and holders without a matrix, use the middle of the capsule instead.
        if (h->kind == COLLI_KIND_OBJ_CAPSULE || h->kind == COLLI_KIND_OBJ_CAPSULE2 ||
            h->kind == COLLI_KIND_OBJ_BOSS_TARGET || h->matrix == nullptr) {
            ref = mid;
        } else {
            ref = _v(h->matrix->m[12], h->matrix->m[13], h->matrix->m[14]);
        }
        if (!IzCollisionCheckSC(&s, h->capsule)) {
            continue;
        }
        IzCollisionLine l;
        l.pos = s.center;
        // Left unnormalised so the line ends exactly at the capsule's middle; background between
        // the two points shields the holder.
        l.vec = mid - s.center;
        if (CBgColliMgr::CheckCollision(&l, 0, eColOrder(10), 0)) {
            continue;
        }
        HitMsgParam m = {};
        m.kind = HITMSG_SHOT;
        m.player = req->player;
        m.noPosition = 1;
        _put(m.dir, ref - s.center);
        m.part = -1;
        m.hitClass = 0;
        _put(m.pos, s.center);
        h->ColliHitMsg(&m);
    }
    IzCollisionSphere bs = s;
    KfVectorNNGL from = s.center + _v(0, 0.1f, 0);
    KfVectorNNGL nearest = _v(0, 0, 0);
    // The receiver is read after the check on purpose: && evaluates left to right, and the check
    // is what sets it.
    if (CBgColliMgr::CheckCollision(&bs, &from, 1, &nearest, eColOrder(11), 0) && spColliHitMsg) {
        HitMsgParam m = {};
        m.kind = HITMSG_SPHERE_BG;
        _put(m.pos, s.center);
        spColliHitMsg->ColliHitMsg(&m);
    }
    // A request made with 3 scans returns 0, 0, 1 and so acts three times. One made with 0 still
    // acts once, because the count is tested after the work.
    req->u.i[4] -= 1;
    return req->u.i[4] <= 0 ? 1 : 0;
}

void CAttackColliMgr::ScanATKTYPE_SUBWEAPON(const CAttackRequest* req) {
    const CAttackSegment* seg = req->Segment();
    if (seg == nullptr) {
        return;
    }
    const KfVectorNNGL p0 = seg->first, p1 = seg->second;
    // A weapon that has not moved sweeps no segment and cannot hit this frame.
    if (p0.x == p1.x && p0.y == p1.y && p0.z == p1.z) {
        return;
    }
    IzCollisionCapsule swept;
    swept.start = p0;
    swept.end = p1;
    swept.radius = 0.5f;
    for (const CIzFloat32Distance& e : m_DMSList) {
        CCharaCollision* h = e.holder;
        // Parts without a centre are skipped because the reply below is a direction measured from
        // that centre.
        if (!e.hasCentre || h == nullptr || h->disabled || h->noShot || h->kind == COLLI_KIND_OBJ_CAPSULE) {
            continue;
        }
        const ColliPartsPrim& p = *e.primitive;
        int hit = 0;
        if (p.type == COLLI_PRIM_CAPSULE) {
            hit = IzCollisionCheckCC(&swept, &p.capsule.capsule);
        } else if (p.type == COLLI_PRIM_SPHERE) {
            hit = IzCollisionCheckSC(&p.sphere, &swept);
        }
        if (!hit) {
            continue;
        }
        // The message goes to the weapon, not to the holder it struck. Its vector is the unit
        // direction from the parts' centre to the segment's start: start (3, 0, 0) and centre (0,
        // 0, 0) give (1, 0, 0).
        if (CColliHitMsg* w = req->Weapon()) {
            HitMsgParam m = {};
            m.kind = HITMSG_SUBWEAPON;
            m.SetVector(_unit(p0 - e.centre));
            w->ColliHitMsg(&m);
        }
        // Ends at the first touching primitive in camera order, even when the request has no
        // weapon to notify.
        return;
    }
}

void CAttackColliMgr::ScanATKTYPE_ST3BOSS(const CAttackRequest* req) {
    IzCollisionCapsule c;
    c.start = req->Vec(3);
    c.end = req->Vec(6);
    c.radius = req->u.f[6];
    // There is no early exit: each touching primitive sends its own message, so a holder with two
    // of them touched receives two.
    for (const CIzFloat32Distance& e : m_DMSList) {
        CCharaCollision* h = e.holder;
        if (!e.hasCentre || h == nullptr || h->disabled || h->noShot || h->kind != COLLI_KIND_OBJ_BOSS_TARGET) {
            continue;
        }
        const ColliPartsPrim& p = *e.primitive;
        int hit = 0;
        if (p.type == COLLI_PRIM_CAPSULE) {
            hit = IzCollisionCheckCC(&c, &p.capsule.capsule);
        } else if (p.type == COLLI_PRIM_SPHERE) {
            hit = IzCollisionCheckSC(&p.sphere, &c);
        }
        if (hit) {
            HitMsgParam m = {};
            m.kind = HITMSG_BOSS_CAPSULE;
            h->ColliHitMsg(&m);
        }
    }
}

void CAttackColliMgr::ScanATKTYPE_BOSSSPHERE(const CAttackRequest* req) {
    const KfVectorNNGL* live = req->LivePos();
    if (live == nullptr) {
        return;
    }
    IzCollisionSphere s;
    s.center = *live;
    s.radius = req->u.f[2];
    KfVectorNNGL from = *live;
    KfVectorNNGL nearest = _v(0, 0, 0);
    // Repeated every scan while the request stays queued. The message carries only its kind, so
    // the receiver learns neither the position nor the index.
    if (CBgColliMgr::CheckCollision(&s, &from, 1, &nearest, eColOrder(0), 0) && spColliHitMsg) {
        HitMsgParam m = {};
        m.kind = HITMSG_BOSS_BG_SPHERE;
        spColliHitMsg->ColliHitMsg(&m);
    }
}

void CAttackColliMgr::ScanVsJoint() {
    // Emptied before any joint parts are released, since its entries point into them.
    m_DMSVsJointList.clear();
    for (CCharaCollision* h : m_VsJointList) {
        if (h == nullptr || h->disabled || h->model == nullptr) {
            continue;
        }
        CharaColliReleaseParts(h->jointParts);
        const bool mark = h->model == CharaColliNoModel();
        h->jointParts = CCollisionUtl::SetNodeSubFunction(
            h, mark ? reinterpret_cast<const HyObject3D*>(CharaColliNoModel()) : *h->model,
            (!mark && h->matrixSet) ? *h->matrixSet : nullptr, h->kind);
    }
    KfVectorNNGL cam;
    // Without a camera nothing is sorted in, and CheckVsJoint then finds no hit although the parts
    // exist.
    if (g_pfnAttackColliGetCamPosition && g_pfnAttackColliGetCamPosition(&cam)) {
        SortCollisionVsJoint(&cam);
    }
    // The parts outlive this call so that CheckVsJoint can query them; the flag tells
    // DestroyPartsCollisionVsJoint that there is something to free.
    jointsBuilt = 1;
}

// Tests all listed capsules and spheres and keeps the touch point closest to the centre. A null
// radius tests a bare point, and out may be null when only the yes or no matters.
int CAttackColliMgr::CheckVsJoint(const KfVectorNNGL* centre, const float* radius, KfVectorNNGL* out) {
    float best = FLT_MAX;
    int result = 0;
    KfVectorNNGL bestPoint;
    IzCollisionSphere s;
    s.center = *centre;
    s.radius = radius ? *radius : 0.0f;
    for (const CIzFloat32Distance& e : m_DMSVsJointList) {
        if (!e.hasCentre || e.holder == nullptr || e.holder->disabled) {
            continue;
        }
        const ColliPartsPrim& p = *e.primitive;
        KfVectorNNGL q;
        int hit = 0;
        if (p.type == COLLI_PRIM_CAPSULE) {
            hit = IzCollisionCheckSCTV(&s, &p.capsule.capsule, &q);
        } else if (p.type == COLLI_PRIM_SPHERE) {
            hit = IzCollisionCheckSSTV(&s, &p.sphere, &q);
        }
        if (!hit) {
            continue;
        }
        const float d = (*centre - q).Length();
        // On equal distances the later entry wins, the one farther down the camera order.
        if (!(d > best)) {
            best = d;
            bestPoint = q;
            result = 1;
        }
    }
    if (result && out) {
        *out = bestPoint;
    }
    return result;
}

void CAttackColliMgr::DestroyPartsCollisionVsJoint() {
    if (jointsBuilt) {
        // Disabled holders too: one disabled after its parts were built
        // would otherwise keep them for ever.
        for (CCharaCollision* h : m_VsJointList) {
            if (h == nullptr) {
                continue;
            }
            CharaColliReleaseParts(h->jointParts);
            h->jointParts = nullptr;
        }
        m_DMSVsJointList.clear();
    }
    jointsBuilt = 0;
}

// Forgets the holders without deleting them or their parts. Release joint parts first, because
// DestroyPartsCollisionVsJoint finds them through m_VsJointList.
void CAttackColliMgr::DestroyAllList() {
    m_List.clear();
    m_VsJointList.clear();
    DestroyAttackList();
}

void CAttackColliMgr::DestroyAttackList() {
    m_Requests.clear();
    m_AfterLoop.clear();
}

// Scan never removes boss sphere requests itself, so they run until this is called or the whole
// queue is emptied. Requests still waiting in m_AfterLoop are not touched.
void CAttackColliMgr::DestroyBossSphereReqAttack() {
    for (size_t i = 0; i < m_Requests.size();) {
        if (m_Requests[i].type == ATKTYPE_BOSSSPHERE) {
            m_Requests.erase(m_Requests.begin() + i);
        } else {
            ++i;
        }
    }
}

// ---- Body manager ----

CBodyColliMgr::CBodyColliMgr(MlTask* parent) : CCharaColliMgrBase(parent) { g_pCBodyColliMgr = this; }

CBodyColliMgr::~CBodyColliMgr() {
    if (g_pCBodyColliMgr == this) {
        g_pCBodyColliMgr = nullptr;
    }
}

CBodyColliMgr* new_BodyColliMgr(MlTask* parent) { return new CBodyColliMgr(parent); }

void CBodyColliMgr::DestroyAllList() {
    m_List.clear();
    m_VsJointList.clear();
}

void CBodyColliMgr::Scan() {
    // The count is fixed up front, so a holder added by a receiver waits for the next scan, and
    // receivers must not shrink the list during this one.
    const size_t n = m_List.size();
    for (size_t i = 0; i < n; ++i) {
        // Starting at i + 1 visits each pair once and never pairs a holder with itself: three
        // holders give (0, 1), (0, 2) and (1, 2).
        for (size_t j = i + 1; j < n; ++j) {
            CCharaCollision* a = m_List[i];
            CCharaCollision* b = m_List[j];
            if (a == nullptr || b == nullptr || CharaColliIsObjectKind(a->kind) || CharaColliIsObjectKind(b->kind) ||
                a->capsule == nullptr || b->capsule == nullptr) {
                continue;
            }
            KfVectorNNGL v;
            if (!IzCollisionGetRefVectorCC(&v, a->capsule, b->capsule)) {
                continue;
            }
            v.w = 0.0f;
            HitMsgParam m = {};
            m.kind = HITMSG_BODY;
            m.SetOther(b);
            m.SetVector(v);
            a->ColliHitMsg(&m);
            HitMsgParam mb = {};
            mb.kind = HITMSG_BODY;
            mb.SetOther(a);
            // Both sides get the same vector with opposite signs, so the two bodies are pushed in
            // opposite directions.
            mb.SetVector(-v);
            b->ColliHitMsg(&mb);
        }
    }
}
