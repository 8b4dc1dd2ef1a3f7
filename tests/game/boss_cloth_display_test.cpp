// Cloth pieces and the stage-1 boss's cloth over a loaded bank 324 on the
// program's GL context: construction from the rest pose, the random push,
// the bone steps against a reference written from the formulas, body
// pushes and limits, drawing into layer 5 and the shadow maps, the set of
// fourteen pieces and the absence of allocation while stepping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/enemies/boss_cloth.h"
#include "game/enemies/st1boss_cloth.h"
#include "game/render/env_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/stage/article_components.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_shot.h"
#include "graphics/kf_varn/kf_math.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "system/iz_heap.h"
#include "system/iz_heapcore.h"
#include "tests/game/bank_display_fixture.h"
#include "tests/game/boss_cloth_bank_writer.h"
#include "tests/game/swing_joint_fixture.h"
#include "toolkit/task/ml_task.h"

namespace {

using clothtest::boneLength;
using clothtest::restX;
using swingtest::matNear;
using swingtest::placed;
using swingtest::referenceVelocity;
using swingtest::unit;
using swingtest::v3;
using swingtest::vecNear;

// 16 << 20 is 16,777,216 bytes. The block behind the heap is counted in 32-bit words, so it holds
// 4,194,304 words plus 16 more, which makes it 64 bytes longer than the size handed to the heap.
constexpr unsigned kKitHeapBytes = 16u << 20;

// The pieces over bank 324 and the render layers (layer 5 and the shadow
// layers), with a task root for the shadow manager.
class ClothTest : public banktest::BankDisplayTestBase {
protected:
    // A fatal assertion in the base SetUp only leaves that function, so the result has to be
    // tested here before anything is built on the bank fixture. The order afterwards matters: the
    // memory block, the heap system, the heap over the block, the global heap pointer, then the
    // layers.
    void SetUp() override {
        banktest::BankDisplayTestBase::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        kitBlock_.assign(kKitHeapBytes / 4 + 16, 0);
        _spkHeapSystemInit();
        kitHeap_ = std::make_unique<SpkHeap>(kitBlock_.data(), kKitHeapBytes, 32);
        _spkHeapSetGlobal(kitHeap_.get());
        EnvMgrInit();
        ASSERT_NE(g_EnvMgr, nullptr);
        root_ = new MlTask(&tasks_);
        // A fixed start seed makes the random pushes the same on each run. The call returns the
        // seed it replaces, which TearDown puts back so that other tests keep their own sequence.
        savedSeed_ = KfRandomSeed(0x1234567);
        reloadBank(clothtest::clothBank());
        ASSERT_EQ(CDataManager::GetObject3DNum(CLOTH_BANK), 7);
    }
    // Undoes SetUp from the end. The root task goes while its task system still exists, the layers
    // go before the heap system is finished, and the heap object is dropped before the members,
    // and with them its memory block, are destroyed.
    void TearDown() override {
        delete root_;
        root_ = nullptr;
        EnvMgrExit();
        _spkHeapSystemFinish();
        kitHeap_.reset();
        KfRandomSeed(savedSeed_);
        banktest::BankDisplayTestBase::TearDown();
    }
    // Bank 324 from the file bytes, loaded.
    void reloadBank(const std::vector<uint8_t>& file) {
        // Tests call this again in mid-run to swap the bank for a smaller or differently shaped
        // one. The old bank is released first, then the file is written under the name the bank
        // table gives it, because load takes only the bank number.
        freeBank(CLOTH_BANK);
        dir_.write(std::string(DataBankTypeTable[CLOTH_BANK].name) + ".bnk", file.data(), file.size());
        load(CLOTH_BANK);
    }
    // Creates the manager on first use instead of in SetUp, so a test that has not called this yet
    // runs with pShadowMgr null. The drawing test needs that state for its first case.
    CShadowMgr* shadowMgr() {
        if (pShadowMgr == nullptr) {
            new_ShadowMgr(root_);
        }
        return pShadowMgr;
    }
    HyEnv* layer(int n) { return g_EnvMgr->GetEnv(n); }
    static uint64_t seed() {
        // Setting a seed returns the one before it, so reading the state takes two calls: set 0
        // and take the old value, then put that value back. The sequence is unchanged afterwards.
        const uint64_t s = KfRandomSeed(0);
        KfRandomSeed(s);
        return s;
    }

    MlTaskSystem tasks_;
    MlTask* root_ = nullptr;
    std::vector<uint32_t> kitBlock_;
    std::unique_ptr<SpkHeap> kitHeap_;
    uint64_t savedSeed_ = 0;
};

// Expected values of one piece type. It has chains * bones joints, chain ch starts at
// firstNode[ch], and bone i weighs massStart - massStep * i. For L00 that is 3 chains of 9 bones
// on nodes 4-12, 15-23 and 26-34, so the nodes between two chains carry no bone.
struct PieceCase {
    const char* name;
    std::unique_ptr<CClothPiece> (*make)();
    int object, chains, bones;
    std::vector<int> firstNode;
    float massStart, massStep, damping, lastLength;
};

// Gives each piece class a maker with one common signature, so tables can hold plain function
// pointers and build a fresh piece for each check.
template <typename T>
std::unique_ptr<CClothPiece> makePiece() {
    return std::make_unique<T>();
}

const std::vector<PieceCase>& pieceCases() {
    static const std::vector<PieceCase> cases = {
        {"Chain00", makePiece<CCloth_Chain00>, 0, 1, 11, {3}, 60.0f, 5.0f, 0.7f, 2.6f},
        {"S00", makePiece<CCloth_S00>, 5, 1, 7, {4}, 2.5f, 0.2f, 0.8f, 7.4f},
        {"L00", makePiece<CCloth_L00>, 1, 3, 9, {4, 15, 26}, 2.0f, 0.2f, 0.9f, 5.4f},
        {"L01", makePiece<CCloth_L01>, 2, 3, 7, {4, 13, 22}, 4.0f, 0.5f, 0.9f, 5.4f},
        {"Head00", makePiece<CCloth_Head00>, 3, 2, 4, {3, 8}, 0.5f, 0.01f, 0.7f, 2.4f},
        {"Head01", makePiece<CCloth_Head01>, 4, 2, 4, {3, 8}, 0.5f, 0.01f, 0.7f, 2.4f},
    };
    return cases;
}

// ---------------- construction ----------------

TEST_F(ClothTest, BonesComeFromTheRestPoseAndTheTable) {
    for (const PieceCase& c : pieceCases()) {
        std::unique_ptr<CClothPiece> p = c.make();
        ASSERT_NE(p->m_pModel, nullptr) << c.name;
        EXPECT_NE(p->m_pModel, DataMgr_GetObject3D(CLOTH_BANK, c.object)) << c.name << ": an own copy";
        EXPECT_EQ(p->m_pModel->GetNodeCount(), clothtest::kObjectNodes[c.object]) << c.name;
        ASSERT_NE(p->m_pShot, nullptr) << c.name;
        EXPECT_TRUE(vecNear(p->m_RandomRange, v3(0, 0, 0), 0.0f)) << c.name;
        ASSERT_EQ(p->GetJointNum(), c.chains * c.bones) << c.name;
        for (int ch = 0; ch < c.chains; ch++) {
            for (int i = 0; i < c.bones; i++) {
                // Joints are stored chain after chain: bone i of chain ch is joint ch * bones + i.
                // Bone 2 of L00's second chain is joint 1 * 9 + 2 = 11, on node 15 + 2 = 17.
                const CSwingJoint* j = p->m_pJoint[ch * c.bones + i];
                ASSERT_NE(j, nullptr);
                const CJoint* b = j->m_pJoint;
                const int node = c.firstNode[size_t(ch)] + i;
                EXPECT_EQ(b->m_Node, node) << c.name;
                EXPECT_EQ(b->m_ParentNode, node - 1) << c.name;
                EXPECT_EQ(b->m_pShot, p->m_pShot) << c.name;
                // A bone reaches from its node to the next one, so its length is the next node's
                // offset: Chain00's first bone, on node 3, has boneLength(4) = 1.25. The last bone
                // of a chain takes its length from the piece's table instead.
                const float length = i == c.bones - 1 ? c.lastLength : boneLength(node + 1);
                EXPECT_NEAR(b->m_Length, length, 1e-5f) << c.name << " node " << node;
                // Compared without tolerance, so the piece has to round as this expression does.
                // Subtracting the step again and again could differ in the last bit for steps such
                // as 0.2.
                EXPECT_EQ(j->m_Mass, c.massStart - c.massStep * float(i)) << c.name;
                EXPECT_EQ(j->m_Damping, c.damping) << c.name;
                EXPECT_EQ(j->m_Spring, 0.003f);
                EXPECT_EQ(j->m_Gravity, 1.0f);
                EXPECT_EQ(j->m_UpOption, 0);
                EXPECT_EQ(j->m_pUpA, nullptr);
                EXPECT_TRUE(vecNear(j->m_Velocity, v3(0, 0, 0), 0.0f));
                // Angles count 65536 to a full turn, so 8192 is 45 degrees to either side of the
                // rest direction.
                EXPECT_EQ(b->m_MinY, -8192);
                EXPECT_EQ(b->m_MaxY, 8192);
                EXPECT_EQ(b->m_MinZ, -8192);
                EXPECT_EQ(b->m_MaxZ, 8192);
                // Straight chains: rest along the parent's x, no twist.
                EXPECT_EQ(b->m_RestY, 0);
                EXPECT_EQ(b->m_RestZ, 0);
                EXPECT_EQ(b->m_Twist, 0);
            }
        }
    }
    CCloth_Chain00 chain;
    // The masses are written out here, so a slip in the start and step formula above cannot hide
    // behind the same formula in the piece.
    const float masses[11] = {60, 55, 50, 45, 40, 35, 30, 25, 20, 15, 10};
    for (int i = 0; i < 11; i++) {
        EXPECT_EQ(chain.m_pJoint[i]->m_Mass, masses[i]) << i;
    }
}

TEST_F(ClothTest, MissingBankObjectsOrNodesLeaveAPieceThatDoesNothing) {
    const KfMatrixNNGL world = placed(1, 2, 3);
    // Builds the pieces over whatever bank is loaded at the moment and checks that a failed
    // construction is all or nothing: no model, no shot and no joints. The three per-frame calls
    // must then return without adding a layer entry.
    auto inert = [&](const char* why) {
        for (const PieceCase& c : pieceCases()) {
            std::unique_ptr<CClothPiece> p = c.make();
            EXPECT_EQ(p->m_pModel, nullptr) << why << " " << c.name;
            EXPECT_EQ(p->m_pShot, nullptr) << why << " " << c.name;
            EXPECT_EQ(p->GetJointNum(), 0) << why << " " << c.name;
            const int before = layer(5)->GetEntryCount();
            p->PreCalc(&world);
            p->Calc(&world);
            p->Draw(&world, 5);
            EXPECT_EQ(layer(5)->GetEntryCount(), before) << why << " " << c.name;
        }
    };
    // Objects with too few nodes for any piece.
    reloadBank(clothtest::clothBank(7, 3));
    // Three nodes are numbered 0 to 2, while the lowest first node in the table is 3, so no piece
    // finds even its first bone.
    inert("three nodes");
    // Only objects 0 and 1: the pieces of objects 2 to 5 are inert.
    reloadBank(clothtest::clothBank(2));
    EXPECT_NE(CCloth_Chain00().m_pModel, nullptr);
    EXPECT_EQ(CCloth_Head00().m_pModel, nullptr);
    EXPECT_EQ(CCloth_S00().GetJointNum(), 0);
    freeBank(CLOTH_BANK);
    // With the bank released there is no object to copy at all, which must end in the same state
    // as an object that is too short.
    inert("bank not loaded");

    // No heap block for the shot: the global heap filled up to a little
    // less than the long cloth's shot needs.
    reloadBank(clothtest::clothBank());
    std::vector<void*> fill;
    // Each pass takes the largest free block down to 3072 bytes, asking for at least 1024. With
    // 10000 bytes free it asks for 6928; with 3500 free the rest would be only 428, so it asks for
    // 1024. Several separate free blocks are worked off one after another, and a failed allocation
    // ends the loop too.
    for (;;) {
        IzHeapStatus st;
        IzHeapGetStatus(&st, 0);
        if (st.largestFree <= 3072u) {
            break;
        }
        void* b = IzHeapAlloc(st.largestFree - 3072u > 1024u ? st.largestFree - 3072u : 1024u, 0);
        if (b == nullptr) {
            break;
        }
        fill.push_back(b);
    }
    std::unique_ptr<CCloth_L00> noBlock(new CCloth_L00());
    // The filler goes back before the checks, so the calls below run with heap space available. If
    // they do nothing, that is due to the state the constructor left and not to a second failed
    // allocation.
    for (void* b : fill) {
        IzHeapFree(b, 0);
    }
    EXPECT_EQ(noBlock->m_pModel, nullptr);
    EXPECT_EQ(noBlock->GetJointNum(), 0);
    noBlock->PreCalc(&world);
    noBlock->Calc(&world);
    noBlock->Draw(&world, 5);
}

// ---------------- random push ----------------

TEST_F(ClothTest, RandomPushDrawsThreeFloatsPerBoneInBoneOrderAcrossChains) {
    struct Case {
        const char* name;
        std::unique_ptr<CClothPiece> (*make)();
        KfVectorNNGL range;
    };
    const Case cases[] = {
        {"Chain00, no range", makePiece<CCloth_Chain00>, v3(0, 0, 0)},
        {"Chain00", makePiece<CCloth_Chain00>, v3(0.03f, 0, -0.03f)},
        {"L00", makePiece<CCloth_L00>, v3(0.5f, 0.25f, -2.0f)},
        {"Head00, no range", makePiece<CCloth_Head00>, v3(0, 0, 0)},
    };
    const KfMatrixNNGL world = placed(0, 5, 0, 0, 3000, 0);
    for (const Case& c : cases) {
        std::unique_ptr<CClothPiece> p = c.make();
        p->m_RandomRange = c.range;
        const ClothPieceDesc& d = *p->GetDesc();
        // The expected numbers are drawn first from the same generator, then the seed is set back
        // to start, so PreCalc sees the very same sequence.
        const uint64_t start = seed();
        std::vector<KfVectorNNGL> draws;
        for (int k = 0; k < p->GetJointNum(); k++) {
            // Three separate statements fix the order x, y, z. As arguments of a single call the
            // draws could run in another order, since C++ leaves that order open.
            const float x = KfRandom(c.range.x);
            const float y = KfRandom(c.range.y);
            const float z = KfRandom(c.range.z);
            draws.push_back(v3(x, y, z));
        }
        const uint64_t end = seed();
        KfRandomSeed(start);
        p->PreCalc(&world);
        // The end seed also catches a piece that skips drawing for a zero range: its forces would
        // still be right, but later random numbers in the program would shift.
        EXPECT_EQ(seed(), end) << c.name << ": three draws per bone, range or not";
        for (int i = 0; i < d.bones; i++) {
            for (int ch = 0; ch < d.chains; ch++) {
                const CSwingJoint* j = p->m_pJoint[ch * d.bones + i];
                // Draws run over the bones outside and the chains inside, while joints are stored
                // chain by chain. In L00, bone 1 of chain 2 is joint 2 * 9 + 1 = 19 but takes draw
                // 1 * 3 + 2 = 5.
                EXPECT_TRUE(vecNear(j->m_Force, draws[size_t(i * d.chains + ch)], 0.0f))
                    << c.name << " chain " << ch << " bone " << i;
                // Predicted = tip under this world matrix + velocity (zero).
                KfVectorNNGL tip;
                j->m_pJoint->GetPos(&tip, &world);
                EXPECT_TRUE(vecNear(j->m_PrePos, tip, 0.0f)) << c.name;
            }
        }
    }
}

// ---------------- stepping ----------------

// The first bone of CCloth_Chain00 (node 3 under node 2) stepped from the
// formulas: aim, limit, integrate; no body shapes.
struct ReferenceBone {
    // Pivot, predicted and velocity are in world space, dir is in the parent's space. Nodes 0 to 2
    // stay in their rest pose, which is pure translation, so the world matrix alone supplies the
    // parent's rotation and its inverse leads back.
    KfMatrixNNGL world;
    KfMatrixNNGL inverse;
    KfVectorNNGL pivot;
    float length = boneLength(4);
    KfVectorNNGL dir = v3(boneLength(4), 0, 0);
    KfVectorNNGL velocity = v3(0, 0, 0);
    KfVectorNNGL predicted = v3(0, 0, 0);
    KfVectorNNGL force = v3(0, 0, 0);
    int y = 0, z = 0;

    // The pivot is worked out once, since neither the placement nor the nodes above node 3 move.
    // In model space it lies at x = 1.25 + 1.5 + 1.0 = 3.75.
    explicit ReferenceBone(const KfMatrixNNGL& w) : world(w) {
        nnInvertMatrix(&inverse, &world);
        const KfVectorNNGL node = v3(restX(3), 0, 0);
        KfCalcPoint(&pivot, &world, &node);
    }
    KfVectorNNGL worldDir(const KfVectorNNGL& d) const {
        KfVectorNNGL out;
        KfCalcVector(&out, &world, &d);
        return out;
    }
    // Must run before calc in each frame: it carries the tip of the last pose on by the last
    // velocity, and calc then aims at that point.
    void preCalc(const KfVectorNNGL& push) {
        force = push;
        predicted = pivot + worldDir(dir) + velocity;
    }
    // Turns the world offset from pivot to prediction into the parent's space, cuts it back to the
    // bone's length, limits the two angles and only then computes the new velocity. The prediction
    // must not coincide with the pivot, as the offset's length is a divisor.
    void calc() {
        KfVectorNNGL u;
        const KfVectorNNGL off = predicted - pivot;
        KfCalcVector(&u, &inverse, &off);
        dir = u * (length / KfGetVectorScalar(&u));
        int a = 0, b = 0;
        GetAngleZY(dir.x, dir.y, dir.z, &a, &b);
        a &= 0xFFFF;
        b &= 0xFFFF;
        y = a;
        z = b;
        bool clamped = false;
        // Works on 16-bit wrapped angles: a difference above 32768 counts as negative. For 10000,
        // 8192 - 10000 wraps to 63728, so the upper limit applies. For 61440, which is -4096, the
        // two results are 12288 and 4096, so the angle stays as it is.
        auto limit = [&clamped](int angle, int* out) {
            if (((8192 - angle) & 0xFFFF) > 32768) {
                *out = 8192;
                clamped = true;
            }
            // Not an else branch: from 24577 to 40959 both tests hold and the lower limit wins.
            // For 30000 the first result is 43728 and the second 38192, so the angle ends at
            // -8192.
            if (((angle + 8192) & 0xFFFF) > 32768) {
                *out = -8192;
                clamped = true;
            }
        };
        limit(a, &y);
        limit(b, &z);
        // The direction is rebuilt from the limited angles so that pose and angles agree. The
        // velocity is halved once, even when both angles were limited, and before it enters the
        // integration below.
        if (clamped) {
            const KfVectorNNGL bone = v3(length, 0, 0);
            SwingRotateVector(&dir, 0, y, z, &bone);
            velocity = velocity * 0.5f;
        }
        const KfVectorNNGL current = pivot + worldDir(dir);
        const KfVectorNNGL rest = pivot + worldDir(v3(length, 0, 0));
        // Mass, spring, damping and gravity of Chain00's first bone, the same values the
        // construction test checks. The prediction stays the one made before limiting, while the
        // current tip is the limited one.
        swingtest::SwingState s = {60.0f, 0.003f, 0.7f, 1.0f, velocity, predicted, force};
        velocity = referenceVelocity(s, current, rest);
    }
};

TEST_F(ClothTest, OneChainFollowsTheReferenceStepFrameByFrame) {
    CCloth_Chain00 piece;
    piece.m_RandomRange = v3(0.03f, 0.0f, -0.03f);
    const KfMatrixNNGL world = placed(4, 30, -2, 2000, 5000, 1000);
    ReferenceBone ref(world);
    int clampedFrames = 0;
    for (int frame = 0; frame < 90; frame++) {
        // Looks ahead at the next three draws and rewinds, so reference and piece get the same
        // push. Chain00 has a single chain, so the first three draws belong to joint 0; the
        // remaining bones draw after it and do not disturb the comparison.
        const uint64_t s = seed();
        const float x = KfRandom(0.03f);
        const float y = KfRandom(0.0f);
        const float z = KfRandom(-0.03f);
        KfRandomSeed(s);
        ref.preCalc(v3(x, y, z));
        piece.PreCalc(&world);
        ref.calc();
        piece.Calc(&world);
        const CSwingJoint* j = piece.m_pJoint[0];
        ASSERT_TRUE(vecNear(j->m_PrePos, ref.predicted, 2e-4f)) << "frame " << frame;
        ASSERT_TRUE(vecNear(j->m_pJoint->m_Direction, ref.dir, 2e-4f)) << "frame " << frame;
        ASSERT_TRUE(vecNear(j->m_Velocity, ref.velocity, 2e-5f)) << "frame " << frame;
        // Node 3 takes the bone's rotation; its translation stays the rest pose's.
        KfMatrixNNGL want = unit();
        int a = 0, b = 0;
        GetAngleZY(ref.dir.x, ref.dir.y, ref.dir.z, &a, &b);
        KfRotateMatrixXYZ(&want, &want, 0, a & 0xFFFF, b & 0xFFFF);
        const KfVectorNNGL t = v3(restX(3), 0, 0);
        KfSetMatrixTranslation(&want, &t);
        ASSERT_TRUE(matNear(piece.m_pShot->nodeMatrices[3], want, 2e-4f)) << "frame " << frame;
        // Counts the frames that end on a limit. The two checks after the loop make sure the run
        // went through both the limited and the free branch, since otherwise the comparison would
        // cover just one of them.
        if (ref.z == -8192 || ref.z == 8192 || ref.y == -8192 || ref.y == 8192) {
            clampedFrames++;
        }
    }
    EXPECT_GT(clampedFrames, 0) << "the swing reaches a limit in the run";
    EXPECT_LT(clampedFrames, 90);
    // The model draws the shot's pose.
    KfMatrixNNGL drawn;
    // Compared with zero tolerance, because the model is expected to read the matrix straight from
    // the shot that Calc has filled.
    ASSERT_EQ(piece.m_pModel->GetNodeMatrix(&drawn, 3), 1);
    EXPECT_TRUE(matNear(drawn, piece.m_pShot->nodeMatrices[3], 0.0f));
}

// inverse(parent) x node: the node's pose relative to its parent.
KfMatrixNNGL local(const HyNnMatrixShot* shot, int node) {
    // Relies on the test bank's shape, where the parent of a node is the node before it, so node
    // must be at least 1. Taking the parent out shows a bone's own turn apart from what it
    // inherits.
    KfMatrixNNGL inv, out;
    nnInvertMatrix(&inv, &shot->nodeMatrices[node - 1]);
    nnMultiplyMatrix(&out, &inv, &shot->nodeMatrices[node]);
    return out;
}

TEST_F(ClothTest, LongClothStepsOnlyTheFirstTwoBonesOfEachChain) {
    CCloth_L00 piece;
    piece.m_RandomRange = v3(0.03f, 0.0f, -0.03f);
    const KfMatrixNNGL world = placed(0, 40, 0, 0, 0, -3000);
    std::vector<KfVectorNNGL> lastPredicted(27);
    bool predictionMoved = false;
    for (int frame = 0; frame < 20; frame++) {
        piece.PreCalc(&world);
        for (int k = 0; k < 27; k++) {
            const CSwingJoint* j = piece.m_pJoint[k];
            // The first two bones of a chain have a velocity, so their prediction is not the bare
            // tip. From the third bone on the velocity stays zero and the prediction must equal
            // the tip exactly.
            if (k % 9 < 2) {
                continue;
            }
            // A new prediction every PreCalc: the tip under the last pose.
            KfVectorNNGL tip;
            j->m_pJoint->GetPos(&tip, &world);
            EXPECT_TRUE(vecNear(j->m_PrePos, tip, 0.0f)) << "joint " << k;
            // On frame 0 lastPredicted still holds zeros, and comparing with them would report a
            // movement that did not happen.
            if (frame > 0 && !vecNear(j->m_PrePos, lastPredicted[size_t(k)], 1e-6f)) {
                predictionMoved = true;
            }
            lastPredicted[size_t(k)] = j->m_PrePos;
        }
        piece.Calc(&world);
        for (int k = 0; k < 27; k++) {
            const CSwingJoint* j = piece.m_pJoint[k];
            const int bone = k % 9;
            const int node = CCloth_L00::s_Desc.firstNode[k / 9] + bone;
            if (bone < 2) {
                continue;
            }
            // Velocity, force and pose together show that Calc passes these bones by: PreCalc
            // gives them a push, yet no velocity comes of it and the node keeps its rest offset
            // without rotation, for example 1.0 along x for node 6.
            EXPECT_TRUE(vecNear(j->m_Velocity, v3(0, 0, 0), 0.0f)) << "joint " << k;
            EXPECT_NE(j->m_Force.x, 0.0f) << "a new push every PreCalc, joint " << k;
            KfMatrixNNGL rest = unit();
            const KfVectorNNGL t = v3(boneLength(node), 0, 0);
            KfSetMatrixTranslation(&rest, &t);
            EXPECT_TRUE(matNear(local(piece.m_pShot, node), rest, 1e-4f)) << "node " << node;
        }
    }
    EXPECT_TRUE(predictionMoved) << "the unstepped bones ride on the stepped ones";
    for (int ch = 0; ch < 3; ch++) {
        for (int bone = 0; bone < 2; bone++) {
            const CSwingJoint* j = piece.m_pJoint[ch * 9 + bone];
            EXPECT_GT(KfGetVectorScalar(&j->m_Velocity), 0.0f) << ch << "," << bone;
        }
        const int node = CCloth_L00::s_Desc.firstNode[ch];
        EXPECT_FALSE(matNear(local(piece.m_pShot, node), local(piece.m_pShot, node + 2), 1e-3f))
            << "a stepped bone turned, chain " << ch;
    }
}

TEST_F(ClothTest, CallbackOutsideItsSetLeavesTheMatrixUntouched) {
    CCloth_L00 big;  // 27 joints: enough for every callback but the hair's
    CCloth_Chain00 chain;
    const KfMatrixNNGL world = placed(0, 10, 0);
    big.PreCalc(&world);
    // The callbacks are called directly below instead of through Calc, so the test supplies the
    // world matrix itself.
    big.m_World = world;
    chain.PreCalc(&world);
    chain.m_World = world;
    struct Case {
        const char* name;
        HyModelNodeCallback callback;
        CClothPiece* piece;
        int node;
    };
    // Nodes next to the bone ranges. Chain00 has bones on 3 to 13, so 2 and 14 are tried. L00 also
    // gets 13 and 25, which lie in the gaps between its chains, and 35, just past the last bone.
    const Case cases[] = {
        {"Chain00", CCloth_Chain00_Callback, &chain, 2},  {"Chain00", CCloth_Chain00_Callback, &chain, 14},
        {"S00", CCloth_S00_Callback, &big, 3},            {"S00", CCloth_S00_Callback, &big, 11},
        {"L00", CCloth_L00_Callback, &big, 13},           {"L00", CCloth_L00_Callback, &big, 25},
        {"L00", CCloth_L00_Callback, &big, 35},           {"L01", CCloth_L01_Callback, &big, 11},
        {"L01", CCloth_L01_Callback, &big, 21},           {"L01", CCloth_L01_Callback, &big, 29},
        {"Head00", CCloth_Head00_Callback, &big, 7},      {"Head00", CCloth_Head00_Callback, &big, 12},
        {"Head01", CCloth_Head01_Callback, &big, 2},      {"Head01", CCloth_Head01_Callback, &big, 7},
        {"Hair", CCloth_Hair_zp02a_Callback, &big, 12},   {"Hair", CCloth_Hair_zp02a_Callback, &big, 42},
        {"Hair, piece too small", CCloth_Hair_zp02a_Callback, &big, 5},
    };
    // The sixteen elements are 0.5, 1.5 and so on up to 15.5. No two are equal, and none is the 0
    // or 1 of a unit matrix, so a callback that resets or moves elements shows up in the byte
    // comparison.
    KfMatrixNNGL pattern;
    for (int i = 0; i < 16; i++) {
        pattern.m[i] = 0.5f + float(i);
    }
    for (const Case& c : cases) {
        KfMatrixNNGL m = pattern;
        c.callback(c.node, &m, uint32_t(reinterpret_cast<uintptr_t>(c.piece)));
        EXPECT_EQ(std::memcmp(&m, &pattern, sizeof(m)), 0) << c.name << " node " << c.node;
    }
    // A node of the set takes the bone's rotation and keeps its translation.
    KfMatrixNNGL m = pattern;
    CCloth_Chain00_Callback(3, &m, uint32_t(reinterpret_cast<uintptr_t>(&chain)));
    EXPECT_TRUE(matNear(m, [&] {
        // Elements 12 to 15 are the translation column. The expected matrix takes elements 0 to 11
        // from the joint's rotation and leaves 12.5 to 15.5 from the pattern.
        KfMatrixNNGL r = chain.m_pJoint[0]->m_pJoint->m_Rotation;
        for (int i = 12; i < 16; i++) r.m[i] = pattern.m[i];
        return r;
    }()));
}

TEST_F(ClothTest, BodyPushKeepsThirtyPercentAndALimitHalf) {
    const KfMatrixNNGL world = unit();
    // The first bone's tip at rest is x = 3.75 + 1.25 = 5. The capsule axis lies 0.25 above it or
    // 0.2 beyond it with radius 0.3, so the tip starts 0.05 or 0.1 inside. The speed of -3 at a
    // length of 1.25 aims about 67 degrees down, past the 45 degree limit.
    const KfVectorNNGL tip = v3(restX(4), 0, 0);
    enum Shape { NONE, ABOVE, AHEAD };
    struct Case {
        const char* name;
        KfVectorNNGL velocity;
        Shape shape;
        float keep;
    };
    const Case cases[] = {
        {"pushed out", v3(0.01f, 0.02f, 0), ABOVE, 0.3f},
        // Pushed toward the pivot, the bone's length carries the tip back
        // in: the second test hits too, without a further loss.
        {"pushed twice", v3(0.01f, 0.0f, 0), AHEAD, 0.3f},
        {"at a limit", v3(0, -3, 0), NONE, 0.5f},
        {"free", v3(0.01f, 0.02f, 0), NONE, 1.0f},
    };
    for (const Case& c : cases) {
        swingtest::JointShapes shapes;
        // A capsule along z just above, or just beyond, the first bone's tip.
        const KfVectorNNGL axis = tip + (c.shape == ABOVE ? v3(0, 0.25f, 0) : v3(0.2f, 0, 0));
        if (c.shape != NONE) {
            shapes.addCapsule(axis + v3(0, 0, -1), axis + v3(0, 0, 1), 0.3f);
        }
        // The boss's cloth runs this scan itself in ClothCalc. A piece stepped on its own needs it
        // done beforehand, and after the capsule has been added.
        shapes.mgr()->ScanVsJoint();
        CCloth_Chain00 piece;
        CSwingJoint* j = piece.m_pJoint[0];
        j->m_Velocity = c.velocity;
        piece.PreCalc(&world);
        // Captured between PreCalc and Calc, so prediction and push are the ones Calc will use.
        // The kept share is applied to the old velocity before integration; for example 0.02 * 0.3
        // = 0.006 enters the formula in the first case.
        swingtest::SwingState s = {60.0f, 0.003f, 0.7f, 1.0f, c.velocity * c.keep, j->m_PrePos, j->m_Force};
        piece.Calc(&world);
        KfVectorNNGL rest;
        j->m_pJoint->GetDefPos(&rest, &world);
        // Uses the tip the piece really reached, so this line checks the velocity rule alone. The
        // position is checked separately below.
        EXPECT_TRUE(vecNear(j->m_Velocity, referenceVelocity(s, j->m_Pos, rest), 1e-6f)) << c.name;
        // The capsule runs along z, so the distance to its axis needs x and y only.
        const float dy = j->m_Pos.y - axis.y, dx = j->m_Pos.x - axis.x;
        const float off = std::sqrt(dx * dx + dy * dy);
        if (c.shape == ABOVE) {
            EXPECT_GT(off, 0.3f) << "outside the capsule";
            EXPECT_LT(j->m_Pos.y, 0.0f) << "pushed down, away from the axis";
        } else if (c.shape == AHEAD) {
            EXPECT_LT(off, 0.3f + 0.01f) << "back inside after the second push";
            EXPECT_NEAR(j->m_Pos.x, tip.x, 1e-3f);
        }
    }
}

// ---------------- drawing ----------------

struct Counts {
    int n[4];
};
Counts entryCounts(HyEnv* l2, HyEnv* l3, HyEnv* l5) {
    // The stored order differs from the parameters: index 0 is layer 5, index 1 layer 2 for the
    // first shadow map, index 2 layer 3 for the second.
    return {{l5->GetEntryCount(), l2->GetEntryCount(), l3->GetEntryCount(), 0}};
}

TEST_F(ClothTest, DrawsIntoLayerFiveAndTheShadowMapsThatAreOn) {
    struct Case {
        const char* name;
        bool manager;
        bool map[2];
    };
    // The case without a manager has to stay first, because shadowMgr() creates one on demand and
    // it remains for the cases after it.
    const Case cases[] = {
        {"no shadow manager", false, {false, false}},
        {"maps off", true, {false, false}},
        {"both maps on", true, {true, true}},
        {"second map on", true, {false, true}},
    };
    CCloth_Head00 piece;
    const KfMatrixNNGL world = placed(3, 4, 5, 100, 200, 300);
    for (const Case& c : cases) {
        if (c.manager) {
            CShadowMgr* m = shadowMgr();
            for (int i = 0; i < 2; i++) {
                if (c.map[i]) {
                    m->Enable(i);
                } else {
                    m->Disable(i);
                }
            }
        }
        HyEnv* l5 = layer(5);
        HyEnv* l2 = layer(2);
        HyEnv* l3 = layer(3);
        const uint32_t other = 0x1000u;
        // Layer 5 starts with the four bits of 0x1E0000 set, so it shows whether Draw clears them.
        // The extra bit 0x1000 has to survive in all three layers, which shows that only the
        // shadow bits are touched.
        l5->GetCurrentAttribute()->m_control = other | 0x1E0000u;
        l2->GetCurrentAttribute()->m_control = other;
        l3->GetCurrentAttribute()->m_control = other;
        // 9 is a marker: if drawing layer 5 recorded the layer it switches to, this value would be
        // gone.
        g_EnvMgr->m_nCurrentEnv = 9;
        const Counts before = entryCounts(l2, l3, l5);
        piece.Draw(&world, 5);
        const Counts after = entryCounts(l2, l3, l5);
        EXPECT_EQ(after.n[0] - before.n[0], 1) << c.name;
        EXPECT_EQ(after.n[1] - before.n[1], c.map[0] ? 1 : 0) << c.name;
        EXPECT_EQ(after.n[2] - before.n[2], c.map[1] ? 1 : 0) << c.name;
        const HySpkEnvEntry* e5 = l5->GetEntry(after.n[0] - 1);
        EXPECT_TRUE(matNear(*e5->GetWorldMatrix(), world, 0.0f)) << c.name;
        if (!c.manager) {
            EXPECT_EQ(e5->controlFlags, other | 0x1E0000u) << c.name;
            EXPECT_EQ(l5->GetCurrentAttribute()->m_control, other | 0x1E0000u) << c.name << ": no bits change";
            EXPECT_EQ(g_EnvMgr->m_nCurrentEnv, 9) << "layer 5 is made current without being remembered";
            continue;
        }
        const int on = int(c.map[0]) + int(c.map[1]);
        // With allOff set, the entry carries all four bits. Otherwise it carries one unit per map
        // that is on, so the second map alone gives 1 unit and both give 2.
        const uint32_t cast = pShadowMgr->allOff ? 0x1E0000u : uint32_t(on) * SHADOW_CAST_UNIT;
        EXPECT_EQ(e5->controlFlags & 0x1E0000u, cast) << c.name;
        EXPECT_EQ(l5->GetCurrentAttribute()->m_control, other) << c.name << ": shadow-cast bits cleared";
        for (int i = 0; i < 2; i++) {
            HyEnv* l = layer(2 + i);
            if (c.map[i]) {
                const HySpkEnvEntry* e = l->GetEntry(l->GetEntryCount() - 1);
                // The bit 0x200000 belongs to the shadow entry alone. The layer's own control word
                // is back to its old value after the draw, or later draws into that layer would
                // carry the bit too.
                EXPECT_EQ(e->controlFlags, other | 0x200000u) << c.name << " map " << i;
                EXPECT_TRUE(matNear(*e->GetWorldMatrix(), world, 0.0f)) << c.name;
            }
            EXPECT_EQ(l->GetCurrentAttribute()->m_control, other) << c.name << " map " << i;
        }
    }
}

TEST_F(ClothTest, PendantDrawsUnderThePivotTurnedByItsAngles) {
    CCloth_Pierce00 pendant;
    const CSwingObject* o = pendant.m_pSwing;
    ASSERT_NE(o, nullptr);
    // Unlike the cloth pieces, which pose a copy, the pendant shares the bank's object: its swing
    // goes into the world matrix and not into node matrices.
    EXPECT_EQ(o->m_pModel, DataMgr_GetObject3D(CLOTH_BANK, CLOTH_PIERCE_OBJECT)) << "the bank's own object";
    EXPECT_EQ(o->m_Mass, 5.0f);
    EXPECT_EQ(o->m_Spring, 0.003f);
    EXPECT_EQ(o->m_Damping, 0.5f);
    EXPECT_EQ(o->m_Gravity, 1.0f);
    EXPECT_EQ(o->m_Length, 3.0f);
    EXPECT_TRUE(vecNear(o->m_Tip, v3(0, -3, 0), 0.0f));
    EXPECT_EQ(o->m_MinX, -8192);
    EXPECT_EQ(o->m_MaxX, 8192);
    EXPECT_EQ(o->m_MinZ, -8192);
    EXPECT_EQ(o->m_MaxZ, 8192);
    EXPECT_TRUE(vecNear(pendant.m_RandomRange, v3(0, 0, 0), 0.0f));

    const KfMatrixNNGL pivot = placed(1, 20, -3, 500, 1500, 2500);
    HyEnv* l5 = layer(5);
    pendant.Draw(&pivot, 5);
    EXPECT_TRUE(matNear(*l5->GetEntry(l5->GetEntryCount() - 1)->GetWorldMatrix(), pivot, 0.0f));
    pendant.m_pSwing->m_AngleX = 1000;
    pendant.m_pSwing->m_AngleZ = -2000;
    pendant.Draw(&pivot, 5);
    KfMatrixNNGL want;
    KfRotateMatrixXYZ(&want, &pivot, 1000, 0, -2000);
    EXPECT_TRUE(matNear(*l5->GetEntry(l5->GetEntryCount() - 1)->GetWorldMatrix(), want, 0.0f));

    // Its pre-step: three draws, then the prediction below the pivot.
    pendant.m_RandomRange = v3(0.03f, 0, -0.03f);
    const uint64_t s = seed();
    const float x = KfRandom(0.03f);
    // The y draw is not needed as a value, but it moves the generator on. Without it z and the end
    // seed would come from the wrong place in the sequence.
    KfRandom(0.0f);
    const float z = KfRandom(-0.03f);
    const uint64_t end = seed();
    KfRandomSeed(s);
    pendant.PreCalc(&pivot);
    EXPECT_EQ(seed(), end);
    EXPECT_TRUE(vecNear(o->m_Force, v3(x, 0, z), 0.0f));
    KfVectorNNGL below;
    const KfVectorNNGL t = v3(0, -3, 0);
    KfCalcPoint(&below, &pivot, &t);
    EXPECT_TRUE(vecNear(o->m_PrePos, below, 0.0f));

    // Without object 6 the pendant has no model and draws nothing.
    reloadBank(clothtest::clothBank(6));
    // A bank of six objects ends at object 5. The swing must still take its steps without a model
    // and give finite numbers.
    CCloth_Pierce00 bare;
    EXPECT_EQ(bare.m_pSwing->m_pModel, nullptr);
    const int before = l5->GetEntryCount();
    bare.Draw(&pivot, 5);
    EXPECT_EQ(l5->GetEntryCount(), before);
    bare.PreCalc(&pivot);
    bare.m_pSwing->Calc(&pivot);
    EXPECT_TRUE(std::isfinite(bare.m_pSwing->m_Velocity.y));
}

// ---------------- the stage-1 boss's cloth ----------------

// A boss pose: node n placed along x, each turned a little.
struct BossShot {
    // 170 nodes cover the highest node the boss's cloth is attached to, 163. Each node gets its
    // own place and turn, so attaching a piece to the wrong node changes the result.
    BossShot() : nodes(170) {
        for (size_t n = 0; n < nodes.size(); n++) {
            nodes[n] = placed(0.1f * float(n), 2.0f, -0.05f * float(n), int(n) * 37, int(n) * 101, int(n) * -53);
        }
        std::memset(&head, 0, sizeof(head));
        head.nodeCount = int32_t(nodes.size());
        // The header points into this object's own vector, so a BossShot must not be copied, nor
        // its vector resized, while the header is in use.
        head.nodeMatrices = nodes.data();
    }
    HyNnMatrixShot head;
    std::vector<KfMatrixNNGL> nodes;
};

// Column-major product in double.
void mulD(double out[16], const double a[16], const double b[16]) {
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++) {
            double s = 0;
            for (int k = 0; k < 4; k++) {
                s += a[k * 4 + r] * b[c * 4 + k];
            }
            out[c * 4 + r] = s;
        }
    }
}
// Starts from the unit matrix, whose ones sit at 0, 5, 10 and 15, and fills the plane of the other
// two axes. For axis 2, a is x and b is y: at 16384, a quarter turn, element 1 becomes 1 and x
// turns to y.
void rotD(double out[16], int axis, int angle) {
    const double t = double(angle) * 2.0 * M_PI / 65536.0, c = std::cos(t), s = std::sin(t);
    for (int i = 0; i < 16; i++) {
        out[i] = (i % 5 == 0) ? 1.0 : 0.0;
    }
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;  // a turns toward b
    out[a * 4 + a] = c;
    out[a * 4 + b] = s;
    out[b * 4 + a] = -s;
    out[b * 4 + b] = c;
}

TEST_F(ClothTest, BossClothBuildsFourteenPiecesWithItsPushRange) {
    // The first twelve numbers are the nodes of the cloth pieces, the last two, 127 and 128, those
    // of the pendants.
    EXPECT_EQ(std::vector<int>(CST1BOSSCLOTH::msc_iNodeNum, CST1BOSSCLOTH::msc_iNodeNum + 14),
              (std::vector<int>{125, 126, 160, 161, 162, 163, 137, 57, 85, 31, 19, 11, 127, 128}));
    // With six objects only the pendants' object 6 is absent: the twelve pieces must come out
    // complete and the pendants must still exist, just without a model.
    for (int objects : {7, 6}) {
        reloadBank(clothtest::clothBank(objects));
        CST1BOSSCLOTH cloth;
        EXPECT_EQ(cloth.m_bFirstFrame, 1);
        const ClothPieceDesc* kinds[12] = {&CCloth_Head00::s_Desc, &CCloth_Head01::s_Desc, &CCloth_L00::s_Desc,
                                           &CCloth_L01::s_Desc,    &CCloth_S00::s_Desc,    &CCloth_S00::s_Desc};
        for (int i = 6; i < 12; i++) {
            kinds[i] = &CCloth_Chain00::s_Desc;
        }
        for (int i = 0; i < 12; i++) {
            const CClothPiece* p = cloth.GetClothPiece(i);
            ASSERT_NE(p, nullptr) << i;
            // Descriptions are compared by address, which tells the piece's type. Indices 4 and 5
            // share the S00 description, so a check further down makes sure they are two separate
            // pieces.
            EXPECT_EQ(p->GetDesc(), kinds[i]) << i;
            EXPECT_NE(p->m_pModel, nullptr) << i;
            EXPECT_TRUE(vecNear(p->m_RandomRange, v3(0.03f, 0, -0.03f), 0.0f)) << i;
        }
        EXPECT_NE(cloth.GetClothPiece(4), cloth.GetClothPiece(5));
        // Pendants are not reachable by piece index; they are held in m_pPierce00.
        EXPECT_EQ(cloth.GetClothPiece(12), nullptr);
        for (const CCloth_Pierce00* p : cloth.m_pPierce00) {
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(vecNear(p->m_RandomRange, v3(0.03f, 0, -0.03f), 0.0f));
            EXPECT_EQ(p->m_pSwing->m_pModel,
                      objects > 6 ? DataMgr_GetObject3D(CLOTH_BANK, CLOTH_PIERCE_OBJECT) : nullptr)
                << objects << " objects";
        }
    }
}

TEST_F(ClothTest, AttachMatricesArePlacementRotationAndNodeMatrix) {
    CST1BOSSCLOTH cloth;
    BossShot shot;
    const KfVectorNNGL pos = v3(10, -2, 35);
    KfRotationNNGL rot;
    rot.Set(1200, -7000, 300);
    cloth.CalcAttachMatrix(&pos, &rot, &shot.head);
    for (int i = 0; i < 14; i++) {
        double t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, pos.x, pos.y, pos.z, 1};
        double rx[16], ry[16], rz[16], m[16], a[16], b[16], node[16];
        rotD(rx, 0, rot.x);
        rotD(ry, 1, rot.y);
        rotD(rz, 2, rot.z);
        for (int k = 0; k < 16; k++) {
            node[k] = shot.nodes[size_t(CST1BOSSCLOTH::msc_iNodeNum[i])].m[k];
        }
        // Builds translation * Rz * Ry * Rx * node, so a point is turned about x first, then y,
        // then z. The factors alternate between a and b because mulD cannot write into its own
        // input. Working in double with separate routines keeps the expected value independent of
        // the matrix code under test.
        mulD(a, t, rz);
        mulD(b, a, ry);
        mulD(a, b, rx);
        mulD(m, a, node);
        for (int k = 0; k < 16; k++) {
            EXPECT_NEAR(cloth.m_AttachMtx[i].m[k], m[k], 5e-4) << "piece " << i << " element " << k;
        }
    }
}

TEST_F(ClothTest, TheBossStepsAndDrawsOnlyTheFirstHeadAndLongCloth) {
    swingtest::JointShapes shapes;
    shapes.addCapsule(v3(0, 0, 0), v3(0, 10, 0), 1.0f);
    CST1BOSSCLOTH cloth;
    BossShot shot;
    const KfVectorNNGL pos = v3(0, 0, 20);
    KfRotationNNGL rot;
    rot.Set(0, 4096, 0);
    HyEnv* l5 = layer(5);
    for (int frame = 0; frame < 12; frame++) {
        // The counter is reset before each phase, so a scan is charged to the call that made it.
        shapes.mgr()->jointsBuilt = 0;
        cloth.ClothPreCalc(&pos, &rot, &shot.head);
        EXPECT_EQ(shapes.mgr()->jointsBuilt, 0) << "no scan in the pre-step";
        cloth.ClothCalc(&pos, &rot, &shot.head);
        EXPECT_EQ(shapes.mgr()->jointsBuilt, 1) << "the joint scan runs in ClothCalc";
        shapes.mgr()->jointsBuilt = 0;
        const int before = l5->GetEntryCount();
        cloth.ClothDraw();
        EXPECT_EQ(shapes.mgr()->jointsBuilt, 0);
        // A fatal check, because the next lines read exactly these two entries: the first head
        // cloth under attach matrix 0, then the first long cloth under matrix 2.
        ASSERT_EQ(l5->GetEntryCount() - before, 2);
        EXPECT_TRUE(matNear(*l5->GetEntry(before)->GetWorldMatrix(), cloth.m_AttachMtx[0], 0.0f));
        EXPECT_TRUE(matNear(*l5->GetEntry(before + 1)->GetWorldMatrix(), cloth.m_AttachMtx[2], 0.0f));
    }
    for (int i = 0; i < 12; i++) {
        const CClothPiece* p = cloth.GetClothPiece(i);
        const bool stepped = i == ST1BOSSCLOTH_HEAD00 || i == ST1BOSSCLOTH_L00;
        bool moved = false;
        for (int k = 0; k < p->GetJointNum(); k++) {
            const CSwingJoint* j = p->m_pJoint[k];
            moved = moved || KfGetVectorScalar(&j->m_Velocity) > 0.0f;
            if (!stepped) {
                EXPECT_TRUE(vecNear(j->m_Velocity, v3(0, 0, 0), 0.0f)) << i;
                EXPECT_TRUE(vecNear(j->m_PrePos, v3(0, 0, 0), 0.0f)) << i << ": never pre-stepped";
                EXPECT_TRUE(vecNear(j->m_Force, v3(0, 0, 0), 0.0f)) << i;
            }
        }
        // Checks both directions: the two stepped pieces have at least one moving joint, and the
        // other ten have none.
        EXPECT_EQ(moved, stepped) << i;
    }
    for (const CCloth_Pierce00* p : cloth.m_pPierce00) {
        EXPECT_TRUE(vecNear(p->m_pSwing->m_Velocity, v3(0, 0, 0), 0.0f));
        EXPECT_TRUE(vecNear(p->m_pSwing->m_PrePos, v3(0, 0, 0), 0.0f));
    }
}

TEST_F(ClothTest, NoStepAllocatesFromTheBlockHeap) {
    // The shadow manager is created before the first reading, so whatever it allocates is part of
    // the baseline and is not taken for a leak at the end.
    shadowMgr()->Enable(0);
    IzHeapStatus empty, built, stepped, gone;
    IzHeapGetStatus(&empty, 0);
    {
        swingtest::JointShapes shapes;
        for (int i = 0; i < 12; i++) {
            shapes.addCapsule(v3(float(i), 0, 0), v3(float(i), 5, 0), 0.5f);
        }
        CST1BOSSCLOTH cloth;
        BossShot shot;
        const KfVectorNNGL pos = v3(0, 0, 0);
        KfRotationNNGL rot;
        rot.Set(0, 0, 0);
        // Read after the last object is built and before the first step, so it holds what
        // construction cost and nothing from stepping.
        IzHeapGetStatus(&built, 0);
        EXPECT_GT(built.usedCount, empty.usedCount) << "the shots are heap blocks";
        for (int frame = 0; frame < 8; frame++) {
            cloth.ClothPreCalc(&pos, &rot, &shot.head);
            // The boss's own calls step only two of the pieces, so the rest and the pendants are
            // driven by hand to cover the code of each type.
            for (int i = 0; i < 12; i++) {
                cloth.GetClothPiece(i)->PreCalc(&cloth.m_AttachMtx[i]);
            }
            for (int i = 0; i < 2; i++) {
                cloth.m_pPierce00[i]->PreCalc(&cloth.m_AttachMtx[12 + i]);
            }
            cloth.ClothCalc(&pos, &rot, &shot.head);
            for (int i = 0; i < 12; i++) {
                cloth.GetClothPiece(i)->Calc(&cloth.m_AttachMtx[i]);
                cloth.GetClothPiece(i)->Draw(&cloth.m_AttachMtx[i], 5);
            }
            for (int i = 0; i < 2; i++) {
                cloth.m_pPierce00[i]->m_pSwing->Calc(&cloth.m_AttachMtx[12 + i]);
                cloth.m_pPierce00[i]->Draw(&cloth.m_AttachMtx[12 + i], 5);
            }
            cloth.ClothDraw();
            IzHeapGetStatus(&stepped, 0);
            // Compares the whole status, so the number of used blocks, their bytes and the largest
            // free block must all be what they were before the first frame.
            EXPECT_EQ(std::memcmp(&stepped, &built, sizeof(built)), 0) << "frame " << frame;
        }
    }
    // Released model copies reach the object manager's deferred clean-up.
    for (int i = 0; i < 3; i++) {
        _hyObjectManagerServer();
    }
    IzHeapGetStatus(&gone, 0);
    EXPECT_EQ(gone.usedCount, empty.usedCount) << "the destructor frees every shot";
    EXPECT_EQ(gone.usedBytes, empty.usedBytes);
}

}  // namespace
