// Mini game 30, a small shooting game: one target model placed at random in
// front of the camera; each hit moves it and adds a step to the shooter's
// share of the success gauge.
#pragma once

#include <cstdint>

#include "game/minigame/mini_game.h"

enum : int32_t {
    MINIGAME_SAMPLE_NO = 30,
    SAMPLE_BANK = 61,          // "com_a"
    SAMPLE_TARGET_OBJECT = 3,  // the target model's object in the bank
};

class CSample : public CMiniGame {
public:
    // hitsNeeded: the hits that fill the whole gauge (at least 1).
    CSample(MlTask* parent, int gameNo, signed char playerMode, signed char level, int32_t hitsNeeded);
    ~CSample() override;

    // Builds the scene in INIT, shoots during READY and LOOP, marks its end
    // work in SUCCESS and FAILED; then the base's Main. It does not wait for
    // the pause manager.
    void Main() override;
    // The target in phases 7 to 10 and 12 while render layer 5 is enabled.
    void Draw() override;
    void SuccessInit() override {}
    void FailedInit() override {}

    // Hits needed by level: 10, 15, 20, 25, 30 for 1 to 5; any other level
    // takes the level-1 value.
    static int32_t HitsNeeded(int level);
    // The game manager's creation: position (0, 0, 0, 1), hits by level.
    static CMiniGame* Make(MlTask* parent, int gameNo, signed char playerMode, signed char level);

    // Moves the target to x in [-15, 15), y in [-6, 4), z -30.
    void PlaceTarget();

    HyObject3D* target;
    KfVectorNNGL targetPos;
    int32_t hitsNeeded;

private:
    void _initScene();
    void _shoot(int side);
};
