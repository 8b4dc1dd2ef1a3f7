// Test side of the renderer's API: a memory voice that feeds its sound data
// through a master voice register the way the renderer's voices do, a
// renderer made over a test heap, and block rendering into per-line signals.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "base_test_helpers.h"
#include "kdx_pcm_writer.h"
#include "middleware/audio/kelsr_basic.h"
#include "middleware/audio/kelsr_obj.h"
#include "middleware/audio/kelsr_vocreg.h"

namespace kelsrtest {

// 16-bit mono or interleaved PCM in a plain 44-byte-header WAVE file.
inline std::vector<uint8_t> LpcmWave(const std::vector<int16_t>& interleaved, int channels, uint32_t rate)
{
    pcmtest::WavOpt o;
    o.nch = channels;
    o.rate = rate;
    o.list = false;
    return pcmtest::Wav(o, pcmtest::Pcm16(interleaved, false));
}

// The float the LPCM decoder makes of a 16-bit sample.
inline float LpcmFloat(int16_t v) { return v < 0 ? (float)v / 32768.0f : (float)v / 32767.0f; }

// A memory voice: its chunks go from its own stream joint through the master
// register; data is put whole, again and again when looping. All calls take
// the renderer's voice critical section, as the API side does.
class TestVoice {
public:
    TestVoice(KelSrObjMaster* master, _kelheap_struct* heap, uint32_t channels, float rate, uint32_t format,
              const std::vector<uint8_t>& data, uint32_t syncId = 0)
        : master_(master), data_(data)
    {
        master_->EnterVoiceCriticalSection();
        reg = master_->GetVoiceRegManager()->GetFreeVoiceReg(channels, format);
        sj_ = kelSj_CreateUniversal(heap, 1, 6);
        if (reg != nullptr) {
            reg->SetCreateParams(channels, rate);
            reg->SetFormat(format);
            reg->SetSyncId(syncId);
            reg->SetStreamFlag(0);
            reg->SetVolume(1.0f);
            reg->SetEnvelope(0, 0, 0, 0, 0, 1.0f);
            reg->SetFilterCutOff(0.0f, 1.0f);
            reg->SetDrySendLevel(0, 1.0f);
            reg->SetDrySendLevel(1, 1.0f);
            reg->SetStreamJoint(sj_);
        }
        master_->LeaveVoiceCriticalSection();
    }
    ~TestVoice()
    {
        master_->EnterVoiceCriticalSection();
        if (reg != nullptr)
            master_->GetVoiceRegManager()->ReleaseVoiceReg(reg);
        if (sj_ != nullptr)
            kelSj_Destroy(sj_);
        master_->LeaveVoiceCriticalSection();
    }
    TestVoice(const TestVoice&) = delete;
    TestVoice& operator=(const TestVoice&) = delete;

    // Runs f on the register under the voice critical section.
    template <class F>
    void With(F f)
    {
        master_->EnterVoiceCriticalSection();
        f(reg);
        master_->LeaveVoiceCriticalSection();
    }
    void Play()
    {
        With([](KelSrVoiceRegMaster* r) { r->Play(); });
        delivered_ = 0;
        stopSent_ = false;
    }
    void SetLoop(bool loop) { loop_ = loop; }
    // Data is handed over only once this is set (for late arrival).
    void SetFeeding(bool on) { feeding_ = on; }

    // One API-side pass: takes back consumed chunks, puts the data, moves
    // chunks through the register; a one-shot voice whose data has all been
    // played is stopped.
    void Execute()
    {
        master_->EnterVoiceCriticalSection();
        for (int pass = 0; pass < 3; pass++) {
            for (;;) {
                SJ_CHUNK ck;
                kelSj_GetChunk(sj_, 0, 0xFFFFFFFFu, &ck);
                if (ck.len <= 0)
                    break;
            }
            if (feeding_ && (loop_ || delivered_ == 0) && kelSjUni_GetNumChainPool(sj_) >= 5) {
                SJ_CHUNK ck = {(char*)data_.data(), (int32_t)data_.size()};
                kelSj_PutChunk(sj_, 1, &ck);
                delivered_++;
            }
            reg->Execute();
        }
        if (!loop_ && delivered_ > 0 && !stopSent_ && kelSj_GetTotalSize(sj_, 1) == 0 &&
            reg->GetNumPutSamples() == 0 && reg->GetNumRemainingSamples() == 0 &&
            reg->GetStatus() >= KelSrVoiceReg::STATUS_DATA) {
            reg->Stop();
            stopSent_ = true;
        }
        master_->LeaveVoiceCriticalSection();
    }
    uint32_t Status()
    {
        uint32_t s = 0;
        With([&](KelSrVoiceRegMaster* r) { s = r->GetStatus(); });
        return s;
    }
    int Delivered() const { return delivered_; }

    KelSrVoiceRegMaster* reg = nullptr;

private:
    KelSrObjMaster* master_;
    std::vector<uint8_t> data_;
    KelSjObj* sj_ = nullptr;
    bool loop_ = false;
    bool feeding_ = true;
    int delivered_ = 0;
    bool stopSent_ = false;
};

// Output of one GetData call per block: line c of block b at [c][b * 128 + k].
struct Rendered {
    std::vector<float> line[8];
    void Append(KelSoundRendererBasic* r, uint32_t samples = 128)
    {
        std::vector<float> buf[8];
        float* ptr[8];
        for (int c = 0; c < 8; c++) {
            buf[c].assign(samples, 12345.0f);
            ptr[c] = buf[c].data();
        }
        KelError e = -1;
        r->GetData(8, samples, ptr, e);
        for (int c = 0; c < 8; c++)
            line[c].insert(line[c].end(), buf[c].begin(), buf[c].end());
    }
    // Index of the first sample of line c whose magnitude passes the level.
    long FirstAbove(int c, float level = 1e-3f) const
    {
        for (size_t k = 0; k < line[c].size(); k++)
            if (line[c][k] > level || line[c][k] < -level)
                return (long)k;
        return -1;
    }
    size_t CountAbove(int c, size_t from, size_t to, float level = 1e-3f) const
    {
        size_t n = 0;
        for (size_t k = from; k < to && k < line[c].size(); k++)
            if (line[c][k] > level || line[c][k] < -level)
                n++;
        return n;
    }
};

// A renderer over its own serialised test heap.
class TestRenderer {
public:
    explicit TestRenderer(uint32_t voices = 8, uint32_t channels = 2, int32_t heapSize = 4 << 20)
        : heap(heapSize, true)
    {
        KelSoundRendererBasic::ConfigParameter c = {48000.0f, 128, voices, channels};
        KelError e = 0;
        renderer = KelSoundRendererBasic::Create(heap.get(), c, e);
        if (renderer != nullptr)
            master = renderer->GetSrObjMaster();
    }
    ~TestRenderer()
    {
        if (renderer != nullptr) {
            KelError e = 0;
            renderer->Destroy(e);
        }
    }
    // Runs the voices' API side, then renders one block.
    void Step(std::initializer_list<TestVoice*> voices, Rendered* out)
    {
        for (TestVoice* v : voices)
            v->Execute();
        out->Append(renderer);
    }

    struct HeapModule {
        HeapModule() { kelHeap_Initialize(); }
        ~HeapModule() { kelHeap_Finalize(); }
    } module;
    TestKelHeap heap;
    KelSoundRendererBasic* renderer = nullptr;
    KelSrObjMaster* master = nullptr;
};

}  // namespace kelsrtest
