// Shader building: GLSL programs compiled from the standard texts for every
// registered profile (with fallback to reduced profiles), registration of
// programs compiled elsewhere, the offline compiler's command line, release.
#pragma once

#include <cstdint>

#include "model/Shader/nnshader.h"

// Objects compiled for one profile: kind 1 a GLSL program object, kind 2 an
// assembly vertex and fragment program pair.
struct NNS_SHADER_COMPILED {
    int32_t kind;
    uint32_t program;
    uint32_t vertex_program;
    uint32_t fragment_program;
};

static_assert(sizeof(NNS_SHADER_COMPILED) == 16);

enum {
    NNE_SHADER_ATTRIB_WEIGHT = 1,
    NNE_SHADER_ATTRIB_MTXIDX = 5,
    NNE_SHADER_ATTRIB_TANGENT = 6,
    NNE_SHADER_ATTRIB_BINORMAL = 7,
};

int nnCalcBuildShaderWorkBufferSizeGL(int vertex_length, int fragment_length);
// Builds every registered, unbuilt name; returns 0. A name that neither
// compiles nor has a built reduced profile stops the build and stays unbuilt,
// with the error sources pointing at its vertex and fragment sources.
int nnBuildShaderGL(void* work, const char* vertex, int vertex_length, const char* fragment,
                    int fragment_length);
// Builds only the next unbuilt name; returns 0.
int nnBuild1ShaderGL(void* work, const char* vertex, int vertex_length, const char* fragment,
                     int fragment_length);
void nnBindVertexAttributeGL(uint32_t program);
// A linked program of the two GLSL sources with the standard vertex
// attributes bound, or 0 when either does not compile or they do not link.
uint32_t nnBuildProgramGL(const char* vertex_source, const char* fragment_source);
// Records compiled objects for a profile, moving its entry into the sorted
// built part; when the table is full and the name is new, nothing is recorded.
void nnRegistCompiledShaderProfileGL(const NNS_SHADER_COMPILED* compiled,
                                     const NNS_SHADER_PROFILE* profile);

const char* nnGetErrorVertexShaderSourceGL();
const char* nnGetErrorFragmentShaderSourceGL();
uint32_t nnGetErrorVertexShaderObjectGL();
uint32_t nnGetErrorFragmentShaderObjectGL();
uint32_t nnGetErrorShaderProgramObjectGL();

// The offline compiler's command line; the buffer must hold the four strings,
// the compiler's, NNSHADER_OPTION_SIZE and 64 bytes more. Returns the length
// of the source file name. The text is for an argument list, never a shell.
int nnMakeCompileVertexShaderCommandForCgcGL(char* buffer, const NNS_SHADER_PROFILE* profile,
                                             const char* output, const char* source,
                                             const char* include);
int nnMakeCompileFragmentShaderCommandForCgcGL(char* buffer, const NNS_SHADER_PROFILE* profile,
                                               const char* output, const char* source,
                                               const char* include);
int nnMakeCompileVertexShaderCommandForCgcWithPathGL(char* buffer, const NNS_SHADER_PROFILE* profile,
                                                     const char* output, const char* source,
                                                     const char* include, const char* compiler);
int nnMakeCompileFragmentShaderCommandForCgcWithPathGL(char* buffer,
                                                       const NNS_SHADER_PROFILE* profile,
                                                       const char* output, const char* source,
                                                       const char* include, const char* compiler);

// Deletes the objects of the built entries (each shared object once) and
// sets the built count to 0.
void nnReleaseShaderGL();
