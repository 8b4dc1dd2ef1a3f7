// The base of every momentum module: binds a module to its trunk, branch and
// leaf status and its momentum record, keeps its clock, decides in which frames
// each of its operations runs, and offers what many modules share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/kernel/hy_spk_essence.h"
#include "spangle/nn/hy_spk_math.h"
#include "utility/vuzurara/ack_base.h"
#include "utility/vuzurara/ack_data_format.h"
#include "utility/vuzurara/ack_status.h"

class AckDataInst;

enum _GOAL_INTERPOLATION : int { ACK_GOAL_LINEAR = 0, ACK_GOAL_SINE = 1, ACK_GOAL_POWER = 2 };
enum _TRANS_VEC_TYPE : int {
    ACK_TRANS_LOCAL = 0,
    ACK_TRANS_ADD = 1,
    ACK_TRANS_SET = 2,
    ACK_TRANS_ADD_CAMERA = 3,
    ACK_TRANS_SET_CAMERA = 4,
};
enum _COLOR_BLEND_MODE : int { ACK_COLOR_MULTIPLY = 0, ACK_COLOR_ADD = 1, ACK_COLOR_SUBTRACT = 2 };
enum _GT_COUNTER : int { ACK_GT_OWN = 0, ACK_GT_BRANCH = 1, ACK_GT_LEAF_RECORD = 2, ACK_GT_WINDOW = 3 };

// state bits
inline constexpr uint32_t ACK_MOM_STARTED = 0x01;
inline constexpr uint32_t ACK_MOM_DRAW_STARTED = 0x02;
inline constexpr uint32_t ACK_MOM_FINISHED = 0x04;
inline constexpr uint32_t ACK_MOM_DRAW_FINISHED = 0x08;
inline constexpr uint32_t ACK_MOM_INSIDE = 0x10;
inline constexpr uint32_t ACK_MOM_SEND_PARAM = 0x20;
inline constexpr uint32_t ACK_MOM_DRAWS = 0x40;
// Momentum record flags.
inline constexpr uint32_t ACK_MOMREC_KEEP_WORKING = 0x1;
inline constexpr uint32_t ACK_MOMREC_KEEP_AFFECTION = 0x2;
inline constexpr uint32_t ACK_MOMREC_FIXED_STEP = 0x4;
inline constexpr uint32_t ACK_MOMREC_DEBUG = 0x8;
// SpkBase flag of a module that met bad data: every operation returns at once.
inline constexpr uint16_t ACK_MOM_FLAG_OFF = 0x2;

class _ackMomBase : public _ackBase {
public:
    // Takes the data instance's current momentum and leaf records (the leaf
    // selects the record before it calls the factory). Without a data instance
    // or a momentum record the module is off.
    _ackMomBase(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_ackMomBase() override;
    _ackMomBase(const _ackMomBase&) = delete;
    _ackMomBase& operator=(const _ackMomBase&) = delete;

    virtual void ExecCalling1st(SpMatrix* m, float step);
    virtual void ExecCallingNow(SpMatrix* m, float step);
    virtual void ExecCallingFinished(SpMatrix* m, float step);
    virtual void ExecCallingAfter(SpMatrix* m, float step);
    virtual void Exec(SpMatrix* m, float step);
    virtual void DrawCalling1st(SpMatrix* m, float step);
    virtual void DrawCallingNow(SpMatrix* m, float step);
    virtual void DrawCallingFinished(SpMatrix* m, float step);
    virtual void DrawCallingAfter(SpMatrix* m, float step);
    virtual void Draw(SpMatrix* m, float step);
    virtual void ControlCallback(int a, int b);
    virtual void SetExternControlParam(unsigned index, float value);
    virtual void ClearExternControlParam();

    // The per-frame dispatchers of the exec and draw phases; a module without
    // state 0x40 takes no part in the draw phase.
    void _serverExec(SpMatrix* m, float step);
    void _serverDraw(SpMatrix* m, float step);
    // The step the leaf runs this module with: the trunk's fixed step for a
    // record with flag 0x4, else the trunk's step, times the leaf's time rate
    // while that is on.
    float _getStep() const;
    void _setMomentumControlId(int id, int a, int b);

    float GetMyCounter() const;
    float GetGTCounter(_GT_COUNTER kind) const;
    bool IsSendParam() const;
    void SetSendParam();
    bool IsDebug() const;
    bool _isKeepAffection() const;
    void DetachCoordinate();
    void SetLocalTimeRate(float rate);
    void ResetLocalTimeRate();

    unsigned GetLeafModelCount() const;
    SpkEssenceBase* GetLeafModel(unsigned i) const;
    unsigned GetLeafTextureCount() const;
    SpkEssenceBase* GetLeafTexture(unsigned i) const;

    static float CalcGoalInterpolationRate(_GOAL_INTERPOLATION kind, float t, float length, unsigned flag, float power);
    static void CalcTranslateVectorMain(SpMatrix* m, _TRANS_VEC_TYPE kind, const SpVector* v, int unused);
    static void CalcTranslateVectorDraw(SpMatrix* m, _TRANS_VEC_TYPE kind, const SpVector* v, int unused);
    static void SetColor(SpColorReal* out, _COLOR_BLEND_MODE mode, const SpColorReal* value, const SpColorReal* base);

    bool IsOff() const { return (flags & ACK_MOM_FLAG_OFF) != 0; }

    AckDataInst* dataInst;
    _acdMomControl* momData;
    _acdLeafControl* leafData;
    uint32_t state;
    float localTime;
    _ackMomBase* next;
    _ackTrunkStatus* trunkStatus;
    _ackBranchStatus* branchStatus;
    _ackLeafStatus* leafStatus;
    uint16_t workFlags;
    _acdMomParam* param;

private:
    SpkEssenceBase* _leafEssence(uint32_t count, int32_t** list, unsigned i) const;
};

static_assert(sizeof(void*) != 4 || sizeof(_ackMomBase) == 60, "momentum base fields");
