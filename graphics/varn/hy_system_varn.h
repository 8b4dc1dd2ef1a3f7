// The graphics system: one system buffer divided into fixed areas (sub-heaps,
// frame entry work, debug-print buffers, vertex pool), the start-up and
// shut-down of the graphics modules, the frame begin and end, and the
// per-frame bump allocators every draw call takes its scratch memory from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/kf_varn/kf_vector.h"
#include "system/iz_heap.h"

struct _XDisplay;
struct __GLXcontextRec;

// Filled by the application before HySystemInit: 24 words.
struct HySystemConfigure {
    float framePerSecond;
    uint32_t frameChangeCount;
    uint32_t displayWidth;
    uint32_t displayHeight;
    uint32_t frameBufferWidth;   // not used by the graphics system
    uint32_t frameBufferHeight;  // not used by the graphics system
    uint32_t extraSize[2];       // copied into the system context as floats
    uint32_t extraWord[2];       // copied into the system context
    uint32_t frameBufferMode;
    uint32_t screenFlag;
    uint32_t reserved;
    uint32_t userUniformNum;     // capped at 256
    uint32_t leadingAreaSize;
    uint32_t objectManagerHeapSize;  // 0: no heap of its own
    uint32_t textureHeapSize;
    uint32_t textureSystemParam;
    uint32_t entryWorkSize;
    uint32_t secondAreaSize;
    uint32_t graphicsHeapSize;   // 0: the global heap serves
    uint32_t printCharNum;
    uint32_t printLineSize;
    uint32_t vertexPoolSize;
};

static_assert(sizeof(HySystemConfigure) == 24 * 4, "24 words");
static_assert(offsetof(HySystemConfigure, userUniformNum) == 13 * 4 &&
                  offsetof(HySystemConfigure, entryWorkSize) == 18 * 4 &&
                  offsetof(HySystemConfigure, vertexPoolSize) == 23 * 4,
              "word positions of the configuration");

// What the accessors read and write.
struct HySystemContext {
    float framePerSecond;
    uint32_t frameChangeCount;
    float frameSpeedRate;
    float displayWidth;
    float displayHeight;
    float extraSize[2];
    uint32_t extraWord[2];
    uint32_t frameBufferMode;
    uint32_t screenFlag;
    uint32_t fogActive;  // written by the attribute's fog set-up
    uint32_t userUniformNum;
};

// Status record that nothing in the system fills.
struct HySystemStatus {
    uint32_t word[8];
};

struct HySystemStatusUpdate {
    uint32_t entryWorkTotal;
    uint32_t word[7];
};

// The value that fills every guard block between two areas ("HYGA").
constexpr uint32_t HY_SYSTEM_GUARD_WORD = 0x41475948;
constexpr unsigned HY_SYSTEM_ALIGN = 64;
constexpr unsigned HY_SYSTEM_CALLBACK_NUM = 32;
constexpr uint32_t HY_SYSTEM_USER_UNIFORM_MAX = 256;

// Areas of the system buffer in address order.
enum HySystemArea : int {
    HY_AREA_LEADING = 0,
    HY_AREA_GRAPHICS_HEAP,
    HY_AREA_OBJECT_MANAGER_HEAP,
    HY_AREA_TEXTURE_HEAP,
    HY_AREA_ENTRY_WORK,
    HY_AREA_SECOND,
    HY_AREA_PRINT_CHAR,
    HY_AREA_PRINT_LINE,
    HY_AREA_VERTEX_POOL,
    HY_AREA_COUNT,
};

typedef void (*HySystemCallbackFunc)();

int HySystemCalcBufferSize(const HySystemConfigure* configuration);
// 1 when the graphics heap, texture system and object manager came up; 0
// otherwise, at once when a module that must open cannot.
int HySystemInit(_XDisplay* display, unsigned long window, __GLXcontextRec* context,
                 const HySystemConfigure* configuration, void* buffer);
int HySystemBeginFrame();
int HySystemEndFrame();
int HySystemFinish();

// Frame entry work: 64-byte steps, released whole at the frame end. A request
// past the end gives null and notification 11.
void* HySystemGetEntryWork(unsigned size);
unsigned HySystemGetEntryTotalSize();
unsigned HySystemGetEntryFreeSize();

// Vertex pool: Begin gives the pool's current end (null when size is given and
// does not fit); End with one past the last byte written commits the length
// rounded up to 64 and returns the new used total; without a Begin it only
// returns the length.
void* HySystemVtxPoolBegin(unsigned size);
int HySystemVtxPoolEnd(void* end);
unsigned HySystemGetVtxPoolTotalSize();
unsigned HySystemGetVtxPoolFreeSize();

// The graphics sub-heap, or the global heap when none is configured.
void* HySystemHeapAlloc(unsigned size);
void HySystemHeapFree(void* data);
IzHeap* HySystemHeapGet();
// 0 without a sub-heap; else fills status and returns 1.
int HySystemHeapGetStatus(IzHeapStatus* status);

// The clear colour: red, green, blue (alpha 1) or all four; sent with glClearColor.
void HySystemSetBackColor(const KfColorNNGL* color);
void HySystemSetBackColorRGBA(const KfColorNNGL* color);
const KfColorNNGL* HySystemGetBackColor();

_XDisplay* HySystemGetDisplayHandle();
unsigned long HySystemGetWindowHandle();
__GLXcontextRec* HySystemGetWindowContext();
float HySystemGetDisplayWidth();
float HySystemGetDisplayHeight();
void HySystemSetDisplayWidth(float width);
void HySystemSetDisplayHeight(float height);
float HySystemGetFramePerSecond();
void HySystemSetFramePerSecond(float fps);
uint32_t HySystemGetFrameChangeCount();
void HySystemSetFrameChangeCount(uint32_t count);
float HySystemGetFrameSpeedRate();
void HySystemSetFrameSpeedRate(float rate);
uint32_t HySystemGetFrameBufferMode();
void HySystemSetFrameBufferMode(uint32_t mode);
void HySystemChangeScreen(uint32_t flag);
void HySystemSwitchScreen();
uint32_t HySystemGetShaderUserUniformNum();
uint32_t HySystemGetVSyncWaitCount();
// Stores the count and returns glXSwapIntervalSGI's result; GLX_BAD_CONTEXT
// when the extension is not there.
int HySystemSetVSyncWaitCount(uint32_t count);
uint32_t HySystemGetRenderStatus();
HySystemStatus* HySystemGetStatus();
void HySystemClearStatus();

// Callback pool: ids are given from 32 down to 1; 0 when the pool is empty.
int HySystemCallbackAddVBlankHandler(HySystemCallbackFunc handler);
int HySystemCallbackAddEORHandler(HySystemCallbackFunc handler);
// 1; an id that is not registered (or outside 1 to 32) is refused with 0.
int HySystemCallbackRemoveHandler(int id);
// Calls the handlers of one list (1 vertical blank, 2 end of render), newest first.
void _hySystemCallbackTrace(int kind);

void _hySystemReleaseAllEntry();
void _hySystemReleaseAllVtxPool();
// 1 and notification 9 when the used entry work has reached its size.
int _hySystemCheckBufferOverrun();
HySystemContext* _hySystemGetContext();
HySystemStatusUpdate* _hySystemGetStatusUpdate();
int _hySystemNextPath();

// Base address and rounded size of an area of the partitioned buffer.
uint8_t* _hySystemGetAreaBase(HySystemArea area);
unsigned _hySystemGetAreaSize(HySystemArea area);
// The timing record's stamps (start-up and frame end) in system-timer counts.
uint64_t _hySystemGetFrameEndStamp();
