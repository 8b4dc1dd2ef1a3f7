// Motion doors by kind and state, morph doors' start, jump and sounds, and the
// placeholder door, without a display.
#include <gtest/gtest.h>

#include "game/app/pause_mgr.h"
#include "tests/game/motdoor_fixture.h"

namespace {

using namespace motdoortest;

// Drives doors frame by frame without drawing, checking state, motion, frame counter and collision
// quads after each message. Doors are made through the fixture's door world, which also supplies
// the motion banks with known frame ranges, so expected counts follow from those ranges. A message
// starts a movement, Main advances it one frame per call, and the state settles when the frame
// reaches the range's end. Collision checks must sit between the world's frame and endFrame calls,
// since they look at the quads added in that frame.
class MotDoorTest : public MoreDoorTest {
protected:
    CMOTDOOR00* door(int kind, int state) { return make<CMOTDOOR00>(ARTICLE_TYPE_MOTDOOR00, kind, state); }
    static HyMotion* motion(int bank, int entry) { return ArticleGetMotion(bank, entry); }
    // Main until the state leaves `state`; the number of frames, or -1.
    static int mainUntilLeaves(CMOTDOOR00* d, int state)
    {
        // The cap of 200 lies well above the longest range used here, 40 frames, so a door that
        // never settles yields -1 and fails the caller's comparison instead of hanging.
        for (int i = 1; i <= 200; i++) {
            d->Main();
            if (d->GetState() != state)
                return i;
        }
        return -1;
    }
};

TEST_F(MotDoorTest, Kind26ClosesOnEntry82AndOpensOnEntry87)
{
    CMOTDOOR00* d = door(26, DOOR_STATE_OPEN);
    ASSERT_NE(d, nullptr);
    // Without this check, an entry that failed to load would let the next comparison pass as null
    // against null.
    ASSERT_NE(motion(239, 82), nullptr);
    EXPECT_EQ(d->m_Motion, motion(239, 82));
    EXPECT_FLOAT_EQ(d->m_Frame, 0.0f);
    EXPECT_EQ(d->m_Playing, 0);
    d->Main();
    EXPECT_FLOAT_EQ(d->m_Frame, 0.0f) << "not moving before a message";
    d->Message(2, 0);
    EXPECT_EQ(d->GetState(), DOOR_STATE_OPEN) << "message 2 on an open door";
    d->Message(3, 0);
    EXPECT_EQ(d->GetState(), DOOR_STATE_CLOSING);
    EXPECT_EQ(d->m_Motion, motion(239, 82));
    // The count includes the Main that changes the state: from frame 0, the 30th call reaches 30,
    // closes the door and puts the frame back to 29.
    EXPECT_EQ(mainUntilLeaves(d, DOOR_STATE_CLOSING), 30) << "the frame reaches max 30";
    EXPECT_EQ(d->GetState(), DOOR_STATE_CLOSED);
    EXPECT_FLOAT_EQ(d->m_Frame, 29.0f);
    for (int i = 0; i < 5; i++)
        d->Main();
    EXPECT_FLOAT_EQ(d->m_Frame, 29.0f) << "held at max - 1";
    d->Message(2, 0);
    EXPECT_EQ(d->GetState(), DOOR_STATE_OPENING);
    // The motion is chosen again at the message: the closed door switches from entry 82, 30 frames
    // long, to entry 87, 40 frames long, and starts at 0.
    EXPECT_EQ(d->m_Motion, motion(239, 87));
    EXPECT_FLOAT_EQ(d->m_Frame, 0.0f);
    EXPECT_EQ(mainUntilLeaves(d, DOOR_STATE_OPENING), 40);
    EXPECT_EQ(d->GetState(), DOOR_STATE_OPEN);
    EXPECT_FLOAT_EQ(d->m_Frame, 39.0f);
}

TEST_F(MotDoorTest, MessagesPickTheMotionByTheStateBeforeTheChange)
{
    // Closing a door that is still opening restarts it on entry 87.
    CMOTDOOR00* d = door(26, DOOR_STATE_CLOSED);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->m_Motion, motion(239, 87));
    d->Message(2, 0);
    for (int i = 0; i < 10; i++)
        d->Main();
    ASSERT_EQ(d->GetState(), DOOR_STATE_OPENING);
    d->Message(3, 0);
    EXPECT_EQ(d->GetState(), DOOR_STATE_CLOSING);
    // Entry 82 is picked only from the open state; this door was still opening, so it keeps 87
    // although it is now closing.
    EXPECT_EQ(d->m_Motion, motion(239, 87));
    EXPECT_FLOAT_EQ(d->m_Frame, 0.0f);
    // The restart discards the 10 frames already played, so closing takes the full 40 calls and
    // not 30.
    EXPECT_EQ(mainUntilLeaves(d, DOOR_STATE_CLOSING), 40);
    EXPECT_EQ(d->GetState(), DOOR_STATE_CLOSED);

    // Message 1 plays entry 81 through on a closed kind-21 door.
    CMOTDOOR00* k21 = door(21, DOOR_STATE_CLOSED);
    ASSERT_NE(k21, nullptr);
    EXPECT_EQ(k21->m_Motion, motion(239, 81));
    k21->Message(1, 0);
    // One hundred calls run far past entry 81's 24 frames, so a motion that looped or overran
    // would break the bound of 23, which is 24 - 1.
    for (int i = 0; i < 100; i++) {
        k21->Main();
        ASSERT_LE(k21->m_Frame, 23.0f);
    }
    EXPECT_FLOAT_EQ(k21->m_Frame, 23.0f);
    EXPECT_EQ(k21->GetState(), DOOR_STATE_CLOSED);
    EXPECT_EQ(k21->m_Motion, motion(239, 81));

    // Kinds 24 and 25 use bank 245; 27 chooses 83 open, 88 otherwise.
    struct Case {
        int kind, state, bank, entry;
    };
    // Each row compares the motion chosen at creation, before any message. The two rows of kind 27
    // differ only in state, so they show that the state alone changes the entry.
    for (const Case& c : {Case{24, 3, 245, 15}, Case{25, 2, 245, 16}, Case{27, 2, 239, 83}, Case{27, 3, 239, 88},
                          Case{22, 2, 239, 85}, Case{23, 3, 239, 86}}) {
        CMOTDOOR00* m = door(c.kind, c.state);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->m_Motion, motion(c.bank, c.entry)) << c.kind << " " << c.state;
    }
}

TEST_F(MotDoorTest, AKindWithoutAMotionChangesStateButNeverMoves)
{
    SArticleCreateParam p = doortest::doorRecord(ARTICLE_TYPE_MOTDOOR00, 5, DOOR_STATE_CLOSED);
    // With no motion to give a start frame, the door takes its frame from this parameter; 7 is
    // distinct from the usual 0, so a reset would show.
    p.param17 = 7.0f;
    CMOTDOOR00* d = w_->create<CMOTDOOR00>(p);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->m_Motion, nullptr);
    EXPECT_FLOAT_EQ(d->m_Frame, 7.0f);
    d->Message(2, 0);
    EXPECT_EQ(d->GetState(), DOOR_STATE_OPENING);
    // A state change needs the frame to reach a motion's end, and there is no motion here, so 50
    // calls leave both state and frame alone.
    for (int i = 0; i < 50; i++)
        d->Main();
    EXPECT_EQ(d->GetState(), DOOR_STATE_OPENING) << "the opening never ends";
    EXPECT_FLOAT_EQ(d->m_Frame, 7.0f);
}

TEST_F(MotDoorTest, PausedDoorsHoldTheirFrame)
{
    CMOTDOOR00* d = door(21, DOOR_STATE_CLOSED);
    ASSERT_NE(d, nullptr);
    d->Message(1, 0);
    // The pause is set after the message, so the door is already due to move and only the pause
    // can hold it at 0.
    g_CPauseMgr.levels[g_CPauseMgr.depth] = 1;
    d->Main();
    EXPECT_FLOAT_EQ(d->m_Frame, 0.0f);
    // Clearing the pause lets the same movement go on without a new message: the next Main takes
    // the frame from 0 to 1.
    g_CPauseMgr.Init();
    d->Main();
    EXPECT_FLOAT_EQ(d->m_Frame, 1.0f);
}

TEST_F(MotDoorTest, Kinds21To23AddTwoQuadsEveryFrameAndKinds24To27None)
{
    for (int kind = 21; kind <= 27; kind++) {
        SCOPED_TRACE(kind);
        for (int state : {DOOR_STATE_CLOSED, DOOR_STATE_OPEN}) {
            CMOTDOOR00* d = door(kind, state);
            ASSERT_NE(d, nullptr);
            d->Message(kind % 2 == 0 ? 2 : 3, 0);  // moving too
            for (int f = 0; f < 2; f++) {
                // The list size is taken just before the frame, so the difference is what this
                // frame added, whatever the list held already.
                const size_t before = CBgColliMgr::ms_pList.size();
                w_->frame();
                EXPECT_EQ(CBgColliMgr::ms_pList.size() - before, kind <= 23 ? 2u : 0u) << state;
                EXPECT_EQ(linesStopped() > 0, kind <= 23) << state;
                w_->endFrame();
            }
            // The door is removed before the next one is made, so that each count belongs to a
            // single door.
            d->Vanish();
            w_->world.cleanUp();
        }
    }
    // A kind without a motion also has the two quads; the morph doors have
    // theirs on material 11.
    struct Case {
        int type, kind;
        size_t quads;
    };
    for (const Case& c : {Case{ARTICLE_TYPE_MOTDOOR00, 5, 2}, Case{ARTICLE_TYPE_MMTDOOR00, 1, 2},
                          Case{ARTICLE_TYPE_MMTDOOR00, 2, 1}, Case{ARTICLE_TYPE_MMTDOOR00, 3, 0}}) {
        SCOPED_TRACE(c.kind);
        // The base class is enough here, as the rows mix two door classes and the test only counts
        // quads.
        CArticleBase* a = make<CArticleBase>(c.type, c.kind, DOOR_STATE_CLOSED);
        ASSERT_NE(a, nullptr);
        const size_t before = CBgColliMgr::ms_pList.size();
        w_->frame();
        ASSERT_EQ(CBgColliMgr::ms_pList.size() - before, c.quads);
        if (c.type == ARTICLE_TYPE_MMTDOOR00 && c.quads > 0) {
            // At least one line has to hit before the material is compared, so that the value read
            // comes with an actual hit on the door.
            ASSERT_GT(linesStopped(), 0);
            EXPECT_EQ(int(sMaterialBG), int(MMTDOOR_MATERIAL));
        }
        w_->endFrame();
        a->Vanish();
        w_->world.cleanUp();
    }
}

TEST_F(MotDoorTest, MorphDoorStartsOnANonNegativeArgumentAndKind2JumpsOnANegativeOne)
{
    CMMTDOOR00* k2 = make<CMMTDOOR00>(ARTICLE_TYPE_MMTDOOR00, 2, 0);
    ASSERT_NE(k2, nullptr);
    EXPECT_FLOAT_EQ(k2->m_Frame, MMTDOOR_START_F);
    EXPECT_FLOAT_EQ(k2->m_Speed, 0.0f);
    // The sign of the argument decides, not the message number: 5 with -1 moves the frame to 164,
    // while 5 with 0 sets the speed.
    k2->Message(5, -1);
    EXPECT_FLOAT_EQ(k2->m_Frame, 164.0f);
    EXPECT_FLOAT_EQ(k2->m_Speed, 0.0f) << "the jump does not start it";
    k2->Message(5, 0);
    EXPECT_FLOAT_EQ(k2->m_Speed, 1.0f);

    CMMTDOOR00* k1 = make<CMMTDOOR00>(ARTICLE_TYPE_MMTDOOR00, 1, 0);
    ASSERT_NE(k1, nullptr);
    EXPECT_FLOAT_EQ(k1->m_Frame, 0.0f);
    k1->Message(0, -1);
    EXPECT_FLOAT_EQ(k1->m_Frame, 0.0f) << "only kind 2 jumps";
    EXPECT_FLOAT_EQ(k1->m_Speed, 0.0f);
}

TEST_F(MotDoorTest, Kind1MorphDoorMarksEachSoundOnceAsItsFramePassesIt)
{
    CMMTDOOR00* d = make<CMMTDOOR00>(ARTICLE_TYPE_MMTDOOR00, 1, 0);
    ASSERT_NE(d, nullptr);
    struct Step {
        float frame;
        int flags;
    };
    // The frame is set by hand to step over long stretches. Exactly 42 marks nothing, 42.5 sets
    // bit 1, and the leap to 300 sets the two remaining bits in one call, giving 1 + 2 + 4 = 7.
    // Going back to 0 keeps all three, so no sound is marked a second time.
    for (const Step& s : {Step{42.0f, 0}, Step{42.5f, 1}, Step{142.0f, 1}, Step{300.0f, 7}, Step{0.0f, 7}}) {
        d->m_Frame = s.frame;
        d->Main();
        EXPECT_EQ(d->m_SoundFlags, s.flags) << s.frame;
    }
    // Other kinds play nothing.
    CMMTDOOR00* k2 = make<CMMTDOOR00>(ARTICLE_TYPE_MMTDOOR00, 2, 0);
    ASSERT_NE(k2, nullptr);
    // Frame 300 is past every mark of kind 1, so flags of 0 here come from the kind and not from
    // too early a frame.
    k2->m_Frame = 300.0f;
    k2->Main();
    EXPECT_EQ(k2->m_SoundFlags, 0);
}

TEST_F(MotDoorTest, Door00IsInvisibleAndBlocksNothingWhateverItIsSent)
{
    CDOOR00* d = make<CDOOR00>(ARTICLE_TYPE_DOOR00, 21, DOOR_STATE_CLOSED);
    ASSERT_NE(d, nullptr);
    for (int msg : {1, 2, 3, 10, 17}) {
        d->Message(msg, 0);
        w_->frame();
        EXPECT_EQ(linesStopped(), 0) << msg;
        w_->endFrame();
    }
    // The state given in the record is still there after all five messages, so none of them opened
    // or closed the door.
    EXPECT_EQ(d->m_ParamB, DOOR_STATE_CLOSED);
}

}  // namespace
