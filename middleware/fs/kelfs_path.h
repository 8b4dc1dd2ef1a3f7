// The base directory of a file-system manager and the rule that turns a
// caller's path into a full path.
#pragma once
#include "middleware/base/kel_error.h"

class KelFsPath {
public:
    enum { MAX_LENGTH = 256 };
    // Path formats: relative, device ("KPKID:...", "c:..."), rooted ("/..."),
    // and relative through "./" or "../".
    enum { FORMAT_RELATIVE = 0, FORMAT_DEVICE = 1, FORMAT_ROOTED = 2, FORMAT_DOT = 3 };

    KelFsPath();
    // Null or empty clears the base; a path without a final slash or
    // backslash gets a slash. More than 256 characters in all is refused.
    void SetBasePath(const char* path, KelError& err);
    const char* GetBasePath(KelError& err);
    // Writes the full path of path into out, which must hold the characters
    // and the terminating zero.
    void GetFullPath(const char* path, char* out, int outSize, KelError& err);

    int GetBaseLength() const { return length_; }
    // The index of the ':' in the base's first component, 0 when none.
    int GetDrivePosition() const { return drivePos_; }
    static int analyzePathFormat(const char* path);

private:
    char base_[MAX_LENGTH + 1];
    int length_;
    int drivePos_;
};
