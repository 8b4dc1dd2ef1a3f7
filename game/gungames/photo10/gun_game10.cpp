// The street photo game: construction, set-up, the per-frame work by phase,
// the play step, the backdrop scenes, the loop sounds and the clean-up.
#include "game/gungames/photo10/gun_game10.h"

#include <algorithm>

#include "game/app/data_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/gungames/gun_fx.h"
#include "game/minigame/mini_game_local.h"
#include "game/players/bg_colli_mgr.h"
#include "game/players/camera/cam_photo.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/fog_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

// Parallel light 0 of the play: the sun over the street.
const int kSunAngleX = 38037;
// Gun10_LightDirection turns (0, 0, 1) about X first and then about Y, so the two angles cannot be
// swapped.
const int kSunAngleY = 61495;

// Gives null when n lies past the end of the bank: with 40 objects, 39 is the last one fetched and
// 40 gives null. Users of the result test for null before drawing.
HyObject3D* Object(int bank, int n) { return CDataManager::GetObject3DNum(bank) > n ? DataMgr_GetObject3D(bank, n) : nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
// Construction

CGunGame10::CGunGame10(MlTask* parent, int gameNo_, signed char playerMode_, signed char level_)
    : CMiniGame(parent, gameNo_, playerMode_, level_),
      commandTable{
          {"BackgroundAcrSet", &CGunGame10::Analyse_BackgroundAcrSet},
          {"LightSet", &CGunGame10::Analyse_LightSet},
          {"FogSet", &CGunGame10::Analyse_FogSet},
          {"VodozuviCreate", &CGunGame10::Analyse_VodozuviCreate},
          {"CameraMotionSet", &CGunGame10::Analyse_CameraMotionSet},
          {"ArticleCreate", &CGunGame10::Analyse_ArticleCreate},
          {"ArticleMessage", &CGunGame10::Analyse_ArticleMessage},
          {"BackGroundClear", &CGunGame10::Analyse_BackGroundClear},
          {"BackGroundAdd", &CGunGame10::Analyse_BackGroundAdd},
          {"CameraSleep", &CGunGame10::Analyse_CameraSleep},
          {"EnemyCreate", &CGunGame10::Analyse_EnemyCreate},
          {"ArticleCreateMultiBegin", &CGunGame10::Analyse_ArticleCreateMultiBegin},
          {"ArticleCreateMultiEnd", &CGunGame10::Analyse_ArticleCreateMultiEnd},
          {"ArticleCreateMulti", &CGunGame10::Analyse_ArticleCreateMulti},
          {"ArticleDestroy", &CGunGame10::Analyse_ArticleDestroy},
          {"SetShaderParam", &CGunGame10::Analyse_SetShaderParam},
          {"GlobalAmbientSet", &CGunGame10::Analyse_GlobalAmbientSet},
          {"SoundRequest", &CGunGame10::Analyse_SoundRequest},
          {"LoopSoundStop", &CGunGame10::Analyse_LoopSoundStop},
          {"LoopSoundRequest", &CGunGame10::Analyse_LoopSoundRequest},
          {"SetPhase", &CGunGame10::Analyse_SetPhase},
          {"WAIT", &CGunGame10::Analyse_WAIT},
      },
      frameLabel(GUN10_LABEL_RUN), groupId(0), groupBank(0xFFFF), groupModel(0xFFFF),
      cameraTargetDefault(KfVectorPoint(0, 0, 0)), cameraPositionDefault(KfVectorPoint(0, 0, 70)), markValue(0.0f),
      sceneEffectId(GUN10_FX_SCENE), car(nullptr), carMotion(nullptr), carFrame(0.0f), sceneReady(1), scriptLine(0),
      cameraPos(KfVectorPoint(0, 0, 0)), cameraTarget(KfVectorPoint(0, 0, 0)), targetDone(0), loopSlots{},
      photoTimer{0, 0}, photoShown{0, 0}, markerModel(nullptr), markerModelCentre(nullptr), effectsKilled(0),
      photoPackage{nullptr, nullptr}, photoTrunk{nullptr, nullptr}, photoEffectOn(0), loopFrames(0),
      script_(ORDER), scriptCount_(GUN10_ORDER_LINES)
{
    CamPhotoEffectInit();
    // A reserved slot is held until _freeLoopSlots. The value -1 marks a slot that was not
    // obtained, here because there is no sound manager.
    for (int32_t& s : loopSlots)
        s = pSoundMgr ? pSoundMgr->ReserveSeSlot() : -1;
    new_CamPhotoMgr(parent);
}

CGunGame10::~CGunGame10()
{
    // Clear works through the zombie manager and the camera control, so it has to run before those
    // pointers are dropped below.
    Clear();
    _freeLoopSlots();
    CamPhotoEffectClose();
    if (pFogMgr)
        pFogMgr->SetFogEnable(0);
    photoList.clear();
    photoKinds.clear();
    photoDelays.clear();
    loopSounds.clear();
    cameraControl = nullptr;
    zombieManager = nullptr;
    playerManager = nullptr;
}

void CGunGame10::_freeLoopSlots()
{
    for (int32_t& s : loopSlots) {
        // Only ids inside the slot range go back to the sound manager. The -1 written afterwards
        // makes a second call release nothing.
        if (pSoundMgr && s >= 0 && s < SOUND_SE_SLOT_NUM)
            pSoundMgr->ReleaseSeSlot(s);
        s = -1;
    }
}

// Overwrites the pointers without deleting anything, so it must not run while a trunk or package
// is held; CamPhotoEffectClose is the one that frees them.
void CGunGame10::CamPhotoEffectInit()
{
    for (int p = 0; p < 2; p++) {
        photoTrunk[p] = nullptr;
        photoPackage[p] = nullptr;
    }
    photoEffectOn = 0;
}

void CGunGame10::CamPhotoEffectClose()
{
    for (int p = 0; p < 2; p++) {
        // Deleting null does nothing, so a player without an effect needs no test, and the null
        // stored afterwards allows the call to be repeated.
        delete photoTrunk[p];
        photoTrunk[p] = nullptr;
        delete photoPackage[p];
        photoPackage[p] = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Set-up

void CGunGame10::_setPlayLight()
{
    if (pLightMgr) {
        KfVectorNNGL dir = Gun10_LightDirection(kSunAngleX, kSunAngleY);
        pLightMgr->SetParallelLight(0, 0, 2.02f, 1.7f, 1.2f, &dir, 1, 60.0f, -1, -1);
    }
    if (pFogMgr)
        pFogMgr->FogSet(0.19f, 0.09f, 0.06f, 0.0f, -1300.0f, 0, 10.0f);
}

// The collision list is static and shared by the whole class, so this removes every entry in it,
// not just the three made by Init.
void CGunGame10::_clearBgCollision()
{
    for (auto& entry : CBgColliMgr::ms_pList)
        delete entry.second;
    CBgColliMgr::ms_pList.clear();
}

void CGunGame10::Init()
{
    // Main calls _setPlayLight straight after Init, which replaces light 0 set here; light 1 keeps
    // these values.
    if (pLightMgr) {
        KfVectorNNGL dir = KfVectorDirection(0, 0, -1);
        pLightMgr->SetParallelLight(0, 0, 2.0f, 1.6f, 2.0f, &dir, 1, 60.0f, -1, -1);
        pLightMgr->SetParallelLight(0, 1, 0.5f, 0.5f, 0.5f, &dir, 1, 60.0f, -1, -1);
    }
    // There is no motion yet, and until one is set Main_Logic_Draw uses -1 as the car's frame. The
    // shared pointer takes the object over once its fields are filled.
    CCameraCtrl* cam = new CCameraCtrl();
    cam->mode = 0;
    cam->InitShake();
    cam->fovy = 8191;
    cam->motion = nullptr;
    cam->delay = 0.0f;
    cam->hold = 0;
    cam->finished = 0;
    cam->restPos = KfVectorPoint(0, 0, 70);
    cam->target = KfVectorPoint(0, 0, 0);
    cam->up = KfVectorPoint(0, 1, 0);
    cameraControl = cam;

    // A level outside 0 to 15 falls back to entry 0, so -1 and 16 both read the first value of the
    // table chosen by the player mode.
    const int lv = level >= 0 && level < 16 ? level : 0;
    markValue = playerMode == 2 ? MARKTABLE_TWO_PLAYERS[lv] : MARKTABLE[lv];
    effectsKilled = 0;

    // The car is posed at the motion's first frame only when both were found. During play its
    // frame comes from the camera motion, in Main_Logic_Draw.
    car = Object(GUN10_BANK, 1);
    carMotion = DataMgr_GetMotion(GUN10_BANK, 108);
    carFrame = carMotion ? carMotion->GetStartMotionFrame() : 0.0f;
    if (car && carMotion) {
        car->SetMotion(carMotion);
        car->SetFrameMotion(carFrame);
    }

    // The three photo lists run in parallel, one entry per photo in each, so they are emptied
    // together.
    photoList.clear();
    photoKinds.clear();
    photoDelays.clear();
    loopSounds.clear();
    InitCombo();

    SharedPointer<CZombieManager> zm = ObjectFactory::GetObject<CZombieManager>();
    if (zm)
        zm->InitZombies();
    zombieManager = zm;
    _initPlayerManager();

    // A value of 1 means no backdrop scene has been started, which PlaySceen needs before it will
    // begin one.
    sceneReady = 1;
    frameLabel = GUN10_LABEL_RUN;
    groupId = 0;
    groupBank = 0xFFFF;
    groupModel = 0xFFFF;
    scriptLine = 0;
    targetDone = 0;

    FogMgr_SetFogEnable(1);

    // The old collision goes first, so a repeated Init does not pile up a second set of the three
    // entries.
    _clearBgCollision();
    const KfVectorNNGL origin = KfVectorPoint(0, 0, 0);
    for (int entry : {28, 32, 35})
        CBgColliMgr::CreateBgCollision(GUN10_BANK, entry, &origin, 0, nullptr);

    photoTimer[0] = photoTimer[1] = 0.0f;
    photoShown[0] = photoShown[1] = 0;
    markerModel = Object(GUN10_BANK, 9);
    markerModelCentre = Object(GUN10_BANK, 10);
    loopFrames = 0;
}

// ---------------------------------------------------------------------------
// The frame

void CGunGame10::_killEffects()
{
    // Both ends are included. The range covers the scene, zombie, flash and shutter ids, so a
    // backdrop scene that is running ends here too.
    for (int id = GUN10_FX_FIRST; id <= GUN10_FX_LAST; id++)
        GunFx_Kill(id);
}

// A pause stops only this game's own phase work; the base class still runs every frame.
void CGunGame10::Main()
{
    if (!mg::Paused()) {
        switch (phase) {
        case MG_INIT:
            // The order matters: Init writes parallel light 0 as well, so the play light has to be
            // set after it.
            Init();
            _setPlayLight();
            gaugeSteps = 100;
            break;
        case MG_RETRYBONUS:
        case MG_READY:
            // Two phases share this branch and it runs every frame, so the flag limits the target
            // set-up to once per Init.
            if (!targetDone) {
                targetDone = 1;
                init_target_value(100);
            }
            PlaySceen(0, false);
            break;
        case MG_LOOP:
            // Counts 1, 2, 2 and so on: it tells the first play frame from later ones and cannot
            // overflow.
            loopFrames = std::min(loopFrames + 1, 2);
            // Runs on the first play frame after a backdrop scene. It brings back the play light
            // and fog, ends the scene's effect, and sets sceneReady again so that the result scene
            // can start later.
            if (!sceneReady) {
                LightMgr_InitLight();
                _setPlayLight();
                GunFx_Kill(sceneEffectId);
                sceneReady = 1;
            }
            // The script runs before the logic, so Main_Logic_Run already sees its changes in the
            // same frame.
            if (ScriptDue())
                AnalyScript();
            Main_Logic_Run();
            break;
        case MG_SUCCESS:
        case MG_FAILED:
            // The kill must come before PlaySceen and happen only once: the scene's own id is
            // inside the killed range, so killing every frame would end the result scene just
            // started.
            if (!effectsKilled) {
                effectsKilled = 1;
                _killEffects();
            }
            // The first call empties the list, so the calls of the following frames do nothing.
            StopLoopSound();
            PlaySceen(phase == MG_SUCCESS ? 2 : 1, true);
            break;
        case MG_CLEAR: Clear(); break;
        default: break;
        }
    }
    CMiniGame::Main();
}

void CGunGame10::Main_Logic_Run()
{
    CZombieManager* zm = zombieManager.Get();
    // The frozen flag was set at the end of the previous frame, so zombies stand still while a
    // photo is pending.
    if (zm && !zm->frozen)
        zm->Update();
    _updatePlayerManager();
    // The mark is cleared each frame between the player update and the photo steps, so a zombie
    // stays highlighted only while it is marked again.
    if (zm)
        for (CZOMBIE* z : zm->zombies)
            z->inFinder = 0;
    // Without a layer camera the last known position and target stay in use.
    if (HyCamera* c = CameraCtrl_GetLayerCamera()) {
        c->GetPosition(&cameraPos);
        c->GetTarget(&cameraTarget);
    }
    _photoSteps();
    // Read after the photo steps, so a photo added in this frame takes effect at once. The one
    // value freezes the zombies, holds the camera and stops the clock, and all three resume
    // together when the list is empty.
    const int pending = photoList.empty() ? 0 : 1;
    if (zm)
        zm->frozen = uint8_t(pending);
    if (cameraControl)
        cameraControl->hold = uint8_t(pending);
    clockStop = pending;
}

// ---------------------------------------------------------------------------
// Backdrop scenes and backgrounds

void CGunGame10::PlaySceen(int type, bool mirror)
{
    // Callers ask every frame; this lets only the first request through, until the play phase sets
    // sceneReady again.
    if (GunFx_Calls().alive(sceneEffectId) || !sceneReady)
        return;
    sceneReady = 0;
    // The type picks the row: 0 before play gives 8 and 22, 1 for failure gives 4 and 18, 2 for
    // success gives 13 and 27. Another type starts no effect but still rebuilds the backgrounds.
    static const int kEntries[3][2] = {{8, 22}, {4, 18}, {13, 27}};
    if (type >= 0 && type < 3) {
        GunFx_Play(sceneEffectId, GUN10_BANK, kEntries[type][0], kEntries[type][1], 5, KfVectorPoint(0, 0, 0));
        // Negating both x and z amounts to a half turn about Y: the point (3, 2, 5) lands on (-3,
        // 2, -5).
        if (mirror)
            GunFx_Calls().setScl(sceneEffectId, KfVectorPoint(-1, 1, -1));
    }
    // Entries left from play are dropped first, so the fifteen objects replace them instead of
    // being added to them.
    _clearBackgrounds();
    for (int object : {34, 35, 36, 37, 38, 39, 40, 41, 43, 13, 14, 15, 16, 17, 18})
        PushBackGroundEntry(GUN10_BANK, object);
}

CBGround::CBGround() : model(nullptr), position(KfVectorPoint(0, 0, 0)), scale(KfVectorPoint(1, 1, 1))
{
    rotation.Set(0, 0, 0);
}

CBGround::~CBGround() = default;

// The list owns the new entry but not its model. A missing object still gets an entry, with a null
// model that drawing skips.
void CGunGame10::PushBackGroundEntry(int bank, int object)
{
    CBGround* g = new CBGround();
    g->model = Object(bank, object);
    backgrounds.push_back(g);
}

void CGunGame10::PushBackGroundEntry(int bank, int object, const float values[8])
{
    CBGround* g = new CBGround();
    g->model = Object(bank, object);
    g->position = KfVectorPoint(values[0], values[1], values[2]);
    g->position.w = 0.0f;
    // Values 3 to 5 are angles cut toward zero to whole units, so 100.9 becomes 100.
    g->rotation.Set(int32_t(values[3]), int32_t(values[4]), int32_t(values[5]));
    backgrounds.push_back(g);
}

// Deletes the entries only; their models belong to the loaded bank and stay usable.
void CGunGame10::_clearBackgrounds()
{
    for (CBGround* g : backgrounds)
        delete g;
    backgrounds.clear();
}

// ---------------------------------------------------------------------------
// Loop sounds and clean-up

void CGunGame10::StopLoopSound()
{
    // Stops the sounds but keeps their slots reserved, so the slots can be used again until the
    // destructor gives them back.
    for (const LoopSound& r : loopSounds)
        mg::seStop(r.slot);
    loopSounds.clear();
}

// Reached from Main and from Draw in the clear phase and again from the destructor, so every step
// has to bear being repeated.
void CGunGame10::Clear()
{
    if (zombieManager)
        zombieManager->Clear();
    if (CCameraCtrl* cam = cameraControl.Get()) {
        // Releases a hold left by a pending photo. A negative delay is raised to zero, so -1.5
        // becomes 0 while 2 stays 2.
        cam->hold = 0;
        cam->delay = std::max(0.0f, cam->delay);
    }
    photoList.clear();
    photoKinds.clear();
    photoDelays.clear();
    LightMgr_InitLight();
    _killEffects();
    _clearBgCollision();
    _clearBackgrounds();
    loopSounds.clear();
    _clearPlayerManager();
}

// ---------------------------------------------------------------------------
// Registration

namespace {
CMiniGame* MakeGunGame10(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    return new CGunGame10(parent, gameNo, playerMode, level);
}
}  // namespace

// Ties the game number to the factory function, so the framework can build the game without
// knowing its class.
void GunGame10_InstallHooks() { MiniGame_SetFactory(GUN10_GAME_NO, MakeGunGame10); }
