// Mini game 9, the street photos: the players ride through a street along
// camera motions and take photos of zombies through view finders; a built-in
// scene script places crowds, single zombies, backgrounds, fog and sounds in
// step with the camera.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "game/hud/cs_player.h"
#include "game/minigame/mini_game.h"
#include "game/pedalgames/shared_pointer.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"

class AckTrunk;
class CAvpVizovezo;
class CCameraCtrl;
class HyMotion;
class HyObject3D;

enum : int32_t {
    GUN10_GAME_NO = 9,
    GUN10_BANK = 78,          // "gungame10"
    GUN10_UI_BANK = 315,      // "ui_gun10"
    GUN10_MOTION_BANK = 352,  // "znall"
    GUN10_LOOP_SLOTS = 7,
    GUN10_COMMANDS = 22,
    GUN10_ORDER_LINES = 351,
    GUN10_BANKTABLE_ROWS = 322,
    GUN10_LABEL_RUN = 0,
    GUN10_LABEL_END = 0xFFFF,
    GUN10_ZOMBIE_NODE = 31,
    // Effect-player ids.
    GUN10_FX_FIRST = 25000,
    GUN10_FX_SCENE = 25001,
    GUN10_FX_ZOMBIE_FIRST = 25002,
    GUN10_FX_ZOMBIE_LAST = 25039,
    GUN10_FX_FLASH_P1 = 25040,
    GUN10_FX_FLASH_P2 = 25041,
    GUN10_FX_SHUTTER = 25042,
    GUN10_FX_LAST = 25065,
    // Sounds.
    GUN10_SE_SHUTTER = 747899,
    GUN10_SE_FINDER_P1 = 747921,
    GUN10_SE_FINDER_P2 = 747919,
};

// A script word buffer is at least this long; longer words are cut.
constexpr int GUN10_WORD_MAX = 256;

// One row of the name table: a name and its value (sound id, bank number,
// data entry or object entry).
struct BANKTABLE {
    const char* name;
    int32_t value;
};
extern const BANKTABLE BankTable[GUN10_BANKTABLE_ROWS];
// The built-in scene script, one line per entry; the last is "File_End".
extern const char* const ORDER[GUN10_ORDER_LINES];

// The gauge value of one caught zombie by level, one player and two.
extern const float MARKTABLE[16];
extern const float MARKTABLE_TWO_PLAYERS[16];

// Removes the first word of `text` into `word` (at most GUN10_WORD_MAX - 1
// characters): up to the first ",", or the text less its closing ";".
void ReadOneWord(char* text, char* word);
// The value of the first row of the name table with that name; 0 when none.
int32_t Gun10_LookUp(const char* name);

// Unused record of the zombie manager's data array.
struct CZOMBDATA {
    CZOMBDATA() = default;
    int32_t word[10];
};

// One zombie: a posed model copy playing one looping motion.
struct CZOMBIE {
    // Model pose at node 31 brought to the 1360 x 768 screen space.
    void ProjectionToScreen();
    // Starts the two death effects.
    void KillZomb();
    // Destroys the model copy.
    void Clear();

    HyObject3D* model;
    HyMotion* motion;
    int32_t modelEntry;
    uint8_t loop;
    float motionFrame;
    KfVectorNNGL position;
    KfVectorNNGL screenPos;
    KfRotationNNGL rotation;
    KfVectorNNGL scale;
    int32_t groupId;
    int32_t state;
    int32_t nextState;
    int32_t dyingCounter;
    KfVectorNNGL worldPos;
    int32_t inFinder;
};

class CZombieManager {
public:
    CZombieManager();
    virtual ~CZombieManager();
    CZombieManager(const CZombieManager&) = delete;
    CZombieManager& operator=(const CZombieManager&) = delete;

    void InitZombies();
    void AddZombie(int kind, int group, int modelBank, int model, int motionBank, int motionNo, int loop,
                   const KfVectorNNGL& position, const KfRotationNNGL& rotation, const KfVectorNNGL& scale,
                   int extra);
    // Steps every zombie and removes the finished ones (nothing while frozen).
    void Update();
    // Destroys the zombies of a group, whatever their state.
    void DestroyGroup(int group);
    // Destroys every zombie and frees the data array.
    void Clear();

    uint8_t frozen;
    std::list<CZOMBIE*> zombies;
    CZOMBDATA* zombieData;
};

// One background entry: a model of a loaded bank (not owned) and its place.
class CBGround {
public:
    CBGround();
    virtual ~CBGround();

    HyObject3D* model;
    KfVectorNNGL position;
    KfRotationNNGL rotation;
    KfVectorNNGL scale;
};

// A view-finder rectangle in the 1360 x 768 space: the first corner holds
// left (x) and top (y), the second right (x) and bottom (y).
class CViewFinder {
public:
    CViewFinder() = default;
    KfVectorNNGL leftTop;
    KfVectorNNGL rightBottom;
};

// The players' view finders: where they stand, the shutter and result
// states and their sprites.
class CPlyerManager {
public:
    CPlyerManager();
    virtual ~CPlyerManager();
    CPlyerManager(const CPlyerManager&) = delete;
    CPlyerManager& operator=(const CPlyerManager&) = delete;

    void InitPlayMgr();
    void SetPlayeFlag(int playerMode);
    void Update();
    void CursorProjection();
    // Clamps a finder centre so the whole finder stays on the screen space.
    void CheckPointPos(KfVectorNNGL* pos);
    // The player's finder rectangle (also kept in viewFinder).
    CViewFinder GetViewfinder(int player);
    void Draw();
    void Clear();

    int32_t finderState[2];
    int32_t finderRequest[2];
    float stateTimer[2];
    float photoHits[2];
    uint8_t active[2];
    KfVectorNNGL finderPos[2];
    float finderHeight;
    float finderWidth;
    CViewFinder viewFinder;
    int32_t flashEffectId[2];
    CCsTextureCrops* crops[2];
    CCsPlayer finderSprite[2];
    CCsPlayer resultSprite[2];
    CellSprite::CScene* scenes[4];
    CCsPlayer* sprites[4];
};

class CGunGame10;
typedef int (CGunGame10::*Gun10Handler)(char* args);

class CGunGame10 : public CMiniGame {
public:
    struct FunctionPtr {
        const char* name;
        Gun10Handler handler;
    };
    struct LoopSound {
        int32_t slot;
        int32_t sound;
    };

    CGunGame10(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    ~CGunGame10() override;

    void Main() override;
    void Draw() override;
    void Init();
    void Clear();
    void Main_Logic_Run();
    void PlaySceen(int type, bool mirror);
    void PushBackGroundEntry(int bank, int object);
    void PushBackGroundEntry(int bank, int object, const float values[8]);
    void StopLoopSound();
    void CamPhotoEffectInit();
    void CamPhotoEffectCreate(int player);
    void CamPhotoEffectClose();
    void Main_Logic_Draw();
    void DrawCheckResult();
    // Judges a photo of the finder rectangle for the player.
    void CalculateMark(const CViewFinder& finder, int player);
    // 1 when the screen point lies inside the rectangle, edges included.
    static int Collision(const CViewFinder& finder, const KfVectorNNGL& point);
    // Where the player's aim ray meets the plane 5 units ahead of the camera.
    void GetGunPosition(int player, KfVectorNNGL* out);

    // The scene script.
    void AnalyScript();
    // True when the script may run this frame (pause, label against the
    // camera motion's frame).
    bool ScriptDue() const;
    // The handler of a command name, or null.
    Gun10Handler FindCommand(const char* name) const;
    // The lines of the script in use (ORDER unless a test gives its own).
    void SetScript(const char* const* lines, int count);

    int Analyse_BackgroundAcrSet(char* args);
    int Analyse_LightSet(char* args);
    int Analyse_FogSet(char* args);
    int Analyse_VodozuviCreate(char* args);
    int Analyse_CameraMotionSet(char* args);
    int Analyse_ArticleCreate(char* args);
    int Analyse_ArticleMessage(char* args);
    int Analyse_BackGroundClear(char* args);
    int Analyse_BackGroundAdd(char* args);
    int Analyse_CameraSleep(char* args);
    int Analyse_EnemyCreate(char* args);
    int Analyse_ArticleCreateMultiBegin(char* args);
    int Analyse_ArticleCreateMultiEnd(char* args);
    int Analyse_ArticleCreateMulti(char* args);
    int Analyse_ArticleDestroy(char* args);
    int Analyse_SetShaderParam(char* args);
    int Analyse_GlobalAmbientSet(char* args);
    int Analyse_SoundRequest(char* args);
    int Analyse_LoopSoundStop(char* args);
    int Analyse_LoopSoundRequest(char* args);
    int Analyse_SetPhase(char* args);
    int Analyse_WAIT(char* args);

    FunctionPtr commandTable[GUN10_COMMANDS];
    int32_t frameLabel;
    int32_t groupId;
    int32_t groupBank;
    int32_t groupModel;
    SharedPointer<CPlyerManager> playerManager;
    SharedPointer<CZombieManager> zombieManager;
    SharedPointer<CCameraCtrl> cameraControl;
    KfVectorNNGL cameraTargetDefault;
    KfVectorNNGL cameraPositionDefault;
    float markValue;
    std::list<KfVectorNNGL> photoList;
    std::list<int32_t> photoKinds;
    std::list<float> photoDelays;
    std::list<LoopSound> loopSounds;
    std::list<CBGround*> backgrounds;
    int32_t sceneEffectId;
    HyObject3D* car;
    HyMotion* carMotion;
    float carFrame;
    uint8_t sceneReady;
    int32_t scriptLine;
    KfVectorNNGL cameraPos;
    KfVectorNNGL cameraTarget;
    uint8_t targetDone;
    int32_t loopSlots[GUN10_LOOP_SLOTS];
    float photoTimer[2];
    uint8_t photoShown[2];
    HyObject3D* markerModel;
    HyObject3D* markerModelCentre;
    uint8_t effectsKilled;
    CAvpVizovezo* photoPackage[2];
    AckTrunk* photoTrunk[2];
    uint8_t photoEffectOn;
    int32_t loopFrames;

private:
    void _setPlayLight();
    void _clearBackgrounds();
    void _clearBgCollision();
    void _killEffects();
    void _freeLoopSlots();
    // The view finders and photos of both players.
    void _initPlayerManager();
    void _updatePlayerManager();
    void _photoSteps();
    void _clearPlayerManager();
    void _photoStep(int player);
    bool _shutterAllowed(int player) const;
    void _drawBackgrounds();

    const char* const* script_;
    int scriptCount_;
};

// 1 when the screen point lies in the central half of the rectangle.
int g_CollisionCenter(const CViewFinder& finder, const KfVectorNNGL& point);

// The parallel-light direction of two angles: (0, 0, 1) turned about X by
// ax and then about Y by ay, normalized.
KfVectorNNGL Gun10_LightDirection(int ax, int ay);

// Queues an effect trunk (when there is one) under light scene 4.
void Gun10_QueueTrunk(AckTrunk* trunk);

// Registers the game under its number with the mini-game framework.
void GunGame10_InstallHooks();
