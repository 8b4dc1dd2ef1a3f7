/*
 * Answers the camera and player code's questions about enemies through one replaceable object.
 * Each EnemyMgr_ function here forwards its arguments unchanged to the query that s_query points
 * at, and the virtual call picks the answer. The base class doubles as the fallback: its methods
 * report a scene without enemies, so callers need no check for a missing manager. An override that
 * leaves a method out inherits that empty answer.
 */
#include "game/enemies/enemy_query.h"

namespace {

// Accepts null, so a caller may leave out an average it does not want. w is set to 1 rather than
// 0, which keeps the result a point at the origin.
void _zero(KfVectorNNGL* v) {
    if (v) {
        v->x = v->y = v->z = 0.0f;
        v->w = 1.0f;
    }
}

}  // namespace

int CEnemyQuery::GetCamPresentCount() { return 0; }
int CEnemyQuery::GetCamLiveCount() { return 0; }
int CEnemyQuery::IsBossPresent() { return 0; }
int CEnemyQuery::IsBossAlive() { return 0; }

// On 0 the out vector is left unwritten, so callers have to test the result before reading it. The
// other centre, position and node centre defaults behave the same way.
int CEnemyQuery::GetEnemyCenter(KfVectorNNGL*, float, unsigned, unsigned) { return 0; }
// With no enemy the distance is huge rather than 0, so a test such as distance < 500 fails instead
// of finding an enemy at the eye.
float CEnemyQuery::GetNearestEnemyDistance(const KfVectorNNGL*) { return 1e8f; }

int CEnemyQuery::GetNumAttack() { return 0; }
int CEnemyQuery::GetNumJump() { return 0; }
int CEnemyQuery::GetNumCatched() { return 0; }
int CEnemyQuery::GetNumPushDown() { return 0; }
int CEnemyQuery::GetNumPushDownAttack() { return 0; }
int CEnemyQuery::GetNumLynch() { return 0; }
float CEnemyQuery::GetDistanceNearestZako(unsigned) { return 1e8f; }
int CEnemyQuery::GetPushDownFirstEnemyPosition(KfVectorNNGL*) { return 0; }
int CEnemyQuery::GetPushDownAttackEnemyCenter(KfVectorNNGL*) { return 0; }
int CEnemyQuery::GetLynchEnemyCenter(KfVectorNNGL*) { return 0; }

int CEnemyQuery::HasThrowingEnemy() { return 0; }
float CEnemyQuery::GetThrowingEnemyFrameNo() { return 0.0f; }
int CEnemyQuery::GetThrowingEnemyNodeCenter(KfVectorNNGL*, int, float) { return 0; }

// Unlike the single-centre queries, this one writes its outputs even when it returns 0.
int CEnemyQuery::GetCloseNodeAverages(int, KfVectorNNGL* handA, KfVectorNNGL* handB, KfVectorNNGL* head) {
    _zero(handA);
    _zero(handB);
    _zero(head);
    return 0;
}

namespace {
CEnemyQuery s_defaultQuery;
// Starts at the default object, so the wrappers can be called before anything is installed.
CEnemyQuery* s_query = &s_defaultQuery;
}  // namespace

CEnemyQuery* EnemyQuery_Get() { return s_query; }
// Stores the pointer without taking ownership: the caller keeps the object alive while it is
// installed and passes null before destroying it.
void EnemyQuery_Set(CEnemyQuery* query) { s_query = query ? query : &s_defaultQuery; }

// The query is fetched anew on each call, so a newly installed one answers from the next call on.
int EnemyMgr_GetCamPresentCount() { return EnemyQuery_Get()->GetCamPresentCount(); }
int EnemyMgr_GetCamLiveCount() { return EnemyQuery_Get()->GetCamLiveCount(); }
int EnemyMgr_IsBossPresent() { return EnemyQuery_Get()->IsBossPresent(); }
int EnemyMgr_IsBossAlive() { return EnemyQuery_Get()->IsBossAlive(); }
int EnemyMgr_GetEnemyCenter(KfVectorNNGL* out, float range, unsigned kind, unsigned flag) { return EnemyQuery_Get()->GetEnemyCenter(out, range, kind, flag); }
float EnemyMgr_GetNearestEnemyDistance(const KfVectorNNGL* eye) { return EnemyQuery_Get()->GetNearestEnemyDistance(eye); }
int EnemyMgr_GetNumAttack() { return EnemyQuery_Get()->GetNumAttack(); }
int EnemyMgr_GetNumJump() { return EnemyQuery_Get()->GetNumJump(); }
int EnemyMgr_GetNumCatched() { return EnemyQuery_Get()->GetNumCatched(); }
int EnemyMgr_GetNumPushDown() { return EnemyQuery_Get()->GetNumPushDown(); }
int EnemyMgr_GetNumPushDownAttack() { return EnemyQuery_Get()->GetNumPushDownAttack(); }
int EnemyMgr_GetNumLynch() { return EnemyQuery_Get()->GetNumLynch(); }
float EnemyMgr_GetDistanceNearestZako(unsigned flag) { return EnemyQuery_Get()->GetDistanceNearestZako(flag); }
int EnemyMgr_GetPushDownFirstEnemyPosition(KfVectorNNGL* out) { return EnemyQuery_Get()->GetPushDownFirstEnemyPosition(out); }
int EnemyMgr_GetPushDownAttackEnemyCenter(KfVectorNNGL* out) { return EnemyQuery_Get()->GetPushDownAttackEnemyCenter(out); }
int EnemyMgr_GetLynchEnemyCenter(KfVectorNNGL* out) { return EnemyQuery_Get()->GetLynchEnemyCenter(out); }
int EnemyMgr_HasThrowingEnemy() { return EnemyQuery_Get()->HasThrowingEnemy(); }
float EnemyMgr_GetThrowingEnemyFrameNo() { return EnemyQuery_Get()->GetThrowingEnemyFrameNo(); }
int EnemyMgr_GetThrowingEnemyNodeCenter(KfVectorNNGL* out, int node, float frame) { return EnemyQuery_Get()->GetThrowingEnemyNodeCenter(out, node, frame); }
int EnemyMgr_GetCloseNodeAverages(int holding, KfVectorNNGL* handA, KfVectorNNGL* handB, KfVectorNNGL* head) { return EnemyQuery_Get()->GetCloseNodeAverages(holding, handA, handB, head); }
