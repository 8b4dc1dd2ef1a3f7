/*
 * Runs the boss as a state machine driven by motion frames. Code requests a change through
 * nextState; the next Update switches the motion, sets the state up in InitializeNextState, and
 * _work then moves the body and picks what follows. _nodes stores node positions that aiming, hit
 * tests and later states build on. Draw advances motionFrame, so each frame needs one Update and
 * one Draw. Attacks alternate through NextAttack until gaugeReached starts the final loop, and hp
 * at zero leads to BS_DOWN and BS_RETREAT. The ball list, the ice ball and cameraPos are expected
 * from the owner.
 */
#include "game/minigame/lastboss/lb3_boss.h"

#include <algorithm>
#include <cmath>

#include "game/minigame/lastboss/lb1_common.h"
#include "game/minigame/lastboss/lb3_balls.h"
#include "game/minigame/lastboss/lb3_common.h"
#include "game/minigame/lastboss/lb3_tables.h"
#include "game/render/avp_vizovezo.h"
#include "game/stage/trunk.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"
#include "spangle/cellsprite/cs_data.h"
#include "utility/vuzurara/ack_trunk.h"

float g_fR = 0.0f;
float g_fYpos = 0.0f;
int32_t g_kickTime = 0;

namespace {

// Motion data item of each state, indexed by the state number, so the order must match the states.
// Several states share an item, such as 52.
constexpr int32_t kMotionItems[BS_STATE_NUM] = {52, 51, 48, 49, 50, 52, 52, 56, 52, 57,
                                                58, 52, 61, 61, 59, 59, 60, 54, 54, 53};
constexpr float kRiseSpeed = 4.0f;
constexpr float kRiseEnd = 150.0f;
constexpr float kFinalRiseEnd = 186.0f;
constexpr float kCircleY = 150.0f;
constexpr float kCircleRadiusMax = 60.0f;
constexpr float kAdvanceLimitZ = -1780.0f;
constexpr float kAdvanceSpeed = 2.4148607f;
constexpr float kChargeClimb = 1.5f;
constexpr float kChargeNodeZ = -137.0f;
constexpr float kRetreatFloorZ = -3450.0f;
constexpr float kViewRadius = 500.0f;
constexpr float kDegreeUnits = 182.04445f;
constexpr float kIceThrowFrame = 126.0f;
// Even on purpose of parity: the count 65529 picks BS_KICK_B and the following 0 picks BS_KICK_R,
// so the kicks keep alternating across the wrap.
constexpr int32_t kKickWrap = 65530;
constexpr int kWeakPointNode = 107;
constexpr int kTailNode = 23;

const KfVectorNNGL kZero = KfVectorPoint(0.0f, 0.0f, 0.0f);

void se(int id) { lb1::Se(-1, id); }

// A crossing of frame n in this frame's step.
bool passes(float frame, float dt, float n) { return frame <= n && frame + dt >= n; }

}  // namespace

CBOSS03::CBOSS03()
    : motion(nullptr),
      stateMotion{},
      state(BS_NONE),
      nextState(BS_NONE),
      motionFrame(0.0f),
      motionEnded(0),
      stateTime(0.0f),
      fireBalls(nullptr),
      iceBall(nullptr),
      alive(1),
      iceThrown(0),
      moveTime(0.0f),
      kicked(0.0f),
      subModel(nullptr),
      subMotion(nullptr),
      firePackage(nullptr),
      fireTrunks{},
      markCrops(nullptr),
      markScene(nullptr),
      hpCrops(nullptr),
      hpScene(nullptr),
      hp(100.0f),
      attackCount(0),
      attackHit(0),
      eventFlag(0),
      hitRadius(40.0f),
      gaugeReached(0),
      breakCount(0),
      rushPending(0),
      lastFinalState(BS_NONE),
      cancel{0, 0, 0, 0},
      markHidden(0),
      regenTime(0),
      tailPackage(nullptr),
      tailTrunk(nullptr),
      icePackage(nullptr),
      iceTrunk(nullptr),
      ballPackageA(nullptr),
      ballPackageB(nullptr),
      kickPackage(nullptr),
      kickTrunk(nullptr),
      kickOn(0),
      risePackage(nullptr),
      riseTrunk(nullptr),
      riseOn(0),
      hitPackage(nullptr),
      hitTrunk(nullptr),
      hitOn(0),
      volleyDone{},
      attackDone(0)
{
    position.Set(0.0f, 200.0f, -587.34f);
    node4Pos = node6Pos = weakPointPos = cameraPos = moveVel = moveTarget = kZero;
    markScreenPos = kickPos = hitPos = kZero;
}

CBOSS03::~CBOSS03() { Clear(); }

void CBOSS03::Clear()
{
    // Trunks go before the packages they run on. Fire balls in the list borrow ballPackageA and
    // ballPackageB and are not deleted here, so they must not outlive this call or a new Init.
    for (AckTrunk*& t : fireTrunks)
        lb1::TrunkDelete(&t);
    lb3::PackageDelete(&firePackage);
    lb1::TrunkDelete(&tailTrunk);
    lb3::PackageDelete(&tailPackage);
    lb1::TrunkDelete(&iceTrunk);
    lb3::PackageDelete(&icePackage);
    lb3::PackageDelete(&ballPackageA);
    lb3::PackageDelete(&ballPackageB);
    lb1::TrunkDelete(&kickTrunk);
    lb3::PackageDelete(&kickPackage);
    lb1::TrunkDelete(&riseTrunk);
    lb3::PackageDelete(&risePackage);
    lb1::TrunkDelete(&hitTrunk);
    lb3::PackageDelete(&hitPackage);
    delete markCrops;
    markCrops = nullptr;
    delete markScene;
    markScene = nullptr;
    delete hpCrops;
    hpCrops = nullptr;
    delete hpScene;
    hpScene = nullptr;
}

float CBOSS03::_start() const { return lb1::StartFrame(motion); }
float CBOSS03::_last() const { return lb1::EndFrame(motion); }

void CBOSS03::Init()
{
    SetObject(lb3::BANK, 0);
    subModel = lb3::Model(1);
    subMotion = lb3::Motion(55);
    if (subModel != nullptr && subMotion != nullptr) {
        subModel->SetMotion(subMotion);
        // The sub model is held at the end of its motion; _throwIce takes the ice ball's start
        // from its node 0.
        subModel->SetFrameMotion(lb1::EndFrame(subMotion) - 1.0f);
    }
    position.Set(0.0f, -200.0f, -587.34f);
    rotation.Set(0, 0, 0);
    scale.Set(1.0f, 1.0f, 1.0f);
    state = BS_NONE;
    markHidden = 0;
    regenTime = 0;
    motionEnded = 0;
    alive = 1;
    motionFrame = 0.0f;
    attackCount = 0;
    attackHit = gaugeReached = rushPending = iceThrown = 0;
    breakCount = 0;
    // Needs the counters and flags above cleared first, since gaugeReached and attackCount decide
    // the choice. It sets only a request: state is BS_NONE, so the first Update enters the chosen
    // state.
    NextAttack();

    delete markCrops;
    delete markScene;
    delete hpCrops;
    delete hpScene;
    markCrops = CsNewCrops(lb3::SPRITE_BANK, 21, 26);
    markScene = CsNewScene(lb3::SPRITE_BANK, 13);
    CsSetup(&mark, markCrops, markScene, 0, 0);
    hpCrops = CsNewCrops(lb3::SPRITE_BANK, 21, 26);
    hpScene = CsNewScene(lb3::SPRITE_BANK, 2);
    CsSetup(&hpGauge, hpCrops, hpScene, 0, 0);

    for (int s = 0; s < BS_STATE_NUM; s++)
        stateMotion[s] = lb3::Motion(kMotionItems[s]);
    // Only the request is known at this point, so the first motion comes from nextState; an index
    // outside the table gives no motion.
    motion = nextState >= 0 && nextState < BS_STATE_NUM ? stateMotion[nextState] : nullptr;
    if (model != nullptr) {
        model->SetMotion(motion);
        model->SetFrameMotion(motionFrame);
    }

    for (AckTrunk*& t : fireTrunks)
        lb1::TrunkDelete(&t);
    lb3::PackageDelete(&firePackage);
    firePackage = lb3::Package(1, 21);
    if (firePackage != nullptr && firePackage->IsLoaded()) {
        for (int i = 0; i < LB3_FIRE_NODE_NUM; i++) {
            CTrunk* t = new CTrunk(1.0f);
            if (t == nullptr)
                continue;
            // Trunk i of the package belongs to FIRE_NODE[i], where Update places it. Entries left
            // null by a failed load are skipped there.
            t->Start(firePackage->GetDataInst(), unsigned(i), nullptr, firePackage->GetMomServer(),
                     firePackage->GetLightServer());
            fireTrunks[i] = t;
        }
    }
    lb1::TrunkDelete(&tailTrunk);
    lb3::PackageDelete(&tailPackage);
    tailPackage = lb3::Package(4, 24);
    lb1::TrunkRestart(&tailTrunk, tailPackage);
    lb1::TrunkDelete(&iceTrunk);
    lb3::PackageDelete(&icePackage);
    icePackage = lb3::Package(0, 20);
    lb1::TrunkRestart(&iceTrunk, icePackage);
    lb3::PackageDelete(&ballPackageA);
    lb3::PackageDelete(&ballPackageB);
    ballPackageA = lb3::Package(2, 22);
    ballPackageB = lb3::Package(3, 23);
    lb1::TrunkDelete(&kickTrunk);
    lb3::PackageDelete(&kickPackage);
    kickPackage = lb3::Package(9, 29);
    lb1::TrunkRestart(&kickTrunk, kickPackage);
    kickOn = 0;
    kickPos = kZero;
    lb1::TrunkDelete(&riseTrunk);
    lb3::PackageDelete(&risePackage);
    risePackage = lb3::Package(5, 25);
    lb1::TrunkRestart(&riseTrunk, risePackage);
    riseOn = 0;
    lb1::TrunkDelete(&hitTrunk);
    lb3::PackageDelete(&hitPackage);
    hitPackage = lb3::Package(6, 26);
    lb1::TrunkRestart(&hitTrunk, hitPackage);
    hitOn = 0;
    hitPos = kZero;
}

void CBOSS03::NextAttack()
{
    // Every new attack starts with full hp, including the one after a retreat.
    hp = 100.0f;
    if (gaugeReached) {
        // Also set when the second table entry is picked below. Update clears it before _work, so
        // a value set during _work lasts until the next Update.
        eventFlag = 1;
        nextState = BS_FINAL_RISE;
        breakCount += 1;
        return;
    }
    // The count runs 0, 1, 2 and starts over, so State_Table[0] and State_Table[1] take turns.
    int n = attackCount;
    if (n >= 2)
        n = 0;
    nextState = State_Table[n];
    attackCount = n + 1;
    if (attackCount % 2 == 0)
        eventFlag = 1;
}

void CBOSS03::ChangeMotion(int s)
{
    if (s < 0 || s >= BS_STATE_NUM)
        return;
    motion = stateMotion[s];
    motionFrame = _start();
    if (model != nullptr) {
        model->SetMotion(motion);
        model->SetFrameMotion(motionFrame);
    }
}

// The order matters. A requested change is applied first, so _work sees the new motion and start
// position; _nodes follows _work so the stored nodes match the moved body; the trunks, the weak
// point's screen position and the hit radius then use those nodes. A nextState set by _work takes
// effect in the next Update.
void CBOSS03::Update()
{
    const float dt = lb1::Scale();
    if (nextState != state) {
        attackDone = 0;
        ChangeMotion(nextState);
        state = nextState;
        stateTime = 0.0f;
        InitializeNextState();
    }
    eventFlag = 0;
    stateTime += dt;
    motionEnded = 0;
    // motionEnded is set anew each Update. The frame is held one short of the end, so a state that
    // neither loops nor leaves keeps reporting the end and its last pose.
    if (motion != nullptr && motionFrame >= _last() - 1.0f) {
        motionEnded = 1;
        motionFrame = _last() - 1.0f;
    }
    _work(dt);
    _nodes();
    // Outside the final states the radius grows with depth, at 1/26.2 of the distance: z = -1048
    // gives 40.
    hitRadius = state >= BS_FINAL_RISE && state <= BS_FINAL_SWING ? 9.0f : std::fabs(weakPointPos.z) * 0.038167938f;
    for (int i = 0; i < LB3_FIRE_NODE_NUM; i++)
        if (fireTrunks[i] != nullptr)
            lb1::TrunkFollow(fireTrunks[i], lb1::NodeMatrix(model, FIRE_NODE[i], position, rotation, scale));
    UpdateTarget();
    // CancleBlood may push hp below zero; it is clamped here. _work has already run, so the _down
    // helpers react to alive in the next Update.
    if (hp <= 0.0f) {
        hp = 0.0f;
        alive = 0;
    } else {
        alive = 1;
    }
    IsAttackAction();
    UpdateTrunk();
}

void CBOSS03::_nodes()
{
    if (model == nullptr)
        return;
    // The pose is set before the nodes are read, because Draw has advanced motionFrame since the
    // last time.
    model->SetFrameMotion(motionFrame);
    node4Pos = lb1::NodePos(model, 4, position, rotation, scale);
    node6Pos = lb1::NodePos(model, 6, position, rotation, scale);
    weakPointPos = lb1::NodePos(model, kWeakPointNode, position, rotation, scale);
}

void CBOSS03::_down()
{
    // Called after a state's own transitions, so going down overrides whatever they requested.
    if (!alive)
        nextState = BS_DOWN;
}

void CBOSS03::_downWithBalls()
{
    if (alive)
        return;
    if (fireBalls != nullptr) {
        for (CObjectBoss3* o : *fireBalls) {
            // The cast is unchecked, so the list may hold nothing but fire balls. Those still
            // flying break; arrived or finished ones are left as they are.
            CFireBall* b = static_cast<CFireBall*>(o);
            if (b->state == FB_FLY) {
                b->state = FB_BROKEN;
                b->MakeBallBreak();
            }
        }
    }
    nextState = BS_DOWN;
}

void CBOSS03::_downWithIce()
{
    if (alive)
        return;
    nextState = BS_DOWN;
    // A ball already flying back at the boss is not broken.
    if (iceBall != nullptr && iceBall->state == IB_TO_PLAYERS)
        iceBall->nextState = IB_BREAK;
}

void CBOSS03::_refill(float dt)
{
    // regenTime counts down whole frames. At dt 1 an hp of 40 gives 60 frames and refills to 100;
    // damage taken meanwhile is not made up, as the count is fixed on entry.
    if (regenTime > 0) {
        regenTime = int32_t(float(regenTime) - dt);
        hp = std::min(100.0f, hp + dt);
    }
}

void CBOSS03::_work(float dt)
{
    switch (state) {
    case BS_RISE:
        // From -200 to 150 at 4 per frame takes 88 steps at dt 1.
        if (position.y < kRiseEnd) {
            position.y += kRiseSpeed * dt;
        } else {
            position.y = kRiseEnd;
            nextState = BS_CIRCLE;
        }
        if (motionEnded)
            motionFrame = 0.0f;
        break;
    case BS_CIRCLE: _circle(dt); break;
    case BS_CHARGE_A:
    case BS_CHARGE_C: _charge(dt, 1.0f); break;
    case BS_CHARGE_B: _charge(dt, 0.6f); break;
    case BS_ICE_THROW:
        PlayIceEF();
        // iceThrown keeps this to one throw, since the frame stays past 126 for the rest of the
        // motion.
        if (motionFrame >= kIceThrowFrame && !iceThrown) {
            _throwIce();
            iceThrown = 1;
        }
        if (motionEnded)
            nextState = BS_HOVER;
        break;
    case BS_HOVER:
        // Five degrees per motion frame, so one bob of 60 up and down takes 72 frames around the
        // height stored on entry.
        position.y = KfSin(int(motionFrame * kDegreeUnits) * 5) * 60.0f + g_fYpos;
        if (motionEnded) {
            motionFrame = _start();
            g_fR = 0.0f;
            // The boss stays hovering, loop after loop, until the ice ball's flight or break is
            // over.
            if (iceBall != nullptr && iceBall->state == IB_IDLE)
                nextState = BS_FALL;
        }
        _downWithIce();
        break;
    case BS_KICK_R:
    case BS_KICK_B:
        _kickRun(dt);
        // A rush called during a kick has already requested the next kick; rushPending keeps the
        // end of this motion from replacing it with BS_HOVER.
        if (motionEnded && !rushPending)
            nextState = BS_HOVER;
        _downWithIce();
        break;
    case BS_FALL:
        if (motionEnded)
            motionFrame = _start();
        // stateTime grows each frame, so the fall speeds up: 1.5, 3.0, 4.5 at dt 1.
        position.y -= 1.5f * stateTime;
        if (!lb3::InView(position, kViewRadius))
            NextAttack();
        _down();
        break;
    case BS_FINAL_RISE:
        if (position.y < kFinalRiseEnd) {
            position.y += kRiseSpeed * dt;
        } else {
            position.y = kFinalRiseEnd;
            // Resumes the final loop after a knockdown. The loop is regen, attack A, swing, attack
            // B, regen; a boss downed in regen or attack A comes back at the swing, otherwise at
            // regen.
            nextState = lastFinalState == BS_FINAL_REGEN || lastFinalState == BS_FINAL_ATK_A ? BS_FINAL_SWING
                                                                                               : BS_FINAL_REGEN;
        }
        if (motionEnded)
            motionFrame = _start();
        _down();
        break;
    case BS_FINAL_REGEN:
        lastFinalState = BS_FINAL_REGEN;
        _refill(dt);
        if (motionEnded)
            nextState = BS_FINAL_ATK_A;
        _down();
        break;
    case BS_FINAL_ATK_A:
    case BS_FINAL_ATK_B:
        lastFinalState = state;
        if (passes(motionFrame, dt, 260.0f))
            se(1870082);
        if (motionEnded)
            nextState = state == BS_FINAL_ATK_A ? BS_FINAL_SWING : BS_FINAL_REGEN;
        _down();
        break;
    case BS_FINAL_SWING:
        motionFrame = std::max(1.0f, motionFrame);
        lastFinalState = BS_FINAL_SWING;
        _refill(dt);
        if (motionEnded)
            nextState = BS_FINAL_ATK_B;
        _down();
        if (passes(motionFrame, dt, 64.0f) || passes(motionFrame, dt, 105.0f))
            se(1870083);
        break;
    case BS_DOWN:
        if (motionEnded)
            nextState = BS_RETREAT;
        break;
    case BS_RETREAT:
        // Plays into the motion up to frame 15, then is moved to 16 and loops between 16 and 50
        // for as long as the retreat lasts.
        if (motionFrame < 15.0f || motionFrame >= 50.0f || motionEnded)
            motionFrame = 16.0f;
        position.z = std::max(kRetreatFloorZ, position.z - 1.8f * stateTime * 0.4f);
        position.y -= 0.6f * stateTime;
        if (!lb3::InView(position, kViewRadius))
            NextAttack();
        break;
    default: break;
    }
}

void CBOSS03::_circle(float dt)
{
    if (motionFrame < 10.0f)
        g_fR = 0.0f;
    // From z = -1000 this reaches the limit of -1780 after 323 frames, at about frame 400.
    if (motionFrame >= 77.0f)
        position.z = std::max(kAdvanceLimitZ, position.z - kAdvanceSpeed * dt);
    if (motionFrame > 190.0f) {
        // Four degrees per motion frame, a full circle every 90 frames.
        const int a = int((motionFrame - 584.0f) * kDegreeUnits) * 4;
        float r = g_fR;
        // Covers a third of the remaining gap per call, so the body slides onto the circle instead
        // of jumping.
        position.x += (KfCos(a) * r - position.x) / 3.0f;
        position.y += (KfSin(a) * r + kCircleY - position.y) / 3.0f;
        // The radius grows by 2 per call to at most 60, holds between frames 300 and 390, then
        // shrinks by 3 per call to 0, which brings the boss back to the middle.
        if (motionFrame <= 300.0f)
            r += 2.0f;
        if (motionFrame > 390.0f)
            r -= 3.0f;
        g_fR = std::min(kCircleRadiusMax, std::max(0.0f, r));
    }
    for (int i = 0; i < LB3_VOLLEY_NUM; i++) {
        const int32_t at = CREATE_FIRE_BALL_TIME_TABLE[i];
        // Tests for reached rather than equal, so a skipped frame loses no volley, and volleyDone
        // fires each once per circle. A negative table time switches a volley off.
        if (motionFrame >= float(at) && at >= 0 && !volleyDone[i]) {
            CraeteFireBall(i);
            volleyDone[i] = 1;
        }
    }
    if (motionEnded) {
        position.x = 0.0f;
        const int r = lb3::Random(100) + 1;
        nextState = r % 3 == 0 ? BS_CHARGE_A : r % 3 == 1 ? BS_CHARGE_B : BS_CHARGE_C;
    }
    // While the mark is hidden CancleBlood refuses hits in this state, so the boss takes no damage
    // before frame 180.
    markHidden = motionFrame < 180.0f ? 1 : 0;
    _downWithBalls();
}

void CBOSS03::_charge(float dt, float factor)
{
    position.z += moveVel.z * dt * factor;
    // Node 6 decides the climb: short of z = -137 the boss heads for its planned height, beyond it
    // climbs at a fixed rate. factor must match the motion rate used in Draw, or body and motion
    // drift apart.
    position.y += (node6Pos.z < kChargeNodeZ ? moveVel.y : kChargeClimb) * dt * factor;
    if (motionEnded)
        NextAttack();
    PlayFireTail();
    _downWithBalls();
}

void CBOSS03::InitializeNextState()
{
    rotation.Set(0, 0, 0);
    switch (state) {
    case BS_RISE: position.Set(0.0f, -200.0f, -587.34f); break;
    case BS_CIRCLE:
        g_fR = 0.0f;
        // Without this reset a second circle would fire no balls.
        std::fill(std::begin(volleyDone), std::end(volleyDone), 0);
        position.Set(0.0f, 150.0f, -1000.0f);
        lb1::TrunkRestart(&riseTrunk, risePackage);
        riseOn = 1;
        se(1870017);
        break;
    case BS_CHARGE_A:
    case BS_CHARGE_B:
    case BS_CHARGE_C: {
        // Per charge: frames for the z distance, goal height, frames for the height. In
        // BS_CHARGE_A from a height of 150, moveVel.y is (440 - 150) / 645 = 0.45. The index needs
        // the three charge states to be consecutive.
        static const float kMove[3][3] = {{700, 440, 645}, {350, 450, 395}, {700, 450, 634}};
        const float* k = kMove[state - BS_CHARGE_A];
        se(1870019);
        moveVel.z = (cameraPos.z - 1480.0f - node6Pos.z) / k[0];
        moveVel.y = (k[1] - node6Pos.y) / k[2];
        // node6Pos still comes from the last Update, in the old motion, so the new one starts
        // where that node was seen. Other states do the same with node 4.
        position = node6Pos;
        InitFireTail();
        break;
    }
    case BS_ICE_THROW:
        // The first throw of each ice attack starts at the first speed row; every InitIceBall
        // after that moves one row on.
        if (iceBall != nullptr)
            iceBall->speedRow = 0;
        iceThrown = 0;
        position.Set(0.0f, -150.0f, -1000.0f);
        InitIceEF();
        break;
    case BS_HOVER:
        position = node4Pos;
        g_fYpos = node4Pos.y;
        break;
    case BS_KICK_R:
        motionFrame = _start();
        rushPending = 0;
        break;
    case BS_KICK_B:
        // Overrides the start frame set by ChangeMotion so that frame 45 falls on the arrival at
        // the ball: with 30 frames to go the motion starts at 15. Longer rushes start at the
        // beginning.
        motionFrame = 45.0f - moveTime < 0.0f ? _start() : 45.0f - moveTime;
        rushPending = 0;
        break;
    case BS_FALL: position = node4Pos; break;
    case BS_FINAL_RISE:
        position.Set(0.0f, -200.0f, -124.0f);
        hp = 100.0f;
        break;
    // Frames needed to refill what is missing, at one hp per frame; _refill uses it up.
    case BS_FINAL_REGEN: regenTime = int32_t(100.0f - hp); break;
    case BS_FINAL_ATK_A:
    case BS_FINAL_ATK_B:
    case BS_FINAL_SWING:
        regenTime = int32_t(100.0f - hp);
        motionFrame = _start();
        position.Set(0.0f, 190.0f, -124.0f);
        se(1870024);
        break;
    case BS_DOWN:
        se(1870084);
        position = node4Pos;
        break;
    case BS_RETREAT:
        position = node4Pos;
        position.y -= 10.0f;
        break;
    default: break;
    }
}

bool CBOSS03::IsAttackAction()
{
    attackHit = 0;
    float at;
    switch (state) {
    case BS_CHARGE_A: at = 640.0f; break;
    case BS_CHARGE_B: at = 380.0f; break;
    case BS_CHARGE_C: at = 634.0f; break;
    case BS_FINAL_ATK_A:
    case BS_FINAL_ATK_B: at = 275.0f; break;
    default: return false;
    }
    // Reports one hit per state: attackDone is cleared by the state change in Update, and
    // attackHit is 1 for a single Update.
    if (!attackDone && motionFrame >= at) {
        attackDone = 1;
        attackHit = 1;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Attacks

void CBOSS03::CraeteFireBall(int volley)
{
    const KfVectorNNGL q = lb3::Add(lb3::CameraPos(), FIRE_BALL_SPEED_TARGET_CENTER);
    if (fireBalls == nullptr || volley < 0 || volley >= LB3_VOLLEY_NUM)
        return;
    for (int j = 0; j < LB3_VOLLEY_BALLS; j++) {
        const int32_t b = BALLPOS[volley][j];
        if (b == LB3_NO_BALL)
            continue;
        // The table value is a cell in a grid six wide. Cell 8 gives u = -0.1 and v = 0.3, so the
        // ball starts 60 left and 90 up of node 6.
        const float u = float(b % 6) * 0.2f - 0.5f;
        const float v = 0.5f - float(b / 6) * 0.2f;
        KfVectorNNGL from = node6Pos;
        from.x += 600.0f * u;
        from.y += 300.0f * v;
        from.z -= 100.0f;
        KfVectorNNGL to = q;
        // The goal uses the same pattern at a far smaller size, 10 by 6 against 600 by 300, so a
        // spread volley closes up on its way.
        to.x += 10.0f * u;
        to.y += 6.0f * v;
        // The list takes over the ball. It keeps pointers to both packages, so they must stay
        // loaded while it lives.
        fireBalls->push_back(new CFireBall(from, to, ballPackageA, ballPackageB));
    }
}

void CBOSS03::InitFireTail() { lb1::TrunkRestart(&tailTrunk, tailPackage); }

void CBOSS03::PlayFireTail()
{
    if (tailTrunk == nullptr)
        return;
    const KfVectorNNGL p = lb1::NodePos(model, kTailNode, position, rotation, scale);
    lb1::TrunkFollow(tailTrunk, lb3::Translation(p));
}

void CBOSS03::InitIceEF() { lb1::TrunkRestart(&iceTrunk, icePackage); }

void CBOSS03::PlayIceEF()
{
    if (iceTrunk != nullptr)
        lb1::TrunkFollow(iceTrunk, lb3::Translation(position));
}

void CBOSS03::_throwIce()
{
    const KfVectorNNGL from = lb1::NodePos(subModel, 0, position, rotation, scale);
    KfVectorNNGL to = cameraPos;
    // Aims 100 in front of the camera rather than at it; _kickRun does the same.
    to.z -= 100.0f;
    if (iceBall != nullptr)
        iceBall->InitIceBall(from, to, IB_TO_PLAYERS);
    se(1870022);
}

void CBOSS03::CallBossRushToBall(const KfVectorNNGL& ballPos, float frames)
{
    kicked = 0.0f;
    moveTime = frames;
    rushPending = 1;
    // Alternates the two kicks by the parity of the running count.
    nextState = g_kickTime % 2 != 0 ? BS_KICK_B : BS_KICK_R;
    g_kickTime += 1;
    if (g_kickTime >= kKickWrap)
        g_kickTime = 0;
    const KfVectorNNGL* foot;
    if (nextState == BS_KICK_B) {
        foot = &BACK_FOOT_OFFSET;
        motionFrame = std::max(0.0f, 45.0f - frames);
    } else {
        foot = &R_FOOT_OFFSET;
        motionFrame = 0.0f;
    }
    // The offset places the body so that its foot, not its origin, meets the ball. When down, the
    // boss goes to the ball itself and _kickRun does not kick.
    moveTarget = alive ? lb3::Add(ballPos, *foot) : ballPos;
    // A rush of zero frames gets no speed; _kickRun then jumps to the target in its first step.
    moveVel = frames != 0.0f ? lb3::Mul(lb3::Sub(moveTarget, position), 1.0f / frames) : kZero;
}

void CBOSS03::_kickRun(float dt)
{
    moveTime -= dt;
    if (moveTime > 0.0f) {
        position = lb3::Add(position, lb3::Mul(moveVel, dt));
        return;
    }
    moveTime = 0.0f;
    // Snaps to the target, which removes the error of uneven steps. From here on this runs every
    // frame of the state, so kicked limits it to one kick per rush.
    position = moveTarget;
    if (kicked != 0.0f || !alive)
        return;
    if (iceBall != nullptr) {
        const KfVectorNNGL p = iceBall->position;
        KfVectorNNGL to = cameraPos;
        to.z -= 100.0f;
        iceBall->InitIceBall(p, to, IB_TO_PLAYERS);
        lb1::TrunkRestart(&kickTrunk, kickPackage);
        kickPos = p;
        kickOn = 1;
    }
    kicked = 1.0f;
    se(1870023);
}

// ---------------------------------------------------------------------------
// Weak point

void CBOSS03::UpdateTarget()
{
    markScreenPos = lb3::Project(weakPointPos);
    lb3::SpriteLoop(&mark);
    // The gauge scene runs from full at frame 0 to empty at frame 100. hp is rounded first: 62.5
    // becomes 63 and shows frame 37.
    hpGauge.SetFrame(float(100 - int(hp + 0.5f)));
    hpGauge.CalcScene(false);
}

bool CBOSS03::CheckCollisonTarget(const IzCollisionLine& line, KfVectorNNGL& hit)
{
    // Distance from the weak point to the line; one exactly equal to hitRadius is a miss. hit is
    // written only on success.
    const float d = IzCollisionDistanceP2L(&weakPointPos, &line, nullptr);
    if (!(hitRadius > d))
        return false;
    hitOn = 1;
    // There is one hit effect, so a new hit restarts it at the new place.
    lb1::TrunkRestart(&hitTrunk, hitPackage);
    hit = weakPointPos;
    hitPos = weakPointPos;
    se(1870030);
    return true;
}

bool CBOSS03::CancleBlood()
{
    // The result says whether the hit counts; the state picks which cancel entry is taken from hp.
    // BS_FINAL_RISE accepts hits without loss, and the states in default refuse them. hp may go
    // below zero here.
    switch (state) {
    case 0:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: hp -= cancel[0]; return true;
    case BS_CIRCLE:
        if (markHidden)
            return false;
        hp -= cancel[0];
        return true;
    case 7:
    case 8:
    case 9:
    case 10:
    case 11: hp -= cancel[1]; return true;
    case BS_FINAL_RISE: return true;
    case 13:
    case 14: hp -= cancel[2]; return true;
    case 15:
    case 16: hp -= cancel[3]; return true;
    default: return false;
    }
}

void CBOSS03::UpdateTrunk()
{
    if (kickOn && kickTrunk != nullptr) {
        // A finished effect is just switched off; its trunk stays allocated until the next
        // TrunkRestart, Init or Clear.
        if (kickTrunk->IsEnd())
            kickOn = 0;
        else
            lb1::TrunkFollow(kickTrunk, lb3::Translation(kickPos));
    }
    if (riseOn && riseTrunk != nullptr) {
        if (riseTrunk->IsEnd())
            riseOn = 0;
        else
            lb1::TrunkFollow(riseTrunk, lb3::Translation(node4Pos));
    }
    if (hitOn && hitTrunk != nullptr) {
        if (hitTrunk->IsEnd())
            hitOn = 0;
        else
            lb1::TrunkFollow(hitTrunk, lb3::Translation(hitPos));
    }
}

// ---------------------------------------------------------------------------
// Drawing

void CBOSS03::Draw()
{
    // Returning here also skips the frame advance at the end, so without a model or motion the
    // state's motion clock stands still.
    if (model == nullptr || motion == nullptr)
        return;
    lb3::LightScene(2);
    model->Draw(&position, &rotation, &scale);
    lb3::LightScene(0);
    DrawTarget();
    if (state != BS_DOWN && state != BS_RETREAT) {
        for (AckTrunk* t : fireTrunks)
            lb3::TrunkDraw(t);
        if (state == BS_CHARGE_A || state == BS_CHARGE_B || state == BS_CHARGE_C)
            lb3::TrunkDraw(tailTrunk);
        else if (state == BS_ICE_THROW)
            lb3::TrunkDraw(iceTrunk);
    }
    DrawTrunk();
    // The motion clock for all of Update. BS_CHARGE_B plays at 0.6, the same factor _charge moves
    // the body by.
    motionFrame += lb1::Scale() * (state == BS_CHARGE_B ? 0.6f : 1.0f);
}

void CBOSS03::DrawTarget()
{
    lb3::Layer(16);
    if (!markHidden)
        lb3::SpriteAt(&mark, markScreenPos.x, markScreenPos.y);
    // Drawn in every state except during the part of the circle where the mark is hidden.
    if (!(markHidden && state == BS_CIRCLE))
        lb3::SpriteAt(&hpGauge, markScreenPos.x, markScreenPos.y - 100.0f);
    lb3::Layer(5);
}

void CBOSS03::DrawTrunk()
{
    if (kickOn)
        lb3::TrunkDraw(kickTrunk);
    if (riseOn)
        lb3::TrunkDraw(riseTrunk);
    if (hitOn)
        lb3::TrunkDraw(hitTrunk);
}
