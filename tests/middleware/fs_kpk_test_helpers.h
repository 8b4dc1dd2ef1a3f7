// Test helpers of the KPK file system: a fixture that also starts the KPK
// manager class, archives written to files, and mounts polled to their end.
#pragma once
#include <string>

#include "middleware/fs/kelfs_manager_kpk_common.h"
#include "tests/middleware/fs_test_helpers.h"
#include "tests/middleware/kpk_writer.h"

namespace fstest {

class KpkFsTest : public FsTest {
protected:
    void SetUp() override
    {
        FsTest::SetUp();
        KelError e;
        KelFsManagerKpkCommon::Initialize(e);
        ASSERT_EQ(e, 0);
    }
    void TearDown() override
    {
        KelError e;
        KelFsManagerKpkCommon::Finalize(e);
        FsTest::TearDown();
    }
    std::string writeArchive(const std::vector<uint8_t>& bytes, const std::string& name = "a.kpk")
    {
        return dir.write(name, bytes.data(), bytes.size());
    }
    KelFsManagerKpkCommon* newManager()
    {
        KelError e;
        KelFsManagerKpkCommon* m = KelFsManagerKpkCommon::Create(heap.get(), e);
        EXPECT_NE(m, nullptr);
        return m;
    }
    // Polls the mount status until it leaves "mounting".
    static int waitMount(KelFsManagerKpk* m)
    {
        KelError e;
        int s = KelFsManagerKpk::MOUNT_STATUS_MOUNTING;
        waitFor([&] { return (s = m->GetMountStatus(e)) != KelFsManagerKpk::MOUNT_STATUS_MOUNTING; });
        return s;
    }
    // A manager with path mounted through the base (its own when null).
    KelFsManagerKpkCommon* mounted(const std::string& path, KelFsManager* base = nullptr)
    {
        KelFsManagerKpkCommon* m = newManager();
        KelError e;
        m->MountKpkFile(base, path.c_str(), e);
        EXPECT_EQ(e, 0);
        EXPECT_EQ(waitMount(m), KelFsManagerKpk::MOUNT_STATUS_MOUNTED);
        return m;
    }
};

inline std::vector<uint8_t> pattern(size_t n, uint32_t seed)
{
    std::string s = bytes(n, seed);
    return std::vector<uint8_t>(s.begin(), s.end());
}

}  // namespace fstest
