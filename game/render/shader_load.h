// The game's own full-screen pass programs (glare, post effects, the movie
// colour conversion), built from GLSL source pairs of the "shader+" device.
#pragma once

inline constexpr const char* SHADER_FILE_DEVICE = "shader+";
// Size of the path buffers of a source pair (paths are cut to one less).
inline constexpr unsigned SHADER_PATH_SIZE = 4096;

// The GL program linked from "name.vert" and "name.frag" (the caller owns
// it), or 0 when a file is missing or the pair does not compile or link.
unsigned SetShadersFromFile(char* name);
// Compiles both zero-ended texts, attaches them to program and links it;
// the shader objects are deleted again. 1 when both compiled and the
// program linked, else 0 (the failures printed).
int handShadersToOpenGL(unsigned program, unsigned char* vertexText, unsigned char* fragmentText);
