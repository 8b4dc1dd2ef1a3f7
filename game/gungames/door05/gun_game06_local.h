// Helpers shared by the nailed-door game's source files.
#pragma once

#include "game/gungames/door05/gun_game06.h"

namespace gun06 {

// Object n and data item n of bank 74 (null when the bank holds fewer).
HyObject3D* Object(int n);
HyMotion* Item(int n);
float StartOf(const HyMotion* m);
float MaxOf(const HyMotion* m);
// The motion set on the model at the frame (nothing without either).
void Pose(HyObject3D* model, HyMotion* motion, float frame);
// The model's frame when it has a motion.
void SetFrame(HyObject3D* model, float frame);
// The translation of a model node placed at pos / rot / scale; the fallback
// without a model or node.
KfVectorNNGL NodePos(const HyObject3D* model, int node, const KfVectorNNGL& pos, const KfRotationNNGL& rot,
                     const KfVectorNNGL& scale, const KfVectorNNGL& fallback);
// A sound effect in the first free slot at full volume.
void Se(int id);

}  // namespace gun06
