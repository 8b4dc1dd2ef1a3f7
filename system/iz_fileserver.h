// The file server: the process-wide registry that turns device-prefixed paths
// ("data+x.bnk") into host file names, and the list of open file objects whose
// requests it advances once per frame.
#pragma once

#include <cstdint>

#include "system/iz_base.h"

class IzFileBase;

constexpr uint32_t IZ_TYPE_TAG_FLSV = IzMakeTypeTag('F', 'L', 'S', 'V');

// Device types of an assignment.
enum : int32_t {
    IZFS_DEVICE_HOST = 1,
    IZFS_DEVICE_MEMORY = 5,
};

// Access types of an assignment; any other value opens standard-library files.
enum : int32_t {
    IZFS_ACCESS_KDX = 1,   // read through the streaming middleware's file system
    IZFS_ACCESS_ROFS = 2,  // read-only file system, not supported
};

// A device name as passed, with its "+", is at most this long.
constexpr unsigned IZFS_ASSIGN_LETTER_MAX = 16;

// One assignment; the record and both strings share one global-heap block.
struct IzFileAssign {
    char* device;      // upper-case name without "+"
    int32_t deviceType;
    int32_t accessType;
    char* hostPath;    // stored directory: "/" separators, no trailing "/"
    IzFileAssign* next;
};

static_assert(sizeof(IzFileAssign) == 20, "assignment record is five 32-bit words");

class IzFileServer : public IzBase {
public:
    IzFileServer();
    // Frees the assignments. Files still registered are detached: their
    // queued requests are dropped and later requests are refused.
    ~IzFileServer() override;

    // 1 on success, 0 on refusal (the reason is printed).
    int Assign(const char* device, int deviceType, const char* hostPath, int accessType);
    int Unassign(const char* device);
    // Composes the host name of name on devicePath into a new global-heap
    // string in *out (freed with IzHeapFree). Returns the assignment's device
    // type, 0 for a path without a device, -1 on failure with *out null.
    int SetFilename(char** out, const char* devicePath, const char* name);
    // 0 when the device is not assigned or its name is too long.
    int GetAccessType(const char* device);
    // Writes the device name (upper case, one trailing "+" dropped) of at most
    // IZFS_ASSIGN_LETTER_MAX characters into out, which holds 17 bytes.
    void MakeAssignLetter(char* out, const char* device);
    int DirectorySet(const char* device, void* unused);
    int DirectoryGet(const char* device, const char* unused, void* unusedBuffer, int unusedSize);
    int VolumeChange(const char* device);

    void RegisterFile(IzFileBase* file);
    void UnRegisterFile(IzFileBase* file);
    // Asks the idle files, newest first, to close their host handles; 1 when
    // one did.
    int CloseAnyFile();
    // Runs one request step of every registered file, newest first.
    int Execute();

    IzFileBase* GetFileList() const { return m_files; }
    const IzFileAssign* GetAssignList() const { return m_assigns; }

private:
    IzFileAssign* _findAssign(const char* name, IzFileAssign** previous);
    // Shared look-up of the directory operations: the assignment, or null with
    // the reason printed.
    IzFileAssign* _lookUpForDirectory(const char* device);

    IzFileBase* m_files;       // newest first
    IzFileAssign* m_assigns;   // in order of assignment
    char* m_string;            // owned, never set by these operations
};

int IzFileServerInitLibrary();
int IzFileServerInit();
int IzFileServerExecute();
int IzFileServerFinish();
int IzFileServerFinishLibrary();
IzFileServer* IzFileServerGetCurrent();
int IzFileServerAssign(const char* device, int deviceType, const char* hostPath, int accessType);
int IzFileServerUnassign(const char* device);
int IzFileServerDirectorySet(const char* device);
int IzFileServerDirectoryGet(const char* device);
int IzFileServerVolumeChange(const char* device);
int IzFileServerCreateDirectName(char** out, const char* devicePath, const char* name);
