// Player figures on the headless display: the intro figure's motion by kind
// and selector, its held objects appearing at their frames at node 40 (and
// 33) times the table's offsets, reflections and pause; the cut-scene
// figure's light scene by kind, the reflection-only kinds and the
// character messages.
#include <gtest/gtest.h>

#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/stage/mot_art.h"
#include "game/stage/player_fig.h"
#include "graphics/varn/hy_system_varn.h"
#include "tests/game/chara_art_fixture.h"

namespace {

using namespace charatest;

// A start other than 0 lets the tests tell a figure set to its motion's own start from one left at
// 0.
const float kSel1Start18 = 10.0f;  // entry 17 starts at 10
const float kLongEnd = 2000.0f;
const int kRecordMotionBank = arttest::kMotionBank;

class PlayerFigTest : public CharaDisplayTest {
protected:
    // The three model and motion banks are written before they are loaded, and the weapon bank
    // gets four quads so that objects 1 and 3 both exist. A test that needs fewer weapons calls
    // weapons() again.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CharaDisplayTest::SetUp());
        // Entries 15 and 17 last until frame 2000, so a weapon due at start + 1505 (frame 1515 for
        // entry 17) appears before the loop ends. Entries 16 and 18 are 300 frames long, which
        // leaves room for a start at 151.
        banks_.write(PLAYER_FIG_MOTION_BANK, sparseBank(19, {{15, stillChunk(0.0f, kLongEnd)},
                                                             {16, stillChunk(0.0f, 300.0f)},
                                                             {17, stillChunk(kSel1Start18, kLongEnd)},
                                                             {18, stillChunk(0.0f, 300.0f)}}));
        banks_.write(kRecordMotionBank, {{stillChunk(0.0f, kLongEnd)}});
        banks_.write(PLAYER_FIG_GEAR_BANK, {{arttest::quadModelChunk(), arttest::quadModelChunk()}});
        Banks::load(PLAYER_FIG_MOTION_BANK);
        Banks::load(kRecordMotionBank);
        Banks::load(PLAYER_FIG_GEAR_BANK);
        weapons(4);
    }
    // Bank 365 with n quads.
    void weapons(int n)
    {
        // The old bank is freed first, because tests call this a second time with another n. The
        // closing assertion makes sure the count the figures will see is the new one.
        freeBank(PLAYER_FIG_WEAPON_BANK);
        banktest::BankLists lists(1);
        for (int i = 0; i < n; i++)
            lists[0].push_back(arttest::quadModelChunk());
        banks_.write(PLAYER_FIG_WEAPON_BANK, lists);
        Banks::load(PLAYER_FIG_WEAPON_BANK);
        ASSERT_EQ(CDataManager::GetObject3DNum(PLAYER_FIG_WEAPON_BANK), n);
    }
    // A figure at kAt scaled by 2, of the kind and selector.
    CPLAYER00* figure(int kind, int selector)
    {
        // The record names a motion of its own through param15 to param17: bank, entry and start
        // frame 5. Kinds 18 and 19 override it with an intro motion, so a frame of 5 after
        // creation shows that the record's motion was kept.
        SArticleCreateParam p = rec(ARTICLE_TYPE_PLAYER00, kind, kFigure, kAt[0], kAt[1], kAt[2]);
        p.param3 = selector;
        for (float& s : p.scale)
            s = 2.0f;
        p.param15 = kRecordMotionBank;
        p.param16 = 0;
        p.param17 = 5.0f;
        return create<CPLAYER00>(p);
    }
    // Entries a Draw at frame f adds to layer 5.
    static int drawnAt(CPLAYER00* f, float frame)
    {
        // Draw advances the motion by one frame before it draws, so the frame is set one lower
        // than wanted. The check on m_Frame would fail if the figure were paused or if the step
        // passed the loop's end.
        f->m_Frame = frame - 1.0f;
        const int before = entries(ARTICLE_LAYER_NEW);
        f->Draw();
        EXPECT_EQ(f->m_Frame, frame);
        return entries(ARTICLE_LAYER_NEW) - before;
    }
    // Translation of the last entry of layer 5.
    static KfVectorNNGL lastAt()
    {
        const KfMatrixNNGL* m = lastEntry(ARTICLE_LAYER_NEW)->GetWorldMatrix();
        return KfVectorPoint(m->m[12], m->m[13], m->m[14]);
    }
    static void expectAt(const KfVectorNNGL& got, float x, float y, float z)
    {
        EXPECT_NEAR(got.x, x, 1e-4f);
        EXPECT_NEAR(got.y, y, 1e-4f);
        EXPECT_NEAR(got.z, z, 1e-4f);
    }
    const float kAt[3] = {2.0f, 0.5f, -5.0f};
};

TEST_F(PlayerFigTest, KindsEighteenAndNineteenPlayTheirIntroMotionsBySelector)
{
    struct Case {
        int kind, selector, entry;
        float frame;
    };
    // Selector 1 starts its motion at the entry's own start (10 for entry 17, 0 for entry 15). The
    // other selectors take the other entry of the kind and begin at 151. Selectors 0 and 3 show
    // that these are the fallback and not a match on 2.
    const Case cases[] = {{18, 1, 17, kSel1Start18}, {18, 2, 18, 151.0f}, {18, 0, 18, 151.0f},
                          {19, 1, 15, 0.0f},         {19, 3, 16, 151.0f}};
    for (const Case& k : cases) {
        CPLAYER00* f = figure(k.kind, k.selector);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->m_Selector, k.selector);
        EXPECT_EQ(f->m_Motion, motionOf(PLAYER_FIG_MOTION_BANK, k.entry)) << k.kind << "/" << k.selector;
        EXPECT_EQ(f->m_Obj->GetDrawState().motion, f->m_Motion);
        EXPECT_EQ(f->m_Frame, k.frame) << k.kind << "/" << k.selector;
    }
    // Other kinds keep the record's motion from word 17.
    for (int kind : {20, 7}) {
        CPLAYER00* f = figure(kind, 1);
        EXPECT_EQ(f->m_Motion, motionOf(kRecordMotionBank, 0)) << kind;
        EXPECT_EQ(f->m_Frame, 5.0f) << kind;
    }
}

TEST_F(PlayerFigTest, KindEighteenShowsItsWeaponFromItsFrameOrAlways)
{
    // Entry 17 starts at 10, so the weapon is due at 10 + 1505 = 1515. Frames 11 and 1514 draw the
    // body alone, and 1515 is the first with two entries.
    CPLAYER00* first = figure(18, 1);
    EXPECT_EQ(drawnAt(first, kSel1Start18 + 1), 1) << "the body alone";
    EXPECT_EQ(drawnAt(first, kSel1Start18 + 1504), 1);
    EXPECT_EQ(drawnAt(first, kSel1Start18 + 1505), 2) << "object 1 from start + 1505";
    // Object 1's grip (0.9329, -0.2295, 0.1811) from node 40, all scaled by 2.
    expectAt(lastAt(), kAt[0] + 2 * (kHandOffset.x + 0.9329f), kAt[1] + 2 * (kHandOffset.y - 0.2295f),
             kAt[2] + 2 * (kHandOffset.z + 0.1811f));
    // The loop wraps to the start and the weapon goes again.
    first->m_Frame = kLongEnd - 0.5f;
    int before = entries(ARTICLE_LAYER_NEW);
    // The step from 1999.5 gives 2000.5, past the end at 2000. The motion restarts at exactly 10
    // without carrying the half frame over, and 10 is again below 1515, so one entry is added.
    first->Draw();
    EXPECT_EQ(first->m_Frame, kSel1Start18);
    EXPECT_EQ(entries(ARTICLE_LAYER_NEW) - before, 1);

    // Selector 2: object 3 from the first frame, at the grip turned a
    // quarter about x and half about y.
    CPLAYER00* second = figure(18, 2);
    // This figure has just been created at frame 151, so its first Draw is at 152 and must already
    // show the weapon.
    before = entries(ARTICLE_LAYER_NEW);
    second->Draw();
    EXPECT_EQ(entries(ARTICLE_LAYER_NEW) - before, 2);
    // The scale of 2 shows in the three axis rows: x goes to -x, y to -z and z to -y. The last row
    // is the place, where this grip adds nothing along y to the hand's offset.
    const float want[16] = {-2, 0,  0, 0, 0, 0, -2, 0, 0, -2, 0, 0, kAt[0] + 2 * (kHandOffset.x + 0.9318f),
                            kAt[1] + 2 * kHandOffset.y, kAt[2] + 2 * (kHandOffset.z + 0.1141f), 1};
    const KfMatrixNNGL* m = lastEntry(ARTICLE_LAYER_NEW)->GetWorldMatrix();
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(m->m[i], want[i], 1e-4f) << i;
    HySystemEndFrame();

    // With two objects in bank 365 only object 1 exists.
    ASSERT_NO_FATAL_FAILURE(weapons(2));
    // Frame 10 + 1600 is past the 1515 at which object 1 appears. A bank of two holds indices 0
    // and 1, so object 1 is still drawn for the first figure while object 3 of the second is
    // skipped without losing the body.
    EXPECT_EQ(drawnAt(first, kSel1Start18 + 1600), 2);
    EXPECT_EQ(drawnAt(second, 160.0f), 1) << "object 3 is missing";
    HySystemEndFrame();
}

TEST_F(PlayerFigTest, KindNineteenAlwaysWearsItsGearAndItsWeaponFromItsFrame)
{
    CPLAYER00* first = figure(19, 1);
    // The gear is queued after the body, which is why lastAt() reads the gear's place here.
    EXPECT_EQ(drawnAt(first, 1.0f), 2) << "body and the gear";
    expectAt(lastAt(), kAt[0] + 2 * kGearOffset.x, kAt[1] + 2 * kGearOffset.y, kAt[2] + 2 * kGearOffset.z);
    EXPECT_EQ(drawnAt(first, 799.0f), 2);
    EXPECT_EQ(drawnAt(first, 800.0f), 3) << "object 3 from start + 800";
    HyEnv* main = g_EnvMgr->GetEnv(ARTICLE_LAYER_NEW);
    // With three entries the order is body, weapon, gear, so the weapon is the last but one.
    const KfMatrixNNGL* weapon = main->GetEntry(main->GetEntryCount() - 2)->GetWorldMatrix();
    EXPECT_NEAR(weapon->m[12], kAt[0] + 2 * (kHandOffset.x + 0.9224f), 1e-4f) << "the weapon before the gear";
    EXPECT_NEAR(weapon->m[14], kAt[2] + 2 * (kHandOffset.z + 0.1198f), 1e-4f);

    CPLAYER00* second = figure(19, 2);
    EXPECT_EQ(drawnAt(second, 152.0f), 3) << "both from the first frame";
    HySystemEndFrame();

    // Without bank 357 the gear is not drawn; the figure is.
    freeBank(PLAYER_FIG_GEAR_BANK);
    // What remains is the body and the weapon: the gear is dropped alone when its bank goes away
    // after the figure was created.
    EXPECT_EQ(drawnAt(second, 153.0f), 2);
    HySystemEndFrame();
}

TEST_F(PlayerFigTest, KindTwentyKeepsItsMotionAndShowsTheKindEighteenObjects)
{
    CPLAYER00* first = figure(20, 1);
    // The weapon's frame counts from the start of the motion, 0, and not from the frame 5 at which
    // the record began playing. It is therefore 1505 and not 1510.
    EXPECT_EQ(drawnAt(first, 1504.0f), 1);
    EXPECT_EQ(drawnAt(first, 1505.0f), 2) << "from the record motion's start + 1505";
    CPLAYER00* second = figure(20, 2);
    EXPECT_EQ(drawnAt(second, 6.0f), 2);
    CPLAYER00* other = figure(7, 1);
    EXPECT_EQ(drawnAt(other, 1600.0f), 1) << "other kinds hold nothing";
    HySystemEndFrame();
}

TEST_F(PlayerFigTest, WithoutTheIntroBankTheFigureStandsStillAndHoldsNothing)
{
    // The bank is freed before the figure is created, so the intro motion cannot be found. Draw
    // must cope with the null motion: the frame stays at 0 and the weapon of selector 2 is not
    // shown, although its bank is still loaded.
    freeBank(PLAYER_FIG_MOTION_BANK);
    CPLAYER00* f = figure(18, 2);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->m_Motion, nullptr);
    const int before = entries(ARTICLE_LAYER_NEW);
    f->Draw();
    EXPECT_EQ(f->m_Frame, 0.0f);
    EXPECT_EQ(entries(ARTICLE_LAYER_NEW) - before, 1) << "the body only";
    HySystemEndFrame();
}

TEST_F(PlayerFigTest, FigureReflectsForCharactersAndFreezesWhilePaused)
{
    CLightMgr* lights = new CLightMgr(world_->root);
    // Two reflecting planes are set up with different flags. Just the one on layer 6 carries the
    // figure's flag, so layer 7 must stay empty.
    reflect(0, 6, PLAYER_FIG_REFLECT_FLAG);
    reflect(2, 7, int(ZOMBIE_REFLECT_FLAG) | int(MOTBG_REFLECT_FLAG));
    CPLAYER00* f = figure(18, 2);
    f->Draw();
    EXPECT_EQ(entries(6), 1) << "the body, not the held object";
    EXPECT_EQ(entries(7), 0);
    EXPECT_EQ(lights->currentScene, PLAYER_FIG_LIGHT_SCENE);
    pause(true);
    // The unpaused Draw moved the frame from 151 to 152. The paused one leaves it there but still
    // queues the body and the weapon.
    const int before = entries(ARTICLE_LAYER_NEW);
    f->Draw();
    EXPECT_EQ(f->m_Frame, 152.0f);
    EXPECT_EQ(entries(ARTICLE_LAYER_NEW) - before, 2) << "drawn with its weapon while paused";
    HySystemEndFrame();
}

// --- The cut-scene figure ---

class CutFigureTest : public PlayerFigTest {
protected:
    CCPLAYER00* cut(int kind)
    {
        SArticleCreateParam p = rec(ARTICLE_TYPE_CPLAYER00, kind, kFigure);
        p.param15 = PLAYER_FIG_MOTION_BANK;
        p.param16 = 16;
        p.param17 = 4.0f;
        return create<CCPLAYER00>(p);
    }
};

TEST_F(CutFigureTest, LightSceneByKindAndTheLoopEndCleared)
{
    CLightMgr* lights = new CLightMgr(world_->root);
    const struct {
        int kind, scene;
    } cases[] = {{1, 4}, {3, 4}, {4, 4}, {0, 2}, {5, 2}, {7, 2}};
    for (const auto& k : cases) {
        CCPLAYER00* c = cut(k.kind);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->m_Kind, k.kind);
        EXPECT_EQ(c->m_LightScene, k.scene) << k.kind;
        EXPECT_EQ(c->m_LoopEnd, 0);
        EXPECT_EQ(c->m_Motion, motionOf(PLAYER_FIG_MOTION_BANK, 16));
        EXPECT_EQ(c->m_Frame, 4.0f);
        // Kind 5 is left out because it shows in reflections and not in the main scene, as the
        // next test checks.
        if (k.kind != 5) {
            c->Draw();
            EXPECT_EQ(lights->currentScene, k.scene) << "drawn with it: " << k.kind;
        }
    }
    HySystemEndFrame();
}

TEST_F(CutFigureTest, KindsFiveAndSixAppearOnlyInCharacterReflections)
{
    reflect(1, 6, PLAYER_FIG_REFLECT_FLAG);
    reflect(2, 7, ZOMBIE_REFLECT_FLAG);
    for (int kind : {5, 6, 3}) {
        CCPLAYER00* c = cut(kind);
        // The prop message gives the figure a second object, so each place it is drawn in gains
        // two entries. Kind 3 serves as the contrast: it is drawn in the main scene as well as in
        // the reflection.
        c->Message(ARTICLE_MSG_HOLD_PROP, 2);
        const int main = entries(5), old = entries(4), plane = entries(6), other = entries(7);
        c->Draw();
        const int shown = (kind == 3) ? 2 : 0;
        EXPECT_EQ(entries(5) - main, shown) << "body and prop: " << kind;
        EXPECT_EQ(entries(4), old) << kind;
        EXPECT_EQ(entries(6) - plane, 2) << "reflected with the prop: " << kind;
        EXPECT_EQ(entries(7), other) << kind;
    }
    // An old-scene figure draws on layer 4.
    CCPLAYER00* old = cut(3);
    old->SetNewSceneFlag(0);
    const int before = entries(4);
    // This figure was sent no prop message, so the two entries are its body drawn twice. Clearing
    // the new-scene flag sends both draws to layer 4, including the reflection that went to layer
    // 6 before.
    old->Draw();
    EXPECT_EQ(entries(4) - before, 2) << "the plane's draw and the main draw both go to layer 4";
    HySystemEndFrame();
}

TEST_F(CutFigureTest, MessagesActAsTheCharactersAndPauseHoldsTheMotion)
{
    CCPLAYER00* c = cut(7);
    c->Main();  // the held first frame
    // The record's start frame is 4. The first Main leaves it there and the second steps to 5, so
    // dropping either call would change the expected frame.
    c->Main();
    EXPECT_EQ(c->m_Frame, 5.0f);
    pause(true);
    c->Main();
    EXPECT_EQ(c->m_Frame, 5.0f) << "nothing while paused";
    pause(false);
    c->Message(ARTICLE_MSG_HOLD_PROP, 1);
    EXPECT_EQ(c->m_HeldProp, 1);
    // A motion change restarts at the new entry's own start: 0 for entry 15, 10 for entry 17. The
    // place variant also moves the figure, which the x and z checks below cover.
    c->Message(ARTICLE_MSG_CHANGE_MOTION, 15);
    EXPECT_EQ(c->m_Motion, motionOf(PLAYER_FIG_MOTION_BANK, 15));
    EXPECT_EQ(c->m_Frame, 0.0f);
    c->Message(ARTICLE_MSG_CHANGE_MOTION_PLACE, 17);
    EXPECT_EQ(c->m_Motion, motionOf(PLAYER_FIG_MOTION_BANK, 17));
    EXPECT_EQ(c->m_Frame, kSel1Start18);
    EXPECT_FLOAT_EQ(c->m_Position.x, 4.21f);
    EXPECT_FLOAT_EQ(c->m_Position.z, -80.0f);
}

}  // namespace
