// Value initialisation over dirty storage: a T built with "T{}" in storage
// that held a non-zero pattern must come out with every byte zero, as
// "T x = {}" and "T x{}" promise, whatever the storage held before.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <new>

namespace testvalue {

template <class T>
::testing::AssertionResult ValueInitialisesToZero()
{
    alignas(T) unsigned char storage[sizeof(T)];
    std::memset(storage, 0xA5, sizeof storage);
    // The pattern must really be in the storage when the object is built.
    asm volatile("" : : "r"(storage) : "memory");
    T* object = ::new (static_cast<void*>(storage)) T{};
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(object);
    size_t dirty = 0, first = sizeof(T);
    for (size_t i = 0; i < sizeof(T); i++)
        if (bytes[i] != 0) {
            dirty++;
            if (first == sizeof(T))
                first = i;
        }
    object->~T();
    if (dirty == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << dirty << " of " << sizeof(T) << " bytes not zero, the first at byte "
                                         << first;
}

}  // namespace testvalue

// The check as a typed test: a test file instantiates it with its types,
//   using Checked = ::testing::Types<A, B>;
//   INSTANTIATE_TYPED_TEST_SUITE_P(Prefix, ValueInit, Checked);
// and each type passes or fails under its own name.
template <class T>
class ValueInit : public ::testing::Test {};
TYPED_TEST_SUITE_P(ValueInit);

// "T x = {}" and "T x{}" zero every field; "T x;" leaves them.
TYPED_TEST_P(ValueInit, ZeroesEveryField) { EXPECT_TRUE(testvalue::ValueInitialisesToZero<TypeParam>()); }

REGISTER_TYPED_TEST_SUITE_P(ValueInit, ZeroesEveryField);
