// The data banks' fixed tables: one row per bank (group, shader table, name,
// buffer flag), the language files, the assignment lists of "VMDL" banks and
// the banks warmed up with extra shader profiles.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int32_t {
    DATA_BANK_NUM = 549,
    LANG_BANK_FILE_ROWS = 74,
    USER_PROFILE_BANK_NUM = 2,
    // Banks 0 to 6 hold the common texture lists.
    DATA_BANK_COMMON_TEX_NUM = 7,
};

// Bank groups: 0 and 1 resident (loaded at power-on), 3 loaded on demand and
// freed at every mode change.
enum : int32_t {
    DATA_BANK_GROUP_RESIDENT0 = 0,
    DATA_BANK_GROUP_RESIDENT1 = 1,
    DATA_BANK_GROUP_RESIDENT2 = 2,
    DATA_BANK_GROUP_ON_DEMAND = 3,
};

struct DATABANKTYPE {
    int32_t group;
    int32_t shaderTable;  // index into ShaderFlagTblList; outside 0..2: none
    const char* name;     // the file is "data+" name ".bnk"
    uint32_t bufferFlag;  // 1: models keep their vertex data in GL buffer objects
};

static_assert(sizeof(DATABANKTYPE) == 16, "a bank table row is 16 bytes");
static_assert(offsetof(DATABANKTYPE, shaderTable) == 4 && offsetof(DATABANKTYPE, name) == 8 &&
                  offsetof(DATABANKTYPE, bufferFlag) == 12,
              "bank table row layout");

extern const DATABANKTYPE DataBankTypeTable[DATA_BANK_NUM];

// {bank, file bank for language 1, file bank for language 2}; -1 in a
// language column means the bank's own file.
extern const int32_t LangBankFileTable[LANG_BANK_FILE_ROWS][3];

// Per bank: one entry index per model in object order (for "VMDL" models):
// the entry whose object becomes the texture, -1 no texture, -2 no object.
struct VRBANKASSIGN {
    const int32_t* list;
    int32_t count;
};

extern const VRBANKASSIGN VrBankHddmAssignTable[DATA_BANK_NUM];

extern const int32_t UserProfileUseBank[USER_PROFILE_BANK_NUM];

// 1 when 0 <= bank < DATA_BANK_NUM.
inline bool DataBankIsValid(int bank) { return bank >= 0 && bank < DATA_BANK_NUM; }

// The bank whose file holds the bank's data for the language (1 English,
// 2 Chinese, anything else the bank's own); the bank itself for an invalid
// bank number.
int DataBankGetFileBank(int bank, int language);

// 1 when the bank's objects are warmed up with the extra shader profiles.
int DataBankIsUserProfileBank(int bank);
