#include "middleware/base/kel_lldecomp_layla.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "middleware/base/kel_error.h"

static const char llcpd3_build[] = "\nKEL LLDECOMP3/VARENHOLT_JR Ver.0.90.02 Build:Aug  1 2008 15:14:25\n";
static std::atomic<const char*> llcpd3_version{nullptr};
static std::atomic<LLCPD3_HANDLE> llcpd3_lastHandle{0};

const char* LLCPD3_GetVersionInformation() { return llcpd3_version.load(std::memory_order_relaxed); }

void LLCPD3_Init() {}

void LLCPD3_Finish() {}

LLCPD3_HANDLE LLCPD3_Create()
{
    llcpd3_version.store(llcpd3_build, std::memory_order_relaxed);
    return llcpd3_lastHandle.fetch_add(4) + 4;
}

void LLCPD3_Destroy(LLCPD3_HANDLE) {}

static uint32_t _readLe32(const uint8_t* p) { return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }

int32_t LLCPD3_AnalyzeHeader(const void* file, uint32_t size, uint32_t* decodedSize, uint32_t* streamSize)
{
    if (file == nullptr || size < LLZ_HEADER_SIZE)
        return 0;
    const uint8_t* p = static_cast<const uint8_t*>(file);
    if (decodedSize)
        *decodedSize = _readLe32(p + 8);
    if (streamSize)
        *streamSize = _readLe32(p + 12);
    return 1;
}

int32_t LLCPD3_GetOriginalDataSizeFromHeader(const void* file, uint32_t size, uint32_t* decodedSize)
{
    return LLCPD3_AnalyzeHeader(file, size, decodedSize, nullptr);
}

// The bit reader: bytes are taken from the end of the stream downward and
// their bits used most significant first, so a little-endian 32-bit load of
// the four bytes below the read position holds the next bits from its top
// bit down. The position is in, the first byte fully read, and used, the bits
// of the byte below it already taken (0 to 7). Past the start of the stream
// the bits read as zero, and a token that reaches into them is corrupt.
struct LlzReader {
    const uint8_t* start;
    const uint8_t* in;
    uint32_t used;
};

static inline uint32_t _llzLoadLe32(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

// 1 << used: the reader shifts by multiplying, since the emulator keeps the
// flags of a shift by a register's count (unchanged when it is 0) with
// conditional moves and a flags state of its own.
static const uint32_t llz_bitWeight[8] = {1, 2, 4, 8, 16, 32, 64, 128};

// The next 32 - used bits (at least 25) at the top of the result.
static inline uint32_t LlzReader_Peek(const LlzReader* r)
{
    if (r->in - r->start >= 4)
        return _llzLoadLe32(r->in - 4) * llz_bitWeight[r->used];
    uint32_t w = 0;
    for (int i = 1; i <= 4; i++)
        w = w << 8 | (r->in - i >= r->start ? r->in[-i] : 0u);
    return w * llz_bitWeight[r->used];
}

// Whether k more bits (k <= 32) lie inside the stream.
static inline bool LlzReader_Has(const LlzReader* r, uint32_t k)
{
    size_t bytes = (size_t)(r->in - r->start);
    return bytes >= 5 || bytes * 8 - r->used >= k;
}

static inline void LlzReader_Skip(LlzReader* r, uint32_t k)
{
    r->used += k;
    r->in -= r->used >> 3;
    r->used &= 7;
}

static inline void _llzCopy4(uint8_t* d, const uint8_t* s)
{
    uint32_t v;
    memcpy(&v, s, 4);
    memcpy(d, &v, 4);
}

static inline void _llzCopy8(uint8_t* d, const uint8_t* s)
{
    _mm_storel_epi64((__m128i*)d, _mm_loadl_epi64((const __m128i*)s));
}

// As two 8-byte moves: the emulator takes a 16-byte load into its register
// file as two 8-byte halves read back as one, which stalls its host.
static inline void _llzCopy16(uint8_t* d, const uint8_t* s)
{
    const __m128i hi = _mm_loadl_epi64((const __m128i*)(s + 8)), lo = _mm_loadl_epi64((const __m128i*)s);
    _mm_storel_epi64((__m128i*)(d + 8), hi);
    _mm_storel_epi64((__m128i*)d, lo);
}

typedef void (*LlzChunkCopy)(uint8_t* d, const uint8_t* s);

// out[i] = out[i + dist] for i from len - 1 down to 0, in chunks of c bytes
// (c <= dist, c <= len): each chunk reads only bytes already final. The last
// chunk, at out, overlaps the one above it and writes the same values again.
static inline void _llzCopyDown(uint8_t* out, uint32_t len, uint32_t dist, uint32_t c, LlzChunkCopy copy)
{
    uint8_t* p = out + len;
    while (p - out >= (ptrdiff_t)c) {
        p -= c;
        copy(p, p + dist);
    }
    if (p != out)
        copy(out, out + dist);
}

// Each byte value in all eight bytes of a word, for the run fill.
struct LlzFillTable {
    uint64_t v[256];
};

static constexpr LlzFillTable _llzFillTable()
{
    LlzFillTable t{};
    for (uint32_t b = 0; b < 256; b++)
        t.v[b] = b * 0x0101010101010101ull;
    return t;
}

static constexpr LlzFillTable llz_fill = _llzFillTable();

// The back reference: out[i] = out[i + dist] for i from len - 1 down to 0,
// as one byte at a time would give, even where the two ranges overlap.
static void _llzReference(uint8_t* out, uint32_t len, uint32_t dist)
{
    if (dist > 16) {
        // The common case of text: one test of the distance, then of the
        // length, picks the chunk size.
        if (len >= 16)
            _llzCopyDown(out, len, dist, 16, _llzCopy16);
        else if (len >= 8)
            _llzCopyDown(out, len, dist, 8, _llzCopy8);
        else if (len >= 4)
            _llzCopyDown(out, len, dist, 4, _llzCopy4);
        else
            for (uint32_t i = len; i-- > 0;)
                out[i] = out[i + dist];
        return;
    }
    if (len >= 16) {
        // A period of one repeated byte (a run): the whole stretch is that
        // byte, stored 64 at a time from the top down.
        const uint8_t v = out[len];
        uint32_t differ = 0;
        if (dist <= 4) {
            // A period of 3 or 4 bytes is the top of the 32-bit word that
            // ends where it ends (len >= 16 keeps the word in the output):
            // one load and no branch.
            uint32_t word;
            memcpy(&word, out + len + dist - 4, 4);
            differ = (word ^ v * 0x01010101u) & (0xFFFFFF00u | ((0u - (dist >> 2)) & 0xFFu));
        } else {
            for (uint32_t i = 1; i < dist; i++)
                differ |= out[len + i] ^ v;
        }
        if (differ == 0) {
            // The byte in all 16 lanes: an 8-byte table load and its copy
            // into the upper half (a broadcast's shuffle runs under the
            // emulator as a helper call, and it stalls its host).
            __m128i fill = _mm_loadl_epi64((const __m128i*)&llz_fill.v[v]);
            asm("movlhps %0, %0" : "+x"(fill));
            uint8_t* p = out + len;
            while (p - out > 64) {
                p -= 64;
                _mm_storeu_si128((__m128i*)(p + 48), fill);
                _mm_storeu_si128((__m128i*)(p + 32), fill);
                _mm_storeu_si128((__m128i*)(p + 16), fill);
                _mm_storeu_si128((__m128i*)p, fill);
            }
            // The last 1 to 64 bytes: four stores, each moved up to the
            // stretch's start where it would reach below it (len >= 16 keeps
            // them in the stretch; bytes stored twice get the same value),
            // with no branch.
            // (Addresses, as the larger of two: conditional moves. No
            // mapped output lies within 48 bytes of address 0.)
            const uintptr_t lo = (uintptr_t)out;
            const uintptr_t q16 = (uintptr_t)p - 16, q32 = (uintptr_t)p - 32, q48 = (uintptr_t)p - 48;
            _mm_storeu_si128((__m128i*)(q16 > lo ? q16 : lo), fill);
            _mm_storeu_si128((__m128i*)(q32 > lo ? q32 : lo), fill);
            _mm_storeu_si128((__m128i*)(q48 > lo ? q48 : lo), fill);
            _mm_storeu_si128((__m128i*)out, fill);
            return;
        }
    }
    if (dist < 16 && len >= 40) {
        // A short period: single bytes until the copied stretch and the
        // source period together span a multiple of dist of 8 bytes or more,
        // 8 bytes at a time from that far above until they span one of 16 or
        // more, then 16 at a time.
        const uint32_t period8 = (7 / dist + 1) * dist, period16 = (15 / dist + 1) * dist;
        uint8_t* p = out + len;
        uint32_t done = 0;
        for (; done < period8 - dist; done++) {
            --p;
            *p = p[dist];
        }
        for (; done < period16 - dist; done += 8) {
            p -= 8;
            _llzCopy8(p, p + period8);
        }
        _llzCopyDown(out, len - done, period16, 16, _llzCopy16);
        return;
    }
    if (dist >= 16 && len >= 16)
        _llzCopyDown(out, len, dist, 16, _llzCopy16);
    else if (dist >= 8 && len >= 8)
        _llzCopyDown(out, len, dist, 8, _llzCopy8);
    else if (dist >= 4 && len >= 4)
        _llzCopyDown(out, len, dist, 4, _llzCopy4);
    else
        for (uint32_t i = len; i-- > 0;)
            out[i] = out[i + dist];
}

// The decoder one field at a time through a 32-bit accumulator, for output
// that overlaps the stream: bytes are fetched whole into acc (enough for 25
// unread bits when a token starts, 8 when a long length byte is read), and the
// output may overwrite fetched bytes but, in place, none not yet fetched.
// Starts at the reader's position with pos bytes of output still to make.
struct LlzBits {
    const uint8_t* start;
    const uint8_t* in;
    uint32_t acc;
    uint32_t n;
    uint32_t pad;

    void fetch()
    {
        if (in > start)
            acc = (acc << 8) | *--in;
        else {
            acc <<= 8;
            pad += 8;
        }
        n += 8;
    }
    bool take(uint32_t k, uint32_t* v)
    {
        n -= k;
        *v = (acc >> n) & ((1u << k) - 1);
        return n >= pad;
    }
};

static uint32_t _llzDecodeFetched(const LlzReader* r, uint8_t* dst, uint32_t pos, uint32_t outLength)
{
    LlzBits bits;
    bits.start = r->start;
    bits.in = r->used ? r->in - 1 : r->in;
    bits.acc = r->used ? *bits.in : 0;
    bits.n = r->used ? 8 - r->used : 0;
    bits.pad = 0;
    const bool guard = (uintptr_t)dst >= (uintptr_t)bits.start;
    while (pos > 0) {
        while (bits.n <= 24)
            bits.fetch();
        uint32_t flag, v;
        if (!bits.take(1, &flag))
            return 0;
        if (flag == 0) {
            if (!bits.take(8, &v) || (guard && (uintptr_t)(dst + pos - 1) < (uintptr_t)bits.in))
                return 0;
            dst[--pos] = (uint8_t)v;
            continue;
        }
        uint32_t d, len;
        if (!bits.take(LLZ_DISTANCE_BITS, &d) || !bits.take(2, &v))
            return 0;
        len = 3 + v;
        if (v == 3) {
            if (!bits.take(3, &v))
                return 0;
            len = 6 + v;
            if (v == 7) {
                if (!bits.take(5, &v))
                    return 0;
                len = 13 + v;
                if (v == 31) {
                    len = 44;
                    do {
                        if (bits.n < 8)
                            bits.fetch();
                        if (!bits.take(8, &v))
                            return 0;
                        len += v;
                        if (len > pos)
                            return 0;
                    } while (v == 255);
                }
            }
        }
        if (len > pos || d + LLZ_MIN_DISTANCE > outLength - pos ||
            (guard && (uintptr_t)(dst + pos - len) < (uintptr_t)bits.in))
            return 0;
        const uint32_t dist = d + LLZ_MIN_DISTANCE;
        for (uint32_t i = 0; i < len; i++) {
            --pos;
            dst[pos] = dst[pos + dist];
        }
    }
    return outLength;
}

// Eight literals (nine bits each, the flag clear) fill exactly nine stream
// bytes, so across a run of them the reader's bit phase stays put and every
// field of such a group lies at a fixed place: the flags are a few masked
// loads and each literal is taken by fixed offsets, for each of the eight
// phases its own code. Under the emulator this runs at about three times the
// speed of the six-at-a-time window below.

// v shifted left by S (0 to 7) with up to three lea, for which the emulator
// keeps no flags (a shift's flags cost it more than the shift).
template <uint32_t S>
static inline uint32_t _llzLeaShift(uint32_t v)
{
    static_assert(S < 8);
    if constexpr (S == 1)
        asm("lea (%0,%0), %0" : "+r"(v));
    else if constexpr (S == 2)
        asm("lea 0(,%0,4), %0" : "+r"(v));
    else if constexpr (S >= 3)
        asm("lea 0(,%0,8), %0" : "+r"(v));
    if constexpr (S == 4)
        asm("lea (%0,%0), %0" : "+r"(v));
    else if constexpr (S == 5)
        asm("lea 0(,%0,4), %0" : "+r"(v));
    else if constexpr (S >= 6)
        asm("lea 0(,%0,8), %0" : "+r"(v));
    if constexpr (S == 7)
        asm("lea (%0,%0), %0" : "+r"(v));
    return v;
}

// Literal k of a group at phase U: the 8 bits from bit p of the group (bits
// counted from the top of the byte just below in) go to o[-1 - k]. The 16-bit
// little-endian load below in holding them has the byte with their top bit
// above the next one; they are shifted left by their offset s within that
// byte (_llzLeaShift), and the 16 bits are stored at o - 2 - k: the literal
// lands in its place and the byte below it, which the next literal of the
// run overwrites, needs no extraction. The last literal of a run of groups
// (Last) stores its byte alone, so nothing is written below the run.
template <uint32_t U, uint32_t K, bool Last>
static inline void _llzLiteral(const uint8_t* in, uint8_t* o)
{
    constexpr uint32_t p = U + 9 * K + 1, j = p >> 3, s = p & 7;
    if constexpr (s == 0) {
        o[-1 - (int)K] = in[-1 - (int)j];
    } else {
        uint16_t h;
        memcpy(&h, in - j - 2, 2);
        const uint32_t v = _llzLeaShift<s>(h);
        if constexpr (Last) {
            asm("movb %h1, %0" : "=m"(o[-1 - (int)K]) : "Q"(v));
        } else {
            const uint16_t w = (uint16_t)v;
            memcpy(o - 2 - K, &w, 2);
        }
    }
}

// Literals K and K + 1 of a group at phase U from one 32-bit load: shifted
// by lea so that literal K is its top byte, the word has literal K + 1 seven
// bits further down, below the clear flag between them; adding those eight
// bits to the word (one mask, one lea) moves them up by one, under literal
// K. The word is stored at o - 4 - K, its two low bytes below the pair,
// which the next pair overwrites.
template <uint32_t U, uint32_t K>
static inline void _llzLiteralPair(const uint8_t* in, uint8_t* o)
{
    constexpr uint32_t p = U + 9 * K + 1, j = p >> 3, s = p & 7;
    uint32_t z;
    memcpy(&z, in - j - 4, 4);
    z = _llzLeaShift<s>(z);
    uint32_t low = z & 0x007F8000u;
    asm("lea (%0,%1), %0" : "+r"(z) : "r"(low));
    memcpy(o - 4 - K, &z, 4);
}

template <uint32_t U, bool Last>
static inline void _llzLiteralGroup(const uint8_t* in, uint8_t* o)
{
    _llzLiteralPair<U, 0>(in, o);
    _llzLiteralPair<U, 2>(in, o);
    _llzLiteralPair<U, 4>(in, o);
    if constexpr (Last) {
        _llzLiteral<U, 6, false>(in, o);
        _llzLiteral<U, 7, true>(in, o);
    } else {
        _llzLiteralPair<U, 6>(in, o);
    }
}

// The flags of the first lits literals from phase u that lie in the bytes
// first to first + bytes - 1 below in, as a little-endian load of those bytes
// holds them.
static constexpr uint32_t _llzFlagMask(uint32_t u, uint32_t lits, uint32_t first, uint32_t bytes)
{
    uint32_t m = 0;
    for (uint32_t k = 0; k < lits; k++) {
        const uint32_t p = u + 9 * k, j = p >> 3;
        if (j >= first && j < first + bytes)
            m |= 1u << ((first + bytes - 1 - j) * 8 + 7 - (p & 7));
    }
    return m;
}

// Decodes up to count groups at phase U from in downward into the bytes below
// o (the caller leaves ten stream bytes below in for each group), stops at the
// first group holding a reference, and gives the number decoded. Four groups
// at a time, then one by one; each phase's code lies within one memory page.
template <uint32_t U>
__attribute__((noinline, aligned(1024))) static uint32_t _llzLiteralGroups(const uint8_t* in, uint8_t* o,
                                                                          uint32_t count)
{
    uint32_t done = 0;
    for (; done + 4 <= count; done += 4) {
        if ((_llzLoadLe32(in - 4) & _llzFlagMask(U, 32, 0, 4)) | (_llzLoadLe32(in - 8) & _llzFlagMask(U, 32, 4, 4)) |
            (_llzLoadLe32(in - 12) & _llzFlagMask(U, 32, 8, 4)) |
            (_llzLoadLe32(in - 16) & _llzFlagMask(U, 32, 12, 4)) |
            (_llzLoadLe32(in - 20) & _llzFlagMask(U, 32, 16, 4)) |
            (_llzLoadLe32(in - 24) & _llzFlagMask(U, 32, 20, 4)) |
            (_llzLoadLe32(in - 28) & _llzFlagMask(U, 32, 24, 4)) |
            (_llzLoadLe32(in - 32) & _llzFlagMask(U, 32, 28, 4)) |
            (_llzLoadLe32(in - 36) & _llzFlagMask(U, 32, 32, 4)))
            break;
        _llzLiteralGroup<U, false>(in, o);
        _llzLiteralGroup<U, false>(in - 9, o - 8);
        _llzLiteralGroup<U, false>(in - 18, o - 16);
        _llzLiteralGroup<U, true>(in - 27, o - 24);
        in -= 36;
        o -= 32;
    }
    while (done < count && !((_llzLoadLe32(in - 4) & _llzFlagMask(U, 8, 0, 4)) |
                             (_llzLoadLe32(in - 8) & _llzFlagMask(U, 8, 4, 4)) |
                             (in[-9] & _llzFlagMask(U, 8, 8, 1)))) {
        _llzLiteralGroup<U, true>(in, o);
        in -= 9;
        o -= 8;
        done++;
    }
    return done;
}

static inline uint32_t _llzLiteralRun(uint32_t used, const uint8_t* in, uint8_t* o, uint32_t count)
{
    switch (used) {
    case 0: return _llzLiteralGroups<0>(in, o, count);
    case 1: return _llzLiteralGroups<1>(in, o, count);
    case 2: return _llzLiteralGroups<2>(in, o, count);
    case 3: return _llzLiteralGroups<3>(in, o, count);
    case 4: return _llzLiteralGroups<4>(in, o, count);
    case 5: return _llzLiteralGroups<5>(in, o, count);
    case 6: return _llzLiteralGroups<6>(in, o, count);
    default: return _llzLiteralGroups<7>(in, o, count);
    }
}

// Sixteen literals (flags clear) fill 18 stream bytes, so along a run the bit
// phase stays put and literal i of a block (counted from the lowest output
// byte) has its 8 bits at bit b + 9i of the 19 bytes below the reader (b = 8 -
// used) and its flag just above them. The 16-bit lanes of four loads, 0 to 3
// bytes up, hold every literal within one lane: literal 2k within lane k of
// one of the loads 0 to 2, literal 2k + 1 within lane k of one of the loads 1
// to 3. A multiply by a power of two moves each to bits 7 to 14 of its lane,
// its flag to bit 15, and by 0 drops the loads that do not hold it: three
// multiplies and two adds give the even literals, three and two the odd ones,
// with no shuffle.
struct LlzBlockMul {
    alignas(16) uint16_t m[8][6][8];
};

static constexpr LlzBlockMul _llzBlockMul()
{
    LlzBlockMul t{};
    for (uint32_t used = 0; used < 8; used++) {
        const uint32_t b = 8 - used;
        for (uint32_t k = 0; k < 8; k++) {
            const uint32_t even = b + 2 * k, odd = even + 1;
            t.m[used][even >> 3][k] = (uint16_t)(1u << (7 - (even & 7)));
            t.m[used][3 + (odd >> 3)][k] = (uint16_t)(1u << (7 - (odd & 7)));
        }
    }
    return t;
}

static constexpr LlzBlockMul llz_blockMul = _llzBlockMul();

// The literals of the block of sixteen whose 19 stream bytes start at p: in
// each 16-bit lane of even the literal below the lane's byte at bits 7 to 14
// and its flag at bit 15, in odd those of the literal above it.
struct LlzBlock {
    __m128i even, odd;
};

struct LlzBlockMuls {
    __m128i e0, e1, e2, o0, o1, o2;
};

static inline LlzBlock _llzBlock(const uint8_t* p, const LlzBlockMuls& m)
{
    const __m128i l0 = _mm_loadu_si128((const __m128i*)p), l1 = _mm_loadu_si128((const __m128i*)(p + 1));
    const __m128i l2 = _mm_loadu_si128((const __m128i*)(p + 2)), l3 = _mm_loadu_si128((const __m128i*)(p + 3));
    return {_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(l0, m.e0), _mm_mullo_epi16(l1, m.e1)),
                          _mm_mullo_epi16(l2, m.e2)),
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(l1, m.o0), _mm_mullo_epi16(l2, m.o1)),
                          _mm_mullo_epi16(l3, m.o2))};
}

// The sixteen literals as output bytes, the flags clear.
static inline __m128i _llzBlockBytes(const LlzBlock& b, __m128i high)
{
    return _mm_or_si128(_mm_srli_epi16(b.even, 7), _mm_and_si128(_mm_add_epi16(b.odd, b.odd), high));
}

// The block's flags, bit i that of literal i (bit 2k + 1 of the even mask is
// literal 2k's, of the odd mask literal 2k + 1's).
static inline uint32_t _llzBlockFlags(const LlzBlock& b)
{
    return ((uint32_t)_mm_movemask_epi8(b.even) & 0xAAAA) >> 1 | ((uint32_t)_mm_movemask_epi8(b.odd) & 0xAAAA);
}

// Decodes up to count blocks of sixteen literals from in downward (19 stream
// bytes below in for the first, 18 more for each further one) into the bytes
// below o, and gives the number of literals decoded: sixteen for each block
// whose flags are all clear, then those of the first block with a flag set
// that lie above that flag. Two blocks a step, their flags tested together.
__attribute__((noinline)) static uint32_t _llzLiteralBlocks(uint32_t used, const uint8_t* in, uint8_t* o,
                                                             uint32_t count)
{
    const __m128i* t = (const __m128i*)llz_blockMul.m[used];
    const LlzBlockMuls m = {_mm_load_si128(t),     _mm_load_si128(t + 1), _mm_load_si128(t + 2),
                            _mm_load_si128(t + 3), _mm_load_si128(t + 4), _mm_load_si128(t + 5)};
    const __m128i high = _mm_set1_epi16((short)0xFF00);
    const uint8_t* const first = in;
    const uint8_t* const pairsEnd = in - 36 * (count >> 1);
    while (in != pairsEnd) {
        const LlzBlock a = _llzBlock(in - 19, m), b = _llzBlock(in - 37, m);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a.even, a.odd), _mm_or_si128(b.even, b.odd))) & 0xAAAA)
            break;
        _mm_storeu_si128((__m128i*)(o - 16), _llzBlockBytes(a, high));
        _mm_storeu_si128((__m128i*)(o - 32), _llzBlockBytes(b, high));
        in -= 36;
        o -= 32;
    }
    const uint8_t* const end = first - 18 * count;
    for (; in != end; in -= 18, o -= 16) {
        LlzBlock a = _llzBlock(in - 19, m);
        const uint32_t flags = _llzBlockFlags(a);
        if (flags) {
            // Only the literals above the flag are stored, through a copy
            // (the bytes below them are left as they are: a stream that
            // fails later leaves the same bytes as one decoded token by
            // token).
            a.even = _mm_and_si128(a.even, _mm_set1_epi16(0x7FFF));
            alignas(16) uint8_t bytes[16];
            _mm_store_si128((__m128i*)bytes, _llzBlockBytes(a, high));
            const uint32_t n = 15 - (31 - __builtin_clz(flags));
            for (uint32_t i = 16 - n; i < 16; i++)
                o[(int)i - 16] = bytes[i];
            return (uint32_t)(first - in) / 18 * 16 + n;
        }
        _mm_storeu_si128((__m128i*)(o - 16), _llzBlockBytes(a, high));
    }
    return 16 * count;
}

// Byte i is 0xFF from 32 on: 16 bytes from 16 + len (from len) mark the top
// len bytes (len - 16 bytes) of a 16-byte move.
alignas(64) static const uint8_t llz_copyMask[64] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The decoder's loop lies within one memory page (it is under 4 KB): an
// emulator that translates code page by page links jumps within a page
// directly but looks up every jump into another page.
__attribute__((hot, aligned(4096)))
uint32_t LLCPD3_Decode(LLCPD3_HANDLE, const void* stream, uint32_t streamLength, void* out, uint32_t outLength)
{
    if (outLength == 0 || stream == nullptr || out == nullptr)
        return 0;
    LlzReader r;
    r.start = static_cast<const uint8_t*>(stream);
    r.in = r.start + streamLength;
    r.used = 0;
    const uint8_t* const end = r.in;
    uint8_t* dst = static_cast<uint8_t*>(out);
    // Output that overlaps the stream is written here only onto bytes already
    // read whole (at or above r.in when its token starts), so every byte the
    // reader loads is still the stream's; a token that would write lower goes,
    // with the rest of the stream, to the accumulator decoder, which keeps the
    // bytes it fetched and checks the in-place limit as the format defines it.
    const bool overlap = (uintptr_t)dst < (uintptr_t)end && (uintptr_t)(dst + outLength) > (uintptr_t)r.start;
    uint32_t pos = outLength;
    // The next token's bits when the reference before it took them from its
    // own 64-bit window.
    uint32_t next = 0;
    bool haveNext = false;
    while (pos > 0) {
        const uint32_t w = haveNext ? next : LlzReader_Peek(&r);
        haveNext = false;
        if (!(w & 0x80000000u)) {
            // A run of literals: six at a time from a 64-bit window (54 bits
            // of the 57 or more it holds) while all six flags are clear and
            // the stream and the output leave room, in groups of eight
            // while eight are, then the rest of the run up to six, one at a
            // time from the same window.
            bool window = false;
            while (r.in - r.start >= 8 && pos >= 6 &&
                   (!overlap || (uintptr_t)(dst + pos - 6) >= (uintptr_t)r.in)) {
                const uint64_t x = ((uint64_t)_llzLoadLe32(r.in - 4) << 32 | _llzLoadLe32(r.in - 8)) << r.used;
                uint8_t* o = dst + pos;
                window = true;
                if (x & 0x8040201008040000ull) {
                    // The run ends within these six: the literals before the
                    // first flag set, from the window's 32-bit halves (no
                    // 64-bit shifts).
                    const uint32_t hi = (uint32_t)(x >> 32), lo = (uint32_t)x;
                    uint32_t n = 0;
                    if (!(hi & 0x80000000u)) {
                        o[-1] = (uint8_t)(hi >> 23);
                        n = 1;
                        if (!(hi & 0x00400000u)) {
                            o[-2] = (uint8_t)(hi >> 14);
                            n = 2;
                            if (!(hi & 0x00002000u)) {
                                o[-3] = (uint8_t)(hi >> 5);
                                n = 3;
                                if (!(hi & 0x10u)) {
                                    o[-4] = (uint8_t)(hi << 4 | lo >> 28);
                                    n = 4;
                                    if (!(lo & 0x08000000u)) {
                                        o[-5] = (uint8_t)(lo >> 19);
                                        n = 5;
                                    }
                                }
                            }
                        }
                    }
                    pos -= n;
                    LlzReader_Skip(&r, 9 * n);
                    break;
                }
                if (r.in - r.start >= 19 && pos >= 16 && (!overlap || (uintptr_t)(dst + pos - 16) >= (uintptr_t)r.in)) {
                    // Sixteen at a time while all sixteen flags are clear,
                    // then those of the next sixteen above the first flag
                    // set. In place, the output's lead over the reader grows
                    // by two bytes with each block.
                    const uint32_t blocks = std::min<uint32_t>((uint32_t)(r.in - r.start - 19) / 18 + 1, pos / 16);
                    const uint32_t n = _llzLiteralBlocks(r.used, r.in, o, blocks);
                    r.in -= 18 * (n >> 4);
                    LlzReader_Skip(&r, 9 * (n & 15));
                    pos -= n;
                    continue;
                }
                if (!(x & 0x201u) && r.in - r.start >= 10 && pos >= 8 &&
                    (!overlap || (uintptr_t)(dst + pos - 8) >= (uintptr_t)r.in)) {
                    // Eight literals or more: in groups. In place, the
                    // output's lead over the reader (8 bytes or more here)
                    // grows by a byte with each group.
                    const uint32_t groups = std::min<uint32_t>((uint32_t)(r.in - r.start - 10) / 9 + 1, pos / 8);
                    const uint32_t n = _llzLiteralRun(r.used, r.in, o, groups);
                    r.in -= 9 * n;
                    pos -= 8 * n;
                    if (n > 0)
                        continue;
                }
                o[-1] = (uint8_t)(x >> 55);
                o[-2] = (uint8_t)(x >> 46);
                o[-3] = (uint8_t)(x >> 37);
                o[-4] = (uint8_t)(x >> 28);
                o[-5] = (uint8_t)(x >> 19);
                o[-6] = (uint8_t)(x >> 10);
                pos -= 6;
                LlzReader_Skip(&r, 54);
            }
            if (window)
                continue;
            if (!LlzReader_Has(&r, 9))
                return 0;
            if (overlap && (uintptr_t)(dst + pos - 1) < (uintptr_t)r.in)
                return _llzDecodeFetched(&r, dst, pos, outLength);
            dst[--pos] = (uint8_t)(w >> 23);
            LlzReader_Skip(&r, 9);
            continue;
        }
        // Flag, 13-bit distance and the length codes: at most 24 bits.
        // (Kept as two words: a copy of the reader as one 8-byte move stalls
        // the emulator's host on the two 4-byte stores just made to it.)
        const uint8_t* const tokenIn = r.in;
        const uint32_t tokenUsed = r.used;
        const uint32_t d = (w >> 18) & 0x1FFF;
        // A long length (all ten code bits set, the length bytes follow) on
        // a branch of its own: runs are mostly such, and a branch that goes
        // one way keeps the next token's position off the length's
        // arithmetic. The others without branches, since text mixes them: a
        // 2-bit value of 3 adds the 3-bit value, a 3-bit value of 7 the
        // 5-bit one.
        uint32_t len, bits;
        if ((w & 0x3FF00) == 0x3FF00) {
            len = 44;
            bits = 24;
            if (r.in - r.start >= 8) {
                // The first length byte, and when it ends the code (below
                // 255), the next token's bits, from the 64 below the reader.
                const uint32_t hi = _llzLoadLe32(r.in - 4), lo = _llzLoadLe32(r.in - 8);
                const uint32_t total = r.used + 24;
                const uint32_t v = (hi << total | lo >> (32 - total)) >> 24;
                if (v != 255) {
                    len = 44 + v;
                    bits = 32;
                    next = lo << r.used;
                    haveNext = true;
                }
            }
        } else {
            const uint32_t v2 = (w >> 16) & 3, v3 = (w >> 13) & 7, v5 = (w >> 8) & 31;
            const uint32_t more3 = 0u - ((v2 + 1) >> 2), more5 = more3 & (0u - ((v3 + 1) >> 3));
            len = 3 + v2 + (v3 & more3) + (v5 & more5);
            bits = 16 + (3 & more3) + (5 & more5);
            if (r.in - r.start >= 8) {
                // The next token's 32 bits from the 64 below the reader,
                // loaded while the size is worked out: the size is then a
                // shift away from the next token (a chain that would
                // otherwise also run through a load and the update of the
                // reader).
                const uint32_t hi = _llzLoadLe32(r.in - 4), lo = _llzLoadLe32(r.in - 8);
                const uint32_t total = r.used + bits;
                next = hi << total | lo >> (32 - total);
                haveNext = true;
            }
        }
        if (!LlzReader_Has(&r, bits))
            return 0;
        LlzReader_Skip(&r, bits);
        if (len == 44 && bits == 24) {
            // Length bytes until one below 255; each is fetched on its own.
            for (;;) {
                if (!LlzReader_Has(&r, 8))
                    return 0;
                const uint32_t v = LlzReader_Peek(&r) >> 24;
                LlzReader_Skip(&r, 8);
                len += v;
                if (len > pos)
                    return 0;
                if (v != 255)
                    break;
            }
        }
        const uint32_t dist = d + LLZ_MIN_DISTANCE;
        if (len > pos || dist > outLength - pos)
            return 0;
        if (overlap && (uintptr_t)(dst + pos - len) < (uintptr_t)tokenIn) {
            const LlzReader tokenStart = {r.start, tokenIn, tokenUsed};
            return _llzDecodeFetched(&tokenStart, dst, pos, outLength);
        }
        pos -= len;
        if (dist >= 16 && len <= 32 && pos + len >= 32 && !overlap) {
            // Up to 32 bytes from 16 or more above: two 16-byte moves from
            // the top down, each merged under a mask with the bytes it covers
            // below the reference (output not made yet, so it keeps its bytes
            // and no byte but the reference's changes), with no branch on the
            // length. The lower move reads after the upper one is stored,
            // since below a distance of 32 it reads some of those bytes.
            uint8_t* const top = dst + pos + len;
            const __m128i hiMask = _mm_loadu_si128((const __m128i*)(llz_copyMask + 16 + len));
            const __m128i loMask = _mm_loadu_si128((const __m128i*)(llz_copyMask + len));
            const __m128i hi = _mm_loadu_si128((const __m128i*)(top - 16 + dist));
            const __m128i hiOld = _mm_loadu_si128((const __m128i*)(top - 16));
            const __m128i loOld = _mm_loadu_si128((const __m128i*)(top - 32));
            _mm_storeu_si128((__m128i*)(top - 16),
                             _mm_or_si128(_mm_and_si128(hiMask, hi), _mm_andnot_si128(hiMask, hiOld)));
            const __m128i lo = _mm_loadu_si128((const __m128i*)(top - 32 + dist));
            _mm_storeu_si128((__m128i*)(top - 32),
                             _mm_or_si128(_mm_and_si128(loMask, lo), _mm_andnot_si128(loMask, loOld)));
            continue;
        }
        _llzReference(dst + pos, len, dist);
    }
    return outLength;
}

KelLosslessDecompLlz* KelLosslessDecompLlz::Create(_kelheap_struct* heap)
{
    KelLosslessDecompLlz* self = new (heap, KEL_HEAP_TYPE_FIX, "KelLosslessDecompLlz", 4) KelLosslessDecompLlz();
    if (self == nullptr) {
        kelErr_NotifyGeneric(0, "E2007022001", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    self->heap_ = heap;
    self->handle_ = LLCPD3_Create();
    return self;
}

void KelLosslessDecompLlz::Destroy()
{
    LLCPD3_Destroy(handle_);
    delete this;
}

unsigned long long KelLosslessDecompLlz::GetDecompressSize(const void* source, unsigned long long sourceSize)
{
    uint32_t decoded;
    if (sourceSize > UINT32_MAX || !LLCPD3_GetOriginalDataSizeFromHeader(source, (uint32_t)sourceSize, &decoded))
        return 0;
    return (unsigned long long)decoded + LLZ_RAW_SIZE;
}

unsigned long long KelLosslessDecompLlz::Decompress(const void* source, unsigned long long sourceSize,
                                                    void* destination, unsigned long long destinationSize)
{
    if (source == nullptr || destination == nullptr || sourceSize > UINT32_MAX || destinationSize > UINT32_MAX ||
        sourceSize < LLZ_HEADER_SIZE + LLZ_RAW_SIZE || destinationSize < LLZ_RAW_SIZE)
        return 0;
    const uint8_t* src = static_cast<const uint8_t*>(source);
    uint8_t* dst = static_cast<uint8_t*>(destination);
    // The destination may cover the uncoded bytes: keep them first.
    memcpy(saved_, src + sourceSize - LLZ_RAW_SIZE, LLZ_RAW_SIZE);
    uint32_t decoded = LLCPD3_Decode(handle_, src + LLZ_HEADER_SIZE,
                                     (uint32_t)sourceSize - LLZ_HEADER_SIZE - LLZ_RAW_SIZE, dst + LLZ_RAW_SIZE,
                                     (uint32_t)destinationSize - LLZ_RAW_SIZE);
    if (decoded == 0)
        return 0;
    memcpy(dst, saved_, LLZ_RAW_SIZE);
    return (unsigned long long)decoded + LLZ_RAW_SIZE;
}
