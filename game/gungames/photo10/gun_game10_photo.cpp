// The street game's view finders and photos: the finder state machine and
// its sprites, the shutter rule, judging a photo, the gauge origin and the
// photo effect.
#include <cmath>

#include "game/app/data_mgr.h"
#include "game/app/startup.h"
#include "game/gungames/gun_fx.h"
#include "game/gungames/photo10/gun_game10.h"
#include "game/hud/game_ui.h"
#include "game/io/credit_mgr.h"
#include "game/io/game_input.h"
#include "game/minigame/mini_game_local.h"
#include "game/players/bg_colli_mgr.h"
#include "game/players/camera/cam_photo.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/light_mgr.h"
#include "game/stage/trunk.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_vuzurara.h"
#include "spangle/nn/hy_spk_math.h"
#include "system/iz_collision.h"
#include "utility/vuzurara/ack_trunk.h"

// Both tables never rise from one index to the next, and at each index the two-player value is the
// larger: 0.007 against 0.0055 at index 0, 0.004 against 0.0025 at index 15.
const float MARKTABLE[16] = {0.0055f, 0.005f,  0.005f,  0.005f,  0.0045f, 0.0045f, 0.0045f, 0.004f,
                             0.0037f, 0.0035f, 0.0033f, 0.0031f, 0.0029f, 0.0027f, 0.0026f, 0.0025f};
const float MARKTABLE_TWO_PLAYERS[16] = {0.007f,  0.0065f, 0.0065f, 0.0065f, 0.006f,  0.006f,  0.006f,  0.0057f,
                                         0.0055f, 0.0053f, 0.0051f, 0.0049f, 0.0047f, 0.0045f, 0.0043f, 0.004f};

namespace {

const float kLayoutW = CS_LAYOUT_WIDTH;
const float kLayoutH = CS_LAYOUT_HEIGHT;
// Frames of the freeze after the shutter, and of the other player's wait.
const float kFreezeFrames = 30.0f;
// World-space limit, compared with a strict "less than", so a zombie at exactly 250 is out of
// reach both for the finder mark and for the score.
const float kCatchDistance = 250.0f;

// The corners are worked out from the centre: c = (680, 384) with w = 460 and h = 325 gives (450,
// 221.5) to (910, 546.5).
CViewFinder Rect(const KfVectorNNGL& c, float w, float h)
{
    CViewFinder r;
    r.leftTop = KfVectorPoint(c.x - w * 0.5f, c.y - h * 0.5f, 0);
    r.rightBottom = KfVectorPoint(c.x + w * 0.5f, c.y + h * 0.5f, 0);
    return r;
}

float Distance(const KfVectorNNGL& a, const KfVectorNNGL& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The current input source when it may be read (automatic play always).
CInputBase* Source()
{
    // Null stands for both "no source" and "source not enabled". Callers rely on that: the finders
    // then stay where they are and the shutter is refused.
    CInputBase* s = g_InputMgr.GetCurrent();
    return s && g_InputMgr.IsEnable(s) ? s : nullptr;
}

int EndFrame(CCsPlayer* s) { return CsGetEndFrame(s); }

}  // namespace

// Tests the middle half of the finder in each direction, a quarter of its area, with the edges
// counted as inside. For a finder from x = 450 to 910 the centre band runs from 565 to 795.
int g_CollisionCenter(const CViewFinder& f, const KfVectorNNGL& p)
{
    const float w = f.rightBottom.x - f.leftTop.x, h = f.rightBottom.y - f.leftTop.y;
    return f.leftTop.x + 0.25f * w <= p.x && p.x <= f.leftTop.x + 0.75f * w && f.leftTop.y + 0.25f * h <= p.y &&
                   p.y <= f.leftTop.y + 0.75f * h
               ? 1
               : 0;
}

// Looks at x and y alone, since the z of a screen position carries a depth or distance and not a
// layout coordinate. The edges count as inside.
int CGunGame10::Collision(const CViewFinder& f, const KfVectorNNGL& p)
{
    return f.leftTop.x <= p.x && p.x <= f.rightBottom.x && f.leftTop.y <= p.y && p.y <= f.rightBottom.y ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The player manager

CPlyerManager::CPlyerManager()
    : finderState{0, 0}, finderRequest{0, 0}, stateTimer{0, 0}, photoHits{0, 0}, active{0, 0},
      finderHeight(325.0f), finderWidth(460.0f), flashEffectId{GUN10_FX_FLASH_P1, GUN10_FX_FLASH_P2},
      crops{nullptr, nullptr}, scenes{nullptr, nullptr, nullptr, nullptr},
      sprites{&finderSprite[0], &finderSprite[1], &resultSprite[0], &resultSprite[1]}
{
    finderPos[0] = finderPos[1] = KfVectorPoint(0, 0, 0);
}

CPlyerManager::~CPlyerManager() { Clear(); }

// Owns the release of the scenes and crops; the sprites merely borrow them. Each pointer is nulled
// after its delete, so a repeated call, such as InitPlayMgr or the destructor after an earlier
// Clear, does nothing more.
void CPlyerManager::Clear()
{
    for (CellSprite::CScene*& s : scenes) {
        delete s;
        s = nullptr;
    }
    for (CCsTextureCrops*& c : crops) {
        delete c;
        c = nullptr;
    }
    // The sprites must not keep pointers to what was freed.
    for (CCsPlayer* s : sprites) {
        s->scene = nullptr;
        s->texCrops = nullptr;
    }
}

// Brings the manager back to its starting state and loads the sprites. It also zeroes the active
// flags, so SetPlayeFlag has to come after it, or no finder would be updated.
void CPlyerManager::InitPlayMgr()
{
    for (int p = 0; p < 2; p++) {
        finderState[p] = finderRequest[p] = 0;
        stateTimer[p] = photoHits[p] = 0.0f;
        finderPos[p] = KfVectorPoint(0, 0, 0);
        active[p] = 0;
    }
    finderHeight = 325.0f;
    finderWidth = 460.0f;
    // Must run before the new crops and scenes are stored, as the old ones would otherwise leak
    // when their pointers are overwritten.
    Clear();
    crops[0] = CsNewCrops(GUN10_UI_BANK, 9, 11);
    crops[1] = CsNewCrops(GUN10_UI_BANK, 8, 10);
    static const int kScenes[4] = {2, 3, 0, 1};  // finder 0, finder 1, result 0, result 1
    for (int i = 0; i < 4; i++) {
        scenes[i] = CsNewScene(GUN10_UI_BANK, kScenes[i]);
        // i / 2 gives the two finder sprites crops[0] and the two result sprites crops[1]. If a
        // load fails, the sprite keeps the null scene left by Clear, which Update checks before
        // using it.
        if (scenes[i] && crops[i / 2])
            CsSetup(sprites[i], crops[i / 2], scenes[i], 0, 0, CS_DEFAULT_PRIORITY);
    }
}

// Mode 0 plays with the first finder alone, 1 with the second alone and 2 with both. Other values
// leave the flags as they were.
void CPlyerManager::SetPlayeFlag(int mode)
{
    if (mode == 0)
        active[0] = 1, active[1] = 0;
    else if (mode == 1)
        active[0] = 0, active[1] = 1;
    else if (mode == 2)
        active[0] = active[1] = 1;
}

// Clamps the centre so that the whole finder stays inside the layout. With the 460 x 325 size, x
// is at least 230 and y at least 162.5, and the upper limits keep the same margins.
void CPlyerManager::CheckPointPos(KfVectorNNGL* pos)
{
    const float hw = finderWidth * 0.5f, hh = finderHeight * 0.5f;
    if (pos->x < hw)
        pos->x = hw;
    else if (pos->x > kLayoutW - hw)
        pos->x = kLayoutW - hw;
    if (pos->y < hh)
        pos->y = hh;
    else if (pos->y > kLayoutH - hh)
        pos->y = kLayoutH - hh;
}

void CPlyerManager::CursorProjection()
{
    // The sources give their positions in the interface layout, the
    // finders' own frame.
    CInputBase* source = Source();
    for (int p = 0; p < 2; p++) {
        // A finder in state 1 holds still while its shot plays, and without a readable source the
        // last position stays.
        if (!active[p] || finderState[p] == 1 || !source)
            continue;
        // Starts from the present position, so a source that writes nothing leaves the finder in
        // place. Only x and y are taken back.
        KfVectorNNGL v = finderPos[p];
        source->GetPosition(static_cast<signed char>(p), &v);
        finderPos[p].x = v.x;
        finderPos[p].y = v.y;
    }
    // Both positions are clamped, even for a player who is not active, so the (0, 0) start value
    // becomes (230, 162.5).
    CheckPointPos(&finderPos[0]);
    CheckPointPos(&finderPos[1]);
}

// The rectangle is rebuilt from the current position at each call. The viewFinder member is shared
// by both players and holds the one asked for last; callers should keep the returned copy. The
// mask keeps the index at 0 or 1.
CViewFinder CPlyerManager::GetViewfinder(int player)
{
    viewFinder = Rect(finderPos[player & 1], finderWidth, finderHeight);
    return viewFinder;
}

// Runs each active finder through idle (0), shot (1) and result (2). Changes are asked for in
// finderRequest and taken over at one place here, so the animation, the frame and the timer always
// change together with the state.
void CPlyerManager::Update()
{
    CursorProjection();
    const float scale = mg::Scale();
    for (int p = 0; p < 2; p++) {
        if (!active[p])
            continue;
        CCsPlayer& finder = finderSprite[p];
        CCsPlayer& result = resultSprite[p];
        // The sprites advance by a fixed 1.0 per call, while stateTimer below grows by
        // mg::Scale(), so the two need not agree.
        finder.NextFrameSkip(1.0f);
        result.NextFrameSkip(1.0f);
        if (finderRequest[p] != finderState[p]) {
            if (finderRequest[p] == 1) {
                finder.SetAnimBankNo(1);
                mg::seStart(-1, p == 0 ? GUN10_SE_FINDER_P1 : GUN10_SE_FINDER_P2);
            } else {
                finder.SetAnimBankNo(finderRequest[p] == 2 ? 2 : 0);
            }
            finder.SetFrame(0.0f);
            finderState[p] = finderRequest[p];
            // Zeroed before the addition below, so the first update in a new state already counts
            // one scaled step.
            stateTimer[p] = 0.0f;
        }
        stateTimer[p] += scale;
        if (finderState[p] == 1) {
            const int end = EndFrame(&finder);
            // The shot is over when its animation reaches the end frame. The finder is held there,
            // and the request for state 2 is taken over in the next Update, so this branch runs
            // once per shot.
            if (finder.scene && finder.GetFrame() >= float(end)) {
                finder.SetFrame(float(end));
                finderRequest[p] = 2;
                result.SetFrame(0.0f);
                // The effect id is fixed per player, so an earlier flash is ended before the id is
                // used again.
                GunFx_Kill(flashEffectId[p]);
                GunFx_Create(flashEffectId[p], GUN10_BANK, p == 0 ? 6 : 7, p == 0 ? 20 : 21, 15, 0,
                             KfVectorPoint(0, p == 0 ? 0.0f : -0.1f, 0), 0);
            }
        } else if (finderState[p] == 2) {
            // The points of the last photo choose the sound: 0 is a miss, above 0 up to 4 the
            // middle one, above 4 the best. One centre catch gives 4 and the middle sound; a
            // centre and an edge catch give 5 and the best.
            const float h = photoHits[p];
            int se = 0;
            if (h > -1.0f && h <= 0.0f)
                se = p == 0 ? 747915 : 747912;
            else if (h > 0.0f && h <= 4.0f)
                se = p == 0 ? 747922 : 747920;
            else if (h > 4.0f)
                se = p == 0 ? 747916 : 747913;
            if (se) {
                mg::seStart(-1, se);
                // -10 lies outside all three ranges, so the sound plays once; CalculateMark writes
                // a new value with the next photo.
                photoHits[p] = -10.0f;
            }
            if (result.scene && result.GetFrame() >= float(EndFrame(&result)))
                finderRequest[p] = 0;
        }
        // Loops the animation in the idle and result states. State 1 is left out because it has to
        // stop on its last frame.
        if ((finderState[p] == 0 || finderState[p] == 2) && finder.scene && finder.GetFrame() > float(EndFrame(&finder)))
            finder.SetFrame(0.0f);
        if (finder.scene)
            finder.CalcScene(false);
        if (result.scene)
            result.CalcScene(false);
    }
}

// ---------------------------------------------------------------------------
// The game's side

void CGunGame10::_initPlayerManager()
{
    SharedPointer<CPlyerManager> pm = ObjectFactory::GetObject<CPlyerManager>();
    if (pm) {
        pm->InitPlayMgr();
        pm->SetPlayeFlag(playerMode);
    }
    // Stored even when creation failed; the other methods test the pointer before they use it.
    playerManager = pm;
}

void CGunGame10::_updatePlayerManager()
{
    if (playerManager)
        playerManager->Update();
}

void CGunGame10::_clearPlayerManager()
{
    if (playerManager)
        playerManager->Clear();
}

void CGunGame10::_photoSteps()
{
    CPlyerManager* pm = playerManager.Get();
    if (!pm)
        return;
    // The order settles a tie: when both players fire in the same step, player 0 sets
    // finderRequest first and _shutterAllowed then refuses player 1.
    for (int p = 0; p < 2; p++)
        if (pm->active[p])
            _photoStep(p);
}

// Reads the player manager without a null test, so it depends on _photoSteps having checked it.
// Input must be enabled, the player in play and the trigger on before the finder states are looked
// at.
bool CGunGame10::_shutterAllowed(int p) const
{
    const CPlyerManager* pm = playerManager.Get();
    if (!g_pGameInput || !g_pGameInput->inputEnabled || !pCreditMgr || !pCreditMgr->inPlay[p])
        return false;
    CInputBase* source = Source();
    if (!source || !source->GunOn(static_cast<signed char>(p)))
        return false;
    // A list still filled by an earlier catch keeps the shutter closed for both players until
    // _photoStep empties it.
    if (loopFrames < 2 || pm->finderState[p] != 0 || !photoList.empty())
        return false;
    const int q = 1 - p;
    // The other player has to wait from the moment the shot is requested, through state 1 and on
    // until 30 scaled frames of state 2 have passed.
    return pm->finderRequest[q] != 1 && pm->finderState[q] != 1 &&
           !(pm->finderState[q] == 2 && pm->stateTimer[q] < kFreezeFrames);
}

// Handles the shutter, then marks the zombies in the finder, then counts towards the printed
// photo. Marking also goes on without a shot; the last part needs state 1, which Update sets after
// the request.
void CGunGame10::_photoStep(int p)
{
    CPlyerManager* pm = playerManager.Get();
    CZombieManager* zm = zombieManager.Get();
    if (_shutterAllowed(p)) {
        mg::seStart(-1, GUN10_SE_SHUTTER);
        pm->finderRequest[p] = 1;
        GunFx_Create(GUN10_FX_SHUTTER, GUN10_BANK, 0, 14, 15, 0, KfVectorPoint(0, 0, 0), 0);
        // Judged at once with the finder where it stands at the trigger, not when the photo
        // appears later.
        CalculateMark(pm->GetViewfinder(p), p);
        photoTimer[p] = 0.0f;
        photoShown[p] = 0;
    }
    const CViewFinder rect = pm->GetViewfinder(p);
    // A mark stays once set, even if the zombie leaves the finder, until a photo is shown and
    // clears the marks of the whole list.
    if (zm)
        for (CZOMBIE* z : zm->zombies)
            if (!z->inFinder && Collision(rect, z->screenPos) && Distance(z->worldPos, cameraPos) < kCatchDistance)
                z->inFinder = 1;
    if (pm->finderState[p] != 1)
        return;
    photoTimer[p] += mg::Scale();
    // photoShown limits the photo to one per shutter. At a scale of 1 the photo comes in the 30th
    // step spent in state 1.
    if (photoTimer[p] < kFreezeFrames || photoShown[p])
        return;
    // Emptying the list also lifts the block that _shutterAllowed puts on new shots.
    photoList.clear();
    photoKinds.clear();
    photoDelays.clear();
    if (zm)
        for (CZOMBIE* z : zm->zombies)
            z->inFinder = 0;
    // This call sets photoEffectOn, so the loop below steps the new trunk in the same frame. The
    // loop also steps the other player's trunk if there is one.
    CamPhotoEffectCreate(p);
    if (photoEffectOn)
        for (AckTrunk* t : photoTrunk)
            if (t) {
                t->ServerExec(mg::Scale());
                t->ServerPostExec();
            }
    photoShown[p] = 1;
}

// A zombie is caught when it is inside the finder, nearer than 250 and not hidden by the
// background. Each catch adds to the score, the combo and the photo lists, and sends the zombie to
// its dying state.
void CGunGame10::CalculateMark(const CViewFinder& finder, int p)
{
    photoList.clear();
    photoKinds.clear();
    photoDelays.clear();
    // The stored position is the fallback when there is no layer camera.
    KfVectorNNGL pc = cameraPos;
    if (HyCamera* c = CameraCtrl_GetLayerCamera())
        c->GetPosition(&pc);
    int caught = 0, points = 0;
    float score = 0.0f;
    if (CZombieManager* zm = zombieManager.Get()) {
        for (CZOMBIE* z : zm->zombies) {
            const float d = Distance(pc, z->worldPos);
            // Written before the tests, so zombies that are not caught also carry the distance
            // here until ProjectionToScreen puts the world z back.
            z->screenPos.z = d;
            if (!Collision(finder, z->screenPos) || !(d < kCatchDistance))
                continue;
            IzCollisionLine line = {};
            line.pos = pc;
            // Not normalised: the vector spans the whole way to the zombie, and a background hit
            // on that line drops the catch.
            line.vec = KfVectorDirection(z->worldPos.x - pc.x, z->worldPos.y - pc.y, z->worldPos.z - pc.z);
            if (CBgColliMgr::CheckCollision(&line, 1, eColOrder(1), 1))
                continue;
            // A centre catch is worth four edge catches. One centre and two edge catches give a
            // score of 6 * markValue, 6 points, three combo steps and the kinds 1, 0, 0 in list
            // order.
            if (g_CollisionCenter(finder, z->screenPos)) {
                score += 4.0f * markValue;
                points += 4;
                photoKinds.push_back(1);
            } else {
                score += markValue;
                points += 1;
                photoKinds.push_back(0);
            }
            caught++;
            Combo(static_cast<signed char>(p));
            photoList.push_back(z->worldPos);
            // The zombie manager takes this over in its next Update and deletes the zombie a few
            // steps later, which is why the photo list stores a position and not the zombie.
            z->nextState = 3;
        }
    }
    // Also written for a photo without a catch, since 0 is what makes Update play the miss sound.
    if (CPlyerManager* pm = playerManager.Get())
        pm->photoHits[p] = float(points);
    // Spreads the catches evenly over the 30 frames: three catches start at 0, 10 and 20. With
    // none the loop does not run, so nothing is divided by zero.
    for (int i = 0; i < caught; i++)
        photoDelays.push_back(float(i) * (kFreezeFrames / float(caught)));
    // Without a catch the combo is broken and its display removed.
    if (score > 0.0f) {
        KfVectorNNGL at;
        GetGunPosition(p, &at);
        IncSuccessGauge(static_cast<signed char>(p), score, &at, 0, caught, 0);
    } else {
        combo[p] = 0;
        if (g_pGameUI)
            g_pGameUI->DestroyCombo(static_cast<signed char>(p));
    }
}

// Finds where the player's aim meets a plane that stands 5 units in front of the camera, square to
// its view. CalculateMark passes the point to the success gauge.
void CGunGame10::GetGunPosition(int p, KfVectorNNGL* out)
{
    HyCamera* c = CameraCtrl_GetLayerCamera();
    if (!c) {
        // Without a camera there is no plane: the origin.
        *out = KfVectorPoint(0, 0, 0);
        return;
    }
    KfVectorNNGL pos, target;
    c->GetPosition(&pos);
    c->GetTarget(&target);
    KfVectorNNGL ahead = KfVectorDirection(target.x - pos.x, target.y - pos.y, target.z - pos.z);
    const float len = std::sqrt(ahead.x * ahead.x + ahead.y * ahead.y + ahead.z * ahead.z);
    // If position and target coincide the direction stays zero, which avoids the division and puts
    // the plane's point at the camera itself.
    if (len > 0.0f)
        ahead = KfVectorDirection(ahead.x / len, ahead.y / len, ahead.z / len);
    // The plane as a point and its normal.
    KfVectorNNGL plane[2] = {KfVectorPoint(pos.x + 5.0f * ahead.x, pos.y + 5.0f * ahead.y, pos.z + 5.0f * ahead.z),
                             ahead};
    // Without an aim ray, or with a ray along the plane, the plane's own
    // point straight ahead of the camera.
    *out = plane[0];
    IzCollisionLine ray = {};
    if (GunFx_Calls().aimRay(p, &ray.pos, &ray.vec))
        IzCollisionDistanceL2PL(&ray, plane, out);
}

// Sets up the camera photo with the finder's rectangle and rebuilds the player's effect. The photo
// part does not depend on the effect package, so it is done even when loading fails below.
void CGunGame10::CamPhotoEffectCreate(int p)
{
    photoEffectOn = 1;
    const CViewFinder r = playerManager ? playerManager->GetViewfinder(p) : CViewFinder();
    if (g_pCamPhotoMgr && g_pCamPhotoMgr->photo[p]) {
        CCamPhoto* ph = g_pCamPhotoMgr->photo[p];
        ph->kind = p;
        ph->state = 1;
        ph->topLeft = KfVectorPoint(r.leftTop.x, r.leftTop.y, 0);
        ph->bottomRight = KfVectorPoint(r.rightBottom.x, r.rightBottom.y, 0);
    }
    // The trunk goes before the package, because it was started on the package's data and servers.
    delete photoTrunk[p];
    photoTrunk[p] = nullptr;
    delete photoPackage[p];
    photoPackage[p] = AvpVizovezo_LoadFromBank(GUN10_BANK, p == 0 ? 2 : 3, p == 0 ? 16 : 17, 0);
    CAvpVizovezo* pkg = photoPackage[p];
    // Leaves photoTrunk null, which the loop in _photoStep skips.
    if (!pkg || !pkg->IsLoaded())
        return;
    CTrunk* t = new CTrunk(1.0f);
    if (!t)
        return;
    // The trunk gets a unit matrix before Start, so the effect begins without an offset or
    // rotation.
    KfMatrixNNGL unit;
    KfUnitMatrix(&unit);
    SpkMatrixCopy(&t->status.matrix, reinterpret_cast<const SpMatrix*>(&unit));
    t->Start(pkg->GetDataInst(), 0, nullptr, pkg->GetMomServer(), pkg->GetLightServer());
    photoTrunk[p] = t;
}

void Gun10_QueueTrunk(AckTrunk* t)
{
    if (!t)
        return;
    // The light scene has to be chosen before the draw call, and it stays selected afterwards.
    if (pLightMgr)
        pLightMgr->SetLightScene(4);
    HyVuzuraraDraw(t);
}
