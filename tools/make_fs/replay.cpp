/*
 * Turns the text of a script into a flat list of steps and plays that list into node 0 of the
 * simulated board, one call of Player::Frame for each frame. Steps run strictly in order, each
 * when its delay is over and its wait is met. Presses, coins and fixed aims act on the board at
 * once, while pedal rhythms, target tracking and trigger pulls just set state that the end of each
 * Frame call turns into switches and gun positions. Failures and quits are flags that the caller
 * reads after the frame. Raw gun values are found by searching the game's own adjustment
 * backwards.
 */
#include "tools/make_fs/replay.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "game/io/gun_mgr.h"
#include "varenholt/jvs/vh_jvs.h"

namespace replay {

namespace {

// A name's place here is its mode number, compared directly with the game's current mode, so the
// order matters. Player's visit counters have 16 places, which must stay at least as many as the
// names.
const char* const kModeNames[] = {"power-on", "advertise", "title", "rating", "rating-go", "tutorial",
                                  "demo",     "ranking",   "game",  "warning", "logo",      "io-error"};
constexpr int kModes = int(sizeof(kModeNames) / sizeof(kModeNames[0]));

bool number(const std::string& s, int* out) {
    if (s.empty()) {
        return false;
    }
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    // Trailing characters are refused here, and so is a number too big for long, because strtol
    // then gives the type's limit. Negative numbers pass, so callers check their own lower bounds;
    // on failure out is left as it was.
    if (*end != '\0' || v < -1000000 || v > 1000000) {
        return false;
    }
    *out = int(v);
    return true;
}

// A button: the switch byte and mask of the player's byte, or false.
struct Button {
    const char* name;
    int byteIndex;
    // A mask of 0 marks the pedal, whose real mask depends on the player and comes from
    // kPedalMask.
    int mask;
};
const Button kButtons[] = {
    {"start", 0, VH_JVS_START},         {"trigger", 0, VH_JVS_TRIGGER},
    {"offscreen", 0, VH_JVS_OFFSCREEN}, {"subweapon", 1, VH_JVS_SUBWEAPON},
    {"service", 0, VH_JVS_SERVICE},     {"pedal", 0, 0},  // both pedals sit on player 1's byte
};

// Both players' pedals are bits of player 1's byte.
constexpr int kPedalMask[2] = {VH_JVS_PEDAL1, VH_JVS_PEDAL2};
// The byte index that names the node's system byte (TEST) in a step.
constexpr int kSystemByte = -1;
// A tap holds the button this many frames and leaves it up as long.
constexpr int kTapFrames = 4;

}  // namespace

int ModeByName(const std::string& name) {
    for (int i = 0; i < kModes; i++) {
        if (name == kModeNames[i]) {
            return i;
        }
    }
    return -1;
}

// Any number outside the table gives "none", including the -1 that stands for no mode controller
// yet.
const char* ModeName(int mode) { return mode >= 0 && mode < kModes ? kModeNames[mode] : "none"; }

// A bad line adds an error and no step, and parsing goes on, so one pass reports the first fault
// of each bad line. The steps of a script with errors are therefore incomplete.
Script ParseScript(const std::string& text) {
    Script script;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        lineNo++;
        const size_t hash = raw.find('#');
        std::istringstream words(hash == std::string::npos ? raw : raw.substr(0, hash));
        std::vector<std::string> w;
        for (std::string s; words >> s;) {
            w.push_back(s);
        }
        if (w.empty()) {
            continue;
        }
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        Step step;
        step.line = lineNo;
        // The text for messages leaves out the delay and the comment: "+30 wait test # x" is kept
        // as "wait test".
        for (size_t k = w[0][0] == '+' ? 1 : 0; k < w.size(); k++) {
            step.text += (step.text.empty() ? "" : " ") + w[k];
        }
        size_t i = 0;
        if (w[0][0] == '+') {
            if (!number(w[0].substr(1), &step.delay) || step.delay < 0) {
                script.errors.push_back(where + "bad delay " + w[0]);
                continue;
            }
            i = 1;
        }
        // The min keeps the start within the vector for a line that holds just a delay: with one
        // word and i at 1, args is empty and op is "", which ends in the last branch's error.
        std::vector<std::string> args(w.begin() + long(std::min(i + 1, w.size())), w.end());
        const std::string op = i < w.size() ? w[i] : "";
        auto fail = [&](const std::string& why) { script.errors.push_back(where + why); };
        // Every wait has a bound: its own ("within <frames>" at its end) or
        // the default.
        if (op == "wait") {
            step.bound = kWaitBound;
            if (args.size() >= 2 && args[args.size() - 2] == "within") {
                if (!number(args.back(), &step.bound) || step.bound < 1) {
                    fail("within wants a count of frames from 1");
                    continue;
                }
                // The bound is cut off before the forms are matched by their word count: "wait
                // mode game 2 within 600" goes on as mode, game, 2.
                args.resize(args.size() - 2);
            }
        }
        int player = 0;
        if (op == "wait" && args.size() >= 2 && args[0] == "mode" && args.size() <= 3) {
            step.op = Op::WaitMode;
            step.a = ModeByName(args[1]);
            step.b = 1;
            if (step.a < 0) {
                fail("unknown mode " + args[1]);
                continue;
            }
            if (args.size() == 3 && (!number(args[2], &step.b) || step.b < 1)) {
                fail("bad visit number " + args[2]);
                continue;
            }
        } else if (op == "wait" && args.size() == 2 && (args[0] == "state" || args[0] == "phase")) {
            step.op = args[0] == "state" ? Op::WaitState : Op::WaitPhase;
            if (!number(args[1], &step.a) || step.a < 0) {
                fail("bad " + args[0] + " " + args[1]);
                continue;
            }
        } else if (op == "coin" && (args.size() == 1 || args.size() == 2)) {
            step.op = Op::Coin;
            step.a = 1;
            if (!number(args[0], &player) || player < 1 || player > 2 ||
                (args.size() == 2 && (!number(args[1], &step.a) || step.a < 1 || step.a > 99))) {
                fail("coin wants slot 1 or 2 and a count of 1 to 99");
                continue;
            }
            step.player = player - 1;
        } else if ((op == "press" || op == "release" || op == "tap") && !args.empty()) {
            // The cabinet's TEST switch belongs to no player; every other
            // button names one. A tap may add a count.
            const bool test = args[0] == "test";
            // The words a button needs before any count: "tap test 3" has one and a count, "tap
            // start 1 3" has two and a count.
            const size_t fixed = test ? 1 : 2;
            int count = 1;
            const Button* button = nullptr;
            for (const Button& b : kButtons) {
                if (args[0] == b.name) {
                    button = &b;
                }
            }
            const bool counted = op == "tap" && args.size() == fixed + 1;
            // The order of these tests matters: the word count is checked before args[1] is read,
            // so "tap start" alone is refused without reaching past the end.
            if ((button == nullptr && !test) || (args.size() != fixed && !counted) ||
                (!test && (!number(args[1], &player) || player < 1 || player > 2)) ||
                (counted && (!number(args.back(), &count) || count < 1 || count > 99))) {
                fail(op + " wants a button (start, trigger, subweapon, offscreen, pedal, service) and player 1 "
                          "or 2, or test" + (op == "tap" ? ", and may add a count of 1 to 99" : ""));
                continue;
            }
            step.op = op == "release" ? Op::Release : Op::Press;
            if (test) {
                step.a = VH_JVS_TEST;
                step.b = kSystemByte;
            } else {
                const bool pedal = button->mask == 0;
                // Either player's pedal goes to player 0 of the board, and the mask tells the two
                // apart; other buttons go to the player's own byte.
                step.player = pedal ? 0 : player - 1;
                step.a = pedal ? kPedalMask[player - 1] : button->mask;
                step.b = button->byteIndex;
            }
            if (op == "tap") {
                // Down and up for kTapFrames frames each, count times.
                for (int n = 0; n < count; n++) {
                    Step down = step, up = step;
                    // The script's delay applies to the first press alone. "+10 tap start 1 2"
                    // presses 10 frames after the previous step, releases at 14, presses at 18 and
                    // releases at 22.
                    down.delay = n == 0 ? step.delay : kTapFrames;
                    up.op = Op::Release;
                    up.delay = kTapFrames;
                    script.steps.push_back(down);
                    script.steps.push_back(up);
                }
                // The presses and releases are already stored, and the push at the loop's end
                // would add one more press. Each half counts as a step of its own in NextStep.
                continue;
            }
        } else if (op == "wait" && args.size() == 1 && args[0] == "test") {
            step.op = Op::WaitTest;
        } else if (op == "aim" && args.size() == 3) {
            step.op = Op::Aim;
            if (!number(args[0], &player) || player < 1 || player > 2 || !number(args[1], &step.a) ||
                !number(args[2], &step.b) || step.a < 0 || step.a > 255 || step.b < 0 || step.b > 255) {
                fail("aim wants player 1 or 2 and x, y from 0 to 255");
                continue;
            }
            step.player = player - 1;
        } else if (op == "pedal" && args.size() == 3) {
            step.op = Op::Pedal;
            if (!number(args[0], &player) || player < 1 || player > 2 || !number(args[1], &step.a) ||
                !number(args[2], &step.b) || step.a < 0 || step.a > 30 || step.b < 1) {
                fail("pedal wants player 1 or 2, 0 to 30 presses a second and a count of frames");
                continue;
            }
            step.player = player - 1;
        } else if (op == "aim" && args.size() == 2 && args[1] == "target") {
            step.op = Op::AimTarget;
            if (!number(args[0], &player) || player < 1 || player > 2) {
                fail("aim wants player 1 or 2");
                continue;
            }
            step.player = player - 1;
        } else if (op == "pull" && (args.size() == 2 || args.size() == 3)) {
            step.op = Op::Pull;
            // Two frames is the least spacing that works: pull() releases at half the spacing, and
            // with 1 that half would be 0, the frame of the press, so the release would not be
            // reached.
            step.b = 8;
            if (!number(args[0], &player) || player < 1 || player > 2 || !number(args[1], &step.a) || step.a < 0 ||
                (args.size() == 3 && (!number(args[2], &step.b) || step.b < 2))) {
                fail("pull wants player 1 or 2, a count and at least 2 frames between pulls");
                continue;
            }
            step.player = player - 1;
        } else if (op == "photo" && args.size() == 1) {
            step.op = Op::Photo;
            step.name = args[0];
            // The name becomes a file name, so without '/' and '.' it cannot lead to another
            // folder. The cast is needed because isalnum is undefined for negative char values.
            const bool plain = step.name.size() <= 64 && std::all_of(step.name.begin(), step.name.end(), [](char c) {
                                   return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
                               });
            if (!plain) {
                fail("photo wants a name of letters, digits, '-' and '_'");
                continue;
            }
        } else if (op == "quit" && args.empty()) {
            step.op = Op::Quit;
        } else if (op == "quit" && args.size() == 2 && args[0] == "after") {
            step.op = Op::QuitAfter;
            if (!number(args[1], &step.a) || step.a < 1) {
                fail("quit after wants a count of frames from 1");
                continue;
            }
        } else {
            fail("not a step: " + (op.empty() ? std::string("(nothing after the delay)") : op));
            continue;
        }
        script.steps.push_back(step);
    }
    return script;
}

// False means that the player has no adjustment, and the outputs are untouched, or that no raw
// value reads as exactly the wanted unit, and the outputs hold where the searches stopped.
bool GunRawFor(int player, int x, int y, unsigned short* rawX, unsigned short* rawY) {
    const ConfigGunAdjust* adjust = GunMgr_GetAdjust(unsigned(player));
    if (adjust == nullptr) {
        return false;
    }
    // The trial readings below work on this copy, not on the game's own adjustment.
    GunAdjustValueType position = adjust->position;
    // The adjustment rises with the raw value on each axis, from readings
    // below the calibrated range (0, refused) to readings above it (255,
    // refused): a binary search finds the least raw value that reads as the
    // wanted unit and is accepted, axis by axis, the other axis held at a
    // raw value that reads inside the screen.
    auto key = [&](bool horizontal, long raw, unsigned short other) {
        unsigned char gx = 0, gy = 0;
        const unsigned short r = (unsigned short)raw;
        const int ok = horizontal ? GetAdjstGunPos(&gx, &gy, r, other, &position, 0)
                                  : GetAdjstGunPos(&gx, &gy, other, r, &position, 0);
        const int v = horizontal ? gx : gy;
        // Refused readings get keys outside 0 to 255 so that the order still rises: a refused 0
        // sorts below an accepted 0 and a refused 255 above an accepted 255. Without this a search
        // for 0 would stop at a raw value the game refuses.
        return ok ? v : v == 0 ? -1 : 256;
    };
    auto search = [&](bool horizontal, int want, unsigned short other, unsigned short* out) {
        long lo = 0, hi = 65535;
        while (lo < hi) {
            const long mid = (lo + hi) / 2;
            if (key(horizontal, mid, other) < want) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        *out = (unsigned short)lo;
        // The search ends on some value even when the adjustment skips the wanted unit, so the
        // result is read once more.
        return key(horizontal, lo, other) == want;
    };
    const bool okX = search(true, x, position.centerY, rawX);
    const bool okY = search(false, y, *rawX, rawY);
    return okX && okY;
}

bool Player::ready(const Step& step, const GameView& view) {
    // The delay counts from the frame in which the previous step ran: after a step at frame 10, a
    // delay of 4 is over at frame 14, and a delay of 0 in frame 10 itself.
    if (frame_ - lastStepFrame_ < step.delay) {
        return false;
    }
    switch (step.op) {
    case Op::WaitMode:
        // The mode must be current now and entered often enough. A wait for a mode the game is
        // already in is met at once, and a later visit than the one named also counts.
        return view.mode == step.a && visits_[size_t(step.a)] >= step.b;
    case Op::WaitState:
        return view.state == step.a;
    case Op::WaitPhase:
        return view.phase == step.a;
    case Op::WaitTest:
        return view.testMode;
    default:
        return true;
    }
}

void Player::run(const Step& step) {
    VhJvsNode& node = board_.Node(0);
    switch (step.op) {
    case Op::Coin:
        node.InsertCoins(step.player + 1, uint16_t(step.a));  // slots count from 1
        break;
    case Op::Press:
    case Op::Release:
        if (step.b == kSystemByte) {
            // The whole system byte is written, so a release clears every bit of it, not just
            // TEST.
            node.SetSystemSwitches(step.op == Op::Press ? uint8_t(step.a) : 0);
        } else {
            node.SetButton(step.player, step.b, uint8_t(step.a), step.op == Op::Press);
        }
        break;
    case Op::Aim:
        // A fixed aim ends tracking; otherwise follow() could move the gun away again in this same
        // frame.
        tracking_[step.player] = false;
        aim(step.player, step.a, step.b);
        break;
    case Op::AimTarget:
        tracking_[step.player] = true;
        break;
    case Op::Pull:
        pullsLeft_[step.player] = step.a;
        pullEvery_[step.player] = step.b;
        pullClock_[step.player] = 0;
        // The step may replace a pull that is holding the trigger down. With a count of 0, pull()
        // returns at once and would not let it go.
        node.SetButton(step.player, 0, VH_JVS_TRIGGER, false);
        break;
    case Op::Pedal: {
        // The down flag is kept from the old rhythm, so that pedalRhythm still sees a held pedal
        // and releases it when the new rate is 0.
        Rhythm& r = rhythm_[step.player];
        r.rate = step.a;
        r.start = frame_;
        r.frames = step.b;
        break;
    }
    case Op::Photo:
        photos_.push_back(step.name);
        break;
    case Op::Quit:
        quit_ = true;
        break;
    case Op::QuitAfter:
        quitAt_ = frame_ + step.a;
        quitLine_ = step.line;
        break;
    default:
        break;
    }
}

// Down for the first half of each beat of 60 / rate frames, up for the
// rest; up again once the rhythm's frames are over.
void Player::pedalRhythm() {
    for (int p = 0; p < 2; p++) {
        Rhythm& r = rhythm_[p];
        const int elapsed = frame_ - r.start;
        // At 2 presses a second, elapsed frames 0 to 14 give 0 to 28 and hold the pedal, and 15 to
        // 29 give 30 to 58 and leave it up. At 30 a second it changes every frame.
        const bool down = r.rate > 0 && elapsed < r.frames && elapsed * r.rate % 60 < 30;
        // The switch is written just when it changes, so an idle rhythm does not undo a pedal that
        // a press step holds down.
        if (down != r.down) {
            board_.Node(0).SetButton(0, 0, uint8_t(kPedalMask[p]), down);
            r.down = down;
        }
    }
}

void Player::aim(int player, int x, int y) {
    unsigned short rx = 0, ry = 0;
    GunRawFor(player, x, y, &rx, &ry);
    board_.Node(0).SetGun(player, rx, ry);
}

// A tracking gun moves to the nearest target the game shows; with none it
// stays where it is.
void Player::follow(int player, const GameView& view) {
    int x = 0, y = 0;
    if (tracking_[player] && view.nearestTarget && view.nearestTarget(&x, &y)) {
        aim(player, x, y);
    }
}

// A pull holds the trigger for half the frames between pulls.
void Player::pull(int player) {
    if (pullsLeft_[player] <= 0) {
        return;
    }
    VhJvsNode& node = board_.Node(0);
    // With a spacing of 8 and a count of 2, the trigger goes down at clock 0 and 8 and up at 4 and
    // 12. The count drops at the release, so the last pull ends with the trigger up.
    const int t = pullClock_[player]++ % pullEvery_[player];
    if (t == 0) {
        node.SetButton(player, 0, VH_JVS_TRIGGER, true);
    } else if (t == pullEvery_[player] / 2) {
        node.SetButton(player, 0, VH_JVS_TRIGGER, false);
        pullsLeft_[player]--;
    }
}

// What a waiting step waits for, in words.
static std::string Awaited(const Step& step) {
    switch (step.op) {
    case Op::WaitMode:
        return "the mode " + std::string(ModeName(step.a)) + (step.b > 1 ? ", visit " + std::to_string(step.b) : "");
    case Op::WaitState:
        return "the game manager's state " + std::to_string(step.a);
    case Op::WaitPhase:
        return "the mini game's phase " + std::to_string(step.a);
    case Op::WaitTest:
        return "the operator test mode";
    default:
        // Reached when "quit after" ends the play while the next step is no wait but is still in
        // its delay.
        return "its frame";
    }
}

static bool IsWait(const Step& step) {
    // Any new wait needs its case here as well as in ready() and Awaited(), or its bound is not
    // checked.
    return step.op == Op::WaitMode || step.op == Op::WaitState || step.op == Op::WaitPhase || step.op == Op::WaitTest;
}

void Player::fail(const std::string& why, const GameView& view) {
    // The message describes the step at next_, so this may be called just while the script still
    // has a step left.
    const Step& step = script_.steps[next_];
    failure_ = why + ": line " + std::to_string(step.line) + ", \"" + step.text + "\", waits for " + Awaited(step) +
               "; at frame " + std::to_string(frame_) + " the game is in mode " + ModeName(view.mode) +
               ", game state " + std::to_string(view.state) + ", mini game phase " + std::to_string(view.phase) +
               (view.testMode ? ", test mode" : "");
    quit_ = true;
}

void Player::Frame(const GameView& view) {
    // Counted first, so the first call is frame 1, and a script's leading steps without a delay
    // run in it.
    frame_++;
    // A visit is counted on entering, not for each frame spent in the mode. Numbers outside the
    // counters, such as -1, are skipped but still remembered as the last mode, so coming back from
    // them counts as a new visit.
    if (view.mode >= 0 && view.mode < int(visits_.size()) && view.mode != lastMode_) {
        visits_[size_t(view.mode)]++;
    }
    lastMode_ = view.mode;
    // All steps due run in this one frame, until one must wait or a quit step stops the rest.
    while (next_ < script_.steps.size() && !quit_ && ready(script_.steps[next_], view)) {
        run(script_.steps[next_]);
        lastStepFrame_ = frame_;
        next_++;
    }
    // A wait unmet for its bound's frames after its delay ends the play.
    if (!quit_ && next_ < script_.steps.size()) {
        const Step& step = script_.steps[next_];
        // With the previous step at frame 100, a delay of 10 and a bound of 600, the wait fails at
        // frame 710. The steps ran first, so a wait met in that very frame still passes.
        if (IsWait(step) && step.bound > 0 && frame_ - lastStepFrame_ - step.delay >= step.bound) {
            fail("a wait passed its bound of " + std::to_string(step.bound) + " frames", view);
        }
    }
    // The test of quit_ keeps the message of a wait that failed in this same frame. Once every
    // step has run, reaching this frame is an ordinary end and not a failure.
    if (quitAt_ >= 0 && frame_ >= quitAt_ && !quit_) {
        if (next_ < script_.steps.size()) {
            fail("the bound of \"quit after\" (line " + std::to_string(quitLine_) +
                     ") came before the script's end",
                 view);
        }
        quit_ = true;
    }
    // These come after the steps so that a pedal, tracking or pull step takes effect in its own
    // frame. The gun moves before the trigger changes, so a shot goes to the target's newest
    // position.
    pedalRhythm();
    for (int p = 0; p < 2; p++) {
        follow(p, view);
        pull(p);
    }
}

}  // namespace replay
