/*
 * Sets up and clears morph and shape handles over caller-supplied chunks, and gives access to a
 * morph's weights and last frame. Chunk creation checks the tag before it resolves the data, so a
 * rejected chunk leaves the handle as it was. Destroying a handle drops its pointers without
 * freeing what they point at.
 */
#include "graphics/kf_varn/kfm_shape.h"

#include <cstring>

#include "graphics/hy_nn_shader_manager.h"
#include "graphics/kf_varn/kf_notify.h"

namespace {

const int NOTIFY_LEVEL = 3;
const int KF_CODE_BAD_SHAPE = 55;
const int KF_CODE_BAD_MORPH = 56;
const int HY_CODE_NOT_IMPLEMENTED = 119;

// The null test comes first because memcmp must not be given a null pointer.
bool _kfmIsModelFile(const void* chunk) { return chunk && std::memcmp(chunk, "NLIF", 4) == 0; }

}  // namespace

int KfmCreateMorphHandle(KfMorphHandle* mh) {
    std::memset(mh, 0, sizeof(*mh));
    return 1;
}

int KfmCreateMorphChunkHandle(KfMorphHandle* mh, void* chunk) {
    if (!_kfmIsModelFile(chunk)) {
        KfNotify(NOTIFY_LEVEL, KF_CODE_BAD_MORPH);
        return 0;
    }
    std::memset(mh, 0, sizeof(*mh));
    mh->motion = HyNnBinResolvePointer(chunk);
    return 1;
}

void KfmDestroyMorphHandle(KfMorphHandle* mh) { std::memset(mh, 0, sizeof(*mh)); }

float KfmGetMorphBlendRate(const KfMorphHandle* mh, int, int index) { return mh->weights[index]; }

float KfmSetMorphBlendRate(KfMorphHandle* mh, int, int index, float value) {
    float previous = mh->weights[index];
    mh->weights[index] = value;
    return previous;
}

float KfmGetMaxMorphMotionFrame(const KfMorphHandle* mh) {
    float frame;
    // Copying the bytes puts no alignment demand on the data. motion must already be set.
    std::memcpy(&frame, static_cast<const uint8_t*>(mh->motion) + 8, sizeof(frame));
    return frame;
}

int KfmCreateShapeHandle(KfShapeHandle* sh, void* chunk) {
    if (!_kfmIsModelFile(chunk)) {
        KfNotify(NOTIFY_LEVEL, KF_CODE_BAD_SHAPE);
        return 0;
    }
    void* data = HyNnBinResolvePointer(chunk);
    // On null the handle keeps its previous data.
    if (data == nullptr) {
        return 0;
    }
    sh->data = data;
    return 1;
}

void KfmDestroyShapeHandle(KfShapeHandle* sh) { sh->data = nullptr; }

int KfmMoveMorphChunk() {
    HyNotify(NOTIFY_LEVEL, HY_CODE_NOT_IMPLEMENTED);
    return 1;
}

int KfmMoveShapeChunk() {
    HyNotify(NOTIFY_LEVEL, HY_CODE_NOT_IMPLEMENTED);
    return 1;
}
