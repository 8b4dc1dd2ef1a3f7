// The one GL context of the game's display tests: a 64 x 64 pbuffer made
// current on first use and kept for the whole program.
#pragma once

#include "tests/common/gl_context.h"

namespace gametest {

constexpr int kGlContextSize = 64;

inline testenv::GLContext& glContext() {
    static testenv::GLContext gl(kGlContextSize, kGlContextSize);
    return gl;
}

}  // namespace gametest
