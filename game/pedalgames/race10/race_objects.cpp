/*
 * Moves, animates and draws the objects of the crossing: hearts, swimming frogs, cans, boxes,
 * scenery and the two heroes. The shared base keeps the position, model, motion frame and contact
 * records, and a status that changes in two steps: code writes a request, and the next StatusStep
 * makes it current. The heroes add a second pair of this kind for their action, so that the status
 * says where a hero is and the action says what it plays. A hero and the object it rides are
 * linked through contact records, and the hero's step copies the ridden object's position, so
 * objects have to move before heroes. The hero's jump, rebirth and collision resets must clear
 * both sides of that link.
 */
#include "game/pedalgames/race10/race_objects.h"

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/pedalgames/pedal_frame.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"
#include "model/Math/Math/nnmath.h"

#include <cmath>

namespace {

void setVec(KfVectorNNGL& v, float x, float y, float z)
{
    v.Set(x, y, z);
    v.w = 1.0f;
}

// Forgets the partner without touching the partner's own record, which suits a new object; a live
// link is broken with ResetCollisionInfo.
void clearContact(P10_CONTACT& c)
{
    setVec(c.position, 0.0f, 0.0f, 0.0f);
    c.kind = 0;
    c.standing = 0;
    c.contact = 0;
    c.partner = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// P10_Object

P10_Object::P10_Object()
    : model(nullptr), motion(nullptr), motionFrame(0.0f), ended(1), statusRequest(0), status(0), prevStatus(0),
      lastOtherStatus(0), kind(P10_KIND_NONE)
{
    setVec(position, 0.0f, 0.0f, 0.0f);
    prevPosition = position;
    rotation.Set(0, 0, 0);
    rotation.reserved = 0;
    setVec(scale, 1.0f, 1.0f, 1.0f);
    for (P10_CONTACT& c : contact)
        clearContact(c);
}

// The default constructor runs first, so the contact records and status fields are already set.
// The model is a duplicate owned by this object.
P10_Object::P10_Object(int modelIndex, const KfVectorNNGL& p, const KfRotationNNGL& r, const KfVectorNNGL& s)
    : P10_Object()
{
    position = p;
    prevPosition = p;
    rotation = r;
    scale = s;
    model = PedalDuplicateObject3D(RACE10_BANK, modelIndex);
}

// Only the model is released. The motion was looked up in the data bank and is not owned.
P10_Object::~P10_Object()
{
    PedalDestroyObject(model);
}

void P10_Object::ObjectDraw()
{
    if (model)
        model->Draw(&position, &rotation, &scale);
}

// Advances the motion and stops 3 frames before its end. With start 0, end 40 and frame 36.5, a
// step of 1 gives 37.5, which is past 37, so the frame becomes 37 and ended is set. Landing on
// exactly 37 does not end it until the next call. Without a motion the range is empty and it ends
// at once.
void P10_Object::ExecMotion(float speed)
{
    ended = 0;
    const float start = motion ? motion->GetStartMotionFrame() : 0.0f;
    const float end = motion ? motion->GetMaxMotionFrame() : 0.0f;
    const float f = motionFrame + speed * FrameRateMgr_GetScale();
    if (start <= f && f <= end - 3.0f) {
        motionFrame = f;
    } else {
        motionFrame = end - 3.0f;
        ended = 1;
    }
    if (model)
        model->SetFrameMotion(motionFrame);
}

// The rewind happens in the call after the one that ended, so the last frame is held until then.
// With loop false nothing advances and ended keeps its value.
void P10_Object::ExecLoopMotion(bool loop, float speed)
{
    if (!loop)
        return;
    if (ended)
        ResetMotionFrame();
    ExecMotion(speed);
}

void P10_Object::ResetMotionFrame()
{
    motionFrame = (motion ? motion->GetStartMotionFrame() : 0.0f) + 1.0f;
    if (model)
        model->SetFrameMotion(motionFrame);
}

// Breaks the link from both ends, clearing slot 0 of the partner. The heroes have their own
// version because a ridden object keeps one slot per player.
void P10_Object::ResetCollisionInfo()
{
    contact[0].standing = 0;
    contact[0].contact = 0;
    if (P10_Object* partner = contact[0].partner) {
        partner->contact[0].contact = 0;
        contact[0].partner = nullptr;
    }
}

// Because prevStatus is taken first, status differs from prevStatus for exactly one step after a
// change, which is how entry actions are triggered. Going from 1 to 2 gives prevStatus 1; one step
// later both are 2, while lastOtherStatus stays 1.
void P10_Object::StatusStep()
{
    prevStatus = status;
    if (statusRequest != status)
        lastOtherStatus = status;
    status = statusRequest;
}

// The bank argument is ignored and RACE10_BANK is used. Rewinding is needed because motionFrame
// still belongs to the motion before.
void P10_Object::ResetMotion(int, int index)
{
    motion = DataMgr_GetMotion(RACE10_BANK, index);
    if (model)
        model->SetMotion(motion);
    ResetMotionFrame();
}

// Leaves prevPosition alone, so the caller can still measure the move of the frame.
void P10_Object::SetPosition(const KfVectorNNGL& p)
{
    position = p;
}
void P10_Object::GetPosition(KfVectorNNGL& p) const
{
    p = position;
}
void P10_Object::SetRotation(const KfRotationNNGL& r)
{
    rotation = r;
}
void P10_Object::GetRotation(KfRotationNNGL& r) const
{
    r = rotation;
}
void P10_Object::SetScale(const KfVectorNNGL& s)
{
    scale = s;
}
void P10_Object::GetScale(KfVectorNNGL& s) const
{
    s = scale;
}

// ---------------------------------------------------------------------------
// The kinds

P10Heart::P10Heart() : shadow(nullptr), hoverHeight(20.0f)
{
    kind = P10_KIND_HEART;
    // A full turn is 65536 units, so -8192 tilts the heart by -45 degrees.
    rotation.Set(-8192, 0, 0);
    setVec(scale, 4.0f, 4.0f, 4.0f);
    // Builds the world matrix, so it has to come after the rotation and scale are set.
    SetPosition(position);
}

P10Heart::P10Heart(int modelIndex, const KfVectorNNGL& p, float hover)
    : P10_Object(modelIndex, p, KfRotationNNGL{-8192, 0, 0, 0}, KfVectorPoint(4.0f, 4.0f, 4.0f)),
      shadow(PedalDuplicateObject3D(RACE10_BANK, RACE10_SHADOW_MODEL)), hoverHeight(hover)
{
    kind = P10_KIND_HEART;
    SetPosition(position);
}

// The base destructor releases the model; the shadow is a second duplicate owned here.
P10Heart::~P10Heart()
{
    PedalDestroyObject(shadow);
}

// Status 0 falls by 5 per frame to the hover height, and status 1 spins and pulses there. From y
// 22 with a hover height of 20 the step gives 17, which is set back to 20, and the change to
// status 1 takes effect in the next call.
void P10Heart::ExecAllMotion(float clock)
{
    const float s = FrameRateMgr_GetScale();
    StatusStep();
    if (status == 0) {
        position.y -= 5.0f * s;
        if (position.y < hoverHeight) {
            position.y = hoverHeight;
            statusRequest = 1;
        }
        SetPosition(position);
    } else if (status == 1) {
        // 768 units are about 4.2 degrees, so a turn takes roughly 85 frames at scale 1.
        rotation.y = static_cast<int32_t>(static_cast<float>(rotation.y) + 768.0f * s);
        // The matrix takes the scale of the frame before.
        KfUnitMatrix(&world);
        KfTranslateMatrix(&world, &world, &position);
        nnScaleMatrix(&world, &world, scale.x, scale.y, scale.z);
        KfRotateMatrixX(&world, &world, rotation.x);
        KfRotateMatrixY(&world, &world, rotation.y);
        // The sine keeps the scale between 4 and 6.
        const float k = std::sin(0.25f * clock) + 5.0f;
        scale.x = scale.y = scale.z = k;
    }
}

// Drawn from the matrix and not from position, so a change to position, rotation or scale shows
// only after SetPosition or the spinning step has rebuilt it.
void P10Heart::ObjectDraw()
{
    if (model)
        model->Draw(&world);
}

void P10Heart::SetPosition(const KfVectorNNGL& p)
{
    position = p;
    KfUnitMatrix(&world);
    KfTranslateMatrix(&world, &world, &position);
    nnScaleMatrix(&world, &world, scale.x, scale.y, scale.z);
    KfRotateMatrixXYZ(&world, &world, rotation.x, rotation.y, rotation.z);
}

CCorpseFrog::CCorpseFrog() : swimDirection(3), motionSpeed(0.0f), swimSpeed(0.0f), fieldWidth(250.0f)
{
    kind = P10_KIND_FROG;
}

CCorpseFrog::CCorpseFrog(int, int modelIndex, int motionIndex, const KfVectorNNGL& p, const KfRotationNNGL& r,
                         const KfVectorNNGL& s, signed char direction, float motionSpeed_, float swimSpeed_, bool, int)
    : P10_Object(modelIndex, p, r, s), swimDirection(direction), motionSpeed(motionSpeed_), swimSpeed(swimSpeed_),
      fieldWidth(250.0f)
{
    kind = P10_KIND_FROG;
    motion = DataMgr_GetMotion(RACE10_BANK, motionIndex);
    if (model)
        model->SetMotion(motion);
    motionFrame = motion ? motion->GetStartMotionFrame() : 0.0f;
    if (model)
        model->SetFrameMotion(motionFrame);
    // Facing the way it swims.
    if (direction == 2)
        rotation.y = 0x8000;
    else if (direction == 3)
        rotation.y = 0;
}

// Shifts a copy by 3 units against the swimming direction; the position that riders use is
// unchanged.
void CCorpseFrog::ObjectDraw()
{
    if (!model)
        return;
    KfVectorNNGL p = position;
    if (swimDirection == 2)
        p.z += 3.0f;
    else if (swimDirection == 3)
        p.z -= 3.0f;
    model->Draw(&p, &rotation, &scale);
}

// extra is a drift towards +z for both directions. With speed 0.5 and extra 0.2 a frog of
// direction 2 moves by -0.3 and one of direction 3 by +0.7.
void CCorpseFrog::SwimMove(float speed, float extra)
{
    const float s = FrameRateMgr_GetScale();
    if (swimDirection == 2)
        position.z -= (speed - extra) * s;
    else if (swimDirection == 3)
        position.z += (speed + extra) * s;
    SetPosition(position);
}

void CCorpseFrog::SwimFieldCheck(float width)
{
    // The field is not centred on the river: it reaches further towards -z.
    const float upper = width / 2.2f;
    // For a width of 250 the field runs from about -166.7 to 113.6, a span of 280.3. A frog at 114
    // comes back at about -166.3, so its overshoot is kept and the spacing between frogs does not
    // change.
    const float lower = -width / 1.5f;
    if (position.z > upper)
        position.z = position.z - width / 1.5f - width / 2.2f;
    else if (position.z < lower)
        position.z = position.z + width / 2.2f + width / 1.5f;
    SetPosition(position);
}

void CCorpseFrog::ExecAllMotion(float extra)
{
    // Taken before any movement, because a hero on the frog adds the difference between position
    // and prevPosition to its own z.
    prevPosition = position;
    // A frog placed below the surface rises to it and stays there.
    position.y += 0.3f * FrameRateMgr_GetScale();
    if (position.y > 0.0f)
        position.y = 0.0f;
    SetPosition(position);
    ExecLoopMotion(true, motionSpeed);
    SwimMove(swimSpeed, extra);
    SwimFieldCheck(fieldWidth);
}

COilcan::COilcan() : restHeight(-4.0f), wobblePhase(0.0f), wobbleClock(0.0f), diveTimer(0)
{
    kind = P10_KIND_CAN;
}

// A random start of the clock keeps the cans from bobbing in step.
COilcan::COilcan(int, int modelIndex, const KfVectorNNGL& p, const KfRotationNNGL& r, const KfVectorNNGL& s, int)
    : P10_Object(modelIndex, p, r, s), restHeight(-4.0f), wobblePhase(0.0f), wobbleClock(KfRandom(600.0f)),
      diveTimer(static_cast<int32_t>(KfRandomI(121)) - 30)
{
    kind = P10_KIND_CAN;
}

// The height swings around restHeight by the amplitude. The clock gains 4 per frame, so a period
// of 60 gives a full swing in about 94 frames at scale 1. The first argument is not used.
void COilcan::Vibrate_Motion(float, float amplitude, float period)
{
    position.y = restHeight + amplitude * std::sin(wobbleClock / period + wobblePhase);
    wobbleClock += 4.0f * FrameRateMgr_GetScale();
    SetPosition(position);
}

CWoodbox::CWoodbox() : bobPhase(0.0f), load{0.0f, 0.0f}, lastLoad(0.0f), bobClock(0.0f)
{
    kind = P10_KIND_BOX;
}

CWoodbox::CWoodbox(const KfVectorNNGL& p, const KfRotationNNGL& r, const KfVectorNNGL& s)
    : P10_Object(P10_MODEL_BOX, p, r, s), bobPhase(0.0f), load{0.0f, 0.0f}, lastLoad(0.0f),
      bobClock(static_cast<float>(KfRandomI(600)))
{
    kind = P10_KIND_BOX;
}

// Lets the box float up, bob, sink under load and rise when relieved. The total load is zero or
// negative and is added to the resting height, so a lower total means a heavier box.
void CWoodbox::ExecMotion()
{
    const float s = FrameRateMgr_GetScale();
    prevPosition = position;
    // The players' weights: a record touched by a player role loads the box.
    static const float kWeight[2] = {-5.0f, -3.0f};
    // Slot i belongs to player i + 1. Player 1 counts -5 and player 2 counts -3, so both together
    // give -8. A slot in contact with something other than a player keeps its last load.
    for (int i = 0; i < 2; i++) {
        if (!contact[i].contact)
            load[i] = 0.0f;
        else if (contact[i].kind == P10_KIND_PLAYER)
            load[i] = kWeight[i];
    }
    const float total = load[0] + load[1];
    // Load changes are ignored while the box first floats up, as status 0 must finish at the
    // surface; the later bobbing uses the current total anyway. A request made here takes effect
    // at the StatusStep below, in the same frame.
    if (total > lastLoad && status != 0)
        statusRequest = 3;
    if (total < lastLoad && status != 0)
        statusRequest = 2;
    lastLoad = total;

    StatusStep();
    switch (status) {
    case 0:
        position.y += 0.3f * s;
        if (position.y > 0.0f) {
            position.y = 0.0f;
            statusRequest = 1;
        }
        break;
    case 1:
        // Bobs 2 units up and down around the loaded height.
        position.y = total + 2.0f * std::sin(bobClock / 60.0f + bobPhase);
        bobClock += 4.0f * s;
        break;
    case 2: {
        // Sinking slows as the box goes deeper; the step is per frame, not
        // scaled.
        const float target = total - 2.0f;
        // The step is 1 at y 0 and about 1.15 at y -7. With player 1 on board the target is -5 - 2
        // = -7, which a box starting at 0 reaches in seven frames.
        const float y = position.y - std::exp(-position.y / 50.0f);
        if (y < target) {
            position.y = target;
            // Restarting the clock at a phase of minus a quarter turn makes the bobbing begin at
            // total - 2, exactly where the sinking ended, so there is no jump.
            bobClock = 0.0f;
            bobPhase = -1.5707964f;
            ended = 1;
            statusRequest = 1;
        } else {
            position.y = y;
            ended = 0;
        }
        break;
    }
    case 3: {
        // The rise ends at the top of the swing, and the quarter-turn phase below makes the
        // bobbing start there. An empty box rises to 2 and continues from 2.
        const float target = total + 2.0f;
        ended = 0;
        const float y = position.y + 0.25f * s;
        if (y >= target) {
            position.y = target;
            bobPhase = 1.5707964f;
            bobClock = 0.0f;
            ended = 1;
            statusRequest = 1;
        } else {
            position.y = y;
        }
        break;
    }
    default:
        break;
    }
    SetPosition(position);
}

P10_Duck::P10_Duck()
{
    setVec(scale, 2.0f, 2.0f, 2.0f);
}

P10_Duck::P10_Duck(const KfVectorNNGL& p, const KfRotationNNGL& r, const KfVectorNNGL& s, int direction)
    : P10_Object(P10_MODEL_DUCK, p, r, s)
{
    // The direction is stored as a status request, so it becomes the status only at a StatusStep.
    statusRequest = direction;
}

CBackGround::CBackGround() : frontEdge(75.0f), rearEdge(-75.0f), nearZ(-67.0f), farZ(67.0f), bankHeight(17.0f) {}

// The edges and bank height are the same constants whichever model is given.
CBackGround::CBackGround(int modelIndex, const KfVectorNNGL& p, const KfRotationNNGL& r, const KfVectorNNGL& s)
    : P10_Object(modelIndex, p, r, s), frontEdge(75.0f), rearEdge(-75.0f), nearZ(-67.0f), farZ(67.0f),
      bankHeight(17.0f)
{
}

// ---------------------------------------------------------------------------
// The characters

CPlayerRole::CPlayerRole(int playerNumber)
    : playerNo(static_cast<int8_t>(playerNumber)), actionRequest(0), action(0), prevAction(0), lastOtherAction(0),
      walkDistance(0.0f), bankOffset(0.0f), splashCount(5), blinkTimer(0), sunk(0), shadow(nullptr)
{
    ParamReset();
}

CPlayerRole::CPlayerRole(int modelIndex, int motionIndex, const KfVectorNNGL& p, const KfRotationNNGL& r,
                         const KfVectorNNGL& s)
    : P10_Object(modelIndex, p, r, s), playerNo(0), actionRequest(0), action(0), prevAction(0), lastOtherAction(0),
      walkDistance(0.0f), bankOffset(0.0f), splashCount(5), blinkTimer(0), sunk(0), shadow(nullptr)
{
    motion = DataMgr_GetMotion(RACE10_BANK, motionIndex);
    if (model)
        model->SetMotion(motion);
    motionFrame = motion ? motion->GetStartMotionFrame() : 0.0f;
    if (model)
        model->SetFrameMotion(motionFrame);
    // Has to come before the three assignments below, since it sets those positions to zero.
    ParamReset();
    rebornPos = p;
    jumpPoint = p;
    jumpStart = p;
}

CPlayerRole::~CPlayerRole()
{
    // The shadow starts as null here, and whatever is stored in it later belongs to the hero.
    PedalDestroyObject(shadow);
}

// Setting kind to player is what lets a box count the hero as weight. The position, the contact
// record and a pending status request are not changed.
void CPlayerRole::ParamReset()
{
    status = prevStatus = lastOtherStatus = 0;
    kind = P10_KIND_PLAYER;
    actionRequest = action = prevAction = 0;
    splashCount = 5;
    blinkTimer = 0;
    walkDistance = 0.0f;
    sunk = 0;
    setVec(rebornPos, 0.0f, 0.0f, 0.0f);
    jumpPoint = rebornPos;
    jumpStart = rebornPos;
}

void CPlayerRole::StatusConfirm()
{
    StatusStep();
}

// Same scheme as StatusStep, so action differs from prevAction for one step, in which the new
// motion is loaded.
void CPlayerRole::SetActionStatus()
{
    prevAction = action;
    if (actionRequest != action)
        lastOtherAction = action;
    action = actionRequest;
}

// A hero in the air or in the water cannot jump. The shout comes from the hero's own class.
void CPlayerRole::Get_Jump_Order()
{
    if (status == P10_IN_AIR || status == P10_IN_WATER)
        return;
    StartJump();
    __jump_shout();
}

// Freezes the start of the arc and lets go of the ridden object, so that a box no longer carries
// the hero's weight. The action follows once the new status is confirmed.
void CPlayerRole::StartJump()
{
    jumpStart = position;
    jumpPoint = position;
    ResetCollisionInfo();
    statusRequest = P10_IN_AIR;
}

// The height follows a parabola over the distance travelled. With length 50 and height 15 it peaks
// at 15 after 25 units, is back at the start height after 50, and at 60 lies 14.4 below it. At
// speed 1.8 the 50 units take about 28 frames. jumpPoint keeps moving forward even when the hero
// itself drops straight down, because the curve is computed from it.
void CPlayerRole::JumpMove(float speed, float length, float height)
{
    const float step = speed * FrameRateMgr_GetScale();
    const float d = (jumpPoint.x - jumpStart.x) + step;
    jumpPoint.x = jumpStart.x + d;
    jumpPoint.y = jumpStart.y + 4.0f * height * d * (length - d) / (length * length);
    KfVectorNNGL p = position;
    p.y = jumpPoint.y;
    // Forward only while above the start height; below it the hero drops
    // straight down until the collision finds it.
    if (jumpPoint.y > jumpStart.y)
        p.x += step;
    SetPosition(p);
}

void CPlayerRole::Free_Down(float speed)
{
    KfVectorNNGL p = position;
    p.y -= speed * FrameRateMgr_GetScale();
    SetPosition(p);
}

// Measured from the rebirth point, not from where the hero landed.
void CPlayerRole::GetWalkDistance()
{
    walkDistance = rebornPos.x + 190.334198f - bankOffset;
}

// Skips the first 30 frames of the jump motion. It must follow ResetMotion, which would otherwise
// set the frame back.
void CPlayerRole::ResetJumpMotionFrame()
{
    motionFrame = (motion ? motion->GetStartMotionFrame() : 0.0f) + 30.0f;
    if (model)
        model->SetFrameMotion(motionFrame);
}

void CPlayerRole::ResetCollisionInfo()
{
    contact[0].standing = 0;
    contact[0].contact = 0;
    sunk = 0;
    if (P10_Object* partner = contact[0].partner) {
        // The partner's slot is the player number minus one; the test keeps a hero without a
        // number from indexing in front of the array.
        if (playerNo == 1 || playerNo == 2)
            partner->contact[playerNo - 1].contact = 0;
        contact[0].partner = nullptr;
    }
}

void CPlayerRole::SetRebornPos(const KfVectorNNGL& p)
{
    rebornPos = p;
}

// Returns the hero to its rebirth point. Arriving on the bank from the water does not start the
// walk, which needs a landing from the air. The blink timer of 90 runs out in 90 drawn frames at
// scale 1.
void CPlayerRole::Reborn()
{
    ResetCollisionInfo();
    SetPosition(rebornPos);
    statusRequest = P10_ON_BANK;
    actionRequest = P10_ACT_STAND;
    blinkTimer = 90;
}

// Works in two stages: the status is confirmed and may request an action, then the action is
// confirmed and played. An action requested by the status therefore starts in the same frame,
// while one requested by the action itself starts in the next. The bank and first-motion arguments
// are not used.
void CPlayerRole::ExecAllMotion(int, int, int jumpMotion, int standMotion, int drownMotion, int walkMotion,
                                float jumpSpeed, float jumpHeight)
{
    const float s = FrameRateMgr_GetScale();
    StatusConfirm();
    const bool entered = status != prevStatus;
    P10_Object* partner = contact[0].partner;
    KfVectorNNGL p = position;
    switch (status) {
    case P10_ON_BANK:
        if (entered && prevStatus == P10_IN_AIR)
            actionRequest = P10_ACT_WALK;
        break;
    case P10_IN_AIR:
        if (entered)
            actionRequest = P10_ACT_JUMP;
        break;
    case P10_ON_BOX:
        if (entered) {
            PedalSeStart(-1, P10_SE_LAND_BOX, 1.0f);
            actionRequest = P10_ACT_STAND;
        }
        // The hero is set 10 above the box's origin in each frame, so it follows the bobbing.
        if (partner) {
            p.Set(partner->position.x, partner->position.y + 10.0f, partner->position.z);
            SetPosition(p);
        }
        break;
    case P10_ON_CAN:
        if (entered) {
            PedalSeStart(-1, P10_SE_LAND_CAN, 1.0f);
            actionRequest = P10_ACT_STAND;
        }
        if (partner) {
            p.Set(partner->position.x, partner->position.y + 10.0f, partner->position.z);
            SetPosition(p);
            // A can under the water splashes at once and then every 5
            // frames; the countdown runs all the time the hero rides.
            if (p.y <= 0.0f && splashCount <= 0) {
                PedalCreateEffect(P10_FX_CAN_SPLASH + playerNo, RACE10_BANK, P10_FX_CAN_ENTRY, P10_FX_CAN_RESOURCE, 5,
                                  partner->position.x, 0.0f, partner->position.z);
                splashCount = 5;
            }
            splashCount--;
        }
        break;
    case P10_ON_FROG:
        if (entered) {
            PedalSeStart(-1, P10_SE_LAND_FROG, 1.0f);
            actionRequest = P10_ACT_STAND;
        }
        if (partner) {
            // The hero takes the frog's x but keeps its own offset along z, moving only by the
            // distance the frog swam.
            p.Set(partner->position.x, partner->position.y + 1.0f,
                  p.z + partner->position.z - partner->prevPosition.z);
            SetPosition(p);
        }
        break;
    case P10_IN_WATER:
        if (entered) {
            // Only a fall from a jump splashes; sliding off an object just
            // drowns.
            if (prevStatus == P10_IN_AIR) {
                PedalKillEffect(P10_FX_DROWN_SPLASH + playerNo);
                PedalCreateEffect(P10_FX_DROWN_SPLASH + playerNo, RACE10_BANK, P10_FX_DROWN_ENTRY,
                                  P10_FX_DROWN_RESOURCE, 5, position.x, 0.0f, position.z);
                PedalSeStart(-1, P10_SE_DROWN_SPLASH, 1.0f);
            }
            actionRequest = P10_ACT_DROWN;
        }
        break;
    default:
        break;
    }
    // An unfinished walk overrides the action the status has asked for.
    if (walkDistance > 0.0f)
        actionRequest = P10_ACT_WALK;

    SetActionStatus();
    const bool started = action != prevAction;
    switch (action) {
    case P10_ACT_FIRST:
        // No motion is loaded here, so this plays the one already set, once, before standing.
        ExecMotion(1.0f);
        if (ended)
            actionRequest = P10_ACT_STAND;
        break;
    case P10_ACT_STAND:
        if (started)
            ResetMotion(RACE10_BANK, standMotion);
        ExecLoopMotion(true, 1.0f);
        break;
    case P10_ACT_JUMP:
        if (started) {
            ResetMotion(RACE10_BANK, jumpMotion);
            ResetJumpMotionFrame();
        }
        ExecMotion(2.5f);
        JumpMove(jumpSpeed, 50.0f, jumpHeight);
        break;
    case P10_ACT_WALK:
        if (started) {
            ResetMotion(RACE10_BANK, walkMotion);
            GetWalkDistance();
        }
        ExecLoopMotion(true, 1.0f);
        p = position;
        // The last frame adds only what is left, so the walk ends exactly.
        if (walkDistance - s > 0.0f) {
            walkDistance -= s;
            p.x += s;
        } else {
            p.x += walkDistance;
            walkDistance = 0.0f;
            actionRequest = P10_ACT_STAND;
        }
        SetPosition(p);
        break;
    case P10_ACT_DROWN:
        if (started) {
            ResetMotion(RACE10_BANK, drownMotion);
            __drown_shout();
        }
        ExecMotion(1.0f);
        // From y 0 the hero sinks 0.5 per frame to just below -60. The next frame sets sunk, which
        // stays set until ResetCollisionInfo or ParamReset clears it.
        if (position.y >= -60.0f)
            Free_Down(0.5f);
        else
            sunk = 1;
        break;
    default:
        break;
    }
}

void CPlayerRole::ObjectDraw()
{
    // No shadow is drawn in the air or in the water. It is raised by 0.1 above the hero's
    // position.
    if (status == P10_ON_BANK || status == P10_ON_BOX || status == P10_ON_CAN || status == P10_ON_FROG) {
        if (shadow) {
            KfVectorNNGL p = position;
            p.y += 0.1f;
            shadow->Draw(&p, &rotation, &scale);
        }
    }
    // After a rebirth the hero shows in 2 of every 5 timer values.
    if (blinkTimer % 5 <= 1 && model)
        model->Draw(&position, &rotation, &scale);
    // The timer counts down in the drawing, so its speed depends on how often the hero is drawn.
    // The cast drops the fraction: 90 becomes 89 at scale 0.5 and 88 at scale 2. At 0 the hero
    // stays visible.
    const int left = static_cast<int>(static_cast<float>(blinkTimer) - FrameRateMgr_GetScale());
    blinkTimer = left < 0 ? 0 : left;
}

CTovin::CTovin() : CPlayerRole(1) {}

CTovin::CTovin(int modelIndex, int motionIndex, const KfVectorNNGL& p, const KfRotationNNGL& r, const KfVectorNNGL& s)
    : CPlayerRole(modelIndex, motionIndex, p, r, s)
{
    // The base constructor leaves the number at 0. It selects the contact slot in ridden objects
    // and is added to the splash effect ids, so the two heroes must differ.
    playerNo = 1;
}

void CTovin::__jump_shout()
{
    PedalSeStart(-1, P10_SE_TOVIN_JUMP, 1.0f);
}

void CTovin::__drown_shout()
{
    PedalSeStart(-1, P10_SE_TOVIN_DROWN, 1.0f);
}

CTovina::CTovina() : CPlayerRole(2) {}

CTovina::CTovina(int modelIndex, int motionIndex, const KfVectorNNGL& p, const KfRotationNNGL& r,
                 const KfVectorNNGL& s)
    : CPlayerRole(modelIndex, motionIndex, p, r, s)
{
    // Number 2 uses the second contact slot, which a box weighs as -3.
    playerNo = 2;
}

void CTovina::__jump_shout()
{
    PedalSeStart(-1, P10_SE_TOVINA_JUMP, 1.0f);
}

void CTovina::__drown_shout()
{
    PedalSeStart(-1, P10_SE_TOVINA_DROWN, 1.0f);
}
