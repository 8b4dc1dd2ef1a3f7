// The game's draw-object shader flag tables: lists of 64-bit shader variant
// flags (low word, high word) ended by an all-ones entry. Data banks select
// one of ShaderFlagTblList by number while their models are built.
#pragma once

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
