// The spangle server: the registry of spangle factories by kind, and the owner
// of the depth-sort manager through which spangles are drawn.
#pragma once

#include <cstdint>

#include "spangle/kernel/hy_spk_base.h"
#include "spangle/kernel/hy_spk_sortmanager.h"

typedef SpkSpangleBase* (*SpkSpangleSetupFunc)();
typedef unsigned (*SpkSpangleIdFunc)();

class SpkSpangleServer : public SpkBase {
public:
    static constexpr unsigned kBuckets = 5;

    // slots 0 makes no sort manager.
    explicit SpkSpangleServer(unsigned slots);
    ~SpkSpangleServer() override;
    SpkSpangleServer(const SpkSpangleServer&) = delete;
    SpkSpangleServer& operator=(const SpkSpangleServer&) = delete;

    // 0 for a null factory, a kind already registered or no heap for the node.
    int AttachSpangle(SpkSpangleSetupFunc setup, SpkSpangleIdFunc id);
    SpkSpangleSetupFunc _GetSpangleSetup(unsigned kind) const;

    SpkSpangleSortManager* m_pSortManager;

private:
    struct Node {
        SpkSpangleSetupFunc setup;
        unsigned kind;
        Node* next;
    };
    Node* m_bucket[kBuckets];
};

// 0 and no change when a default is already set.
int SpkSetDefaultSpangleServer(SpkSpangleServer* server);
void SpkEraseDefaultSpangleServer();
SpkSpangleServer* _spkGetDefaultSpangleServer();
