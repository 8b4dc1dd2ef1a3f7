/*
 * Builds and tears down the renderer's two side objects. Both Create methods make their parts in a
 * chain where a step runs only if the one before it succeeded, so a null last part reveals a
 * failure anywhere, and Destroy then clears the half-built object. Mixers and register managers
 * arrive later through setters, yet Destroy ends them as well. The Enter and Leave methods forward
 * to the two master locks and drop the error value.
 */
#include "middleware/audio/kelsr_obj.h"

#include "middleware/audio/kelsr_master_mixer_post.h"
#include "middleware/audio/kelsr_master_mixer_pre.h"
#include "middleware/audio/kelsr_vocreg_slave.h"

KelSrObjMaster* KelSrObjMaster::Create(_kelheap_struct* heap, const char* name)
{
    KelSrObjMaster* m = new (heap, KEL_HEAP_TYPE_FIX, "SrObjMaster", 8) KelSrObjMaster();
    if (m == nullptr)
        return nullptr;
    m->heap_ = heap;
    // Just the pointer is kept, so the string has to stay valid as long as the object does.
    m->name_ = name;
    KelError err = 0;
    m->cs_ = KelCsObj::Create(heap, err);
    if (m->cs_ != nullptr)
        m->voiceCs_ = KelCsObj::Create(heap, err);
    if (m->voiceCs_ != nullptr)
        m->effector_ = KelSrDefaultEffector::Create(heap, "DEFAULT_EFFECTOR");
    if (m->effector_ == nullptr) {
        m->Destroy();
        return nullptr;
    }
    return m;
}

void KelSrObjMaster::Destroy()
{
    KelError err = 0;
    // The post mixer lets go of the effect block before the default effector is destroyed; in the
    // other order it would still be attached to a block that is gone.
    if (postMixer_ != nullptr)
        postMixer_->DetachEffectBlock();
    if (effector_ != nullptr)
        effector_->Destroy();
    effector_ = nullptr;
    if (postMixer_ != nullptr)
        postMixer_->Destroy();
    postMixer_ = nullptr;
    if (voiceRegManager_ != nullptr)
        voiceRegManager_->Destroy();
    voiceRegManager_ = nullptr;
    if (voiceCs_ != nullptr)
        voiceCs_->Destroy(err);
    voiceCs_ = nullptr;
    if (cs_ != nullptr)
        cs_->Destroy(err);
    cs_ = nullptr;
    delete this;
}

void KelSrObjMaster::EnterCriticalSection()
{
    KelError err = 0;
    cs_->Enter(err);
}

void KelSrObjMaster::LeaveCriticalSection()
{
    KelError err = 0;
    cs_->Leave(err);
}

void KelSrObjMaster::EnterVoiceCriticalSection()
{
    KelError err = 0;
    voiceCs_->Enter(err);
}

void KelSrObjMaster::LeaveVoiceCriticalSection()
{
    KelError err = 0;
    voiceCs_->Leave(err);
}

KelSrObjSlave* KelSrObjSlave::Create(_kelheap_struct* heap, const char* name, float samplingRate)
{
    KelSrObjSlave* s = new (heap, KEL_HEAP_TYPE_FIX, "SrObjSlave", 8) KelSrObjSlave();
    if (s == nullptr)
        return nullptr;
    s->heap_ = heap;
    s->name_ = name;
    s->samplingRate_ = samplingRate;
    KelError err = 0;
    s->cs_ = KelCsObj::Create(heap, err);
    if (s->cs_ != nullptr)
        s->switchMemory_ = kelHeap_AllocFix(heap, SWITCH_HEAP_SIZE, "SrVccSwichHeap", 8);
    if (s->switchMemory_ != nullptr)
        s->switchHeap_ = kelHeap_CreateNoSerialize(s->switchMemory_, SWITCH_HEAP_SIZE);
    // A null switch heap also covers a failed lock or memory block, because the later steps were
    // then skipped.
    if (s->switchHeap_ == nullptr) {
        s->Destroy();
        return nullptr;
    }
    return s;
}

void KelSrObjSlave::Destroy()
{
    KelError err = 0;
    // The registers first: dropping a voice core detaches it from the pre mixer.
    if (voiceRegManager_ != nullptr)
        voiceRegManager_->Destroy();
    voiceRegManager_ = nullptr;
    if (preMixer_ != nullptr)
        preMixer_->Destroy();
    preMixer_ = nullptr;
    // The switch heap lies inside switchMemory_, so it is ended before that block goes back to
    // heap_.
    if (switchHeap_ != nullptr)
        kelHeap_Destroy(switchHeap_);
    switchHeap_ = nullptr;
    if (switchMemory_ != nullptr)
        kelHeap_Free(heap_, switchMemory_);
    switchMemory_ = nullptr;
    if (cs_ != nullptr)
        cs_->Destroy(err);
    cs_ = nullptr;
    delete this;
}
