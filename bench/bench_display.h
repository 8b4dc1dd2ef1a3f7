// A display for the benchmark programs that draw: the one in $DISPLAY, or,
// when none is set, a headless X server of the program's own, started through
// tools/headless-x with a state folder of its own and stopped at exit.
#pragma once

#include <GL/gl.h>
#include <GL/glx.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <benchmark/benchmark.h>

namespace benchdisplay {

inline std::string& stateDir()
{
    static std::string dir;
    return dir;
}

inline int runHeadlessX(const char* verb, std::string* out)
{
    std::string cmd = std::string("HEADLESS_X_STATE='") + stateDir() + "' '" + ARCADE_SOURCE_DIR +
                      "/tools/headless-x' " + verb;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr)
        return -1;
    char line[256];
    while (fgets(line, sizeof(line), p) != nullptr)
        if (out != nullptr)
            *out += line;
    int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

inline void stopOwnServer()
{
    runHeadlessX("stop", nullptr);
    std::string cmd = "rm -rf '" + stateDir() + "'";
    if (system(cmd.c_str()) != 0)
        fprintf(stderr, "could not remove %s\n", stateDir().c_str());
}

// True when $DISPLAY names a display, after starting one if it did not.
inline bool ensure()
{
    const char* d = getenv("DISPLAY");
    if (d != nullptr && *d != '\0')
        return true;
    char tmpl[] = "/tmp/arcade-bench-xXXXXXX";
    if (mkdtemp(tmpl) == nullptr)
        return false;
    stateDir() = tmpl;
    std::string display;
    if (runHeadlessX("start", &display) != 0)
        return false;
    while (!display.empty() && (display.back() == '\n' || display.back() == ' '))
        display.pop_back();
    if (display.empty())
        return false;
    setenv("DISPLAY", display.c_str(), 1);
    atexit(stopOwnServer);
    return true;
}

// A 640 x 480 pixel buffer with depth and stencil and a GL context made
// current on it; ok() is false when there is no display or no such buffer.
struct GlContext {
    Display* display = nullptr;
    GLXPbuffer drawable = 0;
    GLXContext context = nullptr;
    bool current = false;

    GlContext(int width, int height)
    {
        if (!ensure())
            return;
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return;
        const int fb[] = {GLX_DOUBLEBUFFER, False, GLX_DEPTH_SIZE, 24, GLX_STENCIL_SIZE, 8, GLX_RENDER_TYPE,
                          GLX_RGBA_BIT, GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, None};
        int n = 0;
        GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), fb, &n);
        if (configs == nullptr || n < 1)
            return;
        const int pb[] = {GLX_PBUFFER_WIDTH, width, GLX_PBUFFER_HEIGHT, height, None};
        drawable = glXCreatePbuffer(display, configs[0], pb);
        context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
        XFree(configs);
        current = context != nullptr && glXMakeCurrent(display, drawable, context);
    }
    bool ok() const { return current; }
    ~GlContext()
    {
        if (display == nullptr)
            return;
        glXMakeCurrent(display, 0, nullptr);
        if (context)
            glXDestroyContext(display, context);
        if (drawable)
            glXDestroyPbuffer(display, drawable);
        XCloseDisplay(display);
    }
};

inline double cpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Splits each timed frame into the engine's part (its work and the GL calls it
// issues, up to the frame's end) and the GL driver finishing the frame's
// drawing (glFinish); reported per frame as engine_ms and renderer_ms.
struct FrameSplit {
    double engine = 0, renderer = 0, mark = 0;
    void start() { mark = cpuSeconds(); }
    void engineDone()
    {
        const double t = cpuSeconds();
        engine += t - mark;
        mark = t;
    }
    void rendererDone() { renderer += cpuSeconds() - mark; }
    void report(benchmark::State& state) const
    {
        const double frames = double(state.iterations());
        state.counters["engine_ms"] = frames > 0 ? 1e3 * engine / frames : 0;
        state.counters["renderer_ms"] = frames > 0 ? 1e3 * renderer / frames : 0;
    }
};

}  // namespace benchdisplay
