// Vector, matrix and quaternion math of the model library: table-free sine and
// cosine of 16-bit-turn angles, 4x4 matrices in GL column order, quaternions.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

struct NNS_VEC3 {
    // Three floats without padding, so an array of these is a tight run with a 12-byte stride.
    float x, y, z;
};

struct NNS_VEC4 {
    // The matrix translation copies read or write x, y and z only; w keeps whatever it held.
    float x, y, z, w;
};

// w is the scalar part.
struct NNS_QUAT {
    // The unit rotation is (0, 0, 0, 1), which nnMakeQuaternionMatrix turns into the unit matrix.
    float x, y, z, w;
};

// Angles in 16-bit turns (0x10000 is one full turn).
struct NNS_ANGLE3 {
    // A quarter turn is 0x4000 and a half turn 0x8000. The fields are 32 bits wide, so angles
    // beyond one turn fit.
    int32_t x, y, z;
};

struct NNS_RGBA {
    float r, g, b, a;
};

// Element index = 4 x column + row; points are column vectors (p' = M p);
// elements 12 to 14 hold the translation.
struct NNS_MTX44 {
    // Row 1 of column 2 is element 4 x 2 + 1 = 9. Elements 3, 7, 11 and 15 form the bottom row,
    // which is 0 0 0 1 in an affine matrix and carries the w terms in a projection.
    float m[16];
};

// Stack over a block owned by the caller. Between calls current equals bottom + depth, and depth
// stays within 0 to capacity; slot 0 is the base matrix, which is why the block needs one matrix
// more than the capacity.
struct NNS_MATRIX_STACK {
    uint32_t capacity;
    uint32_t depth;
    NNS_MTX44* bottom;
    NNS_MTX44* current;
};

static_assert(sizeof(NNS_VEC3) == 12);
static_assert(sizeof(NNS_VEC4) == 16);
static_assert(sizeof(NNS_QUAT) == 16);
static_assert(sizeof(NNS_ANGLE3) == 12);
static_assert(sizeof(NNS_RGBA) == 16);
static_assert(sizeof(NNS_MTX44) == 64);
// Two 32-bit counts and two pointers make 16 bytes only where a pointer is 4 bytes, so this header
// builds for 32-bit targets only.
static_assert(sizeof(NNS_MATRIX_STACK) == 16);
static_assert(offsetof(NNS_MATRIX_STACK, current) == 12);

// The matrix code copies this as the starting point of its simple makers and as the base of a
// cleared stack.
extern const NNS_MTX44 nngUnitMatrix;
// Focal factor divisor of nnMakePerspectiveMatrix; 1 unless the configuration
// changes it.
extern float nngScreenFocusScale;

// Single-precision constants shared by every angle conversion.
inline constexpr float NN_ANGLE_TO_RADIAN = std::bit_cast<float>(0x38C90FDBu);  // 2 pi / 65536
// The bit patterns pin the exact floats, so no rounding of a decimal or a quotient can creep in. A
// quarter turn, 0x4000, times the first constant gives pi / 2, and pi / 2 times this one gives
// 0x4000 back.
inline constexpr float NN_RADIAN_TO_ANGLE = std::bit_cast<float>(0x4622F983u);  // 65536 / 2 pi

// Scalars.
void nnSinCos(int angle, float* s, float* c);
float nnSin(int angle);
float nnCos(int angle);
float nnSqrt(float x);
float nnInvertSqrt(float x);

// Matrix makers.
void nnMakeUnitMatrix(NNS_MTX44* m);
void nnMakeTranslateMatrix(NNS_MTX44* m, float x, float y, float z);
void nnMakeScaleMatrix(NNS_MTX44* m, float x, float y, float z);
void nnMakeRotateXMatrix(NNS_MTX44* m, int angle);
void nnMakeRotateYMatrix(NNS_MTX44* m, int angle);
void nnMakeRotateZMatrix(NNS_MTX44* m, int angle);
// The SinCos forms take a sine and cosine already at hand, which saves a second nnSinCos for the
// same angle. The pair must satisfy s x s + c x c = 1, or the matrix scales as well as rotates.
void nnMakeRotateXMatrixSinCos(NNS_MTX44* m, float s, float c);
void nnMakeRotateYMatrixSinCos(NNS_MTX44* m, float s, float c);
void nnMakeRotateZMatrixSinCos(NNS_MTX44* m, float s, float c);
void nnMakeRotateXYZMatrix(NNS_MTX44* m, int ax, int ay, int az);
// The angles are passed as ax, ay, az in all three makers; only the order in which they act
// follows the name, here X, then Z, then Y.
void nnMakeRotateXZYMatrix(NNS_MTX44* m, int ax, int ay, int az);
void nnMakeRotateZXYMatrix(NNS_MTX44* m, int ax, int ay, int az);
// The axis may have any nonzero length; it is normalized before use.
void nnMakeRotateAxisMatrix(NNS_MTX44* m, float x, float y, float z, int angle);
// Expects a unit quaternion: a longer one scales the result by its squared length.
void nnMakeQuaternionMatrix(NNS_MTX44* m, const NNS_QUAT* q);
// The field of view is the full vertical angle in 16-bit turns, and aspect is width over height.
// The view looks down -z, so znear and zfar are positive distances and must differ.
void nnMakePerspectiveMatrix(NNS_MTX44* m, int fovy, float aspect, float znear, float zfar);
// Maps depth to the same range as nnMakePerspectiveMatrix: -1 at znear and 0 at zfar. Opposite
// bounds must differ, since each pair's difference is a divisor.
void nnMakeOrthoMatrix(NNS_MTX44* m, float left, float right, float bottom, float top, float znear,
                       float zfar);

// Transforms: dst = src x T (T acts first, in src's own space).
void nnTranslateMatrix(NNS_MTX44* dst, const NNS_MTX44* src, float x, float y, float z);
// Stretches src's own axes and keeps its translation; nnMultiplyScalingMatrix44 scales from the
// left and so scales the translation too.
void nnScaleMatrix(NNS_MTX44* dst, const NNS_MTX44* src, float x, float y, float z);
void nnRotateXMatrix(NNS_MTX44* dst, const NNS_MTX44* src, int angle);
void nnRotateYMatrix(NNS_MTX44* dst, const NNS_MTX44* src, int angle);
void nnRotateZMatrix(NNS_MTX44* dst, const NNS_MTX44* src, int angle);
void nnRotateXMatrixSinCos(NNS_MTX44* dst, const NNS_MTX44* src, float s, float c);
void nnRotateYMatrixSinCos(NNS_MTX44* dst, const NNS_MTX44* src, float s, float c);
void nnRotateZMatrixSinCos(NNS_MTX44* dst, const NNS_MTX44* src, float s, float c);
void nnRotateXYZMatrix(NNS_MTX44* dst, const NNS_MTX44* src, int ax, int ay, int az);
void nnRotateXZYMatrix(NNS_MTX44* dst, const NNS_MTX44* src, int ax, int ay, int az);
void nnRotateZXYMatrix(NNS_MTX44* dst, const NNS_MTX44* src, int ax, int ay, int az);
void nnRotateAxisMatrix(NNS_MTX44* dst, const NNS_MTX44* src, float x, float y, float z, int angle);
void nnQuaternionMatrix(NNS_MTX44* dst, const NNS_MTX44* src, const NNS_QUAT* q);
// Affine product: the bottom rows of a and b are taken as 0 0 0 1. A projection must go through
// nnMultiplyProjectionMatrix, or its w terms are lost. dst may be a or b.
void nnMultiplyMatrix(NNS_MTX44* dst, const NNS_MTX44* a, const NNS_MTX44* b);

// Full 4x4 products with the new matrix on the left: dst = L x src.
void nnMultiplyScalingMatrix44(NNS_MTX44* dst, float x, float y, float z, const NNS_MTX44* src);
// Uses src's real bottom row, so it also works on a projection, where it shifts the picture after
// the divide by w.
void nnMultiplyTranslationMatrix44(NNS_MTX44* dst, float x, float y, float z, const NNS_MTX44* src);
void nnMultiplyProjectionMatrix(NNS_MTX44* dst, const NNS_MTX44* proj, const NNS_MTX44* src);

// Returns 1 on success. A zero determinant returns 0 and clears dst, even when dst is src.
int nnInvertMatrix(NNS_MTX44* dst, const NNS_MTX44* src);
// For rotation plus translation only; a matrix with scale or shear needs nnInvertMatrix.
void nnInvertOrthoMatrix(NNS_MTX44* dst, const NNS_MTX44* src);
// Transposes the 3x3 part only and clears the translation.
void nnTransposeMatrix(NNS_MTX44* dst, const NNS_MTX44* src);
void nnCopyMatrix(NNS_MTX44* dst, const NNS_MTX44* src);
// Replaces the translation alone; the axes and bottom row of m stay as they are.
void nnCopyVectorMatrixTranslation(NNS_MTX44* m, const NNS_VEC3* v);
void nnCopyVectorFastMatrixTranslation(NNS_MTX44* m, const NNS_VEC4* v);
void nnCopyMatrixTranslationVector(NNS_VEC3* v, const NNS_MTX44* m);
void nnCopyMatrixTranslationVectorFast(NNS_VEC4* v, const NNS_MTX44* m);

// Matrix stack in caller storage: block holds capacity + 1 matrices.
void nnSetUpMatrixStack(NNS_MATRIX_STACK* stack, NNS_MTX44* block, uint32_t capacity);
// Returns to depth 0 and resets the base to the unit matrix, so a matrix placed there with
// nnSetCurrentMatrix is gone.
void nnClearMatrixStack(NNS_MATRIX_STACK* stack);
// A null m duplicates the current matrix. At full capacity the call changes nothing.
void nnPushMatrix(NNS_MATRIX_STACK* stack, const NNS_MTX44* m);
// Returns the depth after the pop. At depth 0 it returns 0 and leaves the base matrix in place.
uint32_t nnPopMatrix(NNS_MATRIX_STACK* stack);
void nnSetCurrentMatrix(NNS_MATRIX_STACK* stack, const NNS_MTX44* m);
// Gives the live slot, not a copy: writes through it change the stack, and after a push or pop it
// no longer points at the current matrix.
NNS_MTX44* nnGetCurrentMatrix(NNS_MATRIX_STACK* stack);

// Quaternions.
void nnMakeUnitQuaternion(NNS_QUAT* q);
void nnMakeRotateXYZQuaternion(NNS_QUAT* q, int ax, int ay, int az);
void nnMakeRotateXZYQuaternion(NNS_QUAT* q, int ax, int ay, int az);
void nnMakeRotateZXYQuaternion(NNS_QUAT* q, int ax, int ay, int az);
void nnMakeRotateAxisQuaternion(NNS_QUAT* q, float x, float y, float z, int angle);
void nnMakeRotateMatrixQuaternion(NNS_QUAT* q, const NNS_MTX44* m);
void nnMultiplyQuaternion(NNS_QUAT* dst, const NNS_QUAT* p, const NNS_QUAT* q);
int nnNormalizeQuaternion(NNS_QUAT* dst, const NNS_QUAT* src);
int nnInvertQuaternion(NNS_QUAT* dst, const NNS_QUAT* src);
void nnCopyQuaternion(NNS_QUAT* dst, const NNS_QUAT* src);
void nnLerpQuaternion(NNS_QUAT* dst, const NNS_QUAT* p, const NNS_QUAT* q, float t);
void nnSlerpQuaternion(NNS_QUAT* dst, const NNS_QUAT* p, const NNS_QUAT* q, float t);
void nnSlerpNoInvQuaternion(NNS_QUAT* dst, const NNS_QUAT* p, const NNS_QUAT* q, float t);
void nnSquadQuaternion(NNS_QUAT* dst, const NNS_QUAT* p, const NNS_QUAT* a, const NNS_QUAT* b,
                       const NNS_QUAT* q, float t);
void nnSplineQuaternion(NNS_QUAT* dst, const NNS_QUAT* prev, const NNS_QUAT* cur,
                        const NNS_QUAT* next);
void nnExpQuaternion(NNS_QUAT* dst, const NNS_QUAT* v);
void nnLogQuaternion(NNS_QUAT* dst, const NNS_QUAT* q);

// Vectors: plain forms on NNS_VEC3, Fast forms on NNS_VEC4 (x, y, z only).
void nnAddVector(NNS_VEC3* dst, const NNS_VEC3* a, const NNS_VEC3* b);
void nnSubtractVector(NNS_VEC3* dst, const NNS_VEC3* a, const NNS_VEC3* b);
void nnScaleVector(NNS_VEC3* dst, const NNS_VEC3* v, float s);
void nnScaleAddVector(NNS_VEC3* dst, const NNS_VEC3* a, const NNS_VEC3* b, float s);
float nnDotProductVector(const NNS_VEC3* a, const NNS_VEC3* b);
void nnCrossProductVector(NNS_VEC3* dst, const NNS_VEC3* a, const NNS_VEC3* b);
float nnLengthSqVector(const NNS_VEC3* v);
float nnLengthVector(const NNS_VEC3* v);
float nnDistanceSqVector(const NNS_VEC3* a, const NNS_VEC3* b);
float nnDistanceVector(const NNS_VEC3* a, const NNS_VEC3* b);
int nnNormalizeVector(NNS_VEC3* dst, const NNS_VEC3* src);
void nnTransformVector(NNS_VEC3* dst, const NNS_MTX44* m, const NNS_VEC3* v);
void nnTransformNormalVector(NNS_VEC3* dst, const NNS_MTX44* m, const NNS_VEC3* v);
void nnCopyVector(NNS_VEC3* dst, const NNS_VEC3* src);

void nnAddVectorFast(NNS_VEC4* dst, const NNS_VEC4* a, const NNS_VEC4* b);
void nnSubtractVectorFast(NNS_VEC4* dst, const NNS_VEC4* a, const NNS_VEC4* b);
void nnScaleVectorFast(NNS_VEC4* dst, const NNS_VEC4* v, float s);
void nnScaleAddVectorFast(NNS_VEC4* dst, const NNS_VEC4* a, const NNS_VEC4* b, float s);
float nnDotProductVectorFast(const NNS_VEC4* a, const NNS_VEC4* b);
void nnCrossProductVectorFast(NNS_VEC4* dst, const NNS_VEC4* a, const NNS_VEC4* b);
float nnLengthSqVectorFast(const NNS_VEC4* v);
float nnLengthVectorFast(const NNS_VEC4* v);
float nnDistanceSqVectorFast(const NNS_VEC4* a, const NNS_VEC4* b);
float nnDistanceVectorFast(const NNS_VEC4* a, const NNS_VEC4* b);
int nnNormalizeVectorFast(NNS_VEC4* dst, const NNS_VEC4* src);
void nnTransformVectorFast(NNS_VEC4* dst, const NNS_MTX44* m, const NNS_VEC4* v);
void nnTransformNormalVectorFast(NNS_VEC4* dst, const NNS_MTX44* m, const NNS_VEC4* v);
void nnCopyVectorFast(NNS_VEC4* dst, const NNS_VEC4* src);
void nnSetUpVectorFast(NNS_VEC4* v, float x, float y, float z);

// Packed vertex data to NNS_VEC3 arrays; a count of 0 or less converts nothing.
void nnConvertNormal3sTo3f(NNS_VEC3* dst, const int16_t* src, int count);
void nnConvertNormal3bTo3f(NNS_VEC3* dst, const int8_t* src, int count);
void nnConvertPosition4sTo3f(NNS_VEC3* dst, const int16_t* src, int count);
