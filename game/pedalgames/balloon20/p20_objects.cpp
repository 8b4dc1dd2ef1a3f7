/*
 * Animates the pumping character and moves the group of flying zombies. For the character,
 * SetMotionCreator records the outgoing motion and its frame, and update uses them to fade into
 * the new one, following a table when a motion ends. For the group, init prepares all 30 members,
 * while the later calls touch only the first count of them. On failure, initFaild swaps the models
 * once and updateFaild then lowers them call by call.
 */
#include "game/pedalgames/balloon20/p20_objects.h"

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/pedalgames/balloon20/p20_zombie.h"
#include "game/pedalgames/pedal_frame.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"

namespace {

// What follows each body motion at its end: another motion, a loop (-1) or
// a hold on the last frame (-2).
constexpr int LOOP = -1;
constexpr int HOLD = -2;
// Indexed by the motion that has just ended: motion 3 leads to 8, which then loops on itself.
const int kFollower[P20_CREATOR_MOTIONS] = {9, 2, LOOP, 8, 5, LOOP, 7, LOOP, LOOP, LOOP, HOLD};

constexpr int kFlyObject = 3;
constexpr int kFlyMotionItem = 21;
constexpr int kBurstObject = 4;
constexpr int kBurstObjectMarked = 11;
constexpr int kBurstEffect = 1;
constexpr int kBurstResources = 10;
constexpr int kFlyIdBase = 2;

}  // namespace

CP20_Creator::CP20_Creator()
    : body(nullptr), motions{}, noBlend(0), motionFrame(0.0f), blendFrame(0.0f), curMotion(0), prevMotion(0),
      position(KfVectorPoint(0.0f, 0.0f, 0.0f)), prop(nullptr), propMotionA(nullptr), propMotionB(nullptr)
{
}

// Only the counters are reset. The body is given no motion, and SetMotionCreator(0) would return
// early because 0 is already current, so the owner has to set the first motion itself.
void CP20_Creator::init()
{
    blendFrame = 0.0f;
    motionFrame = 0.0f;
    prevMotion = 0;
    curMotion = 0;
    noBlend = 0;
}

void CP20_Creator::SetMotionCreator(unsigned char n)
{
    // Repeating the current motion must not restart it, and a number past the table would read
    // outside motions.
    if (n == curMotion || n >= P20_CREATOR_MOTIONS)
        return;
    noBlend = 0;
    prevMotion = curMotion;
    // Saved before motionFrame is cleared: going from motion 2 at frame 12 to motion 3 leaves
    // prevMotion 2, blendFrame 12 and motionFrame 0.
    blendFrame = motionFrame;
    motionFrame = 0.0f;
    curMotion = n;
    if (body)
        body->SetMotion(motions[n]);
}

void CP20_Creator::update()
{
    motionFrame += FrameRateMgr_GetScale();
    // A missing motion has length 0, so it ends at once and its follower is taken.
    const float length = P20_MotionLength(motions[curMotion]);
    if (motionFrame >= length) {
        const int next = kFollower[curMotion];
        if (next == HOLD) {
            motionFrame = length;
        } else if (next == LOOP) {
            // Stays set until the next change of motion, which clears it and allows a fade again.
            noBlend = 1;
            motionFrame = 0.0f;
        } else {
            SetMotionCreator(static_cast<unsigned char>(next));
        }
    }
    // Tested after the chain, so the prop follows the motion just entered. It shares the body's
    // frame to stay in step with it; in other motions it is left as it was.
    if (prop && (curMotion == 1 || curMotion == 3 || curMotion == 10)) {
        prop->SetMotion(curMotion == 3 ? propMotionA : propMotionB);
        prop->SetFrameMotion(motionFrame);
    }
    // The fade weight rises from 0 to 1 over eight frames: frame 4 gives 0.5.
    if (body) {
        // A stale link would keep blending after the loop has wrapped.
        if (noBlend)
            body->ResetLink();
        else
            body->SetLink(motions[prevMotion], blendFrame, motionFrame <= 8.0f ? motionFrame * 0.125f : 1.0f);
        body->SetFrameMotion(motionFrame);
    }
}

CP20_FlyZombieGrup::CP20_FlyZombieGrup() : count(0), marked{}
{
    for (CP20_FlyZombie& z : members) {
        // init passes this pointer to PedalDestroyObject before its first assignment, so it has to
        // start as null.
        z.model = nullptr;
        z.motion = nullptr;
        z.frame = 0.0f;
        z.position = z.spare = z.velocity = KfVectorPoint(0.0f, 0.0f, 0.0f);
    }
}

CP20_FlyZombieGrup::~CP20_FlyZombieGrup()
{
    // Covers all members, not just the active ones, because init gives every one a model.
    for (CP20_FlyZombie& z : members)
        PedalDestroyObject(z.model);
}

void CP20_FlyZombieGrup::init(signed char side)
{
    const float s = static_cast<float>(side);
    for (int i = 0; i < P20_FLY_ZOMBIE_NUM; i++) {
        CP20_FlyZombie& z = members[i];
        marked[i] = 0;
        // A second set-up replaces the copies of the first.
        PedalDestroyObject(z.model);
        z.model = PedalDuplicateObject3D(P20_OBJ_BANK, kFlyObject);
        z.motion = DataMgr_GetMotion(P20_BANK, kFlyMotionItem);
        if (z.model)
            z.model->SetMotion(z.motion);
        // A random starting frame keeps the members from flapping in unison.
        z.frame = P20_MotionLength(z.motion) * KfRandom(1.0f);
        if (z.model)
            z.model->SetFrameMotion(z.frame);
        // The draws in this order, one at a time.
        const float sx = (KfRandom(35.0f) + 2.0f) * s;
        const float sy = KfRandom(15.0f) + 100.0f;
        const float sz = KfRandom(25.0f) - 100.0f;
        // Each draw has its own variable because C++ does not fix the order in which function
        // arguments are evaluated.
        const float tx = (KfRandom(160.0f) + 2.0f) * s;
        const float ty = KfRandom(50.0f) + 25.0f;
        const float tz = -150.0f - KfRandom(25.0f);
        z.position = KfVectorPoint(sx, sy, sz);
        // One five-hundredth of the way per call. With the decay in update the total path tends to
        // 499 such steps, or 0.998 of the distance: from x 10 towards 110, a member drifts to
        // about 109.8.
        z.velocity = KfVectorDirection((tx - sx) * 0.002f, (ty - sy) * 0.002f, (tz - sz) * 0.002f);
    }
}

void CP20_FlyZombieGrup::update()
{
    const float step = FrameRateMgr_GetScale();
    // The count is a public byte that can exceed 30, so the array size bounds the loop as well.
    for (int i = 0; i < count && i < P20_FLY_ZOMBIE_NUM; i++) {
        CP20_FlyZombie& z = members[i];
        z.frame += step;
        z.velocity.x *= 0.998f;
        z.velocity.y *= 0.998f;
        z.velocity.z *= 0.998f;
        z.position.x += z.velocity.x;
        z.position.y += z.velocity.y;
        z.position.z += z.velocity.z;
        if (z.frame >= P20_MotionLength(z.motion))
            z.frame = 0.0f;
        if (z.model)
            z.model->SetFrameMotion(z.frame);
    }
}

void CP20_FlyZombieGrup::initFaild()
{
    for (int i = 0; i < count && i < P20_FLY_ZOMBIE_NUM; i++) {
        CP20_FlyZombie& z = members[i];
        // Effect ids follow the member index, from 2 for member 0 to 31 for member 29. The scale
        // is set through the id, so the effect has to be created first.
        const int id = i + kFlyIdBase;
        PedalCreateEffect(id, P20_BANK, kBurstEffect, kBurstResources, 5, z.position.x, z.position.y + 2.0f,
                          z.position.z);
        KfVectorNNGL scale = KfVectorPoint(10.0f, 10.0f, 10.0f);
        PedalSetEffectScl(id, scale);
        // The flying model is released before its pointer is overwritten, otherwise the copy would
        // be lost.
        PedalDestroyObject(z.model);
        z.model = PedalDuplicateObject3D(P20_OBJ_BANK, marked[i] ? kBurstObjectMarked : kBurstObject);
    }
}

void CP20_FlyZombieGrup::updateFaild()
{
    // Only the position changes, with no lower limit; the fall lasts as long as the owner keeps
    // calling.
    for (int i = 0; i < count && i < P20_FLY_ZOMBIE_NUM; i++)
        members[i].position.y -= 1.0f;
}
