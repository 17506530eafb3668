// aafdump and aafcopy as programs: output, exit status, one-line messages.
#include "StoreTestHelpers.h"
#include "support/FixtureFiles.h"
#include "support/TestFiles.h"
#include <cstdio>
#include <fstream>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace storetest;

namespace {

// status stays -1 when the program could not be started or did not exit normally, so it equals no
// real exit status.
struct ToolRun {
    int status = -1;
    std::string out, err;
};

// Runs a shell command line and keeps the two outputs apart: popen delivers standard output, and
// standard error goes through a temporary file. The text reaches the shell as it is, so callers
// must quote paths themselves.
ToolRun Exec(const std::string& args) {
    char errName[] = "/tmp/aaftool-err-XXXXXX";
    // mkstemp creates the file under a unique name; the descriptor is not needed, since the shell
    // opens the file again by name.
    int fd = mkstemp(errName);
    close(fd);
    ToolRun r;
    std::string cmd = args + " 2>" + errName;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // pclose waits for the command to end, so the error file is complete when it is read below. It
    // returns a wait status, not an exit code: exit code 2 arrives as 512 and has to be unpacked.
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream e(errName);
    r.err.assign(std::istreambuf_iterator<char>(e), {});
    std::remove(errName);
    return r;
}

std::string Bin(const char* tool) { return std::string(TESS_BIN_DIR) + "/" + tool; }

using testsupport::TempDir;

// One case per fixture file, so a failure names the file and ctest runs them side by side.
class ToolAafFixture : public ::testing::TestWithParam<fs::path> {};

TEST_P(ToolAafFixture, DumpAndCopy) {
    const fs::path f = GetParam();
    TempDir tmp;
    ToolRun dump = Exec(Bin("aafdump") + " " + testsupport::Quote(f));
    ASSERT_EQ(dump.status, 0) << dump.err;
    // rfind with position 0 can only match at the very start, so this means "begins with".
    EXPECT_EQ(dump.out.rfind("Root\n", 0), 0u);
    EXPECT_NE(dump.out.find("\n    Header\n"), std::string::npos);
    EXPECT_NE(dump.out.find("0x4401 MobID = urn:smpte:umid:"), std::string::npos);
    // The copy keeps the file's name but lies in the test's own directory, so the fixture is not
    // written to.
    fs::path out = tmp.path / f.filename();
    ToolRun copy = Exec(Bin("aafcopy") + " " + testsupport::Quote(f) + " " + testsupport::Quote(out));
    ASSERT_EQ(copy.status, 0) << copy.err;
    ToolRun again = Exec(Bin("aafdump") + " " + testsupport::Quote(out));
    ASSERT_EQ(again.status, 0);
    EXPECT_EQ(again.out, dump.out); // the stable order makes the dumps comparable
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ToolAafFixture, ::testing::ValuesIn(GoodFixtures()), testsupport::FixtureCaseName);
// Without the shared fixtures there is nothing to instantiate.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ToolAafFixture);

TEST(ToolAaf, UnreadableFilesGiveOneLineAndNonZero) {
    TempDir tmp;
    fs::path text = tmp.path / "text.aaf";
    std::ofstream(text) << "this is not an AAF file, just some text that is long enough to be looked at\n";
    std::vector<fs::path> bad = {text, tmp.path / "absent.aaf"};
    // The two named files are left out: this test does not require the tools to refuse them.
    for (const auto& f : FixtureFiles("damaged"))
        if (f.stem() != "m4_missing_mob" && f.stem() != "m7_structural_errors") bad.push_back(f);
    for (const auto& f : bad) {
        ToolRun dump = Exec(Bin("aafdump") + " '" + f.string() + "'");
        EXPECT_NE(dump.status, 0) << f;
        EXPECT_TRUE(dump.out.empty()) << f;
        // Exactly one newline means one complete line; a message without its line end would fail
        // as well.
        EXPECT_EQ(std::count(dump.err.begin(), dump.err.end(), '\n'), 1) << f << ": " << dump.err;
        EXPECT_EQ(dump.err.rfind("aafdump: ", 0), 0u);
        fs::path out = tmp.path / "out.aaf";
        ToolRun copy = Exec(Bin("aafcopy") + " '" + f.string() + "' '" + out.string() + "'");
        EXPECT_NE(copy.status, 0) << f;
        EXPECT_EQ(std::count(copy.err.begin(), copy.err.end(), '\n'), 1) << f << ": " << copy.err;
        // The same output path serves every round, so a file left by one refused copy would show
        // up here at once.
        EXPECT_FALSE(fs::exists(out)) << f;
    }
    // Too few arguments must also end in a non-zero status, for both tools.
    EXPECT_NE(Exec(Bin("aafdump")).status, 0);
    EXPECT_NE(Exec(Bin("aafcopy") + " onlyone").status, 0);
}

TEST(ToolAaf, CopyToAnUnwritablePlaceFails) {
    // The source must be a good file, so that the missing destination directory is the only reason
    // to fail.
    fs::path f = fs::path(FixturesDir()) / "real/DR_Empty.aaf";
    if (!fs::exists(f)) GTEST_SKIP() << "fixtures absent";
    ToolRun copy = Exec(Bin("aafcopy") + " '" + f.string() + "' /nonexistent-dir/x.aaf");
    EXPECT_NE(copy.status, 0);
    EXPECT_EQ(std::count(copy.err.begin(), copy.err.end(), '\n'), 1) << copy.err;
}

} // namespace
