// The cabinet's boot program around the game program (play_replay), with
// the cabinet's inputs from a script of steps or from the game's window.
//     play_replay [--power-on] <script> [game arguments]
//     play_replay [--power-on] --panel [game arguments]
//     play_replay --state-check
// The run holds its state folder for as long as it runs (vhStateHold): a
// second run on it ends at once with status 1, the folder and its holder
// named in the last line, nothing in it changed.
// --state-check only asks whether the folder is free: 0 when it is (nothing
// held after), kStateHeld after the same last line when a run holds it or it
// cannot be made or opened.
// --power-on (tools/play's) first checks that every state file is absent or
// readable (a run with one that is not ends at once with status 1, its line
// last, the folder unchanged but for the hold's state.lock), then removes the
// temporary files that writes cut by a kill left, and empties the simulated
// /tmp of the state folder.
// Each start of the game runs in a process of its own, which starts as the
// game program does (system services, the simulated I/O board, the game's
// start-up) with SIGINT and SIGTERM at their defaults until the game takes
// them, so that an interrupt ends it at any moment.
//
// With a script, its steps are fed through the board frame by frame; a
// "quit" step ends the game, otherwise it runs on after the script for a
// person to watch. Photographs the script asks for go to the working folder.
// A wait that passes its bound (or a "quit after" bound that comes before the
// script's end) ends the game through its own shut-down and the run with
// status 4, after a line that names the step, its line, what it waited for
// and where the game was. When the game ends with steps of the script still
// to come (TEST ends it), the game is started again on the same state folder
// and the script goes on from there.
//
// With --panel a person plays on the keyboard and mouse of the game's window
// (tools/make_fs/panel_play.h), and the game is started again whenever it
// ends by itself (TEST ends it) with status 0.
//
// One request to stop (SIGINT, SIGTERM or SIGHUP, however often it reaches
// this program: game_watch.h) goes on to the running start, a process group
// of its own, and no start follows; the run then ends with 128 plus the
// signal's number (130 for an interrupt, as a shell reports a program the
// signal ended), whether the game was still starting (the signal at its
// default ends it) or had taken the signal and shut down, unless the game
// ended with a fault. A second request, or a game still running when the
// bound after the first has passed, ends the game with SIGKILL, with the same
// status; a replayed game that draws no frame for ten minutes is ended so
// too, with status 4. SIGTSTP (Ctrl-Z) stops the game and this program until
// SIGCONT. Each start's output passes through this program on its way to
// ours, which reads it for lines at error or fatal level (log_check.h): a run
// that printed any line the run does not expect ends with status 3 (unless
// the game's own status is already a failure) after listing them. Output
// that cannot be written (its reader gone: SIGPIPE is ignored here) is
// dropped, and the run goes on to its end as before.
#pragma once

#include <cstddef>
#include <functional>

#include "tools/make_fs/replay.h"

namespace bootprogram {

// What one scripted start of the game tells the boot program when it ends.
struct Progress {
    size_t next = 0;  // the script's next step
    int quit = 0;     // a quit step ended it
    int failed = 0;   // a bound of the script ended it
};

// One start of the game, run in the start's own process: its status.
struct Game {
    // A person's play, with the game program's arguments.
    std::function<int(int argc, char** argv)> panel;
    // A scripted start from step first of script; fills progress.
    std::function<int(const replay::Script& script, size_t first, Progress* progress, int argc, char** argv)>
        scripted;
};

// --state-check's status when the folder cannot be had (a status no
// earlier boot program gave for a command line it did not know).
constexpr int kStateHeld = 75;

// The boot program on its command line (above): the run's status.
int Main(int argc, char** argv, const Game& game);

// Ends the process with the run's status. A run a stop signal ended (its
// status 128 plus that signal) ends by the signal itself, at its default, as
// a terminal program does: the shell or script that started it sees it
// ended by the signal (a script that runs it stops on Ctrl-C too) and
// reports the same 130, 143 or 129.
[[noreturn]] void EndRun(int status);

}  // namespace bootprogram
