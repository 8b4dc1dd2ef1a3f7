// Test fixture of the rotation and scale modules: one-leaf effects written by
// the test writer with the two families registered, parameter records with
// goal key lists inside the effect data, and matrices built from the laws.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "spangle/nn/hy_spk_util.h"
#include "tests/utility/vuzurara/ack_effect_fixture.h"
#include "utility/vuzurara/ack_mom_lib.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"
#include "utility/vuzurara/momentum/acm_registration.h"

namespace acmrs {

inline uint32_t W(float f) { return std::bit_cast<uint32_t>(f); }
inline uint32_t W(int32_t i) { return static_cast<uint32_t>(i); }
inline uint32_t W(uint32_t u) { return u; }

// (v x 182.04444) truncated, as the test's own statement of the law.
inline int32_t Deg(float v) { return static_cast<int32_t>(v * 182.04444f); }

// A parameter record; words at the offsets in pointers hold byte offsets from
// the record's start until the fixture turns them into addresses.
struct Param {
    std::vector<uint32_t> words;
    std::vector<uint32_t> pointers;
};

inline Param Floats(std::initializer_list<float> fs)
{
    Param p;
    for (float f : fs)
        p.words.push_back(W(f));
    return p;
}

// Three values and a counter kind.
inline Param VectorRecord(const float p[3], uint32_t counter)
{
    Param r = Floats({p[0], p[1], p[2]});
    r.words.push_back(counter);
    return r;
}

struct Key {
    float target[3] = {0, 0, 0};
    uint32_t interpolation = 0;
    float time = 0;
    float power = 1;
    uint32_t easeIn = 0;
    uint32_t proceed = 1;
    int32_t jumpKey = 0;
};

struct RandomKey {
    float target[3][2] = {{0, 0}, {0, 0}, {0, 0}};
    uint32_t interpolation = 0;
    float time[2] = {0, 0};
    float power[2] = {1, 1};
    uint32_t easeIn = 0;
    uint32_t proceed = 1;
    int32_t jumpKey = 0;
};

// A goal record: the key list pointer, then the words of tail (counter kind,
// random kind ...), then the list header, its entry table, entries and keys.
inline Param GoalParam(const std::vector<std::vector<uint32_t>>& keyWords, std::vector<uint32_t> tail)
{
    Param p;
    const uint32_t n = static_cast<uint32_t>(keyWords.size());
    const uint32_t header = 4 * (1 + static_cast<uint32_t>(tail.size()));
    const uint32_t table = header + 8;
    const uint32_t entries = table + 4 * n;
    uint32_t records = entries + 8 * n;
    p.words.push_back(header);
    p.pointers.push_back(0);
    p.words.insert(p.words.end(), tail.begin(), tail.end());
    p.words.push_back(n);
    p.words.push_back(n ? table : 0);
    if (n)
        p.pointers.push_back(header + 4);
    for (uint32_t i = 0; i < n; i++) {
        p.pointers.push_back(static_cast<uint32_t>(4 * p.words.size()));
        p.words.push_back(entries + 8 * i);
    }
    for (uint32_t i = 0; i < n; i++) {
        p.words.push_back(0xdeadbeef);
        p.pointers.push_back(static_cast<uint32_t>(4 * p.words.size()));
        p.words.push_back(records);
        records += static_cast<uint32_t>(4 * keyWords[i].size());
    }
    for (const auto& k : keyWords)
        p.words.insert(p.words.end(), k.begin(), k.end());
    return p;
}

inline std::vector<uint32_t> KeyWords(const Key& k)
{
    return {W(k.target[0]), W(k.target[1]), W(k.target[2]), k.interpolation, W(k.time), W(k.power),
            k.easeIn, k.proceed, W(k.jumpKey)};
}

inline std::vector<uint32_t> KeyWords(const RandomKey& k)
{
    std::vector<uint32_t> w;
    for (const auto& t : k.target) {
        w.push_back(W(t[0]));
        w.push_back(W(t[1]));
    }
    w.insert(w.end(), {k.interpolation, W(k.time[0]), W(k.time[1]), W(k.power[0]), W(k.power[1]), k.easeIn,
                       k.proceed, W(k.jumpKey)});
    return w;
}

template <class K>
Param Keys(const std::vector<K>& keys, std::vector<uint32_t> tail)
{
    std::vector<std::vector<uint32_t>> words;
    for (const K& k : keys)
        words.push_back(KeyWords(k));
    return GoalParam(words, tail);
}

struct Module {
    uint32_t id = 0;
    Param param;
    uint32_t flags = 0;
    float start = 0;
    float end = -1;
    int32_t controlId = 0;
};

class AcmTransformTest : public ackt::AckEffectTest {
protected:
    void SetUp() override
    {
        ackt::AckEffectTest::SetUp();
        for (AcmModuleFamily f : {AcmRotateModules(), AcmScaleModules()})
            for (unsigned i = 0; i < f.count; i++)
                ASSERT_EQ(moms_->AttachMomentum(f.entries[i].setup, f.entries[i].id), 1);
        SpkMatrixUnit(&parent_);
        parent_.m[12] = 1.0f;
        parent_.m[13] = 2.0f;
        parent_.m[14] = 3.0f;
    }

    // One leaf record holding the modules in list order; replaces the effect
    // and the leaves of an earlier call.
    void LoadModules(const std::vector<Module>& modules, uint32_t keepRotation = 0)
    {
        Reset();
        std::vector<ackw::Mom> moms;
        for (const Module& m : modules) {
            ackw::Mom r;
            r.flags = m.flags;
            r.momentumId = m.id;
            r.controlId = m.controlId;
            r.start = m.start;
            r.end = m.end;
            r.param = m.param.words;
            moms.push_back(r);
        }
        ackw::Leaf leaf = ackt::Record(-1, -1, moms);
        leaf.keepRotation = keepRotation;
        const SpMatrix parent = parent_;
        Load({leaf});
        parent_ = parent;
        unsigned ordinal = 0;
        for (const Module& m : modules) {
            if (m.param.words.empty())
                continue;
            uint8_t* base = effect_.at(effect_.params[ordinal++]);
            for (uint32_t offset : m.param.pointers) {
                uint32_t* word = reinterpret_cast<uint32_t*>(base + offset);
                *word = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base + *word));
            }
        }
    }

    _ackLeaf* MakeLeaf(unsigned makeIndex = 0)
    {
        EXPECT_EQ(inst_->SetCurrentLeafData(0), 1);
        _ackLeafSetup s{256, makeIndex, 0, 0, 0};
        auto* l = new _ackLeaf(&trunk_, &branch_, &s);
        leaves_.push_back(l);
        return l;
    }

    // One frame as the branch runs it; the branch clock moves on by the step.
    const SpMatrix& Step(_ackLeaf* l)
    {
        Frame(l);
        branch_.branchTime += trunk_.step;
        return l->status.spangle->worldMatrix;
    }

    // The parent's translation with the leaf's unit rotation.
    SpMatrix Base() const
    {
        SpMatrix m;
        SpkMatrixUnit(&m);
        m.m[12] = parent_.m[12];
        m.m[13] = parent_.m[13];
        m.m[14] = parent_.m[14];
        return m;
    }
    SpMatrix Rotated(int32_t x, int32_t y, int32_t z) const
    {
        SpMatrix m = Base();
        SpkMatrixRotateXYZ(&m, x, y, z, nullptr);
        return m;
    }
    SpMatrix Scaled(float x, float y, float z) const
    {
        SpMatrix m = Base();
        SpkMatrixScaleXYZ(&m, x, y, z, nullptr);
        return m;
    }
};

inline testing::AssertionResult SameMatrix(const SpMatrix& got, const SpMatrix& want, float tolerance = 2e-6f)
{
    for (int i = 0; i < 16; i++) {
        const float d = got.m[i] - want.m[i];
        if (!(d <= tolerance && d >= -tolerance))
            return testing::AssertionFailure() << "element " << i << ": " << got.m[i] << " want " << want.m[i];
    }
    return testing::AssertionSuccess();
}

}  // namespace acmrs
