// Drawing of the model records that 3-D objects queue: the object entry's
// draw function, which narrows the model draw settings to the phase and picks
// one member of the HyDraw... family by what each record holds.
#pragma once

#include <cstdint>

#include "graphics/hy_object3d.h"

class HyEnv;
class HySpkEnvEntry;
class HyTexture;
struct NNS_OBJECT;

// Texture container and texture number of the record being drawn (-1: none).
extern HyTexture* _hy_draw_current_texture;
extern int32_t _hy_draw_current_texture_num;
// Plain-model and motion draws since the last reset, and plain-model draws culled.
extern uint32_t hyDrawModelRequestNum;
extern uint32_t hyDrawModelCullingOutNum;

// Draw-flag bits 58 to 63: the user samplers bound for the record.
inline constexpr uint64_t HY_DRAW_SAMPLER_KEEP_MASK = 0x03FFFFFFFFFFFFFFULL;

// The object entry's draw function; walks the entry's chain of records; 1.
int _hyEntryDrawModel(HySpkEnvEntry* entry, HyEnv* env, unsigned char phase);

// The part mask (draw-type bits 0 to 2) a record gets in a phase from the
// attribute's control word and the model object's type flags; 0: skip it.
uint32_t _hyDrawModelPartMask(uint32_t control, uint32_t typeFlags, unsigned phase);

typedef int (*HyDrawModelFunc)(HyEnvEntryModel* record, const KfMatrixNNGL* view);
// The family member that draws the record.
HyDrawModelFunc _hyDrawModelChoose(const HyEnvEntryModel* record);
// False when instance i of a multi-motion record is left out; else the
// motion it is posed by (null: the rest pose).
bool _hyDrawModelInstanceMotion(const HyEnvEntryModel* record, int i, HyMotion** motion);
// The model object of an object entry's first record (its sort distance).
const NNS_OBJECT* _hyDrawModelEntryObject(const void* data);

// Texture set-up every drawing member starts with.
void _hyDrawSetupModel();

int HyDrawModel(HyEnvEntryModel* record, const KfMatrixNNGL* view);
int HyDrawMotion(HyEnvEntryModel* record, const KfMatrixNNGL* view);
int HyDrawMotionLink(HyEnvEntryModel* record, const KfMatrixNNGL* view);
// Poses from the node matrices the object computed itself; 1.
int HyDrawMatrixShot(HyEnvEntryModel* record, const KfMatrixNNGL* view);
int HyDrawModelMorph(HyEnvEntryModel* record, const KfMatrixNNGL* view);
int HyDrawMotionMorph(HyEnvEntryModel* record, const KfMatrixNNGL* view);
int HyDrawMotionLinkMorph(HyEnvEntryModel* record, const KfMatrixNNGL* view);
int HyDrawModelMorphMotion(HyEnvEntryModel* record, const KfMatrixNNGL* view);
int HyDrawMotionMorphMotion(HyEnvEntryModel* record, const KfMatrixNNGL* view);
int HyDrawMotionLinkMorphMotion(HyEnvEntryModel* record, const KfMatrixNNGL* view);
int HyDrawMatrixShotMorphMotion(HyEnvEntryModel* record, const KfMatrixNNGL* view);
// Not implemented: notification 119; 0, nothing drawn.
int HyDrawMatrixShotMorph(HyEnvEntryModel* record, const KfMatrixNNGL* view);
int HyDrawModelChain(HyEnvEntryModel* record, const KfMatrixNNGL* view);
int HyDrawModelMultitude(HyEnvEntryModel* record, const KfMatrixNNGL* view);
// One palette per instance, drawn in one call sorted near to far (far to
// near in the translucent pass).
int HyDrawModelMultiMotion(HyEnvEntryModel* record, const KfMatrixNNGL* view);
int HyDrawModelMultiMatrixShot(HyEnvEntryModel* record, const KfMatrixNNGL* view);

// Collision draws are not implemented: notification 119.
int HyDrawCollisionModel(HyEnvEntryModel* record, const KfMatrixNNGL* view);
int HyDrawCollisionMotion(HyEnvEntryModel* record, const KfMatrixNNGL* view);
int HyDrawCollisionMotionLink(HyEnvEntryModel* record, const KfMatrixNNGL* view);
int HyDrawCollisionModelMultitude(HyEnvEntryModel* record, const KfMatrixNNGL* view);
int HyDrawCollisionModelChain(HyEnvEntryModel* record, const KfMatrixNNGL* view);
// Draws nothing; 1.
int HyDrawCollisionMatrixShot(HyEnvEntryModel* record, const KfMatrixNNGL* view);

// qsort comparators over palette pointers, keyed by the view-space z of the
// palette's first matrix; null pointers go last (near to far) or first;
// equal keys compare equal.
int sortMultiMotionNearToFar(const void* a, const void* b);
int sortMultiMotionFarToNear(const void* a, const void* b);

void HyDrawModel_GetCullingInfo(int& requests, int& culled);
void HyDrawModel_ResetCullingInfo();
