// Test fixture of the momentum modules that send, colour, scroll and turn:
// parameter blocks with their own lists and keys laid inside the effect chunk,
// a one-list leaf built from module records, receivers that record what they
// are sent, and a scene environment whose camera a test places.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "spangle/kernel/hy_spk_env.h"
#include "tests/utility/vuzurara/ack_effect_fixture.h"
#include "utility/vuzurara/momentum/acm_registration.h"

namespace acmsc {

inline uint32_t F(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

// A parameter block whose lists and records follow its head in the same
// block; words marked as pointers hold block offsets, which the writer turns
// into references relocated with the effect.
class Param {
public:
    explicit Param(std::vector<uint32_t> head) : words(std::move(head)) {}

    // Appends a record; its block offset.
    uint32_t Append(const std::vector<uint32_t>& data)
    {
        const uint32_t at = uint32_t(words.size() * 4);
        words.insert(words.end(), data.begin(), data.end());
        return at;
    }
    void Pointer(size_t word, uint32_t target)
    {
        words[word] = target;
        pointers.push_back(word);
    }
    // Appends a parameter list of the entries' data; its header's offset.
    uint32_t List(const std::vector<std::vector<uint32_t>>& entries)
    {
        std::vector<uint32_t> data;
        for (const auto& e : entries)
            data.push_back(Append(e));
        std::vector<uint32_t> entryAt;
        for (uint32_t d : data) {
            const uint32_t e = Append({0xEEu, 0});
            Pointer(e / 4 + 1, d);
            entryAt.push_back(e);
        }
        const uint32_t table = Append(std::vector<uint32_t>(entries.size(), 0));
        for (size_t i = 0; i < entryAt.size(); ++i)
            Pointer(table / 4 + i, entryAt[i]);
        const uint32_t header = Append({uint32_t(entries.size()), 0});
        Pointer(header / 4 + 1, table);
        return header;
    }
    // Puts a list at head word `word`.
    void ListAt(size_t word, const std::vector<std::vector<uint32_t>>& entries) { Pointer(word, List(entries)); }

    std::vector<uint32_t> words;
    std::vector<size_t> pointers;
};

// A module record with its parameter block.
struct Module {
    uint32_t id;
    Param param;
    uint32_t flags = 0;
    float start = 0;
    float end = -1;
    int32_t controlId = 0;
};

// A receiver that keeps what each frame sent it: calls since the last clear,
// handed to `frames` by the leaf's post-exec.
class Recorder : public _ackMomBase {
public:
    struct Call {
        unsigned index;
        float value;
    };
    Recorder(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l) : _ackMomBase(t, b, l) {}
    void SetExternControlParam(unsigned index, float value) override { current.push_back({index, value}); }
    void ClearExternControlParam() override
    {
        frames.push_back(current);
        current.clear();
    }
    std::vector<Call> current;
    std::vector<std::vector<Call>> frames;
};
inline _ackMomBase* MakeRecorder(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new Recorder(t, b, l);
}
inline unsigned RecorderId() { return 2; }
constexpr uint32_t kRecorder = 2;

class SendColourTest : public ackt::AckEffectTest {
protected:
    void SetUp() override
    {
        ackt::AckEffectTest::SetUp();
        ASSERT_EQ(moms_->AttachMomentum(MakeRecorder, RecorderId), 1);
        for (AcmModuleFamily f : {AcmSendParamModules(), AcmMaterialColorModules(), AcmCameraTurnUvTimeModules()}) {
            for (unsigned i = 0; i < f.count; ++i)
                ASSERT_EQ(moms_->AttachMomentum(f.entries[i].setup, f.entries[i].id), 1);
        }
        savedEnv_ = _gpCurrentEnv;
    }
    void TearDown() override
    {
        _gpCurrentEnv = savedEnv_;
        delete env_;
        ackt::AckEffectTest::TearDown();
    }

    // Forgets the leaves and the effect, and the branch clock, for the next
    // case of a table.
    void Reset()
    {
        AckEffectTest::Reset();
        branch_.branchTime = 0;
    }

    // Loads one leaf record (resource kind as given) holding one list of the
    // modules.
    void LoadModules(const std::vector<Module>& mods, uint32_t resourceKind = 0)
    {
        ackw::Leaf r;
        r.resourceKind = resourceKind;
        if (resourceKind == 8)
            r.lists[0] = {0};
        ackw::MomList list;
        for (const Module& m : mods) {
            ackw::Mom rec;
            rec.flags = m.flags;
            rec.momentumId = m.id;
            rec.controlId = m.controlId;
            rec.start = m.start;
            rec.end = m.end;
            rec.param = m.param.words.empty() ? std::vector<uint32_t>{0} : m.param.words;
            for (size_t w : m.param.pointers)
                rec.paramRefs.push_back(uint32_t(4 * w));
            list.moms.push_back(rec);
        }
        r.momLists = {list};
        Load({r});
        ASSERT_EQ(effect_.params.size(), mods.size());
    }

    // A leaf of the loaded record made as leaf `index` of a batch of `count`.
    _ackLeaf* MakeLeaf(unsigned count = 1, unsigned index = 0)
    {
        EXPECT_EQ(inst_->SetCurrentLeafData(0), 1);
        _ackLeafSetup s{count, index, 0, 0, 0};
        auto* l = new _ackLeaf(&trunk_, &branch_, &s);
        leaves_.push_back(l);
        return l;
    }

    _ackLeaf* Leaf(const std::vector<Module>& mods, uint32_t resourceKind = 0)
    {
        LoadModules(mods, resourceKind);
        return MakeLeaf();
    }

    // The current environment with a camera at `position` looking at `target`.
    void Camera(SpVector position, SpVector target)
    {
        if (!env_)
            env_ = new SpkEnv(4, 0);
        ASSERT_NE(env_->camera, nullptr);
        env_->camera->SetPosition(&position);
        env_->camera->SetTarget(&target);
        env_->camera->SetUpVector(0, 1, 0);
        _gpCurrentEnv = env_;
    }
    void NoCamera() { _gpCurrentEnv = nullptr; }

    // n frames of the leaf; the branch clock advances by the trunk's step.
    void Run(_ackLeaf* l, int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            Frame(l);
            branch_.branchTime += trunk_.step;
        }
    }

    SpkEnv* env_ = nullptr;
    SpkEnv* savedEnv_ = nullptr;
};

inline Module Mod(uint32_t id, std::vector<uint32_t> head = {}) { return Module{id, Param(std::move(head))}; }
// A sender's parameter block: head word 0 becomes its send list.
inline Param SendParam(std::vector<uint32_t> head, const std::vector<uint32_t>& indexes = {0})
{
    head.insert(head.begin(), 0u);
    Param p(std::move(head));
    std::vector<std::vector<uint32_t>> entries;
    for (uint32_t i : indexes)
        entries.push_back({i});
    p.ListAt(0, entries);
    return p;
}
inline Module RecorderModule() { return Mod(kRecorder, {0}); }

}  // namespace acmsc
