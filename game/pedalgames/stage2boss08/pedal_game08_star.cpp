// The star of game 20: its routes through the route table, its path and
// body motions, leaving and re-entering the screen between boss phases, and
// the weak-point hits.
#include <algorithm>

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/pedalgames/stage2boss08/pedal_game08.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"

namespace {

// Route column 3 picks one of these. z becomes the path's depth, the through pair scales the path
// in the STAR_THROUGH state, and the fly8 pair scales it in the other states.
struct DepthClass {
    float z;
    float fly8X, fly8Y;
    float throughX, throughY;
};
const DepthClass kDepth[4] = {
    {220.39f, 0.4f, 0.3f, 0.5f, 0.5f},
    {-120.39f, 1.0f, 0.8f, 1.0f, 0.8f},
    {-280.0f, 1.2f, 1.2f, 1.0f, 1.0f},
    {-450.0f, 1.6f, 1.5f, 1.5f, 1.0f},
};

// Path and body motion items by motion type.
const int kTypeMotions[8][2] = {{70, 91}, {75, 91}, {73, 91}, {73, 91}, {73, 91}, {76, 91}, {72, 91}, {63, 64}};

// The MOT_ values are items of the game's motion bank; WEAK_NODE is instead a node index in the
// body model, read through BodyNode.
enum : int {
    MOT_FLY8_PATH = 80,
    MOT_FLY8_BODY = 79,
    MOT_IN_PATH = 71,
    MOT_IN_BODY = 86,
    MOT_OUT_PATH = 74,
    MOT_OUT_BODY = 88,
    MOT_FACE_ON = 82,
    MOT_PHASE1_BODY = 83,
    MOT_BLEND = 89,
    MOT_HURT = 90,
    WEAK_NODE = 42,
};

// Angles here count 65536 to a full turn.
constexpr int kTurnInOut = 10922;  // 60 degrees

HyMotion* Motion(int item) { return DataMgr_GetMotion(PEDALGAME08_BANK, item); }

float Scale() { return FrameRateMgr_GetScale(); }

// m := m x scale(x, y, z) (column-major: the first three columns scaled).
void ScaleColumns(KfMatrixNNGL* m, float x, float y, float z)
{
    // The fourth column, which holds the translation, is left alone, so a matrix that is already
    // placed keeps its position when it is scaled.
    for (int i = 0; i < 4; i++) {
        m->m[i] *= x;
        m->m[4 + i] *= y;
        m->m[8 + i] *= z;
    }
}

// Translation to `p` times the scale.
void PlaceMatrix(KfMatrixNNGL* m, const KfVectorNNGL& p, const KfVectorNNGL& s)
{
    KfUnitMatrix(m);
    KfTranslateMatrix(m, m, &p);
    ScaleColumns(m, s.x, s.y, s.z);
}

float BodyStart(HyMotion* motion)
{
    // A start frame of zero or less counts as 0, unless the whole motion lies below zero. Start -5
    // with end 60 gives 0; start -5 with end -1 stays -5.
    const float start = motion->GetStartMotionFrame();
    return start > 0.0f || motion->GetMaxMotionFrame() < 0.0f ? start : 0.0f;
}

}  // namespace

CStar::CStar()
    : body(nullptr), pathObject(nullptr), shadow(nullptr), sideParts(nullptr), face(nullptr), hurtMotion(nullptr),
      blendMotion(nullptr), bodyMotion(nullptr), bodyFrame(0), bodyEnded(false), bodyLoops(false), pathMotion(nullptr),
      pathFrame(0), pathEnded(false), pathLoops(false), hold(false), enterPending(false), leavePending(false),
      state(0), prevState(0), motionType(0), reverse(0), speedIndex(0), pathMargin(0), hurtTimer(0), routeRow(0),
      loopCounter(0), batFlag(0), blendActive(0), blendOn(0), blendFrame(0), blendWait(40.0f), starPhase(0),
      screenState(0), faceHits(0), faceStage(0), crops(nullptr), scene(nullptr), fxSpark(P08FX_STAR_SPARK),
      fxHurt(P08FX_STAR_HURT), fxBody(P08FX_STAR_BODY), routes(ROUTETABLE)
{
    position = KfVectorPoint(0, 10, 220);
    rotation.Set(0, 0, 0);
    rotation.reserved = 0;
    scale = KfVectorPoint(2, 2, 2);
    PlaceMatrix(&matrix, position, KfVectorPoint(1, 1, 1));
    body = PedalGetObject3D(PEDALGAME08_BANK, 18);
    pathObject = PedalGetObject3D(PEDALGAME08_BANK, 19);
    shadow = PedalGetObject3D(PEDALGAME08_BANK, 28);
    sideParts = PedalGetObject3D(PEDALGAME08_BANK, 14);
    hurtMotion = Motion(MOT_HURT);
    blendMotion = Motion(MOT_BLEND);
    if (body)
        body->SetFrameMotion(1.0f);
    // Needs the models fetched above: the motion setters attach a motion only to a model that is
    // already there.
    InitNewRoute(0);
    blendOn = 0;
    for (int id : {fxSpark, fxHurt, fxBody})
        if (PedalEffectAlive(id))
            PedalKillEffect(id);
    pathOffset = KfVectorPoint(0, 10, 230);
    pathScale = KfVectorPoint(1.2f, 1.2f, 1.2f);
    fly8Scale = KfVectorPoint(1.2f, 1.2f, 1.0f);
    throughScale = KfVectorPoint(1.0f, 1.0f, 1.0f);
    pathRotation.Set(0, 0, 0);
    pathRotation.reserved = 0;
    // Overwrites the z of 230 and the x and y scales set just above with those of row 0's depth
    // class. It also sets rotation.y, so shadowRot has to be copied after it.
    ChangeFlyParam(0);
    shadowPos = KfVectorPoint(position.x, -100.0f, position.z);
    shadowRot = rotation;
    shadowScale = scale;
    shadowScale.x = shadowScale.z = KfAbs(200.0f - position.y) / 110.0f;
    // Has to come last, because InitNewRoute puts pathFrame back to 0.
    pathFrame = 490.0f;
}

CStar::~CStar() { Clear(); }

void CStar::Init()
{
    // Frees the earlier crops and scene first, so calling Init again does not leak them.
    Clear();
    crops = CsNewCrops(PEDALGAME08_UI_BANK, 23, 28);
    scene = CsNewScene(PEDALGAME08_UI_BANK, 9);
    CsSetup(&sprite, crops, scene, 0, 0);
}

void CStar::Clear()
{
    delete crops;
    crops = nullptr;
    delete scene;
    scene = nullptr;
    // The sprite keeps its own pointers to the two deleted objects, so they are dropped here too.
    // ExecMotion tests scene before it steps the sprite.
    sprite.scene = nullptr;
    sprite.texCrops = nullptr;
}

// Column 0 of a route row is an index into ROUTETYPE, whose own column 0 is the state that the row
// flies in.
bool CStar::IsThroughRow(int row) const { return ROUTETYPE[routes[row][0]][0] == STAR_THROUGH; }

// Steps to the next row inside the current star phase and wraps to its first row. With a range of
// 4 to 9, row 5 gives 6 and row 9 gives 4; a row from outside the range, such as 20, also gives 4.
int CStar::NextRow(int row) const
{
    const int first = PhaseRange[starPhase][0], last = PhaseRange[starPhase][1];
    const int next = row + 1;
    return next > last || next < first ? first : next;
}

void CStar::SetBodyMotion(HyMotion* motion)
{
    // A motion that could not be fetched leaves the running one in place instead of stopping the
    // body.
    if (!motion)
        return;
    bodyMotion = motion;
    bodyFrame = BodyStart(motion);
    if (body) {
        body->SetMotion(motion);
        body->SetFrameMotion(bodyFrame);
    }
}

void CStar::SetPathMotion(HyMotion* motion, float frame)
{
    if (!motion)
        return;
    pathMotion = motion;
    pathFrame = frame;
    if (pathObject) {
        pathObject->SetMotion(motion);
        pathObject->SetFrameMotion(frame);
    }
}

void CStar::SetPathMotionAtStart(HyMotion* motion)
{
    if (motion)
        SetPathMotion(motion, motion->GetStartMotionFrame());
}

// Restarts the flight on a row: state, motion type and direction come from ROUTETYPE, speed, laps
// and batFlag from the row itself. It does not store routeRow or apply depth and heading, so
// SetPhase sets routeRow and calls ChangeFlyParam as well.
void CStar::InitNewRoute(int row)
{
    blendFrame = 0;
    bodyEnded = pathEnded = pathLoops = false;
    enterPending = leavePending = false;
    const int32_t* r = routes[row];
    loopCounter = r[2];
    batFlag = r[5];
    speedIndex = r[1];
    const int32_t* type = ROUTETYPE[r[0]];
    state = prevState = type[0];
    motionType = type[1];
    reverse = type[2];
    if (state != STAR_FLY8) {
        ChangeFlyMotion();
    } else {
        SetBodyMotion(Motion(MOT_FLY8_BODY));
        SetPathMotionAtStart(Motion(MOT_FLY8_PATH));
    }
    hurtTimer = 0;
    // Replaces the start frames that the motion setters have just stored, so both counters begin
    // at 0 whatever the motion's own start is.
    bodyFrame = pathFrame = 0;
    pathMargin = 0;
}

void CStar::StopInScreen() { PlaceMatrix(&matrix, position, scale); }

void CStar::CloseAcr()
{
    for (int id : {fxSpark, fxHurt, fxBody})
        if (PedalEffectAlive(id))
            PedalKillEffect(id);
}

// Phase 0 only stores the number and leaves the flight as it is. The other phases jump to the
// first row of their range and restart from there.
void CStar::SetPhase(int n)
{
    starPhase = n;
    if (n == 0)
        return;
    routeRow = PhaseRange[n][0];
    InitNewRoute(routeRow);
    ChangeFlyParam(routeRow);
    // InitNewRoute has switched looping off, but a phase that begins in STAR_FLY8 needs its path
    // to go round until Update asks it to leave.
    if (state == STAR_FLY8)
        pathLoops = true;
    if (n == 1) {
        if (HyObject3D* b = PedalGetObject3D(PEDALGAME08_BANK, 23))
            body = b;
        // Comes after the model swap so that the motion is attached to the new body; if that model
        // is not found, the old body takes it.
        SetBodyMotion(Motion(MOT_PHASE1_BODY));
    }
    if (n == 1 || n == 2)
        SetStarFace(n);
}

// Applies a row's depth, heading, batFlag and speed without touching the state, the motions or the
// lap counter, so it can be used in mid-flight. Column 4 is in degrees: 90 times 182.04445 gives
// 16384, a quarter turn.
void CStar::ChangeFlyParam(int row)
{
    const int32_t* r = routes[row];
    const DepthClass& d = kDepth[std::clamp(r[3], 0, 3)];
    pathOffset.z = d.z;
    fly8Scale.x = d.fly8X;
    fly8Scale.y = d.fly8Y;
    throughScale.x = d.throughX;
    throughScale.y = d.throughY;
    throughScale.z = 1.0f;
    rotation.y = static_cast<int32_t>(static_cast<float>(r[4]) * 182.04445f);
    batFlag = r[5];
    speedIndex = r[1];
}

void CStar::ChangeFlyMotion()
{
    // kTypeMotions has eight rows, so a type outside 0 to 7 keeps the motions that are already
    // running.
    if (motionType < 0 || motionType > 7)
        return;
    SetPathMotionAtStart(Motion(kTypeMotions[motionType][0]));
    SetBodyMotion(Motion(kTypeMotions[motionType][1]));
}

// Gives the body back the motion that fits its state once the hurt motion is over. The default
// case repeats the body column of kTypeMotions, 64 for type 7 and 91 for the rest, and leaves the
// path alone.
void CStar::SetStateBodyMotion()
{
    switch (state) {
    case STAR_FLY8:
        SetBodyMotion(Motion(MOT_FLY8_BODY));
        break;
    case STAR_IN:
        SetBodyMotion(Motion(MOT_IN_BODY));
        break;
    case STAR_OUT:
        SetBodyMotion(Motion(MOT_OUT_BODY));
        break;
    default:
        SetBodyMotion(Motion(motionType == 7 ? 64 : 91));
        break;
    }
}

void CStar::Main()
{
    // The result is cut to a whole number, so a scale below 1 still takes off a full count: 15
    // less 0.5 is stored as 14. With a scale of 2 it becomes 13.
    hurtTimer = hurtTimer > 0 ? std::max(0, static_cast<int32_t>(static_cast<float>(hurtTimer) - Scale())) : 0;
    // bodyEnded still holds the result of the previous ExecMotion call, so the hurt motion reaches
    // its end before it is replaced.
    if (bodyMotion && bodyMotion == hurtMotion && bodyEnded)
        SetStateBodyMotion();
    if (!PedalEffectAlive(fxSpark))
        PlaySparkForStar();
    ExecMotion();
    switch (screenState) {
    case STAR_ON_PATH:
        ExecMotionEx();
        break;
    case STAR_RISING:
        UpOutScreen();
        // Once above 100 the star is moved to the middle at the z of depth class 1, and it comes
        // down there instead of where it rose. From y 20 at scale 1 the climb takes 81 frames.
        if (position.y > 100.0f) {
            position.x = 0.0f;
            position.z = -120.39f;
            screenState = STAR_COMING_DOWN;
        }
        break;
    case STAR_COMING_DOWN:
        DownInScreen();
        if (position.y < 15.5f) {
            screenState = STAR_ON_PATH;
            // Both motions start afresh on landing, because the path stood still while the star
            // was off it.
            if (state == STAR_FLY8) {
                SetBodyMotion(Motion(MOT_FLY8_BODY));
                SetPathMotionAtStart(Motion(MOT_FLY8_PATH));
            } else {
                ChangeFlyMotion();
            }
        }
        break;
    case STAR_STANDING:
        StopInScreen();
        break;
    default:
        break;
    }
}

void CStar::ExecMotion()
{
    if (!body || !bodyMotion)
        return;
    const float s = Scale();
    bodyEnded = false;
    // Type 7 ties the body to the path. ExecMotionEx runs after this and adds the same step to
    // pathFrame, so body and path advance together.
    if (state == STAR_THROUGH && motionType == 7 && bodyMotion != hurtMotion) {
        bodyFrame = pathFrame + g_flySpeed[speedIndex] * 2.0f * s;
        bodyLoops = false;
    } else {
        bodyFrame += 1.5f * s;
        // Off the path the body plays its motion once and then holds.
        bodyLoops = screenState == STAR_ON_PATH;
    }
    const float end = bodyMotion->GetMaxMotionFrame();
    if (bodyFrame >= end) {
        // With an end of 60, a looping motion goes back to its start frame and any other is held
        // at 59. The held one reports bodyEnded again on each later call.
        bodyFrame = bodyLoops ? bodyMotion->GetStartMotionFrame() : end - 1.0f;
        bodyEnded = true;
    }
    body->SetMotion(bodyMotion);
    body->SetFrameMotion(bodyFrame);
    if (scene) {
        sprite.NextFrameSkip(1.0f);
        if (sprite.GetFrame() >= static_cast<float>(CsGetEndFrame(&sprite)))
            sprite.SetFrame(0.0f);
        sprite.CalcScene(false);
    }
}

// Advances the path motion and derives the star's position, its matrix and its shadow from node 0
// of the path object. The early returns leave all of these, and pathEnded, as they were.
void CStar::ExecMotionEx()
{
    const bool through = state == STAR_THROUGH;
    if (through && (motionType == 2 || motionType == 3 || motionType == 4) && batFlag == 1)
        return;
    if (hold || !pathObject || !pathMotion)
        return;
    const float s = Scale();
    pathEnded = false;
    if (through) {
        // A through pass leaves out 10 frames at both ends of its path. With an end of 100 it
        // finishes on reaching 90, then waits at 89, or at start plus 10 if it loops.
        pathMargin = 10.0f;
        pathFrame = std::max(10.0f, pathFrame + g_flySpeed[speedIndex] * 2.0f * s);
    } else {
        pathMargin = 0.0f;
        pathFrame = std::max(0.0f, pathFrame + g_Fly8Speed[speedIndex] * s);
    }
    const float start = pathMotion->GetStartMotionFrame();
    const float end = pathMotion->GetMaxMotionFrame();
    if (pathFrame >= end - pathMargin) {
        pathFrame = pathLoops ? start + pathMargin : end - 1.0f - pathMargin;
        pathEnded = true;
    }
    // The reverse flag has the opposite sense for type 7. Only the frame shown is mirrored:
    // pathFrame still counts up, so the end test above works in both directions. With an end of
    // 100, frame 10 shows 90.
    const bool backwards = through && ((motionType != 7 && reverse == 0) || (motionType == 7 && reverse == 1));
    pathObject->SetMotion(pathMotion);
    pathObject->SetFrameMotion(backwards ? end - pathFrame : pathFrame);

    pathScale = through ? throughScale : fly8Scale;
    const int depth = routes[routeRow][3];
    pathOffset.y = 20.0f;
    if (through) {
        if (motionType == 2)
            pathOffset.y = depth != 0 ? 50.0f : -5.0f;
        else if (motionType == 3)
            pathOffset.y = depth != 0 ? 20.0f : -20.0f;
        else if (motionType == 4)
            pathOffset.y = depth != 0 ? 30.0f : -30.0f;
    }
    // Rows 10 to 15 replace the whole offset, including the height chosen above. Column 8 shifts z
    // from -280, so 50 there gives -230.
    if (routeRow >= 10 && routeRow <= 15)
        pathOffset = KfVectorPoint(0.0f, 200.0f, static_cast<float>(routes[routeRow][8]) - 280.0f);
    pathOffset.w = 1.0f;

    KfMatrixNNGL node0;
    pathObject->GetNodeConverted(&node0, &pathOffset, &pathRotation, &pathScale, 0);
    KfGetMatrixTranslation(&position, &node0);
    position.w = 1.0f;

    PlaceMatrix(&matrix, position, scale);
    // PlaceMatrix starts from a unit matrix, so the turns are built up afresh on each call and do
    // not accumulate.
    KfRotateMatrixY(&matrix, &matrix, rotation.y);
    if (state == STAR_IN || state == STAR_OUT)
        KfRotateMatrixY(&matrix, &matrix, kTurnInOut);
    if (state == STAR_FLY8) {
        KfMatrixNNGL turn;
        KfUnitMatrix(&turn);
        // Only the rotation of the path node is copied, since its translation is already in the
        // matrix as position.
        KfCopyMatrixRotation(&turn, &node0);
        KfMulMatrix4x3(&matrix, &turn, &matrix);
    }
    KfRotateMatrixXYZ(&matrix, &matrix, g_rot.x, g_rot.y, g_rot.z);

    shadowPos = KfVectorPoint(position.x, -100.0f, position.z);
    shadowRot = rotation;
    shadowScale = scale;
    // The shadow lies at a fixed height of -100 and widens as the star moves away from y 200: 2
    // wide at 200, 3 at 90.
    shadowScale.x = shadowScale.z = 2.0f + KfAbs(200.0f - position.y) / 110.0f;
}

// Acts on the pathEnded flag that ExecMotionEx leaves. It first decides on leaving, entering or
// the next row, then runs the blend cycle, and last calls the handler of the state, which carries
// out the requests just made.
void CStar::Update()
{
    const float s = Scale();
    if (pathEnded && !hold) {
        const int next = NextRow(routeRow);
        if (state == STAR_FLY8) {
            if (IsThroughRow(next)) {
                // With a through row next, column 2 counts the extra laps. A value of 2 is used up
                // by two path ends and the third asks to leave; a negative value keeps the star
                // circling.
                if (loopCounter == 0)
                    leavePending = true;
                else if (loopCounter > 0)
                    loopCounter--;
            } else {
                routeRow = next;
            }
        } else if (state == STAR_THROUGH && !IsThroughRow(next)) {
            // Laps, depth and heading of the coming row are loaded at once, while routeRow stays
            // on the through row. Main_Through honours the request only when reverse is 0, so it
            // can wait for a later pass.
            enterPending = true;
            loopCounter = routes[next][2];
            ChangeFlyParam(next);
        }
    }

    // The blend cycle: a wait of 40 frames, then the blend motion once.
    const bool blendRow = routes[routeRow][6] == 1 && screenState == STAR_ON_PATH;
    if (state != STAR_IN && state != STAR_OUT && blendRow) {
        blendWait -= s;
        if (blendWait <= 0.0f) {
            blendWait = 0.0f;
            blendActive = 1;
            // blendOn still holds the previous call's state, so the blend motion is attached only
            // on the first frame of a blend.
            if (!blendOn) {
                blendFrame = 0;
                if (body && blendMotion)
                    body->SetMotionBlend(blendMotion, 0.0f);
            }
        } else {
            blendActive = 0;
        }
    } else {
        blendActive = 0;
    }
    // Reached on the first call after a blend stops, whether it played out or the row, state or
    // screen state ended it early. The wait then starts again from 40.
    if (!blendActive && blendOn) {
        if (body)
            body->ResetMotionBlend();
        blendWait = 40.0f;
        blendFrame = 0;
    }
    if (blendActive) {
        blendFrame += 1.5f * s;
        const float end = blendMotion ? blendMotion->GetMaxMotionFrame() : 0.0f;
        // Refilling the wait is what ends the blend: on the next call it is above zero,
        // blendActive drops to 0 and the reset above runs.
        if (blendFrame > end) {
            blendFrame = end;
            blendWait = 40.0f;
        }
        if (body)
            body->SetMotionBlend(blendFrame);
    }
    blendOn = blendActive;

    switch (state) {
    case STAR_FLY8:
        Main_Fly8();
        break;
    case STAR_IN:
        Main_In();
        break;
    case STAR_OUT:
        Main_Out();
        break;
    case STAR_THROUGH:
        Main_Through();
        break;
    default:
        break;
    }

    PedalSetEffectPos(fxSpark, position);
    KfVectorNNGL weak;
    if (BodyNode(WEAK_NODE, &weak))
        PedalSetEffectPos(fxHurt, weak);
    PedalSetEffectScl(fxBody, KfVectorPoint(10, 10, 10));
}

// Holds a request to leave until the loop passes frame 60, so the star always turns off at the
// same point of its path.
void CStar::Main_Fly8()
{
    if (!leavePending)
        return;
    float p = pathFrame;
    float q = p + 2.5f * Scale();
    const float m = pathMotion ? pathMotion->GetMaxMotionFrame() : 0.0f;
    const int mi = static_cast<int>(m);
    if (m >= 0.0f && mi > 0) {
        // Both ends of the step are cut to whole frames within the loop, and q is lifted by one
        // length if it wrapped. At scale 1, p 59 gives q 61 and the star leaves; p 58 gives q 60
        // and it waits.
        p = static_cast<float>(static_cast<int>(p) % mi);
        q = static_cast<float>(static_cast<int>(q) % mi);
        if (p > q)
            q += m;
    }
    if (p <= 60.0f && 60.0f < q) {
        state = STAR_OUT;
        leavePending = false;
        pathLoops = false;
        SetPathMotionAtStart(Motion(MOT_OUT_PATH));
        SetBodyMotion(Motion(MOT_OUT_BODY));
    }
}

void CStar::Main_In()
{
    if (!pathEnded)
        return;
    state = STAR_FLY8;
    pathLoops = true;
    if (HyMotion* loop = Motion(MOT_FLY8_PATH)) {
        const float start = loop->GetStartMotionFrame();
        const float end = loop->GetMaxMotionFrame();
        // Joins the loop 420 frames past its start if it is longer than that, otherwise at its
        // start.
        SetPathMotion(loop, end - start > 420.0f ? start + 420.0f : start);
    }
    SetBodyMotion(Motion(MOT_FLY8_BODY));
    // The through row stayed current during the whole entry; only now does the row move on.
    routeRow = NextRow(routeRow);
}

namespace {

// The first Through row of the star phase after `row` (wrapping).
int NextThroughRow(const CStar& star, int row)
{
    const int first = PhaseRange[star.starPhase][0], last = PhaseRange[star.starPhase][1];
    int r = row;
    // Tries each row of the phase once, ending with the starting row itself. With rows 4 to 7,
    // starting from 5 tries 6, 7, 4 and 5. If none is a through row, the row is returned
    // unchanged.
    for (int n = 0; n <= last - first; n++) {
        r = star.NextRow(r);
        if (star.IsThroughRow(r))
            return r;
    }
    return row;
}

}  // namespace

// Puts the star on its next through row and restarts both motions. motionType has to be set before
// ChangeFlyMotion, which reads it. The direction is left to the caller; ROUTETYPE's own reverse
// column is not used here.
static void TakeNextThroughRow(CStar& star)
{
    const int r = NextThroughRow(star, star.routeRow);
    star.routeRow = r;
    star.motionType = ROUTETYPE[star.routes[r][0]][1];
    star.speedIndex = star.routes[r][1];
    star.ChangeFlyParam(r);
    star.ChangeFlyMotion();
}

void CStar::Main_Out()
{
    if (!pathEnded)
        return;
    state = STAR_THROUGH;
    if (hold) {
        // No row is taken while the star is held. Main_Through flips reverse when it next takes
        // one, so starting from 1 gives that pass the same 0 as below.
        reverse = 1;
        return;
    }
    reverse = 0;
    TakeNextThroughRow(*this);
}

// Runs when a pass is over. It either switches to the entry path or takes the next through row in
// the opposite direction, so that passes alternate.
void CStar::Main_Through()
{
    if (!pathEnded)
        return;
    if (reverse == 0 && enterPending) {
        enterPending = false;
        state = STAR_IN;
        SetPathMotionAtStart(Motion(MOT_IN_PATH));
        SetBodyMotion(Motion(MOT_IN_BODY));
        return;
    }
    if (hold)
        return;
    reverse ^= 1;
    TakeNextThroughRow(*this);
}

void CStar::UpOutScreen()
{
    position.y += Scale();
    PlaceMatrix(&matrix, position, scale);
    KfRotateMatrixY(&matrix, &matrix, rotation.y);
    if (state == STAR_IN || state == STAR_OUT)
        KfRotateMatrixY(&matrix, &matrix, kTurnInOut);
}

void CStar::DownInScreen()
{
    position.y -= Scale();
    PlaceMatrix(&matrix, position, scale);
}

// Gives the world position of a body node under the current matrix, so the result is only as fresh
// as the last matrix update. On false, out is not written.
bool CStar::BodyNode(int node, KfVectorNNGL* out) const
{
    if (!body || node < 0 || node >= body->GetNodeCount())
        return false;
    KfMatrixNNGL m;
    body->GetNodeConverted(&m, &matrix, node);
    KfGetMatrixTranslation(out, &m);
    out->w = 1.0f;
    return true;
}

// True within 20 frames of the middle of the blend motion. For a motion of 60 frames that is from
// just after 10 to just before 50.
bool CStar::InTurnAwayWindow() const
{
    if (!blendActive || !blendMotion)
        return false;
    const float half = blendMotion->GetMaxMotionFrame() * 0.5f;
    return KfAbs(blendFrame - half) < 20.0f;
}

// Tests a line against the weak point and counts a hit. The hurt timer is not started here but in
// Hurt, so until that is called a further line can count again.
bool CStar::CheckCollision(const IzCollisionLine& line, KfVectorNNGL* out)
{
    if (hurtTimer > 0 || screenState != STAR_ON_PATH)
        return false;
    KfVectorNNGL weak;
    if (!BodyNode(WEAK_NODE, &weak))
        return false;
    // The reach grows with the star: at the starting scale of 2 it is 12.
    if (IzCollisionDistanceP2L(&weak, &line, nullptr) > 2.0f * scale.x * 3.0f)
        return false;
    if (InTurnAwayWindow()) {
        // The sound and effect wait until the last such effect is gone, so repeated lines do not
        // restart them.
        if (!PedalEffectAlive(P08FX_TURNED_AWAY)) {
            PedalStartEffect(P08FX_TURNED_AWAY, PEDALGAME08_BANK, 7, 24, 5, weak.x, weak.y, weak.z);
            PedalSetEffectScl(P08FX_TURNED_AWAY, KfVectorPoint(5, 5, 5));
            PedalSeStart(-1, P08SE_TURNED_AWAY);
        }
        return false;
    }
    if (out)
        *out = weak;
    faceHits++;
    UpdateFace();
    return true;
}

void CStar::Hurt()
{
    if (hurtTimer > 0)
        return;
    hurtTimer = 15;
    // Clears an end left by the previous motion; otherwise the next Main call would take the hurt
    // motion as finished and replace it at once.
    bodyEnded = false;
    // With a heading above zero the body keeps its motion, but the timer, sounds and effect still
    // run.
    if (rotation.y <= 0)
        SetBodyMotion(hurtMotion);
    PedalSeStart(-1, P08SE_HURT_A);
    PedalSeStart(-1, P08SE_HURT_B);
    KfVectorNNGL weak;
    if (!BodyNode(WEAK_NODE, &weak))
        weak = position;
    PedalStartEffect(fxHurt, PEDALGAME08_BANK, 8, 25, 5, weak.x, weak.y, weak.z);
    PedalSetEffectScl(fxHurt, KfVectorPoint(1, 1, 1));
    PedalSetEffectRot(fxHurt, g_rot.x, g_rot.y, g_rot.z);
}

void CStar::SetMotionFaceOn() { SetBodyMotion(Motion(MOT_FACE_ON)); }

void CStar::PlaySparkForStar()
{
    if (PedalEffectAlive(fxSpark))
        PedalKillEffect(fxSpark);
    PedalStartEffect(fxSpark, PEDALGAME08_BANK, 15, 32, 5, position.x, position.y, position.z);
}

void CStar::UpdateFace()
{
    // Six hits bring the first change and eleven the second, at most one per call. SetPhase can
    // raise the stage sooner, which skips the lower threshold.
    if (faceStage == 0 && faceHits >= 6)
        SetStarFace(1);
    else if (faceStage == 1 && faceHits >= 11)
        SetStarFace(2);
}

void CStar::SetStarFace(int n)
{
    // The stage never goes down, but the face shown is the one for n even when n is lower.
    if (n > faceStage)
        faceStage = n;
    face = PedalGetObject3D(PEDALGAME08_BANK, n + 1);
}
