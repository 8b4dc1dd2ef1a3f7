// Error messages of the KDX libraries: a message is assembled in one shared
// buffer and passed to the registered error function and the server manager.
#pragma once
#include <cstdint>

#include "middleware/kdx/kel_err.h"

enum { KDXERR_MSG_SIZE = 256 };

void KDXERR_Init(void);
void KDXERR_Finish(void);
// Registers fn with this module and, as the common callback, with the server
// manager: a registered function receives every report twice.
void KDXERR_EntryErrFunc(KELERR_CBFN fn, void* obj);
void KDXERR_CallErrFunc1_(const char* msg);
// head followed by tail, cut to 255 characters.
void KDXERR_CallErrFunc2_(const char* head, const char* tail);
// Decimal text of value, cut to size - 1 characters and terminated.
void KDXERR_ItoA(int32_t value, char* buf, int32_t size);
// "a b" in decimal, cut to size - 1 characters and terminated.
void KDXERR_ItoA2(int32_t a, int32_t b, char* buf, int32_t size);
