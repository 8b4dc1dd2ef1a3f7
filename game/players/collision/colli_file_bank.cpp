// Loading of character collision data from a loaded data-bank entry.
#include <cstring>

#include "game/app/data_container.h"
#include "game/app/data_mgr.h"
#include "game/players/collision/colli_file.h"
#include "system/iz_error.h"

void CCollisionFileManage::Create(int bank, int index, int key) {
    if (key == -1 || EnemyCollisionDataList.count(key)) {
        return;
    }
    HyContainer* entry = static_cast<HyContainer*>(DataMgr_GetDataAs(bank, index, DATA_KIND_HCCL));
    if (entry == nullptr || entry->GetTypeTag() != DATA_CONTAINER_TAG || entry->GetChunk() == nullptr) {
        IzErrorPrint("CCollisionFileManage: entry (%d, %d) is not a loaded data block; no collision for key %d.",
                     bank, index, key);
        return;
    }
    // The container holds the chunk copy: its header and data size words give its length.
    const uint8_t* block = static_cast<const uint8_t*>(entry->GetChunk());
    uint32_t sizes[2];
    std::memcpy(sizes, block + 4, sizeof(sizes));
    const uint64_t size = uint64_t(sizes[0]) + sizes[1];
    if (size > 0xFFFFFFFFu || !CreateFromBlock(block, uint32_t(size), key)) {
        IzErrorPrint("CCollisionFileManage: entry (%d, %d) gives no collision for key %d.", bank, index, key);
    }
}
