// Background collision meshes: triangles in groups with bounding spheres and
// two-unit cell boxes, built from the mesh data of a data-bank entry or from
// one quad, and the triangle tests that the background queries run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"
#include "system/iz_collision.h"

class CColliHitMsg;

// Material code of a background triangle (stored per group in the mesh data).
enum eMATBG : int32_t {};

// A point of three floats, as stage objects hand their quad corners.
struct IzVectorXYZ {
    float x, y, z;
};
static_assert(sizeof(IzVectorXYZ) == 12);

// One triangle: corners in mesh space, unit normal (zero for collinear
// corners), cell box and material.
struct CTriData {
    KfVectorNNGL corner0, corner1, corner2;
    KfVectorNNGL normal;
    int32_t minX, minY, minZ;
    int32_t maxX, maxY, maxZ;
    eMATBG material;
};
static_assert(sizeof(CTriData) == 92);
static_assert(offsetof(CTriData, normal) == 48 && offsetof(CTriData, minX) == 64 &&
              offsetof(CTriData, maxX) == 76 && offsetof(CTriData, material) == 88);

// One group of triangles with its bounding sphere.
struct CMeshDevide {
    KfVectorNNGL centre;
    float radius;
    std::vector<CTriData> triangles;
    int32_t alwaysTest;
};

// Two-unit cell of a coordinate: v / 2 truncated towards zero, held to the
// int32 range (NaN gives cell 0).
int32_t BgColliCell(float v);

// A mesh: its groups, bounding sphere, hit receiver and, for a moving mesh,
// its own placement.
class CBgColliSub {
public:
    // An empty mesh, to be filled by BuildFromBlock.
    CBgColliSub();
    // One-quad mesh of corners c0-c3 (always four; count is not read).
    CBgColliSub(const KfVectorNNGL* corners, int count, eMATBG material, const CColliHitMsg* receiver);
    ~CBgColliSub();

    CBgColliSub(const CBgColliSub&) = delete;
    CBgColliSub& operator=(const CBgColliSub&) = delete;

    // Builds the mesh from a data block of `size` bytes whose body starts at
    // the offset held in the 32-bit word at byte 8. Sets `plain` from the
    // body's optional -1 word. Reads nothing outside the block: a block too
    // short for its counts is refused with a message, and 0 is returned with
    // no groups built.
    int BuildFromBlock(KfMatrixNNGL* m, const void* block, uint32_t size);
    // Builds the groups from a body without its -1 word, reading only the
    // words before `end`; 0 (nothing built) when a count runs past it.
    int rrrDrawObjectInitialPose(KfMatrixNNGL* m, const int* body, const int* end);
    // Reads the slot at p (not past `end`) and adds its triangles to the
    // group; the position after the slot, or null when the slot runs past end.
    const int* rrrPutCommonVertex(const int* p, const int* end, int* stripCounter, int slot, int* vertexCounter,
                                  int firstVertex, KfMatrixNNGL* m, CMeshDevide* group);
    // Adds (c0, c1, c2) and (c2, c1, c3) to the group, corners as given.
    void AddMeshVtx(const KfVectorNNGL* corners, int count, eMATBG material, CMeshDevide* group);

    std::vector<CMeshDevide*> groups;
    KfVectorNNGL centre;
    float radius;
    CColliHitMsg* receiver;
    KfMatrixNNGL matrix;
    int32_t moving;
    int32_t plain;

private:
    void _clear();

    // Material of the group being built, given to each triangle it gets.
    eMATBG m_groupMaterial;
};

// Fills a triangle: corners, normalise((p1 - p0) x (p2 - p0)), cell box and
// material.
void BgColliMakeTri(CTriData* tri, const KfVectorNNGL* p0, const KfVectorNNGL* p1, const KfVectorNNGL* p2,
                    eMATBG material);

class CBgCollisionUtil {
public:
    // Crossing of the line {s, d} with the plane through q with normal n: 0
    // when |d.n| < 0.0001 (nothing written); else point s + d t and t.
    static int CalcCrossPoint(const IzCollisionLine* line, const KfVectorNNGL* q, const KfVectorNNGL* n,
                              KfVectorNNGL* outPoint, float* outT);
    // (b - a) x (c - a), not normalised.
    static void GetNormalVector(KfVectorNNGL* out, const KfVectorNNGL* a, const KfVectorNNGL* b,
                                const KfVectorNNGL* c);
    // 1 when p lies inside the triangle tri[0..2] seen along n, edges included.
    static int IsTriangleInside(const KfVectorNNGL* tri, const KfVectorNNGL* p, const KfVectorNNGL* n);
    // Sphere moving from `from` to its centre against the triangle's face;
    // writes sPosInter and sColNorm, and sPosInterSphere under the camera rule.
    static int CheckTriSphere(const IzCollisionSphere* sphere, const KfVectorNNGL* from, const CTriData* tri,
                              float* outT, unsigned bothSides, unsigned frontOnly, unsigned cameraRule);
};

// |(p - q).n|.
float GetDistancePoint2Plane(const KfVectorNNGL* p, const KfVectorNNGL* q, const KfVectorNNGL* n);

// Results of the last background query that reported a contact.
extern KfVectorNNGL sPosInter;
extern KfVectorNNGL sPosInterSphere;
extern KfVectorNNGL sColNorm;
extern float sLineIntersection;
extern eMATBG sMaterialBG;
extern CColliHitMsg* spColliHitMsg;
