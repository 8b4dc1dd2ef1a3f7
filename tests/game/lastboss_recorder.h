// A last-boss phase object for tests: it records every call it receives,
// tagged with the last-boss phase it was made for ("Init@2"), counts the
// objects made and deleted, and can fill the owner's gauge in its Main.
#pragma once

#include <string>
#include <vector>

#include "game/minigame/lastboss/last_boss.h"

namespace lbtest {

struct Log {
    std::vector<std::string> calls;
    int made[5] = {};
    int deleted = 0;
    bool fillGauge = false;  // Main fills the whole gauge
    static Log*& current()
    {
        static Log* l = nullptr;
        return l;
    }
};

class RecordingBoss : public CBaseBoss {
public:
    explicit RecordingBoss(CMiniGame* o) : owner(o), made(o->subPhase)
    {
        if (made >= 0 && made < 5)
            Log::current()->made[made]++;
    }
    ~RecordingBoss() override { Log::current()->deleted++; }
    void Init() override { log("Init"); }
    void InitDraw() override { log("InitDraw"); }
    void ReadyLogic() override { log("ReadyLogic"); }
    void ReadyDraw() override { log("ReadyDraw"); }
    void ReTryLogic() override { log("ReTryLogic"); }
    void ReTryDraw() override { log("ReTryDraw"); }
    void SuccessLogic() override { log("SuccessLogic"); }
    void SuccessDraw() override { log("SuccessDraw"); }
    void FailLogic() override { log("FailLogic"); }
    void FailDraw() override { log("FailDraw"); }
    void CloseLogic() override { log("CloseLogic"); }
    void CloseDraw() override { log("CloseDraw"); }
    void ResultLogic() override { log("ResultLogic"); }
    void ResultDraw() override { log("ResultDraw"); }
    void Clear() override { log("Clear"); }
    void ClearDraw() override { log("ClearDraw"); }
    void Main() override
    {
        log("Main");
        if (Log::current()->fillGauge)
            owner->IncSuccessGauge(0, 1.0f, nullptr, 0, 0, 0);
    }
    void Draw() override { log("Draw"); }

    static CBaseBoss* make(CMiniGame* o) { return new RecordingBoss(o); }

    CMiniGame* owner;
    int made;

private:
    void log(const char* what) { Log::current()->calls.push_back(std::string(what) + "@" + std::to_string(made)); }
};

}  // namespace lbtest
