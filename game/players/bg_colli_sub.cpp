/*
 * Turns stored mesh data or four corners into groups of triangles, and holds the triangle tests
 * that the background queries use. BuildFromBlock checks the header and passes the body to
 * rrrDrawObjectInitialPose, which walks objects, groups and strips and lets rrrPutCommonVertex
 * turn strip vertices into triangles through BgColliMakeTri. Counts are checked against the end of
 * the block on the way, and data refused during that walk leaves the mesh without groups.
 * CheckTriSphere reports through the shared result variables below, so a later query overwrites an
 * earlier one's answer.
 */
#include "game/players/bg_colli_sub.h"

#include <cmath>
#include <cstring>

#include "system/iz_error.h"

KfVectorNNGL sPosInter;
KfVectorNNGL sPosInterSphere;
KfVectorNNGL sColNorm;
float sLineIntersection;
eMATBG sMaterialBG;
CColliHitMsg* spColliHitMsg;

namespace {

// Tolerance of the probe fraction at both ends.
const float T_TOLERANCE = 0.001f;
// Below this |d.n| a line counts as parallel to a plane.
const float PARALLEL_LIMIT = 0.0001f;

// The last three vertices read, oldest first. Like the stored data expects,
// it is not cleared between strips, groups or meshes.
KfVectorNNGL g_window[3];

// Words are read by copy, so an unaligned block is still read safely.
int _word(const int* p) {
    int v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

float _float(const int* p) {
    float v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

KfVectorNNGL _point(const int* p) { return KfVectorDirection(_float(p), _float(p + 1), _float(p + 2)); }

// 1 when `count` items of at least `least` words each may still fit before end.
bool _fits(const int* p, const int* end, int count, int least) {
    // Multiplied in 64 bits so a huge count cannot overflow. It is only a lower bound: items may
    // be longer than least, so the loops check again for each one. A negative count passes and its
    // loop simply runs zero times.
    return int64_t(count) * least <= int64_t(end - p);
}

void _refuse(const char* what, long at, long words) {
    IzErrorPrint("CBgColliSub: mesh data refused: %s runs past the end of its block (word %ld of %ld); nothing built.",
                 what, at, words);
}

}  // namespace

// Cells are 2 units wide and truncated toward zero, so 7 gives 3, -3 gives -1 and everything
// between -2 and 2 falls into cell 0. NaN goes to 0 and out-of-range values to the int limits,
// because converting them directly is undefined in C++.
int32_t BgColliCell(float v) {
    const float c = v * 0.5f;
    if (!(c == c)) {
        return 0;
    }
    if (c >= 2147483520.0f) {
        return INT32_MAX;
    }
    if (c <= -2147483648.0f) {
        return INT32_MIN;
    }
    return int32_t(c);
}

void BgColliMakeTri(CTriData* tri, const KfVectorNNGL* p0, const KfVectorNNGL* p1, const KfVectorNNGL* p2,
                    eMATBG material) {
    // IsTriangleInside reads the three corners as an array starting at corner0, so they must stay
    // adjacent and in this order in CTriData.
    tri->corner0 = *p0;
    tri->corner1 = *p1;
    tri->corner2 = *p2;
    KfVectorNNGL n;
    CBgCollisionUtil::GetNormalVector(&n, p0, p1, p2);
    n.w = 0.0f;
    KfNormalizeVector(&tri->normal, &n);
    const float xs[3] = {p0->x, p1->x, p2->x};
    const float ys[3] = {p0->y, p1->y, p2->y};
    const float zs[3] = {p0->z, p1->z, p2->z};
    int32_t* const mins[3] = {&tri->minX, &tri->minY, &tri->minZ};
    int32_t* const maxs[3] = {&tri->maxX, &tri->maxY, &tri->maxZ};
    const float* const axes[3] = {xs, ys, zs};
    for (int a = 0; a < 3; a++) {
        int32_t lo = BgColliCell(axes[a][0]);
        int32_t hi = lo;
        for (int i = 1; i < 3; i++) {
            const int32_t c = BgColliCell(axes[a][i]);
            lo = c < lo ? c : lo;
            hi = c > hi ? c : hi;
        }
        *mins[a] = lo;
        *maxs[a] = hi;
    }
    tri->material = material;
}

CBgColliSub::CBgColliSub() : radius(0.0f), receiver(nullptr), moving(0), plain(0), m_groupMaterial(eMATBG(0)) {
    centre = KfVectorDirection(0.0f, 0.0f, 0.0f);
    KfUnitMatrix(&matrix);
}

// A quad gets no real bounding spheres: its group has alwaysTest set, and the queries recognise it
// by its key to pass over the mesh sphere of radius 0.
CBgColliSub::CBgColliSub(const KfVectorNNGL* corners, int count, eMATBG material, const CColliHitMsg* hitReceiver)
    : radius(0.0f),
      receiver(const_cast<CColliHitMsg*>(hitReceiver)),
      moving(0),
      plain(1),
      m_groupMaterial(material) {
    centre = KfVectorDirection(0.0f, 0.0f, 0.0f);
    KfUnitMatrix(&matrix);
    CMeshDevide* group = new CMeshDevide;
    group->centre = KfVectorDirection(0.0f, 0.0f, 0.0f);
    group->radius = 0.0f;
    group->alwaysTest = 1;
    groups.push_back(group);
    AddMeshVtx(corners, count, material, group);
}

CBgColliSub::~CBgColliSub() { _clear(); }

void CBgColliSub::_clear() {
    for (CMeshDevide* group : groups) {
        delete group;
    }
    groups.clear();
}

void CBgColliSub::AddMeshVtx(const KfVectorNNGL* corners, int count, eMATBG material, CMeshDevide* group) {
    CTriData tri;
    // Reads four corners whatever count says. The second triangle starts 2, 1 instead of 1, 2 so
    // that both wind the same way and their normals agree.
    BgColliMakeTri(&tri, &corners[0], &corners[1], &corners[2], material);
    group->triangles.push_back(tri);
    BgColliMakeTri(&tri, &corners[2], &corners[1], &corners[3], material);
    group->triangles.push_back(tri);
}

int CBgColliSub::BuildFromBlock(KfMatrixNNGL* m, const void* block, uint32_t size) {
    const uint32_t words = size / 4;
    if (block == nullptr || size < 12) {
        IzErrorPrint("CBgColliSub: mesh data refused: the block of %u bytes has no body offset; nothing built.", size);
        return 0;
    }
    uint32_t offset;
    std::memcpy(&offset, static_cast<const uint8_t*>(block) + 8, sizeof(offset));
    // The offset counts bytes from the start of the block. For a block of 12 bytes, 3 words, an
    // offset of 12 is already refused because it would leave no word to read.
    if (offset % 4 != 0 || offset / 4 >= words) {
        IzErrorPrint("CBgColliSub: mesh data refused: body offset %u lies outside the block of %u bytes or off a "
                     "word; nothing built.",
                     offset, size);
        return 0;
    }
    const int* body = static_cast<const int*>(block) + offset / 4;
    const int* end = static_cast<const int*>(block) + words;
    plain = 1;
    // A leading -1 marks data whose groups carry their own bounding spheres; without it the first
    // word already belongs to the mesh sphere.
    if (_word(body) == -1) {
        plain = 0;
        body++;
    }
    return rrrDrawObjectInitialPose(m, body, end);
}

int CBgColliSub::rrrDrawObjectInitialPose(KfMatrixNNGL* m, const int* body, const int* end) {
    const int* const start = body;
    const int* p = body;
    const long total = long(end - start);
    _clear();
    if (end - p < 5) {
        _refuse("the mesh sphere and object count", long(p - start), total);
        return 0;
    }
    const KfVectorNNGL c = _point(p);
    KfCalcPoint(&centre, m, &c);
    radius = _float(p + 3);
    const int objects = _word(p + 4);
    p += 5;
    if (!_fits(p, end, objects, 1)) {
        _refuse("the object count", long(p - start), total);
        return 0;
    }
    int strips = 0;
    int vertices = 0;
    const int groupWords = plain ? 2 : 6;
    for (int o = 0; o < objects; o++) {
        if (end - p < 1) {
            _refuse("an object", long(p - start), total);
            _clear();
            return 0;
        }
        const int groupCount = _word(p++);
        if (!_fits(p, end, groupCount, groupWords)) {
            _refuse("a group count", long(p - start), total);
            _clear();
            return 0;
        }
        for (int g = 0; g < groupCount; g++) {
            if (end - p < groupWords) {
                _refuse("a group", long(p - start), total);
                _clear();
                return 0;
            }
            m_groupMaterial = eMATBG(_word(p++));
            CMeshDevide* group = new CMeshDevide;
            // Handed to the mesh before it is filled, so _clear frees it if a later check refuses
            // the data.
            groups.push_back(group);
            if (plain) {
                group->alwaysTest = 1;
                group->centre = KfVectorDirection(0.0f, 0.0f, 0.0f);
                group->radius = 0.0f;
            } else {
                const KfVectorNNGL gc = _point(p);
                KfCalcPoint(&group->centre, m, &gc);
                group->radius = _float(p + 3);
                group->alwaysTest = 0;
                p += 4;
            }
            const int stripCount = _word(p++);
            if (!_fits(p, end, stripCount, 1)) {
                _refuse("a strip count", long(p - start), total);
                _clear();
                return 0;
            }
            for (int s = 0; s < stripCount; s++) {
                if (end - p < 1) {
                    _refuse("a strip", long(p - start), total);
                    _clear();
                    return 0;
                }
                const int slots = _word(p++);
                if (!_fits(p, end, slots, 1)) {
                    _refuse("a slot count", long(p - start), total);
                    _clear();
                    return 0;
                }
                for (int j = 0; j < slots; j++) {
                    const int* next = rrrPutCommonVertex(p, end, &strips, j, &vertices, vertices, m, group);
                    if (next == nullptr) {
                        _refuse("a slot", long(p - start), total);
                        _clear();
                        return 0;
                    }
                    p = next;
                }
            }
        }
    }
    return 1;
}

const int* CBgColliSub::rrrPutCommonVertex(const int* p, const int* end, int* stripCounter, int slot,
                                           int* vertexCounter, int firstVertex, KfMatrixNNGL* m,
                                           CMeshDevide* group) {
    if (end - p < 1) {
        return nullptr;
    }
    // The word holds the vertex count minus one: 0 means one vertex, and a negative word means the
    // slot adds none.
    const int n = _word(p++);
    if (slot == 0) {
        (*stripCounter)++;
    }
    if (n < 0) {
        return p;
    }
    if (int64_t(n) + 1 > int64_t(end - p) / 3) {
        return nullptr;
    }
    for (int v = 0; v <= n; v++) {
        g_window[0] = g_window[1];
        g_window[1] = g_window[2];
        g_window[2] = _point(p);
        p += 3;
        (*vertexCounter)++;
        // The first two slots only fill the window; from the third on, each vertex closes a
        // triangle with the two before it. Odd slots swap the older two to keep the winding:
        // vertices 0 to 3, one per slot, give 0, 1, 2 and then 2, 1, 3.
        if (slot >= 2) {
            const int odd = (slot - 2) & 1;
            const KfVectorNNGL& a = odd ? g_window[1] : g_window[0];
            const KfVectorNNGL& b = odd ? g_window[0] : g_window[1];
            KfVectorNNGL corners[3];
            KfCalcPoint(&corners[0], m, &a);
            KfCalcPoint(&corners[1], m, &b);
            KfCalcPoint(&corners[2], m, &g_window[2]);
            CTriData tri;
            BgColliMakeTri(&tri, &corners[0], &corners[1], &corners[2], m_groupMaterial);
            group->triangles.push_back(tri);
        }
    }
    return p;
}

// Solves for the t at which the endless line meets the plane; callers limit t themselves. From
// height 5 with a vec of -10 toward a plane at height 0, dn is -10 and t = -5 / -10 = 0.5.
// PARALLEL_LIMIT acts on the unnormalised vec, so very short vectors count as parallel too.
int CBgCollisionUtil::CalcCrossPoint(const IzCollisionLine* line, const KfVectorNNGL* q, const KfVectorNNGL* n,
                                     KfVectorNNGL* outPoint, float* outT) {
    const float dn = KfInnerProduct(&line->vec, n);
    if (std::fabs(dn) < PARALLEL_LIMIT || !(dn == dn)) {
        return 0;
    }
    const KfVectorNNGL qs = *q - line->pos;
    const float t = KfInnerProduct(&qs, n) / dn;
    if (outPoint) {
        const KfVectorNNGL point = line->pos + line->vec * t;
        outPoint->Set(&point);
    }
    if (outT) {
        *outT = t;
    }
    return 1;
}

void CBgCollisionUtil::GetNormalVector(KfVectorNNGL* out, const KfVectorNNGL* a, const KfVectorNNGL* b,
                                       const KfVectorNNGL* c) {
    const KfVectorNNGL ab = *b - *a;
    const KfVectorNNGL ac = *c - *a;
    KfOuterProduct(out, &ab, &ac);
}

int CBgCollisionUtil::IsTriangleInside(const KfVectorNNGL* tri, const KfVectorNNGL* p, const KfVectorNNGL* n) {
    // The point is inside when it lies on the inner side of all three edges, seen along n. A zero
    // product, on an edge, counts as inside and NaN as outside. n has to match the winding of the
    // corners.
    for (int i = 0; i < 3; i++) {
        const KfVectorNNGL a = tri[i] - *p;
        const KfVectorNNGL b = tri[(i + 1) % 3] - *p;
        KfVectorNNGL c;
        KfOuterProduct(&c, &a, &b);
        if (!(KfInnerProduct(&c, n) >= 0.0f)) {
            return 0;
        }
    }
    return 1;
}

float GetDistancePoint2Plane(const KfVectorNNGL* p, const KfVectorNNGL* q, const KfVectorNNGL* n) {
    const KfVectorNNGL d = *p - *q;
    return std::fabs(KfInnerProduct(&d, n));
}

int CBgCollisionUtil::CheckTriSphere(const IzCollisionSphere* sphere, const KfVectorNNGL* from, const CTriData* tri,
                                     float* outT, unsigned bothSides, unsigned frontOnly, unsigned cameraRule) {
    const KfVectorNNGL& x = sphere->center;
    const float r = sphere->radius;
    const KfVectorNNGL& n = tri->normal;
    const KfVectorNNGL& p0 = tri->corner0;

    IzCollisionLine sweep;
    sweep.pos = x;
    sweep.vec = *from - x;
    KfVectorNNGL closest;
    float t = 0.0f;
    // The sweep runs from the end position back to the start, and a crossing of the plane becomes
    // the point to probe from. A sphere that did not move has a zero vector, counts as not
    // crossing and falls to the branch below.
    const int crosses = CalcCrossPoint(&sweep, &p0, &n, &closest, &t) && t >= 0.0f && t <= 1.0f;
    if (!crosses) {
        // The end of the sweep nearer the plane; the start only when strictly nearer.
        closest = GetDistancePoint2Plane(from, &p0, &n) < GetDistancePoint2Plane(&x, &p0, &n) ? *from : x;
    }
    sColNorm = n;

    IzCollisionLine probe;
    probe.pos = closest;
    // The probe reaches one radius along the normal, so t is distance over radius: radius 2 and a
    // point 1 behind the plane give 0.5. A point on the normal's side gives a negative t, refused
    // past the tolerance unless bothSides turns the probe round.
    probe.vec = n * r;
    const KfVectorNNGL toPlane = p0 - closest;
    if (bothSides && KfInnerProduct(&toPlane, &n) < 0.0f) {
        probe.vec = n * -r;
    }
    if (!CalcCrossPoint(&probe, &p0, &n, &sPosInter, &t)) {
        return 0;
    }
    // Gives the centre of a sphere resting on the normal's side of the contact. Only this rule
    // writes sPosInterSphere here; otherwise the test leaves its old value.
    if (cameraRule) {
        KfVectorNNGL unit;
        KfNormalizeVector(&unit, &n);
        sPosInterSphere = sPosInter + unit * r;
    }
    if (t < 0.0f) {
        if (t <= -T_TOLERANCE) {
            return 0;
        }
        t = 0.0f;
    } else if (t > 1.0f) {
        if (t >= 1.0f + T_TOLERANCE) {
            return 0;
        }
        t = 1.0f;
    }
    const KfVectorNNGL fromToPlane = p0 - *from;
    // A sweep that began behind the plane is no front hit, wherever it ends.
    if (frontOnly && KfInnerProduct(&fromToPlane, &n) > 0.0f) {
        return 0;
    }
    if (outT) {
        *outT = t;
    }
    return IsTriangleInside(&tri->corner0, &sPosInter, &n);
}
