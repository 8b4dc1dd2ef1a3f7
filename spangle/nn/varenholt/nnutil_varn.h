// Services between the kit and the model library: the shader-registration
// table and build-shader mode that model essences and objects apply, building
// the standard shader from the custom shader directory, the model utility
// layer's memory and timer wrappers, and the depth-buffer clear.
#pragma once

#include <cstdint>

struct NNS_OBJECT;

// Pairs of words (low, high draw flags), ended by (-1, -1) within 513 pairs.
extern unsigned long long DefaultSpkShaderRegistDrawObjTbl[3];
extern unsigned long long* g_SpkShaderRegistDrawObj;
// 0: build the standard shader as soon as new profiles are registered.
extern uint32_t g_SpkBuildShaderNotSynch;
inline constexpr unsigned SPK_SHADER_REGIST_MAX_PAIRS = 512;
inline constexpr const char* SPK_STD_SHADER_DATA_NAME = "STD_SHADER_DATA_BUFF";

unsigned long long* SpkGetShaderRegistDrawObj();
// 0 for null or a table without its end pair among the first 513 pairs (the
// table in force is then kept); 1 once the table is in force.
int SpkSetShaderRegistDrawObj(unsigned long long* table);
// Registers the object's profiles for every pair; the last result above 0,
// or -1 (also for a null object).
int SpkRegistObjectShaderProfilesGL(const NNS_OBJECT* object);
// The model library's registration call that the function above makes;
// tests put a recorder in its place. Null restores the model library's.
typedef int (*SpkShaderRegistFunc)(const NNS_OBJECT* object, uint32_t low, uint32_t high);
void _spkSetShaderRegistFunc(SpkShaderRegistFunc func);
unsigned SpkGetBuildShaderSynchMode();
void SpkSetBuildShaderSynchMode(unsigned mode);
// With mode 0, builds from the "STD_SHADER_DATA_BUFF" record of the data
// transfer (work buffer, vertex and fragment sources and lengths); 1 when
// built, 0 when the mode defers the build or no record is attached.
int SpkBuildStdShaderFromTransfer();

inline constexpr unsigned NNU_CUSTOM_SHADER_PATH_SIZE = 260;
// The path is cut to fit the 260-byte buffer.
void nnuCustomShaderSetFilePath(const char* path);
const char* nnuCustomShaderGetFilePath();
// Builds from "nnstdshader.vert" and "nnstdshader.frag" in the custom shader
// directory: 1, or -1 when a file cannot be read or a shader fails to build.
int nnuBuildShader();

void* nnuMemAlloc(int size);
void nnuMemFree(const void* p);
void nnuMemSet(void* dst, int value, unsigned size);
void nnuTmrInit();
// The microseconds field of the time of day (0 to 999999).
int nnuTmrGet();
int nnuTmrDiff(int a, int b);

void SpkClearDepthBuff();
