// The constant tables of the game manager's stage results, secret endings
// and final score.
#pragma once

#include <cstdint>

enum : int32_t {
    GM_RESULT_TIME = 840,
    GM_NAMEENTRY_TIME = 1800,
    GM_NAMEENTRY_WARNING = 600,
    GM_RESULT_LIGHTNING_1_NUM = 14,
    GM_RESULT_LIGHTNING_2_NUM = 9,
    GM_SECRET_ENDING_SE_NUM = 3,
    BANK_MINIRESULT = 113,
    BANK_MINIRESULT_CSE = 114,
    BANK_SE_RESULT = 191,
    BANK_RANKING_CSE = 161,
    BANK_SE_RANKING = 192,
    BANK_SECRET_ENDING = 231,
};

// Frames after the result start at which the lightning object is renewed
// (entry 12 of bank 113 for the first table, 13 for the second).
extern const float s_ResultLightningTbl_1[GM_RESULT_LIGHTNING_1_NUM];
extern const float s_ResultLightningTbl_2[GM_RESULT_LIGHTNING_2_NUM];

struct SecretEndingSE {
    int32_t frame;
    int32_t sound;
};
extern const SecretEndingSE s_SecretEndingSETbl[GM_SECRET_ENDING_SE_NUM];
