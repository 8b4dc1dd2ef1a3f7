/*
 * Checks what drawing an object puts into the environment's entry queue, and when it puts nothing
 * there. Each test makes a local HyEnv, publishes it through the global _hy_env_current, draws
 * through one of the object's draw forms and reads the queued HyEnvEntryModel records back. The
 * fixture owns the model and the objects, which have to be released in a fixed order after the
 * test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "tests/graphics/hy_env_fixture.h"
#include "tests/graphics/nn_model_file.h"

namespace {

using hytest::kUnitScale;
using hytest::NodeSpec;

const std::vector<NodeSpec> TWO_NODES = {{-1, {0, 0, 0}, {0, 0, 0}, kUnitScale}, {0, {1, 0, 0}, {0, 0, 0}, kUnitScale}};

class Object3DQueueTest : public hyenvtest::EnvFixture {
protected:
    void SetUp() override {
        hyenvtest::EnvFixture::SetUp();
        file_ = hytest::modelFile(TWO_NODES);
        model_ = new HyModel(file_.data(), 0);
        ASSERT_EQ(model_->GetReadyWord(), 3u);
    }
    void TearDown() override {
        // The HyEnv is a local of the test body and is already gone here, so the global pointer is
        // cleared before anything else runs. The objects go next and the model last, because the
        // objects point to it.
        _hy_env_current = nullptr;
        for (HyObject3D* o : objects_) {
            o->Destroy();
        }
        model_->Destroy();
        hyenvtest::EnvFixture::TearDown();
    }
    HyObject3D* object() {
        objects_.push_back(new HyObject3D(model_));
        return objects_.back();
    }
    // The cast is unchecked: entry i must exist and must have been queued by an object's draw,
    // which is why callers assert the entry count first.
    static const HyEnvEntryModel* record(HyEnv& env, int i) {
        return static_cast<const HyEnvEntryModel*>(env.GetEntry(i)->data);
    }

    std::vector<uint32_t> file_;
    HyModel* model_ = nullptr;
    std::vector<HyObject3D*> objects_;
};

TEST_F(Object3DQueueTest, DrawAtAMatrixQueuesASnapshotAtTheProductMatrix) {
    HyEnv env(8);
    _hy_env_current = &env;
    HyObject3D* o = object();
    o->SetUvOffset(2, 0.5f, 0.25f);
    KfMatrixNNGL base;
    KfUnitMatrix(&base);
    base.m[12] = 1.0f;
    // The current matrix shifts x by 1 and the drawn matrix shifts y by 2. The entry must show
    // both, while the environment's own matrix keeps y at 0.
    env.SetCurrentMatrix(&base);
    KfMatrixNNGL world;
    KfUnitMatrix(&world);
    world.m[13] = 2.0f;
    EXPECT_EQ(o->Draw(&world), 0);
    ASSERT_EQ(env.GetEntryCount(), 1);
    EXPECT_EQ(env.GetEntry(0)->GetWorldMatrix()->m[12], 1.0f);
    EXPECT_EQ(env.GetEntry(0)->GetWorldMatrix()->m[13], 2.0f);
    EXPECT_EQ(env.GetCurrentMatrix()->m[13], 0.0f);
    const HyEnvEntryModel* e = record(env, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->state.model, model_);
    EXPECT_EQ(e->state.uOffset[2], 0.5f);
    EXPECT_EQ(e->state.matrixShot, o->GetDrawState().matrixShot);
    EXPECT_EQ(e->next, nullptr);
    EXPECT_EQ(e->parent, nullptr);
    EXPECT_EQ(e->nodeShot, nullptr);
    EXPECT_EQ(e->drawControl, _hy_draw_control_table[env.m_drawControlIndex]);
    // The snapshot does not follow later changes.
    o->SetUvOffset(2, 9.0f, 9.0f);
    EXPECT_EQ(e->state.uOffset[2], 0.5f);
}

TEST_F(Object3DQueueTest, ListDrawsCarryTheirListsAndNodeMemory) {
    HyEnv env(8);
    _hy_env_current = &env;
    HyObject3D* o = object();
    // Gives the object node data, so the records carry its node memory. The plain object of the
    // previous test had none and queued a null nodeShot.
    o->SetNodeCalculateMatrixType(0, HY_NODE_CALC_ZERO_X);
    KfMatrixNNGL matrices[3];
    HyMotion* motions[3] = {};
    float frames[3] = {0, 1, 2};
    // The records keep the addresses of the caller's arrays, so the arrays must outlive the
    // reading of the entries.
    o->DrawMultitude(matrices, 3);
    o->DrawMultiMotion(matrices, 3, motions, frames);
    ASSERT_EQ(env.GetEntryCount(), 2);
    const HyEnvEntryModel* a = record(env, 0);
    EXPECT_EQ(a->matrixList, matrices);
    EXPECT_EQ(a->count, 3);
    EXPECT_EQ(a->motionList, nullptr);
    EXPECT_EQ(a->nodeShot, o->GetNodeMemory());
    EXPECT_NE(a->nodeShot, nullptr);
    EXPECT_EQ(o->GetRecalculationFlag(), 0u);
    const HyEnvEntryModel* b = record(env, 1);
    EXPECT_EQ(b->motionList, motions);
    EXPECT_EQ(b->frameList, frames);
}

TEST_F(Object3DQueueTest, NothingIsQueuedWithoutAReadyModelOrEnvironment) {
    HyEnv env(8);
    HyObject3D* empty = new HyObject3D();
    objects_.push_back(empty);
    _hy_env_current = nullptr;
    EXPECT_EQ(object()->Draw(), 0);
    _hy_env_current = &env;
    EXPECT_EQ(empty->Draw(), 0);
    EXPECT_EQ(env.GetEntryCount(), 0);
    HyModel* notReady = new HyModel(static_cast<void*>(nullptr), 0);
    ASSERT_NE(notReady->GetReadyWord(), 3u);
    HyObject3D* o = new HyObject3D();
    objects_.push_back(o);
    o->SetModel(notReady);
    EXPECT_EQ(o->Draw(), 0);
    EXPECT_EQ(o->DrawMultitude(nullptr, 0), 0);
    EXPECT_EQ(env.GetEntryCount(), 0);
    // The object is destroyed only in TearDown, so it lets go of this model before the model is
    // destroyed.
    o->SetModel(nullptr);
    notReady->Destroy();
}

TEST_F(Object3DQueueTest, PrivateDrawFormsQueueOnlyForThePlainDrawType) {
    HyEnv env(8);
    _hy_env_current = &env;
    HyObject3D* o = object();
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    // Draw types 1 and 2 return without queueing; the same calls with DRAW_TYPE_NORMAL add one
    // entry each.
    o->_drawSub(static_cast<HyObject3D::__DrawType>(1), &m);
    o->_drawMain(static_cast<HyObject3D::__DrawType>(2), &m, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(env.GetEntryCount(), 0);
    o->_drawSub(HyObject3D::DRAW_TYPE_NORMAL, &m);
    o->_drawMain(HyObject3D::DRAW_TYPE_NORMAL, &m, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(env.GetEntryCount(), 2);
    EXPECT_EQ(record(env, 1)->matrixList, &m);
}

}  // namespace
