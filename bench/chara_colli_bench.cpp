// One frame's attack pass: a few hundred character shapes (capsules,
// spheres, triangles, rectangles on enemies, stage-object capsules and
// triangles) placed, sorted and tested by two players' shots, sphere and
// sub-weapon requests, with a background wall limiting the shots.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/players/bg_colli_mgr.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "tests/game/colli_data_writer.h"

namespace {

// Measures the attack collision manager against a crowd of shapes. A Scene owns the targets and
// the geometry they point at, and puts collision data, a background wall and a camera callback
// into program-wide state that its destructor clears again. In each iteration queue hands in the
// players' shots and the spheres, then Scan works through the requests, and hits come back through
// Target. The sub-weapon requests are made once, in the constructor.
KfVectorNNGL vec(float x, float y, float z) {
    KfVectorNNGL v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = 0;
    return v;
}

int camAtOrigin(KfVectorNNGL* out) {
    *out = vec(0, 0, 0);
    return 1;
}

class Target : public CCharaCollision {
public:
    using CCharaCollision::CCharaCollision;
    // A hit just bumps a counter, so the timing holds the manager's work and no game reaction.
    void ColliHitMsg(HitMsgParam*) override { ++hits; }
    int hits = 0;
};

struct Scene {
    MlTaskSystem tasks;
    MlTask* root = nullptr;
    CAttackColliMgr* atk = nullptr;
    std::vector<KfMatrixNNGL> matrices;
    std::vector<IzCollisionCapsule> capsules;
    std::vector<KfVectorNNGL> points;
    std::vector<std::unique_ptr<Target>> holders;
    // Members and not constructor locals, because the sub-weapon requests are given the addresses
    // of seg and weapon.
    CAttackSegment seg[2];
    Target weapon{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 300, nullptr};

    explicit Scene(int enemies) {
        // The shape data is static and can outlast a Scene, so leftovers are dropped before this
        // scene's block is added.
        CCollisionFileManage::DestroyAll();
        root = new MlTask(&tasks);
        atk = new_AttackColliMgr(root);
        g_pfnAttackColliGetCamPosition = camAtOrigin;
        // One enemy kind of eight shapes: four capsules, two spheres, a triangle and a rectangle.
        collidata::Data d;
        for (int i = 0; i < 4; ++i) {
            d.prims.push_back(collidata::capsule(i, {0, float(i), 0}, {0, -0.5f, 0}, {0, 0.5f, 0}, 0.4f, 0.9f,
                                                 {0, 0, 0}));
        }
        d.prims.push_back(collidata::sphere(4, {0.5f, 3.5f, 0}, 0.3f));
        d.prims.push_back(collidata::sphere(5, {-0.5f, 3.5f, 0}, 0.3f));
        d.prims.push_back(collidata::tri(6, {0, 2, 0.3f}, {-0.5f, 0, 0}, {0.5f, 0, 0}, {0, 0.6f, 0}, 0.6f, {0, 0.2f, 0}));
        d.prims.push_back(
            collidata::rect(7, {0, 1, -0.3f}, {0.4f, 0, 0}, {0, 0.4f, 0}, 0.5f, {0, 0.1f, 0}, 0.5f, {0, -0.1f, 0}));
        // One class for each primitive, in the order they were pushed: 4 + 2 + 1 + 1 = 8.
        d.hitClasses = {1, 2, 3, 4, 5, 6, 1, 2};
        const std::vector<uint8_t> b = collidata::block(d);
        // The 120 here is the number the enemy targets pass below, which ties them to this block;
        // change both together.
        CCollisionFileManage::CreateFromBlock(b.data(), uint32_t(b.size()), 120);
        // Sized before the targets are made, because those are given element addresses. With 32
        // enemies there are 16 capsules and 24 points, or 8 triangles; dividing before multiplying
        // keeps the point count a multiple of three.
        matrices.resize(enemies);
        capsules.resize(enemies / 2);
        points.resize(3 * (enemies / 4));
        for (int i = 0; i < enemies; ++i) {
            KfUnitMatrix(&matrices[i]);
            // Elements 12 and 14 are the x and z translation. Ten enemies fill a row, so i = 27
            // stands at x = 6, z = 24.
            matrices[i].m[12] = float(i % 10) * 3 - 15;
            matrices[i].m[14] = 20 + float(i / 10) * 2;
            holders.emplace_back(new Target(nullptr, nullptr, nullptr, &matrices[i], nullptr, CharaColliNoModel(),
                                            120, nullptr));
        }
        for (size_t i = 0; i < capsules.size(); ++i) {
            // The integer division starts a new row after eight capsules: i = 13 stands at x = 4,
            // z = 16.
            capsules[i].start = vec(float(i % 8) * 4 - 16, 0, 15 + float(i / 8));
            capsules[i].end = vec(float(i % 8) * 4 - 16, 3, 15 + float(i / 8));
            capsules[i].radius = 0.8f;
            holders.emplace_back(new Target(nullptr, nullptr, nullptr, nullptr, &capsules[i], nullptr,
                                            i % 2 ? 259 : 262, nullptr));
            atk->Add(holders.back().get());
        }
        for (size_t i = 0; i < points.size() / 3; ++i) {
            const float x = float(i % 8) * 4 - 16, z = 40 + float(i / 8);
            points[3 * i] = vec(x - 1, 0, z);
            points[3 * i + 1] = vec(x + 1, 0, z);
            points[3 * i + 2] = vec(x, 2, z);
            holders.emplace_back(new Target(&points[3 * i], &points[3 * i + 1], &points[3 * i + 2], nullptr, nullptr,
                                            nullptr, 263, nullptr));
            atk->Add(holders.back().get());
        }
        // The corners go in zigzag order, not around the edge. At z = 60 the wall lies behind the
        // shapes placed above for both run sizes.
        KfVectorNNGL c[4] = {vec(-100, -100, 60), vec(-100, 100, 60), vec(100, -100, 60), vec(100, 100, 60)};
        CBgColliMgr::ms_pList[0x9F01F0] = new CBgColliSub(c, 4, eMATBG(1), nullptr);
        seg[0].first = vec(-2, 1, 18);
        seg[0].second = vec(-1, 1, 19);
        seg[1].first = vec(5, 1, 30);
        seg[1].second = vec(5.5f, 1, 31);
        for (int i = 0; i < 2; ++i) {
            const CAttackRequest r = CAttackRequest::SubWeapon(i, &seg[i], &weapon, i);
            atk->ReqAttack(&r);
        }
    }
    ~Scene() {
        // The targets go first, while the manager created under root still exists.
        holders.clear();
        delete root;
        // The list holds a raw pointer, so the wall is deleted and its key erased together; the
        // next Scene stores its own wall under the same key.
        delete CBgColliMgr::ms_pList[0x9F01F0];
        CBgColliMgr::ms_pList.erase(0x9F01F0);
        g_pfnAttackColliGetCamPosition = nullptr;
        CCollisionFileManage::DestroyAll();
    }

    // The frame's requests: each player fires (a 20 Hz shot stream gives at
    // most one per player per frame; three each here), two spheres.
    void queue(int frame) {
        for (int p = 0; p < 2; ++p) {
            for (int k = 0; k < 3; ++k) {
                // The aim sweeps with the frame number and repeats after 30 frames. Frame 10, shot
                // 2, player 1 gives 37 % 30 - 15 = -8, a lean of -0.16 in x before Unit scales the
                // direction to length 1.
                const float x = float((frame + 7 * k + 13 * p) % 30) - 15;
                KfVectorNNGL dir = vec(x * 0.02f, 0.02f, 1);
                dir.Unit();
                const CAttackRequest r = CAttackRequest::Line(ATKTYPE_LINE, p, vec(0, 1, 0), dir);
                atk->ReqAttack(&r);
            }
        }
        for (int k = 0; k < 2; ++k) {
            const CAttackRequest r = CAttackRequest::Sphere(-1, vec(float(k * 6 - 3), 1, 22), 15.0f, 1);
            atk->ReqAttack(&r);
        }
    }
};

void BM_AttackFrame(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    int frame = 0;
    for (auto _ : state) {
        // Queueing is timed together with the scan.
        scene.queue(frame++);
        scene.atk->Scan();
    }
    // Shapes: 8 per enemy, one per stage object.
    state.counters["shapes"] = double(state.range(0) * 8 + scene.capsules.size() + scene.points.size() / 3);
}
BENCHMARK(BM_AttackFrame)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace
