/*
 * Keeps the settings, bookkeeping counters and rankings of the cabinet in memory and stores them
 * as backup records. Init points the manager at its own images and fills them with defaults;
 * DeviceStart then reads the records, or resets all three when one fails or belongs to another
 * region, and starts the credit service and the clock. During play the SetBook methods change only
 * the images, and ExecServer, which has to be called again and again, writes back what is marked
 * dirty or due. The plain functions at the end forward to the single manager and accept its
 * absence.
 */
#include "game/app/config_mgr.h"

#include <cstring>

#include "cabinet/platform/am_credit.h"
#include "cabinet/platform/am_sysdata.h"
#include "game/app/app_clock.h"
#include "game/app/data_bank_table.h"
#include "game/app/data_mgr.h"
#include "game/app/job_que.h"
#include "game/app/jvs_flags.h"
#include "game/app/mode_ctrl.h"
#include "game/io/jvs_mgr.h"
#include "game/players/player.h"
#include "game/players/player_mgr.h"
#include "system/varn/iz_arcade_server.h"

CConfigMgr* pConfigMgr = nullptr;
// The players who took part (-1 without a player manager) and their
// per-stage parameters (0 without one).
static int _statsPlayerMode() { return pPlayerMgr ? pPlayerMgr->GetUntilPlayer() : -1; }

static int _statsParam(int player, int kind, int stage, int sub)
{
    CPlayer* p = pPlayerMgr && (player == 0 || player == 1) ? pPlayerMgr->players[player] : nullptr;
    return p ? p->GetPlayerParam(kind, stage, sub) : 0;
}

const ConfigPlayerStatsSource ConfigMgrPlayerStatsReal = {_statsPlayerMode, _statsParam};
// CalcPlayerRankingInfo reads the players through this pointer, so pointing it at another source
// swaps the statistics without touching the player manager. Null is accepted there as well.
const ConfigPlayerStatsSource* ConfigMgrPlayerStats = &ConfigMgrPlayerStatsReal;

// ---------------------------------------------------------------------------
// Defaults.

#define CONFIG_GUN_DEFAULT {{3072, 3072, 32768, 32768, 62464, 62464}, {29952, 28672}}
#define CONFIG_SETTINGS_DEFAULT(lang)                                                         \
    {0, {0}, 0xff, 2, 2, 5, 0, 1, 0, (lang), (lang), 0, {CONFIG_GUN_DEFAULT, CONFIG_GUN_DEFAULT}, \
     0}

// Indexed by region. The rows differ only in the two language values, which are 0 in the first row
// and 1 in the other two.
const ConfigSettingsData ConfigDefaultSettings[CONFIG_REGION_NUM] = {
    CONFIG_SETTINGS_DEFAULT(0),
    CONFIG_SETTINGS_DEFAULT(1),
    CONFIG_SETTINGS_DEFAULT(1),
};

const uint8_t ConfigDefaultCreditConfig[32] = {
    9, 9, 2, 0, 0, 0, 1, 0, 1, 1, 0, 1,  // limits, players, chutes, coin rates
    1, 1, 1, 1, 1, 1, 1, 1,              // eight game costs
};

const uint8_t ConfigRegionMaxCredit[CONFIG_REGION_NUM] = {9, 24, 24};

enum : uint8_t {
    CONFIG_CREDIT_SERVICE_LIMIT = 9,
    CONFIG_CREDIT_PLAYERS = 2,
};

// The two words of the shortest time form the largest 64-bit value, so the first finished play
// replaces it. GetBookkeepingData shows that start value as 0 seconds.
static void _configDefaultBookkeeping(ConfigBookkeepingData* book)
{
    memset(book, 0, sizeof(*book));
    book->shortestPlayerTime[0] = 0xFFFFFFFFu;
    book->shortestPlayerTime[1] = 0xFFFFFFFFu;
}

// Both tables have to come out in descending order, because GetRankDataSort stops at the first
// entry that the new one equals or beats. Solo scores fall by 3000 a place, from 60000 to 33000 at
// index 9, and sync rates fall from 100 to 55.
static void _configDefaultRankings(ConfigRankingData* rank)
{
    static const int32_t pairScores[CONFIG_RANK_ENTRIES] = {45000, 43000, 41000, 39000, 37000,
                                                            35000, 33000, 32000, 31000, 30000};
    memset(rank, 0, sizeof(*rank));
    for (int i = 0; i < CONFIG_RANK_ENTRIES; i++) {
        // Names: the first letters of the alphabet, one per place.
        tagRANKDATA& s = rank->solo[i];
        s.score = 60000 - 3000 * i;
        s.name[0] = s.name[1] = s.name[2] = i;
        s.player = i & 1;
        tagRANKDATA_BOTH& b = rank->pair[i];
        b.score1 = b.score2 = pairScores[i];
        b.name1[0] = b.name1[1] = b.name1[2] = i;
        b.name2[0] = b.name2[1] = b.name2[2] = i + 10;
        b.syncRate = 100 - 5 * i;
    }
}

// 64-bit millisecond values kept as two words, low word first.
static uint64_t _get64(const uint32_t* w) { return (uint64_t)w[0] | ((uint64_t)w[1] << 32); }
static void _set64(uint32_t* w, uint64_t v)
{
    w[0] = (uint32_t)v;
    w[1] = (uint32_t)(v >> 32);
}
static void _add64(uint32_t* w, uint64_t v) { _set64(w, _get64(w) + v); }

static int32_t _seconds(const uint32_t* w) { return (int32_t)(uint32_t)(_get64(w) / 1000); }

// Describes the two copies of one record, which differ only in their start, so record must have
// room for two entries. The id is cleared before the text goes in, which leaves zeros behind it;
// the copy takes one byte less than CONFIG_RECORD_ID holds and so leaves out the terminator.
static void _fillRecord(AM_BACKUP_RECORD* record, const AM_BACKUP_DEVICE* device, uint32_t primary,
                        uint32_t duplicate, uint32_t size)
{
    const uint32_t starts[2] = {primary, duplicate};
    for (int i = 0; i < 2; i++) {
        record[i].device = device;
        record[i].start = starts[i];
        record[i].size = size;
        record[i].bCrc = 1;
        record[i].bId = 1;
        memset(record[i].id, 0, sizeof(record[i].id));
        memcpy(record[i].id, CONFIG_RECORD_ID, sizeof(CONFIG_RECORD_ID) - 1);
    }
}

// Answers the index of the matching ratio, or -1 when none matches or the height is 0. The
// tolerance is so small that only an equal ratio passes: 1280 x 1024 gives 0, 1024 x 600 gives 3
// and 1920 x 1080 gives 5, while 1366 x 768 lies between two classes and gives -1.
static int32_t _aspectClass(unsigned width, unsigned height)
{
    if (height == 0)
        return -1;
    // Float ratios, so that sizes such as 1024 x 600 match their class exactly.
    static const float ratios[] = {5.0f / 4.0f, 4.0f / 3.0f, 5.0f / 3.0f,
                                   1024.0f / 600.0f, 1360.0f / 768.0f, 16.0f / 9.0f};
    float ratio = (float)width / (float)height;
    for (int i = 0; i < (int)(sizeof(ratios) / sizeof(ratios[0])); i++) {
        double d = (double)ratio - (double)ratios[i];
        if (d < 1e-10 && d > -1e-10)
            return i;
    }
    return -1;
}

// The game's limits in a credit configuration: the region's maximum
// credits, the service limit and two players.
static void _configCreditLimits(uint8_t* config, int region)
{
    // The region indexes the table unchecked, so callers have to pass a valid one, as
    // ConfigMgr_GetRegion returns.
    config[AM_CREDIT_CFG_MAX_CREDIT] = ConfigRegionMaxCredit[region];
    config[AM_CREDIT_CFG_SERVICE_LIMIT] = CONFIG_CREDIT_SERVICE_LIMIT;
    config[AM_CREDIT_CFG_PLAYERS] = CONFIG_CREDIT_PLAYERS;
}

// Writes the platform's credit record from the configuration the credit
// service runs with.
static void _configStoreCreditRecord(ARCADE_CONTEXT* context)
{
    amCreditIsModified(0);
    amCreditLoadConfig(context->sysCredit.config);
    amBackupRecordWriteDup(&context->sysCredit, amSysDataRecord_Credit);
}

// (Re)starts the credit service with the arcade context's credit
// configuration, credit data and bookkeeping, and writes the platform's
// credit record from the configuration the service took.
static void _configStartCredit(ARCADE_CONTEXT* context)
{
    uint8_t* config = context->sysCredit.config;
    amCreditInit(config, (const AM_CREDIT_DATA*)context->sysBackup.credit, context->sysBackup.bookkeeping);
    amCreditSetDistribution(0x20, 0);
    _configStoreCreditRecord(context);
}

// The test mode's coin pages store the credit record while the credit
// service stands idle; on leaving, a stored configuration that differs from
// the one running is put in force in the running service, which keeps
// everything it holds: credits, coins toward the next credit, bonus and
// service counts, queued sounds and events, pending coin-meter pulses.
static void _configApplyStoredCredit(ARCADE_CONTEXT* context, int region)
{
    AM_SYSDATAwH_CREDIT stored;
    if (amBackupRecordReadDup(amSysDataRecord_Credit, &stored) < 0)
        return;
    // The limits go in before the comparison. A stored record that differs from the running
    // configuration only in those three bytes therefore counts as unchanged once they are
    // replaced.
    _configCreditLimits(stored.config, region);
    uint8_t running[AM_CREDIT_CONFIG_SIZE];
    amCreditLoadConfig(running);
    if (memcmp(running, stored.config, sizeof running) == 0)
        return;
    // When the service refuses the configuration, the arcade context and the stored record both
    // stay as they were.
    if (amCreditApplyConfig(stored.config) < 0)
        return;
    // The whole stored record becomes the context's copy; the next call then refreshes its
    // configuration from the service and writes it out.
    context->sysCredit = stored;
    _configStoreCreditRecord(context);
}

// ---------------------------------------------------------------------------

uint64_t CConfigMgr::NowMilli() { return IzTimerCountToMilli(AppClockGetCount()); }

CConfigMgr::CConfigMgr()
{
    Init(0, 0);
}

// Puts the manager back to its state before DeviceStart, whatever it held. The three image
// pointers have to be set before SetDefaults, which writes through them. With started and
// clockRunning at 0, the advertise sound reads as 0 and ExecServer writes nothing until
// DeviceStart has run.
void CConfigMgr::Init(unsigned width, unsigned height)
{
    screenWidth = width;
    screenHeight = height;
    aspectClass = _aspectClass(width, height);
    settings = &settingsImage;
    bookkeeping = &bookkeepingImage;
    rankings = &rankingsImage;
    memset(settingsRecord, 0, sizeof(settingsRecord));
    memset(bookkeepingRecord, 0, sizeof(bookkeepingRecord));
    memset(rankingsRecord, 0, sizeof(rankingsRecord));
    clockRunning = 0;
    started = 0;
    settingsDirty = bookkeepingDirty = rankingsDirty = 0;
    clockBase = testStart = testFrozen = 0;
    playStart = 0;
    playerStart[0] = playerStart[1] = 0;
    lastWrite = 0;
    ClearPlayState();
    SetDefaults(CONFIG_REGION_JAPAN);
}

// Changes only the images in memory and marks nothing dirty, so a caller that wants the defaults
// stored has to write them or set the marks itself. A region outside the table falls back to
// Japan.
void CConfigMgr::SetDefaults(int region)
{
    if (region < 0 || region >= CONFIG_REGION_NUM)
        region = CONFIG_REGION_JAPAN;
    *settings = ConfigDefaultSettings[region];
    _configDefaultBookkeeping(bookkeeping);
    _configDefaultRankings(rankings);
}

// Flags that SetBookPlGameEnd has not yet turned into counts are dropped here, so a player's end
// has to be booked before SetBookGmGameEnd calls this. Afterwards the next continue counts as a
// first one again.
void CConfigMgr::ClearPlayState()
{
    for (int p = 0; p < 2; p++) {
        continueSeen[p] = 0;
        triggerDown[p] = 0;
        triggerFirstPress[p] = 0;
        for (int f = 0; f < CONFIG_PLAY_FLAGS; f++)
            playFlags[p][f] = 0;
    }
}

int CConfigMgr::Region() const { return ConfigMgr_GetRegion(); }

const ConfigSettingsData& CConfigMgr::RegionDefaults() const { return ConfigDefaultSettings[Region()]; }

// Without the JVS hardware the defaults stay in memory and the clock stays off, which also keeps
// ExecServer away from the record descriptions, since they are filled only in the other branch.
// With it, the descriptions have to be complete before the reads, and the credit configuration has
// to be settled before the credit service starts.
void CConfigMgr::DeviceStart()
{
    if (!bHaveJvs) {
        SetDefaults(CONFIG_REGION_JAPAN);
        clockRunning = 0;
    } else {
        _fillRecord(settingsRecord, &amBackupDevInfo_MbEeprom, CONFIG_SETTINGS_PRIMARY,
                    CONFIG_SETTINGS_DUPLICATE, CONFIG_SETTINGS_SIZE);
        _fillRecord(bookkeepingRecord, &amBackupDevInfo_BbBuSram, CONFIG_BOOKKEEPING_PRIMARY,
                    CONFIG_BOOKKEEPING_DUPLICATE, CONFIG_BOOKKEEPING_SIZE);
        _fillRecord(rankingsRecord, &amBackupDevInfo_BbBuSram, CONFIG_RANKINGS_PRIMARY,
                    CONFIG_RANKINGS_DUPLICATE, CONFIG_RANKINGS_SIZE);
        int readSettings = amBackupRecordReadDup_(settingsRecord, settings);
        int readBook = amBackupRecordReadDup(bookkeepingRecord, bookkeeping);
        int readRank = amBackupRecordReadDup(rankingsRecord, rankings);

        int region = ConfigMgr_GetRegion();
        ARCADE_CONTEXT* context = IzArcadeServerGetSharedContext();
        // One failed read or a changed region resets everything together, the credit configuration
        // included, so readable data in the other records is overwritten too. All three are
        // written at once instead of being left to ExecServer.
        if (readSettings < 0 || readBook < 0 || readRank < 0 || settings->region != region) {
            SetDefaults(region);
            // Stamped after SetDefaults, which replaces the whole settings image. The test above
            // compares this byte at the next start, and a value other than the current region
            // would reset the records again.
            settings->region = (uint8_t)region;
            amBackupRecordWriteDup(settings, settingsRecord);
            amBackupRecordWriteDup(bookkeeping, bookkeepingRecord);
            amBackupRecordWriteDup(rankings, rankingsRecord);
            memcpy(context->sysCredit.config, ConfigDefaultCreditConfig, sizeof(ConfigDefaultCreditConfig));
        }

        // Applied on both paths, so a configuration that was kept also gets the limits of the
        // current region before the service takes it.
        _configCreditLimits(context->sysCredit.config, region);
        _configStartCredit(context);

        // The base is set back by the stored total, so that the time now minus the base continues
        // it. With 60000 ms stored and the timer at 5000 ms the subtraction wraps below zero, and
        // at 6000 ms it wraps back to a total of 61000 ms.
        clockBase = NowMilli() - _get64(bookkeeping->operatingTime);
        clockRunning = 1;
        testStart = testFrozen = 0;
    }
    started = 1;
    lastWrite = AppClockGetCount();
}

// ---------------------------------------------------------------------------
// Getters: a stored byte out of its range reads as the region's default.

int CConfigMgr::GetDifficulty() const
{
    return settings->difficulty <= 4 ? settings->difficulty : RegionDefaults().difficulty;
}

int CConfigMgr::GetLifeInitial() const
{
    uint8_t v = settings->lifeInitial;
    return v >= 1 && v <= 9 ? v : RegionDefaults().lifeInitial;
}

// The maximum is never reported below the initial number: with 5 initial lives and a stored
// maximum of 3 the answer is 5. Each value is checked against its own range first.
int CConfigMgr::GetLifeMax() const
{
    uint8_t v = settings->lifeMax;
    int max = v >= 1 && v <= 9 ? v : RegionDefaults().lifeMax;
    int initial = GetLifeInitial();
    return initial > max ? initial : max;
}

int CConfigMgr::GetBloodColor() const
{
    return settings->bloodColor <= 1 ? settings->bloodColor : RegionDefaults().bloodColor;
}

// Reads as 0 until DeviceStart has run, since before that the image holds only defaults.
int CConfigMgr::GetAdverSound() const
{
    if (!started)
        return 0;
    return settings->adverSound <= 4 ? settings->adverSound : RegionDefaults().adverSound;
}

// The stored language counts only in the export region; the other regions have a fixed one, 1 for
// the USA and 0 for Japan.
int CConfigMgr::GetLanguage() const
{
    if (!bHaveJvs)
        return 0;
    switch (Region()) {
    case CONFIG_REGION_USA:
        return 1;
    case CONFIG_REGION_EXPORT:
        // Callers index tables of three languages with it.
        return settings->language <= 2 ? settings->language : RegionDefaults().language;
    default:
        return 0;
    }
}

// The stored title language matters in one case only, the export region with language 1. There
// language 2 gives title 2 and language 0 gives title 1, whatever is stored. The USA is fixed at 1
// and Japan at 0.
int CConfigMgr::GetTitleLanguage() const
{
    if (!bHaveJvs)
        return 0;
    switch (Region()) {
    case CONFIG_REGION_USA:
        return 1;
    case CONFIG_REGION_EXPORT: {
        int language = GetLanguage();
        if (language == 1)
            return settings->titleLanguage <= 2 ? settings->titleLanguage : RegionDefaults().titleLanguage;
        return language == 2 ? 2 : 1;
    }
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Bookkeeping.

void CConfigMgr::SetBookPlGameCont(int player)
{
    if (player < 0 || player > 1)
        return;
    uint64_t now = NowMilli();
    playerStart[player] = now;
    // continueSeen lasts until ClearPlayState, so the first-continue flag is raised once per
    // player in a play, while the two flags below are raised on each call.
    if (!continueSeen[player]) {
        continueSeen[player] = 1;
        playFlags[player][CONFIG_PLAY_FIRST_CONTINUE] = 1;
    }
    playFlags[player][CONFIG_PLAY_PLAYED] = 1;
    playFlags[player][CONFIG_PLAY_CONTINUE] = 1;
    // Adds the span since playStart and then moves playStart to now, so the next call, here or at
    // the end of the game, does not count the same time twice.
    _add64(bookkeeping->totalPlayTime, now - playStart);
    playStart = now;
}

// Books the time since the player's last SetBookPlGameCont call, not since the start of the whole
// play, because that call restarts playerStart. The flags raised on the way become counts here,
// and the dirty mark makes the next ExecServer run write without waiting for the interval.
void CConfigMgr::SetBookPlGameEnd(int player)
{
    if (player < 0 || player > 1)
        return;
    ConfigBookkeepingData& b = *bookkeeping;
    uint64_t t = NowMilli() - playerStart[player];
    int32_t* flags = playFlags[player];
    // The counters stand in the order of the flag numbers, as f indexes both; a new flag needs its
    // counter at the same place.
    uint32_t* counters[CONFIG_PLAY_FLAGS] = {&b.paidStarts, &b.playsEnded, &b.continuedPlays, &b.continues};
    for (int f = 0; f < CONFIG_PLAY_FLAGS; f++) {
        if (flags[f]) {
            // Cleared as it is counted, so a second end without a new start adds nothing to this
            // counter.
            flags[f] = 0;
            ++*counters[f];
        }
    }
    _add64(b.totalPlayerTime, t);
    // The last bucket also takes every longer time, which keeps the index inside the table.
    uint64_t bucket = t / CONFIG_PLAYER_TIME_STEP_MS;
    if (bucket > CONFIG_PLAYER_TIME_BUCKETS - 1)
        bucket = CONFIG_PLAYER_TIME_BUCKETS - 1;
    b.playerTimeHistogram[bucket]++;
    if (t > _get64(b.longestPlayerTime))
        _set64(b.longestPlayerTime, t);
    if (t < _get64(b.shortestPlayerTime))
        _set64(b.shortestPlayerTime, t);
    bookkeepingDirty = 1;
}

// Adds the rest of the play time since the last start or continue. Nothing is marked dirty, so the
// sum reaches the record with the next bookkeeping write.
void CConfigMgr::SetBookGmGameEnd()
{
    _add64(bookkeeping->totalPlayTime, NowMilli() - playStart);
    ClearPlayState();
}

// Both single modes share one set of tables. Any other mode gives null, which the counting methods
// take as a sign to do nothing.
ConfigBookGameTables* CConfigMgr::Tables(int mode)
{
    switch (mode) {
    case CONFIG_MODE_SINGLE1:
    case CONFIG_MODE_SINGLE2:
        return &bookkeeping->single;
    case CONFIG_MODE_BOTH:
        return &bookkeeping->both;
    default:
        return nullptr;
    }
}

static bool _validGame(int game) { return game >= 0 && game < CONFIG_GAME_NUM; }

#define CONFIG_COUNT_GAME(table)                          \
    do {                                                  \
        ConfigBookGameTables* t = Tables(mode);           \
        if (t && _validGame(game))                        \
            t->table[game]++;                             \
    } while (0)

// These four count one result for a game in the table set of its mode; an unknown mode or a game
// number out of range counts nothing. None marks the bookkeeping dirty, so the counts wait for its
// next write.
void CConfigMgr::SetBookWin1st(int mode, int game) { CONFIG_COUNT_GAME(win1st); }
void CConfigMgr::SetBookWin2nd(int mode, int game) { CONFIG_COUNT_GAME(win2nd); }
void CConfigMgr::SetBookLose1st(int mode, int game) { CONFIG_COUNT_GAME(lose1st); }
void CConfigMgr::SetBookLose2nd(int mode, int game) { CONFIG_COUNT_GAME(lose2nd); }

#undef CONFIG_COUNT_GAME

// Buckets are 5 seconds wide and include their upper bound: 5.0 seconds falls in bucket 0, 5.1 in
// bucket 1 and 12 in bucket 2. The last bucket collects what lies above the others up to 1000
// seconds, and a longer time is not counted at all.
void CConfigMgr::SetBookWinTimeHistogram(int mode, int game, float seconds)
{
    ConfigBookGameTables* t = Tables(mode);
    if (!t || !_validGame(game))
        return;
    for (int i = 0; i < CONFIG_CLEAR_BUCKETS - 1; i++) {
        if (seconds <= 5.0f * (float)(i + 1)) {
            t->clearTime[game][i]++;
            return;
        }
    }
    if (seconds <= 1000.0f)
        t->clearTime[game][CONFIG_CLEAR_BUCKETS - 1]++;
}

// Steps of 10 percent with the upper bound included, so 10 falls in bucket 0 and 37 in bucket 3. A
// value above the last bound is dropped, not put in the last bucket.
void CConfigMgr::SetBookLoseRateHistogram(int mode, int game, float percent)
{
    ConfigBookGameTables* t = Tables(mode);
    if (!t || !_validGame(game))
        return;
    for (int i = 0; i < CONFIG_LOSE_RATE_BUCKETS; i++) {
        if (percent <= 10.0f * (float)(i + 1)) {
            t->loseRate[game][i]++;
            return;
        }
    }
}

// The middle index is the player: a single mode reads only its own player's grade and ignores the
// other argument. With both players the two grades are counted together or not at all, so one
// invalid grade drops the pair.
void CConfigMgr::SetBookRankHistogram(int mode, int game, int grade1, int grade2)
{
    if (!_validGame(game))
        return;
    auto valid = [](int grade) { return grade >= 0 && grade < CONFIG_GRADE_WORDS; };
    ConfigBookkeepingData& b = *bookkeeping;
    switch (mode) {
    case CONFIG_MODE_SINGLE1:
        if (valid(grade1))
            b.single.grade[game][0][grade1]++;
        break;
    case CONFIG_MODE_SINGLE2:
        if (valid(grade2))
            b.single.grade[game][1][grade2]++;
        break;
    case CONFIG_MODE_BOTH:
        if (valid(grade1) && valid(grade2)) {
            b.both.grade[game][0][grade1]++;
            b.both.grade[game][1][grade2]++;
        }
        break;
    default:
        break;
    }
}

// Each call adds to the press count, but only the first one in a play sets the time. triggerDown
// is not cleared on release here; it stays set until ClearPlayState.
void CConfigMgr::SetBookPlGunTriggerPress(int player)
{
    if (player < 0 || player > 1)
        return;
    bookkeeping->player[player].triggerPresses++;
    if (!triggerDown[player])
        triggerFirstPress[player] = NowMilli();
    triggerDown[player] = 1;
}

// Turns the stored millisecond totals into whole seconds, rounded down, and copies the counters.
// It reads the image in memory, so counts not yet written to the record are included.
void CConfigMgr::GetBookkeepingData(tagBOOKKEEPING_DATA* view) const
{
    if (!view)
        return;
    const ConfigBookkeepingData& b = *bookkeeping;
    view->playsEnded = (int32_t)b.playsEnded;
    view->paidStarts = (int32_t)b.paidStarts;
    view->continues = (int32_t)b.continues;
    view->operatingSeconds = _seconds(b.operatingTime);
    view->playSeconds = _seconds(b.totalPlayTime);
    // The average is taken in milliseconds before the cut to seconds: 400000 ms over 3 ended plays
    // give 133333 ms, shown as 133. With no ended play it is 0, which avoids a division by zero.
    view->averagePlayerSeconds =
        b.playsEnded ? (int32_t)(uint32_t)(_get64(b.totalPlayerTime) / b.playsEnded / 1000) : 0;
    view->longestPlayerSeconds = _seconds(b.longestPlayerTime);
    view->shortestPlayerSeconds =
        _get64(b.shortestPlayerTime) == ~(uint64_t)0 ? 0 : _seconds(b.shortestPlayerTime);
    for (int i = 0; i < CONFIG_PLAYER_TIME_BUCKETS; i++)
        view->playerTimeHistogram[i] = (int32_t)b.playerTimeHistogram[i];
    for (int p = 0; p < 2; p++) {
        const ConfigBookPlayer& s = b.player[p];
        tagBOOKKEEPING_DATA::Player& d = view->player[p];
        d.triggerPresses = (int32_t)s.triggerPresses;
        d.shownSeconds = _seconds(s.shownTime);
        d.shownCount = (int32_t)s.shownCount;
        d.assignCount = (int32_t)s.assignCount;
        d.pedalPresses = (int32_t)s.pedalPresses;
    }
    view->single = b.single;
    view->both = b.both;
}

// ---------------------------------------------------------------------------
// Operator test mode.

void CConfigMgr::ClearUserBackupData()
{
    // SetDefaults replaces the settings too, so they are saved first and put back, which leaves
    // only the bookkeeping and the rankings reset. The clock starts again frozen at zero:
    // ExecServer reports testFrozen until ExitTestMode releases it, and the two dirty marks leave
    // the writing to ExecServer.
    int region = Region();
    ConfigSettingsData keep = *settings;
    SetDefaults(region);
    *settings = keep;
    uint64_t now = NowMilli();
    clockBase = now;
    testFrozen = 0;
    testStart = now;
    bookkeepingDirty = rankingsDirty = 1;
}

void CConfigMgr::ExitTestMode()
{
    ClearPlayState();
    // The arcade context's test-mode word is still set only on the first
    // call after the test mode ran.
    ARCADE_CONTEXT* context = IzArcadeServerGetSharedContext();
    if (bHaveJvs && started && context && context->testMode)
        _configApplyStoredCredit(context, ConfigMgr_GetRegion());
    JvsMgr_SetTestModeFlag(0);
    // The clock resumes only when it was frozen; the test task calls this on
    // every frame until the mode change removes it.
    if (testStart) {
        // Moves the base on by the length of the freeze, so test time is not counted. With a base
        // of 1000 frozen at 5000 the total is 4000; leaving at 9000 makes the base 5000, and the
        // total is 4000 again.
        clockBase += NowMilli() - testStart;
        testStart = testFrozen = 0;
    }
    if (ModeCtrl)
        ModeCtrl->SetNextMode(MODE_ADVERTISE);
    if (!g_pJobMgr)
        return;
    for (int bank = 0; bank < DATA_BANK_NUM; bank++)
        if (DataBankTypeTable[bank].group == DATA_BANK_GROUP_RESIDENT2 && !DataMgr_IsLoadDataBank(bank))
            g_pJobMgr->ReqEntryDataBank(bank, 0, DataBankTypeTable[bank].bufferFlag);
    // The resident language banks reload in the current language.
    for (const int32_t* row : LangBankFileTable) {
        // The number is checked before it indexes the type table. Each bank is then freed and
        // requested again on its own, with a flush after each request, so that the free comes
        // before the new load.
        int bank = row[0];
        if (!DataBankIsValid(bank) || DataBankTypeTable[bank].group != DATA_BANK_GROUP_RESIDENT1)
            continue;
        g_pJobMgr->ReqFreeDataBank(bank, 1);
        g_pJobMgr->Flush();
        g_pJobMgr->ReqEntryDataBank(bank, 0, DataBankTypeTable[bank].bufferFlag);
        g_pJobMgr->Flush();
    }
}

// ---------------------------------------------------------------------------
// Rankings.

// Entries from the position down move one place (the last drops out) and the
// entry is copied in; positions outside the table do nothing.
template <typename T>
static void _insertRank(T* table, int position, const T* entry)
{
    if (position < 0 || position >= CONFIG_RANK_ENTRIES || !entry)
        return;
    // The entry may point into the table itself, where the move below would shift it, so it is
    // copied first.
    T copy = *entry;
    // With ten entries, an insert at index 3 moves the six entries 3 to 8 down to 4 to 9. At the
    // last index the length is 0 and the old entry is simply overwritten.
    memmove(&table[position + 1], &table[position], sizeof(T) * (CONFIG_RANK_ENTRIES - 1 - position));
    table[position] = copy;
}

void CConfigMgr::SetRankData(int position, const tagRANKDATA* entry) { _insertRank(rankings->solo, position, entry); }

void CConfigMgr::SetRankData(int position, const tagRANKDATA_BOTH* entry)
{
    _insertRank(rankings->pair, position, entry);
}

// Gives the place a pair would take, or -1 when it stays below the whole table, a position
// _insertRank ignores. Equal sums are decided by sync rate, and a full tie goes above the older
// entry. Against the default table, 43000 + 43000 with a rate of 95 takes index 1, with a rate of
// 90 index 2. The sums are 64-bit so that two large scores cannot overflow.
int CConfigMgr::GetRankDataSort(const tagRANKDATA_BOTH* entry) const
{
    if (!entry)
        return -1;
    int64_t sum = (int64_t)entry->score1 + entry->score2;
    for (int i = 0; i < CONFIG_RANK_ENTRIES; i++) {
        const tagRANKDATA_BOTH& e = rankings->pair[i];
        int64_t other = (int64_t)e.score1 + e.score2;
        if (sum > other || (sum == other && entry->syncRate >= e.syncRate))
            return i;
    }
    return -1;
}

// An equal score goes above the older entry: 51000 against the default table gives index 3, and a
// score below all entries gives -1.
int CConfigMgr::GetRankDataSort(const tagRANKDATA* entry) const
{
    if (!entry)
        return -1;
    for (int i = 0; i < CONFIG_RANK_ENTRIES; i++)
        if (entry->score >= rankings->solo[i].score)
            return i;
    return -1;
}

// ---------------------------------------------------------------------------
// Write-back service.

int CConfigMgr::ExecServer()
{
    // The clock runs only after DeviceStart has found the hardware and filled the record
    // descriptions, so no write below can use an empty description.
    if (!clockRunning)
        return 0;
    IzTimerCount now = AppClockGetCount();
    // The total is refreshed in memory at each run and reaches the record with the next
    // bookkeeping write. While testStart is set the frozen value stands in for the running one.
    uint64_t operating = testStart ? testFrozen : IzTimerCountToMilli(now) - clockBase;
    _set64(bookkeeping->operatingTime, operating);
    if (IzTimerCountToMilli(IzTimerDiffCount(lastWrite, now)) > CONFIG_WRITE_INTERVAL_MS || bookkeepingDirty) {
        bookkeepingDirty = 0;
        amBackupRecordWriteDup(bookkeeping, bookkeepingRecord);
        lastWrite = now;
    }
    // A refused write stays marked and is tried again at the next run.
    if (settingsDirty) {
        settingsDirty = 0;
        if (amBackupRecordWriteDup(settings, settingsRecord) < 0)
            settingsDirty = 1;
    }
    if (rankingsDirty) {
        rankingsDirty = 0;
        if (amBackupRecordWriteDup(rankings, rankingsRecord) < 0)
            rankingsDirty = 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Plain functions.

void ConfigMgr_Init(unsigned width, unsigned height)
{
    // The manager is created once and kept; a later call resets the same object, so pointers to it
    // stay valid but its contents return to the defaults.
    if (!pConfigMgr)
        pConfigMgr = new CConfigMgr();
    pConfigMgr->Init(width, height);
}

int ConfigMgr_ExecServer() { return pConfigMgr ? pConfigMgr->ExecServer() : 0; }

// Always answers one of the three regions, so the result can index the region tables without a
// check. Missing hardware, a missing context and an unknown region number all read as Japan.
int ConfigMgr_GetRegion()
{
    if (!bHaveJvs)
        return CONFIG_REGION_JAPAN;
    const ARCADE_CONTEXT* context = IzArcadeServerGetSharedContext();
    if (!context)
        return CONFIG_REGION_JAPAN;
    switch (context->sysStatic.region) {
    case 1:
        return CONFIG_REGION_USA;
    case 2:
        return CONFIG_REGION_EXPORT;
    default:
        return CONFIG_REGION_JAPAN;
    }
}

int ConfigMgr_GetLifeInitial() { return pConfigMgr ? pConfigMgr->GetLifeInitial() : 0; }

void ConfigMgr_SetRankData(int position, tagRANKDATA* entry)
{
    if (pConfigMgr)
        pConfigMgr->SetRankData(position, entry);
}

void ConfigMgr_SetRankData(int position, tagRANKDATA_BOTH* entry)
{
    if (pConfigMgr)
        pConfigMgr->SetRankData(position, entry);
}

int ConfigMgr_GetRankDataSort(tagRANKDATA_BOTH* entry)
{
    return pConfigMgr ? pConfigMgr->GetRankDataSort(entry) : 0;
}

int ConfigMgr_GetRankDataSort(tagRANKDATA* entry)
{
    return pConfigMgr ? pConfigMgr->GetRankDataSort(entry) : 0;
}

void ConfigMgr_SetBookWinTimeHistogram(int mode, int game, float seconds)
{
    if (pConfigMgr)
        pConfigMgr->SetBookWinTimeHistogram(mode, game, seconds);
}

void ConfigMgr_SetBookLoseRateHistogram(int mode, int game, float percent)
{
    if (pConfigMgr)
        pConfigMgr->SetBookLoseRateHistogram(mode, game, percent);
}

void ConfigMgr_ExitTestMode()
{
    if (pConfigMgr)
        pConfigMgr->ExitTestMode();
}

// ---------------------------------------------------------------------------
// Player ranking summary.

enum {
    RANK_PARAM_SCORE = 9,
    RANK_PARAM_SHOTS = 10,
    RANK_PARAM_HITS = 11,
    RANK_PARAM_CHAIN = 15,
    RANK_PARAM_STAGE_RANK = 16,
    RANK_STAGES = 6,
    RANK_SCORE_MAX = 9999999,
};

// The limits have to be in descending order, as the first one reached decides. A value below all
// of them gets the last index, so the result always fits the table: 65 against the accuracy limits
// gives 1.
static int _firstAtLeast(double value, const double* limits, int count)
{
    for (int i = 0; i < count; i++)
        if (value >= limits[i])
            return i;
    return count - 1;
}

// Sums each parameter over the six stages, grades the sums and returns the overall rank, where 0
// is the best; a null info also gives 0. Grades count the same way, and a player other than 0 or 1
// reads each parameter as 0.
int CalcPlayerRankingInfo(TPLRANKPLAYERINFO* info, int player)
{
    if (!info)
        return 0;
    const ConfigPlayerStatsSource* src = ConfigMgrPlayerStats;
    bool stats = src && src->getParam && (player == 0 || player == 1);
    auto param = [&](int kind, int stage, int sub) { return stats ? src->getParam(player, kind, stage, sub) : 0; };
    auto sum = [&](int kind, int sub) {
        int64_t s = 0;
        for (int stage = 0; stage < RANK_STAGES; stage++)
            s += param(kind, stage, sub);
        return s;
    };
    int mode = src && src->playerMode ? src->playerMode() : -1;
    bool both = src && mode == 2;

    if (src)
        info->valid = both || mode == player;
    else
        info->valid = player == -1;

    int64_t shots = sum(RANK_PARAM_SHOTS, 0);
    int64_t hits = sum(RANK_PARAM_HITS, 0);
    info->shots = (int32_t)shots;
    info->hits = (int32_t)hits;
    float accuracy = 0.0f;
    if (shots > 0) {
        accuracy = (float)hits / (float)shots * 100.0f;
        // More hits than shots would pass 100 percent, so the value is capped before it is stored
        // and graded.
        if (accuracy > 100.0f)
            accuracy = 100.0f;
    }
    info->accuracy = accuracy;
    static const double accuracyLimits[] = {70, 62, 54, 46, 0};
    info->accuracyGrade = _firstAtLeast(accuracy, accuracyLimits, 5);

    int64_t k[6];
    for (int n = 1; n <= 5; n++)
        k[n] = sum(RANK_PARAM_CHAIN, n);
    for (int n = 2; n <= 5; n++)
        info->chainHits[n - 2] = (int32_t)k[n];
    int64_t divisor = k[1] + k[2] + k[3] + k[4] + k[5];
    float quality = 0.0f;
    // Weights 0, 1, 2, 4 and 8 for chains 1 to 5, averaged over all of them. Counts of 10, 5, 3, 1
    // and 1 give 23 / 20 = 1.15, which is grade 2. With no chains the quality stays 0 and no
    // division takes place.
    if (divisor > 0)
        quality = (float)(k[2] + 2 * k[3] + 4 * k[4] + 8 * k[5]) / (float)divisor;
    info->hitQuality = quality;
    static const double qualityLimits[] = {3.5, 1.8, 0.9, 0.3, -99.0};
    info->hitQualityGrade = _firstAtLeast(quality, qualityLimits, 5);

    int64_t score = sum(RANK_PARAM_SCORE, 0);
    if (score > RANK_SCORE_MAX)
        score = RANK_SCORE_MAX;
    info->score = (int32_t)score;
    static const double scoreRates[] = {193, 143, 100, 75, 0};
    // Two players together halve the limits. A score of 200000 alone passes 164500 but not 235235
    // and gets grade 2; in a two-player game the top limit is 158742.5 and the same score gets
    // grade 0.
    double h = both ? 0.5 : 1.0;
    info->scoreGrade = 4;
    for (int i = 0; i < 5; i++) {
        if (h * 164500.0 * scoreRates[i] / 100.0 <= (double)score) {
            info->scoreGrade = i;
            break;
        }
    }

    static const int stagePoints[] = {10, 8, 6, 4, 2, 1};
    int points = 0;
    if (!src) {
        points = RANK_STAGES * stagePoints[0];
    } else {
        for (int stage = 0; stage < RANK_STAGES; stage++) {
            int v = param(RANK_PARAM_STAGE_RANK, stage, 0);
            // A stage rank outside 0 to 5 adds no points. Ranks 0, 1, 1, 2, 3 and 5 give 10 + 8 +
            // 8 + 6 + 4 + 1 = 37 points, which reaches the limit of 35 and makes overall rank 3.
            if (v >= 0 && v <= 5)
                points += stagePoints[v];
        }
    }
    info->rankPoints = points;
    static const double overallLimits[] = {55, 49, 42, 35, 28, 21, 14, -99};
    info->overallRank = _firstAtLeast(points, overallLimits, 8);
    return info->overallRank;
}
