// Helpers shared by the KHX modules, which build their records in work areas
// that their callers provide.
#pragma once
#include <cstdint>

// The start of work rounded up to a multiple of 8, when at least need bytes
// remain of size from there; otherwise null.
void* KHXCMN_AlignWork(void* work, int32_t size, int32_t need);
