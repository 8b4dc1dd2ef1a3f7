// The background collision manager: every background mesh by key (static
// meshes of data-bank entries, their copies, moving meshes and the one-quad
// meshes of this frame), and the line and swept-sphere queries over them.
#pragma once

#include <cstdint>
#include <map>

#include "game/players/bg_colli_sub.h"
#include "toolkit/task/ml_task.h"

// Query selector: which triangle materials a query tests.
enum eColOrder : int32_t {};

// Key ranges of the moving and one-quad meshes.
enum : int {
    BG_COLLI_MOVE_KEY = 0x9F0000,
    BG_COLLI_QUAD_KEY = 0x9F0100,
    BG_COLLI_QUAD_KEY_LAST = 0x9F01FF,
    BG_COLLI_COPY_STEP = 0x1000000,
    BG_COLLI_COPIES = 256,
};

class CBgColliMgr : public MlTask {
public:
    explicit CBgColliMgr(MlTask* parent);
    // Deletes every mesh and forgets the task.
    ~CBgColliMgr() override;

    // Throws away the one-quad meshes of this frame.
    void PostOut() override;

    // The mesh of entry (bank, index) at pos under bank * 0x10000 + index,
    // unless that key is taken. rotY and receiver are not used.
    static void CreateBgCollision(int bank, int index, const KfVectorNNGL* pos, int rotY,
                                  const CColliHitMsg* receiver);
    // A copy of the entry's mesh at pos turned by rotY under the first free
    // key c * 0x1000000 + bank * 0x10000 + index; the key, or 0 when all 256
    // copies exist or the entry gives no mesh.
    static int CreateBgCollisionMulti(int bank, int index, const KfVectorNNGL* pos, int rotY,
                                      const CColliHitMsg* receiver);
    // A moving mesh under 0x9F0000 + the moving counter, which then advances
    // (mod 256); returns that key even when it was taken or nothing was built.
    static int CreateMoveBgCollision(int bank, int index, const KfMatrixNNGL* m, const CColliHitMsg* receiver);
    // New own matrix of the moving mesh under key; nothing when absent.
    static void MoveBg(int key, const KfMatrixNNGL* m);
    static void DestroyBgCollision(int bank, int index);
    static void DestroyBgCollisionMulti(int key);

    // Line test: 1 with the nearest contact in the result variables.
    static int CheckCollision(IzCollisionLine* line, unsigned reserved, eColOrder order, unsigned frontOnly);
    // Sphere moving from `from` to its centre: 1 with a contact in the result
    // variables; a non-null nearestMode asks for the nearest contact instead
    // of the first (nothing is written through it).
    static int CheckCollision(IzCollisionSphere* sphere, KfVectorNNGL* from, unsigned bothSides,
                              KfVectorNNGL* nearestMode, eColOrder order, unsigned frontOnly);
    // a and b as points, c as a direction, by m.
    static void MoveInter(KfMatrixNNGL m, KfVectorNNGL* a, KfVectorNNGL* b, KfVectorNNGL* c);

    static std::map<int, CBgColliSub*> ms_pList;
    static int ms_iMoveBgCollisionIdx;
    static int ms_iMeshCollisionIdx;
    static CBgColliMgr* ms_pCBgColliMgr;
};

// Creates the manager task under parent; meshes made earlier stay.
CBgColliMgr* new_BgColliMgr(MlTask* parent);

// A one-quad mesh of the four corners placed by m, for this frame only.
void QuadCollisionAdd(KfMatrixNNGL* m, IzVectorXYZ* corners, eMATBG material, CColliHitMsg* receiver);

// 1 when a query of this order tests the material.
int BgColliOrderTests(eColOrder order, int material);
