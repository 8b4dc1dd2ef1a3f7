// A stable sort for the depth orders. Short lists take an insertion sort;
// longer ones a least-significant-digit radix sort of (key, item) pairs, one
// pass for each byte of the key in which the keys differ. Items with equal
// keys keep their order, and the cost grows linearly with the count whatever
// order the items arrive in (a reversed list included); the pairs keep each
// key beside its item, so no pass reads the items' keys through pointers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

// Sorts items[0, count) ascending by keyOf(item), an unsigned integer;
// scratch holds count items (the radix passes keep their pairs in buffers of
// the calling thread, grown to the longest list it has sorted).
template <typename T, typename KeyOf>
void SpkStableSortItems(T* items, T* scratch, int count, KeyOf keyOf) {
    using K = std::decay_t<decltype(keyOf(items[0]))>;
    static_assert(std::is_unsigned<K>::value, "keys are unsigned integers");
    constexpr int INSERTION_MAX = 32;
    if (count <= INSERTION_MAX) {
        for (int i = 1; i < count; ++i) {
            T item = items[i];
            const K key = keyOf(item);
            int j = i;
            for (; j > 0 && key < keyOf(items[j - 1]); --j) {
                items[j] = items[j - 1];
            }
            items[j] = item;
        }
        return;
    }
    (void)scratch;
    struct Keyed {
        K key;
        T item;
    };
    constexpr int BYTES = int(sizeof(K));
    thread_local std::vector<Keyed> bufferA, bufferB;
    if (bufferA.size() < size_t(count)) {
        bufferA.resize(size_t(count));
        bufferB.resize(size_t(count));
    }
    Keyed* from = bufferA.data();
    Keyed* to = bufferB.data();
    // Every byte's histogram in one reading of the keys.
    uint32_t counts[BYTES][256] = {};
    for (int i = 0; i < count; ++i) {
        const K key = keyOf(items[i]);
        from[i] = {key, items[i]};
        for (int d = 0; d < BYTES; ++d) {
            counts[d][(key >> (8 * d)) & 0xFF]++;
        }
    }
    for (int d = 0; d < BYTES; ++d) {
        uint32_t* c = counts[d];
        // A byte that every key shares leaves the order as it is.
        if (c[(from[0].key >> (8 * d)) & 0xFF] == uint32_t(count)) {
            continue;
        }
        uint32_t at = 0;
        for (int v = 0; v < 256; ++v) {
            const uint32_t n = c[v];
            c[v] = at;
            at += n;
        }
        for (int i = 0; i < count; ++i) {
            to[c[(from[i].key >> (8 * d)) & 0xFF]++] = from[i];
        }
        std::swap(from, to);
    }
    for (int i = 0; i < count; ++i) {
        items[i] = from[i].item;
    }
}
