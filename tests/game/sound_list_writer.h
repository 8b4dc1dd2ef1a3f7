// Writer of the demonstration's sound-list files: a 12-byte header (a spare
// word, the offset of the first record, the record count) and one 40-byte
// record per movie frame (four ids, four volumes, four slots, the count).
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace soundlist {

struct Record {
    int32_t ids[4] = {};
    float volumes[4] = {};
    int8_t slots[4] = {};
    int8_t count = 0;
    uint8_t pad[3] = {};
};
static_assert(sizeof(Record) == 40, "the file's record size");

struct Sound {
    int32_t id;
    float volume;
    int8_t slot;
};

// A record of up to four sounds, its count the number given.
inline Record record(std::initializer_list<Sound> sounds)
{
    Record r;
    for (const Sound& s : sounds) {
        if (r.count == 4)
            break;
        r.ids[r.count] = s.id;
        r.volumes[r.count] = s.volume;
        r.slots[r.count] = s.slot;
        r.count++;
    }
    return r;
}

// The file: header, then the records from byte `offset` (at least 12).
inline std::vector<uint8_t> file(const std::vector<Record>& records, uint32_t offset = 12)
{
    std::vector<uint8_t> bytes(offset + records.size() * sizeof(Record), 0);
    const uint32_t header[3] = {0, offset, uint32_t(records.size())};
    std::memcpy(bytes.data(), header, sizeof(header));
    if (!records.empty())
        std::memcpy(bytes.data() + offset, records.data(), records.size() * sizeof(Record));
    return bytes;
}

}  // namespace soundlist
