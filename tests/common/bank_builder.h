// Test writer of whole data banks: a test names the entries it cares about
// (cell-sprite scenes and crop sets, small DDS textures, "MBUN" text banks,
// font archives, effect data, raw chunks) and every other entry up to the
// highest named one is a small placeholder scene, so a test can use entry
// 212 of bank 112 without building the others. The bank is packed with the
// system's chunk-archive writer into one list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "system/iz_chunk.h"
#include "system/iz_chunk_array.h"
#include "tests/graphics/font_blocks.h"
#include "tests/graphics/tex_dds_writer.h"
#include "tests/spangle/cs_block_writer.h"
#include "tests/toolkit/mbun_writer.h"

namespace bankbuild {

// A chunk: tag, data size, header size, flags 0, then the body.
inline std::vector<uint8_t> chunk(const char* tag, const std::vector<uint8_t>& body, uint32_t headerSize = 16) {
    std::vector<uint8_t> c(headerSize, 0);
    std::memcpy(c.data(), tag, 4);
    const uint32_t words[2] = {uint32_t(body.size()), headerSize};
    std::memcpy(c.data() + 4, words, 8);
    c.insert(c.end(), body.begin(), body.end());
    return c;
}

// Gives a block whose first `headerSize` bytes are free for a chunk header
// (the font blocks and "MBUN" banks are laid out so) its tag and sizes.
inline std::vector<uint8_t> asChunk(const char* tag, std::vector<uint8_t> block, uint32_t headerSize) {
    std::memcpy(block.data(), tag, 4);
    const uint32_t words[3] = {uint32_t(block.size() - headerSize), headerSize, 0};
    std::memcpy(block.data() + 4, words, 12);
    return block;
}

// The archive of the chunk lists, as the system's writer lays it out.
inline std::vector<uint8_t> pack(const std::vector<std::vector<std::vector<uint8_t>>>& lists) {
    IzChunkArray builder;
    std::vector<std::vector<uint8_t>> copies;
    size_t total = 0;
    for (const auto& l : lists) {
        total += l.size();
    }
    copies.reserve(total);
    for (size_t l = 0; l < lists.size(); l++) {
        for (const std::vector<uint8_t>& c : lists[l]) {
            copies.push_back(c);
            builder.AttachChunk(reinterpret_cast<IzChunk*>(copies.back().data()), unsigned(l));
        }
    }
    std::vector<uint32_t> out((builder.GetSize() + 3) / 4, 0);
    builder.AttachOutAdr(out.data());
    builder.Out();
    std::vector<uint8_t> bytes(out.size() * 4);
    std::memcpy(bytes.data(), out.data(), bytes.size());
    return bytes;
}

// A scene with no cast and one animation bank of end frame 1.
inline cstest::Scene placeholderScene() {
    cstest::Scene s;
    s.banks.push_back(cstest::Bank{1, {}});
    return s;
}

// One picture cast per entry of `cells`: a face of w x h texels at (x, y)
// showing crop `crop` of picture 0, visible; `flags` are the face flags.
struct Cell {
    float x, y;
    int32_t w, h;
    uint16_t crop = 1;
    int32_t flags = 0;
    uint8_t corners[4][4] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
    bool hidden = false;
};

// A scene of the cells (siblings of one family) with `banks` animation
// banks that all animate every cell; bank b has end frame ends[b] (ends
// shorter than banks: the last end repeats). The cells stand still.
inline cstest::Scene cellScene(const std::vector<Cell>& cells, const std::vector<int32_t>& ends, int banks = 1) {
    cstest::Scene s;
    cstest::Family f;
    for (size_t i = 0; i < cells.size(); i++) {
        cstest::Cast c;
        c.matrix = int32_t(i + 1);
        c.face = int32_t(i);
        c.next = i + 1 < cells.size() ? int32_t(i + 1) : -1;
        f.casts.push_back(c);
        cstest::Face face;
        face.matrix = int32_t(i);
        face.w = cells[i].w;
        face.h = cells[i].h;
        face.flags = cells[i].flags;
        std::memcpy(face.corners, cells[i].corners, sizeof(face.corners));
        face.patterns = {{0, cells[i].crop}};
        f.faces.push_back(face);
    }
    s.families.push_back(f);
    for (int b = 0; b < banks; b++) {
        cstest::Bank bank;
        bank.end = ends.empty() ? 0 : ends[size_t(b) < ends.size() ? size_t(b) : ends.size() - 1];
        for (size_t i = 0; i < cells.size(); i++) {
            cstest::Motion m;
            m.id = int32_t(i + 1);
            m.tracks[cstest::T_POS_X].keys = {cstest::fkey(2, cells[i].x, 0)};
            m.tracks[cstest::T_POS_Y].keys = {cstest::fkey(2, cells[i].y, 0)};
            m.tracks[cstest::T_HIDE].keys = {cstest::ikey(2, cells[i].hidden ? 1 : 0, 0)};
            m.tracks[cstest::T_PATTERN].keys = {cstest::ikey(2, 0, 0)};
            bank.motions.push_back(m);
        }
        s.banks.push_back(bank);
    }
    return s;
}

// A font of square glyphs of `edge` pixels (4 bits a pixel) for the given
// characters, every pixel of each glyph at level `level`.
struct FontLayout {
    unsigned edge = 16;
    std::vector<uint16_t> chars;
    unsigned level = 15;
};

// The font archive of a data-bank entry: list 0 holds the Unicode code
// table, the glyphs and the "MBUN" text bank of the lines.
inline std::vector<uint8_t> fontArchive(const FontLayout& font, const std::vector<std::u16string>& lines) {
    fonttest::Chars chars;
    for (uint16_t c : font.chars) {
        chars.push_back({c, fonttest::Pixels(size_t(font.edge) * font.edge, font.level)});
    }
    const fonttest::Pair pair = fonttest::unicodePair(font.edge, font.edge, 5, chars);
    const std::vector<uint8_t> table = asChunk("HFUT", pair.table, 24);
    const std::vector<uint8_t> glyphs = asChunk("HFUG", pair.glyphs, 16);
    const std::vector<uint8_t> text = asChunk("MBUN", mbuntest::writeBank(lines).bytes, 16);
    return pack({{table, glyphs, text}});
}

// A 32-bit DDS texture of w x h texels given as ARGB words, row by row from the file's first row.
inline std::vector<uint8_t> ddsTexture(unsigned w, unsigned h, const std::vector<uint32_t>& argb) {
    textest::DdsFile f = textest::writeDds(textest::rgbaLayout(w, h));
    const textest::DdsLevel* l = f.find(0, 0);
    std::vector<uint32_t> texels = argb;
    texels.resize(size_t(w) * h, 0);
    std::memcpy(f.bytes.data() + l->offset, texels.data(), l->size);
    return f.bytes;
}

class BankBuilder {
public:
    BankBuilder& scene(int entry, const cstest::Scene& s) {
        return put(entry, chunk("HCSA", cstest::sceneBlock(s)));
    }
    BankBuilder& crops(int entry, const std::vector<cstest::CropList>& lists) {
        return put(entry, chunk("HCSC", cstest::cropBlock(lists)));
    }
    BankBuilder& texture(int entry, unsigned w, unsigned h, const std::vector<uint32_t>& argb) {
        return put(entry, chunk("HTEX", ddsTexture(w, h, argb)));
    }
    BankBuilder& font(int entry, const FontLayout& layout, const std::vector<std::u16string>& lines) {
        return put(entry, chunk("HNFN", fontArchive(layout, lines)));
    }
    // Effect data ("ABDA") or its resource package ("ABRS") written by the effect writer.
    BankBuilder& effect(int entry, const std::vector<uint8_t>& body, const char* tag = "ABDA") {
        return put(entry, chunk(tag, body));
    }
    BankBuilder& raw(int entry, const std::vector<uint8_t>& wholeChunk) { return put(entry, wholeChunk); }

    int count() const { return entries_.empty() ? 0 : entries_.rbegin()->first + 1; }

    // The bank file: entries 0 to the highest named one, placeholders between
    // (their chunk headers carrying `fillerFlags`).
    std::vector<uint8_t> build(uint16_t fillerFlags = 0) const {
        std::vector<uint8_t> filler = chunk("HCSA", cstest::sceneBlock(placeholderScene()));
        std::memcpy(filler.data() + offsetof(IzChunk, flags), &fillerFlags, sizeof(fillerFlags));
        std::vector<std::vector<uint8_t>> list;
        for (int i = 0; i < count(); i++) {
            auto at = entries_.find(i);
            list.push_back(at != entries_.end() ? at->second : filler);
        }
        return pack({list});
    }

private:
    BankBuilder& put(int entry, const std::vector<uint8_t>& c) {
        entries_[entry] = c;
        return *this;
    }
    std::map<int, std::vector<uint8_t>> entries_;
};

}  // namespace bankbuild
