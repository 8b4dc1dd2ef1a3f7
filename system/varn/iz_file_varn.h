// The standard file: a file object whose low-level operations read a host
// file through the standard library's streams (reading only).
#pragma once

#include <cstdio>

#include "system/iz_filebase.h"

class IzStdFile : public IzFileBase {
public:
    IzStdFile(const char* devicePath, const char* name);
    // Frees the name and closes an open stream.
    ~IzStdFile() override;

    unsigned _closeFile() override;
    bool IsOpen() const { return m_stream != nullptr; }

protected:
    unsigned _execReadOpenLow() override;
    unsigned _execWriteOpenLow() override;
    unsigned _execReadSizeLow() override;
    unsigned _execReadLow() override;
    unsigned _execWriteLow() override;
    unsigned _execFIFOReadLow() override;
    unsigned _execSeekLow() override;
    unsigned _execReadOpenSynchLow() override;
    unsigned _execWriteOpenSynchLow() override;
    unsigned _execReadSizeSynchLow() override;
    unsigned _execReadSynchLow() override;
    unsigned _execWriteSynchLow() override;
    unsigned _execSeekSynchLow() override;

private:
    // Reads length bytes into buffer; a short read zeroes the rest and fails
    // the request. 1 when all came.
    bool _readAll(void* buffer, unsigned length);

    std::FILE* m_stream;
    char* m_name;  // own copy of the host name, null when it did not resolve
};
