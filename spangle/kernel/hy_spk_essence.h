// Essences, the kit's resources made from data chunks, and the essence server:
// a registry of factories keyed by the 32-bit id of a chunk's magic, kept in
// five chains (id mod 5), with one default server for the whole kit.
#pragma once

#include <cstdint>

#include "spangle/kernel/hy_spk_base.h"
#include "spangle/kernel/hy_spk_chunk.h"

class SpkEssenceBase : public SpkBase {
public:
    SpkEssenceBase();
    ~SpkEssenceBase() override;
    virtual unsigned GetMatchingId() = 0;
    // 1 once bound to the chunk (which must outlive the essence), 0 on failure.
    virtual int AttachChunkData(SpChunk* chunk) = 0;
};

typedef SpkEssenceBase* (*SpkEssenceSetupFunc)(SpChunk* chunk);
typedef unsigned (*SpkEssenceIdFunc)();

class SpkEssenceServer : public SpkBase {
public:
    static constexpr unsigned kBuckets = 5;

    struct Node {
        SpkEssenceSetupFunc setup;
        unsigned id;
        Node* next;
    };

    SpkEssenceServer();
    // Frees the registrations, never an essence.
    ~SpkEssenceServer() override;
    SpkEssenceServer(const SpkEssenceServer&) = delete;
    SpkEssenceServer& operator=(const SpkEssenceServer&) = delete;

    // 0 for a null factory, an id already registered, or no kit heap for the
    // node (nothing registered then); 1 once appended to chain id mod 5.
    int AttachEssence(SpkEssenceSetupFunc setup, SpkEssenceIdFunc id);
    // The first factory registered under id, or null.
    SpkEssenceSetupFunc _GetEssenceSetup(unsigned id);

    Node* buckets[kBuckets];
};

// 0 and no change while a default server is set.
int SpkSetDefaultEssenceServer(SpkEssenceServer* server);
void SpkEraseDefaultEssenceServer();
SpkEssenceServer* _spkGetDefaultEssenceServer();

// Makes the essence of a chunk through the default server: the factory of the
// chunk's magic, then AttachChunkData. Null when no factory is registered, the
// factory declines, or the binding fails (the essence is then deleted).
SpkEssenceBase* SpkMakeEssence(SpChunk* chunk);
