// Builds model-library file images with several data chunks, as the light
// and camera motions read them: an info chunk ("NLIF": chunk count, data
// offset, offset-list offset), the data chunks (each body starting with its
// record's offset from the first data chunk), the offset list ("NOF0") and "NEND".
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace hytest {

struct ChunkLayout {
    std::string tag;
    std::vector<uint32_t> words;     // the chunk's record and whatever it points to
    std::vector<uint32_t> pointers;  // indices of words holding the index of another word of this chunk
    uint32_t recordWord = 0;         // index of the record's first word
};

struct ChunkImage {
    std::vector<uint32_t> storage;
    size_t size = 0;
    uint32_t base = 0;                 // offset of the first data chunk
    std::vector<uint32_t> chunkOffset;  // offset of each data chunk

    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(storage.data()); }
    void setWord(size_t offset, uint32_t value) { std::memcpy(bytes() + offset, &value, 4); }
    uint32_t word(size_t offset) const {
        uint32_t w;
        std::memcpy(&w, reinterpret_cast<const uint8_t*>(storage.data()) + offset, 4);
        return w;
    }
    // Offset of word index of chunk c in the image.
    uint32_t wordOffset(size_t c, uint32_t index) const { return chunkOffset[c] + 16 + 4 * index; }
};

inline ChunkImage makeChunkImage(const std::vector<ChunkLayout>& chunks) {
    const uint32_t headerSize = 32;
    ChunkImage image;
    image.base = headerSize;
    uint32_t at = headerSize;
    for (const ChunkLayout& c : chunks) {
        image.chunkOffset.push_back(at);
        at += 16 + 4 * uint32_t(c.words.size());
    }
    std::vector<uint32_t> entries;
    for (size_t i = 0; i < chunks.size(); i++) {
        for (uint32_t p : chunks[i].pointers) {
            entries.push_back(image.wordOffset(i, p) - image.base);
        }
    }
    const uint32_t listOffset = at;
    at += 16 + 4 * uint32_t(entries.size());
    const uint32_t nendOffset = at;
    image.size = nendOffset + 16;
    image.storage.assign(image.size / 4, 0);

    std::memcpy(image.bytes(), "NLIF", 4);
    image.setWord(4, headerSize - 8);
    image.setWord(8, uint32_t(chunks.size()) + 2);
    image.setWord(12, image.base);
    image.setWord(20, listOffset);
    for (size_t i = 0; i < chunks.size(); i++) {
        const ChunkLayout& c = chunks[i];
        const uint32_t off = image.chunkOffset[i];
        std::memcpy(image.bytes() + off, c.tag.data(), 4);
        image.setWord(off + 4, 8 + 4 * uint32_t(c.words.size()));
        image.setWord(off + 8, image.wordOffset(i, c.recordWord) - image.base);
        for (size_t w = 0; w < c.words.size(); w++) {
            image.setWord(image.wordOffset(i, uint32_t(w)), c.words[w]);
        }
        for (uint32_t p : c.pointers) {
            image.setWord(image.wordOffset(i, p), image.wordOffset(i, c.words[p]) - image.base);
        }
    }
    std::memcpy(image.bytes() + listOffset, "NOF0", 4);
    image.setWord(listOffset + 4, 8 + 4 * uint32_t(entries.size()));
    image.setWord(listOffset + 8, uint32_t(entries.size()));
    for (size_t e = 0; e < entries.size(); e++) {
        image.setWord(listOffset + 16 + 4 * e, entries[e]);
    }
    std::memcpy(image.bytes() + nendOffset, "NEND", 4);
    image.setWord(nendOffset + 4, 8);
    return image;
}

inline uint32_t floatWord(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

}  // namespace hytest
