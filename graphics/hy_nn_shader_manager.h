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
