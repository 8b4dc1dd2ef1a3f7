// The heart hunt's figures base and its field enemies: motion steps, the
// state machine, knock-back, explosion and rebirth; the game's enemy update
// and the enemies' contact test.
#include <cstdlib>

#include "game/app/data_mgr.h"
#include "game/gungames/gun_fx.h"
#include "game/gungames/heart08/gun_game08.h"
#include "game/minigame/mini_game_local.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_vuzurara.h"
#include "graphics/kf_varn/kf_math.h"
#include "model/Math/Math/nnmath.h"
#include "spangle/nn/hy_spk_math.h"
#include "system/iz_collision.h"
#include "utility/vuzurara/ack_trunk.h"

void Gun08_PlaceTrunk(AckTrunk* t, const KfMatrixNNGL& m)
{
    // The cast relies on both matrix types having the same element layout; changing either one
    // would scramble the placement.
    if (t)
        SpkMatrixCopy(&t->status.matrix, reinterpret_cast<const SpMatrix*>(&m));
}

// Advances an effect by one tick of game time. CEnemy steps its ring, hunt and caught effects in
// Draw but its explosion in the state machine, so each is stepped in one place.
void Gun08_StepTrunk(AckTrunk* t)
{
    if (!t)
        return;
    t->ServerExec(mg::Scale());
    t->ServerPostExec();
}

void Gun08_QueueTrunk(AckTrunk* t)
{
    if (!t)
        return;
    // Scene 4 stays selected afterwards; the former light scene is not put back here.
    if (pLightMgr)
        pLightMgr->SetLightScene(4);
    HyVuzuraraDraw(t);
}

KfMatrixNNGL Gun08_Placement(const KfVectorNNGL& at, float sx, float sy, float sz)
{
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    // The translation goes in before the scale, so the effect grows around the given point and the
    // point itself is not scaled.
    KfTranslateMatrix(&m, &m, &at);
    nnScaleMatrix(&m, &m, sx, sy, sz);
    return m;
}

namespace {
float Dist(const KfVectorNNGL& a, const KfVectorNNGL& b) { return IzCollisionDistanceP2P(&a, &b); }
KfVectorNNGL Ground(const KfVectorNNGL& v) { return KfVectorPoint(v.x, 0.0f, v.z); }
// Adds the time scale and drops the fraction: 5 with a scale of 1.0 gives 6, and with 1.5 also 6.
int Step(int32_t v, float scale) { return int32_t(float(v) + scale); }
}  // namespace

// ---------------------------------------------------------------------------
// CZombie

CZombie::CZombie()
    : model(nullptr), position(KfVectorPoint(0, 0, 0)), scale(KfVectorPoint(1, 1, 1)), motion(nullptr),
      motionStartFrame(0.0f), motionFrame(0.0f), speed(1.0f), direction(0), toTargetX(0.0f), toTargetZ(0.0f)
{
    position.w = 0.0f;
    rotation.Set(0, 0, 0);
}

CZombie::~CZombie()
{
    // The figure owns its duplicated model and destroys it. The motion is merely let go.
    if (model)
        model->Destroy();
    model = nullptr;
    motion = nullptr;
}

HyObject3D* CZombie::LoadObject(int, int index)
{
    // The old model goes first, so loading again does not leak it. The first argument is ignored,
    // as the bank is fixed.
    if (model)
        model->Destroy();
    model = CDataManager::DuplicateObject3D(GUN08_BANK, index);
    return model;
}

void CZombie::InitMotion(int, int index, float) { GiveMotion(index); }

void CZombie::GiveMotion(int index)
{
    motion = DataMgr_GetMotion(GUN08_BANK, index);
    // A motion that was not found counts as starting at frame 0, and the model then keeps its
    // present pose. Otherwise the new motion starts from its own first frame.
    motionStartFrame = motion ? motion->GetStartMotionFrame() : 0.0f;
    motionFrame = motionStartFrame;
    if (model && motion) {
        model->SetMotion(motion);
        model->SetFrameMotion(motionFrame);
    }
}

void CZombie::UpdateDirection(KfVectorNNGL target)
{
    // Height plays no part. The offsets stay in the members, and the old direction is passed along
    // for the new one to be worked out.
    toTargetX = target.x - position.x;
    toTargetZ = target.z - position.z;
    direction = Gun08_Direction(toTargetX, toTargetZ, direction);
}

// ---------------------------------------------------------------------------
// CEnemy

CEnemy::CEnemy()
    : state(0), presence(0), animRate(0), undeadLoops(0), index(0), blinkTimer(0), moveSpeed(0), speedBoost(0),
      huntRadius(0), fadeAlpha(0), winDone(0), winTimer(0), winDelay(0), frozen(0), visible(0), exploding(0),
      explodePackage(nullptr), explodeTrunk(nullptr), explodeStarted(0), ringPackage(nullptr), ringTrunk(nullptr),
      huntPackage(nullptr), huntTrunk(nullptr), huntStarted(0), caughtPackage(nullptr), caughtTrunk(nullptr),
      caughtStarted(0), rootPosition(KfVectorPoint(0, 0, 0)), motionEnded(0), loopMotion(0), subStep(0),
      snapToRoot(0), rebornRow(0), shadowModel(nullptr)
{
    // Init frees the shadow model and the effects before loading them, so the null pointers set
    // above must be in place first.
    Init();
}

CEnemy::~CEnemy()
{
    if (shadowModel)
        shadowModel->Destroy();
    shadowModel = nullptr;
    for (auto pair : {std::make_pair(&explodeTrunk, &explodePackage), std::make_pair(&ringTrunk, &ringPackage),
                      std::make_pair(&huntTrunk, &huntPackage), std::make_pair(&caughtTrunk, &caughtPackage)}) {
        Gun08_FreeEffect(pair.first, pair.second);
    }
    GunFx_Kill(GUN08_FX_ENEMY + index);
}

void CEnemy::Init()
{
    state = 1;
    presence = 1;
    animRate = 1.0f;
    undeadLoops = 0;
    index = 0;
    blinkTimer = 0;
    moveSpeed = 0.0f;
    speed = 0.5f;
    // Cancels speed exactly, 0.5 - 0.5 = 0, so Move has no push left until something raises the
    // boost.
    speedBoost = -0.5f;
    huntRadius = 50.0f;
    fadeAlpha = 1.0f;
    winDone = winTimer = winDelay = 0;
    frozen = 1;
    visible = 1;
    exploding = 0;
    explodeStarted = huntStarted = caughtStarted = 0;
    rootPosition = KfVectorPoint(0, 0, 0);
    motionEnded = 0;
    loopMotion = 1;
    subStep = 0;
    snapToRoot = 1;
    rebornRow = 0;
    if (shadowModel)
        shadowModel->Destroy();
    shadowModel = CDataManager::DuplicateObject3D(GUN08_BANK, 12);
    for (auto pair : {std::make_pair(&explodeTrunk, &explodePackage), std::make_pair(&ringTrunk, &ringPackage),
                      std::make_pair(&huntTrunk, &huntPackage), std::make_pair(&caughtTrunk, &caughtPackage)}) {
        Gun08_FreeEffect(pair.first, pair.second);
    }
    explodePackage = Gun08_LoadPackage(2, 21);
    ringPackage = Gun08_LoadPackage(16, 35);
    huntPackage = Gun08_LoadPackage(7, 26);
    caughtPackage = Gun08_LoadPackage(6, 25);
}

// Advances the motion, then poses the model and reads rootPosition back from it. The figure walks
// through its motion: position stays put during a loop while rootPosition travels.
void CEnemy::Execute()
{
    const float k = mg::Scale();
    motionEnded = 0;
    // Starting, hunting and failing run at animRate; the other states play at plain game speed.
    motionFrame += (state == 1 || state == 3 || state == 16) ? k * animRate : k;
    const float end = motion ? motion->GetMaxMotionFrame() : 0.0f;
    // The last frame counts as the end: a motion of 30 frames ends past 29. With no motion the end
    // is 0, so motionEnded is set on each call and the states still move on.
    if (motionFrame > end - 1.0f) {
        if (loopMotion) {
            motionFrame = motionStartFrame;
            if (snapToRoot) {
                // Takes over the place the motion had reached on the previous call. Without this
                // the figure would jump back to where the loop began. Height is left alone.
                position.x = rootPosition.x;
                position.z = rootPosition.z;
            }
        } else {
            motionFrame = end - 1.0f;
        }
        motionEnded = 1;
    }
    if (model) {
        model->SetFrameMotion(motionFrame);
        KfMatrixNNGL m;
        if (model->GetNodeConverted(&m, &position, &rotation, &scale, 1))
            KfGetMatrixTranslation(&rootPosition, &m);
    }
}

// Execute must come before RunState, because the state handlers act on the motionEnded flag it has
// just set. State 0 switches the enemy off entirely.
void CEnemy::MotionMgr()
{
    if (state == 0)
        return;
    Execute();
    RunState();
}

// Usual paths: 1 goes to 2 when the start motion ends, and 2 and 3 alternate as a target comes and
// goes. A slow catch runs 6, 7, 2; a bump runs 8, 11, 13, 14, 2.
void CEnemy::RunState()
{
    switch (state) {
    case 1: Main_Start(); break;
    case 2: Main_Normal_Move(); break;
    case 3: Main_Hunting_Move(); break;
    case 4:
        Main_Bound();
        Move();
        break;
    case 6: Main_Caught(); break;
    case 7: Main_Lighting(); break;
    case 8: Main_Bump(); break;
    case 11: PlayExplode(); break;
    case 13: Main_Reborn(); break;
    case 14: Main_Undead(); break;
    case 15:
        Main_Win();
        if (winTimer > winDelay)
            Win_Explode();
        break;
    case 16: Main_Fail(); break;
    default: break;
    }
}

void CEnemy::Main_Start()
{
    if (motionEnded) {
        GiveMotion(94);
        state = 2;
    }
}

void CEnemy::Main_Normal_Move()
{
    Gun08_DeleteTrunk(&huntTrunk);
    if (motionEnded)
        GiveMotion(94);
}

void CEnemy::Main_Hunting_Move()
{
    // The flag lets the effect and sound start once per hunt. UpdateEnemy clears it when the
    // target leaves the area, so the next hunt starts them again.
    if (huntStarted == 0) {
        Gun08_RestartTrunk(&huntTrunk, huntPackage);
        huntStarted = 1;
        Gun08_Se(GUN08_SE_HUNT);
    }
    if (motionEnded) {
        GiveMotion(95);
        snapToRoot = 1;
    }
}

void CEnemy::Main_Bound()
{
    // Clearing the flag here lets a hunt after the knock-back show its effect anew.
    huntStarted = 0;
    Gun08_DeleteTrunk(&huntTrunk);
    if (motionEnded) {
        GiveMotion(94);
        Gun08_DeleteTrunk(&caughtTrunk);
    }
}

// Slides a knocked-back enemy until its push is used up. A boost of 1.0 gives 1.5 in all and,
// losing 0.005 a tick, lasts about 300 ticks.
void CEnemy::Move()
{
    if (frozen)
        return;
    const float k = mg::Scale();
    const float v = speed + speedBoost;
    if (v > 0.0f)
        speedBoost -= 0.005f * k;
    if (v < 0.0f) {
        state = 2;
        moveSpeed = 0.0f;
        Gun08_DeleteTrunk(&caughtTrunk);
        caughtStarted = 0;
    } else {
        // Caps the speed moved but not the boost, so a total of 3.0 slides at 2.0 for about 200
        // ticks before it visibly slows.
        moveSpeed = v < 2.0f ? v : 2.0f;
    }
    if (position.x > 65.2f) {
        position.x = 65.2f;
        const int32_t d = direction;
        // Mirrors the travel in x at the side wall: direction 0x1000 becomes 0x7000, and
        // rotation.y becomes 0x13000, which is the new direction plus 0xC000.
        direction = 0x8000 - d;
        rotation.y = 0x14000 - d;
    }
    if (position.x < -65.2f) {
        position.x = -65.2f;
        const int32_t d = direction;
        direction = 0x8000 - d;
        rotation.y = 0x14000 - d;
    }
    // The added half turn makes the enemy slide away from where direction points. The wall test
    // runs before the step, so a step may end just outside and is pulled back on the next call.
    position.x += moveSpeed * KfCos(direction + 0x8000) * k;
    if (position.z > 41.75f) {
        position.z = 41.75f;
        const int32_t d = direction;
        // The end walls mirror z instead: 0x1000 becomes 0xF000, which keeps the x part of the
        // travel.
        direction = 0x10000 - d;
        rotation.y = 0x1C000 - d;
    }
    if (position.z < -41.75f) {
        position.z = -41.75f;
        const int32_t d = direction;
        direction = 0x10000 - d;
        rotation.y = 0x1C000 - d;
    }
    position.z -= moveSpeed * KfSin(direction + 0x8000) * k;
}

void CEnemy::Main_Caught()
{
    Gun08_DeleteTrunk(&huntTrunk);
    state = 7;
    GiveMotion(96);
    // The new motion starts from position, so it takes over the root's place on the ground;
    // otherwise the figure would jump back.
    position = KfVectorPoint(rootPosition.x, 0.0f, rootPosition.z);
    position.w = rootPosition.w;
    if (caughtStarted == 0) {
        Gun08_RestartTrunk(&caughtTrunk, caughtPackage);
        caughtStarted = 1;
        // Presence 3 marks an enemy that Draw does not show, so its catch makes no sound either.
        if (presence != 3)
            Gun08_Se(GUN08_SE_CATCH);
    }
}

void CEnemy::Main_Lighting()
{
    if (motionEnded) {
        state = 2;
        GiveMotion(94);
        Gun08_DeleteTrunk(&caughtTrunk);
        caughtStarted = 0;
    }
}

void CEnemy::Main_Bump()
{
    // Lasts a single call. The burst itself begins on the next call, in PlayExplode.
    state = 11;
    GiveMotion(63);
}

void CEnemy::_startExplosion()
{
    Gun08_StartTrunkAt(&explodeTrunk, explodePackage, Gun08_Placement(position, 4.0f, 4.0f, 4.0f));
}

void CEnemy::PlayExplode()
{
    if (!exploding)
        return;
    // Runs once per burst: it starts the effect, hides the figure and drops the hunt and caught
    // effects so that they do not outlive it.
    if (explodeStarted == 0) {
        _startExplosion();
        explodeStarted = 1;
        visible = 0;
        Gun08_Se(GUN08_SE_EXPLODE);
        Gun08_DeleteTrunk(&huntTrunk);
        huntStarted = 0;
        Gun08_DeleteTrunk(&caughtTrunk);
        caughtStarted = 0;
    }
    if (explodeTrunk) {
        Gun08_StepTrunk(explodeTrunk);
        // The end of the effect triggers the rebirth, so the length of the effect sets how long
        // the enemy is away.
        if (explodeTrunk->IsEnd())
            Reborn();
    }
}

void CEnemy::Main_Reborn()
{
    if (motionEnded) {
        state = 14;
        GiveMotion(95);
    }
}

// Keeps a reborn enemy blinking until its motion has ended twice at normal speed. UpdateEnemy
// tests contact and catching for states 2 to 4, so during this time the enemy can neither burst
// nor be caught.
void CEnemy::Main_Undead()
{
    const float k = mg::Scale();
    blinkTimer = Step(blinkTimer, k);
    if (motionEnded)
        undeadLoops = static_cast<int8_t>(int32_t(float(undeadLoops) + k));
    if (undeadLoops > 1) {
        state = 2;
        undeadLoops = 0;
        blinkTimer = 0;
        GiveMotion(94);
    }
}

void CEnemy::Main_Win()
{
    winTimer = Step(winTimer, mg::Scale());
    if (motionEnded)
        GiveMotion(63);
}

void CEnemy::Win_Explode()
{
    // Unlike PlayExplode this leaves visible set and does not lead to a rebirth. It sets winDone
    // at the end, which lets the game's Draw fade the figure out.
    if (explodeStarted == 0) {
        _startExplosion();
        explodeStarted = 1;
    }
    if (explodeTrunk) {
        Gun08_StepTrunk(explodeTrunk);
        if (explodeTrunk->IsEnd())
            winDone = 1;
    }
}

void CEnemy::Main_Fail()
{
    if (motionEnded) {
        GiveMotion(95);
        snapToRoot = 1;
    }
}

void CEnemy::Reborn()
{
    blinkTimer = 0;
    state = 13;
    undeadLoops = 0;
    moveSpeed = 0.0f;
    visible = 1;
    exploding = 0;
    explodeStarted = 0;
    speed = 0.5f;
    motionEnded = 0;
    loopMotion = 1;
    speedBoost = -0.5f;
    snapToRoot = 1;
    // Gives rows 6 to 31, so EnemyRebornArray needs at least 32 rows. Columns 0 and 2 are x and z.
    rebornRow = static_cast<int8_t>(6 + std::rand() % 26);
    position.x = CGunGame08::EnemyRebornArray[rebornRow][0];
    position.z = CGunGame08::EnemyRebornArray[rebornRow][2];
    // An enemy that is not drawn is also kept far below the field.
    if (presence == 3)
        position.y = -50.0f;
    // UpdateEnemy reads rootPosition before the next Execute refreshes it, so it must not still
    // hold the place of the burst.
    rootPosition = position;
    // Turns the enemy towards a point close to the middle of the field; the quarter turn then
    // brings the model in line with direction.
    UpdateDirection(KfVectorPoint(1, 0, 1));
    rotation.y = direction + 0x4000;
    InitMotion(GUN08_BANK, 95, 0.0f);
}

void CEnemy::Win_Init()
{
    // The trunk is started from the package, so it goes before the package does. Win_Explode then
    // plays the newly loaded effect.
    Gun08_DeleteTrunk(&explodeTrunk);
    delete explodePackage;
    explodePackage = Gun08_LoadPackage(3, 22);
}

int CEnemy::CheckIfInHuntingArea(KfVectorNNGL point) { return Dist(position, point) < huntRadius ? 1 : 0; }

// ---------------------------------------------------------------------------
// The game's enemy update

int CGunGame08::CheckCollision(const KfVectorNNGL* list, signed char i)
{
    // The count follows the stage, and list must hold that many entries. Skipping i keeps a figure
    // from touching itself; a distance of exactly 6.0 is no contact.
    contactCount = subPhase == 0 ? 3 : subPhase == 2 ? 6 : lanceCount;
    for (int j = 0; j < contactCount; j++)
        if (j != i && Dist(list[j], list[i]) < 6.0f)
            return 1;
    return 0;
}

void CGunGame08::DropHeart(float x, float z)
{
    // The slot counter is a byte; it wraps within the 300 slots so that no
    // slot outside them is ever addressed.
    int slot = droppedHeartNext;
    if (slot < 0 || slot >= GUN08_DROP_HEART_NUM)
        slot = 0;
    if (CHeart* h = droppedHearts[slot].Get()) {
        h->position = KfVectorPoint(x, 4.0f, z);
        h->dropping = 1;
    }
    // The byte counts 0 to 127 and then returns to 0, where an earlier heart's slot is used again.
    // It moves on even if the slot was empty.
    droppedHeartNext = static_cast<int8_t>(slot + 1 > 127 ? 0 : slot + 1);
}

// Picks the target, settles each figure's state from distances, then lets the figure run that
// state in the same call.
void CGunGame08::UpdateEnemy()
{
    const int stageEnemies = subPhase == 0 ? 3 : GUN08_ENEMY_NUM;
    // Copied before any enemy moves, so both enemies of a touching pair measure the same distance
    // and each one that is roaming bursts.
    for (int i = 0; i < stageEnemies; i++)
        if (CEnemy* e = enemies[i].Get())
            enemyRoots[i] = e->rootPosition;
    CRuleplayer* f1 = rulePlayers[0].Get();
    CRuleplayer* f2 = rulePlayers[1].Get();
    // If the needed figure is missing, the target and speed from the last update stay in use.
    if (playerSet == 0 && f1) {
        chaseTarget = f1->position;
        chaseTargetSpeed = f1->moveSpeed;
    } else if (playerSet == 1 && f2) {
        chaseTarget = f2->position;
        chaseTargetSpeed = f2->moveSpeed;
    } else if (playerSet == 2 && f1 && f2) {
        figurePositions[0] = f1->position;
        figurePositions[1] = f2->position;
        figureSpeeds[0] = f1->moveSpeed;
        figureSpeeds[1] = f2->moveSpeed;
    }
    const float k = mg::Scale();
    if (subPhase == 0 || subPhase == 2) {
        for (int slot = 0; slot < stageEnemies; slot++) {
            CEnemy* e = enemies[slot].Get();
            if (!e)
                continue;
            const KfVectorNNGL body = Ground(e->rootPosition);
            if (playerSet == 2) {
                const int inA = e->CheckIfInHuntingArea(figurePositions[0]);
                const int inB = e->CheckIfInHuntingArea(figurePositions[1]);
                // With two players the enemy goes for the one inside its area, or the nearer if
                // both are. With neither inside, figure 0 stands in and the area test below fails
                // anyway.
                int pick = 0;
                if (inB && !inA)
                    pick = 1;
                else if (inA && inB)
                    pick = Dist(figurePositions[1], body) < Dist(figurePositions[0], body) ? 1 : 0;
                chaseTarget = figurePositions[pick];
                chaseTargetSpeed = figureSpeeds[pick];
            }
            const int in = e->CheckIfInHuntingArea(chaseTarget);
            // The chain does one thing per call: the enemy starts hunting now and turns towards
            // the target from the next call on.
            if (in && e->state == 2) {
                e->state = 3;
            } else if (in && e->state == 3) {
                e->UpdateDirection(chaseTarget);
                e->rotation.y = e->direction + 0x4000;
            } else if (!in && e->state == 3) {
                e->state = 2;
                e->huntStarted = 0;
            }
            const bool roaming = e->state >= 2 && e->state <= 4;
            if (roaming && CheckCollision(enemyRoots, static_cast<signed char>(slot)) == 1) {
                e->state = 8;
                e->exploding = 1;
            }
            // Reads the state afresh instead of using roaming, so an enemy that has just bumped
            // into another is not caught as well and drops no heart.
            if (Dist(chaseTarget, body) < catchDistance && e->state >= 2 && e->state <= 4) {
                e->exploding = 1;
                // Approaching at a speed of 1.0 or less catches the enemy; anything faster makes
                // it burst and drop a heart.
                if (chaseTargetSpeed <= 1.0f) {
                    e->state = 6;
                } else {
                    e->state = 8;
                    DropHeart(e->rootPosition.x, e->rootPosition.z);
                }
            }
            e->MotionMgr();
        }
        return;
    }
    for (int i = 0; i < lanceCount; i++) {
        CLance* l = lances[i].Get();
        if (!l)
            continue;
        if (playerSet == 2) {
            const int pick = Dist(figurePositions[1], l->position) < Dist(figurePositions[0], l->position) ? 1 : 0;
            chaseTarget = figurePositions[pick];
            chaseTargetSpeed = figureSpeeds[pick];
        }
        l->daggerTarget = chaseTarget;
        if (l->lanceState == 6) {
            lanceChaseTimers[i] = static_cast<int16_t>(int32_t(float(lanceChaseTimers[i]) + k));
            l->UpdateDirection(chaseTarget);
            l->rotation.y = l->direction + 0x4000;
            // At normal speed a chase lasts 181 updates. The lance is then reborn into state 7 and
            // its timer starts from 0 for the next chase.
            if (lanceChaseTimers[i] >= 181) {
                l->DaggerReborn();
                l->lanceState = 7;
                lanceChaseTimers[i] = 0;
            }
        } else if (l->lanceState == 7) {
            const int32_t t = int32_t(float(lanceRestTimers[i]) + k);
            // Counts up to 300 and starts over at 0; the state is not changed here.
            lanceRestTimers[i] = static_cast<int16_t>(t >= 301 ? 0 : t);
        }
        // A lance can be caught while chasing or resting. It bursts at either approach speed, but
        // leaves a heart just for a fast one.
        if (Dist(chaseTarget, l->position) < catchDistance && (l->lanceState == 6 || l->lanceState == 7)) {
            l->lanceState = 2;
            l->exploding = 1;
            if (chaseTargetSpeed > 1.0f)
                DropHeart(l->position.x, l->position.z);
        }
        l->MotionMgr();
    }
    // In the lance stage the enemies still run their own states, but without the hunting, contact
    // and catching tests above.
    for (auto& sp : enemies)
        if (CEnemy* e = sp.Get())
            e->MotionMgr();
}
