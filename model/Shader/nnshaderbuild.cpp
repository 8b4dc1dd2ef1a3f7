// Building GLSL programs for registered shader profiles, registration of
// compiled programs, the offline compiler's command line and release.
#define GL_GLEXT_PROTOTYPES 1
#include "model/Shader/nnshaderbuild.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstring>

#include "model/Shader/nnshadersource.h"

// Turns registered shader names into linked GL programs and keeps the manager table in two parts:
// nngBuildShaderCurrentNum sorted, built entries in front and the unbuilt names behind them. A
// build takes the first unbuilt name, writes its definition header ahead of both texts, compiles,
// links and records the result, which moves the entry into the sorted part. When a profile fails,
// a simpler built profile lends its objects, so several entries can hold one GL object and
// deletion has to allow for that. After a stopped build the error source pointers refer to the
// work block or preset, which must then stay alive while they are read.
static const char* nngErrVtxShaderSource;
static const char* nngErrFragShaderSource;
static uint32_t nngErrVtxShaderObject;
static uint32_t nngErrFragShaderObject;
static uint32_t nngErrProgramObject;

// Each text needs a header slot in front and a NUL behind, hence the final 2. Texts of 100 and 50
// bytes need 100 + 50 + 6000 + 2 = 6152 bytes.
int nnCalcBuildShaderWorkBufferSizeGL(int vertex_length, int fragment_length)
{
    return vertex_length + fragment_length + 2 * NNSHADER_HEADER_SIZE + 2;
}

// Attribute locations take effect at the next link, so nnBuildProgramGL calls this after attaching
// the shaders and before linking. A program linked earlier keeps its old locations until it is
// linked again.
void nnBindVertexAttributeGL(uint32_t program)
{
    glBindAttribLocationARB(program, NNE_SHADER_ATTRIB_TANGENT, "nnglaTangent");
    glBindAttribLocationARB(program, NNE_SHADER_ATTRIB_BINORMAL, "nnglaBinormal");
    glBindAttribLocationARB(program, NNE_SHADER_ATTRIB_MTXIDX, "nnglaMtxIdx");
    glBindAttribLocationARB(program, NNE_SHADER_ATTRIB_WEIGHT, "nnglaWeight");
}

// True when a built entry other than entry index holds the same GL object.
static bool _nnIsObjectShared(int index, int kind, uint32_t object, bool fragment)
{
    for (int i = 0; i < nngBuildShaderCurrentNum; ++i) {
        if (i == index)
            continue;
        // Vertex ids are compared with vertex ids and fragment ids with fragment ids; the entry's
        // own kind field is not consulted, since unused ids are kept at 0 and callers pass nonzero
        // objects.
        const NNS_SHADER_MANAGER& e = nngpShaderManager[i];
        if (kind == NNE_SHADER_KIND_GLSL && e.program == object)
            return true;
        if (kind == NNE_SHADER_KIND_ASM && (fragment ? e.fragment_program : e.vertex_program) == object)
            return true;
    }
    return false;
}

// Frees what entry index holds unless another built entry still uses it, so a lent program lives
// until its last holder lets go. The ids stay in the entry afterwards, and the caller must
// overwrite them.
static void _nnDeleteEntryObjects(int index)
{
    NNS_SHADER_MANAGER& e = nngpShaderManager[index];
    if (e.program != 0 && !_nnIsObjectShared(index, NNE_SHADER_KIND_GLSL, e.program, false))
        glDeleteObjectARB(e.program);
    if (e.vertex_program != 0 && !_nnIsObjectShared(index, NNE_SHADER_KIND_ASM, e.vertex_program, false))
        glDeleteProgramsARB(1, &e.vertex_program);
    if (e.fragment_program != 0 &&
        !_nnIsObjectShared(index, NNE_SHADER_KIND_ASM, e.fragment_program, true))
        glDeleteProgramsARB(1, &e.fragment_program);
}

// Linear search over the half-open range from..to, usable on the unbuilt part, which is not
// sorted. Returns -1 when the range is empty or the name is not in it.
static int _nnFindName(const NNS_SHADER_NAME& n, int from, int to)
{
    for (int i = from; i < to; ++i) {
        if (nnCompareShaderName(&nngpShaderManager[i].name, &n) == 0)
            return i;
    }
    return -1;
}

// Moves unbuilt entry i into its sorted place in the built part; returns the
// entry's new index.
static int _nnInsertBuiltEntry(int i)
{
    // One step of an insertion sort. With built names A, C, D and unbuilt E, B, inserting B (i =
    // 4, built = 3) first moves E to slot 4, then shifts D and C up and puts B at index 1, giving
    // A, B, C, D, E.
    const int built = nngBuildShaderCurrentNum;
    // Copied by value because the moves below overwrite the slot it comes from.
    const NNS_SHADER_NAME name = nngpShaderManager[i].name;
    // The first unbuilt entry gives up its slot to the growing built part and takes the place that
    // entry i leaves, so no unbuilt name is lost.
    if (i != built)
        nngpShaderManager[i] = nngpShaderManager[built];
    int k = built;
    // The search table repeats the names of the built part, so both arrays must shift together to
    // keep index k meaning the same entry in each.
    while (k > 0 && nnCompareShaderName(&nngpShaderManagerSearchTable[k - 1], &name) >= 0) {
        nngpShaderManager[k] = nngpShaderManager[k - 1];
        nngpShaderManagerSearchTable[k] = nngpShaderManagerSearchTable[k - 1];
        --k;
    }
    nngpShaderManagerSearchTable[k] = name;
    // Just the name is set here. The other fields of the slot can still be those of the entry that
    // stood there before, so the caller has to fill in kind and object ids.
    nngpShaderManager[k].name = name;
    nngBuildShaderCurrentNum = built + 1;
    return k;
}

// Finds or creates the entry for a name, brings it into the built part and stores the compiled
// objects there. The entry takes over the objects: they are deleted when it is registered again or
// released, unless another entry shares them.
static void _nnRegistCompiledName(const NNS_SHADER_COMPILED* compiled, const NNS_SHADER_NAME& name)
{
    // The unbuilt part is searched first because a build registers names from there; a hit in the
    // built part means a program is being replaced.
    int index = _nnFindName(name, nngBuildShaderCurrentNum, nngShaderCurrentNum);
    if (index < 0)
        index = _nnFindName(name, 0, nngBuildShaderCurrentNum);
    if (index < 0)
        index = nnRegistShaderNameGL(name.name[0], name.name[1], name.name[2], name.name[3]);
    if (index < 0)
        return;
    // An entry outside the built part moves into it whatever its stale kind
    // says, so every registration of an unbuilt name raises the built count.
    if (index >= nngBuildShaderCurrentNum) {
        // Nothing is deleted on this path: the ids now in the slot may be copies of those
        // belonging to the entry that was shifted up, and that entry still needs them.
        index = _nnInsertBuiltEntry(index);
    } else {
        _nnDeleteEntryObjects(index);
    }
    NNS_SHADER_MANAGER& e = nngpShaderManager[index];
    // All three ids are cleared before the kind is chosen, so an id that the new kind does not use
    // cannot later be mistaken for an object this entry holds.
    e.program = 0;
    e.vertex_program = 0;
    e.fragment_program = 0;
    if (compiled->kind == NNE_SHADER_KIND_ASM) {
        e.kind = NNE_SHADER_KIND_ASM;
        e.vertex_program = compiled->vertex_program;
        e.fragment_program = compiled->fragment_program;
    } else if (compiled->kind == NNE_SHADER_KIND_GLSL) {
        e.kind = NNE_SHADER_KIND_GLSL;
        e.program = compiled->program;
        // Locations belong to one linked program, so they are queried anew for each registration,
        // also for a lent program. A uniform the program does not use gets -1, which GL ignores
        // when a value is sent to it.
        for (int loc = 0; loc < NNE_SHADER_LOC_NUM; ++loc)
            e.location[loc] = glGetUniformLocationARB(e.program, nngShaderLocationName[loc]);
    } else {
        e.kind = NNE_SHADER_KIND_NONE;
    }
}

void nnRegistCompiledShaderProfileGL(const NNS_SHADER_COMPILED* compiled,
                                     const NNS_SHADER_PROFILE* profile)
{
    if (compiled == nullptr || profile == nullptr || nngpShaderManager == nullptr)
        return;
    _nnRegistCompiledName(compiled, nnGetShaderNameGL(profile));
}

// Returns a compiled shader object that the caller owns, or 0 with the failed object already
// deleted. The null length array makes GL read the source up to its NUL, so the text must be
// terminated.
static GLhandleARB _nnCompileShaderObject(GLenum type, const char* source)
{
    const GLhandleARB shader = glCreateShaderObjectARB(type);
    glShaderSourceARB(shader, 1, &source, nullptr);
    glCompileShaderARB(shader);
    GLint ok = 0;
    glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &ok);
    if (!ok) {
        glDeleteObjectARB(shader);
        return 0;
    }
    return shader;
}

uint32_t nnBuildProgramGL(const char* vertex_source, const char* fragment_source)
{
    const GLhandleARB program = glCreateProgramObjectARB();
    const GLhandleARB vs = _nnCompileShaderObject(GL_VERTEX_SHADER_ARB, vertex_source);
    if (vs == 0) {
        glDeleteObjectARB(program);
        return 0;
    }
    glAttachObjectARB(program, vs);
    // An attached shader is merely marked for deletion here and goes away with the program. That
    // is why the later failure paths need to delete nothing but the program.
    glDeleteObjectARB(vs);
    const GLhandleARB fs = _nnCompileShaderObject(GL_FRAGMENT_SHADER_ARB, fragment_source);
    if (fs == 0) {
        glDeleteObjectARB(program);
        return 0;
    }
    glAttachObjectARB(program, fs);
    glDeleteObjectARB(fs);
    // Has to come before the link, which fixes the attribute locations.
    nnBindVertexAttributeGL(program);
    glLinkProgramARB(program);
    GLint ok = 0;
    glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &ok);
    if (!ok) {
        glDeleteObjectARB(program);
        return 0;
    }
    return program;
}

// The built entry of the first reduced profile that has one, or null: one
// shadow map fewer at a time, then no fragment lights.
static const NNS_SHADER_MANAGER* _nnFindFallback(const NNS_SHADER_PROFILE& profile)
{
    NNS_SHADER_PROFILE p = profile;
    for (;;) {
        // Each round removes something, so the loop ends. A profile with shadow 2 and one fragment
        // point light is tried with shadow 1, then shadow 0, then shadow 0 without fragment
        // lights, and then null is returned.
        if (p.shadow > 0) {
            --p.shadow;
        } else if (p.fragParallelLights > 0 || p.fragPointLights > 0) {
            // Both light counts drop together, and only after the shadow count has reached 0, so
            // shadows are given up before fragment lighting.
            p.fragParallelLights = 0;
            p.fragPointLights = 0;
        } else {
            return nullptr;
        }
        const NNS_SHADER_NAME n = nnGetShaderNameGL(&p);
        const NNS_SHADER_MANAGER* e = nnSearchShaderManager(n.name[0], n.name[1], n.name[2], n.name[3]);
        if (e != nullptr)
            return e;
    }
}

// Each source is a header slot directly followed by its text, so one pair of texts in memory
// serves all profiles and only the headers are rewritten. A stopped build can be called again; it
// resumes at the name that stopped it.
int nnBuildShaderGL(void* work, const char* vertex, int vertex_length, const char* fragment,
                    int fragment_length)
{
    char* vertex_slot;
    char* fragment_slot;
    // With a preset, the texts already lie in its block and the arguments are not looked at, so
    // they may be null. Otherwise work must hold nnCalcBuildShaderWorkBufferSizeGL bytes.
    if (nnaIsSetShaderSource()) {
        vertex_slot = g_PresetShader.vertex_slot;
        fragment_slot = g_PresetShader.fragment_slot;
    } else {
        if (work == nullptr || vertex == nullptr || fragment == nullptr || vertex_length < 0 ||
            fragment_length < 0)
            return 0;
        char* block = static_cast<char*>(work);
        vertex_slot = block;
        // The fragment slot starts after the vertex header, the vertex text and its NUL: a
        // 100-byte vertex text puts it at offset 3101.
        fragment_slot = block + vertex_length + NNSHADER_HEADER_SIZE + 1;
        std::memcpy(vertex_slot + NNSHADER_HEADER_SIZE, vertex, static_cast<size_t>(vertex_length));
        vertex_slot[NNSHADER_HEADER_SIZE + vertex_length] = '\0';
        std::memcpy(fragment_slot + NNSHADER_HEADER_SIZE, fragment, static_cast<size_t>(fragment_length));
        fragment_slot[NNSHADER_HEADER_SIZE + fragment_length] = '\0';
    }
    nngErrVtxShaderObject = 0;
    nngErrFragShaderObject = 0;
    nngErrProgramObject = 0;
    // Set before the loop so that the early return below leaves them pointing at the sources of
    // the name that failed.
    if (nngBuildShaderCurrentNum < nngShaderCurrentNum) {
        nngErrVtxShaderSource = vertex_slot;
        nngErrFragShaderSource = fragment_slot;
    }
    // Registering the name at index nngBuildShaderCurrentNum raises that count by one, which is
    // what moves the loop on.
    while (nngBuildShaderCurrentNum < nngShaderCurrentNum) {
        // A copy, because registration moves table entries while the name is still in use.
        const NNS_SHADER_NAME name = nngpShaderManager[nngBuildShaderCurrentNum].name;
        NNS_SHADER_PROFILE profile;
        nnGetShaderProfileGL(&profile, name.name[0], name.name[1], name.name[2], name.name[3]);
        nnMakeStdShaderHeaderGL(vertex_slot, &profile);
        // Both stages get the same definitions, which keeps their texture units and options in
        // agreement. The header has no NUL, so it runs straight into the text behind it.
        std::memcpy(fragment_slot, vertex_slot, NNSHADER_HEADER_SIZE);
        NNS_SHADER_COMPILED compiled = {NNE_SHADER_KIND_GLSL, 0, 0, 0};
        compiled.program = nnBuildProgramGL(vertex_slot, fragment_slot);
        if (compiled.program == 0) {
            const NNS_SHADER_MANAGER* fallback = _nnFindFallback(profile);
            if (fallback == nullptr)
                return 0;
            // The fallback's ids are copied out before registration, since inserting the new entry
            // shifts the table under the pointer. From here on both entries hold the same objects.
            compiled = {fallback->kind, fallback->program, fallback->vertex_program,
                        fallback->fragment_program};
        }
        _nnRegistCompiledName(&compiled, name);
    }
    nngErrVtxShaderSource = nullptr;
    nngErrFragShaderSource = nullptr;
    return 0;
}

int nnBuild1ShaderGL(void* work, const char* vertex, int vertex_length, const char* fragment,
                     int fragment_length)
{
    const int registered = nngShaderCurrentNum;
    // Lowers the registered count so that the build loop sees a single pending name, then puts it
    // back. With 3 built of 10 registered the count is 4 during the call. If nothing is pending
    // the count is left alone.
    if (nngBuildShaderCurrentNum < registered)
        nngShaderCurrentNum = nngBuildShaderCurrentNum + 1;
    nnBuildShaderGL(work, vertex, vertex_length, fragment, fragment_length);
    nngShaderCurrentNum = registered;
    return 0;
}

const char* nnGetErrorVertexShaderSourceGL()
{
    return nngErrVtxShaderSource;
}

const char* nnGetErrorFragmentShaderSourceGL()
{
    return nngErrFragShaderSource;
}

uint32_t nnGetErrorVertexShaderObjectGL()
{
    return nngErrVtxShaderObject;
}

uint32_t nnGetErrorFragmentShaderObjectGL()
{
    return nngErrFragShaderObject;
}

uint32_t nnGetErrorShaderProgramObjectGL()
{
    return nngErrProgramObject;
}

// Writes compiler, profile, output file, definitions, include path and source in that order, each
// part ending in a blank that separates it from the next.
static int _nnMakeCgcCommand(char* buffer, const char* profile_name, const NNS_SHADER_PROFILE* profile,
                             const char* output, const char* source, const char* include,
                             const char* compiler)
{
    char* p = buffer;
    p += std::sprintf(p, "%s -oglsl -profile %s -o %s ", compiler, profile_name, output);
    // Option 1 gives "-D" definitions and returns the address of their NUL, so the next print
    // continues there and overwrites it.
    p = nnMakeShaderHeader(p, profile, 1);
    if (include != nullptr && include[0] != '\0')
        p += std::sprintf(p, "-I%s ", include);
    // The result counts this last print alone, not the whole line: a source named "std.cg" returns
    // 6.
    return std::sprintf(p, "%s", source);
}

int nnMakeCompileVertexShaderCommandForCgcGL(char* buffer, const NNS_SHADER_PROFILE* profile,
                                             const char* output, const char* source,
                                             const char* include)
{
    return _nnMakeCgcCommand(buffer, "vp40", profile, output, source, include, "cgc");
}

int nnMakeCompileFragmentShaderCommandForCgcGL(char* buffer, const NNS_SHADER_PROFILE* profile,
                                               const char* output, const char* source,
                                               const char* include)
{
    return _nnMakeCgcCommand(buffer, "fp40", profile, output, source, include, "cgc");
}

int nnMakeCompileVertexShaderCommandForCgcWithPathGL(char* buffer, const NNS_SHADER_PROFILE* profile,
                                                     const char* output, const char* source,
                                                     const char* include, const char* compiler)
{
    return _nnMakeCgcCommand(buffer, "vp40", profile, output, source, include, compiler);
}

int nnMakeCompileFragmentShaderCommandForCgcWithPathGL(char* buffer,
                                                       const NNS_SHADER_PROFILE* profile,
                                                       const char* output, const char* source,
                                                       const char* include, const char* compiler)
{
    return _nnMakeCgcCommand(buffer, "fp40", profile, output, source, include, compiler);
}

// The registered names stay in the table and just the built count drops to 0, so a later
// nnBuildShaderGL can build them all again.
void nnReleaseShaderGL()
{
    // Entries given a fallback share their objects: each is deleted once.
    for (int i = 0; i < nngBuildShaderCurrentNum; ++i) {
        NNS_SHADER_MANAGER& e = nngpShaderManager[i];
        if (e.program != 0) {
            const uint32_t program = e.program;
            glDeleteObjectARB(program);
            // Starts at i itself, so the entry's own id is cleared along with those of later
            // entries sharing the object. Earlier entries were cleared in their own turn.
            for (int j = i; j < nngBuildShaderCurrentNum; ++j) {
                if (nngpShaderManager[j].program == program)
                    nngpShaderManager[j].program = 0;
            }
        }
        uint32_t* ids[2] = {&e.vertex_program, &e.fragment_program};
        for (uint32_t* id : ids) {
            if (*id == 0)
                continue;
            const uint32_t object = *id;
            glDeleteProgramsARB(1, &object);
            for (int j = i; j < nngBuildShaderCurrentNum; ++j) {
                // Both id fields are checked, so an id found in either one is not deleted a second
                // time.
                if (nngpShaderManager[j].vertex_program == object)
                    nngpShaderManager[j].vertex_program = 0;
                if (nngpShaderManager[j].fragment_program == object)
                    nngpShaderManager[j].fragment_program = 0;
            }
        }
    }
    nngBuildShaderCurrentNum = 0;
    // The current entry and the remembered name are reset as well, because the objects they stood
    // for are gone.
    nngCurrentShaderManager = nullptr;
    std::memset(&nngPreShaderName, 0xFF, sizeof(nngPreShaderName));
}
