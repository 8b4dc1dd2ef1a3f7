// The route branch frame by frame: the sprites' banks and priorities by
// state and screen-aspect class, the selection under both players' aim and
// shots, the decision freezing the countdown, the random draw and the branch
// key, the subtitle cues, the countdown sounds in the reserved slot, the
// panel hit test and the type registration.

#include <set>

#include "game/app/evt_mgr.h"
#include "game/hud/subtitle_mgr.h"
#include "game/stage/article_mgr.h"
#include "graphics/kf_varn/kf_math.h"
#include "tests/game/branch00_fixture.h"
#include "tests/game/evt_fixture.h"

namespace branchtest {
namespace {

// The vectors built by banks() and priorities() follow this order, so an expected list reads
// frame, cursor, count, panel 0, panel 1. Changing the order here means changing each literal list
// compared with them.
const int kSprites[BRANCH_SPRITE_NUM] = {BRANCH_SPRITE_FRAME, BRANCH_SPRITE_CURSOR, BRANCH_SPRITE_COUNT,
                                         BRANCH_SPRITE_PANEL0, BRANCH_SPRITE_PANEL1};

std::vector<int> banks(CBRANCH00* b)
{
    std::vector<int> v;
    for (int s : kSprites)
        v.push_back(b->m_Sprite[s].GetAnimBankNo());
    return v;
}

std::vector<int> priorities(CBRANCH00* b)
{
    std::vector<int> v;
    for (int s : kSprites)
        v.push_back(b->m_Sprite[s].priority);
    return v;
}

// ---------------------------------------------------------------------------
// Registration and the package table

TEST(BranchInstall, RegistersTypeEighteenAndKeepsTheOtherCodes)
{
    // Registering hands back the creator that was there before. The entry is emptied first so that
    // the check below can pass through Branch_InstallHooks alone, and the saved creator goes back
    // at the end because the table outlives this test.
    const ArticleCreateFunc saved = ArticleMgr_RegisterType(ARTICLE_TYPE_BRANCH00, nullptr);
    // The neighbouring codes are read before the hooks go in, whatever they hold, so an
    // installation that writes one entry too low or too high shows up.
    const ArticleCreateFunc before17 = ArticleMgr_GetTypeCreator(17);
    const ArticleCreateFunc before19 = ArticleMgr_GetTypeCreator(19);
    Branch_InstallHooks();
    EXPECT_EQ(ArticleMgr_GetTypeCreator(ARTICLE_TYPE_BRANCH00), &ArticleCreateOf<CBRANCH00>);
    EXPECT_EQ(ArticleMgr_GetTypeCreator(17), before17);
    EXPECT_EQ(ArticleMgr_GetTypeCreator(19), before19);
    ArticleMgr_RegisterType(ARTICLE_TYPE_BRANCH00, saved);
}

TEST(BranchPackage, ClassParameterAChoosesBankAndEntries)
{
    // Values 4 and 5 share a package. 2 and 7 lie just outside the special range of 3 to 6 and,
    // like 0 and the negative value, fall back to bank 250 with entries 6 and 13.
    struct Case {
        int a, bank, data, res;
    } cases[] = {{3, 262, 0, 1}, {4, 278, 2, 6}, {5, 278, 2, 6}, {6, 278, 3, 7},
                 {0, 250, 6, 13}, {2, 250, 6, 13}, {7, 250, 6, 13}, {-1, 250, 6, 13}};
    for (const Case& c : cases) {
        const SBranchPackage p = Branch_GetPackage(c.a);
        EXPECT_EQ(p.bank, c.bank) << "A " << c.a;
        EXPECT_EQ(p.dataEntry, c.data) << "A " << c.a;
        EXPECT_EQ(p.resourceEntry, c.res) << "A " << c.a;
    }
}

TEST_F(BranchTest, ManagerCreatesTheBranchByTypeCode)
{
    // The manager finds the creator through the global type table, so the hooks must be installed
    // before CreateArticle, and the previous creator is put back for the tests that follow.
    const ArticleCreateFunc saved = ArticleMgr_GetTypeCreator(ARTICLE_TYPE_BRANCH00);
    Branch_InstallHooks();
    CArticleMgr* mgr = new_ArticleMgr(root_);
    SArticleCreateParam rec = arttest::record(5, ARTICLE_TYPE_BRANCH00);
    ASSERT_EQ(mgr->CreateArticle(&rec), 1);
    // The cast proves that the registered creator built a real CBRANCH00. The script ID of 5 read
    // from it next is the one given to the record, so the record reached the object too.
    CBRANCH00* b = dynamic_cast<CBRANCH00*>(mgr->m_Slot[0]);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetScriptID(), 5);
    EXPECT_EQ(b->m_Layer[0], 0);
    EXPECT_EQ(b->m_Layer[1], 1);
    EXPECT_EQ(b->m_Layer[2], -1);
    EXPECT_EQ(b->m_TexWidth, 512);
    EXPECT_EQ(b->m_ScreenHeight, 512);
    EXPECT_FLOAT_EQ(b->m_Aspect, 4.0f / 3.0f);
    EXPECT_EQ(b->m_Vizovezo, nullptr) << "bank 250 is not loaded";
    ArticleMgr_RegisterType(ARTICLE_TYPE_BRANCH00, saved);
}

// ---------------------------------------------------------------------------
// Banks and priorities

TEST_F(BranchTest, BanksTakeTheirAlternatesUnderAspectClassesTwoAndFour)
{
    // The class is set before make() because the opening banks are already checked right after
    // construction. Each class then runs the branch from opening to done, once per side.
    struct Case {
        int aspect;
        bool alternate;
    } cases[] = {{0, false}, {1, false}, {2, true}, {3, false}, {4, true}, {5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "aspect " << c.aspect);
        aspect(c.aspect);
        // The side is also the player number: player 0 decides for panel 0 in the first run,
        // player 1 for panel 1 in the second. Both players' input and both mirrored sets of banks
        // are covered this way.
        for (int side = 0; side < 2; side++) {
            make();
            EXPECT_EQ(banks(branch_), c.alternate ? std::vector<int>({0, 0, 0, 0, 0}) : std::vector<int>({4, 8, 4, 5, 5}));
            EXPECT_EQ(priorities(branch_), std::vector<int>({7000, 2000, 5000, 3000, 3000}));
            // Nothing loops while opening, since the state changes when the frame sprite reaches
            // its end. In the countdown the count sprite still must not loop, because its end is
            // what closes the selection when nobody decides.
            for (int s : kSprites)
                EXPECT_FALSE(branch_->m_Sprite[s].IsLoop());
            toCountdown();
            EXPECT_EQ(banks(branch_), c.alternate ? std::vector<int>({1, 1, 1, 1, 1}) : std::vector<int>({5, 9, 5, 6, 6}));
            EXPECT_TRUE(branch_->m_Sprite[BRANCH_SPRITE_FRAME].IsLoop());
            EXPECT_TRUE(branch_->m_Sprite[BRANCH_SPRITE_CURSOR].IsLoop());
            EXPECT_FALSE(branch_->m_Sprite[BRANCH_SPRITE_COUNT].IsLoop());
            EXPECT_TRUE(branch_->m_Sprite[BRANCH_SPRITE_PANEL0].IsLoop());

            // Player `side` aims at its panel and then fires at it.
            aimAtPanel(side, side);
            // Aiming without a shot chooses the side and moves the cursor to that side's bank, but
            // the state stays in the countdown. The shot in the next frame decides.
            frame();
            EXPECT_EQ(bank(BRANCH_SPRITE_CURSOR), c.alternate ? 2 + side : 10 + side);
            aimAtPanel(side, side, true);
            frame();
            ASSERT_EQ(branch_->m_State, BRANCH_STATE_CURSOR_OUT);
            // Both panels take the same closing bank, picked by the chosen side: for side 1 under
            // a normal class that is 8 for both, with the cursor on 13. The count sprite stays on
            // its countdown bank, 5 or the alternate 1, because a decision freezes it.
            const int panels = c.alternate ? 2 + side : 7 + side;
            EXPECT_EQ(banks(branch_), std::vector<int>({c.alternate ? 2 : 6, c.alternate ? 4 + side : 12 + side,
                                                        c.alternate ? 1 : 5, panels, panels}));
            // The panel that was not chosen rises from 3000 to 5000 and the chosen one keeps 3000.
            // With side 0 that makes panel 1, last in the list, the 5000.
            EXPECT_EQ(priorities(branch_),
                      side == 0 ? std::vector<int>({7000, 2000, 5000, 3000, 5000})
                                : std::vector<int>({7000, 2000, 5000, 5000, 3000}));

            // The cursor's closing bank is at most 13, which ends at kEnd(13) = 23, so 40 frames
            // are enough. The limit turns a stuck state into a failed assertion instead of an
            // endless loop.
            for (int i = 0; i < 40 && branch_->m_State == BRANCH_STATE_CURSOR_OUT; i++)
                frame();
            ASSERT_EQ(branch_->m_State, BRANCH_STATE_CLOSING);
            // In this state the chosen panel alone moves on to a further bank, so from here the
            // two panels differ.
            const int chosenPanel = c.alternate ? 4 : 9;
            EXPECT_EQ(bank(BRANCH_SPRITE_FRAME), c.alternate ? 3 : 7);
            EXPECT_EQ(bank(BRANCH_SPRITE_COUNT), c.alternate ? 3 : 7);
            EXPECT_EQ(bank(BRANCH_SPRITE_CURSOR), c.alternate ? 6 + side : 14 + side);
            EXPECT_EQ(bank(BRANCH_SPRITE_PANEL0 + side), chosenPanel);
            EXPECT_EQ(bank(BRANCH_SPRITE_PANEL1 - side), panels) << "the other panel keeps its closing bank";

            for (int i = 0; i < 40 && branch_->m_State == BRANCH_STATE_CLOSING; i++)
                frame();
            EXPECT_EQ(branch_->m_State, BRANCH_STATE_DONE);
            delete branch_;
            // TearDown deletes branch_ as well, so the pointer must be cleared after each deletion
            // made by a test.
            branch_ = nullptr;
            // This also clears the player's shot flag. Otherwise the next branch would meet a
            // pulled trigger and a gun still on a panel as soon as its countdown starts.
            aimOff(side);
        }
    }
}

TEST_F(BranchTest, OpeningWaitsForTheFrameSpriteToEnd)
{
    // Under aspect class 1 the frame sprite opens on bank 4, which ends at kEnd(4) = 14. Frames 1
    // to 13 must leave the state alone and the 14th changes it.
    make();
    for (int i = 1; i < kEnd(4); i++) {
        frame();
        ASSERT_EQ(branch_->m_State, BRANCH_STATE_OPENING) << "frame " << i;
    }
    frame();
    EXPECT_EQ(branch_->m_State, BRANCH_STATE_COUNTDOWN);
    // The frame that changes the state sets the countdown to 0 without advancing it. The first
    // step, from 0 to 4, belongs to the following frame, and the timing in the cue and sound tests
    // counts from there.
    EXPECT_FLOAT_EQ(branch_->m_Sprite[BRANCH_SPRITE_COUNT].GetFrame(), 0.0f);
    frame();
    EXPECT_FLOAT_EQ(branch_->m_Sprite[BRANCH_SPRITE_COUNT].GetFrame(), 4.0f) << "the countdown runs four times as fast";
    EXPECT_FLOAT_EQ(branch_->m_Sprite[BRANCH_SPRITE_FRAME].GetFrame(), 1.0f);
}

// ---------------------------------------------------------------------------
// Selection

TEST_F(BranchTest, PanelHitTestIsStrictlyInsideDrawQueueEntryTwo)
{
    make();
    // The cases are built from the rectangles as drawn, not from the fixture's literals. A point
    // exactly on an edge belongs to no panel, while half a pixel further in it hits. The middle of
    // the gap between the panels gives -1.
    const Rect r0 = panel(0), r1 = panel(1);
    ASSERT_LT(r0.x0, r0.x1);
    ASSERT_LT(r0.x1, r1.x0) << "the panels do not overlap";
    struct Case {
        float x, y;
        int side;
    } cases[] = {
        {r0.cx(), r0.cy(), 0},           {r1.cx(), r1.cy(), 1},
        {r0.x0 + 0.5f, r0.cy(), 0},      {r0.x0, r0.cy(), -1},
        {r0.x1, r0.cy(), -1},            {r0.cx(), r0.y0, -1},
        {r0.cx(), r0.y1 - 0.5f, 0},      {r1.x1 - 0.5f, r1.y0 + 0.5f, 1},
        {(r0.x1 + r1.x0) / 2, r0.cy(), -1}, {r0.cx(), 5.0f, -1},
    };
    // The cases are layout points; the side is asked at their screen fractions.
    for (const Case& c : cases) {
        // GetSelectSide takes fractions of the screen, whereas the rectangles are in layout
        // pixels, so each point goes through the same conversion that aimAt uses for the guns.
        float fx = 0.0f, fy = 0.0f;
        CsLayoutToScreen(c.x, c.y, 1.0f, 1.0f, &fx, &fy);
        EXPECT_EQ(branch_->GetSelectSide(fx, fy), c.side) << c.x << ", " << c.y;
    }
}

TEST_F(BranchTest, SelectionFollowsTheAimAndOnlyAShotAtTheChosenSideDecides)
{
    make();
    toCountdown();
    const Rect r0 = panel(0);
    // The steps form one sequence and cannot be reordered, as each starts from the side the step
    // before left behind. A side is kept while at least one player aims at it; when nobody does,
    // player 0's panel is taken first, then player 1's.
    struct Step {
        int aim0, aim1;  // -2 off the screen, -1 on the screen outside the panels, else the panel
        bool shot0, shot1;
        int side, cursorBank;
        bool restarted, decided;
        const char* what;
    } steps[] = {
        {-2, -2, false, false, -1, 9, false, false, "nobody aims: no side"},
        {1, 0, false, false, 1, 11, true, false, "different panels, no side yet: player 0 wins"},
        {1, 0, false, false, 1, 11, false, false, "player 0 still on the side: kept"},
        {-1, 0, false, false, 0, 10, true, false, "neither on the side: player 1's"},
        {1, 0, false, false, 0, 10, false, false, "player 1 on the side: kept"},
        {1, 0, true, false, 0, 10, false, false, "player 0 fires at the other side: no decision"},
        {-2, 1, false, true, 1, 11, true, true, "player 1 fires at its side once it is the chosen one"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        for (int p = 0; p < 2; p++) {
            const int aim = p == 0 ? s.aim0 : s.aim1;
            const bool shot = p == 0 ? s.shot0 : s.shot1;
            if (aim == -2)
                aimOff(p, shot);
            else if (aim == -1)
                aimAt(p, r0.cx(), 5.0f, shot);
            else
                aimAtPanel(p, aim, shot);
        }
        // Keeping a side must let the cursor animation run on, so its frame has to be above 0 and
        // different from the one before. A change of side restarts it at 0 in a looping bank.
        const float cursorBefore = branch_->m_Sprite[BRANCH_SPRITE_CURSOR].GetFrame();
        frame();
        EXPECT_EQ(branch_->m_Side, s.side);
        EXPECT_EQ(branch_->m_Decided, s.decided ? 1 : 0);
        // Deciding moves the cursor to its closing bank at once, so the last row's cursor bank of
        // 11 is not compared. The check after the loop expects 13 instead, which is 12 plus side
        // 1.
        if (s.decided)
            break;
        EXPECT_EQ(bank(BRANCH_SPRITE_CURSOR), s.cursorBank);
        if (s.restarted) {
            EXPECT_FLOAT_EQ(branch_->m_Sprite[BRANCH_SPRITE_CURSOR].GetFrame(), 0.0f);
            EXPECT_TRUE(branch_->m_Sprite[BRANCH_SPRITE_CURSOR].IsLoop());
        } else {
            EXPECT_GT(branch_->m_Sprite[BRANCH_SPRITE_CURSOR].GetFrame(), 0.0f);
            EXPECT_NE(branch_->m_Sprite[BRANCH_SPRITE_CURSOR].GetFrame(), cursorBefore);
        }
    }
    EXPECT_EQ(branch_->m_State, BRANCH_STATE_CURSOR_OUT);
    EXPECT_EQ(bank(BRANCH_SPRITE_CURSOR), 13);
}

TEST_F(BranchTest, PlayerZeroDecidesWhenHisShotIsAtTheChosenSide)
{
    make();
    toCountdown();
    // No side is chosen yet and the players aim at different panels. Player 0's aim sets side 0,
    // and his shot is tested against it in the same frame, so the cursor skips bank 10 and goes
    // straight to 12.
    aimAtPanel(0, 0, true);
    aimAtPanel(1, 1);
    frame();
    EXPECT_EQ(branch_->m_Side, 0);
    EXPECT_EQ(branch_->m_Decided, 1);
    EXPECT_EQ(bank(BRANCH_SPRITE_CURSOR), 12) << "the closing bank, not the cursor's";
}

TEST_F(BranchTest, OnePlayerInPlayIsTheOnlyOneRead)
{
    make();
    toCountdown();
    // State 0 takes player 0 out of play, and GetNowPlayer(0) then yields player 1. Player 0's gun
    // still points at a panel with the trigger pulled, so a side of -1 shows that neither his aim
    // nor his shot was read.
    players_->players[0]->state = 0;
    ASSERT_EQ(players_->GetNowPlayer(0), 1);
    aimAtPanel(0, 0, true);
    aimOff(1);
    frame();
    EXPECT_EQ(branch_->m_Side, -1) << "player 0 is out of play";
    aimAtPanel(1, 1, true);
    frame();
    EXPECT_EQ(branch_->m_Side, 1);
    EXPECT_EQ(branch_->m_Decided, 1);
}

TEST_F(BranchTest, ADecisionFreezesTheCountdownInsteadOfClosingIt)
{
    // The rig supplies the event manager whose main variables receive the branch key, so it has to
    // exist before the decision is made.
    EvtRig rig;
    make();
    toCountdown();
    // Ten frames take the countdown to 40, so the held frame is clearly above 0 and a restart at 0
    // could not be mistaken for a freeze.
    for (int i = 0; i < 10; i++)
        frame();
    aimAtPanel(1, 1);
    frame();
    aimAtPanel(1, 1, true);
    frame();
    ASSERT_EQ(branch_->m_State, BRANCH_STATE_CURSOR_OUT);
    // Freezing means speed 0 on the unchanged bank 5. The sprite may still be updated in the later
    // states, but its frame number must not move.
    CCsPlayer& count = branch_->m_Sprite[BRANCH_SPRITE_COUNT];
    EXPECT_EQ(count.GetAnimBankNo(), 5) << "keeps its animation";
    EXPECT_FLOAT_EQ(count.GetSpeed(), 0.0f);
    const float held = count.GetFrame();
    EXPECT_GT(held, 0.0f);
    for (int i = 0; i < 5; i++)
        frame();
    EXPECT_FLOAT_EQ(count.GetFrame(), held);
    EXPECT_EQ(rig.mgr->main.vars[BRANCH_KEY_VAR], BRANCH_KEY_SIDE1);
}

// ---------------------------------------------------------------------------
// The countdown's end, the random draw and the branch key

TEST_F(BranchTest, NobodyDecidingDrawsTheSideAtRandomAndWritesTheKey)
{
    EvtRig rig;
    std::set<int> seen;
    // KfRandomSeedI sets a new seed and returns the old one, so this call is how the current seed
    // is saved. It is put back after the loop because the generator is shared.
    const uint64_t savedSeed = KfRandomSeedI(0);
    for (uint64_t seed = 1; seed <= 8; seed++) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        KfRandomSeedI(seed);
        // The expected side is found by making the same draw, KfRandomI(2), from the same seed,
        // with 1 meaning side 1. The seed is set again once the countdown has begun, so the
        // branch's own draw must be the first one after it.
        const int expected = KfRandomI(2) == 1 ? 1 : 0;
        make();
        toCountdown();
        KfRandomSeedI(seed);
        // The key is cleared in each round so that a value left by the previous seed cannot
        // satisfy the check.
        rig.mgr->main.vars[BRANCH_KEY_VAR] = 0;
        // The countdown ends after kCountEnd / 4 frames; nobody on the screen.
        int frames = 0;
        while (branch_->m_State == BRANCH_STATE_COUNTDOWN && frames < kCountEnd) {
            frame();
            frames++;
        }
        // At 4 frames a step, the bank's length of 1000 is reached after 250 calls.
        EXPECT_EQ(frames, kCountEnd / 4);
        EXPECT_EQ(branch_->m_Side, expected);
        EXPECT_EQ(rig.mgr->main.vars[BRANCH_KEY_VAR], expected == 1 ? BRANCH_KEY_SIDE1 : BRANCH_KEY_SIDE0);
        // Unlike a decision, which freezes the count on bank 5, running out of time moves it to
        // bank 6 and returns it from speed 4 to speed 1.
        EXPECT_EQ(bank(BRANCH_SPRITE_COUNT), 6) << "the countdown plays its closing bank";
        EXPECT_FLOAT_EQ(branch_->m_Sprite[BRANCH_SPRITE_COUNT].GetSpeed(), 1.0f);
        seen.insert(branch_->m_Side);
        delete branch_;
        branch_ = nullptr;
    }
    KfRandomSeedI(savedSeed);
    // Both sides must turn up among the eight seeds, so a branch that settled on one fixed side
    // would fail here.
    EXPECT_EQ(seen, (std::set<int>{0, 1}));
}

TEST_F(BranchTest, AnAimedSideWithoutAShotIsKeptAtTheEndWithoutADraw)
{
    make();
    toCountdown();
    aimAtPanel(0, 1);
    // The seed changes with every draw, so reading back 99 after the countdown proves that none
    // was made. The call that reads it also restores the earlier seed.
    const uint64_t seed = KfRandomSeedI(99);
    // Nobody fires, so the countdown's own end is what leaves this loop, and the side chosen by
    // aim stands with m_Decided still 0.
    while (branch_->m_State == BRANCH_STATE_COUNTDOWN)
        frame();
    EXPECT_EQ(KfRandomSeedI(seed), 99u) << "no draw";
    EXPECT_EQ(branch_->m_Side, 1);
    EXPECT_EQ(branch_->m_Decided, 0);
}

TEST_F(BranchTest, WithoutAPlayerManagerTheSideIsAlwaysDrawn)
{
    make();
    toCountdown();
    CPlayerMgr* saved = pPlayerMgr;
    // The global pointer is cleared while the fixture keeps its own players_, which lets
    // aimAtPanel go on setting shots. Both players fire at side 0 and neither may be heard.
    pPlayerMgr = nullptr;
    aimAtPanel(0, 0, true);
    aimAtPanel(1, 0, true);
    const uint64_t seed = KfRandomSeedI(5);
    KfRandomSeedI(5);
    const int expected = KfRandomI(2) == 1 ? 1 : 0;
    KfRandomSeedI(5);
    int frames = 0;
    // The counter is raised only after the state test has passed, so it ends as the exact number
    // of frames run, 250 here.
    while (branch_->m_State == BRANCH_STATE_COUNTDOWN && frames++ < kCountEnd)
        frame();
    // The pointer is restored before the checks, so that the fixture's tear-down finds the manager
    // in place again.
    pPlayerMgr = saved;
    KfRandomSeedI(seed);
    EXPECT_EQ(frames, kCountEnd / 4) << "nobody can decide";
    EXPECT_EQ(branch_->m_Decided, 0);
    EXPECT_EQ(branch_->m_Side, expected);
}

TEST_F(BranchTest, LastStateClearsTheWordAfterTheKeyEveryFrame)
{
    EvtRig rig;
    make();
    toCountdown();
    aimAtPanel(0, 0, true);
    frame();
    ASSERT_EQ(rig.mgr->main.vars[BRANCH_KEY_VAR], BRANCH_KEY_SIDE0);
    // The value 77 is a marker in the word next to the key. It must survive the states before the
    // last one, which shows that writing the key does not spill over into it.
    rig.mgr->main.vars[BRANCH_KEY_VAR + 1] = 77;
    while (branch_->m_State != BRANCH_STATE_DONE) {
        frame();
        // The frame that enters the last state is left out of the check, as this test does not fix
        // whether the word is cleared in that frame or the next. One more frame follows before 0
        // is demanded.
        if (branch_->m_State != BRANCH_STATE_DONE) {
            ASSERT_EQ(rig.mgr->main.vars[BRANCH_KEY_VAR + 1], 77) << "untouched before the last state";
        }
    }
    frame();
    EXPECT_EQ(rig.mgr->main.vars[BRANCH_KEY_VAR + 1], 0);
    // Writing a new value and expecting 0 again tells clearing in each frame from clearing once on
    // entry.
    rig.mgr->main.vars[BRANCH_KEY_VAR + 1] = 5;
    frame();
    EXPECT_EQ(rig.mgr->main.vars[BRANCH_KEY_VAR + 1], 0);
    EXPECT_EQ(rig.mgr->main.vars[BRANCH_KEY_VAR], BRANCH_KEY_SIDE0) << "the key stays";
}

// ---------------------------------------------------------------------------
// Subtitle cues

TEST_F(BranchTest, CuesAreStoredUpToTenAndOtherKindsIgnored)
{
    make();
    // There is room for ten cues. The eleventh, with key frame 110, is dropped and does not
    // replace the last one, so entry 9 still reads 109.
    for (int i = 0; i < 11; i++) {
        int32_t cue[5] = {100 + i, 0, i, 60, -1};
        branch_->SetParam(BRANCH_PARAM_CUE, cue);
    }
    int32_t other[5] = {1, 1, 1, 1, 1};
    branch_->SetParam(313, other);
    EXPECT_EQ(branch_->m_CueNum, 10);
    EXPECT_EQ(branch_->m_Cue[9][0], 109);
    EXPECT_EQ(branch_->m_Cue[9][2], 9);
    EXPECT_EQ(branch_->m_Cue[0][0], 100);
}

// The voice hook is a lambda without captures and has no state of its own, so it reports into this
// shared list. The list lives as long as the program and must be cleared before use.
std::vector<int>& voiceKeys()
{
    static std::vector<int> v;
    return v;
}

TEST_F(BranchTest, ACueIsSentOnceInTheFrameTheCountdownPassesItsKeyFrame)
{
    voiceKeys().clear();
    STMgr_SetVoiceHook([](int, int key) { voiceKeys().push_back(key); });
    CSubTitleMgr* subs = new_SubTitleMgr(root_);
    ASSERT_EQ(pSubTitleMgr, subs);
    make();
    // The words are key frame, window, line, time and voice, with -1 for no voice. A cue is sent
    // in the step that ends above its key frame: key 8 is not passed by 4 -> 8 but by 8 -> 12, the
    // third countdown frame.
    struct Cue {
        int32_t words[5];
        int frame;  // countdown frame (0 = first frame of state 1) in which it is sent; -1 never
    } cues[] = {
        {{2, 0, 11, 90, 3}, 1},     // passed in the step 0 -> 4
        {{4, 1, 12, 45, -1}, 2},    // 4 is not above 4 in the step 0 -> 4; passed in 4 -> 8
        {{8, 2, 13, 30, 7}, 3},
        {{5000, 0, 14, 10, 0}, -1},  // never reached
    };
    for (Cue& c : cues)
        branch_->SetParam(BRANCH_PARAM_CUE, c.words);
    // Frames of the opening cross frames 2, 4 and 8 of the frame sprite, not of the countdown.
    for (int i = 0; i < 40 && branch_->m_State == BRANCH_STATE_OPENING; i++) {
        frame();
        ASSERT_EQ(subs->textBuf[0].use, 0) << "nothing sent while opening";
    }
    ASSERT_EQ(branch_->m_State, BRANCH_STATE_COUNTDOWN);
    std::vector<int> sentAt;
    int used = 0;
    for (int f = 1; f <= 4; f++) {
        frame();
        // The entries in use are counted after each frame, and each new one notes the frame
        // number. Two cues sent in one frame would therefore list that number twice.
        int nowUsed = 0;
        for (const CSubTitleMgr::TEXT_BUF& e : subs->textBuf)
            nowUsed += e.use != 0;
        for (int k = used; k < nowUsed; k++)
            sentAt.push_back(f);
        used = nowUsed;
    }
    EXPECT_EQ(sentAt, (std::vector<int>{1, 2, 3}));
    // The entries follow the order of sending. Window 2 is stored as 2 but uses the font of window
    // 0, and entry 2 still holds its voice 7 because it has not been shown yet.
    const struct {
        int window, line;
        float time;
        int voice;
        CFont* font;
    } expected[] = {{0, 11, 90.0f, -1, subs->window[0]}, {1, 12, 45.0f, -1, subs->window[1]},
                    {2, 13, 30.0f, 7, subs->window[0]}};
    for (int i = 0; i < 3; i++) {
        const CSubTitleMgr::TEXT_BUF& e = subs->textBuf[i];
        EXPECT_EQ(e.use, 1);
        EXPECT_EQ(e.window, expected[i].window) << i;
        EXPECT_EQ(e.line, expected[i].line) << i;
        EXPECT_FLOAT_EQ(e.time, expected[i].time) << i;
        EXPECT_FLOAT_EQ(e.delay, 0.0f) << i;
        EXPECT_EQ(e.voice, expected[i].voice) << i;
        EXPECT_EQ(e.font, expected[i].font) << i;
    }
    EXPECT_EQ(subs->textBuf[3].use, 0);
    // Entry 0 was shown at once (its voice started and used up); the others wait their turn.
    EXPECT_EQ(voiceKeys(), std::vector<int>{3});
    // The hook is global, so it is removed here to keep later tests from writing to the list.
    STMgr_SetVoiceHook(nullptr);
}

TEST_F(BranchTest, CuesWithoutAFreeSubtitleEntryAreDropped)
{
    CSubTitleMgr* subs = new_SubTitleMgr(root_);
    for (CSubTitleMgr::TEXT_BUF& e : subs->textBuf) {
        e.use = 1;
        e.line = -5;
    }
    make();
    int32_t cue[5] = {2, 0, 11, 90, 3};
    branch_->SetParam(BRANCH_PARAM_CUE, cue);
    // One countdown frame is enough, since its step from 0 to 4 passes the cue's key frame 2.
    toCountdown();
    frame();
    for (const CSubTitleMgr::TEXT_BUF& e : subs->textBuf)
        EXPECT_EQ(e.line, -5);
}

// ---------------------------------------------------------------------------
// Sounds

TEST_F(BranchTest, CountdownSoundRunsInTheReservedSlotAndTheClosingSoundIsRequested)
{
    // With slot 1 already taken, the branch must reserve the next free one, slot 2. Reserving
    // happens on construction and starts no sound by itself.
    sound_.seSlotInUse[1] = 1;
    make();
    EXPECT_EQ(sounds_.plays, std::vector<int>{BRANCH_SOUND}) << "the opening sound";
    ASSERT_EQ(branch_->m_SeSlot, 2);
    EXPECT_EQ(sound_.seSlotInUse[2], 1);
    EXPECT_TRUE(sounds_.starts.empty());
    toCountdown();
    ASSERT_EQ(sounds_.starts.size(), 1u);
    EXPECT_EQ(sounds_.starts[0].slot, 2);
    EXPECT_EQ(sounds_.starts[0].id, BRANCH_SOUND);
    EXPECT_FLOAT_EQ(sounds_.starts[0].volume, 1.0f);
    // The countdown moves 4 frames a frame: above 500 after 126, above 800 after 201.
    std::vector<int> startFrames;
    // The thresholds are strict. After 125 frames the countdown stands at exactly 500 and nothing
    // starts; frame 126 brings 504. Likewise frame 200 gives 800 and frame 201 gives 804.
    for (int f = 1; branch_->m_State == BRANCH_STATE_COUNTDOWN && f <= kCountEnd; f++) {
        const size_t before = sounds_.starts.size();
        frame();
        if (sounds_.starts.size() > before)
            startFrames.push_back(f);
    }
    EXPECT_EQ(startFrames, (std::vector<int>{126, 201}));
    for (const SoundLog::Start& s : sounds_.starts)
        EXPECT_EQ(s.slot, 2);
    // The end of the countdown stops the slot once, and the closing sound is a plain play request
    // beside the opening one, not a start in the slot.
    EXPECT_EQ(sounds_.stops, std::vector<int>{2});
    EXPECT_EQ(sounds_.plays, (std::vector<int>{BRANCH_SOUND, BRANCH_SOUND}));

    delete branch_;
    branch_ = nullptr;
    // Deletion stops the slot a second time and gives back the reservation, even though the
    // countdown had already stopped it.
    EXPECT_EQ(sounds_.stops, (std::vector<int>{2, 2}));
    EXPECT_EQ(sound_.seSlotInUse[2], 0);
    EXPECT_EQ(sound_.seSlotInUse[1], 1) << "others' reservations stay";
}

TEST_F(BranchTest, WithEverySlotBusyTheBranchRunsSilentButStillClosesWithItsSound)
{
    // Slot 0 is left unmarked, and the branch still gets -1, so slot 0 is not one it can reserve.
    for (int s = 1; s < SOUND_SE_SLOT_NUM; s++)
        sound_.seSlotInUse[s] = 1;
    make();
    EXPECT_EQ(branch_->m_SeSlot, -1);
    toCountdown();
    while (branch_->m_State == BRANCH_STATE_COUNTDOWN)
        frame();
    // A slot of -1 must never reach the start or stop calls. The opening and closing sounds need
    // no reserved slot and are still requested.
    EXPECT_TRUE(sounds_.starts.empty());
    EXPECT_TRUE(sounds_.stops.empty());
    EXPECT_EQ(sounds_.plays, (std::vector<int>{BRANCH_SOUND, BRANCH_SOUND}));
    delete branch_;
    branch_ = nullptr;
    EXPECT_TRUE(sounds_.stops.empty());
    // Deleting a branch that holds no slot must not free a reservation made by someone else.
    for (int s = 1; s < SOUND_SE_SLOT_NUM; s++)
        EXPECT_EQ(sound_.seSlotInUse[s], 1) << s;
}

// ---------------------------------------------------------------------------
// Pause

TEST_F(BranchTest, NothingMovesWhileThePauseHolds)
{
    make();
    toCountdown();
    aimAtPanel(0, 0, true);
    // The pause is set directly at the current depth. Player 0's shot flag stays set throughout,
    // so the same shot is ignored by Main and Post while paused and decides in the first frame
    // after the release.
    g_CPauseMgr.levels[g_CPauseMgr.depth] = 1;
    const float count = branch_->m_Sprite[BRANCH_SPRITE_COUNT].GetFrame();
    frame();
    branch_->Post();
    g_CPauseMgr.levels[g_CPauseMgr.depth] = 0;
    EXPECT_EQ(branch_->m_Decided, 0);
    EXPECT_FLOAT_EQ(branch_->m_Sprite[BRANCH_SPRITE_COUNT].GetFrame(), count);
    frame();
    EXPECT_EQ(branch_->m_Decided, 1);
}

}  // namespace
}  // namespace branchtest
