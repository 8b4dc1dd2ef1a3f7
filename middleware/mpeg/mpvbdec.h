// Block decoding of the MPEG-1 video decoder: the bit reader, intra DC terms,
// run/level coefficients, inverse quantisation and the per-macroblock loops
// that hand each block to the inverse DCT.
#pragma once
#include <cstdint>
#include <cstring>

#include "middleware/mpeg/mpvlib.h"

// Bytes of the library work area the block decoding keeps its tables in.
constexpr int MPVBDEC_WORK_SIZE = 96;

extern const uint8_t zigzag2seq[64];       // scan position -> natural index
extern const uint8_t org_iqm[64];          // default intra matrix, natural order
extern const uint16_t mpvbdec_bitmsk[16];  // mask[i] = 0xFFFF >> i
extern uint8_t mpvbdec_dfl_iqm_general[64];

struct MPVABDEC_FUNCS {
    MPV_BLKFN intra;      // 8-bit DC precision
    MPV_BLKFN intradc11;  // 11-bit DC precision
    MPV_BLKFN nintra;
};
struct MPVCDEC_FUNCS {
    MPV_LOOPFN intra;
    MPV_LOOPFN nintra;
};
extern const MPVABDEC_FUNCS mpvabdec_funcs_general;
extern const MPVCDEC_FUNCS mpvcdec_funcs_int2;

// Library start (from MPV_Init, after MPVVLC_Init); work is the block area.
void MPVBDEC_Init(void* work);
void MPVABDEC_Init(void);
void MPVCDEC_Init(void* work);
// The tables MPVBDEC_Init published: the scan table in the work area and the
// library default intra matrix.
const uint8_t* MPVBDEC_GetScanTbl(void);
const uint8_t* MPVBDEC_GetDflIqm(void);

// Per picture, in this order: the inverse DCT and the loops, then the block
// decoders and the DC size tables of the handle's DC precision.
void MPVCDEC_StartFrame(MPV_HANDLE* h);
void MPVBDEC_StartFrame(MPV_HANDLE* h);

// Per macroblock; the bit reader, the quantiser scale and (non-intra) the
// coded-block word are in the handle. Both return 0.
int mpvcdec_IntraBlocksInt2(MPV_HANDLE* h);
int mpvcdec_NintraBlocksInt2(MPV_HANDLE* h);

// One block into ctx->dst. The natural index of the last coefficient written
// when it is the first one decoded, otherwise its negation: 0 means only a DC
// term. A run carrying the position past 63 ends the block and sets the
// handle's AC data error flag.
int mpvabdec_IntraBlock_General(MPV_HANDLE* h, MPV_BCTX* ctx);
int mpvabdec_IntraBlockDc11_General(MPV_HANDLE* h, MPV_BCTX* ctx);
int mpvabdec_NintraBlock_General(MPV_HANDLE* h, MPV_BCTX* ctx);

int MPV_IsAcDataErr(MPV_HANDLE* h);
int MPV_GetAcDataErrCnt(MPV_HANDLE* h);

// Bit reader: p is the first byte, bitoff the bits of it already used, end
// the first byte that may not be read (later bits read as zero).
inline uint32_t MPVBS_Load(const uint8_t* p, const uint8_t* end)
{
    if ((uintptr_t)p + 4 <= (uintptr_t)end) {
        uint32_t w;
        memcpy(&w, p, 4);
        return __builtin_bswap32(w);
    }
    uint32_t w = 0;
    for (int i = 0; i < 4; i++)
        w = w << 8 | ((uintptr_t)p + i < (uintptr_t)end ? p[i] : 0u);
    return w;
}

inline void MPVBS_Init(MPV_BITRD* br, const uint8_t* p, int bitoff, const uint8_t* end)
{
    br->end = end;
    br->win = MPVBS_Load(p, end);
    br->nxt = MPVBS_Load(p + 4, end);
    br->ptr = p + 8;
    br->pos = bitoff;
}

// The next 32 bits, not consumed (nxt shifted in two steps, so that a pos of
// 0 needs no test).
inline uint32_t MPVBS_Show(const MPV_BITRD* br) { return br->win << br->pos | (br->nxt >> 1) >> (31 - br->pos); }

// Consumes n bits, 0 <= n <= 32.
inline void MPVBS_Skip(MPV_BITRD* br, int n)
{
    br->pos += n;
    if (br->pos >= 32) {
        br->pos -= 32;
        br->win = br->nxt;
        br->nxt = MPVBS_Load(br->ptr, br->end);
        br->ptr += 4;
    }
}

// Reads n bits, 1 <= n <= 32.
inline uint32_t MPVBS_Get(MPV_BITRD* br, int n)
{
    uint32_t v = MPVBS_Show(br) >> (32 - n);
    MPVBS_Skip(br, n);
    return v;
}

// Bits consumed since start, the byte MPVBS_Init was given.
inline int MPVBS_Tell(const MPV_BITRD* br, const uint8_t* start)
{
    return (int)((br->ptr - start) * 8 - 64 + br->pos);
}
