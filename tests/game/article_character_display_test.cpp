// Articles that need model objects, on the headless display's render layers:
// the cut-scene character's motion changes, its root motion carried over the
// loop, its messages and held prop; the motion article's light scene; the
// render-texture article's layer set-up and release.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/app/pause_mgr.h"
#include "game/render/light_mgr.h"
#include "game/stage/article_character.h"
#include "game/stage/article_components.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_screen.h"
#include "graphics/hy_shot.h"
#include "tests/game/article_fixture.h"
#include "tests/game/layer_display_fixture.h"

namespace {

using namespace arttest;

// Motions of the character's bank: the fixture's walk at 0, then two more.
enum : int {
    // These are entry indexes in the motion bank, so their order must match the order in which
    // characterMotionBank appends its chunks.
    MOTION_WALK = kWalkMotion,
    MOTION_5_25,       // frames 5 to 25
    MOTION_MINUS3_20,  // frames -3 to 20
};

// Keeps the fixture's walk as entry 0 and appends to the same list, so the bank gets two further
// entries and the walk keeps its number.
banktest::BankLists characterMotionBank()
{
    banktest::BankLists lists = motionBank();
    // Both keys hold the value 0, so these motions move nothing. Only their start and end frames
    // matter to the tests.
    const motiontest::Channel still = {NNE_SMOTTYPE_TRANSLATION_X, 1, {{0.0f, 0.0f}, {1.0f, 0.0f}}};
    lists[0].push_back(motiontest::motionChunk({still}, 5.0f, 25.0f));
    lists[0].push_back(motiontest::motionChunk({still}, -3.0f, 20.0f));
    return lists;
}

// A model of a chain of nodes reaching the hand node, all at the origin but
// the hand node, kHandOffset from its parent.
const NNS_VEC3 kHandOffset = {1.0f, 2.0f, 3.0f};
// The hand model is appended after the fixture's own two models, which gives it index 2.
const int kHandModel = 2;
// The chain ends at the hand node, so the node count is the hand's index plus one.
const int kHandNodes = ARTICLE_CHARACTER_HAND_NODE + 1;

// Builds the chunk of the hand model. The chain is as short as it can be while still containing
// the hand node's index, and it carries the fixture's quad so that the body has something to draw.
std::vector<uint8_t> handModelChunk()
{
    const NNS_VEC3 one = {1, 1, 1};
    std::vector<hytest::NodeSpec> nodes;
    // Each node's parent is the one before it; node 0 gets -1, meaning no parent. With all the
    // other offsets at zero, the hand's position in the model is exactly kHandOffset.
    for (int i = 0; i < kHandNodes; i++)
        nodes.push_back({i - 1, i == ARTICLE_CHARACTER_HAND_NODE ? kHandOffset : NNS_VEC3{0, 0, 0}, {0, 0, 0}, one});
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f, nodes, 0, true, kQuadHalf, kQuadColour));
    return banktest::izChunk("HMDL", f.build());
}

class ArticleKitDisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    // The display comes up first, then the banks are written and loaded, and the world last,
    // because the articles created in it look up models and motions by bank number.
    void SetUp() override
    {
        layerdisplay::LayerDisplayTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(banks_.start());
        banktest::BankLists models = modelBank();
        models[0].push_back(handModelChunk());
        banks_.write(kModelBank, models);
        banks_.write(kMotionBank, characterMotionBank());
        Banks::load(kModelBank);
        Banks::load(kMotionBank);
        // The tests name models and motions by fixed index. If the fixture's banks ever grow or
        // shrink, these two checks stop the test before a wrong index is used.
        ASSERT_EQ(CDataManager::GetObject3DNum(kModelBank), 3);
        ASSERT_EQ(CDataManager::GetDataNum(kMotionBank), 3);
        // The pause levels are global, so they are reset here and again in TearDown; a test that
        // leaves the game paused would otherwise freeze the next one.
        g_CPauseMgr.InitLevel();
        world_ = std::make_unique<World>();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the articles go before the banks whose models and motions they
        // point at, and the display goes last.
        world_.reset();
        g_CPauseMgr.InitLevel();
        banks_.finish();
        layerdisplay::LayerDisplayTest::TearDown();
    }
    // The walker, playing the walk from `frame` unless motion is -1.
    CArticleCharacter* walker(int motion = MOTION_WALK, float frame = -1.0f)
    {
        SArticleCreateParam p = record(3, kTypeArticle, 0.0f, kWalkerModel);
        // A negative motion also turns the bank into -1, which gives a character with no motion at
        // all.
        p.param15 = motion < 0 ? -1 : kMotionBank;
        p.param16 = motion;
        p.param17 = frame;
        return new CArticleCharacter(world_->root, &p, nullptr);
    }
    // Reads the root node's posed position from the translation elements, 12 to 14, of its matrix
    // in the character's shot. It shows the pose, not m_Position.
    static KfVectorNNGL rootOf(const CArticleCharacter* c)
    {
        const KfMatrixNNGL& m = c->m_MatShot->nodeMatrices[ARTICLE_CHARACTER_ROOT_NODE];
        return KfVectorPoint(m.m[12], m.m[13], m.m[14]);
    }
    // Entries pile up as a test draws, so callers compare the count before and after a draw
    // instead of expecting a total.
    static int entries(int layer) { return g_EnvMgr->GetEnv(layer)->GetEntryCount(); }

    Banks banks_;
    std::unique_ptr<World> world_;
};

// Follows a character from creation through motion changes. ChangeMotion sets the frame and a hold
// flag; the first Main after it poses that frame and clears the flag, and only the second Main
// advances.
TEST_F(ArticleKitDisplayTest, CharacterStartsItsRecordMotionAndHoldsTheFirstFrame)
{
    CArticleCharacter* c = walker();
    EXPECT_EQ(c->m_MotionBank, kMotionBank);
    EXPECT_EQ(c->m_Motion, ArticleGetMotion(kMotionBank, MOTION_WALK));
    EXPECT_EQ(c->m_Model, c->m_Obj);
    ASSERT_NE(c->m_MatShot, nullptr);
    EXPECT_EQ(c->m_MatShot->nodeCount, 2);
    EXPECT_EQ(c->m_Speed, 1.0f);
    EXPECT_EQ(c->m_HeldProp, 0);
    EXPECT_EQ(c->m_LoopEnd, 0);
    EXPECT_EQ(c->m_Model->GetDrawState().motion, c->m_Motion);

    struct Case {
        float given, start;
    };
    // Word 17 / ChangeMotion's frame: used inside [start, max), else the start.
    const Case cases[] = {{-1.0f, 0.0f}, {10.0f, 10.0f}, {0.0f, 0.0f}, {29.5f, 29.5f}, {30.0f, 0.0f}, {45.0f, 0.0f}};
    // The walk's end is exclusive: 29.5 is taken as given, while 30 falls back to the start.
    for (const Case& k : cases) {
        c->ChangeMotion(kMotionBank, MOTION_WALK, k.given);
        EXPECT_EQ(c->m_Frame, k.start) << k.given;
        EXPECT_EQ(c->m_Hold, 1) << k.given;
        c->Main();
        EXPECT_EQ(c->m_Frame, k.start) << "the next Main does not advance: " << k.given;
        EXPECT_EQ(c->m_Hold, 0);
        // The walk moves the root kWalkStepX per frame, so a root at frame 10 must stand at ten
        // steps. This proves that the held frame is posed and not merely stored.
        EXPECT_NEAR(rootOf(c).x, kWalkStepX * k.start, 1e-4f) << "posed at the frame";
        // Leaves out 29.5, where one more frame would pass the end and wrap.
        if (k.start + 1.0f < kWalkEnd) {
            c->Main();
            EXPECT_EQ(c->m_Frame, k.start + 1.0f) << k.given;
        }
    }
    c->ChangeMotion(kMotionBank, MOTION_5_25, 2.0f);
    EXPECT_EQ(c->m_Frame, 5.0f) << "below the start";

    c->ChangeMotion(kMotionBank, MOTION_WALK, -1.0f);
    // Uses up the held frame first. Without this call the paused Main below would stay at 0
    // because of the hold, and the pause would not be tested.
    c->Main();
    g_CPauseMgr.levels[g_CPauseMgr.depth] = 1;
    c->Main();
    EXPECT_EQ(c->m_Frame, 0.0f) << "nothing while paused";
    g_CPauseMgr.InitLevel();
    // Starting from frame 0 the result is 2.5, so the frame-time scale is 1 in this fixture.
    c->m_Speed = 2.5f;
    c->Main();
    EXPECT_EQ(c->m_Frame, 2.5f) << "speed times the frame-time scale";
}

// During a cycle the root node carries the walk's travel and m_Position stays put. When the frame
// wraps, the root snaps back to its start, so the character's position must gain the travel of one
// cycle, scaled and then turned, or the walker would jump back.
TEST_F(ArticleKitDisplayTest, LoopingWalkerGainsTheRootTravelScaledAndTurnedAtEachWrap)
{
    const float len = kWalkEnd - kWalkStart;
    const KfVectorNNGL travel = KfVectorDirection(kWalkStepX * len, 0.0f, kWalkStepZ * len);
    // With m_LoopEnd set, the gain is measured to the last whole frame before the end, which is
    // one step less than the full length.
    const KfVectorNNGL travelToLast = KfVectorDirection(kWalkStepX * (len - 1.0f), 0.0f, kWalkStepZ * (len - 1.0f));
    struct Case {
        const char* name;
        float scale[3];
        int rot[3];
        int loopEnd;
        // Position gained at each wrap. In the turned case the scale comes first: (x, 0, z)
        // becomes (2x, 0, 0.5z), and the quarter turn then makes it (0.5z, 0, -2x).
        KfVectorNNGL gain;
    };
    // A quarter turn about y takes (x, 0, z) to (z, 0, -x).
    const Case cases[] = {
        {"plain", {1, 1, 1}, {0, 0, 0}, 0, travel},
        {"scaled", {2, 3, 0.5f}, {0, 0, 0}, 0, KfVectorDirection(2 * travel.x, 0, 0.5f * travel.z)},
        {"turned", {2, 3, 0.5f}, {0, 0x4000, 0}, 0, KfVectorDirection(0.5f * travel.z, 0, -2 * travel.x)},
        {"loop end", {1, 1, 1}, {0, 0, 0}, 1, travelToLast},
        // Tipped about x by a quarter turn, z travel becomes y travel, which
        // is dropped.
        {"tipped", {1, 1, 1}, {0x4000, 0, 0}, 0, KfVectorDirection(travel.x, 0, 0)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SArticleCreateParam p = record(3, kTypeArticle, 0.0f, kWalkerModel);
        // A start away from the origin shows that the gain is added to the record's position and
        // does not replace it.
        p.pos[0] = 7.0f;
        p.pos[1] = 2.0f;
        p.pos[2] = -4.0f;
        for (int i = 0; i < 3; i++) {
            p.scale[i] = k.scale[i];
            p.rot[i] = k.rot[i];
        }
        p.param15 = kMotionBank;
        p.param16 = MOTION_WALK;
        p.param17 = -1.0f;
        CArticleCharacter* c = new CArticleCharacter(world_->root, &p, nullptr);
        // Set before the first Main, so it already applies at the first wrap.
        c->m_LoopEnd = k.loopEnd;
        c->Main();  // the held first frame
        // Two wraps show that the gain adds up: after the second, the position is the start plus
        // twice the gain.
        for (int wrap = 1; wrap <= 2; wrap++) {
            // Takes the frame from 1 to one short of the length. The position is checked at each
            // step, so a gain applied early is caught where it happens.
            for (int f = 1; f < int(len); f++) {
                c->Main();
                ASSERT_EQ(c->m_Frame, float(f));
                ASSERT_NEAR(c->m_Position.x, 7.0f + (wrap - 1) * k.gain.x, 1e-3f) << "no gain before the wrap";
            }
            // This step reaches the end of the motion, where the frame wraps and the gain is
            // applied.
            c->Main();
            EXPECT_EQ(c->m_Frame, kWalkStart) << "wrapped by the motion length";
            EXPECT_NEAR(c->m_Position.x, 7.0f + wrap * k.gain.x, 1e-3f) << wrap;
            // Height never changes, even when the tipped case turns forward travel into y travel.
            EXPECT_NEAR(c->m_Position.y, 2.0f, 1e-4f) << wrap;
            EXPECT_NEAR(c->m_Position.z, -4.0f + wrap * k.gain.z, 1e-3f) << wrap;
            EXPECT_NEAR(rootOf(c).x, 0.0f, 1e-4f) << "posed at the wrapped frame";
        }
        // The world matrix follows the position without the scale.
        EXPECT_NEAR(c->m_WorldMatrix.m[12], c->m_Position.x, 1e-4f);
        EXPECT_NEAR(c->m_WorldMatrix.m[14], c->m_Position.z, 1e-4f);
        // Kill alone leaves the task in the tree until the clean-up, so both run before the next
        // case builds its own character.
        c->Kill();
        world_->cleanUp();
    }
}

// Sends each message the character knows and checks motion, frame, hold and position. Changing the
// motion and changing it with a placement are separate messages, so the position is checked after
// each.
TEST_F(ArticleKitDisplayTest, MessagesHoldAPropChangeTheMotionAndPlaceTheCharacter)
{
    CArticleCharacter* c = walker();
    c->Message(ARTICLE_MSG_HOLD_PROP, 2);
    EXPECT_EQ(c->m_HeldProp, 2);

    struct Case {
        int msg, entry;
        float frame;
    };
    // 22 starts at 0 when the motion starts at or before 0 and ends after it,
    // else at the start.
    const Case cases[] = {{22, MOTION_5_25, 5.0f}, {22, MOTION_MINUS3_20, 0.0f}, {22, MOTION_WALK, 0.0f}};
    for (const Case& k : cases) {
        // A frame none of the cases expects, so a message that failed to reset it would show.
        c->m_Frame = 12.0f;
        // The motion from -3 to 20 spans 0 and so starts at 0 rather than -3; the one from 5 to 25
        // does not reach back to 0 and starts at 5.
        c->Message(k.msg, k.entry);
        EXPECT_EQ(c->m_Motion, ArticleGetMotion(kMotionBank, k.entry)) << k.entry;
        EXPECT_EQ(c->m_Model->GetDrawState().motion, c->m_Motion) << k.entry;
        EXPECT_EQ(c->m_Frame, k.frame) << k.entry;
        EXPECT_EQ(c->m_Hold, 1);
        c->Main();
        EXPECT_EQ(c->m_Frame, k.frame) << "held for one Main";
    }
    EXPECT_NEAR(c->m_Position.x, 0.0f, 1e-6f) << "22 does not move the character";
    // Besides changing the motion, this message moves the character to a fixed spot, whatever its
    // position was.
    c->Message(ARTICLE_MSG_CHANGE_MOTION_PLACE, MOTION_5_25);
    EXPECT_EQ(c->m_Motion, ArticleGetMotion(kMotionBank, MOTION_5_25));
    EXPECT_EQ(c->m_Frame, 5.0f);
    EXPECT_FLOAT_EQ(c->m_Position.x, 4.21f);
    EXPECT_FLOAT_EQ(c->m_Position.y, 0.0f);
    EXPECT_FLOAT_EQ(c->m_Position.z, -80.0f);
    c->Message(99, 1);
    EXPECT_EQ(c->m_Motion, ArticleGetMotion(kMotionBank, MOTION_5_25)) << "other messages do nothing";

    // Without a motion bank 22 is ignored; 23 still places the character.
    CArticleCharacter* still = walker(-1);
    EXPECT_EQ(still->m_MotionBank, -1);
    EXPECT_EQ(still->m_Motion, nullptr);
    // A marker value: it survives the next message only if the character ignores it, and the hold
    // flag must stay clear too.
    still->m_Frame = 3.0f;
    still->Message(ARTICLE_MSG_CHANGE_MOTION, MOTION_5_25);
    EXPECT_EQ(still->m_Frame, 3.0f);
    EXPECT_EQ(still->m_Hold, 0);
    still->Main();  // no motion: nothing to advance or pose
    // The placement does not depend on finding a motion: the position changes although the motion
    // stays null.
    still->Message(ARTICLE_MSG_CHANGE_MOTION_PLACE, MOTION_5_25);
    EXPECT_EQ(still->m_Motion, nullptr) << "bank -1 holds no motion";
    EXPECT_FLOAT_EQ(still->m_Position.z, -80.0f);
}

// Counts the entries that each draw adds to a layer. A draw adds one for the body and a second for
// the prop only if the model has a hand node and the prop number leads to a model that is loaded.
TEST_F(ArticleKitDisplayTest, HeldPropDrawsOnlyWithAHandNodeAndWhenThePropBankHasItsModel)
{
    // The prop bank with two models: prop 2 (model 1) exists, prop 1 (model 3) does not.
    banks_.write(ARTICLE_PROP_BANK, {{quadModelChunk(), quadModelChunk()}});
    Banks::load(ARTICLE_PROP_BANK);
    ASSERT_EQ(CDataManager::GetObject3DNum(ARTICLE_PROP_BANK), 2);

    CArticleCharacter* walking = walker();
    SArticleCreateParam p = record(6, kTypeArticle, 10.0f, kHandModel);
    // A scale other than 1 tells the two matrices apart later: the body must show it and the prop
    // must not.
    p.scale[0] = p.scale[1] = p.scale[2] = 2.0f;
    p.param15 = kMotionBank;
    p.param16 = MOTION_WALK;
    CArticleCharacter* handed = new CArticleCharacter(world_->root, &p, nullptr);
    ASSERT_EQ(handed->m_MatShot->nodeCount, kHandNodes);
    walking->Main();
    handed->Main();
    // The drawn column counts the body too, so 1 means no prop. Prop 2 is the one number here that
    // leads to a loaded model; 0, 3 and -1 must add nothing.
    const struct {
        int prop, drawn;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 1}, {-1, 1}};
    for (const auto& k : cases) {
        walking->m_HeldProp = handed->m_HeldProp = k.prop;
        int before = entries(5);
        walking->Draw(5);
        EXPECT_EQ(entries(5) - before, 1) << "the two-node walker has no hand node: prop " << k.prop;
        before = entries(5);
        handed->Draw(5);
        EXPECT_EQ(entries(5) - before, k.drawn) << "prop " << k.prop;
    }
    // The prop's matrix: the position, the hand node, the grip offset and the
    // grip's turn (a quarter turn about x, a half turn about y); the
    // character's scale is not applied.
    handed->m_HeldProp = 2;
    handed->Draw(5);
    // The prop is entered after the body, so it is the last entry and the body is the one before
    // it.
    const KfMatrixNNGL* prop = g_EnvMgr->GetEnv(5)->GetEntry(entries(5) - 1)->GetWorldMatrix();
    // The translation works out as 10 + 1 + 0.9318 = 11.9318 in x, 2 in y and 3 + 0.1141 = 3.1141
    // in z. Had the scale been applied, the hand's own offset would count double.
    const float want[16] = {-1, 0, 0,  0, 0,  0, -1, 0, 0, -1, 0, 0, 10.0f + kHandOffset.x + 0.9318f,
                            kHandOffset.y, kHandOffset.z + 0.1141f, 1};
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(prop->m[i], want[i], 1e-4f) << i;
    const KfMatrixNNGL* body = g_EnvMgr->GetEnv(5)->GetEntry(entries(5) - 2)->GetWorldMatrix();
    EXPECT_NEAR(body->m[0], 2.0f, 1e-5f) << "the body is scaled";

    // Layers past 24 draw nothing, neither body nor prop.
    const int before = entries(5);
    handed->Draw(ARTICLE_LAYER_NUM);
    EXPECT_EQ(entries(5), before);
    // An old-scene character draws body and prop on layer 4 whatever it asks.
    handed->SetNewSceneFlag(0);
    const int old = entries(ARTICLE_LAYER_OLD);
    handed->Draw(5);
    EXPECT_EQ(entries(ARTICLE_LAYER_OLD) - old, 2);
    // Layer 5 was asked for but gains nothing; both entries went to the old-scene layer.
    EXPECT_EQ(entries(5), before);
}

// The light scene in force is the last one selected. The motion article selects its own before the
// ready flag is looked at, then the base draw, if it runs, selects another over it.
TEST_F(ArticleKitDisplayTest, MotionArticleSelectsLightSceneTwoEvenWhenItDrawsNothing)
{
    // Constructing the manager makes it the global one, which the next line confirms, since the
    // article's draw reaches it through that pointer.
    CLightMgr* lights = new CLightMgr(world_->root);
    ASSERT_EQ(pLightMgr, lights);
    SArticleCreateParam p = record(4, kTypeArticle, 0.0f, kQuadModel);
    CArticleMotion* a = new CArticleMotion(world_->root, &p, nullptr);
    a->SetReady(false);
    const int before = entries(5);
    a->Draw();
    EXPECT_EQ(lights->currentScene, ARTICLE_MOTION_LIGHT_SCENE);
    EXPECT_EQ(entries(5), before) << "nothing drawn with the ready flag clear";
    a->SetReady(true);
    a->Draw();
    EXPECT_EQ(lights->currentScene, ARTICLE_LIGHT_SCENE) << "the base draw selects its own scene";
    EXPECT_EQ(entries(5), before + 1);
}

// Sets up two layers through the article, checks screen, texture and camera of both, then destroys
// the article and checks that just its own layers lose their textures.
TEST_F(ArticleKitDisplayTest, RenderTextureArticleSetsUpItsLayersAndReleasesThemAtTheEnd)
{
    SArticleCreateParam p = record(5);
    CArticleRenderTex* a = new CArticleRenderTex(world_->root, &p, nullptr);
    EXPECT_EQ(a->m_Layer[0], -1);
    EXPECT_EQ(a->m_Layer[1], -1);
    EXPECT_EQ(a->m_Layer[2], -1);
    // The middle slot is left at -1 on purpose, so the release has to skip a gap to reach the
    // third slot.
    a->m_Layer[0] = 0;
    a->m_Layer[1] = -1;
    a->m_Layer[2] = 1;
    a->m_ScreenWidth = 320;
    a->m_ScreenHeight = 200;
    a->m_TexWidth = 128;
    a->m_TexHeight = 64;
    a->m_Aspect = 1.6f;
    a->Init(0);
    // The argument is the layer number, not the slot: layer 1 stands in the third slot.
    a->Init(1);
    for (int layer : {0, 1}) {
        SCOPED_TRACE(layer);
        HyEnv* env = g_EnvMgr->GetEnv(layer);
        float l, t, r, b, cx, cy;
        env->m_screen->GetRect(&l, &t, &r, &b);
        EXPECT_EQ(l, 0.0f);
        EXPECT_EQ(t, 0.0f);
        EXPECT_EQ(r, 320.0f);
        EXPECT_EQ(b, 200.0f);
        env->m_screen->GetCenter(&cx, &cy);
        // The centre is half the screen size: 320 / 2 and 200 / 2.
        EXPECT_EQ(cx, 160.0f);
        EXPECT_EQ(cy, 100.0f);
        HyTextureSurface* tex = g_EnvMgr->m_pColorTex[layer];
        ASSERT_NE(tex, nullptr);
        // The texture takes its own width and height, which differ from the screen's.
        EXPECT_EQ(width(tex), 128u);
        EXPECT_EQ(height(tex), 64u);
        HyCamera* camera = g_CamMgr->GetCamera(layer);
        // The camera stands on the z axis, looks back at the origin and has y up without roll.
        EXPECT_EQ(camera->GetPosition()->z, 200.0f);
        EXPECT_EQ(camera->GetPosition()->x, 0.0f);
        EXPECT_EQ(camera->GetTarget()->z, 0.0f);
        EXPECT_EQ(camera->GetUpVector()->y, 1.0f);
        EXPECT_EQ(camera->GetRoll(), 0);
        EXPECT_FLOAT_EQ(camera->GetNNAspect(), 1.6f);
    }
    // A layer the article does not own keeps its textures.
    ASSERT_EQ(g_EnvMgr->SetRenderTex(3, 64, 64, 0), 1);
    ASSERT_NE(g_EnvMgr->m_pDepthTex[3], nullptr);
    // The textures are released when the clean-up destroys the article, so both calls are needed
    // before looking.
    a->Kill();
    world_->cleanUp();
    EXPECT_EQ(g_EnvMgr->m_pColorTex[0], nullptr);
    EXPECT_EQ(g_EnvMgr->m_pColorTex[1], nullptr) << "the third layer, past a -1";
    EXPECT_NE(g_EnvMgr->m_pDepthTex[3], nullptr);
    // The article left this layer alone, so the test must clear it itself.
    EnvMgr_ClearRenderTex(3);
}

}  // namespace
