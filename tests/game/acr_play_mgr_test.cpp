// Effect players without a display: the slot table, ids shared by several
// players, halting, the end and the restart of effects, the fixed arguments
// of Play and PlayPre, players that cannot play, the pause, the cross-fade,
// the placement matrix, the timeline messages and the wiring.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/app/evt_mgr.h"
#include "game/app/game_links.h"
#include "game/app/mode_ctrl.h"
#include "game/app/my_app.h"
#include "game/hud/subtitle_mgr.h"
#include "tests/common/bank_builder.h"
#include "tests/game/acr_play_fixture.h"
#include "toolkit/text/ml_text.h"

namespace {

using acrtest::AcrPlayTest;
using acrtest::Effect;

// The tests load their effects into this bank; its neighbour 301 is left unloaded for the case
// that needs a missing bank.
constexpr int kBank = 300;

bool IsChild(const MlTask* parent, const MlTask* task)
{
    // Tasks are compared by address and the one searched for is never read, so the pointer may
    // belong to a task that has already been deleted.
    for (const MlTask* c = parent->GetFirstChild(); c; c = c->GetNextSibling())
        if (c == task)
            return true;
    return false;
}

TEST_F(AcrPlayTest, FullTableRefusesTheNextPlayerAndTheSlotOfOneThatEndedIsTakenNext)
{
    CAvpVizovezo* shortOne = Source(Effect(3));
    // Slots fill from 0 upwards, so player i sits in slot i and the one effect that ends by itself
    // is in slot 37, in the middle of the table.
    for (int i = 0; i < ACR_PLAY_SLOT_NUM; i++)
        ASSERT_EQ(Create(i == 37 ? Kind1(37, shortOne) : Idle(i)), 1) << i;
    for (int i = 0; i < ACR_PLAY_SLOT_NUM; i++)
        ASSERT_NE(mgr_->slots[i], nullptr) << i;
    EXPECT_EQ(Create(Idle(500)), 0) << "all 128 slots are taken";
    EXPECT_EQ(AcrPlyMgr_IsAliveTheID(500), 0) << "nothing was created";

    // The frame limit makes a player that never ends fail the assertion below instead of hanging
    // the test.
    for (int f = 0; f < 10 && mgr_->slots[37]; f++)
        Frame();
    ASSERT_EQ(mgr_->slots[37], nullptr) << "the short effect ended";
    ASSERT_EQ(Create(Idle(600)), 1);
    ASSERT_NE(mgr_->slots[37], nullptr);
    EXPECT_EQ(mgr_->slots[37]->param.id, 600) << "the lowest free slot";
    // The table is full again: the ended effect freed one slot, and player 600 took it.
    EXPECT_EQ(Create(Idle(700)), 0);
}

TEST_F(AcrPlayTest, PlayersSharingAnIdAreMovedByTheLowerSlotAndKilledTogether)
{
    CAvpVizovezo* source = Source(Effect(-1));
    ASSERT_EQ(Create(Kind1(7, source)), 1);
    ASSERT_EQ(Create(Kind1(7, source)), 1);
    // Both pointers are kept because the table entries are cleared when the players leave, while
    // the tests still read the objects.
    CAcrPlayBase* low = mgr_->slots[0];
    CAcrPlayBase* high = mgr_->slots[1];
    ASSERT_TRUE(low && high);

    mgr_->SetPos(7, KfVectorPoint(1, 2, 3));
    mgr_->SetScl(7, KfVectorPoint(2, 2, 2));
    KfRotationNNGL r;
    r.Set(0x100, 0x200, 0x300);
    mgr_->SetRot(7, r);
    EXPECT_EQ(low->position.x, 1.0f);
    EXPECT_EQ(low->position.z, 3.0f);
    EXPECT_EQ(low->scale.y, 2.0f);
    EXPECT_EQ(low->rotation.z, 0x300);
    // The second player still has its starting values, so the setters stop at the first slot whose
    // id matches.
    EXPECT_EQ(high->position.x, 0.0f) << "only the first player with the id moves";
    EXPECT_EQ(high->scale.y, 1.0f);
    EXPECT_EQ(high->rotation.z, 0);
    const KfVectorNNGL got = mgr_->GetPos(7);
    EXPECT_EQ(got.y, 2.0f);

    EXPECT_EQ(AcrPlyMgr_IsAliveTheID(7), 1);
    EXPECT_EQ(AcrPlyMgr_IsEndTheID(7), 0);
    // Vanish takes the lower player out, but an id counts as ended only when no player in the
    // table has it.
    low->Vanish();
    EXPECT_EQ(AcrPlyMgr_IsEndTheID(7), 0) << "the second player still has the id";
    EXPECT_EQ(AcrPlyMgr_KillAcrPlayFromID(7), 1);
    EXPECT_EQ(AcrPlyMgr_IsEndTheID(7), 1);
    // Killing marks the task and leaves deletion to the clean-up, so the object can still be read
    // here, before the next frame.
    EXPECT_TRUE(high->IsKilled());
    EXPECT_EQ(AcrPlyMgr_KillAcrPlayFromID(7), 0) << "nobody left";
    Frame();
}

TEST_F(AcrPlayTest, IdQueriesOfUnknownIdsAndWithoutAManager)
{
    ASSERT_EQ(Create(Idle(1)), 1);
    // With a manager, ended and alive are opposites, and an id that was never used counts as
    // ended.
    EXPECT_EQ(AcrPlyMgr_IsEndTheID(99), 1);
    EXPECT_EQ(AcrPlyMgr_IsAliveTheID(99), 0);
    EXPECT_EQ(AcrPlyMgr_LoopNumTheID(99), 0);
    EXPECT_EQ(AcrPlyMgr_KillAcrPlayFromID(99), 0);
    // An unknown id gives the origin as a point, with w = 1, so the result cannot be told from a
    // player that stands there.
    const KfVectorNNGL none = mgr_->GetPos(99);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
    EXPECT_EQ(none.z, 0.0f);
    EXPECT_EQ(none.w, 1.0f);
    mgr_->SetPos(99, KfVectorPoint(5, 5, 5));  // nothing to move
    EXPECT_EQ(mgr_->slots[0]->position.x, 0.0f);

    // The manager goes with its parent: every player is killed first.
    system_.KillAllTask();
    system_.ExecCleanUp();
    ASSERT_EQ(pAcrPlayMgr, nullptr);
    SAcrPlayCreateParam p = Idle(1);
    EXPECT_EQ(AcrPlyMgr_CreateAcrPlay(&p), 0);
    // Without a manager both queries answer 0, so "not alive" cannot be read as "ended" here. Code
    // that waits for the end of an effect would go on waiting.
    EXPECT_EQ(AcrPlyMgr_IsEndTheID(1), 0) << "no manager: not ended";
    EXPECT_EQ(AcrPlyMgr_IsAliveTheID(1), 0);
    EXPECT_EQ(AcrPlyMgr_KillAcrPlayAll(), 0);
    EXPECT_EQ(AcrPlyMgr_LoopNumTheID(1), 0);
    // These calls return nothing to check; the test is that they come back without a manager to
    // work on.
    AcrPlyMgr_StartCrossFade();
    AcrPlyMgr_FinishCrossFade();
    KfVectorNNGL at = KfVectorPoint(0, 0, 0);
    AcrPlyMgr_Play(kBank, 0, 1, 1, &at, 0);
}

TEST_F(AcrPlayTest, HaltStopsTheEffectAndResumeGoesOnWhereItStopped)
{
    CAvpVizovezo* source = Source(Effect(-1));
    ASSERT_EQ(Create(Kind1(4, source)), 1);
    CAcrPlayBase* p = mgr_->slots[0];
    for (int f = 0; f < 3; f++)
        Frame();
    // The running time is the measure for the rest of the test: each frame that steps the trunk
    // adds exactly 1 to it.
    const float ran = p->trunk->runTime;
    EXPECT_GT(ran, 0.0f);

    AcrPlyMgr_SendMessage(4, 2, 0);
    EXPECT_EQ(p->param.halted, 0) << "message 2 is ignored";
    Frame();
    // The step of 1 shows that the unknown message did not halt the player in some way the flag
    // does not tell.
    EXPECT_EQ(p->trunk->runTime, ran + 1.0f);

    AcrPlyMgr_SendMessage(4, ACR_MESSAGE_HALT, 0);
    EXPECT_EQ(p->param.halted, 1);
    for (int f = 0; f < 5; f++)
        Frame();
    EXPECT_EQ(p->trunk->runTime, ran + 1.0f) << "a halted player does not advance";
    AcrPlyMgr_SendMessage(4, ACR_MESSAGE_RESUME, 0);
    Frame();
    // One frame after the resume adds 1, not 6: the five halted frames are not caught up.
    EXPECT_EQ(p->trunk->runTime, ran + 2.0f) << "it goes on from where it stopped";

    // A player created halted stands still from its first step.
    SAcrPlayCreateParam halted = Kind1(5, source);
    halted.halted = 1;
    ASSERT_EQ(Create(halted), 1);
    Frame();
    // Slot 1, because the first player still holds slot 0. The time is 0 even after a frame, so
    // neither the creation nor the frame stepped it.
    EXPECT_EQ(mgr_->slots[1]->trunk->runTime, 0.0f);
}

TEST_F(AcrPlayTest, NonLoopingPlayerLeavesItsSlotInThePreOfTheFrameItsEffectEnds)
{
    ASSERT_NO_FATAL_FAILURE(BankEffect(kBank, 0, Effect(3)));
    CAvpVizovezo* source = Source(Effect(3));
    struct Case {
        const char* name;
        SAcrPlayCreateParam param;
    };
    // Both kinds must leave in the same frame, although a kind 0 player runs its trunk through a
    // package of its own and kind 1 takes it from the test's source.
    for (const Case& c : {Case{"kind 0", Kind0(1, kBank, 0)}, Case{"kind 1", Kind1(1, source)}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Create(c.param), 1);
        CAcrPlayBase* p = mgr_->slots[0];
        ASSERT_NE(p, nullptr);
        ASSERT_NE(TrunkOf(p), nullptr);
        EXPECT_TRUE(p->GetFlags() & ACR_PLAY_FLAG_READY);
        // The trunk reports its end after the Post in which its leaf dies;
        // the player is in its slot until the next Pre and gone after it.
        int endedAfter = -1, leftIn = -1;
        // The phases are run one by one instead of through Frame, because the slot has to be
        // looked at between Pre and the clean-up. The loop stops at the departure or after 20
        // frames.
        for (int frame = 1; frame <= 20 && leftIn < 0; frame++) {
            system_.ExecPre();
            if (mgr_->slots[0] == nullptr) {
                leftIn = frame;
                EXPECT_TRUE(p->IsKilled()) << "killed in that Pre";
                EXPECT_EQ(AcrPlyMgr_IsEndTheID(1), 1) << "the id is gone in that frame";
                EXPECT_TRUE(IsChild(mgr_, p)) << "the task stays until the clean-up";
            }
            system_.ExecMain();
            system_.ExecDraw();
            system_.ExecPost();
            // Asked only while the player is in its slot, since its trunk may be gone afterwards,
            // and only until the first end is noted.
            if (leftIn < 0 && endedAfter < 0 && TrunkOf(p)->IsEnd())
                endedAfter = frame;
            system_.ExecCleanUp();
        }
        // The task behind p is deleted by now; IsChild compares the address and does not touch it.
        EXPECT_FALSE(IsChild(mgr_, p)) << "deleted at the clean-up";
        EXPECT_EQ(endedAfter, 3) << "made in the first step, the leaf dies in the Post of frame 3";
        // The end comes in the Post of frame 3, and the player reacts to it in the following Pre,
        // so it keeps its slot for the rest of frame 3.
        EXPECT_EQ(leftIn, 4);
        EXPECT_EQ(mgr_->slots[0], nullptr);
    }
}

TEST_F(AcrPlayTest, LoopingPlayersRestartInPostAndCountEachRestart)
{
    ASSERT_NO_FATAL_FAILURE(BankEffect(kBank, 0, Effect(2)));
    CAvpVizovezo* source = Source(Effect(2));
    // Created in this order, the kind 1 player takes slot 0 and the kind 0 player slot 1.
    ASSERT_EQ(Create(Kind1(1, source, 1)), 1);
    ASSERT_EQ(Create(Kind0(2, kBank, 0, 1)), 1);
    CAcrPlayBase* k1 = mgr_->slots[0];
    CAcrPlayBase* k0 = mgr_->slots[1];
    EXPECT_EQ(k0->package->loopFlag, 1) << "the package loops with the player";
    std::vector<int> loops1, loops0;
    for (int f = 0; f < 9; f++) {
        Frame();
        // Counted after each whole frame, so a restart made in a frame's Post already shows in
        // that frame's entry.
        loops1.push_back(AcrPlyMgr_LoopNumTheID(1));
        loops0.push_back(AcrPlyMgr_LoopNumTheID(2));
    }
    EXPECT_EQ(mgr_->slots[0], k1) << "a looping player stays";
    EXPECT_EQ(mgr_->slots[1], k0);
    // The two-frame leaf ends every third frame; each end restarts in that Post.
    const std::vector<int> want = {0, 0, 1, 1, 1, 2, 2, 2, 3};
    EXPECT_EQ(loops1, want);
    EXPECT_EQ(loops0, want) << "a package's restarts count in its loop counter";
    // The count lives in two places: the player's own counter for kind 1, and the package's
    // counter for kind 0. The query by id hides the difference.
    EXPECT_EQ(k1->loopCount, 3);
    EXPECT_EQ(k0->package->loopCounter, 3);
    // The last restart happened in frame 9, the final one, and the trunk is already running again.
    EXPECT_FALSE(k1->trunk->IsEnd());
}

TEST_F(AcrPlayTest, PlayAndPlayPreUseTheirFixedBankLayerRotationAndOffset)
{
    ASSERT_NO_FATAL_FAILURE(BankEffect(kBank, 4, Effect(-1)));
    // The effect is put in the fixed bank alone. Entry 2 is not in kBank, so PlayPre can load it
    // only if it disregards the bank it is given.
    ASSERT_NO_FATAL_FAILURE(BankEffect(ACR_BANK_PLAY_PRE, 2, Effect(-1)));
    KfVectorNNGL at = KfVectorPoint(1.0f, 2.0f, 3.0f);
    AcrPlyMgr_Play(kBank, 4, 5, 11, &at, 77);
    AcrPlyMgr_PlayPre(kBank, 2, 3, 12, &at, 77);
    struct Case {
        int slot, id, bank, layer;
        float z;
    };
    // Play passes its bank, layer and position on. PlayPre replaces bank and layer, 3 becoming 15,
    // and adds 180 to z, so 3 becomes 183.
    for (const Case& c : {Case{0, 11, kBank, 5, 3.0f}, Case{1, 12, ACR_BANK_PLAY_PRE, 15, 183.0f}}) {
        SCOPED_TRACE(c.id);
        const CAcrPlayBase* p = mgr_->slots[c.slot];
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->param.id, c.id);
        EXPECT_EQ(p->param.kind, ACR_KIND_PACKAGE);
        EXPECT_EQ(p->param.bank, c.bank);
        EXPECT_EQ(p->param.layer, c.layer);
        // Neither call turns its last argument, 77, into a loop or a halt.
        EXPECT_EQ(p->param.loop, 0);
        EXPECT_EQ(p->param.halted, 0);
        EXPECT_EQ(p->position.x, 1.0f);
        EXPECT_EQ(p->position.y, 2.0f);
        EXPECT_EQ(p->position.z, c.z);
        EXPECT_EQ(p->rotation.x, 0);
        // Both calls turn the effect by half a turn about y, 0x8000 of 0x10000.
        EXPECT_EQ(p->rotation.y, 0x8000);
        EXPECT_EQ(p->rotation.z, 0);
        ASSERT_NE(p->package, nullptr);
        EXPECT_TRUE(p->package->IsLoaded());
        // The callback has to reach the trunk as well as the package, as the trunk's timed
        // messages go through it.
        EXPECT_EQ(p->package->messageCallback, AcrPlyMgr_MessageCallback);
        EXPECT_EQ(TrunkOf(p)->status.messageCallBack, AcrPlyMgr_MessageCallback);
    }
    // The z offset is added to a copy, so a caller can use the same vector for several effects.
    EXPECT_EQ(at.z, 3.0f) << "the caller's position is left alone";
}

TEST_F(AcrPlayTest, PlayersThatCannotPlayEndAtOnceButOtherKindsKeepTheirSlot)
{
    ASSERT_NO_FATAL_FAILURE(BankEffect(kBank, 0, Effect(-1)));
    struct Case {
        const char* name;
        SAcrPlayCreateParam param;
    };
    // This one loops, to show that looping does not keep a player whose bank is missing.
    SAcrPlayCreateParam unloaded = Kind0(1, 301, 0, 1);
    SAcrPlayCreateParam missing = Kind0(1, kBank, 40);
    SAcrPlayCreateParam noSource = Kind1(1, nullptr);
    SAcrPlayCreateParam badTrunk = Kind1(1, Source(Effect(-1)));
    badTrunk.trunkNo = 3;
    // Taken after the source package was built, so its own blocks are part of the baseline and
    // only leaks of the failed players would show.
    const SpkHeapStatus before = KitStatus();
    for (const Case& c : {Case{"bank not loaded, looping", unloaded}, Case{"entries missing", missing},
                          Case{"no source package", noSource}, Case{"no such trunk", badTrunk}}) {
        SCOPED_TRACE(c.name);
        SAcrPlayCreateParam p = c.param;
        // A result of 1 means that a player was made, not that it plays. Its slot is empty right
        // after the call, before any frame, so creation runs the first step itself.
        EXPECT_EQ(AcrPlyMgr_CreateAcrPlay(&p), 1);
        EXPECT_EQ(mgr_->slots[0], nullptr) << "ended in its first step";
        EXPECT_EQ(AcrPlyMgr_IsEndTheID(1), 1);
        Frame();
    }
    const SpkHeapStatus after = KitStatus();
    EXPECT_EQ(after.usedCount, before.usedCount);

    ASSERT_EQ(Create(Idle(9)), 1);
    for (int f = 0; f < 5; f++)
        Frame();
    ASSERT_NE(mgr_->slots[0], nullptr) << "a kind-2 player keeps its slot";
    EXPECT_EQ(mgr_->slots[0]->package, nullptr);
    EXPECT_EQ(mgr_->slots[0]->trunk, nullptr);
    EXPECT_EQ(AcrPlyMgr_KillAcrPlayAll(), 1);
    // Killing all reports whether there was anyone to kill: 1 the first time, 0 for the empty
    // table.
    EXPECT_EQ(AcrPlyMgr_KillAcrPlayAll(), 0);
}

TEST_F(AcrPlayTest, PauseHoldsPreAndPost)
{
    CAvpVizovezo* source = Source(Effect(-1));
    ASSERT_EQ(Create(Kind1(1, source)), 1);
    CAcrPlayBase* p = mgr_->slots[0];
    Frame();
    const float ran = p->trunk->runTime;
    g_CPauseMgr.paused = 1;
    for (int f = 0; f < 4; f++)
        Frame();
    EXPECT_EQ(p->trunk->runTime, ran);
    g_CPauseMgr.paused = 0;
    Frame();
    // Four paused frames add nothing and the next one adds 1, so the time spent in the pause is
    // not made up.
    EXPECT_EQ(p->trunk->runTime, ran + 1.0f);
}

TEST_F(AcrPlayTest, CrossFadeFinishKillsOnlyThePlayersMarkedAtItsStart)
{
    CAvpVizovezo* source = Source(Effect(-1));
    ASSERT_EQ(Create(Kind1(1, source)), 1);
    ASSERT_EQ(Create(Idle(2)), 1);
    AcrPlyMgr_StartCrossFade();
    // Created between start and finish, as the incoming scene's effects would be. The mark is set
    // once on the players then in the table, so this one stays unmarked and survives.
    ASSERT_EQ(Create(Kind1(3, source)), 1);
    EXPECT_EQ(mgr_->slots[0]->crossFade, 1);
    EXPECT_EQ(mgr_->slots[1]->crossFade, 1);
    EXPECT_EQ(mgr_->slots[2]->crossFade, 0);
    const float ran = mgr_->slots[0]->trunk->runTime;
    Frame();
    EXPECT_EQ(mgr_->slots[0]->trunk->runTime, ran + 1.0f) << "a marked player keeps running";
    AcrPlyMgr_FinishCrossFade();
    EXPECT_EQ(AcrPlyMgr_IsEndTheID(1), 1);
    // The kind 2 player goes too: the mark does not depend on having an effect to draw.
    EXPECT_EQ(AcrPlyMgr_IsEndTheID(2), 1);
    EXPECT_EQ(AcrPlyMgr_IsAliveTheID(3), 1);
    Frame();
}

TEST_F(AcrPlayTest, PlacementTranslatesRotatesXThenYThenZAndScales)
{
    CAvpVizovezo* source = Source(Effect(-1));
    SAcrPlayCreateParam p = Kind1(1, source);
    p.pos[0] = 10.0f;
    p.pos[1] = -20.0f;
    p.pos[2] = 30.0f;
    p.rot[0] = 0x4000;  // a quarter turn about x
    p.rot[1] = 0x2000;  // an eighth about y
    p.rot[2] = 0x4000;  // a quarter about z
    ASSERT_EQ(Create(p), 1);
    // The scale is set through the manager after the creation, so the matrix read below has to be
    // built again in the frame that follows.
    mgr_->SetScl(1, KfVectorPoint(2.0f, 3.0f, 4.0f));
    Frame();
    const AckTrunk* t = mgr_->slots[0]->trunk;

    // The test's own world matrix: scaled, rotated about x, then y, then z,
    // then moved: v' = T Rz Ry Rx S v, column vectors.
    auto rotate = [](int axis, float turn, const float v[3], float out[3]) {
        // The turn is a fraction of a full circle, and i and j are the two axes after the given
        // one in cyclic order, which makes each rotation right-handed.
        const float a = turn * 2.0f * float(M_PI), c = std::cos(a), s = std::sin(a);
        const int i = (axis + 1) % 3, j = (axis + 2) % 3;
        out[axis] = v[axis];
        out[i] = c * v[i] - s * v[j];
        out[j] = s * v[i] + c * v[j];
    };
    // The origin shows the translation alone, the unit x point one scaled and turned axis, and the
    // last point mixes all three columns.
    const float points[3][3] = {{0, 0, 0}, {1, 0, 0}, {0.5f, -1.0f, 2.0f}};
    for (const auto& q : points) {
        const float scaled[3] = {q[0] * 2.0f, q[1] * 3.0f, q[2] * 4.0f};
        float z[3], y[3], x[3];
        // For (1, 0, 0): scaled to (2, 0, 0), unchanged by x, turned by y to (1.41, 0, -1.41) and
        // by z to (0, 1.41, -1.41). With the translation that is (10, -18.59, 28.59). Another
        // order of turns would give another point.
        rotate(0, 0.25f, scaled, x);
        rotate(1, 0.125f, x, y);
        rotate(2, 0.25f, y, z);
        const float want[3] = {z[0] + 10.0f, z[1] - 20.0f, z[2] + 30.0f};
        const float* m = t->status.matrix.m;  // column order, translation in 12..14
        for (int r = 0; r < 3; r++) {
            const float got = m[r] * q[0] + m[4 + r] * q[1] + m[8 + r] * q[2] + m[12 + r];
            EXPECT_NEAR(got, want[r], 1e-3f) << q[0] << "," << q[1] << "," << q[2] << " row " << r;
        }
    }
    EXPECT_EQ(t->status.coordinateObject, nullptr);
}

// --- Timeline messages, sent by the effect's own timed trunk messages.

class AcrMessageTest : public AcrPlayTest {
protected:
    // Plays an effect whose trunk sends (kind, value) at frame 1 and runs
    // two frames.
    void Send(int kind, int value)
    {
        CAvpVizovezo* source = Source(Effect(-1, {{1.0f, kind, value}}));
        ASSERT_EQ(Create(Kind1(1, source)), 1);
        // The message is due at time 1, so two frames are enough to pass it. The effect never ends
        // by itself, hence the kill, and the last frame cleans up so that the next call starts
        // with an empty table.
        Frame();
        Frame();
        AcrPlyMgr_KillAcrPlayAll();
        Frame();
    }
};

TEST_F(AcrMessageTest, KindZeroReleasesTheScriptsEffectWait)
{
    CEvtMgr* evt = new CEvtMgr(root_);
    ASSERT_EQ(evt->main.vars[3], EVT_VAR_UNSET);
    // The value is the index of the variable to release, which goes from unset to 0.
    Send(0, 3);
    EXPECT_EQ(evt->main.vars[3], 0);
    EXPECT_EQ(evt->main.vars[2], EVT_VAR_UNSET);
    // The first index past the end and the first one below 0 test both bounds; the loop then
    // checks that no other variable was written.
    Send(0, EVT_VAR_NUM);  // past the variables: ignored
    Send(0, -1);
    for (int i = 0; i < EVT_VAR_NUM; i++)
        EXPECT_EQ(evt->main.vars[i], i == 3 ? 0 : EVT_VAR_UNSET) << i;
}

// The first character code the window's text box shows, 0 when empty.
int FirstShown(const CFont* f)
{
    // A missing font or text box ends the loop before it starts and gives 0, the same answer as an
    // empty box.
    for (int r = 0; f && f->text && r < f->text->GetLines(); r++)
        for (int c = 0; c < f->text->GetColumns(); c++)
            if (const MlTextCell* cell = f->text->GetCell(c, r); cell && cell->code)
                return cell->code;
    return 0;
}

TEST_F(AcrMessageTest, KindOneQueuesSubtitlesOfTenMillionsOnly)
{
    // Window 0's lines from a font archive of a stage bank: line 0 "A", line 1 "B".
    constexpr int kStage = 121, kScene = 10;
    bankbuild::FontLayout font;
    font.chars = {u'A', u'B'};
    bankbuild::BankBuilder stage;
    stage.font(kScene, font, {u"A", u"B"});
    const std::vector<uint8_t> bytes = stage.build();
    // The loader finds a bank by its name in the table, so the built bytes are written under that
    // name before the load.
    dir_.write(std::string(DataBankTypeTable[kStage].name) + ".bnk", bytes.data(), bytes.size());
    load(kStage);
    // The manager sits in a tree of its own that does not run, so its
    // queue is read as the callback left it.
    MlTaskSystem quiet;
    CSubTitleMgr* st = new_SubTitleMgr(new MlTask(&quiet));
    STMgr_Setup(kStage, kScene);

    Send(1, 9001030);
    EXPECT_EQ(st->textBuf[0].use, 0) << "9 millions is not a subtitle";
    EXPECT_EQ(FirstShown(st->window[0]), 0);
    Send(1, 10001030);
    const CSubTitleMgr::TEXT_BUF& e = st->textBuf[0];
    EXPECT_EQ(e.use, 1);
    EXPECT_EQ(e.window, 0);
    EXPECT_EQ(e.line, 1);
    EXPECT_EQ(e.time, 30.0f);
    EXPECT_EQ(e.delay, 0.0f);
    EXPECT_EQ(e.voice, -1);
    EXPECT_EQ(e.font, st->window[0]);
    EXPECT_EQ(FirstShown(st->window[0]), 'B') << "the first entry is shown at once";
    Send(1, 10012007);
    EXPECT_EQ(st->textBuf[1].use, 1);
    EXPECT_EQ(st->textBuf[1].line, 12);
    EXPECT_EQ(st->textBuf[1].time, 7.0f);
    EXPECT_EQ(FirstShown(st->window[0]), 'B') << "a later entry waits its turn";

    // The first two entries are in use from the messages above; marking the others by hand fills
    // the queue without sending more.
    for (int i = 2; i < SUBTITLE_QUEUE_NUM; i++)
        st->textBuf[i].use = 1;
    // A copy of the whole entry, so the comparison after the send catches a change in any field of
    // the last one.
    const CSubTitleMgr::TEXT_BUF last = st->textBuf[SUBTITLE_QUEUE_NUM - 1];
    Send(1, 10099001);
    EXPECT_EQ(std::memcmp(&st->textBuf[SUBTITLE_QUEUE_NUM - 1], &last, sizeof last), 0) << "a full queue drops it";
    for (const CSubTitleMgr::TEXT_BUF& b : st->textBuf)
        EXPECT_NE(b.line, 99);
}

TEST_F(AcrMessageTest, KindsTenAndTwentyPlayTheirTablesRows)
{
    Send(10, 51006);
    Send(10, 12345);
    Send(10, 10082);
    Send(20, 60003);
    Send(20, 60013);
    // Kind 5 repeats a value that kind 10 plays, so a second 247614 in the list would mean that
    // the kind was not checked.
    Send(5, 51006);
    const std::vector<acrtest::SoundCall> se = {{247614, 1.0f}, {0, 1.0f}};
    EXPECT_EQ(acrtest::sounds(), se);
    // Two messages of kind 20 give one stream: 60003 lies in the range 60001 to 60012 tested
    // below, and 60013 is just past it.
    const std::vector<acrtest::StreamCall> voice = {{1, 0}};
    EXPECT_EQ(acrtest::streams(), voice);

    struct Row {
        int value, id;
    };
    // In the rows from 51001 to 51011 the sound id is the value plus 196608: 51001 gives 247609.
    // The last row gives 0, which still counts as a call.
    for (const Row& r : {Row{51001, 247609}, Row{51002, 247610}, Row{51007, 247615}, Row{51010, 247618},
                         Row{51011, 247619}, Row{31016, 0}}) {
        acrtest::sounds().clear();
        // The callback is called directly here, without an effect to carry the message. The list
        // is cleared before each call, so its one entry belongs to this row.
        AcrPlyMgr_MessageCallback(0, 0.0f, 10, r.value);
        ASSERT_EQ(acrtest::sounds().size(), 1u) << r.value;
        EXPECT_EQ(acrtest::sounds()[0].id, r.id) << r.value;
    }
    for (int v = 60001; v <= 60012; v++) {
        acrtest::streams().clear();
        AcrPlyMgr_MessageCallback(0, 0.0f, 20, v);
        // All twelve values lead to the same stream call.
        EXPECT_EQ(acrtest::streams(), std::vector<acrtest::StreamCall>({{1, 0}})) << v;
    }
}

// --- Wiring

TEST_F(AcrPlayTest, TheScriptAndTheGameManagerReachTheManager)
{
    const EvtLinks& L = EvtLinksGet();
    // The event script's record: id, kind 0, bank, entries, layer, loop.
    ASSERT_NO_FATAL_FAILURE(BankEffect(kBank, 0, Effect(-1)));
    const int32_t record[16] = {21, 0, kBank, 0, 1, 0, 0, 5, 1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(L.acrCreate(record), 1);
    ASSERT_NE(mgr_->slots[0], nullptr);
    EXPECT_EQ(mgr_->slots[0]->param.loop, 1);
    EXPECT_NE(mgr_->slots[0]->package, nullptr);
    EXPECT_EQ(L.acrIsEnd(21), 0);
    // The script passes plain numbers; message 0 is the halt.
    L.acrSendMessage(21, 0, 0);
    EXPECT_EQ(mgr_->slots[0]->param.halted, 1);
    L.acrStartCrossFade();
    EXPECT_EQ(mgr_->slots[0]->crossFade, 1);
    L.acrFinishCrossFade();
    // Finishing the cross-fade ends the player although it is looping and was halted.
    EXPECT_EQ(L.acrIsEnd(21), 1);

    ASSERT_EQ(Create(Idle(22)), 1);
    ASSERT_EQ(Create(Idle(23)), 1);
    // The first link kills by id and leaves player 23 alone; the second one clears the table.
    gamemgr_link::killEffectPlayer(22);
    EXPECT_EQ(AcrPlyMgr_IsAliveTheID(22), 0);
    EXPECT_EQ(AcrPlyMgr_IsAliveTheID(23), 1);
    gamemgr_link::killEffectPlayers();
    EXPECT_EQ(AcrPlyMgr_IsAliveTheID(23), 0);
    Frame();

    // The application's creation makes the one manager under its parent.
    system_.KillAllTask();
    system_.ExecCleanUp();
    root_ = new MlTask(&system_);
    MlTask* made = new_AcrPlayMgr(root_);
    EXPECT_EQ(made, pAcrPlayMgr);
    EXPECT_EQ(made->GetParent(), root_);
}

TEST_F(AcrPlayTest, KillingEveryPlayerGivesTheKitHeapBack)
{
    ASSERT_NO_FATAL_FAILURE(BankEffect(kBank, 0, Effect(-1, {}, 3)));
    CAvpVizovezo* source = Source(Effect(-1, {}, 2));
    // The bank and the source package are already in place, so the count rises and falls with the
    // players alone.
    const SpkHeapStatus before = KitStatus();
    // Even ids are kind 0 and odd ids kind 1, so both ways of holding a trunk are released in one
    // go.
    for (int i = 0; i < 6; i++)
        ASSERT_EQ(Create(i % 2 ? Kind1(i, source, 1) : Kind0(i, kBank, 0, 1)), 1);
    for (int f = 0; f < 4; f++)
        Frame();
    // Makes sure that the players did take blocks from the heap; without this the last comparison
    // could pass with nothing to free.
    EXPECT_GT(KitStatus().usedCount, before.usedCount);
    EXPECT_EQ(AcrPlyMgr_KillAcrPlayAll(), 1);
    // The kill only marks the players; the clean-up in this frame deletes them, so the heap is
    // compared after it.
    Frame();
    EXPECT_EQ(KitStatus().usedCount, before.usedCount);
}

}  // namespace
