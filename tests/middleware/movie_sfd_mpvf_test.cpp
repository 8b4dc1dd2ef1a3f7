// Decoded-frame pool: parameters, plane geometry, pool set-up in table and
// area mode, the output rule and order, release by record and by id, locks,
// readiness and picture user data; and the manual video output unit that
// hands the pool's frames to the application.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "middleware/movie/sfd_exe.h"
#include "middleware/movie/sfd_mpvf.h"
#include "middleware/movie/sfd_vom.h"
#include "tests/middleware/movie_sfd_test_helpers.h"

using namespace sfdtest;

namespace {

// A video unit that only hands out and takes back the pool's frames.
int32_t PoolGetRead(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t)
{
    // Operations of a unit take plain integers, so the caller passes addresses: a is where the
    // frame record pointer goes, b where the id goes.
    return SFMPVF_GetRead(hn, (SfdFrmInf**)a, (int32_t*)b, nullptr);
}

// Here b is the address of an id and not the id itself. Without one, -1 is passed on, the value
// the tests use when they release by record.
int32_t PoolAddRead(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t)
{
    return SFMPVF_AddRead(hn, (SfdFrmInf*)a, b != 0 ? *(int32_t*)b : -1);
}

// The record starts zeroed, so the operations not set here stay null.
SfdTrIf MakePoolUnit()
{
    SfdTrIf u = {};
    u.op[SFD_TROP_GETREAD] = PoolGetRead;
    u.op[SFD_TROP_ADDREAD] = PoolAddRead;
    return u;
}
// Handles are given the address of this unit in their slots, so it has to outlive each test.
const SfdTrIf kPoolUnit = MakePoolUnit();

// Turns a number into a buffer address. Nothing is allocated there, so the code under test may
// calculate with such an address but must not read or write through it.
char* Addr(uintptr_t v)
{
    return (char*)v;
}

// Fields are listed from the most to the least significant in output order: concat decides first,
// then seq, grp and disp.
struct Key {
    int32_t concat, seq, grp, disp;
};

class SfdMpvf : public SfdLibTest {
protected:
    // The pool's global state is reset after the library has started, so parameters set by one
    // test do not reach the next.
    void SetUp() override
    {
        SfdLibTest::SetUp();
        SFMPVF_InitPool();
    }

    // A handle whose video decoder slot is the pool unit and whose video
    // output is the manual video output.
    SFD_HANDLE MakeHandle(int32_t buf_fmt = 3)
    {
        // The listed entries fill the slots first; the two assignments below then replace the
        // video decoder and the video output.
        Slots s{0, 1, 3, 7, 8};
        s.slot[SFD_TRSLOT_VDEC] = &kPoolUnit;
        s.slot[SFD_TRSLOT_VOUT] = &SFD_tr_vo_manu;
        SFD_HANDLE hn = Create(s);
        EXPECT_NE(nullptr, hn);
        // Has to be set before SFMPVF_SetupPool, because the format decides whether the reference
        // frames take up the first two pool objects.
        hn->cp.buf_fmt = buf_fmt;
        hn->cond[SFD_COND_DISP_SYNC] = 1;  // every frame is due
        SFD_SetErrFn(hn, ErrRecorder, &errs_);
        return hn;
    }

    // Table mode with n frame buffers of max_w x max_h at fake addresses.
    void TableParams(int32_t n, int32_t max_w = 320, int32_t max_h = 240)
    {
        // The two null addresses are where area mode names its reference area and its frame area.
        // In table mode the buffers come from refs and tbl instead.
        SfdMpvPara p = {max_w / 2, max_h / 2, max_w, max_h, nullptr, max_w, max_h, n, nullptr};
        char* refs[2] = {Addr(0x100000), Addr(0x200000)};
        char* tbl[SFMPVF_FRM_MAX];
        // The whole table is filled whatever n is, so a refusal in a test that varies n comes from
        // the count and not from a null entry. Entry 2, for example, lies at 0x1200000.
        for (int i = 0; i < SFMPVF_FRM_MAX; i++)
            tbl[i] = Addr(0x1000000 + 0x100000 * (uintptr_t)i);
        // All three arguments are locals that end with this method, while SFMPVF_ReadGlobalMpvPara
        // picks the parameters up later.
        SFD_SetMpvParaTbl(&p, refs, tbl);
    }

    // A handle with a pool of frames for a w x h picture; format 0 keeps the
    // reference frames out of the pool.
    SFD_HANDLE Pool(int32_t n, int32_t buf_fmt = 0, int32_t w = 96, int32_t h = 64)
    {
        // The order matters: parameters are set globally, the handle reads them, and only then can
        // the pool be laid out for the picture size.
        TableParams(n);
        SFD_HANDLE hn = MakeHandle(buf_fmt);
        EXPECT_EQ(0, SFMPVF_ReadGlobalMpvPara(hn));
        SFMPVF_InitFrmPool(hn);
        MPV_PLANESET ref[2];
        EXPECT_EQ(0, SFMPVF_SetupPool(hn, w, h, ref));
        return hn;
    }

    // Allocates a frame, gives it an output-order key and puts it in standby.
    static SfdMpvfFrm* Decoded(SFD_HANDLE hn, Key k)
    {
        // Takes the first free object, so in a fresh pool without references the first call gives
        // object 0, the second object 1 and so on. Tests rely on this to name frames by index.
        SfdMpvfFrm* f = SFMPVF_AllocFrm(hn);
        EXPECT_NE(nullptr, f);
        if (f == nullptr)
            return nullptr;
        f->concat_idx = k.concat;
        f->seq_cnt = k.seq;
        f->grp_cnt = k.grp;
        f->disp_key = k.disp;
        f->frm_tunit = 30;
        // Comes last, because a frame in standby can be chosen for output and its key must be
        // complete by then.
        SFMPVF_StbyFrm(f);
        return f;
    }

    // Leads from the record the application sees back to the pool object, so a test can tell which
    // frame it was given.
    static SfdMpvfFrm* FrameOf(SFD_HANDLE hn, const SfdFrmInf* inf) { return SFMPVF_SearchFrmObj(hn, inf); }

    // Codes reported on a handle, in order of arrival. Handles made in the same test share the
    // list; errors without a valid handle go to lib_errs_ instead.
    std::vector<uint32_t> errs_;
};

TEST_F(SfdMpvf, PlaneGeometryOfAFrameBuffer)
{
    struct Case {
        int32_t w, h, ypitch, cpitch, rows, frame;
    };
    // Pitches are multiples of 128 and heights count in rows of 16 lines. For 330 x 250 the luma
    // pitch is 384, the chroma pitch, from half the width, is 256, and 250 lines need 16 rows.
    const Case cases[] = {
        {640, 480, 640, 384, 30, 491648},
        {96, 64, 128, 128, 4, 128 * 64 + 128 * 64 + 128},
        {330, 250, 384, 256, 16, 384 * 256 + 256 * 256 + 128},
    };
    char* base = Addr(0x40000000);
    for (const Case& c : cases) {
        MPV_PLANESET d;
        SFD_CalcYccPlane(base, c.w, c.h, &d);
        EXPECT_EQ((uint8_t*)base, d.y) << c.w;
        // Luma has 16 lines in a macroblock row and each chroma plane 8. For 96 x 64 the planes
        // start at 0, 128 * 64 = 8192 and 8192 + 128 * 32 = 12288.
        EXPECT_EQ((uint8_t*)base + c.ypitch * 16 * c.rows, d.cb) << c.w;
        EXPECT_EQ(d.cb + c.cpitch * 8 * c.rows, d.cr) << c.w;
        EXPECT_EQ(c.ypitch, d.ypitch) << c.w;
        EXPECT_EQ(c.cpitch, d.cpitch) << c.w;
        // The frame size is the three planes plus 128 bytes: for 640 x 480, 307200 + 2 * 92160 +
        // 128 = 491648.
        EXPECT_EQ(c.frame, SFMPVF_CalcFrmSize(c.w, c.h)) << c.w;
        SfdFrmInf inf = {};
        inf.width = c.w;
        inf.height = c.h;
        inf.buf = base;
        MPV_PLANESET r;
        // The return value is the size of one chroma plane, while the plane set goes to the second
        // argument.
        EXPECT_EQ(c.cpitch * 8 * c.rows, SFD_MakeRfbInfo(&inf, &r)) << c.w;
        // Compares all bytes, so both ways of calculating the planes must agree in every field.
        EXPECT_EQ(0, memcmp(&d, &r, sizeof(d))) << c.w;
    }
    MPV_PLANESET d;
    SFD_CalcYccPlane(base, 640, 480, &d);
    // The same offsets as plain numbers, independent of the formula above: 640 * 480 = 307200 for
    // luma and 384 * 240 = 92160 for the first chroma plane.
    EXPECT_EQ((uint8_t*)base + 307200, d.cb);
    EXPECT_EQ((uint8_t*)base + 307200 + 92160, d.cr);
}

TEST_F(SfdMpvf, IncompleteParametersAreRefused)
{
    SFD_HANDLE hn = MakeHandle();
    // The count must lie between 1 and 16. Both sides are tried here, and other tests show that 16
    // itself is accepted.
    for (int32_t n : {0, 17, -1}) {
        TableParams(n);
        EXPECT_EQ(0xFF000F15u, (uint32_t)SFMPVF_ReadGlobalMpvPara(hn)) << n;
    }
    SfdMpvPara p = {160, 120, 320, 240, nullptr, 320, 240, 3, nullptr};
    char* refs[2] = {Addr(0x100000), Addr(0x200000)};
    // Three entries for a count of 3, with the gap in the middle, so checking only the first or
    // the last entry would not find it.
    char* tbl[3] = {Addr(0x300000), nullptr, Addr(0x500000)};
    SFD_SetMpvParaTbl(&p, refs, tbl);
    EXPECT_EQ(0xFF000F15u, (uint32_t)SFMPVF_ReadGlobalMpvPara(hn)) << "a zero table entry";
    // Each fault is repaired before the next is put in, so every refusal has a single cause.
    tbl[1] = Addr(0x400000);
    refs[1] = nullptr;
    SFD_SetMpvParaTbl(&p, refs, tbl);
    EXPECT_EQ(0xFF000F15u, (uint32_t)SFMPVF_ReadGlobalMpvPara(hn)) << "a zero reference";
    // One byte past a boundary: 0x200001 goes up to 0x200080. Rounding down would give memory in
    // front of the caller's buffer.
    refs[1] = Addr(0x200001);
    SFD_SetMpvParaTbl(&p, refs, tbl);
    EXPECT_EQ(0, SFMPVF_ReadGlobalMpvPara(hn));
    const SfdMpvfWork* w = SFMPVF_GetWork(hn);
    EXPECT_EQ(Addr(0x200080), w->para.ref[1]) << "addresses are aligned up to 128 bytes";
    // With a count of 3 the entries 0 to 2 are in use, so index 3 is the first one that must be
    // empty.
    EXPECT_EQ(nullptr, w->para.tbl[3]);
}

TEST_F(SfdMpvf, PictureLargerThanTheMaximumIsRefused)
{
    TableParams(3, 640, 480);
    SFD_HANDLE hn = MakeHandle();
    ASSERT_EQ(0, SFMPVF_ReadGlobalMpvPara(hn));
    SFMPVF_InitFrmPool(hn);
    MPV_PLANESET ref[2];
    // Only the width exceeds the maximum of 640 x 480, so one dimension is enough for a refusal.
    EXPECT_EQ(0xFF000F17u, (uint32_t)SFMPVF_SetupPool(hn, 704, 480, ref));
    EXPECT_EQ(0, SFMPVF_GetWork(hn)->nfrm);
    // The same handle can be set up after the refusal, and a picture of exactly the maximum size
    // is allowed.
    EXPECT_EQ(0, SFMPVF_SetupPool(hn, 640, 480, ref));
    EXPECT_EQ((uint8_t*)Addr(0x100000), ref[0].y);
    EXPECT_EQ((uint8_t*)Addr(0x200000) + 307200, ref[1].cb);
}

TEST_F(SfdMpvf, AreaModeFitsAsManyFramesAsTheAreaHoldsUpToSixteen)
{
    struct Case {
        int32_t nbuf, fmt, objects;
    };
    // For 320 x 240 the luma plane takes 384 * 240 = 92160 bytes and each chroma plane 256 * 120 =
    // 30720. With the extra 128 bytes that makes 153728.
    const int32_t fs = SFMPVF_CalcFrmSize(320, 240);
    ASSERT_EQ(153728, fs);
    // The area is sized for 640 x 480 frames but cut into smaller ones. Three buffers are 3 *
    // 491648 = 1474944 bytes, enough for 9 frames of 153728. Six would hold 19, which is cut to
    // 16. Two hold 6, and format 3 adds the two references to make 8.
    for (Case c : {Case{3, 0, 9}, Case{6, 0, 16}, Case{6, 3, 16}, Case{2, 3, 8}}) {
        SfdMpvPara p = {320, 240, 640, 480, Addr(0x100010), 640, 480, c.nbuf, Addr(0x2000000)};
        SFD_SetMpvPara(&p);
        SFD_HANDLE hn = MakeHandle(c.fmt);
        ASSERT_EQ(0, SFMPVF_ReadGlobalMpvPara(hn));
        SFMPVF_InitFrmPool(hn);
        MPV_PLANESET ref[2];
        ASSERT_EQ(0, SFMPVF_SetupPool(hn, 320, 240, ref));
        const SfdMpvfWork* w = SFMPVF_GetWork(hn);
        EXPECT_EQ(c.objects, w->nfrm) << c.nbuf << " " << c.fmt;
        EXPECT_EQ(Addr(0x100080), w->para.ref[0]);
        // The references are spaced by the size of the actual picture, not by that of the maximum
        // picture.
        EXPECT_EQ(Addr(0x100080) + fs, w->para.ref[1]);
        const SfdMpvfFrm* f = SFMPVF_GetFrmObj(hn);
        // In format 3 objects 0 and 1 are the references, so the first frame of the area belongs
        // to object 2.
        int32_t first = c.fmt == 3 ? 2 : 0;
        for (int32_t i = first; i < w->nfrm; i++)
            EXPECT_EQ(Addr(0x2000000) + (i - first) * fs, f[i].buf) << i;
        SFD_Destroy(hn);
    }
}

TEST_F(SfdMpvf, FormatThreeUsesFourteenBuffersBesideTheTwoReferences)
{
    // Sixteen objects is the limit with the references included, so the last two of the sixteen
    // table buffers find no object.
    SFD_HANDLE hn = Pool(16, 3);
    const SfdMpvfWork* w = SFMPVF_GetWork(hn);
    const SfdMpvfFrm* f = SFMPVF_GetFrmObj(hn);
    ASSERT_EQ(16, w->nfrm);
    EXPECT_EQ(Addr(0x100000), f[0].buf);
    EXPECT_EQ(Addr(0x200000), f[1].buf);
    EXPECT_EQ(SFMPVF_ALLOC, f[0].stat) << "the references are allocated at once";
    EXPECT_EQ(SFMPVF_ALLOC, f[1].stat);
    for (int i = 2; i < 16; i++)
        EXPECT_EQ(Addr(0x1000000 + 0x100000 * (uintptr_t)(i - 2)), f[i].buf) << i;
    // Objects 0 and 1 are already allocated, so the first one free for decoding is object 2.
    EXPECT_EQ(&f[2], SFMPVF_AllocFrm(hn));

    // Without the references in the pool each of the sixteen buffers gets an object, up to table
    // entry 15.
    SFD_HANDLE plain = Pool(16, 0);
    EXPECT_EQ(16, SFMPVF_GetWork(plain)->nfrm);
    EXPECT_EQ(Addr(0x1000000 + 0x100000 * 15), SFMPVF_GetFrmObj(plain)[15].buf);
}

TEST_F(SfdMpvf, OneWaitingFrameIsHeldUntilAGroupStartOrTheEndOfDecoding)
{
    SFD_HANDLE hn = Pool(3);
    SfdMpvfFrm* a = Decoded(hn, {0, 1, 1, 0});
    EXPECT_EQ(1, SFMPVF_GetNumFrm(hn));
    // A lone frame is kept back while decoding runs, since a frame decoded later may still come
    // before it in output order.
    EXPECT_EQ(nullptr, SFMPVF_HoldFrm(hn));
    SFMPVF_SetGopStat(hn, 1);
    EXPECT_EQ(a, SFMPVF_HoldFrm(hn));
    // Cleared again, so that the next result comes from the number of waiting frames and not from
    // the group start.
    SFMPVF_SetGopStat(hn, 0);
    SfdMpvfFrm* b = Decoded(hn, {0, 1, 1, 1});
    EXPECT_EQ(a, SFMPVF_HoldFrm(hn)) << "with two waiting the first goes";

    // Interface 1 releases frames by record; interface 2, used in other tests, releases them by
    // id.
    hn->frm_if = 1;
    SfdFrmInf* inf = nullptr;
    ASSERT_EQ(0, SFMPVF_GetRead(hn, &inf, nullptr, nullptr));
    ASSERT_EQ(a, FrameOf(hn, inf));
    ASSERT_EQ(0, SFMPVF_AddRead(hn, inf, -1));
    // With a released only b waits, so the rule for a lone frame applies once more.
    EXPECT_EQ(nullptr, SFMPVF_HoldFrm(hn));
    SFMPVF_TermDec(hn);
    EXPECT_EQ(b, SFMPVF_HoldFrm(hn)) << "after decoding the last frame is given";
    ASSERT_EQ(0, SFMPVF_GetRead(hn, &inf, nullptr, nullptr));
    ASSERT_EQ(0, SFMPVF_AddRead(hn, inf, -1));
    // Once decoding has ended and nothing waits, the count is -1 and not 0, so callers must not
    // treat it as a plain number.
    EXPECT_EQ(-1, SFMPVF_GetNumFrm(hn));
    EXPECT_EQ(SFMPVF_FREE, b->stat);
}

TEST_F(SfdMpvf, WaitingFramesComeOutInOutputOrder)
{
    SFD_HANDLE hn = Pool(8);
    // Listed from last to first in output order. The first key has the lowest sequence count but
    // comes out last, because its concat value is higher. Keys 3 to 6 differ only in disp, whose
    // upper and lower halves both count.
    const Key keys[] = {{1, 0, 0, 0},       {0, 2, 0, 0}, {0, 1, 3, 0}, {0, 1, 2, 0x00020000},
                        {0, 1, 2, 0x00010001}, {0, 1, 2, 0x00010000}, {0, 1, 2, 0}};
    for (const Key& k : keys)
        Decoded(hn, k);
    // Without this the last waiting frame would be held back and the list would end one frame
    // short.
    SFMPVF_TermDec(hn);
    hn->frm_if = 1;
    std::vector<int32_t> order;
    for (;;) {
        SfdFrmInf* inf = nullptr;
        SFMPVF_GetRead(hn, &inf, nullptr, nullptr);
        if (inf == nullptr)
            break;
        SfdMpvfFrm* f = FrameOf(hn, inf);
        order.push_back((int32_t)(f - SFMPVF_GetFrmObj(hn)));
        // Each frame goes back before the next is asked for, because with interface 1 it stays in
        // standby until its release.
        ASSERT_EQ(0, SFMPVF_AddRead(hn, inf, -1));
    }
    EXPECT_EQ((std::vector<int32_t>{6, 5, 4, 3, 2, 1, 0}), order);
    EXPECT_TRUE(errs_.empty());
}

TEST_F(SfdMpvf, ReleaseChecksTheRecordAndTheFrameHandedOut)
{
    SFD_HANDLE hn = Pool(4);
    hn->frm_if = 1;
    Decoded(hn, {0, 1, 1, 5});
    Decoded(hn, {0, 1, 1, 6});
    SfdFrmInf* first = nullptr;
    // Two frames wait, so the first can be given although decoding has not ended. Key 5 comes
    // before key 6.
    SFMPVF_GetRead(hn, &first, nullptr, nullptr);
    ASSERT_NE(nullptr, first);
    // A frame earlier in output order arrives while the first is held.
    Decoded(hn, {0, 1, 1, 1});
    SfdFrmInf* second = nullptr;
    SFMPVF_GetRead(hn, &second, nullptr, nullptr);
    ASSERT_NE(nullptr, second);
    ASSERT_NE(first, second);
    SfdMpvfFrm* held = FrameOf(hn, first);
    // The second frame is now both the latest handed out and the earliest in output order, so
    // releasing the first is refused.
    EXPECT_EQ(0xFF000F0Fu, (uint32_t)SFMPVF_AddRead(hn, first, -1));
    EXPECT_EQ(SFMPVF_STBY, held->stat) << "nothing changes";
    EXPECT_EQ(1, SFMPVF_SearchVfrmData(hn, held)->inuse);
    // A record that was not handed out gets a different code from one released out of turn.
    EXPECT_EQ(0xFF000F0Eu, (uint32_t)SFMPVF_AddRead(hn, &hn->vfrm[3].inf, -1));
    EXPECT_EQ(0, SFMPVF_AddRead(hn, second, -1));
    EXPECT_EQ((std::vector<uint32_t>{0xFF000F0Fu, 0xFF000F0Eu}), errs_);

    SFD_HANDLE ids = Pool(4);
    ids->frm_if = 2;
    // Release by id ignores the missing record and reports an id that no frame carries.
    EXPECT_EQ(0xFF000F1Fu, (uint32_t)SFMPVF_AddRead(ids, nullptr, 12345));
}

TEST_F(SfdMpvf, IdsReleaseInAnyOrderAndWrapToZero)
{
    SFD_HANDLE hn = Pool(4);
    hn->frm_if = 2;
    // Starts one below the largest id, so three frames cross the wrap: 2147483646, 2147483647,
    // then 0. Ids do not become negative, which keeps -1 free to mean no id.
    hn->frm_id = INT32_MAX - 1;
    SfdMpvfFrm* f[3];
    for (int i = 0; i < 3; i++)
        f[i] = Decoded(hn, {0, 1, 1, i});
    // Frames with ids leave the waiting set as they are given out, so the third would be alone and
    // held back without this.
    SFMPVF_TermDec(hn);
    int32_t got[3];
    for (int i = 0; i < 3; i++) {
        SfdFrmInf* inf = nullptr;
        got[i] = -1;
        SFMPVF_GetRead(hn, &inf, &got[i], nullptr);
        ASSERT_EQ(f[i], FrameOf(hn, inf)) << i;
    }
    EXPECT_EQ(INT32_MAX - 1, got[0]);
    EXPECT_EQ(INT32_MAX, got[1]);
    EXPECT_EQ(0, got[2]);
    EXPECT_EQ(-1, SFMPVF_GetNumFrm(hn)) << "frames with ids no longer wait";
    // Last, first, middle: unlike interface 1, release does not depend on output order. The id 0
    // from the wrap is a valid one.
    for (int i : {2, 0, 1})
        EXPECT_EQ(0, SFMPVF_AddRead(hn, nullptr, got[i])) << i;
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(SFMPVF_FREE, f[i]->stat);
        EXPECT_EQ(-1, f[i]->id);
    }
    // The release set the frame's id back to -1, so the old id finds nothing.
    EXPECT_EQ(0xFF000F1Fu, (uint32_t)SFMPVF_AddRead(hn, nullptr, got[0])) << "released twice";
}

TEST_F(SfdMpvf, ReferenceFramesLeaveTheirDutyAndOutputInEitherOrder)
{
    // A plain record without pool or handle is enough, as these calls work on the frame's state
    // alone.
    SfdMpvfFrm f = {};
    f.stat = SFMPVF_REFSTBY;
    SFMPVF_EndDrawFrm(&f);
    EXPECT_EQ(SFMPVF_REFONLY, f.stat);
    SFMPVF_EndRefFrm(&f);
    EXPECT_EQ(SFMPVF_FREE, f.stat);
    // The same two steps the other way round: the state in between is now STBY instead of REFONLY,
    // and the end is again FREE.
    f.stat = SFMPVF_REFSTBY;
    SFMPVF_EndRefFrm(&f);
    EXPECT_EQ(SFMPVF_STBY, f.stat);
    SFMPVF_EndDrawFrm(&f);
    EXPECT_EQ(SFMPVF_FREE, f.stat);
    // A null frame must be accepted without effect.
    SFMPVF_RefStbyFrm(nullptr);
    SFMPVF_EndDrawFrm(nullptr);
}

// The decoder ends a frame's reference duty on its own thread while the
// application releases the same frame: whichever comes second must see the
// first's change. A lost change leaves the frame waiting (handed out again)
// or only a reference (never freed).
TEST_F(SfdMpvf, AReferenceEndingAsItsFrameIsReleasedFreesItOnce)
{
    SFD_HANDLE hn = Pool(4, 3);
    hn->frm_if = 1;
    SFMPVF_TermDec(hn);  // a single waiting frame is handed out
    constexpr int kRounds = 20000;
    // Counts arrivals of both threads and is not reset. Meeting n is complete at 2 * (n + 1)
    // arrivals, so round 0 waits for 2 and then 4, and the last round ends at 80000.
    std::atomic<int> arrived{0};
    std::atomic<SfdMpvfFrm*> shared{nullptr};
    // Both threads arrive at meeting n before either goes on.
    auto meet = [&](int n) {
        arrived.fetch_add(1);
        while (arrived.load() < 2 * (n + 1))
            std::this_thread::yield();
    };
    std::thread decoder([&] {
        for (int r = 0; r < kRounds; r++) {
            // The first meeting of a round lets both threads go at nearly the same moment, so that
            // the two releases overlap. It also ensures that the frame has been stored in shared.
            meet(2 * r);
            SFMPVF_EndRefFrm(shared.load());
            meet(2 * r + 1);
        }
    });
    int wrong = 0;
    for (int r = 0; r < kRounds; r++) {
        SfdMpvfFrm* f = SFMPVF_AllocFrm(hn);
        ASSERT_NE(nullptr, f) << r;
        f->frm_tunit = 30;
        // Puts the frame in standby and in reference duty at once, the state from which both
        // threads take one part away.
        SFMPVF_RefStbyFrm(f);
        SfdFrmInf* inf = nullptr;
        SFMPVF_GetRead(hn, &inf, nullptr, nullptr);
        ASSERT_EQ(f, FrameOf(hn, inf)) << r;
        shared.store(f);
        meet(2 * r);
        SFMPVF_AddRead(hn, inf, -1);
        // The second meeting ensures that both changes are done before the state is read and
        // before the frame can be allocated again.
        meet(2 * r + 1);
        if (f->stat != SFMPVF_FREE) {
            wrong++;
            // Freed by hand, since otherwise a few lost changes would use up the pool and stop the
            // test before all rounds are counted.
            f->stat = SFMPVF_FREE;
        }
    }
    decoder.join();
    EXPECT_EQ(0, wrong) << "of " << kRounds << " frames";
    EXPECT_TRUE(errs_.empty());
}

TEST_F(SfdMpvf, LockedFrameIsNotReusedUntilUnlocked)
{
    // Both frames of the pool are taken below, so an allocation can only succeed by reusing the
    // released one.
    SFD_HANDLE hn = Pool(2);
    hn->frm_if = 1;
    SfdMpvfFrm* a = Decoded(hn, {0, 1, 1, 0});
    Decoded(hn, {0, 1, 1, 1});
    SfdFrmInf* inf = nullptr;
    SFMPVF_GetRead(hn, &inf, nullptr, nullptr);
    ASSERT_EQ(a, FrameOf(hn, inf));
    EXPECT_EQ(0, SFD_LockFrm(hn, inf));
    EXPECT_EQ(1, hn->plyinf.unit1[SFMPVF_PLYINF_NLOCK]);
    ASSERT_EQ(0, SFMPVF_AddRead(hn, inf, -1));
    // The lock is kept apart from the state: the frame counts as free, yet allocation passes it
    // over until the lock is gone.
    EXPECT_EQ(SFMPVF_FREE, a->stat);
    EXPECT_EQ(nullptr, SFMPVF_AllocFrm(hn));
    // The record still leads to its frame after the release, which is what makes a late unlock
    // possible.
    EXPECT_EQ(0, SFD_UnlockFrm(hn, inf));
    EXPECT_EQ(0, hn->plyinf.unit1[SFMPVF_PLYINF_NLOCK]);
    EXPECT_EQ(a, SFMPVF_AllocFrm(hn));

    SfdFrmInf stray = {};
    EXPECT_EQ(0xFF000F30u, (uint32_t)SFD_LockFrm(hn, &stray));
    EXPECT_EQ(1, hn->plyinf.unit1[SFMPVF_PLYINF_NLOCK]) << "counted all the same";
    EXPECT_EQ(0xFF000F31u, (uint32_t)SFD_UnlockFrm(hn, &stray));
    EXPECT_EQ(0, SFD_UnlockFrm(hn, inf)) << "a lock count does not go below 0";
    EXPECT_EQ(0, a->lock);
    EXPECT_EQ(0xFF000188u, (uint32_t)SFD_LockFrm(nullptr, inf));
    EXPECT_EQ(0xFF000189u, (uint32_t)SFD_UnlockFrm(nullptr, inf));
}

TEST_F(SfdMpvf, ReadinessLooksAtTheFrameAfterTheNext)
{
    SFD_HANDLE hn = Pool(4);
    char usr[3][16] = {"first", "second", "third"};
    SfdMpvfFrm* f[3];
    for (int i = 0; i < 3; i++) {
        // User data is written straight into the slot that came with the frame, with a different
        // text for each frame.
        f[i] = Decoded(hn, {0, 1, 1, i});
        f[i]->usr->addr = usr[i];
        f[i]->usr->len = 6;
    }
    Play(hn);
    EXPECT_EQ(1, SFD_IsNextFrmReady(hn));
    // Three frames wait and the next one is not counted, which leaves 2.
    EXPECT_EQ(2, SFD_GetNumRemainFrm(hn));
    char* addr = nullptr;
    int32_t len = 0;
    SFD_GetNextPicUsr(hn, &addr, &len);
    // The data belongs to the second frame, the one after the next.
    EXPECT_EQ(usr[1], addr);
    EXPECT_EQ(6, len);

    hn->frm_if = 1;
    hn->plyinf.nout = 1;
    EXPECT_EQ(1, SFD_GetNumRemainFrm(hn)) << "one frame is held by the application";
    // Put back, so the following checks depend on the status alone.
    hn->plyinf.nout = 0;

    hn->stat = SFD_STAT_PREPEND;
    EXPECT_EQ(0, SFD_IsNextFrmReady(hn));
    EXPECT_EQ(1, SFD_GetNumRemainFrm(hn));
    SFD_GetNextPicUsr(hn, &addr, &len);
    // Both outputs are cleared when there is nothing to give, so values from the earlier call do
    // not remain.
    EXPECT_EQ(nullptr, addr);
    EXPECT_EQ(0, len);

    Play(hn);
    SFMPVF_FreeFrm(f[1]);
    SFMPVF_FreeFrm(f[2]);
    EXPECT_EQ(0, SFD_GetNumRemainFrm(hn)) << "a single frame is held back while decoding runs";
    EXPECT_EQ(0, SFD_IsNextFrmReady(nullptr));
    EXPECT_EQ(0, SFD_GetNumRemainFrm(nullptr));
    EXPECT_EQ((std::vector<uint32_t>{0xFF000183u, 0xFF000187u}), lib_errs_);
}

TEST_F(SfdMpvf, PictureUserDataBuffersNeedThePoolCountPlusThree)
{
    SFD_HANDLE hn = Pool(3);
    ASSERT_EQ(3, hn->cp.nfrm_pool);
    std::vector<char> bufs(32 * 20);
    // With a pool of 3 at least 6 buffers are needed, so 5 is one too few. The refusal leaves no
    // buffer set.
    EXPECT_EQ(0xFF000F1Du, (uint32_t)SFD_SetPicUsrBuf(hn, bufs.data(), 5, 32));
    EXPECT_EQ(nullptr, SFMPVF_GetWork(hn)->usr.base);
    ASSERT_EQ(0, SFD_SetPicUsrBuf(hn, bufs.data(), 6, 32));
    const SfdPicUsrBuf* u = &SFMPVF_GetWork(hn)->usr;
    // The first buffer collects incoming data and the other five become slots 0 to 4, each one
    // buffer further on.
    EXPECT_EQ(bufs.data(), u->collect);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(bufs.data() + 32 * (i + 1), u->slot[i].addr) << i;
    EXPECT_EQ(nullptr, u->slot[5].addr);
    ASSERT_EQ(0, SFD_SetPicUsrBuf(hn, bufs.data(), 20, 32));
    // One collecting buffer and 16 slots use 17 of the 20 buffers; the last three stay unused.
    EXPECT_EQ(bufs.data() + 32 * 16, u->slot[15].addr) << "at most 16 slots";

    // The buffer survives a destruction and comes back after an in-place reset.
    SFMPVF_WriteGlobalMpvPara(hn);
    // Clears the handle's own setting, so what the next call brings back must come from the global
    // copy.
    SFMPVF_InitPicUsr(hn);
    EXPECT_EQ(nullptr, u->base);
    SFMPVF_ResetPicUsrBuf(hn);
    EXPECT_EQ(bufs.data(), u->base);
    EXPECT_EQ(20, u->num);
    // A null buffer is a valid request that takes the buffers away.
    EXPECT_EQ(0, SFD_SetPicUsrBuf(hn, nullptr, 20, 32));
    EXPECT_EQ(nullptr, u->base);
    EXPECT_EQ(0xFF000185u, (uint32_t)SFD_SetPicUsrBuf(nullptr, bufs.data(), 6, 32));
}

TEST_F(SfdMpvf, ImageSizeOtherThanTheFirstOrRefusedByTheCheckIsRejected)
{
    SFD_HANDLE hn = Pool(3);
    // No size is recorded yet, so there is nothing to compare with.
    EXPECT_EQ(0, SFMPVF_ChkImageSize(hn, 96, 64));
    hn->mvinf.width = 96;
    hn->mvinf.height = 64;
    EXPECT_EQ(0, SFMPVF_ChkImageSize(hn, 96, 64));
    EXPECT_EQ(-1, SFMPVF_ChkImageSize(hn, 96, 48));
    // A result other than 0 refuses the size. Since 96 x 64 equals the recorded size, only this
    // function can cause the refusal.
    SFD_SetImageSizeCheckFn(hn, [](void*, int32_t w, int32_t) -> int32_t { return w > 64; }, nullptr);
    EXPECT_EQ(-1, SFMPVF_ChkImageSize(hn, 96, 64));
}

TEST_F(SfdMpvf, FrameInformationCarriesTheFrameAndItsAttributes)
{
    SFD_HANDLE hn = Pool(3, 3);
    SfdMpvfFrm* f = Decoded(hn, {2, 1, 1, 0});
    f->width = 96;
    f->height = 64;
    f->mb_width = 6;
    f->mb_height = 4;
    f->ptype = 2;
    f->frm_time = 77;
    f->pts_lo = 123456;
    f->pts_hi = 0;
    f->dec_value = 9;
    uint8_t* ab = (uint8_t*)&f->atr;
    // Each byte holds its own index, so an expected value names the offset it was copied from:
    // atr_b85 must be 85. Word 16, bytes 64 to 67, is then set to 0 to select a field kind.
    for (int i = 0; i < 128; i++)
        ab[i] = (uint8_t)i;
    ((int32_t*)ab)[16] = 0;
    SfdFrmInf inf;
    sfmpv_SetFrmInf(hn, f, &inf);
    EXPECT_EQ(96, inf.width);
    EXPECT_EQ(6, inf.mb_width);
    EXPECT_EQ(2, inf.ptype);
    EXPECT_EQ(77, inf.time);
    EXPECT_EQ(30, inf.tunit);
    EXPECT_EQ(3, inf.buf_fmt);
    EXPECT_EQ(f->buf, inf.buf);
    EXPECT_EQ(2, inf.concat_idx);
    EXPECT_EQ(f->usr, inf.usr_slot);
    EXPECT_EQ(2, inf.fld_kind) << "attribute word 16 is 0";
    EXPECT_EQ(123456u, inf.pts_lo);
    EXPECT_EQ(((int32_t*)ab)[18], inf.atr18);
    EXPECT_EQ(85, inf.atr_b85);
    EXPECT_EQ(87, inf.atr_b87);
    EXPECT_EQ(89, inf.atr_b89_100[0]);
    EXPECT_EQ(100, inf.atr_b89_100[11]);
    EXPECT_EQ(9, inf.dec_value);
}

TEST_F(SfdMpvf, ManualVideoOutputGivesFramesOnlyWhenPreparedOrPlaying)
{
    SFD_HANDLE hn = Pool(3);
    SfdMpvfFrm* a = Decoded(hn, {0, 1, 1, 0});
    Decoded(hn, {0, 1, 1, 1});
    struct Case {
        int32_t stat;
        bool frame;
    };
    for (Case c : {Case{SFD_STAT_STOP, false}, Case{SFD_STAT_PREP, false}, Case{SFD_STAT_PREPEND, true},
                   Case{SFD_STAT_PLAYING, true}, Case{SFD_STAT_PLAYEND, false}}) {
        hn->stat = c.stat;
        // A value that is neither null nor a frame, so a null afterwards shows that the call wrote
        // it.
        SfdFrmInf* inf = (SfdFrmInf*)1;
        ASSERT_EQ(0, SFD_GetFrm(hn, &inf)) << c.stat;
        EXPECT_EQ(c.frame, inf != nullptr) << c.stat;
        if (inf != nullptr) {
            EXPECT_EQ(a, FrameOf(hn, inf));
            EXPECT_EQ(0, SFD_RelFrm(hn, inf));
            // Puts the frame back, so that the next case again finds two waiting frames with this
            // one first.
            SFMPVF_StbyFrm(a);
        }
    }
    EXPECT_TRUE(errs_.empty());
}

TEST_F(SfdMpvf, VideoOutputEndsWithTheFramesAndWithTheVideoTimeUnderAClock)
{
    struct Case {
        int32_t sync;
        int32_t buf_term;
        bool time_ended;
        int32_t term;
    };
    // Without a clock the end of the frame buffer is enough. With one, the playback time must also
    // have passed the last output. Time alone does not end the output in either mode.
    const Case cases[] = {
        {SFD_SYNC_NONE, 1, false, 1}, {SFD_SYNC_VSYNC, 1, false, 0}, {SFD_SYNC_VSYNC, 1, true, 1},
        {SFD_SYNC_VSYNC, 0, true, 0}, {SFD_SYNC_NONE, 0, true, 0},
    };
    for (const Case& c : cases) {
        SFD_HANDLE hn = MakeHandle();
        hn->cond[SFD_COND_SYNC_MODE] = c.sync;
        hn->plyinf.ndec = 1;
        hn->tim.lastout_count = 10;
        hn->tim.lastout_ticks = 30;
        // Times are counts over ticks. The last output is at 10/30 of a second, so 40/30 lies
        // after it and 5/30 before it.
        hn->tim.pb_count = c.time_ended ? 40 : 5;
        hn->tim.pb_ticks = 30;
        SFBUF_SetTermFlg(hn, SFD_BUF_VFRM, c.buf_term);
        SFVOM_ExecServer(hn, 0, 0, 0);
        EXPECT_EQ(c.term, SFTRN_GetTermFlg(hn, SFD_TRSLOT_VOUT)) << c.sync << c.buf_term << c.time_ended;
        EXPECT_EQ(0, SFTRN_GetPrepFlg(hn, SFD_TRSLOT_VOUT));
        // The unit's prepared flag follows that of the frame buffer, independently of the end
        // flag.
        SFBUF_SetPrepFlg(hn, SFD_BUF_VFRM, 1);
        SFVOM_ExecServer(hn, 0, 0, 0);
        EXPECT_EQ(1, SFTRN_GetPrepFlg(hn, SFD_TRSLOT_VOUT));
        SFD_Destroy(hn);
    }
}

}  // namespace
