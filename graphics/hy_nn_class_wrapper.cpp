#include "graphics/hy_nn_class_wrapper.h"

namespace {

uint32_t _nnobj_drawtype = 0x307;
uint64_t _nnobj_drawflag = 0xF0000;
uint32_t _nnobj_duplicateflag = 0;
uint32_t _nnobj_calcmtxpaletteflag = 1;
uint32_t _nnobj_nodeclipflag = 1;
uint32_t _nnobj_drawcs = 0;
NNS_OBJECT_MEASURE s_ObjectMeasure;

}  // namespace

uint32_t HyNnObjectGetDrawType() { return _nnobj_drawtype; }
void HyNnObjectSetDrawType(uint32_t mask, uint32_t value) { _nnobj_drawtype = value | (_nnobj_drawtype & mask); }
uint64_t HyNnObjectGetDrawFlag() { return _nnobj_drawflag; }
void HyNnObjectSetDrawFlag(uint64_t mask, uint64_t value) { _nnobj_drawflag = value | (_nnobj_drawflag & mask); }
uint32_t HyNnObjectGetDuplicateFlag() { return _nnobj_duplicateflag; }
void HyNnObjectSetDuplicateFlag(uint32_t flag) { _nnobj_duplicateflag = flag; }
uint32_t HyNnObjectGetCalcMtxFlag() { return _nnobj_calcmtxpaletteflag; }
void HyNnObjectSetCalcMtxFlag(uint32_t flag) { _nnobj_calcmtxpaletteflag = flag; }
uint32_t HyNnObjectGetCsFlag() { return _nnobj_drawcs; }

uint32_t HyNnObjectSetCsFlag(uint32_t mask, uint32_t value) {
    _nnobj_drawcs = value | (_nnobj_drawcs & mask);
    return _nnobj_drawcs;
}

uint32_t HyNnGetViewClipping() { return _nnobj_nodeclipflag; }

uint32_t HyNnSetViewClipping(uint32_t flag) {
    _nnobj_nodeclipflag = flag;
    return flag;
}

void HyNnResetObjectMeasureParam() { nnSetUpObjectMeasure(&s_ObjectMeasure); }

NNS_OBJECT_MEASURE* HyNnGetObjectMeasureParam(NNS_OBJECT_MEASURE* measure) {
    if (measure) {
        *measure = s_ObjectMeasure;
    }
    return measure;
}

int HyNnGetObjectMeasureNvtx() { return s_ObjectMeasure.indices; }

void HyNnAddObjectMeasureParam(const NNS_OBJECT* object, const uint32_t* nodeStatus, uint32_t drawType,
                               int times) {
    if (object == nullptr) {
        return;
    }
    NNS_OBJECT_MEASURE measure;
    nnSetUpObjectMeasure(&measure);
    nnCalcObjectMeasure(nullptr, &measure, object, nullptr, nodeStatus, drawType, 0);
    for (int i = 0; i < times; i++) {
        _AddObjectMeasureParam(&measure);
    }
}

void _AddObjectMeasureParam(const NNS_OBJECT_MEASURE* measure) {
    if (measure == nullptr) {
        return;
    }
    s_ObjectMeasure.objects += measure->objects;
    s_ObjectMeasure.subobjects += measure->subobjects;
    s_ObjectMeasure.nodes += measure->nodes;
    s_ObjectMeasure.matrices += measure->matrices;
    s_ObjectMeasure.indices += measure->indices;
    s_ObjectMeasure.primitives += measure->primitives;
    s_ObjectMeasure.meshsets += measure->meshsets;
    s_ObjectMeasure.materials += measure->materials;
    s_ObjectMeasure.textures += measure->textures;
}
