// Mini game 5, the nailed door: a door holds thirty nails that three waves
// push out; the players hammer them back in by shooting them. A figure comes
// out of the door in the second wave and two hands reach out in the third;
// shooting them hammers nothing and costs the combo.
#pragma once

#include <cstdint>

#include "game/hud/cs_player.h"
#include "game/minigame/mini_game.h"
#include "game/pedalgames/shared_pointer.h"
#include "game/players/camera/camera_ctrl.h"
#include "graphics/kf_varn/kf_vector.h"
#include "system/iz_collision.h"

class HyCamera;
class HyMotion;
class HyObject3D;

enum : int32_t {
    GUN06_GAME_NO = 5,
    GUN06_BANK = 74,         // "gungame06"
    GUN06_SPRITE_BANK = 311, // "ui_gun06"
    GUN06_NAIL_NUM = 30,
    GUN06_NAIL_ID = 150,     // nail i carries id 150 + i
    GUN06_NAIL_FX = 21000,   // a sticking-out nail's effect: 21000 + its id; also the miss marker
    GUN06_FX_P1 = 21050,     // player 1's aim marker and shot effects
    GUN06_FX_P2 = 21051,
    GUN06_FX_READY = 21110,
    GUN06_FX_PUSHED = 1,     // a nail pushed out
    GUN06_SE_PUSH_FULL = 474761,
    GUN06_SE_PUSH_PART = 474762,
    GUN06_SE_READY = 474764,
    GUN06_SE_FORBIDDEN = 474753,
    GUN06_SE_SHOT = 474763,
    GUN06_SE_DOOR_A = 474755,
    GUN06_SE_DOOR_B = 474756,
    GUN06_SHOT_WAIT = 30,
};

// Motion speed of the figure and the hands by level, and this game's.
extern float G06_mot_speed_list[16];
extern float G06_mot_speed;

class CDoor;

// One nail of the door: drawn with its rest model while in and its out model
// while it sticks out; its gauge sprite shows how far it is in.
class CNail {
public:
    CNail();
    // Frees the texture crops and both scenes; the sprite players go with
    // the members.
    ~CNail();
    CNail(const CNail&) = delete;
    CNail& operator=(const CNail&) = delete;

    // The motion frame from the extension, linear from fully in (start) to
    // fully out (the last frame but one).
    void ExecMotion();
    // The collision centre follows node 2 of the out model placed at the
    // nail.
    void UpdateCollision();

    int32_t id;
    KfVectorNNGL position;
    KfRotationNNGL rotation;
    KfVectorNNGL scale;
    uint8_t effectOn;
    HyObject3D* restModel;
    HyObject3D* outModel;
    HyMotion* motion;
    float frame;
    IzCollisionSphere collision;
    float extension;
    float maxExtension;
    CCsPlayer gauge;
    CellSprite::CScene* gaugeScene;
    CCsPlayer mark;
    CellSprite::CScene* markScene;
    CCsTextureCrops* crops;
};

// One moving part of the door.
struct CDoorPart {
    HyObject3D* partModel = nullptr;
    HyMotion* partMotion = nullptr;
    float partFrame = 0.0f;
    float partSpeed = 0.0f;
};

class CDoor {
public:
    CDoor();
    // Releases the thirty nails (the last reference frees each) and the
    // camera.
    ~CDoor();
    CDoor(const CDoor&) = delete;
    CDoor& operator=(const CDoor&) = delete;

    void ExecMotion();
    void Main();
    void faild();
    void SetCamera(const SharedPointer<CCameraCtrl>& camera);

    // Restarts the camera's jolt (nothing without a camera).
    void Shake();
    // Every nail has an extension of 0 or less.
    bool AllIn() const;

    SharedPointer<CNail> nails[GUN06_NAIL_NUM];
    KfVectorNNGL position;
    KfRotationNNGL rotation;
    KfVectorNNGL scale;
    HyObject3D* doorModel;
    HyMotion* doorMotion;
    CDoorPart parts[3];
    HyObject3D* nailRig;
    HyMotion* nailRigMotion;
    float doorFrame;
    uint8_t doorMotionEnded;
    int32_t doorState;  // 0 idle, 1 and 2 unused here, 3 success, 4 failure
    SharedPointer<CCameraCtrl> camera;
    int32_t idleTimer;
};

// Object states of the figure and the hands.
enum : int32_t {
    G06_IDLE = 0,
    G06_FLINCH = 1,
    G06_COMING_OUT = 2,
    G06_LEAVE_SUCCESS = 3,
    G06_LEAVE_FAILED = 4,
};

// The figure behind the door.
class CJesus {
public:
    CJesus();
    void ExecMotion();
    void Main();
    void Go_out();
    void faild();
    void SetDoor(const SharedPointer<CDoor>& door);
    // A forbidden shot hit it: a 60-frame flinch from the frame of the first
    // hit; the current motion becomes the idle one without restarting the
    // model's.
    void Hit();

    int32_t visible;
    KfVectorNNGL position;
    KfRotationNNGL rotation;
    KfVectorNNGL scale;
    SharedPointer<CDoor> door;
    float hitTimer;
    float savedFrame;
    HyObject3D* model;
    HyMotion* motion;
    float frame;
    uint8_t motionEnded;
    int32_t state;
    IzCollisionSphere spheres[8];

    static const int32_t kSphereNodes[8];
};

class CHand {
public:
    CHand();
    void ExecMotion();
    void Main();
    void faild();
    void SetDoor(const SharedPointer<CDoor>& door);
    // Stores the model and the idle (a), appear (b), success (c) and failure
    // motions; b plays from its start.
    void Set_mod_mot(HyObject3D* model, HyMotion* a, HyMotion* b, HyMotion* c, HyMotion* fail);
    // Comes out of the door: active, the appear motion from its start.
    void ComeOut();
    // The leave motion after a success (also for a hand that never came out).
    void Leave();
    void Hit();

    int32_t visible;
    KfVectorNNGL position;
    KfRotationNNGL rotation;
    KfVectorNNGL scale;
    SharedPointer<CDoor> door;
    float hitTimer;
    float savedFrame;
    HyObject3D* model;
    HyMotion* motion;
    HyMotion* motionA;  // idle
    HyMotion* motionB;  // appear
    HyMotion* motionC;  // leave after success
    HyMotion* failMotion;
    float frame;
    uint8_t motionEnded;
    int32_t state;
    IzCollisionSphere spheres[4];  // 0 to 2 used
};

// A model with the motion it plays and its frame.
struct G06Anim {
    HyObject3D* model = nullptr;
    HyMotion* motion = nullptr;
    float frame = 0.0f;
};

class CGunGame06 : public CMiniGame {
public:
    CGunGame06(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    // Releases hand 2, hand 1, the figure, the door and the camera.
    ~CGunGame06() override;

    void Main() override;
    void Draw() override;
    void ChangePhaseInit() override;

    void Init();
    void InitLifeBox();
    void SetLight();
    void faild();
    void phase_manage();
    void set_picture();
    void CtrlP1();
    void CtrlP2();

    // The base's target count from subPhaseTargets (halved for two players).
    void ApplyTargetValue();
    // The level's nail target for one or both players; the level-0 row for
    // a level outside 0 to 15.
    float NailTarget() const;
    // The nail row (numbers 1 to 30, ended by 0) of a wave 1 to 3 for this
    // play's level and players.
    const int32_t* NailRow(int wave) const;
    // The per-frame steps of Main by phase group, callable alone.
    void _mainReady();
    void _mainLoop();
    void _mainSuccess();
    void _mainFailed();
    void _mainClear();

    static const float kNailTargetOne[16];
    static const float kNailTargetTwo[16];
    // Per level, three rows of 30 (waves 1, 2 and 3).
    static const int32_t (&nail_list_one_player)[16][3][30];
    static const int32_t (&nail_list_two_player)[16][3][30];

    uint8_t subPhaseStarted;
    float gaugeStep;
    float subPhaseTargets;
    int32_t lifeBoxTime;
    int32_t lifeBoxWindow;
    KfVectorNNGL lifeBoxPos;
    KfVectorNNGL lifeBoxSpare;
    KfRotationNNGL lifeBoxRot;
    KfVectorNNGL lifeBoxScale;
    float lifeBoxRadius;
    uint8_t lifeBoxShown;
    uint8_t lifeBoxEffectPending;
    SharedPointer<CCameraCtrl> camera;
    SharedPointer<CDoor> door;
    SharedPointer<CJesus> jesus;
    SharedPointer<CHand> hand1;
    SharedPointer<CHand> hand2;
    uint8_t readySetUp;
    uint8_t failSetUp;
    int32_t playStarted;
    HyObject3D* roomModel;
    HyObject3D* frontModel;
    HyMotion* frontMotion;
    float frontFrame;
    G06Anim side;
    uint8_t drawExtra;
    G06Anim prop1;
    G06Anim prop2;
    HyObject3D* frontModelCopy;
    HyCamera* savedLayer15Camera;
    int32_t coolDownP1;
    int32_t coolDownP2;
    int32_t playCounter;

private:
    // One player's shot handling (p 0 or 1).
    void _ctrl(int p);
    // A trigger press of player p along the ray, aiming at `aim`.
    void _shot(int p, const IzCollisionLine& ray, const KfVectorNNGL& aim);
    // Pushes a wave's row of nails out.
    void _pushRow(const int32_t* row);
    void _setGaugeStep();
    void _shake();
    // The front object's motion one step on, held at its last frame but one.
    void _sceneMotion();
    // The door, the figure and the hands one frame on.
    void _updateObjects();
    void _drawNails();
};

// Registers the nailed-door game for mini-game number 5.
void GunGame06_InstallHooks();
