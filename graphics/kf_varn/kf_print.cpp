/*
 * Formats text into a line buffer supplied by the caller and queues it in the model library's
 * printer until KfFlushPrint. _KfPrintSetBuffer has to supply both buffers first; only their
 * pointers are kept here, so they must outlive their use for printing. Position, size and colour
 * are converted to the library's units on the way.
 */
#include "graphics/kf_varn/kf_print.h"

#include <cstdarg>
#include <cstdio>

#include "model/Print/nnprint.h"

namespace {

const int DEFAULT_CHAR_SIZE = 12;
const uint32_t DEFAULT_COLOR = 0xFFFFFFFF;
const int CONSOLE_BUFFER_SIZE = 4096;

int _kf_print_width = DEFAULT_CHAR_SIZE;
int _kf_print_height = DEFAULT_CHAR_SIZE;
uint32_t _kf_print_color = DEFAULT_COLOR;
int _kf_print_enable;
void* _kf_print_char_buffer;
unsigned _kf_print_char_size;
char* _kf_print_line_buffer;
unsigned _kf_print_line_size;
int _kf_print_string_count;

void _kfPrintForgetBuffers() {
    _kf_print_char_buffer = nullptr;
    _kf_print_char_size = 0;
    _kf_print_line_buffer = nullptr;
    _kf_print_line_size = 0;
    _kf_print_enable = 0;
}

}  // namespace

void KfInitPrint() { _kfPrintForgetBuffers(); }

void KfFinishPrint() {
    nnExitPrint();
    _kfPrintForgetBuffers();
}

void _KfPrintSetBuffer(void* charBuffer, char* lineBuffer, unsigned charBufferSize, unsigned lineBufferSize,
                       int capacity) {
    // The library is detached from the old queue before a new one is taken. Passing two null
    // buffers therefore just shuts printing down.
    if (_kf_print_char_buffer || _kf_print_line_buffer) {
        nnExitPrint();
        _kf_print_enable = 0;
    }
    _kf_print_char_buffer = charBuffer;
    _kf_print_char_size = charBuffer ? charBufferSize : 0;
    _kf_print_line_buffer = lineBuffer;
    _kf_print_line_size = lineBuffer ? lineBufferSize : 0;
    _kf_print_string_count = 0;
    if (charBuffer && lineBuffer) {
        nnInitPrint(charBuffer, capacity, nullptr);
        _kf_print_enable = 1;
    }
}

void KfPrint(int x, int y, const char* format, ...) {
    // Width and height are divisors below, and a line size of at least 2 keeps the size given to
    // vsnprintf at 1 or more, enough for the terminator.
    if (!_kf_print_enable || _kf_print_line_size < 2 || _kf_print_width <= 0 || _kf_print_height <= 0) {
        return;
    }
    va_list args;
    va_start(args, format);
    // Longer text is cut: a line buffer of 81 passes 80, which leaves 79 characters and the
    // terminator.
    vsnprintf(_kf_print_line_buffer, _kf_print_line_size - 1, format, args);
    va_end(args);
    // The line is queued as text, never read as a format a second time.
    nnPrintC(x / _kf_print_width, y / _kf_print_height, _kf_print_line_buffer);
    _kf_print_string_count++;
}

void KfPrintConsole(const char* format, ...) {
    if (!_kf_print_enable) {
        return;
    }
    char text[CONSOLE_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, CONSOLE_BUFFER_SIZE - 1, format, args);
    va_end(args);
    // Adds no newline, and percent signs in the finished text stay plain characters.
    fputs(text, stdout);
}

void KfFlushPrint() {
    nnFlushPrint();
    _kf_print_string_count = 0;
}

void KfSetPrintColor(uint32_t color) {
    _kf_print_color = color;
    // Moves alpha from the top byte to the bottom: 0x80FF0000 becomes 0xFF000080.
    nnSetPrintColor((color << 8) | (color >> 24));
}

void KfSetPrintWidth(int width) {
    _kf_print_width = width;
    nnSetPrintSize(float(_kf_print_width), float(_kf_print_height));
}

void KfSetPrintHeight(int height) {
    _kf_print_height = height;
    nnSetPrintSize(float(_kf_print_width), float(_kf_print_height));
}

void KfSetPrintSize(int size) {
    _kf_print_width = size;
    nnSetPrintSize(float(size), float(_kf_print_height));
    _kf_print_height = size;
    nnSetPrintSize(float(size), float(size));
}

int KfGetPrintWidth() { return _kf_print_width; }
int KfGetPrintHeight() { return _kf_print_height; }
uint32_t KfGetPrintColor() { return _kf_print_color; }
int KfGetPrintSize() { return DEFAULT_CHAR_SIZE; }
int KfCheckPrintEnable() { return _kf_print_enable; }
void KfSetPrintEnable() { _kf_print_enable = 1; }
void KfSetPrintDisable() { _kf_print_enable = 0; }
