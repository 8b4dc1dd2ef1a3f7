// Value helpers of the graphics tests: Kf vectors and colours from their components.
#pragma once

#include "graphics/kf_varn/kf_vector.h"

namespace hytest {

inline KfVectorNNGL vec(float x, float y, float z, float w = 0.0f) {
    KfVectorNNGL v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = w;
    return v;
}

inline KfColorNNGL rgba(float r, float g, float b, float a) {
    KfColorNNGL c;
    c.r = r;
    c.g = g;
    c.b = b;
    c.a = a;
    return c;
}

}  // namespace hytest
