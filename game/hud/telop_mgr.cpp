/*
 * Keeps up to four one-shot caption sprites in the manager's slots and lets callers create, query
 * and kill them by id. TelopMgr_CreateTelop hands the new telop the address of its slot, and the
 * telop's destructor empties that slot, so a killed telop occupies it until it is deleted. A telop
 * sets `ended` at its last frames but does not remove itself. For a cross fade,
 * TelopMgr_StartCrossFade hides the present telops, the new ones are created, and
 * TelopMgr_FinishCrossFade kills the hidden ones.
 */
#include "game/hud/telop_mgr.h"

#include "game/app/data_mgr.h"

CTelopMgr* pTelopMgr = nullptr;

namespace {

constexpr uint32_t TASK_READY = 0x20000000u;

// Killed telops keep their slot until the clean-up deletes them.
bool _live(const CTelopBase* t) { return t != nullptr && !t->IsKilled(); }

}  // namespace

CTelopMgr::CTelopMgr(MlTask* parent) : MlTask(parent), slot{}
{
    pTelopMgr = this;
}

CTelopMgr::~CTelopMgr()
{
    // The children outlive this part of the destruction: they must not
    // write into the slots of a manager being taken down.
    for (CTelopBase*& t : slot) {
        if (t != nullptr) {
            // Tells the telop's destructor that there is no slot left to empty.
            t->slot = nullptr;
            t = nullptr;
        }
    }
    if (pTelopMgr == this) {
        pTelopMgr = nullptr;
    }
}

CTelopBase::CTelopBase(MlTask* parent, const STelopCreateParam* param, CTelopBase** slotAddress)
    : MlTask(parent), crops(nullptr), scene(nullptr), texture(nullptr), id(param->id), slot(slotAddress), ended(0),
      current(1)
{
    crops = CsNewCrops(param->bank, param->cropsEntry, param->textureEntry);
    scene = CsNewScene(param->bank, param->sceneEntry);
    // Borrowed from the crops, so the destructor does not delete it separately.
    texture = crops != nullptr ? crops->texture : nullptr;
    sprite.SetTexCrops(crops);
    sprite.texCrops = crops;
    sprite.SetScene(scene);
    sprite.scene = scene;
    sprite.InitializeScene();
    sprite.SetLoop(false);
    sprite.SetAnimBankNo(param->animBank);
    sprite.SetSpeed(1.0f);
    sprite.SetFrame(0.0f);
    m_work[0] |= TASK_READY;
}

CTelopBase::~CTelopBase()
{
    // The sprite is a member and outlives this destructor body, so it is detached before the
    // objects it points to are deleted.
    sprite.SetScene(nullptr);
    sprite.SetTexCrops(nullptr);
    delete crops;
    crops = nullptr;
    delete scene;
    scene = nullptr;
    if (slot != nullptr) {
        *slot = nullptr;
    }
}

void CTelopBase::Main()
{
    CsStep(&sprite);
    // With an end frame of 60 the flag is set from frame 59 on. It is not reset, and drawing
    // continues until the telop is killed or hidden.
    if (sprite.GetFrame() >= float(CsGetEndFrame(&sprite) - 1)) {
        ended = 1;
    }
}

void CTelopBase::Draw()
{
    // A hidden telop returns before the layer is touched.
    if (current != 1 || !Hud_SetLayer(TELOP_LAYER)) {
        return;
    }
    CsDrawLayout(&sprite, 0.0f, 0.0f);
}

CTelopMgr* new_TelopMgr(MlTask* parent) { return new CTelopMgr(parent); }

int TelopMgr_CreateTelop(STelopCreateParam* param)
{
    if (pTelopMgr == nullptr || param == nullptr) {
        return 0;
    }
    for (CTelopBase*& s : pTelopMgr->slot) {
        if (s == nullptr) {
            s = new CTelopBase(pTelopMgr, param, &s);
            return s != nullptr ? 1 : 0;
        }
    }
    return 0;
}

int TelopMgr_KillTelopAll()
{
    if (pTelopMgr == nullptr) {
        return 0;
    }
    int any = 0;
    for (CTelopBase* t : pTelopMgr->slot) {
        if (t != nullptr) {
            // A telop that is already killed but not yet deleted still counts, so 0 means that all
            // the slots are empty.
            any = 1;
            if (!t->IsKilled()) {
                t->Kill();
            }
        }
    }
    return any;
}

int TelopMgr_KillTelopFromID(int id)
{
    if (pTelopMgr == nullptr) {
        return 0;
    }
    for (CTelopBase* t : pTelopMgr->slot) {
        if (t != nullptr && t->id == id) {
            if (!t->IsKilled()) {
                t->Kill();
            }
            return 1;
        }
    }
    return 0;
}

int TelopMgr_IsEndTheID(int id)
{
    if (pTelopMgr == nullptr) {
        return 0;
    }
    for (CTelopBase* t : pTelopMgr->slot) {
        // One finished telop is enough when several share the id. A result of 0 covers both a
        // telop still playing and an id that is not there.
        if (t != nullptr && t->id == id && t->ended) {
            return 1;
        }
    }
    return 0;
}

int TelopMgr_StartCrossFade()
{
    if (pTelopMgr == nullptr) {
        return 0;
    }
    for (CTelopBase* t : pTelopMgr->slot) {
        if (t != nullptr) {
            // The constructor sets `current` to 1, which is how telops created after this call are
            // told from the ones being faded out.
            t->current = 0;
        }
    }
    return 1;
}

int TelopMgr_FinishCrossFade()
{
    if (pTelopMgr == nullptr) {
        return 0;
    }
    for (CTelopBase* t : pTelopMgr->slot) {
        if (_live(t) && t->current == 0) {
            t->Kill();
        }
    }
    return 1;
}
