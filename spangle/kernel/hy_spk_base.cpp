/*
 * Gives kit objects their starting tag and sends their allocation to the kit heap functions. Each
 * constructor also refreshes the shared _pHeap, which the new and delete operators do not read.
 */
#include "spangle/kernel/hy_spk_base.h"

#include <cstring>

SpkHeap* SpkBase::_pHeap = nullptr;

SpkBase::SpkBase() : tag{'B', 'A', 'S', 'E'}, word(0), flags(0) { _pHeap = _spkHeapGetGlobal(); }

// The tag is kept: kit objects are never stamped on destruction.
SpkBase::~SpkBase() = default;

void* SpkBase::operator new(size_t size) noexcept { return SpkHeapAlloc(unsigned(size), 0); }

void* SpkBase::operator new[](size_t size) noexcept { return SpkHeapAlloc(unsigned(size), 0); }

void SpkBase::operator delete(void* p) noexcept { SpkHeapFree(p, 0); }

void SpkBase::operator delete[](void* p) noexcept { SpkHeapFree(p, 0); }

void SpkBase::SetTag(const char* t) { std::memcpy(tag, t, 4); }
