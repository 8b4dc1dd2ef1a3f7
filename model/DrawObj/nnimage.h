// Relocation of model and motion images (stored offsets become pointers) and
// the bounds checks that make a relocated image safe to read in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/DrawObj/nnobject.h"
#include "model/Node/nnmotion.h"
#include "model/Node/nnnode.h"

// Adds the block's address to every word the offset list names (an entry with
// its low two bits cleared is the word's offset from the block). Every entry
// and every stored offset is checked against the block first; on any fault
// nothing is changed and 0 is returned with the reason printed.
int nnRelocateImage(void* block, size_t size, const uint32_t* entries, int count);
// Undoes nnRelocateImage on the same block and list.
void nnUnrelocateImage(void* block, const uint32_t* entries, int count);

// 1 when every record the object reaches lies inside the block, every count
// fits its array and every index names an entry of its list; else 0 with the
// reason printed.
int nnCheckObjectImage(const NNS_OBJECT* object, const void* block, size_t size);
// The same for a motion: its submotions and, for node, camera and light
// motions, every key array the evaluators read.
int nnCheckMotionImage(const NNS_MOTION* motion, const void* block, size_t size);
int nnCheckNodeNameListImage(const NNS_NODENAMELIST* list, const void* block, size_t size);

// Relocate, then check the record at record_offset; a refused image is
// returned to its stored offsets and null is returned.
NNS_OBJECT* nnSetUpObjectImage(void* block, size_t size, const uint32_t* entries, int count,
                               uint32_t record_offset);
NNS_MOTION* nnSetUpMotionImage(void* block, size_t size, const uint32_t* entries, int count,
                               uint32_t record_offset);
NNS_NODENAMELIST* nnSetUpNodeNameListImage(void* block, size_t size, const uint32_t* entries,
                                           int count, uint32_t record_offset);

// Byte size of one key of a node-motion submotion as its channel and kind
// select the kernel; 0 when no kernel reads its keys.
size_t nnGetNodeSubMotionKeySize(uint32_t type, uint32_t ip_type);
// The same for the channels of camera and light motions.
size_t nnGetCameraSubMotionKeySize(uint32_t type, uint32_t ip_type);
size_t nnGetLightSubMotionKeySize(uint32_t type, uint32_t ip_type);
