// The renderer's two side objects: the master side holds the locks that guard
// the graph and the top of the effect chain, the slave side the render-side
// parts and the heap for the voice-core switches.
#pragma once
#include <cstdint>

#include "middleware/audio/kelsr_effector.h"
#include "middleware/base/kel_allocator.h"
#include "middleware/base/kel_cs.h"

class KelSrMasterMixerPost;
class KelSrVoiceRegManagerMaster;
class KelSrVoiceRegManagerSlave;
class KelSrMasterMixerPre;

// The post mixer and the master register manager are built by the renderer
// and handed over here; Destroy detaches the effect block from the post mixer
// and ends the default effector, the post mixer, the register manager and the
// two critical sections (voice, then main).
class KelSrObjMaster : public KelAllocator {
public:
    // Main and voice critical sections and the default effector
    // ("DEFAULT_EFFECTOR"); null when one fails, with nothing left allocated.
    static KelSrObjMaster* Create(_kelheap_struct* heap, const char* name);
    virtual void Destroy();
    virtual void EnterCriticalSection();
    virtual void LeaveCriticalSection();
    virtual void EnterVoiceCriticalSection();
    virtual void LeaveVoiceCriticalSection();
    virtual ~KelSrObjMaster() {}

    const char* GetName() const { return name_; }
    // The heap that renderer voices and their controllers are made on.
    _kelheap_struct* GetHeap() const { return heap_; }
    KelSrDefaultEffector* GetDefaultEffector() const { return effector_; }
    void SetPostMixer(KelSrMasterMixerPost* mixer) { postMixer_ = mixer; }
    KelSrMasterMixerPost* GetPostMixer() const { return postMixer_; }
    void SetVoiceRegManager(KelSrVoiceRegManagerMaster* manager) { voiceRegManager_ = manager; }
    KelSrVoiceRegManagerMaster* GetVoiceRegManager() const { return voiceRegManager_; }

private:
    KelSrObjMaster() = default;

    _kelheap_struct* heap_ = nullptr;
    const char* name_ = nullptr;
    KelCsObj* cs_ = nullptr;
    KelCsObj* voiceCs_ = nullptr;
    KelSrMasterMixerPost* postMixer_ = nullptr;
    KelSrDefaultEffector* effector_ = nullptr;
    KelSrVoiceRegManagerMaster* voiceRegManager_ = nullptr;
};

// The pre mixer and the slave register manager are built by the renderer and
// handed over here; Destroy ends the register manager, the pre mixer, the
// switch heap, its memory block and the critical section.
class KelSrObjSlave : public KelAllocator {
public:
    enum { SWITCH_HEAP_SIZE = 0x8000 };
    // Critical section and the 0x8000-byte switch heap; null when one fails,
    // with nothing left allocated.
    static KelSrObjSlave* Create(_kelheap_struct* heap, const char* name, float samplingRate);
    virtual void Destroy();
    virtual ~KelSrObjSlave() {}

    const char* GetName() const { return name_; }
    float GetSamplingRate() const { return samplingRate_; }
    KelCsObj* GetCriticalSection() const { return cs_; }
    _kelheap_struct* GetSwitchHeap() const { return switchHeap_; }
    void SetVoiceRegManager(KelSrVoiceRegManagerSlave* manager) { voiceRegManager_ = manager; }
    KelSrVoiceRegManagerSlave* GetVoiceRegManager() const { return voiceRegManager_; }
    void SetPreMixer(KelSrMasterMixerPre* mixer) { preMixer_ = mixer; }
    KelSrMasterMixerPre* GetPreMixer() const { return preMixer_; }

private:
    KelSrObjSlave() = default;

    _kelheap_struct* heap_ = nullptr;
    const char* name_ = nullptr;
    float samplingRate_ = 0.0f;
    KelCsObj* cs_ = nullptr;
    KelSrVoiceRegManagerSlave* voiceRegManager_ = nullptr;
    KelSrMasterMixerPre* preMixer_ = nullptr;
    void* switchMemory_ = nullptr;
    _kelheap_struct* switchHeap_ = nullptr;
};
