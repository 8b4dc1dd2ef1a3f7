// Test set-up of the stream reader, the looping controller and the KDX files:
// the libraries they need, the host device "LX" over a temporary folder, the
// memory device "MFS", and a device "FAIL" whose reads fail on demand.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sched.h>
#include <string>

#include "middleware/kdx/kdx_err.h"
#include "middleware/kdx/kdx_fs.h"
#include "middleware/kdx/kdx_stmc.h"
#include "middleware/kdx/kel_crs.h"
#include "middleware/kdx/kel_cvfs.h"
#include "middleware/kdx/lsc.h"
#include "middleware/kdx/lxci.h"
#include "middleware/kdx/mfci.h"
#include "middleware/kdx/sj_rbf.h"
#include "middleware/kdx/svm.h"
#include "tests/common/test_env.h"
#include "tests/middleware/kdx_test_helpers.h"

// A block of memory served in sectors; reads complete at once, or fail while
// failures are pending.
struct FailDev {
    static inline const std::string* data = nullptr;
    static inline int fail_reads = 0;  // reads still to fail
    static inline int reads = 0;       // requests accepted
    struct H {
        int used;
        int stat;
        int pos;
    };
    static inline H h;

    static void* open(const char*, void*, int32_t)
    {
        if (data == nullptr || h.used)
            return nullptr;
        h = {1, CVFS_STAT_IDLE, 0};
        return &h;
    }
    static void close(void*) { h.used = 0; }
    static int32_t sectors() { return (int32_t)((data->size() + 2047) / 2048); }
    static int32_t seek(void*, int32_t off, int32_t origin)
    {
        int32_t p = origin == 0 ? off : origin == 1 ? h.pos + off : sectors() + off;
        h.pos = p < 0 ? 0 : p > sectors() ? sectors() : p;
        return h.pos;
    }
    static int32_t tell(void*) { return h.pos; }
    static int32_t reqRd(void*, int32_t nsct, void* buf)
    {
        int32_t n = nsct < sectors() - h.pos ? nsct : sectors() - h.pos;
        if (n <= 0)
            return 0;
        reads++;
        if (fail_reads > 0) {
            fail_reads--;
            h.stat = CVFS_STAT_ERR;
            return n;
        }
        size_t off = (size_t)h.pos * 2048, len = (size_t)n * 2048;
        memset(buf, 0, len);
        size_t have = data->size() > off ? data->size() - off : 0;
        memcpy(buf, data->data() + off, have < len ? have : len);
        h.pos += n;
        h.stat = CVFS_STAT_COMPLETE;
        return n;
    }
    static void stopTr(void*) { h.stat = CVFS_STAT_IDLE; }
    static int32_t getStat(void*) { return h.stat; }
    static int32_t opt(void*, int32_t code, int32_t, int32_t)
    {
        if (code == CVFS_OPT_IS_OPENED)
            return 1;
        if (code == CVFS_OPT_FILE_SIZE)
            return (int32_t)data->size();
        return 0;
    }
    static const CVFS_DEVICE_IF* iface()
    {
        static CVFS_DEVICE_IF i = {};
        i.open = open;
        i.close = close;
        i.seek = seek;
        i.tell = tell;
        i.reqRd = reqRd;
        i.stopTr = stopTr;
        i.getStat = getStat;
        i.optFn1 = opt;
        return &i;
    }
};

class KdxStmEnv : public ::testing::Test {
protected:
    void SetUp() override
    {
        KdxClearServerTable();
        KDXCRS_Init();
        SJRBF_Init();
        KDXERR_Init();
        cvFsInit();
        lxCiInit();
        lxCiSetRootDir(dir.path().c_str());
        cvFsAddDev("LX", lxCiGetInterface, nullptr);
        cvFsAddDev("MFS", mfCiGetInterface, nullptr);
        cvFsAddDev("FAIL", FailDev::iface, nullptr);
        cvFsSetDefDev("LX");
        KDXSTM_Init();
        KDXF_Init();
        LSC_Init();
        FailDev::data = nullptr;
        FailDev::fail_reads = 0;
        FailDev::reads = 0;
        FailDev::h = {};
        saved_retry = KDXT_GetNumRetry();
    }
    void TearDown() override
    {
        KDXT_SetNumRetry(saved_retry);
        LSC_Finish();
        KDXF_Finish();
        KDXSTM_Finish();
        cvFsFinish();
        lxCiFinish();
        SJRBF_Finish();
        KDXCRS_Finish();
        KdxClearServerTable();
    }

    // A host file in the temporary folder; returns its name for the "LX" device.
    std::string hostFile(const std::string& name, const std::string& bytes)
    {
        dir.write(name, bytes.data(), bytes.size());
        return name;
    }
    // The "MFS" name of bytes kept in memory.
    static std::string memName(const std::string& bytes)
    {
        char n[40];
        snprintf(n, sizeof(n), "MFS:%x.%x", (unsigned)(uintptr_t)bytes.data(), (unsigned)bytes.size());
        return n;
    }

    // Runs file-system passes until pred holds; false when it never does.
    // Each pass is followed by the end of the host-file read it asked for (on
    // the device's I/O thread, or here when that thread has not taken it), so
    // a loaded machine cannot let the bound pass before the thread ran.
    template <class F> static bool serveUntil(F pred, int rounds = 100000)
    {
        for (int i = 0; i < rounds; i++) {
            if (pred())
                return true;
            KDXSTM_ExecFsPass();
            lxCiFinishPending();
        }
        return pred();
    }

    // Moves everything in the joint's data line to out and frees it.
    static void drain(SJ_HANDLE sj, std::string* out, int32_t step = 1000)
    {
        for (;;) {
            SJ_CHUNK ck;
            sj->vtbl->GetChunk(sj, SJ_LIN_DATA, step, &ck);
            if (ck.len <= 0)
                return;
            out->append(ck.data, (size_t)ck.len);
            sj->vtbl->PutChunk(sj, SJ_LIN_FREE, &ck);
        }
    }

    KdxErrCapture err;
    testenv::TempDir dir;
    int32_t saved_retry = 0;
};
