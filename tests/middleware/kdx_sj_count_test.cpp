#include <gtest/gtest.h>

#include <vector>

#include "middleware/kdx/sj_mem.h"
#include "middleware/kdx/sj_rbf.h"
#include "middleware/kdx/sj_uni.h"

namespace {

// Each kind of joint table: its start and finish, a joint made in it, and
// the count of its slots in use, which the soak run reads.
struct JointKind {
    const char* name;
    void (*init)();
    void (*finish)();
    SJ_HANDLE (*create)(char* buffer);
    int32_t (*count)();
};

char s_uniWork[4][256];
int s_uniNext = 0;

const JointKind kKinds[] = {
    {"ring", SJRBF_Init, SJRBF_Finish, [](char* b) { return SJRBF_Create(b, 64, 16); }, SJRBF_CountUsed},
    {"unit", SJUNI_Init, SJUNI_Finish,
     [](char*) { return SJUNI_Create(0, s_uniWork[s_uniNext++ % 4], int32_t(sizeof(s_uniWork[0]))); },
     SJUNI_CountUsed},
    {"memory", SJMEM_Init, SJMEM_Finish, [](char* b) { return SJMEM_Create(b, 80); }, SJMEM_CountUsed},
};

// A joint made takes a slot and a joint destroyed gives it back; counts are
// taken against what the process already holds.
TEST(SjCountUsed, FollowsEachJointMadeAndDestroyed) {
    for (const JointKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        kind.init();
        const int32_t before = kind.count();
        std::vector<std::vector<char>> buffers(3, std::vector<char>(80));
        std::vector<SJ_HANDLE> joints;
        for (auto& b : buffers) {
            joints.push_back(kind.create(b.data()));
            ASSERT_NE(joints.back(), nullptr);
        }
        EXPECT_EQ(kind.count(), before + 3);
        joints[1]->vtbl->Destroy(joints[1]);
        EXPECT_EQ(kind.count(), before + 2);
        joints[0]->vtbl->Destroy(joints[0]);
        joints[2]->vtbl->Destroy(joints[2]);
        EXPECT_EQ(kind.count(), before);
        // Started as often as finished: the lock's start is left as found.
        kind.finish();
    }
}

}  // namespace
