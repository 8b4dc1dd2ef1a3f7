/*
 * Creates the pointer cursors the first time they are needed, caches them in two globals, and also
 * picks a video mode by size and refresh rate. The cached ids are valid on one display connection
 * only, so _smpGlxForgetCursors has to run before a cursor is asked for on a new one.
 */
#include "system/varn/iz_application_varn_p.h"

#include <X11/cursorfont.h>

#include "system/iz_error.h"

SmpGlxCursorEntry smpGlxCsrTbl[2] = {{XC_arrow, 0}, {XC_top_left_arrow, 0}};
Cursor smpGlxBlankCursor = 0;

static_assert(XC_arrow == 2 && XC_top_left_arrow == 132, "cursor-font shapes");

Cursor _smpGlxGetTableCursor(Display* display, int index) {
    SmpGlxCursorEntry& entry = smpGlxCsrTbl[index];
    if (entry.cursor == 0) {
        entry.cursor = XCreateFontCursor(display, entry.shape);
    }
    return entry.cursor;
}

Cursor _smpGlxGetBlankCursor(Display* display, Window window) {
    if (smpGlxBlankCursor == 0) {
        static const char bits[1] = {0};
        Pixmap bitmap = XCreateBitmapFromData(display, window, bits, 1, 1);
        if (bitmap == 0) {
            IzErrorPrint("out of memory.");
            return 0;
        }
        // The same one-pixel bitmap is both image and mask, and its single bit is 0, so nothing is
        // drawn and the colour does not matter.
        XColor black = {};
        smpGlxBlankCursor = XCreatePixmapCursor(display, bitmap, bitmap, &black, &black, 0, 0);
        XFreePixmap(display, bitmap);
    }
    return smpGlxBlankCursor;
}

void _smpGlxForgetCursors() {
    for (SmpGlxCursorEntry& entry : smpGlxCsrTbl) {
        entry.cursor = 0;
    }
    smpGlxBlankCursor = 0;
}

int smpGlxSetCursor(Display* display, Window window, int index) {
    Cursor cursor = 0;
    if (index == 0 || index == 1) {
        cursor = _smpGlxGetTableCursor(display, index);
    } else if (index == 101) {
        cursor = _smpGlxGetBlankCursor(display, window);
    }
    // A cursor of 0 is X's None, which makes the window show its parent's cursor.
    XDefineCursor(display, window, cursor);
    return XFlush(display);
}

int _vadevFindVideoMode(XF86VidModeModeInfo* const* modes, int count, int width, int height, int rate) {
    for (int i = 0; i < count; ++i) {
        const XF86VidModeModeInfo* mode = modes[i];
        if (mode->hdisplay != width || mode->vdisplay != height) {
            continue;
        }
        unsigned frame = unsigned(mode->htotal) * unsigned(mode->vtotal);
        if (frame == 0) {
            continue;
        }
        // A dot clock of 25175 with totals of 800 x 525 gives 25175000 / 420000 = 59 after
        // truncation, 1 away from a wanted 60, so the mode qualifies.
        unsigned modeRate = mode->dotclock * 1000u / frame;
        float difference = float(modeRate) - float(rate);
        if (difference < 0.0f) {
            difference = -difference;
        }
        if (difference < 3.0f) {
            return i;
        }
    }
    return -1;
}
