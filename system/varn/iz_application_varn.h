// The application object: the process's one X11 window with its GLX context
// in the chosen video mode, the input servers, and the frame loop that drives
// everything else. The graphics application derives from VadevApplication.
#pragma once

#include <cstdint>

#include "system/iz_base.h"

struct _XDisplay;
struct __GLXcontextRec;
union _XEvent;

// Something beside the engine that reads the window's input (this machine's
// stand-in for the cabinet's control panel): it is shown every event the
// window receives, before the engine's input servers take it, and told as
// each frame begins.
struct IzWindowInputHook {
    void (*event)(const union _XEvent& event, void* context);
    void (*frame)(void* context);
    void* context;
};
// Installs the hook (null removes it); the hook is copied.
void IzApplicationSetWindowInputHook(const IzWindowInputHook* hook);
// Something told at the end of every pass of the frame loop, whether or not
// the pass ran a frame, before the loop looks at _bQuit (null removes it).
void IzApplicationSetPassHook(void (*pass)(void* context), void* context);

class VadevApplicationBase : public IzBase {
public:
    // Zero sizes and rate take 640 x 480 and 60 Hz; a null title takes the
    // framework's sample title. The object becomes g_pApp.
    VadevApplicationBase(char* title, int width, int height, int displayWidth, int displayHeight, int frameRate,
                         int argc, char** argv);
    ~VadevApplicationBase() override;

    // Starts the system and opens the window; true when the window is ready.
    bool Create(int* param);
    // Initialize, frames until _bQuit, Finalize. Always 0.
    int Run();

    virtual bool OneTimeSceneInit() = 0;
    virtual bool Initialize() = 0;
    virtual bool Process() = 0;
    virtual bool Finalize() = 0;
    virtual bool BeginFrame() = 0;
    virtual bool EndFrame() = 0;
    virtual bool FrameMove();
    virtual bool Render();
    virtual bool GenerateWindow(int* param) = 0;
    virtual bool ChangeMouseCursorDisplay(unsigned show) = 0;

    const char* _pName;
    char* _pTitle;
    int32_t _width;
    int32_t _height;
    int32_t _displayWidth;
    int32_t _displayHeight;
    int32_t _frameRate;
    // Written by signal handlers and read once per pass of the loop.
    volatile int32_t _bQuit;
    int32_t _bKeyboard;
    int32_t _bMouse;
    int32_t _cursorRequest;  // wanted pointer visibility
    int32_t _cursorState;    // visibility last applied
    int32_t _bPad;
    int32_t _bFileServer;
    int32_t _bActive;        // frames run only while non-zero
    struct _XDisplay* _pDisplay;
    unsigned long _window;
    struct __GLXcontextRec* _context;
    int32_t _argc;
    char** _argv;
    int* _pCreateParam;
};

static_assert(sizeof(VadevApplicationBase) == 20 + 21 * 4, "the application's fields are 32-bit words after IzBase");

class VadevApplication : public VadevApplicationBase {
public:
    VadevApplication(char* title, int width, int height, int displayWidth, int displayHeight, int frameRate,
                     int argc, char** argv);
    ~VadevApplication() override;

    bool OneTimeSceneInit() override;
    bool Initialize() override;
    bool Process() override;
    bool Finalize() override;
    bool BeginFrame() override;
    bool EndFrame() override;
    bool GenerateWindow(int* param) override;
    bool ChangeMouseCursorDisplay(unsigned show) override;

    bool Initialize3DEnvironment();
    void Cleanup3DEnvironment();

    // Gives back what GenerateWindow took on the X server: the pointer grab,
    // the GLX context, the window and the display connection, so that the
    // next application of the process (a game started again) starts clean.
    // The destructor calls it; nothing is left to do afterwards.
    void ReleaseWindow();
};

// The application object of the process, or null.
extern VadevApplicationBase* g_pApp;
