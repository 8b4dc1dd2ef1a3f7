/*
 * Formats printf-style messages and hands the text to standard error, a user callback or both. The
 * log and error functions first compare the output level with their own and return without
 * formatting when it is too low; IzPrint has no such test. All of them format through
 * _izPrintFormatted, the error functions by way of _izErrorWriteLine, which puts the address field
 * and an optional code text in front. The text ends in _izLogPrintLow, which applies the output
 * mode. The settings share one static context, and _izErrorSystemInit overwrites whatever the
 * setters stored before it.
 */
#include "system/iz_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/kf_varn/kf_notify.h"

namespace {

struct IzErrorSystemContext {
    uint32_t outputMode;
    IzErrorOutputCallback outputCallback;
    IzErrorOutputLevel outputLevel;
    IzErrorTrapCallback trapCallback;
};

// Zero until _izErrorSystemInit: mode 0 writes nothing.
IzErrorSystemContext _izErrorSystemContext;

enum {
    LEVEL_FATAL = 1,
    LEVEL_ERROR = 2,
    LEVEL_LOG = 3,
};

const int GLOBAL_PRINT_BUFFER_SIZE = 1024;

const char* const CODE_TEXTS[] = {"Memory Allocation", "File Open", "File Read", "File Write"};

}  // namespace

void _izLogPrintLow(const char* text) {
    const IzErrorSystemContext& ctx = _izErrorSystemContext;
    if (ctx.outputMode & IZ_ERROR_OUTPUT_STDERR) {
        std::fputs(text, stderr);
    }
    // The callback bit may be set while no callback is stored; the text then skips this output.
    if ((ctx.outputMode & IZ_ERROR_OUTPUT_CALLBACK) && ctx.outputCallback) {
        ctx.outputCallback(text);
    }
}

void _izErrorPrintHookFunc(const char* text) { _izLogPrintLow(text); }

void _izErrorSetMessage(char* buffer, int code) {
    if (code >= IZ_ERROR_CODE_MEMORY_ALLOCATION && code <= IZ_ERROR_CODE_FILE_WRITE) {
        // Codes start at 1 and the table at 0, so code 2 picks CODE_TEXTS[1], "File Open".
        std::snprintf(buffer, 32, "%s: ", CODE_TEXTS[code - 1]);
    } else {
        std::snprintf(buffer, 32, "Code %d: ", code);
    }
}

void _izErrorSetAddressField(char* buffer, uint32_t address, char closing) {
    // "00000000%x" keeps its last eight digits: the address zero-padded to 8.
    char wide[24];
    int length = std::snprintf(wide, sizeof(wide), "00000000%x%c", address, closing);
    // length leaves out the terminator, so the copy starts at the last eight digits, and its ten
    // bytes are the digits, the closing character and the terminator. Address 0x1a2b with '/'
    // gives the 13 characters "000000001a2b/"; copying from index 4 yields "00001a2b/".
    std::memcpy(buffer, wide + length - 9, 10);
}

// Each piece goes out in its own _izLogPrintLow call, so an output callback receives one error
// line as several strings, the newline last. The caller still owes args its va_end.
void _izErrorWriteLine(const char* tagPiece, bool coded, int code, int bufferSize, const char* fmt, va_list args) {
    char field[16];
    _izErrorSetAddressField(field, IzErrorGetPC(), tagPiece ? '(' : '/');
    _izLogPrintLow(field);
    if (tagPiece) {
        _izLogPrintLow(tagPiece);
    }
    if (coded) {
        char codeText[32];
        _izErrorSetMessage(codeText, code);
        _izLogPrintLow(codeText);
    }
    _izPrintFormatted(bufferSize, fmt, args);
    _izLogPrintLow("\n");
}

void _izErrorSystemInit() {
    _izErrorSystemContext.outputMode = IZ_ERROR_OUTPUT_STDERR;
    // Above LEVEL_LOG, so every level test passes until the level is lowered.
    _izErrorSystemContext.outputLevel = 4;
    _izErrorSystemContext.outputCallback = nullptr;
    _izErrorSystemContext.trapCallback = nullptr;
    KfSetErrorMessageCallback(_izErrorPrintHookFunc);
}

void _izErrorSystemFinish() {}

void IzPrint(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    _izPrintFormatted(GLOBAL_PRINT_BUFFER_SIZE, fmt, args);
    va_end(args);
}

void IzLogPrint(const char* fmt, ...) {
    if (_izErrorSystemContext.outputLevel < LEVEL_LOG) {
        return;
    }
    va_list args;
    va_start(args, fmt);
    _izPrintFormatted(GLOBAL_PRINT_BUFFER_SIZE, fmt, args);
    va_end(args);
    _izLogPrintLow("\n");
}

void IzErrorPrint(const char* fmt, ...) {
    if (_izErrorSystemContext.outputLevel < LEVEL_ERROR) {
        return;
    }
    va_list args;
    va_start(args, fmt);
    _izErrorWriteLine(nullptr, false, 0, GLOBAL_PRINT_BUFFER_SIZE, fmt, args);
    va_end(args);
}

void IzErrorPrint(int code, const char* fmt, ...) {
    if (_izErrorSystemContext.outputLevel < LEVEL_ERROR) {
        return;
    }
    va_list args;
    va_start(args, fmt);
    _izErrorWriteLine(nullptr, true, code, GLOBAL_PRINT_BUFFER_SIZE, fmt, args);
    va_end(args);
}

void IzErrorPrintFatal(const char* fmt, ...) {
    if (_izErrorSystemContext.outputLevel < LEVEL_FATAL) {
        return;
    }
    va_list args;
    va_start(args, fmt);
    _izErrorWriteLine(nullptr, false, 0, GLOBAL_PRINT_BUFFER_SIZE, fmt, args);
    va_end(args);
}

void IzErrorSetOutputLevel(IzErrorOutputLevel level) { _izErrorSystemContext.outputLevel = level; }
IzErrorOutputLevel IzErrorGetOutputLevel() { return _izErrorSystemContext.outputLevel; }
void IzErrorSetOutputMode(unsigned mode) { _izErrorSystemContext.outputMode = mode; }
unsigned IzErrorGetOutputMode() { return _izErrorSystemContext.outputMode; }
void IzErrorSetOutputCallback(IzErrorOutputCallback callback) { _izErrorSystemContext.outputCallback = callback; }
IzErrorOutputCallback IzErrorGetOutputCallback() { return _izErrorSystemContext.outputCallback; }
void IzErrorSetTrapCallback(IzErrorTrapCallback callback) { _izErrorSystemContext.trapCallback = callback; }
IzErrorTrapCallback IzErrorGetTrapCallback() { return _izErrorSystemContext.trapCallback; }

uint32_t IzErrorGetPC() { return 0; }
uint32_t IzErrorGetRandomSeed() { return 0; }
uint32_t IzErrorGetRandom() { return 0; }

void _izPrintFormatted(int bufferSize, const char* fmt, va_list args) {
    // Messages that outgrow the fixed buffer are formatted again into a
    // buffer of their own size, so nothing is cut off.
    char local[GLOBAL_PRINT_BUFFER_SIZE];
    if (bufferSize > GLOBAL_PRINT_BUFFER_SIZE) {
        bufferSize = GLOBAL_PRINT_BUFFER_SIZE;
    }
    va_list copy;
    // The first vsnprintf uses up args, so the second pass needs its own copy, which each return
    // path has to end.
    va_copy(copy, args);
    int length = std::vsnprintf(local, bufferSize, fmt, args);
    if (length < 0) {
        va_end(copy);
        return;
    }
    // vsnprintf returns the full length without the terminator: in 1024 bytes, 1023 characters
    // fit, while 1024 already need the larger buffer.
    if (length < bufferSize) {
        va_end(copy);
        _izLogPrintLow(local);
        return;
    }
    char* grown = static_cast<char*>(std::malloc(length + 1));
    if (grown == nullptr) {
        va_end(copy);
        // When the allocation fails, the cut but terminated text is written instead.
        _izLogPrintLow(local);
        return;
    }
    std::vsnprintf(grown, length + 1, fmt, copy);
    va_end(copy);
    _izLogPrintLow(grown);
    std::free(grown);
}
