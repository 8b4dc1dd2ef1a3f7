// Table-driven doors: gates, hatches, lids and other moving stage parts that
// one built-in table describes by door kind (class parameter A). The stage
// script opens and closes them by messages; a door plays the row's motion on
// its model, adds the row's shot-blocking quads every frame and may start an
// effect when it opens. Shutters and the later trigger and motion doors build
// on CDOOR01.
#pragma once

#include <cstdint>

#include "game/players/bg_colli_sub.h"
#include "game/players/collision/chara_colli.h"
#include "game/stage/article_base.h"
#include "game/stage/article_components.h"
#include "graphics/kf_varn/kf_matrix.h"

enum {
    ARTICLE_TYPE_DOOR01 = 21,
    ARTICLE_TYPE_ACRYLDOOR01 = 29,
    ARTICLE_TYPE_TRAIN01DOOR = 32,

    DOOR_TABLE_ROWS = 49,
    DOOR_ROW_WORDS = 64,
    DOOR_QUAD_NUM = 4,

    // Door state, kept in class parameter B.
    DOOR_STATE_OPEN = 2,
    DOOR_STATE_CLOSED = 3,
    DOOR_STATE_OPENING = 6,
    DOOR_STATE_CLOSING = 7,
    DOOR_STATE_IDLE = 8,  // closed, without the fixed quads (initial pose only)

    // Row flags.
    DOOR_FLAG_REVERSE_OPEN = 1,   // quad facing reversed while open
    DOOR_FLAG_POSITION_ONLY = 2,  // quads take only their node's position
    DOOR_FLAG_HIDE_CLOSED = 4,
    DOOR_FLAG_HIDE_OPEN = 8,

    // Quad node numbers below 0.
    DOOR_NODE_NONE = -1,
    DOOR_NODE_FIXED = -2,  // placed by the door alone, present only while closed

    DOOR_MSG_OPEN = 1,
    DOOR_MSG_OPEN2 = 2,
    DOOR_MSG_CLOSE = 3,
    DOOR_MSG_HALF_OPEN = 17,
    DOOR_MSG_FLIP_FACING = 19,
    DOOR_MSG_MATERIAL = 20,

    DOOR_LIGHT_SCENE = 1,
    DOOR_EFFECT_LIGHT_SCENE = 4,
    DOOR_REFLECT_PLANES = 3,
    DOOR_REFLECT_FLAG = 2,            // reflection mask bit of the planes a door draws into
    DOOR_KIND_NO_OPEN_REFLECTION = 12,  // this kind draws no reflections while open

    TRAIN_ARTICLE_ID = 181,  // script id of the train a CTRAIN01DOOR rides
    TRAIN_CARS_AHEAD = 3,    // the door is on the fourth car
};

constexpr float TRAIN_CAR_LENGTH = 230.0f;
constexpr float TRAIN_DOOR_OFFSET = 141.0f;  // from the car's front to the door

// A motion of one direction; bank or entry -1: none; from -1: the motion's
// start; to -1: the motion's max.
struct SDoorMotion {
    int32_t bank;
    int32_t entry;
    int32_t from;
    int32_t to;
};

// A collision quad: node (>= 0 the node it follows, DOOR_NODE_NONE,
// DOOR_NODE_FIXED) and its corners in stored order.
struct SDoorQuad {
    int32_t node;
    IzVectorXYZ corner[4];
};

// One row of the door table: 64 words.
struct SDoorRow {
    int32_t kind;
    int32_t flags;
    SDoorMotion open;
    SDoorMotion close;
    int32_t material;
    SDoorQuad quad[DOOR_QUAD_NUM];
    int32_t effect;  // stage effect number started when the door opens; -1 none
};
static_assert(sizeof(SDoorRow) == DOOR_ROW_WORDS * 4, "a door row is 64 words");

class CDOOR01 : public CArticleBase, public CColliHitMsg {
public:
    // The common article steps, one effect slot and one motion channel, the
    // row of the door kind and the initial pose of the state. A kind without
    // a row makes a door without motions, quads or effect.
    CDOOR01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    ~CDOOR01() override;

    // Adds this frame's collision quads (also while paused).
    void Pre() override;
    // Poses the model, plays the motion towards its end frame and advances
    // the effect; nothing while paused.
    void Main() override;
    void Draw() override;
    // The effect's post step, unless paused.
    void Post() override;
    // Releases the effect, then kills the task.
    void Kill() override;
    // 1, 2 open; 3 closes; 17 opens to half the end frame; 19 flips the quad
    // facing; 20 sets the collision material to arg.
    void Message(int msg, int arg) override;
    // A hit on a quad has already been stopped by it: nothing to do.
    void ColliHitMsg(HitMsgParam*) override {}

    // The last row of the kind, or null when the table has none.
    static const SDoorRow* FindRow(int kind);

    int GetState() const { return m_ParamB; }
    int GetKind() const { return m_Kind; }
    int GetRowFlags() const { return m_Row != nullptr ? m_Row->flags : 0; }
    bool HasOpenMotion() const;
    bool HasCloseMotion() const;
    // The channel's frame (0 without a channel).
    float GetFrame() const;

    static const SDoorRow MotionTable[DOOR_TABLE_ROWS];

    CIArticle_Vodozuvi m_Vodozuvi;  // one effect slot
    CIArticle_Motion m_MotionCtrl;  // one channel on object 0
    const SDoorRow* m_Row;          // null: a kind without a row
    int m_Kind;
    float m_StartFrame;
    float m_EndFrame;
    int m_Playing;
    int m_Reverse;   // facing toggle
    int m_Material;  // collision material of the quads
    KfMatrixNNGL m_DoorMatrix;  // translation and rotation, no scale

protected:
    void SetOpenMotion();
    void SetCloseMotion();
    void Open();
    void Close();
    // Puts motion (bank, entry) on the channel with the frame at its start.
    void PutMotion(int bank, int entry, int loop);
    // Poses the channel's object at the channel frame.
    void PoseObject();
    void SetFrame(float frame);
    // Clamps or wraps the channel frame at its motion's max.
    void EndOfMotion();
    // Starts stage effect n in the effect slot; an effect already there is
    // kept unless replace is set, when it is ended and a new one started.
    void StartEffect(int n, bool replace);
    // Advances the effect by the frame-time scale at the door matrix.
    void AdvanceEffect();
    // Ends and frees the effect and the slot's arrays.
    void ReleaseEffect();
    AckTrunk* Trunk() const;

private:
    void _setMotion(const SDoorMotion& m);
    void _initialPose();
    // Puts the closing (or opening) motion on the channel, at its end frame
    // or its start frame.
    void _pose(bool closing, bool atEnd);
    void _move(bool opening);
    void _addQuads();
};

// Drawn plainly with light scene 1: no hiding, effect or reflections.
class CACRYLDOOR01 : public CDOOR01 {
public:
    using CDOOR01::CDOOR01;
    void Draw() override;
};

// A door riding on the train of script id 181, drawn on its fourth car. Its
// quads stay at its own position.
class CTRAIN01DOOR : public CDOOR01 {
public:
    // The door, with the model object's copy marker cleared.
    CTRAIN01DOOR(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    void Draw() override;
    // The draw matrix on the train; 0 (out untouched) without a train.
    int TrainMatrix(KfMatrixNNGL* out) const;
};

// Enters the door classes (codes 21, 29, 32) and the shutter (26) in the
// article type table, leaving the other codes as they are.
void Door_InstallHooks();
