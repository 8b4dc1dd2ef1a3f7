// Stream joints: the interface through which a producer hands bytes to a
// consumer as chunks, without copying. Line 0 holds free space, line 1 data.
// Every operation of every kind runs under the one stream-joint lock (SJCRS).
#pragma once
#include <cstddef>
#include <cstdint>

struct SJ_CHUNK {
    char* data;   // null for the empty chunk
    int32_t len;  // bytes; 0 for the empty chunk
};
static_assert(sizeof(SJ_CHUNK) == 8, "a chunk is two words");

enum { SJ_LIN_FREE = 0, SJ_LIN_DATA = 1 };
enum { SJ_ERR_LINE = -3 };

struct SJ_UUID {
    uint8_t bytes[16];
};

struct SJ_OBJ;
typedef SJ_OBJ* SJ_HANDLE;

// A joint's error function, called with its object and a code (-3 for a line
// the kind does not have, or a chunk that cannot be taken back or stored).
typedef void (*SJ_ERRFN)(void* obj, int32_t code);

// The operation table every kind fills in; callers go through it.
struct SJ_IF {
    void* reserved[3];
    void (*Destroy)(SJ_HANDLE sj);
    const SJ_UUID* (*GetUuid)(SJ_HANDLE sj);
    void (*Reset)(SJ_HANDLE sj);
    void (*GetChunk)(SJ_HANDLE sj, int32_t line, int32_t nbyte, SJ_CHUNK* ck);
    void (*UngetChunk)(SJ_HANDLE sj, int32_t line, SJ_CHUNK* ck);
    void (*PutChunk)(SJ_HANDLE sj, int32_t line, SJ_CHUNK* ck);
    int32_t (*GetNumData)(SJ_HANDLE sj, int32_t line);
    int32_t (*IsGetChunk)(SJ_HANDLE sj, int32_t line, int32_t nbyte, int32_t* rbyte);
    void (*EntryErrFunc)(SJ_HANDLE sj, SJ_ERRFN func, void* obj);
};
static_assert(sizeof(SJ_IF) == 48, "the operation table is twelve words");

// Every joint record starts with its kind's operation table.
struct SJ_OBJ {
    const SJ_IF* vtbl;
};

// A kind's table: the starts it holds (Init calls not yet finished) and the
// joints in use. A joint that is never destroyed holds its slot for as long as
// the process runs, so a long-running cabinet and the tests check this.
struct SJ_KIND_USE {
    int32_t starts;
    int32_t used;
};
inline bool operator==(const SJ_KIND_USE& a, const SJ_KIND_USE& b) { return a.starts == b.starts && a.used == b.used; }

// A kind's use from its start count and slot table. Read without the lock: a
// snapshot for a quiet moment, when no other thread creates or destroys joints.
template <class Obj, size_t N> SJ_KIND_USE SJ_CountUse(int32_t starts, const Obj (&slots)[N])
{
    SJ_KIND_USE use = {starts, 0};
    for (const Obj& o : slots)
        use.used += o.used != 0;
    return use;
}

// Splits chunk at nbyte: first gets min(nbyte, len) bytes, rest the remainder
// (the empty chunk when nothing remains). The input may be either output.
void SJ_SplitChunk(const SJ_CHUNK* ck, int32_t nbyte, SJ_CHUNK* first, SJ_CHUNK* rest);

// Tags: a 16-byte head (7-character name, zero byte, 7 hexadecimal digits of
// the content length, zero byte) followed by the content.
enum { SJ_TAG_HEAD = 16, SJ_TAG_NAME = 7 };
void SJ_MakeTag(SJ_CHUNK* ck, const char* name);
void SJ_GetTagContent(const char* tag, SJ_CHUNK* content);
// The first tag named name before any tag named endname (which may be null),
// with its content; null and an empty content when there is none. Tags whose
// content would run past the chunk end the search.
char* SJ_SearchTag(const SJ_CHUNK* ck, const char* name, const char* endname, SJ_CHUNK* content);

const char* SJ_GetVersion(void);

// Counted start and end of a joint kind, with the joint lock: the first start
// and the last finish clear the kind's slot table.
void SJ_StartKind(int32_t* count, void* slots, size_t size);
void SJ_FinishKind(int32_t* count, void* slots, size_t size);

// Reports a kind's parameter error as code followed by the text.
void SJ_ReportErr(const char* code, const char* text);
extern const char SJ_ERR_NULL[];     // " : NULL pointer is passed."
extern const char SJ_ERR_INVALID[];  // " : Specified handle is invalid."
extern const char SJ_ERR_BUFSIZE[];  // " : Illegal buffer size."
extern const char SJ_ERR_WORKSIZE[]; // " : Work area size is too short."
