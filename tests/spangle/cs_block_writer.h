// Writes CellSprite data blocks for tests: the "DBLK" header and the packed
// little-endian "SCNE" (families, casts, faces, patterns, banks, motions,
// tracks) and "TEXC" (crop lists) payloads.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace cstest {

// Takes 17 bytes in a block, because writeTrack emits the fields one by one and the struct's
// padding stays out.
struct Key {
    int8_t kind;
    uint32_t value;  // float, int or colour bytes by the track's type
    int32_t frame;
    float slopeOut = 0.0f;
    float slopeIn = 0.0f;
};

inline Key fkey(int8_t kind, float v, int32_t frame, float sOut = 0.0f, float sIn = 0.0f)
{
    uint32_t bits;
    // Copying the bytes keeps the float's bit pattern; a cast would convert the number and turn
    // 1.0f into 1 instead of 0x3F800000.
    memcpy(&bits, &v, 4);
    return Key{kind, bits, frame, sOut, sIn};
}
inline Key ikey(int8_t kind, int32_t v, int32_t frame)
{
    // A negative number keeps its two's complement bits, so -5 travels as 0xFFFFFFFB and reads
    // back as -5.
    return Key{kind, uint32_t(v), frame};
}
inline Key ckey(int8_t kind, uint8_t r, uint8_t g, uint8_t b, uint8_t a, int32_t frame)
{
    // Red sits in the lowest byte, so a little-endian write puts the bytes out in the order r, g,
    // b, a.
    return Key{kind, uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24, frame};
}

struct Track {
    bool loop = false;
    std::vector<Key> keys;
};

// Track numbers of a motion, in file order.
enum { T_POS_X, T_POS_Y, T_ROT, T_SCALE_X, T_SCALE_Y, T_COLOR, T_HIDE, T_PATTERN, T_CORNER0, T_USER0 = 12 };

// Takes 68 bytes in the payload: 17 values of four bytes each, with no marker between them.
struct Cast {
    int32_t matrix = 0;
    float px = 0, py = 0, sx = 1, sy = 1, rot = 0, pivx = 0, pivy = 0;
    int32_t flags = 0x1F;
    int32_t user[3] = {0, 0, 0};
    int32_t face = 0;
    int32_t extra1 = 0, child = -1, next = -1, extra2 = 0;
};

// Takes 50 fixed bytes, then two strings with a 4-byte prefix each, a 2-byte pattern count and 4
// bytes per pattern, so a default face is 60 bytes long.
struct Face {
    int8_t kind = 2, drawable = 1;
    int32_t w = 0, h = 0, tex = -1, crop = -1, discarded = 0, matrix = 0;
    uint8_t color[4] = {255, 255, 255, 255};
    uint8_t corners[4][4] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
    int32_t flags = 0;
    std::string text, name;
    std::vector<std::pair<uint16_t, uint16_t>> patterns;
};

struct Motion {
    int32_t id = 0;
    // T_CORNER0 is 8 and T_USER0 is 12, which leaves slots 8 to 11 and 12 to 14 to be reached by
    // adding an offset. The payload holds no track count, so all 15 are written even when empty.
    Track tracks[15];
};

struct Bank {
    int32_t end = 0;
    std::vector<Motion> motions;
};

struct Family {
    std::vector<Cast> casts;
    std::vector<Face> faces;
};

struct Scene {
    std::vector<Family> families;
    std::vector<Bank> banks;
};

struct Crop {
    int32_t id;
    float l, t, r, b;
};

struct CropList {
    int32_t picture = 0;
    std::string name;
    std::vector<Crop> crops;
};

// The typed writers copy a value as it lies in memory, so the output is little-endian on a
// little-endian host.
class Bytes {
public:
    std::vector<uint8_t> out;
    void raw(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
    void s8(int8_t v) { raw(&v, 1); }
    void u16(uint16_t v) { raw(&v, 2); }
    void i32(int32_t v) { raw(&v, 4); }
    void u32(uint32_t v) { raw(&v, 4); }
    void f32(float v) { raw(&v, 4); }
    // "ab" becomes 53 3E 02 00 61 62: marker, 16-bit length, then the text without a terminator.
    // An empty string still takes four bytes, and a text must stay below 65536 bytes for its
    // length to fit.
    void str(const std::string& s)
    {
        out.push_back(0x53);
        out.push_back(0x3E);
        u16(uint16_t(s.size()));
        raw(s.data(), s.size());
    }
};

// Puts the magic at offset 0, the tag at 4, the version at 8, the payload size at 12 and the
// payload at 16. Tests patch these offsets directly, so a change of the header must be followed
// there.
inline std::vector<uint8_t> block(const char* tag, const std::vector<uint8_t>& payload, int32_t version = 1)
{
    Bytes b;
    b.raw("DBLK", 4);
    b.raw(tag, 4);
    b.i32(version);
    b.i32(int32_t(payload.size()));
    b.raw(payload.data(), payload.size());
    return b.out;
}

inline void writeTrack(Bytes& b, const Track& t)
{
    b.s8(t.loop ? 1 : 0);
    b.u16(uint16_t(t.keys.size()));
    for (const Key& k : t.keys) {
        b.s8(k.kind);
        b.u32(k.value);
        b.i32(k.frame);
        b.f32(k.slopeOut);
        b.f32(k.slopeIn);
    }
}

inline std::vector<uint8_t> scenePayload(const Scene& s)
{
    Bytes b;
    b.u16(uint16_t(s.families.size()));
    for (const Family& f : s.families) {
        b.u16(uint16_t(f.casts.size()));
        for (const Cast& c : f.casts) {
            b.i32(c.matrix);
            b.f32(c.px);
            b.f32(c.py);
            b.f32(c.sx);
            b.f32(c.sy);
            b.f32(c.rot);
            b.f32(c.pivx);
            b.f32(c.pivy);
            b.i32(c.flags);
            for (int32_t u : c.user) {
                b.i32(u);
            }
            b.i32(c.face);
            b.i32(c.extra1);
            b.i32(c.child);
            b.i32(c.next);
            b.i32(c.extra2);
        }
        b.u16(uint16_t(f.faces.size()));
        for (const Face& fc : f.faces) {
            b.s8(fc.kind);
            b.s8(fc.drawable);
            b.i32(fc.w);
            b.i32(fc.h);
            b.i32(fc.tex);
            b.i32(fc.crop);
            b.i32(fc.discarded);
            b.i32(fc.matrix);
            b.raw(fc.color, 4);
            b.raw(fc.corners, 16);
            b.i32(fc.flags);
            b.str(fc.text);
            b.str(fc.name);
            b.u16(uint16_t(fc.patterns.size()));
            for (const auto& p : fc.patterns) {
                b.u16(p.first);
                b.u16(p.second);
            }
        }
    }
    b.u16(uint16_t(s.banks.size()));
    for (const Bank& bank : s.banks) {
        b.u16(uint16_t(bank.motions.size()));
        b.i32(bank.end);
        for (const Motion& m : bank.motions) {
            b.i32(m.id);
            for (const Track& t : m.tracks) {
                writeTrack(b, t);
            }
        }
    }
    return b.out;
}

inline std::vector<uint8_t> sceneBlock(const Scene& s)
{
    return block("SCNE", scenePayload(s));
}

inline std::vector<uint8_t> cropBlock(const std::vector<CropList>& lists)
{
    Bytes b;
    b.u16(uint16_t(lists.size()));
    for (const CropList& l : lists) {
        // The crop count comes before the picture and the name, but the crops follow after both,
        // 20 bytes each.
        b.u16(uint16_t(l.crops.size()));
        b.i32(l.picture);
        b.str(l.name);
        for (const Crop& c : l.crops) {
            b.i32(c.id);
            b.f32(c.l);
            b.f32(c.t);
            b.f32(c.r);
            b.f32(c.b);
        }
    }
    return block("TEXC", b.out);
}

// A "DBLK" chunk of the scene kit: the 16-byte chunk header (magic, data
// size, header size), then the block.
inline std::vector<uint8_t> chunkOf(const std::vector<uint8_t>& block)
{
    Bytes c;
    c.raw("DBLK", 4);
    c.u32(uint32_t(block.size()));
    c.u32(16);
    // Fills the header up to the 16 bytes announced just before, so that the block starts at
    // offset 16.
    c.u32(0);
    c.raw(block.data(), block.size());
    return c.out;
}

} // namespace cstest
