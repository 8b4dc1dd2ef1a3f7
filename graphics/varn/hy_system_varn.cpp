/*
 * Divides one caller-supplied buffer into 64-byte-aligned areas and builds the graphics start-up,
 * frame cycle and shut-down on top of them. HySystemCalcBufferSize gives the size to provide,
 * HySystemInit partitions the buffer, makes heaps over the configured areas and opens the modules,
 * and HySystemFinish closes them in roughly the reverse order. In between, drawing code takes
 * scratch memory from two bump allocators, entry work and vertex pool, which HySystemEndFrame
 * rewinds. The state sits in file-level records that are read and written without locking, and a
 * fixed pool of nodes serves the vertical-blank and end-of-render callbacks.
 */
#include "graphics/varn/hy_system_varn.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <cstring>

#include "graphics/hy_dprint.h"
#include "graphics/hy_env.h"
#include "graphics/hy_light.h"
#include "graphics/hy_objmanager.h"
#include "graphics/hy_pbuffer.h"
#include "graphics/hy_prim_low.h"
#include "graphics/kf_varn/kf_math.h"
#include "graphics/kf_varn/kf_notify.h"
#include "graphics/kf_varn/kf_print.h"
#include "graphics/varn/hy_texsystem_varn.h"
#include "system/varn/iz_timer.h"

typedef int (*SwapIntervalFunc)(int interval);

// The swap-interval extension's entry point, loaded by name on first use.
static SwapIntervalFunc glXSwapIntervalSGI;

namespace {

// A guard block is 16 words of 4 bytes, one whole alignment step, so the address after it stays
// aligned.
const unsigned GUARD_WORDS = HY_SYSTEM_ALIGN / 4;
// One unfilled gap after the leading area plus nine guard blocks, 640 bytes in all. This has to
// match the steps in _hySystemPartition, or HySystemCalcBufferSize gives a different size from the
// one the partition uses.
const unsigned GAP_AND_GUARDS = 10 * HY_SYSTEM_ALIGN;
const unsigned PRINT_CHAR_BYTES = 96;
const uint32_t HEAP_TAG = 0;
const int INIT_LEVEL = 4;
const int FRAME_LEVEL = 3;
const int OVERRUN_LEVEL = 2;

enum : int {
    HY_CODE_HEAP_NOT_READY = 1,
    HY_CODE_OBJECT_MANAGER_NOT_READY = 2,
    HY_CODE_TEXTURE_NOT_READY = 3,
    HY_CODE_ENV_NOT_READY = 5,
    HY_CODE_LIGHT_NOT_READY = 6,
    HY_CODE_DPRINT_NOT_READY = 7,
    HY_CODE_BUFFER_OVERRUN = 9,
    HY_CODE_ENTRY_WORK_FAILED = 11,
    HY_CODE_BAD_CALLBACK_ID = 14,
    HY_CODE_CALLBACK_FULL = 15,
};

// The values index HySystemCallbackPool::head, and callers of _hySystemCallbackTrace pass 1 or 2
// directly, so they cannot be renumbered here alone.
enum : uint16_t {
    CALLBACK_FREE = 0,
    CALLBACK_VBLANK = 1,
    CALLBACK_EOR = 2,
};

// The id is the node's array index plus one, and kind names the list the node is linked in;
// unlinking relies on kind being right.
struct HySystemCallbackNode {
    uint16_t id;
    uint16_t kind;
    HySystemCallbackFunc handler;
    HySystemCallbackNode* prev;
    HySystemCallbackNode* next;
};

// Once the pool is open, each node is in exactly one of the three lists, so adding or removing a
// handler moves a node and allocates nothing.
struct HySystemCallbackPool {
    HySystemCallbackNode node[HY_SYSTEM_CALLBACK_NUM];
    HySystemCallbackNode* head[3];  // by kind: free, vertical blank, end of render
};

// An area of size 0 still gets a base address, so emptiness has to be tested with size and not
// with base.
struct HySystemAreaRecord {
    uint8_t* base;
    unsigned size;
};

// Timer stamps of the system timer; the frame-end stamp moves every frame.
struct HySystemTiming {
    // All four get the same count at start-up and only the frame-end entry is rewritten later, so
    // until the first HySystemEndFrame the frame-end stamp equals the start-up time.
    uint64_t stamp[4];
    uint32_t renderStatus;
};

enum : int {
    TIMING_START = 0,
    TIMING_FRAME_END = 3,
};

// The open flags tell HySystemFinish which modules it still has to close. A null heap pointer
// means that requests go to the global heap.
struct HySystemWork {
    HySystemConfigure configuration;
    HySystemAreaRecord area[HY_AREA_COUNT];
    IzHeap* graphicsHeap;
    IzHeap* objectManagerHeap;
    IzHeap* textureHeap;
    int textureSystemOpen;
    int objectManagerOpen;
    int envOpen;
    int lightOpen;
    int dprintOpen;
    // Byte offsets of the next free position in the entry work and the vertex pool. Both stay
    // multiples of 64 and never pass the size of their area.
    unsigned entryUsed;
    unsigned vertexUsed;
    int vertexOpen;
    // Borrowed from the application: HySystemFinish clears these three handles but does not close
    // what they name.
    _XDisplay* display;
    unsigned long window;
    __GLXcontextRec* context;
    KfColorNNGL backColor;
    uint32_t vsyncWaitCount;
};

HySystemWork _hy_system_work;
HySystemContext _hy_system_context;
HySystemStatus _hy_system_status;
HySystemStatusUpdate _hy_system_status_update;
HySystemTiming _hy_system_timing;
HySystemCallbackPool _hy_system_callback;

// Works because the alignment is a power of two: 0 stays 0, 1 and 64 give 64, 65 gives 128. A size
// within 63 of the top of the unsigned range wraps round to 0, which HySystemGetEntryWork has to
// guard against.
unsigned _hySystemAlign(unsigned size) { return (size + HY_SYSTEM_ALIGN - 1) & ~(HY_SYSTEM_ALIGN - 1); }

// Area sizes of a configuration in address order, each rounded up to 64.
void _hySystemAreaSizes(const HySystemConfigure* c, unsigned* sizes) {
    sizes[HY_AREA_LEADING] = _hySystemAlign(c->leadingAreaSize);
    sizes[HY_AREA_GRAPHICS_HEAP] = _hySystemAlign(c->graphicsHeapSize);
    sizes[HY_AREA_OBJECT_MANAGER_HEAP] = _hySystemAlign(c->objectManagerHeapSize);
    sizes[HY_AREA_TEXTURE_HEAP] = _hySystemAlign(c->textureHeapSize);
    sizes[HY_AREA_ENTRY_WORK] = _hySystemAlign(c->entryWorkSize);
    sizes[HY_AREA_SECOND] = _hySystemAlign(c->secondAreaSize);
    // At 96 bytes a character, 5 characters need 480 bytes and take 512 after rounding; 10 need
    // 960, which is already a multiple of 64.
    sizes[HY_AREA_PRINT_CHAR] = _hySystemAlign(PRINT_CHAR_BYTES * c->printCharNum);
    sizes[HY_AREA_PRINT_LINE] = _hySystemAlign(c->printLineSize);
    sizes[HY_AREA_VERTEX_POOL] = _hySystemAlign(c->vertexPoolSize);
}

// Returns the address just past the block, as _hySystemTakeArea does for an area, so the partition
// can pass one moving cursor through both.
uint8_t* _hySystemFillGuard(uint8_t* at) {
    uint32_t* words = reinterpret_cast<uint32_t*>(at);
    for (unsigned i = 0; i < GUARD_WORDS; i++) {
        words[i] = HY_SYSTEM_GUARD_WORD;
    }
    return at + HY_SYSTEM_ALIGN;
}

uint8_t* _hySystemTakeArea(HySystemArea area, uint8_t* at, unsigned size) {
    _hy_system_work.area[area].base = at;
    _hy_system_work.area[area].size = size;
    return at + size;
}

// Walks the buffer once from its first 64-byte boundary. For a buffer at 0x1010 and an empty
// leading area, the cursor starts at 0x1040, the gap ends at 0x1080, the first guard ends at
// 0x10C0, and the graphics heap begins there. The order of the steps must follow HySystemArea.
void _hySystemPartition(void* buffer) {
    unsigned sizes[HY_AREA_COUNT];
    _hySystemAreaSizes(&_hy_system_work.configuration, sizes);
    uint8_t* at = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(buffer) + HY_SYSTEM_ALIGN - 1) &
                                             ~uintptr_t(HY_SYSTEM_ALIGN - 1));
    at = _hySystemTakeArea(HY_AREA_LEADING, at, sizes[HY_AREA_LEADING]);
    // This step is passed over without being filled, but GAP_AND_GUARDS counts it like a guard.
    at += HY_SYSTEM_ALIGN;
    at = _hySystemFillGuard(at);
    at = _hySystemTakeArea(HY_AREA_GRAPHICS_HEAP, at, sizes[HY_AREA_GRAPHICS_HEAP]);
    at = _hySystemFillGuard(at);
    at = _hySystemTakeArea(HY_AREA_OBJECT_MANAGER_HEAP, at, sizes[HY_AREA_OBJECT_MANAGER_HEAP]);
    at = _hySystemFillGuard(at);
    at = _hySystemTakeArea(HY_AREA_TEXTURE_HEAP, at, sizes[HY_AREA_TEXTURE_HEAP]);
    at = _hySystemFillGuard(at);
    // A second guard block stands directly before the entry work; it is one of the nine.
    at = _hySystemFillGuard(at);
    at = _hySystemTakeArea(HY_AREA_ENTRY_WORK, at, sizes[HY_AREA_ENTRY_WORK]);
    at = _hySystemFillGuard(at);
    at = _hySystemTakeArea(HY_AREA_SECOND, at, sizes[HY_AREA_SECOND]);
    at = _hySystemFillGuard(at);
    at = _hySystemTakeArea(HY_AREA_PRINT_CHAR, at, sizes[HY_AREA_PRINT_CHAR]);
    at = _hySystemFillGuard(at);
    at = _hySystemTakeArea(HY_AREA_PRINT_LINE, at, sizes[HY_AREA_PRINT_LINE]);
    at = _hySystemFillGuard(at);
    _hySystemTakeArea(HY_AREA_VERTEX_POOL, at, sizes[HY_AREA_VERTEX_POOL]);
}

// A heap over an area, or null (and the object deleted) when it cannot be set up.
IzHeap* _hySystemMakeHeap(HySystemArea area) {
    const HySystemAreaRecord& record = _hy_system_work.area[area];
    IzHeap* heap = new IzHeap(record.base, record.size, HY_SYSTEM_ALIGN);
    // The constructor returns no result, so whether the heap can be used is read from its status.
    if (!heap->TestStatus(IZ_STATUS_READY)) {
        delete heap;
        return nullptr;
    }
    return heap;
}

// Loads the context that the accessors work on from the stored configuration, which must therefore
// be in place first. Later setter calls change the context and leave the configuration as it was.
// The configuration has no frame speed rate, so that value starts at 0.
void _hySystemFillContext() {
    const HySystemConfigure& c = _hy_system_work.configuration;
    std::memset(&_hy_system_context, 0, sizeof(_hy_system_context));
    _hy_system_context.framePerSecond = c.framePerSecond;
    _hy_system_context.frameChangeCount = c.frameChangeCount;
    _hy_system_context.displayWidth = float(c.displayWidth);
    _hy_system_context.displayHeight = float(c.displayHeight);
    _hy_system_context.extraSize[0] = float(c.extraSize[0]);
    _hy_system_context.extraSize[1] = float(c.extraSize[1]);
    _hy_system_context.extraWord[0] = c.extraWord[0];
    _hy_system_context.extraWord[1] = c.extraWord[1];
    _hy_system_context.frameBufferMode = c.frameBufferMode;
    _hy_system_context.screenFlag = c.screenFlag;
    _hy_system_context.fogActive = 0;
    // A request for 300 user uniforms is stored as 256; one for 40 stays 40.
    _hy_system_context.userUniformNum =
        c.userUniformNum < HY_SYSTEM_USER_UNIFORM_MAX ? c.userUniformNum : HY_SYSTEM_USER_UNIFORM_MAX;
    HySystemClearStatus();
    std::memset(&_hy_system_status_update, 0, sizeof(_hy_system_status_update));
    uint64_t now = IzTimerSystemGetCount();
    for (uint64_t& stamp : _hy_system_timing.stamp) {
        stamp = now;
    }
    _hy_system_timing.renderStatus = 0;
}

// A zeroed pool has an empty free list and no valid ids, so adding a handler reports a full pool
// and removing one is refused until the pool is opened again.
void _hySystemCloseCallback() { std::memset(&_hy_system_callback, 0, sizeof(_hy_system_callback)); }

// Must run while kind still names the list the node is in: a node without a predecessor is taken
// to be the head of that list, and the head is moved on to its successor.
void _hySystemCallbackUnlink(HySystemCallbackNode* node) {
    if (node->prev) {
        node->prev->next = node->next;
    } else {
        _hy_system_callback.head[node->kind] = node->next;
    }
    if (node->next) {
        node->next->prev = node->prev;
    }
    node->prev = nullptr;
    node->next = nullptr;
}

// Overwrites the node's links and kind without looking at them, so a node that is still in a list
// has to be unlinked first.
void _hySystemCallbackPush(HySystemCallbackNode* node, uint16_t kind) {
    node->kind = kind;
    node->prev = nullptr;
    node->next = _hy_system_callback.head[kind];
    if (node->next) {
        node->next->prev = node;
    }
    _hy_system_callback.head[kind] = node;
}

void _hySystemOpenCallback() {
    HySystemCallbackPool& pool = _hy_system_callback;
    std::memset(&pool, 0, sizeof(pool));
    // Pushed from id 1 up, so the free list runs from id 32 down to id 1.
    for (unsigned i = 0; i < HY_SYSTEM_CALLBACK_NUM; i++) {
        HySystemCallbackNode& node = pool.node[i];
        node.id = uint16_t(i + 1);
        _hySystemCallbackPush(&node, CALLBACK_FREE);
    }
}

// Takes the head of the free list: id 32 on the first call after opening, and later the id that
// was removed last, if it is still unused. Ids start at 1, which leaves 0 to mean failure.
int _hySystemCallbackAdd(uint16_t kind, HySystemCallbackFunc handler) {
    HySystemCallbackNode* node = _hy_system_callback.head[CALLBACK_FREE];
    if (node == nullptr) {
        HyNotify(FRAME_LEVEL, HY_CODE_CALLBACK_FULL);
        return 0;
    }
    _hySystemCallbackUnlink(node);
    _hySystemCallbackPush(node, kind);
    node->handler = handler;
    return node->id;
}

// A found entry point is kept for later calls; a failed lookup is not remembered, so the next call
// tries again.
SwapIntervalFunc _hySystemSwapInterval() {
    if (glXSwapIntervalSGI) {
        return glXSwapIntervalSGI;
    }
    Display* display = reinterpret_cast<Display*>(_hy_system_work.display);
    if (display == nullptr) {
        return nullptr;
    }
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    // glXGetProcAddressARB can return a non-null pointer for a function that is not supported, so
    // the extension string has to be checked before the pointer is used.
    if (extensions == nullptr || std::strstr(extensions, "GLX_SGI_swap_control") == nullptr) {
        return nullptr;
    }
    glXSwapIntervalSGI = reinterpret_cast<SwapIntervalFunc>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalSGI")));
    return glXSwapIntervalSGI;
}

}  // namespace

// With every size at 0 the result is 640. No bytes are added for rounding up the start address, so
// the total fits a buffer that already begins on a 64-byte boundary.
int HySystemCalcBufferSize(const HySystemConfigure* configuration) {
    unsigned sizes[HY_AREA_COUNT];
    _hySystemAreaSizes(configuration, sizes);
    unsigned total = GAP_AND_GUARDS;
    for (unsigned size : sizes) {
        total += size;
    }
    return int(total);
}

// The buffer must outlive the system, since areas and heaps point into it, and it stays the
// caller's to free. The GL context must be current, because the clear colour is sent from here. A
// failed heap, texture system or object manager is noted in ready and start-up goes on, while a
// failed environment, light or debug-print module ends it at once and leaves the modules already
// open for HySystemFinish.
int HySystemInit(_XDisplay* display, unsigned long window, __GLXcontextRec* context,
                 const HySystemConfigure* configuration, void* buffer) {
    _hyInitNotify();
    // The reset comes before the configuration is stored, because the partition and the context
    // are both built from that stored copy.
    _hy_system_work = HySystemWork{};
    _hy_system_work.configuration = *configuration;
    _hy_system_work.vsyncWaitCount = 1;
    // Forgets an entry point found for an earlier display, so that the first use looks it up again
    // on this one.
    glXSwapIntervalSGI = nullptr;

    _hySystemOpenCallback();
    if (!KfInitSystem()) {
        return 0;
    }
    _hy_system_work.display = display;
    _hy_system_work.window = window;
    _hy_system_work.context = context;
    _hySystemPartition(buffer);
    _hySystemFillContext();

    bool ready = true;
    // If this heap fails, graphicsHeap stays null and HySystemHeapAlloc turns to the global heap,
    // even though start-up will return 0.
    if (_hy_system_work.area[HY_AREA_GRAPHICS_HEAP].size > 0) {
        _hy_system_work.graphicsHeap = _hySystemMakeHeap(HY_AREA_GRAPHICS_HEAP);
        if (_hy_system_work.graphicsHeap == nullptr) {
            HyNotify(INIT_LEVEL, HY_CODE_HEAP_NOT_READY);
            ready = false;
        }
    }

    _hySystemReleaseAllEntry();
    _hySystemReleaseAllVtxPool();

    // Texture system: its heap; without an area of its own the global heap serves.
    _hyTextureSystemOpenLibrary();
    _hy_system_work.textureSystemOpen = 1;
    if (_hy_system_work.area[HY_AREA_TEXTURE_HEAP].size > 0) {
        _hy_system_work.textureHeap = _hySystemMakeHeap(HY_AREA_TEXTURE_HEAP);
        if (_hy_system_work.textureHeap == nullptr) {
            _hy_system_work.textureSystemOpen = 0;
        }
    }
    // A null heap here means that no texture area was configured. When a configured heap failed,
    // the flag is already 0 and the call is skipped, so that case is not mistaken for a choice of
    // the global heap. If the call itself fails, the heap still belongs to this function and is
    // deleted here.
    if (_hy_system_work.textureSystemOpen && !_hyTextureSystemInitNNGL(_hy_system_work.textureHeap)) {
        delete _hy_system_work.textureHeap;
        _hy_system_work.textureHeap = nullptr;
        _hy_system_work.textureSystemOpen = 0;
    }
    if (!_hy_system_work.textureSystemOpen) {
        _hyTextureSystemCloseLibrary();
        HyNotify(INIT_LEVEL, HY_CODE_TEXTURE_NOT_READY);
        ready = false;
    }
    HyTextureTransSystemServerInit();

    // Object manager: its own heap when configured, else the global heap.
    _hyObjectManagerOpenLibrary();
    _hy_system_work.objectManagerOpen = 1;
    if (_hy_system_work.area[HY_AREA_OBJECT_MANAGER_HEAP].size > 0) {
        _hy_system_work.objectManagerHeap = _hySystemMakeHeap(HY_AREA_OBJECT_MANAGER_HEAP);
    }
    // The first test must come before the call: passing null after a configured heap failed would
    // make the object manager use the global heap instead of reporting the failure.
    if ((_hy_system_work.area[HY_AREA_OBJECT_MANAGER_HEAP].size > 0 && _hy_system_work.objectManagerHeap == nullptr) ||
        !_hyObjectManagerInit(_hy_system_work.objectManagerHeap)) {
        delete _hy_system_work.objectManagerHeap;
        _hy_system_work.objectManagerHeap = nullptr;
        _hyObjectManagerCloseLibrary();
        _hy_system_work.objectManagerOpen = 0;
        HyNotify(INIT_LEVEL, HY_CODE_OBJECT_MANAGER_NOT_READY);
        ready = false;
    }

    // From here on a failure returns before the clear colour and the print buffers are set.
    if (!_hyEnvSystemOpenLibrary()) {
        HyNotify(INIT_LEVEL, HY_CODE_ENV_NOT_READY);
        return 0;
    }
    _hy_system_work.envOpen = 1;
    if (!_hyLightSystemOpenLibrary()) {
        HyNotify(INIT_LEVEL, HY_CODE_LIGHT_NOT_READY);
        return 0;
    }
    _hy_system_work.lightOpen = 1;

    _hyPrimitiveLowOpenLibrary();
    if (!_hyDPrintOpenLibrary()) {
        HyNotify(INIT_LEVEL, HY_CODE_DPRINT_NOT_READY);
        return 0;
    }
    _hy_system_work.dprintOpen = 1;

    KfColorNNGL back;
    back.r = 0.1f;
    back.g = 0.1f;
    back.b = 0.3f;
    back.a = 1.0f;
    HySystemSetBackColor(&back);
    // Has to follow _hySystemFillContext, which zeroes this record.
    _hy_system_status_update.entryWorkTotal = _hy_system_work.area[HY_AREA_ENTRY_WORK].size;
    const HySystemAreaRecord& chars = _hy_system_work.area[HY_AREA_PRINT_CHAR];
    const HySystemAreaRecord& line = _hy_system_work.area[HY_AREA_PRINT_LINE];
    // An empty area has a base too, so null is passed explicitly in its place. The sizes are the
    // rounded ones and can exceed what the character count needs, as with 512 bytes for 5
    // characters.
    _KfPrintSetBuffer(chars.size ? chars.base : nullptr, line.size ? reinterpret_cast<char*>(line.base) : nullptr,
                      chars.size, line.size, int(_hy_system_work.configuration.printCharNum));
    return ready ? 1 : 0;
}

int HySystemBeginFrame() {
    _hyDPrintBeginFrame();
    return 1;
}

// Rewinds both bump allocators, so pointers handed out during the frame must not be used after
// this call; the next frame receives the same memory again. The time stamp is taken last and so
// includes the clean-up work.
int HySystemEndFrame() {
    HySetPBufferDeactive();
    _hyDPrintEndFrame();
    _hyEnvSystemCleanupAll();
    _hySystemReleaseAllEntry();
    _hySystemReleaseAllVtxPool();
    _hyObjectManagerServer();
    HyTextureTransSystemServerExecute();
    _hy_system_timing.stamp[TIMING_FRAME_END] = IzTimerSystemGetCount();
    return 1;
}

// Goes through the modules in roughly the reverse order of HySystemInit. Clearing each flag and
// heap pointer after use keeps a second call from closing a flagged module or deleting a heap
// twice.
int HySystemFinish() {
    if (_hy_system_work.dprintOpen) {
        _hyDPrintCloseLibrary();
        _hy_system_work.dprintOpen = 0;
    }
    _hyPrimitiveLowCloseLibrary();
    if (_hy_system_work.lightOpen) {
        _hyLightSystemCloseLibrary();
        _hy_system_work.lightOpen = 0;
    }
    if (_hy_system_work.envOpen) {
        _hyEnvSystemCloseLibrary();
        _hy_system_work.envOpen = 0;
    }
    if (_hy_system_work.objectManagerOpen) {
        // The manager finishes while its heap still exists. Deleting the heap pointer does nothing
        // when it is null because the global heap was used.
        _hyObjectManagerFinish();
        delete _hy_system_work.objectManagerHeap;
        _hy_system_work.objectManagerHeap = nullptr;
        _hyObjectManagerCloseLibrary();
        _hy_system_work.objectManagerOpen = 0;
    }
    HyTextureTransSystemServerFinish();
    if (_hy_system_work.textureSystemOpen) {
        // The texture system must go before its heap, because its destructor makes the remaining
        // units drop their pixel copies.
        _hyTextureSystemFinishNNGL();
        delete _hy_system_work.textureHeap;
        _hy_system_work.textureHeap = nullptr;
        _hyTextureSystemCloseLibrary();
        _hy_system_work.textureSystemOpen = 0;
    }
    delete _hy_system_work.graphicsHeap;
    _hy_system_work.graphicsHeap = nullptr;
    KfFinishSystem();
    _hy_system_work.display = nullptr;
    _hy_system_work.window = 0;
    _hy_system_work.context = nullptr;
    // The pixel buffers' shared handles name the same window and context,
    // which the application closes after this.
    HyPBuffer::m_pDisplay = nullptr;
    HyPBuffer::m_Window = 0;
    HyPBuffer::m_pOldContext = nullptr;
    _hySystemCloseCallback();
    // Notification was started first and is closed last, so the steps above can still report, as
    // the texture system does when units remain.
    _hyFinishNotify();
    return 1;
}

// Hands out the next 64-byte-aligned piece: a request for 100 bytes moves entryUsed on by 128. The
// memory is not cleared, and a request for 0 returns the current position without moving it.
void* HySystemGetEntryWork(unsigned size) {
    HySystemWork& w = _hy_system_work;
    unsigned total = w.area[HY_AREA_ENTRY_WORK].size;
    unsigned rounded = _hySystemAlign(size);
    // The first test catches sizes so large that rounding wraps them to 0 and the second test
    // would let them through. The subtraction cannot go below 0, since entryUsed never passes
    // total.
    if (size > total || rounded > total - w.entryUsed) {
        HyNotify(FRAME_LEVEL, HY_CODE_ENTRY_WORK_FAILED);
        return nullptr;
    }
    void* data = w.area[HY_AREA_ENTRY_WORK].base + w.entryUsed;
    w.entryUsed += rounded;
    return data;
}

unsigned HySystemGetEntryTotalSize() { return _hy_system_work.area[HY_AREA_ENTRY_WORK].size; }
unsigned HySystemGetEntryFreeSize() { return HySystemGetEntryTotalSize() - _hy_system_work.entryUsed; }

// Reserves nothing: vertexUsed moves in HySystemVtxPoolEnd, so a second Begin without an End
// returns the same address. With size 0 the check is skipped, and the range test in End is what
// catches writing too far.
void* HySystemVtxPoolBegin(unsigned size) {
    HySystemWork& w = _hy_system_work;
    unsigned total = w.area[HY_AREA_VERTEX_POOL].size;
    if (size != 0 && size > total - w.vertexUsed) {
        return nullptr;
    }
    w.vertexOpen = 1;
    return w.area[HY_AREA_VERTEX_POOL].base + w.vertexUsed;
}

// With 128 bytes used and 100 written, length is 100, the offset moves on by 128 and the result is
// 256.
int HySystemVtxPoolEnd(void* end) {
    HySystemWork& w = _hy_system_work;
    uint8_t* start = w.area[HY_AREA_VERTEX_POOL].base + w.vertexUsed;
    int length = int(static_cast<uint8_t*>(end) - start);
    if (!w.vertexOpen) {
        return length;
    }
    w.vertexOpen = 0;
    unsigned free = w.area[HY_AREA_VERTEX_POOL].size - w.vertexUsed;
    // A negative length means that end lies before the start of the block. The used total is then
    // returned unchanged, so callers learn of the failure from the notification and not from a
    // special value.
    if (length < 0 || unsigned(length) > free) {
        // Written outside the pool: nothing sound can be committed.
        HyNotify(OVERRUN_LEVEL, HY_CODE_BUFFER_OVERRUN);
        return int(w.vertexUsed);
    }
    // Rounding up cannot pass the end of the pool, because the free space is itself a multiple of
    // 64.
    w.vertexUsed += _hySystemAlign(unsigned(length));
    return int(w.vertexUsed);
}

unsigned HySystemGetVtxPoolTotalSize() { return _hy_system_work.area[HY_AREA_VERTEX_POOL].size; }
unsigned HySystemGetVtxPoolFreeSize() { return HySystemGetVtxPoolTotalSize() - _hy_system_work.vertexUsed; }

void* HySystemHeapAlloc(unsigned size) {
    if (_hy_system_work.graphicsHeap) {
        return _hy_system_work.graphicsHeap->Alloc(size, HEAP_TAG);
    }
    return IzHeapAlloc(size, HEAP_TAG);
}

// The heap is chosen by the present state and not by looking at the pointer, so a block must be
// freed while the same choice holds as when it was allocated.
void HySystemHeapFree(void* data) {
    if (_hy_system_work.graphicsHeap) {
        _hy_system_work.graphicsHeap->Free(data, HEAP_TAG);
    } else {
        IzHeapFree(data, HEAP_TAG);
    }
}

IzHeap* HySystemHeapGet() { return _hy_system_work.graphicsHeap; }

int HySystemHeapGetStatus(IzHeapStatus* status) {
    if (_hy_system_work.graphicsHeap == nullptr) {
        return 0;
    }
    _hy_system_work.graphicsHeap->GetStatus(status, HEAP_TAG);
    return 1;
}

void HySystemSetBackColor(const KfColorNNGL* color) {
    // The alpha is forced to 1 on a copy, so the caller's colour is left unchanged.
    KfColorNNGL rgba = *color;
    rgba.a = 1.0f;
    HySystemSetBackColorRGBA(&rgba);
}

void HySystemSetBackColorRGBA(const KfColorNNGL* color) {
    KfColorNNGL& back = _hy_system_work.backColor;
    back = *color;
    glClearColor(back.r, back.g, back.b, back.a);
}

const KfColorNNGL* HySystemGetBackColor() { return &_hy_system_work.backColor; }

_XDisplay* HySystemGetDisplayHandle() { return _hy_system_work.display; }
unsigned long HySystemGetWindowHandle() { return _hy_system_work.window; }
__GLXcontextRec* HySystemGetWindowContext() { return _hy_system_work.context; }
float HySystemGetDisplayWidth() { return _hy_system_context.displayWidth; }
float HySystemGetDisplayHeight() { return _hy_system_context.displayHeight; }
// Changes the stored number alone; neither the window nor the GL viewport is touched.
void HySystemSetDisplayWidth(float width) { _hy_system_context.displayWidth = width; }
void HySystemSetDisplayHeight(float height) { _hy_system_context.displayHeight = height; }
float HySystemGetFramePerSecond() { return _hy_system_context.framePerSecond; }
void HySystemSetFramePerSecond(float fps) { _hy_system_context.framePerSecond = fps; }
uint32_t HySystemGetFrameChangeCount() { return _hy_system_context.frameChangeCount; }
void HySystemSetFrameChangeCount(uint32_t count) { _hy_system_context.frameChangeCount = count; }
float HySystemGetFrameSpeedRate() { return _hy_system_context.frameSpeedRate; }
void HySystemSetFrameSpeedRate(float rate) { _hy_system_context.frameSpeedRate = rate; }
uint32_t HySystemGetFrameBufferMode() { return _hy_system_context.frameBufferMode; }
void HySystemSetFrameBufferMode(uint32_t mode) { _hy_system_context.frameBufferMode = mode; }
void HySystemChangeScreen(uint32_t flag) { _hy_system_context.screenFlag = flag; }
// Any nonzero flag becomes 0 and 0 becomes 1, so a 2 set through HySystemChangeScreen comes back
// as 1 after two switches.
void HySystemSwitchScreen() { _hy_system_context.screenFlag = !_hy_system_context.screenFlag; }
uint32_t HySystemGetShaderUserUniformNum() { return _hy_system_context.userUniformNum; }
uint32_t HySystemGetVSyncWaitCount() { return _hy_system_work.vsyncWaitCount; }

int HySystemSetVSyncWaitCount(uint32_t count) {
    // Stored before the extension is looked up, so HySystemGetVSyncWaitCount reports the requested
    // count even when it could not be applied. HySystemInit records a count of 1 without calling
    // the extension.
    _hy_system_work.vsyncWaitCount = count;
    SwapIntervalFunc swapInterval = _hySystemSwapInterval();
    if (swapInterval == nullptr) {
        return GLX_BAD_CONTEXT;
    }
    return swapInterval(int(count));
}

uint32_t HySystemGetRenderStatus() { return _hy_system_timing.renderStatus; }
HySystemStatus* HySystemGetStatus() { return &_hy_system_status; }
void HySystemClearStatus() { std::memset(&_hy_system_status, 0, sizeof(_hy_system_status)); }

int HySystemCallbackAddVBlankHandler(HySystemCallbackFunc handler) {
    return _hySystemCallbackAdd(CALLBACK_VBLANK, handler);
}

int HySystemCallbackAddEORHandler(HySystemCallbackFunc handler) { return _hySystemCallbackAdd(CALLBACK_EOR, handler); }

int HySystemCallbackRemoveHandler(int id) {
    if (id < 1 || id > int(HY_SYSTEM_CALLBACK_NUM)) {
        HyNotify(FRAME_LEVEL, HY_CODE_BAD_CALLBACK_ID);
        return 0;
    }
    HySystemCallbackNode* node = &_hy_system_callback.node[id - 1];
    // The id test fails on a pool that has been zeroed, the kind test on a handler that was
    // already removed.
    if (node->id != id || node->kind == CALLBACK_FREE) {
        HyNotify(FRAME_LEVEL, HY_CODE_BAD_CALLBACK_ID);
        return 0;
    }
    // The unlink must come first, because the push overwrites the kind and the links that it
    // reads.
    _hySystemCallbackUnlink(node);
    _hySystemCallbackPush(node, CALLBACK_FREE);
    node->handler = nullptr;
    return 1;
}

// Other kinds are ignored, which keeps the free list, kind 0, from being walked.
void _hySystemCallbackTrace(int kind) {
    if (kind != CALLBACK_VBLANK && kind != CALLBACK_EOR) {
        return;
    }
    for (HySystemCallbackNode* node = _hy_system_callback.head[kind]; node; node = node->next) {
        // A null handler can be registered; it takes up a node and is passed over here.
        if (node->handler) {
            node->handler();
        }
    }
}

// Moves the offset back without clearing memory, so old contents stay readable until the next
// requests overwrite them.
void _hySystemReleaseAllEntry() { _hy_system_work.entryUsed = 0; }

// Also cancels a Begin that is still open, so a late HySystemVtxPoolEnd commits nothing and just
// returns the length.
void _hySystemReleaseAllVtxPool() {
    _hy_system_work.vertexUsed = 0;
    _hy_system_work.vertexOpen = 0;
}

// HySystemGetEntryWork never lets entryUsed pass the size, so this reports work that is exactly
// used up; an empty area counts as used up from the start.
int _hySystemCheckBufferOverrun() {
    if (_hy_system_work.entryUsed >= _hy_system_work.area[HY_AREA_ENTRY_WORK].size) {
        HyNotify(OVERRUN_LEVEL, HY_CODE_BUFFER_OVERRUN);
        return 1;
    }
    return 0;
}

HySystemContext* _hySystemGetContext() { return &_hy_system_context; }
HySystemStatusUpdate* _hySystemGetStatusUpdate() { return &_hy_system_status_update; }
int _hySystemNextPath() { return 0; }
// The index is not checked, so area must be below HY_AREA_COUNT; the results are meaningful once
// HySystemInit has partitioned the buffer.
uint8_t* _hySystemGetAreaBase(HySystemArea area) { return _hy_system_work.area[area].base; }
unsigned _hySystemGetAreaSize(HySystemArea area) { return _hy_system_work.area[area].size; }
uint64_t _hySystemGetFrameEndStamp() { return _hy_system_timing.stamp[TIMING_FRAME_END]; }
