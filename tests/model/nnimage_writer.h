// Lays out model-library records as files store them: one block in which
// every pointer field holds an offset from the block's start, plus the offset
// list naming those fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace nntest {

class ImageWriter {
public:
    // Appends zeroed bytes aligned to 4 and returns their offset.
    uint32_t reserve(size_t bytes)
    {
        const uint32_t off = static_cast<uint32_t>(bytes_.size());
        bytes_.resize(off + ((bytes + 3) & ~size_t(3)), 0);
        return off;
    }
    template <typename T>
    uint32_t add(const T& record)
    {
        return addArray(&record, 1);
    }
    template <typename T>
    uint32_t addArray(const T* records, size_t count)
    {
        const uint32_t off = reserve(sizeof(T) * count);
        if (count > 0)
            std::memcpy(bytes_.data() + off, records, sizeof(T) * count);
        return off;
    }
    uint32_t addString(const char* text)
    {
        const size_t n = std::strlen(text) + 1;
        const uint32_t off = reserve(n);
        std::memcpy(bytes_.data() + off, text, n);
        return off;
    }
    // Stores the target's offset in the pointer field at field and lists the
    // field for relocation.
    void link(uint32_t field, uint32_t target)
    {
        std::memcpy(bytes_.data() + field, &target, 4);
        offsets_.push_back(field);
    }
    template <typename T>
    void set(uint32_t off, const T& value)
    {
        std::memcpy(bytes_.data() + off, &value, sizeof(T));
    }
    template <typename T>
    T get(uint32_t off) const
    {
        T v;
        std::memcpy(&v, bytes_.data() + off, sizeof(T));
        return v;
    }
    size_t size() const { return bytes_.size(); }
    const std::vector<uint32_t>& offsets() const { return offsets_; }
    std::vector<uint32_t>& offsets() { return offsets_; }

    // The image in 4-byte-aligned memory, as a loader holds it.
    std::vector<uint32_t> image() const
    {
        std::vector<uint32_t> words(bytes_.size() / 4);
        std::memcpy(words.data(), bytes_.data(), bytes_.size());
        return words;
    }

private:
    std::vector<uint8_t> bytes_;
    std::vector<uint32_t> offsets_;
};

}  // namespace nntest
