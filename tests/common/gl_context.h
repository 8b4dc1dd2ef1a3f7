// A GLX context on an off-screen pbuffer of the test display, for tests that
// need OpenGL current. Holds no X11 types so gtest can be included first.
#pragma once

#include <string>

struct _XDisplay;
struct __GLXcontextRec;

namespace testenv {

// The GLX display, drawable and context current on this thread (null and 0
// when none), as the graphics system's start takes them.
struct CurrentGL {
    _XDisplay* display = nullptr;
    unsigned long drawable = 0;
    __GLXcontextRec* context = nullptr;
};
CurrentGL currentGL();

// The graphics fixtures' context: a size x size pbuffer with depth and
// stencil on the first display this program opened (kept for the whole
// program), made current. Empty when it is current, else why not; current
// takes the display, drawable and context.
std::string makeSharedPbufferCurrent(int size, CurrentGL* current);

class GLContext {
public:
    // Opens $DISPLAY and makes a width x height pbuffer context current; on
    // failure ok() is false and error() says why.
    GLContext(int width = 64, int height = 64);
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    // Makes this context current again (after another one was used).
    bool makeCurrent();

private:
    struct State;
    State* state_;
    bool ok_ = false;
    std::string error_;
};

}  // namespace testenv
