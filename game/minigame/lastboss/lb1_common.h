// Helpers the first last-boss phase's boss and star share: their data bank,
// effect players, trunks, motion steps and node positions.
#pragma once

#include <cstdint>

#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"

class AckTrunk;
class CAvpVizovezo;
class HyMotion;
class HyObject3D;

namespace lb1 {

enum : int32_t {
    BANK = 106,         // "lastboss01": models, motions and effect packages
    SPRITE_BANK = 317,  // the markers' and damage sprites' scenes and crops
    EFFECT_BOSS = 31000,
    EFFECT_FOLLOW = 31001,
    EFFECT_STAR = 31008,
    ROT_HALF = 0x8000,
};

// 3-D object `index` of the bank (null when missing).
HyObject3D* Model(int index);
// The motion in data item `item` of the bank (null when missing or not a motion).
HyMotion* Motion(int item);
float StartFrame(const HyMotion* motion);
float EndFrame(const HyMotion* motion);
// A package from two data items of the bank, its trunks left to the owner.
CAvpVizovezo* Package(int packageItem, int resourceItem);

// An effect player of the bank's items in a render layer at a position,
// turned half about y; the pending shaders are built after it.
void Effect(int id, int packageItem, int resourceItem, int layer, const KfVectorNNGL& pos);
// The same from the items of another data bank.
void BankEffect(int bank, int id, int packageItem, int resourceItem, int layer, const KfVectorNNGL& pos);
void KillEffect(int id);
// Moves the first effect player with the id (nothing without one).
void MoveEffect(int id, const KfVectorNNGL& pos);

// Sound effect in a slot (-1: the first free slot) and its stop.
void Se(int slot, int id);
void SeStop(int slot);
// Reserves the first free sound slot 1 to 15 (-1 when none), and frees a
// reserved slot (slots outside 0 to 15 are left alone).
int ReserveSlot();
void ReleaseSlot(int slot);

float Scale();
int Random(int n);

// Deletes *trunk and starts a new one on trunk 0 of the package (null
// when the package or the kit heap is missing).
void TrunkRestart(AckTrunk** trunk, CAvpVizovezo* package);
void TrunkDelete(AckTrunk** trunk);
// Places a trunk by a matrix and advances it one frame.
void TrunkFollow(AckTrunk* trunk, const KfMatrixNNGL& m);

// The world matrix of a node of a model placed at pos, rot and scale; the
// placement alone when there is no model or no such node.
KfMatrixNNGL NodeMatrix(const HyObject3D* model, int node, const KfVectorNNGL& pos, const KfRotationNNGL& rot,
                        const KfVectorNNGL& scale);
KfVectorNNGL NodePos(const HyObject3D* model, int node, const KfVectorNNGL& pos, const KfRotationNNGL& rot,
                     const KfVectorNNGL& scale);

// Moves pos toward goal by step (reaching it when closer than that).
void Approach(KfVectorNNGL* pos, const KfVectorNNGL& goal, float step);

// One step of a motion played once: frame += speed x scale; the end is
// reached when that passes end - 1, and the frame is then stepped back.
// Sets the motion and the frame shown on the model. True at the end.
bool PlayOnce(HyObject3D* model, HyMotion* motion, float* frame, float speed);

}  // namespace lb1
