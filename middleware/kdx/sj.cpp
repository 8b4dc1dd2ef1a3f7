/*
 * Holds what the joint kinds share: counted start and finish of a slot table, error reporting,
 * chunk splitting, and writing and finding tags. A tag's length field is written and read by the
 * two hex helpers, and SJ_SearchTag uses it to step from head to head. Only the start and finish
 * functions take the joint lock.
 */
#include "middleware/kdx/sj.h"

#include <cstdio>
#include <cstring>

#include "middleware/kdx/kel_crs.h"
#include "middleware/kdx/kel_err.h"

static const char sj_build[] = "\nSJ/VARENHOLT_JR Ver.6.43 Build:Dec  3 2007 15:35:37\n";

const char SJ_ERR_NULL[] = " : NULL pointer is passed.";
const char SJ_ERR_INVALID[] = " : Specified handle is invalid.";
const char SJ_ERR_BUFSIZE[] = " : Illegal buffer size.";
const char SJ_ERR_WORKSIZE[] = " : Work area size is too short.";

const char* SJ_GetVersion(void) { return sj_build; }

void SJ_StartKind(int32_t* count, void* slots, size_t size)
{
    // Runs on every start, not just the first, and is paired with the SJCRS_Finish of the matching
    // finish. It comes before the first use of the lock.
    SJCRS_Init();
    SJCRS_Lock();
    if (++*count == 1)
        memset(slots, 0, size);
    SJCRS_Unlock();
}

void SJ_FinishKind(int32_t* count, void* slots, size_t size)
{
    SJCRS_Lock();
    // A finish without a start changes nothing and also skips SJCRS_Finish, so the pairs stay
    // balanced.
    int32_t wasStarted = *count > 0;
    if (wasStarted && --*count == 0)
        memset(slots, 0, size);
    SJCRS_Unlock();
    if (wasStarted)
        SJCRS_Finish();
}

void SJ_ReportErr(const char* code, const char* text)
{
    char msg[64];
    // Longer text is cut to 63 characters and still ends in a zero byte.
    snprintf(msg, sizeof(msg), "%s%s", code, text);
    SJERR_CallErr(msg);
}

void SJ_SplitChunk(const SJ_CHUNK* ck, int32_t nbyte, SJ_CHUNK* first, SJ_CHUNK* rest)
{
    // Copied first because first or rest may be the same object as ck. A chunk of 100 split at 30
    // gives 30 and 70.
    SJ_CHUNK in = *ck;
    if (nbyte < 0)
        nbyte = 0;
    int32_t n = nbyte < in.len ? nbyte : in.len;
    if (n < 0)
        n = 0;
    SJ_CHUNK a = {in.data, n};
    SJ_CHUNK b = {nullptr, 0};
    if (in.len > n && in.data)
        b = {in.data + n, in.len - n};
    *first = a;
    *rest = b;
}

static void _sjWriteHex7(char* dst, uint32_t value)
{
    static const char digits[] = "0123456789abcdef";
    for (int32_t i = 6; i >= 0; i--) {
        dst[i] = digits[value & 0xF];
        value >>= 4;
    }
    dst[7] = '\0';
}

// Seven digits fill 28 bits, so the result cannot be negative. A character that is no hexadecimal
// digit counts as 0.
static int32_t _sjReadHex7(const char* src)
{
    uint32_t value = 0;
    for (int32_t i = 0; i < 7; i++) {
        char c = src[i];
        uint32_t d = 0;
        if (c >= '0' && c <= '9')
            d = (uint32_t)(c - '0');
        else if (c >= 'A' && c <= 'F')
            d = (uint32_t)(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            d = (uint32_t)(c - 'a' + 10);
        value = (value << 4) | d;
    }
    return (int32_t)value;
}

void SJ_MakeTag(SJ_CHUNK* ck, const char* name)
{
    if (ck == nullptr || ck->data == nullptr || ck->len < SJ_TAG_HEAD)
        return;
    // Also supplies the zero bytes at offsets 7 and 15 that end the name and the length.
    memset(ck->data, 0, (size_t)ck->len);
    if (name)
        strncpy(ck->data, name, SJ_TAG_NAME);
    // A chunk of 48 bytes has 32 bytes of content, written as 0000020.
    _sjWriteHex7(ck->data + 8, (uint32_t)(ck->len - SJ_TAG_HEAD));
}

void SJ_GetTagContent(const char* tag, SJ_CHUNK* content)
{
    content->data = const_cast<char*>(tag) + SJ_TAG_HEAD;
    content->len = _sjReadHex7(tag + 8);
}

char* SJ_SearchTag(const SJ_CHUNK* ck, const char* name, const char* endname, SJ_CHUNK* content)
{
    content->data = nullptr;
    content->len = 0;
    if (ck->data == nullptr || name == nullptr)
        return nullptr;
    int32_t pos = 0;
    while (pos >= 0 && ck->len - pos >= SJ_TAG_HEAD) {
        char* tag = ck->data + pos;
        int32_t clen = _sjReadHex7(tag + 8);
        if (clen < 0 || clen > ck->len - pos - SJ_TAG_HEAD)
            return nullptr;
        // Tested before endname, so a tag matching both names is found.
        if (strncmp(tag, name, SJ_TAG_NAME) == 0) {
            content->data = tag + SJ_TAG_HEAD;
            content->len = clen;
            return tag;
        }
        if (endname && strncmp(tag, endname, SJ_TAG_NAME) == 0)
            return nullptr;
        // The length check above keeps pos within the chunk, so the next head is read only if 16
        // bytes remain.
        pos += SJ_TAG_HEAD + clen;
    }
    return nullptr;
}
