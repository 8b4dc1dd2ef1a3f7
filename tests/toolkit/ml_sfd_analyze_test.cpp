/*
 * Checks the analyzer that reads 20480 bytes of a movie and returns its header, for movies in
 * memory, in files and inside AFS archives. For a file the order is SetBuffer, Start, then Main
 * once per frame until Get returns the header, with runFrames working the file server and the KDX
 * system in between. A movie in memory needs neither buffer nor frames, since Start analyses it at
 * once. Heap status is compared around the reads to show who releases the buffer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "middleware/kdx/lxci.h"
#include "system/iz_afs_manager.h"
#include "system/iz_fileserver.h"
#include "system/iz_heap.h"
#include "system/iz_kdx_system.h"
#include "tests/middleware/kdx_afs_writer.h"
#include "tests/middleware/movie_mw_env.h"
#include "tests/system/iz_print_capture.h"
#include "tests/toolkit/ml_heap_fixture.h"
#include "toolkit/movie/ml_sfd_analyze.h"

namespace {

constexpr int kW = 48, kH = 32;

// A started KDX system and a file server with the KDX device "mov+" on a
// fresh folder, a global heap of the test's own and a small movie of 24000
// bytes (a video stream padded with zeros).
class MlSfdAnalyzeTest : public MlHeapTest {
protected:
    void SetUp() override {
        MlHeapTest::SetUp();
        if (!mplextest::onPath("mpeg2enc")) {
            GTEST_SKIP() << "mpeg2enc not installed";
        }
        // Encoded once for the whole run and shared; each test gets its own copy in movie_.
        static std::vector<uint8_t> video = mwtest::EncodeVideo(kW, kH, 3);
        ASSERT_FALSE(video.empty());
        movie_.assign(video.begin(), video.end());
        // The encoded video may be shorter than the 20480 bytes the analysis needs, so the size is
        // set to 24000.
        movie_.resize(24000, '\0');
        IzFileServerInitLibrary();
        ASSERT_EQ(IzFileServerInit(), 1);
        ASSERT_EQ(IzFileServerAssign("mov+", IZFS_DEVICE_HOST, (dir_.path() + "/").c_str(), IZFS_ACCESS_KDX), 1);
        IzKdxInitParameter parameter{};
        parameter.maxOpenFile = 7;
        ASSERT_EQ(IzKdxSystemInit(&parameter, 0), 1);
        started_ = true;
    }
    // Runs after a skipped SetUp too, so the servers are finished only if they were started, the
    // last started first. The heap goes last because it was made first.
    void TearDown() override {
        if (started_) {
            IzKdxSystemFinish();
            IzFileServerFinish();
        }
        MlHeapTest::TearDown();
    }
    // A frame's passes; the file read a pass asked for is finished before
    // the next (on this thread when the reader thread has not taken it), so
    // a starved reader thread cannot use up the frames a test allows.
    void runFrames(int frames) {
        for (int i = 0; i < frames; i++) {
            IzFileServerExecute();
            IzKdxSystemExecute();
            lxCiFinishPending();
        }
    }
    // Steps the analyzer once per frame until it has its result.
    int framesUntilResult(MlSfdAnalyze& analyze) {
        // The limit keeps a read that never finishes from hanging the test; the result is then -1.
        // A result of 0 means that the first Main was enough.
        for (int frame = 0; frame < 500; frame++) {
            analyze.Main();
            if (analyze.Get()) {
                return frame;
            }
            runFrames(1);
        }
        return -1;
    }
    static void expectMovieHeader(const MwsfdHdrInf* inf) {
        // A failed ASSERT only leaves this helper, but that is enough to keep the null pointer
        // from being read.
        ASSERT_NE(inf, nullptr);
        EXPECT_EQ(inf->ftype, MWSFD_FTYPE_MPV);
        EXPECT_EQ(inf->width, kW);
        EXPECT_EQ(inf->height, kH);
    }

    testenv::TempDir dir_;
    std::string movie_;
    IzPrintCapture capture_;
    bool started_ = false;
};

TEST_F(MlSfdAnalyzeTest, MemoryMovieNeedsTheWholeAnalysisSizeAndIsAnalysedInStart) {
    struct Case {
        unsigned size;
        bool ready;
    } cases[] = {{20479, false}, {20480, true}, {24000, true}};
    // One byte below 20480 is already an error at construction; exactly 20480 is enough. Get is
    // asked right after Start, with no Main between.
    for (const Case& c : cases) {
        MlSfdAnalyze analyze(movie_.data(), c.size);
        EXPECT_EQ(analyze.TestStatus(ML_SFD_ANALYZE_ERROR), !c.ready) << c.size;
        EXPECT_EQ(analyze.TestStatus(ML_SFD_ANALYZE_READY), c.ready) << c.size;
        EXPECT_EQ(analyze.Start(), c.ready ? 1 : 0) << c.size;
        if (c.ready) {
            expectMovieHeader(analyze.Get());
        } else {
            EXPECT_EQ(analyze.Get(), nullptr);
        }
    }
    MlSfdAnalyze none(static_cast<const void*>(nullptr), 30000);
    EXPECT_TRUE(none.TestStatus(ML_SFD_ANALYZE_ERROR));
}

TEST_F(MlSfdAnalyzeTest, MissingNameOrManagerIsAnError) {
    // A typed null selects the constructor. The error is set at once, and both later calls refuse.
    MlSfdAnalyze noName("mov+", nullptr);
    MlSfdAnalyze noManager(static_cast<IzAfsManager*>(nullptr), 0);
    for (MlSfdAnalyze* analyze : {&noName, &noManager}) {
        EXPECT_TRUE(analyze->TestStatus(ML_SFD_ANALYZE_ERROR));
        EXPECT_EQ(analyze->SetBuffer(), 0);
        EXPECT_EQ(analyze->Start(), 0);
    }
}

TEST_F(MlSfdAnalyzeTest, FileAndAfsEntryAreReadThroughTheFileServer) {
    dir_.write("movie.sfd", movie_);
    // Entry 0 is filler, so a wrong index or offset into the archive would give no movie header.
    dir_.write("movies.afs", afs::build({std::string(3000, 'x'), movie_}));
    IzAfsParameter parameter{4, 2, nullptr};
    IzAfsManager manager("mov+", "movies.afs", &parameter);
    ASSERT_EQ(manager.LoadSynch(), 1);
    // Taken after the archive is loaded, so that only the analyzers' own memory counts.
    const std::vector<uint32_t> before = heapStatus();

    MlSfdAnalyze fromFile("mov+", "movie.sfd");
    MlSfdAnalyze fromAfs(&manager, 1);
    for (MlSfdAnalyze* analyze : {&fromFile, &fromAfs}) {
        EXPECT_EQ(analyze->Start(), 0) << "no buffer yet";
        ASSERT_EQ(analyze->SetBuffer(), 1);
        ASSERT_EQ(analyze->Start(), 1);
        EXPECT_TRUE(analyze->TestStatus(ML_SFD_ANALYZE_WAITING));
        EXPECT_EQ(analyze->Get(), nullptr);
        // More than 0, because the data cannot be there before the servers have run for at least
        // one frame.
        EXPECT_GT(framesUntilResult(*analyze), 0);
        expectMovieHeader(analyze->Get());
        // The analyzer's own buffer is given back as soon as the header is known, and the header
        // stays readable without it.
        EXPECT_FALSE(analyze->TestStatus(ML_SFD_ANALYZE_OWN_BUFFER));

        EXPECT_EQ(analyze->Start(), 1);
        EXPECT_FALSE(analyze->TestStatus(ML_SFD_ANALYZE_WAITING)) << "a second start reads nothing";
    }
    EXPECT_EQ(heapStatus(), before) << "the read buffer is released with the result";
}

TEST_F(MlSfdAnalyzeTest, DestroyingMidReadFreesOnlyItsOwnBuffer) {
    dir_.write("movie.sfd", movie_);
    const std::vector<uint32_t> before = heapStatus();
    MlSfdAnalyze* own = new MlSfdAnalyze("mov+", "movie.sfd");
    ASSERT_EQ(own->SetBuffer(), 1);
    ASSERT_EQ(own->Start(), 1);
    delete own;
    // Lets the servers run on after the analyzer is gone, so that a read left open is dealt with
    // before the heap is compared.
    runFrames(3);
    EXPECT_EQ(heapStatus(), before);

    // Allocated from the same global heap, so if the analyzer freed a borrowed buffer, the status
    // would change.
    void* callers = IzHeapAlloc(ML_SFD_ANALYZE_SIZE, 0);
    ASSERT_NE(callers, nullptr);
    const std::vector<uint32_t> withBuffer = heapStatus();
    MlSfdAnalyze* borrowed = new MlSfdAnalyze("mov+", "movie.sfd");
    ASSERT_EQ(borrowed->SetBuffer(callers), 1);
    ASSERT_EQ(borrowed->Start(), 1);
    delete borrowed;
    runFrames(3);
    EXPECT_EQ(heapStatus(), withBuffer) << "the caller's buffer stays allocated";
    IzHeapFree(callers, 0);
}

TEST_F(MlSfdAnalyzeTest, BufferFromAFullHeapLeavesTheAnalyzerNotReady) {
    std::vector<unsigned char> area(8192);
    // 8192 bytes cannot hold the 20480-byte buffer. Both heaps are declared before the analyzer,
    // so they outlive it and its buffer can still be released.
    IzHeap small(area.data(), static_cast<unsigned>(area.size()), 32);
    std::vector<unsigned char> large(64 * 1024);
    IzHeap roomy(large.data(), static_cast<unsigned>(large.size()), 32);
    MlSfdAnalyze analyze("mov+", "movie.sfd");
    EXPECT_EQ(analyze.SetBuffer(&small), 0);
    EXPECT_FALSE(analyze.TestStatus(ML_SFD_ANALYZE_READY));
    EXPECT_EQ(analyze.SetBuffer(static_cast<void*>(nullptr)), 0);

    // A failed SetBuffer is no lasting error: the same analyzer accepts a larger heap.
    ASSERT_EQ(analyze.SetBuffer(&roomy), 1);
    EXPECT_TRUE(analyze.TestStatus(ML_SFD_ANALYZE_OWN_BUFFER));
    EXPECT_EQ(analyze.SetBuffer(), 1) << "already ready";
}

TEST_F(MlSfdAnalyzeTest, UnreadableFileIsReadAgainUntilItAppears) {
    MlSfdAnalyze analyze("mov+", "late.sfd");
    ASSERT_EQ(analyze.SetBuffer(), 1);
    ASSERT_EQ(analyze.Start(), 1);
    // A missing file leaves the analyzer waiting and not in error, so no second Start is needed
    // once the file is written.
    for (int frame = 0; frame < 20; frame++) {
        analyze.Main();
        runFrames(1);
    }
    EXPECT_EQ(analyze.Get(), nullptr);
    EXPECT_TRUE(analyze.TestStatus(ML_SFD_ANALYZE_WAITING));
    dir_.write("late.sfd", movie_);
    EXPECT_GE(framesUntilResult(analyze), 0);
    expectMovieHeader(analyze.Get());
}

}  // namespace
