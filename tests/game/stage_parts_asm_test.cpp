// The stage part assembly without a display: the parts each layout builds,
// mirrored kinds and poses, the assembly and part matrices, the hit rules
// through the attack collision manager and by message, the door quads met by
// line tests, the relative matrices of message 18, and kill and destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/game/stage_parts_fixture.h"

namespace {

using namespace sptest;

// The helpers here find parts by kind, side and depth, not by index, because some layouts leave
// rows out and the indices then shift.
class StagePartsAsmTest : public PartsBankTest {
protected:
    // The parts of the assembly with the kind standing at z (own side: x < 0).
    static std::vector<CSTAGEPARTS02_Parts*> find(const CSTAGEPARTS02* a, int kind, float z, int side)
    {
        std::vector<CSTAGEPARTS02_Parts*> found;
        for (int i = 0; i < a->GetPartCount(); i++) {
            CSTAGEPARTS02_Parts* p = a->GetPart(i);
            // Depth is compared with a tolerance, as positions come out of matrix products. For
            // side -1 the part must have x below 0; for side 1 an x of exactly 0 would also match.
            if (p->m_Kind == kind && std::fabs(p->m_Position.z - z) < 1e-3f && (p->m_Position.x < 0) == (side < 0))
                found.push_back(p);
        }
        return found;
    }
    static HitMsgParam hit(int kind, int part)
    {
        HitMsgParam m = {};
        m.kind = kind;
        m.part = part;
        return m;
    }
    // A line test along x through (y, z), from the middle toward the side.
    static int wallAt(float y, float z, int side)
    {
        // The line starts at x 0 and is 30 long, enough to pass the door quads at x 16 or -16. The
        // result is 1 when a quad is met and 0 when not.
        IzCollisionLine l = {KfVectorPoint(0, y, z), KfVectorDirection(30.0f * float(side), 0, 0)};
        return CBgColliMgr::CheckCollision(&l, 0, quadOrder(), 0);
    }
    // A query order that tests the quads' material 11.
    static eColOrder quadOrder()
    {
        // The order is looked up through the material test, so the line tests do not depend on one
        // fixed order number. When none of the 32 orders fits, order 0 is returned.
        for (int order = 0; order < 32; order++) {
            if (BgColliOrderTests(eColOrder(order), STAGEPARTS02_QUAD_MATERIAL))
                return eColOrder(order);
        }
        return eColOrder(0);
    }
    static void expectMatrix(const KfMatrixNNGL& got, const KfMatrixNNGL& want, const std::string& what)
    {
        for (int i = 0; i < 16; i++)
            EXPECT_NEAR(got.m[i], want.m[i], 1e-4f) << what << " element " << i;
    }
};

TEST_F(StagePartsAsmTest, LayoutsLeaveOutTheirRowsPerSide)
{
    // The doors stand 57 apart along z. Each has two kinds per side, so one door on both sides
    // makes four parts.
    const float doors[4] = {-27.0f, -84.0f, -141.0f, -198.0f};
    struct Case {
        int layout;
        int count;
        bool ownDoors[4];       // kinds 9 and 10 at each door z
        bool mirroredDoors[4];  // kinds 7 and 8
    };
    // The counts follow from layout 0, which has all 146 parts, 73 per side. Layouts 16 and 17
    // lose four doors of four parts, 146 - 16 = 130. Layout 18 loses two mirrored doors of two
    // parts each, 142. Layout 15 loses the own door at -198, two parts, and the own parts of rows
    // 71 and 72, again 142.
    const Case cases[] = {
        {16, 130, {false, false, false, false}, {false, false, false, false}},
        {17, 130, {false, false, false, false}, {false, false, false, false}},
        {18, 142, {true, true, true, true}, {false, false, true, true}},
        {15, 142, {true, true, true, false}, {true, true, true, true}},
        {0, 146, {true, true, true, true}, {true, true, true, true}},
        {19, 146, {true, true, true, true}, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("layout " + std::to_string(c.layout));
        EXPECT_EQ(CSTAGEPARTS02::CountParts(c.layout), c.count);
        CSTAGEPARTS02* a = w_->assembly(c.layout);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->m_Layout, c.layout);
        ASSERT_EQ(a->GetPartCount(), c.count);
        for (int d = 0; d < 4; d++) {
            SCOPED_TRACE("door at " + std::to_string(doors[d]));
            // Comparing the exact number found, not just whether there is one, also catches a part
            // that was built twice.
            EXPECT_EQ(find(a, 9, doors[d], -1).size(), c.ownDoors[d] ? 1u : 0u);
            EXPECT_EQ(find(a, 10, doors[d], -1).size(), c.ownDoors[d] ? 1u : 0u);
            EXPECT_EQ(find(a, 7, doors[d], 1).size(), c.mirroredDoors[d] ? 1u : 0u);
            EXPECT_EQ(find(a, 8, doors[d], 1).size(), c.mirroredDoors[d] ? 1u : 0u);
        }
        // Layout 15 also leaves out the own parts of rows 71 and 72.
        const bool upper = c.layout != 15;
        // These two depths lie 4.7504 in front of and behind the last door at -198. The mirrored
        // kinds 11 and 12 at the same depths must be there in every layout tried.
        EXPECT_EQ(find(a, 13, -193.2496f, -1).size(), upper ? 1u : 0u);
        EXPECT_EQ(find(a, 14, -202.7504f, -1).size(), upper ? 1u : 0u);
        EXPECT_EQ(find(a, 11, -193.2496f, 1).size(), 1u);
        EXPECT_EQ(find(a, 12, -202.7504f, 1).size(), 1u);
        for (int i = 0; i < a->GetPartCount(); i++)
            EXPECT_EQ(a->GetPart(i)->m_OwnerLayout, c.layout);
        // The assembly is removed before the next layout is built, so each pass starts without the
        // parts of the one before.
        a->Vanish();
        w_->world.cleanUp();
    }
}

TEST_F(StagePartsAsmTest, MirroredPartsTakeTheMirroredKindSideAndAngles)
{
    // Turned in all three axes, so that every order of the turns differs.
    SArticleCreateParam p = partRecord(ARTICLE_TYPE_STAGEPARTS02, 0, KfVectorPoint(5, -2, 30), 60, -1, -1);
    p.rot[0] = 0x1000;
    p.rot[1] = 0x2000;
    p.rot[2] = 0x0800;
    CSTAGEPARTS02* a = w_->create<CSTAGEPARTS02>(p);
    ASSERT_NE(a, nullptr);
    // With nothing left out, row r has its own part at index r and its mirrored part at
    // STAGEPARTS02_ROWS + r. The lookups below and in later tests on layout 0 rely on this.
    ASSERT_EQ(a->GetPartCount(), 2 * STAGEPARTS02_ROWS);

    // The assembly: translated, then turned about Z, Y and X in that order.
    KfMatrixNNGL assembly, other;
    KfUnitMatrix(&assembly);
    const KfVectorNNGL at = KfVectorPoint(5, -2, 30);
    KfTranslateMatrix(&assembly, &assembly, &at);
    KfRotateMatrixZ(&assembly, &assembly, 0x0800);
    KfRotateMatrixY(&assembly, &assembly, 0x2000);
    KfRotateMatrixX(&assembly, &assembly, 0x1000);
    expectMatrix(a->m_Matrix, assembly, "assembly");
    // The same turns in the opposite order, to prove that the angles chosen can tell the two
    // apart. Both matrices share the translation, so only turn elements are compared. If the sum
    // were near zero, the check above would accept either order.
    KfUnitMatrix(&other);
    KfTranslateMatrix(&other, &other, &at);
    KfRotateMatrixX(&other, &other, 0x1000);
    KfRotateMatrixY(&other, &other, 0x2000);
    KfRotateMatrixZ(&other, &other, 0x0800);
    EXPECT_GT(std::fabs(other.m[0] - assembly.m[0]) + std::fabs(other.m[1] - assembly.m[1]) +
                  std::fabs(other.m[2] - assembly.m[2]) + std::fabs(other.m[4] - assembly.m[4]),
              1e-3f)
        << "the angles tell the orders apart";

    struct Case {
        int row;
        int mirroredKind;
        int angleY, angleZ;  // of the mirrored part
    };
    // Left and right kinds swap: kind 2 becomes 1, 9 becomes 7 and 13 becomes 11, while 3 and 4
    // turn into each other. Kinds 0, 5 and 6 have no counterpart and keep their number.
    const Case cases[] = {
        {0, 0, 0x8000, 0},          {14, 1, 0, 0},              {22, 3, 0x10000, 0},
        {23, 4, 0x10000, 0},        {30, 5, 0x8000, -0x515},    {38, 6, 0x8000, 0},
        {57, 7, 0, 0},              {58, 8, 0, 0},              {65, 11, 0x8000, 0},
        {66, 12, 0x8000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row));
        const SStagePartsPosition& row = CSTAGEPARTS02::PositionData[c.row];
        const CSTAGEPARTS02_Parts* own = a->GetPart(c.row);
        const CSTAGEPARTS02_Parts* mirrored = a->GetPart(STAGEPARTS02_ROWS + c.row);
        EXPECT_EQ(own->m_Kind, row.kind);
        EXPECT_EQ(mirrored->m_Kind, c.mirroredKind);
        EXPECT_EQ(CSTAGEPARTS02::MirroredKind(row.kind), c.mirroredKind);

        // Each part: the assembly, translated by the row, turned X, Y, Z.
        KfMatrixNNGL want = assembly;
        const KfVectorNNGL ownAt = KfVectorPoint(row.x, row.y, row.z);
        KfTranslateMatrix(&want, &want, &ownAt);
        KfRotateMatrixX(&want, &want, row.angleX);
        KfRotateMatrixY(&want, &want, row.angleY);
        KfRotateMatrixZ(&want, &want, row.angleZ);
        expectMatrix(own->m_PartMatrix, want, "own part");
        // Elements 12 and 14 hold the x and z translation, so the stored position is where the
        // part stands in the world, not its offset in the row.
        EXPECT_FLOAT_EQ(own->m_Position.x, want.m[12]);
        EXPECT_FLOAT_EQ(own->m_Position.z, want.m[14]);

        want = assembly;
        // Mirroring negates only the x offset. Height, depth and the X angle come from the row
        // unchanged; the Y and Z angles come from the table above.
        const KfVectorNNGL mirroredAt = KfVectorPoint(-row.x, row.y, row.z);
        KfTranslateMatrix(&want, &want, &mirroredAt);
        KfRotateMatrixX(&want, &want, row.angleX);
        KfRotateMatrixY(&want, &want, c.angleY);
        KfRotateMatrixZ(&want, &want, c.angleZ);
        expectMatrix(mirrored->m_PartMatrix, want, "mirrored part");
    }
}

TEST_F(StagePartsAsmTest, CapsulesAndShapesFollowTheKindTable)
{
    CSTAGEPARTS02* a = w_->assembly(0);
    ASSERT_NE(a, nullptr);
    struct Case {
        int index;
        float dx0, dy0, dx1, dy1, radius;
        bool disabled;
    };
    // The ends are offsets from the part's position. Part 14 stands at negative x, so its capsule
    // lies 4.5 toward the middle and spans 2 to 8 below it; the mirrored part has -4.5 instead.
    // Kind 5 is the same kind on both sides, so there the sign of x depends on the side alone.
    const Case cases[] = {
        {0, 0, 0, 0, 0.1f, 3.0f, false},                          // kind 0
        {14, 4.5f, -2, 4.5f, -8, 3.0f, false},                    // kind 2
        {STAGEPARTS02_ROWS + 14, -4.5f, -2, -4.5f, -8, 3.0f, false},  // mirrored: kind 1
        {22, 0, 0, 0, 0.1f, 5.5f, false},                         // kind 4
        {30, -0.7f, 5, 0.7f, -5, 0.5f, false},                    // kind 5 at x < 0
        {STAGEPARTS02_ROWS + 30, 0.7f, 5, -0.7f, -5, 0.5f, false},  // kind 5 at x > 0
        {38, 0, 0, 0, 0.1f, 3.0f, false},                         // kind 6
        {57, 0, 0, 0, 0, 0, true},                                // door kind 9
        {STAGEPARTS02_ROWS + 58, 0, 0, 0, 0, 0, true},            // door kind 8
        {65, 0, 3, 0, -3, 3.0f, false},                           // kind 13
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("part " + std::to_string(c.index));
        const CSTAGEPARTS02_Parts* p = a->GetPart(c.index);
        EXPECT_EQ(p->kind, STAGEPARTS02_HIT_KIND);
        EXPECT_EQ(p->capsule, &p->m_Capsule);
        EXPECT_EQ(p->disabled != 0, c.disabled);
        // The door kinds start with their shape disabled, so the zeros in their rows are
        // placeholders and are not compared.
        if (c.disabled)
            continue;
        EXPECT_NEAR(p->m_Capsule.start.x - p->m_Position.x, c.dx0, 1e-4f);
        EXPECT_NEAR(p->m_Capsule.start.y - p->m_Position.y, c.dy0, 1e-4f);
        EXPECT_NEAR(p->m_Capsule.end.x - p->m_Position.x, c.dx1, 1e-4f);
        EXPECT_NEAR(p->m_Capsule.end.y - p->m_Position.y, c.dy1, 1e-4f);
        EXPECT_FLOAT_EQ(p->m_Capsule.start.z, p->m_Position.z);
        EXPECT_FLOAT_EQ(p->m_Capsule.radius, c.radius);
        // The part must be in the manager's list exactly once; being found at all is not enough.
        EXPECT_EQ(std::count(w_->atk->m_List.begin(), w_->atk->m_List.end(), p), 1);
    }
    // This covers every kind, including those without a row in the table above.
    for (int kind = 0; kind < STAGEPARTS02_KINDS; kind++)
        EXPECT_EQ(CSTAGEPARTS02_Parts::m_PartsAttributeTable[kind][1], STAGEPARTS02_SORT_GROUP) << kind;
}

TEST_F(StagePartsAsmTest, ForcedOnlyKindsIgnoreShotsAndOtherKindsReactOnce)
{
    // Tests that look at effects load the packages before building the assembly; those about
    // geometry alone do without.
    w_->loadPackages();
    CSTAGEPARTS02* a = w_->assembly(0);
    ASSERT_NE(a, nullptr);
    // Two of these four are forced hits: the shot without a part number and the boss capsule. The
    // body message also carries part -1, but its kind is not a shot, so it stays an ordinary hit.
    const HitMsgParam ordinary = hit(HITMSG_SHOT, 0), sphere = hit(HITMSG_SHOT, -1),
                      boss = hit(HITMSG_BOSS_CAPSULE, 0), body = hit(HITMSG_BODY, -1);
    struct Case {
        int index;
        HitMsgParam msg;
        int hits;
        int effect;
        bool shown;
    };
    // Each row uses a part of its own, so no hit carries over. Kinds 1, 2, 5, 12 and 13 wait for a
    // forced hit, while 0, 3 and 4 take what comes. An effect of -1 goes with a part that did not
    // react. Kinds 1 and 2 keep their model after the hit; the others that react hide it.
    const Case cases[] = {
        {STAGEPARTS02_ROWS + 14, ordinary, 0, -1, true},  // kind 1
        {STAGEPARTS02_ROWS + 15, sphere, 1, 6, true},     // kind 1, forced
        {14, ordinary, 0, -1, true},                      // kind 2
        {15, boss, 1, 7, true},                           // kind 2, forced
        {30, ordinary, 0, -1, true},                      // kind 5
        {31, body, 0, -1, true},                          // kind 5: type 1 is not forced
        {32, sphere, 1, 10, false},
        {65, ordinary, 0, -1, true},                      // kind 13
        {STAGEPARTS02_ROWS + 66, boss, 1, 9, false},      // kind 12
        {0, ordinary, 1, 12, false},                      // kind 0
        {22, ordinary, 1, 2, false},                      // kind 4
        {23, body, 1, 1, false},                          // kind 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("part " + std::to_string(c.index));
        CSTAGEPARTS02_Parts* p = a->GetPart(c.index);
        HitMsgParam m = c.msg;
        p->ColliHitMsg(&m);
        EXPECT_EQ(p->m_HitCount, c.hits);
        EXPECT_EQ(trunkNo(p->m_Trunk), c.effect);
        EXPECT_EQ(p->ShowsModel(), c.shown);
        EXPECT_EQ(p->disabled != 0, c.hits > 0) << "a reacting part disables its shape";
        if (c.hits == 0)
            continue;
        // A second forced hit counts but starts nothing new.
        AckTrunk* t = p->m_Trunk;
        // A disabled shape only keeps scans away. The message is handed over directly here, so the
        // count still rises to 2 while the effect pointer must stay the same.
        HitMsgParam again = sphere;
        p->ColliHitMsg(&again);
        EXPECT_EQ(p->m_HitCount, 2);
        EXPECT_EQ(p->m_Trunk, t);
    }
}

TEST_F(StagePartsAsmTest, AKind6PartCountsHitsAndReplaysItsEffectOnlyOnceTheLastHasEnded)
{
    w_->loadPackages();
    CSTAGEPARTS02* a = w_->assembly(0);
    CSTAGEPARTS02_Parts* p = a->GetPart(38);
    ASSERT_EQ(p->m_Kind, 6);
    p->Hit(0);
    AckTrunk* first = p->m_Trunk;
    EXPECT_EQ(trunkNo(first), 3);
    // This sets kind 6 apart from the other reacting kinds, which disable their shape at the first
    // hit.
    EXPECT_EQ(p->disabled, 0) << "kind 6 stays hittable";
    p->Hit(0);
    EXPECT_EQ(p->m_HitCount, 2);
    EXPECT_EQ(p->m_Trunk, first) << "no second effect while the first runs";

    int frames = 0;
    // The limit of 20 frames turns an effect that never ends into a failed assertion below instead
    // of an endless loop.
    while (p->m_Trunk != nullptr && frames < 20) {
        w_->fullFrame();
        frames++;
    }
    ASSERT_EQ(p->m_Trunk, nullptr) << "the ended effect is deleted";
    p->Hit(0);
    EXPECT_EQ(p->m_HitCount, 3);
    EXPECT_EQ(trunkNo(p->m_Trunk), 3) << "a hit after the end replays it";
    EXPECT_TRUE(p->ShowsModel());
}

TEST_F(StagePartsAsmTest, Message15BreaksEveryPartButTheDoors)
{
    w_->loadPackages();
    CSTAGEPARTS02* a = w_->assembly(0);
    a->Message(STAGEPARTS02_MSG_BREAK_ALL, 0);
    for (int i = 0; i < a->GetPartCount(); i++) {
        const CSTAGEPARTS02_Parts* p = a->GetPart(i);
        SCOPED_TRACE("part " + std::to_string(i) + " kind " + std::to_string(p->m_Kind));
        // Kinds 7 to 10 are the doors on both sides. All others must count exactly one hit, even
        // the kinds that ignore ordinary shots.
        const bool door = p->m_Kind >= 7 && p->m_Kind <= 10;
        EXPECT_EQ(p->m_HitCount, door ? 0 : 1);
        EXPECT_EQ(p->m_Trunk != nullptr, !door);
        // A broken part normally hides its model; kinds 1, 2 and 6 go on showing it while their
        // effect runs.
        EXPECT_EQ(p->ShowsModel(), door || p->m_Kind == 1 || p->m_Kind == 2 || p->m_Kind == 6);
    }
}

TEST_F(StagePartsAsmTest, HitsArriveThroughTheAttackCollisionManager)
{
    w_->loadPackages();
    CSTAGEPARTS02* a = w_->assembly(0);
    CSTAGEPARTS02_Parts* kind0 = a->GetPart(0);
    CSTAGEPARTS02_Parts* kind13 = a->GetPart(65);
    CSTAGEPARTS02_Parts* kind11 = a->GetPart(STAGEPARTS02_ROWS + 65);
    ASSERT_EQ(kind13->m_Kind, 13);
    ASSERT_EQ(kind11->m_Kind, 11);
    auto centreOf = [](const CSTAGEPARTS02_Parts* p) { return (p->m_Capsule.start + p->m_Capsule.end) * 0.5f; };

    // A gun shot from the middle toward a part on the own side; nothing else
    // stands on these two lines before the part.
    auto shoot = [&](const CSTAGEPARTS02_Parts* p) {
        const KfVectorNNGL centre = centreOf(p);
        // The camera moves to the start of each shot, in the middle at the height and depth of the
        // part aimed at, so that distances are measured along the shot.
        PartsWorld::s_camera = KfVectorPoint(0, centre.y, centre.z);
        const CAttackRequest req =
            CAttackRequest::Line(ATKTYPE_LINE, 0, PartsWorld::s_camera, KfVectorDirection(-1, 0, 0));
        w_->atk->ReqAttack(&req);
        w_->atk->Scan();
    };
    shoot(kind0);
    EXPECT_EQ(kind0->m_HitCount, 1) << "an ordinary shot breaks kind 0";
    EXPECT_EQ(trunkNo(kind0->m_Trunk), 12);
    EXPECT_EQ(kind0->disabled, 1);
    shoot(kind13);
    // The refused shot must also leave the shape enabled, or the sphere below could not find the
    // part.
    EXPECT_EQ(kind13->m_HitCount, 0) << "kind 13 waits for a forced hit";

    // A sphere request hits with attack type 0 and no part number: forced.
    const CAttackRequest sphere = CAttackRequest::Sphere(0, centreOf(kind13), 1.0f, 1);
    w_->atk->ReqAttack(&sphere);
    w_->atk->Scan();
    EXPECT_EQ(kind13->m_HitCount, 1);
    EXPECT_EQ(trunkNo(kind13->m_Trunk), 9);

    // The stage-3 boss capsule (attack type 4) through the mirrored part.
    const KfVectorNNGL c = centreOf(kind11);
    // The capsule reaches 2 units either way along z from the centre of the part, so it surely
    // overlaps the shape.
    const CAttackRequest boss =
        CAttackRequest::St3Boss(KfVectorPoint(c.x, c.y, c.z + 2), KfVectorPoint(c.x, c.y, c.z - 2), 1.0f);
    w_->atk->ReqAttack(&boss);
    w_->atk->Scan();
    EXPECT_EQ(kind11->m_HitCount, 1);
    EXPECT_EQ(trunkNo(kind11->m_Trunk), 9);
    EXPECT_EQ(kind13->m_HitCount, 1) << "its shape was disabled by the first hit";
}

TEST_F(StagePartsAsmTest, DoorQuadsStopLineTestsEveryFrameOutsideLayout16)
{
    // The three layouts cover all doors present (0), the first two mirrored doors missing (18) and
    // no doors at all (16).
    for (int layout : {0, 18, 16}) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        CSTAGEPARTS02* a = w_->assembly(layout);
        ASSERT_NE(a, nullptr);
        // Building the assembly adds no quads by itself; they first appear when a frame runs.
        EXPECT_EQ(wallAt(10, -27, -1), 0);
        // The second pass shows that the quads are added again after the first frame's were
        // released. The line tests have to sit between frame and endFrame, as the quads exist only
        // there.
        for (int frame = 0; frame < 2; frame++) {
            w_->frame();
            const bool walls = layout != 16;
            // Own doors of kind 9 at x -16, mirrored ones of kind 7 at x 16.
            EXPECT_EQ(wallAt(10, -27, -1), walls ? 1 : 0);
            EXPECT_EQ(wallAt(10, -141, -1), walls ? 1 : 0);
            EXPECT_EQ(wallAt(10, -141, 1), walls ? 1 : 0);
            EXPECT_EQ(wallAt(10, -27, 1), layout == 0 ? 1 : 0) << "layout 18 leaves out that mirrored door";
            EXPECT_EQ(wallAt(30, -141, -1), 0) << "above the quads";
            // Depth -165 is 24 behind the door at -141 and 33 in front of the one at -198.
            EXPECT_EQ(wallAt(10, -165, -1), 0) << "between the quads";
            w_->endFrame();
            EXPECT_EQ(wallAt(10, -141, -1), 0) << "the quads last one frame";
        }
        a->Vanish();
        w_->world.cleanUp();
    }

    // Nothing while paused.
    w_->assembly(0);
    // The request alone does not pause; Main carries it out. The level is then asserted, so that
    // the missing quads below can be put down to the pause.
    g_CPauseMgr.RequestToggle();
    g_CPauseMgr.Main();
    ASSERT_GT(g_CPauseMgr.GetLevel(), 0);
    w_->frame();
    EXPECT_EQ(wallAt(10, -141, -1), 0);
    w_->endFrame();
    // The pause manager is a global, so it is reset for the tests that follow.
    g_CPauseMgr.Init();
}

TEST_F(StagePartsAsmTest, Message18MakesThePartMatricesRelativeToTheAssembly)
{
    SArticleCreateParam p = partRecord(ARTICLE_TYPE_STAGEPARTS02, 0, KfVectorPoint(10, 2, -5), 60, -1, -1);
    // The turn about Y makes the part matrices differ from plain translations, so the test can
    // tell that the message leaves the turn alone.
    p.rot[1] = 0x4000;
    CSTAGEPARTS02* a = w_->create<CSTAGEPARTS02>(p);
    // The matrices are copied first because the message rewrites them in place.
    std::vector<KfMatrixNNGL> before;
    for (int i = 0; i < a->GetPartCount(); i++)
        before.push_back(a->GetPart(i)->m_PartMatrix);
    a->Message(STAGEPARTS02_MSG_RELATIVE, 0);
    for (int i = 0; i < a->GetPartCount(); i++) {
        KfMatrixNNGL want = before[size_t(i)];
        // Only the assembly's position is taken off. A part at world x 14 would end at 4, and one
        // at z -32 at -27, since subtracting -5 adds 5.
        want.m[12] -= 10.0f;
        want.m[13] -= 2.0f;
        want.m[14] -= -5.0f;
        expectMatrix(a->GetPart(i)->m_PartMatrix, want, "part " + std::to_string(i));
    }
    EXPECT_FLOAT_EQ(a->GetPart(0)->m_Position.x, before[0].m[12]) << "the position stays";
}

TEST_F(StagePartsAsmTest, KillDisablesThePartsAndDestructionRemovesTheirShapes)
{
    w_->loadPackages();
    // Shapes already in the list are counted first, so the test measures only what the assembly
    // adds. Each of its parts adds one, the doors included.
    const size_t before = w_->atk->m_List.size();
    CSTAGEPARTS02* a = w_->assembly(0);
    EXPECT_EQ(w_->atk->m_List.size(), before + 2 * STAGEPARTS02_ROWS);
    // Two parts are hit so that Kill meets effects that have been started, one of a kind that
    // breaks and one of a kind that stays hittable.
    a->GetPart(0)->Hit(1);
    a->GetPart(38)->Hit(1);
    ASSERT_NE(a->GetPart(38)->m_Trunk, nullptr);
    a->Kill();
    EXPECT_TRUE(a->IsKilled());
    // Kill only switches the parts off; they can still be read here. These checks have to come
    // before the clean-up, which destroys the assembly.
    for (int i = 0; i < a->GetPartCount(); i++) {
        EXPECT_EQ(a->GetPart(i)->disabled, 1) << i;
        EXPECT_EQ(a->GetPart(i)->m_Trunk, nullptr) << i;
    }
    w_->world.cleanUp();
    // Entries that are not null are counted instead of taking the list's size, because a removed
    // shape may leave a null entry behind.
    size_t live = 0;
    for (CCharaCollision* h : w_->atk->m_List)
        live += h != nullptr;
    EXPECT_EQ(live, before);
}

}  // namespace
