// The outside calls of the game's start-up, frame and shut-down, each named
// where it is made. A test installs a recorder that sees every name in order
// and decides, call by call, whether the real call runs and what a skipped
// call answers; without a recorder every call runs.
#pragma once

class AppCallRecorder {
public:
    virtual ~AppCallRecorder() = default;
    // Told before the named call; true lets the real call run.
    virtual bool Call(const char* name) = 0;
    // The result of a call that did not run.
    virtual int Result(const char* name) {
        (void)name;
        return 0;
    }
};

// Installs the recorder (null removes it).
void AppCallSetRecorder(AppCallRecorder* recorder);
AppCallRecorder* AppCallGetRecorder();

// True when the named call is to run: always without a recorder.
bool AppCall(const char* name);
// What a call that did not run answers (the recorder's result).
int AppCallResult(const char* name);
