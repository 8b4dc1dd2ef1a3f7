// play_replay: the game program driven by a script of cabinet inputs.
//     play_replay <script> [game arguments]
// Starts as the game program does (system services, the simulated I/O
// board, the game's start-up) and feeds the script's steps through the board
// frame by frame; a "quit" step ends the game, otherwise it runs on after the
// script for a person to watch. Photographs the script asks for go to the
// working folder.
#include <cstdio>
#include <cstring>
#include <string>

#include "game/app/app_call.h"
#include "game/app/game_mgr.h"
#include "game/app/mode_ctrl.h"
#include "game/app/my_app.h"
#include "game/app/startup.h"
#include "graphics/kf_varn/kf_notify.h"
#include "system/iz_error.h"
#include "system/varn/iz_timer.h"
#include "tools/make_fs/fs_manifest.h"
#include "tools/make_fs/game_targets.h"
#include "tools/make_fs/photo.h"
#include "tools/make_fs/replay.h"
#include "varenholt/jvs/vh_jvs.h"

namespace {

class ReplayDriver : public AppCallRecorder {
public:
    explicit ReplayDriver(replay::Player& player) : player_(player) {}

    bool Call(const char* name) override {
        if (std::strcmp(name, "glXSwapBuffers") == 0) {
            replay::GameView view;
            view.mode = ModeCtrl ? ModeCtrl->m_CurrentMode : -1;
            view.state = pGameMgr ? pGameMgr->state : -1;
            view.nearestTarget = replay::NearestGameTarget;
            // The game manager's state changes go to the log, so a person
            // (or a script's author) sees how far the play has come.
            if (view.state != lastState_) {
                std::fprintf(stderr, "replay: frame %d, game state %d\n", player_.Frames(), view.state);
                lastState_ = view.state;
            }
            const size_t before = player_.NextStep();
            player_.Frame(view);
            if (player_.NextStep() != before) {
                std::fprintf(stderr, "replay: frame %d, mode %s, %zu of the script's steps done\n", player_.Frames(),
                             replay::ModeName(view.mode), player_.NextStep());
            }
            for (const std::string& name : player_.TakePhotos()) {
                const std::string file = name + ".ppm";
                if (myapp && photo::Save(file, myapp->_width, myapp->_height)) {
                    std::fprintf(stderr, "replay: frame %d, photograph %s\n", player_.Frames(), file.c_str());
                } else {
                    std::fprintf(stderr, "replay: frame %d, cannot write the photograph %s\n", player_.Frames(),
                                 file.c_str());
                }
            }
            if (player_.QuitRequested() && myapp) {
                myapp->_bQuit = 1;
            }
        }
        return true;
    }

private:
    replay::Player& player_;
    int lastState_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: play_replay <script> [game arguments]\n");
        return 2;
    }
    std::string text;
    if (!makefs::ReadFile(argv[1], &text)) {
        std::fprintf(stderr, "play_replay: cannot read %s\n", argv[1]);
        return 1;
    }
    replay::Script script = replay::ParseScript(text);
    for (const std::string& e : script.errors) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.c_str());
    }
    if (!script.errors.empty()) {
        return 1;
    }

    KfInitNotify();
    _izErrorSystemInit();
    IzTimerSystemInitialize(nullptr);
    IzTimerInitialize(nullptr);
    IzTimerClear();
    VhJvsChain ioBoard(1);
    ioBoard.Install();

    replay::Player player(std::move(script), ioBoard);
    ReplayDriver driver(player);
    AppCallSetRecorder(&driver);
    // The game sees its own name and the arguments after the script.
    argv[1] = argv[0];
    const int result = TarqMain(argc - 1, argv + 1);
    AppCallSetRecorder(nullptr);

    IzTimerSystemFinish();
    _izErrorSystemFinish();
    return result;
}
