// Table-driven doors without a display: the door table, the states driven
// by messages frame by frame, the initial poses, the opening effect, the
// collision quads met by line tests in the frame they stand, and the doors
// of kinds the table does not hold.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/players/collision/attack_colli_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "tests/game/door01_fixture.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

using namespace doortest;

// Looks up kinds 1 to 48 and checks that the row found carries the kind asked for. Kind 25 stands
// in the table twice, and the lookup must give the later row, at index 25. A lookup that stopped
// at the first match, or indexed the table by kind minus one, would give another row.
TEST(DoorTableTest, EveryKindHasItsRowAndTheDuplicateOfKind25ResolvesToTheLast)
{
    for (int kind = 1; kind <= 48; kind++) {
        const SDoorRow* row = CDOOR01::FindRow(kind);
        ASSERT_NE(row, nullptr) << kind;
        EXPECT_EQ(row->kind, kind);
    }
    // The pointer is overwritten at each match, so after the loop it holds the last row of kind
    // 25, whatever its index.
    int rows25 = 0;
    const SDoorRow* last25 = nullptr;
    for (const SDoorRow& row : CDOOR01::MotionTable) {
        if (row.kind == 25) {
            rows25++;
            last25 = &row;
        }
    }
    EXPECT_EQ(rows25, 2);
    EXPECT_EQ(CDOOR01::FindRow(25), last25);
    EXPECT_EQ(CDOOR01::FindRow(25), &CDOOR01::MotionTable[25]);
    // Kinds just outside the range on both sides, and far ones, give null. Callers have to test
    // for it, and a door made with such a kind keeps a null row.
    for (int kind : {0, 49, -1, 1000})
        EXPECT_EQ(CDOOR01::FindRow(kind), nullptr) << kind;
}

// The rows the behaviour tests lean on, word by word where a slip would be
// silent: frame ranges, flags, materials, effects and the quad kinds.
TEST(DoorTableTest, RowsHoldTheirMotionsFlagsMaterialsAndEffects)
{
    // A motion is written as bank, entry, from, to. A bank of -1 means the row has no such motion,
    // and a from or to of -1 means the motion's own start or max. A node of 0 or more names the
    // node the quad follows, -2 marks a fixed quad in the door's own space and -1 an unused quad.
    struct Case {
        int kind, flags;
        SDoorMotion open, close;
        int material, effect;
        int nodes[4];
    };
    // Kind 9 uses one motion for both directions: with 257/62 running from 5 to 60 in the fixture,
    // it opens over 5 to 30 and closes over 30 to 60. Kind 47 has a quad but no motions, and kind
    // 6 has a motion but no quads.
    const Case cases[] = {
        {1, 2, {239, 81, -1, -1}, {239, 79, -1, -1}, 7, -1, {1, 2, -1, -1}},
        {9, 0, {257, 62, -1, 30}, {257, 62, 30, -1}, 7, -1, {1, 2, -1, -1}},
        {10, 0, {257, 59, -1, 30}, {257, 59, 30, -1}, 7, -1, {1, -1, -1, -1}},
        {11, 0, {261, 16, -1, -1}, {-1, -1, -1, -1}, 7, 3, {-2, -1, -1, -1}},
        {12, 0, {261, 15, -1, -1}, {-1, -1, -1, -1}, 7, 4, {0, -1, -1, -1}},
        {26, 4, {282, 42, -1, -1}, {-1, -1, -1, -1}, 13, -1, {-2, -1, -1, -1}},
        {28, 0, {286, 16, -1, -1}, {-1, -1, -1, -1}, 7, -1, {4, -1, -1, -1}},
        {34, 0, {-1, -1, -1, -1}, {285, 24, -1, -1}, 7, -1, {0, -1, -1, -1}},
        {42, 6, {302, 17, -1, -1}, {-1, -1, -1, -1}, 7, 1, {-2, -1, -1, -1}},
        {46, 0, {239, 88, -1, 29}, {239, 83, -1, -1}, 7, -1, {0, -1, -1, -1}},
        {47, 0, {-1, -1, -1, -1}, {-1, -1, -1, -1}, 7, -1, {-2, -1, -1, -1}},
        {48, 0, {261, 14, -1, -1}, {-1, -1, -1, -1}, 15, -1, {-2, -1, -1, -1}},
        {6, 0, {245, 17, -1, -1}, {-1, -1, -1, -1}, 7, -1, {-1, -1, -1, -1}},
    };
    // The trace names the kind in a failure, and the assert leaves the test on a null row before
    // the checks below read through it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const SDoorRow* r = CDOOR01::FindRow(c.kind);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->flags, c.flags);
        // The four words are compared as one vector, so a failure prints the whole motion and a
        // swapped pair shows at once.
        EXPECT_EQ(std::vector<int>({r->open.bank, r->open.entry, r->open.from, r->open.to}),
                  std::vector<int>({c.open.bank, c.open.entry, c.open.from, c.open.to}));
        EXPECT_EQ(std::vector<int>({r->close.bank, r->close.entry, r->close.from, r->close.to}),
                  std::vector<int>({c.close.bank, c.close.entry, c.close.from, c.close.to}));
        EXPECT_EQ(r->material, c.material);
        EXPECT_EQ(r->effect, c.effect);
        for (int q = 0; q < DOOR_QUAD_NUM; q++)
            EXPECT_EQ(r->quad[q].node, c.nodes[q]) << q;
    }
    // Corners keep their stored order and fractions.
    const SDoorQuad& k16 = CDOOR01::FindRow(16)->quad[0];
    // Corner order decides which way a quad faces, so corners are checked by index and not just as
    // a set of points.
    EXPECT_FLOAT_EQ(k16.corner[0].y, 13.5f);
    EXPECT_FLOAT_EQ(k16.corner[1].y, -12.5f);
    EXPECT_FLOAT_EQ(k16.corner[2].x, -13.0f);
    const SDoorQuad& k48 = CDOOR01::FindRow(48)->quad[0];
    EXPECT_FLOAT_EQ(k48.corner[3].z, 53.0f);
    EXPECT_FLOAT_EQ(k48.corner[3].y, -10.0f);
}

// A door that counts the hits its quads report.
class SpyDoor : public CDOOR01 {
public:
    using CDOOR01::CDOOR01;
    // The message is copied before the base class handles it, so the checks read what arrived and
    // the door still reacts as an ordinary one.
    void ColliHitMsg(HitMsgParam* m) override
    {
        hits.push_back(*m);
        CDOOR01::ColliHitMsg(m);
    }
    std::vector<HitMsgParam> hits;
};

// Adds stepping and shooting helpers to the door banks. The shots see only quads that stand at the
// moment, so a test calls frame() first, shoots, and then calls endFrame() to clear them. Calling
// Main directly moves a door's motion without adding quads.
class DoorTest : public DoorBankTest {
protected:
    // Runs Main until the state leaves `state`; the frame it left at, or -1.
    static float mainUntilStateLeaves(CDOOR01* d, int state, int limit = 200)
    {
        // Main runs before the state is read, so the frame returned is the one on which the state
        // changed. The limit keeps a door that never leaves the state from hanging the test, and
        // -1 cannot be mistaken for a frame because the fixture's motions start at 0 or later.
        for (int i = 0; i < limit; i++) {
            d->Main();
            if (d->GetState() != state)
                return d->GetFrame();
        }
        return -1.0f;
    }
    // Shot along +z (or -z) through (x, y): 1 when a front-facing quad of a
    // shot's materials stops it.
    static int shot(float x, float y, bool forward = true, int order = 1)
    {
        // The line starts 50 units on one side of the origin and its direction is as long as the
        // way to the mirrored point: from -50 it is 100, which ends at 50. Doors placed near z 0,
        // or at z 20 as in the shot test, lie within it.
        const float from = forward ? -50.0f : 50.0f;
        IzCollisionLine l = {KfVectorPoint(x, y, from), KfVectorDirection(0.0f, 0.0f, -2.0f * from)};
        // A hit also leaves the quad's material in sMaterialBG and its receiver in spColliHitMsg.
        // Tests read these right after the shot, before another line test can change them.
        return CBgColliMgr::CheckCollision(&l, 0, eColOrder(order), 1);
    }
    // Either facing.
    static int anyShot(float x, float y) { return shot(x, y, true) || shot(x, y, false); }
    // Shot along +x (or -x) through (y, z).
    static int shotX(float y, float z, bool forward)
    {
        // Quads in the plane x = 0 are edge-on to a shot along z, so kinds 21 and 22 need this
        // one.
        const float from = forward ? -50.0f : 50.0f;
        IzCollisionLine l = {KfVectorPoint(from, y, z), KfVectorDirection(-2.0f * from, 0.0f, 0.0f)};
        return CBgColliMgr::CheckCollision(&l, 0, eColOrder(1), 1);
    }

};

// Follows a full cycle of a door whose two directions share one motion. Each play ends one frame
// short of its end frame, so opening to 30 stops at 29 and closing to 60 stops at 59.
TEST_F(DoorTest, Kind9OpensToFrame30AndClosesToOneFrameBeforeTheMax)
{
    CDOOR01* d = w_->door(9, DOOR_STATE_CLOSED);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetKind(), 9);
    EXPECT_EQ(d->m_Material, 7);
    EXPECT_FLOAT_EQ(d->GetFrame(), 60.0f) << "closed: posed at the closing motion's end";

    d->Message(DOOR_MSG_OPEN, 0);
    EXPECT_EQ(d->GetState(), DOOR_STATE_OPENING);
    EXPECT_EQ(d->m_MotionCtrl.m_MotionID[0][0], 257);
    EXPECT_EQ(d->m_MotionCtrl.m_MotionID[0][1], 62);
    EXPECT_FLOAT_EQ(d->m_StartFrame, 5.0f) << "from the motion's start";
    EXPECT_FLOAT_EQ(d->m_EndFrame, 30.0f);
    EXPECT_FLOAT_EQ(d->GetFrame(), 5.0f);
    // With the frame scale at 1 each Main adds one frame. The loop checks 6 to 28 with the door
    // still opening, and the Main after it reaches 29, where the state changes.
    for (int f = 6; f < 29; f++) {
        d->Main();
        ASSERT_FLOAT_EQ(d->GetFrame(), float(f));
        ASSERT_EQ(d->GetState(), DOOR_STATE_OPENING) << f;
    }
    d->Main();
    EXPECT_FLOAT_EQ(d->GetFrame(), 29.0f);
    EXPECT_EQ(d->GetState(), DOOR_STATE_OPEN) << "open when the frame reaches 29";
    d->Main();
    EXPECT_FLOAT_EQ(d->GetFrame(), 29.0f) << "the frame stays once the play has ended";

    d->Message(DOOR_MSG_OPEN2, 0);
    EXPECT_EQ(d->GetState(), DOOR_STATE_OPEN) << "an open door ignores opening";
    d->Message(DOOR_MSG_CLOSE, 0);
    EXPECT_EQ(d->GetState(), DOOR_STATE_CLOSING);
    // Closing starts at the row's from frame and not where the door stands, so the frame goes from
    // 29 to 30 at the message itself.
    EXPECT_FLOAT_EQ(d->GetFrame(), 30.0f);
    EXPECT_FLOAT_EQ(d->m_EndFrame, 60.0f) << "to the motion's max";
    EXPECT_FLOAT_EQ(mainUntilStateLeaves(d, DOOR_STATE_CLOSING), 59.0f);
    EXPECT_EQ(d->GetState(), DOOR_STATE_CLOSED);
    d->Message(DOOR_MSG_CLOSE, 0);
    EXPECT_EQ(d->GetState(), DOOR_STATE_CLOSED) << "a closed door ignores closing";
}

TEST_F(DoorTest, InitialPoseFollowsTheStateAndTheMotionsTheRowHas)
{
    struct Case {
        int kind, state;
        int entry;  // motion entry on the channel; -1 none
        float frame;
    };
    // The wanted frames come from the fixture's ranges: 257/62 runs 5 to 60, 261/16 runs 0 to 60
    // and 285/24 runs 10 to 100. A start other than 0 tells a door posed at its start from one
    // that was never posed.
    const Case cases[] = {
        {9, DOOR_STATE_OPEN, 62, 30.0f},    // both: opening motion at its end frame
        {9, DOOR_STATE_CLOSED, 62, 60.0f},  // both: closing motion at its end
        {9, DOOR_STATE_IDLE, 62, 5.0f},     // both: opening motion at its start
        {9, 0, -1, 0.0f},                   // other states: no pose
        {11, DOOR_STATE_OPEN, -1, 0.0f},    // opening only: no open pose
        {11, DOOR_STATE_CLOSED, 16, 0.0f},  // opening only: its start
        {34, DOOR_STATE_OPEN, 24, 10.0f},   // closing only: its start
        {34, DOOR_STATE_CLOSED, -1, 0.0f},  // closing only: no closed pose
        {34, DOOR_STATE_IDLE, 24, 10.0f},
        {47, DOOR_STATE_CLOSED, -1, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " in " + std::to_string(c.state));
        CDOOR01* d = w_->door(c.kind, c.state);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetState(), c.state);
        EXPECT_EQ(d->m_MotionCtrl.m_MotionID[0][1], c.entry);
        EXPECT_FLOAT_EQ(d->GetFrame(), c.frame);
        // A pose sets the motion and the frame without starting a play, so Main has nothing to
        // advance until a message comes.
        EXPECT_EQ(d->m_Playing, 0);
        // The door is removed and the frame finished before the next case, so that no earlier door
        // is left beside the new one.
        d->Vanish();
        w_->endFrame();
    }
}

// Messages 1 and 2 ask for opening and 3 for closing. A direction with a motion starts a play, and
// one without it changes the state at once and poses the door at the start of the other motion.
// With neither motion the message does nothing.
TEST_F(DoorTest, MessagesMoveTheStateByKind)
{
    struct Case {
        int kind, state, msg;
        int want;         // state right after the message
        float frame;      // channel frame right after it
        int playing;
    };
    const Case cases[] = {
        {11, DOOR_STATE_OPEN, 3, DOOR_STATE_CLOSED, 0.0f, 0},    // no closing motion: closed at once at the opening start
        {11, DOOR_STATE_CLOSED, 1, DOOR_STATE_OPENING, 0.0f, 1},
        {34, DOOR_STATE_CLOSED, 1, DOOR_STATE_OPEN, 10.0f, 0},   // no opening motion: open at once at the closing start
        {34, DOOR_STATE_OPEN, 3, DOOR_STATE_CLOSING, 10.0f, 1},
        {9, DOOR_STATE_IDLE, 3, DOOR_STATE_CLOSING, 30.0f, 1},
        {11, DOOR_STATE_IDLE, 3, DOOR_STATE_CLOSED, 0.0f, 0},
        {9, DOOR_STATE_IDLE, 2, DOOR_STATE_OPENING, 5.0f, 1},
        {9, 0, 1, DOOR_STATE_OPENING, 5.0f, 1},                  // other states act as closed
        {9, DOOR_STATE_OPEN, 1, DOOR_STATE_OPEN, 30.0f, 0},
        {9, DOOR_STATE_CLOSED, 3, DOOR_STATE_CLOSED, 60.0f, 0},
        {9, DOOR_STATE_OPEN, 99, DOOR_STATE_OPEN, 30.0f, 0},
        {47, DOOR_STATE_OPEN, 3, DOOR_STATE_OPEN, 0.0f, 0},       // no motion at all: never moves
        {47, DOOR_STATE_CLOSED, 1, DOOR_STATE_CLOSED, 0.0f, 0},
        {47, DOOR_STATE_CLOSED, 2, DOOR_STATE_CLOSED, 0.0f, 0},
        {47, DOOR_STATE_IDLE, 3, DOOR_STATE_IDLE, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " in " + std::to_string(c.state) + " msg " + std::to_string(c.msg));
        CDOOR01* d = w_->door(c.kind, c.state);
        ASSERT_NE(d, nullptr);
        d->Message(c.msg, 0);
        EXPECT_EQ(d->GetState(), c.want);
        EXPECT_FLOAT_EQ(d->GetFrame(), c.frame);
        EXPECT_EQ(d->m_Playing, c.playing);
        // These steps matter to kind 47, which must still be in its first state after them. The
        // other kinds may be in the middle of a play, so their state is checked only right after
        // the message.
        for (int i = 0; i < 5; i++)
            d->Main();
        if (c.kind == 47) {
            EXPECT_EQ(d->GetState(), c.state) << "kind 47 never changes state";
        }
        d->Vanish();
        w_->endFrame();
    }
}

// A new message does not blend from the current frame. Ten steps take the opening from 5 to 15, a
// second open message puts it back to 5, and a close message jumps to 30, the closing motion's
// from frame.
TEST_F(DoorTest, RepeatedMessagesRestartFromTheStartFrame)
{
    CDOOR01* d = w_->door(9, DOOR_STATE_CLOSED);
    d->Message(DOOR_MSG_OPEN, 0);
    for (int i = 0; i < 10; i++)
        d->Main();
    ASSERT_FLOAT_EQ(d->GetFrame(), 15.0f);
    d->Message(DOOR_MSG_OPEN, 0);
    EXPECT_EQ(d->GetState(), DOOR_STATE_OPENING);
    EXPECT_FLOAT_EQ(d->GetFrame(), 5.0f) << "opening again from the start";
    d->Message(DOOR_MSG_CLOSE, 0);
    EXPECT_EQ(d->GetState(), DOOR_STATE_CLOSING) << "closing while opening";
    EXPECT_FLOAT_EQ(d->GetFrame(), 30.0f);
    d->Main();
    d->Message(DOOR_MSG_OPEN, 0);
    EXPECT_EQ(d->GetState(), DOOR_STATE_OPENING) << "opening while closing";
}

TEST_F(DoorTest, Message17OpensToHalfTheEndFrame)
{
    // Kind 11's opening motion: 261/16, frames 0 to 60, no to frame.
    for (int state : {DOOR_STATE_CLOSED, DOOR_STATE_OPEN, DOOR_STATE_IDLE}) {
        SCOPED_TRACE(state);
        CDOOR01* d = w_->door(11, state);
        // Unlike the plain open message, this one also starts a play on a door that is already
        // open.
        d->Message(DOOR_MSG_HALF_OPEN, 0);
        EXPECT_EQ(d->GetState(), DOOR_STATE_OPENING);
        EXPECT_FLOAT_EQ(d->GetFrame(), 0.0f);
        EXPECT_FLOAT_EQ(d->m_EndFrame, 30.0f);
        // Half of 60 is 30, and the play ends one frame before it, at 29.
        EXPECT_FLOAT_EQ(mainUntilStateLeaves(d, DOOR_STATE_OPENING), 29.0f);
        EXPECT_EQ(d->GetState(), DOOR_STATE_OPEN);
        d->Vanish();
        w_->endFrame();
    }
    // Kind 9 starts at its motion's start even though its from frame is set.
    CDOOR01* d9 = w_->door(9, DOOR_STATE_CLOSED);
    d9->Message(DOOR_MSG_HALF_OPEN, 0);
    EXPECT_FLOAT_EQ(d9->GetFrame(), 5.0f);
    // Half is taken of the opening's end frame, not of the distance travelled: the row's to frame
    // 30 gives 15, where the middle of 5 to 30 would be 17.5 and half the motion's max would be
    // 30.
    EXPECT_FLOAT_EQ(d9->m_EndFrame, 15.0f);
}

TEST_F(DoorTest, OpeningStartsTheRowEffectOnceAndKillReleasesIt)
{
    SArticleCreateParam p = doorRecord(ARTICLE_TYPE_DOOR01, 11, DOOR_STATE_CLOSED);
    p.pos[0] = 7.0f;
    p.scale[0] = 3.0f;  // not in the door matrix
    p.rot[1] = 0x4000;
    CDOOR01* d = w_->create(p);
    ASSERT_NE(d, nullptr);
    // The slot for the effect is made with the door but stays null until the first opening, so an
    // effect that has not started shows as a null trunk and not as a count of 0.
    ASSERT_EQ(d->m_Vodozuvi.m_Num, 1);
    EXPECT_EQ(d->m_Vodozuvi.m_Trunk[0], nullptr);
    d->Message(DOOR_MSG_OPEN, 0);
    AckTrunk* t = d->m_Vodozuvi.m_Trunk[0];
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->trunkNo, 3u);
    EXPECT_EQ(d->m_Vodozuvi.m_Coordinate[0], nullptr);
    w_->fullFrame();
    // Kind 11 has no closing motion and closes at once, so the next message is a true second
    // opening. The same trunk pointer must still be in the slot.
    d->Message(DOOR_MSG_CLOSE, 0);
    d->Message(DOOR_MSG_OPEN, 0);
    EXPECT_EQ(d->m_Vodozuvi.m_Trunk[0], t) << "the effect is not restarted";
    // Main hands the trunk the door matrix (translation and rotation).
    std::memset(&t->status.matrix, 0, sizeof(t->status.matrix));
    // Earlier frames had already filled the matrix. It is zeroed first so that a match can only
    // come from this frame's Main.
    w_->fullFrame();
    EXPECT_EQ(std::memcmp(&t->status.matrix, &d->m_DoorMatrix, sizeof(KfMatrixNNGL)), 0);
    EXPECT_FLOAT_EQ(d->m_DoorMatrix.m[12], 7.0f);
    // Paused: Main leaves the trunk and the frame alone.
    g_CPauseMgr.levels[g_CPauseMgr.depth] = 1;
    // Zeroed again, so that a Main which wrote during the pause would show up as 7 in element 12.
    std::memset(&t->status.matrix, 0, sizeof(t->status.matrix));
    const float frame = d->GetFrame();
    w_->fullFrame();
    EXPECT_EQ(t->status.matrix.m[12], 0.0f);
    EXPECT_FLOAT_EQ(d->GetFrame(), frame);
    // The pause manager is global, so the pause is lifted here before the rest of the test makes
    // and opens more doors.
    g_CPauseMgr.Init();

    // Kill drops the slot array as well as the trunk, so the slots may not be indexed afterwards,
    // and t is not used again.
    d->Kill();
    EXPECT_EQ(d->m_Vodozuvi.m_Num, 0);
    EXPECT_EQ(d->m_Vodozuvi.m_Trunk, nullptr);
    EXPECT_TRUE(d->IsKilled());

    // Kinds without an effect start none; without a stage package neither.
    CDOOR01* plain = w_->door(9, DOOR_STATE_CLOSED);
    plain->Message(DOOR_MSG_OPEN, 0);
    EXPECT_EQ(plain->m_Vodozuvi.m_Trunk[0], nullptr);
    w_->world.mgr->m_StageVodozuvi->Release();
    CDOOR01* k12 = w_->door(12, DOOR_STATE_CLOSED);
    // Row 12 names effect 4, so the null trunk below comes from the released package and not from
    // the row.
    k12->Message(DOOR_MSG_OPEN, 0);
    EXPECT_EQ(k12->m_Vodozuvi.m_Trunk[0], nullptr);
}

TEST_F(DoorTest, AnEffectOutlivingItsStagePackageEndsWithoutItsData)
{
    // Two doors start trunks from the same package data. One is killed after the package was
    // reloaded, the other after it was released, which are the two ways a trunk can outlive its
    // data.
    CDOOR01* reloaded = w_->door(11, DOOR_STATE_CLOSED);
    CDOOR01* gone = w_->door(11, DOOR_STATE_CLOSED);
    reloaded->Message(DOOR_MSG_OPEN, 0);
    gone->Message(DOOR_MSG_OPEN, 0);
    AckTrunk* t = reloaded->m_Vodozuvi.m_Trunk[0];
    ASSERT_NE(t, nullptr);
    CAvpVizovezo* package = w_->world.mgr->m_StageVodozuvi;
    // The trunk keeps the data pointer it was started with. Once that data is freed, ending the
    // trunk must not read through the pointer.
    ASSERT_EQ(t->status.dataInst, package->GetDataInst());
    // A reload frees the data the trunks were started from.
    ASSERT_EQ(w_->world.mgr->SetVodozuviData(kEffectBank, 0, 1), 1);
    // The package holds data again, but not the data the old trunks came from, so finding a loaded
    // package is not enough to tell that a trunk's own data still exists.
    ASSERT_NE(package->GetDataInst(), nullptr);
    reloaded->Kill();
    EXPECT_EQ(reloaded->m_Vodozuvi.m_Num, 0);
    // The manager going first: the door's effect ends after the packages.
    w_->world.mgr->m_StageVodozuvi->Release();
    gone->Kill();
    EXPECT_EQ(gone->m_Vodozuvi.m_Num, 0);
    // A door opened on the reloaded package ends its effect normally.
    ASSERT_EQ(w_->world.mgr->SetVodozuviData(kEffectBank, 0, 1), 1);
    CDOOR01* fresh = w_->door(11, DOOR_STATE_CLOSED);
    fresh->Message(DOOR_MSG_OPEN, 0);
    ASSERT_NE(fresh->m_Vodozuvi.m_Trunk[0], nullptr);
    EXPECT_EQ(fresh->m_Vodozuvi.m_Trunk[0]->status.dataInst, w_->world.mgr->m_StageVodozuvi->GetDataInst());
}

TEST_F(DoorTest, AClosedKind1DoorStopsAShotThatIsReportedToTheDoor)
{
    // The spy class replaces the creator for this test only, since the door world puts the earlier
    // creators back when it goes.
    ArticleMgr_RegisterType(ARTICLE_TYPE_DOOR01, ArticleCreateOf<SpyDoor>);
    SArticleCreateParam p = doorRecord(ARTICLE_TYPE_DOOR01, 1, DOOR_STATE_CLOSED);
    p.pos[2] = 20.0f;
    SpyDoor* d = w_->create<SpyDoor>(p);
    ASSERT_NE(d, nullptr);
    CAttackColliMgr* atk = new_AttackColliMgr(w_->world.root);
    // Node 1's quad spans x -15 to 1, node 2's -1 to 15, y 0 to 33, at z 20.
    w_->frame();
    // The shot comes from the quads' front side.
    const bool front = shot(-8, 10, true) == 1;
    // The line starts 20 units from the quads on whichever side they face: at z 0 going up or at z
    // 40 going down. Either way it should meet them at z 20, which is the door's own position.
    const CAttackRequest req = CAttackRequest::Line(ATKTYPE_LINE, 1, KfVectorPoint(-8, 10, front ? 0.0f : 40.0f),
                                                    KfVectorDirection(0, 0, front ? 1.0f : -1.0f));
    atk->ScanATKTYPE_LINE(&req);
    ASSERT_EQ(d->hits.size(), 1u);
    EXPECT_EQ(d->hits[0].kind, HITMSG_SHOT);
    EXPECT_NEAR(d->hits[0].pos[2], 20.0f, 1e-4f);
    EXPECT_EQ(d->GetState(), DOOR_STATE_CLOSED) << "the door ignores the hit";
    ASSERT_EQ(anyShot(8, 10), 1);
    // anyShot tries the second direction only if the first misses, so after a hit the globals
    // belong to the quad that stopped the shot.
    EXPECT_EQ(int(sMaterialBG), 7);
    EXPECT_EQ(spColliHitMsg, static_cast<CColliHitMsg*>(d));
    // One unit outside the quads: 16 is past the edge at x 15 and 34 is above the top at y 33.
    EXPECT_EQ(anyShot(16, 10), 0);
    EXPECT_EQ(anyShot(0, 34), 0);
    w_->endFrame();
    EXPECT_EQ(anyShot(8, 10), 0) << "every quad is gone after the frame";
    // The same request runs again with the door still alive. The hit count stays at 1 because the
    // quads lasted only for their frame.
    atk->ScanATKTYPE_LINE(&req);
    EXPECT_EQ(d->hits.size(), 1u);
}

TEST_F(DoorTest, FixedQuadsStandOnlyWhileClosed)
{
    // Kind 11's fixed quad: x -12 to 12, y 0 to 23, in the door's plane.
    CDOOR01* d = w_->door(11, DOOR_STATE_IDLE);
    w_->frame();
    EXPECT_EQ(anyShot(0, 10), 0) << "state 8 has no fixed quad";
    w_->endFrame();
    d->Message(DOOR_MSG_OPEN, 0);
    // Opening from 0 to 60 ends at frame 59, so 59 frames are enough. The limit of 80 ends the
    // loop if the door gets stuck, and the assert after it reports that.
    for (int i = 0; i < 80 && d->GetState() != DOOR_STATE_OPEN; i++)
        w_->fullFrame();
    ASSERT_EQ(d->GetState(), DOOR_STATE_OPEN);
    w_->frame();
    EXPECT_EQ(anyShot(0, 10), 0) << "open";
    w_->endFrame();
    d->Message(DOOR_MSG_CLOSE, 0);
    ASSERT_EQ(d->GetState(), DOOR_STATE_CLOSED);
    w_->frame();
    EXPECT_EQ(anyShot(0, 10), 1) << "closed by message 3";
    EXPECT_EQ(anyShot(13, 10), 0);
    w_->endFrame();
    d->Message(DOOR_MSG_OPEN, 0);
    w_->frame();
    // The door has only begun to move, yet its fixed quad is already gone: the quad depends on the
    // state and not on how far the door has opened.
    EXPECT_EQ(d->GetState(), DOOR_STATE_OPENING);
    EXPECT_EQ(anyShot(0, 10), 0) << "opening";
    w_->endFrame();
}

TEST_F(DoorTest, QuadsAreAddedWhilePausedAtTheDoorsPlace)
{
    SArticleCreateParam p = doorRecord(ARTICLE_TYPE_DOOR01, 47, DOOR_STATE_CLOSED);
    p.pos[0] = 100.0f;
    p.pos[1] = -5.0f;
    p.rot[0] = -0x4000;  // kind 47's flat quad stood up in the xy plane
    CDOOR01* d = w_->create(p);
    ASSERT_NE(d, nullptr);
    g_CPauseMgr.levels[g_CPauseMgr.depth] = 1;
    w_->frame();
    EXPECT_EQ(anyShot(100, -5), 1) << "Pre runs while paused";
    // The quad reaches 10 units from the door's position each way, so 9.9 is inside and 10.1
    // outside. The shot at the origin shows that the quad moved with the door.
    EXPECT_EQ(anyShot(100 + 9.9f, -5 + 9.9f), 1);
    EXPECT_EQ(anyShot(100 + 10.1f, -5), 0);
    EXPECT_EQ(anyShot(0, 0), 0);
    w_->endFrame();
    g_CPauseMgr.Init();
}

TEST_F(DoorTest, FacingFlipsByMessage19AndWhileOpenForFlag1)
{
    // Kind 21 (flag 1): one quad in the plane x = 0, y 0 to 20, z 0 to 9. Its
    // opening motion's bank is not loaded, so the opening play ends on the
    // first frame.
    CDOOR01* d = w_->door(21, DOOR_STATE_CLOSED);
    w_->frame();
    // The two results are kept as the reference, so the test does not fix which side is the front.
    // It needs only that they differ, and later checks expect them either kept or swapped.
    const int forward = shotX(10, 4, true), backward = shotX(10, 4, false);
    ASSERT_NE(forward, backward) << "one face only";
    w_->endFrame();

    d->Message(DOOR_MSG_FLIP_FACING, 0);
    w_->frame();
    EXPECT_EQ(shotX(10, 4, true), backward);
    EXPECT_EQ(shotX(10, 4, false), forward);
    w_->endFrame();
    d->Message(DOOR_MSG_FLIP_FACING, 0);
    w_->frame();
    EXPECT_EQ(shotX(10, 4, true), forward) << "twice restores the facing";
    w_->endFrame();

    d->Message(DOOR_MSG_OPEN, 0);
    w_->fullFrame();
    ASSERT_EQ(d->GetState(), DOOR_STATE_OPEN);
    w_->frame();
    EXPECT_EQ(shotX(10, 4, true), backward) << "flag 1 reverses the corners while open";
    w_->endFrame();
    // Facing depends on two reversals, the message's toggle and the open state under flag 1. Two
    // earlier flips left the toggle off, so the open state alone reversed the quad above, and this
    // third flip adds the second reversal that cancels it.
    d->Message(DOOR_MSG_FLIP_FACING, 0);
    w_->frame();
    EXPECT_EQ(shotX(10, 4, true), forward) << "the toggle and the open reversal cancel";
    w_->endFrame();
    // This door has to go first: its quad covers y 0 to 20 and z 0 to 9, so it would also catch
    // the shots at (10, 6) meant for kind 22.
    d->Vanish();
    w_->endFrame();

    // Kind 22 (no flag 1) keeps its facing when open.
    CDOOR01* k22 = w_->door(22, DOOR_STATE_CLOSED);
    w_->frame();
    const int k22Forward = shotX(10, 6, true);
    ASSERT_NE(k22Forward, shotX(10, 6, false));
    w_->endFrame();
    k22->Message(DOOR_MSG_OPEN, 0);
    w_->fullFrame();
    ASSERT_EQ(k22->GetState(), DOOR_STATE_OPEN);
    w_->frame();
    EXPECT_EQ(shotX(10, 6, true), k22Forward);
    w_->endFrame();
}

TEST_F(DoorTest, Message20ChangesTheMaterialOfEveryLaterQuad)
{
    CDOOR01* d = w_->door(1, DOOR_STATE_CLOSED);
    w_->frame();
    ASSERT_EQ(anyShot(-8, 10), 1);
    EXPECT_EQ(int(sMaterialBG), 7);
    w_->endFrame();
    // The message's second argument is the material. Quads are added anew each frame, so the
    // change shows from the next frame on.
    d->Message(DOOR_MSG_MATERIAL, 11);
    EXPECT_EQ(d->m_Material, 11);
    w_->frame();
    ASSERT_EQ(anyShot(-8, 10), 1);
    EXPECT_EQ(int(sMaterialBG), 11);
    EXPECT_EQ(anyShot(8, 10), 1);
    EXPECT_EQ(int(sMaterialBG), 11) << "both leaves";
    // Order 1 has just hit the same place, so the quad does stand there. Both directions are
    // tried, so a miss here is due to the material and not to the facing.
    EXPECT_EQ(shot(-8, 10, true, 2) || shot(-8, 10, false, 2), 0) << "order 2 skips material 11";
    w_->endFrame();
}

// An unknown kind does not stop creation. The door exists with a null row, and every path that
// would read the row, from messages to quads, must cope with that.
TEST_F(DoorTest, AKindWithoutARowMakesADoorWithoutMotionsQuadsOrEffect)
{
    for (int kind : {0, 49, -3}) {
        SCOPED_TRACE(kind);
        CDOOR01* d = w_->door(kind, DOOR_STATE_CLOSED);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->m_Row, nullptr);
        EXPECT_FALSE(d->HasOpenMotion());
        EXPECT_FALSE(d->HasCloseMotion());
        for (int msg : {1, 2, 3, 17, 19, 20}) {
            // The argument 5 gives message 20 a material to set, even though this door has no
            // quads to carry it.
            d->Message(msg, 5);
            w_->frame();
            EXPECT_EQ(anyShot(0, 5), 0);
            w_->endFrame();
        }
        EXPECT_EQ(d->m_Vodozuvi.m_Trunk[0], nullptr);
        EXPECT_EQ(d->m_MotionCtrl.m_Motion[0], nullptr);
        d->Vanish();
        w_->endFrame();
    }
}

TEST_F(DoorTest, InstallEntersTheDoorCodesAndLeavesTheOthers)
{
    // The fixture has already installed the door classes, so this list has them filled in. After
    // the four are cleared, a second install must fill those again and leave the other codes
    // filled or empty as they were.
    std::vector<ArticleCreateFunc> before;
    for (int t = 0; t < ARTICLE_TYPE_NUM; t++)
        before.push_back(ArticleMgr_GetTypeCreator(t));
    for (int t : {int(ARTICLE_TYPE_DOOR01), int(ARTICLE_TYPE_SHUTTER01), int(ARTICLE_TYPE_ACRYLDOOR01),
                  int(ARTICLE_TYPE_TRAIN01DOOR)})
        ArticleMgr_RegisterType(t, nullptr);
    Door_InstallHooks();
    // Only whether a creator is present is compared here. Which class each code makes is checked
    // below by creating a door of each type.
    for (int t = 0; t < ARTICLE_TYPE_NUM; t++)
        EXPECT_EQ(ArticleMgr_GetTypeCreator(t) != nullptr, before[size_t(t)] != nullptr) << t;
    struct Case {
        int type;
        bool acryl, train, shutter;
    };
    // The plain door matches none of the three derived classes, and each other type matches
    // exactly one, so two swapped creators would fail here. Kind 9 is used throughout, so only the
    // type code differs.
    for (const Case& c : {Case{ARTICLE_TYPE_DOOR01, false, false, false}, Case{ARTICLE_TYPE_ACRYLDOOR01, true, false, false},
                          Case{ARTICLE_TYPE_TRAIN01DOOR, false, true, false},
                          Case{ARTICLE_TYPE_SHUTTER01, false, false, true}}) {
        SCOPED_TRACE(c.type);
        CDOOR01* d = w_->door(9, DOOR_STATE_CLOSED, c.type);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(dynamic_cast<CACRYLDOOR01*>(d) != nullptr, c.acryl);
        EXPECT_EQ(dynamic_cast<CTRAIN01DOOR*>(d) != nullptr, c.train);
        EXPECT_EQ(dynamic_cast<CSHUTTER01*>(d) != nullptr, c.shutter);
        EXPECT_EQ(d->GetTypeCode(), c.type);
    }
}

}  // namespace
