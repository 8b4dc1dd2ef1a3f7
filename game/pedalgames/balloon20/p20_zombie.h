// A zombie of the balloon pump game's queue. It waits at its place, runs up
// one place when the queue advances, reacts at the front to the judged
// balloon (Great, Good or a burst), then waits out of sight until the game
// recycles it at the back with a new kind. The game moves it only through
// the fields advance, judgement, successSignal and queuePos and through
// requests of the Wait state.
#pragma once

#include <cstdint>

#include "game/pedalgames/balloon20/p20_state.h"
#include "graphics/kf_varn/kf_vector.h"

class HyObject3D;
class HyMotion;

inline constexpr int P20_BANK = 135;      // "pedalgame20": motions, effects, backgrounds
inline constexpr int P20_OBJ_BANK = 136;  // "pedalgame20nopress": the objects copied
inline constexpr int P20_UI_BANK = 322;   // "ui_pedal20": the 2-D gauges

// Queue positions: 3 at the front down to -2 at the back; 5 leaving, 4 gone.
inline constexpr int P20_QUEUE_FRONT = 3;
inline constexpr int P20_QUEUE_GONE = 4;
inline constexpr int P20_QUEUE_LEAVING = 5;

// The length of a motion (its last frame); 0 for none.
float P20_MotionLength(const HyMotion* motion);
// The translation of a node of an object at its current pose; 0 without one.
KfVectorNNGL P20_NodeTranslation(const HyObject3D* object, int node);

class CP20_Zombie {
public:
    enum Motion { MOT_WAIT, MOT_RUN, MOT_GREAT, MOT_GOOD, MOT_SUCCESS_START, MOT_SUCCESS_LOOP, MOT_BAD, MOT_NUM };

    // The machine's owner is the zombie; every state empty; no object.
    CP20_Zombie();
    // Releases the object.
    ~CP20_Zombie();
    CP20_Zombie(const CP20_Zombie&) = delete;
    CP20_Zombie& operator=(const CP20_Zombie&) = delete;

    virtual void Wait_Init();
    virtual void Wait_Exec();
    virtual void Wait_Exit();
    virtual void Run_Init();
    virtual void Run_Exec();
    virtual void Run_Exit();
    virtual void Great_Init();
    virtual void Great_Exec();
    virtual void Great_Exit();
    virtual void Good_Init();
    virtual void Good_Exec();
    virtual void Good_Exit();
    virtual void Bad_Init();
    virtual void Bad_Exec();
    virtual void Bad_Exit();
    virtual void SuccessStart_Init();
    virtual void SuccessStart_Exec();
    virtual void SuccessStart_Exit();
    virtual void SuccessLoop_Init();
    virtual void SuccessLoop_Exec();
    virtual void SuccessLoop_Exit();

    // Every field to its start value (advance excepted), then a request of
    // Wait.
    void init();
    // A new kind from the level's pattern and the serial number, a new
    // object of that kind and its motions.
    void CreateZombie(signed char level);
    // The kind (0, 1, 2) of zombie `serial` of a pattern: every letter
    // gives the kinds of three zombies in turn, the pattern repeating; a
    // letter outside A to R gives kind 1.
    static int JudgeZombie(const char* pattern, short serial);
    // Binds the seven motions of the kind and player slot and poses the
    // object at the start of the wait motion.
    void ReadZombieMotion();

    // The pattern of a level (1 to 5; every other level shares one).
    static const char* PatternOf(int level);

    // The request written by every caller: priority 1.
    void Request(const TState<CP20_Zombie>& state) { state_.Request(state); }
    StateUtil<CP20_Zombie>& Machine() { return state_; }

    static const TState<CP20_Zombie> s_Wait;
    static const TState<CP20_Zombie> s_Run;
    static const TState<CP20_Zombie> s_Great;
    static const TState<CP20_Zombie> s_Good;
    static const TState<CP20_Zombie> s_Bad;
    static const TState<CP20_Zombie> s_SuccessStart;
    static const TState<CP20_Zombie> s_SuccessLoop;

private:
    StateUtil<CP20_Zombie> state_;

public:
    HyObject3D* model;  // owned
    HyMotion* motions[MOT_NUM];
    uint8_t kind;
    int16_t queuePos;
    float motionFrame;
    int16_t judgement;  // 1 Great, 2 Good, 3 burst
    KfVectorNNGL offset;
    uint8_t slot;
    uint8_t rowLength;
    float speed;
    int16_t serial;
    int32_t advance;
    int32_t successSignal;
    int32_t delayRunning;
    float delay;
    float blendFrame;

private:
    // The shared start of the three reactions and the success start.
    void _startReaction();
    // A reaction's frame: its motion cross-faded from the wait motion, and
    // at its end the zombie parks out of sight and waits.
    void _reaction(int motion);
};
