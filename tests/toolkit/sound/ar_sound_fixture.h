// Test set-up of the sound layer: a global heap, a file server with the KDX
// device "bgm+" on a fresh folder, the output stand-in on its wall clock, and
// helpers that start the layer in its two halves around the KDX library.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "middleware/kdx/svm.h"
#include "system/iz_fileserver.h"
#include "system/iz_heap.h"
#include "system/iz_kdx_system.h"
#include "tests/common/test_env.h"
#include "tests/middleware/output_pacing.h"
#include "tests/system/iz_print_capture.h"
#include "toolkit/sound/ar_kdx_port.h"
#include "toolkit/sound/ar_system.h"
#include "varenholt/psmalsa/psmalsa.h"
#include "tests/common/zero_area.h"

class ArSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        area_.assign(16u << 20);
        heap_ = new IzHeap(area_.data(), static_cast<unsigned>(area_.size()), 32);
        previousHeap_ = IzHeapGetGlobal();
        IzHeapSetGlobal(heap_);
        psmalsa_SetDevice("");
        IzFileServerInitLibrary();
        ASSERT_EQ(IzFileServerInit(), 1);
        ASSERT_EQ(IzFileServerAssign("bgm+", IZFS_DEVICE_HOST, (dir_.path() + "/").c_str(), IZFS_ACCESS_KDX), 1);
    }
    void TearDown() override {
        SdSystem* system = _ArSystemGet();
        for (int i = 0; i < system->portCount && i < AR_PORT_TABLE_SIZE; i++) {
            ArKdxHandleDestroy(i);
        }
        if (kdxStarted_) {
            IzKdxSystemFinish();
        }
        ArSystemFinish();
        for (ArKdxPort*& port : system->ports) {
            delete port;
            port = nullptr;
        }
        std::memset(system, 0, sizeof(*system));
        IzFileServerFinish();
        psmalsa_SetDevice("default");
        IzHeapSetGlobal(previousHeap_);
        delete heap_;
    }

    static tagArInitParameter parameter(int ports) {
        tagArInitParameter p{};
        p.portCount = ports;
        p.userWord = 0x1234;
        p.se.maxPackages = 4;
        p.se.unitCount = 16;
        p.se.heapWorkSize = 256;
        p.se.systemAllocator = 1;
        return p;
    }

    // Both halves with the KDX library started between them.
    void start(int ports, int maxOpenFile) {
        tagArInitParameter p = parameter(ports);
        ASSERT_EQ(ArSystemInitBegin(&p), 0);
        IzKdxInitParameter kdx{};
        kdx.maxOpenFile = maxOpenFile;
        ASSERT_EQ(IzKdxSystemInit(&kdx, 0), 1);
        kdxStarted_ = true;
        ASSERT_EQ(ArSystemInitEnd(), 0);
    }

    // One playback pass of the KDX library and one sound-layer step.
    static void frame() {
        SVM_ExecSvrFunc(SVM_SVTYPE_VSYNC);
        ArServerExecute();
    }

    // Frames until pred holds; false when it never does. Each frame finishes
    // the file reads it asked for. With the output run by the test
    // (kdxtt::ManualOutput), each frame is then followed by one output
    // period. Otherwise the output follows the wall clock, and only a
    // predicate the frames and reads settle alone (a stream getting ready to
    // play) may be waited for.
    template <class F> static bool runUntil(F pred, int frames = 4000) {
        for (int i = 0; i < frames; i++) {
            if (pred()) {
                return true;
            }
            frame();
            lxCiFinishPending();
            if (kdxtt::ManualOutput::Get().On()) {
                kdxtt::ManualOutput::Get().Period();
            }
        }
        return pred();
    }

    void writeFile(const std::string& name, const std::string& bytes) {
        FILE* f = fopen((dir_.path() + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }

    testenv::TempDir dir_;
    IzPrintCapture capture_;
    bool kdxStarted_ = false;

private:
    testarea::ZeroArea<> area_;
    IzHeap* heap_ = nullptr;
    IzHeap* previousHeap_ = nullptr;
};
