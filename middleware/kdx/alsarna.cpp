/*
 * Keeps a fixed pool of output channels, each tying a PSM channel to the PCM joints it reads from.
 * Callers flip the play and transfer switches, and ALSARNA_ExecServer, run periodically, compares
 * the transfer switch with its value on the previous pass. When transfer has gone off while play
 * is still on, the pass starts feeding zeros into the joints while PSM keeps converting. The
 * counters of that fill (silence, fill, draining, tail_mark) are shared by the switches, the
 * server pass and the sample counts, so a change to one has to be checked against the others.
 */
#include "middleware/kdx/alsarna.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "middleware/kdx/kel_crs.h"
#include "middleware/kdx/sj_rbf.h"

static const char alsarna_build[] = "\nALSARNA Ver.1.00 Build:Dec  3 2007 15:35:46\n";
static const char* alsarna_version = nullptr;

static const int32_t ALSARNA_VOL_STEPS = 1000;
// Cents per unit of the natural logarithm: 1200 / ln 2.
static const double ALSARNA_CENT_PER_LN = 1731.2340490667561;

static int32_t alsarna_init_count;
static KDXRNA_OBJ alsarna_obj[ALSARNA_MAX_HANDLE];
static int32_t alsarna_core;
static int32_t alsarna_pause_all;
static char alsarna_pcm_buf[ALSARNA_WORK_SIZE];

// Precomputed gains, indexed by tenths of a decibel of attenuation. Entry 0 is 256 and entry 60 (6
// dB) is floor(256 x 0.5012) = 128. From entry 482 on the product is below 1, so the floor makes
// the gain 0.
struct AlsarnaVolTable {
    int32_t gain[ALSARNA_VOL_STEPS];
    AlsarnaVolTable()
    {
        for (int32_t i = 0; i < ALSARNA_VOL_STEPS; i++)
            gain[i] = (int32_t)std::floor(256.0 * std::pow(10.0, -i / 200.0));
    }
};
static const AlsarnaVolTable alsarna_vol;

// An index outside 0 to 999 is treated as silence.
int32_t ALSARNA_VolToGain(int32_t i)
{
    if (i < 0 || i >= ALSARNA_VOL_STEPS)
        return 0;
    return alsarna_vol.gain[i];
}

static bool _alsarnaChValid(int32_t ch) { return ch >= 0 && ch < ALSARNA_MAX_CH; }

// Only the call that raises the count from 0 to 1 clears the pool and starts PSM; later calls just
// count, so handles already created survive them.
int32_t ALSARNA_Init(void)
{
    if (++alsarna_init_count == 1) {
        alsarna_version = alsarna_build;
        memset((void*)alsarna_obj, 0, sizeof(alsarna_obj));
        alsarna_pause_all = 0;
        PSM_Init();
        PSM_ReinitSj(ALSARNA_MAX_VOICE, alsarna_pcm_buf, ALSARNA_WORK_SIZE);
    }
    return alsarna_init_count;
}

// Calls beyond the number of starts are ignored, so the count never goes negative.
void ALSARNA_Finish(void)
{
    if (alsarna_init_count <= 0)
        return;
    if (--alsarna_init_count != 0)
        return;
    PSM_Finish();
    // PSM took every channel down with it: no record may keep one.
    RNACRS_Lock();
    memset((void*)alsarna_obj, 0, sizeof(alsarna_obj));
    RNACRS_Unlock();
}

// Joints are checked before the lock is taken. Finding a free record and marking it used happen
// under one lock, so two callers cannot claim the same record.
KDXRNA_HANDLE ALSARNA_Create(SJ_HANDLE* joints, int32_t nch)
{
    if (joints == nullptr || joints[0] == nullptr || nch < 1 || nch > ALSARNA_MAX_CH)
        return nullptr;
    for (int32_t j = 0; j < nch; j++)
        if (joints[j] == nullptr)
            return nullptr;
    RNACRS_Lock();
    KDXRNA_HANDLE h = nullptr;
    for (KDXRNA_OBJ& o : alsarna_obj)
        if (!o.used) {
            h = &o;
            break;
        }
    if (h != nullptr) {
        memset((void*)h, 0, sizeof(*h));
        h->nch_create = nch;
        for (int32_t j = 0; j < nch; j++)
            h->sj[j] = joints[j];
        h->psm = PSM_Create(0, nch, joints);
        // If PSM gives no channel, the record is wiped again and stays free for the next caller.
        if (h->psm == nullptr) {
            memset((void*)h, 0, sizeof(*h));
            h = nullptr;
        }
    }
    if (h != nullptr) {
        SJ_HANDLE sj = h->sj[0];
        // Data plus free bytes give the joint's whole capacity, whatever it holds at this moment.
        // The silence fill uses this as its target length.
        h->sjsize = sj->vtbl->GetNumData(sj, SJ_LIN_DATA) + sj->vtbl->GetNumData(sj, SJ_LIN_FREE);
        h->nch = (uint8_t)nch;
        h->core = (uint8_t)alsarna_core;
        h->stopped = 1;
        // Speed and transpose start at 1.0 because _alsarnaSetRatio passes on only a ratio that
        // differs from the stored one.
        h->speed = 1.0;
        h->transpose = 1.0;
        for (int32_t j = 0; j < ALSARNA_MAX_CH; j++)
            h->send[j][0] = h->send[j][1] = 1.0f;
        h->used = 1;
    }
    RNACRS_Unlock();
    return h;
}

// Wiping the record also clears used, which returns it to the pool. The joints belong to the
// caller and are left alone.
void ALSARNA_Destroy(KDXRNA_HANDLE h)
{
    if (h == nullptr)
        return;
    RNACRS_Lock();
    if (h->psm)
        PSM_Destroy(h->psm);
    memset((void*)h, 0, sizeof(*h));
    RNACRS_Unlock();
}

void ALSARNA_SetupVoice(KDXRNA_HANDLE) {}

void ALSARNA_Start(KDXRNA_HANDLE) { puts("ALSARNA_Start: not implemented"); }

void ALSARNA_ClearBuf(KDXRNA_HANDLE) { puts("ALSARNA_ClearBuf: not implemented"); }

void ALSARNA_Flush(KDXRNA_HANDLE) {}

// Transfer goes off while play may still be on, which can leave the channel draining; switching
// play off right after ends that drain and stops PSM, so no silence is played out.
void ALSARNA_Stop(KDXRNA_HANDLE h)
{
    ALSARNA_SetTransSw(h, 0);
    ALSARNA_SetPlaySw(h, 0);
}

// Ends the conversion that a transfer switched off while playing left running.
static void _alsarnaEndDrain(KDXRNA_HANDLE h)
{
    if (!h->draining)
        return;
    // The flags are cleared under the lock that the server pass holds, so no pass can append zeros
    // halfway through the change.
    RNACRS_Lock();
    h->draining = 0;
    h->fill = 0;
    RNACRS_Unlock();
    PSM_Stop(h->psm);
}

// Only the value 1 counts as on. Any other value cancels a running drain at once, and the stream
// samples not yet mixed are given up.
void ALSARNA_SetPlaySw(KDXRNA_HANDLE h, int32_t sw)
{
    if (h == nullptr)
        return;
    h->play_sw = (uint8_t)sw;
    if (sw == 1)
        h->silence = 0;
    else
        _alsarnaEndDrain(h);
}

// Switching off sets flags only; the silence fill itself begins at the next server pass. A second
// switch-off during a drain finds draining set and leaves PSM running, so repeating the call does
// not cut the tail short.
void ALSARNA_SetTransSw(KDXRNA_HANDLE h, int32_t sw)
{
    if (h == nullptr)
        return;
    if (sw == 1) {
        _alsarnaEndDrain(h);  // the new stream's conversion counts from its start
        RNACRS_Lock();
        h->trans_sw = 1;
        h->silence = 0;
        // A fill left from the last stream would write zeros into the new one.
        h->fill = 0;
        // The joints are emptied before PSM_Start, so the new conversion cannot pick up samples or
        // silence of the previous stream.
        for (int32_t j = 0; j < h->nch && j < ALSARNA_MAX_CH; j++)
            if (h->sj[j])
                h->sj[j]->vtbl->Reset(h->sj[j]);
        RNACRS_Unlock();
        PSM_Start(h->psm);
    } else {
        // While playing, conversion runs on so that the silence fill can push
        // the last samples through the rate converter and the mixer, which
        // only take whole blocks; stopping now would discard them.
        if (h->play_sw == 1 && h->trans_sw == 1)
            h->draining = 1;
        else if (!h->draining)
            PSM_Stop(h->psm);
        h->stopped = 1;
        // prev_trans_sw is left as it was: the server pass needs the difference between the two to
        // notice that the transfer ended.
        h->trans_sw = 0;
    }
}

void ALSARNA_SetPause(KDXRNA_HANDLE h, int32_t sw)
{
    if (h)
        PSM_SetPause(h->psm, sw);
}

int32_t ALSARNA_GetPause(KDXRNA_HANDLE h) { return h ? PSM_GetPause(h->psm) : 0; }

void ALSARNA_PauseAll(int32_t sw) { alsarna_pause_all = sw; }

int32_t ALSARNA_GetStatPauseAll(void) { return alsarna_pause_all; }

void ALSARNA_SetDiscardSw(KDXRNA_HANDLE h, int32_t sw)
{
    if (h)
        h->discard_sw = (uint8_t)sw;
}

void ALSARNA_SetConfig(KDXRNA_HANDLE h, int32_t config)
{
    if (h)
        h->config = config;
}

// The rate is the fixed 48000, not the one given to ALSARNA_SetSfreq. The result is 0 even for a
// null handle, which gives a count of 0.
int32_t ALSARNA_GetTime(KDXRNA_HANDLE h, int32_t* count, int32_t* rate)
{
    if (count)
        *count = h ? PSM_GetTransSample(h->psm, 0) : 0;
    if (rate)
        *rate = ALSARNA_SFREQ;
    return 0;
}

// Capacity minus room is what the channel holds, and the appended silence is taken off that. With
// an 8192-byte joint, 1000 samples of room and 2000 bytes of silence: 4096 - 1000 - 1000 = 2096
// samples.
int32_t ALSARNA_GetNumData(KDXRNA_HANDLE h)
{
    if (h == nullptr)
        return 0;
    int32_t s = h->sjsize / 2;
    int32_t r = PSM_GetNumRoomSample(h->psm);
    // The last pass of a fill may take the count past the joint size.
    if (h->silence >= h->sjsize)
        return s - r;
    return s - r - h->silence / 2;
}

// Three cases: conversion off gives 0, a finished fill measures the distance to tail_mark, and
// anything before that counts what joint 0 holds. The lock keeps the server pass from moving the
// fill counters between the tests.
int32_t ALSARNA_GetNumStreamData(KDXRNA_HANDLE h)
{
    if (h == nullptr)
        return 0;
    RNACRS_Lock();
    int32_t n;
    SJ_HANDLE out = h->psm != nullptr ? h->psm->sj_rbf[0] : nullptr;
    if (h->trans_sw != 1 && !h->draining)
        n = 0;  // the conversion has stopped: nothing more reaches the mixer
    else if (h->silence >= h->sjsize && h->sjsize > 0)
        n = h->tail_marked && out != nullptr
                ? (int32_t)(h->tail_mark - (uint32_t)SJRBF_GetFlowCnt(out, SJ_LIN_FREE, 1)) / 2
                : 0;
    else {
        // Until the fill has pushed a whole joint of silence after them, the
        // stream's last samples are still on their way to the mixer.
        SJ_HANDLE in = h->sj[0];
        // Joint bytes are halved into 16-bit samples and the silence queued behind the stream is
        // subtracted: 3000 bytes held with 2000 of them silence leave 500 samples.
        n = in != nullptr ? in->vtbl->GetNumData(in, SJ_LIN_DATA) / 2 : 0;
        if (h->fill)
            n -= h->silence / 2;
        // The result stays at 1 or more until the fill is complete, so a caller waiting for 0 does
        // not stop while samples are still inside the converter.
        if (n < 1)
            n = 1;
    }
    RNACRS_Unlock();
    // The mixer goes on taking silence after passing tail_mark, which makes the difference
    // negative; that means nothing is left.
    return n > 0 ? n : 0;
}

int32_t ALSARNA_GetNumRoom(KDXRNA_HANDLE h) { return h ? PSM_GetNumRoomSample(h->psm) : 0; }

// Changes how many joints are reset and filled with silence. Volume and balance keep using
// nch_create, the count the PSM channel was made with.
void ALSARNA_SetNumChan(KDXRNA_HANDLE h, int32_t n)
{
    if (h)
        h->nch = (uint8_t)n;
}

void ALSARNA_SetSfreq(KDXRNA_HANDLE h, int32_t sfreq)
{
    if (h == nullptr)
        return;
    RNACRS_Lock();
    PSM_SetSfreq(h->psm, sfreq);
    RNACRS_Unlock();
}

int32_t ALSARNA_GetSfreq(KDXRNA_HANDLE h) { return h ? PSM_GetSfreq(h->psm) : -1; }

// The clamp to -999..0 keeps the negated value inside the gain table. A volume of -60 reads entry
// 60 and sends gain 128 to each channel.
void ALSARNA_SetOutVol(KDXRNA_HANDLE h, int32_t vol)
{
    if (h == nullptr)
        return;
    if (vol > 0)
        vol = 0;
    if (vol < ALSARNA_VOL_MIN)
        vol = ALSARNA_VOL_MIN;
    h->vol = vol;
    for (int32_t ch = 0; ch < h->nch_create; ch++)
        PSM_SetVol(h->psm, ch, ALSARNA_VolToGain(-vol));
}

void ALSARNA_SetOutPan(KDXRNA_HANDLE h, int32_t ch, int32_t pan)
{
    if (h == nullptr || !_alsarnaChValid(ch))
        return;
    // The limited value is kept for ALSARNA_GetOutPan, while PSM_SetPan receives the argument as
    // given.
    h->pan[ch] = pan < -ALSARNA_PAN_MAX ? -ALSARNA_PAN_MAX : pan > ALSARNA_PAN_MAX ? ALSARNA_PAN_MAX : pan;
    PSM_SetPan(h->psm, ch, pan);
}

void ALSARNA_SetOutBalance(KDXRNA_HANDLE h, int32_t bal)
{
    if (h == nullptr)
        return;
    for (int32_t ch = 0; ch < h->nch_create; ch++)
        ALSARNA_SetOutPan(h, ch, bal);
    h->balance = bal;
}

int32_t ALSARNA_GetOutVol(KDXRNA_HANDLE h) { return h ? h->vol : 0; }

int32_t ALSARNA_GetOutPan(KDXRNA_HANDLE h, int32_t ch) { return h && _alsarnaChValid(ch) ? h->pan[ch] : 0; }

int32_t ALSARNA_GetOutBalance(KDXRNA_HANDLE h) { return h ? h->balance : 0; }

int32_t ALSARNA_GetBitPerSmpl(KDXRNA_HANDLE) { return 16; }

void ALSARNA_SetBitPerSmpl(KDXRNA_HANDLE, int32_t) {}

void ALSARNA_SetStartSmpl(KDXRNA_HANDLE, int32_t) {}

int32_t ALSARNA_GetStartSmpl(KDXRNA_HANDLE) { return 0; }

int32_t ALSARNA_IsOverflow(KDXRNA_HANDLE) { return 0; }

void ALSARNA_ClearOverflow(KDXRNA_HANDLE) {}

int32_t ALSARNA_SetSendLevel(KDXRNA_HANDLE h, int32_t ch, int32_t speaker, float level)
{
    if (speaker < 0)
        speaker = 0;
    if (h == nullptr || !_alsarnaChValid(ch) || speaker >= ALSARNA_NUM_SPK)
        return -1;
    // Written as a negated test so that a level that is not a number also ends up as 1.0.
    if (!(level < 1.0f))
        level = 1.0f;
    else if (level < 0.0f)
        level = 0.0f;
    h->send[ch][speaker] = level;
    PSM_SetSendLevel(h->psm, ch, speaker, level);
    return 0;
}

int32_t ALSARNA_GetSendLevel(KDXRNA_HANDLE h, int32_t ch, int32_t speaker, float* level)
{
    if (h == nullptr || level == nullptr || !_alsarnaChValid(ch) || speaker < 0 || speaker >= ALSARNA_NUM_SPK)
        return -1;
    *level = h->send[ch][speaker];
    return 0;
}

// Hands a changed ratio to PSM under the layer's lock and keeps it.
static void _alsarnaSetRatio(KDXRNA_HANDLE h, double* stored, double ratio, void (*set)(PSM_HANDLE, double))
{
    // An unchanged ratio returns before the lock, so setting the same speed or pitch repeatedly
    // costs nothing and does not touch PSM.
    if (ratio == *stored)
        return;
    RNACRS_Lock();
    set(h->psm, ratio);
    *stored = ratio;
    RNACRS_Unlock();
}

int32_t ALSARNA_SetTranspose(KDXRNA_HANDLE h, int32_t semitones, int32_t cents)
{
    if (h == nullptr)
        return -1;
    double ratio = 1.0;
    // Dividing cents by 1200 / ln 2 turns the power of two into a natural exponent: 12 semitones
    // are 1200 cents, 1200 / 1731.234 = 0.6931, and its exponential is 2.0.
    if (semitones != 0 || cents != 0)
        ratio = std::exp(((double)semitones * 100.0 + cents) / ALSARNA_CENT_PER_LN);
    _alsarnaSetRatio(h, &h->transpose, ratio, PSM_SetTransposeRatio);
    return 0;
}

// The division is done in double, so 3 and 2 give 1.5. Equal arguments, 0 and 0 included, give
// exactly 1.0.
int32_t ALSARNA_SetSpeedRational(KDXRNA_HANDLE h, int32_t num, int32_t den)
{
    if (h == nullptr)
        return -1;
    double ratio = num == den || den == 0 ? 1.0 : (double)num / (double)den;
    _alsarnaSetRatio(h, &h->speed, ratio, PSM_SetSpeedRatio);
    return 0;
}

int32_t ALSARNA_GetFrequencyReal(KDXRNA_HANDLE h, int32_t* rate)
{
    if (h == nullptr || !h->used || rate == nullptr)
        return -1;
    RNACRS_Lock();
    *rate = PSM_GetSfreqReal(h->psm);
    RNACRS_Unlock();
    return 0;
}

int32_t ALSARNA_SetExtTapIn(int32_t n, int32_t* taps, SJ_HANDLE* joints, PSMOUT_CBFN fn, void* obj)
{
    if (PSM_AllocTap(joints, taps, n) < 0)
        return -1;
    return PSM_SetExtCbFunc(fn, obj) < 0 ? -1 : 0;
}

// The callback is removed before the taps it feeds are freed. Both steps run even if the first one
// fails, and either failure gives -1.
int32_t ALSARNA_CleanExtTapIn(int32_t n, int32_t* taps)
{
    int32_t cb = PSM_SetExtCbFunc(nullptr, nullptr);
    int32_t freed = PSM_FreeTap(taps, n);
    return cb < 0 || freed < 0 ? -1 : 0;
}

// Appends zeros to every used joint: the whole free part each pass, until as
// many bytes as joint 0 holds have gone in.
static void _alsarnaFillSilence(KDXRNA_HANDLE h)
{
    int32_t len = 0;
    for (int32_t j = 0; j < h->nch && j < ALSARNA_MAX_CH; j++) {
        SJ_HANDLE sj = h->sj[j];
        if (sj == nullptr)
            continue;
        SJ_CHUNK ck;
        sj->vtbl->GetChunk(sj, SJ_LIN_FREE, INT_MAX, &ck);
        // Overwritten for each joint, not summed: the progress of the fill is measured in bytes of
        // one channel.
        len = ck.len;
        if (ck.len <= 0) {
            // A chunk taken with GetChunk is handed back even when it is empty.
            sj->vtbl->UngetChunk(sj, SJ_LIN_FREE, &ck);
            continue;
        }
        memset(ck.data, 0, (size_t)ck.len);
        sj->vtbl->PutChunk(sj, SJ_LIN_DATA, &ck);
    }
    // With an 8192-byte joint, passes that find 5000 and then 3500 free bytes bring the total to
    // 8500, which ends the fill. Silence can therefore end above sjsize.
    h->silence += len;
    if (h->silence >= h->sjsize) {
        h->fill = 0;
        // Every sample of the stream has left the joints: the converted ones
        // still wait in channel 0's output ring until the mixer takes them.
        SJ_HANDLE out = h->psm != nullptr ? h->psm->sj_rbf[0] : nullptr;
        if (out != nullptr) {
            // Bytes already taken plus bytes waiting give the flow count at which the mixer has
            // emptied today's content. With 10000 taken and 4096 waiting the mark is 14096; once
            // 12000 are taken, 2096 bytes or 1048 samples remain. Unsigned arithmetic keeps the
            // difference right when the counter wraps.
            h->tail_mark = (uint32_t)SJRBF_GetFlowCnt(out, SJ_LIN_FREE, 1) +
                           (uint32_t)out->vtbl->GetNumData(out, SJ_LIN_DATA);
            h->tail_marked = 1;
        }
    }
}

static void _alsarnaExecHndl(KDXRNA_HANDLE h)
{
    // Starts the fill once per switch-off, since prev_trans_sw is updated right below. A transfer
    // switched off and on again between two passes shows no change here and gets no fill.
    if (h->play_sw == 1 && h->prev_trans_sw == 1 && h->trans_sw == 0) {
        h->fill = 1;
        h->silence = 0;
        h->tail_marked = 0;
    }
    h->prev_trans_sw = h->trans_sw;
    if (h->fill)
        _alsarnaFillSilence(h);
}

// The lock is held for the whole pass, so creation, destruction and the locked setters see each
// channel either before or after its step.
void ALSARNA_ExecServer(void)
{
    RNACRS_Lock();
    for (KDXRNA_OBJ& o : alsarna_obj)
        if (o.used)
            _alsarnaExecHndl(&o);
    RNACRS_Unlock();
}
