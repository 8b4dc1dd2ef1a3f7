// A copy of some bytes placed so that they end exactly where an inaccessible
// page begins (and begin after one): a read or write past either end faults,
// which the kit's file readers must never do. The end is 4-byte aligned, as a
// loaded chunk's is.
#pragma once

#include <cstddef>

#include "tests/common/guard_pages.h"

namespace testenv {

class GuardedBlock : public GuardedBytes {
public:
    GuardedBlock(const void* bytes, size_t size) : GuardedBytes(bytes, size, AT_END, 4) {}
};

}  // namespace testenv
