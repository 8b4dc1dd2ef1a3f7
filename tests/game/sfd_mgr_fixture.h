// Test set-up of the movie manager: the movie library and movie system of the
// toolkit's movie tests, a file server whose "fsys+" device reads the movie
// files that the test writes under "sfd/", the KDX system the header analysis
// reads through, a settings manager with the region, language and attract
// sound of the test, and the manager under a task root. A frame runs the
// library's servers, the movie server, the file server and the manager's Main.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/app/config_mgr.h"
#include "game/app/jvs_flags.h"
#include "game/app/pause_mgr.h"
#include "game/app/sfd_mgr.h"
#include "middleware/kdx/lxci.h"
#include "system/iz_fileserver.h"
#include "system/iz_kdx_system.h"
#include "system/varn/iz_arcade_server.h"
#include "tests/toolkit/ml_sfd_movie_fixture.h"
#include "toolkit/movie/ml_sfd_analyze.h"
#include "toolkit/movie/ml_sfd_simple.h"
#include "toolkit/task/ml_task.h"

namespace sfdtest {

// A subtitle handed to the subtitle hook.
struct Shown {
    int32_t text;
    float frames;
    int frame;  // the test's frame count when it was handed over
    bool operator==(const Shown&) const = default;
};

inline std::vector<Shown>& shown() {
    static std::vector<Shown> list;
    return list;
}
inline int& frameCount() {
    static int count = 0;
    return count;
}
inline void recordSubTitle(int32_t text, float frames) { shown().push_back({text, frames, frameCount()}); }

inline int& currentMode() {
    static int mode = 0;
    return mode;
}
inline int modeOf() { return currentMode(); }

// A movie object whose display keeps no textures, for tests without a
// display; it counts the frames it is handed.
class TexturelessMovie : public MlSfdSimple {
public:
    using MlSfdSimple::MlSfdSimple;
    int CreateTexture() override { return 1; }
    void DestroyTexture() override {}
    void _setupFrame(void*, MwsfdFrmObj*) override { frames++; }
    int frames = 0;
};
inline MlSfdSimple* makeTexturelessMovie(const char* directory, const char* file) {
    return new TexturelessMovie(directory, file);
}

class SfdMgrTest : public MlSfdMovieEnv {
protected:
    void SetUp() override {
        MlSfdMovieEnv::SetUp();
        if (!ready()) {
            return;
        }
        ASSERT_EQ(mkdir((dir.path() + "/sfd").c_str(), 0755), 0);
        IzFileServerInitLibrary();
        ASSERT_EQ(IzFileServerInit(), 1);
        fileServer_ = true;
        // Without a host path the names stay relative to the stream reader's
        // root, the test's folder.
        ASSERT_EQ(IzFileServerAssign("fsys+", IZFS_DEVICE_HOST, "", IZFS_ACCESS_KDX), 1);
        IzKdxInitParameter parameter{};
        parameter.hostRoot = dir.path().c_str();
        parameter.maxOpenFile = 7;
        ASSERT_EQ(IzKdxSystemInit(&parameter, 0), 1);
        kdx_ = true;

        savedHaveJvs_ = bHaveJvs;
        savedRegion_ = IzArcadeServerGetSharedContext()->sysStatic.region;
        savedConfig_ = pConfigMgr;
        config_.Init(640, 480);
        config_.started = 1;
        pConfigMgr = &config_;
        setRegion(0, 0, 0);
        g_CPauseMgr.Init();
        shown().clear();
        frameCount() = 0;
        currentMode() = 0;
        SfdMgr_SetSubTitleHook(recordSubTitle);
        SfdMgr_SetCurrentModeHook(modeOf);

        beforeManager();
        if (HasFatalFailure()) {
            return;
        }
        root_ = new MlTask(&tasks_);
        mgr_ = new_SfdMgr(root_);
        ASSERT_EQ(pSfdMgr, mgr_);
    }
    void TearDown() override {
        delete root_;
        root_ = nullptr;
        SfdMgr_SetSubTitleHook(nullptr);
        SfdMgr_SetCurrentModeHook(nullptr);
        SfdMgr_SetMovieFactory(nullptr);
        if (savedConfig_ != &config_) {
            pConfigMgr = savedConfig_;
            bHaveJvs = savedHaveJvs_;
            IzArcadeServerGetSharedContext()->sysStatic.region = savedRegion_;
        }
        g_CPauseMgr.Init();
        if (ready()) {
            // Lets the movie server delete what it still counts down.
            for (int i = 0; i < 4; i++) {
                MlSfdSystemServer();
            }
        }
        if (kdx_) {
            IzKdxSystemFinish();
        }
        if (fileServer_) {
            IzFileServerFinish();
        }
        MlSfdMovieEnv::TearDown();
    }

    // Set-up that must come before the manager is made.
    virtual void beforeManager() {}

    void setRegion(int region, int language, int attractSound) {
        bHaveJvs = 1;
        IzArcadeServerGetSharedContext()->sysStatic.region = uint8_t(region);
        config_.settings->language = uint8_t(language);
        config_.settings->adverSound = uint8_t(attractSound);
    }
    // A 32 x 32 movie of the given number of frames, with a KDX sound
    // stream when asked, made once; empty when it cannot be encoded.
    static const sfdw::Bytes& movieOf(int frames, bool sound = false) {
        static std::map<std::pair<int, bool>, sfdw::Bytes> made;
        auto it = made.find({frames, sound});
        if (it == made.end()) {
            const std::vector<uint8_t> video = mwtest::EncodeVideo(32, 32, frames);
            sfdw::Bytes bytes;
            if (!video.empty()) {
                bytes = closedSfd(video, 32, 32, frames, sound);
                bytes.resize(std::max<size_t>(bytes.size(), ML_SFD_ANALYZE_SIZE), 0);
            }
            it = made.emplace(std::make_pair(frames, sound), std::move(bytes)).first;
        }
        return it->second;
    }
    // Writes a movie file for movie number n.
    void writeMovie(int n, const sfdw::Bytes& bytes) {
        hostFile(std::string("sfd/") + SfdNameTbl[n], std::string(bytes.begin(), bytes.end()));
    }
    // One frame of the game: the servers, then the manager's Main.
    // A frame's passes; the file read a pass asked for is finished before the
    // next (on this thread when the reader thread has not taken it), so a
    // starved reader thread cannot fall behind the frames a test counts.
    void frame() {
        step();
        IzFileServerExecute();
        IzKdxSystemExecute();
        lxCiFinishPending();
        frameCount()++;
        mgr_->Main();
    }
    template <class F> bool frameUntil(F pred, int frames = 600) {
        for (int i = 0; i < frames && !pred(); i++) {
            frame();
        }
        return pred();
    }
    // Loads movie n into the slot and runs frames until it stands by.
    bool loadStandby(int slot, int n, eSfdType type = SFD_TYPE_FULL) {
        mgr_->Load(slot, n, 0, type);
        return frameUntil([&] { return mgr_->slot[slot].state == SFD_STATE_STANDBY; });
    }
    // Starts a standing-by slot and runs frames until its first frame is ready.
    bool playReady(int slot) {
        SfdMgr_Play(slot);
        return frameUntil([&] {
            return mgr_->slot[slot].state == SFD_STATE_PLAYING && mgr_->slot[slot].movie->TestStatus(ML_SFD_FLAG_READY);
        });
    }
    MlSfdSimple* movie(int slot) { return mgr_->slot[slot].movie; }

    MlTaskSystem tasks_;
    MlTask* root_ = nullptr;
    CSfdMgr* mgr_ = nullptr;
    CConfigMgr config_;

private:
    bool fileServer_ = false;
    bool kdx_ = false;
    int32_t savedHaveJvs_ = 0;
    uint8_t savedRegion_ = 0;
    CConfigMgr* savedConfig_ = &config_;
};

}  // namespace sfdtest
