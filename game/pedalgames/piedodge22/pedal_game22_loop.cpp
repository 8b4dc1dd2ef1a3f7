#include "game/pedalgames/piedodge22/pedal_game22.h"

// The throw cycle comes with the play's own change.
void CPedalGame22::MainLoop() {}
