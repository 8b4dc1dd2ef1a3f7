// A small table of named integer settings (16 keys of up to 12 characters).
#pragma once
#include <cstdint>

void KELCFG_Init(void);
void KELCFG_Finish(void);
// 0 stored, -1 no table, -2 table full, -3 empty key.
int32_t KELCFG_Write(const char* key, int32_t value);
// 0 found (value stored), -1 no table, -3 empty or unknown key; the value is
// left alone on every failure.
int32_t KELCFG_Read(const char* key, int32_t* value);
const char* KELCFG_GetVersion(void);
