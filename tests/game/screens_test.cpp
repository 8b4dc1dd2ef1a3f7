// The attract screens over banks written with the bank builder, without a
// display: the logo, rating advisory and warning screens of bank 111, the
// advertise screen's script variable, board-ID lines and finish, and the
// title's waits, sounds, compaction and hand-over. The mode controller sits
// in a task system that never runs; its requested mode is read from it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/app/app_clock.h"
#include "game/app/config_mgr.h"
#include "game/app/data_bank_table.h"
#include "game/app/evt_cmd2.h"
#include "game/app/evt_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/jvs_flags.h"
#include "game/app/mode_ctrl.h"
#include "game/app/sfd_mgr.h"
#include "game/hud/game_ui.h"
#include "game/io/credit_mgr.h"
#include "game/io/gun_mgr.h"
#include "game/io/jvs_mgr.h"
#include "game/screens/advertise.h"
#include "game/screens/demo.h"
#include "game/screens/ranking.h"
#include "game/screens/sprite_screen.h"
#include "game/screens/title.h"
#include "game/screens/tutorial.h"
#include "system/varn/iz_arcade_server.h"
#include "tests/game/game_ui_fixture.h"
#include "tests/game/mode_screen_fixture.h"
#include "tests/game/screen_banks.h"
#include "varenholt/bootmark/vh_bootmark.h"
#include "varenholt/kswap/kswap.h"

namespace {

// Steps the attract screens one frame at a time and checks what they play, draw and ask of the
// mode controller. The screen links set in SetUp append to the vectors below, so a test reads
// sounds and character draws back as plain data. A typical test sets region and settings, enters a
// mode, calls the screen's factory, flushes the job queue so that the bank requests are carried
// out, and then runs frames until the screen is ready. The vectors, the JVS state and the shared
// arcade context outlive a test, so SetUp and TearDown reset them.
struct Stream {
    int channel;
    int id;
    bool operator==(const Stream&) const = default;
};
std::vector<Stream> g_streams;
std::vector<int> g_ses;
// One character drawn from a board-ID line: the animation bank that selects the glyph, and its
// position on the screen.
struct IdDraw {
    int bank;
    float x, y;
};
std::vector<IdDraw> g_idDraws;

// Length given to both the logo and the rating scene; the frame windows in the tests are derived
// from it.
constexpr int32_t kLogoEnd = 40;

class ScreensTest : public screentest::ModeScreenTest {
protected:
    void SetUp() override
    {
        ModeScreenTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so the failure has
        // to be tested here before the fixture is used.
        if (HasFatalFailure())
            return;
        write(SCREEN_BANK_LOGO, screenbanks::logoBank(kLogoEnd, kLogoEnd));

        g_streams.clear();
        g_ses.clear();
        g_idDraws.clear();
        ScreenLinks& links = ScreenLinksGet();
        // The link lambdas capture nothing, so they can reach only the vectors at namespace scope.
        links.streamStart = [](int ch, int id) { g_streams.push_back({ch, id}); };
        links.sePlay = [](int id, float) { g_ses.push_back(id); };
        links.idDrawWatch = [](int bank, float x, float y) { g_idDraws.push_back({bank, x, y}); };
    }
    void TearDown() override
    {
        ModeScreenTest::TearDown();
        // The rating test points this global at a manager of its own, which must not be visible to
        // the next test.
        pCreditMgr = nullptr;
        // Still null in tests that did not call region(); deleting null does nothing.
        delete pJvsMgr;
        pJvsMgr = nullptr;
        bHaveJvs = 0;
        bEnableJvs = 0;
        // Clears the region byte and board identifier, which would otherwise carry over into the
        // next test.
        std::memset(IzArcadeServerGetSharedContext(), 0, sizeof(ARCADE_CONTEXT));
        vhKswapScript(nullptr, 0);
    }

    // Makes the region byte count: Screen_RegionColumn gives 0 without the JVS layer, so the
    // manager and both flags are set along with the byte. Repeated calls keep an existing manager.
    void region(int r)
    {
        if (pJvsMgr == nullptr)
            JvsMgr_Init();
        bHaveJvs = 1;
        bEnableJvs = 1;
        IzArcadeServerGetSharedContext()->sysStatic.region = uint8_t(r);
    }
    // The screen's bank-111 request carried out.
    void loadLogo() { g_pJobMgr->Flush(); }
};

TEST_F(ScreensTest, LogoWaitsForItsBankStartsItsStreamAndAsksForTheAdvertiseModeAtItsEnd)
{
    inMode(MODE_LOGO);
    auto* logo = static_cast<CLogoScreen*>(new_LogoScreen(root_));
    // The factory has written the marker before a single frame has run.
    EXPECT_EQ(vhBootMarkerExists(BOOT_MARKER_MWLOGO), 1);
    // These frames do not carry out queued jobs, so the bank request stays pending until loadLogo
    // flushes the queue.
    frames(3);
    EXPECT_FALSE(logo->IsReady()) << "bank 111 is only queued";
    EXPECT_TRUE(g_streams.empty());
    loadLogo();
    frame();
    ASSERT_TRUE(logo->IsReady());
    EXPECT_EQ(g_streams, (std::vector<Stream>{{1, LOGO_STREAM}}));
    EXPECT_EQ(logo->mainSprite.scene, logo->mainScene);
    const int n = framesToRequest(kLogoEnd + 5);
    // With a 40-frame scene the request must come 38 to 41 frames after the ready frame.
    EXPECT_GE(n, kLogoEnd - 2);
    EXPECT_LE(n, kLogoEnd + 1);
    EXPECT_EQ(ctrl_->m_NextMode, MODE_ADVERTISE);
    EXPECT_EQ(g_streams.size(), 1u) << "the stream starts once";
}

TEST_F(ScreensTest, AMainSpriteWithoutASceneEndsTheScreenOnItsFirstReadyFrame)
{
    inMode(MODE_LOGO);
    bankbuild::BankBuilder empty;  // entry 6 is a placeholder: no animation
    empty.crops(16, {uitest::pictureCrops()});
    empty.crops(19, {uitest::pictureCrops()});
    empty.scene(26, bankbuild::placeholderScene());
    // Replaces the bank that SetUp wrote, before the factory runs, so the flush loads this one.
    write(SCREEN_BANK_LOGO, empty);
    auto* logo = static_cast<CLogoScreen*>(new_LogoScreen(root_));
    loadLogo();
    frame();
    ASSERT_TRUE(logo->IsReady());
    // Takes the scene away from a screen that is already ready. With nothing to play, the next
    // frame must ask for the change instead of waiting for a scene end.
    Screen_FreeSprite(&logo->mainSprite, &logo->mainCrops, &logo->mainScene);
    frame();
    EXPECT_EQ(ctrl_->m_ChangeRequest, 1);
    EXPECT_EQ(ctrl_->m_NextMode, MODE_ADVERTISE);
}

TEST_F(ScreensTest, BoardIdLinesShowTheIdentifiersWithGapsForCharactersOutsideTheSet)
{
    region(0);
    // Seven bytes are the six characters and the terminating zero. The identifier has to be in
    // place before the factory runs, because the lines are already built when it returns.
    std::memcpy(IzArcadeServerGetSharedContext()->sysStatic.boardId, "AB c-9", 7);
    config(0, 0, 1);
    inMode(MODE_LOGO);
    auto* logo = static_cast<CLogoScreen*>(new_LogoScreen(root_));
    EXPECT_STREQ(logo->idLines[0], "MAIN BD ID AB c-9");
    EXPECT_EQ(std::string(logo->idLines[1]).rfind("BASE BD ID ", 0), 0u);
    // A short known text in place of the serial makes the number of draws in the second line
    // predictable.
    std::strcpy(logo->idLines[1], "BASE BD ID 7");
    loadLogo();
    frame();
    ASSERT_TRUE(logo->IsReady());
    // "MAIN BD ID AB c-9": 17 places of 13, blanks and 'c' skipped.
    struct Want {
        int bank;
        float x, y;
    };
    // Place i lies at x = 157 + 13 * i, and skipped characters still take their place: the B of BD
    // is at place 5, so 157 + 65 = 222. Glyphs count 0-9, then A-Z from 10, then '-' as 36, on top
    // of a base of 37; M is 10 + 12 = 22.
    const std::vector<Want> line0 = {{37 + 22, 157, 360}, {37 + 10, 170, 360}, {37 + 18, 183, 360},
                                     {37 + 23, 196, 360}, {37 + 11, 222, 360}, {37 + 13, 235, 360},
                                     {37 + 18, 261, 360}, {37 + 13, 274, 360}, {37 + 10, 300, 360},
                                     {37 + 11, 313, 360}, {37 + 36, 352, 360}, {37 + 9, 365, 360}};
    // Stops the test before the loop could index past the recorded draws.
    ASSERT_GE(g_idDraws.size(), line0.size());
    for (size_t i = 0; i < line0.size(); i++) {
        EXPECT_EQ(g_idDraws[i].bank, line0[i].bank) << i;
        EXPECT_FLOAT_EQ(g_idDraws[i].x, line0[i].x) << i;
        EXPECT_FLOAT_EQ(g_idDraws[i].y, line0[i].y) << i;
    }
    // "BASE BD ID 7": 9 drawn characters, the last at place 11.
    ASSERT_EQ(g_idDraws.size(), line0.size() + 9) << "both lines stop at their terminating zero";
    EXPECT_EQ(g_idDraws.back().bank, 37 + 7);
    // The 7 follows ten places of "BASE BD ID" and a blank, so it stands at 157 + 143 = 300, in a
    // row 30 below the first line.
    EXPECT_FLOAT_EQ(g_idDraws.back().x, 157 + 11 * 13);
    EXPECT_FLOAT_EQ(g_idDraws.back().y, 390);
}

TEST_F(ScreensTest, BoardIdLinesUseTheLargeLayoutForAspectClasses2And4)
{
    // The third argument is the aspect class. In class 4 the glyph banks start at 0 instead of 37,
    // places are 20 apart from x = 408, and the rows are at 524 and 564.
    config(0, 0, 4);
    inMode(MODE_LOGO);
    auto* logo = static_cast<CLogoScreen*>(new_LogoScreen(root_));
    std::strcpy(logo->idLines[0], "0Z");
    std::strcpy(logo->idLines[1], "-");
    loadLogo();
    frame();
    ASSERT_EQ(g_idDraws.size(), 3u);
    EXPECT_EQ(g_idDraws[0].bank, 0);
    EXPECT_FLOAT_EQ(g_idDraws[0].x, 408);
    EXPECT_FLOAT_EQ(g_idDraws[0].y, 524);
    EXPECT_EQ(g_idDraws[1].bank, 35);
    EXPECT_FLOAT_EQ(g_idDraws[1].x, 428);
    EXPECT_EQ(g_idDraws[2].bank, 36);
    EXPECT_FLOAT_EQ(g_idDraws[2].y, 564);
}

TEST_F(ScreensTest, BoardIdLinesShowFor180FramesOr90AtScale2)
{
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        rate_.frameScale = scale;
        inMode(MODE_LOGO);
        MlTask* logo = new_LogoScreen(root_);
        loadLogo();
        frame();
        // The time runs down by the frame scale: 180 / 1 = 180 frames, 180 / 2 = 90.
        const int expected = int(180 / scale);
        // Starts at 1 for the ready frame just run, which already draws the lines.
        int shown = 1;
        for (int i = 0; i < 400; i++) {
            // Emptied before the frame, so an empty vector afterwards means that this frame drew
            // no character.
            g_idDraws.clear();
            frame();
            if (g_idDraws.empty())
                break;
            shown++;
        }
        EXPECT_EQ(shown, expected);
        // The kill takes effect in the next frame, so the old screen is gone before the next scale
        // builds its own.
        logo->Kill();
        frame();
    }
}

TEST_F(ScreensTest, RatingBuildsTheLanguagesEntriesAndHidesTheCreditDisplayWhileItExists)
{
    // Samples of the entry table: a language has its own scene, crops and texture entry in the
    // logo bank.
    EXPECT_EQ(Rating_Entries(0).scene, 9);
    EXPECT_EQ(Rating_Entries(0).crops, 18);
    EXPECT_EQ(Rating_Entries(0).texture, 24);
    EXPECT_EQ(Rating_Entries(1).scene, 2);
    EXPECT_EQ(Rating_Entries(2).crops, 15);
    EXPECT_EQ(Rating_Entries(3).texture, 21);

    CCreditMgr* credit = new CCreditMgr(new MlTask(&idle_));
    pCreditMgr = credit;
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        region(language);  // the USA region speaks language 1
        config(language);
        // Turned on first, so that the 0 read after the ready frame can only come from the screen
        // hiding it.
        credit->displayOn = 1;
        inMode(MODE_RATING_AD);
        auto* rating = static_cast<CRatingScreen*>(new_RatingScreen(root_));
        EXPECT_EQ(vhBootMarkerExists(BOOT_MARKER_MWLOGO), 1);
        loadLogo();
        frame();
        ASSERT_TRUE(rating->IsReady());
        EXPECT_EQ(credit->displayOn, 0);
        EXPECT_TRUE(g_streams.empty()) << "the advisory starts no stream";
        // A zero timer means that the advisory shows no board-ID lines, although it shares the
        // logo's bank.
        EXPECT_EQ(rating->idTimer, 0.0f);
        // The picture of the language's scene (1 logo, 2 language 0, 3 others).
        EXPECT_EQ(uitest::queuedPicture(&rating->mainSprite, 0), language == 0 ? 2 : 3);
        EXPECT_GT(framesToRequest(kLogoEnd + 5), 0);
        EXPECT_EQ(ctrl_->m_NextMode, MODE_TUTORIAL);
        EXPECT_EQ(credit->displayOn, 0);
        rating->Kill();
        frame();
        EXPECT_EQ(credit->displayOn, 1);
    }
    // Deleted before it became ready: the display is shown all the same.
    credit->displayOn = 0;
    MlTask* early = new_RatingScreen(root_);
    early->Kill();
    frame();
    EXPECT_EQ(credit->displayOn, 1);
    // Runs whatever the early screen left in the queue, as its bank was not loaded before it was
    // killed.
    g_pJobMgr->Flush();
}

TEST_F(ScreensTest, WarningChoosesItsBankByAspectClassAndAsksForTheLogoAfter600Frames)
{
    // One row per run: aspect class, frame scale, expected animation bank, and the window for the
    // request. Classes 2 and 4 take bank 0, classes 1 and 5 bank 1; at scale 2 the 600 frames
    // shrink to about 300.
    struct Case {
        int aspect;
        float scale;
        int bank;
        int minFrames, maxFrames;
    };
    for (const Case& c : {Case{2, 1.0f, 0, 600, 603}, Case{4, 1.0f, 0, 600, 603}, Case{1, 1.0f, 1, 600, 603},
                          Case{5, 2.0f, 1, 299, 303}}) {
        SCOPED_TRACE(c.aspect);
        config(0, 0, c.aspect);
        rate_.frameScale = c.scale;
        inMode(MODE_WARNING);
        auto* warn = static_cast<CWarnDisp*>(new_WarnDisp(root_));
        // The test queues the logo bank itself here, where the logo and rating tests leave that to
        // the factory.
        g_pJobMgr->ReqEntryDataBank(SCREEN_BANK_LOGO, 0, 0);
        loadLogo();
        frame();
        ASSERT_TRUE(warn->IsReady());
        EXPECT_EQ(warn->warnSprite.GetAnimBankNo(), c.bank);
        const int n = framesToRequest(700);
        EXPECT_GE(n, c.minFrames);
        EXPECT_LE(n, c.maxFrames);
        EXPECT_EQ(ctrl_->m_NextMode, MODE_LOGO);
        warn->Kill();
        frame();
    }
}

TEST_F(ScreensTest, TheWarningFactoryWritesItsMarker)
{
    g_ModeCtrlHooks = ModeCtrlHooksReal;
    // Cleared first, so that a task found here afterwards was put there by NewWARNING.
    ctrl_->m_pModeTask = nullptr;
    NewWARNING();
    ASSERT_NE(ctrl_->m_pModeTask, nullptr);
    EXPECT_NE(dynamic_cast<CWarnDisp*>(ctrl_->m_pModeTask), nullptr);
    EXPECT_EQ(vhBootMarkerExists(BOOT_MARKER_WARNING), 1);
    g_ModeCtrlHooks = ModeCtrlHooksReal;
}

TEST_F(ScreensTest, RegionColumnIsZeroWithoutJvsAndTheRegionByteWithIt)
{
    EXPECT_EQ(Screen_RegionColumn(), 0);
    IzArcadeServerGetSharedContext()->sysStatic.region = 2;
    EXPECT_EQ(Screen_RegionColumn(), 0) << "without the JVS layer";
    for (int r : {0, 1, 2, 3}) {
        region(r);
        // Columns exist for regions 0 to 2; a byte of 3 falls back to column 0.
        EXPECT_EQ(Screen_RegionColumn(), r == 3 ? 0 : r);
        // region() creates a manager only while the pointer is null, so this gives the next value
        // a fresh one.
        delete pJvsMgr;
        pJvsMgr = nullptr;
    }
}

TEST_F(ScreensTest, TitleSceneEntryAndCallByRegionAndLanguage)
{
    // Regions 0 and 1 give the same scene whatever the languages in these rows. In region 2 both
    // languages count, and the second call key appears only for language 1 with title language 0.
    struct Case {
        int region, language, titleLanguage, scene, call;
    };
    for (const Case& c : {Case{1, 0, 0, 1, 0x10077}, Case{1, 1, 0, 1, 0x10077}, Case{2, 1, 1, 1, 0x10077},
                          Case{2, 1, 0, 2, 0x10078}, Case{2, 2, 0, 0, 0x10077}, Case{2, 0, 1, 2, 0x10077},
                          Case{0, 1, 0, 2, 0x10077}, Case{0, 2, 0, 2, 0x10077}}) {
        SCOPED_TRACE(testing::Message() << c.region << " " << c.language << " " << c.titleLanguage);
        EXPECT_EQ(Title_SceneEntry(c.region, c.language, c.titleLanguage), c.scene);
        EXPECT_EQ(Title_CallKey(c.region, c.language, c.titleLanguage), c.call);
    }
}

// The title over banks 308 and 206 and value slot 0 set by the queue.
class TitleTest : public ScreensTest {
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        if (HasFatalFailure())
            return;
        write(SCREEN_BANK_TITLE, screenbanks::titleBank());
        write(SCREEN_BANK_SE_TITLE, screenbanks::titleSoundBank());
    }
    // What the title factory prepares.
    CTitle* makeTitle()
    {
        // Puts value slot 0 back to 0, so the title cannot become ready until the test sets the
        // slot to 1, even with both banks loaded.
        g_pJobMgr->SetSignal(0, 0);
        g_pJobMgr->ReqEntryDataBank(SCREEN_BANK_SE_TITLE, 0, 0);
        g_pJobMgr->ReqEntryDataBank(SCREEN_BANK_TITLE, 0, 0);
        return static_cast<CTitle*>(new_Title(root_));
    }
};

TEST_F(TitleTest, WaitsForValueSlot0AndBothBanks)
{
    inMode(MODE_TITLE);
    CTitle* title = makeTitle();
    g_pJobMgr->Flush();
    frames(2);
    EXPECT_FALSE(title->IsReady()) << "value slot 0 is still 0";
    g_pJobMgr->SetSignal(0, 1);
    // Taken out before the next frame runs, so that the slot is set and the sound bank is the one
    // thing the title still lacks.
    freeBank(SCREEN_BANK_SE_TITLE, 1);
    frame();
    EXPECT_FALSE(title->IsReady()) << "bank 206 is missing";
    load(SCREEN_BANK_SE_TITLE);
    frame();
    ASSERT_TRUE(title->IsReady());
    EXPECT_EQ(g_ses, std::vector<int>{TITLE_SE_START});
    // Scene entry n of the test bank shows picture 10 + n, so 12 stands for entry 2.
    EXPECT_EQ(uitest::queuedPicture(&title->titleSprite, 0), 12) << "scene entry 2 without JVS";
}

TEST_F(TitleTest, CallsOnceAndHandsOverOnceAlsoWithLargeFrameSteps)
{
    // Steps of 7 do not land on 600 (85 * 7 = 595, 86 * 7 = 602), and a step of 250 jumps from 500
    // to 750. A title that compared its counter for equality would miss its moments.
    for (float scale : {1.0f, 7.0f, 250.0f}) {
        SCOPED_TRACE(scale);
        rate_.frameScale = scale;
        g_streams.clear();
        inMode(MODE_TITLE);
        CTitle* title = makeTitle();
        g_pJobMgr->Flush();
        g_pJobMgr->SetSignal(0, 1);
        frame();
        ASSERT_TRUE(title->IsReady());
        int requests = 0;
        // At scale 1 the hand-over comes after about 600 frames; the rest of the 700 would expose
        // a second request.
        for (int i = 0; i < 700; i++) {
            frame();
            if (ctrl_->m_ChangeRequest) {
                requests++;
                // Reset by hand, because a request left standing would be counted again in the
                // following frame.
                ctrl_->m_ChangeRequest = 0;
            }
        }
        EXPECT_EQ(g_streams, (std::vector<Stream>{{1, TITLE_CALL}}));
        EXPECT_EQ(requests, 1) << "the task goes quiet after the hand-over";
        EXPECT_EQ(ctrl_->m_NextMode, MODE_TUTORIAL);
        // The title was ready before, so the flag here marks a task that has finished its work,
        // not one that failed to build.
        EXPECT_EQ(title->GetFlags() & ML_TASK_FLAGS_CONSTRUCT_FAILED, uint32_t(ML_TASK_FLAGS_CONSTRUCT_FAILED));
        title->Kill();
        frame();
        g_pJobMgr->Flush();
    }
}

TEST_F(TitleTest, CallStartsAfter230FramesInRegion2WithItsLanguage)
{
    region(2);
    config(1, 0);
    inMode(MODE_TITLE);
    CTitle* title = makeTitle();
    g_pJobMgr->Flush();
    g_pJobMgr->SetSignal(0, 1);
    frame();
    ASSERT_TRUE(title->IsReady());
    EXPECT_EQ(uitest::queuedPicture(&title->titleSprite, 0), 12);
    // The ready frame and these 229 make 230 frames without a call; the next one starts it.
    frames(229);  // the ready frame counts as the first
    EXPECT_TRUE(g_streams.empty());
    frame();
    EXPECT_EQ(g_streams, (std::vector<Stream>{{1, TITLE_CALL_EXPORT}}));
}

TEST_F(TitleTest, Region2Language2ShowsSceneEntry0)
{
    region(2);
    // Language 2 with title language 0 selects scene entry 0 in region 2, hence picture 10 below.
    config(2, 0);
    inMode(MODE_TITLE);
    CTitle* title = makeTitle();
    g_pJobMgr->Flush();
    g_pJobMgr->SetSignal(0, 1);
    frame();
    ASSERT_TRUE(title->IsReady());
    EXPECT_EQ(uitest::queuedPicture(&title->titleSprite, 0), 10);
}

// A system clock 100 microseconds further on at every reading, so that the
// compaction's time budget does not depend on how busy the machine is.
IzTimerCount s_steppedNow = 0;
IzTimerCount SteppedClock() { return s_steppedNow += IzTimerSystemMicroToCount(100); }

TEST_F(TitleTest, CompactsMemoryAndStartsTheMovieWithTheMovieManager)
{
    CSfdMgr* sfd = new_SfdMgr(new MlTask(&idle_));
    ASSERT_EQ(pSfdMgr, sfd);
    // Pages handed out by successive calls. 200 and 150 are above 128, so the compaction goes on;
    // 100 ends it, and the 300 is left unused. The sum is 450 pages, or 1800 KB at 4 KB a page.
    const int counts[] = {200, 150, 100, 300};
    vhKswapScript(counts, 4);
    inMode(MODE_TITLE);
    CTitle* title = makeTitle();
    g_pJobMgr->Flush();
    g_pJobMgr->SetSignal(0, 1);
    // Starts from the real clock's count, so that time does not jump back when the stepped source
    // takes over.
    s_steppedNow = AppClockSystemGetCount();
    AppClockSetSource(nullptr, SteppedClock);
    testing::internal::CaptureStderr();
    frame();
    const std::string err = testing::internal::GetCapturedStderr();
    // The real clock returns before the assertions, since a failing ASSERT leaves the test at once
    // and would keep the stepped clock for later tests.
    AppClockSetSource(nullptr, nullptr);
    ASSERT_TRUE(title->IsReady());
    EXPECT_EQ(vhKswapCalls(), 3) << "stops after a call of 128 pages or fewer";
    EXPECT_NE(err.find("AppGarbageCollectionOnce:[450(1800KB)][100]["), std::string::npos) << err;
    EXPECT_NE(err.find("us][3]\n"), std::string::npos) << err;
    EXPECT_EQ(sfd->slot[0].playRequest, 1);
    EXPECT_EQ(sfd->slot[0].pauseRequest, 0);
    title->Kill();
    frame();
    g_pJobMgr->Flush();
    // Deletes the movie manager along with its task system; its global pointer must be null
    // afterwards.
    idle_.KillAllTask();
    idle_.ExecCleanUp();
    EXPECT_EQ(pSfdMgr, nullptr);
}

// The advertise screen without the stage managers of other subsystems: the
// event manager stands alone, so its script variable is what is watched.
class AdvertiseTest : public ScreensTest {};

TEST_F(AdvertiseTest, ClearsTheFinishFlagAndAsksForTheTitleOnceTheScriptEnds)
{
    // Left over as if from an earlier run, so that the factory's clearing of it can be seen.
    Advertise_Finish_flag = 1;
    inMode(MODE_ADVERTISE);
    CAdvertise* adv = static_cast<CAdvertise*>(new_Advertise(root_));
    EXPECT_EQ(Advertise_Finish_flag, 0);
    EXPECT_EQ(g_pAdvertise, adv);
    frames(3);
    EXPECT_EQ(ctrl_->m_ChangeRequest, 0);
    // Stands in for the end of the script, which the three frames above do not reach.
    Advertise_Finish_flag = 1;
    frame();
    EXPECT_EQ(ctrl_->m_ChangeRequest, 1);
    EXPECT_EQ(ctrl_->m_NextMode, MODE_TITLE);
    adv->Kill();
    frame();
    EXPECT_EQ(g_pAdvertise, nullptr);
    Advertise_Finish_flag = 0;
}

TEST_F(AdvertiseTest, ScriptVariable4FollowsTheLanguageEveryFrame)
{
    for (int language : {0, 1, 2}) {
        SCOPED_TRACE(language);
        region(language);  // language 1 in the USA, 2 by the export setting
        config(language);
        inMode(MODE_ADVERTISE);
        MlTask* adv = new_Advertise(root_);
        if (pEvtMgr == nullptr) {
            // The screen is removed before the skip, because GTEST_SKIP returns from the test
            // right here.
            adv->Kill();
            frame();
            GTEST_SKIP() << "no event manager";
        }
        // The script stands still, so the variable is the screen's alone
        // (the script here would run to its end and clear its variables).
        pEvtMgr->SetFlags(pEvtMgr->GetFlags() | ML_TASK_FLAG_PRE_SKIP_OWN | ML_TASK_FLAG_MAIN_SKIP_OWN);
        const int want = language == 0 ? 291 : 292;
        frame();
        EXPECT_EQ(pEvtMgr->main.vars[4], want);
        // A foreign value must be overwritten in the next frame; a screen that set the variable
        // just once would leave the 5.
        pEvtMgr->main.vars[4] = 5;
        frame();
        EXPECT_EQ(pEvtMgr->main.vars[4], want);
        adv->Kill();
        frame();
    }
}

TEST_F(AdvertiseTest, ShowSerialIdNeedsBank111AndRestartsItsTimer)
{
    inMode(MODE_ADVERTISE);
    CAdvertise* adv = static_cast<CAdvertise*>(new_Advertise(root_));
    // One character in the first line and none in the second give one draw per visible frame, so
    // the number of draws equals the number of frames shown.
    std::strcpy(adv->idLines[0], "1");
    std::strcpy(adv->idLines[1], "");
    // Without the bank the call changes nothing: no timer, no scene and so no draws.
    Advertise_ShowSerialID();
    EXPECT_EQ(adv->idTimer, 0.0f) << "bank 111 is not loaded";
    EXPECT_EQ(adv->idScene, nullptr);
    frame();
    EXPECT_TRUE(g_idDraws.empty());

    load(SCREEN_BANK_LOGO);
    Advertise_ShowSerialID();
    EXPECT_EQ(adv->idTimer, 240.0f);
    ASSERT_NE(adv->idScene, nullptr);
    frames(100);
    EXPECT_EQ(g_idDraws.size(), 100u);
    EXPECT_EQ(g_idDraws[0].bank, 38);
    // After 100 frames 140 of the 240 are left. The second call must set the timer back to 240,
    // which the 240 draws over the next 300 frames confirm.
    Advertise_ShowSerialID();
    EXPECT_EQ(adv->idTimer, 240.0f);
    EXPECT_EQ(adv->idSprite.scene, adv->idScene) << "the digit sprite plays the rebuilt scene";
    g_idDraws.clear();
    frames(300);
    EXPECT_EQ(g_idDraws.size(), 240u);
    adv->Kill();
    frame();
}

TEST_F(AdvertiseTest, ShowsTheBlackAndGameStartSpritesAndReleasesWhatItHeldWhenDeleted)
{
    bankbuild::BankBuilder ui;
    uitest::addInterfaceEntries(ui);
    ui.crops(ADVERTISE_START_CROPS, {uitest::pictureCrops()});
    ui.scene(ADVERTISE_START_SCENE, uitest::spriteScene(20, {30}));
    ui.scene(ADVERTISE_START_TEXTURE, bankbuild::placeholderScene());
    // The interface entries and the start sprite share one bank, so it is written once with both
    // and loaded before the managers and the screen are made.
    write(SCREEN_BANK_MINIGAMEUI, ui);
    load(SCREEN_BANK_MINIGAMEUI);
    CSfdMgr* sfd = new_SfdMgr(new MlTask(&idle_));
    // Makes movie row 0 look occupied, so that its release on deletion shows as a change to the
    // empty state.
    sfd->slot[0].state = SFD_STATE_STANDBY;
    CGameUI* gameUI = new_GameUI(new MlTask(&idle_));
    inMode(MODE_ADVERTISE);
    CAdvertise* adv = static_cast<CAdvertise*>(new_Advertise(root_));
    // Holds before the first frame, so the black element comes up while the screen is being made.
    EXPECT_NE(gameUI->blackCrops, nullptr) << "the black element is up";
    frame();
    ASSERT_TRUE(adv->IsReady());
    EXPECT_EQ(uitest::queuedPicture(&adv->gameStartSprite, 0), 20);
    gameUI->advertiseShown = 1;  // an attract reaction is up
    adv->Kill();
    frame();
    EXPECT_EQ(gameUI->advertiseShown, 0);
    EXPECT_EQ(sfd->slot[0].state, SFD_STATE_EMPTY) << "movie row 0 released";
    // The interface and movie managers go after the screen, because its deletion still changes the
    // state of both.
    idle_.KillAllTask();
    idle_.ExecCleanUp();
}

}  // namespace
