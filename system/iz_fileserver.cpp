/*
 * Turns device letters into host file names and drives the registered files. One list holds the
 * assigned letters with their directory, device type and access type; SetFilename looks a path's
 * letter up there and composes the name for a file object. A second list links the file objects,
 * and Execute gives them a step each, so queued requests advance as the program keeps calling it.
 * The free functions at the end work on a single global server: IzFileServerInit must come before
 * the others that need one, and IzFileServerFinish deletes the server but leaves the file objects
 * to their owners.
 */
#include "system/iz_fileserver.h"

#include <cstring>
#include <new>

#include "system/iz_error.h"
#include "system/iz_filebase.h"
#include "system/iz_heap.h"

namespace {

IzFileServer* _iz_file_server = nullptr;

// A memory device's name is composed into at least this many bytes.
const unsigned MEMORY_NAME_BUFFER_SIZE = 32;

const char ROFS_ASSIGN[] = "IzFileServer::Assign(): ROFS is not support yet...";

bool _isSeparator(char c) { return c == '/' || c == '\\'; }

char _toSlash(char c) { return c == '\\' ? '/' : c; }

// Copies text with "\" turned into "/"; returns the end of the copy.
char* _copySlashed(char* out, const char* text) {
    // No terminator is written, so callers can go on appending at the returned end and must
    // terminate the text themselves.
    while (*text) {
        *out++ = _toSlash(*text++);
    }
    return out;
}

const char* _deviceTypeName(int deviceType) {
    return deviceType == IZFS_DEVICE_MEMORY ? "IZFS_DEVICE_MEMORY" : "IZFS_DEVICE_HOST";
}

// Copies length characters with a to z in upper case, and terminates.
void _copyUpper(char* out, const char* text, size_t length) {
    // Plain character ranges keep the result independent of the locale. out needs length + 1
    // bytes.
    for (size_t i = 0; i < length; i++) {
        const char c = text[i];
        out[i] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    out[length] = '\0';
}

// A plus sign in device counts as well, so a letter given with its plus may have one character
// less.
bool _tooLong(const char* device) { return std::strlen(device) > IZFS_ASSIGN_LETTER_MAX; }

}  // namespace

IzFileServer::IzFileServer() : m_files(nullptr), m_assigns(nullptr), m_string(nullptr) {
    SetTypeTag(IZ_TYPE_TAG_FLSV);
}

IzFileServer::~IzFileServer() {
    // The files belong to whoever created them, so they are detached, not deleted. m_next is read
    // first because _detachFromServer clears it.
    while (m_files) {
        IzFileBase* file = m_files;
        m_files = file->m_next;
        file->_detachFromServer();
    }
    while (m_assigns) {
        IzFileAssign* assign = m_assigns;
        m_assigns = assign->next;
        if (assign->accessType == IZFS_ACCESS_ROFS) {
            IzErrorPrint("IzFileServer::~IzFileServer(): ROFS is not support yet...");
        }
        IzHeapFree(assign, 0);
    }
    if (m_string) {
        IzHeapFree(m_string, 0);
        m_string = nullptr;
    }
}

void IzFileServer::MakeAssignLetter(char* out, const char* device) {
    // out needs IZFS_ASSIGN_LETTER_MAX + 1 bytes. One plus sign at the end is dropped, and a null
    // device gives an empty letter. Both "cd+" and "CD" become "CD", so lookups do not depend on
    // case.
    size_t length = device ? std::strlen(device) : 0;
    if (length > 0 && device[length - 1] == '+') {
        length--;
    }
    if (length > IZFS_ASSIGN_LETTER_MAX) {
        length = IZFS_ASSIGN_LETTER_MAX;
    }
    _copyUpper(out, device, length);
}

IzFileAssign* IzFileServer::_findAssign(const char* name, IzFileAssign** previous) {
    IzFileAssign* before = nullptr;
    for (IzFileAssign* assign = m_assigns; assign; assign = assign->next) {
        // The comparison is exact, so name must already be in upper case and without its plus
        // sign. previous is written only on a match, with null for the first entry.
        if (std::strcmp(assign->device, name) == 0) {
            if (previous) {
                *previous = before;
            }
            return assign;
        }
        before = assign;
    }
    return nullptr;
}

int IzFileServer::Assign(const char* device, int deviceType, const char* hostPath, int accessType) {
    if (device == nullptr) {
        device = "";
    }
    if (_tooLong(device)) {
        IzErrorPrint("assign letter is too long.");
        return 0;
    }
    size_t length = std::strlen(device);
    // The plus sign is required here, while Unassign and GetAccessType also take the bare letter.
    if (length == 0 || device[length - 1] != '+') {
        IzErrorPrint("Illegal letter delimitation.");
        return 0;
    }
    char letter[IZFS_ASSIGN_LETTER_MAX + 1];
    MakeAssignLetter(letter, device);
    if (deviceType != IZFS_DEVICE_HOST && deviceType != IZFS_DEVICE_MEMORY) {
        IzErrorPrint("illegal device type.");
        return 0;
    }

    const char* directory = hostPath ? hostPath : "";
    // For a memory device the given host path is dropped unless the access type is ROFS, so names
    // composed for it start without a directory.
    if (deviceType == IZFS_DEVICE_MEMORY && accessType != IZFS_ACCESS_ROFS) {
        directory = "";
    }
    const size_t letterSize = std::strlen(letter) + 1;
    const size_t directorySize = std::strlen(directory) + 1;
    // One block holds the entry, the letter and the directory, so a single IzHeapFree releases all
    // three. For the letter "CD" and the directory "data/" the texts take 3 and 6 bytes.
    void* block = IzHeapAlloc(unsigned(sizeof(IzFileAssign) + letterSize + directorySize), 0);
    if (block == nullptr) {
        IzErrorPrint("assign allocation error.");
        return 0;
    }
    IzFileAssign* assign = static_cast<IzFileAssign*>(block);
    assign->device = static_cast<char*>(block) + sizeof(IzFileAssign);
    std::memcpy(assign->device, letter, letterSize);
    assign->deviceType = deviceType;
    assign->accessType = accessType;
    assign->hostPath = assign->device + letterSize;
    char* end = _copySlashed(assign->hostPath, directory);
    // One closing slash is cut, because SetFilename supplies the separator: "data/" is stored as
    // "data", and "/" as an empty text.
    if (end > assign->hostPath && end[-1] == '/') {
        end--;
    }
    *end = '\0';
    assign->next = nullptr;

    IzFileAssign* previous = nullptr;
    // The new entry is complete before the old one is touched, so a failed allocation leaves the
    // old assignment in force.
    IzFileAssign* old = _findAssign(assign->device, &previous);
    if (old) {
        IzErrorPrint("assign already exists, replacing.");
        // The replacement takes the old entry's place in the list. Files already created keep the
        // host name composed for them; only names composed later use the new entry.
        assign->next = old->next;
        if (previous) {
            previous->next = assign;
        } else {
            m_assigns = assign;
        }
        if (old->accessType == IZFS_ACCESS_ROFS) {
            IzErrorPrint(ROFS_ASSIGN);
        }
        if (accessType == IZFS_ACCESS_ROFS) {
            IzErrorPrint(ROFS_ASSIGN);
        }
        IzHeapFree(old, 0);
    } else {
        if (accessType == IZFS_ACCESS_ROFS) {
            IzErrorPrint(ROFS_ASSIGN);
        }
        IzFileAssign** link = &m_assigns;
        while (*link) {
            link = &(*link)->next;
        }
        *link = assign;
    }
    IzErrorPrint("assigned: %s as %s.", assign->device, _deviceTypeName(deviceType));
    return 1;
}

int IzFileServer::Unassign(const char* device) {
    if (device == nullptr) {
        device = "";
    }
    if (_tooLong(device)) {
        IzErrorPrint("assign letter is too long.");
        return 0;
    }
    char letter[IZFS_ASSIGN_LETTER_MAX + 1];
    MakeAssignLetter(letter, device);
    IzFileAssign* previous = nullptr;
    IzFileAssign* assign = _findAssign(letter, &previous);
    if (assign == nullptr) {
        IzErrorPrint("assign is not found.");
        return 0;
    }
    if (previous) {
        previous->next = assign->next;
    } else {
        m_assigns = assign->next;
    }
    // Printed before the block is freed, since both texts lie inside it.
    IzErrorPrint("unassigned: %s as %s.", assign->device, assign->hostPath);
    if (assign->accessType == IZFS_ACCESS_ROFS) {
        IzErrorPrint("IzFileServer::Unassign(): ROFS is not support yet...");
    }
    IzHeapFree(assign, 0);
    return 1;
}

// On success *out is a new block from IzHeapAlloc, which the caller must free, and the result is
// the device type. On failure the result is -1 and *out, if out is given, is null.
int IzFileServer::SetFilename(char** out, const char* devicePath, const char* name) {
    if (out == nullptr) {
        return -1;
    }
    *out = nullptr;
    if (devicePath == nullptr) {
        devicePath = "";
    }
    if (name == nullptr) {
        name = "";
    }
    // The first plus sign divides the letter from the directory; a later one stays part of the
    // directory.
    const char* plus = std::strchr(devicePath, '+');
    const size_t prefixLength = plus ? size_t(plus - devicePath) : std::strlen(devicePath);
    if (prefixLength > IZFS_ASSIGN_LETTER_MAX) {
        return -1;
    }
    const size_t nameLength = std::strlen(name);

    if (plus == nullptr) {
        const size_t pathLength = prefixLength;
        // The 3 extra bytes are for a leading slash, a closing slash and the terminator. The path
        // "data\sub" with the name "a.bin" becomes "/data/sub/a.bin", and an empty path gives
        // "/a.bin".
        char* result = static_cast<char*>(IzHeapAlloc(unsigned(pathLength + nameLength + 3), 0));
        if (result == nullptr) {
            IzErrorPrint("Filename allocation fail.");
            return -1;
        }
        char* p = result;
        if (!_isSeparator(devicePath[0])) {
            *p++ = '/';
        }
        p = _copySlashed(p, devicePath);
        if (pathLength > 0 && p[-1] != '/') {
            *p++ = '/';
        }
        std::memcpy(p, name, nameLength + 1);
        *out = result;
        return 0;
    }

    char letter[IZFS_ASSIGN_LETTER_MAX + 1];
    // The letter is not terminated inside the path, so it is copied by length, up to but without
    // the plus sign.
    _copyUpper(letter, devicePath, prefixLength);
    const char* remainder = plus + 1;
    IzFileAssign* assign = _findAssign(letter, nullptr);
    if (assign == nullptr) {
        IzErrorPrint("Assign is not found.");
        return -1;
    }

    // Every composed form fits in the larger of these two sizes; a memory
    // device keeps its 32-byte minimum but longer names are not cut.
    size_t size;
    // A ROFS name is the letter, a colon and the name, as in "CD:a.bin"; the directory after the
    // plus sign is not used. The 2 extra bytes are the colon and the terminator.
    if (assign->accessType == IZFS_ACCESS_ROFS) {
        size = std::strlen(assign->device) + nameLength + 2;
    } else {
        // The host path "data", the remainder "sub" and the name "a.bin" need 4 + 3 + 5 + 3 = 15
        // bytes: the 14 characters of "data/sub/a.bin" and the terminator.
        size = std::strlen(assign->hostPath) + std::strlen(remainder) + nameLength + 3;
    }
    if (assign->deviceType == IZFS_DEVICE_MEMORY && size < MEMORY_NAME_BUFFER_SIZE) {
        size = MEMORY_NAME_BUFFER_SIZE;
    }
    char* result = static_cast<char*>(IzHeapAlloc(unsigned(size), 0));
    if (result == nullptr) {
        IzErrorPrint("Filename allocation fail.");
        return -1;
    }

    char* p = result;
    if (assign->accessType == IZFS_ACCESS_ROFS) {
        const size_t letterLength = std::strlen(assign->device);
        std::memcpy(p, assign->device, letterLength);
        p += letterLength;
        *p++ = ':';
    } else {
        // KDX names with no host directory, or on a memory device, get no separator in front of
        // the remainder and lose one it begins with: "/sub" and "a.bin" give "sub/a.bin". With an
        // empty host path and any other access type handled here, the result is "/sub/a.bin".
        const bool separatorMode = !(assign->accessType == IZFS_ACCESS_KDX &&
                                     (assign->hostPath[0] == '\0' || assign->deviceType == IZFS_DEVICE_MEMORY));
        const size_t directoryLength = std::strlen(assign->hostPath);
        std::memcpy(p, assign->hostPath, directoryLength);
        p += directoryLength;
        if (separatorMode) {
            if (!_isSeparator(remainder[0])) {
                *p++ = '/';
            }
        } else if (_isSeparator(remainder[0])) {
            remainder++;
        }
        char* copied = p;
        p = _copySlashed(p, remainder);
        // The first test matters for an empty remainder. With no directory either, p still stands
        // at the start of the block, and p[-1] would lie before it; the name alone is then the
        // result.
        if (p > copied && p[-1] != '/') {
            *p++ = '/';
        }
    }
    std::memcpy(p, name, nameLength + 1);
    // The name was copied unchanged, so its backslashes are turned here.
    for (char* c = result; *c; c++) {
        *c = _toSlash(*c);
    }
    *out = result;
    return assign->deviceType;
}

int IzFileServer::GetAccessType(const char* device) {
    if (device == nullptr) {
        device = "";
    }
    if (_tooLong(device)) {
        IzErrorPrint("assign letter is too long.");
        return 0;
    }
    char letter[IZFS_ASSIGN_LETTER_MAX + 1];
    MakeAssignLetter(letter, device);
    IzFileAssign* assign = _findAssign(letter, nullptr);
    // A letter that is not assigned also gives 0, without a message.
    return assign ? assign->accessType : 0;
}

IzFileAssign* IzFileServer::_lookUpForDirectory(const char* device) {
    if (device == nullptr) {
        device = "";
    }
    if (_tooLong(device)) {
        IzErrorPrint("assign letter is too long.");
        return nullptr;
    }
    char letter[IZFS_ASSIGN_LETTER_MAX + 1];
    MakeAssignLetter(letter, device);
    IzFileAssign* assign = _findAssign(letter, nullptr);
    if (assign == nullptr) {
        IzErrorPrint("assign is not found.");
    }
    // The entry still belongs to the server and is freed when its letter is replaced or
    // unassigned, so the pointer must not be kept.
    return assign;
}

int IzFileServer::DirectorySet(const char* device, void*) {
    IzFileAssign* assign = _lookUpForDirectory(device);
    if (assign == nullptr) {
        return 0;
    }
    if (assign->accessType == IZFS_ACCESS_ROFS) {
        IzErrorPrint("IzFileServer::DirectorySet(): ROFS is not support yet...");
        return 1;
    }
    IzErrorPrint("not rofs letter.");
    return 0;
}

int IzFileServer::DirectoryGet(const char* device, const char*, void*, int) {
    IzFileAssign* assign = _lookUpForDirectory(device);
    if (assign == nullptr) {
        return 0;
    }
    if (assign->accessType == IZFS_ACCESS_ROFS) {
        IzErrorPrint("IzFileServer::DirectoryGet(): ROFS is not support yet...");
        return 1;
    }
    IzErrorPrint("not rofs letter..");
    return 0;
}

int IzFileServer::VolumeChange(const char* device) {
    IzFileAssign* assign = _lookUpForDirectory(device);
    if (assign == nullptr) {
        return 0;
    }
    if (assign->accessType == IZFS_ACCESS_ROFS) {
        IzErrorPrint("IzFileServer::VolumeChange(): ROFS is not support yet...");
    }
    return 1;
}

void IzFileServer::RegisterFile(IzFileBase* file) {
    // New files go to the front, so a file created during Execute lies behind the walk and gets
    // its first step in the next Execute. A file must not be registered twice, since its links can
    // hold only one place in the list.
    file->m_prev = nullptr;
    file->m_next = m_files;
    if (m_files) {
        m_files->m_prev = file;
    }
    m_files = file;
}

void IzFileServer::UnRegisterFile(IzFileBase* file) {
    // The head moves only if this file really is the head, so a file in no list, with both links
    // null, changes nothing.
    if (file->m_prev) {
        file->m_prev->m_next = file->m_next;
    } else if (m_files == file) {
        m_files = file->m_next;
    }
    if (file->m_next) {
        file->m_next->m_prev = file->m_prev;
    }
    file->m_next = nullptr;
    file->m_prev = nullptr;
}

int IzFileServer::CloseAnyFile() {
    // Closes at most one file per call. Busy files are passed over, since their request may still
    // need the handle. A result of 0 means that no idle file had one to close.
    for (IzFileBase* file = m_files; file; file = file->m_next) {
        if (file->TestStatus(IZ_STATUS_BUSY)) {
            continue;
        }
        if (file->_closeFile()) {
            return 1;
        }
    }
    return 0;
}

int IzFileServer::Execute() {
    IzFileBase* file = m_files;
    while (file) {
        // Taken first so that a file may leave the list during its own step.
        IzFileBase* next = file->m_next;
        // The file after this one must not be deleted during the step, because next already points
        // to it.
        file->_executeMain();
        file = next;
    }
    return 1;
}

int IzFileServerInitLibrary() {
    // The pointer is cleared without deleting a server, so this belongs before IzFileServerInit,
    // not while a server exists.
    _iz_file_server = nullptr;
    return 1;
}

int IzFileServerInit() {
    if (_iz_file_server) {
        IzErrorPrint("fileserver already exists.");
        return 0;
    }
    // A failed allocation leaves the pointer null, so a later call can try again.
    _iz_file_server = new (std::nothrow) IzFileServer();
    return _iz_file_server ? 1 : 0;
}

namespace {

IzFileServer* _izFileServerRequire() {
    if (_iz_file_server == nullptr) {
        IzErrorPrint("fileserver does not exist.");
    }
    return _iz_file_server;
}

}  // namespace

int IzFileServerExecute() {
    IzFileServer* server = _izFileServerRequire();
    return server ? server->Execute() : 0;
}

int IzFileServerFinish() {
    IzFileServer* server = _izFileServerRequire();
    if (server == nullptr) {
        return 0;
    }
    // The destructor ends pending requests with an error and detaches the files. They may outlive
    // the server, but they refuse further requests, even if another server is created later.
    delete server;
    _iz_file_server = nullptr;
    return 1;
}

int IzFileServerFinishLibrary() { return 1; }

// Gives null without a message; the constructors of IzFile and IzFileBase print their own.
IzFileServer* IzFileServerGetCurrent() { return _iz_file_server; }

int IzFileServerAssign(const char* device, int deviceType, const char* hostPath, int accessType) {
    IzFileServer* server = _izFileServerRequire();
    // A result of 0 stands both for a missing server and for a refused assignment.
    return server ? server->Assign(device, deviceType, hostPath, accessType) : 0;
}

int IzFileServerUnassign(const char* device) {
    IzFileServer* server = _izFileServerRequire();
    return server ? server->Unassign(device) : 0;
}

int IzFileServerDirectorySet(const char* device) {
    IzFileServer* server = _izFileServerRequire();
    return server ? server->DirectorySet(device, nullptr) : 0;
}

int IzFileServerDirectoryGet(const char* device) {
    IzFileServer* server = _izFileServerRequire();
    return server ? server->DirectoryGet(device, nullptr, nullptr, 0) : 0;
}

int IzFileServerVolumeChange(const char* device) {
    IzFileServer* server = _izFileServerRequire();
    return server ? server->VolumeChange(device) : 0;
}

int IzFileServerCreateDirectName(char** out, const char* devicePath, const char* name) {
    IzFileServer* server = _izFileServerRequire();
    if (server == nullptr) {
        // Keeps the rule of SetFilename that *out is null after a failure, so a caller can test
        // the pointer in either case.
        if (out) {
            *out = nullptr;
        }
        return -1;
    }
    return server->SetFilename(out, devicePath, name);
}
