// The players' side of the last boss's third phase: roles, shield, shots,
// the second gun, and the controller's shot tests and hits on the players.
#include "game/hud/game_ui.h"
#include "game/io/credit_mgr.h"
#include "game/io/game_input.h"
#include "game/minigame/lastboss/last_boss03.h"
#include "game/minigame/lastboss/lb1_common.h"
#include "game/minigame/lastboss/lb3_common.h"
#include "game/minigame/lastboss/lb3_tables.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/avp_vizovezo.h"
#include "graphics/hy_object3d.h"
#include "spangle/cellsprite/cs_data.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

// Largest distance between a shot's aim line and a body node that still counts as a body hit.
constexpr float kBodyRadius = 8.0f;
constexpr int kBodyFirstNode = 4;
constexpr int kBodyLastNode = 104;

// The range test comes before the array access, so an index outside 0 and 1 simply counts as not
// joined.
bool _joined(int p) { return pCreditMgr != nullptr && p >= 0 && p < 2 && pCreditMgr->inPlay[p] != 0; }
bool _inputOn() { return g_pGameInput != nullptr && g_pGameInput->inputEnabled != 0; }

// The gun of player p: trigger press (only for a joined player with the
// input on) and the aim line through render layer 5's camera.
void _gun(int p, uint8_t* shot, IzCollisionLine* line)
{
    *shot = 0;
    if (p < 0 || p > 1)
        return;
    if (_inputOn() && _joined(p))
        *shot = Input_GunPressSub(static_cast<signed char>(p)) != 0 ? 1 : 0;
    // The aim line is refreshed even when the player has not joined or input is off; only an index
    // outside 0 and 1 leaves it unchanged.
    Input_GetTarget(static_cast<signed char>(p), 5, 0, &line->pos, &line->vec, nullptr, nullptr, nullptr);
}

bool _fireNode(int n)
{
    for (int32_t f : FIRE_NODE)
        if (f == n)
            return true;
    return false;
}

void _step(CCsPlayer* sprite)
{
    sprite->NextFrame(1.0f);
}

bool _atEnd(CCsPlayer* sprite) { return sprite->GetFrame() >= float(CsGetEndFrame(sprite)); }

}  // namespace

// ---------------------------------------------------------------------------
// CLB3Player

CLB3Player::CLB3Player()
    : shieldUp(0),
      shotNow(0),
      shieldPlayer(0),
      gunPlayer(0),
      playerMode(0),
      hitActive(0),
      hitFinished(0),
      hitSideP1(0),
      hitSideP2(0),
      hitKind(0),
      shieldEffectId(LB3_SHIELD_EFFECT),
      shieldShown(0),
      shieldDisabled(0),
      hitCrops(nullptr),
      hitSpriteP1(nullptr),
      sceneP1(nullptr),
      hitSpriteP2(nullptr),
      sceneP2(nullptr),
      sceneOverlayP2(nullptr),
      sceneFireP1(nullptr),
      sceneFireP2(nullptr),
      fireHitPackage(nullptr),
      fireHitTrunk(nullptr),
      fireHitOn(0)
{
    aimLine.pos = aimLine.vec = KfVectorPoint(0.0f, 0.0f, 0.0f);
}

CLB3Player::~CLB3Player() { Clear(); }

// Frees the crops, the five scenes and the fire hit effect, and nulls each pointer. Init runs it
// before loading new ones and the destructor runs it last, so it must work on a fresh object and
// when repeated.
void CLB3Player::Clear()
{
    delete hitCrops;
    hitCrops = nullptr;
    for (CellSprite::CScene** s : {&sceneP1, &sceneP2, &sceneOverlayP2, &sceneFireP1, &sceneFireP2}) {
        delete *s;
        *s = nullptr;
    }
    CloseFireHitEF();
}

// Sets the roles and loads the hit sprites for a mode. In modes 0 and 1 one player both shoots and
// shields; in mode 2 player 0 shoots and player 1 shields. Another mode leaves the roles as they
// were and shows no hit on either side.
void CLB3Player::Init(int mode)
{
    switch (mode) {
    case 0:
        shieldPlayer = gunPlayer = 0;
        hitSideP1 = 1;
        hitSideP2 = 0;
        break;
    case 1:
        shieldPlayer = gunPlayer = 1;
        hitSideP1 = 0;
        hitSideP2 = 1;
        break;
    case 2:
        shieldPlayer = 1;
        gunPlayer = 0;
        hitSideP1 = hitSideP2 = 1;
        break;
    default: hitSideP1 = hitSideP2 = 0; break;
    }
    playerMode = mode;
    hitActive = hitFinished = shieldDisabled = shieldUp = shotNow = 0;
    shieldEffectId = LB3_SHIELD_EFFECT;
    shieldShown = 0;

    // Must come before the loads below, which overwrite the pointers and would leak the scenes of
    // an earlier Init.
    Clear();
    const bool both = mode == 2;
    const int bank = lb3::SPRITE_BANK;
    hitCrops = CsNewCrops(bank, 19, 24);
    sceneFireP1 = CsNewScene(bank, 9);
    // With both players in, the second side takes scenes of its own; otherwise both sides use the
    // same scene numbers, and hitSideP1 and hitSideP2 decide which one is advanced.
    sceneFireP2 = CsNewScene(bank, both ? 12 : 9);
    sceneP1 = CsNewScene(bank, 7);
    sceneP2 = CsNewScene(bank, both ? 10 : 7);
    sceneOverlayP2 = CsNewScene(bank, 10);
    CsSetup(&fireSpriteP1, hitCrops, sceneFireP1, both ? 1 : 0, 0);
    CsSetup(&fireSpriteP2, hitCrops, sceneFireP2, 0, 0);
    CsSetup(&attackSpriteP1, hitCrops, sceneP1, both ? 6 : 1, 0);
    CsSetup(&iceSpriteP1, hitCrops, sceneP1, both ? 8 : 3, 0);
    CsSetup(&overlayP1, hitCrops, sceneP1, both ? 9 : 4, 0);
    CsSetup(&attackSpriteP2, hitCrops, sceneP2, both ? 3 : 1, 0);
    CsSetup(&iceSpriteP2, hitCrops, sceneP2, both ? 5 : 3, 0);
    CsSetup(&overlayP2, hitCrops, sceneOverlayP2, both ? 6 : 1, 0);
    // The attack sprites are the default, so the pointers are valid before the first HitSequence
    // picks others.
    hitSpriteP1 = &attackSpriteP1;
    hitSpriteP2 = &attackSpriteP2;
}

void CLB3Player::Update()
{
    // The gun is read first and the shield second, because a raised shield then cancels the shot
    // just read: nobody can fire while it is up, even when two players share the roles.
    UpdateGun();
    if (shieldDisabled)
        shieldUp = 0;
    else
        UpdateShield();
    if (shieldUp)
        shotNow = 0;
    if (!hitActive)
        return;
    // Just one side may report the end. In mode 2 both sides play but only the first passes true,
    // so hitFinished does not depend on the second side's timing.
    if (hitSideP1)
        _side(hitSpriteP1, &overlayP1, playerMode == 0 || playerMode == 2);
    if (hitSideP2)
        _side(hitSpriteP2, &overlayP2, playerMode == 1);
}

// Advances one side's hit sprite and its looping overlay by a frame. The hit sprite runs once: at
// its end it rewinds and clears hitActive, which stops both sides from the next Update on. Both
// are evaluated last, after any rewind.
void CLB3Player::_side(CCsPlayer* hit, CCsPlayer* overlay, bool finishes)
{
    if (hit == nullptr)
        return;
    _step(hit);
    if (_atEnd(hit)) {
        hitActive = 0;
        hit->SetFrame(0.0f);
        if (finishes)
            hitFinished = 1;
    }
    _step(overlay);
    if (_atEnd(overlay))
        overlay->SetFrame(0.0f);
    overlay->CalcScene(false);
    hit->CalcScene(false);
}

void CLB3Player::UpdateGun() { _gun(gunPlayer, &shotNow, &aimLine); }

// Turns the pedal into the shield state and its effect. The raise and lower effects share one id,
// so each change kills the running player before starting the next. Without input, a joined player
// or an enabled source the pedal counts as released.
void CLB3Player::UpdateShield()
{
    bool pedal = false;
    if (_inputOn() && _joined(shieldPlayer)) {
        CInputBase* source = g_InputMgr.GetCurrent();
        if (source != nullptr && g_InputMgr.IsEnable(source))
            pedal = source->PedalOn(static_cast<signed char>(shieldPlayer)) != 0;
    }
    const bool first = shieldPlayer == 0;
    if (pedal) {
        shieldUp = 1;
        // While the pedal is held a running raise effect is left alone. It starts again if it has
        // ended, or if the live player under this id is the lowering effect, since shieldShown is
        // then 0.
        if (lb3::Alive(shieldEffectId) && shieldShown)
            return;
        lb3::Kill(shieldEffectId);
        lb3::Effect(shieldEffectId, lb3::BANK, first ? 14 : 16, first ? 34 : 36, 5, lb3::ROT_HALF);
        shieldShown = 1;
        return;
    }
    shieldUp = 0;
    // shieldShown is cleared below, so the lowering effect starts once per release and not on each
    // frame without the pedal.
    if (shieldShown == 1) {
        lb3::Kill(shieldEffectId);
        lb3::Effect(shieldEffectId, lb3::BANK, first ? 15 : 17, first ? 35 : 37, 5, lb3::ROT_HALF);
        shieldShown = 0;
    }
}

// Overwrites fireHitPackage, so a caller has to run CloseFireHitEF first, as HitSequence does, or
// the previous package leaks.
void CLB3Player::InitFireHitEF()
{
    fireHitPackage = lb3::Package(18, 38);
    lb1::TrunkRestart(&fireHitTrunk, fireHitPackage);
    fireHitOn = 1;
}

void CLB3Player::CloseFireHitEF()
{
    // The trunk goes first because it was started from the package.
    lb1::TrunkDelete(&fireHitTrunk);
    lb3::PackageDelete(&fireHitPackage);
}

void CLB3Player::DrawFireHitEF()
{
    if (fireHitTrunk == nullptr || !fireHitOn)
        return;
    KfMatrixNNGL m;
    // An identity matrix places the effect at the origin with no turn.
    KfUnitMatrix(&m);
    lb1::TrunkFollow(fireHitTrunk, m);
    lb3::TrunkDraw(fireHitTrunk);
    // Tested after the draw, so the last frame is still shown; the trunk stays allocated until
    // CloseFireHitEF.
    if (fireHitTrunk->IsEnd())
        fireHitOn = 0;
}

// ---------------------------------------------------------------------------
// CGun

CGun::CGun() : playerIndex(1), shotNow(0) { aimLine.pos = aimLine.vec = KfVectorPoint(0.0f, 0.0f, 0.0f); }
CGun::~CGun() {}
void CGun::Update() { _gun(playerIndex, &shotNow, &aimLine); }

// ---------------------------------------------------------------------------
// The controller's side of the players

void CLastBoss03::_shootPoint(int p, bool show)
{
    if (p < 0 || p > 1)
        return;
    // Compared with the state stored in the owner, so the UI is called only on a change although
    // UpdateInput asks again on each run.
    if (show == (owner->shotEffects[p] != 0))
        return;
    owner->shotEffects[p] = show ? 1 : 0;
    if (g_pGameUI != nullptr) {
        if (show)
            g_pGameUI->enable_shoot_point(p);
        else
            g_pGameUI->disable_shoot_point(p);
    }
}

void CLastBoss03::UpdateInput()
{
    // The shoot point is hidden while the shield is up, matching Update, which drops shots then.
    if (player != nullptr)
        _shootPoint(player->gunPlayer, !player->Shielded());
}

void CLastBoss03::CheckShotCollision()
{
    if (player == nullptr || boss == nullptr)
        return;
    if (player->shotNow)
        _shot(player->gunPlayer, player->aimLine);
    // The second gun counts only in two-player mode, where player 0 holds the main gun, so its
    // hits are credited to player 1.
    if (owner->playerMode == 2 && gun != nullptr && gun->shotNow)
        _shot(1, gun->aimLine);
}

// Tests one shot against the weak point, then against the body. A line that meets the weak point
// never goes on to the body, even when CancleBlood refuses the hit and nothing is scored. Body
// hits only make a sound.
void CLastBoss03::_shot(int p, const IzCollisionLine& line)
{
    const signed char who = static_cast<signed char>(p);
    KfVectorNNGL hit = KfVectorPoint(0.0f, 0.0f, 0.0f);
    if (boss->CheckCollisonTarget(line, hit)) {
        if (!boss->CancleBlood())
            return;
        owner->Combo(who);
        lb1::Se(-1, 1870039);
        if (targetHitGauge > 0.0f) {
            // The hp is truncated, so 0.5 left already counts as empty: the shot earns finishGauge
            // instead of targetHitGauge and starts the cancel effect.
            if (int(boss->hp) > 0) {
                lb1::Se(-1, 1870030);
                owner->IncSuccessGauge(who, targetHitGauge, &hit, 0, 1, 0);
            } else {
                lb1::Se(-1, 1870028);
                owner->IncSuccessGauge(who, finishGauge, &hit, 0, 1, 0);
                PlayCancelEF();
            }
        }
        return;
    }
    if (boss->model == nullptr)
        return;
    for (int n = kBodyFirstNode; n <= kBodyLastNode; n++) {
        // The nodes listed in FIRE_NODE lie in this range but are left out of the body.
        if (_fireNode(n))
            continue;
        KfMatrixNNGL m;
        if (!boss->model->GetNodeConverted(&m, &boss->position, &boss->rotation, &boss->scale, n))
            continue;
        // Elements 12 to 14 hold the node's world position; its rotation does not matter for a
        // distance test.
        const KfVectorNNGL at = KfVectorPoint(m.m[12], m.m[13], m.m[14]);
        if (IzCollisionDistanceP2L(&at, &line, nullptr) < kBodyRadius) {
            // An even r gives the first sound and an odd r the second: r = 0 makes (0 + 1) % 2 =
            // 1, r = 1 makes 0. Over 0 to 99 that is an even split.
            const int r = lb3::Random(100);
            lb1::Se(-1, (r + 1) % 2 != 0 ? 1870036 : 1870037);
            return;
        }
    }
}

void CLastBoss03::PlayCancelEF()
{
    // A player still alive under this id is left to finish rather than started again.
    if (!lb3::Alive(LB3_CANCEL_EFFECT))
        lb3::Effect(LB3_CANCEL_EFFECT, lb3::BANK, 11, 31, 15, 0);
}

void CLastBoss03::CheckHitEffect()
{
    if (player == nullptr || boss == nullptr)
        return;
    if (boss->attackHit && boss->alive) {
        // The final attacks use the ice hit and, unlike the other attacks, neither shake the
        // camera nor sound on the shield.
        if (boss->state == BS_FINAL_ATK_A || boss->state == BS_FINAL_ATK_B) {
            if (!player->Shielded())
                HitSequence(LB3_HIT_ICE);
        } else {
            if (player->Shielded()) {
                lb1::Se(-1, 1870035);
            } else {
                lb1::Se(-1, 1870020);
                HitSequence(LB3_HIT_ATTACK);
            }
            CameraShake();
        }
    }
    // The penalty and combo loss wait for the hit animation to end; the flag is cleared so they
    // apply once per finished hit.
    if (player->hitFinished) {
        player->hitFinished = 0;
        owner->timePenalty = 180.0f;
        ComboLoss();
    }
}

// Starts the hit display for a kind by pointing both sides at that kind's sprites and setting
// hitActive; the player's Update then runs the animation and raises hitFinished. A kind other than
// ice or fire uses the attack sprites.
void CLastBoss03::HitSequence(int kind)
{
    if (player == nullptr)
        return;
    CLB3Player& pl = *player;
    pl.hitKind = kind;
    pl.hitActive = 1;
    switch (kind) {
    case LB3_HIT_ICE:
        pl.hitSpriteP1 = &pl.iceSpriteP1;
        pl.hitSpriteP2 = &pl.iceSpriteP2;
        break;
    case LB3_HIT_FIRE:
        pl.hitSpriteP1 = &pl.fireSpriteP1;
        pl.hitSpriteP2 = &pl.fireSpriteP2;
        break;
    default:
        pl.hitSpriteP1 = &pl.attackSpriteP1;
        pl.hitSpriteP2 = &pl.attackSpriteP2;
        break;
    }
    if (kind == LB3_HIT_FIRE) {
        pl.CloseFireHitEF();
        pl.InitFireHitEF();
    }
    // The overlays are shared by all the kinds, so they are put back to frame 0 and evaluated for
    // the new hit.
    for (CCsPlayer* o : {&pl.overlayP1, &pl.overlayP2}) {
        o->SetFrame(0.0f);
        o->CalcScene(false);
    }
    // Each side has its own sound: mode 0 plays the first, mode 1 the second and mode 2 both.
    if (pl.playerMode == 0 || pl.playerMode == 2)
        lb1::Se(-1, 872069);
    if (pl.playerMode == 1 || pl.playerMode == 2)
        lb1::Se(-1, 872030);
}

void CLastBoss03::ComboLoss()
{
    for (int p = 0; p < 2; p++) {
        // In two-player mode both combos are lost, whoever was hit; otherwise only the gun
        // player's is.
        if (owner->playerMode != 2 && (player == nullptr || p != player->gunPlayer))
            continue;
        owner->combo[p] = 0;
        if (g_pGameUI != nullptr)
            g_pGameUI->DestroyCombo(static_cast<signed char>(p));
    }
}

// A shake started during a shake keeps the mode to return to.
void CLastBoss03::CameraShake()
{
    CCameraCtrl* c = cameraCtrl.Get();
    if (c == nullptr)
        return;
    c->InitShake();
    c->springVel = 2.0f;
    // From mode 3, a first hit stores 3 and enters 5; a second hit during the shake skips the
    // store, which would otherwise replace 3 with 5.
    if (c->mode != 5)
        c->nextMode = c->mode;
    c->mode = 5;
    c->counter = 0;
}
