// The tree writer's scratch folders and the outside programs it runs in
// them, so that no stop leaves a folder behind: a folder is held (flock) while
// in use and removed at its end, a stop signal removes it after ending the
// program that runs, and a folder whose writer was killed goes at the next
// writer's first folder.
#pragma once

#include <string>
#include <vector>

namespace makefs {

// Takes SIGINT, SIGQUIT, SIGTERM and SIGHUP on a thread of its own, and of
// them those the caller does not ignore (nohup's SIGHUP stays ignored): a stop
// ends the program that runs (SIGTERM, then SIGKILL after 5 s) and reaps it,
// removes the scratch folders, and ends the process by that signal at its
// default action, without a core file. The same thread takes SIGCHLD and
// reaps the programs RunScratchProgram starts, so that it takes a stop that
// came before a program's end first. No handler runs on any thread (under
// qemu-i386 a thread returning from one goes on with another thread's
// identity, docs/signals.md). Call first in main, before any thread starts:
// every thread keeps the four and SIGCHLD blocked. An ignored SIGCHLD is set
// to its default.
void OpenScratchStops();

// The folder scratch folders go in: $TMPDIR when it is set and not empty,
// else the build folder (the one above the program's own folder,
// build/bin/make_fs -> build); "" when neither is known.
std::string ScratchParent();

// Removes every scratch folder ("make_fs.XXXXXX") of this user in parent that
// no running writer holds; the number removed.
int SweepScratch(const std::string& parent);

// A folder in use, as the module lists it for a stop.
struct ScratchFolder;

// A private scratch folder under ScratchParent(), held while the object
// lives and removed with its files when it goes. Its making first sweeps
// the parent.
class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    bool ok() const { return !path_.empty(); }
    // Where the folder was to go, for messages.
    const std::string& parent() const { return parent_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string parent_;
    std::string path_;
    ScratchFolder* folder_ = nullptr;
};

// Runs a program (args[0] searched in PATH) with stdin from `input` and
// stdout and stderr to /dev/null, the stop signals and SIGCHLD unblocked; its
// exit status, or -1. A stop that reaches the process before the program has
// ended ends the program if it still runs and then the process, by the stop,
// however the program ended (by the signal or with a status of its own):
// the call does not return. A SIGKILL of the process ends the program too
// (the parent-death signal, SIGKILL). Call from the main thread: the kernel
// sends that signal when the thread that started the program ends.
int RunScratchProgram(const std::vector<std::string>& args, const std::string& input);

}  // namespace makefs
