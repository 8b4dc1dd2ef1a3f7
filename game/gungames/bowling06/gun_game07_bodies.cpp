// The bowling game's bodies: the pins with their two spheres and the ball.
#include "game/app/data_mgr.h"
#include "game/gungames/bowling06/gun_game07.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"

int32_t Ctarget::s_StrikeSEFlag = 1;
int32_t Ctarget::s_live = 0;
int32_t Cball::s_live = 0;

namespace {

KfVectorNNGL Zero() { return KfVectorDirection(0.0f, 0.0f, 0.0f); }

// The base matrix translated to a position.
void Translated(KfMatrixNNGL* out, const KfMatrixNNGL& base, const KfVectorNNGL& pos)
{
    *out = base;
    KfTranslateTargetMatrix(out, &pos);
}

}  // namespace

// ---------------------------------------------------------------------------
// Pins

Ctarget::Ctarget()
    : active(1), knocked(0), creditPending(0), position(KfVectorPoint(0, 0, 0)), velocity(Zero()), spin(Zero()),
      index(0), model(DataMgr_GetObject3D(GUN07_BANK, 61)), motion(nullptr), motionFrame(0.0f)
{
    s_live++;
    motion = static_cast<HyMotion*>(DataMgr_GetData(GUN07_BANK, KfRandomI(2) != 0 ? 106 : 105));
    if (motion) {
        const float start = motion->GetStartMotionFrame(), max = motion->GetMaxMotionFrame();
        motionFrame = start <= max ? start + KfRandom(max - start) : max + KfRandom(start - max);
        if (model) {
            model->SetMotion(motion);
            model->SetFrameMotion(motionFrame);
        }
    }
    KfUnitMatrix(&baseMatrix);
    KfUnitMatrix(&stepMatrix);
    KfUnitMatrix(&rotation);
    KfUnitMatrix(&world);
    Translated(&translation, baseMatrix, position);
    spheres[0].position = KfVectorPoint(0.0f, 2.0f, 0.0f);
    spheres[1].position = KfVectorPoint(0.0f, -0.8f, 0.0f);
    for (weight_ball& s : spheres) {
        s.predicted = s.position;
        s.displacement = Zero();
        s.radius = 0.8f;
        s.weight = 0.5f;
    }
}

Ctarget::~Ctarget() { s_live--; }

// ---------------------------------------------------------------------------
// Ball

Cball::Cball(int32_t slot)
    : position(KfVectorPoint(0.0f, 22.2f, -155.0f)), velocity(Zero()), spin(Zero()), returnModel(nullptr),
      returnMotion(nullptr), returnFrame(0.0f), soundSlot(slot), radius(2.2f), rolling(0), landed(0), trailState(0)
{
    s_live++;
    KfUnitMatrix(&baseMatrix);
    KfUnitMatrix(&stepMatrix);
    KfUnitMatrix(&rotation);
    KfUnitMatrix(&world);
    Translated(&translation, baseMatrix, position);
}

Cball::~Cball() { s_live--; }
