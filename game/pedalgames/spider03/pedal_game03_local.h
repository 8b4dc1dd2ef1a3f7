// Helpers shared by the spider game's source files.
#pragma once

#include "game/pedalgames/spider03/pedal_game03.h"

namespace pg03 {

float Scale();
void DeleteTrunk(AckTrunk*& trunk);
// Deletes the trunk, then the package; both nulled.
void DeletePair(PedalGame03Effect& e);
// Replaces the pair's trunk with a new one placed at (x, 0, z), turned half
// a turn about y when `turned`, and started from the package; no trunk
// without a loaded package.
void StartPairAt(PedalGame03Effect& e, float x, float z, bool turned);
// Data item `index` of the game's bank when it is of the given kind (a
// motion, a camera motion), else null: an item of another kind is never
// taken for one.
void* BankItem(int index, int kind);
// One frame of a trunk and its post step; nothing for null.
void StepTrunk(AckTrunk* trunk, float s);

}  // namespace pg03
