// The operator test mode as the operator reaches it on the cabinet, played by
// the replay program (play_replay) from fs-src/replay/testmode.replay on the
// generated data tree: TEST ends the game, the game started again on the same
// state folder opens the test menu, every page is opened in turn and left
// again, the difficulty is changed on the game assignments page, EXIT goes
// back to the attract cycle, and after TEST and a third start the page shows
// the changed difficulty. Photographs and the log go to
// operator-play-screens/ of the working folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/common/test_env.h"
#include "tests/play/play_harness.h"
#include "tools/make_fs/log_check.h"
#include "tools/make_fs/photo.h"

namespace {

namespace fs = std::filesystem;

// The photographs of the script: the top menu, each page (the monitor test
// and the bookkeeping as their pages in turn) and the top menu with its
// cursor on EXIT.
std::vector<std::string> PageShots() {
    std::vector<std::string> shots = {"test-menu",       "system-information", "storage-information", "monitor-test-1",
                                      "monitor-test-2",  "coin-assignments",   "clock-setting",       "network-setting",
                                      "input-test",      "output-test",        "game-assignments",
                                      "controller-calibration"};
    for (int page = 1; page <= 11; page++) {
        shots.push_back("bookkeeping-" + std::to_string(page));
    }
    shots.push_back("backup-data-clear");
    shots.push_back("test-menu-exit");
    return shots;
}

struct Photo {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    bool ink(size_t pixel) const { return rgb[3 * pixel] > 48 || rgb[3 * pixel + 1] > 48 || rgb[3 * pixel + 2] > 48; }
    // The 16-pixel text rows (30 on the screen) that hold lit pixels.
    int textRows() const {
        int rows = 0;
        for (int row = 0; row * 16 < h; row++) {
            bool lit = false;
            for (int y = row * 16; y < row * 16 + 16 && y < h && !lit; y++) {
                for (int x = 0; x < w && !lit; x++) {
                    lit = ink(size_t(y) * size_t(w) + size_t(x));
                }
            }
            rows += lit ? 1 : 0;
        }
        return rows;
    }
};

// The text rows in which the lit pixels of two photographs differ.
std::vector<int> RowsThatDiffer(const Photo& a, const Photo& b) {
    std::vector<int> rows;
    for (int y = 0; y < a.h && y < b.h; y++) {
        for (int x = 0; x < a.w && x < b.w; x++) {
            const size_t p = size_t(y) * size_t(a.w) + size_t(x);
            if (a.ink(p) != b.ink(p)) {
                if (rows.empty() || rows.back() != y / 16) {
                    rows.push_back(y / 16);
                }
                break;
            }
        }
    }
    return rows;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        n++;
    }
    return n;
}

TEST(OperatorTestMode, EveryPageOpensAndTheChangedDifficultyIsKeptOverARestart) {
    ASSERT_FALSE(testenv::displayName().empty());
    testenv::TempDir root;
    ASSERT_EQ(playrun::WriteRunTree(root.path()), "");
    std::string prefix;
    ASSERT_TRUE(testenv::readFile(testenv::buildDir() + "/run-prefix", &prefix));
    while (!prefix.empty() && (prefix.back() == '\n' || prefix.back() == ' ')) {
        prefix.pop_back();
    }
    // The game keeps its state in ../state of its working folder; a run
    // that hangs is ended by SIGINT through the game's own shut-down, after
    // 1100 s on a quiet machine (times the run's time factor, as the shard's
    // bound), and by SIGKILL if that shut-down takes 30 s more.
    const std::string run = root.file("run");
    const std::string logFile = root.file("play.log");
    const auto seconds = [](int quiet) {
        const auto scaled = testenv::Scaled(std::chrono::seconds(quiet));
        return std::to_string(std::chrono::ceil<std::chrono::seconds>(scaled).count());
    };
    const std::string command = "cd '" + run + "' && " + testenv::ReplayBoundsAssignments() +
                                "timeout --foreground -s INT -k " + seconds(30) + " " + seconds(1100) + " " + prefix +
                                " '" + testenv::buildDir() + "/bin/play_replay' '" +
                                testenv::sourceDir() + "/fs-src/replay/testmode.replay' >'" + logFile + "' 2>&1";
    const int status = std::system(command.c_str());

    const std::string shots = fs::absolute("operator-play-screens").string();
    fs::remove_all(shots);
    fs::create_directories(shots);
    for (const fs::directory_entry& e : fs::directory_iterator(run)) {
        if (e.path().extension() == ".ppm") {
            fs::copy_file(e.path(), shots + "/" + e.path().filename().string());
        }
    }
    fs::copy_file(logFile, shots + "/log.txt");
    std::string log;
    ASSERT_TRUE(testenv::readFile(logFile, &log));
    const std::string tail = log.size() > 6000 ? log.substr(log.size() - 6000) : log;
    ASSERT_TRUE(WIFEXITED(status)) << tail;
    EXPECT_EQ(WEXITSTATUS(status), 0) << tail;

    // Three starts: TEST ended the first two, and each later start took the
    // marker the one before left and opened the test mode.
    EXPECT_EQ(Count(log, "the game starts again on the same state folder"), 2u) << tail;
    EXPECT_EQ(Count(log, "boot: /tmp/tarqboot/test was left"), 2u) << tail;
    // Leaving the game assignments page stored the settings.
    EXPECT_GE(Count(log, "SAVE PARAM"), 1u) << tail;
    for (const char* missing : {"couldn't init databank", "cannot be loaded", "cannot write the photograph"}) {
        EXPECT_EQ(log.find(missing), std::string::npos) << missing;
    }
    EXPECT_NE(log.find("photograph game-assignments-kept.ppm"), std::string::npos) << "the script's end: " << tail;
    // No line at error or fatal level: the later starts over the same state
    // folder find every system record whole (the first start wrote the
    // defaults back).
    EXPECT_EQ(logcheck::UnexpectedErrors(log), "");

    // Every page shows lines of text on black, and each is a page of its
    // own: no photograph repeats another (a link that opened nothing would
    // show the menu again).
    std::map<std::string, Photo> photos;
    for (const std::string& name : PageShots()) {
        Photo& p = photos[name];
        ASSERT_TRUE(photo::Load(run + "/" + name + ".ppm", &p.w, &p.h, &p.rgb)) << name;
        EXPECT_EQ(p.w, 640) << name;
        EXPECT_EQ(p.h, 480) << name;
        EXPECT_GE(photo::ColourCount(p.rgb), 2) << name << " is blank";
        EXPECT_GE(p.textRows(), 2) << name << " shows no lines of text";
    }
    for (auto a = photos.begin(); a != photos.end(); ++a) {
        for (auto b = std::next(a); b != photos.end(); ++b) {
            EXPECT_TRUE(a->second.rgb != b->second.rgb) << a->first << " and " << b->first << " are the same picture";
        }
    }

    // The difficulty: TEST changed its line and no other, and after the
    // restart the page shows the line as it was changed.
    Photo changed, kept;
    ASSERT_TRUE(photo::Load(run + "/game-assignments-changed.ppm", &changed.w, &changed.h, &changed.rgb));
    ASSERT_TRUE(photo::Load(run + "/game-assignments-kept.ppm", &kept.w, &kept.h, &kept.rgb));
    EXPECT_EQ(RowsThatDiffer(photos["game-assignments"], changed).size(), 1u);
    EXPECT_EQ(RowsThatDiffer(changed, kept), std::vector<int>{}) << "the changed difficulty is kept";

    // Back in the attract cycle after EXIT.
    Photo advertise;
    ASSERT_TRUE(photo::Load(run + "/advertise.ppm", &advertise.w, &advertise.h, &advertise.rgb));
    EXPECT_GE(photo::ColourCount(advertise.rgb), 3);
}

}  // namespace
