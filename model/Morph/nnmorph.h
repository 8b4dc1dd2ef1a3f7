// Morph objects: blend-shape animation. A morph object shares or copies an
// object's records and owns writable arrays for every attribute a target can
// change; each frame the targets are blended in by weights, set directly or
// evaluated from a morph motion.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/DrawObj/nnobject.h"
#include "model/Math/Math/nnmath.h"
#include "model/Node/nnmotion.h"

struct NNS_MORPHTARGET {
    uint32_t reserved;
    NNS_VTXLISTPTR* vtxlists;  // parallel to the object's vertex lists
};

struct NNS_MORPHTARGETLIST {
    int32_t count;
    NNS_MORPHTARGET* targets;
};

static_assert(sizeof(NNS_MORPHTARGET) == 8);
static_assert(sizeof(NNS_MORPHTARGETLIST) == 8);

// Channel and shape flags of nnInitMorphObject and nnCalcMorphObject.
enum : uint32_t {
    NNE_MORPH_POSITION = 0x1,
    NNE_MORPH_NORMAL = 0x2,
    NNE_MORPH_TANGENT = 0x4,
    NNE_MORPH_BINORMAL = 0x8,
    NNE_MORPH_COLOR = 0x10,
    NNE_MORPH_SPECULAR = 0x20,
    NNE_MORPH_TEXCOORD0 = 0x40,
    NNE_MORPH_TEXCOORD1 = 0x80,
    NNE_MORPH_TEXCOORD2 = 0x100,
    NNE_MORPH_TEXCOORD3 = 0x200,
    NNE_MORPH_CHANNEL_MASK = 0x3FF,
    NNE_MORPH_NORMALIZE_NORMAL = 0x400,
    NNE_MORPH_NORMALIZE_TANGENT = 0x800,
    NNE_MORPH_NORMALIZE_BINORMAL = 0x1000,
    NNE_MORPH_COPY = 0x2000,
    NNE_MORPH_BUFFER_OBJECT = 0x10000,
};

// Bit 31 of a target array's kind: the array holds differences.
inline constexpr uint32_t NNE_MORPH_DELTA = 0x80000000u;
// The morph-weight channel of a morph submotion's type word.
inline constexpr uint32_t NNE_SMOTTYPE_MORPH_WEIGHT = 0x1000000;
// Object type bit of morph objects.
inline constexpr uint32_t NNE_OBJTYPE_MORPH = 0x100;

size_t nnCalcMorphObjectBufferSize(const NNS_OBJECT* object, const NNS_MORPHTARGETLIST* targets, uint32_t flags);
// Builds the morph object in destination and returns the bytes used.
size_t nnInitMorphObject(void* destination, const NNS_OBJECT* object, const NNS_MORPHTARGETLIST* targets,
                         uint32_t flags);
// Writes base plus the weighted targets into the morph object built from
// object and targets; weights holds one float per target.
void nnCalcMorphObject(NNS_OBJECT* morph, const NNS_OBJECT* object, const NNS_MORPHTARGETLIST* targets,
                       const float* weights, uint32_t flags);
void nnDrawMorphObject(NNS_OBJECT* morph, NNS_MTX44* palette, uint32_t* node_status, uint32_t mask,
                       uint64_t drawflag);
// result[i] = a[i] x fa + b[i] x fb for every target; result may be a or b.
void nnBlendMorphWeightPalette(float* result, const float* a, float fa, const float* b, float fb,
                               const NNS_MORPHTARGETLIST* targets);
// One morph submotion's keys at frame; 0 (result untouched) for an unknown kind.
int nnCalcMorphMotionWeight(const NNS_SUBMOTION* sub, float frame, float* result);
// Evaluates a morph motion at frame into weights (one per target).
void nnCalcMorphMotion(float* weights, const NNS_MORPHTARGETLIST* targets, const NNS_MOTION* motion, float frame);

// Adds one direction (or position) target into dst, 3 floats a vertex over
// count vertices: dst += target x w for deltas, else dst += (target - base) x w
// with base (stride bytes a vertex) decoded from its GL type: positions from
// floats or four shorts, directions from floats, shorts or bytes.
void nnCalcMorphNormal(float* dst, const float* target, const uint8_t* base, uint32_t base_type, int base_stride,
                       int count, float w, int delta, int position);
// Adds one colour or texture-coordinate target in the array's own component
// type: dst and base have stride bytes a vertex, the target is tightly packed.
void nnCalcMorphGeneral(uint8_t* dst, const uint8_t* target, const uint8_t* base, uint32_t gl_type, int components,
                        int stride, int count, float w, int delta);
