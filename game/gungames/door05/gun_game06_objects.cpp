// The nailed door's objects: the nails, the door with its moving parts, the
// figure and the two hands, with their motions, flinches and failure poses.
#include "game/gungames/door05/gun_game06.h"

#include "game/app/data_mgr.h"
#include "game/gungames/door05/gun_game06_local.h"
#include "game/minigame/mini_game_local.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"

using namespace gun06;

// Builds and steps what the players shoot at: the door with its thirty nails, the figure and the
// hands, using numbered models and motions of one bank. The door's Main steps its motions first,
// reads the nail positions from the nodes of the posed rig, then turns each nail's extension into
// a motion frame and a gauge value. The figure and the hands share one template step driven by
// state, motion and frame; a hit only sets fields, and the next Main acts on them. G06_mot_speed
// scales the motions of the figure and the hands, not the door's.
float G06_mot_speed_list[16] = {};
float G06_mot_speed = 1.0f;

namespace gun06 {

HyObject3D* Object(int n) { return DataMgr_GetObject3D(GUN06_BANK, n); }
HyMotion* Item(int n) { return DataMgr_GetMotion(GUN06_BANK, n); }
// A missing motion gives 0, so a constructor can still derive a frame when the bank lacks the
// item; Pose then skips the null.
float StartOf(const HyMotion* m) { return m ? m->GetStartMotionFrame() : 0.0f; }
float MaxOf(const HyMotion* m) { return m ? m->GetMaxMotionFrame() : 0.0f; }

void Pose(HyObject3D* model, HyMotion* motion, float frame)
{
    if (model && motion) {
        model->SetMotion(motion);
        model->SetFrameMotion(frame);
    }
}
void SetFrame(HyObject3D* model, float frame)
{
    if (model && model->GetDrawState().motion)
        model->SetFrameMotion(frame);
}

KfVectorNNGL NodePos(const HyObject3D* model, int node, const KfVectorNNGL& pos, const KfRotationNNGL& rot,
                     const KfVectorNNGL& scale, const KfVectorNNGL& fallback)
{
    KfMatrixNNGL m;
    // Elements 12 to 14 hold the node's translation. StepFigure and CDoor::Main pass the old value
    // as the fallback, so a failed lookup leaves the centre or nail where it was.
    if (model != nullptr && model->GetNodeConverted(&m, &pos, &rot, &scale, node))
        return KfVectorPoint(m.m[12], m.m[13], m.m[14]);
    return fallback;
}

void Se(int id) { mg::Calls().seStart(-1, id, 1.0f); }

}  // namespace gun06

namespace {

const KfVectorNNGL kOrigin = KfVectorPoint(0.0f, 0.0f, 0.0f);
const KfVectorNNGL kUnit = KfVectorPoint(1.0f, 1.0f, 1.0f);
KfRotationNNGL Zero()
{
    KfRotationNNGL r;
    r.Set(0, 0, 0);
    return r;
}

// The motion step of the figure and the hands: frame-time scale times the
// game's speed, wrapping to the start and marking the wrap.
void StepMotion(HyObject3D* model, const HyMotion* motion, float* frame, uint8_t* ended)
{
    *ended = 0;
    *frame = float(double(*frame) + double(mg::Scale()) * double(G06_mot_speed));
    // The wrap drops the overshoot: with start 0, maximum 60 and frame 59.5, a step of 1 gives 0,
    // not 0.5. The next step clears the end mark first, so it has to be read right after this one.
    if (motion && *frame >= motion->GetMaxMotionFrame()) {
        *frame = motion->GetStartMotionFrame();
        *ended = 1;
    }
    SetFrame(model, *frame);
}

// The flinch: the motion is pulled back to the saved frame whenever the
// truncated timer is a multiple of 5; idle again once the timer is spent.
void Flinch(float* hitTimer, float savedFrame, float* frame, int32_t* state)
{
    const float t = *hitTimer - mg::Scale();
    // At a scale of 1 a fresh timer of 60 counts 59, 58 and so on, so the pull back comes at 55,
    // 50 and down to 0, and the motion keeps replaying the same few frames. At 0.5 both 55.5 and
    // 55.0 truncate to 55 and pull back twice. ExecMotion has already posed the model, so the
    // restored frame takes effect from the next step.
    if (int32_t(t) % 5 == 0)
        *frame = savedFrame;
    // A timer of exactly 0 still counts as flinching. The motion is not changed here, so it simply
    // runs on from the current frame.
    if (t < 0.0f) {
        *state = G06_IDLE;
        *hitTimer = 0.0f;
    } else {
        *hitTimer = t;
    }
}

void HitObject(float* hitTimer, float* savedFrame, float frame, int32_t* state)
{
    *hitTimer = 60.0f;
    // A second hit during a flinch restarts the 60 but keeps the first saved frame; saving again
    // would let the held pose creep forward with repeated hits.
    if (*state != G06_FLINCH)
        *savedFrame = frame;
    *state = G06_FLINCH;
}

// One frame of the figure or a hand: the motion step, then by state the
// return to the idle motion at the end of a loop or of the coming out, the
// flinch, or the end of a leave motion (no longer updated, drawn or shot);
// last, unless coming out, the sphere centres from their nodes.
template <class T>
void StepFigure(T* o, HyMotion* idle, const int32_t* nodes, int count)
{
    // Has to come first: the switch reads motionEnded, and the sphere centres below are taken from
    // the pose set here.
    o->ExecMotion();
    switch (o->state) {
    case G06_IDLE:
    case G06_COMING_OUT:
        // A hand hit while coming out returns from its flinch to G06_IDLE with the appear motion
        // still set; this test lets that motion run out before the idle one takes over.
        if (o->motionEnded) {
            o->state = G06_IDLE;
            o->motion = idle;
            o->frame = StartOf(idle);
            Pose(o->model, o->motion, o->frame);
        }
        break;
    case G06_FLINCH:
        Flinch(&o->hitTimer, o->savedFrame, &o->frame, &o->state);
        break;
    default:
        // Main skips a hidden object, so the leave motion does not loop after its wrap.
        if (o->motionEnded)
            o->visible = 0;
        break;
    }
    // While coming out, the centres stay where they were, at first the origin given by
    // ResetSpheres.
    if (o->state != G06_COMING_OUT)
        for (int i = 0; i < count; i++)
            o->spheres[i].center = NodePos(o->model, nodes[i], o->position, o->rotation, o->scale, o->spheres[i].center);
}

void ResetSpheres(IzCollisionSphere* spheres, int n)
{
    for (int i = 0; i < n; i++) {
        spheres[i].center = kOrigin;
        spheres[i].radius = 1.0f;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Nails

CNail::CNail()
    : id(0), position(kOrigin), rotation(Zero()), scale(kUnit), effectOn(0), restModel(Object(9)),
      outModel(Object(11)), motion(Item(74)), frame(StartOf(motion)), extension(0.0f), maxExtension(100.0f),
      gaugeScene(nullptr), markScene(nullptr), crops(nullptr)
{
    Pose(restModel, motion, frame);
    Pose(outModel, motion, frame);
    collision.center = position;
    collision.radius = 1.0f;
    // One crop set serves both sprite players, so the destructor frees it once.
    crops = CsNewCrops(GUN06_SPRITE_BANK, 2, 3);
    gaugeScene = CsNewScene(GUN06_SPRITE_BANK, 0);
    if (gaugeScene)
        CsSetup(&gauge, crops, gaugeScene, 0, 0);
    markScene = CsNewScene(GUN06_SPRITE_BANK, 1);
    if (markScene)
        CsSetup(&mark, crops, markScene, 0, 1);
}

CNail::~CNail()
{
    delete crops;
    crops = nullptr;
    delete gaugeScene;
    gaugeScene = nullptr;
    delete markScene;
    markScene = nullptr;
}

void CNail::ExecMotion()
{
    const float s = StartOf(motion);
    const float e = MaxOf(motion) - 1.0f;
    // With start 0, maximum 61 and maxExtension 100, e is 60 and an extension of 50 gives frame
    // 30. The limit below holds the frame at e when the extension exceeds maxExtension, which must
    // not be 0 because it divides here.
    const float f = s + (e - s) * extension / maxExtension;
    frame = f < e ? f : e;
}

// The node is read from the out model's current pose, so _drawNails poses that model for a
// sticking-out nail before calling this. Without the node the centre is the nail's own position.
void CNail::UpdateCollision() { collision.center = NodePos(outModel, 2, position, rotation, scale, position); }

// ---------------------------------------------------------------------------
// Door

CDoor::CDoor()
    : position(kOrigin), rotation(Zero()), scale(kUnit), doorModel(Object(1)), doorMotion(Item(60)),
      nailRig(Object(12)), nailRigMotion(Item(75)), doorFrame(StartOf(doorMotion)), doorMotionEnded(0),
      doorState(0), idleTimer(int32_t(30 + KfRandomI(61)))
{
    Pose(doorModel, doorMotion, doorFrame);
    const int partObjects[3] = {19, 20, 21}, partItems[3] = {97, 99, 101};
    for (int k = 0; k < 3; k++) {
        parts[k].partModel = Object(partObjects[k]);
        parts[k].partMotion = Item(partItems[k]);
        parts[k].partFrame = StartOf(parts[k].partMotion);
        // A speed of 0 keeps the part at its start frame until a speed is set.
        parts[k].partSpeed = 0.0f;
        Pose(parts[k].partModel, parts[k].partMotion, parts[k].partFrame);
    }
    if (nailRig && nailRigMotion)
        nailRig->SetMotion(nailRigMotion);
    for (int i = 0; i < GUN06_NAIL_NUM; i++) {
        nails[i] = ObjectFactory::GetObject<CNail>();
        // The ids run from 150 to 179 and have to stay distinct, since each nail's effect id is
        // built from its own.
        if (nails[i])
            nails[i]->id = GUN06_NAIL_ID + i;
    }
    Se(GUN06_SE_DOOR_A);
    Se(GUN06_SE_DOOR_B);
}

CDoor::~CDoor()
{
    for (SharedPointer<CNail>& n : nails)
        n = SharedPointer<CNail>();
    camera = SharedPointer<CCameraCtrl>();
}

void CDoor::SetCamera(const SharedPointer<CCameraCtrl>& c) { camera = c; }

void CDoor::Shake()
{
    if (!camera)
        return;
    camera->InitShake();
    camera->mode = 1;
    camera->counter = 0;
}

bool CDoor::AllIn() const
{
    // An empty slot counts as in, so a door without nails gives true.
    for (const SharedPointer<CNail>& n : nails)
        if (n && n->extension > 0.0f)
            return false;
    return true;
}

void CDoor::ExecMotion()
{
    const float scale_ = mg::Scale();
    // In state 0 the door and the rig keep their pose, while the parts below still move.
    if (doorState != 0) {
        doorMotionEnded = 0;
        doorFrame += scale_;
        if (doorMotion && doorFrame >= doorMotion->GetMaxMotionFrame()) {
            // States 3 and 4 hold the end pose: with a maximum of 60 and a scale of 1 the frame
            // goes back to 59, reaches 60 on the next step and goes back again, setting
            // doorMotionEnded each time. Other states return to the start.
            doorFrame = doorState == 3 || doorState == 4 ? doorMotion->GetMaxMotionFrame() - scale_
                                                         : doorMotion->GetStartMotionFrame();
            doorMotionEnded = 1;
        }
        SetFrame(doorModel, doorFrame);
        // The rig takes the door's frame so that the nails travel with the door; the length of the
        // door's motion decides the end for both.
        SetFrame(nailRig, doorFrame);
    }
    for (CDoorPart& p : parts) {
        p.partFrame += p.partSpeed * scale_;
        if (p.partMotion) {
            // Parts play once and stop 0.1 short of the end: a maximum of 30 holds them at 29.9.
            const double last = double(p.partMotion->GetMaxMotionFrame()) - 0.1;
            if (double(p.partFrame) >= last)
                p.partFrame = float(last);
        }
        SetFrame(p.partModel, p.partFrame);
    }
}

void CDoor::Main()
{
    ExecMotion();
    switch (doorState) {
    case 0:
        // Nothing reacts to the idle countdown: the door has no idle motion.
        idleTimer -= 1;
        if (idleTimer <= 0)
            idleTimer = int32_t(KfRandomI(61) + 30);
        break;
    case 1:
        if (doorMotionEnded) {
            doorState = 0;
            doorFrame = StartOf(doorMotion);
        }
        break;
    case 2:
        if (doorMotionEnded)
            doorState = 0;
        break;
    default:
        break;
    }
    // Node i + 1 of the rig places nail i. This follows ExecMotion because the positions come from
    // the pose it has just set.
    for (int i = 0; i < GUN06_NAIL_NUM; i++)
        if (nails[i])
            nails[i]->position = NodePos(nailRig, i + 1, position, rotation, scale, nails[i]->position);
    for (SharedPointer<CNail>& n : nails) {
        if (!n)
            continue;
        n->ExecMotion();
        // The gauge runs opposite to the extension: 25 out of 100 gives frame 75, and a nail fully
        // in gives 100.
        n->gauge.SetFrame(100.0f - n->extension / n->maxExtension * 100.0f);
        n->gauge.CalcScene(false);
        n->mark.NextFrameSkip(1.0f);
        n->mark.CalcScene(false);
    }
}

void CDoor::faild()
{
    // No extension is above 0 after this, so the next _drawNails shows the rest models and stops
    // the nails' effects.
    for (SharedPointer<CNail>& n : nails)
        if (n)
            n->extension = n->maxExtension < 0.0f ? n->maxExtension : 0.0f;
    doorMotion = Item(61);
    if (doorModel && doorMotion)
        doorModel->SetMotion(doorMotion);
    // The rig's motion changes together with the door's because ExecMotion drives both with the
    // one doorFrame; state 4 then holds the final pose.
    nailRigMotion = Item(76);
    if (nailRig && nailRigMotion)
        nailRig->SetMotion(nailRigMotion);
    doorState = 4;
    doorFrame = StartOf(doorMotion);
}

// ---------------------------------------------------------------------------
// Figure

const int32_t CJesus::kSphereNodes[8] = {17, 11, 13, 14, 15, 19, 20, 21};

CJesus::CJesus()
    : visible(0), position(kOrigin), rotation(Zero()), scale(kUnit), hitTimer(0.0f), savedFrame(0.0f),
      model(Object(6)), motion(Item(66)), frame(StartOf(motion)), motionEnded(0), state(G06_IDLE)
{
    Pose(model, motion, frame);
    ResetSpheres(spheres, 8);
}

void CJesus::SetDoor(const SharedPointer<CDoor>& d) { door = d; }

void CJesus::ExecMotion() { StepMotion(model, motion, &frame, &motionEnded); }

void CJesus::Main()
{
    // While hidden, the figure's motion, flinch timer and sphere centres all stand still.
    if (visible)
        StepFigure(this, Item(66), kSphereNodes, 8);
}

void CJesus::Go_out()
{
    visible = 1;
    state = G06_COMING_OUT;
    // Motion 67 plays through once, then StepFigure goes over to motion 66, which Main passes as
    // the idle one.
    motion = Item(67);
    frame = StartOf(motion);
    Pose(model, motion, frame);
}

void CJesus::faild()
{
    // visible is not touched: a figure that never came out stays hidden, and one that is out
    // disappears when this motion ends.
    state = G06_LEAVE_FAILED;
    motion = Item(68);
    frame = StartOf(motion);
    Pose(model, motion, frame);
}

void CJesus::Hit()
{
    motion = Item(66);
    HitObject(&hitTimer, &savedFrame, frame, &state);
}

// ---------------------------------------------------------------------------
// Hands

CHand::CHand()
    : visible(0), position(kOrigin), rotation(Zero()), scale(kUnit), hitTimer(0.0f), savedFrame(0.0f),
      model(nullptr), motion(nullptr), motionA(nullptr), motionB(nullptr), motionC(nullptr), failMotion(nullptr),
      frame(0.0f), motionEnded(0), state(G06_IDLE)
{
    // Set_mod_mot has to run before the hand can show anything; until then the model and motions
    // are null and Pose does nothing.
    ResetSpheres(spheres, 4);
}

void CHand::SetDoor(const SharedPointer<CDoor>& d) { door = d; }

void CHand::Set_mod_mot(HyObject3D* m, HyMotion* a, HyMotion* b, HyMotion* c, HyMotion* fail)
{
    model = m;
    motionA = a;
    motionB = b;
    motionC = c;
    failMotion = fail;
    // The hand waits at the start of its appear motion; visible is left for ComeOut to set.
    motion = b;
    frame = StartOf(b);
    Pose(model, motion, frame);
}

void CHand::ComeOut()
{
    visible = 1;
    motion = motionB;
    state = G06_COMING_OUT;
    frame = StartOf(motion);
    Pose(model, motion, frame);
}

void CHand::Leave()
{
    // visible is left alone, so Main keeps skipping a hidden hand, while a visible one is hidden
    // once this motion ends.
    motion = motionC;
    state = G06_LEAVE_SUCCESS;
    frame = StartOf(motion);
    Pose(model, motion, frame);
}

void CHand::ExecMotion() { StepMotion(model, motion, &frame, &motionEnded); }

void CHand::Main()
{
    static const int32_t kNodes[3] = {2, 3, 4};
    // The count of 3 matches the spheres that _shot tests on a hand.
    if (visible)
        StepFigure(this, motionA, kNodes, 3);
}

void CHand::faild()
{
    motion = failMotion;
    state = G06_LEAVE_FAILED;
    frame = StartOf(motion);
    Pose(model, motion, frame);
}

// Unlike the figure's Hit, this keeps the current motion, so a hand hit while appearing goes on
// with its appear motion after the flinch.
void CHand::Hit() { HitObject(&hitTimer, &savedFrame, frame, &state); }
