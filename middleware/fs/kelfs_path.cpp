/*
 * Joins a caller's path to a stored base directory by plain text copying. SetBasePath keeps the
 * base ending in a slash and notes where its drive part ends; GetFullPath classifies the path and
 * puts all, part or none of the base in front. Components such as "../" are copied as they stand,
 * not resolved. There is no locking here, so callers sharing an object must provide it.
 */
#include "middleware/fs/kelfs_path.h"

#include <cstring>

static bool _kelFsPathIsSlash(char c) { return c == '/' || c == '\\'; }

KelFsPath::KelFsPath() : length_(0), drivePos_(0) { base_[0] = '\0'; }

void KelFsPath::SetBasePath(const char* path, KelError& err)
{
    err = KEL_ERR_NONE;
    if (path == nullptr || path[0] == '\0') {
        base_[0] = '\0';
        length_ = 0;
        drivePos_ = 0;
        return;
    }
    // Counting stops at 257, enough to tell that a path is too long without reading all of it.
    size_t len = strnlen(path, MAX_LENGTH + 1);
    bool slashed = _kelFsPathIsSlash(path[len - 1]);
    // The added slash counts towards the limit: 256 characters fit with a final slash, but only
    // 255 without. The check comes before any write, so a refused path leaves the old base intact.
    if (len > MAX_LENGTH || (!slashed && len > MAX_LENGTH - 1)) {
        kelErr_Notify(0, "E2007012902:Too long path string.");
        err = KEL_ERR_FAILURE;
        return;
    }
    memcpy(base_, path, len);
    if (!slashed)
        base_[len++] = '/';
    base_[len] = '\0';
    length_ = (int)len;
    drivePos_ = 0;
    // Only the first component can hold a drive: "c:/data/" gives 1, while "data/c:/" stops at the
    // slash and gives 0.
    for (int i = 0; i < length_ && !_kelFsPathIsSlash(base_[i]); i++) {
        if (base_[i] == ':') {
            drivePos_ = i;
            break;
        }
    }
}

const char* KelFsPath::GetBasePath(KelError& err)
{
    err = KEL_ERR_NONE;
    return base_;
}

// A colon counts only after the first character and before any slash, so "c:a" is a device path
// but "a/b:c" is relative. FORMAT_DOT is joined just like FORMAT_RELATIVE in GetFullPath.
int KelFsPath::analyzePathFormat(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return FORMAT_RELATIVE;
    if (_kelFsPathIsSlash(path[0]))
        return FORMAT_ROOTED;
    bool firstEnded = false;
    for (int i = 1; path[i] != '\0'; i++) {
        if (_kelFsPathIsSlash(path[i]))
            firstEnded = true;
        if (path[i] == ':' && !firstEnded)
            return FORMAT_DEVICE;
        if (path[i] == '/' && path[i - 1] == '.')
            return FORMAT_DOT;
    }
    return FORMAT_RELATIVE;
}

void KelFsPath::GetFullPath(const char* path, char* out, int outSize, KelError& err)
{
    err = KEL_ERR_NONE;
    if (path == nullptr || out == nullptr) {
        kelErr_Notify(0, "E2007012901:Null pointer is passed.");
        err = KEL_ERR_INVALID_PARAM;
        return;
    }
    // Leaves an empty string behind if a size check below fails. It also means out must not
    // overlap path, which is measured afterwards.
    if (outSize > 0)
        out[0] = '\0';
    long long len = (long long)strlen(path);
    switch (analyzePathFormat(path)) {
    case FORMAT_DEVICE:
        if ((long long)outSize < len + 1) {
            kelErr_Notify(0, "E2007030270:Buffer size is too small to store a full pass.");
            err = KEL_ERR_FAILURE;
            return;
        }
        memcpy(out, path, (size_t)len + 1);
        return;
    case FORMAT_ROOTED: {
        // Keeps the drive and its colon but drops the directories: base "c:/data/" and path "/x"
        // give a prefix of 2 and the result "c:/x", which needs 5 bytes with the final zero.
        int prefix = drivePos_ > 0 ? drivePos_ + 1 : 0;
        if ((long long)outSize < len + prefix + 1) {
            kelErr_Notify(0, "E2007030271:Buffer size is too small to store a full pass.");
            err = KEL_ERR_FAILURE;
            return;
        }
        memcpy(out, base_, (size_t)prefix);
        memcpy(out + prefix, path, (size_t)len + 1);
        return;
    }
    default:
        if ((long long)outSize < len + length_ + 1) {
            kelErr_Notify(0, "E2007012903:Buffer size is too small to store a full pass.");
            err = KEL_ERR_FAILURE;
            return;
        }
        memcpy(out, base_, (size_t)length_);
        memcpy(out + length_, path, (size_t)len + 1);
        return;
    }
}
