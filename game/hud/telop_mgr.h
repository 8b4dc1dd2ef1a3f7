// Telops: caption pictures the stage event script puts on screen (title
// cards, mission captions), each one cell-sprite animation played once in
// render layer 16. One manager holds at most four; every operation is a
// plain function that does nothing and returns 0 without the manager.
#pragma once

#include <cstdint>

#include "game/hud/cs_player.h"
#include "toolkit/task/ml_task.h"

inline constexpr int TELOP_SLOT_NUM = 4;
inline constexpr int TELOP_LAYER = 16;

struct STelopCreateParam {
    int32_t id;  // the caller's number; several telops may share one
    int32_t bank;
    int32_t cropsEntry;
    int32_t sceneEntry;
    int32_t textureEntry;
    int32_t animBank;
};
static_assert(sizeof(STelopCreateParam) == 24, "six 32-bit words");

class CTelopBase;

class CTelopMgr : public MlTask {
public:
    explicit CTelopMgr(MlTask* parent);
    // Clears pTelopMgr; the telops, being children, go with the task.
    ~CTelopMgr() override;
    void Main() override {}
    void Draw() override {}

    CTelopBase* slot[TELOP_SLOT_NUM];
};

class CTelopBase : public MlTask {
public:
    // Builds the sprite from the record's bank entries into slot *slotAddress.
    CTelopBase(MlTask* parent, const STelopCreateParam* param, CTelopBase** slotAddress);
    // Deletes the crops and the scene and frees the slot.
    ~CTelopBase() override;
    void Main() override;
    void Draw() override;

    CCsPlayer sprite;
    CCsTextureCrops* crops;
    CellSprite::CScene* scene;
    HyTexture* texture;
    int32_t id;
    CTelopBase** slot;
    int32_t ended;
    int32_t current;
};

extern CTelopMgr* pTelopMgr;

CTelopMgr* new_TelopMgr(MlTask* parent);
// 1 with a new telop in the first free slot; 0 with all four in use.
int TelopMgr_CreateTelop(STelopCreateParam* param);
// Kills every telop; 1 when there was one.
int TelopMgr_KillTelopAll();
// Kills the first telop in slot order with the id; 1 when there was one.
int TelopMgr_KillTelopFromID(int id);
// 1 when a telop with the id has played to its end.
int TelopMgr_IsEndTheID(int id);
// The telops of this moment are no longer drawn (they keep playing).
int TelopMgr_StartCrossFade();
// Kills the telops that StartCrossFade hid; later ones stay.
int TelopMgr_FinishCrossFade();
