// play_replay: the cabinet's boot program around the game program, with
// the cabinet's inputs from a script of steps or from the game's window
// (the boot program's own rules are in boot_program.h).
//     play_replay [--power-on] <script> [game arguments]
//     play_replay [--power-on] --panel [game arguments]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/app/app_call.h"
#include "game/app/game_mgr.h"
#include "game/app/mode_ctrl.h"
#include "game/app/my_app.h"
#include "game/app/startup.h"
#include "game/io/jvs_mgr.h"
#include "game/minigame/mini_game.h"
#include "tools/make_fs/boot_program.h"
#include "tools/make_fs/game_watch.h"
#include "tools/make_fs/game_targets.h"
#include "tools/make_fs/panel_play.h"
#include "tools/make_fs/photo.h"
#include "tools/make_fs/replay.h"
#include "varenholt/jvs/vh_jvs.h"

namespace {

class ReplayDriver : public AppCallRecorder {
public:
    explicit ReplayDriver(replay::Player& player) : player_(player) {}

    bool Call(const char* name) override {
        if (std::strcmp(name, "glXSwapBuffers") == 0) {
            gamewatch::FrameDrawn();
            replay::GameView view;
            view.mode = ModeCtrl ? ModeCtrl->m_CurrentMode : -1;
            view.state = pGameMgr ? pGameMgr->state : -1;
            view.phase = pGameMgr && pGameMgr->miniGame ? pGameMgr->miniGame->phase : -1;
            const ARCADE_CONTEXT* context = pJvsMgr ? pJvsMgr->GetArcadeContext(0) : nullptr;
            view.testMode = context && context->testMode;
            view.nearestTarget = replay::NearestGameTarget;
            // The game manager's state changes go to the log, so a person
            // (or a script's author) sees how far the play has come.
            if (view.state != lastState_) {
                std::fprintf(stderr, "replay: frame %d, game state %d\n", player_.Frames(), view.state);
                lastState_ = view.state;
            }
            // A line now and then, so that a slow stretch shows how far it is.
            if (player_.Frames() % 300 == 0) {
                std::fprintf(stderr, "replay: frame %d, mode %s\n", player_.Frames(), replay::ModeName(view.mode));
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
            if (!player_.Failure().empty() && !failureShown_) {
                std::fprintf(stderr, "replay: frame %d, the play ends, %s\n", player_.Frames(),
                             player_.Failure().c_str());
                failureShown_ = true;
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
    bool failureShown_ = false;
};


// One start of the game, in the child process: the script from step first.
int RunGame(const replay::Script& script, size_t first, bootprogram::Progress* progress, int argc, char** argv) {
    const int result = panelplay::WithCabinet([&](VhJvsChain& ioBoard) {
        replay::Player player(script, ioBoard, first);
        ReplayDriver driver(player);
        AppCallSetRecorder(&driver);
        const int game = TarqMain(argc, argv);
        AppCallSetRecorder(nullptr);
        progress->next = player.NextStep();
        progress->quit = player.QuitRequested() ? 1 : 0;
        progress->failed = player.Failure().empty() ? 0 : 1;
        return game;
    });
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    bootprogram::Game game;
    game.panel = [](int gameArgc, char** gameArgv) { return panelplay::RunGame(gameArgc, gameArgv, "."); };
    game.scripted = RunGame;
    bootprogram::EndRun(bootprogram::Main(argc, argv, game));
}
