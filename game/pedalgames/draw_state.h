// The draw state of one object: where it stands, how it is turned and how
// large it is drawn.
#pragma once

#include "graphics/kf_varn/kf_vector.h"

struct SDRAWSTATE {
    SDRAWSTATE()
    {
        pos.Set(0.0f, 0.0f, 0.0f);
        pos.w = 1.0f;
        rot.Set(0, 0, 0);
        rot.reserved = 0;
        scl.Set(1.0f, 1.0f, 1.0f);
        scl.w = 1.0f;
    }
    KfVectorNNGL pos;
    KfRotationNNGL rot;
    KfVectorNNGL scl;
};
