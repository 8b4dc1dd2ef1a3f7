// Writes the seed inputs of the fuzz targets' corpora with the tests' own
// data writers: `fuzz_seeds <corpus root>` puts each seed at
// <root>/<target>/<name>. The seeds are committed; run this again only to
// remake them after a writer changes.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/fuzz_replay/fuzz_seeds.h"

namespace fuzzseeds {

namespace {

std::string g_root;

}  // namespace

void write(const char* target, const char* name, const std::vector<uint8_t>& bytes)
{
    const std::string dir = g_root + "/" + target;
    mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        fprintf(stderr, "fuzz_seeds: cannot write %s\n", path.c_str());
        exit(1);
    }
    fclose(f);
}

}  // namespace fuzzseeds

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: fuzz_seeds <corpus root>\n");
        return 2;
    }
    fuzzseeds::g_root = argv[1];
    mkdir(argv[1], 0755);
    fuzzseeds::writeMediaSeeds();
    fuzzseeds::writeDataSeeds();
    return 0;
}
