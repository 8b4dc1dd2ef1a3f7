// Helpers shared by the zombie-door game's source files.
#pragma once

#include "game/app/data_mgr.h"
#include "game/gungames/zombie_door21/gun_game21.h"
#include "game/stage/trunk.h"
#include "graphics/hy_model.h"

namespace gun21 {

// Data item n of a bank as a motion (null when the bank holds fewer).
HyMotion* Item(int bank, int n);
float StartOf(const HyMotion* m);
float LastOf(const HyMotion* m);
// The model's frame when it has a motion.
void SetFrame(HyObject3D* model, float frame);
// A sound effect in a free slot at volume 2.5.
void Se(int id);
// An effect of bank 80 in layer 5 at the position; the scaled form also
// scales the new player.
void Fx(int id, int a, int b, const KfVectorNNGL& pos);
void FxScaled(int id, int a, int b, const KfVectorNNGL& pos, const KfVectorNNGL& scale);
// Kills the effect players of the id when one plays.
void KillFx(int id);
void DeleteTrunk(AckTrunk** t);
void DeletePackage(CAvpVizovezo** p);
// Replaces *t by a new trunk on trunk 0 of the package (none without a
// loaded package).
void StartTrunk(AckTrunk** t, CAvpVizovezo* package);
// Places the trunk at the position scaled by (sx, sy, sz) and steps it.
void RunTrunk(AckTrunk* t, const KfVectorNNGL& pos, float sx, float sy, float sz);

}  // namespace gun21
