// The stand-alone game-over screens. CGameOver stages a failed play's end
// in the main 3-D layer: the players' figures walk their route, drawn as a
// band on the ground, while a top-down camera follows; when the walker
// stops the route fades, the figures fall, the camera pulls back along its
// motion with a sideways sway and the game-over caption plays. CTinyGameOver
// is the caption alone. Nothing in the game constructs them: the creator
// hands each constructor the objects, sprites, route and camera values.
#pragma once

#include <cstdint>
#include <vector>

#include "game/hud/cs_player.h"
#include "game/screens/screen_common.h"
#include "graphics/kf_varn/kf_vector.h"
#include "toolkit/task/ml_task.h"

class HyCameraMotion;
class HyMotion;
class HyObject3D;

enum : int {
    GAMEOVER_BANK = 68,
    GAMEOVER_BANK_COMMON = 62,
    GAMEOVER_BANK_ZPALL = 365,
    GAMEOVER_BANK_ZP01A = 354,
    GAMEOVER_BANK_ZP02A = 357,
    GAMEOVER_STREAM = 7,
    GAMEOVER_SUBTITLE_LINE = 66,
    GAMEOVER_FALL_TURN_RATE = 288,
    GAMEOVER_ATTACH_NODE = 33,
};

// Draws a filled circle of 8 segments lying on the ground plane at (x, y, z)
// in the current render layer.
void DrawCircle(float x, float z, float y, float radius, unsigned colour);

// One player's figure: turns towards its target angle, plays its motion and
// is drawn at its position, compensated for the body's own forward motion.
class CGameOverObj : public MlTask {
public:
    // The figure and its optional second object and attachment (all owned),
    // their motions, the place and the turn rate; ready at once.
    CGameOverObj(MlTask* parent, HyObject3D* body, HyMotion* bodyMotion, HyObject3D* second, HyMotion* secondMotion,
                 HyObject3D* attachment, const KfVectorNNGL& pos, int turnRate);
    ~CGameOverObj() override;

    // Turn, then the motion frame (not while paused).
    void Main() override;
    // The root offset from node 1 of the body.
    void MainOut() override;
    void Draw() override;

    // Takes new motions for the body and the second object at the body
    // motion's start frame.
    void SetMotions(HyMotion* bodyMotion, HyMotion* secondMotion);
    // Moves the figure; a move of non-zero length turns the target angle
    // along it.
    void Place(const KfVectorNNGL& pos);
    // One step of the turn towards the target's y.
    static int TurnStep(int y, int target, int rate);

    uint32_t figVisible;
    KfVectorNNGL figPos;
    KfVectorNNGL figPrevPos;
    KfVectorNNGL figRootOffset;
    int32_t figTurnRate;
    KfRotationNNGL figRot;
    KfRotationNNGL figTargetRot;
    HyObject3D* figBody;
    HyMotion* figBodyMotion;
    HyObject3D* figSecond;
    HyMotion* figSecondMotion;
    float figFrame;
    float figSpeed;
    uint32_t figLoop;
    uint32_t figNoRootOffset;
    HyObject3D* figAttachment;
    uint32_t figAttachmentShown;
};

// The route walker: walks its points at a speed until the last point or a
// distance limit, then fades; drawn as banded segments with round joints.
class CGameOverRoute : public MlTask {
public:
    // Points (x, z) on the ground, at least two; speed per nominal frame,
    // limit of the walked distance, the walker's height. Ready at once,
    // walking.
    CGameOverRoute(MlTask* parent, const std::vector<float>& pointsXZ, float speed, float limit, float walkY);
    ~CGameOverRoute() override = default;

    void Main() override;
    void Draw() override;

    // The walking position, all four components.
    void GetWalkingPos(KfVectorNNGL& out) const;
    float GetWalkingDist(int i) const;
    void EnableFade();
    // The band colours at a fade value: A the walked line, B its border.
    static uint32_t ColourA(float fade);
    static uint32_t ColourB(float fade);

    int32_t routePointCount;
    uint32_t routeWalking;
    int32_t routeSegment;
    float routeSegmentLength;
    float routeSegmentDone;
    float routeTotal;
    float routeLimit;
    KfVectorNNGL routeWalkPos;
    uint32_t routeFading;
    float routeFade;
    float routeSpeed;
    std::vector<float> routePoint;  // x0, z0, x1, z1, ...

private:
    void _band(float ax, float az, float bx, float bz, float halfWidth, float y, uint32_t colour) const;
    void _segment(float ax, float az, float bx, float bz, uint32_t a, uint32_t b) const;
};

// What the creator chooses for one figure; the objects become the figure's.
struct GameOverFigureSetup {
    bool present = true;
    HyObject3D* body = nullptr;
    HyMotion* bodyMotion = nullptr;
    HyObject3D* second = nullptr;
    HyMotion* secondMotion = nullptr;
    HyObject3D* attachment = nullptr;
    KfVectorNNGL pos{};
    int turnRate = 1024;
};

// What the creator chooses for a CGameOver: the figures and the route are
// built as its children, so they go with it.
struct GameOverSetup {
    int state = 2;
    GameOverFigureSetup figure[2];
    std::vector<float> routePoints;  // x0, z0, x1, z1, ...
    float routeSpeed = 1.0f;
    float routeLimit = 1.0e9f;
    float walkY = 0.0f;
    HyCameraMotion* cameraMotion = nullptr;  // not owned
    // The ground sprite: scene, crops and texture entries of bank 68.
    int groundScene = -1, groundCrops = -1, groundTexture = -1;
    // The caption: scene of bank 68 on the ground sprite's crops.
    int captionScene = -1;
    float captionSpeed = 0.0f;
    float camDist = 0.0f;
    float swayAmp = 0.0f;
};

class CGameOver : public MlTask {
public:
    // Builds the figures and the route under itself, takes the camera
    // motion and the sprites of bank 68 when it is loaded; ready.
    CGameOver(MlTask* parent, const GameOverSetup& setup);
    // The route killed, sprites deleted, port 0 stopped, the banks freed.
    ~CGameOver() override;

    void Pre() override {}
    // The camera, then the figures placed at the walker (states 1 and 2).
    void PreOut() override;
    void Main() override;
    // The fall starts once the walker has stopped (state 2).
    void MainOut() override;
    void Draw() override;
    void DrawOut() override {}
    void Post() override {}
    void PostOut() override {}

    void CameraCtrl();
    void SetFallingMotion();
    bool IsReady() const { return Screen_IsReady(this); }

    float goElapsed;
    CGameOverObj* goFigure[2];
    CGameOverRoute* goRoute;
    HyCameraMotion* goCameraMotion;
    int32_t goState;
    CCsPlayer goGroundSprite;
    CellSprite::CScene* goGroundScene;
    CCsTextureCrops* goGroundCrops;
    CCsPlayer goCaptionSprite;
    CellSprite::CScene* goCaptionScene;
    CCsTextureCrops* goCaptionCrops;
    KfVectorNNGL goWalkPos;
    KfVectorNNGL goCamPos;
    KfVectorNNGL goCamTarget;
    KfVectorNNGL goCamUp;
    uint32_t goCaptionSwitched;
    uint32_t goBanksRequested;
    float goCamDist;
    float goSwayAmp;
    float goSwayPhase;
};

class CTinyGameOver : public MlTask {
public:
    // The caption from bank 68 (scene, crops, texture entries) at a speed;
    // ready.
    CTinyGameOver(MlTask* parent, int sceneEntry, int cropsEntry, int textureEntry, float speed);
    // Scene and crops deleted, port 0 stopped, bank 68 freed.
    ~CTinyGameOver() override;

    void Pre() override {}
    void PreOut() override {}
    void Main() override;
    void MainOut() override {}
    void Draw() override;
    void DrawOut() override {}
    void Post() override {}
    void PostOut() override {}

    float tinyElapsed;
    CCsPlayer tinySprite;
    CellSprite::CScene* tinyScene;
    CCsTextureCrops* tinyCrops;
    uint32_t tinySwitched;
};

// Caption times shared by both screens.
inline constexpr float GAMEOVER_SUBTITLE_TIME = 100.0f;
inline constexpr float GAMEOVER_CLOSE_TIME = 540.0f;
inline constexpr float GAMEOVER_END_TIME = 600.0f;
// Switches the caption to its closing bank once past 540 frames and ends the
// task past 600 once value slot 0 is set; shared by both screens.
void GameOver_CaptionClose(MlTask* task, CCsPlayer* caption, float elapsed, uint32_t* switched);
