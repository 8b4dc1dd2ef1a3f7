// Mini game 13: roses drop into the field and the players keep them in the
// air by pressing the pedal while a rose is in the kick band above the
// floor. Kicks fill the gauge and the combo; a rose falling through the band
// is a miss. In the two-player game player 1 kicks on the left half and
// player 2 on the right; one player kicks on both. Tubes at the back rise and
// light as the gauge fills, and a character pops in at intervals.
#pragma once

#include <cstdint>

#include "game/pedalgames/draw_state.h"
#include "game/pedalgames/pedal_frame.h"

class HyMotion;
class HyObject3D;

// One rose.
struct SROSES {
    SROSES();
    KfVectorNNGL pos;
    KfVectorNNGL vel;
    KfVectorNNGL acc;
    float size;
    int32_t state;  // 0 waiting to spawn, 1 in play, 2 missed
    int32_t kickable;
    uint8_t shown;
    uint8_t model;  // rose model 0..4
};

typedef int SPAD;

inline constexpr int PEDALGAME01_GAME_NO = 13;
inline constexpr int PEDALGAME01_BANK = 125;
inline constexpr int PEDALGAME01_SHADOW_BANK = 58;
inline constexpr int PEDALGAME01_ROSE_MAX = 6;
inline constexpr int PEDALGAME01_TUBE_NUM = 6;

class CPedalGame01 : public CPedalGameFrame {
public:
    struct TUBESTATE {
        TUBESTATE();
        uint8_t lit;
        uint8_t shown;
        uint8_t rising;
        uint8_t ready;
        float pos[3];
    };

    CPedalGame01(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    ~CPedalGame01() override;

    bool PhaseMain() override;
    void Draw() override;
    void ChangePhaseInit() override;
    void SuccessInit() override;

    void Init();
    void Load();
    void Clear();

    float GetDifficultyNum() const;
    bool GetDifficultyRate() const;
    void RosesInit(int i);
    void Update();
    int IsLineTouch(int i);
    void OutCheck(int i);
    void PadTouch(SPAD p);
    void MotionControl();
    void EnyAppear();
    void EnyAppear_3Phase();
    void Pedal01ChangePhase();

    // The play frame (phase 8); false during the first 60 frames.
    bool PlayFrame();
    // Tubes 0 to 3 rising at their gauge thresholds (phases 8 to 10).
    void TubeRise();
    // Standing effects of the players who hold nothing and show nothing.
    void KeepStandingEffects(float y);

    // Effects.
    void PressEffect(int player);
    void ReleaseEffect(int player);
    void MissEffects(int i, int side);
    void KickEffects(int i, int side);

    // Phases 9, 10 and 12.
    void SuccessFrame();
    void FailedFrame();
    void CloseFrame();

    static const float m_ndiff[16];
    static const float m_ndiff_2P[16];

    // Rules.
    int32_t roseNum;
    float bandLine;
    float bandHeight;
    float gravity;
    float kickFactor;
    int32_t bandCounter;
    SROSES roses[PEDALGAME01_ROSE_MAX];
    float waitTimer[PEDALGAME01_ROSE_MAX];
    int32_t respawnTimer[PEDALGAME01_ROSE_MAX];
    int32_t blinkCounter[PEDALGAME01_ROSE_MAX];
    int32_t inBand[PEDALGAME01_ROSE_MAX];
    int32_t missPressDone[PEDALGAME01_ROSE_MAX];
    int32_t holdState[2];
    int32_t playFrame;
    int32_t trigger[2];
    KfVectorNNGL stageBase;
    TUBESTATE tubes[PEDALGAME01_TUBE_NUM];
    // The character.
    SDRAWSTATE chara;
    KfVectorNNGL charaSpeed;
    int8_t charaCount;
    float charaFrame;
    float charaPrevTime;  // time left of the previous frame; < 0 unset
    HyMotion* charaMotion;
    int32_t firstPlayFrame;
    int32_t playSetup;
    int32_t charaShown;
    // Presentation.
    SDRAWSTATE drawState[PEDALGAME01_ROSE_MAX];
    int32_t roseFrame[PEDALGAME01_ROSE_MAX];
    int32_t blooming[PEDALGAME01_ROSE_MAX];
    float openingCam;
    int32_t openingSound;
    int32_t successStarted;
    int32_t successFirst;
    int32_t failedStarted;
    // Objects: copies are owned, shared tubes belong to the bank.
    HyObject3D* shadowA;
    HyObject3D* shadowB;
    HyObject3D* stage[3];  // sub-phases 0, 2, 4
    HyObject3D* tubeModel[PEDALGAME01_TUBE_NUM][3];
    HyObject3D* tubeLitModel[PEDALGAME01_TUBE_NUM];
    HyObject3D* roseModel[5];
    HyObject3D* charaModel;
    HyObject3D* mainFigure;
    HyObject3D* figures[6];
    HyMotion* roseIdle;
    HyMotion* roseBloom;
    HyMotion* charaMotions[5];  // right, rising, falling, left, sub-phase 4
    HyMotion* winMotion;
    HyMotion* loseMotion;
    HyMotion* figureMotions[6];
};

// Registers CPedalGame01 as the task of mini game 13.
void PedalGame01_InstallHooks();
