/*
 * Checks that paths split at the last slash into file name and directory, and that FileExists
 * answers correctly for a real temporary file, a missing one and an empty path.
 */
#include "Model/PathHelpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace {

TEST(PathHelpers, SplitPaths)
{
    struct Case { const char16_t* path; const char16_t* file; const char16_t* dir; };
    // The slash itself belongs to neither part: "/a.wav" has an empty directory, not "/", and a
    // path ending in a slash has an empty file name.
    const Case cases[] = {
        {u"/media/clip.wav", u"clip.wav", u"/media"},
        {u"/media/sub/", u"", u"/media/sub"},
        {u"clip.wav", u"clip.wav", u""},
        {u"C:/a.wav", u"a.wav", u"C:"},
        {u"/a.wav", u"a.wav", u""},
        {u"", u"", u""},
        {u"/m\u00e9dia/\u65e5.wav", u"\u65e5.wav", u"/m\u00e9dia"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileNamePart(c.path), c.file);
        EXPECT_EQ(DirectoryPart(c.path), c.dir);
    }
}

TEST(PathHelpers, FileExists)
{
    // The accented folder name makes FileExists convert non-ASCII UTF-16 correctly to find the
    // file.
    const auto dir = std::filesystem::temp_directory_path() / "model_path_helpers_\u00e9";
    std::filesystem::create_directories(dir);
    const auto file = dir / "x.wav";
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(FileExists(kvocore::utility::UTF8ToUTF16(file.string())));
    EXPECT_FALSE(FileExists(kvocore::utility::UTF8ToUTF16((dir / "missing.wav").string())));
    EXPECT_FALSE(FileExists(u""));
    std::filesystem::remove_all(dir);
}

} // namespace
