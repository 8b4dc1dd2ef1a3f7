/*
 * Turns numeric failure codes of two layers into message text and passes on or records the
 * failures themselves. Each layer has a static table of records and a hash over it; the init
 * functions link the records into buckets, and the find functions walk one bucket to reach the
 * text. Until a layer's init has run, and again after its finish, the lookup gives null for every
 * code. Reporting does not depend on the lookup: KfNotify forwards the numbers to a callback,
 * while HyNotify keeps the latest pair and a running count in file-level variables.
 */
#include "graphics/kf_varn/kf_notify.h"

namespace {

// One message table: records in code order, ended by the end code; the
// records are chained into 32 buckets by code AND 31.
struct NotifyRecord {
    // Key of the record. Its low five bits choose the bucket, so codes 32 apart share a chain and
    // the full value must still be compared.
    int code;
    const char* text;
    // Next record in the same bucket, written by _notifyBuildHash. Keeping the link inside the
    // record means the lookup allocates nothing, but it also means the tables cannot be const and
    // a record can belong to one hash only.
    NotifyRecord* link = nullptr;
};

// Must stay a power of two, because BUCKET_COUNT - 1 is used as a bit mask: 32 gives mask 31. With
// another count, such as 30, the mask 29 would leave some buckets unused.
const int BUCKET_COUNT = 32;
const int DEFAULT_TRAP_LEVEL = 3;
// Code of the closing record, one above the last message. The build loop stops at the first record
// carrying it, so a new message 70 needs this constant raised first; otherwise that message and
// those after it would stay out of the lookup.
const int KF_END_CODE = 70;
// Plays the same part for the second table, and is also the value _hyInitNotify returns, so
// raising it changes what callers of that function receive.
const int HY_END_CODE = 120;

// The closing record must stay last, since nothing else bounds the build loop. Lookups return
// these text pointers directly; they point to string literals, so callers must neither free nor
// modify them.
NotifyRecord _kf_notify_table[] = {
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
    {KF_END_CODE, nullptr},
};

// The codes overlap those of the other table: 5 means "Bad handle." there and "Env system is not
// ready." here. A code therefore has meaning only together with its layer, and each table needs
// its own hash. Two codes may share a text, as 90 and 100 do, because the search compares codes
// alone.
NotifyRecord _hy_notify_table[] = {
    {1, "Graphics System Heap is not ready."},
    {2, "Object manager is not ready."},
    {3, "Texture system is not ready."},
    {4, "Buffer system is not ready."},
    {5, "Env system is not ready."},
    {6, "Light system is not ready."},
    {7, "Debug-print system is not ready."},
    {8, "Graphics System Heap allocation failed."},
    {9, "System buffer overruns."},
    {10, "System buffer crushed."},
    {11, "Entry work allocation failed."},
    {12, "Bad display mode."},
    {13, "Framebuffer memory overflowed."},
    {14, "Bad callback ID."},
    {15, "Callback entry full."},
    {16, "Object manager init failed."},
    {17, "Object manager is remaining."},
    {18, "Object manager exists."},
    {19, "No object manager."},
    {20, "Object manager found some remaining container on memory."},
    {21, "Container allocation failed."},
    {22, "Texture system exists."},
    {23, "Texture system init failed."},
    {24, "No texture system."},
    {25, "Texture system found some remaining texture-unit on memory."},
    {26, "Texture system has no heap."},
    {27, "Bad texture-surface format."},
    {28, "Bad texture format."},
    {29, "Bad texture-unit format."},
    {30, "Bad palette-unit format."},
    {31, "Texture unit is busy."},
    {32, "Texture allocation failed."},
    {33, "Texture surface allocation failed."},
    {34, "Texture VRAM is full."},
    {35, "Invalid texture format."},
    {36, "Texture surface creation failed."},
    {37, "Empty texture surface."},
    {38, "Texture does not have palette."},
    {39, "Bad palette instance."},
    {40, "Set palette failed."},
    {41, "Empty texture CG."},
    {42, "Empty texture palette."},
    {43, "Texture reload failed."},
    {44, "Texture buffer cannot export."},
    {45, "Buffer texture creation failed."},
    {46, "Memory texture creation failed."},
    {47, "Bad texture index."},
    {48, "Texture is empty."},
    {49, "Texture surface is empty."},
    {50, "Texture unit is empty."},
    {51, "Texture VRAM setup failed."},
    {52, "Palette system exists."},
    {53, "Palette system init failed."},
    {54, "No palette system."},
    {55, "Palette system found some remaining palette-unit on memory."},
    {56, "Palette buffer allocation failed."},
    {57, "Palette creattion failed."},
    {58, "Palette unit is busy."},
    {59, "Bad palette color format."},
    {60, "Bad palette color number."},
    {61, "Palette unit is empty."},
    {62, "Bad model chunk data."},
    {63, "Bad model data type."},
    {64, "Bad motion chunk data."},
    {65, "Bad motion data type."},
    {66, "Bad IK chunk data."},
    {67, "Invalid IK handle."},
    {68, "Bad morph target chunk data."},
    {69, "Bad morph motion chunk data."},
    {70, "Morph creation failed."},
    {71, "Invalid morph handle."},
    {72, "Invalid morph target handle."},
    {73, "Bad morph target index."},
    {74, "Bad node number."},
    {75, "Camera creation failed."},
    {76, "Camera motion creation failed."},
    {77, "Light creation failed."},
    {78, "Light motion creation failed."},
    {79, "Bad light ID."},
    {80, "Screen creation failed."},
    {81, "Screen motion creation failed."},
    {82, "Matrix stack was overflowed."},
    {83, "Matrix stack was underflowed."},
    {84, "Debug print stack failed."},
    {85, "Debug print stack was underflowed."},
    {86, "Debug print system find some remaining stack."},
    {87, "Env creation failed."},
    {88, "Env entry-buffer allocation failed."},
    {89, "Env does not have any screen."},
    {90, "Bad multi texture stage number."},
    {91, "Duplicate use volume declarations."},
    {92, "Use volume declarations was too much.(max 8)"},
    {93, "Render texture buffer setup failed."},
    {94, "Render texture frame setup failed."},
    {95, "Stencil volume buffer setup failed."},
    {96, "Bad texture buffer for stencil volume."},
    {97, "Color filter buffer setup failed."},
    {98, "Glare filter buffer setup failed."},
    {99, "Bad texture uv-set."},
    {100, "Bad multi texture stage number."},
    {101, "Object Attach failed."},
    {102, "Primitive begin re-entered."},
    {103, "Primitive end mismatched."},
    {104, "Primitive begin is missing."},
    {105, "Primitive type is not set."},
    {106, "Bad primitive vertex type."},
    {107, "Primitive function call was not correct."},
    {108, "Unexpected system error."},
    {109, "Bad BSP model chunk data."},
    {110, "Bad BSP model data type."},
    {111, "BSP model called bad method."},
    {112, "Sprite creation failed."},
    {113, "Sprite memory allocation failed."},
    {114, "Bad LOD Level."},
    {115, "Texture capturing memory allocation failed."},
    {116, "Texture capture surface creation failed."},
    {117, "Bad Texture Surface."},
    {118, "Texture capture failed."},
    {119, "Not implemented function."},
    {HY_END_CODE, nullptr},
};

// Ties a table to its end code and its bucket heads, so that build, clear and find serve both
// layers. It owns no records; the chains run through the static table.
struct NotifyHash {
    NotifyRecord* table;
    int endCode;
    // Head of each chain, null for an empty bucket.
    NotifyRecord* buckets[BUCKET_COUNT];
};

// The heads start out null, so a search made before the first build finds nothing instead of
// following a stray pointer.
NotifyHash _kf_notify_hash = {_kf_notify_table, KF_END_CODE, {}};
NotifyHash _hy_notify_hash = {_hy_notify_table, HY_END_CODE, {}};

int _kf_error_trap_level;
KfErrorMessageCallback _kf_error_message_callback;
// Null means that KfNotify drops the report.
KfErrorCallback _kf_error_callback;

int _hy_notify_trap_level;
// Neither _hyInitNotify nor _hyFinishNotify resets the count, so it runs on across restarts of the
// layer.
int _hy_notify_count;
int _hy_notify_last_level;
int _hy_notify_last_code;

// Chains every record before the end record into its bucket, each in front of
// the ones already there; returns the end code.
int _notifyBuildHash(NotifyHash* hash) {
    // Emptying the heads first makes a repeated build possible. If old heads remained, record 1
    // would be linked in front of a chain that already ends in record 1, and the resulting loop
    // would trap any search for an absent code.
    for (int i = 0; i < BUCKET_COUNT; i++) {
        hash->buckets[i] = nullptr;
    }
    // The end record is never chained, so looking up the end code itself, 70 or 120, gives null.
    for (NotifyRecord* record = hash->table; record->code != hash->endCode; record++) {
        // Codes 5, 37 and 69 all have 5 in their low five bits and land in bucket 5.
        NotifyRecord** bucket = &hash->buckets[unsigned(record->code) & (BUCKET_COUNT - 1)];
        // The old head has to be saved in the link before the head is replaced; in the reverse
        // order the record would point to itself and the rest of the chain would be lost. Bucket 5
        // of the first table ends up as 69, 37, 5.
        record->link = *bucket;
        *bucket = record;
    }
    return hash->endCode;
}

// Only the heads are reset. The records keep their old links, which can no longer be reached and
// are overwritten by the next build.
void _notifyClearHash(NotifyHash* hash) {
    for (int i = 0; i < BUCKET_COUNT; i++) {
        hash->buckets[i] = nullptr;
    }
}

// Walks a single bucket, at most three records in the first table and four in the second. Code 37
// passes 69 and then matches; code 1000 falls in bucket 8, matches neither 40 nor 8, and gives
// null. The unsigned conversion keeps the index within 0 to 31 for negative codes too.
const char* _notifyFind(const NotifyHash* hash, int code) {
    for (NotifyRecord* record = hash->buckets[unsigned(code) & (BUCKET_COUNT - 1)]; record; record = record->link) {
        if (record->code == code) {
            return record->text;
        }
    }
    return nullptr;
}

}  // namespace

// Callbacks have to be installed after this call, because it clears whatever was set before.
void KfInitNotify() {
    _notifyBuildHash(&_kf_notify_hash);
    _kf_error_trap_level = DEFAULT_TRAP_LEVEL;
    _kf_error_message_callback = nullptr;
    _kf_error_callback = nullptr;
}

// The callbacks stay installed, so KfNotify still reports after this call; only the texts can no
// longer be found.
void KfFinishNotify() { _notifyClearHash(&_kf_notify_hash); }

// Passes numbers only. A callback that wants the text can ask _kfNotifyFindMessage while the
// lookup is built.
void KfNotify(int level, int code) {
    if (_kf_error_callback) {
        _kf_error_callback(level, code);
    }
}

const char* _kfNotifyFindMessage(int code) { return _notifyFind(&_kf_notify_hash, code); }

void KfSetErrorTrapLevel(int level) { _kf_error_trap_level = level; }
int KfGetErrorTrapLevel() { return _kf_error_trap_level; }
void KfSetErrorMessageCallback(KfErrorMessageCallback callback) { _kf_error_message_callback = callback; }
KfErrorMessageCallback KfGetErrorMessageCallback() { return _kf_error_message_callback; }
void KfSetErrorCallback(KfErrorCallback callback) { _kf_error_callback = callback; }
KfErrorCallback KfGetErrorCallback() { return _kf_error_callback; }

// Each report overwrites the one before it, so after several failures only the count shows that
// there was more than one.
void HyNotify(int level, int code) {
    _hy_notify_count++;
    _hy_notify_last_level = level;
    _hy_notify_last_code = code;
}

// Leaves the count and the last report as they were, so a reading taken afterwards can still
// describe a failure from before the init.
int _hyInitNotify() {
    _hy_notify_trap_level = DEFAULT_TRAP_LEVEL;
    return _notifyBuildHash(&_hy_notify_hash);
}

void _hyFinishNotify() { _notifyClearHash(&_hy_notify_hash); }

void HyNotifySetTrapLevel(int level) { _hy_notify_trap_level = level; }
int HyNotifyGetTrapLevel() { return _hy_notify_trap_level; }

const char* _hyNotifyFindMessage(int code) { return _notifyFind(&_hy_notify_hash, code); }

// The count is returned even when both pointers are null. Comparing it before and after an
// operation shows whether that operation reported a failure, which level and code alone cannot,
// since the same pair may occur twice.
int _hyNotifyGetLast(int* level, int* code) {
    if (level) {
        *level = _hy_notify_last_level;
    }
    if (code) {
        *code = _hy_notify_last_code;
    }
    return _hy_notify_count;
}
