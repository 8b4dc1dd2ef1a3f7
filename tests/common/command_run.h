// A command run as a terminal's foreground job: a process group of its own,
// its standard output and error read together as they come.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace testenv {

class CommandRun {
public:
    // Runs argv[0] (searched in PATH) with the variables of env set; a
    // run prefix (the build's run-prefix) goes in front of argv when given.
    CommandRun(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
               const std::string& prefix = "");
    // Ends the whole group with SIGKILL if it still runs.
    ~CommandRun();
    CommandRun(const CommandRun&) = delete;
    CommandRun& operator=(const CommandRun&) = delete;

    bool Started() const { return pid_ > 0 && fd_ >= 0; }
    pid_t Pid() const { return pid_; }
    // Reads the output until it holds text; false at the run's end or when
    // the seconds (a quiet machine's, times the run's time factor,
    // testenv::TimeFactor) have passed first.
    bool WaitForText(const std::string& text, int seconds);
    // Reads what the output holds now, without waiting for more: what a
    // stopped or checked run wrote before this moment is in Output() after.
    void ReadWaiting();
    // Reads the output to its end (every process of the run has closed it)
    // and reaps the command; false when the seconds (times the time factor)
    // pass first.
    bool WaitForEnd(int seconds);
    // The command's status once WaitForEnd has reaped it (a signal that
    // ended it as 128 plus its number), else -1.
    int Status() const { return status_; }
    // Whether a signal ended the command (a status of 130 may be either an
    // exit code or SIGINT: the caller's shell tells them apart).
    bool Signalled() const { return signalled_; }
    std::string Tail() const { return output_.size() > 4000 ? output_.substr(output_.size() - 4000) : output_; }
    const std::string& Output() const { return output_; }
    // The output's last line that is not empty, without its newline.
    std::string LastLine() const;

private:
    // One read; false at the output's end (the pipe then closed) or the
    // deadline.
    bool ReadSome(std::chrono::steady_clock::time_point deadline);
    // One read, waiting at most ms for the output (0: not at all); false at
    // the output's end or when nothing came.
    bool ReadFor(int ms);

    pid_t pid_ = -1;
    int fd_ = -1;
    int status_ = -1;
    bool signalled_ = false;
    std::string output_;
};

}  // namespace testenv
