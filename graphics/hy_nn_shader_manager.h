// The graphics layer's shader manager over the model library: the standard
// shader sources and their loan to the scene kit, the manager buffer, the
// registration of every model's profiles per shader flag table, GLSL builds
// and the cache of precompiled programs, the fragment-light counts that join
// the model draw flags, and the utilities for model-library file images.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/DrawObj/nnobject.h"
#include "model/Shader/nnshader.h"

// The build switches, all 0 at start.
struct HyNnShaderBuildType {
    uint32_t synchMode;
    uint32_t usePreCompiled;
    uint32_t buildCgc;
};

// The record lent to the scene kit under "STD_SHADER_DATA_BUFF".
struct HyNnSpkShaderData {
    void* work;
    const char* vertex;
    const char* fragment;
    uint32_t vertexLength;
    uint32_t fragmentLength;
};

static_assert(sizeof(HyNnSpkShaderData) == 20, "five words");

inline constexpr const char* HY_NN_STD_SHADER_DATA_NAME = "STD_SHADER_DATA_BUFF";
inline constexpr unsigned HY_NN_SHADER_NAME_SIZE = 260;
// The default flag table: 38 pairs and the end pair.
inline constexpr int HY_NN_DEFAULT_SHADER_FLAG_PAIRS = 38;
extern unsigned long long defaultDrawObjShaderFlagTbl[HY_NN_DEFAULT_SHADER_FLAG_PAIRS + 1];

// Sets the mode here and in the scene kit; 1.
int HyNnSetBuildShaderSynchMode(unsigned mode);
unsigned HyNnGetBuildShaderSynchMode();
int HyNnSetUsePreCompiledShader(unsigned on);
unsigned HyNnGetUsePreCompiledShader();
int HyNnSetBuildShaderCgc(unsigned on);
unsigned HyNnGetBuildShaderCgc();
// Each name is cut at 259 characters; null keeps a slot as it is.
void HyNnSetCgcFileName(const char* sourceFolder, const char* compiledFolder, const char* baseName,
                        const char* vertexExtension, const char* fragmentExtension);
// The slots in order: source folder, compiled folder, base name, vertex and
// fragment extensions; null for another index.
const char* HyNnGetCgcFileName(int slot);
// Null is refused (0, the table kept); else 1. The table ends with a pair
// whose two words are 0xFFFFFFFF.
int HyNnSetShaderFlagTable(unsigned long long* table);
unsigned long long* HyNnGetShaderFlagTable();
int HyNnSetShaderNameAutoRegist(unsigned on);

// Heap copies of the two texts and a new build work buffer registered with
// the model library; 0. When memory is short nothing stays loaded.
int HyNnLoadStandardShaderSource(const char* vertex, unsigned vertexLength, const char* fragment,
                                 unsigned fragmentLength);
int HyNnReleaseStandardShaderSource();
// Lends the sources to the scene kit; 0 when one of the five values is
// missing, the record cannot be made or the kit's data transfer does not
// hold it (no transfer or kit heap yet, or the name already taken).
int HyNnSetSpkShaderSource();
void HyNnReleaseSpkShaderSource();
// A manager buffer for capacity profiles; 0.
int HyNnShaderConfigure(NNS_SHADER_CONFIG* config, unsigned capacity);
// Releases the built programs, forgets the profiles and frees the buffer; 0.
int HyNnShaderRelease();
void HyNnStandardShaderInit(char* vertex, char* fragment);
// An empty draw with whatever program is bound.
void HyNnFetchShader(NNS_SHADER_PROFILE* profile);

// Registers the object's profiles under every pair of the flag table; with
// synch mode 0 new profiles are built at once. 1.
int HyNnRegistObjectShaderProfile(NNS_OBJECT* object);
// The model library's registration call that the function above makes;
// tests put a recorder in its place. Null restores the library's.
typedef int (*HyNnShaderRegistFunc)(const NNS_OBJECT* object, uint32_t low, uint32_t high);
void _hyNnSetShaderRegistFunc(HyNnShaderRegistFunc func);
// Builds every pending profile: 0 or more, or -1 vertex compile error, -2
// fragment compile error, -3 link error (printed with the GL info log, and
// every pending profile forgotten).
int HyNnBuildStandardShader();
// Builds at most one pending profile; 0 when none is pending.
int HyNnExecBuild1Shader();
// The cache path: programs from the compiled folder, compiled by "cgc" when
// missing and compiling is on, else the GLSL build of the profile; 0, or -1
// on failure with the profile left pending.
int HyNnBuildShaderCgc(unsigned recompile, unsigned all);
// The last compiler command line the cache path made ("" before any).
const char* _hyNnGetLastCgcCommand();
// How the compiler's process becomes the compiler (execvp): a seam that
// starts out holding the real call, so a test can see the process as exec
// leaves it, under an emulator too.
extern int (*_hyNnCompilerExec)(const char* file, char* const argv[]);

// Fragment-lit parallel lights go to bits 16-17, point lights to bits 18-19
// (each count AND 3); 1.
int HyNnSetShaderFragmentLightNum(int parallel, int point);
int HyNnGetShaderFragmentLightNum(int* parallel, int* point);
// The flags masked to 0x000F0000.
uint64_t HyNnGetShaderFragmentLightFlag();

// Resolves the offsets of a file image in place (once per image) and returns
// its main object: the data chunk's address plus the word at its byte 8.
void* HyNnBinResolvePointer(void* data);
// Offset of the first "NEND" chunk plus 16.
unsigned HyNnGetResourceSize(void* data);

// Checked forms for images whose size is known: a header, offset list,
// offset, main object or chunk that runs past size is refused with a printed
// reason (null / 0) and the image is left as it was.
void* HyNnBinResolvePointerChecked(void* data, size_t size);
unsigned HyNnGetResourceSizeChecked(const void* data, size_t size);
// Moves the resolved offsets of an image that was resolved and then moved
// by delta bytes, so that they point into it again.
void HyNnBinRebasePointer(void* data, intptr_t delta);

// Walks the chunks of an image resolved by the checked form: from the data
// chunk, at most the header's chunk count of them, up to "NEND". For each of
// the count tags, records[i] becomes the record of its first chunk (the data
// chunk's address plus the chunk body's first word) or stays null; the walk
// stops once every tag is found. A chunk or a record of recordSizes[i] bytes
// that runs past size ends the walk with a printed reason. Returns the number
// of tags found.
int HyNnFindChunkRecords(const void* data, size_t size, const uint32_t* tags, const size_t* recordSizes,
                         void** records, int count);
