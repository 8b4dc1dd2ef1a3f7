/*
 * Bounds string and format calls by the size of the destination. The copy and append functions
 * share one helper that cuts the text and terminates it, while KELCRW_Strncpy keeps the padding
 * rules of strncpy.
 */
#include "middleware/kdx/kel_crw.h"

#include <cstdio>
#include <cstring>

static const char kelcrw_build[] = "\nKEL CRW:STD/VARENHOLT_JR Ver.0.83 Build:Dec  3 2007 15:35:42\n";
static const char* kelcrw_version = nullptr;

// Appends at most n characters of src to the terminated text in dst.
static char* _appendBounded(char* dst, int32_t capacity, const char* src, size_t n)
{
    // With no capacity, or no terminator inside it, nothing is written.
    if (capacity <= 0)
        return dst;
    size_t used = strnlen(dst, (size_t)capacity);
    if (used >= (size_t)capacity)
        return dst;
    // One byte is kept for the terminator: with capacity 8 and "abc" in dst, room is 4, so
    // appending "defghij" gives "abcdefg".
    size_t room = (size_t)capacity - 1 - used;
    size_t len = strnlen(src, n);
    if (len > room)
        len = room;
    memcpy(dst + used, src, len);
    dst[used + len] = '\0';
    return dst;
}

char* KELCRW_Strcpy(char* dst, int32_t capacity, const char* src)
{
    // Emptying dst first turns the append into a copy, so src must not overlap dst.
    if (capacity > 0)
        dst[0] = '\0';
    return _appendBounded(dst, capacity, src, SIZE_MAX);
}

char* KELCRW_Strncpy(char* dst, int32_t capacity, const char* src, int32_t n)
{
    // strncpy semantics (zero padding, no terminator when src fills n) inside
    // the capacity.
    size_t limit = n < 0 ? 0 : (size_t)n;
    if (capacity >= 0 && limit > (size_t)capacity)
        limit = (size_t)capacity;
    return strncpy(dst, src, limit);
}

char* KELCRW_Strcat(char* dst, int32_t capacity, const char* src) { return _appendBounded(dst, capacity, src, SIZE_MAX); }

char* KELCRW_Strncat(char* dst, int32_t capacity, const char* src, int32_t n)
{
    return _appendBounded(dst, capacity, src, n < 0 ? 0 : (size_t)n);
}

int32_t KELCRW_Sprintf(char* buf, int32_t capacity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int32_t n = KELCRW_Vsprintf(buf, capacity, format, args);
    va_end(args);
    return n;
}

// Returns the number of characters stored, unlike vsnprintf: a 12-character result in 8 bytes
// returns 7. A negative formatting error is passed on.
int32_t KELCRW_Vsprintf(char* buf, int32_t capacity, const char* format, va_list args)
{
    if (capacity <= 0)
        return 0;
    int n = vsnprintf(buf, (size_t)capacity, format, args);
    if (n < 0)
        return n;
    return n < capacity ? n : capacity - 1;
}

int32_t KELCRW_Sscanf(const char* text, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int32_t n = vsscanf(text, format, args);
    va_end(args);
    return n;
}

// The version pointer is set here because this module has no init call.
const char* KELCRW_GetVersion(void)
{
    kelcrw_version = kelcrw_build;
    return kelcrw_version;
}
