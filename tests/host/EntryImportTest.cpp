// The import driver through the entry, with an in-process host and controllable runs.
#include "Model/AAFLibrary.h"
#include "FakeHost.h"
#include "HostTestSupport.h"
#include "Host/AAFdialogs.h"
#include "Core/ConversionLog.h"
#include "Core/ConversionRuns.h"
#include "Core/ProjectHandOver.h"
#include "Host/ConverterDrivers.h"
#include "Host/HostTestHooks.h"
#include "Host/ModuleEntry.h"
#include "Host/ModuleGlobals.h"
#include "Platform/KSLFile.h"
#include "Platform/KSLPathUtils.h"
#include "Platform/WinCompat.h"
#include "Platform/KSLThreads.h"
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <gtest/gtest.h>
#include <regex>

using namespace hosttest;
using fakehost::TheHost;

namespace {

// What the test runs do and saw.
struct RunScript {
    // The bytes both delivery paths send. At 10 bytes the default fits the fixture's 64-byte
    // buffer, so it arrives in one write.
    std::string project = "<project/>";
    int32_t result = 0;
    // Looked at only when handOver is false. With both false the run reports its result and leaves
    // no project.
    bool writeProject = true;
    bool warn = false;
    bool waitForCancel = false;
    bool ask = false;
    bool askAnswer = false;
    bool askSavePath = false; // the save-file dialog for extracted audio
    bool notify = false;      // a notice
    // Starts as a text no dialog returns here, so a test can tell an empty path set by the bridge
    // from a variable nobody touched.
    std::u16string savePath = u"unset";
    // Set after a dialog call has returned, which proves that the worker was released from its
    // wait.
    bool answered = false;
    int throwKind = 0; // the run ends by an exception: 1 an AAF result, 2 a standard error, 3 a text
    std::u16string projectPath, aafPath, modulePath;
    int calls = 0;
    // The run hands its project to the driver instead of writing it: in pieces of this many bytes,
    // stopping with false after failAfter bytes, or throwing after them.
    bool handOver = false;
    // Pieces of 13 fall across most chunk borders: 1000 bytes make 76 full pieces and one of 12.
    size_t piece = 13;
    // Checked before each piece, so a limit inside a piece takes effect at that piece's end; 130
    // stops after exactly ten pieces of 13.
    size_t failAfter = SIZE_MAX;
    bool throwWhileWriting = false;
    bool handedOver = false;
    bool sinkRefused = false;
    // Counted by the destructor. Tests expect exactly 1, which rules out both a leak and a second
    // release.
    int projectsFreed = 0;
};
// Global because the run is installed as a plain function and has no other way to reach its
// script. Tests set it before Import and read it afterwards.
RunScript gRun;

class ScriptedProject final : public TessAAF::FinishedProject {
public:
    ~ScriptedProject() override { ++gRun.projectsFreed; }
    // Sends the scripted text piece by piece and gives up as soon as the sink refuses. An empty
    // project succeeds without a single write.
    bool WriteTo(TessAAF::ProjectBytesSink& sink) override
    {
        // The piece size must not be 0, or the position would stand still and the loop would not
        // end.
        for (size_t at = 0; at < gRun.project.size(); at += gRun.piece) {
            if (at >= gRun.failAfter) {
                if (gRun.throwWhileWriting)
                    throw std::runtime_error("writing failed");
                return false;
            }
            if (!sink.Write(gRun.project.data() + at, std::min(gRun.piece, gRun.project.size() - at))) {
                gRun.sinkRefused = true;
                return false;
            }
        }
        return true;
    }
};

// Throws three unrelated types; only kind 2 derives from std::exception, so a handler for that
// alone would miss the others. Kind 0 returns normally. The cast in kind 1 matters because the
// bare literal is unsigned and would not match a handler for int32_t.
void ThrowAs(int kind)
{
    if (kind == 1)
        throw static_cast<int32_t>(0x80120078);
    if (kind == 2)
        throw std::runtime_error("run failed");
    if (kind == 3)
        throw std::u16string(u"Missing class definition");
}

// Plays the conversion: records its arguments, then logs, asks, waits, delivers the project and
// throws, in that order. Tests combine the flags and rely on it, for instance that warnings are
// logged before a cancel and that a project exists before the exception.
int32_t ScriptedImport(const std::u16string& aafPath, const std::u16string& projectPath,
                       const std::u16string& modulePath, ProgressReporter* reporter)
{
    ++gRun.calls;
    gRun.aafPath = aafPath;
    gRun.projectPath = projectPath;
    gRun.modulePath = modulePath;
    // Sent before any dialog or wait, because the fake host's cancelOnFirstProgress reacts to this
    // message.
    reporter->SetProgress(0.1f);
    if (gRun.warn)
        TessAAF::AppendToConversionLog(TessAAF::Msg::NoInfoInMasterMob, u"Mob", u"id");
    if (gRun.ask) {
        gRun.askAnswer = TessAAF::Dialogs::Instance()->AskQuestion(u"AAF Import", u"Relink?");
        gRun.answered = true;
    }
    if (gRun.askSavePath) {
        TessAAF::Dialogs::Instance()->ChooseAudioSaveFile(gRun.savePath, u"AAF Import: Extract Audio", u"WAVE");
        gRun.answered = true;
    }
    if (gRun.notify) {
        TessAAF::Dialogs::Instance()->ShowMessage(u"AAF Import", u"Notice");
        gRun.answered = true;
    }
    if (gRun.waitForCancel) {
        // The wait is bounded at 20000 sleeps of at least 1 ms. If no cancel arrives, the run goes
        // on and returns its scripted result, so the test fails instead of hanging.
        for (int i = 0; i < 20000 && !reporter->IsCancelled(); ++i)
            win::Sleep(1);
        // Leaves before a project is delivered, so a cancelled run has nothing to send.
        if (reporter->IsCancelled())
            return 1;
    }
    if (gRun.handOver) {
        // The object is destroyed either on leaving this block or by whoever took it out of the
        // pointer; projectsFreed counts both alike.
        std::unique_ptr<TessAAF::FinishedProject> project = std::make_unique<ScriptedProject>();
        gRun.handedOver = TessAAF::HandOverProject(projectPath, project);
    } else if (gRun.writeProject) {
        WriteFile(U8(projectPath), gRun.project);
    }
    // Throwing after delivery leaves output for the driver to clean up, and skips the second
    // progress report.
    ThrowAs(gRun.throwKind);
    reporter->SetProgress(0.9f);
    return gRun.result;
}

// Gives each test a fresh host, a fresh script, the scripted run in place of the real one and a
// temporary folder of its own, where leftovers can be listed.
class ImportEntry : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakehost::Reset();
        gRun = RunScript();
        // The installed run is process-wide, so the old one is kept and put back in TearDown.
        previousRun = TessAAF::SetImportRun(&ScriptedImport);
        KSL::Directory::ConstructDirectory(dir.U("tmp"));
        KSL::PathUtils::SetTempDirectory(dir.U("tmp"));
        aaf = dir.U("media/Clip One.aaf");
        KSL::Directory::ConstructDirectory(dir.U("media"));
        WriteFile(dir / "media/Clip One.aaf", "AAF");
        buffer.assign(64, 0);
    }
    void TearDown() override
    {
        TessAAF::SetImportRun(previousRun);
        // Some tests end with a failing create still set; clearing it here keeps it from reaching
        // the next test.
        TessAAF::TestHooks::SetFailingCreates(0);
        KSL::FileFaults::Clear();
        KSL::PathUtils::SetTempDirectory({});
        EXPECT_EQ(TessAAF::Dialogs::Existing(), nullptr) << "the bridge outlived the call";
    }
    // Builds a new record for each call, since it points into aaf and buffer, and tests reassign
    // the buffer between calls.
    int32_t Import()
    {
        auto record = fakehost::MakeRecord(aaf, buffer);
        return xProjectConverterEntry(tess::kSelector_Import, &record);
    }
    std::string Received() const { return std::string(TheHost().received.begin(), TheHost().received.end()); }

    ScratchDir dir;
    TessAAF::ImportRunFn previousRun = nullptr;
    std::u16string aaf;
    std::vector<unsigned char> buffer;
};

TEST_F(ImportEntry, SucceedsAndHandsTheProjectOverInChunks)
{
    const size_t size = 1000;
    struct Case {
        const char* what;
        size_t buffer;
        int calls;
    };
    // The expected calls are the size divided by the buffer, rounded up: 1000 / 7 gives 142 full
    // chunks (994 bytes) and one of 6, so 143.
    const Case cases[] = {{"one byte at a time", 1, 1000},
                          {"uneven chunks", 7, 143},
                          {"buffer divides the size", 250, 4},
                          {"buffer of the whole size", 1000, 1},
                          {"buffer larger than the file", 4096, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fakehost::Reset();
        gRun.project = Pattern(size);
        buffer.assign(c.buffer, 0);
        EXPECT_EQ(Import(), 0);
        EXPECT_EQ(Received(), gRun.project);
        EXPECT_EQ(TheHost().writeCalls, c.calls);
        EXPECT_TRUE(List(dir / "tmp").empty()) << "temporary project left behind";
    }
    // In a folder of the call's own, under a short name.
    EXPECT_TRUE(std::regex_match(U8(gRun.projectPath),
                                 std::regex(dir / "tmp/tessaron-[A-Za-z0-9]{6}/project_new\\.vqproj")))
        << U8(gRun.projectPath);
    // From here on the checks see the last case only, because each round replaced the host.
    EXPECT_EQ(gRun.aafPath, aaf);
    EXPECT_FALSE(gRun.modulePath.empty());
    EXPECT_EQ(TheHost().Count(kAAFProgressDialogID), 1);
    EXPECT_EQ(TheHost().progressTitle, u"Importing Clip One.aaf");
    EXPECT_EQ(TheHost().operationTitle, u"Importing AAF File...");
    EXPECT_EQ(TheHost().Count(kAAFErrorLogDialogID), 0) << "empty log: no log dialog";
    // The exact comparison requires that the values pass from the reporter to the host unchanged
    // and in order.
    EXPECT_EQ(TheHost().progress, (std::vector<float>{0.1f, 0.9f}));
}

// A project that the run hands over goes to the host as it is written, in chunks of the host's
// buffer: each full but the last, whose rest is zero. No file is written on the way.
TEST_F(ImportEntry, HandedOverProjectIsStreamedInChunks)
{
    const size_t size = 1000;
    struct Case {
        const char* what;
        size_t buffer;
        size_t piece; // bytes the project writes at a time
        int calls;
    };
    // The pieces and the buffer are varied separately, so the driver has to gather small pieces
    // into one chunk (13 into 250) and also split large ones (300 into 7).
    const Case cases[] = {{"one byte at a time", 1, 13, 1000},   {"uneven chunks", 7, 13, 143},
                          {"pieces larger than the buffer", 7, 300, 143}, {"buffer divides the size", 250, 13, 4},
                          {"buffer of the whole size", 1000, 1000, 1}, {"buffer larger than the project", 4096, 64, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fakehost::Reset();
        // A new script also sets projectsFreed back to 0, which the count at the end of the round
        // needs.
        gRun = RunScript();
        gRun.handOver = true;
        gRun.piece = c.piece;
        gRun.project = Pattern(size);
        // Filled with a non-zero byte so that the check for a zero tail can fail if the driver
        // leaves old contents behind.
        buffer.assign(c.buffer, 0xEE);
        EXPECT_EQ(Import(), 0);
        EXPECT_TRUE(gRun.handedOver);
        EXPECT_EQ(Received(), gRun.project);
        EXPECT_EQ(TheHost().writeCalls, c.calls);
        // Length of the data in the last chunk. 1000 % 7 is 6; 1000 % 250 is 0, which means a full
        // last chunk of 250; with 4096 the remainder is the whole 1000.
        const size_t last = size % c.buffer ? size % c.buffer : std::min(c.buffer, size);
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + last), gRun.project.substr(size - last));
        // For a full last chunk the range is empty and both sides are 0. With 4096 there must be
        // 3096 zeros.
        EXPECT_EQ(std::count(buffer.begin() + last, buffer.end(), 0), std::ptrdiff_t(c.buffer - last))
            << "the rest of the last chunk is zero";
        EXPECT_EQ(gRun.projectsFreed, 1);
        EXPECT_TRUE(List(dir / "tmp").empty()) << "nothing written in the temporary folder";
    }
}

// A handed-over project that the host refuses, that cannot be written whole or that throws fails
// the import; a cancelled run's project is dropped unsent.
TEST_F(ImportEntry, HandedOverProjectFailuresFail)
{
    struct Case {
        const char* what;
        int failWriteAtCall;
        size_t failAfter;
        bool throws;
        int32_t runResult;
        int32_t result;
        int writeCalls;
    };
    // 300 bytes through 64 make five chunks. Call numbers start at 0, so refusing call 2 gives 3
    // calls. Stopping at 130 leaves two full chunks sent (128 bytes) and 2 bytes that are dropped.
    // The last two cases expect no write at all: the run's result is looked at before the project
    // is sent.
    const Case cases[] = {{"host refuses the third chunk", 2, SIZE_MAX, false, 0, -100, 3},
                          {"project stops after 130 bytes", -1, 130, false, 0, -100, 2},
                          {"project throws after 130 bytes", -1, 130, true, 0, -100, 2},
                          {"run cancelled after handing over", -1, SIZE_MAX, false, 1, 1, 0},
                          {"run failed after handing over", -1, SIZE_MAX, false, -100, -100, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fakehost::Reset();
        gRun = RunScript();
        gRun.handOver = true;
        gRun.project = Pattern(300);
        gRun.failAfter = c.failAfter;
        gRun.throwWhileWriting = c.throws;
        gRun.result = c.runResult;
        buffer.assign(64, 0);
        TheHost().failWriteAtCall = c.failWriteAtCall;
        EXPECT_EQ(Import(), c.result);
        EXPECT_EQ(TheHost().writeCalls, c.writeCalls);
        // The third chunk fills at byte 192, inside the fifteenth piece (182 to 195), so the
        // project is still writing and must see the refusal from its sink.
        EXPECT_EQ(gRun.sinkRefused, c.failWriteAtCall >= 0) << "writing stops at the refusal";
        EXPECT_EQ(gRun.projectsFreed, 1);
        EXPECT_TRUE(List(dir / "tmp").empty());
    }
}

TEST_F(ImportEntry, ResultCodes)
{
    // The run still writes its project before returning this, so the empty host and folder show
    // that a failed result stops the transfer and deletes the file.
    gRun.result = -100;
    EXPECT_EQ(Import(), -100);
    EXPECT_TRUE(TheHost().received.empty());
    EXPECT_TRUE(List(dir / "tmp").empty());

    fakehost::Reset();
    // The script still returns -100, so the empty dialog list is what shows that the call ended
    // before the progress dialog.
    TheHost().refuseConverterSuite = true;
    EXPECT_EQ(Import(), -100);
    EXPECT_TRUE(TheHost().dialogs.empty());

    fakehost::Reset();
    // Without a basic suite the call returns 0 but does nothing. The log entry is planted to show
    // that clearing comes before that exit.
    TheHost().nullBasicSuite = true;
    TessAAF::AppendToConversionLog(TessAAF::Msg::NoInfoInMasterMob);
    gRun.calls = 0;
    EXPECT_EQ(Import(), 0);
    EXPECT_TRUE(TessAAF::ConversionLogIsEmpty()) << "the log is cleared first";
    EXPECT_TRUE(TheHost().dialogs.empty());
    EXPECT_EQ(gRun.calls, 0);
}

TEST_F(ImportEntry, WithoutTheModuleObjectNothingRuns)
{
    // Takes effect through ModuleLoad, which fetches the module object again. The second load at
    // the end restores it for later tests. The missing object has its own code, -1, apart from the
    // -100 of other failures.
    KSL::Module::SetWithholdForTesting(true);
    TessAAF::ModuleLoad();
    ASSERT_EQ(TessAAF::HostModule(), nullptr);
    EXPECT_EQ(Import(), -1);
    EXPECT_TRUE(TheHost().dialogs.empty());
    EXPECT_EQ(gRun.calls, 0);
    KSL::Module::SetWithholdForTesting(false);
    TessAAF::ModuleLoad();
    EXPECT_NE(TessAAF::HostModule(), nullptr);
}

TEST_F(ImportEntry, CancelDuringTheRun)
{
    // Keeps the run busy until the cancel arrives; the warning makes sure the log has something
    // that could be shown.
    gRun.waitForCancel = true;
    gRun.warn = true;
    TheHost().cancelOnFirstProgress = true;
    EXPECT_EQ(Import(), 1);
    EXPECT_TRUE(TheHost().received.empty());
    EXPECT_TRUE(List(dir / "tmp").empty());
    EXPECT_EQ(TheHost().Count(kAAFErrorLogDialogID), 0) << "no log dialog after a cancelled import";
}

TEST_F(ImportEntry, CancelBeforeTheWorkerStarted)
{
    // The fake host launches Cancel from another thread before it calls Start. The run is still
    // entered once and reports the cancel itself.
    TheHost().cancelBeforeStart = true;
    gRun.waitForCancel = true;
    EXPECT_EQ(Import(), 1);
    EXPECT_EQ(gRun.calls, 1);
    EXPECT_TRUE(List(dir / "tmp").empty());
}

TEST_F(ImportEntry, LogDialogShowsTheWarnings)
{
    gRun.warn = true;
    EXPECT_EQ(Import(), 0);
    const auto* log = TheHost().Find(kAAFErrorLogDialogID);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->title, u"AAF Import Log");
    EXPECT_EQ(log->text, u"The AAF file \"" + aaf + u"\" could not be imported completely and/or accurately, as logged below:");
    // One entry ends with two line breaks, which leaves an empty line after it.
    EXPECT_EQ(log->log, u"No info was found in MasterMob (MobName: \"Mob\", MobID: \"id\").\r\n\r\n");
    EXPECT_EQ(log->path, aaf);

    // A failed import shows its warnings too.
    fakehost::Reset();
    // The script was not reset, so warn is still set from the first import.
    gRun.result = -100;
    EXPECT_EQ(Import(), -100);
    EXPECT_EQ(TheHost().Count(kAAFErrorLogDialogID), 1);
}

TEST_F(ImportEntry, QuestionFromTheWorkerIsAnsweredThroughTheBridge)
{
    // A positive answer makes the host reply yes, a negative one makes it reply with another
    // result, which must count as no.
    for (int answer : {1, -1}) {
        fakehost::Reset();
        gRun.ask = true;
        TheHost().questionAnswer = answer;
        EXPECT_EQ(Import(), 0);
        EXPECT_TRUE(gRun.answered);
        EXPECT_EQ(gRun.askAnswer, answer > 0);
        const auto* box = TheHost().Find(kAAFMessageBoxDialogID);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->kind, kMessageBoxKind_Question);
        EXPECT_EQ(box->text, u"Relink?");
    }
}

// Mended: the worker's wait for a dialog ends when the operation is cancelled, even when the
// host's user-interface thread is blocked in Cancel and serves nothing.
TEST_F(ImportEntry, DialogWaitEndsOnCancel)
{
    struct Case {
        const char* what;
        // Points to the script flag that makes the run open this dialog, so one loop covers all
        // three kinds.
        bool RunScript::*dialog;
        const char* id;
    };
    const Case cases[] = {{"question", &RunScript::ask, kAAFMessageBoxDialogID},
                          {"save file", &RunScript::askSavePath, kAAFSaveFileDialogID},
                          {"notice", &RunScript::notify, kAAFMessageBoxDialogID}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fakehost::Reset();
        gRun = RunScript();
        gRun.*c.dialog = true;
        // After its dialog the run goes on to the cancel check, so it ends with 1.
        gRun.waitForCancel = true;
        // Both replies are ready in the host. Getting the defaults instead shows that the dialog
        // was not served.
        TheHost().questionAnswer = 1;
        TheHost().savePath = u"/chosen.wav";
        TheHost().cancelOnFirstProgress = true;
        // Cancel runs inside the handler of the first progress message, so the queue that would
        // show the dialog stands still meanwhile.
        TheHost().cancelBlocksLoop = true;
        EXPECT_EQ(Import(), 1);
        EXPECT_TRUE(gRun.answered);
        EXPECT_FALSE(gRun.askAnswer) << "the default answer stands";
        if (gRun.askSavePath) {
            EXPECT_EQ(gRun.savePath, u"") << "no path: nothing is extracted";
        }
        EXPECT_EQ(TheHost().Count(c.id), 0) << "an abandoned dialog is never shown";
    }
}

// Mended: the worker is released even when running its dialog throws.
TEST_F(ImportEntry, DialogCounterIsRaisedWhenTheDialogThrows)
{
    // The exception comes before the host sets a result, so the question counts as no and the
    // import still succeeds. No warning is logged, so no log dialog throws as well.
    gRun.ask = true;
    TheHost().throwInDialog = true;
    TheHost().questionAnswer = 1;
    EXPECT_EQ(Import(), 0);
    EXPECT_TRUE(gRun.answered);
    EXPECT_FALSE(gRun.askAnswer);
}

// Mended: an operation that never started is a failure, not a success.
TEST_F(ImportEntry, OperationThatNeverStartedFails)
{
    // The host returns from the progress dialog as if all were well, so the driver itself must
    // notice that nothing ran.
    TheHost().startOperation = false;
    EXPECT_EQ(Import(), -100);
    EXPECT_EQ(gRun.calls, 0);

    fakehost::Reset();
    KSL::SharedThreadedWorkQueue::SetRejectForTesting(true);
    // The queue switches are global, so each is turned off right after its import.
    EXPECT_EQ(Import(), -100);
    KSL::SharedThreadedWorkQueue::SetRejectForTesting(false);

    fakehost::Reset();
    KSL::SharedThreadedWorkQueue::SetRefuseForTesting(true);
    EXPECT_EQ(Import(), -100);
    KSL::SharedThreadedWorkQueue::SetRefuseForTesting(false);
    EXPECT_EQ(gRun.calls, 0);
}

// Mended: a failure to read the saved project or a refusal by the host fails the import.
TEST_F(ImportEntry, TransferFailuresFail)
{
    // The run reports success without a file, so the failure has to come from the transfer.
    gRun.writeProject = false; // nothing to open
    EXPECT_EQ(Import(), -100);

    fakehost::Reset();
    gRun = RunScript();
    gRun.project = Pattern(300);
    TheHost().failWriteAtCall = 2;
    EXPECT_EQ(Import(), -100);
    EXPECT_EQ(TheHost().writeCalls, 3) << "the transfer stops at the refusal";

    fakehost::Reset();
    KSL::FileFaults::Inject(KSL::FileFaults::kRead, u"/project_new.vqproj");
    EXPECT_EQ(Import(), -100);
    KSL::FileFaults::Clear();
    EXPECT_TRUE(List(dir / "tmp").empty());
}

// Mended: a null buffer or a size of 0 or less fails before anything runs.
TEST_F(ImportEntry, UnusableBufferFails)
{
    for (int32_t size : {0, -1}) {
        auto record = fakehost::MakeRecord(aaf, buffer);
        // Changed after the record is built, so the size is the one unusable field; the null
        // buffer below likewise keeps its size of 64.
        record.bufferSize = size;
        EXPECT_EQ(xProjectConverterEntry(tess::kSelector_Import, &record), -100);
    }
    auto record = fakehost::MakeRecord(aaf, buffer);
    record.buffer = nullptr;
    EXPECT_EQ(xProjectConverterEntry(tess::kSelector_Import, &record), -100);
    EXPECT_EQ(gRun.calls, 0);
}

// Mended: temporary names are unique, and a file that was there before is neither used nor deleted.
TEST_F(ImportEntry, ExistingTemporaryNameIsLeftAlone)
{
    WriteFile(dir / "tmp/Clip One_new.vqproj", "somebody else's");
    EXPECT_EQ(Import(), 0);
    EXPECT_EQ(Received(), gRun.project);
    // Checks the name as well as the contents, since a run that reused the file could have put it
    // back.
    EXPECT_NE(U8(gRun.projectPath), dir / "tmp/Clip One_new.vqproj");
    EXPECT_EQ(ReadFile(dir / "tmp/Clip One_new.vqproj"), "somebody else's");
    EXPECT_EQ(List(dir / "tmp"), std::vector<std::string>{"Clip One_new.vqproj"});
}

// Mended: an object that cannot be made fails the call; no dialog runs without it.
TEST_F(ImportEntry, ObjectsThatCannotBeMadeFailTheCall)
{
    using namespace TessAAF::TestHooks;
    // The casts give the braced list a single element type. Both objects are needed before the
    // progress dialog, hence no dialog and no run.
    for (unsigned kind : {unsigned(kCreate_Progress), unsigned(kCreate_ImportOperation)}) {
        fakehost::Reset();
        SetFailingCreates(kind);
        EXPECT_EQ(Import(), -100);
        EXPECT_EQ(TheHost().Count(kAAFProgressDialogID), 0);
        EXPECT_EQ(gRun.calls, 0);
    }
    // The log dialog's object: the import already ran; the call still fails cleanly.
    fakehost::Reset();
    SetFailingCreates(kCreate_Log);
    // A non-empty log is what makes the driver need the log dialog's object.
    gRun.warn = true;
    EXPECT_EQ(Import(), -100);
    EXPECT_TRUE(List(dir / "tmp").empty());
}

// Mended: no exception leaves the entry; the temporary files and the bridge go.
TEST_F(ImportEntry, ExceptionInADialogFailsTheCallCleanly)
{
    // The fake progress dialog ignores throwInDialog, so the import completes and the exception
    // comes from the log dialog. That dialog is recorded before it throws, hence the count of 1.
    gRun.warn = true;
    TheHost().throwInDialog = true;
    EXPECT_EQ(Import(), -100);
    EXPECT_EQ(TheHost().Count(kAAFErrorLogDialogID), 1);
    EXPECT_TRUE(List(dir / "tmp").empty());
}

// Mended: an exception that ends the run fails the import; the project written so far is deleted
// and the warnings collected before it are shown.
TEST_F(ImportEntry, ExceptionInTheRunFailsTheImport)
{
    for (int kind : {1, 2, 3}) {
        SCOPED_TRACE(kind);
        fakehost::Reset();
        gRun = RunScript();
        gRun.warn = true;
        gRun.throwKind = kind;
        EXPECT_EQ(Import(), -100);
        EXPECT_TRUE(TheHost().received.empty());
        EXPECT_TRUE(List(dir / "tmp").empty());
        EXPECT_EQ(TheHost().Count(kAAFErrorLogDialogID), 1);
    }
    // The worker thread survived: the next import runs.
    fakehost::Reset();
    // Removes the exception from the script, so success depends on the worker alone.
    gRun = RunScript();
    EXPECT_EQ(Import(), 0);
    EXPECT_EQ(Received(), gRun.project);
}

TEST(Entry, DescribeFillsExactlyItsFields)
{
    unsigned char raw[0x200];
    // The filler differs from what the entry writes, so each byte still holding it was left alone.
    std::memset(raw, 0xAB, sizeof raw);
    auto* info = reinterpret_cast<tess::ConverterInfoRecord*>(raw);
    EXPECT_EQ(xProjectConverterEntry(tess::kSelector_Describe, info), 0);
    EXPECT_EQ(raw[0x000], 1);
    EXPECT_EQ(raw[0x001], 0xAB);
    EXPECT_EQ(std::u16string(info->importDescription), u"AAF (*.aaf)");
    EXPECT_EQ(std::u16string(info->importPattern), u"*.aaf");
    EXPECT_EQ(std::u16string(info->importFormatName), u"AAF");
    EXPECT_EQ(raw[0x0B6], 1);
    EXPECT_EQ(raw[0x0B7], 1);
    EXPECT_EQ(std::u16string(info->exportDescription), u"AAF (*.aaf)");
    EXPECT_EQ(std::u16string(info->exportPattern), u"*.aaf");
    EXPECT_EQ(std::u16string(info->exportFormatName), u"AAF");
    EXPECT_EQ(raw[0x16C], 1);
    // Starts one past the last flag at 0x16C, to catch writes beyond the record's fields.
    for (size_t i = 0x16D; i < sizeof raw; ++i)
        ASSERT_EQ(raw[i], 0xAB) << i;
    // Past each text's NUL the field is untouched.
    EXPECT_EQ(raw[0x002 + 2 * 12], 0xAB);
}

TEST(Entry, OtherSelectorsDoNothing)
{
    // A filled block takes the place of a record; an entry that read pointers from it would go
    // wrong, and one that wrote to it would change the pattern.
    unsigned char raw[0x200];
    std::memset(raw, 0x5A, sizeof raw);
    for (int selector : {1, 3, 5, -1, 100})
        EXPECT_EQ(xProjectConverterEntry(selector, raw), 0);
    for (unsigned char c : raw)
        ASSERT_EQ(c, 0x5A);
}

} // namespace

TEST(ModuleUnload, UnloadsTheAAFLibraryLeftLoaded)
{
    ASSERT_GE(LoadAAFLibrary(), 0);
    ASSERT_TRUE(AAF::GetAAFLibraryLoader().IsLoaded());
    TessAAF::ModuleUnload();
    EXPECT_FALSE(AAF::GetAAFLibraryLoader().IsLoaded());
    // Loads the module again so that tests running later in the same process find its object.
    TessAAF::ModuleLoad();
    EXPECT_NE(TessAAF::HostModule(), nullptr);
}
