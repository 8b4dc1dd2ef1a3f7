// The sound cues of the stage-1 boss fight: footsteps timed to the camera
// motion, the grab sequences' cues, one subtitle per block and the boss's
// chain sound. The boss AI calls the Exec operations each frame from its area
// states with the camera-motion frame; each cue fires once, until the block's
// Init clears its flag again.
#pragma once

#include <cstdint>

enum : int32_t {
    ST1SND_FLAG_NUM = 37,
    ST1SND_FOOT_FLAGS = 20,     // flags 0-19: footstep marks
    ST1SND_FLAG_SUBTITLE = 24,
    ST1SND_FLAG_CHAIN = 25,     // the chain sound is playing
    ST1SND_FLAG_RECOVER = 30,
    ST1SND_FLAG_GRAB = 31,
    ST1SND_FLAG_APPROACH = 32,
    ST1SND_FLAG_RELEASE1 = 33,
    ST1SND_FLAG_RELEASE2 = 34,
    ST1SND_FOOTSTEP = 247610,   // also the recovery cue
    ST1SND_GRAB = 247617,       // grab and approach cue
    ST1SND_RELEASE1 = 247616,
    ST1SND_RELEASE2 = 247609,
    ST1SND_CHAIN = 247618,
};

extern const float fFootTbl[13];
extern const float fFootTbl_m03[10];
extern const float fFootTbl_m04[16];
extern const float fFootTbl_m05[18];
extern const float fFootTbl_m06[10];
extern const float fFootTbl_m07[9];
extern const float fFootTbl_m09[12];

// One-shot sound through the enemy manager's sound link (the sound
// manager's SePlay without it).
void St1BossSound_Play(int id);
// A sound started in the lowest free slot, no handle kept.
void St1BossSound_Start(int id);

class CST1BOSSSOUND {
public:
    CST1BOSSSOUND();
    virtual ~CST1BOSSSOUND();

    void SoundAREA0102Init();
    void SoundAREA03Init();
    void SoundAREA04ABInit();
    void SoundAREA0607Init();
    // Blocks 01 (block 0) and 05 (block 4).
    void SoundAREA0102Exec(float frame, unsigned broken, int block, unsigned);
    // Blocks 04 and 08.
    void SoundAREA04ABExec(float frame, unsigned broken, unsigned, unsigned quiet);
    // Blocks 03 (block 2), 06 (5), 07 (6) and 09 (8).
    void SoundAREA0607Exec(float frame, unsigned broken, unsigned, int block, unsigned quiet);
    // Stops the chain sound when it plays and the chain is not off.
    void StopChain();

    int32_t m_iChainSlot;
    int32_t m_bChainOff;
    int32_t m_iFlag[ST1SND_FLAG_NUM];

private:
    void _clear(int from, int to);
    void _footsteps(const float* table, int count, float frame);
    // Sets the flag once the frame is reached; plays the sound (0: none)
    // unless the fight has been won.
    void _once(int flag, float at, float frame, int sound);
    void _recover(float at, float frame);
    void _subtitle(float at, float frame, int text, float time, unsigned quiet);
    // After the grab: the recovery when the players broke free, else the
    // two release cues and the silent recovery mark.
    void _afterGrab(float frame, unsigned broken, float recoverAt, float release1, float release2, float mark);
};
