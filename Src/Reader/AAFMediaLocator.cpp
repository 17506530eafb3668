/*
 * Turns the text of media locators into paths on this machine and answers questions about such
 * paths. The text is percent-decoded and freed of its file URL form; a URL that names a volume is
 * instead matched against the drives found in the mount table. Errors from the file system count
 * as an absent file or a skipped folder. MediaFileChecks puts a memory in front of the disk
 * checks, where one folder listing can rule out many missing files. It keeps its answers until
 * Clear is called, so changes on disk are not seen before that.
 */
#include "Reader/AAFMediaLocator.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace AAF {

namespace fs = std::filesystem;
using kvocore::utility::FoldCase;
using kvocore::utility::UTF16ToUTF8;
using kvocore::utility::UTF8ToUTF16;

bool IsHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

static unsigned HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return c - u'a' + 10;
}

// Appends a run of escaped bytes: valid UTF-8 sequences as their characters, any other byte as
// the character of its value.
static void AppendByteRun(UTF16String& out, const std::vector<unsigned char>& bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        unsigned char c = bytes[i];
        size_t n = 0;
        char32_t cp = 0;
        // The lead byte gives the length and the first bits. C0, C1 and F5 upwards cannot start
        // valid UTF-8 and, like stray continuation bytes, leave n at 0. For C3 A9 the lead leaves
        // 0x03 and the next byte shifts in 0x29, which makes 0xE9.
        if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07; }
        bool ok = n > 0 && i + n <= bytes.size();
        for (size_t k = 1; ok && k < n; ++k) {
            unsigned char cc = bytes[i + k];
            if ((cc & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (cc & 0x3F);
        }
        if (ok) {
            // Reject overlong forms, surrogates and values beyond Unicode.
            if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                (cp >= 0xD800 && cp <= 0xDFFF))
                ok = false;
        }
        if (!ok) {
            // Only one byte is used up, so the bytes after it get their own chance to start a
            // character. A lone E9 comes out as U+00E9.
            out.push_back(static_cast<char16_t>(c));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            // UTF-16 needs a surrogate pair here: U+1F600 minus 0x10000 is 0xF600, which splits
            // into D83D and DE00.
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += n;
    }
}

// Escapes that follow each other are collected and decoded together, because one character may
// span several: %C3%A9 is the single character U+00E9. A percent sign without two hex digits after
// it stays as it is.
void PercentDecode(UTF16String& text)
{
    UTF16String out;
    out.reserve(text.size());
    std::vector<unsigned char> run;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == u'%' && i + 2 < text.size() && IsHexDigit(text[i + 1]) &&
            IsHexDigit(text[i + 2])) {
            run.push_back(static_cast<unsigned char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 3;
            continue;
        }
        // The run goes out before the plain character, or the order of the text would change.
        if (!run.empty()) {
            AppendByteRun(out, run);
            run.clear();
        }
        out.push_back(text[i]);
        ++i;
    }
    if (!run.empty())
        AppendByteRun(out, run);
    text.swap(out);
}

static bool StartsWithASCIINoCase(std::u16string_view text, std::u16string_view prefix)
{
    if (prefix.size() > text.size())
        return false;
    // Both sides have the same length here, so the suffix test compares them whole. An empty
    // prefix does not match.
    return EndsWithIgnoreCaseASCII(text.substr(0, prefix.size()), prefix);
}

static bool IsDriveLetterPath(std::u16string_view t)
{
    return t.size() >= 2 && t[1] == u':' &&
           ((t[0] >= u'A' && t[0] <= u'Z') || (t[0] >= u'a' && t[0] <= u'z')) &&
           (t.size() == 2 || t[2] == u'/' || t[2] == u'\\');
}

void FileURLToPath(UTF16String& text)
{
    std::u16string_view t(text);
    if (StartsWithASCIINoCase(t, u"file:///")) {
        std::u16string_view rest = t.substr(8);
        text = IsDriveLetterPath(rest) ? UTF16String(rest) : UTF16String(u"/") + UTF16String(rest);
    } else if (StartsWithASCIINoCase(t, u"file://localhost/")) {
        text = UTF16String(t.substr(16));
    }
}

// The first pass uncovers a file URL whose own colon or slashes are escaped. The second handles
// text that was escaped twice: %2520 becomes %20, then a blank.
UTF16String DecodeLocatorText(const UTF16String& raw)
{
    UTF16String t = raw;
    PercentDecode(t);
    FileURLToPath(t);
    PercentDecode(t);
    return t;
}

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b)
{
    return FoldCase(a) == FoldCase(b);
}

static char16_t FoldASCII(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

// An empty suffix does not match, whereas ContainsIgnoreCaseASCII accepts an empty part. Only A to
// Z are folded, while EqualsIgnoreCase leaves folding to FoldCase.
bool EndsWithIgnoreCaseASCII(std::u16string_view text, std::u16string_view suffix)
{
    if (suffix.empty() || suffix.size() > text.size())
        return false;
    size_t off = text.size() - suffix.size();
    for (size_t i = 0; i < suffix.size(); ++i)
        if (FoldASCII(text[off + i]) != FoldASCII(suffix[i]))
            return false;
    return true;
}

bool ContainsIgnoreCaseASCII(std::u16string_view text, std::u16string_view part)
{
    if (part.empty())
        return true;
    if (part.size() > text.size())
        return false;
    for (size_t i = 0; i + part.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < part.size() && FoldASCII(text[i + k]) == FoldASCII(part[k]))
            ++k;
        if (k == part.size())
            return true;
    }
    return false;
}

UTF16String LocatorFileName(std::u16string_view path)
{
    size_t pos = path.find_last_of(u"/\\");
    return UTF16String(pos == std::u16string_view::npos ? path : path.substr(pos + 1));
}

// Mount points escape blanks, tabs, newlines and backslashes as octal "\ooo".
static std::string UnescapeMountField(std::string_view f)
{
    std::string out;
    for (size_t i = 0; i < f.size(); ++i) {
        // The first digit stops at 3 so that the value fits a byte: \377 is 255. \040 is 4 * 8 =
        // 32, a blank.
        if (f[i] == '\\' && i + 3 < f.size() && f[i + 1] >= '0' && f[i + 1] <= '3' &&
            f[i + 2] >= '0' && f[i + 2] <= '7' && f[i + 3] >= '0' && f[i + 3] <= '7') {
            out.push_back(static_cast<char>((f[i + 1] - '0') * 64 + (f[i + 2] - '0') * 8 + (f[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(f[i]);
        }
    }
    return out;
}

DriveMap ParseMountTable(std::string_view table)
{
    DriveMap map;
    std::istringstream in{std::string(table)};
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint;
        if (!(fields >> device >> mountPoint))
            continue;
        // Unescaped only after the line is split, as a blank in the mount point would otherwise
        // end the field early.
        std::string mp = UnescapeMountField(mountPoint);
        while (mp.size() > 1 && mp.back() == '/')
            mp.pop_back();
        std::string name;
        // A drive is named by the last folder of /mnt/name or /media/user/name. Deeper mounts and
        // those directly below /media give no name and are left out.
        if (mp.rfind("/mnt/", 0) == 0) {
            name = mp.substr(5);
        } else if (mp.rfind("/media/", 0) == 0) {
            std::string rest = mp.substr(7);
            size_t slash = rest.find('/');
            if (slash != std::string::npos)
                name = rest.substr(slash + 1);
        }
        if (name.empty() || name.find('/') != std::string::npos)
            continue;
        map.emplace(UTF8ToUTF16(name), UTF8ToUTF16(mp));
    }
    return map;
}

DriveMap ReadDriveMap()
{
    // The first table that opens decides, even if it holds no drives; the second is read only when
    // the first cannot be opened.
    for (const char* table : {"/proc/self/mounts", "/etc/mtab"}) {
        std::ifstream in(table);
        if (!in)
            continue;
        std::stringstream ss;
        ss << in.rdbuf();
        return ParseMountTable(ss.str());
    }
    return {};
}

UTF16String ResolveVolumeForm(const UTF16String& text, const DriveMap& drives)
{
    size_t at = 0;
    std::u16string_view t(text);
    for (; at + 7 <= t.size(); ++at)
        if (StartsWithASCIINoCase(t.substr(at), u"file://"))
            break;
    if (at + 7 > t.size())
        return {};
    size_t nameStart = at + 7;
    size_t slash = t.find(u'/', nameStart);
    if (slash == std::u16string_view::npos || slash == nameStart)
        return {};
    std::u16string_view volume = t.substr(nameStart, slash - nameStart);
    for (const auto& [name, mountPoint] : drives)
        if (EqualsIgnoreCase(name, volume))
            return mountPoint + UTF16String(t.substr(slash));
    return {};
}

static fs::path ToFsPath(const UTF16String& p)
{
    return fs::path(UTF16ToUTF8(p));
}

bool PathExists(const UTF16String& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    return fs::exists(ToFsPath(path), ec);
}

bool IsDirectoryPath(const UTF16String& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    return fs::is_directory(ToFsPath(path), ec);
}

// A maxCount of 0 means no limit. Folders that cannot be opened are skipped.
std::vector<UTF16String> ListFilesRecursive(const UTF16String& dir, size_t maxCount)
{
    std::vector<std::string> found;
    std::error_code ec;
    // Folders are walked in name order so that the first match is the same on every run.
    std::vector<fs::path> pending{ToFsPath(dir)};
    while (!pending.empty() && (maxCount == 0 || found.size() < maxCount)) {
        fs::path d = pending.back();
        pending.pop_back();
        std::vector<fs::path> files, dirs;
        fs::directory_iterator it(d, fs::directory_options::skip_permission_denied, ec);
        if (ec) {
            ec.clear();
            continue;
        }
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec)
                break;
            std::error_code e2;
            if (it->is_symlink(e2))
                continue; // no cycles through links
            if (it->is_directory(e2))
                dirs.push_back(it->path());
            else if (it->is_regular_file(e2))
                files.push_back(it->path());
        }
        ec.clear();
        // Sorted before the limit is applied, so that a cut list holds the same files each time;
        // the iterator's own order is not specified.
        std::sort(files.begin(), files.end());
        std::sort(dirs.begin(), dirs.end());
        for (const auto& f : files) {
            if (maxCount != 0 && found.size() >= maxCount)
                break;
            found.push_back(f.string());
        }
        // Pushed in reverse, since pending is taken from the back: with a and b, a comes off first
        // and its whole tree is read before b.
        for (auto r = dirs.rbegin(); r != dirs.rend(); ++r)
            pending.push_back(*r);
    }
    std::vector<UTF16String> out;
    out.reserve(found.size());
    for (const auto& f : found)
        out.push_back(UTF8ToUTF16(f));
    return out;
}

UTF16String WithTrailingSeparator(const UTF16String& dir)
{
    if (!dir.empty() && dir.back() == u'/')
        return dir;
    return dir + u"/";
}

// The path need not exist: the search starts from its nearest existing parent. It then climbs as
// long as the parent is on the same device. For /mnt/disk/a/b.mov with a disk mounted at /mnt/disk
// it stops there, because /mnt has another device number.
UTF16String VolumeRootOf(const UTF16String& path)
{
    std::error_code ec;
    fs::path p = fs::absolute(ToFsPath(path), ec);
    if (ec)
        return u"/";
    struct stat st {};
    while (!p.empty() && stat(p.c_str(), &st) != 0) {
        if (p == p.parent_path())
            return u"/";
        p = p.parent_path();
    }
    if (p.empty())
        return u"/";
    dev_t dev = st.st_dev;
    fs::path root = p;
    while (root != root.parent_path()) {
        fs::path up = root.parent_path();
        struct stat su {};
        if (stat(up.c_str(), &su) != 0 || su.st_dev != dev)
            break;
        root = up;
    }
    return UTF8ToUTF16(root.string());
}

namespace {

std::string LowerASCII(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool IsASCII(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

// A folder ends in one of three states: listed, missing, or neither when it could not be read.
// Only the first two let Exists rule a file out. The reference points into the cache and is void
// after Clear.
const MediaFileChecks::Folder& MediaFileChecks::FolderOf(const std::string& folder)
{
    auto it = mFolders.find(folder);
    if (it != mFolders.end())
        return it->second;
    Folder f;
    if (DIR* dir = ::opendir(folder.c_str())) {
        f.listed = true;
        // readdir returns null both at the end and on an error. Only errno tells them apart, so it
        // must be 0 before the loop.
        errno = 0;
        while (const dirent* e = ::readdir(dir))
            f.names.insert(LowerASCII(e->d_name));
        if (errno != 0) { // a listing cut short proves nothing
            f.listed = false;
            f.names.clear();
        }
        ::closedir(dir);
    } else if (errno == ENOENT || errno == ENOTDIR) {
        f.missing = true;
    }
    return mFolders.emplace(folder, std::move(f)).first->second;
}

bool MediaFileChecks::Exists(const UTF16String& path)
{
    if (path.empty())
        return false;
    auto known = mExists.find(path);
    if (known != mExists.end())
        return known->second;
    const std::string native = UTF16ToUTF8(path);
    const size_t slash = native.rfind('/');
    const std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
    bool lookUp = true;
    // The listing is used for ASCII names only, since LowerASCII folds nothing else. Other names
    // go straight to the file system.
    if (!name.empty() && name != "." && name != ".." && IsASCII(name)) {
        const Folder& folder = FolderOf(slash == std::string::npos ? std::string(".")
                                        : slash == 0                ? std::string("/")
                                                                    : native.substr(0, slash));
        // A name found in the listing is not yet proof: the names are stored in lower case, so
        // a.mov also matches A.MOV, and PathExists decides.
        if (folder.missing || (folder.listed && !folder.names.count(LowerASCII(name))))
            lookUp = false;
    }
    const bool exists = lookUp && PathExists(path);
    mExists.emplace(path, exists);
    return exists;
}

bool MediaFileChecks::IsDirectory(const UTF16String& path)
{
    auto it = mDirectories.find(path);
    if (it == mDirectories.end())
        it = mDirectories.emplace(path, IsDirectoryPath(path)).first;
    return it->second;
}

UTF16String MediaFileChecks::VolumeRoot(const UTF16String& path)
{
    auto it = mVolumeRoots.find(path);
    if (it == mVolumeRoots.end())
        it = mVolumeRoots.emplace(path, VolumeRootOf(path)).first;
    return it->second;
}

// The four are emptied together, since answers in mExists were partly drawn from mFolders.
void MediaFileChecks::Clear()
{
    mFolders.clear();
    mExists.clear();
    mDirectories.clear();
    mVolumeRoots.clear();
}

} // namespace AAF
