/*
 * Checks the movie control class from registration to release by playing short encoded movies. A
 * play goes through RegistMemory, RegistMovie, an optional AnalyzeDataStart and PlayStart; steps
 * then take it to READY, through its frames and to ENDED. Without an analysis the caller has to
 * put the stream type and size into the parameters. MlSfdSystemServer moves the movies on and also
 * completes a Destroy, so several tests run it once more after destroying. The tests look at the
 * status flags, at the player's own record and at the frames counted by CountingSfdMovie.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "middleware/movie/mwsfdlsc.h"
#include "middleware/movie/mwsfdply.h"
#include "middleware/movie/mwsfdset.h"
#include "middleware/movie/mwsfdsfx.h"
#include "middleware/kdx/kdx_fs.h"
#include "system/iz_afs_manager.h"
#include "system/iz_fileserver.h"
#include "system/iz_kdx_system.h"
#include "tests/middleware/kdx_afs_writer.h"
#include "system/iz_heap.h"
#include "tests/middleware/movie_mw_env.h"
#include "tests/system/iz_print_capture.h"
#include "tests/toolkit/ml_sfd_movie_fixture.h"
#include "toolkit/movie/ml_sfd_analyze.h"

namespace {

constexpr int kW = 160, kH = 112, kFrames = 30;
constexpr int32_t kVideoChannelCondition = 29;  // the player's selected video channel

// Two movies of the same pictures, one without and one with a KDX stream.
class MlSfdControlTest : public MlSfdMovieEnv {
protected:
    void SetUp() override {
        MlSfdMovieEnv::SetUp();
        // A skip in the base SetUp leaves only that function, so this one has to stop by itself
        // before it encodes anything.
        if (!ready()) {
            return;
        }
        // Encoded once for the whole run; both movies are built from the same pictures.
        static std::vector<uint8_t> video = mwtest::EncodeVideo(kW, kH, kFrames);
        ASSERT_FALSE(video.empty());
        silent_ = closedSfd(video, kW, kH, kFrames, false);
        voiced_ = closedSfd(video, kW, kH, kFrames, true);
        ASSERT_GE(silent_.size(), ML_SFD_ANALYZE_SIZE) << "the analysis reads 20480 bytes";
    }
    CountingSfdMovie* newMovie() {
        CountingSfdMovie* movie = new CountingSfdMovie;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a pointer.
        EXPECT_EQ(movie->RegistMemory(block(), kRowBlock, kRowBlock, 4096, 127), 1);
        return movie;
    }
    static uint32_t useOf(CountingSfdMovie* movie) { return movie->GetMemoryList()->use_size; }

    sfdw::Bytes silent_;
    sfdw::Bytes voiced_;
};

TEST_F(MlSfdControlTest, PlayWaitsForTheAnalysisThenUsesTheHeader) {
    const std::vector<uint32_t> before = heapStatus();
    CountingSfdMovie* movie = newMovie();
    MlSfdParam param = gameParam();
    // -1 means that no movie is registered. A movie in memory gives 0 below, since its analysis
    // needs no read buffer.
    EXPECT_EQ(movie->CalcAnalyzeBufferSize(), -1);
    ASSERT_EQ(movie->RegistMovie(silent_.data(), static_cast<unsigned>(silent_.size())), 1);
    EXPECT_EQ(movie->CalcAnalyzeBufferSize(), 0);
    ASSERT_EQ(movie->AnalyzeDataStart(), 1);
    EXPECT_TRUE(movie->TestStatus(ML_SFD_FLAG_WAITING));
    EXPECT_EQ(movie->PlayStart(&param, 0), 0) << "refused while the analysis runs";
    // One step is enough to finish the analysis of a movie in memory and to clear WAITING.
    step();
    EXPECT_FALSE(movie->TestStatus(ML_SFD_FLAG_WAITING));

    // Calculated before the play from the analyzer's header, so it can be compared below with the
    // size the player's own function gives for the finished record.
    int expectedWork = movie->CalcWorkSize(&param);
    ASSERT_EQ(movie->PlayStart(&param, 0), 1);
    const MwsfdCrePrm* record = movie->GetHandleParam();
    EXPECT_EQ(record->max_width, kW);
    EXPECT_EQ(record->max_height, kH);
    EXPECT_EQ(record->stream_kind, movie->GetAnalyzer()->Get()->ftype);
    EXPECT_EQ(record->buffmt, 3);
    EXPECT_EQ(mwPlyCalcWorkCprmSfd(record), expectedWork);
    // The work area starts at the beginning of the registered block, so it was taken from there
    // and not from the heap.
    EXPECT_EQ(record->work_area, block()) << "one piece from the row block";
    EXPECT_GE(useOf(movie), static_cast<uint32_t>(expectedWork));
    EXPECT_EQ(movie->CalcWorkSize(nullptr), -1);

    ASSERT_TRUE(stepUntil([&] { return movie->TestStatus(ML_SFD_FLAG_READY); }));
    EXPECT_FALSE(movie->TestStatus(ML_SFD_FLAG_WAITING));
    ASSERT_TRUE(stepUntil([&] { return movie->frames >= kFrames; }));
    // Frames are numbered from 0, so the last of 30 is 29.
    EXPECT_EQ(movie->lastFrame, kFrames - 1);
    ASSERT_TRUE(stepUntil([&] { return movie->TestStatus(ML_SFD_FLAG_ENDED); })) << "the player reached its end";
    EXPECT_EQ(mwPlyGetStat(movie->GetHandle()), MWSFD_STAT_PLAYEND);
    EXPECT_FALSE(movie->TestStatus(ML_SFD_FLAG_PLAYING));
    EXPECT_TRUE(movie->TestStatus(ML_SFD_FLAG_READY)) << "the last frame stays";
    const int shown = movie->frames;
    step();
    EXPECT_EQ(movie->frames, shown) << "no frame is taken after the end";

    // Releases the player and its work area but keeps the movie object, which is why the handle
    // and flags can still be read. Destroy and one server pass then remove the object itself.
    movie->DestorySfdResource();
    EXPECT_EQ(movie->GetHandle(), nullptr);
    EXPECT_FALSE(movie->TestStatus(ML_SFD_FLAG_PLAYING));
    EXPECT_EQ(useOf(movie), 0u);
    movie->Destroy();
    MlSfdSystemServer();
    EXPECT_EQ(MlSfdIsExistInstance(), 0);
    EXPECT_EQ(heapStatus(), before);
}

TEST_F(MlSfdControlTest, VolumeIsClampedToThePlayersRange) {
    CountingSfdMovie* movie = newMovie();
    // Without a player the volume is not kept, so it reads as 0.
    movie->SetVolume(-100);
    EXPECT_EQ(movie->GetVolume(), 0) << "no handle";
    ASSERT_EQ(movie->RegistMovie(silent_.data(), static_cast<unsigned>(silent_.size())), 1);
    MlSfdParam param = gameParam();
    // No analysis was started, so the type and size have to come from here.
    param.file_type = MWSFD_FTYPE_SFD;
    param.max_width = kW;
    param.max_height = kH;
    ASSERT_EQ(movie->PlayStart(&param, 0), 1);
    EXPECT_EQ(movie->GetHandleParam()->max_width, kW) << "without an analyzer the record's size is used";
    struct Case {
        int in, out;
    } cases[] = {{100, 0}, {0, 0}, {-300, -300}, {-960, -960}, {-5000, -960}};
    // The range is -960 to 0: 100 becomes 0 and -5000 becomes -960, while -300 passes unchanged.
    for (const Case& c : cases) {
        movie->SetVolume(c.in);
        EXPECT_EQ(movie->GetVolume(), c.out) << c.in;
    }
    movie->SetPause(1);
    EXPECT_EQ(movie->IsPause(), 1);
    movie->Destroy();
}

TEST_F(MlSfdControlTest, AudioChannelIsCheckedOnlyOnceAFrameIsShown) {
    CountingSfdMovie* movie = newMovie();
    ASSERT_EQ(movie->RegistMovie(voiced_.data(), static_cast<unsigned>(voiced_.size())), 1);
    ASSERT_EQ(movie->AnalyzeDataStart(), 1);
    step();
    // There is no player yet, so the channel is stored without a check, even though the movie does
    // not have it.
    EXPECT_EQ(movie->SetAudioCh(5), 1);
    EXPECT_EQ(movie->GetAudioCh(), 5u);
    MlSfdParam param = gameParam();
    ASSERT_EQ(movie->PlayStart(&param, 0), 1);
    ASSERT_TRUE(stepUntil([&] { return movie->TestStatus(ML_SFD_FLAG_READY); }));
    ASSERT_LT(mwPlyGetNumAudioCh(movie->GetHandle()), 6);
    // Asking for the channel already stored succeeds without a check. Channel 4 differs from the
    // stored 5, so it is compared with the movie's channels and refused.
    EXPECT_EQ(movie->SetAudioCh(5), 1) << "the stored channel";
    EXPECT_EQ(movie->SetAudioCh(4), 0);
    EXPECT_EQ(movie->SetAudioCh(0), 1);
    EXPECT_EQ(movie->GetAudioCh(), 0u);
    ASSERT_LT(mwPlyGetNumVideoCh(movie->GetHandle()), 3);
    // The movie has fewer than three video channels, so channel 3 is refused and the stored
    // channel stays 0.
    EXPECT_EQ(movie->SetVideoCh(3), 0);
    EXPECT_EQ(movie->GetVideoCh(), 0u);
    EXPECT_EQ(movie->SetVideoCh(0), 1) << "the stored channel";

    CountingSfdMovie* multi = newMovie();
    param.sound_type = ML_SFD_SOUND_MULTICHANNEL;
    ASSERT_EQ(multi->RegistMovie(voiced_.data(), static_cast<unsigned>(voiced_.size())), 1);
    ASSERT_EQ(multi->AnalyzeDataStart(), 1);
    step();
    ASSERT_EQ(multi->PlayStart(&param, 0), 1);
    // With multichannel sound another channel is refused right after PlayStart, with no step in
    // between that could show a frame.
    EXPECT_EQ(multi->SetAudioCh(1), 0);
    movie->Destroy();
    multi->Destroy();
}

TEST_F(MlSfdControlTest, RefusalsAndWorkThatCannotBeHadFailThePlay) {
    // Made without newMovie, so no memory is registered for the work area.
    CountingSfdMovie* movie = new CountingSfdMovie;
    MlSfdParam param = gameParam();
    EXPECT_EQ(movie->PlayStart(&param, 0), 0) << "no movie registered";
    EXPECT_EQ(movie->AnalyzeDataStart(), 0);
    // The casts choose the overload. A source that is null is refused in each of the three forms.
    EXPECT_EQ(movie->RegistMovie(static_cast<void*>(nullptr), 100), 0);
    EXPECT_EQ(movie->RegistMovie(static_cast<IzAfsManager*>(nullptr), 1), 0);
    EXPECT_EQ(movie->RegistMovie("dir", nullptr), 0);
    // Registering does not check the length; 20479 bytes fail only when the analysis starts, and
    // no analyzer is left behind. PlayStart below therefore goes by the parameters.
    ASSERT_EQ(movie->RegistMovie(silent_.data(), 20479), 1);
    EXPECT_EQ(movie->AnalyzeDataStart(), 0) << "too short to analyse";
    EXPECT_EQ(movie->GetAnalyzer(), nullptr);
    param.file_type = MWSFD_FTYPE_SFD;
    param.max_width = 4096;
    param.max_height = 4096;
    // The work area for 4096 by 4096 cannot be had here, so the play fails with a message and not
    // with a half-made player.
    EXPECT_EQ(movie->PlayStart(&param, 0), 0);
    EXPECT_NE(capture_.text().find("[mlsfd]err: work alloc fail.<"), std::string::npos);
    movie->Destroy();
}

TEST_F(MlSfdControlTest, TwoFilesPlaySeamlesslyAndTheLoopIsReleased) {
    IzFileServerInitLibrary();
    ASSERT_EQ(IzFileServerInit(), 1);
    std::string first = hostFile("a.sfd", std::string(silent_.begin(), silent_.end()));
    std::string second = hostFile("b.sfd", std::string(silent_.begin(), silent_.end()));
    CountingSfdMovie* movie = newMovie();
    ASSERT_EQ(movie->RegistMovie(nullptr, first.c_str()), 1);
    ASSERT_EQ(movie->RegistMovie(nullptr, second.c_str()), 1);
    // Makes the analyzer without starting it, so there is no header yet and the work size cannot
    // be calculated.
    ASSERT_EQ(movie->_createAnalyzeClass(), 1);
    MlSfdParam param = gameParam();
    EXPECT_EQ(movie->CalcWorkSize(&param), -1) << "the analyzer has no result";
    // Deletes the movie directly while its analyzer has not been started; a new movie is used for
    // the play.
    delete movie;

    movie = newMovie();
    ASSERT_EQ(movie->RegistMovie(nullptr, first.c_str()), 1);
    ASSERT_EQ(movie->RegistMovie(nullptr, second.c_str()), 1);
    param.file_type = MWSFD_FTYPE_SFD_NOSOUND;
    param.max_width = kW;
    param.max_height = kH;
    // The second argument asks for a loop. With two registered files the player gets a seamless
    // list, and the loop is set on that list.
    ASSERT_EQ(movie->PlayStart(&param, 1), 1);
    EXPECT_TRUE(movie->TestStatus(ML_SFD_FLAG_LOOP));
    MWPLY* ply = movie->GetHandle();
    ASSERT_NE(ply->lsc, nullptr);
    EXPECT_EQ(ply->lsc->loop, 1);
    EXPECT_EQ(mwPlyGetNumSlFiles(ply), 2);
    // The names given to the player have a slash in front of the registered ones, and the files
    // keep the order of registration.
    EXPECT_STREQ(mwPlyGetSlFname(ply, 0), ("/" + first).c_str());
    EXPECT_STREQ(mwPlyGetSlFname(ply, 1), ("/" + second).c_str());
    movie->ReleaseLoop();
    EXPECT_FALSE(movie->TestStatus(ML_SFD_FLAG_LOOP));
    movie->Destroy();
    MlSfdSystemServer();
    IzFileServerFinish();
}

// The player's status is set by hand to simulate its end and its failure.
TEST_F(MlSfdControlTest, PlayerEndAndErrorChangeTheControlState) {
    struct Case {
        int32_t status;
        uint32_t set;
        uint32_t cleared;
    } cases[] = {{MWSFD_STAT_PLAYEND, ML_SFD_FLAG_ENDED, ML_SFD_FLAG_PLAYING | ML_SFD_FLAG_LOOP | ML_SFD_FLAG_ERROR},
                 {MWSFD_STAT_ERROR, ML_SFD_FLAG_ERROR, ML_SFD_FLAG_ENDED}};
    for (const Case& c : cases) {
        CountingSfdMovie* movie = newMovie();
        ASSERT_EQ(movie->RegistMovie(silent_.data(), static_cast<unsigned>(silent_.size())), 1);
        ASSERT_EQ(movie->AnalyzeDataStart(), 1);
        step();
        MlSfdParam param = gameParam();
        // Played as a loop, so the LOOP flag is set when the simulated end arrives.
        ASSERT_EQ(movie->PlayStart(&param, 1), 1);
        ASSERT_TRUE(stepUntil([&] { return movie->TestStatus(ML_SFD_FLAG_READY); }));
        movie->GetHandle()->stat = c.status;
        MlSfdSystemServer();
        EXPECT_TRUE(movie->TestStatus(c.set)) << c.status;
        EXPECT_FALSE(movie->TestStatus(c.cleared)) << c.status;
        // Counted after the pass that noticed the new status; the five further passes must not
        // take another frame.
        int frames = movie->frames;
        for (int i = 0; i < 5; i++) {
            MlSfdSystemServer();
        }
        EXPECT_EQ(movie->frames, frames) << "no frame is taken after " << c.status;
        movie->Destroy();
        MlSfdSystemServer();
    }
}

// Format 2 takes a frame only in steps where the next one is ready; format
// 3 takes the current frame at every step.
TEST_F(MlSfdControlTest, BufferFormatTwoWaitsForTheNextFrame) {
    for (int32_t format : {2, 3}) {
        SCOPED_TRACE(format);
        CountingSfdMovie* movie = newMovie();
        ASSERT_EQ(movie->RegistMovie(silent_.data(), static_cast<unsigned>(silent_.size())), 1);
        ASSERT_EQ(movie->AnalyzeDataStart(), 1);
        step();
        MlSfdParam param = gameParam();
        ASSERT_EQ(movie->PlayStart(&param, 0), 1);
        // Changed only after PlayStart, so the player itself was made with the format from
        // gameParam and the control alone follows the new value when it takes frames.
        movie->GetHandleParam()->buffmt = format;
        ASSERT_TRUE(stepUntil([&] { return movie->TestStatus(ML_SFD_FLAG_READY); }));
        int waited = 0, takenWithoutNext = 0;
        // The limit is needed for format 2, which never reaches ENDED here.
        for (int i = 0; i < 300 && !movie->TestStatus(ML_SFD_FLAG_ENDED); i++) {
            Tick(nullptr, false);
            // Asked between the tick and the server pass, because taking a frame can change the
            // answer. This way it describes what the control finds when it decides.
            const bool next = mwPlyIsNextFrmReady(movie->GetHandle()) == 1;
            const int before = movie->frames;
            MlSfdSystemServer();
            const bool taken = movie->frames > before;
            if (format == 2) {
                EXPECT_EQ(taken, next) << "step " << i;
            }
            waited += !next;
            // Counts frames taken although no next one was ready, which format 3 does and format 2
            // must not do.
            takenWithoutNext += taken && !next;
        }
        EXPECT_GT(waited, 0) << "some steps had no next frame";
        if (format == 3) {
            EXPECT_GT(takenWithoutNext, 0);
            EXPECT_TRUE(movie->TestStatus(ML_SFD_FLAG_ENDED));
            EXPECT_EQ(movie->lastFrame, kFrames - 1);
        } else {
            // The last frame has no next one: it is never taken, and the
            // player (made for planes) never sees the end of its output.
            EXPECT_EQ(movie->lastFrame, kFrames - 2);
        }
        movie->Destroy();
        MlSfdSystemServer();
    }
}

TEST_F(MlSfdControlTest, LuminanceKeyIsSetOnlyOnALuminanceKeyedMovie) {
    // Composition 49 accepts the key and 17 does not. The limits are held to 0 and 255, so -5 and
    // 300 become 0 and 255; white is given to the player as 1 and black as 0. A wanted value of -1
    // means that the player's value must stay as it was.
    struct Case {
        int32_t composition;
        int in, out;
        MlSfd_LumiKey key;
        int32_t wantIn, wantOut, wantKey;
    } cases[] = {
        {49, -5, 300, ML_SFD_LUMI_KEY_WHITE, 0, 255, 1},
        {49, 20, 200, ML_SFD_LUMI_KEY_BLACK, 20, 200, 0},
        {17, 20, 200, ML_SFD_LUMI_KEY_WHITE, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.composition);
        CountingSfdMovie* movie = newMovie();
        movie->SetLumiParam(c.in, c.out, c.key);  // no handle: nothing happens
        ASSERT_EQ(movie->RegistMovie(silent_.data(), static_cast<unsigned>(silent_.size())), 1);
        ASSERT_EQ(movie->AnalyzeDataStart(), 1);
        step();
        MlSfdParam param = gameParam();
        param.composition = c.composition;
        ASSERT_EQ(movie->PlayStart(&param, 0), 1);
        // Read before the call, because the unchanged cases are compared with whatever the player
        // started with.
        int32_t before[3];
        mwPlyFxGetLumiPrm(movie->GetHandle(), &before[0], &before[1], &before[2]);
        movie->SetLumiParam(c.in, c.out, c.key);
        int32_t after[3];
        mwPlyFxGetLumiPrm(movie->GetHandle(), &after[0], &after[1], &after[2]);
        const int32_t want[3] = {c.wantIn, c.wantOut, c.wantKey};
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(after[i], want[i] < 0 ? before[i] : want[i]) << i;
        }
        movie->Destroy();
        MlSfdSystemServer();
    }
}

TEST_F(MlSfdControlTest, VideoChannelIsStoredAndAppliedByPlayStart) {
    CountingSfdMovie* movie = newMovie();
    EXPECT_EQ(movie->SetVideoCh(1), 1) << "no handle: stored";
    EXPECT_EQ(movie->GetVideoCh(), 1u);
    ASSERT_EQ(movie->RegistMovie(silent_.data(), static_cast<unsigned>(silent_.size())), 1);
    ASSERT_EQ(movie->AnalyzeDataStart(), 1);
    step();
    MlSfdParam param = gameParam();
    ASSERT_EQ(movie->PlayStart(&param, 0), 1);
    // Asks the player for its channel and not the control, which would only return what it stored.
    auto selected = [&] {
        int32_t ch = -1;
        MWSFD_GetCond(movie->GetHandle(), kVideoChannelCondition, &ch);
        return ch;
    };
    EXPECT_EQ(selected(), 1) << "the stored channel is given to the player";
    // No step has been made since PlayStart, so no frame is shown and the channel is passed on
    // without a check.
    EXPECT_EQ(movie->SetVideoCh(0), 1) << "before the first frame any channel is taken";
    EXPECT_EQ(selected(), 0);
    movie->Destroy();
    MlSfdSystemServer();
}

// Two archives loaded as partitions 2 and 5, each holding the movie as a
// different file: each entry is played from its own archive and file.
TEST_F(MlSfdControlTest, AfsEntriesOfTwoPartitionsPlayTheirOwnFiles) {
    IzFileServerInitLibrary();
    ASSERT_EQ(IzFileServerInit(), 1);
    ASSERT_EQ(IzFileServerAssign("mov+", IZFS_DEVICE_HOST, "", IZFS_ACCESS_KDX), 1);
    IzKdxInitParameter kdx{};
    kdx.maxOpenFile = 7;
    kdx.hostRoot = dir.path().c_str();
    ASSERT_EQ(IzKdxSystemInit(&kdx, 0), 1);
    const std::string bytes(silent_.begin(), silent_.end());
    // The movie is entry 1 here and entry 0 in the other archive, with filler in the remaining
    // places. Mixing up archive or index would therefore feed filler to the player.
    hostFile("first.afs", afs::build({std::string(3000, 'x'), bytes}));
    hostFile("second.afs", afs::build({bytes, std::string(5000, 'y')}));
    IzAfsParameter firstPartition{2, 2, nullptr};
    IzAfsParameter secondPartition{5, 2, nullptr};
    {
        // The managers live in a block of their own, so they are gone before the KDX system and
        // the file server are finished.
        IzAfsManager first("mov+", "first.afs", &firstPartition);
        IzAfsManager second("mov+", "second.afs", &secondPartition);
        ASSERT_EQ(first.LoadSynch(), 1);
        ASSERT_EQ(second.LoadSynch(), 1);
        CountingSfdMovie* movie = newMovie();
        ASSERT_EQ(movie->RegistMovie(&first, 1), 1);
        ASSERT_EQ(movie->RegistMovie(&second, 0), 1);
        MlSfdParam param = gameParam();
        // Type and size are given by hand, as no analysis is run for these entries.
        param.file_type = MWSFD_FTYPE_SFD_NOSOUND;
        param.max_width = kW;
        param.max_height = kH;
        ASSERT_EQ(movie->PlayStart(&param, 0), 1);
        MWPLY* ply = movie->GetHandle();
        ASSERT_EQ(mwPlyGetNumSlFiles(ply), 2);
        // The player knows each entry by the file name of its partition, 2 for the first archive
        // and 5 for the second.
        EXPECT_STREQ(mwPlyGetSlFname(ply, 0), KDXF_GetFnameFromPt(2));
        EXPECT_STREQ(mwPlyGetSlFname(ply, 1), KDXF_GetFnameFromPt(5));
        // Without this the two checks above would also pass if both partitions had the same name.
        EXPECT_STRNE(KDXF_GetFnameFromPt(2), KDXF_GetFnameFromPt(5));
        // Both files have 30 frames, so 60 must be shown. The higher step limit leaves time for
        // reading through the file server.
        ASSERT_TRUE(stepUntil([&] { return movie->frames >= 2 * kFrames; }, 3000)) << movie->frames;
        // The second file's frames are numbered 30 to 59, not from 0 again.
        EXPECT_EQ(movie->lastFrame, 2 * kFrames - 1) << "frame numbers run on across the seam";
        EXPECT_TRUE(stepUntil([&] { return movie->TestStatus(ML_SFD_FLAG_ENDED); }))
            << "a play without loop ends after its last file";
        EXPECT_EQ(movie->frames, 2 * kFrames);
        // The text after the check is evaluated only when it fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(msgs.list.empty()) << msgs.list.front();
        movie->Destroy();
        // Completes the Destroy while both archive managers still exist.
        MlSfdSystemServer();
    }
    IzKdxSystemFinish();
    IzFileServerFinish();
}

}  // namespace
