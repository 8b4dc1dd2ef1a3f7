// Shared helpers of the test programs: temporary folders, the X display and
// the run's time factor.
#pragma once
#include <chrono>
#include <string>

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
// read once; 1 when unset or not a factor (ParseTimeFactor).
double TimeFactor();
// The factor a value of ARCADE_TEST_TIME_FACTOR gives: a decimal number from
// 1 to 1000 ("2.5"), else 1 (nullptr: unset).
double ParseTimeFactor(const char* text);
// A bound of a quiet machine multiplied by the run's time factor.
std::chrono::milliseconds Scaled(std::chrono::milliseconds quiet);
// A bound in whole seconds (a command's timeout, a program's bound given in
// its environment), as on a quiet machine, times the time factor.
int ScaledSeconds(int quietSeconds);

}  // namespace testenv
