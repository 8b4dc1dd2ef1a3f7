#include "tests/common/test_env.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testenv {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "arcade-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const void* data, size_t size) const {
    std::string full = file(name);
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream out(full, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return full;
}

bool readFile(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    *out = ss.str();
    return true;
}

std::string displayName() {
    const char* d = std::getenv("DISPLAY");
    return d ? d : "";
}

std::string sourceDir() { return ARCADE_SOURCE_DIR; }

std::string testDataDir() { return ARCADE_TEST_DATA_DIR; }

std::string buildDir() { return ARCADE_BUILD_DIR; }

}  // namespace testenv
