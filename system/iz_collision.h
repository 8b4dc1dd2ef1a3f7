// Collision geometry: distances, closest points, bounding boxes and overlap
// tests of points, lines, segments, planes, triangles, spheres, capsules and
// boxes. Pure functions in single precision on the render-state vector type.
#pragma once

#include "graphics/kf_varn/kf_vector.h"

// Line: all P + t D. Segment: P + t D for 0 <= t <= 1.
struct IzCollisionLine {
    KfVectorNNGL pos;
    KfVectorNNGL vec;
};

struct IzCollisionSphere {
    KfVectorNNGL center;
    float radius;
};

// The end point is a position, not a direction.
struct IzCollisionCapsule {
    KfVectorNNGL start;
    KfVectorNNGL end;
    float radius;
};

static_assert(sizeof(IzCollisionLine) == 32);
static_assert(sizeof(IzCollisionSphere) == 20);
static_assert(sizeof(IzCollisionCapsule) == 36);

// Zero of squared lengths, dot products, determinants and single components.
inline constexpr float IZ_COLLISION_EPSILON = 0.0001f;
// Zero of squared perpendicular distances and squared edge lengths; the
// touching distance of the overlap tests.
inline constexpr float IZ_COLLISION_TOUCH = 0.01f;

// Shapes passed as arrays of vectors: a plane is {point Q, normal N}; a
// triangle {t0, t1, t2}; a box eight corners (c0-c3 around one face, c4-c7
// around the opposite one, c(i+4) joined to c(i)); an edge box {corner O,
// edges U, V, W}. Optional outputs may be null.

float IzCollisionDistanceP2P(const KfVectorNNGL* a, const KfVectorNNGL* b);
float IzCollisionDistanceSquared(const KfVectorNNGL* a, const KfVectorNNGL* b);
// Parameter of a point on a line, measured on the dominant axis of D.
float IzCollisionGetMediation(const KfVectorNNGL* point, const IzCollisionLine* line);
void IzCollisionGetSegment(IzCollisionLine* segment, const KfVectorNNGL* start, const KfVectorNNGL* end);
void IzCollisionGetPlaneNormal(KfVectorNNGL* normal, const KfVectorNNGL* triangle);
void IzCollisionGetPlaneNormal2(KfVectorNNGL* normal, const KfVectorNNGL* a, const KfVectorNNGL* b,
                                const KfVectorNNGL* c);
// Perpendicular distance, cut to 0 within 0.1 of the line; foot on the line.
float IzCollisionDistanceP2L(const KfVectorNNGL* point, const IzCollisionLine* line, KfVectorNNGL* foot);
float IzCollisionDistanceP2SG(KfVectorNNGL* closest, const KfVectorNNGL* point, const IzCollisionLine* segment);
float IzCollisionDistanceP2PL(const KfVectorNNGL* point, const KfVectorNNGL* plane, KfVectorNNGL* foot);
// Closest points are not written for parallel lines.
float IzCollisionDistanceL2L(const IzCollisionLine* a, const IzCollisionLine* b, KfVectorNNGL* closestA,
                             KfVectorNNGL* closestB);
float IzCollisionDistanceSG2SG(KfVectorNNGL* closestA, KfVectorNNGL* closestB, const IzCollisionLine* a,
                               const IzCollisionLine* b);
// 0 when the line crosses the plane (crossing point written), else its
// distance from the plane.
float IzCollisionDistanceL2PL(const IzCollisionLine* line, const KfVectorNNGL* plane, KfVectorNNGL* cross);
// Distance of parallel planes, else 0 with the intersection line written.
float IzCollisionDistancePL2PL(const KfVectorNNGL* planeA, const KfVectorNNGL* planeB, IzCollisionLine* line);
int IzCollisionIsParallelL2L(const IzCollisionLine* a, const IzCollisionLine* b);
int IzCollisionIsParallelPL2PL(const KfVectorNNGL* planeA, const KfVectorNNGL* planeB);
int IzCollisionIsParallelL2PL(const IzCollisionLine* line, const KfVectorNNGL* plane);
// Component-ratio parallel test; opposite vectors count as parallel.
int _CheckParallel(const KfVectorNNGL* a, const KfVectorNNGL* b);
// Push that separates capsule A from B; 1 when they overlap or touch.
int IzCollisionGetRefVectorCC(KfVectorNNGL* push, const IzCollisionCapsule* a, const IzCollisionCapsule* b);
void IzCollisionGetSphereMinMax(KfVectorNNGL* max, KfVectorNNGL* min, const IzCollisionSphere* sphere);
void IzCollisionGetCapsuleMinMax(KfVectorNNGL* max, KfVectorNNGL* min, const IzCollisionCapsule* capsule);
void IzCollisionGetBoxMinMax(KfVectorNNGL* max, KfVectorNNGL* min, const KfVectorNNGL* box);
void IzCollisionGetBox2MinMax(KfVectorNNGL* max, KfVectorNNGL* min, const KfVectorNNGL* edgeBox);

// Overlap tests: 1 when the shapes meet (touching included where the
// comparison allows equality), else 0.
int IzCollisionCheckSS(const IzCollisionSphere* a, const IzCollisionSphere* b);
// On success writes where A's centre would stand just touching B.
int IzCollisionCheckSSTV(const IzCollisionSphere* a, const IzCollisionSphere* b, KfVectorNNGL* touch);
int IzCollisionCheckSC(const IzCollisionSphere* sphere, const IzCollisionCapsule* capsule);
int IzCollisionCheckSCTV(const IzCollisionSphere* sphere, const IzCollisionCapsule* capsule, KfVectorNNGL* touch);
int IzCollisionCheckCC(const IzCollisionCapsule* a, const IzCollisionCapsule* b);
int IzCollisionCheckP2SG(const KfVectorNNGL* point, const IzCollisionLine* segment);
int IzCollisionCheckPT(const KfVectorNNGL* point, const KfVectorNNGL* triangle);
int IzCollisionCheckSG2T(const IzCollisionLine* segment, const KfVectorNNGL* triangle);
// Point inside the triangle after both are projected onto a coordinate plane.
int _CheckPT2D(const KfVectorNNGL* point, const KfVectorNNGL* triangle);
// 1 when the segment P0-P1 crosses the triangle; *distance (optional) gets an
// estimate of their distance.
int _CheckL2T(const KfVectorNNGL* p0, const KfVectorNNGL* p1, const KfVectorNNGL* triangle, float* distance);
int IzCollisionCheckBS(const KfVectorNNGL* box, const IzCollisionSphere* sphere);
int IzCollisionCheckBC(const KfVectorNNGL* box, const IzCollisionCapsule* capsule);
int IzCollisionCheckBB(const KfVectorNNGL* boxA, const KfVectorNNGL* boxB);
int IzCollisionCheckB2S(const KfVectorNNGL* edgeBox, const IzCollisionSphere* sphere);
int IzCollisionCheckB2C(const KfVectorNNGL* edgeBox, const IzCollisionCapsule* capsule);
int IzCollisionCheckB2B2(const KfVectorNNGL* edgeBoxA, const KfVectorNNGL* edgeBoxB);
