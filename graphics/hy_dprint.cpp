/*
 * Forwards print settings to the render-state printer and keeps a linked stack of saved colour,
 * width and height. The records come from the frame entry work, so pushes and pops have to pair up
 * within one frame. Centre and aspect are only stored here for callers; neither push nor pop
 * touches them.
 */
#include "graphics/hy_dprint.h"

#include "graphics/kf_varn/kf_notify.h"
#include "graphics/kf_varn/kf_print.h"
#include "graphics/varn/hy_system_varn.h"

namespace {

struct HyDPrintStackRecord {
    HyDPrintStackRecord* next;
    uint32_t color;
    int32_t width;
    int32_t height;
};

static_assert(sizeof(HyDPrintStackRecord) == 16, "four words");

const int NOTIFY_LEVEL = 3;
const int HY_CODE_STACK_FAILED = 84;
const int HY_CODE_STACK_UNDERFLOW = 85;
const int HY_CODE_STACK_REMAINING = 86;

// Newest record; null when the stack is empty.
HyDPrintStackRecord* _hy_dprint_stack;
float _hy_dprint_center[2];
float _hy_dprint_aspect[2] = {1.0f, 1.0f};

}  // namespace

int _hyDPrintOpenLibrary() {
    KfInitPrint();
    HyDPrintSetCenter(0.0f, 0.0f);
    HyDPrintSetAspect(1.0f, 1.0f);
    _hy_dprint_stack = nullptr;
    return 1;
}

int _hyDPrintCloseLibrary() {
    KfFinishPrint();
    _hy_dprint_stack = nullptr;
    return 1;
}

// Dropping the head is enough, because the records lie in frame work memory and are not freed one
// by one.
void _hyDPrintBeginFrame() { _hy_dprint_stack = nullptr; }

void _hyDPrintEndFrame() {
    if (_hy_dprint_stack) {
        HyNotify(NOTIFY_LEVEL, HY_CODE_STACK_REMAINING);
    }
    KfFlushPrint();
}

int HyDPrintPush() {
    HyDPrintStackRecord* record =
        static_cast<HyDPrintStackRecord*>(HySystemGetEntryWork(sizeof(HyDPrintStackRecord)));
    // Nothing is linked yet, so a failed push leaves the stack as it was. The caller must then
    // skip the matching pop, which would take an outer record.
    if (record == nullptr) {
        HyNotify(NOTIFY_LEVEL, HY_CODE_STACK_FAILED);
        return 0;
    }
    record->color = KfGetPrintColor();
    record->width = KfGetPrintWidth();
    record->height = KfGetPrintHeight();
    record->next = _hy_dprint_stack;
    _hy_dprint_stack = record;
    return 1;
}

int HyDPrintPop() {
    HyDPrintStackRecord* record = _hy_dprint_stack;
    if (record == nullptr) {
        HyNotify(NOTIFY_LEVEL, HY_CODE_STACK_UNDERFLOW);
        return 0;
    }
    // Unlinks before restoring; the record's memory stays in the frame work.
    _hy_dprint_stack = record->next;
    KfSetPrintColor(record->color);
    KfSetPrintWidth(record->width);
    KfSetPrintHeight(record->height);
    return 1;
}

void HyDPrintSetColor(uint32_t color) { KfSetPrintColor(color); }
uint32_t HyDPrintGetColor() { return KfGetPrintColor(); }
void HyDPrintSetWidth(int width) { KfSetPrintWidth(width); }
int HyDPrintGetWidth() { return KfGetPrintWidth(); }
void HyDPrintSetHeight(int height) { KfSetPrintHeight(height); }
int HyDPrintGetHeight() { return KfGetPrintHeight(); }
void HyDPrintSetSize(int size) { KfSetPrintSize(size); }
void HyDPrintEnable() { KfSetPrintEnable(); }
void HyDPrintDisable() { KfSetPrintDisable(); }
int HyDPrintGetEnable() { return KfCheckPrintEnable(); }

void HyDPrintSetCenter(float x, float y) {
    _hy_dprint_center[0] = x;
    _hy_dprint_center[1] = y;
}

void HyDPrintGetCenter(float* x, float* y) {
    *x = _hy_dprint_center[0];
    *y = _hy_dprint_center[1];
}

void HyDPrintSetAspect(float x, float y) {
    _hy_dprint_aspect[0] = x;
    _hy_dprint_aspect[1] = y;
}

void HyDPrintGetAspect(float* x, float* y) {
    *x = _hy_dprint_aspect[0];
    *y = _hy_dprint_aspect[1];
}
