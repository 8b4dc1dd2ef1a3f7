// Fuzz-build stand-in for the framework's global heap interface.
#pragma once

#include <cstdint>

void* IzHeapAlloc(unsigned size, uint32_t tag);
void IzHeapFree(void* data, uint32_t tag);
