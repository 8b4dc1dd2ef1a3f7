// The momentum server: the registry that turns the module id of a momentum
// record into the factory of its module, kept in five chains (id mod 5), with
// one default server for the whole process.
#pragma once

#include <cstdint>

#include "utility/vuzurara/ack_base.h"

struct _ackTrunkStatus;
struct _ackBranchStatus;
struct _ackLeafStatus;
class _ackMomBase;

// A module's factory: the new module on the kit heap, or null when it has no room.
typedef _ackMomBase* (*AckMomSetupFunc)(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
// A module's id, the momentumId of the records that select it.
typedef unsigned (*AckMomIdFunc)();

class AckMomServer : public _ackBase {
public:
    static constexpr unsigned kBuckets = 5;

    struct Node {
        AckMomSetupFunc setup;
        uint32_t id;
        Node* next;
    };

    AckMomServer();
    // Frees every registration node.
    ~AckMomServer() override;
    AckMomServer(const AckMomServer&) = delete;
    AckMomServer& operator=(const AckMomServer&) = delete;

    // 1 once appended to chain id mod 5; 0 and nothing registered for a null
    // factory or id function, an id already registered or no kit heap left.
    int AttachMomentum(AckMomSetupFunc setup, AckMomIdFunc id);
    // The first factory registered under id, or null.
    AckMomSetupFunc _GetMomentumSetup(unsigned id);

    Node* buckets[kBuckets];
};

static_assert(sizeof(void*) != 4 || sizeof(AckMomServer::Node) == 12, "registration node");

// 0 and no change while a default server is set.
int AckSetDefaultMomentumServer(AckMomServer* server);
void AckEraseDefaultMomentumServer();
AckMomServer* _ackGetDefaultMomentumServer();
