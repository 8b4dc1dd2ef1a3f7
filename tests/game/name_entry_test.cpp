// The name entry screen over bank 161 from the bank builder: created by the
// game manager in its name-entry states and driven frame by frame by the
// simulated cabinet's guns through the game input (aim, trigger); the
// cursor rules, the end button, the refusal, the time-out request, the
// closing and the pair's compatibility diagnosis, and the record the game
// manager stores once the screen is deleted.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/app/game_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/hud/game_ui.h"
#include "game/io/game_input.h"
#include "game/screens/name_entry.h"
#include "game/screens/screen_common.h"
#include "system/varn/iz_arcade_server.h"
#include "tests/game/game_mgr_fixture.h"
#include "tests/game/game_ui_fixture.h"

namespace {

using gmtest::GameMgrTest;
using gmtest::SW_TRIGGER;

// One request for a sound effect, as the sePlay hook installed in SetUp receives it.
struct Played {
    int id;
    float volume;
    bool operator==(const Played&) const = default;
};
// One start of a stream. The defaulted comparison lets std::count and EXPECT_EQ look for an exact
// channel and id pair.
struct Stream {
    int channel;
    int id;
    bool operator==(const Stream&) const = default;
};
// The hooks in SetUp are lambdas without captures, so their recordings live at file scope instead
// of in the fixture. SetUp empties the three lists before each test, and some tests clear them
// again to count from a later point.
std::vector<Played> g_se;
std::vector<Stream> g_streams;
std::vector<int> g_stops;

// Counts the requests for one sound since g_se was last cleared, whatever their volume.
int count(int id)
{
    return int(std::count_if(g_se.begin(), g_se.end(), [id](const Played& p) { return p.id == id; }));
}

// An aim source with exact layout positions and scripted presses.
class ExactGun : public CInputBase {
public:
    // The press is a level the test sets, not an edge: it is answered on each call until the test
    // changes it. Players other than 0 and 1 read as not pressed.
    int GunPress(signed char p) override { return p == 0 || p == 1 ? press[int(p)] : 0; }
    // For a player other than 0 or 1 the caller's vector is left untouched.
    void GetPosition(signed char p, KfVectorNNGL* v) override
    {
        if (p == 0 || p == 1) {
            v->x = x[int(p)];
            v->y = y[int(p)];
        }
    }
    float x[2] = {0, 0}, y[2] = {0, 0};
    int press[2] = {0, 0};
};

// Given to each of the 29 entries of scene 43. It has to lie above frame 58, the frame a shown
// character must pass before it counts towards the closing.
constexpr int32_t kNameCharEnd = 100;
// Button number and stored character are the same value: shooting button 18 puts 18 into the
// record.
constexpr int kCharacterA = 0, kCharacterS = 18;

// Runs the real name entry screen under the game manager. SetUp writes the synthetic bank, records
// sound and stream requests and swaps the real screen functions into the manager's links. enter()
// brings the manager to its name entry state, and aimAt(), pull() and shoot() then play through
// the simulated cabinet. Several tests skip enter() or build a second screen on the stack to reach
// cases the manager's path does not give.
class NameEntryTest : public GameMgrTest {
protected:
    void SetUp() override
    {
        GameMgrTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before its members are used.
        if (HasFatalFailure())
            return;
        bankbuild::BankBuilder b;
        b.crops(52, {uitest::pictureCrops()});
        b.crops(50, {uitest::pictureCrops()});
        b.scene(55, bankbuild::placeholderScene());
        b.scene(53, bankbuild::placeholderScene());
        // Each button gets a scene of its own, found through the screen's own table, so button
        // numbers and scenes cannot drift apart. Three entries cover the banks 1 (not aimed at)
        // and 2 (aimed at) that the edge test reads.
        for (int i = 0; i < NAMEENTRY_BUTTONS; i++)
            b.scene(g_iNameEntry_Alphabet_Data[i], uitest::spriteScene(100 + i, {30, 30, 30}));
        b.scene(37, uitest::spriteScene(1, {50}));
        b.scene(49, uitest::spriteScene(2, {50}));
        b.scene(33, uitest::spriteScene(3, {50}));
        b.scene(47, uitest::spriteScene(4, {50}));
        b.scene(48, uitest::spriteScene(5, {50}));
        b.scene(45, uitest::spriteScene(6, std::vector<int32_t>(10, 50)));
        b.scene(42, uitest::spriteScene(7, {20, 20}));
        b.scene(43, uitest::spriteScene(8, std::vector<int32_t>(29, kNameCharEnd)));
        b.scene(44, uitest::spriteScene(9, {3}));
        b.scene(34, uitest::spriteScene(10, {120, 60, 30}));
        b.scene(38, uitest::spriteScene(11, std::vector<int32_t>(15, 40)));
        b.scene(40, uitest::spriteScene(12, {50, 50}));
        b.scene(10, uitest::digitScene(15, 0, 13, 31));
        // Must be written before a test requests the bank, either through enter() or directly from
        // the job manager.
        uitest::writeBuiltBank(dir_, NAMEENTRY_BANK, b);

        g_se.clear();
        g_streams.clear();
        g_stops.clear();
        ScreenLinks& links = ScreenLinksGet();
        links.sePlay = [](int id, float v) { g_se.push_back({id, v}); };
        links.streamStart = [](int ch, int id) { g_streams.push_back({ch, id}); };
        links.streamStop = [](int ch) { g_stops.push_back(ch); };
        // Kept so that TearDown can put back exactly what the base fixture had installed.
        savedLinks_ = GameLinks();
        // The game manager's own set with the real name-entry screen.
        GameMgrLinks game = savedLinks_;
        // Five entries come from the real set, and the rest of the copy stays as the base fixture
        // left it.
        const GameMgrLinks& real = GameLinksReal();
        game.newNameEntry = real.newNameEntry;
        game.nameEntryTimeStopped = real.nameEntryTimeStopped;
        game.nameEntryFinished = real.nameEntryFinished;
        game.nameEntryTimeUp = real.nameEntryTimeUp;
        game.deleteNameEntry = real.deleteNameEntry;
        GameLinks_Install(&game);
        // The UI hangs under a root of its own. TearDown deletes just this root and has no
        // separate delete for ui_.
        uiRoot_ = new MlTask(&uiTasks_);
        ui_ = new_GameUI(uiRoot_);
        ASSERT_EQ(g_pGameUI, ui_);
        g_CPauseMgr.Init();
    }
    void TearDown() override
    {
        // A test may end with the screen still open. It is deleted first, while the UI, the links
        // and the game manager still exist, and the pointer is cleared so that the manager is not
        // left holding a deleted screen.
        if (gm() && gm()->nameEntry) {
            delete gm()->nameEntry;
            gm()->nameEntry = nullptr;
        }
        delete uiRoot_;
        GameLinks_Install(&savedLinks_);
        ScreenLinks_Reset();
        g_CPauseMgr.Init();
        // language() writes the region into a shared context that outlives the fixture, so it is
        // set back for the next test.
        IzArcadeServerGetSharedContext()->sysStatic.region = 0;
        GameMgrTest::TearDown();
    }

    // Null before the manager has created the screen and again after it has deleted it. Ask anew
    // after a frame that may delete it.
    CMarzoNameEntryScreen* screen() { return gm() ? gm()->nameEntry : nullptr; }
    // A frame of the game (cabinet, game input, game manager), then the
    // screen's phases.
    void step()
    {
        // The manager's frame comes first because it can create or delete the screen and can set
        // the time-out request. The pointer is therefore read after it, and Main sees the request
        // within the same step.
        frame();
        if (CMarzoNameEntryScreen* s = screen()) {
            s->Pre();
            s->Main();
        }
    }
    void steps(int n)
    {
        for (int i = 0; i < n; i++)
            step();
    }
    // The game manager's name entry with the record and the rank.
    void enter(bool p0, bool p1, int rank)
    {
        // Both players give a pair's screen, which fills rankDataBoth; one player gives a screen
        // that fills rankData. The assertions here only leave this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_NO_FATAL_FAILURE(startPlay(p0, p1));
        frame();
        gm()->rankPos = rank;
        gm()->gameCleared = 1;
        // The names start as 7, 7, 7 so that a test can tell the screen's reset to -1 from a
        // record that was empty anyway.
        gm()->rankData = {123456, {7, 7, 7, -1}, p1 ? 1 : 0};
        gm()->rankDataBoth = {1200, 3400, {7, 7, 7, -1}, {7, 7, 7, -1}, 75};
        // Jumps straight to the name entry states. The manager then gets up to 60 frames to reach
        // GM_NAMEENTRY, and the screen up to 10 steps to build itself.
        gm()->state = GM_NAMEENTRYINIT;
        for (int i = 0; i < 60 && gm()->state != GM_NAMEENTRY; i++)
            frame();
        ASSERT_EQ(gm()->state, GM_NAMEENTRY);
        ASSERT_NE(screen(), nullptr);
        for (int i = 0; i < 10 && !screen()->built; i++)
            step();
        ASSERT_EQ(screen()->built, 1u);
    }
    // Aims player p at the middle of a button and lets the aim settle.
    void aimAt(int p, int button)
    {
        const NameEntryRect r = NameEntry_ButtonRect(button);
        aim(p, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        step();
    }
    // A trigger pull of player p: the press frame and the release frame.
    void pull(int p)
    {
        // The release frame makes the next pull a new press instead of a held trigger.
        this->button(p, SW_TRIGGER, true);
        step();
        this->button(p, SW_TRIGGER, false);
        step();
    }
    // The pause after the shot decides which place the next one fills. With 10 frames the next
    // press comes 13 steps after this one (release, 10 steps, aim, press), past cursor frame 8.
    // With 0 it comes after 3 steps and hits the same place again.
    void shoot(int p, int button, int after = 10)
    {
        aimAt(p, button);
        pull(p);
        steps(after);
    }
    // Takes the three character places; the fourth value of a record's name is not compared.
    std::vector<int32_t> name(const int32_t* n) const { return {n[0], n[1], n[2]}; }
    // The export region, whose language is the operator's setting.
    void language(int l)
    {
        IzArcadeServerGetSharedContext()->sysStatic.region = 2;
        config->settings->language = uint8_t(l);
        ASSERT_EQ(Screen_GetLanguage(), l);
    }

    GameMgrLinks savedLinks_{};
    MlTaskSystem uiTasks_;
    MlTask* uiRoot_ = nullptr;
    CGameUI* ui_ = nullptr;
};

TEST_F(NameEntryTest, ThreeCharactersFillTheRecordAFourthReplacesTheLastAndTheCursorRules)
{
    ASSERT_NO_FATAL_FAILURE(enter(true, false, 2));
    CMarzoNameEntryScreen* s = screen();
    tagRANKDATA& rec = gm()->rankData;
    EXPECT_EQ(name(rec.name), (std::vector<int32_t>{-1, -1, -1}));
    // Music runs on channel 0 and the spoken prompt on channel 1, so the two are checked apart.
    EXPECT_EQ(g_streams[0], (Stream{0, NAMEENTRY_MUSIC_ENTRY}));
    EXPECT_EQ(std::count(g_streams.begin(), g_streams.end(), Stream{1, NAMEENTRY_PROMPT_P1}), 1);
    EXPECT_EQ(ui_->shootPointP1Shown, 1);
    // The score, ones first, on the digit banks of player 1, then its frame bank.
    const int digits[6] = {6, 5, 4, 3, 2, 1};
    // A digit's picture number is the digit plus one. For 123456 the ones digit 6 is at d = 0 and
    // reads as picture 7.
    for (int d = 0; d < 6; d++)
        EXPECT_EQ(uitest::queuedPicture(&s->scoreSprite[0], 3 + d), digits[d] + 1) << d;
    EXPECT_EQ(s->scoreSprite[0].GetAnimBankNo(), 1);

    gm()->timer = 1e6f;  // the name timer stays out of the way
    shoot(0, 0, 0);
    EXPECT_EQ(rec.name[0], 0);
    shoot(0, 1);  // before the cursor passed frame 8: the same place
    EXPECT_EQ(name(rec.name), (std::vector<int32_t>{1, -1, -1}));
    EXPECT_EQ(s->cursor[0], 1);
    shoot(0, 2);
    shoot(0, 3);
    EXPECT_EQ(name(rec.name), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(s->cursor[0], 2);
    shoot(0, 4);
    EXPECT_EQ(name(rec.name), (std::vector<int32_t>{1, 2, 4})) << "a fourth replaces place 2";
    // Five shots have landed on characters 0 to 4, including the one that was overwritten and the
    // one that replaced place 2.
    EXPECT_EQ(count(NAMEENTRY_SE_SHOT), 5);

    shoot(0, NAMEENTRY_BUTTON_FORWARD);
    EXPECT_EQ(s->cursor[0], 2) << "forward at place 2 only sounds";
    shoot(0, NAMEENTRY_BUTTON_BACK);
    shoot(0, NAMEENTRY_BUTTON_BACK);
    EXPECT_EQ(s->cursor[0], 0);
    shoot(0, NAMEENTRY_BUTTON_BACK);
    EXPECT_EQ(s->cursor[0], 0) << "back at place 0 only sounds";
    // Presses that move nothing still sound: five characters, one forward and three back make
    // nine.
    EXPECT_EQ(count(NAMEENTRY_SE_SHOT), 9);
    EXPECT_EQ(name(rec.name), (std::vector<int32_t>{1, 2, 4}));
    EXPECT_EQ(s->nameDone[0], 0u);
}

TEST_F(NameEntryTest, EndConfirmsTheNameClosesAndTheGameManagerStoresTheRecord)
{
    ASSERT_NO_FATAL_FAILURE(enter(true, false, 2));
    CMarzoNameEntryScreen* s = screen();
    gm()->timer = 1e6f;
    shoot(0, 1);
    shoot(0, 2);
    EXPECT_EQ(s->CheckIfTimeIsStop(), 0);
    // No frames are added after the shot, so the checks below see the screen before the closing
    // has got far.
    shoot(0, NAMEENTRY_BUTTON_END, 0);
    EXPECT_EQ(s->nameDone[0], 1u);
    EXPECT_EQ(s->CheckIfTimeIsStop(), 1) << "a lone player's time stops";
    EXPECT_EQ(s->entryOpen[0], 0u);
    EXPECT_EQ(ui_->shootPointP1Shown, 0);
    EXPECT_EQ(s->nameChar[0][0].GetAnimBankNo(), NAMEENTRY_CONFIRMED_BANK);
    EXPECT_EQ(s->nameChar[0][1].GetAnimBankNo(), NAMEENTRY_CONFIRMED_BANK);
    EXPECT_EQ(s->characterShown[0][2], 0u) << "an empty place is not shown";
    EXPECT_EQ(count(NAMEENTRY_SE_END), 1);
    const float stood = gm()->timer;
    step();
    EXPECT_EQ(gm()->timer, stood) << "the game manager's timer stands";
    EXPECT_EQ(s->phase, 2);
    // Closing: each shown character past frame 58 counts one a frame; the
    // screen finishes once the count is above 240.
    int n = 0, counter = 0;
    uint32_t finishedAt = 0;
    // The limit of 400 steps keeps a screen that does not finish from hanging the test.
    while (screen() && n < 400) {
        EXPECT_EQ(screen()->finished, screen()->closingCounter > 240 ? 1u : 0u);
        // Copied before the step, because the step may delete the screen and these are then the
        // last values it had.
        counter = screen()->closingCounter;
        finishedAt = screen()->finished;
        step();
        n++;
    }
    EXPECT_EQ(screen(), nullptr) << "deleted once finished";
    EXPECT_EQ(finishedAt, 1u);
    EXPECT_GT(counter, 240);
    EXPECT_LE(counter, 242) << "two characters: two a frame";
    // Two characters add 2 a frame, so reaching 240 takes 120 frames after the 58 that come before
    // counting.
    EXPECT_GE(n, 58 + 120);
    // The third place was not filled and is stored as -1. The record goes to entry 2 of the solo
    // ranking because enter() was given rank 2.
    const int32_t want[3] = {1, 2, -1};
    EXPECT_EQ(name(config->rankings->solo[2].name), name(want));
    EXPECT_EQ(config->rankings->solo[2].score, 123456);
    EXPECT_EQ(config->rankingsDirty, 1) << "the ranking-record write request";
    EXPECT_EQ(ui_->shootPointShown, 0);
    // Freeing the bank is a job, so the job manager gets a few frames before the bank is checked.
    for (int i = 0; i < 4; i++)
        frameJobs();
    EXPECT_EQ(DataMgr_IsLoadDataBank(NAMEENTRY_BANK), 0) << "bank 161 freed";
}

TEST_F(NameEntryTest, EmptyEndGivesTheDefaultNameARefusedOneIsShownRefusedAndKept)
{
    // Set before the screen opens. The refusal below depends on the language, since the lists of
    // refused names differ by it.
    ASSERT_NO_FATAL_FAILURE(language(1));
    ASSERT_NO_FATAL_FAILURE(enter(true, true, 0));
    CMarzoNameEntryScreen* s = screen();
    tagRANKDATA_BOTH& rec = gm()->rankDataBoth;
    gm()->timer = 1e6f;
    shoot(1, NAMEENTRY_BUTTON_END, 0);
    // The default name ends in the player's index: 1 here, 0 for player 1.
    EXPECT_EQ(name(rec.name2), (std::vector<int32_t>{15, 11, 1})) << "player 2's default name";
    EXPECT_EQ(s->nameDone[1], 1u);
    EXPECT_EQ(s->nameChar[1][0].GetFrame(), 9.0f) << "shown from frame 8, stepped once since";

    shoot(0, kCharacterA);
    shoot(0, kCharacterS);
    shoot(0, kCharacterS);
    EXPECT_EQ(name(rec.name1), (std::vector<int32_t>{kCharacterA, kCharacterS, kCharacterS}));
    shoot(0, NAMEENTRY_BUTTON_END, 0);
    ASSERT_EQ(s->refusalShown, 1u);
    EXPECT_EQ(s->nameDone[0], 0u);
    // Input is suspended while the refusal plays: a shot changes nothing.
    shoot(0, 5, 0);
    EXPECT_EQ(name(rec.name1), (std::vector<int32_t>{kCharacterA, kCharacterS, kCharacterS}));
    int n = 0;
    while (s->refusalShown && n < 200) {
        step();
        n++;
    }
    // A range, since the frames of the ignored shot above have already used up part of the
    // refusal's animation.
    EXPECT_GE(n, 50);
    EXPECT_LE(n, 70);
    EXPECT_EQ(name(rec.name1), (std::vector<int32_t>{kCharacterA, kCharacterS, kCharacterS})) << "kept for correction";
    // The cursor stayed at place 2 through the refusal, so one shot replaces the last character
    // and makes the name acceptable.
    shoot(0, 3);
    shoot(0, NAMEENTRY_BUTTON_END, 0);
    EXPECT_EQ(name(rec.name1), (std::vector<int32_t>{kCharacterA, kCharacterS, 3}));
    EXPECT_EQ(s->nameDone[0], 1u);
    step();
    EXPECT_EQ(s->phase, 1) << "both names lead to the diagnosis";
    // Set as soon as the diagnosis begins. The end of the diagnosis itself is marked by
    // diagnosisFinished.
    EXPECT_EQ(s->finished, 1u);
    EXPECT_EQ(g_stops, std::vector<int>{0});
    EXPECT_EQ(g_streams.back(), (Stream{0, NAMEENTRY_MUSIC_DIAGNOSIS}));
}

TEST_F(NameEntryTest, TimeOutKeepsEnteredCharactersAndDefaultsEmptyOrRefusedNames)
{
    ASSERT_NO_FATAL_FAILURE(language(0));
    ASSERT_NO_FATAL_FAILURE(enter(true, true, 4));
    CMarzoNameEntryScreen* s = screen();
    tagRANKDATA_BOTH& rec = gm()->rankDataBoth;
    shoot(0, 20);
    shoot(0, 21);
    // Drops the sounds of the two shots so that the end sound can be counted alone.
    g_se.clear();
    gm()->timer = 0.5f;  // the game manager's name timer runs out
    step();
    EXPECT_EQ(s->timeOutRequest, 0u) << "the request is cleared";
    // One sound for the time-out, though it ends two names.
    EXPECT_EQ(count(NAMEENTRY_SE_END), 1);
    EXPECT_EQ(name(rec.name1), (std::vector<int32_t>{20, 21, -1}));
    EXPECT_EQ(name(rec.name2), (std::vector<int32_t>{15, 11, 1}));
    EXPECT_EQ(s->nameDone[0] + s->nameDone[1], 2u);

    // A refused name at the time-out becomes the default name.
    CMarzoNameEntryScreen solo(root, 0, 1, &gm()->rankData);
    solo.Pre();
    // Filled in after Pre because opening the screen resets the name to -1. The first three values
    // of the table make up one refused name.
    const int8_t* refused = g_iName_Forbid_JPN;
    for (int k = 0; k < 3; k++)
        gm()->rankData.name[k] = refused[k];
    ASSERT_EQ(solo.CheckIfForbidName(0), 1);
    // Set by hand, as this screen is not the one the game manager sends its request to.
    solo.timeOutRequest = 1;
    solo.Main();
    EXPECT_EQ(name(gm()->rankData.name), (std::vector<int32_t>{15, 11, 0}));
}

TEST_F(NameEntryTest, ButtonEdgesAreOutsideAndTheHoverSoundPlaysOncePerEntry)
{
    ASSERT_NO_FATAL_FAILURE(enter(true, false, 0));
    CMarzoNameEntryScreen* s = screen();
    ExactGun gun;
    // Both pointers are saved because the gun lives on this test's stack and must not stay
    // installed after it.
    CInputBase* savedCurrent = g_InputMgr.current;
    CInputBase* savedOverride = g_InputMgr.override_;
    g_InputMgr.current = g_InputMgr.override_ = &gun;
    // Button 0's left and top edges lie on whole layout units (149, 147);
    // the aim is read as integers.
    const NameEntryRect r = NameEntry_ButtonRect(0);
    ASSERT_EQ(r.left, 149.0f);
    ASSERT_EQ(r.top, 147.0f);
    g_se.clear();
    struct Probe {
        float x, y;
        bool inside;
        int sounds;  // hover sounds so far
    };
    // The edge itself is outside: x 149 misses and 150 hits, y 147 misses and 148 hits. The sound
    // count rises only when the aim comes in from outside, so moving from 150 to 200 within the
    // button adds none.
    const Probe probes[] = {{149, 200, false, 0}, {150, 200, true, 1}, {200, 200, true, 1},
                            {200, 147, false, 1}, {200, 148, true, 2}, {149, 148, false, 2},
                            {150, 148, true, 3}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        gun.x[0] = p.x;
        gun.y[0] = p.y;
        // Called directly, without frames in between, so that nothing but the aim changes from one
        // probe to the next.
        s->CheckHitNamePlayer(0);
        EXPECT_EQ(s->hoverMark[0][0], p.inside ? 1u : 0u);
        EXPECT_EQ(s->button[0].GetAnimBankNo(), p.inside ? 2 : 1);
        EXPECT_EQ(count(NAMEENTRY_SE_HOVER), p.sounds);
    }
    // A press on an edge shoots nothing.
    gun.x[0] = 149;
    gun.press[0] = 1;
    // Presses must be accepted here, or the shot on the edge would fail for another reason. The
    // same press at x 150 then does enter character 0. The y of 148 is left from the last probe.
    g_pGameInput->inputEnabled = 1;
    s->CheckHitNamePlayer(0);
    EXPECT_EQ(gm()->rankData.name[0], -1);
    gun.x[0] = 150;
    s->CheckHitNamePlayer(0);
    EXPECT_EQ(gm()->rankData.name[0], 0);
    g_InputMgr.current = savedCurrent;
    g_InputMgr.override_ = savedOverride;
}

TEST_F(NameEntryTest, ANegativeRankFinishesAOnePlayerScreenAtOnceAndSendsAPairToTheDiagnosis)
{
    // These screens are built without enter(), so the bank is requested here and Flush carries the
    // request out before the first one is made.
    g_pJobMgr->ReqEntryDataBank(NAMEENTRY_BANK, 0, 0);
    g_pJobMgr->Flush();
    tagRANKDATA one = {500, {1, 2, 3, -1}, 0};
    {
        CMarzoNameEntryScreen s(root, 0, -1, &one);
        EXPECT_EQ(s.finished, 1u);
        s.Pre();
        s.Main();
        EXPECT_EQ(s.built, 0u) << "nothing is shown";
        EXPECT_EQ(s.backgroundScene, nullptr);
        EXPECT_EQ(s.entryShown, 0u);
        EXPECT_EQ(name(one.name), (std::vector<int32_t>{1, 2, 3})) << "the record is left alone";
        EXPECT_TRUE(g_streams.empty());
    }
    tagRANKDATA_BOTH both = {1, 2, {1, 2, 3, -1}, {4, 5, 6, -1}, 60};
    CMarzoNameEntryScreen s(root, 2, -1, &both);
    // The constructor alone brings a pair to the diagnosis; neither Pre nor Main has run yet.
    EXPECT_EQ(s.finished, 1u);
    EXPECT_EQ(s.phase, 1);
    EXPECT_EQ(s.entryShown, 0u);
    EXPECT_EQ(g_streams, (std::vector<Stream>{{0, NAMEENTRY_MUSIC_DIAGNOSIS}}));
    EXPECT_EQ(s.compatibility, 60);
}

TEST_F(NameEntryTest, DiagnosisGaugeClimbsToTheCompatibilityAndCommentsByGroup)
{
    g_pJobMgr->ReqEntryDataBank(NAMEENTRY_BANK, 0, 0);
    g_pJobMgr->Flush();
    struct Case {
        int rate;
        int comment;  // sound effect, 0 none
        int voice;    // stream, 0 none
        int firstBank, lastBank;
    };
    // One value from each group: below 50, from 50, from 60 and from 80. The comment's bank is
    // checked as a range because the group fixes five banks and not which of them is shown.
    const Case cases[] = {
        {45, 0, 0, 10, 10},
        {50, NAMEENTRY_SE_COMMENT_50, NAMEENTRY_VOICE_50, 10, 14},
        {60, NAMEENTRY_SE_COMMENT_60, NAMEENTRY_VOICE_60, 5, 9},
        {80, NAMEENTRY_SE_COMMENT_80, NAMEENTRY_VOICE_80, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        g_se.clear();
        g_streams.clear();
        tagRANKDATA_BOTH both = {1, 2, {1, 2, 3, -1}, {4, 5, 6, -1}, c.rate};
        CMarzoNameEntryScreen s(root, 2, -1, &both);
        s.Pre();
        ASSERT_EQ(s.built, 1u);
        // The gauge climbs one unit per call, paused or not.
        g_CPauseMgr.paused = 1;
        // 30 stays below the smallest rate of 45, so the gauge cannot reach its value while the
        // game is paused.
        for (int i = 1; i <= 30; i++) {
            s.Main();
            EXPECT_EQ(s.gaugeValue, float(i));
        }
        g_CPauseMgr.paused = 0;
        int calls = 30;
        while (s.diagnosisStep == 0 && calls < 200) {
            s.Main();
            calls++;
        }
        // One call per unit and one more that notices the value is reached: a rate of 45 takes 46
        // calls, 30 of them paused.
        EXPECT_EQ(calls, c.rate + 1) << "stops at the value";
        EXPECT_EQ(s.gaugeValue, float(c.rate));
        // Whole division: 45 and 50 give 2 ticks, 60 gives 3 and 80 gives 4, the last one on the
        // final unit.
        EXPECT_EQ(count(NAMEENTRY_SE_TICK), c.rate / 20) << "a tick every 20 frames";
        EXPECT_EQ(s.gaugeOverlay.GetAnimBankNo(), c.rate >= 80 ? 1 : 0);
        int commentAt = -1;
        for (int i = 0; i < 1000 && !s.diagnosisFinished; i++) {
            s.Main();
            if (commentAt < 0 && s.diagnosisStep == 3)
                commentAt = i;
        }
        ASSERT_EQ(s.diagnosisFinished, 1u);
        // For the rate without a comment this checks that no sound with id 0 was requested.
        EXPECT_EQ(count(c.comment), c.comment ? 1 : 0);
        EXPECT_GE(s.comment.GetAnimBankNo(), c.firstBank);
        EXPECT_LE(s.comment.GetAnimBankNo(), c.lastBank);
        // The flash voice plays at each rate, including 45, which gets no comment voice.
        EXPECT_EQ(std::count(g_streams.begin(), g_streams.end(), Stream{1, NAMEENTRY_FLASH_VOICE}), 1);
        const int voices = int(std::count_if(g_streams.begin(), g_streams.end(), [](const Stream& st) {
            return st.id == NAMEENTRY_VOICE_50 || st.id == NAMEENTRY_VOICE_60 || st.id == NAMEENTRY_VOICE_80;
        }));
        // Counts the voices of the three groups together, so a second voice from another group
        // would fail as well.
        EXPECT_EQ(voices, c.voice ? 1 : 0);
        if (c.voice) {
            EXPECT_EQ(g_streams.back(), (Stream{1, c.voice}));
        }
        // The comment runs 0.1 a frame: past 13 after 131 calls, then 288.
        EXPECT_EQ(s.diagnosisCounter, NAMEENTRY_DIAGNOSIS_FRAMES);
    }
}

TEST_F(NameEntryTest, NSquareAndTheRefusedNameTables)
{
    EXPECT_EQ(CMarzoNameEntryScreen::N_Square(10, 0), 1);
    EXPECT_EQ(CMarzoNameEntryScreen::N_Square(10, 1), 10);
    EXPECT_EQ(CMarzoNameEntryScreen::N_Square(10, 5), 100000);
    // A negative exponent answers -1 instead of a power.
    EXPECT_EQ(CMarzoNameEntryScreen::N_Square(10, -1), -1);
    // The first 15 values must be characters a player can enter, so a -1 for an empty place may
    // not appear among them.
    for (const int8_t* t : {g_iName_Forbid_JPN, g_iName_Forbid_USA, g_iName_Forbid_EXP_CHN})
        for (int k = 0; k < 15; k++)
            EXPECT_TRUE(t[k] >= 0 && t[k] < NAMEENTRY_CHARACTERS) << k;
    // The two default names share their first character and differ in the third, which keeps the
    // players apart.
    EXPECT_NE(g_iNameEntry_DefaultName[0][2], g_iNameEntry_DefaultName[1][2]);
    EXPECT_EQ(g_iNameEntry_DefaultName[0][0], g_iNameEntry_DefaultName[1][0]);
}

}  // namespace
