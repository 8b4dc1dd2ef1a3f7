/*
 * Keeps a hash table of spangle factories in five chains, plus one module-wide pointer to the
 * default server. Registration asks the id function for the kind, lets the lookup rule out a
 * duplicate, then appends a node from the shared kit heap to the chain; later lookups walk that
 * same chain.
 */
#include "spangle/kernel/hy_spk_spangle_server.h"

namespace {

SpkSpangleServer* _gpDefSpangleServer = nullptr;

}  // namespace

SpkSpangleServer::SpkSpangleServer(unsigned slots) : m_pSortManager(nullptr), m_bucket{} {
    SetTag("SSGS");
    flags &= ~3u;
    if (slots != 0) {
        m_pSortManager = new SpkSpangleSortManager(int(slots));
    }
}

SpkSpangleServer::~SpkSpangleServer() {
    for (Node*& head : m_bucket) {
        while (head) {
            Node* next = head->next;
            if (_pHeap) {
                _pHeap->Free(head, 0);
            }
            head = next;
        }
    }
    delete m_pSortManager;
}

int SpkSpangleServer::AttachSpangle(SpkSpangleSetupFunc setup, SpkSpangleIdFunc id) {
    if (setup == nullptr || id == nullptr) {
        return 0;
    }
    const unsigned kind = id();
    if (_GetSpangleSetup(kind) != nullptr || _pHeap == nullptr) {
        return 0;
    }
    Node* node = static_cast<Node*>(_pHeap->Alloc(sizeof(Node), 0));
    if (node == nullptr) {
        return 0;
    }
    node->setup = setup;
    node->kind = id();
    node->next = nullptr;
    // The lookup uses the same modulo, so the two must change together: kind 8 goes to chain 8 % 5
    // = 3.
    Node** tail = &m_bucket[kind % kBuckets];
    while (*tail) {
        tail = &(*tail)->next;
    }
    *tail = node;
    return 1;
}

SpkSpangleSetupFunc SpkSpangleServer::_GetSpangleSetup(unsigned kind) const {
    for (const Node* n = m_bucket[kind % kBuckets]; n; n = n->next) {
        if (n->kind == kind) {
            return n->setup;
        }
    }
    return nullptr;
}

int SpkSetDefaultSpangleServer(SpkSpangleServer* server) {
    // The first default stays until SpkEraseDefaultSpangleServer clears it.
    if (_gpDefSpangleServer != nullptr) {
        return 0;
    }
    _gpDefSpangleServer = server;
    return 1;
}

// Only forgets the pointer; the server itself is not deleted.
void SpkEraseDefaultSpangleServer() { _gpDefSpangleServer = nullptr; }

SpkSpangleServer* _spkGetDefaultSpangleServer() { return _gpDefSpangleServer; }
