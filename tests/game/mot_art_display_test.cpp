// Motion objects on the headless display: the single object's looping,
// holding and frozen kinds with the release message, the group's per-copy
// motions, kinds and start frames read from 14-argument multi-create
// entries, and the background object following the ambient light between
// its day and night models.
#include <gtest/gtest.h>

#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/stage/mot_art.h"
#include "graphics/varn/hy_system_varn.h"
#include "tests/game/chara_art_fixture.h"

namespace {

using namespace charatest;

const int kObjMotionBank = arttest::kMotionBank;
const int kLoop = 0;       // frames 0 to 10
const int kFromFive = 1;   // frames 5 to 15
const float kLoopEnd = 10.0f;
const int kSevenBank = 15;  // a model bank of 7 quads

// Each test builds its objects through the base fixture, calls Draw and Message on them by hand,
// then reads their frame or model index directly. One Draw call therefore counts as one animation
// step in all the expected numbers.
class MotArtTest : public CharaDisplayTest {
protected:
    void SetUp() override
    {
        // The wrapper is needed because a fatal assertion only returns from the function it is in.
        // Without it a failed base set-up would carry on into the bank writes below.
        ASSERT_NO_FATAL_FAILURE(CharaDisplayTest::SetUp());
        // The list order gives the entry numbers: kLoop is 0 and kFromFive is 1. The second motion
        // starts at 5, so a wrap to the motion's start can be told from a wrap to zero.
        banks_.write(kObjMotionBank, {{stillChunk(0.0f, kLoopEnd), stillChunk(5.0f, 15.0f)}});
        Banks::load(kObjMotionBank);
        ASSERT_EQ(CDataManager::GetDataNum(kObjMotionBank), 2);
    }
    // A single-object record whose words 15 and 16 pick the motion bank and the entry in it. Word
    // 17, the start frame, is left as rec() made it; tests that need another start set it
    // afterwards.
    SArticleCreateParam object(int kind, int entry = kLoop)
    {
        SArticleCreateParam p = rec(ARTICLE_TYPE_MOT00, kind, kQuad);
        p.param15 = kObjMotionBank;
        p.param16 = entry;
        return p;
    }
    // Banks of quads: 246 with 9, kSevenBank with 7.
    void quadBanks()
    {
        // The sizes matter for the swap tests. Nine quads give entries 0 to 8, so both targets of
        // a message, 6 and 8, exist; seven give 0 to 6, so 6 exists and 8 does not.
        banktest::BankLists nine(1), seven(1);
        for (int i = 0; i < 9; i++)
            nine[0].push_back(arttest::quadModelChunk());
        for (int i = 0; i < 7; i++)
            seven[0].push_back(arttest::quadModelChunk());
        banks_.write(MOTBG_BANK, nine);
        banks_.write(kSevenBank, seven);
        Banks::load(MOTBG_BANK);
        Banks::load(kSevenBank);
        ASSERT_EQ(CDataManager::GetObject3DNum(MOTBG_BANK), 9);
        ASSERT_EQ(CDataManager::GetObject3DNum(kSevenBank), 7);
    }
    CMOTBG0001* background(int bank, int model)
    {
        SArticleCreateParam p = rec(ARTICLE_TYPE_MOTBG0001, 0, model);
        p.param13 = bank;
        return create<CMOTBG0001>(p);
    }
    // The manager is created under the world's root task and no test deletes it. The check inside
    // is EXPECT, not ASSERT, because ASSERT needs a function returning void.
    CLightMgr* lights()
    {
        CLightMgr* l = new CLightMgr(world_->root);
        EXPECT_EQ(l->InitLight(), 1);
        return l;
    }
};

TEST_F(MotArtTest, SingleObjectLoopsHoldsOrStaysFrozenUntilReleased)
{
    struct Case {
        // Kind 49 is here as the value just below the holding kinds: it must wrap like kind 0.
        int kind;
        float after12, after30;  // frame after 12 and 30 draws
    };
    // Kinds 50 and 51 end on max - 1 and stay; others wrap to the start.
    const Case cases[] = {{0, 2.0f, 0.0f}, {50, 9.0f, 9.0f}, {51, 9.0f, 9.0f}, {49, 2.0f, 0.0f}};
    for (const Case& k : cases) {
        CMOT00* m = create<CMOT00>(object(k.kind));
        ASSERT_NE(m, nullptr) << k.kind;
        EXPECT_EQ(m->m_Stopped, 0);
        // The motion runs from 0 to 10 and reaching 10 wraps to 0, so the cycle is 10 draws: 12
        // draws end on 2, and 30 draws, three whole cycles, end on 0. A holding kind stops at 10 -
        // 1 = 9.
        for (int i = 0; i < 12; i++)
            m->Draw();
        EXPECT_EQ(m->m_Frame, k.after12) << k.kind;
        EXPECT_EQ(m->m_Obj->GetDrawState().frame, k.after12) << "posed: " << k.kind;
        m->Message(MOT_MSG_RELEASE, 0);
        // Counting on from 12 makes the total 30 draws, matching after30, not 30 more after the
        // message.
        for (int i = 12; i < 30; i++)
            m->Draw();
        EXPECT_EQ(m->m_Frame, k.after30) << "message 1 changes nothing: " << k.kind;
        HySystemEndFrame();
    }

    // Kind 52 holds its start pose (frame 5 of the second motion) until
    // message 1, then plays and loops.
    SArticleCreateParam p = object(MOT_KIND_FROZEN, kFromFive);
    // A start frame of 8 lies inside the motion, yet the checks below expect 5: the frozen kind
    // takes the motion's own start and ignores word 17.
    p.param17 = 8.0f;
    CMOT00* frozen = create<CMOT00>(p);
    ASSERT_NE(frozen, nullptr);
    EXPECT_EQ(frozen->m_Stopped, 1);
    EXPECT_EQ(frozen->m_Frame, 5.0f);
    EXPECT_EQ(frozen->m_Obj->GetDrawState().frame, 5.0f) << "posed at the start";
    for (int i = 0; i < 5; i++)
        frozen->Draw();
    EXPECT_EQ(frozen->m_Frame, 5.0f);
    frozen->Message(2, 0);
    frozen->Draw();
    EXPECT_EQ(frozen->m_Frame, 5.0f) << "only message 1 releases";
    frozen->Message(MOT_MSG_RELEASE, 0);
    // From 5, ten draws reach 15 and wrap to 5, and two more give 7.
    for (int i = 0; i < 12; i++)
        frozen->Draw();
    EXPECT_EQ(frozen->m_Frame, 7.0f) << "looped from 15 back to 5";
    HySystemEndFrame();

    // Other kinds start at record word 17 when positive, else 0.
    SArticleCreateParam q = object(0);
    q.param17 = 4.0f;
    EXPECT_EQ(create<CMOT00>(q)->m_Frame, 4.0f);
}

TEST_F(MotArtTest, SingleObjectDrawsWithTheBaseDrawAndFreezesWhilePaused)
{
    CLightMgr* l = lights();
    CMOT00* m = create<CMOT00>(object(0));
    const int before = entries(ARTICLE_LAYER_NEW);
    m->Draw();
    EXPECT_EQ(entries(ARTICLE_LAYER_NEW), before + 1);
    EXPECT_EQ(l->currentScene, ARTICLE_LIGHT_SCENE) << "light scene 4";
    // All flag bits are set, so no flag choice can explain the missing reflection: layer 6 stays
    // empty because this object draws none.
    reflect(0, 6, ~0u);
    pause(true);
    m->Draw();
    // The single draw before the pause moved the frame from 0 to 1, and the paused draw leaves it
    // there while still adding a layer entry.
    EXPECT_EQ(m->m_Frame, 1.0f);
    EXPECT_EQ(entries(ARTICLE_LAYER_NEW), before + 2) << "drawn while paused";
    EXPECT_EQ(entries(6), 0) << "no reflection";
    HySystemEndFrame();
}

TEST_F(MotArtTest, GroupCopiesFollowTheirOwnMotionsKindsAndStartFrames)
{
    const float half = 1.5707964f;
    // Each row holds kind, position, turn, scale, motion bank, motion entry and start frame. The
    // last three rows each fail to find a motion in a different way; such a copy keeps its kind
    // and start frame but has a null motion.
    std::vector<CopySpec> copies = {
        {50, {1, 2, 3}, {0, 0, 0}, {2, 3, 4}, kObjMotionBank, kLoop, 8},
        {0, {-1, 0, 0}, {0, half, 0}, {2, 2, 2}, kObjMotionBank, kFromFive, 13},
        {0, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, kObjMotionBank, 7, 3},   // no such entry
        {51, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 77, 0, 3},                // bank not loaded
        {51, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, kObjMotionBank, -1, 3},  // negative entry
    };
    CMOT00_M* group = createMulti<CMOT00_M>(ARTICLE_TYPE_MOT00_M, copies, true, kQuad);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->m_Copies.m_Num, 5);
    ASSERT_NE(group->m_Copies.m_Kind, nullptr);
    const int kinds[5] = {50, 0, 0, 51, 51};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(group->m_Copies.m_Kind[i], kinds[i]) << i;
    EXPECT_EQ(group->m_Copies.m_Motion[0], motionOf(kObjMotionBank, kLoop));
    EXPECT_EQ(group->m_Copies.m_Motion[1], motionOf(kObjMotionBank, kFromFive));
    for (int i = 2; i < 5; i++)
        EXPECT_EQ(group->m_Copies.m_Motion[i], nullptr) << i;
    EXPECT_EQ(group->m_Copies.m_Frame[0], 8.0f);
    EXPECT_EQ(group->m_Copies.m_Frame[1], 13.0f);
    // Copy matrices: translation, turn and scale of the sub-entry.
    const KfMatrixNNGL& m0 = group->m_Copies.m_Matrix[0];
    const float want0[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1};
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(m0.m[i], want0[i], 1e-5f) << i;
    // Elements 0 to 2 hold the turned and scaled x axis: a quarter turn about y with scale 2 gives
    // -2 in z. Elements 12 to 14 hold the translation.
    EXPECT_NEAR(group->m_Copies.m_Matrix[1].m[2], -2.0f, 1e-4f) << "x turned onto -z";
    EXPECT_NEAR(group->m_Copies.m_Matrix[1].m[12], -1.0f, 1e-5f);

    const int before = entries(ARTICLE_LAYER_NEW);
    // Copy 0 goes from 8 to 9 and holds. Copy 1 starts at 13, steps to 14, wraps at 15 to its
    // motion's start 5, then reaches 6 and 7; it does not return to its start frame 13.
    for (int i = 0; i < 4; i++)
        group->Draw();
    // The five copies share one layer entry per Draw call, so four calls add four entries, not
    // twenty.
    EXPECT_EQ(entries(ARTICLE_LAYER_NEW), before + 4) << "one draw each";
    EXPECT_EQ(group->m_Copies.m_Frame[0], 9.0f) << "kind 50 holds at max - 1";
    EXPECT_EQ(group->m_Copies.m_Frame[1], 7.0f) << "others wrap to their start";
    EXPECT_EQ(group->m_Copies.m_Frame[2], 3.0f) << "a missing motion stays still";
    EXPECT_EQ(group->m_Copies.m_Frame[3], 3.0f);
    pause(true);
    group->Draw();
    EXPECT_EQ(group->m_Copies.m_Frame[1], 7.0f);
    EXPECT_EQ(entries(ARTICLE_LAYER_NEW), before + 5) << "drawn while paused";
    pause(false);
    // Reflected into planes with flag 4 only.
    reflect(0, 6, ZOMBIE_REFLECT_FLAG);
    reflect(1, 7, MOTBG_REFLECT_FLAG);
    group->Draw();
    EXPECT_EQ(entries(6), 1);
    EXPECT_EQ(entries(7), 0);
    HySystemEndFrame();
}

// In bank 246 the draw itself picks the model from the ambient, with no message needed. The pairs
// are 0 and 3, 5 and 7, 6 and 8, day first; a model already on the right side stays, and model 1
// has no partner here.
TEST_F(MotArtTest, BackgroundObjectFollowsTheAmbientBetweenDayAndNightModels)
{
    ASSERT_NO_FATAL_FAILURE(quadBanks());
    CLightMgr* l = lights();
    struct Case {
        int model;
        float r, g, b;
        int shown;
    };
    // Dark only when every channel is below 0.21.
    const Case cases[] = {{0, 0.2f, 0.2f, 0.2f, 3}, {5, 0.2f, 0.2f, 0.2f, 7}, {6, 0.1f, 0.0f, 0.2f, 8},
                          {3, 0.21f, 0.1f, 0.1f, 0}, {7, 1.0f, 1.0f, 1.0f, 5}, {8, 0.1f, 0.1f, 0.3f, 6},
                          {0, 0.21f, 0.1f, 0.1f, 0}, {3, 0.0f, 0.0f, 0.0f, 3}, {1, 0.0f, 0.0f, 0.0f, 1}};
    for (const Case& k : cases) {
        ASSERT_EQ(l->SetGlobalAmbient(2, k.r, k.g, k.b, 0.0f), 1);
        CMOTBG0001* bg = background(MOTBG_BANK, k.model);
        ASSERT_NE(bg, nullptr);
        HyObject3D* first = bg->m_Obj;
        const int before = entries(ARTICLE_LAYER_NEW);
        bg->Draw();
        EXPECT_EQ(bg->m_ModelIndex, k.shown) << k.model << " at " << k.r;
        if (k.shown != k.model) {
            EXPECT_NE(bg->m_Obj, first) << "a new duplicate";
        }
        ASSERT_NE(bg->m_Obj, nullptr);
        EXPECT_EQ(bg->m_Obj->GetDrawState().motion, nullptr);
        EXPECT_EQ(entries(ARTICLE_LAYER_NEW), before + 1);
        EXPECT_EQ(l->currentScene, MOTBG_LIGHT_SCENE);
        // The object is removed before the next case, which creates its own background under a new
        // ambient.
        bg->Kill();
        world_->cleanUp();
    }
    // Back to day once the light comes back.
    ASSERT_EQ(l->SetGlobalAmbient(2, 0.1f, 0.1f, 0.1f, 0.0f), 1);
    CMOTBG0001* bg = background(MOTBG_BANK, 0);
    // The same object must go both ways: the choice is made again at every draw, not once at
    // creation.
    bg->Draw();
    EXPECT_EQ(bg->m_ModelIndex, 3);
    ASSERT_EQ(l->SetGlobalAmbient(2, 0.5f, 0.5f, 0.5f, 0.0f), 1);
    bg->Draw();
    EXPECT_EQ(bg->m_ModelIndex, 0);
    HySystemEndFrame();
}

// A message of any number used here only sets a request; the next draw acts on it, taking entry 8
// in the dark and 6 in the light, whatever model was shown.
TEST_F(MotArtTest, BackgroundMessageSwapsOnlyWhenTheBankHoldsTheTarget)
{
    ASSERT_NO_FATAL_FAILURE(quadBanks());
    CLightMgr* l = lights();
    ASSERT_EQ(l->SetGlobalAmbient(2, 0.1f, 0.1f, 0.1f, 0.0f), 1);
    CMOTBG0001* bg = background(kSevenBank, 2);
    bg->Message(99, 0);
    EXPECT_EQ(bg->m_SwapRequest, 1);
    bg->Draw();
    // The request is used up even though the swap could not happen, so the brighter draw that
    // follows has nothing pending and keeps model 2.
    EXPECT_EQ(bg->m_SwapRequest, 0) << "cleared by the draw";
    EXPECT_EQ(bg->m_ModelIndex, 2) << "entry 8 needs 9 entries";
    ASSERT_EQ(l->SetGlobalAmbient(2, 0.3f, 0.1f, 0.1f, 0.0f), 1);
    bg->Draw();
    EXPECT_EQ(bg->m_ModelIndex, 2) << "no request, no swap outside bank 246";
    bg->Message(0, 0);
    bg->Draw();
    // Entry 6 is the last of the seven quads, so this time the target exists.
    EXPECT_EQ(bg->m_ModelIndex, 6) << "entry 6 in the light";

    // In bank 246 a dark request takes 8, which is already night.
    ASSERT_EQ(l->SetGlobalAmbient(2, 0.1f, 0.1f, 0.1f, 0.0f), 1);
    CMOTBG0001* night = background(MOTBG_BANK, 1);
    night->Message(1, 0);
    night->Draw();
    EXPECT_EQ(night->m_ModelIndex, 8);

    // Reflected into planes with flag 2 only.
    reflect(0, 6, MOTBG_REFLECT_FLAG);
    reflect(1, 7, ZOMBIE_REFLECT_FLAG);
    night->Draw();
    EXPECT_EQ(entries(6), 1);
    EXPECT_EQ(entries(7), 0);
    HySystemEndFrame();
}

TEST_F(MotArtTest, BackgroundWithoutALightManagerCountsAsBright)
{
    ASSERT_NO_FATAL_FAILURE(quadBanks());
    // The case depends on there being no manager, so this is checked first; lights() is
    // deliberately not called in this test.
    ASSERT_EQ(pLightMgr, nullptr);
    CMOTBG0001* bg = background(MOTBG_BANK, 3);
    bg->Draw();
    EXPECT_EQ(bg->m_ModelIndex, 0) << "the day model";
    bg->Message(1, 0);
    bg->Draw();
    // The request also takes the bright side without a manager, giving 6 and not 8.
    EXPECT_EQ(bg->m_ModelIndex, 6);
    HySystemEndFrame();
}

}  // namespace
