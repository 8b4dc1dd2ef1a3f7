// Test helpers for pose evaluations: node records, key arrays and matrices
// composed independently of the library in double precision.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/DrawObj/nnobject.h"
#include "model/Math/Interpolate/nninterpolate.h"
#include "model/Math/Math/nnmath.h"
#include "model/Node/nnmotion.h"
#include "model/Node/nnnode.h"

namespace nntest {

// Column-major 4x4 like NNS_MTX44, in doubles.
struct Mat {
    // The element at a given row and column is m[4 * column + row], so a translation sits in m[12]
    // to m[14].
    double m[16];
};

inline Mat identity()
{
    Mat r = {};
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0;
    return r;
}

// With column vectors the product applies b first and a second. For example mul(translate(1, 0,
// 0), scale(2, 2, 2)) takes x = 3 to 7, while the other order gives 8.
inline Mat mul(const Mat& a, const Mat& b)
{
    Mat r = {};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double v = 0.0;
            for (int k = 0; k < 4; ++k)
                v += a.m[4 * k + row] * b.m[4 * c + k];
            r.m[4 * c + row] = v;
        }
    return r;
}

inline Mat translate(double x, double y, double z)
{
    Mat r = identity();
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

inline Mat scale(double x, double y, double z)
{
    Mat r = identity();
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    return r;
}

// A full turn is 65536 units, so 16384 gives pi / 2. Negative angles and angles beyond one turn
// need no wrapping, as sine and cosine are periodic.
inline double radians(int angle)
{
    return angle * 2.0 * M_PI / 65536.0;
}

// Right-handed rotations: Rx turns Y toward Z, Ry Z toward X, Rz X toward Y.
inline Mat rotX(int angle)
{
    const double s = std::sin(radians(angle)), c = std::cos(radians(angle));
    Mat r = identity();
    r.m[5] = c;
    r.m[6] = s;
    r.m[9] = -s;
    r.m[10] = c;
    return r;
}

inline Mat rotY(int angle)
{
    const double s = std::sin(radians(angle)), c = std::cos(radians(angle));
    Mat r = identity();
    r.m[0] = c;
    r.m[2] = -s;
    r.m[8] = s;
    r.m[10] = c;
    return r;
}

inline Mat rotZ(int angle)
{
    const double s = std::sin(radians(angle)), c = std::cos(radians(angle));
    Mat r = identity();
    r.m[0] = c;
    r.m[1] = s;
    r.m[4] = -s;
    r.m[5] = c;
    return r;
}

// The node rotation orders: XYZ turns about X first.
inline Mat rotOrder(const NNS_ANGLE3& a, uint32_t flags)
{
    // Only bits 8 to 11 choose the order. 0x100 turns about X, then Z, then Y; 0x400 turns about
    // Z, then X, then Y; any other value, 0 included, falls back to XYZ.
    switch (flags & 0xF00) {
    case 0x100:
        return mul(mul(rotY(a.y), rotZ(a.z)), rotX(a.x));
    case 0x400:
        return mul(mul(rotY(a.y), rotX(a.x)), rotZ(a.z));
    default:
        return mul(mul(rotZ(a.z), rotY(a.y)), rotX(a.x));
    }
}

inline Mat fromNN(const NNS_MTX44& m)
{
    Mat r;
    for (int i = 0; i < 16; ++i)
        r.m[i] = m.m[i];
    return r;
}

inline NNS_MTX44 toNN(const Mat& m)
{
    NNS_MTX44 r;
    for (int i = 0; i < 16; ++i)
        r.m[i] = static_cast<float>(m.m[i]);
    return r;
}

// Scales the upper three elements of column c to unit length. The column must not be zero, since k
// would then be infinite.
inline void normalizeColumn(Mat* m, int c)
{
    const double* v = &m->m[4 * c];
    // The factor is fixed before the loop because v points into the column that the loop
    // overwrites.
    const double k = 1.0 / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i)
        m->m[4 * c + i] *= k;
}

inline ::testing::AssertionResult matNear(const NNS_MTX44& got, const Mat& want, double tol = 2e-4)
{
    // The comparison is written as a negated <= so that a NaN in either matrix counts as a
    // failure. The tolerance is absolute near zero and grows with the wanted value: for 100 the
    // default allows 0.0202.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(got.m[i] - want.m[i]) <= tol * (1.0 + std::fabs(want.m[i]))))
            return ::testing::AssertionFailure()
                   << "element " << i << ": got " << got.m[i] << ", want " << want.m[i];
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult matNear(const NNS_MTX44& got, const NNS_MTX44& want,
                                          double tol = 2e-4)
{
    return matNear(got, fromNN(want), tol);
}

// The node comes back without child or sibling; linkNodes fills those once all the nodes are in
// their vector.
inline NNS_NODE node(uint32_t flags, int parent, NNS_VEC3 t, NNS_ANGLE3 r, NNS_VEC3 s,
                     int matrix_id)
{
    NNS_NODE n = {};
    n.type = flags;
    n.matrix_id = static_cast<int16_t>(matrix_id);
    n.parent = static_cast<int16_t>(parent);
    n.child = n.sibling = -1;
    n.translation = t;
    n.rotation = r;
    n.scale = s;
    n.inv_init_mtx = nngUnitMatrix;
    return n;
}

// Fills child and sibling links from the parent indices, children in index
// order.
inline void linkNodes(std::vector<NNS_NODE>& nodes)
{
    for (auto& n : nodes)
        n.child = n.sibling = -1;
    // Each node is pushed to the front of its parent's list, so going backwards leaves the
    // children ascending: with nodes 1 and 2 under 0, node 2 goes in first and node 1 then points
    // to it. Node 0 is taken as the root, and every later node needs a valid parent index.
    for (int i = static_cast<int>(nodes.size()) - 1; i > 0; --i) {
        NNS_NODE& p = nodes[nodes[i].parent];
        nodes[i].sibling = p.child;
        p.child = static_cast<int16_t>(i);
    }
}

// The object borrows the vector's storage, so the vector must outlive it and must not grow while
// it is in use.
inline NNS_OBJECT object(std::vector<NNS_NODE>& nodes, int palette_size)
{
    NNS_OBJECT o = {};
    o.node_count = static_cast<int>(nodes.size());
    o.nodes = nodes.data();
    o.matrix_count = palette_size;
    return o;
}

// A submotion over frames [0, 10] whose keys play in repeat mode.
inline NNS_SUBMOTION sub(uint32_t type, uint32_t kind, int target, int key_count, const void* keys)
{
    // Only the key pointer is stored; the caller keeps the key array alive.
    return {type, kind | NNE_MOTIONTYPE_REPEAT, target, 0.0f, 10.0f, 0.0f, 10.0f, key_count, 0,
            keys};
}

inline NNS_MOTION motion(std::vector<NNS_SUBMOTION>& subs, uint32_t play = NNE_MOTIONTYPE_REPEAT)
{
    // The motion points into subs, so adding a submotion afterwards can leave it with a stale
    // pointer and an old count.
    return {NNE_MOTIONTYPE_NODE | play, 0.0f, 10.0f, static_cast<int>(subs.size()), subs.data()};
}

// A matrix stack in owned storage.
struct Stack {
    std::vector<NNS_MTX44> block;
    NNS_MATRIX_STACK stack;
    explicit Stack(uint32_t capacity = 32) : block(capacity + 1)
    {
        // The storage holds one matrix more than the capacity passed here, and block must not be
        // resized once its address is handed over.
        nnSetUpMatrixStack(&stack, block.data(), capacity);
    }
};

}  // namespace nntest
