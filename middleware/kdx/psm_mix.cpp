/*
 * Mixes 16-bit blocks of 1024 samples from the attached taps into six output joints. One static
 * mixer holds the tap table and, for each tap and output, a volume and a send level whose product
 * is the gain. A pass takes a whole block from each tap that has one, reserves a block in all six
 * outputs, then sums, clips and passes the blocks on. If an output lacks room, the pass puts
 * everything back and changes nothing. The first init and the last finish wipe the mixer, so it
 * has to be created and used between them.
 */
#include "middleware/kdx/psm_mix.h"

#include <cstring>

static int32_t psmmix_init_count;
static PSMMIX_OBJ psmmix_obj;
// Accumulators of one output's block; 32 bits so 38 full-scale taps cannot
// overflow before clipping.
static int32_t psmmix_acc[PSMMIX_BLOCK_SMPL];

void PSMMIX_Init(void)
{
    if (++psmmix_init_count == 1)
        memset((void*)&psmmix_obj, 0, sizeof(psmmix_obj));
}

void PSMMIX_Finish(void)
{
    if (psmmix_init_count <= 0)
        return;
    if (--psmmix_init_count == 0)
        memset((void*)&psmmix_obj, 0, sizeof(psmmix_obj));
}

PSMMIX_HANDLE PSMMIX_Create(int32_t core, int32_t, SJ_HANDLE* joints)
{
    if (joints == nullptr || psmmix_obj.used)
        return nullptr;
    // All six joints are required because the passes call through them without testing for null.
    for (int32_t o = 0; o < PSMMIX_NUM_OUT; o++)
        if (joints[o] == nullptr)
            return nullptr;
    PSMMIX_OBJ* m = &psmmix_obj;
    // Volumes and send levels are not touched here; init and destroy wipe them together with the
    // rest of the object.
    memset((void*)m->tap, 0, sizeof(m->tap));
    m->ntap = 0;
    m->core = (uint8_t)core;
    memcpy((void*)m->out, joints, sizeof(m->out));
    m->running = 0;
    m->used = 1;
    return m;
}

void PSMMIX_Start(PSMMIX_HANDLE mix)
{
    if (mix == nullptr)
        return;
    if (mix->running)
        PSMMIX_Stop(mix);
    mix->running = 1;
}

void PSMMIX_Stop(PSMMIX_HANDLE mix)
{
    if (mix)
        mix->running = 0;
}

void PSMMIX_Destroy(PSMMIX_HANDLE mix)
{
    if (mix == nullptr)
        return;
    if (mix->running)
        PSMMIX_Stop(mix);
    memset((void*)mix, 0, sizeof(*mix));
}

int32_t PSMMIX_GetCoreNo(PSMMIX_HANDLE mix) { return mix ? mix->core : -1; }

static int32_t _psmmixAlloc(PSMMIX_HANDLE mix, SJ_HANDLE sj, int32_t first, int32_t end)
{
    if (mix == nullptr || sj == nullptr)
        return -1;
    // The lowest free number in the range is taken. Normal taps search 0 to 31 and external taps
    // 32 to 37, so neither group can use up the other's numbers.
    for (int32_t t = first; t < end; t++) {
        if (mix->tap[t] == nullptr) {
            mix->tap[t] = sj;
            mix->ntap++;
            return t;
        }
    }
    return -1;
}

int32_t PSMMIX_AllocTap(PSMMIX_HANDLE mix, SJ_HANDLE sj) { return _psmmixAlloc(mix, sj, 0, PSMMIX_NUM_TAP); }

int32_t PSMMIX_AllocTapExt(PSMMIX_HANDLE mix, SJ_HANDLE sj)
{
    return _psmmixAlloc(mix, sj, PSMMIX_NUM_TAP, PSMMIX_MAX_TAP);
}

void PSMMIX_FreeTap(PSMMIX_HANDLE mix, int32_t tap)
{
    if (mix == nullptr || tap < 0 || tap >= PSMMIX_MAX_TAP || mix->tap[tap] == nullptr)
        return;
    // Only the joint is dropped. The gains of this tap number stay, so the next user of the number
    // has to set its own or it inherits them.
    mix->tap[tap] = nullptr;
    mix->ntap--;
}

static bool _psmmixValid(PSMMIX_HANDLE mix, int32_t tap, int32_t output)
{
    return mix && tap >= 0 && tap < PSMMIX_MAX_TAP && output >= 0 && output < PSMMIX_NUM_OUT;
}

int32_t PSMMIX_SetVol(PSMMIX_HANDLE mix, int32_t tap, int32_t output, int32_t vol)
{
    if (!_psmmixValid(mix, tap, output))
        return -1;
    mix->vol[tap][output] = vol < 0 ? 0 : vol > 255 ? 255 : vol;
    // Tap 2, output 3 gives 2 * 6 + 3 = 15.
    return tap * PSMMIX_NUM_OUT + output;
}

int32_t PSMMIX_SetSendLevel(PSMMIX_HANDLE mix, int32_t tap, int32_t output, float level)
{
    if (!_psmmixValid(mix, tap, output))
        return 0;
    // Not-a-number compares false both ways and ends up silent.
    float v = level >= 1.0f ? 1.0f : level > 0.0f ? level : 0.0f;
    mix->send[tap][output] = v;
    return tap * PSMMIX_NUM_OUT + output;
}

void PSMMIX_GetVolumeAndSendLevel(int32_t tap, int32_t* vols, float* levels, int32_t, int32_t n)
{
    if (tap < 0 || tap >= PSMMIX_MAX_TAP || n < 0)
        return;
    // No handle is taken: the values come straight from the static mixer, and entries past the
    // sixth are left as the caller had them.
    int32_t k = n < PSMMIX_NUM_OUT ? n : PSMMIX_NUM_OUT;
    for (int32_t o = 0; o < k; o++) {
        if (vols)
            vols[o] = psmmix_obj.vol[tap][o];
        if (levels)
            levels[o] = psmmix_obj.send[tap][o];
    }
}

void PSMMIX_GetBufferNum(int32_t* ntap, int32_t* nout)
{
    if (ntap)
        *ntap = PSMMIX_MAX_TAP;
    if (nout)
        *nout = PSMMIX_NUM_OUT;
}

// Adds one block of s by gain g into a: 0 nothing, 64 a quarter, 128 a half,
// 255 the sample itself, otherwise (g * s) >> 8.
static void psmmix_sji_to_tmpbuf3(int32_t* a, const int16_t* s, int32_t g)
{
    // The shifts for 64 and 128 give the same result as the general formula without a
    // multiplication. They round downwards, so -3 at gain 128 adds -2.
    switch (g) {
    case 0:
        break;
    case 64:
        for (int32_t i = 0; i < PSMMIX_BLOCK_SMPL; i++)
            a[i] += s[i] >> 2;
        break;
    case 128:
        for (int32_t i = 0; i < PSMMIX_BLOCK_SMPL; i++)
            a[i] += s[i] >> 1;
        break;
    // Full volume needs its own case: (255 * 32767) >> 8 is only 32639, so the formula would lose
    // a little level.
    case 255:
        for (int32_t i = 0; i < PSMMIX_BLOCK_SMPL; i++)
            a[i] += s[i];
        break;
    default:
        for (int32_t i = 0; i < PSMMIX_BLOCK_SMPL; i++)
            a[i] += (g * s[i]) >> 8;
        break;
    }
}

// Sets one block of a from s by gain g, as psmmix_sji_to_tmpbuf3 adds it.
static void psmmix_sji_to_tmpbuf3_zero(int32_t* a, const int16_t* s, int32_t g)
{
    // Gain 0 adds nothing, so without this clearing a silent first tap would leave the previous
    // output's sums in the accumulator.
    memset(a, 0, PSMMIX_BLOCK_SMPL * sizeof(int32_t));
    psmmix_sji_to_tmpbuf3(a, s, g);
}

static void psmix_clip_copy_asm(int16_t* out, const int32_t* a, int32_t n)
{
    for (int32_t i = 0; i < n; i++) {
        int32_t v = a[i];
        // The limits are symmetric: 40000 becomes 32767, and -32768 becomes -32767.
        out[i] = (int16_t)(v > 32767 ? 32767 : v < -32767 ? -32767 : v);
    }
}

// Idle pass: every output with at least 64 free bytes gets up to a block of
// silence, so the outputs keep running while no source has a whole block.
static void _psmmixSilence(PSMMIX_OBJ* m)
{
    for (SJ_HANDLE o : m->out) {
        SJ_CHUNK ck;
        o->vtbl->GetChunk(o, SJ_LIN_FREE, PSMMIX_BLOCK_SIZE, &ck);
        if (ck.len >= PSMMIX_MIN_SILENCE) {
            memset(ck.data, 0, (size_t)ck.len);
            // Only the bytes obtained were zeroed, so an output may gain less than a block,
            // anywhere from 64 to 2048 bytes.
            o->vtbl->PutChunk(o, SJ_LIN_DATA, &ck);
        } else {
            o->vtbl->UngetChunk(o, SJ_LIN_FREE, &ck);
        }
    }
}

void PSMMIX_ExecHndl(PSMMIX_HANDLE mix)
{
    if (mix == nullptr || !mix->running)
        return;
    // These arrays are packed: index k counts the taps ready in this pass, and active[k] gives the
    // tap number behind it.
    int32_t active[PSMMIX_MAX_TAP];
    SJ_CHUNK tck[PSMMIX_MAX_TAP];
    int32_t gain[PSMMIX_MAX_TAP][PSMMIX_NUM_OUT];
    int32_t nact = 0;
    for (int32_t t = 0; t < PSMMIX_MAX_TAP; t++) {
        SJ_HANDLE sj = mix->tap[t];
        if (sj == nullptr)
            continue;
        SJ_CHUNK ck;
        sj->vtbl->GetChunk(sj, SJ_LIN_DATA, PSMMIX_BLOCK_SIZE, &ck);
        if (ck.len < PSMMIX_BLOCK_SIZE) {
            // A tap with less than a block keeps its data for a later pass, and the other taps are
            // mixed without it.
            sj->vtbl->UngetChunk(sj, SJ_LIN_DATA, &ck);
            continue;
        }
        // Both factors are clamped when set, so the gain stays within 0 to 255. The fraction is
        // cut off: level 0.5 at volume 255 is 127.5 and becomes 127.
        for (int32_t o = 0; o < PSMMIX_NUM_OUT; o++)
            gain[nact][o] = (int32_t)(mix->send[t][o] * (float)mix->vol[t][o]);
        tck[nact] = ck;
        active[nact++] = t;
    }
    if (nact == 0) {
        _psmmixSilence(mix);
        return;
    }
    SJ_CHUNK ock[PSMMIX_NUM_OUT];
    // Space is reserved in all six outputs before any is written, so they advance by the same
    // amount. On a shortage the give-back starts at o itself, because its short chunk was taken
    // too.
    for (int32_t o = 0; o < PSMMIX_NUM_OUT; o++) {
        SJ_HANDLE sj = mix->out[o];
        sj->vtbl->GetChunk(sj, SJ_LIN_FREE, PSMMIX_BLOCK_SIZE, &ock[o]);
        if (ock[o].len >= PSMMIX_BLOCK_SIZE)
            continue;
        // Outputs full: everything taken goes back and the pass waits.
        for (int32_t k = o; k >= 0; k--)
            mix->out[k]->vtbl->UngetChunk(mix->out[k], SJ_LIN_FREE, &ock[k]);
        for (int32_t k = nact - 1; k >= 0; k--) {
            SJ_HANDLE tj = mix->tap[active[k]];
            tj->vtbl->UngetChunk(tj, SJ_LIN_DATA, &tck[k]);
        }
        return;
    }
    // The accumulator is shared, so each output is summed, clipped and delivered before the next
    // one begins. The first ready tap resets it.
    for (int32_t o = 0; o < PSMMIX_NUM_OUT; o++) {
        for (int32_t k = 0; k < nact; k++) {
            const int16_t* s = reinterpret_cast<const int16_t*>(tck[k].data);
            if (k == 0)
                psmmix_sji_to_tmpbuf3_zero(psmmix_acc, s, gain[k][o]);
            else
                psmmix_sji_to_tmpbuf3(psmmix_acc, s, gain[k][o]);
        }
        psmix_clip_copy_asm(reinterpret_cast<int16_t*>(ock[o].data), psmmix_acc, PSMMIX_BLOCK_SMPL);
        mix->out[o]->vtbl->PutChunk(mix->out[o], SJ_LIN_DATA, &ock[o]);
    }
    // The tap blocks are released only now because every output reads them; released earlier, a
    // source could overwrite samples still to be mixed.
    for (int32_t k = 0; k < nact; k++) {
        SJ_HANDLE tj = mix->tap[active[k]];
        tj->vtbl->PutChunk(tj, SJ_LIN_FREE, &tck[k]);
    }
}

void PSMMIX_ExecServer(void)
{
    if (psmmix_obj.used)
        PSMMIX_ExecHndl(&psmmix_obj);
}
