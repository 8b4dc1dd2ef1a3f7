/*
 * Flies two kinds of missile along closed-form paths: the position is computed from the elapsed
 * time rather than summed step by step, so frame rate changes do not bend the path. Fire balls
 * brake to a stop at their target and are finished there or after a break. The ice ball is one
 * reusable object: InitIceBall sets up a flight, the next Update enters it through nextState, and
 * Move flags the arrival. Each ball owns its trunks, but the fire balls borrow their packages
 * while the ice ball owns its own.
 */
#include "game/minigame/lastboss/lb3_balls.h"

#include "game/minigame/lastboss/lb1_common.h"
#include "game/minigame/lastboss/lb3_common.h"
#include "game/minigame/lastboss/lb3_tables.h"
#include "game/render/avp_vizovezo.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "spangle/cellsprite/cs_data.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

// A fire ball decelerates onto its target over this many frames.
constexpr float kFlightFrames = 150.0f;
// A fire ball counts as arrived from this z on, even if its 150 frames are not over.
constexpr float kArriveZ = -16.0f;
constexpr float kBreakFrames = 31.0f;
// Three degrees of spin per unit of speed, in 16-bit turn units.
constexpr float kSpinPerSpeed = 3.0f * 182.04444f;
constexpr float kViewRadius = 500.0f;

}  // namespace

// ---------------------------------------------------------------------------
// CFireBall

CFireBall::CFireBall(KfVectorNNGL start, KfVectorNNGL target_, CAvpVizovezo* fire, CAvpVizovezo* brk)
    : spriteCrops(nullptr),
      spriteScene(nullptr),
      state(FB_FLY),
      elapsed(0.0f),
      breakTime(0.0f),
      trunk(nullptr),
      firePackage(fire),
      breakPackage(brk)
{
    lb1::TrunkRestart(&trunk, firePackage);
    spriteCrops = CsNewCrops(lb3::SPRITE_BANK, 21, 26);
    spriteScene = CsNewScene(lb3::SPRITE_BANK, 13);
    CsSetup(&sprite, spriteCrops, spriteScene, 0, 0);
    target = target_;
    position = start;
    rotation.Set(0, 0, 0);
    scale.Set(1.0f, 1.0f, 1.0f);
    const KfVectorNNGL d = lb3::Sub(target, start);
    const float length = lb3::Length(d);
    // A start equal to the target gives a zero direction instead of a division by zero; the ball
    // then stands still.
    const KfVectorNNGL unit = length > 0.0f ? lb3::Mul(d, 1.0f / length) : lb3::Mul(d, 0.0f);
    // Braking to rest over T frames covers accel * T * T / 2, which solves to this. For a length
    // of 1500 and T = 150, accel is 0.133 and the starting speed 20 per frame.
    accel = lb3::Mul(unit, 2.0f * length / (kFlightFrames * kFlightFrames));
    startVelocity = lb3::Mul(accel, kFlightFrames);
    screenPos = KfVectorPoint(0.0f, 0.0f, position.z);
}

CFireBall::~CFireBall() { Clear(); }

void CFireBall::Clear()
{
    delete spriteCrops;
    spriteCrops = nullptr;
    delete spriteScene;
    spriteScene = nullptr;
    lb1::TrunkDelete(&trunk);
}

void CFireBall::MakeBallBreak() { lb1::TrunkRestart(&trunk, breakPackage); }

void CFireBall::SeverTrunk(const KfVectorNNGL& pos)
{
    if (trunk != nullptr)
        lb1::TrunkFollow(trunk, lb3::Translation(pos));
}

void CFireBall::Update()
{
    const float dt = lb1::Scale();
    elapsed += dt;
    const float left = kFlightFrames - elapsed;
    switch (state) {
    case FB_FLY:
        // Distance still to go, accel * left * left / 2 back from the target. At left = 150 this
        // is the start point, at left = 0 the target.
        position = lb3::Sub(target, lb3::Mul(lb3::Mul(accel, left), left * 0.5f));
        if (position.z >= kArriveZ)
            state = FB_ARRIVED;
        if (elapsed > kFlightFrames)
            position = lb3::Add(position, accel);
        break;
    case FB_ARRIVED:
        position = lb3::Sub(target, lb3::Mul(lb3::Mul(accel, left), left * 0.5f));
        // FB_ARRIVED lasts from one Update to the next, which gives the owner one frame to notice
        // it and the ball one last draw.
        state = FB_DONE;
        break;
    case FB_BROKEN:
        breakTime += dt;
        // A broken ball drifts on at its launch speed for 31 frames, however far it had braked.
        position = lb3::Add(position, lb3::Mul(startVelocity, dt));
        if (breakTime >= kBreakFrames)
            state = FB_DONE;
        break;
    default: break;
    }
    // A finished ball's trunk is no longer advanced, and Draw skips it as well.
    if (state != FB_DONE)
        SeverTrunk(position);
    screenPos = lb3::Project(position);
    lb3::SpriteLoop(&sprite);
}

void CFireBall::Draw()
{
    if (state == FB_FLY || state == FB_ARRIVED) {
        lb3::TrunkDraw(trunk);
        lb3::Layer(16);
        lb3::SpriteAt(&sprite, screenPos.x, screenPos.y);
        // Back to layer 5, so later draws do not land in the sprite's layer.
        lb3::Layer(5);
    } else if (state == FB_BROKEN) {
        lb3::TrunkDraw(trunk);
    }
}

// ---------------------------------------------------------------------------
// CIceBall

CIceBall::CIceBall()
    : effectId(LB3_ICE_EFFECT_ID),
      state(IB_IDLE),
      nextState(IB_IDLE),
      flightTime(100.0f),
      elapsed(0.0f),
      rotation{0, 0, 0},
      reached(0),
      decelX(0.0f),
      decelY(0.0f),
      speedX(0.0f),
      speedY(0.0f),
      speedZ(0.0f),
      speedRow(0),
      rushCalled(0),
      flightPackage(nullptr),
      flightTrunk(nullptr),
      breakPackage(nullptr),
      breakTrunk(nullptr)
{
    position = target = start = KfVectorPoint(0.0f, 0.0f, 0.0f);
}

CIceBall::~CIceBall() { CloseTrunk(); }

void CIceBall::Init()
{
    // Makes a repeated Init release the earlier packages and trunks first.
    CloseTrunk();
    flightPackage = lb3::Package(7, 27);
    lb1::TrunkRestart(&flightTrunk, flightPackage);
    breakPackage = lb3::Package(8, 28);
    lb1::TrunkRestart(&breakTrunk, breakPackage);
}

void CIceBall::CloseTrunk()
{
    // The trunks run on the packages' data, so they are deleted before them.
    lb1::TrunkDelete(&flightTrunk);
    lb1::TrunkDelete(&breakTrunk);
    lb3::PackageDelete(&flightPackage);
    lb3::PackageDelete(&breakPackage);
}

void CIceBall::InitIceBall(const KfVectorNNGL& from, const KfVectorNNGL& to, int next)
{
    // Going through idle makes the next Update see a change of state, even for a second flight the
    // same way, and so restart the trunk.
    state = IB_IDLE;
    nextState = next;
    reached = 0;
    elapsed = 0.0f;
    position = start = from;
    target = to;
    // Each flight uses the next row of the speed table; a row out of range falls back to 0, and
    // past the last row it goes on from row 10.
    const int row = speedRow >= 0 && speedRow < LB3_ICE_SPEED_ROWS ? speedRow : 0;
    speedX = ICEBALLSPEEDTABLE[row].speedX;
    speedY = ICEBALLSPEEDTABLE[row].speedY;
    flightTime = ICEBALLSPEEDTABLE[row].frames;
    speedRow = row + 1;
    if (speedRow >= LB3_ICE_SPEED_ROWS)
        speedRow = 10;
    const float t = flightTime;
    speedZ = (to.z - from.z) / t;
    // Chosen so that x and y meet the target exactly at t. With speedX 2, t 100 and 100 to cover,
    // decelX is 2 * (200 - 100) / 10000 = 0.02, and (2 - 1) * 100 gives 100. z has constant speed.
    decelX = 2.0f * (speedX * t - (to.x - from.x)) / (t * t);
    decelY = 2.0f * (speedY * t - (to.y - from.y)) / (t * t);
    rushCalled = 0;
}

void CIceBall::Move()
{
    reached = 0;
    elapsed += lb1::Scale();
    const float t = elapsed;
    // Tests the position of the previous step, so the ball breaks one Update after it got there.
    // reached then stays 1 through the break, until the next InitIceBall or Move.
    if (state == IB_TO_PLAYERS && position.z >= target.z) {
        reached = 1;
        nextState = IB_BREAK;
    }
    position.x = (speedX - decelX * 0.5f * t) * t + start.x;
    position.y = (speedY - decelY * 0.5f * t) * t + start.y;
    position.z = t * speedZ + start.z;
    // Spin follows the launch speeds, not the braked ones: a speed of 2 adds 1092 units, about 6
    // degrees, per call.
    rotation[0] += int32_t(speedX * kSpinPerSpeed);
    rotation[1] += int32_t(speedY * kSpinPerSpeed);
    rotation[2] += int32_t(speedZ * kSpinPerSpeed);
}

void CIceBall::Update()
{
    if (nextState != state) {
        if ((nextState == IB_TO_PLAYERS || nextState == IB_TO_BOSS) && flightTrunk != nullptr)
            flightTrunk->Restart();
        else if (nextState == IB_BREAK && breakTrunk != nullptr)
            breakTrunk->Restart();
        state = nextState;
    }
    if (state == IB_TO_PLAYERS || state == IB_TO_BOSS) {
        Move();
        if (flightTrunk != nullptr) {
            KfMatrixNNGL m = lb3::Translation(position);
            KfRotateMatrixXYZ(&m, &m, rotation[0], rotation[1], rotation[2]);
            lb1::TrunkFollow(flightTrunk, m);
        }
        // Comes after Move, so leaving the view wins over a break requested there.
        if (!lb3::InView(position, kViewRadius))
            nextState = IB_IDLE;
    } else if (state == IB_BREAK) {
        if (breakTrunk != nullptr)
            lb1::TrunkFollow(breakTrunk, lb3::Translation(position));
        // The break ends when the effect player with effectId is gone; the trunk's own end is not
        // asked.
        if (!lb3::Alive(effectId))
            nextState = IB_IDLE;
    }
}
