// The stand-ins' state folder: where simulated persistent memories keep their
// images, the atomic write that never leaves a torn image on disk, the hold
// that keeps one run at a time on the folder, the start-up's check that
// every image there can be read, and its removal of the temporary files
// that cut writes leave.
#pragma once
#include <cstddef>
#include <sys/types.h>
#include <string>

// The folder named by VARENHOLT_STATE_DIR, or "../state" (beside the data
// tree "../fs") when it is not set. Read at every call.
std::string vhStateDir();

// The full path of a state file in the state folder.
std::string vhStatePath(const char* name);

// The state files the stand-ins keep, each named here alone: the serial
// EEPROM behind the I2C adapter, the baseboard's backup memory and its
// configuration sector.
#define VH_STATE_FILE_EEPROM "i2c0-eeprom.bin"
#define VH_STATE_FILE_LBB_SRAM "lbb-sram.bin"
#define VH_STATE_FILE_LBB_SECTOR "lbb-config-sector.bin"
enum { VH_STATE_FILE_COUNT = 3 };
extern const char* const vhStateFiles[VH_STATE_FILE_COUNT];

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

// The start-up's check, made before any stand-in device opens: 1 when every
// state file (vhStateFiles) is absent or can be read to its end; else 0,
// after an error for each one that cannot, naming the file and the reason
// (the same line as vhStateRead's, saying that the game does not start).
// It writes nothing to the state folder: a game that went on would run on
// settings it never stores, or in its I/O-error mode, and write the other
// files over.
int vhStateCheckReadable();

// The system calls vhStateRead and vhStateCheckReadable make, each a seam
// that starts out holding the real call, so that a test can make a read fail
// as a disk would.
extern int (*vhStateOpenCall)(const char* path, int flags);
extern ssize_t (*vhStateReadCall)(int fd, void* data, size_t size);

// Replaces a state file with size bytes: writes a temporary file beside it,
// flushes it to the disk, renames it over the old one and flushes the folder,
// so that the rename too outlives a power cut. Creates the folder when
// missing and flushes its parent, so that the new folder does too. Returns 1
// once all of it is on the disk, or 0 when a step fails: a folder it made
// whose parent's flush fails is removed again, nothing written; before the
// rename the old file is kept and the temporary one removed; when only the
// folder's flush fails the new file stays in the old one's place, but the
// write is not reported done.
int vhStateWriteAtomic(const char* name, const void* data, size_t size);

// The fsync vhStateWriteAtomic and vhStateHold make: of the parent of a state
// folder they have just made, of the temporary file and then of the folder,
// a seam that starts out holding the real call, so that a test can see the
// order and make a flush fail as a disk would.
extern int (*vhStateSyncCall)(int fd);

// Removes the temporary files that atomic writes cut short (the process
// killed, the power cut) left in the state folder: every entry named
// "<state file>.tmp-" and six more characters of mkstemp's (letters and
// digits) for a name in vhStateFiles, when it is a regular file or a
// symbolic link. A link is removed itself, never what it points at; a
// folder, the state files themselves and every other name are left alone.
// A missing state folder is no error. A removal that fails writes one line
// naming the file and the reason to standard error, and the others go on.
// Called at start-up once vhStateCheckReadable has passed, only while the
// run holds the folder (vhStateHold), so that nothing else writes it: a
// write in progress would lose its temporary file and fail, keeping the old
// state file.
void vhStateRemoveTemporaries();

// The unlink vhStateRemoveTemporaries makes, a seam that starts out holding
// the real call, so that a test can make a removal fail.
extern int (*vhStateUnlinkCall)(const char* path);

// One state folder serves one run at a time. vhStateHold takes the folder
// vhStateDir() for this process: it makes the folder when missing (flushing
// it into its parent), opens the lock file VH_STATE_LOCK_FILE in it for
// writing (made when missing, and then kept: the first hold of a folder
// leaves it there for good) and takes an exclusive flock on that file, never
// on the folder: an NFS client keeps a folder's lock to its own machine, and
// carries a lock on a file open for writing to the server, so that runs on
// two machines that share the folder exclude each other. The holder then
// writes "PID PROGRAM" into the file; a run refused the lock leaves the file
// as it is. The system drops the lock when the process ends, however it
// ends, so nothing is left behind that could stop the next start. The lock
// file's descriptor is closed at exec, so no program the run starts holds
// the folder.
// Returns 1 when the process holds the folder. Holds nest: a hold of the
// folder already held (the same device and inode of the folder) counts one
// more and locks nothing; a child forked while the folder is held shares the
// parent's descriptor and lock, so its holds count on from the parent's. A
// hold of another folder (the environment changed) locks that one and gives
// up the first, its count carrying on.
// Where no lock works at all (the lock file refuses it, or cannot be opened)
// it writes one warning line naming the folder, the lock file and the
// reason, and returns 1 with the hold counted but nothing locked: every
// write stays atomic, the lock only stops a person's second run, and
// refusing would leave the game unplayable on such a file system.
// Returns 0 after one line on standard error: the folder locked by another
// run (naming the folder, that run's process id and program as /proc/locks
// and /proc/PID/cmdline give them, else as the lock file names them, and
// VARENHOLT_STATE_DIR), or the folder that cannot be made (its entry not
// flushed into its parent included) or opened, with the reason. The hold
// already held, if any, stays. Called from one thread.
int vhStateHold();

// The lock file of vhStateHold, in the state folder: neither a state file's
// name nor a temporary file's, so that no removal touches it.
#define VH_STATE_LOCK_FILE "state.lock"

// The flock vhStateHold takes its lock with, a seam that starts out holding
// the real call, so that a test can refuse a lock as a file system would.
extern int (*vhStateFlockCall)(int fd, int operation);

// Counts one hold down; the last closes the descriptor that carries the
// lock, which drops the lock unless a forked child or the parent still has
// it open. It closes and never unlocks: an unlock through a descriptor a
// child shares with its parent would drop the parent's lock too.
void vhStateRelease();

// Stages of an atomic write that the test hook sees.
enum {
    VH_STATE_TEMP_WRITTEN = 1,  // the temporary file is flushed, not yet renamed
    VH_STATE_REPLACED = 2,      // the file has been replaced and the folder flushed: the write is done
};
// Test hook: called at both stages of every atomic write with the file's
// name, so a test can stop or kill the writing process there. Null removes it.
typedef void (*VhStateHook)(const char* name, int stage);
void vhStateSetHook(VhStateHook hook);
