/*
 * Answers questions about processes from the text files under /proc. ReadProcess parses one stat
 * file and the state checks build on it; a state of '?' stands for a process that could not be
 * read. Identify pairs a pid with its start time, and Running and Ends take that pair so that a
 * reused pid is not mistaken for the first process.
 */
#include "tests/common/process_info.h"

#include <filesystem>
#include <sstream>

#include "tests/common/test_env.h"
#include "tests/common/wait_until.h"

namespace testenv {

ProcessInfo ReadProcess(int pid) {
    ProcessInfo info;
    std::string stat;
    if (!readFile("/proc/" + std::to_string(pid) + "/stat", &stat)) {
        return info;
    }
    // The command's name, in parentheses, may hold spaces: the fields start
    // after the last ')'.
    const size_t end = stat.rfind(')');
    // In "42 (my app) S 7", end + 2 skips the parenthesis and the space and lands on S.
    if (end == std::string::npos || end + 2 >= stat.size()) {
        return info;
    }
    std::istringstream fields(stat.substr(end + 2));
    std::string field;
    long long utime = 0;
    // The pid and the name are fields 1 and 2, so the count resumes at 3.
    for (int i = 3; fields >> field; i++) {
        if (i == 3) {
            info.state = field[0];
        } else if (i == 4) {
            info.parent = std::stoi(field);
        } else if (i == 14) {
            utime = std::stoll(field);
        } else if (i == 15) {
            info.cpuTicks = utime + std::stoll(field);
        } else if (i == 22) {
            info.startTicks = std::stoll(field);
            break;
        }
    }
    return info;
}

ProcessRef Identify(int pid) {
    const ProcessInfo info = ReadProcess(pid);
    if (info.state == '?') {
        return {};
    }
    return {pid, info.startTicks};
}

bool Running(const ProcessRef& process) {
    if (process.pid <= 0) {
        return false;
    }
    const ProcessInfo info = ReadProcess(process.pid);
    // A zombie counts as ended, though its pid stays taken until it is reaped. A pid noted with
    // start 1000 and now found with 5000 belongs to another process.
    return info.state != '?' && info.state != 'Z' && info.startTicks == process.startTicks;
}

// testwait::Until multiplies the limit by the run's time factor.
bool Ends(const ProcessRef& process, std::chrono::milliseconds limit) {
    return bool(testwait::Until([&] { return !Running(process); }, "a process's end", limit));
}

bool ProcessStopped(int pid) {
    const char state = ReadProcess(pid).state;
    return state == 'T' || state == 't';
}

std::string CommandLine(int pid) {
    std::string cmdline;
    if (!readFile("/proc/" + std::to_string(pid) + "/cmdline", &cmdline)) {
        return "";
    }
    // Null bytes separate the arguments; as spaces, they let a search word span two arguments.
    for (char& c : cmdline) {
        if (c == '\0') {
            c = ' ';
        }
    }
    return cmdline;
}

namespace {

// The processes whose command line holds word and that pass keep(info).
template <class Keep>
std::vector<int> Processes(const std::string& word, Keep keep) {
    std::vector<int> found;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const int pid = std::stoi(name);
        // A process may exit after it was listed; both reads then give default values instead of
        // failing.
        if (keep(ReadProcess(pid)) && CommandLine(pid).find(word) != std::string::npos) {
            found.push_back(pid);
        }
    }
    return found;
}

}  // namespace

std::vector<int> ChildrenNamed(int parent, const std::string& word) {
    return Processes(word, [parent](const ProcessInfo& info) { return info.parent == parent; });
}

std::vector<int> ProcessesNamed(const std::string& word) {
    return Processes(word, [](const ProcessInfo& info) { return info.state != '?' && info.state != 'Z'; });
}

}  // namespace testenv
