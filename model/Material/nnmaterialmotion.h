// Material motion: an object copy with writable copies of the animated
// materials, reset to the source values and written by a material motion each frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/DrawObj/nnobject.h"
#include "model/Math/Math/nnmath.h"
#include "model/Node/nnmotion.h"

// Channels: the submotion type word with its low eight bits cleared.
enum : uint32_t {
    NNE_SMOTTYPE_MAT_DIFFUSE_R = 0x200,
    NNE_SMOTTYPE_MAT_DIFFUSE_G = 0x400,
    NNE_SMOTTYPE_MAT_DIFFUSE_B = 0x800,
    NNE_SMOTTYPE_MAT_DIFFUSE_RGB = 0xE00,
    NNE_SMOTTYPE_MAT_ALPHA = 0x1000,
    NNE_SMOTTYPE_MAT_SPECULAR_R = 0x2000,
    NNE_SMOTTYPE_MAT_SPECULAR_G = 0x4000,
    NNE_SMOTTYPE_MAT_SPECULAR_B = 0x8000,
    NNE_SMOTTYPE_MAT_SPECULAR_RGB = 0xE000,
    NNE_SMOTTYPE_MAT_SPECULAR_LEVEL = 0x10000,
    NNE_SMOTTYPE_MAT_SHININESS = 0x20000,
    NNE_SMOTTYPE_MAT_AMBIENT_R = 0x40000,
    NNE_SMOTTYPE_MAT_AMBIENT_G = 0x80000,
    NNE_SMOTTYPE_MAT_AMBIENT_B = 0x100000,
    NNE_SMOTTYPE_MAT_AMBIENT_RGB = 0x1C0000,
    NNE_SMOTTYPE_MAT_TEXTURE_INDEX = 0x200000,
    NNE_SMOTTYPE_MAT_TEXTURE_LEVEL = 0x400000,
    NNE_SMOTTYPE_MAT_OFFSET_U = 0x800000,
    NNE_SMOTTYPE_MAT_OFFSET_V = 0x1000000,
    NNE_SMOTTYPE_MAT_OFFSET_UV = 0x1800000,
    NNE_SMOTTYPE_MAT_USER = 0x2000000,
};

// Bytes the material-motion object of object needs for motion (null: every material copied).
size_t nnCalcMaterialMotionObjectBufferSize(const NNS_OBJECT* object, const NNS_MOTION* motion);
// Builds the material-motion object in block (at least the size above).
void nnInitMaterialMotionObject(void* block, const NNS_OBJECT* object, const NNS_MOTION* motion);
// Resets the copies to the source values, then writes the motion's values at frame.
// Submotions aimed at a material or texture outside the object's lists are skipped.
void nnCalcMaterialMotion(NNS_OBJECT* mmobject, const NNS_OBJECT* object, const NNS_MOTION* motion, float frame);
void nnDrawMaterialMotionObject(NNS_OBJECT* object, NNS_MTX44* palette, uint32_t* node_status, uint32_t mask,
                                uint64_t drawflag);

// Channel kernels: map frame over the submotion's start and end frames by its
// interpolation word and run the kernel of its kind; 1 when a kernel ran.
int nnInterpolateFloat(float* dst, const NNS_SUBMOTION* sub, float frame);
int nnInterpolateFloat2(float* dst, const NNS_SUBMOTION* sub, float frame);
int nnInterpolateFloat3(float* dst, const NNS_SUBMOTION* sub, float frame);
int nnInterpolateSint32(int32_t* dst, const NNS_SUBMOTION* sub, float frame);
// Kind 0x40 returns the trigger kernel's own result.
int nnInterpolateUint32(uint32_t* dst, const NNS_SUBMOTION* sub, float frame);
