// The frame every pedal mini game fills: the shared routines for target
// counts, sound slots, timing, pedal readings, data-bank fetches and effect
// starts, and CPedalGameFrame, a CMiniGame whose Main skips the game's own
// work while paused and always ends in the base's phase machine.
#pragma once

#include <cstdint>

#include "game/minigame/mini_game.h"
#include "graphics/kf_varn/kf_vector.h"

// Sets an outlet from a caller's table: its own entry when given, else the
// default (the games' SetCalls functions fill their tables this way).
template <typename F>
void PedalPickCall(F& dst, F src, F def)
{
    dst = src ? src : def;
}

class HyObject3D;
struct SAcrPlayCreateParam;

// Number of successes that fill one player's half of the gauge at `rate`:
// ceil(0.5 / rate), the quotient in single precision (the game's own count
// for the base) or in double precision (the on-screen target counters).
int PedalTargetCount(float rate);
int PedalTargetCountD(float rate);

// Reserves the lowest sound slot 1..15 whose flag is clear, setting its flag;
// -1 (nothing set) when all are taken or there is no sound manager.
int PedalTakeSeSlot();
// Stops the slot and clears its flag when it is 0..15; -1 releases nothing.
void PedalReleaseSeSlot(int slot);

// An integer counter advanced by the frame-time scale: the integer part of
// counter + scale.
int PedalAdvance(int counter, float scale);
// 1 when a row timed at `time` fires in this frame: counter <= time <
// counter + scale, so that each row fires exactly once at any scale.
int PedalRowFires(float time, float counter, float scale);

// Asks for a steady 30 frames per second (10 and 10 ticks) from the next
// frame on, and the standard pacing (5 and 10) back.
void PedalRequest30Fps();
void PedalRestoreFrameRate();

// Pedal readings of player p (0 or 1), each 0 unless the game input accepts
// input and the credit manager marks the player in play: pressed in this
// frame, released in this frame, and held (only while the current source is
// enabled or is the auto-play source).
int PedalPress(int p);
int PedalRelease(int p);
int PedalHeld(int p);

// Bank objects with the count checks: null when the bank holds no object
// `index`. The shared object belongs to the bank; the duplicate belongs to
// the caller (released with HyContainer::Destroy).
HyObject3D* PedalGetObject3D(int bank, int index);
HyObject3D* PedalDuplicateObject3D(int bank, int index);
// Hands a duplicate to the object manager's deferred destruction and nulls
// the pointer; nothing for null.
void PedalDestroyObject(HyObject3D*& object);

// Where the pedal games' sounds, effects and lights go: the sound manager,
// the effect-player manager and the light manager by default. Tests watch
// them; null members (or a null set) restore the defaults.
struct PedalGameCalls {
    void (*seStart)(int slot, int id, float volume);
    void (*seStop)(int slot);
    int (*createEffect)(SAcrPlayCreateParam* param);
    int (*isAlive)(int id);
    int (*killEffect)(int id);
    int (*killAllEffects)();
    void (*setPos)(int id, const KfVectorNNGL* position);
    void (*setScl)(int id, const KfVectorNNGL* scale);
    void (*setRot)(int id, int x, int y, int z);
    void (*buildShaders)();
    // 0 when there is no light manager.
    int (*setParallelLight)(int scene, int index, float r, float g, float b, KfVectorNNGL* direction);
    int (*setGlobalAmbient)(int scene, float r, float g, float b);
    // The position of the first effect player with the id; (0, 0, 0, 1)
    // when there is none.
    void (*getPos)(int id, KfVectorNNGL* position);
};
void PedalGame_SetCalls(const PedalGameCalls* calls);

// Sound in the given slot (-1: the first free one).
void PedalSeStart(int slot, int id, float volume = 1.0f);
void PedalSeStop(int slot);
int PedalEffectAlive(int id);
int PedalKillEffect(int id);
int PedalKillAllEffects();
void PedalSetEffectPos(int id, const KfVectorNNGL& position);
KfVectorNNGL PedalGetEffectPos(int id);
void PedalSetEffectScl(int id, const KfVectorNNGL& scale);
void PedalSetEffectRot(int id, int x, int y, int z);
void PedalSetParallelLight(int scene, int index, float r, float g, float b, float dx, float dy, float dz);
void PedalSetGlobalAmbient(int scene, float r, float g, float b);

// Starts a package effect of `bank` (entries `effect` and `resource`) as
// player `id` in `layer` at the position, turned (0, 0x8000, 0), unless a
// player with the id is alive; then builds the pending shaders. 1 when a
// player was made, 0 when the id was alive or the table is full.
int PedalStartEffect(int id, int bank, int effect, int resource, int layer, float x, float y, float z);
// The same without the test for a live player of the id: always makes one
// (1), or 0 when the table is full; `packageFlag` is the record's package
// flag.
int PedalCreateEffect(int id, int bank, int effect, int resource, int layer, float x, float y, float z,
                      int packageFlag = 0);
// PedalCreateEffect with the player turned by (rx, ry, rz) instead.
int PedalCreateEffectRot(int id, int bank, int effect, int resource, int layer, float x, float y, float z, int rx,
                         int ry, int rz, int packageFlag = 0);
// The same in layer 15, 180 units further along z (the front effects).
int PedalStartEffectPre(int id, int bank, int effect, int resource, float x, float y, float z);

// The frame's task: up to a few extra sound slots taken at construction and
// released (stopped, flag cleared) by ReleaseExtraSlots, which a game's
// destructor calls before its freeing routine.
class CPedalGameFrame : public CMiniGame {
public:
    CPedalGameFrame(MlTask* parent, int gameNo, signed char playerMode, signed char level, int extraSlots);
    ~CPedalGameFrame() override;

    // While the pause manager holds the game only the base runs; otherwise
    // the game's phase work first, then the base unless it asked to wait.
    void Main() final;

    // The game's work for the current base phase; false: the base's phase
    // machine does not run this frame.
    virtual bool PhaseMain() = 0;

    // Stops the extra slots and clears the flags this game set; safe twice.
    void ReleaseExtraSlots();

    enum { PEDAL_MAX_EXTRA_SLOTS = 9 };
    int32_t extraSlotNum;
    int32_t extraSlot[PEDAL_MAX_EXTRA_SLOTS];
};
