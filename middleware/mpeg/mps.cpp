// Header decoder of MPEG-1 system streams (ISO/IEC 11172-1).
#include "middleware/mpeg/mps.h"

#include <cstring>

// Parses the pack, system and packet headers at the front of a buffer into records kept in a
// handle, and leaves the packet payload to the caller. The handles lie in the work area given to
// MPS_Init, which must run first; MPS_Create claims one and installs its decoder. MPS_DecHd then
// runs that decoder, which fills the records and calls the system and packet callbacks, and the
// getters copy the records out. Failures reported through _mpsError go to one record shared by the
// whole library.
static const char* const mps_version_text =
    "\nKEL MPS/VARENHOLT2.6 Ver.2.033 Build:Apr  9 2008 16:15:16\n";

// Points into the caller's memory, which must outlive the library's use; null before MPS_Init and
// after MPS_Finish.
static MPS_WORKHEAD* mps_work;

static MPS_HANDLE* _mpsHandles(void) {
    return (MPS_HANDLE*)(mps_work + 1);
}

// Stores the code in the library's error record and calls its callback.
static int _mpsError(int code) {
    if (!mps_work)
        return code;
    mps_work->err.code = code;
    // Code 0 is stored but not announced to the callback.
    if (code != 0 && mps_work->err.func)
        mps_work->err.func(mps_work->err.user, code);
    return code;
}

// A handle is valid when it is one of the records of the work area and in use.
static bool _mpsIsValid(const MPS_HANDLE* mps) {
    if (!mps || !mps_work)
        return false;
    const MPS_HANDLE* first = _mpsHandles();
    // Integer addresses allow the range test on a foreign pointer; the remainder rejects pointers
    // into the middle of a record.
    uintptr_t offset = (uintptr_t)mps - (uintptr_t)first;
    if ((uintptr_t)mps < (uintptr_t)first || offset % sizeof(MPS_HANDLE) != 0 ||
        offset / sizeof(MPS_HANDLE) >= (uintptr_t)mps_work->num_handles)
        return false;
    return mps->state == 2;
}

// Needs four readable bytes at p. Codes below 0xB9, such as those inside a video stream, give 0.
int MPS_CheckDelim(const unsigned char* p) {
    if (!p || p[0] != 0 || p[1] != 0 || p[2] != 1)
        return 0;
    if (p[3] == 0xBA)
        return MPS_DELIM_PACK;
    if (p[3] == 0xBB)
        return MPS_DELIM_SYSTEM;
    if (p[3] == 0xB9)
        return MPS_DELIM_END;
    if (p[3] > 0xBB)
        return MPS_DELIM_PACKET;
    return 0;
}

// The start-code kind at pos, 0 when fewer than 4 bytes remain there.
static int _mpsDelimAt(const unsigned char* data, int size, int pos) {
    return pos >= 0 && size - pos >= 4 ? MPS_CheckDelim(data + pos) : 0;
}

// Reads big-endian bit fields; reading past the end sets cut and gives 0.
struct MpsBits {
    const unsigned char* data;
    int size;
    int pos;  // in bits
    bool cut;

    // Takes the highest bit first: from byte 0xBA, get(4) gives 0xB and the next get(4) 0xA. After
    // a cut the position stays at the end, so later reads fail too and a parser can test cut once
    // after its last field.
    uint32_t get(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; i++) {
            int byte = pos >> 3;
            if (byte >= size) {
                cut = true;
                return 0;
            }
            v = v << 1 | ((data[byte] >> (7 - (pos & 7))) & 1);
            pos++;
        }
        return v;
    }
    bool has(int n) const { return size * 8 - pos >= n; }
    // Works on a copy, so neither pos nor cut changes; a peek past the end just gives 0.
    uint32_t peek(int n) const {
        MpsBits copy = *this;
        return copy.get(n);
    }
    int usedBytes() const { return (pos + 7) >> 3; }
};

// A 33-bit time stamp after its 4-bit prefix: 3, marker, 15, marker, 15, marker.
static void _mpsTimeStamp(MpsBits* b, int32_t* lo, int32_t* hi) {
    // The top bit of the three is bit 32 of the stamp and goes to hi, the other two become bits 31
    // and 30 of lo: 5 (binary 101) gives hi = 1 and sets bit 30. Marker bits are skipped
    // unchecked.
    uint32_t top = b->get(3);
    b->get(1);
    uint32_t mid = b->get(15);
    b->get(1);
    uint32_t low = b->get(15);
    b->get(1);
    *lo = (int32_t)((top & 3) << 30 | mid << 15 | low);
    *hi = (int32_t)(top >> 2);
}

static int _mpsPack(MPS_HANDLE* mps, const unsigned char* data, int size) {
    // Starts at bit 32, behind the start code; the fields fill 64 more bits, so a whole pack
    // header is 12 bytes.
    MpsBits b{data, size, 32, false};
    int32_t v[4];
    uint32_t prefix = b.get(4);
    _mpsTimeStamp(&b, &v[0], &v[1]);
    // 1 when the prefix starts with bits 00, as in the MPEG-1 prefix 0010.
    v[2] = (prefix >> 2) == 0 ? 1 : 0;
    b.get(1);
    v[3] = (int32_t)b.get(22);
    b.get(1);
    if (b.cut)
        return -1;
    // Stored only once every field was read, so a truncated header leaves the previous record
    // intact.
    memcpy(mps->pack, v, sizeof v);
    return b.usedBytes();
}

static int _mpsSystem(MPS_HANDLE* mps, const unsigned char* data, int size) {
    MpsBits b{data, size, 32, false};
    MPS_SYSHD rec;
    memset(&rec, 0, sizeof rec);
    int32_t v[8];
    v[0] = (int32_t)b.get(16);
    b.get(1);
    v[1] = (int32_t)b.get(22);
    b.get(1);
    v[2] = (int32_t)b.get(6);
    v[4] = (int32_t)b.get(1);
    v[5] = (int32_t)b.get(1);
    v[6] = (int32_t)b.get(1);
    v[7] = (int32_t)b.get(1);
    b.get(1);
    v[3] = (int32_t)b.get(5);
    uint32_t reserved = b.get(8);
    int entries = 0;
    while (!b.cut) {
        // The length counts from byte 6. One stream entry makes 12 + 3 = 15 bytes, so a buffer
        // ending there is complete with a length of 9, while 12 means another entry is still to
        // come.
        if (!b.has(1)) {
            // The buffer ends where another entry could begin: the list is
            // complete only when the header length says so.
            if (b.usedBytes() - 6 < v[0])
                b.cut = true;
            break;
        }
        // Stream entries begin with a set bit; the zero byte of a following start code ends the
        // list.
        if (b.peek(1) != 1)
            break;
        MPS_SYSHD_STREAM s;
        s.stream_id = (uint8_t)b.get(8);
        b.get(2);
        s.scale = (uint8_t)b.get(1);
        s.size_bound = (uint16_t)b.get(13);
        // Entries beyond the table are still parsed, since the byte count must cover them, but are
        // dropped.
        if (entries < MPS_SYSHD_MAX_STREAMS)
            rec.stream[entries] = s;
        entries++;
    }
    if (b.cut)
        return -1;
    int used = b.usedBytes();
    // Skips one extra byte when no start code follows directly but a packet's start code begins
    // one byte later.
    if (_mpsDelimAt(data, size, used) == 0 && _mpsDelimAt(data, size, used + 1) == MPS_DELIM_PACKET)
        used++;
    memcpy(mps->last_sys, v, sizeof v);
    // The record is a local, so the callback must copy what it wants to keep.
    if (mps->sys_fn) {
        rec.rate_bound = v[1];
        rec.audio_bound = (uint8_t)v[2];
        rec.fixed = (uint8_t)v[4];
        rec.csps = (uint8_t)v[5];
        rec.audio_lock = (uint8_t)v[6];
        rec.video_lock = (uint8_t)v[7];
        rec.video_bound = (uint8_t)v[3];
        rec.reserved_top = (uint8_t)(reserved >> 7);
        rec.reserved_low = (uint8_t)(reserved & 0x7F);
        rec.num_streams = entries < MPS_SYSHD_MAX_STREAMS ? entries : MPS_SYSHD_MAX_STREAMS;
        mps->sys_fn(mps->sys_user, &rec);
    }
    return used;
}

// The channel is the offset within the id range: 0xC3 is audio channel 3, 0xE1 video channel 1.
static void _mpsKind(int id, int32_t* kind, int32_t* channel) {
    if (id >= 0xC0 && id <= 0xDF) {
        *kind = MPS_PKET_AUDIO;
        *channel = id - 0xC0;
    } else if (id >= 0xE0 && id <= 0xEF) {
        *kind = MPS_PKET_VIDEO;
        *channel = id - 0xE0;
    } else if (id == 0xBD || id == 0xBF) {
        *kind = MPS_PKET_PRIVATE;
        *channel = id == 0xBD ? 1 : 2;
    } else if (id == 0xBE) {
        *kind = MPS_PKET_PADDING;
        *channel = 0;
    } else {
        *kind = MPS_PKET_OTHER;
        *channel = 0;
    }
}

static int _mpsPacket(MPS_HANDLE* mps, const unsigned char* data, int size) {
    // Starts at bit 24 to read the last start code byte again as the stream id.
    MpsBits b{data, size, 24, false};
    int32_t v[10];
    // Begins with the previous record, so fields this packet does not carry keep their values: the
    // buffer size v[8], and for ids 0xBE and 0xBF the time stamps as well.
    memcpy(v, mps->pket, sizeof v);
    int id = (int)b.get(8);
    // Bytes up to the end of the length field: 4 for the start code plus 2 or 4 for the length.
    int base = mps->pket_len_field == 2 ? 6 : 8;
    uint32_t length = b.get(mps->pket_len_field == 2 ? 16 : 32);
    v[4] = id;
    _mpsKind(id, &v[5], &v[6]);
    v[7] = (int32_t)length;
    if (id != 0xBE && id != 0xBF) {
        // Skips the stuffing bytes before the optional fields.
        while (!b.cut && b.has(8) && b.peek(8) == 0xFF)
            b.get(8);
        // Bits 01 announce a buffer size in units of 1024 or 128 bytes: bound 46 with scale 1
        // gives 47104.
        if (b.peek(2) == 1) {
            b.get(2);
            uint32_t scale = b.get(1);
            uint32_t bound = b.get(13);
            v[8] = (int32_t)(bound * (scale ? 1024 : 128));
        }
        // 2 means one time stamp, 3 means two. A peek past the end gives 0 and takes the last
        // branch, where get(8) sets cut.
        uint32_t marker = b.peek(4);
        if (marker == 2 || marker == 3) {
            b.get(4);
            _mpsTimeStamp(&b, &v[0], &v[1]);
            v[2] = v[3] = -1;
            if (marker == 3) {
                b.get(4);
                _mpsTimeStamp(&b, &v[2], &v[3]);
            }
        } else {
            b.get(8);
            // All -1 stands for a packet without time stamps.
            v[0] = v[1] = v[2] = v[3] = -1;
        }
    }
    if (b.cut)
        return -1;
    int used = b.usedBytes();
    // Payload bytes still to come: length 2000 with a 2-byte field and one time stamp uses 6 + 5 =
    // 11 bytes, leaving 2000 + 6 - 11 = 1995.
    v[9] = (int32_t)(uint32_t)((int64_t)length + base - used);
    memcpy(mps->pket, v, sizeof v);
    if (mps->pes_fn)
        mps->pes_fn(mps->pes_user, id, (uint32_t)v[0], v[1]);
    return used;
}

// The MPEG-1 header decoder installed in every handle.
static int _mpsDecHdMpeg1(MPS_HANDLE* mps, const unsigned char* data, int size, int* used, int* kinds) {
    int pos = 0;
    while (size - pos >= 4) {
        int kind = MPS_CheckDelim(data + pos);
        int n;
        if (kind == MPS_DELIM_PACK)
            n = _mpsPack(mps, data + pos, size - pos);
        else if (kind == MPS_DELIM_SYSTEM)
            n = _mpsSystem(mps, data + pos, size - pos);
        else if (kind == MPS_DELIM_PACKET)
            n = _mpsPacket(mps, data + pos, size - pos);
        else
            n = 0;
        // A truncated header is not counted in used, so the caller can offer it again from there
        // with more data.
        if (n < 0)
            break;
        *kinds |= kind;
        pos += n;
        // Payload follows a packet header, so decoding stops there; an end code or unknown bytes
        // stop it too, with n = 0 leaving them unconsumed.
        if (kind != MPS_DELIM_PACK && kind != MPS_DELIM_SYSTEM)
            break;
        if (size - pos <= 3)
            break;
    }
    if (*kinds & MPS_DELIM_SYSTEM) {
        // Files the last system header by content: slot 0 when its audio bound is nonzero, else 1
        // when its video bound is, else 2.
        int slot = mps->last_sys[2] != 0 ? 0 : mps->last_sys[3] != 0 ? 1 : 2;
        memcpy(mps->sys[slot], mps->last_sys, sizeof mps->last_sys);
    }
    *used = pos;
    return 0;
}

int MPS_Init(int handles, void* work) {
    if (!work || handles < 1 || ((uintptr_t)work & 3) != 0)
        return -1;
    mps_work = (MPS_WORKHEAD*)work;
    // The work area must hold MPS_CalcWorkSize(handles) bytes. Clearing comes before num_handles
    // is set, or it would wipe the count.
    memset(work, 0, (size_t)MPS_CalcWorkSize(handles));
    mps_work->num_handles = handles;
    MPS_HANDLE* h = _mpsHandles();
    for (int i = 0; i < handles; i++)
        h[i].state = 1;
    return 0;
}

void MPS_Finish(void) {
    if (!mps_work)
        return;
    MPS_HANDLE* h = _mpsHandles();
    for (int i = 0; i < mps_work->num_handles; i++)
        if (h[i].state == 2)
            MPS_Destroy(&h[i]);
    mps_work = nullptr;
}

// Takes the first free record (state 1) and marks it in use (state 2); null when none is free.
MPS_HANDLE* MPS_Create(void) {
    if (!mps_work)
        return nullptr;
    MPS_HANDLE* h = _mpsHandles();
    for (int i = 0; i < mps_work->num_handles; i++) {
        if (h[i].state != 1)
            continue;
        MPS_HANDLE* mps = &h[i];
        memset(mps, 0, sizeof *mps);
        mps->state = 2;
        mps->pket_len_field = 2;
        // Filling with 0xFF makes every field -1 until a header of that kind is decoded.
        memset(mps->pack, 0xFF, sizeof mps->pack);
        memset(mps->last_sys, 0xFF, sizeof mps->last_sys);
        memset(mps->sys, 0xFF, sizeof mps->sys);
        memset(mps->pket, 0xFF, sizeof mps->pket);
        mps->dechd = _mpsDecHdMpeg1;
        return mps;
    }
    return nullptr;
}

int MPS_Destroy(MPS_HANDLE* mps) {
    if (!_mpsIsValid(mps))
        return _mpsError(MPS_ERR_DESTROY);
    mps->state = 1;
    return 0;
}

int MPS_SetErrFn(MPS_HANDLE* mps, MPS_ERRFN func, void* user) {
    // A null handle selects the library's record, the one _mpsError fills and whose callback it
    // calls.
    if (!mps) {
        if (!mps_work)
            return MPS_ERR_SETERRFN;
        mps_work->err.func = func;
        mps_work->err.user = user;
        return 0;
    }
    if (!_mpsIsValid(mps))
        return _mpsError(MPS_ERR_SETERRFN);
    mps->err.func = func;
    mps->err.user = user;
    return 0;
}

int MPS_GetErrInf(MPS_HANDLE* mps, MPS_ERRINF* out) {
    if (!out || (mps && !_mpsIsValid(mps)) || (!mps && !mps_work))
        return _mpsError(MPS_ERR_GETERRINF);
    *out = mps ? mps->err : mps_work->err;
    return 0;
}

int MPS_SetPketLenField(MPS_HANDLE* mps, int width) {
    if (!_mpsIsValid(mps))
        return _mpsError(MPS_ERR_SETPKETLEN);
    // 2 selects a 16-bit packet length; any other width is read as 32 bits.
    mps->pket_len_field = width;
    return 0;
}

void MPS_SetSystemFn(MPS_HANDLE* mps, MPS_SYSFN func, void* user) {
    if (!_mpsIsValid(mps))
        return;
    mps->sys_fn = func;
    mps->sys_user = user;
}

void MPS_SetPsMapFn(MPS_HANDLE* mps, MPS_PSMAPFN func, void* user) {
    if (!_mpsIsValid(mps))
        return;
    mps->psmap_fn = func;
    mps->psmap_user = user;
}

void MPS_SetPesFn(MPS_HANDLE* mps, MPS_PESFN func, void* user) {
    if (!_mpsIsValid(mps))
        return;
    mps->pes_fn = func;
    mps->pes_user = user;
}

int MPS_DecHd(MPS_HANDLE* mps, const unsigned char* data, int size, int* used, int* kinds) {
    if (!_mpsIsValid(mps) || !used || !kinds)
        return _mpsError(MPS_ERR_DECHD);
    *used = 0;
    *kinds = 0;
    // Too little data is no error: the result is 0 with used and kinds both 0, so callers must
    // look at those.
    if (!data || size < 4)
        return 0;
    return mps->dechd(mps, data, size, used, kinds);
}

static int _mpsCopy(MPS_HANDLE* mps, int* out, const int32_t* values, size_t bytes, int code) {
    // Must precede the copy, as the getters pass null values for a null handle.
    if (!_mpsIsValid(mps) || !out)
        return _mpsError(code);
    memcpy(out, values, bytes);
    return 0;
}

int MPS_GetPackHd(MPS_HANDLE* mps, int out[4]) {
    return _mpsCopy(mps, out, mps ? mps->pack : nullptr, sizeof mps->pack, MPS_ERR_GETPACKHD);
}

int MPS_GetLastSysHd(MPS_HANDLE* mps, int out[8]) {
    return _mpsCopy(mps, out, mps ? mps->last_sys : nullptr, sizeof mps->last_sys, MPS_ERR_GETSYSHD);
}

int MPS_GetSysHd(MPS_HANDLE* mps, int out[8], int slot) {
    // Checked here because slot indexes the array before _mpsCopy runs.
    if (slot < 0 || slot > 2)
        return _mpsError(MPS_ERR_GETSYSHD);
    return _mpsCopy(mps, out, mps ? mps->sys[slot] : nullptr, sizeof mps->sys[slot], MPS_ERR_GETSYSHD);
}

int MPS_GetPketHd(MPS_HANDLE* mps, int out[10]) {
    return _mpsCopy(mps, out, mps ? mps->pket : nullptr, sizeof mps->pket, MPS_ERR_GETPKETHD);
}

int MPS_IsConformable(const unsigned char* data, int size) {
    if (!data)
        return 0;
    for (int i = 0; i + 4 <= size; i++) {
        if (MPS_CheckDelim(data + i) != MPS_DELIM_PACK)
            continue;
        // The first pack header alone decides: a next byte of 0x21 gives 1, 0x44 gives 0, and so
        // does a buffer ending right after the start code.
        return i + 4 < size && data[i + 4] < 0x40 ? 1 : 0;
    }
    return 0;
}

const char* MPS_GetVersionStr(void) {
    return mps_version_text;
}
