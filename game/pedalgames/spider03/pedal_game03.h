// Mini game 15: spiders crawl over a field seen from above and each player's
// foot circles over it by itself; a pedal press brings the foot down a moment
// later and stamps every spider under it. Stage 1 shows eight demonstration
// spiders circling in the middle, stage 2 spawns spiders on the path graph,
// stage 3 calls them off, lets six golden spiders burst out of the middle and
// spawns from a second schedule while the light pulses red. The game runs at
// a steady 30 frames per second for the whole of its life.
#pragma once

#include <cstdint>

#include "game/pedalgames/pedal_frame.h"
#include "game/pedalgames/shared_pointer.h"
#include "game/pedalgames/spider03/spider.h"
#include "game/pedalgames/spider03/spider_mgr.h"
#include "game/pedalgames/spider03/spider_path.h"

class AckTrunk;
class CAvpVizovezo;
class CCameraCtrl;
class HyMotion;
class HyObject3D;

inline constexpr int PEDALGAME03_GAME_NO = 15;
inline constexpr int PEDALGAME03_BANK = 126;
// The game's effect-player ids: 15001 to 15007; it starts the foot markers
// and the success effect.
inline constexpr int PEDALGAME03_EFFECT_FIRST = 15001;
inline constexpr int PEDALGAME03_EFFECT_LAST = 15007;
inline constexpr int PEDALGAME03_MARKER_P1 = 15005;
inline constexpr int PEDALGAME03_MARKER_P2 = 15006;
inline constexpr int PEDALGAME03_SUCCESS_EFFECT = 15007;

// Sound-effect ids of the game.
enum : int {
    PEDALGAME03_SE_NEEDLE_P1 = 1023041,
    PEDALGAME03_SE_NEEDLE_P2 = 1023042,
    PEDALGAME03_SE_FIGURE_WRAP = 1023044,
    PEDALGAME03_SE_FAILED = 1023045,
    PEDALGAME03_SE_SUCCESS = 1023046,
    PEDALGAME03_SE_READY = 1023047,
    PEDALGAME03_SE_SLOT = 1023048,
    PEDALGAME03_SE_GOLDEN_BURST = 1023053,
    PEDALGAME03_SE_GOLDEN = 1023054,
    PEDALGAME03_SE_EMPTY = 1023055,
    PEDALGAME03_SE_NEEDLE = 1023056,
    PEDALGAME03_SE_SCORED = 1023057,
};

// One row of the level table.
struct PedalGame03Level {
    float targetValue;
    int32_t orbitPeriod;
    int32_t stage2Goal;
};
extern const PedalGame03Level pedalgame03_level_table[16];

// The demonstration ring: the offset of each of the eight ring points, and
// the rows (offset x, y, z, facing x, z) of the one- and two-player places.
extern const float pedalgame03_ring_offset[8][2];
extern const float Demonstrate_Spider_Position_Array[8][5];
extern const float Demonstrate_Spider_Position_Array_Twoplayer[8][5];

// One player's foot: the stamp under way, its area on the floor, its orbit
// and its stun after a needle hit.
struct FootControl {
    int32_t stampDelay;
    int32_t stampTimer;  // -1 while idle
    Rect area;
    int32_t orbitCounter;
    int32_t orbitPeriod;
    int8_t stunned;
    int32_t stunTimer;
    int32_t stunDuration;
};

// An effect the game poses itself: its package and its running trunk.
struct PedalGame03Effect {
    CAvpVizovezo* package;
    AckTrunk* trunk;
};

class CPedalGame03 : public CPedalGameFrame {
public:
    CPedalGame03(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    ~CPedalGame03() override;

    bool PhaseMain() override;
    void Draw() override;
    void ChangePhaseInit() override;
    void SuccessInit() override;
    void FailedInit() override;

    void Init();
    void Clear();

    // Foot control, one call per player per play frame.
    void CtrlP1();
    void CtrlP2();

    // The scene.
    void Init_DemonstrateSpider(KfVectorNNGL centre);
    void Init_DemonstrateSpider_2player(KfVectorNNGL centre);
    void Init_RadiusGoldenSpider(KfVectorNNGL centre);
    void MoveAround(KfVectorNNGL centre);
    void Move_DemonstrateSpider(KfVectorNNGL centre);
    void RotateUV(float du, float dv);

    // Steps of Main, public for the tests.
    void CameraDescentStep();
    void CameraRiseStep();
    void GoldenEscapeStep();
    void LightPulseStep();
    // The orbit step of player p; `ready` in the ready phases (the foot
    // centre is not stored and the stage-1 rule applies).
    void OrbitStep(int p, bool ready);
    // 1 when player p takes part in this game.
    int IsPresent(int p) const;
    // The field's centre (5.0, 0, 6.0).
    static KfVectorNNGL Centre();

    float orbitRadius;
    float widenRadius;
    int8_t goldenModelFrame;
    int8_t demoModelFrame;
    int32_t cameraSettled;
    int32_t figureMotionSwitch;
    int32_t figureMotionLoop;
    SharedPointer<CSpiderManager> spiderManager;
    SharedPointer<CPathManager> pathManager;
    SharedPointer<CCameraCtrl> cameraCtrl;
    SharedPointer<CSpider> goldenSpiders[6];
    SharedPointer<CSpider> demoSpiders[8];
    int8_t goldenOrder[6];
    HyObject3D* baseObject;
    HyObject3D* scrollObject;
    float scrollUV[2];
    HyObject3D* figureObject;
    HyMotion* figureMotion;
    float figureFrame;
    float targetValue;
    float stage3Speed;
    int32_t startPending;
    int32_t slotSoundPending;
    int32_t soundSlot;
    FootControl foot[2];
    float footCentre[2][2];
    float cameraHeight;
    float cameraDepth;
    float lookHeight;
    float lookDepth;
    int32_t stage3Timer;
    float lightRed;
    float lightDrift;
    int32_t orbitAngleA;
    int32_t orbitAngleB;
    PedalGame03Effect stampEffect[2];
    PedalGame03Effect needleEffect[2];
    PedalGame03Effect goldenEffect;
    int32_t stage1Active;
    int32_t stage2Active;
    int32_t stage3Active;
    int32_t stage2Goal;
    int32_t pathWidened;
    int32_t managerTuned;
    int32_t goldenEffectStarted;

private:
    void _phase3();
    void _readyFrame();
    void _stage1();
    void _stage2();
    void _stage3();
    void _endFrame(float speed, bool repeat);
    void _ctrl(int p);
    void _land(int p);
    void _stunStep(int p);
    // Catches the alive spiders of the list inside the foot area widened by
    // 1.25 times each one's size; the number caught.
    int _catch(SharedPointer<CSpider>* spiders, int count, const Rect& area);
    void _footTest();
    void _stepFootTrunks(bool golden);
    void _advanceFigure();
    void _setFigureMotion(int item);
    void _playCameraMotion(int item);
    void _whiteLight();
};

// Registers CPedalGame03 as the task of mini game 15.
void PedalGame03_InstallHooks();
