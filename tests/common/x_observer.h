// What another client of the X server sees of a program's windows and
// pointer grab: the display tests look through a connection of their own.
#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace testenv {

// The root window's children (the top-level windows) on the display.
inline std::vector<Window> RootChildren(Display* observer) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> list;
    if (XQueryTree(observer, DefaultRootWindow(observer), &root, &parent, &children, &count)) {
        list.assign(children, children + count);
        XFree(children);
    }
    return list;
}

// The result of the observer's own grab of the pointer (GrabSuccess while no
// other client holds it); a grab it gets is released at once.
inline int TryGrabPointer(Display* observer) {
    const int grab = XGrabPointer(observer, DefaultRootWindow(observer), False, ButtonPressMask, GrabModeAsync,
                                  GrabModeAsync, 0, 0, CurrentTime);
    if (grab == GrabSuccess) {
        XUngrabPointer(observer, CurrentTime);
        XSync(observer, False);
    }
    return grab;
}

}  // namespace testenv
