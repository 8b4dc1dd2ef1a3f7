// The renderer's sound decoders: KDX ADPCM streams (header readers and a
// float block expander of their own) and 16-bit PCM in a WAVE container,
// each from a byte ring into one float ring per channel.
#pragma once
#include <cstdint>

#include "middleware/base/kel_allocator.h"
#include "middleware/base/kel_sj.h"

struct _kel_kdxdec_info {
    uint8_t version;
    uint8_t reserved19;
    uint8_t encodingType;
    uint8_t bitsPerSample;
    uint8_t blockSize;
    uint8_t channels;
    int32_t samplingRate;
    int32_t totalSamples;
    int32_t samplesPerBlock;
    uint16_t cutoff;
    int16_t s1[8];
    int16_t s2[8];
    int32_t loopInsertion;
    int16_t numLoops;
    int16_t loopType;
    int32_t loopStartSample;
    int32_t loopStartByte;
    int32_t loopEndSample;
    int32_t loopEndByte;
    uint8_t ainfId[16];
    int16_t ainfVolume;
    int16_t ainfPan[2];
};

struct _kel_kdxdec_core {
    uint8_t channels;
    uint16_t reserved[3];
    int16_t c1, c2;
    int16_t hist[8][2];
    float histf[8][2];
};

extern const int32_t KelKdxQtbl[16];
extern const float KelKdxQtblf[16];
extern const char* kelkdxdec_ver_str;

// Header length N + 4, or 0 when the basic information cannot be read.
int32_t kelKdxDec_DecodeHeader(const uint8_t* buf, int32_t len, _kel_kdxdec_info* info);
int32_t kelKdxDec_DecodeInfoVer(const uint8_t* buf, int32_t len, uint8_t* version, uint8_t* byte19);
int32_t kelKdxDec_DecodeBasicInfo(const uint8_t* buf, int32_t len, int32_t* hdrlen, uint8_t* type, uint8_t* bits,
                                  uint8_t* blksize, uint8_t* nch, int32_t* rate, int32_t* total, int32_t* blksmpl);
int32_t kelKdxDec_DecodeInfoExADPCM2(const uint8_t* buf, int32_t len, uint16_t* cutoff);
int32_t kelKdxDec_DecodeFooter(const uint8_t* buf, int32_t len, int32_t* ftrlen);
int32_t kelKdxDec_DecodeNumChun(const uint8_t* buf);
// Initial history of every channel of the header (channels 0 and 1 zero
// below version 4); -1 when the header is too short for it.
int32_t kelKdxDec_DecodeInfoInitialDelay(const uint8_t* buf, int32_t len, int16_t* s1, int16_t* s2);
int32_t kelKdxDec_DecodeInfoLoop(const uint8_t* buf, int32_t len, int32_t* ins, int16_t* nloop, int16_t* type,
                                 int32_t* startSmpl, int32_t* startByte, int32_t* endSmpl, int32_t* endByte);
int32_t kelKdxDec_DecodeInfoAinf(const uint8_t* buf, int32_t len, int32_t* ainfLen, uint8_t* id, int16_t* volume,
                                 int16_t* pan);
int32_t kelKdxDec_IsFormat(const uint8_t* buf, int32_t len);

void kelKdxDecCore_Reset(_kel_kdxdec_core* core);
void kelKdxDecCore_SetNumChan(_kel_kdxdec_core* core, int32_t n);
void kelKdxDecCore_SetCutoffFreqency(_kel_kdxdec_core* core, int32_t frequency, int32_t rate);
void kelKdxDecCore_SetDlyVal(_kel_kdxdec_core* core, int32_t channel, int16_t s1, int16_t s2);
// Expands whole frames (one 18-byte block per channel) into the outputs;
// returns the samples written per channel and sets the bytes used.
int32_t kelKdxDecCore_DecodeFloat32(_kel_kdxdec_core* core, int32_t wanted, const uint8_t* data, int32_t size,
                                    int32_t* used, int32_t channels, float** outputs, int32_t space);
int32_t kelKdxDecCore_Decode(_kel_kdxdec_core* core, int32_t wanted, const uint8_t* data, int32_t size,
                             int32_t* used, int32_t channels, int16_t** outputs, int32_t space);

class KelAcDecoder : public KelAllocator {
public:
    enum { STATE_IDLE = 0, STATE_DECODING = 1, STATE_ENDED = 2, MAX_CHANNELS = 8 };
    virtual void Destroy() { delete this; }
    virtual void Execute(unsigned int samples) = 0;
    virtual ~KelAcDecoder() {}

    // Back to decoding from idle or ended; the header state is kept.
    void Start();
    void SetRunFlag(int32_t run) { run_ = run; }
    void SetInputEnd(uint8_t end) { inputEnd_ = end; }
    int32_t GetState() const { return state_; }
    float GetSamplingRate() const { return samplingRate_; }
    int32_t GetNumChannels() const { return channels_; }
    int32_t GetTotalSamples() const { return total_; }
    int32_t GetDecodedSamples() const { return decoded_; }

protected:
    KelAcDecoder(KelSjObj* input, KelSjObj* const* outputs, uint32_t numOutputs);
    // Free space of the first `channels` output rings; 0 when one has none.
    int32_t _getOutputSpace(int32_t channels, SJ_CHUNK* chunks);
    void _checkInputEnd();

    KelSjObj* input_;
    KelSjObj* outputs_[MAX_CHANNELS] = {};
    float samplingRate_ = 0.0f;
    int32_t channels_ = 0;
    int32_t total_ = 0;
    int32_t state_ = STATE_IDLE;
    int32_t run_ = 0;
    uint8_t inputEnd_ = 0;
    int32_t decoded_ = 0;
};

class KelAcDecoderKdx : public KelAcDecoder {
public:
    static KelAcDecoderKdx* Create(_kelheap_struct* heap, KelSjObj* input, KelSjObj* const* outputs,
                                   uint32_t numOutputs);
    void Execute(unsigned int samples) override;
    const _kel_kdxdec_info& GetInfo() const { return info_; }
    const _kel_kdxdec_core& GetCore() const { return core_; }
    int32_t IsHeaderRead() const { return headerRead_; }

private:
    KelAcDecoderKdx(KelSjObj* input, KelSjObj* const* outputs, uint32_t n) : KelAcDecoder(input, outputs, n) {}
    // 1 when an end code was consumed.
    int32_t _consumeFooter();

    _kel_kdxdec_core core_ = {};
    _kel_kdxdec_core* corePtr_ = &core_;
    _kel_kdxdec_info info_ = {};
    int32_t headerRead_ = 0;
};

class KelAcDecoderSwLpcm : public KelAcDecoder {
public:
    static KelAcDecoderSwLpcm* Create(_kelheap_struct* heap, KelSjObj* input, KelSjObj* const* outputs,
                                      uint32_t numOutputs);
    void Execute(unsigned int samples) override;
    int32_t IsHeaderRead() const { return headerRead_; }

private:
    KelAcDecoderSwLpcm(KelSjObj* input, KelSjObj* const* outputs, uint32_t n) : KelAcDecoder(input, outputs, n) {}

    int32_t headerRead_ = 0;
};
