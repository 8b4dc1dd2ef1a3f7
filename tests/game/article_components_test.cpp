// The stage-object kit without a display: motion channels looping and
// clamping, effect places released to their heaps, the motion article's
// record, the collision-quad article's quads, the information telop's
// removal, the morph and lip holders, and directions turned into angles.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/app/pause_mgr.h"
#include "game/hud/telop_mgr.h"
#include "game/players/bg_colli_mgr.h"
#include "game/stage/art_collision.h"
#include "game/stage/article_components.h"
#include "game/stage/trunk.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"
#include "spangle/nn/hy_spk_spangle_object.h"
#include "system/iz_heap.h"
#include "tests/common/bank_builder.h"
#include "tests/game/article_fixture.h"

namespace {

using namespace arttest;

// Motions of the component bank.
const int kChannelBank = 13;
// Entry indexes in the order channelBank lists its chunks. The last name is the entry count and
// serves as the first index past the end.
enum : int {
    MOTION_0_60,   // frames 0 to 60
    MOTION_10_40,  // frames 10 to 40
    NOT_A_MOTION,
    CHANNEL_ENTRIES,
};

// Two motions with different start frames, so that code which assumes a start of 0 is caught, and
// a third entry that is present but is not a motion.
banktest::BankLists channelBank()
{
    using motiontest::Channel;
    return {{motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_X, 1, {{0.0f, 0.0f}, {60.0f, 60.0f}}}}, 0.0f, 60.0f),
             motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_X, 1, {{10.0f, 0.0f}, {40.0f, 3.0f}}}}, 10.0f, 40.0f),
             banktest::rawChunk("ZZZZ")}};
}

// An owner whose objects are two bare 3-D objects of its own.
class TwoObjects : public CArticleBase {
public:
    // The objects are made here, after the base class, and belong to this owner alone.
    TwoObjects(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
        : CArticleBase(parent, param, slot)
    {
        for (HyObject3D*& o : objs)
            o = new HyObject3D();
    }
    ~TwoObjects() override
    {
        // Each object is given back through its own Destroy, matching the plain new in the
        // constructor.
        for (HyObject3D* o : objs)
            o->Destroy();
    }
    // Answers null outside 0 and 1, so a third channel on this owner has no object to pose.
    HyObject3D* GetObj(int index) override { return index >= 0 && index < 2 ? objs[index] : nullptr; }
    HyObject3D* objs[2];
};

class ArticleComponentsTest : public banktest::BankTest {
protected:
    // The kit heap exists before any article part is made, because the parts allocate from it. The
    // world comes last, on top of the loaded bank.
    void SetUp() override
    {
        banktest::BankTest::SetUp();
        kit_ = std::make_unique<KitHeap>();
        writeBank(kChannelBank, channelBank());
        load(kChannelBank);
        // The raw third chunk counts as an entry too, which lets the tests ask for an index that
        // exists but holds no motion.
        ASSERT_EQ(CDataManager::GetDataNum(kChannelBank), CHANNEL_ENTRIES);
        world_ = std::make_unique<World>();
    }
    void TearDown() override
    {
        // The world goes first, while the heap and the bank its articles use are still there.
        world_.reset();
        kit_.reset();
        banktest::BankTest::TearDown();
    }
    HyMotion* motion(int entry) const { return ArticleGetMotion(kChannelBank, entry); }

    std::unique_ptr<KitHeap> kit_;
    std::unique_ptr<World> world_;
};

// Any lookup that does not end at a node motion gives null: an entry of another kind, an index
// past the end, a negative index or a bank that is not loaded.
TEST_F(ArticleComponentsTest, MotionEntriesAreFoundOnlyForNodeMotions)
{
    ASSERT_NE(motion(MOTION_0_60), nullptr);
    EXPECT_FLOAT_EQ(motion(MOTION_0_60)->GetMaxMotionFrame(), 60.0f);
    EXPECT_EQ(motion(NOT_A_MOTION), nullptr);
    EXPECT_EQ(motion(CHANNEL_ENTRIES), nullptr);
    EXPECT_EQ(motion(-1), nullptr);
    EXPECT_EQ(ArticleGetMotion(kChannelBank + 1, 0), nullptr) << "a bank that is not loaded";
}

// Walks one component through its life: empty, initialised, given motions, advanced and released.
// Each channel has a motion, a frame, a loop flag and the index of the object it poses.
TEST_F(ArticleComponentsTest, MotionChannelsStartEmptyAndEachDrivesTheObjectOfItsIndex)
{
    CIArticle_Motion none;
    // With no channels there is no owner and no table. Setting a motion is then refused with 0,
    // and advancing does nothing.
    none.Init(nullptr, 0, 0);
    EXPECT_EQ(none.m_Num, 0);
    EXPECT_EQ(none.m_MotionID, nullptr);
    EXPECT_EQ(none.m_ObjIndex, nullptr);
    EXPECT_EQ(none.m_Motion, nullptr);
    EXPECT_EQ(none.m_Loop, nullptr);
    EXPECT_EQ(none.m_Frame, nullptr);
    EXPECT_EQ(none.SetMotion(0, kChannelBank, MOTION_0_60, 1), 0);
    none.Advance();

    const SArticleCreateParam rec = record(1);
    TwoObjects owner(world_->root, &rec, nullptr);
    CIArticle_Motion m;
    m.Init(&owner, 0, 3);
    ASSERT_EQ(m.m_Num, 3);
    EXPECT_EQ(m.m_Owner, &owner);
    for (int i = 0; i < 3; i++) {
        // Bank and entry both start at -1, the mark of a channel that has been given no motion.
        EXPECT_EQ(m.m_MotionID[i][0], -1) << i;
        EXPECT_EQ(m.m_MotionID[i][1], -1) << i;
        // By default channel i drives object i; the table can be changed afterwards, as is done
        // for channel 1 below.
        EXPECT_EQ(m.m_ObjIndex[i], i) << i;
        EXPECT_EQ(m.m_Motion[i], nullptr) << i;
        EXPECT_EQ(m.m_Loop[i], 0) << i;
        EXPECT_EQ(m.m_Frame[i], 0.0f) << i;
    }

    EXPECT_EQ(m.SetMotion(0, kChannelBank, MOTION_10_40, 1), 1);
    EXPECT_EQ(m.m_MotionID[0][0], kChannelBank);
    EXPECT_EQ(m.m_MotionID[0][1], MOTION_10_40);
    EXPECT_EQ(m.m_Motion[0], motion(MOTION_10_40));
    EXPECT_EQ(m.m_Frame[0], 10.0f) << "starts at the motion's start frame";
    EXPECT_EQ(m.m_Loop[0], 1);
    // The object receives the motion as soon as it is set, before any advance, and the
    // neighbouring object is left alone.
    EXPECT_EQ(owner.objs[0]->GetDrawState().motion, motion(MOTION_10_40));
    EXPECT_EQ(owner.objs[1]->GetDrawState().motion, nullptr);

    // Channel 1 with object index -1 keeps its motion but poses no object.
    m.m_ObjIndex[1] = -1;
    EXPECT_EQ(m.SetMotion(1, kChannelBank, MOTION_0_60, 0), 1);
    EXPECT_EQ(owner.objs[1]->GetDrawState().motion, nullptr);
    // The result says that the channel exists, not that a motion was found: this entry is no
    // motion, yet the call returns 1 and leaves the motion null.
    EXPECT_EQ(m.SetMotion(2, kChannelBank, NOT_A_MOTION, 0), 1);
    EXPECT_EQ(m.m_Motion[2], nullptr);
    EXPECT_EQ(m.SetMotion(3, kChannelBank, MOTION_0_60, 0), 0) << "past the table";
    // Three channels make 0 to 2 the valid range, so 3 and -1 are refused.
    EXPECT_EQ(m.SetMotion(-1, kChannelBank, MOTION_0_60, 0), 0);

    // One step moves channel 0 from its start frame 10 to 11. Channel 2 has neither a motion nor
    // an object, since GetObj(2) is null, and still goes from 0 to 1.
    m.Advance();
    EXPECT_FLOAT_EQ(m.m_Frame[0], 11.0f);
    EXPECT_FLOAT_EQ(owner.objs[0]->GetDrawState().frame, 11.0f) << "the channel poses its object";
    EXPECT_FLOAT_EQ(owner.objs[1]->GetDrawState().frame, 0.0f) << "object index -1 poses nothing";
    EXPECT_FLOAT_EQ(m.m_Frame[2], 1.0f) << "a channel without a motion still counts frames";

    m.Release();
    EXPECT_EQ(m.m_Num, 0);
    EXPECT_EQ(m.m_Frame, nullptr);
    // A second release meets zero channels and null tables, so it must do nothing.
    m.Release();
}

// Runs a looping and a stopping channel side by side on the same motion, so each starting frame
// shows both ways of treating the end.
TEST_F(ArticleComponentsTest, ChannelsPastTheEndWrapWhenLoopingAndStayAtTheEndOtherwise)
{
    const SArticleCreateParam rec = record(1);
    TwoObjects owner(world_->root, &rec, nullptr);
    CIArticle_Motion m;
    m.Init(&owner, 0, 2);
    ASSERT_EQ(m.SetMotion(0, kChannelBank, MOTION_0_60, 1), 1);
    ASSERT_EQ(m.SetMotion(1, kChannelBank, MOTION_0_60, 0), 1);
    // The frame set before the step, then the frame expected of the looping and of the stopping
    // channel.
    struct Case {
        float before, looping, stopping;
    };
    // One frame advanced from `before`; the stopping channel restarts at
    // `before` each time.
    const Case cases[] = {
        {58.0f, 59.0f, 59.0f},  // inside the range
        {59.0f, 0.0f, 60.0f},   // reaching the end exactly
        {64.0f, 5.0f, 60.0f},   // at 65, five past the end
    };
    for (const Case& c : cases) {
        // From 59 the step reaches 60: the looping channel treats the end as the start again and
        // gives 0, while the stopping one may stand on 60. From 64 it reaches 65, which wraps to 5
        // or is held at 60.
        m.m_Frame[0] = m.m_Frame[1] = c.before;
        m.Advance();
        EXPECT_FLOAT_EQ(m.m_Frame[0], c.looping) << c.before;
        EXPECT_FLOAT_EQ(m.m_Frame[1], c.stopping) << c.before;
        // The objects must be posed at the corrected frame, not at the value before wrapping or
        // clamping.
        EXPECT_FLOAT_EQ(owner.objs[0]->GetDrawState().frame, c.looping) << c.before;
        EXPECT_FLOAT_EQ(owner.objs[1]->GetDrawState().frame, c.stopping) << c.before;
    }
    // A motion starting at 10 wraps back onto its start, not onto 0.
    ASSERT_EQ(m.SetMotion(0, kChannelBank, MOTION_10_40, 1), 1);
    // The step gives 45, and the motion is 30 frames long, so the wrap gives 45 - 30 = 15.
    m.m_Frame[0] = 44.0f;
    m.Advance();
    EXPECT_FLOAT_EQ(m.m_Frame[0], 15.0f);
}

// A trunk that counts its destruction, to show the places delete through the
// virtual destructor.
int g_trunksGone = 0;
class CountedTrunk : public AckTrunk {
public:
    CountedTrunk() : AckTrunk(1.0f) {}
    ~CountedTrunk() override { g_trunksGone++; }
};

// Fills some of the places by hand, releases them and asks the heaps whether the blocks are gone.
// The component owns what is put into its places, so the test deletes none of it.
TEST_F(ArticleComponentsTest, EffectPlacesReturnTrunksAndCoordinateObjectsToTheKitHeap)
{
    // The count is a global, so it starts from zero here whatever ran before.
    g_trunksGone = 0;
    CIArticle_Vodozuvi v;
    const SArticleCreateParam rec = record(1);
    TwoObjects owner(world_->root, &rec, nullptr);
    v.Init(&owner, 3);
    ASSERT_EQ(v.m_Num, 3);
    EXPECT_EQ(v.m_Owner, &owner);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(v.m_Trunk[i], nullptr) << i;
        EXPECT_EQ(v.m_Coordinate[i], nullptr) << i;
    }
    CTrunk* trunk = new CTrunk(1.0f);
    v.m_Trunk[0] = trunk;
    // Place 1 stays empty between two filled ones, so the release has to pass over a null.
    v.m_Trunk[2] = new CountedTrunk();
    SpkCordinateObject* coordinate = new SpkCordinateObject();
    v.m_Coordinate[0] = coordinate;
    // Release sets the member to null, so the table's address is kept here to ask the heap about
    // it afterwards.
    void* trunks = v.m_Trunk;
    // A block in use reads as type 2 in these checks, so the same question after the release tells
    // whether it was freed.
    ASSERT_EQ(SpkHeapGetBlockType(trunk, 0), 2) << "the trunk lives on the kit heap";
    ASSERT_EQ(SpkHeapGetBlockType(coordinate, 0), 2);
    ASSERT_EQ(IzHeapGetBlockType(trunks), 2);

    v.Release();
    // From here on the old pointers serve merely as addresses to look up; the objects behind them
    // no longer exist.
    EXPECT_NE(SpkHeapGetBlockType(trunk, 0), 2);
    EXPECT_NE(SpkHeapGetBlockType(coordinate, 0), 2);
    EXPECT_NE(IzHeapGetBlockType(trunks), 2);
    EXPECT_EQ(g_trunksGone, 1);
    EXPECT_EQ(v.m_Num, 0);
    EXPECT_EQ(v.m_Trunk, nullptr);
    EXPECT_EQ(v.m_Coordinate, nullptr);
    v.Release();
    EXPECT_EQ(g_trunksGone, 1) << "a second release finds nothing";

    // Places the owner never released go with the component.
    {
        CIArticle_Vodozuvi leftover;
        leftover.Init(&owner, 1);
        // Nothing releases this one explicitly. The component's destructor does so at the end of
        // the block, which brings the count to 2.
        leftover.m_Trunk[0] = new CountedTrunk();
    }
    EXPECT_EQ(g_trunksGone, 2);
}

// Builds the motion article from records with a good motion and with three kinds of missing one,
// and checks that the class parameter is read in every case.
TEST_F(ArticleComponentsTest, MotionArticleTakesItsMotionAndClassParameterFromTheRecord)
{
    // Makes a record that differs only in its bank and entry words. The result is held by the test
    // and so is destroyed before TearDown takes the world apart.
    auto motionArticle = [&](int bank, int entry) {
        SArticleCreateParam p = record(7);
        p.param2 = 12;
        p.param15 = bank;
        p.param16 = entry;
        return std::make_unique<CArticleMotion>(world_->root, &p, nullptr);
    };
    std::unique_ptr<CArticleMotion> a = motionArticle(kChannelBank, MOTION_10_40);
    EXPECT_EQ(a->m_Motion, motion(MOTION_10_40));
    // The article begins at the start frame of its motion, 10 here, not at 0.
    EXPECT_EQ(a->m_Frame, 10.0f);
    EXPECT_EQ(a->m_ParamA, 12);
    EXPECT_TRUE(a->IsReady());

    // No bank, no entry, and an entry that exists but is no motion. Each leaves a null motion and
    // frame 0, and none of them stops the construction.
    const struct {
        int bank, entry;
    } none[] = {{-1, MOTION_10_40}, {kChannelBank, -1}, {kChannelBank, NOT_A_MOTION}};
    for (const auto& n : none) {
        std::unique_ptr<CArticleMotion> b = motionArticle(n.bank, n.entry);
        EXPECT_EQ(b->m_Motion, nullptr) << n.bank << "," << n.entry;
        EXPECT_EQ(b->m_Frame, 0.0f);
        EXPECT_EQ(b->m_ParamA, 12);
    }
    // The morph variant is built the same way.
    SArticleCreateParam p = record(8);
    p.param15 = kChannelBank;
    p.param16 = MOTION_0_60;
    CArticleMorph morph(world_->root, &p, nullptr);
    EXPECT_EQ(morph.m_Motion, motion(MOTION_0_60));
}

// The collision article over a background collision manager in the same tree.
class ArtCollisionTest : public ArticleComponentsTest {
protected:
    // The creator table is global. The old entry for this type is saved and set to null first, so
    // that a creator found later can only come from the install call.
    void SetUp() override
    {
        ArticleComponentsTest::SetUp();
        saved_ = ArticleMgr_GetTypeCreator(ARTICLE_TYPE_ARTCOLLISION);
        ArticleMgr_RegisterType(ARTICLE_TYPE_ARTCOLLISION, nullptr);
        ArticleComponents_InstallHooks();
        bg_ = new_BgColliMgr(world_->root);
    }
    void TearDown() override
    {
        // Puts the saved creator back, so that later tests see the table as it was.
        ArticleMgr_RegisterType(ARTICLE_TYPE_ARTCOLLISION, saved_);
        g_CPauseMgr.InitLevel();
        ArticleComponentsTest::TearDown();
    }
    // Creates the article with a turn and a scale as well as a position. The quad comes from a
    // table, and these values must not show in it.
    int create(int quad, KfVectorNNGL at = KfVectorPoint(0, 0, 0))
    {
        SArticleCreateParam p = record(43, ARTICLE_TYPE_ARTCOLLISION);
        p.param2 = quad;
        p.pos[0] = at.x;
        p.pos[1] = at.y;
        p.pos[2] = at.z;
        p.rot[0] = 0x4000;
        p.rot[1] = 0x2000;
        p.scale[0] = p.scale[1] = p.scale[2] = 3.0f;
        return world_->create(p);
    }
    // Line from (x, y, -10) to (x, y, 10), testing material 9 only.
    static int lineAt(float x, float y)
    {
        // The second vector is a direction with its length, not an end point, so a hit at fraction
        // f lies at z = -10 + 20f.
        IzCollisionLine l = {KfVectorPoint(x, y, -10.0f), KfVectorDirection(0.0f, 0.0f, 20.0f)};
        return CBgColliMgr::CheckCollision(&l, 0, eColOrder(5), 0);
    }
    // The article adds its quad in Pre, so line checks made after this call and before endFrame
    // can hit it.
    void frame()
    {
        world_->system.ExecPre();
        world_->system.ExecMain();
    }
    // Ends the frame: afterwards the quads added in it are gone, and articles told to vanish have
    // left their slots.
    void endFrame()
    {
        world_->system.ExecPost();
        world_->cleanUp();
    }

    ArticleCreateFunc saved_ = nullptr;
    CBgColliMgr* bg_ = nullptr;
};

// The table is copied after SetUp has installed the hook once, so the second install must leave
// every code unchanged, its own included.
TEST_F(ArtCollisionTest, InstallEntersTypeFortyThreeAndLeavesTheOtherCodes)
{
    std::vector<ArticleCreateFunc> before;
    for (int t = 0; t < ARTICLE_TYPE_NUM; t++)
        before.push_back(ArticleMgr_GetTypeCreator(t));
    ArticleComponents_InstallHooks();
    EXPECT_NE(ArticleMgr_GetTypeCreator(ARTICLE_TYPE_ARTCOLLISION), nullptr);
    for (int t = 0; t < ARTICLE_TYPE_NUM; t++)
        EXPECT_EQ(ArticleMgr_GetTypeCreator(t), before[size_t(t)]) << t;
    ASSERT_EQ(create(50), 1);
    CARTCOLLISION* c = world_->at<CARTCOLLISION>(0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_QuadNo, 50);
    EXPECT_EQ(c->GetTypeCode(), ARTICLE_TYPE_ARTCOLLISION);
}

// Goes through each number in the table with the article placed far from the origin. Every round
// ends with the article gone, so slot 0 is free for the next.
TEST_F(ArtCollisionTest, EachQuadNumberAddsTheTableQuadWhereverTheArticleStands)
{
    for (int quad = 49; quad <= 52; quad++) {
        SCOPED_TRACE(quad);
        ASSERT_EQ(create(quad, KfVectorPoint(100.0f, 50.0f, -30.0f)), 1);
        EXPECT_EQ(lineAt(-5.0f, 10.0f), 0) << "nothing before the article's Pre";
        frame();
        ASSERT_EQ(lineAt(-5.0f, 10.0f), 1);
        EXPECT_EQ(int(sMaterialBG), ARTCOLLISION_MATERIAL);
        EXPECT_EQ(spColliHitMsg, nullptr) << "no hit receiver";
        // The line starts at z = -10 and is 20 long, so reaching 0.6 takes 10.6 of the 20.
        EXPECT_NEAR(sLineIntersection, 10.6f / 20.0f, 1e-5f) << "the quad lies at z = 0.6";
        // Its corners bound it: x -12 to 1, y 0 to 30.
        EXPECT_EQ(lineAt(-11.9f, 29.9f), 1);
        // The probes lie 0.1 to either side of the edges, which pins down the corners without
        // relying on what happens exactly on an edge.
        EXPECT_EQ(lineAt(0.9f, 0.1f), 1);
        EXPECT_EQ(lineAt(1.1f, 10.0f), 0);
        EXPECT_EQ(lineAt(-5.0f, 30.1f), 0);
        // This is where the probe point would be if the position counted: -5 + 100 and 10 + 50.
        EXPECT_EQ(lineAt(95.0f, 60.0f), 0) << "the article's position is not applied";

        // Re-added every frame until the article is killed.
        endFrame();
        EXPECT_EQ(lineAt(-5.0f, 10.0f), 0) << "the frame's quads are dropped";
        // The quad has to be added again each frame, because the manager keeps none from the last
        // one.
        frame();
        EXPECT_EQ(lineAt(-5.0f, 10.0f), 1);
        world_->at<CARTCOLLISION>(0)->Vanish();
        endFrame();
        ASSERT_EQ(world_->mgr->m_Slot[0], nullptr);
        // A full frame runs after the removal, to show that nothing adds the quad any more.
        frame();
        EXPECT_EQ(lineAt(-5.0f, 10.0f), 0) << "gone with the article";
        endFrame();
    }
}

// First creates the article while the game is paused, then tries numbers that have no quad.
TEST_F(ArtCollisionTest, QuadsAreAddedWhilePausedAndNumbersOutsideTheTableAddNone)
{
    g_CPauseMgr.levels[g_CPauseMgr.depth] = 1;
    ASSERT_EQ(create(52), 1);
    frame();
    EXPECT_EQ(lineAt(-5.0f, 10.0f), 1) << "Pre runs while paused";
    endFrame();
    g_CPauseMgr.InitLevel();
    world_->at<CARTCOLLISION>(0)->Vanish();
    endFrame();

    // 48 and 53 are the neighbours of the valid range 49 to 52. The last value is so low that
    // taking 49 from it would not fit in an int.
    for (int quad : {48, 53, 0, -1, 1000, -2147483647}) {
        ASSERT_EQ(create(quad), 1) << quad;
        frame();
        // Neither a quad nor a list under the quad key may appear, so the number is refused before
        // anything is registered.
        EXPECT_EQ(CBgColliMgr::ms_iMeshCollisionIdx, 0) << quad;
        EXPECT_EQ(CBgColliMgr::ms_pList.count(BG_COLLI_QUAD_KEY), 0u) << quad;
        EXPECT_EQ(lineAt(-5.0f, 10.0f), 0) << quad;
        world_->at<CARTCOLLISION>(0)->Vanish();
        endFrame();
    }
}

// One angle function: the axis its angles turn and how they make the turn.
struct AngleForm {
    const char* name;
    // Takes the direction's x, y and z and writes the two angles, first a and then b.
    void (*get)(float, float, float, int*, int*);
    KfVectorNNGL axis;
    // Rebuilds the rotation from the two angles, so that the test can apply it to the axis and
    // compare the outcome with the direction.
    void (*turn)(KfMatrixNNGL* m, int a, int b);
    bool secondIsB;  // which angle the half-turn correction can move past 0x7FFF
};

// Each row pairs a function with its axis and with the slots its angles go into: ZY uses a about y
// and b about z, while ZX uses a about x and b about z.
const AngleForm kAngleForms[] = {
    {"ZY", GetAngleZY, KfVectorDirection(1, 0, 0),
     [](KfMatrixNNGL* m, int a, int b) { KfRotateMatrixXYZ(m, m, 0, a, b); }, false},
    {"ZX", GetAngleZX, KfVectorDirection(0, 1, 0),
     [](KfMatrixNNGL* m, int a, int b) { KfRotateMatrixXYZ(m, m, a, 0, b); }, false},
    // XY: +Z turned about y by b, then about x by a.
    {"XY", GetAngleXY, KfVectorDirection(0, 0, 1),
     [](KfMatrixNNGL* m, int a, int b) {
         // The rotation added last acts on the vector first, so the x turn is written before the y
         // turn.
         KfRotateMatrixX(m, m, a);
         KfRotateMatrixY(m, m, b);
     },
     true},
};

// Checks the angles by what they do instead of by their values, since different pairs can give the
// same direction.
TEST(ArticleAngleTest, EachAnglePairTurnsItsAxisOntoTheDirection)
{
    // The six axis directions, where an arc tangent meets a zero, then mixed signs and lengths,
    // including some that lie close to an axis.
    const float dirs[][3] = {
        {1, 0, 0},    {-1, 0, 0},   {0, 1, 0},     {0, -1, 0},      {0, 0, 1},      {0, 0, -1},
        {1, 1, 0},    {1, 0, 1},    {0, 1, 1},     {1, 1, 1},       {-1, -1, -1},   {-1, 2, -3},
        {3, -1, -2},  {-2, 1, 0.3f}, {0.5f, -4, 2}, {-0.2f, -0.3f, 5}, {2, 2, -0.1f}, {-3, 0.5f, 0},
    };
    // A quarter turn is 0x4000, so one angle unit is about 0.0001 radian, and this tolerance
    // allows for some twenty units of rounding.
    const float tol = 2e-3f;
    for (const AngleForm& form : kAngleForms) {
        for (const auto& d : dirs) {
            SCOPED_TRACE(std::string(form.name) + " " + std::to_string(d[0]) + "," + std::to_string(d[1]) + "," +
                         std::to_string(d[2]));
            // The directions are not of length 1, but a turned unit axis is, so the comparison
            // divides by the length.
            const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            int a = 0, b = 0;
            form.get(d[0], d[1], d[2], &a, &b);
            // Picks the angle that the half-turn correction touches; it must have been brought
            // back into the signed 16-bit range.
            const int second = form.secondIsB ? b : a;
            EXPECT_GE(second, -0x8000);
            EXPECT_LE(second, 0x7FFF);
            KfMatrixNNGL m;
            KfUnitMatrix(&m);
            form.turn(&m, a, b);
            KfVectorNNGL got;
            KfCalcVector(&got, &m, &form.axis);
            EXPECT_NEAR(got.x, d[0] / len, tol);
            EXPECT_NEAR(got.y, d[1] / len, tol);
            EXPECT_NEAR(got.z, d[2] / len, tol);
        }
    }
    // Starting both at 99 shows that the function writes both, even for a direction already on its
    // axis.
    int a = 99, b = 99;
    GetAngleZY(1, 0, 0, &a, &b);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(a, KfArcTan2(0, 1));
}

// Telops of kinds 0 and 3 over a bank made with the bank builder.
class InfoTelopTest : public banktest::BankTest {
protected:
    static constexpr int kBank = 121;
    void SetUp() override
    {
        BankTest::SetUp();
        bankbuild::BankBuilder b;
        // The crop group 3 and the scene 5 are the numbers that create passes for each telop, so
        // they have to agree.
        b.crops(3, {{0, "t", {{1, 0, 0, 1, 1}}}});
        b.scene(5, bankbuild::cellScene({{10, 10, 8, 8}}, {60}, 2));
        const std::vector<uint8_t> bytes = b.build();
        // The loader finds a bank by its name in the type table, so the file must be written under
        // that name.
        dir_.write(std::string(DataBankTypeTable[kBank].name) + ".bnk", bytes.data(), bytes.size());
        load(kBank);
        root_ = new MlTask(&system_);
    }
    void TearDown() override
    {
        // The kill marks the tasks and the clean-up removes them. Both come before the base
        // TearDown, while the bank the telops use still exists.
        system_.KillAllTask();
        system_.ExecCleanUp();
        BankTest::TearDown();
    }
    static int create(int kind)
    {
        STelopCreateParam p = {kind, kBank, 3, 5, 8, 0};
        return TelopMgr_CreateTelop(&p);
    }
    MlTaskSystem system_;
    MlTask* root_ = nullptr;
};

// The first slot holds a telop of kind 3 and the next two hold kind 0, so a search that went by
// position alone would kill the wrong one.
TEST_F(InfoTelopTest, KillsOnlyTheFirstTelopOfKindZero)
{
    KillInfoTelop();  // no manager: nothing happens
    CTelopMgr* mgr = new_TelopMgr(root_);
    ASSERT_EQ(create(3), 1);
    ASSERT_EQ(create(0), 1);
    ASSERT_EQ(create(0), 1);
    KillInfoTelop();
    EXPECT_FALSE(mgr->slot[0]->IsKilled());
    EXPECT_TRUE(mgr->slot[1]->IsKilled());
    EXPECT_FALSE(mgr->slot[2]->IsKilled()) << "only the first of kind 0";
    // A killed telop stays in its slot until this call, so the slot is checked for null only
    // afterwards.
    system_.ExecCleanUp();
    EXPECT_EQ(mgr->slot[1], nullptr);
    // With the first of kind 0 gone, the same call now finds the second, and the telop of kind 3
    // survives both.
    KillInfoTelop();
    EXPECT_TRUE(mgr->slot[2]->IsKilled());
    EXPECT_FALSE(mgr->slot[0]->IsKilled());
}

// Each holder allocates in its constructor and frees in its destructor. The inner blocks end the
// holders' lives, and the addresses saved before that are then looked up in the heap.
TEST_F(ArticleComponentsTest, MorphAndLipHoldersFreeWhatTheyOwn)
{
    {
        QorMorphObj empty(0);
        EXPECT_EQ(empty.m_Num, 0);
        EXPECT_EQ(empty.m_Target, nullptr);
    }
    void* targets = nullptr;
    {
        QorMorphObj morph(4);
        ASSERT_EQ(morph.m_Num, 4);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(morph.m_Target[i], nullptr) << i;
        // Copied out because the member goes away with the holder.
        targets = morph.m_Target;
        EXPECT_EQ(IzHeapGetBlockType(targets), 2);
    }
    EXPECT_NE(IzHeapGetBlockType(targets), 2);
    void* buffer = nullptr;
    {
        QorLipData lip(256);
        buffer = lip.m_Buffer;
        ASSERT_NE(buffer, nullptr);
        // At least the size asked for; the heap may hand out a larger block.
        EXPECT_GE(IzHeapGetBlockSize(buffer, 0), 256u);
    }
    EXPECT_NE(IzHeapGetBlockType(buffer), 2);
    // A size of zero allocates nothing and leaves the pointer null, and the destructor has to cope
    // with that.
    QorLipData none(0);
    EXPECT_EQ(none.m_Buffer, nullptr);
}

}  // namespace
