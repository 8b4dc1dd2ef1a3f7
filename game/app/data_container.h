// A data-bank entry kept as raw chunk data (effect data, cell-sprite
// animations, collision blocks, sound-effect packs ...): a graphics container
// holding a copy of the chunk, which its users read through it.
#pragma once

#include "graphics/hy_container.h"

constexpr uint32_t DATA_CONTAINER_TAG = IzMakeTypeTag('D', 'C', 'N', 'T');

class CDataContainer : public HyContainer {
public:
    // Copies the chunk (header included); unless the base failed, the
    // container is ready with status 3 and a destruction delay of 1 frame.
    explicit CDataContainer(void* chunk);
    ~CDataContainer() override;

    void PreMoveChunk(void*, const void*) override {}
    void PostMoveChunk(const void*, void*) override {}
};
