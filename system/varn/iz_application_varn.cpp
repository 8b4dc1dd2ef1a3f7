/*
 * Runs an application in an X11 window with an OpenGL context. The base class holds the main loop;
 * the derived class makes the window, starts and ends the input servers and fills in the frame
 * steps. Create comes before Run, because it starts the system services and opens the window whose
 * events and handle the servers use. Each pass of Run empties the event queue, updates the servers
 * and calls Process, until _bQuit is set. The window outlives Run and is freed by ReleaseWindow.
 * The hooks and g_pApp are shared by the whole process.
 */
#include "system/varn/iz_application_varn.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/xf86vmode.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include "cabinet/input/iz_keybd.h"
#include "cabinet/input/iz_mouse.h"
#include "cabinet/input/iz_pad.h"
#include "system/iz_error.h"
#include "system/iz_fileserver.h"
#include "system/varn/iz_application_varn_p.h"
#include "system/varn/iz_system_varn.h"

// Each constructor overwrites this, so it points at the newest object; a destructor clears it only
// while it still points at its own object.
VadevApplicationBase* g_pApp = nullptr;

namespace {

// The event callback sees each X event before the keyboard and mouse servers do; the frame
// callback opens each active pass.
IzWindowInputHook s_inputHook = {nullptr, nullptr, nullptr};
void (*s_passHook)(void* context) = nullptr;
void* s_passContext = nullptr;

// "サンプルフレームワーク" in Shift-JIS.
char _vadev_default_title[] =
    "\x83\x54\x83\x93\x83\x76\x83\x8B\x83\x74\x83\x8C\x81\x5B\x83\x80\x83\x8F\x81\x5B\x83\x4E";
static_assert(sizeof(_vadev_default_title) == 23, "eleven double-byte characters");

// Run itself handles only key, button and motion events; the other kinds selected here reach just
// the input hook.
const long WINDOW_EVENT_MASK = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                               PointerMotionMask | ExposureMask | VisibilityChangeMask | StructureNotifyMask |
                               SubstructureNotifyMask | FocusChangeMask;
static_assert(WINDOW_EVENT_MASK == 0x2B804F, "window event mask");
// Tells XCreateWindow which attribute fields to read. Border pixel and colormap must be given
// because the chosen visual may differ from the root window's, and inheriting them would then fail
// with BadMatch.
const unsigned long WINDOW_ATTRIBUTE_MASK = CWBorderPixel | CWEventMask | CWColormap;
static_assert(WINDOW_ATTRIBUTE_MASK == 0x2808, "window attribute mask");
const unsigned GRAB_EVENT_MASK = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | ButtonMotionMask;
static_assert(GRAB_EVENT_MASK == 0x204C, "pointer grab event mask");

// The grab fails while the server has not yet made the new window viewable;
// it is retried, but not for ever.
const int64_t GRAB_RETRY_LIMIT_NS = 5000000000LL;

int64_t _vadevElapsedNs(const timespec& since) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond difference may be negative and the sum still holds: from 1.9 s to 2.1 s it is
    // 1000000000 - 800000000 = 200000000.
    return int64_t(now.tv_sec - since.tv_sec) * 1000000000LL + (now.tv_nsec - since.tv_nsec);
}

bool _vadevGrabPointer(Display* display, Window window) {
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        // The asynchronous modes keep events flowing during the grab, and naming the window as the
        // confining one holds the pointer inside it.
        int result = XGrabPointer(display, window, True, GRAB_EVENT_MASK, GrabModeAsync, GrabModeAsync, window,
                                  None, CurrentTime);
        if (result == GrabSuccess) {
            return true;
        }
        if (_vadevElapsedNs(start) > GRAB_RETRY_LIMIT_NS) {
            IzErrorPrint("XGrabPointer():Can't grab the pointer(%d).", result);
            return false;
        }
        usleep(100);
    }
}

}  // namespace

void IzApplicationSetWindowInputHook(const IzWindowInputHook* hook) {
    s_inputHook = hook ? *hook : IzWindowInputHook{nullptr, nullptr, nullptr};
}

void IzApplicationSetPassHook(void (*pass)(void* context), void* context) {
    s_passHook = pass;
    s_passContext = pass ? context : nullptr;
}

// Each 0 or null is replaced by itself: width 800 with height 0 gives 800 x 480. Title and argv
// are kept as pointers and must stay valid until GenerateWindow has read them. The cursor request
// starts out different from the cursor state, so the first active pass hides the cursor unless the
// request has changed by then.
VadevApplicationBase::VadevApplicationBase(char* title, int width, int height, int displayWidth,
                                           int displayHeight, int frameRate, int argc, char** argv)
    : _pName("Vadev Application Base Sample"),
      _pTitle(title ? title : _vadev_default_title),
      _width(width ? width : 640),
      _height(height ? height : 480),
      _displayWidth(displayWidth ? displayWidth : 640),
      _displayHeight(displayHeight ? displayHeight : 480),
      _frameRate(frameRate ? frameRate : 60),
      _bQuit(0),
      _bKeyboard(1),
      _bMouse(1),
      _cursorRequest(0),
      _cursorState(1),
      _bPad(1),
      _bFileServer(1),
      _bActive(1),
      _pDisplay(nullptr),
      _window(0),
      _context(nullptr),
      _argc(argc),
      _argv(argv),
      _pCreateParam(nullptr) {
    g_pApp = this;
}

VadevApplicationBase::~VadevApplicationBase() {
    // A signal arriving after this must not write into a dead object.
    if (g_pApp == this) {
        g_pApp = nullptr;
    }
    WriteDeadTag();
}

bool VadevApplicationBase::Create(int* param) {
    _pCreateParam = param;
    IzSystemInitWin(nullptr);
    return GenerateWindow(param);
}

int VadevApplicationBase::Run() {
    // A failed start or an early quit skips the loop but not Finalize.
    if (Initialize() && !_bQuit) {
        do {
            Display* display = reinterpret_cast<Display*>(_pDisplay);
            // The whole queue is emptied before the frame. XNextEvent does not block here, because
            // XPending has just reported an event.
            while (display && XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (s_inputHook.event) {
                    s_inputHook.event(event, s_inputHook.context);
                }
                switch (event.type) {
                case KeyPress:
                case KeyRelease:
                    IzKeybdServerUpdate(&event);
                    break;
                case ButtonPress:
                case ButtonRelease:
                case MotionNotify:
                    IzMouseServerUpdate(&event);
                    break;
                default:
                    break;
                }
            }
            // While inactive, events, the pass hook and the quit test go on; the servers and the
            // frame stand still.
            if (_bActive) {
                if (s_inputHook.frame) {
                    s_inputHook.frame(s_inputHook.context);
                }
                BeginFrame();
                // The servers run before Process so that it works with this pass's input.
                if (_bFileServer) {
                    IzFileServerExecute();
                }
                if (_bPad) {
                    IzPadServerExecute();
                }
                if (_bMouse) {
                    IzMouseServerExecute();
                }
                if (_bKeyboard) {
                    IzKeybdServerExecute();
                }
                // Compared with the state last applied, so a cursor request goes out only on a
                // change.
                if (_cursorRequest != _cursorState) {
                    ChangeMouseCursorDisplay(unsigned(_cursorRequest));
                    _cursorState = _cursorRequest;
                }
                // The result is not used; the loop ends through _bQuit alone.
                Process();
                EndFrame();
            }
            if (s_passHook) {
                s_passHook(s_passContext);
            }
            sched_yield();
        } while (!_bQuit);
    }
    Finalize();
    return 0;
}

bool VadevApplicationBase::FrameMove() { return true; }

bool VadevApplicationBase::Render() { return true; }

VadevApplication::VadevApplication(char* title, int width, int height, int displayWidth, int displayHeight,
                                   int frameRate, int argc, char** argv)
    : VadevApplicationBase(title, width, height, displayWidth, displayHeight, frameRate, argc, argv) {}

VadevApplication::~VadevApplication() { ReleaseWindow(); }

void VadevApplication::ReleaseWindow() {
    Display* display = reinterpret_cast<Display*>(_pDisplay);
    // Nothing was opened, or an earlier call has already released it, so calling this again does
    // nothing.
    if (display == nullptr) {
        return;
    }
    // The grab goes first (a later program, or this one started again, grabs
    // the pointer for its own window), then the context, which must not stay
    // current on a window that is gone, then the window; closing the
    // connection frees the rest it made (colormap, cursors).
    XUngrabPointer(display, CurrentTime);
    if (_context != nullptr) {
        if (glXGetCurrentContext() == reinterpret_cast<GLXContext>(_context)) {
            glXMakeCurrent(display, None, nullptr);
        }
        glXDestroyContext(display, reinterpret_cast<GLXContext>(_context));
    }
    if (_window != 0) {
        XDestroyWindow(display, _window);
    }
    XCloseDisplay(display);
    // The cached cursors were the connection's.
    _smpGlxForgetCursors();
    // Has to come before _window is zeroed. The handle is cleared only if it still names this
    // window.
    if (_IzPadGetWindowHandle() == _window) {
        _IzPadSetWindowHandle(0);
    }
    _pDisplay = nullptr;
    _window = 0;
    _context = nullptr;
}

// Called by GenerateWindow once _window is set, because the servers are given its handle. The pad
// library is set up even with _bPad off; only the pad server depends on the flag.
bool VadevApplication::OneTimeSceneInit() {
    _IzPadSetWindowHandle(_window);
    if (_bMouse) {
        IzMouseServerInitLibrary(_window);
        IzMouseServerInit();
    }
    if (_bKeyboard) {
        IzKeybdServerInitLibrary(_window);
        IzKeybdServerInit();
    }
    IzPadServerInitLibrary();
    if (_bPad) {
        IzPadServerInit();
    }
    return true;
}

bool VadevApplication::Initialize() {
    if (_bFileServer) {
        IzFileServerInit();
    }
    return true;
}

bool VadevApplication::Process() {
    // A false result skips drawing for this frame.
    if (!FrameMove()) {
        return false;
    }
    return Render();
}

// The flags must still be as they were at the start, because they decide a second time which
// servers to end. The system services started in Create go last.
bool VadevApplication::Finalize() {
    if (_bPad) {
        IzPadServerFinish();
    }
    if (_bFileServer) {
        IzFileServerFinish();
    }
    if (_bKeyboard) {
        IzKeybdServerFinish();
        IzKeybdServerFinishLibrary();
    }
    if (_bMouse) {
        IzMouseServerFinish();
        IzMouseServerFinishLibrary();
    }
    IzSystemFinishWin();
    return true;
}

bool VadevApplication::BeginFrame() { return true; }

bool VadevApplication::EndFrame() { return true; }

bool VadevApplication::Initialize3DEnvironment() { return true; }

void VadevApplication::Cleanup3DEnvironment() {}

// Each handle is stored in its member as soon as it is made, so after an early return
// ReleaseWindow can still free what exists.
bool VadevApplication::GenerateWindow(int*) {
    Display* display = XOpenDisplay(nullptr);
    _pDisplay = display;
    if (display == nullptr) {
        IzErrorPrint("XOpenDisplay():Can't open Display.");
        return false;
    }
    // Cursor ids belong to one connection; any cached from an earlier one mean nothing on this
    // one.
    _smpGlxForgetCursors();
    int errorBase = 0;
    int eventBase = 0;
    if (!glXQueryExtension(display, &errorBase, &eventBase)) {
        return false;
    }
    int attributes[] = {GLX_RGBA, GLX_DEPTH_SIZE, 16, GLX_STENCIL_SIZE, 8, GLX_DOUBLEBUFFER, None};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    if (visual == nullptr) {
        return false;
    }
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    _context = context;
    if (context == nullptr) {
        XFree(visual);
        return false;
    }
    Window root = RootWindow(display, visual->screen);
    XSetWindowAttributes attributesOfWindow = {};
    attributesOfWindow.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    attributesOfWindow.border_pixel = 0;
    attributesOfWindow.event_mask = WINDOW_EVENT_MASK;
    // Centred in the requested mode: a 640-wide window on a 1024-wide display starts at 192.
    Window window = XCreateWindow(display, root, (_displayWidth - _width) / 2, (_displayHeight - _height) / 2,
                                  unsigned(_width), unsigned(_height), 0, visual->depth, InputOutput,
                                  visual->visual, WINDOW_ATTRIBUTE_MASK, &attributesOfWindow);
    XFree(visual);
    _window = window;
    XSetStandardProperties(display, window, _pTitle, _pTitle, None, _argv, _argc, nullptr);
    glXMakeCurrent(display, window, context);
    // A pointer grab needs a viewable window, so the mapping is requested before the grab below.
    XMapWindow(display, window);

    if (!OneTimeSceneInit()) {
        return false;
    }

    int screen = DefaultScreen(display);
    XF86VidModeModeInfo** modes = nullptr;
    int count = 0;
    if (!XF86VidModeGetAllModeLines(display, screen, &count, &modes)) {
        // A failed query is passed on as an empty list.
        count = 0;
    }
    int index = _vadevFindVideoMode(modes, count, _displayWidth, _displayHeight, _frameRate);
    if (index < 0) {
        IzErrorPrint("Change Resolution[%d,%d](VSync=%d[Hz]) is not supported.", _displayWidth, _displayHeight,
                     _frameRate);
        if (modes) {
            XFree(modes);
        }
        return false;
    }
    // index refers to an entry of the list, so the list is freed only after the switch.
    XF86VidModeSwitchToMode(display, screen, modes[index]);
    XFree(modes);
    XMoveWindow(display, window, (_width - _displayWidth) / 2, (_height - _displayHeight) / 2);
    // Waits until the server has handled the requests so far, before the pointer is moved and
    // grabbed.
    XSync(display, False);
    XWarpPointer(display, None, window, 0, 0, 0, 0, _width / 2, _height / 2);
    if (!_vadevGrabPointer(display, window)) {
        return false;
    }
    XSetInputFocus(display, window, RevertToNone, CurrentTime);
    XF86VidModeSetViewPort(display, screen, 0, 0);
    int x = 0;
    int y = 0;
    Window child = 0;
    // Asks where the window's origin really lies on the root window, then moves by the opposite
    // amount: an origin of 4, 24 gives a move to -4, -24.
    XTranslateCoordinates(display, window, RootWindow(display, screen), 0, 0, &x, &y, &child);
    XMoveWindow(display, window, -x, -y);
    return true;
}

bool VadevApplication::ChangeMouseCursorDisplay(unsigned show) {
    Display* display = reinterpret_cast<Display*>(_pDisplay);
    if (display == nullptr) {
        return true;
    }
    Cursor cursor = show ? _smpGlxGetTableCursor(display, 1) : _smpGlxGetBlankCursor(display, _window);
    XDefineCursor(display, _window, cursor);
    // Sends the request now instead of leaving it in the buffer until a later call flushes it.
    XFlush(display);
    return true;
}
