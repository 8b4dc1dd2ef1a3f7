// libFuzzer target of the character collision data reader. The input is the
// data block, copied into an allocation of exactly its size so that
// AddressSanitizer sees any read past its end. An accepted block must give
// an entry whose counts match its arrays and whose bodies match their types.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "game/players/collision/colli_file.h"

// The render-state context is not linked and never set up here.
void KfInitContext() {}
void KfFinishContext() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size ? size : 1]);
    if (size) {
        std::memcpy(exact.get(), data, size);
    }
    if (CCollisionFileManage::CreateFromBlock(size ? exact.get() : nullptr, uint32_t(size), 5)) {
        int count = -1;
        const CCollisionFileManage::Primitive* p = CCollisionFileManage::GetPtr(5, &count);
        const CCollisionFileManage::EnemyCollision* e = CCollisionFileManage::GetEntry(5);
        if (!e || count != e->count || size_t(count) != e->primitives.size() ||
            e->nodeTable.size() != size_t(e->tableCount) || (count && !p)) {
            abort();
        }
        for (int i = 0; i < count; ++i) {
            const bool typed = p[i].type >= 1 && p[i].type <= 4;
            const int bodies = !!p[i].capsule + !!p[i].sphere + !!p[i].tri + !!p[i].rect;
            if (bodies != (typed ? 1 : 0)) {
                abort();
            }
        }
    }
    CCollisionFileManage::DestroyAll();
    return 0;
}
