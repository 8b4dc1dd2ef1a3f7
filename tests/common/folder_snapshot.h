// What a folder holds, recursively, so that a test can prove that a run left
// it exactly as it was: no entry created, removed, replaced or written.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace testenv {

// Every entry below folder (the folder itself as "."), by its path relative
// to it: its kind, inode and modification time, and for a file its size and
// a checksum of its bytes (for a link its target). A file replaced by one
// with the same bytes shows a new inode; a file made and removed again
// shows in its folder's modification time. Empty when folder is not there.
inline std::map<std::string, std::string> FolderSnapshot(const std::string& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    auto describe = [](const fs::path& path) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) {
            return std::string("gone");
        }
        std::string text = std::to_string(st.st_mode) + " inode " + std::to_string(st.st_ino) + " mtime " +
                           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
        if (S_ISLNK(st.st_mode)) {
            text += " -> " + fs::read_symlink(path).string();
        } else if (S_ISREG(st.st_mode)) {
            std::ifstream in(path, std::ios::binary);
            std::string bytes(size_t(st.st_size), '\0');
            in.read(bytes.data(), std::streamsize(bytes.size()));
            uint64_t sum = 1469598103934665603ull;  // FNV-1a
            for (const char c : bytes) {
                sum = (sum ^ uint8_t(c)) * 1099511628211ull;
            }
            text += " size " + std::to_string(st.st_size) + " sum " + std::to_string(sum);
        }
        return text;
    };
    std::error_code error;
    if (!fs::exists(folder, error)) {
        return entries;
    }
    entries["."] = describe(folder);
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // Lexically: fs::relative resolves links, which would file a link
        // under its target's path.
        entries[it->path().lexically_relative(folder).string()] = describe(it->path());
    }
    return entries;
}

}  // namespace testenv
