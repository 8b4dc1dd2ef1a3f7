// Lights, light packs and light motions without a display: the records the
// light-shaping operations build, the Kf light types and slots a pack gives,
// the slot switches, model-library lights and light motions read from images
// written here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/hy_light.h"
#include "graphics/hy_objmanager.h"
#include "graphics/kf_varn/kf_notify.h"
#include "model/Math/Interpolate/nninterpolate.h"
#include "tests/graphics/hy_object_manager_fixture.h"
#include "tests/graphics/kf_values.h"
#include "tests/graphics/nn_chunk_image.h"
#include "tests/system/iz_print_capture.h"

namespace {

using hytest::rgba;
using hytest::vec;

using hytest::floatWord;

void expectColor(const NNS_RGBA& c, float r, float g, float b, float a) {
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}

// The same call returns a running count of notices; tests compare that count before and after a
// step, and use this for the code of the latest one.
int lastCode() {
    int code = 0;
    _hyNotifyGetLast(nullptr, &code);
    return code;
}

// The light library is opened after the base fixture's set-up and closed after its tear-down, so
// it stays open while the base fixture winds up.
class HyLightTest : public hytest::ObjectManagerTest {
protected:
    void SetUp() override {
        ObjectManagerTest::SetUp();
        // A fatal failure here makes gtest skip the test body, so no test runs against an unopened
        // library.
        ASSERT_EQ(_hyLightSystemOpenLibrary(), 1);
    }
    void TearDown() override {
        ObjectManagerTest::TearDown();
        EXPECT_EQ(_hyLightSystemCloseLibrary(), 1);
    }
    // The light is handed to keep, so tests that use this helper do not destroy their lights
    // themselves.
    HyLight* light() { return keep(new HyLight()); }
};

TEST_F(HyLightTest, NewLightIsAWhiteParallelLight) {
    HyLight* l = light();
    EXPECT_EQ(l->GetTypeTag(), IzMakeTypeTag('H', 'L', 'I', 'T'));
    EXPECT_TRUE(l->TestStatus(IZ_STATUS_READY));
    EXPECT_EQ(l->GetDestroyDelay(), 0);
    EXPECT_EQ(l->GetLightType(), HY_LIGHT_TYPE_PARALLEL);
    const KfLightHandle* h = l->GetHandle();
    // The kind held by HyLight and the type code in its record are separate: a new light is
    // already of the parallel kind while its record still holds code 0. The shaping operations and
    // _setLight are what fill the code in.
    EXPECT_EQ(h->type, 0u);
    KfVectorNNGL v;
    l->GetPoint(&v);
    EXPECT_EQ(v.x, 0.0f);
    // A parallel light keeps its direction negated in the position field: the vector (0, 0, 1) is
    // stored as a point with z = -1, and GetVector turns the sign back.
    EXPECT_EQ(v.z, -1.0f);
    l->GetVector(&v);
    EXPECT_EQ(v.z, 1.0f);
    expectColor(h->color, 1, 1, 1, 1);
    expectColor(h->specular, 1, 1, 1, 1);
    EXPECT_EQ(l->GetRangeNear(), 10.0f);
    EXPECT_EQ(l->GetRangeFar(), 20.0f);
    EXPECT_EQ(l->GetIntensity(), 1.0f);

    int before = _hyNotifyGetLast(nullptr, nullptr);
    // Building a light from data raises one notice with code 119 and leaves a default light,
    // whatever kind was asked for.
    uint32_t chunk[4] = {0x54534554u, 0, 16, 0};
    HyLight* fromData = keep(new HyLight(chunk, HY_LIGHT_TYPE_POINT));
    EXPECT_EQ(_hyNotifyGetLast(nullptr, nullptr), before + 1);
    EXPECT_EQ(lastCode(), 119);
    EXPECT_EQ(fromData->GetLightType(), HY_LIGHT_TYPE_PARALLEL) << "the type is not used";
}

TEST_F(HyLightTest, RangesAndColoursAreClamped) {
    HyLight* l = light();
    l->SetRange(-5, 20);
    EXPECT_EQ(l->GetRangeNear(), 0.0f);
    EXPECT_EQ(l->GetRangeFar(), 20.0f);
    EXPECT_EQ(l->GetHandle()->attenuation0, 0.0f);
    // The attenuation fields hold the squares of the clamped ranges: near -5 becomes 0 and gives
    // 0, far 20 gives 20 * 20 = 400.
    EXPECT_EQ(l->GetHandle()->attenuation1, 400.0f);
    l->SetRangeFar(-1);
    EXPECT_EQ(l->GetRangeFar(), 0.0f);
    // Each channel is held to 0..1 on its own: 1.5 becomes 1, -0.2 becomes 0, and 0.5 passes
    // unchanged. The specular colour follows the same rule.
    l->SetColorRGBA(1.5f, -0.2f, 0.5f, 1.0f);
    KfColorNNGL c;
    l->GetColor(&c);
    expectColor(c, 1.0f, 0.0f, 0.5f, 1.0f);
    l->SetSpecularRGBA(-1, 2, 0.25f, 0.5f);
    l->GetSpecular(&c);
    expectColor(c, 0.0f, 1.0f, 0.25f, 0.5f);
    KfVectorNNGL t = vec(1, 2, 3), out;
    l->SetTarget(&t);
    l->GetTarget(&out);
    EXPECT_EQ(out.y, 2.0f);
    EXPECT_EQ(l->GetHandle()->target.w, 1.0f);
    // The angles come back as given; unlike ranges and colours, these values pass through
    // unchanged.
    l->SetInnerAngle(0x800);
    l->SetOuterAngle(0x1000);
    EXPECT_EQ(l->GetInnerAngle(), 0x800);
    EXPECT_EQ(l->GetOuterAngle(), 0x1000);
}

TEST_F(HyLightTest, ShapingOperationsBuildTheWholeRecord) {
    const KfVectorNNGL dir = vec(0, -1, 0), pos = vec(1, 2, 3), target = vec(4, 5, 6);
    const KfColorNNGL color = rgba(0.5f, 0.6f, 0.7f, 0.8f), specular = rgba(0.1f, 0.2f, 0.3f, 0.4f);
    HyLight* l = light();
    const struct {
        // A plain function pointer is enough because the lambdas capture nothing. The first vector
        // is a direction for the parallel kinds and a position for the others; the second is the
        // target, which the spot row alone uses.
        void (*make)(HyLight*, const KfVectorNNGL&, const KfVectorNNGL&, const KfColorNNGL&, const KfColorNNGL&);
        uint32_t code;
        HyLightType kind;
        // The expected position field. For the parallel rows it is the negated direction, so (0,
        // -1, 0) appears as (0, 1, 0).
        float px, py, pz;
        bool specular;
        // Point kinds store squared ranges, 10 and 20 giving 100 and 400. The spot stores a linear
        // falloff: -1 / (20 - 10) = -0.1 and 20 / (20 - 10) = 2, so 2 - 0.1 * d is 1 at distance
        // 10 and 0 at distance 20.
        float att0, att1, rangeNear, rangeFar;
    } cases[] = {
        {[](HyLight* l, const KfVectorNNGL&, const KfVectorNNGL&, const KfColorNNGL& c,
            const KfColorNNGL&) { l->SetLightAmbient(&c); },
         0, HY_LIGHT_TYPE_AMBIENT, 0, 0, 0, false, 0, 0, 0, 1},
        {[](HyLight* l, const KfVectorNNGL& d, const KfVectorNNGL&, const KfColorNNGL& c,
            const KfColorNNGL&) { l->SetLightParallel(&d, &c); },
         1, HY_LIGHT_TYPE_PARALLEL, 0, 1, 0, false, 0, 0, 0, 1},
        {[](HyLight* l, const KfVectorNNGL& d, const KfVectorNNGL&, const KfColorNNGL& c,
            const KfColorNNGL& s) { l->SetLightParallelSpecular(&d, &c, &s); },
         1, HY_LIGHT_TYPE_PARALLEL_SPECULAR, 0, 1, 0, true, 0, 0, 0, 1},
        {[](HyLight* l, const KfVectorNNGL& p, const KfVectorNNGL&, const KfColorNNGL& c,
            const KfColorNNGL&) { l->SetLightPoint(&p, &c, 10, 20); },
         2, HY_LIGHT_TYPE_POINT, 1, 2, 3, false, 100, 400, 10, 20},
        {[](HyLight* l, const KfVectorNNGL& p, const KfVectorNNGL&, const KfColorNNGL& c,
            const KfColorNNGL& s) { l->SetLightPointSpecular(&p, &c, &s, 10, 20); },
         2, HY_LIGHT_TYPE_POINT_SPECULAR, 1, 2, 3, true, 100, 400, 10, 20},
        {[](HyLight* l, const KfVectorNNGL& p, const KfVectorNNGL&, const KfColorNNGL& c,
            const KfColorNNGL&) { l->SetLightPseudoPoint(&p, &c, 10, 20); },
         0x12, HY_LIGHT_TYPE_PSEUDO_POINT, 1, 2, 3, false, 100, 400, 10, 20},
        {[](HyLight* l, const KfVectorNNGL& p, const KfVectorNNGL& t, const KfColorNNGL& c,
            const KfColorNNGL&) { l->SetLightTargetSpot(&p, &t, &c, 10, 20, 0x800, 0x1000); },
         7, HY_LIGHT_TYPE_TARGET_SPOT, 1, 2, 3, false, -0.1f, 2.0f, 10, 20},
    };
    // One light goes through every row, so a field that a shaping operation forgot to write would
    // still show the value of the row before.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.kind);
        // An odd intensity is planted first: the operation itself must bring it back to 1.
        l->SetIntensity(9.0f);
        k.make(l, k.kind == HY_LIGHT_TYPE_PARALLEL || k.kind == HY_LIGHT_TYPE_PARALLEL_SPECULAR ? dir : pos, target,
               color, specular);
        const KfLightHandle* h = l->GetHandle();
        EXPECT_EQ(l->GetLightType(), k.kind);
        EXPECT_EQ(h->type, k.code);
        EXPECT_FLOAT_EQ(h->position.x, k.px);
        EXPECT_FLOAT_EQ(h->position.y, k.py);
        EXPECT_FLOAT_EQ(h->position.z, k.pz);
        EXPECT_EQ(h->position.w, 1.0f);
        expectColor(h->color, 0.5f, 0.6f, 0.7f, 0.8f);
        EXPECT_EQ(h->intensity, 1.0f);
        if (k.specular) {
            expectColor(h->specular, 0.1f, 0.2f, 0.3f, 0.4f);
        } else {
            // Kinds without specular clear it. The point row comes right after a specular row, so
            // 0.1 to 0.4 would remain here if it were merely left alone.
            expectColor(h->specular, 0, 0, 0, 0);
        }
        EXPECT_FLOAT_EQ(h->attenuation0, k.att0);
        EXPECT_FLOAT_EQ(h->attenuation1, k.att1);
        EXPECT_EQ(h->rangeNear, k.rangeNear);
        EXPECT_EQ(h->rangeFar, k.rangeFar);
        // Target and angles belong to the spot; the other kinds leave them zero, including the
        // target's w.
        const bool spot = k.kind == HY_LIGHT_TYPE_TARGET_SPOT;
        EXPECT_EQ(h->innerAngle, spot ? 0x800 : 0);
        EXPECT_EQ(h->target.x, spot ? 4.0f : 0.0f);
        EXPECT_EQ(h->target.w, spot ? 1.0f : 0.0f);
    }

    // Equal ranges would divide by zero: no falloff instead.
    l->SetLightTargetSpot(&pos, &target, &color, 10, 10, 0x800, 0x1000);
    // With these two values the linear falloff is 1 + 0 * d, which is 1 at every distance.
    EXPECT_EQ(l->GetHandle()->attenuation0, 0.0f);
    EXPECT_EQ(l->GetHandle()->attenuation1, 1.0f);
}

TEST_F(HyLightTest, PackGivesEachKindItsKfLightTypeAndSpecularRule) {
    const KfVectorNNGL v = vec(0, 0, 1);
    const KfColorNNGL c = rgba(1, 1, 1, 1), s = rgba(0.5f, 0.5f, 0.5f, 1);
    const struct {
        HyLightType kind;
        KfLightType type;
        bool keepsSpecular;
    } cases[] = {
        {HY_LIGHT_TYPE_PARALLEL, KF_LIGHT_TYPE_PARALLEL, false},
        {HY_LIGHT_TYPE_PARALLEL_SPECULAR, KF_LIGHT_TYPE_PARALLEL, true},
        {HY_LIGHT_TYPE_POINT, KF_LIGHT_TYPE_POINT, false},
        {HY_LIGHT_TYPE_POINT_SPECULAR, KF_LIGHT_TYPE_POINT, true},
        {HY_LIGHT_TYPE_PSEUDO_POINT, KF_LIGHT_TYPE_PSEUDO_POINT, false},
        {HY_LIGHT_TYPE_TARGET_SPOT, KF_LIGHT_TYPE_TARGET_SPOT, true},
    };
    HyLightPack pack = {};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.kind);
        HyLight* l = light();
        // Each light starts with a specular of 0.5, and SetLightType then changes the kind alone.
        // Whether 0.5 survives is therefore decided by _setLight.
        l->SetLightParallelSpecular(&v, &c, &s);
        l->SetLightType(k.kind);
        // _setLight stores the pointer and also writes to the light's own record, setting its type
        // and clearing its specular where the kind has none. A light shared between packs sees
        // these changes in all of them.
        pack._setLight(0, l);
        EXPECT_EQ(pack.lights[0], l);
        EXPECT_EQ(KflGetLightType(l->GetHandle()), k.type);
        EXPECT_EQ(l->GetHandle()->specular.r, k.keepsSpecular ? 0.5f : 0.0f);
    }
    HyLight* ambient = light();
    ambient->SetLightAmbient(&c);
    // An ambient light among the numbered members gets no Kf type; _setLightAmbient is the way it
    // takes part.
    pack._setLight(1, ambient);
    EXPECT_EQ(KflGetLightType(ambient->GetHandle()), KF_LIGHT_TYPE_NONE) << "left as it was";
    pack._setLight(1, nullptr);
    EXPECT_EQ(pack.lights[1], nullptr);

    // Members run from 0 to 7. Indices on either side, 8 and -1, must change nothing, so the whole
    // pack is compared byte by byte.
    HyLightPack before = pack;
    pack._setLight(8, ambient);
    pack._setLight(-1, ambient);
    EXPECT_EQ(std::memcmp(&before, &pack, sizeof(pack)), 0);
}

TEST_F(HyLightTest, SlotsGoToPresentLightsInOrder) {
    const KfVectorNNGL p = vec(1, 2, 3);
    const KfColorNNGL c = rgba(1, 1, 1, 1);
    HyLightPack pack = {};
    HyLight* parallel = light();
    HyLight* point = light();
    point->SetLightPoint(&p, &c, 1, 2);
    pack._setLight(0, parallel);
    pack._setLight(2, point);
    pack._updateLightSlot();
    // Numbered members start at slot 3, after slot 1 for ambient and slot 2. The counter moves on
    // for a present light alone, so member 2 gets slot 4 even though member 1 is empty.
    EXPECT_EQ(pack.slots[0], 3);
    EXPECT_EQ(pack.slots[2], 4);
    EXPECT_EQ(pack.slots[1], 0) << "an empty member keeps its slot value";

    // An ambient light placed as a numbered member takes no slot either: members 0 to 2 get 3 to
    // 5, member 3 keeps 0, and members 4 to 7 get 6 to 9.
    HyLight* ambientKind = light();
    ambientKind->SetLightAmbient(&c);
    HyLightPack full = {};
    for (int i = 0; i < 8; i++) {
        // The same light may sit in several members; each of them still gets a slot of its own.
        full._setLight(i, i == 3 ? ambientKind : parallel);
    }
    full._updateLightSlot();
    EXPECT_EQ(full.slots[2], 5);
    EXPECT_EQ(full.slots[3], 0);
    EXPECT_EQ(full.slots[4], 6);
    EXPECT_EQ(full.slots[7], 9);
}

TEST_F(HyLightTest, MasksSwitchTheSlotsAndSetupSendsTheLights) {
    const KfColorNNGL grey = rgba(0.2f, 0.3f, 0.4f, 1);
    const KfVectorNNGL p = vec(1, 2, 3);
    HyLight* ambient = light();
    ambient->SetLightAmbient(&grey);
    HyLight* a = light();
    HyLight* b = light();
    b->SetLightPoint(&p, &grey, 1, 5);
    HyLightPack pack = {};
    pack.mask = 0x3FF;
    pack._setLightAmbient(ambient);
    pack._setLightEmission(a);
    pack._setLight(0, a);
    pack._setLight(5, b);
    // Member 0 now has slot 3 and member 5 has slot 4, which the switch checks below rely on.
    pack._updateLightSlot();

    for (KfLightSlot s = 1; s < KF_LIGHT_SLOT_COUNT; s++) {
        // All slots are switched on first, so finding them off later proves that _setup turned
        // them off.
        KfSetLightSwitch(s, 1);
    }
    HyLightPack dark = pack;
    // The pack's own mask and the mask argument must both allow a light: 0 here against 0x3FF in
    // the call leaves every slot dark.
    dark.mask = 0;
    dark._setup(nullptr, 0x3FF);
    for (KfLightSlot s = 1; s < KF_LIGHT_SLOT_COUNT; s++) {
        EXPECT_EQ(KfGetLightSwitch(s), 0u) << "slot " << s;
    }

    // The parameters are wiped so that a light found there afterwards was sent by the next call.
    std::memset(KfGetLightParam()->light, 0, sizeof(KfGetLightParam()->light));
    // Mask 1 is bit 0 alone, so just the ambient light goes through, into slot 1.
    pack._setup(nullptr, 1);
    EXPECT_EQ(KfGetLightSwitch(1), 1u);
    EXPECT_EQ(KfGetLightSwitch(3), 0u);
    // Sending copies the record as it stands, so the slot matches the light byte for byte.
    EXPECT_EQ(std::memcmp(&KfGetLightParam()->light[1], ambient->GetHandle(), sizeof(KfLightNNGL)), 0);
    EXPECT_EQ(KfGetLightParam()->light[3].type, 0u) << "member 0 is not sent under mask 1";

    KfMatrixNNGL view;
    KfUnitMatrix(&view);
    view.m[12] = 10.0f;
    pack._setup(&view, 0x3FF);
    // A view matrix given to _setup becomes the light matrix; a null one is accepted too, as in
    // the calls above.
    EXPECT_EQ(nngLightMtx.m[12], 10.0f);
    EXPECT_EQ(KfGetLightSwitch(3), 1u);
    EXPECT_EQ(KfGetLightSwitch(4), 1u);
    // Slot 2 stays off although the pack holds an emission light and the mask allows everything;
    // slot 5 stays off because no member was given it.
    EXPECT_EQ(KfGetLightSwitch(2), 0u);
    EXPECT_EQ(KfGetLightSwitch(5), 0u);
    EXPECT_EQ(std::memcmp(&KfGetLightParam()->light[4], b->GetHandle(), sizeof(KfLightNNGL)), 0);

    // Only member 5 (bit 7) allowed, and no sending.
    std::memset(KfGetLightParam()->light, 0, sizeof(KfGetLightParam()->light));
    // The bit goes by member and not by slot: member 5 is bit 5 + 2 = 7 but sits in slot 4. Only
    // the switches change here, so the wiped parameters of slot 4 stay zero although the slot is
    // on.
    pack._setupLightMask(1u << 7);
    EXPECT_EQ(KfGetLightSwitch(1), 0u);
    EXPECT_EQ(KfGetLightSwitch(3), 0u);
    EXPECT_EQ(KfGetLightSwitch(4), 1u);
    EXPECT_EQ(KfGetLightParam()->light[4].type, 0u);
}

TEST_F(HyLightTest, ModelLibraryLightsOfEveryType) {
    HyLight* l = light();
    NNS_LIGHT_TARGET_SPOT spot = {};
    spot.color = {0.1f, 0.2f, 0.3f, 0.4f};
    spot.intensity = 3.0f;
    spot.position = {1, 2, 3};
    spot.target = {4, 6, 3};
    spot.inner = 0x400;
    spot.outer = 0x800;
    spot.falloff_start = 10;
    spot.falloff_end = 20;
    // The type word tells _setNnLight how to read the untyped pointer beside it, so the two must
    // agree.
    NNS_LIGHTPTR ptr = {NNE_LIGHTTYPE_TARGET_SPOT, &spot};
    ASSERT_EQ(l->_setNnLight(&ptr), 1);
    EXPECT_EQ(l->GetLightType(), HY_LIGHT_TYPE_TARGET_SPOT);
    // The intensity comes from the library's record, unlike the shaping operations, which put it
    // at 1.
    EXPECT_EQ(l->GetIntensity(), 3.0f);
    // The same falloff rule as for a shaped spot: -1 / (20 - 10).
    EXPECT_FLOAT_EQ(l->GetHandle()->attenuation0, -0.1f);
    EXPECT_EQ(l->GetInnerAngle(), 0x400);
    expectColor(l->GetHandle()->color, 0.1f, 0.2f, 0.3f, 0.4f);

    // Target directional: the difference, not normalised, as a parallel light.
    NNS_LIGHT_TARGET_DIRECTIONAL td = {};
    td.intensity = 0.5f;
    td.position = {1, 2, 3};
    td.target = {4, 6, 3};
    ptr = {NNE_LIGHTTYPE_TARGET_DIRECTIONAL, &td};
    ASSERT_EQ(l->_setNnLight(&ptr), 1);
    KfVectorNNGL d;
    EXPECT_EQ(l->GetLightType(), HY_LIGHT_TYPE_PARALLEL);
    // Target minus position is (3, 4, 0), of length 5. It is stored negated and at full length,
    // hence -3 and -4 and not -0.6 and -0.8.
    EXPECT_EQ(l->GetHandle()->position.x, -3.0f);
    EXPECT_EQ(l->GetHandle()->position.y, -4.0f);
    EXPECT_EQ(l->GetIntensity(), 0.5f);

    NNS_LIGHT_POINT point = {};
    point.intensity = 1.0f;
    point.position = {7, 8, 9};
    point.falloff_start = 10;
    point.falloff_end = 20;
    ptr = {NNE_LIGHTTYPE_POINT, &point};
    ASSERT_EQ(l->_setNnLight(&ptr), 1);
    EXPECT_EQ(l->GetLightType(), HY_LIGHT_TYPE_POINT);
    // The end of the falloff serves as the far range, stored as its square: 20 * 20.
    EXPECT_EQ(l->GetHandle()->attenuation1, 400.0f);
    EXPECT_EQ(l->GetHandle()->position.z, 9.0f);

    // Rotation directional of order 4 with angles (0, 16384, 0): (1, 0, 0).
    NNS_LIGHT_ROTATION_DIRECTIONAL rd = {};
    rd.intensity = 1.0f;
    rd.rotation_type = 4;
    // A full turn is 65536, so 16384 is 90 degrees about y. The sine and cosine leave small
    // residues, which is why the checks below use a tolerance.
    rd.rotation = {0, 16384, 0};
    ptr = {NNE_LIGHTTYPE_ROTATION_DIRECTIONAL, &rd};
    ASSERT_EQ(l->_setNnLight(&ptr), 1);
    EXPECT_EQ(l->GetLightType(), HY_LIGHT_TYPE_PARALLEL);
    EXPECT_NEAR(l->GetHandle()->position.x, -1.0f, 1e-6f);
    EXPECT_NEAR(l->GetHandle()->position.y, 0.0f, 1e-6f);
    EXPECT_NEAR(l->GetHandle()->position.z, 0.0f, 1e-6f);
    // The stored x is -1; GetVector undoes the negation and gives the direction itself.
    l->GetVector(&d);
    EXPECT_NEAR(d.x, 1.0f, 1e-6f);

    // Rotation spot: accepted, nothing changes; unknown types: refused.
    KfLightHandle kept = *l->GetHandle();
    NNS_LIGHT_ROTATION_SPOT rs = {};
    ptr = {NNE_LIGHTTYPE_ROTATION_SPOT, &rs};
    EXPECT_EQ(l->_setNnLight(&ptr), 1);
    ptr = {0x40, &rs};
    EXPECT_EQ(l->_setNnLight(&ptr), 0);
    EXPECT_EQ(std::memcmp(&kept, l->GetHandle(), sizeof(kept)), 0);
}

// A parallel light whose colour and intensity a light motion animates over
// frames 0 to 10: colour (0, 0, 0) to (1, 0.5, 0.25), intensity 1 to 3.
std::vector<hytest::ChunkLayout> lightMotionChunks(bool withLight, bool withMotion) {
    // Words 0 and 1 are the record: the light type and where its data lies. The data starts at
    // word 2, with the colour (0, 0, 0, 1) in words 3 to 6, intensity 1 in word 7 and the
    // direction (0, -1, 0) in words 8 to 10.
    hytest::ChunkLayout light;
    light.tag = "NLLI";
    light.words = {NNE_LIGHTTYPE_PARALLEL, 2, 0, floatWord(0), floatWord(0), floatWord(0), floatWord(1),
                   floatWord(1), floatWord(0), floatWord(-1), floatWord(0)};
    // Word 1 holds the index of a word in this chunk. Listing it here makes the image builder turn
    // it into an offset from the image base, which loading then relocates.
    light.pointers = {1};

    // Ten words per submotion. The frame range and the key range are both 0 to 10, word 7 is the
    // key count of 2, and word 9 is the index of the first key.
    auto sub = [](uint32_t type, uint32_t keys) {
        return std::vector<uint32_t>{type, NNE_MOTIONIP_LINEAR | NNE_MOTIONTYPE_REPEAT, 0, floatWord(0),
                                     floatWord(10), floatWord(0), floatWord(10), 2, 0, keys};
    };
    hytest::ChunkLayout motion;
    motion.tag = "NLML";
    // Word 3 is the submotion count and word 4 points at word 5, where the submotions start. They
    // fill words 5 to 14 and 15 to 24, so the keys begin at word 25.
    motion.words = {NNE_MOTIONTYPE_LIGHT | NNE_MOTIONTYPE_REPEAT, floatWord(0), floatWord(10), 2, 5};
    for (uint32_t w : sub(0xE00000, 25)) motion.words.push_back(w);
    for (uint32_t w : sub(0x2000000, 33)) motion.words.push_back(w);
    // Two colour keys of four words, the frame and then r, g, b, in words 25 to 32. The intensity
    // keys follow from word 33, so adding words here means moving that index too.
    for (float f : {0.0f, 0.0f, 0.0f, 0.0f, 10.0f, 1.0f, 0.5f, 0.25f}) motion.words.push_back(floatWord(f));
    for (float f : {0.0f, 1.0f, 10.0f, 3.0f}) motion.words.push_back(floatWord(f));
    // The words that hold indices: the submotion list, then the key pointer of each submotion (5 +
    // 9 = 14 and 15 + 9 = 24).
    motion.pointers = {4, 14, 24};

    std::vector<hytest::ChunkLayout> chunks;
    if (withMotion) {
        chunks.push_back(motion);  // the motion first: the walk does not rely on order
    }
    if (withLight) {
        chunks.push_back(light);
    }
    return chunks;
}

TEST_F(HyLightTest, LightMotionPlaysAtItsFrame) {
    hytest::ChunkImage image = hytest::makeChunkImage(lightMotionChunks(true, true));
    HyLightMotion* motion = keep(new HyLightMotion(image.bytes()));
    EXPECT_EQ(motion->GetTypeTag(), IzMakeTypeTag('H', 'L', 'M', 'T'));
    ASSERT_TRUE(motion->TestStatus(IZ_STATUS_READY));
    ASSERT_NE(motion->_getNnMotion()->GetLight(), nullptr);
    ASSERT_NE(motion->_getNnMotion()->GetMotion(), nullptr);
    EXPECT_EQ(motion->GetMinMotionFrame(), 0.0f);
    EXPECT_EQ(motion->GetMaxMotionFrame(), 10.0f);
    EXPECT_EQ(motion->GetFrame(), 0.0f);
    // AddFrame returns the motion, so steps can be chained: 2.5 + 2.5 = 5.
    motion->AddFrame(2.5f)->AddFrame(2.5f);
    EXPECT_EQ(motion->GetFrame(), 5.0f);

    HyLight* l = light();
    ASSERT_EQ(l->ExecMotion(motion), 1);
    EXPECT_EQ(l->GetLightType(), HY_LIGHT_TYPE_PARALLEL);
    // Frame 5 lies halfway between the keys: (1, 0.5, 0.25) is halved, and the intensity is 1 +
    // 0.5 * 2 = 2. Alpha has no key and keeps the 1 of the light record.
    expectColor(l->GetHandle()->color, 0.5f, 0.25f, 0.125f, 1.0f);
    EXPECT_FLOAT_EQ(l->GetIntensity(), 2.0f);
    KfVectorNNGL d;
    l->GetVector(&d);
    // The direction is not animated, so it comes straight from the light record.
    EXPECT_EQ(d.y, -1.0f);

    motion->SetFrame(10.0f);
    ASSERT_EQ(l->_execNnMotion(motion), 1);
    EXPECT_FLOAT_EQ(l->GetIntensity(), 1.0f) << "frame 10 wraps to 0 in repeat mode";
    motion->SetFrame(7.5f);
    ASSERT_EQ(l->ExecMotion(motion), 1);
    // Three quarters of the way along, red is 0.75.
    EXPECT_FLOAT_EQ(l->GetHandle()->color.r, 0.75f);

    // The source image itself is not touched: the container relocated its copy.
    EXPECT_EQ(image.word(image.wordOffset(0, 4)), image.wordOffset(0, 5) - image.base);
}

TEST_F(HyLightTest, LightMotionsThatCannotPlay) {
    hytest::ChunkImage image = hytest::makeChunkImage(lightMotionChunks(true, true));

    // Made while no manager exists: neither is ready.
    _hyObjectManagerFinish();
    // Readiness is settled at construction: this light stays unready after a manager is created
    // below.
    HyLight orphan;
    EXPECT_FALSE(orphan.TestStatus(IZ_STATUS_READY));
    HyLightMotion* noManager = new HyLightMotion(image.bytes());
    EXPECT_FALSE(noManager->TestStatus(IZ_STATUS_READY));
    // Without a loaded image the accessors still answer, with zero and null.
    EXPECT_EQ(noManager->GetMaxMotionFrame(), 0.0f);
    EXPECT_EQ(noManager->_getNnMotion(), nullptr);
    ASSERT_EQ(_hyObjectManagerInit(nullptr), 1);
    HyLightMotion* motion = keep(new HyLightMotion(image.bytes()));
    motion->SetFrame(5.0f);
    // ExecMotion needs both sides ready. Here the light is not; two lines further on it is the
    // motion that is not.
    EXPECT_EQ(orphan.ExecMotion(motion), 0);
    HyLight* ready = light();
    EXPECT_EQ(ready->ExecMotion(noManager), 0);
    // This motion was never handed to keep, so the test deletes it directly.
    delete noManager;

    HyLight* l = light();
    const KfLightHandle before = *l->GetHandle();
    const struct {
        bool light, motion;
    } partial[] = {{true, false}, {false, true}};
    // Each image holds one of the two records. The frame range comes from the motion record, so it
    // is 0 when just the light is there, and playing is refused with the light's record left
    // untouched.
    for (const auto& p : partial) {
        hytest::ChunkImage part = hytest::makeChunkImage(lightMotionChunks(p.light, p.motion));
        HyLightMotion* m = keep(new HyLightMotion(part.bytes()));
        ASSERT_NE(m->_getNnMotion(), nullptr);
        EXPECT_EQ(m->_getNnMotion()->GetLight() != nullptr, p.light);
        EXPECT_EQ(m->_getNnMotion()->GetMotion() != nullptr, p.motion);
        EXPECT_EQ(m->GetMaxMotionFrame(), p.motion ? 10.0f : 0.0f);
        m->SetFrame(5.0f);
        EXPECT_EQ(l->ExecMotion(m), 0);
        EXPECT_EQ(l->_execNnMotion(m), 0);
        EXPECT_EQ(std::memcmp(&before, l->GetHandle(), sizeof(before)), 0);
    }

    // A chunk whose record lies outside the image, or a submotion whose keys
    // run past it, leaves that record out.
    const struct {
        const char* name;
        // The motion is chunk 0 and the light chunk 1. Bytes 8 to 11 of a chunk say where its
        // record lies. Word 12 of the motion is the first submotion's key count, 5 + 7; 1000 keys
        // of 16 bytes reach far beyond the image.
        size_t word;  // offset in the image of the spoiled word
        uint32_t value;
        bool light, motion;
    } spoiled[] = {
        {"light record outside", image.chunkOffset[1] + 8, 0x00FFFFF0u, false, true},
        {"key count past the image", image.wordOffset(0, 12), 1000, true, false},
    };
    for (const auto& k : spoiled) {
        SCOPED_TRACE(k.name);
        // A fresh image for each case keeps one spoiled word from leaking into the next. The
        // offsets taken from the first image still fit, since the layout is the same.
        hytest::ChunkImage bad = hytest::makeChunkImage(lightMotionChunks(true, true));
        bad.setWord(k.word, k.value);
        HyLightMotion* m = keep(new HyLightMotion(bad.bytes()));
        ASSERT_NE(m->_getNnMotion(), nullptr);
        EXPECT_EQ(m->_getNnMotion()->GetLight() != nullptr, k.light);
        EXPECT_EQ(m->_getNnMotion()->GetMotion() != nullptr, k.motion);
        EXPECT_EQ(l->ExecMotion(m), 0);
    }
}

TEST_F(HyLightTest, ChunkRunningPastTheImageEndsTheWalkWithAReason) {
    hytest::ChunkImage image = hytest::makeChunkImage(lightMotionChunks(true, true));
    // Bytes 4 to 7 of a chunk hold its size, which the walk uses to step to the next chunk. The
    // motion's record is taken before that step fails; the light behind it is never reached.
    image.setWord(image.chunkOffset[0] + 4, 0x7FFFFFF0u);  // the motion chunk, before the light's
    IzPrintCapture printed;
    HyNnLightMotion nn(image.bytes(), image.size);
    EXPECT_NE(nn.GetMotion(), nullptr) << "a record found before the fault is kept";
    EXPECT_EQ(nn.GetLight(), nullptr);
    EXPECT_NE(printed.text().find("HyNnFindChunkRecords: the chunk at 32 runs past the image"), std::string::npos)
        << printed.text();
}

TEST_F(HyLightTest, NnLightMotionFindsBothRecordsAndCleansUp) {
    // HyNnLightMotion works on the caller's memory, so the image has to outlive it. HyLightMotion,
    // by contrast, loads its own copy.
    hytest::ChunkImage image = hytest::makeChunkImage(lightMotionChunks(true, true));
    HyNnLightMotion nn(image.bytes(), image.size);
    ASSERT_NE(nn.GetLight(), nullptr);
    ASSERT_NE(nn.GetMotion(), nullptr);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(nn.GetLight()), image.bytes() + image.wordOffset(1, 0));
    // The offset in the light record has become an address inside this same image: loading
    // relocates in place.
    EXPECT_EQ(nn.GetLight()->light, image.bytes() + image.wordOffset(1, 2));
    EXPECT_EQ(nn.GetMotion()->submotion_count, 2);
    // Cleanup drops both records and answers 0. SetUp with null answers 1 even though there is
    // nothing to find.
    EXPECT_EQ(nn.Cleanup(), 0);
    EXPECT_EQ(nn.GetLight(), nullptr);
    EXPECT_EQ(nn.GetMotion(), nullptr);
    EXPECT_EQ(nn.SetUp(nullptr), 1);
    EXPECT_EQ(nn.GetMotion(), nullptr);
}

using HyLightMovedTest = hytest::MovedHeapTest<HyLightTest>;

TEST_F(HyLightMovedTest, LightMotionFollowsItsChunkWhenTheHeapIsCompacted) {
    // The filler is allocated before the motion, so that freeing it leaves room for the motion's
    // chunk to move into.
    hytest::FillerContainer* filler = new hytest::FillerContainer();
    hytest::ChunkImage image = hytest::makeChunkImage(lightMotionChunks(true, true));
    HyLightMotion* motion = keep(new HyLightMotion(image.bytes()));
    void* before = motion->GetChunk();
    compactAway(filler);
    ASSERT_NE(motion->GetChunk(), before) << "the hole left by the filler lets the image move";

    // Both the pointer to the light record and the address stored inside that record must lie in
    // the chunk's new range; either one would point at the old place if the move did not rebase
    // it.
    const uint8_t* chunk = static_cast<const uint8_t*>(motion->GetChunk());
    const uint8_t* record = reinterpret_cast<const uint8_t*>(motion->_getNnMotion()->GetLight());
    ASSERT_TRUE(record >= chunk && record < chunk + image.size);
    const uint8_t* data = static_cast<const uint8_t*>(motion->_getNnMotion()->GetLight()->light);
    EXPECT_TRUE(data >= chunk && data < chunk + image.size);

    HyLight* l = light();
    motion->SetFrame(5.0f);
    // Playing also follows the submotion and key pointers. The values equal those of an unmoved
    // motion at frame 5, so these were rebased as well.
    ASSERT_EQ(l->ExecMotion(motion), 1);
    expectColor(l->GetHandle()->color, 0.5f, 0.25f, 0.125f, 1.0f);
    EXPECT_FLOAT_EQ(l->GetIntensity(), 2.0f);
}

}  // namespace
