/*
 * Ties a container's life to the object manager: construction looks the manager up, joins its list
 * and only then copies the chunk through it. The stored manager pointer later serves the chunk's
 * release, the delayed destruction and a late chunk allocation. A container built without a
 * manager keeps a null pointer, so those later calls do nothing beyond an error report.
 */
#include "graphics/hy_container.h"

#include <cstring>

#include "graphics/hy_objmanager.h"
#include "graphics/kf_varn/kf_notify.h"

namespace {

const int NOTIFY_LEVEL = 3;
const int CODE_NO_OBJECT_MANAGER = 19;
const size_t PLATFORM_WORD_OFFSET = 12;
const unsigned PLATFORM_MASK = 0xF;

}  // namespace

HyContainer::HyContainer(void* chunk)
    : m_prev(nullptr),
      m_next(nullptr),
      m_destroyDelay(0),
      m_chunk(nullptr),
      m_manager(nullptr),
      m_listState(HY_CONTAINER_UNREGISTERED),
      m_reserved{0, 0},
      m_ready(0) {
    HyObjectManager* manager = _hyObjectManagerGet();
    if (manager == nullptr) {
        HyNotify(NOTIFY_LEVEL, CODE_NO_OBJECT_MANAGER);
        SetStatus(IZ_STATUS_ERROR);
        return;
    }
    m_manager = manager;
    manager->_addContainer(this);
    if (chunk) {
        m_chunk = manager->_allocChunk(chunk);
        if (m_chunk == nullptr) {
            SetStatus(IZ_STATUS_ERROR);
        }
    }
}

HyContainer::~HyContainer() {
    if (m_manager) {
        if (m_chunk) {
            m_manager->_freeChunk(m_chunk);
            m_chunk = nullptr;
        }
    } else {
        HyNotify(NOTIFY_LEVEL, CODE_NO_OBJECT_MANAGER);
        SetStatus(IZ_STATUS_ERROR);
    }
}

void HyContainer::Destroy() {
    if (m_manager) {
        m_manager->_destroyContainer(this);
    }
}

int HyContainer::GetTargetPlatform() const {
    if (m_chunk == nullptr) {
        return 0;
    }
    uint16_t word;
    // Copied bytewise, so the chunk needs no particular alignment; a word of 0x1234 gives platform
    // 4.
    std::memcpy(&word, static_cast<const uint8_t*>(m_chunk) + PLATFORM_WORD_OFFSET, sizeof(word));
    return int(word & PLATFORM_MASK);
}

int HyContainer::GetVersion() const { return 0; }

int HyContainer::AllocateChunk(unsigned size) {
    // A second chunk would overwrite the only pointer to the first.
    if (m_chunk || m_manager == nullptr) {
        return 0;
    }
    m_chunk = m_manager->_allocChunk(size);
    return m_chunk ? 1 : 0;
}
