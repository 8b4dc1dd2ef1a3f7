// The headless X server offers the cabinet's video mode: 640 x 480 within 3 Hz
// of 60 through the XFree86-VidMode extension.
// GoogleTest comes before the X headers, whose None and Bool macros clash with it.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/extensions/xf86vmode.h>

#include <cstdlib>

#include "tests/common/test_env.h"

TEST(VidModeDisplay, ServerOffers640x480Near60Hz) {
    ASSERT_FALSE(testenv::displayName().empty()) << "the test command provides DISPLAY";
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr) << "cannot open " << testenv::displayName();
    int evBase = 0, errBase = 0;
    ASSERT_TRUE(XF86VidModeQueryExtension(dpy, &evBase, &errBase));
    XF86VidModeModeInfo** modes = nullptr;
    int count = 0;
    ASSERT_TRUE(XF86VidModeGetAllModeLines(dpy, DefaultScreen(dpy), &count, &modes));
    bool found = false;
    for (int i = 0; i < count; ++i) {
        const XF86VidModeModeInfo* m = modes[i];
        if (m->hdisplay != 640 || m->vdisplay != 480) continue;
        // Refresh in integer arithmetic, as the application's mode choice computes it.
        int rate = static_cast<int>(m->dotclock * 1000u / (m->htotal * m->vtotal));
        if (std::abs(rate - 60) < 3) found = true;
    }
    XFree(modes);
    XCloseDisplay(dpy);
    EXPECT_TRUE(found);
}
