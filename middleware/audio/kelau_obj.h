// Audio objects: bind cue players to one sound renderer, hold the cue sheets
// attached to them and run their voices, timers and players once per Execute.
// Every object sits in one global list that ExecuteMain serves.
#pragma once
#include <cstdint>

#include "middleware/audio/kelsr_obj.h"
#include "middleware/audio/kelsr_timer.h"
#include "middleware/base/kel_allocator.h"
#include "middleware/base/kel_error.h"
#include "middleware/fs/kelfs_list.h"

class KelAuCue;
class KelAuCueSheet;
class KelAuPlayerLoc;
class KelAuVoiceManager;
class KelSoundRendererBasic;

class KelAuObj : public KelAllocator {
public:
    enum StopMode { STOP_MODE_NORMAL = 0, STOP_MODE_IMMEDIATE = 1 };
    enum { DEFAULT_MAX_CUE_SHEETS = 16 };

    // An object that holds at most 16 cue sheets.
    static KelAuObj* Create(_kelheap_struct* heap, KelSoundRendererBasic* renderer, const char* name,
                            KelError& error);
    // Null (reported) when a part cannot be made; the name is kept, not copied.
    static KelAuObj* Create(_kelheap_struct* heap, KelSoundRendererBasic* renderer, const char* name,
                            uint32_t maxCueSheets, KelError& error);
    // Executes every object, newest first.
    static void ExecuteMain(KelError& error);

    virtual void Destroy(KelError& error) = 0;
    // Puts the sheet first: cue searches try the newest sheet first.
    virtual void AttachCueSheet(KelAuCueSheet* sheet, KelError& error) = 0;
    // Stops and releases the players' cues of the sheet, then its voices.
    virtual void DetachCueSheet(KelAuCueSheet* sheet, KelError& error) = 0;
    virtual void DetachAllCueSheet(KelError& error) = 0;
    // 0 is the newest; null (reported) past the count.
    virtual KelAuCueSheet* GetCueSheet(int32_t index, KelError& error) = 0;
    virtual int32_t GetNumberOfCueSheets(KelError& error) = 0;
    virtual void Play(const char* cueName, KelError& error) = 0;
    virtual void PlayById(uint32_t id, KelError& error) = 0;
    virtual void Stop(KelError& error) = 0;
    virtual void Stop(StopMode mode, KelError& error) = 0;
    // 1 while a player prepares or plays, else 0.
    virtual int32_t GetPlaybackStatus(KelError& error) = 0;
    virtual uint32_t GetNumberOfVoices(KelError& error) = 0;
    virtual void Pause(int32_t sw, KelError& error) = 0;
    virtual void Execute(KelError& error) = 0;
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

class KelAuObjLoc : public KelAuObj, public KelListItem {
public:
    void Destroy(KelError& error) override;
    void AttachCueSheet(KelAuCueSheet* sheet, KelError& error) override;
    void DetachCueSheet(KelAuCueSheet* sheet, KelError& error) override;
    void DetachAllCueSheet(KelError& error) override;
    KelAuCueSheet* GetCueSheet(int32_t index, KelError& error) override;
    int32_t GetNumberOfCueSheets(KelError& error) override;
    void Play(const char* cueName, KelError& error) override;
    void PlayById(uint32_t id, KelError& error) override;
    void Stop(KelError& error) override;
    void Stop(StopMode mode, KelError& error) override;
    int32_t GetPlaybackStatus(KelError& error) override;
    uint32_t GetNumberOfVoices(KelError& error) override;
    void Pause(int32_t sw, KelError& error) override;
    void Execute(KelError& error) override;
    ~KelAuObjLoc() override {}

    // The voice manager and the renderer's voice registers, under the
    // renderer's main and voice critical sections.
    void ExecuteVoices();
    void AddPlayer(KelAuPlayerLoc* player);
    void DeletePlayer(KelAuPlayerLoc* player);
    KelAuPlayerLoc* GetDefaultPlayer() const { return defaultPlayer_; }
    KelAuPlayerLoc* GetFirstPlayer() const;
    const char* GetName() const { return name_; }
    // The attached sheet at the index without a report; null past the count.
    KelAuCueSheet* PeekCueSheet(uint32_t index) const;
    uint32_t GetCueSheetCount() const { return numSheets_; }

    static KelAuObjLoc* GetFirstObject();
    // Has every player of every object that holds the cue, or a cue of the
    // sheet, release it.
    static void SearchAndReleaseCue(KelAuCue* cue);
    static void SearchAndReleaseCueSheet(KelAuCueSheet* sheet);
    // For a sheet whose image goes: every player of the sheet is stopped at
    // once and lets go of its cue, and every voice that plays from the sheet
    // is destroyed, so that nothing reads the released image.
    static void StopAndReleaseCueSheet(KelAuCueSheet* sheet);
    static void DestroyVoicesOfCueSheet(KelAuCueSheet* sheet);
    static void SetStrictVoiceLimitAll(int32_t sw);
    // Lets unloading cue sheets find the players and cues that use them.
    static void InstallCueSheetReleaseHandlers();

private:
    friend class KelAuObj;
    KelAuObjLoc(_kelheap_struct* heap, KelSoundRendererBasic* renderer, const char* name, uint32_t maxCueSheets);
    int32_t Initialize(KelError& error);
    void Finalize();
    // Stops a preparing or playing player at once, serving the object until
    // its voices have stopped.
    void _stopPlayerNow(KelAuPlayerLoc* player);

    KelSoundRendererBasic* renderer_;
    const char* name_;
    KelListItem* playerHead_ = nullptr;
    KelListItem* playerTail_ = nullptr;
    uint32_t maxSheets_;
    uint32_t numSheets_ = 0;
    KelAuCueSheet** sheets_ = nullptr;
    KelAuPlayerLoc* defaultPlayer_ = nullptr;
};

// Strict voice limits on the voice managers of every object.
void KelAu_SetStrictVoiceLimit(int32_t sw);
