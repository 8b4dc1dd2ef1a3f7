// What a test leaves running is ended when the test ends. Every test
// program is a child subreaper (child_reaper_registration.cc): a process
// orphaned below it (a shell's "( ... ) &", a daemon's double fork) becomes
// its child instead of init's, so all a test started stays below the
// program. After each test, passed or failed, and at the program's end, the
// listener ends every process still running below the program (but for the
// children that were there when the test started: a suite's or an
// environment's, kept across cases, which the program's end takes), each
// named on a line of its own.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace testenv {

// This process's children, running or ended and not yet reaped (zombies),
// by pid: the children lists of each of its threads.
std::set<int> OwnChildren();

// Ends every process below this one but the children in keep and the
// processes below them. The processes are stopped level by level, from this
// program's children down: a level's processes are read from the children
// lists of the level above once every one of those has stopped (a stopped
// process cannot reap, so the pids it lists stay its children's), and each
// is held by a process descriptor (pidfd) taken while its parent is stopped
// or, for this program's own children, unreaped; every signal goes through
// it, so none can reach a later process that took a pid over. Each then
// gets SIGTERM and SIGCONT, the deepest first; what still runs after grace
// is stopped the same way again and gets SIGKILL, and this program reaps its
// children (orphans become them) until none is left.
struct Leftovers {
    std::vector<std::string> ended;    // "PID (command line)" of each process ended
    std::vector<std::string> running;  // the same of those still running after all
};
Leftovers EndLeftovers(const std::set<int>& keep, std::chrono::milliseconds grace);

// The listener that calls EndLeftovers after each test and at the
// program's end, with a line per process ended ("test cleanup: ended process
// N (command line) left running by Suite.Case"). adopts: the program is a
// child subreaper; why: when not, why not, said once at the program's start.
class ChildReaper : public ::testing::EmptyTestEventListener {
public:
    ChildReaper(bool adopts, std::string why) : adopts_(adopts), why_(std::move(why)) {}
    void OnTestProgramStart(const ::testing::UnitTest& unit) override;
    void OnTestStart(const ::testing::TestInfo& info) override;
    void OnTestEnd(const ::testing::TestInfo& info) override;
    void OnTestProgramEnd(const ::testing::UnitTest& unit) override;

private:
    void End(const std::set<int>& keep, const std::string& who);

    bool adopts_;
    std::string why_;
    std::set<int> kept_;  // the children there when the current test started
};

// The grace between SIGTERM and SIGKILL: two seconds on a quiet machine,
// multiplied by the run's time factor.
std::chrono::milliseconds LeftoverGrace();

}  // namespace testenv
