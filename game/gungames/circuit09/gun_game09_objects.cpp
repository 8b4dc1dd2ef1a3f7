// The odd-one-out game's object base, its three kinds, the camera circuit
// and the enemy groups with their wave tables.
#include <cmath>

#include "game/app/data_mgr.h"
#include "game/gungames/circuit09/gun_game09.h"
#include "game/minigame/mini_game_local.h"
#include "game/players/camera/camera_ctrl.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"

// Runs the moving objects, the turning camera and the enemy groups of a game played around a
// centre point. An object keeps a model, a motion and the last frame's placement, and FrameStep
// wraps its logic for one frame. G09CAM swings eye and target about the vertical axis in quarter
// turns, while each G09EnemyGroup stands in a row at a fixed angle and distance from that centre.
// enemyinit fills a group with one randomly placed leader among others, and AllLogic then steps an
// active group and records shots. Angles are integers with 65536 to a full turn.
const int32_t G09_CrowdRowSize[GUN09_CROWD_ROWS] = {16, 17, 18, 24, 20};
// Each start is the sum of the sizes before it: 16, 16 + 17 = 33, 33 + 18 = 51, 51 + 24 = 75. A
// changed row size means changing the starts after it too.
const int32_t G09_CrowdRowStart[GUN09_CROWD_ROWS] = {0, 16, 33, 51, 75};

const int32_t G09_Phase1_enemy_group[8][4] = {
    {100, 100, 171, 172}, {102, 113, 155, 224}, {114, 116, 228, 228}, {99, 101, 171, 171},
    {114, 114, 224, 226}, {102, 113, 157, 226}, {116, 114, 231, 231}, {101, 99, 172, 172},
};
const int32_t G09_Phase2_enemy_group[7][4] = {
    {108, 111, 200, 200}, {101, 102, 144, 144}, {103, 101, 152, 152}, {103, 117, 148, 217},
    {111, 108, 185, 185}, {102, 103, 153, 153}, {117, 103, 238, 169},
};
const int32_t G09_Phase3_enemy_group[12][4] = {
    {108, 108, 204, 205}, {108, 108, 189, 191}, {108, 108, 206, 207}, {108, 108, 182, 183},
    {109, 108, 190, 190}, {108, 108, 184, 185}, {108, 108, 186, 190}, {108, 108, 191, 195},
    {108, 108, 202, 203}, {108, 108, 207, 209}, {109, 108, 182, 182}, {108, 108, 199, 200},
};
const int32_t G09_Special_enemy_group[4] = {104, 104, 173, 173};
const int32_t G09_Special_enemy_group3[4] = {105, 105, 173, 173};

// Rotates x and z about the vertical axis and passes y through. An angle of 0x4000 takes (0, y,
// -d) to (d, y, 0).
void Co_rot_Pos_cal(KfVectorNNGL* out, const KfVectorNNGL* in, int angle)
{
    // The copy lets out and in be the same vector, as __CameraCircuit_Step does; otherwise the new
    // x would spoil the z calculation.
    const KfVectorNNGL src = *in;
    *out = src;
    // The first factor is 1/65536, so the angle becomes a fraction of a turn and then radians.
    const float t = float(angle) * 0.0000152587890625f * 6.2831855f;
    const double s = std::sin(double(t));
    const double c = std::cos(double(t));
    out->x = float(double(src.x) * c - double(src.z) * s);
    out->z = float(double(src.x) * s + double(src.z) * c);
}

// ---------------------------------------------------------------------------
// Object base

G09_Object::G09_Object()
    : position(KfVectorPoint(0, 0, 0)), prevPosition(KfVectorPoint(0, 0, 0)), prevRotation{0, 0, 0, 0},
      scale(KfVectorPoint(1, 1, 1)), prevScale(KfVectorPoint(1, 1, 1)), model(nullptr), motion(nullptr),
      frame(0.0f), motionEnded(0)
{
    rotation.Set(0, 0, 0);
    rotation.reserved = 0;
}

G09_Object::~G09_Object()
{
    // The model belongs to the object and is destroyed with it; the motion pointer is left alone.
    if (model)
        model->Destroy();
    model = nullptr;
}

void G09_Object::ObjectDraw()
{
    if (model)
        model->Draw(&position, &rotation, &scale);
}

void G09_Object::ResetInputInfo()
{
    inputInfo.shot = inputInfo.aimedBy1 = inputInfo.aimedBy2 = 0;
    inputInfo.word = 0;
}

// Advances the frame, stopping three frames short of the motion's maximum. With start 0 and
// maximum 60, going from 56.5 to 57.5 passes 57, so the frame is held at 57 and motionEnded is
// set.
void G09_Object::ExecMotion(float step)
{
    motionEnded = 0;
    const float start = motion ? motion->GetStartMotionFrame() : 0.0f;
    const float last = (motion ? motion->GetMaxMotionFrame() : 0.0f) - 3.0f;
    const float f = frame + step * mg::Scale();
    if (f >= start && f <= last) {
        frame = f;
    } else {
        frame = last;
        motionEnded = 1;
    }
    if (model)
        model->SetFrameMotion(frame);
}

void G09_Object::ExecLoopMotion(float step)
{
    // The restart waits for the call after the end, so the last frame is held for one step.
    // ResetMotionFrame leaves motionEnded set; ExecMotion clears it.
    if (motionEnded)
        ResetMotionFrame();
    ExecMotion(step);
}

void G09_Object::ResetMotionFrame()
{
    if (!motion)
        return;
    frame = motion->GetStartMotionFrame() + 1.0f;
    if (model)
        model->SetFrameMotion(frame);
}

void G09_Object::FrameStep()
{
    Pre_AllLogic();
    // The previous values are copied after Pre_AllLogic and before AllLogic, so they differ from
    // the current ones only by what AllLogic and Post_AllLogic change.
    prevPosition = position;
    prevRotation[0] = float(rotation.x);
    prevRotation[1] = float(rotation.y);
    prevRotation[2] = float(rotation.z);
    prevRotation[3] = float(rotation.reserved);
    prevScale = scale;
    AllLogic();
    Post_AllLogic();
}

void G09_Object::GiveMotion(HyMotion* m)
{
    motion = m;
    if (model && m)
        model->SetMotion(m);
    frame = m ? m->GetStartMotionFrame() : 0.0f;
    // Marking the new motion as ended makes the first ExecLoopMotion call begin with a reset to
    // its start frame.
    motionEnded = 1;
}

void G09BackGround::AllLogic()
{
    // With no motion, ExecMotion would have an empty frame range and force the frame to -3, so a
    // background with only a model is skipped.
    if (motion)
        ExecLoopMotion(1.0f);
}

G09Enemy::~G09Enemy()
{
    if (marker)
        marker->Destroy();
    marker = nullptr;
}

G09NPC::~G09NPC()
{
    if (secondModel)
        secondModel->Destroy();
    secondModel = nullptr;
}

// ---------------------------------------------------------------------------
// Camera circuit

G09CAM::G09CAM()
    : turning(0), wasTurning(0), stepSpeed(512.0f), turnTarget(0x4000), turnDone(0), orientation(0),
      prevOrientation(0), direction(-1), eye(KfVectorPoint(0, 15, 20)), lookAt(KfVectorPoint(0, 15, -300))
{
}

G09CAM::~G09CAM() { cameraCtrl = nullptr; }

void G09CAM::initiate()
{
    cameraCtrl = ObjectFactory::GetObject<CCameraCtrl>();
    eye = KfVectorPoint(0, 15, 20);
    lookAt = KfVectorPoint(0, 15, -300);
    if (CCameraCtrl* c = cameraCtrl.Get()) {
        c->up = KfVectorPoint(0, 1, 0);
        c->restPos = eye;
        c->target = lookAt;
    }
    turning = 0;
    turnDone = 0;
    stepSpeed = 512.0f;
    orientation = 0;
    prevOrientation = 0;
    turnTarget = 0x4000;
    direction = -1;
}

void G09CAM::StartTurn()
{
    turnTarget = 0x4000;
    turnDone = 0;
    wasTurning = turning;
    turning = 1;
}

// Returns this frame's signed share of the turn. At scale 1 a quarter turn of 16384 takes 32 calls
// of 512. Call it only while turning is set: turnDone is not brought up to the target at the end,
// so another call would return the last share again and change orientation twice.
int G09CAM::__StepAngleCal()
{
    const float s = stepSpeed * mg::Scale();
    if (float(turnDone) + s >= float(turnTarget)) {
        wasTurning = turning;
        turning = 0;
        __CameraOrientChange();
        // Returning only the remainder makes the shares add up to exactly turnTarget, even when
        // the speed does not divide it.
        return int((turnTarget - turnDone) * direction);
    }
    wasTurning = turning;
    turnDone = int(float(turnDone) + s);
    turning = 1;
    return int(s * float(direction));
}

void G09CAM::__CameraOrientChange()
{
    static const int kNext[2][4] = {
        {3, 2, 0, 1},  // direction -1: 0 -> 3 -> 1 -> 2 -> 0
        {2, 3, 1, 0},  // direction 1: the reverse
    };
    // An unknown value counts as 0, which keeps the table index in range.
    if (orientation < 0 || orientation > 3)
        orientation = 0;
    orientation = kNext[direction < 0 ? 0 : 1][orientation];
}

// Turns both points in place, so successive angles add up and the eye keeps its distance from the
// axis. The controller is optional; the stored points turn without it.
void G09CAM::__CameraCircuit_Step(int angle)
{
    Co_rot_Pos_cal(&eye, &eye, angle);
    Co_rot_Pos_cal(&lookAt, &lookAt, angle);
    if (CCameraCtrl* c = cameraCtrl.Get()) {
        c->restPos = eye;
        c->target = lookAt;
    }
}

// ---------------------------------------------------------------------------
// Enemy groups

G09EnemyGroup::G09EnemyGroup(float w, float d, int a)
    : count(0), leaderIndex(0), width(w), depth(d), active(0), shot(0), leaderShot(0), shooter(0),
      leaderPos(KfVectorPoint(0, 0, 0)), facing{0.0f, float(-a), 0.0f}, angle(a)
{
    // The anchor is the middle of the row: (0, 0, -depth) turned by the group's angle, so 0x8000
    // puts it at (0, 0, depth).
    const KfVectorNNGL at = KfVectorPoint(0, 0, -depth);
    Co_rot_Pos_cal(&anchor, &at, angle);
}

G09EnemyGroup::~G09EnemyGroup() { enemyclear(); }

void G09EnemyGroup::enemyclear()
{
    // The group owns its enemies. Clearing the list after the deletes lets enemyinit and the
    // destructor both call this.
    for (G09Enemy*& e : enemies)
        delete e;
    enemies.clear();
}

void G09EnemyGroup::GetCenterRot(KfRotationNNGL* out) const
{
    out->Set(int(facing[0]), int(facing[1]), int(facing[2]));
}

// Builds one enemy whose previous placement equals its current one, so its first frame shows no
// jump. The caller must store the pointer; it is not added to the list here.
G09Enemy* G09EnemyGroup::_make(int bank, int modelEntry, int motionEntry, const KfVectorNNGL& at, int yaw)
{
    G09Enemy* e = new G09Enemy();
    e->position = e->prevPosition = at;
    e->rotation.Set(0, yaw, 0);
    e->prevRotation[0] = 0.0f;
    e->prevRotation[1] = float(yaw);
    e->prevRotation[2] = 0.0f;
    e->scale = e->prevScale = KfVectorDirection(1, 1, 1);
    e->model = CDataManager::DuplicateObject3D(bank, modelEntry);
    // The model has to be set first, because GiveMotion also passes the motion on to it.
    e->GiveMotion(DataMgr_GetMotion(bank, motionEntry));
    e->ResetInputInfo();
    e->marker = CDataManager::DuplicateObject3D(bank, GUN09_MARKER_OBJECT);
    return e;
}

void G09EnemyGroup::enemyinit(int bank, int otherModel, int leaderModel, int otherMotion, int leaderMotion, int n,
                              float height)
{
    enemyclear();
    active = shot = leaderShot = 0;
    count = n;
    if (n <= 1) {
        leaderIndex = 1;
        const KfVectorNNGL at = KfVectorPoint(0, 0, -depth);
        KfVectorNNGL p;
        Co_rot_Pos_cal(&p, &at, angle);
        enemies.push_back(_make(bank, leaderModel, leaderMotion, p, -angle));
        leaderPos = p;
        return;
    }
    leaderIndex = int(KfRandomI(uint32_t(n)));
    // Two or three enemies use 70% of the width. With width 10, three stand at -3.5, 0 and 3.5,
    // while four spread from -5 to 5. n is at least 2 here, so the division by n - 1 holds.
    const float w = n >= 4 ? width : 0.7f * width;
    const double t = double(angle) * 6.283185307179586 / 65536.0;
    const float c = float(std::cos(t)), s = float(std::sin(t));
    for (int i = 0; i < n; i++) {
        const float x = float(i) * (w / float(n - 1)) - w * 0.5f;
        // The same rotation as Co_rot_Pos_cal, written out for the point (x, -depth) so that sine
        // and cosine are worked out once per row.
        const KfVectorNNGL p = KfVectorPoint(x * c + depth * s, height, x * s - depth * c);
        // Adds the enemy's own sideways angle to the group's turn. At angle 0 an enemy with x
        // equal to depth is at 45 degrees, so its yaw is -8192.
        const int yaw = -angle - int(std::atan(double(x / depth)) * 0.5 / 3.141592653589793 * 65536.0);
        const bool lead = i == leaderIndex;
        enemies.push_back(_make(bank, lead ? leaderModel : otherModel, lead ? leaderMotion : otherMotion, p, yaw));
        if (lead)
            leaderPos = p;
    }
}

void G09EnemyGroup::AllLogic()
{
    // An inactive group is not stepped at all, so its motions stand still and its shots are not
    // recorded.
    if (!active)
        return;
    for (size_t i = 0; i < enemies.size(); i++) {
        G09Enemy* e = enemies[i];
        e->FrameStep();
        if (e->inputInfo.shot) {
            shot = 1;
            // If several enemies are marked as shot in one pass, the one latest in the list
            // decides leaderShot.
            leaderShot = int(i) == leaderIndex ? 1 : 0;
        }
    }
}
