// The game's effect trunk: an AckTrunk that adds nothing. It lives on the
// scene-kit heap (AckTrunk's new and delete), so deleting it through either
// pointer type returns it there.
#pragma once

#include "utility/vuzurara/ack_trunk.h"

class CTrunk : public AckTrunk {
public:
    explicit CTrunk(float step = 1.0f) : AckTrunk(step) {}
    ~CTrunk() override = default;
};
