// The background queries and the key table they walk; kept apart from the
// task and the data banks so the queries stand on the meshes alone.
#include <cmath>

#include "game/players/bg_colli_mgr.h"

// The map is ordered by key and both queries walk it in that order, so key order decides which
// mesh wins a first-hit query or a tie.
std::map<int, CBgColliSub*> CBgColliMgr::ms_pList;
int CBgColliMgr::ms_iMoveBgCollisionIdx;
int CBgColliMgr::ms_iMeshCollisionIdx;
CBgColliMgr* CBgColliMgr::ms_pCBgColliMgr;

namespace {

const float ZERO_DIRECTION = 0.001f;
const float T_TOLERANCE = 0.001f;
const int ORDER_QUADS_ONLY = 11;
const int ORDER_CAMERA = 3;

struct Cells {
    int32_t lo[3];
    int32_t hi[3];
};

bool _isQuadKey(int key) { return key >= BG_COLLI_QUAD_KEY && key <= BG_COLLI_QUAD_KEY_LAST; }

// Grid cells covered by the box around a and b, sorted per axis. With a.x = 5 and b.x = -3 the
// cells are 2 and -1, so lo is -1 and hi is 2.
Cells _cellsOf(const KfVectorNNGL& a, const KfVectorNNGL& b) {
    const float av[3] = {a.x, a.y, a.z};
    const float bv[3] = {b.x, b.y, b.z};
    Cells c;
    for (int i = 0; i < 3; i++) {
        const int32_t ca = BgColliCell(av[i]);
        const int32_t cb = BgColliCell(bv[i]);
        c.lo[i] = ca < cb ? ca : cb;
        c.hi[i] = ca < cb ? cb : ca;
    }
    return c;
}

// Both ranges are inclusive, and BgColliCell does not reverse the order of two coordinates, so
// boxes that overlap also share a cell. This is a cheap rejection, not yet a hit.
bool _cellsMeet(const Cells& q, const CTriData& t) {
    return t.minX <= q.hi[0] && t.maxX >= q.lo[0] && t.minY <= q.hi[1] && t.maxY >= q.lo[1] && t.minZ <= q.hi[2] &&
           t.maxZ >= q.lo[2];
}

// The inverse of a moving mesh's matrix; false when it has none.
bool _inverse(const CBgColliSub* mesh, KfMatrixNNGL* inv) { return nnInvertMatrix(inv, &mesh->matrix) != 0; }

float _segmentDistance(const KfVectorNNGL* point, const IzCollisionLine* segment) {
    return IzCollisionDistanceP2SG(nullptr, point, segment);
}

float _nearerDistance(const KfVectorNNGL* point, const KfVectorNNGL* a, const KfVectorNNGL* b) {
    const float da = IzCollisionDistanceP2P(point, a);
    const float db = IzCollisionDistanceP2P(point, b);
    return da < db ? da : db;
}

}  // namespace

// Orders without a case, among them ORDER_CAMERA, test every material. Material 9, for instance,
// passes orders 0, 2, 5 and 7 but not 1 or 9. Order 11 filters like 1; its limit to quads is made
// in the queries.
int BgColliOrderTests(eColOrder order, int material) {
    const int m = material;
    switch (int(order)) {
    case 0:
        return m != 8;
    case 1:
    case 11:
        return m != 8 && m != 9 && m != 10;
    case 2:
        return m != 5 && m != 8 && m != 11;
    case 4:
        return m == 8;
    case 5:
        return m == 9;
    case 6:
        return m == 10;
    case 7:
        return m == 9 || m == 10;
    case 8:
        return m == 5;
    case 9:
        return m != 8 && m != 9;
    case 10:
        return m != 5 && m != 8 && m != 9 && m != 10;
    default:
        return 1;
    }
}

// Each input is copied to v first, so that source and destination of a transform are never the
// same vector.
void CBgColliMgr::MoveInter(KfMatrixNNGL m, KfVectorNNGL* a, KfVectorNNGL* b, KfVectorNNGL* c) {
    KfVectorNNGL v = *a;
    KfCalcPoint(a, &m, &v);
    v = *b;
    KfCalcPoint(b, &m, &v);
    v = *c;
    KfCalcVector(c, &m, &v);
}

void CBgColliMgr::MoveBg(int key, const KfMatrixNNGL* m) {
    auto it = ms_pList.find(key);
    if (it != ms_pList.end()) {
        // The queries read matrix only on meshes marked moving, so on a static mesh this changes
        // no result.
        it->second->matrix = *m;
    }
}

void CBgColliMgr::DestroyBgCollisionMulti(int key) {
    auto it = ms_pList.find(key);
    if (it != ms_pList.end()) {
        delete it->second;
        ms_pList.erase(it);
    }
}

// Places the corners at once and stores a static mesh, so m need not outlive the call. Corners go
// in strip order: AddMeshVtx makes triangles 0, 1, 2 and 2, 1, 3, so corners 1 and 2 lie on the
// shared diagonal.
void QuadCollisionAdd(KfMatrixNNGL* m, IzVectorXYZ* corners, eMATBG material, CColliHitMsg* receiver) {
    KfVectorNNGL local[4];
    for (int i = 0; i < 4; i++) {
        local[i].x = corners[i].x;
        local[i].y = corners[i].y;
        local[i].z = corners[i].z;
        local[i].w = 1.0f;
    }
    KfVectorNNGL placed[4];
    KfCalcPoints(placed, m, local, 4);
    const int key = BG_COLLI_QUAD_KEY + CBgColliMgr::ms_iMeshCollisionIdx;
    // A mesh still under the key (a quad past the frame's range, left from the
    // last frame) is replaced, not leaked.
    auto it = CBgColliMgr::ms_pList.find(key);
    if (it != CBgColliMgr::ms_pList.end()) {
        delete it->second;
        CBgColliMgr::ms_pList.erase(it);
    }
    CBgColliMgr::ms_pList[key] = new CBgColliSub(placed, 4, material, receiver);
    CBgColliMgr::ms_iMeshCollisionIdx++;
}

int CBgColliMgr::CheckCollision(IzCollisionLine* line, unsigned reserved, eColOrder order, unsigned frontOnly) {
    const KfVectorNNGL& d = line->vec;
    if (std::fabs(d.x) < ZERO_DIRECTION && std::fabs(d.y) < ZERO_DIRECTION && std::fabs(d.z) < ZERO_DIRECTION) {
        return 0;
    }
    // The best hit stays in locals and reaches the shared result variables only at the end, so a
    // miss leaves the previous results as they were.
    bool found = false;
    float bestT = 0.0f;
    KfVectorNNGL bestPoint, bestNormal;
    eMATBG bestMaterial = eMATBG(0);
    CColliHitMsg* bestReceiver = nullptr;

    for (const auto& [key, mesh] : ms_pList) {
        const bool quad = _isQuadKey(key);
        if (int(order) == ORDER_QUADS_ONLY && !quad) {
            continue;
        }
        // A moving mesh is tested in its own space. The transform keeps fractions along the line,
        // so t values from different meshes compare directly without converting back.
        IzCollisionLine local = *line;
        if (mesh->moving) {
            KfMatrixNNGL inv;
            if (!_inverse(mesh, &inv)) {
                continue;
            }
            KfCalcPoint(&local.pos, &inv, &line->pos);
            KfCalcVector(&local.vec, &inv, &line->vec);
        }
        const KfVectorNNGL lineEnd = local.pos + local.vec;
        const Cells cells = _cellsOf(local.pos, lineEnd);
        // Quads skip this test because their mesh sphere has radius 0. The negated <= also drops a
        // mesh whose distance comes out as NaN.
        if (!quad && !(_segmentDistance(&mesh->centre, &local) <= mesh->radius)) {
            continue;
        }
        for (const CMeshDevide* group : mesh->groups) {
            if (!group->alwaysTest && !(_segmentDistance(&group->centre, &local) <= group->radius)) {
                continue;
            }
            for (const CTriData& tri : group->triangles) {
                if (!BgColliOrderTests(order, tri.material) || !_cellsMeet(cells, tri)) {
                    continue;
                }
                KfVectorNNGL point;
                float t;
                if (!CBgCollisionUtil::CalcCrossPoint(&local, &tri.corner0, &tri.normal, &point, &t)) {
                    continue;
                }
                // CalcCrossPoint works on the endless line; this cuts it to the segment with a
                // small margin. t = 1.0005 is accepted as 1 and 1.002 is refused; point is not
                // recomputed after the clamp.
                if (t < 0.0f) {
                    if (t <= -T_TOLERANCE) {
                        continue;
                    }
                    t = 0.0f;
                } else if (t > 1.0f) {
                    if (t >= 1.0f + T_TOLERANCE) {
                        continue;
                    }
                    t = 1.0f;
                }
                if (!CBgCollisionUtil::IsTriangleInside(&tri.corner0, &point, &tri.normal)) {
                    continue;
                }
                // A line running along the normal meets the triangle from behind. frontOnly drops
                // such hits; otherwise the normal is turned to face the side the line came from.
                const bool along = KfInnerProduct(&tri.normal, &local.vec) > 0.0f;
                if (frontOnly && along) {
                    continue;
                }
                if (found && !(t < bestT)) {
                    continue;
                }
                KfVectorNNGL normal = along ? -tri.normal : tri.normal;
                if (mesh->moving) {
                    KfVectorNNGL unused = point;
                    MoveInter(mesh->matrix, &point, &unused, &normal);
                }
                found = true;
                bestT = t;
                bestPoint = point;
                bestNormal = normal;
                bestMaterial = tri.material;
                bestReceiver = mesh->receiver;
            }
        }
    }
    if (!found) {
        return 0;
    }
    sLineIntersection = bestT;
    sColNorm = bestNormal;
    sPosInter = bestPoint;
    sMaterialBG = bestMaterial;
    spColliHitMsg = bestReceiver;
    return 1;
}

// Walks the meshes like the line query, but the triangle test writes straight into the shared
// result variables, even for triangles it then rejects. They are therefore meaningful only after a
// return of 1.
int CBgColliMgr::CheckCollision(IzCollisionSphere* sphere, KfVectorNNGL* from, unsigned bothSides,
                                KfVectorNNGL* nearestMode, eColOrder order, unsigned frontOnly) {
    const bool nearest = nearestMode != nullptr;
    const unsigned cameraRule = !nearest && int(order) == ORDER_CAMERA;
    bool found = false;
    float bestT = 0.0f;
    KfVectorNNGL bestPoint, bestStop, bestNormal;
    eMATBG bestMaterial = eMATBG(0);
    CColliHitMsg* bestReceiver = nullptr;

    for (const auto& [key, mesh] : ms_pList) {
        const bool quad = _isQuadKey(key);
        if (int(order) == ORDER_QUADS_ONLY && !quad) {
            continue;
        }
        IzCollisionSphere local = *sphere;
        KfVectorNNGL localFrom = *from;
        if (mesh->moving) {
            KfMatrixNNGL inv;
            if (!_inverse(mesh, &inv)) {
                continue;
            }
            // The radius is carried over unscaled, so the test presumes a moving matrix that keeps
            // lengths.
            KfCalcPoint(&local.center, &inv, &sphere->center);
            KfCalcPoint(&localFrom, &inv, from);
        }
        IzCollisionCapsule capsule;
        capsule.start = localFrom;
        capsule.end = local.center;
        capsule.radius = local.radius;
        KfVectorNNGL boxMax, boxMin;
        // The box around the whole sweep, radius included, selects the cells; a box around the two
        // centres alone would miss triangles reached only by the sphere's rim.
        IzCollisionGetCapsuleMinMax(&boxMax, &boxMin, &capsule);
        const Cells cells = _cellsOf(boxMin, boxMax);
        if (!quad && !(_nearerDistance(&mesh->centre, &localFrom, &local.center) <= mesh->radius + local.radius)) {
            continue;
        }
        for (const CMeshDevide* group : mesh->groups) {
            if (!group->alwaysTest &&
                !(_nearerDistance(&group->centre, &localFrom, &local.center) <= group->radius + local.radius)) {
                continue;
            }
            for (const CTriData& tri : group->triangles) {
                if (!BgColliOrderTests(order, tri.material) || !_cellsMeet(cells, tri)) {
                    continue;
                }
                float t = 0.0f;
                if (!CBgCollisionUtil::CheckTriSphere(&local, &localFrom, &tri, &t, bothSides, frontOnly,
                                                      cameraRule)) {
                    continue;
                }
                // Without nearestMode the first triangle hit in key, group and triangle order ends
                // the search, even if a later one is closer.
                if (!nearest) {
                    if (mesh->moving) {
                        MoveInter(mesh->matrix, &sPosInter, &sPosInterSphere, &sColNorm);
                    }
                    spColliHitMsg = mesh->receiver;
                    sMaterialBG = tri.material;
                    return 1;
                }
                // t is the distance to the plane divided by the radius, not a fraction of the
                // path, so the smallest t is the closest contact. Unlike in the line query, an
                // equal t replaces the earlier hit.
                if (found && t > bestT) {
                    continue;
                }
                found = true;
                bestT = t;
                bestPoint = sPosInter;
                bestStop = sPosInterSphere;
                bestNormal = sColNorm;
                if (mesh->moving) {
                    MoveInter(mesh->matrix, &bestPoint, &bestStop, &bestNormal);
                }
                bestMaterial = tri.material;
                bestReceiver = mesh->receiver;
            }
        }
    }
    if (!found) {
        return 0;
    }
    // Puts the winner back, since the variables hold whatever the last tested triangle wrote.
    // sLineIntersection is left alone: only the line query sets it.
    sPosInter = bestPoint;
    sPosInterSphere = bestStop;
    sColNorm = bestNormal;
    sMaterialBG = bestMaterial;
    spColliHitMsg = bestReceiver;
    return 1;
}
