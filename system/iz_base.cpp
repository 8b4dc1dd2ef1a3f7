/*
 * Formats an object's tag into a short string and puts it in front of its log and error lines.
 * Both ErrorPrint forms meet in _ErrorPrintLine, while LogPrint writes its line in three parts:
 * tag, message, newline.
 */
#include "system/iz_base.h"

#include <cstdarg>

#include "system/iz_error.h"

uint32_t IzBase::_iz_object_number = 0;

namespace {
const int OBJECT_PRINT_BUFFER_SIZE = 512;
}

IzBase::IzBase() : m_type(IZ_TYPE_TAG_BASE), m_status(0), m_work{0, 0} {}

IzBase::~IzBase() { WriteDeadTag(); }

uint32_t IzBase::GetObjectNumber() { return _iz_object_number; }

// Needs 7 bytes at out: four tag characters, ")/" and the terminator. LogPrint puts '(' in front,
// which fills its 8-byte buffer exactly.
void IzBase::_WriteTagPiece(char* out) const {
    // The tag's bytes in memory order, then ")/".
    for (int i = 0; i < 4; i++) {
        out[i] = char((m_type >> (8 * i)) & 0xFF);
    }
    out[4] = ')';
    out[5] = '/';
    out[6] = '\0';
}

void IzBase::LogPrint(const char* fmt, ...) {
    char piece[8];
    piece[0] = '(';
    _WriteTagPiece(piece + 1);
    _izLogPrintLow(piece);
    va_list args;
    va_start(args, fmt);
    _izPrintFormatted(OBJECT_PRINT_BUFFER_SIZE, fmt, args);
    va_end(args);
    _izLogPrintLow("\n");
}

void IzBase::_ErrorPrintLine(bool coded, int code, const char* fmt, va_list args) {
    char piece[8];
    _WriteTagPiece(piece);
    _izErrorWriteLine(piece, coded, code, OBJECT_PRINT_BUFFER_SIZE, fmt, args);
}

void IzBase::ErrorPrint(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    _ErrorPrintLine(false, 0, fmt, args);
    va_end(args);
}

void IzBase::ErrorPrint(int code, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    _ErrorPrintLine(true, code, fmt, args);
    va_end(args);
}
