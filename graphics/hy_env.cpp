// Collects draw requests for a render environment and draws them in sorted order. A request
// becomes an entry with its own copy of the current world matrix and pointers to the current
// attribute, light pack and user uniforms; these records are then marked shared, and the _stack
// methods replace a shared one by a copy in frame work memory before it changes. Render builds the
// projection, hands the entries to the sort manager, clears, and runs an opaque and a translucent
// pass. _cleanupEntry then folds the current state back into the base records and empties the
// entry list.
#define GL_GLEXT_PROTOTYPES 1
#include "graphics/hy_env.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstring>
#include <new>

#include "graphics/hy_camera.h"
#include "graphics/hy_mtxstack.h"
#include "graphics/hy_nn_class_wrapper.h"
#include "graphics/hy_pbuffer.h"
#include "graphics/hy_screen.h"
#include "graphics/hy_texture.h"
#include "graphics/hy_vector_util.h"
#include "graphics/kf_varn/kf_context.h"
#include "graphics/kf_varn/kf_notify.h"
#include "graphics/varn/hy_system_varn.h"
#include "graphics/varn/hy_texunit_varn.h"
#include "model/DrawObj/nndrawstate.h"
#include "model/DrawObj/nnobject.h"
#include "model/Math/Math/nnmath.h"
#include "model/Shader/nnshaderbind.h"
#include "model/System/nnsystem.h"
#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_sortmanager.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "system/iz_error.h"

HyEnv* _hy_env_current = nullptr;
// Head of the doubly linked list of environments, newest first.
HyEnv* _hy_env_top = nullptr;
// Set by Render for the length of its run; ServerDraw hands it to the draw callbacks.
HyEnv* _hy_env_render = nullptr;

namespace {

constexpr int NOTIFY_LEVEL = 3;
constexpr int CODE_CREATION_FAILED = 87;
constexpr int CODE_ENTRY_FULL = 88;

// Turns an entry's data into its model object. While it is null, object entries are sorted by
// their matrix origin with radius 0.
HyEnvModelObjectFunc _hy_env_model_object = nullptr;
HyEnvEffectDrawFunc _hy_env_effect_draw = nullptr;

// Built on first use; stands in as the view when no camera matrix can be had.
const KfMatrixNNGL* _unitMatrix() {
    static KfMatrixNNGL unit;
    static bool made = false;
    if (!made) {
        KfUnitMatrix(&unit);
        made = true;
    }
    return &unit;
}

void _toSp(SpVector* out, const KfVectorNNGL* v) {
    out->x = v->x;
    out->y = v->y;
    out->z = v->z;
    out->w = 1.0f;
}

// The last unit of the chain holds the top of the stack; null for an empty stack.
HyEnvStackUnit* _lastUnit(HyEnvStackUnit* unit) {
    while (unit && unit->next) {
        unit = unit->next;
    }
    return unit;
}

}  // namespace

void _hyEnvSetModelObjectFunc(HyEnvModelObjectFunc func) { _hy_env_model_object = func; }
void _hyEnvSetEffectDrawFunc(HyEnvEffectDrawFunc func) { _hy_env_effect_draw = func; }

HySpkEnvEntry::HySpkEnvEntry()
    : controlFlags(0), kind(0), priority(0), sortClassA(0), sortClassB(0), matrices(nullptr), drawFunc(nullptr),
      data(nullptr), attribute(nullptr), lightPack(nullptr), userUniform(nullptr) {}

HySpkEnvEntry::~HySpkEnvEntry() = default;

// Straight distance from the camera to the translation of the entry's first matrix: with the
// camera at the origin, a translation of (3, 4, 0) gives 5. Without a camera or matrices the
// result is 0.
float HySpkEnvEntry::GetDistanceToCamera(SpkCamera* camera) {
    if (camera == nullptr || matrices == nullptr) {
        return 0.0f;
    }
    const float* t = &matrices[0].m[12];
    const float dx = t[0] - camera->position.x;
    const float dy = t[1] - camera->position.y;
    const float dz = t[2] - camera->position.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Depth of the model's centre in front of the eye, shifted by the bounding radius for the near and
// far kinds. A centre at view z -10 with radius 2 gives 10 for a plain object, 8 for
// HY_ENV_ENTRY_OBJECT_NEAR and 12 for HY_ENV_ENTRY_OBJECT_FAR.
float HySpkEnvEntry::_getModelZDistanceToCamera(const KfMatrixNNGL* matrix) const {
    const NNS_OBJECT* object = _hy_env_model_object ? _hy_env_model_object(data) : nullptr;
    KfVectorNNGL centre = {};
    float radius = 0.0f;
    if (object) {
        centre.x = object->center.x;
        centre.y = object->center.y;
        centre.z = object->center.z;
        radius = object->radius;
    }
    KfVectorNNGL p;
    KfCalcPoint(&p, matrix, &centre);
    const float offset = kind == HY_ENV_ENTRY_OBJECT_NEAR ? -radius : kind == HY_ENV_ENTRY_OBJECT_FAR ? radius : 0.0f;
    return offset - p.z;
}

// Reads the draw matrix, so _setDrawMatrix has to run first. The view looks down -z, hence the
// negation: larger results lie farther from the eye. An entry without matrices gives -1.
float HySpkEnvEntry::GetZDistanceToCamera(SpkCamera*) {
    if (matrices == nullptr) {
        return -1.0f;
    }
    // Relies on the object kinds having consecutive values.
    if (kind >= HY_ENV_ENTRY_OBJECT && kind <= HY_ENV_ENTRY_OBJECT_FAR) {
        return _getModelZDistanceToCamera(GetDrawMatrix());
    }
    return -GetDrawMatrix()->m[14];
}

void HySpkEnvEntry::ServerDraw(unsigned char phase) {
    if (drawFunc) {
        drawFunc(this, _hy_env_render, phase);
    }
}

// Derives the draw matrix from the view and the world matrix as the mode bits of the control flags
// ask. Bit 0x800 wins over the others and keeps the world matrix as it is; with no bits the result
// is plain view times world.
void HySpkEnvEntry::_setDrawMatrix(const KfMatrixNNGL* view) {
    KfMatrixNNGL* world = GetWorldMatrix();
    KfMatrixNNGL* draw = GetDrawMatrix();
    const uint32_t modes = controlFlags & HY_ATTR_MATRIX_MODES;
    if (modes & 0x800) {
        *draw = *world;
        return;
    }
    nnMultiplyMatrix(draw, view, world);
    if (modes == 0) {
        return;
    }
    // True when axis bits are the only ones set. 0x3000 fixes X and then Y, whereas 0x1100 goes on
    // to the tests below, where its axis bit has no effect.
    if ((modes & ~0x7000u) == 0) {
        if (modes & 0x1000) {
            HyMatrixFixCameraAxisX(draw, draw);
        }
        if (modes & 0x2000) {
            HyMatrixFixCameraAxisY(draw, draw);
        }
        if (modes & 0x4000) {
            HyMatrixFixCameraAxisZ(draw, draw);
        }
        return;
    }
    // These steps follow the multiply because they overwrite parts of its product; 0x300 runs
    // both.
    if (modes & 0x100) {
        KfCopyMatrixTranslation(draw, world);
    }
    if (modes & 0x200) {
        KfCopyMatrixRotation(draw, world);
    }
}

HyEnv::HyEnv(int maxEntries)
    : m_camera(nullptr), m_screen(nullptr), m_projection(nullptr), m_drawControlIndex(1), m_objectEntryKind(1),
      m_drawnOnce(0), m_rearm(0), m_renderNear(0.0f), m_renderFar(HY_ENV_DEFAULT_FAR), m_prev(nullptr),
      m_next(nullptr), m_texture(nullptr), m_textureUnit(nullptr), m_stage{}, m_attribute(&m_baseAttribute),
      m_attributeShared(0), m_attributeMadeCurrent(nullptr), m_baseLightPack{}, m_lightPack(&m_baseLightPack),
      m_lightPackShared(0), m_lightPackMadeCurrent(nullptr), m_lightMaskMadeCurrent(HY_ENV_LIGHT_MASK_ALL),
      m_userUniformTable(nullptr), m_userUniform(nullptr), m_userUniformShared(0), m_userUniformCount(0),
      m_userUniformMadeCurrent(nullptr), m_matrixStack(nullptr), m_attributeStack(nullptr), m_lightStack(nullptr),
      m_entries(nullptr), m_matrixBlock(nullptr), m_matrixTable(nullptr), m_maxEntries(0), m_entryCount(0),
      m_rtColor(nullptr), m_rtDepth(nullptr), m_rtFlag(0), m_rtPBuffer(nullptr), m_spkEnv(nullptr),
      m_shadowMap{}, m_hiddenUserSampler(0), m_forcedProfile(0), m_clippingEnable(1), m_forcedFaceCulling(0) {
    SetTypeTag(HY_ENV_TAG);
    m_baseLightPack.mask = HY_ENV_LIGHT_MASK_ALL;
    KfUnitMatrix(&m_viewMatrix);
    // Links in at the front, so that _hyEnvSystemCleanupAll reaches this environment.
    m_next = _hy_env_top;
    if (_hy_env_top) {
        _hy_env_top->m_prev = this;
    }
    _hy_env_top = this;
    m_spkEnv = new SpkEnv(-1, 3);
    for (HyShadowMap*& map : m_shadowMap) {
        // A failed allocation leaves a null slot, which the destructor's delete accepts.
        map = new (std::nothrow) HyShadowMap();
    }
    // The result is dropped here; a failure shows in the error status, and the environment then
    // has no entries to give out.
    Create(maxEntries);
}

// Takes the environment out of the list and out of the globals that may still name it, then
// deletes the effect environment and the shadow maps, which _freeTables leaves alone.
HyEnv::~HyEnv() {
    _dropRenderTexture();
    _freeTables();
    if (_hy_env_current == this) {
        _hy_env_current = nullptr;
    }
    if (_hy_env_render == this) {
        _hy_env_render = nullptr;
    }
    // Without a predecessor the top moves on only if it names this environment, since opening or
    // closing the library may have cleared it already.
    if (m_prev) {
        m_prev->m_next = m_next;
    } else if (_hy_env_top == this) {
        _hy_env_top = m_next;
    }
    if (m_next) {
        m_next->m_prev = m_prev;
    }
    // Has to happen while m_spkEnv still holds the address, before the delete below.
    if (_gpCurrentEnv == m_spkEnv) {
        _gpCurrentEnv = nullptr;
    }
    // The sort manager's record keeps the last rendered environment and its
    // entry records; a later sort-manager draw must not reach them once gone.
    SpkSortManagerParam* sort = _spkGetSortManagerParam();
    if (sort->env == this) {
        *sort = {};
    }
    delete m_spkEnv;
    for (HyShadowMap* map : m_shadowMap) {
        delete map;
    }
    WriteDeadTag();
}

// Frees what Create made and falls back to the base records, which are members and need no memory
// of their own. The pointers are nulled, so a repeated call, as from Destroy and then the
// destructor, finds nothing left to free.
void HyEnv::_freeTables() {
    _clearEnvStack(&m_attributeStack);
    _clearEnvStack(&m_lightStack);
    delete m_matrixStack;
    m_matrixStack = nullptr;
    delete[] m_entries;
    m_entries = nullptr;
    // Only the block is freed; m_matrixTable is an aligned address inside it.
    if (m_matrixBlock) {
        HySystemHeapFree(m_matrixBlock);
    }
    m_matrixBlock = nullptr;
    m_matrixTable = nullptr;
    if (m_userUniformTable) {
        HySystemHeapFree(m_userUniformTable);
    }
    m_userUniformTable = nullptr;
    m_userUniformCount = 0;
    m_maxEntries = 0;
    m_entryCount = 0;
    // The current records may have pointed into what was freed.
    m_attribute = &m_baseAttribute;
    m_lightPack = &m_baseLightPack;
    m_userUniform = nullptr;
}

// Builds the tables for maxEntries requests and can be called again to change the size, which
// discards queued entries and resets the camera, screen, projection and stage textures. A negative
// count is taken as 0. On failure the error status is set, everything built so far is freed and
// the result is 0.
int HyEnv::Create(int maxEntries) {
    _freeTables();
    if (maxEntries < 0) {
        maxEntries = 0;
    }
    m_matrixStack = new (std::nothrow) HyMatrixStack(HY_ENV_MATRIX_DEPTH, HySystemHeapGet());
    if (maxEntries > 0) {
        m_entries = new HySpkEnvEntry[maxEntries];
    }
    // Two 64-byte matrices for each entry, and 128 spare bytes that leave room for aligning the
    // start: 10 entries ask for 1408 bytes.
    m_matrixBlock = HySystemHeapAlloc(unsigned(maxEntries) * 128 + 128);
    // A matrix stack with capacity 0 counts as a failure too, not just a null one.
    if (m_matrixStack == nullptr || m_matrixStack->GetCapacity() == 0 || m_matrixBlock == nullptr ||
        (maxEntries > 0 && m_entries == nullptr)) {
        HyNotify(NOTIFY_LEVEL, CODE_CREATION_FAILED);
        SetStatus(IZ_STATUS_ERROR);
        _freeTables();
        return 0;
    }
    ClearStatus(IZ_STATUS_ERROR);
    // Rounds up to a multiple of 64: 0x1010 becomes 0x1040, and an aligned address stays as it is.
    m_matrixTable = reinterpret_cast<KfMatrixNNGL*>((reinterpret_cast<uintptr_t>(m_matrixBlock) + 63) & ~uintptr_t(63));
    m_maxEntries = maxEntries;
    const unsigned count = HySystemGetShaderUserUniformNum();
    if (count > 0) {
        m_userUniformTable = static_cast<HyUserUniform*>(HySystemHeapAlloc(count * sizeof(HyUserUniform)));
        // Failure here is not fatal: the count stays 0 and m_userUniform becomes null, which the
        // uniform methods test for.
        if (m_userUniformTable) {
            std::memset(m_userUniformTable, 0, count * sizeof(HyUserUniform));
            m_userUniformCount = int(count);
        }
    }
    m_attribute = &m_baseAttribute;
    m_lightPack = &m_baseLightPack;
    m_userUniform = m_userUniformTable;
    m_attributeShared = m_lightPackShared = m_userUniformShared = 0;
    _forgetCurrentState();
    m_camera = nullptr;
    m_screen = nullptr;
    m_projection = nullptr;
    KfUnitMatrix(&m_viewMatrix);
    m_drawControlIndex = 1;
    for (HyTextureUnit*& unit : m_stage) {
        unit = nullptr;
    }
    return 1;
}

// The environment itself stays in the list, and Create can build the tables anew.
int HyEnv::Destroy() {
    _freeTables();
    return 1;
}

// The made-current fields remember what was last sent to the renderer. Clearing them makes the
// next _setup call send its record again even if the address is the same.
void HyEnv::_forgetCurrentState() {
    m_attributeMadeCurrent = nullptr;
    m_lightPackMadeCurrent = nullptr;
    m_lightMaskMadeCurrent = HY_ENV_LIGHT_MASK_ALL;
    m_userUniformMadeCurrent = nullptr;
}

// Takes the next free entry and records the current state in it, the matrix by value and the
// records by pointer. Setting the shared flags protects those pointers: a later change has to go
// through _stackAttribute, _stackLight or _stackUserUniform first, so that it lands in a copy. The
// caller still has to fill in drawFunc and data. Null with notification 88 when the table is full
// or absent.
HySpkEnvEntry* HyEnv::_getHySpkEntry(unsigned sortClassA, unsigned sortClassB, unsigned kind) {
    if (m_entries == nullptr || m_entryCount >= m_maxEntries) {
        HyNotify(NOTIFY_LEVEL, CODE_ENTRY_FULL);
        return nullptr;
    }
    HySpkEnvEntry* e = &m_entries[m_entryCount];
    e->controlFlags = m_attribute->m_control;
    e->kind = kind;
    e->priority = m_attribute->m_sortPriority;
    e->sortClassA = sortClassA & 15;
    e->sortClassB = sortClassB & 15;
    // Entry n owns matrices 2n and 2n + 1 of the table, so entry 3 uses 6 and 7.
    e->matrices = m_matrixTable + m_entryCount * 2;
    e->drawFunc = nullptr;
    e->data = nullptr;
    *e->GetWorldMatrix() = *m_matrixStack->GetCurrent();
    e->attribute = m_attribute;
    m_attributeShared = 1;
    m_lightPackShared = 1;
    m_lightPack->_updateLightSlot();
    e->lightPack = m_lightPack;
    e->userUniform = m_userUniform;
    m_userUniformShared = 1;
    m_entryCount++;
    return e;
}

// All three request forms use sort classes 7 and 2, the pair Render also sets for effects, so the
// classes do not separate models, primitives and effects.
HySpkEnvEntry* HyEnv::_getHySpkEntryObject() { return _getHySpkEntry(7, 2, m_objectEntryKind); }
HySpkEnvEntry* HyEnv::_getHySpkEntryPrimitive() { return _getHySpkEntry(7, 2, HY_ENV_ENTRY_PRIMITIVE); }
HySpkEnvEntry* HyEnv::_getHySpkEntryVuzurara() { return _getHySpkEntry(7, 2, HY_ENV_ENTRY_EFFECT); }

// The copy lies in the frame entry work, so it lasts only until that is reused; _cleanupEntry
// brings the current values back into members before then. On null the callers keep the record
// they have.
void* HyEnv::_copyToWork(const void* record, unsigned size) {
    void* copy = HySystemGetEntryWork(size);
    if (copy == nullptr) {
        ErrorPrint("prim buffer full.");
        return nullptr;
    }
    std::memcpy(copy, record, size);
    return copy;
}

// Copy on write, to be called before the current attribute is changed. While no entry has taken
// the record since the last copy, it can be changed in place and nothing is done.
void HyEnv::_stackAttribute() {
    if (!m_attributeShared) {
        return;
    }
    m_attributeShared = 0;
    if (void* copy = _copyToWork(m_attribute, sizeof(HyAttribute))) {
        m_attribute = static_cast<HyAttribute*>(copy);
    }
}

// The same scheme as _stackAttribute, for the light pack.
void HyEnv::_stackLight() {
    if (!m_lightPackShared) {
        return;
    }
    m_lightPackShared = 0;
    if (void* copy = _copyToWork(m_lightPack, sizeof(HyLightPack))) {
        m_lightPack = static_cast<HyLightPack*>(copy);
    }
}

// Entries point at the table as a whole, so changing a single uniform means copying all
// m_userUniformCount of them.
void HyEnv::_stackUserUniform() {
    if (!m_userUniformShared || m_userUniform == nullptr) {
        return;
    }
    m_userUniformShared = 0;
    if (void* copy = _copyToWork(m_userUniform, unsigned(m_userUniformCount) * sizeof(HyUserUniform))) {
        m_userUniform = static_cast<HyUserUniform*>(copy);
    }
}

// The stack is a chain of units with a fixed number of slots, and a new unit is added only when
// the last one is full. If the heap gives none, the result is 0 and the stack is unchanged.
int HyEnv::_pushEnvStack(HyEnvStackUnit** stack, void* pointer) {
    HyEnvStackUnit* last = _lastUnit(*stack);
    if (last == nullptr || last->count >= HY_ENV_STACK_UNIT_SLOTS) {
        HyEnvStackUnit* unit = static_cast<HyEnvStackUnit*>(HySystemHeapAlloc(sizeof(HyEnvStackUnit)));
        if (unit == nullptr) {
            return 0;
        }
        unit->next = nullptr;
        unit->count = 0;
        if (last) {
            last->next = unit;
        } else {
            *stack = unit;
        }
        last = unit;
    }
    last->saved[last->count++] = pointer;
    return 1;
}

// Frees a unit as soon as its last pointer is taken, so a null head means an empty stack; the
// leftover checks in _cleanupEntry depend on that. An empty stack gives null.
void* HyEnv::_popEnvStack(HyEnvStackUnit** stack) {
    HyEnvStackUnit* last = _lastUnit(*stack);
    if (last == nullptr) {
        return nullptr;
    }
    last->count--;
    void* pointer = last->count >= 0 ? last->saved[last->count] : nullptr;
    if (last->count < 1) {
        // Walks the links instead of the units, so one assignment unhooks the unit whether it
        // hangs from the head or from another unit.
        HyEnvStackUnit** link = stack;
        while (*link != last) {
            link = &(*link)->next;
        }
        *link = nullptr;
        HySystemHeapFree(last);
    }
    return pointer;
}

// Frees the units only; the saved pointers lead to a base record or frame work, which are not heap
// blocks of the stack.
void HyEnv::_clearEnvStack(HyEnvStackUnit** stack) {
    HyEnvStackUnit* unit = *stack;
    while (unit) {
        HyEnvStackUnit* next = unit->next;
        HySystemHeapFree(unit);
        unit = next;
    }
    *stack = nullptr;
}

// Saves the pointer, not the contents, and moves on to a fresh copy, so later changes leave the
// saved record alone. The shared flag is cleared because no entry refers to the new copy yet.
int HyEnv::PushAttribute() {
    if (!_pushEnvStack(&m_attributeStack, m_attribute)) {
        ErrorPrint("attr stack over.");
        return 0;
    }
    m_attributeShared = 0;
    if (void* copy = _copyToWork(m_attribute, sizeof(HyAttribute))) {
        m_attribute = static_cast<HyAttribute*>(copy);
    }
    return 1;
}

// Brings back the saved values, not the saved record: entries queued before the push may point at
// that record, and the shared flag no longer tells so. If entries share the current record, the
// values go into a new copy; if none do, they overwrite it in place.
int HyEnv::PopAttribute() {
    HyAttribute* saved = static_cast<HyAttribute*>(_popEnvStack(&m_attributeStack));
    if (saved == nullptr) {
        ErrorPrint("attr stack under.");
        return 0;
    }
    if (m_attributeShared) {
        m_attributeShared = 0;
        if (void* copy = _copyToWork(saved, sizeof(HyAttribute))) {
            m_attribute = static_cast<HyAttribute*>(copy);
            return 1;
        }
    }
    // The two are equal when the push got no memory for its copy and nothing replaced the record
    // since.
    if (m_attribute != saved) {
        *m_attribute = *saved;
    }
    return 1;
}

// Works as PushAttribute does, with the light pack and its own stack.
int HyEnv::PushLight() {
    if (!_pushEnvStack(&m_lightStack, m_lightPack)) {
        ErrorPrint("light stack over.");
        return 0;
    }
    m_lightPackShared = 0;
    if (void* copy = _copyToWork(m_lightPack, sizeof(HyLightPack))) {
        m_lightPack = static_cast<HyLightPack*>(copy);
    }
    return 1;
}

// Works as PopAttribute does: saved values are restored into a record that queued entries do not
// use.
int HyEnv::PopLight() {
    HyLightPack* saved = static_cast<HyLightPack*>(_popEnvStack(&m_lightStack));
    if (saved == nullptr) {
        ErrorPrint("light stack under.");
        return 0;
    }
    if (m_lightPackShared) {
        m_lightPackShared = 0;
        if (void* copy = _copyToWork(saved, sizeof(HyLightPack))) {
            m_lightPack = static_cast<HyLightPack*>(copy);
            return 1;
        }
    }
    if (m_lightPack != saved) {
        *m_lightPack = *saved;
    }
    return 1;
}

KfMatrixNNGL* HyEnv::PushMatrix() { return m_matrixStack ? m_matrixStack->Push() : nullptr; }

int HyEnv::PopMatrix() { return (m_matrixStack && m_matrixStack->Pop()) ? 1 : 0; }

KfMatrixNNGL* HyEnv::GetCurrentMatrix() { return m_matrixStack ? m_matrixStack->GetCurrent() : nullptr; }

void HyEnv::SetCurrentMatrix(const KfMatrixNNGL* matrix) {
    if (m_matrixStack && matrix) {
        *m_matrixStack->GetCurrent() = *matrix;
    }
}

void HyEnv::SetTexture(HyTexture* texture, int index) {
    m_texture = texture;
    m_textureUnit = texture ? texture->_getTextureUnit(index) : nullptr;
}

void HyEnv::SetTextureUnit(HyTextureUnit* unit) { m_textureUnit = unit; }

void HyEnv::SetTextureSurface(HyTextureSurface* surface) { m_textureUnit = surface ? surface->GetUnit() : nullptr; }

// A type outside 0 to HY_ENV_STAGE_TEXTURE_NUM - 1 changes nothing and gives 0; a null texture
// clears the stage.
int HyEnv::SetStageTexture(int type, HyTexture* texture, int index) {
    if (type < 0 || type >= HY_ENV_STAGE_TEXTURE_NUM) {
        return 0;
    }
    m_stage[type] = texture ? texture->_getTextureUnit(index) : nullptr;
    return 1;
}

int HyEnv::SetStageTextureUnit(int type, HyTextureUnit* unit) {
    if (type < 0 || type >= HY_ENV_STAGE_TEXTURE_NUM) {
        return 0;
    }
    m_stage[type] = unit;
    return 1;
}

int HyEnv::SetStageTextureSurface(int type, HyTextureSurface* surface) {
    return SetStageTextureUnit(type, surface ? surface->GetUnit() : nullptr);
}

int HyEnv::_setupTexture(HyTexture* texture) { return texture ? texture->_setup(1) : 0; }

int HyEnv::_setupTextureUnit(HyTextureUnit* unit) { return unit ? unit->_setup(1) : 0; }

// Hands the camera's present values to the effect environment, so a later camera change needs
// another call. The opposite direction is handled in _renderMain.
int HyEnv::SetSpkCamera() {
    if (m_spkEnv == nullptr || m_camera == nullptr) {
        return 0;
    }
    SpVector position, target, up;
    _toSp(&position, m_camera->GetPosition());
    _toSp(&target, m_camera->GetTarget());
    _toSp(&up, m_camera->GetUpVector());
    m_spkEnv->SetApplicationCamera(&position, &target, &up, m_camera->GetNNFovy(), m_camera->GetNNZNear(),
                                   m_camera->GetNNZFar(), m_camera->GetNNAspect());
    return 1;
}

void HyEnv::SetSpkDrawShadowMap(int on) {
    if (m_spkEnv) {
        m_spkEnv->drawShadowMap = on != 0;
    }
}

void HyEnv::SetSpkMapShadowMap(unsigned count) {
    if (m_spkEnv) {
        m_spkEnv->mapShadowMapCount = count;
    }
}

void HyEnv::SetSpkDrawShadowPolygonOffset(float factor, float units) {
    if (m_spkEnv) {
        m_spkEnv->shadowPolygonOffsetFactor = factor;
        m_spkEnv->shadowPolygonOffsetUnits = units;
    }
}

void HyEnv::SetForceDrawObjFaceCulling(uint64_t flags) {
    // Keeps bits 0x20 and 0x40 only: 0xFF is stored as 0x60.
    m_forcedFaceCulling = flags & 0x60;
    if (m_spkEnv) {
        m_spkEnv->drawFlagBits = uint32_t(m_forcedFaceCulling);
    }
}

uint64_t HyEnv::GetForceDrawObjFaceCulling() const { return m_forcedFaceCulling; }

int HyEnv::GetClippingEnable() const { return m_clippingEnable; }

// Undoes the shift made by SetForceDrawObjShaderUserProfile: profile 5 is held in bits 34 to 41
// and comes back as 5.
unsigned HyEnv::GetForceDrawObjShaderUserProfile() const { return unsigned(m_forcedProfile >> 34) & 0xFF; }

uint64_t HyEnv::GetHideUserSampleredObject() const { return m_hiddenUserSampler; }

int HyEnv::ClearZBuffer(unsigned) { return 0; }

void HyEnv::SetClippingEnable(int on) {
    m_clippingEnable = on;
    if (m_spkEnv) {
        m_spkEnv->nodeClipping = on != 0;
    }
}

void HyEnv::SetForceDrawObjShaderUserProfile(unsigned profile) {
    // Widened before the shift, because bit 34 and up do not fit into 32 bits.
    m_forcedProfile = uint64_t(profile & 0xFF) << 34;
    if (m_spkEnv) {
        m_spkEnv->drawFlagByte = profile;
    }
}

void HyEnv::SetHideUserSampleredObject(uint64_t flags) {
    // Only the top six bits, 58 to 63, are kept.
    m_hiddenUserSampler = flags & 0xFC00000000000000ULL;
    if (m_spkEnv) {
        m_spkEnv->hideUserSamplerFlags = m_hiddenUserSampler;
    }
}

// Ends a frame for this environment. The current records may lie in frame entry work, so their
// values are copied into the base records before the pointers go back to those; the settings thus
// carry over into the next frame. Stacks that still hold pushes are reported.
void HyEnv::_cleanupEntry() {
    if (m_attribute != &m_baseAttribute) {
        m_baseAttribute = *m_attribute;
    }
    m_attribute = &m_baseAttribute;
    m_attributeShared = 0;
    if (m_lightPack != &m_baseLightPack) {
        m_baseLightPack = *m_lightPack;
    }
    m_lightPack = &m_baseLightPack;
    m_lightPackShared = 0;
    if (m_userUniformTable) {
        // Without a copy in use the table already holds the current values, and memcpy must not be
        // given overlapping ranges.
        if (m_userUniform && m_userUniform != m_userUniformTable) {
            std::memcpy(m_userUniformTable, m_userUniform, unsigned(m_userUniformCount) * sizeof(HyUserUniform));
        }
        m_userUniform = m_userUniformTable;
        m_userUniformShared = 0;
    }
    if (m_attributeStack) {
        ErrorPrint("Attr stack was left.");
    }
    if (m_lightStack) {
        ErrorPrint("Light stack was left.");
    }
    // The records made current may lie in the frame entry work about to be reused.
    _forgetCurrentState();
    // The entries are reused in place; _getHySpkEntry writes their fields afresh.
    m_entryCount = 0;
}

// Yields a matrix in every case, the unit matrix when there is no camera or the camera has no
// matrix, so callers need no null test.
const KfMatrixNNGL* HyEnv::_viewMatrix() const {
    const KfMatrixNNGL* view = m_camera ? m_camera->GetMatrix() : nullptr;
    return view ? view : _unitMatrix();
}

// Sends an attribute to the renderer unless it is the one sent last. The comparison is by address
// alone, so a record changed in place is sent again only after _forgetCurrentState.
int HyEnv::_setupAttribute(HyAttribute* attribute) {
    if (attribute == m_attributeMadeCurrent) {
        return 1;
    }
    m_attributeMadeCurrent = attribute;
    if (attribute == nullptr) {
        return 1;
    }
    attribute->_setupFogMode();
    attribute->_setupBufferMode();
    attribute->_setupStencil();
    attribute->_setupTextureMode();
    attribute->_setupBlendModeModel();
    attribute->_setupControlModel();
    attribute->_setupMaterialCallBack();
    attribute->_setupTextureLODBias();
    attribute->_setupTextureDisable();
    attribute->_setupShaderUserProfile();
    return 1;
}

// A different pack is set up in full with the view and the mask; for the same pack a changed mask
// sends just the mask.
int HyEnv::_setupLight(HyLightPack* pack, uint32_t mask) {
    if (pack != m_lightPackMadeCurrent) {
        m_lightPackMadeCurrent = pack;
        m_lightMaskMadeCurrent = mask;
        if (pack) {
            pack->_setup(_viewMatrix(), mask);
        }
    } else if (mask != m_lightMaskMadeCurrent) {
        m_lightMaskMadeCurrent = mask;
        if (pack) {
            pack->_setupLightMask(mask);
        }
    }
    return 1;
}

// One uniform for each matrix column: a matrix at slot 8 fills slots 8 to 11.
void HyEnv::_sendMatrixUniform(int slot, const KfMatrixNNGL* m) {
    for (int c = 0; c < 4; ++c) {
        nnSetUserUniformGL(slot + c, m->m[4 * c], m->m[4 * c + 1], m->m[4 * c + 2], m->m[4 * c + 3]);
    }
}

// Sends the table, where an index is also the uniform number. Matrix kinds take up four entries in
// a row and are combined with the view, points and directions take one and are transformed by it,
// and the remaining kinds go out as stored. A table that is already current is not sent again.
int HyEnv::_setupUserUniform(HyUserUniform* table) {
    if (table == m_userUniformMadeCurrent) {
        return 1;
    }
    m_userUniformMadeCurrent = table;
    if (table == nullptr) {
        return 1;
    }
    const KfMatrixNNGL* view = _viewMatrix();
    const int count = m_userUniformCount;
    int n = 0;
    while (n < count) {
        const HyUserUniform& u = table[n];
        if (u.kind == HY_USER_UNIFORM_MATRIX || u.kind == HY_USER_UNIFORM_MATRIX_INV_VIEW) {
            // The matrix needs entries n to n + 3. In a table of 10, one starting at 6 still fits,
            // while one starting at 7 is reported and not sent.
            if (n + 3 >= count) {
                IzErrorPrint("uniform number [%d] out of range.", n + 3);
            } else {
                KfMatrixNNGL m;
                for (int c = 0; c < 4; ++c) {
                    for (int r = 0; r < 4; ++r) {
                        m.m[4 * c + r] = table[n + c].v[r];
                    }
                }
                KfMatrixNNGL out;
                // The first kind becomes view times matrix, which takes its results into view
                // space; the other becomes matrix times inverse view, which accepts view-space
                // input.
                if (u.kind == HY_USER_UNIFORM_MATRIX) {
                    nnMultiplyMatrix(&out, view, &m);
                } else {
                    KfMatrixNNGL inverse;
                    nnInvertMatrix(&inverse, view);
                    nnMultiplyMatrix(&out, &m, &inverse);
                }
                _sendMatrixUniform(n, &out);
            }
            // Steps over the three further columns too, which would otherwise be read as uniforms
            // of their own.
            n += 4;
            continue;
        }
        if (u.kind == HY_USER_UNIFORM_POINT || u.kind == HY_USER_UNIFORM_DIRECTION) {
            KfVectorNNGL in;
            in.x = u.v[0];
            in.y = u.v[1];
            in.z = u.v[2];
            in.w = 1.0f;
            KfVectorNNGL out;
            if (u.kind == HY_USER_UNIFORM_POINT) {
                KfCalcPoint(&out, view, &in);
            } else {
                KfCalcVector(&out, view, &in);
            }
            // The fourth stored value passes through unchanged; the transformed w is not used.
            nnSetUserUniformGL(n, out.x, out.y, out.z, u.v[3]);
        } else {
            nnSetUserUniformGL(n, u.v[0], u.v[1], u.v[2], u.v[3]);
        }
        ++n;
    }
    return 1;
}

// Lets the first render without entries through and skips the following ones until an entry
// arrives. That single empty render still performs the clears, so the last drawn picture does not
// stay behind.
bool HyEnv::_skipEmpty() {
    if (m_entryCount != 0) {
        m_drawnOnce = 0;
        return false;
    }
    if (m_drawnOnce) {
        return true;
    }
    m_drawnOnce = 1;
    return false;
}

// Draws the queued entries, or returns 1 at once when _skipEmpty finds nothing to do. A wanted
// colour clear is passed on as mode 3, which _renderMain treats like mode 1.
int HyEnv::Render(int clearDepth, int clearColor, int clearStencil) {
    if (_skipEmpty()) {
        return 1;
    }
    // Needed before _renderMain, which passes this global to the sort manager's record and through
    // ServerDraw to the callbacks.
    _hy_env_render = this;
    HySetPBufferDeactive();
    _dropRenderTexture();
    const int result = _renderMain(clearDepth, clearColor ? 3 : 0, clearStencil);
    _hy_env_render = nullptr;
    return result;
}

// Works in a fixed order: camera and projection, screen, attaching and sorting, clearing, the
// opaque pass, the translucent pass, and last the restore of viewport and scissor. Without a sort
// manager it still sets the state and clears, but draws no attached entries.
int HyEnv::_renderMain(int clearDepth, int colorMode, int clearStencil) {
    SpkSpangleServer* server = _spkGetDefaultSpangleServer();
    SpkSpangleSortManager* sorter = server ? server->m_pSortManager : nullptr;

    if (m_spkEnv) {
        _gpCurrentEnv = m_spkEnv;
        if (m_screen) {
            m_spkEnv->screenWidth = uint32_t(int(m_screen->GetWidth()));
            m_spkEnv->screenHeight = uint32_t(int(m_screen->GetHeight()));
        }
        SpkCamera* kitCamera = m_spkEnv->camera;
        // Takes over a camera changed by the effect kit before the view and projection are
        // computed from it below. The aspect is not taken over, and nothing is while the shadow
        // map is drawn.
        if (!m_spkEnv->drawShadowMap && kitCamera && m_camera && kitCamera->IsUpdateCamera()) {
            m_camera->SetPosition(kitCamera->position.x, kitCamera->position.y, kitCamera->position.z);
            m_camera->SetTarget(kitCamera->target.x, kitCamera->target.y, kitCamera->target.z);
            m_camera->SetUpVector(kitCamera->upVector.x, kitCamera->upVector.y, kitCamera->upVector.z);
            m_camera->SetNNFovy(kitCamera->fieldOfView);
            m_camera->SetNNZNear(kitCamera->nearClip);
            m_camera->SetNNZFar(kitCamera->farClip);
        }
    }

    GLint viewport[4];
    GLint scissor[4];
    // Read before the screen's _setup, so that the old values can be put back at the end; the
    // scissor box also sizes the last fallback projection.
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);

    float nearClip = 0.0f;
    float farClip = HY_ENV_DEFAULT_FAR;
    if (m_camera) {
        nearClip = m_camera->GetNNZNear();
        farClip = m_camera->GetNNZFar();
        m_viewMatrix = *_viewMatrix();
        nnSetClipZ(nearClip, farClip);
        // GL clamps this to the range 0 to 1, so a far plane of 10000 clears the depth to 1.
        glClearDepth(farClip);
        NNS_MTX44 projection;
        int ortho = NNE_PROJECTION_ORTHOGRAPHIC;
        const int fovy = m_camera->GetNNFovy();
        // A given projection matrix comes first, then a perspective one for a non-zero fovy. With
        // fovy 0 the projection is orthographic, sized by the screen or, without one, by the
        // scissor box.
        if (m_projection) {
            std::memcpy(projection.m, m_projection, sizeof(projection.m));
        } else if (fovy != 0) {
            nnMakePerspectiveMatrix(&projection, fovy, m_camera->GetNNAspect(), nearClip, farClip);
            ortho = NNE_PROJECTION_PERSPECTIVE;
        } else if (m_screen) {
            float x0, y0, x1, y1, cx, cy, rx, ry;
            m_screen->GetRect(&x0, &y0, &x1, &y1);
            m_screen->GetCenter(&cx, &cy);
            m_screen->GetOrthoRate(&rx, &ry);
            // The edges are measured from the screen centre and scaled: x from 0 to 640 with
            // centre 320 and rate 1 spans -320 to 320.
            nnMakeOrthoMatrix(&projection, (x0 - cx) * rx, (x1 - cx) * rx, (y0 - cy) * ry, (y1 - cy) * ry, nearClip,
                              farClip);
        } else {
            // Integer halves put the origin in the middle of the box: a width of 641 spans -320 to
            // 320, the same as 640.
            const int w = scissor[2] / 2;
            const int h = scissor[3] / 2;
            nnMakeOrthoMatrix(&projection, float(-w), float(w), float(-h), float(h), nearClip, farClip);
        }
        nnSetProjection(&projection, ortho);
        if (m_spkEnv) {
            SpMatrix view;
            std::memcpy(static_cast<void*>(&view), &m_viewMatrix, sizeof(view));
            m_spkEnv->SetCurrentMatrix(&view);
            std::memcpy(static_cast<void*>(&m_spkEnv->projectionMatrix), &projection, sizeof(projection));
        }
    }
    m_renderNear = nearClip;
    m_renderFar = farClip;

    if (m_screen) {
        m_screen->_setup();
    }
    _hySpkSetSortManagerCurrentEnv(_hy_env_render);

    // Fetched after the effect kit's camera was taken over, so that the entries and the projection
    // use the same camera state.
    const KfMatrixNNGL* view = _viewMatrix();
    for (int i = 0; i < m_entryCount; ++i) {
        HySpkEnvEntry* e = &m_entries[i];
        _hySpkSetSortManagerCurrentEnvParameter(e->attribute, e->lightPack, e->userUniform);
        // An effect entry is not attached itself. Its callback runs right here, after the sort
        // manager has been given the entry's priority and classes.
        if (e->kind == HY_ENV_ENTRY_EFFECT) {
            if (sorter) {
                sorter->m_attachBias = e->priority;
                sorter->m_classA = 7;
                sorter->m_classB = 2;
            }
            _hySpkSetSortManagerCurrentSpkFlag(1);
            if (_hy_env_effect_draw) {
                _hy_env_effect_draw(e, this);
            }
        } else {
            // Must precede the sorting, because GetZDistanceToCamera reads the draw matrix.
            e->_setDrawMatrix(view);
            e->sortFlags = SPK_SORT_BOTH_PASSES;
            e->primitiveFlags = 0;
            _hySpkSetSortManagerCurrentSpkFlag(0);
            if (sorter) {
                sorter->AttachSpangle(e, e->sortClassA, e->sortClassB, e->priority);
            }
        }
    }
    if (sorter) {
        sorter->Sort(m_spkEnv ? m_spkEnv->camera : nullptr);
    }

    // Effect callbacks and the setup above may have changed the state behind these caches, so the
    // first drawn entry has to send everything.
    _forgetCurrentState();
    KfInvalidateAllContext();
    KfMatrixNNGL inverseView;
    nnInvertMatrix(&inverseView, view);
    nnSetDualParaboloidMatrixGL(&inverseView);

    // glClear obeys the write masks; with stencil or depth writes off, those buffers would keep
    // their old contents.
    glStencilMask(~0u);
    glDepthMask(GL_TRUE);
    glEnable(GL_STENCIL_TEST);
    glEnable(GL_DEPTH_TEST);
    glClearStencil(0);
    GLbitfield mask = 0;
    if (colorMode == 1 || colorMode == 3) {
        const KfColorNNGL* back = HySystemGetBackColor();
        glClearColor(back->r, back->g, back->b, back->a);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (clearDepth) {
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearStencil) {
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask) {
        // glClear ignores the viewport, so the scissor test is what confines the clear to this
        // screen's area.
        glEnable(GL_SCISSOR_TEST);
        glDisable(GL_VERTEX_PROGRAM_ARB);
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        glUseProgramObjectARB(0);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClear(mask);
        glDisable(GL_SCISSOR_TEST);
    }

    // Covers the draw type bits of both passes: 0x305 for the opaque one and 0x302 for the
    // translucent one. The complement given as the first argument leaves these bits out.
    constexpr uint32_t PASS_BITS = 0x307;
    HyNnObjectSetCalcMtxFlag(1);
    HyNnObjectSetDrawType(~PASS_BITS, 5 | 0x300);
    // Opaque entries go first, since blending needs the surfaces behind to be in the colour and
    // depth buffers already.
    if (sorter) {
        sorter->DrawOpaque(farClip, 1);
    }
    HyNnObjectSetCalcMtxFlag(0);

    // The opaque pass left its own records current, so the caches are dropped once more before the
    // second pass.
    _forgetCurrentState();
    KfInvalidateAllContext();
    HyNnObjectSetDrawType(~PASS_BITS, 2 | 0x300);
    if (sorter) {
        sorter->DrawTranslucent(nearClip, 0);
        sorter->Release();
    }
    _hySystemNextPath();

    // Undoes the screen's _setup, which ran only if there is a screen.
    if (m_screen) {
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    }
    glDisable(GL_STENCIL_TEST);
    // Clears the mark set by _skipEmpty, so with m_rearm on an empty environment is rendered each
    // time.
    if (m_rearm) {
        m_drawnOnce = 0;
    }
    return 1;
}

int _hyEnvSystemOpenLibrary() {
    _hy_env_current = nullptr;
    _hy_env_top = nullptr;
    return 1;
}

// Forgets the list without deleting the environments; those stay with their owners.
int _hyEnvSystemCloseLibrary() {
    _hy_env_current = nullptr;
    _hy_env_top = nullptr;
    return 1;
}

// Has to run before the frame entry work is reused, as current records may point into it.
void _hyEnvSystemCleanupAll() {
    for (HyEnv* env = _hy_env_top; env; env = env->GetNext()) {
        env->_cleanupEntry();
    }
}

int HyEnvSetDebugDrawTypeMask(unsigned) { return 0; }

void _hySpkSetSortManagerCurrentEnv(HyEnv* env) { _spkGetSortManagerParam()->env = env; }

// Stores the pointers without copying, so the records have to last as long as the sort manager's
// drawing uses them.
void _hySpkSetSortManagerCurrentEnvParameter(HyAttribute* attribute, HyLightPack* pack, HyUserUniform* uniforms) {
    SpkSortManagerParam* p = _spkGetSortManagerParam();
    p->attribute = attribute;
    p->lightPack = pack;
    p->userUniform = uniforms;
}

// Render sets 1 before an effect entry's callback and 0 before attaching another entry.
void _hySpkSetSortManagerCurrentSpkFlag(uint32_t flag) { _spkGetSortManagerParam()->effectMark = flag; }
