// The graphics layer's shader settings over the model library: the
// fragment-light counts that join the model draw flags, and the utilities for
// model-library file images (offset resolution and resource size).
#pragma once

#include <cstddef>
#include <cstdint>

// Fragment-lit parallel lights go to bits 16-17, point lights to bits 18-19
// (each count AND 3); 1.
int HyNnSetShaderFragmentLightNum(int parallel, int point);
int HyNnGetShaderFragmentLightNum(int* parallel, int* point);
// The flags masked to 0x000F0000.
uint64_t HyNnGetShaderFragmentLightFlag();

// Resolves the offsets of a file image in place (once per image) and returns
// its main object: the data chunk's address plus the word at its byte 8.
void* HyNnBinResolvePointer(void* data);
// Offset of the first "NEND" chunk plus 16.
unsigned HyNnGetResourceSize(void* data);

// Checked forms for images whose size is known: a header, offset list,
// offset, main object or chunk that runs past size is refused with a printed
// reason (null / 0) and the image is left as it was.
void* HyNnBinResolvePointerChecked(void* data, size_t size);
unsigned HyNnGetResourceSizeChecked(const void* data, size_t size);
// Moves the resolved offsets of an image that was resolved and then moved
// by delta bytes, so that they point into it again.
void HyNnBinRebasePointer(void* data, intptr_t delta);

// Walks the chunks of an image resolved by the checked form: from the data
// chunk, at most the header's chunk count of them, up to "NEND". For each of
// the count tags, records[i] becomes the record of its first chunk (the data
// chunk's address plus the chunk body's first word) or stays null; the walk
// stops once every tag is found. A chunk or a record of recordSizes[i] bytes
// that runs past size ends the walk with a printed reason. Returns the number
// of tags found.
int HyNnFindChunkRecords(const void* data, size_t size, const uint32_t* tags, const size_t* recordSizes,
                         void** records, int count);
