// The game's draw-object shader flag tables: lists of 64-bit shader variant
// flags (low word, high word) ended by an all-ones entry. Data banks select
// one of ShaderFlagTblList by number while their models are built. Also the
// work record of the initial standard-shader build that power-on steps.
#pragma once

#include <cstdint>

enum : int {
    SHADER_FLAG_TBL_LOW = 0,
    SHADER_FLAG_TBL_STANDARD = 1,
    SHADER_FLAG_TBL_ENEMY = 2,
    SHADER_FLAG_TBL_NUM = 3,
};

extern unsigned long long zelkDefaultDrawObjShaderFlagTbl[];
extern unsigned long long ShaderFlagTbl_LOW[];
extern unsigned long long ShaderFlagTbl_STANDARD[];
extern unsigned long long ShaderFlagTbl_ENEMY[];
extern unsigned long long* const ShaderFlagTblList[SHADER_FLAG_TBL_NUM];

// The default table, the same on every call.
unsigned long long* GetDefaultDrawObjShaderFlagTbl();
// The table of ShaderFlagTblList with that number, or null outside 0..2.
unsigned long long* ShaderFlagTblGet(int number);

// Rows of the initial shader list registered per build step.
inline constexpr int32_t INITIAL_SHADER_ROWS_PER_STEP = 44;

// The initial build's progress: the next row of the initial shader list to
// register, the rows registered per step, and a spare word.
struct tagSHADER_INITIAL_BUILD_WORK {
    int32_t next;
    int32_t rowsPerStep;
    int32_t spare;
};

extern tagSHADER_INITIAL_BUILD_WORK _initialShaderBuildWork;

// Builds the standard shaders registered so far, then starts the initial
// build over from row 0 at 44 rows per step.
void InitialShaderBuild();
