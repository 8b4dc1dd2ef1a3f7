// The heart hunt's figures: the quantised turn, the slide with its walls,
// spin and effects, the motion states, the drawing and the game's figure
// update with the kicks.
#include "game/app/data_mgr.h"
#include "game/gungames/heart08/gun_game08.h"
#include "game/minigame/mini_game_local.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_context.h"
#include "graphics/kf_varn/kf_math.h"
#include "model/Math/Math/nnmath.h"
#include "system/iz_collision.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

// Moves, animates and draws the players' figures. UpdatePlayer applies a waiting kick, then calls
// Move for the slide and MotionMgr for animation and state. direction points at the kick point on
// a full turn of 0x10000, and Move slides the opposite way, so a shot beside a figure pushes it
// off. Kicks, bounces and bumps set heading.y to direction plus 0x4000. A caught figure passes
// through states 5, 9, 8, 13 and 12 back to 1; a hurt one joins at 13 from state 10. stateTimer
// serves both the states and the blinking in Draw.
int32_t Quantise(int32_t t, const int32_t (&limits)[4], int32_t base)
{
    for (int k = 0; k < 4; k++)
        if (t < limits[k])
            return base + k * 0x1000;
    return base + 0x4000;
}

}  // namespace

// stopped begins at 1, so Move does nothing until a kick or bump clears it. The blur and shield
// packages depend on the player and are loaded separately.
CRuleplayer::CRuleplayer()
    : carModel(nullptr), state(0), side(0), stopped(1), speedBoost(0.0f), moveSpeed(0.5f), spinRate(0x300),
      motionEnded(0), loopMotion(1), stateTimer(0), undeadLoops(0), flickerCounter(0),
      carPosition(KfVectorPoint(0, 0, 0)), loopPackage(nullptr), blurPackage(nullptr), blurTrunk(nullptr),
      blurStarted(0), shieldPackage(nullptr), shieldTrunk(nullptr), shieldStarted(0), hurtPackage(nullptr),
      hurtTrunk(nullptr), hurtStarted(0)
{
    speed = 0.5f;
    heading.Set(0, 0, 0);
    loopPackage = Gun08_LoadPackage(8, 27);
    hurtPackage = Gun08_LoadPackage(6, 25);
}

CRuleplayer::~CRuleplayer()
{
    if (carModel)
        carModel->Destroy();
    carModel = nullptr;
    delete loopPackage;
    loopPackage = nullptr;
    Gun08_FreeEffect(&blurTrunk, &blurPackage);
    Gun08_FreeEffect(&shieldTrunk, &shieldPackage);
    Gun08_FreeEffect(&hurtTrunk, &hurtPackage);
}

// The first argument is not used; index picks the object in the bank. The car is a copy owned by
// the figure and replaces any earlier one.
void CRuleplayer::LoadCar(int, int index)
{
    if (carModel)
        carModel->Destroy();
    carModel = CDataManager::DuplicateObject3D(GUN08_BANK, index);
    carPosition = position;
}

// Only 0 and 1 have a blur; other values leave the package null. Load it before the first slide,
// as Move creates the trunk once and this method does not reset blurStarted.
void CRuleplayer::LoadBlurVizovezo(signed char s)
{
    Gun08_DeleteTrunk(&blurTrunk);
    delete blurPackage;
    blurPackage = s == 0 ? Gun08_LoadPackage(4, 23) : s == 1 ? Gun08_LoadPackage(5, 24) : nullptr;
}

void CRuleplayer::LoadBallShieldVizovezo(signed char s)
{
    Gun08_DeleteTrunk(&shieldTrunk);
    delete shieldPackage;
    shieldPackage = s == 0 ? Gun08_LoadPackage(0, 19) : s == 1 ? Gun08_LoadPackage(1, 20) : nullptr;
}

// Turns the figure towards a point in steps of 0x1000, a sixteenth of a turn. Points straight
// along one axis are settled first, which also avoids dividing by a zero dx.
void CRuleplayer::UpdateDirection(KfVectorNNGL point)
{
    const float dx = point.x - position.x;
    const float dz = point.z - position.z;
    toTargetX = dx;
    toTargetZ = dz;
    const bool zeroX = dx > -1e-6f && dx < 1e-6f;
    const bool zeroZ = dz > -1e-6f && dz < 1e-6f;
    // For a point on the figure itself there is no angle, so the old direction stays.
    if (zeroX && zeroZ)
        return;
    if (zeroX) {
        direction = dz > 0.0f ? 0xC000 : 0x4000;
        return;
    }
    if (zeroZ) {
        direction = dx > 0.0f ? 0 : 0x8000;
        return;
    }
    const int32_t a = KfArcTan(dz / dx);
    const int32_t absA = a < 0 ? -a : a;
    // Each quadrant is cut into five parts of about 0x CCC, and the result is one of five
    // multiples of 0x1000. With dx 10 and dz -10 the angle is 0x2000, below the third limit
    // 0x2666, which gives 0x2000.
    if (dx > 0.0f && dz < 0.0f)
        direction = Quantise(absA, {0xCCC, 0x1999, 0x2666, 0x3333}, 0);
    else if (dx < 0.0f && dz < 0.0f)
        direction = Quantise(0x8000 - a, {0x4CCC, 0x5999, 0x6666, 0x7333}, 0x4000);
    else if (dx < 0.0f && dz > 0.0f)
        direction = Quantise(absA + 0x8000, {0x8CCC, 0x9999, 0xA666, 0xB333}, 0x8000);
    else
        direction = Quantise(0x10000 - a, {0xCCCC, 0xD999, 0xE666, 0xF333}, 0xC000) & 0xFFFF;
}

// Does one step of the slide: limits and wears down the speed, bounces off the walls, spins the
// figure and takes the car along on the ground.
void CRuleplayer::Move()
{
    if (stopped)
        return;
    const float k = mg::Scale();
    // With speed at 0.5 these limits keep moveSpeed between 0 and 3. A resting figure has a boost
    // of -0.5; one kick adds 1.0, which wears off at 0.01 per step, about 100 steps at scale 1.
    speedBoost = speedBoost < -0.5f ? -0.5f : speedBoost > 2.5f ? 2.5f : speedBoost;
    moveSpeed = speed + speedBoost;
    if (moveSpeed > 0.0f)
        speedBoost -= 0.01f * k;
    // A kick adds 0x400, which at 16 per step lasts 64 steps at scale 1.
    spinRate = spinRate < 0 ? 0 : spinRate > 0x1300 ? 0x1300 : spinRate;
    if (spinRate > 0)
        spinRate = int32_t(float(spinRate) - 16.0f * k);
    // The wall is tested before this call's x step, so a figure can stand past it by up to one
    // step until the next call. 0x8000 - d mirrors the x part of the movement, and 0xC000 - d is
    // that new direction plus 0x4000.
    for (int wall = 0; wall < 2; wall++) {
        const bool hit = wall == 0 ? position.x > 65.2f : position.x < -65.2f;
        if (!hit)
            continue;
        position.x = wall == 0 ? 65.2f : -65.2f;
        const int32_t d = direction;
        direction = 0x8000 - d;
        heading.y = 0xC000 - d;
        Gun08_Se(GUN08_SE_WALL);
    }
    position.x += moveSpeed * KfCos(direction + 0x8000) * k;
    // Mirrors the z part. The cosine of 0x10000 - d equals that of d, so the x step already taken
    // above remains right.
    for (int wall = 0; wall < 2; wall++) {
        const bool hit = wall == 0 ? position.z > 41.75f : position.z < -41.75f;
        if (!hit)
            continue;
        position.z = wall == 0 ? 41.75f : -41.75f;
        const int32_t d = direction;
        direction = 0x10000 - d;
        heading.y = 0x14000 - d;
        Gun08_Se(GUN08_SE_WALL);
    }
    if (moveSpeed > 0.0f) {
        const float turn = float(spinRate) * k;
        // A bounce can leave direction negative, for example 0x8000 - 0xE000 is -0x6000, so the
        // test for the spin's sense needs a bound on both sides of zero.
        rotation.y = int32_t((direction < -0x4000 || direction > 0x3FFF) ? float(rotation.y) + turn
                                                                         : float(rotation.y) - turn);
    }
    position.z -= moveSpeed * KfSin(direction + 0x8000) * k;
    carPosition = KfVectorPoint(position.x, 0.0f, position.z);
    carPosition.w = position.w;
    if (blurStarted == 0) {
        Gun08_RestartTrunk(&blurTrunk, blurPackage);
        blurStarted = 1;
    }
    if (shieldStarted == 0) {
        Gun08_RestartTrunk(&shieldTrunk, shieldPackage);
        shieldStarted = 1;
    }
}

void CRuleplayer::Execute()
{
    const float k = mg::Scale();
    motionEnded = 0;
    // State 1 plays its motion at a tenth of normal speed and state 9 at five times.
    motionFrame += state == 1 ? k * 0.1f : state == 9 ? k * 5.0f : k;
    // With no motion the end counts as 0, so motionEnded is raised and the states that wait for it
    // still move on.
    const float end = motion ? motion->GetMaxMotionFrame() : 0.0f;
    if (motionFrame > end - 1.0f) {
        motionFrame = loopMotion ? motionStartFrame : end - 1.0f;
        motionEnded = 1;
    }
    if (model)
        model->SetFrameMotion(motionFrame);
}

// Execute has to come first, because the states read the motionEnded flag it has just set. In
// state 0 the figure stays frozen until a kick in UpdatePlayer wakes it.
void CRuleplayer::MotionMgr()
{
    if (state == 0)
        return;
    Execute();
    RunState();
}

void CRuleplayer::RunState()
{
    switch (state) {
    case 1: Main_Normal_Move(); break;
    case 5:
        if (motionEnded)
            state = 9;
        break;
    case 8: Main_Hole(); break;
    case 9:
        if (motionEnded)
            state = 8;
        break;
    case 10: Main_Hurt(); break;
    case 12: Main_Undead(); break;
    case 13: Main_Reborn_From_Hole(); break;
    // Without looping, Execute holds the motion on its last frame.
    case 14:
    case 15: loopMotion = 0; break;
    default: Main_Stop(); break;
    }
}

void CRuleplayer::Main_Normal_Move()
{
    if (motionEnded)
        GiveMotion(NormalMotion());
}

// Lasts one step: it lifts the figure 60 above the drop point and leaves the car on the ground
// below, where the figure will land.
void CRuleplayer::Main_Hole()
{
    state = 13;
    GiveMotion(side == 1 ? 66 : 70);
    position = KfVectorPoint(DropX(), 60.0f, 35.0f);
    carPosition = KfVectorPoint(DropX(), 0.0f, 35.0f);
}

// The first step starts the effect and sound, with hurtStarted keeping them from repeating. Once
// the timer would pass 60, the figure is put 30 above the drop point, half the height used after a
// hole.
void CRuleplayer::Main_Hurt()
{
    if (hurtStarted == 0) {
        stateTimer = 0;
        Gun08_RestartTrunk(&hurtTrunk, hurtPackage);
        hurtStarted = 1;
        Gun08_Se(side == 1 ? GUN08_SE_HURT_P2 : GUN08_SE_HURT_P1);
    }
    const int32_t t = int32_t(float(stateTimer) + mg::Scale());
    if (t <= 60) {
        stateTimer = t;
        return;
    }
    stateTimer = 0;
    Gun08_DeleteTrunk(&hurtTrunk);
    hurtStarted = 0;
    state = 13;
    position = KfVectorPoint(DropX(), 30.0f, 35.0f);
    carPosition = KfVectorPoint(DropX(), 0.0f, 35.0f);
}

// Leaves the state after the motion has ended three times at scale 1. Until then the figure can be
// kicked, but UpdateCaught does not touch it.
void CRuleplayer::Main_Undead()
{
    const float k = mg::Scale();
    stateTimer = int32_t(float(stateTimer) + k);
    if (motionEnded)
        undeadLoops = static_cast<int8_t>(int32_t(float(undeadLoops) + k));
    if (undeadLoops > 2) {
        undeadLoops = 0;
        state = 1;
    }
}

// Lowers the figure by 1 per call until it is below the ground, so a drop from 60 takes 61 calls
// and one from 30 takes 31.
void CRuleplayer::Main_Reborn_From_Hole()
{
    position.y -= 1.0f;
    stateTimer = int32_t(float(stateTimer) + mg::Scale());
    if (position.y >= 0.0f)
        return;
    position.y = 0.0f;
    GiveMotion(NormalMotion());
    loopMotion = 1;
    stopped = 0;
    motionEnded = 0;
    speed = 0.5f;
    stateTimer = 0;
    // Together with speed 0.5 this makes the next moveSpeed 0, so the figure stands still although
    // stopped has been cleared.
    speedBoost = -0.5f;
    undeadLoops = 0;
    flickerCounter = 0;
    heading = rotation;
    state = 12;
}

namespace {

void DrawModel(HyObject3D* m, const KfVectorNNGL& at, const KfRotationNNGL& r, const KfVectorNNGL& s)
{
    // Draw is handed local copies, so nothing can change the figure's own members through those
    // pointers.
    if (m) {
        KfVectorNNGL p = at;
        KfRotationNNGL rr = r;
        KfVectorNNGL ss = s;
        m->Draw(&p, &rr, &ss);
    }
}

// Sets the profile on the environment's current attribute and on the shader together. It stays in
// force for later draws, which is why Draw sets it back to 0 after the car.
void SetProfile(HyEnv* env, uint32_t profile)
{
    env->_stackAttribute();
    if (HyAttribute* a = env->GetCurrentAttribute()) {
        a->m_userProfile = profile;
        KfSetShaderUserProfile(profile);
    }
}

}  // namespace

void CRuleplayer::Draw()
{
    if (!g_EnvMgr)
        return;
    HyEnv* env = g_EnvMgr->SetEnv(5);
    if (!env)
        return;
    // Shown for three timer counts and hidden for the next three: 0 to 2 on, 3 to 5 off.
    const bool blinkOn = (stateTimer / 3) % 2 == 0;
    const bool endPose = state == 14 || state == 15;
    if (state == 12) {
        if (blinkOn) {
            DrawModel(carModel, carPosition, rotation, scale);
            DrawModel(model, position, rotation, scale);
        }
    } else if (moveSpeed > 1.0f) {
        // Above speed 1.0 the car runs through profiles 0, 1 and 2 in turn, while the figure
        // itself keeps profile 0.
        flickerCounter = uint32_t(float(flickerCounter) + mg::Scale());
        SetProfile(env, flickerCounter % 3);
        if (!endPose)
            DrawModel(carModel, carPosition, rotation, scale);
        SetProfile(env, 0);
        if (state != 10 || blinkOn)
            DrawModel(model, position, rotation, scale);
    } else {
        // In state 13 only the car blinks, marking the landing place while the falling figure is
        // drawn steadily.
        if (!endPose && ((state != 10 && state != 13) || blinkOn))
            DrawModel(carModel, carPosition, rotation, scale);
        if (state != 10 || blinkOn)
            DrawModel(model, position, rotation, scale);
    }
    if (blurTrunk && blurStarted) {
        Gun08_PlaceTrunk(blurTrunk, Gun08_Placement(position, 1.0f, 1.0f, 1.0f));
        Gun08_StepTrunk(blurTrunk);
        Gun08_QueueTrunk(blurTrunk);
    }
    if (endPose)
        return;
    if (hurtTrunk) {
        Gun08_PlaceTrunk(hurtTrunk, Gun08_Placement(position, 0.7f, 0.7f, 0.7f));
        Gun08_StepTrunk(hurtTrunk);
        Gun08_QueueTrunk(hurtTrunk);
    }
    if ((state == 1 || state == 12) && shieldTrunk && shieldStarted) {
        // The shield grows with the speed: nothing up to 1.0, full size at 1.5 and four times that
        // at the top speed of 3.0.
        const float s = moveSpeed >= 1.0f ? (moveSpeed - 1.0f) * 2.0f : 0.0f;
        KfMatrixNNGL m;
        KfUnitMatrix(&m);
        KfTranslateMatrix(&m, &m, &position);
        KfRotateMatrixY(&m, &m, heading.y);
        nnScaleMatrix(&m, &m, s, s, s);
        Gun08_PlaceTrunk(shieldTrunk, m);
        Gun08_StepTrunk(shieldTrunk);
        Gun08_QueueTrunk(shieldTrunk);
    }
}

// ---------------------------------------------------------------------------
// The game's figure update

void CGunGame08::UpdatePlayer()
{
    for (int p = 0; p < 2; p++) {
        CRuleplayer* f = PlayerIn(p) ? rulePlayers[p].Get() : nullptr;
        if (!f)
            continue;
        // A kick arriving in another state, such as during a fall, stays pending and is carried
        // out when the figure reaches state 1 or 12.
        if (kickPending[p]) {
            bool kick = false;
            if (f->state == 0) {
                f->state = 1;
                kick = true;
            } else if (f->state == 1 || f->state == 12) {
                kick = true;
            }
            if (kick) {
                // This and the boosts come before Move, so the kick takes effect in the same call
                // and Move's limits cap the sum of quick repeated kicks.
                f->UpdateDirection(kickPoint[p]);
                f->heading.y = f->direction + 0x4000;
                f->stopped = 0;
                kickPending[p] = 0;
                f->speedBoost += 1.0f;
                f->spinRate += 0x400;
                Marker& mk = markerEffect[p];
                Gun08_RestartTrunk(&mk.trunk, mk.package);
                KfMatrixNNGL m;
                KfUnitMatrix(&m);
                KfTranslateMatrix(&m, &m, &f->position);
                KfRotateMatrixXYZ(&m, &m, f->heading.x, f->heading.y, f->heading.z);
                nnScaleMatrix(&m, &m, 1.5f, 1.5f, 1.5f);
                Gun08_PlaceTrunk(mk.trunk, m);
            }
        }
        f->Move();
        f->MotionMgr();
    }
    CRuleplayer* f1 = rulePlayers[0].Get();
    CRuleplayer* f2 = rulePlayers[1].Get();
    // Each figure is turned towards the other, and since Move slides against direction they part
    // from the next call on. Their speeds are not changed, so a resting figure stays at rest. If
    // both stand on the same point, the old directions are kept.
    if (playerSet == 2 && f1 && f2 && IzCollisionDistanceP2P(&f2->position, &f1->position) < 10.0f) {
        f2->UpdateDirection(f1->position);
        f2->heading.y = f2->direction + 0x4000;
        f2->stopped = 0;
        f1->UpdateDirection(f2->position);
        f1->heading.y = f1->direction + 0x4000;
        f1->stopped = 0;
    }
}
