/*
 * Holds the storage of both JVS switches, which begin at 0.
 */
#include "game/app/jvs_flags.h"

int32_t bHaveJvs = 0;
int32_t bEnableJvs = 0;
