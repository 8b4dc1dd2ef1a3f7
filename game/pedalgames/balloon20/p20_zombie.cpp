/*
 * Runs one zombie of the balloon queue: picks its kind from a letter pattern, loads the model and
 * motions for it, and moves it through waiting, running, reacting and celebrating. The states
 * share queuePos, motionFrame and blendFrame, and respond to the advance, judgement and
 * successSignal fields. Each Request takes effect on the machine's next step, so code after a
 * Request still runs in the old state. The serial and slot must be set after init, which clears
 * them, and before CreateZombie, which reads them.
 */
#include "game/pedalgames/balloon20/p20_zombie.h"

#include <algorithm>

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/pedalgames/pedal_frame.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"
#include "graphics/kf_varn/kf_matrix.h"

namespace {

// Kinds of the three zombies of each letter A to R.
const uint8_t kLetterKinds[18][3] = {
    {1, 1, 1}, {0, 0, 0}, {2, 2, 2}, {1, 1, 0}, {1, 1, 2}, {2, 2, 0},  // A-F
    {2, 2, 1}, {0, 2, 0}, {2, 0, 2}, {2, 1, 0}, {1, 2, 1}, {2, 1, 2},  // G-L
    {1, 0, 1}, {1, 2, 2}, {2, 1, 1}, {0, 2, 2}, {0, 0, 2}, {2, 0, 0},  // M-R
};

// Entry 0 serves levels outside 1 to 5. Each letter covers three zombies, so eight letters give 24
// before the pattern repeats.
const char* const kPatterns[6] = {"CCFCCJCC", "AEAEAEAE", "AECALKEA", "BPBQHRPH", "BPHIBIQP", "AAKLKAGE"};

// Items of bank 135 by motion (wait, run, Great, Good, success start, success
// loop, Bad): kinds 0 and 1, then kind 2; the success motions by slot.
const int kMotionItem[2][CP20_Zombie::MOT_NUM] = {
    {47, 48, 37, 40, 43, 44, 36},
    {34, 35, 24, 27, 30, 31, 23},
};
// Success start and loop items for slot 1, by the same two kind groups as the table above.
const int kSuccessItemSlot1[2][2] = {{45, 46}, {32, 33}};

// Offset x of queue places 2, 1, 0, -1, -2 and the base of their delays.
const float kPlaceX[5] = {30.0f, 39.0f, 48.0f, 57.0f, 66.0f};
// A zombie nearer the front has the shorter delay. The bases are 4 apart and the random part spans
// 4, so the queue sets off from front to back: place 2 after 4 to 8 frames, place -2 after 20 to
// 24.
const float kDelayBase[5] = {4.0f, 8.0f, 12.0f, 16.0f, 20.0f};

// The places are 9 apart, beginning with this one: 21, 30, 39 and so on.
constexpr float kFrontX = 21.0f;
constexpr float kParkX = 60.0f;
constexpr float kQueueZ = -20.0f;

// A letter outside A to R gives kind 1. The place is not checked and must be 0 to 2.
int letterKind(char letter, int place)
{
    if (letter < 'A' || letter > 'R')
        return 1;
    return kLetterKinds[letter - 'A'][place];
}

float scale()
{
    return FrameRateMgr_GetScale();
}

}  // namespace

// Zero for a missing motion makes each end-of-motion test succeed at once, so no state waits
// forever on it.
float P20_MotionLength(const HyMotion* motion)
{
    return motion ? motion->GetMaxMotionFrame() : 0.0f;
}

KfVectorNNGL P20_NodeTranslation(const HyObject3D* object, int node)
{
    // Returned unchanged when there is no object or no matrix for the node, so a caller that adds
    // the result stays where it was.
    KfVectorNNGL t = KfVectorPoint(0.0f, 0.0f, 0.0f);
    if (!object)
        return t;
    KfMatrixNNGL m;
    if (object->GetNodeMatrix(&m, node))
        KfGetMatrixTranslation(&t, &m);
    return t;
}

// These constants are shared by all zombies. They hold only a name and operations, which the
// machine calls on its own owner.
const TState<CP20_Zombie> CP20_Zombie::s_Wait("CP20_Zombie::Wait", &CP20_Zombie::Wait_Init, &CP20_Zombie::Wait_Exec,
                                               &CP20_Zombie::Wait_Exit);
const TState<CP20_Zombie> CP20_Zombie::s_Run("CP20_Zombie::Run", &CP20_Zombie::Run_Init, &CP20_Zombie::Run_Exec,
                                              &CP20_Zombie::Run_Exit);
const TState<CP20_Zombie> CP20_Zombie::s_Great("CP20_Zombie::Great", &CP20_Zombie::Great_Init,
                                                &CP20_Zombie::Great_Exec, &CP20_Zombie::Great_Exit);
const TState<CP20_Zombie> CP20_Zombie::s_Good("CP20_Zombie::Good", &CP20_Zombie::Good_Init, &CP20_Zombie::Good_Exec,
                                               &CP20_Zombie::Good_Exit);
const TState<CP20_Zombie> CP20_Zombie::s_Bad("CP20_Zombie::Bad", &CP20_Zombie::Bad_Init, &CP20_Zombie::Bad_Exec,
                                              &CP20_Zombie::Bad_Exit);
const TState<CP20_Zombie> CP20_Zombie::s_SuccessStart("CP20_Zombie::SuccessStart", &CP20_Zombie::SuccessStart_Init,
                                                       &CP20_Zombie::SuccessStart_Exec,
                                                       &CP20_Zombie::SuccessStart_Exit);
const TState<CP20_Zombie> CP20_Zombie::s_SuccessLoop("CP20_Zombie::SuccessLoop", &CP20_Zombie::SuccessLoop_Init,
                                                      &CP20_Zombie::SuccessLoop_Exec, &CP20_Zombie::SuccessLoop_Exit);

// The state machine is given this object's address as its owner, so a zombie must stay at one
// place in memory while it is in use.
CP20_Zombie::CP20_Zombie()
    : state_(this), model(nullptr), motions{}, kind(0), queuePos(0), motionFrame(0.0f), judgement(0),
      offset(KfVectorPoint(0.0f, 0.0f, 0.0f)), slot(0), rowLength(7), speed(1.4f), serial(0), advance(0),
      successSignal(0), delayRunning(0), delay(0.0f), blendFrame(0.0f)
{
}

CP20_Zombie::~CP20_Zombie()
{
    PedalDestroyObject(model);
}

// The model is left alone; CreateZombie is what replaces it. The wait state is only requested here
// and begins on the next step.
void CP20_Zombie::init()
{
    for (HyMotion*& m : motions)
        m = nullptr;
    kind = 0;
    judgement = 0;
    queuePos = 0;
    offset = KfVectorPoint(0.0f, 0.0f, 0.0f);
    speed = 1.4f;
    motionFrame = 0.0f;
    rowLength = 7;
    serial = 0;
    blendFrame = 0.0f;
    slot = 0;
    delayRunning = 0;
    delay = 0.0f;
    successSignal = 0;
    Request(s_Wait);
}

const char* CP20_Zombie::PatternOf(int level)
{
    return level >= 1 && level <= 5 ? kPatterns[level] : kPatterns[0];
}

int CP20_Zombie::JudgeZombie(const char* pattern, short serial)
{
    if (!pattern || !pattern[0])
        return 1;
    int letter = 0;
    int place = 0;
    // Counts through three places per letter and goes back to the first letter at the string's
    // end. For "AEAEAEAE", serial 5 lands on the first E at place 2, which is kind 2; serial 24 is
    // the first A again.
    for (int step = 0; step < serial; step++) {
        if (++place > 2) {
            place = 0;
            if (!pattern[++letter])
                letter = 0;
        }
    }
    return letterKind(pattern[letter], place);
}

void CP20_Zombie::CreateZombie(signed char level)
{
    // The old copy is released first. The kind has to be known before the model is chosen and
    // before ReadZombieMotion picks the motion row.
    PedalDestroyObject(model);
    kind = static_cast<uint8_t>(JudgeZombie(PatternOf(level), serial));
    model = PedalDuplicateObject3D(P20_OBJ_BANK, kind == 2 ? 0 : 1);
    ReadZombieMotion();
}

void CP20_Zombie::ReadZombieMotion()
{
    // Kinds 0 and 1 share a row of items, and kind 2 has its own. Slot 1 differs only in the two
    // success motions: for kind 2 its start is item 32 instead of 30.
    const int k = kind == 2 ? 1 : 0;
    for (int m = 0; m < MOT_NUM; m++) {
        int item = kMotionItem[k][m];
        if (slot == 1 && m == MOT_SUCCESS_START)
            item = kSuccessItemSlot1[k][0];
        else if (slot == 1 && m == MOT_SUCCESS_LOOP)
            item = kSuccessItemSlot1[k][1];
        motions[m] = DataMgr_GetMotion(P20_BANK, item);
    }
    HyMotion* wait = motions[MOT_WAIT];
    // The new model is posed in the wait motion straight away, so it has a valid pose before the
    // first state step.
    motionFrame = wait ? wait->GetStartMotionFrame() : 0.0f;
    if (model) {
        model->SetMotion(wait);
        model->SetFrameMotion(motionFrame);
    }
}

// Wait: at its place in the queue, or out of sight at position 4.

void CP20_Zombie::Wait_Init()
{
    motionFrame = 0.0f;
}

void CP20_Zombie::Wait_Exec()
{
    if (model)
        model->SetMotion(motions[MOT_WAIT]);
    // A later Request in this same step replaces this one. The signal is not cleared here, so the
    // request is made again on the next wait step.
    if (successSignal == 1)
        Request(s_SuccessStart);
    if (queuePos == P20_QUEUE_FRONT) {
        // The offset does not follow the zombie during a normal run; it is set to the new place
        // here, once the wait state is back.
        offset = KfVectorPoint(kFrontX, 0.0f, kQueueZ);
        if (advance == 1) {
            if (judgement == 1)
                Request(s_Great);
            else if (judgement == 2)
                Request(s_Good);
            else if (judgement == 3)
                Request(s_Bad);
            // Changed at once, so this branch cannot act on the same zombie twice.
            queuePos = P20_QUEUE_LEAVING;
        }
    } else if (queuePos >= -2 && queuePos <= 2) {
        // Turns places 2 to -2 into table indexes 0 to 4: place 1 gives index 1, x 39 and a delay
        // of 8 to 12 frames.
        const int place = 2 - queuePos;
        offset = KfVectorPoint(kPlaceX[place], 0.0f, kQueueZ);
        if (advance == 1) {
            // The order to advance only starts a countdown; the zombie keeps playing its wait
            // motion until it runs out.
            delay = KfRandom(4.0f) + kDelayBase[place];
            delayRunning = 1;
        }
        if (delayRunning) {
            delay -= scale();
            if (delay <= 0.0f) {
                // The place is raised when the run begins, not when it ends. Run_Exec relies on
                // this to tell that the zombie is heading for the front.
                queuePos++;
                Request(s_Run);
                blendFrame = motionFrame;
                delayRunning = 0;
            }
        }
    }
    motionFrame += speed * scale();
    if (motionFrame >= P20_MotionLength(motions[MOT_WAIT]))
        motionFrame = 0.0f;
    // An advance lasts for one wait step. Run does not clear it, so one that arrives during a run
    // is acted on by the next wait step.
    advance = 0;
}

void CP20_Zombie::Wait_Exit() {}

// Run: one place forward, cross-faded in from the wait motion.

void CP20_Zombie::Run_Init()
{
    // Keeps the frame the wait motion had reached, from which the run fades in.
    blendFrame = motionFrame;
    motionFrame = 0.0f;
}

void CP20_Zombie::Run_Exec()
{
    motionFrame += speed * scale();
    if (model) {
        model->SetMotion(motions[MOT_RUN]);
        // Full weight is reached at motion frame 15; frame 7.5 gives 0.5. The speed factor makes
        // that sooner than 15 real frames.
        model->SetLink(motions[MOT_WAIT], blendFrame, std::min(1.0f, motionFrame / 15.0f));
    }
    if (motionFrame >= P20_MotionLength(motions[MOT_RUN]))
        Request(s_Wait);
    // If the run also ended in this step, the Bad request below replaces the one for Wait, since
    // the later of two equal requests wins.
    if (advance == 1 && judgement == 3 && queuePos == P20_QUEUE_FRONT) {
        // The balloon burst before the zombie reached the front: it reacts
        // where the run has brought it.
        if (model)
            model->SetFrameMotion(motionFrame);
        // Read after the frame has been set, so that the node reflects the current point of the
        // run.
        const KfVectorNNGL t = P20_NodeTranslation(model, 1);
        // Turns the node's movement into queue axes: a t.z of 4 takes an x of 30 to 26. The
        // sideways part changes sign with the slot.
        offset.x += -t.z;
        offset.z += slot == 0 ? t.x : -t.x;
        Request(s_Bad);
        queuePos = P20_QUEUE_LEAVING;
    }
}

void CP20_Zombie::Run_Exit() {}

// Great, Good and Bad: the reaction at the front, then out of sight.

void CP20_Zombie::_startReaction()
{
    blendFrame = motionFrame;
    motionFrame = 0.0f;
}

// Shared by the three reactions, which differ only in the motion passed. The fade from the wait
// motion takes eight frames, and unlike Wait and Run the speed factor is not applied.
void CP20_Zombie::_reaction(int motion)
{
    motionFrame += scale();
    if (model) {
        model->SetMotion(motions[motion]);
        model->SetLink(motions[MOT_WAIT], blendFrame, std::min(1.0f, motionFrame * 0.125f));
    }
    const float length = P20_MotionLength(motions[motion]);
    if (motionFrame >= length) {
        motionFrame = length;
        // Place and offset are set together because the wait state assigns no offset to a zombie
        // that is gone; it would otherwise stand where it reacted.
        queuePos = P20_QUEUE_GONE;
        offset = KfVectorPoint(kParkX, 0.0f, kQueueZ);
        Request(s_Wait);
    }
}

void CP20_Zombie::Great_Init()
{
    _startReaction();
}
void CP20_Zombie::Great_Exec()
{
    _reaction(MOT_GREAT);
}
void CP20_Zombie::Great_Exit() {}

void CP20_Zombie::Good_Init()
{
    _startReaction();
}
void CP20_Zombie::Good_Exec()
{
    _reaction(MOT_GOOD);
}
void CP20_Zombie::Good_Exit() {}

void CP20_Zombie::Bad_Init()
{
    _startReaction();
}
void CP20_Zombie::Bad_Exec()
{
    _reaction(MOT_BAD);
}
void CP20_Zombie::Bad_Exit() {}

// SuccessStart and SuccessLoop: the end of a won game.

void CP20_Zombie::SuccessStart_Init()
{
    _startReaction();
}

void CP20_Zombie::SuccessStart_Exec()
{
    motionFrame += scale();
    if (model) {
        model->SetMotion(motions[MOT_SUCCESS_START]);
        model->SetLink(motions[MOT_WAIT], blendFrame, std::min(1.0f, motionFrame / 15.0f));
    }
    // The loop motion starts from frame 0 on the step after this one ends.
    if (motionFrame >= P20_MotionLength(motions[MOT_SUCCESS_START]))
        Request(s_SuccessLoop);
}

void CP20_Zombie::SuccessStart_Exit() {}

void CP20_Zombie::SuccessLoop_Init()
{
    motionFrame = 0.0f;
}

// Makes no request of its own, so the zombie keeps celebrating until another state is requested
// from outside, as init does.
void CP20_Zombie::SuccessLoop_Exec()
{
    if (model)
        model->SetMotion(motions[MOT_SUCCESS_LOOP]);
    motionFrame += scale();
    if (motionFrame >= P20_MotionLength(motions[MOT_SUCCESS_LOOP]))
        motionFrame = 0.0f;
}

void CP20_Zombie::SuccessLoop_Exit() {}
