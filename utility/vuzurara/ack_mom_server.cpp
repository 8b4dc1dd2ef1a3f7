/*
 * Maps module ids to factories through linked chains whose nodes live on the kit heap.
 * AttachMomentum fills them, _GetMomentumSetup searches the one chain an id can be in, and the
 * destructor frees the nodes. The default server is a plain pointer, set and cleared here without
 * being owned.
 */
#include "utility/vuzurara/ack_mom_server.h"

namespace {

AckMomServer* _gpDefMomentumServer = nullptr;

}  // namespace

AckMomServer::AckMomServer() : buckets{} {
    SetTag("AKMS");
    flags = uint16_t(flags & ~3u);
}

AckMomServer::~AckMomServer() {
    for (Node*& head : buckets) {
        while (head) {
            Node* next = head->next;
            SpkHeapFree(head, 0);
            head = next;
        }
    }
}

int AckMomServer::AttachMomentum(AckMomSetupFunc setup, AckMomIdFunc id) {
    if (setup == nullptr || id == nullptr) {
        return 0;
    }
    // tail points at the link to fill, not at a node, so an empty chain needs no special case; id
    // 12 goes to chain 12 % 5 = 2.
    Node** tail = &buckets[id() % kBuckets];
    for (; *tail; tail = &(*tail)->next) {
        if ((*tail)->id == id()) {
            return 0;
        }
    }
    Node* node = static_cast<Node*>(SpkHeapAlloc(sizeof(Node), 0));
    if (node == nullptr) {
        return 0;
    }
    *node = Node{setup, id(), nullptr};
    *tail = node;
    return 1;
}

AckMomSetupFunc AckMomServer::_GetMomentumSetup(unsigned id) {
    for (Node* n = buckets[id % kBuckets]; n; n = n->next) {
        if (n->id == id) {
            return n->setup;
        }
    }
    return nullptr;
}

int AckSetDefaultMomentumServer(AckMomServer* server) {
    if (_gpDefMomentumServer != nullptr) {
        return 0;
    }
    _gpDefMomentumServer = server;
    return 1;
}

void AckEraseDefaultMomentumServer() { _gpDefMomentumServer = nullptr; }

AckMomServer* _ackGetDefaultMomentumServer() { return _gpDefMomentumServer; }
