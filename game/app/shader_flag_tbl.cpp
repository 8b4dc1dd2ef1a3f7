/*
 * Defines the lists of 64-bit shader variant flags for draw objects and the progress record of the
 * initial shader build. Callers get a table as a bare pointer, by number or as the default one,
 * and must walk it to the all-ones entry because no length comes with it. InitialShaderBuild
 * resets the progress record.
 */
#include "game/app/shader_flag_tbl.h"

#include "graphics/hy_nn_shader_manager.h"

namespace {

constexpr unsigned long long END = ~0ULL;

// The low word must fit in 32 bits or it would spill into the high one: _flag(0x10000, 2) gives
// 0x0000000200010000.
constexpr unsigned long long _flag(unsigned long long low, unsigned long long high) { return high << 32 | low; }

}  // namespace

// Nine low words, each listed with high word 0 and then 2.
unsigned long long zelkDefaultDrawObjShaderFlagTbl[] = {
    _flag(0x0, 0),     _flag(0x0, 2),     _flag(0x10000, 0), _flag(0x10000, 2), _flag(0x20000, 0),
    _flag(0x20000, 2), _flag(0x40000, 0), _flag(0x40000, 2), _flag(0x50000, 0), _flag(0x50000, 2),
    _flag(0x60000, 0), _flag(0x60000, 2), _flag(0x80000, 0), _flag(0x80000, 2), _flag(0x90000, 0),
    _flag(0x90000, 2), _flag(0xA0000, 0), _flag(0xA0000, 2), END,
};

unsigned long long ShaderFlagTbl_LOW[] = {_flag(0x10000, 0), _flag(0x10000, 2), END};
unsigned long long ShaderFlagTbl_STANDARD[] = {_flag(0x10000, 0), _flag(0x10000, 2), END};
unsigned long long ShaderFlagTbl_ENEMY[] = {_flag(0x10000, 0), _flag(0x10000, 2), _flag(0x10000, 0),
                                            _flag(0x10000, 0x80002), END};

// The order must follow the SHADER_FLAG_TBL_ numbers, since ShaderFlagTblGet indexes this list
// directly.
unsigned long long* const ShaderFlagTblList[SHADER_FLAG_TBL_NUM] = {ShaderFlagTbl_LOW, ShaderFlagTbl_STANDARD,
                                                                    ShaderFlagTbl_ENEMY};

unsigned long long* GetDefaultDrawObjShaderFlagTbl() { return zelkDefaultDrawObjShaderFlagTbl; }

unsigned long long* ShaderFlagTblGet(int number) {
    return number >= 0 && number < SHADER_FLAG_TBL_NUM ? ShaderFlagTblList[number] : nullptr;
}

tagSHADER_INITIAL_BUILD_WORK _initialShaderBuildWork = {0, INITIAL_SHADER_ROWS_PER_STEP, 0};

void InitialShaderBuild() {
    HyNnBuildStandardShader();
    _initialShaderBuildWork.rowsPerStep = INITIAL_SHADER_ROWS_PER_STEP;
    _initialShaderBuildWork.next = 0;
    _initialShaderBuildWork.spare = 0;
}
