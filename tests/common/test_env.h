// Shared helpers of the test programs: temporary folders, the X display and
// the run's time factor.
#pragma once
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace testenv {

// A fresh folder below the system's temporary folder, removed with its
// contents when the object goes out of scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes bytes to a file in the folder and returns its full path.
    std::string write(const std::string& name, const void* data, size_t size) const;
    std::string write(const std::string& name, const std::string& text) const {
        return write(name, text.data(), text.size());
    }

private:
    std::string path_;
};

// Reads a whole file; returns false when it cannot be read.
bool readFile(const std::string& path, std::string* out);

// The X display the test command provides ($DISPLAY); empty when none.
std::string displayName();

// The checkout's root folder, the tests' own folder and the build folder. Kept out of the test
// programs' compile lines so their objects do not depend on where the
// checkout lies (a second clone then compiles from the cache).
std::string sourceDir();
std::string testDataDir();
// The build folder the test programs belong to (its bin/ holds the game).
std::string buildDir();

// The run's time factor: every bound of a wait in the tests (a net for a
// hang, set for an 8-core machine with nothing else to do) is multiplied by
// it, as CTest multiplies each test's TIMEOUT. tools/test sets it in
// ARCADE_TEST_TIME_FACTOR from the machine's load (tools/lib/time-factor.bash);
// read once; 1 when unset, empty or no number (ParseTimeFactor).
double TimeFactor();
// The largest factor (time_factor_max of tools/lib/time-factor.bash).
constexpr double kMaxTimeFactor = 1000;
// The factor a value of ARCADE_TEST_TIME_FACTOR gives: a decimal number
// ("2.5"), at least 1 and at most kMaxTimeFactor; 1 when it is no decimal
// number (nullptr: unset; "" counts as unset).
double ParseTimeFactor(const char* text);
// A bound of a quiet machine multiplied by the run's time factor.
std::chrono::milliseconds Scaled(std::chrono::milliseconds quiet);
// A bound in whole seconds (a command's timeout, a program's bound given in
// its environment), as on a quiet machine, times the time factor.
int ScaledSeconds(int quietSeconds);

// The bounds of the boot program's watch over a replayed game
// (play_replay, tools/make_fs/game_watch.cpp) for a test's run: its
// defaults, a person's play's, times the run's time factor. The game's end
// after a stop (ARCADE_PLAY_STOP_SECONDS, 60 s) and a start that draws no
// frame (ARCADE_PLAY_FRAME_SECONDS, 600 s) are ended with SIGKILL past them,
// which a loaded machine's start-up or shut-down must not reach. Every test
// that runs a replayed game (tools/play --replay or play_replay) passes
// them.
std::vector<std::pair<std::string, std::string>> ReplayBounds();
// The same as a shell command's assignments, "NAME=VALUE NAME=VALUE ", to
// put before the command (or among env's arguments).
std::string ReplayBoundsAssignments();

}  // namespace testenv
