// Object drawing walks.
#define GL_GLEXT_PROTOTYPES 1
#include "model/DrawObj/nndrawobject.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <cstring>

#include "model/DrawObj/nndrawcommon.h"
#include "model/DrawObj/nndrawdivcolor.h"
#include "model/DrawObj/nndrawnormal.h"
#include "model/Material/nnmaterial.h"
#include "model/Shader/nnshaderbind.h"

// Draws an object by walking its subobjects and their meshsets, in three variants: one posed
// instance, many instances, and the initial pose with optional depth sorting. For each visible
// meshset the walks fill nngDrawCallbackVal, apply the material through nnPutMaterial, prepare the
// vertex list and then draw by the route that the list type and draw flags select. The record and
// the cached vertex list are shared static state, so walks must not overlap. The end of the code
// counts what an object holds and what a draw would cover, without drawing.
NNS_DRAWCALLBACK_VAL nngDrawCallbackVal;

// The vertex list set up and locked within the current draw call, -1 none.
static int nnsCurrentVtxList = -1;
static int nnsCurrentVtxCount = 0;
// Meshset positions in drawing order for the subobject being sorted. qsort passes no context to
// its comparison, so the meshsets and depths reach comp_MeshNodeDepth through the two pointers
// below.
static int32_t nnsSortBuffer[NNSORTBUF_MESHSET_NUM];
static const NNS_MESHSET* nnsSortMeshsets = nullptr;
static const float* nnsSortDepth = nullptr;

static bool _nnDebugColor(uint64_t df)
{
    return (df & NNE_DRAWOBJ_FLAG_DEBUG_COLOR_MASK) != 0;
}

static bool _nnNormalDisplay(uint64_t df)
{
    return (df & NNE_DRAWOBJ_FLAG_NORMAL_DISPLAY_MASK) != 0;
}

// Skinned subobjects without shaders, or in a debug colour mode, blend on the processor.
static bool _nnCpuBlend(uint32_t subobj_type, uint64_t df)
{
    // With a shader and no debug colour the matrices go to the shader instead, through
    // nnPutShaderUniformMatrices.
    return (subobj_type & NNE_SUBOBJTYPE_SKINNED) && (!(df & NNE_DRAWOBJ_FLAG_SHADER) || _nnDebugColor(df));
}

static void _nnForgetVtxList()
{
    // Unlocking is legal only after a lock, and an index of 0 or more marks that one is held.
    if (nnsCurrentVtxList >= 0)
        glUnlockArraysEXT();
    nnsCurrentVtxList = -1;
}

static void _nnUseVtxList(const NNS_OBJECT* object, int index, uint64_t df, bool initial_pose)
{
    // Neighbouring meshsets that share a list skip the whole setup. The index has meaning within
    // one object only, which is why the walks forget it at their end.
    if (index == nnsCurrentVtxList)
        return;
    // The old lock has to go before the new list's arrays are set and locked, since GL does not
    // nest array locks.
    _nnForgetVtxList();
    const NNS_VTXLISTPTR* vtx = &object->vtxlists[index];
    if (initial_pose)
        nnDrawObjectVertexListInitialPose(vtx, df);
    else
        nnDrawObjectVertexList(vtx, df);
    // The cast holds for GL lists only; _nnPrepareVtxList turns other kinds away before calling
    // here.
    nnsCurrentVtxCount = static_cast<const NNS_VTXLIST_GL_DESC*>(vtx->vtxlist)->vertex_count;
    glLockArraysEXT(0, nnsCurrentVtxCount);
    nnsCurrentVtxList = index;
}

static void _nnBeginDraw(NNS_OBJECT* object, NNS_MTX44* palette, uint32_t* status, uint32_t mask, uint64_t df)
{
    // The record keeps the mask as the caller gave it; the walks translate it with _nnMask
    // afterwards, for their own tests.
    NNS_DRAWCALLBACK_VAL& st = nngDrawCallbackVal;
    st.object = object;
    st.matrix_palette = palette;
    st.node_status = status;
    st.subobj_type = mask;
    st.drawflag = df;
    // -1 matches no real index, so the first meshset cannot be mistaken for one whose material or
    // list is already applied.
    st.prev_material_index = -1;
    st.prev_vtxlist_index = -1;
    glShadeModel(GL_SMOOTH);
    // Debug colour mode 1 is the wireframe view. The mode is set in both cases because GL keeps
    // it: an object drawn in lines would otherwise leave the next one in lines too.
    glPolygonMode(GL_FRONT_AND_BACK, ((df >> NND_DRAWOBJ_SHIFT_DEBUG_COLOR) & 7) == 1 ? GL_LINE : GL_FILL);
    nnsCurrentVtxList = -1;
}

static uint32_t _nnMask(uint32_t mask)
{
    // The top bit alone asks for the default selection. Any other value passes unchanged, even
    // 0x80000001.
    return mask == 0x80000000u ? NNE_SUBOBJTYPE_DEFAULT_MASK : mask;
}

static void _nnFillState(const NNS_OBJECT* object, int subobj, int m, const NNS_MESHSET* ms)
{
    // Describes the meshset about to be drawn. The previous indices are left alone here, so a
    // material can still compare them with the new ones.
    NNS_DRAWCALLBACK_VAL& st = nngDrawCallbackVal;
    st.subobj_index = subobj;
    st.meshset_index = m;
    st.node_index = ms->node_index;
    st.material_index = ms->material_index;
    st.material = &object->materials[ms->material_index];
    st.vtxlist_index = ms->vtxlist_index;
    st.vtxlist = &object->vtxlists[ms->vtxlist_index];
    // Cleared for each meshset, so a repeat asked for by one does not carry over to the next.
    st.reset = 0;
    st.repeat = 0;
}

static bool _nnHidden(const uint32_t* status, const NNS_MESHSET* ms)
{
    // Bit 0 of a node's status hides its meshsets; without a status array nothing is hidden.
    return status != nullptr && (status[ms->node_index] & 0x1);
}

static void _nnLoadMatrix(const NNS_MTX44* m)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m->m);
}

static void _nnLoadIdentity()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// One meshset drawn with a palette (null for the initial pose), its GL vertex
// list already set up where that path needs it.
static void _nnDrawMeshsetBody(NNS_OBJECT* object, const NNS_MESHSET* ms, uint32_t subobj_type, NNS_MTX44* palette,
                               uint64_t df, bool initial_pose)
{
    const NNS_VTXLISTPTR* vtx = &object->vtxlists[ms->vtxlist_index];
    const NNS_PRIMLISTPTR* prim = &object->primlists[ms->primlist_index];
    if (vtx->type & NNE_VTXLISTTYPE_GL) {
        // Normal display comes first, so the lines replace the surface whatever blending or shader
        // the flags ask for.
        if (_nnNormalDisplay(df)) {
            nnDrawObjectNormal(vtx, prim, palette, df);
        } else if (!initial_pose && _nnCpuBlend(subobj_type, df)) {
            nnDrawObjectVertexBlend(vtx, prim, palette, df);
        } else {
            // The uniforms are sent for every meshset and instance, since the palette changes
            // between instances while the vertex list stays set up. The list's matrix table picks
            // the palette entries its vertices refer to.
            if (!initial_pose && (df & NNE_DRAWOBJ_FLAG_SHADER) && palette != nullptr) {
                const NNS_VTXLIST_GL_DESC* list = static_cast<const NNS_VTXLIST_GL_DESC*>(vtx->vtxlist);
                nnPutShaderUniformMatrices(palette, list->matrices, list->matrix_count);
            }
            nnDrawObjectPrimitiveList(prim, df);
        }
    } else if (vtx->type & NNE_VTXLISTTYPE_COMMON_MASK) {
        // Common lists have lines for normals only. With flag bit 8 clear, a display of tangents
        // and binormals alone draws nothing for them.
        if (!_nnNormalDisplay(df))
            nnDrawObjectCommonVertex(vtx, prim, palette, df);
        else if (df & (1ull << 8))
            nnDrawObjectCommonVertexNormal(vtx, prim, palette);
    }
}

// Sets up (or forgets, before a processor-blended meshset) the GL vertex list of ms.
static void _nnPrepareVtxList(NNS_OBJECT* object, const NNS_MESHSET* ms, uint32_t subobj_type, uint64_t df,
                              bool initial_pose)
{
    const NNS_VTXLISTPTR* vtx = &object->vtxlists[ms->vtxlist_index];
    // Common lists and the normal display do not draw from the client arrays set up here.
    if (!(vtx->type & NNE_VTXLISTTYPE_GL) || _nnNormalDisplay(df))
        return;
    // Forgetting unlocks the arrays and makes the next array-drawn meshset set its list up again,
    // even when the index is the same.
    if (!initial_pose && _nnCpuBlend(subobj_type, df))
        _nnForgetVtxList();
    else
        _nnUseVtxList(object, ms->vtxlist_index, df, initial_pose);
}

static void _nnRecordApplied()
{
    // Called after nnPutMaterial has succeeded, so the previous indices name what was really
    // applied and not a meshset that was skipped.
    nngDrawCallbackVal.prev_material_index = nngDrawCallbackVal.material_index;
    nngDrawCallbackVal.prev_vtxlist_index = nngDrawCallbackVal.vtxlist_index;
}

void nnDrawObject(NNS_OBJECT* object, NNS_MTX44* palette, uint32_t* node_status, uint32_t mask, uint64_t drawflag)
{
    if ((drawflag & NNE_DRAWOBJ_FLAG_DRAW_NOTHING) || object == nullptr || object->subobj_count <= 0)
        return;
    _nnBeginDraw(object, palette, node_status, mask, drawflag);
    mask = _nnMask(mask);
    for (int s = 0; s < object->subobj_count; ++s) {
        const NNS_SUBOBJ* sub = &object->subobjs[s];
        if (!nnIsSubObjectDrawn(sub->type, mask))
            continue;
        nngDrawCallbackVal.subobj_index = s;
        // The palette matrices carry skinned vertices all the way, so the modelview matrix must
        // add nothing. Rigid subobjects load one palette matrix per meshset instead.
        if (sub->type & NNE_SUBOBJTYPE_SKINNED)
            _nnLoadIdentity();
        for (int m = 0; m < sub->meshset_count; ++m) {
            const NNS_MESHSET* ms = &sub->meshsets[m];
            if (_nnHidden(node_status, ms))
                continue;
            _nnFillState(object, s, m, ms);
            if ((sub->type & NNE_SUBOBJTYPE_RIGID) && palette != nullptr)
                _nnLoadMatrix(&palette[ms->matrix_index]);
            // A false result skips the meshset without drawing and without looking at repeat.
            if (!nnPutMaterial(&nngDrawCallbackVal))
                continue;
            _nnRecordApplied();
            // Draws once, then again for as long as repeat is nonzero and the material can be
            // applied. The loop does not clear repeat itself: set to 1 during the first
            // nnPutMaterial call and back to 0 during the second, it gives two draws.
            do {
                _nnPrepareVtxList(object, ms, sub->type, drawflag, false);
                _nnDrawMeshsetBody(object, ms, sub->type, palette, drawflag, false);
                if (nngDrawCallbackVal.repeat == 0)
                    break;
                if (!nnPutMaterial(&nngDrawCallbackVal))
                    break;
            } while (true);
        }
    }
    // Releases the last array lock; the next draw starts from index -1 without unlocking.
    _nnForgetVtxList();
}

// The multi-instance walk; palettes null draws the initial pose under bases.
static void _nnDrawMulti(NNS_OBJECT* object, NNS_MTX44** palettes, const NNS_MTX44* bases, uint32_t** status,
                         uint32_t mask, uint64_t df, int count)
{
    const bool initial_pose = palettes == nullptr;
    // Callbacks see the palette and status of the first instance throughout, because the record is
    // not refilled per instance. Reading entry 0 is why the callers refuse a count below 1.
    _nnBeginDraw(object, initial_pose ? nullptr : palettes[0], status != nullptr ? status[0] : nullptr, mask, df);
    mask = _nnMask(mask);
    for (int s = 0; s < object->subobj_count; ++s) {
        const NNS_SUBOBJ* sub = &object->subobjs[s];
        if (!nnIsSubObjectDrawn(sub->type, mask))
            continue;
        nngDrawCallbackVal.subobj_index = s;
        if (!initial_pose && (sub->type & NNE_SUBOBJTYPE_SKINNED))
            _nnLoadIdentity();
        for (int m = 0; m < sub->meshset_count; ++m) {
            const NNS_MESHSET* ms = &sub->meshsets[m];
            _nnFillState(object, s, m, ms);
            // The material is applied once and all instances are drawn under it: 3 meshsets and 10
            // instances take 3 nnPutMaterial calls without repeats, not 30. Here repeat alone
            // decides whether the loop goes on, even when the material was refused.
            do {
                if (nnPutMaterial(&nngDrawCallbackVal)) {
                    _nnRecordApplied();
                    _nnPrepareVtxList(object, ms, sub->type, df, initial_pose);
                    for (int i = 0; i < count; ++i) {
                        uint32_t* st = status != nullptr ? status[i] : nullptr;
                        // Visibility is tested per instance, after the material, as a node hidden
                        // in one instance may show in another.
                        if (_nnHidden(st, ms))
                            continue;
                        NNS_MTX44* palette = nullptr;
                        if (initial_pose) {
                            // The modelview matrix is loaded anew inside the instance loop because
                            // the instance before left its own there. In the initial pose this
                            // covers skinned subobjects too, as no palette places them.
                            _nnLoadMatrix(&bases[i]);
                        } else {
                            palette = palettes[i];
                            // An instance without a palette is left out and the others are still
                            // drawn.
                            if (palette == nullptr)
                                continue;
                            if (sub->type & NNE_SUBOBJTYPE_RIGID)
                                _nnLoadMatrix(&palette[ms->matrix_index]);
                        }
                        _nnDrawMeshsetBody(object, ms, sub->type, palette, df, initial_pose);
                    }
                }
            } while (nngDrawCallbackVal.repeat != 0);
        }
    }
    _nnForgetVtxList();
}

void nnDrawMultiObject(NNS_OBJECT* object, NNS_MTX44** palettes, uint32_t** node_status, uint32_t mask,
                       uint64_t drawflag, int count)
{
    // A null palettes array has to be refused here, since _nnDrawMulti takes it as the request for
    // the initial pose and would then read the null bases.
    if ((drawflag & NNE_DRAWOBJ_FLAG_DRAW_NOTHING) || object == nullptr || object->subobj_count <= 0 || count <= 0 ||
        palettes == nullptr)
        return;
    _nnDrawMulti(object, palettes, nullptr, node_status, mask, drawflag, count);
}

void nnDrawMultiObjectInitialPoseBaseMatrixList(NNS_OBJECT* object, const NNS_MTX44* bases, uint32_t** node_status,
                                                uint32_t mask, uint64_t drawflag, int count)
{
    if ((drawflag & NNE_DRAWOBJ_FLAG_DRAW_NOTHING) || object == nullptr || object->subobj_count <= 0 || count <= 0 ||
        bases == nullptr)
        return;
    _nnDrawMulti(object, nullptr, bases, node_status, mask, drawflag, count);
}

// The initial-pose walk; with depths, each subobject's meshsets are sorted first.
static void _nnDrawInitialPose(NNS_OBJECT* object, const NNS_MTX44* base, uint32_t* status, const float* depth,
                               uint32_t mask, uint64_t df)
{
    if ((df & NNE_DRAWOBJ_FLAG_DRAW_NOTHING) || object == nullptr || object->subobj_count <= 0)
        return;
    _nnBeginDraw(object, nullptr, status, mask, df);
    mask = _nnMask(mask);
    // One matrix serves the whole object, as no palette moves its parts. A null base draws it
    // under the identity.
    if (base != nullptr)
        _nnLoadMatrix(base);
    else
        _nnLoadIdentity();
    for (int s = 0; s < object->subobj_count; ++s) {
        const NNS_SUBOBJ* sub = &object->subobjs[s];
        if (!nnIsSubObjectDrawn(sub->type, mask))
            continue;
        nngDrawCallbackVal.subobj_index = s;
        // At most as many meshsets as the buffer holds are sorted; any beyond that follow in their
        // stored order. Without depths the count is 0 and the stored order is used throughout.
        const int sorted = depth != nullptr
                               ? (sub->meshset_count < NNSORTBUF_MESHSET_NUM ? sub->meshset_count : NNSORTBUF_MESHSET_NUM)
                               : 0;
        if (sorted > 0) {
            // The buffer starts as 0, 1, 2 and so on, and qsort rearranges these positions. The
            // meshsets stay where they are, so the object is not changed.
            for (int i = 0; i < sorted; ++i)
                nnsSortBuffer[i] = i;
            nnsSortMeshsets = sub->meshsets;
            nnsSortDepth = depth;
            qsort(nnsSortBuffer, static_cast<size_t>(sorted), sizeof(nnsSortBuffer[0]), comp_MeshNodeDepth);
        }
        for (int k = 0; k < sub->meshset_count; ++k) {
            // m is the meshset's place in the subobject, not its turn in the drawing order, and
            // this is what callbacks see as the meshset index.
            const int m = k < sorted ? nnsSortBuffer[k] : k;
            const NNS_MESHSET* ms = &sub->meshsets[m];
            if (_nnHidden(status, ms))
                continue;
            _nnFillState(object, s, m, ms);
            do {
                if (nnPutMaterial(&nngDrawCallbackVal)) {
                    _nnRecordApplied();
                    _nnPrepareVtxList(object, ms, sub->type, df, true);
                    _nnDrawMeshsetBody(object, ms, sub->type, nullptr, df, true);
                }
            } while (nngDrawCallbackVal.repeat != 0);
        }
    }
    _nnForgetVtxList();
}

void nnDrawObjectInitialPose(NNS_OBJECT* object, const NNS_MTX44* base, uint32_t* node_status, uint32_t mask,
                             uint64_t drawflag)
{
    _nnDrawInitialPose(object, base, node_status, nullptr, mask, drawflag);
}

void nnDrawObjectInitialPoseSort(NNS_OBJECT* object, const NNS_MTX44* base, uint32_t* node_status,
                                 const float* node_depth, uint32_t mask, uint64_t drawflag)
{
    _nnDrawInitialPose(object, base, node_status, node_depth, mask, drawflag);
}

int comp_MeshNodeDepth(const void* a, const void* b)
{
    const NNS_MESHSET* ma = &nnsSortMeshsets[*static_cast<const int32_t*>(a)];
    const NNS_MESHSET* mb = &nnsSortMeshsets[*static_cast<const int32_t*>(b)];
    // Higher material indices come first, which keeps meshsets of one material together; within a
    // material the greater node depth comes first. Material 2 at depth 1, material 5 at depth 3
    // and material 5 at depth 9 are drawn third, second and first. Full ties return 0, and qsort
    // leaves their order open.
    if (ma->material_index < mb->material_index)
        return 1;
    if (ma->material_index > mb->material_index)
        return -1;
    const float da = nnsSortDepth[ma->node_index];
    const float db = nnsSortDepth[mb->node_index];
    if (da < db)
        return 1;
    if (da > db)
        return -1;
    return 0;
}

static void _nnSetUpArrays(const NNS_VTXLISTPTR* vtx, uint64_t df, bool attribs15)
{
    const NNS_VTXLIST_GL_DESC* list = static_cast<const NNS_VTXLIST_GL_DESC*>(vtx->vtxlist);
    const uint32_t fmt = list->type;
    const bool debug = _nnDebugColor(df);
    const bool shader = (df & NNE_DRAWOBJ_FLAG_SHADER) != 0;
    // Must precede the pointer calls below, because GL ties each array to the buffer bound at that
    // moment. With buffer 0 the pointers count as addresses, otherwise as offsets.
    glBindBuffer(GL_ARRAY_BUFFER, list->buffer_name);
    // Both helpers switch off as well as on: GL keeps array state, and an array left enabled by
    // the list before would be read with a stale pointer.
    auto client = [](GLenum array, bool on) {
        if (on)
            glEnableClientState(array);
        else
            glDisableClientState(array);
    };
    auto attrib = [](GLuint index, bool on) {
        if (on)
            glEnableVertexAttribArray(index);
        else
            glDisableVertexAttribArray(index);
    };
    client(GL_VERTEX_ARRAY, fmt & NNE_VTXTYPE_POSITION);
    client(GL_NORMAL_ARRAY, fmt & NNE_VTXTYPE_NORMAL);
    // In a debug colour mode the stored colours stay off, as they would override the colour set
    // for the debug view.
    client(GL_COLOR_ARRAY, (fmt & NNE_VTXTYPE_COLOR) && !debug);
    client(GL_SECONDARY_COLOR_ARRAY, (fmt & NNE_VTXTYPE_SPECULAR) && !debug);
    attrib(6, fmt & NNE_VTXTYPE_TANGENT);
    attrib(7, fmt & NNE_VTXTYPE_BINORMAL);
    for (int unit = 0; unit < 4; ++unit) {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        // Relies on the four texture coordinate flags being consecutive bits, so shifting the
        // first by the unit number gives that unit's flag.
        client(GL_TEXTURE_COORD_ARRAY, fmt & (NNE_VTXTYPE_TEXCOORD0 << unit));
    }
    // Constant values take effect where the matching array is off. They give a list without
    // normals a fixed frame, with the tangent along +x or -x.
    if (fmt & NNE_VTXTYPE_NO_NORMAL) {
        glNormal3f(0.0f, 0.0f, 1.0f);
        glVertexAttrib3f(6, (fmt & NNE_VTXTYPE_TANGENT_NEGATIVE) ? -1.0f : 1.0f, 0.0f, 0.0f);
        glVertexAttrib3f(7, 0.0f, 1.0f, 0.0f);
    }
    // Attributes 1 and 5 carry the blend weights and matrix indices, which are fed to a shader
    // only. The initial pose passes attribs15 false and leaves both as they are.
    if (attribs15) {
        attrib(1, shader && (fmt & NNE_VTXTYPE_WEIGHT));
        attrib(5, shader && (fmt & NNE_VTXTYPE_MTXIDX));
    }
    for (int i = 0; i < list->array_count; ++i) {
        const NNS_VTXARRAY_GL_DESC* a = &list->arrays[i];
        switch (a->type) {
        case NNE_VTXTYPE_POSITION:
            glVertexPointer(a->size, a->data_type, a->stride, a->pointer);
            break;
        case NNE_VTXTYPE_NORMAL:
            glNormalPointer(a->data_type, a->stride, a->pointer);
            break;
        case NNE_VTXTYPE_COLOR:
            if (!debug)
                glColorPointer(a->size, a->data_type, a->stride, a->pointer);
            break;
        case NNE_VTXTYPE_SPECULAR:
            if (!debug)
                glSecondaryColorPointer(a->size, a->data_type, a->stride, a->pointer);
            break;
        case NNE_VTXTYPE_TANGENT:
            // GL_TRUE scales integer components to the unit range, so tangents can be stored as
            // bytes or shorts; float data passes unchanged.
            glVertexAttribPointer(6, a->size, a->data_type, GL_TRUE, a->stride, a->pointer);
            break;
        case NNE_VTXTYPE_BINORMAL:
            glVertexAttribPointer(7, a->size, a->data_type, GL_TRUE, a->stride, a->pointer);
            break;
        case NNE_VTXTYPE_TEXCOORD0:
        case NNE_VTXTYPE_TEXCOORD1:
        case NNE_VTXTYPE_TEXCOORD2:
        case NNE_VTXTYPE_TEXCOORD3: {
            const int unit = a->type == NNE_VTXTYPE_TEXCOORD0 ? 0 : a->type == NNE_VTXTYPE_TEXCOORD1 ? 1
                             : a->type == NNE_VTXTYPE_TEXCOORD2 ? 2 : 3;
            glClientActiveTexture(GL_TEXTURE0 + unit);
            glTexCoordPointer(a->size, a->data_type, a->stride, a->pointer);
            break;
        }
        case NNE_VTXTYPE_WEIGHT:
            if (attribs15 && shader)
                glVertexAttribPointer(1, a->size, a->data_type, GL_TRUE, a->stride, a->pointer);
            break;
        case NNE_VTXTYPE_MTXIDX:
            if (attribs15 && shader) {
                // In a buffer object the component count is rounded up to a multiple of 4: 2 gives
                // 5 & ~3 = 4, and 4 stays 4. GL_FALSE below keeps the indices as whole numbers
                // instead of scaling them.
                const int size = list->buffer_name != 0 ? (a->size + 3) & ~3 : a->size;
                glVertexAttribPointer(5, size, a->data_type, GL_FALSE, a->stride, a->pointer);
            }
            break;
        default:
            break;
        }
    }
    // The unit loop ends on unit 3, so unit 0 is made active again for later texture coordinate
    // calls.
    glClientActiveTexture(GL_TEXTURE0);
}

void nnDrawObjectVertexList(const NNS_VTXLISTPTR* vtx, uint64_t drawflag)
{
    _nnSetUpArrays(vtx, drawflag, true);
}

void nnDrawObjectVertexListInitialPose(const NNS_VTXLISTPTR* vtx, uint64_t drawflag)
{
    _nnSetUpArrays(vtx, drawflag, false);
}

void nnDrawObjectPrimitiveList(const NNS_PRIMLISTPTR* prim, uint64_t drawflag)
{
    const NNS_PRIMLIST_GL_DESC* pl = static_cast<const NNS_PRIMLIST_GL_DESC*>(prim->primlist);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pl->buffer_name);
    // Debug colour mode 3 colours each strip by hand; every other mode hands the whole list to GL
    // in one call.
    if (((drawflag >> NND_DRAWOBJ_SHIFT_DEBUG_COLOR) & 7) != 3) {
        glMultiDrawElements(pl->mode, pl->index_counts, pl->index_type,
                            const_cast<const void* const*>(pl->index_pointers), pl->prim_count);
        return;
    }
    // The loop below reads the indices on the processor, so an index buffer has to be mapped; if
    // that fails, nothing is drawn.
    const bool mapped = (prim->type & NNE_PRIMLISTTYPE_BUFFER_OBJECT) != 0;
    const uint8_t* base = nullptr;
    if (mapped) {
        base = static_cast<const uint8_t*>(glMapBuffer(GL_ELEMENT_ARRAY_BUFFER, GL_READ_ONLY));
        if (base == nullptr)
            return;
    }
    const NNS_DRAWCALLBACK_VAL& st = nngDrawCallbackVal;
    for (int i = 0; i < pl->prim_count; ++i) {
        // Called for its seeding: the rand calls that follow then give the same two colours in
        // every frame. The key uses the meshset and subobject of the shared record, which the walk
        // must have filled.
        nnPutColorStrip(i, st.meshset_index, st.subobj_index);
        float colors[2][3];
        for (int c = 0; c < 6; ++c)
            colors[c / 3][c % 3] = static_cast<float>(rand()) * (1.0f / 2147483648.0f);
        const uint16_t* idx = reinterpret_cast<const uint16_t*>(_nnOffsetPointer(base, pl->index_pointers[i]));
        glBegin(pl->mode);
        for (int j = 0; j < pl->index_counts[i]; ++j) {
            // The two colours alternate along the strip so that single triangles show. The colour
            // must come before glArrayElement, which emits the vertex.
            glColor3fv(colors[j % 2]);
            glArrayElement(idx[j]);
        }
        glEnd();
    }
    if (mapped)
        glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
}

void nnSetUpObjectMeasure(NNS_OBJECT_MEASURE* measure)
{
    // The counts are added to and not set, so this has to run once before the first
    // nnCalcObjectMeasure; several objects can then be summed in one measure.
    std::memset(measure, 0, sizeof(*measure));
}

static void _nnCountPrimitives(NNS_OBJECT_MEASURE* ms, const NNS_PRIMLISTPTR* prim)
{
    // GL lists are recognised by a flag bit, the common kinds by their exact type value. A type
    // that is neither adds nothing.
    if (prim->type & NNE_PRIMLISTTYPE_GL) {
        const NNS_PRIMLIST_GL_DESC* p = static_cast<const NNS_PRIMLIST_GL_DESC*>(prim->primlist);
        ms->primitives += p->prim_count;
        for (int i = 0; i < p->prim_count; ++i)
            ms->indices += p->index_counts[i];
        return;
    }
    switch (prim->type) {
    case NNE_PRIMLISTTYPE_STRIP_CW:
    case NNE_PRIMLISTTYPE_STRIP: {
        const NNS_PRIMLIST_STRIP* p = static_cast<const NNS_PRIMLIST_STRIP*>(prim->primlist);
        ms->primitives += p->strip_count;
        for (int i = 0; i < p->strip_count; ++i)
            ms->indices += p->strip_lengths[i];
        break;
    }
    case NNE_PRIMLISTTYPE_TRIANGLE:
    case NNE_PRIMLISTTYPE_QUAD: {
        const NNS_PRIMLIST_TRIANGLE* p = static_cast<const NNS_PRIMLIST_TRIANGLE*>(prim->primlist);
        ms->primitives += p->prim_count;
        // Quads share the triangle layout and differ in the factor: 5 quads add 5 primitives and
        // 20 indices.
        ms->indices += (prim->type == NNE_PRIMLISTTYPE_TRIANGLE ? 3 : 4) * p->prim_count;
        break;
    }
    case NNE_PRIMLISTTYPE_TRIQUAD: {
        const NNS_PRIMLIST_TRIQUAD* p = static_cast<const NNS_PRIMLIST_TRIQUAD*>(prim->primlist);
        // 2 triangles and 3 quads add 5 primitives and 6 + 12 = 18 indices.
        ms->primitives += p->triangle_count + p->quad_count;
        ms->indices += 3 * p->triangle_count + 4 * p->quad_count;
        break;
    }
    default:
        break;
    }
}

static int _nnMaterialTextureCount(const NNS_MATERIALPTR* entry)
{
    // The standard shader type is tested first and wins if both bits are set. Other material kinds
    // count as having no textures.
    if (entry->type & NNE_MATERIALTYPE_STDSHADER)
        return static_cast<const NNS_MATERIAL_STDSHADER_DESC*>(entry->material)->texdesc_count;
    if (entry->type & NNE_MATERIALTYPE_GLDESC)
        return static_cast<const NNS_MATERIAL_GLDESC*>(entry->material)->texdesc_count;
    return 0;
}

void nnCalcObjectMeasure(NNS_OBJECT_MEASURE* total, NNS_OBJECT_MEASURE* drawn, const NNS_OBJECT* object,
                         const NNS_MTX44* palette, const uint32_t* node_status, uint32_t mask, uint64_t drawflag)
{
    (void)palette;
    (void)drawflag;
    if (object == nullptr)
        return;
    // Either measure may be null to leave it out. The total ignores mask and node status, and a
    // primitive list that several meshsets share is counted for each of them.
    if (total != nullptr) {
        total->objects += 1;
        total->subobjects += object->subobj_count;
        total->nodes += object->node_count;
        total->matrices += object->matrix_count;
        total->materials += object->material_count;
        total->textures += object->texture_count;
        for (int s = 0; s < object->subobj_count; ++s) {
            const NNS_SUBOBJ* sub = &object->subobjs[s];
            total->meshsets += sub->meshset_count;
            for (int m = 0; m < sub->meshset_count; ++m)
                _nnCountPrimitives(total, &object->primlists[sub->meshsets[m].primlist_index]);
        }
    }
    if (drawn == nullptr)
        return;
    for (int n = 0; n < object->node_count; ++n) {
        // Nodes are counted by their status alone, whether or not a meshset uses them.
        if (node_status == nullptr || !(node_status[n] & 0x1))
            drawn->nodes += 1;
    }
    int prev_material = -1;
    bool counted = false;
    for (int s = 0; s < object->subobj_count; ++s) {
        const NNS_SUBOBJ* sub = &object->subobjs[s];
        if (!nnIsSubObjectDrawn(sub->type, mask))
            continue;
        drawn->subobjects += 1;
        for (int m = 0; m < sub->meshset_count; ++m) {
            const NNS_MESHSET* ms = &sub->meshsets[m];
            if (_nnHidden(node_status, ms))
                continue;
            drawn->meshsets += 1;
            // Counts changes of material in drawing order, across subobjects as well, not distinct
            // materials: indices 3, 3, 5, 3 count as 3. The counted flag makes the first visible
            // meshset count whatever its index is.
            if (!counted || ms->material_index != prev_material) {
                drawn->materials += 1;
                drawn->textures += _nnMaterialTextureCount(&object->materials[ms->material_index]);
                prev_material = ms->material_index;
            }
            counted = true;
            const NNS_VTXLISTPTR* vtx = &object->vtxlists[ms->vtxlist_index];
            // A rigid meshset loads one matrix. Otherwise a GL list counts its whole matrix table,
            // and a common list adds none.
            if (sub->type & NNE_SUBOBJTYPE_RIGID)
                drawn->matrices += 1;
            else if (vtx->type & NNE_VTXLISTTYPE_GL)
                drawn->matrices += static_cast<const NNS_VTXLIST_GL_DESC*>(vtx->vtxlist)->matrix_count;
            _nnCountPrimitives(drawn, &object->primlists[ms->primlist_index]);
        }
    }
    // An object whose meshsets are all masked out or hidden does not count as drawn, though
    // subobjects that pass the mask were added above.
    if (counted)
        drawn->objects += 1;
}

int nnCountSubObject(const NNS_OBJECT* object, uint32_t mask)
{
    if (object == nullptr || object->subobj_count <= 0)
        return 0;
    // Translated as in the drawing walks, so the same mask value selects the same subobjects here.
    // Node visibility plays no part.
    mask = _nnMask(mask);
    int n = 0;
    for (int s = 0; s < object->subobj_count; ++s) {
        if (nnIsSubObjectDrawn(object->subobjs[s].type, mask))
            ++n;
    }
    return n;
}
