// AFS archive writer for tests: "AFS", the file count, a table of (offset,
// size) pairs, and the files each starting on a 2048-byte sector boundary.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace afs {

inline void putU32(std::string* s, size_t at, uint32_t v)
{
    if (s->size() < at + 4)
        s->resize(at + 4, '\0');
    for (int i = 0; i < 4; i++)
        (*s)[at + i] = (char)((v >> (8 * i)) & 0xFF);
}

inline size_t sectorsOf(size_t bytes) { return (bytes + 2047) / 2048; }

// The archive's bytes; the files follow the table from the first sector
// boundary after it.
inline std::string build(const std::vector<std::string>& files)
{
    size_t n = files.size();
    size_t first = sectorsOf(8 + 8 * n) * 2048;
    if (first == 0)
        first = 2048;
    std::string out(first, '\0');
    memcpy(out.data(), "AFS", 4);
    putU32(&out, 4, (uint32_t)n);
    size_t at = first;
    for (size_t k = 0; k < n; k++) {
        putU32(&out, 8 + 8 * k, (uint32_t)at);
        putU32(&out, 12 + 8 * k, (uint32_t)files[k].size());
        out.resize(at, '\0');
        out += files[k];
        at += sectorsOf(files[k].size()) * 2048;
    }
    out.resize(at, '\0');
    return out;
}

// Where file k lies in an archive made by build(), in sectors.
inline size_t startSector(const std::vector<std::string>& files, size_t k)
{
    size_t s = sectorsOf(8 + 8 * files.size());
    if (s == 0)
        s = 1;
    for (size_t i = 0; i < k; i++)
        s += sectorsOf(files[i].size());
    return s;
}

// Deterministic bytes that differ from file to file.
inline std::string pattern(size_t n, unsigned seed)
{
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        s[i] = (char)(x >> 16);
    }
    return s;
}

}  // namespace afs
