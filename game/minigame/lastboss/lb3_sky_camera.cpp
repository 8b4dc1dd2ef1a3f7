// The sky of the last boss's third phase, the camera that follows the boss,
// and the drawing of a play frame.
#include <algorithm>
#include <cmath>

#include "game/minigame/lastboss/last_boss03.h"
#include "game/minigame/lastboss/lb1_common.h"
#include "game/minigame/lastboss/lb3_balls.h"
#include "game/minigame/lastboss/lb3_common.h"
#include "game/players/camera/camera_ctrl.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

// Amount each layer's UV offset drops per unit of frame scale. At scale 1 a full wrap takes 1000
// steps for the first layer, 500 for the second and about 667 for the third, so the layers drift
// apart.
constexpr float kLayerSpeed[3] = {0.001f, 0.002f, 0.0015f};
// Longest move of the look-at point in one call of _approachTarget. It is not multiplied by the
// frame scale, so the speed depends on how often UpdateCamera runs.
constexpr float kFollowStep = 1.0f;
constexpr float kFollowMaxX = 25.0f;
constexpr float kFollowMaxY = 213.0f;

const KfVectorNNGL kRestPos = KfVectorPoint(0.0f, 200.0f, 0.0f);
const KfVectorNNGL kRestTarget = KfVectorPoint(0.0f, 200.0f, -100.0f);
const KfVectorNNGL kUp = KfVectorPoint(0.0f, 1.0f, 0.0f);

}  // namespace

// ---------------------------------------------------------------------------
// CSKY

CSKY::CSKY()
    : layer1(lb3::Model(2)),
      layer2(lb3::Model(3)),
      layer3(lb3::Model(4)),
      uvOffset1(0.0f),
      uvOffset2(0.5f),
      uvOffset3(0.9f),
      ambientTimer(60.0f),
      skyPackage(nullptr),
      skyTrunk(nullptr)
{
    position.Set(0.0f, 500.0f, -1300.0f);
    // Puts the two shifted layers at their start offsets at once. The first layer starts at 0 and
    // gets its offset in the first Update.
    if (layer2 != nullptr)
        layer2->SetUvOffset(uvOffset2, 1.0f);
    if (layer3 != nullptr)
        layer3->SetUvOffset(uvOffset3, 1.0f);
    skyPackage = lb3::Package(19, 39);
    lb1::TrunkRestart(&skyTrunk, skyPackage);
}

CSKY::~CSKY()
{
    // The trunk was started from skyPackage, so it goes before the package.
    lb1::TrunkDelete(&skyTrunk);
    lb3::PackageDelete(&skyPackage);
}

// Shows each offset before moving it, so the first step still draws the constructor's start
// values.
void CSKY::Update()
{
    const float dt = lb1::Scale();
    HyObject3D* layers[3] = {layer1, layer2, layer3};
    float* offsets[3] = {&uvOffset1, &uvOffset2, &uvOffset3};
    for (int i = 0; i < 3; i++) {
        if (layers[i] != nullptr)
            layers[i]->SetUvOffset(*offsets[i], 1.0f);
        *offsets[i] -= kLayerSpeed[i] * dt;
        // Keeps the offset from running ever further below zero: 0 - 0.001 becomes 0.999. One
        // addition is enough as long as a step takes less than a whole unit.
        if (*offsets[i] < 0.0f)
            *offsets[i] += 1.0f;
    }
    ambientTimer -= dt;
    if (ambientTimer <= 0.0f) {
        // Waits at least 150 units plus a random part, against 60 for the first sound. The timer
        // is assigned rather than added to, so any overshoot below zero is dropped.
        ambientTimer = KfRandom(30.0f) + 30.0f + 120.0f;
        lb1::Se(-1, lb3::Random(101) % 2 != 0 ? 1870045 : 1870046);
    }
    if (skyTrunk != nullptr) {
        KfMatrixNNGL m = lb3::Translation(lb3::Add(position, KfVectorPoint(0.0f, -740.0f, -1310.0f)));
        // Halves the 3x3 part (indices 0-2, 4-6 and 8-10) and leaves the translation in 12-14
        // alone, so the effect shrinks without moving toward the origin.
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++)
                m.m[r * 4 + c] *= 0.5f;
        lb1::TrunkFollow(skyTrunk, m);
    }
}

void CSKY::Draw()
{
    for (HyObject3D* layer : {layer1, layer2, layer3})
        if (layer != nullptr)
            layer->Draw(&position, &rotation, &scale);
    if (skyTrunk != nullptr) {
        lb3::TrunkDraw(skyTrunk);
        // Loops the effect: an ended trunk is started again here, in the draw, and gets its place
        // from the next Update.
        if (skyTrunk->IsEnd())
            lb1::TrunkRestart(&skyTrunk, skyPackage);
    }
}

// ---------------------------------------------------------------------------
// Camera

void CLastBoss03::InitCamera()
{
    // The view vectors are kept twice, in this class and in the controller. The follow code eases
    // this class's copy and then writes it to the controller, so both must start from the same
    // rest values.
    cameraCtrl = SharedPointer<CCameraCtrl>(new CCameraCtrl);
    viewPos = kRestPos;
    viewTarget = kRestTarget;
    viewUp = kUp;
    CCameraCtrl* c = cameraCtrl.Get();
    c->restPos = viewPos;
    c->target = viewTarget;
    c->up = viewUp;
}

// Moves viewTarget at most kFollowStep toward the goal. With the goal 4 units away it covers a
// quarter of the difference; at 1 unit or less it lands exactly, which also keeps a zero length
// out of the division.
void CLastBoss03::_approachTarget(const KfVectorNNGL& goal)
{
    const KfVectorNNGL d = lb3::Sub(goal, viewTarget);
    const float len = lb3::Length(d);
    if (len <= kFollowStep)
        viewTarget = goal;
    else
        viewTarget = lb3::Add(viewTarget, lb3::Mul(d, kFollowStep / len));
}

// Chooses the camera by boss state: following the weak point, playing a camera motion, easing back
// to rest, or standing at rest. Does nothing until both the controller and the boss exist.
void CLastBoss03::UpdateCamera()
{
    CCameraCtrl* c = cameraCtrl.Get();
    if (c == nullptr || boss == nullptr)
        return;
    const int s = boss->state;
    if (s >= BS_CIRCLE && s <= 5) {
        KfVectorNNGL goal = kRestTarget;
        // A weak point nearer than z -10 gives no usable line toward the plane at z -100, so the
        // goal stays at the rest target.
        if (boss->weakPointPos.z <= -10.0f) {
            IzCollisionLine line;
            line.pos = kRestPos;
            line.vec = lb3::Sub(boss->weakPointPos, viewPos);
            // With w at 0 the vector is a direction, not a point.
            line.vec.w = 0.0f;
            // Plane through the rest target facing -z. Its crossing with the line to the weak
            // point gives a look-at point at a fixed depth, however far away the boss is.
            KfVectorNNGL plane[2] = {kRestTarget, KfVectorDirection(0.0f, 0.0f, -1.0f)};
            KfVectorNNGL cut = kRestTarget;
            IzCollisionDistanceL2PL(&line, plane, &cut);
            // In BS_CIRCLE just the height follows, with x held at 0. In the other states x is
            // held within 25 either way, and y has an upper limit but no lower one: a crossing at
            // (40, 230, -100) gives the goal (25, 213, -100).
            const float x = s == BS_CIRCLE ? 0.0f : std::min(kFollowMaxX, std::max(-kFollowMaxX, cut.x));
            goal = KfVectorPoint(x, std::min(cut.y, kFollowMaxY), cut.z);
        }
        _approachTarget(goal);
        c->restPos = viewPos;
        c->target = viewTarget;
        c->up = viewUp;
        return;
    }
    if (s >= BS_FINAL_REGEN && s <= BS_FINAL_SWING) {
        const int sel = s == BS_FINAL_REGEN ? 13 : s == BS_FINAL_SWING ? 16 : 14;
        const int entry = sel == 13 ? 41 : sel == 16 ? 40 : 42;
        // Fetches the camera motion when the selection changes, not on each step.
        if (cameraMotionSel != sel) {
            c->motion = lb3::CameraMotion(entry);
            // Mode 4 is set up once. Going from one final motion to the next skips this, as the
            // frame is taken from the boss below anyway.
            if (c->mode != 4) {
                if (c->motion != nullptr)
                    c->motion->SetFrame(0.0f);
                c->mode = 4;
                c->counter = 0;
                c->delay = 0.0f;
            }
            cameraMotionSel = sel;
        }
        if (c->motion != nullptr) {
            const float last = c->motion->GetMaxMotionFrame() - 1.0f;
            // The boss's own motion frame drives the camera, which keeps the two in step. The
            // frame is held between 1 and the motion's maximum less 1, so a 200-frame motion uses
            // 1 to 199.
            c->motion->SetFrame(std::min(last, std::max(1.0f, boss->motionFrame)));
        }
        viewPos = kRestPos;
        return;
    }
    // Eases the target back while position and up vector stay as they are, so there is no cut when
    // the boss goes down or retreats.
    if (s == BS_DOWN || s == BS_RETREAT) {
        _approachTarget(kRestTarget);
        c->target = viewTarget;
        return;
    }
    // The remaining states jump to the rest view without easing.
    viewPos = kRestPos;
    viewTarget = kRestTarget;
    viewUp = kUp;
    c->restPos = viewPos;
    c->target = viewTarget;
    c->up = viewUp;
}

// ---------------------------------------------------------------------------
// Drawing of a play frame

void CLastBoss03::Draw()
{
    // The camera is drawn first and the sky next, before the boss and the effects in front of it.
    // GS_CUTIN and GS_FINAL stop after the sky, and game states other than these and GS_BATTLE
    // draw nothing.
    CCameraCtrl* c = cameraCtrl.Get();
    if (gameState == GS_CUTIN || gameState == GS_FINAL) {
        if (c != nullptr)
            c->DrawLastBoss03();
        if (sky.Get() != nullptr)
            sky->Draw();
        return;
    }
    if (gameState != GS_BATTLE)
        return;
    if (c != nullptr)
        c->DrawLastBoss03();
    if (sky.Get() != nullptr)
        sky->Draw();
    if (boss != nullptr)
        boss->Draw();
    if (iceBall != nullptr) {
        // The ice ball has separate trunks for flight and breaking, and its state decides which
        // one is drawn; in other states neither is.
        if (iceBall->state == IB_TO_PLAYERS || iceBall->state == IB_TO_BOSS)
            lb3::TrunkDraw(iceBall->flightTrunk);
        else if (iceBall->state == IB_BREAK)
            lb3::TrunkDraw(iceBall->breakTrunk);
    }
    if (player != nullptr) {
        lb3::Layer(16);
        if (player->hitActive) {
            if (player->hitSideP1) {
                // The hit sprite may be missing and is then skipped. The overlay is a member of
                // the player object, so it is drawn whenever its side is hit.
                if (player->hitSpriteP1 != nullptr)
                    lb3::SpriteAt(player->hitSpriteP1, 0.0f, 0.0f);
                lb3::SpriteAt(&player->overlayP1, 0.0f, 0.0f);
            }
            if (player->hitSideP2) {
                if (player->hitSpriteP2 != nullptr)
                    lb3::SpriteAt(player->hitSpriteP2, 0.0f, 0.0f);
                lb3::SpriteAt(&player->overlayP2, 0.0f, 0.0f);
            }
        }
        lb3::Layer(5);
        player->DrawFireHitEF();
    }
    DrawFireBall();
    // Plays once: unlike the sky's trunk, an ended flash is not restarted here.
    if (flashTrunk != nullptr && flashOn && !flashTrunk->IsEnd())
        lb3::TrunkDraw(flashTrunk);
}
