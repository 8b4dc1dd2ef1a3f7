#include "game/enemies/st1boss_acr.h"

#include <cmath>

#include "game/enemies/boss_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "spangle/nn/hy_spk_math.h"
#include "spangle/nn/hy_spk_spangle_object.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

constexpr float kPi = 3.14159265358979f;

int _units(float radians) { return int(radians * 65536.0f / (2.0f * kPi)); }

// The common life settings of the kick effects.
void _life(CAcrBase* t, int limited) {
    t->hasLife = limited;
    t->life = limited ? ACR_TASK_BOSS_LIFE : 0.0f;
    t->timer = 0.0f;
    t->hidden = 0;
}

// A trunk keeps its effect data instance and reads it when it is destroyed.
// The boss manager is torn down before the boss and its effects (it is made
// first in the scene), and it deletes its packages then: a trunk whose data
// has gone lets go of it instead of reading freed memory.
void _detachIfDataGone(AckTrunk* trunk) {
    if (trunk == nullptr) {
        return;
    }
    CAvpVizovezo* package = pBossMgr ? pBossMgr->m_pVizovezo[0] : nullptr;
    if (package == nullptr || package->GetDataInst() != trunk->status.dataInst) {
        trunk->status.dataInst = nullptr;
    }
}

}  // namespace

AckTrunk* St1BossAcr_StartTrunk(unsigned trunkNo, SpkCordinateObject* coordinate) {
    CAvpVizovezo* package = pBossMgr ? pBossMgr->m_pVizovezo[0] : nullptr;
    if (package == nullptr || package->GetDataInst() == nullptr) {
        return nullptr;
    }
    AckTrunk* t = new AckTrunk(1.0f);
    if (!t->Start(package->GetDataInst(), trunkNo, coordinate, package->GetMomServer(), package->GetLightServer())) {
        delete t;
        return nullptr;
    }
    return t;
}

CST1BOSSACR_DROPKICK::CST1BOSSACR_DROPKICK(MlTask* parent, KfMatrixNNGL* matrix, HyObject3D* object)
    : CAcrCoordinate(parent) {
    _life(this, 1);
    fixedMatrix = reinterpret_cast<SpMatrix*>(static_cast<NNS_MTX44*>(matrix));
    KfUnitMatrix(&offsetMatrix);
    followMode = 0;
    if (object != nullptr) {
        // The scene kit's heap may refuse it; the trunk then plays at the matrix.
        coordinate = new SpkCordinateObject();
        if (coordinate != nullptr) {
            coordinate->drawObject = AcrNnObject(object);
            coordinate->nodeMatrixTable = nullptr;
        }
        followedObject = object;
    }
    trunk = St1BossAcr_StartTrunk(ST1BOSSACR_TRUNK_DROPKICK, coordinate);
}

CST1BOSSACR_DROPKICK::~CST1BOSSACR_DROPKICK() { _detachIfDataGone(trunk); }

void CST1BOSSACR_DROPKICK::Kill() {
    _detachIfDataGone(trunk);
    CAcrCoordinate::Kill();
}

CST1BOSSACR_FOOTSTAMP::CST1BOSSACR_FOOTSTAMP(MlTask* parent) : CAcrStandard(parent) {
    _life(this, 1);
    trunk = St1BossAcr_StartTrunk(ST1BOSSACR_TRUNK_FOOTSTAMP, nullptr);
}

CST1BOSSACR_FOOTSTAMP::~CST1BOSSACR_FOOTSTAMP() { _detachIfDataGone(trunk); }

void CST1BOSSACR_FOOTSTAMP::Kill() {
    _detachIfDataGone(trunk);
    CAcrStandard::Kill();
}

void CST1BOSSACR_BLOOD::DirectionAngles(const KfVectorNNGL& d, int* yaw, int* pitch) {
    const float b = std::atan2(d.x, d.z);
    // The horizontal length from the larger of the two components, so the
    // division never comes near zero.
    const float quarter = kPi * 0.5f;
    const float eighth = kPi * 0.25f;
    const bool side = std::fabs(std::fabs(b) - quarter) <= eighth;
    const float h = side ? d.x / std::sin(b) : d.z / std::cos(b);
    const float a = std::atan2(-d.y, h);
    *yaw = _units(b);
    *pitch = _units(a);
}

CST1BOSSACR_BLOOD::CST1BOSSACR_BLOOD(MlTask* parent, KfVectorNNGL* position, KfVectorNNGL* direction)
    : CAcrCoordinate(parent) {
    _life(this, 0);
    KfUnitMatrix(&m_Matrix);
    if (position != nullptr) {
        KfTranslateMatrix(&m_Matrix, &m_Matrix, position);
    }
    int yaw = 0;
    int pitch = 0;
    if (direction != nullptr) {
        DirectionAngles(*direction, &yaw, &pitch);
    }
    KfRotateMatrixY(&m_Matrix, &m_Matrix, yaw);
    KfRotateMatrixX(&m_Matrix, &m_Matrix, pitch);
    fixedMatrix = reinterpret_cast<SpMatrix*>(static_cast<NNS_MTX44*>(&m_Matrix));
    KfUnitMatrix(&offsetMatrix);
    followMode = 0;
    trunk = St1BossAcr_StartTrunk(ST1BOSSACR_TRUNK_BLOOD, nullptr);
}

CST1BOSSACR_BLOOD::~CST1BOSSACR_BLOOD() { _detachIfDataGone(trunk); }

void CST1BOSSACR_BLOOD::Kill() {
    _detachIfDataGone(trunk);
    CAcrCoordinate::Kill();
}

CST1BOSSACR_FOOTSTEPWATER::~CST1BOSSACR_FOOTSTEPWATER() = default;
CST1BOSSACR_WATER::~CST1BOSSACR_WATER() = default;
CST1BOSSACR_BREATH01::~CST1BOSSACR_BREATH01() = default;
CST1BOSSACR_BREATH02::~CST1BOSSACR_BREATH02() = default;

CST1BOSSACR_SLAVER* CST1BOSSACR_SLAVER::spSlaver = nullptr;

CST1BOSSACR_SLAVER::~CST1BOSSACR_SLAVER() { spSlaver = nullptr; }

CST1BOSSACR_SLOPESPLASH::~CST1BOSSACR_SLOPESPLASH() = default;
CST1BOSSACR_AREA01_SPLASH::~CST1BOSSACR_AREA01_SPLASH() = default;
CST1BOSSACR_AREA04_SPLASH::~CST1BOSSACR_AREA04_SPLASH() = default;
