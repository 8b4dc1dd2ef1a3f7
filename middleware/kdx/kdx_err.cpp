/*
 * Formats error text into one static buffer and reports it, so each message replaces the one
 * before and a callback that needs the text later has to copy it. A null argument bypasses that
 * buffer and goes to SVM_CallErr as a plain "Error".
 */
#include "middleware/kdx/kdx_err.h"

#include <cstdio>
#include <cstring>

#include "middleware/kdx/svm.h"

static char kdxerr_msg[KDXERR_MSG_SIZE];
static KELERR_CBFN kdxerr_func = nullptr;
static void* kdxerr_obj = nullptr;

void KDXERR_Init(void)
{
    memset(kdxerr_msg, 0, sizeof(kdxerr_msg));
    kdxerr_func = nullptr;
    kdxerr_obj = nullptr;
}

void KDXERR_Finish(void) { KDXERR_Init(); }

void KDXERR_EntryErrFunc(KELERR_CBFN fn, void* obj)
{
    kdxerr_func = fn;
    kdxerr_obj = obj;
    SVM_SetCbErr(fn, obj);
}

static void _kdxerrSend(void)
{
    if (kdxerr_func != nullptr)
        kdxerr_func(kdxerr_obj, kdxerr_msg);
    // The message is passed as an argument and not as the format, so a percent sign in it is
    // printed as it stands.
    SVM_CallErr("%s", kdxerr_msg);
}

void KDXERR_CallErrFunc1_(const char* msg)
{
    if (msg == nullptr) {
        SVM_CallErr("Error");
        return;
    }
    snprintf(kdxerr_msg, sizeof(kdxerr_msg), "%s", msg);
    _kdxerrSend();
}

void KDXERR_CallErrFunc2_(const char* head, const char* tail)
{
    if (head == nullptr || tail == nullptr) {
        SVM_CallErr("Error");
        return;
    }
    snprintf(kdxerr_msg, sizeof(kdxerr_msg), "%s%s", head, tail);
    _kdxerrSend();
}

void KDXERR_ItoA(int32_t value, char* buf, int32_t size)
{
    if (buf == nullptr || size <= 0)
        return;
    snprintf(buf, (size_t)size, "%d", (int)value);
}

void KDXERR_ItoA2(int32_t a, int32_t b, char* buf, int32_t size)
{
    if (buf == nullptr || size <= 0)
        return;
    snprintf(buf, (size_t)size, "%d %d", (int)a, (int)b);
}
