// The reference-counted owner the mini games keep their objects in, the
// counting base that numbers every instance of a counted class, and the
// factory that makes an object already owned by a shared pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

// Gives every instance of T a serial number and keeps the live count of T.
// Serial numbers are handed out once and never reused; copying an instance
// makes a new one with its own serial, and assignment keeps the serial.
template <typename T>
class Countable {
public:
    Countable() : m_ID(s_IDcnt++) { s_cnt++; }
    Countable(const Countable&) : m_ID(s_IDcnt++) { s_cnt++; }
    Countable& operator=(const Countable&) { return *this; }
    virtual ~Countable() { s_cnt--; }

    int32_t GetID() const { return m_ID; }

    static inline int32_t s_cnt = 0;    // live instances of T
    static inline int32_t s_IDcnt = 0;  // the next serial number

private:
    int32_t m_ID;
};

// Owns one object shared by all its copies; the last holder deletes it.
// All shared pointers of every element type are counted as one class.
// A shared pointer lives only by value (member, container, stack): it cannot
// be made with new, and its own storage is never freed through this type.
template <typename T>
class SharedPointer : public Countable<SharedPointer<int> > {
public:
    SharedPointer() : m_object(nullptr), m_counter(nullptr) {}

    // Takes the object with a new counter of 1. If the counter cannot be
    // made the object is deleted before the failure passes on, so that it
    // is never left without an owner.
    explicit SharedPointer(T* object) : m_object(object), m_counter(nullptr)
    {
        if (object) {
            try {
                m_counter = new int32_t(1);
            } catch (...) {
                delete object;
                throw;
            }
        }
    }

    SharedPointer(const SharedPointer& other) : Countable(other), m_object(other.m_object), m_counter(other.m_counter)
    {
        if (m_counter)
            (*m_counter)++;
    }

    // A holder of an object of a derived class seen through its base: the
    // same object and the same counter, so the two live and die together.
    template <typename U>
    SharedPointer(const SharedPointer<U>& other) : m_object(other.m_object), m_counter(other.m_counter)
    {
        if (m_counter)
            (*m_counter)++;
    }

    ~SharedPointer() override { _Release(); }

    // Another holder of the same object (or both empty) changes nothing. The
    // new reference is taken before the old one is dropped, so that a source
    // living inside the released object is read while it still exists.
    SharedPointer& operator=(const SharedPointer& other)
    {
        if (other.m_object == m_object)
            return *this;
        T* object = other.m_object;
        int32_t* counter = other.m_counter;
        if (counter)
            (*counter)++;
        _Release();
        m_object = object;
        m_counter = counter;
        return *this;
    }

    // Drops the held object and takes the pointer with a new counter of 1;
    // null leaves the shared pointer empty.
    SharedPointer& operator=(T* object)
    {
        if (object == m_object)
            return *this;
        _Release();
        if (object) {
            int32_t* counter;
            try {
                counter = new int32_t(1);
            } catch (...) {
                delete object;
                throw;
            }
            m_object = object;
            m_counter = counter;
        }
        return *this;
    }

    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    T* Get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    // Holders of the object; 0 when empty.
    int32_t GetCount() const { return m_counter ? *m_counter : 0; }

    static void* operator new(std::size_t) = delete;
    static void* operator new[](std::size_t) = delete;
    static void operator delete(void*) {}

private:
    template <typename U>
    friend class SharedPointer;

    // Drops this holder's reference; the last one deletes the object (through
    // its virtual destructor) and then the counter.
    void _Release()
    {
        int32_t* counter = m_counter;
        T* object = m_object;
        m_object = nullptr;
        m_counter = nullptr;
        if (!counter)
            return;
        if (--*counter == 0 && object) {
            delete object;
            delete counter;
        }
    }

    T* m_object;
    int32_t* m_counter;
};

static_assert(sizeof(SharedPointer<int>) == 16, "virtual-table pointer, serial, object and counter");

// Makes default-constructed objects owned by a new shared pointer.
struct ObjectFactory {
    // An allocation that yields nothing gives an empty shared pointer; a
    // constructor that throws returns the object's memory before the
    // exception passes on.
    template <typename T>
    static SharedPointer<T> GetObject()
    {
        T* object = new (std::nothrow) T();
        if (!object)
            return SharedPointer<T>();
        return SharedPointer<T>(object);
    }
};
