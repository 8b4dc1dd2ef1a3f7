// Movie handle creation and destruction: work sizes, refusals, the work
// allocator, outer frame pools and the exact use of the work area.
#include <gtest/gtest.h>

#include "tests/middleware/movie_mw_env.h"

namespace {

using mwtest::MwEnv;
using mwtest::Prm;

using MwCre = MwEnv;

TEST(MwCreSize, FrameBufferSizeFollowsMacroblockLinesIn128ByteUnits)
{
    // At 320 x 240 luma takes 3 units of 128 bytes and chroma 160 bytes, so 2 units. With 15
    // macroblock rows that is 5 * 15 * 2048 = 153600, plus 128. At 640 x 480 it is (5 + 3) * 30 *
    // 2048 + 128 = 491648.
    EXPECT_EQ(mwPlyCalcOuterFrmPool(320, 240), 153728);
    EXPECT_EQ(mwPlyCalcOuterFrmPool(640, 480), 491648);
    // An empty picture still costs the 128 spare bytes, which leave room to move a buffer's start
    // up to a 128-byte boundary.
    EXPECT_EQ(mwPlyCalcOuterFrmPool(0, 0), 128);
    // 17 pixels need two macroblock columns: luma 32 and chroma 16 bytes,
    // each rounded up to one 128-byte unit.
    EXPECT_EQ(mwPlyCalcOuterFrmPool(17, 16), (1 + 1) * 1 * 2048 + 128);
}

// Any piece that creation takes from the work area has to appear in this sum as well, or the tests
// that create a handle in its exact work size fail.
TEST_F(MwCre, WorkSizeIsTheSumOfTheParts)
{
    MwsfdCrePrm c = Prm(MWSFD_FTYPE_SFD, 320, 240, MWSFD_COMPO_AUTO, 4);
    // The division drops its remainder: 1000000 / 16384 is 61.03, so 61 units count. Each unit
    // adds 2048 bytes to the input ring for every second of buffering.
    c.max_bps = 1000000;  // 61 units of 16384
    c.input_ring_sec = 0; // counts as 1
    // Six frame buffers are the 4 requested pool frames plus 2 reference frames.
    const int32_t sjb = 61 * 2048, vib = 61 * 1024 + 2048, frames = 6 * 153728;
    const int32_t fixed = 16384 + 256 + 1536 + 256 + 2240;
    EXPECT_EQ(mwPlyCalcWorkCprmSfd(&c), sjb + vib + 24012 + 24332 + 33216 + frames + fixed + 8223 + 131072);

    // An elementary stream with composition 17 drops the system-stream and composition parts of
    // the sum. Only the ring, now 3 seconds long, the frames, the fixed parts and the 8223 bytes
    // remain.
    c.stream_kind = MWSFD_FTYPE_MPV;
    c.composition = 17;
    c.input_ring_sec = 3;
    EXPECT_EQ(mwPlyCalcWorkCprmSfd(&c), 3 * 61 * 2048 + frames + fixed + 8223);
}

TEST_F(MwCre, UnsupportedTypesAndANullRecordGiveZeroWithTheirText)
{
    const std::pair<int32_t, const char*> cases[] = {
        {MWSFD_FTYPE_M4V, "E7092501 mwPlyCalcWorkCprmSfd: M4V is not support."},
        {MWSFD_FTYPE_SFD_M4V, "E7092501 mwPlyCalcWorkCprmSfd: M4V is not support."},
        {MWSFD_FTYPE_H264, "E7092502 mwPlyCalcWorkCprmSfd: H264 is not support."},
        {MWSFD_FTYPE_SFD_H264, "E7092502 mwPlyCalcWorkCprmSfd: H264 is not support."},
    };
    for (const auto& c : cases) {
        // Clearing before each type lets the comparison below demand exactly one message, not
        // merely that the text is among them.
        msgs.Clear();
        MwsfdCrePrm p = Prm(c.first, 320, 240);
        EXPECT_EQ(mwPlyCalcWorkCprmSfd(&p), 0);
        EXPECT_EQ(msgs.list, std::vector<std::string>{c.second});
    }
    msgs.Clear();
    EXPECT_EQ(mwPlyCalcWorkCprmSfd(nullptr), 0);
    EXPECT_TRUE(msgs.Has("E1122613 mwPlyCalcWorkCprmSfd: cprm is NULL."));
}

TEST_F(MwCre, RefusedParametersLeaveEverySlotFree)
{
    // Both limits are tried from each side: 14 pool frames pass and 15 fail, and of the buffer
    // formats 0 to 3 only 0 and 3 are accepted.
    struct Case {
        int32_t nfrm, buffmt;
        const char* text;  // null: accepted
    } cases[] = {
        {14, 0, nullptr},
        {15, 0, "E4110901 Number of frame pool exceeds 14."},
        {3, 3, nullptr},
        {3, 1, "E3012102 Buffer format is invalid."},
        {3, 2, "E3012102 Buffer format is invalid."},
    };
    for (const Case& c : cases) {
        msgs.Clear();
        MwsfdCrePrm p = Prm(MWSFD_FTYPE_MPV, 64, 48, 17, c.nfrm);
        p.buffmt = c.buffmt;
        MWPLY* ply = Create(p);
        if (c.text == nullptr) {
            EXPECT_NE(ply, nullptr) << c.nfrm << " " << c.buffmt;
            EXPECT_TRUE(msgs.list.empty());
            // The accepted handle has to go before the slot check below, which runs for accepted
            // and refused cases alike and expects no slot in use.
            mwPlyDestroy(ply);
        } else {
            EXPECT_EQ(ply, nullptr);
            EXPECT_EQ(msgs.list, std::vector<std::string>{c.text});
        }
        for (const MWPLY& slot : MWSFLIB_GetLibWorkPtr()->ply)
            EXPECT_NE(slot.used, 1);
    }
    msgs.Clear();
    EXPECT_EQ(mwPlyCreateSfd(nullptr), nullptr);
    EXPECT_TRUE(msgs.Has("E1122612 mwPlyCreateSfd : cprm is NULL."));
}

TEST_F(MwCre, NinthCreationFailsWithMinus11AndLeavesTheEightUntouched)
{
    std::vector<MWPLY*> plys;
    for (int i = 0; i < MWSFD_MAX_HN; i++) {
        plys.push_back(Create(Prm(MWSFD_FTYPE_MPV, 64, 48)));
        ASSERT_NE(plys.back(), nullptr) << i;
    }
    // The core handles are noted before the failing call, so that a creation that overwrote a slot
    // in use would show up as a changed sfd pointer.
    std::vector<SFD_HANDLE> cores;
    for (MWPLY* p : plys)
        cores.push_back(p->sfd);
    msgs.Clear();
    EXPECT_EQ(Create(Prm(MWSFD_FTYPE_MPV, 64, 48)), nullptr);
    EXPECT_EQ(MWSFD_GetErrCode(), MWSFD_ERR_NOHN);
    EXPECT_EQ(msgs.list,
              std::vector<std::string>{"E4061801 mwPlyCreateSfd: Number of MWPLY handles exceeds its maximum number."});
    for (int i = 0; i < MWSFD_MAX_HN; i++) {
        EXPECT_EQ(plys[i]->used, 1);
        EXPECT_EQ(plys[i]->sfd, cores[i]);
        EXPECT_EQ(mwPlyGetStat(plys[i]), MWSFD_STAT_STOP);
    }
}

// Allocation callbacks that count what they hand out and take back.
struct Heap {
    int allocs = 0, frees = 0;
    std::vector<void*> live;
    // The obj argument is the third value given to mwPlySetMallocFn, which is how these static
    // functions reach their Heap.
    static void* Alloc(void* obj, uint32_t size)
    {
        Heap* h = static_cast<Heap*>(obj);
        h->allocs++;
        void* p = malloc(size);
        h->live.push_back(p);
        return p;
    }
    static void Free(void* obj, void* p)
    {
        Heap* h = static_cast<Heap*>(obj);
        h->frees++;
        // The pointer has to be one that Alloc handed out and that is still live, because erasing
        // at end() is undefined.
        h->live.erase(std::find(h->live.begin(), h->live.end(), p));
        free(p);
    }
};

TEST_F(MwCre, WithoutAWorkAreaTheCallbacksAreNeededAndGetEverythingBack)
{
    // The record names no work area, so creation depends on the callbacks: it is refused before
    // they are set and succeeds with the same record afterwards.
    MwsfdCrePrm p = Prm(MWSFD_FTYPE_SFD_NOSOUND, 64, 48, MWSFD_COMPO_AUTO);
    EXPECT_EQ(mwPlyCreateSfd(&p), nullptr);
    EXPECT_TRUE(msgs.Has("E2053006 mwPlyCreateSfd: Didn't set malloc/free func."));

    Heap heap;
    mwPlySetMallocFn(&Heap::Alloc, &Heap::Free, &heap);
    MWPLY* ply = mwPlyCreateSfd(&p);
    ASSERT_NE(ply, nullptr);
    // The handle's own piece count has to match the callback calls, since it tells destruction how
    // much there is to give back.
    EXPECT_EQ(heap.allocs, ply->nalloc);
    EXPECT_GT(heap.allocs, 10);
    mwPlyDestroy(ply);
    EXPECT_EQ(heap.frees, heap.allocs);
    EXPECT_TRUE(heap.live.empty());
    // The heap is a local variable, so the library must let go of its address before the test
    // returns. This comes after mwPlyDestroy, which still needs the Free callback.
    mwPlySetMallocFn(nullptr, nullptr, nullptr);
}

TEST_F(MwCre, AllocatorRecordsAtMost32PiecesAndNeverPassesTheArea)
{
    // A zeroed record with only its work area filled in is enough here, as the allocator works on
    // the handle's fields and does not ask for a slot of the library.
    MWPLY p;
    memset(&p, 0, sizeof(p));
    std::vector<char> area(40);
    p.wk = area.data();
    p.wksize = (int32_t)area.size();
    p.wk_next = area.data();
    EXPECT_EQ(MWSFD_Malloc(&p, -1), nullptr);
    EXPECT_TRUE(msgs.list.empty());
    // Pieces of one byte land on successive addresses, so the allocator adds no padding or
    // alignment of its own. A caller that needs alignment has to ask for spare bytes.
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(MWSFD_Malloc(&p, 1), area.data() + i);
    EXPECT_EQ(MWSFD_Malloc(&p, 1), nullptr);
    EXPECT_EQ(msgs.Count("E2053001 MWSFD_Malloc: cnt over."), 1u);
    // Freeing resets the piece count but does not rewind wk_next: the next piece starts at offset
    // 32, not 0. The refused request for 9 bytes moves nothing either, so the 8 bytes that remain
    // can still be taken.
    mwsfcre_AllFree(&p);
    EXPECT_EQ(p.nalloc, 0);
    // The area has 8 bytes left after the 32 pieces.
    EXPECT_EQ(MWSFD_Malloc(&p, 9), nullptr);
    EXPECT_EQ(MWSFD_Malloc(&p, 8), area.data() + 32);
}

TEST_F(MwCre, OuterPoolsOfFiveGiveTwoReferencesAndAPoolOfThree)
{
    // Nine pool frames are requested, but the five outer buffers decide: two become references and
    // the other three the pool, so nfrm_pool_wk ends as 3.
    MwsfdCrePrm c = Prm(MWSFD_FTYPE_SFD_NOSOUND, 160, 112, 17, 9);
    const int32_t f = mwPlyCalcOuterFrmPool(160, 112);
    std::vector<std::vector<char>> bufs(5, std::vector<char>((size_t)f));
    char* ptrs[5];
    for (int i = 0; i < 5; i++)
        ptrs[i] = bufs[i].data();
    c.outer_frmpool_count = 5;
    c.outer_frmpool_size = f;
    c.outer_frmpool_ptr = ptrs;
    MwsfdCrePrm inner = c;
    inner.outer_frmpool_count = 0;
    inner.outer_frmpool_size = 0;
    inner.outer_frmpool_ptr = nullptr;
    // Outer buffers remove all frame memory from the work size. One frame at 160 x 112 is (2 + 1)
    // * 7 * 2048 + 128 = 43136 bytes, so the difference is 11 * 43136 = 474496.
    EXPECT_EQ(mwPlyCalcWorkCprmSfd(&inner) - mwPlyCalcWorkCprmSfd(&c), (2 + 9) * f);
    MWPLY* ply = Create(c);
    ASSERT_NE(ply, nullptr);
    EXPECT_EQ(ply->cprm.nfrm_pool_wk, 3);
    const SfdMpvfWork* w = SFMPVF_GetWork(ply->sfd);
    // Rounds up to the next multiple of 128, so an address ending in 0x10 becomes one ending in
    // 0x80. The 128 spare bytes in each buffer cover the shift.
    auto align = [](char* p) { return (char*)(((uintptr_t)p + 127) & ~(uintptr_t)127); };
    EXPECT_EQ(w->para.ref[0], align(ptrs[0]));
    EXPECT_EQ(w->para.ref[1], align(ptrs[1]));
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(w->para.tbl[i], align(ptrs[2 + i]));
    EXPECT_EQ(w->para.tbl[3], nullptr);
}

TEST_F(MwCre, OuterPoolsThatFailTheirChecksAreReported)
{
    MwsfdCrePrm c = Prm(MWSFD_FTYPE_SFD_NOSOUND, 160, 112);
    char buf[16];
    // One record breaks two rules: 16 bytes are far below the 43136 a frame needs, and the middle
    // pointer is null. Both messages must come from a single call, so the first failure may not
    // end the checks.
    char* ptrs[3] = {buf, nullptr, buf};
    c.outer_frmpool_count = 3;
    c.outer_frmpool_size = 16;
    c.outer_frmpool_ptr = ptrs;
    mwPlyCalcWorkCprmSfd(&c);
    EXPECT_TRUE(msgs.Has("E6081102 outer_frmpool_size error"));
    EXPECT_TRUE(msgs.Has("E6081103 outer_frmpool_ptr error"));
}

TEST_F(MwCre, ExactWorkIsUsedToItsLastByteAndOneByteLessFailsAtTheLastPiece)
{
    // The text names the piece that runs out, which is the last one taken. That is ainfsj_buf for
    // the two compositions with extra buffers and sfx_wk for 17, so a change in allocation order
    // shows here.
    struct Case {
        int32_t compo;
        const char* text;
    } cases[] = {
        {MWSFD_COMPO_AUTO, "E2053004 not enough work: ainfsj_buf"},
        {MWSFD_COMPO_Z, "E2053004 not enough work: ainfsj_buf"},
        {17, "E2053003 not enough work: sfx_wk"},
    };
    for (const Case& c : cases) {
        MwsfdCrePrm p = Prm(MWSFD_FTYPE_SFD_NOSOUND, 160, 112, c.compo);
        const int32_t size = mwPlyCalcWorkCprmSfd(&p);
        std::vector<char> area((size_t)size);
        p.work_area = area.data();
        p.work_area_size = size - 1;
        msgs.Clear();
        EXPECT_EQ(mwPlyCreateSfd(&p), nullptr);
        EXPECT_TRUE(msgs.Has(c.text)) << c.compo;
        // A creation that fails at its last piece has already built nearly everything, so it must
        // undo both the slot and the core handle.
        for (const MWPLY& slot : MWSFLIB_GetLibWorkPtr()->ply)
            EXPECT_NE(slot.used, 1);
        for (int i = 0; i < SFD_MAX_HN; i++)
            EXPECT_EQ(SFLIB_libwork.hn[i], nullptr);

        // The same area is used again after the failure, and wk_used equal to size shows that the
        // calculation and the allocations agree to the byte.
        p.work_area_size = size;
        MWPLY* ply = mwPlyCreateSfd(&p);
        ASSERT_NE(ply, nullptr) << c.compo << " " << testing::PrintToString(msgs.list);
        EXPECT_EQ(ply->wk_used, size);
        mwPlyDestroy(ply);
    }
}

TEST_F(MwCre, HandleWithKdxSoundIsMadeInItsExactWork)
{
    MwsfdCrePrm p = Prm(MWSFD_FTYPE_SFD, 160, 112, MWSFD_COMPO_AUTO);
    const int32_t size = mwPlyCalcWorkCprmSfd(&p);
    // The work area sits between two guard strips of 32 bytes filled with 0x5A. They are checked
    // after destruction, so a stray write by either creation or destruction is caught.
    std::vector<char> area((size_t)size + 64, '\x5A');
    p.work_area = area.data() + 32;
    p.work_area_size = size;
    MWPLY* ply = mwPlyCreateSfd(&p);
    ASSERT_NE(ply, nullptr) << testing::PrintToString(msgs.list);
    EXPECT_EQ(ply->wk_used, size);
    mwPlyDestroy(ply);
    for (size_t i = 0; i < 32; i++) {
        EXPECT_EQ(area[i], '\x5A') << i;
        EXPECT_EQ(area[area.size() - 1 - i], '\x5A') << i;
    }
}

TEST_F(MwCre, CreationSetsTheHandleUpAsDescribed)
{
    MWPLY* ply = Create(Prm(MWSFD_FTYPE_SFD_NOSOUND, 160, 112, MWSFD_COMPO_AUTO));
    ASSERT_NE(ply, nullptr);
    EXPECT_EQ(ply->stat, MWSFD_STAT_STOP);
    EXPECT_EQ(ply->frm_sync, 1);
    EXPECT_EQ(ply->vplay, 1);
    EXPECT_EQ(ply->aplay, 1);
    EXPECT_EQ(ply->lp_reltime, -1);
    // The two parts add up to 262144 bytes. With 2048 of them extra, 260096 are usable.
    EXPECT_EQ(ply->ring_usable + ply->ring_extra, 2 * 64 * 2048);
    EXPECT_EQ(ply->ring_extra, 2048);
    EXPECT_EQ((uintptr_t)ply->ring_buf % 64, 0u);
    EXPECT_NE(ply->ainf_sj, nullptr);
    EXPECT_NE(ply->sfx, nullptr);
    EXPECT_NE(ply->stm, nullptr);
    EXPECT_NE(ply->lsc, nullptr);
    const int32_t conds[][2] = {{8, 0}, {1, 1}, {0, 0}, {23, 4}, {15, 2}, {51, 0}, {14, 0}, {28, 0}, {45, 0}};
    for (const auto& cv : conds) {
        // The start value -99 is none of the expected ones, so a condition that SFD_GetCond leaves
        // unwritten fails the comparison.
        int32_t v = -99;
        SFD_GetCond(ply->sfd, cv[0], &v);
        EXPECT_EQ(v, cv[1]) << "condition " << cv[0];
    }
    // The effect type 17 is the default that stands until a movie header has been read.
    for (const MwsfdHdrRingEnt& e : ply->hdr)
        EXPECT_EQ(e.fx_type, 17);
}

TEST_F(MwCre, DestroyingTwiceIsHarmlessAndTheSlotIsReused)
{
    MWPLY* ply = Create(Prm(MWSFD_FTYPE_MPV, 64, 48));
    ASSERT_NE(ply, nullptr);
    mwPlyDestroy(ply);
    // The pointer may still be read after destruction because a handle is a slot in the library's
    // own table, not freed memory. For the same reason the creation at the end can return the very
    // same address.
    EXPECT_EQ(ply->used, 0);
    EXPECT_EQ(ply->sfd, nullptr);
    msgs.Clear();
    mwPlyDestroy(ply);
    mwPlyDestroy(nullptr);
    EXPECT_TRUE(msgs.list.empty());
    EXPECT_EQ(Create(Prm(MWSFD_FTYPE_MPV, 64, 48)), ply);
}

}  // namespace
