// Start and stop of the scene kit over a block of memory supplied by the
// application: the kit heap, the transfer and buffer managers and the default
// environment. The servers are the application's to make after start.
#pragma once

class SpkEnv;

// Starts the kit over block (size bytes; the block stays the caller's). A
// block too small for the heap leaves every kit allocation failing. Does
// nothing while the kit is started.
void SpkInitDivedarudSystem(void* block, unsigned size);
// Stops the kit; every kit object dies with its heap. Does nothing while stopped.
void SpkExitDivedarudSystem();

// The environment the kit made at start, or null while stopped.
SpkEnv* SpkGetDefaultEnv();
// 1 between start and exit.
int SpkIsDivedarudSystemStarted();
