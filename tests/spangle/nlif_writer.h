// Writes model-library files ("NLIF") for the kit's tests: the header, the
// chunk list, records placed after it whose pointer fields are stored as
// offsets from the data base, and the offset list naming those fields; the
// file is wrapped in a data chunk as the essence factory receives it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "spangle/kernel/hy_spk_chunk.h"

namespace nlif {

inline constexpr uint32_t kHeaderSize = 32;     // the data base's offset in the file
inline constexpr uint32_t kChunkHeaderSize = 16;

// A file in memory, 4-byte aligned, inside a chunk of kChunkHeaderSize.
struct Chunk {
    std::vector<uint32_t> words;
    uint32_t fileSize = 0;

    SpChunk* chunk() { return reinterpret_cast<SpChunk*>(words.data()); }
    uint8_t* file() { return reinterpret_cast<uint8_t*>(words.data()) + kChunkHeaderSize; }
    uint8_t* base() { return file() + kHeaderSize; }
    uint32_t word(uint32_t fileOffset) {
        uint32_t w;
        std::memcpy(&w, file() + fileOffset, 4);
        return w;
    }
    void setWord(uint32_t fileOffset, uint32_t v) { std::memcpy(file() + fileOffset, &v, 4); }
    // Address of a record by its offset from the data base.
    template <typename T>
    T* at(uint32_t baseOffset) {
        return reinterpret_cast<T*>(base() + baseOffset);
    }
};

class Writer {
public:
    // A record of the given bytes; returns its index. Records lie after the
    // chunk list, 4-byte aligned, in the order added.
    int record(const void* bytes, size_t n) {
        std::vector<uint8_t> r(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + n);
        r.resize((n + 3) & ~size_t(3));
        records_.push_back(r);
        return int(records_.size()) - 1;
    }
    template <typename T>
    int record(const T& value) {
        return record(&value, sizeof(T));
    }
    // The word at byte `field` of record `from` points at byte `within` of record `to`.
    void pointer(int from, uint32_t field, int to, uint32_t within = 0) { pointers_.push_back({from, field, to, within}); }
    // A chunk of the list whose record is `rec` (-1: record offset 0). Every
    // chunk takes 16 bytes (header, record offset, a spare word); bodySize is
    // the size stored, 8 unless a test stores a wrong one.
    void chunk(const char* tag, int rec = -1, int32_t bodySize = 8) { chunks_.push_back({tag, rec, bodySize}); }
    // Extra offset-list entries, as stored (low bits included).
    void rawEntry(uint32_t entry) { raw_.push_back(entry); }
    // Overrides of the header's chunk count.
    void count(int32_t c) { count_ = c; countSet_ = true; }

    uint32_t recordOffset(int rec) const { return offsets_.at(size_t(rec)); }

    Chunk build(const char* magic = "NLIF") {
        const uint32_t listBytes = 16 * uint32_t(chunks_.size());
        offsets_.clear();
        uint32_t at = listBytes;
        for (const auto& r : records_) {
            offsets_.push_back(at);
            at += uint32_t(r.size());
        }
        std::vector<uint8_t> data(at, 0);
        uint32_t c0 = 0;
        for (const Chunk_& c : chunks_) {
            std::memcpy(data.data() + c0, c.tag.data(), 4);
            put(data, c0 + 4, uint32_t(c.body));
            put(data, c0 + 8, c.rec >= 0 ? offsets_[size_t(c.rec)] : 0);
            c0 += 16;
        }
        for (size_t i = 0; i < records_.size(); ++i) {
            std::memcpy(data.data() + offsets_[i], records_[i].data(), records_[i].size());
        }
        std::vector<uint32_t> entries;
        for (const Pointer& p : pointers_) {
            const uint32_t field = offsets_[size_t(p.from)] + p.field;
            put(data, field, offsets_[size_t(p.to)] + p.within);
            entries.push_back(field);
        }
        entries.insert(entries.end(), raw_.begin(), raw_.end());
        const uint32_t listAt = kHeaderSize + uint32_t(data.size());
        const uint32_t fileSize = listAt + 16 + uint32_t(entries.size()) * 4;
        Chunk out;
        out.fileSize = fileSize;
        out.words.assign((kChunkHeaderSize + fileSize) / 4, 0);
        uint8_t* chunk = reinterpret_cast<uint8_t*>(out.words.data());
        std::memcpy(chunk, "NLIF", 4);
        std::memcpy(chunk + 4, &fileSize, 4);
        const uint32_t headerSize = kChunkHeaderSize;
        std::memcpy(chunk + 8, &headerSize, 4);
        uint8_t* f = out.file();
        std::memcpy(f, magic, 4);
        out.setWord(4, kHeaderSize - 8);
        out.setWord(8, uint32_t(countSet_ ? count_ : int32_t(chunks_.size())));
        out.setWord(12, kHeaderSize);
        out.setWord(20, listAt);
        std::memcpy(f + kHeaderSize, data.data(), data.size());
        std::memcpy(f + listAt, "NOF0", 4);
        out.setWord(listAt + 4, 8 + uint32_t(entries.size()) * 4);
        out.setWord(listAt + 8, uint32_t(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i) {
            out.setWord(listAt + 16 + uint32_t(i) * 4, entries[i]);
        }
        return out;
    }

private:
    struct Chunk_ {
        std::string tag;
        int rec;
        int32_t body;
    };
    struct Pointer {
        int from;
        uint32_t field;
        int to;
        uint32_t within;
    };
    static void put(std::vector<uint8_t>& d, uint32_t at, uint32_t v) { std::memcpy(d.data() + at, &v, 4); }

    std::vector<std::vector<uint8_t>> records_;
    std::vector<Chunk_> chunks_;
    std::vector<Pointer> pointers_;
    std::vector<uint32_t> raw_;
    std::vector<uint32_t> offsets_;
    int32_t count_ = 0;
    bool countSet_ = false;
};

}  // namespace nlif
