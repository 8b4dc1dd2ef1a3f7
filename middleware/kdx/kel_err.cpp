/*
 * Routes error messages to one callback stored for the whole process. A do-nothing default stands
 * in whenever no function is given, so KELERR_CallErr can call through the pointer without a null
 * test.
 */
#include "middleware/kdx/kel_err.h"

#include "middleware/kdx/kdx_err.h"
#include "middleware/kdx/svm.h"

static const char kelerr_build[] = "\nKEL ERR/VARENHOLT_JR Ver.1.01 Build:Dec  3 2007 15:35:40\n";
static const char* kelerr_version = nullptr;

static void _kelerrNoCallback(void*, const char*) {}

static KELERR_CBFN kelerr_func = _kelerrNoCallback;
static void* kelerr_obj = nullptr;
static int32_t kelerr_level = 0;

void KELERR_SetCbErr(KELERR_CBFN func, void* obj)
{
    // The version string stays null until a callback has been set once.
    kelerr_version = kelerr_build;
    kelerr_obj = obj;
    kelerr_func = func ? func : _kelerrNoCallback;
}

void KELERR_CallErr(const char* msg)
{
    if (kelerr_level == -1)
        return;
    kelerr_func(kelerr_obj, msg);
}

void KELERR_SetErrNotifLevel(int32_t level) { kelerr_level = level; }

int32_t KELERR_GetErrNotifLevel(void) { return kelerr_level; }

const char* KELERR_GetVersion(void) { return kelerr_version; }

void KIXERR_CallErr(const char* msg) { KDXERR_CallErrFunc1_(msg); }

void SJERR_CallErr(const char* msg) { SVM_CallErr1(msg); }
