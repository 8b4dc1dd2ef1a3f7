/*
 * Tests the controlling side of the voice registers: how the manager hands them out and takes them
 * back, and how commands, parameters and stream chunks reach the shared blocks. No renderer runs
 * here. The tests play its part by writing status, command, return slots and processed flags into
 * the shared data, then call Execute on the register or the manager to see the answer. Buffers and
 * queued commands are given up only after that acknowledgement, except where a voice was not
 * playing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "audio_test_helpers.h"
#include "base_test_helpers.h"
#include "middleware/audio/kelsr_vocreg.h"

namespace {

struct LimitLog {
    int calls = 0;
    int kind = 0;
    std::string name1, name2;
};

// Copies the names into strings, so the log stays valid whatever happens to the info record after
// the call. The user pointer must be the LimitLog given at registration.
void limitCallback(void* user, const KelSrVoiceLimitInformation* info)
{
    LimitLog* log = static_cast<LimitLog*>(user);
    log->calls++;
    log->kind = info->kind;
    log->name1 = info->name1;
    log->name2 = info->name2;
}

// Gives each test a manager with three registers. The heap is a member and so outlives TearDown,
// where the manager is destroyed. The null check there matters because TearDown also runs after a
// failed assertion in SetUp.
class AudioVoiceReg : public ::testing::Test {
protected:
    void SetUp() override
    {
        mgr = KelSrVoiceRegManagerMaster::Create(heap.get(), 3, 2);
        ASSERT_NE(nullptr, mgr);
    }
    void TearDown() override
    {
        if (mgr != nullptr)
            mgr->Destroy();
    }
    TestKelHeap heap{1 << 20};
    KelErrCapture errors;
    KelSrVoiceRegManagerMaster* mgr = nullptr;
};

TEST_F(AudioVoiceReg, SharedBlocksHaveTheirFixedLayout)
{
    EXPECT_EQ(96u, KelSrVoiceReg::GetControlInfoSize());
    EXPECT_EQ(416u, KelSrVoiceReg::GetParametersSize());
    KelSrVoiceRegMaster* r = mgr->GetFreeVoiceReg(2, 0);
    ASSERT_NE(nullptr, r);
    // Reads the raw words, because setters and getters would still agree with each other if the
    // layout shifted.
    uint32_t* words = (uint32_t*)r->GetParametersAddress();
    r->SetDrySendLevelEachChannel(3, 5, 0.75f);
    r->SetSyncId(77);
    r->SetPriority(-4);
    float f;
    // The levels start at word 27 in rows of 8 floats: row 3, column 5 is word 27 + 24 + 5 = 56.
    memcpy(&f, &words[27 + 8 * 3 + 5], 4);
    EXPECT_EQ(0.75f, f);
    EXPECT_EQ(77u, words[102]);
    EXPECT_EQ((uint32_t)-4, words[101]);
    EXPECT_EQ(-4, r->GetPriority());
    EXPECT_EQ(1, r->IsUsingSync(77));
    EXPECT_EQ(1, mgr->IsSyncUsing(77));
    EXPECT_EQ(0, mgr->IsSyncUsing(78));
}

TEST_F(AudioVoiceReg, LastCreatedIsHandedOutFirstAndFullManagerTellsTheLimitCallback)
{
    LimitLog log;
    mgr->SetVoiceLimitCallback(limitCallback, &log);
    // Free registers are taken from the head of a list and creation puts each new one there, hence
    // the order 2, 1, 0.
    EXPECT_EQ(mgr->GetRegister(2), mgr->GetFreeVoiceReg(1, 0));
    EXPECT_EQ(mgr->GetRegister(1), mgr->GetFreeVoiceReg(1, 2));
    EXPECT_EQ(mgr->GetRegister(0), mgr->GetFreeVoiceReg(2, 0));
    EXPECT_NE(nullptr, mgr->GetRegister(0)->GetBufferAddress());
    EXPECT_EQ(0u, mgr->GetRegister(0)->GetBufferSize() % 16);
    EXPECT_EQ(nullptr, mgr->GetFreeVoiceReg(1, 0));
    // The plain request above fails without calling back; the single logged call comes from this
    // one, the only place where the name is passed.
    EXPECT_EQ(nullptr, mgr->FindLowPriorityReg(0, 1, 0, "se_gun"));
    EXPECT_EQ(1, log.calls);
    EXPECT_EQ(1, log.kind);
    EXPECT_EQ("se_gun", log.name1);
    EXPECT_EQ("se_gun", log.name2);
}

TEST_F(AudioVoiceReg, FailedBufferReportsAndLeavesTheRegisterAtTheHead)
{
    TestKelHeap small{16 * 1024};
    KelSrVoiceRegManagerMaster* m = KelSrVoiceRegManagerMaster::Create(small.get(), 2, 8);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(nullptr, m->GetFreeVoiceReg(8, 0));  // the work buffer is larger than the heap
    EXPECT_EQ(1u, errors.count(noMemory("E07032906")));
    EXPECT_EQ(1u, errors.count(noMemory("E08012501")));
    // The failed request took nothing off the free list: register 1, the last created of two, is
    // still first in line, and a smaller buffer fits.
    KelSrVoiceRegMaster* r = m->GetFreeVoiceReg(1, 2);
    EXPECT_EQ(m->GetRegister(1), r);
    m->Destroy();
}

TEST_F(AudioVoiceReg, ReleasedRegisterCarriesOnlyTheDiscardBit)
{
    KelSrVoiceRegMaster* r = mgr->GetFreeVoiceReg(1, 0);
    r->Play();
    r->Pause(1);
    r->Update();
    EXPECT_EQ(uint32_t(KelSrVoiceReg::COMMAND_PLAY | KelSrVoiceReg::COMMAND_PAUSE | KelSrVoiceReg::COMMAND_UPDATE),
              r->GetControlInfoAddress()->command);
    // Opposite commands replace each other: STOP clears PLAY and RESUME clears PAUSE, while the
    // UPDATE bit stays.
    r->Stop();
    r->Pause(0);
    EXPECT_EQ(uint32_t(KelSrVoiceReg::COMMAND_STOP | KelSrVoiceReg::COMMAND_RESUME | KelSrVoiceReg::COMMAND_UPDATE),
              r->GetControlInfoAddress()->command);
    mgr->ReleaseVoiceReg(r);
    EXPECT_EQ((uint32_t)KelSrVoiceReg::COMMAND_DISCARD, r->GetControlInfoAddress()->command);
    EXPECT_EQ(nullptr, r->GetBufferAddress());
    EXPECT_EQ(1u, r->GetControlInfoAddress()->putCount);
}

TEST_F(AudioVoiceReg, BufferOfALiveChainIsKeptUntilTheRenderSideDiscards)
{
    KelSrVoiceRegMaster* r = mgr->GetFreeVoiceReg(1, 0);
    unsigned char* buf = r->GetBufferAddress();
    // A playing status means the render side may still be reading the buffer. Release then only
    // posts the discard, and the manager's Execute frees the buffer once the command word is back
    // to 0.
    r->GetControlInfoAddress()->status = KelSrVoiceReg::STATUS_PLAYING;
    mgr->ReleaseVoiceReg(r);
    EXPECT_EQ((uint32_t)KelSrVoiceReg::COMMAND_DISCARD, r->GetControlInfoAddress()->command);
    EXPECT_EQ(buf, r->GetBufferAddress());
    mgr->Execute();
    EXPECT_EQ(buf, r->GetBufferAddress());  // discard not yet carried out
    r->GetControlInfoAddress()->command = 0;  // the render side ran
    mgr->Execute();
    EXPECT_EQ(nullptr, r->GetBufferAddress());
}

TEST_F(AudioVoiceReg, ChunksTravelThroughThePutRingAndComeBack)
{
    KelSrVoiceRegMaster* r = mgr->GetFreeVoiceReg(1, 0);
    KelSjObj* sj = kelSjWithoutCS_CreateUniversal(heap.get(), 0, 16);
    ASSERT_NE(nullptr, sj);
    r->SetStreamJoint(sj);
    static char data[1000];
    auto put = [&](int at, int len) {
        SJ_CHUNK ck = {data + at, len};
        kelSj_PutChunk(sj, 1, &ck);
    };
    KelSrVoiceReg::ControlInfo* ci = r->GetControlInfoAddress();
    put(0, 100);
    r->Execute();
    EXPECT_EQ((uintptr_t)data, ci->putStart[1]);
    EXPECT_EQ(100u, ci->putSize[1]);
    put(100, 50);  // continues slot 1
    r->Execute();
    EXPECT_EQ(150u, ci->putSize[1]);
    EXPECT_EQ(2u, ci->putCount);
    // Offset 300 does not follow on from 150, where slot 1 ends, so this chunk needs a slot of its
    // own; so does the one at 400.
    put(300, 10);
    r->Execute();
    put(400, 10);
    r->Execute();
    EXPECT_EQ((uintptr_t)(data + 300), ci->putStart[2]);
    EXPECT_EQ((uintptr_t)(data + 400), ci->putStart[3]);
    EXPECT_EQ(4u, ci->putCount);
    put(500, 10);  // ring full: waits in the joint
    r->Execute();
    EXPECT_EQ(0u, ci->putStart[0]);
    EXPECT_EQ(10u, kelSj_GetTotalSize(sj, 1));
    EXPECT_EQ(170u, r->GetNumPutSamples());
    // The render side hands back two consumed chunks.
    ci->returnStart[0] = (uintptr_t)data;
    ci->returnSize[0] = 150;
    ci->returnStart[1] = (uintptr_t)(data + 300);
    ci->returnSize[1] = 10;
    ci->returnCount = 3;
    r->Execute();
    EXPECT_EQ(160u, kelSj_GetTotalSize(sj, 0));
    EXPECT_EQ(0u, ci->returnStart[0]);
    EXPECT_EQ(0u, ci->returnSize[1]);
    EXPECT_EQ(2u, ci->returnCount);
    // Unhooks the joint before it is destroyed, as the register lives on until TearDown.
    r->SetStreamJoint(nullptr);
    kelSj_Destroy(sj);
}

TEST_F(AudioVoiceReg, SyncIdsStartAt1AndSkipZeroOnWrap)
{
    EXPECT_EQ(1u, mgr->GetNewSyncId());
    EXPECT_EQ(2u, mgr->GetNewSyncId(1));
    EXPECT_EQ(1, mgr->ActivateSync(2));
    KelSrVoiceRegManagerCommand* c = *mgr->GetFirstCommandAddress();
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(0u, c->kind);
    EXPECT_EQ(1u, c->next->kind);
    EXPECT_EQ(1u, c->next->relatedId);
    EXPECT_EQ(2u, c->next->next->kind);
    EXPECT_EQ(2u, c->next->next->id);
    // Marks the first and last of three commands, so that Execute has to unlink around the one
    // still waiting. The head must be read again afterwards, since the old first command is gone.
    c->processed = 1;
    c->next->next->processed = 1;
    mgr->Execute();
    c = *mgr->GetFirstCommandAddress();
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(2u, c->id);
    EXPECT_EQ(nullptr, c->next);
    c->processed = 1;
    mgr->Execute();
    EXPECT_EQ(nullptr, *mgr->GetFirstCommandAddress());
}

// The step is a static function, so the wrap can be checked without drawing four billion ids.
// Adding 1 to 0xFFFFFFFF gives 0, which is passed over for 1.
TEST(AudioVoiceRegWrap, SyncIdAfterMaxIsOne)
{
    EXPECT_EQ(2u, KelSrVoiceRegManagerMaster::NextSyncId(1));
    EXPECT_EQ(0xFFFFFFFFu, KelSrVoiceRegManagerMaster::NextSyncId(0xFFFFFFFEu));
    EXPECT_EQ(1u, KelSrVoiceRegManagerMaster::NextSyncId(0xFFFFFFFFu));
}

TEST(AudioVoiceRegCreate, ManagerCreationFailsCleanlyOnASmallHeap)
{
    KelErrCapture errors;
    TestKelHeap heap{2048};
    // Baseline for the end of the test: a creation that fails partway must give back whatever it
    // had already allocated.
    uint32_t before = heap.used();
    EXPECT_EQ(nullptr, KelSrVoiceRegManagerMaster::Create(heap.get(), 16, 2));
    EXPECT_EQ(1u, errors.count(noMemory("E2008020600A")));
    EXPECT_EQ(before, heap.used());
}

}  // namespace
