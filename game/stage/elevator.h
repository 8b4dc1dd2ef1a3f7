// Carriers of riders up, down and across: the escalator whose steps riders
// stand on, the elevator door riding a travelling car, and the shutter lift
// that plays requested motions behind a moving shot-stopping wall.
#pragma once

#include <cstdint>

#include "game/stage/article_components.h"
#include "game/stage/door01.h"
#include "game/stage/mount_obj.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"

class HyMotion;
class HyObject3D;

enum {
    ARTICLE_TYPE_SHUTTER_ST2_LIFT = 25,
    ARTICLE_TYPE_ELEVATOR01 = 28,
    ARTICLE_TYPE_ESCALATOR01 = 30,

    ESCALATOR_STEP_NUM = 47,
    ESCALATOR_MOTION_BANK = 275,  // "stage03_d00"
    ESCALATOR_UP = 3,             // direction code running the steps up the node order
    ESCALATOR_MSG_START = 10,

    ELEVATOR_PARTS_ROWS = 3,
    ELEVATOR_PARTS_WORDS = 6,
    ELEVATOR_KIND_A = 39,
    ELEVATOR_KIND_B = 40,
    ELEVATOR_MSG_TRAVEL = 1,
    ELEVATOR_LIGHT_SCENE = 1,

    LIFT_MOTION_BANK = 267,  // "stage02_g00"
    LIFT_STATE_IDLE = 1,
    LIFT_REQ_NONE = -1,
    LIFT_REQ_IDLE = 4,  // index of the idle loop in the request table
    LIFT_EFFECT = 1,
    LIFT_PARAM_SIDE = 1,
    LIFT_QUAD_MATERIAL = 7,
    LIFT_QUAD_NODE = 1,
};

constexpr float LIFT_EFFECT_FRAME_CLOSE = 356.0f;  // state 11
constexpr float LIFT_EFFECT_FRAME_OPEN = 309.0f;   // state 10
constexpr float LIFT_SIDE_POINT_X = 100.0f;

// Parts-row words.
enum {
    ELEVATOR_ROW_BANK,
    ELEVATOR_ROW_CAR,
    ELEVATOR_ROW_EXTRA,
    ELEVATOR_ROW_EFFECT,
    ELEVATOR_ROW_MOTION_BANK,
    ELEVATOR_ROW_MOTION_ENTRY,
};

class CESCALATOR01 : public CMountObj {
public:
    CESCALATOR01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);

    KfMatrixNNGL GetMountMatrix(int mountNo) override;
    int GetMountNo(int n) override;
    int IsReach(int mountNo) override;
    int IsEnd() override { return 0; }
    // 10 starts the step motion chosen by the direction code.
    void Message(int msg, int arg) override;
    // Plays the motion; each completed cycle moves every step on by one.
    void Main() override;
    void Draw() override { CArticleBase::Draw(); }

    // The node (1 to 47) the rider holding seat m stands on now.
    int Node(int mountNo) const;
    int Phase() const { return m_StepCount % ESCALATOR_STEP_NUM; }

    CIArticle_Motion m_MotionCtrl;
    int m_Direction;
    int m_StepCount;
};

class CELEVATOR01 : public CDOOR01 {
public:
    CELEVATOR01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    ~CELEVATOR01() override;

    void Main() override;
    void Draw() override;
    // 1 starts the travel; every other message is the door's.
    void Message(int msg, int arg) override;

    static const int32_t m_ElevatorPartsTable[ELEVATOR_PARTS_ROWS][ELEVATOR_PARTS_WORDS];
    static const int32_t* ChooseRow(int kind);

    HyObject3D* m_CarObj;
    HyObject3D* m_ExtraObj;
    HyMotion* m_TravelMotion;
    float m_TravelFrame;
    int m_Moving;
    const int32_t* m_PartsRow;
    KfMatrixNNGL m_CageMatrix;

private:
    void _cageMatrix();
};

class CSHUTTER_ST2_LIFT : public CArticleBase {
public:
    CSHUTTER_ST2_LIFT(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    ~CSHUTTER_ST2_LIFT() override;

    // The moving wall quad while a motion is set (also while paused).
    void Pre() override;
    void Main() override;
    void Draw() override;
    void Post() override;
    void Kill() override;
    // 2, 15, 13 and 14 request a motion for the next Main.
    void Message(int msg, int arg) override;
    // 1: which side of the lift a point is on, seen from above.
    void GetParam(int kind, void* in, void* out) override;

    void Close_Failure();

    static const int32_t ReqMotTable[5];
    int GetState() const { return m_ParamB; }
    AckTrunk* Trunk() const { return m_Vodozuvi.m_Num > 0 ? m_Vodozuvi.m_Trunk[0] : nullptr; }

    CIArticle_Vodozuvi m_Vodozuvi;
    CIArticle_Motion m_MotionCtrl;
    int m_Request;
    int m_EffectFired;

private:
    void _fire();
};

// 1 while the second stage's boss script runs a step other than 0.
int IsElevatorExist();
// Transforms v by the unit matrix: v keeps its value.
void CalcElevatorVector(KfVectorNNGL* v);

// Enters the escalator, elevator and lift in the article type table (called
// by Crane_InstallHooks).
void Elevator_InstallTypes();
