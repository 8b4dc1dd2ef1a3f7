/*
 * Checks how the movie system keeps its objects from registration to deletion. A constructor
 * enters the object in a table of 16 and gives it an id, each server step calls Main() on it, and
 * a step after Destroy() deletes it once its time to live is used up. The tests watch this through
 * counters, a deletion flag and the captured log. The table is shared by the whole process, so
 * setup must come before the first object and TearDown finishes the system after each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/middleware/movie_mw_env.h"
#include "tests/system/iz_print_capture.h"
#include "toolkit/movie/ml_sfd_system.h"

namespace {

// A movie object that counts its steps and reports its deletion.
class CountingMovie : public MlSfdBase {
public:
    // The flag is written from the destructor, so it must outlive the object; null means that
    // nobody asks.
    explicit CountingMovie(bool* deleted = nullptr) : deleted_(deleted) {}
    ~CountingMovie() override {
        if (deleted_) {
            *deleted_ = true;
        }
    }
    void DestroyTexture() override { order += "T"; }
    void Main() override { mains++; }
    void PlayStop() override { order += "S"; }
    bool InError() const { return TestStatus(ML_SFD_FLAG_ERROR); }

    int mains = 0;
    // Gathers one letter per call, "S" for the stop and "T" for the textures, so that a test can
    // compare the sequence.
    std::string order;

private:
    bool* deleted_;
};

class MlSfdSystemTest : public mwtest::MwEnv {
protected:
    void TearDown() override {
        // Runs before the middleware environment goes down. In the test that finishes the system
        // itself this is a second call.
        MlSfdSystemFinish();
        mwtest::MwEnv::TearDown();
    }
    IzPrintCapture capture_;
};

TEST_F(MlSfdSystemTest, ObjectMadeBeforeSetupIsInErrorAndNeverStepped) {
    // With no table yet, the object gets the error flag and an id of all ones. The later setup
    // does not pick it up.
    CountingMovie early;
    EXPECT_TRUE(early.InError());
    EXPECT_EQ(early.GetId(), 0xFFFFFFFFu);
    ASSERT_EQ(MlSfdSystemSetup(60.0f, 1), 1);
    MlSfdSystemServer();
    EXPECT_EQ(early.mains, 0);
    EXPECT_EQ(MlSfdIsExistInstance(), 0);
    early.SetTTL(-1);
}

TEST_F(MlSfdSystemTest, SecondSetupReturnsZero) {
    ASSERT_EQ(MlSfdSystemSetup(60.0f, 1), 1);
    EXPECT_EQ(MlSfdSystemSetup(60.0f, 1), 0);
    EXPECT_NE(IzPrintCapture::text().find("\tV-Sync Hz       ... 60.000"), std::string::npos);
}

TEST_F(MlSfdSystemTest, SeventeenthObjectIsRefusedAndFreedSlotIsReusedWithHigherId) {
    ASSERT_EQ(MlSfdSystemSetup(60.0f, 1), 1);
    CountingMovie* movies[16];
    for (int i = 0; i < 16; i++) {
        movies[i] = new CountingMovie;
        EXPECT_EQ(movies[i]->GetId(), static_cast<unsigned>(i));
    }
    IzPrintCapture::clear();
    // The seventeenth object finds no free slot. It also uses up no id, as the next one registered
    // gets 16.
    CountingMovie extra;
    EXPECT_TRUE(extra.InError());
    EXPECT_NE(IzPrintCapture::text().find("[mlsfd]err: cannot registe.\n"), std::string::npos);

    bool deleted = false;
    delete movies[3];
    // Slot 3 is used again, but ids keep counting, so an old id never finds the new object: 3 is
    // gone and 16 exists.
    movies[3] = new CountingMovie(&deleted);
    EXPECT_FALSE(movies[3]->InError());
    EXPECT_EQ(movies[3]->GetId(), 16u);
    EXPECT_EQ(MlSfdIsExistInstance(3), 0);
    EXPECT_EQ(MlSfdIsExistInstance(16), 1);
    for (CountingMovie* movie : movies) {
        movie->Destroy();
    }
    MlSfdSystemServer();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(MlSfdIsExistInstance(), 0);
    extra.SetTTL(-1);
}

TEST_F(MlSfdSystemTest, DestroyedObjectGoesAtTheStepAfterItsTimeToLive) {
    ASSERT_EQ(MlSfdSystemSetup(60.0f, 1), 1);
    bool quickGone = false;
    bool slowGone = false;
    CountingMovie* quick = new CountingMovie(&quickGone);
    CountingMovie* slow = new CountingMovie(&slowGone);
    unsigned slowId = slow->GetId();
    MlSfdSystemServer();
    EXPECT_EQ(slow->mains, 1);

    quick->Destroy();
    // Destroy() itself stops playback and then drops the textures, ahead of the server step that
    // deletes the object.
    EXPECT_EQ(quick->order, "ST");
    slow->SetTTL(3);
    slow->Destroy();
    MlSfdSystemServer();
    EXPECT_TRUE(quickGone);
    // With a time to live of 3 the object lives through three steps after Destroy(), and Main()
    // still runs in each: 1 + 3 = 4 calls. The fourth step deletes it.
    for (int step = 2; step <= 3; step++) {
        MlSfdSystemServer();
    }
    // Must stop the test on failure, because the next line reads the object.
    ASSERT_FALSE(slowGone);
    EXPECT_EQ(slow->mains, 4);
    MlSfdSystemServer();
    EXPECT_TRUE(slowGone);
    EXPECT_EQ(MlSfdIsExistInstance(slowId), 0);
    EXPECT_EQ(IzPrintCapture::text().find("TTL doesn't pass"), std::string::npos);
}

TEST_F(MlSfdSystemTest, RegisteringTwiceTakesNoSecondSlot) {
    ASSERT_EQ(MlSfdSystemSetup(60.0f, 1), 1);
    CountingMovie* movie = new CountingMovie;
    EXPECT_EQ(MlSfdSystemAddInstance(movie), 1);
    EXPECT_NE(IzPrintCapture::text().find("[mlsfd]war: registered twice.\n"), std::string::npos);
    MlSfdSystemServer();
    // A second slot would have made this 2.
    EXPECT_EQ(movie->mains, 1);
    EXPECT_EQ(MlSfdSystemAddInstance(nullptr), 0);
    movie->Destroy();
    MlSfdSystemServer();
    EXPECT_EQ(MlSfdIsExistInstance(), 0);
}

TEST_F(MlSfdSystemTest, DirectDeletionWarnsAndLeavesTheTable) {
    ASSERT_EQ(MlSfdSystemSetup(60.0f, 1), 1);
    CountingMovie* movie = new CountingMovie;
    unsigned id = movie->GetId();
    movie->SetTTL(2);
    delete movie;
    EXPECT_NE(IzPrintCapture::text().find("[mlsfd]war: TTL doesn't pass.<2>\n"), std::string::npos);
    EXPECT_EQ(MlSfdIsExistInstance(id), 0);
    EXPECT_EQ(MlSfdIsExistInstance(), 0);
}

TEST_F(MlSfdSystemTest, FinishDrainsDestroyedObjectsAndReportsTheRest) {
    ASSERT_EQ(MlSfdSystemSetup(60.0f, 1), 1);
    int initCount = MWSFLIB_GetInitCnt();
    bool drained = false;
    CountingMovie* destroyed = new CountingMovie(&drained);
    // No server step follows in this test, so finishing has to run down the five steps by itself.
    destroyed->SetTTL(5);
    destroyed->Destroy();
    CountingMovie* forgotten = new CountingMovie;
    CountingMovie* alsoForgotten = new CountingMovie;
    IzPrintCapture::clear();
    MlSfdSystemFinish();
    EXPECT_TRUE(drained);
    std::string text = IzPrintCapture::text();
    size_t first = text.find("[mlsfd]err: MlSfdBase has not been deleted.\n");
    ASSERT_NE(first, std::string::npos);
    // Searching on from just behind the first hit proves a second message, one for each object
    // left over.
    EXPECT_NE(text.find("[mlsfd]err: MlSfdBase has not been deleted.\n", first + 1), std::string::npos);
    EXPECT_EQ(MWSFLIB_GetInitCnt(), initCount - 1);
    EXPECT_EQ(MlSfdSystemAddInstance(forgotten), 0);
    // Finishing only reports these two objects and does not delete them, so the test still owns
    // them.
    forgotten->SetTTL(-1);
    alsoForgotten->SetTTL(-1);
    delete forgotten;
    delete alsoForgotten;
}

}  // namespace
