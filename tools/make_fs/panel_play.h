// The game played from the keyboard and mouse of its window: the simulated
// I/O board's control panel (varenholt/jvs/vh_panel.h) takes the window's
// input, and its photograph key saves the frame on the screen as the
// replays' photographs are saved. A replay and the panel never drive the
// board at once: the replay program makes no session.
#pragma once

#include <functional>
#include <string>

#include "game/app/app_call.h"
#include "varenholt/jvs/vh_panel.h"

class VhJvsChain;

namespace panelplay {

class Session : public AppCallRecorder {
public:
    // Prints the panel's table and takes the window's input (and every
    // frame's swap) from here on; photographs go to folder, and the line of
    // each names it by its absolute path. eachFrame, when given, is called
    // at each frame's swap after the photograph.
    Session(VhJvsNode& node, std::string folder, std::function<void()> eachFrame = {});
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool Call(const char* name) override;
    VhPanel& Panel() { return panel_; }

private:
    VhPanel panel_;
    std::string folder_;
    std::function<void()> eachFrame_;
    int shots_ = 0;  // the number of the last photograph's name
};

// The cabinet on this machine around one start of the game: the engine's
// system services up, the simulated I/O board with one node (two players'
// switches, two coin slots, the guns' channels) installed, play(board) run
// (which runs the game), then the services down. Gives play's result.
int WithCabinet(const std::function<int(VhJvsChain&)>& play);

// The game program's run as build/bin/game makes it: the engine's system
// services and the simulated board (WithCabinet), the board's control panel
// as a Session, the game's start-up, frame loop and shut-down. Gives the
// game's result.
int RunGame(int argc, char** argv, const std::string& folder, std::function<void()> eachFrame = {});

}  // namespace panelplay
