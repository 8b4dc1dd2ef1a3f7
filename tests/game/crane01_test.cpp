// The point-mass carriers without a display: the solver against a reference
// integration written here, the crane's lowering, sway, hits and release,
// its sound slot and its quad, and the floating cube's fall and rest.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "game/app/pause_mgr.h"
#include "game/players/bg_colli_mgr.h"
#include "graphics/kf_varn/kf_math.h"
#include "tests/game/crane01_fixture.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

using cranetest::calls;
using cranetest::CarrierTest;

// Reference solver: plain floats, the step as the carriers define it.
struct RefPoint {
    // Position in p and velocity in v use the same length unit: v is the distance covered in one
    // step, so a step adds it to p without a time factor.
    float p[3];
    float q[3];  // previous position
    float v[3];
};

// Takes its start points and bind table from the carrier under test, so both solvers begin from
// the same numbers. The caller applies gravity and moves the points, then calls relax, which
// restores the bind lengths and derives the next velocities.
struct RefBody {
    std::vector<RefPoint> pts;
    std::vector<std::array<int, 2>> binds;
    std::vector<float> rest;

    // Build it before the carrier is displaced or stepped: rest lengths are measured from the
    // points as they are passed in. The table has no count and ends at the first entry whose a is
    // negative.
    RefBody(const ControlPointType* src, int n, const CtrlBindPair* table)
    {
        for (int i = 0; i < n; i++) {
            RefPoint r = {{src[i].pos.x, src[i].pos.y, src[i].pos.z}, {}, {0, 0, 0}};
            for (int k = 0; k < 3; k++)
                r.q[k] = r.p[k];
            pts.push_back(r);
        }
        // This must follow the loop that fills pts, because dist reads the points by index.
        for (int i = 0; table[i].a >= 0; i++) {
            binds.push_back({table[i].a, table[i].b});
            rest.push_back(dist(table[i].a, table[i].b));
        }
    }
    float dist(int a, int b) const
    {
        float s = 0;
        for (int k = 0; k < 3; k++)
            s += (pts[a].p[k] - pts[b].p[k]) * (pts[a].p[k] - pts[b].p[k]);
        return std::sqrt(s);
    }
    // The pin callback puts constrained points back where they belong. It runs before each pass
    // and again after each bind, so no bind is ever solved against a point that an earlier bind
    // pulled away.
    template <class Pin>
    void relax(Pin pin)
    {
        for (int pass = 0; pass < 10; pass++) {
            pin();
            for (size_t i = 0; i < binds.size(); i++) {
                const int a = binds[i][0], b = binds[i][1];
                const float len = dist(a, b);
                // Both ends take a fifth of the error, so one visit removes two fifths of it. With
                // rest 10 and length 11, each end moves 0.2 and the length becomes 10.6; the ten
                // passes bring it closer.
                const float c = (len - rest[i]) * 0.2f;
                for (int k = 0; k < 3; k++) {
                    // The length is taken once before the three axes are corrected, and n is read
                    // before either end moves on its axis, so the correction stays on the original
                    // line. The two ends must not coincide, since len is the divisor.
                    const float n = (pts[b].p[k] - pts[a].p[k]) / len;
                    pts[b].p[k] -= n * c;
                    pts[a].p[k] += n * c;
                }
                pin();
            }
        }
        // Velocity is rebuilt from the distance really covered, so whatever the binds and pins did
        // to a point carries into the next step. One percent is lost each time: a point that moved
        // 1.0 goes on with 0.99. Saving p to q has to come second, or the difference would be
        // zero.
        for (RefPoint& r : pts) {
            for (int k = 0; k < 3; k++) {
                r.v[k] = (r.p[k] - r.q[k]) * 0.99f;
                r.q[k] = r.p[k];
            }
        }
    }
};

::testing::AssertionResult samePoints(const RefBody& ref, const ControlPointType* pts, float tol)
{
    // The reference decides how many points are compared, so pts must hold at least that many. The
    // first axis out of tolerance ends the comparison and is named in the message.
    for (size_t i = 0; i < ref.pts.size(); i++) {
        const float got[3] = {pts[i].pos.x, pts[i].pos.y, pts[i].pos.z};
        for (int k = 0; k < 3; k++) {
            if (std::fabs(got[k] - ref.pts[i].p[k]) > tol)
                return ::testing::AssertionFailure()
                       << "point " << i << " axis " << k << ": " << got[k] << " vs reference " << ref.pts[i].p[k];
        }
    }
    return ::testing::AssertionSuccess();
}

// The defaults describe a hit that an active crane accepts. Kind 5 or part -1 turns it into one
// that the crane ignores.
HitMsgParam hit(int kind = 0, int part = 0, int player = 2)
{
    HitMsgParam h = {};
    h.kind = kind;
    h.part = part;
    h.player = player;
    return h;
}

class CraneTest : public CarrierTest {
protected:
    // With the default place the anchor rests at (10, 80, -5), thirty above the position. The
    // numbers 80, 50 and -50 in the tests below all come from that height.
    CCRANE01* crane(int state = CRANE_STATE_ACTIVE, KfVectorNNGL at = KfVectorPoint(10, 50, -5))
    {
        return make<CCRANE01>(ARTICLE_TYPE_CRANE01, 0, state, at);
    }
    // A hit is only noted by ColliHitMsg and takes effect in the following Main, so the two
    // alternate. Sending n hits first and stepping once would test something else.
    static void hitAndStep(CCRANE01* c, int n)
    {
        for (int i = 0; i < n; i++) {
            HitMsgParam h = hit();
            c->ColliHitMsg(&h);
            c->Main();
        }
    }
};

TEST_F(CraneTest, ConstructionPlacesThePointsThirtyAboveThePositionWithRestLengthsAndUnitMatrices)
{
    CCRANE01* c = crane(0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_BindNum, CRANE_BIND_NUM);
    EXPECT_FLOAT_EQ(c->m_Point[0].pos.y, 80.0f);
    // Point 9 is a corner of the load: 12.5 from the anchor along x and z, and 125 below it,
    // giving 10 + 12.5, 80 - 125 and -5 + 12.5.
    EXPECT_FLOAT_EQ(c->m_Point[9].pos.x, 22.5f);
    EXPECT_FLOAT_EQ(c->m_Point[9].pos.y, -45.0f);
    EXPECT_FLOAT_EQ(c->m_Point[9].pos.z, 7.5f);
    EXPECT_FLOAT_EQ(c->m_AnchorRest.y, 80.0f);
    EXPECT_FLOAT_EQ(c->m_Bind[0].length, 100.0f);
    // The expected length is the diagonal of a square with side 12.5, about 17.68.
    EXPECT_NEAR(c->m_Bind[5].length, std::sqrt(2.0f * 12.5f * 12.5f), 1e-4);
    for (int i = 0; i < 16; i++) {
        // In a flat 4 x 4 matrix the diagonal sits at indices 0, 5, 10 and 15, the multiples of 5.
        const float unit = (i % 5 == 0) ? 1.0f : 0.0f;
        EXPECT_EQ(c->m_RopeMatrix.m[i], unit) << "rope matrix starts at the unit matrix";
        EXPECT_EQ(c->m_MountMatrix.m[i], unit);
    }
    EXPECT_EQ(c->IsReach(0), 0);
    EXPECT_EQ(c->IsEnd(), 0);
    EXPECT_EQ(c->m_Attached, 1);
}

TEST_F(CraneTest, TheStepFollowsTheReferenceIntegrationWithPinsAndSway)
{
    CCRANE01* c = crane();
    ASSERT_NE(c, nullptr);
    // The reference is built before the load is shifted, so its rest lengths are those of the
    // undisturbed crane.
    RefBody ref(c->m_Point, CRANE_POINT_NUM, g_CraneBindTable);
    // Give the load a sideways start (rest lengths kept) so the relaxation
    // has work to do.
    for (int i = 8; i <= 12; i++) {
        c->m_Point[i].pos.x += 3.0f;
        // The previous position moves along with the current one. Otherwise the shift of 3 would
        // count as movement at the end of the first step and throw the load sideways.
        c->m_Point[i].prev.x += 3.0f;
        ref.pts[i].p[0] += 3.0f;
        ref.pts[i].q[0] += 3.0f;
    }

    const float restX = 10.0f, restY = 80.0f, restZ = -5.0f;
    for (int frame = 0; frame < 6; frame++) {
        // A full turn is 65536 angle units and each step advances 256 of them. Frame 0 therefore
        // leaves the anchor at rest, and frame 1 puts it at about 10 - 1.5 x 0.0245 = 9.963.
        const float ax = restX - 1.5f * std::sin(float(frame * 256 % 65536) * 6.2831853f / 65536.0f);
        for (RefPoint& r : ref.pts) {
            r.v[1] -= 0.098f;
            for (int k = 0; k < 3; k++)
                r.p[k] += r.v[k];
        }
        // The top point is held at the swaying anchor with its velocity cleared. Its q is set too,
        // so that the anchor's own movement never turns into velocity.
        ref.relax([&] {
            RefPoint& top = ref.pts[0];
            const float a[3] = {ax, restY, restZ};
            for (int k = 0; k < 3; k++) {
                top.p[k] = top.q[k] = a[k];
                top.v[k] = 0;
            }
            // While the load is attached, points 2 to 7 are copies of point 1, including q and v,
            // so the whole group moves as one. The pull of their binds on them is discarded; only
            // what reaches point 1 counts.
            for (int i = 2; i <= 7; i++)
                ref.pts[i] = ref.pts[1];
        });
        c->Main();
        // ASSERT stops at the first frame that differs, because an error is carried into the
        // frames after it.
        ASSERT_TRUE(samePoints(ref, c->m_Point, 2e-3f)) << "frame " << frame;
    }
    // The load hangs below the hook and the hook matrix stands at point 2.
    EXPECT_FLOAT_EQ(c->m_HookMatrix.m[13], c->m_Point[2].pos.y);
    EXPECT_NEAR(c->m_MountMatrix.m[13], c->m_Point[2].pos.y - 25.0f, 0.5f);
    EXPECT_FLOAT_EQ(c->m_Capsule.start.y, c->m_Point[1].pos.y);
    // The hit capsule is only 0.1 long, so it is nearly a sphere around point 1.
    EXPECT_FLOAT_EQ(c->m_Capsule.end.y, c->m_Point[1].pos.y + 0.1f);
}

TEST_F(CraneTest, InactiveCraneDoesNotStepUntilMessage10)
{
    CCRANE01* c = crane(0);
    const float y = c->m_Point[8].pos.y;
    for (int i = 0; i < 5; i++)
        c->Main();
    EXPECT_EQ(c->m_Point[8].pos.y, y);
    // The sway counter must stand still as well, or the crane would start its sway somewhere in
    // the middle when activated.
    EXPECT_EQ(c->m_SwayCount, 0);
    c->Message(CRANE_MSG_ACTIVATE, 0);
    EXPECT_EQ(c->GetState(), CRANE_STATE_ACTIVE);
    c->Main();
    EXPECT_LT(c->m_Point[8].pos.y, y);
    EXPECT_EQ(c->m_SwayCount, 1);

    // Paused: no step at all.
    g_CPauseMgr.levels[g_CPauseMgr.depth] = 1;
    const float held = c->m_Point[8].pos.y;
    c->Main();
    EXPECT_EQ(c->m_Point[8].pos.y, held);
    // The pause manager is global, so the pause level set above has to be cleared before the next
    // test runs.
    g_CPauseMgr.Init();
}

TEST_F(CraneTest, LoweringSinksTheAnchorByATenthPerFrameForThirtyAndThenReachesAndFreesTheSlot)
{
    CCRANE01* c = crane();
    c->Message(CRANE_MSG_LOWER, 0);
    ASSERT_EQ(c->m_SeSlot, 1) << "the first free slot is reserved";
    EXPECT_EQ(sound_->seSlotInUse[1], 1);
    int reachedAt = -1;
    // The limit lies a little above the expected 301 frames, so a crane that never arrives fails
    // the check below instead of looping for ever.
    for (int f = 1; f <= 310 && reachedAt < 0; f++) {
        c->Main();
        if (c->IsReach(0)) {
            reachedAt = f;
        } else {
            ASSERT_NEAR(c->m_Anchor.y, 80.0f - 0.1f * f, 1e-3f) << f;
            ASSERT_TRUE(calls().stops.empty());
        }
    }
    // 300 frames take the anchor to rest - 30; the step after, which would
    // take it lower, holds it there and sets the flag.
    EXPECT_EQ(reachedAt, 301);
    EXPECT_FLOAT_EQ(c->m_Anchor.y, 50.0f);
    EXPECT_EQ(calls().stops, std::vector<int>{1});
    EXPECT_EQ(sound_->seSlotInUse[1], 0);
    EXPECT_EQ(c->m_SeSlot, -1);
    // More steps after the arrival show that the anchor is held there and that the sound is not
    // stopped a second time.
    for (int f = 0; f < 20; f++)
        c->Main();
    EXPECT_FLOAT_EQ(c->m_Anchor.y, 50.0f) << "the anchor stays at rest - 30";
    EXPECT_EQ(calls().stops.size(), 1u);
}

TEST_F(CraneTest, WithEverySlotBusyMessage1KeepsMinusOneAndNothingIsStoppedLater)
{
    // Slot 0 is left unmarked on purpose: the crane still gets -1, so slot 0 is not among those it
    // may reserve.
    for (int s = 1; s < SOUND_SE_SLOT_NUM; s++)
        sound_->seSlotInUse[s] = 1;
    CCRANE01* c = crane();
    c->Message(CRANE_MSG_LOWER, 0);
    EXPECT_EQ(c->m_SeSlot, -1);
    while (!c->IsReach(0))
        c->Main();
    // Five hits go past the release, which shows that letting the load go does not stop a sound
    // the crane never reserved.
    hitAndStep(c, 5);
    EXPECT_EQ(c->m_Attached, 0);
    EXPECT_TRUE(calls().stops.empty());
    for (int s = 1; s < SOUND_SE_SLOT_NUM; s++)
        EXPECT_EQ(sound_->seSlotInUse[s], 1) << s;
}

TEST_F(CraneTest, TheAnchorSwaysWithAPeriodOf256Steps)
{
    CCRANE01* c = crane();
    std::vector<float> x;
    for (int s = 0; s < 600; s++) {
        c->Main();
        x.push_back(c->m_Anchor.x);
        // The angle uses the count from before the step, so s = 0 expects no offset. At s = 64 the
        // angle is 16384, a quarter turn, and the anchor stands at 8.5.
        ASSERT_FLOAT_EQ(c->m_Anchor.x, 10.0f - 1.5f * KfSin(s * 256)) << s;
    }
    EXPECT_FLOAT_EQ(x[64], 10.0f - 1.5f) << "a quarter period in";
    EXPECT_FLOAT_EQ(x[192], 10.0f + 1.5f);
    // Samples 37 steps apart are each compared with the one a period later; the loop condition
    // keeps s + 256 inside the 600 recorded values.
    for (int s = 0; s + 256 < 600; s += 37)
        EXPECT_FLOAT_EQ(x[s], x[s + 256]) << s;
}

TEST_F(CraneTest, IgnoredHitsNeitherCountNorPush)
{
    struct Case {
        const char* what;
        int kind;
        int part;
        int state;
    };
    const Case cases[] = {
        {"fictitious shot (first word 5)", 5, 0, CRANE_STATE_ACTIVE},
        {"no part index", 0, -1, CRANE_STATE_ACTIVE},
        {"inactive crane", 0, 0, 0},
    };
    for (const Case& k : cases) {
        // Both cranes start alike and only one is hit. Since they run the same arithmetic, their z
        // can be compared for exact equality, and any leftover push would show.
        CCRANE01* hitOne = crane(k.state);
        CCRANE01* twin = crane(k.state);
        HitMsgParam h = hit(k.kind, k.part);
        hitOne->ColliHitMsg(&h);
        EXPECT_EQ(hitOne->m_HitCount, 0) << k.what;
        EXPECT_EQ(hitOne->m_Hit, 0) << k.what;
        // The inactive case needs this: a push stored while the crane was inactive would only
        // appear in its first active step. The twin gets the same message to stay comparable.
        hitOne->Message(CRANE_MSG_ACTIVATE, 0);
        twin->Message(CRANE_MSG_ACTIVATE, 0);
        hitOne->Main();
        twin->Main();
        EXPECT_EQ(hitOne->m_Point[1].pos.z, twin->m_Point[1].pos.z) << k.what;
        hitOne->Vanish();
        twin->Vanish();
        w_->world.cleanUp();
    }
}

TEST_F(CraneTest, ThreeHitsPushTheHookAndKeepTheLoadTheFourthReleasesItOnce)
{
    CCRANE01* c = crane();
    // The twin is stepped equally often but never hit, so the difference in z contains only the
    // pushes and neither gravity nor sway.
    CCRANE01* twin = crane();
    for (int n = 1; n <= 3; n++) {
        HitMsgParam h = hit();
        c->ColliHitMsg(&h);
        EXPECT_EQ(c->m_HitCount, n);
        c->Main();
        twin->Main();
        EXPECT_EQ(c->m_Hit, 0);
        // The bound grows with n, from 0.05 to 0.15, because the hook must be pushed further ahead
        // of the twin by each hit rather than fall back between them.
        EXPECT_GT(c->m_Point[1].pos.z - twin->m_Point[1].pos.z, 0.05f * n) << "hit " << n << " pushes along +z";
        EXPECT_EQ(c->m_Attached, 1);
        for (int i = 2; i <= 7; i++)
            EXPECT_EQ(c->m_Pin[i], 1);
    }
    EXPECT_TRUE(calls().streams.empty());
    EXPECT_EQ(c->Trunk(), nullptr);

    HitMsgParam h = hit();
    c->ColliHitMsg(&h);
    EXPECT_EQ(c->m_Attached, 1) << "the release comes with the next step";
    c->Main();
    EXPECT_EQ(c->m_Attached, 0);
    for (int i = 2; i <= 7; i++)
        EXPECT_EQ(c->m_Pin[i], 0) << i;
    ASSERT_EQ(calls().streams.size(), 1u);
    EXPECT_EQ(calls().streams[0], std::make_pair(int(CRANE_RELEASE_PORT), int(CRANE_RELEASE_STREAM)));
    ASSERT_NE(c->Trunk(), nullptr);
    EXPECT_EQ(c->Trunk()->trunkNo, unsigned(CRANE_RELEASE_EFFECT));
    AckTrunk* first = c->Trunk();

    hitAndStep(c, 3);
    // Four hits up to the release and three after it make seven. The release therefore must not
    // depend on the counter alone, or sound and effect would start again.
    EXPECT_EQ(c->m_HitCount, 7) << "the count keeps growing";
    EXPECT_EQ(calls().streams.size(), 1u) << "the release sound plays once";
    EXPECT_EQ(c->Trunk(), first);
}

TEST_F(CraneTest, IsReachSurvivesTheReleaseAndIsEndWaitsForTheReleasedLoadBelowRestMinus130)
{
    // Lowered, the hanging load is already below rest - 130 (80 - 130), but
    // the end needs the release.
    CCRANE01* c = crane();
    c->Message(CRANE_MSG_LOWER, 0);
    while (!c->IsReach(0))
        c->Main();
    // Three hits are one short of the release, so the load is still attached when its height is
    // checked.
    hitAndStep(c, 3);
    ASSERT_LT(c->m_Point[8].pos.y, 80.0f - 130.0f);
    EXPECT_EQ(c->IsEnd(), 0);
    HitMsgParam h = hit();
    c->ColliHitMsg(&h);
    c->Main();
    ASSERT_EQ(c->m_Attached, 0);
    EXPECT_EQ(c->IsEnd(), 1);
    EXPECT_EQ(c->IsReach(0), 1) << "the reached flag stays";

    // Not lowered, the load hangs above the mark and ends once it has fallen
    // below it.
    CCRANE01* high = crane();
    hitAndStep(high, 4);
    ASSERT_EQ(high->m_Attached, 0);
    int frames = 0;
    float lastY = high->m_Point[8].pos.y;
    EXPECT_GE(lastY, 80.0f - 130.0f);
    // lastY keeps the height from before the latest step. Together with the final height it proves
    // that the mark at -50 was crossed in exactly the frame that ended the crane.
    while (!high->IsEnd() && frames < 2000) {
        lastY = high->m_Point[8].pos.y;
        high->Main();
        frames++;
    }
    ASSERT_EQ(high->IsEnd(), 1);
    EXPECT_GE(lastY, 80.0f - 130.0f) << "not ended one frame before";
    EXPECT_LT(high->m_Point[8].pos.y, 80.0f - 130.0f);
    EXPECT_EQ(high->IsReach(0), 0);
}

TEST_F(CraneTest, WhileLoweringAQuadUnderTheMountPointStopsALineTest)
{
    CCRANE01* c = crane();
    // The mount matrix is still the unit matrix after construction; it takes steps to give it the
    // place that is read next.
    for (int i = 0; i < 3; i++)
        c->Main();
    const float x = c->m_MountMatrix.m[12], y = c->m_MountMatrix.m[13], z = c->m_MountMatrix.m[14];
    // One line runs down and one up, each 40 long and centred on the mount point, so the quad is
    // found whichever side it faces.
    auto shot = [&] {
        IzCollisionLine l = {KfVectorPoint(x, y + 20.0f, z), KfVectorDirection(0.0f, -40.0f, 0.0f)};
        IzCollisionLine u = {KfVectorPoint(x, y - 20.0f, z), KfVectorDirection(0.0f, 40.0f, 0.0f)};
        return CBgColliMgr::CheckCollision(&l, 0, eColOrder(1), 0) || CBgColliMgr::CheckCollision(&u, 0, eColOrder(1), 0);
    };
    w_->frame();
    EXPECT_FALSE(shot()) << "no quad before lowering";
    w_->endFrame();
    c->Message(CRANE_MSG_LOWER, 0);
    g_CPauseMgr.levels[g_CPauseMgr.depth] = 1;
    // Pre is called by itself, without Main, which shows that adding the quad does not depend on a
    // step.
    c->Pre();
    EXPECT_TRUE(shot()) << "the quad is added also while paused";
    g_CPauseMgr.Init();
    w_->endFrame();
    EXPECT_FALSE(shot()) << "the quad lasts one frame";
}

TEST_F(CraneTest, KillDeletesTheEffectAndDisablesTheCollision)
{
    CCRANE01* c = crane();
    hitAndStep(c, 4);
    ASSERT_NE(c->Trunk(), nullptr);
    c->Kill();
    EXPECT_TRUE(c->IsKilled());
    EXPECT_EQ(c->m_Vodozuvi.m_Num, 0);
    EXPECT_EQ(c->disabled, 1);
    EXPECT_EQ(c->kind, CRANE_HIT_KIND);
    // The hit shape points at the crane's own member, so it may be used only as long as the crane
    // exists.
    EXPECT_EQ(c->capsule, &c->m_Capsule);
}

TEST(CraneInstall, InstallFillsItsFourTypeCodesAndLeavesTheOthers)
{
    const int mine[] = {ARTICLE_TYPE_SHUTTER_ST2_LIFT, ARTICLE_TYPE_CRANE01, ARTICLE_TYPE_ELEVATOR01,
                        ARTICLE_TYPE_ESCALATOR01};
    ArticleCreateFunc saved[ARTICLE_TYPE_NUM];
    // The creator table is shared by the whole program. All entries are saved here and restored at
    // the end; the checks between use EXPECT, so a failure does not skip the restoring loop.
    for (int t = 0; t < ARTICLE_TYPE_NUM; t++)
        saved[t] = ArticleMgr_GetTypeCreator(t);
    // Clearing the four entries first makes sure the values found later come from the install call
    // and not from an earlier registration.
    for (int t : mine)
        ArticleMgr_RegisterType(t, nullptr);
    const ArticleCreateFunc marker = ArticleCreateOf<CArticleVodozuvi>;
    ArticleMgr_RegisterType(26, marker);
    Crane_InstallHooks();
    EXPECT_EQ(ArticleMgr_GetTypeCreator(ARTICLE_TYPE_CRANE01), ArticleCreateOf<CCRANE01>);
    EXPECT_EQ(ArticleMgr_GetTypeCreator(ARTICLE_TYPE_ESCALATOR01), ArticleCreateOf<CESCALATOR01>);
    EXPECT_EQ(ArticleMgr_GetTypeCreator(ARTICLE_TYPE_ELEVATOR01), ArticleCreateOf<CELEVATOR01>);
    EXPECT_EQ(ArticleMgr_GetTypeCreator(ARTICLE_TYPE_SHUTTER_ST2_LIFT), ArticleCreateOf<CSHUTTER_ST2_LIFT>);
    EXPECT_EQ(ArticleMgr_GetTypeCreator(26), marker) << "a neighbouring code is left as it is";
    for (int t = 0; t < ARTICLE_TYPE_NUM; t++)
        ArticleMgr_RegisterType(t, saved[t]);
}

// ---------------------------------------------------------------------------
// The floating cube

class FloatTest : public CarrierTest {};

TEST_F(FloatTest, BeforeMovingTheMountMatrixIsTheUnitRotationAtTheBottomFaceCentre)
{
    KfRotationNNGL rot = {};
    CFloatObj cube(KfVectorPoint(3, 12, -7), rot, 7.0f);
    EXPECT_EQ(cube.m_BindNum, FLOAT_BIND_NUM);
    // The matrix is stored by columns: row r of column k is at r + 4 * k, and the translation is
    // at 12 to 14.
    for (int r = 0; r < 3; r++)
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(cube.GetMountMatrix(0).m[r + 4 * k], r == k ? 1.0f : 0.0f, 1e-6) << r << "," << k;
    EXPECT_FLOAT_EQ(cube.GetMountMatrix(5).m[12], 3.0f);
    // The centre is at 12 and half the edge is 4, so the bottom face lies at 8.
    EXPECT_FLOAT_EQ(cube.GetMountMatrix(5).m[13], 8.0f);
    EXPECT_FLOAT_EQ(cube.GetMountMatrix(5).m[14], -7.0f);
    EXPECT_EQ(cube.GetMountNo(4), 4);
    EXPECT_EQ(cube.IsReach(0), 0);
    EXPECT_EQ(cube.IsEnd(), 0);
}

TEST_F(FloatTest, FirstStepsFollowTheReferenceIntegrationWithBuoyancy)
{
    // The tilt gives the corners different depths, so buoyancy acts unevenly and the binds have to
    // work against it.
    KfRotationNNGL rot = {0x0800, 0x1200, 0, 0};
    const float level = 2.0f;
    CFloatObj cube(KfVectorPoint(0, 3.0f, 0), rot, level);
    RefBody ref(cube.m_Point, FLOAT_POINT_NUM, g_FloatBindTable);
    for (int frame = 0; frame < 12; frame++) {
        for (RefPoint& r : ref.pts) {
            r.v[1] -= 0.0196f;
            // Depth is taken before the move, and a point exactly at the level gets no lift. Half
            // a unit down, the lift is 0.05 against a weight of 0.0196, a net gain of 0.0304 per
            // step.
            if (r.p[1] < level)
                r.v[1] += std::fabs(r.p[1] - level) * 0.1f;
            for (int k = 0; k < 3; k++)
                r.p[k] += r.v[k];
        }
        // The cube has no fixed point, so the pin does nothing.
        ref.relax([] {});
        cube.CalcOnly();
        ASSERT_TRUE(samePoints(ref, cube.m_Point, 1e-3f)) << "frame " << frame;
    }
}

TEST_F(FloatTest, MadeFiveAboveTheLevelItFallsThenBobsAndSettlesAtTheLevel)
{
    KfRotationNNGL rot = {};
    const float level = -10.0f;
    CFloatObj cube(KfVectorPoint(0, level + 5.0f, 0), rot, level);
    float v = 0.0f;
    int steps = 0;
    // Point 0 is a bottom corner and starts one above the level. Lift depends on the height before
    // the move, so even the step that dips below the level is still free fall.
    while (cube.m_Point[0].pos.y >= level) {
        cube.CalcOnly();
        // Weight is added before the damping, so the first step gives -0.0196 x 0.99 = -0.019404.
        // All points fall alike, so the binds stay at rest length and add nothing.
        v = (v - 0.0196f) * 0.99f;
        for (const ControlPointType& p : cube.m_Point)
            ASSERT_NEAR(p.vel.y, v, 1e-5f) << "free fall, step " << steps;
        steps++;
        ASSERT_LT(steps, 100);
    }
    EXPECT_GT(steps, 5);
    // Buoyancy stops the fall and the damping lets the cube settle where the
    // submerged bottom corners carry its weight: 4 x depth x 0.1 = 8 x 0.0196.
    float lowest = cube.m_Point[0].pos.y;
    for (int i = 0; i < 3000; i++) {
        cube.CalcOnly();
        lowest = std::fmin(lowest, cube.m_Point[0].pos.y);
    }
    EXPECT_LT(lowest, level - 0.6f) << "it overshoots before settling";
    const float bottom = cube.GetMountMatrix(0).m[13];
    // Eight points weigh 8 x 0.0196 = 0.1568, and four corners lift 0.4 for each unit of depth, so
    // balance is at 0.392 below the level.
    EXPECT_NEAR(bottom, level - 0.392f, 0.03f);
    for (const ControlPointType& p : cube.m_Point)
        EXPECT_NEAR(p.vel.y, 0.0f, 1e-3f);
    // Element 5 is the y part of the cube's up axis; near 1 means that it has not tipped over.
    EXPECT_NEAR(cube.GetMountMatrix(0).m[5], 1.0f, 1e-4f);
}

TEST_F(FloatTest, PausedCubeDoesNotMove)
{
    KfRotationNNGL rot = {};
    CFloatObj cube(KfVectorPoint(0, 5, 0), rot, 0.0f);
    g_CPauseMgr.levels[g_CPauseMgr.depth] = 1;
    cube.CalcOnly();
    g_CPauseMgr.Init();
    // The bottom corner starts at 5 - 4 = 1 and must still be there after the paused call.
    EXPECT_FLOAT_EQ(cube.m_Point[0].pos.y, 1.0f);
    cube.CalcOnly();
    EXPECT_LT(cube.m_Point[0].pos.y, 1.0f);
}

}  // namespace
