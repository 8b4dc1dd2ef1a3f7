// Chunk data files: small named records kept in one file as a chain of
// elements {4-byte name, 32-bit big-endian length, data}, read and changed
// under an exclusive file lock, changes made through a temporary file.
#pragma once
#include <cstdint>

// Where an element lies: its header's offset and the offset just past its data.
struct AM_CHUNK_POSITION {
    uint32_t offset;
    uint32_t end;
};

// A read request: the caller's buffer and its capacity; the capacity field
// receives the count stored (or the element's length when nothing is read).
struct AM_CHUNK_READ {
    void* buffer;
    uint32_t capacity;
};

// Results: 0; -1 unexpected; -2 missing or not a regular file, or a transfer
// failed; -3 no such element; -5 element past the file's end or larger than
// the buffer; -6 a missing argument.
int amChunkDataInit();
int amChunkDataExit();
int amChunkDataCreateFile(const char* path);
int amChunkDataDeleteFile(const char* path);
int amChunkDataCheckFile(const char* path);
// The path up to its last "/" (directory needs as many bytes as the path);
// -1 with an empty text for a path without "/", -6 without an argument.
int amChunkDataGetDirectoryPath(const char* path, char* directory);
// Reads an element into buffer; *size gives the capacity and receives the
// count. Without size only the element's presence is tested.
int amChunkDataGet(const char* path, const char* name, void* buffer, uint32_t* size);
int amChunkDataGetWithPosition(const char* path, const char* name, AM_CHUNK_READ* request,
                               AM_CHUNK_POSITION* position);
// Replaces the element of that name, or appends it when there is none.
int amChunkDataSet(const char* path, const char* name, const void* data, uint32_t length);
int amChunkDataErase(const char* path, const char* name);

// All of size bytes, repeating after interrupted calls: read gives the count
// read (fewer at the end of the file), write gives size; -6 without a buffer,
// -1 on another failure.
int amChunkReadn(int descriptor, void* buffer, uint32_t size);
int amChunkWriten(int descriptor, const void* buffer, uint32_t size);
// Copies count bytes from the source's position to the destination's; 0 or -2.
int amChunkDataSetCopy(int destination, int source, uint32_t count);
// Writes one element at the descriptor's position; 0 or -2.
int amChunkDataSetElement(int descriptor, const char* name, const void* data, uint32_t length);
