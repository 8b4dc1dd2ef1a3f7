// The cut-scene boss on the headless display: the fourteen cloth pieces of
// variant 9 in their order, the first Draw's pre-calculation before the
// first step, the cloth frozen but drawn while paused, the pieces following
// their attach nodes as the boss walks, and the reflection, shadow-map and
// body draws.
#include <gtest/gtest.h>

#include <vector>

#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/stage/cboss00.h"
#include "graphics/hy_shot.h"
#include "graphics/varn/hy_system_varn.h"
#include "tests/game/boss_cloth_bank_writer.h"
#include "tests/game/chara_art_fixture.h"

namespace {

using namespace charatest;

// Builds the cut-scene boss from generated banks and checks its cloth through what Main and Draw
// leave behind. Main advances the walk, and Draw attaches the pieces to the nodes of the current
// shot, steps them unless paused, and adds entries to the drawing layers. The tests therefore
// count layer entries around a Draw and compare copies of the swing elements taken before and
// after it. Attach positions can be worked out by hand because the model's nodes carry plain
// offsets without rotation.
const int kBossBank = 16;  // object 0: the boss model
// The highest attach node is 163, so the model needs 164 nodes for every piece to find its own.
const int kBossNodes = 164;
const int kBossMotionBank = arttest::kMotionBank;
const float kBossWalkEnd = 20.0f;

// Node k > 1 hangs from the root node 1 at (0.1, 0.02 k, 0).
NNS_VEC3 nodeOffset(int k) { return {0.1f, 0.02f * float(k), 0.0f}; }

std::vector<uint8_t> bossChunk()
{
    const NNS_VEC3 one = {1, 1, 1};
    std::vector<hytest::NodeSpec> nodes;
    // The first field is the parent's index, -1 for none. Nodes 0 and 1 sit at the origin, and all
    // the others are direct children of node 1, so a node's place is the root's plus its own
    // offset.
    nodes.push_back({-1, {0, 0, 0}, {0, 0, 0}, one});
    nodes.push_back({0, {0, 0, 0}, {0, 0, 0}, one});
    for (int k = 2; k < kBossNodes; k++)
        nodes.push_back({1, nodeOffset(k), {0, 0, 0}, one});
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f, nodes, arttest::kObjectType, true, arttest::kQuadHalf,
                                         arttest::kQuadColour));
    return banktest::izChunk("HMDL", f.build());
}

// Every swing element of the boss: the cloth pieces' joints and the pendulums.
std::vector<CSwingBase*> swings(const CCBOSS00* b)
{
    // The order is fixed, cloth joints first and then the two pendulums, so two snapshots can be
    // compared index by index. The pieces are used without a null check, so this is for a boss of
    // variant 9 only.
    std::vector<CSwingBase*> out;
    for (CClothPiece* c : b->m_pCloth)
        for (int j = 0; j < c->GetJointNum(); j++)
            out.push_back(c->m_pJoint[j]);
    for (CCloth_Pierce00* p : b->m_pPierce)
        out.push_back(p->m_pSwing);
    return out;
}

// A copy of one element's position, predicted position and velocity, kept because the next Draw
// overwrites them in place.
struct SwingState {
    KfVectorNNGL pos, pre, vel;
};
std::vector<SwingState> stateOf(const CCBOSS00* b)
{
    std::vector<SwingState> s;
    for (CSwingBase* w : swings(b))
        s.push_back({w->m_Pos, w->m_PrePos, w->m_Velocity});
    return s;
}
// Exact comparison on purpose: a frozen element must not change at all. The w component is
// ignored.
bool same(const KfVectorNNGL& a, const KfVectorNNGL& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

class CBoss00Test : public CharaDisplayTest {
protected:
    void SetUp() override
    {
        // A failed ASSERT only returns from the function it is in, so the base set-up is wrapped
        // to stop this one as well.
        ASSERT_NO_FATAL_FAILURE(CharaDisplayTest::SetUp());
        // One object list holding a chain model for each entry of kObjectNodes; seven objects are
        // expected once the bank is loaded.
        banktest::BankLists cloth(1);
        for (int nodes : clothtest::kObjectNodes)
            cloth[0].push_back(clothtest::chainChunk(nodes));
        banks_.write(CLOTH_BANK, cloth);
        banks_.write(kBossBank, {{bossChunk()}});
        banks_.write(kBossMotionBank, {{walkChunk(0.0f, kBossWalkEnd)}});
        Banks::load(CLOTH_BANK);
        Banks::load(kBossBank);
        Banks::load(kBossMotionBank);
        ASSERT_EQ(CDataManager::GetObject3DNum(CLOTH_BANK), 7);
        ASSERT_EQ(CDataManager::GetObject3DNum(kBossBank), 1);
    }
    CCBOSS00* boss(int variant, float x = 0.0f, float z = -20.0f)
    {
        SArticleCreateParam p = rec(ARTICLE_TYPE_CBOSS00, variant, 0, x, 0.0f, z);
        // Parameter 13 names the model's bank and parameter 15 the motion's bank.
        p.param13 = kBossBank;
        p.param15 = kBossMotionBank;
        p.param16 = 0;
        return create<CCBOSS00>(p);
    }
    // The attach matrix of piece i as the boss states it: position, turn
    // (none here) and the current shot's node matrix.
    static KfVectorNNGL attachAt(const CCBOSS00* b, int i)
    {
        // Elements 12 to 14 are the translation, so this is where the piece is hung.
        KfMatrixNNGL m;
        b->AttachMatrix(i, &m);
        return KfVectorPoint(m.m[12], m.m[13], m.m[14]);
    }
};

TEST_F(CBoss00Test, VariantNineWearsTheFourteenPiecesInOrder)
{
    CCBOSS00* b = boss(CBOSS00_VARIANT_CLOTH);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_Variant, 9);
    EXPECT_EQ(b->m_LightScene, CBOSS00_LIGHT_SCENE);
    EXPECT_EQ(b->m_LoopEnd, 1);
    EXPECT_EQ(b->m_ClothStarted, 0);
    // Twelve cloths: two long, two short, two for the head and six chains. The pendulums are kept
    // apart in m_pPierce and bring the total to fourteen.
    const ClothPieceDesc* order[CBOSS00_CLOTHS] = {
        &CCloth_L00::s_Desc,    &CCloth_L01::s_Desc,    &CCloth_S00::s_Desc,    &CCloth_S00::s_Desc,
        &CCloth_Head00::s_Desc, &CCloth_Head01::s_Desc, &CCloth_Chain00::s_Desc, &CCloth_Chain00::s_Desc,
        &CCloth_Chain00::s_Desc, &CCloth_Chain00::s_Desc, &CCloth_Chain00::s_Desc, &CCloth_Chain00::s_Desc};
    for (int i = 0; i < CBOSS00_CLOTHS; i++) {
        ASSERT_NE(b->m_pCloth[i], nullptr) << i;
        EXPECT_EQ(b->m_pCloth[i]->GetDesc(), order[i]) << i;
        EXPECT_GT(b->m_pCloth[i]->GetJointNum(), 0) << i;
        EXPECT_TRUE(same(b->m_pCloth[i]->m_RandomRange, KfVectorDirection(0, 0, 0))) << "no random push: " << i;
    }
    // Both use the same description, so only the addresses show that they are separate objects.
    EXPECT_NE(b->m_pCloth[2], b->m_pCloth[3]) << "two short cloths of their own";
    for (CCloth_Pierce00* p : b->m_pPierce) {
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->m_pSwing, nullptr);
        EXPECT_EQ(p->m_pSwing->m_pModel, DataMgr_GetObject3D(CLOTH_BANK, CLOTH_PIERCE_OBJECT));
        EXPECT_TRUE(same(p->m_RandomRange, KfVectorDirection(0, 0, 0)));
    }
    // The first twelve nodes belong to the cloths in the order above and the last two, 127 and
    // 128, to the pendulums.
    const int nodes[CBOSS00_PIECES] = {160, 161, 162, 163, 125, 126, 137, 57, 85, 31, 19, 11, 127, 128};
    for (int i = 0; i < CBOSS00_PIECES; i++)
        EXPECT_EQ(CCBOSS00::msc_NodeNum[i], nodes[i]) << i;

    // Any other variant is a plain character.
    for (int variant : {0, 8, 10}) {
        // Variants 8 and 10 are the neighbours of 9, so a range check in place of an exact one
        // would be noticed.
        CCBOSS00* plain = boss(variant);
        for (CClothPiece* c : plain->m_pCloth)
            EXPECT_EQ(c, nullptr) << variant;
        for (CCloth_Pierce00* p : plain->m_pPierce)
            EXPECT_EQ(p, nullptr) << variant;
        EXPECT_EQ(plain->m_LightScene, CBOSS00_LIGHT_SCENE);
        EXPECT_EQ(plain->m_LoopEnd, 1);
        const int before = entries(ARTICLE_LAYER_NEW);
        plain->Main();
        plain->Draw();
        EXPECT_EQ(entries(ARTICLE_LAYER_NEW) - before, 1) << "the body alone";
        // The flag stays 0 even after a Draw, as there is no cloth to start.
        EXPECT_EQ(plain->m_ClothStarted, 0);
    }
    HySystemEndFrame();
}

TEST_F(CBoss00Test, FirstDrawPreCalculatesEveryPieceBeforeSteppingLaterDrawsDoNot)
{
    // The boss stands some 20 units from the origin, so a piece still predicted near the origin
    // would show up as a large velocity.
    CCBOSS00* b = boss(CBOSS00_VARIANT_CLOTH, 1.0f);
    b->Main();
    b->Draw();
    EXPECT_EQ(b->m_ClothStarted, 1);
    // Each piece was stepped at its attach matrix...
    for (int i = 0; i < CBOSS00_CLOTHS; i++) {
        KfMatrixNNGL want;
        b->AttachMatrix(i, &want);
        expectMatrixNear(b->m_pCloth[i]->m_World, want);
    }
    // ...after a fresh prediction: the pendulum's predicted tip is its
    // pivot's point 3 below, and no element has flown off from a stale one.
    for (int k = 0; k < 2; k++) {
        KfMatrixNNGL pivot;
        // The pendulums come after the cloths in the attach order, so pendulum k uses index 12 +
        // k.
        b->AttachMatrix(CBOSS00_CLOTHS + k, &pivot);
        const KfVectorNNGL tip = KfVectorPoint(0.0f, -PIERCE_LENGTH, 0.0f);
        KfVectorNNGL want;
        KfCalcPoint(&want, &pivot, &tip);
        const KfVectorNNGL got = b->m_pPierce[k]->m_pSwing->m_PrePos;
        EXPECT_NEAR(got.x, want.x, 1e-3f) << k;
        EXPECT_NEAR(got.y, want.y, 1e-3f) << k;
        EXPECT_NEAR(got.z, want.z, 1e-3f) << k;
    }
    for (CSwingBase* w : swings(b)) {
        const KfVectorNNGL v = w->m_Velocity;
        // The limit applies to the squared length, so 0.01 means a speed below 0.1.
        ASSERT_LT(v.x * v.x + v.y * v.y + v.z * v.z, 0.01f) << "a step from a real prediction";
    }

    // A later Draw steps again from the predictions it finds.
    const std::vector<SwingState> before = stateOf(b);
    // No Main in between, so the boss has the same pose. Unchanged predictions show that the
    // pre-calculation did not run again, and changed velocities show that the step did.
    b->Draw();
    const std::vector<SwingState> after = stateOf(b);
    int moved = 0;
    for (size_t i = 0; i < before.size(); i++) {
        EXPECT_TRUE(same(after[i].pre, before[i].pre)) << "no second pre-calculation: element " << i;
        // Counts the elements whose velocity changed; one is enough, since some may be at rest.
        moved += same(after[i].vel, before[i].vel) ? 0 : 1;
    }
    EXPECT_GT(moved, 0) << "but stepped";
    HySystemEndFrame();
}

TEST_F(CBoss00Test, WhilePausedTheClothKeepsItsShapeAndIsStillDrawn)
{
    CCBOSS00* b = boss(CBOSS00_VARIANT_CLOTH);
    // A few frames first, so that the cloth is in motion and a pause has something to freeze.
    for (int f = 0; f < 3; f++) {
        b->Main();
        b->Draw();
    }
    HySystemEndFrame();
    // One playing frame gives the reference count of 15 entries: the body, twelve cloths and two
    // pendulums.
    const int drawnPlaying = [&] {
        const int before = entries(ARTICLE_LAYER_NEW);
        b->Main();
        b->Draw();
        return entries(ARTICLE_LAYER_NEW) - before;
    }();
    EXPECT_EQ(drawnPlaying, 1 + CBOSS00_PIECES) << "the body and every piece";
    const std::vector<SwingState> before = stateOf(b);
    const float frame = b->m_Frame;
    pause(true);
    const int at = entries(ARTICLE_LAYER_NEW);
    for (int f = 0; f < 3; f++) {
        b->Main();
        b->Draw();
    }
    // Three paused frames must add three times that, 45 entries, so the pause stops the movement
    // but not the drawing.
    EXPECT_EQ(entries(ARTICLE_LAYER_NEW) - at, 3 * drawnPlaying) << "drawn while paused";
    EXPECT_EQ(b->m_Frame, frame);
    const std::vector<SwingState> after = stateOf(b);
    for (size_t i = 0; i < before.size(); i++) {
        EXPECT_TRUE(same(after[i].pos, before[i].pos)) << i;
        EXPECT_TRUE(same(after[i].pre, before[i].pre)) << i;
        EXPECT_TRUE(same(after[i].vel, before[i].vel)) << i;
    }
    HySystemEndFrame();

    // A boss first drawn while paused starts its cloth but does not step it.
    CCBOSS00* fresh = boss(CBOSS00_VARIANT_CLOTH);
    // The pause is still on and Main has not run. Starting the cloth is separate from stepping it,
    // so the flag is set while the velocities stay zero.
    fresh->Draw();
    EXPECT_EQ(fresh->m_ClothStarted, 1);
    for (CSwingBase* w : swings(fresh))
        ASSERT_TRUE(same(w->m_Velocity, KfVectorDirection(0, 0, 0)));
    HySystemEndFrame();
}

TEST_F(CBoss00Test, PiecesFollowTheirAttachNodesAsTheBossWalks)
{
    CCBOSS00* b = boss(CBOSS00_VARIANT_CLOTH, 3.0f, -20.0f);
    float gained = 0.0f;
    // 25 frames go past the motion's end at 20, so both the first cycle and the jump to the next
    // are covered.
    for (int f = 0; f < 25; f++) {
        b->Main();
        b->Draw();
        // Walked: one cycle's travel to the last frame (loop end flag), y 0.
        if (f == int(kBossWalkEnd))
            gained = kStepX * (kBossWalkEnd - 1.0f);
        // m_Position does not move during a cycle; the walk shows only in the root node. When the
        // motion loops, the travel of 19 frames is added to the position at once, so body and
        // cloth carry on without a jump back.
        ASSERT_NEAR(b->m_Position.x, 3.0f + gained, 1e-3f) << f;
        ASSERT_NEAR(b->m_Position.y, 0.0f, 1e-5f) << f;
        const KfVectorNNGL root = rootAt(b->m_Frame);
        // Samples of three kinds: a long cloth on node 160, a head cloth on 125 and the last chain
        // on 11, with y offsets of 3.2, 2.5 and 0.22.
        for (int i : {0, 4, 11}) {
            const NNS_VEC3 off = nodeOffset(CCBOSS00::msc_NodeNum[i]);
            const KfMatrixNNGL& w = b->m_pCloth[i]->m_World;
            ASSERT_NEAR(w.m[12], b->m_Position.x + root.x + off.x, 1e-3f) << f << " piece " << i;
            ASSERT_NEAR(w.m[13], root.y + off.y, 1e-3f) << f << " piece " << i;
            ASSERT_NEAR(w.m[14], -20.0f + kStepZ * (f >= int(kBossWalkEnd) ? kBossWalkEnd - 1.0f : 0.0f) + root.z +
                                     off.z,
                        1e-3f)
                << f << " piece " << i;
        }
        HySystemEndFrame();
    }
    EXPECT_GT(gained, 0.0f);
    // The attach matrix turns with the boss.
    b->m_Rotation.y = 0x4000;
    // The angle 0x4000 is a quarter turn about y: the node's local z becomes world x, and its
    // local x becomes negative world z, as the two checks below expect.
    const KfVectorNNGL turned = attachAt(b, 0);
    const NNS_VEC3 off = nodeOffset(160);
    const KfVectorNNGL root = rootAt(b->m_Frame);
    EXPECT_NEAR(turned.x, b->m_Position.x + root.z + off.z, 1e-3f);
    EXPECT_NEAR(turned.z, b->m_Position.z - (root.x + off.x), 1e-3f);
}

TEST_F(CBoss00Test, DrawsIntoReflectionsShadowMapsAndTheMainLayer)
{
    CShadowMgr* shadows = new_ShadowMgr(world_->root);
    // Only shadow work 0 is switched on, so layer 2 gets an entry and layer 3 must stay as it was.
    ASSERT_EQ(shadows->Enable(0), 1);
    CLightMgr* lights = new CLightMgr(world_->root);
    reflect(1, 6, 0);  // the boss asks only whether the plane reflects
    CCBOSS00* plain = boss(0);
    plain->Main();
    const int main = entries(5), shadow = entries(2), other = entries(3), plane = entries(6);
    plain->Draw();
    EXPECT_EQ(entries(6) - plane, 1);
    EXPECT_EQ(entries(2) - shadow, 1);
    EXPECT_EQ(entries(3), other) << "shadow work 1 is off";
    EXPECT_EQ(entries(5) - main, 1);
    // The newest entry of layer 2 carries the shadow-map bit.
    EXPECT_NE(g_EnvMgr->GetEnv(2)->GetEntry(entries(2) - 1)->attribute->m_control & ARTICLE_SHADOW_MAP_BIT, 0u);
    // The layer's current attribute must be without the bit again after Draw, or whatever is
    // entered there next would inherit it.
    EXPECT_EQ(g_EnvMgr->GetEnv(2)->GetCurrentAttribute()->m_control & ARTICLE_SHADOW_MAP_BIT, 0u);
    EXPECT_EQ(lights->currentScene, CBOSS00_LIGHT_SCENE);

    // With the cloth, every piece also casts into the shadow map.
    CCBOSS00* dressed = boss(CBOSS00_VARIANT_CLOTH);
    dressed->Main();
    const int shadow2 = entries(2);
    dressed->Draw();
    // 15 entries: the body and the fourteen pieces.
    EXPECT_EQ(entries(2) - shadow2, 1 + CBOSS00_PIECES);
    HySystemEndFrame();

    // The destructor releases the pieces.
    dressed->Kill();
    plain->Kill();
    // Kill alone is not checked; the slot is looked at once cleanUp has run, and 0 means that the
    // lowest slot is free.
    world_->cleanUp();
    EXPECT_EQ(world_->mgr->FindFreeSlot(), 0);
}

}  // namespace
