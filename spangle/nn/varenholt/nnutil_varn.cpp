// Connects the kit with the model library's shader code: it registers an object's shader profiles
// for each pair of draw flags in the current table, and builds the standard shader either from a
// record in the data transfer or from two source files. The table, the build mode, the shader
// directory and the registration function are global state that later calls read, so they must be
// set before the registration or build they are meant for. The rest are thin wrappers for memory,
// time and the depth clear. GL_GLEXT_PROTOTYPES must precede the GL headers, so that
// glDeleteObjectARB is declared.
#define GL_GLEXT_PROTOTYPES 1
#include "spangle/nn/varenholt/nnutil_varn.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/DrawObj/nnobject.h"
#include "model/Shader/nnshader.h"
#include "model/Shader/nnshaderbuild.h"
#include "spangle/kernel/hy_spk_transfer.h"

// The low word of a pair is its lower 32 bits: 0x10000 gives low 0x10000 and high 0, 0x200010000
// gives low 0x10000 and high 2. The last value is the end pair.
unsigned long long DefaultSpkShaderRegistDrawObjTbl[3] = {0x10000ull, 0x200010000ull, ~0ull};
unsigned long long* g_SpkShaderRegistDrawObj = DefaultSpkShaderRegistDrawObjTbl;
uint32_t g_SpkBuildShaderNotSynch = 0;

namespace {

char nnuCustomShaderPath[NNU_CUSTOM_SHADER_PATH_SIZE] = "";
SpkShaderRegistFunc _spkShaderRegist = nnRegistObjectShaderProfilesGL;

bool _spkIsEndPair(unsigned long long pair) { return pair == ~0ull; }

// The whole file in a block of the process heap; null when it cannot be read.
char* _nnuReadWhole(const char* name, int* length) {
    // The 32 extra bytes hold the file name: a directory of 259 characters and the 16 of
    // "nnstdshader.vert" make 275, within 292.
    char path[NNU_CUSTOM_SHADER_PATH_SIZE + 32];
    std::snprintf(path, sizeof(path), "%s%s", nnuCustomShaderPath, name);
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        return nullptr;
    }
    char* text = nullptr;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        size = std::ftell(f);
    }
    std::rewind(f);
    // The limit keeps the length within an int. An empty file passes and gives an empty string of
    // length 0; the caller frees the block.
    if (size >= 0 && size < 0x7FFFFFFF) {
        text = static_cast<char*>(std::malloc(size_t(size) + 1));
        if (text && std::fread(text, 1, size_t(size), f) != size_t(size)) {
            std::free(text);
            text = nullptr;
        }
    }
    std::fclose(f);
    if (text) {
        text[size] = '\0';
        *length = int(size);
    }
    return text;
}

void _nnuDeleteObject(uint32_t object) {
    if (object != 0) {
        glDeleteObjectARB(object);
    }
}

}  // namespace

unsigned long long* SpkGetShaderRegistDrawObj() { return g_SpkShaderRegistDrawObj; }

// Keeps the pointer and does not copy the table, so the table must outlive its use. The end pair
// is looked for here because the registration loop stops at nothing else.
int SpkSetShaderRegistDrawObj(unsigned long long* table) {
    if (table == nullptr) {
        return 0;
    }
    for (unsigned i = 0; i <= SPK_SHADER_REGIST_MAX_PAIRS; i++) {
        if (_spkIsEndPair(table[i])) {
            g_SpkShaderRegistDrawObj = table;
            return 1;
        }
    }
    return 0;
}

int SpkRegistObjectShaderProfilesGL(const NNS_OBJECT* object) {
    if (object == nullptr) {
        return -1;
    }
    int result = -1;
    for (const unsigned long long* p = g_SpkShaderRegistDrawObj; !_spkIsEndPair(*p); p++) {
        const int r = _spkShaderRegist(object, uint32_t(*p), uint32_t(*p >> 32));
        // A pair that fails or gives 0 does not undo an earlier success: results of 3, -1 and 0
        // return 3.
        if (r > 0) {
            result = r;
        }
    }
    return result;
}

void _spkSetShaderRegistFunc(SpkShaderRegistFunc func) {
    _spkShaderRegist = func ? func : nnRegistObjectShaderProfilesGL;
}

unsigned SpkGetBuildShaderSynchMode() { return g_SpkBuildShaderNotSynch; }

void SpkSetBuildShaderSynchMode(unsigned mode) { g_SpkBuildShaderNotSynch = mode; }

int SpkBuildStdShaderFromTransfer() {
    if (SpkGetBuildShaderSynchMode() != 0) {
        return 0;
    }
    const auto* record = static_cast<const uint32_t*>(SpkTransferGetData(SPK_STD_SHADER_DATA_NAME, nullptr, nullptr));
    if (record == nullptr) {
        return 0;
    }
    // The record holds the work buffer, vertex source, fragment source, vertex length and fragment
    // length, in that order. Addresses are stored as 32-bit words.
    nnBuildShaderGL(reinterpret_cast<void*>(uintptr_t(record[0])), reinterpret_cast<const char*>(uintptr_t(record[1])),
                    int(record[3]), reinterpret_cast<const char*>(uintptr_t(record[2])), int(record[4]));
    return 1;
}

// Names are appended directly, so the path needs its closing slash; null empties it.
void nnuCustomShaderSetFilePath(const char* path) {
    std::snprintf(nnuCustomShaderPath, sizeof(nnuCustomShaderPath), "%s", path ? path : "");
}

const char* nnuCustomShaderGetFilePath() { return nnuCustomShaderPath; }

int nnuBuildShader() {
    int vertexLength = 0;
    int fragmentLength = 0;
    char* vertex = _nnuReadWhole("nnstdshader.vert", &vertexLength);
    // Each step runs only if the one before gave a block, so any failure leaves work null and the
    // result -1; free accepts the null pointers.
    char* fragment = vertex ? _nnuReadWhole("nnstdshader.frag", &fragmentLength) : nullptr;
    void* work = fragment ? std::malloc(size_t(nnCalcBuildShaderWorkBufferSizeGL(vertexLength, fragmentLength)))
                          : nullptr;
    int result = -1;
    if (work) {
        const int r = nnBuildShaderGL(work, vertex, vertexLength, fragment, fragmentLength);
        // A build that stops at a name that does not compile leaves its
        // sources as the model library's error sources.
        if (r >= 0 && nnGetErrorVertexShaderSourceGL() == nullptr) {
            result = 1;
        } else {
            _nnuDeleteObject(nnGetErrorVertexShaderObjectGL());
            _nnuDeleteObject(nnGetErrorFragmentShaderObjectGL());
            _nnuDeleteObject(nnGetErrorShaderProgramObjectGL());
        }
    }
    std::free(work);
    std::free(vertex);
    std::free(fragment);
    return result;
}

void* nnuMemAlloc(int size) { return std::malloc(size_t(size)); }

void nnuMemFree(const void* p) { std::free(const_cast<void*>(p)); }

void nnuMemSet(void* dst, int value, unsigned size) { std::memset(dst, value & 0xFF, size); }

void nnuTmrInit() {}

int nnuTmrGet() {
    timeval now;
    gettimeofday(&now, nullptr);
    return int(now.tv_usec);
}

// Gives elapsed microseconds only for readings within the same second, later one first: 250000 and
// 200000 give 50000.
int nnuTmrDiff(int a, int b) { return a - b; }

void SpkClearDepthBuff() {
    glClearDepth(1.0);
    // glClear obeys the depth write mask and the scissor box, which are left as the caller set
    // them.
    glClear(GL_DEPTH_BUFFER_BIT);
}
