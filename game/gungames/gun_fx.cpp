/*
 * Starts, moves and ends gun game effects through a replaceable table of calls. The GunFx
 * functions go through s_calls, which begins as a copy of the defaults, so a caller can swap
 * single operations without touching the effect logic. Effects are known by id alone: the caller
 * picks the id, and later calls for position, rotation, scale or removal must use the same one.
 */
#include "game/gungames/gun_fx.h"

#include "game/hud/cs_player.h"
#include "game/hud/ui_star.h"
#include "game/io/game_input.h"
#include "game/render/acr_play_mgr.h"
#include "graphics/hy_nn_shader_manager.h"
#include "system/iz_collision.h"

namespace {

int _create(const SAcrPlayCreateParam* p)
{
    // The manager's call takes a non-const pointer, so it gets a copy and the caller's parameters
    // stay as they were.
    SAcrPlayCreateParam copy = *p;
    return AcrPlyMgr_CreateAcrPlay(&copy);
}
void _setPos(int id, KfVectorNNGL pos)
{
    if (pAcrPlayMgr)
        pAcrPlayMgr->SetPos(id, pos);
}
void _setRot(int id, KfRotationNNGL rot)
{
    if (pAcrPlayMgr)
        pAcrPlayMgr->SetRot(id, rot);
}
void _setScl(int id, KfVectorNNGL scl)
{
    if (pAcrPlayMgr)
        pAcrPlayMgr->SetScl(id, scl);
}
bool _aimRay(int player, KfVectorNNGL* origin, KfVectorNNGL* direction)
{
    return Input_GetTarget(static_cast<signed char>(player), 5, 0, origin, direction, nullptr, nullptr, nullptr) != 0;
}

bool _screenX(const KfVectorNNGL* point, float* fraction)
{
    KfVectorNNGL out;
    // On failure fraction is left unwritten, so callers must test the result before reading it.
    if (!GameUI_ProjectToLayout(point, &out))
        return false;
    float y = 0.0f;
    CsLayoutToScreen(out.x, out.y, 1.0f, 1.0f, fraction, &y);
    return true;
}
bool _aimX(int player, float* fraction)
{
    float x = 0.0f, y = 0.0f;
    Input_GetTargetPos(static_cast<signed char>(player), &x, &y);
    *fraction = x;
    return true;
}

const GunFxCalls kDefaults = {_create, AcrPlyMgr_KillAcrPlayFromID, AcrPlyMgr_IsAliveTheID, _setPos, _setRot,
                              _setScl, _aimRay, _screenX, _aimX};
GunFxCalls s_calls = kDefaults;

}  // namespace

// Null restores all the defaults. Entries left null in a given table are filled from the defaults,
// so the other functions can call through s_calls without testing each pointer.
void GunFx_SetCalls(const GunFxCalls* calls)
{
    s_calls = calls ? *calls : kDefaults;
    GunFxCalls& c = s_calls;
    c.create = c.create ? c.create : kDefaults.create;
    c.kill = c.kill ? c.kill : kDefaults.kill;
    c.alive = c.alive ? c.alive : kDefaults.alive;
    c.setPos = c.setPos ? c.setPos : kDefaults.setPos;
    c.setRot = c.setRot ? c.setRot : kDefaults.setRot;
    c.setScl = c.setScl ? c.setScl : kDefaults.setScl;
    c.aimRay = c.aimRay ? c.aimRay : kDefaults.aimRay;
    c.screenX = c.screenX ? c.screenX : kDefaults.screenX;
    c.aimX = c.aimX ? c.aimX : kDefaults.aimX;
}

const GunFxCalls& GunFx_Calls() { return s_calls; }

int GunFx_Play(int id, int bank, int entryA, int entryB, int layer, const KfVectorNNGL& pos)
{
    return GunFx_Create(id, bank, entryA, entryB, layer, 0, pos, ACR_PLAY_ROT_Y);
}

int GunFx_Create(int id, int bank, int entryA, int entryB, int layer, int loop, const KfVectorNNGL& pos,
                 int32_t rotY)
{
    SAcrPlayCreateParam p = {};
    p.id = id;
    p.kind = ACR_KIND_PACKAGE;
    p.bank = bank;
    p.packageEntry = entryA;
    p.resourceEntry = entryB;
    p.layer = layer;
    p.loop = loop;
    p.pos[0] = pos.x;
    p.pos[1] = pos.y;
    p.pos[2] = pos.z;
    p.rot[1] = rotY;
    const int r = s_calls.create(&p);
    HyNnBuildStandardShader();
    return r;
}

void GunFx_Kill(int id)
{
    if (s_calls.alive(id))
        s_calls.kill(id);
}

// Called repeatedly while the box is shown: pending starts the effect once, and the pose is then
// sent on every open call. Closing does not touch pending, so the caller must raise it again
// before the next opening.
void GunFx_LifeBox(bool open, uint8_t* pending, const KfVectorNNGL& pos, const KfRotationNNGL& rot,
                   const KfVectorNNGL& scale)
{
    if (!open) {
        GunFx_Kill(GUNFX_LIFEBOX_ID);
        return;
    }
    if (*pending) {
        GunFx_Play(GUNFX_LIFEBOX_ID, GUNFX_LIFEBOX_BANK, GUNFX_LIFEBOX_ENTRY_A, GUNFX_LIFEBOX_ENTRY_B, 5, pos);
        *pending = 0;
    }
    s_calls.setPos(GUNFX_LIFEBOX_ID, pos);
    s_calls.setRot(GUNFX_LIFEBOX_ID, rot);
    s_calls.setScl(GUNFX_LIFEBOX_ID, scale);
}

bool GunFx_LifeBoxShot(int player, const KfVectorNNGL& pos, float radius)
{
    IzCollisionLine ray = {};
    // The distance is measured only when the aim gives a ray; a distance equal to the radius is a
    // miss.
    return s_calls.aimRay(player, &ray.pos, &ray.vec) && IzCollisionDistanceP2L(&pos, &ray, nullptr) < radius;
}
