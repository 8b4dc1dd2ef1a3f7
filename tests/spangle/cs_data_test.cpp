/*
 * Tests the CellSprite block reader, the scene and crop list loaders, and the evaluation of key
 * frame tracks. Loader tests describe their data with the cstest structs, turn it into block
 * bytes, load these and compare what the getters return. Failure tests cut or patch such bytes,
 * usually rewriting the payload size at offset 12 so that the header still agrees with the bytes
 * and the parser itself is reached. Track tests mostly skip the block: fill puts keys straight
 * into a track, and the result is compared with values worked out by hand or by a second formula.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <cstring>

#include "cs_block_writer.h"
#include "guarded_block.h"
#include "spangle/cellsprite/cs_data.h"

using namespace CellSprite;
using cstest::ckey;
using cstest::fkey;
using cstest::ikey;

namespace {

// Makes a block whose header claims any size, while real payload bytes exist only for sizes 1 to
// 63. A claim of 0x1000001 or -1 thus costs just the 16 header bytes.
std::vector<uint8_t> sizedBlock(int32_t size)
{
    std::vector<uint8_t> b = cstest::block("SCNE", std::vector<uint8_t>(size > 0 && size < 64 ? size : 0, 0x11));
    // block() stored the true payload size at offset 12; the claimed one replaces it.
    memcpy(&b[12], &size, 4);
    return b;
}

}  // namespace

TEST(CsDataBlock, AttachChecksMagicAndSizeLimit)
{
    std::vector<uint8_t> empty = sizedBlock(0);
    CDirectDataBlock b;
    ASSERT_TRUE(b.Attach(empty.data()));
    // Room for the four tag characters and the terminator that EXPECT_STREQ needs.
    char tag[5];
    ASSERT_TRUE(b.GetHeader(tag));
    EXPECT_STREQ(tag, "SCNE");
    EXPECT_EQ(b.GetVersion(), 1);
    EXPECT_TRUE(b.IsOpen());
    EXPECT_TRUE(b.IsEof());
    // Every read of one value or more fails and writes nothing; none of zero values fails.
    uint8_t dst[16];
    // Compares all of dst with the fill byte, so that even a partial write, or a zeroing one,
    // shows.
    auto untouched = [&] {
        for (uint8_t d : dst) {
            if (d != 0xAB) {
                return false;
            }
        }
        return true;
    };
    // Gives all read methods one signature, so that a single loop can put them through the same
    // checks. Read and ReadEx return a number of elements; comparing it with n turns it into
    // success or failure, and 0 of 0 counts as success.
    struct Reader {
        const char* name;
        bool (*read)(CDirectDataBlock&, void*, int);
    };
    const Reader readers[] = {
        {"char", [](CDirectDataBlock& r, void* d, int n) { return r.ReadChar(static_cast<char*>(d), n); }},
        {"ushort",
         [](CDirectDataBlock& r, void* d, int n) { return r.ReadUShort(static_cast<unsigned short*>(d), n); }},
        {"int", [](CDirectDataBlock& r, void* d, int n) { return r.ReadInt(static_cast<int*>(d), n); }},
        {"float", [](CDirectDataBlock& r, void* d, int n) { return r.ReadFloat(static_cast<float*>(d), n); }},
        {"colour", [](CDirectDataBlock& r, void* d, int n) { return r.ReadColor(static_cast<TCOLOR*>(d), n); }},
        {"pointi", [](CDirectDataBlock& r, void* d, int n) { return r.ReadPointi(static_cast<TPOINTI*>(d), n); }},
        {"pointf", [](CDirectDataBlock& r, void* d, int n) { return r.ReadPointf(static_cast<TPOINTF*>(d), n); }},
        {"read", [](CDirectDataBlock& r, void* d, int n) { return r.Read(d, 4, unsigned(n)) == unsigned(n); }},
        {"readEx", [](CDirectDataBlock& r, void* d, int n) { return r.ReadEx(d, 4, unsigned(n)) == unsigned(n); }},
    };
    for (const Reader& r : readers) {
        // Filled anew for each reader, so that a stray write is reported under the name of the
        // reader that made it.
        memset(dst, 0xAB, sizeof(dst));
        EXPECT_FALSE(r.read(b, dst, 1)) << r.name;
        EXPECT_FALSE(r.read(b, dst, 2)) << r.name;
        EXPECT_TRUE(untouched()) << r.name;
        EXPECT_TRUE(r.read(b, dst, 0)) << r.name;
    }
    char text[8];
    EXPECT_FALSE(b.ReadString(text, 8));
    char* alloc = nullptr;
    EXPECT_FALSE(b.ReadStringAlloc(&alloc));
    EXPECT_EQ(alloc, nullptr);

    // The payload limit itself is accepted, one byte more is refused; the
    // unbounded form trusts the header, the bounded one also wants the bytes.
    std::vector<uint8_t> atLimit = sizedBlock(0x1000000), over = sizedBlock(0x1000001);
    // The buffer is only 16 bytes long although its header claims 0x1000000 more, so this form has
    // to decide from the header alone.
    EXPECT_TRUE(CDirectDataBlock().Attach(atLimit.data()));
    EXPECT_FALSE(CDirectDataBlock().Attach(over.data()));
    // The same header is refused once the caller gives the real length of 16 bytes, since the
    // claimed payload does not fit in it.
    EXPECT_FALSE(CDirectDataBlock().Attach(atLimit.data(), unsigned(atLimit.size())));
    std::vector<uint8_t> negative = sizedBlock(-1);
    EXPECT_FALSE(CDirectDataBlock().Attach(negative.data()));
    std::vector<uint8_t> bad = empty;
    bad[0] = 'X';
    EXPECT_FALSE(CDirectDataBlock().Attach(bad.data()));
    EXPECT_FALSE(CDirectDataBlock().Attach(nullptr));
    // One byte less than the header needs.
    EXPECT_FALSE(CDirectDataBlock().Attach(empty.data(), 15));
}

// The payload is 4 + 2 + 1 = 7 bytes, an odd length chosen so that reads of ints and shorts both
// end in the middle of a value.
TEST(CsDataBlock, ReadsStopAtThePayloadEndAndReportShortReads)
{
    cstest::Bytes p;
    p.i32(0x01020304);
    p.u16(0xBEEF);
    p.s8(5);
    std::vector<uint8_t> bytes = cstest::block("TEXC", p.out);
    testenv::GuardedBlock g(bytes.data(), bytes.size());
    ASSERT_TRUE(g.ok());
    CDirectDataBlock b;
    ASSERT_TRUE(b.Attach(g.data(), unsigned(g.size())));
    int i = 0;
    ASSERT_TRUE(b.ReadInt(&i, 1));
    EXPECT_EQ(i, 0x01020304);
    int two[2] = {0, 0};
    // Three bytes are left: they are copied and the read fails.
    EXPECT_FALSE(b.ReadInt(two, 2));
    // The bytes left are EF BE 05. They fill the low three bytes of the int, and the top one keeps
    // its initial zero, which gives 0x0005BEEF.
    EXPECT_EQ(two[0], 0x05BEEF);
    EXPECT_TRUE(b.IsEof());
    EXPECT_EQ(b.GetPosition(), 7);
    EXPECT_EQ(b.Seek(2), 2);
    // A seek past the end stops at the payload size.
    EXPECT_EQ(b.Seek(100), 7);
    b.Seek(4);
    unsigned short s[3] = {0, 0, 0};
    // Three bytes remain after position 4, which make one whole short and one odd byte. Only whole
    // elements are counted.
    EXPECT_EQ(b.Read(s, 2, 3), 1u);
    EXPECT_EQ(s[0], 0xBEEF);
    b.Detach();
    EXPECT_FALSE(b.IsOpen());
    // The bytes in g are still there, so this read fails because of Detach and not for lack of
    // data.
    EXPECT_FALSE(b.ReadInt(&i, 1));
}

// The records are read in the order they were written, and each read must leave the position at
// the start of the next record, whether it succeeded or cut the text.
TEST(CsDataBlock, StringRecords)
{
    cstest::Bytes p;
    p.str("");
    p.str("hello");
    p.str("toolong");
    p.str("ab");
    p.u16(0x1234);  // no marker
    std::vector<uint8_t> bytes = cstest::block("SCNE", p.out);
    CDirectDataBlock b;
    ASSERT_TRUE(b.Attach(bytes.data()));
    // A marker value that is compared but not followed. Starting from null could not tell a
    // pointer left alone from one set to null.
    char* s = reinterpret_cast<char*>(0x1);
    EXPECT_TRUE(b.ReadStringAlloc(&s));
    EXPECT_EQ(s, reinterpret_cast<char*>(0x1)) << "an empty string leaves the pointer as it was";
    s = nullptr;
    ASSERT_TRUE(b.ReadStringAlloc(&s));
    EXPECT_STREQ(s, "hello");
    // The reader allocates the text as an array and hands it over, so the caller must release it
    // with delete[].
    delete[] s;
    char small[5];
    EXPECT_FALSE(b.ReadString(small, 5)) << "a text longer than the destination fails";
    // Five bytes hold four characters and the terminator, so "toolong" is cut to "tool".
    EXPECT_STREQ(small, "tool");
    char fit[8];
    ASSERT_TRUE(b.ReadString(fit, 8)) << "the record after a cut string is read from its start";
    EXPECT_STREQ(fit, "ab");
    // 0x1234 is stored as 34 12, which is not the 53 3E that opens a string record.
    EXPECT_FALSE(b.ReadStringAlloc(&s));
}

TEST(CsDataBlock, HeaderTagAndOwnedBuffer)
{
    CDataBlock b;
    char tag[5];
    char longTag[] = "TOOLONG";
    char ok[] = "TEXC";
    EXPECT_FALSE(b.SetHeader(longTag));
    ASSERT_TRUE(b.SetHeader(ok));
    ASSERT_TRUE(b.GetHeader(tag));
    EXPECT_STREQ(tag, "TEXC");
    // There is no buffer yet, so there is nothing to free and the call reports false.
    EXPECT_FALSE(b.Free());
    ASSERT_TRUE(b.Initialize(16, true, 3));
    EXPECT_TRUE(b.IsOpen());
    ASSERT_NE(b.GetBuffer(), nullptr);
    // Looks at the last of the 16 bytes, so a buffer zeroed only in part would be noticed.
    EXPECT_EQ(static_cast<uint8_t*>(b.GetBuffer())[15], 0);
    EXPECT_TRUE(b.Free());
    EXPECT_EQ(b.GetBuffer(), nullptr);
}

namespace {

// Builds the scene that the load test compares field by field and the cut test slices. Most values
// differ from the struct defaults and from their neighbours, so that a skipped or swapped field
// shows. A changed value has to be changed in the load test too. The payload comes to 424 bytes.
cstest::Scene sampleScene()
{
    cstest::Scene s;
    cstest::Family f;
    cstest::Cast c;
    c.matrix = 7;
    c.px = 10.5f;
    c.py = -2.0f;
    c.sx = 2.0f;
    c.rot = 45.0f;
    c.pivx = 3.0f;
    c.flags = 0x13;
    c.user[2] = 9;
    // Equals the matrix number of the first face below, just as 80 does for the second cast and
    // face.
    c.face = 70;
    c.extra1 = 11;
    c.child = 1;
    c.extra2 = 12;
    f.casts.push_back(c);
    cstest::Cast c2;
    c2.matrix = 8;
    c2.face = 80;
    f.casts.push_back(c2);
    cstest::Face fa;
    fa.kind = 2;
    fa.w = 32;
    fa.h = 16;
    fa.tex = 1;
    fa.crop = 0;
    // Sits in front of the matrix number, so the check of 70 in the load test fails if the loader
    // does not step over these four bytes.
    fa.discarded = 99;
    fa.matrix = 70;
    fa.color[0] = 128;
    fa.corners[3][2] = 5;
    fa.flags = 0x401;
    fa.text = "42";
    fa.name = "font";
    // The largest 16-bit value, which would come back as -1 if the loader read it as signed.
    fa.patterns = {{3, 4}, {65535, 2}};
    f.faces.push_back(fa);
    cstest::Face fb;
    // Stored as the byte FF, which would come back as 255 if it were read as unsigned.
    fb.kind = -1;
    fb.matrix = 80;
    f.faces.push_back(fb);
    s.families.push_back(f);
    cstest::Bank bank;
    bank.end = 0;
    cstest::Motion m;
    m.id = 7;
    m.tracks[cstest::T_POS_X].loop = true;
    m.tracks[cstest::T_POS_X].keys = {fkey(1, 0.0f, 0), fkey(3, 10.0f, 10, 0.5f, -0.5f)};
    m.tracks[cstest::T_COLOR].keys = {ckey(1, 1, 2, 3, 4, 5)};
    m.tracks[cstest::T_HIDE].keys = {ikey(2, 1, 3)};
    // Slot 14 is the last track of the motion. It reads back correctly only if the loader has
    // stepped over the tracks before it, empty ones included, by their exact length.
    m.tracks[cstest::T_USER0 + 2].keys = {ikey(1, -5, 0)};
    bank.motions.push_back(m);
    s.banks.push_back(bank);
    // A bank without motions after a full one: its end frame of 60 is found only if the first bank
    // was consumed to the byte.
    s.banks.push_back(cstest::Bank{60, {}});
    return s;
}

}  // namespace

TEST(CsScene, LoadsEveryRecordOfTheBlock)
{
    std::vector<uint8_t> bytes = cstest::sceneBlock(sampleScene());
    CScene scene;
    ASSERT_TRUE(scene.LoadFromPointer(bytes.data(), unsigned(bytes.size())));
    ASSERT_EQ(scene.GetFamilyCount(), 1);
    ASSERT_EQ(scene.GetAnimBankCount(), 2);
    CFamily* f = scene.GetFamily(0);
    ASSERT_EQ(f->GetCastList()->GetCount(), 2);
    const CCast* c = f->GetCastList()->GetCast(0);
    EXPECT_EQ(c->matrixIndex, 7);
    EXPECT_FLOAT_EQ(c->position.x, 10.5f);
    EXPECT_FLOAT_EQ(c->position.y, -2.0f);
    EXPECT_FLOAT_EQ(c->scale.x, 2.0f);
    EXPECT_FLOAT_EQ(c->rotation, 45.0f);
    EXPECT_FLOAT_EQ(c->pivot.x, 3.0f);
    EXPECT_EQ(c->flags, 0x13);
    EXPECT_EQ(c->user[2], 9);
    EXPECT_EQ(c->faceIndex, 70);
    EXPECT_EQ(c->extra1, 11);
    EXPECT_EQ(c->child, 1);
    EXPECT_EQ(c->next, -1);
    EXPECT_EQ(c->extra2, 12);
    // The lookup returns the position in the list, not the matrix number: 8 belongs to the second
    // cast, so the answer is 1. An unknown number gives -1.
    EXPECT_EQ(f->GetCastList()->GetCastIDFromMatrixIndex(8), 1);
    EXPECT_EQ(f->GetCastList()->GetCastIDFromMatrixIndex(9), -1);
    ASSERT_EQ(f->GetFaceList()->GetCount(), 2);
    const CFace* fa = f->GetFaceList()->GetFace(0);
    EXPECT_EQ(fa->kind, 2);
    EXPECT_TRUE(fa->drawable);
    EXPECT_EQ(fa->size.x, 32);
    EXPECT_EQ(fa->size.y, 16);
    EXPECT_EQ(fa->textureIndex, 1);
    EXPECT_EQ(fa->cropIndex, 0);
    EXPECT_EQ(fa->matrixIndex, 70);
    EXPECT_EQ(fa->color.r, 128);
    EXPECT_EQ(fa->cornerColor[3].b, 5);
    EXPECT_EQ(fa->flags, 0x401);
    EXPECT_STREQ(fa->GetFontText(), "42");
    EXPECT_STREQ(fa->GetFontName(), "font");
    CFace* face0 = f->GetFaceList()->GetFace(0);
    ASSERT_EQ(face0->patterns.GetCount(), 2);
    EXPECT_EQ(face0->patterns.GetPattern(1)->pictureId, 65535) << "u16 widened without sign";
    EXPECT_EQ(f->GetFaceList()->GetFace(1)->kind, -1) << "the kind byte is signed";
    // The second face has an empty text, and an empty string record leaves the pointer as it was,
    // here null.
    EXPECT_EQ(f->GetFaceList()->GetFace(1)->GetFontText(), nullptr);
    EXPECT_EQ(f->GetFaceList()->GetFaceIDFromMatrixIndex(80), 1);

    CAnimBank* bank = scene.GetAnimBank(0);
    EXPECT_EQ(bank->GetEndFrame(), 300) << "a stored 0 plays 300 frames";
    EXPECT_EQ(scene.GetAnimBank(1)->GetEndFrame(), 60);
    ASSERT_NE(bank->GetMotionFromID(7), nullptr);
    EXPECT_EQ(bank->GetMotionFromID(8), nullptr);
    CMotion* m = bank->GetMotionFromID(7);
    EXPECT_TRUE(m->floats[TRACK_POS_X].IsLoop());
    ASSERT_EQ(m->floats[TRACK_POS_X].GetCount(), 2);
    const TKEYFRAME* k = m->floats[TRACK_POS_X].GetKeyFrame(1);
    EXPECT_EQ(k->kind, 3);
    EXPECT_FLOAT_EQ(k->value.f, 10.0f);
    EXPECT_EQ(k->frame, 10);
    EXPECT_FLOAT_EQ(k->slopeOut, 0.5f);
    EXPECT_FLOAT_EQ(k->slopeIn, -0.5f);
    // Alpha was packed into the top byte of the 32-bit value, so this also checks the byte order
    // of colours.
    EXPECT_EQ(m->color.GetKeyFrame(0)->value.c.a, 4);
    EXPECT_EQ(m->hide.GetKeyFrame(0)->value.i, 1);
    EXPECT_EQ(m->user[2].GetKeyFrame(0)->value.i, -5);
    EXPECT_EQ(m->pattern.GetCount(), 0);
}

TEST(CsScene, WrongTagAndCutBlocksNeverReadPastTheBlock)
{
    std::vector<uint8_t> bytes = cstest::sceneBlock(sampleScene());
    std::vector<uint8_t> crops = cstest::cropBlock({{5, "tex", {{1, 0, 0, 1, 1}}}});
    CScene wrong;
    // Each loader gets a well-formed block of the other kind, so the tag is the only reason to
    // refuse it.
    EXPECT_FALSE(wrong.LoadFromPointer(crops.data()));
    EXPECT_EQ(wrong.GetFamilyCount(), 0);
    CTexCrops wrongCrops;
    EXPECT_FALSE(wrongCrops.LoadFromPointer(bytes.data()));
    // Every cut of the payload (the header claiming the cut size) loads
    // partly and reports it, reading nothing past the bytes.
    for (size_t cut = 0; cut + 16 < bytes.size(); cut++) {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(16 + cut));
        const int32_t size = int32_t(cut);
        // Without the patched size, the bounded load would be refused for missing bytes before any
        // record was parsed.
        memcpy(&part[12], &size, 4);
        testenv::GuardedBlock g(part.data(), part.size());
        ASSERT_TRUE(g.ok());
        CScene s;
        EXPECT_FALSE(s.LoadFromPointer(g.data(), unsigned(g.size()))) << "cut " << cut;
        // The constructor gets no length and returns no result, so it relies on the patched size,
        // and only the family count can be checked. The sample holds one family, so a cut may
        // leave 0 or 1.
        CScene direct(g.data());
        EXPECT_LE(direct.GetFamilyCount(), 1);
    }
}

TEST(CsTexCrops, CropListsAndLookups)
{
    std::vector<uint8_t> bytes = cstest::cropBlock(
        {{5, "tex5", {{10, 0.0f, 0.0f, 0.5f, 0.25f}, {11, 0.5f, 0.5f, 1.0f, 1.0f}}}, {9, "empty", {}}, {5, "dup", {}}});
    CTexCrops crops(bytes.data());
    ASSERT_EQ(crops.GetCount(), 3);
    // The answer is the index of the list. Picture 5 appears at 0 and again at 2.
    EXPECT_EQ(crops.GetTextureID(5), 0) << "the first list of a picture wins";
    EXPECT_EQ(crops.GetTextureID(7), -1);
    EXPECT_EQ(crops.GetCropListFromID(7), nullptr);
    CCropList* l = crops.GetCropListFromID(5);
    ASSERT_NE(l, nullptr);
    EXPECT_STREQ(l->GetTextureName(), "tex5");
    EXPECT_FLOAT_EQ(l->GetCropFromID(11)->left, 0.5f);
    EXPECT_FLOAT_EQ(l->GetCrop(0)->bottom, 0.25f);
    // An unknown crop id gives a crop of zeros and not null, so callers can use the result without
    // a check.
    const TCROPDATA* zero = l->GetCropFromID(99);
    EXPECT_EQ(zero->left + zero->top + zero->right + zero->bottom, 0.0f);
    // The list has two crops, so index 2 is the first one out of range; it gives zeros as well.
    EXPECT_EQ(l->GetCrop(2)->right, 0.0f);
    CCropList* e = crops.GetCropList(1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetCount(), 0);
    EXPECT_EQ(e->GetPictureID(), 9) << "an empty list keeps its picture id";
    EXPECT_STREQ(e->GetTextureName(), "empty");
    EXPECT_EQ(crops.GetCropList(3), nullptr);
    EXPECT_EQ(crops.GetCropList(-1), nullptr);
    char name[] = "renamed";
    e->SetTextureName(name);
    EXPECT_STREQ(e->GetTextureName(), "renamed");
    // The list keeps its own copy of the text, so the caller's array may change or go away
    // afterwards.
    EXPECT_NE(e->GetTextureName(), name);
}

namespace {

// The header claims exactly the bytes given.
std::vector<uint8_t> resized(std::vector<uint8_t> bytes, size_t payload)
{
    // The vector came in by value, so the caller's block stays whole for the next cut.
    bytes.resize(16 + payload);
    const int32_t size = int32_t(payload);
    memcpy(&bytes[12], &size, 4);
    return bytes;
}

}  // namespace

TEST(CsTexCrops, CutAndCorruptBlocksFailWithWhatWasReadKept)
{
    const std::vector<cstest::CropList> lists = {
        {5, "tex", {{1, 0.1f, 0.2f, 0.3f, 0.4f}, {2, 0.5f, 0.6f, 0.7f, 0.8f}}}, {9, "b", {{3, 0, 0, 1, 1}}}};
    const std::vector<uint8_t> bytes = cstest::cropBlock(lists);
    const size_t payload = bytes.size() - 16;
    // The first list takes 2 + 4 + 7 + 2 x 20 bytes after the list count.
    const size_t firstListEnd = 2 + 53;
    for (size_t cut = 0; cut < payload; cut++) {
        std::vector<uint8_t> part = resized(bytes, cut);
        testenv::GuardedBlock g(part.data(), part.size());
        ASSERT_TRUE(g.ok());
        CTexCrops crops;
        EXPECT_FALSE(crops.LoadFromPointer(g.data(), unsigned(g.size()))) << "cut " << cut;
        // The list count takes 2 bytes, the crop count 2 and the picture id 4. From 8 payload
        // bytes on, the id is complete and must be kept even though the load fails.
        if (cut >= 2 + 6) {
            ASSERT_NE(crops.GetCropList(0), nullptr) << "cut " << cut;
            EXPECT_EQ(crops.GetCropList(0)->GetPictureID(), 5) << "cut " << cut;
        }
        // From 55 bytes on, the whole first list is there. The bottom of its second crop is the
        // last float in it, so reading 0.8 proves that the list was read to its end.
        if (cut >= firstListEnd) {
            EXPECT_FLOAT_EQ(crops.GetCropList(0)->GetCropFromID(2)->bottom, 0.8f) << "cut " << cut;
        }
    }

    // Counts larger than the payload: the crops that are there are kept.
    std::vector<uint8_t> counted = resized(bytes, firstListEnd);
    // Payload offset 0 is the low byte of the list count, and offset 2, patched next, that of the
    // first list's crop count. The high bytes are already 0.
    counted[16] = 1;   // one list
    counted[18] = 50;  // of fifty crops
    CTexCrops many;
    EXPECT_FALSE(many.LoadFromPointer(counted.data(), unsigned(counted.size())));
    ASSERT_NE(many.GetCropList(0), nullptr);
    EXPECT_FLOAT_EQ(many.GetCropList(0)->GetCropFromID(1)->left, 0.1f);
    EXPECT_FLOAT_EQ(many.GetCropList(0)->GetCropFromID(2)->right, 0.7f);

    // A name without its marker fails the list and the load; the picture id stays.
    std::vector<uint8_t> unmarked = bytes;
    // Payload offset 8 is the first marker byte of the name, right after the two counts and the
    // picture id.
    unmarked[16 + 8] = 'X';
    CTexCrops broken;
    EXPECT_FALSE(broken.LoadFromPointer(unmarked.data(), unsigned(unmarked.size())));
    ASSERT_NE(broken.GetCropList(0), nullptr);
    EXPECT_EQ(broken.GetCropList(0)->GetPictureID(), 5);
    EXPECT_EQ(broken.GetCropList(0)->GetTextureName(), nullptr);
    EXPECT_EQ(broken.GetTextureID(9), -1) << "the list after it is not read";
}

TEST(CsScene, InitializeMakesFamiliesAndBanksTogether)
{
    CScene s;
    s.Initialize(4);
    EXPECT_EQ(s.GetFamilyCount(), 4);
    EXPECT_EQ(s.GetAnimBankCount(), 4);
    EXPECT_EQ(s.GetAnimBank(3)->GetEndFrame(), 300);
    // Replaces the banks alone: their number drops from 4 to 1 while the four families stay.
    s.InitializeAnimBank(1);
    EXPECT_EQ(s.GetFamilyCount(), 4);
    EXPECT_EQ(s.GetAnimBankCount(), 1);
    s.Free();
    EXPECT_EQ(s.GetFamilyCount(), 0);
}

namespace {

// A track filled straight from keys, without a block.
template <class Track>
void fill(Track& t, const std::vector<cstest::Key>& keys, bool loop = false)
{
    // Has to come first, because it makes the key frames that GetKeyFrame then hands out for
    // writing.
    t.Initialize(int(keys.size()));
    t.SetLoopEnabled(loop);
    for (size_t i = 0; i < keys.size(); i++) {
        TKEYFRAME* k = t.GetKeyFrame(int(i));
        k->kind = keys[i].kind;
        // Copies the raw four bytes, so the same code serves float, int and colour tracks,
        // whichever member of value they read.
        memcpy(&k->value, &keys[i].value, 4);
        k->frame = keys[i].frame;
        k->slopeOut = keys[i].slopeOut;
        k->slopeIn = keys[i].slopeIn;
    }
}

// An independent reference for CalcHermite, computed in double and taking the end value before the
// start value just as that function does. The slopes are per frame while u runs from 0 to 1, hence
// the factor len. For t = 3 and len = 8, from 1 to 5 with slopes 0.5 and -0.25, u is 0.375 and the
// sum is 0.68359375 + 0.5859375 + 1.58203125 + 0.17578125 = 3.02734375.
float hermiteRef(float t, float len, float p1, float p0, float m0, float m1)
{
    // The cubic with p(0) = p0, p(1) = p1, p'(0) = m0 len, p'(1) = m1 len.
    const double u = t / len;
    const double h00 = 2 * u * u * u - 3 * u * u + 1, h10 = u * u * u - 2 * u * u + u;
    const double h01 = -2 * u * u * u + 3 * u * u, h11 = u * u * u - u * u;
    return float(h00 * p0 + h10 * m0 * len + h01 * p1 + h11 * m1 * len);
}

// One evaluation: the track's keys, the loop switch, the time asked for and the value wanted. The
// description serves both as failure message and as printed form of the case.
struct FloatCase {
    const char* what;
    std::vector<cstest::Key> keys;
    bool loop;
    float time;
    float want;
};

// Cases print as their description, so test names stay the same from run to run.
void PrintTo(const FloatCase& c, std::ostream* os)
{
    for (const char* p = c.what; *p; p++) {
        *os << (*p == ' ' ? '_' : *p);
    }
}

}  // namespace

class CsFloatTrack : public testing::TestWithParam<FloatCase> {};

TEST_P(CsFloatTrack, Evaluates)
{
    const FloatCase& c = GetParam();
    CKeyFrameFloat t;
    fill(t, c.keys, c.loop);
    // A value that no case wants, so a CalcFrame that returns true without writing is caught.
    float out = -999.0f;
    ASSERT_TRUE(t.CalcFrame(&out, c.time));
    EXPECT_NEAR(out, c.want, 1e-4f) << c.what;
}

// Looping wraps over the span between first and last key. With keys at 4 and 12 the span is 8, so
// time 25 becomes 4 + (21 mod 8) = 9, where the value is 5. With the last key at 0 nothing wraps
// and the last value holds. A constant key still gives 4 at 9.9, just before the next key. The
// Hermite case takes its wanted value from CalcHermite itself, with t = 5 - 2 = 3, so it checks
// the choice of segment and arguments, while the next test checks the formula.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsFloatTrack,
    testing::Values(FloatCase{"one key before its frame", {fkey(1, 3.0f, 10)}, false, 0.0f, 3.0f},
                    FloatCase{"one key after its frame", {fkey(1, 3.0f, 10)}, false, 50.0f, 3.0f},
                    FloatCase{"linear", {fkey(1, 0.0f, 0), fkey(1, 10.0f, 10)}, false, 2.5f, 2.5f},
                    FloatCase{"constant", {fkey(2, 4.0f, 0), fkey(1, 10.0f, 10)}, false, 9.9f, 4.0f},
                    FloatCase{"past the last key", {fkey(1, 0.0f, 0), fkey(1, 10.0f, 10)}, false, 11.0f, 10.0f},
                    FloatCase{"loop wraps 25 to 5", {fkey(1, 0.0f, 0), fkey(1, 10.0f, 10)}, true, 25.0f, 5.0f},
                    FloatCase{"loop from a later first key",
                              {fkey(1, 0.0f, 4), fkey(1, 8.0f, 12)},
                              true,
                              25.0f,
                              5.0f},
                    FloatCase{"no wrap when the last key is at 0",
                              {fkey(1, 1.0f, -4), fkey(1, 2.0f, 0)},
                              true,
                              3.0f,
                              2.0f},
                    FloatCase{"no wrap without loop", {fkey(1, 0.0f, 0), fkey(1, 10.0f, 10)}, false, 25.0f, 10.0f},
                    FloatCase{"unknown kind passed over",
                              {fkey(1, 0.0f, 0), fkey(0, 100.0f, 4), fkey(1, 10.0f, 10), fkey(1, 20.0f, 20)},
                              false,
                              6.0f,
                              6.0f},
                    FloatCase{"hermite",
                              {fkey(3, 1.0f, 2, 0.5f, -0.25f), fkey(1, 5.0f, 10)},
                              false,
                              5.0f,
                              CalcHermite(3.0f, 8.0f, 5.0f, 1.0f, 0.5f, -0.25f)},
                    FloatCase{"linear segment", {fkey(1, 1.0f, 2), fkey(1, 5.0f, 10)}, false, 5.0f,
                              CalcLinear(3.0f, 8.0f, 5.0f, 1.0f)}));

TEST(CsKeyFrames, LinearAndHermiteSegmentFormulas)
{
    struct Case {
        float t, length, to, from, slopeOut, slopeIn;
    };
    // The first two rows sit on the ends of one segment, where the curve has to give exactly the
    // start value 1 and the end value 5, whatever the slopes are.
    const Case cases[] = {{0.0f, 8.0f, 5.0f, 1.0f, 0.5f, -0.25f}, {8.0f, 8.0f, 5.0f, 1.0f, 0.5f, -0.25f},
                          {3.0f, 8.0f, 5.0f, 1.0f, 0.5f, -0.25f}, {4.0f, 8.0f, 5.0f, 1.0f, 0.0f, 0.0f},
                          {0.5f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f},   {2.0f, 10.0f, -3.0f, 7.0f, 2.0f, 1.0f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(CalcHermite(c.t, c.length, c.to, c.from, c.slopeOut, c.slopeIn),
                    hermiteRef(c.t, c.length, c.to, c.from, c.slopeOut, c.slopeIn), 1e-4f)
            << c.t << " of " << c.length;
        EXPECT_NEAR(CalcLinear(c.t, c.length, c.to, c.from), c.from + (c.to - c.from) * c.t / c.length, 1e-5f);
    }
    EXPECT_FLOAT_EQ(CalcLinear(2.5f, 10.0f, 10.0f, 0.0f), 2.5f);
    EXPECT_FLOAT_EQ(CalcHermite(4.0f, 8.0f, 5.0f, 1.0f, 0.0f, 0.0f), 3.0f) << "flat ends meet half way";
    // Both ends are 0, so only the starting slope contributes: 0.125 - 0.5 + 0.5 = 0.125.
    EXPECT_FLOAT_EQ(CalcHermite(0.5f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f), 0.125f);
}

TEST(CsKeyFrames, IntAndColourTracks)
{
    CKeyFrameInt it;
    int v = 77;
    EXPECT_FALSE(it.CalcFrame(&v, 1.0f)) << "no keys";
    EXPECT_EQ(v, 77);
    // At frame 3 of 4 the value is -10 x 3 / 4 = -7.5. Rounding down would give -8, so a negative
    // value is needed to tell the two apart.
    fill(it, {ikey(1, 0, 0), ikey(1, -10, 4)});
    ASSERT_TRUE(it.CalcFrame(&v, 3.0f));
    EXPECT_EQ(v, -7) << "-7.5 cut toward zero";

    CKeyFrameColor ct;
    fill(ct, {ckey(1, 0, 100, 255, 10, 0), ckey(1, 255, 0, 0, 11, 2)});
    TCOLOR c{};
    ASSERT_TRUE(ct.CalcFrame(&c, 1.0f));
    // Half way between 0 and 255 lies 127.5, and the fraction is dropped. The same holds for blue
    // on its way down, and for alpha, where 10.5 becomes 10.
    EXPECT_EQ(c.r, 127);
    EXPECT_EQ(c.g, 50);
    EXPECT_EQ(c.b, 127);
    EXPECT_EQ(c.a, 10);
    // A Hermite colour key is passed over: the next handled segment decides.
    CKeyFrameColor hc;
    // Time 5 lies before the constant key at 10, yet its colour is the answer, because the segment
    // starting at 0 is not handled.
    fill(hc, {ckey(3, 0, 0, 0, 0, 0), ckey(2, 9, 9, 9, 9, 10), ckey(1, 50, 50, 50, 50, 20)});
    ASSERT_TRUE(hc.CalcFrame(&c, 5.0f));
    EXPECT_EQ(c.r, 9);
}

// A key's value is an index into the pattern list, a pattern names a picture and a crop id, and
// the texture result is the index of that picture's crop list. So picture 20 gives texture 0,
// picture 30 gives 1, and picture 99 has no list. The calls share crop and tex, so their order
// matters.
TEST(CsKeyFrames, PatternTrackGivesCropsAndTextures)
{
    std::vector<uint8_t> bytes = cstest::cropBlock({{20, "a", {{1, 0.0f, 0.0f, 0.5f, 0.5f}, {2, 0.5f, 0.0f, 1.0f, 0.5f}}},
                                                    {30, "b", {{1, 0.0f, 0.5f, 0.5f, 1.0f}}}});
    CTexCrops crops(bytes.data());
    CPatternList patterns;
    patterns.Initialize(4);
    *patterns.GetPattern(0) = TPATTERN{20, 1};
    *patterns.GetPattern(1) = TPATTERN{20, 2};
    *patterns.GetPattern(2) = TPATTERN{30, 1};
    *patterns.GetPattern(3) = TPATTERN{99, 1};
    CKeyFrameInt t;
    TCROPDATA crop{-1, -1, -1, -1};
    int tex = -5;
    // The track has no keys yet; the next failing call has keys but no crop lists.
    EXPECT_FALSE(t.CalcCrop(&crop, &tex, &crops, &patterns, 0.0f));
    fill(t, {ikey(2, 0, 0), ikey(1, 2, 10), ikey(1, 1, 20), ikey(2, 3, 30), ikey(2, 7, 40)});
    EXPECT_FALSE(t.CalcCrop(&crop, &tex, nullptr, &patterns, 0.0f));
    ASSERT_TRUE(t.CalcCrop(&crop, &tex, &crops, &patterns, 5.0f));
    EXPECT_EQ(tex, 0);
    EXPECT_FLOAT_EQ(crop.right, 0.5f);
    // Linear from pattern 2 (list 1) to pattern 1 (list 0), at a quarter.
    ASSERT_TRUE(t.CalcCrop(&crop, &tex, &crops, &patterns, 12.5f));
    EXPECT_EQ(tex, 1) << "the texture of the segment's first key";
    // The start crop is 0, 0.5, 0.5, 1 and the end crop 0.5, 0, 1, 0.5. A quarter of the way adds
    // 0.125 to left and right and takes 0.125 from top and bottom.
    EXPECT_FLOAT_EQ(crop.left, 0.125f);
    EXPECT_FLOAT_EQ(crop.top, 0.375f);
    EXPECT_FLOAT_EQ(crop.right, 0.625f);
    EXPECT_FLOAT_EQ(crop.bottom, 0.875f);
    // Towards a pattern whose picture has no list: crop kept, texture -1.
    ASSERT_TRUE(t.CalcCrop(&crop, &tex, &crops, &patterns, 25.0f));
    EXPECT_EQ(tex, -1);
    // Still the value from the call at 12.5, which shows that this call did not write the crop.
    EXPECT_FLOAT_EQ(crop.left, 0.125f);
    // A constant key without a list, then an index past the patterns: nothing.
    tex = 4;
    ASSERT_TRUE(t.CalcCrop(&crop, &tex, &crops, &patterns, 35.0f));
    EXPECT_EQ(tex, -1);
    // Set again because the call before left -1; a tex still at 4 afterwards shows that it was not
    // written.
    tex = 4;
    // Time 45 is past the last key, whose value 7 lies outside the four patterns. The call still
    // returns true.
    ASSERT_TRUE(t.CalcCrop(&crop, &tex, &crops, &patterns, 45.0f));
    EXPECT_EQ(tex, 4);
}

// A track can have a count above zero and no key storage, so evaluation must not rely on the count
// alone.
TEST(CsKeyFrames, FreedTrackIsNotEvaluated)
{
    CKeyFrameFloat t;
    fill(t, {fkey(1, 1.0f, 0)});
    t.Free();
    EXPECT_EQ(t.GetCount(), 1) << "the count stays until the track is initialised again";
    EXPECT_EQ(t.GetKeyFrame(0), nullptr);
    float v = 0.0f;
    EXPECT_FALSE(t.CalcFrame(&v, 0.0f));
}
