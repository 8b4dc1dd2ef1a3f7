/*
 * Stores named elements in a file as a plain chain that is searched from the start each time. Get,
 * Set and Erase open the file under an exclusive lock, find the element, and act on it before the
 * lock is released. Replacing or erasing builds a new file beside the old one and renames it over
 * the path, while a new element is appended in place. Because a rename changes which file the path
 * names, the opening step checks after locking that it holds the current one.
 */
#include "cabinet/platform/am_chunk_data.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cabinet/platform/am_lib.h"

static int s_initialised;

int amChunkDataInit()
{
    s_initialised = 1;
    return 0;
}

int amChunkDataExit()
{
    s_initialised = 0;
    return 0;
}

int amChunkReadn(int descriptor, void* buffer, uint32_t size)
{
    if (!buffer)
        return -6;
    uint32_t done = 0;
    // A read may deliver less than was asked, so the loop goes on from where it stopped. Only the
    // end of the file gives a short count, and callers compare the result with size to notice it.
    while (done < size) {
        ssize_t n = read(descriptor, static_cast<uint8_t*>(buffer) + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += (uint32_t)n;
    }
    return (int)done;
}

int amChunkWriten(int descriptor, const void* buffer, uint32_t size)
{
    if (!buffer)
        return -6;
    uint32_t done = 0;
    while (done < size) {
        ssize_t n = write(descriptor, static_cast<const uint8_t*>(buffer) + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as a failure, otherwise the loop could spin without progress.
        if (n <= 0)
            return -1;
        done += (uint32_t)n;
    }
    return (int)size;
}

int amChunkDataSetCopy(int destination, int source, uint32_t count)
{
    uint8_t slice[256];
    while (count > 0) {
        // Copies through a small stack buffer: 600 bytes go as 256, 256 and 88. A source that ends
        // early gives -2, because the short read does not equal n.
        uint32_t n = count < sizeof slice ? count : (uint32_t)sizeof slice;
        if (amChunkReadn(source, slice, n) != (int)n || amChunkWriten(destination, slice, n) != (int)n)
            return -2;
        count -= n;
    }
    return 0;
}

int amChunkDataSetElement(int descriptor, const char* name, const void* data, uint32_t length)
{
    if (!name || (!data && length))
        return -2;
    uint8_t header[8];
    // Exactly four name bytes are taken and no terminator is stored, so name must point to at
    // least four readable bytes. A length of 300 is written as 00 00 01 2C.
    memcpy(header, name, 4);
    header[4] = (uint8_t)(length >> 24);
    header[5] = (uint8_t)(length >> 16);
    header[6] = (uint8_t)(length >> 8);
    header[7] = (uint8_t)length;
    if (amChunkWriten(descriptor, header, 8) != 8)
        return -2;
    // Header and data are separate writes, so a failure can leave part of an element behind;
    // amChunkDataSet cuts it off and the rewrite drops its temporary file.
    if (length && amChunkWriten(descriptor, data, length) != (int)length)
        return -2;
    return 0;
}

int amChunkDataCheckFile(const char* path)
{
    struct stat64 st;
    // lstat64 does not follow links, so a symbolic link is refused even when it points to a
    // regular file.
    if (!path || lstat64(path, &st) != 0 || !S_ISREG(st.st_mode))
        return -2;
    return 0;
}

int amChunkDataGetDirectoryPath(const char* path, char* directory)
{
    if (!path || !directory)
        return -6;
    // "/a/b" gives "/a", "/f" gives "/", and "f" gives an empty text with -1.
    const char* slash = strrchr(path, '/');
    if (!slash) {
        directory[0] = '\0';
        return -1;
    }
    // The root folder's files keep "/" as their directory.
    size_t n = slash == path ? 1 : (size_t)(slash - path);
    memcpy(directory, path, n);
    directory[n] = '\0';
    return 0;
}

static std::string _amChunkDirectory(const char* path)
{
    // The buffer has room for the longest result and its terminator, even for the path "/".
    std::string directory(strlen(path) + 2, '\0');
    if (amChunkDataGetDirectoryPath(path, directory.data()) != 0)
        return "";
    // Going through c_str() cuts the string at its first zero; returning directory itself would
    // keep the padding and spoil the path later appended to it.
    return directory.c_str();
}

int amChunkDataCreateFile(const char* path)
{
    if (!path)
        return -6;
    std::string directory = _amChunkDirectory(path);
    struct stat64 st;
    if (!directory.empty() && (stat64(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
        // Only the last folder level is created, so its parents must exist. EEXIST is accepted
        // because another process may have made the folder since the test; if the name belongs to
        // something else, the open below fails.
        if (mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST)
            return -2;
    }
    // An existing file is emptied. A file of length 0 is a valid chain without elements, so the
    // first amChunkDataSet simply appends.
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return -2;
    close(fd);
    return 0;
}

int amChunkDataDeleteFile(const char* path)
{
    if (!path)
        return -6;
    return unlink(path) == 0 ? 0 : -2;
}

// Opens the data file and takes its lock. A change renames a new file over
// the path while others wait for the old file's lock, so after the lock is
// taken the path must still name the locked file, else the open is repeated.
static int _amChunkOpenLocked(const char* path, int flags, int* descriptor)
{
    for (;;) {
        if (amChunkDataCheckFile(path) != 0)
            return -2;
        int fd = open(path, flags | O_CLOEXEC);
        if (fd < 0)
            return -2;
        int r;
        // The wait for the lock can be broken by a signal, in which case it is taken up again.
        while ((r = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        struct stat64 held, named;
        if (r != 0 || fstat64(fd, &held) != 0) {
            close(fd);
            return -2;
        }
        // Device and inode together identify a file. If another process renamed a new file over
        // the path during the wait, they differ, and working on the held one would read stale data
        // or lose the change.
        if (stat64(path, &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            *descriptor = fd;
            return 0;
        }
        close(fd);
    }
}

static void _amChunkCloseLocked(int fd)
{
    flock(fd, LOCK_UN);
    close(fd);
}

// Finds the element in an open, locked file (Get, Set and Erase share it so a
// change finds and rewrites under one lock).
static int _amChunkFind(int fd, const char* name, AM_CHUNK_READ* request, AM_CHUNK_POSITION* position,
                        uint64_t* fileSize)
{
    struct stat64 st;
    // The walk begins at offset 0 whatever the descriptor's position was.
    if (fstat64(fd, &st) != 0 || lseek(fd, 0, SEEK_SET) != 0)
        return -2;
    uint64_t size = (uint64_t)st.st_size;
    if (fileSize)
        *fileSize = size;
    uint64_t offset = 0;
    for (;;) {
        uint8_t header[8];
        int n = amChunkReadn(fd, header, 8);
        if (n < 0)
            return -2;
        // Fewer than 8 bytes left cannot hold a header, so the chain ends there and the element
        // counts as absent.
        if (n < 8)
            return -3;
        uint32_t length = ((uint32_t)header[4] << 24) | ((uint32_t)header[5] << 16) | ((uint32_t)header[6] << 8) |
                          header[7];
        if (memcmp(header, name, 4) != 0) {
            // The sum is kept in 64 bits so that a length near 4 GiB cannot wrap it back into the
            // file and loop. An element of length 300 at offset 0 puts the next header at 308.
            offset += 8 + (uint64_t)length;
            if (offset >= size)
                return -3;
            if (lseek(fd, (off_t)offset, SEEK_SET) == (off_t)-1)
                return -2;
            continue;
        }
        int result = 0;
        uint64_t end = offset + 8 + (uint64_t)length;
        // The element claims more than the file holds. Its end is pulled back to the file's size
        // so that position still describes real bytes, which amChunkDataErase uses to remove it.
        if (end > size) {
            result = -5;
            end = size;
        }
        if (position) {
            position->offset = (uint32_t)offset;
            position->end = (uint32_t)end;
        }
        if (request) {
            // With nothing to read or nowhere to put it, capacity reports the element's length, so
            // a call without a buffer can be used to learn the size needed.
            if (length == 0 || !request->buffer) {
                request->capacity = length;
            } else {
                // A buffer that is too small is still filled: with capacity 16 and length 300, 16
                // bytes are stored, capacity stays 16 and the result is -5.
                uint32_t want = length < request->capacity ? length : request->capacity;
                if (request->capacity < length)
                    result = -5;
                int got = amChunkReadn(fd, request->buffer, want);
                if (got < 0) {
                    request->capacity = 0;
                    return -2;
                }
                request->capacity = (uint32_t)got;
                if ((uint32_t)got < want)
                    result = -5;
            }
        }
        return result;
    }
}

int amChunkDataGetWithPosition(const char* path, const char* name, AM_CHUNK_READ* request,
                               AM_CHUNK_POSITION* position)
{
    if (!path || !name)
        return -6;
    int fd;
    if (_amChunkOpenLocked(path, O_RDONLY, &fd) != 0)
        return -2;
    int result = _amChunkFind(fd, name, request, position, nullptr);
    _amChunkCloseLocked(fd);
    return result;
}

int amChunkDataGet(const char* path, const char* name, void* buffer, uint32_t* size)
{
    if (!size)
        return amChunkDataGetWithPosition(path, name, nullptr, nullptr);
    // When the file cannot be opened or the element is absent, the request is not touched and
    // *size keeps the value the caller gave.
    AM_CHUNK_READ request = {buffer, *size};
    int result = amChunkDataGetWithPosition(path, name, &request, nullptr);
    *size = request.capacity;
    return result;
}

// Writes the file anew through a temporary file beside it: the bytes before
// the element, the new element (when given), the bytes after it. The
// temporary file has a unique name so that changes to two files of one
// folder cannot take each other's. On any failure it is removed and the data
// file stays as it was.
static int _amChunkRewrite(const char* who, const char* path, int fd, const AM_CHUNK_POSITION& position,
                           uint64_t size, const char* name, const void* data, uint32_t length, bool withElement)
{
    // The temporary file has to be in the same folder because rename cannot move a file across
    // file systems.
    std::string temp = _amChunkDirectory(path);
    // GCC 12 warns of an overlapping copy in the string's assign, inlined
    // here, along a branch where the string is not empty: a false report
    // (the literal and the string's buffer never overlap).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    if (temp.empty())
        temp = ".";
#pragma GCC diagnostic pop
    temp += "/tarqtempXXXXXX";
    // mkostemp writes the chosen name into the string's own buffer, so temp names the real file
    // from here on.
    int tfd = mkostemp(temp.data(), O_CLOEXEC);
    if (tfd < 0) {
        amDebugPrint(amChunkDataDebugLevel, "%s : Failed Open Temp File[%s]\n", who, temp.c_str());
        amDebugPrint(amChunkDataDebugLevel, "%s : errno = %d\n", who, errno);
        return -2;
    }
    // mkostemp makes the file readable by its owner alone, hence the mode change. For an element
    // from 308 to 420 in a file of 600 bytes, the steps copy bytes 0 to 308, write the new
    // element, then copy the last 180 bytes from 420.
    bool ok = fchmod(tfd, 0644) == 0 && lseek(fd, 0, SEEK_SET) == 0 &&
              amChunkDataSetCopy(tfd, fd, position.offset) == 0;
    if (ok && withElement)
        ok = amChunkDataSetElement(tfd, name, data, length) == 0;
    if (ok && size > position.end)
        ok = lseek(fd, (off_t)position.end, SEEK_SET) != (off_t)-1 &&
             amChunkDataSetCopy(tfd, fd, (uint32_t)(size - position.end)) == 0;
    // The data is forced to disk before the rename; otherwise a power loss could leave the path
    // naming a file whose content never arrived.
    if (ok)
        ok = fsync(tfd) == 0;
    if (close(tfd) != 0)
        ok = false;
    // The rename swaps the files in one step, so a reader finds either the old file or the new
    // one, never a half-written one.
    if (ok)
        ok = rename(temp.c_str(), path) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return -2;
    }
    return 0;
}

int amChunkDataSet(const char* path, const char* name, const void* data, uint32_t length)
{
    if (!path || !name || (!data && length))
        return -6;
    int fd;
    if (_amChunkOpenLocked(path, O_RDWR, &fd) != 0) {
        amDebugPrint(amChunkDataDebugLevel, "amChunkDataSet : Failed Open Data File[%s]\n", path);
        amDebugPrint(amChunkDataDebugLevel, "amChunkDataSet : errno = %d\n", errno);
        return -2;
    }
    AM_CHUNK_POSITION position = {0, 0};
    uint64_t size = 0;
    // No request is passed, so no data is read and -5 can only mean an element that runs past the
    // end of the file.
    int found = _amChunkFind(fd, name, nullptr, &position, &size);
    int result;
    if (found == 0) {
        result = _amChunkRewrite("amChunkDataSet", path, fd, position, size, name, data, length, true);
    } else if (found == -3) {
        // Appended in place; a failure cuts the file back to its old end.
        result = -2;
        // Search and append happen under the same lock, so no second element of this name can slip
        // in between. The end must still be where the search saw it, since size is also the point
        // a failed append is cut back to.
        if (lseek(fd, 0, SEEK_END) == (off_t)size) {
            result = amChunkDataSetElement(fd, name, data, length);
            if (result != 0 && ftruncate(fd, (off_t)size) != 0)
                result = -2;
        }
    } else if (found == -2 || found == -5) {
        // An element cut off by the end of the file is not replaced; it has to be erased first.
        result = found;
    } else {
        result = -1;
    }
    _amChunkCloseLocked(fd);
    return result;
}

int amChunkDataErase(const char* path, const char* name)
{
    if (!path || !name)
        return -6;
    int fd;
    // Reading rights on the data file are enough here, because the change is written to the
    // temporary file.
    if (_amChunkOpenLocked(path, O_RDONLY, &fd) != 0) {
        amDebugPrint(amChunkDataDebugLevel, "amChunkDataErase : Failed Open Data File[%s]\n", path);
        amDebugPrint(amChunkDataDebugLevel, "amChunkDataErase : errno = %d\n", errno);
        return -2;
    }
    AM_CHUNK_POSITION position = {0, 0};
    uint64_t size = 0;
    int result = _amChunkFind(fd, name, nullptr, &position, &size);
    // -5 is accepted as well: the end was clipped to the file's size, so the rewrite drops the
    // damaged last element and leaves a whole chain.
    if (result == 0 || result == -5)
        result = _amChunkRewrite("amChunkDataErase", path, fd, position, size, name, nullptr, 0, false);
    _amChunkCloseLocked(fd);
    return result;
}
