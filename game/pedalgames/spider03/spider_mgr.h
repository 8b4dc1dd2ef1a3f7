// The owner of every spider of game 15 in play: spawns them on a schedule at
// the path graph's entrances, runs and draws them, judges the players'
// stamps, counts and marks the spiders under a foot, makes them hop around a
// stamp, calls them off, and leaves a fading splat where each one died.
#pragma once

#include <cstdint>
#include <list>

#include "game/pedalgames/shared_pointer.h"
#include "game/pedalgames/spider03/spider.h"
#include "game/pedalgames/spider03/spider_path.h"
#include "graphics/kf_varn/kf_vector.h"

class HyObject3D;

// A foot area on the floor.
struct Rect {
    float xMin;
    float xMax;
    float zMin;
    float zMax;
};

inline constexpr int SPIDER_SCHEDULE_MAX = 500;
inline constexpr int SPIDER_SPLAT_MAX = 200;
inline constexpr int SPIDER_SE_GOLDEN = 1023054;

// One entry of a spawn schedule: the kind and the wait before the next one.
struct SpiderSpawnInfo {
    int32_t type;
    int32_t interval;
};

// A fading mark on the floor where a stamped spider died.
struct SpiderSplat {
    HyObject3D* object;
    KfVectorNNGL position;
    int32_t rotation[3];
    KfVectorNNGL scale;
    int32_t active;
    int8_t age;
    float alpha;
};

class CSpiderManager {
public:
    CSpiderManager();
    virtual ~CSpiderManager();
    CSpiderManager(const CSpiderManager&) = delete;
    CSpiderManager& operator=(const CSpiderManager&) = delete;

    void Init();
    void LinkToPathMgr(SharedPointer<CPathManager>& graph);
    // Loads the schedule the name selects: its 7th character '1' to '9', or
    // else a first character 'l'; any other name changes nothing.
    void CreateSpider(const char* name);
    // One spider of `kind` at the entrance of `spawner`.
    void NewSpider(SPIDER_TYPE kind, int spawner);

    virtual void Main();
    virtual void Draw();

    // Stamps the area: kills the alive spiders inside it, returns the score
    // and leaves the number killed in lastKillCount.
    int _killSpiderInArea(float xMin, float zMin, float xMax, float zMax);
    int NeedleSpiderInAreaP1(Rect& area);
    int NeedleSpiderInAreaP2(Rect& area);
    void ExecuteIfSpiderIsInFootArea(Rect& area);
    void ExecuteIfSpiderIsInFootArea(Rect& area1, Rect& area2);
    // Spiders within 30 units of `centre` hop; `range` is not used.
    void AliveSpiderJump(const KfVectorNNGL& centre, float range);
    void AliveSpiderEscape();
    void Clear();

    // Inside the area grown by the spider's reach (1.25 x its size).
    static bool IsInArea(const CSpider& spider, const Rect& area);

    std::list<SharedPointer<CSpider> > aliveList;
    std::list<SharedPointer<CSpider> > dyingList;
    std::list<SharedPointer<CNeedleSpider> > needleList;
    CSpiderGroup group[2];
    SharedPointer<CPathManager> pathMgr;
    int32_t spawnTimer[2];
    SpiderSpawnInfo schedule[SPIDER_SCHEDULE_MAX];
    int32_t entryCount;
    int32_t entryIndex[2];
    uint8_t spawnStop;
    uint8_t lifeStamped;
    KfVectorNNGL lifePosition;
    int32_t lastKillCount;
    int8_t speedMode;
    float uniformSpeed;
    SpiderSplat splat[SPIDER_SPLAT_MAX];
    int32_t nextSplat;
    float splatDepthBias;

private:
    void _spawner(int k);
    void _load(const SpiderSpawnInfo* entries, int count, int spawner1Start);
    void _addSplat(const CSpider& spider);
    int _needleInArea(const Rect& area) const;
};
