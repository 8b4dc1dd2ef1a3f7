// What the runs of the game program on the generated data tree share: the
// tree written into a temporary folder, the game's log, photographs of the
// back buffer and the game started as its program starts it, with the
// cabinet input of a replay script and a recorder that sees every frame.
#pragma once

#include <GL/gl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cabinet/platform/am_jvs.h"
#include "game/app/app_call.h"
#include "game/app/app_clock.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/mini_game_tbl.h"
#include "game/app/sfd_mgr.h"
#include "game/app/startup.h"
#include "graphics/kf_varn/kf_notify.h"
#include "system/iz_error.h"
#include "system/varn/iz_timer.h"
#include "tests/common/test_env.h"
#include "tools/make_fs/fs_manifest.h"
#include "tools/make_fs/fs_tree.h"
#include "tools/make_fs/log_check.h"
#include "tools/make_fs/photo.h"

namespace playrun {

namespace fs = std::filesystem;

// Photographs of the back buffer, as the scripted plays take them.
inline void SaveFrame(const std::string& path, int w, int h) { photo::Save(path, w, h); }

// How many distinct colours the back buffer shows (a blank frame shows one).
inline int ColourCount(int w, int h) { return photo::ColourCount(photo::ReadBack(w, h)); }

// The game's log: the start-up restarts the error system (which drops any
// capture installed before it), so a run installs CollectLog once its
// window is up. RunGame adds what the game wrote to its standard output and
// error (the arcade server's lines, the scene kit's log, the prints).
inline std::string& GameLog() {
    static std::string log;
    return log;
}
inline void CollectLog(const char* text) { GameLog() += text; }

// The process's standard output and error caught in a file while the game
// runs; Finish puts them back, passes the text on to standard error (the
// test's log keeps the game's output) and returns it.
class OutputCapture {
public:
    OutputCapture() : file_(std::tmpfile()) {
        std::fflush(nullptr);
        for (int fd = 1; fd <= 2; fd++) {
            saved_[fd - 1] = file_ ? dup(fd) : -1;
            if (saved_[fd - 1] >= 0) {
                dup2(fileno(file_), fd);
            }
        }
    }
    ~OutputCapture() { Finish(); }
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    std::string Finish() {
        std::string text;
        if (file_ == nullptr) {
            return text;
        }
        std::fflush(nullptr);
        for (int fd = 1; fd <= 2; fd++) {
            if (saved_[fd - 1] >= 0) {
                dup2(saved_[fd - 1], fd);
                close(saved_[fd - 1]);
            }
        }
        std::rewind(file_);
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file_)) > 0;) {
            text.append(buffer, n);
        }
        std::fclose(file_);
        file_ = nullptr;
        std::fwrite(text.data(), 1, text.size(), stderr);
        return text;
    }

private:
    std::FILE* file_;
    int saved_[2] = {-1, -1};
};

inline double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Frame pacing without its idle wait: the frame-rate manager's clock reads
// the system timer plus an offset that SkipIdleWait moves on as a frame's
// wait begins, to the end of the frame's least ticks when the frame's work
// ended sooner. The wait then ends at its first reading with the ticks an
// idle machine's wait ends with (a whole 60 Hz frame, scale 1); a frame whose
// work took longer counts its real ticks as before. Screens that last a
// number of frames (the warning's 600) last them without waiting out the
// wall clock; the game's other clocks and the sound and movie threads keep
// the wall clock.
namespace idlewait {

inline IzTimerCount s_offset = 0;

inline IzTimerCount Clock() { return IzTimerSystemGetCount() + s_offset; }

inline void Install() {
    s_offset = 0;
    AppClockSetSource(nullptr, Clock);
}

inline void Remove() { AppClockSetSource(nullptr, nullptr); }

// Called just before the frame's wait ("CFrameRateMgr::Exec"). With frames
// above 1 the frame counts that many 60 Hz frames of ticks (the frame-rate
// manager counts four at most), so game time moves on that much faster.
inline void SkipIdleWait(int frames = 1) {
    const CFrameRateMgr* f = pFrameRateMgr;
    if (f == nullptr || f->mode != 0 || f->tickLength <= 0) {
        return;
    }
    const int64_t multiple = f->tickMultiple > 0 ? f->tickMultiple : 1;
    const int64_t least = std::max<int64_t>(
        {f->minTicks, 1, int64_t(std::min(frames, 4)) * int64_t(FRAMERATE_STANDARD_MIN_TICKS)});
    const int64_t ticks = (least + multiple - 1) / multiple * multiple;
    const IzTimerCount due = f->lastTime + IzTimerCount(ticks) * IzTimerCount(f->tickLength);
    const IzTimerCount now = Clock();
    if (now < due) {
        s_offset += due - now;
    }
}

// The wait skipped unless a movie is loaded or playing: a movie's pictures
// follow its sound's wall clock, so its frames keep their wait (and a screen
// that ends with its movie keeps its number of frames).
inline void SkipIdleWaitOutsideMovies(int frames = 1) {
    if (!(pSfdMgr && (pSfdMgr->IsPlay(0) || pSfdMgr->IsPlay(1)))) {
        SkipIdleWait(frames);
    }
}

}  // namespace idlewait

// The data tree under root/fs: the generated banks, movies and sounds of the
// project manifest (language 0: the other languages' voice archives are
// never read), and the committed shaders and effect data. Under CTest the
// run's warm-up has written the tree once (ARCADE_RUN_TREE, marked complete
// by its ".complete" file) and root/fs links to it instead; the game only
// reads its tree. Empty on success, else the first problem.
inline std::string WriteRunTree(const std::string& root) {
    const char* shared = std::getenv("ARCADE_RUN_TREE");
    if (shared != nullptr && *shared != '\0' && fs::exists(fs::path(shared) / ".complete")) {
        fs::create_directory_symlink(shared, root + "/fs");
        fs::create_directories(root + "/run");
        fs::create_directories(root + "/state");
        return "";
    }
    std::string text;
    if (!makefs::ReadFile(testenv::sourceDir() + "/fs-src/manifest.txt", &text)) {
        return "cannot read the manifest";
    }
    makefs::Manifest manifest = makefs::ParseManifest(text);
    if (!manifest.errors.empty()) {
        return manifest.errors.front();
    }
    std::erase_if(manifest.archives, [](const makefs::ArchiveRow& a) {
        return a.file == "voice_en.afs" || a.file == "voice_cn.afs";
    });
    const makefs::TreeReport tree = makefs::WriteTree(manifest, root + "/fs");
    if (!tree.errors.empty()) {
        return tree.errors.front();
    }
    fs::create_directory_symlink(testenv::sourceDir() + "/fs/shader", root + "/fs/shader");
    fs::create_directory_symlink(testenv::sourceDir() + "/fs/effect", root + "/fs/effect");
    fs::create_directories(root + "/run");
    fs::create_directories(root + "/state");
    return "";
}

// Every mini game's time limit (1/60 s) cut to at most limit for one run,
// the table put back after.
class TimeLimits {
public:
    explicit TimeLimits(float limit) {
        std::memcpy(saved_, g_MiniGameTbl, sizeof(saved_));
        for (MINIGAME_TBL& row : g_MiniGameTbl) {
            row.timeLimit = std::min(row.timeLimit, limit);
        }
    }
    ~TimeLimits() { std::memcpy(g_MiniGameTbl, saved_, sizeof(saved_)); }
    TimeLimits(const TimeLimits&) = delete;
    TimeLimits& operator=(const TimeLimits&) = delete;

private:
    MINIGAME_TBL saved_[MINIGAME_NUM];
};

// Runs the game program's start-up in root/run with its saved state under
// root/state, as the game program starts it, the recorder seeing every
// call; returns the program's result. The board is the simulated cabinet
// the run's script drives.
template <typename Board>
int RunGame(const std::string& root, Board& board, AppCallRecorder& recorder) {
    const fs::path before = fs::current_path();
    fs::current_path(root + "/run");
    setenv("VARENHOLT_STATE_DIR", (root + "/state").c_str(), 1);
    KfInitNotify();
    _izErrorSystemInit();
    IzTimerSystemInitialize(nullptr);
    IzTimerInitialize(nullptr);
    IzTimerClear();
    board.Install();
    // The simulated board is ready at once: the JVS reset's two one-second
    // waits for a real board's reset are skipped.
    amJvsSetSleep([](uint32_t) {});
    GameLog().clear();
    AppCallSetRecorder(&recorder);
    char arg0[] = "game";
    char* argv[] = {arg0, nullptr};
    OutputCapture output;
    const int result = TarqMain(1, argv);
    GameLog() += output.Finish();
    AppCallSetRecorder(nullptr);
    amJvsSetSleep(nullptr);
    IzTimerSystemFinish();
    _izErrorSystemFinish();
    fs::current_path(before);
    unsetenv("VARENHOLT_STATE_DIR");
    return result;
}

}  // namespace playrun
