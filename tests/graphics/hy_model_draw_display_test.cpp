/*
 * Draws small one-quad models through an environment and checks what the material callback saw,
 * which draw function a record selects, and which pixels end up coloured. The path runs from a
 * model file built in memory to a HyObject3D, whose draw call queues a record in the current
 * environment; Render, or a direct call of _hyEntryDrawModel, then plays the record. Draw type,
 * draw flag, culling counters, current environment and callback are global, so the fixture saves
 * or resets them around each test. An environment must be current before an object is queued, and
 * HySystemEndFrame separates one round of draws from the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/hy_model.h"
#include "graphics/hy_model_draw.h"
#include "graphics/hy_morph.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_texture.h"
#include "graphics/kf_varn/kf_context.h"
#include "graphics/kf_varn/kf_notify.h"
#include "graphics/varn/hy_texunit_varn.h"
#include "model/Material/nnmaterial.h"
#include "model/Math/Math/nnmath.h"
#include "model/System/nnsystem.h"
#include "tests/graphics/hy_env_fixture.h"
#include "tests/graphics/nn_model_file.h"

namespace {

using hytest::NodeSpec;

const NNS_VEC3 ONE = {1, 1, 1};
const std::vector<NodeSpec> ONE_NODE = {{-1, {0, 0, 0}, {0, 0, 0}, ONE}};
constexpr uint32_t OPAQUE_SUB = NNE_SUBOBJTYPE_OPAQUE | NNE_SUBOBJTYPE_RIGID;
constexpr uint32_t TRANSLUCENT_SUB = NNE_SUBOBJTYPE_TRANSLUCENT | NNE_SUBOBJTYPE_RIGID;
constexpr NNS_RGBA RED = {1, 0, 0, 1};
constexpr NNS_RGBA HALF_BLUE = {0, 0, 1, 0.5f};
// Pixels per unit at z = 0 for the fixture's camera (10 away, 45 degrees, 64 pixels).
constexpr float PIXELS_PER_UNIT = 32.0f / 4.1421356f;

// Half the target is 32 pixels and shows 10 * tan(22.5 degrees) = 4.142 units, about 7.7 pixels
// per unit: px(2) is 47 and px(-2) is 16. The view is square, so tests use this for y as well. It
// is exact for z = 0 alone.
int px(float x) { return int(hyenvtest::kSize / 2 + x * PIXELS_PER_UNIT); }

KfMatrixNNGL translation(float x, float y, float z) {
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    // The matrix is column-major, so the translation sits in elements 12 to 14.
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

// What the model library saw at each material: the draw type, the draw flag
// and the duplicate flag of the moment.
struct Seen {
    uint32_t type;
    uint64_t flag;
    uint32_t duplicate;
};

// The material callback is a plain function with no argument for user data, so its results go to
// this shared list. Tests clear it right before the draw they want to watch.
std::vector<Seen>& seen() {
    static std::vector<Seen> list;
    return list;
}

// Notes the state and then passes the material on, so drawing goes ahead as without the callback.
// Draw type and duplicate flag are read from the globals at this moment, since they are set just
// for the length of a draw.
NNE_BOOL recordMaterial(NNS_DRAWCALLBACK_VAL* state) {
    seen().push_back({HyNnObjectGetDrawType(), state->drawflag, HyNnObjectGetDuplicateFlag()});
    return nnPutMaterialCore(state);
}

// Alpha blending with its own depth test (a material without one draws
// without depth test).
NNS_MATERIAL_LOGIC blendLogic(uint16_t depthFunc) {
    NNS_MATERIAL_LOGIC l = {};
    l.flag = 0x1 | 0x10;
    // The result is source * alpha + target * (1 - alpha): half-transparent blue over black gives
    // 128, and a second layer gives 191.
    l.src_factor = GL_SRC_ALPHA;
    l.dst_factor = GL_ONE_MINUS_SRC_ALPHA;
    l.blend_equation = GL_FUNC_ADD;
    l.depth_func = depthFunc;
    return l;
}

class EntryDrawTest : public hyenvtest::EnvFixture {
protected:
    void SetUp() override {
        hyenvtest::EnvFixture::SetUp();
        // The type and flag are saved here because tests and draws change these globals; TearDown
        // puts them back.
        type_ = HyNnObjectGetDrawType();
        flag_ = HyNnObjectGetDrawFlag();
        HyDrawModel_ResetCullingInfo();
        seen().clear();
        KfColorNNGL black;
        // A black background makes a pixel that no model covered read as (0, 0, 0).
        black.r = black.g = black.b = 0.0f;
        black.a = 1.0f;
        HySystemSetBackColorRGBA(&black);
    }
    void TearDown() override {
        // The callback and both environment pointers are cleared first: a test's own HyEnv went
        // out of scope with the test body, and these globals must not keep pointing at it.
        KfSetMaterialCallBack(nullptr);
        _hy_env_current = nullptr;
        _hy_env_render = nullptr;
        for (HyContainer* c : containers_) {
            c->Destroy();
        }
        // env() makes the camera and the screen together, so testing one of them is enough.
        if (camera_) {
            camera_->Destroy();
            screen_->Destroy();
        }
        // The first argument says which present bits to keep and the second which to set, so 0
        // with the saved value restores it whole.
        HyNnObjectSetDrawType(0, type_);
        HyNnObjectSetDrawFlag(0, flag_);
        hyenvtest::EnvFixture::TearDown();
    }
    template <typename T>
    T* keep(T* c) {
        // Destroyed in TearDown, in the order they were added. The pointer comes back with its own
        // type, so a call can wrap a new expression.
        containers_.push_back(c);
        return c;
    }
    // A one-quad model of half side h drawn by node 0; its object's type
    // flags and its subobject's type as given.
    HyModel* model(uint32_t objectType, uint32_t subType, float h = 1.0f, NNS_RGBA colour = RED,
                   const std::vector<NodeSpec>& nodes = ONE_NODE) {
        hytest::ModelFile f;
        uint32_t chunk = f.beginChunk("NLOB");
        uint32_t at = hytest::addObject(f, nodes, objectType, true, h, colour);
        f.setRecord(chunk, at);
        // A deque does not move its elements when it grows at the end, so this reference and the
        // data pointers of earlier files stay valid.
        std::vector<uint32_t>& file = files_.emplace_back(f.build());
        // The subobject record lies directly before the object record, and the file puts 32 bytes
        // ahead of the offsets. Its first word is the type. The patch has to be made before
        // HyModel reads the file.
        file[(32 + at - uint32_t(sizeof(NNS_SUBOBJ))) / 4] = subType;
        HyModel* m = keep(new HyModel(file.data(), 0));
        EXPECT_EQ(m->GetReadyWord(), 3u);
        return m;
    }
    // Gives the model's material a logic record.
    void setLogic(HyModel* m, const NNS_MATERIAL_LOGIC& logic) {
        // The material keeps a pointer to the stored record, so it must not move when more are
        // added; hence a deque here too. The model is changed in place after loading.
        logics_.push_back(logic);
        NNS_OBJECT* object = m->_getNnObject()->GetObject();
        static_cast<NNS_MATERIAL_GLDESC*>(object->materials[0].material)->logic = &logics_.back();
    }
    // Makes the model's vertices follow palette slot 0 through per-vertex
    // matrix indices, as a skinned subobject needs.
    void skin(HyModel* m) {
        // All four vertices carry index 0, which selects entry 0 of the list's matrices, and that
        // entry names palette slot 0. The arrays belong to the fixture, so they outlive the
        // model's use of them, but one test can skin one model.
        auto* list = static_cast<NNS_VTXLIST_GL_DESC*>(m->_getNnObject()->GetObject()->vtxlists[0].vtxlist);
        skinArrays_[0] = list->arrays[0];
        skinArrays_[1] = {NNE_VTXTYPE_MTXIDX, 1, GL_UNSIGNED_BYTE, 1, skinIndices_};
        list->type |= NNE_VTXTYPE_MTXIDX;
        list->arrays = skinArrays_;
        list->array_count = 2;
        list->matrix_count = 1;
        list->matrices = skinMatrices_;
    }
    // Maps texture entry 0 over the quad (u and v from 0 to 1), its texels
    // replacing the colour.
    void texture(HyModel* m) {
        // The vertex list gets a second array beside the existing one, and its type word must
        // announce it. As with skin, the arrays are fixture members and serve a single model per
        // test.
        NNS_OBJECT* object = m->_getNnObject()->GetObject();
        auto* list = static_cast<NNS_VTXLIST_GL_DESC*>(object->vtxlists[0].vtxlist);
        texArrays_[0] = list->arrays[0];
        texArrays_[1] = {NNE_VTXTYPE_TEXCOORD0, 2, GL_FLOAT, 8, texCoords_};
        list->type |= NNE_VTXTYPE_TEXCOORD0;
        list->arrays = texArrays_;
        list->array_count = 2;
        // Nearest filtering shows single texels unmixed, so the halves of a two-colour texture
        // keep their pure colours.
        texFilter_ = {GL_NEAREST, GL_NEAREST, 1.0f};
        texMap_ = {};
        texMap_.type = 0x100;
        texMap_.env_mode = GL_REPLACE;
        texMap_.scale[0] = texMap_.scale[1] = 1.0f;
        texMap_.wrap_s = texMap_.wrap_t = GL_CLAMP_TO_EDGE;
        texMap_.filter = &texFilter_;
        auto* desc = static_cast<NNS_MATERIAL_GLDESC*>(object->materials[0].material);
        desc->texdesc_count = 1;
        desc->texdesc = &texMap_;
    }
    HyObject3D* object(HyModel* m, HyMotion* motion = nullptr) { return keep(new HyObject3D(m, motion)); }
    HyEnv* env() {
        // The environment, camera and screen are made once, on the first call. Each call also
        // makes this environment current again, which is why tests call env() for its effect alone
        // before queueing a draw.
        if (env_ == nullptr) {
            env_ = std::make_unique<HyEnv>(32);
            camera_ = makeCamera();
            screen_ = makeScreen();
            env_->m_camera = camera_;
            env_->m_screen = screen_;
        }
        _hy_env_current = env_.get();
        return env_.get();
    }
    void render() {
        // Render draws into whatever target is bound, and pixel() reads the fixture's one. The
        // ASSERT leaves this helper on failure, not the calling test.
        bindTarget();
        ASSERT_EQ(env()->Render(1, 1, 1), 1);
    }
    // Alpha is not compared. A channel may be off by 8 of 255, which absorbs rounding but still
    // separates 128 from 0 and 255.
    static bool near(const std::array<uint8_t, 4>& p, int r, int g, int b, int tolerance = 8) {
        return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
    }
    // The cast holds for entries queued by model draws, whose drawFunc is _hyEntryDrawModel.
    HyEnvEntryModel* record(HyEnv* e, int i) { return static_cast<HyEnvEntryModel*>(e->GetEntry(i)->data); }

    uint32_t type_ = 0;
    uint64_t flag_ = 0;
    std::vector<HyContainer*> containers_;
    std::deque<std::vector<uint32_t>> files_;
    std::deque<NNS_MATERIAL_LOGIC> logics_;
    std::unique_ptr<HyEnv> env_;
    NNS_VTXARRAY_GL_DESC skinArrays_[2] = {};
    uint8_t skinIndices_[4] = {};
    uint16_t skinMatrices_[1] = {};
    NNS_VTXARRAY_GL_DESC texArrays_[2] = {};
    float texCoords_[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    NNS_TEXMAP_FILTER texFilter_ = {};
    NNS_TEXMAP_DESC texMap_ = {};
    HyCamera* camera_ = nullptr;
    HyScreen* screen_ = nullptr;
};

struct PhaseCase {
    const char* name;
    uint32_t control;
    uint32_t objectType;
    uint32_t subType;
    unsigned char phase;
    std::vector<uint32_t> masks;  // the part mask of each material drawn
    // A record can be counted as a request and still draw no material: the opaque part under a
    // translucent object passes the phase test but not the part mask, giving 2 requests and no
    // masks.
    int requests;
};

TEST_F(EntryDrawTest, EntryDrawNarrowsThePartMaskToThePhaseAndRestoresTheDrawType) {
    // The mask is the low three bits of the draw type. Every row queues two records, so a drawn
    // row lists its mask twice. For example, object type 2 in phase 2 narrows the mask to 2, while
    // material alpha in phase 2 opens it to 7. A phase that does not fit gives no request at all.
    const PhaseCase cases[] = {
        {"material alpha, opaque phase", 0x8, 1, OPAQUE_SUB, 1, {}, 0},
        {"material alpha, translucent phase", 0x8, 1, OPAQUE_SUB, 2, {7, 7}, 2},
        {"translucent object, opaque phase", 0, 2, TRANSLUCENT_SUB, 1, {}, 0},
        {"translucent object, translucent phase", 0, 2, TRANSLUCENT_SUB, 2, {2, 2}, 2},
        {"translucent flags keep opaque parts out", 0, 2, OPAQUE_SUB, 2, {}, 2},
        {"opaque-pass control", 0x2000000, 2, TRANSLUCENT_SUB, 1, {7, 7}, 2},
        {"other phase", 0, 1, OPAQUE_SUB, 0, {1, 1}, 2},
    };
    KfSetMaterialCallBack(recordMaterial);
    HyModel* models[2][2] = {};
    for (const PhaseCase& c : cases) {
        HyEnv e(8);
        _hy_env_current = &e;
        e.GetCurrentAttribute()->m_control = c.control;
        // Seven rows need just three different models, so they are kept by object type and
        // subobject type and made on first use.
        HyModel*& m = models[c.objectType - 1][c.subType == OPAQUE_SUB];
        if (m == nullptr) {
            m = model(c.objectType, c.subType);
        }
        object(m)->Draw();
        object(m)->Draw();
        ASSERT_EQ(e.GetEntryCount(), 2);
        HySpkEnvEntry* entry = e.GetEntry(0);
        // Only entry 0 is played below; the second record is reached through the next pointer of
        // the first.
        EXPECT_EQ(entry->drawFunc, _hyEntryDrawModel);
        // Two records in one chain: the rule applies to each.
        record(&e, 0)->next = record(&e, 1);
        seen().clear();
        HyDrawModel_ResetCullingInfo();
        // Keeps the upper bits and sets the low three to 5, a mask that no row expects. A draw
        // that failed to set its own mask, or to restore this one, would show.
        HyNnObjectSetDrawType(~7u, 5);
        const uint32_t before = HyNnObjectGetDrawType();
        EXPECT_EQ(_hyEntryDrawModel(entry, &e, c.phase), 1);
        std::vector<uint32_t> masks;
        for (const Seen& s : seen()) {
            masks.push_back(s.type & 7);
            // Apart from the part mask, the draw type must stay as it was during the draw as well.
            EXPECT_EQ(s.type & ~7u, before & ~7u) << c.name;
        }
        EXPECT_EQ(masks, c.masks) << c.name;
        int requests = 0;
        int culled = 0;
        HyDrawModel_GetCullingInfo(requests, culled);
        EXPECT_EQ(requests, c.requests) << c.name;
        EXPECT_EQ(HyNnObjectGetDrawType(), before) << c.name;
        HySystemEndFrame();
    }
}

TEST_F(EntryDrawTest, SamplerBitsMarkAndDuplicateAreSetForTheDrawOnlyAndHiddenSamplersSkip) {
    // Static, because the kept motion built from it is destroyed in TearDown, after the locals of
    // the test are gone.
    static std::vector<uint32_t> motionFile = hytest::motionFile({{0, {{0, 0}, {10, 1}}}});
    KfSetMaterialCallBack(recordMaterial);
    HyEnv e(8);
    _hy_env_current = &e;
    HyTextureSurface* surface = keep(new HyTextureSurface(16, 16, 0xF5000000, nullptr));
    HyMotion* motion = keep(new HyMotion(motionFile.data()));
    // The environment's stage textures go with an object of draw-control index 0.
    e.SetStageTextureUnit(0, surface->GetUnit());
    // Stage n is marked by draw-flag bit 58 + n, so stages 0 and 2 give bits 58 and 60.
    e.SetStageTextureUnit(2, surface->GetUnit());
    HyModel* plain = model(1, OPAQUE_SUB);
    HyModel* marked = model(NNE_OBJTYPE_STDSHADER | 1, OPAQUE_SUB);
    HyObject3D* o = object(marked, motion);
    // Four records that differ in one thing at a time: an unmarked model with a motion, a marked
    // model without one, a marked model with one, and a copy of that last object.
    object(plain, motion)->Draw();
    object(marked)->Draw();
    o->Draw();
    // The copy constructor is what makes a duplicate: the original just before it still reports 0,
    // the copy reports 1.
    keep(new HyObject3D(o))->Draw();
    ASSERT_EQ(e.GetEntryCount(), 4);
    const uint64_t flag = HyNnObjectGetDrawFlag();
    const uint64_t samplers = (1ULL << 58) | (1ULL << 60);
    const uint64_t watched = samplers | HY_NN_DRAWFLAG_NO_PLIABLE;
    // The watched bits must be clear beforehand, or finding them during a draw would prove
    // nothing.
    ASSERT_EQ(flag & watched, 0u);
    struct Expect {
        uint64_t flag;
        uint32_t duplicate;
    };
    // Bit 33 goes with the standard-shader type flag, and the plain-model
    // member does not set it.
    const Expect expected[4] = {{samplers, 0}, {samplers, 0}, {watched, 0}, {watched, 1}};
    for (int i = 0; i < 4; i++) {
        seen().clear();
        _hyEntryDrawModel(e.GetEntry(i), &e, 1);
        ASSERT_EQ(seen().size(), 1u) << i;
        EXPECT_EQ(seen()[0].flag & watched, expected[i].flag) << i;
        EXPECT_EQ(seen()[0].duplicate, expected[i].duplicate) << i;
        // Each draw puts the flag back, so no bit leaks into the record that follows.
        EXPECT_EQ(HyNnObjectGetDrawFlag(), flag) << i;
    }
    // An environment hiding sampler 2's objects skips the record.
    e.SetHideUserSampleredObject(1ULL << 60);
    // The hiding rule needs the environment set as the rendering one, so the pointer is set around
    // this call and cleared again.
    _hy_env_render = &e;
    seen().clear();
    HyDrawModel_ResetCullingInfo();
    _hyEntryDrawModel(e.GetEntry(0), &e, 1);
    _hy_env_render = nullptr;
    EXPECT_TRUE(seen().empty());
    // Starting at -1 makes the 0 below a value that was really written: a hidden record is skipped
    // before it counts as a request.
    int requests = -1;
    int culled = -1;
    HyDrawModel_GetCullingInfo(requests, culled);
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(HyNnObjectGetDrawFlag(), flag);
}

struct ChooseCase {
    const char* name;
    // std::function, because several of the cases capture the motion, the morph or the helper
    // lambdas.
    std::function<void(HyObject3D*)> queue;
    HyDrawModelFunc member;
};

TEST_F(EntryDrawTest, TheRecordsContentChoosesTheFamilyMember) {
    static std::vector<uint32_t> motionFile = hytest::motionFile({{0, {{0, 0}, {10, 1}}}});
    HyModel* m = model(1, OPAQUE_SUB);
    HyMotion* motion = keep(new HyMotion(motionFile.data()));
    HyMorph* morph = keep(new HyMorph());
    HyMorphMotion* morphMotion = keep(new HyMorphMotion(nullptr));
    // The choice looks at which pointers a record holds, so the arrays stay empty. Being static,
    // they can be used in the lambdas without a capture.
    static KfMatrixNNGL matrices[3];
    static HyMotion* motions[3];
    static float frames[3];
    static HyNnMatrixShot* shots[3];
    static int chainWord;
    auto* chain = reinterpret_cast<_tKfDrawChain*>(&chainWord);
    // A link comes with its first motion already set, so these cases also show that the link
    // outranks the plain motion.
    auto link = [=](HyObject3D* o) {
        o->SetMotion(motion);
        o->SetLink(motion, 1.0f, 0.5f);
    };
    auto nodeShot = [](HyObject3D* o) { o->SetNodeCalculateMatrixType(0, HY_NODE_CALC_ZERO_X); };
    // The table fixes the precedence. Node matrices win over motion and link, and a link wins over
    // a motion. A matrix list wins over node matrices but loses to a morph motion, and a chain
    // wins over a motion.
    const ChooseCase cases[] = {
        {"plain", [](HyObject3D* o) { o->Draw(); }, HyDrawModel},
        {"motion", [=](HyObject3D* o) { o->SetMotion(motion); o->Draw(); }, HyDrawMotion},
        {"link", [=](HyObject3D* o) { link(o); o->Draw(); }, HyDrawMotionLink},
        {"node matrices", [=](HyObject3D* o) { nodeShot(o); o->Draw(); }, HyDrawMatrixShot},
        {"node matrices and motion", [=](HyObject3D* o) { link(o); nodeShot(o); o->Draw(); }, HyDrawMatrixShot},
        {"morph", [=](HyObject3D* o) { o->SetMorph(morph); o->Draw(); }, HyDrawModelMorph},
        {"morph, motion", [=](HyObject3D* o) { o->SetMorph(morph); o->SetMotion(motion); o->Draw(); },
         HyDrawMotionMorph},
        {"morph, link", [=](HyObject3D* o) { o->SetMorph(morph); link(o); o->Draw(); }, HyDrawMotionLinkMorph},
        {"morph, node matrices", [=](HyObject3D* o) { o->SetMorph(morph); nodeShot(o); o->Draw(); },
         HyDrawMatrixShotMorph},
        {"morph motion", [=](HyObject3D* o) { o->SetMorphMotion(morphMotion); o->Draw(); }, HyDrawModelMorphMotion},
        {"morph motion, motion",
         [=](HyObject3D* o) { o->SetMorphMotion(morphMotion); o->SetMotion(motion); o->Draw(); },
         HyDrawMotionMorphMotion},
        {"morph motion, link", [=](HyObject3D* o) { o->SetMorphMotion(morphMotion); link(o); o->Draw(); },
         HyDrawMotionLinkMorphMotion},
        {"morph motion, node matrices",
         [=](HyObject3D* o) { o->SetMorphMotion(morphMotion); nodeShot(o); o->Draw(); },
         HyDrawMatrixShotMorphMotion},
        {"morph motion over a list", [=](HyObject3D* o) { o->SetMorphMotion(morphMotion); o->DrawMultitude(matrices, 3); },
         HyDrawModelMorphMotion},
        {"chain", [=](HyObject3D* o) { o->SetMotion(motion); o->DrawChain(chain); }, HyDrawModelChain},
        {"matrix shots", [](HyObject3D* o) { o->DrawMultiMatrixShot(matrices, shots, 3); },
         HyDrawModelMultiMatrixShot},
        {"motion list", [](HyObject3D* o) { o->DrawMultiMotion(matrices, 3, motions, nullptr); },
         HyDrawModelMultiMotion},
        {"frame list", [](HyObject3D* o) { o->DrawMultiMotion(matrices, 3, nullptr, frames); },
         HyDrawModelMultiMotion},
        {"matrix list", [](HyObject3D* o) { o->DrawMultiMotion(matrices, 3, nullptr, nullptr); },
         HyDrawModelMultitude},
        {"matrix list and node matrices", [=](HyObject3D* o) { nodeShot(o); o->DrawMultitude(matrices, 3); },
         HyDrawModelMultitude},
    };
    HyEnv e(64);
    _hy_env_current = &e;
    int i = 0;
    for (const ChooseCase& c : cases) {
        c.queue(object(m));
        // Entries pile up in one environment, so record i belongs to row i. The assertion stops
        // the test if a row queued none or more than one.
        ASSERT_EQ(e.GetEntryCount(), i + 1) << c.name;
        EXPECT_EQ(_hyDrawModelChoose(record(&e, i)), c.member) << c.name;
        i++;
    }
    // A record holding a morph and a morph motion goes to the morph-motion members.
    HyObject3D* both = object(m);
    both->SetMorphMotion(morphMotion);
    both->SetMotion(motion);
    both->Draw();
    HyEnvEntryModel* r = record(&e, i);
    // The morph is put straight into the queued record, so that it holds a morph and a morph
    // motion together.
    r->state.morph = morph;
    EXPECT_EQ(_hyDrawModelChoose(r), HyDrawMotionMorphMotion);
    // The chain and a record without implementation draw nothing and say so.
    const int before = _hyNotifyGetLast(nullptr, nullptr);
    int code = 0;
    // Entry 14 is the "chain" row, counted from 0; a row added before it would shift this number.
    _hyEntryDrawModel(e.GetEntry(14), &e, 1);
    EXPECT_EQ(_hyNotifyGetLast(nullptr, &code), before + 1);
    EXPECT_EQ(code, 119);
}

TEST_F(EntryDrawTest, ARecordOutsideTheViewIsCulledAndCounted) {
    HyModel* m = model(1, OPAQUE_SUB);
    HyEnv* e = env();
    e->SetClippingEnable(1);
    ASSERT_EQ(HyNnGetViewClipping(), 1u);
    // The view shows about 4 units to each side at this depth, so 100 is well outside it.
    KfMatrixNNGL away = translation(100, 0, 0);
    object(m)->Draw(&away);
    render();
    int requests = 0;
    int culled = 0;
    HyDrawModel_GetCullingInfo(requests, culled);
    EXPECT_EQ(requests, 1);
    // A culled record is counted as a request too, so the counters read 1 and 1, not 0 and 1.
    EXPECT_EQ(culled, 1);
    EXPECT_TRUE(near(pixel(32, 32), 0, 0, 0));
    HySystemEndFrame();

    object(m)->Draw();
    render();
    HyDrawModel_GetCullingInfo(requests, culled);
    // The counters run on across frames: the frame end left the first request in place, and just
    // HyDrawModel_ResetCullingInfo clears them.
    EXPECT_EQ(requests, 2);
    EXPECT_EQ(culled, 1);
    EXPECT_TRUE(near(pixel(32, 32), 255, 0, 0));
    HyDrawModel_ResetCullingInfo();
    HyDrawModel_GetCullingInfo(requests, culled);
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(culled, 0);
}

TEST_F(EntryDrawTest, AModelDrawnAtAWorldMatrixCoversItsPixels) {
    HyModel* m = model(1, OPAQUE_SUB, 1.0f);
    env();
    // With half side 1 the quad covers x from 1 to 3 and y from 0 to 2.
    KfMatrixNNGL world = translation(2, 1, 0);
    object(m)->Draw(&world);
    render();
    const int cx = px(2);
    const int cy = px(1);
    EXPECT_TRUE(near(pixel(cx, cy), 255, 0, 0));
    // Six pixels are about 0.78 units, still inside the corner. The probes at 1.3 units lie beyond
    // the edge at 1, so together they pin down place and size.
    EXPECT_TRUE(near(pixel(cx - 6, cy + 6), 255, 0, 0));
    EXPECT_TRUE(near(pixel(px(2 - 1.3f), cy), 0, 0, 0));
    EXPECT_TRUE(near(pixel(px(2 + 1.3f), cy), 0, 0, 0));
    EXPECT_TRUE(near(pixel(cx, px(1 - 1.3f)), 0, 0, 0));
    EXPECT_TRUE(near(pixel(32, 32), 0, 0, 0));
}

TEST_F(EntryDrawTest, APosedSkinnedModelFollowsTheMotionFrame) {
    static std::vector<uint32_t> motionFile = hytest::motionFile({{0, {{0, -2}, {10, 2}}}});
    HyModel* m = model(1, NNE_SUBOBJTYPE_OPAQUE | NNE_SUBOBJTYPE_SKINNED, 0.6f);
    skin(m);
    HyMotion* motion = keep(new HyMotion(motionFile.data()));
    HyObject3D* o = object(m, motion);
    env();
    struct Frame {
        float frame;
        float x;
    };
    // The motion runs from -2 to 2 over ten frames, so frame 9 gives -2 + 0.9 * 4 = 1.6. The
    // frames go forwards and then back, which shows that a pose does not depend on the one before.
    for (Frame f : {Frame{0, -2}, Frame{9, 1.6f}, Frame{5, 0}}) {
        o->SetFrameMotion(f.frame);
        o->Draw();
        render();
        EXPECT_TRUE(near(pixel(px(f.x), 32), 255, 0, 0)) << "frame " << f.frame;
        for (float other : {-2.0f, 0.0f, 1.6f}) {
            // Both values come from the same literals, so the exact comparison holds. A half side
            // of 0.6 keeps the quad away from the other two probes.
            if (other != f.x) {
                EXPECT_TRUE(near(pixel(px(other), 32), 0, 0, 0)) << "frame " << f.frame << " x " << other;
            }
        }
        HySystemEndFrame();
    }
}

TEST_F(EntryDrawTest, AHiddenNodeLeavesItsPartEmpty) {
    HyModel* m = model(1, OPAQUE_SUB);
    env();
    HyObject3D* shown = object(m);
    HyObject3D* hidden = object(m);
    // Hiding belongs to the object: shown uses the same model and the same node and still appears.
    ASSERT_EQ(hidden->SetNodeHide(0, 1), 1);
    KfMatrixNNGL left = translation(-2, 0, 0);
    KfMatrixNNGL right = translation(2, 0, 0);
    shown->Draw(&left);
    hidden->Draw(&right);
    // Hidden among computed node matrices too.
    HyObject3D* computed = object(m);
    // A calculated node type sends the draw through the node-matrix function, which has to honour
    // hiding on its own.
    computed->SetNodeCalculateMatrixType(0, HY_NODE_CALC_MULTIPLY);
    ASSERT_EQ(computed->SetNodeHide(0, 1), 1);
    KfMatrixNNGL up = translation(0, 2, 0);
    computed->Draw(&up);
    render();
    EXPECT_TRUE(near(pixel(px(-2), 32), 255, 0, 0));
    EXPECT_TRUE(near(pixel(px(2), 32), 0, 0, 0));
    EXPECT_TRUE(near(pixel(32, px(2)), 0, 0, 0));
    HySystemEndFrame();
    // Clearing the flag brings the node back on the same objects. The shown object is not queued
    // again, so this round concerns just the two that were hidden.
    hidden->SetNodeHide(0, 0);
    computed->SetNodeHide(0, 0);
    hidden->Draw(&right);
    computed->Draw(&up);
    render();
    EXPECT_TRUE(near(pixel(px(2), 32), 255, 0, 0));
    EXPECT_TRUE(near(pixel(32, px(2)), 255, 0, 0));
}

TEST_F(EntryDrawTest, ATexturedModelShowsItsTexels) {
    HyModel* m = model(1, OPAQUE_SUB, 1.5f);
    texture(m);
    HyTextureSurface* surface = keep(new HyTextureSurface(16, 16, 0xF5000000, nullptr));
    // Left half green, right half blue.
    std::vector<uint32_t> texels(16 * 16);
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            // On a little-endian machine the bytes lie in memory as R, G, B, A, so 0xFF00FF00 is
            // opaque green and 0xFFFF0000 opaque blue.
            texels[size_t(y * 16 + x)] = x < 8 ? 0xFF00FF00u : 0xFFFF0000u;
        }
    }
    // The texels are written into the surface's existing GL texture, so the surface and the
    // HyTexture over it need no change.
    glBindTexture(GL_TEXTURE_2D, surface->_getTexName());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    const HyTextureSurface* surfaces[1] = {surface};
    HyTexture* texture = keep(new HyTexture(surfaces, 1));
    HyObject3D* o = keep(new HyObject3D(m, texture));
    // The model library learns its texture units when its screen is configured.
    const NNS_SCREEN_CONFIG screen = {hyenvtest::kSize, hyenvtest::kSize};
    nnConfigureSystemGL(&screen);
    env();
    o->Draw();
    render();
    // The quad spans -1.5 to 1.5, so x = -0.75 is u = 0.25, the middle of the green half, and 0.75
    // is the middle of the blue one. The quad's own red is replaced.
    EXPECT_TRUE(near(pixel(px(-0.75f), 32), 0, 255, 0));
    EXPECT_TRUE(near(pixel(px(0.75f), 32), 0, 0, 255));
    EXPECT_TRUE(near(pixel(px(2.0f), 32), 0, 0, 0));
}

TEST_F(EntryDrawTest, OpaqueAndTranslucentModelsDrawInTheirPassesInOrder) {
    HyModel* opaque = model(1, OPAQUE_SUB, 1.5f, RED);
    HyModel* translucent = model(2, TRANSLUCENT_SUB, 1.5f, HALF_BLUE);
    setLogic(translucent, blendLogic(GL_LEQUAL));
    env();
    // The translucent one is queued first and lies in front.
    KfMatrixNNGL front = translation(0, 0, 1);
    object(translucent)->Draw(&front);
    object(opaque)->Draw();
    render();
    // Half of 255 from each colour. Had the translucent quad come first, the pixel would be plain
    // red, or blue over black if it had written depth.
    EXPECT_TRUE(near(pixel(32, 32), 128, 0, 128)) << "blended over the opaque model";
}

struct SortCase {
    const char* name;
    uint32_t objectType;
    uint32_t subType;
    bool nearFirstInList;
    // The blue at the centre tells the order: one layer gives 0.5 * 255 = 128, two give 0.75 * 255
    // = 191.
    int overlapBlue;  // drawn once (near first) or twice (far first)
};

TEST_F(EntryDrawTest, MultiInstanceDrawsPlaceEachInstanceAndSortByThePass) {
    // Each instance writes depth and passes only where it is nearer: where
    // they overlap, drawing near to far blends once, far to near twice.
    const SortCase cases[] = {
        {"opaque pass: near to far", 1, OPAQUE_SUB, false, 128},
        {"translucent pass: far to near", 2, TRANSLUCENT_SUB, true, 191},
    };
    // Index 2 is the translucent phase. Depth writing must be on there, since without it both
    // instances would blend in either order and give 191 each time.
    env()->GetCurrentAttribute()->m_depthWriteOff[2] = 0;
    for (const SortCase& c : cases) {
        HyModel* m = model(c.objectType, c.subType, 1.0f, HALF_BLUE);
        setLogic(m, blendLogic(GL_LESS));
        KfMatrixNNGL nearOne = translation(0.6f, 0, 1);
        KfMatrixNNGL farOne = translation(-0.6f, 0, -1);
        // The list order is the reverse of the expected drawing order in both rows, so drawing the
        // list unsorted fails.
        KfMatrixNNGL matrices[2] = {c.nearFirstInList ? nearOne : farOne, c.nearFirstInList ? farOne : nearOne};
        float frames[2] = {0, 0};
        env();
        // No motion list but a frame list, which selects the multi-motion function.
        object(m)->DrawMultiMotion(matrices, 2, nullptr, frames);
        render();
        EXPECT_NEAR(pixel(32, 32)[2], c.overlapBlue, 4) << c.name;
        // The far quad ends at x = 0.4 and the near one begins at -0.4, so each of these two
        // probes meets a single instance and a single layer.
        EXPECT_NEAR(pixel(px(-1.0f), 32)[2], 128, 4) << c.name << ": the far instance alone";
        EXPECT_NEAR(pixel(px(1.1f), 32)[2], 128, 4) << c.name << ": the near instance alone";
        EXPECT_NEAR(pixel(32, px(2.0f))[2], 0, 4) << c.name;
        HySystemEndFrame();
    }
}

TEST_F(EntryDrawTest, MultiMotionInstancesTakeTheirListedMotionOrTheOwnOneWithFrames) {
    // Node 0 moves along x: to +2 by frame 10 with the object's own motion, to -2 with the other.
    static std::vector<uint32_t> ownFile = hytest::motionFile({{0, {{0, 0}, {10, 2}}}});
    static std::vector<uint32_t> otherFile = hytest::motionFile({{0, {{0, 0}, {10, -2}}}});
    // The quads have half side 0.4 and the probes stand one unit apart, so a quad covers one probe
    // at most.
    HyModel* m = model(1, OPAQUE_SUB, 0.4f);
    HyMotion* own = keep(new HyMotion(ownFile.data()));
    HyMotion* other = keep(new HyMotion(otherFile.data()));
    // Rows at y = -2, 0 and 2; the middle entry of the motion list is empty.
    KfMatrixNNGL matrices[3] = {translation(0, -2, 0), translation(0, 0, 0), translation(0, 2, 0)};
    HyMotion* motions[3] = {other, nullptr, other};
    // Frame 5 is half of 10, which puts the own motion at +1 and the other at -1.
    float frames[3] = {5, 5, 5};
    struct Case {
        float* frames;
        // NAN equals nothing, itself included, so a row marked with it expects all three probes to
        // be black.
        float x[3];  // where each row's quad is; NAN: left out
    };
    // With frames, the empty middle entry falls back to the object's own motion, giving +1 between
    // two rows at -1. Without frames the listed motions stand at their start, x = 0, and the
    // middle instance is not drawn.
    const Case cases[] = {
        {frames, {-1, 1, -1}},
        {nullptr, {0, NAN, 0}},
    };
    for (const Case& c : cases) {
        HyObject3D* o = object(m, own);
        env();
        o->DrawMultiMotion(matrices, 3, motions, c.frames);
        render();
        const float y[3] = {-2, 0, 2};
        for (int i = 0; i < 3; i++) {
            for (float x : {-1.0f, 0.0f, 1.0f}) {
                const bool drawn = x == c.x[i];
                EXPECT_TRUE(near(pixel(px(x), px(y[i])), drawn ? 255 : 0, 0, 0))
                    << (c.frames ? "frames" : "no frames") << " row " << i << " x " << x;
            }
        }
        HySystemEndFrame();
    }
}

TEST_F(EntryDrawTest, MatrixShotInstancesArePosedByTheirShots) {
    HyModel* m = model(1, OPAQUE_SUB, 0.5f);
    env();
    std::vector<std::vector<uint8_t>> blocks;
    HyNnMatrixShot* shots[2];
    const float x[2] = {-2, 2};
    for (int i = 0; i < 2; i++) {
        // The size depends on the model. Growing blocks moves the inner vectors but not their
        // storage, so the pointer taken for the first shot stays valid.
        blocks.emplace_back(HyMatrixShotGetSize(m), 0);
        shots[i] = reinterpret_cast<HyNnMatrixShot*>(blocks.back().data());
        HyInitMatrixShot(shots[i], m);
        // The shot places the quad in x and the instance matrix in y, so the quads belong at (-2,
        // 1) and (2, -1). Swapped shots would light the other two corners, which are checked for
        // black.
        shots[i]->nodeMatrices[0] = translation(x[i], 0, 0);
    }
    KfMatrixNNGL matrices[2] = {translation(0, 1, 0), translation(0, -1, 0)};
    object(m)->DrawMultiMatrixShot(matrices, shots, 2);
    render();
    EXPECT_TRUE(near(pixel(px(-2), px(1)), 255, 0, 0));
    EXPECT_TRUE(near(pixel(px(2), px(-1)), 255, 0, 0));
    EXPECT_TRUE(near(pixel(px(2), px(1)), 0, 0, 0));
    EXPECT_TRUE(near(pixel(px(-2), px(-1)), 0, 0, 0));
}

TEST_F(EntryDrawTest, DrawDirectInitialPoseDrawsAtOnce) {
    HyModel* m = model(1, OPAQUE_SUB, 1.0f);
    HyObject3D* o = object(m);
    // This draw needs no queue and no environment, so the test itself does what Render does
    // elsewhere: it binds and clears the target and sets the projection.
    bindTarget();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    NNS_MTX44 projection;
    // 0x2000 of 65536 is 45 degrees, the same opening as the fixture's camera, so px() holds here
    // too.
    nnMakePerspectiveMatrix(&projection, 0x2000, 1.0f, 1.0f, 100.0f);
    nnSetProjection(&projection, NNE_PROJECTION_PERSPECTIVE);
    // With no camera involved, the matrix goes straight to view space: 10 units back for the
    // viewing distance and 2 to the left for the model.
    KfMatrixNNGL view = translation(-2, 0, -10);
    EXPECT_EQ(o->DrawDirectInitialPose(&view, 0), 0);
    EXPECT_TRUE(near(pixel(px(-2), 32), 255, 0, 0));
    EXPECT_TRUE(near(pixel(px(2), 32), 0, 0, 0));
}

}  // namespace
