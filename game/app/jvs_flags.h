// The two switches of the cabinet's JVS I/O board that start-up sets and the
// per-frame JVS calls, the settings store and the modes read.
#pragma once

#include <cstdint>

// The cabinet has a JVS I/O board: the backup memory, the region byte and
// the credit service exist. Start-up sets it to 1.
extern int32_t bHaveJvs;
// The JVS exchange may run: start-up clears it, the JVS manager sets it once
// its power-on check has passed.
extern int32_t bEnableJvs;
