// Test-side writer of KIX streams: the 6144-byte header with its phrase,
// song and track tables, tag P data chunks and the closing tag E chunk.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kixtest {

struct Phrase {
    uint32_t offset, length, nsmpl, fourth;
};
struct Track {
    uint32_t rate;
    uint8_t nch;
};

inline void Be32(std::string& s, size_t at, uint32_t v)
{
    s[at] = (char)(v >> 24);
    s[at + 1] = (char)(v >> 16);
    s[at + 2] = (char)(v >> 8);
    s[at + 3] = (char)v;
}
inline void Be16(std::string& s, size_t at, uint16_t v)
{
    s[at] = (char)(v >> 8);
    s[at + 1] = (char)v;
}

// A header of 6144 bytes whose size field says sizeField (6136 normally);
// the closing mark sits at sizeField + 2.
inline std::string Header(const std::vector<Phrase>& ph, const std::vector<Track>& tr, int nsong = 1,
                          uint32_t sizeField = 6136, int ntrField = -1)
{
    std::string s(6144, '\0');
    s.replace(0, 4, "AIXF");
    Be32(s, 4, sizeField);
    s[8] = 1;
    s[9] = 2;
    Be16(s, 10, 300);
    Be32(s, 12, 0x12345678);
    Be16(s, 24, (uint16_t)ph.size());
    size_t p = 32;
    for (const Phrase& f : ph) {
        Be32(s, p, f.offset);
        Be32(s, p + 4, f.length);
        Be32(s, p + 8, f.nsmpl);
        Be32(s, p + 12, f.fourth);
        p += 16;
    }
    s[p] = (char)nsong;
    p += 8;
    for (int i = 0; i < nsong && i < 4; i++, p += 8)
        for (int k = 0; k < 4; k++)
            Be16(s, p + 2 * (size_t)k, (uint16_t)(i * 10 + k));
    if (nsong > 4)
        p += 8 * (size_t)(nsong - 4);
    s[p] = (char)(ntrField < 0 ? (int)tr.size() : ntrField);
    p += 8;
    for (const Track& t : tr) {
        Be32(s, p, t.rate);
        s[p + 4] = (char)t.nch;
        p += 8;
    }
    if (sizeField + 8 <= s.size())
        s.replace(sizeField + 2, 6, "\x28\x63\x29\x43\x52\x49");
    return s;
}

// A tag P chunk of track tr; pad adds bytes behind the data, and len
// overrides the data length field.
inline std::string Chunk(int tr, const std::string& data, uint32_t value = 0, size_t pad = 0, int len = -1)
{
    std::string s(16, '\0');
    s.replace(0, 4, "AIXP");
    Be32(s, 4, (uint32_t)(data.size() + pad + 8));
    s[8] = (char)tr;
    Be16(s, 10, (uint16_t)(len < 0 ? (int)data.size() : len));
    Be32(s, 12, value);
    return s + data + std::string(pad, '\0');
}

inline std::string End() { return std::string("AIXE") + std::string("\0\0\0\x08", 4) + std::string(8, '\0'); }

}  // namespace kixtest

namespace kixtest {

// A whole KIX stream: phrase p carries, for every track t, the complete stream
// kdx[p][t], cut into chunks of at most `piece` bytes taken from the tracks in
// turn and closed by a tag E chunk; every phrase fills whole 2048-byte sectors.
inline std::string Stream(const std::vector<std::vector<std::string>>& kdx, const std::vector<Track>& tr,
                          const std::vector<uint32_t>& nsmpl, size_t piece = 2048)
{
    std::vector<Phrase> ph;
    std::string body;
    uint32_t at = 6144;
    for (size_t p = 0; p < kdx.size(); p++) {
        std::string b;
        for (size_t pos = 0;; pos += piece) {
            bool any = false;
            for (size_t t = 0; t < kdx[p].size(); t++)
                if (pos < kdx[p][t].size()) {
                    b += Chunk((int)t, kdx[p][t].substr(pos, piece));
                    any = true;
                }
            if (!any)
                break;
        }
        b += End();
        b.resize((b.size() + 2047) / 2048 * 2048, '\0');
        ph.push_back(Phrase{at, (uint32_t)b.size(), nsmpl[p], 0});
        at += (uint32_t)b.size();
        body += b;
    }
    return Header(ph, tr) + body;
}

}  // namespace kixtest
