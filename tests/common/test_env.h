// Shared helpers of the test programs: temporary folders and the X display.
#pragma once
#include <string>

namespace testenv {

// A fresh folder below the system's temporary folder, removed with its
// contents when the object goes out of scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes bytes to a file in the folder and returns its full path.
    std::string write(const std::string& name, const void* data, size_t size) const;
    std::string write(const std::string& name, const std::string& text) const {
        return write(name, text.data(), text.size());
    }

private:
    std::string path_;
};

// Reads a whole file; returns false when it cannot be read.
bool readFile(const std::string& path, std::string* out);

// The X display the test command provides ($DISPLAY); empty when none.
std::string displayName();

// The checkout's root folder, the tests' own folder and the build folder. Kept out of the test
// programs' compile lines so their objects do not depend on where the
// checkout lies (a second clone then compiles from the cache).
std::string sourceDir();
std::string testDataDir();
// The build folder the test programs belong to (its bin/ holds the game).
std::string buildDir();

}  // namespace testenv
