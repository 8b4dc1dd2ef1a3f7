// The KDX stream format: readers and writer of the header (all fields
// big-endian), the end code, and scanners that find a header in a byte run.
// Readers return 0, -1 (too short), -2 (wrong marker or header) or -4 (no KDX
// header) and never read outside [buf, buf + len).
#pragma once
#include <cstdint>

enum {
    KDX_HDR_MAGIC0 = 0x80,
    KDX_HDR_MAGIC1 = 0x00,
    KDX_FTR_MAGIC1 = 0x01,
    KDX_ENC_KHX = 5,          // encoding types from here on are KHX data
    KDX_ENC_HDR_LEN = 36,     // length of the header KDX_EncodeHeader writes
    KDX_ISFMT_MIN_LEN = 32768,
};

// The six marker bytes that stand directly before the audio data.
extern const uint8_t KDX_HDR_MARKER[6];

struct KDXHDR_LOOP {
    int16_t reserved;
    int16_t type;
    int32_t start_smpl;
    int32_t start_ofst;
    int32_t end_smpl;
    int32_t end_ofst;
};
static_assert(sizeof(KDXHDR_LOOP) == 20, "a loop entry is 20 bytes");

// Play parameters of one channel: b is taken when a > 0, each pair's value
// when its switch is above 0.
enum { KDXHDR_PP_DIRECT = 0, KDXHDR_PP_FX1 = 1, KDXHDR_PP_FX2 = 2, KDXHDR_PP_PAN = 3, KDXHDR_PP_NUM = 4 };
struct KDXHDR_PLAYPRM {
    int16_t a;
    uint16_t b;
    struct {
        int8_t sw;
        uint8_t value;
    } pair[KDXHDR_PP_NUM];
};
static_assert(sizeof(KDXHDR_PLAYPRM) == 12, "play parameters are 12 bytes per channel");

struct KDXHDR_INFO {
    uint8_t type;
    uint8_t blksize;
    uint8_t bits;
    int8_t nch;
    uint32_t sfreq;
    uint32_t total;
    uint16_t cutoff;
    int16_t nloop;
    KDXHDR_LOOP loop;
    KDXHDR_PLAYPRM playprm[2];
    uint8_t version;
    uint8_t flags;
};
static_assert(sizeof(KDXHDR_INFO) == 64, "header record is 64 bytes");
static_assert(__builtin_offsetof(KDXHDR_INFO, loop) == 16, "loop entry follows the loop count");
static_assert(__builtin_offsetof(KDXHDR_INFO, version) == 60, "version follows the play parameters");

struct KDXT_HDRINFO {
    int32_t kind;        // 2 for version 6, else 1
    int32_t sfreq;
    int32_t nch;
    int32_t bits;
    int32_t total;
    int32_t nloop;
    int32_t lp_start;
    int32_t lp_end;
};
static_assert(sizeof(KDXT_HDRINFO) == 32, "header information is eight words");

// hdrlen = N + 4, where the audio data begins.
int32_t KDX_DecodeInfo(const uint8_t* buf, int32_t len, int32_t* hdrlen, uint8_t* type, uint8_t* bits,
                       uint8_t* blksize, uint8_t* nch, int32_t* rate, int32_t* total, int32_t* blksmpl);
int32_t KDX_DecodeInfoExADPCM2(const uint8_t* buf, int32_t len, uint16_t* cutoff);
int32_t KDX_DecodeInfoExVer(const uint8_t* buf, int32_t len, uint8_t* version, uint8_t* flags);
// Initial history {s1, s2} of channels 0 and 1; zero below version 4.
int32_t KDX_DecodeInfoExIdly(const uint8_t* buf, int32_t len, int16_t* s1, int16_t* s2);
// Takes only a header with exactly one loop; otherwise -2 after ins and nloop.
int32_t KDX_DecodeInfoExLoop(const uint8_t* buf, int32_t len, int32_t* ins, int16_t* nloop, int16_t* type,
                             int32_t* start_smpl, int32_t* start_ofst, int32_t* end_smpl, int32_t* end_ofst);
// Loop positions less the insertion samples modulo 2048.
int32_t KDX_DecodeInfoExLoopEncTime(const uint8_t* buf, int32_t len, int32_t* loop, int32_t* start, int32_t* end);
int32_t KDX_DecodeInfoAinf(const uint8_t* buf, int32_t len, int32_t* ainf_len, uint8_t* id, int16_t* volume,
                           int16_t* pan);
// ftrlen = F + 4, the bytes the end code occupies.
int32_t KDX_DecodeFooter(const uint8_t* buf, int32_t len, int32_t* ftrlen);
// First header magic at an even offset; pos 0 and -1 when there is none.
int32_t KDX_ScanInfoCode(const uint8_t* buf, int32_t len, int32_t* pos);
// 1 for a complete, marked header in a run of at least 32768 bytes.
int32_t KDX_IsKdxFmt(const uint8_t* buf, int32_t len, int32_t* hdrlen);
// Header length ending on a multiple of align when the header begins at b and
// a further a bytes must fit (with room for a loop block when loop_info is set).
uint32_t KDX_CalcHdrInfoLen(const void* loop_info, uint32_t a, uint32_t b, uint32_t align);
// Whole header into info (one loop entry, two channels of play parameters);
// ofs = N. A null info only checks the magic and reads N.
int32_t KDX_DecodeHeader(const uint8_t* buf, int32_t len, int32_t* ofs, KDXHDR_INFO* info);
// Writes the 36-byte header of info (no loop or AINF block).
int32_t KDX_EncodeHeader(uint8_t* buf, int32_t size, int32_t* written, const KDXHDR_INFO* info);
// Reports through the KDX error function and leaves hdrinfo alone on failure.
void KDXT_GetHdrInfo(const uint8_t* buf, int32_t len, KDXT_HDRINFO* hdrinfo);

void KDXHDR_WriteBeShort(uint8_t* p, int32_t v);
void KDXHDR_WriteLeShort(uint8_t* p, int32_t v);
void KDXHDR_WriteBeLong(uint8_t* p, int32_t v);
void KDXHDR_WriteLeLong(uint8_t* p, int32_t v);
