/*
 * Wraps the data, effect, sound and trunk services for one data bank, and adds a few helpers for
 * motions and positions. An owner loads a package, TrunkRestart starts a trunk on it, and
 * TrunkFollow then places and advances that trunk once per frame, often with a matrix from
 * NodeMatrix. Where a manager pointer is used directly it is tested first, so those calls do
 * nothing without the manager.
 */
#include "game/minigame/lastboss/lb1_common.h"

#include <cmath>

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/minigame/mini_game_local.h"
#include "game/render/acr_play_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "game/stage/trunk.h"
#include "graphics/hy_model.h"
#include "graphics/hy_nn_shader_manager.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"
#include "spangle/nn/hy_spk_math.h"
#include "utility/vuzurara/ack_trunk.h"

namespace lb1 {

HyObject3D* Model(int index) { return DataMgr_GetObject3D(BANK, index); }

HyMotion* Motion(int item)
{
    // A motion of the other kind (HMAT) is not taken here.
    return DataMgr_GetNodeMotion(BANK, item);
}

// A null motion reads as frame 0, so callers may pass a failed Motion lookup straight in.
float StartFrame(const HyMotion* motion) { return motion ? motion->GetStartMotionFrame() : 0.0f; }
float EndFrame(const HyMotion* motion) { return motion ? motion->GetMaxMotionFrame() : 0.0f; }

CAvpVizovezo* Package(int packageItem, int resourceItem)
{
    return AvpVizovezo_LoadFromBank(BANK, packageItem, resourceItem, 0);
}

void Effect(int id, int packageItem, int resourceItem, int layer, const KfVectorNNGL& pos)
{
    BankEffect(BANK, id, packageItem, resourceItem, layer, pos);
}

void BankEffect(int bank, int id, int packageItem, int resourceItem, int layer, const KfVectorNNGL& pos)
{
    // Zeroed first, so the fields not set below go in as 0.
    SAcrPlayCreateParam p = {};
    p.id = id;
    p.kind = ACR_KIND_PACKAGE;
    p.bank = bank;
    p.packageEntry = packageItem;
    p.resourceEntry = resourceItem;
    p.layer = layer;
    p.pos[0] = pos.x;
    p.pos[1] = pos.y;
    p.pos[2] = pos.z;
    p.rot[1] = ROT_HALF;
    AcrPlyMgr_CreateAcrPlay(&p);
    HyNnBuildStandardShader();
}

void KillEffect(int id) { AcrPlyMgr_KillAcrPlayFromID(id); }

void MoveEffect(int id, const KfVectorNNGL& pos)
{
    if (pAcrPlayMgr != nullptr)
        pAcrPlayMgr->SetPos(id, pos);
}

void Se(int slot, int id) { mg::seStart(slot, id); }
void SeStop(int slot) { mg::seStop(slot); }

int ReserveSlot() { return pSoundMgr != nullptr ? pSoundMgr->ReserveSeSlot() : -1; }

void ReleaseSlot(int slot)
{
    // The -1 of a failed ReserveSlot drops out here, so a caller may release without checking.
    if (pSoundMgr != nullptr && slot >= 0 && slot < SOUND_SE_SLOT_NUM)
        pSoundMgr->ReleaseSeSlot(slot);
}

float Scale() { return FrameRateMgr_GetScale(); }
// n must not be negative: the unsigned cast would turn it into a huge range.
int Random(int n) { return int(KfRandomI(uint32_t(n))); }

void TrunkDelete(AckTrunk** trunk)
{
    delete *trunk;
    *trunk = nullptr;
}

void TrunkRestart(AckTrunk** trunk, CAvpVizovezo* package)
{
    // The old trunk goes before the package is tested, so *trunk is null after either early
    // return.
    TrunkDelete(trunk);
    if (package == nullptr || !package->IsLoaded())
        return;
    CTrunk* t = new CTrunk(1.0f);
    if (t == nullptr)
        return;
    t->Start(package->GetDataInst(), 0, nullptr, package->GetMomServer(), package->GetLightServer());
    *trunk = t;
}

void TrunkFollow(AckTrunk* trunk, const KfMatrixNNGL& m)
{
    if (trunk == nullptr)
        return;
    // The cast relies on both matrix types sharing one layout. The placement is written before
    // ServerExec so that this step already uses it.
    SpkMatrixCopy(&trunk->status.matrix, reinterpret_cast<const SpMatrix*>(&m));
    trunk->ServerExec(Scale());
    trunk->ServerPostExec();
}

KfMatrixNNGL NodeMatrix(const HyObject3D* model, int node, const KfVectorNNGL& pos, const KfRotationNNGL& rot,
                        const KfVectorNNGL& scale)
{
    KfMatrixNNGL m;
    if (model != nullptr && model->GetNodeConverted(&m, &pos, &rot, &scale, node))
        return m;
    KfUnitMatrix(&m);
    HyObject3DComposeTRS(&m, &m, &pos, &rot, &scale);
    return m;
}

KfVectorNNGL NodePos(const HyObject3D* model, int node, const KfVectorNNGL& pos, const KfRotationNNGL& rot,
                     const KfVectorNNGL& scale)
{
    const KfMatrixNNGL m = NodeMatrix(model, node, pos, rot, scale);
    // Elements 12 to 14 hold the translation.
    return KfVectorPoint(m.m[12], m.m[13], m.m[14]);
}

void Approach(KfVectorNNGL* pos, const KfVectorNNGL& goal, float step)
{
    const float dx = goal.x - pos->x, dy = goal.y - pos->y, dz = goal.z - pos->z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // From (0,0,0) to (30,40,0) d is 50: a step of 10 moves by (6,8,0), a step of 60 lands on the
    // goal.
    if (step > d) {
        *pos = goal;
        return;
    }
    // Reached at the goal with a step of zero or less; it keeps the division below from dividing
    // by zero.
    if (d <= 0.0f)
        return;
    pos->x += dx / d * step;
    pos->y += dy / d * step;
    pos->z += dz / d * step;
}

bool PlayOnce(HyObject3D* model, HyMotion* motion, float* frame, float speed)
{
    const float step = speed * Scale();
    *frame += step;
    bool ended = false;
    // With end 60 and step 1, frame 58.5 becomes 59.5, passes 59 and is put back to 58.5. Later
    // calls repeat this, so the result stays true and the pose holds. With a null motion the limit
    // is -1 and a frame from 0 up ends at once.
    if (*frame >= EndFrame(motion) - 1.0f) {
        *frame -= step;
        ended = true;
    }
    if (model != nullptr) {
        model->SetMotion(motion);
        model->SetFrameMotion(*frame);
    }
    return ended;
}

}  // namespace lb1
