// The export driver through the entry, with an in-process host and controllable runs.
#include "FakeHost.h"
#include "HostTestSupport.h"
#include "Host/AAFdialogs.h"
#include "Core/ConversionLog.h"
#include "Core/ConversionRuns.h"
#include "Host/HostTestHooks.h"
#include "Host/ModuleEntry.h"
#include "Platform/KSLFile.h"
#include "Platform/KSLPathUtils.h"
#include "Platform/WinCompat.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <sys/stat.h>

using namespace hosttest;
using fakehost::TheHost;

namespace {

// Script and record of one export in one place: a test sets the flags before the call, and the run
// fills in the rest for the test to read once the entry has returned.
struct ExportScript {
    bool succeed = true;
    bool warn = false;
    bool waitForCancel = false;
    bool throwAfterWriting = false;
    std::string received; // the project file as the run found it
    std::u16string projectPath, aafPath;
    ExportSettings settings;
    int calls = 0;
};
// SetUp puts a fresh script here. A test that needs another one for a second export assigns it
// itself, since the counts and paths otherwise carry over.
ExportScript gRun;

// Stands in for the conversion. It records its input before it can fail, so failing cases can be
// checked too. Its output is "AAF:" followed by the project bytes, which shows that the
// destination was made from this very project.
bool ScriptedExport(const std::u16string& projectXmlPath, const std::u16string& aafPath,
                    const ExportSettings* settings, ProgressReporter* reporter)
{
    ++gRun.calls;
    gRun.projectPath = projectXmlPath;
    gRun.aafPath = aafPath;
    // Copied, so that the test can read the settings after the call without relying on the
    // pointer.
    gRun.settings = *settings;
    gRun.received = ReadFile(U8(projectXmlPath));
    // Must come before the wait below: a host told to cancel on the first progress needs a
    // progress value to react to.
    reporter->SetProgress(0.1f);
    if (gRun.warn)
        TessAAF::AppendToConversionLog(TessAAF::Msg::MergedClipExportedAsSequence, u"M");
    // Returns false whether the cancel arrived or the 20000 rounds ran out, so a lost cancel shows
    // as a wrong result code and not as a hang.
    if (gRun.waitForCancel) {
        for (int i = 0; i < 20000 && !reporter->IsCancelled(); ++i)
            win::Sleep(1);
        return false;
    }
    if (!gRun.succeed)
        return false;
    WriteFile(U8(aafPath), "AAF:" + gRun.received);
    // The temporary AAF file is complete by now, so this tests that a finished file alone does not
    // count as success.
    if (gRun.throwAfterWriting)
        throw std::runtime_error("writer failed");
    return true;
}

// Gives each test a scratch directory with "tmp" for working files and "out" for the destination,
// so whatever a call leaves behind in either can be listed. TearDown undoes the process-wide
// settings and checks that no bridge outlives the entry.
class ExportEntry : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakehost::Reset();
        gRun = ExportScript();
        previousRun = TessAAF::SetExportRun(&ScriptedExport);
        KSL::Directory::ConstructDirectory(dir.U("tmp"));
        KSL::Directory::ConstructDirectory(dir.U("out"));
        KSL::PathUtils::SetTempDirectory(dir.U("tmp"));
        destination = dir.U("out/Edit.aaf");
        // Much smaller than the project on purpose: 1000 bytes through 64 need at least 16 reads,
        // so a plain export already tests the chunk loop.
        buffer.assign(64, 0);
        TheHost().project.assign(project.begin(), project.end());
    }
    void TearDown() override
    {
        TessAAF::SetExportRun(previousRun);
        TessAAF::TestHooks::SetFailingCreates(0);
        KSL::FileFaults::Clear();
        KSL::PathUtils::SetTempDirectory({});
        EXPECT_EQ(TessAAF::Dialogs::Existing(), nullptr);
    }
    // Builds a new record for each call from the current destination and buffer, so a test can
    // change either one between calls.
    int32_t Export()
    {
        auto record = fakehost::MakeRecord(destination, buffer);
        return xProjectConverterEntry(tess::kSelector_Export, &record);
    }

    ScratchDir dir;
    TessAAF::ExportRunFn previousRun = nullptr;
    std::u16string destination;
    std::vector<unsigned char> buffer;
    // Tests that call fakehost::Reset midway and export again hand this to the host once more.
    const std::string project = Pattern(1000);
};

TEST_F(ExportEntry, ReceivesInChunksAndReplacesTheDestination)
{
    struct Case {
        const char* what;
        size_t buffer;
        uint32_t chunk;
    };
    // With 7 bytes, 142 full chunks leave a rest of 6. With 250, four chunks end exactly at the
    // size and no short one marks the end. With 256 and 100 delivered, no chunk fills the buffer,
    // so a short chunk must not be taken for the end.
    const Case cases[] = {{"one byte", 1, 0},
                          {"uneven", 7, 0},
                          {"divides the size", 250, 0},
                          {"host delivers less than the buffer", 256, 100},
                          {"buffer larger than the project", 4096, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fakehost::Reset();
        TheHost().project.assign(project.begin(), project.end());
        TheHost().chunk = c.chunk;
        // Old content that must be gone afterwards; with no file there, the case would not test
        // replacement.
        WriteFile(dir / "out/Edit.aaf", "old");
        buffer.assign(c.buffer, 0);
        EXPECT_EQ(Export(), 0);
        EXPECT_EQ(gRun.received, project);
        EXPECT_EQ(ReadFile(dir / "out/Edit.aaf"), "AAF:" + project);
        EXPECT_TRUE(List(dir / "tmp").empty());
        EXPECT_EQ(List(dir / "out"), std::vector<std::string>{"Edit.aaf"});
    }
    // Both in a folder of the call's own, under short names.
    const std::regex own((dir / "tmp/tessaron-[A-Za-z0-9]{6}/") + "(project_tmp\\.xml|export\\.aaf)");
    // gRun is not reset in the loop, so these are the paths of the last case.
    EXPECT_TRUE(std::regex_match(U8(gRun.projectPath), own)) << U8(gRun.projectPath);
    EXPECT_TRUE(std::regex_match(U8(gRun.aafPath), own)) << U8(gRun.aafPath);
    EXPECT_EQ(std::filesystem::path(U8(gRun.projectPath)).parent_path(),
              std::filesystem::path(U8(gRun.aafPath)).parent_path());
    // The host is reset for each case, so the titles and counts from here on belong to the last
    // one alone.
    EXPECT_EQ(TheHost().progressTitle, u"Exporting Edit.aaf");
    EXPECT_EQ(TheHost().operationTitle, u"Exporting AAF File...");
    EXPECT_EQ(TheHost().Count(kAAFExportSettingsDialogID), 1);
    EXPECT_EQ(TheHost().Count(kAAFErrorLogDialogID), 0);
}

// Each export turns on just one of the two settings, so a mix-up between them would show.
TEST_F(ExportEntry, SettingsReachTheRun)
{
    TheHost().legacy = true;
    EXPECT_EQ(Export(), 0);
    EXPECT_TRUE(gRun.settings.GetLegacyFormat());
    EXPECT_FALSE(gRun.settings.GetEmbedAudio());
    fakehost::Reset();
    TheHost().project.assign(project.begin(), project.end());
    TheHost().embedAudio = true;
    EXPECT_EQ(Export(), 0);
    EXPECT_FALSE(gRun.settings.GetLegacyFormat());
    EXPECT_TRUE(gRun.settings.GetEmbedAudio());
}

TEST_F(ExportEntry, CancelledSettingsLeaveTheDestinationAlone)
{
    WriteFile(dir / "out/Edit.aaf", "old");
    TheHost().confirmSettings = false;
    // Declining the settings is not a failure: the call returns 0 although the run was not called.
    EXPECT_EQ(Export(), 0);
    EXPECT_EQ(gRun.calls, 0);
    EXPECT_EQ(ReadFile(dir / "out/Edit.aaf"), "old");
    EXPECT_EQ(TheHost().Count(kAAFProgressDialogID), 0);
    EXPECT_TRUE(List(dir / "tmp").empty());
}

TEST_F(ExportEntry, FailureAndCancel)
{
    WriteFile(dir / "out/Edit.aaf", "old");
    gRun.succeed = false;
    // Without a warning, the failing run here would add nothing of its own to the log that is
    // checked below.
    gRun.warn = true;
    EXPECT_EQ(Export(), -100);
    EXPECT_EQ(ReadFile(dir / "out/Edit.aaf"), "old");
    EXPECT_TRUE(List(dir / "tmp").empty());
    EXPECT_EQ(TheHost().Count(kAAFErrorLogDialogID), 1) << "a failed export shows its warnings";
    const auto* log = TheHost().Find(kAAFErrorLogDialogID);
    EXPECT_EQ(log->title, u"AAF Export Log");
    EXPECT_EQ(log->text, u"The AAF file \"" + destination + u"\" could not be exported completely and/or accurately, as logged below:");

    fakehost::Reset();
    TheHost().project.assign(project.begin(), project.end());
    gRun = ExportScript();
    gRun.waitForCancel = true;
    TheHost().cancelOnFirstProgress = true;
    // A cancel has its own code, 1, apart from the -100 of a failed run. In both cases the old
    // destination stays.
    EXPECT_EQ(Export(), 1);
    EXPECT_EQ(ReadFile(dir / "out/Edit.aaf"), "old");
    EXPECT_TRUE(List(dir / "tmp").empty());
}

TEST_F(ExportEntry, TransferFailures)
{
    // At least 16 reads are needed, so the third falls in the middle of the transfer.
    TheHost().failReadAtCall = 3;
    EXPECT_EQ(Export(), -100);
    // The project is received before the user is asked for settings, so a broken transfer shows no
    // settings dialog.
    EXPECT_EQ(TheHost().Count(kAAFExportSettingsDialogID), 0);
    EXPECT_EQ(gRun.calls, 0);
    EXPECT_TRUE(List(dir / "tmp").empty());

    fakehost::Reset();
    TheHost().project.assign(project.begin(), project.end());
    // The pattern is part of the path and matches the call's project_tmp.xml. This fault strikes
    // while data is being stored; the kCreate fault further down strikes before the file exists.
    KSL::FileFaults::Inject(KSL::FileFaults::kWrite, u"_tmp.xml");
    EXPECT_EQ(Export(), -100);
    KSL::FileFaults::Clear();

    fakehost::Reset();
    TheHost().project.assign(project.begin(), project.end());
    KSL::FileFaults::Inject(KSL::FileFaults::kCreate, u"_tmp.xml");
    EXPECT_EQ(Export(), -100);
    KSL::FileFaults::Clear();
    // Only the log, which says why.
    ASSERT_EQ(TheHost().dialogs.size(), 1u);
    EXPECT_EQ(TheHost().dialogs[0].id, kAAFErrorLogDialogID);
    EXPECT_NE(TheHost().dialogs[0].log.find(u"cannot be written: Input/output error."), std::u16string::npos);
    EXPECT_TRUE(List(dir / "tmp").empty());
}

// Mended: a chunk larger than the buffer is refused, never read past the buffer.
TEST_F(ExportEntry, OverlongChunkFails)
{
    TheHost().overdeliver = 1;
    EXPECT_EQ(Export(), -100);
    // The run must not be given a project that was received only in part.
    EXPECT_EQ(gRun.calls, 0);
}

// Mended: a null buffer or a size of 0 or less fails.
TEST_F(ExportEntry, UnusableBufferFails)
{
    // The negative size is a case of its own: converted to an unsigned count, -5 would look like a
    // huge buffer.
    for (int32_t size : {0, -5}) {
        auto record = fakehost::MakeRecord(destination, buffer);
        record.bufferSize = size;
        EXPECT_EQ(xProjectConverterEntry(tess::kSelector_Export, &record), -100);
    }
    auto record = fakehost::MakeRecord(destination, buffer);
    record.buffer = nullptr;
    EXPECT_EQ(xProjectConverterEntry(tess::kSelector_Export, &record), -100);
    const std::u16string empty;
    record = fakehost::MakeRecord(empty, buffer);
    EXPECT_EQ(xProjectConverterEntry(tess::kSelector_Export, &record), -100) << "no destination";
    // The call fails before it shows the user anything, even the log.
    EXPECT_TRUE(TheHost().dialogs.empty());
    EXPECT_TRUE(List(dir / "tmp").empty());
}

// Mended: the destination is replaced only by a complete copy; a failed copy keeps it.
TEST_F(ExportEntry, FailedCopyKeepsTheOldDestination)
{
    WriteFile(dir / "out/Edit.aaf", "old");
    // The pattern limits the fault to the destination's folder, so the export gets as far as
    // delivering its result there.
    KSL::FileFaults::Inject(KSL::FileFaults::kCopy, u"/out/");
    EXPECT_EQ(Export(), -100);
    EXPECT_EQ(ReadFile(dir / "out/Edit.aaf"), "old");
    EXPECT_EQ(List(dir / "out"), std::vector<std::string>{"Edit.aaf"});
    EXPECT_TRUE(List(dir / "tmp").empty());

    fakehost::Reset();
    TheHost().project.assign(project.begin(), project.end());
    // This fault strikes one step later, when the finished copy is to take the destination's name.
    // The listing below shows that the copy is removed again.
    KSL::FileFaults::Inject(KSL::FileFaults::kMove, u"/out/");
    EXPECT_EQ(Export(), -100);
    EXPECT_EQ(ReadFile(dir / "out/Edit.aaf"), "old");
    EXPECT_EQ(List(dir / "out"), std::vector<std::string>{"Edit.aaf"});
}

// Mended: with a read-only temporary directory the files of the call stand in a folder of its own
// beside the destination, which is replaced only by the finished file.
TEST_F(ExportEntry, ReadOnlyTemporaryDirectory)
{
    ::chmod((dir / "tmp").c_str(), 0555);
    // The folder's mode binds an ordinary user only. Run as root, the call could still write to
    // tmp, and the path checks below would fail.
    EXPECT_EQ(Export(), 0);
    ::chmod((dir / "tmp").c_str(), 0755);
    // Beside the destination the folder name starts with a dot, unlike the one in the temporary
    // directory.
    const std::regex own((dir / "out/\\.tessaron-[A-Za-z0-9]{6}/") + "(project_tmp\\.xml|export\\.aaf)");
    EXPECT_TRUE(std::regex_match(U8(gRun.projectPath), own)) << U8(gRun.projectPath);
    EXPECT_TRUE(std::regex_match(U8(gRun.aafPath), own)) << U8(gRun.aafPath);
    EXPECT_EQ(ReadFile(dir / "out/Edit.aaf"), "AAF:" + project);
    EXPECT_EQ(List(dir / "out"), std::vector<std::string>{"Edit.aaf"});
}

// Mended: with the temporary directory beside the destination, the temporary AAF file is not the
// destination itself (which the clean-up would delete).
TEST_F(ExportEntry, TemporaryDirectoryOfTheDestination)
{
    // A temporary file named after the destination would here be the destination itself.
    KSL::PathUtils::SetTempDirectory(dir.U("out"));
    EXPECT_EQ(Export(), 0);
    EXPECT_NE(gRun.aafPath, destination);
    EXPECT_EQ(ReadFile(dir / "out/Edit.aaf"), "AAF:" + project);
    EXPECT_EQ(List(dir / "out"), std::vector<std::string>{"Edit.aaf"});
}

// Mended: files that were there before the call are neither used nor deleted.
TEST_F(ExportEntry, ExistingTemporaryNamesAreLeftAlone)
{
    // These are names that could be formed from the destination's file name, so a call that used
    // such names would overwrite or delete them.
    WriteFile(dir / "tmp/Edit.aaf_tmp.xml", "a");
    WriteFile(dir / "tmp/Edit.aaf", "b");
    EXPECT_EQ(Export(), 0);
    EXPECT_EQ(ReadFile(dir / "tmp/Edit.aaf_tmp.xml"), "a");
    EXPECT_EQ(ReadFile(dir / "tmp/Edit.aaf"), "b");
    // The parentheses keep the macro from taking the comma inside the braces as the end of its
    // argument.
    EXPECT_EQ(List(dir / "tmp"), (std::vector<std::string>{"Edit.aaf", "Edit.aaf_tmp.xml"}));
    EXPECT_EQ(ReadFile(dir / "out/Edit.aaf"), "AAF:" + project);
}

TEST_F(ExportEntry, ObjectsThatCannotBeMadeFailTheCall)
{
    using namespace TessAAF::TestHooks;
    // One kind of object fails at a time. Whichever it is, the call ends before the progress
    // dialog and the run, and the received project file is removed.
    for (unsigned kind : {unsigned(kCreate_ExportSettings), unsigned(kCreate_Progress),
                          unsigned(kCreate_ExportOperation)}) {
        fakehost::Reset();
        TheHost().project.assign(project.begin(), project.end());
        SetFailingCreates(kind);
        EXPECT_EQ(Export(), -100);
        EXPECT_EQ(TheHost().Count(kAAFProgressDialogID), 0);
        EXPECT_EQ(gRun.calls, 0);
        EXPECT_TRUE(List(dir / "tmp").empty());
    }
}

// Mended: no exception leaves the entry. One that ends the run keeps the old destination; one from
// the log dialog still fails the call; either way the temporary files and the bridge go.
TEST_F(ExportEntry, ExceptionsFailTheCallCleanly)
{
    WriteFile(dir / "out/Edit.aaf", "old");
    gRun.throwAfterWriting = true;
    // The warning was logged before the exception, and the log dialog is still shown for it.
    gRun.warn = true;
    EXPECT_EQ(Export(), -100);
    EXPECT_EQ(ReadFile(dir / "out/Edit.aaf"), "old");
    EXPECT_TRUE(List(dir / "tmp").empty());
    EXPECT_EQ(List(dir / "out"), std::vector<std::string>{"Edit.aaf"});
    EXPECT_EQ(TheHost().Count(kAAFErrorLogDialogID), 1);

    fakehost::Reset();
    TheHost().project.assign(project.begin(), project.end());
    gRun = ExportScript();
    // Needed to reach the throwing dialog: a successful export without warnings opens no log.
    gRun.warn = true;
    TheHost().throwInDialog = true;
    // The run itself succeeded here, so the failure code comes from the exception in the dialog
    // alone.
    EXPECT_EQ(Export(), -100);
    EXPECT_EQ(TheHost().Count(kAAFErrorLogDialogID), 1);
    EXPECT_TRUE(List(dir / "tmp").empty());
}

TEST_F(ExportEntry, ResultCodesOfTheSuites)
{
    TheHost().refuseConverterSuite = true;
    // The two suites differ: a refused converter suite fails the call, while a missing basic suite
    // ends it with 0, without a dialog or a run.
    EXPECT_EQ(Export(), -100);
    fakehost::Reset();
    TheHost().nullBasicSuite = true;
    EXPECT_EQ(Export(), 0);
    EXPECT_TRUE(TheHost().dialogs.empty());
    EXPECT_EQ(gRun.calls, 0);
}

} // namespace
