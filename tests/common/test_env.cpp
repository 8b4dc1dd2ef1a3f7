/*
 * Gives tests their scratch folders, file reading, build-time paths and time bounds. The bounds
 * form a chain: ParseTimeFactor turns the environment's text into a factor, TimeFactor keeps it
 * for the process, Scaled multiplies milliseconds by it, and ScaledSeconds and the replay bounds
 * build on that. A malformed factor counts as 1, so a bound is not shortened.
 */
#include "tests/common/test_env.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testenv {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "arcade-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so tmpl is the real path afterwards.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const void* data, size_t size) const {
    std::string full = file(name);
    // Lets name hold subfolders, as in "a/b.bin".
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream out(full, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return full;
}

bool readFile(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    // An empty file inserts nothing and sets ss's fail bit, yet still yields "" and true.
    ss << in.rdbuf();
    *out = ss.str();
    return true;
}

std::string displayName() {
    const char* d = std::getenv("DISPLAY");
    return d ? d : "";
}

std::string sourceDir() { return ARCADE_SOURCE_DIR; }

std::string testDataDir() { return ARCADE_TEST_DATA_DIR; }

std::string buildDir() { return ARCADE_BUILD_DIR; }

double ParseTimeFactor(const char* text) {
    if (text == nullptr) {
        return 1.0;
    }
    // Digits, then a point and digits if any: no sign, exponent or blank,
    // which strtod would take.
    const char* p = text;
    size_t whole = 0;
    while (*p >= '0' && *p <= '9') {
        p++;
        whole++;
    }
    // ".5" stops here and gives 1; "2." fails the digit check after the point.
    if (whole == 0) {
        return 1.0;
    }
    if (*p == '.') {
        p++;
        if (!(*p >= '0' && *p <= '9')) {
            return 1.0;
        }
        while (*p >= '0' && *p <= '9') {
            p++;
        }
    }
    if (*p != '\0') {
        return 1.0;
    }
    // A number past the largest factor is taken as it, one below 1 as 1.
    return std::clamp(std::strtod(text, nullptr), 1.0, kMaxTimeFactor);
}

double TimeFactor() {
    // Later changes to the variable have no effect.
    static const double factor = ParseTimeFactor(std::getenv("ARCADE_TEST_TIME_FACTOR"));
    return factor;
}

std::chrono::milliseconds Scaled(std::chrono::milliseconds quiet) {
    return std::chrono::milliseconds(static_cast<long long>(std::ceil(double(quiet.count()) * TimeFactor())));
}

int ScaledSeconds(int quietSeconds) {
    const auto ms = Scaled(std::chrono::seconds(quietSeconds)).count();
    // Rounds up to whole seconds: 1 s at factor 1.2 is 1200 ms, which gives 2.
    return int((ms + 999) / 1000);
}

std::vector<std::pair<std::string, std::string>> ReplayBounds() {
    return {{"ARCADE_PLAY_STOP_SECONDS", std::to_string(ScaledSeconds(60))},
            {"ARCADE_PLAY_FRAME_SECONDS", std::to_string(ScaledSeconds(600))}};
}

std::string ReplayBoundsAssignments() {
    std::string words;
    for (const auto& [name, value] : ReplayBounds()) {
        // The trailing space lets a command follow directly.
        words += name + "=" + value + " ";
    }
    return words;
}

}  // namespace testenv
