// Shared helpers of mini game 19's sources.
#pragma once

#include "game/pedalgames/empress07/pedal_game07.h"

// The installed calls (never null members).
const PedalGame07Calls& P07Calls();

// Stops a sound slot the game holds; a slot of -1 (none could be taken)
// names no sound and is left alone.
void P07StopSlot(int slot);

// The frame-time scale.
float P07Scale();

KfVectorNNGL P07Vec(float x, float y, float z);

// Motion frame limits; 0 without a motion.
float P07Start(const HyMotion* m);
float P07Last(const HyMotion* m);

// Advances a looping frame by `step`: back to the start frame once it
// reaches the motion's last frame.
void P07Loop(float& frame, const HyMotion* m, float step);

// The translation of a matrix.
KfVectorNNGL P07Translation(const KfMatrixNNGL& m);
