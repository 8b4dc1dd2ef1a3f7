// Mini game 17's characters: the leader dances the phrase's motion list and
// reveals one marker at each landing step; each player's dancer answers
// every press with a step and returns to standing.
#include "game/app/frame_rate_mgr.h"
#include "game/pedalgames/step05/pedal_game05.h"
#include "graphics/hy_model.h"

namespace {

enum : int {
    SE_LANDING = 1133113,
};

// Playback rate of the finish motions: 60 frames pass in 20 calls at scale 1, where other dancer
// motions take 60.
constexpr float kFinishSpeed = 3.0f;

float Scale() { return FrameRateMgr_GetScale(); }

// A missing motion counts as running from 0 to 0, so the controls below pass straight on from it
// instead of dereferencing null.
float startOf(const HyMotion* m) { return m ? m->GetStartMotionFrame() : 0.0f; }
float lastOf(const HyMotion* m) { return m ? m->GetMaxMotionFrame() : 0.0f; }

// Steps danced by a motion-list entry.
int stepsOf(int entry)
{
    if (entry >= 1 && entry <= 3)
        return entry;
    if (entry == 4)
        return 5;
    if (entry == 5)
        return 7;
    return 0;
}

}  // namespace

void CPedalGame05::Restart(SP05Motion& m, HyMotion* motion)
{
    m.motion = motion;
    m.frame = startOf(motion);
}

void CPedalGame05::RestartLeader(int slot)
{
    if (slot >= 0 && slot < PEDALGAME05_LEADER_SLOTS)
        Restart(leader, leaderMotions[slot]);
}

void CPedalGame05::RestartDancer(int q, int slot)
{
    if (q >= 0 && q < 2 && slot >= 0 && slot < PEDALGAME05_DANCER_SLOTS)
        Restart(dancer[q], dancerMotions[q][slot]);
}

void CPedalGame05::StartPhraseDance()
{
    const int r = Phrase();
    // The list is never read past the phrase's row: after its last entry
    // the leader idles.
    const int entry = motionIndex >= 0 && motionIndex < PEDALGAME05_MOTION_COLS ? motionList[r][motionIndex] : -1;
    // The list entry doubles as the slot in leaderMotions. A value outside 0 to LEAD_DANCE7 ends
    // the dance: leaderMode 2 makes LeadMotionControl loop the idle motion and stop reading the
    // list.
    if (entry < 0 || entry > LEAD_DANCE7) {
        RestartLeader(LEAD_IDLE);
        leaderMode = 2;
        return;
    }
    RestartLeader(entry);
}

void CPedalGame05::LeadMotionControl()
{
    const float s = Scale();
    if (leaderMode == 2) {
        leader.frame += s;
        if (leader.frame >= lastOf(leader.motion))
            leader.frame = startOf(leader.motion);
        return;
    }
    if (leaderMode != 0)
        return;
    const int r = Phrase();
    const int entry = motionIndex >= 0 && motionIndex < PEDALGAME05_MOTION_COLS ? motionList[r][motionIndex] : -1;
    const float f = leader.frame;
    const float start = startOf(leader.motion);
    const float v = leaderSpeed * s;
    const int n = stepsOf(entry);
    for (int k = 0; k < n; k++) {
        const float key = start + SEKeyFrame[k];
        // The half-open window makes a key frame fire once, however the scale moves the frame:
        // with v = 2, a key at 10 sounds on the step from 9 to 11 and no longer on the one from 11
        // to 13. SEKeyFrame counts from the motion's start, hence the sum in key.
        if (!(f < key && key <= f + v))
            continue;
        PedalSeStart(-1, SE_LANDING);
        // The next step of the phrase lights on the leading track (player
        // 1's; both at once in the two-player game).
        const int t = playerMode == 1 ? 1 : 0;
        for (int c = 0; c < PEDALGAME05_SLOTS; c++) {
            if (stepMap[t][r][c] && !revealed[t][r][c]) {
                revealed[t][r][c] = 1;
                if (playerMode == 2)
                    revealed[1][r][c] = 1;
                break;
            }
        }
    }
    if (f < lastOf(leader.motion)) {
        leader.frame = f + v;
        return;
    }
    motionIndex++;
    StartPhraseDance();
}

// Picks the motion from the pose the dancer is in and overwrites whatever was playing. Only the
// sub-state changes here; dancerState moves on when DancerMotionControl sees the motion end, so a
// second press during a step restarts that same step.
void CPedalGame05::DancerStep(int q)
{
    if (q < 0 || q > 1)
        return;
    const bool done = doneFlag[q][Phrase()] != 0;
    switch (dancerState[q]) {
    case DANCER_A:
        RestartDancer(q, done ? DANCE_FINISH_A : DANCE_STEP_A);
        dancerSub[q] = done ? SUB_FINISH : SUB_STEP;
        break;
    case DANCER_B:
        RestartDancer(q, done ? DANCE_FINISH_B : DANCE_STEP_B);
        dancerSub[q] = done ? SUB_FINISH : SUB_STEP;
        break;
    default:
        RestartDancer(q, DANCE_FIRST_STEP);
        dancerSub[q] = SUB_FIRST;
        break;
    }
}

// Plays the current motion and, on reaching its last frame, picks the follow-up. A single press
// from standing runs (DANCER_STANDING, SUB_FIRST), then (DANCER_B, SUB_RETURN), then standing. A
// press during that return plays DANCE_STEP_B and leads to (DANCER_A, SUB_RETURN), so repeated
// steps alternate between A and B.
void CPedalGame05::DancerMotionControl(int q)
{
    if (q < 0 || q > 1)
        return;
    SP05Motion& m = dancer[q];
    const int state = dancerState[q];
    const int sub = dancerSub[q];
    const float speed = sub == SUB_FINISH ? kFinishSpeed : 1.0f;
    const float last = lastOf(m.motion);
    if (m.frame > last)
        return;
    m.frame += speed * Scale();
    if (m.frame < last)
        return;
    const bool done = doneFlag[q][Phrase()] != 0;
    auto stand = [&] {
        dancerState[q] = DANCER_STANDING;
        dancerSub[q] = SUB_IDLE;
        RestartDancer(q, DANCE_STANDING);
    };
    auto to = [&](int newState, int newSub, int slot) {
        dancerState[q] = newState;
        dancerSub[q] = newSub;
        RestartDancer(q, slot);
    };
    if (state == DANCER_STANDING) {
        if (sub == SUB_FIRST) {
            // doneFlag is read when the motion ends, so a phrase completed while the first step
            // was playing still goes to the finish.
            if (done)
                to(DANCER_A, SUB_FINISH, DANCE_FINISH_A);
            else
                to(DANCER_B, SUB_RETURN, DANCE_RETURN_B);
        } else {
            stand();
        }
    } else if (state == DANCER_A) {
        if (sub == SUB_STEP)
            to(DANCER_B, SUB_RETURN, DANCE_RETURN_B);
        else
            stand();
    } else if (state == DANCER_B) {
        if (sub == SUB_STEP)
            to(DANCER_A, SUB_RETURN, DANCE_RETURN_A);
        else
            stand();
    } else {
        stand();
    }
}

void CPedalGame05::Player1MotionContrl() { DancerMotionControl(0); }

void CPedalGame05::Player2MotionContrl() { DancerMotionControl(1); }
