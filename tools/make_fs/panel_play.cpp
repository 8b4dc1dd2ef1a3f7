#include "tools/make_fs/panel_play.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "game/app/my_app.h"
#include "game/app/startup.h"
#include "graphics/kf_varn/kf_notify.h"
#include "system/iz_error.h"
#include "system/varn/iz_application_varn.h"
#include "system/varn/iz_timer.h"
#include "tools/make_fs/photo.h"
#include "tools/make_fs/replay.h"
#include "varenholt/jvs/vh_jvs.h"

namespace panelplay {

namespace {

// The board's gun channels for a sight position, through the game's own
// calibration in force: the sight lands where the panel aims it.
bool _gunRaw(int player, int x, int y, uint16_t* rawX, uint16_t* rawY) {
    unsigned short rx = 0, ry = 0;
    const bool ok = replay::GunRawFor(player, x, y, &rx, &ry);
    *rawX = rx;
    *rawY = ry;
    return ok;
}

void _event(const union _XEvent& event, void* context) { static_cast<VhPanel*>(context)->Event(event); }
void _frame(void* context) { static_cast<VhPanel*>(context)->Frame(); }

// The folder as an absolute path without links or dots, so that the line
// naming a photograph tells a person where it is ("." would name the game's
// working folder, which they do not see); the name as given if that fails.
std::string _absoluteFolder(const std::string& folder) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(folder, error);
    if (error) {
        return folder;
    }
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path.string() : resolved.string();
}

// The first name "screen-N.ppm" after the last one taken that no file in
// the folder has: photographs of earlier starts are kept.
std::string _freePhotoName(const std::string& folder, int* last) {
    for (;;) {
        const std::string path = folder + "/screen-" + std::to_string(++*last) + ".ppm";
        struct stat st;
        if (stat(path.c_str(), &st) != 0) {
            return path;
        }
    }
}

}  // namespace

Session::Session(VhJvsNode& node, std::string folder, std::function<void()> eachFrame)
    : panel_(node, _gunRaw), folder_(_absoluteFolder(folder)), eachFrame_(std::move(eachFrame)) {
    panel_.Print(stderr);
    const IzWindowInputHook hook = {_event, _frame, &panel_};
    IzApplicationSetWindowInputHook(&hook);
    AppCallSetRecorder(this);
}

Session::~Session() {
    AppCallSetRecorder(nullptr);
    IzApplicationSetWindowInputHook(nullptr);
}

bool Session::Call(const char* name) {
    if (std::string(name) != "glXSwapBuffers") {
        return true;
    }
    while (panel_.TakePhotoRequest()) {
        const std::string path = _freePhotoName(folder_, &shots_);
        if (myapp && photo::Save(path, myapp->_width, myapp->_height)) {
            std::fprintf(stderr, "play: photograph %s\n", path.c_str());
        } else {
            std::fprintf(stderr, "play: cannot write the photograph %s\n", path.c_str());
        }
    }
    if (eachFrame_) {
        eachFrame_();
    }
    return true;
}

int WithCabinet(const std::function<int(VhJvsChain&)>& play) {
    // Line by line, as standard error goes, so that a log of both (a pipe, a
    // file) keeps the order the game printed them in.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    KfInitNotify();
    _izErrorSystemInit();
    IzTimerSystemInitialize(nullptr);
    IzTimerInitialize(nullptr);
    IzTimerClear();
    int result = 0;
    {
        VhJvsChain ioBoard(1);
        ioBoard.Install();
        result = play(ioBoard);
    }
    IzTimerSystemFinish();
    _izErrorSystemFinish();
    return result;
}

int RunGame(int argc, char** argv, const std::string& folder, std::function<void()> eachFrame) {
    return WithCabinet([&](VhJvsChain& ioBoard) {
        Session panel(ioBoard.Node(0), folder, std::move(eachFrame));
        return TarqMain(argc, argv);
    });
}

}  // namespace panelplay
