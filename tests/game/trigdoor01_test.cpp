// Trigger doors: hits counted while enabled and closed, the kinds that open
// on a sub-weapon hit, kind 46's explosion area and blown-away motion, the
// open sequence's branch key and message to the articles of id 76.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/app/evt_mgr.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "game/players/sub_weapon.h"
#include "game/stage/branch00.h"
#include "tests/game/motdoor_fixture.h"

namespace {

using namespace motdoortest;

// An article of script id 76 that records its messages.
class Partner : public CArticleBase {
public:
    using CArticleBase::CArticleBase;
    // Does not call the base handler: a message is only stored, in order of arrival, so a test can
    // check both its content and how often it was sent.
    void Message(int msg, int arg) override { got.push_back({msg, arg}); }
    std::vector<std::pair<int, int>> got;
};

HitMsgParam hitOf(int kind, int player)
{
    // Fields not set below stay zero.
    HitMsgParam h = {};
    h.kind = kind;
    h.player = player;
    h.part = 0;
    return h;
}

// Adds two things to the door fixture: articles of the plain type are created as Partner, and an
// event manager holds the variable in which a door leaves its branch key.
class TrigDoorTest : public MoreDoorTest {
protected:
    void SetUp() override
    {
        MoreDoorTest::SetUp();
        // The type registry outlives the test, so the previous creator is kept here and put back
        // in TearDown; otherwise later tests would create Partner objects.
        savedPartner_ = ArticleMgr_RegisterType(arttest::kTypeArticle, ArticleCreateOf<Partner>);
        evt_ = new CEvtMgr(w_->world.root);
    }
    void TearDown() override
    {
        ArticleMgr_RegisterType(arttest::kTypeArticle, savedPartner_);
        MoreDoorTest::TearDown();
    }
    // The door addresses its message by script id, so the record must carry TRIGDOOR_PARTNER_ID
    // for this article to receive it.
    Partner* partner() { return w_->create<Partner>(arttest::record(TRIGDOOR_PARTNER_ID)); }
    int branchKey() const { return evt_->main.vars[BRANCH_KEY_VAR]; }

    // rotY is a binary angle in which 0x4000 is a quarter turn.
    CTRIGDOOR01* door(int kind, int state = DOOR_STATE_CLOSED, int rotY = 0)
    {
        SArticleCreateParam p = doortest::doorRecord(ARTICLE_TYPE_TRIGDOOR01, kind, state);
        p.rot[1] = rotY;
        return w_->create<CTRIGDOOR01>(p);
    }
    // Steps only this door, not the whole world. The limit of 200 ends the loop without a failure,
    // so a caller that relies on the final state has to assert it.
    void runUntilSettled(CTRIGDOOR01* d)
    {
        for (int i = 0; i < 200 && (d->GetState() == DOOR_STATE_OPENING || d->GetState() == DOOR_STATE_CLOSING); i++)
            d->Main();
    }

    ArticleCreateFunc savedPartner_ = nullptr;
    CEvtMgr* evt_ = nullptr;
};

TEST_F(TrigDoorTest, Kind10OpensOnTheFifthShotWhileEnabledAndCountsEachShotForTheShooter)
{
    players();
    Partner* other = partner();
    CTRIGDOOR01* d = door(10);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(other, nullptr);
    HitMsgParam shot = hitOf(HITMSG_SHOT, 1);
    for (int i = 0; i < 3; i++)
        d->ColliHitMsg(&shot);
    EXPECT_EQ(d->m_HitsLeft, TRIGDOOR_SHOTS) << "hits are off until message 10";
    EXPECT_EQ(hitsOf(1), 0);
    d->Message(TRIGDOOR_MSG_ENABLE, 0);
    // Four of the five shots are used here, so the next one is the one that opens the door.
    for (int i = 0; i < 4; i++)
        d->ColliHitMsg(&shot);
    EXPECT_EQ(d->GetState(), DOOR_STATE_CLOSED) << "four shots leave it closed";
    EXPECT_EQ(hitsOf(1), 4);
    EXPECT_EQ(hitsOf(0), 0);
    EXPECT_TRUE(other->got.empty());
    EXPECT_NE(branchKey(), TRIGDOOR_BRANCH_KEY);
    // The fifth shot does everything in one call: it starts the opening, sets the branch key and
    // sends the partner a single message 1 with argument 0.
    d->ColliHitMsg(&shot);
    EXPECT_EQ(d->GetState(), DOOR_STATE_OPENING);
    EXPECT_EQ(hitsOf(1), 5);
    EXPECT_EQ(branchKey(), TRIGDOOR_BRANCH_KEY);
    ASSERT_EQ(other->got.size(), 1u);
    EXPECT_EQ(other->got[0], std::make_pair(1, 0));
    // Not closed: a further shot is not counted.
    d->ColliHitMsg(&shot);
    EXPECT_EQ(hitsOf(1), 5);
    // Disabled again by message 11.
    runUntilSettled(d);
    // The door has to finish opening before it is told to close, and finish closing before the
    // disabled case is tried. Otherwise the shot below could be ignored for not being closed
    // instead of for being disabled.
    d->Message(DOOR_MSG_CLOSE, 0);
    runUntilSettled(d);
    ASSERT_EQ(d->GetState(), DOOR_STATE_CLOSED);
    d->Message(TRIGDOOR_MSG_DISABLE, 0);
    d->ColliHitMsg(&shot);
    EXPECT_EQ(d->GetState(), DOOR_STATE_CLOSED);
    EXPECT_EQ(hitsOf(1), 5);
    // Enabled, the next shot opens it at once: the count is used up.
    d->Message(TRIGDOOR_MSG_ENABLE, 0);
    // Neither closing nor enabling refills the count, so one shot is enough here where the first
    // opening took five.
    d->ColliHitMsg(&shot);
    EXPECT_EQ(d->GetState(), DOOR_STATE_OPENING);
}

TEST_F(TrigDoorTest, Kinds45And48CountShotsButOpenOnlyOnASubWeaponHit)
{
    players();
    for (int kind : {45, 48}) {
        SCOPED_TRACE(kind);
        CTRIGDOOR01* d = door(kind);
        ASSERT_NE(d, nullptr);
        d->Message(TRIGDOOR_MSG_ENABLE, 0);
        // Both kinds run in the same world and the player's total carries over, so the second pass
        // starts at 7 and only the difference is compared.
        const int before = hitsOf(0);
        HitMsgParam shot = hitOf(HITMSG_SHOT, 0);
        // Seven shots are more than the five that open kind 10, so a door still closed shows that
        // these kinds do not open by count.
        for (int i = 0; i < 7; i++)
            d->ColliHitMsg(&shot);
        EXPECT_EQ(d->GetState(), DOOR_STATE_CLOSED);
        EXPECT_EQ(hitsOf(0) - before, 7);
        HitMsgParam sub = hitOf(HITMSG_SUBWEAPON, 0);
        d->ColliHitMsg(&sub);
        EXPECT_NE(d->GetState(), DOOR_STATE_CLOSED);
        EXPECT_EQ(hitsOf(0) - before, 7) << "a sub-weapon hit sends no hit message";
    }
    EXPECT_EQ(branchKey(), TRIGDOOR_BRANCH_KEY);
}

TEST_F(TrigDoorTest, AShotOnTheQuadReachesTheDoorThroughTheAttackCollisionManager)
{
    players();
    CTRIGDOOR01* d = door(10);
    ASSERT_NE(d, nullptr);
    d->Message(TRIGDOOR_MSG_ENABLE, 0);
    CAttackColliMgr* atk = new_AttackColliMgr(w_->world.root);
    ASSERT_NE(atk, nullptr);
    // The door adds its collision quad during the frame, so the frame stays open until the last
    // shot has been scanned.
    w_->frame();
    // Find a line along x or z at height 10 that the quad stops.
    bool found = false;
    CAttackRequest req = {};
    // Axis 0 shoots along x at z = s, axis 1 along z at x = s. Each line runs from 50 on one side
    // of the origin to 50 on the other, and both directions are tried, so the test need not know
    // which way the quad faces.
    for (int axis = 0; axis < 2 && !found; axis++) {
        for (float s = -20.0f; s <= 20.0f && !found; s += 1.0f) {
            for (float dir : {1.0f, -1.0f}) {
                const KfVectorNNGL from = axis == 0 ? KfVectorPoint(-50.0f * dir, 10.0f, s)
                                                    : KfVectorPoint(s, 10.0f, -50.0f * dir);
                const KfVectorNNGL way = axis == 0 ? KfVectorDirection(100.0f * dir, 0, 0)
                                                   : KfVectorDirection(0, 0, 100.0f * dir);
                IzCollisionLine l = {from, way};
                // A stopped line is not enough: the hit's receiver must be this door, or the shots
                // below could go to something else.
                if (CBgColliMgr::CheckCollision(&l, 0, eColOrder(1), 1) == 1 && spColliHitMsg == d) {
                    // The collision line carries its full length of 100, while the attack request
                    // is given a unit direction: (100, 0, 0) becomes (1, 0, 0).
                    KfVectorNNGL unit = way;
                    KfNormalizeVector(&unit, &way);
                    req = CAttackRequest::Line(ATKTYPE_LINE, 0, from, unit);
                    found = true;
                    break;
                }
            }
        }
    }
    ASSERT_TRUE(found) << "the closed door adds its quad";
    // The quad's hit carries the shooter, so each shot counts for player 0.
    for (int i = 0; i < TRIGDOOR_SHOTS - 1; i++)
        atk->ScanATKTYPE_LINE(&req);
    // Four scans of the same request bring the count from 5 to 1.
    EXPECT_EQ(d->GetState(), DOOR_STATE_CLOSED);
    EXPECT_EQ(d->m_HitsLeft, 1);
    EXPECT_EQ(hitsOf(0), TRIGDOOR_SHOTS - 1);
    atk->ScanATKTYPE_LINE(&req);
    EXPECT_EQ(d->GetState(), DOOR_STATE_OPENING);
    EXPECT_EQ(hitsOf(0), TRIGDOOR_SHOTS);
    EXPECT_EQ(hitsOf(1), 0);
    w_->endFrame();
}

// A point at the given local (x, z) of the door's frame.
KfVectorNNGL atLocal(const CTRIGDOOR01* d, float x, float z)
{
    // Going through the door's own matrix keeps a case at the same spot on the door whatever its
    // rotation, so one table of cases serves both angles.
    const KfVectorNNGL local = KfVectorPoint(x, 0.0f, z);
    KfVectorNNGL out;
    KfCalcPoint(&out, &d->m_DoorMatrix, &local);
    return out;
}

TEST_F(TrigDoorTest, Kind46AreaTestCountsEdgesAndTurnsWithTheDoor)
{
    for (int rot : {0, 0x4000}) {
        SCOPED_TRACE(rot);
        CTRIGDOOR01* d = door(46, DOOR_STATE_CLOSED, rot);
        ASSERT_NE(d, nullptr);
        struct Case {
            float x, z;
            int inside;
        };
        // The area spans local x from -35 to 0 and z from -12.5 to 22.5, edges included. The
        // inside cases touch all four edges; each outside case crosses just one of them, for
        // example x = 1 or z = 23.
        for (const Case& c : {Case{-10, 0, 1}, Case{0, 0, 1}, Case{-35, 22.5f, 1}, Case{-17.5f, -12.5f, 1},
                              Case{1, 0, 0}, Case{-36, 0, 0}, Case{-10, 23, 0}, Case{-10, -13, 0}}) {
            EXPECT_EQ(d->InsideArea(atLocal(d, c.x, c.z)), c.inside) << c.x << ", " << c.z;
        }
        if (rot == 0x4000) {
            // A quarter turn about y takes local -x to world +z (or -z): the
            // area's far side is no longer along world -x.
            const KfVectorNNGL far = atLocal(d, -30.0f, 0.0f);
            EXPECT_NEAR(far.x, 0.0f, 1e-3f);
            EXPECT_NEAR(std::fabs(far.z), 30.0f, 1e-3f);
            // With the quarter turn this world point lies at local x 0 and z 30 or -30, outside
            // the z range either way; without the turn it would be inside.
            EXPECT_EQ(d->InsideArea(KfVectorPoint(-30.0f, 0.0f, 0.0f)), 0);
        }
    }
    CTRIGDOOR01* plain = door(10);
    ASSERT_NE(plain, nullptr);
    // Kinds without an explosion area keep their corners at the origin, with w = 1 as for points.
    for (const KfVectorNNGL& c : plain->m_Area)
        EXPECT_EQ(std::vector<float>({c.x, c.y, c.z, c.w}), std::vector<float>({0, 0, 0, 1}));
}

// A sub-weapon in the first free slot reported as exploded at x.
CSubWeapon* explodeAt(CSubWeaponMgr* sw, const KfVectorNNGL& x)
{
    const KfVectorNNGL v = KfVectorDirection(0, 0, 0);
    sw->disabled = 0;
    if (!sw->CreateSubWeapon(0, &x, &v, 1))
        return nullptr;
    // CreateSubWeapon does not hand back the object, so the first one not yet marked as exploded
    // is taken. That may be an older one whose flag a test has cleared, which is why the position
    // is written again below.
    for (CSubWeapon* s : sw->slots) {
        if (s != nullptr && !s->exploded) {
            s->exploded = 1;
            s->pos = x;
            return s;
        }
    }
    return nullptr;
}

TEST_F(TrigDoorTest, Kind46IsBlownAwayByAnExplosionInsideItsArea)
{
    players();
    Partner* other = partner();
    ASSERT_NE(other, nullptr);
    CTRIGDOOR01* d = door(46);
    ASSERT_NE(d, nullptr);
    d->Message(TRIGDOOR_MSG_ENABLE, 0);
    HitMsgParam shot = hitOf(HITMSG_SHOT, 0);
    for (int i = 0; i < 8; i++)
        d->ColliHitMsg(&shot);
    EXPECT_EQ(d->GetState(), DOOR_STATE_CLOSED) << "shots change nothing";
    EXPECT_EQ(hitsOf(0), 8) << "but each one counts for the shooter";

    // Without a sub-weapon manager the door waits.
    d->Main();
    EXPECT_EQ(d->m_Triggered, 0);
    CSubWeaponMgr* sw = new_SubWeaponMgr(w_->world.root);
    ASSERT_NE(sw, nullptr);
    // Local x = 5 is past the area's edge at x = 0.
    CSubWeapon* outside = explodeAt(sw, atLocal(d, 5.0f, 0.0f));
    ASSERT_NE(outside, nullptr);
    d->Main();
    EXPECT_EQ(d->m_Triggered, 0) << "an explosion outside leaves it";
    EXPECT_TRUE(other->got.empty());
    // Clears the report, so that the next step depends only on the new explosion.
    outside->exploded = 0;

    // One on the area's edge triggers it.
    ASSERT_NE(explodeAt(sw, atLocal(d, -35.0f, 5.0f)), nullptr);
    d->Main();
    EXPECT_EQ(d->m_Triggered, 1);
    // The blown-away motion plays in the closing state, so the door passes through CLOSING to
    // CLOSED although it was hit open.
    EXPECT_EQ(d->GetState(), DOOR_STATE_CLOSING);
    EXPECT_EQ(branchKey(), TRIGDOOR_BRANCH_KEY);
    ASSERT_EQ(other->got.size(), 1u);
    ASSERT_GT(d->m_MotionCtrl.m_Num, 0);
    EXPECT_EQ(d->m_MotionCtrl.m_MotionID[0][0], TRIGDOOR_BLOWN_BANK);
    EXPECT_EQ(d->m_MotionCtrl.m_MotionID[0][1], TRIGDOOR_BLOWN_ENTRY);
    // Without looping, the motion comes to an end and the door can settle.
    EXPECT_EQ(d->m_MotionCtrl.m_Loop[0], 0);

    // A second explosion after the trigger does nothing more.
    ASSERT_NE(explodeAt(sw, atLocal(d, -10.0f, 0.0f)), nullptr);
    d->Main();
    EXPECT_EQ(other->got.size(), 1u);

    // Messages 2 and 3 are ignored; message 1 still reaches the door.
    d->Message(DOOR_MSG_OPEN2, 0);
    EXPECT_EQ(d->GetState(), DOOR_STATE_CLOSING);
    d->Message(DOOR_MSG_CLOSE, 0);
    EXPECT_EQ(d->GetState(), DOOR_STATE_CLOSING);
    const float before = d->GetFrame();
    runUntilSettled(d);
    EXPECT_EQ(d->GetState(), DOOR_STATE_CLOSED) << "the blown-away motion ends closed";
    EXPECT_GT(d->GetFrame(), before);
    // The door settles at 20 - 1 = 19.
    EXPECT_FLOAT_EQ(d->GetFrame(), 19.0f) << "one frame before the closing motion's end frame 20";
    // Closed and blown away: no quads, nothing drawn.
    w_->frame();
    // A closed door normally stops lines; this one is closed as well, so the result of 0 comes
    // from its having been triggered.
    EXPECT_EQ(linesStopped(), 0);
    w_->endFrame();
    d->Message(DOOR_MSG_OPEN, 0);
    EXPECT_EQ(d->GetState(), DOOR_STATE_OPENING) << "message 1 reaches the door's handler";
}

TEST_F(TrigDoorTest, UntriggeredKind46AddsItsQuadAndInstallFillsOnlyItsCodes)
{
    CTRIGDOOR01* d = door(46);
    ASSERT_NE(d, nullptr);
    w_->frame();
    EXPECT_GT(linesStopped(), 0);
    w_->endFrame();

    // Takes a copy of the whole creator table, clears only the door types and installs again.
    // Comparing every type with the copy shows that the cleared ones came back and no other
    // changed, and it leaves the table as it was for later tests.
    std::vector<ArticleCreateFunc> before;
    for (int t = 0; t < ARTICLE_TYPE_NUM; t++)
        before.push_back(ArticleMgr_GetTypeCreator(t));
    for (int t : kTypes)
        ArticleMgr_RegisterType(t, nullptr);
    DoorMore_InstallHooks();
    for (int t = 0; t < ARTICLE_TYPE_NUM; t++)
        EXPECT_EQ(ArticleMgr_GetTypeCreator(t), before[size_t(t)]) << t;
    // Needed besides the comparison, which would also hold if a creator had been null both before
    // and after.
    for (int t : kTypes)
        EXPECT_NE(ArticleMgr_GetTypeCreator(t), nullptr) << t;
}

}  // namespace
