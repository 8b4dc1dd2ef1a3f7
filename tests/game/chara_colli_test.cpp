// Tests of the character collision: the collision data reader, the shape
// placement, the holder registry, the attack pass and the body pushes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/app/pause_mgr.h"
#include "game/players/bg_colli_mgr.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "graphics/hy_shot.h"
#include "graphics/hy_object3d.h"
#include "tests/game/colli_data_writer.h"
#include "tests/graphics/hy_object_manager_fixture.h"
#include "tests/system/iz_print_capture.h"
#include "toolkit/task/ml_task.h"

using collidata::V3;

namespace {

// Sets w as well as x, y and z, so no vector built here carries a stray fourth component into a
// length or a matrix product.
KfVectorNNGL vec(float x, float y, float z) {
    KfVectorNNGL v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = 0;
    return v;
}

// Checks with EXPECT rather than ASSERT, so a wrong vector reports all its bad components at once.
// The argument is expanded three times and must therefore have no side effects.
#define EXPECT_VEC(v, X, Y, Z)              \
    do {                                    \
        EXPECT_NEAR((v).x, (X), 1e-4f);     \
        EXPECT_NEAR((v).y, (Y), 1e-4f);     \
        EXPECT_NEAR((v).z, (Z), 1e-4f);     \
    } while (0)
// The same check for the plain float arrays in which a hit message carries its position, normal
// and direction.
#define EXPECT_ARR(a, X, Y, Z)              \
    do {                                    \
        EXPECT_NEAR((a)[0], (X), 1e-4f);    \
        EXPECT_NEAR((a)[1], (Y), 1e-4f);    \
        EXPECT_NEAR((a)[2], (Z), 1e-4f);    \
    } while (0)

// Gives back the reader's own result: 1 when the block was stored under the key, 0 when it was
// refused or the key was already taken. The buffer is freed on return, so whatever the tests read
// from the cache later must have been copied out of it.
int store(const collidata::Data& d, int key) {
    const std::vector<uint8_t> b = collidata::block(d);
    // An exact-size copy, so a read past the end is caught by the sanitizer.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[b.size()]);
    std::memcpy(exact.get(), b.data(), b.size());
    return CCollisionFileManage::CreateFromBlock(exact.get(), uint32_t(b.size()), key);
}

// Elements 12 to 14 hold the move and elements 0, 4 and 8 each start the image of one axis. The
// tests that fill in a rotation by hand rely on this layout.
KfMatrixNNGL translation(float x, float y, float z) {
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

// A holder that records its messages.
class RecHolder : public CCharaCollision {
public:
    using CCharaCollision::CCharaCollision;
    // Keeps a copy of the message instead of the pointer, so a test can look at it after the scan
    // has finished.
    void ColliHitMsg(HitMsgParam* m) override {
        got.push_back(*m);
        when.push_back(++clock);
    }
    std::vector<HitMsgParam> got;
    std::vector<int> when;  // delivery order over all recording holders
    // Shared by all recording holders and not reset between tests, so two values of `when` tell
    // which message came first but their absolute size means nothing.
    static int clock;
};
int RecHolder::clock = 0;

// Stands in for whatever owns a wall or a sub weapon: it takes messages but has no shape and is in
// no holder list.
class RecReceiver : public CColliHitMsg {
public:
    void ColliHitMsg(HitMsgParam* m) override { got.push_back(*m); }
    std::vector<HitMsgParam> got;
};

KfVectorNNGL g_cam;
int g_haveCam = 0;
// Returning 0 with the output untouched plays a frame in which there is no camera position. The
// attack pass must then do without its nearest-to-camera order.
int testCamera(KfVectorNNGL* out) {
    if (g_haveCam) {
        *out = g_cam;
    }
    return g_haveCam;
}

// Managers under a task root, camera at the origin, cache and background empty.
class CharaColliTest : public hytest::ObjectManagerTest {
protected:
    // The collision cache and the pause state are global, so both are cleared first; otherwise a
    // key stored by an earlier test would make a later store return 0.
    void SetUp() override {
        hytest::ObjectManagerTest::SetUp();
        CCollisionFileManage::DestroyAll();
        g_CPauseMgr.Init();
        // Both managers hang from this one task, so deleting it in TearDown takes them down
        // together.
        root_ = new MlTask(&tasks_);
        atk_ = new_AttackColliMgr(root_);
        body_ = new_BodyColliMgr(root_);
        g_cam = vec(0, 0, 0);
        g_haveCam = 1;
        // The camera hook is a global function pointer. The old one is kept so that TearDown can
        // put it back for tests outside this fixture.
        savedCamera_ = g_pfnAttackColliGetCamPosition;
        g_pfnAttackColliGetCamPosition = testCamera;
    }
    // The order matters: holders go first, while the managers whose lists they leave are still
    // alive; then the walls; then the task root with the managers.
    void TearDown() override {
        holders_.clear();
        // The map holds raw pointers, so each wall is deleted by hand before the entries are
        // cleared.
        for (auto& kv : CBgColliMgr::ms_pList) {
            delete kv.second;
        }
        CBgColliMgr::ms_pList.clear();
        delete root_;
        // Both global pointers must be null once the root is gone, or a holder destroyed later
        // would reach for a dead manager.
        EXPECT_EQ(g_pCAttackColliMgr, nullptr);
        EXPECT_EQ(g_pCBodyColliMgr, nullptr);
        g_pfnAttackColliGetCamPosition = savedCamera_;
        CCollisionFileManage::DestroyAll();
        hytest::ObjectManagerTest::TearDown();
    }

    // A one-quad wall across the z axis at z, facing -z (toward the camera).
    void wall(float z, CColliHitMsg* receiver, int key = 0x9F0150) {
        // The corner order decides the facing: (c1 - c0) x (c2 - c0) is (0, 100, 0) x (100, 0, 0),
        // which points along -z. Swapping the middle corners would turn the wall round.
        KfVectorNNGL c[4] = {vec(-50, -50, z), vec(-50, 50, z), vec(50, -50, z), vec(50, 50, z)};
        // The key must be free. Assigning over a used key would drop the old wall's pointer
        // without deleting it, so a test that wants a second wall clears the map first or passes
        // another key.
        CBgColliMgr::ms_pList[key] = new CBgColliSub(c, 4, eMATBG(1), receiver);
    }
    // A one-quad wall across the x axis at x.
    void wallX(float x, CColliHitMsg* receiver, int key) {
        // Here (c1 - c0) x (c2 - c0) is (0, 0, 100) x (0, 100, 0), which points along -x.
        KfVectorNNGL c[4] = {vec(x, -50, -50), vec(x, -50, 50), vec(x, 50, -50), vec(x, 50, 50)};
        CBgColliMgr::ms_pList[key] = new CBgColliSub(c, 4, eMATBG(1), receiver);
    }

    // An enemy of key at (x, y, z) placed by its matrix (no model).
    RecHolder* enemy(int key, float x, float y, float z) {
        // The holder gets the address of the matrix, so both live in one heap block that stays put
        // while the vector of holders grows.
        auto h = std::make_unique<Place>();
        h->m = translation(x, y, z);
        // With the no-model mark in the model slot the holder enters the attack and body lists by
        // itself, so no Add call follows here as it does for stage objects. The key picks the
        // cached shapes and must have been stored before the scan.
        h->h.reset(new RecHolder(nullptr, nullptr, nullptr, &h->m, nullptr, CharaColliNoModel(), key, nullptr));
        RecHolder* r = h->h.get();
        holders_.push_back(std::move(h));
        return r;
    }
    // A stage object of kind 258, 259 or 262 shaped by its body capsule.
    RecHolder* object(int kind, V3 a, V3 b, float r, bool add = true) {
        auto h = std::make_unique<Place>();
        // The matrix is the identity, so the capsule's ends are given directly in world
        // coordinates.
        h->m = translation(0, 0, 0);
        h->c.start = vec(a.x, a.y, a.z);
        h->c.end = vec(b.x, b.y, b.z);
        h->c.radius = r;
        h->h.reset(new RecHolder(nullptr, nullptr, nullptr, &h->m, &h->c, nullptr, kind, nullptr));
        // A stage object without a model does not enter the list on construction. Passing false
        // leaves it out, for tests that need a holder the manager does not know.
        if (add) {
            atk_->Add(h->h.get());
        }
        RecHolder* ret = h->h.get();
        holders_.push_back(std::move(h));
        return ret;
    }
    // Only queues the shot; nothing is hit until Scan or Post runs. The request is a local that
    // ends with this call, so the queue has to hold its own copy.
    void shoot(int type, int player, KfVectorNNGL origin, KfVectorNNGL dir) {
        const CAttackRequest r = CAttackRequest::Line(type, player, origin, dir);
        atk_->ReqAttack(&r);
    }

    // The holder is declared last and is therefore destroyed first, before the matrix and the
    // capsule it points to.
    struct Place {
        KfMatrixNNGL m;
        IzCollisionCapsule c;
        std::unique_ptr<RecHolder> h;
    };

    MlTaskSystem tasks_;
    MlTask* root_ = nullptr;
    CAttackColliMgr* atk_ = nullptr;
    CBodyColliMgr* body_ = nullptr;
    std::vector<std::unique_ptr<Place>> holders_;
    AttackColliCamPosFn savedCamera_ = nullptr;
};

// ---------------- collision data reader ----------------

TEST(CollisionFile, MixedRecordsAreReadAtTheirExactSizes) {
    // These tests use no fixture, so they empty the global cache themselves, here and at the end.
    CCollisionFileManage::DestroyAll();
    collidata::Data d;
    // One record of each shape, with an unknown type 9 in the middle. The reader has to step over
    // exactly that record's length, or the triangle and rectangle after it would be read from
    // shifted bytes.
    d.prims = {collidata::capsule(1, {1, 2, 3}, {0, 0, 0}, {0, 0, 10}, 0.5f, 5.5f, {0, 0, 5}),
               collidata::sphere(2, {4, 5, 6}, 1.25f), collidata::raw(9, 7),
               collidata::tri(3, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2.5f, {7, 8, 9}),
               collidata::rect(4, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1.5f, {11, 12, 13}, 1.75f, {14, 15, 16})};
    // One entry per node, not per primitive: nodes 0 to 4 have the classes 0, 3, 5, 6 and 1. That
    // both counts are 5 here is a coincidence.
    d.hitClasses = {0, 3, 5, 6, 1};
    ASSERT_EQ(store(d, 40), 1);
    int count = -1;
    const CCollisionFileManage::Primitive* p = CCollisionFileManage::GetPtr(40, &count);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(count, 5);
    EXPECT_EQ(p[0].type, 1);
    EXPECT_EQ(p[0].node, 1);
    EXPECT_FLOAT_EQ(p[0].offset[2], 3.0f);
    EXPECT_VEC(p[0].capsule->capsule.end, 0, 0, 10);
    EXPECT_FLOAT_EQ(p[0].capsule->culling.radius, 5.5f);
    EXPECT_FLOAT_EQ(p[1].sphere->radius, 1.25f);
    EXPECT_EQ(p[2].type, 9);
    EXPECT_EQ(p[2].node, 7);
    // An unknown type keeps its place, type and node in the list but has no shape, so code walking
    // the list must check the pointer before using it.
    EXPECT_FALSE(p[2].capsule || p[2].sphere || p[2].tri || p[2].rect);
    EXPECT_VEC(p[3].tri->v[2], 0, 0, 1);
    EXPECT_VEC(p[3].tri->culling.centre, 7, 8, 9);
    // The rectangle has a culling sphere for each of its two triangles. Distinct numbers in both
    // show a swap of A and B or a slip in the field order.
    EXPECT_FLOAT_EQ(p[4].rect->cullingB.radius, 1.75f);
    EXPECT_VEC(p[4].rect->cullingB.centre, 14, 15, 16);
    EXPECT_VEC(p[4].rect->cullingA.centre, 11, 12, 13);
    const CCollisionFileManage::EnemyCollision* e = CCollisionFileManage::GetEntry(40);
    ASSERT_EQ(e->tableCount, 5);
    EXPECT_EQ(e->nodeTable[3].hitClass, 6);
    // The values differ by table in the top digit and by row in the low digits, so a read from the
    // wrong table or row shows up. The cast compares bit patterns, whatever the sign.
    EXPECT_EQ(uint32_t(e->tableA[2].w[3]), 0xA0000002u);
    EXPECT_EQ(uint32_t(e->tableB[4].w[0]), 0xB0000004u);
    CCollisionFileManage::DestroyAll();
    // The entry is gone after DestroyAll, so the pointers p and e taken above must not be used
    // from here on.
    EXPECT_EQ(CCollisionFileManage::GetEntry(40), nullptr);
}

TEST(CollisionFile, EmptyPrimitivesAndEmptyTables) {
    CCollisionFileManage::DestroyAll();
    collidata::Data none;
    none.hitClasses = {1, 2};
    ASSERT_EQ(store(none, 41), 1);
    // Starts at 9 so that the 0 below proves GetPtr wrote the count.
    int count = 9;
    CCollisionFileManage::GetPtr(41, &count);
    EXPECT_EQ(count, 0);
    // A block without primitives is still a cached entry, which sets it apart from a key that was
    // not stored at all.
    ASSERT_NE(CCollisionFileManage::GetEntry(41), nullptr);

    // Without tables there is nothing to look a node up in, so the primitives on nodes 0 and 3
    // must both come out with a null nodeEntry instead of an index past an empty table.
    collidata::Data noTables;
    noTables.prims = {collidata::sphere(0, {0, 0, 0}, 1), collidata::sphere(3, {0, 0, 0}, 1)};
    ASSERT_EQ(store(noTables, 42), 1);
    const CCollisionFileManage::EnemyCollision* e = CCollisionFileManage::GetEntry(42);
    EXPECT_EQ(e->tableCount, 0);
    EXPECT_TRUE(e->tableA.empty() && e->tableB.empty() && e->nodeTable.empty());
    KfMatrixNNGL m = translation(0, 0, 0);
    RecHolder h(nullptr, nullptr, nullptr, &m, nullptr, nullptr, 42, nullptr);
    // SetNodeSubFunction hands over ownership of the parts, hence the unique_ptr here and in the
    // other placement tests.
    std::unique_ptr<ColliParts> parts(CCollisionUtl::SetNodeSubFunction(&h, nullptr, nullptr, 42));
    ASSERT_TRUE(parts);
    for (const ColliPartsPrim& p : parts->primitives) {
        EXPECT_EQ(p.nodeEntry, nullptr);
    }
    // P = 0 gives no shapes.
    EXPECT_EQ(CCollisionUtl::SetNodeSubFunction(&h, nullptr, nullptr, 41), nullptr);
    CCollisionFileManage::DestroyAll();
}

TEST(CollisionFile, CreateWithMinusOneOrACachedKeyChangesNothing) {
    CCollisionFileManage::DestroyAll();
    collidata::Data d;
    d.prims = {collidata::sphere(0, {0, 0, 0}, 2)};
    ASSERT_EQ(store(d, 43), 1);
    const CCollisionFileManage::EnemyCollision* first = CCollisionFileManage::GetEntry(43);
    // Differs from the stored block in both count and radius, so an overwrite or a merge would
    // show in the checks on `first`.
    collidata::Data other;
    other.prims = {collidata::sphere(0, {0, 0, 0}, 7), collidata::sphere(0, {0, 0, 0}, 7)};
    EXPECT_EQ(store(other, 43), 0);
    IzPrintCapture capture;
    CCollisionFileManage::Create(12345, 0, 43);  // not even a bank: the cached key is never read again
    CCollisionFileManage::Create(12345, 0, -1);
    // An empty log shows that neither call got as far as trying the bank, which would have failed.
    EXPECT_EQ(IzPrintCapture::text(), "");
    EXPECT_EQ(CCollisionFileManage::EnemyCollisionDataList.size(), 1u);
    EXPECT_EQ(CCollisionFileManage::GetEntry(43), first);
    EXPECT_EQ(first->count, 1);
    EXPECT_FLOAT_EQ(first->primitives[0].sphere->radius, 2.0f);
    // -1 is refused even with a valid block, so it can serve as the key of something without
    // collision data.
    EXPECT_EQ(store(d, -1), 0);
    EXPECT_EQ(CCollisionFileManage::EnemyCollisionDataList.size(), 1u);
    CCollisionFileManage::DestroyAll();
}

TEST(CollisionFile, UnknownKeyLogsTheMiss) {
    CCollisionFileManage::DestroyAll();
    IzPrintCapture capture;
    // A stale count of 5 next to a null pointer would send a caller's loop through null, so a miss
    // has to reset it to 0.
    int count = 5;
    EXPECT_EQ(CCollisionFileManage::GetPtr(77, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_NE(IzPrintCapture::text().find("ENEMY NO [77] COLLISION MISS"), std::string::npos);
}

// Blocks whose counts, offsets or records run past their end are refused.
TEST(CollisionFile, BlocksRunningPastTheirEndAreRefused) {
    // A valid block from which each case below changes one thing. Each refusal can then be put
    // down to that change, and the expected part of the message tells which check made it.
    collidata::Data good;
    good.prims = {collidata::capsule(0, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, 1, 2, {0, 0, 0.5f}),
                  collidata::rect(0, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1, {0, 0, 0}, 1, {0, 0, 0})};
    good.hitClasses = {1, 2};
    const std::vector<uint8_t> whole = collidata::block(good);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::vector<Case> cases;
    // 10 bytes end inside the first header, 28 bytes leave that header whole but cut the one the
    // body offset leads to, and dropping the last byte cuts the tables.
    cases.push_back({"header cut", std::vector<uint8_t>(whole.begin(), whole.begin() + 10), "too short"});
    cases.push_back({"body header cut", std::vector<uint8_t>(whole.begin(), whole.begin() + 28), "body offset"});
    cases.push_back({"tables cut", std::vector<uint8_t>(whole.begin(), whole.end() - 1), "run past the body"});
    {
        std::vector<uint8_t> b = whole;
        // Close to the largest signed 32-bit value: adding 16 or more overflows a signed sum, so a
        // check written as offset plus size against the length could pass by mistake.
        const uint32_t off = 0x7FFFFFF0u;
        std::memcpy(b.data() + 8, &off, 4);
        cases.push_back({"body offset past end", b, "body offset"});
    }
    {
        collidata::Data d = good;
        // With rows of 16 bytes this count makes a table of 2^32 bytes, which wraps to 0 in 32-bit
        // arithmetic and would seem to fit.
        d.tableCountOverride = 0x10000000;
        cases.push_back({"table count huge", collidata::block(d), "run past the body"});
    }
    {
        collidata::Data d = good;
        d.primBytesDelta = -20;  // the rectangle no longer fits in S
        cases.push_back({"record past S", collidata::block(d), "runs past the"});
    }
    {
        collidata::Data d = good;
        d.primCountOverride = 3;  // one record more than S holds
        cases.push_back({"count past S", collidata::block(d), "runs past the"});
    }
    {
        collidata::Data d = good;
        // Far below zero whatever the small true size was. Taken as unsigned it would look like a
        // huge size, so the reader has to test the sign.
        d.primBytesDelta = -0x7FFFFFFF;
        cases.push_back({"negative S", collidata::block(d), "negative"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Frees key 50 each time round; a cached key would also give 0 and hide what the case is
        // meant to show.
        CCollisionFileManage::DestroyAll();
        IzPrintCapture capture;
        // The copy has exactly the size of the case, so a check that reads a field before testing
        // the length touches memory outside the allocation.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.bytes.size()]);
        std::memcpy(exact.get(), c.bytes.data(), c.bytes.size());
        EXPECT_EQ(CCollisionFileManage::CreateFromBlock(exact.get(), uint32_t(c.bytes.size()), 50), 0);
        EXPECT_EQ(CCollisionFileManage::GetEntry(50), nullptr);
        EXPECT_NE(IzPrintCapture::text().find(c.message), std::string::npos) << IzPrintCapture::text();
    }
    CCollisionFileManage::DestroyAll();
    // Proves that the refusals came from the changes and not from something wrong with the base
    // block.
    EXPECT_EQ(store(good, 50), 1) << "the uncut block is accepted";
    CCollisionFileManage::DestroyAll();
}

// ---------------- placement ----------------

TEST(CollisionPlacement, CapsuleRectangleAndTriangleBounds) {
    // The bound centre is the midpoint of the axis, z = (3 + 13) / 2 = 8, and the bound radius is
    // half the length plus the capsule's radius, 10 / 2 + 0.75 = 5.75.
    IzCollisionCapsule in;
    in.start = vec(1, 2, 3);
    in.end = vec(1, 2, 13);
    in.radius = 0.75f;
    tagCapsule c;
    CCollisionUtl::MakeHitCapsule(&c, &in);
    EXPECT_VEC(c.boundCentre, 1, 2, 8);
    EXPECT_NEAR(c.boundRadius, 5.75f, 1e-5f);

    // The rectangle is split into two triangles that share the edge from (1, 0, 0) to (-1, 0, 0):
    // one reaches up to (0, 1, 0), the other down to (0, -1, 0). Each has its own bound, moved
    // along with the origin and the matrix.
    collision::CollisionRect r;
    r.a = vec(1, 0, 0);
    r.b = vec(0, 1, 0);
    r.cullingA.radius = 1;
    r.cullingA.centre = vec(0, 0.5f, 0);
    r.cullingB.radius = 1;
    r.cullingB.centre = vec(0, -0.5f, 0);
    KfMatrixNNGL id;
    KfUnitMatrix(&id);
    const KfVectorNNGL origin = vec(0, 0, 0);
    tagRect t;
    CCollisionUtl::MakeHitRect(&t, &origin, &r, &id);
    EXPECT_VEC(t.triA[0], 1, 0, 0);
    EXPECT_VEC(t.triA[1], 0, 1, 0);
    EXPECT_VEC(t.triA[2], -1, 0, 0);
    EXPECT_VEC(t.triB[0], 1, 0, 0);
    EXPECT_VEC(t.triB[1], 0, -1, 0);
    EXPECT_VEC(t.triB[2], -1, 0, 0);
    EXPECT_VEC(t.boundB.center, 0, -0.5f, 0);

    struct TriCase {
        KfVectorNNGL p[3];
    };
    // Two right-angled triangles, one of them in the plane x = 2, and one that is skew to all
    // axes, so a formula that works in just one plane fails.
    const TriCase tris[] = {{{vec(0, 0, 0), vec(4, 0, 0), vec(0, 3, 0)}},
                            {{vec(2, 1, 5), vec(2, 7, 5), vec(2, 1, -3)}},
                            {{vec(1, 2, 3), vec(-4, 0.5f, 2), vec(3, -2, 7)}}};
    for (const TriCase& tc : tris) {
        collision::CollisionTri tri;
        for (int k = 0; k < 3; ++k) tri.v[k] = tc.p[k];
        CCollisionUtl::GetTriCulling(&tri);
        const KfVectorNNGL c = tri.culling.centre;
        // The circumcentre: equally far from all three corners, in their plane.
        const float d0 = (tc.p[0] - c).Length(), d1 = (tc.p[1] - c).Length(), d2 = (tc.p[2] - c).Length();
        EXPECT_NEAR(d0, d1, 1e-3f);
        EXPECT_NEAR(d0, d2, 1e-3f);
        EXPECT_NEAR(tri.culling.radius, d0, 1e-4f);
    }
    // Legs of 4 and 3 give a hypotenuse of 5 and thus a radius of 2.5. The centroid would lie at
    // (1.33, 1, 0), so the two kinds of centre cannot be mistaken for each other.
    collision::CollisionTri right;
    right.v[0] = vec(0, 0, 0);
    right.v[1] = vec(4, 0, 0);
    right.v[2] = vec(0, 3, 0);
    CCollisionUtl::GetTriCulling(&right);
    EXPECT_VEC(right.culling.centre, 2, 1.5f, 0);  // the hypotenuse's midpoint
    EXPECT_NEAR(right.culling.radius, 2.5f, 1e-4f);
}

TEST(CollisionPlacement, TriangleHolderAndBodyCapsuleHolder) {
    // The shape comes from the three corner pointers, not from the cache, so no key is stored. The
    // centre is the corners' mean: (6 / 3, 3 / 3, 3 / 3) = (2, 1, 1).
    const KfVectorNNGL a = vec(0, 0, 0), b = vec(6, 0, 0), c = vec(0, 3, 3);
    RecHolder h(&a, &b, &c, nullptr, nullptr, nullptr, COLLI_KIND_OBJ_TRIANGLE, nullptr);
    std::unique_ptr<ColliParts> p(CCollisionUtl::SetNodeSubFunction(&h, nullptr, nullptr, h.kind));
    ASSERT_TRUE(p);
    ASSERT_EQ(p->count, 1);
    EXPECT_EQ(p->primitives[0].type, 5);
    EXPECT_EQ(p->primitives[0].node, 0);
    // A shape made from the holder itself belongs to no model node, so there is no table row and
    // the hit class has to be handled without one.
    EXPECT_EQ(p->primitives[0].nodeEntry, nullptr);
    EXPECT_EQ(p->hasCentre, 1);
    EXPECT_EQ(p->special, 1);
    EXPECT_VEC(p->centre, 2, 1, 1);
    EXPECT_VEC(p->primitives[0].tri.v[1], 6, 0, 0);

    // The centre is the axis midpoint (0, 2, 0) and the bound radius is 4 / 2 + 1 = 3. The
    // segment's vector is end minus start at full length, not a unit vector.
    IzCollisionCapsule caps;
    caps.start = vec(0, 0, 0);
    caps.end = vec(0, 4, 0);
    caps.radius = 1;
    RecHolder o(nullptr, nullptr, nullptr, nullptr, &caps, nullptr, COLLI_KIND_OBJ_CAPSULE2, nullptr);
    std::unique_ptr<ColliParts> q(CCollisionUtl::SetNodeSubFunction(&o, nullptr, nullptr, o.kind));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->primitives[0].type, 1);
    EXPECT_EQ(q->special, 1);
    EXPECT_VEC(q->centre, 0, 2, 0);
    EXPECT_VEC(q->primitives[0].capsule.segment.vec, 0, 4, 0);
    EXPECT_NEAR(q->primitives[0].capsule.boundRadius, 3.0f, 1e-5f);
}

TEST(CollisionPlacement, NoModelMarkPlacesByMatrixAndOffsets) {
    CCollisionFileManage::DestroyAll();
    collidata::Data d;
    // The nodes 2 and 1 do not affect the placement, as there is no model to take their matrices
    // from, but they still pick the table row: node 2 gives hit class 6.
    d.prims = {collidata::sphere(2, {1, 2, 3}, 0.5f),
               collidata::capsule(1, {0, 0, 0}, {1, 0, 0}, {1, 0, 4}, 0.5f, 2.5f, {1, 0, 2})};
    d.hitClasses = {0, 4, 6};
    ASSERT_EQ(store(d, 60), 1);
    // A quarter turn about z, then a move by (10, 0, 0): (x, y, z) -> (10 - y, x, z).
    KfMatrixNNGL m = translation(10, 0, 0);
    // The image of the x axis becomes (0, 1, 0) and that of the y axis (-1, 0, 0).
    m.m[0] = 0;
    m.m[1] = 1;
    m.m[4] = -1;
    m.m[5] = 0;
    RecHolder h(nullptr, nullptr, nullptr, &m, nullptr, CharaColliNoModel(), 60, nullptr);
    std::unique_ptr<ColliParts> p(CCollisionUtl::SetNodeSubFunction(
        &h, reinterpret_cast<const HyObject3D*>(CharaColliNoModel()), nullptr, 60));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->hasCentre, 0);
    EXPECT_EQ(p->special, 0);
    // The sphere's centre (0, 0, 0) plus its offset (1, 2, 3) goes to (10 - 2, 1, 3) = (8, 1, 3).
    EXPECT_VEC(p->primitives[0].sphere.center, 8, 1, 3);
    ASSERT_NE(p->primitives[0].nodeEntry, nullptr);
    EXPECT_EQ(p->primitives[0].nodeEntry->hitClass, 6);
    // The start (1, 0, 0) goes to (10 - 0, 1, 0). The end and the bound centre take the same path,
    // so the bound stays with the capsule after the turn.
    EXPECT_VEC(p->primitives[1].capsule.capsule.start, 10, 1, 0);
    EXPECT_VEC(p->primitives[1].capsule.capsule.end, 10, 1, 4);
    EXPECT_VEC(p->primitives[1].capsule.boundCentre, 10, 1, 2);
    EXPECT_VEC(p->primitives[1].capsule.segment.vec, 0, 0, 4);
    CCollisionFileManage::DestroyAll();
}

TEST_F(CharaColliTest, Key38NodesHangFromNode6) {
    // Key 38 has a rule of its own: the spheres of nodes 77 and 78 are placed from node 6, and the
    // angle between the y axes of 77 and 78 decides how far apart they stand.
    collidata::Data d;
    d.prims = {collidata::sphere(77, {0, 0, 0}, 1), collidata::sphere(78, {0, 0, 0}, 1)};
    ASSERT_EQ(store(d, 38), 1);
    // 79 matrices, because node 78 is the highest index used.
    std::vector<KfMatrixNNGL> nodes(79);
    for (KfMatrixNNGL& n : nodes) KfUnitMatrix(&n);
    // Node 6 alone is moved to x = 100, so a centre at x = 100 proves which node the spheres hang
    // from.
    nodes[6] = translation(100, 0, 0);
    nodes[77] = translation(-50, -50, -50);  // its own matrix is not used
    HyNnMatrixShot shot = {};
    shot.nodeCount = 79;
    shot.nodeMatrices = nodes.data();
    KfMatrixNNGL world = translation(0, 0, 0);
    HyObject3D* model = keep(new HyObject3D());

    struct Case {
        const char* name;
        KfVectorNNGL y78;  // node 78's up axis; node 77's is (0, 1, 0)
        float factor;
        float z77, z78;
    };
    // Completes (0, 0.3, s) to unit length, so the dot product with node 77's y axis is exactly
    // 0.3.
    const float s = std::sqrt(1.0f - 0.3f * 0.3f);
    // The factor is (|dot| - 0.441) / 0.559, held at 0 below 0.441, and the spheres stand at z =
    // -/+(10 - 2 * factor). Parallel axes give 1 and thus 8; a dot of 0.3 gives 0 and thus 10. The
    // sign of the dot does not matter.
    const Case cases[] = {{"parallel", vec(0, 1, 0), 1.0f, -8, 8},
                          {"opposite", vec(0, -1, 0), 1.0f, -8, 8},
                          {"below 0.441", vec(0, 0.3f, s), 0.0f, -10, 10},
                          {"crossed", vec(1, 0, 0), 0.0f, -10, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Node 78 turned so that its y axis is y78 (an orthonormal frame).
        KfMatrixNNGL r;
        KfUnitMatrix(&r);
        const KfVectorNNGL y = c.y78;
        // The helper axis has to be at right angles to y. For y = (1, 0, 0) the usual x axis would
        // coincide with it and the cross product below would be zero, so the z axis is taken
        // instead.
        const KfVectorNNGL x = std::fabs(y.x) > 0.5f ? vec(0, 0, 1) : vec(1, 0, 0);
        const KfVectorNNGL z = vec(x.y * y.z - x.z * y.y, x.z * y.x - x.x * y.z, x.x * y.y - x.y * y.x);
        r.m[0] = x.x; r.m[1] = x.y; r.m[2] = x.z;
        r.m[4] = y.x; r.m[5] = y.y; r.m[6] = y.z;
        r.m[8] = z.x; r.m[9] = z.y; r.m[10] = z.z;
        nodes[78] = r;
        RecHolder h(nullptr, nullptr, nullptr, &world, nullptr, nullptr, 38, nullptr);
        std::unique_ptr<ColliParts> p(CCollisionUtl::SetNodeSubFunction(&h, model, &shot, 38));
        ASSERT_TRUE(p);
        // The factor is a static left behind by the latest placement, so it must be read before
        // another key 38 holder is placed.
        EXPECT_NEAR(CCollisionUtl::s_Key38Factor, c.factor, 1e-5f);
        EXPECT_VEC(p->primitives[0].sphere.center, 100, -11, c.z77);
        EXPECT_VEC(p->primitives[1].sphere.center, 100, -11, c.z78);
    }
    // Midway: |Y77 . Y78| = 0.7205 gives factor 0.5.
    const float dot = 0.441f + 0.559f * 0.5f;
    KfMatrixNNGL r;
    KfUnitMatrix(&r);
    // A turn about the x axis by the angle whose cosine is dot, which keeps the matrix
    // orthonormal. With dot = 0.441 + 0.2795 = 0.7205 the factor is 0.5 and the spheres stand at
    // 10 - 2 * 0.5 = 9.
    r.m[4] = 0; r.m[5] = dot; r.m[6] = std::sqrt(1 - dot * dot);
    r.m[8] = 0; r.m[9] = -std::sqrt(1 - dot * dot); r.m[10] = dot;
    nodes[78] = r;
    RecHolder h(nullptr, nullptr, nullptr, &world, nullptr, nullptr, 38, nullptr);
    std::unique_ptr<ColliParts> p(CCollisionUtl::SetNodeSubFunction(&h, model, &shot, 38));
    ASSERT_TRUE(p);
    EXPECT_NEAR(CCollisionUtl::s_Key38Factor, 0.5f, 1e-4f);
    EXPECT_VEC(p->primitives[0].sphere.center, 100, -11, -9);
    EXPECT_VEC(p->primitives[1].sphere.center, 100, -11, 9);
}

// ---------------- registry ----------------

size_t countIn(const std::vector<CCharaCollision*>& l, const CCharaCollision* h) {
    // Counts instead of searching, so a holder that was entered twice is noticed.
    size_t n = 0;
    for (const CCharaCollision* e : l) n += e == h;
    return n;
}

TEST_F(CharaColliTest, HoldersEnterAndLeaveTheirListsByKind) {
    HyObject3D* model = keep(new HyObject3D());
    KfMatrixNNGL m = translation(0, 0, 0);
    struct Case {
        int kind;
        HyObject3D** slot;
        size_t main, bodyList, joint;
    };
    // The expected numbers are entries in the attack list, the body list and the joint list. Kind
    // 257 is for joints alone, kind 33 enters all three, and a null model slot keeps a holder out
    // of every list, even kind 33.
    const Case cases[] = {{257, &model, 0, 0, 1}, {33, &model, 1, 1, 1}, {70, &model, 1, 1, 0},
                          {256, CharaColliNoModel(), 1, 1, 0}, {33, nullptr, 0, 0, 0}, {258, nullptr, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        {
            // The holder lives in an inner block, so the checks after it see what its destructor
            // leaves in the lists.
            RecHolder h(nullptr, nullptr, nullptr, &m, nullptr, c.slot, c.kind, nullptr);
            EXPECT_EQ(countIn(atk_->m_List, &h), c.main);
            EXPECT_EQ(countIn(body_->m_List, &h), c.bodyList);
            EXPECT_EQ(countIn(atk_->m_VsJointList, &h), c.joint);
            EXPECT_EQ(countIn(body_->m_VsJointList, &h), 0u);
            // Zero only where the slot leads to a real model; both the no-model mark and a null
            // slot set it to 1.
            EXPECT_EQ(h.noRagDoll, (c.slot == &model) ? 0 : 1);
        }
        EXPECT_TRUE(atk_->m_List.empty());
        EXPECT_TRUE(atk_->m_VsJointList.empty());
        EXPECT_TRUE(body_->m_List.empty());
    }
}

TEST_F(CharaColliTest, AddTwiceRemoveOnceAndRemovingAnAbsentHolder) {
    // object() has already added both, so the second Add(a) below makes the list a, b, a, and the
    // null is ignored: three entries.
    RecHolder* a = object(258, {0, 0, 0}, {0, 1, 0}, 1);
    RecHolder* b = object(259, {0, 0, 0}, {0, 1, 0}, 1);
    atk_->Add(a);
    atk_->Add(nullptr);
    ASSERT_EQ(atk_->m_List.size(), 3u);
    // Takes out the first matching entry alone, which leaves b, a. The order of the rest is kept.
    atk_->Remove(a);
    EXPECT_EQ(countIn(atk_->m_List, a), 1u);
    EXPECT_EQ(atk_->m_List[0], b) << "later entries move up";
    const std::vector<CCharaCollision*> before = atk_->m_List;
    // Built with add = false, so the attack manager has no entry for it. Removing it, or removing
    // `a` from the body list it is not in, must leave the attack list as it was.
    RecHolder* c = object(262, {0, 0, 0}, {0, 1, 0}, 1, false);
    atk_->Remove(c);
    body_->Remove(a);
    EXPECT_EQ(atk_->m_List, before);
}

TEST_F(CharaColliTest, PartWithoutReceiverSwallowsAndWithOneForwards) {
    KfMatrixNNGL m = translation(0, 0, 0);
    // The forward pointer starts out null, and the first message has to be dropped quietly instead
    // of being passed through it.
    CCharaCollisionPart part(nullptr, nullptr, nullptr, &m, nullptr, nullptr, 258, nullptr);
    HitMsgParam msg = {};
    msg.kind = 4;
    part.ColliHitMsg(&msg);  // nothing to forward to
    RecReceiver rec;
    part.forward = &rec;
    // All message kinds the passes send, 0 to 6, go through; the part does not filter by kind.
    for (int k = 0; k <= 6; ++k) {
        msg.kind = k;
        part.ColliHitMsg(&msg);
    }
    ASSERT_EQ(rec.got.size(), 7u);
    EXPECT_EQ(rec.got[6].kind, 6);
}

TEST_F(CharaColliTest, PausedNoScanButJointPartsReleased) {
    collidata::Data d;
    d.prims = {collidata::sphere(0, {0, 0, 0}, 2)};
    ASSERT_EQ(store(d, 33), 1);
    HyObject3D* model = keep(new HyObject3D());
    KfMatrixNNGL m = translation(0, 0, 5);
    RecHolder h(nullptr, nullptr, nullptr, &m, nullptr, &model, 33, nullptr);
    // Kind 33 is in the joint list, so this builds its joint parts. They belong to the frame and
    // are released in PostOut.
    atk_->ScanVsJoint();
    ASSERT_NE(h.jointParts, nullptr);
    // The request does not pause by itself; the manager's Main carries it out, which is why both
    // calls are needed before the state is checked.
    g_CPauseMgr.RequestToggle();
    g_CPauseMgr.Main();
    ASSERT_TRUE(g_CPauseMgr.paused);
    shoot(ATKTYPE_LINE, 0, vec(0, 0, 0), vec(0, 0, 1));
    atk_->Post();
    EXPECT_TRUE(h.got.empty());
    EXPECT_EQ(atk_->m_Requests.size(), 1u) << "nothing resolved while paused";
    // Must run even while paused. If it were skipped along with the scan, the parts of the last
    // frame would still be there when the next ones are built.
    atk_->PostOut();
    EXPECT_EQ(h.jointParts, nullptr);
    EXPECT_EQ(atk_->jointsBuilt, 0);
    // Ends the pause. The shot queued during it has waited and is resolved now: the sphere of
    // radius 2 at z = 5 lies in its path.
    g_CPauseMgr.Init();
    atk_->Post();
    ASSERT_EQ(h.got.size(), 1u);
    EXPECT_EQ(h.got[0].kind, 0);
}

// ---------------- attack pass ----------------

// Enemies with a capsule primitive on node 1 (hit class 4) along z.
class AttackTest : public CharaColliTest {
protected:
    // The shapes are stored after the base set-up because that empties the cache.
    void SetUp() override {
        CharaColliTest::SetUp();
        collidata::Data d;
        d.prims = {collidata::capsule(1, {0, 0, 0}, {0, -2, 0}, {0, 2, 0}, 1.0f, 3.0f, {0, 0, 0})};
        // Indexed by node, so the entries before the used node are padding: node 1 has class 4
        // here, and node 2 has class 2 in the other block.
        d.hitClasses = {0, 4};
        ASSERT_EQ(store(d, 100), 1);
        collidata::Data s;
        s.prims = {collidata::sphere(2, {0, 0, 0}, 1.5f)};
        s.hitClasses = {0, 0, 2};
        ASSERT_EQ(store(s, 101), 1);
    }
};

TEST_F(AttackTest, NearestByCapsuleEndIsHitEvenIfTheOtherIsReachedFirst) {
    // A: a long capsule whose end is near the camera but whose surface on the
    // shot line lies beyond B.
    collidata::Data d;
    // The shape hangs on node 0 and no hit classes are given, so a hit on it has to report class
    // 0.
    d.prims = {collidata::capsule(0, {0, 0, 0}, {0, 0, 0}, {0, 0, 20}, 0.5f, 11, {0, 0, 10})};
    ASSERT_EQ(store(d, 102), 1);
    RecHolder* b = enemy(100, 3, 0, 12);  // capsule at x = 3, z = 12, radius 1
    RecHolder* a = enemy(102, 3, 3, 4);   // axis from (3, 3, 4) to (3, 3, 24)
    // The shot runs from (3, 10, 0) down and forward through both.
    const KfVectorNNGL o = vec(3, 10, 0);
    // Already of unit length (0.36 + 0.64 = 1), which the hand-made entry calculation below
    // depends on.
    const KfVectorNNGL dir = vec(0, -0.6f, 0.8f);
    shoot(ATKTYPE_LINE, 1, o, dir);
    atk_->Scan();
    // Keys from the camera at the origin: a's nearest end (3, 3, 4) gives
    // 34 - 0.25; b's ends (3, +-2, 12) give 157 - 1.
    ASSERT_EQ(a->got.size(), 1u);
    EXPECT_TRUE(b->got.empty());
    const HitMsgParam& m = a->got[0];
    EXPECT_EQ(m.kind, 0);
    EXPECT_EQ(m.player, 1);
    EXPECT_EQ(m.part, 0);
    EXPECT_EQ(m.hitClass, 0);
    EXPECT_EQ(m.noPosition, 0);
    EXPECT_ARR(m.dir, 0, -0.6f, 0.8f);
    // Independent: the shot meets a's axis line x = 3, y = 3 at t = 7/0.6;
    // the sphere of radius 0.5 about the nearest axis point (3, 3, z0).
    const float t0 = 7.0f / 0.6f;
    // z0 = 0.8 * 7 / 0.6 = 9.33, which lies between the ends 4 and 24, so the nearest axis point
    // is inside the capsule and not one of its ends.
    const float z0 = 0.8f * t0;
    // Entry: |o + d t - (3, 3, z0)| = 0.5 along the unit direction.
    const float b2 = 2 * (-0.6f * 7.0f + 0.8f * (0 - z0)) ;
    // The quadratic t^2 + b2 t + c2 = 0 with b2 = -23.33 and c2 = 135.86. The smaller root is the
    // entry: (23.33 - 1) / 2 = 11.17, half a unit before t0 as the line runs through the sphere's
    // centre. That gives y = 3.3 and z = 8.93.
    const float c2 = 49.0f + z0 * z0 - 0.25f;
    const float te = (-b2 - std::sqrt(b2 * b2 - 4 * c2)) / 2;
    EXPECT_NEAR(m.pos[1], 10 - 0.6f * te, 2e-3f);
    EXPECT_NEAR(m.pos[2], 0.8f * te, 2e-3f);
    // The line goes through the centre of the sphere, so the outward normal at the entry is
    // exactly the reverse of the direction.
    EXPECT_ARR(m.normal, 0, 0.6f, -0.8f);

    // Alone, b is hit with its node's part and hit class.
    a->disabled = 1;
    shoot(ATKTYPE_LINE, 0, vec(3, 0, 0), vec(0, 0, 1));
    atk_->Scan();
    ASSERT_EQ(b->got.size(), 1u);
    EXPECT_EQ(b->got[0].part, 1);
    EXPECT_EQ(b->got[0].hitClass, 4);
    // The axis is at z = 12 and the radius is 1, so the shot enters at z = 11.
    EXPECT_ARR(b->got[0].pos, 3, 0, 11);
    EXPECT_ARR(b->got[0].normal, 0, 0, -1);
    EXPECT_EQ(a->got.size(), 1u) << "a disabled holder is passed over";
}

TEST_F(AttackTest, WallsSkyAndFictitiousShots) {
    RecReceiver wallRec;
    // Stands 10 units behind the wall, so the first shot must stop at the wall and leave this
    // holder's list empty.
    RecHolder* e = enemy(100, 0, 0, 20);
    wall(10, &wallRec);
    // Behind the wall: the wall gets the shot with player and direction.
    shoot(ATKTYPE_LINE, 1, vec(0, 0, 0), vec(0, 0, 1));
    atk_->Scan();
    EXPECT_TRUE(e->got.empty());
    ASSERT_EQ(wallRec.got.size(), 1u);
    const HitMsgParam& w = wallRec.got[0];
    EXPECT_EQ(w.kind, 0);
    EXPECT_EQ(w.player, 1);
    EXPECT_ARR(w.dir, 0, 0, 1);
    EXPECT_EQ(w.noPosition, 0);
    EXPECT_EQ(w.part, 0);
    EXPECT_ARR(w.pos, 0, 0, 10);
    EXPECT_ARR(w.normal, 0, 0, -1);

    // Nothing in line: the wall still learns the shooter and the direction
    // (a door counting shots to the shooter depends on it).
    for (int p : {0, 1, 2}) {
        wallRec.got.clear();
        // The direction has length 2 on purpose: the message has to carry it as it was asked for,
        // not made unit length, while the position is still the true crossing at z = 10.
        shoot(ATKTYPE_LINE, p, vec(20, 0, 0), vec(0, 0, 2));
        atk_->Scan();
        ASSERT_EQ(wallRec.got.size(), 1u);
        EXPECT_EQ(wallRec.got[0].player, p);
        EXPECT_ARR(wallRec.got[0].dir, 0, 0, 2);
        EXPECT_ARR(wallRec.got[0].pos, 20, 0, 10);
    }
    wallRec.got.clear();

    // Into the sky (away from the wall): nothing at all.
    wallRec.got.clear();
    shoot(ATKTYPE_LINE, 0, vec(0, 0, 0), vec(0, 0, -1));
    atk_->Scan();
    EXPECT_TRUE(wallRec.got.empty());
    EXPECT_TRUE(e->got.empty());

    // A fictitious shot into the wall: no background message.
    shoot(ATKTYPE_FICTITIOUS, 0, vec(0, 0, 0), vec(0, 0, 1));
    atk_->Scan();
    EXPECT_TRUE(wallRec.got.empty());

    // Without a camera position: no character, but the wall still hears of it.
    for (auto& kv : CBgColliMgr::ms_pList) delete kv.second;
    // The entries must go along with the walls, or TearDown would delete the same pointers again.
    CBgColliMgr::ms_pList.clear();
    // The new wall stands behind the enemy at z = 20, so the enemy is the nearer target and its
    // lack of a message can only come from the missing camera.
    wall(30, &wallRec);
    g_haveCam = 0;
    shoot(ATKTYPE_LINE, 1, vec(0, 0, 0), vec(0, 0, 1));
    atk_->Scan();
    EXPECT_TRUE(e->got.empty());
    ASSERT_EQ(wallRec.got.size(), 1u);
    EXPECT_EQ(wallRec.got[0].player, 1);
    g_haveCam = 1;
    shoot(ATKTYPE_LINE, 1, vec(0, 0, 0), vec(0, 0, 1));
    atk_->Scan();
    ASSERT_EQ(e->got.size(), 1u);
    // The enemy's axis is at z = 20 with radius 1, so the entry is at 19.
    EXPECT_ARR(e->got[0].pos, 0, 0, 19);
    EXPECT_EQ(wallRec.got.size(), 1u) << "a character hit sends no background message";
}

TEST_F(AttackTest, FictitiousShotPassesStageObjectsAndHitsEnemiesAsKind5) {
    // The object lies across the line at z = 5, in front of the enemy at 15. The fictitious shot
    // ignores it, while the ordinary shot below is stopped by it and the enemy gets no second
    // message.
    RecHolder* obj = object(258, {-1, 0, 5}, {1, 0, 5}, 1);
    RecHolder* e = enemy(101, 0, 0, 15);
    shoot(ATKTYPE_FICTITIOUS, 0, vec(0, 0, 0), vec(0, 0, 1));
    atk_->Scan();
    EXPECT_TRUE(obj->got.empty());
    ASSERT_EQ(e->got.size(), 1u);
    EXPECT_EQ(e->got[0].kind, 5);
    EXPECT_EQ(e->got[0].part, 2);
    EXPECT_EQ(e->got[0].hitClass, 2);
    // The sphere's centre at 15 less its radius of 1.5.
    EXPECT_ARR(e->got[0].pos, 0, 0, 13.5f);
    shoot(ATKTYPE_LINE, 0, vec(0, 0, 0), vec(0, 0, 1));
    atk_->Scan();
    ASSERT_EQ(obj->got.size(), 1u);
    EXPECT_EQ(obj->got[0].kind, 0);
    EXPECT_EQ(e->got.size(), 1u);
}

TEST_F(AttackTest, GetIntersectionResults) {
    // The camera is normally fetched by the scan. No scan runs here, so its fields are set by
    // hand; without them the result is 0 whatever the shapes are.
    atk_->m_HasCamera = 1;
    atk_->m_Camera = vec(0, 0, 0);
    IzCollisionSphere s;
    s.center = vec(0, 0, 10);
    s.radius = 2;
    IzCollisionLine l;
    l.pos = vec(0, 0, 0);
    l.vec = vec(0, 0, 1);
    // Filled with 9 so that the values checked below are known to have been written by the call.
    KfVectorNNGL p = vec(9, 9, 9), n = vec(9, 9, 9);
    // The results are 2 for an entry point found, 1 when the line misses the sphere and 0 when the
    // entry lies past the limit or there is no camera. Here the entry is at 10 - 2 = 8, within 100
    // but past 7.5.
    EXPECT_EQ(atk_->GetIntersection(s, l, 100, &p, &n), 2);
    EXPECT_VEC(p, 0, 0, 8);
    EXPECT_VEC(n, 0, 0, -1);
    EXPECT_EQ(atk_->GetIntersection(s, l, 7.5f, &p, &n), 0) << "entry beyond the limit";
    l.pos = vec(3, 0, 0);
    // The line passes 3 units from the centre of a sphere with radius 2.
    EXPECT_EQ(atk_->GetIntersection(s, l, 100, &p, &n), 1) << "the line misses";
    atk_->m_HasCamera = 0;
    l.pos = vec(0, 0, 0);
    EXPECT_EQ(atk_->GetIntersection(s, l, 100, &p, &n), 0);
}

// A shape test that passes while the exact sphere test misses (the rounding
// case): the hit still goes out, without a position.
TEST_F(AttackTest, MissInGetIntersectionStillSendsTheHitWithoutPosition) {
    // The point-line distance of the shape test counts 0 within 0.1 of the
    // line, so a sphere of radius 0.05 whose centre lies 0.08 beside the shot
    // passes it while the exact entry test finds no crossing.
    collidata::Data d;
    d.prims = {collidata::sphere(3, {0, 0, 0}, 0.05f)};
    d.hitClasses = {0, 0, 0, 6};
    ASSERT_EQ(store(d, 104), 1);
    RecHolder* e = enemy(104, 0.08f, 0, 10);
    shoot(ATKTYPE_LINE, 1, vec(0, 0, 0), vec(0, 0, 1));
    atk_->Scan();
    ASSERT_EQ(e->got.size(), 1u);
    EXPECT_EQ(e->got[0].kind, 0);
    // With this flag set, position and normal stay zero and must not be used. Part, hit class and
    // direction are still valid.
    EXPECT_EQ(e->got[0].noPosition, 1);
    EXPECT_EQ(e->got[0].part, 3);
    EXPECT_EQ(e->got[0].hitClass, 6);
    EXPECT_ARR(e->got[0].pos, 0, 0, 0);
    EXPECT_ARR(e->got[0].normal, 0, 0, 0);
    EXPECT_ARR(e->got[0].dir, 0, 0, 1);
}

TEST_F(AttackTest, TrianglesAndRectanglesGetTheCrossingPoint) {
    collidata::Data d;
    // The bounds have to enclose their triangles or a hit would be culled away: the corner (2, 0,
    // 0) is 2.06 from (0, 0.5, 0), within 2.5. The triangle's offset puts it 5 behind the
    // rectangle, at z = 15.
    d.prims = {collidata::rect(0, {0, 0, 0}, {2, 0, 0}, {0, 2, 0}, 2.5f, {0, 0.5f, 0}, 2.5f, {0, -0.5f, 0}),
               collidata::tri(1, {0, 0, 5}, {-2, -2, 0}, {2, -2, 0}, {0, 2, 0}, 3, {0, 0, 0})};
    d.hitClasses = {3, 5};
    ASSERT_EQ(store(d, 103), 1);
    RecHolder* e = enemy(103, 0, 0, 10);
    // Through triangle B of the rectangle (y < 0), plane z = 10.
    shoot(ATKTYPE_LINE, 0, vec(0.5f, -0.5f, 0), vec(0, 0, 1));
    atk_->Scan();
    ASSERT_EQ(e->got.size(), 1u);
    EXPECT_EQ(e->got[0].noPosition, 0);
    EXPECT_EQ(e->got[0].hitClass, 3);
    EXPECT_ARR(e->got[0].pos, 0.5f, -0.5f, 10);
    EXPECT_ARR(e->got[0].normal, 0, 0, -1);
    // Beside the rectangle (|x| + |y| > 2) but inside the triangle behind it.
    shoot(ATKTYPE_LINE, 0, vec(1.5f, -1.5f, 0), vec(0, 0, 1));
    // |x| + |y| = 3 misses the rectangle. At y = -1.5 the triangle is 2 * 3.5 / 4 = 1.75 wide to
    // each side, so x = 1.5 is inside it.
    atk_->Scan();
    ASSERT_EQ(e->got.size(), 2u);
    EXPECT_EQ(e->got[1].part, 1);
    EXPECT_EQ(e->got[1].hitClass, 5);
    EXPECT_ARR(e->got[1].pos, 1.5f, -1.5f, 15);
    // A kind-263 triangle sends no position.
    const KfVectorNNGL p0 = vec(15, -5, 30), p1 = vec(25, -5, 30), p2 = vec(20, 5, 30);
    // The holder is given the addresses of the corners, so they have to outlive it. The triangle
    // lies around x = 20, clear of the first enemy.
    RecHolder t(&p0, &p1, &p2, nullptr, nullptr, nullptr, 263, nullptr);
    atk_->Add(&t);
    shoot(ATKTYPE_LINE, 0, vec(20, 0, 0), vec(0, 0, 1));
    atk_->Scan();
    ASSERT_EQ(t.got.size(), 1u);
    EXPECT_EQ(e->got.size(), 2u);
    EXPECT_EQ(t.got[0].noPosition, 1);
    EXPECT_EQ(t.got[0].part, 0);
    // Taken out by hand before the local holder ends, so that the list keeps no pointer to it.
    atk_->Remove(&t);
}

TEST_F(AttackTest, SphereRequestsTellEveryOverlappingHolder) {
    RecReceiver quadRec;
    RecHolder* near1 = object(259, {0, 0, 3}, {0, 4, 3}, 1);
    RecHolder* near2 = object(262, {3, 0, 0}, {3, 4, 0}, 1);
    // noShot exempts a holder from line shots, and the explosion-like sphere has to reach it all
    // the same.
    near2->noShot = 1;
    RecHolder* far = object(259, {0, 0, 30}, {0, 4, 30}, 1);
    RecHolder* behind = object(259, {-6, 0, 0}, {-6, 4, 0}, 1);
    KfMatrixNNGL m = translation(0, 0, 0);
    wallX(-4.5f, nullptr, 0x9F0151);  // between the centre and `behind`
    // A floor quad under the sphere with its own receiver.
    KfVectorNNGL c[4] = {vec(-1, -1, -1), vec(1, -1, -1), vec(-1, -1, 1), vec(1, -1, 1)};
    // A key of its own, since reusing the key of the wall above would replace that wall.
    CBgColliMgr::ms_pList[0x9F0152] = new CBgColliSub(c, 4, eMATBG(1), &quadRec);
    (void)m;
    // Player -1 stands for no shooter and is passed on unchanged in the message. The last argument
    // is the number of scans the request lasts.
    const CAttackRequest r = CAttackRequest::Sphere(-1, vec(0, 0, 0), 4.5f, 1);
    atk_->ReqAttack(&r);
    atk_->Scan();
    ASSERT_EQ(near1->got.size(), 1u);
    ASSERT_EQ(near2->got.size(), 1u) << "noShot does not shield from spheres";
    EXPECT_TRUE(far->got.empty());
    EXPECT_TRUE(behind->got.empty()) << "a wall stands between";
    const HitMsgParam& h = near1->got[0];
    EXPECT_EQ(h.kind, 0);
    EXPECT_EQ(h.player, -1);
    EXPECT_EQ(h.noPosition, 1);
    EXPECT_EQ(h.part, -1);
    // The capsule's midpoint is (0, 2, 3) and the sphere's centre is the origin. The difference is
    // sent as it is, not made unit length.
    EXPECT_ARR(h.dir, 0, 2, 3);  // capsule midpoint minus centre
    EXPECT_ARR(h.normal, 0, 0, 0);
    ASSERT_EQ(quadRec.got.size(), 1u);
    EXPECT_EQ(quadRec.got[0].kind, 6);
    EXPECT_ARR(quadRec.got[0].pos, 0, 0, 0);
    EXPECT_TRUE(atk_->m_Requests.empty()) << "one scan left: resolved in one frame";
    atk_->Scan();
    // The second scan has nothing left to resolve, so the count stays at 1.
    EXPECT_EQ(near1->got.size(), 1u);
}

// A receiver that queues a sphere while the scan runs.
class Chain : public RecHolder {
public:
    using RecHolder::RecHolder;
    void ColliHitMsg(HitMsgParam* m) override {
        RecHolder::ColliHitMsg(m);
        // Queues on the first message alone. Without the size check each sphere hit would queue
        // another sphere and the chain would not end.
        if (g_pCAttackColliMgr && got.size() == 1) {
            const CAttackRequest r = CAttackRequest::Sphere(0, vec(0, 0, 10), 3, 1);
            // Uses the after-loop call because the manager is walking its request list at this
            // moment; the new request is kept aside and joins the list for the next frame.
            g_pCAttackColliMgr->ReqAttackAfterLoop(&r);
        }
    }
};

TEST_F(AttackTest, AfterLoopRequestsResolveNextFrameAndScansLeftCount) {
    KfMatrixNNGL m = translation(0, 0, 0);
    IzCollisionCapsule caps;
    caps.start = vec(0, -1, 10);
    caps.end = vec(0, 1, 10);
    caps.radius = 1;
    // Kind 259 without a model does not enter the list by itself, so it is added and removed by
    // hand. The matrix and capsule are declared first and so outlive it.
    Chain c(nullptr, nullptr, nullptr, &m, &caps, nullptr, 259, nullptr);
    atk_->Add(&c);
    shoot(ATKTYPE_LINE, 0, vec(0, 0, 0), vec(0, 0, 1));
    atk_->Scan();
    ASSERT_EQ(c.got.size(), 1u);
    ASSERT_EQ(atk_->m_Requests.size(), 1u) << "queued for the next frame";
    atk_->Scan();
    ASSERT_EQ(c.got.size(), 2u);
    EXPECT_EQ(c.got[1].noPosition, 1);
    EXPECT_TRUE(atk_->m_Requests.empty());
    // Three scans left: told three frames running.
    const CAttackRequest r = CAttackRequest::Sphere(0, vec(0, 0, 10), 3, 3);
    atk_->ReqAttack(&r);
    atk_->Scan();
    atk_->Scan();
    EXPECT_EQ(atk_->m_Requests.size(), 1u);
    atk_->Scan();
    // One line hit, one chained sphere and three scans of the last request make 5.
    EXPECT_EQ(c.got.size(), 5u);
    EXPECT_TRUE(atk_->m_Requests.empty());
    atk_->Remove(&c);
}

TEST_F(AttackTest, SubWeaponSegments) {
    RecReceiver weapon;
    RecHolder* target = object(259, {0, 0, 10}, {0, 4, 10}, 1);
    RecHolder* obj258 = object(258, {0, 0, 5}, {0, 4, 5}, 3);
    // The request keeps the address of the segment, so later changes to it move the weapon without
    // a new request. The segment has to live as long as the request does.
    CAttackSegment seg;
    seg.first = vec(3, 2, 10);
    seg.second = vec(1.2f, 2, 10);
    const CAttackRequest r = CAttackRequest::SubWeapon(0, &seg, &weapon, 7);
    atk_->ReqAttack(&r);
    atk_->Scan();
    // The weapon's receiver is told, not the holder it touched. The segment's near end is 1.2 from
    // the axis, within the reach of 1 + 0.5.
    ASSERT_EQ(weapon.got.size(), 1u);
    EXPECT_EQ(weapon.got[0].kind, 2);
    EXPECT_VEC(weapon.got[0].GetVector(), 1, 0, 0);  // (3,2,10) minus the centre (0,2,10), unit
    EXPECT_TRUE(target->got.empty());
    EXPECT_TRUE(obj258->got.empty());
    EXPECT_EQ(atk_->m_Requests.size(), 1u) << "kept until done";
    // Zero length: nothing.
    seg.second = seg.first;
    // First and second point are equal now, which reads as a weapon that has not moved.
    atk_->Scan();
    EXPECT_EQ(weapon.got.size(), 1u);
    // Out of reach (past radius 1 + 0.5).
    seg.first = vec(1.6f, 2, 10);
    seg.second = vec(3, 2, 10);
    atk_->Scan();
    EXPECT_EQ(weapon.got.size(), 1u);
    // 1.4 is just inside the reach of 1.5, where 1.6 above was just outside.
    seg.first = vec(1.4f, 2, 10);
    atk_->Scan();
    EXPECT_EQ(weapon.got.size(), 2u);
    // A sub weapon request has no scan count to run down; it stays until this flag is set, and the
    // next scan drops it.
    atk_->m_Requests[0].done = 1;
    atk_->Scan();
    EXPECT_TRUE(atk_->m_Requests.empty());
}

TEST_F(AttackTest, BossCapsuleAndBossSphereRequests) {
    // The request tells each kind 262 holder it touches, not just the nearest. The kind 259 object
    // stands between the two and is passed over for its kind, the last one for its distance.
    RecHolder* t1 = object(262, {0, 0, 10}, {0, 4, 10}, 1);
    RecHolder* t2 = object(262, {2, 0, 10}, {2, 4, 10}, 1);
    RecHolder* other = object(259, {1, 0, 10}, {1, 4, 10}, 1);
    RecHolder* far = object(262, {20, 0, 10}, {20, 4, 10}, 1);
    const CAttackRequest c = CAttackRequest::St3Boss(vec(-5, 2, 10), vec(5, 2, 10), 0.5f);
    atk_->ReqAttack(&c);
    atk_->Scan();
    ASSERT_EQ(t1->got.size(), 1u);
    ASSERT_EQ(t2->got.size(), 1u);
    EXPECT_EQ(t1->got[0].kind, 4);
    EXPECT_TRUE(other->got.empty());
    EXPECT_TRUE(far->got.empty());
    EXPECT_TRUE(atk_->m_Requests.empty());

    RecReceiver wallRec;
    wall(10, &wallRec);
    // The request keeps this variable's address and reads it at each scan, so moving it moves the
    // sphere. It is also why such requests must be removed before their centre goes away.
    KfVectorNNGL live = vec(0, 0, 9);
    const CAttackRequest b = CAttackRequest::BossSphere(0, &live, 8.0f);
    atk_->ReqAttack(&b);
    atk_->Scan();
    // A second contact without a new request: boss spheres stay queued.
    atk_->Scan();
    ASSERT_EQ(wallRec.got.size(), 2u);
    EXPECT_EQ(wallRec.got[0].kind, 3);
    // 30 units from the wall, far beyond the radius of 8.
    live = vec(0, 0, -20);  // moved away: no contact
    atk_->Scan();
    EXPECT_EQ(wallRec.got.size(), 2u);
    live = vec(0, 0, 9);
    // A bystander in the queue, aimed along the wall at z = 10 so that it hits nothing. It shows
    // that the removal picks by type.
    shoot(ATKTYPE_LINE, 0, vec(50, 0, 0), vec(0, 1, 0));
    atk_->DestroyBossSphereReqAttack();
    EXPECT_EQ(atk_->m_Requests.size(), 1u) << "only boss spheres are removed";
    atk_->Scan();
    EXPECT_EQ(wallRec.got.size(), 2u);
}

TEST_F(AttackTest, Key35CapsulesBecomeBossCapsuleRequests) {
    collidata::Data d;
    d.prims = {collidata::capsule(0, {0, 0, 0}, {-3, 0, 0}, {3, 0, 0}, 0.5f, 3.5f, {0, 0, 0})};
    ASSERT_EQ(store(d, 35), 1);
    // No request is made here. The scan itself turns the capsules of a key 35 holder into boss
    // capsule requests, resolves them and clears them in the same frame. The boss's capsule at y =
    // 2 crosses the axis of the object.
    RecHolder* boss = enemy(35, 0, 2, 10);
    RecHolder* t = object(262, {0, 0, 10}, {0, 4, 10}, 1);
    atk_->Scan();
    ASSERT_EQ(t->got.size(), 1u);
    EXPECT_EQ(t->got[0].kind, 4);
    EXPECT_TRUE(boss->got.empty());
    EXPECT_TRUE(atk_->m_Requests.empty());
}

TEST_F(AttackTest, CheckVsJointPushOut) {
    KfVectorNNGL out = vec(7, 7, 7);
    const KfVectorNNGL centre = vec(0, 0, 0);
    const float r = 1;
    // With no joint parts built the result is 0 and the output stays as it was, so a caller can
    // pass its current position and ignore the result.
    EXPECT_EQ(atk_->CheckVsJoint(&centre, &r, &out), 0);
    EXPECT_VEC(out, 7, 7, 7);

    collidata::Data d;
    // Both shapes overlap the joint sphere {origin, 1}: the sphere {(0, 0, 2.4),
    // 1.7} pushes it to z = 2.4 - 2.7 (0.3 away); the capsule along x at
    // z = 2.4 with radius 2.2 to z = 2.4 - 3.2 (0.8 away). The sphere is
    // nearer the camera and comes first; the smaller displacement wins.
    d.prims = {collidata::sphere(0, {0, 0, 0}, 1.7f),
               collidata::capsule(0, {0, 0, 0}, {-5, 0, 0}, {5, 0, 0}, 2.2f, 7.2f, {0, 0, 0})};
    ASSERT_EQ(store(d, 257), 1);
    HyObject3D* model = keep(new HyObject3D());
    KfMatrixNNGL m1 = translation(0, 0, 2.4f);
    // The holder keeps the address of m1, so assigning to m1 below moves it.
    RecHolder j1(nullptr, nullptr, nullptr, &m1, nullptr, &model, 257, nullptr);
    atk_->ScanVsJoint();
    ASSERT_EQ(atk_->CheckVsJoint(&centre, &r, &out), 1);
    EXPECT_VEC(out, 0, 0, -0.3f);
    // Moved so that only the capsule reaches: its push-out point.
    m1 = translation(0, 0, 2.95f);
    // The parts were built for the old place. They have to be released and built again before the
    // check can see the move.
    atk_->PostOut();
    atk_->ScanVsJoint();
    ASSERT_EQ(atk_->CheckVsJoint(&centre, &r, &out), 1);
    // The sphere reaches 1 + 1.7 = 2.7, short of 2.95, while the capsule reaches 1 + 2.2 = 3.2 and
    // pushes to z = -0.25.
    EXPECT_VEC(out, 0, 0, 2.95f - 3.2f);
    j1.disabled = 1;  // disabled after its parts were built: they are still released
    atk_->PostOut();
    EXPECT_EQ(j1.jointParts, nullptr);
    // Enabled again, so the 0 below comes from the released parts and not from the disabled flag.
    j1.disabled = 0;
    out = vec(7, 7, 7);
    EXPECT_EQ(atk_->CheckVsJoint(&centre, &r, &out), 0);
    EXPECT_VEC(out, 7, 7, 7);
}

// ---------------- body pushes ----------------

TEST_F(CharaColliTest, BodyPushes) {
    HyObject3D* model = keep(new HyObject3D());
    KfMatrixNNGL m = translation(0, 0, 0);
    struct Pair {
        float gap;
        float push;
    };
    // The push is the sum of the radii less the gap: 2 - 1.5 = 0.5. At a gap of exactly 2 the
    // capsules just touch, and messages still go out with a zero vector.
    const Pair pairs[] = {{1.5f, 0.5f}, {2.0f, 0.0f}, {1.0f, 1.0f}};
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.gap);
        IzCollisionCapsule ca, cb;
        ca.start = vec(0, 0, 0);
        ca.end = vec(0, 5, 0);
        ca.radius = 1;
        cb.start = vec(p.gap, 0, 0);
        cb.end = vec(p.gap, 5, 0);
        cb.radius = 1;
        // Made first and so entered first, which decides who is told first. Both holders end with
        // the loop pass, so each pair is scanned alone.
        RecHolder a(nullptr, nullptr, nullptr, &m, &ca, &model, 70, nullptr);
        RecHolder b(nullptr, nullptr, nullptr, &m, &cb, &model, 71, nullptr);
        // The body pass takes no notice of this flag, unlike the attack pass: both holders are
        // still told.
        a.disabled = 1;
        body_->Scan();
        ASSERT_EQ(a.got.size(), 1u);
        ASSERT_EQ(b.got.size(), 1u);
        EXPECT_EQ(a.got[0].kind, 1);
        EXPECT_LT(a.when[0], b.when[0]) << "A is told first";
        EXPECT_EQ(a.got[0].GetOther(), &b);
        EXPECT_EQ(b.got[0].GetOther(), &a);
        // Each side gets the full overlap, pointing away from the other, not half of it. A
        // receiver that shares the push has to halve it itself.
        EXPECT_VEC(a.got[0].GetVector(), -p.push, 0, 0);
        EXPECT_VEC(b.got[0].GetVector(), p.push, 0, 0);
    }
    // Apart: nothing; a kind-258 object is never in the list.
    IzCollisionCapsule ca, cb;
    ca.start = vec(0, 0, 0);
    ca.end = vec(0, 5, 0);
    ca.radius = 1;
    cb = ca;
    // A gap of 2.5 is more than the radii's sum of 2, so no message goes out.
    cb.start.x = cb.end.x = 2.5f;
    RecHolder a(nullptr, nullptr, nullptr, &m, &ca, &model, 70, nullptr);
    RecHolder b(nullptr, nullptr, nullptr, &m, &cb, &model, 71, nullptr);
    RecHolder* obj = object(258, {0.5f, 0, 0}, {0.5f, 5, 0}, 1);
    body_->Add(obj);  // even when entered by mistake it is passed over
    body_->Scan();
    EXPECT_TRUE(a.got.empty());
    EXPECT_TRUE(b.got.empty());
    EXPECT_TRUE(obj->got.empty());
    body_->Remove(obj);
}

}  // namespace
