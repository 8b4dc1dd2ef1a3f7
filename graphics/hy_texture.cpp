/*
 * Collects reference-counted texture units from texture data, from a table over other textures or
 * from surfaces, and keeps a model library texture list beside them. Slot i of the unit array and
 * entry i of the list describe the same texture and have to change together. A unit may be shared
 * by several textures and surfaces; each holder adds a reference and gives it back in its
 * destructor. Constructors report failure by notification and error flag, and raise the ready flag
 * only after their slots are filled. _setup brings the list up to date with loaded units before
 * making it current.
 */
#include "graphics/hy_texture.h"

#include <cstring>
#include <new>

#include "graphics/hy_texture_data.h"
#include "graphics/kf_varn/kf_notify.h"
#include "graphics/varn/hy_subtex_varn.h"
#include "graphics/varn/hy_texsystem_varn.h"
#include "system/iz_heap.h"

namespace {

const int NOTIFY_LEVEL = 3;
// Level of the reports that end a constructor without the error flag; such a texture is neither
// ready nor in error.
const int INDEX_LEVEL = 1;
const uint32_t HEAP_TAG = 0;

enum : int {
    HY_CODE_NO_TEXTURE_SYSTEM = 24,
    HY_CODE_BAD_TEXTURE_FORMAT = 28,
    HY_CODE_ALLOCATION_FAILED = 32,
    HY_CODE_SURFACE_ALLOCATION_FAILED = 33,
    HY_CODE_SURFACE_CREATION_FAILED = 36,
    HY_CODE_EMPTY_SURFACE = 37,
    HY_CODE_BAD_INDEX = 47,
    HY_CODE_TEXTURE_EMPTY = 48,
    HY_CODE_SURFACE_EMPTY = 49,
};

void _hyTextureCopyInfo(NNS_TEXINFO* to, const NNS_TEXINFO* from) {
    if (from) {
        *to = *from;
    } else {
        // A unit without info gives a zeroed entry, so no stale texture name stays in the slot.
        std::memset(to, 0, sizeof(*to));
    }
}

}  // namespace

// Runs before anything that can fail, because the constructors return early and the destructor
// then relies on these null pointers.
void HyTexture::_clear() {
    m_count = 0;
    m_units = nullptr;
    m_list = nullptr;
    m_listCurrent = 0;
}

void HyTexture::_fail(int code, int level) {
    HyNotify(level, code);
    SetStatus(IZ_STATUS_ERROR);
}

void HyTexture::_ready() {
    m_ready = 0;
    SetStatus(IZ_STATUS_READY);
}

int HyTexture::_allocSlots(int n) {
    m_units = static_cast<HyTextureUnit**>(IzHeapAlloc(4 * unsigned(n), HEAP_TAG));
    // List header and entries share one block: 3 slots need 12 bytes of unit pointers and 8 + 48 =
    // 56 here. The destructor frees both through m_list, so the header has to sit at the start of
    // the block.
    void* block = IzHeapAlloc(16 * unsigned(n) + 8, HEAP_TAG);
    if (m_units == nullptr || block == nullptr) {
        // No member holds the block yet, so it is freed here, while a unit array that was obtained
        // stays in m_units for the destructor.
        if (block) {
            IzHeapFree(block, HEAP_TAG);
        }
        _fail(HY_CODE_ALLOCATION_FAILED);
        return 0;
    }
    // Null slots let the destructor skip whatever a constructor that stopped midway did not reach.
    std::memset(m_units, 0, 4 * unsigned(n));
    nnSetUpTexlist(&m_list, n, block);
    m_count = n;
    return 1;
}

HyTexture::HyTexture(const void* data) : HyContainer(nullptr) { _setData(data, HY_NN_SIZE_UNKNOWN); }

HyTexture::HyTexture(const void* data, unsigned size) : HyContainer(nullptr) { _setData(data, size); }

void HyTexture::_setData(const void* data, unsigned size) {
    SetTypeTag(HY_TAG_TEXTURE);
    _clear();
    if (TestStatus(IZ_STATUS_ERROR)) {
        return;
    }
    int n = 0;
    unsigned offset = 0;
    switch (_hyTextureDataReadHead(data, size, &n, &offset)) {
    case HY_TEXTURE_DATA_OK:
        break;
    case HY_TEXTURE_DATA_BAD_TAG:
        _fail(HY_CODE_BAD_TEXTURE_FORMAT);
        return;
    case HY_TEXTURE_DATA_NO_CHUNK:
        ErrorPrint("texture data has no texture chunk.\n");
        _fail(HY_CODE_BAD_TEXTURE_FORMAT);
        return;
    case HY_TEXTURE_DATA_BAD_COUNT:
        ErrorPrint("texture data has a negative texture count.\n");
        _fail(HY_CODE_BAD_TEXTURE_FORMAT);
        return;
    }
    if (n == 0) {
        HyNotify(INDEX_LEVEL, HY_CODE_EMPTY_SURFACE);
        return;
    }
    if (!_allocSlots(n)) {
        return;
    }
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (int i = 0; i < n; i++) {
        // The head gave the offset of the first chunk, so only later textures step forward, each
        // from the chunk before it.
        if (i > 0 && _hyTextureDataNextChunk(data, size, offset, &offset) != HY_TEXTURE_DATA_OK) {
            ErrorPrint("texture data ends after %d of %d textures.\n", i, n);
            _fail(HY_CODE_BAD_TEXTURE_FORMAT);
            return;
        }
        // The bound is what remains from this chunk to the end of the data: 1000 bytes with a
        // chunk at 240 leave 760. An unknown size is passed on as it is, since subtracting from
        // the marker would turn it into a false length.
        const unsigned bound = size == HY_NN_SIZE_UNKNOWN ? HY_NN_SIZE_UNKNOWN : size - offset;
        // The nothrow form yields null when memory runs out, while a failure inside the
        // constructor shows only in the unit's error flag, so both are tested.
        HyTextureUnit* unit =
            new (std::nothrow) HyTextureUnit(_hy_texture_current_system, p + offset, &m_list->entries[i], bound);
        if (unit == nullptr) {
            _fail(HY_CODE_SURFACE_ALLOCATION_FAILED);
            return;
        }
        if (unit->TestStatus(IZ_STATUS_ERROR)) {
            // No reference has been added yet, so the unit is deleted directly. Units of earlier
            // slots stay in m_units and are released by the destructor.
            delete unit;
            ErrorPrint("texture %d of the texture data cannot be made.\n", i);
            _fail(HY_CODE_SURFACE_CREATION_FAILED);
            return;
        }
        unit->_addReference();
        m_units[i] = unit;
    }
    _ready();
}

// Creates no units: each table word selects a unit of base or of one of the common textures, which
// this texture then shares by reference.
HyTexture::HyTexture(const void* table, HyTexture* base, HyTexture** common, int commonCount, unsigned size)
    : HyContainer(nullptr) {
    SetTypeTag(HY_TAG_TEXTURE);
    _clear();
    if (base == nullptr && common == nullptr) {
        _fail(HY_CODE_TEXTURE_EMPTY);
    }
    if (TestStatus(IZ_STATUS_ERROR)) {
        return;
    }
    unsigned n = 0;
    const uint8_t* refs = nullptr;
    switch (_hyTextureTableRead(table, size, &n, &refs)) {
    case HY_TEXTURE_TABLE_OK:
        break;
    case HY_TEXTURE_TABLE_BAD_TAG:
        _fail(HY_CODE_BAD_TEXTURE_FORMAT);
        return;
    case HY_TEXTURE_TABLE_OUTSIDE:
        ErrorPrint("texture table lies outside its chunk.\n");
        _fail(HY_CODE_BAD_TEXTURE_FORMAT);
        return;
    }
    if (n == 0) {
        return;
    }
    // base can be read without a test here, because base and common both being null has already
    // ended the constructor. A table longer than base is refused before any slot is allocated.
    if (common == nullptr && n > unsigned(base->m_count)) {
        HyNotify(INDEX_LEVEL, HY_CODE_BAD_INDEX);
        return;
    }
    if (!_allocSlots(int(n))) {
        return;
    }
    for (unsigned i = 0; i < n; i++) {
        const uint32_t ref = _hyTextureTableRef(refs, i);
        const HyTexture* texture;
        int slot;
        if (ref < HY_TEXTURE_TABLE_COMMON) {
            texture = base;
            slot = int(ref & 0xFFFFFF);
        } else {
            // The texture index is in bits 16 to 23 and the slot in the low 16 bits, so a word
            // ending in 0x020005 means slot 5 of common texture 2.
            int index = int((ref >> 16) & 0xFF);
            slot = int(ref & 0xFFFF);
            // An index out of range or an empty entry falls back to slot 0 of the first common
            // texture. With a commonCount of 0 the array is not read, and the null texture below
            // ends in an error.
            if (index >= commonCount || common[index] == nullptr) {
                index = 0;
                slot = 0;
            }
            texture = commonCount > 0 && common ? common[index] : nullptr;
        }
        if (texture == nullptr) {
            ErrorPrint("texture table slot %u refers to a missing texture.\n", i);
            _fail(HY_CODE_TEXTURE_EMPTY);
            return;
        }
        // The masks above keep slot from being negative, so the upper bound is enough. It also
        // stops an empty source, whose count is 0, before its unit array is read.
        if (slot >= texture->m_count) {
            ErrorPrint("texture table slot %u refers to slot %d of a texture of %d.\n", i, slot, texture->m_count);
            _fail(HY_CODE_BAD_INDEX);
            return;
        }
        HyTextureUnit* unit = texture->m_units[slot];
        if (unit == nullptr) {
            _fail(HY_CODE_TEXTURE_EMPTY);
            return;
        }
        m_list->entries[i] = texture->m_list->entries[slot];
        m_units[i] = unit;
        unit->_addReference();
    }
    _ready();
}

HyTexture::HyTexture(const HyTextureSurface* const* surfaces, int n) : HyContainer(nullptr) {
    SetTypeTag(HY_TAG_TEXTURE);
    _clear();
    if (TestStatus(IZ_STATUS_ERROR)) {
        return;
    }
    if (n < 0 || (n > 0 && surfaces == nullptr)) {
        _fail(HY_CODE_BAD_INDEX);
        return;
    }
    // All surfaces are checked before anything is allocated, so a bad one leaves no slots and no
    // references behind.
    for (int i = 0; i < n; i++) {
        if (surfaces[i] == nullptr || surfaces[i]->GetUnit() == nullptr) {
            _fail(HY_CODE_SURFACE_EMPTY);
            return;
        }
    }
    // Zero surfaces give an empty texture without error or ready flag; a failed allocation has
    // already raised the error flag.
    if (n == 0 || !_allocSlots(n)) {
        return;
    }
    for (int i = 0; i < n; i++) {
        HyTextureUnit* unit = surfaces[i]->GetUnit();
        _hyTextureCopyInfo(&m_list->entries[i], unit->_getTexInfo());
        m_units[i] = unit;
        unit->_addReference();
    }
    _ready();
}

HyTexture::~HyTexture() {
    for (int i = 0; m_units && i < m_count; i++) {
        if (m_units[i]) {
            m_units[i]->_releaseReference();
            m_units[i] = nullptr;
        }
    }
    // The library must let go of the list before its memory is freed below.
    if (m_list && nngCurrentTextureList == m_list) {
        nnSetTextureList(nullptr);
    }
    // Only what the texture holds: the heap reports a null pointer as an
    // illegal free, and a texture whose data was refused has no slots.
    if (m_units) {
        IzHeapFree(m_units, HEAP_TAG);
    }
    if (m_list) {
        IzHeapFree(m_list, HEAP_TAG);
    }
    _clear();
}

HyTextureUnit* HyTexture::_getTextureUnit(int index) const {
    return m_units && index >= 0 && index < m_count ? m_units[index] : nullptr;
}

int HyTexture::ChangeTextureBySurface(HyTextureSurface* surface, int index) {
    if (index < 0 || index >= m_count || m_units == nullptr) {
        return 0;
    }
    HyTextureUnit* unit = surface ? surface->GetUnit() : nullptr;
    if (unit == nullptr) {
        // An empty surface puts the whole texture in error, unlike a bad index, which only returns
        // 0. The slot keeps its present unit in both cases.
        _fail(HY_CODE_SURFACE_EMPTY);
        return 0;
    }
    if (m_units[index] == unit) {
        return 1;
    }
    unit->_addReference();
    if (m_units[index]) {
        m_units[index]->_releaseReference();
    }
    m_units[index] = unit;
    _hyTextureCopyInfo(&m_list->entries[index], unit->_getTexInfo());
    // The new unit may not be loaded yet, so the next _setup has to go through the entries again.
    m_listCurrent = 0;
    return 1;
}

NNS_TEXINFO* HyTexture::GetTextureInfo(int index) {
    return m_list && index >= 0 && index < m_count ? &m_list->entries[index] : nullptr;
}

int HyTexture::_setup(unsigned) {
    if (m_units == nullptr) {
        HyNotify(NOTIFY_LEVEL, HY_CODE_TEXTURE_EMPTY);
        return 0;
    }
    // Entries are copied on each call until one pass finds every unit loaded. With 2 of 3 loaded,
    // those two are refreshed and the next call tries all three again; after a full pass the
    // copying stops.
    if (!m_listCurrent) {
        int loaded = 0;
        for (int i = 0; i < m_count; i++) {
            HyTextureUnit* unit = m_units[i];
            if (unit && unit->IsLoaded()) {
                _hyTextureCopyInfo(&m_list->entries[i], unit->_getTexInfo());
                loaded++;
            }
        }
        if (loaded == m_count) {
            m_listCurrent = 1;
        }
    }
    // The list becomes current even while some units are still loading.
    nnSetTextureList(m_list);
    return 1;
}

int HyTexture::_setupNum(int, int) { return 1; }

int HyTexture::SubTextureIsReady() {
    if (m_list == nullptr) {
        return 0;
    }
    for (int i = 0; i < m_count; i++) {
        // The names are those from the last copy into the list; a name a unit receives later is
        // seen here only after _setup has copied it.
        if (!am1TexIsReady(m_list->entries[i].texname)) {
            return 0;
        }
    }
    return 1;
}

// Shared start of the surface constructors: it empties the members first, so the destructor also
// works after a failure, and returns 0 when the constructor has to stop. needSystem is false where
// an existing unit is borrowed.
int HyTextureSurface::_start(bool needSystem) {
    SetTypeTag(HY_TAG_TEXTURE_SURFACE);
    m_unit = nullptr;
    m_list.count = 0;
    m_list.entries = nullptr;
    std::memset(&m_entry, 0, sizeof(m_entry));
    if (TestStatus(IZ_STATUS_ERROR)) {
        return 0;
    }
    if (needSystem && _hy_texture_current_system == nullptr) {
        HyNotify(NOTIFY_LEVEL, HY_CODE_NO_TEXTURE_SYSTEM);
        SetStatus(IZ_STATUS_ERROR);
        return 0;
    }
    return 1;
}

void HyTextureSurface::_takeUnit(HyTextureUnit* unit, int listCount) {
    if (unit == nullptr || unit->TestStatus(IZ_STATUS_ERROR)) {
        // Deleting null does nothing, so a failed allocation and a unit in error share this
        // branch. The unit has no references yet.
        delete unit;
        HyNotify(NOTIFY_LEVEL, HY_CODE_SURFACE_CREATION_FAILED);
        SetStatus(IZ_STATUS_ERROR);
        return;
    }
    m_unit = unit;
    unit->_addReference();
    m_list.count = listCount;
    // The list points into the surface object itself, so it is valid only at the object's present
    // address.
    m_list.entries = &m_entry;
    m_ready = 0;
    SetStatus(IZ_STATUS_READY);
}

HyTextureSurface::HyTextureSurface(unsigned width, unsigned height, unsigned format, const void* pixels)
    : HyContainer(nullptr) {
    if (!_start(true)) {
        return;
    }
    _takeUnit(new (std::nothrow)
                  HyTextureUnit(_hy_texture_current_system, &m_entry, width, height, format, pixels),
              1);
}

HyTextureSurface::HyTextureSurface(const void* memory, unsigned size) : HyContainer(nullptr) {
    if (!_start(true)) {
        return;
    }
    // The list count is 0 here and 1 for a surface made from pixels, though both hand m_entry to
    // the unit.
    _takeUnit(new (std::nothrow) HyTextureUnit(_hy_texture_current_system, memory, &m_entry, size), 0);
}

HyTextureSurface::HyTextureSurface(const HyTexture* texture, int index) : HyContainer(nullptr) {
    if (!_start(false)) {
        return;
    }
    if (texture == nullptr || index < 0 || index >= texture->GetCount()) {
        HyNotify(NOTIFY_LEVEL, HY_CODE_BAD_INDEX);
        SetStatus(IZ_STATUS_ERROR);
        return;
    }
    HyTextureUnit* unit = texture->_getTextureUnit(index);
    if (unit == nullptr) {
        HyNotify(NOTIFY_LEVEL, HY_CODE_TEXTURE_EMPTY);
        SetStatus(IZ_STATUS_ERROR);
        return;
    }
    // The surface shares the texture's unit and its reference keeps that unit alive after the
    // texture is gone. If the texture's slot is changed later, the surface still holds the old
    // unit. m_list stays empty on this path.
    m_unit = unit;
    unit->_addReference();
    m_ready = 0;
    SetStatus(IZ_STATUS_READY);
}

HyTextureSurface::~HyTextureSurface() {
    if (m_unit) {
        m_unit->_releaseReference();
        m_unit = nullptr;
    }
}

int HyTextureSurface::SubTextureIsReady() const { return m_unit ? m_unit->SubTextureIsReady() : 0; }

unsigned HyTextureSurface::_getTexName() const {
    const NNS_TEXINFO* info = m_unit ? m_unit->_getTexInfo() : nullptr;
    // 0 stands for no unit or no info yet.
    return info ? info->texname : 0;
}

int HyTextureSurface::_setup(unsigned flags) {
    if (m_unit == nullptr) {
        HyNotify(NOTIFY_LEVEL, HY_CODE_SURFACE_EMPTY);
        return 0;
    }
    return m_unit->_setup(flags);
}
