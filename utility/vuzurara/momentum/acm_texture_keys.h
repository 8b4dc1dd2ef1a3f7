// The lists that momentum modules reach through their parameter blocks (keys,
// locations, vertices): a count and a table of entries whose second word
// refers to the record, each checked to lie inside the effect data before use.
#pragma once

#include <cstddef>
#include <cstdint>

class _ackMomBase;
class SpkEssenceBase;

struct _acmKeyEntry {
    uint32_t word0;  // not read
    const void* record;
};

struct _acmKeyList {
    uint32_t count;
    const _acmKeyEntry* const* entries;
};

static_assert(sizeof(void*) != 4 || (sizeof(_acmKeyEntry) == 8 && sizeof(_acmKeyList) == 8), "key list layout");

// 1 when bytes at p lie inside the effect data of the module's data instance
// (4-byte aligned); 0 for a null pointer or a module without effect data.
int _acmDataHolds(const _ackMomBase* mom, const void* p, unsigned bytes);
// The list's count when the list, its entry table, every entry and every
// record of recordBytes lie inside the effect data; -1 otherwise. A list of
// count 0 needs no table.
int _acmCheckKeyList(const _ackMomBase* mom, const _acmKeyList* list, unsigned recordBytes);
// Record i of a list that _acmCheckKeyList accepted.
inline const void* _acmKeyRecord(const _acmKeyList* list, unsigned i) { return list->entries[i]->record; }
// The number of surfaces of a texture essence; 0 for null or an essence that
// is not a texture.
unsigned _acmTextureSurfaceCount(SpkEssenceBase* texture);
