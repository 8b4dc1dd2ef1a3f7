/*
 * Plays voices of one or more channels through a shared mixer. Each channel runs from its input
 * joint through a rate slot into a buffer joint, which a mixer tap reads; the output's transfer
 * callback drives the slots and then the mixer. Voices live in a fixed table, and one counted lock
 * keeps the callback apart from calls that create, start or destroy them. PSM_Init builds the
 * output and mixer before voices can be attached, and the last PSM_Finish takes everything down in
 * reverse. Volume, pan, sends and rate are kept in the voice record and pushed to taps and slots
 * when they change.
 */
#include "middleware/kdx/psm.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "middleware/kdx/sj_rbf.h"

static const char psm_build[] = "\nPSM/VARENHOLT_JR Ver.2.00 Build:Dec  3 2007 15:35:50\n";
static const char* psm_version = nullptr;

// floor(255 x cos(pi x i / 60)); entry 15 is the centre gain.
static const int32_t psm_pan_tbl[2 * PSM_PAN_MAX + 1] = {
    255, 254, 253, 251, 249, 246, 242, 238, 232, 227, 220, 213, 206, 198, 189, 180,
    170, 160, 149, 138, 127, 115, 103, 91,  78,  65,  53,  39,  26,  13,  0,
};
// A new channel sends fully to the first two outputs and nothing to the other four.
static const float psm_send_default[PSM_NUM_SPK] = {1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};

static int32_t psm_init_count;
static PSMOUT_HANDLE psm_out;
static PSMMIX_HANDLE psm_mix;
static SJ_HANDLE psm_out_sj[PSMOUT_NUM_SJ];
static int32_t psm_max_voice;
static void* psm_work;
static int32_t psm_work_size;
static PSM_OBJ psm_obj[PSM_MAX_OBJ];
static int32_t psm_snd_ch;
static int32_t psm_pause_all;

// Counted apart from psm_init_count; while it is 0, PSMCRS_Lock and PSMCRS_Unlock do nothing.
static int32_t psmcrs_init_count;
static PSMCRS_OBJ psmcrs_obj;

static PSMERR_FN psmerr_fn;
static void* psmerr_obj;
static char psmerr_msg[256];

void PSMERR_Init(void)
{
    memset(psmerr_msg, 0, sizeof(psmerr_msg));
    psmerr_fn = nullptr;
    psmerr_obj = nullptr;
}

void PSMERR_Finish(void) { PSMERR_Init(); }

void PSMERR_EntryErrFunc(PSMERR_FN fn, void* obj)
{
    psmerr_fn = fn;
    psmerr_obj = obj;
}

void PSMERR_CallErrFunc1(const char* msg)
{
    // The text is copied into a static buffer, cut to 255 characters, so the pointer given to the
    // callback stays usable until the next error overwrites it. A null message becomes an empty
    // one.
    snprintf(psmerr_msg, sizeof(psmerr_msg), "%s", msg ? msg : "");
    if (psmerr_fn)
        psmerr_fn(psmerr_obj, psmerr_msg);
}

void PSMCRS_Init(void)
{
    if (++psmcrs_init_count == 1)
        psmCrs_create(&psmcrs_obj);
}

void PSMCRS_Finish(void)
{
    if (psmcrs_init_count <= 0)
        return;
    if (--psmcrs_init_count == 0)
        psmCrs_destroy(&psmcrs_obj);
}

// The lock must let its owner enter again: PSM_Destroy calls PSM_Stop while holding it, and
// PSM_Create may call PSM_Destroy the same way.
void PSMCRS_Lock(void)
{
    if (psmcrs_init_count > 0)
        psmCrs_enter(&psmcrs_obj);
}

void PSMCRS_Unlock(void)
{
    if (psmcrs_init_count > 0)
        psmCrs_leave(&psmcrs_obj);
}

// The rate the slots convert from: the nominal rate times speed and
// transposition (the latter at single precision), truncated toward zero.
static int32_t psm_sfreq_real(int32_t f, double speed, double transpose)
{
    if (speed == 1.0 && transpose == 1.0)
        return f;
    double r = f;
    if (speed != 1.0)
        r *= speed;
    if (transpose != 1.0)
        r *= (double)(float)transpose;
    // Written as negated comparisons so that a NaN is caught too and gives 0. Results too large
    // for an int32_t become INT_MAX, since casting them would be undefined. Within range, 44101 at
    // speed 0.5 is 22050.5 and gives 22050.
    if (!(r > INT_MIN) || !(r < INT_MAX))
        return r > 0 ? INT_MAX : 0;
    return (int32_t)r;
}

// v x t / 255 rounded to the nearest integer, halves up.
static int32_t _psmScale(int32_t v, int32_t t)
{
    // Works in tenths so the last digit decides the rounding: 100 x 180 gives 180000 / 255 = 705,
    // which becomes 71. v and t must not be negative, and 10 x v x t must fit 32 bits.
    uint32_t q = (10u * (uint32_t)v * (uint32_t)t) / 255u;
    return (int32_t)(q / 10 + (q % 10 > 4 ? 1 : 0));
}

// Runs every rate slot and then the core's mixer, once per output period.
static void psm_trans_cb(void*)
{
    // Held for the whole period, so no voice is built or destroyed between the slots and the
    // mixer.
    PSMCRS_Lock();
    // The slots fill the buffers the taps read, so they go first and the mixer can use this
    // period's data.
    PSMSLT_ExecServer();
    PSMMIX_ExecHndl(psm_mix);
    PSMCRS_Unlock();
}

// Mixer and callback are shut off before anything is destroyed, so psm_trans_cb is not left
// attached to a mixer that is gone. This also serves a half-built core, where psm_mix is still
// null.
static void _psmDestroyCore(void)
{
    if (psm_mix)
        PSMMIX_Stop(psm_mix);
    if (psm_out)
        PSMOUT_SetTransCb(psm_out, nullptr, nullptr);
    PSMMIX_Destroy(psm_mix);
    PSMOUT_Destroy(psm_out);
    psm_mix = nullptr;
    psm_out = nullptr;
    memset((void*)psm_out_sj, 0, sizeof(psm_out_sj));
}

static bool _psmCreateCore(void)
{
    psm_out = PSMOUT_Create(psm_snd_ch);
    if (psm_out == nullptr) {
        PSMERR_CallErrFunc1("E00101703:PSMOUT_Create fails.(psm_create_core)");
        return false;
    }
    for (int32_t i = 0; i < PSMOUT_NUM_SJ; i++) {
        psm_out_sj[i] = PSMOUT_GetSj(psm_out, i);
        if (psm_out_sj[i] == nullptr) {
            PSMERR_CallErrFunc1("E00101704:PSMOUT_GetSj fails.(psm_create_core)");
            _psmDestroyCore();
            return false;
        }
    }
    psm_mix = PSMMIX_Create(0, 2, psm_out_sj);
    if (psm_mix == nullptr) {
        PSMERR_CallErrFunc1("E00101705:PSMMIX_Create fails.(psm_create_core)");
        _psmDestroyCore();
        return false;
    }
    // Attached only now because the callback uses psm_mix, which must exist by then.
    PSMOUT_SetTransCb(psm_out, psm_trans_cb, nullptr);
    PSMMIX_Start(psm_mix);
    return true;
}

void PSM_Init(void)
{
    // Nested calls just count; the matching number of PSM_Finish calls is needed before anything
    // is taken down.
    if (++psm_init_count != 1)
        return;
    psm_version = psm_build;
    SJRBF_Init();
    PSMCRS_Init();
    PSMOUT_Init();
    PSMMIX_Init();
    PSMSLT_Init();
    PSMTBF_Init();
    _psmCreateCore();
    memset((void*)psm_obj, 0, sizeof(psm_obj));
    psm_pause_all = 0;
    // The output starts last, after the modules are set up and the voice table is cleared.
    PSMOUT_Start(psm_out);
}

void PSM_Finish(void)
{
    if (psm_init_count <= 0)
        return;
    if (--psm_init_count != 0)
        return;
    // Voices go first: destroying one gives back taps, slots and buffers to modules that are
    // closed further down.
    for (PSM_OBJ& p : psm_obj)
        if (p.used)
            PSM_Destroy(&p);
    PSMOUT_Stop(psm_out);
    _psmDestroyCore();
    PSMTBF_Finish();
    PSMSLT_Finish();
    PSMMIX_Finish();
    PSMOUT_Finish();
    PSMCRS_Finish();
    SJRBF_Finish();
}

PSMOUT_HANDLE PSM_GetOut(void) { return psm_out; }

PSMMIX_HANDLE PSM_GetMix(void) { return psm_mix; }

// The number is read when PSM_Init builds the output, so it must be set before the first PSM_Init;
// a later change waits for the next full finish and init.
void PSM_SetupSnd(int32_t n) { psm_snd_ch = n; }

int32_t PSM_GetSpu2CoreNo(void) { return psm_snd_ch; }

void PSM_SetupThrd(void* param) { PSMOUT_SetupThrd(param); }

// The argument is ignored and psm_pause_all is not updated, so PSM_PauseAll goes on comparing with
// the last value it was given itself.
void PSM_StartPcmTrans(int32_t) { PSMOUT_Start(psm_out); }

void PSM_StopPcmTrans(int32_t) { PSMOUT_Stop(psm_out); }

void PSM_PauseAll(int32_t sw)
{
    if (sw == psm_pause_all)
        return;
    psm_pause_all = sw;
    // Only the value 1 pauses; any other new value starts the output.
    if (sw == 1)
        PSMOUT_Stop(psm_out);
    else
        PSMOUT_Start(psm_out);
}

void PSM_ExecHndl(void) {}

void PSM_SetTransMode(int32_t) {}

int32_t PSM_GetBufSize(void) { return PSM_BUF_SIZE; }

// core leaves -1 only when PSM_SetMix has succeeded. A voice without channels also passes, so
// callers still check the tap number.
static bool _psmHasTaps(PSM_HANDLE psm) { return psm->core == 0 && psm_mix != nullptr; }

// Gives channel j's tap the send row it uses: its own when the channels are
// mixed separately, channel 0's otherwise.
static void _psmApplySend(PSM_HANDLE psm, int32_t j)
{
    if (!_psmHasTaps(psm) || psm->tap[j] < 0)
        return;
    int32_t row = psm->nmix == 2 ? j : 0;
    for (int32_t s = 0; s < PSM_NUM_SPK; s++)
        PSMMIX_SetSendLevel(psm_mix, psm->tap[j], s, psm->send[row][s]);
}

// Builds a channel in the record, which must be free; false after a reported
// failure, with everything made so far taken down again.
static bool _psmCreateAt(PSM_HANDLE psm, int32_t core, int32_t nch, SJ_HANDLE* joints)
{
    memset((void*)psm, 0, sizeof(*psm));
    psm->used = 1;
    // The cleared record would read as core 0 and tap 0, both valid numbers, so "none" has to be
    // written as -1.
    psm->core = -1;
    psm->tap[0] = psm->tap[1] = -1;
    for (int32_t j = 0; j < nch; j++) {
        const char* err = nullptr;
        psm->slot[j] = PSMSLT_Create();
        if (psm->slot[j] == nullptr)
            err = "E00101710:PSMSLT_Create fails.(PSM_Create)";
        if (!err && (psm->tbf[j] = PSMTBF_Create()) == nullptr)
            err = "E00101711:PSMTBF_Create fails.(PSM_Create)";
        if (!err && (psm->buf[j] = PSMTBF_GetBuf(psm->tbf[j])) == nullptr)
            err = "E00101712:PSMTBF_GetBuf fails.(PSM_Create)";
        if (!err && (psm->sj_rbf[j] = SJRBF_Create(psm->buf[j], PSM_BUF_SIZE, 0)) == nullptr)
            err = "E00101712:SJRBF_Create fails.(PSM_Create)";
        if (err) {
            PSMERR_CallErrFunc1(err);
            // PSM_Destroy also clears used, which makes the record free again.
            PSM_Destroy(psm);
            return false;
        }
        psm->sj_in[j] = joints ? joints[j] : nullptr;
        PSMSLT_SetOutSj(psm->slot[j], psm->sj_rbf[j]);
        PSMSLT_SetInSj(psm->slot[j], psm->sj_in[j]);
    }
    // Must be set before the next two calls: PSM_SetMix takes a tap for each of nch channels, and
    // PSM_SetNumChan refuses a count above nch.
    psm->nch = (uint8_t)nch;
    PSM_SetMix(psm, core);
    PSM_SetNumChan(psm, nch);
    // PSM_SetNumChan has just pushed the zeroed volumes and sends to the taps; this loop replaces
    // them with the defaults. Pan is still 0, the centre.
    for (int32_t j = 0; j < nch; j++) {
        memcpy(psm->send[j], psm_send_default, sizeof(psm_send_default));
        PSM_SetVol(psm, j, PSM_VOL_DEFAULT);
        _psmApplySend(psm, j);
    }
    psm->sfreq = PSM_SFREQ_DEFAULT;
    psm->sfreq_real = PSM_SFREQ_DEFAULT;
    psm->speed = 1.0;
    psm->transpose = 1.0;
    // The rate equals the one stored above, so nothing is recomputed and the call simply hands it
    // to the slots.
    PSM_SetSfreq(psm, PSM_SFREQ_DEFAULT);
    psm->started = 0;
    return true;
}

PSM_HANDLE PSM_Create(int32_t core, int32_t nch, SJ_HANDLE* joints)
{
    if (core != 0) {
        PSMERR_CallErrFunc1("E00101706:Illigal parameter'core_no'.(PSM_Create)");
        return nullptr;
    }
    if (nch < 0 || nch > PSM_MAX_CH) {
        PSMERR_CallErrFunc1("E00101707:Illigal parameter'maxnch'.(PSM_Create)");
        return nullptr;
    }
    PSM_HANDLE made = nullptr;
    PSMCRS_Lock();
    // Takes the first free record and does not try another if building there fails. A full table
    // gives null without a message.
    for (PSM_OBJ& p : psm_obj) {
        if (!p.used) {
            if (_psmCreateAt(&p, core, nch, joints))
                made = &p;
            break;
        }
    }
    PSMCRS_Unlock();
    return made;
}

int32_t PSM_Destroy(PSM_HANDLE psm)
{
    if (psm == nullptr)
        return 0;
    PSMCRS_Lock();
    PSM_Stop(psm);
    // Runs over PSM_MAX_CH rather than nch, because a voice whose creation failed still has nch 0.
    // The slot that writes the buffer joint and the tap that reads it go before the joint, and the
    // joint before its memory.
    for (int32_t j = 0; j < PSM_MAX_CH; j++) {
        PSMSLT_Destroy(psm->slot[j]);
        if (_psmHasTaps(psm) && psm->tap[j] >= 0)
            PSMMIX_FreeTap(psm_mix, psm->tap[j]);
        if (psm->sj_rbf[j])
            SJRBF_Destroy(psm->sj_rbf[j]);
        PSMTBF_Destroy(psm->tbf[j]);
    }
    // Clearing the record frees it for PSM_Create, so old copies of the handle must not be used
    // any more.
    memset((void*)psm, 0, sizeof(*psm));
    PSMCRS_Unlock();
    return 1;
}

void PSM_ReinitSj(int32_t max_voice, void* work, int32_t size)
{
    psm_max_voice = max_voice;
    psm_work = work;
    psm_work_size = size;
    PSMTBF_ReinitBuf(max_voice, work, size);
    PSMCRS_Lock();
    // Voices are rebuilt in their own records, so handles held by callers keep their address.
    // Core, channel count and input joints carry over; volume, pan, sends, rate and ratios return
    // to defaults, and the voice is left stopped.
    for (int32_t i = 0; i < max_voice && i < PSM_MAX_OBJ; i++) {
        PSM_HANDLE p = &psm_obj[i];
        if (!p->used)
            continue;
        // A voice that got no taps has core -1; passing 0 lets it try for them again.
        int32_t core = p->core < 0 ? 0 : p->core;
        int32_t nch = p->nch;
        // Copied out first because PSM_Destroy clears the record.
        SJ_HANDLE in[PSM_MAX_CH] = {p->sj_in[0], p->sj_in[1]};
        PSM_Destroy(p);
        if (_psmCreateAt(p, core, nch, in))
            printf("PSM_ReinitSj: psm->buf=0x%x 0x%x\n", (unsigned)(uintptr_t)p->buf[0],
                   (unsigned)(uintptr_t)p->buf[1]);
    }
    PSMCRS_Unlock();
}

void PSM_Start(PSM_HANDLE psm)
{
    if (psm == nullptr)
        return;
    PSMCRS_Lock();
    if (!psm->started) {
        // PSM_SetNumChan refuses a started voice, so nmix is still the same when PSM_Stop goes
        // through these slots.
        for (int32_t j = 0; j < psm->nmix; j++)
            PSMSLT_Start(psm->slot[j]);
        psm->started = 1;
    }
    PSMCRS_Unlock();
}

void PSM_Stop(PSM_HANDLE psm)
{
    if (psm == nullptr)
        return;
    PSMCRS_Lock();
    if (psm->started) {
        for (int32_t j = 0; j < psm->nmix; j++) {
            PSMSLT_Stop(psm->slot[j]);
            // The buffer joint is reset after its slot has stopped, so the slot is no longer
            // feeding it.
            if (psm->sj_rbf[j])
                psm->sj_rbf[j]->vtbl->Reset(psm->sj_rbf[j]);
        }
        psm->started = 0;
    }
    PSMCRS_Unlock();
}

void PSM_SetPause(PSM_HANDLE psm, int32_t sw)
{
    if (psm == nullptr)
        return;
    PSMCRS_Lock();
    for (int32_t j = 0; j < psm->nmix; j++)
        PSMSLT_SetPause(psm->slot[j], sw);
    PSMCRS_Unlock();
}

// PSM_SetPause gives the mixed channels the same state, so slot 0 answers for the voice.
int32_t PSM_GetPause(PSM_HANDLE psm) { return psm ? PSMSLT_GetPause(psm->slot[0]) : 0; }

// Covers all nch channels, including those not mixed now, so raising the count later needs no new
// rate call.
static void _psmGiveRate(PSM_HANDLE psm)
{
    for (int32_t j = 0; j < psm->nch; j++)
        PSMSLT_SetSfreq(psm->slot[j], psm->sfreq_real);
}

void PSM_SetSfreq(PSM_HANDLE psm, int32_t sfreq)
{
    if (psm == nullptr)
        return;
    // An unchanged nominal rate keeps the computed one, but the slots are given it again all the
    // same.
    if (sfreq != psm->sfreq) {
        psm->sfreq = sfreq;
        psm->sfreq_real = psm_sfreq_real(sfreq, psm->speed, psm->transpose);
    }
    _psmGiveRate(psm);
}

int32_t PSM_GetSfreq(PSM_HANDLE psm) { return psm ? psm->sfreq : -1; }

int32_t PSM_GetSfreqReal(PSM_HANDLE psm) { return psm ? psm->sfreq_real : -1; }

void PSM_SetSpeedRatio(PSM_HANDLE psm, double ratio)
{
    if (psm == nullptr)
        return;
    // Starts from the nominal rate, not the last result, so calls do not pile up: at 48000, ratio
    // 2.0 and then 0.5 gives 24000.
    psm->sfreq_real = psm_sfreq_real(psm->sfreq, ratio, psm->transpose);
    _psmGiveRate(psm);
    psm->speed = ratio;
}

void PSM_SetTransposeRatio(PSM_HANDLE psm, double ratio)
{
    if (psm == nullptr)
        return;
    // Combines with the speed in force: 48000 at speed 0.5 and transposition 1.5 gives 36000.
    psm->sfreq_real = psm_sfreq_real(psm->sfreq, psm->speed, ratio);
    _psmGiveRate(psm);
    psm->transpose = ratio;
}

// Tests against the size of the arrays, not nch, so settings can be stored for a channel the voice
// lacks; its tap of -1 keeps them from the mixer.
static bool _psmChValid(int32_t ch) { return ch >= 0 && ch < PSM_MAX_CH; }

// Left gain to outputs 0 and 2, right gain to outputs 1 and 3.
static void _psmSetLR(PSM_HANDLE psm, int32_t ch, int32_t l, int32_t r)
{
    int32_t tap = psm->tap[ch];
    PSMMIX_SetVol(psm_mix, tap, 0, l);
    PSMMIX_SetVol(psm_mix, tap, 2, l);
    PSMMIX_SetVol(psm_mix, tap, 1, r);
    PSMMIX_SetVol(psm_mix, tap, 3, r);
}

void PSM_SetVol(PSM_HANDLE psm, int32_t ch, int32_t vol)
{
    if (psm == nullptr || !_psmChValid(ch))
        return;
    // Unless two channels are mixed, channel 0's pan applies to whichever channel is set.
    int32_t p = psm->nmix == 2 ? psm->pan[ch] : psm->pan[0];
    if (_psmHasTaps(psm) && psm->tap[ch] >= 0) {
        int32_t m = _psmScale(vol, psm_pan_tbl[PSM_PAN_MAX]);
        // PSM_SetPan limits p, which keeps both indexes inside the table. Volume 100 at pan 5 uses
        // entries 20 and 10, 127 and 220, and gives 50 left and 86 right. Outputs 4 and 5 take the
        // centre gain whatever the pan, here 71.
        _psmSetLR(psm, ch, _psmScale(vol, psm_pan_tbl[PSM_PAN_MAX + p]), _psmScale(vol, psm_pan_tbl[PSM_PAN_MAX - p]));
        PSMMIX_SetVol(psm_mix, psm->tap[ch], 4, m);
        PSMMIX_SetVol(psm_mix, psm->tap[ch], 5, m);
    }
    // Stored even without a tap, so that PSM_SetNumChan can apply it again.
    psm->vol[ch] = vol;
}

int32_t PSM_GetVol(PSM_HANDLE psm, int32_t ch) { return psm && _psmChValid(ch) ? psm->vol[ch] : -1; }

void PSM_SetPan(PSM_HANDLE psm, int32_t ch, int32_t pan)
{
    if (psm == nullptr || !_psmChValid(ch))
        return;
    int32_t v = psm->vol[0];
    int32_t l, r;
    // The ends give one side the full volume and the other none, as table entries 255 and 0 would.
    // The clamped value is what gets stored, because PSM_SetVol later indexes the table with it.
    if (pan <= -PSM_PAN_MAX) {
        pan = -PSM_PAN_MAX;
        l = v;
        r = 0;
    } else if (pan >= PSM_PAN_MAX) {
        pan = PSM_PAN_MAX;
        l = 0;
        r = v;
    } else {
        l = _psmScale(v, psm_pan_tbl[PSM_PAN_MAX + pan]);
        r = _psmScale(v, psm_pan_tbl[PSM_PAN_MAX - pan]);
    }
    psm->pan[ch] = pan;
    if (_psmHasTaps(psm) && psm->tap[ch] >= 0)
        _psmSetLR(psm, ch, l, r);
}

int32_t PSM_GetPan(PSM_HANDLE psm, int32_t ch) { return psm && _psmChValid(ch) ? psm->pan[ch] : -1; }

int32_t PSM_SetSendLevel(PSM_HANDLE psm, int32_t ch, int32_t speaker, float level)
{
    if (psm == nullptr)
        return -1;
    // Unless two channels are mixed, ch is ignored and channel 0's row is changed.
    int32_t row = psm->nmix == 2 ? ch : 0;
    if (!_psmChValid(row) || speaker >= PSM_NUM_SPK)
        return 0;
    // A NaN fails both comparisons and becomes 0.
    float v = level >= 1.0f ? 1.0f : level > 0.0f ? level : 0.0f;
    // A negative speaker number sets the whole row.
    for (int32_t s = 0; s < PSM_NUM_SPK; s++)
        if (speaker < 0 || s == speaker)
            psm->send[row][s] = v;
    // Pushes the row to each channel that uses it; with one mixed channel, row 0 serves them all.
    for (int32_t j = 0; j < psm->nch; j++)
        if ((psm->nmix == 2 ? j : 0) == row)
            _psmApplySend(psm, j);
    return 1;
}

int32_t PSM_GetSendLevel(PSM_HANDLE psm, int32_t ch, int32_t speaker, float* level)
{
    if (psm == nullptr || !_psmChValid(ch) || speaker < 0 || speaker >= PSM_NUM_SPK || level == nullptr)
        return 0;
    *level = psm->send[ch][speaker];
    return 1;
}

void PSM_SetNumChan(PSM_HANDLE psm, int32_t n)
{
    if (psm == nullptr || n < 0 || n > psm->nch || psm->started)
        return;
    psm->nmix = (uint8_t)n;
    // The choice of pan and send row depends on nmix, so both are pushed again: going from 2 to 1
    // moves channel 1 to channel 0's pan and sends.
    for (int32_t j = 0; j < psm->nch; j++) {
        PSM_SetVol(psm, j, psm->vol[j]);
        _psmApplySend(psm, j);
    }
}

void PSM_SetMix(PSM_HANDLE psm, int32_t core)
{
    // A voice is attached once; core other than -1 means it already has its taps.
    if (psm == nullptr || core != 0 || psm->core != -1 || psm_mix == nullptr)
        return;
    for (int32_t j = 0; j < psm->nch; j++) {
        psm->tap[j] = PSMMIX_AllocTap(psm_mix, psm->sj_rbf[j]);
        if (psm->tap[j] < 0) {
            // All channels get a tap or none does. Those already taken are given back and core
            // stays -1, so the call can be repeated.
            for (int32_t k = 0; k < j; k++) {
                PSMMIX_FreeTap(psm_mix, psm->tap[k]);
                psm->tap[k] = -1;
            }
            psm->core = -1;
            return;
        }
    }
    psm->core = 0;
}

int32_t PSM_GetNumDataSample(PSM_HANDLE psm)
{
    if (psm == nullptr || psm->sj_rbf[0] == nullptr)
        return 0;
    // Data is what is not free, at 2 bytes a sample. Channel 0 answers for the voice.
    return (PSM_BUF_SIZE - psm->sj_rbf[0]->vtbl->GetNumData(psm->sj_rbf[0], SJ_LIN_FREE)) / 2;
}

int32_t PSM_GetNumRoomSample(PSM_HANDLE psm)
{
    if (psm == nullptr || psm->sj_rbf[0] == nullptr)
        return 0;
    return psm->sj_rbf[0]->vtbl->GetNumData(psm->sj_rbf[0], SJ_LIN_FREE) / 2;
}

int32_t PSM_GetTransSample(PSM_HANDLE psm, int32_t ch)
{
    if (psm == nullptr || !_psmChValid(ch))
        return 0;
    return PSMSLT_GetTransSample(psm->slot[ch]);
}

// External taps come as a full set, one for each output joint, so any other count is refused.
static bool _psmExtReady(int32_t n) { return psm_init_count > 0 && n == PSMOUT_NUM_SJ && psm_mix != nullptr; }

// Silences an external tap and gives it back.
static void _psmReleaseExt(int32_t tap)
{
    // The gains are cleared while the tap is still held, so that it is silent when given back.
    for (int32_t o = 0; o < PSMMIX_NUM_OUT; o++) {
        PSMMIX_SetVol(psm_mix, tap, o, 0);
        PSMMIX_SetSendLevel(psm_mix, tap, o, 0.0f);
    }
    PSMMIX_FreeTap(psm_mix, tap);
}

int32_t PSM_AllocTap(SJ_HANDLE* joints, int32_t* taps, int32_t n)
{
    if (!_psmExtReady(n) || joints == nullptr || taps == nullptr)
        return -1;
    int32_t result = n;
    PSMCRS_Lock();
    for (int32_t i = 0; i < n; i++) {
        int32_t t = PSMMIX_AllocTapExt(psm_mix, joints[i]);
        if (t < 0) {
            // Undoes the taps taken so far and marks them -1; entries from i onward are left as
            // the caller passed them.
            for (int32_t k = 0; k < i; k++) {
                _psmReleaseExt(taps[k]);
                taps[k] = -1;
            }
            result = -1;
            break;
        }
        for (int32_t o = 0; o < PSMMIX_NUM_OUT; o++) {
            // Joint i feeds output i alone, at full volume and full send.
            PSMMIX_SetVol(psm_mix, t, o, o == i ? 255 : 0);
            PSMMIX_SetSendLevel(psm_mix, t, o, o == i ? 1.0f : 0.0f);
        }
        taps[i] = t;
    }
    PSMCRS_Unlock();
    return result;
}

int32_t PSM_FreeTap(int32_t* taps, int32_t n)
{
    if (!_psmExtReady(n) || taps == nullptr)
        return -1;
    PSMCRS_Lock();
    // Numbers below PSMMIX_NUM_TAP are skipped, which covers the -1 left by a failed allocation
    // and keeps voice taps from being freed here. The array itself is not changed.
    for (int32_t i = 0; i < n; i++)
        if (taps[i] >= PSMMIX_NUM_TAP)
            _psmReleaseExt(taps[i]);
    PSMCRS_Unlock();
    return 0;
}

int32_t PSM_SetExtCbFunc(PSMOUT_CBFN fn, void* obj)
{
    // The function is handed to the current output, so PSM_Init must have run.
    if (psm_init_count <= 0)
        return -1;
    PSMOUT_SetExtCb(psm_out, fn, obj);
    return 0;
}
