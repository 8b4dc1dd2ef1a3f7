// Model object records as model files store them: the object, its subobjects
// and meshsets, materials, vertex lists and primitive lists. Used in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/Math/Math/nnmath.h"
#include "model/Node/nnnode.h"
#include "model/Texture/nntexlist.h"

// Object type flags (NNS_OBJECT::type).
enum : uint32_t {
    NNE_OBJTYPE_KIND_MASK = 0x7,
    NNE_OBJTYPE_STDSHADER = 0x10,
    NNE_OBJTYPE_COPY = 0x80,
    NNE_OBJTYPE_NO_BUFFER_OBJECT = 0x10000,
    NNE_OBJTYPE_BUFFER_OBJECT = 0x1000000,
};

// Subobject type bits.
enum : uint32_t {
    NNE_SUBOBJTYPE_OPAQUE = 0x1,
    NNE_SUBOBJTYPE_TRANSLUCENT = 0x2,
    NNE_SUBOBJTYPE_THIRD = 0x4,
    NNE_SUBOBJTYPE_KIND_MASK = 0x7,
    NNE_SUBOBJTYPE_RIGID = 0x100,
    NNE_SUBOBJTYPE_SKINNED = 0x200,
    NNE_SUBOBJTYPE_DRAW_MASK = 0x300,
    // This mask filters out neither group, yet a type still needs one bit from 0x7 and one from
    // 0x300 to pass nnIsSubObjectDrawn; 0x201 has both.
    NNE_SUBOBJTYPE_DEFAULT_MASK = 0x307,
};

// Three separate type words share this enum, so equal values do not clash: 0x2 is a shader record
// in a material entry but a buffer object in a primitive list entry.
enum : uint32_t {
    NNE_MATERIALTYPE_GLDESC = 0x1,
    NNE_MATERIALTYPE_STDSHADER = 0x2,
    NNE_MATERIALTYPE_USER_PROFILE = 0x4,
    NNE_VTXLISTTYPE_GL = 0x1,
    NNE_VTXLISTTYPE_BUFFER_OBJECT = 0x10,
    NNE_VTXLISTTYPE_COMMON_MASK = 0xFF0000,
    NNE_PRIMLISTTYPE_GL = 0x1,
    NNE_PRIMLISTTYPE_BUFFER_OBJECT = 0x2,
    NNE_PRIMLISTTYPE_STRIP_CW = 0x10000,
    NNE_PRIMLISTTYPE_STRIP = 0x20000,
    NNE_PRIMLISTTYPE_TRIANGLE = 0x40000,
    NNE_PRIMLISTTYPE_QUAD = 0x80000,
    NNE_PRIMLISTTYPE_TRIQUAD = 0x100000,
};

// Vertex format bits, also the attribute kinds of the array descriptors.
enum : uint32_t {
    NNE_VTXTYPE_POSITION = 0x1,
    NNE_VTXTYPE_WEIGHT = 0x2,
    // In the array descriptor of this kind, size is the number of matrices that influence a
    // vertex, and each component is a byte that picks an entry of the list's matrices.
    NNE_VTXTYPE_MTXIDX = 0x4,
    NNE_VTXTYPE_NORMAL = 0x8,
    NNE_VTXTYPE_COLOR = 0x10,
    NNE_VTXTYPE_SPECULAR = 0x20,
    NNE_VTXTYPE_TANGENT = 0x40,
    NNE_VTXTYPE_BINORMAL = 0x80,
    NNE_VTXTYPE_TEXCOORD0 = 0x100,
    NNE_VTXTYPE_TEXCOORD1 = 0x200,
    NNE_VTXTYPE_TEXCOORD2 = 0x400,
    NNE_VTXTYPE_TEXCOORD3 = 0x800,
    // Skinning acts on this bit only together with NNE_VTXTYPE_NO_NORMAL; it then negates the x
    // column of the normal matrices, which flips the constant tangent (1, 0, 0).
    NNE_VTXTYPE_TANGENT_NEGATIVE = 0x10000000,
    // Marks a list whose directions come from a constant frame: normal (0, 0, 1), tangent (1, 0,
    // 0), binormal (0, 1, 0). Its pliable list gets arrays for these three even when the source
    // stores none.
    NNE_VTXTYPE_NO_NORMAL = 0x40000000,
};

struct NNS_MATERIAL_COLOR {
    uint32_t flag;  // bit 0 colour material, bit 1 specular scaled by level
    NNS_RGBA ambient;
    NNS_RGBA diffuse;
    NNS_RGBA specular;
    NNS_RGBA emission;
    float shininess;
    // Both members are the same four bytes at offset 72, so writing one replaces the other.
    union {
        float level;
        uint32_t color_material_mode;
    };
};

struct NNS_MATERIAL_LOGIC {
    uint32_t flag;
    uint16_t src_factor;
    uint16_t dst_factor;
    uint16_t src_alpha_factor;
    uint16_t dst_alpha_factor;
    NNS_RGBA blend_color;
    uint16_t blend_equation;
    uint16_t logic_op;
    uint16_t alpha_func;
    uint16_t depth_func;
    float alpha_ref;
};

// One texture-combiner argument: its source and operand follow each other.
struct NNS_TEXMAP_COMBINE_ARG {
    uint16_t source;
    uint16_t operand;
};

// Made of 16-bit words alone, so nothing pads it: 2 + 3 * 4 puts combine_alpha at 14, and the
// alpha half ends at 28.
struct NNS_TEXMAP_COMBINE {
    uint16_t combine_rgb;
    NNS_TEXMAP_COMBINE_ARG rgb[3];
    uint16_t combine_alpha;
    NNS_TEXMAP_COMBINE_ARG alpha[3];
};

struct NNS_TEXMAP_FILTER {
    uint16_t mag_filter;
    uint16_t min_filter;
    float max_anisotropy;
};

struct NNS_TEXMAP_LOD {
    int32_t base_level;
    int32_t max_level;  // 1000: left as GL has it
    float min_lod;
    float max_lod;
    float lod_bias;
};

struct NNS_TEXMAP_DESC {
    uint32_t type;
    int32_t index;
    uint32_t env_mode;
    NNS_TEXMAP_COMBINE* combine;
    NNS_RGBA env_color;
    float offset[2];
    float scale[2];
    uint32_t wrap_s;
    uint32_t wrap_t;
    const float* border_color;
    NNS_TEXMAP_FILTER* filter;
    NNS_TEXMAP_LOD* lod;
    NNS_TEXINFO* texinfo;
    uint32_t reserved[2];
};

struct NNS_TEXMAP_STDSHADER_DESC {
    uint32_t type;
    int32_t index;
    int32_t coord_source;  // 0..3 a coordinate set, -1 environment, -2 control matrix
    float level;
    float offset[2];
    float scale[2];
    uint32_t wrap_s;
    uint32_t wrap_t;
    const float* border_color;
    NNS_TEXMAP_FILTER* filter;
    NNS_TEXMAP_LOD* lod;
    NNS_TEXINFO* texinfo;
    uint32_t reserved[2];
};

struct NNS_MATERIAL_GLDESC {
    uint32_t flag;
    uint32_t user;
    NNS_MATERIAL_COLOR* color;
    NNS_MATERIAL_COLOR* back_color;
    NNS_MATERIAL_LOGIC* logic;
    int32_t texdesc_count;
    NNS_TEXMAP_DESC* texdesc;
};

// Entries of type bit 2 are 4 bytes longer and carry user_profile.
struct NNS_MATERIAL_STDSHADER_DESC {
    uint32_t flag;
    uint32_t user;
    NNS_MATERIAL_COLOR* color;
    NNS_MATERIAL_LOGIC* logic;
    uint32_t tex_kinds;
    int32_t texdesc_count;
    NNS_TEXMAP_STDSHADER_DESC* texdesc;
    // Starts at offset 28, which is already past the end of a record whose entry type lacks bit
    // 0x4; test that bit before reading it.
    uint32_t user_profile;
};

// The pointer carries no type of its own. Bit 0x2 selects NNS_MATERIAL_STDSHADER_DESC, otherwise
// bit 0x1 selects NNS_MATERIAL_GLDESC, in the order nnGetMaterialRecordSize tests them.
struct NNS_MATERIALPTR {
    uint32_t type;
    void* material;
};

struct NNS_VTXARRAY_GL_DESC {
    uint32_t type;
    int32_t size;  // components
    uint32_t data_type;
    int32_t stride;
    void* pointer;  // an offset into the buffer object when the list has one
};

struct NNS_VTXLIST_GL_DESC {
    uint32_t type;
    int32_t vertex_count;
    int32_t array_count;
    NNS_VTXARRAY_GL_DESC* arrays;
    int32_t data_size;
    void* data;
    int32_t matrix_count;
    // Translates a vertex's matrix byte into a palette index: with matrices {5, 9, 14}, byte 2
    // selects palette entry 14. This keeps the per-vertex index to one byte however large the
    // palette is.
    uint16_t* matrices;
    // nnExitPliableObject reads zero as "no buffer" and writes zero after deleting one, so
    // releasing the list twice does no harm.
    uint32_t buffer_name;
};

struct NNS_VTXCHANNEL {
    uint32_t type;
    int32_t element_size;
    int32_t element_count;
    void* elements;
};

struct NNS_VTXLIST_COMMON_DESC {
    NNS_VTXCHANNEL channel[4];
};

// Pliable code passes over an entry whose low 16 type bits are clear or whose vtxlist is null, and
// needs bit 0x1 before it builds from the record as an NNS_VTXLIST_GL_DESC.
struct NNS_VTXLISTPTR {
    uint32_t type;
    void* vtxlist;
};

struct NNS_PRIMLIST_GL_DESC {
    uint32_t mode;
    int32_t* index_counts;
    uint32_t index_type;
    void** index_pointers;
    int32_t prim_count;
    int32_t data_size;
    void* data;
    uint32_t buffer_name;
};

struct NNS_PRIMLIST_STRIP {
    uint32_t reserved;
    int32_t index_stride;  // indices per vertex
    int32_t strip_count;
    uint16_t* strip_lengths;
    uint16_t* indices;
};

struct NNS_PRIMLIST_TRIANGLE {
    uint32_t reserved;
    int32_t index_stride;
    int32_t prim_count;
    uint16_t* indices;
};

struct NNS_PRIMLIST_TRIQUAD {
    uint32_t reserved;
    int32_t index_stride;
    int32_t triangle_count;
    uint16_t* triangles;
    int32_t quad_count;
    uint16_t* quads;
};

struct NNS_PRIMLISTPTR {
    uint32_t type;
    void* primlist;
};

// Ties geometry to the object's lists by index, not by pointer. The pliable draw code takes a
// negative node_index as a node that is not hidden, but it uses the material, vertex list and
// primitive list indices directly, so those must be in range before drawing.
struct NNS_MESHSET {
    NNS_VEC3 center;
    float radius;
    int32_t node_index;
    int32_t matrix_index;
    int32_t material_index;
    int32_t vtxlist_index;
    int32_t primlist_index;
    uint32_t reserved[3];
};

struct NNS_SUBOBJ {
    uint32_t type;
    int32_t meshset_count;
    NNS_MESHSET* meshsets;
    int32_t texture_index_count;
    int32_t* texture_indices;
};

struct NNS_OBJECT {
    NNS_VEC3 center;
    float radius;
    int32_t material_count;
    NNS_MATERIALPTR* materials;
    int32_t vtxlist_count;
    NNS_VTXLISTPTR* vtxlists;
    int32_t primlist_count;
    NNS_PRIMLISTPTR* primlists;
    int32_t node_count;
    int32_t reserved0;
    NNS_NODE* nodes;
    int32_t matrix_count;
    int32_t subobj_count;
    NNS_SUBOBJ* subobjs;
    int32_t texture_count;
    uint32_t type;
    // From 3 on, pliable code assigns a vertex list to a single node and skips it when that node
    // is hidden; below 3 it searches the meshsets for a visible user of the list at each
    // calculation.
    int32_t version;
    uint32_t reserved1[3];
};

// The records are used in place, so these sizes are part of the stored format. They hold only with
// 4-byte pointers: NNS_MATERIALPTR, one word and one pointer, must be 8 bytes. A build with wider
// pointers stops here.
static_assert(sizeof(NNS_MATERIAL_COLOR) == 76);
static_assert(offsetof(NNS_MATERIAL_COLOR, shininess) == 68);
static_assert(sizeof(NNS_MATERIAL_LOGIC) == 40);
static_assert(offsetof(NNS_MATERIAL_LOGIC, blend_equation) == 28);
static_assert(offsetof(NNS_MATERIAL_LOGIC, alpha_ref) == 36);
static_assert(sizeof(NNS_TEXMAP_COMBINE) == 28);
static_assert(offsetof(NNS_TEXMAP_COMBINE, rgb[1].source) == 6);
static_assert(offsetof(NNS_TEXMAP_COMBINE, combine_alpha) == 14);
static_assert(offsetof(NNS_TEXMAP_COMBINE, alpha[2].operand) == 26);
static_assert(sizeof(NNS_TEXMAP_FILTER) == 8);
static_assert(sizeof(NNS_TEXMAP_LOD) == 20);
static_assert(sizeof(NNS_TEXMAP_DESC) == 80);
static_assert(offsetof(NNS_TEXMAP_DESC, wrap_s) == 48);
static_assert(offsetof(NNS_TEXMAP_DESC, texinfo) == 68);
static_assert(sizeof(NNS_TEXMAP_STDSHADER_DESC) == 64);
static_assert(offsetof(NNS_TEXMAP_STDSHADER_DESC, wrap_s) == 32);
static_assert(offsetof(NNS_TEXMAP_STDSHADER_DESC, texinfo) == 52);
static_assert(sizeof(NNS_MATERIAL_GLDESC) == 28);
// Without user_profile the record is 28 bytes, the same as NNS_MATERIAL_GLDESC, so only the
// entry's type word can tell the two apart.
static_assert(sizeof(NNS_MATERIAL_STDSHADER_DESC) == 32);
static_assert(offsetof(NNS_MATERIAL_STDSHADER_DESC, texdesc) == 24);
static_assert(sizeof(NNS_MATERIALPTR) == 8);
static_assert(sizeof(NNS_VTXARRAY_GL_DESC) == 20);
static_assert(sizeof(NNS_VTXLIST_GL_DESC) == 36);
static_assert(offsetof(NNS_VTXLIST_GL_DESC, matrices) == 28);
static_assert(sizeof(NNS_VTXCHANNEL) == 16);
static_assert(sizeof(NNS_VTXLIST_COMMON_DESC) == 64);
static_assert(sizeof(NNS_VTXLISTPTR) == 8);
static_assert(sizeof(NNS_PRIMLIST_GL_DESC) == 32);
static_assert(offsetof(NNS_PRIMLIST_GL_DESC, data) == 24);
static_assert(sizeof(NNS_PRIMLIST_STRIP) == 20);
static_assert(sizeof(NNS_PRIMLIST_TRIANGLE) == 16);
static_assert(sizeof(NNS_PRIMLIST_TRIQUAD) == 24);
static_assert(sizeof(NNS_PRIMLISTPTR) == 8);
static_assert(sizeof(NNS_MESHSET) == 48);
static_assert(offsetof(NNS_MESHSET, node_index) == 16);
static_assert(offsetof(NNS_MESHSET, primlist_index) == 32);
static_assert(sizeof(NNS_SUBOBJ) == 20);
static_assert(sizeof(NNS_OBJECT) == 88);
static_assert(offsetof(NNS_OBJECT, materials) == 20);
static_assert(offsetof(NNS_OBJECT, nodes) == 48);
static_assert(offsetof(NNS_OBJECT, subobjs) == 60);
static_assert(offsetof(NNS_OBJECT, type) == 68);
static_assert(offsetof(NNS_OBJECT, version) == 72);

// Byte size of a material entry's record by its type word (0: no record).
size_t nnGetMaterialRecordSize(uint32_t type);
// True when a subobject takes part in drawing under the type mask.
bool nnIsSubObjectDrawn(uint32_t subobj_type, uint32_t mask);
