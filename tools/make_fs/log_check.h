// The game's own output read for its lines at error or fatal level: what a
// replayed run (play_replay, the credit plays, the operator run, the play
// command) must not print unless it expects the line.
//
// The game prints through several channels, each with its own marks:
// - the engine's error system: an address field ("00000000/" or
//   "00000000(TAG)/") opens every error and fatal line (IzErrorPrint,
//   IzErrorPrintFatal, the heaps' "Illegal free call"); log lines
//   (IzLogPrint) and plain prints carry none. A few progress notices go
//   through the error print by design (device assignments, shader sizes,
//   mode changes, the frame buffer's set-up, the common textures' release,
//   the movie volume, the operator test mode's stored settings and two of
//   its pages' destructors) and are read as notices;
// - the scene kit's log (SpkLogPrint): "[Doz][Err]" opens its errors, and
//   its heap reports an illegal free without a newline;
// - the arcade server (standard output): "ArcadeInit: Fatal error.", the
//   JVS exchange's "err=" lines and "Err: JVS node was not found" are
//   errors; a system record read as broken takes its default and is written
//   back, a warning on a start over a fresh state folder but an error on a
//   later start over the same folder (the first start wrote it back). The
//   static record is the exception: a fresh board holds it and its default
//   is never written back, so it is an error at any start;
// - the stand-ins: "state: cannot read the state file" is fatal (the game
//   does not start, or the device that keeps the file does not open).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace logcheck {

enum class Level { Plain, Notice, Warning, Error, Fatal };

// The line play_replay prints when it starts the game again on the same
// state folder: what follows it belongs to a later start.
inline constexpr std::string_view kRestartLine = "the game starts again on the same state folder";

// The level of one line (without its newline). laterStart: the line comes
// from a start after the first over the same state folder.
Level LevelOf(std::string_view line, bool laterStart = false);

// Whether a pattern matches the whole text. In a pattern '#' stands for one
// or more decimal digits, '!' for a decimal number other than 0, '%' for a
// hexadecimal number ("0x...") other than 0, '~' for one or more characters
// other than a space, '*' for any characters; every other character for
// itself.
bool Matches(std::string_view pattern, std::string_view text);

// A line a run expects at error or fatal level: a pattern (Matches) of the
// whole line, and why the run expects it.
struct Expected {
    const char* pattern;
    const char* reason;
};

// The lines every replayed run expects at error or fatal level.
const std::vector<Expected>& ExpectedLines();

// Reads a run's output line by line (text may come in pieces) and keeps its
// lines at error or fatal level that no expected line matches.
class Checker {
public:
    explicit Checker(const std::vector<Expected>& expected = ExpectedLines());
    // Takes more of the output; a line is judged once its newline arrives.
    void Feed(std::string_view text);
    // Judges a last line that has no newline.
    void Finish();
    // What follows belongs to a later start over the same state folder.
    void LaterStart() { laterStart_ = true; }
    // The unexpected lines, each with its newline, in order.
    const std::string& Unexpected() const { return unexpected_; }
    size_t UnexpectedCount() const { return count_; }

private:
    void judge(std::string_view line);

    const std::vector<Expected>& expected_;
    std::string pending_;
    std::string unexpected_;
    size_t count_ = 0;
    bool laterStart_ = false;
};

// The unexpected lines of a whole log at error or fatal level, each with its
// newline (empty for a clean log). The lines after kRestartLine belong to a
// later start.
std::string UnexpectedErrors(const std::string& log, const std::vector<Expected>& expected = ExpectedLines());

}  // namespace logcheck
