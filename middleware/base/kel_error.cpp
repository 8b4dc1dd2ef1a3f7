/*
 * Passes middleware error messages to one process-wide callback and turns result codes into
 * English text. The shorter notify functions fill unused values with zeros and end in
 * kelErr_NotifyPrmArray, which filters by level and then calls the callback. Callback, level and
 * version pointer are atomics, so one thread can change them while another reports.
 */
#include "middleware/base/kel_error.h"

#include <atomic>
#include <cstdio>

static const char kelbase_build[] = "\nKEL Base/VARENHOLT_JR Ver.1.17.15 Build:Aug  1 2008 15:14:16\n";
static std::atomic<const char*> kelbase_version{nullptr};

static std::atomic<KelErrCallback> kelerr_callback{nullptr};
static std::atomic<int32_t> kelerr_level{0};

thread_local KelError kelErr::ErrorContainer = 0;

struct _KelErrGeneric {
    KelError code;
    const char* text;
};

static const _KelErrGeneric kel_err_generic_error_messages[] = {
    {0, "<No Error>"},
    {-1, "Some kind of error."},
    {-2, "Invalid parameter. "},
    {-3, "Failed to allocate memory."},
    {0, nullptr},
};

void KelBaseVersion::ImplantVersionInformation() { kelbase_version.store(kelbase_build, std::memory_order_relaxed); }

void kelBaseVersion_ImplantVersionInformation() { KelBaseVersion::ImplantVersionInformation(); }

const char* kelBaseVersion_GetVersionInformation() { return kelbase_version.load(std::memory_order_relaxed); }

void kelErr_SetCallback(KelErrCallback callback)
{
    // Storing the version pointer again on each call is harmless, as the value is the same each
    // time.
    kelBaseVersion_ImplantVersionInformation();
    kelerr_callback.store(callback);
}

void kelErr_SetErrorNotificationLevel(int32_t level)
{
    kelBaseVersion_ImplantVersionInformation();
    kelerr_level.store(level);
}

int32_t kelErr_NotifyPrmArray(int32_t level, const char* message, intptr_t p1, intptr_t p2, intptr_t p3)
{
    kelBaseVersion_ImplantVersionInformation();
    if (kelerr_level.load() == KEL_ERR_LEVEL_WARNING && level == KEL_ERR_LEVEL_WARNING)
        return 0;
    // Loaded once into a local, so the null test and the call use the same pointer even if another
    // thread changes the callback in between.
    KelErrCallback cb = kelerr_callback.load();
    if (cb == nullptr)
        return 0;
    return cb(message, p1, p2, p3);
}

int32_t kelErr_Notify(int32_t level, const char* message) { return kelErr_NotifyPrmArray(level, message, 0, 0, 0); }

int32_t kelErr_Notify1(int32_t level, const char* message, intptr_t p1)
{
    return kelErr_NotifyPrmArray(level, message, p1, 0, 0);
}

int32_t kelErr_Notify2(int32_t level, const char* message, intptr_t p1, intptr_t p2)
{
    return kelErr_NotifyPrmArray(level, message, p1, p2, 0);
}

const char* kelErr_GetGenericText(KelError code)
{
    // The null text ends the loop, not the code, because the end entry shares code 0 with "<No
    // Error>".
    for (const _KelErrGeneric* e = kel_err_generic_error_messages; e->text; e++)
        if (e->code == code)
            return e->text;
    return "Unknown Error.";
}

int32_t kelErr_NotifyGeneric(int32_t level, const char* prefix, KelError code)
{
    // One buffer per thread: reports from the renderer and a file worker at
    // the same moment cannot mix their texts.
    static thread_local char buf[256];
    // Texts longer than 255 characters are cut; a null prefix leaves the colon in front.
    snprintf(buf, sizeof(buf), "%s:%s", prefix ? prefix : "", kelErr_GetGenericText(code));
    return kelErr_NotifyPrmArray(level, buf, 0, 0, 0);
}
