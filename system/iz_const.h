// Shared engine constants: the 4 x 4 unit matrix and the zero vector.
#pragma once

extern const float IZ_UNIT_MATRIX[16];
// (0, 0, 0, 1): the origin as a point.
extern const float IZ_ZERO_VECTOR[4];
