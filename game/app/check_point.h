// The check-point manager: which check points of a stage script a play has
// passed, and sub-check-points counted toward a target. The stage script's
// commands write it; nothing in the play reads it back.
#pragma once

#include <cstdint>

#include "toolkit/task/ml_task.h"

enum : int32_t { CHECK_POINT_NUM = 40 };

class CCheckPointMgr : public MlTask {
public:
    explicit CCheckPointMgr(MlTask* parent);
    // Clears pCheckPointMgr when it is this manager.
    ~CCheckPointMgr() override;
    void Main() override {}
    void Draw() override {}

    int32_t passed[CHECK_POINT_NUM];
    int32_t subTarget;
    int32_t subPassed;
};

// The current manager, or null.
extern CCheckPointMgr* pCheckPointMgr;

// A cleared manager under parent, made the current one.
CCheckPointMgr* new_CheckPointMgr(MlTask* parent);

// The script commands; each does nothing without a manager.
// PASSCHECKPOINT: check point i passed. A number outside 0 to 39 is refused
// (0, nothing written); 1 when recorded.
int CheckPoint_Pass(int i);
// SETSUBCHECKPOINTCOUNT: the sub count restarts at 0 with target n.
void CheckPoint_SetSubCount(int n);
// PASSSUBCHECKPOINT: one more sub-check-point.
void CheckPoint_PassSub();
