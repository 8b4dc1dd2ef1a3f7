// The source tree's layering: the cabinet's library sits below the game and
// includes nothing of the game, the graphics framework, the scene kit or the
// toolkit.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/test_env.h"

namespace {

const char* const kAboveCabinet[] = {"game", "graphics", "spangle", "toolkit"};

// Every line of `text` that includes a header of one of the folders above the
// cabinet, as "file:line: header".
std::vector<std::string> includesAboveCabinet(const std::string& file, const std::string& text) {
    static const std::regex include(R"re(^\s*#\s*include\s*["<]([A-Za-z0-9_]+)/([^">]*)[">])re");
    std::vector<std::string> found;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::smatch m;
        if (!std::regex_search(line, m, include)) {
            continue;
        }
        for (const char* folder : kAboveCabinet) {
            if (m[1] == folder) {
                found.push_back(file + ":" + std::to_string(number) + ": " + m[1].str() + "/" + m[2].str());
            }
        }
    }
    return found;
}

// The input servers still draw on the toolkit's text-tree parser (the pad's
// key-assignment file), the graphics framework's angle functions and vector
// type (pad hat, mouse position) and its display connection (keyboard); they
// are the only includes from above that the cabinet keeps.
const std::set<std::string> kInputServerIncludes = {
    "cabinet/input/iz_pad.cpp: graphics/kf_varn/kf_math.h",
    "cabinet/input/iz_pad.cpp: toolkit/hsl/ml_hsl_parser.h",
    "cabinet/input/iz_mouse.cpp: graphics/kf_varn/kf_vector.h",
    "cabinet/input/iz_keybd.cpp: graphics/varn/hy_system_varn.h",
};

TEST(Layering, IncludeScanFindsEveryFolderAboveTheCabinetAndNothingElse) {
    const std::string text =
        "// #include \"game/app/my_app.h\" in a comment is not an include\n"
        "#include \"game/io/gun_mgr.h\"\n"
        "#include \"system/iz_base.h\"\n"
        "  #  include <graphics/hy_app.h>\n"
        "#include \"spangle/kernel/sk_obj.h\"\n"
        "#include \"toolkit/task/ml_task.h\"\n"
        "#include \"tests/game/io/gun_fixture.h\"\n"
        "#include \"cabinet/input/iz_pad.h\"\n"
        "#include <cstdint>\n";
    const std::vector<std::string> want = {
        "f.cpp:2: game/io/gun_mgr.h",
        "f.cpp:4: graphics/hy_app.h",
        "f.cpp:5: spangle/kernel/sk_obj.h",
        "f.cpp:6: toolkit/task/ml_task.h",
    };
    EXPECT_EQ(includesAboveCabinet("f.cpp", text), want);
}

TEST(Layering, CabinetIncludesNoHeaderOfTheGameGraphicsSceneKitOrToolkit) {
    namespace fs = std::filesystem;
    const fs::path root = testenv::sourceDir();
    std::vector<std::string> offending;
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root / "cabinet")) {
        if (!entry.is_regular_file()) {
            continue;
        }
        std::string text;
        ASSERT_TRUE(testenv::readFile(entry.path().string(), &text)) << entry.path();
        ++files;
        const std::string rel = fs::relative(entry.path(), root).generic_string();
        for (const std::string& hit : includesAboveCabinet(rel, text)) {
            const std::string key = rel + ": " + hit.substr(hit.find(": ") + 2);
            if (!kInputServerIncludes.count(key)) {
                offending.push_back(hit);
            }
        }
    }
    EXPECT_GT(files, 20);
    EXPECT_TRUE(offending.empty()) << ::testing::PrintToString(offending);
    EXPECT_FALSE(fs::exists(root / "cabinet" / "game_io"));
}

}  // namespace
