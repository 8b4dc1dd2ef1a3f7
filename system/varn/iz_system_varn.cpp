/*
 * Passes both calls and their results straight to the common system.
 */
#include "system/varn/iz_system_varn.h"

#include "system/iz_system.h"

int IzSystemInitWin(const void*) { return IzSystemInit(); }

int IzSystemFinishWin() { return IzSystemFinish(); }
