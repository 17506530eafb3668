/*
 * Small helpers that tests share: text conversion, whole-file reading and writing, folder listing,
 * shell quoting and scratch folders. Reading and listing report no error and give back what they
 * could get, while a TempDir that cannot be made throws.
 */
#include "support/TestFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

std::string U8(const kvocore::UTF16String& text)
{
    return kvocore::utility::UTF16ToUTF8(text);
}

kvocore::UTF16String U16(const std::string& utf8)
{
    return kvocore::utility::UTF8ToUTF16(utf8);
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

bool Exists(const fs::path& path)
{
    // lstat looks at the link itself; stat would follow it and fail on a dangling one.
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> List(const fs::path& dir)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(it->path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::string Quote(const fs::path& path)
{
    // Nothing can be escaped inside single quotes, so a quote closes the text, adds \' and opens
    // it again: it's becomes 'it'\''s'.
    std::string q = "'";
    for (char c : path.string())
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

TempDir::TempDir(const std::string& tag)
{
    // mkdtemp writes the final name over the X's, so the path is taken from the buffer after the
    // call.
    std::string templ = (fs::temp_directory_path() / (tag + "-XXXXXX")).string();
    if (!::mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp " + templ);
    path = templ;
}

TempDir::~TempDir()
{
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    // A folder gets its permissions back before the walk steps into it. Links are skipped because
    // the change would reach their targets, possibly outside this folder.
    for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
        if (!it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
}

} // namespace testsupport
