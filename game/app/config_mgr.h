// The settings, bookkeeping and ranking store: memory images of the game's
// three backup records (operator settings in the main board EEPROM,
// bookkeeping and the two top-10 rankings in the baseboard's backup memory),
// read once at power-on with per-region defaults as the fallback, counted
// into by the game, and written back by a periodic service.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cabinet/platform/am_backup.h"
#include "system/varn/iz_timer.h"

// ---------------------------------------------------------------------------
// Record layouts (little-endian, each led by the 12-byte backup header).

// Gun position calibration in raw analog units of the gun's channels.
struct GunAdjustValueType {
    uint16_t minX, minY;
    uint16_t centerX, centerY;
    uint16_t maxX, maxY;
};
static_assert(sizeof(GunAdjustValueType) == 12, "six 16-bit values");

// Full-scale deflection of the acceleration sensor's two axes from 32768.
struct GunAccelAdjustValueType {
    uint16_t fullScale1;
    uint16_t fullScale2;
};
static_assert(sizeof(GunAccelAdjustValueType) == 4, "two 16-bit values");

struct ConfigGunAdjust {
    GunAdjustValueType position;
    GunAccelAdjustValueType accel;
};
static_assert(sizeof(ConfigGunAdjust) == 16, "one player's calibration");

enum : int32_t {
    CONFIG_REGION_JAPAN = 0,
    CONFIG_REGION_USA = 1,
    CONFIG_REGION_EXPORT = 2,
    CONFIG_REGION_NUM = 3,
};

// Operator settings (56 bytes, main board EEPROM).
struct ConfigSettingsData {
    uint32_t crc;
    char id[8];
    uint8_t region;  // the region the record was made for
    uint8_t difficulty;
    uint8_t lifeInitial;
    uint8_t lifeMax;
    uint8_t bloodColor;
    uint8_t reserved17;  // kept, not read by the game
    uint8_t adverSound;
    uint8_t language;       // used in the export region
    uint8_t titleLanguage;  // used in the export region
    uint8_t reserved21;     // kept, not read by the game
    ConfigGunAdjust gun[2];
    uint16_t zero;
};
static_assert(sizeof(ConfigSettingsData) == 56, "settings record");
static_assert(offsetof(ConfigSettingsData, region) == 12 && offsetof(ConfigSettingsData, difficulty) == 13 &&
                  offsetof(ConfigSettingsData, lifeInitial) == 14 && offsetof(ConfigSettingsData, lifeMax) == 15 &&
                  offsetof(ConfigSettingsData, bloodColor) == 16 && offsetof(ConfigSettingsData, adverSound) == 18 &&
                  offsetof(ConfigSettingsData, language) == 19 && offsetof(ConfigSettingsData, titleLanguage) == 20 &&
                  offsetof(ConfigSettingsData, reserved21) == 21,
              "settings bytes");
static_assert(offsetof(ConfigSettingsData, gun) == 22 && offsetof(ConfigSettingsData, gun[1]) == 38 &&
                  offsetof(ConfigSettingsData, zero) == 54,
              "gun calibration at bytes 22 to 53");

enum : int32_t {
    CONFIG_GAME_NUM = 31,          // mini-game numbers 0 to 30
    CONFIG_CLEAR_BUCKETS = 13,     // 5 s steps to 60 s, then up to 1000 s
    CONFIG_LOSE_RATE_BUCKETS = 10, // 10 % steps
    CONFIG_GRADE_WORDS = 4,        // result grades 0 to 3 per player
    CONFIG_PLAYER_TIME_BUCKETS = 31,
    CONFIG_PLAYER_TIME_STEP_MS = 30000,
    CONFIG_RANK_ENTRIES = 10,
};

// The per-game tables of one play kind (single or both), 1085 words.
struct ConfigBookGameTables {
    uint32_t win1st[CONFIG_GAME_NUM];
    uint32_t win2nd[CONFIG_GAME_NUM];
    uint32_t clearTime[CONFIG_GAME_NUM][CONFIG_CLEAR_BUCKETS];
    uint32_t lose1st[CONFIG_GAME_NUM];
    uint32_t lose2nd[CONFIG_GAME_NUM];
    uint32_t loseRate[CONFIG_GAME_NUM][CONFIG_LOSE_RATE_BUCKETS];
    uint32_t grade[CONFIG_GAME_NUM][2][CONFIG_GRADE_WORDS];  // first, second player's grade
};
static_assert(sizeof(ConfigBookGameTables) == 1085 * 4, "per-game tables");

// One player's counters at the end of the bookkeeping.
struct ConfigBookPlayer {
    uint32_t triggerPresses;
    uint32_t shownTime[2];  // shown by the bookkeeping page; nothing writes it
    uint32_t shownCount;    // shown by the bookkeeping page; nothing writes it
    uint32_t assignCount;   // counted by the test mode's game-assignment page
    uint32_t pedalPresses;
};
static_assert(sizeof(ConfigBookPlayer) == 24, "six words");

// Bookkeeping (8920 bytes = 2230 words, baseboard backup memory). Times are
// milliseconds in 64-bit values stored as two words, low word first.
struct ConfigBookkeepingData {
    uint32_t header[3];
    uint32_t operatingTime[2];
    uint32_t playsEnded;
    uint32_t totalPlayTime[2];
    uint32_t paidStarts;
    uint32_t continuedPlays;
    uint32_t continues;
    uint32_t totalPlayerTime[2];
    uint32_t longestPlayerTime[2];
    uint32_t shortestPlayerTime[2];  // all ones while no player time ended
    uint32_t playerTimeHistogram[CONFIG_PLAYER_TIME_BUCKETS];
    ConfigBookGameTables single;
    ConfigBookGameTables both;
    ConfigBookPlayer player[2];
};
static_assert(sizeof(ConfigBookkeepingData) == 8920, "bookkeeping record");
static_assert(offsetof(ConfigBookkeepingData, operatingTime) == 3 * 4 &&
                  offsetof(ConfigBookkeepingData, playsEnded) == 5 * 4 &&
                  offsetof(ConfigBookkeepingData, totalPlayTime) == 6 * 4 &&
                  offsetof(ConfigBookkeepingData, paidStarts) == 8 * 4 &&
                  offsetof(ConfigBookkeepingData, continuedPlays) == 9 * 4 &&
                  offsetof(ConfigBookkeepingData, continues) == 10 * 4 &&
                  offsetof(ConfigBookkeepingData, totalPlayerTime) == 11 * 4 &&
                  offsetof(ConfigBookkeepingData, longestPlayerTime) == 13 * 4 &&
                  offsetof(ConfigBookkeepingData, shortestPlayerTime) == 15 * 4 &&
                  offsetof(ConfigBookkeepingData, playerTimeHistogram) == 17 * 4,
              "bookkeeping summary words");
static_assert(offsetof(ConfigBookkeepingData, single.win1st) == 48 * 4 &&
                  offsetof(ConfigBookkeepingData, single.win2nd) == 79 * 4 &&
                  offsetof(ConfigBookkeepingData, single.clearTime) == 110 * 4 &&
                  offsetof(ConfigBookkeepingData, single.lose1st) == 513 * 4 &&
                  offsetof(ConfigBookkeepingData, single.lose2nd) == 544 * 4 &&
                  offsetof(ConfigBookkeepingData, single.loseRate) == 575 * 4 &&
                  offsetof(ConfigBookkeepingData, single.grade) == 885 * 4,
              "single-play tables");
static_assert(offsetof(ConfigBookkeepingData, both.win1st) == 1133 * 4 &&
                  offsetof(ConfigBookkeepingData, both.win2nd) == 1164 * 4 &&
                  offsetof(ConfigBookkeepingData, both.clearTime) == 1195 * 4 &&
                  offsetof(ConfigBookkeepingData, both.lose1st) == 1598 * 4 &&
                  offsetof(ConfigBookkeepingData, both.lose2nd) == 1629 * 4 &&
                  offsetof(ConfigBookkeepingData, both.loseRate) == 1660 * 4 &&
                  offsetof(ConfigBookkeepingData, both.grade) == 1970 * 4,
              "two-player tables");
static_assert(offsetof(ConfigBookkeepingData, player[0].triggerPresses) == 2218 * 4 &&
                  offsetof(ConfigBookkeepingData, player[0].assignCount) == 2222 * 4 &&
                  offsetof(ConfigBookkeepingData, player[1].triggerPresses) == 2224 * 4,
              "player counters");
static_assert(offsetof(ConfigBookkeepingData, player[0].pedalPresses) == 8892 &&
                  offsetof(ConfigBookkeepingData, player[1].pedalPresses) == 8916,
              "pedal presses at bytes 8892 and 8916");

// One-player ranking entry (24 bytes).
struct tagRANKDATA {
    int32_t score;
    int32_t name[4];  // three character indices (-1 blank), then a spare word
    int32_t player;   // the gun that played: 0 or 1
};
static_assert(sizeof(tagRANKDATA) == 24, "one-player entry");
static_assert(offsetof(tagRANKDATA, player) == 20, "player in the last word");

// Two-player ranking entry (44 bytes).
struct tagRANKDATA_BOTH {
    int32_t score1;
    int32_t score2;
    int32_t name1[4];
    int32_t name2[4];
    int32_t syncRate;  // 50 to 100
};
static_assert(sizeof(tagRANKDATA_BOTH) == 44, "two-player entry");
static_assert(offsetof(tagRANKDATA_BOTH, name1) == 8 && offsetof(tagRANKDATA_BOTH, name2) == 24 &&
                  offsetof(tagRANKDATA_BOTH, syncRate) == 40,
              "two-player entry words");

// Rankings (692 bytes, baseboard backup memory), best first.
struct ConfigRankingData {
    uint32_t header[3];
    tagRANKDATA solo[CONFIG_RANK_ENTRIES];
    tagRANKDATA_BOTH pair[CONFIG_RANK_ENTRIES];
};
static_assert(sizeof(ConfigRankingData) == 692, "rankings record");
static_assert(offsetof(ConfigRankingData, solo) == 3 * 4 && offsetof(ConfigRankingData, pair) == 63 * 4,
              "ranking tables");

// The operator test mode's bookkeeping view: 49 summary words, then the
// bookkeeping's per-game tables unchanged.
struct tagBOOKKEEPING_DATA {
    int32_t playsEnded;
    int32_t paidStarts;
    int32_t continues;
    int32_t operatingSeconds;
    int32_t playSeconds;
    int32_t averagePlayerSeconds;
    int32_t longestPlayerSeconds;
    int32_t shortestPlayerSeconds;  // 0 while unset
    int32_t playerTimeHistogram[CONFIG_PLAYER_TIME_BUCKETS];
    struct Player {
        int32_t triggerPresses;
        int32_t shownSeconds;
        int32_t shownCount;
        int32_t assignCount;
        int32_t pedalPresses;
    } player[2];
    ConfigBookGameTables single;
    ConfigBookGameTables both;
};
static_assert(offsetof(tagBOOKKEEPING_DATA, single) == 49 * 4, "49 summary words");
static_assert(sizeof(tagBOOKKEEPING_DATA) == (49 + 2170) * 4, "summary and per-game tables");

// A player's ranking summary after a play (16 words).
struct TPLRANKPLAYERINFO {
    int32_t valid;
    int32_t position;  // set by the creator
    int32_t shots;
    int32_t hits;
    float accuracy;  // percent
    int32_t accuracyGrade;
    int32_t chainHits[4];  // parameter 15 sub-kinds 2 to 5
    float hitQuality;
    int32_t hitQualityGrade;
    int32_t score;
    int32_t scoreGrade;
    int32_t rankPoints;
    int32_t overallRank;
};
static_assert(sizeof(TPLRANKPLAYERINFO) == 64, "16 words");
static_assert(offsetof(TPLRANKPLAYERINFO, hitQuality) == 40 && offsetof(TPLRANKPLAYERINFO, overallRank) == 60,
              "summary words");

// ---------------------------------------------------------------------------
// Where the records lie.

#define CONFIG_RECORD_ID "KTVQ"

enum : uint32_t {
    CONFIG_SETTINGS_SIZE = 56,
    CONFIG_SETTINGS_PRIMARY = 4096,
    CONFIG_SETTINGS_DUPLICATE = 4224,
    CONFIG_BOOKKEEPING_SIZE = 8920,
    CONFIG_BOOKKEEPING_PRIMARY = 49152,
    CONFIG_BOOKKEEPING_DUPLICATE = 58720,
    CONFIG_RANKINGS_SIZE = 692,
    CONFIG_RANKINGS_PRIMARY = 68288,
    CONFIG_RANKINGS_DUPLICATE = 70208,
    CONFIG_WRITE_INTERVAL_MS = 2000,
};

// Per-player play flags, each counted once at the player's game end.
enum : int32_t {
    CONFIG_PLAY_PAID_START = 0,
    CONFIG_PLAY_PLAYED = 1,
    CONFIG_PLAY_FIRST_CONTINUE = 2,
    CONFIG_PLAY_CONTINUE = 3,
    CONFIG_PLAY_FLAGS = 4,
};

// Play modes of the bookkeeping calls: 0 or 1 a single play by player 1 or
// 2, 2 both.
enum : int32_t {
    CONFIG_MODE_SINGLE1 = 0,
    CONFIG_MODE_SINGLE2 = 1,
    CONFIG_MODE_BOTH = 2,
};

// Per-region defaults.
extern const ConfigSettingsData ConfigDefaultSettings[CONFIG_REGION_NUM];
extern const uint8_t ConfigDefaultCreditConfig[32];
extern const uint8_t ConfigRegionMaxCredit[CONFIG_REGION_NUM];

// ---------------------------------------------------------------------------

class CConfigMgr {
public:
    CConfigMgr();

    // Images set to the manager's buffers; flags and play state cleared;
    // aspect class from the size.
    void Init(unsigned width, unsigned height);
    // The power-on start: reads the three records (or takes the region-0
    // defaults without the board), re-initialises the credit service.
    void DeviceStart();
    void Finish() {}

    int GetDifficulty() const;
    int GetLifeInitial() const;
    int GetLifeMax() const;
    int GetBloodColor() const;
    int GetAdverSound() const;
    int GetLanguage() const;
    int GetTitleLanguage() const;
    int GetOperation() const { return 0; }

    // Player and play bookkeeping.
    void SetBookPlGameEnd(int player);
    void SetBookPlGameCont(int player);
    void SetBookGmGameEnd();
    // Mini-game outcome by play mode (0, 1 single, 2 both) and game 0-30.
    void SetBookWin1st(int mode, int game);
    void SetBookWin2nd(int mode, int game);
    void SetBookLose1st(int mode, int game);
    void SetBookLose2nd(int mode, int game);
    void SetBookWinTimeHistogram(int mode, int game, float seconds);
    void SetBookLoseRateHistogram(int mode, int game, float percent);
    void SetBookRankHistogram(int mode, int game, int grade1, int grade2);
    void SetBookPlGunTriggerPress(int player);

    void GetBookkeepingData(tagBOOKKEEPING_DATA* view) const;
    void ClearUserBackupData();
    void ExitTestMode();

    // Rankings: insertion at a position 0 to 9 (others ignored), and the
    // position a two-player result would take (-1 none).
    void SetRankData(int position, const tagRANKDATA* entry);
    void SetRankData(int position, const tagRANKDATA_BOTH* entry);
    int GetRankDataSort(const tagRANKDATA_BOTH* entry) const;
    // The position a one-player score would take: the first entry whose
    // score is not above it (-1 none).
    int GetRankDataSort(const tagRANKDATA* entry) const;

    // The write-back service; 0.
    int ExecServer();

    // The game's clock in milliseconds (the normal timer).
    static uint64_t NowMilli();

    unsigned screenWidth, screenHeight;
    int32_t aspectClass;  // 5:4 0, 4:3 1, 5:3 2, 1.70667 3, 1.77083 4, 16:9 5, else -1
    ConfigSettingsData* settings;
    ConfigBookkeepingData* bookkeeping;
    ConfigRankingData* rankings;
    AM_BACKUP_RECORD settingsRecord[2];
    AM_BACKUP_RECORD bookkeepingRecord[2];
    AM_BACKUP_RECORD rankingsRecord[2];
    int32_t clockRunning;
    int32_t started;
    int32_t settingsDirty, bookkeepingDirty, rankingsDirty;
    uint64_t clockBase;
    uint64_t testStart;
    uint64_t testFrozen;
    uint64_t playStart;
    uint64_t playerStart[2];
    int32_t continueSeen[2];
    uint64_t triggerFirstPress[2];
    IzTimerCount lastWrite;
    int32_t triggerDown[2];
    int32_t playFlags[2][CONFIG_PLAY_FLAGS];

private:
    void SetDefaults(int region);
    void ClearPlayState();
    ConfigBookGameTables* Tables(int mode);
    int Region() const;
    const ConfigSettingsData& RegionDefaults() const;

    ConfigSettingsData settingsImage;
    ConfigBookkeepingData bookkeepingImage;
    ConfigRankingData rankingsImage;
};

extern CConfigMgr* pConfigMgr;

// ---------------------------------------------------------------------------
// Plain functions over the single manager (0 or nothing without it).

void ConfigMgr_Init(unsigned width, unsigned height);
int ConfigMgr_ExecServer();
int ConfigMgr_GetRegion();
int ConfigMgr_GetLifeInitial();
void ConfigMgr_SetRankData(int position, tagRANKDATA* entry);
void ConfigMgr_SetRankData(int position, tagRANKDATA_BOTH* entry);
int ConfigMgr_GetRankDataSort(tagRANKDATA_BOTH* entry);
int ConfigMgr_GetRankDataSort(tagRANKDATA* entry);
void ConfigMgr_SetBookWinTimeHistogram(int mode, int game, float seconds);
void ConfigMgr_SetBookLoseRateHistogram(int mode, int game, float percent);
void ConfigMgr_ExitTestMode();
int CalcPlayerRankingInfo(TPLRANKPLAYERINFO* info, int player);

// ---------------------------------------------------------------------------
// The players' statistics read by CalcPlayerRankingInfo: which players took
// part (0 or 1 alone, 2 both, -1 without a player manager) and a player's
// per-stage parameter (CPlayer::GetPlayerParam). `ConfigMgrPlayerStats`
// holds `ConfigMgrPlayerStatsReal`, the player manager's, from the start; a
// test that points it at its own puts it back.
struct ConfigPlayerStatsSource {
    int (*playerMode)();
    int (*getParam)(int player, int kind, int stage, int sub);
};
extern const ConfigPlayerStatsSource ConfigMgrPlayerStatsReal;
extern const ConfigPlayerStatsSource* ConfigMgrPlayerStats;
