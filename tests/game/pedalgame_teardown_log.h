// Owned objects of the pedal games that write their release into one shared
// list of events: a model copy when it is handed to the object manager, a
// cell-sprite scene, texture crops, an effect trunk or package when it is
// deleted, and a task when it is destroyed. A game's teardown order is then
// the list.
#pragma once

#include <string>
#include <vector>

#include "game/hud/cs_player.h"
#include "game/render/avp_vizovezo.h"
#include "game/stage/trunk.h"
#include "graphics/hy_object3d.h"
#include "spangle/cellsprite/cs_data.h"
#include "toolkit/task/ml_task.h"

namespace teardown {

struct Log {
    std::vector<std::string> events;
    int count(const std::string& name) const
    {
        int n = 0;
        for (const std::string& e : events)
            n += e == name;
        return n;
    }
};

// A model copy that logs each hand-over to the object manager.
class LoggedModel : public HyObject3D {
public:
    LoggedModel(Log* log, std::string name) : name(std::move(name)), log_(log) {}
    void Destroy() override
    {
        log_->events.push_back(name);
        HyObject3D::Destroy();
    }
    const std::string name;

private:
    Log* log_;
};

// An owned object of class Base that logs its deletion under its name.
template <class Base>
class Logged : public Base {
public:
    template <class... Args>
    Logged(Log* log, std::string name, Args... baseArgs)
        : Base(baseArgs...), log_(log), name_(std::move(name))
    {
    }
    ~Logged() override { log_->events.push_back(name_); }

private:
    Log* log_;
    std::string name_;
};

using LoggedScene = Logged<CellSprite::CScene>;
using LoggedCrops = Logged<CCsTextureCrops>;
// A trunk on the scene kit's heap, as the games make them.
using LoggedTrunk = Logged<CTrunk>;
using LoggedPackage = Logged<CAvpVizovezo>;

}  // namespace teardown
