/* A preloaded library that lists the copies, read-backs, uploads and clears
 * a drawing program makes, for finding out where a frame's GL time goes:
 *
 *   qemu-i386 -E LD_PRELOAD=build-bench/lib/libgl_copy_trace.so \
 *             -E GL_COPY_TRACE=<file> build-bench/bin/<program> ...
 *
 * Each line names the call, its region and size, the texture it writes
 * (GL name, its level-0 size and internal format, the unit), the drawable
 * current at the time and the CPU time the call took. GL_COPY_TRACE_SYNC=1
 * finishes the drawing before each listed call and after it, so that the
 * time is the call's own work rather than what was queued before it.
 * GL_COPY_TRACE_FROM=<n> and GL_COPY_TRACE_FRAMES=<k> list only frames n to
 * n + k - 1 (a frame ends at each glXSwapBuffers); a summary by call and
 * size over the listed frames is written at exit. GL_COPY_TRACE_DRAWS=1 lists
 * each immediate-mode draw too (at its glEnd, with the bound program and the
 * viewport), so that with GL_COPY_TRACE_SYNC=1 a pass's own drawing is timed. */
#define _GNU_SOURCE
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static FILE* out;
static int sync_mode, draws_mode;
static long frame, from_frame, frame_count = -1;
static GLXDrawable drawable;
static GLenum active_unit = GL_TEXTURE0;

#define MAX_KINDS 256
struct kind {
    char key[96];
    long calls;
    double ms;
};
static struct kind kinds[MAX_KINDS];
static int kind_count;

static double cpu_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

static void* next(const char* name) {
    void* f = dlsym(RTLD_NEXT, name);
    if (f == NULL) {
        fprintf(stderr, "gl_copy_trace: no %s\n", name);
        abort();
    }
    return f;
}
#define NEXT(name) static __typeof__(&name) real; if (!real) real = (__typeof__(&name))next(#name)

static void print_summary(void) {
    if (out == NULL) {
        return;
    }
    fprintf(out, "# summary over the listed frames: calls, CPU ms, call and size\n");
    for (int i = 0; i < kind_count; i++) {
        fprintf(out, "# %6ld %10.1f  %s\n", kinds[i].calls, kinds[i].ms, kinds[i].key);
    }
    fclose(out);
    out = NULL;
}

static int listing(void) {
    if (out == NULL) {
        const char* path = getenv("GL_COPY_TRACE");
        if (path == NULL || *path == '\0') {
            return 0;
        }
        out = fopen(path, "w");
        if (out == NULL) {
            return 0;
        }
        sync_mode = getenv("GL_COPY_TRACE_SYNC") && atoi(getenv("GL_COPY_TRACE_SYNC"));
        draws_mode = getenv("GL_COPY_TRACE_DRAWS") && atoi(getenv("GL_COPY_TRACE_DRAWS"));
        if (getenv("GL_COPY_TRACE_FROM")) from_frame = atol(getenv("GL_COPY_TRACE_FROM"));
        if (getenv("GL_COPY_TRACE_FRAMES")) frame_count = atol(getenv("GL_COPY_TRACE_FRAMES"));
        atexit(print_summary);
    }
    return frame >= from_frame && (frame_count < 0 || frame < from_frame + frame_count);
}

static void count(const char* key, double ms) {
    for (int i = 0; i < kind_count; i++) {
        if (strcmp(kinds[i].key, key) == 0) {
            kinds[i].calls++;
            kinds[i].ms += ms;
            return;
        }
    }
    if (kind_count < MAX_KINDS) {
        snprintf(kinds[kind_count].key, sizeof kinds[kind_count].key, "%s", key);
        kinds[kind_count].calls = 1;
        kinds[kind_count].ms = ms;
        kind_count++;
    }
}

static void finish(void) {
    NEXT(glFinish);
    real();
}

/* The texture bound to GL_TEXTURE_2D on the active unit, with its size and format. */
static void bound_texture(char* text, size_t size) {
    static __typeof__(&glGetIntegerv) get;
    static __typeof__(&glGetTexLevelParameteriv) level;
    if (!get) get = (__typeof__(&glGetIntegerv))next("glGetIntegerv");
    if (!level) level = (__typeof__(&glGetTexLevelParameteriv))next("glGetTexLevelParameteriv");
    GLint name = 0, w = 0, h = 0, format = 0;
    get(GL_TEXTURE_BINDING_2D, &name);
    level(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    level(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    level(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    snprintf(text, size, "tex %d (%dx%d fmt 0x%x unit %d)", name, w, h, format, (int)(active_unit - GL_TEXTURE0));
}

#define BEGIN_CALL()                      \
    const int on = listing();             \
    if (on && sync_mode) finish();        \
    const double t0 = on ? cpu_ms() : 0.0

#define END_CALL(key_fmt, ...)                                                            \
    if (on) {                                                                             \
        if (sync_mode) finish();                                                          \
        const double ms = cpu_ms() - t0;                                                  \
        char key[96];                                                                     \
        snprintf(key, sizeof key, key_fmt, __VA_ARGS__);                                  \
        count(key, ms);                                                                   \
        fprintf(out, "%ld %-60s %s drawable 0x%lx %8.2f ms\n", frame, key, where, (unsigned long)drawable, ms); \
    }

void glCopyTexSubImage2D(GLenum target, GLint level, GLint xoff, GLint yoff, GLint x, GLint y, GLsizei w, GLsizei h) {
    NEXT(glCopyTexSubImage2D);
    char where[96] = "";
    if (listing()) bound_texture(where, sizeof where);
    BEGIN_CALL();
    real(target, level, xoff, yoff, x, y, w, h);
    END_CALL("glCopyTexSubImage2D %dx%d from (%d,%d) to (%d,%d)", w, h, x, y, xoff, yoff);
}

void glCopyTexImage2D(GLenum target, GLint level, GLenum format, GLint x, GLint y, GLsizei w, GLsizei h, GLint border) {
    NEXT(glCopyTexImage2D);
    char where[96] = "";
    if (listing()) bound_texture(where, sizeof where);
    BEGIN_CALL();
    real(target, level, format, x, y, w, h, border);
    END_CALL("glCopyTexImage2D %dx%d from (%d,%d) fmt 0x%x", w, h, x, y, format);
}

void glReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* data) {
    NEXT(glReadPixels);
    const char* where = "";
    BEGIN_CALL();
    real(x, y, w, h, format, type, data);
    END_CALL("glReadPixels %dx%d from (%d,%d) fmt 0x%x type 0x%x", w, h, x, y, format, type);
}

void glTexImage2D(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum format,
                  GLenum type, const void* data) {
    NEXT(glTexImage2D);
    char where[96] = "";
    BEGIN_CALL();
    real(target, level, internal, w, h, border, format, type, data);
    if (on) bound_texture(where, sizeof where);
    END_CALL("glTexImage2D %dx%d level %d fmt 0x%x %s", w, h, level, internal, data ? "data" : "no data");
}

void glTexSubImage2D(GLenum target, GLint level, GLint xoff, GLint yoff, GLsizei w, GLsizei h, GLenum format,
                     GLenum type, const void* data) {
    NEXT(glTexSubImage2D);
    char where[96] = "";
    if (listing()) bound_texture(where, sizeof where);
    BEGIN_CALL();
    real(target, level, xoff, yoff, w, h, format, type, data);
    END_CALL("glTexSubImage2D %dx%d level %d fmt 0x%x", w, h, level, format);
}

void glClear(GLbitfield mask) {
    NEXT(glClear);
    static __typeof__(&glGetIntegerv) get;
    static __typeof__(&glIsEnabled) enabled;
    char where[96] = "";
    if (listing()) {
        if (!get) get = (__typeof__(&glGetIntegerv))next("glGetIntegerv");
        if (!enabled) enabled = (__typeof__(&glIsEnabled))next("glIsEnabled");
        GLint box[4] = {0, 0, 0, 0};
        get(GL_SCISSOR_BOX, box);
        snprintf(where, sizeof where, "scissor %s %dx%d at (%d,%d)", enabled(GL_SCISSOR_TEST) ? "on" : "off", box[2],
                 box[3], box[0], box[1]);
    }
    BEGIN_CALL();
    real(mask);
    END_CALL("glClear 0x%x", mask);
}

/* The program and viewport of the draw between glBegin and glEnd (GL state
 * cannot be read between the two). */
static GLint draw_program, draw_box[4];

void glBegin(GLenum mode) {
    NEXT(glBegin);
    static __typeof__(&glGetIntegerv) get;
    if (listing() && draws_mode) {
        if (!get) get = (__typeof__(&glGetIntegerv))next("glGetIntegerv");
        get(GL_CURRENT_PROGRAM, &draw_program);
        get(GL_VIEWPORT, draw_box);
    }
    real(mode);
}

void glEnd(void) {
    NEXT(glEnd);
    char where[96] = "";
    if (!(listing() && draws_mode)) {
        real();
        return;
    }
    BEGIN_CALL();
    real();
    END_CALL("draw, program %d, viewport %dx%d", draw_program, draw_box[2], draw_box[3]);
}

void glActiveTexture(GLenum unit) {
    NEXT(glActiveTexture);
    active_unit = unit;
    real(unit);
}

Bool glXMakeCurrent(Display* display, GLXDrawable d, GLXContext context) {
    NEXT(glXMakeCurrent);
    const char* where = "";
    BEGIN_CALL();
    const Bool result = real(display, d, context);
    drawable = d;
    END_CALL("glXMakeCurrent to 0x%lx", (unsigned long)d);
    return result;
}

void glXSwapBuffers(Display* display, GLXDrawable d) {
    NEXT(glXSwapBuffers);
    const char* where = "";
    BEGIN_CALL();
    real(display, d);
    END_CALL("glXSwapBuffers %s", "");
    if (on) fprintf(out, "---- end of frame %ld\n", frame);
    frame++;
}
