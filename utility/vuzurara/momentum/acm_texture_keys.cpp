/*
 * Answers whether pointers found in a module's parameters stay inside its effect data, by building
 * chunk bounds from the data header for each question. The surface count for textures is
 * independent of that.
 */
#include "utility/vuzurara/momentum/acm_texture_keys.h"

#include "spangle/nn/hy_spk_essence_texture.h"
#include "utility/vuzurara/ack_data_format.h"
#include "utility/vuzurara/ack_data_inst.h"
#include "utility/vuzurara/ack_mom_base.h"

namespace {

bool _bounds(const _ackMomBase* mom, SpChunk** chunk)
{
    if (!mom || !mom->dataInst || !mom->dataInst->header)
        return false;
    *chunk = reinterpret_cast<SpChunk*>(mom->dataInst->header);
    return true;
}

}  // namespace

int _acmDataHolds(const _ackMomBase* mom, const void* p, unsigned bytes)
{
    SpChunk* chunk = nullptr;
    if (!p || !_bounds(mom, &chunk))
        return 0;
    _ackChunkBounds b(chunk, _ackChunkExtent(chunk));
    return b.Record(p, bytes);
}

int _acmCheckKeyList(const _ackMomBase* mom, const _acmKeyList* list, unsigned recordBytes)
{
    SpChunk* chunk = nullptr;
    if (!list || !_bounds(mom, &chunk))
        return -1;
    _ackChunkBounds b(chunk, _ackChunkExtent(chunk));
    if (!b.Record(list, sizeof(_acmKeyList)))
        return -1;
    // Returns before entries is looked at, so an empty list may have a null table.
    if (list->count == 0)
        return 0;
    // The count goes back as an int with -1 meaning failure, hence the upper limit. Table must
    // pass before the loop below dereferences any entry.
    if (list->count > 0x7fffffffu || !b.Table(list->entries, list->count, sizeof(_acmKeyEntry)))
        return -1;
    for (uint32_t i = 0; i < list->count; i++) {
        if (!b.Record(list->entries[i]->record, recordBytes))
            return -1;
    }
    return static_cast<int>(list->count);
}

unsigned _acmTextureSurfaceCount(SpkEssenceBase* texture)
{
    // The cast yields null for a null argument too, so one test covers both cases.
    auto* t = dynamic_cast<SpkEssenceTextureBase*>(texture);
    if (!t || !t->texList || t->texList->count < 0)
        return 0;
    return static_cast<unsigned>(t->texList->count);
}
