// Rideable stage objects: carriers hand out the world matrix of numbered
// mount points; those that are articles enter themselves in the article
// manager's mount table, where riders find them by script id.
#pragma once

#include "game/stage/article_base.h"
#include "graphics/kf_varn/kf_matrix.h"

class CIArticle_Mount {
public:
    virtual ~CIArticle_Mount() {}
    // World matrix of a mount point; every carrier defines it.
    virtual KfMatrixNNGL GetMountMatrix(int mountNo) = 0;
    // The seat a rider asking for seat n gets.
    virtual int GetMountNo(int n) { return n; }
    // Nonzero once the mount point has reached its goal.
    virtual int IsReach(int mountNo) { return 0; }
    // Nonzero once the ride has ended.
    virtual int IsEnd() { return 0; }
    // Advances a carrier that is not a task (driven by its owner).
    virtual void CalcOnly() {}
};

// A carrier that is an article: the interface first, the article part second
// (the article slot holds the article part).
class CMountObj : public CIArticle_Mount, public CArticleBase {
public:
    // The article part, rider count 0, and the first free mount-table entry
    // when a manager exists (none free: not entered, never found).
    CMountObj(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    // Leaves the mount table (the first entry holding it).
    ~CMountObj() override;

    // Rider count +1 / -1, without limits.
    virtual void RideOn() { m_RideNum++; }
    virtual void RideOff() { m_RideNum--; }
    virtual int RideGetNum() { return m_RideNum; }

    int m_RideNum;
};
