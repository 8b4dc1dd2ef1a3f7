/*
 * Checks how module 150 turns a leaf toward the camera. The frame tests give a leaf that module
 * with three parameters (mode, distance, axis), place or remove the camera, run one frame and look
 * at the leaf's matrix, so the camera has to be set before the run. The last test asks the module
 * for the matrix directly. Angles are integers with 65536 to a full turn: 16384 is 90 degrees and
 * 0x8000 is 180.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "spangle/nn/hy_spk_math.h"
#include "tests/utility/vuzurara/momentum/acm_module_fixture.h"
#include "utility/vuzurara/momentum/acm_turn_camera.h"

namespace {

using acmsc::F;
using acmsc::Mod;

SpMatrix Unit()
{
    SpMatrix m;
    SpkMatrixUnit(&m);
    return m;
}

SpMatrix RotY(int a)
{
    SpMatrix m = Unit();
    SpkMatrixRotateY(&m, a, nullptr);
    return m;
}

SpMatrix RotX(int a)
{
    SpMatrix m = Unit();
    SpkMatrixRotateX(&m, a, nullptr);
    return m;
}

SpMatrix RotZ(int a)
{
    SpMatrix m = Unit();
    SpkMatrixRotateZ(&m, a, nullptr);
    return m;
}

// Vector i fills elements 4i to 4i+2, so t lands in 12 to 14, the translation. The fourth element
// of each group keeps its unit value.
SpMatrix Columns(SpVector x, SpVector y, SpVector z, SpVector t)
{
    SpMatrix m = Unit();
    const SpVector* c[4] = {&x, &y, &z, &t};
    for (int i = 0; i < 4; ++i) {
        m.m[4 * i] = c[i]->x;
        m.m[4 * i + 1] = c[i]->y;
        m.m[4 * i + 2] = c[i]->z;
    }
    return m;
}

void ExpectMatrix(const SpMatrix& got, const SpMatrix& want, const std::string& what, float tolerance = 1e-4f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got.m[i], want.m[i], tolerance) << what << " element " << i;
}

class TurnCamera : public acmsc::SendColourTest {};

TEST_F(TurnCamera, EachModeGivesTheExpectedLeafMatrix)
{
    struct Case {
        const char* name;
        uint32_t mode;
        float distance;
        uint32_t axis;
        SpVector camera;
        SpMatrix want;
    };
    // A quarter turn about y carries +z onto +x, and a distance of 2 toward a camera at (10, 0, 0)
    // adds 2 to the x translation.
    SpMatrix moved = RotY(16384);
    moved.m[12] = 2;
    // With the camera exactly behind, +z and the wanted direction are opposite, so their cross
    // product gives no axis; the row pins y as the one used. Tilting +z toward +y is a negative
    // turn about x, hence -8192 for a camera 45 degrees up. Axis 7 shows that a value beyond 0 and
    // 1 still turns about z.
    const std::vector<Case> cases = {
        {"shortest turn toward +x", 0, 0, 0, SpVector(10, 0, 0), RotY(16384)},
        {"camera exactly behind: half turn about y", 0, 0, 0, SpVector(0, 0, -10), RotY(0x8000)},
        {"camera in front: no turn", 0, 0, 0, SpVector(0, 0, 10), Unit()},
        {"shortest turn, moved 2 toward the camera", 0, 2, 0, SpVector(10, 0, 0), moved},
        {"camera's up kept", 1, 0, 0, SpVector(10, 0, 0),
         Columns(SpVector(0, 0, -1), SpVector(0, 1, 0), SpVector(1, 0, 0), SpVector(0, 0, 0))},
        {"about x", 2, 0, 0, SpVector(0, 10, 10), RotX(-8192)},
        {"about y", 2, 0, 1, SpVector(10, 0, 10), RotY(8192)},
        {"about z", 2, 0, 7, SpVector(10, 10, 0), RotZ(8192)},
    };
    for (const Case& c : cases) {
        Reset();
        _ackLeaf* l = Leaf({Mod(150, {c.mode, F(c.distance), c.axis})});
        Camera(c.camera, SpVector(0, 0, 0));
        Run(l, 1);
        ExpectMatrix(l->matrix, c.want, c.name, 1e-3f);
    }
}

TEST_F(TurnCamera, TheLeafFacesTheCameraFromAnyStartingTurn)
{
    // The leaf's +z axis points at the camera whatever its parent's rotation.
    _ackLeaf* l = Leaf({Mod(150, {0, F(0), 0})});
    SpkMatrixRotateXYZ(&parent_, 3000, -7000, 12000, nullptr);
    l->status.leafData->keepRotation = 1;
    Camera(SpVector(3, -4, 12), SpVector(0, 0, 0));
    Run(l, 1);
    // The length is 13, so the z column should be about (0.231, -0.308, 0.923).
    const float n = std::sqrt(9.0f + 16.0f + 144.0f);
    EXPECT_NEAR(l->matrix.m[8], 3 / n, 1e-4f);
    EXPECT_NEAR(l->matrix.m[9], -4 / n, 1e-4f);
    EXPECT_NEAR(l->matrix.m[10], 12 / n, 1e-4f);
}

// The distance is 3 rather than 0, so a stray move would show in the matrix as well as a stray
// turn.
TEST_F(TurnCamera, NothingHappensWithoutACamera)
{
    _ackLeaf* l = Leaf({Mod(150, {0, F(3), 0})});
    NoCamera();
    Run(l, 1);
    ExpectMatrix(l->matrix, Unit(), "identity");
}

TEST_F(TurnCamera, MarksItsLeafForASecondRunAndRefreshesOnRequest)
{
    _ackLeaf* l = Leaf({Mod(150, {0, F(0), 0})});
    EXPECT_TRUE(l->status.leafFlags & ACK_LEAF_RUNS_REPEATED);
    auto* turn = static_cast<_acmTurnCamera*>(l->ModuleAt(0));
    Camera(SpVector(10, 0, 0), SpVector(0, 0, 0));
    // No frame is run here: the refresh alone has to turn a unit matrix using the current camera.
    SpMatrix m = Unit();
    turn->RefreshDependCamera(&m);
    ExpectMatrix(m, RotY(16384), "refreshed");
}

}  // namespace
