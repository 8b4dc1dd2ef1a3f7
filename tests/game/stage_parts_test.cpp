// Stage parts without a display: breaks by attack type and by message with
// their effects and sound, the collisions of the variants and messages 21
// and 22, the scene test without a light manager, the big-sphere part that
// gives way to its effect, the background sets creating stage parts, and the
// install of the type codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "game/stage/bg_mgr.h"
#include "game/stage/bg_set_tbl.h"
#include "game/render/light_mgr.h"
#include "game/stage/door01.h"
#include "tests/game/stage_parts_fixture.h"

namespace {

using namespace sptest;

// Each attack helper files one request and scans at once, so a hit has already reached its part
// when the helper returns and the test can check the part on the next line.
class StagePartsTest : public PartsBankTest {
protected:
    // A hit message of the attack type and part number.
    static HitMsgParam hit(int kind, int part = 0)
    {
        // Zeroed first, so every field other than kind and part reads as zero.
        HitMsgParam m = {};
        m.kind = kind;
        m.part = part;
        return m;
    }
    // The stage-1 boss's sphere against the background at `at`, one scan.
    void bossSphere(const KfVectorNNGL& at, float radius = 2.0f)
    {
        // BossSphere takes the centre by address. A static outlasts the call, so the pointer
        // cannot dangle; each use overwrites the centre of the one before.
        static KfVectorNNGL live;
        live = at;
        const CAttackRequest req = CAttackRequest::BossSphere(0, &live, radius);
        w_->atk->ReqAttack(&req);
        w_->atk->Scan();
        // The sphere is withdrawn after its one scan, so a scan made by a later shot() does not
        // strike with it again.
        w_->atk->DestroyBossSphereReqAttack();
    }
    // An ordinary gun shot from `from` along dir, one scan.
    void shot(const KfVectorNNGL& from, const KfVectorNNGL& dir)
    {
        const CAttackRequest req = CAttackRequest::Line(ATKTYPE_LINE, 0, from, dir);
        w_->atk->ReqAttack(&req);
        w_->atk->Scan();
    }
    // The list is static and shared by all parts, so tests compare against a count taken
    // beforehand and do not expect absolute numbers.
    static size_t meshes() { return CBgColliMgr::ms_pList.size(); }
};

// Every variant is struck three times: by a shot, which must change nothing, by the sphere, which
// must break it, and by the sphere again, which must change nothing more.
TEST_F(StagePartsTest, VariantsOneToFourIgnoreShotsAndBreakOnceOnTheBossSphere)
{
    w_->loadPackages();
    for (int v = 1; v <= 4; v++) {
        SCOPED_TRACE(v);
        // Emptied for each variant, so the count of one below belongs to this variant's break
        // alone.
        w_->se.plays.clear();
        // Each block stands at its own place; its square lies at height v.
        const KfVectorNNGL at = KfVectorPoint(100.0f * float(v), 0.0f, 0.0f);
        CSTAGEPARTS00* p = w_->part00(v, at);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->m_ColliFlag, 1);
        // The handle stored in the part is the key of its mesh in the manager's list.
        ASSERT_EQ(CBgColliMgr::ms_pList.count(p->m_ColliHandle), 1u);
        EXPECT_EQ(p->m_ColliBank, 254);
        // Variants 1 to 4 therefore use the entries 29 to 32.
        EXPECT_EQ(p->m_ColliEntry, 28 + v);

        // A gun shot down onto the block reaches the part through its mesh.
        shot(KfVectorPoint(at.x, 20.0f, 0.0f), KfVectorDirection(0.0f, -1.0f, 0.0f));
        // This proves that the shot arrived. Without it, the unbroken state below could just as
        // well mean that the shot missed.
        EXPECT_EQ(spColliHitMsg, static_cast<CColliHitMsg*>(p)) << "the part receives its mesh's hits";
        EXPECT_FALSE(p->IsBroken());
        EXPECT_EQ(p->GetTrunk(), nullptr);

        // The sphere is centred on the block's square: for variant 3 that is x 300 and height 3,
        // with the default radius of 2.
        bossSphere(KfVectorPoint(at.x, float(v), 0.0f));
        ASSERT_TRUE(p->IsBroken());
        EXPECT_EQ(trunkNo(p->GetTrunk()), 5 + v) << "effects 6 to 9 of the boss package 0";
        // The effect must come from the boss's own loaded package; an equal effect number in
        // another package would not do.
        EXPECT_EQ(p->GetTrunk()->status.dataInst, w_->boss->m_pVizovezo[0]->GetDataInst());
        ASSERT_EQ(w_->se.plays.size(), 1u);
        EXPECT_EQ(w_->se.plays[0].id, 0x3C73F);
        EXPECT_EQ(w_->se.plays[0].volume, 1.0f);

        // Kept to show that the second hit starts no new effect. The unchanged sound count backs
        // up the pointer comparison.
        const AckTrunk* first = p->GetTrunk();
        bossSphere(KfVectorPoint(at.x, float(v), 0.0f));
        EXPECT_EQ(p->GetTrunk(), first) << "a broken part ignores later hits";
        EXPECT_EQ(w_->se.plays.size(), 1u);
        EXPECT_EQ(p->m_ColliFlag, 1) << "the broken block keeps its collision";
    }
}

// The cases call the part directly, without a scan, so they test how it reacts to a hit or message
// and not whether an attack reaches it.
TEST_F(StagePartsTest, OnlyTheVariantsOfTheTableReactToTheirTrigger)
{
    w_->loadPackages();
    // An effect of -1 is what trunkNo gives for a part that has no effect, which is true of
    // unbroken parts and also of variants 10, 11 and 19 after their break.
    struct Case {
        int variant;
        HitMsgParam hit;
        int msgArg;  // -1: the hit, else message 23 with this argument
        bool broken;
        int effect;
    };
    // Whether the message argument counts depends on the variant. Variant 11 ignores 10 and breaks
    // on 11, while variant 5 breaks on 3 here and on 0 in the test of the running effect.
    const Case cases[] = {
        {1, hit(HITMSG_SHOT), -1, false, -1},
        {2, hit(HITMSG_BOSS_CAPSULE), -1, false, -1},
        {1, {}, 0, false, -1},  // message 23 does not break the block variants
        {5, hit(HITMSG_BOSS_BG_SPHERE), -1, false, -1},
        {5, {}, 3, true, 0},
        {9, {}, 10, false, -1},
        {10, {}, 10, true, -1},
        {11, {}, 10, false, -1},
        {11, {}, 11, true, -1},
        {6, {}, 6, false, -1},
        {7, {}, 7, false, -1},
        {12, {}, 12, false, -1},
        {19, {}, 0, true, -1},
        {19, hit(HITMSG_BOSS_BG_SPHERE), -1, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("variant " + std::to_string(c.variant) + " arg " + std::to_string(c.msgArg));
        w_->se.plays.clear();
        CSTAGEPARTS00* p = w_->part00(c.variant);
        ASSERT_NE(p, nullptr);
        // ColliHitMsg is given a pointer to a writable message, so the constant case is copied
        // first.
        HitMsgParam m = c.hit;
        if (c.msgArg < 0)
            p->ColliHitMsg(&m);
        else
            p->Message(STAGEPARTS_MSG_BREAK, c.msgArg);
        EXPECT_EQ(p->IsBroken(), c.broken);
        EXPECT_EQ(trunkNo(p->GetTrunk()), c.effect);
        EXPECT_TRUE(w_->se.plays.empty()) << "only type-3 breaks play the sound";
        if (c.broken) {
            // Once broken, a second break does nothing.
            const AckTrunk* t = p->GetTrunk();
            // Every case that breaks does so by message, so msgArg is a real argument here and
            // never the -1 that marks a hit. A new hit case that breaks would need its own repeat.
            p->Message(STAGEPARTS_MSG_BREAK, c.msgArg);
            EXPECT_EQ(p->GetTrunk(), t);
        }
        // The part is removed before the next case, so that no part of an earlier variant stays in
        // the world.
        p->Vanish();
        w_->world.cleanUp();
    }
}

// Unlike variants 1 to 4, which keep their collision when broken, this one must take its mesh out
// of the manager. No packages are loaded, since it has no effect to start.
TEST_F(StagePartsTest, Variant19BreaksAndRemovesItsCollision)
{
    CSTAGEPARTS00* p = w_->part00(19);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->m_ColliFlag, 1);
    EXPECT_EQ(p->m_ColliBank, kBank288);
    EXPECT_EQ(p->m_ColliEntry, kMesh288);
    // Copied before the break, because the lookup afterwards needs the old key whatever the part
    // does to its own field.
    const int key = p->m_ColliHandle;
    ASSERT_EQ(CBgColliMgr::ms_pList.count(key), 1u);
    p->Message(STAGEPARTS_MSG_BREAK, 0);
    EXPECT_TRUE(p->IsBroken());
    EXPECT_EQ(p->m_ColliFlag, 0);
    EXPECT_EQ(CBgColliMgr::ms_pList.count(key), 0u);
    EXPECT_EQ(p->GetTrunk(), nullptr) << "variant 19 has no effect";
}

// Message 21 registers a further mesh and overwrites the part's only handle, so earlier meshes can
// no longer be reached from the part. The test follows what becomes of them.
TEST_F(StagePartsTest, Message21AddsCollisionsAndMessage22LeavesThemToTheManager)
{
    const size_t before = meshes();
    CSTAGEPARTS00* p = w_->part00(1);
    ASSERT_NE(p, nullptr);
    const int first = p->m_ColliHandle;
    EXPECT_EQ(meshes(), before + 1);
    p->Message(STAGEPARTS_MSG_COLLISION_ON, 0);
    p->Message(STAGEPARTS_MSG_COLLISION_ON, 0);
    // One mesh from the creation and two from the messages make three.
    EXPECT_EQ(meshes(), before + 3) << "two more collisions";
    EXPECT_NE(p->m_ColliHandle, first);
    const int last = p->m_ColliHandle;
    p->Vanish();
    w_->world.cleanUp();
    // Of the three meshes only the one under the last handle goes, which leaves two.
    EXPECT_EQ(meshes(), before + 2) << "destruction removes the collision of the last handle";
    EXPECT_EQ(CBgColliMgr::ms_pList.count(last), 0u);
    ASSERT_EQ(CBgColliMgr::ms_pList.count(first), 1u);
    // The mesh outlives its part, so its receiver has to be cleared; otherwise the next hit on it
    // would call into a deleted object.
    EXPECT_EQ(CBgColliMgr::ms_pList[first]->receiver, nullptr) << "no hits for the part that has gone";

    // Message 22: the collision stays, even after the part has gone.
    CSTAGEPARTS00* q = w_->part00(2, KfVectorPoint(50, 0, 0));
    ASSERT_NE(q, nullptr);
    const int key = q->m_ColliHandle;
    q->Message(STAGEPARTS_MSG_COLLISION_KEEP, 0);
    // A cleared flag means that the part no longer counts the mesh as its own, so its destruction
    // leaves the mesh in the list.
    EXPECT_EQ(q->m_ColliFlag, 0);
    ASSERT_EQ(CBgColliMgr::ms_pList.count(key), 1u);
    // While the part lives it still receives the hits of the mesh it has given up. Only its
    // destruction clears the receiver.
    EXPECT_EQ(CBgColliMgr::ms_pList[key]->receiver, static_cast<CColliHitMsg*>(q));
    q->Vanish();
    w_->world.cleanUp();
    ASSERT_EQ(CBgColliMgr::ms_pList.count(key), 1u);
    EXPECT_EQ(CBgColliMgr::ms_pList[key]->receiver, nullptr);
    // A shot onto the left collision reaches no one.
    shot(KfVectorPoint(50, 20, 0), KfVectorDirection(0, -1, 0));

    // A variant without a collision mesh ignores message 21.
    CSTAGEPARTS00* r = w_->part00(5);
    // Counted after the creation, so the meshes left over from the first two parts are already
    // included.
    const size_t now = meshes();
    r->Message(STAGEPARTS_MSG_COLLISION_ON, 0);
    EXPECT_EQ(meshes(), now);
    EXPECT_EQ(r->m_ColliFlag, 0);
}

TEST_F(StagePartsTest, TheBreakEffectRunsToItsEndUnlessPausedAndKillDeletesIt)
{
    w_->loadPackages();
    CSTAGEPARTS00* p = w_->part00(5);
    p->Message(STAGEPARTS_MSG_BREAK, 0);
    ASSERT_NE(p->GetTrunk(), nullptr);
    w_->fullFrame();
    ASSERT_NE(p->GetTrunk(), nullptr);
    // The time reached after one unpaused frame is the mark that the paused frame below must not
    // move.
    const float ran = p->GetTrunk()->runTime;
    EXPECT_GT(ran, 0.0f);

    // The request alone does not pause; Main has to run before the level rises.
    g_CPauseMgr.RequestToggle();
    g_CPauseMgr.Main();
    ASSERT_GT(g_CPauseMgr.GetLevel(), 0);
    w_->fullFrame();
    EXPECT_EQ(p->GetTrunk()->runTime, ran) << "paused: the effect stands still";
    // The pause manager is global. Were it left paused, the effect below would never end and later
    // tests would start paused.
    g_CPauseMgr.Init();

    int frames = 0;
    // The bound of 20 frames keeps a never-ending effect from hanging the test; the stricter limit
    // of 10 is checked afterwards.
    while (p->GetTrunk() != nullptr && frames < 20) {
        w_->fullFrame();
        frames++;
    }
    EXPECT_EQ(p->GetTrunk(), nullptr) << "the ended effect is deleted";
    EXPECT_LE(frames, 10);

    // A fresh break killed while its effect runs.
    CSTAGEPARTS00* q = w_->part00(5, KfVectorPoint(30, 0, 0));
    q->Message(STAGEPARTS_MSG_BREAK, 0);
    ASSERT_NE(q->GetTrunk(), nullptr);
    // No frame and no clean-up follow, so Kill itself must delete the effect.
    q->Kill();
    EXPECT_EQ(q->GetTrunk(), nullptr);
    EXPECT_TRUE(q->IsKilled());
}

// The packages are deliberately not loaded. The break and its sound must not depend on the effect
// being available.
TEST_F(StagePartsTest, WithoutTheBossPackageABreakStillHappensWithoutEffect)
{
    CSTAGEPARTS00* p = w_->part00(3);
    HitMsgParam m = hit(HITMSG_BOSS_BG_SPHERE);
    p->ColliHitMsg(&m);
    EXPECT_TRUE(p->IsBroken());
    EXPECT_EQ(p->GetTrunk(), nullptr);
    EXPECT_EQ(w_->se.plays.size(), 1u);
}

TEST_F(StagePartsTest, ASceneWithoutALightManagerIsLit)
{
    // The test means something only while no light manager exists, so that is asserted first.
    ASSERT_EQ(pLightMgr, nullptr);
    EXPECT_EQ(CSTAGEPARTS00::IsDarkScene(), 0);
}

TEST_F(StagePartsTest, TheSpherePartGivesWayToEffect2OnItsFirstHitOnly)
{
    w_->loadPackages();
    const KfVectorNNGL at = KfVectorPoint(0, 0, -100);
    CSTAGEPARTS01* p = w_->create<CSTAGEPARTS01>(partRecord(ARTICLE_TYPE_STAGEPARTS01, 0, at));
    ASSERT_NE(p, nullptr);
    // The part enters itself in the attack manager's list, and exactly once, since a second entry
    // would deliver each hit twice.
    ASSERT_EQ(std::count(w_->atk->m_List.begin(), w_->atk->m_List.end(), p), 1);
    EXPECT_EQ(p->kind, STAGEPARTS01_HIT_KIND);
    EXPECT_FLOAT_EQ(p->m_Capsule.radius, 30.0f);
    EXPECT_FLOAT_EQ(p->m_Centre.z, -100.0f);
    // The shape is a capsule only 0.1 high, so with its radius of 30 it acts as a sphere in
    // practice.
    EXPECT_FLOAT_EQ(p->m_Capsule.end.y - p->m_Capsule.start.y, 0.1f);

    // A shot passing 25 units beside the centre is inside the 30-unit sphere.
    shot(KfVectorPoint(25, 0, 0), KfVectorDirection(0, 0, -1));
    ASSERT_TRUE(p->IsReplaced());
    AckTrunk* t = p->GetTrunk();
    EXPECT_EQ(trunkNo(t), STAGEPARTS01_EFFECT);
    // This effect is taken from the stage's package, whereas variants 1 to 4 of the other part
    // class take theirs from the boss's.
    EXPECT_EQ(t->status.dataInst, w_->world.mgr->m_StageVodozuvi->GetDataInst());
    shot(KfVectorPoint(0, 0, 0), KfVectorDirection(0, 0, -1));
    EXPECT_EQ(p->GetTrunk(), t) << "later hits do nothing";

    for (int i = 0; i < 10; i++)
        w_->fullFrame();
    // This differs from CSTAGEPARTS00, whose effect pointer becomes null once the effect has
    // ended.
    EXPECT_EQ(p->GetTrunk(), t) << "the ended effect is kept";
    EXPECT_GT(t->runTime, 0.0f);

    p->Vanish();
    w_->world.cleanUp();
    EXPECT_EQ(std::count(w_->atk->m_List.begin(), w_->atk->m_List.end(), static_cast<CCharaCollision*>(p)), 0)
        << "the hit shape left the manager";

    // Without a stage package the hit still replaces the model.
    ASSERT_EQ(w_->world.mgr->m_StageVodozuvi != nullptr, true);
    delete w_->world.mgr->m_StageVodozuvi;
    // Cleared straight after the delete, so that nothing reaches the freed package and the part
    // sees that there is none.
    w_->world.mgr->m_StageVodozuvi = nullptr;
    CSTAGEPARTS01* q = w_->create<CSTAGEPARTS01>(partRecord(ARTICLE_TYPE_STAGEPARTS01, 0, at));
    HitMsgParam m = hit(HITMSG_SHOT);
    q->ColliHitMsg(&m);
    EXPECT_TRUE(q->IsReplaced());
    EXPECT_EQ(q->GetTrunk(), nullptr);
}

// The expected places are worked out from the table's own rows and compared with those of the
// articles made. Multisets are used, so order does not matter but two parts at one place still
// count as two.
TEST_F(StagePartsTest, BackgroundSet1CreatesItsStagePartsUnderTheScriptId)
{
    CBgMgr* bgMgr = new_BgMgr(w_->world.root);
    ASSERT_NE(bgMgr, nullptr);
    const KfVectorNNGL base = KfVectorPoint(3.0f, 1.0f, -40.0f);
    std::multiset<std::string> expected;
    const BgSetTable& table = BgSetTableList[1];
    // Turns a place into text in whole thousandths, which gives the multiset a simple key: the
    // base itself becomes "3000,1000,-40000".
    auto place = [](float x, float y, float z) {
        return std::to_string(int(x * 1000)) + "," + std::to_string(int(y * 1000)) + "," + std::to_string(int(z * 1000));
    };
    for (int i = 0; i < table.num; i++) {
        const BgSetRow& row = table.rows[i];
        if (row.type == BG_ROW_ARTICLE && row.articleType == ARTICLE_TYPE_STAGEPARTS00)
            expected.insert(place(base.x + row.offset[0], base.y + row.offset[1], base.z + row.offset[2]));
    }
    // A fixed count guards against a table or filter that yields nothing, for which two empty sets
    // would compare equal.
    ASSERT_EQ(expected.size(), 24u);

    KfVectorNNGL at = base;
    // The 7 is the script id that the new articles carry. It picks them out of the slots below and
    // later kills them as a group.
    ASSERT_EQ(bgMgr->AddBgSet(1, &at, 1, 7, 0), 1);
    std::multiset<std::string> made;
    for (CArticleBase* a : w_->world.mgr->m_Slot) {
        if (a == nullptr || a->m_ScriptID != 7)
            continue;
        // The type code alone would not show that the right class was built, so the object's real
        // type is checked as well.
        EXPECT_NE(dynamic_cast<CSTAGEPARTS00*>(a), nullptr);
        EXPECT_EQ(a->m_TypeCode, ARTICLE_TYPE_STAGEPARTS00);
        made.insert(place(a->m_Position.x, a->m_Position.y, a->m_Position.z));
    }
    EXPECT_EQ(made, expected);

    // The kill is followed by a clean-up before the slots are searched for leftovers.
    EXPECT_EQ(ArticleMgr_KillArticleFromID(7), 1);
    w_->world.cleanUp();
    for (CArticleBase* a : w_->world.mgr->m_Slot)
        EXPECT_TRUE(a == nullptr || a->m_ScriptID != 7);
}

TEST(StagePartsInstallTest, TheInstallEntersCodes9To11AndKeepsTheOthers)
{
    // The type registry is global, so the creators found here are put back at the end for the
    // tests that follow.
    ArticleCreateFunc saved[3];
    for (int i = 0; i < 3; i++)
        saved[i] = ArticleMgr_RegisterType(9 + i, nullptr);
    // RegisterType returns the creator it replaces. The door's code stands for a type that the
    // install must leave alone, so it is given a known creator first.
    ArticleCreateFunc other = ArticleMgr_RegisterType(ARTICLE_TYPE_DOOR01, ArticleCreateOf<CDOOR01>);
    StageParts_InstallHooks();
    EXPECT_EQ(ArticleMgr_GetTypeCreator(9), ArticleCreateOf<CSTAGEPARTS00>);
    EXPECT_EQ(ArticleMgr_GetTypeCreator(10), ArticleCreateOf<CSTAGEPARTS01>);
    EXPECT_EQ(ArticleMgr_GetTypeCreator(11), ArticleCreateOf<CSTAGEPARTS02>);
    EXPECT_EQ(ArticleMgr_GetTypeCreator(ARTICLE_TYPE_DOOR01), ArticleCreateOf<CDOOR01>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_DOOR01, other);
    for (int i = 0; i < 3; i++)
        ArticleMgr_RegisterType(9 + i, saved[i]);
}

}  // namespace
