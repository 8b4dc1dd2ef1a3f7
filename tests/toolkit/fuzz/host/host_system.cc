// Fuzz-build stand-ins: exact-size system blocks, so AddressSanitizer sees
// every access past a string record.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "system/iz_error.h"
#include "system/iz_heap.h"

void* IzHeapAlloc(unsigned size, uint32_t)
{
    return malloc(size);
}

void IzHeapFree(void* data, uint32_t)
{
    free(data);
}

void IzErrorPrint(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vfprintf(stderr, fmt, args);
    va_end(args);
}
