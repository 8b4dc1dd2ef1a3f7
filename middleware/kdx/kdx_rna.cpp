/*
 * Forwards playback channel control to the ALSARNA layer and keeps no state of its own, so a
 * handle here is the very one that ALSARNA_Create returned. Several entry points accept their
 * arguments and do nothing, or answer 0 at once. The real work is in the send levels, which are
 * converted between tenths of a decibel for the caller and a linear gain for the layer.
 */
#include "middleware/kdx/kdx_rna.h"

#include <cmath>

// Decibels at and below which a send level is silence.
static const float KDXRNA_DB_MIN = -96.3296f;

// The playback library's speaker numbers in PSM's.
static const int32_t kdxrna_spk_tbl[ALSARNA_NUM_SPK] = {0, 1, 2, 3, 4, 5};

int32_t KDXRNA_Init(void) { return ALSARNA_Init(); }

void KDXRNA_Finish(void) { ALSARNA_Finish(); }

KDXRNA_HANDLE KDXRNA_Create(SJ_HANDLE* joints, int32_t nch) { return ALSARNA_Create(joints, nch); }

void KDXRNA_Destroy(KDXRNA_HANDLE h) { ALSARNA_Destroy(h); }

// The function is dropped, so a registered handler is not called from here.
void KDXRNA_EntryErrFunc(KDXRNA_ERRFN, void*) {}

void KDXRNA_SetTransSw(KDXRNA_HANDLE h, int32_t sw) { ALSARNA_SetTransSw(h, sw); }

void KDXRNA_SetPlaySw(KDXRNA_HANDLE h, int32_t sw) { ALSARNA_SetPlaySw(h, sw); }

int32_t KDXRNA_GetStat(KDXRNA_HANDLE) { return 0; }

int32_t KDXRNA_GetNumData(KDXRNA_HANDLE h) { return ALSARNA_GetNumData(h); }

int32_t KDXRNA_GetNumStreamData(KDXRNA_HANDLE h) { return ALSARNA_GetNumStreamData(h); }

int32_t KDXRNA_GetNumRoom(KDXRNA_HANDLE h) { return ALSARNA_GetNumRoom(h); }

void KDXRNA_ExecServer(void) { ALSARNA_ExecServer(); }

void KDXRNA_SetNumChan(KDXRNA_HANDLE h, int32_t n) { ALSARNA_SetNumChan(h, n); }

void KDXRNA_SetSfreq(KDXRNA_HANDLE h, int32_t sfreq) { ALSARNA_SetSfreq(h, sfreq); }

int32_t KDXRNA_GetSfreq(KDXRNA_HANDLE h) { return ALSARNA_GetSfreq(h); }

int32_t KDXRNA_GetSfreqReal(KDXRNA_HANDLE h)
{
    // Preset so that the result is defined when the query below is skipped.
    int32_t rate = ALSARNA_SFREQ;
    if (h != nullptr)
        ALSARNA_GetFrequencyReal(h, &rate);
    return rate;
}

void KDXRNA_SetOutVol(KDXRNA_HANDLE h, int32_t vol) { ALSARNA_SetOutVol(h, vol); }

void KDXRNA_SetOutPan(KDXRNA_HANDLE h, int32_t ch, int32_t pan) { ALSARNA_SetOutPan(h, ch, pan); }

void KDXRNA_SetOutBalance(KDXRNA_HANDLE h, int32_t bal) { ALSARNA_SetOutBalance(h, bal); }

int32_t KDXRNA_GetOutVol(KDXRNA_HANDLE h) { return ALSARNA_GetOutVol(h); }

int32_t KDXRNA_GetOutPan(KDXRNA_HANDLE h, int32_t ch) { return ALSARNA_GetOutPan(h, ch); }

int32_t KDXRNA_GetOutBalance(KDXRNA_HANDLE h) { return ALSARNA_GetOutBalance(h); }

int32_t KDXRNA_GetBitPerSmpl(KDXRNA_HANDLE h) { return ALSARNA_GetBitPerSmpl(h); }

void KDXRNA_SetBitPerSmpl(KDXRNA_HANDLE h, int32_t bits) { ALSARNA_SetBitPerSmpl(h, bits); }

int32_t KDXRNA_SetTranspose(KDXRNA_HANDLE h, int32_t semitones, int32_t cents)
{
    return ALSARNA_SetTranspose(h, semitones, cents);
}

// Neither output pointer is written, so callers must set their variables beforehand.
int32_t KDXRNA_GetTranspose(KDXRNA_HANDLE, int32_t*, int32_t*) { return 0; }

int32_t KDXRNA_SetSpeedRational(KDXRNA_HANDLE h, int32_t num, int32_t den)
{
    return ALSARNA_SetSpeedRational(h, num, den);
}

void KDXRNA_SetStartSmpl(KDXRNA_HANDLE h, int32_t smpl) { ALSARNA_SetStartSmpl(h, smpl); }

void KDXRNA_Pause(KDXRNA_HANDLE h, int32_t sw) { ALSARNA_SetPause(h, sw); }

int32_t KDXRNA_GetStatPause(KDXRNA_HANDLE h) { return ALSARNA_GetPause(h); }

void KDXRNA_PauseAll(int32_t sw) { ALSARNA_PauseAll(sw); }

int32_t KDXRNA_GetStatPauseAll(void) { return ALSARNA_GetStatPauseAll(); }

int32_t KDXRNA_GetTime(KDXRNA_HANDLE h, int32_t* count, int32_t* rate)
{
    int32_t r;
    // Only the count is kept from this call; the rate it leaves in r is replaced on the next line
    // by the rate set for the stream.
    ALSARNA_GetTime(h, count, &r);
    r = ALSARNA_GetSfreq(h);
    if (rate)
        *rate = r;
    return r;
}

int32_t KDXRNA_DiscardData(KDXRNA_HANDLE, int32_t) { return 0; }

int32_t KDXRNA_SetStmHdInfo(KDXRNA_HANDLE, void*) { return 0; }

void KDXRNA_Flush(KDXRNA_HANDLE) {}

void KDXRNA_ClearBuf(KDXRNA_HANDLE) {}

void KDXRNA_SetPcmType(KDXRNA_HANDLE, int32_t) {}

void KDXRNA_SetTotalNumSmpl(KDXRNA_HANDLE, int32_t) {}

void KDXRNA_SetWavFname(KDXRNA_HANDLE, const char*) {}

// Guards the index into kdxrna_spk_tbl in both the setter and the getter.
static bool _kdxrnaSpkValid(int32_t speaker) { return speaker >= 0 && speaker < ALSARNA_NUM_SPK; }

int32_t KDXRNA_SetSendSpeakerLevel(KDXRNA_HANDLE h, int32_t ch, int32_t speaker, int32_t level)
{
    if (h == nullptr || !_kdxrnaSpkValid(speaker))
        return -1;
    // Level -60 becomes -6.0 dB and a gain of about 0.501, level 0 becomes 1.0, and -970 lies
    // under the floor and gives exactly 0.
    float d = (float)level * 0.1f;
    float v = d <= KDXRNA_DB_MIN ? 0.0f : (float)std::pow(10.0, (double)d / 20.0);
    if (ALSARNA_SetSendLevel(h, ch, kdxrna_spk_tbl[speaker], v) < 0)
        return -1;
    // Reached only after the level was accepted, so a rejected channel leaves this setting alone.
    // KDXRNA_ResetAllSendSpeakerLevel puts it back to 0.
    ALSARNA_SetConfig(h, 1);
    return 0;
}

int32_t KDXRNA_GetSendSpeakerLevel(KDXRNA_HANDLE h, int32_t ch, int32_t speaker)
{
    float v = 0.0f;
    // A failed read returns 0, which is also the answer for a gain of 1.0, so the caller cannot
    // tell the two apart.
    if (h == nullptr || !_kdxrnaSpkValid(speaker) || ALSARNA_GetSendLevel(h, ch, kdxrna_spk_tbl[speaker], &v) < 0)
        return 0;
    // The logarithm of 0 is avoided by answering the floor, which reads back as -963. The cast
    // cuts toward zero, so rounding in the float can bring a level back one tenth higher than it
    // was set.
    float d = v > 0.0f ? (float)(20.0 * std::log10((double)v)) : KDXRNA_DB_MIN;
    return (int32_t)(d * 10.0f);
}

void KDXRNA_ResetAllSendSpeakerLevel(KDXRNA_HANDLE h)
{
    // These are the layer's own speaker numbers, used without the table.
    static const int32_t order[ALSARNA_NUM_SPK] = {0, 1, 4, 5, 2, 3};
    if (h == nullptr)
        return;
    ALSARNA_SetConfig(h, 0);
    for (int32_t ch = 0; ch < ALSARNA_MAX_CH; ch++)
        for (int32_t spk : order)
            ALSARNA_SetSendLevel(h, ch, spk, 0.0f);
}
