// Small geometry of the graphics layer: point pairs, lengths, the yaw and
// pitch that turn +z toward a direction, and the camera-facing axis fixes of
// a model-view matrix.
#pragma once

#include "graphics/kf_varn/kf_matrix.h"

// dst.xyz = a - b, dst.w = 0.
void _HyPointToVector(KfVectorNNGL* dst, const KfVectorNNGL* a, const KfVectorNNGL* b);
// The point length along the unit direction from -> to, from from; w = 1. A
// zero direction gives from.
void _HyVectorCalcPoint2Length(KfVectorNNGL* dst, const KfVectorNNGL* from, const KfVectorNNGL* to, float length);
float _HyVectorToLength(float x, float y, float z);
float _HyVectorToLength(const KfVectorNNGL* a, const KfVectorNNGL* b);
float _HyVectorToLength(const KfVectorNNGL* v);

// rot.y = atan2(x, z), rot.x = -atan2(y, sqrt(x^2 + z^2)), rot.z = 0 in 16-bit
// turns; R_Y(rot.y) R_X(rot.x) maps +z onto the direction. The fourth word is kept.
void HyVectorToRotation(KfRotationNNGL* rot, float x, float y, float z);
void HyVectorToRotation(KfRotationNNGL* rot, const KfVectorNNGL* from, const KfVectorNNGL* to);
void HyVectorToRotation(KfRotationNNGL* rot, const KfVectorNNGL* v);

// Turn a model-view matrix about its own position so that its -z axis (Z), its
// y axis in the camera's y-z plane (Y) or its x axis in the x-z plane (X)
// follows the line of sight. dst may be src.
void HyMatrixFixCameraAxisX(KfMatrixNNGL* dst, const KfMatrixNNGL* src);
void HyMatrixFixCameraAxisY(KfMatrixNNGL* dst, const KfMatrixNNGL* src);
void HyMatrixFixCameraAxisZ(KfMatrixNNGL* dst, const KfMatrixNNGL* src);

// Not implemented: notification 119; writes nothing.
void HyMatrixCreateDecal(KfMatrixNNGL* dst, const KfVectorNNGL* a, const KfVectorNNGL* b, const KfVectorNNGL* c);
