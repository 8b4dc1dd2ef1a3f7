// What the runs of the game program on the generated data tree share: the
// tree written into a temporary folder, the game's log, photographs of the
// back buffer and the game started as its program starts it, with the
// cabinet input of a replay script and a recorder that sees every frame.
#pragma once

#include <GL/gl.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/app/app_call.h"
#include "game/app/startup.h"
#include "graphics/kf_varn/kf_notify.h"
#include "system/iz_error.h"
#include "system/varn/iz_timer.h"
#include "tests/common/test_env.h"
#include "tools/make_fs/fs_manifest.h"
#include "tools/make_fs/fs_tree.h"
#include "tools/make_fs/photo.h"

namespace playrun {

namespace fs = std::filesystem;

// Photographs of the back buffer, as the scripted plays take them.
inline void SaveFrame(const std::string& path, int w, int h) { photo::Save(path, w, h); }

// How many distinct colours the back buffer shows (a blank frame shows one).
inline int ColourCount(int w, int h) { return photo::ColourCount(photo::ReadBack(w, h)); }

// The game's log: the start-up restarts the error system (which drops any
// capture installed before it), so a run installs CollectLog once its
// window is up.
inline std::string& GameLog() {
    static std::string log;
    return log;
}
inline void CollectLog(const char* text) { GameLog() += text; }

inline double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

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
    GameLog().clear();
    AppCallSetRecorder(&recorder);
    char arg0[] = "game";
    char* argv[] = {arg0, nullptr};
    const int result = TarqMain(1, argv);
    AppCallSetRecorder(nullptr);
    IzTimerSystemFinish();
    _izErrorSystemFinish();
    fs::current_path(before);
    unsetenv("VARENHOLT_STATE_DIR");
    return result;
}

}  // namespace playrun
