/*
 * Plays streams and sound effects through the sound layer, lowering them by the operator's attract
 * setting outside the game mode. SoundMgr_Init creates the one manager behind pSoundMgr; the voice
 * archive needs a later SoundMgr_LoadVoiceAfs. Volume requests are plain fields that reach the
 * stream channels when the periodic service runs ExecServer, which compares them with the values
 * last sent. Effects go through SeStart, which finds the unit to play in the pack record that
 * SeEntryPackExec filled. SoundMgr_Finish takes everything down again.
 */
#include "game/app/sound_mgr.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/app/afs_mgr.h"
#include "game/app/app_server.h"
#include "game/app/config_mgr.h"
#include "game/app/data_bank_table.h"
#include "system/iz_afs_manager.h"
#include "system/iz_chunk.h"
#include "system/iz_chunk_utl.h"
#include "system/iz_file.h"
#include "toolkit/sound/ar_kdx_port.h"
#include "toolkit/sound/ar_se_unit.h"

CSoundMgr* pSoundMgr = nullptr;

namespace {

// Attract-sound rates by setting 0 to 4, outside the game mode only.
const float BGM_RATE[SOUND_ADV_SETTING_NUM] = {1.0f, 0.8f, 0.7f, 0.6f, 0.0f};
const float VOICE_RATE[SOUND_ADV_SETTING_NUM] = {1.0f, 0.9f, 0.8f, 0.7f, 0.0f};
const float EFFECT_RATE[SOUND_ADV_SETTING_NUM] = {1.0f, 0.8f, 0.7f, 0.6f, 0.0f};
// For sound effects only: SeStart applies it to packs other than 0, while the three tables above
// scale the stream channels.
const float VOL_RATE[SOUND_ADV_SETTING_NUM] = {1.0f, 0.75f, 0.5f, 0.25f, 0.0f};

const char* const SOUND_DEVICE = "bgm+";
const char* const BGM_ARCHIVE = "bgm.afs";
// The partition is the archive number in the high half of a stream number: SoundMgrStreamId(1, 5)
// is 0x10005, which StreamStart splits into archive 1, file 5.
const int32_t BGM_PARTITION = 0;
const int32_t VOICE_PARTITION = 1;
// Voice archives by language; any other language reads the first.
const char* const VOICE_ARCHIVES[] = {"voice_jn.afs", "voice_en.afs", "voice_cn.afs"};

// The pack's own header: cue-sheet size at byte 4, its offset at byte 8.
const uint32_t PACK_HEADER_BYTES = 12;

SoundMgrModeFunc s_modeSource = nullptr;

// Without a source the mode is SOUND_MODE_NONE, which counts as outside the game mode, so attract
// rates apply.
int _currentMode() { return s_modeSource ? s_modeSource() : SOUND_MODE_NONE; }

bool _inGameMode() { return _currentMode() == SOUND_MODE_GAME; }

// A missing configuration or a setting outside 0 to 4 falls back to 0, the full rate, and keeps
// the rate tables from being read out of bounds.
int _adverSetting() {
    const int setting = pConfigMgr ? pConfigMgr->GetAdverSound() : 0;
    return setting >= 0 && setting < SOUND_ADV_SETTING_NUM ? setting : 0;
}

int _language() { return pConfigMgr ? pConfigMgr->GetLanguage() : 0; }

// A request that is not a number is sent as silence: the layer's level curve
// has no answer for it.
void _setChannelVolume(int channel, float volume) {
    ArKdxVolumeSet(channel, std::isnan(volume) ? 0.0f : volume, -1);
}

// Loads an archive, running the servers and the periodic services meanwhile
// (a failed load also ends the wait).
IzAfsManager* _loadArchive(const char* file, int32_t partition, int32_t files) {
    IzAfsParameter parameter = {partition, files, nullptr};
    IzAfsManager* archive = new IzAfsManager(SOUND_DEVICE, file, &parameter);
    archive->Load();
    // The servers must keep running here or the rest of the system would stall during the load. It
    // also means periodic services, the sound service included, can run before the caller has its
    // archive.
    while (!archive->CheckLoad()) {
        AppExecServers();
        AppCheckPeriodicServices();
    }
    return archive;
}

// The pack's cue sheet must lie inside the chunk body before the sound layer
// reads it.
bool _packFitsChunk(const IzChunk* chunk) {
    const uint32_t size = chunk->dataSize;
    // Bytes 4 to 11 are read below, so a shorter body is refused first.
    if (size < PACK_HEADER_BYTES) {
        return false;
    }
    const uint8_t* body = reinterpret_cast<const uint8_t*>(chunk) + chunk->headerSize;
    uint32_t words[2];
    std::memcpy(words, body + 4, sizeof(words));
    // Testing the offset first keeps the subtraction from wrapping, and an addition of two large
    // words could wrap and pass. With a body of 100 bytes and an offset of 40, a cue sheet of up
    // to 60 bytes fits.
    return words[1] <= size && words[0] <= size - words[1];
}

}  // namespace

void SoundMgr_SetModeSource(SoundMgrModeFunc func) { s_modeSource = func; }

void CSoundMgr::Init() {
    bgmAfs = nullptr;
    voiceAfs = nullptr;
    bgmAfs = _loadArchive(BGM_ARCHIVE, BGM_PARTITION, SOUND_BGM_FILE_NUM);
    for (int channel = 0; channel < SOUND_CHANNEL_NUM; channel++) {
        ArKdxHandleCreate(channel, 2, 48000, 0, nullptr, 0, 0);
    }
    bgmVolume = 1.0f;
    // The last-sent values start different from the requests, so the first ExecServer sends the
    // volume of every channel.
    bgmVolumeSet = 0.0f;
    voiceVolume = 1.0f;
    voiceVolumeSet = 0.0f;
    bgmFactor = 1.0f;
    bgmFactorSet = 0.0f;
    voiceFactor = 1.0f;
    voiceFactorSet = 0.0f;
    std::memset(seSlotInUse, 0, sizeof(seSlotInUse));
    std::memset(sePack, 0, sizeof(sePack));
    seParam = 0;
    seVolume = 1.0f;
    // Last, because the archive wait above runs the periodic services, and on a new manager
    // ExecServer must stay out until the fields are set.
    ready = 1;
}

// Sends only when a request or factor differs from the value last sent; a change of mode or
// attract setting alone sends nothing from here. With a music request of 0.5, a factor of 1.0 and
// setting 2, the music channel gets 0.5 * 0.7 = 0.35 outside the game mode.
void CSoundMgr::ExecServer() {
    if (!ready) {
        return;
    }
    // A NaN never equals itself, so it counts as a change.
    if (!(bgmVolume == bgmVolumeSet) || !(bgmFactor == bgmFactorSet)) {
        bgmVolumeSet = bgmVolume;
        bgmFactorSet = bgmFactor;
        const float volume =
            _inGameMode() ? bgmVolume * bgmFactor : bgmVolumeSet * bgmFactorSet * BGM_RATE[_adverSetting()];
        _setChannelVolume(SOUND_CHANNEL_BGM, volume);
    }
    // The voice pair drives both the voice and the effect channel, which differ only in their
    // attract rates.
    if (!(voiceVolume == voiceVolumeSet) || !(voiceFactor == voiceFactorSet)) {
        voiceVolumeSet = voiceVolume;
        voiceFactorSet = voiceFactor;
        if (_inGameMode()) {
            _setChannelVolume(SOUND_CHANNEL_VOICE, voiceVolume * voiceFactor);
            _setChannelVolume(SOUND_CHANNEL_EFFECT, voiceVolume * voiceFactor);
        } else {
            const int setting = _adverSetting();
            _setChannelVolume(SOUND_CHANNEL_VOICE, voiceVolumeSet * voiceFactorSet * VOICE_RATE[setting]);
            _setChannelVolume(SOUND_CHANNEL_EFFECT, voiceVolumeSet * voiceFactorSet * EFFECT_RATE[setting]);
        }
    }
}

float CSoundMgr::GetAdvVolRate(int channel) {
    const int setting = _adverSetting();
    switch (channel) {
    case SOUND_CHANNEL_BGM:
        return BGM_RATE[setting];
    case SOUND_CHANNEL_VOICE:
        return VOICE_RATE[setting];
    case SOUND_CHANNEL_EFFECT:
        return EFFECT_RATE[setting];
    default:
        return 1.0f;
    }
}

int CSoundMgr::StreamStart(int channel, int id) {
    // In the game mode the channel keeps the level it already has.
    if (!_inGameMode()) {
        _setChannelVolume(channel, bgmVolumeSet * bgmFactorSet * GetAdvVolRate(channel));
    }
    return ArKdxPlayStartAfs(channel, id >> 16, id & 0xFFFF, 0, 0, 1);
}

// Works from the values last sent, not from pending requests, which follow with the next
// ExecServer. With the voice pair at 1.0 and setting 3 outside the game mode, the voice channel
// rests at 0.7 and the effect channel at 0.6.
float CSoundMgr::_restingVolume(int channel) {
    const int mode = _currentMode();
    if (mode == SOUND_MODE_NONE) {
        return 0.0f;
    }
    const float bgm = bgmVolumeSet * bgmFactorSet;
    const float voice = voiceVolumeSet * voiceFactorSet;
    if (mode == SOUND_MODE_GAME) {
        return channel == SOUND_CHANNEL_BGM ? bgm : voice;
    }
    const int setting = _adverSetting();
    switch (channel) {
    case SOUND_CHANNEL_BGM:
        return bgm * BGM_RATE[setting];
    case SOUND_CHANNEL_VOICE:
        return voice * VOICE_RATE[setting];
    default:
        return voice * EFFECT_RATE[setting];
    }
}

int CSoundMgr::_findFreeSlot() const {
    for (int slot = 1; slot < SOUND_SE_SLOT_NUM; slot++) {
        if (seSlotInUse[slot] == 0) {
            return slot;
        }
    }
    return -1;
}

int CSoundMgr::ReserveSeSlot() {
    const int slot = _findFreeSlot();
    if (slot >= 0) {
        seSlotInUse[slot] = 1;
    }
    return slot;
}

void CSoundMgr::ReleaseSeSlot(int slot) {
    if (slot >= 0 && slot < SOUND_SE_SLOT_NUM) {
        seSlotInUse[slot] = 0;
    }
}

void CSoundMgr::SeStart(int slot, int id, float volume) {
    if (slot == -1) {
        // The slot found is not marked as used, so another call with -1 picks the same one unless
        // a reservation changes in between.
        slot = _findFreeSlot();
        if (slot < 0) {
            return;
        }
    }
    // An id of 0x2000A means pack 2, cue 10.
    const int pack = id >> 16;
    // Packs outside the table have no record to play from.
    if (pack < 0 || pack >= SOUND_SE_PACK_NUM) {
        return;
    }
    float level = seVolume * volume;
    // Pack 0 keeps its full level in every mode. For another pack at setting 2, a volume of 0.8
    // with seVolume 1.0 becomes 0.4.
    if (pack != 0 && !_inGameMode()) {
        level *= VOL_RATE[_adverSetting()];
    }
    ArSeUnit unit = {};
    unit.unitIndex = uint32_t(slot);
    unit.packageId = uint32_t(sePack[pack].unit);
    unit.cueId = uint32_t(id & 0xFFFF);
    unit.volume = level;
    unit.pitch = seParam;
    ArSeUnitPlay(&unit);
}

void CSoundMgr::SeStop(int slot) {
    ArSeUnit unit = {};
    unit.unitIndex = uint32_t(slot);
    ArSeUnitStop(&unit);
}

// A unit of 0 marks an empty record, so releasing twice does nothing. The unit goes before its
// block because it was entered from data inside that block.
void CSoundMgr::_releasePack(int pack) {
    SOUND_SE_PACK& record = sePack[pack];
    if (record.unit != 0) {
        ArSeUnitDestruct(uint32_t(record.unit));
        record.unit = 0;
        record.size = 0;
        if (record.block) {
            ArSeHeapFree(record.block);
            record.block = nullptr;
        }
    }
}

// Reads the bank's file into a sound-effect heap block, takes the first chunk of the archive's
// first list and enters the data behind that chunk's header as a unit. On success the pack record
// owns the block until _releasePack; on failure the block is freed here.
int CSoundMgr::SeEntryPackExec(int bank, IzChunk*, int, int) {
    if (!DataBankIsValid(bank)) {
        return 0;
    }
    const int fileBank = DataBankGetFileBank(bank, _language());
    // The pack number comes from the requested bank, not the substituted file bank, so every
    // language's file lands in the same record.
    const int pack = BankNoToPackId(bank);
    char name[96];
    std::snprintf(name, sizeof(name), "%s.bnk", DataBankTypeTable[fileBank].name);
    IzFile* file = new IzFile("data+", name, nullptr);
    if (file->CheckError()) {
        delete file;
        return 0;
    }
    file->ReadSizeSynch();
    const unsigned size = file->GetSize();
    // An empty file gets no block and so ends as a failure.
    void* block = size > 0 ? ArSeHeapAlloc(size) : nullptr;
    unsigned unit = 0;
    // Only a block that was read whole and holds a sound archive is entered.
    if (block && file->ReadSynch(block, 0, 0) && !file->CheckError()) {
        IzChunk* archive = static_cast<IzChunk*>(block);
        IzChunk* chunk = IzIZCA_Initialize(archive, nullptr, nullptr, size) && IzIZCA_GetNumList(archive) > 0 &&
                                 IzIZCA_GetNumCnkUnderList(archive, 0) > 0
                             ? IzIZCA_GetCnk(archive, 0, 0)
                             : nullptr;
        if (chunk && _packFitsChunk(chunk)) {
            // The unit is entered at an address inside the block, so the block has to stay
            // allocated as long as the unit exists.
            unit = ArSeUnitEntry(reinterpret_cast<IzChunk*>(reinterpret_cast<uint8_t*>(chunk) + chunk->headerSize));
        }
    }
    delete file;
    // On failure the record is not touched, so a pack entered earlier under this number stays
    // playable.
    if (unit == 0) {
        if (block) {
            ArSeHeapFree(block);
        }
        return 0;
    }
    // An occupied record gives up its earlier pack rather than leaking it.
    _releasePack(pack);
    sePack[pack].unit = int32_t(unit);
    sePack[pack].block = block;
    sePack[pack].size = int32_t(size);
    return 1;
}

// Releases whatever the record holds, even if another bank with the same pack number filled it.
int CSoundMgr::SeFreePackExec(int bank, int) {
    _releasePack(BankNoToPackId(bank));
    return 0;
}

void SoundMgr_ExecServer() {
    if (pSoundMgr) {
        pSoundMgr->ExecServer();
    }
}

void SoundMgr_Init() {
    if (pSoundMgr == nullptr) {
        pSoundMgr = new CSoundMgr();
        pSoundMgr->ready = 0;
    }
    // Installed before Init, whose archive wait already runs the periodic services; the cleared
    // ready flag makes a new manager ignore those calls.
    AppSetPeriodicService(APP_SERVICE_SOUND, SoundMgr_ExecServer);
    pSoundMgr->Init();
}

void SoundMgr_LoadVoiceAfs() {
    if (pSoundMgr == nullptr) {
        return;
    }
    const int language = _language();
    const char* file = language >= 0 && language < 3 ? VOICE_ARCHIVES[language] : VOICE_ARCHIVES[0];
    // A second call replaces the archive instead of leaking it.
    delete pSoundMgr->voiceAfs;
    // Cleared before the load, because the servers run during the wait and must not find the
    // deleted archive here.
    pSoundMgr->voiceAfs = nullptr;
    pSoundMgr->voiceAfs = _loadArchive(file, VOICE_PARTITION, SOUND_VOICE_FILE_NUM);
}

void SoundMgr_Finish() {
    CSoundMgr* manager = pSoundMgr;
    if (manager == nullptr) {
        return;
    }
    // The stream handles go first, as streams play from the archives deleted next.
    for (int channel = 0; channel < SOUND_CHANNEL_NUM; channel++) {
        ArKdxHandleDestroy(channel);
    }
    delete manager->bgmAfs;
    manager->bgmAfs = nullptr;
    delete manager->voiceAfs;
    manager->voiceAfs = nullptr;
    for (int pack = 0; pack < SOUND_SE_PACK_NUM; pack++) {
        manager->_releasePack(pack);
    }
    std::memset(manager->seSlotInUse, 0, sizeof(manager->seSlotInUse));
    // The service is removed before the manager it works on is deleted.
    AppSetPeriodicService(APP_SERVICE_SOUND, nullptr);
    delete manager;
    pSoundMgr = nullptr;
}

void SoundMgr_StreamStop(int channel) { ArKdxPlayStop(channel); }

void SoundMgr_SePlay(int id, float volume) {
    // Only reservations make a slot busy here; a slot still playing a one-shot effect counts as
    // free.
    if (pSoundMgr && pSoundMgr->_findFreeSlot() >= 0) {
        pSoundMgr->SeStart(-1, id, volume);
    }
}

void SoundMgr_SeStop(int slot) {
    if (pSoundMgr) {
        pSoundMgr->SeStop(slot);
    }
}

void SoundMgr_ClearOnGame() {
    if (pSoundMgr == nullptr) {
        return;
    }
    for (int channel = 0; channel < SOUND_CHANNEL_NUM; channel++) {
        ArKdxPlayStop(channel);
        // Outside the game mode StreamStart may have left a level based on the music pair on any
        // channel, so each is set back to its own.
        _setChannelVolume(channel, pSoundMgr->_restingVolume(channel));
    }
    for (int slot = 1; slot < SOUND_SE_SLOT_NUM; slot++) {
        pSoundMgr->SeStop(slot);
    }
}
