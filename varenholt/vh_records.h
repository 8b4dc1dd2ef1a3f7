// The simulated devices keep records of what the game sent them (packets,
// commands, port and bus accesses) for tests to read. The game sends some of
// them every frame and a cabinet runs for days, so each record keeps only its
// latest VH_RECORD_MAX entries: once full, an entry in drops the oldest. The
// record takes room for all of them with its first entry, so that a full
// record holds the same memory from then on (a record that dropped half its
// entries at a time, or grew its room as it filled, moved the heap's counts
// by hundreds of blocks from one attract cycle to the next).
#pragma once

#include <cstddef>
#include <vector>

constexpr size_t VH_RECORD_MAX = 1024;

// Called before each entry is added.
template <typename T>
void VhKeepRecent(std::vector<T>& record) {
    if (record.capacity() < VH_RECORD_MAX) {
        record.reserve(VH_RECORD_MAX);
    }
    if (record.size() >= VH_RECORD_MAX) {
        record.erase(record.begin(), record.begin() + std::ptrdiff_t(record.size() - VH_RECORD_MAX + 1));
    }
}
