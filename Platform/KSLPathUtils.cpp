/*
 * Splits, builds and probes '/'-separated paths held as UTF-16 text. The splitting functions all
 * rest on NameStart and ExtensionDot, so directory, name and extension join back into the original
 * path. The functions that touch the disk convert to UTF-8 through ToNative first. The temporary
 * directory is the only shared state, guarded by its own mutex.
 */
#include "Platform/KSLPathUtils.h"
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace KSL::PathUtils {

using kvocore::UTF16String;

namespace {
std::mutex gTempMutex;
UTF16String gTempDirectory;

size_t NameStart(const UTF16String& path)
{
    auto slash = path.find_last_of(kPathSeparator);
    return slash == UTF16String::npos ? 0 : slash + 1;
}

// Position of the extension's dot in the file name, npos when there is none.
size_t ExtensionDot(const UTF16String& path)
{
    size_t start = NameStart(path);
    auto dot = path.find_last_of(kExtension);
    // A dot before the name belongs to a directory: in "/a.b/c" the name starts at 5 and the last
    // dot is at 2, so there is no extension. A dot that opens the name does not count either, so
    // ".profile" is all name.
    if (dot == UTF16String::npos || dot < start || dot == start)
        return UTF16String::npos;
    return dot;
}
} // namespace

std::string ToNative(const UTF16String& path)
{
    return kvocore::utility::UTF16ToUTF8(path);
}

UTF16String GetTempDirectory()
{
    {
        std::lock_guard lock(gTempMutex);
        // Empty means the host has set nothing, so the lookup falls through to the environment on
        // each call.
        if (!gTempDirectory.empty())
            return gTempDirectory;
    }
    const char* env = std::getenv("TMPDIR");
    return kvocore::utility::UTF8ToUTF16(env && *env ? env : "/tmp");
}

void SetTempDirectory(const UTF16String& dir)
{
    std::lock_guard lock(gTempMutex);
    gTempDirectory = dir;
}

UTF16String AddTrailingSlash(const UTF16String& path)
{
    if (path.empty())
        return path;
    UTF16String out = path;
    // Surplus separators are dropped until one is left, so "a//" becomes "a/" and "//" becomes
    // "/"; the size test keeps the root from vanishing.
    while (out.size() > 1 && out.back() == kPathSeparator && out[out.size() - 2] == kPathSeparator)
        out.pop_back();
    if (out.back() != kPathSeparator)
        out.push_back(kPathSeparator);
    return out;
}

UTF16String GetFullFilePart(const UTF16String& path)
{
    return path.substr(NameStart(path));
}

UTF16String GetFilePart(const UTF16String& path)
{
    size_t start = NameStart(path);
    size_t dot = ExtensionDot(path);
    return dot == UTF16String::npos ? path.substr(start) : path.substr(start, dot - start);
}

UTF16String GetExtensionPart(const UTF16String& path)
{
    size_t dot = ExtensionDot(path);
    return dot == UTF16String::npos ? UTF16String() : path.substr(dot);
}

UTF16String GetDirectoryPart(const UTF16String& path)
{
    return path.substr(0, NameStart(path));
}

UTF16String GetDrivePart(const UTF16String&)
{
    return {};
}

UTF16String GetDisplayStringFromPath(const UTF16String& path)
{
    return path;
}

bool IsReadOnly(const UTF16String& path)
{
    std::string native = ToNative(path);
    struct stat st;
    // A path that cannot be examined, such as a missing file, is reported as not read-only.
    if (native.empty() || ::stat(native.c_str(), &st) != 0)
        return false;
    // No write permission bit at all counts as read-only even for a user who could write anyway.
    return (st.st_mode & 0222) == 0 || ::access(native.c_str(), W_OK) != 0;
}

bool IsValidPath(const UTF16String& path)
{
    return !path.empty() && path.find(u'\0') == UTF16String::npos;
}

bool ExistsOnDisk(const UTF16String& path)
{
    std::string native = ToNative(path);
    struct stat st;
    // lstat does not follow links, so a dangling symbolic link still counts as existing and
    // MakeUniqueFilename will not choose its name.
    return !native.empty() && ::lstat(native.c_str(), &st) == 0;
}

UTF16String MakeUniqueFilename(const UTF16String& path)
{
    if (!ExistsOnDisk(path))
        return path;
    size_t dot = ExtensionDot(path);
    UTF16String stem = dot == UTF16String::npos ? path : path.substr(0, dot);
    UTF16String ext = dot == UTF16String::npos ? UTF16String() : path.substr(dot);
    // The number goes before the extension: if "/d/a.txt" and "/d/a_1.txt" exist, the result is
    // "/d/a_2.txt".
    for (unsigned n = 1;; ++n) {
        UTF16String candidate = stem + u"_" + kvocore::utility::AsciiToUTF16(std::to_string(n)) + ext;
        if (!ExistsOnDisk(candidate))
            return candidate;
    }
}

} // namespace KSL::PathUtils
