/*
 * Tags the copied chunk as a raw data container, then marks it ready for use unless the base
 * constructor reported an error.
 */
#include "game/app/data_container.h"

namespace {

const uint32_t CONTAINER_READY = 3;
const int32_t CONTAINER_DESTROY_DELAY = 1;

}  // namespace

CDataContainer::CDataContainer(void* chunk) : HyContainer(chunk) {
    SetTypeTag(DATA_CONTAINER_TAG);
    if (TestStatus(IZ_STATUS_ERROR)) {
        return;
    }
    SetStatus(IZ_STATUS_READY);
    m_ready = CONTAINER_READY;
    m_destroyDelay = CONTAINER_DESTROY_DELAY;
}

CDataContainer::~CDataContainer() {}
