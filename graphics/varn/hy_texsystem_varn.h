// The texture system: the heap for pixel copies, every texture unit, and the
// upload queue of background loading (units made while it is on reach GL one
// per HyTextureSystemServerExecute). Also the texture transfer service, a
// thin layer over the sub-texture server.
#pragma once

#include <cstdint>

#include "system/iz_heap.h"

class HyTextureUnit;

class HyTextureSystem : public IzBase {
public:
    // heap may be null: pixel copies then come from the global heap.
    explicit HyTextureSystem(IzHeap* heap);
    // Units still alive are reported (code 25) and detached, not freed.
    ~HyTextureSystem() override;

    // IzHeap::Alloc on the system's heap, or a 4-byte-aligned global block.
    void* _allocTextureBuffer(unsigned size);
    void _freeTextureBuffer(void* buffer);
    // The n-th unit of the unit list (0 = newest), or null.
    HyTextureUnit* _getTextureUnit(unsigned n) const;

    IzHeap* GetHeap() const { return m_heap; }
    int GetUnitCount() const { return m_unitCount; }
    HyTextureUnit* GetQueueHead() const { return m_queueHead; }
    HyTextureUnit* GetUploadedHead() const { return m_uploadedHead; }
    int GetLoadBackGroundEnable() const { return m_backGroundEnable; }
    int GetLoadBackGroundCopy() const { return m_backGroundCopy; }
    void SetLoadBackGroundEnable(int on) { m_backGroundEnable = on; }
    void SetLoadBackGroundCopy(int on) { m_backGroundCopy = on; }

private:
    friend class HyTextureUnit;

    IzHeap* m_heap;
    HyTextureUnit* m_unitHead;
    int m_unitCount;
    HyTextureUnit* m_uploadedHead;
    HyTextureUnit* m_queueHead;
    HyTextureUnit* m_queueTail;
    int m_backGroundEnable;
    int m_backGroundCopy;
};

static_assert(sizeof(HyTextureSystem) == 52, "IzBase and eight 32-bit fields");

// The current system, or null.
extern HyTextureSystem* _hy_texture_current_system;

int _hyTextureSystemOpenLibrary();
int _hyTextureSystemCloseLibrary();
// Creates the current system over heap and the dummy texture; 0 with code 22
// when a system exists, code 23 when it cannot be created.
int _hyTextureSystemInitNNGL(IzHeap* heap);
// Deletes the current system and the dummy texture; 0 with code 24 when there
// was no system (the dummy texture is released all the same).
int _hyTextureSystemFinishNNGL();

int HyTextureSystemGetHeapStatus(IzHeapStatus* status);
void* HyTextureSystemHeapAlloc(int size);
void HyTextureSystemHeapFree(void* data);
IzHeap* HyTextureSystemHeapGet();
void HyTextureSystemCollectGarbage();
// 1 while background loading is on and units wait in the upload queue.
int HyTextureSystemGetServerBusy();
// Uploads the unit at the head of the upload queue, if any; 0 without a system.
int HyTextureSystemServerExecute();
// Uploads the whole queue while background loading is on.
int HyTextureSystemLoadBackGroundFlush();
int HyTextureSystemGetLoadBackGroundEnable();
int HyTextureSystemSetLoadBackGroundEnable(int on);
int HyTextureSystemGetLoadBackGroundCopy();
int HyTextureSystemSetLoadBackGroundCopy(int on);
HyTextureUnit* _hyTextureSystemGetTextureUnit(int n);
int _hyTextureSystemGetTextureCount();

// The texture transfer service: the sub-texture server's functions.
void HyTextureTransSystemServerInit();
void HyTextureTransSystemServerExecute();
void HyTextureTransSystemServerFinish();
void HyTextureTransSystemFlush();
void HyTextureTransSystemDebugDisp(int x, int y);
int HyTextureTransSystemSubTexSetStep(int step);
int HyTextureTransSystemSubTexIsActive();
void HyTextureTransSystemSubTexSetActive(int active);
