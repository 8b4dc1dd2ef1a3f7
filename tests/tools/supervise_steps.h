// The supervisor as the tests run it: its path (built as tools/play builds
// it), a step's command line, and the small helpers its tests share.
#pragma once
#include <stdio.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/test_env.h"
#include "tests/common/wait_until.h"

namespace supervisesteps {

// The supervisor's path, built if its sources are newer (as tools/play
// builds it).
inline const std::string& Supervisor() {
    static const std::string path = [] {
        std::string out;
        FILE* p = popen(("'" + testenv::sourceDir() + "/tools/build-supervisor'").c_str(), "r");
        if (p != nullptr) {
            char line[4096];
            if (fgets(line, sizeof(line), p) != nullptr) {
                out = line;
            }
            pclose(p);
        }
        while (!out.empty() && out.back() == '\n') {
            out.pop_back();
        }
        return out;
    }();
    return path;
}

inline std::vector<std::string> StepArgv(const std::string& script, const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv = {Supervisor(), "run", "--as", "test"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"--", "bash", "-c", script});
    return argv;
}

// The lines of a file.
inline std::vector<std::string> Lines(const std::string& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A word for bash, quoted: 'it'\''s'.
inline std::string Quoted(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// A supervisor's command line for a shell: runs script as its step.
inline std::string StepLine(const std::string& script, const std::string& options = "") {
    return Quoted(Supervisor()) + " run --as test " + options + " -- bash -c " + Quoted(script);
}

// Waits on the test's own clock until instant: the spread of the instants
// at which keys are typed, the delays a scenario gives.
inline void ReachInstant(std::chrono::steady_clock::time_point instant) {
    ASSERT_TRUE(testwait::Until([&] { return std::chrono::steady_clock::now() >= instant; }, "an instant of the test"));
}

}  // namespace supervisesteps
