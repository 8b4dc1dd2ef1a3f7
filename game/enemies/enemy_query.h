// What the camera and player code asks of the enemies and the boss: counts,
// centres and node positions. Until the enemy managers exist every count is
// 0 and every centre or node query fails, as without an enemy manager.
#pragma once

#include "graphics/kf_varn/kf_vector.h"

// The enemy side of these queries. The default answers as without an enemy
// manager; the enemy managers (and tests) install their own.
class CEnemyQuery {
public:
    virtual ~CEnemyQuery() {}
    virtual int GetCamPresentCount();
    virtual int GetCamLiveCount();
    virtual int IsBossPresent();
    virtual int IsBossAlive();
    virtual int GetEnemyCenter(KfVectorNNGL* out, float range, unsigned kind, unsigned flag);
    virtual float GetNearestEnemyDistance(const KfVectorNNGL* eye);
    virtual int GetNumAttack();
    virtual int GetNumJump();
    virtual int GetNumCatched();
    virtual int GetNumPushDown();
    virtual int GetNumPushDownAttack();
    virtual int GetNumLynch();
    virtual float GetDistanceNearestZako(unsigned flag);
    virtual int GetPushDownFirstEnemyPosition(KfVectorNNGL* out);
    virtual int GetPushDownAttackEnemyCenter(KfVectorNNGL* out);
    virtual int GetLynchEnemyCenter(KfVectorNNGL* out);
    virtual int HasThrowingEnemy();
    virtual float GetThrowingEnemyFrameNo();
    virtual int GetThrowingEnemyNodeCenter(KfVectorNNGL* out, int node, float frame);
    virtual int GetCloseNodeAverages(int holding, KfVectorNNGL* handA, KfVectorNNGL* handB, KfVectorNNGL* head);
};

// The installed queries (never null); null installs the default back.
CEnemyQuery* EnemyQuery_Get();
void EnemyQuery_Set(CEnemyQuery* query);

// Enemies the camera takes into account: the present count (occupied, not
// camera-excluded or kept counted) and the live count (as present, life above 0).
int EnemyMgr_GetCamPresentCount();
int EnemyMgr_GetCamLiveCount();
// 1 when the boss slot is occupied / the boss's life is above 0.
int EnemyMgr_IsBossPresent();
int EnemyMgr_IsBossAlive();

// Weighted centre of the live enemies (with the boss when flag is set); 1
// with the centre in out, 0 when no weight remains.
int EnemyMgr_GetEnemyCenter(KfVectorNNGL* out, float range, unsigned kind, unsigned flag);
// Smallest distance from eye to a live enemy or the boss; 1e8 when none.
float EnemyMgr_GetNearestEnemyDistance(const KfVectorNNGL* eye);

int EnemyMgr_GetNumAttack();
int EnemyMgr_GetNumJump();
int EnemyMgr_GetNumCatched();
int EnemyMgr_GetNumPushDown();
int EnemyMgr_GetNumPushDownAttack();
int EnemyMgr_GetNumLynch();
float EnemyMgr_GetDistanceNearestZako(unsigned flag);
int EnemyMgr_GetPushDownFirstEnemyPosition(KfVectorNNGL* out);
int EnemyMgr_GetPushDownAttackEnemyCenter(KfVectorNNGL* out);
int EnemyMgr_GetLynchEnemyCenter(KfVectorNNGL* out);

// 1 when an enemy throws a player.
int EnemyMgr_HasThrowingEnemy();
float EnemyMgr_GetThrowingEnemyFrameNo();
int EnemyMgr_GetThrowingEnemyNodeCenter(KfVectorNNGL* out, int node, float frame);

// Averages of the first hand, second hand and head nodes over the enemies
// jumping at the player (holding = 0) or holding the player (holding = 1);
// each average is zero when nothing contributes to it. Returns the count.
int EnemyMgr_GetCloseNodeAverages(int holding, KfVectorNNGL* handA, KfVectorNNGL* handB, KfVectorNNGL* head);
