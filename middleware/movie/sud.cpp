// Picture user-data records.
#include "middleware/movie/sud.h"

#include <cstdio>
#include <cstring>

namespace {
// The array also holds a terminating zero, so SUD_KEY_LEN gives the 8 characters to compare or
// copy without it.
const char sud_key[] = "<SUDPS_>";
const int32_t SUD_KEY_LEN = 8;
// Adds up as 8 for the key, 8 for the bracketed number, 2 for the version, 3 type letters, a line
// feed and a zero.
const int32_t SUD_MADE_LEN = 23;
const char sud_ver_text[] = "SUD Ver.1.00 Build:" __DATE__ " " __TIME__;
const char* sud_ver_str = nullptr;
// Never rises above 1: repeated SUD_Init calls do not stack, and a single SUD_Finish brings it
// back to 0.
int32_t sud_init_count = 0;

int32_t _sudHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The byte at offset when the record holds it, else -1.
int32_t _sudByte(const char* rec, int32_t size, int32_t offset)
{
    if (rec == nullptr || size < 0 || offset >= size)
        return -1;
    // Going through unsigned char keeps bytes from 0x80 up positive, so none can be mistaken for
    // the -1 that means "not there". The offset must not be negative.
    return (unsigned char)rec[offset];
}
} // namespace

void SUD_Init(void)
{
    if (sud_init_count == 0) {
        sud_ver_str = sud_ver_text;
        sud_init_count = 1;
    }
}

int32_t SUD_Finish(void)
{
    if (sud_init_count > 0)
        sud_init_count--;
    return sud_init_count;
}

const char* sud_GetVersionStr(void)
{
    // Null until the first SUD_Init; SUD_Finish leaves the text in place.
    return sud_ver_str;
}

void SUD_SearchSudDat(const char* data, int32_t length, const char** rec, int32_t* size)
{
    *rec = nullptr;
    *size = 0;
    if (data == nullptr || length <= 0)
        return;
    // The scan runs on after a match, which is how a later record replaces an earlier one. A key
    // at offset 10 in 40 bytes gives a size of 30, and the readers then treat the fields beyond it
    // as absent.
    for (int32_t i = 0; i + SUD_KEY_LEN <= length; i++)
        if (memcmp(data + i, sud_key, SUD_KEY_LEN) == 0) {
            *rec = data + i;
            // The record may be cut short by the end of the data.
            *size = length - i < SUD_DAT_SIZE ? length - i : SUD_DAT_SIZE;
        }
}

int32_t SUD_GetSudDatSize(const char* rec)
{
    return rec ? SUD_DAT_SIZE : 0;
}

int32_t SUD_AnalyFormatVersion(const char* rec, int32_t size)
{
    const int32_t a = _sudByte(rec, size, 16), b = _sudByte(rec, size, 17);
    // An absent byte reads as -1, which is below '0', so a short record takes the same exit as a
    // non-digit. The text "02" gives 2.
    if (a < '0' || a > '9' || b < '0' || b > '9')
        return 0;
    return (a - '0') * 10 + (b - '0');
}

int32_t SUD_AnalyTypeDivField(const char* rec, int32_t size)
{
    return _sudByte(rec, size, 18) == 'D';
}

int32_t SUD_AnalyTypeCcs(const char* rec, int32_t size)
{
    return _sudByte(rec, size, 19) == 'C';
}

int32_t SUD_AnalyTypeInterlace(const char* rec, int32_t size)
{
    // Unlike the two readers above, this one also needs a valid, non-zero version.
    return SUD_AnalyFormatVersion(rec, size) != 0 && _sudByte(rec, size, 20) == 'I';
}

int32_t SUD_AnalyTypeSozai(const char* rec, int32_t size)
{
    // Letters at offsets 21 and 22 and the display numbers count only from version 2 on.
    if (SUD_AnalyFormatVersion(rec, size) < 2)
        return 0;
    const int32_t c = _sudByte(rec, size, 21);
    return c == 'P' ? 1 : c == 'I' ? 2 : 0;
}

int32_t SUD_AnalyTypeCoordinate(const char* rec, int32_t size)
{
    if (SUD_AnalyFormatVersion(rec, size) < 2)
        return 0;
    const int32_t c = _sudByte(rec, size, 22);
    return c < 0 ? 0 : c == 'A' ? 0 : 1;
}

// One bad or absent digit makes the whole value 0, never a partial number. The text "1E0" gives 1
// * 256 + 14 * 16 + 0 = 480.
int32_t SUD_GetValFromHexStr3(const char* rec, int32_t size, int32_t offset)
{
    int32_t v = 0;
    for (int32_t k = 0; k < 3; k++) {
        const int32_t c = _sudByte(rec, size, offset + k);
        const int32_t d = c < 0 ? -1 : _sudHexDigit((char)c);
        if (d < 0)
            return 0;
        v = v * 16 + d;
    }
    return v;
}

static int32_t _sudDisp(const char* rec, int32_t size, int32_t offset)
{
    if (SUD_AnalyFormatVersion(rec, size) < 2)
        return 0;
    return SUD_GetValFromHexStr3(rec, size, offset);
}

int32_t SUD_AnalyTypeDispLux(const char* rec, int32_t size)
{
    // The four display fields sit back to back, three digits each, at offsets 23, 26, 29 and 32.
    // The last ends at offset 34, the final byte of a full 35-byte record.
    return _sudDisp(rec, size, 23);
}

int32_t SUD_AnalyTypeDispLuy(const char* rec, int32_t size)
{
    return _sudDisp(rec, size, 26);
}

int32_t SUD_AnalyTypeDispW(const char* rec, int32_t size)
{
    return _sudDisp(rec, size, 29);
}

int32_t SUD_AnalyTypeDispH(const char* rec, int32_t size)
{
    return _sudDisp(rec, size, 32);
}

// Expects buf to point at the version digits, offset 16 of a record, so the letters land at 18 to
// 20 where the readers look. The two version bytes are left alone.
void SUD_SetFmtTypeToBuf(char* buf, const SudFmtType* type)
{
    buf[2] = type->div_field ? 'D' : 'A';
    buf[3] = type->ccs ? 'C' : 'N';
    buf[4] = type->interlace ? 'I' : 'P';
}

int32_t SUD_MakePicUsrDat(char* buf, int32_t size, const SudFmtType* type)
{
    if (buf == nullptr || type == nullptr || size < SUD_MADE_LEN)
        return -1;
    char tmp[32];
    memcpy(tmp, sud_key, SUD_KEY_LEN);
    // Writes "<000013>", as 19 is 13 in hexadecimal. Its terminating zero falls on offset 16, so
    // the version has to be copied in afterwards.
    snprintf(tmp + 8, sizeof tmp - 8, "<%06X>", 19u);
    memcpy(tmp + 16, "02", 2);
    SUD_SetFmtTypeToBuf(tmp + 16, type);
    tmp[21] = '\n';
    tmp[22] = '\0';
    memcpy(buf, tmp, SUD_MADE_LEN);
    return 0;
}
