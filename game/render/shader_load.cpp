// Builds linked GL programs from pairs of GLSL source files through the ARB shader-object calls.
// SetShadersFromFile reads both texts, turns down an empty one, creates the program object and
// hands all three to handShadersToOpenGL, which compiles, attaches and links. If that reports
// failure the program object is deleted again, so a nonzero result is a linked program.
#define GL_GLEXT_PROTOTYPES 1
#include "game/render/shader_load.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <vector>

#include "system/iz_error.h"
#include "system/iz_file.h"

namespace {

// The whole file as a zero-ended text (empty when missing), and its size.
std::vector<unsigned char> _readText(const char* path, unsigned* size) {
    IzFile file(SHADER_FILE_DEVICE, path, nullptr);
    file.ReadSizeSynch();
    *size = file.GetSize();
    // One zero byte more than the file: 10 bytes of source give a buffer of 11, and the length
    // count in _compile stops at 10.
    std::vector<unsigned char> text(size_t(*size) + 1, 0);
    if (*size) {
        file.ReadSynch(text.data(), 0, 0);
    }
    return text;
}

GLhandleARB _compile(GLenum kind, const unsigned char* text, GLint* status) {
    const GLhandleARB shader = glCreateShaderObjectARB(kind);
    const GLcharARB* source = reinterpret_cast<const GLcharARB*>(text);
    GLint length = 0;
    // Counts to the first zero byte, so a zero inside the file would cut the source off there.
    while (text[length]) {
        length++;
    }
    glShaderSourceARB(shader, 1, &source, &length);
    glCompileShaderARB(shader);
    *status = 0;
    glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, status);
    return shader;
}

}  // namespace

int handShadersToOpenGL(unsigned program, unsigned char* vertexText, unsigned char* fragmentText) {
    const GLhandleARB handle = GLhandleARB(program);
    GLint vertexOk = 0, fragmentOk = 0;
    const GLhandleARB vertex = _compile(GL_VERTEX_SHADER_ARB, vertexText, &vertexOk);
    const GLhandleARB fragment = _compile(GL_FRAGMENT_SHADER_ARB, fragmentText, &fragmentOk);
    // Both texts are compiled before either status is tested, so one run reports the errors of
    // both.
    if (!vertexOk) {
        IzErrorPrint("--Error VERT COMPILE ---");
    }
    if (!fragmentOk) {
        IzErrorPrint("--Error FRAG COMPILE ---");
    }
    glAttachObjectARB(handle, vertex);
    glAttachObjectARB(handle, fragment);
    glLinkProgramARB(handle);
    GLint linked = 0;
    glGetObjectParameterivARB(handle, GL_OBJECT_LINK_STATUS_ARB, &linked);
    // Only printed: the flag may stem from an earlier GL call, and the result rests on the compile
    // and link statuses.
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        IzErrorPrint("glLinkErr:%0x\n", unsigned(error));
    }
    if (!linked) {
        GLint length = 0;
        glGetObjectParameterivARB(handle, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
        // With no log the buffer is a single zero, so an empty line is printed.
        std::vector<GLcharARB> log(size_t(length > 0 ? length : 0) + 1, 0);
        if (length > 0) {
            glGetInfoLogARB(handle, length, nullptr, log.data());
        }
        IzErrorPrint("%s\n", log.data());
    }
    // The linked program keeps its executable code without the shader objects. An object still
    // attached would only be marked for deletion and live on with the program.
    glDetachObjectARB(handle, vertex);
    glDetachObjectARB(handle, fragment);
    glDeleteObjectARB(vertex);
    glDeleteObjectARB(fragment);
    return vertexOk && fragmentOk && linked ? 1 : 0;
}

unsigned SetShadersFromFile(char* name) {
    char vertexPath[SHADER_PATH_SIZE];
    char fragmentPath[SHADER_PATH_SIZE];
    std::snprintf(vertexPath, sizeof(vertexPath), "%s.vert", name);
    std::snprintf(fragmentPath, sizeof(fragmentPath), "%s.frag", name);
    unsigned vertexSize = 0, fragmentSize = 0;
    std::vector<unsigned char> vertex = _readText(vertexPath, &vertexSize);
    std::vector<unsigned char> fragment = _readText(fragmentPath, &fragmentSize);
    // Printed before the size test, so a missing file shows up as 0x0.
    IzErrorPrint("SHADER_SIZE %s:0x%x  %s:0x%x", vertexPath, vertexSize, fragmentPath, fragmentSize);
    // An empty source cannot compile: a missing file fails here, without
    // asking GL (which may not even have a context then).
    if (vertexSize == 0 || fragmentSize == 0) {
        return 0;
    }
    const GLhandleARB program = glCreateProgramObjectARB();
    if (program == 0) {
        return 0;
    }
    if (!handShadersToOpenGL(unsigned(program), vertex.data(), fragment.data())) {
        glDeleteObjectARB(program);
        return 0;
    }
    return unsigned(program);
}
