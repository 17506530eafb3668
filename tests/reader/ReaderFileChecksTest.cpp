// The import's kept file checks: the answers of one folder listing against the real look-ups.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Reader/AAFMediaLocator.h"

using namespace AAF;
using kvocore::utility::UTF8ToUTF16;
namespace fs = std::filesystem;

namespace {

class ReaderFileChecks : public ::testing::Test {
protected:
    void SetUp() override
    {
        mDir = fs::temp_directory_path() / ("tess_filechecks_" + std::to_string(::getpid()));
        // The name depends on the process id alone, so a folder left by an earlier process with
        // the same id could hold files that spoil the answers.
        fs::remove_all(mDir);
        fs::create_directories(mDir / "sub");
        Touch("clip.mxf");
        Touch("Mixed Case.WAV");
        Touch("caf\xC3\xA9.wav");
        // gone.wav is never made, so the link itself exists but what it points to does not.
        fs::create_symlink(mDir / "gone.wav", mDir / "dangling.wav");
        fs::create_symlink(mDir / "clip.mxf", mDir / "link.mxf");
    }
    void TearDown() override { fs::remove_all(mDir); }
    void Touch(const std::string& name) { std::ofstream(mDir / name) << "x"; }
    kvocore::UTF16String P(const std::string& rest) const { return UTF8ToUTF16((mDir / rest).string()); }

    fs::path mDir;
};

} // namespace

TEST_F(ReaderFileChecks, AnswersAsTheFileSystemDoes)
{
    // No expected answers are written down: whether CLIP.MXF finds clip.mxf depends on the file
    // system, so each answer is held against the direct look-up on the same machine.
    const std::string cases[] = {"clip.mxf", "CLIP.MXF", "Mixed Case.WAV", "mixed case.wav", "absent.mxf",
                                 "caf\xC3\xA9.wav", "CAF\xC3\x89.wav", "dangling.wav", "link.mxf", "sub",
                                 "sub/", "sub/none.wav", "clip.mxf/inner.wav", "nofolder/clip.mxf", ".", ".."};
    MediaFileChecks checks;
    for (int pass = 0; pass < 2; ++pass) // the second pass answers from what the first kept
        for (const std::string& c : cases) {
            SCOPED_TRACE(c + " pass " + std::to_string(pass));
            EXPECT_EQ(checks.Exists(P(c)), PathExists(P(c)));
            EXPECT_EQ(checks.IsDirectory(P(c)), IsDirectoryPath(P(c)));
        }
    EXPECT_FALSE(checks.Exists(u""));
    EXPECT_EQ(checks.VolumeRoot(P("sub")), VolumeRootOf(P("sub")));
}

TEST_F(ReaderFileChecks, ListingIsKeptUntilCleared)
{
    MediaFileChecks checks;
    // This look-up makes the checks keep what the folder holds. Both files are created after it,
    // so they stay unknown until Clear, even though they exist on disk.
    EXPECT_FALSE(checks.Exists(P("later.wav")));
    EXPECT_FALSE(checks.Exists(P("other.wav")));
    Touch("later.wav");
    Touch("other.wav");
    EXPECT_FALSE(checks.Exists(P("later.wav"))); // answered from the kept listing
    checks.Clear();
    EXPECT_TRUE(checks.Exists(P("later.wav")));
    EXPECT_TRUE(checks.Exists(P("other.wav")));
}
