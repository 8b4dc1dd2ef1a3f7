#include "middleware/audio/kelau_player.h"

#include <cstring>

#include "middleware/audio/kelau_modac.h"
#include "middleware/audio/kelau_voice_manager.h"

void kelAuPacket_SetDefault(KelAuVoiceParameterPacket* p, KelAuPlayerLoc* player)
{
    memset(p, 0, sizeof(*p));
    p->volume = {0.0f, 1.0f};
    p->pitch = {0.0f, 1.0f};
    p->predelay = {0.0f, 1.0f};
    p->filter2.type = 5;
    p->filter2.pair[0][0] = p->filter2.pair[0][1] = 1.0f;
    p->filter2.pair[1][0] = p->filter2.pair[1][1] = 1.0f;
    p->filter2.pair[2][1] = 1.0f;
    p->filter2.mode = 2;
    p->filterLowHigh.pair[0][1] = 1.0f;
    p->filterLowHigh.pair[1][0] = p->filterLowHigh.pair[1][1] = 1.0f;
    p->filterLowHigh.pair[2][1] = 1.0f;
    p->filterLowHigh.mode = 2;
    for (int i = 0; i < 8; i++) {
        p->drySendGain[i] = 1.0f;
        p->wetSendGain[i] = 1.0f;
    }
    p->pan3dVolume = {0.0f, 1.0f};
    p->pan3dAngle = {0.0f, 1.0f};
    p->pan3dDistance = {0.0f, 1.0f};
    p->player = player;
}

static uint32_t _nextPlayerId = 1;

uint32_t KelAuPlayerLoc::GeneratePlayerId()
{
    uint32_t id = _nextPlayerId;
    _nextPlayerId = id >= 0xFFFFFFFEu ? 0 : id + 1;
    return id;
}

KelAuPlayerLoc::KelAuPlayerLoc() : playerId_(GeneratePlayerId()) {}

void KelAuPlayerLoc::AdvanceVoiceControlId()
{
    uint32_t& id = KelAuVoiceManager::control_id;
    id = id >= 0xFFFFFFFEu ? 0 : id + 1;
    voiceControlId_ = id;
}

uint32_t* KelAuPlayerLoc::_countOf(int32_t voiceStatus)
{
    switch (voiceStatus) {
    case 1:
        return &preparing_;
    case 2:
    case 3:
    case 4:
        return &playing_;
    case 6:
        return &errors_;
    default:
        return nullptr;
    }
}

void KelAuPlayerLoc::AddVoiceCountEachStatus(int32_t oldStatus, int32_t newStatus)
{
    uint32_t* from = _countOf(oldStatus);
    if (from != nullptr && *from > 0)
        (*from)--;
    uint32_t* to = _countOf(newStatus);
    if (to != nullptr)
        (*to)++;
    Execute();
}

void KelAuPlayerLoc::Execute()
{
    if (errors_ > 0)
        status_ = STATUS_ERROR;
    else if (preparing_ > 0)
        status_ = STATUS_PREPARING;
    else if (playing_ > 0)
        status_ = STATUS_PLAYING;
    else if (status_ == STATUS_PREPARING || status_ == STATUS_PLAYING) {
        status_ = stopRequested_ ? STATUS_STOP : STATUS_PLAY_END;
        stopRequested_ = 0;
    }
}

KelAuPlayerLoc::~KelAuPlayerLoc()
{
    FinalizeModac();
}

int32_t KelAuPlayerLoc::InitializeModac(_kelheap_struct* heap)
{
    modacHeap_ = heap;
    modacGroup_ = KelAuModacGroup::Create(heap);
    return modacGroup_ != nullptr;
}

void KelAuPlayerLoc::FinalizeModac()
{
    while (controls_ != nullptr) {
        KelAuModacControl* c = controls_;
        _unlinkControl(c);
        c->Destroy();
    }
    if (modacGroup_ != nullptr)
        modacGroup_->Destroy();
    modacGroup_ = nullptr;
}

KelAuModacPattern* KelAuPlayerLoc::_findModacPattern(const char*)
{
    return nullptr;
}

KelAuModacControl* KelAuPlayerLoc::GetModacControl(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (KelAuModacControl* c = controls_; c != nullptr; c = static_cast<KelAuModacControl*>(c->next)) {
        const char* own = c->GetControlName();
        if (own != nullptr && strcmp(own, name) == 0)
            return c;
    }
    return nullptr;
}

void KelAuPlayerLoc::_unlinkControl(KelAuModacControl* c)
{
    if (c->prev != nullptr)
        c->prev->next = c->next;
    else
        controls_ = static_cast<KelAuModacControl*>(c->next);
    if (c->next != nullptr)
        c->next->prev = c->prev;
    c->prev = c->next = nullptr;
}

void KelAuPlayerLoc::_refreshControlReferences(KelAuModacControl* c, const char* name)
{
    uint32_t used = modacGroup_ != nullptr ? modacGroup_->GetNumUsed(name) : 0;
    c->SetPlayerReferenceCounter(used);
    if (used > 0)
        c->SetControlName(modacGroup_->GetControlNamePointer(name));
}

// A control is only made for a name the player's MODACs use; its name then
// points at the cue sheet's text, never at the caller's.
KelAuModacControl* KelAuPlayerLoc::_findOrMakeControl(const char* name, float value, int32_t* made)
{
    *made = 0;
    KelAuModacControl* c = GetModacControl(name);
    if (c != nullptr)
        return c;
    if (name == nullptr || modacGroup_ == nullptr || !modacGroup_->IsExistControlName(name))
        return nullptr;
    c = KelAuModacControl::Create(modacHeap_, value);
    if (c == nullptr)
        return nullptr;
    c->SetControlName(modacGroup_->GetControlNamePointer(name));
    c->next = controls_;
    if (controls_ != nullptr)
        controls_->prev = c;
    controls_ = c;
    *made = 1;
    return c;
}

void KelAuPlayerLoc::SetModac(const char* name, float value, KelError& error)
{
    error = 0;
    int32_t made;
    bool existed = GetModacControl(name) != nullptr;
    KelAuModacControl* c = _findOrMakeControl(name, value, &made);
    if (c == nullptr) {
        if (!existed && (name == nullptr || modacGroup_ == nullptr || !modacGroup_->IsExistControlName(name)))
            kelErr_Notify1(KEL_ERR_LEVEL_WARNING, "W06030303A:Not have '%s' MODAC Control\n", (intptr_t)(name != nullptr ? name : ""));
        return;
    }
    if (!made) {
        c->SetControlValue(value);
        c->SetControlFlag(1);
    }
    _refreshControlReferences(c, name);
}

void KelAuPlayerLoc::SetModacRandomRange(const char* name, float offset, float gain, KelError& error)
{
    error = 0;
    int32_t made;
    bool existed = GetModacControl(name) != nullptr;
    KelAuModacControl* c = _findOrMakeControl(name, 0.0f, &made);
    if (c == nullptr) {
        if (!existed && (name == nullptr || modacGroup_ == nullptr || !modacGroup_->IsExistControlName(name)))
            kelErr_Notify1(KEL_ERR_LEVEL_WARNING, "E06071902:Not have '%s' MODAC Control\n", (intptr_t)(name != nullptr ? name : ""));
        return;
    }
    c->SetRandomRange(offset, gain);
    _refreshControlReferences(c, name);
}

int32_t KelAuPlayerLoc::AttachModac(const char* patternName, uint32_t slot, KelError& error)
{
    error = 0;
    if (slot >= 8) {
        kelErr_Notify(KEL_ERR_LEVEL_ERROR, "E06092500:Specified slot_no is too big.");
        error = -1;
        return -1;
    }
    KelAuModacPattern* pattern = patternName != nullptr ? _findModacPattern(patternName) : nullptr;
    if (pattern == nullptr) {
        kelErr_Notify1(KEL_ERR_LEVEL_ERROR, "E06092502:Not exist AISC '%s'",
                       (intptr_t)(patternName != nullptr ? patternName : ""));
        error = -1;
        return -1;
    }
    if (modacGroup_ == nullptr || !modacGroup_->CreateModac(pattern, slot)) {
        kelErr_Notify1(KEL_ERR_LEVEL_ERROR, "E06092501:Failed to attach MODAC '%s'", (intptr_t)patternName);
        error = -1;
        return -1;
    }
    return 0;
}

int32_t KelAuPlayerLoc::DetachModac(uint32_t slot, KelError& error)
{
    error = 0;
    if (slot >= 8) {
        kelErr_Notify(KEL_ERR_LEVEL_ERROR, "E06092800:Specified slot_no is too big.");
        error = -1;
        return -1;
    }
    if (modacGroup_ == nullptr)
        return 0;
    const char* name = modacGroup_->GetControlName(slot);
    KelAuModacControl* c = GetModacControl(name);
    modacGroup_->DestroyModac(slot);
    if (c == nullptr)
        return 0;
    // The name is read from the control: the MODAC's text may belong to the
    // slot just emptied, but both point into the cue sheet, which stays.
    const char* own = c->GetControlName();
    _refreshControlReferences(c, own);
    if (c->GetPlayerReferenceCounter() == 0 && c->GetSynthReferenceFlag() == 0) {
        _unlinkControl(c);
        c->Destroy();
    }
    return 0;
}

int32_t KelAuPlayerLoc::_hasCue()
{
    return 0;
}

float KelAuPlayerLoc::_cueModacParameterValue(const char*, uint32_t graphType, KelAuModacControl*, int32_t*)
{
    return graphType == KelAu::MODAC_VOLUME ? 1.0f : 0.0f;
}

float KelAuPlayerLoc::GetModacValue(const char* name, uint32_t graphType, KelError& error)
{
    error = 0;
    if (!_hasCue()) {
        kelErr_Notify(KEL_ERR_LEVEL_WARNING, "W08042200:Cue is not set by a player.");
        return 0.0f;
    }
    KelAuModacControl* control = GetModacControl(name);
    int32_t inGroup = 0, inCue = 0;
    float own = modacGroup_ != nullptr ? modacGroup_->GetParameterValue(name, graphType, control, &inGroup)
                                       : (graphType == KelAu::MODAC_VOLUME ? 1.0f : 0.0f);
    float cue = _cueModacParameterValue(name, graphType, control, &inCue);
    if (!inGroup && !inCue) {
        kelErr_Notify1(KEL_ERR_LEVEL_WARNING, "W08042201:Not have '%s' MODAC Control\n",
                       (intptr_t)(name != nullptr ? name : ""));
        return 0.0f;
    }
    return graphType == KelAu::MODAC_VOLUME ? own * cue : own + cue;
}
