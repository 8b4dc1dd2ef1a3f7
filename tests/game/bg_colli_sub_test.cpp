/*
 * Builds collision meshes from bytes written by bgmesh and compares the groups and triangles that
 * come out with the vertices that went in. The mesh tests describe a mesh with bgmesh structs,
 * turn it into bytes with block() and hand them to build(), which puts them up against an
 * inaccessible page before calling BuildFromBlock. The refusal tests start from such bytes, cut
 * them short or overwrite a count or the body offset, and expect 0. The quad constructor,
 * BgColliMakeTri and the CBgCollisionUtil functions are called directly, with no data block.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/players/bg_colli_sub.h"
#include "tests/game/bg_mesh_writer.h"
#include "tests/system/iz_print_capture.h"

namespace {

using bgmesh::Vtx;

// Bytes that end right before an inaccessible page, so a read past the end
// of the block faults instead of passing unseen.
class GuardedBlock {
public:
    // Rounds the size up to whole pages and adds one more, so even an empty block has a writable
    // page before the guard. With 4096-byte pages, 100 bytes give a room of 8192 and data_ at
    // offset 8092. Because the end is what gets aligned, the start is word-aligned only when the
    // size is a multiple of 4.
    explicit GuardedBlock(const std::vector<uint8_t>& bytes) {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t room = (bytes.size() + page - 1) / page * page + page;
        map_ = mmap(nullptr, room + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // mmap reports failure as MAP_FAILED, not null. Storing null instead makes the destructor
        // skip munmap and leaves data() null, which build() checks.
        if (map_ == MAP_FAILED) {
            map_ = nullptr;
            return;
        }
        size_ = room + page;
        mprotect(static_cast<uint8_t*>(map_) + room, page, PROT_NONE);
        data_ = static_cast<uint8_t*>(map_) + room - bytes.size();
        // An empty vector may return a null data(), which memcpy must not be given even for a
        // length of zero.
        if (!bytes.empty()) {
            std::memcpy(data_, bytes.data(), bytes.size());
        }
    }
    ~GuardedBlock() {
        if (map_) {
            munmap(map_, size_);
        }
    }
    uint8_t* data() const { return data_; }

private:
    void* map_ = nullptr;
    size_t size_ = 0;
    uint8_t* data_ = nullptr;
};

KfVectorNNGL vec(float x, float y, float z) {
    KfVectorNNGL v;
    v.x = x;
    v.y = y;
    v.z = z;
    // Points and directions alike get w = 1; expectVec compares x, y and z and leaves w out.
    v.w = 1;
    return v;
}

KfVectorNNGL vec(const Vtx& p) { return vec(p.x, p.y, p.z); }

void expectVec(const KfVectorNNGL& v, float x, float y, float z, float tol = 1e-5f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

void expectVec(const KfVectorNNGL& v, const Vtx& p, float tol = 1e-5f) { expectVec(v, p.x, p.y, p.z, tol); }

KfMatrixNNGL unit() {
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    return m;
}

// Builds through a guarded copy of the block; 1 or 0 as the builder says.
int build(CBgColliSub* mesh, const std::vector<uint8_t>& bytes, KfMatrixNNGL m = unit()) {
    // The guarded copy is unmapped when this function returns, so what the tests read from the
    // mesh afterwards has to be the mesh's own copy. The null check is an EXPECT because gtest's
    // ASSERT macros need a function returning void.
    GuardedBlock guarded(bytes);
    EXPECT_NE(guarded.data(), nullptr);
    return mesh->BuildFromBlock(&m, guarded.data(), uint32_t(bytes.size()));
}

// A to D are the corners of a unit square in the plane z = 0 and E lies off it. F has three
// different coordinates, so swapped axes would show.
const Vtx A = {0, 0, 0}, B = {1, 0, 0}, C = {0, 1, 0}, D = {1, 1, 0}, E = {0, 0, 1}, F = {2, 3, 4};

// The mesh's own centre and radius keep their defaults. With spheres false, the group's centre and
// radius are not written to the body at all.
bgmesh::Mesh oneGroup(const bgmesh::Group& g, bool spheres) {
    bgmesh::Mesh mesh;
    mesh.spheres = spheres;
    mesh.objects.push_back({{g}});
    return mesh;
}

TEST(BgColliSubTest, TheMinusOneWordBringsGroupSpheresAndWithoutItEveryGroupIsAlwaysTested) {
    bgmesh::Mesh mesh;
    mesh.centre = {1, 2, 3};
    mesh.radius = 7;
    // The two groups differ in material, centre, radius and triangle count, so a reader that slips
    // by a word or mixes up the groups gives a wrong value somewhere below.
    bgmesh::Group g1 = bgmesh::triangles(4, {{A, B, C}}, {5, 6, 7}, 2.5f);
    bgmesh::Group g2 = bgmesh::triangles(9, {{A, C, B}, {B, C, D}}, {-1, -2, -3}, 9);
    mesh.objects = {{{g1}}, {{g2}}};
    for (bool spheres : {true, false}) {
        SCOPED_TRACE(spheres);
        mesh.spheres = spheres;
        CBgColliSub sub;
        ASSERT_EQ(build(&sub, bgmesh::block(mesh)), 1);
        EXPECT_EQ(sub.plain, spheres ? 0 : 1);
        expectVec(sub.centre, 1, 2, 3);
        EXPECT_FLOAT_EQ(sub.radius, 7);
        ASSERT_EQ(sub.groups.size(), 2u) << "objects only group the groups";
        ASSERT_EQ(sub.groups[0]->triangles.size(), 1u);
        ASSERT_EQ(sub.groups[1]->triangles.size(), 2u);
        EXPECT_EQ(int(sub.groups[0]->triangles[0].material), 4);
        EXPECT_EQ(int(sub.groups[1]->triangles[1].material), 9);
        // Each triangle written by bgmesh::triangles has its own strip, so the second one starts
        // again at even parity and keeps its order B, C, D.
        expectVec(sub.groups[1]->triangles[1].corner2, D);
        if (spheres) {
            EXPECT_EQ(sub.groups[0]->alwaysTest, 0);
            expectVec(sub.groups[0]->centre, 5, 6, 7);
            EXPECT_FLOAT_EQ(sub.groups[0]->radius, 2.5f);
            expectVec(sub.groups[1]->centre, -1, -2, -3);
        } else {
            // The structs still hold centres such as (5, 6, 7), but without the -1 word these
            // never reach the block, so the groups must show zeros.
            for (const CMeshDevide* g : sub.groups) {
                EXPECT_EQ(g->alwaysTest, 1);
                expectVec(g->centre, 0, 0, 0);
                EXPECT_EQ(g->radius, 0.0f);
            }
        }
    }
}

void expectTri(const CTriData& t, const Vtx& p0, const Vtx& p1, const Vtx& p2) {
    expectVec(t.corner0, p0);
    expectVec(t.corner1, p1);
    expectVec(t.corner2, p2);
}

TEST(BgColliSubTest, SlotsMakeTrianglesFromAWindowOfThreeWithTheSlotsParity) {
    // Slots 0-3 with one vertex each: (a, b, c) and (c, b, d).
    bgmesh::Group g;
    g.material = 2;
    // Slot 2 is even and gives its window as it stands. Slot 3 is odd and swaps the first two of
    // its window B, C, D, giving C, B, D, so both triangles face the same way.
    g.strips.push_back({{{A}}, {{B}}, {{C}}, {{D}}});
    // n = 2 in slot 2: three vertices, each a triangle with the two before
    // it, all with slot 2's even parity; n = 0 in slot 3: one vertex, odd.
    g.strips.push_back({{{A}}, {{B}}, {{C, D, E}}, {{F}}});
    // An empty slot (negative n) is no error and adds no vertex.
    bgmesh::Slot empty;
    // The empty slot still counts towards parity: C arrives in slot 3, which is odd, so the window
    // A, B, C comes out as B, A, C.
    empty.emptyCount = -7;
    g.strips.push_back({{{A}}, {{B}}, empty, {{C}}});
    CBgColliSub sub;
    ASSERT_EQ(build(&sub, bgmesh::block(oneGroup(g, false))), 1);
    ASSERT_EQ(sub.groups.size(), 1u);
    const std::vector<CTriData>& t = sub.groups[0]->triangles;
    ASSERT_EQ(t.size(), 2u + 4u + 1u);
    expectTri(t[0], A, B, C);
    expectTri(t[1], C, B, D);
    expectTri(t[2], A, B, C);
    expectTri(t[3], B, C, D);
    expectTri(t[4], C, D, E);
    expectTri(t[5], E, D, F);
    expectTri(t[6], B, A, C);
}

TEST(BgColliSubTest, ThePlacementMatrixMovesCornersMeshCentreAndGroupCentres) {
    // A quarter turn about Y (x' = z, z' = -x) and a shift, written out by hand.
    KfMatrixNNGL m = unit();
    // Elements 0, 4 and 8 weigh x, y and z for the new x, and 12 to 14 hold the shift. So m[8] = 1
    // feeds z into x, and m[2] = -1 feeds -x into z.
    m.m[0] = 0;
    m.m[2] = -1;
    m.m[8] = 1;
    m.m[10] = 0;
    m.m[12] = 10;
    m.m[13] = 20;
    m.m[14] = 30;
    // Computes the expected place without the matrix code under test: F (2, 3, 4) goes to (14, 23,
    // 28).
    auto place = [](const Vtx& p) { return Vtx{p.z + 10, p.y + 20, -p.x + 30}; };
    // Spheres must be on here, since a mesh without them has no group centre to move.
    bgmesh::Mesh mesh = oneGroup(bgmesh::triangles(1, {{F, B, E}}, {1, 2, 3}, 4), true);
    mesh.centre = {3, 0, 1};
    CBgColliSub sub;
    ASSERT_EQ(build(&sub, bgmesh::block(mesh), m), 1);
    expectVec(sub.centre, place({3, 0, 1}));
    expectVec(sub.groups[0]->centre, place({1, 2, 3}));
    expectTri(sub.groups[0]->triangles[0], place(F), place(B), place(E));
}

TEST(BgColliSubTest, TrianglesGetTheirUnitNormalAndTwoUnitCells) {
    struct Case {
        Vtx p0, p1, p2;
        int minX, maxX, minY, maxY;
    };
    // A cell is the coordinate halved and cut towards zero: 3.9 gives 1, 5 gives 2, -6.5 gives -3
    // and -4.1 gives -2. Cell 0 therefore covers everything between -2 and 2, twice the width of
    // the others, which is why the first case stays in it from -1.5 to 1.5.
    const Case cases[] = {
        {{-1.5f, 0, 0}, {1.5f, 0, 0}, {0, 1, 0}, 0, 0, 0, 0},
        {{2.0f, 0, 0}, {3.9f, 0, 0}, {2.5f, 5, 0}, 1, 1, 0, 2},
        {{-2.0f, -4.1f, 0}, {-3.9f, 0, 0}, {-6.5f, 0, 1}, -3, -1, -2, 0},
    };
    for (const Case& c : cases) {
        CTriData t;
        const KfVectorNNGL p0 = vec(c.p0), p1 = vec(c.p1), p2 = vec(c.p2);
        BgColliMakeTri(&t, &p0, &p1, &p2, eMATBG(3));
        EXPECT_EQ(t.minX, c.minX);
        EXPECT_EQ(t.maxX, c.maxX);
        EXPECT_EQ(t.minY, c.minY);
        EXPECT_EQ(t.maxY, c.maxY);
        // The expected normal is (p1 - p0) x (p2 - p0) scaled to length 1, so the corner order
        // decides its side. In the first case (3, 0, 0) x (1.5, 1, 0) = (0, 0, 3), which becomes
        // (0, 0, 1).
        const float ux = c.p1.x - c.p0.x, uy = c.p1.y - c.p0.y, uz = c.p1.z - c.p0.z;
        const float vx = c.p2.x - c.p0.x, vy = c.p2.y - c.p0.y, vz = c.p2.z - c.p0.z;
        const float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
        expectVec(t.normal, nx / len, ny / len, nz / len);
    }
    EXPECT_EQ(BgColliCell(-1.99f), 0);
    // Converting a float outside the int32 range, or NaN, to an int is undefined in C++, so
    // BgColliCell has to settle these values itself.
    EXPECT_EQ(BgColliCell(1e30f), INT32_MAX) << "held to the int32 range";
    EXPECT_EQ(BgColliCell(NAN), 0);
}

TEST(BgColliSubTest, AOneQuadMeshHoldsTwoTrianglesOfItsCornersInOneAlwaysTestedGroup) {
    const KfVectorNNGL c[4] = {vec(A), vec(B), vec(C), vec(F)};
    // A made-up address that is compared and never read here; the constructor has to store it
    // without following it.
    CColliHitMsg* receiver = reinterpret_cast<CColliHitMsg*>(0x1234);
    CBgColliSub sub(c, 0, eMATBG(13), receiver);
    EXPECT_EQ(sub.plain, 1);
    EXPECT_EQ(sub.moving, 0);
    EXPECT_EQ(sub.receiver, receiver);
    ASSERT_EQ(sub.groups.size(), 1u);
    EXPECT_EQ(sub.groups[0]->alwaysTest, 1);
    EXPECT_EQ(sub.groups[0]->radius, 0.0f);
    ASSERT_EQ(sub.groups[0]->triangles.size(), 2u);
    expectTri(sub.groups[0]->triangles[0], A, B, C);
    // The four points are read as a strip, so the second half is C, B, F and not B, C, F. F lies
    // off the plane of the other three, so the quad need not be flat.
    expectTri(sub.groups[0]->triangles[1], C, B, F);
    EXPECT_EQ(int(sub.groups[0]->triangles[1].material), 13);
}

// A valid mesh with spheres, two objects, several strips and a multi-vertex slot.
bgmesh::Mesh richMesh() {
    // Spheres are on by default and give 97 body words, or 404 bytes with the header; turned off,
    // the body has 84 words and the block 352 bytes.
    bgmesh::Mesh mesh;
    bgmesh::Group g = bgmesh::triangles(1, {{A, B, C}, {B, D, C}});
    g.strips.push_back({{{A}}, {{B}}, {{C, D, E}}});
    mesh.objects = {{{g, bgmesh::triangles(2, {{A, E, B}})}}, {{bgmesh::triangles(3, {{F, A, B}})}}};
    return mesh;
}

TEST(BgColliSubTest, EveryTruncatedBlockIsRefusedWithAMessageAndBuildsNothing) {
    for (bool spheres : {true, false}) {
        bgmesh::Mesh mesh = richMesh();
        mesh.spheres = spheres;
        const std::vector<uint8_t> whole = bgmesh::block(mesh);
        {
            // The whole block must build first; otherwise the refusals below could come from a bad
            // mesh and not from the cut.
            CBgColliSub sub;
            ASSERT_EQ(build(&sub, whole), 1);
        }
        // Every shorter block, its header's sizes left as written: the read
        // must stop at the block's end (the guard page after it).
        for (size_t size = 0; size < whole.size(); size++) {
            SCOPED_TRACE(size);
            IzPrintCapture capture;
            std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(size));
            CBgColliSub sub;
            EXPECT_EQ(build(&sub, cut), 0);
            // Holds also for cuts in the last group, where the groups before it are still complete
            // in the block.
            EXPECT_TRUE(sub.groups.empty());
            EXPECT_NE(IzPrintCapture::text().find("mesh data refused"), std::string::npos);
        }
    }
}

TEST(BgColliSubTest, CountsRunningPastTheBlockAreRefusedBeforeAnythingIsRead) {
    // Word index in the body (no -1 word) of each count, and the count written.
    bgmesh::Mesh mesh = oneGroup(bgmesh::triangles(1, {{A, B, C}}), false);
    const std::vector<int32_t> words = bgmesh::body(mesh);
    struct Case {
        const char* what;
        size_t word;
        int32_t count;
    };
    // centre(3) radius(1) objects(1) | groups(1) | material(1) strips(1) | slots(1) | n(1) xyz(3) ...
    const Case cases[] = {
        {"object count", 4, 2},         {"object count", 4, 0x7FFFFFFF}, {"group count", 5, 0x40000000},
        {"strip count", 7, 1000},       {"slot count", 8, 0x7FFFFFFF},   {"slot vertex count", 9, 0x7FFFFFFF},
        {"slot vertex count", 9, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int32_t> bad = words;
        bad[c.word] = c.count;
        IzPrintCapture capture;
        CBgColliSub sub;
        // block() derives the header from the unchanged number of words, so the count is the one
        // thing wrong with this block.
        EXPECT_EQ(build(&sub, bgmesh::block(bad)), 0);
        EXPECT_TRUE(sub.groups.empty());
        EXPECT_NE(IzPrintCapture::text().find("nothing built"), std::string::npos);
    }
    // A body offset outside the block or off a word.
    for (uint32_t offset : {4000u, 18u, 0xFFFFFFF0u}) {
        std::vector<uint8_t> b = bgmesh::block(words);
        std::memcpy(b.data() + 8, &offset, 4);
        CBgColliSub sub;
        IzPrintCapture capture;
        EXPECT_EQ(build(&sub, b), 0) << offset;
    }
    // A negative strip count reads as none, as the loops do for every count.
    std::vector<int32_t> none = words;
    // The group is still made, just without triangles, and the strip's words left over behind the
    // count are no error.
    none[7] = -5;
    CBgColliSub sub;
    ASSERT_EQ(build(&sub, bgmesh::block(none)), 1);
    ASSERT_EQ(sub.groups.size(), 1u);
    EXPECT_TRUE(sub.groups[0]->triangles.empty());
}

TEST(BgCollisionUtilTest, CrossPointOfALineWithAPlane) {
    const KfVectorNNGL q = vec(0, 0, 5), n = vec(0, 0, 1);
    // The line starts 5 below the plane and moves 2 along the normal per unit of t, so t = 5 / 2 =
    // 2.5 and z = 2 * 2.5 = 5.
    IzCollisionLine line = {vec(1, 2, 0), vec(0, 0, 2)};
    KfVectorNNGL point = vec(9, 9, 9);
    float t = -1;
    ASSERT_EQ(CBgCollisionUtil::CalcCrossPoint(&line, &q, &n, &point, &t), 1);
    EXPECT_FLOAT_EQ(t, 2.5f) << "t may lie outside 0-1";
    expectVec(point, 1, 2, 5);
    // |d.n| below 0.0001: parallel, nothing written.
    line.vec = vec(1, 0, 0.00009f);
    // Values the function would not produce here, so a write on the failing path shows.
    point = vec(9, 9, 9);
    t = -1;
    EXPECT_EQ(CBgCollisionUtil::CalcCrossPoint(&line, &q, &n, &point, &t), 0);
    expectVec(point, 9, 9, 9);
    EXPECT_EQ(t, -1);
    line.vec = vec(1, 0, 0.0002f);
    // Both outputs may be null when the caller needs no more than the answer.
    EXPECT_EQ(CBgCollisionUtil::CalcCrossPoint(&line, &q, &n, nullptr, nullptr), 1);
    // The point is at z = 0, on the side the normal points away from, and the distance still comes
    // out as +5.
    EXPECT_FLOAT_EQ(GetDistancePoint2Plane(&line.pos, &q, &n), 5);
}

TEST(BgCollisionUtilTest, PointsOnEdgesAndCornersAreInsideTheTriangle) {
    const KfVectorNNGL tri[3] = {vec(0, 0, 0), vec(4, 0, 0), vec(0, 4, 0)};
    const KfVectorNNGL n = vec(0, 0, 1);
    struct Case {
        KfVectorNNGL p;
        int inside;
    };
    // The slanted edge is x + y = 4: (2, 2) lies on it and counts as inside, while (2.01, 2) sums
    // to 4.01 and is out. The last two points miss the other edges by 0.01.
    const Case cases[] = {{vec(1, 1, 0), 1}, {vec(2, 0, 0), 1}, {vec(2, 2, 0), 1}, {vec(0, 4, 0), 1},
                          {vec(0, 3, 0), 1}, {vec(2.01f, 2, 0), 0}, {vec(-0.01f, 1, 0), 0}, {vec(1, -0.01f, 0), 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(CBgCollisionUtil::IsTriangleInside(tri, &c.p, &n), c.inside) << c.p.x << "," << c.p.y;
    }
    // Seen along the other side every order of the corners turns round.
    const KfVectorNNGL back = vec(0, 0, -1);
    // The normal has to match the corner order. For (1, 1, 0) the first edge crossed with the
    // offset from its start is (0, 0, 4), which agrees with n and opposes back.
    EXPECT_EQ(CBgCollisionUtil::IsTriangleInside(tri, &cases[0].p, &back), 0);
}

}  // namespace
