#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/players/bg_colli_mgr.h"
#include "tests/game/bank_fixture.h"
#include "tests/game/bg_mesh_writer.h"

namespace {

using bgmesh::Vtx;

const int BANK = 200;
// Entries of the scene bank.
enum {
    WALL_A,     // x = 5, y 0-4, z -2-2, facing -x, material 1, group spheres
    WALL_B,     // x = 8, same, material 2, no spheres
    FLOOR,      // y = 0, x and z -10-10, facing +y, material 8
    SLAB,       // box x -1-1, y -1-1, z -3-3, outward faces, material 3
    WALL_C,     // x = 4.5, facing -x, material 4
    COLLINEAR,  // one triangle with corners on a line through (3, 1, 0)
    WALL_4,     // x = 4, facing -x, material 6
    TRUNCATED,  // a block whose strip runs past its end
    ENTRY_NUM,
};

KfVectorNNGL vec(float x, float y, float z) {
    KfVectorNNGL v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = 1;
    return v;
}

// A wall in the plane x = at, facing -x (corners wound so (b - a) x (c - a) points to -x).
std::vector<std::vector<Vtx>> wallX(float at) {
    return bgmesh::quad({at, 0, -2}, {at, 0, 2}, {at, 4, -2}, {at, 4, 2});
}

// The six faces of a box, each wound to face outwards.
std::vector<std::vector<Vtx>> box(Vtx lo, Vtx hi) {
    std::vector<std::vector<Vtx>> tris;
    for (int axis = 0; axis < 3; axis++) {
        for (int side = 0; side < 2; side++) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            auto corner = [&](int iu, int iv) {
                float p[3];
                const float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
                p[axis] = side ? h[axis] : l[axis];
                p[u] = iu ? h[u] : l[u];
                p[v] = iv ? h[v] : l[v];
                return Vtx{p[0], p[1], p[2]};
            };
            // (u x v) points along +axis: (0,0), (1,0), (0,1) winds to +axis.
            std::vector<std::vector<Vtx>> q =
                side ? bgmesh::quad(corner(0, 0), corner(1, 0), corner(0, 1), corner(1, 1))
                     : bgmesh::quad(corner(0, 0), corner(0, 1), corner(1, 0), corner(1, 1));
            tris.insert(tris.end(), q.begin(), q.end());
        }
    }
    return tris;
}

std::vector<uint8_t> meshChunk(const bgmesh::Group& g, bool spheres = true, Vtx centre = {0, 0, 0},
                               float radius = 1000) {
    bgmesh::Mesh mesh;
    mesh.spheres = spheres;
    mesh.centre = centre;
    mesh.radius = radius;
    mesh.objects.push_back({{g}});
    return bgmesh::block(mesh);
}

class BgColliMgrTest : public banktest::BankTest {
protected:
    void SetUp() override {
        banktest::BankTest::SetUp();
        std::vector<std::vector<uint8_t>> chunks(ENTRY_NUM);
        chunks[WALL_A] = meshChunk(bgmesh::triangles(1, wallX(5), {5, 2, 0}, 3), true, {5, 2, 0}, 3);
        chunks[WALL_B] = meshChunk(bgmesh::triangles(2, wallX(8)), false, {8, 2, 0}, 3);
        chunks[FLOOR] = meshChunk(
            bgmesh::triangles(8, bgmesh::quad({-10, 0, -10}, {-10, 0, 10}, {10, 0, -10}, {10, 0, 10})), true);
        chunks[SLAB] = meshChunk(bgmesh::triangles(3, box({-1, -1, -3}, {1, 1, 3})), true, {0, 0, 0}, 4);
        chunks[WALL_C] = meshChunk(bgmesh::triangles(4, wallX(4.5f)), false);
        chunks[COLLINEAR] = meshChunk(bgmesh::triangles(1, {{{3, 0, -1}, {3, 1, 0}, {3, 2, 1}}}), false);
        chunks[WALL_4] = meshChunk(bgmesh::triangles(6, wallX(4)), false);
        std::vector<uint8_t> cut = meshChunk(bgmesh::triangles(1, wallX(5)), false);
        cut.resize(cut.size() - 8);
        const uint32_t dataSize = uint32_t(cut.size() - 16);
        std::memcpy(cut.data() + 4, &dataSize, 4);
        chunks[TRUNCATED] = cut;
        for (std::vector<uint8_t>& c : chunks) {
            std::memcpy(c.data(), "HBCL", 4);
        }
        writeBank(BANK, {chunks});
        load(BANK);
        ASSERT_EQ(DataMgr_IsLoadDataBank(BANK), 1);
        root_ = new MlTask(&tasks_);
        mgr_ = new_BgColliMgr(root_);
        ASSERT_EQ(CBgColliMgr::ms_pCBgColliMgr, mgr_);
    }
    void TearDown() override {
        delete mgr_;
        EXPECT_TRUE(CBgColliMgr::ms_pList.empty()) << "the destructor deletes every mesh";
        EXPECT_EQ(CBgColliMgr::ms_pCBgColliMgr, nullptr);
        banktest::BankTest::TearDown();
    }

    static void create(int entry, const KfVectorNNGL* pos = nullptr) {
        CBgColliMgr::CreateBgCollision(BANK, entry, pos, 0, nullptr);
        ASSERT_TRUE(CBgColliMgr::ms_pList.count(BANK * 0x10000 + entry));
    }
    static int line(KfVectorNNGL from, KfVectorNNGL dir, int order = 3, unsigned frontOnly = 0) {
        IzCollisionLine l = {from, dir};
        return CBgColliMgr::CheckCollision(&l, 0, eColOrder(order), frontOnly);
    }
    static int sphere(KfVectorNNGL from, KfVectorNNGL to, float r, bool nearest, int order = 3,
                      unsigned bothSides = 0, unsigned frontOnly = 0) {
        IzCollisionSphere s = {to, r};
        KfVectorNNGL mode;
        return CBgColliMgr::CheckCollision(&s, &from, bothSides, nearest ? &mode : nullptr, eColOrder(order),
                                           frontOnly);
    }
    static void expectVec(const KfVectorNNGL& v, float x, float y, float z, float tol = 1e-4f) {
        EXPECT_NEAR(v.x, x, tol);
        EXPECT_NEAR(v.y, y, tol);
        EXPECT_NEAR(v.z, z, tol);
    }
    // Result variables set to marks a query must not touch.
    static void markResults() {
        sPosInter = vec(-7, -7, -7);
        sPosInterSphere = vec(-8, -8, -8);
        sColNorm = vec(-9, -9, -9);
        sLineIntersection = -5;
        sMaterialBG = eMATBG(-3);
        spColliHitMsg = reinterpret_cast<CColliHitMsg*>(0x77);
    }
    static void expectMarks() {
        expectVec(sPosInter, -7, -7, -7);
        expectVec(sPosInterSphere, -8, -8, -8);
        expectVec(sColNorm, -9, -9, -9);
        EXPECT_EQ(sLineIntersection, -5);
        EXPECT_EQ(int(sMaterialBG), -3);
        EXPECT_EQ(spColliHitMsg, reinterpret_cast<CColliHitMsg*>(0x77));
    }

    MlTaskSystem tasks_;
    MlTask* root_ = nullptr;
    CBgColliMgr* mgr_ = nullptr;
};

TEST_F(BgColliMgrTest, AQueryOverAnEmptyMapOrAZeroLineFindsNothingAndLeavesTheResults) {
    markResults();
    EXPECT_EQ(line(vec(0, 1, 0), vec(10, 0, 0)), 0);
    EXPECT_EQ(sphere(vec(0, 1, 0), vec(10, 1, 0), 1, false), 0);
    EXPECT_EQ(sphere(vec(0, 1, 0), vec(10, 1, 0), 1, true), 0);
    expectMarks();
    create(WALL_A);
    // Every direction component below 0.001: no test at all, even on the wall.
    EXPECT_EQ(line(vec(4.9995f, 1, 0), vec(0.0009f, -0.0009f, 0.0009f)), 0);
    expectMarks();
    EXPECT_EQ(line(vec(4.9995f, 1, 0), vec(0.001f, 0, 0)), 1);
}

TEST_F(BgColliMgrTest, ALineReportsTheNearerWallWithItsNormalTurnedToFaceTheLine) {
    create(WALL_A);
    create(WALL_B);
    // From the origin side both walls face the line; A at x = 5 is nearer.
    ASSERT_EQ(line(vec(0, 1, 0.5f), vec(10, 0, 0)), 1);
    EXPECT_FLOAT_EQ(sLineIntersection, 0.5f);
    expectVec(sPosInter, 5, 1, 0.5f);
    expectVec(sColNorm, -1, 0, 0);
    EXPECT_EQ(int(sMaterialBG), 1);
    EXPECT_EQ(spColliHitMsg, nullptr);
    // From behind: B at x = 8 is nearer, its normal turned round; with
    // frontOnly both are seen from behind and passed through.
    ASSERT_EQ(line(vec(10, 1, 0.5f), vec(-10, 0, 0)), 1);
    EXPECT_FLOAT_EQ(sLineIntersection, 0.2f);
    expectVec(sColNorm, 1, 0, 0);
    EXPECT_EQ(int(sMaterialBG), 2);
    EXPECT_EQ(line(vec(10, 1, 0.5f), vec(-10, 0, 0), 3, 1), 0);
    EXPECT_EQ(line(vec(0, 1, 0.5f), vec(10, 0, 0), 3, 1), 1);
    EXPECT_EQ(int(sMaterialBG), 1);
}

TEST_F(BgColliMgrTest, LineEndsWithinTheToleranceOfAWallStillHitAtTheEnds) {
    create(WALL_A);
    struct Case {
        float startX, dirX;
        int hit;
        float t;
    };
    const Case cases[] = {
        {0, 4.998f, 1, 1.0f},        // the wall at t = 1.0004: reported at 1
        {0, 4.99f, 0, 0},            // t = 1.002
        {5.004f, -10, 1, 0.0004f},   // the wall just ahead: an ordinary hit
        {5.004f, 10, 1, 0.0f},       // starts 0.0004 of the line beyond it: t = -0.0004, reported at 0
        {5.02f, 10, 0, 0},           // t = -0.002
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startX + c.dirX);
        sLineIntersection = -1;
        EXPECT_EQ(line(vec(c.startX, 1, 0), vec(c.dirX, 0, 0)), c.hit);
        if (c.hit) {
            EXPECT_NEAR(sLineIntersection, c.t, 1e-6f);
        }
    }
    // Exactly t = 1 and t = 0 within the tolerance are reported as 1 and 0.
    ASSERT_EQ(line(vec(0, 1, 0), vec(4.998f, 0, 0)), 1);
    EXPECT_EQ(sLineIntersection, 1.0f);
    ASSERT_EQ(line(vec(5.004f, 1, 0), vec(10, 0, 0)), 1);
    EXPECT_EQ(sLineIntersection, 0.0f);
}

TEST_F(BgColliMgrTest, ParallelLinesEdgesAndCollinearTriangles) {
    create(WALL_A);
    create(COLLINEAR);
    // In the wall's own plane, and nearly so (|d.n| below 0.0001).
    EXPECT_EQ(line(vec(5, 1, -3), vec(0, 0, 6)), 0);
    EXPECT_EQ(line(vec(5.00001f, 1, -3), vec(0.00009f, 0, 6)), 0);
    // Through the top edge (y = 4) of the wall exactly: inside.
    ASSERT_EQ(line(vec(0, 4, 1), vec(10, 0, 0)), 1);
    expectVec(sPosInter, 5, 4, 1);
    EXPECT_EQ(line(vec(0, 4.01f, 1), vec(10, 0, 0)), 0);
    // The line runs through the collinear triangle's corners at x = 3 first
    // but only the wall answers.
    ASSERT_EQ(line(vec(0, 1, 0), vec(10, 0, 0)), 1);
    EXPECT_FLOAT_EQ(sLineIntersection, 0.5f);
}

TEST_F(BgColliMgrTest, ATriangleWhoseCellsMissTheQueryIsNotTested) {
    // Both lines end 0.0005 short of their wall, within the end tolerance;
    // the wall at x = 4 lies in cell 2 and the line's end x = 3.9995 in cell
    // 1, so it is never tested; at x = 5 both lie in cell 2.
    create(WALL_4);
    EXPECT_EQ(line(vec(0, 1, 0), vec(3.9995f, 0, 0)), 0);
    CBgColliMgr::DestroyBgCollision(BANK, WALL_4);
    create(WALL_A);
    EXPECT_EQ(line(vec(0, 1, 0), vec(4.9995f, 0, 0)), 1);
}

TEST_F(BgColliMgrTest, OrdersChooseTheMaterialsAQueryTests) {
    // The order table, as sets of materials.
    auto tested = [](int order, int m) {
        switch (order) {
        case 0: return m != 8;
        case 1: case 11: return !(m == 8 || m == 9 || m == 10);
        case 2: return !(m == 5 || m == 8 || m == 11);
        case 4: return m == 8;
        case 5: return m == 9;
        case 6: return m == 10;
        case 7: return m == 9 || m == 10;
        case 8: return m == 5;
        case 9: return !(m == 8 || m == 9);
        case 10: return !(m == 5 || m == 8 || m == 9 || m == 10);
        default: return true;
        }
    };
    for (int order = 0; order <= 13; order++) {
        for (int m = 0; m < 16; m++) {
            EXPECT_EQ(BgColliOrderTests(eColOrder(order), m), int(tested(order, m))) << order << " " << m;
        }
    }
    // The floor is material 8: order 0 passes through it, 3 and 4 find it.
    create(FLOOR);
    EXPECT_EQ(line(vec(1, 5, 1), vec(0, -10, 0), 0), 0);
    EXPECT_EQ(line(vec(1, 5, 1), vec(0, -10, 0), 3), 1);
    EXPECT_EQ(line(vec(1, 5, 1), vec(0, -10, 0), 4), 1);
    EXPECT_EQ(int(sMaterialBG), 8);
    // Order 11 visits only one-quad meshes: the quad behind wall A is found.
    create(WALL_A);
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    m.m[12] = 7;
    IzVectorXYZ corners[4] = {{0, 0, -2}, {0, 0, 2}, {0, 4, -2}, {0, 4, 2}};
    CColliHitMsg* receiver = reinterpret_cast<CColliHitMsg*>(0x4321);
    QuadCollisionAdd(&m, corners, eMATBG(7), receiver);
    ASSERT_EQ(line(vec(0, 1, 0), vec(10, 0, 0), 11), 1);
    EXPECT_FLOAT_EQ(sLineIntersection, 0.7f);
    EXPECT_EQ(int(sMaterialBG), 7);
    EXPECT_EQ(spColliHitMsg, receiver);
    ASSERT_EQ(line(vec(0, 1, 0), vec(10, 0, 0), 3), 1);
    EXPECT_EQ(int(sMaterialBG), 1);
}

TEST_F(BgColliMgrTest, ASphereMovingIntoAFaceReportsContactNormalMaterialAndStopPosition) {
    create(WALL_A);
    markResults();
    // Crossing the wall: contact where the sweep meets it; under order 3 in
    // first-contact mode the stop position is the contact plus normal x radius.
    ASSERT_EQ(sphere(vec(0, 1, 0.5f), vec(6, 1, 0.5f), 0.5f, false), 1);
    expectVec(sPosInter, 5, 1, 0.5f);
    expectVec(sColNorm, -1, 0, 0);
    expectVec(sPosInterSphere, 4.5f, 1, 0.5f);
    EXPECT_EQ(int(sMaterialBG), 1);
    EXPECT_EQ(spColliHitMsg, nullptr);
    // Resting 0.3 behind the face: the probe along the normal meets it.
    ASSERT_EQ(sphere(vec(5.3f, 2, 0), vec(5.3f, 2, 0), 0.5f, false), 1);
    expectVec(sPosInter, 5, 2, 0);
    // Touching only the top edge: the face point (5, 4.2, 0) lies outside.
    EXPECT_EQ(sphere(vec(5.3f, 4.2f, 0), vec(5.3f, 4.2f, 0), 0.5f, false), 0);
    EXPECT_EQ(sphere(vec(5.3f, 4.2f, 0), vec(5.3f, 4.2f, 0), 0.5f, true), 0);
    // Touching only a corner.
    EXPECT_EQ(sphere(vec(5.2f, 4.2f, 2.2f), vec(5.2f, 4.2f, 2.2f), 0.5f, false), 0);
}

TEST_F(BgColliMgrTest, BothSidesFindsAFaceFromItsFrontThatThePlainTestMisses) {
    create(WALL_A);
    // 0.3 in front of the wall (the side its normal faces), not crossing it.
    EXPECT_EQ(sphere(vec(0, 1, 0), vec(4.7f, 1, 0), 0.5f, false, 3, 0), 0);
    ASSERT_EQ(sphere(vec(0, 1, 0), vec(4.7f, 1, 0), 0.5f, false, 3, 1), 1);
    expectVec(sPosInter, 5, 1, 0);
    // frontOnly refuses a sweep that starts behind the face.
    EXPECT_EQ(sphere(vec(6, 1, 0), vec(5.3f, 1, 0), 0.5f, false, 3, 0, 1), 0);
    EXPECT_EQ(sphere(vec(6, 1, 0), vec(5.3f, 1, 0), 0.5f, false, 3, 0, 0), 1);
}

TEST_F(BgColliMgrTest, NearestModeTakesTheSmallestProbeFractionAndFirstContactTheFirstInKeyOrder) {
    // Wall A (x = 5, the lower key) and wall B (x = 8); a sphere resting
    // 0.3 behind B with radius 4: B's probe meets its plane at t = 0.075,
    // A's at t = 0.825. First contact stops at A, nearest takes B.
    create(WALL_A);
    create(WALL_B);
    ASSERT_EQ(sphere(vec(8.3f, 1, 0), vec(8.3f, 1, 0), 4, false, 0), 1);
    EXPECT_EQ(int(sMaterialBG), 1);
    expectVec(sPosInter, 5, 1, 0);
    ASSERT_EQ(sphere(vec(8.3f, 1, 0), vec(8.3f, 1, 0), 4, true, 0), 1);
    EXPECT_EQ(int(sMaterialBG), 2);
    expectVec(sPosInter, 8, 1, 0);
    // Wall C (x = 4.5) after A in key order:
    create(WALL_C);
    ASSERT_LT(BANK * 0x10000 + WALL_A, BANK * 0x10000 + WALL_C);
    // A sweep through both: both probes meet at t = 0; the later one wins.
    ASSERT_EQ(sphere(vec(0, 1, 0), vec(6, 1, 0), 0.5f, true, 0), 1);
    EXPECT_EQ(int(sMaterialBG), 4);
    ASSERT_EQ(sphere(vec(0, 1, 0), vec(6, 1, 0), 0.5f, false, 0), 1);
    EXPECT_EQ(int(sMaterialBG), 1);
}

TEST_F(BgColliMgrTest, AMovingMeshAnswersThroughItsMatrixInWorldSpace) {
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    m.m[12] = 20;
    const int key = CBgColliMgr::CreateMoveBgCollision(BANK, SLAB, &m, nullptr);
    EXPECT_EQ(key, 0x9F0000);
    ASSERT_EQ(CBgColliMgr::ms_pList.count(key), 1u);
    EXPECT_EQ(CBgColliMgr::ms_pList[key]->moving, 1);
    ASSERT_EQ(line(vec(0, 0.5f, 0.25f), vec(30, 0, 0)), 1);
    EXPECT_FLOAT_EQ(sLineIntersection, 19.0f / 30.0f);
    expectVec(sPosInter, 19, 0.5f, 0.25f);
    expectVec(sColNorm, -1, 0, 0);
    // A quarter turn about Y (x' = z, z' = -x) and a shift to x = 30: the
    // slab's z extent of -3 to 3 now spans x 27 to 33.
    KfUnitMatrix(&m);
    m.m[0] = 0;
    m.m[2] = -1;
    m.m[8] = 1;
    m.m[10] = 0;
    m.m[12] = 30;
    CBgColliMgr::MoveBg(key, &m);
    ASSERT_EQ(line(vec(0, 0.5f, 0.25f), vec(30, 0, 0)), 1);
    EXPECT_NEAR(sLineIntersection, 0.9f, 1e-5f);
    expectVec(sPosInter, 27, 0.5f, 0.25f);
    expectVec(sColNorm, -1, 0, 0);
    // From the side: the face z' = -1 (local x = 1) at z = -1.
    ASSERT_EQ(line(vec(30, 0, -5), vec(0, 0, 10)), 1);
    expectVec(sPosInter, 30, 0, -1);
    expectVec(sColNorm, 0, 0, -1);
    // The sweep of a sphere into the face at x = 27 gives its contact,
    // normal and stop position back in world space.
    ASSERT_EQ(sphere(vec(0, 0.5f, 0.25f), vec(27.2f, 0.5f, 0.25f), 0.1f, false), 1);
    expectVec(sPosInter, 27, 0.5f, 0.25f);
    expectVec(sColNorm, -1, 0, 0);
    expectVec(sPosInterSphere, 26.9f, 0.5f, 0.25f);
    EXPECT_EQ(int(sMaterialBG), 3);
    sColNorm = vec(0, 0, 0);
    ASSERT_EQ(sphere(vec(0, 0.5f, 0.25f), vec(27.2f, 0.5f, 0.25f), 0.1f, true), 1);
    expectVec(sPosInter, 27, 0.5f, 0.25f);
    expectVec(sColNorm, -1, 0, 0);
    // An absent key moves nothing and adds no entry.
    CBgColliMgr::MoveBg(0x9F0055, &m);
    EXPECT_EQ(CBgColliMgr::ms_pList.size(), 1u);
}

TEST_F(BgColliMgrTest, CopiesTakeTheFirstFreeOf256KeysAndAreTurnedAndPlaced) {
    const unsigned base = BANK * 0x10000u + WALL_A;
    KfVectorNNGL pos = vec(100, 0, 0);
    CColliHitMsg* receiver = reinterpret_cast<CColliHitMsg*>(0x99);
    for (unsigned c = 0; c < 256; c++) {
        ASSERT_EQ(unsigned(CBgColliMgr::CreateBgCollisionMulti(BANK, WALL_A, &pos, 0x4000, receiver)),
                  c * 0x1000000u + base);
    }
    EXPECT_EQ(CBgColliMgr::CreateBgCollisionMulti(BANK, WALL_A, &pos, 0x4000, receiver), 0);
    CBgColliMgr::DestroyBgCollisionMulti(int(5 * 0x1000000u + base));
    EXPECT_EQ(unsigned(CBgColliMgr::CreateBgCollisionMulti(BANK, WALL_A, &pos, 0x4000, receiver)),
              5 * 0x1000000u + base);
    // The wall x = 5 turned a quarter about Y (x' = z, z' = -x) and moved
    // to x = 100: the plane z = -5, x 98-102, facing +z.
    const CBgColliSub* copy = CBgColliMgr::ms_pList[int(base)];
    EXPECT_EQ(copy->receiver, receiver);
    ASSERT_EQ(line(vec(101, 1, 0), vec(0, 0, -10), 3), 1);
    expectVec(sPosInter, 101, 1, -5);
    expectVec(sColNorm, 0, 0, 1);
    EXPECT_EQ(spColliHitMsg, receiver);
}

TEST_F(BgColliMgrTest, ATakenKeyKeepsItsMeshAndTheMovingCounterWrapsAt256) {
    create(WALL_A);
    CBgColliSub* first = CBgColliMgr::ms_pList[BANK * 0x10000 + WALL_A];
    KfVectorNNGL far = vec(100, 0, 0);
    CBgColliMgr::CreateBgCollision(BANK, WALL_A, &far, 0, nullptr);
    EXPECT_EQ(CBgColliMgr::ms_pList[BANK * 0x10000 + WALL_A], first);
    EXPECT_EQ(line(vec(0, 1, 0), vec(10, 0, 0)), 1) << "still at x = 5";

    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    for (int n = 0; n < 256; n++) {
        ASSERT_EQ(CBgColliMgr::CreateMoveBgCollision(BANK, WALL_B, &m, nullptr), 0x9F0000 + n);
    }
    EXPECT_EQ(CBgColliMgr::ms_iMoveBgCollisionIdx, 0);
    CBgColliSub* moving = CBgColliMgr::ms_pList[0x9F0000];
    const size_t count = CBgColliMgr::ms_pList.size();
    EXPECT_EQ(CBgColliMgr::CreateMoveBgCollision(BANK, SLAB, &m, nullptr), 0x9F0000);
    EXPECT_EQ(CBgColliMgr::ms_pList[0x9F0000], moving);
    EXPECT_EQ(CBgColliMgr::ms_pList.size(), count);
    EXPECT_EQ(CBgColliMgr::ms_iMoveBgCollisionIdx, 1);
    CBgColliMgr::DestroyBgCollisionMulti(0x9F0001);
    CBgColliMgr::DestroyBgCollisionMulti(0x9F0001);
    EXPECT_EQ(CBgColliMgr::CreateMoveBgCollision(BANK, SLAB, &m, nullptr), 0x9F0001);
    EXPECT_EQ(CBgColliMgr::ms_pList[0x9F0001]->groups[0]->triangles.size(), 12u);
}

TEST_F(BgColliMgrTest, OneQuadMeshesLastOneFrameAndMeshesSurviveANewManager) {
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    IzVectorXYZ corners[4] = {{3, 0, -2}, {3, 0, 2}, {3, 4, -2}, {3, 4, 2}};
    QuadCollisionAdd(&m, corners, eMATBG(7), nullptr);
    QuadCollisionAdd(&m, corners, eMATBG(9), nullptr);
    EXPECT_EQ(CBgColliMgr::ms_pList.count(0x9F0100), 1u);
    EXPECT_EQ(CBgColliMgr::ms_pList.count(0x9F0101), 1u);
    create(WALL_A);
    KfMatrixNNGL away;
    KfUnitMatrix(&away);
    away.m[13] = -50;
    const int moving = CBgColliMgr::CreateMoveBgCollision(BANK, SLAB, &away, nullptr);
    ASSERT_EQ(line(vec(0, 1, 0), vec(10, 0, 0)), 1);
    EXPECT_EQ(int(sMaterialBG), 7);
    tasks_.ExecPost();
    EXPECT_EQ(CBgColliMgr::ms_pList.count(0x9F0100), 0u);
    EXPECT_EQ(CBgColliMgr::ms_pList.count(0x9F0101), 0u);
    EXPECT_EQ(CBgColliMgr::ms_iMeshCollisionIdx, 0);
    ASSERT_EQ(line(vec(0, 1, 0), vec(10, 0, 0)), 1);
    EXPECT_EQ(int(sMaterialBG), 1) << "the quad is gone";
    QuadCollisionAdd(&m, corners, eMATBG(9), nullptr);
    EXPECT_EQ(CBgColliMgr::ms_pList.count(0x9F0100), 1u) << "the counter restarted";

    // A second manager task: the meshes stay, the counters restart.
    CBgColliMgr* second = new_BgColliMgr(root_);
    EXPECT_EQ(CBgColliMgr::ms_pCBgColliMgr, second);
    EXPECT_EQ(CBgColliMgr::ms_pList.count(BANK * 0x10000 + WALL_A), 1u);
    EXPECT_EQ(CBgColliMgr::ms_pList.count(moving), 1u);
    EXPECT_EQ(CBgColliMgr::ms_iMeshCollisionIdx, 0);
    delete second;
    EXPECT_TRUE(CBgColliMgr::ms_pList.empty());
    EXPECT_EQ(CBgColliMgr::ms_pCBgColliMgr, nullptr);
    mgr_ = new_BgColliMgr(root_);
}

TEST_F(BgColliMgrTest, EntriesThatAreNotMeshDataBuildNothing) {
    IzPrintCapture capture;
    CBgColliMgr::CreateBgCollision(BANK, TRUNCATED, nullptr, 0, nullptr);
    EXPECT_NE(IzPrintCapture::text().find("mesh data refused"), std::string::npos);
    CBgColliMgr::CreateBgCollision(BANK, ENTRY_NUM, nullptr, 0, nullptr);
    CBgColliMgr::CreateBgCollision(BANK + 1, 0, nullptr, 0, nullptr);
    EXPECT_NE(IzPrintCapture::text().find("is not a loaded data block"), std::string::npos);
    EXPECT_EQ(CBgColliMgr::CreateBgCollisionMulti(BANK, TRUNCATED, nullptr, 0, nullptr), 0);
    EXPECT_TRUE(CBgColliMgr::ms_pList.empty());
}

}  // namespace
