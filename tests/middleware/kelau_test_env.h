// Test side of the cue-based audio: cue sheets built from rows, an audio
// object over a test renderer, stepping on the test's thread or a renderer
// thread pulling blocks in the background.
#pragma once
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "middleware/audio/kelau_cue.h"
#include "middleware/audio/kelau_cue_sheet.h"
#include "middleware/audio/kelau_obj.h"
#include "middleware/audio/kelau_player.h"
#include "middleware/audio/kelau_synth.h"
#include "middleware/audio/kelau_utility.h"
#include "middleware/audio/kelau_voice_manager.h"
#include "tests/common/wait_until.h"
#include "tests/middleware/csb_writer.h"
#include "tests/middleware/fs_test_helpers.h"
#include "tests/middleware/kelsr_test_voice.h"

namespace kelautest {

// A mono 16-bit LPCM element of the samples: a WAVE file in a one-region
// table, the region looping when asked.
inline csbtest::SoundElement Lpcm(const std::string& name, const std::vector<int16_t>& samples,
                                  uint32_t rate = 48000, bool loop = false)
{
    csbtest::SoundElement e;
    e.name = name;
    e.data = csbtest::RegionTable({kelsrtest::LpcmWave(samples, 1, rate)}, loop ? 0 : -1);
    e.format = 5;
    e.channels = 1;
    e.rate = rate;
    e.samples = (uint32_t)samples.size();
    return e;
}

inline std::vector<int16_t> Sine(size_t n, double freq, double amplitude, double rate = 48000.0)
{
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = (int16_t)std::lround(amplitude * std::sin(2.0 * M_PI * freq * (double)i / rate));
    return v;
}

// A primitive synth of the element, full level on outputs 0 and 1.
inline csbtest::Synth Prim(const std::string& name, const std::string& element, int16_t volume = 1000)
{
    csbtest::Synth s;
    s.name = name;
    s.type = 0;
    s.sound = element;
    s.volume = volume;
    return s;
}

inline csbtest::Synth Complex(const std::string& name, uint8_t playType, const std::vector<std::string>& children,
                              int16_t volume = 1000)
{
    csbtest::Synth s;
    s.name = name;
    s.type = 1;
    s.playType = playType;
    for (const std::string& c : children)
        s.sound += c + "\n";
    s.volume = volume;
    return s;
}

inline csbtest::Cue Cue(const std::string& name, uint32_t id, const std::string& synth)
{
    csbtest::Cue c;
    c.name = name;
    c.id = id;
    c.synth = synth;
    return c;
}

// Every message of the KEL error callback, as given and with its %d and %s
// placeholders filled in. One capture at a time.
class AuErrors {
public:
    AuErrors()
    {
        current() = this;
        kelErr_SetCallback(&AuErrors::_callback);
    }
    ~AuErrors()
    {
        kelErr_SetCallback(nullptr);
        current() = nullptr;
    }
    size_t count(const std::string& message)
    {
        std::lock_guard<std::mutex> g(mutex_);
        size_t n = 0;
        for (const std::string& m : raw_)
            n += m == message;
        return n;
    }
    size_t countText(const std::string& text)
    {
        std::lock_guard<std::mutex> g(mutex_);
        size_t n = 0;
        for (const std::string& m : text_)
            n += m == text;
        return n;
    }
    size_t size()
    {
        std::lock_guard<std::mutex> g(mutex_);
        return raw_.size();
    }
    void clear()
    {
        std::lock_guard<std::mutex> g(mutex_);
        raw_.clear();
        text_.clear();
    }

private:
    static AuErrors*& current()
    {
        static AuErrors* c = nullptr;
        return c;
    }
    static int32_t _callback(const char* msg, intptr_t p1, intptr_t p2, intptr_t p3)
    {
        AuErrors* self = current();
        if (self == nullptr || msg == nullptr)
            return 0;
        intptr_t p[3] = {p1, p2, p3};
        std::string text;
        int k = 0;
        for (const char* c = msg; *c != '\0'; c++) {
            if (c[0] == '%' && (c[1] == 'd' || c[1] == 's') && k < 3) {
                text += c[1] == 'd' ? std::to_string((int32_t)p[k]) : std::string((const char*)p[k]);
                k++;
                c++;
            } else {
                text += *c;
            }
        }
        std::lock_guard<std::mutex> g(self->mutex_);
        self->raw_.push_back(msg);
        self->text_.push_back(text);
        return 0;
    }
    std::mutex mutex_;
    std::vector<std::string> raw_;
    std::vector<std::string> text_;
};

// Random draws the test chooses.
inline int32_t& FixedDraw()
{
    static int32_t draw = 0;
    return draw;
}
inline int32_t FixedRandom(int32_t) { return FixedDraw(); }

class AuTest : public fstest::FsTest {
protected:
    void SetUp() override
    {
        fstest::FsTest::SetUp();
        KelError e;
        KelFs::Initialize(e);
        ASSERT_EQ(e, 0);
        ASSERT_NE(r.renderer, nullptr);
        obj = KelAuObj::Create(r.heap.get(), r.renderer, "Object000", e);
        ASSERT_NE(obj, nullptr);
        player = KelAuPlayer::Create(obj, e);
        ASSERT_NE(player, nullptr);
    }
    void TearDown() override
    {
        KelError e;
        stopRendering();
        rendering([&] {
            for (KelAuObj* o : objects)
                o->Destroy(e);
            if (obj != nullptr)
                obj->Destroy(e);
        });
        for (KelAuCueSheet* s : sheets)
            s->Destroy(e);
        KelAu::SetRandomCallback(&KelAu::RandomFunctionObject::DefaultRandomFunction, 0x7FFFFFFF, e);
        KelFs::Finalize(e);
        fstest::FsTest::TearDown();
    }

    // A sheet set from the rows, kept alive by the test; attached unless told.
    KelAuCueSheetLoc* sheet(const csbtest::Sheet& rows, bool attach = true)
    {
        images.push_back(std::make_unique<std::vector<uint8_t>>(csbtest::Build(rows)));
        KelError e;
        KelAuCueSheetLoc* s = KelAuCueSheetLoc::CreateLoc(r.heap.get(), e);
        EXPECT_NE(s, nullptr);
        if (s == nullptr)
            return nullptr;
        s->SetCueSheetBinaryFile(images.back()->data(), (uint32_t)images.back()->size(), e);
        EXPECT_EQ(e, 0);
        sheets.push_back(s);
        if (attach) {
            obj->AttachCueSheet(s, e);
            EXPECT_EQ(e, 0);
        }
        return s;
    }
    KelAuPlayerLoc* loc(KelAuPlayer* p = nullptr) { return static_cast<KelAuPlayerLoc*>(p != nullptr ? p : player); }
    KelAuSynth* synth(KelAuPlayer* p = nullptr)
    {
        KelAuCueLoc* c = loc(p)->GetCue();
        return c != nullptr ? c->GetSynth() : nullptr;
    }
    KelAuVoiceManager* vm() { return obj->GetVoiceManager(); }

    // One pass of the objects and one rendered block, on this thread.
    void step(int blocks = 1)
    {
        for (int b = 0; b < blocks; b++) {
            KelError e;
            KelAuObj::ExecuteMain(e);
            std::lock_guard<std::mutex> g(renderMutex);
            out.Append(r.renderer);
        }
    }
    // Steps until the player's status is the one asked for; false after the limit.
    bool stepUntil(KelAuPlayer* p, int32_t status, int limit = 400)
    {
        for (int i = 0; i < limit; i++) {
            if (loc(p)->GetStatus() == status)
                return true;
            step();
        }
        return loc(p)->GetStatus() == status;
    }

    // A renderer thread pulls blocks while f runs on this thread.
    template <class F>
    void rendering(F f)
    {
        bool wasOn = renderOn.load();
        if (!wasOn)
            startRendering(false);
        f();
        if (!wasOn)
            stopRendering();
    }
    void startRendering() { startRendering(renderInStep); }
    void startRendering(bool inStep)
    {
        renderOn = true;
        {
            std::lock_guard<std::mutex> g(renderMutex);
            stepping = inStep;
            blocksAllowed = blocksRendered + 1;
        }
        renderThread = std::thread([this] {
            for (;;) {
                {
                    std::unique_lock<std::mutex> lk(renderMutex);
                    if (stepping && !renderCv.wait_for(lk, testwait::Limit(), [&] {
                            return blocksRendered < blocksAllowed || !renderOn;
                        })) {
                        ADD_FAILURE() << "the renderer thread was never let go or stopped";
                        break;
                    }
                    if (!renderOn)
                        break;
                    out.Append(r.renderer);
                    blocksRendered++;
                }
                renderCv.notify_all();
                if (!stepping)
                    std::this_thread::yield();
            }
        });
    }
    // Waits until the renderer thread has pulled another block (at once when
    // it is not running). In
    // step, that is the block let go at the last call, and the next one is
    // let go as this returns: it is pulled while the test runs its pass.
    void awaitBlock()
    {
        std::unique_lock<std::mutex> lk(renderMutex);
        const uint64_t seen = blocksRendered;
        EXPECT_TRUE(renderCv.wait_for(lk, testwait::Limit(), [&] {
            return (stepping ? blocksRendered >= blocksAllowed : blocksRendered != seen) || !renderOn;
        })) << "the renderer thread pulled no block";
        if (stepping) {
            blocksAllowed = blocksRendered + 1;
            lk.unlock();
            renderCv.notify_all();
        }
    }
    void stopRendering()
    {
        if (!renderOn)
            return;
        {
            std::lock_guard<std::mutex> g(renderMutex);
            renderOn = false;
        }
        renderCv.notify_all();
        renderThread.join();
    }

    AuErrors errors;
    kelsrtest::TestRenderer r{8, 2, 8 << 20};
    KelAuObj* obj = nullptr;
    KelAuPlayer* player = nullptr;
    std::vector<KelAuObj*> objects;
    std::vector<KelAuCueSheet*> sheets;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> images;
    kelsrtest::Rendered out;
    std::mutex renderMutex;
    std::condition_variable renderCv;
    uint64_t blocksRendered = 0;  // under renderMutex
    uint64_t blocksAllowed = 0;   // under renderMutex; the blocks the thread may pull in step
    bool stepping = false;        // under renderMutex; whether the running thread pulls in step
    std::atomic<bool> renderOn{false};
    // In step the thread started by startRendering() pulls one block for each
    // pass of the test (as a real output pulls about one block per pass), so
    // how far the output runs ahead of the passes does not depend on the
    // machine's load; otherwise, and always under rendering(), it pulls as
    // fast as it can.
    bool renderInStep = false;
    std::thread renderThread;
};

}  // namespace kelautest
