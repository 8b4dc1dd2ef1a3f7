// The file the game opens: picks the concrete file object from the access
// type of the path's device and forwards the requests to it.
#pragma once

#include <cstdint>

class IzFIFO;
class IzFileBase;
class IzHeap;

class IzFile {
public:
    // A construction that fails leaves the error flag set (CheckError).
    IzFile(const char* devicePath, const char* name, void* extra);
    virtual ~IzFile();

    // Without a concrete file 0; otherwise the error flag is cleared and the
    // concrete file's result returned.
    int ReadSize();
    int Read(void* buffer, unsigned offset, unsigned length);
    int ReadHeap(IzHeap* heap, unsigned offset, unsigned length);
    int ReadFIFO(IzFIFO* fifo, unsigned length);
    int Write(void* buffer, unsigned offset, unsigned length);
    int ReadSizeSynch();
    int ReadSynch(void* buffer, unsigned offset, unsigned length);
    int ReadHeapSynch(IzHeap* heap, unsigned offset, unsigned length);
    int WriteSynch(void* buffer, unsigned offset, unsigned length);

    // The buffer of the last heap read; it belongs to the file.
    void* GetBuffer() const;
    // 0 while not known or without a file.
    unsigned GetSize() const;
    unsigned GetSizeByte() const;
    // 1 when the flag is set or there is no concrete file; non-zero (and the
    // flag set) when the concrete file's error bit is set; else 0.
    int CheckError();

    // Completion is polled on the concrete file's busy bit.
    IzFileBase* GetFile() const { return m_file; }
    int GetAccessType() const { return m_accessType; }

private:
    IzFileBase* m_file;
    int32_t m_accessType;
    int32_t m_error;
};

static_assert(sizeof(IzFile) == 16, "IzFile is a vtable pointer and three 32-bit words");
