/*
 * Registers essence factories by id and makes essences from chunks through one default server.
 * SpkMakeEssence looks up the chunk's magic, calls the factory found, then binds the new essence
 * to the chunk. A default server has to be set and the factory attached beforehand, or the result
 * is null.
 */
#include "spangle/kernel/hy_spk_essence.h"

namespace {

SpkEssenceServer* _gpDefEssenceServer = nullptr;

}  // namespace

SpkEssenceBase::SpkEssenceBase() { SetTag("SPEB"); }

SpkEssenceBase::~SpkEssenceBase() = default;

SpkEssenceServer::SpkEssenceServer() : buckets{} {
    SetTag("SSES");
    flags = uint16_t(flags & ~3u);
}

SpkEssenceServer::~SpkEssenceServer() {
    for (Node*& head : buckets) {
        while (head) {
            Node* next = head->next;
            _pHeap->Free(head, 0);
            head = next;
        }
    }
}

int SpkEssenceServer::AttachEssence(SpkEssenceSetupFunc setup, SpkEssenceIdFunc id) {
    if (setup == nullptr || id == nullptr) {
        return 0;
    }
    const unsigned key = id();
    // The first registration of an id stands; a later one gets 0 instead of replacing it.
    if (_GetEssenceSetup(key) != nullptr || _pHeap == nullptr) {
        return 0;
    }
    Node* node = static_cast<Node*>(_pHeap->Alloc(sizeof(Node), 0));
    if (node == nullptr) {
        return 0;
    }
    *node = Node{setup, key, nullptr};
    // Id 7 goes to chain 7 % 5 = 2; _GetEssenceSetup must use the same remainder to find it.
    Node** tail = &buckets[key % kBuckets];
    while (*tail) {
        tail = &(*tail)->next;
    }
    *tail = node;
    return 1;
}

SpkEssenceSetupFunc SpkEssenceServer::_GetEssenceSetup(unsigned id) {
    for (Node* n = buckets[id % kBuckets]; n; n = n->next) {
        if (n->id == id) {
            return n->setup;
        }
    }
    return nullptr;
}

int SpkSetDefaultEssenceServer(SpkEssenceServer* server) {
    if (_gpDefEssenceServer != nullptr) {
        return 0;
    }
    _gpDefEssenceServer = server;
    return 1;
}

// Only the pointer is dropped: the server is not deleted, and another can then be set as default.
void SpkEraseDefaultEssenceServer() { _gpDefEssenceServer = nullptr; }

SpkEssenceServer* _spkGetDefaultEssenceServer() { return _gpDefEssenceServer; }

SpkEssenceBase* SpkMakeEssence(SpChunk* chunk) {
    if (chunk == nullptr || _gpDefEssenceServer == nullptr) {
        return nullptr;
    }
    SpkEssenceSetupFunc setup = _gpDefEssenceServer->_GetEssenceSetup(chunk->GetMagic());
    if (setup == nullptr) {
        return nullptr;
    }
    SpkEssenceBase* essence = setup(chunk);
    if (essence == nullptr) {
        return nullptr;
    }
    if (!essence->AttachChunkData(chunk)) {
        delete essence;
        return nullptr;
    }
    return essence;
}
