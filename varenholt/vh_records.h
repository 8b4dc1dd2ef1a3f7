// The simulated devices keep records of what the game sent them (packets,
// commands, port and bus accesses) for tests to read. The game sends some of
// them every frame and a cabinet runs for days, so each record keeps only its
// latest VH_RECORD_MAX entries: once full, an entry in takes the place of the
// oldest, and no other entry moves. The record takes room for all of them
// with its first entry, so that a full record holds the same memory from then
// on and the heap's counts stay flat however long the game runs.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

constexpr size_t VH_RECORD_MAX = 1024;

// A ring of the latest VH_RECORD_MAX entries, read oldest first.
template <typename T>
class VhRecord {
public:
    using value_type = T;
    using size_type = size_t;
    using reference = const T&;
    using const_reference = const T&;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        const_iterator(const VhRecord* record, size_t index) : record_(record), index_(index) {}
        reference operator*() const { return (*record_)[index_]; }
        pointer operator->() const { return &(*record_)[index_]; }
        reference operator[](difference_type n) const { return (*record_)[size_t(difference_type(index_) + n)]; }
        const_iterator& operator++() { return *this += 1; }
        const_iterator operator++(int) { const_iterator was = *this; ++*this; return was; }
        const_iterator& operator--() { return *this -= 1; }
        const_iterator operator--(int) { const_iterator was = *this; --*this; return was; }
        const_iterator& operator+=(difference_type n) { index_ = size_t(difference_type(index_) + n); return *this; }
        const_iterator& operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b)
        {
            return difference_type(a.index_) - difference_type(b.index_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }
        friend bool operator!=(const const_iterator& a, const const_iterator& b) { return a.index_ != b.index_; }
        friend bool operator<(const const_iterator& a, const const_iterator& b) { return a.index_ < b.index_; }
        friend bool operator>(const const_iterator& a, const const_iterator& b) { return b < a; }
        friend bool operator<=(const const_iterator& a, const const_iterator& b) { return !(b < a); }
        friend bool operator>=(const const_iterator& a, const const_iterator& b) { return !(a < b); }

    private:
        const VhRecord* record_ = nullptr;
        size_t index_ = 0;
    };
    using iterator = const_iterator;

    void push_back(T entry)
    {
        if (ring_.capacity() < VH_RECORD_MAX)
            ring_.reserve(VH_RECORD_MAX);
        if (ring_.size() < VH_RECORD_MAX) {
            ring_.push_back(std::move(entry));
            return;
        }
        ring_[oldest_] = std::move(entry);
        oldest_ = (oldest_ + 1) % VH_RECORD_MAX;
    }
    template <typename... Args>
    void emplace_back(Args&&... args)
    {
        push_back(T(std::forward<Args>(args)...));
    }
    // Empties the record; its room stays.
    void clear()
    {
        ring_.clear();
        oldest_ = 0;
    }

    size_t size() const { return ring_.size(); }
    bool empty() const { return ring_.empty(); }
    // The entry i places after the oldest.
    const T& operator[](size_t i) const { return ring_[(oldest_ + i) % VH_RECORD_MAX]; }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }
    // Where the entries are kept: the same once the record has had an entry.
    const void* Room() const { return ring_.data(); }

    // The entries, oldest first.
    operator std::vector<T>() const { return std::vector<T>(begin(), end()); }
    friend bool operator==(const VhRecord& record, const std::vector<T>& entries)
    {
        return record.size() == entries.size() && std::equal(record.begin(), record.end(), entries.begin());
    }

private:
    std::vector<T> ring_;  // in arrival order until full, then a ring from oldest_
    size_t oldest_ = 0;
};
