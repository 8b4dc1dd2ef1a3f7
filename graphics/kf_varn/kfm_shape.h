// Morph and shape handles of the render-state layer: a shape handle points at
// resolved morph-target data, a morph handle ties a morph object, its motion
// data, a bound target and its weights together.
#pragma once

#include <cstdint>

struct KfShapeHandle;

struct KfMorphHandle {
    void* morphObject;          // the model library's morph object buffer
    void* motion;               // resolved morph-motion data; float at byte 8 is its last frame
    KfShapeHandle* shape;       // shape handle of the bound target
    float* weights;             // one weight a target shape
    int32_t weightCount;
};

struct KfShapeHandle {
    void* data;  // resolved morph-target data; its first word is the shape count
};

static_assert(sizeof(KfMorphHandle) == 20, "five words");
static_assert(sizeof(KfShapeHandle) == 4, "one pointer");

// Zeroes the handle; 1.
int KfmCreateMorphHandle(KfMorphHandle* mh);
// An "NLIF" chunk: zeroes the handle, keeps the resolved motion data, 1.
// Any other tag: Kf notification 56, 0, handle untouched.
int KfmCreateMorphChunkHandle(KfMorphHandle* mh, void* chunk);
void KfmDestroyMorphHandle(KfMorphHandle* mh);
// The type argument is not used; the caller keeps index below the weight count.
float KfmGetMorphBlendRate(const KfMorphHandle* mh, int type, int index);
// Returns the previous weight.
float KfmSetMorphBlendRate(KfMorphHandle* mh, int type, int index, float value);
float KfmGetMaxMorphMotionFrame(const KfMorphHandle* mh);
// An "NLIF" chunk resolves into the handle (1; 0 when resolving gives null).
// Any other tag: Kf notification 55, 0, handle untouched.
int KfmCreateShapeHandle(KfShapeHandle* sh, void* chunk);
void KfmDestroyShapeHandle(KfShapeHandle* sh);
// Moving the chunks is not supported: graphics notification 119; 1.
int KfmMoveMorphChunk();
int KfmMoveShapeChunk();
