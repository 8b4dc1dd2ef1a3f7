/*
 * Runs the whole population of spiders: two spawners feed them in from a shared schedule, each
 * frame moves them between lists, and foot rectangles are tested against them. A path graph must
 * be linked and a schedule loaded by name before Main can spawn anything. Ordinary spiders live in
 * one list and needle spiders in another, and both pass to a common dying list, where they stay
 * until dead. Stamped spiders also leave a splat in a ring of reusable slots, which is aged and
 * faded while drawing.
 */
#include "game/pedalgames/spider03/spider_mgr.h"

#include <cmath>
#include <cstring>

#include "game/app/frame_rate_mgr.h"
#include "game/pedalgames/pedal_frame.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"

namespace {

// Widens a foot area by 1.25 times the spider's size on every side, so a spider of size 0.9 is hit
// up to 1.125 outside it.
constexpr float kReach = 1.25f;
// Allows for rounding in the comparison, yet is far smaller than the 0.1 between the closest two
// sizes in the type table.
constexpr float kSizeTolerance = 0.01f;
constexpr float kJumpReach = 30.0f;
constexpr float kJumpSpeed = 1.6f;

bool sizeIs(float size, float value)
{
    return size >= value - kSizeTolerance && size <= value + kSizeTolerance;
}

// Sizes of the kinds a foot may stamp (small, medium, golden, life).
bool stampable(float size)
{
    // Size 0.5 is also that of the small needle spider. The test still works because it is applied
    // to the alive list, which needle spiders do not enter.
    return sizeIs(size, 0.5f) || sizeIs(size, 0.9f) || sizeIs(size, 1.3f) || sizeIs(size, 1.1f);
}

}  // namespace

CSpiderManager::CSpiderManager()
    : entryCount(0),
      spawnStop(0),
      lifeStamped(0),
      lastKillCount(0),
      speedMode(1),
      uniformSpeed(0.0f),
      nextSplat(0),
      splatDepthBias(0.0f)
{
    spawnTimer[0] = 0;
    spawnTimer[1] = -30;
    entryIndex[0] = entryIndex[1] = 0;
    std::memset(schedule, 0, sizeof(schedule));
    lifePosition.Set(0.0f, 0.0f, 0.0f);
    lifePosition.w = 1.0f;
    // Init passes these pointers to the destroy call before it fills them, so they must hold a
    // defined value first.
    for (SpiderSplat& p : splat)
        p.object = nullptr;
    Init();
}

CSpiderManager::~CSpiderManager()
{
    Clear();
}

// Empties the field and the schedule but keeps the linked path graph. Nothing spawns afterwards
// until CreateSpider loads a table again.
void CSpiderManager::Init()
{
    aliveList.clear();
    dyingList.clear();
    needleList.clear();
    spawnTimer[0] = 0;
    // The negative start holds the second entrance back by 30 counts, so the two do not release
    // their first spiders together.
    spawnTimer[1] = -30;
    entryCount = 0;
    entryIndex[0] = entryIndex[1] = 0;
    spawnStop = 0;
    lifeStamped = 0;
    speedMode = 1;
    for (SpiderSplat& p : splat) {
        // A second Init hands the old copy back before taking a new one.
        PedalDestroyObject(p.object);
        // Each slot owns its own copy, taken once here; a stamp later just moves and activates it,
        // with no loading during play.
        p.object = PedalDuplicateObject3D(SPIDER_BANK, 5 + static_cast<int>(KfRandomI(3)));
        // Parks the slot far from the play field until a kill claims it.
        p.position.Set(-100.0f, -100.0f, -100.0f);
        p.position.w = 1.0f;
        p.rotation[0] = p.rotation[1] = p.rotation[2] = 0;
        p.scale.Set(1.0f, 1.0f, 1.0f);
        p.scale.w = 1.0f;
        p.active = 0;
        p.age = 0;
        p.alpha = 1.0f;
    }
    nextSplat = 0;
    splatDepthBias = 0.0f;
}

// Shares the graph with its owner. Spawning needs it, and Clear drops it, so it has to be linked
// again after a Clear.
void CSpiderManager::LinkToPathMgr(SharedPointer<CPathManager>& graph)
{
    pathMgr = graph;
}

// ---------------------------------------------------------------------------
// Spawning.

void CSpiderManager::CreateSpider(const char* name)
{
    // The seventh character picks the table, so a name like abcdef3 selects table 3. If it is not
    // a digit from 1 to 9, a first letter l selects the long table, and other names leave the
    // current schedule alone.
    if (!name)
        return;
    // A name shorter than seven characters has no 7th character; nothing past
    // its end is read.
    const char seventh = strnlen(name, 7) == 7 ? name[6] : '\0';
    // Also valid for an empty name, where it reads the terminator and matches nothing.
    const char first = name[0];
    if (seventh == '1') {
        // Each entry is a kind and a wait. The wait is counted before the next entry is released,
        // so {4, 40} means that the spider after this medium needle spider comes 40 counts later.
        static const SpiderSpawnInfo _spiderInfo[] = {
            {1, 30}, {1, 40}, {1, 50}, {1, 50}, {1, 20}, {1, 20}, {1, 40}, {1, 15}, {1, 15}, {1, 15},
            {1, 50}, {4, 40}, {1, 40}, {4, 20}, {1, 30}, {1, 30}, {1, 30}, {4, 30}, {1, 30}, {4, 30},
            {1, 30}, {4, 30}, {1, 30}, {4, 30}, {1, 30}, {1, 40}, {1, 50}, {1, 50}, {1, 20}, {1, 20},
            {1, 40}, {1, 15}, {1, 15}, {1, 15}, {1, 50},
        };
        // The last argument is where the second spawner begins, so that both entrances run through
        // the same table out of step.
        _load(_spiderInfo, int(sizeof(_spiderInfo) / sizeof(_spiderInfo[0])), 8);
    }
    else if (seventh == '2') {
        static const SpiderSpawnInfo _spiderInfo[] = {
            {1, 20}, {1, 30}, {1, 40}, {1, 40}, {0, 15}, {0, 15}, {0, 30}, {0, 10}, {0, 10}, {0, 10},
            {0, 40}, {5, 30}, {1, 30}, {5, 25}, {1, 20}, {1, 20}, {1, 20}, {3, 25}, {1, 30}, {3, 25},
            {2, 25}, {3, 25}, {1, 25}, {3, 30}, {1, 20}, {1, 30}, {1, 40}, {1, 40}, {0, 15}, {0, 15},
            {0, 30}, {0, 10}, {0, 10}, {0, 10}, {0, 40}, {5, 30}, {1, 30}, {5, 25}, {1, 20}, {1, 20},
            {1, 20}, {3, 25}, {1, 30}, {3, 25}, {2, 25}, {3, 25}, {1, 25}, {3, 30}, {1, 20}, {1, 30},
            {1, 40}, {1, 40}, {0, 15}, {0, 15}, {0, 30}, {0, 10}, {0, 10}, {0, 10}, {0, 40}, {5, 30},
            {1, 30}, {5, 25}, {1, 20}, {1, 20}, {1, 20}, {3, 25}, {1, 30}, {3, 25}, {2, 25}, {3, 25},
            {1, 25}, {3, 30}, {1, 20}, {1, 30}, {1, 40}, {1, 40}, {0, 15}, {0, 15}, {0, 30}, {0, 8},
            {0, 8}, {0, 8}, {0, 40},
        };
        _load(_spiderInfo, int(sizeof(_spiderInfo) / sizeof(_spiderInfo[0])), 8);
    }
    else if (seventh == '3') {
        static const SpiderSpawnInfo _spiderInfo[] = {
            {1, 35}, {4, 35}, {1, 35}, {4, 35}, {0, 10}, {0, 10}, {0, 10}, {3, 35}, {4, 35}, {5, 35},
            {1, 15}, {1, 35}, {2, 35}, {4, 35}, {1, 35}, {0, 10}, {0, 10}, {0, 35}, {3, 10}, {0, 10},
            {3, 35}, {4, 35}, {1, 35}, {4, 35}, {1, 35}, {2, 35},
        };
        _load(_spiderInfo, int(sizeof(_spiderInfo) / sizeof(_spiderInfo[0])), 8);
    }
    else if (seventh == '4') {
        static const SpiderSpawnInfo _spiderInfo[] = {
            {1, 30}, {4, 30}, {1, 30}, {4, 30}, {3, 10}, {0, 10}, {0, 10}, {0, 30}, {4, 30}, {1, 15},
            {1, 30}, {5, 30}, {2, 30}, {4, 30}, {1, 30}, {0, 10}, {0, 10}, {0, 30}, {3, 10}, {0, 10},
            {0, 30}, {4, 30}, {1, 30}, {4, 30}, {1, 30}, {2, 30},
        };
        // Starting at entry 11 makes the golden spider at entry 12 the first one from the second
        // entrance.
        _load(_spiderInfo, int(sizeof(_spiderInfo) / sizeof(_spiderInfo[0])), 11);
    }
    else if (seventh == '5') {
        static const SpiderSpawnInfo _spiderInfo[] = {
            {1, 30}, {4, 30}, {1, 30}, {4, 30}, {0, 10}, {0, 10}, {0, 10}, {3, 30}, {4, 30}, {1, 15},
            {1, 30}, {5, 30}, {2, 30}, {4, 30}, {1, 30}, {0, 10}, {0, 10}, {0, 30}, {3, 10}, {3, 10},
            {3, 30}, {4, 30}, {1, 30}, {4, 30}, {4, 30}, {2, 30},
        };
        _load(_spiderInfo, int(sizeof(_spiderInfo) / sizeof(_spiderInfo[0])), 11);
    }
    else if (seventh == '6') {
        static const SpiderSpawnInfo _spiderInfo[] = {
            {1, 30}, {4, 30}, {1, 15}, {1, 30}, {5, 30}, {2, 30}, {4, 30}, {1, 30}, {0, 10}, {0, 10},
            {0, 30}, {1, 30}, {4, 30}, {0, 10}, {0, 10}, {0, 10}, {3, 30}, {4, 30}, {3, 10}, {3, 10},
            {3, 30}, {4, 30}, {1, 30}, {4, 30}, {4, 30}, {2, 30},
        };
        _load(_spiderInfo, int(sizeof(_spiderInfo) / sizeof(_spiderInfo[0])), 11);
    }
    else if (seventh == '7') {
        static const SpiderSpawnInfo _spiderInfo[] = {
            {1, 30}, {4, 30}, {1, 30}, {4, 30}, {3, 10}, {3, 30}, {4, 30}, {1, 30}, {4, 30}, {4, 30},
            {2, 30}, {0, 10}, {0, 10}, {0, 10}, {3, 30}, {4, 30}, {1, 15}, {1, 30}, {5, 30}, {2, 30},
            {4, 30}, {1, 30}, {0, 10}, {0, 10}, {0, 30}, {3, 10},
        };
        _load(_spiderInfo, int(sizeof(_spiderInfo) / sizeof(_spiderInfo[0])), 11);
    }
    else if (seventh == '8') {
        static const SpiderSpawnInfo _spiderInfo[] = {
            {1, 30}, {4, 30}, {1, 30}, {4, 30}, {2, 30}, {4, 30}, {0, 10}, {0, 10}, {0, 10}, {3, 30},
            {4, 30}, {0, 10}, {0, 10}, {0, 30}, {3, 10}, {3, 10}, {3, 30}, {4, 30}, {1, 30}, {4, 30},
            {1, 15}, {1, 30}, {5, 30}, {2, 30}, {4, 30}, {1, 30},
        };
        _load(_spiderInfo, int(sizeof(_spiderInfo) / sizeof(_spiderInfo[0])), 11);
    }
    else if (seventh == '9') {
        static const SpiderSpawnInfo _spiderInfo[] = {
            {4, 30}, {1, 30}, {0, 10}, {0, 10}, {0, 30}, {3, 10}, {3, 10}, {3, 30}, {4, 30}, {1, 30},
            {4, 30}, {4, 30}, {2, 30}, {1, 30}, {4, 30}, {1, 30}, {4, 30}, {0, 10}, {0, 10}, {0, 10},
            {3, 30}, {4, 30}, {1, 15}, {1, 30}, {5, 30}, {2, 30},
        };
        _load(_spiderInfo, int(sizeof(_spiderInfo) / sizeof(_spiderInfo[0])), 11);
    }
    else if (first == 'l') {
        // The one table here with a life spider (kind 6), at entry 6. Each spawner releases it
        // once per pass through the table, the second one only after wrapping round.
        static const SpiderSpawnInfo _spiderInfo[] = {
            {4, 30}, {1, 30}, {4, 30}, {0, 10}, {0, 10}, {0, 10}, {6, 30}, {3, 30}, {4, 30}, {1, 15},
            {1, 30}, {5, 30}, {2, 30}, {4, 30}, {0, 30}, {0, 10}, {0, 10}, {3, 30}, {0, 10}, {0, 10},
            {3, 30}, {4, 30}, {1, 30}, {1, 30}, {4, 30}, {1, 30}, {1, 30}, {4, 30}, {0, 10}, {0, 10},
            {0, 10}, {3, 30}, {4, 30}, {1, 15}, {1, 30}, {5, 30}, {2, 30}, {4, 30}, {0, 30}, {0, 10},
            {0, 10}, {3, 30}, {0, 10}, {3, 10}, {0, 30}, {4, 30}, {1, 30}, {4, 30}, {4, 30}, {4, 30},
            {1, 30}, {4, 30}, {0, 10}, {0, 10}, {0, 10}, {3, 30}, {4, 30}, {1, 15}, {1, 30}, {5, 30},
            {2, 30}, {4, 30}, {0, 30}, {0, 10}, {0, 10}, {3, 30}, {0, 10}, {0, 10}, {3, 30}, {4, 30},
            {1, 30}, {4, 30}, {1, 30}, {4, 30}, {1, 30}, {4, 30}, {0, 10}, {0, 10}, {0, 10}, {3, 30},
            {4, 30}, {1, 15}, {1, 30}, {5, 30}, {2, 30}, {4, 30}, {0, 30}, {0, 10}, {0, 10}, {3, 30},
            {0, 10}, {0, 10}, {3, 30}, {4, 30}, {1, 30}, {4, 30}, {1, 30}, {4, 30}, {1, 30}, {4, 30},
            {0, 10}, {0, 10}, {0, 10}, {3, 30}, {4, 30}, {1, 15}, {1, 30}, {5, 30}, {2, 30}, {4, 30},
            {0, 30}, {0, 10}, {0, 10}, {3, 30}, {0, 10}, {3, 10}, {3, 30}, {4, 30}, {1, 30}, {4, 30},
            {4, 30},
        };
        _load(_spiderInfo, int(sizeof(_spiderInfo) / sizeof(_spiderInfo[0])), 11);
    }
}

// A load replaces the schedule: the count is the new table's length, so the
// spawners only ever read entries that this load wrote. Spawner 0 keeps its
// place unless the new table is shorter.
void CSpiderManager::_load(const SpiderSpawnInfo* entries, int count, int spawner1Start)
{
    // A longer table loses its tail rather than writing past the schedule.
    if (count > SPIDER_SCHEDULE_MAX)
        count = SPIDER_SCHEDULE_MAX;
    for (int i = 0; i < count; i++)
        schedule[i] = entries[i];
    entryCount = count;
    // A start outside a short table falls back to entry 0, since the spawner reads its entry
    // before it checks for the wrap. The timers are left running.
    entryIndex[1] = spawner1Start < count ? spawner1Start : 0;
    if (entryIndex[0] >= count)
        entryIndex[0] = 0;
}

void CSpiderManager::_spawner(int k)
{
    // Before a load, and again after Init, there is no entry to read.
    if (entryCount <= 0)
        return;
    // The wait belongs to the current entry, and the index moves on before the spawn. With table 1
    // and scale 1, spawner 0 counts to 30 for entry 0 and then releases entry 1; entry 0 itself
    // first appears after the wrap.
    if (spawnTimer[k] < schedule[entryIndex[k]].interval) {
        spawnTimer[k] = static_cast<int32_t>(static_cast<float>(spawnTimer[k]) + FrameRateMgr_GetScale());
        return;
    }
    spawnTimer[k] = 0;
    entryIndex[k]++;
    if (entryIndex[k] >= entryCount)
        entryIndex[k] = 0;
    NewSpider(schedule[entryIndex[k]].type, k);
}

// Builds a spider at the entrance with the spawner's number, already facing its first path point,
// and files it by kind. Bad kinds, a missing graph or an entrance without a connection create
// nothing.
void CSpiderManager::NewSpider(SPIDER_TYPE kind, int spawner)
{
    if (kind < 0 || kind >= SPIDER_TYPE_NUM || !pathMgr)
        return;
    SharedPointer<CPathPoint> start = pathMgr->GetSpecialPoint(spawner);
    // A spider needs an entrance with a first segment to face and walk.
    if (!start || start->connections.empty())
        return;
    // The three needle kinds need the derived class, because they are shown as an effect and kept
    // out of the stamping tests.
    const bool needle = kind == SPIDER_NEEDLE_SMALL || kind == SPIDER_NEEDLE_MEDIUM || kind == SPIDER_NEEDLE_LARGE;
    SharedPointer<CNeedleSpider> needleSpider;
    SharedPointer<CSpider> spider;
    if (needle) {
        // Both pointers share one object: the base pointer serves the common set-up below and the
        // typed one goes into the needle list.
        needleSpider = ObjectFactory::GetObject<CNeedleSpider>();
        spider = needleSpider;
    } else {
        spider = ObjectFactory::GetObject<CSpider>();
    }
    if (!spider)
        return;
    spider->type = kind;
    if (!needle) {
        // First entries of the matching animation tables, so that the spider has a model before
        // its first update. The -1 entries belong to needle kinds, which skip this.
        static const int kFirstModel[SPIDER_TYPE_NUM] = {73, 73, 94, -1, -1, -1, 13};
        spider->LoadDataBank(kFirstModel[kind]);
    }
    spider->position = start->position;
    // Mode 3 gives every new spider the same speed whatever its kind; spiders already walking keep
    // theirs.
    spider->speed = speedMode == 3 ? uniformSpeed : spider_type_info[kind].speed;
    spider->size = spider_type_info[kind].size;
    // The check on the connections above is what allows this point to be used without a test.
    SharedPointer<CPathPoint> next = start->GetFirstConnectPoint();
    spider->SetTarget(next);
    KfVectorNNGL d;
    d.Set(next->position.x - start->position.x, next->position.y - start->position.y,
          next->position.z - start->position.z);
    d.w = 0.0f;
    // The initial heading matters because creeping turns gradually: with the default of +x the
    // spider would leave the entrance in a curve.
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (len > 0.0f) {
        d.x /= len;
        d.y /= len;
        d.z /= len;
    }
    spider->direction = d;
    if (needle)
        needleList.push_back(needleSpider);
    else
        aliveList.push_back(spider);
}

// ---------------------------------------------------------------------------
// Frame.

void CSpiderManager::Main()
{
    // The dying list goes first, so a spider that starts dying further down is not updated twice
    // in one frame.
    for (auto it = dyingList.begin(); it != dyingList.end();) {
        // A spider that turns dead during this pass stays listed until the next frame, drawn with
        // zero alpha.
        if ((*it)->state == SPIDER_STATE_DEAD) {
            it = dyingList.erase(it);
            continue;
        }
        (*it)->Main();
        ++it;
    }
    // While stopped, the timers keep their counts and spawning resumes where it left off. Spawning
    // before the loops below lets a new spider take its first step in the same frame.
    if (!spawnStop) {
        _spawner(0);
        _spawner(1);
    }
    for (auto it = aliveList.begin(); it != aliveList.end();) {
        (*it)->Main();
        // Here dying means that the path ended, as stamped spiders have already been moved by the
        // kill pass. It brings no score and no splat.
        if ((*it)->state == SPIDER_STATE_DYING) {
            // Added to the new list before leaving the old one, so that the spider always has an
            // owner.
            dyingList.push_back(*it);
            it = aliveList.erase(it);
            continue;
        }
        ++it;
    }
    for (auto it = needleList.begin(); it != needleList.end();) {
        (*it)->Main();
        if ((*it)->state == SPIDER_STATE_DYING) {
            dyingList.push_back(SharedPointer<CSpider>(*it));
            it = needleList.erase(it);
            continue;
        }
        ++it;
    }
}

// Tests the ground plane alone, so a spider in mid-hop can be hit too. The edges themselves do not
// count: with size 0.9 and an area from 0 to 2, x must lie strictly between -1.125 and 3.125.
bool CSpiderManager::IsInArea(const CSpider& spider, const Rect& area)
{
    const float reach = kReach * spider.size;
    const float x = spider.position.x;
    const float z = spider.position.z;
    return area.xMin - reach < x && x < area.xMax + reach && area.zMin - reach < z && z < area.zMax + reach;
}

void CSpiderManager::_addSplat(const CSpider& spider)
{
    // Past the 200th kill the oldest slot is used again, as a new splat.
    const int k = nextSplat % SPIDER_SPLAT_MAX;
    SpiderSplat& p = splat[k];
    // Raises each new splat by a tiny amount, so overlapping splats do not share a depth and the
    // newer one lies on top.
    splatDepthBias += 0.0000001f;
    p.position.Set(spider.position.x, splatDepthBias - 0.1f, spider.position.z);
    p.scale.Set(spider.size, spider.size, spider.size);
    p.active = 1;
    p.rotation[0] = 0;
    // The same quarter turn as for the spider's model, so the splat points the way the spider was
    // walking.
    p.rotation[1] = Spider_HeadingYaw(spider.direction) - 16384;
    p.rotation[2] = 0;
    // A slot used for the first time still has the age and alpha from Init; a reused one may be
    // faded and has to start afresh.
    if (nextSplat >= SPIDER_SPLAT_MAX) {
        p.age = 0;
        p.alpha = 1.0f;
    }
    // Counts all splats and is not wrapped, which is how the test above tells a reused slot from a
    // new one.
    nextSplat++;
}

// Stamps the ordinary spiders inside the area and returns the points, with the number of kills
// left in lastKillCount. One small and one golden spider give 6 points and 2 kills.
int CSpiderManager::_killSpiderInArea(float xMin, float zMin, float xMax, float zMax)
{
    // The area stores both x limits before both z limits, unlike the parameter order.
    const Rect area = {xMin, xMax, zMin, zMax};
    int score = 0;
    int kills = 0;
    for (auto it = aliveList.begin(); it != aliveList.end();) {
        CSpider& s = **it;
        if (!IsInArea(s, area)) {
            ++it;
            continue;
        }
        // Without this flag the dying spider would vanish with no splash.
        s.stamped = 1;
        // The kind is read from the size: small and medium are worth 1 point, golden 5, and life
        // none.
        if (sizeIs(s.size, 0.5f) || sizeIs(s.size, 0.9f)) {
            score += 1;
            kills += 1;
            _addSplat(s);
        } else if (sizeIs(s.size, 1.3f)) {
            score += 5;
            kills += 1;
            _addSplat(s);
            PedalSeStart(-1, SPIDER_SE_GOLDEN, 1.0f);
        } else if (sizeIs(s.size, 1.1f)) {
            // A life spider counts as a kill but scores nothing. The flag and position are
            // recorded for whoever grants the reward.
            kills += 1;
            lifeStamped = 1;
            lifePosition = s.position;
            _addSplat(s);
        }
        s.state = SPIDER_STATE_DYING;
        // The fade runs on this timer, which until now counted the spider's walking time.
        s.timer = 0;
        dyingList.push_back(*it);
        it = aliveList.erase(it);
    }
    // Overwritten on every call, including with 0 when nothing was hit, so it describes just the
    // latest stamp.
    lastKillCount = kills;
    return score;
}

// Counts without harming: needle spiders under a foot stay in their list and go on walking, so the
// same one is counted again on the next call.
int CSpiderManager::_needleInArea(const Rect& area) const
{
    int n = 0;
    for (const SharedPointer<CNeedleSpider>& s : needleList)
        if (IsInArea(*s, area))
            n++;
    return n;
}

int CSpiderManager::NeedleSpiderInAreaP1(Rect& area)
{
    return _needleInArea(area);
}

int CSpiderManager::NeedleSpiderInAreaP2(Rect& area)
{
    return _needleInArea(area);
}

// Recomputes the highlight from scratch, so it has to be called again whenever the foot moves.
void CSpiderManager::ExecuteIfSpiderIsInFootArea(Rect& area)
{
    for (SharedPointer<CSpider>& s : aliveList) {
        if (IsInArea(*s, area)) {
            if (stampable(s->size))
                s->highlight = 1;
        } else {
            s->highlight = 0;
        }
    }
}

// Both feet are tested together. Two calls of the single-area version would not do, as the second
// would clear the highlights set by the first.
void CSpiderManager::ExecuteIfSpiderIsInFootArea(Rect& area1, Rect& area2)
{
    for (SharedPointer<CSpider>& s : aliveList) {
        if (IsInArea(*s, area1) || IsInArea(*s, area2)) {
            if (stampable(s->size))
                s->highlight = 1;
        } else {
            s->highlight = 0;
        }
    }
}

void CSpiderManager::AliveSpiderJump(const KfVectorNNGL& centre, float range)
{
    (void)range;
    auto hop = [&centre](CSpider& s) {
        // A spider running away must not be pulled back into a hop, since landing would return it
        // to the path.
        if (s.subState == SPIDER_SUB_ESCAPE)
            return;
        const float dx = s.position.x - centre.x;
        const float dy = s.position.y - centre.y;
        const float dz = s.position.z - centre.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d <= kJumpReach && s.subState != SPIDER_SUB_JUMP) {
            // The hop weakens with the square of the distance: 1.6 at the centre, 1.2 at 15 units
            // and 0 at 30.
            const float v = kJumpSpeed * (1.0f - d * d / (kJumpReach * kJumpReach));
            s.jumpSpeed = v;
            // Kept apart from the changing speed because the landing test compares the two.
            s.jumpLaunchSpeed = v;
            s.subState = SPIDER_SUB_JUMP;
            s.timer = 0;
        }
    };
    for (SharedPointer<CSpider>& s : aliveList)
        hop(*s);
    for (SharedPointer<CNeedleSpider>& s : needleList)
        hop(*s);
}

// Final for the spiders present: the hop code passes over them and their own update does not leave
// this sub-state. Later spawns still creep unless spawnStop is set.
void CSpiderManager::AliveSpiderEscape()
{
    for (SharedPointer<CSpider>& s : aliveList)
        s->subState = SPIDER_SUB_ESCAPE;
    for (SharedPointer<CNeedleSpider>& s : needleList)
        s->subState = SPIDER_SUB_ESCAPE;
}

void CSpiderManager::Draw()
{
    HyEnv* env = g_EnvMgr ? g_EnvMgr->SetEnv(5) : nullptr;
    if (env) {
        env->_stackAttribute();
        if (HyAttribute* a = env->GetCurrentAttribute())
            a->m_sortPriority = 127;
        // Placed before anything is drawn. The view looks steeply down at the field, so up is
        // given as -z, which puts smaller z at the top of the picture.
        if (HyCamera* c = env->m_camera) {
            c->SetPosition(5.0f, 50.0f, 20.0f);
            c->SetTarget(5.0f, 0.0f, 5.0f);
            c->SetUpVector(0.0f, 0.0f, -1.0f);
        }
    }
    // A virtual call, needed because this list mixes ordinary and needle spiders.
    for (SharedPointer<CSpider>& s : dyingList)
        s->Draw();
    for (SharedPointer<CSpider>& s : aliveList)
        s->Draw();
    for (SharedPointer<CNeedleSpider>& s : needleList)
        s->DrawNeedleSpider();
    const float sc = FrameRateMgr_GetScale();
    env = g_EnvMgr ? g_EnvMgr->SetEnv(5) : nullptr;
    for (SpiderSplat& p : splat) {
        if (p.age > 30) {
            // Held at 40 so that the age, stored in 8 bits, cannot run past its range while a
            // splat stays on the field.
            p.age = 40;
            if (env) {
                env->_stackAttribute();
                if (HyAttribute* a = env->GetCurrentAttribute())
                    a->_setControl(0xFFFFFFFFu, 9);
                env->_stackAttribute();
                if (HyAttribute* a = env->GetCurrentAttribute()) {
                    a->m_color[0] = a->m_color[1] = a->m_color[2] = 1.0f;
                    a->m_alpha = p.alpha;
                }
            }
            // Fades by 0.01 per drawing and stops at 0, so a splat is gone about 100 drawings
            // after its age passes 30.
            p.alpha = p.alpha - 0.01f > 0.0f ? p.alpha - 0.01f : 0.0f;
        }
        // A faded splat stays active, drawn with zero alpha, until its slot is claimed again.
        if (p.active) {
            p.age = static_cast<int8_t>(static_cast<float>(p.age) + sc);
            if (p.object && env) {
                KfRotationNNGL rot;
                rot.Set(p.rotation[0], p.rotation[1], p.rotation[2]);
                rot.reserved = 0;
                p.object->Draw(&p.position, &rot, &p.scale);
            }
        }
    }
}

// Releases the spiders, the splat copies and the graph. The schedule remains, but without a graph
// NewSpider creates nothing.
void CSpiderManager::Clear()
{
    aliveList.clear();
    dyingList.clear();
    needleList.clear();
    for (SpiderSplat& p : splat)
        PedalDestroyObject(p.object);
    pathMgr = SharedPointer<CPathManager>();
}
