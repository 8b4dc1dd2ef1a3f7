// Scripted cabinet input: a text file of timed steps (coins, buttons, gun
// aim, pedals) that a player feeds through the simulated JVS board, one
// frame at a time, so that a play can be replayed by a test or watched.
//
// One step a line, '#' starts a comment:
//     [+<frames>] <step>
// where +<frames> waits that many frames after the previous step (default 0)
// and <step> is one of
//     wait mode <name> [<n>]      until the mode is entered the n-th time (default 1)
//     wait state <number>         until the game manager is in that state
//     wait phase <number>         until the running mini game is in that phase
//     wait test                   until the operator test mode runs
//     wait ... within <frames>    any wait with a bound of its own (see kWaitBound)
//     coin <slot> [<count>]       coins into slot 1 or 2
//     press <button> <player>     start, trigger, subweapon, offscreen, pedal, service
//     release <button> <player>
//     press test, release test    the cabinet's TEST switch
//     tap <button> <player> [<count>], tap test [<count>]
//                                 pressed and released count times (default 1), 4 frames
//                                 down and 4 up
//     aim <player> <x> <y>        the gun at x, y in gun units (0 to 255 across the screen)
//     pedal <player> <presses> <frames>
//                                 the player's pedal pressed <presses> times a second (1 to
//                                 30, 60 frames a second, held for half of each beat) over
//                                 the next <frames> frames, while the steps after it run;
//                                 0 presses (or a new pedal step for the player) ends it
//     aim <player> target         the gun follows the nearest live target the game shows, frame
//                                 by frame, until the player's next aim step
//     pull <player> <count> [<every>]
//                                 the trigger pulled count times, one pull every <every> frames
//                                 (default 8), beside the steps that follow; 0 stops the pulls
//     photo <name>                a photograph of this frame, <name>.ppm in the working folder
//                                 (letters, digits, '-' and '_')
//     quit                        ends the play
//     quit after <frames>         ends the play that many frames after this step, whatever
//                                 step the script waits on then: a bound for a play that can
//                                 go another way than the script expects (a start of the
//                                 program counts its own frames)
// A wait that is not met within its bound (from the frame its delay is over)
// ends the play as failed, as does a "quit after" bound that comes before
// the script's last step: Failure() then says which step of which line
// waited for what, and where the game was.
// Mode names: power-on, advertise, title, rating, rating-go, tutorial, demo,
// ranking, game, warning, logo, io-error.
//
// TEST in any mode after the power-on ends the program (the game's own
// answer to the switch); the steps after it run in the program's next start
// on the same state folder, which the player of the script makes (see
// play_replay), and waits count the modes of that start afresh.
#pragma once

#include <string>
#include <utility>
#include <vector>

class VhJvsChain;

namespace replay {

enum class Op {
    WaitMode,
    WaitState,
    WaitPhase,
    WaitTest,
    Coin,
    Press,
    Release,
    Aim,
    AimTarget,
    Pull,
    Pedal,
    Photo,
    Quit,
    QuitAfter,
};

// The frames a wait may take unless it names a bound of its own: the
// longest wait of the committed scripts, run by the tests' plans or under
// tools/play, with room to spare (see docs/replay.md).
constexpr int kWaitBound = 12000;

struct Step {
    int delay = 0;  // frames after the previous step
    int bound = 0;  // a wait's bound in frames, after its delay
    Op op = Op::Quit;
    int player = 0;  // 0 or 1 (slot for coins)
    int a = 0;       // mode, state or phase, coin count, button mask, gun x, pull count, presses a second or frames to the end
    int b = 0;       // visit number, switch byte (-1 the system byte), gun y, frames between pulls or frames
    int line = 0;
    std::string name;  // a photograph's name
    std::string text;  // the step as the script writes it, for messages
};

struct Script {
    std::vector<Step> steps;
    std::vector<std::string> errors;  // "line N: ..."
};

Script ParseScript(const std::string& text);

// The mode number of a mode name, or -1.
int ModeByName(const std::string& name);
const char* ModeName(int mode);

// The game as the player sees it each frame.
struct GameView {
    int mode = -1;   // the mode controller's current mode, -1 before it exists
    int state = -1;  // the game manager's state, -1 without a game manager
    int phase = -1;  // the running mini game's phase, -1 without one
    bool testMode = false;  // the operator test mode runs
    // The gun position (gun units) of the nearest live target on the screen;
    // false when the game shows none. Null: the view has no targets.
    bool (*nearestTarget)(int* x, int* y) = nullptr;
};

// Raw analog values that the game's gun adjustment reads as the gun unit
// (0 to 255) on each axis.
bool GunRawFor(int player, int x, int y, unsigned short* rawX, unsigned short* rawY);

class Player {
public:
    // From the script's first step, or from step `first` in a later start
    // of the program.
    Player(Script script, VhJvsChain& board, size_t first = 0)
        : script_(std::move(script)), board_(board), next_(first) {}

    // One frame: notes the mode entered, then runs every step that is due.
    void Frame(const GameView& view);

    bool Finished() const { return next_ >= script_.steps.size(); }
    bool QuitRequested() const { return quit_; }
    // Empty while the play goes as the script expects; once a wait has
    // passed its bound (or a "quit after" came before the script's end),
    // what failed: the step, its line, what it waited for and where the
    // game was. The play has then ended (QuitRequested).
    const std::string& Failure() const { return failure_; }
    // The names of the photographs the steps of the last frame asked for;
    // the list is emptied.
    std::vector<std::string> TakePhotos() {
        std::vector<std::string> taken;
        taken.swap(photos_);
        return taken;
    }
    size_t NextStep() const { return next_; }
    int Frames() const { return frame_; }

private:
    bool ready(const Step& step, const GameView& view);
    void fail(const std::string& why, const GameView& view);
    void run(const Step& step);
    void aim(int player, int x, int y);
    void follow(int player, const GameView& view);
    void pull(int player);

    Script script_;
    VhJvsChain& board_;
    size_t next_ = 0;
    int frame_ = 0;
    int lastStepFrame_ = 0;
    int lastMode_ = -1;
    std::vector<int> visits_ = std::vector<int>(16, 0);
    bool tracking_[2] = {false, false};  // the gun follows the nearest target
    int pullsLeft_[2] = {0, 0};
    int pullEvery_[2] = {8, 8};
    int pullClock_[2] = {0, 0};
    bool quit_ = false;
    int quitAt_ = -1;  // the frame a "quit after" step ends the play at, -1 none
    int quitLine_ = 0;  // that step's line
    std::string failure_;
    std::vector<std::string> photos_;
    // Each player's pedal rhythm: presses a second (0: none), first frame
    // and frame count, and whether the rhythm holds the pedal down now.
    struct Rhythm {
        int rate = 0, start = 0, frames = 0;
        bool down = false;
    };
    Rhythm rhythm_[2];
    void pedalRhythm();
};

}  // namespace replay
