/*
 * Lets a caller open a file by device path and name without knowing which kind of file object
 * serves it. The constructor cuts the device letter off the path, asks the current file server for
 * that letter's access type and creates the matching concrete file, so the server must exist and a
 * letter in the path must be assigned beforehand. Requests then clear the error flag kept here and
 * go on to the concrete file, whose own status bits report progress and failure. CheckError joins
 * both sources of error into one answer.
 */
#include "system/iz_file.h"

#include <cstring>
#include <new>

#include "system/iz_error.h"
#include "system/iz_filebase.h"
#include "system/iz_fileserver.h"
#include "system/iz_kdx_file.h"
#include "system/iz_kdx_system.h"
#include "system/varn/iz_file_varn.h"

namespace {

IzFileBase* _izFileCreate(int accessType, const char* devicePath, const char* name, void* extra) {
    if (accessType == IZFS_ACCESS_KDX || accessType == IZFS_ACCESS_ROFS) {
        // Such files read through the KDX library, which must be started; only
        // read-only devices hand the caller's extra value on.
        if (_IzKdxSystemGetServer() == nullptr) {
            return nullptr;
        }
        return new (std::nothrow) IzKdxFile(devicePath, name, accessType == IZFS_ACCESS_ROFS ? extra : nullptr);
    }
    return new (std::nothrow) IzStdFile(devicePath, name);
}

}  // namespace

IzFile::IzFile(const char* devicePath, const char* name, void* extra)
    : m_file(nullptr), m_accessType(0), m_error(0) {
    IzFileServer* server = IzFileServerGetCurrent();
    if (server == nullptr) {
        IzErrorPrint("File server does not exist.");
        m_error = 1;
        return;
    }
    if (devicePath == nullptr) {
        devicePath = "";
    }
    const char* plus = std::strchr(devicePath, '+');
    const size_t prefixLength = plus ? size_t(plus - devicePath) : std::strlen(devicePath);
    if (prefixLength > IZFS_ASSIGN_LETTER_MAX) {
        IzErrorPrint("Device letter is too long.");
        m_error = 1;
        return;
    }
    if (plus == nullptr) {
        IzErrorPrint("caution: no device name.");
        m_accessType = 0;
    } else {
        // Room for the longest letter, its plus sign and the terminator.
        char device[IZFS_ASSIGN_LETTER_MAX + 2];
        std::memcpy(device, devicePath, prefixLength + 1);
        device[prefixLength + 1] = '\0';
        char letter[IZFS_ASSIGN_LETTER_MAX + 1];
        server->MakeAssignLetter(letter, device);
        // GetAccessType counts a plus sign in its length check, so the letter is passed with the
        // plus already removed; a letter of exactly IZFS_ASSIGN_LETTER_MAX characters would be
        // refused with it.
        m_accessType = server->GetAccessType(letter);
    }
    m_file = _izFileCreate(m_accessType, devicePath, name, extra);
    // A concrete file that failed is kept for the destructor to free. If its name did not resolve,
    // its error bit stays set, so CheckError still fails after a request has cleared m_error.
    if (m_file == nullptr || m_file->TestStatus(IZ_STATUS_ERROR)) {
        IzErrorPrint("Creating IzFile was failed.");
        m_error = 1;
    }
}

IzFile::~IzFile() {
    delete m_file;
    m_file = nullptr;
}

int IzFile::ReadSize() {
    if (m_file == nullptr) {
        return 0;
    }
    m_error = 0;
    return m_file->ReadSize();
}

// Only queues the read: the buffer is filled in later steps, so it must stay valid until the
// concrete file is no longer busy.
int IzFile::Read(void* buffer, unsigned offset, unsigned length) {
    if (m_file == nullptr) {
        return 0;
    }
    m_error = 0;
    return m_file->Read(buffer, offset, length);
}

int IzFile::ReadHeap(IzHeap* heap, unsigned offset, unsigned length) {
    if (m_file == nullptr) {
        return 0;
    }
    m_error = 0;
    return m_file->ReadHeap(heap, offset, length);
}

int IzFile::ReadFIFO(IzFIFO* fifo, unsigned length) {
    if (m_file == nullptr) {
        return 0;
    }
    m_error = 0;
    return m_file->ReadFIFO(fifo, length);
}

int IzFile::Write(void* buffer, unsigned offset, unsigned length) {
    if (m_file == nullptr) {
        return 0;
    }
    m_error = 0;
    return m_file->Write(buffer, offset, length);
}

int IzFile::ReadSizeSynch() {
    if (m_file == nullptr) {
        return 0;
    }
    m_error = 0;
    return m_file->ReadSizeSynch();
}

int IzFile::ReadSynch(void* buffer, unsigned offset, unsigned length) {
    if (m_file == nullptr) {
        return 0;
    }
    m_error = 0;
    return m_file->ReadSynch(buffer, offset, length);
}

int IzFile::ReadHeapSynch(IzHeap* heap, unsigned offset, unsigned length) {
    if (m_file == nullptr) {
        return 0;
    }
    m_error = 0;
    return m_file->ReadHeapSynch(heap, offset, length);
}

int IzFile::WriteSynch(void* buffer, unsigned offset, unsigned length) {
    if (m_file == nullptr) {
        return 0;
    }
    m_error = 0;
    return m_file->WriteSynch(buffer, offset, length);
}

void* IzFile::GetBuffer() const { return m_file ? m_file->GetBuffer() : nullptr; }

// The concrete file marks a size not yet found with -1, which would become a huge unsigned number;
// it is given as 0 instead, the same as for an empty file.
unsigned IzFile::GetSize() const {
    return (m_file && m_file->GetSize() != -1) ? unsigned(m_file->GetSize()) : 0;
}

unsigned IzFile::GetSizeByte() const {
    return (m_file && m_file->GetSizeByte() != -1) ? unsigned(m_file->GetSizeByte()) : 0;
}

// The concrete file's error bit is copied into m_error, so a failure stays reported here until the
// next forwarded request clears the flag.
int IzFile::CheckError() {
    if (m_error || m_file == nullptr) {
        return 1;
    }
    if (m_file->TestStatus(IZ_STATUS_ERROR)) {
        m_error = 1;
        return 1;
    }
    return 0;
}
