// Sound-effect packages: playback units of one audio object and cue player
// each, cue-sheet packages attached to every unit, and the software renderer
// run on a thread of its own against the platform's float sound output.
#pragma once

#include <cstddef>
#include <cstdint>

#include "system/iz_base.h"

// Carries sound requests from game code to a manager through plain functions, so callers need
// neither the manager's class nor the middleware's headers. A caller starts the manager with the
// init block, enters a package to get its id, and then passes a request naming unit, package and
// cue to play, change, query or stop a sound. The functions return 0 when no manager exists or it
// refuses.
class IzChunk;

// Read only during Init, which copies the counts and the allocator flag into the manager.
struct tagArSeInitParameter {
    uint32_t maxPackages;
    uint32_t unitCount;
    uint32_t heapWorkSize;
    uint32_t reserved0[3];
    // Any value but 0 selects the system allocator instead of a heap inside the work block. The
    // block of heapWorkSize bytes is requested either way.
    uint32_t systemAllocator;
    uint32_t reserved1[7];
};

static_assert(sizeof(tagArSeInitParameter) == 14 * 4, "fourteen 32-bit words");
// Three words and three reserved ones come first, 6 times 4 bytes, hence 24. Adding or moving a
// field breaks the build here.
static_assert(offsetof(tagArSeInitParameter, systemAllocator) == 24, "allocator flag is the seventh word");

// Owned by the caller and only read by the manager. Play and Set apply every value in it, while a
// single setter such as SetVolume takes just its own.
struct ArSeUnit {
    uint32_t unitIndex;
    uint32_t packageId;
    uint32_t cueId;
    // Handed to the player as it stands, with no limit applied.
    float volume;
    int32_t pitch;
    float panAngle;
    float panSecond;
    uint32_t reserved[2];
    float wet0Level;
};

static_assert(sizeof(ArSeUnit) == 40 && offsetof(ArSeUnit, wet0Level) == 36, "ten 32-bit fields");

// The message text and three 32-bit values; the middleware's error callback form.
typedef int32_t (*ArSeUnitKelauErrCallBack)(const char* message, intptr_t a, intptr_t b, intptr_t c);

typedef int AR_FX_SLOT;
typedef int AR_EFFECT_TYPE;

// Create hides which class is built, so code that holds this type depends on the interface alone.
// The virtual destructor lets the owner delete it through this pointer.
class ArSePackageManager : public IzBase {
public:
    ~ArSePackageManager() override = default;

    virtual int Init(tagArSeInitParameter* parameter) = 0;
    virtual int Finish() = 0;
    virtual void Execute() = 0;
    virtual int EntryPackage(IzChunk* header, unsigned int* id) = 0;
    virtual int DestructPackage(unsigned int id) = 0;
    virtual void* HeapAlloc(unsigned int size) = 0;
    virtual void HeapFree(void* p) = 0;
    virtual int Play(ArSeUnit& unit) = 0;
    virtual int Stop(ArSeUnit& unit) = 0;
    virtual int StopAll() = 0;
    virtual int GetState(ArSeUnit& unit, int* state) = 0;
    virtual int SetErrorCallBack(ArSeUnitKelauErrCallBack callback) = 0;
    virtual int Update(ArSeUnit& unit) = 0;
    virtual int SetVolume(ArSeUnit& unit) = 0;
    virtual int SetPitch(ArSeUnit& unit) = 0;
    virtual int SetPan3dAngle(ArSeUnit& unit) = 0;
    virtual int SetControlIcs(ArSeUnit& unit) = 0;
    virtual int SetWet0OffsetLevel(ArSeUnit& unit) = 0;
    virtual int SetPriorityMode(ArSeUnit& unit) = 0;
    virtual int Set(ArSeUnit& unit) = 0;
    virtual float ConvertPanpot2Pan3dAngle(float panpot) = 0;
    virtual int SetEffect(AR_FX_SLOT slot, AR_EFFECT_TYPE type) = 0;
    virtual int SetEffectParameter(AR_FX_SLOT slot, unsigned int index, void* data, unsigned int size) = 0;
    virtual int SetEffectVolume(AR_FX_SLOT slot, int volume) = 0;

    // A new ArSePackageManager30VarnRed, or null.
    static ArSePackageManager* Create();
};

// Keep the id returned here: requests must carry it in packageId, and ArSeUnitDestruct takes it to
// remove the package.
unsigned int ArSeUnitEntry(IzChunk* header);
int ArSeUnitDestruct(unsigned int id);
void* ArSeHeapAlloc(unsigned int size);
void ArSeHeapFree(void* p);
int ArSeUnitPlay(ArSeUnit* unit);
int ArSeUnitStop(ArSeUnit* unit);
int ArSeUnitStopAll();
int ArSeUnitUpdate(ArSeUnit* unit);
int ArSeUnitSet(ArSeUnit* unit);
int ArSeUnitSetVolume(ArSeUnit* unit);
int ArSeUnitSetPitch(ArSeUnit* unit);
int ArSeUnitSetPan3dAngle(ArSeUnit* unit);
int ArSeUnitSetControlIcs(ArSeUnit* unit);
int ArSeUnitSetWet0OffsetLevel(ArSeUnit* unit);
int ArSeUnitSetPriorityMode(ArSeUnit* unit);
int ArSeUnitCheck(ArSeUnit* unit);
int ArSeUnitExecute();
int ArSeUnitInitKelAu(tagArSeInitParameter* parameter);
int ArSeUnitFinishKelAu();
int ArCryAudioEntryUserErrorCallBack(ArSeUnitKelauErrCallBack callback);
float ArConvertPanpot2Pan3dAngle(float panpot);
int ArSetEffect(AR_FX_SLOT slot, AR_EFFECT_TYPE type);
int ArSetEffectParameter(AR_FX_SLOT slot, unsigned int index, void* data, unsigned int size);
int ArSetEffectVolume(AR_FX_SLOT slot, int volume);
int ArSeUnitCheckBlockReady();
