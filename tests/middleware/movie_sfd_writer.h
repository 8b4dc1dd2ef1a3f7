// Test writers of SFD movies: the 2048-byte SFD header pack in both versions,
// MPEG-1 packs of 2048 bytes carrying video, audio or private packets, and a
// KDX header as movies embed it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace sfdw {

using Bytes = std::vector<uint8_t>;

constexpr int kPack = 2048;

inline void putLe(Bytes& b, int at, uint32_t v, int n)
{
    for (int i = 0; i < n; i++)
        b[at + i] = (uint8_t)(v >> (8 * i));
}

inline void putBe(Bytes& b, int at, uint32_t v, int n)
{
    for (int i = 0; i < n; i++)
        b[at + i] = (uint8_t)(v >> (8 * (n - 1 - i)));
}

inline void putText(Bytes& b, int at, const std::string& s, int field)
{
    for (int i = 0; i < field && i < (int)s.size(); i++)
        b[at + i] = (uint8_t)s[i];
}

// MPEG-1 pack header (12 bytes) with a system clock of 0.
inline void packHeader(Bytes& b, int at, uint32_t mux_rate)
{
    const uint8_t h[12] = {0x00, 0x00, 0x01, 0xBA, 0x21, 0x00, 0x01, 0x00, 0x01,
                           (uint8_t)(0x80 | (mux_rate >> 15)), (uint8_t)(mux_rate >> 7),
                           (uint8_t)(((mux_rate & 0x7F) << 1) | 1)};
    memcpy(&b[at], h, 12);
}

// Common fields of a header in either version.
struct Header {
    int version = 1;           // 1 or 2
    uint32_t mux_rate = 1000;  // of the pack header
    int ver_major = 1, ver_minor = 10;     // bytes 56-57
    int mod_major = 0, mod_minor = 0;      // bytes 58-59 (version 2)
    std::string toolinf = "SFD Tool Ver.1.10";
    std::string comment = "test movie";
    std::string fname = "MOVIE.SFD";     // version 1
    std::string timstmp = "20080409";    // version 1
    uint32_t hdr_size = 2048;            // version 1
    uint8_t pack_type = 1;               // version 1
    uint16_t pketlen = 2;                // version 1
    uint32_t pack_size = 2048;
    uint8_t nelem[4] = {2, 1, 1, 0};
    uint32_t byte_rate = 0;
    uint32_t maxlen_aud = 0, maxlen_vid = 0, max_frm = 0;
    uint32_t max_picsiz = 0, avr_picsiz = 0;
    uint32_t diff_time = 0;              // version 2
};

// One stream of a header; fields that a version lacks are not written.
struct Stream {
    uint8_t id = 0;
    uint8_t codec = 0;
    std::string fname, timstmp;  // version 1
    // audio
    uint8_t layer = 0;     // version 1
    uint8_t nch = 0;
    uint32_t smphz = 0;
    uint8_t smpl_hi = 0;   // version 2
    uint32_t smpl_lo = 0;
    uint32_t abitrate = 0;
    // video
    uint32_t bitrate = 0;  // version 1: 16 bits; version 2: average
    uint32_t maxbitrate = 0;
    uint16_t width = 0, height = 0;
    uint8_t rate_code = 0;   // version 1
    uint16_t prate = 0;      // version 2, frames per 1000 s
    uint32_t picnum = 0;
    uint8_t ftr[8] = {0};    // bytes 32-39: flag, colour, picture type, flags, expand, GOP N, GOP M, fx
};

// The 24-byte marks at offset 32.
inline std::string mark(int version)
{
    return version == 1 ? std::string("SofdecStream            ") : std::string("SofdecStream2           ");
}

// One 2048-byte header pack. Streams go to the version's records in order:
// version 1 fills the 26 element records, version 2 puts ids 0xC0-0xDF in the
// audio records, 0xE0-0xEF in the video records and others in the private ones.
inline Bytes writeHeader(const Header& h, const std::vector<Stream>& streams)
{
    Bytes b(kPack, 0);
    packHeader(b, 0, h.mux_rate);
    b[12] = 0x00, b[13] = 0x00, b[14] = 0x01, b[15] = 0xBF;
    putBe(b, 16, kPack - 18, 2);
    putText(b, 32, mark(h.version), 24);
    b[56] = (uint8_t)h.ver_major;
    b[57] = (uint8_t)h.ver_minor;
    if (h.version == 1) {
        putText(b, 64, h.fname, 12);
        putText(b, 76, h.timstmp, 12);
        putText(b, 96, h.toolinf, 32);
        putLe(b, 128, h.hdr_size, 4);
        b[132] = h.pack_type;
        putLe(b, 136, h.pketlen, 2);
        putLe(b, 140, h.pack_size, 4);
        memcpy(&b[176], h.nelem, 4);
        putLe(b, 180, h.byte_rate, 4);
        putLe(b, 184, h.maxlen_aud, 4);
        putLe(b, 188, h.maxlen_vid, 4);
        putLe(b, 192, h.max_frm, 4);
        putLe(b, 196, h.max_picsiz, 4);
        putLe(b, 200, h.avr_picsiz, 4);
        putText(b, 224, h.comment, 64);
        int at = 384;
        for (const Stream& s : streams) {
            if (at + 64 > kPack)
                break;
            putText(b, at, s.fname, 12);
            putText(b, at + 12, s.timstmp, 12);
            b[at + 24] = s.id;
            b[at + 25] = s.codec;
            if (s.id >= 0xE0 && s.id <= 0xEF) {
                putLe(b, at + 26, s.bitrate, 2);
                putBe(b, at + 28, ((uint32_t)s.width << 12) | s.height, 3);
                b[at + 31] = s.rate_code;
            } else {
                b[at + 26] = s.layer;
                b[at + 27] = s.nch;
                putLe(b, at + 28, s.smphz, 4);
            }
            memcpy(&b[at + 32], s.ftr, 8);
            at += 64;
        }
        return b;
    }
    putBe(b, 18, h.pack_size, 2);
    b[58] = (uint8_t)h.mod_major;
    b[59] = (uint8_t)h.mod_minor;
    putText(b, 64, h.toolinf, 64);
    putText(b, 128, h.comment, 64);
    memcpy(&b[192], h.nelem, 4);
    putBe(b, 196, h.byte_rate, 4);
    putBe(b, 200, h.maxlen_aud, 4);
    putBe(b, 204, h.maxlen_vid, 4);
    putBe(b, 208, h.max_frm, 4);
    putBe(b, 212, h.max_picsiz, 4);
    putBe(b, 216, h.avr_picsiz, 4);
    putBe(b, 220, h.diff_time, 4);
    int aud = 448, vid = 960, prv = 1984;
    for (const Stream& s : streams) {
        if (s.id >= 0xC0 && s.id <= 0xDF && aud < 960) {
            b[aud] = s.id;
            b[aud + 1] = s.codec;
            putBe(b, aud + 2, ((uint32_t)s.nch << 20) | (s.smphz & 0xFFFFF), 3);
            b[aud + 5] = s.smpl_hi;
            putBe(b, aud + 6, s.smpl_lo, 4);
            putBe(b, aud + 10, s.abitrate, 4);
            aud += 16;
        } else if (s.id >= 0xE0 && s.id <= 0xEF && vid < 1984) {
            b[vid] = s.id;
            b[vid + 1] = s.codec;
            putBe(b, vid + 2, s.width, 2);
            putBe(b, vid + 4, s.height, 2);
            putBe(b, vid + 6, s.picnum, 4);
            putBe(b, vid + 10, s.prate, 2);
            putBe(b, vid + 12, s.bitrate, 4);
            putBe(b, vid + 16, s.maxbitrate, 4);
            memcpy(&b[vid + 32], s.ftr, 8);
            vid += 64;
        } else if (prv < kPack) {
            b[prv] = s.id;
            prv += 32;
        }
    }
    return b;
}

// A version 2 header as the tests' movies carry it: a 320 x 240 video
// stream at 23.976 frames per second and a stereo 44.1 kHz audio stream.
inline Header sampleHeader(uint32_t mux_rate, uint32_t byte_rate)
{
    Header h;
    h.version = 2;
    h.ver_major = 2;
    h.ver_minor = 10;
    h.toolinf = "SFD Creator Ver.2.30";
    h.mux_rate = mux_rate;
    h.byte_rate = byte_rate;
    h.nelem[0] = 2, h.nelem[1] = 1, h.nelem[2] = 1, h.nelem[3] = 0;
    h.max_frm = 300;
    return h;
}

inline std::vector<Stream> sampleStreams()
{
    Stream v;
    v.id = 0xE0;
    v.codec = 0x41;
    v.width = 320;
    v.height = 240;
    v.prate = 23976;
    v.ftr[0] = 1;
    v.ftr[1] = 5;
    Stream a;
    a.id = 0xC0;
    a.codec = 0x21;
    a.nch = 2;
    a.smphz = 44100;
    return {a, v};
}

// Packs of 2048 bytes carrying the payload in packets of one stream: each
// pack holds one packet (header without time stamps) and, at the end, a
// padding packet or stuffing bytes to fill the pack.
inline Bytes writePackets(uint8_t id, const Bytes& payload, uint32_t mux_rate)
{
    Bytes out;
    const bool plain = id == 0xBF || id == 0xBE;  // private 2 and padding have no header fields
    const int head = plain ? 6 : 7;
    const int room = kPack - 12 - head;
    size_t pos = 0;
    while (pos < payload.size()) {
        Bytes p(kPack, 0xFF);
        packHeader(p, 0, mux_rate);
        int n = (int)std::min<size_t>(room, payload.size() - pos);
        int gap = room - n;
        int stuff = gap > 0 && gap < 6 && !plain ? gap : 0;
        if (gap > 0 && gap < 6 && plain) {
            n -= 6 - gap;  // leave room for a padding packet
            gap = 6;
        }
        int at = 12;
        p[at] = 0, p[at + 1] = 0, p[at + 2] = 1, p[at + 3] = id;
        putBe(p, at + 4, (uint32_t)(head - 6 + stuff + n), 2);
        at += 6;
        at += stuff;  // stuffing bytes are 0xFF already
        if (!plain)
            p[at++] = 0x0F;
        memcpy(&p[at], payload.data() + pos, n);
        at += n;
        if (kPack - at >= 6) {
            p[at] = 0, p[at + 1] = 0, p[at + 2] = 1, p[at + 3] = 0xBE;
            putBe(p, at + 4, (uint32_t)(kPack - at - 6), 2);
        }
        out.insert(out.end(), p.begin(), p.end());
        pos += n;
    }
    return out;
}

// A KDX header as embedded in movies: 288 bytes, 0x80 0x00 first, channels in
// byte 7, the sampling rate big-endian in bytes 8-11 and "(c)CRI" at 282.
inline Bytes kdxHeader(int nch, uint32_t rate)
{
    Bytes h(288, 0);
    h[0] = 0x80;
    h[1] = 0x00;
    putBe(h, 2, 288 - 4, 2);
    h[4] = 3;
    h[5] = 18;
    h[6] = 4;
    h[7] = (uint8_t)nch;
    putBe(h, 8, rate, 4);
    const uint8_t tail[6] = {0x28, 0x63, 0x29, 0x43, 0x52, 0x49};
    memcpy(&h[282], tail, 6);
    return h;
}

inline void append(Bytes& to, const Bytes& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

}  // namespace sfdw
