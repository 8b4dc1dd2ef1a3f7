// Event-script test rig: a writer of small scripts in the stored format and
// an interpreter task under its own task tree, stepped frame by frame.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "game/app/evt_mgr.h"
#include "toolkit/task/ml_task.h"

// One script word: an int as it is, a float as its bit pattern.
struct EvtWord {
    int32_t w;
    EvtWord(int v) : w(v) {}
    EvtWord(float f) { std::memcpy(&w, &f, sizeof w); }
    EvtWord(double d) : EvtWord(float(d)) {}
};

class EvtScript {
public:
    // Appends {op, n, args}; returns the word offset of the command.
    size_t Cmd(int op, std::initializer_list<EvtWord> args = {})
    {
        size_t at = words.size();
        words.push_back(op);
        words.push_back(int32_t(args.size()));
        for (const EvtWord& a : args)
            words.push_back(a.w);
        return at;
    }
    const int32_t* Data() const { return words.data(); }
    const int32_t* At(size_t offset) const { return words.data() + offset; }
    // Word offset of a context's current command (-1 for none).
    long OffsetOf(const int32_t* current) const { return current ? long(current - words.data()) : -1; }

    std::vector<int32_t> words;
};

// An interpreter under a root task; Frame() runs Pre and Main once.
struct EvtRig {
    struct Root : MlTask {
        explicit Root(MlTaskSystem* s) : MlTask(s) {}
    };
    MlTaskSystem system;
    Root* root;
    CEvtMgr* mgr;

    EvtRig() : root(new Root(&system)), mgr(new_EvtMgr(root)) {}
    ~EvtRig() { delete root; }

    // Starts the script in the main context at its first word.
    void Start(const EvtScript& s) { mgr->main.current = s.Data(); }
    void Frame()
    {
        mgr->Pre();
        mgr->Main();
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; i++)
            Frame();
    }
};

#include <cstdarg>
#include <cstdio>
#include <string>

#include "game/app/frame_rate_mgr.h"
#include "game/app/game_links.h"

namespace evttest {

// Stand-ins of the managers that are not built yet and of the sound calls:
// each call is written to `log`; queries answer from the fields.
struct Stand {
    std::vector<std::string> log;
    int enemies = 0;         // 1: the enemy manager exists
    int activeEnemies = 0;
    int pressure = 0;
    float nearest = 1.0e8f;
    int moviePlaying = 0;
    int bossStage = 0;
    int bossEnded[3] = {0, 0, 0};
    int acrEnded = 0;
    int acrLoops = 0;

    void rec(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        char buf[160];
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(buf, sizeof buf, fmt, ap);
        va_end(ap);
        log.push_back(buf);
    }
    // The entries of log that begin with prefix.
    std::vector<std::string> calls(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& s : log)
            if (s.compare(0, prefix.size(), prefix) == 0)
                out.push_back(s);
        return out;
    }
};

inline Stand* g_stand = nullptr;

inline EvtLinks RecordingLinks()
{
    EvtLinks l{};
    l.enemyKillZakoAll = [] { g_stand->rec("killZakoAll"); };
    l.enemyDeleteVizovezoAll = [] { g_stand->rec("deleteVizovezoAll"); };
    l.bossVanish = [] { g_stand->rec("bossVanish"); };
    l.enemyKillBloodEffect = [] { g_stand->rec("killBlood"); };
    l.enemySetScriptHold = [](int on) { g_stand->rec("hold %d", on); };
    l.enemySetSceneReset = [] { g_stand->rec("sceneReset"); };
    l.enemySetSceneStart = [] { g_stand->rec("sceneStart"); };
    l.enemyStartCrossFade = [] { g_stand->rec("enemyStartCF"); };
    l.enemyFinishCrossFade = [] { g_stand->rec("enemyFinishCF"); };
    l.enemyKillEffectChildren = [] { g_stand->rec("killEffectChildren"); };
    l.enemyExists = [] { return g_stand->enemies; };
    l.enemyActiveCount = [] { return g_stand->activeEnemies; };
    l.enemyPressure = [] { return g_stand->pressure; };
    l.enemyNearestDistance = [] { return g_stand->nearest; };
    l.bossStageStart = [](int n) { g_stand->rec("bossStageStart %d", n); };
    l.bossStageGo = [] { g_stand->rec("bossStageGo"); };
    l.bossStageExists = [] { return g_stand->bossStage; };
    l.bossStageEnded = [](int which) { return g_stand->bossEnded[which]; };
    l.bossStageKill = [] { g_stand->rec("bossStageKill"); };
    l.bossStageMessage = [](int m, int* v) { g_stand->rec("bossStageMessage %d %d", m, *v); };
    l.bgSetClear = [] { g_stand->rec("bgClear"); };
    l.bgAddModel = [](int b, int e, const float* p, const float* r, float u, float v) {
        g_stand->rec("bgModel %d %d %g %g %g %g %g %g %g %g", b, e, p[0], p[1], p[2], r[0], r[1], r[2], u, v);
    };
    l.bgClearVodozuvi = [](int k) { g_stand->rec("bgClearVodozuvi %d", k); };
    l.bgDeleteVodozuviAll = [] { g_stand->rec("bgDeleteVodozuviAll"); };
    l.bgSetSortKey = [](uint16_t k) { g_stand->rec("bgSortKey %u", unsigned(k)); };
    l.bgStartCrossFade = [] { g_stand->rec("bgStartCF"); };
    l.bgFinishCrossFade = [] { g_stand->rec("bgFinishCF"); };
    l.articleKillAll = [] { g_stand->rec("articleKillAll"); };
    l.articleStartCrossFade = [] { g_stand->rec("articleStartCF"); };
    l.articleFinishCrossFade = [] { g_stand->rec("articleFinishCF"); };
    l.acrCreate = [](const int32_t* r) {
        g_stand->rec("acrCreate %d %d %d %d %d %d %d %d %d %d", r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8],
                     r[15]);
        return 1;
    };
    l.acrKillAll = [] {
        g_stand->rec("acrKillAll");
        return 1;
    };
    l.acrKillFromID = [](int id) {
        g_stand->rec("acrKill %d", id);
        return 1;
    };
    l.acrSendMessage = [](int id, int m, int v) { g_stand->rec("acrMessage %d %d %d", id, m, v); };
    l.acrIsEnd = [](int) { return g_stand->acrEnded; };
    l.acrLoopNum = [](int) { return g_stand->acrLoops; };
    l.acrStartCrossFade = [] { g_stand->rec("acrStartCF"); };
    l.acrFinishCrossFade = [] { g_stand->rec("acrFinishCF"); };
    l.fogSet = [](float r, float g, float b, float n, float f, int on, float frames) {
        g_stand->rec("fogSet %g %g %g %g %g %d %g", r, g, b, n, f, on, frames);
    };
    l.fogOff = [] { g_stand->rec("fogOff"); };
    l.reflectIsReflect = [] { return 1; };
    l.reflectSlotActive = [](int) { return 1; };
    l.reflectStopSlot = [](int s) { g_stand->rec("reflectStop %d", s); };
    l.reflectSwitch = [](int s, int on) { g_stand->rec("reflectSwitch %d %d", s, on); };
    l.crossFadePass = [](int on, float blend) { g_stand->rec("crossFadePass %d %.4f", on, blend); };
    l.blurOff = [] { g_stand->rec("blurOff"); };
    l.screenEffectsOff = [] { g_stand->rec("screenEffectsOff"); };
    l.movieIsPlay = [](int) { return g_stand->moviePlaying; };
    return l;
}

inline GameMgrLinks RecordingSound()
{
    GameMgrLinks g{};
    g.seStart = [](int slot, int id, float v) { g_stand->rec("seStart %d %d %g", slot, id, v); };
    g.seStop = [](int slot) { g_stand->rec("seStop %d", slot); };
    g.streamStart = [](int ch, int id) { g_stand->rec("streamStart %d %d", ch, id); };
    g.streamStop = [](int ch) { g_stand->rec("streamStop %d", ch); };
    return g;
}

// An interpreter with the recording stand-ins installed and a frame-rate
// manager whose scale the test sets.
struct Rig : EvtRig {
    Stand stand;
    CFrameRateMgr rate;

    Rig()
    {
        g_stand = &stand;
        EvtLinks l = RecordingLinks();
        EvtLinks_Install(&l);
        GameMgrLinks g = RecordingSound();
        GameLinks_Install(&g);
        rate.frameScale = 1.0f;
        pFrameRateMgr = &rate;
    }
    ~Rig()
    {
        delete root;
        root = nullptr;
        pFrameRateMgr = nullptr;
        EvtLinks_Install(nullptr);
        GameLinks_Install(nullptr);
        g_stand = nullptr;
    }
    // Runs one command's handler on the main context.
    int Run(const int32_t* cmd) { return g_EvtCommandTable[cmd[0]](mgr, &mgr->main, cmd); }
};

}  // namespace evttest
