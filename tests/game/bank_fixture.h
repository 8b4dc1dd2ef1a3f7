// Test set-up of the game's data banks: a global heap, the file server with
// the "data+" device on a fresh folder, a job manager and a data manager, and
// a writer of bank files built with the system's chunk-archive writer. The
// graphics part (object manager alone, or a whole graphics system on a GL
// context) is chosen by the derived fixture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/app/job_que.h"
#include "graphics/hy_objmanager.h"
#include "system/iz_chunk.h"
#include "system/iz_chunk_array.h"
#include "system/iz_fileserver.h"
#include "system/iz_heap.h"
#include "tests/common/test_env.h"
#include "tests/system/iz_print_capture.h"
#include "tests/common/zero_area.h"

namespace banktest {

// One chunk as the archive holds it: 16-byte header (tag, data size, header
// size 16, flags 0) and the body.
inline std::vector<uint8_t> izChunk(const char* tag, const void* body, size_t size) {
    std::vector<uint8_t> c(16 + size, 0);
    std::memcpy(c.data(), tag, 4);
    const uint32_t words[2] = {uint32_t(size), 16};
    std::memcpy(c.data() + 4, words, 8);
    if (size) {
        std::memcpy(c.data() + 16, body, size);
    }
    return c;
}

inline std::vector<uint8_t> izChunk(const char* tag, const std::vector<uint8_t>& body) {
    return izChunk(tag, body.data(), body.size());
}

template <typename T>
std::vector<uint8_t> izChunk(const char* tag, const std::vector<T>& words) {
    return izChunk(tag, words.data(), words.size() * sizeof(T));
}

// A raw chunk of size bytes, each byte `fill`.
inline std::vector<uint8_t> rawChunk(const char* tag, size_t size = 16, uint8_t fill = 0x5A) {
    return izChunk(tag, std::vector<uint8_t>(size, fill));
}

// Chunk lists of a bank file.
typedef std::vector<std::vector<std::vector<uint8_t>>> BankLists;

// The archive of the lists, written by the system's builder.
inline std::vector<uint8_t> archive(const BankLists& lists) {
    IzChunkArray builder;
    std::vector<std::vector<uint8_t>> copies;
    for (size_t l = 0; l < lists.size(); l++) {
        for (const std::vector<uint8_t>& c : lists[l]) {
            copies.push_back(c);
            EXPECT_TRUE(builder.AttachChunk(reinterpret_cast<IzChunk*>(copies.back().data()), unsigned(l)));
        }
    }
    std::vector<uint32_t> out((builder.GetSize() + 3) / 4, 0);
    builder.AttachOutAdr(out.data());
    EXPECT_TRUE(builder.Out());
    std::vector<uint8_t> bytes(out.size() * 4);
    std::memcpy(bytes.data(), out.data(), bytes.size());
    return bytes;
}

class BankTestBase : public testing::Test {
protected:
    void SetUp() override {
        area_.assign(64u << 20);
        heap_ = new IzHeap(area_.data(), unsigned(area_.size()), 32);
        previousHeap_ = IzHeapGetGlobal();
        IzHeapSetGlobal(heap_);
        IzFileServerInitLibrary();
        ASSERT_EQ(IzFileServerInit(), 1);
        ASSERT_EQ(IzFileServerAssign("data+", IZFS_DEVICE_HOST, (dir_.path() + "/").c_str(), 0), 1);
        ASSERT_NO_FATAL_FAILURE(startGraphics());
        JobMgr_Init();
        DataMgr_Init();
        DataMgr_SetLanguage(0);
    }
    void TearDown() override {
        if (g_pJobMgr) {
            g_pJobMgr->ReqFreeAllDataBank();
            g_pJobMgr->Flush();
        }
        DataMgr_Finish();
        JobMgr_Finish();
        DataMgr_SetLanguage(0);
        finishGraphics();
        IzFileServerFinish();
        IzHeapSetGlobal(previousHeap_);
        delete heap_;
    }
    virtual void startGraphics() = 0;
    virtual void finishGraphics() = 0;

    // Writes the bank file of a bank name.
    void writeBank(const char* name, const BankLists& lists) {
        std::vector<uint8_t> bytes = archive(lists);
        dir_.write(std::string(name) + ".bnk", bytes.data(), bytes.size());
    }
    void writeBank(int bank, const BankLists& lists) { writeBank(DataBankTypeTable[bank].name, lists); }

    // Queues a load and flushes the queue.
    static void load(int bank, unsigned flag = 0) {
        g_pJobMgr->ReqEntryDataBank(bank, 0, flag);
        g_pJobMgr->Flush();
    }
    static void freeBank(int bank, unsigned option = 0) {
        g_pJobMgr->ReqFreeDataBank(bank, option);
        g_pJobMgr->Flush();
    }
    static uint32_t refCount(int bank) { return DataMgr_GetBankState(bank) >> DATA_BANK_REF_SHIFT & 0xFF; }
    static uint32_t loadState(int bank) { return DataMgr_GetBankState(bank) & DATA_BANK_STATE_MASK; }
    static int count(const std::string& text, const std::string& needle) {
        int n = 0;
        for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
            n++;
        }
        return n;
    }

    testenv::TempDir dir_;
    IzPrintCapture capture_;

private:
    testarea::ZeroArea<> area_;
    IzHeap* heap_ = nullptr;
    IzHeap* previousHeap_ = nullptr;
};

// Banks of raw chunks, motions and model-less data: the object manager alone.
class BankTest : public BankTestBase {
protected:
    void startGraphics() override {
        ASSERT_EQ(_hyObjectManagerOpenLibrary(), 1);
        ASSERT_EQ(_hyObjectManagerInit(nullptr), 1);
    }
    void finishGraphics() override {
        for (int i = 0; i < 3; i++) {
            _hyObjectManagerServer();
        }
        EXPECT_EQ(HyObjectManagerGetContainerCount(), 0u) << "every released entry reaches the object manager";
        _hyObjectManagerFinish();
        _hyObjectManagerCloseLibrary();
    }
};

}  // namespace banktest
