// Error reporting of the newer middleware libraries: a result code set through
// a reference argument, and coded English messages handed to one process-wide
// callback; plus the base library's version record.
#pragma once
#include <cstdint>

// 0 no error, -1 failure, -2 invalid parameter, -3 out of memory.
typedef int32_t KelError;
enum {
    KEL_ERR_NONE = 0,
    KEL_ERR_FAILURE = -1,
    KEL_ERR_INVALID_PARAM = -2,
    KEL_ERR_NO_MEMORY = -3,
};

// Message levels: 0 error, 1 warning.
enum { KEL_ERR_LEVEL_ERROR = 0, KEL_ERR_LEVEL_WARNING = 1 };

// The message may be a format whose placeholders take the three values; the
// callback fills them in. Values are 32-bit (a pointer for a "%s").
typedef int32_t (*KelErrCallback)(const char* message, intptr_t p1, intptr_t p2, intptr_t p3);

namespace kelErr {
// Result code for internal callers that do not look at it.
extern thread_local KelError ErrorContainer;
}

void kelErr_SetCallback(KelErrCallback callback);
// At level 1, warnings (message level 1) are dropped; errors always pass.
void kelErr_SetErrorNotificationLevel(int32_t level);
// The callback's result, or 0 when the message is dropped or no callback is set.
int32_t kelErr_NotifyPrmArray(int32_t level, const char* message, intptr_t p1, intptr_t p2, intptr_t p3);
int32_t kelErr_Notify(int32_t level, const char* message);
int32_t kelErr_Notify1(int32_t level, const char* message, intptr_t p1);
int32_t kelErr_Notify2(int32_t level, const char* message, intptr_t p1, intptr_t p2);
// Notifies "<prefix>:<generic text of code>", e.g. "E2007020605:Failed to
// allocate memory.". The text lives in a per-thread buffer until this thread's
// next generic report.
int32_t kelErr_NotifyGeneric(int32_t level, const char* prefix, KelError code);
// The generic text of a code ("Unknown Error." for codes not in the table).
const char* kelErr_GetGenericText(KelError code);

class KelBaseVersion {
public:
    // Keeps the base version text referenced by every program using the library.
    static void ImplantVersionInformation();
};
void kelBaseVersion_ImplantVersionInformation();
// The recorded base version text; null before any entry point has run.
const char* kelBaseVersion_GetVersionInformation();
