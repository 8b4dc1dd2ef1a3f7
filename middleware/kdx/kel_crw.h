// Thin wrappers over the standard string and format functions. The capacity
// argument is the destination's size in bytes: results are cut to fit it and
// stay terminated, so a long source never runs past the destination.
#pragma once
#include <cstdarg>
#include <cstdint>

char* KELCRW_Strcpy(char* dst, int32_t capacity, const char* src);
char* KELCRW_Strncpy(char* dst, int32_t capacity, const char* src, int32_t n);
char* KELCRW_Strcat(char* dst, int32_t capacity, const char* src);
char* KELCRW_Strncat(char* dst, int32_t capacity, const char* src, int32_t n);
int32_t KELCRW_Sprintf(char* buf, int32_t capacity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int32_t KELCRW_Vsprintf(char* buf, int32_t capacity, const char* format, va_list args);
int32_t KELCRW_Sscanf(const char* text, const char* format, ...) __attribute__((format(scanf, 2, 3)));
const char* KELCRW_GetVersion(void);
