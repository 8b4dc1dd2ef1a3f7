// Test fixture of the model and motion modules: a leaf of models and motion
// essences (motion essences of the kit made from the test package), a scene
// object that records per frame what the modules hand it, a stand-in root
// node that moves by a known law, and a recorder of the trunk's messages.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/Math/Interpolate/nninterpolate.h"
#include "model/Node/nnmotion.h"
#include "spangle/kernel/hy_spk_spangle.h"
#include "spangle/nn/hy_spk_essence_model.h"
#include "spangle/nn/hy_spk_spangle_object.h"
#include "tests/spangle/nlif_model.h"
#include "tests/utility/vuzurara/momentum/acm_module_fixture.h"
#include "utility/vuzurara/momentum/acm_registration.h"

namespace acmmt {

using acmsc::F;

// A motion essence of the kit whose motion ends at the frame its resource
// payload gives.
struct TestMotion : SpkEssenceMotion {
    TestMotion() : SpkEssenceMotion(SPK_MOTION_KIND_NODE)
    {
        std::memset(static_cast<void*>(&record), 0, sizeof(record));
        SetTag("NXMO");
    }
    unsigned GetMatchingId() override { return SpkMakeId('T', 'M', 'O', 'T'); }
    int AttachChunkData(SpChunk* chunk) override
    {
        if (!chunk || chunk->dataSize < 4)
            return 0;
        std::memcpy(&record.end_frame, reinterpret_cast<uint8_t*>(chunk) + chunk->headerSize, 4);
        motion = &record;
        return 1;
    }
    NNS_MOTION record;
};
inline SpkEssenceBase* MakeTestMotion(SpChunk*) { return new TestMotion; }
inline unsigned IdTestMotion() { return SpkMakeId('T', 'M', 'O', 'T'); }
inline unsigned IdModelFile() { return SPK_ESSENCE_NN_ID; }

// A package resource holding a model-library file written by the test writer.
inline ackw::Resource FileResource(const nlif::Chunk& c)
{
    ackw::Resource r;
    r.magic = "NXIF";
    r.payload.assign(c.words.begin() + nlif::kChunkHeaderSize / 4,
                     c.words.begin() + (nlif::kChunkHeaderSize + c.fileSize + 3) / 4);
    return r;
}

// A model file of one node and one quad.
inline nlif::Chunk OneNodeModel() { return nlif::BuildModel({nlif::Quad{-1, -1, 1, 1, 0x101, 1, 1, 1}}); }

// A node-motion file over frames [0, end] moving node 0 along x from 0 to dx.
inline nlif::Chunk MoveXMotion(float end, float dx)
{
    nlif::Writer w;
    const NNS_KEY_F1 keys[2] = {{0, 0}, {end, dx}};
    NNS_SUBMOTION sub = {NNE_SMOTTYPE_TRANSLATION_X, NNE_MOTIONIP_LINEAR | NNE_MOTIONTYPE_REPEAT, 0, 0, end, 0, end, 2, 0,
                         nullptr};
    NNS_MOTION motion = {NNE_MOTIONTYPE_NODE | NNE_MOTIONTYPE_REPEAT, 0, end, 1, nullptr};
    const int k = w.record(keys);
    const int s = w.record(sub);
    const int m = w.record(motion);
    w.pointer(s, offsetof(NNS_SUBMOTION, keys), k);
    w.pointer(m, offsetof(NNS_MOTION, submotions), s);
    w.chunk("NLMO", m);
    return w.build();
}

// The kit's model object, drawing nothing: the leaf hands it its matrix.
class ModelObject : public SpkNNSpangleObject {
public:
    void ServerDraw(unsigned char) override {}
};
inline bool gModelObjects = false;

// The stand-in model's root node at motion frame f: turned about x by
// turnX x f angle units, then moved by velocity x f.
struct NodeLaw {
    float velocity[3] = {0, 0, 0};
    float turnX = 0;
};
inline NodeLaw gNodeLaw;
inline float gCellFrames = 8;

inline void NodeAt(SpMatrix* out, float f)
{
    SpMatrix unit;
    SpkMatrixUnit(&unit);
    SpkMatrixRotateX(out, static_cast<int>(gNodeLaw.turnX * f), &unit);
    const SpVector t(gNodeLaw.velocity[0] * f, gNodeLaw.velocity[1] * f, gNodeLaw.velocity[2] * f, 1.0f);
    SpkMatrixSetTranslate(out, &t);
}

struct LinkCall {
    float frame;
    float rate;
    bool flagged;  // the link flag was set when the call came
};
struct Slot {
    unsigned index;
    float frame;
};
// What one frame handed to the scene object.
struct FrameRecord {
    std::vector<Slot> frames;
    std::vector<SpkEssenceBase*> attached;
    std::vector<unsigned> actions;
    std::vector<LinkCall> links;
    SpMatrix world;
};

class RecordingSpangle : public SpkSpangleObject {
public:
    int AttachResource(SpkEssenceBase* e) override
    {
        current.attached.push_back(e);
        return 1;
    }
    void SetMotionFrame(float f) override
    {
        current.frames.push_back({0, f});
        SpkSpangleObject::SetMotionFrame(f);
    }
    void SetMotionFrame(unsigned i, float f) override
    {
        current.frames.push_back({i, f});
        SpkSpangleObject::SetMotionFrame(i, f);
    }
    void SetCellSpriteActionNo(unsigned a) override { current.actions.push_back(a); }
    void SetMotionLinkFrame(float f, float r) override
    {
        current.links.push_back({f, r, (primitiveFlags & SPK_PRIM_MOTION_LINK) != 0});
        SpkSpangleObject::SetMotionLinkFrame(f, r);
    }
    float GetCellSpriteMotionMaxFrame() override { return gCellFrames; }
    int GetNodeMatrix(SpMatrix* out, unsigned node) override
    {
        if (node != 0)
            return 0;
        NodeAt(out, GetMotionFrame(0));
        return 1;
    }
    void EndFrame()
    {
        current.world = worldMatrix;
        frames.push_back(current);
        current = FrameRecord();
    }
    FrameRecord current;
    std::vector<FrameRecord> frames;
};
template <unsigned K>
SpkSpangleBase* MakeRecording()
{
    if (K == 0 && gModelObjects)
        return new ModelObject;
    return new RecordingSpangle;
}

struct Message {
    unsigned kind;
    float time;
    int a, b;
};
inline std::vector<Message> gMessages;
inline void RecordMessage(unsigned kind, float time, int a, int b) { gMessages.push_back({kind, time, a, b}); }

class MotionTest : public acmsc::SendColourTest {
protected:
    void SetUp() override
    {
        acmsc::SendColourTest::SetUp();
        ASSERT_EQ(essences_->AttachEssence(MakeTestMotion, IdTestMotion), 1);
        ASSERT_EQ(essences_->AttachEssence(SetUpNNDataInstance, IdModelFile), 1);
        SpkEraseDefaultSpangleServer();
        delete spangles_;
        spangles_ = new SpkSpangleServer(0);
        ASSERT_EQ(spangles_->AttachSpangle(MakeRecording<0>, ackt::Kind<0>), 1);
        ASSERT_EQ(spangles_->AttachSpangle(MakeRecording<4>, ackt::Kind<4>), 1);
        ASSERT_EQ(spangles_->AttachSpangle(MakeRecording<7>, ackt::Kind<7>), 1);
        ASSERT_EQ(SpkSetDefaultSpangleServer(spangles_), 1);
        const AcmModuleFamily f = AcmModelMotionModules();
        for (unsigned i = 0; i < f.count; ++i)
            ASSERT_EQ(moms_->AttachMomentum(f.entries[i].setup, f.entries[i].id), 1);
        gNodeLaw = NodeLaw();
        gCellFrames = 8;
        gMessages.clear();
        gModelObjects = false;
    }
    void TearDown() override
    {
        gModelObjects = false;
        acmsc::SendColourTest::TearDown();
    }

    // One leaf record of the resource kind holding the modules, with
    // `models` model references (package slots 0 on) and one motion
    // reference per end frame (the slots after the models); the leaf is made
    // without a model attached and its own attachments forgotten. With files_
    // set, the package holds those resources instead.
    _ackLeaf* MotionLeaf(const std::vector<acmsc::Module>& mods, uint32_t kind, unsigned models,
                         const std::vector<float>& motionEnds)
    {
        ackw::Leaf r;
        r.resourceKind = kind;
        for (unsigned i = 0; i < models; ++i)
            r.lists[0].push_back(int32_t(i));
        for (size_t j = 0; j < motionEnds.size(); ++j)
            r.lists[1].push_back(int32_t(models + j));
        ackw::MomList list;
        for (const acmsc::Module& m : mods) {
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
        effect_ = ackw::WriteABDA(ackt::OneBranchEffect({r}));
        ackw::Package pkg{0, 2005080902, std::vector<ackw::Resource>(models + motionEnds.size())};
        for (size_t j = 0; j < motionEnds.size(); ++j) {
            pkg.resources[models + j].magic = "TMOT";
            pkg.resources[models + j].payload = {F(motionEnds[j])};
        }
        if (!files_.empty())
            pkg.resources = files_;
        package_ = ackw::WriteABRS(pkg);
        inst_ = new AckDataInst(effect_.chunk(), 0, 0);
        EXPECT_NE(inst_->AttachResource(package_.chunk()), 0u);
        EXPECT_EQ(inst_->SetCurrentTrunkData(0), 1);
        EXPECT_EQ(inst_->SetCurrentBranchData(0), 1);
        ackt::BindStatus(&trunk_, &branch_, inst_, moms_);
        trunk_.messageCallBack = RecordMessage;
        SpkMatrixUnit(&parent_);
        EXPECT_EQ(inst_->SetCurrentLeafData(0), 1);
        _ackLeafSetup s{1, 0, 0, -1, -1};
        auto* l = new _ackLeaf(&trunk_, &branch_, &s);
        leaves_.push_back(l);
        // What the leaf attaches as it is made is not the modules' doing.
        if (Object(l))
            Object(l)->current = FrameRecord();
        return l;
    }

    std::vector<ackw::Resource> files_;

    SpkEssenceBase* Resource(unsigned slot) { return inst_->GetResourcePtr(slot); }
    // The recording object of the leaf, or null (none, or the kit model object).
    static RecordingSpangle* Object(_ackLeaf* l) { return dynamic_cast<RecordingSpangle*>(l->status.spangle); }

    // n frames; each frame's calls close into the object's record.
    void Play(_ackLeaf* l, int n)
    {
        for (int i = 0; i < n; ++i) {
            Frame(l);
            branch_.branchTime += trunk_.step;
            if (Object(l))
                Object(l)->EndFrame();
        }
    }

    // The last frame each recorded frame handed over (by slot), or -1 for a
    // frame without one.
    static std::vector<float> LastFrames(const RecordingSpangle* o, unsigned slot = 0)
    {
        std::vector<float> out;
        for (const FrameRecord& r : o->frames) {
            float f = -1;
            for (const Slot& s : r.frames)
                if (s.index == slot)
                    f = s.frame;
            out.push_back(f);
        }
        return out;
    }
    // Every essence attached, in order.
    static std::vector<SpkEssenceBase*> Attached(const RecordingSpangle* o)
    {
        std::vector<SpkEssenceBase*> out;
        for (const FrameRecord& r : o->frames)
            out.insert(out.end(), r.attached.begin(), r.attached.end());
        return out;
    }
};

// A parameter block whose list of entries sits at head word `listWord`.
inline acmsc::Module ListModule(uint32_t id, std::vector<uint32_t> head, size_t listWord,
                                const std::vector<std::vector<uint32_t>>& entries)
{
    acmsc::Module m = acmsc::Mod(id, std::move(head));
    m.param.ListAt(listWord, entries);
    return m;
}

}  // namespace acmmt
