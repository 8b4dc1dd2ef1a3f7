/*
 * Thin wrappers let the phase's objects reach the data bank, effect players, cameras, light scenes
 * and sprites without handling the managers themselves. The helpers that use the light,
 * environment or camera manager check it for null first, and then do nothing or return a fallback.
 * The only state kept here is the random source, which SetRandom swaps and Random reads.
 */
#include "game/minigame/lastboss/lb3_common.h"

#include <cmath>

#include "game/app/data_mgr.h"
#include "game/hud/cs_player.h"
#include "game/hud/ui_star.h"
#include "game/players/camera/cam_mgr.h"
#include "game/render/acr_play_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_nn_shader_manager.h"
#include "graphics/hy_vuzurara.h"
#include "graphics/kf_varn/kf_math.h"
#include "utility/vuzurara/ack_trunk.h"

namespace lb3 {

namespace {

// Zero or a negative n gives 0; cast to uint32_t, a negative count would become a huge range.
int _kfRandom(int n) { return n > 0 ? int(KfRandomI(uint32_t(n))) : 0; }
RandomFn s_random = _kfRandom;

HyCamera* _camera() { return g_CamMgr != nullptr ? g_CamMgr->GetCamera(5) : nullptr; }

}  // namespace

HyObject3D* Model(int index) { return DataMgr_GetObject3D(BANK, index); }

HyMotion* Motion(int item)
{
    // A motion of the other kind (HMAT) is not taken here.
    return DataMgr_GetNodeMotion(BANK, item);
}

HyCameraMotion* CameraMotion(int item)
{
    return DataMgr_GetCameraMotion(BANK, item);
}

CAvpVizovezo* Package(int packageItem, int resourceItem)
{
    return AvpVizovezo_LoadFromBank(BANK, packageItem, resourceItem, 0);
}

void PackageDelete(CAvpVizovezo** package)
{
    // Deleting null is harmless, and clearing the caller's pointer lets a second call pass without
    // a double delete.
    delete *package;
    *package = nullptr;
}

void Effect(int id, int bank, int packageItem, int resourceItem, int layer, int rotY)
{
    // Zeroed first, so the other rotation angles and any field not set below stay 0.
    SAcrPlayCreateParam p = {};
    p.id = id;
    p.kind = ACR_KIND_PACKAGE;
    p.bank = bank;
    p.packageEntry = packageItem;
    p.resourceEntry = resourceItem;
    p.layer = layer;
    p.rot[1] = rotY;
    AcrPlyMgr_CreateAcrPlay(&p);
    HyNnBuildStandardShader();
}

bool Alive(int id) { return AcrPlyMgr_IsAliveTheID(id) != 0; }
void Kill(int id) { AcrPlyMgr_KillAcrPlayFromID(id); }

void KillPhaseEffects()
{
    // Both ends are included, 40 ids in all; EFFECT_SUCCESS (33001) lies outside and keeps
    // playing.
    for (int id = EFFECT_FIRST; id <= EFFECT_LAST; id++)
        if (Alive(id))
            Kill(id);
}

KfMatrixNNGL Translation(const KfVectorNNGL& p)
{
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    m.m[12] = p.x;
    m.m[13] = p.y;
    m.m[14] = p.z;
    return m;
}

void TrunkDraw(AckTrunk* trunk)
{
    if (trunk == nullptr)
        return;
    // Set before the draw and left at 4 afterwards, so a caller that needs another light scene
    // must set it again.
    LightScene(4);
    HyVuzuraraDraw(trunk);
}

bool TrunkEnded(AckTrunk* trunk) { return trunk != nullptr && trunk->IsEnd(); }

void LightScene(int scene)
{
    if (pLightMgr != nullptr)
        pLightMgr->SetLightScene(scene);
}

void Layer(int layer)
{
    if (g_EnvMgr != nullptr)
        g_EnvMgr->SetEnv(layer);
}

KfVectorNNGL CameraPos()
{
    KfVectorNNGL p = KfVectorPoint(0.0f, 0.0f, 0.0f);
    if (HyCamera* camera = _camera())
        camera->GetPosition(&p);
    return p;
}

KfVectorNNGL Project(const KfVectorNNGL& world)
{
    KfVectorNNGL out = KfVectorPoint(0.0f, 0.0f, 0.0f);
    GameUI_ProjectToLayout(&world, &out);
    out.z = world.z;
    return out;
}

bool InView(const KfVectorNNGL& centre, float radius)
{
    HyCamera* camera = _camera();
    if (camera == nullptr)
        return true;
    // A camera was found, so g_CamMgr is known to be non-null here.
    return camera->CheckInnerSphere(nullptr, &centre, radius, g_CamMgr->GetScreen(5)) != 0;
}

void SpriteLoop(CCsPlayer* sprite)
{
    sprite->NextFrameSkip(1.0f);
    // Without a scene the end is -1, so any frame from 0 up passes the test and the sprite stays
    // at frame 0.
    const int end = sprite->scene != nullptr ? CsGetEndFrame(sprite) : -1;
    if (sprite->GetFrame() >= float(end))
        sprite->SetFrame(0.0f);
    sprite->CalcScene(false);
}

void SpriteAt(CCsPlayer* sprite, float x, float y) { CsDrawLayout(sprite, x, y); }

void SetRandom(RandomFn fn) { s_random = fn != nullptr ? fn : _kfRandom; }
int Random(int n) { return s_random(n); }

KfVectorNNGL Add(const KfVectorNNGL& a, const KfVectorNNGL& b)
{
    KfVectorNNGL v = KfVectorPoint(a.x + b.x, a.y + b.y, a.z + b.z);
    // w comes from a alone; only x, y and z are added.
    v.w = a.w;
    return v;
}
KfVectorNNGL Sub(const KfVectorNNGL& a, const KfVectorNNGL& b)
{
    KfVectorNNGL v = KfVectorPoint(a.x - b.x, a.y - b.y, a.z - b.z);
    v.w = a.w;
    return v;
}
KfVectorNNGL Mul(const KfVectorNNGL& a, float k)
{
    KfVectorNNGL v = KfVectorPoint(a.x * k, a.y * k, a.z * k);
    v.w = a.w;
    return v;
}
float Length(const KfVectorNNGL& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

}  // namespace lb3
