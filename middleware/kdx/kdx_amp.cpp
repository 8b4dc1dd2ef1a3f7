/*
 * Turns streams of 16-bit samples into peak records, one for each frame and channel. A handle
 * joins input joints to output joints; KDXAMP_Start empties both, and from then on each server
 * pass takes the whole frames waiting in the input and writes their records to the output. The
 * frame size is worked out from the frame length and sampling rate on every pass, so a change to
 * either applies from the next pass. Samples that do not fill a frame, or have no room for a
 * record, wait in the input joint.
 */
#include "middleware/kdx/kdx_amp.h"

#include <cstring>

#include "middleware/kdx/kel_crs.h"

static KDXAMP_OBJ kdxamp_obj[KDXAMP_MAX_OBJ];
static int32_t kdxamp_init_cnt = 0;

void KDXAMP_Init(void)
{
    // Only the first start clears the pool; nested starts leave live handles alone.
    if (kdxamp_init_cnt++ == 0)
        memset(kdxamp_obj, 0, sizeof(kdxamp_obj));
}

void KDXAMP_Finish(void)
{
    if (kdxamp_init_cnt > 0 && --kdxamp_init_cnt == 0)
        memset(kdxamp_obj, 0, sizeof(kdxamp_obj));
}

// The search and the claim happen under one lock, so two callers cannot get the same slot. A null
// entry inside the joint arrays is accepted here, and extraction then skips that channel.
KDXAMP_HANDLE KDXAMP_Create(int32_t nch, SJ_HANDLE* insj, SJ_HANDLE* outsj)
{
    if (nch < 1 || nch > KDXAMP_MAX_CH || insj == nullptr || outsj == nullptr)
        return nullptr;
    KDXAMP_HANDLE h = nullptr;
    KDXCRS_Lock();
    for (int32_t i = 0; i < KDXAMP_MAX_OBJ; i++)
        if (kdxamp_obj[i].used == 0) {
            h = &kdxamp_obj[i];
            break;
        }
    if (h != nullptr) {
        memset(h, 0, sizeof(*h));
        h->nch8 = (uint8_t)nch;
        h->nch = nch;
        for (int32_t c = 0; c < nch; c++) {
            h->insj[c] = insj[c];
            h->outsj[c] = outsj[c];
        }
        h->stat = KDXAMP_STAT_STOP;
        // The defaults give frames of 0.1 s x 44100 = 4410 samples until the setters change them.
        h->frmlen = 0.1f;
        h->frmprd = 0.1f;
        h->sfreq = 44100;
        h->used = 1;
    }
    KDXCRS_Unlock();
    return h;
}

// Clearing used frees the slot. The joints stay with the caller and keep their contents.
void KDXAMP_Destroy(KDXAMP_HANDLE h)
{
    if (h != nullptr)
        memset(h, 0, sizeof(*h));
}

// Empties a joint and zero-fills its whole free area.
static void _kdxampClearSj(SJ_HANDLE sj)
{
    if (sj == nullptr)
        return;
    sj->vtbl->Reset(sj);
    SJ_CHUNK ck;
    sj->vtbl->GetChunk(sj, SJ_LIN_FREE, 0x7FFFFFFF, &ck);
    if (ck.data != nullptr && ck.len > 0)
        memset(ck.data, 0, (size_t)ck.len);
    // The chunk goes back to the free line rather than to the data line, so the zeros are not seen
    // as samples.
    sj->vtbl->UngetChunk(sj, SJ_LIN_FREE, &ck);
}

// Samples put into the input joint before this call are discarded, so the feeder has to begin
// after it. The state changes last, once counters and joints are ready.
void KDXAMP_Start(KDXAMP_HANDLE h)
{
    if (h == nullptr)
        return;
    h->nsmpl[0] = h->nsmpl[1] = 0;
    h->nfrm = 0;
    for (int32_t c = 0; c < h->nch; c++) {
        _kdxampClearSj(h->insj[c]);
        _kdxampClearSj(h->outsj[c]);
    }
    h->stat = KDXAMP_STAT_EXEC;
}

// Leaves joints and counters as they are, so records already written can still be read.
void KDXAMP_Stop(KDXAMP_HANDLE h)
{
    if (h != nullptr)
        h->stat = KDXAMP_STAT_STOP;
}

int32_t KDXAMP_GetStat(KDXAMP_HANDLE h) { return h ? h->stat : 0; }

int32_t KDXAMP_GetFrmSmpl(KDXAMP_HANDLE h)
{
    if (h == nullptr)
        return 0;
    // The product is cut to whole samples. The upper bound also keeps the byte count in
    // _kdxampPeak, twice this value, within 32 bits: 2 x 0x3FFFFFFF = 0x7FFFFFFE.
    const double m = (double)h->frmlen * (double)h->sfreq;
    // Not a number, below one sample or beyond what a joint can hold.
    if (!(m >= 1.0) || m > 0x3FFFFFFF)
        return 0;
    return (int32_t)m;
}

// The peak of the next m samples of the input's data line, consumed chunk by
// chunk as the ring buffer hands them out.
static int32_t _kdxampPeak(SJ_HANDLE in, int32_t m)
{
    int32_t peak = 0;
    int32_t left = m * 2;
    while (left > 0) {
        SJ_CHUNK ck;
        in->vtbl->GetChunk(in, SJ_LIN_DATA, left, &ck);
        // Without one whole sample to read, the loop ends and the peak covers what was read so
        // far; the chunk is returned unread.
        if (ck.data == nullptr || ck.len < 2) {
            in->vtbl->UngetChunk(in, SJ_LIN_DATA, &ck);
            break;
        }
        SJ_CHUNK use, rest;
        // Only whole samples are used: a 7-byte chunk is split into 6 bytes to read and 1 byte
        // that goes back to the data line.
        SJ_SplitChunk(&ck, ck.len & ~1, &use, &rest);
        if (rest.len > 0)
            in->vtbl->UngetChunk(in, SJ_LIN_DATA, &rest);
        for (int32_t i = 0; i + 1 < use.len; i += 2) {
            int16_t s;
            // Copied byte by byte because the chunk may start at an odd address.
            memcpy(&s, use.data + i, 2);
            // Negated in 32 bits, so -32768 gives 32768, which a 16-bit value cannot hold.
            const int32_t a = s < 0 ? -(int32_t)s : s;
            if (a > peak)
                peak = a;
        }
        // Putting the chunk on the free line is what consumes the samples and gives the space back
        // to the writer.
        in->vtbl->PutChunk(in, SJ_LIN_FREE, &use);
        left -= use.len;
    }
    return peak;
}

static void _kdxampExtract(KDXAMP_HANDLE h)
{
    const int32_t m = KDXAMP_GetFrmSmpl(h);
    if (m <= 0)
        return;
    for (int32_t c = 0; c < h->nch; c++) {
        SJ_HANDLE in = h->insj[c];
        SJ_HANDLE out = h->outsj[c];
        if (in == nullptr || out == nullptr)
            continue;
        // Whole frames waiting, limited below by the records that fit. With 4410-sample frames,
        // 20000 bytes are 10000 samples or 2 frames, and 40 free output bytes hold 2 records; the
        // other 1180 samples wait.
        const int32_t a = (in->vtbl->GetNumData(in, SJ_LIN_DATA) / 2) / m;
        const int32_t b = out->vtbl->GetNumData(out, SJ_LIN_FREE) / (int32_t)sizeof(KDXAMP_REC);
        const int32_t nfrm = a < b ? a : b;
        for (int32_t f = 0; f < nfrm; f++) {
            KDXAMP_REC rec;
            rec.peak = _kdxampPeak(in, m);
            // Taken before the counter advances, so the first frame has position 0 and the next
            // one position m.
            rec.pos = h->nsmpl[c];
            rec.sfreq = h->sfreq;
            rec.nsmpl = m;
            SJ_CHUNK ck;
            out->vtbl->GetChunk(out, SJ_LIN_FREE, (int32_t)sizeof(rec), &ck);
            if (ck.data == nullptr || ck.len < (int32_t)sizeof(rec)) {
                out->vtbl->UngetChunk(out, SJ_LIN_FREE, &ck);
                break;
            }
            memcpy(ck.data, &rec, sizeof(rec));
            out->vtbl->PutChunk(out, SJ_LIN_DATA, &ck);
            h->nsmpl[c] += m;
            // Counts records over all channels, so a stereo handle adds two for each frame period.
            h->nfrm++;
        }
    }
}

// A stopped handle is passed over, and its input simply accumulates.
void KDXAMP_ExecHndl(KDXAMP_HANDLE h)
{
    if (h != nullptr && h->stat == KDXAMP_STAT_EXEC)
        _kdxampExtract(h);
}

void KDXAMP_ExecServer(void)
{
    for (int32_t i = 0; i < KDXAMP_MAX_OBJ; i++)
        if (kdxamp_obj[i].used != 0)
            KDXAMP_ExecHndl(&kdxamp_obj[i]);
}

// Reports channel 0 alone; channel 1 has its own counter and may be at a different position.
int32_t KDXAMP_GetExtractNumSmpl(KDXAMP_HANDLE h) { return h ? h->nsmpl[0] : 0; }

void KDXAMP_SetSfreq(KDXAMP_HANDLE h, int32_t sfreq)
{
    if (h != nullptr)
        h->sfreq = sfreq;
}

int32_t KDXAMP_GetSfreq(KDXAMP_HANDLE h) { return h ? h->sfreq : 0; }

void KDXAMP_SetFrmLen(KDXAMP_HANDLE h, float sec)
{
    if (h != nullptr)
        h->frmlen = sec;
}

float KDXAMP_GetFrmLen(KDXAMP_HANDLE h) { return h ? h->frmlen : 0.0f; }

void KDXAMP_SetFrmPrd(KDXAMP_HANDLE h, float sec)
{
    if (h != nullptr)
        h->frmprd = sec;
}

float KDXAMP_GetFrmPrd(KDXAMP_HANDLE h) { return h ? h->frmprd : 0.0f; }
