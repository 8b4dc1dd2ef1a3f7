// Process-wide printing of the engine: plain, log and error lines, filtered by
// one output level and sent to standard error and/or a user callback.
#pragma once

#include <cstdarg>
#include <cstdint>

typedef int32_t IzErrorOutputLevel;

// Output mode bits.
enum : uint32_t {
    IZ_ERROR_OUTPUT_STDERR = 0x01,
    IZ_ERROR_OUTPUT_CALLBACK = 0x10,
};

// Error codes of the coded error print.
enum {
    IZ_ERROR_CODE_MEMORY_ALLOCATION = 1,
    IZ_ERROR_CODE_FILE_OPEN = 2,
    IZ_ERROR_CODE_FILE_READ = 3,
    IZ_ERROR_CODE_FILE_WRITE = 4,
};

typedef void (*IzErrorOutputCallback)(const char* text);
typedef void (*IzErrorTrapCallback)(int, unsigned int);

// Writes text as it is (not as a format) through the output mode.
void _izLogPrintLow(const char* text);
// Same as _izLogPrintLow; the render-state layer's error-message hook.
void _izErrorPrintHookFunc(const char* text);
// Writes the text of an error code ("File Open: ", "Code 7: " ...) into buffer,
// which must hold at least 32 bytes.
void _izErrorSetMessage(char* buffer, int code);
// Fills buffer (at least 10 bytes) with the address field of an error line:
// eight hexadecimal digits and the closing character ('/' or '(').
void _izErrorSetAddressField(char* buffer, uint32_t address, char closing);
// Formats into a buffer of bufferSize bytes (at most 1024) and writes the
// result with _izLogPrintLow; a longer result is written whole, not cut.
void _izPrintFormatted(int bufferSize, const char* fmt, va_list args);
// Writes one error line in its pieces: the address field closed by '/', or by
// '(' followed by tagPiece ("TAG)/") for an object; the code text when coded;
// the message formatted as by _izPrintFormatted; the newline.
void _izErrorWriteLine(const char* tagPiece, bool coded, int code, int bufferSize, const char* fmt, va_list args);

void _izErrorSystemInit();
void _izErrorSystemFinish();

// Always prints; adds no newline.
void IzPrint(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Level 3 and above; adds the newline.
void IzLogPrint(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Level 2 and above; "00000000/" + [code text] + message + newline.
void IzErrorPrint(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void IzErrorPrint(int code, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Level 1 and above; same line as IzErrorPrint. Does not stop the process.
void IzErrorPrintFatal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

void IzErrorSetOutputLevel(IzErrorOutputLevel level);
IzErrorOutputLevel IzErrorGetOutputLevel();
void IzErrorSetOutputMode(unsigned mode);
unsigned IzErrorGetOutputMode();
void IzErrorSetOutputCallback(IzErrorOutputCallback callback);
IzErrorOutputCallback IzErrorGetOutputCallback();
void IzErrorSetTrapCallback(IzErrorTrapCallback callback);
IzErrorTrapCallback IzErrorGetTrapCallback();

uint32_t IzErrorGetPC();
uint32_t IzErrorGetRandomSeed();
uint32_t IzErrorGetRandom();
