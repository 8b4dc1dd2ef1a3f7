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

class LoggedScene : public CellSprite::CScene {
public:
    LoggedScene(Log* log, std::string name) : log_(log), name_(std::move(name)) {}
    ~LoggedScene() override { log_->events.push_back(name_); }

private:
    Log* log_;
    std::string name_;
};

class LoggedCrops : public CCsTextureCrops {
public:
    LoggedCrops(Log* log, std::string name) : log_(log), name_(std::move(name)) {}
    ~LoggedCrops() override { log_->events.push_back(name_); }

private:
    Log* log_;
    std::string name_;
};

// A trunk on the scene kit's heap, as the games make them.
class LoggedTrunk : public CTrunk {
public:
    LoggedTrunk(Log* log, const char* name) : CTrunk(1.0f), log_(log), name_(name) {}
    ~LoggedTrunk() override { log_->events.push_back(name_); }

private:
    Log* log_;
    const char* name_;
};

class LoggedPackage : public CAvpVizovezo {
public:
    LoggedPackage(Log* log, std::string name) : log_(log), name_(std::move(name)) {}
    ~LoggedPackage() override { log_->events.push_back(name_); }

private:
    Log* log_;
    std::string name_;
};

}  // namespace teardown
