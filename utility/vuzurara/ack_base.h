// The base of every effect-engine object: a kit object (kit heap, tag, word,
// flags) tagged "ACBS" until a derived class stores its own tag.
#pragma once

#include "spangle/kernel/hy_spk_base.h"

class _ackBase : public SpkBase {
public:
    _ackBase();
    ~_ackBase() override;
};

static_assert(sizeof(_ackBase) == sizeof(SpkBase), "the effect base adds no fields");
