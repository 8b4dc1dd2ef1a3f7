// The stand-ins' state folder: where simulated persistent memories keep their
// images, and the atomic write that never leaves a torn image on disk.
#pragma once
#include <cstddef>
#include <sys/types.h>
#include <string>

// The folder named by VARENHOLT_STATE_DIR, or "../state" (beside the data
// tree "../fs") when it is not set. Read at every call.
std::string vhStateDir();

// The full path of a state file in the state folder.
std::string vhStatePath(const char* name);

// What vhStateRead gives for a file that is not there, and for one that is
// there but cannot be opened or read.
enum {
    VH_STATE_ABSENT = -1,
    VH_STATE_UNREADABLE = -2,
};

// Reads up to size bytes of a state file into data; returns the bytes read,
// VH_STATE_ABSENT when the file does not exist (only then may a stand-in
// start from a new board), or VH_STATE_UNREADABLE when it exists but cannot
// be opened or read (a folder in its place, permission denied, an I/O
// error): then it writes an error naming the file and the reason to
// standard error, and the stand-in must fail to open rather than start
// afresh and write over the file.
long vhStateRead(const char* name, void* data, size_t size);

// The system calls vhStateRead makes, each a seam that starts out holding
// the real call, so that a test can make a read fail as a disk would.
extern int (*vhStateOpenCall)(const char* path, int flags);
extern ssize_t (*vhStateReadCall)(int fd, void* data, size_t size);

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
