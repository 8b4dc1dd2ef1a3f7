// The wrestler: construction and set-up, the per-frame work, the motion
// stepping and the state functions.
#include "game/gungames/sumo02/sumo.h"

#include "game/app/data_mgr.h"
#include "game/gungames/sumo02/sumo_local.h"
#include "game/io/game_input.h"
#include "game/minigame/mini_game_local.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/acr_play_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_container.h"
#include "graphics/hy_model.h"
#include "graphics/hy_nn_shader_manager.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"
#include "utility/vuzurara/ack_trunk.h"

// ---------------------------------------------------------------------------
// Outlets

namespace gun03 {
namespace {

// Runs the wrestler as a state machine driven by the end of his motions. Main steps the motion
// through ExecMotion, lets the current state's function act on motionEnded, then refreshes the hit
// spheres and afterimages and checks whether a guard starts or breaks. Walking comes from the
// motions themselves: homePosition holds the posed hip, and position catches up with it when a
// motion loops or changes. Effects go through the replaceable table s_calls, sounds through the
// mini-game outlets. After Init he is idle until InitSumo or InitSumo2 loads the models and starts
// the rush.
int _create(const SAcrPlayCreateParam* p)
{
    SAcrPlayCreateParam copy = *p;
    const int r = AcrPlyMgr_CreateAcrPlay(&copy);
    HyNnBuildStandardShader();
    return r;
}
void _setScl(int id, KfVectorNNGL scl)
{
    if (pAcrPlayMgr)
        pAcrPlayMgr->SetScl(id, scl);
}
bool _aimRay(int player, KfVectorNNGL* point, KfVectorNNGL* direction)
{
    return Input_GetTarget(static_cast<signed char>(player), 5, 0, point, direction, nullptr, nullptr, nullptr) != 0;
}
bool _effectsReady() { return pAcrPlayMgr != nullptr; }

// Filled by position in the order of Gun3Calls: kill and alive have the same signature, so
// swapping them would still compile.
const Gun3Calls kDefaults = {_create, AcrPlyMgr_KillAcrPlayFromID, AcrPlyMgr_IsAliveTheID, _setScl, _aimRay,
                             _effectsReady};
Gun3Calls s_calls = kDefaults;

}  // namespace

const Gun3Calls& Calls() { return s_calls; }

void Effect(int id, int entryA, int entryB, const KfVectorNNGL& pos)
{
    SAcrPlayCreateParam p = {};
    p.id = id;
    p.kind = ACR_KIND_PACKAGE;
    p.bank = SUMO_BANK;
    p.packageEntry = entryA;
    p.resourceEntry = entryB;
    p.layer = 5;
    p.pos[0] = pos.x;
    p.pos[1] = pos.y;
    p.pos[2] = pos.z;
    p.rot[1] = ACR_PLAY_ROT_Y;
    s_calls.create(&p);
}
void KillFx(int id)
{
    if (s_calls.alive(id))
        s_calls.kill(id);
}
void Restart(int id, int entryA, int entryB, const KfVectorNNGL& pos)
{
    KillFx(id);
    Effect(id, entryA, entryB, pos);
}
void Se(int id, float volume) { mg::Calls().seStart(-1, id, volume); }

HyMotion* Motion(int entry) { return DataMgr_GetMotion(SUMO_BANK, entry); }
float StartOf(const HyMotion* m) { return m ? m->GetStartMotionFrame() : 0.0f; }
// A missing motion ends at once: 0 - 1 is -1, and ExecMotion finds any frame from 0 up beyond it,
// so the states still move on.
float LastOf(const HyMotion* m) { return m ? m->GetMaxMotionFrame() : 0.0f; }
HyObject3D* Copy(int object) { return CDataManager::DuplicateObject3D(SUMO_BANK, object); }
void Release(HyObject3D** model)
{
    // A copy belongs to the object manager's lists: it is handed back there
    // for deferred destruction, never deleted directly.
    if (*model)
        (*model)->Destroy();
    *model = nullptr;
}

}  // namespace gun03

void Gun3_SetCalls(const Gun3Calls* calls)
{
    using gun03::kDefaults;
    // The set is copied, so the caller's may go away afterwards. Its null members are filled in
    // below because they are called without a test.
    gun03::s_calls = calls ? *calls : kDefaults;
    Gun3Calls& c = gun03::s_calls;
    c.create = c.create ? c.create : kDefaults.create;
    c.kill = c.kill ? c.kill : kDefaults.kill;
    c.alive = c.alive ? c.alive : kDefaults.alive;
    c.setScl = c.setScl ? c.setScl : kDefaults.setScl;
    c.aimRay = c.aimRay ? c.aimRay : kDefaults.aimRay;
    c.effectsReady = c.effectsReady ? c.effectsReady : kDefaults.effectsReady;
}

using namespace gun03;

// ---------------------------------------------------------------------------
// Set-up

const float CSumo::radius_Info[SUMO_SPHERE_NUM] = {1.3f, 2.8f, 3.6f, 2.3f, 2.1f, 1.3f, 2.3f, 2.1f,
                                                   1.3f, 1.9f, 1.6f, 1.3f, 1.9f, 1.6f, 1.3f};

CSumo::CSumo() : bodyModel(nullptr), partModel1(nullptr), partModel2(nullptr), motion(nullptr), blendMotion(nullptr)
{
    // Init deletes the afterimages before it loads new ones, so these pointers must be null by
    // then.
    for (SumoGhost& g : ghost)
        g = {nullptr, nullptr};
    Init();
}

CSumo::~CSumo() { Clear(); }

void CSumo::Init()
{
    state = SUMO_IDLE;
    moveDir = -1;
    offset = position = homePosition = KfVectorPoint(0.0f, 0.0f, 0.0f);
    rotation.Set(0, 0, 0);
    rotation.reserved = 0;
    scale = KfVectorPoint(1.0f, 1.0f, 1.0f);
    protecting = 0;
    motion = nullptr;
    blendMotion = nullptr;
    blendFrame = blendEnd = 0.0f;
    blending = 0;
    frame = overlayFrame = prevFrame = 0.0f;
    motionEnded = 0;
    motionSwitch = 1;
    entered = 0;
    keepHomeDepth = 1;
    fresh = 1;
    for (int32_t& t : guardTime)
        t = 0;
    hitCount = guardHitCount = 0;
    guardBreakShots = guardBreakHigh = guardBreakLow = 0;
    guardLoops = 0;
    for (int i = 0; i < SUMO_SPHERE_NUM; i++) {
        spheres[i].center = KfVectorPoint(0.0f, 0.0f, 0.0f);
        spheres[i].radius = radius_Info[i];
    }
    rushStarted = 0;
    // One past the last sphere: neither a sphere nor the -1 of a miss.
    lastHitJoint = 15;
    frameCount = 0;
    failStepTwo = failBegin = failStepOne = winLock = 0;
    hitFactor = 1.0f;
    ghostAnchored = 0;
    _deleteGhosts();
    // Entries 0 and 1 follow the hip, 2 and 3 stay where they started. PlayGhostLeft uses 0 and 2,
    // PlayGhostRight 1 and 3, hence the order of the pairs.
    const int items[SUMO_GHOST_NUM][2] = {{5, 24}, {7, 26}, {6, 25}, {8, 27}};
    for (int k = 0; k < SUMO_GHOST_NUM; k++)
        ghost[k].package = AvpVizovezo_LoadFromBank(SUMO_BANK, items[k][0], items[k][1], 0);
}

void CSumo::_deleteGhosts()
{
    // The effect was started on its package's data, so it is deleted first.
    for (SumoGhost& g : ghost) {
        // A CTrunk is an AckTrunk on the kit heap: its virtual destructor and
        // the class's delete return it there.
        delete g.effect;
        g.effect = nullptr;
        delete g.package;
        g.package = nullptr;
    }
}

// The body (object 104 or 102), the overlay and the shadow, then the rush.
// Models of an earlier call are released first.
void CSumo::_initModels(int body)
{
    Release(&bodyModel);
    Release(&partModel1);
    Release(&partModel2);
    bodyModel = Copy(body);
    partModel1 = Copy(99);
    partModel2 = Copy(105);
    state = SUMO_RUSH;
    SetMotion(235);
}

void CSumo::InitSumo() { _initModels(104); }

void CSumo::InitSumo2() { _initModels(102); }

void CSumo::InitGuardTime(int a, int b, int c, int d)
{
    guardTime[0] = a;
    guardTime[1] = b;
    guardTime[2] = c;
    guardTime[3] = d;
}

void CSumo::InitGuardBreakShoot(int low, int high)
{
    guardBreakLow = low;
    guardBreakHigh = high;
    _drawGuardBreak();
}

// A value drawn evenly from the closed range between the two bounds.
void CSumo::_drawGuardBreak()
{
    const int lo = guardBreakLow < guardBreakHigh ? guardBreakLow : guardBreakHigh;
    const int hi = guardBreakLow < guardBreakHigh ? guardBreakHigh : guardBreakLow;
    // Bounds of 3 and 5, in either order, give 3 plus 0 to 2. Two bounds of 0 give 0, which turns
    // the break off in Main.
    guardBreakShots = lo + int32_t(KfRandomI(uint32_t(hi - lo + 1)));
}

void CSumo::SetCameraCtrl(SharedPointer<CCameraCtrl>& cameraCtrl) { camera = cameraCtrl; }

void CSumo::SetFail()
{
    if (winLock)
        return;
    state = SUMO_FAIL;
    rushStarted = 0;
    // Motion 206 holds its last frame. ExecMotion then reports it ended on every frame, so
    // Main_Fail goes on as soon as failBegin is set.
    motionSwitch = 0;
    SetMotion(206);
}

void CSumo::Clear()
{
    Release(&bodyModel);
    Release(&partModel1);
    Release(&partModel2);
    motion = nullptr;
    blendMotion = nullptr;
    camera = static_cast<CCameraCtrl*>(nullptr);
    _deleteGhosts();
    KillFx(12309);
    KillFx(12310);
}

void CSumo::SetMotion(int m)
{
    // A new motion starts from position again. If the old one carried the hip from -30 to -26,
    // position.z must become -26 or he would jump back.
    if (keepHomeDepth)
        position.z = homePosition.z;
    motion = Motion(m);
    frame = StartOf(motion);
    if (bodyModel) {
        bodyModel->SetMotion(motion);
        bodyModel->SetFrameMotion(frame);
    }
}

void CSumo::SetOverlayMotion(int m)
{
    blendMotion = Motion(m);
    overlayFrame = StartOf(blendMotion);
    if (partModel1) {
        partModel1->SetMotion(blendMotion);
        partModel1->SetFrameMotion(overlayFrame);
    }
}

void CSumo::ChangeSumoModel()
{
    Release(&bodyModel);
    bodyModel = Copy(103);
    state = SUMO_BACK;
    SetMotion(152);
}

// ---------------------------------------------------------------------------
// Per frame

void CSumo::Main()
{
    if (state == SUMO_IDLE)
        return;
    // Comes first because the state functions read this frame's motionEnded, prevFrame and
    // homePosition.
    ExecMotion();
    switch (state) {
    case SUMO_RUSH: Main_Rush(); break;
    case SUMO_ATTACK: Main_Attack(); break;
    case SUMO_FORWARD: Main_Forward(); break;
    case SUMO_BACK: Main_Back(); break;
    case SUMO_HIT: Main_Hit(); break;
    case SUMO_GUARD: Main_Guard(); break;
    case SUMO_GUARD_TO_ATTACK: Main_GuardToAttack(); break;
    case SUMO_DAMAGE_TO_PROTECT: Main_DamageToProtect(); break;
    case SUMO_PROTECT: Main_Protect(); break;
    case SUMO_MOVE: Main_Move(); break;
    case SUMO_FAIL: Main_Fail(); break;
    case SUMO_WIN: Main_Win(); break;
    default: break;
    }
    // Follows the state function, since SetMotion may have changed the pose and the position.
    UpdateCollision();
    frameCount += 1;
    ExecGhostSumo();
    const float dt = mg::Scale() > 0.0f ? mg::Scale() : 0.0f;
    // Only the anchored entries are stepped here; ExecGhostSumo has already stepped 0 and 1.
    for (int k = 2; k < SUMO_GHOST_NUM; k++) {
        if (ghost[k].effect) {
            ghost[k].effect->ServerExec(dt);
            ghost[k].effect->ServerPostExec();
        }
    }
    for (int32_t t : guardTime) {
        if (hitCount == t) {
            state = SUMO_GUARD;
            // Moves the count off the matched value, or the guard would be started anew each
            // frame. The step counts towards later values: with 3 and 7, the guard at 3 leaves 4,
            // and three more counted hits reach 7.
            hitCount += 1;
            moveDir = -1;
            break;
        }
    }
    // A break needs at least one guard hit: with a count of 0 the guard would
    // otherwise "break" on every frame.
    if (guardBreakShots > 0 && guardHitCount == guardBreakShots) {
        state = SUMO_FORWARD;
        SetMotion(218);
        guardHitCount = 0;
        guardLoops = 0;
        _drawGuardBreak();
        entered = 0;
    }
}

void CSumo::_stepOverlay()
{
    if (!blendMotion)
        return;
    overlayFrame += mg::Scale();
    if (overlayFrame > LastOf(blendMotion) - 1.0f)
        overlayFrame = StartOf(blendMotion);
    if (partModel1)
        partModel1->SetFrameMotion(overlayFrame);
}

void CSumo::ExecMotion()
{
    const float s = mg::Scale();
    _stepOverlay();
    // This is the hip of the previous frame's pose, because homePosition is renewed at the end of
    // this method.
    offset.x = homePosition.x;
    offset.z = homePosition.z + 1.5f;
    prevFrame = frame;
    motionEnded = 0;
    const float last = LastOf(motion) - 1.0f;
    bool ended;
    if (state == SUMO_RUSH) {
        // The rush plays a fifth faster and ends only past the last frame; the other states end on
        // reaching it.
        frame += 1.2f * s;
        ended = frame > last;
    } else if (state == SUMO_MOVE) {
        frame += s;
        ended = frame >= last;
    } else {
        frame += s;
        if (blending) {
            // GetHurtJoint sets up this flinch. It runs on its own counter over the body motion
            // until blendEnd is passed.
            blendFrame += s;
            if (bodyModel)
                bodyModel->SetMotionBlend(blendFrame);
        }
        if (blendFrame > blendEnd) {
            if (bodyModel)
                bodyModel->ResetMotionBlend();
            blending = 0;
        }
        ended = frame >= last;
    }
    if (ended) {
        if (motionSwitch) {
            frame = StartOf(motion);
            // The motion restarts from its own origin, so position takes over the hip's travel and
            // the loop goes on from where he stands. With keepHomeDepth off he returns to where
            // the motion began.
            if (keepHomeDepth) {
                position.x = homePosition.x;
                position.z = homePosition.z;
            }
        } else {
            frame = last;
        }
        // Cleared by the next call, so a state must act on it within the same Main.
        motionEnded = 1;
    }
    if (bodyModel)
        bodyModel->SetFrameMotion(frame);
    // Must follow SetFrameMotion and the change of position, as the node is read from the new
    // pose.
    homePosition = NodePosition(SUMO_HIP_NODE);
}

// Elements 12 to 14 of the matrix are its translation. Without a body, or when the node cannot be
// converted, the result is position itself, so homePosition equals it and he does not walk.
KfVectorNNGL CSumo::NodePosition(int node) const
{
    KfMatrixNNGL m;
    if (bodyModel && bodyModel->GetNodeConverted(&m, &position, &rotation, &scale, node))
        return KfVectorPoint(m.m[12], m.m[13], m.m[14]);
    return position;
}

namespace {

// Frame n of a cycle of length L lies between the previous and the current
// frame (wrapping at L).
bool Passed(float prev, float now, int L, int n)
{
    const int p = int(prev) % L;
    const int c = int(now) % L;
    // Unrolls a wrap: from 158 to 1 with L 159 the range is 158 to 160, so frame 158 counts as
    // passed. The start is included and the end is not, so two successive steps do not both report
    // the same frame.
    const int c2 = p > c ? c + L : c;
    return p <= n && c2 > n;
}

}  // namespace

void CSumo::UpdateNewDirection()
{
    // A sidestep under way is not replaced; _move sets -1 again when it ends.
    if (moveDir != -1)
        return;
    state = SUMO_MOVE;
    ghostAnchored = 0;
    const float x = position.x;
    // Beyond one unit from the middle, x fixes the side. Within it KfRandomI(7) gives 0 to 6, so
    // three values (1, 3, 5) choose direction 2 and four choose 0.
    if (x > 1.0f) {
        moveDir = 1;
        PlayGhostLeft();
    } else if (x < -1.0f) {
        moveDir = 3;
        PlayGhostRight();
    } else if (KfRandomI(7) % 2 == 1) {
        moveDir = 2;
        PlayGhostLeft();
    } else {
        moveDir = 0;
        PlayGhostRight();
    }
}

// ---------------------------------------------------------------------------
// States

void CSumo::Main_Rush()
{
    if (!motionEnded)
        return;
    // The field entered splits a state into two motions. It must be 0 again on leaving, because
    // the next state reads the same field.
    if (!entered) {
        SetMotion(213);
        if (camera) {
            camera->InitShake();
            camera->counter = 0;
            camera->mode = 1;
        }
        entered = 1;
    } else {
        // From here on GetHurtJoint accepts shots.
        rushStarted = 1;
        state = SUMO_ATTACK;
        SetMotion(222);
        entered = 0;
    }
}

void CSumo::Main_Attack()
{
    // Three sounds per cycle of 159 frames, 53 apart. This state has no exit of its own.
    for (int n : {0, 53, 106}) {
        if (Passed(prevFrame, frame, 159, n)) {
            Se(349702);
            break;
        }
    }
}

void CSumo::Main_Forward()
{
    if (!entered) {
        if (Passed(prevFrame, frame, 306, 241)) {
            Restart(12309, 13, 32, NodePosition(5));
            Se(349693);
        } else if (Passed(prevFrame, frame, 306, 274)) {
            Restart(12310, 13, 32, NodePosition(9));
            Se(349693);
        }
        if (homePosition.z >= 0.0f) {
            // A hip that came to 0.4 is set back to 0 before SetMotion, which may copy it into
            // position.
            homePosition.z = 0.0f;
            if (keepHomeDepth)
                position.z = 0.0f;
            SetMotion(218);
            entered = 1;
        }
    } else if (motionEnded) {
        state = SUMO_ATTACK;
        SetMotion(222);
        entered = 0;
        Se(349702);
    }
}

void CSumo::Main_Back()
{
    if (!motionEnded)
        return;
    if (!entered) {
        SetMotion(152);
        entered = 1;
    } else {
        state = SUMO_FORWARD;
        SetMotion(217);
        entered = 0;
    }
}

void CSumo::Main_Hit()
{
    // Main_Back clears entered on its way out, so it is saved here. Because keepHomeDepth returns
    // only after SetMotion(217), a hit that turned it off drops its travel and he walks on from
    // the old position.
    const int wasEntered = entered;
    Main_Back();
    if (wasEntered && motionEnded)
        keepHomeDepth = 1;
}

void CSumo::Main_Guard()
{
    if (!motionEnded)
        return;
    if (!entered) {
        SetMotion(198);
        entered = 1;
        keepHomeDepth = 1;
    } else if (guardLoops < 2) {
        // Two repeats after the first run: motion 198 plays three times before the guard is given
        // up.
        SetMotion(198);
        guardLoops += 1;
        keepHomeDepth = 1;
    } else {
        state = SUMO_GUARD_TO_ATTACK;
        SetMotion(199);
        // Hits taken in this guard do not count towards breaking the next one.
        guardHitCount = 0;
        _drawGuardBreak();
        keepHomeDepth = 1;
        guardLoops = 0;
        entered = 0;
    }
}

// Runs motion 199 to its end, then 152, then goes forward.
void CSumo::Main_GuardToAttack() { Main_Hit(); }

void CSumo::Main_DamageToProtect()
{
    if (!motionEnded)
        return;
    if (!entered) {
        SetMotion(203);
        SetOverlayMotion(192);
        entered = 1;
        keepHomeDepth = 1;
        protecting = 1;
    } else {
        state = SUMO_PROTECT;
        SetMotion(205);
        SetOverlayMotion(193);
        entered = 0;
    }
}

void CSumo::Main_Protect()
{
    if (!motionEnded)
        return;
    state = SUMO_PROTECT;
    protecting = 1;
    // Restarts body and overlay together; this state has no exit of its own.
    SetMotion(205);
    SetOverlayMotion(193);
}

void CSumo::Main_Move()
{
    if (moveDir == 1 || moveDir == 2)
        Move_Left();
    else
        Move_Right();
}

void CSumo::Move_Left() { _move(215); }

void CSumo::Move_Right() { _move(216); }

// The sidestep: its motion at once, then forward again when it ends.
void CSumo::_move(int sideMotion)
{
    if (!entered) {
        SetMotion(sideMotion);
        entered = 1;
        keepHomeDepth = 1;
    } else if (motionEnded) {
        state = SUMO_FORWARD;
        SetMotion(217);
        entered = 0;
        keepHomeDepth = 1;
        // Lets UpdateNewDirection start another sidestep and lets a shot interrupt him again.
        moveDir = -1;
    }
}

void CSumo::Main_Win()
{
    keepHomeDepth = 1;
    rotation.x = 0;
    // Clears entered once, in case the state that was cut short left it at 1.
    if (fresh) {
        fresh = 0;
        entered = 0;
    }
    if (!entered) {
        if (motionEnded) {
            Se(349691);
            Se(349686);
            Restart(12300, 2, 21, homePosition);
            Effect(12301, 14, 33, KfVectorPoint(homePosition.x, homePosition.y - 15.0f, homePosition.z));
            entered = 1;
        }
        return;
    }
    // The knock-down counts its frames in failStepTwo.
    if (failStepTwo == 60)
        Restart(12302, 4, 23, KfVectorPoint(homePosition.x, homePosition.y + 5.0f, homePosition.z + 10.0f));
    // Counted after the test above, so at scale 1 and from 0, effect 12302 starts once 60 frames
    // have been counted.
    failStepTwo = int32_t(float(failStepTwo) + mg::Scale());
    // Effect 12300 times this state: when it is gone he goes idle. The manager is asked for first,
    // so that its absence is not taken for the effect's end.
    if (Calls().effectsReady() && !Calls().alive(12300)) {
        KillFx(12302);
        state = SUMO_IDLE;
        entered = 0;
    }
}

void CSumo::Main_Fail()
{
    keepHomeDepth = 1;
    rotation.x = 0;
    if (failBegin) {
        if (!motionEnded)
            return;
        if (camera) {
            // Only a camera motion is taken: any other item would be posed as one.
            camera->motion = DataMgr_GetCameraMotion(SUMO_BANK, 39);
            if (camera->mode != 3) {
                if (camera->motion)
                    camera->motion->SetFrame(0.0f);
                camera->mode = 3;
                camera->counter = 0;
            }
        }
        SetMotion(207);
        Se(349690);
        failBegin = 0;
        failStepOne = 1;
    } else if (failStepOne) {
        if (!motionEnded)
            return;
        // The motions run 206, 207, 202: the end of 207 starts 202, and the end of 202 makes him
        // idle, after which Main returns at once.
        if (failStepTwo) {
            state = SUMO_IDLE;
            failStepTwo = 0;
        } else {
            SetMotion(202);
            failStepTwo = 1;
        }
    }
}
