// Test-side LLZ encoder: a bit writer for hand-made token streams and a greedy
// compressor whose files the decoder reads from the end, with the first 256
// bytes stored uncoded at the file's end.
#pragma once
#include <cstdint>
#include <vector>

// Tokens in the order the decoder reads them (the first token makes the last
// output byte). stream() gives the bytes as they lie in the file.
class LlzBitWriter {
public:
    void bits(uint32_t value, int count);
    void literal(uint8_t byte);
    // A back reference: the 13-bit d (distance - 3) and a length of 3 or more.
    void reference(uint32_t d, uint32_t length);
    std::vector<uint8_t> stream() const;

private:
    std::vector<uint8_t> seq_;
    int used_ = 0;  // bits used in the last byte of seq_
};

// A whole compressed file around a coded stream of the data after its first
// 256 bytes; the data must be at least 256 bytes long.
std::vector<uint8_t> llzFile(const std::vector<uint8_t>& raw256, const std::vector<uint8_t>& stream,
                             uint32_t decodedSize);
// Compresses data (at least 256 bytes) with greedy back references.
std::vector<uint8_t> llzCompress(const std::vector<uint8_t>& data);
