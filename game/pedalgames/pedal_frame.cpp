/*
 * Gives the pedal games a common layer over sound, effects, lights, input and 3D objects, and a
 * base task that runs their phases. Calls for sound, effects and lights go through the table
 * g_calls, which starts as a copy of kDefaults and can be replaced with PedalGame_SetCalls. The
 * default entries that use a manager pointer directly check it first, so those calls do nothing or
 * return a neutral value without it. CPedalGameFrame holds the extra sound slots from construction
 * to destruction and skips PhaseMain while the game is paused.
 */
#include "game/pedalgames/pedal_frame.h"

#include <cmath>

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/io/credit_mgr.h"
#include "game/io/game_input.h"
#include "game/render/acr_play_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_nn_shader_manager.h"
#include "graphics/hy_object3d.h"

// The number of steps of `rate` needed to reach one half, rounded up: 0.3 gives 1.67 and so 2.
int PedalTargetCount(float rate)
{
    const float q = 0.5f / rate;
    return static_cast<int>(std::ceil(q));
}

// Dividing in double keeps the rounding error of the float rate, which ceil can turn into one more
// step: 1.0f / 100 gives 50.000001 and so 51, where the float version gives 50. The two are
// therefore not interchangeable.
int PedalTargetCountD(float rate)
{
    const double q = 0.5 / static_cast<double>(rate);
    return static_cast<int>(std::ceil(q));
}

int PedalTakeSeSlot()
{
    // Without a sound manager the slot is -1, which PedalReleaseSeSlot ignores.
    return pSoundMgr ? pSoundMgr->ReserveSeSlot() : -1;
}

void PedalReleaseSeSlot(int slot)
{
    if (slot < 0)
        return;
    // Stops the sound before the slot is given back, so that it can't run on in a slot reserved by
    // someone else.
    PedalSeStop(slot);
    if (pSoundMgr && slot < 16)
        pSoundMgr->ReleaseSeSlot(slot);
}

int PedalAdvance(int counter, float scale)
{
    // The fraction is dropped on each call and not carried over: 4 at scale 2 gives 6, while 4 at
    // scale 0.5 stays 4.
    return static_cast<int>(static_cast<float>(counter) + scale);
}

int PedalRowFires(float time, float counter, float scale)
{
    // The window includes its start but not its end. A row at 10 fires for counter 9 and scale 2,
    // but not for the next counter, 11, so adjoining windows fire it once.
    return counter <= time && time < counter + scale ? 1 : 0;
}

void PedalRequest30Fps()
{
    FrameRateMgr_ChangeRate(10, 10);
}

void PedalRestoreFrameRate()
{
    FrameRateMgr_ChangeRate(5, 10);
}

// The game input accepts input and the player takes part.
static bool playerReads(int p)
{
    // Also guards the inPlay index below, which is read only for players 0 and 1.
    if (p != 0 && p != 1)
        return false;
    if (!g_pGameInput || !g_pGameInput->inputEnabled || !pCreditMgr)
        return false;
    return pCreditMgr->inPlay[p] != 0;
}

int PedalPress(int p)
{
    return playerReads(p) ? Input_PedalPressSub(static_cast<signed char>(p)) : 0;
}

int PedalRelease(int p)
{
    return playerReads(p) ? Input_PedalRelease(static_cast<signed char>(p), 0) : 0;
}

// Asks the current input source directly, so the source must exist and be enabled besides the
// player taking part.
int PedalHeld(int p)
{
    if (!playerReads(p))
        return 0;
    CInputBase* source = g_InputMgr.GetCurrent();
    if (!source || !g_InputMgr.IsEnable(source))
        return 0;
    return source->PedalOn(static_cast<signed char>(p));
}

HyObject3D* PedalGetObject3D(int bank, int index)
{
    // Valid indices end one below the bank's count; anything else gives null, so callers must
    // check the result.
    if (index < 0 || CDataManager::GetObject3DNum(bank) <= index)
        return nullptr;
    return DataMgr_GetObject3D(bank, index);
}

// Unlike PedalGetObject3D this makes a copy, which the caller gives back with PedalDestroyObject.
HyObject3D* PedalDuplicateObject3D(int bank, int index)
{
    if (index < 0 || CDataManager::GetObject3DNum(bank) <= index)
        return nullptr;
    return CDataManager::DuplicateObject3D(bank, index);
}

// Takes the pointer by reference and nulls it, so a second call does nothing.
void PedalDestroyObject(HyObject3D*& object)
{
    if (object)
        object->Destroy();
    object = nullptr;
}

// ---------------------------------------------------------------------------
// Calls.

namespace {

void defSeStart(int slot, int id, float volume)
{
    if (pSoundMgr)
        pSoundMgr->SeStart(slot, id, volume);
}
void defSeStop(int slot)
{
    SoundMgr_SeStop(slot);
}
void defSetPos(int id, const KfVectorNNGL* v)
{
    if (pAcrPlayMgr)
        pAcrPlayMgr->SetPos(id, *v);
}
void defSetScl(int id, const KfVectorNNGL* v)
{
    if (pAcrPlayMgr)
        pAcrPlayMgr->SetScl(id, *v);
}
void defSetRot(int id, int x, int y, int z)
{
    if (!pAcrPlayMgr)
        return;
    KfRotationNNGL r;
    r.Set(x, y, z);
    r.reserved = 0;
    pAcrPlayMgr->SetRot(id, r);
}
void defBuild()
{
    HyNnBuildStandardShader();
}
int defParallel(int scene, int index, float r, float g, float b, KfVectorNNGL* d)
{
    return pLightMgr ? pLightMgr->SetParallelLight(scene, index, r, g, b, d, 1, 60.0f, -1, -1) : 0;
}
int defAmbient(int scene, float r, float g, float b)
{
    return pLightMgr ? pLightMgr->SetGlobalAmbient(scene, r, g, b, 0.0f) : 0;
}
// Writes the origin when there is no manager, because PedalGetEffectPos passes in a vector it
// hasn't set.
void defGetPos(int id, KfVectorNNGL* v)
{
    *v = pAcrPlayMgr ? pAcrPlayMgr->GetPos(id) : KfVectorPoint(0.0f, 0.0f, 0.0f);
}

// The entries are matched to the fields of PedalGameCalls by position, so both must keep the same
// order.
const PedalGameCalls kDefaults = {
    defSeStart,       defSeStop,         AcrPlyMgr_CreateAcrPlay, AcrPlyMgr_IsAliveTheID, AcrPlyMgr_KillAcrPlayFromID,
    AcrPlyMgr_KillAcrPlayAll, defSetPos, defSetScl,               defSetRot,              defBuild,
    defParallel,      defAmbient,        defGetPos,
};

PedalGameCalls g_calls = kDefaults;

}  // namespace

// Null puts the whole default table back. Otherwise the entries are set one by one, so a new field
// needs its own line here and a place in kDefaults.
void PedalGame_SetCalls(const PedalGameCalls* calls)
{
    if (!calls) {
        g_calls = kDefaults;
        return;
    }
    PedalPickCall(g_calls.seStart, calls->seStart, kDefaults.seStart);
    PedalPickCall(g_calls.seStop, calls->seStop, kDefaults.seStop);
    PedalPickCall(g_calls.createEffect, calls->createEffect, kDefaults.createEffect);
    PedalPickCall(g_calls.isAlive, calls->isAlive, kDefaults.isAlive);
    PedalPickCall(g_calls.killEffect, calls->killEffect, kDefaults.killEffect);
    PedalPickCall(g_calls.killAllEffects, calls->killAllEffects, kDefaults.killAllEffects);
    PedalPickCall(g_calls.setPos, calls->setPos, kDefaults.setPos);
    PedalPickCall(g_calls.setScl, calls->setScl, kDefaults.setScl);
    PedalPickCall(g_calls.setRot, calls->setRot, kDefaults.setRot);
    PedalPickCall(g_calls.buildShaders, calls->buildShaders, kDefaults.buildShaders);
    PedalPickCall(g_calls.setParallelLight, calls->setParallelLight, kDefaults.setParallelLight);
    PedalPickCall(g_calls.setGlobalAmbient, calls->setGlobalAmbient, kDefaults.setGlobalAmbient);
    PedalPickCall(g_calls.getPos, calls->getPos, kDefaults.getPos);
}

void PedalSeStart(int slot, int id, float volume)
{
    g_calls.seStart(slot, id, volume);
}
void PedalSeStop(int slot)
{
    g_calls.seStop(slot);
}
int PedalEffectAlive(int id)
{
    return g_calls.isAlive(id);
}
int PedalKillEffect(int id)
{
    return g_calls.killEffect(id);
}
int PedalKillAllEffects()
{
    return g_calls.killAllEffects();
}
void PedalSetEffectPos(int id, const KfVectorNNGL& position)
{
    g_calls.setPos(id, &position);
}
KfVectorNNGL PedalGetEffectPos(int id)
{
    KfVectorNNGL v;
    g_calls.getPos(id, &v);
    return v;
}
void PedalSetEffectScl(int id, const KfVectorNNGL& scale)
{
    g_calls.setScl(id, &scale);
}
void PedalSetEffectRot(int id, int x, int y, int z)
{
    g_calls.setRot(id, x, y, z);
}
void PedalSetParallelLight(int scene, int index, float r, float g, float b, float dx, float dy, float dz)
{
    KfVectorNNGL d;
    d.Set(dx, dy, dz);
    // A w of 0 marks a direction, in contrast to the w of 1 used for points.
    d.w = 0.0f;
    // The vector is local, so a replacement call must not keep the pointer after it returns.
    g_calls.setParallelLight(scene, index, r, g, b, &d);
}
void PedalSetGlobalAmbient(int scene, float r, float g, float b)
{
    g_calls.setGlobalAmbient(scene, r, g, b);
}

// Leaves a running effect untouched, so it can be called on every frame. The result 0 means either
// that the effect already runs or that creation failed.
int PedalStartEffect(int id, int bank, int effect, int resource, int layer, float x, float y, float z)
{
    if (g_calls.isAlive(id))
        return 0;
    return PedalCreateEffect(id, bank, effect, resource, layer, x, y, z);
}

int PedalCreateEffect(int id, int bank, int effect, int resource, int layer, float x, float y, float z,
                      int packageFlag)
{
    // 0x8000 is half of a full 16-bit turn, so the effect is turned 180 degrees about y.
    return PedalCreateEffectRot(id, bank, effect, resource, layer, x, y, z, 0, 0x8000, 0, packageFlag);
}

int PedalCreateEffectRot(int id, int bank, int effect, int resource, int layer, float x, float y, float z, int rx,
                         int ry, int rz, int packageFlag)
{
    // Zeroed first, so that a field not set below never carries a stray value.
    SAcrPlayCreateParam p = {};
    p.id = id;
    p.kind = 0;
    p.bank = bank;
    p.packageEntry = effect;
    p.resourceEntry = resource;
    p.package = nullptr;
    p.trunkNo = 0;
    p.layer = layer;
    p.loop = packageFlag;
    p.pos[0] = x;
    p.pos[1] = y;
    p.pos[2] = z;
    p.rot[0] = rx;
    p.rot[1] = ry;
    p.rot[2] = rz;
    p.halted = 0;
    const int made = g_calls.createEffect(&p);
    // Runs after the creation and whatever its result, so `made` must be kept for the return
    // value.
    g_calls.buildShaders();
    return made ? 1 : 0;
}

int PedalStartEffectPre(int id, int bank, int effect, int resource, float x, float y, float z)
{
    // Uses layer 15 and moves the effect 180 units along z: a z of 0 becomes 180.
    return PedalStartEffect(id, bank, effect, resource, 15, x, y, z + 180.0f);
}

// ---------------------------------------------------------------------------
// The task.

CPedalGameFrame::CPedalGameFrame(MlTask* parent, int gameNo, signed char playerMode, signed char level,
                                 int extraSlots)
    : CMiniGame(parent, gameNo, playerMode, level), extraSlotNum(0)
{
    // The limit must come before the loop below, which would otherwise write past extraSlot.
    if (extraSlots > PEDAL_MAX_EXTRA_SLOTS)
        extraSlots = PEDAL_MAX_EXTRA_SLOTS;
    // Marks all entries as empty, including those the game doesn't ask for.
    for (int& s : extraSlot)
        s = -1;
    for (int i = 0; i < extraSlots; i++)
        extraSlot[i] = PedalTakeSeSlot();
    // A negative request skips the loop above and must count as 0 here.
    extraSlotNum = extraSlots < 0 ? 0 : extraSlots;
}

CPedalGameFrame::~CPedalGameFrame()
{
    ReleaseExtraSlots();
}

// Resets the slots and their number, so a game may call it early and the destructor's own call
// then finds nothing to release.
void CPedalGameFrame::ReleaseExtraSlots()
{
    for (int i = 0; i < extraSlotNum; i++) {
        PedalReleaseSeSlot(extraSlot[i]);
        extraSlot[i] = -1;
    }
    extraSlotNum = 0;
}

void CPedalGameFrame::Main()
{
    // A pause skips PhaseMain but still runs the base Main. Only a false result from PhaseMain
    // skips the base for that frame.
    if (!g_CPauseMgr.paused && !PhaseMain())
        return;
    CMiniGame::Main();
}
