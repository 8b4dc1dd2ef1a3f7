// The matrix stack of a scene environment: a fixed array of matrices taken
// from the kit heap once, whose top is the environment's current matrix.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/kernel/hy_spk_base.h"
#include "spangle/nn/hy_spk_math.h"

// SpkBase flag bit of a kit object that lacks memory it needs.
inline constexpr uint16_t SPK_BASE_FLAG_NO_MEMORY = 0x2;

class _spkMatrixStack : public SpkBase {
public:
    // The bottom matrix is the unit matrix. When the storage cannot be had
    // (no kit heap, or a depth below 1) the stack is empty and flagged.
    explicit _spkMatrixStack(int depth);
    ~_spkMatrixStack() override;
    _spkMatrixStack(const _spkMatrixStack&) = delete;
    _spkMatrixStack& operator=(const _spkMatrixStack&) = delete;

    // The new top, a copy of the old one; null (nothing changed) when full.
    SpMatrix* Push();
    // The matrix below the top, which becomes current; null at level 0.
    SpMatrix* Pop();

    SpMatrix* storage;
    SpMatrix* current;
    int32_t depth;
    int32_t level;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(_spkMatrixStack, storage) == 16 && offsetof(_spkMatrixStack, level) == 28 &&
              sizeof(_spkMatrixStack) == 32);
#pragma GCC diagnostic pop
