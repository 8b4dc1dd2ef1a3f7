/*
 * Keeps a player and a scene for each credit sprite between draws, in a fixed table of slots
 * shared with one set of crops. A draw first checks the bank and the layer, then makes whatever is
 * missing, lays the sprite out and draws it. When the bank is gone the next draw releases
 * everything, and later draws build it again.
 */
#include "game/hud/credit_sprite.h"

#include "game/app/data_mgr.h"
#include "game/hud/cs_player.h"
#include "game/io/credit_mgr.h"
#include "graphics/kf_varn/kf_matrix.h"

namespace {

// The key is the sprite's address, not its contents, and null marks a free slot. The slot owns its
// scene and player.
struct Slot {
    const CreditSprite* key;
    int32_t entry;
    CellSprite::CScene* scene;
    CCsPlayer* player;
};

Slot s_slots[CREDIT_SPRITE_SLOTS];
CCsTextureCrops* s_crops = nullptr;

// The sprite's slot, made (or remade for a new entry) on demand; null when all are taken.
Slot* _slotOf(const CreditSprite* sprite)
{
    Slot* found = nullptr;
    Slot* free = nullptr;
    for (Slot& s : s_slots) {
        if (s.key == sprite) {
            found = &s;
            break;
        }
        if (s.key == nullptr && free == nullptr) {
            free = &s;
        }
    }
    if (found != nullptr && found->entry == sprite->entry) {
        return found;
    }
    Slot* s = found != nullptr ? found : free;
    if (s == nullptr) {
        return nullptr;
    }
    // The player goes before the scene it points to. In a free slot both are null, which delete
    // accepts.
    delete s->player;
    delete s->scene;
    s->key = sprite;
    s->entry = sprite->entry;
    s->scene = CsNewScene(CREDIT_BANK, sprite->entry);
    s->player = new CCsPlayer();
    s->player->Initialize(s_crops, s->scene, 1, 1.0f, sprite->priority);
    return s;
}

}  // namespace

void CreditSprite_Release()
{
    for (Slot& s : s_slots) {
        delete s.player;
        delete s.scene;
        s = Slot{};
    }
    delete s_crops;
    s_crops = nullptr;
}

int CreditSprite_Count()
{
    int n = 0;
    for (const Slot& s : s_slots) {
        n += s.player != nullptr ? 1 : 0;
    }
    return n;
}

void CreditSprite_Draw(const CreditSprite* sprite, float x, float y)
{
    if (sprite == nullptr) {
        return;
    }
    // The crops' texture belongs to the bank: without the bank nothing of it may stay.
    if (!DataMgr_IsLoadDataBank(CREDIT_BANK)) {
        CreditSprite_Release();
        return;
    }
    if (!Hud_SetLayer(CREDIT_LAYER)) {
        return;
    }
    if (s_crops == nullptr) {
        s_crops = CsNewCrops(CREDIT_BANK, CREDIT_ENTRY_CROPS, CREDIT_ENTRY_CROPS_VALUE);
    }
    Slot* s = _slotOf(sprite);
    if (s == nullptr) {
        return;
    }
    CCsPlayer* p = s->player;
    // Refreshed at every draw, since Initialize saw only the value from when the player was made.
    p->priority = sprite->priority;
    p->SetSpeed(sprite->speed);
    // The placement bank places the casts; the content bank animates them.
    p->SetAnimBankNo(sprite->placement);
    p->SetFrame(0.0f);
    p->CalcScene(false);
    p->SetAnimBankNo(sprite->bank);
    p->SetLoop(sprite->loop != 0);
    p->SetFrame(sprite->frame);
    p->CalcScene(false);
    KfMatrixNNGL m;
    CsTranslation(&m, x, y, 0.0f);
    CsDraw(p, &m);
}
