// The texture containers and the texture system on the test display: textures
// from texture data and "HTTB" tables, surfaces from format words, memory and
// texture slots, shared units, background loading and a textured draw.
#include <gtest/gtest.h>

// Drives the texture containers, their shared units and the texture system against a real GL
// context, comparing what the objects report with what GL holds. Helpers build chunked texture
// data in memory, the containers turn it into reference-counted units listed by the current
// texture system, and texels are read back from GL. The fixtures note the unit count after the
// start and expect it again at the end, so a test has to delete its containers first. Failures are
// checked through the last reported code, which a later report replaces. The define must precede
// the GL headers, because glext.h declares its prototypes only when it is set.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/hy_objmanager.h"
#include "graphics/hy_texture.h"
#include "graphics/kf_varn/kf_notify.h"
#include "graphics/varn/hy_texsystem_varn.h"
#include "tests/graphics/hy_system_fixture.h"
#include "tests/graphics/tex_dds_writer.h"
#include "tests/system/iz_print_capture.h"

namespace {

using textest::DdsLayout;

// 1 MiB. gameConfiguration() leaves textureHeapSize at zero, so the fixture sets it; the
// background-loading tests measure the copies of pending files in this heap.
const uint32_t TEXTURE_HEAP_SIZE = 1 << 20;

DdsLayout rgba(uint32_t w, uint32_t h) { return textest::rgbaLayout(w, h); }

// Texture data of count "DSCK" chunks behind "DDM " and "GBIX"; the DDS files
// of chunk i are written with seed i + 1.
std::vector<uint8_t> multiTextureData(uint16_t count, unsigned chunks, std::vector<textest::DdsFile>* files) {
    // The count in the header and the number of chunks appended are independent, so
    // multiTextureData(3, 2, nullptr) promises three textures and delivers two. The GBIX payload
    // is eight zero bytes, which makes that chunk 16 bytes long.
    std::vector<uint8_t> data = textest::countChunk("DDM ", count);
    textest::append(data, textest::chunk("GBIX", std::vector<uint8_t>(8, 0)));
    for (unsigned i = 0; i < chunks; i++) {
        // A different seed per chunk gives the files different texels, which lets a test tell
        // which chunk ended up in which slot.
        textest::DdsFile file = textest::writeDds(rgba(4, 4), i + 1);
        textest::append(data, textest::dsckChunk(file.bytes));
        if (files) {
            files->push_back(file);
        }
    }
    return data;
}

using textest::lastHyCode;

// The first texel of a texture's level 0 as BGRA bytes.
uint32_t firstTexel(unsigned name) {
    // glGetTexImage writes the whole level, not one texel, so the buffer has to hold it: level 0
    // may be at most 64 x 64. The call leaves the texture bound to GL_TEXTURE_2D.
    std::vector<uint32_t> texels(64 * 64, 0);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // This format and type pack a texel as 0xAARRGGBB, which on a little-endian machine is the
    // byte order B, G, R, A of the DDS files, so the result compares directly with fileTexel().
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());
    return texels[0];
}

// Reads the first texel of a DDS file as it lies in memory. The pixels follow the 4-byte magic and
// the 124-byte header, hence offset 128; memcpy avoids an unaligned read.
uint32_t fileTexel(const textest::DdsFile& file) {
    uint32_t texel;
    std::memcpy(&texel, file.bytes.data() + 128, 4);
    return texel;
}

// Runs each test on a freshly started system with a texture heap and checks for leaked units
// afterwards.
class HyTextureTest : public hytest::SystemFixture {
protected:
    void SetUp() override {
        SystemFixture::SetUp();
        HySystemConfigure c = hytest::gameConfiguration();
        c.textureHeapSize = TEXTURE_HEAP_SIZE;
        ASSERT_EQ(start(c), 1);
        ASSERT_NE(_hy_texture_current_system, nullptr);
        // Taken after the start, so units that already exist at that point are not charged to the
        // test. Later expectations are written as baseUnits_ plus the units the test made.
        baseUnits_ = _hyTextureSystemGetTextureCount();
    }
    void TearDown() override {
        // The checks have to come before SystemFixture::TearDown(), which finishes the system they
        // ask for its units.
        expectUnitCountMatchesList();
        EXPECT_EQ(_hyTextureSystemGetTextureCount(), baseUnits_) << "every unit made by the test is gone";
        SystemFixture::TearDown();
    }
    // Deletes a container the way the game does: Destroy, then a frame end.
    void destroy(HyContainer* container) {
        // Destroy() is followed by a run of the object manager's server, and only then are the
        // units expected to be gone. The pointer must not be used after this call.
        container->Destroy();
        _hyObjectManagerServer();
        expectUnitCountMatchesList();
    }
    // Walks the unit list by index until it yields null and compares the length with the
    // separately reported count. A unit that left one but not the other shows up here.
    void expectUnitCountMatchesList() {
        int listed = 0;
        while (_hyTextureSystemGetTextureUnit(listed)) {
            listed++;
        }
        EXPECT_EQ(_hyTextureSystemGetTextureCount(), listed);
    }
    // Unit count right after the start; TearDown() expects to find it again.
    int baseUnits_ = 0;
};

}  // namespace

// Covers the plain path: three chunks become three units in chunk order, and setting the texture
// up makes its list the current one.
TEST_F(HyTextureTest, TextureDataMakesOneUnitPerChunk) {
    std::vector<textest::DdsFile> files;
    std::vector<uint8_t> data = multiTextureData(3, 3, &files);
    HyTexture* texture = new HyTexture(data.data(), unsigned(data.size()));
    ASSERT_TRUE(texture->TestStatus(IZ_STATUS_READY));
    EXPECT_EQ(texture->GetTypeTag(), HY_TAG_TEXTURE);
    ASSERT_EQ(texture->GetCount(), 3);
    EXPECT_EQ(_hyTextureSystemGetTextureCount(), baseUnits_ + 3);
    expectUnitCountMatchesList();
    ASSERT_EQ(texture->GetTextureList()->count, 3);
    for (int i = 0; i < 3; i++) {
        HyTextureUnit* unit = texture->_getTextureUnit(i);
        ASSERT_NE(unit, nullptr);
        // One reference, held by the texture alone. Surfaces and table textures that share a unit
        // raise this number in the tests below.
        EXPECT_EQ(unit->GetReferenceCount(), 1);
        EXPECT_EQ(texture->GetTextureInfo(i)->texname, unit->_getTexInfo()->texname);
        EXPECT_EQ(firstTexel(unit->_getTexInfo()->texname), fileTexel(files[i])) << "unit " << i << " from chunk " << i;
    }
    // Valid slots are 0 to 2, so index 3 is the first one past the end and gives null instead of
    // an entry.
    EXPECT_EQ(texture->GetTextureInfo(3), nullptr);
    // _setup() publishes the texture's list through nngCurrentTextureList. That global would
    // dangle after the deletion, which is why the last check wants it null.
    EXPECT_EQ(texture->_setup(0), 1);
    EXPECT_EQ(nngCurrentTextureList, texture->GetTextureList());
    EXPECT_EQ(texture->GetListCurrent(), 1);
    destroy(texture);
    EXPECT_EQ(nngCurrentTextureList, nullptr) << "a deleted list is not left current";
}

// Separates three outcomes of bad texture data: an empty texture that is neither ready nor failed,
// a failed texture, and a ready texture whose one unit has no storage because its file was
// refused.
TEST_F(HyTextureTest, TextureDataFailuresAndEmptyData) {
    textest::DdsFile dds = textest::writeDds(rgba(4, 4));
    std::vector<uint8_t> gbixThenJunk = textest::chunk("GBIX", std::vector<uint8_t>(8, 0));
    textest::append(gbixThenJunk, textest::chunk("JUNK", std::vector<uint8_t>(8, 0)));
    std::vector<uint8_t> shortDds = dds.bytes;
    // Cuts eight bytes off the end, so the pixels the header describes run past the size given to
    // the constructor.
    shortDds.resize(shortDds.size() - 8);
    std::vector<uint8_t> chunkTooShort = textest::dsckChunk(dds.bytes);
    // The word at offset 4 is the chunk's size. It is set 16 bytes below the payload of 8 bytes
    // plus the file, while the memory itself stays complete, so the file overruns its chunk but
    // not the buffer.
    textest::putWord(chunkTooShort, 4, uint32_t(8 + dds.bytes.size() - 16));

    // The first chunk is good and the second has the right contents under a wrong tag, so one unit
    // exists when the load fails.
    std::vector<uint8_t> junkSecond = textest::countChunk("DDM ", 2);
    textest::append(junkSecond, textest::dsckChunk(dds.bytes));
    textest::append(junkSecond, textest::chunk("JUNK", dds.bytes));
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        bool ready;
        bool failed;
        int count;  // -1: not checked
        int code;   // the last report; 0: not checked
        int units;  // units left while the texture lives
    };
    // The units column counts what a texture still holds after a failure. With a count of 3 but
    // two chunks, two units were made before the data ran out, and they live until the texture is
    // deleted.
    const Case cases[] = {
        {"DDM count 0", textest::countChunk("DDM ", 0), false, false, 0, 37, 0},
        {"unknown first tag", textest::chunk("HTEX", dds.bytes), false, true, 0, 28, 0},
        {"no texture chunk", gbixThenJunk, false, true, 0, 28, 0},
        {"fewer chunks than the count", multiTextureData(3, 2, nullptr), false, true, -1, 28, 2},
        {"second chunk's tag refused", junkSecond, false, true, -1, 36, 1},
        {"a file past its memory is refused", shortDds, true, false, 1, 28, 1},
        {"a file past its chunk is refused", chunkTooShort, true, false, 1, 28, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int level = 0;
        HyTexture* texture = new HyTexture(c.data.data(), unsigned(c.data.size()));
        EXPECT_EQ(texture->TestStatus(IZ_STATUS_READY), c.ready);
        EXPECT_EQ(texture->TestStatus(IZ_STATUS_ERROR), c.failed);
        // A load that breaks off halfway has -1 here, and its slot count is left unchecked.
        if (c.count >= 0) {
            EXPECT_EQ(texture->GetCount(), c.count);
        }
        EXPECT_EQ(lastHyCode(&level), c.code);
        // Code 37 belongs to the empty texture. It is reported at level 1, and setting the texture
        // up afterwards returns 0 with code 48, as there is no slot to make current.
        if (c.code == 37) {
            EXPECT_EQ(level, 1);
            EXPECT_EQ(texture->_setup(0), 0) << "no slots";
            EXPECT_EQ(lastHyCode(), 48);
        }
        EXPECT_EQ(_hyTextureSystemGetTextureCount(), baseUnits_ + c.units);
        if (c.ready) {
            // A refused file still leaves a GL name in the slot, so the name can be bound, but
            // level 0 has width 0 because no image was uploaded.
            glBindTexture(GL_TEXTURE_2D, texture->GetTextureInfo(0)->texname);
            GLint width = -1;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
            EXPECT_EQ(width, 0) << "no storage for a refused file";
        }
        {
            // The texture frees only the slots it made: nothing for refused data.
            IzPrintCapture capture;
            // Deleting inside the capture's scope catches any text printed while the slots are
            // freed; even a partly loaded texture must go silently.
            destroy(texture);
            EXPECT_EQ(capture.text(), "");
        }
        EXPECT_EQ(_hyTextureSystemGetTextureCount(), baseUnits_);
    }
}

namespace {

// A base texture of 4 slots and a common table of 7 whose entries 0 and 5 are
// set (2 and 4 slots).
class HyTextureTableTest : public HyTextureTest {
protected:
    // All the textures are made after the base fixture has noted its unit count, so their 4 + 2 +
    // 4 = 10 units come on top of baseUnits_.
    void SetUp() override {
        HyTextureTest::SetUp();
        baseData_ = multiTextureData(4, 4, nullptr);
        common0Data_ = multiTextureData(2, 2, nullptr);
        common5Data_ = multiTextureData(4, 4, nullptr);
        base_ = new HyTexture(baseData_.data(), unsigned(baseData_.size()));
        common_[0] = new HyTexture(common0Data_.data(), unsigned(common0Data_.size()));
        common_[5] = new HyTexture(common5Data_.data(), unsigned(common5Data_.size()));
        ASSERT_TRUE(base_->TestStatus(IZ_STATUS_READY));
    }
    // The shared textures go before the parent's TearDown(), which expects the unit count to be
    // back at baseUnits_.
    void TearDown() override {
        destroy(base_);
        destroy(common_[0]);
        destroy(common_[5]);
        HyTextureTest::TearDown();
    }
    // Source bytes of the three textures, kept as members so that they last as long as the
    // textures made from them.
    std::vector<uint8_t> baseData_, common0Data_, common5Data_;
    HyTexture* base_ = nullptr;
    // Entries 1 to 4 and 6 stay null, which gives the tests empty places in the common table.
    HyTexture* common_[7] = {};
};

}  // namespace

// Shows how a reference word is resolved. In 0x01050003 the top byte 01 selects the common table,
// 05 is the entry and 0003 the slot; 0x00000002 has a zero top byte and means slot 2 of the base.
TEST_F(HyTextureTableTest, ReferencesPickSlotsOfTheBaseOrACommonTexture) {
    // The same table without entry 5. A reference to an empty entry, or to one past the table's
    // length, falls back to slot 0 of common texture 0 and drops the slot number it asked for.
    HyTexture* withoutFive[7] = {common_[0], nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    struct Case {
        const char* name;
        uint32_t ref;
        HyTexture** common;
        int commonCount;
        HyTexture* expectTexture;
        int expectSlot;
    };
    const Case cases[] = {
        {"common texture 5 slot 3", 0x01050003, common_, 7, common_[5], 3},
        {"entry 5 empty: common 0 slot 0", 0x01050003, withoutFive, 7, common_[0], 0},
        {"table of 5: common 0 slot 0", 0x01050003, common_, 5, common_[0], 0},
        {"base slot 2", 0x00000002, common_, 7, base_, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first entry is the constant reference 1, slot 1 of the base, so each case also shows
        // that base and common references can stand side by side in one table.
        std::vector<uint8_t> table = textest::tableChunk({1, c.ref});
        HyTextureUnit* expect = c.expectTexture->_getTextureUnit(c.expectSlot);
        // Read before the texture is made, so the check is for one reference more and, after the
        // deletion, one less, whatever the unit's starting number.
        const int refs = expect->GetReferenceCount();
        HyTexture* texture = new HyTexture(table.data(), base_, c.common, c.commonCount, unsigned(table.size()));
        ASSERT_TRUE(texture->TestStatus(IZ_STATUS_READY));
        ASSERT_EQ(texture->GetCount(), 2);
        EXPECT_EQ(texture->_getTextureUnit(0), base_->_getTextureUnit(1));
        // The very same unit object is expected, not a duplicate: a table texture shares units and
        // owns none of its own.
        EXPECT_EQ(texture->_getTextureUnit(1), expect);
        EXPECT_EQ(texture->GetTextureInfo(1)->texname, c.expectTexture->GetTextureInfo(c.expectSlot)->texname);
        EXPECT_EQ(expect->GetReferenceCount(), refs + 1);
        destroy(texture);
        EXPECT_EQ(expect->GetReferenceCount(), refs);
    }
}

// Tells tables that fail the texture from those that leave it empty without an error. In both
// cases it is not ready.
TEST_F(HyTextureTableTest, BadTablesFailOrStayEmpty) {
    std::vector<uint8_t> badTag = textest::tableChunk({0});
    std::memcpy(badTag.data(), "HTTX", 4);
    // Five entries against a base of four slots. This reports 47 but leaves an empty texture
    // without the error status, unlike a single slot number that is out of range.
    std::vector<uint8_t> longTable = textest::tableChunk({0, 1, 2, 3, 0});
    std::vector<uint8_t> pastBase = textest::tableChunk({9});
    // Entry 5 exists but has four slots, so slot 9 is refused with 47. The fallback to common
    // texture 0 covers a missing entry, not a bad slot in a present one.
    std::vector<uint8_t> pastCommon = textest::tableChunk({0x01050009});
    std::vector<uint8_t> empty = textest::tableChunk({});
    // The bytes are a valid table; the case passes a size one byte short, so its last entry
    // crosses the end of the memory.
    std::vector<uint8_t> truncated = textest::tableChunk({0, 1, 2});
    struct Case {
        const char* name;
        const std::vector<uint8_t>* table;
        unsigned size;
        HyTexture** common;
        bool failed;
        int code;
    };
    const Case cases[] = {
        {"not HTTB", &badTag, unsigned(badTag.size()), common_, true, 28},
        {"table longer than the base", &longTable, unsigned(longTable.size()), nullptr, false, 47},
        {"slot past the base", &pastBase, unsigned(pastBase.size()), common_, true, 47},
        {"slot past the common texture", &pastCommon, unsigned(pastCommon.size()), common_, true, 47},
        {"table of 0", &empty, unsigned(empty.size()), common_, false, 0},
        {"table past the memory", &truncated, unsigned(truncated.size() - 1), common_, true, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept for the empty table, which must report nothing: there the last code has to be the
        // one left by whatever ran before.
        const int before = _hyNotifyGetLast(nullptr, nullptr);
        // Exactly c.size bytes are handed over, not the vector's full length, so the truncated
        // table really ends early.
        textest::GuardedBytes memory(c.table->data(), c.size);
        HyTexture* texture = new HyTexture(memory.data(), base_, c.common, 7, memory.size());
        EXPECT_EQ(texture->TestStatus(IZ_STATUS_ERROR), c.failed);
        EXPECT_FALSE(texture->TestStatus(IZ_STATUS_READY));
        if (!c.failed) {
            EXPECT_EQ(texture->GetCount(), 0);
        }
        if (c.code) {
            EXPECT_EQ(lastHyCode(), c.code);
        } else {
            EXPECT_EQ(_hyNotifyGetLast(nullptr, nullptr), before);
        }
        destroy(texture);
    }
    // With neither a base nor a common table there is nothing to refer to. Even the empty table,
    // accepted above, is then an error with code 48.
    HyTexture* neither = new HyTexture(empty.data(), nullptr, nullptr, 0);
    EXPECT_TRUE(neither->TestStatus(IZ_STATUS_ERROR));
    EXPECT_EQ(lastHyCode(), 48);
    destroy(neither);
}

// Units live by reference count: a surface made from a slot keeps its unit and GL texture after
// the texture that loaded it is gone.
TEST_F(HyTextureTest, SurfaceFromASlotKeepsTheUnitAliveAfterTheTexture) {
    std::vector<uint8_t> data = multiTextureData(2, 2, nullptr);
    HyTexture* texture = new HyTexture(data.data(), unsigned(data.size()));
    HyTextureSurface* surface = new HyTextureSurface(texture, 1);
    ASSERT_TRUE(surface->TestStatus(IZ_STATUS_READY));
    EXPECT_EQ(surface->GetTypeTag(), HY_TAG_TEXTURE_SURFACE);
    HyTextureUnit* unit = surface->GetUnit();
    ASSERT_EQ(unit, texture->_getTextureUnit(1));
    // One reference from the texture's slot and one from the surface.
    EXPECT_EQ(unit->GetReferenceCount(), 2);
    const unsigned name = surface->_getTexName();
    ASSERT_NE(name, 0u);
    // A surface that borrows a unit from a slot has an empty list of its own, unlike the surfaces
    // made from a format word further down, whose list has one entry.
    EXPECT_EQ(surface->GetTextureList()->count, 0);
    destroy(texture);
    EXPECT_EQ(_hyTextureSystemGetTextureCount(), baseUnits_ + 1) << "the slot-0 unit went, the shared one stays";
    EXPECT_EQ(unit->GetReferenceCount(), 1);
    EXPECT_EQ(glIsTexture(name), GL_TRUE);
    EXPECT_EQ(surface->_getTexName(), name);
    destroy(surface);
    // The surface held the last reference, so deleting it releases the GL name as well.
    EXPECT_EQ(glIsTexture(name), GL_FALSE);

    HyTexture* none = new HyTexture(data.data(), unsigned(data.size()));
    // The texture has slots 0 and 1, so -1 and 2 are the nearest indices outside on either side.
    // The constructor reports 47, and setting up the failed surface then gives 49.
    for (int index : {-1, 2}) {
        HyTextureSurface* bad = new HyTextureSurface(none, index);
        EXPECT_TRUE(bad->TestStatus(IZ_STATUS_ERROR));
        EXPECT_EQ(lastHyCode(), 47);
        EXPECT_EQ(bad->_setup(0), 0);
        EXPECT_EQ(lastHyCode(), 49);
        destroy(bad);
    }
    destroy(none);
}

// Replacing a slot's unit makes the list stale until the next _setup(), but putting in the unit
// that is already there changes neither the flag nor the reference count.
TEST_F(HyTextureTest, ChangeTextureBySurfaceSwapsUnitsAndKeepsTheFlagForTheSameOne) {
    std::vector<uint8_t> data = multiTextureData(2, 2, nullptr);
    textest::DdsFile other = textest::writeDds(rgba(8, 8), 9);
    HyTexture* texture = new HyTexture(data.data(), unsigned(data.size()));
    HyTextureSurface* same = new HyTextureSurface(texture, 0);
    HyTextureSurface* fresh = new HyTextureSurface(other.bytes.data(), unsigned(other.bytes.size()));
    ASSERT_TRUE(fresh->TestStatus(IZ_STATUS_READY));
    ASSERT_EQ(texture->_setup(0), 1);
    ASSERT_EQ(texture->GetListCurrent(), 1);

    EXPECT_EQ(texture->ChangeTextureBySurface(same, 0), 1);
    EXPECT_EQ(texture->GetListCurrent(), 1) << "the unit already in the slot";
    EXPECT_EQ(same->GetUnit()->GetReferenceCount(), 2);

    HyTextureUnit* old = texture->_getTextureUnit(1);
    EXPECT_EQ(texture->ChangeTextureBySurface(fresh, 1), 1);
    // The entry now names another GL texture than the one set up, so the list no longer counts as
    // current.
    EXPECT_EQ(texture->GetListCurrent(), 0);
    EXPECT_EQ(texture->_getTextureUnit(1), fresh->GetUnit());
    EXPECT_EQ(texture->GetTextureInfo(1)->texname, fresh->_getTexName());
    EXPECT_EQ(fresh->GetUnit()->GetReferenceCount(), 2);
    // Two units from the data plus one from the fresh surface make three; the unit replaced in
    // slot 1 had no other holder and is gone, which leaves two.
    EXPECT_EQ(_hyTextureSystemGetTextureCount(), baseUnits_ + 2) << "the replaced unit had no other user";
    expectUnitCountMatchesList();
    (void)old;

    // Slots 0 and 1 exist, so 2 and -1 are refused with 0.
    EXPECT_EQ(texture->ChangeTextureBySurface(fresh, 2), 0);
    EXPECT_EQ(texture->ChangeTextureBySurface(fresh, -1), 0);
    destroy(same);
    destroy(fresh);
    destroy(texture);
}

// Follows a queued load step by step: the slots show the dummy texture first, one unit is uploaded
// per server run, and _setup() brings the real names into the list.
TEST_F(HyTextureTest, BackgroundLoadingUploadsOneUnitPerServerRun) {
    // Background loading must be on before the texture is made, since the constructor then queues
    // the units instead of uploading them at once.
    ASSERT_EQ(HyTextureSystemSetLoadBackGroundEnable(1), 1);
    ASSERT_EQ(HyTextureSystemSetLoadBackGroundCopy(0), 0);
    std::vector<textest::DdsFile> files;
    std::vector<uint8_t> data = multiTextureData(2, 2, &files);
    const std::vector<uint8_t> original = data;
    const unsigned dummy = HyNnGetDummyTextureName();
    HyTexture* texture = new HyTexture(data.data(), unsigned(data.size()));
    ASSERT_TRUE(texture->TestStatus(IZ_STATUS_READY));
    EXPECT_EQ(texture->GetTextureInfo(0)->texname, dummy);
    EXPECT_EQ(texture->GetTextureInfo(1)->texname, dummy);
    EXPECT_EQ(HyTextureSystemGetServerBusy(), 1);
    // The first file starts at offset 44: 12 bytes of count chunk, 16 of GBIX, and 16 in front of
    // the file in its own chunk. With copying off the unit points there, so the caller must keep
    // the data until the upload.
    EXPECT_EQ(texture->_getTextureUnit(0)->GetPendingMemory(), data.data() + 12 + 16 + 16)
        << "without copying the caller's memory is uploaded later";

    ASSERT_EQ(HyTextureSystemServerExecute(), 1);
    EXPECT_EQ(texture->_getTextureUnit(0)->IsLoaded(), 1);
    EXPECT_EQ(texture->_getTextureUnit(1)->IsLoaded(), 0);
    EXPECT_EQ(HyTextureSystemGetServerBusy(), 1);
    EXPECT_EQ(texture->GetTextureInfo(0)->texname, dummy) << "until the list is set up";
    // An upload alone does not touch the list. _setup() refreshes the entries from the units, and
    // the list stays not current while unit 1 is still pending.
    ASSERT_EQ(texture->_setup(0), 1);
    EXPECT_NE(texture->GetTextureInfo(0)->texname, dummy);
    EXPECT_EQ(texture->GetTextureInfo(1)->texname, dummy);
    EXPECT_EQ(texture->GetListCurrent(), 0);

    ASSERT_EQ(HyTextureSystemServerExecute(), 1);
    EXPECT_EQ(HyTextureSystemGetServerBusy(), 0);
    ASSERT_EQ(texture->_setup(0), 1);
    EXPECT_EQ(texture->GetListCurrent(), 1);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(firstTexel(texture->GetTextureInfo(i)->texname), fileTexel(files[i])) << i;
    }
    EXPECT_EQ(data, original) << "the caller's memory is only read";
    destroy(texture);
    // Puts both switches back: loading at once, and copying on, which is the state at the start.
    HyTextureSystemSetLoadBackGroundEnable(0);
    HyTextureSystemSetLoadBackGroundCopy(1);
}

// With copying on, the caller may reuse its memory right after the constructor; the copy lives in
// the texture heap until the upload or until the unit is deleted.
TEST_F(HyTextureTest, BackgroundCopyIsFreedAfterTheUploadOrWithTheTexture) {
    ASSERT_EQ(HyTextureSystemSetLoadBackGroundEnable(1), 1);
    EXPECT_EQ(HyTextureSystemGetLoadBackGroundCopy(), 1) << "copying is on from the start";
    IzHeapStatus before;
    ASSERT_EQ(HyTextureSystemGetHeapStatus(&before), 1);
    std::vector<textest::DdsFile> files;
    std::vector<uint8_t> data = multiTextureData(2, 2, &files);
    HyTexture* texture = new HyTexture(data.data(), unsigned(data.size()));
    IzHeapStatus during;
    HyTextureSystemGetHeapStatus(&during);
    // At least the size of two files; the comparison is not exact because the heap may count more
    // than the bytes asked for.
    EXPECT_GE(during.usedBytes, before.usedBytes + 2 * unsigned(files[0].bytes.size()));
    const void* copy = texture->_getTextureUnit(0)->GetPendingMemory();
    EXPECT_NE(copy, nullptr);
    EXPECT_NE(copy, data.data() + 12 + 16 + 16);
    // Overwrites the caller's memory before anything is uploaded, so the texel check below can
    // succeed only if the upload reads the copy.
    std::fill(data.begin(), data.end(), 0);  // the copy is what gets uploaded

    // Drains the whole queue in one call, where HyTextureSystemServerExecute() takes one unit per
    // run.
    HyTextureSystemLoadBackGroundFlush();
    EXPECT_EQ(HyTextureSystemGetServerBusy(), 0);
    IzHeapStatus after;
    HyTextureSystemGetHeapStatus(&after);
    EXPECT_EQ(after.usedBytes, before.usedBytes);
    // Needed before reading the names, as the list entries still hold the dummy texture until the
    // set-up.
    texture->_setup(0);
    EXPECT_EQ(firstTexel(texture->GetTextureInfo(1)->texname), fileTexel(files[1]));
    destroy(texture);

    std::vector<uint8_t> again = multiTextureData(2, 2, nullptr);
    HyTexture* queued = new HyTexture(again.data(), unsigned(again.size()));
    EXPECT_EQ(HyTextureSystemGetServerBusy(), 1);
    // Deleted while both units are still queued. They must leave the queue and give back their
    // copies, or a later server run would work on freed units.
    destroy(queued);
    EXPECT_EQ(HyTextureSystemGetServerBusy(), 0) << "deleted units leave the queue";
    HyTextureSystemGetHeapStatus(&after);
    EXPECT_EQ(after.usedBytes, before.usedBytes);
    HyTextureSystemSetLoadBackGroundEnable(0);
}

// Makes an empty 32 x 32 surface from each format word and asks GL for the storage, filters, wrap
// modes and depth parameters that resulted.
TEST_F(HyTextureTest, FormatWordsMakeTheTabledStorageAndParameters) {
    struct Case {
        const char* name;
        uint32_t format;
        GLenum target;
        GLint internalFormat;  // 0: no storage
        GLint filter;
        GLint wrap;
        GLint compareMode;  // -1: not a depth texture
    };
    // The top byte selects the kind of texture and the low bits the pixel format within it:
    // 0xF5000000 gives GL_RGBA, while 0xF5000014 is colour too but half-float.
    const Case cases[] = {
        {"null texture", 0xF2000004, GL_TEXTURE_2D, 0, GL_LINEAR, -1, -1},
        {"colour", 0xF5000000, GL_TEXTURE_2D, GL_RGBA, GL_LINEAR, GL_CLAMP, -1},
        {"half-float colour", 0xF5000014, GL_TEXTURE_2D, GL_RGBA16F_ARB, GL_LINEAR, GL_CLAMP, -1},
        {"depth", 0xF7000000, GL_TEXTURE_2D, GL_DEPTH_COMPONENT, GL_NEAREST, GL_CLAMP_TO_BORDER, GL_NONE},
        {"compared depth", 0xF8000000, GL_TEXTURE_2D, GL_DEPTH_COMPONENT, GL_LINEAR, GL_CLAMP_TO_BORDER,
         GL_COMPARE_R_TO_TEXTURE_ARB},
        {"depth stencil", 0xF6000000, GL_TEXTURE_2D, GL_DEPTH_STENCIL, GL_NEAREST, GL_CLAMP_TO_BORDER, GL_NONE},
        {"cube map 22", 0xF9000016, GL_TEXTURE_CUBE_MAP, GL_LUMINANCE_ALPHA32F_ARB, GL_LINEAR, GL_CLAMP_TO_EDGE, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HyTextureSurface* surface = new HyTextureSurface(32, 32, c.format, nullptr);
        ASSERT_TRUE(surface->TestStatus(IZ_STATUS_READY));
        EXPECT_EQ(surface->GetTextureList()->count, 1);
        EXPECT_EQ(surface->GetUnit()->GetFormat(), c.format);
        const unsigned name = surface->_getTexName();
        ASSERT_NE(name, 0u);
        EXPECT_EQ(surface->GetTextureList()->entries->texname, name);
        glBindTexture(c.target, name);
        // A cube map has no level of its own to query under GL_TEXTURE_CUBE_MAP; its size and
        // format are read from each of the six faces.
        const unsigned faces = c.target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
        for (unsigned f = 0; f < faces; f++) {
            GLenum face = faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + f : GL_TEXTURE_2D;
            GLint width = -1, internal = -1;
            glGetTexLevelParameteriv(face, 0, GL_TEXTURE_WIDTH, &width);
            // The null texture has a GL name but no storage, so its width reads 0 where the other
            // kinds report 32.
            EXPECT_EQ(width, c.internalFormat ? 32 : 0) << "face " << f;
            if (c.internalFormat) {
                glGetTexLevelParameteriv(face, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
                EXPECT_EQ(internal, c.internalFormat) << "face " << f;
            }
        }
        GLint value = -1;
        glGetTexParameteriv(c.target, GL_TEXTURE_MIN_FILTER, &value);
        EXPECT_EQ(value, c.filter);
        // A wrap of -1 marks the null texture, for which the magnification filter and wrap modes
        // are not checked.
        if (c.wrap >= 0) {
            glGetTexParameteriv(c.target, GL_TEXTURE_MAG_FILTER, &value);
            EXPECT_EQ(value, c.filter);
            glGetTexParameteriv(c.target, GL_TEXTURE_WRAP_S, &value);
            EXPECT_EQ(value, c.wrap);
            glGetTexParameteriv(c.target, GL_TEXTURE_WRAP_T, &value);
            EXPECT_EQ(value, c.wrap);
        }
        if (c.compareMode >= 0) {
            glGetTexParameteriv(c.target, GL_TEXTURE_COMPARE_MODE_ARB, &value);
            EXPECT_EQ(value, c.compareMode);
            glGetTexParameteriv(c.target, GL_TEXTURE_COMPARE_FUNC_ARB, &value);
            EXPECT_EQ(value, GL_LEQUAL);
            glGetTexParameteriv(c.target, GL_DEPTH_TEXTURE_MODE_ARB, &value);
            EXPECT_EQ(value, GL_LUMINANCE);
            GLfloat border[4] = {};
            glGetTexParameterfv(c.target, GL_TEXTURE_BORDER_COLOR, border);
            // A white border with alpha 1 adds up to 4. For the compared depth texture it means
            // that a lookup outside the map meets depth 1 and passes GL_LEQUAL.
            EXPECT_EQ(border[0] + border[1] + border[2] + border[3], 4.0f);
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        destroy(surface);
        EXPECT_EQ(glIsTexture(name), GL_FALSE);
    }

    // This kind counts as ready although it has no surface, no entry and the name 0. The status
    // alone therefore does not promise a texture, and reloading the unit is refused with 37.
    HyTextureSurface* none = new HyTextureSurface(32, 32, 0xF3000000, nullptr);
    EXPECT_TRUE(none->TestStatus(IZ_STATUS_READY)) << "kind 0xF3 succeeds without a texture";
    EXPECT_EQ(lastHyCode(), 119);
    EXPECT_EQ(none->GetUnit()->GetSurface(), nullptr);
    EXPECT_EQ(none->GetUnit()->_getTexInfo(), nullptr);
    EXPECT_EQ(none->_getTexName(), 0u);
    EXPECT_EQ(none->GetUnit()->_reload(nullptr, nullptr), 0);
    EXPECT_EQ(lastHyCode(), 37);
    destroy(none);

    textest::DdsFile font = textest::writeDds(rgba(16, 16), 4);
    // Width and height are passed as 0 here, yet the unit reports 16: with memory given, the size
    // comes from the file. The unit keeps the format word it was given.
    HyTextureSurface* fromMemory = new HyTextureSurface(0, 0, 0x2002, font.bytes.data());
    ASSERT_TRUE(fromMemory->TestStatus(IZ_STATUS_READY));
    EXPECT_EQ(fromMemory->GetUnit()->GetFormat(), 0x2002u);
    EXPECT_EQ(fromMemory->GetUnit()->_getWidth(), 16u);
    EXPECT_EQ(firstTexel(fromMemory->_getTexName()), fileTexel(font));
    destroy(fromMemory);
}

// Checks the path down to pixels: the name that _setup() puts in the current list is drawn with
// the fixed-function pipeline and read back.
TEST_F(HyTextureTest, TexturedQuadShowsTheLoadedTexels) {
    // A 2 x 2 texture of four colours (BGRA bytes), drawn over a 64 x 64 area.
    textest::DdsFile file = textest::writeDds(rgba(2, 2));
    const uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    // Replaces the 16 bytes of level 0 behind the 128-byte header with four known colours, written
    // as 0xAARRGGBB.
    std::memcpy(file.bytes.data() + 128, colours, sizeof(colours));
    std::vector<uint8_t> data = textest::dsckChunk(file.bytes);
    HyTexture* texture = new HyTexture(data.data(), unsigned(data.size()));
    ASSERT_TRUE(texture->TestStatus(IZ_STATUS_READY));
    // Without interpolation each texel covers a 32 x 32 block in one colour. The inner probes
    // depend on it: pixel 24 lies at (24 + 0.5) / 64 = 0.38, where linear filtering would mix in
    // about a quarter of the neighbouring texel.
    texture->_getTextureUnit(0)->_setCurrentFilterMode(0, 0);
    ASSERT_EQ(texture->_setup(0), 1);

    // Drawn into a frame-buffer object so nothing reaches the X server.
    GLuint fbo = 0, colour = 0;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 64, 64);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    // The system's start may leave other state behind, so program, matrices and tests are reset
    // here. With identity matrices the corners at -1 and 1 fill the viewport.
    glUseProgram(0);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_FOG);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    // Binds through the global list rather than the texture object, so the draw depends on
    // _setup() having made that list current.
    glBindTexture(GL_TEXTURE_2D, nngCurrentTextureList->entries[0].texname);
    // Replacing ignores the vertex colour, so the output is the texel itself.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_QUADS);
    // Texture coordinate (0, 0) goes to the lower left corner, and glReadPixels also counts rows
    // from the bottom. The first texel in memory therefore appears at pixel (8, 8) and the second
    // at (56, 8), with no flip.
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glFinish();

    struct Probe {
        int x, y;
        uint32_t colour;
    };
    const Probe probes[] = {{8, 8, colours[0]}, {56, 8, colours[1]}, {8, 56, colours[2]}, {56, 56, colours[3]},
                            {24, 20, colours[0]}, {40, 44, colours[3]}};
    for (const Probe& p : probes) {
        uint8_t rgba[4] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(p.x, p.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        // Splits 0xAARRGGBB into the red, green, blue order of the read-back: 0xFFFF0000 becomes
        // 255, 0, 0. Alpha is not compared.
        const int want[3] = {int((p.colour >> 16) & 0xFF), int((p.colour >> 8) & 0xFF), int(p.colour & 0xFF)};
        for (int ch = 0; ch < 3; ch++) {
            EXPECT_NEAR(rgba[ch], want[ch], 2) << "pixel " << p.x << "," << p.y << " channel " << ch;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &colour);
    destroy(texture);
}

// Calls the system functions with a null heap and then with no current system. They return 0 or
// null, and the codes checked are 22 and 24.
TEST_F(HyTextureTest, SystemFunctionsReportAMissingSystem) {
    EXPECT_EQ(_hyTextureSystemInitNNGL(nullptr), 0);
    EXPECT_EQ(lastHyCode(), 22);
    // The refused initialisation has left the running system and its heap in place.
    EXPECT_EQ(HyTextureSystemHeapGet(), _hy_texture_current_system->GetHeap());
    void* block = HyTextureSystemHeapAlloc(100);
    EXPECT_NE(block, nullptr);
    HyTextureSystemHeapFree(block);

    HyTextureSystem* system = _hy_texture_current_system;
    // Only the global pointer is cleared; the system object stays alive in the local. Until it is
    // restored the checks are EXPECT, not ASSERT, because an early return would leave the fixture
    // without a system to tear down.
    _hy_texture_current_system = nullptr;
    EXPECT_EQ(_hyTextureSystemGetTextureCount(), 0);
    EXPECT_EQ(lastHyCode(), 24);
    EXPECT_EQ(HyTextureSystemHeapAlloc(16), nullptr);
    EXPECT_EQ(HyTextureSystemServerExecute(), 0);
    EXPECT_EQ(HyTextureSystemSetLoadBackGroundEnable(1), 0);
    EXPECT_EQ(HyTextureSystemGetServerBusy(), 0);
    // A surface made now cannot get a unit and fails. destroy() still works on it: its comparison
    // expects a count of 0 and an empty list.
    HyTextureSurface* surface = new HyTextureSurface(16, 16, 0xF2000000, nullptr);
    EXPECT_TRUE(surface->TestStatus(IZ_STATUS_ERROR));
    EXPECT_EQ(lastHyCode(), 24);
    destroy(surface);
    // TearDown() counts units through this pointer and then finishes the system, so it has to be
    // back by the end of the test.
    _hy_texture_current_system = system;
}

// Finishing the system with units alive succeeds, but is reported and cuts the units loose, so
// that they can still be deleted afterwards.
TEST_F(HyTextureTest, SystemFinishReportsAndDetachesUnitsStillAlive) {
    // Fetched while the system exists, because the same heap is used to start a new one at the
    // end.
    IzHeap* heap = HyTextureSystemHeapGet();
    HyTextureSystemSetLoadBackGroundEnable(1);
    textest::DdsFile file = textest::writeDds(rgba(8, 8));
    NNS_TEXINFO queuedInfo = {};
    NNS_TEXINFO nullInfo = {};
    // These units are made without a container, so the test owns them and deletes them itself. One
    // waits in the upload queue with a copy in the heap, the other is a null texture without data.
    HyTextureUnit* queued = new HyTextureUnit(_hy_texture_current_system, file.bytes.data(), &queuedInfo);
    HyTextureUnit* empty = new HyTextureUnit(_hy_texture_current_system, &nullInfo, 8, 8, 0xF2000000, nullptr);
    ASSERT_NE(queued->GetPendingMemory(), nullptr);
    IzHeapStatus status;
    HyTextureSystemGetHeapStatus(&status);
    ASSERT_GT(status.usedBytes, 0u) << "the queued unit's copy";

    int level = 0;
    EXPECT_EQ(_hyTextureSystemFinishNNGL(), 1);
    EXPECT_EQ(lastHyCode(&level), 25);
    EXPECT_EQ(level, 2);
    // Both units must forget the finished system, and the queued one its copy too, or the deletes
    // below would reach into objects that are gone.
    EXPECT_EQ(queued->GetSystem(), nullptr);
    EXPECT_EQ(queued->GetPendingMemory(), nullptr) << "the copy went back to the heap with the system";
    EXPECT_EQ(empty->GetSystem(), nullptr);
    delete queued;
    delete empty;

    // The fixture's TearDown() needs a current system. Starting it on the same heap also shows
    // that the queued copy was given back, as the heap is empty again.
    ASSERT_EQ(_hyTextureSystemInitNNGL(heap), 1);
    HyTextureSystemGetHeapStatus(&status);
    EXPECT_EQ(status.usedBytes, 0u);
}

// A texture built from surfaces takes a reference on each surface's unit and creates none; one
// failed surface in the array refuses the whole texture.
TEST_F(HyTextureTest, TextureFromSurfacesSharesTheirUnits) {
    textest::DdsFile file = textest::writeDds(rgba(8, 8), 3);
    HyTextureSurface* a = new HyTextureSurface(file.bytes.data(), unsigned(file.bytes.size()));
    HyTextureSurface* b = new HyTextureSurface(16, 16, 0xF5000000, nullptr);
    const HyTextureSurface* both[2] = {a, b};
    HyTexture* texture = new HyTexture(both, 2);
    ASSERT_TRUE(texture->TestStatus(IZ_STATUS_READY));
    ASSERT_EQ(texture->GetCount(), 2);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(texture->_getTextureUnit(i), both[i]->GetUnit());
        EXPECT_EQ(both[i]->GetUnit()->GetReferenceCount(), 2);
        EXPECT_EQ(texture->GetTextureInfo(i)->texname, both[i]->_getTexName());
    }
    EXPECT_EQ(_hyTextureSystemGetTextureCount(), baseUnits_ + 2) << "no unit of its own";

    HyTextureSurface* failed = new HyTextureSurface(nullptr, 0);
    ASSERT_TRUE(failed->TestStatus(IZ_STATUS_ERROR));
    // The good surface comes first, so a constructor that took references as it went would leave
    // an extra one on its unit. The count stays at 2, for the surface and the first texture.
    const HyTextureSurface* withEmpty[2] = {a, failed};
    HyTexture* refused = new HyTexture(withEmpty, 2);
    EXPECT_TRUE(refused->TestStatus(IZ_STATUS_ERROR));
    EXPECT_EQ(lastHyCode(), 49);
    EXPECT_EQ(a->GetUnit()->GetReferenceCount(), 2) << "nothing taken by the refused texture";
    destroy(refused);
    destroy(failed);
    destroy(texture);
    // The first texture has returned its reference, which leaves the surface as the only holder.
    EXPECT_EQ(a->GetUnit()->GetReferenceCount(), 1);
    destroy(a);
    destroy(b);
}
