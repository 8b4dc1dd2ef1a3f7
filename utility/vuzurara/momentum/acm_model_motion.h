// Plays a list of motions on a model leaf and can carry the effect element
// along with the motion: at every loop end the root node's displacement is
// added to a matrix applied to the leaf every frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "utility/vuzurara/ack_mom_base.h"
#include "utility/vuzurara/momentum/acm_send_param_lib.h"

struct _acmModelMotionParam {
    uint32_t selection;  // 0 in order, 1 random at every change, 2 random at the first only
    int32_t repeat;      // restarts of the ordered list; -1 for ever
    uint32_t randomSource;
    float speed;  // frames per time unit
    uint32_t link;
    float linkLength;  // its inverse is the blend's speed
    float linkFrame;   // -1: the length of the motion that is left
    uint32_t carry;
    uint32_t rootNode;
    uint32_t message;  // when the ordered list has run out
    int32_t messageA;
    int32_t messageB;
    const AcmParamList* list;
};

struct _acmModelMotionEntry {
    uint32_t motionNo;
    float end;  // negative: the motion's length
    int32_t loopCount;
    float hold;
    float wait;
    uint32_t translationFix;  // 0 none; 1 x, 2 y, 3 z, 4 xy, 5 xz, 6 yz fixed; others: no translation
    float fixedTranslation[3];
    uint32_t rotationFix;  // as the translation fix; others: no rotation
    int32_t fixedAngle[3];  // degrees
};

static_assert(sizeof(void*) != 4 || (sizeof(_acmModelMotionParam) == 52 && offsetof(_acmModelMotionParam, carry) == 28 &&
                                     offsetof(_acmModelMotionParam, list) == 48),
              "model motion record");
static_assert(sizeof(_acmModelMotionEntry) == 52 && offsetof(_acmModelMotionEntry, translationFix) == 20 &&
                  offsetof(_acmModelMotionEntry, rotationFix) == 36,
              "model motion entry");

class _acmModelMotionSet : public _ackMomBase {
public:
    _acmModelMotionSet(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmModelMotionSet() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ExecCallingAfter(SpMatrix* m, float step) override;
    void Exec(SpMatrix* m, float step) override;
    // Index 0 the start frame, 1 the speed; for this frame only.
    void SetExternControlParam(unsigned index, float value) override;
    void ClearExternControlParam() override;

    float startFrame;
    float speed;
    uint32_t infoIndex;
    uint32_t infoNum;
    int32_t repeat;
    const _acmModelMotionEntry* info;
    float frame;
    float loopEnd;
    int32_t loopCount;
    _acdLeafResource* resourceList;
    float linkRate;
    float linkSpeed;
    float linkFrame;
    float holdTime;
    float waitTime;
    uint32_t movedReady;
    SpMatrix accumulated;
    SpMatrix moved;
    uint32_t played;
    SpkEssenceBase* motion;

private:
    void _SetMotionInfo();
    void _SetMotionLink();
    void _CalculateMotionMoved();
    void _ReleaseObject();

    const _acmModelMotionParam* block_;
};
