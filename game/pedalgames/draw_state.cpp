#include "game/pedalgames/draw_state.h"

// At the origin, unturned, at full size. The fourth components are set too,
// so that no placement is ever read uninitialised.
SDRAWSTATE::SDRAWSTATE()
{
    position.Set(0.0f, 0.0f, 0.0f);
    position.w = 1.0f;
    rotation.Set(0, 0, 0);
    rotation.reserved = 0;
    scale.Set(1.0f, 1.0f, 1.0f);
    scale.w = 1.0f;
}
