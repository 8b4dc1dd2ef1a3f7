// Helpers shared by the sumo game's source files: its effect players on
// bank 71, its sounds, and the motions and objects of the bank.
#pragma once

#include "game/gungames/sumo02/sumo.h"
#include "graphics/kf_varn/kf_vector.h"

class HyMotion;
class HyObject3D;

namespace gun03 {

const Gun3Calls& Calls();
// An effect player of bank 71 (package kind, render layer 5, half a turn
// about y) at pos; the standard shaders are built after it.
void Effect(int id, int entryA, int entryB, const KfVectorNNGL& pos);
// Kills any live effect player with the id, then creates it.
void Restart(int id, int entryA, int entryB, const KfVectorNNGL& pos);
// Kills the effect players of the id when one is alive.
void KillFx(int id);
// A sound effect in the first free slot.
void Se(int id, float volume = 1.0f);

HyMotion* Motion(int entry);
float StartOf(const HyMotion* m);
float LastOf(const HyMotion* m);
HyObject3D* Copy(int object);
// Deletes a model copy and forgets it.
void Release(HyObject3D** model);

}  // namespace gun03
