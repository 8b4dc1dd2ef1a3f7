/*
 * Draws one two-quad scene from objects held in client memory, copied, bound to buffer objects in
 * place, or copied and bound at once, and expects the same pixels each time. The fixture renders
 * an unbound object in SetUp and keeps that picture as the reference for every test. Beside the
 * pixels, the tests check list types, buffer names and block sizes, which show where the data
 * lives and who owns the buffers. Deletions are placed before or after a draw on purpose, to show
 * whose buffers that draw uses.
 */
#include <gtest/gtest.h>

// Must come before the GL headers, since glext.h declares the buffer functions only when it is
// defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <vector>

#include "model/DrawObj/nnbufferobject.h"
#include "model/DrawObj/nncopyobject.h"
#include "model/DrawObj/nndrawobject.h"
#include "tests/model/nndraw_fixture.h"
#include "tests/model/nndrawgl_fixture.h"

namespace {

using nntest::makeQuad;
using nntest::ModelBuilder;
using nntest::QuadVertex;

// A rigid red quad on the left and a green quad skinned between two palette
// matrices on the right, each in its own vertex and primitive list.
class TwoQuads {
public:
    // The type is set after the builder has made the object, so the geometry is the same for every
    // type and pictures can be compared between them.
    explicit TwoQuads(uint32_t type = 0)
    {
        QuadVertex left[4], right[4];
        makeQuad(left, -0.8f, -0.6f, -0.1f, 0.4f);
        makeQuad(right, 0.1f, -0.4f, 0.7f, 0.5f);
        b.addMaterial(1, 0, 0, 1);
        b.addMaterial(0, 1, 0, 1);
        b.addGLQuad(left);
        b.addGLQuad(right, {0, 1, 1, 0, 1, 0, 0, 1}, 2, {200, 60, 255, 0}, {1, 2});
        b.addSubObject(0x101, {{0, 0, 0, 0}});
        b.addSubObject(0x201, {{1, 1, 1, 1}});
        object = b.object(3);
        object->type = type;
    }
    // A copied instance would have a builder of its own but still point to the object obtained
    // from the first one's builder.
    TwoQuads(const TwoQuads&) = delete;

    ModelBuilder b;
    NNS_OBJECT* object;
};

// Holds the palette and the reference picture. The palette is filled before the reference is drawn
// and must not change afterwards, or later pictures would differ for reasons unrelated to buffers.
class BufferObjectGL : public nntest::DrawGL {
protected:
    void SetUp() override
    {
        nntest::DrawGL::SetUp();
        palette_[0] = nntest::translationMatrix(0.0f, 0.1f);
        palette_[2] = nntest::translationMatrix(0.1f, -0.2f);
        TwoQuads reference;
        expected_ = draw(reference.object);
    }
    // Clears first, so that a draw which puts out nothing cannot pass by showing the previous
    // picture.
    std::vector<uint8_t> draw(NNS_OBJECT* object)
    {
        clear();
        nnDrawObject(object, palette_, nullptr, 0x80000000u, 0);
        return frame_->rgba();
    }
    // Pixels whose red or green is above half: the reference covers both quads.
    static int covered(const std::vector<uint8_t>& rgba)
    {
        // Four bytes make a pixel, and one with both channels above half still counts once.
        int n = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            n += rgba[i] > 128 || rgba[i + 1] > 128;
        return n;
    }
    // Reads a buffer's contents back from GL. The target is unbound afterwards because, with a
    // buffer left bound, GL would take client-memory pointers in later draws as offsets into it.
    static std::vector<uint8_t> bufferBytes(GLenum target, GLuint name, size_t size)
    {
        std::vector<uint8_t> out(size);
        glBindBuffer(target, name);
        glGetBufferSubData(target, 0, static_cast<GLsizeiptr>(size), out.data());
        glBindBuffer(target, 0);
        return out;
    }
    static NNS_VTXLIST_GL_DESC* vtx(const NNS_OBJECT* o, int i)
    {
        return static_cast<NNS_VTXLIST_GL_DESC*>(o->vtxlists[i].vtxlist);
    }
    static NNS_PRIMLIST_GL_DESC* prim(const NNS_OBJECT* o, int i)
    {
        return static_cast<NNS_PRIMLIST_GL_DESC*>(o->primlists[i].primlist);
    }

    std::vector<uint8_t> expected_;
};

// Guards the other tests: if the reference were blank, comparing pictures with it would prove
// nothing.
TEST_F(BufferObjectGL, ReferenceSceneShowsBothQuads)
{
    EXPECT_GT(covered(expected_), 600);
    EXPECT_GT(at(-0.5f, 0.0f).r, 240);
    EXPECT_GT(at(0.5f, 0.0f).g, 240);
}

TEST_F(BufferObjectGL, CopyDrawsTheSamePictureAsItsSource)
{
    TwoQuads src;
    // The block is made of 32-bit words to keep it aligned for the object. Multiplying back to
    // bytes in the next check also fails if the size is not a multiple of four.
    std::vector<uint32_t> block(nnCalcObjectSize(src.object) / 4);
    ASSERT_EQ(block.size() * 4, nnCopyObject(block.data(), src.object, 0));
    EXPECT_EQ(expected_, draw(reinterpret_cast<NNS_OBJECT*>(block.data())));
}

TEST_F(BufferObjectGL, InPlaceBindDrawsTheSamePixelsUploadsOnceAndDeletes)
{
    for (uint32_t type : {0u, 0x40u}) {  // 0x40: arrays re-packed one after another
        SCOPED_TRACE(type);
        TwoQuads q(type);
        nnBindBufferObjectDirectGL(q.object, 0);
        EXPECT_EQ(q.object->type, type | NNE_OBJTYPE_BUFFER_OBJECT);
        // Filled as vertex 0, primitive 0, vertex 1, primitive 1, so names[2] is the vertex buffer
        // of the second list. The names are kept here because deletion zeroes them in the object.
        std::vector<GLuint> names;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(q.object->vtxlists[i].type, 0x11u);
            EXPECT_EQ(q.object->primlists[i].type, 0x3u);
            EXPECT_TRUE(glIsBuffer(vtx(q.object, i)->buffer_name));
            EXPECT_TRUE(glIsBuffer(prim(q.object, i)->buffer_name));
            names.push_back(vtx(q.object, i)->buffer_name);
            names.push_back(prim(q.object, i)->buffer_name);
            // The arrays are offsets into the buffer now.
            EXPECT_LT(reinterpret_cast<uintptr_t>(vtx(q.object, i)->arrays[1].pointer), 256u);
        }
        EXPECT_EQ(expected_, draw(q.object));

        // Binding an object that is already bound must keep its buffers; a new name here would
        // mean a second upload.
        nnBindBufferObjectDirectGL(q.object, 0);
        EXPECT_EQ(vtx(q.object, 1)->buffer_name, names[2]);
        EXPECT_EQ(expected_, draw(q.object));

        // Deletion has to clear the names in the object and also free the buffers in GL, so both
        // are checked.
        nnDeleteBufferObjectGL(q.object);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(0u, vtx(q.object, i)->buffer_name);
            EXPECT_EQ(0u, prim(q.object, i)->buffer_name);
        }
        for (GLuint name : names)
            EXPECT_FALSE(glIsBuffer(name));
    }
}

TEST_F(BufferObjectGL, BoundCopyDrawsTheSamePixelsAndKeepsTheBulkOutOfItsBlock)
{
    for (uint32_t flags : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(flags);
        TwoQuads src;
        const size_t size = nnCalcBindBufferObjectSizeGL(src.object, flags);
        // One word more than the size asked for, filled with a pattern: if the bind writes past
        // its computed size, the last word changes.
        std::vector<uint32_t> block(size / 4 + 1, 0xA5A5A5A5u);
        ASSERT_EQ(size, nnBindBufferObjectGL(block.data(), src.object, flags));
        EXPECT_EQ(block.back(), 0xA5A5A5A5u);
        NNS_OBJECT* copy = reinterpret_cast<NNS_OBJECT*>(block.data());
        EXPECT_EQ(copy->type, NNE_OBJTYPE_COPY | NNE_OBJTYPE_BUFFER_OBJECT);
        // The source is left unbound.
        EXPECT_EQ(0u, vtx(src.object, 0)->buffer_name);
        EXPECT_EQ(src.object->vtxlists[0].type, 1u);
        // With flag 1 the weighted list keeps its data in the block and has no buffer.
        const bool kept = (flags & 1) != 0;
        EXPECT_EQ(copy->vtxlists[1].type, kept ? 0x1u : 0x11u);
        EXPECT_EQ(vtx(copy, 1)->buffer_name == 0, kept);
        EXPECT_EQ(copy->vtxlists[0].type, 0x11u);
        // Without flags, the block is smaller than a full copy by exactly the vertex and primitive
        // data of both lists, each size rounded on its own. The sizes are read from the source,
        // which is still unbound.
        if (flags == 0) {
            size_t bulk = 0;
            for (int i = 0; i < 2; ++i)
                bulk += _nnRound4(static_cast<size_t>(vtx(src.object, i)->data_size)) +
                        _nnRound4(static_cast<size_t>(prim(src.object, i)->data_size));
            EXPECT_EQ(size + bulk, nnCalcObjectSize(src.object));
        }
        EXPECT_EQ(expected_, draw(copy));

        // Saved before the delete, which zeroes the field. The source is drawn once more at the
        // end to show that it does not depend on the copy's buffers.
        const GLuint name = vtx(copy, 0)->buffer_name;
        nnDeleteBufferObjectGL(copy);
        EXPECT_FALSE(glIsBuffer(name));
        EXPECT_EQ(0u, prim(copy, 0)->buffer_name);
        EXPECT_EQ(expected_, draw(src.object));
    }
}

// Here the copy takes over the source's buffer names instead of making new ones. The buffers are
// therefore deleted once, through the source, and only after the copy has been drawn.
TEST_F(BufferObjectGL, BoundCopyOfABoundObjectSharesItsBuffers)
{
    TwoQuads src;
    nnBindBufferObjectDirectGL(src.object, 0);
    std::vector<uint32_t> block(nnCalcBindBufferObjectSizeGL(src.object, 0) / 4);
    nnBindBufferObjectGL(block.data(), src.object, 0);
    NNS_OBJECT* copy = reinterpret_cast<NNS_OBJECT*>(block.data());
    EXPECT_EQ(vtx(copy, 0)->buffer_name, vtx(src.object, 0)->buffer_name);
    EXPECT_EQ(prim(copy, 1)->buffer_name, prim(src.object, 1)->buffer_name);
    EXPECT_EQ(expected_, draw(copy));
    nnDeleteBufferObjectGL(src.object);
}

// Unlike the bound copy above, a plain copy of a bound object gets new buffers, so source and copy
// must each be deleted.
TEST_F(BufferObjectGL, CopyOfABoundObjectGetsBuffersOfItsOwnWithTheSameContents)
{
    TwoQuads src;
    nnBindBufferObjectDirectGL(src.object, 0);
    std::vector<uint32_t> block(nnCalcObjectSize(src.object) / 4);
    nnCopyObject(block.data(), src.object, 0);
    NNS_OBJECT* copy = reinterpret_cast<NNS_OBJECT*>(block.data());
    for (int i = 0; i < 2; ++i) {
        const NNS_VTXLIST_GL_DESC* s = vtx(src.object, i);
        const NNS_VTXLIST_GL_DESC* d = vtx(copy, i);
        EXPECT_NE(d->buffer_name, s->buffer_name);
        EXPECT_TRUE(glIsBuffer(d->buffer_name));
        // Array pointers of bound lists are offsets into the buffer, so they stay equal although
        // the buffers differ.
        for (int a = 0; a < s->array_count; ++a)
            EXPECT_EQ(d->arrays[a].pointer, s->arrays[a].pointer);
        const size_t n = static_cast<size_t>(s->data_size);
        EXPECT_EQ(bufferBytes(GL_ARRAY_BUFFER, d->buffer_name, n), bufferBytes(GL_ARRAY_BUFFER, s->buffer_name, n));
        const size_t m = static_cast<size_t>(prim(src.object, i)->data_size);
        EXPECT_EQ(bufferBytes(GL_ELEMENT_ARRAY_BUFFER, prim(copy, i)->buffer_name, m),
                  bufferBytes(GL_ELEMENT_ARRAY_BUFFER, prim(src.object, i)->buffer_name, m));
    }
    // The source's buffers go first, so the picture that follows can only come from the copy's
    // own.
    nnDeleteBufferObjectGL(src.object);
    EXPECT_EQ(expected_, draw(copy));
    nnDeleteBufferObjectGL(copy);
}

TEST_F(BufferObjectGL, ObjectsMarkedNeverBoundStayInClientMemory)
{
    TwoQuads src(NNE_OBJTYPE_NO_BUFFER_OBJECT);
    // Taken by value before the bind, so that the byte comparison shows the descriptor was left
    // untouched.
    const NNS_VTXLIST_GL_DESC before = *vtx(src.object, 1);
    nnBindBufferObjectDirectGL(src.object, 0);
    EXPECT_EQ(src.object->type, NNE_OBJTYPE_NO_BUFFER_OBJECT);
    EXPECT_EQ(0, std::memcmp(&before, vtx(src.object, 1), sizeof(before)));
    EXPECT_EQ(src.object->vtxlists[1].type, 1u);

    const size_t size = nnCalcObjectSize(src.object);
    ASSERT_EQ(size, nnCalcBindBufferObjectSizeGL(src.object, 0));
    std::vector<uint32_t> bound(size / 4), full(size / 4);
    nnBindBufferObjectGL(bound.data(), src.object, 0);
    nnCopyObject(full.data(), src.object, 0);
    // Equal but for where each block lies: compare the offsets of every word that is a pointer into it.
    const uintptr_t shift = reinterpret_cast<uintptr_t>(bound.data()) - reinterpret_cast<uintptr_t>(full.data());
    for (size_t i = 0; i < full.size(); ++i) {
        // Each word is treated as a possible pointer into the full copy's block. With full at
        // 0x1000 and bound at 0x5000, a word 0x1010 must read 0x5010 in the other block; words
        // pointing elsewhere must be equal. If bound lies lower, the unsigned shift wraps and the
        // sum still comes out right.
        const uintptr_t f = full[i];
        const bool inside = f >= reinterpret_cast<uintptr_t>(full.data()) &&
                            f < reinterpret_cast<uintptr_t>(full.data()) + size;
        EXPECT_EQ(bound[i], inside ? static_cast<uint32_t>(f + shift) : full[i]) << "word " << i;
    }
    EXPECT_EQ(expected_, draw(reinterpret_cast<NNS_OBJECT*>(bound.data())));
}

}  // namespace
