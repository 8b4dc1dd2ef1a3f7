// Builds model-library file images as the graphics layer reads them: an info
// chunk ("NLIF") naming the data chunk and the offset-list chunk, the data
// chunk whose word at byte 8 is its main object, the offset list, and "NEND".
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace hytest {

struct FileImage {
    std::vector<uint32_t> words;  // 4-byte aligned storage
    size_t size = 0;
    uint32_t dataOffset = 0;
    uint32_t listOffset = 0;
    uint32_t nendOffset = 0;

    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(words.data()); }
    uint32_t word(size_t offset) const {
        uint32_t w;
        std::memcpy(&w, reinterpret_cast<const uint8_t*>(words.data()) + offset, 4);
        return w;
    }
    void setWord(size_t offset, uint32_t value) { std::memcpy(bytes() + offset, &value, 4); }
};

// The data chunk's body after its 8-byte chunk header: the main object offset
// (from the chunk start), then the object's words. pointerWords name the
// object words (indices into objectWords) that hold offsets from the chunk start.
inline FileImage makeFileImage(const std::vector<uint32_t>& objectWords, const std::vector<uint32_t>& pointerWords,
                               const char* tag = "NLIF") {
    const uint32_t objectOffset = 16;  // tag, size, object offset, one pad word
    std::vector<uint32_t> data = {0, 0, objectOffset, 0};
    data.insert(data.end(), objectWords.begin(), objectWords.end());
    std::vector<uint32_t> list = {0, 0, uint32_t(pointerWords.size()), 0};
    for (uint32_t index : pointerWords) {
        list.push_back(objectOffset + 4 * index);
    }
    FileImage image;
    const uint32_t headerSize = 32;
    image.dataOffset = headerSize;
    image.listOffset = headerSize + uint32_t(data.size() * 4);
    image.nendOffset = image.listOffset + uint32_t(list.size() * 4);
    image.size = image.nendOffset + 16;
    image.words.assign(image.size / 4, 0);
    std::memcpy(image.bytes(), tag, 4);
    image.setWord(4, headerSize - 8);
    image.setWord(8, 2);
    image.setWord(12, image.dataOffset);
    image.setWord(20, image.listOffset);
    std::memcpy(image.bytes() + image.dataOffset, data.data(), data.size() * 4);
    std::memcpy(image.bytes() + image.dataOffset, "NLOB", 4);
    image.setWord(image.dataOffset + 4, uint32_t(data.size() * 4 - 8));
    std::memcpy(image.bytes() + image.listOffset, list.data(), list.size() * 4);
    std::memcpy(image.bytes() + image.listOffset, "NOF0", 4);
    image.setWord(image.listOffset + 4, uint32_t(list.size() * 4 - 8));
    std::memcpy(image.bytes() + image.nendOffset, "NEND", 4);
    image.setWord(image.nendOffset + 4, 8);
    return image;
}

}  // namespace hytest
