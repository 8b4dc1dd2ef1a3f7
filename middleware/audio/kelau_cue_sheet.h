// Cue sheets: one cue sheet binary (adopted, copied from memory or loaded from
// a file) with its tables, answering the queries of players, cues and synths
// about cues, synths, sound elements, voice limit groups and MODAC patterns.
#pragma once
#include <cstdint>

#include "middleware/audio/kelau_modac.h"
#include "middleware/audio/kelau_tbl.h"
#include "middleware/base/kel_allocator.h"
#include "middleware/base/kel_error.h"
#include "middleware/fs/kelfs_loader.h"
#include "middleware/fs/kelfs_manager.h"

// Abstract interface: it holds no data, so everything a sheet remembers lives in KelAuCueSheetLoc.
// Failures are reported through the KelError reference that each operation takes, so a returned
// value means something only together with that error.
class KelAuCueSheet : public KelAllocator {
public:
    enum LoadStatus { LOAD_NONE = 0, LOAD_LOADING = 1, LOAD_COMPLETE = 2, LOAD_ERROR = 3 };
    // PATH_SIZE and NAME_SIZE count the terminating zero: a 256-byte path holds at most 255
    // characters. NAME_SIZE is also the stride of every ControlName array, so a change to it means
    // rebuilding all code that passes such arrays.
    enum { PATH_SIZE = 256, NAME_SIZE = 128, NO_GROUP_LIMIT = 65535 };
    struct WaveFormInfo {
        uint32_t channels;
        uint32_t samplingRate;
        uint32_t numSamples;
    };
    // An array type, so a ControlName* steps 128 bytes at a time. A capacity of 4 therefore means
    // four names, or 4 * 128 = 512 bytes of storage, not four characters.
    typedef char ControlName[NAME_SIZE];

    static KelAuCueSheet* Create(_kelheap_struct* heap, KelError& error);

    virtual void Destroy(KelError& error) = 0;
    // Returns no result of its own; the outcome is read afterwards through GetLoadStatus.
    virtual void StartLoadingCueSheetBinaryFile(KelFsManager* manager, const char* path, KelError& error) = 0;
    virtual int32_t GetLoadStatus(KelError& error) = 0;
    // The Load...FromMemory pair copies the data, while the SetCueSheetBinaryFile pair adopts the
    // caller's buffer, which must then stay valid and unchanged for as long as the sheet uses it.
    virtual void LoadCueSheetBinaryFileFromMemory(const void* data, uint32_t size, KelError& error) = 0;
    virtual void LoadCueSheetBinaryFileFromMemory(const char* name, const void* data, uint32_t size,
                                                  KelError& error) = 0;
    virtual void UnloadCueSheetBinaryFile(KelError& error) = 0;
    virtual void SetCueSheetBinaryFile(const void* data, uint32_t size, KelError& error) = 0;
    virtual void SetCueSheetBinaryFile(const char* name, const void* data, uint32_t size, KelError& error) = 0;
    virtual void UnsetCueSheetBinaryFile(KelError& error) = 0;
    virtual void SetStreamingFileSystemManager(KelFsManager* manager, const char* path, KelError& error) = 0;
    virtual KelFsManager* GetStreamingFileSystemManager(const char** path, KelError& error) = 0;
    virtual int32_t GetNumberOfCues(KelError& error) = 0;
    virtual const char* GetCueName(int32_t index, KelError& error) = 0;
    // Takes a position in the cue table, not an id. The overload below takes a name, and a literal
    // 0 selects this one because int is the exact match.
    virtual uint32_t GetCueId(int32_t index, KelError& error) = 0;
    virtual int32_t GetNumberOfModacs(KelError& error) = 0;
    virtual const char* GetModacControlName(int32_t index, KelError& error) = 0;
    // The maximum comes before the minimum. Both are float pointers, so the compiler accepts
    // swapped arguments without complaint.
    virtual void GetModacInputRange(int32_t index, float* maximum, float* minimum, KelError& error) = 0;
    virtual const char* GetUserData(const char* cueName, KelError& error) = 0;
    // Id lookups have their own ...ById names because an overload on uint32_t would differ from
    // the index version only in signedness, and a call could easily pick the wrong one.
    virtual const char* GetUserDataById(uint32_t id, KelError& error) = 0;
    virtual uint32_t GetCueId(const char* cueName, KelError& error) = 0;
    virtual const char* GetCueNameById(uint32_t id, KelError& error) = 0;
    virtual int32_t GetCueModacControlByIndex(int32_t index, ControlName* names, int32_t capacity,
                                              KelError& error) = 0;
    virtual int32_t GetLoopFlag(const char* cueName, KelError& error) = 0;
    virtual int32_t GetLoopFlagById(uint32_t id, KelError& error) = 0;
    virtual int32_t GetMaxNumberOfVoices(const char* cueName, KelError& error) = 0;
    virtual const char* GetSynthName(const char* cueName, KelError& error) = 0;
    virtual int32_t GetSynthIndex(const char* cueName, KelError& error) = 0;
    virtual int32_t GetSynthIndexFromSynthName(const char* synthName, KelError& error) = 0;
    // This query and those below take a synth index, not a cue index; GetSynthIndex and
    // GetSynthIndexFromSynthName turn names into one.
    virtual int32_t GetSynthType(int32_t synthIndex, KelError& error) = 0;
    virtual int32_t GetNumberOfChildSynth(int32_t synthIndex, KelError& error) = 0;
    virtual const char* GetChildSynthName(int32_t synthIndex, int32_t childIndex, KelError& error) = 0;
    virtual float GetVolume(int32_t synthIndex, KelError& error) = 0;
    virtual float GetPitch(int32_t synthIndex, KelError& error) = 0;
    virtual void GetWaveFormInfo(int32_t synthIndex, WaveFormInfo* info, KelError& error) = 0;
    // Virtual so that deleting through an interface pointer runs the derived destructor.
    virtual ~KelAuCueSheet() {}
};

class KelAuCueSheetLoc : public KelAuCueSheet {
public:
    // Called when the sheet's image goes: the players' side (only while cues
    // of the sheet are in use) and the cues' side, which let go of the sheet.
    typedef void (*ReleaseHandler)(KelAuCueSheetLoc* sheet);
    // Static, so one pair of handlers serves all sheets, and each handler learns which sheet is
    // meant from its argument. Being plain function pointers, they can carry no state of their
    // own.
    static void SetReleaseHandlers(ReleaseHandler players, ReleaseHandler cues);
    // Called first when a sheet is destroyed: the audio objects that still
    // hold it let go of it.
    static void SetDestroyHandler(ReleaseHandler handler);

    // Gives the concrete type, for callers that need what the interface lacks, such as the row
    // lookups and the use count. The constructor is private, so outside code has to come through a
    // creation function.
    static KelAuCueSheetLoc* CreateLoc(_kelheap_struct* heap, KelError& error);

    void Destroy(KelError& error) override;
    void StartLoadingCueSheetBinaryFile(KelFsManager* manager, const char* path, KelError& error) override;
    int32_t GetLoadStatus(KelError& error) override;
    void LoadCueSheetBinaryFileFromMemory(const void* data, uint32_t size, KelError& error) override;
    void LoadCueSheetBinaryFileFromMemory(const char* name, const void* data, uint32_t size,
                                          KelError& error) override;
    void UnloadCueSheetBinaryFile(KelError& error) override;
    void SetCueSheetBinaryFile(const void* data, uint32_t size, KelError& error) override;
    void SetCueSheetBinaryFile(const char* name, const void* data, uint32_t size, KelError& error) override;
    void UnsetCueSheetBinaryFile(KelError& error) override;
    void SetStreamingFileSystemManager(KelFsManager* manager, const char* path, KelError& error) override;
    KelFsManager* GetStreamingFileSystemManager(const char** path, KelError& error) override;
    int32_t GetNumberOfCues(KelError& error) override;
    const char* GetCueName(int32_t index, KelError& error) override;
    // Both GetCueId overloads are overridden here. Declaring just one would hide the other from
    // calls made through a KelAuCueSheetLoc pointer.
    uint32_t GetCueId(int32_t index, KelError& error) override;
    int32_t GetNumberOfModacs(KelError& error) override;
    const char* GetModacControlName(int32_t index, KelError& error) override;
    void GetModacInputRange(int32_t index, float* maximum, float* minimum, KelError& error) override;
    const char* GetUserData(const char* cueName, KelError& error) override;
    const char* GetUserDataById(uint32_t id, KelError& error) override;
    uint32_t GetCueId(const char* cueName, KelError& error) override;
    const char* GetCueNameById(uint32_t id, KelError& error) override;
    int32_t GetCueModacControlByIndex(int32_t index, ControlName* names, int32_t capacity, KelError& error) override;
    int32_t GetLoopFlag(const char* cueName, KelError& error) override;
    int32_t GetLoopFlagById(uint32_t id, KelError& error) override;
    int32_t GetMaxNumberOfVoices(const char* cueName, KelError& error) override;
    const char* GetSynthName(const char* cueName, KelError& error) override;
    int32_t GetSynthIndex(const char* cueName, KelError& error) override;
    int32_t GetSynthIndexFromSynthName(const char* synthName, KelError& error) override;
    int32_t GetSynthType(int32_t synthIndex, KelError& error) override;
    int32_t GetNumberOfChildSynth(int32_t synthIndex, KelError& error) override;
    const char* GetChildSynthName(int32_t synthIndex, int32_t childIndex, KelError& error) override;
    float GetVolume(int32_t synthIndex, KelError& error) override;
    float GetPitch(int32_t synthIndex, KelError& error) override;
    void GetWaveFormInfo(int32_t synthIndex, WaveFormInfo* info, KelError& error) override;
    // The empty body frees nothing, and the tables, image copy and patterns are held by raw
    // pointers, so they have to be released before the destructor runs.
    ~KelAuCueSheetLoc() override {}

    // Appends to names[count..] the distinct control names of the synth's
    // MODAC lists, its own first and then its children's (depth first); never
    // writes at or past capacity. Returns the new count.
    int32_t GetSynthModacControl(const char* synthName, ControlName* names, int32_t capacity, int32_t count,
                                 KelError& error);
    void CountUp() { useCount_++; }
    void CountDown()
    {
        // Stops at zero so that a surplus CountDown cannot skew later counts. From 1, two calls
        // give 0 and 0, and the next CountUp gives 1; without the test it would give 0 and a sheet
        // in use would look idle.
        if (useCount_ > 0)
            useCount_--;
    }
    int32_t GetUseCount() const { return useCount_; }

    int32_t GetCueItem(int32_t index, KelAuTblCueItem* item);
    int32_t GetCueItem(const char* name, KelAuTblCueItem* item);
    int32_t GetCueItemById(uint32_t id, KelAuTblCueItem* item);
    // Static because the row already fetched holds what it needs; no sheet is consulted.
    static int32_t GetLoopFlagFromCueItem(const KelAuTblCueItem* item, KelError& error);
    int32_t GetSynthItem(const char* name, KelAuTblSynItem* item);
    int32_t GetSynthItemByIndex(int32_t index, KelAuTblSynItem* item);
    int32_t GetSoundElementItem(const char* name, KelAuTblSdlItem* item);
    KelAuModacPattern* GetModacPattern(int32_t index);
    KelAuModacPattern* GetModacPattern(const char* patternName);
    uint32_t GetVlgMaxVoices(const char* groupName);
    int32_t GetMaxNumberOfVoicesBySynth(int32_t synthIndex, KelError& error);
    uint32_t GetCsbSize(const void* data, uint32_t size);
    // Takes no data argument, so the image has to be in place before the call.
    int32_t CreateTables();
    void ReleaseTables();

    const char* GetName() const { return name_; }
    const void* GetImage() const { return image_; }
    uint32_t GetImageSize() const { return size_; }
    // Zero has two meanings: the image is adopted, or there is no image at all. Check GetImage to
    // tell them apart.
    int32_t OwnsImage() const { return copy_ != nullptr; }
    _kelheap_struct* GetHeap() const { return heap_; }

private:
    KelAuCueSheetLoc() = default;
    // Takes the member by reference to its pointer, so one routine can fill table members of
    // different types. The body is not in this header, so the template can be used only where its
    // definition is visible.
    template <class T>
    int32_t _nested(T*& member, const char* allocName, const char* rowName, const char* allocCode,
                    const char* failure, int32_t minColumns, int32_t indexed);
    int32_t _createTable(KelAuTbl* table, const void* data, uint32_t size, const char* rowName,
                         const char* failure, int32_t minColumns, int32_t indexed);
    void _releaseImage(const char* warning);
    int32_t _synthIndex(const char* name);
    // The pointer to member picks which float of the synth row to return, so queries such as
    // volume and pitch can share one index lookup and its error handling.
    float _synthFloat(int32_t synthIndex, float KelAuTblSynItem::*field, KelError& error);
    // Synths can have children that are synths themselves; depth carries the nesting level from
    // call to call, which the public GetMaxNumberOfVoicesBySynth leaves out of its signature.
    int32_t _maxVoices(int32_t synthIndex, int32_t depth, KelError& error);
    // The count is passed in and returned so that one list grows across the whole walk. With "A"
    // and "B" already stored (count 2), a synth listing "B" and "C" adds only "C" and gives 3.
    int32_t _modacControls(const char* synthName, ControlName* names, int32_t capacity, int32_t count,
                           int32_t depth, KelError& error);

    _kelheap_struct* heap_ = nullptr;
    const char* name_ = nullptr;
    // The pointer for reading, whoever owns the bytes; copy_ is non-null only when the sheet has
    // its own.
    const void* image_ = nullptr;
    void* copy_ = nullptr;
    uint32_t size_ = 0;
    KelAuTblCsb* csb_ = nullptr;
    KelAuTblCue* cue_ = nullptr;
    KelAuTblSyn* syn_ = nullptr;
    KelAuTblSdl* sdl_ = nullptr;
    KelAuTblVoiceLimitGroup* vlg_ = nullptr;
    KelAuTblModac* modac_ = nullptr;
    // An array of pointers whose length is numPatterns_; the two must change together.
    KelAuModacPattern** patterns_ = nullptr;
    int32_t numPatterns_ = 0;
    KelFsManager* streamManager_ = nullptr;
    // Zero-filled, so it reads as an empty string until a path is set.
    char streamPath_[PATH_SIZE] = {};
    KelFsLoader* loader_ = nullptr;
    int32_t loadStatus_ = LOAD_NONE;
    int32_t useCount_ = 0;
};
