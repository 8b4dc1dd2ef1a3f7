// Blood effects: the effect a shot leaves where it hits an enemy, one trunk of
// the player manager's blood package turned along the shot, kept at least 30
// units in front of the camera, in the main scene. The enemy manager keeps
// them in slots of its own; an effect clears its slot when its trunk ends.
#pragma once

#include <cstdint>

#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"
#include "toolkit/task/ml_task.h"

class AckTrunk;

enum : int32_t {
    BLOOD_KIND_NUM = 15,
    BLOOD_LAYER = 5,
};

// Nearest distance from the camera at which a blood effect is shown.
inline constexpr float BLOOD_NEAR_DISTANCE = 30.0f;

// Trunk of the blood package for each blood kind 0 to 14.
extern const int32_t VizovezoBloodDataTable[BLOOD_KIND_NUM];

class CBloodEffect : public MlTask {
public:
    // Places the effect at the hit point turned along the shot direction,
    // pushed out to 30 units from the camera when nearer, scaled uniformly,
    // and starts the kind's trunk of the player manager's blood package.
    // Without that package, or for a kind outside 0 to 14, it stays
    // unstarted: it lives, draws nothing and keeps its slot.
    CBloodEffect(MlTask* parent, CBloodEffect** slot, int kind, KfVectorNNGL* hitPosition, KfVectorNNGL* direction,
                 float scale);
    // Deletes the trunk; a slot still naming this effect is cleared so that
    // the owner never keeps a deleted effect.
    ~CBloodEffect() override;

    // Unless paused: the trunk steps at the placement; once it ended the
    // owner's slot is cleared and the task killed.
    void Main() override;
    // Drawn in layer 5 with light scene 4, paused or not.
    void Draw() override;
    void Post() override;
    // Deletes the trunk, then marks the task killed.
    void Kill() override;

    // The placement at point p turned by yaw a and pitch b, before scaling.
    static void Placement(KfMatrixNNGL* out, const KfVectorNNGL& p, int yaw, int pitch);

    CBloodEffect** slot;
    KfMatrixNNGL matrix;
    int32_t started;
    AckTrunk* trunk;  // owned CTrunk
};
