/*
 * Resamples mono 16-bit PCM between two stream joints, with converters kept in a fixed table.
 * RCV_Start picks a conversion function from the ratio of the rates; each RCV_ExecHndl call then
 * runs one pass, which works out how many outputs the input can give, takes chunks from both
 * joints, converts, and hands the chunks back split into done and undone parts. The position, the
 * previous sample and outputs that did not fit live in the converter record, so a chunk may end in
 * the middle of an interpolation. Joints must be set before the start, because a running converter
 * refuses changes.
 */
#include "middleware/kdx/kel_rcv.h"

#include <cstdio>
#include <cstring>

// Reads up to nin samples, writes up to nout and reports both counts. Either count may be 0:
// pending outputs need no input, and skipped or held input makes no output.
typedef void (*RCV_CNVFN)(RCV_OBJ* r, const int16_t* in, int32_t nin, int16_t* out, int32_t nout, int32_t* used,
                          int32_t* made);

struct RCV_OBJ {
    int32_t used;
    int32_t stat;
    SJ_HANDLE sj_in;
    SJ_HANDLE sj_out;
    int32_t step;    // Q15 input advance per output (down-sampling: minus 32768)
    int32_t phase;   // Q15 position, pending carried outputs, or decimation index
    int32_t last;    // previous input sample
    int16_t carry[3];
    int16_t held;      // first sample of a pair whose second has not arrived
    // 0 or 1, since the largest input group is a pair.
    int32_t held_n;
    // Both limits count the outputs of one pass: below min_smpl the pass waits, above max_smpl it
    // is cut.
    int32_t max_smpl;
    int32_t min_smpl;
    // Stopping and starting leave the totals alone; _rcvChoose takes a total_in other than 0 as a
    // stream already under way.
    int32_t total_in;
    int32_t total_out;
    int32_t in_sfreq;
    int32_t out_sfreq;
    // Outputs per input when converting up, inputs per output when converting down; _rcvBudget
    // sizes the input from it.
    int32_t factor;
    RCV_CNVFN cnv;
};

enum { RCV_SFREQ_DEFAULT = 48000, RCV_MAX_SMPL_DEFAULT = 0x7FFFFFFF, RCV_ONE = 32768 };

static const char rcv_build[] = "\nRCV/VARENHOLT_JR Ver.1.16 Build:Dec  3 2007 15:35:54\n";
static const char* rcv_version = nullptr;
static int32_t rcv_init_count;
static RCV_OBJ rcv_obj[RCV_MAX_OBJ];

static RCV_ERRFN rcverr_func;
static void* rcverr_obj;
static char rcverr_msg[256];

void RCVERR_Init(void)
{
    memset(rcverr_msg, 0, sizeof(rcverr_msg));
    rcverr_func = nullptr;
    rcverr_obj = nullptr;
}

void RCVERR_Finish(void) { RCVERR_Init(); }

void RCVERR_EntryErrFunc(RCV_ERRFN func, void* obj)
{
    rcverr_func = func;
    rcverr_obj = obj;
}

void RCVERR_CallErrFunc(const char* msg)
{
    // The text goes through "%s", so a percent sign in it stays plain text. The callback gets the
    // shared buffer, which the next report overwrites, so it must copy what it wants to keep.
    snprintf(rcverr_msg, sizeof(rcverr_msg), "%s", msg ? msg : "");
    if (rcverr_func)
        rcverr_func(rcverr_obj, rcverr_msg);
}

void RCV_EntryErrFunc(RCV_ERRFN func, void* obj) { RCVERR_EntryErrFunc(func, obj); }

const char* RCV_GetVersion(void) { return rcv_version; }

void RCV_Init(void)
{
    // Only the first of several starts clears the table. It also resets the error function, so one
    // installed earlier is lost.
    if (++rcv_init_count == 1) {
        rcv_version = rcv_build;
        RCVERR_Init();
        memset((void*)rcv_obj, 0, sizeof(rcv_obj));
    }
}

void RCV_Finish(void)
{
    if (rcv_init_count <= 0)
        return;
    // The last finish wipes the whole table, so handles still held then refer to free records.
    if (--rcv_init_count == 0) {
        memset((void*)rcv_obj, 0, sizeof(rcv_obj));
        RCVERR_Finish();
    }
}

RCV_HANDLE RCV_Create(void)
{
    for (RCV_OBJ& r : rcv_obj) {
        if (r.used == 0) {
            // Clearing the record removes the position and totals of its former user.
            memset((void*)&r, 0, sizeof(r));
            r.used = 1;
            r.in_sfreq = RCV_SFREQ_DEFAULT;
            r.out_sfreq = RCV_SFREQ_DEFAULT;
            r.max_smpl = RCV_MAX_SMPL_DEFAULT;
            return &r;
        }
    }
    return nullptr;
}

void RCV_Stop(RCV_HANDLE rcv)
{
    if (rcv == nullptr) {
        RCVERR_CallErrFunc("E00103003:'rcv' is NULL.(RCV_Stop)\n");
        return;
    }
    // Position, previous sample, totals, joints and rates stay in the record for a later start.
    rcv->stat = 0;
    rcv->factor = 0;
    rcv->cnv = nullptr;
}

void RCV_Destroy(RCV_HANDLE rcv)
{
    if (rcv == nullptr) {
        RCVERR_CallErrFunc("E00103001:'rcv' is NULL.(RCV_Destroy)\n");
        return;
    }
    if (rcv->used)
        RCV_Stop(rcv);
    // Clearing used is what makes the record available to RCV_Create again. The joints are only
    // forgotten here, not destroyed.
    memset((void*)rcv, 0, sizeof(*rcv));
}

int32_t RCV_GetStat(RCV_HANDLE rcv)
{
    if (rcv == nullptr) {
        RCVERR_CallErrFunc("E00103015:'rcv' is NULL.(RCV_GetStat)\n");
        return 0;
    }
    return rcv->stat;
}

// A setter may change the converter only while it is stopped.
static bool _rcvSettable(RCV_HANDLE rcv, const char* nullMsg, const char* busyMsg)
{
    if (rcv == nullptr) {
        RCVERR_CallErrFunc(nullMsg);
        return false;
    }
    if (rcv->stat == 1) {
        RCVERR_CallErrFunc(busyMsg);
        return false;
    }
    return true;
}

void RCV_SetInSj(RCV_HANDLE rcv, SJ_HANDLE sj)
{
    if (!_rcvSettable(rcv, "E00103004:'rcv' is NULL.(RCV_SetInSj)\n",
                      "E00112701:Can not set 'sj'. Because RCV is now converting.(RCV_SetInSj)\n"))
        return;
    if (sj == nullptr) {
        RCVERR_CallErrFunc("E00103005:'sj' is NULL.(RCV_SetInSj)\n");
        return;
    }
    rcv->sj_in = sj;
}

void RCV_SetOutSj(RCV_HANDLE rcv, SJ_HANDLE sj)
{
    if (!_rcvSettable(rcv, "E00103006:'rcv' is NULL.(RCV_SetOutSj)\n",
                      "E00112701:Can not set 'sj'. Because RCV is now converting.(RCV_SetOutSj)\n"))
        return;
    if (sj == nullptr) {
        RCVERR_CallErrFunc("E00103007:'sj' is NULL.(RCV_SetOutSj)\n");
        return;
    }
    rcv->sj_out = sj;
}

void RCV_SetInSfreq(RCV_HANDLE rcv, int32_t sfreq)
{
    if (!_rcvSettable(rcv, "E00103008:'rcv' is NULL.(RCV_SetInSfreq)\n",
                      "E00112701:Can not set 'sfreq'. Because RCV is now converting.(RCV_SetInSfreq)\n"))
        return;
    if (sfreq <= 0) {
        RCVERR_CallErrFunc("E00103009:'sfreq' is range outside.(RCV_SetInSfreq)\n");
        return;
    }
    rcv->in_sfreq = sfreq;
}

void RCV_SetOutSfreq(RCV_HANDLE rcv, int32_t sfreq)
{
    if (!_rcvSettable(rcv, "E00103010:'rcv' is NULL.(RCV_SetOutSfreq)\n",
                      "E00112701:Can not set 'sfreq'. Because RCV is now converting.(RCV_SetOutSfreq)\n"))
        return;
    if (sfreq <= 0) {
        RCVERR_CallErrFunc("E00103011:'sfreq' is range outside.(RCV_SetOutSfreq)\n");
        return;
    }
    rcv->out_sfreq = sfreq;
}

void RCV_SetCnvMaxSmpl(RCV_HANDLE rcv, int32_t nsmpl)
{
    if (!_rcvSettable(rcv, "E00112705:'rcv' is NULL.(RCV_SetCnvMaxSmpl)\n",
                      "E00112701:Can not set 'nsmpl'. Because RCV is now converting.(RCV_SetCnvMaxSmpl)\n"))
        return;
    if (nsmpl <= 0) {
        RCVERR_CallErrFunc("E00112706:'nsmpl' is range outside.(RCV_SetCnvMaxSmpl)\n");
        return;
    }
    rcv->max_smpl = nsmpl;
}

void RCV_SetCnvSmpl(RCV_HANDLE rcv, int32_t nsmpl) { RCV_SetCnvMaxSmpl(rcv, nsmpl); }

void RCV_SetCnvMinSmpl(RCV_HANDLE rcv, int32_t nsmpl)
{
    if (!_rcvSettable(rcv, "E001112703:'rcv' is NULL.(RCV_SetCnvMinSmpl)\n",
                      "E00112701:Can not set 'nsmpl'. Because RCV is now converting.(RCV_SetCnvMinSmpl)\n"))
        return;
    if (nsmpl < 0) {
        RCVERR_CallErrFunc("E00112708:'nsmpl' is range outside.(RCV_SetCnvMinSmpl)\n");
        return;
    }
    rcv->min_smpl = nsmpl;
}

int32_t RCV_GetCnvMaxSmpl(RCV_HANDLE rcv) { return rcv ? rcv->max_smpl : -1; }

int32_t RCV_GetCnvMinSmpl(RCV_HANDLE rcv) { return rcv ? rcv->min_smpl : -1; }

int32_t RCV_GetTotalIn(RCV_HANDLE rcv)
{
    if (rcv == nullptr) {
        RCVERR_CallErrFunc("E00103016:'rcv' is NULL.(RCV_GetTotalIn)\n");
        return -1;
    }
    return rcv->total_in;
}

int32_t RCV_GetTotalOut(RCV_HANDLE rcv)
{
    if (rcv == nullptr) {
        RCVERR_CallErrFunc("E00103016:'rcv' is NULL.(RCV_GetTotalOut)\n");
        return -1;
    }
    return rcv->total_out;
}

static int32_t _min(int32_t a, int32_t b) { return a < b ? a : b; }

static void _rcvCopy(RCV_OBJ*, const int16_t* in, int32_t nin, int16_t* out, int32_t nout, int32_t* used,
                     int32_t* made)
{
    int32_t n = _min(nin, nout);
    if (n > 0)
        memcpy(out, in, (size_t)n * 2);
    *used = n;
    *made = n;
}

// Twofold: x(-1), then (x(k-1) + x(k)) >> 1 and x(k) for every input; the
// phase is 1 while the last input is written but not yet its own sample.
static void _rcvTwofold(RCV_OBJ* r, const int16_t* in, int32_t nin, int16_t* out, int32_t nout, int32_t* used,
                        int32_t* made)
{
    // Example from a fresh start (phase 1, last 0) with inputs 100, 200, 300 and space for 4: room
    // is 3 and m is 1, so the outputs are 0, 50, 100 and 150. Two inputs are used, and phase 1
    // makes the next call begin with 200.
    int32_t pos = 0, c = 0;
    int32_t p = r->phase, l = r->last;
    int32_t room = nout - p;
    // The loop stops one input short, which leaves a sample for the odd slot after it. With no
    // input the result would be -1, hence the clamp.
    int32_t m = _min(room >> 1, nin - 1);
    if (m < 0)
        m = 0;
    // Written without a test for space, so nout must be at least 1; _rcvPass ensures it by
    // requiring an output chunk of 2 bytes or more.
    if (p)
        out[pos++] = (int16_t)l;
    for (int32_t i = 0; i < m; i++) {
        int32_t x = in[c++];
        out[pos++] = (int16_t)((l + x) >> 1);
        out[pos++] = (int16_t)x;
        l = x;
    }
    if ((room & 1) && c < nin) {
        int32_t x = in[c++];
        out[pos++] = (int16_t)((l + x) >> 1);
        l = x;
        p = 1;
    } else {
        p = 0;
    }
    r->phase = p;
    r->last = l;
    *used = c;
    *made = pos;
}

// Fills g with the outputs of one input group; returns their count.
typedef int32_t (*RCV_GROUPFN)(RCV_OBJ* r, const int16_t* in, int16_t* g);

static int32_t _rcvGroup3(RCV_OBJ* r, const int16_t* in, int16_t* g)
{
    int32_t a = r->last, s = in[0];
    // The weights 5/8 and 3/8 approximate 2/3 and 1/3 with a shift: going from 0 to 80 gives 30,
    // 50, 80. They add up to one, so the result stays within 16 bits.
    g[0] = (int16_t)((5 * a + 3 * s) >> 3);
    g[1] = (int16_t)((3 * a + 5 * s) >> 3);
    g[2] = (int16_t)s;
    r->last = s;
    return 3;
}

static int32_t _rcvGroup4(RCV_OBJ* r, const int16_t* in, int16_t* g)
{
    int32_t a = r->last, s = in[0];
    // Quarter steps towards the new sample: going from 0 to 100 gives 25, 50, 75, 100.
    g[0] = (int16_t)((3 * a + s) >> 2);
    g[1] = (int16_t)((2 * a + 2 * s) >> 2);
    g[2] = (int16_t)((a + 3 * s) >> 2);
    g[3] = (int16_t)s;
    r->last = s;
    return 4;
}

static int32_t _rcvGroup2To3(RCV_OBJ* r, const int16_t* in, int16_t* g)
{
    int32_t b = r->last, e = in[0], f = in[1];
    // The outputs lie two thirds of an input apart, so b = 0, e = 30, f = 60 give 20, 40, 60.
    g[0] = (int16_t)((b + 2 * e) / 3);
    g[1] = (int16_t)((2 * e + f) / 3);
    g[2] = (int16_t)f;
    r->last = f;
    return 3;
}

// The exact interpolators: carried outputs first, then whole input groups; the
// outputs of a group that do not fit are carried to the next call. The first
// sample of a pair that a chunk ends on is held until its second arrives, so a
// pair may span the end of a ring.
static void _rcvGroups(RCV_OBJ* r, const int16_t* in, int32_t nin, int16_t* out, int32_t nout, int32_t* used,
                       int32_t* made, int32_t group, RCV_GROUPFN fn)
{
    int32_t pos = 0, c = 0;
    // Leftovers go first to keep the order. If they fill the output, the loop below does not run,
    // so the rest of the carry is not overwritten.
    while (r->phase > 0 && pos < nout) {
        out[pos++] = r->carry[0];
        r->carry[0] = r->carry[1];
        r->carry[1] = r->carry[2];
        r->phase--;
    }
    while (pos < nout) {
        // With pairs and 5 inputs, two pairs make 6 outputs, then the fifth sample is held and
        // counted as used; the next call joins it to its first input. For groups of one sample
        // this is true only when the input has run out.
        if (r->held_n + (nin - c) < group) {
            if (c < nin) {
                r->held = in[c++];
                r->held_n = 1;
            }
            break;
        }
        int16_t gin[2];
        int32_t k = 0;
        if (r->held_n) {
            gin[k++] = r->held;
            r->held_n = 0;
        }
        while (k < group)
            gin[k++] = in[c++];
        int16_t g[4];
        int32_t n = fn(r, gin, g);
        k = _min(n, nout - pos);
        memcpy(out + pos, g, (size_t)k * 2);
        pos += k;
        // At least one output was written, so at most 3 of 4 are left, which is what carry can
        // hold. A group of 4 with space for 1 writes g[0] and carries g[1] to g[3] with phase 3.
        r->phase = n - k;
        for (int32_t i = 0; i < n - k; i++)
            r->carry[i] = g[k + i];
    }
    *used = c;
    *made = pos;
}

static void _rcvThreefold(RCV_OBJ* r, const int16_t* in, int32_t nin, int16_t* out, int32_t nout, int32_t* used,
                          int32_t* made)
{
    _rcvGroups(r, in, nin, out, nout, used, made, 1, _rcvGroup3);
}

static void _rcvFourfold(RCV_OBJ* r, const int16_t* in, int32_t nin, int16_t* out, int32_t nout, int32_t* used,
                         int32_t* made)
{
    _rcvGroups(r, in, nin, out, nout, used, made, 1, _rcvGroup4);
}

static void _rcvTwoToThree(RCV_OBJ* r, const int16_t* in, int32_t nin, int16_t* out, int32_t nout, int32_t* used,
                           int32_t* made)
{
    _rcvGroups(r, in, nin, out, nout, used, made, 2, _rcvGroup2To3);
}

// Linear interpolation between the last sample and the current one; the
// current sample is consumed when the Q15 phase passes one.
static void _rcvUp(RCV_OBJ* r, const int16_t* in, int32_t nin, int16_t* out, int32_t nout, int32_t* used,
                   int32_t* made)
{
    int32_t pos = 0, c = 0;
    int32_t phase = r->phase, last = r->last, step = r->step;
    while (pos < nout && c < nin) {
        int32_t s = in[c];
        // phase is below 32768 here, so even the widest difference, 65535 times 32767, fits in 32
        // bits.
        out[pos++] = (int16_t)((((s - last) * phase) >> 15) + last);
        phase += step;
        // An up-conversion has a step of at most 32768, so one subtraction brings phase back into
        // range. Until then the same input serves further outputs.
        if (phase > RCV_ONE - 1) {
            phase -= RCV_ONE;
            last = s;
            c++;
        }
    }
    r->phase = phase;
    r->last = last;
    *used = c;
    *made = pos;
}

// Every output consumes one sample, and one more each time the phase passes
// one. Skips left over when a call ends are taken at the start of the next.
static void _rcvDown(RCV_OBJ* r, const int16_t* in, int32_t nin, int16_t* out, int32_t nout, int32_t* used,
                     int32_t* made)
{
    int32_t pos = 0, c = 0;
    int32_t phase = r->phase, last = r->last, step = r->step;
    for (;;) {
        // From 48000 to 44100 the step is 2897: starting at 0, phase reaches 34764 after 12
        // outputs, so one sample is skipped before the 13th and phase drops to 1996.
        while (phase > RCV_ONE - 1 && c < nin) {
            phase -= RCV_ONE;
            last = in[c++];
        }
        if (phase > RCV_ONE - 1 || pos >= nout || c >= nin)
            break;
        int32_t s = in[c++];
        out[pos++] = (int16_t)((((s - last) * phase) >> 15) + last);
        phase += step;
        last = s;
    }
    r->phase = phase;
    r->last = last;
    *used = c;
    *made = pos;
}

static void _rcvDecimate(RCV_OBJ* r, const int16_t* in, int32_t nin, int16_t* out, int32_t nout, int32_t* used,
                         int32_t* made)
{
    int32_t k = r->factor;
    // Taking at most k inputs per output slot keeps the loop within nout writes. The product is
    // formed in 64 bits because it can exceed 32.
    int64_t lim = (int64_t)k * nout;
    int32_t c = lim < nin ? (int32_t)lim : nin;
    int32_t pos = 0, idx = r->phase;
    while (idx < c) {
        out[pos++] = in[idx];
        idx += k;
    }
    // How far the next wanted sample lies beyond the consumed input. With k = 3, phase 0 and 7
    // inputs, samples 0, 3 and 6 are copied and idx ends at 9, so the next call starts at its
    // index 2.
    r->phase = idx - c;
    *used = c;
    *made = pos;
}

static int32_t _rcvStep(int32_t in, int32_t out)
{
    // Halving both rates roughly keeps their ratio and bounds the result by 32768 * 32768, which
    // fits in 32 bits. 44100 to 48000 becomes 22050 to 24000, a step of 30105.
    while (in > RCV_ONE || out > RCV_ONE) {
        in >>= 1;
        out >>= 1;
    }
    // A tiny output rate may have been halved to 0, and it is the divisor below.
    if (out < 1)
        out = 1;
    return (int32_t)(((int64_t)in * RCV_ONE) / out);
}

static void _rcvCheckParams(RCV_OBJ* r)
{
    // A single missing rate takes the value of the other, which leads to plain copying.
    if (r->in_sfreq <= 0 && r->out_sfreq <= 0) {
        r->in_sfreq = RCV_SFREQ_DEFAULT;
        r->out_sfreq = RCV_SFREQ_DEFAULT;
    } else if (r->in_sfreq <= 0) {
        r->in_sfreq = r->out_sfreq;
    } else if (r->out_sfreq <= 0) {
        r->out_sfreq = r->in_sfreq;
    }
    if (r->max_smpl <= 0)
        r->max_smpl = RCV_MAX_SMPL_DEFAULT;
    if (r->min_smpl < 0)
        r->min_smpl = 0;
    // The conflict is reported but does not stop the start; _rcvPass tests the minimum before it
    // applies the maximum.
    if (r->max_smpl < r->min_smpl)
        RCVERR_CallErrFunc("E00112710:'min_smpl' is larger than 'max_smpl'.(RCV_Start)\n");
}

static void _rcvChoose(RCV_OBJ* r)
{
    // 64 bits, so that high rates times 2, 3 or 4 cannot overflow in the ratio tests.
    int64_t i = r->in_sfreq, o = r->out_sfreq;
    // Carried outputs and a held sample are dropped at every start, even when the stream goes on.
    memset(r->carry, 0, sizeof(r->carry));
    r->held_n = 0;
    // Once input has been consumed, a restart keeps the phase of the decimating and linear
    // converters, and the previous sample of the linear ones. The exact converters begin anew each
    // time.
    bool fresh = r->total_in == 0;
    RCV_CNVFN exact = nullptr;
    int32_t phase = 0;
    if (i == o) {
        exact = _rcvCopy;
        r->factor = 1;
    } else if (o == 2 * i) {
        exact = _rcvTwofold;
        r->factor = 2;
        // With last at 0, phase 1 makes the first output a 0, standing for the sample before the
        // stream.
        phase = 1;
    } else if (o == 3 * i) {
        exact = _rcvThreefold;
        r->factor = 3;
    } else if (o == 4 * i) {
        exact = _rcvFourfold;
        r->factor = 4;
    } else if (2 * o == 3 * i) {
        exact = _rcvTwoToThree;
        r->factor = 1;
    }
    if (exact) {
        r->cnv = exact;
        r->step = 0;
        r->phase = phase;
        r->last = 0;
        return;
    }
    // Equal rates were handled above, so the factor is at least 2: 48000 to 16000 gives 3.
    if (i % o == 0) {
        r->cnv = _rcvDecimate;
        r->factor = (int32_t)(i / o);
        r->step = 0;
        r->last = 0;
        if (fresh)
            r->phase = 0;
        return;
    }
    if (i < o) {
        r->cnv = _rcvUp;
        r->factor = (int32_t)(o / i);
        r->step = _rcvStep(r->in_sfreq, r->out_sfreq);
        // A very low input rate against a high output rate can give a step of 0; phase would then
        // stand still and no input would be consumed.
        if (r->step < 1)
            r->step = 1;
    } else {
        r->cnv = _rcvDown;
        // Rounded up, because some outputs need the extra sample: 48000 to 44100 gives 2.
        r->factor = (int32_t)(i / o) + 1;
        // _rcvDown consumes one sample with each output anyway, so that whole step is taken off
        // here.
        r->step = _rcvStep(r->in_sfreq, r->out_sfreq) - RCV_ONE;
    }
    if (fresh) {
        r->phase = 0;
        r->last = 0;
    }
}

void RCV_Start(RCV_HANDLE rcv)
{
    if (rcv == nullptr) {
        RCVERR_CallErrFunc("E00103002:'rcv' is NULL.(RCV_Start)\n");
        return;
    }
    if (rcv->sj_in == nullptr || rcv->sj_out == nullptr) {
        RCVERR_CallErrFunc("E00103017:'rcv->sj_in' or 'rcv->sj_out is NULL.(RCV_Start)\n");
        return;
    }
    _rcvCheckParams(rcv);
    _rcvChoose(rcv);
    rcv->stat = 1;
}

// Input samples a pass may take for t outputs. Up-conversions need at most
// t / factor + 1; conversions down need factor samples per output, which the
// converters cut to what the outputs really use.
static int32_t _rcvBudget(const RCV_OBJ* r, int32_t t)
{
    if (r->in_sfreq <= r->out_sfreq)
        return t / r->factor + 1;
    int64_t b = (int64_t)t * r->factor;
    return b > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)b;
}

// Hands back the used front of a chunk to one line and the rest to the other.
static void _rcvReturn(SJ_HANDLE sj, SJ_CHUNK* ck, int32_t nbyte, int32_t usedLine, int32_t restLine)
{
    SJ_CHUNK front, rest;
    // The rest is ungot rather than put, so the samples not yet used are read again first, in
    // their old order.
    SJ_SplitChunk(ck, nbyte, &front, &rest);
    sj->vtbl->PutChunk(sj, usedLine, &front);
    sj->vtbl->UngetChunk(sj, restLine, &rest);
}

static void _rcvPass(RCV_OBJ* r)
{
    SJ_HANDLE in = r->sj_in, out = r->sj_out;
    int32_t a = in->vtbl->GetNumData(in, SJ_LIN_DATA) / 2;
    int32_t f = out->vtbl->GetNumData(out, SJ_LIN_FREE) / 2;
    // Without a whole input sample nothing runs, so carried outputs also wait for new input.
    if (a < 1 || f < 1)
        return;
    int32_t p;
    // The integer product is used only when it fits: at an output rate of 48000 that is up to
    // 44739 input samples. 1000 samples from 44100 to 48000 give 1088 outputs.
    if (0x7FFFFFFF / r->out_sfreq >= a)
        p = a * r->out_sfreq / r->in_sfreq;
    else
        p = (int32_t)((double)a * r->out_sfreq / r->in_sfreq);
    int32_t t = _min(f, p);
    // Nothing has been taken from the joints yet, so a pass that waits here leaves the data
    // untouched.
    if (t < r->min_smpl || t < 1)
        return;
    t = _min(t, r->max_smpl);
    int32_t budget = _rcvBudget(r, t);
    int32_t consumed = 0, produced = 0;
    // A chunk may be shorter than asked for, for instance at the end of a ring, so turns repeat
    // until t outputs exist.
    while (produced < t) {
        SJ_CHUNK ci = {nullptr, 0}, co = {nullptr, 0};
        // Once the budget is spent, ci stays empty but the converter still runs, so that it can
        // write pending outputs.
        int32_t want = budget - consumed;
        // Doubling a larger count would overflow; 0x7FFFFFFE is the largest even byte count.
        if (want > 0)
            in->vtbl->GetChunk(in, SJ_LIN_DATA, want > 0x3FFFFFFF ? 0x7FFFFFFE : want * 2, &ci);
        out->vtbl->GetChunk(out, SJ_LIN_FREE, (t - produced) * 2, &co);
        int32_t u = 0, m = 0;
        if (co.len >= 2)
            r->cnv(r, reinterpret_cast<const int16_t*>(ci.data), ci.len / 2, reinterpret_cast<int16_t*>(co.data),
                   co.len / 2, &u, &m);
        // This also runs when the converter did not: u and m are then 0 and both chunks go back
        // whole. No chunk is kept from one turn to the next.
        _rcvReturn(in, &ci, u * 2, SJ_LIN_FREE, SJ_LIN_DATA);
        _rcvReturn(out, &co, m * 2, SJ_LIN_DATA, SJ_LIN_FREE);
        // Added as unsigned, so the totals of a long stream wrap around without signed overflow.
        r->total_in = (int32_t)((uint32_t)r->total_in + (uint32_t)u);
        r->total_out = (int32_t)((uint32_t)r->total_out + (uint32_t)m);
        consumed += u;
        produced += m;
        // Without progress on either side the loop would never end.
        if (u == 0 && m == 0)
            break;
    }
}

void RCV_ExecHndl(RCV_HANDLE rcv)
{
    if (rcv == nullptr) {
        RCVERR_CallErrFunc("E00103014:'rcv' is NULL.(RCV_ExecHndl)\n");
        return;
    }
    if (rcv->stat == 1 && rcv->cnv)
        _rcvPass(rcv);
}

void RCV_ExecServer(void)
{
    for (RCV_OBJ& r : rcv_obj)
        if (r.used && r.stat == 1)
            RCV_ExecHndl(&r);
}
