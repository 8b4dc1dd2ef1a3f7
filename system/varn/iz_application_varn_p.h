// Private parts of the application object: the pointer's cursors, shared by
// the cursor switch and smpGlxSetCursor, and the choice of the video mode.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/xf86vmode.h>

struct SmpGlxCursorEntry {
    unsigned int shape;  // cursor-font shape
    Cursor cursor;       // created on first use, 0 until then
};

// Entry 0 the arrow (shape 2), entry 1 the top-left arrow (shape 132).
extern SmpGlxCursorEntry smpGlxCsrTbl[2];
// The invisible cursor, 0 until first use.
extern Cursor smpGlxBlankCursor;

// Index 0 or 1 defines the table's cursor, 101 the invisible one, any other
// index the parent's; returns the result of XFlush.
int smpGlxSetCursor(Display* display, Window window, int index);

// The table's cursor of index, created on first use.
Cursor _smpGlxGetTableCursor(Display* display, int index);
// The invisible cursor, created on first use; 0 ("out of memory." printed)
// when its bitmap cannot be made, and the next call tries again.
Cursor _smpGlxGetBlankCursor(Display* display, Window window);
// Forgets the cached cursors: they belong to a display connection, and a new
// connection starts without them.
void _smpGlxForgetCursors();

// Index of the first mode of width x height whose refresh rate, dot clock x
// 1000 / (horizontal total x vertical total) in unsigned integer arithmetic,
// differs from rate by less than 3 Hz; -1 when none qualifies.
int _vadevFindVideoMode(XF86VidModeModeInfo* const* modes, int count, int width, int height, int rate);
