// Matrices of the render-state layer: GL column order (element = 4 x column +
// row), translation in elements 12 to 14; rotating, translating or scaling a
// matrix multiplies on the right (M x T), so T acts first.
#pragma once

#include "graphics/kf_varn/kf_vector.h"

struct KfMatrixNNGL : NNS_MTX44 {
    KfMatrixNNGL() = default;
};

static_assert(sizeof(KfMatrixNNGL) == 64);

void KfUnitMatrix(KfMatrixNNGL* m);
void KfInitMatrix(KfMatrixNNGL* m);
void KfFillMatrix(KfMatrixNNGL* m, float value);
void KfSetMatrix(KfMatrixNNGL* m, const float* values);
// Elements 0-11 become the identity's; the translation is kept.
void KfUnitMatrixRotation(KfMatrixNNGL* m);
// Elements 12-15 become (0, 0, 0, 1); the rotation is kept.
void KfUnitMatrixTranslation(KfMatrixNNGL* m);
void KfCopyMatrixRotation(KfMatrixNNGL* dst, const KfMatrixNNGL* src);
void KfCopyMatrixTranslation(KfMatrixNNGL* dst, const KfMatrixNNGL* src);
void KfSetMatrixTranslation(KfMatrixNNGL* m, const KfVectorNNGL* v);
void KfGetMatrixTranslation(KfVectorNNGL* v, const KfMatrixNNGL* m);
void KfTranslateMatrix(KfMatrixNNGL* dst, const KfMatrixNNGL* src, const KfVectorNNGL* v);
void KfTranslateTargetMatrix(KfMatrixNNGL* m, const KfVectorNNGL* v);
void KfSetMatrixRotationRow(KfMatrixNNGL* m, int i, const KfVectorNNGL* v);
void KfGetMatrixRotationRow(KfVectorNNGL* v, const KfMatrixNNGL* m, int i);
void KfSetMatrixRotationColumn(KfMatrixNNGL* m, int i, const KfVectorNNGL* v);
void KfGetMatrixRotationColumn(KfVectorNNGL* v, const KfMatrixNNGL* m, int i);
void KfAddMatrix(KfMatrixNNGL* dst, const KfMatrixNNGL* a, const KfMatrixNNGL* b);
void KfSubMatrix(KfMatrixNNGL* dst, const KfMatrixNNGL* a, const KfMatrixNNGL* b);
// Affine product b x a: a acts first.
void KfMulMatrix4x3(KfMatrixNNGL* dst, const KfMatrixNNGL* a, const KfMatrixNNGL* b);

void KfRotateMatrixX(KfMatrixNNGL* dst, const KfMatrixNNGL* src, int angle);
void KfRotateMatrixY(KfMatrixNNGL* dst, const KfMatrixNNGL* src, int angle);
void KfRotateMatrixZ(KfMatrixNNGL* dst, const KfMatrixNNGL* src, int angle);
void KfRotateTargetMatrixX(KfMatrixNNGL* m, int angle);
void KfRotateTargetMatrixY(KfMatrixNNGL* m, int angle);
void KfRotateTargetMatrixZ(KfMatrixNNGL* m, int angle);
// dst = src x Rz x Ry x Rx (x acts first).
void KfRotateMatrixXYZ(KfMatrixNNGL* dst, const KfMatrixNNGL* src, int x, int y, int z);
// dst = src x Ry x Rx x Rz (z acts first).
void KfRotateMatrixZXY(KfMatrixNNGL* dst, const KfMatrixNNGL* src, int x, int y, int z);
void KfRotateTargetMatrixXYZ(KfMatrixNNGL* m, int x, int y, int z);
void KfRotateTargetMatrixZXY(KfMatrixNNGL* m, int x, int y, int z);
void KfRotateMatrixXRadian(KfMatrixNNGL* dst, const KfMatrixNNGL* src, float r);
void KfRotateMatrixYRadian(KfMatrixNNGL* dst, const KfMatrixNNGL* src, float r);
void KfRotateMatrixZRadian(KfMatrixNNGL* dst, const KfMatrixNNGL* src, float r);
void KfRotateMatrixXYZRadian(KfMatrixNNGL* dst, const KfMatrixNNGL* src, float x, float y, float z);
// In place in the ZXY order (m x Ry x Rx x Rz), unlike KfRotateMatrixXYZRadian.
void KfRotateTargetMatrixXYZRadian(KfMatrixNNGL* m, float x, float y, float z);
void KfRotateMatrixByQuaternion(KfMatrixNNGL* dst, const KfMatrixNNGL* src, const KfQuaternionNNGL* q);

// Direction: 3x3 part only; point: plus the translation. Both write w = 1.
void KfCalcVector(KfVectorNNGL* dst, const KfMatrixNNGL* m, const KfVectorNNGL* v);
void KfCalcPoint(KfVectorNNGL* dst, const KfMatrixNNGL* m, const KfVectorNNGL* v);
void KfCalcVectors(KfVectorNNGL* dst, const KfMatrixNNGL* m, const KfVectorNNGL* src, unsigned count);
void KfCalcPoints(KfVectorNNGL* dst, const KfMatrixNNGL* m, const KfVectorNNGL* src, unsigned count);
// Full 4x4 product; x and y scaled by 1/w when w >= 1, else by 2 - w.
void KfCalcPointPerspective(KfVectorNNGL* dst, const KfMatrixNNGL* m, const KfVectorNNGL* v);
void KfCalcPointsPerspective(KfVectorNNGL* dst, const KfMatrixNNGL* m, const KfVectorNNGL* src,
                             unsigned count);
