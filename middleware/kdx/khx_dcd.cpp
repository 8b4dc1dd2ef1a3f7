/*
 * Decodes a KHX stream in stages whose progress lives in the handle. KHXDCD_Init has to run first,
 * since dequantisation reads the multiplier table it fills and the synthesis filter needs its own
 * tables. KHXDCD_SetBsr attaches a bit reader, KHXDCD_DecodeHeader takes the KDX header, and
 * KHXDCD_DecodeFrmHdr collects one frame's allocation and scale factors. Twelve calls of
 * KHXDCD_DecodeData then use up that frame, each reading one granule into smpl and passing it
 * through the filter. The granule count ngrn links the last two stages: a new frame sets it to 0,
 * and 12 means nothing is left.
 */
#include "middleware/kdx/khx_dcd.h"

#include <cmath>
#include <cstring>

#include "middleware/kdx/khx_cmn.h"
enum { KHXDCD_SBLIMIT = 30, KHXDCD_HDR_BITS = 20, KHXDCD_SCF_BITS = 6 };

// Quantisation classes by number of levels, and the levels each group of
// subbands may use (class 0: no allocation).
static constexpr int32_t khxdcd_class_levels[15] = {3,   5,    7,    9,    15,   31,   63,   127,
                                                    255, 511, 1023, 2047, 4095, 8191, 16383};
static constexpr int32_t khxdcd_lsf_levels[3][16] = {
    {0, 3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383},
    {0, 3, 5, 9, 15, 31, 63, 127},
    {0, 3, 5, 9},
};

static constexpr KHXDCD_ALC _khxdcdClass(int32_t levels)
{
    KHXDCD_ALC a{};
    a.nlevel = levels;
    // Three samples of these classes share one code word, because their combinations fit few bits:
    // 27 in 5, 125 in 7 and 729 in 10.
    if (levels == 3 || levels == 5 || levels == 9) {
        a.group = 1;
        a.nbit = levels == 3 ? 5 : levels == 5 ? 7 : 10;
    } else {
        a.group = 3;
        // Finds the smallest width whose codes number more than the levels: 7 levels take 3 bits,
        // 16383 take 14.
        while ((1 << a.nbit) < levels + 1)
            a.nbit++;
    }
    for (int32_t c = 0; c < 15; c++)
        if (khxdcd_class_levels[c] == levels)
            a.cls = c + 1;
    a.step = 2.0f / (float)levels;
    // Code c stands for base + c x step, which is symmetric about zero: with 3 levels, codes 0, 1
    // and 2 give -2/3, 0 and 2/3.
    a.base = -(float)(levels - 1) / (float)levels;
    return a;
}

static constexpr KHXDCD_ATBL _khxdcdMakeAtbl()
{
    KHXDCD_ATBL t{};
    for (int32_t sb = 0; sb < KHXDCD_SBLIMIT; sb++) {
        // Subbands 0 to 3 have 4-bit allocation fields, 4 to 10 have 3 bits and 11 to 29 have 2
        // bits. Entries 30 and 31 stay zero.
        const int32_t grp = sb < 4 ? 0 : sb < 11 ? 1 : 2;
        const int32_t nbal = 4 - grp;
        t.sb[sb][0].nbit = nbal;
        // Starts at 1 and stops at the field's range, so the zero entries of the level table never
        // reach the divisions in _khxdcdClass.
        for (int32_t c = 1; c < (1 << nbal); c++)
            t.sb[sb][c] = _khxdcdClass(khxdcd_lsf_levels[grp][c]);
    }
    return t;
}

const KHXDCD_ATBL khxdcd_atbl = _khxdcdMakeAtbl();

// Splits each code word into its three base-L digits, lowest first: with L = 3, word 14 gives 2,
// 1, 1.
template <size_t L> static constexpr KHX_STBL<L * L * L> _khxMakeStbl()
{
    KHX_STBL<L * L * L> t{};
    for (size_t w = 0; w < L * L * L; w++) {
        t[w][0] = (uint8_t)(w % L);
        t[w][1] = (uint8_t)(w / L % L);
        t[w][2] = (uint8_t)(w / (L * L));
    }
    return t;
}

const KHX_STBL<27> khx_stbl3 = _khxMakeStbl<3>();
const KHX_STBL<125> khx_stbl5 = _khxMakeStbl<5>();
const KHX_STBL<729> khx_stbl9 = _khxMakeStbl<9>();

static int32_t khxdcd_init_cnt = 0;
static float khxcmn_multiple_tbl[64];

// Sampling rates by (version x 4 + index); -1 marks the reserved index.
static const int32_t khxdcd_sfreq_tbl[8] = {22050, 24000, 16000, -1, 44100, 48000, 32000, -1};

void KHXDCD_Init(void)
{
    if (khxdcd_init_cnt++ == 0) {
        KHXSBF_Init();
        // Three steps halve the multiplier: index 0 gives 2, index 3 gives 1 and index 6 gives
        // 0.5. Index 63 is left out because it has its own value below.
        for (int32_t i = 0; i < 63; i++)
            khxcmn_multiple_tbl[i] = (float)(2.0 * std::pow(2.0, -i / 3.0));
        khxcmn_multiple_tbl[KHXDCD_SCF_NONE] = 1e-20f;
    }
}

void KHXDCD_Finish(void)
{
    // The test for a positive count keeps surplus calls from driving it below zero, which would
    // make a later KHXDCD_Init skip its set-up.
    if (khxdcd_init_cnt > 0 && --khxdcd_init_cnt == 0)
        KHXSBF_Finish();
}

float KHXCMN_GetMultiple(int32_t idx) { return idx >= 0 && idx < 64 ? khxcmn_multiple_tbl[idx] : 0.0f; }

int32_t KHXCMN_SetAlcInfTbl(int32_t idx, const KHXDCD_ATBL** tbl)
{
    if (tbl == nullptr)
        return 0;
    if (idx != 0) {
        *tbl = nullptr;
        return 0;
    }
    *tbl = &khxdcd_atbl;
    return KHXDCD_SBLIMIT;
}

static KHXSBF_HANDLE _khxdcdMakeSbf(KHXDCD_HANDLE h)
{
    // The filter sits right behind the decoder's part. That part starts on a multiple of 8 and its
    // size is one too, so the filter's own rounding skips nothing and KHXSBF_WORK_SIZE is exactly
    // enough.
    return KHXSBF_Create((uint8_t*)h + KHXDCD_OBJ_SIZE, KHXSBF_WORK_SIZE);
}

static float* _khxdcdSmplPtr(KHXDCD_HANDLE h)
{
    // Rounding skips at most 31 bytes, which the 32 spare bytes of smpl_area cover. The result
    // points into the object itself, so a handle's memory cannot simply be copied elsewhere.
    return reinterpret_cast<float*>(((uintptr_t)h->smpl_area + 31) & ~(uintptr_t)31);
}

KHXDCD_HANDLE KHXDCD_Create(void* work, int32_t size)
{
    KHXDCD_HANDLE h = static_cast<KHXDCD_HANDLE>(KHXCMN_AlignWork(work, size, KHXDCD_WORK_SIZE));
    if (h == nullptr)
        return nullptr;
    // Clears only the decoder's part; KHXSBF_Create clears the filter behind it.
    memset(h, 0, KHXDCD_OBJ_SIZE);
    h->sbf = _khxdcdMakeSbf(h);
    h->smpl = _khxdcdSmplPtr(h);
    h->frame_valid = 1;
    return h;
}

void KHXDCD_Destroy(KHXDCD_HANDLE h)
{
    if (h == nullptr)
        return;
    // The filter goes first, because its handle is wiped with the object in the next step. The
    // memory itself remains the caller's.
    KHXSBF_Destroy(h->sbf);
    memset(h, 0, sizeof(*h));
}

void KHXDCD_Reset(KHXDCD_HANDLE h)
{
    if (h == nullptr)
        return;
    // Only the reader survives a reset. The filter and the sample pointer are set up again because
    // the clearing wipes both, and a partly read KDX header is dropped.
    KHXBSR_HANDLE bsr = h->bsr;
    memset(h, 0, sizeof(*h));
    h->bsr = bsr;
    h->sbf = _khxdcdMakeSbf(h);
    h->smpl = _khxdcdSmplPtr(h);
}

void KHXDCD_SetBsr(KHXDCD_HANDLE h, KHXBSR_HANDLE bsr)
{
    if (h == nullptr)
        return;
    // The reset comes before the assignment because it carries the old reader over.
    KHXDCD_Reset(h);
    h->bsr = bsr;
}

int32_t KHXDCD_DecodeHeader(KHXDCD_HANDLE h)
{
    // khdr_need doubles as the state: 0 before the first byte, 4 while the prefix is read, then
    // the full length, and -1 after a failure, which only a reset lifts.
    if (h == nullptr || h->bsr == nullptr || h->khdr_need < 0)
        return KHXDCD_ERR;
    if (h->khdr_need == 0)
        h->khdr_need = 4;
    // Each byte is stored as soon as it is read, so a call that ends in KHXDCD_WAIT resumes at
    // khdr_len. After success the loop has nothing to do, and a repeated call decodes the same
    // kept bytes.
    while (h->khdr_len < h->khdr_need) {
        if (!KHXBSR_IsDataAvailable(h->bsr, 8))
            return KHXDCD_WAIT;
        h->khdr[h->khdr_len++] = (uint8_t)KHXBSR_GetBitStm(h->bsr, 8);
        if (h->khdr_len == 4) {
            // Bytes 2 and 3 hold, high byte first, the length that follows the 4-byte prefix: 0x00
            // 0x20 means 36 bytes in all. Checking it against the buffer here bounds the later
            // writes to khdr.
            const int32_t need = ((h->khdr[2] << 8) | h->khdr[3]) + 4;
            if (h->khdr[0] != KDX_HDR_MAGIC0 || h->khdr[1] != KDX_HDR_MAGIC1 || need > KHXDCD_HDR_BUF) {
                h->khdr_need = -1;
                return KHXDCD_ERR;
            }
            h->khdr_need = need;
        }
    }
    KDXHDR_INFO info;
    memset(&info, 0, sizeof(info));
    int32_t ofs = 0;
    // The channel count later indexes arrays of KHXDCD_NCH entries, so it is limited before it is
    // stored.
    if (KDX_DecodeHeader(h->khdr, h->khdr_need, &ofs, &info) != 0 || info.nch < 1 || info.nch > KHXDCD_NCH) {
        h->khdr_need = -1;
        return KHXDCD_ERR;
    }
    // From now on KHXDCD_BhdrToDinf leaves the channel count and sampling rate alone.
    h->dinf.from_hdr = 1;
    h->dinf.nch = info.nch;
    h->dinf.sfreq = (int32_t)info.sfreq;
    h->dinf.total = (int32_t)info.total;
    memcpy(h->dinf.playprm, info.playprm, sizeof(h->dinf.playprm));
    return KHXDCD_DONE;
}

int32_t KHXDCD_DecodeBhdr(KHXDCD_HANDLE h)
{
    // Takes all 20 bits in one read; the caller checks beforehand that they are there. The first
    // bit read ends up as bit 19.
    const uint32_t v = KHXBSR_GetBitStm(h->bsr, KHXDCD_HDR_BITS);
    h->version = (int32_t)(v >> 19) & 1;
    // The field counts downwards: 3 is Layer I, 2 is Layer II and 1 is Layer III; the reserved 0
    // becomes 4 and is refused later.
    h->layer = 4 - ((int32_t)(v >> 17) & 3);
    // The stream's bit is 0 when a checksum is present, so it is inverted.
    h->crc = ((v >> 16) & 1) ^ 1;
    h->bitrate = (int32_t)(v >> 12) & 15;
    h->sfreq_idx = (int32_t)(v >> 10) & 3;
    h->padding = (int32_t)(v >> 9) & 1;
    h->priv = (int32_t)(v >> 8) & 1;
    h->mode = (int32_t)(v >> 6) & 3;
    h->mode_ext = (int32_t)(v >> 4) & 3;
    h->copyright = (int32_t)(v >> 3) & 1;
    h->original = (int32_t)(v >> 2) & 1;
    h->emphasis = (int32_t)v & 3;
    return h->mode == 3 && h->mode_ext == 0 ? 1 : 0;
}

int32_t KHXDCD_BhdrToDinf(KHXDCD_HANDLE h)
{
    if (!h->dinf.from_hdr) {
        h->dinf.nch = 1;
        // Version 0 with index 1 gives 24000, version 1 with index 0 gives 44100.
        h->dinf.sfreq = khxdcd_sfreq_tbl[h->version * 4 + h->sfreq_idx];
        if (h->dinf.sfreq < 0)
            return 0;
    }
    // Only Layer II has an allocation table; other layers cannot be decoded.
    if (h->layer != 2)
        return 0;
    h->dinf.sblimit = KHXCMN_SetAlcInfTbl(0, &h->dinf.atbl);
    // With the bound at the limit, every coded subband carries a separate field for each channel.
    h->dinf.bound = h->dinf.sblimit;
    return 1;
}

// Channels that carry their own field in subband sb.
static int32_t _khxdcdNchOf(KHXDCD_HANDLE h, int32_t sb) { return sb < h->dinf.bound ? h->dinf.nch : 1; }

static int32_t _khxdcdAllocBits(KHXDCD_HANDLE h)
{
    // For one channel this comes to 4 x 4 + 7 x 3 + 19 x 2 = 75 bits.
    int32_t n = 0;
    for (int32_t sb = 0; sb < h->dinf.sblimit; sb++)
        n += h->dinf.atbl->sb[sb][0].nbit * _khxdcdNchOf(h, sb);
    return n;
}

// Selections and indices together take at most 20 bits per allocated subband
// and channel; a complete frame always has that many behind its allocation.
static int32_t _khxdcdScaleBitsMax(KHXDCD_HANDLE h)
{
    // The exact size depends on selections not yet read, so the largest case is counted: 2 bits of
    // selection and three 6-bit indices.
    int32_t n = 0;
    for (int32_t sb = 0; sb < h->dinf.sblimit; sb++)
        for (int32_t ch = 0; ch < h->dinf.nch; ch++)
            if (h->bitalloc[ch][sb] != 0)
                n += 2 + 3 * KHXDCD_SCF_BITS;
    return n;
}

void KHXDCD_DecodeBitalloc2(KHXDCD_HANDLE h)
{
    // Subbands above the limit and unused channels must read as unallocated, whatever the previous
    // frame held.
    memset(h->bitalloc, 0, sizeof(h->bitalloc));
    for (int32_t sb = 0; sb < h->dinf.sblimit; sb++) {
        const int32_t nbal = h->dinf.atbl->sb[sb][0].nbit;
        if (sb < h->dinf.bound) {
            for (int32_t ch = 0; ch < h->dinf.nch; ch++)
                h->bitalloc[ch][sb] = (int32_t)KHXBSR_GetBitStm(h->bsr, nbal);
        } else {
            // From the bound upwards one field serves all channels, so its value is copied to
            // each.
            const int32_t v = (int32_t)KHXBSR_GetBitStm(h->bsr, nbal);
            for (int32_t ch = 0; ch < h->dinf.nch; ch++)
                h->bitalloc[ch][sb] = v;
        }
    }
}

void KHXDCD_DecodeScale2(KHXDCD_HANDLE h)
{
    memset(h->scfsi, 0, sizeof(h->scfsi));
    for (int32_t ch = 0; ch < KHXDCD_NCH; ch++)
        for (int32_t p = 0; p < 3; p++)
            for (int32_t sb = 0; sb < KHXDCD_NSB; sb++)
                h->scfidx[ch][p][sb] = KHXDCD_SCF_NONE;
    // The stream holds all selections before the first index, hence two separate passes in the
    // same subband and channel order.
    for (int32_t sb = 0; sb < h->dinf.sblimit; sb++)
        for (int32_t ch = 0; ch < h->dinf.nch; ch++)
            if (h->bitalloc[ch][sb] != 0)
                h->scfsi[ch][sb] = (int32_t)KHXBSR_GetBitStm(h->bsr, 2);
    for (int32_t sb = 0; sb < h->dinf.sblimit; sb++)
        for (int32_t ch = 0; ch < h->dinf.nch; ch++) {
            if (h->bitalloc[ch][sb] == 0)
                continue;
            int32_t* s[3] = {&h->scfidx[ch][0][sb], &h->scfidx[ch][1][sb], &h->scfidx[ch][2][sb]};
            const int32_t a = (int32_t)KHXBSR_GetBitStm(h->bsr, KHXDCD_SCF_BITS);
            // The selection tells which of the three parts share an index: 0 reads three, 1 shares
            // the first between parts 0 and 1, 2 uses one for all, and 3 shares the second between
            // parts 1 and 2.
            switch (h->scfsi[ch][sb]) {
            case 0:
                *s[0] = a;
                *s[1] = (int32_t)KHXBSR_GetBitStm(h->bsr, KHXDCD_SCF_BITS);
                *s[2] = (int32_t)KHXBSR_GetBitStm(h->bsr, KHXDCD_SCF_BITS);
                break;
            case 1:
                *s[0] = *s[1] = a;
                *s[2] = (int32_t)KHXBSR_GetBitStm(h->bsr, KHXDCD_SCF_BITS);
                break;
            case 2:
                *s[0] = *s[1] = *s[2] = a;
                break;
            default:
                *s[0] = a;
                *s[1] = *s[2] = (int32_t)KHXBSR_GetBitStm(h->bsr, KHXDCD_SCF_BITS);
                break;
            }
        }
}

int32_t KHXDCD_DecodeFrmHdr(KHXDCD_HANDLE h)
{
    if (h == nullptr || h->bsr == nullptr)
        return KHXDCD_FRM_NONE;
    // Each phase waits until its whole block of bits is there before reading any of it. A call
    // that returns early therefore loses nothing, and the next one resumes at the same phase.
    switch (h->frm_phase) {
    case 0: {
        const int32_t r = KHXBSR_SearchSync(h->bsr);
        if (r == KHXBSR_SYNC_END)
            return KHXDCD_FRM_END;
        if (r != KHXBSR_SYNC_FRAME)
            return KHXDCD_FRM_NONE;
        // Marks the old frame as used up, so that KHXDCD_DecodeData cannot run on it while its
        // allocation is being replaced.
        h->ngrn = KHXDCD_NGRN;
        h->frm_phase = 1;
    }
        [[fallthrough]];
    case 1:
        if (!KHXBSR_IsDataAvailable(h->bsr, KHXDCD_HDR_BITS))
            return KHXDCD_FRM_NONE;
        if (!KHXDCD_DecodeBhdr(h) || !KHXDCD_BhdrToDinf(h)) {
            // The header bits are already consumed, so the next call looks for a new sync.
            h->frm_phase = 0;
            return KHXDCD_FRM_NONE;
        }
        h->frm_phase = 2;
        [[fallthrough]];
    case 2:
        if (!KHXBSR_IsDataAvailable(h->bsr, _khxdcdAllocBits(h)))
            return KHXDCD_FRM_NONE;
        KHXDCD_DecodeBitalloc2(h);
        h->frm_phase = 3;
        [[fallthrough]];
    default:
        if (!KHXBSR_IsDataAvailable(h->bsr, _khxdcdScaleBitsMax(h)))
            return KHXDCD_FRM_NONE;
        KHXDCD_DecodeScale2(h);
        h->frm_phase = 0;
        h->frame_valid = 1;
        // Opens the frame for KHXDCD_DecodeData only now that allocation and scale factors are
        // complete.
        h->ngrn = 0;
        return KHXDCD_FRM_OK;
    }
}

static void _khxdcdReadCodes(KHXDCD_HANDLE h, const KHXDCD_ALC* a, int32_t* c)
{
    if (a->group == 1) {
        const int32_t l = a->nlevel;
        int32_t w = (int32_t)KHXBSR_GetBitStm(h->bsr, a->nbit);
        // Code words past the last group of levels are taken as the last.
        if (w >= l * l * l)
            w = l * l * l - 1;
        // The limit on w above keeps this lookup inside the table: 5 bits can hold 31, but the
        // 3-level table ends at 26.
        const std::array<uint8_t, 3>& g = l == 3 ? khx_stbl3[w] : l == 5 ? khx_stbl5[w] : khx_stbl9[w];
        for (int32_t i = 0; i < 3; i++)
            c[i] = g[i];
    } else if (a->nbit > 8) {
        // Three codes of up to 14 bits would need 42, more than one 32-bit value holds, so wide
        // codes are read singly.
        for (int32_t i = 0; i < 3; i++)
            c[i] = (int32_t)KHXBSR_GetBitStm(h->bsr, a->nbit);
    } else {
        // Narrow codes take at most 24 bits together, with the first sample in the top bits: 3-bit
        // codes in 101011110 give 5, 3 and 6.
        const uint32_t f = KHXBSR_GetBitStm(h->bsr, 3 * a->nbit);
        const uint32_t mask = (1u << a->nbit) - 1;
        c[0] = (int32_t)(f >> (2 * a->nbit));
        c[1] = (int32_t)((f >> a->nbit) & mask);
        c[2] = (int32_t)(f & mask);
    }
}

static float* _khxdcdSmpl(KHXDCD_HANDLE h, int32_t ch, int32_t part) { return h->smpl + (ch * 3 + part) * KHXDCD_NSB; }

void KHXDCD_GetSample_Dequantize_Denormalize(KHXDCD_HANDLE h)
{
    // Each scale factor covers four granules: 0 to 3 use part 0, 4 to 7 part 1 and 8 to 11 part 2.
    const int32_t part = h->ngrn / 4;
    // Subbands skipped below must be silent rather than keep the last granule's values.
    memset(h->smpl, 0, KHXDCD_NCH * 3 * KHXDCD_NSB * sizeof(float));
    for (int32_t sb = 0; sb < h->dinf.sblimit; sb++) {
        const int32_t nch = _khxdcdNchOf(h, sb);
        for (int32_t ch = 0; ch < nch; ch++) {
            const int32_t alloc = h->bitalloc[ch][sb];
            if (alloc == 0)
                continue;
            const KHXDCD_ALC* a = &h->dinf.atbl->sb[sb][alloc];
            int32_t c[3];
            _khxdcdReadCodes(h, a, c);
            const float m = khxcmn_multiple_tbl[h->scfidx[ch][part][sb]];
            // Folding the multiplier into base and step leaves one multiplication and one addition
            // per sample.
            const float mb = m * a->base;
            const float ms = m * a->step;
            for (int32_t s = 0; s < 3; s++)
                _khxdcdSmpl(h, ch, s)[sb] = mb + ms * (float)c[s];
        }
        if (nch < h->dinf.nch)
            for (int32_t s = 0; s < 3; s++)
                _khxdcdSmpl(h, 1, s)[sb] = _khxdcdSmpl(h, 0, s)[sb];
    }
}

int32_t KHXDCD_IsEof(KHXDCD_HANDLE h) { return h == nullptr || !h->frame_valid || h->ngrn >= KHXDCD_NGRN ? 1 : 0; }

int32_t KHXDCD_DecodeData(KHXDCD_HANDLE h, int16_t* out)
{
    // Bit availability is not checked here; KHXDCD_GetGrnBits tells a caller how many bits the
    // granule takes.
    if (KHXDCD_IsEof(h) || h->sbf == nullptr || h->bsr == nullptr || out == nullptr)
        return 0;
    KHXDCD_GetSample_Dequantize_Denormalize(h);
    for (int32_t s = 0; s < 3; s++)
        KHXSBF_Synthesize(h->sbf, _khxdcdSmpl(h, 0, s), 0, out + s * KHXDCD_NSB);
    // Counted after dequantisation, which derives the scale-factor part from the old value.
    h->ngrn++;
    return KHXDCD_GRN_SMPL;
}

int32_t KHXDCD_GetGrnBits(KHXDCD_HANDLE h)
{
    if (KHXDCD_IsEof(h))
        return 0;
    int32_t n = 0;
    for (int32_t sb = 0; sb < h->dinf.sblimit; sb++)
        for (int32_t ch = 0; ch < _khxdcdNchOf(h, sb); ch++)
            if (h->bitalloc[ch][sb] != 0) {
                const KHXDCD_ALC* a = &h->dinf.atbl->sb[sb][h->bitalloc[ch][sb]];
                // Must match what _khxdcdReadCodes consumes: 5 bits for three grouped 3-level
                // samples, 9 for three 7-level ones.
                n += a->group == 1 ? a->nbit : 3 * a->nbit;
            }
    return n;
}

const float* KHXDCD_GetSmplBuf(KHXDCD_HANDLE h) { return h ? h->smpl : nullptr; }

int32_t KHXDCD_GetSfreq(KHXDCD_HANDLE h) { return h ? h->dinf.sfreq : 0; }
int32_t KHXDCD_GetNumChan(KHXDCD_HANDLE h) { return h ? h->dinf.nch : 0; }
int32_t KHXDCD_GetOutBps(KHXDCD_HANDLE) { return 16; }
int32_t KHXDCD_GetNumDecSmpl(KHXDCD_HANDLE) { return KHXDCD_GRN_SMPL; }
int32_t KHXDCD_GetOutSmpl(KHXDCD_HANDLE) { return KHXDCD_GRN_SMPL; }
int32_t KHXDCD_GetNumFrmSmpl(KHXDCD_HANDLE) { return KHXDCD_FRM_SMPL; }
int32_t KHXDCD_GetTotalNumSmpl(KHXDCD_HANDLE h) { return h && h->frame_valid ? h->dinf.total : 0; }

// Play parameters of the KDX header; none before it is taken.
static const KDXHDR_PLAYPRM* _khxdcdPrm(KHXDCD_HANDLE h, int32_t ch)
{
    if (h == nullptr || !h->dinf.from_hdr)
        return nullptr;
    // Any channel other than 1 takes the first entry, so the index stays in range.
    return &h->dinf.playprm[ch == 1 ? 1 : 0];
}

int32_t KHXDCD_GetOutVol(KHXDCD_HANDLE h)
{
    const KDXHDR_PLAYPRM* p = _khxdcdPrm(h, 0);
    return p != nullptr && p->a != 0 ? p->b : 0;
}

int32_t KHXDCD_GetDrctLvl(KHXDCD_HANDLE h)
{
    const KDXHDR_PLAYPRM* p = _khxdcdPrm(h, 0);
    return p != nullptr && p->pair[KDXHDR_PP_DIRECT].sw != 0 ? p->pair[KDXHDR_PP_DIRECT].value : 0;
}

void KHXDCD_GetFx(KHXDCD_HANDLE h, int32_t* fx1, int32_t* fx2)
{
    const KDXHDR_PLAYPRM* p = _khxdcdPrm(h, 0);
    int32_t a = 0, b = 0;
    if (p != nullptr) {
        // With a header, the second value defaults to -45 rather than 0. Stored values are taken
        // as signed bytes, so 0xD3 also means -45.
        b = -45;
        if (p->pair[KDXHDR_PP_FX1].sw > 0)
            a = (int8_t)p->pair[KDXHDR_PP_FX1].value;
        if (p->pair[KDXHDR_PP_FX2].sw > 0)
            b = (int8_t)p->pair[KDXHDR_PP_FX2].value;
    }
    if (fx1 != nullptr)
        *fx1 = a;
    if (fx2 != nullptr)
        *fx2 = b;
}

int32_t KHXDCD_GetOutPan(KHXDCD_HANDLE h, int32_t ch)
{
    const KDXHDR_PLAYPRM* p = _khxdcdPrm(h, ch);
    if (p == nullptr)
        return 0;
    int32_t pan = h->dinf.nch == 2 ? (ch == 1 ? 15 : -15) : 0;
    // A stored position replaces the default; as a signed byte divided by 8, 120 gives 15 and -128
    // gives -16.
    if (p->pair[KDXHDR_PP_PAN].sw > 0)
        pan = (int8_t)p->pair[KDXHDR_PP_PAN].value >> 3;
    return pan;
}
