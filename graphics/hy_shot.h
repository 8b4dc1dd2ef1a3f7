// Matrix and posture shots: caller-owned blocks holding one evaluated pose of
// a model, as node matrices (with room for the palette and node lists the
// drawing code fills) or as translation, rotation and scale per node.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/kf_varn/kf_matrix.h"
#include "model/DrawObj/nnobject.h"
#include "model/Matrix/nntrs.h"

class HyModel;
class HyMotion;

// One entry per node: bits 18 and 19 of flag ask for the node callback, which
// receives param.
struct _tHyNnTree {
    uint32_t flag;
    uint32_t param;
};

static_assert(sizeof(_tHyNnTree) == 8);

inline constexpr uint32_t HY_NN_TREE_CALLBACK = 0xC0000;

// Laid out by HyInitMatrixShot: the five arrays follow the header in this
// order without gaps, except that an odd number of node flags is followed by
// one 16-bit pad word.
struct HyNnMatrixShot {
    int32_t nodeCount;
    int32_t paletteCount;
    KfMatrixNNGL* nodeMatrices;
    KfMatrixNNGL* palette;
    uint16_t* nodeFlags;
    uint32_t* nodeStatus;
    uint32_t* nodeList2;
};

static_assert(sizeof(HyNnMatrixShot) == 28);
static_assert(offsetof(HyNnMatrixShot, nodeMatrices) == 8);
static_assert(offsetof(HyNnMatrixShot, nodeList2) == 24);

// Laid out by HyInitPostureShot: the TRS list right after the header, the
// node words after it.
struct HyPostureShot {
    int32_t nodeCount;
    NNS_TRS* trs;
    uint16_t* nodeWords;
    uint32_t reserved;
};

static_assert(sizeof(HyPostureShot) == 16);

// Bytes for a shot of the model: (28 + 64 (n + m) + 10 n) rounded up to 16.
unsigned HyMatrixShotGetSize(const HyModel* model);
void HyInitMatrixShot(HyNnMatrixShot* shot, const HyModel* model);
// Bytes for a copy of an existing shot; 0 for null.
unsigned HyMatrixShotGetSizeMatrixShot(const HyNnMatrixShot* shot);
// Lays dst out with src's counts and copies every array; 0 when either is null.
int HyMatrixShotCopy(HyNnMatrixShot* dst, const HyNnMatrixShot* src);
// Copies count matrices to the node matrices from node first (not range checked); 1.
int HyCopyMatrixShotMatrix(HyNnMatrixShot* shot, int first, const KfMatrixNNGL* matrices, int count);
// Notification 119, then the node's matrix, or null outside 0 .. n - 1.
KfMatrixNNGL* HyMatrixShotGetMatrix(HyNnMatrixShot* shot, int node);
// Not implemented: notification 119; 0.
int HyMatrixShotSetMatrix();

// Bytes for a posture shot: (16 + 50 n) rounded up to 16.
unsigned HyPostureShotGetSize(const HyModel* model);
void HyInitPostureShot(HyPostureShot* shot, const HyModel* model);

// Posture makers; all return 1. A link with rate 1 keeps the first pose, with
// rate 0 gives the second.
int HyPostureShotMakeByModel(HyPostureShot* shot, const HyModel* model);
int HyPostureShotMakeByMotion(HyPostureShot* shot, const HyModel* model, const HyMotion* motion, float frame);
int HyPostureShotMakeByMotionLink(HyPostureShot* shot, const HyModel* model, const HyMotion* motionA, float frameA,
                                  const HyMotion* motionB, float frameB, float rate);
int HyPostureShotMakeByPostureShotLink(HyPostureShot* dst, const HyModel* model, const HyPostureShot* src,
                                       const HyMotion* motion, float frame, float rate);
// dst may be src.
int HyPostureShotMakeByMotionBlend(HyPostureShot* dst, const HyModel* model, const HyPostureShot* src,
                                   const HyMotion* blendMotion, float rate);

// Matrix makers: they write the node matrices only, calling the node callback
// for the nodes tree marks (tree may be null: no callbacks).
int HyMatrixShotMakeByModel(HyNnMatrixShot* shot, const HyModel* model, const _tHyNnTree* tree);
int HyMatrixShotMakeByMotion(HyNnMatrixShot* shot, const HyModel* model, const HyMotion* motion, float frame,
                             const _tHyNnTree* tree);
int HyMatrixShotMakeByMotionLink(HyNnMatrixShot* shot, const HyModel* model, const HyMotion* motionA, float frameA,
                                 const HyMotion* motionB, float frameB, float rate, const _tHyNnTree* tree);
int HyMatrixShotMakeByPostureShot(HyNnMatrixShot* shot, const HyModel* model, const HyPostureShot* posture,
                                  const _tHyNnTree* tree);
int HyMatrixShotMakeByPostureShotLink(HyNnMatrixShot* shot, const HyModel* model, const HyPostureShot* posture,
                                      const HyMotion* motion, float frame, float rate);

// Evaluates a TRS list into a matrix array in node order; base (null: the
// identity) stands in front of the root nodes.
void HyNnCalcMatrixListTRSList(float (*dst)[16], const NNS_OBJECT* object, const NNS_TRS* trs,
                               const float (*base)[16], const _tHyNnTree* tree);
