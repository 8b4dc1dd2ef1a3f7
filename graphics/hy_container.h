// Base of every movable graphics resource: registered with the object manager
// from construction on, destroyed only through it with a delay of whole
// frames, and told when the manager's heap compaction moves its data chunk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "system/iz_base.h"

class HyObjectManager;

// Tags of the containers and of the graphics layer's other engine objects.
constexpr uint32_t HY_TAG_MODEL = IzMakeTypeTag('H', 'M', 'D', 'L');
constexpr uint32_t HY_TAG_MOTION = IzMakeTypeTag('H', 'M', 'O', 'T');
constexpr uint32_t HY_TAG_CAMERA_MOTION = IzMakeTypeTag('H', 'C', 'M', 'T');
constexpr uint32_t HY_TAG_LIGHT = IzMakeTypeTag('H', 'L', 'I', 'T');
constexpr uint32_t HY_TAG_LIGHT_MOTION = IzMakeTypeTag('H', 'L', 'M', 'T');
constexpr uint32_t HY_TAG_OBJECT3D = IzMakeTypeTag('H', 'O', 'B', 'J');
constexpr uint32_t HY_TAG_SCREEN = IzMakeTypeTag('H', 'S', 'C', 'R');
constexpr uint32_t HY_TAG_TEXTURE = IzMakeTypeTag('H', 'T', 'E', 'X');
constexpr uint32_t HY_TAG_TEXTURE_SURFACE = IzMakeTypeTag('H', 'T', 'S', 'F');
constexpr uint32_t HY_TAG_MORPH_TARGET = IzMakeTypeTag('H', 'M', 'R', 'T');
constexpr uint32_t HY_TAG_MORPH_MOTION = IzMakeTypeTag('H', 'M', 'M', 'T');
constexpr uint32_t HY_TAG_MORPH = IzMakeTypeTag('H', 'M', 'R', 'P');
constexpr uint32_t HY_TAG_ENV = IzMakeTypeTag('H', 'E', 'N', 'V');
constexpr uint32_t HY_TAG_OBJECT_MANAGER = IzMakeTypeTag('H', 'O', 'M', 'N');
constexpr uint32_t HY_TAG_TEXTURE_SYSTEM = IzMakeTypeTag('H', 'T', 'X', 'S');
constexpr uint32_t HY_TAG_TEXTURE_UNIT = IzMakeTypeTag('H', 'T', 'X', 'U');

// Header of an empty chunk made by AllocateChunk: "TPME", the body size
// rounded up to 16, the header size 16 and two 16-bit words 0.
constexpr uint32_t HY_CHUNK_EMPTY_MAGIC = 0x454D5054u;
constexpr unsigned HY_CHUNK_HEADER_SIZE = 16;

enum HyContainerListState : uint32_t {
    HY_CONTAINER_UNREGISTERED = 0,
    HY_CONTAINER_LIVE = 1,
    HY_CONTAINER_DESTROYED = 2,
};

class HyContainer : public IzBase {
public:
    // Registers with the current object manager and keeps a copy of chunk
    // (when given) in its memory. Without a manager: notification 19 and
    // status bit 30; a failed copy also sets bit 30.
    explicit HyContainer(void* chunk = nullptr);
    // Frees the chunk copy; deleted only by the object manager after Destroy.
    ~HyContainer() override;

    // Told before and after the manager's heap compaction moves the chunk.
    virtual void PreMoveChunk(void* oldChunk, const void* newChunk) = 0;
    virtual void PostMoveChunk(const void* oldChunk, void* newChunk) = 0;
    // Hands the container to the object manager for deletion at a later
    // frame end; nothing for a container not live.
    virtual void Destroy();
    // Low 4 bits of the 16-bit word at byte 12 of the chunk; 0 without one.
    virtual int GetTargetPlatform() const;
    virtual int GetVersion() const;

    // An empty chunk of size bytes (rounded up to 16) behind a 16-byte header;
    // 0 when the container has a chunk already or the allocation fails.
    int AllocateChunk(unsigned size);

    void* GetChunk() const { return m_chunk; }
    int32_t GetDestroyDelay() const { return m_destroyDelay; }
    void SetDestroyDelay(int32_t delay) { m_destroyDelay = delay; }
    HyObjectManager* GetObjectManager() const { return m_manager; }
    uint32_t GetListState() const { return m_listState; }
    uint32_t GetReadyWord() const { return m_ready; }

protected:
    friend class HyObjectManager;

    HyContainer* m_prev;
    HyContainer* m_next;
    int32_t m_destroyDelay;
    void* m_chunk;
    HyObjectManager* m_manager;
    uint32_t m_listState;
    uint32_t m_reserved[2];
    uint32_t m_ready;
};

static_assert(sizeof(HyContainer) == 56, "IzBase and nine 32-bit members");
