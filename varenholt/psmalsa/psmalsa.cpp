/*
 * Pulls sound from a user callback in blocks of 256 samples per channel, interleaves them, appends
 * them to an optional WAV capture and hands them to ALSA, or just counts them against a clock. No
 * thread runs here: samples move only inside PSMALSA_ExecuteMain, so the user must call it often
 * between PSMALSA_Start and PSMALSA_Stop. The device and capture settings are shared by all
 * handles and copied at each start. Everything in a handle is guarded by its own mutex, and a
 * device that fails in mid-run leaves the handle on the clock.
 */
#include "varenholt/psmalsa/psmalsa.h"

#include <alsa/asoundlib.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <string>

// Made by calloc and released by free, so members must be plain types for which zero bytes are a
// valid start. The callback fills ch, one array per channel; frames holds the same block
// interleaved for ALSA and the capture.
struct PSMALSA_OBJ {
    pthread_mutex_t mutex;
    PSMALSA_NOTIFY_FN fn;
    void* obj;
    snd_pcm_t* pcm;        // null on the wall clock
    int64_t clock_start;   // nanoseconds of the wall clock's start
    int64_t clock_pos;     // samples accounted for since then (pulled or lost)
    FILE* wav;
    uint32_t wav_bytes;    // sample bytes written so far
    PSMALSA_STAT stat;
    int16_t ch[PSMALSA_NUM_CH][PSMALSA_BLOCK_SMPL];
    int16_t frames[PSMALSA_BLOCK_SMPL * PSMALSA_NUM_CH];
};

static pthread_mutex_t psmalsa_cfg_mutex = PTHREAD_MUTEX_INITIALIZER;
static std::string psmalsa_device = "default";
static std::string psmalsa_capture;
static pthread_once_t psmalsa_once = PTHREAD_ONCE_INIT;
static int32_t psmalsa_told;  // the wall-clock notice is printed once

static const uint32_t PSMALSA_WAV_HEAD = 44;
// Leaves room for the header, so the RIFF size of 36 + data bytes still fits in 32 bits.
static const uint32_t PSMALSA_WAV_MAX = 0xFFFFFFFFu - PSMALSA_WAV_HEAD;

// ALSA prints its configuration complaints itself; a missing device is normal
// here and is reported once by the stand-in instead.
static void _psmalsaQuiet(const char*, int, const char*, int, const char*, ...) {}

static void _psmalsaOnce(void) { snd_lib_error_set_handler(_psmalsaQuiet); }

static int64_t _psmalsaMonotonicNs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

// Read by the output threads; a test may set it from another.
static std::atomic<int64_t (*)(void)> psmalsa_clock{_psmalsaMonotonicNs};

static int64_t _psmalsaNowNs(void) { return psmalsa_clock.load(std::memory_order_acquire)(); }

static void _psmalsaPut32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = (unsigned char)(v >> (8 * i));
}

static void _psmalsaPut16(unsigned char* p, uint16_t v)
{
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
}

static void _psmalsaWavHeader(unsigned char* h, uint32_t data_bytes)
{
    memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own 8 leading bytes: 44 - 8 = 36, plus the samples.
    _psmalsaPut32(h + 4, 36 + data_bytes);
    memcpy(h + 8, "WAVEfmt ", 8);
    _psmalsaPut32(h + 16, 16);
    _psmalsaPut16(h + 20, 1);
    _psmalsaPut16(h + 22, PSMALSA_NUM_CH);
    _psmalsaPut32(h + 24, PSMALSA_SFREQ);
    // Bytes per second: 48000 * 6 * 2 = 576000.
    _psmalsaPut32(h + 28, PSMALSA_SFREQ * PSMALSA_NUM_CH * 2);
    _psmalsaPut16(h + 32, PSMALSA_NUM_CH * 2);
    _psmalsaPut16(h + 34, 16);
    memcpy(h + 36, "data", 4);
    _psmalsaPut32(h + 40, data_bytes);
}

static void _psmalsaCaptureOpen(PSMALSA_OBJ* o, const std::string& path)
{
    if (path.empty())
        return;
    o->wav = fopen(path.c_str(), "wb");
    unsigned char head[PSMALSA_WAV_HEAD];
    // A header with zero sizes holds the first 44 bytes until _psmalsaCaptureClose writes the real
    // ones. If this fails, the run goes on without a capture.
    _psmalsaWavHeader(head, 0);
    if (o->wav == nullptr || fwrite(head, sizeof(head), 1, o->wav) != 1) {
        fprintf(stderr, "PSMALSA: cannot write the capture \"%s\": %s\n", path.c_str(), strerror(errno));
        if (o->wav)
            fclose(o->wav);
        o->wav = nullptr;
    }
    o->wav_bytes = 0;
}

// Gives the header its final sizes, so the file is complete after every stop.
static void _psmalsaCaptureClose(PSMALSA_OBJ* o)
{
    if (o->wav == nullptr)
        return;
    unsigned char head[PSMALSA_WAV_HEAD];
    _psmalsaWavHeader(head, o->wav_bytes);
    if (fseek(o->wav, 0, SEEK_SET) != 0 || fwrite(head, sizeof(head), 1, o->wav) != 1)
        fprintf(stderr, "PSMALSA: cannot finish the capture: %s\n", strerror(errno));
    fclose(o->wav);
    o->wav = nullptr;
}

static void _psmalsaCaptureWrite(PSMALSA_OBJ* o, int32_t n)
{
    if (o->wav == nullptr)
        return;
    uint32_t bytes = (uint32_t)n * PSMALSA_NUM_CH * 2;
    // Comparing with the room left avoids an overflow that adding first could cause. A full block
    // is 256 * 6 * 2 = 3072 bytes; wav_bytes grows only after a whole write, so the final header
    // counts whole blocks.
    if (bytes > PSMALSA_WAV_MAX - o->wav_bytes || fwrite(o->frames, bytes, 1, o->wav) != 1) {
        fprintf(stderr, "PSMALSA: the capture ends here (file full or not writable)\n");
        _psmalsaCaptureClose(o);
        return;
    }
    o->wav_bytes += bytes;
}

static void _psmalsaDeviceClose(PSMALSA_OBJ* o)
{
    if (o->pcm == nullptr)
        return;
    // Dropping discards what is still queued, so a stop does not wait for it to play out.
    snd_pcm_drop(o->pcm);
    snd_pcm_close(o->pcm);
    o->pcm = nullptr;
}

static void _psmalsaClockStart(PSMALSA_OBJ* o)
{
    o->clock_start = _psmalsaNowNs();
    o->clock_pos = 0;
}

static void _psmalsaDeviceOpen(PSMALSA_OBJ* o, const std::string& name)
{
    o->pcm = nullptr;
    int err = -ENODEV;
    if (!name.empty()) {
        pthread_once(&psmalsa_once, _psmalsaOnce);
        err = snd_pcm_open(&o->pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        if (err >= 0) {
            // The last two arguments let ALSA resample when the hardware lacks 48000 Hz and ask
            // for 100000 microseconds of latency, about 4800 samples.
            err = snd_pcm_set_params(o->pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                                     PSMALSA_NUM_CH, PSMALSA_SFREQ, 1, 100000);
            if (err < 0) {
                snd_pcm_close(o->pcm);
                o->pcm = nullptr;
            }
        } else {
            o->pcm = nullptr;
        }
    }
    // The exchange is atomic because handles starting at the same time hold different mutexes.
    if (o->pcm == nullptr && !__atomic_exchange_n(&psmalsa_told, 1, __ATOMIC_RELAXED))
        fprintf(stderr, "PSMALSA: no sound device \"%s\" (%s); pulling on the wall clock\n", name.c_str(),
                snd_strerror(err));
}

// One request of n samples per channel; true when the user delivered them.
static bool _psmalsaPull(PSMALSA_OBJ* o, int32_t n)
{
    int16_t* bufs[PSMALSA_NUM_CH];
    for (int32_t c = 0; c < PSMALSA_NUM_CH; c++)
        bufs[c] = o->ch[c];
    // Runs with the handle's mutex held, so the callback must not call PSMALSA functions on the
    // same handle. Any answer other than n counts as a refusal, and the samples in ch are then not
    // used.
    if (o->fn == nullptr || o->fn(o->obj, o, bufs, n) != n) {
        o->stat.refused++;
        return false;
    }
    for (int32_t i = 0; i < n; i++)
        for (int32_t c = 0; c < PSMALSA_NUM_CH; c++)
            o->frames[i * PSMALSA_NUM_CH + c] = o->ch[c][i];
    o->stat.pulled += n;
    _psmalsaCaptureWrite(o, n);
    return true;
}

// Takes what has come due since the clock started; a request that cannot be
// met waits for the next call until it is more than the slack late, when the
// device would have played silence in its place.
static void _psmalsaRunClock(PSMALSA_OBJ* o)
{
    int64_t due = (_psmalsaNowNs() - o->clock_start) * PSMALSA_SFREQ / 1000000000;
    // Only whole blocks are pulled: 10 ms after the start due is 480, so one block goes and the
    // other 224 samples wait. A late call catches up block by block.
    while (o->clock_pos + PSMALSA_BLOCK_SMPL <= due) {
        if (_psmalsaPull(o, PSMALSA_BLOCK_SMPL)) {
            o->clock_pos += PSMALSA_BLOCK_SMPL;
            continue;
        }
        // With clock_pos 0 and due 4000 a refused block is tried again at the next call; with due
        // 5000 all 5000 samples count as lost and the clock moves on to 5000.
        if (due - o->clock_pos > PSMALSA_SLACK_SMPL) {
            o->stat.lost += due - o->clock_pos;
            o->clock_pos = due;
        }
        // Stops after a refusal, since asking again at once could spin with the mutex held.
        break;
    }
}

// Fills what the device has room for. A device that fails for good is closed
// and the wall clock takes over from now.
static void _psmalsaRunDevice(PSMALSA_OBJ* o)
{
    snd_pcm_sframes_t avail = snd_pcm_avail_update(o->pcm);
    // Recovery handles an underrun or a suspend, after which the room must be asked for again;
    // other errors come back negative.
    if (avail < 0 && snd_pcm_recover(o->pcm, (int)avail, 1) >= 0)
        avail = snd_pcm_avail_update(o->pcm);
    while (avail >= PSMALSA_BLOCK_SMPL) {
        // A refusal leaves the device with what it already has queued; nothing is added to lost
        // here.
        if (!_psmalsaPull(o, PSMALSA_BLOCK_SMPL))
            return;
        snd_pcm_sframes_t w = snd_pcm_writei(o->pcm, o->frames, PSMALSA_BLOCK_SMPL);
        // The block is still in frames, so the retry offers the same samples instead of pulling
        // new ones.
        if (w < 0 && snd_pcm_recover(o->pcm, (int)w, 1) >= 0)
            w = snd_pcm_writei(o->pcm, o->frames, PSMALSA_BLOCK_SMPL);
        if (w < 0)
            break;
        avail -= PSMALSA_BLOCK_SMPL;
    }
    if (avail < 0) {
        fprintf(stderr, "PSMALSA: the sound device failed (%s); pulling on the wall clock\n",
                snd_strerror((int)avail));
        _psmalsaDeviceClose(o);
        o->stat.device = 0;
        // Without a fresh start, the time the device was playing would all fall due at once: 10
        // seconds would be 480000 samples.
        _psmalsaClockStart(o);
    }
}

PSMALSA_HANDLE PSMALSA_Create(void)
{
    PSMALSA_OBJ* o = static_cast<PSMALSA_OBJ*>(calloc(1, sizeof(PSMALSA_OBJ)));
    if (o == nullptr)
        return nullptr;
    pthread_mutex_init(&o->mutex, nullptr);
    return o;
}

int32_t PSMALSA_SetNotifyCallback(PSMALSA_HANDLE h, PSMALSA_NOTIFY_FN fn, void* obj)
{
    if (h == nullptr)
        return -1;
    // Once this returns, no pull with the old callback is still running, because pulls hold the
    // same mutex.
    pthread_mutex_lock(&h->mutex);
    h->fn = fn;
    h->obj = obj;
    pthread_mutex_unlock(&h->mutex);
    return 0;
}

static void _psmalsaStop(PSMALSA_OBJ* o)
{
    if (!o->stat.running)
        return;
    _psmalsaDeviceClose(o);
    _psmalsaCaptureClose(o);
    o->stat.running = 0;
    o->stat.device = 0;
}

int32_t PSMALSA_Start(PSMALSA_HANDLE h)
{
    if (h == nullptr)
        return -1;
    // The settings are copied and their mutex released before the handle's is taken, so the two
    // are never held together.
    pthread_mutex_lock(&psmalsa_cfg_mutex);
    std::string device = psmalsa_device;
    std::string capture = psmalsa_capture;
    pthread_mutex_unlock(&psmalsa_cfg_mutex);
    pthread_mutex_lock(&h->mutex);
    // Must come before the memset: with running already cleared, _psmalsaStop would return early
    // and leave the old device and capture open.
    _psmalsaStop(h);
    memset((void*)&h->stat, 0, sizeof(h->stat));
    _psmalsaDeviceOpen(h, device);
    _psmalsaCaptureOpen(h, capture);
    // Started after the opens, so the time they take does not fall due.
    _psmalsaClockStart(h);
    h->stat.device = h->pcm != nullptr;
    h->stat.running = 1;
    pthread_mutex_unlock(&h->mutex);
    return 0;
}

int32_t PSMALSA_Stop(PSMALSA_HANDLE h)
{
    if (h == nullptr)
        return -1;
    pthread_mutex_lock(&h->mutex);
    _psmalsaStop(h);
    pthread_mutex_unlock(&h->mutex);
    return 0;
}

int32_t PSMALSA_ExecuteMain(PSMALSA_HANDLE h)
{
    if (h == nullptr)
        return -1;
    pthread_mutex_lock(&h->mutex);
    if (h->stat.running) {
        h->stat.executes++;
        if (h->pcm)
            _psmalsaRunDevice(h);
        else
            _psmalsaRunClock(h);
    }
    pthread_mutex_unlock(&h->mutex);
    return 0;
}

int32_t PSMALSA_Destroy(PSMALSA_HANDLE h)
{
    if (h == nullptr)
        return -1;
    pthread_mutex_lock(&h->mutex);
    _psmalsaStop(h);
    // A mutex must be unlocked before it is destroyed. No other thread may still be using the
    // handle.
    pthread_mutex_unlock(&h->mutex);
    pthread_mutex_destroy(&h->mutex);
    free(h);
    return 0;
}

void psmalsa_SetClock(int64_t (*nowNs)(void))
{
    // A run keeps the start time it read from the earlier clock, so a swap in mid-run would mix
    // two time bases.
    psmalsa_clock.store(nowNs ? nowNs : _psmalsaMonotonicNs, std::memory_order_release);
}

void psmalsa_SetDevice(const char* name)
{
    pthread_mutex_lock(&psmalsa_cfg_mutex);
    psmalsa_device = name ? name : "";
    pthread_mutex_unlock(&psmalsa_cfg_mutex);
}

void psmalsa_SetCapture(const char* path)
{
    pthread_mutex_lock(&psmalsa_cfg_mutex);
    psmalsa_capture = path ? path : "";
    pthread_mutex_unlock(&psmalsa_cfg_mutex);
}

int32_t psmalsa_GetStat(PSMALSA_HANDLE h, PSMALSA_STAT* stat)
{
    // After a stop the counters remain readable until the next start clears them; only running and
    // device go to 0.
    if (h == nullptr || stat == nullptr)
        return -1;
    pthread_mutex_lock(&h->mutex);
    *stat = h->stat;
    pthread_mutex_unlock(&h->mutex);
    return 0;
}
