/*
 * Fills and copies memory in units of 1, 2 or 4 bytes, moving 16 bytes at a time with SSE2 where
 * length and alignment allow. A long run has three stages: single units up to a 16-byte boundary
 * of the destination, whole blocks, then the units left over. Short or misaligned runs go unit by
 * unit throughout. Copies first choose a direction from the order of the two addresses, so
 * overlapping ranges come out right.
 */
#include "system/iz_memory.h"

#include <emmintrin.h>

#include <cstring>

namespace {

const uintptr_t BLOCK = 16;

// Below these sizes the block loops are not worth their set-up.
const unsigned SHORT_FILL_BYTES = 16;
const unsigned SHORT_COPY_UNITS = 7;

// Going through memcpy allows a unit at any address and in memory of another type, which a cast
// pointer would not.
template <typename Unit>
inline void _izStoreUnit(unsigned char* dst, Unit value) {
    std::memcpy(dst, &value, sizeof(Unit));
}

template <typename Unit>
inline Unit _izLoadUnit(const unsigned char* src) {
    Unit value;
    std::memcpy(&value, src, sizeof(Unit));
    return value;
}

inline bool _izIsAligned(const void* p, uintptr_t alignment) {
    return (reinterpret_cast<uintptr_t>(p) & (alignment - 1)) == 0;
}

// Fills count units of Unit with value; the 16-byte pattern holds value in
// every unit.
template <typename Unit>
void _izMemFill(void* dstVoid, Unit value, unsigned count) {
    unsigned char* dst = static_cast<unsigned char*>(dstVoid);
    unsigned char* end = dst + size_t(count) * sizeof(Unit);
    if (size_t(count) * sizeof(Unit) < SHORT_FILL_BYTES || !_izIsAligned(dst, sizeof(Unit))) {
        for (; dst < end; dst += sizeof(Unit)) {
            _izStoreUnit(dst, value);
        }
        return;
    }
    // No test against end is needed: at least 16 bytes are due, and the boundary is at most 16 -
    // sizeof(Unit) away. Eight 16-bit units at an address ending in hex 2 take seven steps here
    // and leave one for the last loop.
    while (!_izIsAligned(dst, BLOCK)) {
        _izStoreUnit(dst, value);
        dst += sizeof(Unit);
    }
    alignas(16) Unit pattern[BLOCK / sizeof(Unit)];
    for (Unit& unit : pattern) {
        unit = value;
    }
    const __m128i block = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern));
    for (; size_t(end - dst) >= BLOCK; dst += BLOCK) {
        _mm_store_si128(reinterpret_cast<__m128i*>(dst), block);
    }
    for (; dst < end; dst += sizeof(Unit)) {
        _izStoreUnit(dst, value);
    }
}

inline __m128i _izLoadBlock(const unsigned char* src, bool aligned) {
    return aligned ? _mm_load_si128(reinterpret_cast<const __m128i*>(src))
                   : _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
}

// Copies count units of Unit from low addresses to high ones. Safe for
// overlapping ranges when dst is below src: every store lands below the next
// load.
template <typename Unit>
void _izMemCopyForward(unsigned char* dst, const unsigned char* src, unsigned count) {
    unsigned char* end = dst + size_t(count) * sizeof(Unit);
    if (count > SHORT_COPY_UNITS && _izIsAligned(dst, sizeof(Unit))) {
        // Here the end must be tested, since eight units can be too few to reach a boundary: eight
        // bytes at an address ending in hex 1 would need fifteen.
        while (dst < end && !_izIsAligned(dst, BLOCK)) {
            _izStoreUnit(dst, _izLoadUnit<Unit>(src));
            dst += sizeof(Unit);
            src += sizeof(Unit);
        }
        // Only dst was brought to a boundary; src may sit at another offset. One test serves the
        // whole loop because src advances by 16 each time.
        const bool alignedSource = _izIsAligned(src, BLOCK);
        for (; size_t(end - dst) >= BLOCK; dst += BLOCK, src += BLOCK) {
            _mm_store_si128(reinterpret_cast<__m128i*>(dst), _izLoadBlock(src, alignedSource));
        }
    }
    for (; dst < end; dst += sizeof(Unit), src += sizeof(Unit)) {
        _izStoreUnit(dst, _izLoadUnit<Unit>(src));
    }
}

// The mirror image, from high addresses to low ones, for dst above src.
template <typename Unit>
void _izMemCopyBackward(unsigned char* dst, const unsigned char* src, unsigned count) {
    unsigned char* const begin = dst;
    unsigned char* d = dst + size_t(count) * sizeof(Unit);
    const unsigned char* s = src + size_t(count) * sizeof(Unit);
    if (count > SHORT_COPY_UNITS && _izIsAligned(dst, sizeof(Unit))) {
        // Going down, it is the end of the range that must reach a boundary. It can, being whole
        // units away from the aligned dst.
        while (d > begin && !_izIsAligned(d, BLOCK)) {
            d -= sizeof(Unit);
            s -= sizeof(Unit);
            _izStoreUnit(d, _izLoadUnit<Unit>(s));
        }
        const bool alignedSource = _izIsAligned(s, BLOCK);
        while (size_t(d - begin) >= BLOCK) {
            d -= BLOCK;
            s -= BLOCK;
            _mm_store_si128(reinterpret_cast<__m128i*>(d), _izLoadBlock(s, alignedSource));
        }
    }
    while (d > begin) {
        d -= sizeof(Unit);
        s -= sizeof(Unit);
        _izStoreUnit(d, _izLoadUnit<Unit>(s));
    }
}

template <typename Unit>
void _izMemCopyUnits(void* dstVoid, const void* srcVoid, unsigned count) {
    unsigned char* dst = static_cast<unsigned char*>(dstVoid);
    const unsigned char* src = static_cast<const unsigned char*>(srcVoid);
    if (count == 0 || dst == src) {
        return;
    }
    // With dst 4 bytes above src, a forward copy would overwrite source units before reading them.
    if (dst < src) {
        _izMemCopyForward<Unit>(dst, src, count);
    } else {
        _izMemCopyBackward<Unit>(dst, src, count);
    }
}

}  // namespace

void IzMemSet(void* dst, int value, unsigned count) { _izMemFill<uint8_t>(dst, uint8_t(value), count); }

void IzMemSet16(void* dst, unsigned value, unsigned count) { _izMemFill<uint16_t>(dst, uint16_t(value), count); }

void IzMemSet32(void* dst, unsigned value, unsigned count) { _izMemFill<uint32_t>(dst, uint32_t(value), count); }

void IzMemCopy(void* dst, const void* src, unsigned count) { _izMemCopyUnits<uint8_t>(dst, src, count); }

void IzMemCopy16(void* dst, const void* src, unsigned count) { _izMemCopyUnits<uint16_t>(dst, src, count / 2); }

void IzMemCopy32(void* dst, const void* src, unsigned count) { _izMemCopyUnits<uint32_t>(dst, src, count / 4); }

uint16_t IzMemSwapOrder16(uint16_t value) { return __builtin_bswap16(value); }

uint32_t IzMemSwapOrder32(uint32_t value) { return __builtin_bswap32(value); }

// Swaps without testing the machine's byte order, so a second call restores the value: 0x1234,
// 0x3412, 0x1234.
uint16_t IzMemUnifyValue16(uint16_t value) { return IzMemSwapOrder16(value); }

uint32_t IzMemUnifyValue32(uint32_t value) { return IzMemSwapOrder32(value); }
