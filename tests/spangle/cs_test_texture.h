// The cell-sprite drawing tests' texture: 4 x 2 texels, nearest filtering.
// The left half's top row is red and blue, its bottom row green and white;
// the right half is white. Crop 1 of halfCrops() is the left half, crop 2 the
// right half.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <cstdint>

#include "tests/spangle/cs_block_writer.h"

namespace cstest {

inline GLuint makeTestTexture()
{
    const uint8_t texels[32] = {
        255, 0,   0,   255, 0,   0,   255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
        0,   255, 0,   255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    };
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return name;
}

inline CropList halfCrops()
{
    return {0, "t", {{1, 0.0f, 0.0f, 0.5f, 1.0f}, {2, 0.5f, 0.0f, 1.0f, 1.0f}}};
}

} // namespace cstest
