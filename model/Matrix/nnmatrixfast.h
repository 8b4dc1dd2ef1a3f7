// In-place matrix steps shared by the pose evaluators: each changes only the
// part of the matrix it names.
#pragma once

#include "model/Math/Math/nnmath.h"

// M = M x translate(x, y, z): only the translation column changes.
void nnTranslateMatrixFast(NNS_MTX44* m, float x, float y, float z);
// Columns 0, 1, 2 of the 3x3 part scaled by x, y, z.
void nnScaleMatrixFast(NNS_MTX44* m, float x, float y, float z);
// The node rotation orders; zero angles are skipped.
void nnRotateXYZMatrixFast(NNS_MTX44* m, int ax, int ay, int az);
void nnRotateXZYMatrixFast(NNS_MTX44* m, int ax, int ay, int az);
void nnRotateZXYMatrixFast(NNS_MTX44* m, int ax, int ay, int az);
void nnRotateXMatrixSinCosFast(NNS_MTX44* m, float s, float c);
void nnRotateYMatrixSinCosFast(NNS_MTX44* m, float s, float c);
void nnRotateZMatrixSinCosFast(NNS_MTX44* m, float s, float c);
// Scales column 0, 1 or 2 to unit length.
void nnNormalizeColumn(NNS_MTX44* m, int column);
// Copies the 3x3 part; the rest of dst is untouched.
void nnCopyMatrix33(NNS_MTX44* dst, const NNS_MTX44* src);
// Rotation by the angles in the order of node flags & 0xF00 (0x100 XZY,
// 0x400 ZXY, anything else XYZ).
void nnRotateMatrixFastByOrder(NNS_MTX44* m, const NNS_ANGLE3* angles, unsigned order);
