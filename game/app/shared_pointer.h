// The game's reference-counted owner of game objects: every copy of a
// SharedPointer shares one counter; the last release deletes the object.
#pragma once

#include <cstdint>

// The shared reference counter of one owned object.
struct Countable {
    int32_t count;
};

// Live SharedPointer instances of every type, and the serial number the next
// empty pointer takes.
struct SharedPointerStats {
    static int32_t liveCount;
    static uint32_t nextSerial;
};

template <typename T>
class SharedPointer {
public:
    // An empty pointer with the next serial number.
    SharedPointer() : m_serial(SharedPointerStats::nextSerial++), m_object(nullptr), m_counter(nullptr) {
        SharedPointerStats::liveCount++;
    }
    // Takes ownership of a new object with a counter of 1.
    explicit SharedPointer(T* object) : SharedPointer() { _take(object); }
    SharedPointer(const SharedPointer& other) : SharedPointer() { _share(other); }
    ~SharedPointer() {
        _release();
        SharedPointerStats::liveCount--;
    }
    SharedPointer& operator=(const SharedPointer& other) {
        if (other.m_counter != m_counter) {
            _release();
            _share(other);
        }
        return *this;
    }
    // Releases the old object and owns the new one (counter 1).
    SharedPointer& operator=(T* object) {
        if (object != m_object) {
            _release();
            _take(object);
        }
        return *this;
    }

    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    T* Get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    // References held on the object; 0 when empty.
    int32_t GetCount() const { return m_counter ? m_counter->count : 0; }
    uint32_t GetSerial() const { return m_serial; }

private:
    void _take(T* object) {
        m_object = object;
        m_counter = object ? new Countable{1} : nullptr;
    }
    void _share(const SharedPointer& other) {
        m_object = other.m_object;
        m_counter = other.m_counter;
        if (m_counter) {
            m_counter->count++;
        }
    }
    void _release() {
        if (m_counter && --m_counter->count == 0) {
            delete m_object;
            delete m_counter;
        }
        m_object = nullptr;
        m_counter = nullptr;
    }

    uint32_t m_serial;
    T* m_object;
    Countable* m_counter;
};

// Makes a new object of a class held by a fresh SharedPointer.
struct ObjectFactory {
    template <typename T>
    static SharedPointer<T> GetObject() {
        return SharedPointer<T>(new T());
    }
};
