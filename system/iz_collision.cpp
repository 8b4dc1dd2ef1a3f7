// Collision geometry on KfVectorNNGL: every computation reads and writes x, y
// and z only. Tolerances: 0.0001 for squared lengths, dot products and single
// components; 0.01 for squared perpendicular distances, squared edge lengths
// and the touching distance.
#include "system/iz_collision.h"

#include "graphics/kf_varn/kf_math.h"

#include <initializer_list>

static const float kEps = IZ_COLLISION_EPSILON;
// The same 0.01 stands for two lengths: compared with a squared distance or squared edge it means
// 0.1 units, compared with a plain distance it means 0.01 itself.
static const float kTouch = IZ_COLLISION_TOUCH;

static KfVectorNNGL _izVec(float x, float y, float z)
{
    KfVectorNNGL v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = 0.0f;
    return v;
}

static float _izDot(const KfVectorNNGL& a, const KfVectorNNGL& b)
{
    return KfInnerProduct(&a, &b);
}

static KfVectorNNGL _izCross(const KfVectorNNGL& a, const KfVectorNNGL& b)
{
    // All four components start at 0, so w is defined even though the cross product only concerns
    // x, y and z.
    KfVectorNNGL r = _izVec(0.0f, 0.0f, 0.0f);
    KfOuterProduct(&r, &a, &b);
    return r;
}

// Unit vector; a zero vector stays zero.
static KfVectorNNGL _izUnit(const KfVectorNNGL& v)
{
    KfVectorNNGL r = _izVec(0.0f, 0.0f, 0.0f);
    KfNormalizeVector(&r, &v);
    return r;
}

static float _izLength(const KfVectorNNGL& v)
{
    return KfGetVectorScalar(&v);
}

static bool _izSamePoint(const KfVectorNNGL& a, const KfVectorNNGL& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Perpendicular-distance rule: distance from X to the line {P, D}, cut to 0
// when its square is 0.01 or less; the foot lies on the infinite line.
static float _izPerpendicular(const KfVectorNNGL& x, const KfVectorNNGL& p, const KfVectorNNGL& d,
                              KfVectorNNGL* foot)
{
    const KfVectorNNGL v = x - p;
    const KfVectorNNGL u = _izUnit(d);
    const float a = _izDot(v, u);
    // Pythagoras: the squared length of v less the squared part along u leaves the squared height.
    // For X (3,4,0), P at the origin and D (10,0,0), a is 3 and h2 is 25 - 9 = 16, giving a
    // distance of 4 and the foot (3,0,0). A zero D gives a = 0, so the foot is P and the distance
    // is that from X to P.
    const float h2 = _izDot(v, v) - a * a;
    if (foot)
        *foot = p + u * a;
    // The cut also keeps the square root away from a slightly negative h2, which rounding can
    // produce when X is on the line. The result is therefore either 0 or more than 0.1.
    return h2 > kTouch ? KfSqrt(h2) : 0.0f;
}

// Dominant-axis rule: the parameter of X on {P, D} taken on the axis where D
// is largest; ties go to x, then y.
static float _izDominantParam(const KfVectorNNGL& x, const KfVectorNNGL& p, const KfVectorNNGL& d)
{
    // Dividing by the largest component keeps rounding errors small and avoids a zero divisor as
    // long as D is not the zero vector. X should already lie on the line, since the other two axes
    // are ignored.
    const float ax = KfAbs(d.x), ay = KfAbs(d.y), az = KfAbs(d.z);
    if (ax >= ay && ax >= az)
        return (x.x - p.x) / d.x;
    if (ay >= ax && ay >= az)
        return (x.y - p.y) / d.y;
    return (x.z - p.z) / d.z;
}

// Clamped projection of X onto the segment {P, D}.
static KfVectorNNGL _izClampOnSegment(const KfVectorNNGL& x, const KfVectorNNGL& p, const KfVectorNNGL& d)
{
    KfVectorNNGL foot;
    _izPerpendicular(x, p, d, &foot);
    // The parameter is 0 at P and 1 at P + D because D keeps its full length. With P at the
    // origin, D (10,0,0) and a foot at (12,0,0) it is 1.2, so the far end is returned.
    const float t = _izDominantParam(foot, p, d);
    if (t < 0.0f)
        return p;
    if (t > 1.0f)
        return p + d;
    return foot;
}

float IzCollisionDistanceP2P(const KfVectorNNGL* a, const KfVectorNNGL* b)
{
    return _izLength(*a - *b);
}

// Saves the square root; the result has to be compared with squared limits, as _izClassifyTriangle
// does.
float IzCollisionDistanceSquared(const KfVectorNNGL* a, const KfVectorNNGL* b)
{
    const KfVectorNNGL d = *a - *b;
    return _izDot(d, d);
}

// The point is not projected first, so off the line only the dominant axis counts: for the point
// (3,4,0) and a line from the origin along (10,1,0) the result is 3 / 10 = 0.3, whatever y is.
float IzCollisionGetMediation(const KfVectorNNGL* point, const IzCollisionLine* line)
{
    return _izDominantParam(*point, line->pos, line->vec);
}

// The vector stays unnormalised on purpose of the parameters: 0 is the start and 1 the end in
// every segment routine that takes this structure.
void IzCollisionGetSegment(IzCollisionLine* segment, const KfVectorNNGL* start, const KfVectorNNGL* end)
{
    const KfVectorNNGL d = *end - *start;
    segment->pos.Set(start);
    segment->vec.Set(&d);
}

void IzCollisionGetPlaneNormal(KfVectorNNGL* normal, const KfVectorNNGL* triangle)
{
    IzCollisionGetPlaneNormal2(normal, &triangle[0], &triangle[1], &triangle[2]);
}

// The normal is not of unit length: it is twice the triangle's area long, and zero when the three
// points lie on one line. Swapping b and c reverses it.
void IzCollisionGetPlaneNormal2(KfVectorNNGL* normal, const KfVectorNNGL* a, const KfVectorNNGL* b,
                                const KfVectorNNGL* c)
{
    const KfVectorNNGL n = _izCross(*b - *a, *c - *a);
    normal->Set(&n);
}

float IzCollisionDistanceP2L(const KfVectorNNGL* point, const IzCollisionLine* line, KfVectorNNGL* foot)
{
    KfVectorNNGL f;
    const float d = _izPerpendicular(*point, line->pos, line->vec, &f);
    if (foot)
        foot->Set(&f);
    return d;
}

// The distance is measured to the clamped point itself, so unlike IzCollisionDistanceP2L it does
// not cut small distances to 0.
float IzCollisionDistanceP2SG(KfVectorNNGL* closest, const KfVectorNNGL* point, const IzCollisionLine* segment)
{
    const KfVectorNNGL c = _izClampOnSegment(*point, segment->pos, segment->vec);
    if (closest)
        closest->Set(&c);
    return _izLength(*point - c);
}

// A plane is two vectors, a point on it followed by a normal of any length. The distance is
// unsigned, so the side the point is on is lost here and has to be found again for the foot.
float IzCollisionDistanceP2PL(const KfVectorNNGL* point, const KfVectorNNGL* plane, KfVectorNNGL* foot)
{
    const KfVectorNNGL& q = plane[0];
    const KfVectorNNGL& n = plane[1];
    const KfVectorNNGL u = _izUnit(n);
    const float d = KfAbs(_izDot(u, *point - q));
    if (foot) {
        const KfVectorNNGL f1 = *point + u * d;
        // Both candidates, one step of d along the normal and one against it, are possible feet;
        // the one lying on the plane is kept. For the point (0,5,0) over y = 0 with an upward
        // normal, f1 is (0,10,0) and fails, so the foot is (0,0,0).
        const KfVectorNNGL f = KfAbs(_izDot(f1 - q, n)) < kEps ? f1 : *point - u * d;
        foot->Set(&f);
    }
    return d;
}

// Treats the line as infinite: any line that is not parallel to the plane has distance 0, and the
// crossing may lie outside the segment. In the parallel case cross is left untouched, which is why
// _CheckL2T and _izInsideHeight give it a start value before calling.
float IzCollisionDistanceL2PL(const IzCollisionLine* line, const KfVectorNNGL* plane, KfVectorNNGL* cross)
{
    const KfVectorNNGL& p = line->pos;
    const KfVectorNNGL& d = line->vec;
    const KfVectorNNGL& q = plane[0];
    const KfVectorNNGL u = _izUnit(plane[1]);
    const float k = _izDot(u, d);
    if (KfAbs(k) < kEps)
        return KfAbs(_izDot(u, p - q));
    if (cross) {
        // Solves u . (p + d * t) = u . q for t. From p (0,4,0) with d (0,-2,0) to the plane y = 0,
        // k is -2 and t is (0 - 4) / -2 = 2, so the crossing is the origin.
        const KfVectorNNGL x = p + d * ((_izDot(u, q) - _izDot(u, p)) / k);
        cross->Set(&x);
    }
    return 0.0f;
}

// For parallel lines there is no single closest pair, so only the distance is returned and
// closestA and closestB are not written. Callers that need the points must give them values first
// or rule out parallel lines.
float IzCollisionDistanceL2L(const IzCollisionLine* a, const IzCollisionLine* b, KfVectorNNGL* closestA,
                             KfVectorNNGL* closestB)
{
    const KfVectorNNGL ua = _izUnit(a->vec);
    const KfVectorNNGL ub = _izUnit(b->vec);
    const float c = _izDot(ua, ub);
    // With unit directions this is the squared sine of the angle between the lines; it is also the
    // determinant divided by below, so the early return prevents a division by nearly 0.
    const float s = KfAbs(1.0f - c * c);
    const KfVectorNNGL ab = a->pos - b->pos;
    if (s < kEps) {
        const float along = _izDot(ab, ub);
        const float h2 = _izDot(ab, ab) - along * along;
        return h2 > kTouch ? KfSqrt(h2) : 0.0f;
    }
    const float bb = _izDot(b->pos - a->pos, ua);
    const float e = _izDot(ab, ub);
    // Requires the joining vector to be perpendicular to both lines. ta and tb are lengths, not
    // fractions of vec. With A the x axis from the origin and B through (5,3,2) along y, c is 0,
    // bb is 5 and e is -3, so the closest points are (5,0,0) and (5,0,2), 2 apart.
    const float tb = (c * bb + e) / s;
    const float ta = (c * e + bb) / s;
    const KfVectorNNGL xa = a->pos + ua * ta;
    const KfVectorNNGL xb = b->pos + ub * tb;
    if (closestA)
        closestA->Set(&xa);
    if (closestB)
        closestB->Set(&xb);
    return _izLength(xa - xb);
}

// Closest pair when the point P on A is fixed at an end of A: Q is P's foot
// on B clamped to B, and P moves back onto A when Q lands on an end of B.
static void _izSegmentEndPair(const KfVectorNNGL& a0, const KfVectorNNGL& da, const KfVectorNNGL& b0,
                              const KfVectorNNGL& db, KfVectorNNGL* p, KfVectorNNGL* q)
{
    // *p is input as well as output: the caller must have set it to the chosen end of A. It stays
    // there when the foot falls within B, because A cannot come any closer.
    KfVectorNNGL foot;
    _izPerpendicular(*p, b0, db, &foot);
    const float u = _izDominantParam(foot, b0, db);
    if (u < 0.0f) {
        *q = b0;
        *p = _izClampOnSegment(*q, a0, da);
    } else if (u <= 1.0f) {
        *q = b0 + db * u;
    } else {
        *q = b0 + db;
        *p = _izClampOnSegment(*q, a0, da);
    }
}

// Finds the closest pair and returns its distance. Very short segments are handled as points
// first, then parallel ones, and only then is the general two-parameter solution used; the first
// two cases would make its divisor vanish. Either output may be null.
float IzCollisionDistanceSG2SG(KfVectorNNGL* closestA, KfVectorNNGL* closestB, const IzCollisionLine* a,
                               const IzCollisionLine* b)
{
    const KfVectorNNGL a0 = a->pos, da = a->vec;
    KfVectorNNGL b0 = b->pos, db = b->vec;
    // Reversing B leaves the same set of points but makes both segments run the same way. The
    // parallel branch needs this to tell which ends face each other.
    if (_izDot(da, db) < 0.0f) {
        b0 = b0 + db;
        db = -db;
    }
    const float aa = _izDot(da, da), bb = _izDot(db, db), ab = _izDot(da, db);
    const float e = _izDot(a0 - b0, db), f = _izDot(a0 - b0, da);
    KfVectorNNGL p, q;
    // aa and bb are squared lengths, so a segment shorter than 0.01 counts as its start point. If
    // both are that short, the two start points are the pair.
    if (aa < kEps) {
        p = a0;
        if (bb >= kEps) {
            const IzCollisionLine seg = {b0, db};
            IzCollisionDistanceP2SG(&q, &a0, &seg);
        } else {
            q = b0;
        }
    } else if (bb < kEps) {
        q = b0;
        const IzCollisionLine seg = {a0, da};
        IzCollisionDistanceP2SG(&p, &b0, &seg);
    } else {
        const float den = aa * bb - ab * ab;
        if (_CheckParallel(&da, &db) || KfAbs(den) < kEps) {
            // x is where B's start falls on A, w where A's start falls on B, each as a fraction of
            // the segment. If either is within 0 to 1 the segments overlap side by side and that
            // start with its foot is a closest pair.
            const float x = _izDot(b0 - a0, da) / aa;
            const float w = e / bb;
            if (x >= 0.0f && x <= 1.0f) {
                p = a0 + da * x;
                q = b0;
            } else if (w >= 0.0f && w <= 1.0f) {
                p = a0;
                // Neither overlap test passing means the segments are apart along their direction.
                // With A from 0 to 10 and B from 15 to 12 on the same axis, B is reversed to run
                // from 12 to 15, x is 1.2 and w is -4, so A's end at 10 pairs with B's start at
                // 12.
                q = b0 + db * w;
            } else if (x < 0.0f) {
                p = a0;
                q = b0 + db;
            } else {
                p = a0 + da;
                q = b0;
            }
        } else {
            // sa and sb minimise the distance between the two infinite lines, as fractions of da
            // and db. When one leaves 0 to 1 the other cannot simply be kept: the point on the
            // other segment is found again from the clamped end.
            const float sa = (e * ab - bb * f) / den;
            const float sb = (e * aa - f * ab) / den;
            if (sa < 0.0f) {
                p = a0;
                _izSegmentEndPair(a0, da, b0, db, &p, &q);
            } else if (sa <= 1.0f) {
                p = a0 + da * sa;
                if (sb < 0.0f) {
                    q = b0;
                    // Once Q is fixed at an end of B, the old sa no longer gives the nearest point
                    // on A, so P is projected afresh and clamped.
                    p = _izClampOnSegment(b0, a0, da);
                } else if (sb <= 1.0f) {
                    q = b0 + db * sb;
                } else {
                    q = b0 + db;
                    p = _izClampOnSegment(q, a0, da);
                }
            } else {
                p = a0 + da;
                _izSegmentEndPair(a0, da, b0, db, &p, &q);
            }
        }
    }
    if (closestA)
        closestA->Set(&p);
    if (closestB)
        closestB->Set(&q);
    return _izLength(p - q);
}

// Returns 0 for planes that meet. A line result of zero position and zero direction marks parallel
// planes, coinciding ones included. The normals may have any length.
float IzCollisionDistancePL2PL(const KfVectorNNGL* planeA, const KfVectorNNGL* planeB, IzCollisionLine* line)
{
    const KfVectorNNGL& na = planeA[1];
    const KfVectorNNGL& nb = planeB[1];
    if (_CheckParallel(&na, &nb)) {
        if (line) {
            line->pos.Set(0.0f, 0.0f, 0.0f);
            line->vec.Set(0.0f, 0.0f, 0.0f);
        }
        return KfAbs(_izDot(_izUnit(nb), planeA[0] - planeB[0]));
    }
    if (!line)
        return 0.0f;
    // The point of the intersection line nearest the origin.
    const KfVectorNNGL l = _izCross(na, nb);
    const float da = _izDot(na, planeA[0]), db = _izDot(nb, planeB[0]);
    const float aa = _izDot(na, na), bb = _izDot(nb, nb), ab = _izDot(na, nb);
    const float ll = _izDot(l, l);
    // The point is a mix of both normals that satisfies both plane equations. For x = 3 and y = 4
    // with unit normals, da is 3, db is 4, ab is 0 and ll is 1, giving (3,4,0). ll is not 0 here
    // only because parallel planes have already returned.
    const KfVectorNNGL x = (na * (da * bb - db * ab) + nb * (db * aa - da * ab)) / ll;
    line->pos.Set(&x);
    line->vec.Set(&l);
    return 0.0f;
}

int IzCollisionIsParallelL2L(const IzCollisionLine* a, const IzCollisionLine* b)
{
    return _CheckParallel(&a->vec, &b->vec);
}

int IzCollisionIsParallelPL2PL(const KfVectorNNGL* planeA, const KfVectorNNGL* planeB)
{
    return _CheckParallel(&planeA[1], &planeB[1]);
}

// A line is parallel to a plane when it is perpendicular to the normal. Neither vector is
// normalised, so the tolerance applies to the product of their lengths and the cosine.
int IzCollisionIsParallelL2PL(const IzCollisionLine* line, const KfVectorNNGL* plane)
{
    return KfAbs(_izDot(line->vec, plane[1])) < kEps ? 1 : 0;
}

// Compares the two vectors component by component and asks for one common ratio, so length does
// not matter and opposite directions count as parallel: (1,2,3) and (-1,-2,-3) give -1 three
// times. A zero vector is parallel to another zero vector but not to a non-zero one.
int _CheckParallel(const KfVectorNNGL* a, const KfVectorNNGL* b)
{
    const float av[3] = {a->x, a->y, a->z};
    const float bv[3] = {b->x, b->y, b->z};
    float r[3];
    int zeros = 0;
    for (int i = 0; i < 3; i++) {
        // After this loop each pair of components is either exactly 0 in both vectors or at least
        // 0.0001 in size in both. That is what makes the division further down possible.
        if (KfAbs(av[i]) < kEps && bv[i] != 0.0f)
            return 0;
        if (av[i] != 0.0f && KfAbs(bv[i]) < kEps)
            return 0;
    }
    for (int i = 0; i < 3; i++) {
        if (av[i] == 0.0f && bv[i] == 0.0f) {
            r[i] = 0.0f;
            zeros++;
        } else {
            r[i] = av[i] / bv[i];
        }
    }
    const bool xy = KfAbs(r[0] - r[1]) < kEps;
    const bool yz = KfAbs(r[1] - r[2]) < kEps;
    const bool zx = KfAbs(r[2] - r[0]) < kEps;
    if (xy && yz)
        return 1;
    // Two empty axes leave a single one in use, so the vectors share it whatever its ratio is. Two
    // zero vectors, with three empty axes, have already matched above.
    if (zeros >= 2)
        return 1;
    // The empty axis holds a placeholder ratio of 0, so one matching pair among the three is
    // enough. (2,0,4) and (1,0,2) give 2, 0 and 2, which match through zx.
    if (zeros == 1 && (xy || yz || zx))
        return 1;
    return 0;
}

// The push vector points from b's axis towards a's and is as long as the overlap: radii of 1 and 1
// with axes 1.5 apart give a push of 0.5. Capsules that just touch return 1 with a zero push, so
// contact must be read from the result.
int IzCollisionGetRefVectorCC(KfVectorNNGL* push, const IzCollisionCapsule* a, const IzCollisionCapsule* b)
{
    IzCollisionLine sa, sb;
    IzCollisionGetSegment(&sa, &a->start, &a->end);
    IzCollisionGetSegment(&sb, &b->start, &b->end);
    KfVectorNNGL pa, pb;
    const float d = IzCollisionDistanceSG2SG(&pa, &pb, &sa, &sb);
    const float pen = a->radius + b->radius - d;
    if (pen < 0.0f) {
        push->Set(0.0f, 0.0f, 0.0f);
        return 0;
    }
    const KfVectorNNGL v = _izUnit(pa - pb) * pen;
    push->Set(&v);
    return 1;
}

void IzCollisionGetSphereMinMax(KfVectorNNGL* max, KfVectorNNGL* min, const IzCollisionSphere* sphere)
{
    const KfVectorNNGL& c = sphere->center;
    const float r = sphere->radius;
    if (max)
        max->Set(c.x + r, c.y + r, c.z + r);
    if (min)
        min->Set(c.x - r, c.y - r, c.z - r);
}

static float _izMax(float a, float b) { return a > b ? a : b; }
static float _izMin(float a, float b) { return a < b ? a : b; }

// Extends the box around the two axis ends by the radius on every axis. Both outputs must be
// given, while IzCollisionGetSphereMinMax accepts null for either.
void IzCollisionGetCapsuleMinMax(KfVectorNNGL* max, KfVectorNNGL* min, const IzCollisionCapsule* capsule)
{
    const KfVectorNNGL& s = capsule->start;
    const KfVectorNNGL& e = capsule->end;
    const float r = capsule->radius;
    max->Set(_izMax(s.x, e.x) + r, _izMax(s.y, e.y) + r, _izMax(s.z, e.z) + r);
    min->Set(_izMin(s.x, e.x) - r, _izMin(s.y, e.y) - r, _izMin(s.z, e.z) - r);
}

// Needs at least one point, since the first one seeds both limits.
static void _izWiden(KfVectorNNGL* max, KfVectorNNGL* min, const KfVectorNNGL* points, int count)
{
    KfVectorNNGL hi = points[0], lo = points[0];
    for (int i = 1; i < count; i++) {
        const KfVectorNNGL& p = points[i];
        hi.Set(_izMax(hi.x, p.x), _izMax(hi.y, p.y), _izMax(hi.z, p.z));
        lo.Set(_izMin(lo.x, p.x), _izMin(lo.y, p.y), _izMin(lo.z, p.z));
    }
    if (max)
        max->Set(&hi);
    if (min)
        min->Set(&lo);
}

void IzCollisionGetBoxMinMax(KfVectorNNGL* max, KfVectorNNGL* min, const KfVectorNNGL* box)
{
    _izWiden(max, min, box, 8);
}

// An edge box is one corner followed by three edge vectors. The corners come out in a different
// order from the eight-corner boxes, whose tables go round one face with 0 to 3, so they suit the
// min/max scan but not those tables.
static void _izEdgeBoxCorners(KfVectorNNGL corners[8], const KfVectorNNGL* e)
{
    const KfVectorNNGL& o = e[0];
    const KfVectorNNGL& u = e[1];
    const KfVectorNNGL& v = e[2];
    const KfVectorNNGL& w = e[3];
    corners[0] = o;
    corners[1] = o + u;
    corners[2] = o + v;
    corners[3] = o + w;
    corners[4] = o + u + v;
    corners[5] = o + v + w;
    corners[6] = o + w + u;
    corners[7] = o + u + v + w;
}

void IzCollisionGetBox2MinMax(KfVectorNNGL* max, KfVectorNNGL* min, const KfVectorNNGL* edgeBox)
{
    KfVectorNNGL corners[8];
    _izEdgeBoxCorners(corners, edgeBox);
    _izWiden(max, min, corners, 8);
}

int IzCollisionCheckSS(const IzCollisionSphere* a, const IzCollisionSphere* b)
{
    return _izLength(a->center - b->center) <= a->radius + b->radius ? 1 : 0;
}

// Where a centre at c stands when pushed from the axis point q to a distance
// of sum; straight up when c lies on q.
static KfVectorNNGL _izTouchPosition(const KfVectorNNGL& c, const KfVectorNNGL& q, float sum)
{
    KfVectorNNGL dir = c - q;
    if (_izSamePoint(c, q)) {
        dir = _izVec(0.0f, 1.0f, 0.0f);
        dir.w = 1.0f;
    }
    // With b at the origin and radii 1 and 2, a centre at (1,0,0) moves out to (3,0,0): the
    // direction is kept and only the distance changes.
    return q + _izUnit(dir) * sum;
}

// touch receives a new centre for sphere a at which the two spheres only just touch, not the
// contact point on the surface. It is not written when they are apart.
int IzCollisionCheckSSTV(const IzCollisionSphere* a, const IzCollisionSphere* b, KfVectorNNGL* touch)
{
    const float sum = a->radius + b->radius;
    if (_izLength(a->center - b->center) > sum)
        return 0;
    if (touch) {
        const KfVectorNNGL t = _izTouchPosition(a->center, b->center, sum);
        touch->Set(&t);
    }
    return 1;
}

// Steps shared by the sphere-capsule tests: the parameter t of the centre's
// foot on the capsule axis; 0 when the sphere cannot reach the axis line.
static int _izSphereCapsuleParam(const IzCollisionSphere* sphere, const IzCollisionCapsule* capsule,
                                 float* t)
{
    const float sum = sphere->radius + capsule->radius;
    const KfVectorNNGL d = capsule->end - capsule->start;
    KfVectorNNGL foot;
    const float h = _izPerpendicular(sphere->center, capsule->start, d, &foot);
    // The axis line is never farther away than the axis segment, so failing here settles the
    // matter without looking at the ends. *t is then left unset.
    if (h > sum)
        return 0;
    *t = _izDominantParam(foot, capsule->start, d);
    return 1;
}

int IzCollisionCheckSC(const IzCollisionSphere* sphere, const IzCollisionCapsule* capsule)
{
    const float sum = sphere->radius + capsule->radius;
    float t;
    if (!_izSphereCapsuleParam(sphere, capsule, &t))
        return 0;
    // Beyond an end of the axis the nearest point is that end, so the distance to the line is too
    // small and the full distance to the end is tested instead. Between the ends the helper's line
    // test is already sufficient.
    if (t < 0.0f)
        return _izLength(sphere->center - capsule->start) <= sum ? 1 : 0;
    if (t > 1.0f)
        return _izLength(sphere->center - capsule->end) <= sum ? 1 : 0;
    return 1;
}

int IzCollisionCheckSCTV(const IzCollisionSphere* sphere, const IzCollisionCapsule* capsule, KfVectorNNGL* touch)
{
    const float sum = sphere->radius + capsule->radius;
    float t;
    if (!_izSphereCapsuleParam(sphere, capsule, &t))
        return 0;
    if (t < 0.0f) {
        if (_izLength(sphere->center - capsule->start) > sum)
            return 0;
        // Clamping makes the interpolation below yield the axis end, the same point the distance
        // was just measured from.
        t = 0.0f;
    } else if (t > 1.0f) {
        if (_izLength(sphere->center - capsule->end) > sum)
            return 0;
        t = 1.0f;
    }
    if (touch) {
        KfVectorNNGL q = _izVec(0.0f, 0.0f, 0.0f);
        KfInterpolateVector(&q, &capsule->start, &capsule->end, t);
        const KfVectorNNGL p = _izTouchPosition(sphere->center, q, sum);
        touch->Set(&p);
    }
    return 1;
}

int IzCollisionCheckCC(const IzCollisionCapsule* a, const IzCollisionCapsule* b)
{
    IzCollisionLine sa, sb;
    IzCollisionGetSegment(&sa, &a->start, &a->end);
    IzCollisionGetSegment(&sb, &b->start, &b->end);
    return IzCollisionDistanceSG2SG(nullptr, nullptr, &sa, &sb) <= a->radius + b->radius ? 1 : 0;
}

int IzCollisionCheckP2SG(const KfVectorNNGL* point, const IzCollisionLine* segment)
{
    // The start point needs its own test: the difference would be a zero vector, which
    // _CheckParallel does not accept as parallel to a segment with length.
    if (_izSamePoint(*point, segment->pos))
        return 1;
    const KfVectorNNGL a = *point - segment->pos;
    if (!_CheckParallel(&a, &segment->vec))
        return 0;
    // Being parallel only places the point on the infinite line; the parameter limits it to the
    // segment, both ends included.
    const float t = _izDominantParam(*point, segment->pos, segment->vec);
    return t >= 0.0f && t <= 1.0f ? 1 : 0;
}

enum _IzTriangleKind { _IZ_TRIANGLE_POINT, _IZ_TRIANGLE_FLAT, _IZ_TRIANGLE_PROPER };

// Triangle classification: a point triangle (two short edges below the
// limit), a flat one (a short edge, or all vertices within 0.1 of one line)
// with its longest edge as a segment, or a proper one with its unit normal.
static _IzTriangleKind _izClassifyTriangle(const KfVectorNNGL* t, float pointLimit, IzCollisionLine* longest,
                                           KfVectorNNGL* normal)
{
    const float e01 = IzCollisionDistanceSquared(&t[0], &t[1]);
    const float e12 = IzCollisionDistanceSquared(&t[1], &t[2]);
    const float e20 = IzCollisionDistanceSquared(&t[2], &t[0]);
    if (e01 < pointLimit && e12 < pointLimit)
        return _IZ_TRIANGLE_POINT;
    // These are squared edges, so an edge shorter than 0.1 makes the triangle flat. longest is
    // filled only for flat triangles and normal only for proper ones.
    bool flat = e01 < kTouch || e12 < kTouch || e20 < kTouch;
    if (!flat) {
        KfVectorNNGL p, d;
        if (e01 > kEps) {
            p = t[0];
            d = t[0] - t[1];
        } else if (e12 > kEps) {
            p = t[1];
            d = t[1] - t[2];
        } else {
            p = t[2];
            d = t[2] - t[0];
        }
        flat = true;
        for (int i = 0; i < 3 && flat; i++)
            flat = _izPerpendicular(t[i], p, d, nullptr) < kTouch;
    }
    if (flat) {
        if (e01 > e12 && e01 > e20)
            *longest = {t[0], t[1] - t[0]};
        else if (e12 > e01 && e12 > e20)
            *longest = {t[1], t[2] - t[1]};
        else
            *longest = {t[2], t[0] - t[2]};
        return _IZ_TRIANGLE_FLAT;
    }
    *normal = _izUnit(_izCross(t[1] - t[0], t[2] - t[0]));
    return _IZ_TRIANGLE_PROPER;
}

// Tests a point assumed to lie in the triangle's plane; its height above the plane is not checked.
// The work is done in two dimensions by dropping the axis where the normal is largest, which keeps
// the projected triangle from collapsing to a line.
int _CheckPT2D(const KfVectorNNGL* point, const KfVectorNNGL* triangle)
{
    const KfVectorNNGL n = _izCross(triangle[1] - triangle[0], triangle[2] - triangle[0]);
    const float ax = KfAbs(n.x), ay = KfAbs(n.y), az = KfAbs(n.z);
    int iu, iv;
    if (ax >= ay && ax >= az) {
        iu = 1;
        iv = 2;
    } else if (ay >= ax && ay >= az) {
        iu = 0;
        iv = 2;
    } else {
        iu = 0;
        iv = 1;
    }
    auto comp = [](const KfVectorNNGL& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); };
    float u[3], v[3];
    for (int i = 0; i < 3; i++) {
        u[i] = comp(triangle[i], iu);
        v[i] = comp(triangle[i], iv);
    }
    // The centroid is inside the triangle, so it shows which side of each edge is the inner one.
    // This makes the test independent of the winding order.
    const float gu = (u[0] + u[1] + u[2]) / 3.0f;
    const float gv = (v[0] + v[1] + v[2]) / 3.0f;
    const float xu = comp(*point, iu), xv = comp(*point, iv);
    for (int i = 0; i < 3; i++) {
        const int a = i, b = (i + 1) % 3;
        // The edge is written as v = k * u + m, which an edge with constant u does not allow; that
        // one is compared by u instead. For (0,0), (4,0), (0,4) the slanted edge has k = -1 and m
        // = 4: the point (3,3) gives 1 < 3 while the centroid is below the line, so it is
        // rejected. Points on an edge pass.
        if (u[b] != u[a]) {
            const float k = (v[b] - v[a]) / (u[b] - u[a]);
            const float m = v[a] - u[a] * k;
            if (k * gu + m < gv) {
                if (xv < k * xu + m)
                    return 0;
            } else if (k * xu + m < xv) {
                return 0;
            }
        } else if ((xu - u[a] < 0.0f && gu - u[a] > 0.0f) || (xu - u[a] > 0.0f && gu - u[a] < 0.0f)) {
            return 0;
        }
    }
    return 1;
}

int IzCollisionCheckPT(const KfVectorNNGL* point, const KfVectorNNGL* triangle)
{
    IzCollisionLine longest;
    KfVectorNNGL n;
    switch (_izClassifyTriangle(triangle, kEps, &longest, &n)) {
    case _IZ_TRIANGLE_POINT:
        return _izLength(*point - triangle[0]) < kTouch ? 1 : 0;
    case _IZ_TRIANGLE_FLAT:
        return IzCollisionCheckP2SG(point, &longest);
    default:
        if (KfAbs(_izDot(n, *point - triangle[0])) > 0.0f)
            return 0;
        return _CheckPT2D(point, triangle);
    }
}

// The parameters of the crossing are checked before the triangle is. For the triangle (0,0,0),
// (4,0,0), (0,4,0) and a segment from (1,1,2) along (0,0,-4), k is -4, the crossing is (1,1,0) at
// parameter 0.5, and the result is 1.
int IzCollisionCheckSG2T(const IzCollisionLine* segment, const KfVectorNNGL* triangle)
{
    IzCollisionLine longest;
    KfVectorNNGL n;
    switch (_izClassifyTriangle(triangle, kTouch, &longest, &n)) {
    case _IZ_TRIANGLE_POINT:
        return IzCollisionCheckP2SG(&triangle[0], segment);
    case _IZ_TRIANGLE_FLAT:
        return IzCollisionDistanceSG2SG(nullptr, nullptr, &longest, segment) < kTouch ? 1 : 0;
    default:
        break;
    }
    const KfVectorNNGL& p = segment->pos;
    const KfVectorNNGL& d = segment->vec;
    const float k = _izDot(n, d);
    if (KfAbs(k) < kEps) {
        if (KfAbs(_izDot(n, p - triangle[0])) > 0.0f)
            return 0;
        // A segment lying in the triangle's plane meets it when an end is
        // inside or it touches one of the edges.
        const KfVectorNNGL end = p + d;
        if (_CheckPT2D(&p, triangle) || _CheckPT2D(&end, triangle))
            return 1;
        // Both ends can be outside while the segment still cuts right through the triangle, so the
        // edges have to be tried as well.
        for (int i = 0; i < 3; i++) {
            const IzCollisionLine edge = {triangle[i], triangle[(i + 1) % 3] - triangle[i]};
            if (IzCollisionDistanceSG2SG(nullptr, nullptr, &edge, segment) < kTouch)
                return 1;
        }
        return 0;
    }
    const KfVectorNNGL x = p + d * ((_izDot(n, triangle[0]) - _izDot(n, p)) / k);
    const float u = _izDominantParam(x, p, d);
    if (u >= 0.0f && u <= 1.0f)
        return _CheckPT2D(&x, triangle);
    return 0;
}

// Parameter of X along {P, D} on the first axis (x, y, z) where D is not
// exactly 0; 0 when D is zero.
static float _izFirstAxisParam(const KfVectorNNGL& x, const KfVectorNNGL& p, const KfVectorNNGL& d)
{
    if (d.x != 0.0f)
        return (x.x - p.x) / d.x;
    if (d.y != 0.0f)
        return (x.y - p.y) / d.y;
    if (d.z != 0.0f)
        return (x.z - p.z) / d.z;
    return 0.0f;
}

// Clears components below 0.0001 so that _izFirstAxisParam, which takes the first component that
// is not exactly 0, does not divide by a rounding remainder.
static KfVectorNNGL _izTrim(const KfVectorNNGL& v)
{
    return _izVec(KfAbs(v.x) < kEps ? 0.0f : v.x, KfAbs(v.y) < kEps ? 0.0f : v.y,
                  KfAbs(v.z) < kEps ? 0.0f : v.z);
}

// Distance from P to the triangle's plane when P's foot along the normal lies
// inside the triangle; -1 otherwise.
static float _izInsideHeight(const KfVectorNNGL& p, const KfVectorNNGL* triangle, const KfVectorNNGL* plane,
                             const KfVectorNNGL& unitNormal)
{
    // The drop runs along the unnormalised normal. foot starts as P because
    // IzCollisionDistanceL2PL does not write it when it finds the line parallel to the plane.
    const IzCollisionLine drop = {p, plane[1]};
    KfVectorNNGL foot = p;
    IzCollisionDistanceL2PL(&drop, plane, &foot);
    if (!_CheckPT2D(&foot, triangle))
        return -1.0f;
    return KfAbs(_izDot(unitNormal, p - triangle[0]));
}

// Tests the segment from p0 to p1, returning 1 with distance 0 when it passes through the
// triangle. Otherwise it returns 0 and, if distance is given, the smallest of the distances it
// measures; a null distance skips that work.
int _CheckL2T(const KfVectorNNGL* p0, const KfVectorNNGL* p1, const KfVectorNNGL* triangle, float* distance)
{
    const IzCollisionLine line = {*p0, *p1 - *p0};
    KfVectorNNGL plane[2] = {triangle[0], _izCross(triangle[1] - triangle[0], triangle[2] - triangle[0])};
    const KfVectorNNGL unitNormal = _izUnit(plane[1]);
    IzCollisionLine edges[3];
    for (int j = 0; j < 3; j++)
        edges[j] = {triangle[j], _izTrim(triangle[(j + 1) % 3] - triangle[j])};

    // Keeps the start point as the crossing when the segment lies in the plane, where no crossing
    // is written. The parameter then becomes 0 and both ends are examined.
    KfVectorNNGL x = *p0;
    const float dp = IzCollisionDistanceL2PL(&line, plane, &x);
    // A distance here means the segment runs parallel to the plane and off it. Its height is then
    // the same along its whole length, so the first end whose foot is inside the triangle already
    // gives the smallest distance.
    if (dp >= kEps) {
        if (!distance)
            return 0;
        for (const KfVectorNNGL* p : {p0, p1}) {
            const float h = _izInsideHeight(*p, triangle, plane, unitNormal);
            if (h >= 0.0f) {
                *distance = h;
                return 0;
            }
        }
        float d = 0.0f;
        for (int j = 0; j < 3; j++) {
            const IzCollisionLine edge = {triangle[j], triangle[(j + 1) % 3] - triangle[j]};
            const float dj = IzCollisionDistanceSG2SG(nullptr, nullptr, &line, &edge);
            if (j == 0 || dj < d)
                d = dj;
        }
        *distance = d;
        return 0;
    }

    // Parameters below 0.0001, negative ones included, become 0 and are handled as no crossing. A
    // start point on the triangle is still found, because its inside height of 0 becomes the
    // distance.
    float u = _izFirstAxisParam(x, line.pos, line.vec);
    if (u < kEps)
        u = 0.0f;
    KfVectorNNGL tests[2];
    int count;
    if (u > 0.0f && u <= 1.0f) {
        if (_CheckPT2D(&x, triangle)) {
            if (distance)
                *distance = 0.0f;
            return 1;
        }
        tests[0] = x;
        count = 1;
    } else {
        tests[0] = *p0;
        tests[1] = *p1;
        count = 2;
    }
    if (!distance)
        return 0;

    const float a0 = _izInsideHeight(*p0, triangle, plane, unitNormal);
    const float a1 = _izInsideHeight(*p1, triangle, plane, unitNormal);
    float d = 0.0f;
    for (int n = 0; n < count; n++) {
        const KfVectorNNGL& y = tests[n];
        float e[3];
        for (int j = 0; j < 3; j++) {
            KfVectorNNGL foot;
            const float h = IzCollisionDistanceP2L(&y, &edges[j], &foot);
            const float s = _izFirstAxisParam(foot, edges[j].pos, edges[j].vec);
            // A foot outside the edge is marked -1, which the selection below skips; the corner
            // distances in k cover those positions.
            e[j] = s >= 0.0f && s <= 1.0f ? h : -1.0f;
        }
        const float k[3] = {_izLength(y - triangle[0]), _izLength(y - triangle[1]), _izLength(y - triangle[2])};
        // A corner distance is always valid, unlike the heights and edge distances, so it can seed
        // the minimum. The second pass keeps the value from the first.
        if (n == 0)
            d = k[2];
        for (float c : {k[2], k[1], k[0], a1, a0, e[2], e[1], e[0]})
            if (c >= 0.0f && c < d)
                d = c;
    }
    *distance = d;
    return 0;
}

// Box triangles shared by the box-capsule test.
static const int kBoxTriangles[12][3] = {
    {0, 1, 2}, {0, 2, 3}, {0, 1, 4}, {1, 4, 5}, {0, 3, 4}, {3, 4, 7},
    {1, 2, 5}, {2, 5, 6}, {2, 3, 6}, {3, 6, 7}, {4, 5, 6}, {4, 6, 7},
};

// Faces of the box-sphere test, each as two triangles; the first triangle's
// normal points out of the box.
static const int kBoxFaces[6][2][3] = {
    {{0, 1, 2}, {0, 3, 2}}, {{4, 6, 5}, {4, 6, 7}}, {{0, 4, 1}, {1, 5, 4}},
    {{2, 6, 3}, {3, 7, 6}}, {{0, 3, 4}, {3, 4, 7}}, {{1, 5, 2}, {2, 6, 5}},
};

int IzCollisionCheckBS(const KfVectorNNGL* box, const IzCollisionSphere* sphere)
{
    const KfVectorNNGL& c = sphere->center;
    const float r = sphere->radius;
    for (int i = 0; i < 8; i++)
        if (_izLength(box[i] - c) <= r)
            return 1;
    float recorded[3];
    int count = 0;
    int behind = 0;
    for (const auto& face : kBoxFaces) {
        const KfVectorNNGL& q0 = box[face[0][0]];
        const KfVectorNNGL n = _izUnit(_izCross(box[face[0][1]] - q0, box[face[0][2]] - q0));
        // Counts the faces the centre is behind, judged by the normal of each face's first
        // triangle. Only when all six agree is the centre taken as inside.
        if (_izDot(c - q0, n) < 0.0f) {
            if (++behind == 6)
                return 1;
            continue;
        }
        const float dist = KfAbs(_izDot(n, c - q0));
        const KfVectorNNGL f1 = c + n * dist;
        const KfVectorNNGL foot = KfAbs(_izDot(f1 - q0, n)) < kEps ? f1 : c - n * dist;
        // A convex box shows at most three faces to an outside centre; the
        // distances of any further facing face are ignored.
        if (count < 3)
            recorded[count++] = dist;
        // Being farther than the radius in front of a single face plane already separates the
        // sphere from the box.
        if (dist > r)
            return 0;
        for (const auto& tri : face) {
            const KfVectorNNGL t[3] = {box[tri[0]], box[tri[1]], box[tri[2]]};
            if (_CheckPT2D(&foot, t))
                return 1;
        }
    }
    // Reached when no facing face contains the centre's foot, so an edge or corner is nearest.
    // With faces at right angles the squared face distances add up: 3 and 4 in front of two faces
    // give 25, which a radius of 5 just reaches.
    float sum = 0.0f;
    for (int i = 0; i < count; i++)
        sum += recorded[i] * recorded[i];
    return sum <= r * r ? 1 : 0;
}

// Checks the capsule's axis against the twelve surface triangles, then whether it is wholly
// inside. The second step needs only one end, because an axis that crosses no triangle cannot be
// partly inside.
int IzCollisionCheckBC(const KfVectorNNGL* box, const IzCollisionCapsule* capsule)
{
    const KfVectorNNGL& p0 = capsule->start;
    const KfVectorNNGL& p1 = capsule->end;
    const float r = capsule->radius;
    if (_izLength(p1 - p0) < kEps) {
        const IzCollisionSphere sphere = {p0, r};
        return IzCollisionCheckBS(box, &sphere);
    }
    for (const auto& tri : kBoxTriangles) {
        const KfVectorNNGL t[3] = {box[tri[0]], box[tri[1]], box[tri[2]]};
        float d = 0.0f;
        const int crossed = _CheckL2T(&p0, &p1, t, &d);
        if (crossed || d <= r)
            return 1;
    }
    // P0 inside: on the inner side of the three faces through c0 and of the
    // three through c6.
    static const int kInside[6][2] = {{0, 4}, {2, 3}, {4, 1}, {6, 7}, {8, 5}, {10, 2}};
    for (int i = 0; i < 6; i++) {
        const int* tri = kBoxTriangles[kInside[i][0]];
        const KfVectorNNGL& origin = box[i < 3 ? 0 : 6];
        const KfVectorNNGL& q0 = box[tri[0]];
        KfVectorNNGL n = _izCross(box[tri[1]] - q0, box[tri[2]] - q0);
        // Each kInside row names a triangle and a corner off its face. Turning the normal towards
        // that corner makes the test independent of the order in which the box is wound.
        if (_izDot(n, box[kInside[i][1]] - origin) < 0.0f)
            n = -n;
        if (_izDot(n, p0 - origin) < 0.0f)
            return 0;
    }
    return 1;
}

// A point is inside box x when it is on the inner side of the six faces.
static bool _izInsideBox(const KfVectorNNGL& p, const KfVectorNNGL* x)
{
    static const int kFaces[6][3] = {{0, 2, 1}, {4, 5, 6}, {0, 1, 4}, {2, 3, 6}, {0, 4, 3}, {1, 2, 5}};
    for (const auto& f : kFaces) {
        const KfVectorNNGL& q0 = x[f[0]];
        const KfVectorNNGL n = _izUnit(_izCross(x[f[1]] - q0, x[f[2]] - q0));
        // A point exactly on a face gives 0 and is not rejected.
        if (_izDot(p - q0, n) > 0.0f)
            return false;
    }
    return true;
}

// Tries b's eight corners and then the midpoints of its twelve edges against box a, stopping at
// the first point accepted.
static bool _izBoxPointsInside(const KfVectorNNGL* a, const KfVectorNNGL* b)
{
    static const int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                      {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (int i = 0; i < 8; i++)
        if (_izInsideBox(b[i], a))
            return true;
    for (const auto& e : kEdges)
        if (_izInsideBox((b[e[0]] + b[e[1]]) * 0.5f, a))
            return true;
    return false;
}

// Both directions are tried because a box that encloses the other has none of its own corners or
// edge midpoints inside it.
int IzCollisionCheckBB(const KfVectorNNGL* boxA, const KfVectorNNGL* boxB)
{
    return _izBoxPointsInside(boxA, boxB) || _izBoxPointsInside(boxB, boxA) ? 1 : 0;
}

int IzCollisionCheckB2S(const KfVectorNNGL* edgeBox, const IzCollisionSphere* sphere)
{
    const KfVectorNNGL& o = edgeBox[0];
    float excess = 0.0f;
    // From the box centre to the sphere centre; half the sum of the three edges leads from the
    // corner to the middle.
    const KfVectorNNGL d = (sphere->center - o) - (edgeBox[1] + edgeBox[2] + edgeBox[3]) * 0.5f;
    for (int i = 1; i <= 3; i++) {
        const float h = _izLength(edgeBox[i]) * 0.5f;
        // Only the part beyond the half extent counts, so an axis on which the centre is within
        // the box adds nothing. With half extents of 1 and a centre 4 and 5 along two axes, the
        // excess is 9 + 16 and the distance 5. The edges must be at right angles for the squares
        // to add up.
        const float du = _izDot(_izUnit(edgeBox[i]), d);
        if (du < -h)
            excess += (du + h) * (du + h);
        else if (du > h)
            excess += (du - h) * (du - h);
    }
    return KfSqrt(excess) <= sphere->radius ? 1 : 0;
}

// Looks for an axis on which the projections of box and capsule do not overlap: first the three
// box directions, then the one from the box centre to the capsule's line. A result of 1 means none
// of these four separates them.
int IzCollisionCheckB2C(const KfVectorNNGL* edgeBox, const IzCollisionCapsule* capsule)
{
    const float r = capsule->radius;
    const KfVectorNNGL half[3] = {edgeBox[1] * 0.5f, edgeBox[2] * 0.5f, edgeBox[3] * 0.5f};
    const KfVectorNNGL cb = edgeBox[0] + half[0] + half[1] + half[2];
    const KfVectorNNGL cc = (capsule->start + capsule->end) * 0.5f;
    const KfVectorNNGL h = (capsule->end - capsule->start) * 0.5f;
    const KfVectorNNGL d = cc - cb;
    for (int i = 0; i < 3; i++) {
        const KfVectorNNGL axis = _izUnit(edgeBox[i + 1]);
        // Half extent, radius and the capsule's projected half length against the projected centre
        // distance. With 1, 0.5, 0 and a centre distance of 2, 1.5 < 2 separates them.
        if (_izLength(half[i]) + r + KfAbs(_izDot(axis, h)) < KfAbs(_izDot(axis, d)))
            return 0;
    }
    KfVectorNNGL foot;
    _izPerpendicular(cb, capsule->start, h, &foot);
    const KfVectorNNGL n = _izUnit(foot - cb);
    // The capsule's half length is absent because n is perpendicular to its axis. If the line
    // passes through the box centre, n is zero and the comparison cannot separate them.
    const float reach = KfAbs(_izDot(half[2], n)) + KfAbs(_izDot(half[1], n)) + KfAbs(_izDot(half[0], n)) + r;
    return reach < KfAbs(_izDot(n, d)) ? 0 : 1;
}

// Separating axis test for two edge boxes: the three directions of each and the nine cross
// products of their edges. One axis with a gap proves them apart; boxes that only touch count as a
// hit.
int IzCollisionCheckB2B2(const KfVectorNNGL* edgeBoxA, const KfVectorNNGL* edgeBoxB)
{
    float ha[3], hb[3];
    KfVectorNNGL axA[3], axB[3];
    for (int i = 0; i < 3; i++) {
        ha[i] = _izLength(edgeBoxA[i + 1]) * 0.5f;
        hb[i] = _izLength(edgeBoxB[i + 1]) * 0.5f;
        axA[i] = _izUnit(edgeBoxA[i + 1]);
        axB[i] = _izUnit(edgeBoxB[i + 1]);
    }
    const KfVectorNNGL ca = edgeBoxA[0] + (edgeBoxA[1] + edgeBoxA[2] + edgeBoxA[3]) * 0.5f;
    const KfVectorNNGL cb = edgeBoxB[0] + (edgeBoxB[1] + edgeBoxB[2] + edgeBoxB[3]) * 0.5f;
    const KfVectorNNGL t = cb - ca;
    const float minA = _izMin(ha[0], _izMin(ha[1], ha[2]));
    const float minB = _izMin(hb[0], _izMin(hb[1], hb[2]));
    // Each box contains a sphere as large as its smallest half extent, so centres this close mean
    // overlap without testing axes. Half extents (1,2,3) and (2,2,2) allow a distance of 3.
    if (_izLength(t) <= minA + minB)
        return 1;
    // Half the length of a box's shadow on the direction l: each half extent weighted by how far
    // its axis leans along l.
    auto radius = [](const float* h, const KfVectorNNGL* ax, const KfVectorNNGL& l) {
        return h[0] * KfAbs(_izDot(ax[0], l)) + h[1] * KfAbs(_izDot(ax[1], l)) + h[2] * KfAbs(_izDot(ax[2], l));
    };
    for (int i = 0; i < 3; i++) {
        if (KfAbs(_izDot(t, axA[i])) > ha[i] + radius(hb, axB, axA[i]))
            return 0;
    }
    for (int i = 0; i < 3; i++) {
        if (KfAbs(_izDot(t, axB[i])) > radius(ha, axA, axB[i]) + hb[i])
            return 0;
    }
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            // Parallel edges give a zero vector, for which both sides are 0 and nothing is
            // rejected; the face directions tested above cover that case.
            const KfVectorNNGL l = _izUnit(_izCross(axA[i], axB[j]));
            if (KfAbs(_izDot(t, l)) > radius(ha, axA, l) + radius(hb, axB, l))
                return 0;
        }
    }
    return 1;
}
