// Sound-effect package manager: units, packages, the renderer and its thread.
#include "toolkit/sound/ar_se_unit.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <unistd.h>

#include "middleware/audio/kelau_cue_sheet.h"
#include "middleware/audio/kelau_obj.h"
#include "middleware/audio/kelau_player.h"
#include "middleware/audio/kelsr_basic.h"
#include "middleware/base/kel_error.h"
#include "middleware/base/kel_heap.h"
#include "middleware/fs/kel_file_system.h"
#include "system/iz_heap.h"
#include "system/iz_string.h"
#include "system/varn/iz_timer.h"
#include "toolkit/sound/ar_se_manager.h"
#include "toolkit/sound/ar_system.h"
#include "varenholt/kelsmp/kel_smp_sound_output.h"

namespace {

// Turns sound requests into calls on cue players that share one heap and one software renderer.
// The free functions at the end look up the manager held by the audio system and pass the request
// on; the manager tests it against its packages and units, copies the values into the unit and
// hands them to that unit's player. Init has to come first, because the units need the renderer
// and the renderer needs the heap. A second thread drives the output until the manager is
// released, and shares the run flag, done flag and pass count with callers as atomics.
void* customHeap_Alloc(_kelheap_struct*, int32_t size, const char*, int32_t alignment) {
    if (size <= 0) {
        return nullptr;
    }
    // posix_memalign wants a power of two that is also a multiple of the pointer size. Raising
    // small values and refusing the rest gives both: with 8-byte pointers, 4 becomes 8, 16 stays
    // 16 and 24 is refused with null.
    size_t align = alignment < int32_t(sizeof(void*)) ? sizeof(void*) : size_t(alignment);
    if ((align & (align - 1)) != 0) {
        return nullptr;
    }
    void* p = nullptr;
    return posix_memalign(&p, align, size_t(size)) == 0 ? p : nullptr;
}

// Memory from posix_memalign goes back through plain free, so the heap argument is not needed, and
// a null pointer is harmless.
int32_t customHeap_Free(_kelheap_struct*, void* pointer) {
    std::free(pointer);
    return 0;
}

// The three allocation slots share one function, so whichever of them is used, the same size and
// alignment rules hold.
KelHeapFuncTable s_customHeapTable = {customHeap_Alloc, customHeap_Alloc, customHeap_Alloc, customHeap_Free};
// There is one such object for the whole process. Two managers using the system allocator at once
// would share it, and releasing one would clear the table under the other.
_kelheap_struct g_custom_heap_obj;

_kelheap_struct* kelCustomHeap_Create() {
    std::memset(&g_custom_heap_obj, 0, sizeof(g_custom_heap_obj));
    g_custom_heap_obj.ops = &s_customHeapTable;
    return &g_custom_heap_obj;
}

// Also clears the function table pointer, so nothing may allocate from or free to this heap
// afterwards.
void kelCustomHeap_Reset() { std::memset(&g_custom_heap_obj, 0, sizeof(g_custom_heap_obj)); }

// Builds a little-endian word byte by byte, so the pointer needs no alignment and the host's byte
// order does not matter: bytes 00 01 00 00 give 256. Each byte is widened before its shift, which
// keeps the top byte out of the sign bit of an int.
uint32_t _ReadWord(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t _NowMicro() { return uint64_t(IzTimerSystemCountToMicro(IzTimerGetCount())); }

}  // namespace

ArSePackageManager* ArSePackageManager::Create() { return new ArSePackageManager30VarnRed(); }

ArSePackageManager30VarnRed::ArSePackageManager30VarnRed()
    : m_maxPackages(0),
      m_unitCount(0),
      m_systemAllocator(0),
      m_output(nullptr),
      m_heapWork(nullptr),
      m_heap(nullptr),
      m_renderer(nullptr),
      m_ready(0),
      m_lastPassEnd(0),
      m_run(0),
      m_done(0),
      m_threadAttributes(),
      m_threadAttributesMade(false),
      m_threadStarted(false),
      m_heapStarted(false),
      m_fsStarted(false),
      m_packages(nullptr),
      m_packageCount(0),
      m_nextId(AR_SE_FIRST_PACKAGE_ID),
      m_units(nullptr) {}

ArSePackageManager30VarnRed::~ArSePackageManager30VarnRed() {
    // Also what a failed Init made: a running thread must not outlive its manager.
    _Release();
}

// The default handler, which drops the message. Init installs it, and SetErrorCallBack goes back
// to it when given null.
int32_t ArSePackageManager30VarnRed::_ErrorCallBack(const char*, intptr_t, intptr_t, intptr_t) { return 0; }

// The user pointer is the renderer that Init registered, not the manager. The count returned is
// the count asked for, whatever GetData put in the local error.
int32_t ArSePackageManager30VarnRed::_NotifyCallback(void* user, uint32_t channels, float** buffers,
                                                     uint32_t samples) {
    KelError error = KEL_ERR_NONE;
    static_cast<KelSoundRendererBasic*>(user)->GetData(channels, samples, buffers, error);
    return int32_t(samples);
}

// The body of the renderer thread. The run flag is tested after the pass, so at least one pass
// takes place even if the flag is cleared straight after the start.
void* ArSePackageManager30VarnRed::_ThreadMain(void* argument) {
    ArSePackageManager30VarnRed* self = static_cast<ArSePackageManager30VarnRed*>(argument);
    self->m_lastPassEnd = _NowMicro();
    do {
        uint64_t now = _NowMicro();
        self->m_output->ExecuteServer();
        // Counted only after ExecuteServer has returned, so a caller woken in WaitPasses knows
        // that pass is complete.
        self->m_passes.fetch_add(1, std::memory_order_acq_rel);
        self->m_passes.notify_all();
        // Guards the unsigned subtraction below, which would wrap to a huge value if the clock
        // read earlier than the last pass end. In that case the loop goes on without a pause and
        // keeps the old time.
        if (self->m_lastPassEnd <= now) {
            uint32_t elapsed = uint32_t(now - self->m_lastPassEnd) / 1000;
            int pause = 16 - int(elapsed > 16 ? 16 : elapsed);
            if (pause > 0) {
                usleep(useconds_t(pause));
            }
            self->m_lastPassEnd = _NowMicro();
        }
    } while (self->m_run.load(std::memory_order_acquire) != 0);
    // Stored before the last increment of the pass count: a waiter woken by that increment then
    // finds the done flag set and returns instead of sleeping again.
    self->m_done.store(1, std::memory_order_release);
    // A waiter for passes that will not come sees the thread has ended.
    self->m_passes.fetch_add(1, std::memory_order_acq_rel);
    self->m_passes.notify_all();
    return nullptr;
}

int64_t ArSePackageManager30VarnRed::GetPulledSamples() const {
    return m_output != nullptr ? m_output->GetPulledSamples() : 0;
}

// Compares by signed difference, so the count may wrap: from 4294967294 with n of 3 the target is
// 1, and the difference is still 3. This holds while n stays below 2 to the power 31.
void ArSePackageManager30VarnRed::WaitPasses(uint32_t n) const {
    const uint32_t until = m_passes.load(std::memory_order_acquire) + n;
    for (uint32_t seen = m_passes.load(std::memory_order_acquire); int32_t(until - seen) > 0;
         seen = m_passes.load(std::memory_order_acquire)) {
        if (m_run.load(std::memory_order_acquire) == 0 || m_done.load(std::memory_order_acquire) != 0) {
            return;
        }
        // Sleeps only while the count still equals the value just read. A pass that ends between
        // the load and this call is therefore not missed.
        m_passes.wait(seen, std::memory_order_acquire);
    }
}

int ArSePackageManager30VarnRed::_StartThread() {
    // The attributes name real-time scheduling and set nothing else, so the
    // thread inherits the creator's scheduling unless that is changed.
    pthread_attr_init(&m_threadAttributes);
    sched_param parameter{};
    parameter.sched_priority = 2;
    pthread_attr_setschedpolicy(&m_threadAttributes, SCHED_FIFO);
    pthread_attr_setschedparam(&m_threadAttributes, &parameter);
    // From here GetThreadAttributes hands the attributes out, and _StopThread destroys them.
    m_threadAttributesMade = true;
    int result = pthread_create(&m_thread, &m_threadAttributes, &_ThreadMain, this);
    if (result == EPERM) {
        // Real-time scheduling refused: the thread runs at the default policy.
        result = pthread_create(&m_thread, nullptr, &_ThreadMain, this);
    }
    m_threadStarted = result == 0;
    return m_threadStarted ? 1 : 0;
}

// Builds everything in order of dependence and returns 1 only when all steps are through. An early
// return leaves what was made in place with m_ready still 0, so Finish refuses; once m_output is
// set, another Init is refused too.
int ArSePackageManager30VarnRed::Init(tagArSeInitParameter* parameter) {
    if (parameter == nullptr || m_output != nullptr) {
        // A second Init would lose what the first one made.
        return 0;
    }
    KelError error = KEL_ERR_NONE;
    m_maxPackages = parameter->maxPackages;
    m_unitCount = parameter->unitCount;
    m_systemAllocator = parameter->systemAllocator;
    // Replaces any callback set earlier, so a user's own handler has to be registered after Init.
    kelErr_SetCallback(&_ErrorCallBack);
    kelHeap_Initialize();
    m_heapStarted = true;
    m_output = KelSmpSoundOutput::Create();
    if (m_output == nullptr) {
        return 0;
    }
    // Allocated even when the system allocator is chosen; only the other branch builds its heap
    // inside this block and fails if it is null.
    m_heapWork = IzHeapAlloc(parameter->heapWorkSize, 0);
    if (m_systemAllocator != 0) {
        m_heap = kelCustomHeap_Create();
    } else {
        m_heap = m_heapWork != nullptr ? kelHeap_Create(m_heapWork, int32_t(parameter->heapWorkSize)) : nullptr;
    }
    if (m_heap == nullptr) {
        return 0;
    }
    KelFs::Initialize(error);
    m_fsStarted = true;
    // Drops whatever the file system start reported, so that the test after the renderer's
    // creation sees only the renderer's own error.
    error = KEL_ERR_NONE;
    m_renderer = KelSoundRendererBasic::Create(m_heap, error, 48000.0f, 128);
    if (error != KEL_ERR_NONE || m_renderer == nullptr) {
        return 0;
    }
    // The callback receives the renderer as its user pointer, so the renderer has to exist before
    // the output starts.
    m_output->SetNotifyCallback(&_NotifyCallback, m_renderer);
    m_output->Start();
    // Both flags are set before the thread exists. With the run flag still 0 the loop would end
    // after one pass, and a done flag left over from an earlier run would make WaitPasses return
    // at once.
    m_run.store(1, std::memory_order_release);
    m_done.store(0, std::memory_order_release);
    if (_StartThread() == 0) {
        return 0;
    }
    // Zero units counts as a failed Init. A ready manager therefore has a unit array, which
    // StopAll relies on without testing the pointer.
    if (m_unitCount == 0 || m_units != nullptr) {
        return 0;
    }
    m_units = new UnitInfo[m_unitCount];
    for (uint32_t j = 0; j < m_unitCount; j++) {
        UnitInfo& unit = m_units[j];
        // Unit 7 becomes Object007; three digits are a minimum, so unit 1000 becomes Object1000.
        // The text lives in the unit because the object goes on using it, so the array must not
        // move or go while the objects exist.
        IzStringFormat(unit.name, sizeof(unit.name), "Object%03d", int(j));
        unit.object = KelAuObj::Create(m_heap, m_renderer, unit.name, error);
        // A unit whose object or player could not be made keeps a null pointer and does not fail
        // Init. Later calls skip or refuse that unit alone.
        unit.player = unit.object != nullptr ? KelAuPlayer::Create(unit.object, error) : nullptr;
        unit.index = int32_t(j);
    }
    m_ready = 1;
    return 1;
}

// Returns 0 when Init has not succeeded or Finish has already run. Afterwards Init may be called
// again, and package ids carry on from where they were, so ids from before do not come back until
// the counter wraps.
int ArSePackageManager30VarnRed::Finish() {
    if (m_ready == 0) {
        return 0;
    }
    _Release();
    m_ready = 0;
    return 1;
}

// Clears the run flag, waits for the thread to answer with the done flag, then joins it. Once that
// is done a further call finds every flag down and changes nothing.
void ArSePackageManager30VarnRed::_StopThread() {
    if (m_run.load(std::memory_order_acquire) != 0) {
        uint32_t done = m_done.load(std::memory_order_acquire);
        m_run.store(0, std::memory_order_release);
        if (done == 0) {
            while (m_done.load(std::memory_order_acquire) == 0) {
                usleep(1);
            }
        }
    }
    // The done flag alone is not enough: the thread still touches the pass count after setting it.
    // Only the join shows that it has left the manager's memory.
    if (m_threadStarted) {
        pthread_join(m_thread, nullptr);
        m_threadStarted = false;
    }
    if (m_threadAttributesMade) {
        pthread_attr_destroy(&m_threadAttributes);
        m_threadAttributesMade = false;
    }
}

void ArSePackageManager30VarnRed::_Release() {
    KelError error = KEL_ERR_NONE;
    // A cue player ends only once the renderer has let its voices go, so the
    // units go while the renderer thread still pulls; stopping the thread first
    // would leave a playing unit's destruction waiting for ever.
    if (m_units != nullptr) {
        for (uint32_t j = 0; j < m_unitCount; j++) {
            // The player was created on the object, so it goes first.
            if (m_units[j].player != nullptr) {
                m_units[j].player->Destroy(error);
            }
            if (m_units[j].object != nullptr) {
                m_units[j].object->Destroy(error);
            }
        }
        delete[] m_units;
        m_units = nullptr;
    }
    // Sheets go after the units, since each complete unit had them attached.
    while (m_packages != nullptr) {
        PackageInfo* next = m_packages->next;
        m_packages->sheet->Destroy(error);
        delete m_packages;
        m_packages = next;
    }
    m_packageCount = 0;
    _StopThread();
    if (m_output != nullptr) {
        m_output->Stop();
        // The callback holds the renderer's address, so it is cleared before the renderer is
        // destroyed.
        m_output->SetNotifyCallback(nullptr, nullptr);
    }
    if (m_renderer != nullptr) {
        m_renderer->Destroy(error);
        m_renderer = nullptr;
    }
    if (m_fsStarted) {
        KelFs::Finalize(error);
        m_fsStarted = false;
    }
    // The heap goes only after the units, sheets and renderer created from it. m_systemAllocator
    // must still hold the value Init stored, because it decides whether the static object is
    // cleared or a real heap destroyed.
    if (m_heap != nullptr) {
        if (m_systemAllocator != 0) {
            kelCustomHeap_Reset();
        } else {
            kelHeap_Destroy(m_heap);
        }
        m_heap = nullptr;
    }
    // The block underlies the heap made by kelHeap_Create, so it is freed after that heap.
    if (m_heapWork != nullptr) {
        IzHeapFree(m_heapWork, 0);
        m_heapWork = nullptr;
    }
    if (m_output != nullptr) {
        m_output->Release();
        // A null m_output is what lets a later Init run.
        m_output = nullptr;
    }
    if (m_heapStarted) {
        kelHeap_Finalize();
        m_heapStarted = false;
    }
}

// The call is static and names no unit, so it does not depend on m_ready. It works on the caller's
// thread, apart from the renderer thread.
void ArSePackageManager30VarnRed::Execute() {
    KelError error = KEL_ERR_NONE;
    KelAuObj::ExecuteMain(error);
}

// Makes a sheet from the block, attaches it to every complete unit and only then enters it in the
// list. On failure it undoes its steps, returns 0 and leaves the caller's id unwritten.
int ArSePackageManager30VarnRed::EntryPackage(IzChunk* header, unsigned int* id) {
    if (id == nullptr || header == nullptr || m_heap == nullptr || m_packageCount >= m_maxPackages) {
        return 0;
    }
    KelError error = KEL_ERR_NONE;
    PackageInfo* package = new PackageInfo();
    package->sheet = KelAuCueSheet::Create(m_heap, error);
    if (error != KEL_ERR_NONE || package->sheet == nullptr) {
        delete package;
        return 0;
    }
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(header);
    // The size is at byte 4 and the data offset at byte 8, counted from the start of the header.
    // With size 4096 and offset 32, the sheet is given 4096 bytes from header plus 32.
    uint32_t size = _ReadWord(bytes + 4);
    uint32_t offset = _ReadWord(bytes + 8);
    package->sheet->SetCueSheetBinaryFile(bytes + offset, size, error);
    if (error != KEL_ERR_NONE) {
        package->sheet->Destroy(error);
        delete package;
        return 0;
    }
    if (m_units != nullptr) {
        for (uint32_t j = 0; j < m_unitCount; j++) {
            if (m_units[j].object == nullptr || m_units[j].player == nullptr) {
                continue;
            }
            m_units[j].object->AttachCueSheet(package->sheet, error);
            if (error != KEL_ERR_NONE) {
                // Leave no unit holding a sheet that is about to go.
                KelError ignored = KEL_ERR_NONE;
                // Unit j refused the sheet, so only the units before it are undone: a failure at
                // unit 3 detaches 0, 1 and 2. Errors here go to a separate variable, as the call
                // has already failed.
                for (uint32_t k = 0; k < j; k++) {
                    if (m_units[k].object != nullptr && m_units[k].player != nullptr) {
                        m_units[k].object->DetachCueSheet(package->sheet, ignored);
                    }
                }
                package->sheet->UnsetCueSheetBinaryFile(ignored);
                package->sheet->Destroy(ignored);
                delete package;
                return 0;
            }
        }
    }
    package->id = m_nextId++;
    package->next = m_packages;
    // Linked last, so a package that _PackageEntered finds has been attached to every complete
    // unit.
    m_packages = package;
    m_packageCount++;
    *id = package->id;
    return 1;
}

// Walks the list by the address of each link, so removing the first package needs no special case.
// With 258, 257, 256 in the list, removing 257 makes 258 point to 256. An unknown id returns 0 and
// changes nothing.
int ArSePackageManager30VarnRed::DestructPackage(unsigned int id) {
    PackageInfo** link = &m_packages;
    while (*link != nullptr && (*link)->id != id) {
        link = &(*link)->next;
    }
    PackageInfo* package = *link;
    if (package == nullptr) {
        return 0;
    }
    *link = package->next;
    KelError error = KEL_ERR_NONE;
    if (m_units != nullptr) {
        for (uint32_t j = 0; j < m_unitCount; j++) {
            if (m_units[j].object != nullptr) {
                // A failed detach does not stop the others or affect the result, which rests on
                // the sheet's own calls below.
                KelError ignored = KEL_ERR_NONE;
                m_units[j].object->DetachCueSheet(package->sheet, ignored);
            }
        }
    }
    int result = 0;
    package->sheet->UnsetCueSheetBinaryFile(error);
    if (error == KEL_ERR_NONE) {
        package->sheet->Destroy(error);
        if (error == KEL_ERR_NONE) {
            m_packageCount--;
            result = 1;
        }
    }
    delete package;
    return result;
}

// Takes memory from the heap the audio objects use, aligned to 16. It has to be given back before
// the manager is released, because the heap goes then and HeapFree does nothing without one.
void* ArSePackageManager30VarnRed::HeapAlloc(unsigned int size) {
    return m_heap != nullptr ? kelHeap_AllocFix(m_heap, int32_t(size), "ar", 16) : nullptr;
}

void ArSePackageManager30VarnRed::HeapFree(void* p) {
    if (p != nullptr && m_heap != nullptr) {
        kelHeap_Free(m_heap, p);
    }
}

// Walks the list without a lock, so it must not run while another thread enters or removes a
// package.
bool ArSePackageManager30VarnRed::_PackageEntered(uint32_t id) const {
    for (PackageInfo* p = m_packages; p != nullptr; p = p->next) {
        if (p->id == id) {
            return true;
        }
    }
    return false;
}

// Gives null for an index out of range and for a unit that lacks its object or player, so callers
// may use both pointers without testing them.
ArSePackageManager30VarnRed::UnitInfo* ArSePackageManager30VarnRed::_Unit(const ArSeUnit& request) const {
    if (m_units == nullptr || request.unitIndex >= m_unitCount) {
        return nullptr;
    }
    UnitInfo* unit = &m_units[request.unitIndex];
    return unit->object != nullptr && unit->player != nullptr ? unit : nullptr;
}

// The gate for all calls that play or change a sound. The package id is only tested here; the cue
// is later chosen by its cue id alone, among the sheets attached to the unit.
ArSePackageManager30VarnRed::UnitInfo* ArSePackageManager30VarnRed::_PlayableUnit(const ArSeUnit& request) const {
    if (m_ready == 0 || !_PackageEntered(request.packageId)) {
        return nullptr;
    }
    return _Unit(request);
}

// Like the other single-value helpers, it keeps a copy in the unit and sets the player, but does
// not call the player's Update; that is left to the separate Update request.
void ArSePackageManager30VarnRed::_ApplyVolume(UnitInfo& unit, const ArSeUnit& request) {
    KelError error = KEL_ERR_NONE;
    unit.volume = request.volume;
    unit.player->SetVolume(unit.volume, error);
}

void ArSePackageManager30VarnRed::_ApplyPitch(UnitInfo& unit, const ArSeUnit& request) {
    KelError error = KEL_ERR_NONE;
    unit.pitch = request.pitch;
    unit.player->SetPitch(float(unit.pitch), error);
}

void ArSePackageManager30VarnRed::_ApplyPan(UnitInfo& unit, const ArSeUnit& request) {
    KelError error = KEL_ERR_NONE;
    unit.panAngle = request.panAngle;
    unit.panSecond = request.panSecond;
    unit.player->SetPan3dAngle(unit.panAngle, unit.panSecond, error);
}

void ArSePackageManager30VarnRed::_ApplyWet0(UnitInfo& unit, const ArSeUnit& request) {
    KelError error = KEL_ERR_NONE;
    unit.wet0Level = request.wet0Level;
    unit.player->SetWetSendLevel(0, unit.wet0Level, error);
}

// Sets the cue and every value from the request, so the caller must fill in all of them: a volume
// left at 0 is applied as 0, not skipped.
void ArSePackageManager30VarnRed::_ApplyAll(UnitInfo& unit, const ArSeUnit& request) {
    KelError error = KEL_ERR_NONE;
    unit.player->SetCueById(request.cueId, error);
    _ApplyVolume(unit, request);
    _ApplyPitch(unit, request);
    _ApplyPan(unit, request);
    _ApplyWet0(unit, request);
}

// Applies the settings before starting, so the sound does not begin with those of the unit's
// previous request. The result 1 means the request was accepted; the player's error is not passed
// on.
int ArSePackageManager30VarnRed::Play(ArSeUnit& request) {
    UnitInfo* unit = _PlayableUnit(request);
    if (unit == nullptr) {
        return 0;
    }
    _ApplyAll(*unit, request);
    KelError error = KEL_ERR_NONE;
    unit->player->Play(error);
    return 1;
}

// Prepares the unit as Play does but does not start it.
int ArSePackageManager30VarnRed::Set(ArSeUnit& request) {
    UnitInfo* unit = _PlayableUnit(request);
    if (unit == nullptr) {
        return 0;
    }
    _ApplyAll(*unit, request);
    return 1;
}

int ArSePackageManager30VarnRed::Update(ArSeUnit& request) {
    UnitInfo* unit = _PlayableUnit(request);
    if (unit == nullptr) {
        return 0;
    }
    KelError error = KEL_ERR_NONE;
    unit->player->Update(error);
    return 1;
}

int ArSePackageManager30VarnRed::SetVolume(ArSeUnit& request) {
    UnitInfo* unit = _PlayableUnit(request);
    if (unit == nullptr) {
        return 0;
    }
    _ApplyVolume(*unit, request);
    return 1;
}

int ArSePackageManager30VarnRed::SetPitch(ArSeUnit& request) {
    UnitInfo* unit = _PlayableUnit(request);
    if (unit == nullptr) {
        return 0;
    }
    _ApplyPitch(*unit, request);
    return 1;
}

int ArSePackageManager30VarnRed::SetPan3dAngle(ArSeUnit& request) {
    UnitInfo* unit = _PlayableUnit(request);
    if (unit == nullptr) {
        return 0;
    }
    _ApplyPan(*unit, request);
    return 1;
}

int ArSePackageManager30VarnRed::SetWet0OffsetLevel(ArSeUnit& request) {
    UnitInfo* unit = _PlayableUnit(request);
    if (unit == nullptr) {
        return 0;
    }
    _ApplyWet0(*unit, request);
    return 1;
}

int ArSePackageManager30VarnRed::SetControlIcs(ArSeUnit&) { return 0; }
int ArSePackageManager30VarnRed::SetPriorityMode(ArSeUnit&) { return 0; }
int ArSePackageManager30VarnRed::SetEffect(AR_FX_SLOT, AR_EFFECT_TYPE) { return 0; }
int ArSePackageManager30VarnRed::SetEffectParameter(AR_FX_SLOT, unsigned int, void*, unsigned int) { return 0; }
int ArSePackageManager30VarnRed::SetEffectVolume(AR_FX_SLOT, int) { return 0; }

// Does not look at the package id, unlike Play, so a unit can still be stopped after its package
// has been removed.
int ArSePackageManager30VarnRed::Stop(ArSeUnit& request) {
    UnitInfo* unit = m_ready != 0 ? _Unit(request) : nullptr;
    if (unit == nullptr) {
        return 0;
    }
    KelError error = KEL_ERR_NONE;
    unit->player->Stop(error);
    return 1;
}

int ArSePackageManager30VarnRed::StopAll() {
    if (m_ready == 0) {
        return 0;
    }
    KelError error = KEL_ERR_NONE;
    for (uint32_t j = 0; j < m_unitCount; j++) {
        if (m_units[j].object != nullptr && m_units[j].player != nullptr) {
            m_units[j].player->Stop(error);
        }
    }
    return 1;
}

// Needs neither a ready manager nor an entered package, only a unit with an object. The state
// pointer may be null when the caller wants just the result.
int ArSePackageManager30VarnRed::GetState(ArSeUnit& request, int* state) {
    if (m_units == nullptr || request.unitIndex >= m_unitCount || m_units[request.unitIndex].object == nullptr) {
        return 0;
    }
    KelError error = KEL_ERR_NONE;
    int32_t status = m_units[request.unitIndex].object->GetPlaybackStatus(error);
    // Only 0 and 1 are passed on, raised to 1 and 2. That leaves 0 free for ArSeUnitCheck to mean
    // failure; any other status returns 0 and leaves the caller's state as it was.
    if (status != 0 && status != 1) {
        return 0;
    }
    if (state != nullptr) {
        *state = status + 1;
    }
    return 1;
}

int ArSePackageManager30VarnRed::SetErrorCallBack(ArSeUnitKelauErrCallBack callback) {
    kelErr_SetCallback(callback != nullptr ? callback : &_ErrorCallBack);
    return 1;
}

// A plain scale without limits: 1.0 gives 30, -0.5 gives -15, and 2.0 gives 60.
float ArSePackageManager30VarnRed::ConvertPanpot2Pan3dAngle(float panpot) { return panpot * 30.0f; }

namespace {

// The audio system has to exist already, as its pointer is followed untested. The manager inside
// may be null, which the callers test.
ArSePackageManager* _Manager() { return _ArSystemGet()->manager; }

}  // namespace

// Returns the new package id, or 0 on failure. The two cannot be confused while ids count up from
// AR_SE_FIRST_PACKAGE_ID.
unsigned int ArSeUnitEntry(IzChunk* header) {
    unsigned int id = 0;
    ArSePackageManager* m = _Manager();
    return m != nullptr && m->EntryPackage(header, &id) != 0 ? id : 0;
}

int ArSeUnitDestruct(unsigned int id) {
    ArSePackageManager* m = _Manager();
    return m != nullptr ? m->DestructPackage(id) : 0;
}

void* ArSeHeapAlloc(unsigned int size) {
    ArSePackageManager* m = _Manager();
    return m != nullptr ? m->HeapAlloc(size) : nullptr;
}

void ArSeHeapFree(void* p) {
    if (ArSePackageManager* m = _Manager()) {
        m->HeapFree(p);
    }
}

namespace {

// Calling through a pointer to a virtual member still reaches the override, so naming the base
// class method is enough. A null manager or unit gives 0, the same as a refused request.
int _Forward(ArSeUnit* unit, int (ArSePackageManager::*operation)(ArSeUnit&)) {
    ArSePackageManager* m = _Manager();
    return m != nullptr && unit != nullptr ? (m->*operation)(*unit) : 0;
}

}  // namespace

int ArSeUnitPlay(ArSeUnit* unit) { return _Forward(unit, &ArSePackageManager::Play); }
int ArSeUnitStop(ArSeUnit* unit) { return _Forward(unit, &ArSePackageManager::Stop); }
int ArSeUnitUpdate(ArSeUnit* unit) { return _Forward(unit, &ArSePackageManager::Update); }
int ArSeUnitSet(ArSeUnit* unit) { return _Forward(unit, &ArSePackageManager::Set); }
int ArSeUnitSetVolume(ArSeUnit* unit) { return _Forward(unit, &ArSePackageManager::SetVolume); }
int ArSeUnitSetPitch(ArSeUnit* unit) { return _Forward(unit, &ArSePackageManager::SetPitch); }
int ArSeUnitSetPan3dAngle(ArSeUnit* unit) { return _Forward(unit, &ArSePackageManager::SetPan3dAngle); }
int ArSeUnitSetControlIcs(ArSeUnit* unit) { return _Forward(unit, &ArSePackageManager::SetControlIcs); }
int ArSeUnitSetWet0OffsetLevel(ArSeUnit* unit) { return _Forward(unit, &ArSePackageManager::SetWet0OffsetLevel); }
int ArSeUnitSetPriorityMode(ArSeUnit* unit) { return _Forward(unit, &ArSePackageManager::SetPriorityMode); }

int ArSeUnitStopAll() {
    ArSePackageManager* m = _Manager();
    return m != nullptr ? m->StopAll() : 0;
}

// Returns 1 or 2 for the two known states, and 0 when there is no manager, no unit or no usable
// status.
int ArSeUnitCheck(ArSeUnit* unit) {
    ArSePackageManager* m = _Manager();
    int state = 0;
    if (m == nullptr || unit == nullptr || m->GetState(*unit, &state) == 0) {
        return 0;
    }
    return state;
}

// Returns 0 whether or not a manager ran, so the result tells the caller nothing.
int ArSeUnitExecute() {
    if (ArSePackageManager* m = _Manager()) {
        m->Execute();
    }
    return 0;
}

int ArSeUnitInitKelAu(tagArSeInitParameter* parameter) {
    ArSePackageManager* m = _Manager();
    return m != nullptr && m->Init(parameter) != 0 ? 1 : 0;
}

int ArSeUnitFinishKelAu() {
    ArSePackageManager* m = _Manager();
    return m != nullptr && m->Finish() != 0 ? 1 : 0;
}

int ArCryAudioEntryUserErrorCallBack(ArSeUnitKelauErrCallBack callback) {
    ArSePackageManager* m = _Manager();
    return m != nullptr ? m->SetErrorCallBack(callback) : 0;
}

// Without a manager the result is 0, the same angle a panpot of 0 gives.
float ArConvertPanpot2Pan3dAngle(float panpot) {
    ArSePackageManager* m = _Manager();
    return m != nullptr ? m->ConvertPanpot2Pan3dAngle(panpot) : 0.0f;
}

int ArSetEffect(AR_FX_SLOT slot, AR_EFFECT_TYPE type) {
    ArSePackageManager* m = _Manager();
    return m != nullptr ? m->SetEffect(slot, type) : 0;
}

int ArSetEffectParameter(AR_FX_SLOT slot, unsigned int index, void* data, unsigned int size) {
    ArSePackageManager* m = _Manager();
    return m != nullptr ? m->SetEffectParameter(slot, index, data, size) : 0;
}

int ArSetEffectVolume(AR_FX_SLOT slot, int volume) {
    ArSePackageManager* m = _Manager();
    return m != nullptr ? m->SetEffectVolume(slot, volume) : 0;
}

int ArSeUnitCheckBlockReady() { return 1; }
