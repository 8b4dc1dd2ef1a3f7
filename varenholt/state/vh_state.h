// The stand-ins' state folder: where simulated persistent memories keep their
// images, and the atomic write that never leaves a torn image on disk.
#pragma once
#include <cstddef>
#include <string>

// The folder named by VARENHOLT_STATE_DIR, or "../state" (beside the data
// tree "../fs") when it is not set. Read at every call.
std::string vhStateDir();

// The full path of a state file in the state folder.
std::string vhStatePath(const char* name);

// Reads up to size bytes of a state file into data; returns the bytes read,
// or -1 when the file does not exist or cannot be read.
long vhStateRead(const char* name, void* data, size_t size);

// Replaces a state file with size bytes: writes a temporary file beside it,
// flushes it to the disk and renames it over the old one. Creates the folder
// when missing. Returns 1, or 0 when any step fails (the old file is kept).
int vhStateWriteAtomic(const char* name, const void* data, size_t size);

// Stages of an atomic write that the test hook sees.
enum {
    VH_STATE_TEMP_WRITTEN = 1,  // the temporary file is flushed, not yet renamed
    VH_STATE_REPLACED = 2,      // the file has been replaced
};
// Test hook: called at both stages of every atomic write with the file's
// name, so a test can stop or kill the writing process there. Null removes it.
typedef void (*VhStateHook)(const char* name, int stage);
void vhStateSetHook(VhStateHook hook);
