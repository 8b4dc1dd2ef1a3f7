// Registers, builds and caches the shader programs of model objects, and relocates and measures
// model file images. Registration hands each flag pair of the current table to the model library,
// which leaves new profiles pending. Pending profiles are built from the GLSL sources kept on the
// heap or from assembly program files in the compiled folder, which cgc can make on demand. The
// switches, file names, source buffers and profile buffer are file-level state shared by these
// paths, so a GLSL build needs the sources loaded first. The image functions use none of that
// state, only the header offsets and the word reader.
#define GL_GLEXT_PROTOTYPES 1
#include "graphics/hy_nn_shader_manager.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "graphics/hy_nn_texture.h"
#include "model/DrawObj/nnimage.h"
#include "model/Shader/nnshaderbuild.h"
#include "model/Shader/nnshadersource.h"
#include "model/System/nnsystem.h"
#include "spangle/kernel/hy_spk_transfer.h"
#include "spangle/nn/varenholt/nnutil_varn.h"
#include "system/iz_error.h"
#include "system/iz_heap.h"

// Packs two 32-bit words into one table entry, high word in the upper half;
// HyNnRegistObjectShaderProfile splits them again. HY_FLAG_PAIR(0x800004C0, 2) gives 0x2800004C0.
#define HY_FLAG_PAIR(low, high) ((unsigned long long)(high) << 32 | (unsigned long long)(low))
// Twelve entries: L alone and L with 0x10000, 0x20000, 0x40000, 0x50000 or 0x60000, each with high
// word 0 and 2. The combinations 0x30000 and 0x70000 are left out.
#define HY_FLAG_PAIRS_OF(L)                                                                                   \
    HY_FLAG_PAIR(L, 0), HY_FLAG_PAIR(L, 2), HY_FLAG_PAIR(L | 0x10000, 0), HY_FLAG_PAIR(L | 0x10000, 2),       \
        HY_FLAG_PAIR(L | 0x20000, 0), HY_FLAG_PAIR(L | 0x20000, 2), HY_FLAG_PAIR(L | 0x40000, 0),             \
        HY_FLAG_PAIR(L | 0x40000, 2), HY_FLAG_PAIR(L | 0x50000, 0), HY_FLAG_PAIR(L | 0x50000, 2),             \
        HY_FLAG_PAIR(L | 0x60000, 0), HY_FLAG_PAIR(L | 0x60000, 2)

// 3 * 12 + 2 = 38 pairs, then the all-ones entry that ends the walk in
// HyNnRegistObjectShaderProfile. An entry added here must stay before that one.
unsigned long long defaultDrawObjShaderFlagTbl[HY_NN_DEFAULT_SHADER_FLAG_PAIRS + 1] = {
    HY_FLAG_PAIRS_OF(0x0u),
    HY_FLAG_PAIRS_OF(0x20000000u),
    HY_FLAG_PAIRS_OF(0x40000000u),
    HY_FLAG_PAIR(0x800004C0u, 0x03FDFC00u),
    HY_FLAG_PAIR(0x800004C0u, 0x03FDFC02u),
    HY_FLAG_PAIR(0xFFFFFFFFu, 0xFFFFFFFFu),
};

// Called in the forked child of _hyNnRunCompiler, with the contract of execvp: it returns only on
// failure, and the child then exits with 127.
int (*_hyNnCompilerExec)(const char* file, char* const argv[]) = execvp;

namespace {

// Two 2-bit counts: parallel lights in bits 16 and 17, point lights in bits 18 and 19.
const uint64_t FRAGMENT_LIGHT_MASK = 0x000F0000ULL;
const uint32_t TAG_NEND = 0x444E454Eu;  // "NEND" as a little-endian word

// Image header: data chunk offset at byte 12, offset-list chunk at byte 20.
const size_t HEADER_CHUNK_COUNT = 8;
const size_t HEADER_DATA_OFFSET = 12;
const size_t HEADER_LIST_OFFSET = 20;
// The list offset at byte 20 plus its four bytes: the smallest image whose header words can all be
// read.
const size_t HEADER_SIZE = 24;
// Offset-list chunk: entry count at byte 8, entries from byte 16.
const size_t LIST_COUNT_OFFSET = 8;
const size_t LIST_ENTRIES_OFFSET = 16;
// Data chunk: main object offset at byte 8.
const size_t DATA_OBJECT_OFFSET = 8;
// A tag word and a body length word; the length does not count these eight bytes, so the next
// chunk is at + 8 + length.
const size_t CHUNK_HEADER_SIZE = 8;
// The bytes the closing chunk adds to a resource size. Its own length word is not consulted.
const unsigned NEND_EXTENT = 16;

// Starts with all four bits set, so both light counts read as 3 until they are set.
uint64_t _nnobj_shader_fraglight = FRAGMENT_LIGHT_MASK;

const uint32_t HEAP_TAG = 0;
// An entry with every bit set ends a flag table, so that pair cannot itself be registered.
const unsigned long long FLAG_TABLE_END = ~0ULL;
const uint32_t OBJECT_STD_SHADER = 0x10;
// Bit 33 of a packed table entry. It is taken out for objects whose type lacks OBJECT_STD_SHADER.
const uint32_t HIGH_WORD_BIT1 = 0x2;
const size_t CGC_COMMAND_SIZE = 4096;
// One heap block for the command line and four names: vertex source, fragment source, compiled
// file and compiler.
const size_t CGC_WORK_SIZE = CGC_COMMAND_SIZE + 4 * HY_NN_SHADER_NAME_SIZE;
const size_t CGC_FILE_BUFFER_SIZE = 32768;
const char* const CGC_COMPILER = "cgc";
// Appended directly to the library's command, so the leading space is needed to keep it a separate
// word.
const char* const CGC_NOWARN = " -nowarn=7506,7529";

// Indexes hyNnPreCompiledShaderName, so the order must match that array's initialisers.
enum HyNnShaderNameSlot {
    SLOT_SOURCE_FOLDER,
    SLOT_COMPILED_FOLDER,
    SLOT_BASE_NAME,
    SLOT_VERTEX_EXTENSION,
    SLOT_FRAGMENT_EXTENSION,
    SLOT_COUNT,
};

// A non-zero length stands for a held buffer: HyNnReleaseStandardShaderSource decides by the
// lengths what to free, so pointer and length must be set and cleared together.
struct HyNnStdShaderSource {
    char* vertex;
    unsigned vertexLength;
    char* fragment;
    unsigned fragmentLength;
};

HyNnShaderBuildType g_ShaderBuildType;
char hyNnPreCompiledShaderName[SLOT_COUNT][HY_NN_SHADER_NAME_SIZE] = {
    "../shader", "../compiledshader", "nnstdshader", ".vert", ".frag"};
HyNnStdShaderSource g_StdShaderSourceBuf;
// Scratch buffer for the library's builds, sized for the two loaded sources and therefore
// allocated and released together with them.
void* g_StdShaderSourceWork;
// The library works in this buffer once configured with it, so it has to be detached from the
// library before it is freed.
void* g_pShaderManager;
// Borrowed from the caller of HyNnSetShaderFlagTable, not copied: a custom table must stay alive
// as long as it is set.
unsigned long long* _nnobj_drawObjShaderFlagTbl = defaultDrawObjShaderFlagTbl;
// Non-null only while the record is attached to the scene kit's transfer data.
HyNnSpkShaderData* g_SpkStdShaderData;
char _hy_last_cgc_command[CGC_COMMAND_SIZE];
// Never null: _hyNnSetShaderRegistFunc puts the library function back when given null.
HyNnShaderRegistFunc _hy_shader_regist = nnRegistObjectShaderProfilesGL;

// A null name leaves its slot as it was, which lets HyNnSetCgcFileName change single names.
void _hyNnCopyName(int slot, const char* name) {
    if (name == nullptr) {
        return;
    }
    std::strncpy(hyNnPreCompiledShaderName[slot], name, HY_NN_SHADER_NAME_SIZE - 1);
    // strncpy writes no terminator when the name fills the slot, so a long name is cut and ended
    // here.
    hyNnPreCompiledShaderName[slot][HY_NN_SHADER_NAME_SIZE - 1] = '\0';
}

// A GLSL build needs both sources, both lengths and the work buffer; with one of them absent the
// callers skip the build.
bool _hyNnSourcesLoaded() {
    return g_StdShaderSourceWork && g_StdShaderSourceBuf.vertex && g_StdShaderSourceBuf.fragment &&
           g_StdShaderSourceBuf.vertexLength && g_StdShaderSourceBuf.fragmentLength;
}

// A shader object of the source compiled, or a failed one; *ok says which.
GLhandleARB _hyNnCompile(GLenum type, const char* source, bool* ok) {
    GLhandleARB shader = glCreateShaderObjectARB(type);
    // The null length array tells GL that the source ends at its null character.
    glShaderSourceARB(shader, 1, &source, nullptr);
    glCompileShaderARB(shader);
    GLint status = 0;
    glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &status);
    *ok = status != 0;
    return shader;
}

// The library stops a build at a profile that neither compiles nor has a
// fallback, leaving the failing sources set: compiles them again to tell
// which stage failed, and gives its object (for the info log) and code.
int _hyNnDiagnoseBuild(GLhandleARB* failed, std::vector<GLhandleARB>* made) {
    const char* vertex = nnGetErrorVertexShaderSourceGL();
    const char* fragment = nnGetErrorFragmentShaderSourceGL();
    *failed = 0;
    // No recorded sources or no pending profile means that the library finished its build, so
    // there is nothing to diagnose.
    if (vertex == nullptr || fragment == nullptr || nnGetUnbuildShaderProfileNumberGL() <= 0) {
        return 0;
    }
    bool ok = false;
    GLhandleARB vs = _hyNnCompile(GL_VERTEX_SHADER_ARB, vertex, &ok);
    // Stored before the status is looked at: a failed object must live until its log is printed,
    // and the caller then deletes everything in the list.
    made->push_back(vs);
    if (!ok) {
        *failed = vs;
        return -1;
    }
    GLhandleARB fs = _hyNnCompile(GL_FRAGMENT_SHADER_ARB, fragment, &ok);
    made->push_back(fs);
    if (!ok) {
        *failed = fs;
        return -2;
    }
    GLhandleARB program = glCreateProgramObjectARB();
    made->push_back(program);
    glAttachObjectARB(program, vs);
    glAttachObjectARB(program, fs);
    // Attribute locations take effect only at the next link, so they are bound before it.
    nnBindVertexAttributeGL(program);
    glLinkProgramARB(program);
    GLint status = 0;
    glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &status);
    if (!status) {
        *failed = program;
        return -3;
    }
    return 0;
}

void _hyNnPrintInfoLog(GLhandleARB object) {
    GLint length = 0;
    if (object) {
        glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    }
    // One byte more than the reported length. An empty log and a failed allocation both lead to
    // printing an empty line.
    char* log = length > 0 ? static_cast<char*>(IzHeapAlloc(unsigned(length) + 1, HEAP_TAG)) : nullptr;
    if (log == nullptr) {
        IzErrorPrint("%s\n", "");
        return;
    }
    GLsizei written = 0;
    glGetInfoLogARB(object, length, &written, log);
    // Keeps the terminator within the log: with length 10 and 9 characters written it goes to
    // index 9, and a written count of 10 or more is held at 9 too.
    log[written < length ? written : length - 1] = '\0';
    IzErrorPrint("%s\n", log);
    IzHeapFree(log, HEAP_TAG);
}

// The GLSL build of every pending profile, with the error report.
int _hyNnBuildGLSL() {
    int result = nnBuildShaderGL(g_StdShaderSourceWork, g_StdShaderSourceBuf.vertex,
                                 int(g_StdShaderSourceBuf.vertexLength), g_StdShaderSourceBuf.fragment,
                                 int(g_StdShaderSourceBuf.fragmentLength));
    std::vector<GLhandleARB> made;
    GLhandleARB failed = 0;
    // A non-negative library result may still hide a stopped build, so the diagnosis decides: its
    // 0, -1, -2 or -3 replaces the library's value.
    if (result >= 0) {
        result = _hyNnDiagnoseBuild(&failed, &made);
    }
    if (result < 0) {
        if (result == -1) {
            IzPrint("Compile error in vertex shader.\n");
        } else if (result == -2) {
            IzPrint("Compile error in fragment shader.\n");
        } else if (result == -3) {
            IzPrint("Link error in shader program.\n");
        }
        _hyNnPrintInfoLog(failed);
        // Comes after the diagnosis and the log, which read the pending profile and the failed
        // object.
        nnClearShaderProfilesGL();
    }
    // Backwards, so the program goes before its shaders: GL keeps a deleted shader alive while it
    // is still attached to a program.
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        glDeleteObjectARB(*it);
    }
    return result;
}

// Passes on the library's result without diagnosis, log or clearing. A caller that loops must see
// for itself whether the pending count fell, as HyNnBuildShaderCgc does.
int _hyNnBuild1GLSL() {
    return nnBuild1ShaderGL(g_StdShaderSourceWork, g_StdShaderSourceBuf.vertex,
                            int(g_StdShaderSourceBuf.vertexLength), g_StdShaderSourceBuf.fragment,
                            int(g_StdShaderSourceBuf.fragmentLength));
}

// Texture stages a profile uses: decals and shadow maps by count, the other
// texture kinds one each.
int _hyNnProfileStages(const NNS_SHADER_PROFILE* profile) {
    const int32_t* w = reinterpret_cast<const int32_t*>(profile);
    // Words 7 and 23 add their value, the listed words at most one each: 2 in word 7, 1 in word 23
    // and three other non-zero words make 6 stages.
    int n = w[7] + w[23];
    const int single[] = {5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24, 25};
    for (int i : single) {
        n += w[i] != 0;
    }
    return n;
}

// The strings are slices of one heap block made by HyNnBuildShaderCgc; only the file buffer can be
// replaced during a build.
struct HyNnCgcWork {
    char* command;
    char* vertexSource;
    char* fragmentSource;
    char* compiledName;
    char* compilerName;
    char* file;
    size_t fileSize;
    // Set once _hyNnReadProgram has swapped in a larger buffer. The first buffer stays with
    // HyNnBuildShaderCgc, which frees it on its own.
    bool fileOwned;
};

// False when the name does not fit its 260 characters.
bool _hyNnCompiledName(char* out, const NNS_SHADER_PROFILE* profile, int slot) {
    // The four name words, highest first, become 32 hex digits: with the default names
    // "../compiledshader/nnstdshader_", the digits and ".vert". snprintf returns the length it
    // needed, so a result of the slot size or more means the name was cut.
    NNS_SHADER_NAME name = nnGetShaderNameGL(profile);
    return std::snprintf(out, HY_NN_SHADER_NAME_SIZE, "%s/%s_%08x%08x%08x%08x%s",
                  hyNnPreCompiledShaderName[SLOT_COMPILED_FOLDER], hyNnPreCompiledShaderName[SLOT_BASE_NAME],
                  name.name[3], name.name[2], name.name[1], name.name[0], hyNnPreCompiledShaderName[slot]) <
           int(HY_NN_SHADER_NAME_SIZE);
}

// Runs the command line's words as an argument list, without a shell; the
// compiler's exit status, or -1 when it cannot be run.
int _hyNnRunCompiler(const char* command) {
    // A private copy including the terminator, because strtok_r writes into it. The argument
    // pointers point into it, so it must live until the exec.
    std::vector<char> words(command, command + std::strlen(command) + 1);
    std::vector<char*> argv;
    char* save = nullptr;
    // Words are split at spaces and quotes have no meaning, so folder and file names must not
    // contain spaces.
    for (char* w = strtok_r(words.data(), " ", &save); w; w = strtok_r(nullptr, " ", &save)) {
        argv.push_back(w);
    }
    if (argv.empty()) {
        return -1;
    }
    // The exec family finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        // The game keeps SIGINT and SIGTERM blocked for a thread that waits
        // for them; the compiler gets them as any program does.
        sigset_t stops;
        sigemptyset(&stops);
        sigaddset(&stops, SIGINT);
        sigaddset(&stops, SIGTERM);
        sigprocmask(SIG_UNBLOCK, &stops, nullptr);
        _hyNnCompilerExec(argv[0], argv.data());
        // Reached only when the exec failed. _exit leaves out the exit handlers and the stdio
        // flush, which belong to the parent process; 127 is the shell's code for a command that
        // was not found.
        _exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so EINTR waits again; any other
    // error gives up.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    // A compiler ended by a signal has no exit status and counts as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads the whole file into the work's file buffer (a larger heap buffer
// when needed); its size in *size. False when it cannot be read.
bool _hyNnReadProgram(FILE* f, HyNnCgcWork* work, long* size) {
    if (std::fseek(f, 0, SEEK_END) != 0) {
        return false;
    }
    long n = std::ftell(f);
    // Refuses files above 0x7FFFFFF bytes, which keeps the size well inside the unsigned and
    // GLsizei values it is cast to.
    if (n < 0 || std::fseek(f, 0, SEEK_SET) != 0 || n > 0x7FFFFFF) {
        return false;
    }
    // The buffer only grows and is kept for the following programs. Its old content is not copied,
    // since the file overwrites it.
    if (size_t(n) > work->fileSize) {
        char* bigger = static_cast<char*>(IzHeapAlloc(unsigned(n), HEAP_TAG));
        if (bigger == nullptr) {
            return false;
        }
        // The first buffer must not be freed here, because HyNnBuildShaderCgc still holds a
        // pointer to it and frees it at the end.
        if (work->fileOwned) {
            IzHeapFree(work->file, HEAP_TAG);
        }
        work->file = bigger;
        work->fileSize = size_t(n);
        work->fileOwned = true;
    }
    if (std::fread(work->file, 1, size_t(n), f) != size_t(n)) {
        return false;
    }
    *size = n;
    return true;
}

// PROGRAM_MISSING means no cache file and compiling switched off, the one case that falls back to
// a GLSL build. PROGRAM_FAILED leaves the profile pending.
enum HyNnProgramResult { PROGRAM_LOADED, PROGRAM_MISSING, PROGRAM_FAILED };

// One program of the pair: from its cache file, compiled first when it is
// missing (or recompile is set) and compiling is on.
HyNnProgramResult _hyNnLoadProgram(HyNnCgcWork* work, const NNS_SHADER_PROFILE* profile, bool fragment,
                                   unsigned recompile, GLuint* program, GLint* errorPosition) {
    if (!_hyNnCompiledName(work->compiledName, profile, fragment ? SLOT_FRAGMENT_EXTENSION : SLOT_VERTEX_EXTENSION)) {
        IzErrorPrint("HyNnBuildShaderCgc: the compiled shader name is longer than %u characters.",
                     HY_NN_SHADER_NAME_SIZE - 1);
        return PROGRAM_FAILED;
    }
    // With recompile set the cache file is not opened, so the path below treats it as missing.
    FILE* f = recompile ? nullptr : std::fopen(work->compiledName, "rb");
    if (f == nullptr) {
        if (!g_ShaderBuildType.buildCgc) {
            return PROGRAM_MISSING;
        }
        const char* source = fragment ? work->fragmentSource : work->vertexSource;
        if (fragment) {
            nnMakeCompileFragmentShaderCommandForCgcWithPathGL(work->command, profile, work->compiledName, source,
                                                               hyNnPreCompiledShaderName[SLOT_SOURCE_FOLDER],
                                                               work->compilerName);
        } else {
            nnMakeCompileVertexShaderCommandForCgcWithPathGL(work->command, profile, work->compiledName, source,
                                                             hyNnPreCompiledShaderName[SLOT_SOURCE_FOLDER],
                                                             work->compilerName);
        }
        size_t used = std::strlen(work->command);
        std::snprintf(work->command + used, CGC_COMMAND_SIZE - used, "%s", CGC_NOWARN);
        // Kept before the compiler runs, so _hyNnGetLastCgcCommand also gives the command of a
        // failed compile.
        std::snprintf(_hy_last_cgc_command, sizeof(_hy_last_cgc_command), "%s", work->command);
        if (_hyNnRunCompiler(work->command) != 0) {
            return PROGRAM_FAILED;
        }
        // The compiler writes its output under the cache name; exit status 0 without that file is
        // still a failure.
        f = std::fopen(work->compiledName, "rb");
        if (f == nullptr) {
            return PROGRAM_FAILED;
        }
    }
    long size = 0;
    bool read = _hyNnReadProgram(f, work, &size);
    std::fclose(f);
    if (!read) {
        return PROGRAM_FAILED;
    }
    GLenum target = fragment ? GL_FRAGMENT_PROGRAM_ARB : GL_VERTEX_PROGRAM_ARB;
    glGenProgramsARB(1, program);
    glBindProgramARB(target, *program);
    glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(size), work->file);
    *errorPosition = -1;
    // GL reports -1 for an accepted program string and otherwise the byte position of the error.
    // PROGRAM_LOADED only says that the file was read and handed to GL, and the caller then owns
    // the program name.
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, errorPosition);
    return PROGRAM_LOADED;
}

// Builds the pending profile from the cache; 0, or -1 with it left pending.
int _hyNnBuildOneCgc(HyNnCgcWork* work, const NNS_SHADER_PROFILE* profile, unsigned recompile, GLuint dummy) {
    int units = nngGLExtensions.texture_units;
    int stages = _hyNnProfileStages(profile);
    // A profile can count more stages than there are texture units: 10 stages on 8 units are
    // handled as 8.
    if (stages > units) {
        stages = units;
    }
    // Gives each used stage a complete texture and switches 2D texturing off on the other units.
    // Without a valid dummy texture the units stay as they are.
    if (dummy) {
        glClientActiveTextureARB(GL_TEXTURE0_ARB);
        for (int i = 0; i < units; i++) {
            glActiveTextureARB(GL_TEXTURE0_ARB + GLenum(i));
            if (i < stages) {
                glEnable(GL_TEXTURE_2D);
                glBindTexture(GL_TEXTURE_2D, dummy);
            } else {
                glDisable(GL_TEXTURE_2D);
            }
        }
    }
    GLuint vertex = 0;
    GLint position = -1;
    HyNnProgramResult r = _hyNnLoadProgram(work, profile, false, recompile, &vertex, &position);
    // No cached vertex program and no compiler: this profile is built from the GLSL sources
    // instead.
    if (r == PROGRAM_MISSING) {
        return _hyNnBuild1GLSL();
    }
    if (r == PROGRAM_FAILED) {
        return -1;
    }
    // GL refused the vertex program, so it is deleted and the fragment program is not attempted.
    if (position != -1) {
        glDeleteProgramsARB(1, &vertex);
        return -1;
    }
    GLuint fragment = 0;
    r = _hyNnLoadProgram(work, profile, true, recompile, &fragment, &position);
    if (r != PROGRAM_LOADED) {
        // The vertex program is not registered with a profile yet, so it would leak if it were not
        // deleted here.
        glDeleteProgramsARB(1, &vertex);
        return r == PROGRAM_MISSING ? _hyNnBuild1GLSL() : -1;
    }
    NNS_SHADER_COMPILED compiled = {NNE_SHADER_KIND_ASM, 0, vertex, fragment};
    nnRegistCompiledShaderProfileGL(&compiled, profile);
    // A current GLSL program object takes precedence over ARB assembly programs, so it is unbound
    // before they are enabled.
    glUseProgramObjectARB(0);
    glEnable(GL_VERTEX_PROGRAM_ARB);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    // A polygon without vertices draws no pixels, but it runs a begin and end pair with the new
    // programs and the dummy textures in place.
    glBegin(GL_POLYGON);
    glEnd();
    for (int i = 0; i < stages; i++) {
        glActiveTextureARB(GL_TEXTURE0_ARB + GLenum(i));
        glDisable(GL_TEXTURE_2D);
    }
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    return 0;
}

// Copied bytewise because an offset taken from the file need not be aligned for a 32-bit read.
uint32_t _hyNnReadWord(const void* data, size_t offset) {
    uint32_t word;
    std::memcpy(&word, static_cast<const uint8_t*>(data) + offset, sizeof(word));
    return word;
}

// Adds addend to every word of the data chunk that the offset list names.
void _hyNnAddToListedWords(uint8_t* image, uint32_t addend) {
    uint8_t* chunk = image + _hyNnReadWord(image, HEADER_DATA_OFFSET);
    const uint8_t* list = image + _hyNnReadWord(image, HEADER_LIST_OFFSET);
    uint32_t count = _hyNnReadWord(list, LIST_COUNT_OFFSET);
    for (uint32_t i = 0; i < count; i++) {
        // The two low bits of an entry are dropped, which leaves a word-aligned offset: 0x16
        // addresses the word at 0x14.
        uint32_t at = _hyNnReadWord(list, LIST_ENTRIES_OFFSET + 4 * size_t(i)) & ~3u;
        // The sum wraps at 32 bits, so a negative move works as well: 0x1000 + 0xFFFFFFF0 gives
        // 0x0FF0.
        uint32_t value = _hyNnReadWord(chunk, at) + addend;
        std::memcpy(chunk + at, &value, sizeof(value));
    }
}

}  // namespace

// Zero makes HyNnRegistObjectShaderProfile build new profiles at once; non-zero leaves them
// pending for the explicit build calls. The scene kit gets the same mode.
int HyNnSetBuildShaderSynchMode(unsigned mode) {
    g_ShaderBuildType.synchMode = mode;
    SpkSetBuildShaderSynchMode(mode);
    return 1;
}

unsigned HyNnGetBuildShaderSynchMode() { return g_ShaderBuildType.synchMode; }

// Chooses between HyNnBuildShaderCgc with its cache files and the plain GLSL build, for
// registration and for the build calls.
int HyNnSetUsePreCompiledShader(unsigned on) {
    g_ShaderBuildType.usePreCompiled = on;
    return 1;
}

unsigned HyNnGetUsePreCompiledShader() { return g_ShaderBuildType.usePreCompiled; }

// Allows cgc to run for cache files that are missing. When off, a profile without a cache file is
// built from GLSL.
int HyNnSetBuildShaderCgc(unsigned on) {
    g_ShaderBuildType.buildCgc = on;
    return 1;
}

unsigned HyNnGetBuildShaderCgc() { return g_ShaderBuildType.buildCgc; }

void HyNnSetCgcFileName(const char* sourceFolder, const char* compiledFolder, const char* baseName,
                        const char* vertexExtension, const char* fragmentExtension) {
    _hyNnCopyName(SLOT_SOURCE_FOLDER, sourceFolder);
    _hyNnCopyName(SLOT_COMPILED_FOLDER, compiledFolder);
    _hyNnCopyName(SLOT_BASE_NAME, baseName);
    _hyNnCopyName(SLOT_VERTEX_EXTENSION, vertexExtension);
    _hyNnCopyName(SLOT_FRAGMENT_EXTENSION, fragmentExtension);
}

// Points into the live slot, so the text changes with the next HyNnSetCgcFileName.
const char* HyNnGetCgcFileName(int slot) {
    return slot >= 0 && slot < SLOT_COUNT ? hyNnPreCompiledShaderName[slot] : nullptr;
}

// The table must end with the all-ones entry, since the walk has no other bound. Null is refused
// and the current table stays.
int HyNnSetShaderFlagTable(unsigned long long* table) {
    if (table == nullptr) {
        return 0;
    }
    _nnobj_drawObjShaderFlagTbl = table;
    return 1;
}

unsigned long long* HyNnGetShaderFlagTable() { return _nnobj_drawObjShaderFlagTbl; }

int HyNnSetShaderNameAutoRegist(unsigned on) { return nnaSetShaderNameAutoRegist(on ? 1 : 0); }

int HyNnLoadStandardShaderSource(const char* vertex, unsigned vertexLength, const char* fragment,
                                 unsigned fragmentLength) {
    // The old sources go first, even when the new arguments are then refused, so a call with null
    // or zero lengths leaves none loaded.
    HyNnReleaseStandardShaderSource();
    if (vertex == nullptr || fragment == nullptr || vertexLength == 0 || fragmentLength == 0) {
        return 0;
    }
    char* v = static_cast<char*>(IzHeapAlloc(vertexLength, HEAP_TAG));
    char* f = static_cast<char*>(IzHeapAlloc(fragmentLength, HEAP_TAG));
    unsigned workSize = unsigned(nnCalcBuildShaderWorkBufferSizeGL(int(vertexLength), int(fragmentLength)));
    void* work = IzHeapAlloc(workSize, HEAP_TAG);
    if (v == nullptr || f == nullptr || work == nullptr) {
        IzErrorPrint("HyNnLoadStandardShaderSource: no memory for the shader sources.");
        // Each of the three allocations may have succeeded alone; those that did are given back,
        // and no global has been set yet.
        for (void* p : {static_cast<void*>(v), static_cast<void*>(f), work}) {
            if (p) {
                IzHeapFree(p, HEAP_TAG);
            }
        }
        return 0;
    }
    // The caller's text is copied and can be released after the call. No terminator is added, so
    // the lengths have to go with the buffers.
    std::memcpy(v, vertex, vertexLength);
    std::memcpy(f, fragment, fragmentLength);
    g_StdShaderSourceBuf = {v, vertexLength, f, fragmentLength};
    g_StdShaderSourceWork = work;
    nnaSetShaderSource(work, v, f, int(vertexLength), int(fragmentLength));
    return 0;
}

int HyNnReleaseStandardShaderSource() {
    // The library lets go of the sources before their buffers are freed. Since pointers and
    // lengths are cleared below, a second call frees nothing.
    nnaReleaseShaderSource();
    if (g_StdShaderSourceBuf.vertexLength) {
        IzHeapFree(g_StdShaderSourceBuf.vertex, HEAP_TAG);
        g_StdShaderSourceBuf.vertex = nullptr;
        g_StdShaderSourceBuf.vertexLength = 0;
    }
    if (g_StdShaderSourceBuf.fragmentLength) {
        IzHeapFree(g_StdShaderSourceBuf.fragment, HEAP_TAG);
        g_StdShaderSourceBuf.fragment = nullptr;
        g_StdShaderSourceBuf.fragmentLength = 0;
    }
    if (g_StdShaderSourceWork) {
        IzHeapFree(g_StdShaderSourceWork, HEAP_TAG);
        g_StdShaderSourceWork = nullptr;
    }
    return 0;
}

int HyNnSetSpkShaderSource() {
    if (!_hyNnSourcesLoaded()) {
        return 0;
    }
    // The new record uses the same name in the transfer data, so an earlier one is detached and
    // freed first.
    HyNnReleaseSpkShaderSource();
    auto* record = static_cast<HyNnSpkShaderData*>(IzHeapAlloc(sizeof(HyNnSpkShaderData), HEAP_TAG));
    if (record == nullptr) {
        return 0;
    }
    *record = {g_StdShaderSourceWork, g_StdShaderSourceBuf.vertex, g_StdShaderSourceBuf.fragment,
               g_StdShaderSourceBuf.vertexLength, g_StdShaderSourceBuf.fragmentLength};
    SpkTransferAttachData(record, HY_NN_STD_SHADER_DATA_NAME, 0, 0);
    // Reads the entry back to learn whether the attach took. If another or no record comes back,
    // this one is freed and the call returns 0.
    if (SpkTransferGetData(HY_NN_STD_SHADER_DATA_NAME, nullptr, nullptr) != record) {
        IzErrorPrint("HyNnSetSpkShaderSource: the scene kit did not take the shader sources.");
        IzHeapFree(record, HEAP_TAG);
        return 0;
    }
    g_SpkStdShaderData = record;
    return 1;
}

void HyNnReleaseSpkShaderSource() {
    if (g_SpkStdShaderData == nullptr) {
        return;
    }
    // Detached before it is freed, so the transfer data does not keep a pointer to released
    // memory.
    SpkTransferDetachData(HY_NN_STD_SHADER_DATA_NAME);
    IzHeapFree(g_SpkStdShaderData, HEAP_TAG);
    g_SpkStdShaderData = nullptr;
}

int HyNnShaderConfigure(NNS_SHADER_CONFIG* config, unsigned capacity) {
    // A second configuration takes the old buffer away from the library before freeing it.
    if (g_pShaderManager) {
        nnConfigureShaderGL(config, nullptr, 0);
        IzHeapFree(g_pShaderManager, HEAP_TAG);
        g_pShaderManager = nullptr;
    }
    int size = nnCalcShaderManageBufferSizeGL(int(capacity));
    g_pShaderManager = size > 0 ? IzHeapAlloc(unsigned(size), HEAP_TAG) : nullptr;
    if (g_pShaderManager == nullptr) {
        IzErrorPrint("HyNnShaderConfigure: no memory for %u shader profiles.", capacity);
    }
    // Without a buffer the library is still configured, with capacity 0, so it does not count on
    // memory that is not there.
    nnConfigureShaderGL(config, g_pShaderManager, g_pShaderManager ? int(capacity) : 0);
    return 0;
}

int HyNnShaderRelease() {
    // Shaders and profiles are released while the library still has its buffer; only then is the
    // buffer detached and freed.
    nnReleaseShaderGL();
    nnClearShaderProfilesGL();
    if (g_pShaderManager) {
        // The library must not keep the freed buffer.
        nnConfigureShaderGL(nullptr, nullptr, 0);
        IzHeapFree(g_pShaderManager, HEAP_TAG);
        g_pShaderManager = nullptr;
    }
    return 0;
}

void HyNnStandardShaderInit(char*, char*) {}

void HyNnFetchShader(NNS_SHADER_PROFILE*) {
    glBegin(GL_POLYGON);
    glEnd();
}

int HyNnRegistObjectShaderProfile(NNS_OBJECT* object) {
    if (object == nullptr) {
        return 1;
    }
    // Compared with the count after the loop: when registration adds no profile, no build is
    // started.
    int before = nnGetCurrentShaderProfileNumberGL();
    for (const unsigned long long* pair = _nnobj_drawObjShaderFlagTbl; *pair != FLAG_TABLE_END; pair++) {
        uint32_t low = uint32_t(*pair);
        uint32_t high = uint32_t(*pair >> 32);
        // Objects without the type bit lose bit 1 of the high word, so table neighbours become
        // equal: 0x03FDFC02 turns into 0x03FDFC00, and both are still passed on.
        if (!(object->type & OBJECT_STD_SHADER)) {
            high &= ~HIGH_WORD_BIT1;
        }
        _hy_shader_regist(object, low, high);
    }
    // Builds right here only when the mode is zero and something was added; otherwise the profiles
    // wait for HyNnBuildStandardShader or HyNnExecBuild1Shader.
    if (!g_ShaderBuildType.synchMode && nnGetCurrentShaderProfileNumberGL() != before) {
        if (g_ShaderBuildType.usePreCompiled) {
            HyNnBuildShaderCgc(0, 1);
        } else if (_hyNnSourcesLoaded()) {
            _hyNnBuildGLSL();
        }
    }
    return 1;
}

void _hyNnSetShaderRegistFunc(HyNnShaderRegistFunc func) {
    _hy_shader_regist = func ? func : nnRegistObjectShaderProfilesGL;
}

// Builds everything pending along the path chosen by HyNnSetUsePreCompiledShader. Without loaded
// sources the GLSL path does nothing and returns 0.
int HyNnBuildStandardShader() {
    if (g_ShaderBuildType.usePreCompiled) {
        return HyNnBuildShaderCgc(0, 1);
    }
    if (!_hyNnSourcesLoaded()) {
        return 0;
    }
    return _hyNnBuildGLSL();
}

// One profile per call, so building can be spread over several calls; 0 also when nothing is
// pending.
int HyNnExecBuild1Shader() {
    NNS_SHADER_PROFILE profile;
    if (nnGetUnbuildShaderProfileOneGL(&profile) <= 0) {
        return 0;
    }
    if (g_ShaderBuildType.usePreCompiled) {
        return HyNnBuildShaderCgc(0, 0);
    }
    return _hyNnSourcesLoaded() ? _hyNnBuild1GLSL() : 0;
}

// Builds one pending profile, or with all set each in turn until one fails. recompile ignores
// existing cache files. Returns 0 on success or when nothing is pending, and a negative value on
// failure.
int HyNnBuildShaderCgc(unsigned recompile, unsigned all) {
    char* names = static_cast<char*>(IzHeapAlloc(unsigned(CGC_WORK_SIZE), HEAP_TAG));
    char* file = static_cast<char*>(IzHeapAlloc(unsigned(CGC_FILE_BUFFER_SIZE), HEAP_TAG));
    if (names == nullptr || file == nullptr) {
        IzErrorPrint("HyNnBuildShaderCgc: no memory for the build buffers.");
        if (names) {
            IzHeapFree(names, HEAP_TAG);
        }
        if (file) {
            IzHeapFree(file, HEAP_TAG);
        }
        return -1;
    }
    // With 260-byte names the slices start at 0, 4096, 4356, 4616 and 4876, and the block ends at
    // 5136.
    HyNnCgcWork work = {names,
                        names + CGC_COMMAND_SIZE,
                        names + CGC_COMMAND_SIZE + HY_NN_SHADER_NAME_SIZE,
                        names + CGC_COMMAND_SIZE + 2 * HY_NN_SHADER_NAME_SIZE,
                        names + CGC_COMMAND_SIZE + 3 * HY_NN_SHADER_NAME_SIZE,
                        file,
                        CGC_FILE_BUFFER_SIZE,
                        false};
    std::snprintf(work.compilerName, HY_NN_SHADER_NAME_SIZE, "%s", CGC_COMPILER);
    if (g_ShaderBuildType.buildCgc) {
        // Fails harmlessly when the folder exists, so the result is not looked at; a folder that
        // cannot be made shows up when the compile fails.
        mkdir(hyNnPreCompiledShaderName[SLOT_COMPILED_FOLDER], 0755);
    }
    bool named = true;
    for (int slot : {SLOT_VERTEX_EXTENSION, SLOT_FRAGMENT_EXTENSION}) {
        // &= instead of && makes both names in every case, and one that is too long is enough to
        // clear the flag.
        named &= std::snprintf(slot == SLOT_VERTEX_EXTENSION ? work.vertexSource : work.fragmentSource,
                               HY_NN_SHADER_NAME_SIZE, "%s/%s%s", hyNnPreCompiledShaderName[SLOT_SOURCE_FOLDER],
                               hyNnPreCompiledShaderName[SLOT_BASE_NAME],
                               hyNnPreCompiledShaderName[slot]) < int(HY_NN_SHADER_NAME_SIZE);
    }
    // This blend state is not put back at the end, so later drawing has to set its own.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GLuint dummy = HyNnGetDummyTextureName();
    // A name that GL does not know as a texture becomes 0, which makes _hyNnBuildOneCgc leave out
    // the dummy bindings.
    if (!glIsTexture(dummy)) {
        dummy = 0;
    }
    int result = 0;
    NNS_SHADER_PROFILE profile;
    int pending = nnGetUnbuildShaderProfileOneGL(&profile);
    if (!named) {
        IzErrorPrint("HyNnBuildShaderCgc: the shader source name is longer than %u characters.",
                     HY_NN_SHADER_NAME_SIZE - 1);
        result = -1;
        // Skips the loop but still runs through the common release of the buffers below.
        pending = 0;
    }
    while (pending > 0) {
        result = _hyNnBuildOneCgc(&work, &profile, recompile, dummy);
        if (result < 0 || !all) {
            break;
        }
        int left = nnGetUnbuildShaderProfileOneGL(&profile);
        // Each round must lower the count: 5 pending and then 4 goes on, 5 and again 5 ends with
        // -1.
        if (left >= pending) {
            // The profile was not built (its GLSL build failed): stop
            // rather than try it again forever.
            result = -1;
            break;
        }
        pending = left;
    }
    // After a swap there are two file buffers, the larger one in work and the first one in file,
    // and both have to be freed.
    if (work.fileOwned) {
        IzHeapFree(work.file, HEAP_TAG);
    }
    IzHeapFree(file, HEAP_TAG);
    IzHeapFree(names, HEAP_TAG);
    return result;
}

const char* _hyNnGetLastCgcCommand() { return _hy_last_cgc_command; }

int HyNnSetShaderFragmentLightNum(int parallel, int point) {
    // Each count keeps only its two low bits, so 0 to 3 survive and 5 becomes 1. Two parallel
    // lights and one point light give 0x20000 | 0x40000 = 0x60000.
    _nnobj_shader_fraglight = (uint64_t(uint32_t(parallel) & 3u) << 16) | (uint64_t(uint32_t(point) & 3u) << 18);
    return 1;
}

int HyNnGetShaderFragmentLightNum(int* parallel, int* point) {
    *parallel = int((_nnobj_shader_fraglight >> 16) & 3u);
    *point = int((_nnobj_shader_fraglight >> 18) & 3u);
    return 1;
}

uint64_t HyNnGetShaderFragmentLightFlag() { return _nnobj_shader_fraglight & FRAGMENT_LIGHT_MASK; }

// Turns the listed offsets into addresses by adding the chunk's own address, cut to 32 bits. It
// must run once per image, since a second run would add the address again, and it relies on header
// and list being valid.
void* HyNnBinResolvePointer(void* data) {
    uint8_t* image = static_cast<uint8_t*>(data);
    uint8_t* chunk = image + _hyNnReadWord(image, HEADER_DATA_OFFSET);
    _hyNnAddToListedWords(image, uint32_t(reinterpret_cast<uintptr_t>(chunk)));
    // Read after the relocation and used as an offset, so the list must not name this word.
    return chunk + _hyNnReadWord(chunk, DATA_OBJECT_OFFSET);
}

unsigned HyNnGetResourceSize(void* data) {
    const uint8_t* image = static_cast<const uint8_t*>(data);
    size_t at = 0;
    // Steps from chunk to chunk until the closing tag: a first chunk with a 24-byte body puts the
    // next at 32, and if that is NEND the size is 32 + 16 = 48. The image must contain that tag.
    while (_hyNnReadWord(image, at) != TAG_NEND) {
        at += CHUNK_HEADER_SIZE + _hyNnReadWord(image, at + 4);
    }
    return unsigned(at) + NEND_EXTENT;
}

// Checks the header, both chunks, the entry count and the main object before anything is written,
// so an image refused by those checks is unchanged.
void* HyNnBinResolvePointerChecked(void* data, size_t size) {
    if (data == nullptr || size < HEADER_SIZE) {
        IzErrorPrint("HyNnBinResolvePointer: image of %u bytes has no whole header.", unsigned(size));
        return nullptr;
    }
    uint8_t* image = static_cast<uint8_t*>(data);
    size_t dataOffset = _hyNnReadWord(image, HEADER_DATA_OFFSET);
    size_t listOffset = _hyNnReadWord(image, HEADER_LIST_OFFSET);
    // The offset is compared with the size first, because the unsigned subtraction after it would
    // wrap for a larger offset.
    if (dataOffset > size || size - dataOffset < DATA_OBJECT_OFFSET + 4) {
        IzErrorPrint("HyNnBinResolvePointer: data chunk at %u lies outside the image of %u bytes.",
                     unsigned(dataOffset), unsigned(size));
        return nullptr;
    }
    if (listOffset > size || size - listOffset < LIST_ENTRIES_OFFSET) {
        IzErrorPrint("HyNnBinResolvePointer: offset list at %u lies outside the image of %u bytes.",
                     unsigned(listOffset), unsigned(size));
        return nullptr;
    }
    uint32_t count = _hyNnReadWord(image, listOffset + LIST_COUNT_OFFSET);
    // Dividing the room left avoids the overflow that count * 4 could have. For 100 bytes and a
    // list at 40, (100 - 40 - 16) / 4 allows 11 entries.
    if (count > (size - listOffset - LIST_ENTRIES_OFFSET) / 4) {
        IzErrorPrint("HyNnBinResolvePointer: offset list of %u entries runs past the image.", count);
        return nullptr;
    }
    uint8_t* chunk = image + dataOffset;
    size_t chunkSize = size - dataOffset;
    // Taken before the relocation, so it is still an offset even when the list names this word.
    uint32_t object = _hyNnReadWord(chunk, DATA_OBJECT_OFFSET);
    if (object >= chunkSize) {
        IzErrorPrint("HyNnBinResolvePointer: main object at %u lies outside the data chunk.", object);
        return nullptr;
    }
    // The list may start at any byte offset, so its entries are copied into an aligned array for
    // the library.
    uint32_t* entries = count ? new uint32_t[count] : nullptr;
    for (uint32_t i = 0; i < count; i++) {
        entries[i] = _hyNnReadWord(image, listOffset + LIST_ENTRIES_OFFSET + 4 * size_t(i));
    }
    int relocated = nnRelocateImage(chunk, chunkSize, entries, int(count));
    delete[] entries;
    if (!relocated) {
        IzErrorPrint("HyNnBinResolvePointer: an offset of the list runs past the image.");
        return nullptr;
    }
    return chunk + object;
}

// For an image already relocated and since moved: the listed words hold addresses and need only
// the difference. Header and list hold offsets, which stay valid at the new place.
void HyNnBinRebasePointer(void* data, intptr_t delta) {
    _hyNnAddToListedWords(static_cast<uint8_t*>(data), uint32_t(delta));
}

unsigned HyNnGetResourceSizeChecked(const void* data, size_t size) {
    if (data == nullptr) {
        return 0;
    }
    size_t at = 0;
    for (;;) {
        // The first test keeps size - CHUNK_HEADER_SIZE from wrapping; the second makes sure that
        // tag and length can be read.
        if (size < CHUNK_HEADER_SIZE || at > size - CHUNK_HEADER_SIZE) {
            IzErrorPrint("HyNnGetResourceSize: no \"NEND\" chunk within the image of %u bytes.", unsigned(size));
            return 0;
        }
        if (_hyNnReadWord(data, at) == TAG_NEND) {
            break;
        }
        size_t body = _hyNnReadWord(data, at + 4);
        // Bounding the body by the bytes left also keeps the sum below from overflowing, so the
        // position stays within the image.
        if (body > size - at - CHUNK_HEADER_SIZE) {
            IzErrorPrint("HyNnGetResourceSize: the chunk at %u runs past the image.", unsigned(at));
            return 0;
        }
        at += CHUNK_HEADER_SIZE + body;
    }
    if (size - at < NEND_EXTENT) {
        IzErrorPrint("HyNnGetResourceSize: the \"NEND\" chunk at %u runs past the image.", unsigned(at));
        return 0;
    }
    return unsigned(at) + NEND_EXTENT;
}

// Finds the first chunk of each wanted tag and gives the address of its record without changing
// the image. Returns how many of the count entries were filled; the others stay null.
int HyNnFindChunkRecords(const void* data, size_t size, const uint32_t* tags, const size_t* recordSizes,
                         void** records, int count) {
    for (int i = 0; i < count; i++) {
        records[i] = nullptr;
    }
    if (data == nullptr || size < HEADER_SIZE) {
        return 0;
    }
    const uint8_t* image = static_cast<const uint8_t*>(data);
    // Both the first chunk's position and the zero point of the record offsets.
    size_t base = _hyNnReadWord(image, HEADER_DATA_OFFSET);
    uint32_t chunks = _hyNnReadWord(image, HEADER_CHUNK_COUNT);
    int found = 0;
    size_t at = base;
    for (uint32_t n = 0; n < chunks && found < count; n++) {
        // Twelve bytes are read from each chunk: tag, length and the record offset that opens the
        // body.
        if (at > size || size - at < CHUNK_HEADER_SIZE + 4) {
            IzErrorPrint("HyNnFindChunkRecords: the chunk at %u runs past the image of %u bytes.", unsigned(at),
                         unsigned(size));
            break;
        }
        uint32_t tag = _hyNnReadWord(image, at);
        if (tag == TAG_NEND) {
            break;
        }
        size_t body = _hyNnReadWord(image, at + 4);
        for (int i = 0; i < count; i++) {
            // A filled entry is kept, so the first chunk of a tag wins over later ones.
            if (tag != tags[i] || records[i]) {
                continue;
            }
            size_t record = base + _hyNnReadWord(image, at + CHUNK_HEADER_SIZE);
            // record < base catches a sum that wrapped in a 32-bit size_t; the rest requires the
            // whole record to lie inside the image.
            if (record < base || record > size || size - record < recordSizes[i]) {
                IzErrorPrint("HyNnFindChunkRecords: the record of the chunk at %u lies outside the image.",
                             unsigned(at));
                // Ends the search, but the records found so far remain valid and counted.
                return found;
            }
            records[i] = const_cast<uint8_t*>(image) + record;
            found++;
        }
        // Tested after the record was taken, so a last chunk whose body length runs too far can
        // still supply its record; only the step to the next chunk is given up.
        if (body > size - at - CHUNK_HEADER_SIZE) {
            IzErrorPrint("HyNnFindChunkRecords: the chunk at %u runs past the image of %u bytes.", unsigned(at),
                         unsigned(size));
            break;
        }
        at += CHUNK_HEADER_SIZE + body;
    }
    return found;
}
