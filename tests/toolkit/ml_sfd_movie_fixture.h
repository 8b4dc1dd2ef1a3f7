// Test helpers of the movie objects: the movie library and the movie system
// started over a global heap of the test's own with a 17 MiB row block, the
// frame loop driven by hand (the library's servers on a simulated vertical
// blank, then the movie server step), and a complete movie object whose
// display counts the frames it is handed instead of making textures.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "system/iz_heap.h"
#include "tests/middleware/movie_mw_env.h"
#include "tests/system/iz_print_capture.h"
#include "toolkit/movie/ml_sfd_work.h"
#include "tests/common/zero_area.h"

class CountingSfdMovie : public MlSfdWork {
public:
    int CreateTexture() override {
        textures++;
        return createResult;
    }
    void DestroyTexture() override { textureDrops++; }
    void _setupFrame(void*, MwsfdFrmObj* frame) override {
        frames++;
        lastFrame = frame->fno;
    }
    using IzBase::ClearStatus;
    using IzBase::SetStatus;

    int createResult = 1;
    int textures = 0;
    int textureDrops = 0;
    int frames = 0;
    int lastFrame = -1;
};

class MlSfdMovieEnv : public mwtest::MwEnv {
protected:
    static constexpr unsigned kRowBlock = 0x1100000;

    void SetUp() override {
        mwtest::MwEnv::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        if (!mplextest::onPath("mpeg2enc")) {
            GTEST_SKIP() << "mpeg2enc not installed";
        }
        area_.assign(8u << 20);
        heap_ = std::make_unique<IzHeap>(area_.data(), static_cast<unsigned>(area_.size()), 32);
        previousHeap_ = IzHeapGetGlobal();
        IzHeapSetGlobal(heap_.get());
        started_ = true;
        ASSERT_EQ(MlSfdSystemSetup(60.0f, 1), 1);
        block_.reset(std::aligned_alloc(64, kRowBlock));
        ASSERT_NE(block_, nullptr);
    }
    void TearDown() override {
        if (started_) {
            MlSfdSystemFinish();
            IzHeapSetGlobal(previousHeap_);
        }
        mwtest::MwEnv::TearDown();
    }
    // Set-up that a derived fixture may go on from.
    bool ready() const { return started_ && !HasFatalFailure() && !IsSkipped(); }
    void* block() { return block_.get(); }
    void step() {
        Tick(nullptr, false);
        MlSfdSystemServer();
    }
    template <class F> bool stepUntil(F pred, int steps = 2000) {
        for (int i = 0; i < steps && !pred(); i++) {
            step();
        }
        return pred();
    }
    // A SFD movie of the given video closed by the system stream's end code,
    // as the game's movie files are.
    static sfdw::Bytes closedSfd(const std::vector<uint8_t>& video, int w, int h, int frames, bool with_kdx) {
        sfdw::Bytes movie = mwtest::BuildSfd(video, w, h, frames, with_kdx);
        sfdw::append(movie, sfdw::Bytes{0x00, 0x00, 0x01, 0xB9});
        return movie;
    }
    // The game's playback record.
    static MlSfdParam gameParam() {
        MlSfdParam p = {};
        p.max_bps = 0x1E00000;
        p.frame_pool = 5;
        p.input_sec = 1;
        p.composition = 17;
        p.buffer_format = 3;
        return p;
    }
    static std::vector<uint32_t> heapStatus() {
        IzHeapStatus status = {};
        IzHeapGetStatus(&status, 0);
        return {status.usedBytes, status.usedCount};
    }

    IzPrintCapture capture_;

private:
    struct FreeDeleter {
        void operator()(void* p) const { std::free(p); }
    };
    testarea::ZeroArea<> area_;
    std::unique_ptr<IzHeap> heap_;
    IzHeap* previousHeap_ = nullptr;
    std::unique_ptr<void, FreeDeleter> block_;
    bool started_ = false;
};
