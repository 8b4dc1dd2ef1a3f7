// Test writer of release-image devices: regular files laid out as the disk
// module expects a device (boot id at an image's start sector, segments with
// their MD5 digests after the header, the next image after the image size).
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "cabinet/platform/am_disk.h"
#include "cabinet/platform/am_md5.h"

namespace testenv {

struct TestImage {
    const char* magic = "BTID";
    const char* game = "GAME";
    uint8_t release = 1;
    uint8_t sub = 0;
    uint16_t year = 2008;
    uint8_t stamp[5] = {2, 21, 18, 0, 11};
    uint32_t headerSize = 2048;
    uint32_t segments = 10;
    uint32_t segmentKB = 4;
    uint32_t dataKB = 38;
    uint32_t imageKB = 48;
    uint8_t seed = 1;
};

// The stored bytes of a segment: a pattern from the seed and the segment.
inline std::vector<uint8_t> segmentData(const TestImage& t, uint32_t s)
{
    uint32_t size = t.segmentKB * 1024;
    if (s + 1 == t.segments && t.dataKB != t.segments * t.segmentKB)
        size = (t.dataKB - (t.segments - 1) * t.segmentKB) * 1024;
    std::vector<uint8_t> data(size);
    for (uint32_t i = 0; i < size; i++)
        data[i] = (uint8_t)(t.seed * 31 + s * 7 + i * 13 + (i >> 9));
    return data;
}

inline AM_DISK_BOOTID makeBootId(const TestImage& t)
{
    AM_DISK_BOOTID b;
    memset(&b, 0, sizeof b);
    b.headerSize = t.headerSize;
    memcpy(b.magic, t.magic, 4);
    b.release = t.release;
    b.subRelease = t.sub;
    memcpy(b.gameId, t.game, 4);
    b.stampFirst = t.year;
    memcpy(b.stamp, t.stamp, 5);
    b.imageSizeKB = t.imageKB;
    b.dataSizeKB = t.dataKB;
    b.segmentCount = t.segments;
    b.segmentSizeKB = t.segmentKB;
    for (uint32_t s = 0; s < t.segments; s++) {
        std::vector<uint8_t> data = segmentData(t, s);
        AM_MD5_CONTEXT c;
        amMd5SumCreate(&c);
        amMd5SumGet(&c, (uint32_t)data.size(), data.data());
        amMd5SumResult(&c);
        memcpy(b.md5[s], c.digest, 16);
    }
    amDiskBootIdValidate(&b);
    return b;
}

inline void writeAt(int fd, uint64_t offset, const void* data, size_t size)
{
    if (pwrite64(fd, data, size, (off64_t)offset) != (ssize_t)size)
        abort();
}

// Writes the whole image at sector; returns the next image's sector.
inline uint32_t writeImage(int fd, uint32_t sector, const TestImage& t)
{
    AM_DISK_BOOTID b = makeBootId(t);
    uint64_t base = (uint64_t)sector * 512;
    writeAt(fd, base, &b, t.headerSize);
    std::vector<uint8_t> zeros(t.imageKB * 1024, 0);
    writeAt(fd, base + t.headerSize, zeros.data(), zeros.size());
    for (uint32_t s = 0; s < t.segments; s++) {
        std::vector<uint8_t> data = segmentData(t, s);
        writeAt(fd, base + t.headerSize + (uint64_t)s * t.segmentKB * 1024, data.data(), data.size());
    }
    return sector + t.headerSize / 512 + 2 * t.imageKB;
}

// Bytes that are no boot id, long enough for a boot id read.
inline void writeGarbage(int fd, uint32_t sector)
{
    std::vector<uint8_t> junk(AM_DISK_BOOTID_SIZE, 0x5A);
    writeAt(fd, (uint64_t)sector * 512, junk.data(), junk.size());
}

// Makes the file long enough that a boot id read at sector succeeds.
inline void padTo(int fd, uint32_t sector)
{
    struct stat st;
    fstat(fd, &st);
    uint64_t want = (uint64_t)sector * 512 + AM_DISK_BOOTID_SIZE;
    if ((uint64_t)st.st_size < want && ftruncate64(fd, (off64_t)want) != 0)
        abort();
}

}  // namespace testenv
