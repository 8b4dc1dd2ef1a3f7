// A stand-in for the game's mode controller and start-up as the cabinet's
// I/O code sees them: a task tree whose root plays the controller, a current
// mode the test sets, the region columns of the power-on and I/O error rows
// of the mode table, a scripted power-on step function, and a record of
// every request. Installed while it lives.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "game/io/jvs_game_host.h"
#include "toolkit/task/ml_task.h"

namespace testenv {

class JvsHostDouble : public IJvsGameHost {
public:
    JvsHostDouble() : root(new MlTask(&tasks)) { JvsGameHost_Set(this); }
    ~JvsHostDouble() override { JvsGameHost_Set(nullptr); }

    MlTask* GetModeCtrlTask() override { return root; }
    void SetModeTask(MlTask* task) override { modeTasks.push_back(task); }
    int GetCurrentMode() override { return currentMode; }
    int GetTableNextMode(int mode, int column) override
    {
        static const int power_on[3] = {9, 10, 10};
        static const int io_error[3] = {-1, -1, -1};
        if (column < 0 || column > 2)
            return -99;
        return mode == 0 ? power_on[column] : mode == 11 ? io_error[column] : -99;
    }
    void SetNextMode(int mode) override { nextModes.push_back(mode); }
    int PowerOnInitExec(int step) override
    {
        steps.push_back(step);
        if (script.empty())
            return step;
        int next = script.front();
        script.pop_front();
        return next;
    }
    void ClearGameSounds() override { soundClears++; }

    // One frame of the tree: every phase, then the clean-up.
    void frame()
    {
        tasks.ExecPre();
        tasks.ExecMain();
        tasks.ExecDraw();
        tasks.ExecPost();
        tasks.ExecCleanUp();
    }

    MlTaskSystem tasks;
    MlTask* root;
    int currentMode = 1;
    std::deque<int> script;        // results of the power-on steps, in order
    std::vector<int> steps;        // the step each call was given
    std::vector<int> nextModes;    // SetNextMode requests
    std::vector<MlTask*> modeTasks;
    int soundClears = 0;
};

}  // namespace testenv
