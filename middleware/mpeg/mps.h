// Header decoder of MPEG-1 system streams: reads pack, system and packet
// headers, keeps the last values of each kind and calls back per system
// header and per packet. Payload bytes are left to the caller.
#pragma once
#include <cstdint>

// Start-code kinds of MPS_CheckDelim and of the kinds mask of MPS_DecHd.
constexpr int MPS_DELIM_PACK = 0x10000;
constexpr int MPS_DELIM_SYSTEM = 0x20000;
constexpr int MPS_DELIM_PACKET = 0x40000;
constexpr int MPS_DELIM_END = 0x80000;

// Packet kinds (word 5 of the packet header values).
constexpr int MPS_PKET_AUDIO = 0;
constexpr int MPS_PKET_VIDEO = 1;
constexpr int MPS_PKET_PRIVATE = 2;
constexpr int MPS_PKET_PADDING = 3;
constexpr int MPS_PKET_OTHER = 4;

// Error codes, reported through the library's error callback.
constexpr int MPS_ERR_SETERRFN = (int)0xff020101;
constexpr int MPS_ERR_GETERRINF = (int)0xff020102;
constexpr int MPS_ERR_DESTROY = (int)0xff020103;
constexpr int MPS_ERR_GETPACKHD = (int)0xff020201;
constexpr int MPS_ERR_GETSYSHD = (int)0xff020202;
constexpr int MPS_ERR_GETPKETHD = (int)0xff020203;
constexpr int MPS_ERR_DECHD = (int)0xff020301;
constexpr int MPS_ERR_SETPKETLEN = (int)0xff020302;

constexpr int MPS_SYSHD_MAX_STREAMS = 51;

typedef void (*MPS_ERRFN)(void* user, int code);

struct MPS_ERRINF {
    MPS_ERRFN func;
    void* user;
    int code;
};

// The record the system-header callback receives, built afresh per header.
struct MPS_SYSHD_STREAM {
    uint8_t stream_id;
    uint8_t scale;       // buffer bound scale, 0 or 1
    uint16_t size_bound; // 13 bits
};
struct MPS_SYSHD {
    int32_t rate_bound;
    uint8_t audio_bound;
    uint8_t fixed;
    uint8_t csps;
    uint8_t audio_lock;
    uint8_t video_lock;
    uint8_t video_bound;
    uint8_t reserved_top;  // top bit of the byte after the video bound
    uint8_t reserved_low;  // its low 7 bits
    int32_t num_streams;   // at most MPS_SYSHD_MAX_STREAMS are kept
    MPS_SYSHD_STREAM stream[MPS_SYSHD_MAX_STREAMS];
};
static_assert(sizeof(MPS_SYSHD) == 16 + 4 * MPS_SYSHD_MAX_STREAMS, "system-header callback record");

typedef void (*MPS_SYSFN)(void* user, const MPS_SYSHD* header);
typedef void (*MPS_PSMAPFN)(void* user, const void* map);
typedef void (*MPS_PESFN)(void* user, int stream_id, uint32_t pts_lo, int32_t pts_hi);

struct MPS_HANDLE;
typedef int (*MPS_DECFN)(MPS_HANDLE* mps, const unsigned char* data, int size, int* used, int* kinds);

// Header values are -1 until a header of their kind has been read.
struct MPS_HANDLE {
    int32_t state;  // 1 free, 2 in use
    MPS_ERRINF err;
    int32_t pket_len_field;  // 2: 16-bit packet length, else 32-bit
    int32_t pack[4];         // SCR bits 31..0, SCR bit 32, MPEG-1 flag, mux rate
    int32_t last_sys[8];     // length, rate bound, audio bound, video bound,
                             // fixed, CSPS, audio lock, video lock
    int32_t sys[3][8];       // by kind: audio bound set; video only; neither
    int32_t pket[10];        // PTS lo, hi, DTS lo, hi, stream id, kind, channel,
                             // packet length, STD buffer bytes, data length
    MPS_DECFN dechd;
    MPS_SYSFN sys_fn;
    void* sys_user;
    MPS_PSMAPFN psmap_fn;
    void* psmap_user;
    MPS_PESFN pes_fn;
    void* pes_user;
};

struct MPS_WORKHEAD {
    MPS_ERRINF err;
    int32_t num_handles;
};

// Bytes of work MPS_Init needs for the given number of handles.
constexpr int MPS_CalcWorkSize(int handles) {
    return (int)(sizeof(MPS_WORKHEAD) + handles * sizeof(MPS_HANDLE));
}

// Takes work (4-byte aligned, MPS_CalcWorkSize(handles) bytes) as the
// library's area and clears it. 0, or -1 for a null or misaligned area or a
// handle count below 1.
int MPS_Init(int handles, void* work);
// Destroys every handle and lets go of the work area.
void MPS_Finish(void);
MPS_HANDLE* MPS_Create(void);
int MPS_Destroy(MPS_HANDLE* mps);
// A null handle sets or reads the library's error record.
int MPS_SetErrFn(MPS_HANDLE* mps, MPS_ERRFN func, void* user);
int MPS_GetErrInf(MPS_HANDLE* mps, MPS_ERRINF* out);
int MPS_SetPketLenField(MPS_HANDLE* mps, int width);
void MPS_SetSystemFn(MPS_HANDLE* mps, MPS_SYSFN func, void* user);
void MPS_SetPsMapFn(MPS_HANDLE* mps, MPS_PSMAPFN func, void* user);
void MPS_SetPesFn(MPS_HANDLE* mps, MPS_PESFN func, void* user);
// Decodes the headers at data: pack and system headers in a row, ending after
// one packet header. used gets the header bytes decoded, kinds the OR of the
// kinds met. A header cut off by the end of the buffer is not decoded and
// counts nothing; nothing is read at or beyond data + size.
int MPS_DecHd(MPS_HANDLE* mps, const unsigned char* data, int size, int* used, int* kinds);
int MPS_GetPackHd(MPS_HANDLE* mps, int out[4]);
int MPS_GetLastSysHd(MPS_HANDLE* mps, int out[8]);
int MPS_GetSysHd(MPS_HANDLE* mps, int out[8], int slot);
int MPS_GetPketHd(MPS_HANDLE* mps, int out[10]);
// The start-code kind of the 4 bytes at p.
int MPS_CheckDelim(const unsigned char* p);
// 1 when the first pack header in the buffer has the MPEG-1 form.
int MPS_IsConformable(const unsigned char* data, int size);
const char* MPS_GetVersionStr(void);
