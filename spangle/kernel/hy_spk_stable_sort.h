// A stable sort for the depth orders: insertion sort over short runs, then
// bottom-up merges between the items and a scratch array of the same length.
// Items with equal keys keep their order, and the cost grows as n log n
// whatever order the items arrive in (a reversed list included).
#pragma once

#include <algorithm>

// Sorts items[0, count) ascending by keyOf(item); scratch holds count items.
template <typename T, typename KeyOf>
void SpkStableSortItems(T* items, T* scratch, int count, KeyOf keyOf) {
    constexpr int RUN = 16;
    for (int lo = 0; lo < count; lo += RUN) {
        const int hi = std::min(lo + RUN, count);
        for (int i = lo + 1; i < hi; ++i) {
            T item = items[i];
            const auto key = keyOf(item);
            int j = i;
            for (; j > lo && key < keyOf(items[j - 1]); --j) {
                items[j] = items[j - 1];
            }
            items[j] = item;
        }
    }
    T* from = items;
    T* to = scratch;
    for (int width = RUN; width < count; width *= 2) {
        for (int lo = 0; lo < count; lo += 2 * width) {
            const int mid = std::min(lo + width, count);
            const int hi = std::min(lo + 2 * width, count);
            int i = lo;
            int j = mid;
            int out = lo;
            // Runs already in order across the seam are copied as they are.
            if (j < hi && !(keyOf(from[j]) < keyOf(from[mid - 1]))) {
                std::copy(from + lo, from + hi, to + lo);
                continue;
            }
            while (i < mid && j < hi) {
                // The left run wins ties: that keeps the sort stable.
                to[out++] = keyOf(from[j]) < keyOf(from[i]) ? from[j++] : from[i++];
            }
            out = int(std::copy(from + i, from + mid, to + out) - to);
            std::copy(from + j, from + hi, to + out);
        }
        std::swap(from, to);
    }
    if (from != items) {
        std::copy(from, from + count, items);
    }
}
