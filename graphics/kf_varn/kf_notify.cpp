#include "graphics/kf_varn/kf_notify.h"

#include <cstddef>

namespace {

struct KfNotifyMessage {
    int code;
    const char* text;
};

const KfNotifyMessage MESSAGES[] = {
    {1, "Bad compiler setting."},
    {2, "Bad data tag."},
    {3, "Bad data align."},
    {4, "Bad memory align."},
    {5, "Bad handle."},
    {6, "Bad model data."},
    {7, "Bad motion data."},
    {8, "Bad texture data."},
    {9, "Bad CLUT data."},
    {10, "Bad camera data."},
    {11, "Bad camera-motion data."},
    {12, "Bad light data."},
    {13, "Bad light-motion data."},
    {14, "Bad screen data."},
    {15, "Bad screen-motion data."},
    {16, "Bad motion blend data."},
    {17, "Bad stack release."},
    {18, "Stack overflowed.Bad texture id."},
    {19, "Bad texture id."},
    {20, "Bad texture stage."},
    {21, "Bad texture scroll layer."},
    {22, "Invalid texture handle."},
    {23, "Invalid clut handle."},
    {24, "Bad motion version."},
    {25, "Bad node number."},
    {26, "Bad node count."},
    {27, "Unknown texture type."},
    {28, "Unknown clut type."},
    {29, "POF0 is not found."},
    {30, "POF0 is already applied."},
    {31, "POF0 is not applied."},
    {32, "Doublebuffer memory short."},
    {33, "Doublebuffer re-enter."},
    {34, "Doublebuffer not begin."},
    {35, "Doublebuffer not end."},
    {36, "OP tag buffer overruns."},
    {37, "PT tag buffer overruns."},
    {38, "TR tag buffer overruns."},
    {39, "Data buffer overruns."},
    {40, "Doublebuffer clushed."},
    {41, "Plugin id is not found."},
    {42, "Bad store setup."},
    {43, "Null packet."},
    {44, "Bad primitive packet."},
    {45, "Bad render texture size."},
    {46, "Bad render texture format."},
    {47, "Bad MacroBlock texture format."},
    {48, "Bad matrix access."},
    {49, "Frame buffer capture failed."},
    {50, "Texture capture failed."},
    {51, "Unknown texture surface format."},
    {52, "Bad texture mipmap level."},
    {53, "Function is not implemented."},
    {54, "Bad Argument."},
    {55, "Bad shape data."},
    {56, "Bad morph data."},
    {57, "Bad morph list data."},
    {58, "Bad morph motion data."},
    {59, "Bad particle birth type."},
    {60, "Bad particle divishion type."},
    {61, "Bad particle rotation pattern anime type."},
    {62, "Bad sprite data."},
    {63, "Bad sprite action number."},
    {64, "Bad sprite shot data."},
    {65, "Bad Ik data."},
    {66, "Bad Ik data number."},
    {67, "Bad LOD level."},
    {68, "Bad Attach setting."},
    {69, "Vedeviru Buffer is not enough."},
};

const int MESSAGE_COUNT = int(sizeof(MESSAGES) / sizeof(MESSAGES[0]));
const int BUCKET_COUNT = 32;
const int DEFAULT_TRAP_LEVEL = 3;

struct KfNotifyEntry {
    const KfNotifyMessage* message;
    KfNotifyEntry* next;
};

KfNotifyEntry _kf_notify_entries[MESSAGE_COUNT];
KfNotifyEntry* _kf_notify_buckets[BUCKET_COUNT];

int _kf_error_trap_level;
KfErrorMessageCallback _kf_error_message_callback;
KfErrorCallback _kf_error_callback;

int _kfNotifyBucket(int code) { return int(unsigned(code) % BUCKET_COUNT); }

}  // namespace

void KfInitNotify() {
    KfFinishNotify();
    // Insert in reverse so every chain lists its codes in ascending order.
    for (int i = MESSAGE_COUNT - 1; i >= 0; i--) {
        KfNotifyEntry& entry = _kf_notify_entries[i];
        int bucket = _kfNotifyBucket(MESSAGES[i].code);
        entry.message = &MESSAGES[i];
        entry.next = _kf_notify_buckets[bucket];
        _kf_notify_buckets[bucket] = &entry;
    }
    _kf_error_trap_level = DEFAULT_TRAP_LEVEL;
    _kf_error_message_callback = nullptr;
    _kf_error_callback = nullptr;
}

void KfFinishNotify() {
    for (int i = 0; i < BUCKET_COUNT; i++) {
        _kf_notify_buckets[i] = nullptr;
    }
}

void KfNotify(int level, int code) {
    if (_kf_error_callback) {
        _kf_error_callback(level, code);
    }
}

const char* _kfNotifyFindMessage(int code) {
    for (KfNotifyEntry* entry = _kf_notify_buckets[_kfNotifyBucket(code)]; entry; entry = entry->next) {
        if (entry->message->code == code) {
            return entry->message->text;
        }
    }
    return nullptr;
}

void KfSetErrorTrapLevel(int level) { _kf_error_trap_level = level; }
int KfGetErrorTrapLevel() { return _kf_error_trap_level; }
void KfSetErrorMessageCallback(KfErrorMessageCallback callback) { _kf_error_message_callback = callback; }
KfErrorMessageCallback KfGetErrorMessageCallback() { return _kf_error_message_callback; }
void KfSetErrorCallback(KfErrorCallback callback) { _kf_error_callback = callback; }
KfErrorCallback KfGetErrorCallback() { return _kf_error_callback; }
