// The tutorial, demonstration and ranking screens over banks written with
// the bank builder, without a display: the tutorial's voice lines, frame
// rate lock and hand-over; the demonstration's turns, movies, sound lists
// and limits; the ranking's rows composed from the ranking record, their
// slides, headings, streams and length. The mode controller sits in a task
// system that never runs; its requested mode is read from it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/app/config_mgr.h"
#include "game/app/data_bank_table.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/mode_ctrl.h"
#include "game/app/pause_mgr.h"
#include "game/app/sfd_mgr.h"
#include "game/io/gun_mgr.h"
#include "game/io/jvs_game_host.h"
#include "game/screens/demo.h"
#include "game/screens/ranking.h"
#include "game/screens/tutorial.h"
#include "tests/common/guard_pages.h"
#include "tests/game/cam_fixture.h"
#include "tests/game/game_ui_fixture.h"
#include "tests/game/mode_screen_fixture.h"
#include "tests/game/sound_list_writer.h"

namespace {

// One recorded stream start. The tests below see music on channel 0 and voices on channel 1. The
// defaulted comparison lets whole recordings be compared as vectors.
struct Stream {
    int channel;
    int id;
    bool operator==(const Stream&) const = default;
};
// One recorded sound effect start. Volumes are compared exactly, which works because the tests use
// 1, 0.5 and 0.25, all exact in binary.
struct Sound {
    int slot;  // -1 for streams and one-shot effects
    int id;
    float volume;
    bool operator==(const Sound&) const = default;
};
// The recordings are globals because the recorders installed below are lambdas without captures.
// They keep their contents between tests until SetUp clears them.
std::vector<Stream> g_streams;
std::vector<int> g_stops;
std::vector<Sound> g_ses;
std::vector<std::string> g_movies;

// Notes the file asked for and returns null, so the demonstration gets no movie object and the
// test needs no movie file.
MlSfdSimple* recordMovie(const char*, const char* file)
{
    g_movies.push_back(file);
    return nullptr;
}

// Common ground of the three screens' tests: the sound links are replaced by recorders, and the
// global turn counter and pause state are reset before and after each test.
class AttractPlayTest : public screentest::ModeScreenTest {
protected:
    void SetUp() override
    {
        ModeScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        g_streams.clear();
        g_stops.clear();
        g_ses.clear();
        g_movies.clear();
        // A reference to the installed links, so the assignments take effect at once for screens
        // created later.
        ScreenLinks& links = ScreenLinksGet();
        links.streamStart = [](int ch, int id) { g_streams.push_back({ch, id}); };
        links.streamStop = [](int ch) { g_stops.push_back(ch); };
        links.seStart = [](int slot, int id, float v) { g_ses.push_back({slot, id, v}); };
        // Each demonstration advances this counter, so a test that did not start from 0 would get
        // another turn's movie and sound bank.
        s_demoCnt = 0;
        g_CPauseMgr.Init();
    }
    void TearDown() override
    {
        ModeScreenTest::TearDown();
        SfdMgr_SetMovieFactory(nullptr);
        // A test may fail while the pause is on; resetting here keeps it from stopping the screens
        // of the next test.
        g_CPauseMgr.Init();
        s_demoCnt = 0;
    }
};

// ---------------------------------------------------------------------------
// Tutorial

constexpr int32_t kTutorialEnd = 1200;

// The main scene is 1200 frames long, so the last voice line, at frame 1152, still falls inside
// it.
class TutorialTest : public AttractPlayTest {
protected:
    void SetUp() override
    {
        AttractPlayTest::SetUp();
        if (HasFatalFailure())
            return;
        bankbuild::BankBuilder b;
        b.scene(TUTORIAL_ENTRY_LOOP_SCENE, uitest::spriteScene(1, {30}));
        b.scene(TUTORIAL_ENTRY_SCENE, uitest::spriteScene(2, {kTutorialEnd}));
        b.crops(TUTORIAL_ENTRY_CROPS, {uitest::pictureCrops()});
        b.scene(TUTORIAL_ENTRY_TEXTURE, bankbuild::placeholderScene());
        // The bank is only written to disk here. Loading it is left to the screen, which lets the
        // tests watch the wait for the queue and the release.
        write(TUTORIAL_BANK, b);
    }
    // Returns a screen that has already run one frame: its main sprite stands at frame 1 and the
    // music has been started. Tests that count streams from here clear the recording first.
    CTutorial* ready()
    {
        inMode(MODE_TUTORIAL);
        auto* t = static_cast<CTutorial*>(new_Tutorial(root_));
        g_pJobMgr->Flush();
        frame();
        return t;
    }
    // Builds the expected recording from table rows. Column 1 holds the stream number, column 0
    // the frame at which the line starts.
    static std::vector<Stream> voices(std::initializer_list<int> rows)
    {
        std::vector<Stream> v;
        for (int r : rows)
            v.push_back({1, TutorialVoiceTbl[r][1]});
        return v;
    }
};

TEST_F(TutorialTest, VoiceLinesStartForFramesFromF0UpToButNotIncludingF1InTableOrder)
{
    // A few table values are pinned as literals, because the other expectations are read from the
    // same table and would follow any change in it.
    EXPECT_EQ(TutorialVoiceTbl[0][1], 0x1000A);
    EXPECT_EQ(TutorialVoiceTbl[9][0], 1152);
    EXPECT_EQ(TutorialVoiceTbl[9][1], 0x10070);
    struct Case {
        float f0, f1;
        std::vector<Stream> want;
    };
    // A line starts when f0 <= its frame < f1. Row 1 starts at 142, so the step 141 to 142 is
    // silent and 142 to 143 plays it. Because one step's end is the next one's start, a line on
    // the border plays once, not twice or never.
    const Case cases[] = {
        {0.0f, 1.0f, {}},
        {1.0f, 2.0f, voices({0})},
        {0.5f, 1.5f, voices({0})},
        {141.0f, 142.0f, {}},
        {142.0f, 143.0f, voices({1})},
        {140.0f, 280.0f, voices({1, 2, 3, 4})},
        {1152.0f, 1200.0f, voices({9})},
        {0.0f, 2000.0f, voices({0, 1, 2, 3, 4, 5, 6, 7, 8, 9})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.f0 << " " << c.f1);
        g_streams.clear();
        Tutorial_StartVoices(c.f0, c.f1);
        EXPECT_EQ(g_streams, c.want);
    }
}

TEST_F(TutorialTest, WaitsForTheJobQueueThenPlaysTheMusicAndTheFirstLineWhenFrame1IsPassed)
{
    inMode(MODE_TUTORIAL);
    auto* t = static_cast<CTutorial*>(new_Tutorial(root_));
    // This fixture's frames do not run the job queue, so the bank stays unloaded for as many
    // frames as the test likes, until Flush is called.
    frames(2);
    EXPECT_FALSE(t->IsReady()) << "bank 309 is still queued";
    g_pJobMgr->Flush();
    frame();
    ASSERT_TRUE(t->IsReady());
    EXPECT_EQ(g_streams, (std::vector<Stream>{{0, TUTORIAL_MUSIC}}));
    EXPECT_EQ(uitest::queuedPicture(&t->tutorialSprite, 0), 2);
    EXPECT_EQ(uitest::queuedPicture(&t->tutorialLoopSprite, 0), 1);
    EXPECT_EQ(t->tutorialSprite.GetFrame(), 1.0f) << "the ready frame's Main stepped 0 to 1";
    frame();  // 1 to 2 passes frame 1
    EXPECT_EQ(g_streams, (std::vector<Stream>{{0, TUTORIAL_MUSIC}, {1, TutorialVoiceTbl[0][1]}}));
    frame();
    EXPECT_EQ(g_streams.size(), 2u) << "once";
}

TEST_F(TutorialTest, AStepOverSeveralLinesStartsThemAllAndTheEndAsksForTheDemonstration)
{
    CTutorial* t = ready();
    ASSERT_TRUE(t->IsReady());
    // The step covers 200 up to 280. Row 1, at frame 142, lies before it, and rows 2, 3 and 4
    // start within it, so one long frame must not lose a line.
    t->tutorialSprite.SetFrame(200.0f);
    rate_.frameScale = 80.0f;  // one step from 200 to 280
    g_streams.clear();
    frame();
    EXPECT_EQ(g_streams, voices({2, 3, 4}));
    rate_.frameScale = 1.0f;
    // From 1197, three steps of 1 reach the end at 1200. The limit of 10 only bounds the wait for
    // the request.
    t->tutorialSprite.SetFrame(float(kTutorialEnd - 3));
    EXPECT_EQ(framesToRequest(10), 3);
    EXPECT_EQ(ctrl_->m_NextMode, MODE_DEMO);
}

TEST_F(TutorialTest, FrameRateIsLockedAt5And5ExactlyWhileTheTaskExists)
{
    // The second round kills the screen before its bank has been loaded, so the lock and the bank
    // must be given back on that path as well.
    for (bool early : {false, true}) {
        SCOPED_TRACE(early);
        // Both values are cleared so that the checks after the creation cannot be met by what the
        // previous round left.
        rate_.changeRequest = 0;
        rate_.pending = {};
        inMode(MODE_TUTORIAL);
        MlTask* t = new_Tutorial(root_);
        EXPECT_EQ(rate_.changeRequest, 1);
        EXPECT_EQ(rate_.pending.minTicks, 5);
        EXPECT_EQ(rate_.pending.maxTicks, 5);
        if (!early) {
            g_pJobMgr->Flush();
            frames(5);
            EXPECT_EQ(rate_.pending.maxTicks, 5);
        }
        // Clearing the request shows that the one seen after the kill is new. It raises the upper
        // limit from 5 to 20 and leaves the lower at 5.
        rate_.changeRequest = 0;
        t->Kill();
        frame();
        EXPECT_EQ(rate_.changeRequest, 1);
        EXPECT_EQ(rate_.pending.minTicks, 5);
        EXPECT_EQ(rate_.pending.maxTicks, 20);
        // The release also goes through the queue, so the bank's state is read only after a flush.
        g_pJobMgr->Flush();
        EXPECT_EQ(loadState(TUTORIAL_BANK), 0u) << "bank 309 freed";
    }
}

// ---------------------------------------------------------------------------
// Demonstration

class DemoTest : public AttractPlayTest {
protected:
    // One placeholder scene is enough for each sound bank, since the tests look at the loading
    // state and at recorded starts, not at sound data.
    void SetUp() override
    {
        AttractPlayTest::SetUp();
        if (HasFatalFailure())
            return;
        bankbuild::BankBuilder se;
        se.scene(0, bankbuild::placeholderScene());
        for (int bank : demoSEBank)
            write(bank, se);
    }
    // The list must be written before makeDemo: the screen has its record count as soon as it is
    // created, without a flush.
    void writeList(int demo, const std::vector<uint8_t>& bytes)
    {
        dir_.write(demoSEBinName[demo], bytes.data(), bytes.size());
    }
    CDemo* makeDemo()
    {
        inMode(MODE_DEMO);
        return static_cast<CDemo*>(new_Demo(root_));
    }
};

TEST_F(DemoTest, VisitsTakeTurnsAndChooseTheMovieAndSoundBankByLayout)
{
    // The movie manager hangs in the idle system, so the frames of this test do not step it and
    // the test removes it itself at the end.
    CSfdMgr* sfd = new_SfdMgr(new MlTask(&idle_));
    ASSERT_EQ(pSfdMgr, sfd);
    SfdMgr_SetMovieFactory(recordMovie);
    // One visit: the layout set before it, the movie and bank it must choose, and the turn counter
    // it must leave behind.
    struct Visit {
        int aspect;
        const char* movie;
        int bank;
        int next;
    };
    // The counter goes 1, 2, 0, 1, 2. The fourth visit is the first turn again, now with layout 5,
    // and gets the same movie and bank as layout 1 did.
    const Visit visits[] = {{1, "demo1_4_3.sfd", 184, 1},           {2, "adv_playdemo_p22.sfd", 190, 2},
                            {4, "adv_playdemo_g07.sfd", 173, 0},    {5, "demo1_4_3.sfd", 184, 1},
                            {2, "adv_playdemo_p22.sfd", 190, 2}};
    for (const Visit& v : visits) {
        SCOPED_TRACE(v.movie);
        // The layout has to be set before the screen is made, because the movie is already chosen
        // when makeDemo returns.
        config(0, 0, v.aspect);
        g_movies.clear();
        CDemo* demo = makeDemo();
        EXPECT_EQ(pDemoMgr, demo);
        EXPECT_EQ(g_movies, std::vector<std::string>{v.movie});
        EXPECT_EQ(demo->seBank, v.bank);
        EXPECT_EQ(s_demoCnt, v.next);
        g_pJobMgr->Flush();
        EXPECT_EQ(loadState(v.bank), 2u) << "the sound bank was requested";
        demo->Kill();
        // The kill takes effect in this frame's clean-up. The bank's release then waits in the
        // queue for the flush below.
        frame();
        EXPECT_EQ(pDemoMgr, nullptr);
        g_pJobMgr->Flush();
        EXPECT_EQ(loadState(v.bank), 0u) << "and freed";
    }
    idle_.KillAllTask();
    idle_.ExecCleanUp();
}

TEST_F(DemoTest, WithoutAMovieManagerTheRankingIsAskedForAfter1200FramesOfTheLoadedBank)
{
    CDemo* demo = makeDemo();
    // No flush has happened, so these five frames are pure waiting and must not shorten the 1200.
    frames(5);
    EXPECT_EQ(demo->demoCounter, 0u) << "the sound bank is not loaded yet";
    g_pJobMgr->Flush();
    EXPECT_EQ(framesToRequest(1300), 1202);
    EXPECT_EQ(ctrl_->m_NextMode, MODE_RANKING);
}

TEST_F(DemoTest, RecordsPlayOncePerMovieFrameAndSkippedFramesStaySilent)
{
    soundlist::Record r0 = soundlist::record({{0x20001, 1.0f, -1}});
    soundlist::Record r1 = soundlist::record({{0x20002, 0.5f, 3}, {0x20003, 0.25f, -1}});
    soundlist::Record empty = soundlist::record({});
    empty.ids[0] = 0x29999;  // a count of 0 plays nothing, whatever the record holds
    // The place in the list is the movie frame. With 13 records the last one is for frame 12, so
    // frame 13 asks for a record beyond the end.
    std::vector<soundlist::Record> records(13, empty);
    records[0] = r0;
    records[10] = r0;
    // Frames 11 and 12 hold the same two sounds. Jumping from 10 to 12 must give them once, where
    // making up for the skipped frame would give four starts.
    records[11] = r1;
    records[12] = r1;
    writeList(0, soundlist::file(records));
    CDemo* demo = makeDemo();
    ASSERT_EQ(demo->seRecordCount, 13);
    struct Step {
        int frame;
        std::vector<Sound> want;
    };
    // The steps share one screen, which remembers the last frame it played, so their order
    // matters: the second 0 and the second 12 are silent because the movie has not moved on. Frame
    // -1 stands before the first record.
    const Step steps[] = {
        {-1, {}},
        {0, {{-1, 0x20001, 1.0f}}},
        {0, {}},
        {5, {}},
        {10, {{-1, 0x20001, 1.0f}}},
        {12, {{3, 0x20002, 0.5f}, {-1, 0x20003, 0.25f}}},
        {12, {}},
        {13, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.frame);
        g_ses.clear();
        demo->ExecRecSE(s.frame);
        EXPECT_EQ(g_ses, s.want);
    }
}

TEST_F(DemoTest, ABrokenSoundListLeavesTheDemonstrationWithoutRecords)
{
    // The smallest valid list, one record with one sound. The cases below each damage a copy of it
    // in a single place.
    const std::vector<uint8_t> good = soundlist::file({soundlist::record({{0x20001, 1.0f, -1}})});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool present;
    };
    // One byte less leaves the last record incomplete.
    std::vector<uint8_t> cut = good;
    cut.resize(good.size() - 1);
    // Two records are announced where the bytes hold one. The count occupies bytes 8 to 11, lowest
    // byte first.
    std::vector<uint8_t> countPast = good;
    countPast[8] = 2;
    std::vector<uint8_t> offsetPast = good;
    offsetPast[4] = 13;
    // This makes the count 0x7FFFFFFF. Multiplied by the size of a record it no longer fits 32
    // bits, so a check that wrapped around could take the list for a short one.
    std::vector<uint8_t> hugeCount = good;
    std::memset(hugeCount.data() + 8, 0xFF, 3);
    hugeCount[11] = 0x7F;
    // All bits set is -1 as a signed count, which would pass a test that only looks for too large
    // a number.
    std::vector<uint8_t> negativeCount = good;
    std::memset(negativeCount.data() + 8, 0xFF, 4);
    // The offset now points at itself, inside the first eight bytes, where no record can lie.
    std::vector<uint8_t> insideHeader = good;
    insideHeader[4] = 4;
    const Case cases[] = {
        {"good", good, true},          {"cut short", cut, true},          {"count past the end", countPast, true},
        {"offset past", offsetPast, true}, {"huge count", hugeCount, true}, {"negative count", negativeCount, true},
        {"offset in header", insideHeader, true}, {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 8), true},
        {"missing", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file of the previous case is removed first; otherwise the missing case would find
        // the one before it.
        std::remove((dir_.path() + "/" + demoSEBinName[0]).c_str());
        if (c.present)
            writeList(0, c.bytes);
        // Each demonstration moves the turn on, and only the list of turn 0 is written.
        s_demoCnt = 0;
        CDemo* demo = makeDemo();
        const bool valid = std::string(c.what) == "good";
        EXPECT_EQ(demo->seRecordCount, valid ? 1 : 0);
        EXPECT_EQ(demo->seFileData != nullptr, valid);
        // Asking for frame 0 also shows that a refused list can be played from: it gives silence
        // and does not touch the absent data.
        g_ses.clear();
        demo->ExecRecSE(0);
        EXPECT_EQ(g_ses.size(), valid ? 1u : 0u);
        // The check reads nothing past the file's end: the bytes end at a
        // guard page.
        testenv::GuardedBytes guarded(c.bytes);
        ASSERT_TRUE(guarded.ok());
        // The start value of 99 shows that the check writes the offset in both outcomes, 12 for
        // the good list and 0 for a refused one.
        unsigned offset = 99;
        EXPECT_EQ(DemoSe_CheckList(c.bytes.empty() ? nullptr : guarded.data(), unsigned(c.bytes.size()), &offset),
                  valid ? 1 : 0);
        EXPECT_EQ(offset, valid ? 12u : 0u);
        // The screen must be gone before the next round creates another, as the current one is
        // kept in a global pointer.
        demo->Kill();
        frame();
    }
}

TEST_F(DemoTest, TheGunManagersPlaybackReadsTheScreensCounter)
{
    // This test swaps global link tables, hooks and playback records, and each is put back at the
    // end.
    const GunMgrGameLinks* saved = GunMgrGame;
    GunMgrGame = &GunMgrGameReal;
    g_ModeCtrlHooks = ModeCtrlHooksReal;
    ASSERT_EQ(GunMgrGame->demoScreenCounter, &Demo_ScreenCounter);
    ModeCtrl_InstallHost();
    // The two records hold different positions, so the result tells which one was read. The global
    // records point into this local array and therefore have to be emptied before the test
    // returns.
    const uint8_t aim[2][2] = {{11, 22}, {77, 88}};
    demorecbuf[0] = {aim[0], nullptr, nullptr, nullptr, nullptr, nullptr, 1};
    demorecbuf[1] = {aim[1], nullptr, nullptr, nullptr, nullptr, nullptr, 1};
    CGunMgr* gun = new_GunMgr(new MlTask(&idle_));
    ASSERT_NE(gun, nullptr);
    gun->demoMode = 1;
    inMode(MODE_DEMO);
    CGunMgr::INPUT_SET set{};
    // With no screen the input set keeps its zeros, although playback is switched on and a record
    // is present.
    gun->DemoDataExec(&set, 0);
    EXPECT_EQ(set.x, 0) << "no demonstration screen: no playback";
    CDemo* demo = makeDemo();
    // The first demonstration moved the turn counter from 0 to 1, and that is the number the gun
    // manager uses: it reads record 1, which gives 77 and 88.
    EXPECT_EQ(GunMgrGame->demoScreenCounter(), 1);
    // Playback is put back to its first sample, as the earlier call may have moved it.
    gun->demoFrame = 0;
    gun->DemoDataExec(&set, 0);
    EXPECT_EQ(set.x, 77);
    EXPECT_EQ(set.y, 88);
    demo->Kill();
    frame();
    EXPECT_EQ(GunMgrGame->demoScreenCounter(), -1);
    // The pointers to the local positions are dropped before those go out of scope.
    demorecbuf[0] = {};
    demorecbuf[1] = {};
    idle_.KillAllTask();
    idle_.ExecCleanUp();
    JvsGameHost_Set(nullptr);
    g_ModeCtrlHooks = ModeCtrlHooksReal;
    GunMgrGame = saved;
}

// ---------------------------------------------------------------------------
// Ranking

class RankingTest : public AttractPlayTest {
protected:
    // Both ranking banks are written but not loaded. The 3D bank holds only the camera motion, so
    // these tests also run the screen without background models.
    void SetUp() override
    {
        AttractPlayTest::SetUp();
        if (HasFatalFailure())
            return;
        bankbuild::BankBuilder cse;
        cse.scene(RANKING_ENTRY_HEADING, uitest::spriteScene(3, {200, 200, 200, 200, 200, 200}));
        cse.scene(RANKING_ENTRY_PAIR_ROW, uitest::digitScene(26, 0, 1, 31));
        cse.scene(RANKING_ENTRY_SOLO_ROW, uitest::digitScene(18, 0, 1, 31));
        cse.crops(RANKING_ENTRY_CROPS, {uitest::pictureCrops()});
        cse.scene(RANKING_ENTRY_TEXTURE, bankbuild::placeholderScene());
        write(RANKING_BANK_CSE, cse);
        bankbuild::BankBuilder scene3d;
        scene3d.raw(RANKING_ENTRY_CAMERA, camtest::motionImage({100, 0, 10, 5, 50, 0, 0, 0}));
        write(RANKING_BANK_3D, scene3d);
        config();
    }
    // Runs Pre alone after the queue, so the screen is ready but has made no Main call. The first
    // frame() after this is call c = 1, which the call numbers in the tests below rely on.
    CRanking* ready()
    {
        inMode(MODE_RANKING);
        auto* r = static_cast<CRanking*>(new_Ranking(root_, 0));
        g_pJobMgr->Flush();
        system_.ExecPre();
        return r;
    }
    // Picture of cell `cell` of a composed row: its bank's frame + 1.
    static int shown(CCsPlayer* row, int cell) { return uitest::queuedPicture(row, cell); }
};

TEST_F(RankingTest, LetterRule)
{
    // Letters 0 to 25 are their own frame. The empty place -1 takes frame 26, and character 26
    // moves up to 27 to make room for it.
    for (auto [c, frame] : {std::pair{-1, 26}, {26, 27}, {0, 0}, {25, 25}})
        EXPECT_EQ(Ranking_LetterFrame(c), frame) << c;
}

TEST_F(RankingTest, PairRowsShowTheCompatibilityNamesAndSixScoreDigits)
{
    // The record is filled before the screen is made, so the rows are composed from these values.
    ConfigRankingData* data = config()->rankings;
    struct Case {
        int32_t rate;
        std::vector<std::pair<int, int>> cells;  // cell (bank), frame
    };
    // Cells 5, 6 and 7 show units, tens and hundreds as digit + 1, with 11 where a leading digit
    // is absent. 55 gives 6, 6, 11 and 100 gives 1, 1, 2; for 0 the units cell shows 0. Cell 2
    // follows the tens, 5 for 55 and 10 for 100, but 7 still gives 1 and 0 gives 0.
    const Case cases[] = {
        {100, {{1, 0}, {2, 10}, {7, 2}, {6, 1}, {5, 1}, {4, 1}}},
        {55, {{1, 1}, {2, 5}, {5, 6}, {6, 6}, {7, 11}, {4, 1}}},
        {0, {{1, 1}, {2, 0}, {4, 0}, {5, 0}, {6, 11}, {7, 11}}},
        {7, {{1, 1}, {2, 1}, {5, 8}, {6, 11}, {7, 11}}},
        {80, {{2, 8}, {5, 1}, {6, 9}, {7, 11}}},
    };
    for (int i = 0; i < 5; i++) {
        tagRANKDATA_BOTH& r = data->pair[i];
        r = {};
        r.syncRate = cases[i].rate;
        r.score1 = 1234567;
        r.score2 = 42;
        // The three letters cover the three kinds of character. Cells 8 to 10 show them from last
        // to first, so the 3 comes in cell 8 and the empty place in cell 10.
        r.name1[0] = -1;
        r.name1[1] = 26;
        r.name1[2] = 3;
        r.name2[0] = 0;
        r.name2[1] = 1;
        r.name2[2] = 2;
    }
    CRanking* rank = ready();
    ASSERT_TRUE(rank->IsReady());
    frame();
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(cases[i].rate);
        CCsPlayer* row = &rank->pairRow[i];
        for (auto [cell, frame] : cases[i].cells)
            EXPECT_EQ(shown(row, cell), frame + 1) << "bank " << cell;
        EXPECT_EQ(shown(row, 3), i + 1) << "the place";
        EXPECT_EQ(shown(row, 8), 3 + 1);
        EXPECT_EQ(shown(row, 9), 27 + 1) << "character 26";
        EXPECT_EQ(shown(row, 10), 26 + 1) << "an empty place";
        EXPECT_EQ(shown(row, 11), 2 + 1);
        EXPECT_EQ(shown(row, 13), 0 + 1);
        const int digits1[6] = {7, 6, 5, 4, 3, 2};  // 1234567 shows 234567
        // Digits run from the units upwards, so 42 is 2, 4 and then zeros: unused places show a 0
        // and are not left blank.
        const int digits2[6] = {2, 4, 0, 0, 0, 0};
        for (int k = 0; k < 6; k++) {
            EXPECT_EQ(shown(row, 14 + k), digits1[k] + 1) << k;
            EXPECT_EQ(shown(row, 20 + k), digits2[k] + 1) << k;
        }
        EXPECT_EQ(row->GetAnimBankNo(), 0) << "bank 0 stays selected";
    }
    // These fields keep the plain digits, without the 1 added for the picture: index 2 is the
    // hundreds of 100 and index 0 the units of 55.
    EXPECT_EQ(rank->pairDisplay[0].pairRateDigit[2], 1);
    EXPECT_EQ(rank->pairDisplay[1].pairRateDigit[0], 5);
}

TEST_F(RankingTest, SoloRowsUseTheBanksOfTheirPlayerSide)
{
    ConfigRankingData* data = config()->rankings;
    for (int i = 0; i < 2; i++) {
        data->solo[i] = {};
        data->solo[i].score = 1234567;
        data->solo[i].name[0] = 5;
        data->solo[i].name[1] = -1;
        data->solo[i].name[2] = 26;
        // Row 0 belongs to side 0 and row 1 to side 1, with the same name and score, so any
        // difference between the rows comes from the side.
        data->solo[i].player = i;
    }
    CRanking* rank = ready();
    frame();
    for (int side = 0; side < 2; side++) {
        SCOPED_TRACE(side);
        CCsPlayer* row = &rank->soloRow[side];
        EXPECT_EQ(shown(row, 2), side + 1) << "the place";
        EXPECT_EQ(shown(row, 3), 27 + 1);
        EXPECT_EQ(shown(row, 4), 26 + 1);
        EXPECT_EQ(shown(row, 5), 5 + 1);
        // Side 0 writes its score to cells 6 to 11 and side 1 to cells 12 to 17. The other six
        // must stay untouched, which shown() reports as -1.
        const int used = side == 0 ? 6 : 12, unused = side == 0 ? 12 : 6;
        const int digits[6] = {7, 6, 5, 4, 3, 2};
        for (int k = 0; k < 6; k++) {
            EXPECT_EQ(shown(row, used + k), digits[k] + 1) << k;
            EXPECT_EQ(shown(row, unused + k), -1) << "never evaluated: " << k;
        }
        EXPECT_EQ(row->GetAnimBankNo(), side) << "ends on bank 0 or 1";
    }
}

TEST_F(RankingTest, RowsSlideInAndOut83UnitsPerCallInTheirWindowsAndSnap)
{
    CRanking* rank = ready();
    ASSERT_TRUE(rank->IsReady());
    EXPECT_EQ(g_streams, (std::vector<Stream>{{0, RANKING_MUSIC}}));
    std::vector<float> row9;
    // Each row has a window of 15 calls. Row 9 moves in calls 68 to 82, and row 8 follows from
    // call 83, so after call 90 it has made 8 steps and stands at 1256.
    for (int c = 1; c <= 220; c++) {
        frame();
        row9.push_back(rank->pairRowPos[9].x);
        if (c == 1) {
            EXPECT_EQ(g_streams.back(), (Stream{1, RANKING_PAIR_VOICE}));
        }
        if (c == 90) {
            EXPECT_EQ(rank->pairRowPos[8].x, 1920.0f - 83 * 8) << "row 8's window began after c = 82";
        }
    }
    // row9[c - 1] is the place after call c.
    EXPECT_EQ(row9[66], 1920.0f);
    // Index 67 is call 68, the first step of the slide in. The call before it leaves the row at
    // its start, 1920.
    EXPECT_EQ(row9[67], 1920.0f - 83);
    EXPECT_EQ(row9[81], 675.0f) << "15 steps: 1920 to 675";
    EXPECT_EQ(row9[82], 675.0f) << "above 660: left where it is";
    EXPECT_EQ(row9[201], 675.0f);
    EXPECT_EQ(row9[202], 675.0f - 83) << "the slide out begins after c = 202";
    // Fifteen steps of 83 from 675 end at -570, after call 217. That is already past the limit of
    // -560, so the next call snaps the row.
    EXPECT_EQ(row9[216], -570.0f);
    EXPECT_EQ(row9[217], -585.0f) << "-560 or less is snapped to -585";
    frames(110);  // c = 330: state 1, row 4 in, row 0 not yet moving
    EXPECT_EQ(rank->rankState, 1);
    EXPECT_EQ(rank->pairRowPos[4].x, 675.0f);
    EXPECT_EQ(rank->pairRowPos[0].x, 1920.0f);
    EXPECT_EQ(rank->pairRowPos[6].x, -585.0f) << "places 10 to 6 stay out";
    EXPECT_EQ(rank->pairRowPos[5].x, -570.0f) << "the block ends with row 5's window: no snap";
    // A slide in ends at 675 and does not reach the limit by itself, so the row is placed at 600
    // to see the snap.
    rank->pairRowPos[4].x = 600.0f;
    frame();
    EXPECT_EQ(rank->pairRowPos[4].x, 668.0f) << "660 or less is snapped to 668 while the block runs";
    // 330 calls, the one above and these 159 make 490.
    frames(159);  // c = 490
    EXPECT_EQ(rank->pairRowPos[4].x, -585.0f);
    EXPECT_EQ(rank->pairRowPos[0].x, -570.0f) << "the block ends with row 0's window: no snap";
    EXPECT_EQ(rank->soloRowPos[9].x, 1920.0f) << "the one-player rows wait for state 2";
}

TEST_F(RankingTest, From1023CallsToTheLogoAtAnyFrameScaleWithHeadingsAndStreams)
{
    // The screen counts calls and not scaled time, so both scales must give the same call numbers
    // throughout.
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        rate_.frameScale = scale;
        g_streams.clear();
        g_stops.clear();
        CRanking* rank = ready();
        ASSERT_TRUE(rank->IsReady());
        int calls = 0;
        int closingPair = 0, closingSolo = 0, soloVoiceAt = -1;
        // The limit ends the loop if no change is requested, and the count below then fails.
        while (!ctrl_->m_ChangeRequest && calls < 1100) {
            frame();
            calls++;
            // The variable is overwritten whenever the closing bank stands at frame 0, so it holds
            // the last such call. A bank taken again later would show a larger number.
            if (rank->pairHeading.GetAnimBankNo() == 2 && rank->pairHeading.GetFrame() == 0.0f)
                closingPair = calls;
            if (rank->soloHeading.GetAnimBankNo() == 5 && rank->soloHeading.GetFrame() == 0.0f)
                closingSolo = calls;
            // The music was started by ready(), so the recording has a last element even before
            // the first call.
            if (soloVoiceAt < 0 && g_streams.back().id == RANKING_SOLO_VOICE)
                soloVoiceAt = calls;
        }
        EXPECT_EQ(calls, 1023);
        EXPECT_EQ(ctrl_->m_NextMode, MODE_LOGO);
        EXPECT_EQ(closingPair, 489) << "taken once, at c = 489";
        // The one-player part starts at call 504 and takes its closing heading in its 489th call,
        // the same distance as in the pair part.
        EXPECT_EQ(closingSolo, 504 + 488);
        EXPECT_EQ(soloVoiceAt, 504) << "when state 2 begins";
        EXPECT_EQ(rank->rankState, 3);
        EXPECT_EQ(g_streams, (std::vector<Stream>{{0, RANKING_MUSIC}, {1, RANKING_PAIR_VOICE},
                                                          {1, RANKING_SOLO_VOICE}}));
        rank->Kill();
        frame();
        // The voice channel is stopped first, then the music.
        EXPECT_EQ(g_stops, (std::vector<int>{1, 0}));
        EXPECT_EQ(g_pJobMgr->GetTaken(), 0u) << "the queue was run to its end";
        EXPECT_EQ(loadState(RANKING_BANK_3D), 0u);
        EXPECT_EQ(loadState(RANKING_BANK_CSE), 0u);
    }
}

TEST_F(RankingTest, HeadingsLoopAfterTheirOpeningBankAndTheCameraMotionLoops)
{
    CRanking* rank = ready();
    ASSERT_NE(rank->rankCamera->motion, nullptr);
    EXPECT_EQ(rank->rankCamera->mode, 4);
    // The heading banks of the test scene are 200 frames long, so the change after 67 calls comes
    // from the screen and not from the scene running out.
    frames(67);
    EXPECT_EQ(rank->pairHeading.GetAnimBankNo(), 1);
    EXPECT_EQ(rank->pairHeading.GetFrame(), 0.0f);
    frames(67);
    EXPECT_EQ(rank->pairHeading.GetAnimBankNo(), 1);
    EXPECT_EQ(rank->pairHeading.GetFrame(), 0.0f) << "bank 1 repeats 0 to 67";
    // A motion that ended is restarted on the next call.
    rank->rankCamera->mode = 0;
    // The end of the motion is set by hand. Frame 90 is well away from the start, so a return to 0
    // can only be the restart.
    rank->rankCamera->finished = 1;
    rank->rankCamera->motion->SetFrame(90.0f);
    frame();
    EXPECT_EQ(rank->rankCamera->mode, 4);
    EXPECT_EQ(rank->rankCamera->finished, 0);
    EXPECT_EQ(rank->rankCamera->motion->GetFrame(), 0.0f);
    // Paused: nothing moves.
    const float c = rank->rankCounter;
    g_CPauseMgr.paused = 1;
    frames(3);
    EXPECT_EQ(rank->rankCounter, c);
    g_CPauseMgr.paused = 0;
    // The count goes on by exactly one: the paused frames are not made up for.
    frame();
    EXPECT_EQ(rank->rankCounter, c + 1);
}

TEST_F(RankingTest, TheFactoriesOfModes5To7CreateTheScreens)
{
    // The factories are called directly, without the controller running, and each leaves its
    // screen in m_pModeTask.
    g_ModeCtrlHooks = ModeCtrlHooksReal;
    NewTUTORIAL();
    EXPECT_NE(dynamic_cast<CTutorial*>(ctrl_->m_pModeTask), nullptr);
    // Each screen is killed before the next factory replaces the pointer, since nothing else here
    // would end it. The killed tasks are removed together at the end.
    ctrl_->m_pModeTask->Kill();
    NewDEMO();
    EXPECT_NE(dynamic_cast<CDemo*>(ctrl_->m_pModeTask), nullptr);
    ctrl_->m_pModeTask->Kill();
    NewRANKING();
    EXPECT_NE(dynamic_cast<CRanking*>(ctrl_->m_pModeTask), nullptr);
    ctrl_->m_pModeTask->Kill();
    idle_.ExecCleanUp();
    g_ModeCtrlHooks = ModeCtrlHooksReal;
}

}  // namespace
