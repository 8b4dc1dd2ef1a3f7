// The simulated devices keep records of what the game sent them (packets,
// commands, port and bus accesses) for tests to read. The game sends some of
// them every frame and a cabinet runs for days, so each record keeps only its
// latest entries: once it holds VH_RECORD_MAX, the older half is dropped.
#pragma once

#include <cstddef>
#include <vector>

constexpr size_t VH_RECORD_MAX = 1024;

template <typename T>
void VhKeepRecent(std::vector<T>& record) {
    if (record.size() >= VH_RECORD_MAX) {
        record.erase(record.begin(), record.begin() + std::ptrdiff_t(record.size() / 2));
    }
}
