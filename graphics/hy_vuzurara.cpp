/*
 * Passes an effect trunk from the queueing call to the later draw call through a pointer kept in
 * the entry's frame work memory, so the trunk must outlive the render.
 */
#include "graphics/hy_vuzurara.h"

#include "graphics/hy_env.h"
#include "graphics/varn/hy_system_varn.h"
#include "utility/vuzurara/ack_trunk.h"

int HyVuzuraraDraw(AckTrunk* trunk)
{
    // The render pass draws effect entries through this module.
    _hyEnvSetEffectDrawFunc(_hyDrawVuzurara);
    if (!_hy_env_current)
        return 0;
    HySpkEnvEntry* entry = _hy_env_current->_getHySpkEntryVuzurara();
    if (!entry)
        return 0;
    if (trunk)
        trunk->status.sortedDraw = 1;
    entry->drawFunc = nullptr;
    auto* work = static_cast<AckTrunk**>(HySystemGetEntryWork(sizeof(AckTrunk*)));
    entry->data = work;
    // The entry is already taken here; its null data makes _hyDrawVuzurara skip it.
    if (!work)
        return 0;
    *work = trunk;
    return 1;
}

int _hyDrawVuzurara(HySpkEnvEntry* entry, HyEnv*)
{
    if (!entry || !entry->data)
        return 1;
    AckTrunk* trunk = *static_cast<AckTrunk**>(entry->data);
    if (trunk)
        trunk->ServerDraw();
    return 1;
}

int HyVuzuraraDrawDirectTrunkInitial(AckTrunk*, const NNS_MTX44*) { return 1; }
