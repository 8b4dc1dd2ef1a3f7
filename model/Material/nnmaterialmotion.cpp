// Material-motion objects and their evaluation.
#include "model/Material/nnmaterialmotion.h"

#include <cmath>
#include <cstring>

#include "model/DrawObj/nndrawobject.h"
#include "model/Math/Interpolate/nninterpolate.h"

// Builds a private copy of an object whose animated materials can be rewritten, then fills those
// copies from a material motion at a given frame. _nnCopiesOf decides per material what has to be
// duplicated; the size calculation and the builder both follow it, so they must be given the same
// object and motion. For a frame, the copies are set back to the source values first, and then the
// submotions are applied in list order by _nnApplyChannel. The nnInterpolate functions below map
// the frame, choose a kernel by interpolation kind and report whether it produced a value.
static const uint32_t NND_CHANNEL_MASK = 0xFFFFFF00u;

// Channels are compared as whole values once the low byte is gone: a type of 0xE03 gives 0xE00,
// which is the combined diffuse channel and not three single ones.
static uint32_t _nnChannel(const NNS_SUBMOTION* sub)
{
    return sub->type & NND_CHANNEL_MASK;
}

static int _nnMaterialIndex(const NNS_SUBMOTION* sub)
{
    return static_cast<int16_t>(static_cast<uint32_t>(sub->id) & 0xFFFF);
}

// The id packs two signed 16-bit indices, the material in the low half and the texture in the high
// half: 0x00020005 aims at texture 2 of material 5. A half of 0xFFFF reads as -1 and is turned
// away by the range checks in _nnAimValid.
static int _nnTextureIndex(const NNS_SUBMOTION* sub)
{
    return static_cast<int16_t>(static_cast<uint32_t>(sub->id) >> 16);
}

// True for the channels that write into the NNS_MATERIAL_COLOR block, which is why a material hit
// by one needs its own colour copy. A new colour channel has to be listed here as well as in the
// switch of _nnApplyChannel, or _nnCopiesOf would not give it a private block. A partial sum such
// as 0x600 matches nothing.
static bool _nnIsColorChannel(uint32_t ch)
{
    switch (ch) {
    case NNE_SMOTTYPE_MAT_DIFFUSE_R:
    case NNE_SMOTTYPE_MAT_DIFFUSE_G:
    case NNE_SMOTTYPE_MAT_DIFFUSE_B:
    case NNE_SMOTTYPE_MAT_DIFFUSE_RGB:
    case NNE_SMOTTYPE_MAT_ALPHA:
    case NNE_SMOTTYPE_MAT_SPECULAR_R:
    case NNE_SMOTTYPE_MAT_SPECULAR_G:
    case NNE_SMOTTYPE_MAT_SPECULAR_B:
    case NNE_SMOTTYPE_MAT_SPECULAR_RGB:
    case NNE_SMOTTYPE_MAT_SPECULAR_LEVEL:
    case NNE_SMOTTYPE_MAT_SHININESS:
    case NNE_SMOTTYPE_MAT_AMBIENT_R:
    case NNE_SMOTTYPE_MAT_AMBIENT_G:
    case NNE_SMOTTYPE_MAT_AMBIENT_B:
    case NNE_SMOTTYPE_MAT_AMBIENT_RGB:
        return true;
    default:
        return false;
    }
}

// Offsets are told apart from the other texture channels because nnInitMaterialMotionObject also
// changes the type word of the descriptors they aim at.
static bool _nnIsOffsetChannel(uint32_t ch)
{
    return ch == NNE_SMOTTYPE_MAT_OFFSET_U || ch == NNE_SMOTTYPE_MAT_OFFSET_V || ch == NNE_SMOTTYPE_MAT_OFFSET_UV;
}

static bool _nnIsTextureChannel(uint32_t ch)
{
    return ch == NNE_SMOTTYPE_MAT_TEXTURE_INDEX || ch == NNE_SMOTTYPE_MAT_TEXTURE_LEVEL || _nnIsOffsetChannel(ch);
}

// The kind is only part of the type word; nnCalcMaterialMotion hands the whole word to
// nnCalcMotionFrame. Null gives false here, but _nnCopiesOf treats a null motion separately before
// it asks.
static bool _nnIsMaterialMotion(const NNS_MOTION* motion)
{
    return motion != nullptr && (motion->type & NNE_MOTIONTYPE_KIND_MASK) == NNE_MOTIONTYPE_MATERIAL;
}

// Reads through entry->material, so callers must have ruled out null. The standard-shader bit is
// tested first, and the size, reset and apply functions give it the same priority; if they
// disagreed, the texture array would be walked with the wrong stride.
static int _nnTextureCount(const NNS_MATERIALPTR* entry)
{
    if (entry->type & NNE_MATERIALTYPE_STDSHADER)
        return static_cast<const NNS_MATERIAL_STDSHADER_DESC*>(entry->material)->texdesc_count;
    if (entry->type & NNE_MATERIALTYPE_GLDESC)
        return static_cast<const NNS_MATERIAL_GLDESC*>(entry->material)->texdesc_count;
    return 0;
}

// A submotion aimed inside the object's material list and, for texture channels, its texture array.
static bool _nnAimValid(const NNS_OBJECT* object, const NNS_SUBMOTION* sub)
{
    // The material index is checked before it is used to reach the entry, and the entry's type and
    // pointer before its texture count is read. Colour and user channels skip the texture test, so
    // the high half of their id may hold anything.
    const int m = _nnMaterialIndex(sub);
    if (m < 0 || m >= object->material_count)
        return false;
    const NNS_MATERIALPTR* entry = &object->materials[m];
    if (!(entry->type & (NNE_MATERIALTYPE_STDSHADER | NNE_MATERIALTYPE_GLDESC)) || entry->material == nullptr)
        return false;
    if (_nnIsTextureChannel(_nnChannel(sub))) {
        const int t = _nnTextureIndex(sub);
        return t >= 0 && t < _nnTextureCount(entry);
    }
    return true;
}

// Which parts of one material get their own memory. Colour or textures imply desc, because the
// pointers to them sit inside the descriptor and can only be redirected in a private one;
// nnInitMaterialMotionObject relies on this when it skips materials without desc.
struct NNS_MATMOT_COPIES {
    bool desc;
    bool color;
    bool textures;
};

// Scans the whole submotion list for one material, so this step does not depend on the order of
// the list. Submotions that _nnAimValid rejects cause no copy, in agreement with
// nnCalcMaterialMotion, which does not apply them either.
static NNS_MATMOT_COPIES _nnCopiesOf(const NNS_OBJECT* object, const NNS_MOTION* motion, int m)
{
    NNS_MATMOT_COPIES c = {false, false, false};
    const NNS_MATERIALPTR* entry = &object->materials[m];
    const bool known = (entry->type & (NNE_MATERIALTYPE_STDSHADER | NNE_MATERIALTYPE_GLDESC)) != 0 &&
                       entry->material != nullptr;
    // Without a motion there is nothing to narrow the choice, so a known material gets all three
    // copies and the result can be played with different material motions.
    if (motion == nullptr) {
        c.desc = c.color = c.textures = known;
        return c;
    }
    if (!_nnIsMaterialMotion(motion) || !known)
        return c;
    for (int i = 0; i < motion->submotion_count; ++i) {
        const NNS_SUBMOTION* sub = &motion->submotions[i];
        if (_nnMaterialIndex(sub) != m || !_nnAimValid(object, sub))
            continue;
        const uint32_t ch = _nnChannel(sub);
        if (_nnIsColorChannel(ch)) {
            c.desc = c.color = true;
        } else if (_nnIsTextureChannel(ch)) {
            c.desc = c.textures = true;
        } else if (ch == NNE_SMOTTYPE_MAT_USER) {
            // The user word lies in the descriptor itself, so neither the colour block nor the
            // texture array has to be duplicated for it.
            c.desc = true;
        }
    }
    return c;
}

// Bytes to copy for the descriptor alone. The user-profile bit makes a standard-shader descriptor
// four bytes longer, and copying 28 there would cut off its last word.
static size_t _nnDescSize(const NNS_MATERIALPTR* entry)
{
    if (entry->type & NNE_MATERIALTYPE_STDSHADER)
        return (entry->type & NNE_MATERIALTYPE_USER_PROFILE) ? 32 : 28;
    return 28;
}

static size_t _nnTextureSize(const NNS_MATERIALPTR* entry)
{
    return (entry->type & NNE_MATERIALTYPE_STDSHADER) ? sizeof(NNS_TEXMAP_STDSHADER_DESC) : sizeof(NNS_TEXMAP_DESC);
}

// Must add up exactly what nnInitMaterialMotionObject writes for the same flags. A GL descriptor
// with colour and two textures takes 28 + sizeof(NNS_MATERIAL_COLOR) + 2 * sizeof(NNS_TEXMAP_DESC)
// bytes.
static size_t _nnMaterialCopySize(const NNS_OBJECT* object, const NNS_MATERIALPTR* entry, NNS_MATMOT_COPIES c)
{
    (void)object;
    size_t bytes = 0;
    if (c.desc)
        bytes += _nnDescSize(entry);
    if (c.color)
        bytes += sizeof(NNS_MATERIAL_COLOR);
    if (c.textures)
        bytes += _nnTextureSize(entry) * static_cast<size_t>(_nnTextureCount(entry));
    return bytes;
}

// The object header and the whole material list are counted even if no material is copied, because
// the copy always has a list of its own. No padding is included: the builder places the parts
// directly behind one another, and both sides have to change together.
size_t nnCalcMaterialMotionObjectBufferSize(const NNS_OBJECT* object, const NNS_MOTION* motion)
{
    if (object == nullptr)
        return 0;
    size_t bytes = sizeof(NNS_OBJECT) + sizeof(NNS_MATERIALPTR) * static_cast<size_t>(object->material_count);
    for (int m = 0; m < object->material_count; ++m)
        bytes += _nnMaterialCopySize(object, &object->materials[m], _nnCopiesOf(object, motion, m));
    return bytes;
}

// Lays out the block as object, material list, then for each copied material its descriptor,
// colour and textures. The caller owns the block. Whatever is not copied is still shared with the
// source object, which must therefore outlive the copy.
void nnInitMaterialMotionObject(void* block, const NNS_OBJECT* object, const NNS_MOTION* motion)
{
    if (block == nullptr || object == nullptr)
        return;
    uint8_t* out = static_cast<uint8_t*>(block);
    NNS_OBJECT* copy = reinterpret_cast<NNS_OBJECT*>(out);
    std::memcpy(copy, object, sizeof(NNS_OBJECT));
    out += sizeof(NNS_OBJECT);
    NNS_MATERIALPTR* list = reinterpret_cast<NNS_MATERIALPTR*>(out);
    // An object without materials has no list to copy.
    if (object->material_count > 0)
        std::memcpy(list, object->materials, sizeof(NNS_MATERIALPTR) * static_cast<size_t>(object->material_count));
    // The header was copied byte for byte and still names the source's list; from here on a change
    // to an entry stays private to the copy.
    copy->materials = list;
    out += sizeof(NNS_MATERIALPTR) * static_cast<size_t>(object->material_count);

    for (int m = 0; m < object->material_count; ++m) {
        const NNS_MATERIALPTR* entry = &object->materials[m];
        const NNS_MATMOT_COPIES c = _nnCopiesOf(object, motion, m);
        // The list entry keeps the source's descriptor pointer, and that equality is how
        // nnCalcMaterialMotion later recognises a material it must not write.
        if (!c.desc)
            continue;
        const size_t desc_size = _nnDescSize(entry);
        void* desc = out;
        std::memcpy(desc, entry->material, desc_size);
        out += desc_size;
        list[m].material = desc;
        // Colour pointer at 8 and texture array at 24 in both descriptor kinds.
        if (c.color) {
            NNS_MATERIAL_COLOR* const* src_color =
                reinterpret_cast<NNS_MATERIAL_COLOR* const*>(static_cast<const uint8_t*>(entry->material) + 8);
            NNS_MATERIAL_COLOR* color = reinterpret_cast<NNS_MATERIAL_COLOR*>(out);
            // A source without a colour block still gets a zeroed one, so that the colour channels
            // aimed at this material have a target.
            if (*src_color != nullptr)
                std::memcpy(color, *src_color, sizeof(NNS_MATERIAL_COLOR));
            else
                std::memset(color, 0, sizeof(NNS_MATERIAL_COLOR));
            // Only the private descriptor is redirected. When no colour channel asked for a copy,
            // its pointer goes on naming the source's colour.
            std::memcpy(static_cast<uint8_t*>(desc) + 8, &color, sizeof(color));
            out += sizeof(NNS_MATERIAL_COLOR);
        }
        if (c.textures) {
            const int count = _nnTextureCount(entry);
            const size_t tsize = _nnTextureSize(entry);
            const void* src_tex;
            std::memcpy(&src_tex, static_cast<const uint8_t*>(entry->material) + 24, sizeof(src_tex));
            uint8_t* tex = out;
            if (count > 0 && src_tex != nullptr)
                std::memcpy(tex, src_tex, tsize * static_cast<size_t>(count));
            std::memcpy(static_cast<uint8_t*>(desc) + 24, &tex, sizeof(tex));
            out += tsize * static_cast<size_t>(count);
            // Descriptors driven by an offset channel lose this bit of their first word once, at
            // build time. _nnResetMaterial does not restore the type word, so the change holds for
            // every later frame. With a null motion the type words stay as in the source.
            if (motion != nullptr) {
                for (int i = 0; i < motion->submotion_count; ++i) {
                    const NNS_SUBMOTION* sub = &motion->submotions[i];
                    if (_nnMaterialIndex(sub) != m || !_nnAimValid(object, sub) ||
                        !_nnIsOffsetChannel(_nnChannel(sub)))
                        continue;
                    uint32_t* type = reinterpret_cast<uint32_t*>(tex + tsize * _nnTextureIndex(sub));
                    *type &= ~0x40000000u;
                }
            }
        }
    }
}

// Undoes the previous frame before new values are written, so a channel that yields nothing this
// frame shows the source value instead of an old one. Only fields that channels can write are
// restored.
static void _nnResetMaterial(const NNS_MATERIALPTR* dst_entry, const NNS_MATERIALPTR* src_entry)
{
    const bool std = (src_entry->type & NNE_MATERIALTYPE_STDSHADER) != 0;
    uint8_t* dst = static_cast<uint8_t*>(dst_entry->material);
    const uint8_t* src = static_cast<const uint8_t*>(src_entry->material);
    // This is the user word, the target of NNE_SMOTTYPE_MAT_USER.
    std::memcpy(dst + 4, src + 4, 4);
    NNS_MATERIAL_COLOR *dc, *sc;
    std::memcpy(&dc, dst + 8, sizeof(dc));
    std::memcpy(&sc, src + 8, sizeof(sc));
    // Equal pointers mean the colour is shared with the source, so there is nothing to restore.
    if (dc != sc && dc != nullptr && sc != nullptr) {
        dc->ambient = sc->ambient;
        dc->diffuse = sc->diffuse;
        dc->specular = sc->specular;
        dc->shininess = sc->shininess;
        // The level is restored just for standard-shader materials, since for the other kind the
        // specular level channel scales the specular colour and leaves this field alone.
        if (std)
            dc->level = sc->level;
    }
    uint8_t *dt, *st;
    std::memcpy(&dt, dst + 24, sizeof(dt));
    std::memcpy(&st, src + 24, sizeof(st));
    // A shared texture array needs no reset, for the same reason as the colour above.
    if (dt == st || dt == nullptr || st == nullptr)
        return;
    const int count = _nnTextureCount(src_entry);
    for (int t = 0; t < count; ++t) {
        if (std) {
            NNS_TEXMAP_STDSHADER_DESC* d = reinterpret_cast<NNS_TEXMAP_STDSHADER_DESC*>(dt) + t;
            const NNS_TEXMAP_STDSHADER_DESC* s = reinterpret_cast<const NNS_TEXMAP_STDSHADER_DESC*>(st) + t;
            d->index = s->index;
            d->level = s->level;
            d->offset[0] = s->offset[0];
            d->offset[1] = s->offset[1];
        } else {
            NNS_TEXMAP_DESC* d = reinterpret_cast<NNS_TEXMAP_DESC*>(dt) + t;
            const NNS_TEXMAP_DESC* s = reinterpret_cast<const NNS_TEXMAP_DESC*>(st) + t;
            d->index = s->index;
            d->env_color = s->env_color;
            d->offset[0] = s->offset[0];
            d->offset[1] = s->offset[1];
        }
    }
}

// Writes one submotion's value into the private material. The caller must have checked the aim
// with _nnAimValid and made sure the descriptor is a copy, because the cases index the texture
// array and write through the pointers without further tests.
static void _nnApplyChannel(const NNS_MATERIALPTR* entry, const NNS_SUBMOTION* sub, float frame)
{
    const bool std = (entry->type & NNE_MATERIALTYPE_STDSHADER) != 0;
    uint8_t* desc = static_cast<uint8_t*>(entry->material);
    NNS_MATERIAL_COLOR* color;
    std::memcpy(&color, desc + 8, sizeof(color));
    uint8_t* tex;
    std::memcpy(&tex, desc + 24, sizeof(tex));
    NNS_TEXMAP_STDSHADER_DESC* stex =
        std ? reinterpret_cast<NNS_TEXMAP_STDSHADER_DESC*>(tex) + _nnTextureIndex(sub) : nullptr;
    NNS_TEXMAP_DESC* ftex = std ? nullptr : reinterpret_cast<NNS_TEXMAP_DESC*>(tex) + _nnTextureIndex(sub);
    const uint32_t ch = _nnChannel(sub);
    float v[3];
    // The cases below dereference these pointers directly, so a missing block ends the call before
    // the switch.
    if (_nnIsColorChannel(ch) && color == nullptr)
        return;
    if (_nnIsTextureChannel(ch) && tex == nullptr)
        return;
    switch (ch) {
    case NNE_SMOTTYPE_MAT_DIFFUSE_R:
        nnInterpolateFloat(&color->diffuse.r, sub, frame);
        break;
    case NNE_SMOTTYPE_MAT_DIFFUSE_G:
        nnInterpolateFloat(&color->diffuse.g, sub, frame);
        break;
    case NNE_SMOTTYPE_MAT_DIFFUSE_B:
        nnInterpolateFloat(&color->diffuse.b, sub, frame);
        break;
    case NNE_SMOTTYPE_MAT_DIFFUSE_RGB:
        nnInterpolateFloat3(&color->diffuse.r, sub, frame);
        break;
    case NNE_SMOTTYPE_MAT_ALPHA:
        nnInterpolateFloat(&color->diffuse.a, sub, frame);
        break;
    case NNE_SMOTTYPE_MAT_SPECULAR_R:
        nnInterpolateFloat(&color->specular.r, sub, frame);
        break;
    case NNE_SMOTTYPE_MAT_SPECULAR_G:
        nnInterpolateFloat(&color->specular.g, sub, frame);
        break;
    case NNE_SMOTTYPE_MAT_SPECULAR_B:
        nnInterpolateFloat(&color->specular.b, sub, frame);
        break;
    case NNE_SMOTTYPE_MAT_SPECULAR_RGB:
        nnInterpolateFloat3(&color->specular.r, sub, frame);
        break;
    case NNE_SMOTTYPE_MAT_SPECULAR_LEVEL:
        if (std) {
            nnInterpolateFloat(&color->level, sub, frame);
        } else if (nnInterpolateFloat(&v[0], sub, frame)) {
            // GL materials have no separate level, so it is multiplied into the specular colour:
            // 0.8 at level 0.5 becomes 0.4. This depends on the reset in nnCalcMaterialMotion,
            // without which the next frame would give 0.2, and on list order: a specular colour
            // submotion placed after the level would overwrite the scaled result.
            color->specular.r *= v[0];
            color->specular.g *= v[0];
            color->specular.b *= v[0];
        }
        break;
    case NNE_SMOTTYPE_MAT_SHININESS:
        // The key value is an exponent scale: 0 gives 2^2 = 4, 0.5 gives 2^7 = 128 and 1 gives
        // 2^12 = 4096.
        if (nnInterpolateFloat(&v[0], sub, frame))
            color->shininess = std::pow(2.0f, 10.0f * v[0] + 2.0f);
        break;
    case NNE_SMOTTYPE_MAT_AMBIENT_R:
        nnInterpolateFloat(&color->ambient.r, sub, frame);
        break;
    case NNE_SMOTTYPE_MAT_AMBIENT_G:
        nnInterpolateFloat(&color->ambient.g, sub, frame);
        break;
    case NNE_SMOTTYPE_MAT_AMBIENT_B:
        nnInterpolateFloat(&color->ambient.b, sub, frame);
        break;
    case NNE_SMOTTYPE_MAT_AMBIENT_RGB:
        nnInterpolateFloat3(&color->ambient.r, sub, frame);
        break;
    case NNE_SMOTTYPE_MAT_TEXTURE_INDEX:
        nnInterpolateSint32(std ? &stex->index : &ftex->index, sub, frame);
        break;
    case NNE_SMOTTYPE_MAT_TEXTURE_LEVEL:
        if (std) {
            nnInterpolateFloat(&stex->level, sub, frame);
        } else if (nnInterpolateFloat(&v[0], sub, frame)) {
            // For a GL material the level becomes a grey environment colour; its alpha keeps the
            // source value.
            ftex->env_color.r = v[0];
            ftex->env_color.g = v[0];
            ftex->env_color.b = v[0];
        }
        break;
    case NNE_SMOTTYPE_MAT_OFFSET_U:
        nnInterpolateFloat(std ? &stex->offset[0] : &ftex->offset[0], sub, frame);
        break;
    case NNE_SMOTTYPE_MAT_OFFSET_V:
        nnInterpolateFloat(std ? &stex->offset[1] : &ftex->offset[1], sub, frame);
        break;
    case NNE_SMOTTYPE_MAT_OFFSET_UV:
        nnInterpolateFloat2(std ? stex->offset : ftex->offset, sub, frame);
        break;
    case NNE_SMOTTYPE_MAT_USER: {
        uint32_t user;
        std::memcpy(&user, desc + 4, 4);
        // The result is ignored on purpose of the trigger kind: outside its time window that
        // kernel stores 0 and returns 0, and the 0 must still reach the descriptor. If no kernel
        // runs, user holds the word just read and writing it back changes nothing.
        nnInterpolateUint32(&user, sub, frame);
        std::memcpy(desc + 4, &user, 4);
        break;
    }
    default:
        break;
    }
}

// mmobject has to be built from this same object, and either for this motion or with a null
// motion. A private descriptor may still point at the source's colour or textures if the motion it
// was built for had no channel for them.
void nnCalcMaterialMotion(NNS_OBJECT* mmobject, const NNS_OBJECT* object, const NNS_MOTION* motion, float frame)
{
    if (mmobject == nullptr || object == nullptr || !_nnIsMaterialMotion(motion))
        return;
    // The reset comes before the frame test, so a motion that gives no frame leaves the copies at
    // their source values instead of at the last animated ones.
    for (int m = 0; m < object->material_count; ++m) {
        const NNS_MATERIALPTR* entry = &mmobject->materials[m];
        if (entry->material != object->materials[m].material && entry->material != nullptr &&
            (object->materials[m].type & (NNE_MATERIALTYPE_STDSHADER | NNE_MATERIALTYPE_GLDESC)))
            _nnResetMaterial(entry, &object->materials[m]);
    }
    float mframe;
    if (!nnCalcMotionFrame(&mframe, motion->type, motion->start_frame, motion->end_frame, frame))
        return;
    int cursor = 0;
    for (int m = 0; m < object->material_count; ++m) {
        // One pass over the list serves all materials, which requires submotions sorted by
        // material index. With indices 0, 2, 1 the cursor waits at the 2 while material 1 is
        // handled, and the entry for 1 is then never applied. Negative indices are stepped over at
        // the first material.
        while (cursor < motion->submotion_count && _nnMaterialIndex(&motion->submotions[cursor]) < m)
            ++cursor;
        const NNS_MATERIALPTR* entry = &mmobject->materials[m];
        const bool known = (entry->type & (NNE_MATERIALTYPE_STDSHADER | NNE_MATERIALTYPE_GLDESC)) != 0;
        for (int i = cursor; i < motion->submotion_count && _nnMaterialIndex(&motion->submotions[i]) == m; ++i) {
            const NNS_SUBMOTION* sub = &motion->submotions[i];
            // Only materials that got their own copies are written, never the shared source.
            if (!known || entry->material == object->materials[m].material || !_nnAimValid(object, sub))
                continue;
            _nnApplyChannel(entry, sub, mframe);
        }
    }
}

// Draws whatever the last nnCalcMaterialMotion left in the copies. The copy is a complete
// NNS_OBJECT, so the ordinary drawer takes it unchanged.
void nnDrawMaterialMotionObject(NNS_OBJECT* object, NNS_MTX44* palette, uint32_t* node_status, uint32_t mask,
                                uint64_t drawflag)
{
    nnDrawObject(object, palette, node_status, mask, drawflag);
}

// Second mapping of the frame: nnCalcMaterialMotion has already brought it into the motion's
// range, and here it is fitted to the submotion's own start and end. The same ip_type word carries
// the mapping mode and, under NNE_MOTIONIP_MASK, the kernel kind.
static bool _nnSubFrame(const NNS_SUBMOTION* sub, float frame, float* out)
{
    return nnCalcMotionFrame(out, sub->ip_type, sub->start_frame, sub->end_frame, frame) != 0;
}

static uint32_t _nnKind(const NNS_SUBMOTION* sub)
{
    return sub->ip_type & NNE_MOTIONIP_MASK;
}

// When 0 is returned dst is untouched, so a material field keeps the value it was reset to. The
// kind also fixes the key layout: keys is untyped, and a kind that does not match the stored keys
// would make the kernel read them with the wrong stride.
int nnInterpolateFloat(float* dst, const NNS_SUBMOTION* sub, float frame)
{
    float f;
    if (!_nnSubFrame(sub, frame, &f))
        return 0;
    const int n = sub->key_count;
    switch (_nnKind(sub)) {
    case NNE_MOTIONIP_LINEAR:
        nnInterpolateLinearF1(static_cast<const NNS_KEY_F1*>(sub->keys), n, f, dst);
        return 1;
    case NNE_MOTIONIP_CONSTANT:
        nnInterpolateConstantF1(static_cast<const NNS_KEY_F1*>(sub->keys), n, f, dst);
        return 1;
    case NNE_MOTIONIP_BEZIER:
        nnInterpolateBezierF1(static_cast<const NNS_KEY_BEZIER_F1*>(sub->keys), n, f, dst);
        return 1;
    case NNE_MOTIONIP_SISPLINE:
        nnInterpolateSISplineF1(static_cast<const NNS_KEY_SISPLINE_F1*>(sub->keys), n, f, dst);
        return 1;
    default:
        return 0;
    }
}

// Pairs support linear and constant keys only; a Bezier or spline kind returns 0 and leaves both
// components as they were.
int nnInterpolateFloat2(float* dst, const NNS_SUBMOTION* sub, float frame)
{
    float f;
    if (!_nnSubFrame(sub, frame, &f))
        return 0;
    switch (_nnKind(sub)) {
    case NNE_MOTIONIP_LINEAR:
        nnInterpolateLinearF2(static_cast<const NNS_KEY_F2*>(sub->keys), sub->key_count, f, dst);
        return 1;
    case NNE_MOTIONIP_CONSTANT:
        nnInterpolateConstantF2(static_cast<const NNS_KEY_F2*>(sub->keys), sub->key_count, f, dst);
        return 1;
    default:
        return 0;
    }
}

int nnInterpolateFloat3(float* dst, const NNS_SUBMOTION* sub, float frame)
{
    float f;
    if (!_nnSubFrame(sub, frame, &f))
        return 0;
    switch (_nnKind(sub)) {
    case NNE_MOTIONIP_LINEAR:
        nnInterpolateLinearF3(static_cast<const NNS_KEY_F3*>(sub->keys), sub->key_count, f, dst);
        return 1;
    case NNE_MOTIONIP_CONSTANT:
        nnInterpolateConstantF3(static_cast<const NNS_KEY_F3*>(sub->keys), sub->key_count, f, dst);
        return 1;
    default:
        return 0;
    }
}

// Accepts constant keys only: it serves the texture index, where a value between two keys would
// name an unrelated texture.
int nnInterpolateSint32(int32_t* dst, const NNS_SUBMOTION* sub, float frame)
{
    float f;
    if (!_nnSubFrame(sub, frame, &f))
        return 0;
    if (_nnKind(sub) != NNE_MOTIONIP_CONSTANT)
        return 0;
    nnInterpolateConstantS32_1(static_cast<const NNS_KEY_S32*>(sub->keys), sub->key_count, f, dst);
    return 1;
}

int nnInterpolateUint32(uint32_t* dst, const NNS_SUBMOTION* sub, float frame)
{
    float f;
    if (!_nnSubFrame(sub, frame, &f))
        return 0;
    switch (_nnKind(sub)) {
    case NNE_MOTIONIP_LINEAR:
        nnInterpolateLinearU1(static_cast<const NNS_KEY_U1*>(sub->keys), sub->key_count, f, dst);
        return 1;
    case NNE_MOTIONIP_CONSTANT:
        nnInterpolateConstantU1(static_cast<const NNS_KEY_U1*>(sub->keys), sub->key_count, f, dst);
        return 1;
    case NNE_MOTIONIP_TRIGGER:
        // This kernel writes dst in both outcomes, so here a result of 0 does not mean that dst
        // kept its old value.
        return nnInterpolateTriggerU1(static_cast<const NNS_KEY_U1*>(sub->keys), sub->key_count, f, dst);
    default:
        return 0;
    }
}
