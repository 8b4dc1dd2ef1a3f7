// Standard shader source generation: the definition block that turns the one
// standard vertex and fragment text into the member of a profile, and the
// preset of those texts in a build work block.
#pragma once

#include "model/Shader/nnshader.h"

inline constexpr int NNSHADER_HEADER_SIZE = 3000;
// Room the option form of the definitions needs, NUL included.
inline constexpr int NNSHADER_OPTION_SIZE = 4096;

// Addresses in the caller's work block; all null when no preset is set.
struct NNS_PRESET_SHADER {
    char* vertex_slot;
    char* vertex_text;
    char* fragment_slot;
    char* fragment_text;
};

extern NNS_PRESET_SHADER g_PresetShader;

// option 0: exactly 3000 bytes of "#define" lines padded with blanks and a
// newline, no NUL. Otherwise "-D" options for the offline compiler ending in
// a NUL (at most NNSHADER_OPTION_SIZE bytes). Returns the address just after
// the last definition written. Header lines that would not fit are left out.
char* nnMakeShaderHeader(char* buffer, const NNS_SHADER_PROFILE* profile, int option);
char* nnMakeStdShaderHeaderGL(char* buffer, const NNS_SHADER_PROFILE* profile);

// Copies both texts into the work block (nnCalcBuildShaderWorkBufferSizeGL
// bytes) behind their header slots; builds then use this preset.
void nnaSetShaderSource(void* work, const char* vertex, const char* fragment, int vertex_length,
                        int fragment_length);
void nnaReleaseShaderSource();
int nnaIsSetShaderSource();
