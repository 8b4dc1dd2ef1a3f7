// What the cabinet's mode tasks and lamp managers need of the game's flow:
// the mode controller (its task, current mode, mode table and requests), the
// power-on initialisation step and the sound manager. The game installs one
// host at start-up; tests install doubles. Without a host no mode is an
// attract mode and the mode factories create nothing.
#pragma once

class MlTask;

// Mode numbers of the mode table that the cabinet's I/O code names.
enum {
    JVS_MODE_POWER_ON = 0,
    JVS_MODE_GAME = 8,
    JVS_MODE_LOGO = 10,
    JVS_MODE_IO_ERROR = 11,
};

class IJvsGameHost {
public:
    virtual ~IJvsGameHost() = default;
    // The mode controller's task, parent of every mode task; null without one.
    virtual MlTask* GetModeCtrlTask() = 0;
    // Takes a task that a mode factory created as the current mode task.
    virtual void SetModeTask(MlTask* task) = 0;
    virtual int GetCurrentMode() = 0;
    // The mode table's successor of mode in region column 0, 1 or 2.
    virtual int GetTableNextMode(int mode, int column) = 0;
    // Requests a mode change (CModeCtrl::SetNextMode).
    virtual void SetNextMode(int mode) = 0;
    // One frame of the power-on initialisation; negative once finished.
    virtual int PowerOnInitExec(int step) = 0;
    // Clears the sound manager's game sounds.
    virtual void ClearGameSounds() = 0;
};

void JvsGameHost_Set(IJvsGameHost* host);
IJvsGameHost* JvsGameHost_Get();

// 1 while the current mode is one of the attract modes 1 to 7 and 10.
int JvsGameHost_IsAdvertise();
