// The sample effect under fs/effect/ is what its generator writes, and it is a
// sound archive of effect data and package. With ACM_SAMPLE_OUT set to a path
// the test writes the generated archive there (how the sample is made).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/common/test_env.h"
#include "tests/spangle/kit_heap_fixture.h"
#include "system/iz_chunk_utl.h"
#include "tests/utility/vuzurara/acm_sample_effect.h"

namespace {

class AcmSampleEffect : public KitHeapTest {
protected:
    AcmSampleEffect() : KitHeapTest(256 * 1024, false) {}
};

TEST_F(AcmSampleEffect, CommittedSampleIsWhatTheGeneratorWrites)
{
    const std::vector<uint8_t> made = acmsample::SampleArchive();
    ASSERT_GT(made.size(), 1000u);
    if (const char* out = std::getenv("ACM_SAMPLE_OUT")) {
        FILE* f = std::fopen(out, "wb");
        ASSERT_NE(f, nullptr) << out;
        EXPECT_EQ(std::fwrite(made.data(), 1, made.size(), f), made.size());
        EXPECT_EQ(std::fclose(f), 0);
    }
    std::string kept;
    ASSERT_TRUE(testenv::readFile(testenv::sourceDir() + "/" + acmsample::kSamplePath, &kept));
    EXPECT_TRUE(kept == std::string(made.begin(), made.end()))
        << "regenerate with ACM_SAMPLE_OUT=<source>/" << acmsample::kSamplePath;
}

TEST_F(AcmSampleEffect, ArchiveHoldsTheEffectDataAndThePackage)
{
    std::vector<uint8_t> bytes = acmsample::SampleArchive();
    std::vector<uint32_t> words((bytes.size() + 3) / 4);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    IzChunk* archive = reinterpret_cast<IzChunk*>(words.data());
    ASSERT_EQ(IzIZCA_Check(archive, unsigned(bytes.size())), 1);
    ASSERT_EQ(IzIZCA_Initialize(archive, nullptr, nullptr, unsigned(bytes.size())), 1);
    EXPECT_EQ(IzIZCA_GetNumList(archive), 1u);
    ASSERT_EQ(IzIZCA_GetNumCnkUnderList(archive, 0), 2u);
    const char* tags[] = {"ABDA", "ABRS"};
    for (unsigned i = 0; i < 2; i++) {
        IzChunk* c = IzIZCA_GetCnk(archive, 0, i);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(c->tag), 4), tags[i]);
    }
}

}  // namespace
