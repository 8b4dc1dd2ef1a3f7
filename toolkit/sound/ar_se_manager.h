// The one implementation of the sound-effect package manager, over the
// cue-based audio and the platform's float sound output.
#pragma once

#include <atomic>
#include <cstdint>
#include <pthread.h>

#include "toolkit/sound/ar_se_unit.h"

class KelAuCueSheet;
class KelAuObj;
class KelAuPlayer;
class KelSmpSoundOutput;
class KelSoundRendererBasic;
struct _kelheap_struct;

constexpr uint32_t AR_SE_FIRST_PACKAGE_ID = 256;

class ArSePackageManager30VarnRed : public ArSePackageManager {
public:
    ArSePackageManager30VarnRed();
    ~ArSePackageManager30VarnRed() override;

    int Init(tagArSeInitParameter* parameter) override;
    int Finish() override;
    void Execute() override;
    int EntryPackage(IzChunk* header, unsigned int* id) override;
    int DestructPackage(unsigned int id) override;
    void* HeapAlloc(unsigned int size) override;
    void HeapFree(void* p) override;
    int Play(ArSeUnit& unit) override;
    int Stop(ArSeUnit& unit) override;
    int StopAll() override;
    int GetState(ArSeUnit& unit, int* state) override;
    int SetErrorCallBack(ArSeUnitKelauErrCallBack callback) override;
    int Update(ArSeUnit& unit) override;
    int SetVolume(ArSeUnit& unit) override;
    int SetPitch(ArSeUnit& unit) override;
    int SetPan3dAngle(ArSeUnit& unit) override;
    int SetControlIcs(ArSeUnit& unit) override;
    int SetWet0OffsetLevel(ArSeUnit& unit) override;
    int SetPriorityMode(ArSeUnit& unit) override;
    int Set(ArSeUnit& unit) override;
    float ConvertPanpot2Pan3dAngle(float panpot) override;
    int SetEffect(AR_FX_SLOT slot, AR_EFFECT_TYPE type) override;
    int SetEffectParameter(AR_FX_SLOT slot, unsigned int index, void* data, unsigned int size) override;
    int SetEffectVolume(AR_FX_SLOT slot, int volume) override;

    int IsReady() const { return m_ready; }
    uint32_t GetPackageCount() const { return m_packageCount; }
    // The run and done flags shared with the renderer thread.
    uint32_t GetRunFlag() const { return m_run.load(); }
    uint32_t GetDoneFlag() const { return m_done.load(); }
    // Passes the renderer thread has ended; each one wakes WaitPasses.
    uint32_t GetPassCount() const { return m_passes.load(); }
    // Returns once the renderer thread has ended n passes more than the count
    // at the call, or at once when it does not run.
    void WaitPasses(uint32_t n) const;
    // Samples per channel the output has pulled since the thread started.
    int64_t GetPulledSamples() const;
    // The attributes the renderer thread was created with; null before.
    const pthread_attr_t* GetThreadAttributes() const { return m_threadAttributesMade ? &m_threadAttributes : nullptr; }
    KelAuObj* GetUnitObject(uint32_t index) const { return m_units != nullptr && index < m_unitCount ? m_units[index].object : nullptr; }

    static void* _ThreadMain(void* argument);
    static int32_t _NotifyCallback(void* user, uint32_t channels, float** buffers, uint32_t samples);
    static int32_t _ErrorCallBack(const char* message, intptr_t a, intptr_t b, intptr_t c);

private:
    struct PackageInfo {
        KelAuCueSheet* sheet = nullptr;
        uint32_t id = 0;
        PackageInfo* next = nullptr;
    };
    struct UnitInfo {
        KelAuObj* object = nullptr;
        KelAuPlayer* player = nullptr;
        int32_t index = 0;
        float volume = 1.0f;
        int32_t pitch = 0;
        float panAngle = 0.0f;
        float panSecond = 0.0f;
        float wet0Level = 0.0f;
        char name[256] = {};  // the audio object keeps the name pointer
    };

    int _StartThread();
    void _StopThread();
    // Releases whatever exists, in the reverse order of Init.
    void _Release();
    bool _PackageEntered(uint32_t id) const;
    UnitInfo* _Unit(const ArSeUnit& request) const;
    UnitInfo* _PlayableUnit(const ArSeUnit& request) const;
    void _ApplyAll(UnitInfo& unit, const ArSeUnit& request);
    void _ApplyVolume(UnitInfo& unit, const ArSeUnit& request);
    void _ApplyPitch(UnitInfo& unit, const ArSeUnit& request);
    void _ApplyPan(UnitInfo& unit, const ArSeUnit& request);
    void _ApplyWet0(UnitInfo& unit, const ArSeUnit& request);

    uint32_t m_maxPackages;
    uint32_t m_unitCount;
    uint32_t m_systemAllocator;
    KelSmpSoundOutput* m_output;
    void* m_heapWork;
    _kelheap_struct* m_heap;
    KelSoundRendererBasic* m_renderer;
    int m_ready;
    uint64_t m_lastPassEnd;
    std::atomic<uint32_t> m_run;
    std::atomic<uint32_t> m_done;
    std::atomic<uint32_t> m_passes{0};
    pthread_t m_thread;
    pthread_attr_t m_threadAttributes;
    bool m_threadAttributesMade;
    bool m_threadStarted;
    bool m_heapStarted;
    bool m_fsStarted;
    PackageInfo* m_packages;
    uint32_t m_packageCount;
    uint32_t m_nextId;
    UnitInfo* m_units;
};
