/*
 * Plays one trunk of the player manager's package at a shot's hit point until it ends. The
 * constructor works out a fixed matrix once, from hit point, direction, camera distance and scale,
 * and stores the trunk only after it has started. From then on Main passes the matrix on and steps
 * the trunk, Post runs its post step and Draw records it; with a null trunk they do nothing.
 */
#include "game/render/blood_effect.h"

#include <cmath>
#include <new>

#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/player_mgr.h"
#include "game/render/acr_effect_task.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/stage/trunk.h"
#include "graphics/hy_vuzurara.h"
#include "graphics/kf_varn/kf_math.h"
#include "model/Math/Math/nnmath.h"
#include "utility/vuzurara/ack_trunk.h"

const int32_t VizovezoBloodDataTable[BLOOD_KIND_NUM] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 27, 28, 29, 30, 15, 14};

namespace {

bool _paused() { return g_CPauseMgr.paused != 0; }

}  // namespace

void CBloodEffect::Placement(KfMatrixNNGL* out, const KfVectorNNGL& p, int yaw, int pitch)
{
    KfUnitMatrix(out);
    KfTranslateMatrix(out, out, &p);
    KfRotateMatrixY(out, out, yaw);
    KfRotateMatrixX(out, out, pitch);
}

CBloodEffect::CBloodEffect(MlTask* parent, CBloodEffect** slotAddress, int kind, KfVectorNNGL* hitPosition,
                           KfVectorNNGL* direction, float scale)
    : MlTask(parent), slot(slotAddress), started(0), trunk(nullptr)
{
    const KfVectorNNGL hit = hitPosition != nullptr ? *hitPosition : KfVectorPoint(0.0f, 0.0f, 0.0f);
    const KfVectorNNGL dir = direction != nullptr ? *direction : KfVectorPoint(0.0f, 0.0f, 1.0f);

    // The yaw turns the effect toward the shot; the pitch is taken against
    // the axis the shot lies nearer to, so that it never divides by a small
    // component.
    const int yaw = KfArcTan2(dir.x, dir.z);
    float s;
    int pitch;
    // Angles count 0x10000 to a full turn. Adding an eighth turn and testing the quarter-turn bit
    // finds shots nearer to the x axis: along +x the yaw is 0x4000, the sum 0x6000 has the bit
    // set, and dir.x is used.
    if ((yaw + 0x2000) & 0x4000) {
        s = KfSin(yaw);
        pitch = KfArcTan2(-dir.y * s, dir.x);
    } else {
        s = KfCos(yaw);
        pitch = KfArcTan2(-dir.y * s, dir.z);
    }
    // A negative s has changed the sign of both arguments, which leaves the pitch half a turn off.
    // For a level shot along -z, s is -1 and the pitch is 0x8000; the subtraction brings it to 0.
    if (s < 0.0f)
        pitch = int(int16_t(uint16_t(pitch - 0x8000)));
    Placement(&matrix, hit, yaw, pitch);

    KfVectorNNGL eye = KfVectorPoint(0.0f, 0.0f, 0.0f);
    if (pCamCtrlMgr != nullptr && !pCamCtrlMgr->GetCamPosition(&eye))
        eye = KfVectorPoint(0.0f, 0.0f, 0.0f);
    const float dx = hit.x - eye.x, dy = hit.y - eye.y, dz = hit.z - eye.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A hit at the camera itself has no line to push along; it stays.
    if (d < BLOOD_NEAR_DISTANCE && d > 0.0f) {
        // For a hit 10 units away k is (30 - 10) / 10 = 2, so twice the offset is added and the
        // effect sits at 30.
        const float k = (BLOOD_NEAR_DISTANCE - d) / d;
        const KfVectorNNGL pushed = KfVectorPoint(hit.x + dx * k, hit.y + dy * k, hit.z + dz * k);
        Placement(&matrix, pushed, yaw, pitch);
    }
    // Placement starts from the identity, so a scale applied before the push would be lost.
    nnScaleMatrix(&matrix, &matrix, scale, scale, scale);

    CAvpVizovezo* blood = pPlayerMgr != nullptr ? pPlayerMgr->effectPackage : nullptr;
    if (blood == nullptr || blood->GetDataInst() == nullptr || kind < 0 || kind >= BLOOD_KIND_NUM)
        return;
    AckTrunk* t = new CTrunk(1.0f);
    if (t == nullptr)
        return;
    if (!t->Start(blood->GetDataInst(), unsigned(VizovezoBloodDataTable[kind]), nullptr, blood->GetMomServer(),
                  blood->GetLightServer())) {
        delete t;
        return;
    }
    trunk = t;
    started = 1;
}

CBloodEffect::~CBloodEffect()
{
    delete trunk;
    trunk = nullptr;
    if (slot != nullptr && *slot == this)
        *slot = nullptr;
}

void CBloodEffect::Main()
{
    if (_paused() || !started || trunk == nullptr)
        return;
    if (g_EnvMgr != nullptr)
        g_EnvMgr->SetEnv(BLOOD_LAYER);
    AcrSetTrunkMatrix(trunk, &matrix);
    trunk->ServerExec(FrameRateMgr_GetScale());
    if (trunk->IsEnd()) {
        if (slot != nullptr && *slot == this)
            *slot = nullptr;
        Kill();
    }
}

void CBloodEffect::Post()
{
    if (!_paused() && started && trunk != nullptr)
        trunk->ServerPostExec();
}

void CBloodEffect::Draw()
{
    if (!started || trunk == nullptr)
        return;
    if (AcrSetLayerUnit(BLOOD_LAYER) == nullptr)
        return;
    AcrSelectEffectLight();
    HyVuzuraraDraw(trunk);
}

void CBloodEffect::Kill()
{
    // The destructor deletes the trunk again, so the pointer must be nulled here. As started stays
    // 1, the other methods have to test the pointer too.
    delete trunk;
    trunk = nullptr;
    MlTask::Kill();
}
