// Memory utilities of the engine: fills, overlap-safe copies and byte-order
// swaps. Fills count units, copies count bytes; counts of 0 do nothing.
#pragma once

#include <cstdint>

void IzMemSet(void* dst, int value, unsigned count);
void IzMemSet16(void* dst, unsigned value, unsigned count);
void IzMemSet32(void* dst, unsigned value, unsigned count);

// Copies count bytes; overlapping ranges keep the source's data intact.
void IzMemCopy(void* dst, const void* src, unsigned count);
// Copy count / 2 whole 16-bit units and count / 4 whole 32-bit units; the
// bytes left over are not copied.
void IzMemCopy16(void* dst, const void* src, unsigned count);
void IzMemCopy32(void* dst, const void* src, unsigned count);

uint16_t IzMemSwapOrder16(uint16_t value);
uint32_t IzMemSwapOrder32(uint32_t value);
// Turn a value into the other byte order on this little-endian machine.
uint16_t IzMemUnifyValue16(uint16_t value);
uint32_t IzMemUnifyValue32(uint32_t value);
