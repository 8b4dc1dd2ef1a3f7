// Start-up of the model library's standard shaders and of the scene kit:
// the shader configuration, the standard shader pair read from "shader+",
// the initial shader list registered a few rows per frame during power-on,
// the sources lent to the scene kit, the scene kit in its 32 MB block with
// the cell-sprite kinds and the two render-target textures of the buffer
// definition text, and the effect engine's momentum server.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/hy_nn_shader_manager.h"
#include "model/Shader/nnshader.h"

class AckMomServer;
class SpkEssenceServer;
class SpkSpangleServer;

// ---- standard shaders ----

inline constexpr const char* STD_SHADER_DEVICE = "shader+";
inline constexpr const char* STD_SHADER_VERTEX_FILE = "nnstdshader.vert";
inline constexpr const char* STD_SHADER_FRAGMENT_FILE = "nnstdshader.frag";
// Shader profiles the shader manager holds.
inline constexpr unsigned STD_SHADER_PROFILE_CAPACITY = 1024;

inline constexpr int INITIAL_SHADER_LIST_NUM = 899;
// Each row: the four words of one shader name, as nnRegistShaderNameGL takes them.
typedef std::array<std::array<uint32_t, 4>, INITIAL_SHADER_LIST_NUM> InitialShaderListTable;
extern const InitialShaderListTable initialShaderListTable;

struct tagSHADER_INITIAL_BUILD_STATUS {
    int32_t ready;
    float fraction;  // rows registered / 899
};

// The game's shader configuration: the basic one with its profile words set.
void StdShaderSetUpConfig(NNS_SHADER_CONFIG* config);

// Configures the shader manager, loads the standard shader pair, builds the
// standard shaders, lends the pair to the scene kit and sets the lights,
// user uniforms and flag tables. 1, or 0 when the pair could not be read
// (printed; the rest is set up and nothing is built until sources exist).
int NNInitStandardShader();

// Registers the next rows of the initial list and builds; IsInitialShaderBuildReady().
int InitialShaderBuildExecServer();
int InitialShaderBuildGetStatus(tagSHADER_INITIAL_BUILD_STATUS* status);
int IsInitialShaderBuildReady();

// The pair as the scene kit takes it, under "STD_SHADER_DATA_BUFF".
struct tagSPK_SHADER_SOURCE {
    HyNnSpkShaderData* record;
    void* work;
    char* vertex;
    char* fragment;
};

extern tagSPK_SHADER_SOURCE s_SpkShaderSource;

// Reads the pair again into zero-ended texts and attaches the record: 1, or
// 0 (nothing kept, printed) when a file cannot be read, memory is short or
// the scene kit refuses the record.
int SetUpStdShaderSpk();
// Detaches and frees what SetUpStdShaderSpk made; 1.
int ReleaseStdShaderSpk();

// ---- scene kit and momentum server ----

// Holder of the game's momentum server.
struct CAcvMgr {
    AckMomServer* pMomServer;
};

extern CAcvMgr* g_AcvMgr;
extern void* gpDivedarudBuff;
extern SpkEssenceServer* gpEssenceServer;
extern SpkSpangleServer* gpSpangleServer;

inline constexpr unsigned DIVEDARUD_BUFF_SIZE = 0x2000000;
inline constexpr unsigned SPANGLE_SERVER_CAPACITY = 4096;

// Scene kit, then the momentum server with every module, made the default.
// 1, or 0 when a step failed (what was made is undone).
int AcvMgrInit();
void AcvMgrExit();
// The scene kit alone: 1, or 0 when its block or servers cannot be made
// (what was made is undone).
int InitDivedarud();
int ExitDivedarud();

// ---- render-target buffers ----

// Buffer numbers the buffer manager accepts from the definition text.
inline constexpr int BUFFER_NUMBER_NUM = 256;
// The keywords of the definition text in lookup order, ended by "*".
extern const char* const _buffer_ini_tag[];
// The built-in definition text.
extern const char* const _buffer_ini_text;

// Creates the render-target textures of the built-in definition text.
void CreateBufferFromFile(unsigned spriteWidth, unsigned spriteHeight, unsigned renderWidth,
                          unsigned renderHeight);
// The same over any definition text; returns the number of textures made.
int CreateBufferFromText(const char* text, unsigned spriteWidth, unsigned spriteHeight, unsigned renderWidth,
                         unsigned renderHeight);
// Deletes every texture of kinds 1 to 3 registered under numbers 0 to 255,
// frees its list and withdraws it from the buffer manager.
void DeleteBufferResorce();
