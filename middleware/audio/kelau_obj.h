// The audio object's state that its voices and voice manager reach: the heap,
// the renderer's master-side object, the timer manager and the voice manager.
#pragma once
#include "middleware/audio/kelsr_obj.h"
#include "middleware/audio/kelsr_timer.h"
#include "middleware/base/kel_allocator.h"

class KelAuVoiceManager;

class KelAuObj : public KelAllocator {
public:
    virtual ~KelAuObj() {}

    _kelheap_struct* GetHeap() const { return heap_; }
    KelSrObjMaster* GetSrObjMaster() const { return srObjMaster_; }
    KelAuTimerManager* GetTimerManager() const { return timerManager_; }
    KelAuVoiceManager* GetVoiceManager() const { return voiceManager_; }

protected:
    _kelheap_struct* heap_ = nullptr;
    KelSrObjMaster* srObjMaster_ = nullptr;
    KelAuTimerManager* timerManager_ = nullptr;
    KelAuVoiceManager* voiceManager_ = nullptr;
};
