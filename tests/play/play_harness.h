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

namespace playrun {

namespace fs = std::filesystem;

// The back buffer's pixels, RGB, bottom row first.
inline std::vector<uint8_t> ReadBack(int w, int h) {
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

// Writes the back buffer as a binary PPM (rows top first).
inline void SaveFrame(const std::string& path, int w, int h) {
    const std::vector<uint8_t> rgb = ReadBack(w, h);
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << w << " " << h << "\n255\n";
    for (int y = h - 1; y >= 0; y--) {
        f.write(reinterpret_cast<const char*>(rgb.data() + size_t(y) * w * 3), std::streamsize(w) * 3);
    }
}

// How many distinct colours the back buffer shows (a blank frame shows one).
inline int ColourCount(int w, int h) {
    const std::vector<uint8_t> rgb = ReadBack(w, h);
    std::vector<bool> seen(1 << 15, false);
    int n = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const unsigned key = unsigned(rgb[i] >> 3) << 10 | unsigned(rgb[i + 1] >> 3) << 5 | unsigned(rgb[i + 2] >> 3);
        if (!seen[key]) {
            seen[key] = true;
            n++;
        }
    }
    return n;
}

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
// never read), and the committed shaders and effect data. Empty on success,
// else the first problem.
inline std::string WriteRunTree(const std::string& root) {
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
