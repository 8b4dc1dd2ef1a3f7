/*
 * Reads KDX headers and decodes KDX ADPCM and 16-bit PCM into one ring of floats per channel. Each
 * Execute reads a header if none is in force, takes chunks from the input and output rings,
 * decodes as much as data and space both allow, and hands the chunks back with the amount used.
 * The ADPCM core carries two past samples per channel from block to block, so it must be reset and
 * then given its channel count, coefficients and start samples before the first block. Start moves
 * an idle or ended decoder to decoding, and running out of data ends it until more arrives.
 */
#include "middleware/audio/kel_kdxdec.h"

#include <cmath>
#include <cstring>

#include "middleware/base/kel_error.h"
#include "middleware/kdx/kdx_hdr.h"

// Sign-extends a 4-bit code: 0 to 7 stand for themselves and 8 to 15 for -8 to -1, so code 13
// reads as -3.
const int32_t KelKdxQtbl[16] = {0, 1, 2, 3, 4, 5, 6, 7, -8, -7, -6, -5, -4, -3, -2, -1};
const float KelKdxQtblf[16] = {0, 1, 2, 3, 4, 5, 6, 7, -8, -7, -6, -5, -4, -3, -2, -1};
const char* kelkdxdec_ver_str = "\nKEL KDX Decoder/VARENHOLT_JR Ver.1.00.04 Build:Aug  1 2008 15:14:14\n";
static const char* kel_verstr_ptr = nullptr;

namespace {
// Two scale bytes and 16 bytes of paired 4-bit codes give the 32 samples of one channel.
const int32_t kBlockBytes = 18;
const int32_t kBlockSamples = 32;
// Added to the float history after each block: the float with bits 0x36000100.
const float kHistoryOffset = 1.9074068e-6f;

// Bytes are put together one at a time, so the data may have any alignment and the host any byte
// order. The results are unsigned, and callers cast to int16_t where a field is signed.
uint32_t be16(const uint8_t* p) { return ((uint32_t)p[0] << 8) | p[1]; }
uint32_t be32(const uint8_t* p) { return (be16(p) << 16) | be16(p + 2); }
uint32_t le32(const uint8_t* p) { return p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24); }

// Version, magic and header offset checks of the loop and AINF readers for a
// version-4 header of three or more channels; stores the loop block offset.
int32_t checkWideHeader(const uint8_t* buf, int32_t len, int32_t need, int32_t* lofs)
{
    if (len < need)
        return -1;
    if (buf[0] != 0x80 || buf[1] != 0x00)
        return -2;
    // The length field leaves out the first four bytes, hence need - 4. For three channels the
    // loop reader asks for 4 * 3 + 52 = 64 bytes, so the field must be at least 60. It is read as
    // signed, so 0x8000 and above fail as well.
    if ((int16_t)be16(buf + 2) < need - 4)
        return -1;
    *lofs = 32;
    return 0;
}

bool isWide(const uint8_t* buf, int32_t len)
{
    // The length test comes before buf[7] in the chain, which keeps that read inside the buffer. A
    // channel byte of 0x80 or more reads as negative and does not count as wide.
    uint8_t version = 0, flags = 0;
    return KDX_DecodeInfoExVer(buf, len, &version, &flags) == 0 && version == 4 && len > 7 && (int8_t)buf[7] >= 3;
}
}

int32_t kelKdxDec_DecodeInfoVer(const uint8_t* buf, int32_t len, uint8_t* version, uint8_t* byte19)
{
    return KDX_DecodeInfoExVer(buf, len, version, byte19);
}

int32_t kelKdxDec_DecodeBasicInfo(const uint8_t* buf, int32_t len, int32_t* hdrlen, uint8_t* type, uint8_t* bits,
                                  uint8_t* blksize, uint8_t* nch, int32_t* rate, int32_t* total, int32_t* blksmpl)
{
    return KDX_DecodeInfo(buf, len, hdrlen, type, bits, blksize, nch, rate, total, blksmpl);
}

int32_t kelKdxDec_DecodeInfoExADPCM2(const uint8_t* buf, int32_t len, uint16_t* cutoff)
{
    return KDX_DecodeInfoExADPCM2(buf, len, cutoff);
}

int32_t kelKdxDec_DecodeFooter(const uint8_t* buf, int32_t len, int32_t* ftrlen)
{
    return KDX_DecodeFooter(buf, len, ftrlen);
}

// The caller must have at least 8 bytes. The byte is signed, so 0x80 and above come out negative
// and a loop over the channels does not run.
int32_t kelKdxDec_DecodeNumChun(const uint8_t* buf) { return (int8_t)buf[7]; }

// Gets the two samples that precede the first block of each channel, which the predictor starts
// from. s1 and s2 need room for eight channels.
int32_t kelKdxDec_DecodeInfoInitialDelay(const uint8_t* buf, int32_t len, int16_t* s1, int16_t* s2)
{
    uint8_t version = 0, b19 = 0;
    int32_t r = kelKdxDec_DecodeInfoVer(buf, len, &version, &b19);
    if (r != 0)
        return r;
    // No start samples are read below version 4. The first two channels get zeros and further
    // entries keep what the caller had in them.
    if (version < 4) {
        s1[0] = s1[1] = s2[0] = s2[1] = 0;
        return 0;
    }
    int32_t n = (int16_t)be16(buf + 2);
    // The field does not count its first four bytes, so 28 stands for a header of 32 bytes.
    if (n < 28)
        return -1;
    int32_t channels = kelKdxDec_DecodeNumChun(buf);
    // Channel i owns bytes 24 + 4i to 27 + 4i, so channel 2 ends at 36, which must fit in both the
    // header's n + 4 bytes and len. When a later channel fails, the earlier ones stay stored.
    for (int32_t i = 0; i < channels && i < 8; i++) {
        // Never past the header or the bytes given.
        if (28 + 4 * i > n + 4 || 28 + 4 * i > len)
            return -1;
        s1[i] = (int16_t)be16(buf + 24 + 4 * i);
        s2[i] = (int16_t)be16(buf + 26 + 4 * i);
    }
    return 0;
}

// A header that is not wide goes to the KDX library reader. For a wide one the loop count is
// cleared before the checks, so a header that fails them reads as having no loop.
int32_t kelKdxDec_DecodeInfoLoop(const uint8_t* buf, int32_t len, int32_t* ins, int16_t* nloop, int16_t* type,
                                 int32_t* startSmpl, int32_t* startByte, int32_t* endSmpl, int32_t* endByte)
{
    if (!isWide(buf, len))
        return KDX_DecodeInfoExLoop(buf, len, ins, nloop, type, startSmpl, startByte, endSmpl, endByte);
    *nloop = 0;
    int32_t l = 0;
    int32_t r = checkWideHeader(buf, len, 4 * (int8_t)buf[7] + 52, &l);
    if (r != 0)
        return r;
    *ins = (int16_t)be16(buf + l);
    *nloop = (int16_t)be16(buf + l + 2);
    // Exactly one loop is accepted. With another count *nloop keeps the value read and the loop
    // points are left untouched.
    if (*nloop != 1)
        return -2;
    *type = (int16_t)be16(buf + l + 6);
    *startSmpl = (int32_t)be32(buf + l + 8);
    *startByte = (int32_t)be32(buf + l + 12);
    *endSmpl = (int32_t)be32(buf + l + 16);
    *endByte = (int32_t)be32(buf + l + 20);
    return 0;
}

int32_t kelKdxDec_DecodeInfoAinf(const uint8_t* buf, int32_t len, int32_t* ainfLen, uint8_t* id, int16_t* volume,
                                 int16_t* pan)
{
    if (!isWide(buf, len))
        return KDX_DecodeInfoAinf(buf, len, ainfLen, id, volume, pan);
    *ainfLen = 0;
    int32_t ch = (int8_t)buf[7];
    int32_t l = 0;
    int32_t r = checkWideHeader(buf, len, 4 * ch + 64, &l);
    if (r != 0)
        return r;
    int32_t base = 4 * ch + 24;
    // The AINF block lies 20 bytes further on when a loop is present. With four channels base is
    // 40, which puts the block at 44 without a loop and at 64 with one.
    int32_t pos = be16(buf + l + 2) == 0 ? base + 4 : base + 24;
    if (pos + 4 > len)
        return -1;
    // The mark is tested before the full 32-byte length, so a header with no block returns -2 and
    // one whose block is cut short returns -1.
    if (memcmp(buf + pos, "AINF", 4) != 0)
        return -2;
    if (pos + 32 > len)
        return -1;
    *ainfLen = (int32_t)be32(buf + pos + 4);
    memcpy(id, buf + pos + 8, 16);
    *volume = (int16_t)be16(buf + pos + 24);
    pan[0] = (int16_t)be16(buf + pos + 28);
    pan[1] = (int16_t)be16(buf + pos + 30);
    return 0;
}

int32_t kelKdxDec_IsFormat(const uint8_t* buf, int32_t len)
{
    static const uint8_t mark[6] = {0x28, 0x63, 0x29, 0x43, 0x52, 0x49};
    if (len < 16 || len > 32768 || buf[0] != 0x80 || buf[1] != 0x00)
        return 0;
    // The mark fills the last six bytes of the header, from n - 2 to n + 3. With n = 60 the header
    // has 64 bytes and the mark starts at 58; n below 2 would put the start before the buffer.
    int32_t n = (int32_t)be16(buf + 2);
    if (len < n + 4 || n < 2)
        return 0;
    return memcmp(buf + n - 2, mark, 6) == 0 ? 1 : 0;
}

// The basic fields alone decide the result, which is the header length or 0. The results of the
// other readers are dropped, so a header without a loop or an AINF block is still accepted.
int32_t kelKdxDec_DecodeHeader(const uint8_t* buf, int32_t len, _kel_kdxdec_info* info)
{
    kel_verstr_ptr = kelkdxdec_ver_str;
    (void)kel_verstr_ptr;
    int32_t hdrlen = 0;
    kelKdxDec_DecodeInfoVer(buf, len, &info->version, &info->reserved19);
    int32_t r = kelKdxDec_DecodeBasicInfo(buf, len, &hdrlen, &info->encodingType, &info->bitsPerSample,
                                          &info->blockSize, &info->channels, &info->samplingRate,
                                          &info->totalSamples, &info->samplesPerBlock);
    kelKdxDec_DecodeInfoInitialDelay(buf, len, info->s1, info->s2);
    kelKdxDec_DecodeInfoLoop(buf, len, &info->loopInsertion, &info->numLoops, &info->loopType,
                             &info->loopStartSample, &info->loopStartByte, &info->loopEndSample,
                             &info->loopEndByte);
    int32_t ainfLen = 0;
    kelKdxDec_DecodeInfoAinf(buf, len, &ainfLen, info->ainfId, &info->ainfVolume, info->ainfPan);
    kelKdxDec_DecodeInfoExADPCM2(buf, len, &info->cutoff);
    return r == 0 ? hdrlen : 0;
}

// Clears the channel count and the coefficients along with the histories, so the setters must run
// after it.
void kelKdxDecCore_Reset(_kel_kdxdec_core* core) { memset(core, 0, sizeof(*core)); }

void kelKdxDecCore_SetNumChan(_kel_kdxdec_core* core, int32_t n) { core->channels = (uint8_t)n; }

// Turns the cutoff into two prediction coefficients with 12 fractional bits. At 500 Hz and a rate
// of 48000, a is about 0.41635 and c about 0.90336, which gives c1 = 7400 and c2 = -3342 after
// truncation.
void kelKdxDecCore_SetCutoffFreqency(_kel_kdxdec_core* core, int32_t frequency, int32_t rate)
{
    if (rate <= 0)
        return;  // a corrupt rate keeps the coefficients as they are
    const float pi = 3.14159265358979f;
    float a = std::sqrt(2.0f) - std::cos(2.0f * pi * (float)frequency / (float)rate);
    float b = std::sqrt(2.0f) - 1.0f;
    // This is a * a - b * b, written as a product to lose less precision when a and b are close.
    // Rounding can still take it just below 0, so it is clamped before the square root.
    float d = (a - b) * (a + b);
    float c = (a - std::sqrt(d < 0.0f ? 0.0f : d)) / b;
    core->c1 = (int16_t)(int32_t)(c * 2.0f * 4096.0f);
    core->c2 = (int16_t)(int32_t)(-c * c * 4096.0f);
}

// Fills both histories, so either the integer or the float decoder can follow. The float one is
// scaled so that 32767 becomes 1.0, and a channel outside 0 to 7 is ignored.
void kelKdxDecCore_SetDlyVal(_kel_kdxdec_core* core, int32_t channel, int16_t s1, int16_t s2)
{
    if (channel < 0 || channel >= 8)
        return;
    core->hist[channel][0] = s1;
    core->hist[channel][1] = s2;
    core->histf[channel][0] = (float)s1 / 32767.0f;
    core->histf[channel][1] = (float)s2 / 32767.0f;
}

namespace {
// A frame is one block for each channel. With 2 channels, 180 bytes, space for 100 samples and 33
// wanted, the limits are 5, 3 and 2 frames, so 2 are decoded. Wanted samples round up, so a caller
// can get up to 31 more than it asked for. The division needs channels above 0, which both
// decoders check first.
int32_t frameCount(int32_t wanted, int32_t size, int32_t channels, int32_t space)
{
    int32_t f = size / (channels * kBlockBytes);
    if (space / kBlockSamples < f)
        f = space / kBlockSamples;
    int32_t w = wanted <= 0 ? 0 : (wanted + kBlockSamples - 1) / kBlockSamples;
    return w < f ? w : f;
}
}

// Returns samples per channel, while *used counts input bytes over all channels. A channel count
// that differs from the core's is reported and consumes nothing.
int32_t kelKdxDecCore_DecodeFloat32(_kel_kdxdec_core* core, int32_t wanted, const uint8_t* data, int32_t size,
                                    int32_t* used, int32_t channels, float** outputs, int32_t space)
{
    *used = 0;
    if (channels != core->channels || channels <= 0 || channels > 8) {
        kelErr_NotifyPrmArray(0, "E05122201A", channels, core->channels, 0);
        return 0;
    }
    int32_t frames = frameCount(wanted, size, channels, space);
    const float c1 = (float)core->c1 / 4096.0f, c2 = (float)core->c2 / 4096.0f;
    for (int32_t i = 0; i < frames; i++) {
        for (int32_t j = 0; j < channels; j++) {
            const uint8_t* blk = data + (i * channels + j) * kBlockBytes;
            // A set top bit means this is not a sample block; a KDX header, for one, starts with
            // 0x80. The counts go back to the last whole frame, so the channels stay in step.
            if (blk[0] >= 0x80) {
                *used = channels * i * kBlockBytes;
                return i * kBlockSamples;
            }
            // The low 13 bits plus 1 give a scale from 1 to 8192. Bytes 0x01 0xFF give 512, so k
            // is 512 / 32768 = 0.015625 and a code of -3 adds -0.046875.
            float k = (float)(((blk[0] << 8 | blk[1]) & 0x1FFF) + 1) / 32768.0f;
            float s1 = core->histf[j][0], s2 = core->histf[j][1];
            float* out = outputs[j] + i * kBlockSamples;
            for (int32_t n = 0; n < kBlockSamples; n++) {
                uint8_t byte = blk[2 + n / 2];
                // The high half of a byte comes first: 0x3D gives code 3 and then code 13, which
                // stands for -3.
                int q = (n & 1) ? (byte & 15) : (byte >> 4);
                // The result is not clamped, so float output can go beyond 1.0 in either
                // direction.
                float s = k * KelKdxQtblf[q] + c1 * s1 + c2 * s2;
                out[n] = s;
                s2 = s1;
                s1 = s;
            }
            core->histf[j][0] = s1 + kHistoryOffset;
            core->histf[j][1] = s2 + kHistoryOffset;
        }
    }
    *used = channels * frames * kBlockBytes;
    return frames * kBlockSamples;
}

// Integer counterpart of the float decoder, with the same block walk, stop rule and return values.
// It reads and updates hist instead of histf, so one stream should stay with one of the two.
int32_t kelKdxDecCore_Decode(_kel_kdxdec_core* core, int32_t wanted, const uint8_t* data, int32_t size,
                             int32_t* used, int32_t channels, int16_t** outputs, int32_t space)
{
    *used = 0;
    if (channels != core->channels || channels <= 0 || channels > 8) {
        kelErr_NotifyPrmArray(0, "E05063001A", channels, core->channels, 0);
        return 0;
    }
    int32_t frames = frameCount(wanted, size, channels, space);
    for (int32_t i = 0; i < frames; i++) {
        for (int32_t j = 0; j < channels; j++) {
            const uint8_t* blk = data + (i * channels + j) * kBlockBytes;
            if (blk[0] >= 0x80) {
                *used = channels * i * kBlockBytes;
                return i * kBlockSamples;
            }
            int32_t scale = ((blk[0] << 8 | blk[1]) & 0x1FFF) + 1;
            int32_t s1 = core->hist[j][0], s2 = core->hist[j][1];
            int16_t* out = outputs[j] + i * kBlockSamples;
            for (int32_t n = 0; n < kBlockSamples; n++) {
                uint8_t byte = blk[2 + n / 2];
                int q = (n & 1) ? (byte & 15) : (byte >> 4);
                // The shift removes the 12 fractional bits of the coefficients. With c1 = 7400, c2
                // = -3342, s1 = 1000 and s2 = 900 the prediction is 4392200 >> 12 = 1072, and a
                // scale of 512 with code 3 adds 1536 to make 2608.
                int32_t s = scale * KelKdxQtbl[q] + ((core->c1 * s1 + core->c2 * s2) >> 12);
                // Clamped before it enters the history, so prediction continues from the value
                // that was output and the history fits in 16 bits.
                s = s < -32768 ? -32768 : (s > 32767 ? 32767 : s);
                out[n] = (int16_t)s;
                s2 = s1;
                s1 = s;
            }
            core->hist[j][0] = (int16_t)s1;
            core->hist[j][1] = (int16_t)s2;
        }
    }
    *used = channels * frames * kBlockBytes;
    return frames * kBlockSamples;
}

KelAcDecoder::KelAcDecoder(KelSjObj* input, KelSjObj* const* outputs, uint32_t numOutputs) : input_(input)
{
    // Rings beyond MAX_CHANNELS are left out, and a null array is tested before it is read.
    for (uint32_t c = 0; c < numOutputs && c < MAX_CHANNELS && outputs != nullptr; c++)
        outputs_[c] = outputs[c];
}

void KelAcDecoder::Start()
{
    // A call while decoding changes nothing, so the sample count of a running stream is kept.
    if (state_ != STATE_IDLE && state_ != STATE_ENDED)
        return;
    run_ = 1;
    state_ = STATE_DECODING;
    inputEnd_ = 0;
    decoded_ = 0;
}

// On success the chunks stay taken and the caller must return them with kelSj_PutInputChunk. Rings
// with 400 and 256 free bytes hold 100 and 64 floats, so the result is 64. On 0 no chunk is held.
int32_t KelAcDecoder::_getOutputSpace(int32_t channels, SJ_CHUNK* chunks)
{
    int32_t space = 0x7FFFFFFF;
    int32_t got = 0;
    for (; got < channels; got++) {
        if (outputs_[got] == nullptr)
            break;
        kelSj_GetChunk(outputs_[got], 0, 0xFFFFFFFFu, &chunks[got]);
        int32_t floats = chunks[got].len / 4;
        if (floats <= 0)
            break;
        // Every ring takes the same count: the smallest space of all.
        if (floats < space)
            space = floats;
    }
    if (got == channels)
        return space;
    // The ring at index got was the one that failed. Its chunk had been taken if it was merely too
    // small, so the loop includes it; a null ring gave no chunk and is skipped.
    for (int32_t c = 0; c < got + 1 && c < channels; c++)
        if (outputs_[c] != nullptr)
            kelSj_UngetChunk(outputs_[c], 0, &chunks[c]);
    return 0;
}

void KelAcDecoder::_checkInputEnd()
{
    // Both conditions are needed, since bytes may still wait in the ring after the end of input
    // has been flagged.
    if (inputEnd_ && kelSj_GetTotalSize(input_, 1) == 0)
        state_ = STATE_ENDED;
}

KelAcDecoderKdx* KelAcDecoderKdx::Create(_kelheap_struct* heap, KelSjObj* input, KelSjObj* const* outputs,
                                         uint32_t numOutputs)
{
    return new (heap, KEL_HEAP_TYPE_FIX, "KelAcDecoderKdx", 4) KelAcDecoderKdx(input, outputs, numOutputs);
}

// Removes a footer at the front of the input and clears headerRead_, so that the next data is read
// as a new header. With no footer there, the whole chunk goes back and the ring is as before.
int32_t KelAcDecoderKdx::_consumeFooter()
{
    SJ_CHUNK ck;
    kelSj_GetChunk(input_, 1, 0xFFFFFFFFu, &ck);
    int32_t ftr = 0;
    if (ck.len > 0 && kelKdxDec_DecodeFooter((const uint8_t*)ck.data, ck.len, &ftr) == 0 && ftr > 0 &&
        ftr <= ck.len) {
        kelSj_PutOutputChunk(input_, &ck, (uint32_t)ftr);
        headerRead_ = 0;
        return 1;
    }
    kelSj_UngetChunk(input_, 1, &ck);
    return 0;
}

void KelAcDecoderKdx::Execute(unsigned int)
{
    // A round ends in a return unless a footer was removed. Then the next round looks for another
    // header in the same call, up to 16 times.
    for (int round = 0; round < 16; round++) {
        if (input_ == nullptr)
            return;
        if (!run_)
            state_ = STATE_IDLE;
        if (state_ != STATE_DECODING) {
            if (!run_) {
                state_ = STATE_IDLE;
                return;
            }
            // More than 18 waiting bytes wake an ended decoder. This call still returns, and
            // decoding resumes on the next one.
            if (state_ == STATE_ENDED && kelSj_GetTotalSize(input_, 1) > (uint32_t)kBlockBytes)
                state_ = STATE_DECODING;
            return;
        }
        if (!headerRead_) {
            SJ_CHUNK ck;
            kelSj_GetChunk(input_, 1, 0xFFFFFFFFu, &ck);
            int32_t hdr = ck.len > 0 ? kelKdxDec_DecodeHeader((const uint8_t*)ck.data, ck.len, &info_) : 0;
            // A header that is not yet whole in the chunk gives no usable length here. The bytes
            // then go back unread, and a later call tries again with more data.
            if (hdr > 0 && hdr <= ck.len && info_.channels >= 1 && info_.channels <= MAX_CHANNELS) {
                total_ = info_.totalSamples;
                channels_ = info_.channels;
                samplingRate_ = (float)info_.samplingRate;
                headerRead_ = 1;
                decoded_ = 0;
                // The reset comes first because it would wipe the channel count, coefficients and
                // start samples set below.
                kelKdxDecCore_Reset(corePtr_);
                kelKdxDecCore_SetNumChan(corePtr_, channels_);
                kelKdxDecCore_SetCutoffFreqency(corePtr_, info_.cutoff, info_.samplingRate);
                for (int32_t c = 0; c < channels_; c++)
                    kelKdxDecCore_SetDlyVal(corePtr_, c, info_.s1[c], info_.s2[c]);
                kelSj_PutOutputChunk(input_, &ck, (uint32_t)hdr);
            } else {
                kelSj_UngetChunk(input_, 1, &ck);
                _checkInputEnd();
                return;
            }
        }
        // A footer must be taken out before the block decoder gets to see its bytes.
        if (_consumeFooter())
            continue;
        SJ_CHUNK outs[MAX_CHANNELS];
        int32_t space = _getOutputSpace(channels_, outs);
        // _getOutputSpace has already returned its chunks in this case, and no input has been
        // taken yet.
        if (space == 0)
            return;
        SJ_CHUNK ck;
        kelSj_GetChunk(input_, 1, 0xFFFFFFFFu, &ck);
        float* dst[MAX_CHANNELS];
        for (int32_t c = 0; c < channels_; c++)
            dst[c] = (float*)outs[c].data;
        // A stream with a loop is fed its loop region again and again, so its
        // samples are not counted against the header's total, and running out
        // of input only means the next pass has not arrived yet.
        const bool looped = info_.numLoops != 0;
        int32_t wanted = looped ? space : total_ - decoded_;
        int32_t used = 0;
        int32_t n = ck.len > 0 ? kelKdxDecCore_DecodeFloat32(corePtr_, wanted, (const uint8_t*)ck.data, ck.len,
                                                             &used, channels_, dst, space)
                               : 0;
        // Decoding works in whole blocks and can pass the total. With 1000 samples in all and 960
        // done, 40 are wanted but two blocks give 64; n is cut to 40 while used still covers both
        // blocks.
        if (n > wanted)
            n = wanted < 0 ? 0 : wanted;
        decoded_ += n;
        if (ck.len > 0)
            kelSj_PutOutputChunk(input_, &ck, (uint32_t)used);
        // Runs for n = 0 too, because the chunks taken from the output rings must go back. The
        // rings count bytes, hence 4 for each float.
        for (int32_t c = 0; c < channels_; c++)
            kelSj_PutInputChunk(outputs_[c], &outs[c], (uint32_t)n * 4);
        if (_consumeFooter())
            continue;
        // At most 18 leftover bytes count as nothing more to decode, the same limit that wakes an
        // ended decoder.
        if (!looped && decoded_ >= total_ && kelSj_GetTotalSize(input_, 1) <= (uint32_t)kBlockBytes)
            state_ = STATE_ENDED;
        _checkInputEnd();
        return;
    }
}

KelAcDecoderSwLpcm* KelAcDecoderSwLpcm::Create(_kelheap_struct* heap, KelSjObj* input, KelSjObj* const* outputs,
                                               uint32_t numOutputs)
{
    return new (heap, KEL_HEAP_TYPE_FIX, "KelAcDecoderSwLpcm", 4) KelAcDecoderSwLpcm(input, outputs, numOutputs);
}

// Expects the plain 44-byte WAV layout with 16-bit little-endian samples straight after it,
// interleaved by channel. Fields are read at fixed offsets, so a file with further chunks before
// its samples does not fit.
void KelAcDecoderSwLpcm::Execute(unsigned int)
{
    const uint32_t kHeader = 44;
    for (int round = 0; round < 16; round++) {
        if (input_ == nullptr)
            return;
        if (!run_)
            state_ = STATE_IDLE;
        if (state_ != STATE_DECODING) {
            // New data after an end, such as the next pass of a loop, starts
            // the decoder again, as with KDX streams.
            if (state_ == STATE_ENDED && kelSj_GetTotalSize(input_, 1) > kHeader)
                state_ = STATE_DECODING;
            return;
        }
        if (!headerRead_) {
            SJ_CHUNK ck;
            kelSj_GetChunk(input_, 1, 0xFFFFFFFFu, &ck);
            // Waits until the whole header lies in one chunk, and ends the stream if the input is
            // over before that.
            if (ck.len < (int32_t)kHeader) {
                kelSj_UngetChunk(input_, 1, &ck);
                _checkInputEnd();
                return;
            }
            const uint8_t* h = (const uint8_t*)ck.data;
            int32_t channels = (int8_t)h[22];
            int32_t align = (int8_t)h[32];
            if (channels < 1 || channels > MAX_CHANNELS || align <= 0) {
                // Refused: nothing to decode from a header without channels.
                kelSj_UngetChunk(input_, 1, &ck);
                state_ = STATE_ENDED;
                return;
            }
            channels_ = channels;
            samplingRate_ = (float)le32(h + 24);
            // Data bytes over bytes per frame give frames: 176400 / 4 = 44100 for 16-bit stereo.
            total_ = (int32_t)le32(h + 40) / align;
            headerRead_ = 1;
            decoded_ = 0;
            kelSj_PutOutputChunk(input_, &ck, kHeader);
        }
        // A clip that is finished, or whose header announced no samples, makes way for the next
        // header.
        if (decoded_ >= total_) {
            headerRead_ = 0;
            continue;
        }
        SJ_CHUNK outs[MAX_CHANNELS];
        int32_t space = _getOutputSpace(channels_, outs);
        if (space == 0)
            return;
        SJ_CHUNK ck;
        kelSj_GetChunk(input_, 1, 0xFFFFFFFFu, &ck);
        // Counts whole frames only: with two channels 4099 bytes make 1024 frames, and the last 3
        // bytes stay in the ring for the next call.
        int32_t frames = ck.len / (channels_ * 2);
        if (space < frames)
            frames = space;
        // Stops at the end of this clip, so that a following header is not played as sound.
        if (total_ - decoded_ < frames)
            frames = total_ - decoded_;
        const uint8_t* p = (const uint8_t*)ck.data;
        for (int32_t f = 0; f < frames; f++) {
            for (int32_t c = 0; c < channels_; c++, p += 2) {
                // Joins the low and high byte into a signed sample. The two divisors below map
                // -32768 to exactly -1.0 and 32767 to exactly 1.0.
                int16_t v = (int16_t)(p[0] | (p[1] << 8));
                ((float*)outs[c].data)[f] = v < 0 ? (float)v / 32768.0f : (float)v / 32767.0f;
            }
        }
        decoded_ += frames;
        if (ck.len > 0)
            kelSj_PutOutputChunk(input_, &ck, (uint32_t)(frames * channels_ * 2));
        for (int32_t c = 0; c < channels_; c++)
            kelSj_PutInputChunk(outputs_[c], &outs[c], (uint32_t)frames * 4);
        // With 44 bytes or fewer waiting there is no next clip to start, so the state becomes
        // ended and the next round returns at its state check. With more, that round reads the
        // next header.
        if (decoded_ >= total_) {
            if (kelSj_GetTotalSize(input_, 1) <= kHeader)
                state_ = STATE_ENDED;
            headerRead_ = 0;
            continue;
        }
        _checkInputEnd();
        return;
    }
}
