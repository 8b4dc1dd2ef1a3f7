/*
 * Draws the model records of an environment entry. _hyEntryDrawModel walks the record list, finds
 * which parts belong to the current phase, fills the shared draw state and calls the member that
 * _hyDrawModelChoose picks. The single-model members set up the texture, send the context, bring
 * the matrices and node status up to date, and draw. The multi-motion and multi-shot members share
 * _drawInstances, which builds and depth-sorts one palette per instance. Draw type, flags and
 * current texture are global, so they must be set before a member runs.
 */
#include "graphics/hy_model_draw.h"

#include <cstdlib>
#include <cstring>

#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_morph.h"
#include "graphics/hy_nn_class_wrapper.h"
#include "graphics/hy_texture.h"
#include "graphics/kf_varn/kf_context.h"
#include "graphics/kf_varn/kf_notify.h"
#include "graphics/varn/hy_texunit_varn.h"
#include "model/DrawObj/nndrawobject.h"
#include "model/DrawObj/nndrawstate.h"
#include "model/Math/Math/nnmath.h"
#include "model/Matrix/nnmatrixpalette.h"
#include "model/Morph/nnmorph.h"
#include "model/Node/nnclip.h"
#include "model/Node/nnnode.h"
#include "system/iz_heap.h"

// Set by _hyEntryDrawModel for each record before its draw member runs, and read by
// _hyDrawSetupModel, which the members reach through _prepare. A number of -1 selects no single
// texture unit.
HyTexture* _hy_draw_current_texture = nullptr;
int32_t _hy_draw_current_texture_num = -1;
uint32_t hyDrawModelRequestNum = 0;
uint32_t hyDrawModelCullingOutNum = 0;

namespace {

constexpr int NOTIFY_LEVEL = 3;
constexpr int NOTIFY_NOT_IMPLEMENTED = 119;
constexpr uint32_t HEAP_TAG = 0;
constexpr uint32_t CONTROL_MATERIAL_ALPHA = 0x8;
// Either bit is enough, since the test is for any overlap.
constexpr uint32_t CONTROL_OPAQUE_PASS = 0x2000000 | 0x8000000;
constexpr uint64_t DRAWFLAG_STDSHADER = 1ULL << 33;
constexpr uint32_t OBJTYPE_STDSHADER = 0x10;
constexpr uint32_t DRAWTYPE_TRANSLUCENT = 0x2;
// Sampler s takes bit 26 + s of a 32-bit word that is later shifted up by 32, so sampler 0 ends at
// bit 58 of the draw flag and sampler 2 at bit 60.
constexpr int SAMPLER_BIT = 26;
constexpr uint16_t NODE_HIDDEN = 0x4;
constexpr uint32_t NODE_STATUS_HIDDEN = 0x1;
constexpr int CLIP_MORPH = 0x31;
constexpr int CLIP_MODEL = 0x11;
constexpr int CLIP_OUTSIDE = 1;
constexpr uint32_t DRAW_CONTROL_NODE_SORT = 51;
constexpr uint32_t STACK_DEPTH = 255;

alignas(16) NNS_MTX44 s_stackBlock[STACK_DEPTH + 1];
NNS_MATRIX_STACK s_stack;
bool s_stackReady = false;

// Set up on first use and then shared by later calls, so its storage is static. The multi-motion
// draw uses it while it computes each instance's palette.
NNS_MATRIX_STACK* _stack() {
    if (!s_stackReady) {
        nnSetUpMatrixStack(&s_stack, s_stackBlock, STACK_DEPTH);
        s_stackReady = true;
    }
    return &s_stack;
}

HyNnObject* _nnObject(const HyEnvEntryModel* record) {
    HyModel* model = record->state.model;
    return model ? model->_getNnObject() : nullptr;
}

const HyNnMotion* _nnMotion(const HyMotion* motion) { return motion ? motion->_getNnMotion() : nullptr; }

const NNS_MOTION* _motionData(const HyMotion* motion) {
    const HyNnMotion* nn = _nnMotion(motion);
    return nn ? nn->GetMotion() : nullptr;
}

// Clipping needs the global switch, a current render environment and that environment's own
// switch. The pointer is tested before it is read.
bool _clipping() { return HyNnGetViewClipping() && _hy_env_render && _hy_env_render->GetClippingEnable(); }

// The texture is set up before the context is sent, so that state it leaves in the context goes
// out with this draw.
void _prepare() {
    _hyDrawSetupModel();
    KfSendContext();
}

// The flag is global draw state, so a draw that calls this must call _unmark afterwards, or the
// next object would inherit it. The first argument holds the bits to keep and the second the bits
// to add.
void _mark(const NNS_OBJECT* object) {
    if (object->type & OBJTYPE_STDSHADER) {
        HyNnObjectSetDrawFlag(~0ULL, DRAWFLAG_STDSHADER);
    }
}

void _unmark() { HyNnObjectSetDrawFlag(~DRAWFLAG_STDSHADER, 0); }

// Resets the shot's node status (when the skip rule allows) and marks the
// hidden nodes.
void _nodeStatus(const NNS_OBJECT* object, HyNnMatrixShot* shot) {
    // When the flag is clear, the shot keeps the status list it already has, hidden marks
    // included.
    if (shot == nullptr || !HyNnObject::_hyNnGetModelCalcMtxFlag(object)) {
        return;
    }
    nnSetUpNodeStatusList2(shot->nodeStatus, reinterpret_cast<float*>(shot->nodeList2), shot->nodeCount, 0);
    if (shot->nodeFlags == nullptr) {
        return;
    }
    // The marks must follow the reset above, which would wipe them. A node flag of 0x6 contains
    // 0x4 and hides the node; 0x3 does not.
    for (int i = 0; i < shot->nodeCount; i++) {
        if (shot->nodeFlags[i] & NODE_HIDDEN) {
            shot->nodeStatus[i] |= NODE_STATUS_HIDDEN;
        }
    }
}

int _notImplemented() {
    HyNotify(NOTIFY_LEVEL, NOTIFY_NOT_IMPLEMENTED);
    return 0;
}

// What every posing member needs: the object, its shot and both present.
bool _ready(const HyEnvEntryModel* record, HyNnObject** nn, NNS_OBJECT** object) {
    *nn = _nnObject(record);
    *object = *nn ? (*nn)->GetObject() : nullptr;
    // Both outputs are written even when the result is false, so callers must test the result
    // before they use them.
    return *object != nullptr && record->state.matrixShot != nullptr;
}

// The key is element 14 of the palette's first matrix, the z translation in a column-major layout.
// The list holds pointers, so qsort passes a pointer to a pointer.
float _sortKey(const void* p) { return (*static_cast<NNS_MTX44* const*>(p))->m[14]; }

bool _isNull(const void* p) { return *static_cast<NNS_MTX44* const*>(p) == nullptr; }

// The multi-instance draws: a palette per instance from pose(i, palette,
// base), left out where pose returns false, sorted by the pass and drawn in
// one call.
template <typename Pose>
int _drawInstances(HyEnvEntryModel* record, const KfMatrixNNGL* view, Pose pose) {
    HyNnObject* nn = _nnObject(record);
    NNS_OBJECT* object = nn ? nn->GetObject() : nullptr;
    const int n = record->count;
    if (object == nullptr || n < 1 || record->matrixList == nullptr) {
        return 0;
    }
    // A palette slot for every matrix id the nodes may use.
    const int slots = object->matrix_count > object->node_count ? object->matrix_count : object->node_count;
    // All palettes lie in one block. With 20 matrix ids and 32 nodes, each instance gets 32 slots
    // and instance 3 starts 96 slots in. At least one slot is reserved, so the stride is never 0.
    const unsigned paletteBytes = unsigned(sizeof(NNS_MTX44)) * unsigned(slots > 0 ? slots : 1);
    auto* block = static_cast<uint8_t*>(IzHeapAlign(paletteBytes * unsigned(n), 16, HEAP_TAG));
    auto** list = static_cast<NNS_MTX44**>(IzHeapAlloc(unsigned(sizeof(NNS_MTX44*)) * unsigned(n), HEAP_TAG));
    // Either allocation can fail alone, so the one that succeeded must be freed before leaving.
    if (block == nullptr || list == nullptr) {
        if (block) {
            IzHeapFree(block, HEAP_TAG);
        }
        if (list) {
            IzHeapFree(list, HEAP_TAG);
        }
        return 0;
    }
    _prepare();
    const bool clip = _clipping();
    for (int i = 0; i < n; i++) {
        auto* palette = reinterpret_cast<NNS_MTX44*>(block + size_t(paletteBytes) * size_t(i));
        NNS_MTX44 base;
        // View times instance matrix places the model relative to the camera, which is what both
        // the clip test and the depth key need.
        nnMultiplyMatrix(&base, view, &record->matrixList[i]);
        // Null marks an instance as left out. It is written first, so a clipped instance and one
        // refused by pose both keep it.
        list[i] = nullptr;
        if (clip && nnCalcClip(&object->center, object->radius, &base) == CLIP_OUTSIDE) {
            continue;
        }
        if (pose(i, palette, &base, object)) {
            list[i] = palette;
        }
    }
    // Translucent parts blend over what lies behind them and so go from far to near. The rest goes
    // near to far, which lets the depth test reject covered pixels early.
    const bool farToNear = (HyNnObjectGetDrawType() & DRAWTYPE_TRANSLUCENT) != 0;
    std::qsort(list, size_t(n), sizeof(NNS_MTX44*), farToNear ? sortMultiMotionFarToNear : sortMultiMotionNearToFar);
    // Left-out instances are not handed on: the multi-object draw keeps its
    // list's first entry for the material callbacks.
    int first = 0;
    // Near to far puts the nulls last and far to near puts them first, so both ends are trimmed.
    // With five instances of which two are left out, far to near ends with first = 2 and last = 5,
    // and three are drawn.
    while (first < n && list[first] == nullptr) {
        first++;
    }
    int last = n;
    while (last > first && list[last - 1] == nullptr) {
        last--;
    }
    if (last > first) {
        _mark(object);
        nn->DrawMultitudeMatrixPalette(list + first, last - first);
        _unmark();
    }
    IzHeapFree(block, HEAP_TAG);
    IzHeapFree(list, HEAP_TAG);
    // The result is 1 even when every instance was left out; 0 is kept for missing input or
    // memory.
    return 1;
}

}  // namespace

void _hyDrawSetupModel() {
    if (_hy_draw_current_texture == nullptr) {
        return;
    }
    _hy_draw_current_texture->_setup(1);
    // The single unit is set up after the whole texture, so its state is applied last.
    if (_hy_draw_current_texture_num >= 0) {
        HyTextureUnit* unit = _hy_draw_current_texture->_getTextureUnit(_hy_draw_current_texture_num);
        if (unit) {
            unit->_setup(1);
        }
    }
}

// Gives the model parts to draw in a phase, 0 meaning none. Without control bits, type flags 7
// split into 5 for phase 1 and 2 for phase 2, so each part is drawn once. The opaque bits alone
// move the whole model into phase 1, and the alpha bit alone moves it into phase 2. Any other
// phase takes the parts the model has.
uint32_t _hyDrawModelPartMask(uint32_t control, uint32_t typeFlags, unsigned phase) {
    const bool opaque = (control & CONTROL_OPAQUE_PASS) != 0;
    const bool alpha = (control & CONTROL_MATERIAL_ALPHA) != 0;
    switch (phase) {
    case 1:
        if (opaque) {
            return 7;
        }
        return alpha ? 0 : (typeFlags & 5);
    case 2:
        if (alpha) {
            return 7;
        }
        return opaque ? 0 : (typeFlags & 2);
    default:
        return typeFlags & 7;
    }
}

// The order of the tests is the priority: morph motion, morph, chain, shot list, motion or frame
// list, matrix list, single shot, then link, motion and rest pose. A record with both a morph and
// a matrix list is therefore drawn once as a morph, and the list is not used.
HyDrawModelFunc _hyDrawModelChoose(const HyEnvEntryModel* r) {
    const HyObject3DDrawState& s = r->state;
    // Both motions are needed for a link. A link motion alone falls through to the rest-pose
    // members.
    const bool linked = s.motion && s.linkMotion;
    if (s.morphMotion) {
        if (r->nodeShot) {
            return HyDrawMatrixShotMorphMotion;
        }
        if (linked) {
            return HyDrawMotionLinkMorphMotion;
        }
        return s.motion ? HyDrawMotionMorphMotion : HyDrawModelMorphMotion;
    }
    if (s.morph) {
        if (r->nodeShot) {
            return HyDrawMatrixShotMorph;
        }
        if (linked) {
            return HyDrawMotionLinkMorph;
        }
        return s.motion ? HyDrawMotionMorph : HyDrawModelMorph;
    }
    if (r->chain) {
        return HyDrawModelChain;
    }
    if (r->shotList) {
        return HyDrawModelMultiMatrixShot;
    }
    if (r->motionList || r->frameList) {
        return HyDrawModelMultiMotion;
    }
    if (r->matrixList) {
        return HyDrawModelMultitude;
    }
    if (r->nodeShot) {
        return HyDrawMatrixShot;
    }
    if (linked) {
        return HyDrawMotionLink;
    }
    return s.motion ? HyDrawMotion : HyDrawModel;
}

// An instance's own motion comes first. Without one, a frame list makes it use the record's
// motion, which may itself be null; the result is still true and the instance is drawn in its rest
// pose. With neither, the result is false and the instance is left out.
bool _hyDrawModelInstanceMotion(const HyEnvEntryModel* record, int i, HyMotion** motion) {
    HyMotion* m = record->motionList ? record->motionList[i] : nullptr;
    if (m == nullptr) {
        if (record->frameList == nullptr) {
            *motion = nullptr;
            return false;
        }
        m = record->state.motion;
    }
    *motion = m;
    return true;
}

const NNS_OBJECT* _hyDrawModelEntryObject(const void* data) {
    const auto* record = static_cast<const HyEnvEntryModel*>(data);
    HyNnObject* nn = record ? _nnObject(record) : nullptr;
    return nn ? nn->GetObject() : nullptr;
}

int _hyEntryDrawModel(HySpkEnvEntry* entry, HyEnv*, unsigned char phase) {
    // Saved because the loop changes the part bits for each record; the call after the loop puts
    // the whole value back.
    const uint32_t savedType = HyNnObjectGetDrawType();
    const uint32_t control = entry->attribute ? entry->attribute->m_control : 0;
    const KfMatrixNNGL* view = entry->GetDrawMatrix();
    for (auto* r = static_cast<HyEnvEntryModel*>(entry->data); r; r = r->next) {
        HyNnObject* nn = _nnObject(r);
        const NNS_OBJECT* object = nn ? nn->GetObject() : nullptr;
        if (object == nullptr) {
            continue;
        }
        // The mask is worked out per record, since models in one entry can have different parts. A
        // 0 skips the record before any shared state is changed for it.
        const uint32_t mask = _hyDrawModelPartMask(control, object->type, phase);
        if (mask == 0) {
            continue;
        }
        // 0xFFFFFFF8 keeps everything but the lowest three bits, which the mask replaces: 0x25
        // with mask 2 becomes 0x22.
        HyNnObjectSetDrawType(0xFFFFFFF8u, mask);
        for (int layer = 0; layer < HY_OBJECT3D_UV_LAYERS; layer++) {
            KfSetTextureLayerScroll(layer, r->state.uOffset[layer], r->state.vOffset[layer]);
        }
        _hy_draw_current_texture = r->state.texture;
        _hy_draw_current_texture_num = r->state.textureNumber < 0 ? -1 : r->state.textureNumber;
        uint32_t bound = 0;
        for (int s = 0; s < HY_OBJECT3D_SAMPLERS; s++) {
            HyTextureUnit* unit = r->samplers[s];
            if (unit == nullptr) {
                continue;
            }
            const NNS_TEXINFO* info = unit->_getTexInfo();
            // A unit without texture info gets texture name 0, yet its bit is still set, so the
            // sampler counts as in use.
            nnSetMaterialControlUserSamplerGL(s, info ? info->texname : 0);
            bound |= 1u << (SAMPLER_BIT + s);
        }
        HyNnObjectSetDrawFlag(HY_DRAW_SAMPLER_KEEP_MASK, uint64_t(bound) << 32);
        // The render environment can hide objects that use certain samplers. The test needs the
        // sampler bits already in the draw flag, and the skip must clear them again because the
        // normal clean-up below is not reached.
        if (_hy_env_render && (HyNnObjectGetDrawFlag() & _hy_env_render->GetHideUserSampleredObject()) != 0) {
            HyNnObjectSetDrawFlag(HY_DRAW_SAMPLER_KEEP_MASK, 0);
            continue;
        }
        HyNnObjectSetDuplicateFlag(r->state.duplicate ? 1 : 0);
        // The member reads the texture, part bits, scroll and sampler flags set above, so the call
        // has to come after them. Its result is not used, and a model that was not drawn does not
        // stop the list.
        _hyDrawModelChoose(r)(r, view);
        HyNnObjectSetDrawFlag(HY_DRAW_SAMPLER_KEEP_MASK, 0);
    }
    HyNnObjectSetDrawType(0, savedType);
    return 1;
}

int HyDrawModel(HyEnvEntryModel* record, const KfMatrixNNGL* view) {
    HyNnObject* nn;
    NNS_OBJECT* object;
    if (!_ready(record, &nn, &object)) {
        return 0;
    }
    hyDrawModelRequestNum++;
    const bool clip = _clipping();
    // The whole-object test comes before _prepare, so a culled model needs no texture setup,
    // context send or pose. It has already been counted as a request, which makes the culled
    // number a share of the requests.
    if (clip && (nnCheckObjectClip(object, view) & CLIP_OUTSIDE)) {
        hyDrawModelCullingOutNum++;
        return 0;
    }
    HyNnMatrixShot* shot = record->state.matrixShot;
    _prepare();
    nn->Calc(nullptr, view, shot);
    _nodeStatus(object, shot);
    // Node clipping writes into the status list, so it must follow _nodeStatus, whose reset would
    // otherwise discard the result.
    if (clip) {
        nnCalcNodeStatusListInitialPose2(shot->nodeStatus, reinterpret_cast<float*>(shot->nodeList2), object, view,
                                         CLIP_MODEL);
    }
    if (record->drawControl == DRAW_CONTROL_NODE_SORT) {
        nn->DrawInitialPoseNodeSort(shot, view);
    } else {
        nn->DrawInitialPose(shot, view);
    }
    return 1;
}

int HyDrawMotion(HyEnvEntryModel* record, const KfMatrixNNGL* view) {
    HyNnObject* nn;
    NNS_OBJECT* object;
    if (!_ready(record, &nn, &object)) {
        return 0;
    }
    HyNnMatrixShot* shot = record->state.matrixShot;
    _prepare();
    // Counted as a request, but no clip test is made here, so a model with a motion never adds to
    // the culled number.
    hyDrawModelRequestNum++;
    _mark(object);
    nn->CalcMotion(nullptr, view, _nnMotion(record->state.motion), record->state.frame, shot);
    _nodeStatus(object, shot);
    nn->DrawCalculated(shot, record->state.pliable);
    _unmark();
    return 1;
}

int HyDrawMotionLink(HyEnvEntryModel* record, const KfMatrixNNGL* view) {
    HyNnObject* nn;
    NNS_OBJECT* object;
    if (!_ready(record, &nn, &object)) {
        return 0;
    }
    const HyObject3DDrawState& s = record->state;
    _prepare();
    _mark(object);
    nn->CalcMotionLink(nullptr, view, _nnMotion(s.linkMotion), s.linkFrame, _nnMotion(s.motion), s.frame, s.linkRate,
                       s.matrixShot);
    // The pliable object is computed from the matrices CalcMotionLink has just put in the shot,
    // and must be ready before DrawCalculated uses it.
    nn->CalcPliable(s.matrixShot, s.pliable);
    _nodeStatus(object, s.matrixShot);
    nn->DrawCalculated(s.matrixShot, s.pliable);
    _unmark();
    return 1;
}

int HyDrawMatrixShot(HyEnvEntryModel* record, const KfMatrixNNGL* view) {
    HyNnObject* nn = _nnObject(record);
    NNS_OBJECT* object = nn ? nn->GetObject() : nullptr;
    HyNnMatrixShot* shot = record->nodeShot;
    if (object == nullptr || shot == nullptr) {
        return 0;
    }
    _prepare();
    // The shot brings its own node matrices, so nothing is posed here; only the palette for this
    // view is derived from them. When the flag is clear, the palette and node status already in
    // the shot are drawn.
    if (HyNnObject::_hyNnGetModelCalcMtxFlag(object)) {
        _nodeStatus(object, shot);
        nnCalcMatrixPaletteMatrixList(shot->palette, object, shot->nodeMatrices, view);
    }
    _mark(object);
    const uint32_t type = HyNnObjectGetDrawType();
    nnDrawObject(object, shot->palette, shot->nodeStatus, type, _hyNnDrawFlags());
    // Takes the same status list and draw type as the draw above, so the measured figures match
    // what was submitted.
    HyNnAddObjectMeasureParam(object, shot->nodeStatus, type, 1);
    _unmark();
    return 1;
}

namespace {

// The morph members: pose, deform by the morph, then draw the morph object.
enum class Pose { Rest, Motion, Link };

// The order is fixed: the pose fills the shot, the morph and then the pliable object are computed
// from it, node status is reset, and only then is the result drawn. The pose argument selects the
// matrices, while the record decides between morph motion and plain morph.
int _drawMorph(HyEnvEntryModel* record, const KfMatrixNNGL* view, Pose pose) {
    HyNnObject* nn;
    NNS_OBJECT* object;
    if (!_ready(record, &nn, &object)) {
        return 0;
    }
    const HyObject3DDrawState& s = record->state;
    HyNnMatrixShot* shot = s.matrixShot;
    _prepare();
    _mark(object);
    if (pose == Pose::Rest) {
        nn->Calc(nullptr, view, shot);
    } else if (pose == Pose::Motion) {
        nn->CalcMotion(nullptr, view, _nnMotion(s.motion), s.frame, shot);
    } else {
        nn->CalcMotionLink(nullptr, view, _nnMotion(s.linkMotion), s.linkFrame, _nnMotion(s.motion), s.frame,
                           s.linkRate, shot);
    }
    // Morph motion wins when a record has both, the same priority as in _hyDrawModelChoose.
    if (s.morphMotion) {
        NNS_PLIABLEOBJ* copy = s.morphMotion->GetPliableObj();
        nn->CalcMorphMotion(s.morphMotion, s.morphFrame, shot);
        nn->CalcPliable(shot, copy);
        _nodeStatus(object, shot);
        // The node test assumes the initial pose, so here and in the other branch it is limited to
        // Pose::Rest; its result would not fit nodes moved by a motion.
        if (pose == Pose::Rest && _clipping()) {
            nnCalcNodeStatusListInitialPose(shot->nodeStatus, object, view, CLIP_MORPH);
        }
        nn->DrawCalculatedMorphMotion(s.morphMotion, shot, copy);
    } else {
        NNS_PLIABLEOBJ* copy = s.morph ? s.morph->GetPliableObj() : nullptr;
        nn->CalcMorph(s.morph, shot);
        nn->CalcPliable(shot, copy);
        _nodeStatus(object, shot);
        if (pose == Pose::Rest) {
            nnCalcNodeStatusListInitialPose(shot->nodeStatus, object, view, CLIP_MORPH);
        }
        nn->DrawCalculatedMorph(s.morph, shot, copy);
    }
    _unmark();
    return 1;
}

}  // namespace

int HyDrawModelMorph(HyEnvEntryModel* record, const KfMatrixNNGL* view) {
    return _drawMorph(record, view, Pose::Rest);
}

int HyDrawMotionMorph(HyEnvEntryModel* record, const KfMatrixNNGL* view) {
    return _drawMorph(record, view, Pose::Motion);
}

int HyDrawMotionLinkMorph(HyEnvEntryModel* record, const KfMatrixNNGL* view) {
    return _drawMorph(record, view, Pose::Link);
}

// The same call as HyDrawModelMorph: the record's morphMotion field, not the member's name, makes
// _drawMorph take the morph-motion branch. The two members below work the same way.
int HyDrawModelMorphMotion(HyEnvEntryModel* record, const KfMatrixNNGL* view) {
    return _drawMorph(record, view, Pose::Rest);
}

int HyDrawMotionMorphMotion(HyEnvEntryModel* record, const KfMatrixNNGL* view) {
    return _drawMorph(record, view, Pose::Motion);
}

int HyDrawMotionLinkMorphMotion(HyEnvEntryModel* record, const KfMatrixNNGL* view) {
    return _drawMorph(record, view, Pose::Link);
}

int HyDrawMatrixShotMorphMotion(HyEnvEntryModel* record, const KfMatrixNNGL* view) {
    HyNnObject* nn = _nnObject(record);
    NNS_OBJECT* object = nn ? nn->GetObject() : nullptr;
    HyNnMatrixShot* shot = record->nodeShot;
    HyMorphMotion* morph = record->state.morphMotion;
    if (object == nullptr || shot == nullptr || morph == nullptr) {
        return 0;
    }
    _prepare();
    if (HyNnObject::_hyNnGetModelCalcMtxFlag(object)) {
        _nodeStatus(object, shot);
        nnCalcMatrixPaletteMatrixList(shot->palette, object, shot->nodeMatrices, view);
    }
    // An unbound morph motion draws nothing but still counts as success. By this point the context
    // has been sent and the palette brought up to date.
    if (!morph->IsBound()) {
        return 1;
    }
    nn->CalcMorphMotion(morph, record->state.morphFrame, shot);
    _mark(object);
    const uint32_t type = HyNnObjectGetDrawType();
    nnDrawMorphObject(morph->GetMorphObject(), shot->palette, shot->nodeStatus, type, _hyNnDrawFlags());
    HyNnAddObjectMeasureParam(morph->GetMorphObject(), shot->nodeStatus, type, 1);
    _unmark();
    return 1;
}

int HyDrawMatrixShotMorph(HyEnvEntryModel*, const KfMatrixNNGL*) { return _notImplemented(); }

int HyDrawModelChain(HyEnvEntryModel*, const KfMatrixNNGL*) { return _notImplemented(); }

int HyDrawModelMultitude(HyEnvEntryModel* record, const KfMatrixNNGL* view) {
    HyNnObject* nn = _nnObject(record);
    if (nn == nullptr || nn->GetObject() == nullptr || record->matrixList == nullptr || record->count < 1) {
        return 0;
    }
    _prepare();
    // The view and the instance matrices go to the wrapper as they are, so this path has none of
    // the clipping, sorting or palettes of _drawInstances.
    nn->DrawMultitude(view, record->matrixList, record->count);
    return 1;
}

int HyDrawModelMultiMotion(HyEnvEntryModel* record, const KfMatrixNNGL* view) {
    return _drawInstances(record, view, [&](int i, NNS_MTX44* palette, const NNS_MTX44* base, NNS_OBJECT* object) {
        HyMotion* motion;
        if (!_hyDrawModelInstanceMotion(record, i, &motion)) {
            return false;
        }
        // Without a frame list every instance is posed at frame 0, even when it has its own
        // motion.
        const float frame = record->frameList ? record->frameList[i] : 0.0f;
        const NNS_MOTION* data = _motionData(motion);
        // A motion container can exist without data; such an instance gets the initial-pose
        // palette instead of being left out.
        if (data) {
            nnCalcMatrixPaletteMotion(palette, nullptr, object, data, frame, base, _stack(), 0);
        } else {
            nnCalcMatrixPalette(palette, nullptr, object, base, _stack(), 0);
        }
        return true;
    });
}

int HyDrawModelMultiMatrixShot(HyEnvEntryModel* record, const KfMatrixNNGL* view) {
    if (record->shotList == nullptr) {
        return 0;
    }
    return _drawInstances(record, view, [&](int i, NNS_MTX44* palette, const NNS_MTX44* base, NNS_OBJECT* object) {
        const HyNnMatrixShot* shot = record->shotList[i];
        if (shot == nullptr || shot->nodeMatrices == nullptr) {
            return false;
        }
        // The node matrices are only read and are combined with this instance's base, so one shot
        // can stand in several list entries at different places.
        nnCalcMatrixPaletteMatrixList(palette, object, shot->nodeMatrices, base);
        return true;
    });
}

int HyDrawCollisionModel(HyEnvEntryModel*, const KfMatrixNNGL*) { return _notImplemented(); }
int HyDrawCollisionMotion(HyEnvEntryModel*, const KfMatrixNNGL*) { return _notImplemented(); }
int HyDrawCollisionMotionLink(HyEnvEntryModel*, const KfMatrixNNGL*) { return _notImplemented(); }
int HyDrawCollisionModelMultitude(HyEnvEntryModel*, const KfMatrixNNGL*) { return _notImplemented(); }
int HyDrawCollisionModelChain(HyEnvEntryModel*, const KfMatrixNNGL*) { return _notImplemented(); }
int HyDrawCollisionMatrixShot(HyEnvEntryModel*, const KfMatrixNNGL*) { return 1; }

int sortMultiMotionNearToFar(const void* a, const void* b) {
    const bool na = _isNull(a);
    const bool nb = _isNull(b);
    if (na || nb) {
        // Exactly one null gives 1 or -1, which puts nulls at the end; two nulls compare equal.
        // They are settled first because _sortKey reads through the pointer.
        return int(na) - int(nb);
    }
    const float ka = _sortKey(a);
    const float kb = _sortKey(b);
    // The larger z comes first. In a view that looks down the negative z axis, -2 is nearer than
    // -10 and so sorts ahead of it.
    return ka > kb ? -1 : (ka < kb ? 1 : 0);
}

int sortMultiMotionFarToNear(const void* a, const void* b) {
    const bool na = _isNull(a);
    const bool nb = _isNull(b);
    if (na || nb) {
        // The mirror image of the near-to-far order: nulls go to the front, which is why
        // _drawInstances also trims the start of the list.
        return int(nb) - int(na);
    }
    const float ka = _sortKey(a);
    const float kb = _sortKey(b);
    return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

// HyDrawModel and HyDrawMotion raise the request count, HyDrawModel alone the culled one. Both run
// on across entries until HyDrawModel_ResetCullingInfo, so figures for one frame need a reset in
// each frame.
void HyDrawModel_GetCullingInfo(int& requests, int& culled) {
    requests = int(hyDrawModelRequestNum);
    culled = int(hyDrawModelCullingOutNum);
}

void HyDrawModel_ResetCullingInfo() {
    hyDrawModelRequestNum = 0;
    hyDrawModelCullingOutNum = 0;
}
