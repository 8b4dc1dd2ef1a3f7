// The movie manager over movie files written by the test (mpeg2enc and the
// SFD writer): loading and queueing, standby and start, the end rules, the
// pause, the audio channel and volume from the settings, and the subtitles.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "game/app/frame_rate_mgr.h"
#include "middleware/movie/mwsfdfrm.h"
#include "tests/game/sfd_mgr_fixture.h"

namespace {

using sfdtest::shown;
using sfdtest::Shown;

// Drives the manager's two slots through real movie files while a movie class without textures
// stands in for the display. The usual path is writeMovie, Load, frames until the slot stands by,
// SfdMgr_Play, then frames until the first picture is ready; the tests then look at the slot, the
// player's frame, the log and the recorded subtitles. frame() advances player and manager
// together, whereas step() or Main() alone advances one of them, which is how stalls and late
// subtitles are produced. Settings, game mode and the subtitle list are shared program state that
// the base SetUp resets before a test.
class SfdMgrTest : public sfdtest::SfdMgrTest {
protected:
    void SetUp() override {
        sfdtest::SfdMgrTest::SetUp();
        if (ready()) {
            // Must be set before a Load, which makes the movie object through it. The base
            // TearDown puts the default back.
            SfdMgr_SetMovieFactory(sfdtest::makeTexturelessMovie);
            // Stops here when the encoder is unavailable; otherwise the 12-frame movie is now
            // cached for the tests that write it.
            ASSERT_FALSE(movieOf(12).empty());
        }
    }
    // Counts within the current file, unlike fno; the two are kept apart because a slot can play
    // several queued files in a row.
    int frameInFile(int slot) { return movie(slot)->GetCurrentFrame()->fno_per_file; }
    int totalFrames(int slot) { return mwPlyGetTotalFrmNum(movie(slot)->GetHandle()); }
};

TEST_F(SfdMgrTest, TablesNameNinetyFourFilesWithTheirSubtitlesAndVolumes) {
    EXPECT_STREQ(SfdNameTbl[0], "st1_01.sfd");
    EXPECT_STREQ(SfdNameTbl[72], "adv_all.sfd");
    EXPECT_STREQ(SfdNameTbl[90], "advertise_movie.sfd");
    EXPECT_STREQ(SfdNameTbl[93], "adv_playdemo_g07.sfd");
    int rows = 0, entries = 0;
    for (const SfdSubTitleList& list : SfdSubTitleTbl) {
        // The comparison adds 1 for a movie that has at least one subtitle, so rows counts movies
        // and entries counts lines.
        rows += list.count > 0;
        entries += list.count;
    }
    EXPECT_EQ(rows, 57);
    EXPECT_EQ(entries, 146);
    // Compares addresses: both movies must point to the same array, not merely to equal text.
    EXPECT_EQ(SfdSubTitleTbl[6].entries, SfdSubTitleTbl[4].entries) << "movies 4 and 6 share their subtitle";
    EXPECT_EQ(SfdSubTitleTbl[69].entries, SfdSubTitleTbl[68].entries);
    const SfdSubTitle& last = SfdSubTitleTbl[72].entries[7];
    EXPECT_EQ(last.text, 7);
    EXPECT_EQ(last.start, 3959.0f);
    EXPECT_EQ(last.frames, 140.0f);
    EXPECT_EQ(SfdSubTitleTbl[56].entries[6].text, 18) << "movie 56 skips text 17";
    // The attract sound setting is the index into this table: setting 2 gives -120 and setting 4
    // gives -960.
    const int32_t volumes[5] = {0, -60, -120, -150, -960};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(vol_tbl[i], volumes[i]);
    }
}

TEST_F(SfdMgrTest, ConstructionSetsTheOffsetsAndAMissingShaderIsReported) {
    EXPECT_EQ(mgr_->letterboxOffset, 0.0f);
    EXPECT_EQ(mgr_->bandInset, 30.0f);
    EXPECT_EQ(mgr_->yuvShader.intCount, 2);
    // The texture units of the two chroma planes, handed to the shader as its integer uniforms.
    EXPECT_EQ(mgr_->yuvShader.intValue[0], 4);
    EXPECT_EQ(mgr_->yuvShader.intValue[1], 5);
    EXPECT_EQ(mgr_->yuvShader.floatCount, 0);
    // No "shader+" device here: no program, a message, no crash.
    EXPECT_EQ(YUV_prog, 0u);
    EXPECT_NE(capture_.text().find("movie: shader YUVCompose not found."), std::string::npos);
    for (const SfdSlot& s : mgr_->slot) {
        EXPECT_EQ(s.movie, nullptr);
        EXPECT_EQ(s.state, SFD_STATE_EMPTY);
    }
}

TEST_F(SfdMgrTest, BadSlotsAndMoviesDoNothingAndTheQueueHoldsSixteen) {
    // 94 is one past the last movie and slot 2 one past the last slot, so both upper limits are
    // probed at their edge, and -1 probes the lower ones.
    mgr_->Load(0, 94, 0, SFD_TYPE_FULL);
    mgr_->Load(0, -1, 0, SFD_TYPE_FULL);
    mgr_->Load(2, 0, 0, SFD_TYPE_FULL);
    mgr_->Load(-1, 0, 0, SFD_TYPE_FULL);
    EXPECT_EQ(MlSfdIsExistInstance(), 0) << "no movie object was made";
    EXPECT_EQ(mgr_->slot[0].state, SFD_STATE_EMPTY);
    // LoadNext extends a loaded slot; the first movie has to come through Load.
    EXPECT_EQ(mgr_->LoadNext(0, 1), 0) << "an empty slot queues nothing";
    EXPECT_EQ(mgr_->slot[0].queueCount, 0);
    for (int slot : {-1, 0, 1, 2}) {
        EXPECT_EQ(mgr_->IsPlay(slot), 0) << slot;
    }
    EXPECT_EQ(mgr_->GetFrame(0), -1.0f);

    mgr_->Load(0, 5, 1, SFD_TYPE_FULL);
    ASSERT_NE(movie(0), nullptr);
    EXPECT_EQ(mgr_->IsPlay(0), 1) << "right after Load";
    EXPECT_EQ(mgr_->IsPlay(1), 0);
    EXPECT_EQ(mgr_->IsPlay(2), 0);
    const SfdSlot& s = mgr_->slot[0];
    EXPECT_EQ(s.state, SFD_STATE_LOADED);
    EXPECT_EQ(s.loop, 1u);
    EXPECT_EQ(s.queue[0], 5);
    EXPECT_EQ(s.queueCount, 1);
    // The player works in the slot's fixed buffer, g_SfdWork, and not in memory of its own
    // choosing.
    EXPECT_EQ(movie(0)->GetMemoryList()->buffer, g_SfdWork[0]);
    EXPECT_EQ(movie(0)->GetMemoryList()->size, SFD_WORK_SIZE);
    EXPECT_EQ(mgr_->LoadNext(0, 94), 0);
    EXPECT_EQ(mgr_->LoadNext(2, 3), 0);
    // Load took the first place, so fifteen more fill the queue of sixteen. Movie 5 is queued a
    // second time here, which shows that duplicates are accepted.
    for (int i = 1; i < SFD_QUEUE_NUM; i++) {
        EXPECT_EQ(mgr_->LoadNext(0, i), 1) << i;
    }
    EXPECT_EQ(mgr_->LoadNext(0, 40), 0) << "the 17th movie is refused";
    EXPECT_EQ(s.queueCount, SFD_QUEUE_NUM);
    EXPECT_EQ(s.queue[15], 15);
    EXPECT_EQ(s.subtitleCursor, 0) << "the word after the queue is untouched";
    int registered = 0;
    for (const MlSfdMovieEntry* e = movie(0)->GetMovieList(); e; e = e->next) {
        // The movie object's own list must match the slot's queue: movie 5 from Load, then movies
        // 1 to 15 in the order they were added.
        EXPECT_STREQ(e->file_name, SfdNameTbl[registered == 0 ? 5 : registered]);
        registered++;
    }
    EXPECT_EQ(registered, SFD_QUEUE_NUM);

    mgr_->Release(0);
    EXPECT_EQ(movie(0), nullptr);
    EXPECT_EQ(s.state, SFD_STATE_EMPTY);
    EXPECT_EQ(mgr_->IsPlay(0), 0);
    EXPECT_EQ(MlSfdIsExistInstance(), 0) << "the object is deleted at once";
}

TEST_F(SfdMgrTest, PlacementTypesShiftTheQuadByTheLetterboxAndBand) {
    struct Case {
        eSfdType type;
        float top, bottom;
    } cases[] = {{SFD_TYPE_FULL, 0, 480}, {SFD_TYPE_LETTERBOX, 0, 480}, {SFD_TYPE_BAND, 30, 450}, {eSfdType(7), 30, 450}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        // No movie file is written and no frame runs: the quad is complete as soon as Load
        // returns.
        mgr_->Load(1, 20, 0, c.type);
        const KfTextureVertex* v = mgr_->slot[1].vertices;
        // Columns are x, y, u and v, in strip order. Letterbox equals full screen because its
        // offset is 0, and the unknown type 7 is placed like the band.
        const float want[4][4] = {{0, c.top, 0, 0}, {640, c.top, 1, 0}, {0, c.bottom, 0, 1}, {640, c.bottom, 1, 1}};
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(v[i].x, want[i][0]) << i;
            EXPECT_EQ(v[i].y, want[i][1]) << i;
            EXPECT_EQ(v[i].u, want[i][2]) << i;
            EXPECT_EQ(v[i].v, want[i][3]) << i;
            EXPECT_EQ(v[i].z, -2.0f) << i;
            EXPECT_EQ(v[i].color, 0xFFFFFFFFu) << i;
        }
    }
    EXPECT_EQ(MlSfdIsExistInstance(), 1) << "each Load replaced the slot's movie";
}

TEST_F(SfdMgrTest, MovieStandsByPausedStartsOnPlayAndEndsAtItsLastFrame) {
    writeMovie(0, movieOf(12));
    ASSERT_TRUE(loadStandby(0, 0));
    EXPECT_EQ(mgr_->IsPlay(0), 1);
    EXPECT_EQ(movie(0)->m_planeSwitch, 1u) << "planar YUV output";
    ASSERT_NE(movie(0)->GetHandle(), nullptr);
    EXPECT_EQ(movie(0)->GetHandleParam()->buffmt, 3);
    EXPECT_EQ(movie(0)->GetHandleParam()->max_bps, 0x1E00000);
    // Standing by must not turn into playing by itself, however many frames pass before the
    // request.
    for (int i = 0; i < 20; i++) {
        frame();
    }
    EXPECT_EQ(mgr_->slot[0].state, SFD_STATE_STANDBY) << "waits for the request";
    EXPECT_TRUE(movie(0)->IsPause());
    EXPECT_EQ(mgr_->GetFrame(0), 0.0f) << "standing on its first frame";

    // A pause request left from before must be dropped by Play, or the movie would start paused.
    mgr_->slot[0].pauseRequest = 1;
    // Play runs a garbage collection that reports to the error stream, so the capture encloses
    // just this call.
    testing::internal::CaptureStderr();
    SfdMgr_Play(0);
    const std::string err = testing::internal::GetCapturedStderr();
    // The stand-in collector frees nothing: one call.
    EXPECT_TRUE(std::regex_match(err, std::regex("AppGarbageCollectionOnce:\\[0\\(0KB\\)\\]\\[0\\]\\[[0-9]+us\\]\\[1\\]\n")))
        << err;
    EXPECT_EQ(mgr_->slot[0].playRequest, 1);
    EXPECT_EQ(mgr_->slot[0].pauseRequest, 0);
    // Play merely notes the request; the manager's next Main starts the movie.
    frame();
    EXPECT_EQ(mgr_->slot[0].state, SFD_STATE_PLAYING);
    EXPECT_EQ(mgr_->slot[0].queuePos, 0);
    EXPECT_FALSE(movie(0)->IsPause());

    float lastFrame = -1.0f;
    // The bound of 400 keeps a movie that does not end from hanging the test.
    for (int i = 0; i < 400 && mgr_->IsPlay(0); i++) {
        // Slot 1 is empty here, yet the answer for it is the frame of slot 0.
        EXPECT_EQ(mgr_->GetFrame(1), float(movie(0)->GetCurrentFrame()->fno)) << "slot 0's frame";
        lastFrame = mgr_->GetFrame(0);
        EXPECT_LT(frameInFile(0), totalFrames(0) - 1) << "still playing before the last frame";
        frame();
    }
    EXPECT_EQ(mgr_->IsPlay(0), 0);
    // Frames count from 0, so 11 is the last of 12. The movie is over as soon as that frame is
    // reached, which leaves 10 as the last number GetFrame gave while playing.
    EXPECT_EQ(frameInFile(0), 11) << "ended at the last frame";
    EXPECT_EQ(lastFrame, 10.0f);
    EXPECT_EQ(mgr_->GetFrame(0), -1.0f) << "no frame once ended";
    EXPECT_EQ(mgr_->slot[0].state, SFD_STATE_PLAYING) << "an ended movie stays until released";
    // Stays below the limit for stalled movies, 12 + 30 = 42, so the last frame ended it and not
    // the time limit.
    EXPECT_LT(mgr_->slot[0].elapsed, 12.0f + 30.0f);

    // There is no slot 5; the request must not spill into a neighbouring slot.
    SfdMgr_Play(5);
    EXPECT_EQ(mgr_->slot[1].playRequest, 0);
    delete root_;
    // Cleared so that the base TearDown, which deletes root_ as well, finds null.
    root_ = nullptr;
    EXPECT_EQ(pSfdMgr, nullptr);
    EXPECT_EQ(MlSfdIsExistInstance(), 0) << "the destructor deleted the movie";
    testing::internal::CaptureStderr();
    SfdMgr_Play(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "nothing without a manager";
}

TEST_F(SfdMgrTest, StalledMovieEndsThirtyFramesAfterItsLengthOrThreeHundredBeforeTheLastQueued) {
    struct Case {
        bool queued;
        // In movie frames: 12 + 30 = 42 when the playing movie is the last one, 12 + 300 = 312
        // while another is queued behind it.
        float limit;
    } cases[] = {{false, 12 + 30}, {true, 12 + 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queued);
        writeMovie(8, movieOf(12));
        writeMovie(9, movieOf(12));
        mgr_->Load(0, 8, 0, SFD_TYPE_FULL);
        if (c.queued) {
            ASSERT_EQ(mgr_->LoadNext(0, 9), 1);
        }
        ASSERT_TRUE(frameUntil([&] { return mgr_->slot[0].state == SFD_STATE_STANDBY; }));
        ASSERT_TRUE(playReady(0));
        frame();
        ASSERT_EQ(totalFrames(0), 12);
        // The player stops advancing: only the manager runs.
        int frames = 0;
        // At two passes per movie frame the longer limit of 312 takes up to 624 passes, so 1000 is
        // enough and still stops an endless wait.
        while (mgr_->IsPlay(0) && frames < 1000) {
            // A movie given up too early leaves the loop and fails the equality below; one that is
            // kept too long fails here.
            ASSERT_LT(mgr_->slot[0].elapsed, c.limit);
            mgr_->Main();
            frames++;
        }
        EXPECT_EQ(mgr_->slot[0].elapsed, c.limit) << "given up exactly at the limit";
        // The player stands before its last frame, so the end came from the limit.
        EXPECT_LT(frameInFile(0), 11);
        mgr_->Release(0);
    }
}

TEST_F(SfdMgrTest, TimeScaleDrivesElapsedAtThirtyMovieFramesPerSecond) {
    writeMovie(10, movieOf(12));
    ASSERT_TRUE(loadStandby(0, 10));
    ASSERT_TRUE(playReady(0));
    const tagFRAMERATE_CONFIG config = {0, 1, FRAMERATE_STANDARD_MIN_TICKS, FRAMERATE_STANDARD_MAX_TICKS,
                                        FRAMERATE_STANDARD_MIN_TICKS};
    FrameRateMgr_Init(&config);
    // Main adds half the scale to elapsed: 2.0 gives the 1.0 expected below.
    pFrameRateMgr->frameScale = 2.0f;
    const float before = mgr_->slot[0].elapsed;
    // A single Main without the player, so the difference is exactly one step.
    mgr_->Main();
    EXPECT_EQ(mgr_->slot[0].elapsed, before + 1.0f) << "two 60 Hz frames are one movie frame";
    // The frame rate manager is global and would otherwise keep the doubled scale for later tests.
    FrameRateMgr_Finish();
}

TEST_F(SfdMgrTest, PauseManagerAndPauseRequestHoldTheMovieAndItsClocks) {
    writeMovie(34, movieOf(12));
    ASSERT_TRUE(loadStandby(0, 34));
    ASSERT_TRUE(playReady(0));
    // Past frame 1, so the first subtitle has been handed over and the count below starts from a
    // known state.
    ASSERT_TRUE(frameUntil([&] { return movie(0)->GetCurrentFrame()->fno >= 2; }));
    ASSERT_EQ(shown().size(), 1u) << "the subtitle at frame 1";
    for (int how = 0; how < 2; how++) {
        SCOPED_TRACE(how == 0 ? "pause manager" : "pause request");
        if (how == 0) {
            // The request takes effect in the pause manager's Main, hence the pair of calls both
            // here and when the pause is lifted.
            g_CPauseMgr.RequestToggle();
            g_CPauseMgr.Main();
            ASSERT_GT(g_CPauseMgr.GetLevel(), 0);
        } else {
            mgr_->slot[0].pauseRequest = 1;
        }
        // Read before the settling frames, unlike fno, because the manager's clock must stop with
        // the first paused frame, while the picture may still catch up.
        const float elapsed = mgr_->slot[0].elapsed;
        // Frames the player had already made due may still come.
        for (int i = 0; i < 10; i++) {
            frame();
        }
        const int fno = movie(0)->GetCurrentFrame()->fno;
        // The first subtitle is made due again; a paused movie shows none.
        mgr_->slot[0].subtitleCursor = 0;
        const size_t lines = shown().size();
        for (int i = 0; i < 30; i++) {
            // Thirty frames with a subtitle due: neither the picture, the clock nor the subtitle
            // list may move.
            frame();
        }
        EXPECT_TRUE(movie(0)->IsPause());
        EXPECT_EQ(movie(0)->GetCurrentFrame()->fno, fno);
        EXPECT_EQ(mgr_->slot[0].elapsed, elapsed);
        EXPECT_EQ(shown().size(), lines);
        // A paused movie still counts as playing, so a caller waiting for its end goes on waiting.
        EXPECT_EQ(mgr_->IsPlay(0), 1);
        if (how == 0) {
            g_CPauseMgr.RequestToggle();
            g_CPauseMgr.Main();
        } else {
            mgr_->slot[0].pauseRequest = 0;
        }
        frame();
        EXPECT_FALSE(movie(0)->IsPause());
        EXPECT_GT(mgr_->slot[0].elapsed, elapsed) << "runs again";
        // The subtitle held back during the pause appears in the first frame after it, once.
        EXPECT_EQ(shown().size(), lines + 1);
    }
}

TEST_F(SfdMgrTest, AudioChannelFollowsTheRegionAndLanguage) {
    struct Case {
        int region, language;
        unsigned channel;
    } cases[] = {{0, 1, 0}, {1, 0, 1}, {2, 1, 1}, {2, 0, 2}, {2, 2, 2}, {7, 1, 0}};
    // One file serves the six cases; a new Load replaces the slot's movie.
    writeMovie(20, movieOf(12));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.region) + "/" + std::to_string(c.language));
        setRegion(c.region, c.language, 0);
        mgr_->Load(0, 20, 0, SFD_TYPE_FULL);
        // None of the cases expects channel 5, so the right channel can only come from the manager
        // setting it by the time the movie stands by.
        movie(0)->SetAudioCh(5);
        ASSERT_TRUE(frameUntil([&] { return mgr_->slot[0].state == SFD_STATE_STANDBY; }));
        EXPECT_EQ(movie(0)->GetAudioCh(), c.channel);
    }
}

TEST_F(SfdMgrTest, AdvertiseMovieTakesTheAttractVolumeOutsideTheGameModeOnly) {
    writeMovie(90, movieOf(12, true));
    // Attract sound 4 selects the last table entry, -960.
    setRegion(0, 0, 4);
    ASSERT_TRUE(loadStandby(0, 90));
    EXPECT_EQ(movie(0)->GetVolume(), -960);
    const std::string log = capture_.text();
    // The two log lines show the volume going from 0 to the configured value.
    EXPECT_NE(log.find("0: vol = 0\n"), std::string::npos) << log;
    EXPECT_NE(log.find("1: vol = -960\n"), std::string::npos) << log;

    setRegion(0, 0, 2);
    // Applies a changed setting to the loaded movie without loading it again.
    mgr_->SetVolumeByConfig(0);
    EXPECT_EQ(movie(0)->GetVolume(), -120);
    mgr_->SetVolumeByConfig(1);  // an empty slot: nothing

    setRegion(0, 0, 4);
    sfdtest::currentMode() = SFD_GAME_MODE;
    // Emptied so that the search below sees the output of the second load alone.
    capture_.clear();
    ASSERT_TRUE(loadStandby(0, 90));
    EXPECT_EQ(movie(0)->GetVolume(), 0) << "the player's default volume";
    // No volume line at all: in the game mode the attract setting is not applied, rather than
    // applied as 0.
    EXPECT_EQ(capture_.text().find("vol = "), std::string::npos);
}

TEST_F(SfdMgrTest, DueSubtitlesComeOnePerFrameInTableOrder) {
    // Movie 34's subtitles start at frames 1, 100, 260 and 430.
    writeMovie(34, movieOf(120));
    for (bool hook : {true, false}) {
        SCOPED_TRACE(hook ? "subtitle manager" : "no subtitle manager");
        SfdMgr_SetSubTitleHook(hook ? sfdtest::recordSubTitle : nullptr);
        shown().clear();
        ASSERT_TRUE(loadStandby(0, 34));
        ASSERT_TRUE(playReady(0));
        // The manager stands still while the movie runs past frame 100.
        while (movie(0)->GetCurrentFrame()->fno < 100 && movie(0)->TestStatus(ML_SFD_FLAG_PLAYING)) {
            // Advances the player without the manager's Main, so the subtitles of frames 1 and 100
            // are both due when Main runs again.
            step();
        }
        ASSERT_GE(movie(0)->GetCurrentFrame()->fno, 100);
        // frame() raises the counter before it calls Main, so the first subtitle is stamped with
        // the next number.
        const int first = sfdtest::frameCount() + 1;
        for (int i = 0; i < 5; i++) {
            frame();
        }
        // The cursor moves on without a hook as well, so lines missed then are not made up later.
        // The third entry, at frame 260, lies beyond this 120-frame movie.
        EXPECT_EQ(mgr_->slot[0].subtitleCursor, 2) << "each due entry is consumed";
        if (hook) {
            // Two lines due at the same time are spread over two successive frames, in the order
            // of the table.
            const std::vector<Shown> want = {{3, 90.0f, first}, {4, 120.0f, first + 1}};
            EXPECT_EQ(shown(), want);
        } else {
            EXPECT_TRUE(shown().empty());
        }
        mgr_->Release(0);
    }
}

TEST_F(SfdMgrTest, QueuedMovieStartsItsOwnSubtitlesAndResetsElapsed) {
    // Movie 2's first subtitle is due at frame 5, movie 16's at frame 1.
    writeMovie(2, movieOf(12));
    writeMovie(16, movieOf(12));
    mgr_->Load(0, 2, 0, SFD_TYPE_FULL);
    ASSERT_EQ(mgr_->LoadNext(0, 16), 1);
    ASSERT_TRUE(frameUntil([&] { return mgr_->slot[0].state == SFD_STATE_STANDBY; }));
    ASSERT_TRUE(playReady(0));
    float elapsedBefore = 0.0f;
    // The condition also records: while the first movie plays it keeps the latest elapsed value,
    // so elapsedBefore ends as the last one before the change.
    ASSERT_TRUE(frameUntil([&] {
        if (mgr_->slot[0].queuePos == 0) {
            elapsedBefore = mgr_->slot[0].elapsed;
        }
        return mgr_->slot[0].queuePos == 1;
    }));
    EXPECT_GT(elapsedBefore, 5.0f);
    // Holds exactly because frameUntil stops right after the Main that noticed the second movie,
    // before another step is added.
    EXPECT_EQ(mgr_->slot[0].elapsed, 0.0f) << "counted again from the second movie's start";
    EXPECT_EQ(mgr_->IsPlay(0), 1);
    ASSERT_TRUE(frameUntil([&] { return !mgr_->IsPlay(0); }));
    const std::vector<int32_t> texts = [] {
        std::vector<int32_t> t;
        for (const Shown& s : shown()) {
            t.push_back(s.text);
        }
        return t;
    }();
    EXPECT_EQ(texts, (std::vector<int32_t>{12, 8})) << "movie 2's first line, then movie 16's first";
    // The count of joined files passed is 1, so the end rule waited for the last queued movie.
    EXPECT_EQ(movie(0)->GetCurrentFrame()->concat_cnt, 1) << "ended in the second movie";
}

}  // namespace

namespace {

// Failures that would leave a caller waiting without end count as ended.
TEST_F(SfdMgrTest, MovieThatCannotBeMadeOrStartedCountsAsEnded) {
    writeMovie(3, movieOf(12));
    // Without textures (no display) the real movie object cannot start.
    SfdMgr_SetMovieFactory(nullptr);
    mgr_->Load(0, 3, 0, SFD_TYPE_FULL);
    ASSERT_NE(movie(0), nullptr);
    EXPECT_EQ(mgr_->IsPlay(0), 1);
    // The slot reaches standby although its movie cannot start, so the state alone does not reveal
    // the failure; IsPlay does.
    ASSERT_TRUE(frameUntil([&] { return mgr_->slot[0].state == SFD_STATE_STANDBY; }));
    EXPECT_EQ(mgr_->IsPlay(0), 0);
    EXPECT_NE(capture_.text().find("movie: playback of slot 0 cannot start."), std::string::npos);
    // A later request must not bring the failed movie back to life.
    SfdMgr_Play(0);
    frame();
    EXPECT_EQ(mgr_->IsPlay(0), 0);
    EXPECT_EQ(mgr_->GetFrame(0), -1.0f);

    // Without the "fsys+" device no movie object can be made: the slot
    // stays empty.
    ASSERT_EQ(IzFileServerUnassign("fsys+"), 1);
    // Uses the other slot, since slot 0 still holds the failed movie.
    mgr_->Load(1, 3, 0, SFD_TYPE_FULL);
    EXPECT_EQ(movie(1), nullptr);
    EXPECT_EQ(mgr_->slot[1].state, SFD_STATE_EMPTY);
    EXPECT_EQ(mgr_->IsPlay(1), 0);
    // The message names the file from the table, entry 3, so a failed load can be traced to its
    // movie.
    EXPECT_NE(capture_.text().find("movie: st1_04_mild.sfd cannot be loaded."), std::string::npos);
}

}  // namespace
