// Test fixture of the translation modules: one-leaf effects written by the
// test writer with the translation family registered, parameter blocks with
// key lists inside the effect data, a camera for the current environment,
// and the leaf position as its spangle receives it frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "spangle/kernel/hy_spk_env.h"
#include "tests/utility/vuzurara/ack_effect_fixture.h"
#include "utility/vuzurara/momentum/acm_registration.h"

namespace acmtr {

inline uint32_t W(float f) { return std::bit_cast<uint32_t>(f); }
inline uint32_t W(int32_t i) { return static_cast<uint32_t>(i); }

// A parameter block: words, and the byte offsets of words holding offsets
// from the block's start.
struct Block {
    std::vector<uint32_t> words;
    std::vector<uint32_t> refs;
};

inline Block Words(std::initializer_list<uint32_t> w) { return Block{w, {}}; }

// A key-list block: the list reference, then tail (counter kind ...), then the
// list header, its table of entry references, the entries and the key records.
inline Block KeyList(const std::vector<std::vector<uint32_t>>& keys, const std::vector<uint32_t>& tail)
{
    Block b;
    const uint32_t n = static_cast<uint32_t>(keys.size());
    const uint32_t header = 4 * (1 + static_cast<uint32_t>(tail.size()));
    const uint32_t table = header + 8;
    const uint32_t entries = table + 4 * n;
    uint32_t record = entries + 8 * n;
    b.words.push_back(header);
    b.refs.push_back(0);
    b.words.insert(b.words.end(), tail.begin(), tail.end());
    b.words.push_back(n);
    b.words.push_back(table);
    if (n)
        b.refs.push_back(header + 4);
    else
        b.words.back() = 0;
    for (uint32_t i = 0; i < n; i++) {
        b.refs.push_back(static_cast<uint32_t>(4 * b.words.size()));
        b.words.push_back(entries + 8 * i);
    }
    for (uint32_t i = 0; i < n; i++) {
        b.words.push_back(0);
        b.refs.push_back(static_cast<uint32_t>(4 * b.words.size()));
        b.words.push_back(record);
        record += static_cast<uint32_t>(4 * keys[i].size());
    }
    for (const auto& k : keys)
        b.words.insert(b.words.end(), k.begin(), k.end());
    return b;
}

struct Module {
    uint32_t id = 0;
    Block block;
    uint32_t flags = 0;
    float start = 0;
    float end = -1;
    int32_t controlId = 0;
};

inline ackw::Mom Record(const Module& m)
{
    ackw::Mom r;
    r.flags = m.flags;
    r.momentumId = m.id;
    r.controlId = m.controlId;
    r.start = m.start;
    r.end = m.end;
    r.param = m.block.words;
    r.paramRefs = m.block.refs;
    return r;
}

struct Vec {
    float x, y, z;
};

inline testing::AssertionResult Near(const Vec& got, const Vec& want, float tolerance = 1e-4f)
{
    const float d[3] = {got.x - want.x, got.y - want.y, got.z - want.z};
    for (float v : d) {
        if (!(v <= tolerance && v >= -tolerance))
            return testing::AssertionFailure()
                   << "(" << got.x << ", " << got.y << ", " << got.z << ") want (" << want.x << ", " << want.y
                   << ", " << want.z << ")";
    }
    return testing::AssertionSuccess();
}

class AcmTranslateTest : public ackt::AckEffectTest {
protected:
    void SetUp() override
    {
        ackt::AckEffectTest::SetUp();
        // A server of the translation family alone (the probe module has id 1).
        delete moms_;
        moms_ = new AckMomServer;
        const AcmModuleFamily f = AcmTranslateModules();
        for (unsigned i = 0; i < f.count; i++)
            ASSERT_EQ(moms_->AttachMomentum(f.entries[i].setup, f.entries[i].id), 1);
        savedEnv_ = _gpCurrentEnv;
        _gpCurrentEnv = nullptr;
    }
    void TearDown() override
    {
        _gpCurrentEnv = savedEnv_;
        delete env_;
        ackt::AckEffectTest::TearDown();
    }

    // Writes one leaf record holding the modules in list order; the parent
    // matrix is at (1, 2, 3), turned a quarter turn about z when keepRotation.
    // branchCoordMode is the coordinate mode of the branch record.
    void LoadModules(const std::vector<Module>& modules, uint32_t keepRotation = 0, uint32_t branchCoordMode = 0)
    {
        std::vector<ackw::Mom> moms;
        for (const Module& m : modules)
            moms.push_back(Record(m));
        ackw::Leaf leaf = ackt::Record(-1, -1, moms);
        leaf.keepRotation = keepRotation;
        ackw::Branch branch;
        branch.coordMode = branchCoordMode;
        branch.leaves = {leaf};
        LoadBranch(branch);
        SpkMatrixUnit(&parent_);
        if (keepRotation)
            SpkMatrixRotateZ(&parent_, 0x4000, nullptr);
        parent_.m[12] = 1.0f;
        parent_.m[13] = 2.0f;
        parent_.m[14] = 3.0f;
    }
    _ackLeaf* MakeLeaf(unsigned makeIndex = 0)
    {
        EXPECT_EQ(inst_->SetCurrentLeafData(0), 1);
        _ackLeafSetup s{16, makeIndex, 0, 0, 0};
        auto* l = new _ackLeaf(&trunk_, &branch_, &s);
        leaves_.push_back(l);
        return l;
    }
    // One frame as the branch runs it, the branch clock moving on by the
    // step; the leaf position its spangle received.
    Vec Step(_ackLeaf* l)
    {
        Frame(l);
        branch_.branchTime += trunk_.step;
        const SpMatrix& m = l->status.spangle->worldMatrix;
        return {m.m[12], m.m[13], m.m[14]};
    }
    std::vector<Vec> Run(_ackLeaf* l, int frames)
    {
        std::vector<Vec> out;
        for (int i = 0; i < frames; i++)
            out.push_back(Step(l));
        return out;
    }
    // A current environment whose camera stands at position and looks at target.
    void Camera(const Vec& position, const Vec& target)
    {
        if (!env_)
            env_ = new SpkEnv(4, 0);
        _gpCurrentEnv = env_;
        env_->camera->SetPosition(position.x, position.y, position.z);
        env_->camera->SetTarget(target.x, target.y, target.z);
        env_->camera->SetUpVector(0, 1, 0);
    }

    SpkEnv* env_ = nullptr;
    SpkEnv* savedEnv_ = nullptr;
};

}  // namespace acmtr
