// The command-line host's own dialogs, in-process: the entry runs against the host's suites with a
// scripted run, so the progress dialog can be watched while a Ctrl-C cancel is pending.
//
// The host's dialogs are compiled into this test program; the program-wide state that main.cpp
// defines for them is defined here.
#include "HostApp/HostDialogs.cpp"

#include "Host/AAFdialogs.h"
#include "Core/ConversionRuns.h"
#include "Host/ModuleEntry.h"
#include "Platform/KSLPathUtils.h"
#include "Platform/TessaronSuites.h"
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace host {

std::atomic<int> gInterrupted{0};

Options& TheOptions()
{
    static Options options;
    return options;
}

namespace {
std::mutex gPrintedMutex;
std::string gPrinted;
} // namespace

void PrintError(const std::string& utf8)
{
    std::lock_guard<std::mutex> lock(gPrintedMutex);
    gPrinted += utf8;
}

void PrintError(const kvocore::UTF16String& text)
{
    PrintError(kvocore::utility::UTF16ToUTF8(text));
}

} // namespace host

namespace {

using Clock = std::chrono::steady_clock;

// Waits until done() or the bound; the bound is only reached when the test fails.
template <class F>
bool WaitFor(F done)
{
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// What the scripted run and the watching listener saw.
struct Script {
    std::atomic<bool> cancelSeen{false};
    std::atomic<bool> lateProgressDelivered{false}; // the 0.5 posted after the cancel request
    std::atomic<bool> questionAnswered{false};
    std::atomic<bool> answer{false};
    // Served while the cancel was pending, before the run ended.
    std::atomic<bool> progressServedInTime{false};
    std::atomic<bool> questionServedInTime{false};
    std::thread asker;
};
Script* gScript = nullptr;

// Watches the operation's station beside the host's progress view.
class Watcher : public KSL::Listener {
public:
    void HandleMessage(const KSL::Message& m) override
    {
        if (m.GetType() == KSL::UpdateOperationProgressMessage::Type() &&
            static_cast<const KSL::UpdateOperationProgressMessage&>(m).GetProgress() == 0.5f)
            gScript->lateProgressDelivered = true;
    }
};

// The user presses Ctrl-C during the run; after the cancel was requested the run still posts
// progress and a helper thread of the run asks a question, and the run waits for both to be
// served before it ends as cancelled.
int32_t RunThatGoesOnAfterTheCancel(const kvocore::UTF16String&, const kvocore::UTF16String&,
                                    const kvocore::UTF16String&, ProgressReporter* reporter)
{
    reporter->SetProgress(0.1f);
    host::gInterrupted = 1;
    if (!WaitFor([&] { return reporter->IsCancelled(); }))
        return -100;
    gScript->cancelSeen = true;
    reporter->SetProgress(0.5f);
    gScript->progressServedInTime = WaitFor([] { return gScript->lateProgressDelivered.load(); });
    gScript->asker = std::thread([] {
        gScript->answer = TessAAF::Dialogs::Instance()->AskQuestion(u"AAF Import", u"Relink the media?");
        gScript->questionAnswered = true;
    });
    gScript->questionServedInTime = WaitFor([] { return gScript->questionAnswered.load(); });
    return 1;
}

// The host's suites as tessaron-host serves them; the progress dialog is the host's, with a
// watcher on the operation's station while it runs.
std::string gReceived;

int WriteProjectBytes(void*, uint32_t count, const void* buffer)
{
    gReceived.append(static_cast<const char*>(buffer), count);
    return 0;
}

int ReadProjectBytes(void*, uint8_t* more, uint32_t* count, void*)
{
    *more = 0;
    *count = 0;
    return -1;
}

int WatchedRunDialog(const char* id, KSL::KSLUnknown* object)
{
    Watcher watcher;
    KSL::ImmutableString station;
    if (auto p = KSL::QueryAs<IAAFProgressDialogDataExchange>(object, IID_IAAFProgressDialogDataExchange))
        if (auto op = KSL::RefPtr<KSL::IBatchOperation>::Adopt(p->GetOperation())) {
            station = op->GetStationID();
            KSL::StationUtils::AddListener(station, &watcher);
        }
    const int r = host::RunDialog(id, object);
    if (!station.empty())
        KSL::StationUtils::RemoveListener(station, &watcher);
    return r;
}

const tess::ProjectConverterSuite kConverter{&WriteProjectBytes, &ReadProjectBytes};
const tess::PrivateDialogSuite kDialogs{&WatchedRunDialog};

int RequestSuite(const char* name, int, const void** out)
{
    *out = nullptr;
    if (std::strcmp(name, tess::kProjectConverterSuiteName) == 0)
        *out = &kConverter;
    else if (std::strcmp(name, tess::kPrivateDialogSuiteName) == 0)
        *out = &kDialogs;
    return *out ? 0 : -1;
}

const tess::BasicSuite kBasic{&RequestSuite};
const tess::BasicSuite* GetBasic()
{
    return &kBasic;
}
const tess::HostTable kTable{&GetBasic};

class HostProgressDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/tess-hostdlg-XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        dir = templ;
        ::mkdir((dir + "/tmp").c_str(), 0755);
        std::ofstream(dir + "/in.aaf") << "x";
        KSL::ThreadManager::SetMainThread();
        KSL::PathUtils::SetTempDirectory(kvocore::utility::UTF8ToUTF16(dir + "/tmp"));
        host::TheOptions() = host::Options();
        host::TheOptions().quiet = true;
        host::TheOptions().answer = 1;
        host::gInterrupted = 0;
        host::gPrinted.clear();
        gReceived.clear();
        gScript = &script;
        previousRun = TessAAF::SetImportRun(&RunThatGoesOnAfterTheCancel);
    }
    void TearDown() override
    {
        TessAAF::SetImportRun(previousRun);
        if (script.asker.joinable())
            script.asker.join();
        gScript = nullptr;
        host::gInterrupted = 0;
        KSL::PathUtils::SetTempDirectory({});
        (void)std::system(("rm -rf '" + dir + "'").c_str());
    }

    std::string dir;
    Script script;
    TessAAF::ImportRunFn previousRun = nullptr;
};

// Mended: the progress dialog goes on serving the operation's messages and the module's dialog
// requests while the cancel is pending, and closes when the operation has completed.
TEST_F(HostProgressDialog, ServesMessagesWhileACancelIsPending)
{
    const kvocore::UTF16String aaf = kvocore::utility::UTF8ToUTF16(dir + "/in.aaf");
    std::vector<unsigned char> buffer(64);
    tess::ConverterImportRecord record{};
    record.path = aaf.c_str();
    record.buffer = buffer.data();
    record.bufferSize = static_cast<int32_t>(buffer.size());
    record.host = &kTable;

    EXPECT_EQ(xProjectConverterEntry(tess::kSelector_Import, &record), 1);
    if (script.asker.joinable())
        script.asker.join();

    EXPECT_TRUE(script.cancelSeen);
    EXPECT_TRUE(script.progressServedInTime) << "progress posted after the cancel request waited for the run's end";
    EXPECT_TRUE(script.questionServedInTime) << "a question asked after the cancel request waited for the run's end";
    EXPECT_TRUE(script.answer) << "the question was answered by the host (--yes)";
    const std::string printed = host::gPrinted;
    EXPECT_NE(printed.find("cancelling..."), std::string::npos) << printed;
    EXPECT_NE(printed.find("== AAF Import ==\nRelink the media?\nanswer: Yes"), std::string::npos) << printed;
    EXPECT_TRUE(gReceived.empty()) << "a cancelled import sends nothing";
    EXPECT_EQ(TessAAF::Dialogs::Existing(), nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(dir + "/tmp")) << "temporary files left behind";
}

} // namespace
