// The renderer's processing graph: sample records, the buses that join
// blocks, the block base that pulls its inputs, and the general blocks
// (mixer, splitter, send-level controller).
#pragma once
#include <cstddef>
#include <cstdint>

#include "middleware/base/kel_allocator.h"
#include "middleware/base/kel_heap.h"

namespace KelSr {
constexpr float AMPLITUDE_MAX = 1.0f;
constexpr float PCM_DATA_FLOAT_MIN = -1.0f;
constexpr float SAMPLING_RATE = 48000.0f;
enum { NUM_SAMPLES = 128, NUM_LINES = 8, MAX_BUS_CHANNELS = 16, NO_CHANNEL = 8 };
// A cleared channel's first sample: the float with bits 0x34000100.
float GetClearOffset();
// The input channel feeding each of 8 lines for a source of `used` channels
// (NO_CHANNEL = none); 0 and map untouched when used is not 1 to 8.
int32_t GetLineMapByChannels(uint32_t used, uint32_t map[NUM_LINES]);
}

// The sample record passed to every Execute.
struct KelSrBusData {
    float* channels[KelSr::MAX_BUS_CHANNELS];
    uint32_t numChannels;
    uint32_t usedChannels;
    uint32_t numSamples;
    float samplingRate;
    uint8_t active[KelSr::MAX_BUS_CHANNELS];

    // n channels over the given 128-sample buffers, 0 used, rate 48000.
    void Attach(float (*buffers)[KelSr::NUM_SAMPLES], uint32_t n);
    // Forgets the buffers (channel count 0).
    void Detach();
    // The buffer of channel c, null when c is beyond the channel count.
    float* GetChannel(uint32_t c) const { return c < numChannels ? channels[c] : nullptr; }
    uint32_t GetNumSamples(uint32_t c) const { return c < numChannels && channels[c] ? numSamples : 0; }
    bool IsActive(uint32_t c) const { return c < numChannels && active[c] != 0; }
    // Every channel zero with the tiny first sample, every flag clear.
    void ClearWithOffset();
};
static_assert(sizeof(KelSrBusData) == 96, "bus data record is 96 bytes");
static_assert(offsetof(KelSrBusData, numChannels) == 64, "counts follow the 16 buffer pointers");
static_assert(offsetof(KelSrBusData, samplingRate) == 76, "rate follows the three counts");
static_assert(offsetof(KelSrBusData, active) == 80, "flags close the record");

// A record with its own buffers, for a block's local use on the stack.
template <uint32_t N>
struct KelSrLocalBusData {
    KelSrLocalBusData() { data.Attach(buffers, N); }
    ~KelSrLocalBusData() { data.Detach(); }
    KelSrLocalBusData(const KelSrLocalBusData&) = delete;
    KelSrLocalBusData& operator=(const KelSrLocalBusData&) = delete;
    alignas(16) float buffers[N][KelSr::NUM_SAMPLES];
    KelSrBusData data;
};

class KelSrBlock;

class KelSrBus : public KelAllocator {
public:
    // Null (reported as "E06083003" with -3) when the heap is exhausted.
    static KelSrBus* Create(_kelheap_struct* heap);
    void Destroy() { delete this; }

    KelSrBlock* source = nullptr;
    KelSrBus* nextInput = nullptr;   // next bus in the destination's input list
    KelSrBus* nextOutput = nullptr;  // next bus in the source's output list
};

// Keeps the heap that a renderer object allocates its parts from.
class KelSrAllocator {
public:
    _kelheap_struct* GetHeap() const { return heap_; }

protected:
    explicit KelSrAllocator(_kelheap_struct* heap) : heap_(heap) {}
    _kelheap_struct* heap_;
};

class KelSrBlock : public KelSrAllocator, public KelAllocator {
public:
    virtual void Execute(KelSrBusData* out) = 0;
    virtual ~KelSrBlock() {}

    // Bus lists; a block with an input (output) block set hands input (output)
    // bus operations to it. Null buses are ignored.
    void AddInputBus(KelSrBus* bus);
    void AddOutputBus(KelSrBus* bus);
    void DeleteInputBus(KelSrBus* bus);
    void DeleteOutputBus(KelSrBus* bus);
    uint32_t GetNumInputBus() const;
    uint32_t GetNumOutputBus() const;
    KelSrBus* GetFirstInputBus() const;

    // New bus from this block to the destination (or from the source);
    // null for a null block or when the bus cannot be allocated.
    KelSrBus* ConnectToOutput(KelSrBlock* destination);
    KelSrBus* ConnectToInput(KelSrBlock* source);
    // Unlinks the bus from both blocks (the other may be null) and frees it.
    void DisconnectFromOutput(KelSrBlock* destination, KelSrBus* bus);
    void DisconnectFromInput(KelSrBlock* source, KelSrBus* bus);

    void SetInputBlock(KelSrBlock* block) { inputBlock_ = block; }
    void SetOutputBlock(KelSrBlock* block) { outputBlock_ = block; }
    const char* GetName() const { return name_; }

protected:
    KelSrBlock(_kelheap_struct* heap, const char* name) : KelSrAllocator(heap), name_(name) {}
    // Runs the source of the first input bus on out; 0 when there is none.
    int32_t _executeInput(KelSrBusData* out);

private:
    const KelSrBlock* _inputHolder() const;
    const KelSrBlock* _outputHolder() const;

    const char* name_;
    KelSrBus* inputs_ = nullptr;
    KelSrBus* outputs_ = nullptr;
    KelSrBlock* inputBlock_ = nullptr;
    KelSrBlock* outputBlock_ = nullptr;
};

// Sums its inputs channel by channel.
class KelSrMixer : public KelSrBlock {
public:
    static KelSrMixer* Create(_kelheap_struct* heap, const char* name);
    void Destroy() { delete this; }
    void Execute(KelSrBusData* out) override;

private:
    KelSrMixer(_kelheap_struct* heap, const char* name) : KelSrBlock(heap, name) {}
};

// One input served to several outputs: the input runs once per cycle, and a
// cycle ends when every output bus has been served once.
class KelSrSplitter : public KelSrBlock {
public:
    static KelSrSplitter* Create(_kelheap_struct* heap, const char* name);
    void Destroy() { delete this; }
    void Execute(KelSrBusData* out) override;
    // Output channel `out` takes input channel `in` (both below 8).
    void SetChannelMap(uint32_t out, uint32_t in);

private:
    KelSrSplitter(_kelheap_struct* heap, const char* name);

    KelSrBusData* current_ = nullptr;
    uint32_t served_ = 0;
    uint32_t map_[KelSr::NUM_LINES];
    KelSrBusData own_;
    alignas(16) float buffers_[KelSr::NUM_LINES][KelSr::NUM_SAMPLES];
};

// Spreads its input's channels onto its outputs with a gain per output.
class KelSrSendLevelController : public KelSrBlock {
public:
    enum { MODE_MANUAL = 0, MODE_BY_CHANNELS = 1, MODE_FROM_CHANNEL0 = 2 };
    static KelSrSendLevelController* Create(_kelheap_struct* heap, const char* name);
    void Destroy() { delete this; }
    void Execute(KelSrBusData* out) override;

    void SetMappingMode(uint32_t mode) { mode_ = mode; }
    // Output channel `out` (below 8) takes input channel `in` in manual mode.
    void SetManualMap(uint32_t out, uint32_t in);
    void SetGain(uint32_t out, float gain);
    float GetGain(uint32_t out) const { return out < KelSr::NUM_LINES ? gains_[out] : 0.0f; }

private:
    KelSrSendLevelController(_kelheap_struct* heap, const char* name);
    void _buildActiveMap(uint32_t used);

    uint32_t mode_ = MODE_BY_CHANNELS;
    uint32_t lastUsed_ = 0;
    uint32_t manualMap_[KelSr::NUM_LINES];
    uint32_t activeMap_[KelSr::NUM_LINES];
    float gains_[KelSr::NUM_LINES];
};
