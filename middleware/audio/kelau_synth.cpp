/*
 * Builds the tree of synths behind a cue and turns a parameter packet into voices. Create makes a
 * primitive or complex synth from a cue sheet row, and a complex one makes its children the same
 * way. On Play and on a flush, a synth copies the incoming packet, applies its MODACs, then merges
 * its own settings; complex synths pass the result to children, primitive ones to the voice
 * manager. Voice counts kept per player and control id run from a primitive up through its
 * parents, which lets a gated flush know what still sounds. Play has to set up those records
 * before voices are counted.
 */
#include "middleware/audio/kelau_synth.h"

#include <cstring>

#include "middleware/audio/kelau_cue_sheet.h"
#include "middleware/audio/kelau_modac.h"
#include "middleware/audio/kelau_utility.h"
#include "middleware/audio/kelau_voice_manager.h"
#include "middleware/audio/kelsr_obj.h"
#include "middleware/audio/kelsr_vocreg.h"
#include "middleware/base/kel_error.h"

// Room for 128 characters and the terminator. A longer child name is cut to fit, and the cue sheet
// is then searched for the shortened name.
enum { CHILD_NAME_SIZE = 129 };

// Passing a null pointer to a %s format is undefined, so null becomes an empty string before it
// goes into a message.
static intptr_t _text(const char* s) { return (intptr_t)(s != nullptr ? s : ""); }

static void _notify(const char* message) { kelErr_Notify(KEL_ERR_LEVEL_ERROR, message); }

static void _notify1(const char* message, intptr_t p) { kelErr_Notify1(KEL_ERR_LEVEL_ERROR, message, p); }

// P o Q: the synth's mapping applied inside the packet's.
static void _combine(KelAuPair* p, const KelAuPair& q)
{
    // The offset must be worked out first because it needs the gain from before the next line.
    // With P = {0.2, 0.5} and Q = {0.4, 2}, the offset becomes 0.2 + 0.5 * 0.4 = 0.4 and the gain
    // 1.0.
    p->offset = p->offset + p->gain * q.offset;
    p->gain = p->gain * q.gain;
}

// The same mapping for values kept in separate arrays, such as the send levels, or in filter
// records, where there is no KelAuPair to pass.
static void _combine(float* offset, float* gain, float qOffset, float qGain)
{
    *offset = *offset + *gain * qOffset;
    *gain = *gain * qGain;
}

// The high cutoff works on distances from the top.
static void _combineHigh(float* offset, float* gain, float qOffset, float qGain)
{
    *offset = 1.0f - ((1.0f - *offset) + *gain * (1.0f - qOffset));
    *gain = *gain * qGain;
}

// Returns null after reporting when memory is short. SetUpControlVoices then goes on without a
// record, so the voices still play but are not counted for this synth.
KelAuSynthNumControlVoices* KelAuSynthNumControlVoices::Create(_kelheap_struct* heap, uint32_t playerId,
                                                               uint32_t controlId)
{
    KelAuSynthNumControlVoices* r = new (heap, KEL_HEAP_TYPE_TEMPORARY, "KelAuSynthNumControlVoices", 4)
        KelAuSynthNumControlVoices(playerId, controlId);
    if (r == nullptr)
        kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, "E2008061600A", KEL_ERR_NO_MEMORY);
    return r;
}

static uint32_t _nextSynthId = 1;

uint32_t KelAuSynth::GenerateSynthId()
{
    uint32_t id = _nextSynthId;
    // The id after 0xFFFFFFFE is 0, so 0xFFFFFFFF is not handed out.
    _nextSynthId = id >= 0xFFFFFFFEu ? 0 : id + 1;
    return id;
}

KelAuSynth::KelAuSynth(_kelheap_struct* heap, int32_t kind) : heap_(heap), kind_(kind), synthId_(GenerateSynthId())
{
    // The packet has no player until the first Play or flush copies one in, which is why the
    // helpers that read the player check for null.
    kelAuPacket_SetDefault(&packet_, nullptr);
    // Fields that Initialize does not fill stay zero. One of them is modacGateOn, so a primitive
    // synth leaves the gate off unless the packet already carries a setting.
    memset(&own_, 0, sizeof(own_));
}

KelAuSynth* KelAuSynth::Create(const ConfigParameter& config)
{
    // A null row gives null without a message, while an unknown type is reported. The caller owns
    // the returned synth and ends it with Destroy.
    if (config.row == nullptr)
        return nullptr;
    switch (config.row->synthType) {
    case KIND_PRIMITIVE:
        return KelAuSynthPrimitive::Create(config);
    case KIND_COMPLEX:
        return KelAuSynthComplex::Create(config);
    default:
        _notify("E06082800:Invalid synth type is specified.");
        return nullptr;
    }
}

void KelAuSynth::Destroy()
{
    Finalize();
    delete this;
}

// Copies values out of the row and does not keep its address, since a complex synth passes a row
// on its own stack. The group and send names are copied as pointers, so the text behind them has
// to outlive the synth. Any failure after that cleans up with Finalize and returns 0.
int32_t KelAuSynth::Initialize(const ConfigParameter& c)
{
    const KelAuTblSynItem* row = c.row;
    name_ = row->name;
    // A gain of 1 makes pitch and predelay add up along the tree: 100 at a parent and 50 at its
    // child give 150 when the packet's gain is 1.
    own_.pitch = {row->pitch, 1.0f};
    own_.predelay = {row->predelay, 1.0f};
    memcpy(own_.envelope, row->envelope, sizeof(own_.envelope));
    own_.filter2 = row->filter2;
    own_.filterLowHigh = row->filterLowHigh;
    own_.refusalFlag = row->refusalFlag;
    own_.voiceLimitGroupName = row->voiceLimitGroupName;
    // Made signed because it is added to the packet's signed priority, and a synth may lower it.
    own_.priority = (int32_t)row->priority;
    own_.priorityChangeDelay = row->priorityChangeDelay;
    own_.priorityChangeAmount = row->priorityChangeAmount;
    own_.voiceLimitGroupMax = c.sheet->GetVlgMaxVoices(row->voiceLimitGroupName);
    for (int i = 0; i < 8; i++) {
        own_.drySendOffset[i] = row->drySend[i];
        own_.drySendGain[i] = row->drySendGain[i];
        own_.wetSendOffset[i] = row->wetSend[i];
        own_.wetSendGain[i] = row->wetSendGain[i];
        own_.wetSendName[i] = row->wetSendName[i];
    }
    own_.sendName[0] = row->sendName20;
    own_.sendName[1] = row->sendName21;
    own_.sendName2 = row->sendName30;
    own_.pan3dVolume = {row->pan3dVolume[0], row->pan3dVolume[1]};
    own_.pan3dAngle = {row->pan3dAngle[0], row->pan3dAngle[1]};
    own_.pan3dDistance = {row->pan3dDistance[0], row->pan3dDistance[1]};

    // Made even when the synth lists no MODACs, because _playCommon and _flushCommon use the group
    // without a null check.
    modacGroup_ = KelAuModacGroup::Create(heap_, MAX_MODACS);
    if (modacGroup_ == nullptr) {
        _notify("E06092605:Failed to create a MODAC group");
        Finalize();
        return 0;
    }
    int32_t entries = KelAuModacPattern::GetNumModacFromListStr(row->modacList);
    // Checked before anything is created, since the position in the list becomes the slot number
    // in a group of MAX_MODACS slots.
    if (entries > MAX_MODACS) {
        kelErr_Notify2(KEL_ERR_LEVEL_ERROR, "E06092608:Synth has %d MODACs, but %d MODACs are allowed.",
                       (intptr_t)entries, (intptr_t)MAX_MODACS);
        Finalize();
        return 0;
    }
    for (int32_t i = 0; i < entries; i++) {
        // One entry holds both a control name and a pattern name, hence the double size. It starts
        // as an empty string so that the later split and messages have terminated text to read.
        char entry[KelAuModacPattern::NAME_SIZE * 2];
        char control[KelAuModacPattern::NAME_SIZE];
        char pattern[KelAuModacPattern::NAME_SIZE];
        entry[0] = '\0';
        KelAuModacPattern::ExtractNameFromListStr(row->modacList, i, entry, (int32_t)sizeof(entry));
        KelAuModacPattern::SplitName(entry, control, pattern, KelAuModacPattern::NAME_SIZE);
        KelAuModacPattern* p = c.sheet->GetModacPattern(pattern);
        if (p == nullptr) {
            _notify1("E06030301:Not Exist MODAC '%s'", (intptr_t)entry);
            Finalize();
            return 0;
        }
        if (!modacGroup_->CreateModac(p, (uint32_t)i)) {
            _notify1("E06092606:Failed to create a MODAC '%s'", (intptr_t)entry);
            Finalize();
            return 0;
        }
    }
    parent_ = c.parent;
    return 1;
}

void KelAuSynth::Finalize()
{
    while (controlVoices_ != nullptr) {
        KelAuSynthNumControlVoices* r = static_cast<KelAuSynthNumControlVoices*>(controlVoices_);
        // The head moves on before the record is destroyed, as its next link cannot be read
        // afterwards. The list and the group both end up null, so a second Finalize does nothing.
        controlVoices_ = r->next;
        r->Destroy();
    }
    if (modacGroup_ != nullptr)
        modacGroup_->Destroy();
    modacGroup_ = nullptr;
}

int32_t KelAuSynth::IsExistControlName(const char* name)
{
    return modacGroup_ != nullptr && modacGroup_->IsExistControlName(name);
}

const char* KelAuSynth::GetControlNamePointer(const char* name)
{
    return modacGroup_ != nullptr ? modacGroup_->GetControlNamePointer(name) : nullptr;
}

float KelAuSynth::GetModacParameterValue(const char* name, uint32_t graphType, KelAuModacControl* control,
                                         int32_t* found)
{
    // Returns the neutral value for the way results are joined: volumes are multiplied, so 1, and
    // the other graph types are added, so 0.
    if (modacGroup_ == nullptr)
        return graphType == KelAu::MODAC_VOLUME ? 1.0f : 0.0f;
    return modacGroup_->GetParameterValue(name, graphType, control, found);
}

KelAuVoiceManager* KelAuSynth::_voiceManager() const
{
    return packet_.player != nullptr ? packet_.player->GetVoiceManager() : nullptr;
}

uint32_t KelAuSynth::_playerId() const
{
    return packet_.player != nullptr ? packet_.player->GetPlayerId() : 0;
}

uint32_t KelAuSynth::_controlId() const
{
    return packet_.player != nullptr ? packet_.player->GetVoiceControlId() : 0;
}

// The order matters. The copy discards what the last call merged, the MODACs work on the caller's
// values, and the synth's own settings go in after them. The gate is read last because earlier
// steps may have set it.
int32_t KelAuSynth::_playCommon(const KelAuVoiceParameterPacket* packet)
{
    kelAuPacket_Copy(&packet_, packet);
    modacGroup_->SetVoiceParametersForPlay(&packet_);
    SetupVoiceParameterPacket();
    // Done before any child or voice starts: a new voice is counted on its synth and all
    // ancestors, and counting skips a synth that has no matching record. Parents get here before
    // their children do.
    SetUpControlVoices();
    // Only an active gate with the value 0 blocks the start. With the gate off, a gate value of 0
    // has no effect.
    played_ = (packet_.modacGateOn == 1 && packet_.modacGateValue == 0.0f) ? 0 : 1;
    return played_;
}

// Tells the caller what to do: 0 when there is no gate, so just pass the changes on; 1 when the
// gate is open; 2 when it is closed. Unlike _playCommon it leaves the voice counts as they are,
// because the caller needs them to see what still sounds.
int32_t KelAuSynth::_flushCommon(const KelAuVoiceParameterPacket* packet)
{
    kelAuPacket_Copy(&packet_, packet);
    modacGroup_->SetVoiceParametersForUpdate(&packet_);
    SetupVoiceParameterPacket();
    if (packet_.modacGateOn != 1)
        return 0;
    // A stopped player counts as a closed gate; otherwise a flush after Stop could start the
    // voices again through an open gate.
    int32_t stopped = packet_.player != nullptr && packet_.player->GetStatus() == KelAuPlayer::STATUS_STOP;
    return (stopped || packet_.modacGateValue == 0.0f) ? 2 : 1;
}

// Keeps one record per player and reuses it at the next start. If control id 7 still has two
// voices when id 8 starts, the record becomes id 8 with count 0, and the two old voices no longer
// match it when they end.
void KelAuSynth::SetUpControlVoices()
{
    uint32_t player = _playerId();
    for (KelListItem* i = controlVoices_; i != nullptr; i = i->next) {
        KelAuSynthNumControlVoices* r = static_cast<KelAuSynthNumControlVoices*>(i);
        if (r->playerId == player) {
            r->count = 0;
            r->controlId = _controlId();
            return;
        }
    }
    KelAuSynthNumControlVoices* r = KelAuSynthNumControlVoices::Create(heap_, player, _controlId());
    if (r == nullptr)
        return;
    r->next = controlVoices_;
    if (controlVoices_ != nullptr)
        controlVoices_->prev = r;
    controlVoices_ = r;
}

// Adds the new voice to this synth and every ancestor, so a complex synth's count covers its whole
// subtree. Two primitives with one voice each under one parent give counts of 1, 1 and 2.
void KelAuSynth::CountUpControlVoices()
{
    uint32_t player = _playerId(), control = _controlId();
    for (KelAuSynth* s = this; s != nullptr; s = s->parent_) {
        for (KelListItem* i = s->controlVoices_; i != nullptr; i = i->next) {
            KelAuSynthNumControlVoices* r = static_cast<KelAuSynthNumControlVoices*>(i);
            if (r->playerId == player && r->controlId == control) {
                r->CountUpControlVoices();
                break;
            }
        }
    }
}

// Takes the ids as arguments instead of reading packet_, because by the time a voice ends the
// packet may hold a later start or another player.
void KelAuSynth::CountDownControlVoices(uint32_t playerId, uint32_t controlId)
{
    for (KelAuSynth* s = this; s != nullptr; s = s->parent_) {
        for (KelListItem* i = s->controlVoices_; i != nullptr; i = i->next) {
            KelAuSynthNumControlVoices* r = static_cast<KelAuSynthNumControlVoices*>(i);
            if (r->playerId != playerId || r->controlId != controlId)
                continue;
            // At zero the record is unlinked and destroyed. The head needs its own case because it
            // has no previous item whose link could be changed.
            if (r->CountDownControlVoices() == 0) {
                if (r->prev != nullptr)
                    r->prev->next = r->next;
                else
                    s->controlVoices_ = r->next;
                if (r->next != nullptr)
                    r->next->prev = r->prev;
                r->Destroy();
            }
            // Leaving the loop here is required: the record that i points to may just have been
            // destroyed, so the loop must not read its next link.
            break;
        }
    }
}

int32_t KelAuSynth::IsPlayingControlVoice(uint32_t playerId, uint32_t controlId) const
{
    for (KelListItem* i = controlVoices_; i != nullptr; i = i->next) {
        const KelAuSynthNumControlVoices* r = static_cast<const KelAuSynthNumControlVoices*>(i);
        // A record with count 0 gives the same answer as no record, which is the state between
        // setup and the first voice that starts.
        if (r->playerId == playerId && r->controlId == controlId)
            return r->count != 0;
    }
    return 0;
}

// Primitive synths.

KelAuSynthPrimitive* KelAuSynthPrimitive::Create(const ConfigParameter& config)
{
    KelAuSynthPrimitive* s =
        new (config.heap, KEL_HEAP_TYPE_TEMPORARY, "AuSynthPrim", 4) KelAuSynthPrimitive(config.heap);
    if (s == nullptr) {
        kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, "E06082900", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    // Initialize has already run Finalize when it returns 0, so a plain delete is enough here and
    // in the complex version.
    if (!s->Initialize(config)) {
        delete s;
        return nullptr;
    }
    return s;
}

// Sound element format codes of the cue sheet to the waveform formats the
// voices take.
static int32_t _format(uint32_t code, uint32_t* format)
{
    // The two numberings only partly agree: codes 0 and 1 share format 0, and code 5 becomes
    // format 2. An unknown code returns 0 and leaves the output unchanged.
    switch (code) {
    case 0:
    case 1:
        *format = 0;
        return 1;
    case 2:
        *format = 1;
        return 1;
    case 3:
        *format = 3;
        return 1;
    case 4:
        *format = 4;
        return 1;
    case 5:
        *format = 2;
        return 1;
    default:
        return 0;
    }
}

int32_t KelAuSynthPrimitive::Initialize(const ConfigParameter& c)
{
    if (!KelAuSynth::Initialize(c))
        return 0;
    own_.volume = {c.row->volume, 1.0f};
    KelAuTblSdlItem sdl;
    if (!c.sheet->GetSoundElementItem(c.row->soundElementOrChildren, &sdl)) {
        _notify1("E06031101:Can't create Sound Element '%s'", _text(c.row->soundElementOrChildren));
        Finalize();
        return 0;
    }
    // A zero rate is accepted only for sheet format code 4. The test reads the sheet's code,
    // before it is translated to a voice format.
    if (sdl.samplingRate == 0 && sdl.format != 4) {
        _notify1("E07073101:Illegal cue sheet data. (Sampling rate is '%d'.)", 0);
        Finalize();
        return 0;
    }
    // The upper bound matches the eight source channel rows of the packet's per-channel send
    // tables.
    if (sdl.channels < 1 || sdl.channels > 8) {
        _notify1("E07080101:Illegal cue sheet data. (Number of channels is '%d'.)", (intptr_t)sdl.channels);
        Finalize();
        return 0;
    }
    uint32_t format = 0;
    if (!_format(sdl.format, &format)) {
        _notify("E2007121101:Audio format written in cue sheet is unacceptable.");
        Finalize();
        return 0;
    }
    if (sdl.streaming == 1) {
        own_.sourceKind = 1;
        own_.dataAddress = sdl.name;
    } else {
        own_.sourceKind = 0;
        // The base is added to the data address, so zero leaves the address from the cue sheet as
        // it is.
        own_.dataBase = 0;
        own_.dataAddress = sdl.data;
        own_.dataSize = sdl.size;
    }
    own_.format = format;
    own_.channels = sdl.channels;
    own_.samplingRate = (float)sdl.samplingRate;
    numSamples_ = sdl.numSamples;
    return 1;
}

// Treats the fields in three ways: pairs are combined, set-once fields are filled only if their
// flag is clear, and the voice limit group and synth name are overwritten. It must run once per
// fresh copy of the packet, since a second run would apply the pairs and the priority twice.
void KelAuSynthPrimitive::SetupVoiceParameterPacket()
{
    KelAuVoiceParameterPacket& p = packet_;
    _combine(&p.volume, own_.volume);
    _combine(&p.pitch, own_.pitch);
    _combine(&p.predelay, own_.predelay);
    if (!(p.setFlags & KelAuVoiceParameterPacket::SET_SOURCE)) {
        p.sourceKind = own_.sourceKind;
        p.format = own_.format;
        p.dataBase = own_.dataBase;
        p.reserved = own_.reserved;
        p.dataSize = own_.dataSize;
        p.dataAddress = own_.dataAddress;
        p.channels = own_.channels;
        p.samplingRate = own_.samplingRate;
        p.setFlags |= KelAuVoiceParameterPacket::SET_SOURCE;
    }
    if (!(p.setFlags & KelAuVoiceParameterPacket::SET_ENVELOPE)) {
        memcpy(p.envelope, own_.envelope, sizeof(p.envelope));
        p.setFlags |= KelAuVoiceParameterPacket::SET_ENVELOPE;
    }
    _combine(&p.filterLowHigh.pair[0][0], &p.filterLowHigh.pair[0][1], own_.filterLowHigh.pair[0][0],
             own_.filterLowHigh.pair[0][1]);
    // With a packet offset of 0.9, a gain of 1 and a synth offset of 0.8, the distances 0.1 and
    // 0.2 from the top add up and the cutoff becomes 0.7. A synth offset of 1.0 changes nothing.
    _combineHigh(&p.filterLowHigh.pair[1][0], &p.filterLowHigh.pair[1][1], own_.filterLowHigh.pair[1][0],
                 own_.filterLowHigh.pair[1][1]);
    if (!p.refusalFlagSet) {
        p.refusalFlag = own_.refusalFlag;
        p.refusalFlagSet = 1;
    }
    if (!(p.moreSetFlags & KelAuVoiceParameterPacket::MORE_SET_PRIORITY_CHANGE_DELAY)) {
        p.priorityChangeDelay = own_.priorityChangeDelay;
        p.moreSetFlags |= KelAuVoiceParameterPacket::MORE_SET_PRIORITY_CHANGE_DELAY;
    }
    if (!(p.moreSetFlags & KelAuVoiceParameterPacket::MORE_SET_PRIORITY_CHANGE_AMOUNT)) {
        p.priorityChangeAmount = own_.priorityChangeAmount;
        p.moreSetFlags |= KelAuVoiceParameterPacket::MORE_SET_PRIORITY_CHANGE_AMOUNT;
    }
    if (!(p.setFlags & KelAuVoiceParameterPacket::SET_GATE_ON)) {
        p.modacGateOn = own_.modacGateOn;
        p.setFlags |= KelAuVoiceParameterPacket::SET_GATE_ON;
    }
    for (int i = 0; i < 8; i++)
        _combine(&p.drySendOffset[i], &p.drySendGain[i], own_.drySendOffset[i], own_.drySendGain[i]);
    if (!(p.moreSetFlags & KelAuVoiceParameterPacket::MORE_SET_SEND_NAME_0)) {
        p.sendName[0] = own_.sendName[0];
        p.moreSetFlags |= KelAuVoiceParameterPacket::MORE_SET_SEND_NAME_0;
    }
    if (!(p.moreSetFlags & KelAuVoiceParameterPacket::MORE_SET_SEND_NAME_1)) {
        p.sendName[1] = own_.sendName[1];
        p.moreSetFlags |= KelAuVoiceParameterPacket::MORE_SET_SEND_NAME_1;
    }
    if (!(p.moreSetFlags & KelAuVoiceParameterPacket::MORE_SET_SEND_NAME_2)) {
        p.sendName2 = own_.sendName2;
        p.moreSetFlags |= KelAuVoiceParameterPacket::MORE_SET_SEND_NAME_2;
    }
    for (int i = 0; i < 8; i++) {
        _combine(&p.wetSendOffset[i], &p.wetSendGain[i], own_.wetSendOffset[i], own_.wetSendGain[i]);
        if (!p.wetSendNameSet[i]) {
            p.wetSendName[i] = own_.wetSendName[i];
            p.wetSendNameSet[i] = 1;
        }
    }
    _combine(&p.pan3dAngle, own_.pan3dAngle);
    p.priority += own_.priority;
    p.filledByPrimitive = 1;
    _combine(&p.pan3dDistance, own_.pan3dDistance);
    p.voiceLimitGroupName = own_.voiceLimitGroupName;
    p.voiceLimitGroupMax = own_.voiceLimitGroupMax;
    _combine(&p.pan3dVolume, own_.pan3dVolume);
    p.synthName = name_;
}

int32_t KelAuSynthPrimitive::Play(const KelAuVoiceParameterPacket* packet)
{
    // A closed gate still returns 1. The packet and the voice record are ready by then, so a later
    // flush can start the voice once the gate opens.
    if (!_playCommon(packet))
        return 1;
    KelAuVoiceManager* vm = _voiceManager();
    // Counted only when the manager accepted the voice, so that the count matches the voices that
    // will later be counted down.
    if (vm != nullptr && vm->Play(&packet_, synthId_))
        CountUpControlVoices();
    return 1;
}

void KelAuSynthPrimitive::FlushVoiceParameters(const KelAuVoiceParameterPacket* packet)
{
    int32_t action = _flushCommon(packet);
    KelAuVoiceManager* vm = _voiceManager();
    if (vm == nullptr)
        return;
    // An open gate with nothing sounding starts a new voice. It already gets the current packet,
    // so the method returns without sending the changes again.
    if (action == 1 && !vm->IsPlaying(&packet_, synthId_)) {
        if (vm->Play(&packet_, synthId_))
            CountUpControlVoices();
        return;
    }
    vm->ChangeVoiceParameters(&packet_, synthId_);
    // Released after the parameter change, so the voice has the latest settings when its release
    // begins.
    if (action == 2)
        vm->Release(&packet_, synthId_);
}

// Uses the caller's packet and not the stored one, so it addresses the voices of the player that
// asks even if another player used this synth last.
void KelAuSynthPrimitive::Stop(const KelAuVoiceParameterPacket* packet)
{
    KelAuVoiceManager* vm = packet->player != nullptr ? packet->player->GetVoiceManager() : nullptr;
    if (vm != nullptr)
        vm->Stop(packet, synthId_);
}

KelAuSynth* KelAuSynthPrimitive::SearchSynthById(uint32_t id)
{
    return id == synthId_ ? this : nullptr;
}

// Complex synths.

KelAuSynthComplex* KelAuSynthComplex::Create(const ConfigParameter& config)
{
    KelAuSynthComplex* s =
        new (config.heap, KEL_HEAP_TYPE_TEMPORARY, "AuSynthComplex", 4) KelAuSynthComplex(config.heap);
    if (s == nullptr) {
        kelErr_NotifyGeneric(KEL_ERR_LEVEL_ERROR, "E06082901", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    if (!s->Initialize(config)) {
        delete s;
        return nullptr;
    }
    return s;
}

// Counts ancestors, so the root has depth 0. This needs parent_ to be set already.
int32_t KelAuSynthComplex::_depth() const
{
    int32_t depth = 0;
    for (const KelAuSynth* s = parent_; s != nullptr; s = s->GetParent())
        depth++;
    return depth;
}

void KelAuSynthComplex::_appendChild(KelAuSynth* child)
{
    // Appending keeps the order of the cue sheet, which is the order that sequential play and
    // child indices follow.
    kelSrList_Append(childHead_, childTail_, child);
    numChildren_++;
}

// The index-th newline-terminated line of the list, at most size - 1
// characters of it.
static void _childName(const char* list, uint32_t index, char* out, size_t size)
{
    // For the list "a\nb\n", index 0 gives "a" and index 1 gives "b". An index beyond the last
    // line gives an empty string.
    out[0] = '\0';
    const char* p = list;
    for (uint32_t i = 0; i < index; i++) {
        p = strchr(p, '\n');
        if (p == nullptr)
            return;
        p++;
    }
    const char* end = strchr(p, '\n');
    size_t n = end != nullptr ? (size_t)(end - p) : strlen(p);
    if (n >= size)
        n = size - 1;
    memcpy(out, p, n);
    out[n] = '\0';
}

int32_t KelAuSynthComplex::Initialize(const ConfigParameter& c)
{
    // The parent is needed for the depth check before the base records it.
    parent_ = c.parent;
    if (!KelAuSynth::Initialize(c))
        return 0;
    own_.volume = {0.0f, c.row->volume};
    const char* list = c.row->soundElementOrChildren;
    // Children are counted by newlines, so every name has to end with one: "a\nb" yields one child
    // and "a\nb\n" two.
    uint32_t count = 0;
    for (const char* p = list; p != nullptr && *p != '\0'; p++)
        if (*p == '\n')
            count++;
    // Stops a synth that contains itself, directly or through others, from recursing without end.
    // A complex synth without children is allowed at any depth because it goes no further.
    if (count > 0 && _depth() >= MAX_DEPTH) {
        _notify1("E2008121202A:Synth tree is too deep or circular. (synth:%s)", _text(name_));
        Finalize();
        return 0;
    }
    for (uint32_t i = 0; i < count; i++) {
        char name[CHILD_NAME_SIZE];
        _childName(list, i, name, sizeof(name));
        // This row lives only for one turn of the loop; the child copies what it needs during
        // Create.
        KelAuTblSynItem row;
        if (!c.sheet->GetSynthItem(name, &row)) {
            _notify1("E06072603:Can't find child synthesizer '%s'", (intptr_t)name);
            Finalize();
            return 0;
        }
        ConfigParameter child = {c.heap, c.sheet, &row, this};
        KelAuSynth* s = KelAuSynth::Create(child);
        if (s == nullptr) {
            _notify("E06031102:Can't create child synthesizer");
            Finalize();
            return 0;
        }
        // Added to the list at once, so that a failure with a later child lets Finalize destroy
        // this one too.
        _appendChild(s);
        // A complex child that plays one child at a time reports the length of its current one, or
        // 0 before any is chosen. Its stored maximum is used instead, as nothing has played yet.
        uint32_t n = s->GetNumTotalSamples();
        if (s->GetKind() == KIND_COMPLEX)
            n = static_cast<KelAuSynthComplex*>(s)->maxSamples_;
        if (n > maxSamples_)
            maxSamples_ = n;
    }
    // Relies on PLAY_RANDOM_NO_REPEAT being the highest accepted play type; a type numbered above
    // it is rejected here until this test changes.
    if (c.row->playType > PLAY_RANDOM_NO_REPEAT) {
        _notify("E06082902:Unknown complex synth type");
        Finalize();
        return 0;
    }
    playType_ = c.row->playType;
    return 1;
}

void KelAuSynthComplex::Finalize()
{
    // Each child is taken off the list and its links are cleared before it is destroyed. Emptying
    // the list also makes a second call harmless.
    while (childHead_ != nullptr) {
        KelAuSynth* s = static_cast<KelAuSynth*>(childHead_);
        childHead_ = s->next;
        s->prev = s->next = nullptr;
        s->Destroy();
    }
    childTail_ = nullptr;
    numChildren_ = 0;
    KelAuSynth::Finalize();
}

KelAuSynth* KelAuSynthComplex::GetChild(uint32_t index) const
{
    // Walks the list from the head and returns null when the index is past the end.
    KelListItem* i = childHead_;
    for (uint32_t k = 0; i != nullptr && k < index; k++)
        i = i->next;
    return static_cast<KelAuSynth*>(i);
}

KelAuSynth* KelAuSynthComplex::_currentOrFirst() const
{
    return current_ >= 0 ? GetChild((uint32_t)current_) : static_cast<KelAuSynth*>(childHead_);
}

void KelAuSynthComplex::SetupVoiceParameterPacket()
{
    // Only these six pairs of a complex synth act on its children. Set-once fields are left
    // unfilled so that each primitive below can supply its own.
    _combine(&packet_.volume, own_.volume);
    _combine(&packet_.pitch, own_.pitch);
    _combine(&packet_.predelay, own_.predelay);
    _combine(&packet_.pan3dVolume, own_.pan3dVolume);
    _combine(&packet_.pan3dAngle, own_.pan3dAngle);
    _combine(&packet_.pan3dDistance, own_.pan3dDistance);
}

static uint32_t _draw()
{
    return (uint32_t)KelAu::RandomFunctionObject::GetInstance()->Draw();
}

// One child only: it is always the one, whatever the play type.
int32_t KelAuSynthComplex::_chooseChild()
{
    // The caller must make sure that there is at least one child, as n is used as a divisor; Play
    // checks this first.
    uint32_t n = numChildren_;
    switch (playType_) {
    case PLAY_RANDOM:
        return (int32_t)(_draw() % n);
    case PLAY_SEQUENTIAL:
        // Starts at 0 when current_ is still -1 and goes back to 0 after the last child.
        return current_ + 1 < (int32_t)n ? current_ + 1 : 0;
    default:
        if (current_ < 0)
            return (int32_t)(_draw() % n);
        // One child has to be handled apart, because the last formula would divide by n - 1 = 0.
        // With two children the other one is the only choice, so no draw is needed.
        if (n == 1)
            return 0;
        if (n == 2)
            return (current_ + 1) % 2;
        // Steps forward by 1 to n - 1 places, so the current child cannot come up again. With n =
        // 4 and current 2, the draws 0, 1 and 2 give children 3, 0 and 1.
        return (int32_t)(((uint32_t)current_ + 1 + _draw() % (n - 1)) % n);
    }
}

int32_t KelAuSynthComplex::Play(const KelAuVoiceParameterPacket* packet)
{
    // Unlike a primitive synth, a closed gate returns 0 here, as does having no children. No child
    // is chosen in either case, so current_ keeps its value.
    if (!_playCommon(packet) || numChildren_ == 0)
        return 0;
    if (playType_ != PLAY_POLYPHONIC) {
        int32_t index = _chooseChild();
        KelAuSynth* child = GetChild((uint32_t)index);
        if (child != nullptr)
            child->Play(&packet_);
        // Remembered so that Stop and later flushes go to the child that was chosen, and so that
        // the next choice can depend on it.
        current_ = (int16_t)index;
        return 1;
    }
    KelSrObjMaster* master = packet_.player != nullptr ? packet_.player->GetSrObjMaster() : nullptr;
    uint32_t took = 0;
    // Only a polyphonic synth that finds no sync id takes one. The lock covers just the call to
    // the register manager and is released before the children play.
    if (packet_.syncId == 0 && master != nullptr && master->GetVoiceRegManager() != nullptr) {
        master->EnterVoiceCriticalSection();
        uint32_t id = master->GetVoiceRegManager()->GetNewSyncId();
        master->LeaveVoiceCriticalSection();
        // Without an id the children still play, but with syncId 0 they are not tied together.
        if (id == 0)
            _notify("E08051500A:Failed to synchronize each synth of polyphonic synth.");
        packet_.syncId = id;
        took = id;
    }
    for (KelListItem* i = childHead_; i != nullptr; i = i->next)
        static_cast<KelAuSynth*>(i)->Play(&packet_);
    // Activation waits until all children have been started under the id. A nested polyphonic
    // synth has took at 0 and so leaves this to the synth that took the id, which would otherwise
    // be activated before its siblings were ready.
    if (took != 0) {
        master->EnterVoiceCriticalSection();
        int32_t ok = master->GetVoiceRegManager()->ActivateSync(took);
        master->LeaveVoiceCriticalSection();
        if (!ok)
            _notify("E08051501A:Failed to synchronize synth.");
    }
    return 1;
}

void KelAuSynthComplex::FlushVoiceParameters(const KelAuVoiceParameterPacket* packet)
{
    switch (_flushCommon(packet)) {
    case 0:
        // Without a gate all children get the change, even where only one of them was chosen to
        // play.
        for (KelListItem* i = childHead_; i != nullptr; i = i->next)
            static_cast<KelAuSynth*>(i)->FlushVoiceParameters(&packet_);
        break;
    case 1:
        if (!IsPlayingControlVoice(_playerId(), _controlId())) {
            // Passes the caller's packet, because Play merges this synth's settings itself;
            // handing over packet_ would apply them twice. Play also sets up new counts and,
            // unless polyphonic, chooses a child again.
            Play(packet);
        } else if (playType_ == PLAY_POLYPHONIC) {
            for (KelListItem* i = childHead_; i != nullptr; i = i->next)
                static_cast<KelAuSynth*>(i)->FlushVoiceParameters(&packet_);
        } else if (KelAuSynth* child = _currentOrFirst()) {
            child->FlushVoiceParameters(&packet_);
        }
        break;
    default:
        // A closed gate goes through Stop for the whole subtree, whereas a primitive synth with
        // its own gate closed releases its voice.
        Stop(packet);
        break;
    }
}

void KelAuSynthComplex::Stop(const KelAuVoiceParameterPacket* packet)
{
    if (playType_ == PLAY_POLYPHONIC) {
        for (KelListItem* i = childHead_; i != nullptr; i = i->next)
            static_cast<KelAuSynth*>(i)->Stop(packet);
    } else if (KelAuSynth* child = _currentOrFirst()) {
        child->Stop(packet);
    }
}

int32_t KelAuSynthComplex::IsExistControlName(const char* name)
{
    if (KelAuSynth::IsExistControlName(name))
        return 1;
    for (KelListItem* i = childHead_; i != nullptr; i = i->next)
        if (static_cast<KelAuSynth*>(i)->IsExistControlName(name))
            return 1;
    return 0;
}

const char* KelAuSynthComplex::GetControlNamePointer(const char* name)
{
    // This synth's own MODACs are searched before its children's, and the children in list order,
    // so the first match from the top is the one returned.
    const char* own = KelAuSynth::GetControlNamePointer(name);
    if (own != nullptr)
        return own;
    for (KelListItem* i = childHead_; i != nullptr; i = i->next) {
        const char* p = static_cast<KelAuSynth*>(i)->GetControlNamePointer(name);
        if (p != nullptr)
            return p;
    }
    return nullptr;
}

float KelAuSynthComplex::GetModacParameterValue(const char* name, uint32_t graphType, KelAuModacControl* control,
                                                int32_t* found)
{
    float value = KelAuSynth::GetModacParameterValue(name, graphType, control, found);
    for (KelListItem* i = childHead_; i != nullptr; i = i->next) {
        float v = static_cast<KelAuSynth*>(i)->GetModacParameterValue(name, graphType, control, found);
        // Joins the results over the whole subtree, whichever child is playing: volumes 0.5 and
        // 0.5 give 0.25, while pitches 100 and 50 give 150.
        value = graphType == KelAu::MODAC_VOLUME ? value * v : value + v;
    }
    return value;
}

KelAuSynth* KelAuSynthComplex::SearchSynthById(uint32_t id)
{
    if (id == synthId_)
        return this;
    for (KelListItem* i = childHead_; i != nullptr; i = i->next) {
        KelAuSynth* s = static_cast<KelAuSynth*>(i)->SearchSynthById(id);
        if (s != nullptr)
            return s;
    }
    return nullptr;
}

uint32_t KelAuSynthComplex::GetNumTotalSamples()
{
    if (numChildren_ == 0)
        return 0;
    // Children that sound together last as long as the longest one, found at build time. The other
    // play types report the current child's length, which is 0 until a child has been chosen.
    if (playType_ == PLAY_POLYPHONIC)
        return maxSamples_;
    KelAuSynth* child = current_ >= 0 ? GetChild((uint32_t)current_) : nullptr;
    return child != nullptr ? child->GetNumTotalSamples() : 0;
}
