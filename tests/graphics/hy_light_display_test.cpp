// Lights on a started graphics system: the light module's slots after start,
// a light pack's set-up reaching GL through the render-state context, and the
// object manager served by the frame end with a heap of its own.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>

#include "graphics/hy_light.h"
#include "graphics/hy_objmanager.h"
#include "graphics/kf_varn/kf_context.h"
#include "tests/graphics/kf_values.h"
#include "tests/graphics/hy_system_fixture.h"

namespace {

using hytest::rgba;
using hytest::vec;

class HyLightDisplayTest : public hytest::SystemFixture {};

TEST_F(HyLightDisplayTest, LightPackSetupReachesGL) {
    ASSERT_EQ(start(hytest::gameConfiguration()), 1);
    for (KfLightSlot s = 1; s < KF_LIGHT_SLOT_COUNT; s++) {
        EXPECT_EQ(KfGetLightSwitch(s), 0u) << "slot " << s << " off after start";
    }
    HyLight* ambient = new HyLight();
    HyLight* point = new HyLight();
    HyLight* parallel = new HyLight();
    const KfColorNNGL grey = rgba(0.1f, 0.1f, 0.1f, 1), blue = rgba(0.2f, 0.4f, 0.6f, 1), white = rgba(1, 1, 1, 1);
    const KfVectorNNGL at = vec(1, 2, 3), down = vec(0, -1, 0);
    ambient->SetLightAmbient(&grey);
    point->SetLightPoint(&at, &blue, 10, 20);
    parallel->SetLightParallel(&down, &white);

    HyLightPack pack = {};
    // Ten bits: bit 0 allows the ambient light and bit i + 2 allows member i, so 0x3FF lets the
    // whole pack through.
    pack.mask = 0x3FF;
    pack._setLightAmbient(ambient);
    pack._setLight(0, point);
    pack._setLight(1, parallel);
    // Slots are handed out here from the members present, so this has to follow the _setLight
    // calls and come before _setup.
    pack._updateLightSlot();

    KfMatrixNNGL view;
    KfUnitMatrix(&view);
    // m[12] is the x translation of a column-major matrix: the point light at (1, 2, 3) must reach
    // GL at (11, 2, 3).
    view.m[12] = 10.0f;
    pack._setup(&view, 0x3FF);
    // _setup fills the light parameters and switches; this call passes them on to GL, so GL is
    // queried after it.
    KfSendContextLight();

    // The parallel class takes the first GL lights, then the point lights.
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    // Three lights went in but two GL lights are on: the ambient one ends up in
    // GL_LIGHT_MODEL_AMBIENT instead.
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT2));
    GLfloat position[4] = {};
    glGetLightfv(GL_LIGHT1, GL_POSITION, position);
    EXPECT_FLOAT_EQ(position[0], 11.0f) << "moved by the view matrix";
    EXPECT_FLOAT_EQ(position[1], 2.0f);
    EXPECT_FLOAT_EQ(position[2], 3.0f);
    EXPECT_FLOAT_EQ(position[3], 1.0f);
    GLfloat diffuse[4] = {};
    glGetLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
    EXPECT_FLOAT_EQ(diffuse[0], 0.2f);
    EXPECT_FLOAT_EQ(diffuse[1], 0.4f);
    EXPECT_FLOAT_EQ(diffuse[2], 0.6f);
    glGetLightfv(GL_LIGHT0, GL_POSITION, position);
    EXPECT_FLOAT_EQ(position[3], 0.0f) << "a parallel light has no position";
    EXPECT_FLOAT_EQ(std::fabs(position[1]), 1.0f);
    GLfloat model[4] = {};
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, model);
    EXPECT_FLOAT_EQ(model[0], 0.1f);

    // Only the point light allowed now.
    pack._setupLightMask(1u << 2);
    // Bit 2 is member 0, the point light. With the parallel light masked out it moves from
    // GL_LIGHT1 to GL_LIGHT0; blue 0.6 tells it from the white light's 1.
    KfSendContextLight();
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    EXPECT_FLOAT_EQ(diffuse[2], 0.6f);

    ambient->Destroy();
    point->Destroy();
    parallel->Destroy();
    // Destroy queues a container; the three wait in the manager until the frame end releases them.
    EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), 3u);
    HySystemEndFrame();
    EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), 0u);
}

TEST_F(HyLightDisplayTest, ObjectManagerHeapComesFromTheSystemBuffer) {
    HySystemConfigure c = hytest::gameConfiguration();
    // The size must be in the configuration before start, which takes the heap's area from the
    // system buffer.
    c.objectManagerHeapSize = 64 * 1024;
    ASSERT_EQ(start(c), 1);
    IzHeap* heap = HyObjectManagerGetHeap();
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(heap->GetArea(), _hySystemGetAreaBase(HY_AREA_OBJECT_MANAGER_HEAP));
    HyLight* light = new HyLight();
    ASSERT_EQ(light->AllocateChunk(64), 1);
    uint8_t* chunk = static_cast<uint8_t*>(light->GetChunk());
    EXPECT_TRUE(chunk >= _hySystemGetAreaBase(HY_AREA_OBJECT_MANAGER_HEAP) &&
                chunk < _hySystemGetAreaBase(HY_AREA_OBJECT_MANAGER_HEAP) + c.objectManagerHeapSize);
    light->Destroy();
    HySystemEndFrame();
    EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), 0u);
    IzHeapStatus status;
    ASSERT_EQ(HyObjectManagerGetHeapStatus(&status), 1);
    // The light's chunk went back to the heap with the light, so nothing is in use.
    EXPECT_EQ(status.usedCount, 0u);

    finish();
    EXPECT_EQ(_hyObjectManagerGet(), nullptr) << "the system finish deleted the manager";
}

}  // namespace
