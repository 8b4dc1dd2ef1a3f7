/*
 * Defines the shared win flag that BossSuccess sets and Init clears.
 */
#include "game/gungames/gun01_flag.h"

int32_t g_SuccessFlag_Gun01 = 0;
