// One player position of the cabinet: turns its light gun into aim rays,
// shots, aim probes, sub-weapon throws and swings, drives the gun's recoil
// output and keeps the player's life, score, statistics and play state.
#pragma once

#include <cstdint>

#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"
#include "toolkit/task/ml_task.h"

class AckTrunk;
class AckDataInst;
class AckMomServer;
class AckLightServer;

enum {
    PLAYER_SLOTS = 7,        // score slots (the game manager's eventRow)
    PLAYER_HIT_ROWS = 6,     // rows of hitKinds
    PLAYER_ITEMS = 9,        // item numbers
    PLAYER_LINE_GROUPS = 5,  // line groups with a remembered last choice
    PLAYER_SUBWEAPON_MAX = 5,
    PLAYER_SCORE_MAX = 9999999,
    PLAYER_HIT_COUNT_MAX = 999,
    PLAYER_HEADSHOT_STREAK_MAX = 99,
};

// Player states.
enum : int32_t {
    PLSTATE_OFF = 0,
    PLSTATE_JOIN = 1,
    PLSTATE_START = 2,
    PLSTATE_PLAY = 3,
    PLSTATE_HOLD = 4,
    PLSTATE_SELECT = 5,
    PLSTATE_SPARE6 = 6,
    PLSTATE_SPARE7 = 7,
    PLSTATE_CONTINUE_ENTRY = 8,
    PLSTATE_OUT = 9,
    PLSTATE_CONTINUE_START = 10,
    PLSTATE_CONTINUE = 11,
};

// Points per item number (first column) and per headshot row.
extern const int32_t ItemTable[PLAYER_ITEMS][2];
extern const int32_t HeadshotScoreTable[PLAYER_HIT_ROWS];

enum { PLAYER_SUBTITLE_QUEUE = 10 };

// The render layers of the muzzle flash and of the sight.
enum { PLAYER_MUZZLE_LAYER = 16, PLAYER_SIGHT_LAYER = 5 };

// What the players reach of the game manager, the event interpreter, the
// players' effect package and the subtitle manager. `PlayerGame` holds
// `PlayerGameReal`, the real calls, from the start; a test that points it at
// its own set puts it back afterwards.
struct PlayerGameLinks {
    // The game manager's eventRow, the score slot (0 without a game manager).
    int (*eventRow)();
    // The event interpreter's skip-ahead, CEvtMgr::EventSkip (nothing
    // without the interpreter).
    void (*eventSkip)();
    // The players' effect package: 1 with its effect data and its momentum
    // and light servers, 0 when there is no package or it holds no data.
    int (*effectPackage)(AckDataInst** data, AckMomServer** mom, AckLightServer** light);
    // Nonzero while the first entry of the subtitle manager's queue is busy,
    // and when there is no manager.
    int (*subTitleBusy)();
    // STMgr_WriteSubTitle: the line into the first free entry of the queue
    // (window 1 or 0), shown at once when it is the first entry and has no
    // delay; 0 when the queue is full or there is no manager.
    int (*writeSubTitle)(int window, int line, float time, float delay, int voice);
};
extern const PlayerGameLinks PlayerGameReal;
extern const PlayerGameLinks* PlayerGame;

// A trunk started on momentum list `list` of the players' effect package;
// null when there is no package with effect data or the start fails.
AckTrunk* Player_StartEffect(unsigned list);

struct PlayerShotLine {
    KfVectorNNGL origin;
    KfVectorNNGL dir;
};

class CPlayer : public MlTask {
public:
    CPlayer(MlTask* parent, signed char index);
    // Clears the recoil bit and deletes the effect trunks.
    ~CPlayer() override;

    void Pre() override;
    void Main() override;
    // Queues the muzzle flash (layer 16) and the sight (layer 5) for drawing.
    void Draw() override;
    void Post() override;
    // Deletes the effect trunks and marks the task killed.
    void Kill() override;

    // State 0 with the life of the settings, stock 3, statistics cleared;
    // returns -1.
    int Init();
    // Clears the per-slot statistics, items and headshot streak; grades 6.
    void GameParameterInit();
    // Starts the sight when the players' effect package holds effect data.
    void AcrInit();
    void SndInit();
    // Deletes the four effect trunks.
    void DeleteTrunks();

    // The aim ray of this player's gun through camera `camera` of the camera
    // set, sized by the screen of render layer `layer`; each output optional.
    // 0 when a requested camera position or world vector cannot be had.
    int GetTarget(int layer, int camera, KfVectorNNGL* cameraPos, KfVectorNNGL* aimDir, KfVectorNNGL* mirrorDir,
                  KfVectorNNGL* doubleDir, KfVectorNNGL* viewDir);
    // The gun position as fractions, the shot flag of this frame and the
    // on-screen flag; each output optional (x and y as a pair).
    void GetPlayerShot2DPosition(float* x, float* y, unsigned* shot, unsigned* onScreen);
    int GetPlayerParam(int type, int index, int row);
    void SendMessage(int type, int value, int arg);
    void TalkPlayer(int type);
    // 1 in states 1-7, with wide also in 8-11.
    int CheckPlayerGameMode(unsigned wide) const;

    // Steps of one frame.
    void ShotProc();
    void Shot();
    void FicShotProc();
    void ReqFictitiousShot();
    void SwingProc();
    void AcrMain();
    void ShotSWProc();
    void ShotSW();
    // The score slot of this frame (the game manager's eventRow, 0 without).
    int ScoreSlot() const;

    signed char index;
    int32_t state;
    int32_t life;
    int32_t lifeInitial;
    int32_t lifeMax;
    int32_t subWeaponStart;
    int32_t score[PLAYER_SLOTS];
    int32_t shots[PLAYER_SLOTS];
    int32_t hits[PLAYER_SLOTS];
    int32_t countB[PLAYER_SLOTS];
    int32_t countC[PLAYER_SLOTS];
    int32_t countD[PLAYER_SLOTS];
    int32_t hitKinds[PLAYER_HIT_ROWS][PLAYER_SLOTS];
    int32_t grades[PLAYER_SLOTS];
    int32_t headshotStreak;
    float headshotTimer;
    float damageCooldown;
    int32_t hurt;
    int32_t recoilPulse;
    float recoilPulseLeft;
    int32_t joined;
    int32_t skipCountdown;
    int32_t oneCoin;
    int32_t items[PLAYER_ITEMS];
    KfVectorNNGL cameraPos;
    KfVectorNNGL aimDir;
    KfVectorNNGL viewDir;
    KfVectorNNGL mirrorDir;
    KfVectorNNGL doubleDir;
    int32_t shotThisFrame;
    float swingTimer;
    int32_t aimRefreshed;
    int32_t probeSent;
    float shotInterval;
    float probeInterval;
    int32_t recoilOn;
    int32_t firedThisFrame;
    int32_t subWeapons;
    float throwTimer;
    int32_t thrownOnce;
    int32_t throwMode;
    float resultTimer;
    int32_t resultHits;
    float charge;
    AckTrunk* sight;
    AckTrunk* muzzle;
    AckTrunk* spareTrunk[2];  // the other two of the player's four trunks
    KfMatrixNNGL muzzleMatrix;
    PlayerShotLine lastShot;
    PlayerShotLine lastProbe;
    int32_t lastLine[PLAYER_LINE_GROUPS];
    // The stage-sprite object the HUD may hang on the player; deleted by the
    // manager's ReleaseStageSpriteData.
    IzBase* stageSprite;

private:
    void _stateStep();
    void _join();
    void _gameStart();
    void _clearThrow();
    void _recoilPost();
    void _addScore(int points);
    uint32_t _recoilBit() const;
    int _pickLine(int group, int n);
    void _sayLine(int text, int styleFlag, int delay);
};
