// What the later gun games (06 and 07) share: the outlets their effect
// players and aim rays go through, the one-call effect start of a package
// from a data bank, and the life-box effect rule both games follow.
#pragma once

#include <cstdint>

#include "graphics/kf_varn/kf_vector.h"

struct SAcrPlayCreateParam;

// The effect-player manager and the gun input by default. Tests watch them;
// null members (or a null set) restore the defaults.
struct GunFxCalls {
    int (*create)(const SAcrPlayCreateParam* param);
    int (*kill)(int id);
    int (*alive)(int id);
    void (*setPos)(int id, KfVectorNNGL pos);
    void (*setRot)(int id, KfRotationNNGL rot);
    void (*setScl)(int id, KfVectorNNGL scl);
    // The player's aim ray through render layer 5's camera: origin and
    // world direction; false when there is none.
    bool (*aimRay)(int player, KfVectorNNGL* origin, KfVectorNNGL* direction);
    // A world point's x on camera 5's screen as a fraction of its width;
    // false when it does not project.
    bool (*screenX)(const KfVectorNNGL* point, float* fraction);
    // The player's aim x as a fraction of the screen width; false without
    // an aim source.
    bool (*aimX)(int player, float* fraction);
};
void GunFx_SetCalls(const GunFxCalls* calls);
const GunFxCalls& GunFx_Calls();

// Creates an effect player of the package in entries a and b of the bank in
// the render layer at pos, rotation (0, 0x8000, 0), not halted, then builds
// the pending standard shaders. What the creation returned.
int GunFx_Play(int id, int bank, int entryA, int entryB, int layer, const KfVectorNNGL& pos);
// The same with the record's loop word and the turn about y.
int GunFx_Create(int id, int bank, int entryA, int entryB, int layer, int loop, const KfVectorNNGL& pos,
                 int32_t rotY);
// Kills the effect players with the id (nothing when none is alive).
void GunFx_Kill(int id);

// The life box's effect (id 10014 from bank 112, entries 4 and 20, layer
// 5): created once when the window opens (pending cleared), following the
// box's position, rotation and scale every frame while it is open, and
// killed once the window has shut while one is alive.
enum : int32_t {
    GUNFX_LIFEBOX_ID = 10014,
    GUNFX_LIFEBOX_BANK = 112,
    GUNFX_LIFEBOX_ENTRY_A = 4,
    GUNFX_LIFEBOX_ENTRY_B = 20,
};
void GunFx_LifeBox(bool open, uint8_t* pending, const KfVectorNNGL& pos, const KfRotationNNGL& rot,
                   const KfVectorNNGL& scale);
// A fresh aim ray of the player passes within `radius` of the life box
// (false without a ray).
bool GunFx_LifeBoxShot(int player, const KfVectorNNGL& pos, float radius);
// The life-box window: the time left lies below `start` and above
// `start - length`, and the box has not been taken.
inline bool GunFx_LifeBoxOpen(float timeLeft, int32_t start, int32_t length, int shown)
{
    return timeLeft < float(start) && timeLeft > float(start - length) && shown == 1;
}
