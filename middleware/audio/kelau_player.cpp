#include "middleware/audio/kelau_player.h"

#include <cstring>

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
