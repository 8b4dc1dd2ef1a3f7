// Replays a fuzz target's corpus: every file of the folder given, in name
// order, goes once through the target's LLVMFuzzerTestOneInput. Each input is
// copied so that it ends where an inaccessible page begins, so a read past
// its end faults here as it would under AddressSanitizer. A crash or a
// sanitizer report ends the program with a failure; an empty or unreadable
// folder is a failure too, so a replay that ran nothing never passes.
//
// 64-bit directory offsets: ext4 hands out offsets that do not fit 32 bits,
// and a 32-bit readdir() then stops at once with EOVERFLOW.
#define _FILE_OFFSET_BITS 64

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/common/guard_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

bool readFile(const std::string& path, std::vector<uint8_t>* bytes)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return false;
    }
    bytes->clear();
    uint8_t buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
        bytes->insert(bytes->end(), buf, buf + n);
    }
    const bool ok = ferror(f) == 0;
    fclose(f);
    return ok;
}

// The regular files of a folder, sorted by name.
bool listFolder(const std::string& dir, std::vector<std::string>* names)
{
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) {
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent* e = readdir(d);
        if (e == nullptr) {
            break;
        }
        struct stat st;
        const std::string path = dir + "/" + e->d_name;
        if (e->d_name[0] != '.' && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            names->push_back(e->d_name);
        }
    }
    const int error = errno;
    closedir(d);
    if (error != 0) {
        fprintf(stderr, "reading %s: %s\n", dir.c_str(), strerror(error));
        return false;
    }
    std::sort(names->begin(), names->end());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<std::string> names;
    if (!listFolder(dir, &names)) {
        fprintf(stderr, "cannot read the corpus folder %s\n", dir.c_str());
        return 1;
    }
    if (names.empty()) {
        fprintf(stderr, "the corpus folder %s holds no inputs\n", dir.c_str());
        return 1;
    }
    if (LLVMFuzzerInitialize) {
        LLVMFuzzerInitialize(&argc, &argv);
    }
    std::vector<uint8_t> bytes;
    for (const std::string& name : names) {
        if (!readFile(dir + "/" + name, &bytes)) {
            fprintf(stderr, "cannot read %s/%s\n", dir.c_str(), name.c_str());
            return 1;
        }
        fprintf(stderr, "%s (%zu bytes)\n", name.c_str(), bytes.size());
        testenv::GuardedBytes input(bytes);
        if (!input.ok()) {
            fprintf(stderr, "cannot map a guarded copy of %s\n", name.c_str());
            return 1;
        }
        LLVMFuzzerTestOneInput(input.data(), bytes.size());
    }
    fprintf(stderr, "%zu inputs replayed\n", names.size());
    return 0;
}
