#include "game/pedalgames/race10/race_objects.h"

#include "game/app/frame_rate_mgr.h"
#include "game/pedalgames/pedal_frame.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "model/Math/Math/nnmath.h"

namespace {

void setVec(KfVectorNNGL& v, float x, float y, float z)
{
    v.Set(x, y, z);
    v.w = 1.0f;
}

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

P10_Object::~P10_Object()
{
    PedalDestroyObject(model);
}

void P10_Object::ObjectDraw()
{
    if (model)
        model->Draw(&position, &rotation, &scale);
}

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

void P10_Object::ResetCollisionInfo()
{
    contact[0].standing = 0;
    contact[0].contact = 0;
    if (P10_Object* partner = contact[0].partner) {
        partner->contact[0].contact = 0;
        contact[0].partner = nullptr;
    }
}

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
    rotation.Set(-8192, 0, 0);
    setVec(scale, 4.0f, 4.0f, 4.0f);
    SetPosition(position);
}

P10Heart::~P10Heart()
{
    PedalDestroyObject(shadow);
}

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

COilcan::COilcan() : restHeight(-4.0f), wobblePhase(0.0f), wobbleClock(0.0f), diveTimer(0)
{
    kind = P10_KIND_CAN;
}

CWoodbox::CWoodbox() : bobPhase(0.0f), load{0.0f, 0.0f}, lastLoad(0.0f), bobClock(0.0f)
{
    kind = P10_KIND_BOX;
}

P10_Duck::P10_Duck()
{
    setVec(scale, 2.0f, 2.0f, 2.0f);
}

CBackGround::CBackGround() : frontEdge(75.0f), rearEdge(-75.0f), nearZ(-67.0f), farZ(67.0f), bankHeight(17.0f) {}

// ---------------------------------------------------------------------------
// The characters

CPlayerRole::CPlayerRole(int player) : playerNo(player)
{
    kind = P10_KIND_PLAYER;
}

void CPlayerRole::ResetCollisionInfo()
{
    contact[0].standing = 0;
    contact[0].contact = 0;
    if (P10_Object* partner = contact[0].partner) {
        if (playerNo == 0 || playerNo == 1)
            partner->contact[playerNo].contact = 0;
        contact[0].partner = nullptr;
    }
}

CTovin::CTovin() : CPlayerRole(0), shadow(nullptr) {}

CTovin::~CTovin()
{
    PedalDestroyObject(shadow);
}

CTovina::CTovina() : CPlayerRole(1), shadow(nullptr) {}

CTovina::~CTovina()
{
    PedalDestroyObject(shadow);
}
