// The import run called directly: results, cancellation and the project file.
#include <atomic>
#include <filesystem>

#include <gtest/gtest.h>

#include "Core/ConversionLog.h"
#include "Core/ProgressReporter.h"
#include "Import/Run/ImportRun.h"
#include "support/ImportTestSupport.h"
#include "support/ProjectChecker.h"

namespace fs = std::filesystem;

namespace {

kvocore::UTF16String U8(const fs::path& p) { return kvocore::utility::UTF8ToUTF16(p.string()); }
const fs::path kExample = fs::path(TESS_BIN_DIR).parent_path() / "example/example.aaf";
const fs::path kModule = fs::path(TESS_SOURCE_DIR) / "Resources/module.so"; // the template beside it

} // namespace

TEST(ImportRun, ImportsCancelsAndFails)
{
    if (!fs::exists(kExample))
        GTEST_SKIP() << "no example file";
    const fs::path dir = ImportTest::MakeTempDir("run");
    const fs::path out = dir / "project.xml";
    std::atomic<int32_t> cancel{0};
    ProgressReporter reporter(KSL::ImmutableString(), &cancel);

    TessAAF::ClearConversionLog();
    EXPECT_EQ(TessAAFImport::RunImport(U8(kExample), U8(out), U8(kModule), &reporter), 0);
    EXPECT_FLOAT_EQ(reporter.GetProgress(), 0.9f);
    ASSERT_TRUE(fs::exists(out));
    const auto problems =
        ImportTest::CheckProject(out, {fs::path(TESS_SOURCE_DIR) / "Resources/tessaron_template.xml", true});
    EXPECT_TRUE(problems.empty()) << problems.front();

    // A cancel raised before the run: 1, no project, nothing logged.
    cancel = 1;
    TessAAF::ClearConversionLog();
    EXPECT_EQ(TessAAFImport::RunImport(U8(kExample), U8(out), U8(kModule), &reporter), 1);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(TessAAF::ConversionLogIsEmpty());

    // A file that is not there: -100 with its log line, no project.
    cancel = 0;
    EXPECT_EQ(TessAAFImport::RunImport(U8(dir / "missing.aaf"), U8(out), U8(kModule), &reporter), -100);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_NE(kvocore::utility::UTF16ToUTF8(TessAAF::ConversionLog())
                  .find("Cannot read the AAF file \"" + (dir / "missing.aaf").string() + "\": it does not exist."),
              std::string::npos);

    // An output that cannot be written: -100, and the run says so.
    TessAAF::ClearConversionLog();
    EXPECT_EQ(TessAAFImport::RunImport(U8(kExample), U8(dir / "no/such/dir/p.xml"), U8(kModule), nullptr), -100);
    EXPECT_NE(kvocore::utility::UTF16ToUTF8(TessAAF::ConversionLog()).find("Cannot write the imported project"),
              std::string::npos);
    TessAAF::ClearConversionLog();
    fs::remove_all(dir);
}
