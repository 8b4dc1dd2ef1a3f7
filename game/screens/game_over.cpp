/*
 * Runs a staged game over as a small state machine, plus a caption-only variant that shares its
 * closing logic. CGameOver owns a route walker and up to two figures as child tasks. While the
 * state is 2, Main copies the walker's position, and PreOut moves the camera and puts the figures
 * beside it. Once the route reports that walking has stopped, MainOut makes a single change to
 * state 3, which swaps the motions, restarts the clock and hands the camera to its recorded
 * motion. From then on the elapsed time drives the subtitle, the caption's closing bank and the
 * end of the task, which also waits for signal 0 of the job manager.
 */
#include "game/screens/game_over.h"

#include <algorithm>
#include <cmath>

#include "game/app/data_bank_table.h"
#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/job_que.h"
#include "game/hud/subtitle_mgr.h"
#include "game/players/camera/cam_mgr.h"
#include "game/players/player_mgr.h"
#include "game/render/light_mgr.h"
#include "game/screens/result.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_prim_low.h"
#include "graphics/kf_varn/kf_math.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vertex.h"
#include "graphics/varn/hy_shape_varn.h"

namespace {

// Subtracted once per unpaused route Main without frame-rate scaling, so a full fade from 1 to 0
// takes about 125 calls.
constexpr float kFadeStep = 0.008f;
// Angles are integers with 65536 steps to a turn. Being a power of two, the value minus one serves
// as a wrap mask, for negative angles too.
constexpr int kFullTurn = 0x10000;

// Clears the owner's pointer as well, so a second call on the same object does nothing.
void _destroy(HyObject3D** object)
{
    if (*object)
        (*object)->Destroy();
    *object = nullptr;
}

// Callers pass w as 1 for points and 0 for directions and offsets.
KfVectorNNGL _vec(float x, float y, float z, float w)
{
    KfVectorNNGL v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = w;
    return v;
}

// The caption's closing bank: 2 in the large layout, 5 else.
int _closingBank() { return Screen_LargeLayout(Screen_AspectClass()) ? 2 : 5; }

}  // namespace

// The height comes third in the parameter list, after x and z. The early return sits before
// PushMatrix, so pushes and pops stay paired.
void DrawCircle(float x, float z, float y, float radius, unsigned colour)
{
    HyEnv* env = _hy_env_current;
    if (env == nullptr)
        return;
    env->PushMatrix();
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    const KfVectorNNGL at = _vec(x, y, z, 1.0f);
    KfTranslateMatrix(&m, &m, &at);
    // 0x4000 is a quarter turn about x, which tips the circle from upright to flat on the ground.
    KfRotateMatrixX(&m, &m, 0x4000);
    env->SetCurrentMatrix(&m);
    HyPolygon3DDrawCircle(radius, radius, colour, 0.0f, 0.0f, colour, 8, 0);
    env->PopMatrix();
}

// Called on every Main by both screens, so the caller keeps the latch in *switched. Without it the
// closing animation would be set back to frame 0 on each call after 540 and would never play.
void GameOver_CaptionClose(MlTask* task, CCsPlayer* caption, float elapsed, uint32_t* switched)
{
    if (elapsed > GAMEOVER_CLOSE_TIME && !*switched) {
        *switched = 1;
        caption->SetAnimBankNo(_closingBank());
        caption->SetFrame(0.0f);
        caption->SetLoop(false);
    }
    // Past the end time the task still waits for signal 0, which CameraCtrl clears before its bank
    // requests and sets after them. The IsKilled test keeps a task that lingers after Kill from
    // being killed again.
    if (elapsed > GAMEOVER_END_TIME && g_pJobMgr && g_pJobMgr->GetSignal(0) != 0 && !task->IsKilled())
        task->Kill();
}

// ---- figures ----

CGameOverObj::CGameOverObj(MlTask* parent, HyObject3D* body, HyMotion* bodyMotion, HyObject3D* second,
                           HyMotion* secondMotion, HyObject3D* attachment, const KfVectorNNGL& pos, int turnRate)
    : MlTask(parent), figVisible(1), figPos(pos), figPrevPos(pos), figRootOffset(_vec(0, 0, 0, 0)),
      figTurnRate(turnRate), figRot{}, figTargetRot{}, figBody(body), figBodyMotion(nullptr), figSecond(second),
      figSecondMotion(nullptr), figFrame(0.0f), figSpeed(1.0f), figLoop(1), figNoRootOffset(0),
      figAttachment(attachment), figAttachmentShown(attachment != nullptr ? 1 : 0)
{
    // The initializer list leaves both motions null. SetMotions fills them in and sets the objects
    // to the start frame, so the figure has a valid pose before its first Main.
    SetMotions(bodyMotion, secondMotion);
    Screen_SetReady(this);
}

// The three objects belong to the figure and are destroyed. The motions are only forgotten,
// because the figure merely borrows them.
CGameOverObj::~CGameOverObj()
{
    _destroy(&figBody);
    _destroy(&figSecond);
    _destroy(&figAttachment);
    figBodyMotion = nullptr;
    figSecondMotion = nullptr;
}

// One frame counter drives both objects, so the second object starts at the body motion's start
// frame, not its own. A null body motion gives frame 0 and stops Main from advancing either
// object. figLoop is left alone, so a caller that wants a motion played once must clear it
// separately.
void CGameOverObj::SetMotions(HyMotion* bodyMotion, HyMotion* secondMotion)
{
    figBodyMotion = bodyMotion;
    figSecondMotion = secondMotion;
    figFrame = bodyMotion ? bodyMotion->GetStartMotionFrame() : 0.0f;
    figSpeed = 1.0f;
    if (figBody) {
        figBody->SetMotion(bodyMotion);
        figBody->SetFrameMotion(figFrame);
    }
    if (figSecond) {
        figSecond->SetMotion(secondMotion);
        figSecond->SetFrameMotion(figFrame);
    }
}

void CGameOverObj::Place(const KfVectorNNGL& pos)
{
    // The old position must be saved before it is overwritten. Otherwise the move would measure
    // zero and the figure would never turn to face its path.
    figPrevPos = figPos;
    figPos = pos;
    const float dx = figPos.x - figPrevPos.x;
    const float dz = figPos.z - figPrevPos.z;
    // A figure standing still keeps its angle.
    if (std::sqrt(dx * dx + (figPos.y - figPrevPos.y) * (figPos.y - figPrevPos.y) + dz * dz) != 0.0f)
        figTargetRot.y = KfArcTan2(dx, dz);
}

// Eases towards the target by a share of the remaining angle and takes the shorter way round. With
// rate 1024 and a quarter turn left (16384) the step is 1024 * 16384 / 8192 = 2048. From 0x0100 to
// 0xFF00 the difference is 65024, so it goes down by 1024 * 512 / 8192 = 64. The step is per call,
// not scaled by frame rate.
int CGameOverObj::TurnStep(int y, int target, int rate)
{
    const int diff = (target - y) & (kFullTurn - 1);
    // Within a quarter of the rate the angle snaps to the target, because the shrinking step would
    // truncate to zero near the end. This needs a rate of roughly 180 or more: at 100 the snap
    // zone is 25, yet differences from 26 to 81 give a step of 0 and the turn would stall.
    const int near = rate / 4;
    if (near < diff && diff < kFullTurn - near) {
        // The shorter way round: down when the difference passes half a turn.
        if (diff > 0x8000)
            return (y - int(float(rate) * float(kFullTurn - diff) / 8192.0f)) & (kFullTurn - 1);
        return (y + int(float(rate) * float(diff) / 8192.0f)) & (kFullTurn - 1);
    }
    return target & (kFullTurn - 1);
}

// Only the y angle is turned; x and z of the target are not used here. The second object follows
// the body's counter, so without a body motion neither advances.
void CGameOverObj::Main()
{
    if (Screen_Paused() || !Screen_IsReady(this))
        return;
    figRot.y = TurnStep(figRot.y, figTargetRot.y, figTurnRate);
    if (figBodyMotion) {
        figFrame += figSpeed * FrameRateMgr_GetScale();
        const float last = figBodyMotion->GetMaxMotionFrame();
        // A looping motion restarts at its start frame and drops any overshoot. A motion played
        // once is held on its last frame.
        if (figFrame >= last)
            figFrame = figLoop ? figBodyMotion->GetStartMotionFrame() : last;
        if (figBody)
            figBody->SetFrameMotion(figFrame);
        if (figSecond)
            figSecond->SetFrameMotion(figFrame);
    }
}

// Cancels the forward travel built into the body's motion, so that figPos alone decides where the
// figure stands. If node 1 has moved to z = 3 and the figure is unrotated, the offset becomes -3
// along z. Rotating the offset by the figure's angles makes it point back along the way the figure
// faces.
void CGameOverObj::MainOut()
{
    if (Screen_Paused() || !Screen_IsReady(this) || figBody == nullptr)
        return;
    KfMatrixNNGL node;
    KfUnitMatrix(&node);
    figBody->GetNodeMatrix(&node, 1);
    KfMatrixNNGL turn;
    KfUnitMatrix(&turn);
    KfRotateMatrixXYZ(&turn, &turn, figRot.x, figRot.y, figRot.z);
    const KfVectorNNGL back = _vec(0.0f, 0.0f, -node.m[14], 0.0f);
    KfCalcVector(&figRootOffset, &turn, &back);
}

void CGameOverObj::Draw()
{
    if (!Screen_IsReady(this) || !figVisible)
        return;
    Hud_SetLayer(5);
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    KfTranslateMatrix(&m, &m, &figPos);
    // The offset is already rotated, so it is applied before the rotation below. The fall sets
    // figNoRootOffset, which lets the motion itself carry the body away from figPos.
    if (!figNoRootOffset)
        KfTranslateMatrix(&m, &m, &figRootOffset);
    KfRotateMatrixXYZ(&m, &m, figRot.x, figRot.y, figRot.z);
    if (figBody)
        figBody->Draw(&m);
    if (figSecond)
        figSecond->Draw(&m);
    // The attachment follows a node of the body, so it needs the body's current pose. The node
    // matrix is combined with the figure's matrix to bring it into the world.
    if (figAttachmentShown && figAttachment && figBody) {
        KfMatrixNNGL node;
        KfUnitMatrix(&node);
        figBody->GetNodeMatrix(&node, GAMEOVER_ATTACH_NODE);
        KfMatrixNNGL carried;
        KfMulMatrix4x3(&carried, &node, &m);
        figAttachment->Draw(&carried);
    }
}

// ---- route ----

CGameOverRoute::CGameOverRoute(MlTask* parent, const std::vector<float>& pointsXZ, float speed, float limit,
                               float walkY)
    : MlTask(parent), routePointCount(int(pointsXZ.size() / 2)), routeWalking(1), routeSegment(0),
      routeSegmentLength(0.0f), routeSegmentDone(0.0f), routeTotal(0.0f), routeLimit(limit), routeWalkPos{},
      routeFading(0), routeFade(1.0f), routeSpeed(speed), routePoint(pointsXZ)
{
    // Drops a stray last value when the list has an odd length: 7 floats make 3 points and keep 6
    // values.
    routePoint.resize(size_t(routePointCount) * 2);
    if (routePointCount < 2) {
        // A route of one point or none has nothing to walk.
        routeWalking = 0;
        // Two points' worth of values must exist even for an empty route, because the constructor
        // and Draw read segment 0 directly. A single point is doubled, which gives a segment of
        // length 0 at that spot. routePointCount keeps the true count.
        routePoint.resize(4, 0.0f);
        if (routePointCount == 1) {
            routePoint[2] = routePoint[0];
            routePoint[3] = routePoint[1];
        }
    }
    routeSegmentLength = GetWalkingDist(0);
    routeWalkPos = _vec(routePoint[0], walkY, routePoint[1], 1.0f);
    Screen_SetReady(this);
}

void CGameOverRoute::GetWalkingPos(KfVectorNNGL& out) const { out = routeWalkPos; }

// Length of segment i, which uses values 2i to 2i + 3. With three points (6 values) segment 1
// passes the bound, as 5 < 6, and segment 2 returns 0, as 7 is past the end.
float CGameOverRoute::GetWalkingDist(int i) const
{
    if (i < 0 || size_t(i + 1) * 2 + 1 >= routePoint.size())
        return 0.0f;
    const float dx = routePoint[2 * i] - routePoint[2 * i + 2];
    const float dz = routePoint[2 * i + 1] - routePoint[2 * i + 3];
    return std::sqrt(dx * dx + dz * dz);
}

// Only starts the fade; Main lowers the value. It does not stop the walk, so the caller checks
// routeWalking first.
void CGameOverRoute::EnableFade()
{
    routeFading = 1;
    routeFade = 1.0f;
}

// The top byte stays 0xFF, so the band darkens to black instead of turning transparent. At 1 the
// result is 0xFFFF4010, at 0.5 it is 0xFF7F2008. The fade must stay within 0 to 1, or a channel
// would spill into its neighbour.
uint32_t CGameOverRoute::ColourA(float a)
{
    return 0xFF000000u + uint32_t(int(255.0f * a)) * 0x10000u + uint32_t(int(64.0f * a)) * 0x100u +
           uint32_t(int(16.0f * a));
}

// Same scheme as ColourA with darker values: 0xFF641800 at 1 and 0xFF320C00 at 0.5.
uint32_t CGameOverRoute::ColourB(float a)
{
    return 0xFF000000u + uint32_t(int(100.0f * a)) * 0x10000u + uint32_t(int(24.0f * a)) * 0x100u;
}

// Walking and fading are independent steps. When the walk stops during a call, the position is
// still updated below, so the walker comes to rest on its final spot and not one step short.
void CGameOverRoute::Main()
{
    if (Screen_Paused() || !Screen_IsReady(this))
        return;
    if (routeWalking) {
        const float step = routeSpeed * FrameRateMgr_GetScale();
        routeSegmentDone += step;
        routeTotal += step;
        // The excess is carried into the next segment to keep the speed even round corners: 10.5
        // walked on a segment of length 10 starts the next one at 0.5. At most one segment is
        // passed per call. The index stops at routePointCount - 2, the last segment that has an
        // end point.
        if (routeSegmentDone >= routeSegmentLength) {
            if (routeSegment < routePointCount - 2) {
                routeSegment++;
                routeSegmentDone -= routeSegmentLength;
                routeSegmentLength = GetWalkingDist(routeSegment);
            } else {
                routeWalking = 0;
            }
        }
        // The limit is tested after the step, so the walker may stop up to one step beyond it.
        if (routeTotal >= routeLimit)
            routeWalking = 0;
        // The last segment's end holds the walker: never past the last point.
        const float t = routeSegmentLength > 0.0f ? std::min(routeSegmentDone / routeSegmentLength, 1.0f) : 1.0f;
        const int i = routeSegment;
        routeWalkPos.x = routePoint[2 * i] + (routePoint[2 * i + 2] - routePoint[2 * i]) * t;
        routeWalkPos.z = routePoint[2 * i + 1] + (routePoint[2 * i + 3] - routePoint[2 * i + 1]) * t;
    }
    if (routeFading)
        routeFade = std::max(0.0f, routeFade - kFadeStep);
}

// Builds a flat rectangle around the line from a to b. With the line's direction written as (sin,
// cos) of theta in x and z, the cosine and sine of -theta give the perpendicular, scaled here to
// half the width. The vertices are already in world space, hence the unit matrix.
void CGameOverRoute::_band(float ax, float az, float bx, float bz, float halfWidth, float y, uint32_t colour) const
{
    const int theta = KfArcTan2(ax - bx, az - bz);
    const float c = KfCos(-theta) * halfWidth;
    const float s = KfSin(-theta) * halfWidth;
    const KfPolygonVertex v[4] = {
        {ax + c, y, az + s, colour},
        {ax - c, y, az - s, colour},
        {bx + c, y, bz + s, colour},
        {bx - c, y, bz - s, colour},
    };
    KfMatrixNNGL unit;
    KfUnitMatrix(&unit);
    if (HyPrimitiveBegin()) {
        HyPrimitiveSetType(HY_PRIM_3D_POLYGON, 0);
        HyPrimitiveSetPolygonVertex(v, 4, 4, &unit);
        HyPrimitiveEnd();
    }
}

// The border is wider (1.5 against 1.0) and lies 0.02 lower, so it shows as a rim of 0.5 on each
// side without fighting the line for depth. Only the start gets a round joint; the end is covered
// by the next segment or by the walker's own circles.
void CGameOverRoute::_segment(float ax, float az, float bx, float bz, uint32_t a, uint32_t b) const
{
    _band(ax, az, bx, bz, 1.0f, 0.12f, a);
    DrawCircle(ax, az, 0.12f, 1.0f, a);
    _band(ax, az, bx, bz, 1.5f, 0.1f, b);
    DrawCircle(ax, az, 0.1f, 1.5f, b);
}

void CGameOverRoute::Draw()
{
    if (!Screen_IsReady(this))
        return;
    const uint32_t a = ColourA(routeFade);
    const uint32_t b = ColourB(routeFade);
    // Finished segments are drawn whole. The current one is drawn only as far as the walker, whose
    // circles then round off the open end.
    for (int i = 0; i < routeSegment; i++)
        _segment(routePoint[2 * i], routePoint[2 * i + 1], routePoint[2 * i + 2], routePoint[2 * i + 3], a, b);
    const int i = routeSegment;
    _segment(routePoint[2 * i], routePoint[2 * i + 1], routeWalkPos.x, routeWalkPos.z, a, b);
    DrawCircle(routeWalkPos.x, routeWalkPos.z, 0.12f, 1.0f, a);
    DrawCircle(routeWalkPos.x, routeWalkPos.z, 0.1f, 1.5f, b);
}

// ---- the staged game over ----

CGameOver::CGameOver(MlTask* parent, const GameOverSetup& setup)
    : MlTask(parent), goElapsed(0.0f), goFigure{}, goRoute(nullptr),
      goCameraMotion(setup.cameraMotion), goState(setup.state), goGroundScene(nullptr), goGroundCrops(nullptr),
      goCaptionScene(nullptr), goCaptionCrops(nullptr), goWalkPos{}, goCamPos{}, goCamTarget{}, goCamUp{},
      goCaptionSwitched(0), goBanksRequested(0), goCamDist(setup.camDist), goSwayAmp(setup.swayAmp),
      goSwayPhase(0.0f)
{
    // A figure that is not present leaves its slot null, so every later use of goFigure checks it.
    for (int p = 0; p < 2; p++) {
        const GameOverFigureSetup& f = setup.figure[p];
        if (f.present)
            goFigure[p] = new CGameOverObj(this, f.body, f.bodyMotion, f.second, f.secondMotion, f.attachment, f.pos,
                                           f.turnRate);
    }
    goRoute = new CGameOverRoute(this, setup.routePoints, setup.routeSpeed, setup.routeLimit, setup.walkY);
    // Fetched at once because state 1 never refreshes the position, and CameraCtrl may need it
    // before the first Main.
    goRoute->GetWalkingPos(goWalkPos);
    if (Screen_BankLoaded(GAMEOVER_BANK) && setup.groundScene >= 0) {
        Screen_BuildSprite(&goGroundSprite, &goGroundCrops, &goGroundScene, nullptr, GAMEOVER_BANK,
                           setup.groundScene, setup.groundCrops, setup.groundTexture, CS_DEFAULT_PRIORITY);
        goGroundSprite.SetLoop(true);
    }
    if (Screen_BankLoaded(GAMEOVER_BANK) && setup.captionScene >= 0) {
        // The caption takes the same crops and texture entries as the ground sprite but gets a
        // crops object of its own, so each sprite can be freed on its own.
        goCaptionCrops = CsNewCrops(GAMEOVER_BANK, setup.groundCrops, setup.groundTexture);
        goCaptionScene = CsNewScene(GAMEOVER_BANK, setup.captionScene);
        goCaptionSprite.Initialize(goCaptionCrops, goCaptionScene, 0, setup.captionSpeed, CS_DEFAULT_PRIORITY);
    }
    Screen_SetReady(this);
}

// The sprites' scenes and crops are released before their banks are asked to be freed. The camera
// motion is left alone because the creator keeps it.
CGameOver::~CGameOver()
{
    if (goRoute)
        goRoute->Kill();
    Screen_FreeSprite(&goGroundSprite, &goGroundCrops, &goGroundScene);
    Screen_FreeSprite(&goCaptionSprite, &goCaptionCrops, &goCaptionScene);
    Screen_StreamStop(0);
    if (g_pJobMgr) {
        for (int bank : {GAMEOVER_BANK, GAMEOVER_BANK_COMMON, GAMEOVER_BANK_ZPALL, GAMEOVER_BANK_ZP01A,
                         GAMEOVER_BANK_ZP02A})
            g_pJobMgr->ReqFreeDataBank(bank, 0);
    }
}

// Follows the walker in states 1 and 2, then plays the recorded motion in state 3. The distance
// and sway advance even when there is no camera.
void CGameOver::CameraCtrl()
{
    HyCamera* cam = g_CamMgr ? g_CamMgr->GetCamera(5) : nullptr;
    const float z = goWalkPos.z;
    if (goState == 1 || goState == 2) {
        // Closes an eighth of the gap to z - 32.5 on each call. With the walker at 132.5 and a
        // distance of 0, the next value is 12.5 on the way to 100. The clamp keeps the camera
        // within the ground's range.
        goCamDist = std::clamp(goCamDist - (32.5f - z + goCamDist) * 0.125f, 0.0f, 700.0f);
        goCamPos = _vec(0.0f, 125.0f, goCamDist + 38.5f, 1.0f);
        // The target is shifted 0.001 in z because looking exactly straight down would make the
        // view direction parallel to the up vector and leave the camera's orientation undefined.
        goCamTarget = _vec(0.0f, 0.0f, goCamDist + 38.501f, 1.0f);
        goCamUp = _vec(0.0f, 1.0f, 0.0f, 0.0f);
        if (cam) {
            cam->SetPosition(&goCamPos);
            cam->SetTarget(&goCamTarget);
            cam->SetUpVector(&goCamUp);
            cam->SetRoll(0);
            cam->SetNNFovy(7645);
            cam->SetNNZNear(1.0f);
            cam->SetNNZFar(4096.0f);
        }
        return;
    }
    if (goState != 3)
        return;
    // Now closes a sixteenth of the gap to z - 44.5, with no clamp: from 100 with the walker at
    // 132.5 it moves to 99.25.
    goCamDist = goCamDist - (44.5f + goCamDist - z) * 0.0625f;
    if (goCameraMotion) {
        goCameraMotion->AddFrame(FrameRateMgr_GetScale());
        if (!goBanksRequested && goCameraMotion->GetFrame() > 300.0f) {
            // The reload: every resident bank of the third group that is
            // not in, with the table's buffer flag, run to its end.
            if (g_pJobMgr) {
                // Signal 0 is cleared before the requests and set after them, since
                // GameOver_CaptionClose reads it as permission to end. An old value left standing
                // could end the screen before the reload.
                g_pJobMgr->SetSignal(0, 0);
                for (int bank = 0; bank < DATA_BANK_NUM; bank++) {
                    if (DataBankTypeTable[bank].group == DATA_BANK_GROUP_RESIDENT2 && !Screen_BankLoaded(bank))
                        g_pJobMgr->ReqEntryDataBank(bank, 0, DataBankTypeTable[bank].bufferFlag);
                }
                g_pJobMgr->SetSignal(0, 1);
                g_pJobMgr->Flush();
            }
            // Set even without a job manager, so the request block is entered once per game over.
            goBanksRequested = 1;
        }
    }
    if (cam) {
        // The motion sets the camera first and the translations are added on top, so this order
        // matters. The phase runs from 0 to 1 in about 100 calls and is mapped to a quarter turn,
        // giving a sideways move that starts fast and settles at goSwayAmp. At phase 0.5 it has
        // covered about 0.71 of the way.
        cam->ExecMotion(goCameraMotion, 1);
        goSwayPhase = std::min(1.0f, goSwayPhase + 0.01f);
        cam->TranslateX(KfSin(int(goSwayPhase * float(0x4000))) * goSwayAmp);
        cam->TranslateZ(38.5f + goCamDist);
    } else {
        goSwayPhase = std::min(1.0f, goSwayPhase + 0.01f);
    }
    // Bank 0 is the opening bank MainOut picks for the large layout; past frame 60 it gives way to
    // bank 1.
    if (goCaptionSprite.GetAnimBankNo() == 0 && goCaptionSprite.GetFrame() > 60.0f) {
        goCaptionSprite.SetAnimBankNo(1);
        goCaptionSprite.SetFrame(0.0f);
    }
}

// Once the state is 3 the figures are no longer placed, so they fall where they stood and the
// target angle reset by MainOut is not overwritten.
void CGameOver::PreOut()
{
    if (Screen_Paused())
        return;
    CameraCtrl();
    if (goState != 1 && goState != 2)
        return;
    const KfVectorNNGL& w = goWalkPos;
    // 0 or 1 means that only that player's figure is staged and the other is hidden; any other
    // value shows both, as does a missing player manager.
    const int joined = pPlayerMgr ? pPlayerMgr->GetUntilPlayer() : 2;
    const KfVectorNNGL first = _vec(w.x + 5.0f, w.y, w.z + 0.8f, w.w);
    const KfVectorNNGL second = _vec(w.x - 5.5f, w.y, w.z - 0.8f, w.w);
    if (goFigure[0]) {
        if (joined == 1)
            goFigure[0]->figVisible = 0;
        else
            goFigure[0]->Place(first);
    }
    if (goFigure[1]) {
        if (joined == 0)
            goFigure[1]->figVisible = 0;
        else
            goFigure[1]->Place(second);
    }
}

void CGameOver::Main()
{
    if (Screen_Paused() || !IsReady())
        return;
    goElapsed += FrameRateMgr_GetScale();
    if (goState == 2 && goRoute)
        goRoute->GetWalkingPos(goWalkPos);
    if (goState == 3) {
        // A caption speed below 1 doubles as the mark that the subtitle is still due. Raising it
        // to 1 makes this run once, and a setup that already starts at 1 gets no subtitle.
        if (goElapsed > GAMEOVER_SUBTITLE_TIME && goCaptionSprite.GetSpeed() < 1.0f) {
            goCaptionSprite.SetSpeed(1.0f);
            STMgr_WriteSubTitle(1, GAMEOVER_SUBTITLE_LINE, 360.0f, 30.0f, 0);
        }
        GameOver_CaptionClose(this, &goCaptionSprite, goElapsed, &goCaptionSwitched);
    }
    CsStep(&goGroundSprite);
}

// Performs the change from state 2 to 3 once the walker has stopped. A route with fewer than two
// points is never walking, so the fall then starts on the first call.
void CGameOver::MainOut()
{
    if (goState != 2 || goRoute == nullptr || goRoute->routeWalking)
        return;
    if (goCameraMotion)
        goCameraMotion->SetFrame(0.0f);
    // A zero target turns both figures back to one common direction for the fall, at the slower
    // rate set in SetFallingMotion.
    for (CGameOverObj* f : goFigure) {
        if (f)
            f->figTargetRot = KfRotationNNGL{};
    }
    goRoute->EnableFade();
    SetFallingMotion();
    // The walker's final x becomes the sway amplitude, so the camera slides sideways from the
    // centre line until it is level with the walker.
    goSwayAmp = goWalkPos.x;
    goSwayPhase = 0.0f;
    goCaptionSprite.SetFrame(0.0f);
    goCaptionSprite.SetAnimBankNo(Screen_LargeLayout(Screen_AspectClass()) ? 0 : 3);
    goState = 3;
}

// The second figure has two sets of motions, one for falling alone and one for falling beside the
// first.
void CGameOver::SetFallingMotion()
{
    // A motion of the other kind (HMAT) is not taken here.
    const bool secondAlone = pPlayerMgr && pPlayerMgr->GetUntilPlayer() == 1;
    CGameOverObj* f0 = goFigure[0];
    CGameOverObj* f1 = goFigure[1];
    if (f0)
        f0->SetMotions(DataMgr_GetNodeMotion(GAMEOVER_BANK_ZP01A, 12), DataMgr_GetNodeMotion(GAMEOVER_BANK_ZP01A, 13));
    if (f1) {
        if (secondAlone)
            f1->SetMotions(DataMgr_GetNodeMotion(GAMEOVER_BANK_ZP02A, 28),
                           DataMgr_GetNodeMotion(GAMEOVER_BANK_ZP02A, 29));
        else
            f1->SetMotions(DataMgr_GetNodeMotion(GAMEOVER_BANK_ZP02A, 27),
                           DataMgr_GetNodeMotion(GAMEOVER_BANK_ZP02A, 30));
    }
    for (CGameOverObj* f : goFigure) {
        if (f == nullptr)
            continue;
        // These follow SetMotions so the fall plays once and holds its last frame, with the body's
        // own travel left visible.
        f->figLoop = 0;
        f->figNoRootOffset = 1;
        f->figTurnRate = GAMEOVER_FALL_TURN_RATE;
    }
    Screen_StreamStart(0, GAMEOVER_STREAM);
    // Restarts the clock, so the subtitle at 100, the closing at 540 and the end at 600 are all
    // counted from the fall and not from the screen's creation.
    goElapsed = 0.0f;
}

void CGameOver::Draw()
{
    if (!IsReady())
        return;
    const CsFrameScope frame(Screen_LayoutFrame());
    if (Hud_SetLayer(5)) {
        if (pLightMgr)
            pLightMgr->SetLightScene(4);
        HyEnv* env = _hy_env_current;
        KfMatrixNNGL m;
        KfUnitMatrix(&m);
        // Three quarters of a turn about x lays the ground sprite flat. The matrix is set
        // directly, without a push, so the unit matrix has to be restored after drawing.
        KfRotateMatrixXYZ(&m, &m, 0xC000, 0x8000, 0);
        if (env)
            env->SetCurrentMatrix(&m);
        // The ground darkens with the route's own fade value, which keeps the two in step.
        const float fade = goRoute ? goRoute->routeFade : 1.0f;
        goGroundSprite.colorR = goGroundSprite.colorG = goGroundSprite.colorB = fade;
        if (goGroundScene)
            goGroundSprite.Draw3D(nullptr);
        KfUnitMatrix(&m);
        if (env)
            env->SetCurrentMatrix(&m);
    }
    if (goState == 3) {
        Hud_SetLayer(16);
        // The caption's frame advances here and not in Main. CameraCtrl's change of bank depends
        // on that frame.
        CsStep(&goCaptionSprite);
        CsDraw(&goCaptionSprite, nullptr);
    }
}

// ---- the caption alone ----

CTinyGameOver::CTinyGameOver(MlTask* parent, int sceneEntry, int cropsEntry, int textureEntry, float speed)
    : MlTask(parent), tinyElapsed(0.0f), tinyScene(nullptr), tinyCrops(nullptr), tinySwitched(0)
{
    // Without the bank no sprite is built, but the timer still runs and the task can still end.
    if (Screen_BankLoaded(GAMEOVER_BANK)) {
        Screen_BuildSprite(&tinySprite, &tinyCrops, &tinyScene, nullptr, GAMEOVER_BANK, sceneEntry, cropsEntry,
                           textureEntry, CS_DEFAULT_PRIORITY);
        tinySprite.SetSpeed(speed);
    }
    Screen_SetReady(this);
}

CTinyGameOver::~CTinyGameOver()
{
    Screen_FreeSprite(&tinySprite, &tinyCrops, &tinyScene);
    Screen_StreamStop(0);
    if (g_pJobMgr)
        g_pJobMgr->ReqFreeDataBank(GAMEOVER_BANK, 0);
}

void CTinyGameOver::Main()
{
    if (Screen_Paused() || !Screen_IsReady(this))
        return;
    tinyElapsed += FrameRateMgr_GetScale();
    // Runs before the step, so a switch to the closing bank takes effect from its frame 0 in the
    // same call.
    GameOver_CaptionClose(this, &tinySprite, tinyElapsed, &tinySwitched);
    CsStep(&tinySprite);
}

void CTinyGameOver::Draw()
{
    if (!Screen_IsReady(this))
        return;
    Hud_SetLayer(16);
    CsDraw(&tinySprite, nullptr);
}
