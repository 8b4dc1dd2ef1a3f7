/*
 * Records passed check points in the manager created last, and counts sub-check-points beside a
 * target without comparing the two. Creating a second manager turns the commands over to it, and
 * destroying the older one then leaves pCheckPointMgr alone.
 */
#include "game/app/check_point.h"

CCheckPointMgr* pCheckPointMgr = nullptr;

CCheckPointMgr::CCheckPointMgr(MlTask* parent) : MlTask(parent), passed{}, subTarget(0), subPassed(0) {}

CCheckPointMgr::~CCheckPointMgr()
{
    if (pCheckPointMgr == this)
        pCheckPointMgr = nullptr;
}

CCheckPointMgr* new_CheckPointMgr(MlTask* parent)
{
    pCheckPointMgr = new CCheckPointMgr(parent);
    return pCheckPointMgr;
}

int CheckPoint_Pass(int i)
{
    // The record has 40 entries; a number beyond it would write past them.
    if (!pCheckPointMgr || i < 0 || i >= CHECK_POINT_NUM)
        return 0;
    pCheckPointMgr->passed[i] = 1;
    return 1;
}

void CheckPoint_SetSubCount(int n)
{
    if (!pCheckPointMgr)
        return;
    pCheckPointMgr->subPassed = 0;
    pCheckPointMgr->subTarget = n;
}

void CheckPoint_PassSub()
{
    if (pCheckPointMgr)
        pCheckPointMgr->subPassed++;
}
