// Test helper for the application object on a real display: an application
// whose frames run a script.
#pragma once

#include <gtest/gtest.h>

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <functional>

#include "system/varn/iz_application_varn.h"

class ScriptedApp : public VadevApplication {
public:
    explicit ScriptedApp(int width = 0, int height = 0, int frameRate = 0)
        : VadevApplication(nullptr, width, height, 0, 0, frameRate, 0, nullptr) {}

    Display* display() const { return reinterpret_cast<Display*>(_pDisplay); }

    bool OneTimeSceneInit() override {
        if (onOneTimeSceneInit) {
            onOneTimeSceneInit();
        }
        return VadevApplication::OneTimeSceneInit();
    }
    bool Initialize() override {
        bool result = VadevApplication::Initialize();
        if (onInitialize) {
            onInitialize();
        }
        return result;
    }
    // Runs the frame's script; the loop ends after frame lastFrame.
    bool Process() override {
        ++frames;
        if (onFrame) {
            onFrame(frames);
        }
        if (frames >= lastFrame) {
            _bQuit = 1;
        }
        return VadevApplication::Process();
    }
    bool Finalize() override {
        if (onFinalize) {
            onFinalize();
        }
        return VadevApplication::Finalize();
    }

    // Runs after the system start inside Create (which resets the printing).
    std::function<void()> onOneTimeSceneInit;
    std::function<void()> onInitialize;
    std::function<void(int)> onFrame;
    std::function<void()> onFinalize;
    int frames = 0;
    int lastFrame = 1;
};
