// The draw state of one object: where it stands, how it is turned and how
// large it is drawn.
#pragma once

#include "graphics/kf_varn/kf_vector.h"

struct SDRAWSTATE {
    SDRAWSTATE();
    KfVectorNNGL position;
    KfRotationNNGL rotation;
    KfVectorNNGL scale;
};
