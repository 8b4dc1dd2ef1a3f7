// The street game's zombies: creation, the frame step, projection to the
// 1360 x 768 screen space, the death effects and removal.
#include "game/app/data_mgr.h"
#include "game/gungames/gun_fx.h"
#include "game/gungames/photo10/gun_game10.h"
#include "game/hud/ui_star.h"
#include "game/minigame/mini_game_local.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"

namespace {

// The first zombie effect id no live effect player uses, or -1.
int FreeZombieFxId()
{
    // Both ends of the id range are included, and the lowest free id is taken.
    for (int id = GUN10_FX_ZOMBIE_FIRST; id <= GUN10_FX_ZOMBIE_LAST; id++)
        if (!GunFx_Calls().alive(id))
            return id;
    return -1;
}

void DeleteZombie(CZOMBIE* z)
{
    z->Clear();
    delete z;
}

}  // namespace

// Nulls the model after destroying it, so a second call does nothing.
void CZOMBIE::Clear()
{
    if (model)
        model->Destroy();
    model = nullptr;
}

void CZOMBIE::ProjectionToScreen()
{
    if (model) {
        KfMatrixNNGL m;
        // The tracked point is that of a model node, not the zombie's base position, so it follows
        // the animation. Without a model the last worldPos stays.
        model->GetNodeConverted(&m, &position, &rotation, &scale, GUN10_ZOMBIE_NODE);
        KfGetMatrixTranslation(&worldPos, &m);
    }
    KfVectorNNGL out;
    // If the projection fails, the old screen x and y are kept.
    if (GameUI_ProjectToLayout(&worldPos, &out)) {
        screenPos.x = out.x;
        screenPos.y = out.y;
    }
    screenPos.z = worldPos.z;
}

void CZOMBIE::KillZomb()
{
    static const int kEntries[4][2] = {{9, 23}, {10, 24}, {11, 25}, {12, 26}};
    // Picks the row for the model's own effect: entry 48 gives row 2 and so {11, 25}. Other models
    // get only the common effect below.
    const int kind = modelEntry == 44 ? 0 : modelEntry == 46 ? 1 : modelEntry == 48 ? 2 : modelEntry == 50 ? 3 : -1;
    if (kind >= 0) {
        const int id = FreeZombieFxId();
        if (id >= 0)
            GunFx_Create(id, GUN10_BANK, kEntries[kind][0], kEntries[kind][1], 15, 0,
                         KfVectorPoint(position.x, position.y + 10.0f, position.z), 0);
    }
    // Looked up again after the first effect was created, because that one may have taken the id
    // found before.
    const int id = FreeZombieFxId();
    if (id >= 0)
        GunFx_Play(id, GUN10_BANK, 1, 15, 5, KfVectorPoint(position.x, position.y - 5.0f, position.z));
}

CZombieManager::CZombieManager() : frozen(0), zombieData(nullptr) {}

CZombieManager::~CZombieManager()
{
    for (CZOMBIE* z : zombies)
        DeleteZombie(z);
    zombies.clear();
    delete[] zombieData;
}

void CZombieManager::InitZombies()
{
    frozen = 0;
    delete[] zombieData;
    // A zero-length array still gives a pointer that delete[] accepts.
    zombieData = new CZOMBDATA[0];
}

void CZombieManager::AddZombie(int, int group, int modelBank, int modelNo, int motionBank, int motionNo, int loop,
                               const KfVectorNNGL& position, const KfRotationNNGL& rotation, const KfVectorNNGL& scale,
                               int)
{
    CZOMBIE* z = new CZOMBIE();
    z->model = CDataManager::DuplicateObject3D(modelBank, modelNo);
    z->modelEntry = modelNo;
    z->groupId = group;
    z->motion = DataMgr_GetMotion(motionBank, motionNo);
    z->motionFrame = z->motion ? z->motion->GetStartMotionFrame() : 0.0f;
    z->loop = uint8_t(loop ? 1 : 0);
    z->position = position;
    z->rotation = rotation;
    z->scale = scale;
    z->screenPos = KfVectorPoint(0, 0, 0);
    if (z->model && z->motion) {
        z->model->SetMotion(z->motion);
        z->model->SetFrameMotion(z->motionFrame);
    }
    z->dyingCounter = 2;
    z->state = z->nextState = 0;
    // Filled in by ProjectionToScreen in the next Update that is not frozen.
    z->worldPos = KfVectorPoint(0, 0, 0);
    z->inFinder = 0;
    zombies.push_back(z);
}

void CZombieManager::Update()
{
    if (frozen)
        return;
    const float s = mg::Scale();
    for (auto it = zombies.begin(); it != zombies.end();) {
        CZOMBIE* z = *it;
        z->motionFrame += s;
        if (z->motion) {
            const float last = z->motion->GetMaxMotionFrame();
            // A looping motion goes back to its start frame; others hold the last one.
            if (z->motionFrame > last)
                z->motionFrame = z->loop ? z->motion->GetStartMotionFrame() : last;
        }
        // State changes take effect here, one Update after they were requested. A caught zombie
        // counts down from 2 in two updates, plays its effects in the second and is deleted in the
        // third.
        z->state = z->nextState;
        // Only state 0 poses the model, so a dying zombie keeps its last pose.
        if (z->state == 0) {
            if (z->model && z->motion)
                z->model->SetFrameMotion(z->motionFrame);
        } else if (z->state == 3) {
            z->dyingCounter -= 1;
            if (z->dyingCounter <= 0) {
                z->nextState = 4;
                z->KillZomb();
            }
        }
        z->ProjectionToScreen();
        if (z->state == 4) {
            // Deleted after the last use of z; erase then supplies the next iterator.
            DeleteZombie(z);
            it = zombies.erase(it);
        } else {
            ++it;
        }
    }
}

// Removes the zombies at once, without the dying state or its effects.
void CZombieManager::DestroyGroup(int group)
{
    for (auto it = zombies.begin(); it != zombies.end();) {
        if ((*it)->groupId == group) {
            DeleteZombie(*it);
            it = zombies.erase(it);
        } else {
            ++it;
        }
    }
}

void CZombieManager::Clear()
{
    for (CZOMBIE* z : zombies)
        DeleteZombie(z);
    zombies.clear();
    delete[] zombieData;
    zombieData = nullptr;
}
