// The sound manager: the one place through which the game plays sound. It
// owns the music and voice archives, the three stream channels, the sixteen
// sound-effect slot flags and the thirty sound-effect pack records, and it
// applies the operator's attract-sound setting outside the game mode.
#pragma once

#include <cstddef>
#include <cstdint>

class IzAfsManager;
struct IzChunk;

enum : int32_t {
    SOUND_CHANNEL_BGM = 0,
    SOUND_CHANNEL_VOICE = 1,
    SOUND_CHANNEL_EFFECT = 2,
    SOUND_CHANNEL_NUM = 3,
    // Slot 0 exists but is never handed out; searches cover 1 to 15.
    SOUND_SE_SLOT_NUM = 16,
    SOUND_SE_PACK_NUM = 30,
    SOUND_ADV_SETTING_NUM = 5,
    // Archives of a stream number's high half.
    SOUND_ARCHIVE_BGM = 0,
    SOUND_ARCHIVE_VOICE = 1,
    SOUND_BGM_FILE_NUM = 69,
    SOUND_VOICE_FILE_NUM = 125,
    // The mode controller's game mode, in which no attract rate applies.
    SOUND_MODE_GAME = 8,
    // What the mode source answers while no mode controller exists.
    SOUND_MODE_NONE = -1,
};

// Sound numbers: (pack << 16) | cue for an effect, (archive << 16) | file for
// a stream.
constexpr int SoundMgrSeId(int pack, int cue) { return pack << 16 | (cue & 0xFFFF); }
constexpr int SoundMgrStreamId(int archive, int file) { return archive << 16 | (file & 0xFFFF); }

struct SOUND_SE_PACK {
    int32_t unit;   // the sound layer's package id, 0 for none
    void* block;    // sound-effect heap block holding the pack file
    int32_t size;   // bytes of the block
};

static_assert(sizeof(SOUND_SE_PACK) == 12, "unit, block and size");

class CSoundMgr {
public:
    // The music archive loaded (waiting with the servers running), the three
    // stream handles made, the fields set, and ready last.
    void Init();
    // The 8 ms service: sends a changed volume request to the streams.
    void ExecServer();

    // Plays file (id & 0xFFFF) of archive (id >> 16) once on the channel;
    // outside the game mode the channel first gets the music pair's volume
    // times the channel's attract rate. The sound layer's result.
    int StreamStart(int channel, int id);
    // The attract-sound rate of channel 0, 1 or 2 at the current setting
    // (whatever the mode); 1.0 for any other channel.
    float GetAdvVolRate(int channel);

    // Plays effect id in slot 0 to 15, or with -1 in the lowest free slot
    // (nothing when none is free). Slot flags are left as they are.
    void SeStart(int slot, int id, float volume);
    // Stops what plays in the slot; the flag is left as it is.
    void SeStop(int slot);

    // Registers the sound-effect pack of a loaded bank under the bank's pack
    // number, read again from the bank's file (language substitution
    // applied). Only the bank is used. 1 when entered, 0 otherwise.
    int SeEntryPackExec(int bank, IzChunk* chunk, int size, int flag);
    // Releases the pack of the bank's pack number. Returns 0.
    int SeFreePackExec(int bank, int);

    // Reserves the lowest free slot 1 to 15 (-1 when all are in use), and
    // releases a reservation (slots outside 0 to 15 are ignored).
    int ReserveSeSlot();
    void ReleaseSeSlot(int slot);

    int32_t ready;
    IzAfsManager* bgmAfs;
    IzAfsManager* voiceAfs;
    float bgmVolume;
    float bgmVolumeSet;
    float voiceVolume;
    float voiceVolumeSet;
    float bgmFactor;
    float bgmFactorSet;
    float voiceFactor;
    float voiceFactorSet;
    int32_t seSlotInUse[SOUND_SE_SLOT_NUM];
    SOUND_SE_PACK sePack[SOUND_SE_PACK_NUM];
    int32_t seParam;
    float seVolume;

    // The lowest slot 1 to 15 whose flag is clear, or -1.
    int _findFreeSlot() const;
    // Releases one pack record: unit destroyed, block freed, size 0.
    void _releasePack(int pack);
    // The volume the channel rests at between streams (0.0 without a mode
    // controller).
    float _restingVolume(int channel);
};

static_assert(offsetof(CSoundMgr, seSlotInUse) == 44 && offsetof(CSoundMgr, sePack) == 108 &&
                  offsetof(CSoundMgr, seParam) == 468 && sizeof(CSoundMgr) == 476,
              "fields in order on the 32-bit layout");

extern CSoundMgr* pSoundMgr;

// Tells the sound manager where to read the mode controller's current mode:
// a function answering the mode, or SOUND_MODE_NONE while there is no mode
// controller. Null (the default) means no mode controller.
typedef int (*SoundMgrModeFunc)();
void SoundMgr_SetModeSource(SoundMgrModeFunc func);

// Creates the manager unless one exists, installs its periodic service, and
// runs Init on it.
void SoundMgr_Init();
// Loads the voice archive of the configured language, waiting; nothing
// without a manager.
void SoundMgr_LoadVoiceAfs();
// Destroys the streams, archives and packs, deletes the manager and removes
// its periodic service.
void SoundMgr_Finish();
// The periodic service entry: the manager's ExecServer when it exists.
void SoundMgr_ExecServer();

void SoundMgr_StreamStop(int channel);
// One-shot effect in the lowest free slot; nothing when all are in use.
void SoundMgr_SePlay(int id, float volume);
void SoundMgr_SeStop(int slot);
// Stops the three streams (each left at its resting volume) and slots 1 to
// 15; every reservation stays.
void SoundMgr_ClearOnGame();
